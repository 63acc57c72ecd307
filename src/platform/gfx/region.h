#pragma once

// A clipping region: a set of pixels made of rectangles, polygons and ellipses
// and their combinations, in device coordinates.

#include "platform/gfx/drawing_types.h"

#include <memory>
#include <span>

namespace platform {

class Region {
public:
    Region();
    ~Region();
    Region(const Region& other);
    Region& operator=(const Region& other);

    static Region rect(const Rect& r);
    static Region polygon(std::span<const Point> points, int fillMode);
    static Region ellipse(const Rect& bounds);

    /// Sets this region to `a` combined with `b` by an RGN_ mode; answers the kind of the result.
    int combine(const Region& a, const Region& b, int mode);
    void offset(std::int32_t dx, std::int32_t dy);
    bool contains(Point p) const;
    bool isEmpty() const;
    /// The bounding box and NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int box(Rect& out) const;

    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
