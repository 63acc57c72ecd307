#pragma once

// The cursors of the map commands. A cursor handle is the number of its image
// in the kernel's resources (or of the system's standard cursor); the window
// shows whatever handle it was given.

#include <cstdint>

namespace mapview {

inline constexpr std::int32_t kCursorObjectInside = 102;   // over an armed zoom rectangle
inline constexpr std::int32_t kCursorObjectOutside = 103;  // zoom mode away from the rectangle
inline constexpr std::int32_t kCursorPanSelect = 104;
inline constexpr std::int32_t kCursorPanMove = 105;
inline constexpr std::int32_t kCursorEdgeFirst = 106;  // 106 to 113: the edge zones
inline constexpr std::int32_t kCursorMeasure = 114;
inline constexpr std::int32_t kCursorArrow = 32512;
inline constexpr std::int32_t kCursorWait = 32514;

/// The handle of a cursor of the kernel's resources or a standard one.
inline std::intptr_t loadCommandCursor(std::int32_t id) { return static_cast<std::intptr_t>(id); }

}  // namespace mapview
