#pragma once

// Helpers shared by the view-state, text and primitive drawing sources of the graphics pen.
// Private to this folder.

#include "base/text/wide_format.h"
#include "mapview/view/gp.h"
#include "styling/gl.h"
#include "styling/gl_object.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>

namespace mapview::gp_detail {

template <class T>
T* findStyle(styling::CPGL* gl, std::int32_t id) {
    if (!gl || id == 0) return nullptr;
    styling::CPGLObject* object = nullptr;
    if (base::failed(gl->getObject(id, object)) || !object) return nullptr;
    return dynamic_cast<T*>(object);
}

/// Formats into the buffer, cutting a longer result to 511 characters; false for an empty result.
inline bool formatText(char16_t (&buffer)[kMaxFormattedText], const char16_t* format, va_list args) {
    buffer[0] = 0;
    if (!format) return false;
    base::formatBounded(buffer, kMaxFormattedText, format, args);
    return buffer[0] != 0;
}

inline platform::Rect anchoredBox(platform::Point anchor, platform::Size size, std::int32_t position) {
    platform::Rect r{anchor.x, anchor.y, anchor.x + size.cx, anchor.y + size.cy};
    base::ignoreResult(styling::getAnchoredRect(anchor, size, position, r),
                       "a position outside the nine keeps the box hanging from the anchor, as set above");
    return r;
}

inline void unionInto(SPDRect& target, const SPDRect& add) {
    target.left = std::min(target.left, add.left);
    target.right = std::max(target.right, add.right);
    target.bottom = std::min(target.bottom, add.bottom);
    target.top = std::max(target.top, add.top);
}

}  // namespace mapview::gp_detail
