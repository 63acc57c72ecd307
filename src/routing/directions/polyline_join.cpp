/*
 * Builds one continuous point array out of two polylines, either at whichever ends lie nearest or
 * in a fixed order. The two join functions share one pattern: an empty source fails, an empty
 * target takes a plain copy, and otherwise squared end distances decide the order and whether a
 * shared point is dropped. The result is assembled in a fresh array and handed over with setPoints
 * at the end, so a failing call returns before the target is touched.
 */
#include "routing/directions/polyline_join.h"

#include <algorithm>
#include <vector>

namespace directions {

using base::CPPOINT;
using base::E_FAIL;
using base::S_OK;

namespace {

// Widens before subtracting, so the difference of two far-apart coordinates is taken in 64 bits.
// The result stays squared: ends offset by (1, 1) give 2, which joinPolylines still counts as
// meeting.
std::int64_t squared(const CPPOINT& a, const CPPOINT& b) {
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
    const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

/// A new array of the line's points, in order or reversed, that the line's owner may adopt.
CPPOINT* copyOfPoints(const geometry::CPPolylineGeometry& line, bool reversed, std::uint32_t room) {
    const CPPOINT* p = line.getPoints();
    const std::uint32_t n = line.getPointCount();
    // A room of 0 gives an exact fit; setJoined passes the joined total so the second part can be
    // written behind the first.
    auto* copy = new CPPOINT[std::max(room, n)];
    if (reversed) {
        std::reverse_copy(p, p + n, copy);
    } else {
        std::copy(p, p + n, copy);
    }
    return copy;
}

/// first's points, then second's without its first point when the two share it, into one new array:
/// the joined line is built once, without copies of either part.
void setJoined(geometry::CPPolylineGeometry& target, const geometry::CPPolylineGeometry& first, bool reverseFirst,
               const geometry::CPPolylineGeometry& second, bool reverseSecond, bool shared) {
    const std::uint32_t fn = first.getPointCount();
    const std::uint32_t sn = second.getPointCount();
    const std::uint32_t skip = shared ? 1 : 0;
    CPPOINT* joined = copyOfPoints(first, reverseFirst, fn + sn - skip);
    const CPPOINT* p = second.getPoints();
    if (reverseSecond) {
        // Reversed, the second line starts at its stored last point, so the shared point is cut
        // from the end of the range: A B C is appended as B A.
        std::reverse_copy(p, p + sn - skip, joined + fn);
    } else {
        std::copy(p + skip, p + sn, joined + fn);
    }
    // The target may itself be the first or second line, so its points are replaced only after
    // both have been read.
    target.setPoints(fn + sn - skip, joined, 0);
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
        target.setPoints(source.getPointCount(), copyOfPoints(source, false, 0), 0);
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
    const bool shared = !(dTfSf > 2 && dTfSl > 2 && dTlSf > 2 && dTlSl > 2);
    // A lone point that meets the target adds nothing to it.
    if (shared && source.getPointCount() == 1) return S_OK;
    const std::int64_t least = std::min({dTfSf, dTfSl, dTlSf, dTlSl});
    bool reverseTarget = false, reverseSource = false;
    // On equal distances the earlier test wins, so a join that reverses neither line is preferred.
    if (dTlSf == least) {
    } else if (dTfSf == least) {
        // Target (0,0) (10,0) and source (0,0) (0,5) meet at their first points; the target is
        // turned round and the result is (10,0) (0,0) (0,5).
        reverseTarget = true;
    } else if (dTfSl == least) {
        // Turning both lines makes the target's old first point meet the source's old last point.
        reverseTarget = reverseSource = true;
    } else if (dTlSl == least) {
        reverseSource = true;
    } else {
        return E_FAIL;
    }
    // The source's reversed copy is taken before the target changes, in case both are one line.
    CPPOINT* reversedSource = reverseSource && keepSource ? copyOfPoints(source, true, 0) : nullptr;
    // When the ends are too far apart to be shared, every point is kept and the gap becomes a
    // straight segment, whatever its length.
    setJoined(target, target, reverseTarget, source, reverseSource, shared);
    if (reversedSource) source.setPoints(source.getPointCount(), reversedSource, 0);
    if (tKeptOrder) *tKeptOrder = reverseTarget ? 0 : 1;
    if (sKeptOrder) *sKeptOrder = reverseSource ? 0 : 1;
    return S_OK;
}

HRESULT appendPolyline(geometry::CPPolylineGeometry& target, const geometry::CPPolylineGeometry& source, int atFront) {
    if (source.getPointCount() == 0) return E_FAIL;
    if (target.getPointCount() == 0) {
        target.setPoints(source.getPointCount(), copyOfPoints(source, false, 0), 0);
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
    const bool shared = lastToFirst == 0 || others == 0;
    if (shared && source.getPointCount() == 1) return S_OK;
    // A tie is accepted, but any closer pair of ends means the requested order is not the natural
    // one. Past this test, shared implies that the first line's last point equals the second's
    // first, which is the point setJoined drops.
    if (lastToFirst > others) return E_FAIL;
    setJoined(target, first, false, second, false, shared);
    return S_OK;
}

}  // namespace directions
