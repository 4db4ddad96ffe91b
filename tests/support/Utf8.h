#pragma once

#include <string>
#include <string_view>

namespace support {

// UTF-16 to UTF-8 and back, for test messages and outside programs' output
// (surrogate pairs kept right).
std::string utf8(std::u16string_view s);
std::u16string utf16(std::string_view s);

} // namespace support
