// Damaged settlement, road aggregate, route-number and bridge or tunnel
// records of every family: every operation answers, none reads outside the
// mapping, writes past the buffers it was given or follows parents without end.

#include <cstdint>
#include <vector>

#include "data/kvdf_test_file.h"
#include "features/road_aggregate.h"
#include "features/road_brunnel.h"
#include "features/route_number.h"
#include "features/settlement.h"
#include "fuzz/support/kvdf_scratch.h"

namespace {

using namespace kvdftest;
using base::CPSmartPtr;

// Builds a small map file around the input, opens one object from it and calls the operations that
// suit the object's kind. The first byte picks the class, and the remaining bytes become the body
// of the records. The opened object is tried as a settlement, a bridge or tunnel, a route number
// and last an aggregate, and the first match decides which calls follow. Results are dropped
// throughout, while sizes and counts that the object reports are checked before buffers are made
// from them.
constexpr int kFileIndex = 10;
// A damaged record can report a huge count. Counts from this limit up are not allocated for, so
// that the run does not end by exhausting memory.
constexpr int kMaxPoints = 100000;
constexpr std::uint16_t kClasses[] = {features::kClassKVDFSettlement,         features::kClassKVDFPDASettlement,
                                      features::kClassK3Settlement,           features::kClassKVDFRoadFCAggregate,
                                      features::kClassKVDFPDARoadFCAggregate, features::kClassK3FCRoadAggregate,
                                      features::kClassKVDFRoadNameAggregate,  features::kClassKVDFPDARoadNameAggregate,
                                      features::kClassK3NameRoadAggregate,    features::kClassKVDFPDARouteNumber,
                                      features::kClassK3RouteNumber,          features::kClassKVDFRoadBrunnel,
                                      features::kClassKVDFPDARoadBrunnel,     features::kClassK3RoadBrunnel};

void exerciseSettlement(features::CPSettlement& settlement) {
    char16_t text[64];
    base::ignoreResult(settlement.getDisplayName(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
    base::ignoreResult(settlement.getUnitName(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
    settlement.getPopulation();
    settlement.getCategory();
    settlement.getGeometry();
    geometry::CPPointGeometry min, max;
    base::ignoreResult(settlement.getBounds(&min, &max), "a fuzzer looks only for crashes, leaks and hangs");
    settlement.getLocation();
    CPSmartPtr<data::CPObject> parent;
    base::ignoreResult(settlement.getParent(&parent), "a fuzzer looks only for crashes, leaks and hangs");
    // Both start at zero, so if the size call fails without setting them, the block below runs
    // with empty buffers.
    int points = 0, rings = 0;
    base::ignoreResult(settlement.getOutlineSize(&points, &rings), "a fuzzer looks only for crashes, leaks and hangs");
    // The negative test must come before the casts to size_t, which would turn -1 into an enormous
    // length.
    if (points >= 0 && rings >= 0 && points < kMaxPoints && rings < kMaxPoints) {
        // Buffers sized as the size operation said, with nothing to spare.
        std::vector<geometry::CPPOINT> pointBuffer(static_cast<std::size_t>(points));
        std::vector<int> ringBuffer(static_cast<std::size_t>(rings));
        const geometry::CPPOINT* stored = nullptr;
        const int* sizes = nullptr;
        // The same two counters that sized the buffers are passed again for the answer, so after
        // this call they may no longer describe the vectors.
        base::ignoreResult(
            settlement.getOutlineData(pointBuffer.data(), ringBuffer.data(), &stored, &sizes, &points, &rings),
            "a fuzzer looks only for crashes, leaks and hangs");
    }
}

void exerciseAggregate(data::CPAggregate& aggregate) {
    // The walk steps one index past each end on purpose: with 3 members it asks for -1, 0, 1, 2
    // and 3, of which the first and last must be refused. The limit of 64 keeps a damaged count
    // from stretching the run.
    for (int i = -1; i <= aggregate.getMemberCount() && i < 64; ++i) {
        aggregate.getMemberId(i);
        aggregate.getMember(i);
    }
    geometry::CPPointGeometry min, max;
    base::ignoreResult(aggregate.getBounds(&min, &max), "a fuzzer looks only for crashes, leaks and hangs");
    // The count is read once and sizes the buffer for both copyPoints and getPointsForScale,
    // neither of which is told the capacity. They must therefore write no more than this many
    // points.
    const int count = aggregate.getPointCount();
    if (count >= 0 && count < kMaxPoints) {
        std::vector<geometry::CPPOINT> buffer(static_cast<std::size_t>(count));
        base::ignoreResult(aggregate.copyPoints(buffer.data()), "a fuzzer looks only for crashes, leaks and hangs");
        int got = 0;
        const geometry::CPPOINT* points = nullptr;
        // The scales run from zero to far beyond an ordinary map scale, so that both extremes of
        // the choice of points are tried on the same buffer.
        for (const double scale : {0.0, 1000.0, 1e9})
            base::ignoreResult(aggregate.getPointsForScale(buffer.data(), scale, &got, &points),
                               "a fuzzer looks only for crashes, leaks and hangs");
    }
    // The static_cast below checks nothing at run time, so this class test has to come first.
    if (aggregate.getClass()->isKindOf(&features::CPRoadNameAggregate::CPRoadNameAggregateClass::instance())) {
        auto& named = static_cast<features::CPRoadNameAggregate&>(aggregate);
        base::CPArray<std::int32_t> indexes;
        base::CPArray<data::IDObject_t> ids;
        base::ignoreResult(named.getNamePointIndexes(indexes), "a fuzzer looks only for crashes, leaks and hangs");
        base::ignoreResult(named.getNameObjectIds(ids), "a fuzzer looks only for crashes, leaks and hangs");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    FileSpec spec;
    // The remainder keeps the index inside the table of 14 classes: a first byte of 25 gives 11,
    // the first of the bridge and tunnel classes. Adding or reordering classes changes what an
    // existing input exercises.
    const std::uint16_t classId = kClasses[data[0] % std::size(kClasses)];
    spec.featureCodes = {{100, classId, 2}};
    spec.strings = {"", "Polna", "7"};
    RegionSpec region;
    region.rect = {0, 0, 5000, 5000};
    region.runs = {{0, 2}};
    // Slot 2 is a copy, so that references of slot 1 can reach an object of its kind.
    region.records = {Bytes(data + 1, data + size), Bytes(data + 1, data + size)};
    region.objectRects = {{10, 20, 4000, 4500}, {10, 20, 4000, 4500}};
    spec.regions = {region};
    static const kvdffuzz::ScratchFile scratch("road_network_records");
    kvdffuzz::OpenedRecord opened;
    CPSmartPtr<data::CPObject> object;
    // A file that is refused is an accepted outcome. Past this point object is used without
    // further tests.
    if (!opened.open(scratch, spec, kFileIndex, &object)) return 0;
    char16_t text[64];
    base::ignoreResult(object->getDisplayName(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
    void* answer = nullptr;
    if (features::CPSettlement* settlement = features::asSettlement(object.get())) {
        exerciseSettlement(*settlement);
    } else if (features::CPRoadBrunnel* brunnel = features::asRoadBrunnel(object.get())) {
        const features::CPBrunnelParts* parts = nullptr;
        base::ignoreResult(brunnel->getParts(&parts), "a fuzzer looks only for crashes, leaks and hangs");
        // The second call meets whatever state the first one left in the object, including that of
        // a failed attempt.
        base::ignoreResult(brunnel->getParts(&parts), "a fuzzer looks only for crashes, leaks and hangs");
        if (base::succeeded(object->queryInterface(features::kClassRoad, &answer))) {
            features::CPObjectArray numbers;
            // The answer comes back as void*, which carries no type. It is first read as a CPLine
            // and only then cast down to CPRoad, because a direct cast from void* would not adjust
            // the address between base and derived class.
            base::ignoreResult(
                static_cast<features::CPRoad*>(static_cast<data::CPLine*>(answer))->getRouteNumbers(numbers),
                "a fuzzer looks only for crashes, leaks and hangs");
            base::ignoreResult(object->getName(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
        }
    } else if (features::CPRoadName* number = features::asRoadName(object.get())) {
        base::ignoreResult(number->getName(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
        base::ignoreResult(number->getSecondText(text, 64), "a fuzzer looks only for crashes, leaks and hangs");
        // Again one index before the first component and one after the last, with at most 65
        // calls.
        for (int i = -1; i <= number->getComponentCount() && i < 64; ++i) number->getComponent(i);
        CPSmartPtr<features::CPAdminUnitAlike> unit;
        base::ignoreResult(number->getAdminUnit(&unit), "a fuzzer looks only for crashes, leaks and hangs");
        geometry::CPPointGeometry min, max;
        base::ignoreResult(number->getBounds(&min, &max), "a fuzzer looks only for crashes, leaks and hangs");
    } else if (base::succeeded(object->queryInterface(data::kClassSpatialObject, &answer))) {
        // Not every spatial object is an aggregate, so the type is tested at run time. The
        // static_cast is needed first, since dynamic_cast cannot start from void*.
        if (auto* aggregate = dynamic_cast<data::CPAggregate*>(static_cast<data::CPSpatialObject*>(answer))) {
            exerciseAggregate(*aggregate);
        }
    }
    return 0;
}
