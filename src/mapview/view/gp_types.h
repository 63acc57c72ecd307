#pragma once

// The integer pixel geometry of the map view: points, sizes and rectangles in
// device pixels, 32-bit signed, with the right and bottom edges outside the
// rectangle.

#include "platform/gfx/drawing_types.h"

#include <algorithm>
#include <cstdint>

namespace mapview {

struct CPGPPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;

    constexpr CPGPPoint() = default;
    constexpr CPGPPoint(std::int32_t px, std::int32_t py) : x(px), y(py) {}
    constexpr CPGPPoint(const platform::Point& p) : x(p.x), y(p.y) {}
    constexpr operator platform::Point() const { return platform::Point{x, y}; }

    /// True when both coordinates are 0.
    constexpr bool isZero() const { return x == 0 && y == 0; }
    friend constexpr bool operator==(const CPGPPoint&, const CPGPPoint&) = default;
};

struct CPGPSize {
    std::int32_t cx = 0;
    std::int32_t cy = 0;

    constexpr CPGPSize() = default;
    constexpr CPGPSize(std::int32_t w, std::int32_t h) : cx(w), cy(h) {}
    friend constexpr bool operator==(const CPGPSize&, const CPGPSize&) = default;
};

struct CPGPRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr CPGPRect() = default;
    constexpr CPGPRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
        : left(l), top(t), right(r), bottom(b) {}
    /// right = x + cx, bottom = y + cy.
    constexpr CPGPRect(const CPGPPoint& p, const CPGPSize& s)
        : left(p.x), top(p.y), right(p.x + s.cx), bottom(p.y + s.cy) {}
    constexpr CPGPRect(const platform::Rect& r) : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}
    constexpr operator platform::Rect() const { return platform::Rect{left, top, right, bottom}; }

    constexpr std::int32_t width() const { return right - left; }
    constexpr std::int32_t height() const { return bottom - top; }
    void setEmpty() { left = top = right = bottom = 0; }
    /// True unless left < right and top < bottom.
    constexpr bool isEmpty() const { return !(left < right && top < bottom); }
    /// The common part of both; all zero when they do not overlap (as the system's rectangle intersection does).
    bool intersect(const CPGPRect& a, const CPGPRect& b) {
        const CPGPRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                         std::min(a.bottom, b.bottom));
        if (r.isEmpty()) {
            setEmpty();
            return false;
        }
        *this = r;
        return true;
    }
    constexpr CPGPPoint topLeft() const { return {left, top}; }
    constexpr CPGPPoint topRight() const { return {right, top}; }
    constexpr CPGPPoint bottomLeft() const { return {left, bottom}; }
    constexpr CPGPPoint bottomRight() const { return {right, bottom}; }
    friend constexpr bool operator==(const CPGPRect&, const CPGPRect&) = default;
};

}  // namespace mapview
