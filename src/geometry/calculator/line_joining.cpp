// Pieces of line that meet end to end become longer lines. Ends meet when
// they are near (1 unit on both axes); joining in order goes through the
// polyline's own append, which accepts 2 units.

#include <memory>
#include <vector>

#include "geometry/calculator/geom_calculator.h"
#include "geometry/calculator/workers.h"
#include "geometry/numeric.h"

namespace geometry {

using base::failed;
using base::S_OK;
using calc::P;

namespace {

bool near(const CPPOINT& a, const CPPOINT& b) { return isNearPoint(a, b); }

}  // namespace

// The four pairings of ends are tried in a fixed order, so when several are near the first match
// decides. The flags turn the lines so that the meeting ends become the last vertex of a and the
// first of b. Without a near pair the answer is E_FAIL and result stays as it was.
HRESULT CPGeomCalculator::joinTwoLines(const CPPolylineGeometry* a, const CPPolylineGeometry* b,
                                       CPPolylineGeometry* result) {
    if (!result) return kGeomErrNullOutput;
    if (!a || !b || a->getPointCount() == 0 || b->getPointCount() == 0) return base::E_FAIL;
    const uint32_t na = a->getPointCount(), nb = b->getPointCount();
    const CPPOINT af = a->at(0), al = a->at(na - 1), bf = b->at(0), bl = b->at(nb - 1);
    bool reverseA = false, reverseB = false;
    if (near(af, bf)) {
        reverseA = true;
    } else if (near(af, bl)) {
        reverseA = reverseB = true;
    } else if (near(al, bf)) {
    } else if (near(al, bl)) {
        reverseB = true;
    } else {
        return base::E_FAIL;
    }
    std::vector<CPPOINT> joined;
    joined.reserve(na + nb - 1);
    for (uint32_t i = 0; i < na; ++i) joined.push_back(a->at(reverseA ? na - 1 - i : i));
    // Starts at 1 because the meeting vertex of b is dropped in favour of that of a. With a =
    // (0,0),(10,0) and b = (0,1),(5,5) the two starts are near, a is reversed, and the result is
    // (10,0),(0,0),(5,5).
    for (uint32_t i = 1; i < nb; ++i) joined.push_back(b->at(reverseB ? nb - 1 - i : i));
    auto* points = new (std::nothrow) CPPOINT[joined.size()];
    if (!points) return kGeomErrNoMemory;
    std::copy(joined.begin(), joined.end(), points);
    result->setPoints(static_cast<uint32_t>(joined.size()), points, 0);
    return S_OK;
}

// Each round takes the first line off the collection, offers it the others in turn through
// joinTwoLines, and puts back either the joined line or the line itself. A joined line takes part
// in later rounds, so a chain grows by one link at a time.
HRESULT CPGeomCalculator::joinLines(CPGeometryCollection* lines) {
    if (!lines) return kGeomErrInvalidArg;
    const int start = lines->count();
    if (start < 1) return kGeomErrInvalidArg;
    if (start == 1) return S_OK;
    int kept = 0, joined = 0, pass = start, r = start;
    while (r != 1) {
        CPGeometry* ga = nullptr;
        if (failed(lines->detachFirstGeometry(&ga))) return kGeomErrFailed;
        std::unique_ptr<CPGeometry> a(ga);
        r = lines->count();
        if (a->getGeometryType() != kClassPolyline) return kGeomErrInvalidArg;
        // One result object serves all candidates of a round, because joinTwoLines writes to it
        // only on success.
        auto j = std::unique_ptr<CPPolylineGeometry>(new (std::nothrow) CPPolylineGeometry());
        if (!j) return kGeomErrNoMemory;
        bool partner = false;
        // r is the count without a, so this loop meets each other line once. It relies on
        // attachGeometry placing a line behind those not yet tried.
        for (int k = 0; k < r; ++k) {
            CPGeometry* gb = nullptr;
            if (failed(lines->detachFirstGeometry(&gb)) || !gb) return kGeomErrInvalidArg;
            std::unique_ptr<CPGeometry> b(gb);
            if (b->getGeometryType() != kClassPolyline) return kGeomErrInvalidArg;
            if (joinTwoLines(&calc::line(a.get()), &calc::line(b.get()), j.get()) == S_OK) {
                if (failed(lines->attachGeometry(j.get()))) return kGeomErrFailed;
                // Released only after the attach has succeeded; until then the smart pointer frees
                // the line on an early return.
                j.release();
                partner = true;
                break;
            }
            if (failed(lines->attachGeometry(b.get()))) return kGeomErrFailed;
            b.release();
        }
        if (partner) {
            ++joined;
        } else {
            if (failed(lines->attachGeometry(a.get()))) return kGeomErrFailed;
            a.release();
            ++kept;
        }
        // Each join lowers r by one, so an r that is unchanged after a whole pass means no join
        // was made. With three lines that do not meet, r is 2 throughout: the first pass of 3
        // rounds sets pass to 2, and the second, of 2 rounds, finds them equal and returns.
        if (kept + joined >= pass) {
            kept = joined = 0;
            if (pass == r) return S_OK;
            pass = r;
        }
    }
    return S_OK;
}

// Whether the lines touch is told by result alone, 1 or 0; the return code reports only unusable
// arguments.
HRESULT CPGeomCalculator::endsTouch(const CPPolylineGeometry* a, const CPPolylineGeometry* b, int* result) {
    if (!result) return kGeomErrNullOutput;
    if (!a || !b || a->getPointCount() == 0 || b->getPointCount() == 0) return kGeomErrFailed;
    const CPPOINT as = a->at(0), ae = a->at(a->getPointCount() - 1);
    const CPPOINT bs = b->at(0), be = b->at(b->getPointCount() - 1);
    *result = (near(ae, bs) || near(ae, be) || near(as, bs) || near(as, be)) ? 1 : 0;
    return S_OK;
}

HRESULT CPGeomCalculator::chainLinesInOrder(CPGeometryCollection* lines) {
    if (!lines) return kGeomErrInvalidArg;
    const auto members = calc::membersOf(*lines);
    if (members.empty()) return kGeomErrInvalidArg;
    if (members.size() == 1) return S_OK;
    for (CPGeometry* g : members)
        if (g->getGeometryType() != kClassPolyline || calc::line(g).getPointCount() == 0) return kGeomErrInvalidArg;
    // The run is a copy, so appending to it and reversing it leave the members of lines as they
    // were.
    CPPolylineGeometry run(calc::line(members[0]));
    CPGeometryCollection result;
    // Each run after the first starts at the end nearer to where the run before it ended.
    auto turn = [&]() {
        CPGeometry* last = nullptr;
        base::ignoreResult(result.getLastGeometry(&last), "a miss leaves the output empty, which the lines below test");
        if (!last) return;
        const auto& prev = calc::line(last);
        const P e(prev.at(prev.getPointCount() - 1));
        double toStart = 0, toEnd = 0;
        const P s(run.at(0)), t(run.at(run.getPointCount() - 1));
        base::ignoreResult(
            e.getDistance(&s, &toStart),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        base::ignoreResult(
            e.getDistance(&t, &toEnd),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        if (toStart > toEnd)
            base::ignoreResult(run.reverse(), "a run of fewer than two points reads the same both ways");
    };
    size_t i = 1;
    while (i < members.size()) {
        // The direction is settled while the run is still a single line, before others are
        // appended to it.
        turn();
        while (i < members.size()) {
            const auto& next = calc::line(members[i]);
            int touch = 0;
            if (failed(endsTouch(&run, &next, &touch))) return kGeomErrFailed;
            if (!touch) {
                // A gap closes the run. The next line becomes the new run, and the increment after
                // the inner loop steps past it.
                if (failed(result.appendGeometry(&run))) return kGeomErrFailed;
                run = next;
                break;
            }
            if (failed(run.appendLine(&next))) return kGeomErrInvalidArg;
            ++i;
        }
        ++i;
    }
    // A run begun by the last member leaves the outer loop before reaching the turn at its top, so
    // it gets its turn here.
    turn();
    if (failed(result.appendGeometry(&run))) return kGeomErrFailed;
    // The input is replaced only after everything has succeeded; members points at its geometries
    // until then, and a failure leaves it unchanged.
    lines->assign(&result);
    return S_OK;
}

}  // namespace geometry
