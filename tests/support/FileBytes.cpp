/*
 * Moves whole files to and from strings in binary mode, so no newline is translated; writing
 * truncates first, so no tail of longer old contents remains.
 */
#include "FileBytes.h"

#include <fstream>
#include <iterator>

namespace support {

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace support
