/*
 * Turns literal coordinates into geometry objects, and a collection back into literal lists that a
 * test can compare with ==. Lines and circles come back by value, while polygons, collections and
 * corridors come back owned by a unique_ptr. Hood makes its lines with L and gathers lines and
 * points in two local collections before it fills the corridor. Status codes of the building calls
 * are dropped, so a failed step shows up only in the checks a test makes afterwards.
 */
#pragma once

// Small builders for the calculator tests: lines, circles, polygons,
// collections and route corridors from literal points.

#include <initializer_list>
#include <memory>
#include <vector>

#include "geometry/calculator/geom_calculator.h"
#include "geometry/route_neighbourhood_geometry.h"

namespace geometry::testing {

using P = CPPointGeometry;
using Pts = std::vector<CPPOINT>;

inline CPPolylineGeometry L(const Pts& pts) {
    CPPolylineGeometry l;
    for (const CPPOINT& p : pts) base::ignoreResult(l.addPoint(&p), "setup: the checks that follow see what it did");
    return l;
}

inline CPCircleGeometry C(int x, int y, int r) { return CPCircleGeometry(P(x, y), r); }

// Flattens the rings into one point array plus a count per ring: two squares become 10 points with
// counts {5, 5}. The unique_ptr takes over the raw pointer that createPolygon returns.
inline std::unique_ptr<CPPolygonGeometry> Poly(const std::vector<Pts>& rings) {
    Pts all;
    std::vector<int> counts;
    for (const Pts& r : rings) {
        all.insert(all.end(), r.begin(), r.end());
        counts.push_back(static_cast<int>(r.size()));
    }
    return std::unique_ptr<CPPolygonGeometry>(
        createPolygon(all.data(), counts.data(), static_cast<uint32_t>(counts.size())));
}

// Repeats the first corner at the end, so the ring is closed and has five points.
inline Pts Square(int x0, int y0, int x1, int y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}; }

inline std::unique_ptr<CPGeometryCollection> Coll(std::initializer_list<const CPGeometry*> members) {
    auto c = std::make_unique<CPGeometryCollection>();
    for (const CPGeometry* g : members)
        base::ignoreResult(c->appendGeometry(g), "setup: the checks that follow see what it did");
    return c;
}

inline std::unique_ptr<CPRouteNeighbourhoodGeometry> Hood(const std::vector<Pts>& lines, const Pts& points,
                                                          int lineRadius, int pointRadius) {
    CPGeometryCollection ls, ps;
    for (const Pts& l : lines) {
        const CPPolylineGeometry line = L(l);
        base::ignoreResult(ls.appendGeometry(&line), "setup: the checks that follow see what it did");
    }
    for (const CPPOINT& p : points) {
        const P point(p);
        base::ignoreResult(ps.appendGeometry(&point), "setup: the checks that follow see what it did");
    }
    auto h = std::make_unique<CPRouteNeighbourhoodGeometry>();
    // One line radius and one point radius are passed, however many lines and points there are.
    base::ignoreResult(h->setParts(&ls, &ps, &lineRadius, &pointRadius, 1),
                       "setup: the checks that follow see what it did");
    return h;
}

/// The members of a collection as point lists (a point gives one).
inline std::vector<Pts> Contents(const CPGeometryCollection& c) {
    std::vector<Pts> out;
    base::ignoreResult(c.forEach([&](CPGeometry* g) {
        if (g->getGeometryType() == kClassPoint) {
            out.push_back({*static_cast<P*>(g)->getPoint()});
        } else if (g->getGeometryType() == kClassPolyline) {
            const auto* l = static_cast<CPPolylineGeometry*>(g);
            out.emplace_back(l->getPoints(), l->getPoints() + l->getPointCount());
        } else {
            // An empty list stands in for other kinds, so positions in the result still match
            // positions in the collection.
            out.push_back({});
        }
        return base::S_OK;
    }),
                       "setup: the checks that follow see what it did");
    return out;
}

}  // namespace geometry::testing
