#include "manager/writers/shape_w.h"

#include "manager/writers/record_bytes.h"

#include "geometry/primitives/simplify.h"

#include <algorithm>
#include <cstring>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

// Which side of the box's edges a point lies on, for the segment clipping test.
int outCode(const base::SPIntPoint& p, const SPBoxW& r) {
    int code = 0;
    if (p.x < r.minX) code |= 1;
    if (p.x > r.maxX) code |= 2;
    if (p.y < r.minY) code |= 4;
    if (p.y > r.maxY) code |= 8;
    return code;
}

// Whether the segment a-b meets the box, by cutting it at the box's edges.
bool segmentMeets(base::SPIntPoint a, base::SPIntPoint b, const SPBoxW& r) {
    double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    const auto code = [&](double x, double y) {
        int c = 0;
        if (x < r.minX) c |= 1;
        if (x > r.maxX) c |= 2;
        if (y < r.minY) c |= 4;
        if (y > r.maxY) c |= 8;
        return c;
    };
    int ca = outCode(a, r), cb = outCode(b, r);
    for (int step = 0; step < 8; ++step) {
        if ((ca | cb) == 0) return true;
        if (ca & cb) return false;
        const int c = ca ? ca : cb;
        double x = 0, y = 0;
        if (c & 8) {
            x = ax + (bx - ax) * (r.maxY - ay) / (by - ay);
            y = r.maxY;
        } else if (c & 4) {
            x = ax + (bx - ax) * (r.minY - ay) / (by - ay);
            y = r.minY;
        } else if (c & 2) {
            y = ay + (by - ay) * (r.maxX - ax) / (bx - ax);
            x = r.maxX;
        } else {
            y = ay + (by - ay) * (r.minX - ax) / (bx - ax);
            x = r.minX;
        }
        if (c == ca) {
            ax = x;
            ay = y;
            ca = code(ax, ay);
        } else {
            bx = x;
            by = y;
            cb = code(bx, by);
        }
    }
    return (ca | cb) == 0;
}

bool samePoint(const base::SPIntPoint& a, const base::SPIntPoint& b) { return a.x == b.x && a.y == b.y; }

// The indexes of the points with the least x, least y, greatest x, greatest
// y, the first of equals; `forEach` hands every point of the block to its
// argument in order.
template <class ForEach>
void appendExtremes(std::vector<std::uint8_t>& out, ForEach&& forEach) {
    std::uint16_t extreme[4] = {0, 0, 0, 0};
    base::SPIntPoint least{}, greatest{};
    std::uint16_t index = 0;
    forEach([&](const base::SPIntPoint& p) {
        if (index == 0) least = greatest = p;
        if (p.x < least.x) least.x = p.x, extreme[0] = index;
        if (p.y < least.y) least.y = p.y, extreme[1] = index;
        if (p.x > greatest.x) greatest.x = p.x, extreme[2] = index;
        if (p.y > greatest.y) greatest.y = p.y, extreme[3] = index;
        ++index;
    });
    for (std::uint16_t e : extreme) append<std::uint16_t>(out, e);
}

template <class ForEach>
void appendPoints(std::vector<std::uint8_t>& out, std::size_t count, ForEach&& forEach) {
    std::size_t at = out.size();
    out.resize(at + 8 * count);
    forEach([&](const base::SPIntPoint& p) {
        const std::int32_t xy[2] = {p.x, p.y};
        std::memcpy(out.data() + at, xy, 8);
        at += 8;
    });
}

// Even-odd test over every ring, so that a point in a hole lies outside.
bool insideRings(const std::vector<std::vector<base::SPIntPoint>>& rings, double x, double y) {
    bool inside = false;
    for (const auto& ring : rings) {
        for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
            const double xi = ring[i].x, yi = ring[i].y, xj = ring[j].x, yj = ring[j].y;
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
        }
    }
    return inside;
}

}  // namespace

bool lineMeets(const std::vector<base::SPIntPoint>& points, const SPBoxW& box, const SPBoxW& rect) {
    if (rect.isEmpty() || !box.intersects(rect)) return false;
    if (points.size() == 1) return outCode(points[0], rect) == 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (segmentMeets(points[i - 1], points[i], rect)) return true;
    return false;
}

