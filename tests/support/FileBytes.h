#pragma once

#include <string>

namespace support {

// A file's bytes, all of them ("" for a file that cannot be read).
std::string readBytes(const std::string& path);
// Makes the file hold exactly these bytes.
void writeBytes(const std::string& path, const std::string& bytes);

} // namespace support
