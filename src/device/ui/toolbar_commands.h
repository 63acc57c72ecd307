#pragma once
// The commands of the toolbar's paging buttons, "Previous" and "Next": every page
// that shows more than fits turns its list, text or screens by one page with them.

#include <cstdint>

namespace device {

inline constexpr std::int32_t kCmdPrevious = 2022;
inline constexpr std::int32_t kCmdNext = 2023;

}  // namespace device
