#include "TestData.h"

namespace support {

std::string fixturePath(const std::string& name) { return std::string(TAVORIN_TEST_DATA) + "/" + name; }

} // namespace support