namespace {

// Whether an edge of an area of the given box touches the rectangle, or the
// rectangle lies inside the area.
bool areaMeets(const std::vector<std::vector<base::SPIntPoint>>& rings, const SPBoxW& box, const SPBoxW& rect) {
    if (rect.isEmpty() || !box.intersects(rect)) return false;
    for (const auto& ring : rings) {
        if (ring.empty()) continue;
        for (std::size_t i = 0; i < ring.size(); ++i)
            if (segmentMeets(ring[i], ring[(i + 1) % ring.size()], rect)) return true;
    }
    // No edge meets the box: it lies wholly inside or wholly outside.
    return insideRings(rings, rect.minX, rect.minY);
}

// ---- variable-length numbers of the packed shapes

// The longest a number can be: 64 bits in groups of 7.
constexpr std::size_t kMaxNumberBytes = 10;

// Writes v at `at`, which has room for kMaxNumberBytes, and returns the place behind it.
std::uint8_t* putNumber(std::uint8_t* at, std::uint64_t v) {
    while (v >= 0x80) {
        *at++ = static_cast<std::uint8_t>(v | 0x80);
        v >>= 7;
    }
    *at++ = static_cast<std::uint8_t>(v);
    return at;
}

// Small differences of either sign as small numbers: 0, -1, 1, -2, 2, ...
std::uint8_t* putSigned(std::uint8_t* at, std::int64_t v) {
    return putNumber(at, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

class CPNumberReader {
public:
    explicit CPNumberReader(const std::uint8_t* at) : at_(at) {}
    std::uint64_t next() {
        std::uint64_t v = 0;
        for (int shift = 0;; shift += 7) {
            const std::uint8_t b = *at_++;
            v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
    }
    std::int64_t nextSigned() {
        const std::uint64_t v = next();
        return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
    }

private:
    const std::uint8_t* at_;
};

// The box at the head of a packed shape; the reader stands behind it.
SPBoxW readBox(CPNumberReader& in) {
    SPBoxW box;
    box.minX = static_cast<std::int32_t>(in.nextSigned());
    box.minY = static_cast<std::int32_t>(in.nextSigned());
    box.maxX = static_cast<std::int32_t>(static_cast<std::uint32_t>(box.minX) + static_cast<std::uint32_t>(in.next()));
    box.maxY = static_cast<std::int32_t>(static_cast<std::uint32_t>(box.minY) + static_cast<std::uint32_t>(in.next()));
    return box;
}

}  // namespace

// ---- packed shapes

void CPPackedShapeW::pack(std::span<const std::vector<base::SPIntPoint>> rings, CPByteArena& store) {
    SPBoxW box;
    for (const auto& ring : rings)
        for (const base::SPIntPoint& p : ring) box.widen(p.x, p.y);
    // The numbers go to a buffer kept by the thread, sized for the longest they can be, so that packing many
    // shapes allocates only when one is larger than any before it.
    std::size_t points = 0;
    for (const auto& ring : rings) points += ring.size();
    thread_local std::vector<std::uint8_t> scratch;
    const std::size_t most = (5 + rings.size() + 2 * points) * kMaxNumberBytes;
    if (scratch.size() < most) scratch.resize(most);
    std::uint8_t* at = scratch.data();
    at = putSigned(at, box.minX);
    at = putSigned(at, box.minY);
    at = putNumber(at, box.width());
    at = putNumber(at, box.height());
    at = putNumber(at, rings.size());
    for (const auto& ring : rings) at = putNumber(at, ring.size());
    std::int64_t x = box.minX, y = box.minY;
    for (const auto& ring : rings)
        for (const base::SPIntPoint& p : ring) {
            at = putSigned(at, p.x - x);
            at = putSigned(at, p.y - y);
            x = p.x;
            y = p.y;
        }
    bytes_ = store.keep(scratch.data(), static_cast<std::size_t>(at - scratch.data()));
}

SPBoxW CPPackedShapeW::getBoundingBox() const {
    if (!bytes_) return SPBoxW();
    CPNumberReader in(bytes_);
    return readBox(in);
}

std::vector<std::vector<base::SPIntPoint>> CPPackedShapeW::getRings() const {
    std::vector<std::vector<base::SPIntPoint>> rings;
    if (!bytes_) return rings;
    CPNumberReader in(bytes_);
    const SPBoxW box = readBox(in);
    rings.resize(in.next());
    for (auto& ring : rings) ring.resize(in.next());
    std::int64_t x = box.minX, y = box.minY;
    for (auto& ring : rings)
        for (base::SPIntPoint& p : ring) {
            x += in.nextSigned();
            y += in.nextSigned();
            p = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        }
    return rings;
}

std::size_t CPPackedShapeW::getPointCount() const {
    if (!bytes_) return 0;
    CPNumberReader in(bytes_);
    readBox(in);
    std::size_t count = 0;
    for (std::size_t rings = in.next(); rings > 0; --rings) count += in.next();
    return count;
}

std::vector<base::SPIntPoint> CPPackedShapeW::getPoints() const {
    std::vector<base::SPIntPoint> points;
    for (const auto& ring : getRings()) points.insert(points.end(), ring.begin(), ring.end());
    return points;
}

HRESULT appendLineBlock(std::vector<std::uint8_t>& out, const std::vector<base::SPIntPoint>& points) {
    if (points.size() < 2 || points.size() > kMaxLinePoints) return E_FAIL;
    const auto forEach = [&points](auto&& visit) {
        for (const base::SPIntPoint& point : points) visit(point);
    };
    // The block's whole length at once: extremes, count, points.
    out.reserve(out.size() + 8 + 2 + 8 * points.size());
    appendExtremes(out, forEach);
    append<std::uint16_t>(out, static_cast<std::uint16_t>(points.size()));
    appendPoints(out, points.size(), forEach);
    return S_OK;
}

HRESULT appendAreaBlock(std::vector<std::uint8_t>& out, const std::vector<std::vector<base::SPIntPoint>>& rings) {
    if (rings.empty() || rings.size() > 0xFFFF) return E_FAIL;
    // The readers take the stored points as the polygon's rings, which must
    // be closed: each ring is stored with its first point again at its end.
    const auto storedSize = [](const std::vector<base::SPIntPoint>& ring) {
        return ring.size() + (samePoint(ring.front(), ring.back()) ? 0 : 1);
    };
    std::size_t total = 0;
    for (const auto& ring : rings) {
        if (ring.size() < 3) return E_FAIL;
        total += storedSize(ring);
    }
    if (total > kMaxLinePoints) return E_FAIL;
    const auto forEach = [&rings](auto&& visit) {
        for (const auto& ring : rings) {
            for (const base::SPIntPoint& point : ring) visit(point);
            if (!samePoint(ring.front(), ring.back())) visit(ring.front());
        }
    };
    // The block's whole length at once: extremes, ring count, ring sizes, point count, points.
    out.reserve(out.size() + 8 + 2 + 4 * rings.size() + 2 + 8 * total);
    appendExtremes(out, forEach);
    append<std::uint16_t>(out, static_cast<std::uint16_t>(rings.size()));
    for (const auto& ring : rings) append<std::uint32_t>(out, static_cast<std::uint32_t>(storedSize(ring)));
    append<std::uint16_t>(out, static_cast<std::uint16_t>(total));
    appendPoints(out, total, forEach);
    return S_OK;
}

// ---- lines

SPBoxW CPLineW::getBoundingBox() const {
    SPBoxW box;
    for (const base::SPIntPoint& p : points) box.widen(p.x, p.y);
    return box;
}

base::SPIntPoint CPLineW::getCenter() const { return boxCenter(getBoundingBox()); }

bool CPLineW::intersects(const SPBoxW& rect) const { return lineMeets(points, getBoundingBox(), rect); }

HRESULT CPLineW::scale(std::int32_t numerator, std::int32_t denominator) {
    for (base::SPIntPoint& p : points) {
        p.x = scaleCoordinate(p.x, numerator, denominator);
        p.y = scaleCoordinate(p.y, numerator, denominator);
    }
    return S_OK;
}

HRESULT CPLineW::finishGeometry() {
    points.erase(
        std::unique(points.begin(), points.end(),
                    [](const base::SPIntPoint& a, const base::SPIntPoint& b) { return a.x == b.x && a.y == b.y; }),
        points.end());
    return points.size() >= 2 && points.size() <= kMaxLinePoints ? S_OK : E_FAIL;
}

// ---- areas

SPBoxW CPAreaW::getBoundingBox() const {
    SPBoxW box;
    for (const auto& ring : rings)
        for (const base::SPIntPoint& p : ring) box.widen(p.x, p.y);
    return box;
}

base::SPIntPoint CPAreaW::getCenter() const { return boxCenter(getBoundingBox()); }

bool CPAreaW::intersects(const SPBoxW& rect) const { return areaMeets(rings, getBoundingBox(), rect); }

HRESULT CPAreaW::scale(std::int32_t numerator, std::int32_t denominator) {
    for (auto& ring : rings)
        for (base::SPIntPoint& p : ring) {
            p.x = scaleCoordinate(p.x, numerator, denominator);
            p.y = scaleCoordinate(p.y, numerator, denominator);
        }
    return S_OK;
}

namespace {

// Replaces `ring` by the points that Douglas-Peucker keeps at `tolerance` map
// units, unless fewer than `least` would remain.
void thinRing(std::vector<base::SPIntPoint>& ring, std::int32_t tolerance, std::size_t least) {
    if (tolerance <= 0 || ring.size() <= least || ring.size() > static_cast<std::size_t>(INT32_MAX)) return;
    const int n = static_cast<int>(ring.size());
    std::vector<base::CPPOINT> source(ring.size()), kept(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) source[i] = {ring[i].x, ring[i].y};
    std::vector<std::uint8_t> flags(ring.size());
    const float t = static_cast<float>(tolerance);
    int count = 0;
    geometry::simplifyDouglasPeuckerF(source.data(), n, kept.data(), &count, t * t, flags.data());
    if (count == n || static_cast<std::size_t>(count) < least) return;
    ring.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) ring[static_cast<std::size_t>(i)] = {kept[i].x, kept[i].y};
}

}  // namespace

HRESULT CPAreaW::simplify(std::int32_t tolerance) {
    if (tolerance < 0) return base::E_INVALIDARG;
    // A ring closed on its first point repeats it at the end, so a closed
    // ring needs four points to stay a ring.
    for (auto& ring : rings) thinRing(ring, tolerance, ring.size() > 1 && samePoint(ring.front(), ring.back()) ? 4 : 3);
    return S_OK;
}

HRESULT CPAreaW::finishGeometry() {
    for (auto& ring : rings) {
        ring.erase(std::unique(ring.begin(), ring.end(), samePoint), ring.end());
        // A closing point that repeats the first adds nothing to the ring.
        if (ring.size() > 1 && samePoint(ring.front(), ring.back())) ring.pop_back();
    }
    if (rings.empty() || rings.front().size() < 3) return E_FAIL;
    rings.erase(std::remove_if(rings.begin() + 1, rings.end(), [](const auto& ring) { return ring.size() < 3; }),
                rings.end());
    std::size_t total = 0;  // closing points counted, as both area blocks count them
    for (const auto& ring : rings) total += ring.size() + 1;
    return total <= kMaxLinePoints && rings.size() <= 0xFFFF ? S_OK : E_FAIL;
}

// ---- drawing lines and areas

namespace {

HRESULT writeBlockRecord(base::CPFile& file, std::vector<std::uint8_t>& record, HRESULT built) {
    if (failed(built)) return built;
    return file.writeExact(record.data(), static_cast<std::uint32_t>(record.size()));
}

}  // namespace

SPBoxW CPDrawingLineW::getBoundingBox() const {
    return packed_.isEmpty() ? CPLineW::getBoundingBox() : packed_.getBoundingBox();
}

bool CPDrawingLineW::intersects(const SPBoxW& rect) const {
    if (packed_.isEmpty()) return CPLineW::intersects(rect);
    const SPBoxW box = packed_.getBoundingBox();
    return box.intersects(rect) && lineMeets(packed_.getPoints(), box, rect);
}

HRESULT CPDrawingLineW::scale(std::int32_t numerator, std::int32_t denominator) {
    return packed_.isEmpty() ? CPLineW::scale(numerator, denominator) : E_FAIL;
}

HRESULT CPDrawingLineW::finishGeometry() { return packed_.isEmpty() ? CPLineW::finishGeometry() : S_OK; }

void CPDrawingLineW::packGeometry(CPByteArena& store) {
    if (!packed_.isEmpty()) return;
    packed_.pack(std::span(&points.get(), 1), store);
    points.release();
}

std::vector<base::SPIntPoint> CPDrawingLineW::getPoints() const {
    return packed_.isEmpty() ? points.get() : packed_.getPoints();
}

HRESULT CPDrawingLineW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    std::vector<std::uint8_t> record = {0, 2, 0};  // the block follows the offset
    return writeBlockRecord(file, record, appendLineBlock(record, getPoints()));
}

SPBoxW CPDrawingAreaW::getBoundingBox() const {
    return packed_.isEmpty() ? CPAreaW::getBoundingBox() : packed_.getBoundingBox();
}

bool CPDrawingAreaW::intersects(const SPBoxW& rect) const {
    if (packed_.isEmpty()) return CPAreaW::intersects(rect);
    const SPBoxW box = packed_.getBoundingBox();
    return box.intersects(rect) && areaMeets(packed_.getRings(), box, rect);
}

HRESULT CPDrawingAreaW::scale(std::int32_t numerator, std::int32_t denominator) {
    return packed_.isEmpty() ? CPAreaW::scale(numerator, denominator) : E_FAIL;
}

HRESULT CPDrawingAreaW::finishGeometry() { return packed_.isEmpty() ? CPAreaW::finishGeometry() : S_OK; }

void CPDrawingAreaW::packGeometry(CPByteArena& store) {
    if (!packed_.isEmpty()) return;
    packed_.pack(rings.get(), store);
    rings.release();
}

std::vector<std::vector<base::SPIntPoint>> CPDrawingAreaW::getRings() const {
    return packed_.isEmpty() ? rings : packed_.getRings();
}

HRESULT CPDrawingAreaW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    std::vector<std::uint8_t> record = {0, 2, 0};
    return writeBlockRecord(file, record, appendAreaBlock(record, getRings()));
}

}  // namespace manager
