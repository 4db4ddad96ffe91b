#pragma once

#include <string>
#include <string_view>

#include "WriteCalls.h"

namespace exchange {

// Puts `bytes` at `target` whole or not at all: they are written to a new
// temporary file in the target's folder, flushed to the disk, and renamed
// over the target only when complete. On a failure the temporary file is
// removed, any earlier file at `target` is left as it was, and an
// ExchangeFileError tells the step and the system's reason. The new file
// takes the mode of the file it replaces, or the usual mode for a new file.
//
// After the rename the folder is flushed too, at best: the new file is
// already whole in its place, and a failure there could at worst bring the
// earlier file back, whole, after a power cut.
void replaceFile(const std::string& target, std::string_view bytes, WriteCalls& calls = WriteCalls::real());

// The whole file, in one read pass; ExchangeFileError on a failure.
std::string readWholeFile(const std::string& path, WriteCalls& calls = WriteCalls::real());

} // namespace exchange
