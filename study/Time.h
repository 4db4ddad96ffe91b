#pragma once

#include <cstdint>

namespace study {

// Seconds in a day: times are unix seconds throughout the study layer.
inline constexpr std::int64_t Day = 86400;

} // namespace study
