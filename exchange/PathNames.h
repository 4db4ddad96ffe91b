#pragma once

#include <string>

#include "verbdata/Paths.h"

namespace exchange {

// "a/b/c" -> "a/b", "c" -> ".", "/c" -> "/"; and "a/b/c" -> "c": the data
// file's own layer works them out.
using verbdata::baseOf;
using verbdata::folderOf;
// The path with every link and "." or ".." resolved, or empty when it
// cannot be (missing, not searchable).
std::string realPath(const std::string& folder);
// `base` in `folder`.
std::string joined(const std::string& folder, const std::string& base);

} // namespace exchange
