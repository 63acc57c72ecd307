#include "region_clip.h"

#include <algorithm>
#include <array>

namespace mapbuild {

namespace {

bool sameAs(const SPGeoPoint& a, const SPGeoPoint& b) { return a.lon == b.lon && a.lat == b.lat; }

/// The part of the segment a-b inside the box as the parameters [t0, t1] of a + t (b - a); false when none.
bool clipSegment(const SPGeoPoint& a, const SPGeoPoint& b, const SPGeoExtent& box, double& t0, double& t1) {
    const double dx = b.lon - a.lon, dy = b.lat - a.lat;
    t0 = 0, t1 = 1;
    // Each edge as p * t <= q: the segment's run towards the edge against the room left.
    const std::array<std::pair<double, double>, 4> edges{
        {{-dx, a.lon - box.minLon}, {dx, box.maxLon - a.lon}, {-dy, a.lat - box.minLat}, {dy, box.maxLat - a.lat}}};
    for (const auto& [p, q] : edges) {
        if (p == 0) {
            if (q < 0) return false;  // parallel to the edge and outside it
            continue;
        }
        const double t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    return true;
}

SPGeoPoint along(const SPGeoPoint& a, const SPGeoPoint& b, double t) {
    return {a.lon + (b.lon - a.lon) * t, a.lat + (b.lat - a.lat) * t};
}

// Cuts a ring's points (without the closing one) by one edge, keeping the
// side that `inside` takes and the crossings that `cross` makes; `spare`
// is room for the kept points, which take the ring's place.
template <class Inside, class Cross>
void cutAlong(SPGeoLine& points, SPGeoLine& spare, Inside inside, Cross cross) {
    if (points.empty()) return;
    spare.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const SPGeoPoint& a = points[(i + points.size() - 1) % points.size()];
        const SPGeoPoint& b = points[i];
        if (inside(b)) {
            if (!inside(a)) spare.push_back(cross(a, b));
            spare.push_back(b);
        } else if (inside(a)) {
            spare.push_back(cross(a, b));
        }
    }
    points.swap(spare);
}

}  // namespace

std::vector<SPGeoLine> clipLineToBox(const SPGeoLine& line, const SPGeoExtent& box) {
    std::vector<SPGeoLine> pieces;
    if (line.size() == 1 && box.holds(line[0])) pieces.push_back(line);
    SPGeoLine current;
    for (std::size_t i = 1; i < line.size(); ++i) {
        double t0 = 0, t1 = 0;
        if (!clipSegment(line[i - 1], line[i], box, t0, t1)) continue;
        const SPGeoPoint from = along(line[i - 1], line[i], t0), to = along(line[i - 1], line[i], t1);
        // A segment that enters the box starts a new piece; one that goes on from inside continues it.
        if (current.empty() || !sameAs(current.back(), from)) {
            if (current.size() >= 2) pieces.push_back(std::move(current));
            current = {from};
        }
        if (!sameAs(current.back(), to)) current.push_back(to);
    }
    if (current.size() >= 2) pieces.push_back(std::move(current));
    return pieces;
}

// The ring is cut by each edge of the box in turn, keeping the side towards the box; where it crosses the
// edge the crossing is kept, so an outline that leaves the box runs along the edge until it comes back:
//
//      +--------+             +--------+
//      |   /\   |             |  /--\  |
//      |  /  \__|___    =>    | /    \_|
//      | /      |   \         |/       |
//      +--------+             +--------+
SPGeoLine clipRingToBox(SPGeoLine ring, const SPGeoExtent& box) {
    const bool closed = ring.size() > 1 && sameAs(ring.front(), ring.back());
    if (closed) ring.pop_back();
    // Most rings lie wholly inside, and each cut would keep all of their points in their order.
    if (!std::all_of(ring.begin(), ring.end(), [&](const SPGeoPoint& p) { return box.holds(p); })) {
        const auto atLon = [](const SPGeoPoint& a, const SPGeoPoint& b, double lon) {
            return SPGeoPoint{lon, a.lat + (b.lat - a.lat) * (lon - a.lon) / (b.lon - a.lon)};
        };
        const auto atLat = [](const SPGeoPoint& a, const SPGeoPoint& b, double lat) {
            return SPGeoPoint{a.lon + (b.lon - a.lon) * (lat - a.lat) / (b.lat - a.lat), lat};
        };
        SPGeoLine kept;
        cutAlong(
            ring, kept, [&](const SPGeoPoint& p) { return p.lon >= box.minLon; },
            [&](const SPGeoPoint& a, const SPGeoPoint& b) { return atLon(a, b, box.minLon); });
        cutAlong(
            ring, kept, [&](const SPGeoPoint& p) { return p.lon <= box.maxLon; },
            [&](const SPGeoPoint& a, const SPGeoPoint& b) { return atLon(a, b, box.maxLon); });
        cutAlong(
            ring, kept, [&](const SPGeoPoint& p) { return p.lat >= box.minLat; },
            [&](const SPGeoPoint& a, const SPGeoPoint& b) { return atLat(a, b, box.minLat); });
        cutAlong(
            ring, kept, [&](const SPGeoPoint& p) { return p.lat <= box.maxLat; },
            [&](const SPGeoPoint& a, const SPGeoPoint& b) { return atLat(a, b, box.maxLat); });
    }
    if (ring.size() < 3) return {};
    if (closed) ring.push_back(ring.front());
    return ring;
}

}  // namespace mapbuild
