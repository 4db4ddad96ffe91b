#pragma once

#include <string>

namespace exchange {

// "a/b/c" -> "a/b", "c" -> ".", "/c" -> "/".
std::string folderOf(const std::string& path);
// "a/b/c" -> "c".
std::string baseOf(const std::string& path);
// The path with every link and "." or ".." resolved, or empty when it
// cannot be (missing, not searchable).
std::string realPath(const std::string& folder);
// `base` in `folder`.
std::string joined(const std::string& folder, const std::string& base);

} // namespace exchange
