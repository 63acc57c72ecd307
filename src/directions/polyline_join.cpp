/*
 * Links two polylines at their closest ends, judged by squared distances between the end points.
 * One join may turn either line round to make the ends meet; the other keeps both directions and
 * refuses a pair that fits better elsewhere. Both build the result in a vector and then store it
 * in the target as a new array.
 */
#include "directions/polyline_join.h"

#include <algorithm>
#include <vector>

namespace directions {

using base::CPPOINT;
using base::E_FAIL;
using base::S_OK;

namespace {

// Coordinates are widened before the subtraction, so the difference is not limited to the range of
// their own type.
std::int64_t squared(const CPPOINT& a, const CPPOINT& b) {
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

std::vector<CPPOINT> polylinePoints(const geometry::CPPolylineGeometry& line, bool reversed) {
    const CPPOINT* p = line.getPoints();
    std::vector<CPPOINT> out(p, p + line.getPointCount());
    if (reversed) std::reverse(out.begin(), out.end());
    return out;
}

void setPolylinePoints(geometry::CPPolylineGeometry& line, const std::vector<CPPOINT>& points) {
    if (points.empty()) {
        line.setPoints(0, nullptr, 0);
        return;
    }
    auto* copy = new CPPOINT[points.size()];
    std::copy(points.begin(), points.end(), copy);
    line.setPoints(static_cast<std::uint32_t>(points.size()), copy, 0);
}

HRESULT joinPolylines(geometry::CPPolylineGeometry& target, geometry::CPPolylineGeometry& source, int* tKeptOrder,
                      int* sKeptOrder, std::uint8_t keepSource) {
    if (source.getPointCount() == 0) return E_FAIL;
    if (target.getPointCount() == 0) {
        setPolylinePoints(target, polylinePoints(source, false));
        if (tKeptOrder) *tKeptOrder = 1;
        if (sKeptOrder) *sKeptOrder = 1;
        return S_OK;
    }
    const CPPOINT& tf = target.getPoints()[0];
    const CPPOINT& tl = target.getPoints()[target.getPointCount() - 1];
    const CPPOINT& sf = source.getPoints()[0];
    const CPPOINT& sl = source.getPoints()[source.getPointCount() - 1];
    const std::int64_t dTfSf = squared(tf, sf), dTfSl = squared(tf, sl), dTlSf = squared(tl, sf),
                       dTlSl = squared(tl, sl);
    // Ends count as one point up to a squared distance of 2: (5,5) and (6,6) are shared, (5,5) and
    // (7,5), at 4, are not.
    const bool shared = !(dTfSf > 2 && dTfSl > 2 && dTlSf > 2 && dTlSl > 2);
    // A lone point that already lies at an end of the target adds nothing; the order outputs stay
    // unwritten on this path.
    if (shared && source.getPointCount() == 1) return S_OK;
    const std::int64_t least = std::min({dTfSf, dTfSl, dTlSf, dTlSl});
    bool reverseTarget = false, reverseSource = false;
    // Ties go to the earlier branch, so both lines keep their direction whenever that is as near
    // as the rest. With target (0,0)-(10,0) and source (20,0)-(10,0) the last points meet at
    // distance 0, only the source turns, and the result is (0,0), (10,0), (20,0).
    if (dTlSf == least) {
    } else if (dTfSf == least) {
        reverseTarget = true;
    } else if (dTfSl == least) {
        reverseTarget = reverseSource = true;
    } else if (dTlSl == least) {
        reverseSource = true;
    } else {
        return E_FAIL;
    }
    std::vector<CPPOINT> joined = polylinePoints(target, reverseTarget);
    const std::vector<CPPOINT> tail = polylinePoints(source, reverseSource);
    joined.insert(joined.end(), tail.begin() + (shared ? 1 : 0), tail.end());
    setPolylinePoints(target, joined);
    if (reverseSource && keepSource) setPolylinePoints(source, tail);
    if (tKeptOrder) *tKeptOrder = reverseTarget ? 0 : 1;
    if (sKeptOrder) *sKeptOrder = reverseSource ? 0 : 1;
    return S_OK;
}

HRESULT appendPolyline(geometry::CPPolylineGeometry& target, const geometry::CPPolylineGeometry& source, int atFront) {
    if (source.getPointCount() == 0) return E_FAIL;
    if (target.getPointCount() == 0) {
        setPolylinePoints(target, polylinePoints(source, false));
        return S_OK;
    }
    const geometry::CPPolylineGeometry& first = atFront ? source : target;
    const geometry::CPPolylineGeometry& second = atFront ? target : source;
    const CPPOINT& ff = first.getPoints()[0];
    const CPPOINT& fl = first.getPoints()[first.getPointCount() - 1];
    const CPPOINT& gf = second.getPoints()[0];
    const CPPOINT& gl = second.getPoints()[second.getPointCount() - 1];
    const std::int64_t lastToFirst = squared(fl, gf);
    const std::int64_t others = std::min({squared(ff, gf), squared(ff, gl), squared(fl, gl)});
    // Sharing needs equal points here, not merely near ones. Past the distance check below it can
    // only mean that the linking ends are equal, so just the duplicate is dropped.
    const bool shared = lastToFirst == 0 || others == 0;
    if (shared && source.getPointCount() == 1) return S_OK;
    // For target (0,0)-(10,0) and source (12,0)-(20,0), adding behind compares 4 with 100 and
    // joins; adding in front compares 400 with 4 and fails.
    if (lastToFirst > others) return E_FAIL;
    std::vector<CPPOINT> joined = polylinePoints(first, false);
    const std::vector<CPPOINT> tail = polylinePoints(second, false);
    joined.insert(joined.end(), tail.begin() + (shared ? 1 : 0), tail.end());
    setPolylinePoints(target, joined);
    return S_OK;
}

}  // namespace directions
