#pragma once

#include <string>

namespace support {

// A fixture file in tests/data/, made by the tool beside it.
std::string fixturePath(const std::string& name);

} // namespace support
