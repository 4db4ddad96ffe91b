#pragma once

#include <ostream>
#include <string>

namespace support {

// A table's cases print as their names, so the test list stays readable:
//   void PrintTo(const MoveCase& c, std::ostream* os) { support::printName(c, os); }
template <typename Case>
void printName(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Names each instance of a TEST_P after its case's `name`:
//   INSTANTIATE_TEST_SUITE_P(Each, Moves, ::testing::ValuesIn(moves), support::caseName);
inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };

} // namespace support
