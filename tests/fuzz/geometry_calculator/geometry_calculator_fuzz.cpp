// Pairs of shapes built from arbitrary bytes through every pairwise geometry
// operation and the ring and line steps: each must end with a result code.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "geometry/calculator/geom_calculator.h"
#include "geometry/registration.h"
#include "geometry/route_neighbourhood_geometry.h"

namespace {

using namespace geometry;

/// Reads values from the input, then zeros once it runs out.
class Reader {
public:
    // Keeps the pointer without copying, so the input must outlive the reader.
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Past the end the position stays put and zeros follow. A zero picks a point in shape() and
    // gives a count of 0 elsewhere, so building ends soon after the input does.
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    int32_t coord() {
        // Mostly small values, so that shapes meet; sometimes the whole range.
        const uint8_t mode = byte();
        // Two bytes give a multiple of 4 from -512 to 508: 03 FF becomes -1 * 4 = -4. Modes from
        // 200 up take four more bytes, highest first, so C8 00 00 01 00 gives 256.
        if (mode < 200) return static_cast<int8_t>(byte()) * 4;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
        int32_t s = 0;
        // Copies the bits unchanged, so values with the top bit set come out negative: 0xFFFFFFFF
        // becomes -1.
        std::memcpy(&s, &v, sizeof s);
        return s;
    }
    // Braces fix the order of evaluation, so the same bytes give the same point with every
    // compiler.
    CPPOINT point() { return {coord(), coord()}; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Returns a new line that the caller must own. It has 0 to 7 points; closing repeats the first
// one, so 3 points become 4, and 1 becomes two equal points. An empty line stays empty even when
// closed.
CPPolylineGeometry* line(Reader& in, bool closed) {
    auto* l = new CPPolylineGeometry();
    const int n = in.byte() % 8;
    CPPOINT first{};
    for (int i = 0; i < n; ++i) {
        const CPPOINT p = in.point();
        if (i == 0) first = p;
        base::ignoreResult(l->addPoint(&p), "a fuzzer looks only for crashes, leaks and hangs");
    }
    if (closed && n > 0) base::ignoreResult(l->addPoint(&first), "a fuzzer looks only for crashes, leaks and hangs");
    return l;
}

// One byte picks the kind and the chosen case reads the rest. The result is never null, though it
// may be empty or invalid.
std::unique_ptr<CPGeometry> shape(Reader& in, int depth) {
    switch (in.byte() % 6) {
    case 0:
        return std::make_unique<CPPointGeometry>(in.point());
    case 1:
        return std::unique_ptr<CPGeometry>(line(in, false));
    case 2: {
        auto c = std::make_unique<CPGeometryCollection>();
        // The depth test ends the recursion: a collection at depth 2 stays empty. With at most two
        // members each, a shape tree holds no more than 1 + 2 + 4 = 7 shapes.
        for (int i = in.byte() % 3; i > 0 && depth < 2; --i) {
            auto m = shape(in, depth + 1);
            // The member is still owned here and freed at the end of the pass, so this relies on
            // the collection not keeping the pointer.
            base::ignoreResult(c->appendGeometry(m.get()), "a fuzzer looks only for crashes, leaks and hangs");
        }
        return c;
    }
    case 3: {
        const CPPOINT c = in.point();
        // Ranges from -384 to 381, so negative and zero radii are tried as well.
        const int r = static_cast<int8_t>(in.byte()) * 3;
        return std::make_unique<CPCircleGeometry>(CPPointGeometry(c), r);
    }
    case 4: {
        auto p = std::make_unique<CPPolygonGeometry>();
        for (int i = in.byte() % 3; i > 0; --i) {
            std::unique_ptr<CPPolylineGeometry> ring(line(in, true));
            base::ignoreResult(p->appendOutlinePart(ring.get()), "a fuzzer looks only for crashes, leaks and hangs");
        }
        return p;
    }
    default: {
        CPGeometryCollection lines, points;
        for (int i = in.byte() % 3; i > 0; --i) {
            std::unique_ptr<CPPolylineGeometry> l(line(in, false));
            base::ignoreResult(lines.appendGeometry(l.get()), "a fuzzer looks only for crashes, leaks and hangs");
        }
        // Read even when the next byte leaves it out, so the bytes that follow keep their meaning
        // either way.
        const CPPointGeometry stop(in.point());
        if (in.byte() & 1)
            base::ignoreResult(points.appendGeometry(&stop), "a fuzzer looks only for crashes, leaks and hangs");
        // Each declarator is evaluated in turn, so rl takes its byte before rp. Both lie between 0
        // and 255.
        const int rl = in.byte(), rp = in.byte();
        auto n = std::make_unique<CPRouteNeighbourhoodGeometry>();
        base::ignoreResult(n->setParts(&lines, &points, &rl, &rp, 1),
                           "a fuzzer looks only for crashes, leaks and hangs");
        return n;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (registerGeometryClasses(), true);
    (void)registered;
    Reader in(data, size);
    // Both shapes draw on one reader, so their order is part of the input format. Empty input
    // gives two points at (0, 0) and a limit of 0.
    const auto a = shape(in, 0);
    const auto b = shape(in, 0);
    int touch = 0;
    double d = 0;
    float f = 0;
    CPPointGeometry onA, onB;
    // The limit is 0 to 255; the other value covers a negative limit.
    const double limit = in.byte(), none = -1;
    CPGeometryCollection common;
    base::ignoreResult(CPGeomCalculator::intersects(a.get(), b.get(), &touch),
                       "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(CPGeomCalculator::intersection(a.get(), b.get(), &common),
                       "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(CPGeomCalculator::distance(a.get(), b.get(), &d),
                       "a fuzzer looks only for crashes, leaks and hangs");
    // The pointer type selects the float overload, so both versions of distance run on the same
    // pair.
    base::ignoreResult(CPGeomCalculator::distance(a.get(), b.get(), &f),
                       "a fuzzer looks only for crashes, leaks and hangs");
    // The calls above also take invalid shapes; these three run just when both shapes are valid.
    if (a->valid() && b->valid()) {
        base::ignoreResult(CPGeomCalculator::distanceWithin(a.get(), b.get(), &limit, &d),
                           "a fuzzer looks only for crashes, leaks and hangs");
        base::ignoreResult(CPGeomCalculator::nearestPoints(a.get(), b.get(), &d, &onA, &onB),
                           "a fuzzer looks only for crashes, leaks and hangs");
        base::ignoreResult(CPGeomCalculator::nearestPointsWithin(a.get(), b.get(), &none, &d, &onA, &onB),
                           "a fuzzer looks only for crashes, leaks and hangs");
    }
    // The common parts, and the two shapes, through ring merging and line joining.
    CPGeometryCollection pieces;
    base::ignoreResult(pieces.appendGeometry(a.get()), "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(pieces.appendGeometry(b.get()), "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(common.copyTo(&pieces), "a fuzzer looks only for crashes, leaks and hangs");
    CPGeometryCollection copy;
    // Copied before ring merging works on pieces, so line joining starts from the unmerged shapes.
    // The chaining step then gets whatever joining has left in the copy.
    base::ignoreResult(pieces.copyTo(&copy), "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(CPGeomCalculator::mergeRings(&pieces), "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(CPGeomCalculator::joinLines(&copy), "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(CPGeomCalculator::chainLinesInOrder(&copy), "a fuzzer looks only for crashes, leaks and hangs");
    return 0;
}
