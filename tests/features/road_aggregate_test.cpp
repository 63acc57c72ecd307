// Road aggregates of the three storage families read back from a map data
// file assembled byte by byte, over four regular roads.

#include "features/road_aggregate.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_test_file.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data_file_fixture.h"
#include "features/kvdf_regular_road.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;
using namespace features;
using kvdftest::Bytes;
using kvdftest::pushReference;

namespace {

// Goes into the object ids as well as into install; if the two differed, references between
// records would not lead back to this file.
constexpr int kFileIndex = 52;

// Slots count from 1, so slot n is the record at index n - 1 of the region.
data::IDObject_t slotId(int slot) { return data::kPcObjectIdLayout.compose(1, slot, kFileIndex); }

// Appends x and y as 32 bits each. Writing at b.size() makes the record grow, and negative
// coordinates keep their two's complement bits.
void pushPoints(Bytes& b, const std::vector<CPPOINT>& points) {
    for (const CPPOINT& p : points) {
        kvdftest::put32(b, b.size(), static_cast<std::uint32_t>(p.x));
        kvdftest::put32(b, b.size(), static_cast<std::uint32_t>(p.y));
    }
}

/// A regular road without name or numbers: its line block at byte 10.
Bytes road(const std::vector<CPPOINT>& points) {
    Bytes b(10, 0);
    // The offset counts from its own position: 1 + 9 = 10, the start of the line block.
    kvdftest::put16(b, 1, 9);
    // The count sits 8 bytes into the block. Writing it at 18 extends the record to 20 bytes, so
    // it has to come before the points, which are appended.
    kvdftest::put16(b, 18, static_cast<std::uint32_t>(points.size()));
    pushPoints(b, points);
    return b;
}

// One entry of a member list. The slot is not checked here and may name a record that does not
// exist.
struct Member {
    int slot;
    bool reversed;
};

// A 16-bit count, then for each member its reference and one byte for the direction.
void pushMembers(Bytes& b, const std::vector<Member>& members) {
    kvdftest::put16(b, b.size(), static_cast<std::uint32_t>(members.size()));
    for (const Member& m : members) {
        pushReference(b, slotId(m.slot));
        b.push_back(m.reversed ? 1 : 0);
    }
}

void pushNames(Bytes& b, const std::vector<std::pair<std::uint32_t, int>>& names) {
    kvdftest::put16(b, b.size(), static_cast<std::uint32_t>(names.size()));
    for (const auto& [index, slot] : names) {
        // The point index takes 24 bits, low 16 first and the top 8 after them, ahead of the
        // reference to the name object.
        kvdftest::put16(b, b.size(), index & 0xFFFF);
        kvdftest::put8(b, b.size(), index >> 16);
        pushReference(b, slotId(slot));
    }
}

/// Regular record: member list right after the fixed fields (and the name
/// table of the name kind), the generalisation table after the list.
Bytes regularAggregate(std::uint32_t pointCount, const std::vector<Member>& members, bool withTable,
                       const std::vector<std::pair<std::uint32_t, int>>* names = nullptr) {
    // Fixed part: byte 0 the start of the member list, 1 to 3 the point count, 4 to 19 the bounds,
    // 20 and 21 the offset of the generalisation table. An offset left at zero means there is
    // none.
    Bytes b(22, 0);
    kvdftest::put16(b, 1, pointCount & 0xFFFF);
    kvdftest::put8(b, 3, pointCount >> 16);
    // Minimum x and y, then maximum x and y. No road here reaches down to -5, so a reader that
    // worked out the bounds from the points would give a different answer.
    const std::int32_t bounds[4] = {0, -5, 90, 30};
    for (int i = 0; i < 4; ++i) kvdftest::put32(b, 4 + 4 * i, static_cast<std::uint32_t>(bounds[i]));
    if (names != nullptr) pushNames(b, *names);
    if (!members.empty()) {
        // The start is stored in one byte and therefore has to lie below 256. It is taken after
        // the names are written, because they push the list back.
        kvdftest::put8(b, 0, static_cast<std::uint32_t>(b.size()));
        pushMembers(b, members);
    }
    if (withTable) {
        // Base scale 1000, three levels of 3, 2 and 2 points.
        const std::size_t table = b.size();
        // Relative to byte 20, where the offset itself stands, not to the start of the record.
        kvdftest::put16(b, 20, static_cast<std::uint32_t>(table - 20));
        kvdftest::put16(b, table, 1000);
        kvdftest::put16(b, table + 2, 3);
        // Two 16-bit fields and three 32-bit offsets make 16 bytes. They are reserved first so
        // that the level blocks land behind the table.
        b.resize(table + 16, 0);
        // The last points differ in y by level, 30, 31 and 32, which lets a test tell from one
        // point which level it was given.
        const std::vector<std::vector<CPPOINT>> levels = {
            {{0, 0}, {40, 0}, {90, 30}}, {{0, 0}, {90, 31}}, {{0, 0}, {90, 32}}};
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const std::size_t block = b.size();
            // The offset goes into the table entry of this level, and the block starts where the
            // record ends at this moment, so the entry is written before the block grows it.
            kvdftest::putRel32(b, table + 4 + 4 * i, block);
            b.resize(block + 8, 0);
            // Same shape as a road's line block: 8 bytes, the count, then the points.
            kvdftest::put16(b, block + 8, static_cast<std::uint32_t>(levels[i].size()));
            pushPoints(b, levels[i]);
        }
    }
    return b;
}

/// Compact record: corners as grid points at 4 and 9, names at 14, members after.
Bytes compactAggregate(std::uint32_t pointCount, const std::vector<Member>& members,
                       const std::vector<std::pair<std::uint32_t, int>>* names = nullptr) {
    // The fixed part has no room for a generalisation table offset, and each corner takes 5 bytes:
    // a cell byte and two 16-bit offsets.
    Bytes b(14, 0);
    kvdftest::put16(b, 1, pointCount & 0xFFFF);
    // The cell bytes at 4 and 9 stay zero, meaning column 0 and row 0, so the offsets add straight
    // to the grid's origin.
    kvdftest::put16(b, 5, 3);  // (100 + 3, 200 + 4)
    kvdftest::put16(b, 7, 4);
    kvdftest::put16(b, 10, 90);  // (100 + 90, 200 + 30)
    kvdftest::put16(b, 12, 30);
    if (names != nullptr) pushNames(b, *names);
    // Without names the list starts at byte 14; with them it starts behind the name table. As in
    // the regular record, one byte must hold the position.
    kvdftest::put8(b, 0, static_cast<std::uint32_t>(b.size()));
    pushMembers(b, members);
    return b;
}

void pushVarUInt(Bytes& b, std::uint32_t value) {
    while (value >= 0x80) {
        // The low seven bits go out first with the top bit set as long as more follow. For 300 the
        // first byte is 0xAC and 2 is left, giving AC 02.
        b.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    b.push_back(static_cast<std::uint8_t>(value));
}

// The roads meet end to end, but B is stored against the direction of travel: A ends at (40, 0),
// where B also ends, and C starts at B's first point. B therefore has to be reversed to join A to
// C.
const std::vector<CPPOINT> kA{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
const std::vector<CPPOINT> kB{{40, 30}, {40, 20}, {40, 10}, {40, 0}};
const std::vector<CPPOINT> kC{{40, 30}, {50, 30}, {60, 30}, {70, 30}, {80, 30}, {90, 30}};
const std::vector<CPPOINT> kD{{90, 30}, {95, 30}};

// Slots 1 to 4 roads A (5 points), B (4), C (6) and D (2); regular FC
// aggregates: 5 A + reversed B + C with a generalisation table, 6 without
// members, 7 a member outside the file then D, 8 a point count too small for
// its member; 9 a regular name aggregate; 10 and 11 compact FC and name
// aggregates; 12 a K3 name aggregate of 300 points, 13 an empty K3 FC
// aggregate, 14 a K3 record whose member list runs past its end.
class RoadAggregates : public featuretest::DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        spec.featureCodes = {{100, kClassKVDFRegularRoad, 4},          {200, kClassKVDFRoadFCAggregate, 4},
                             {300, kClassKVDFRoadNameAggregate, 1},    {400, kClassKVDFPDARoadFCAggregate, 1},
                             {500, kClassKVDFPDARoadNameAggregate, 1}, {600, kClassK3NameRoadAggregate, 1},
                             {700, kClassK3FCRoadAggregate, 2}};
        spec.strings = {""};
        // Origin of the grid that the compact corners count from.
        spec.gridX = 100;
        spec.gridY = 200;
        kvdftest::RegionSpec region;
        region.rect = {0, 0, 5000, 5000};
        // Pairs of a feature code's position in the list above and the number of records it
        // covers. They apply to the records in order and add up to 14, so a record added in the
        // middle needs a longer run and shifts the slots behind it.
        region.runs = {{0, 4}, {1, 4}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}};
        region.objectRects.assign(14, {0, 0, 5000, 5000});
        // Index 11 is slot 12, the K3 name aggregate, whose own record holds no bounds.
        region.objectRects[11] = {10, 20, 90, 40};
        const std::vector<std::pair<std::uint32_t, int>> names = {{0, 1}, {7, 2}};
        Bytes k3;
        // The K3 record starts with two variable-length numbers, 300 points and 2 members, and
        // then lists the references without a direction byte.
        pushVarUInt(k3, 300);
        pushVarUInt(k3, 2);
        pushReference(k3, slotId(1));
        pushReference(k3, slotId(2));
        // Directions take one bit per member, lowest bit first.
        k3.push_back(0x02);  // the second member is reversed
        pushVarUInt(k3, 2);
        pushReference(k3, slotId(3));
        pushReference(k3, slotId(4));
        // The width follows from the point count: indexes below 300 need 9 bits, as 8 reach just
        // 255. The indexes come after all the name references instead of beside them.
        kvdftest::BitWriter indexes;  // 9 bits each
        indexes.put(5, 9);
        indexes.put(299, 9);
        const Bytes packed = indexes.bytes();
        k3.insert(k3.end(), packed.begin(), packed.end());
        // The stored point counts leave out shared end points: A, B and C give 5 + 4 + 6 - 2 = 13,
        // A and B give 8.
        region.records = {road(kA),
                          road(kB),
                          road(kC),
                          road(kD),
                          regularAggregate(13, {{1, false}, {2, true}, {3, false}}, true),
                          regularAggregate(0, {}, false),
                          regularAggregate(2, {{40, false}, {4, false}}, false),
                          regularAggregate(3, {{3, false}}, false),
                          regularAggregate(8, {{1, false}, {2, true}}, false, &names),
                          compactAggregate(5, {{1, true}}),
                          compactAggregate(5, {{1, false}}, &names),
                          k3,
                          {0, 0},
                          {5, 200}};
        spec.regions = {region};
        kvdftest::LayerSpec layer;
        layer.codes = {100, 200, 300, 400, 500, 600, 700};
        layer.nodes = {{1, {0, 0, 5000, 5000}}};
        spec.layers = {layer};

        // The classes and the file both have to be in place before a test fetches an object.
        ASSERT_EQ(install("aggregates.kvdf", kFileIndex), S_OK);
        ASSERT_EQ(registerRoadClasses(), S_OK);
    }

    // Fetches an object and returns it as an aggregate, or null when it has no spatial interface.
    // The pointer is borrowed; the smart pointer kept in held owns the reference.
    data::CPAggregate* aggregate(int slot) {
        const data::IDObject_t id = slotId(slot);
        held.emplace_back();
        EXPECT_EQ(manager->getObject(&id, &held.back()), S_OK) << slot;
        void* out = nullptr;
        if (!held.back() || base::failed(held.back()->queryInterface(data::kClassSpatialObject, &out))) return nullptr;
        // The void pointer stands for a CPSpatialObject and must be cast back to exactly that
        // before the dynamic cast. Asking for the aggregate class by its id would not work, since
        // these objects refuse it.
        return dynamic_cast<data::CPAggregate*>(static_cast<data::CPSpatialObject*>(out));
    }
    static std::vector<CPPOINT> joined(data::CPAggregate& a, HRESULT expected = S_OK) {
        // The buffer has just the size the aggregate reports, so copyPoints has to keep within
        // that count even when its members hold more.
        std::vector<CPPOINT> points(static_cast<std::size_t>(a.getPointCount()));
        EXPECT_EQ(a.copyPoints(points.data()), expected);
        return points;
    }

    // Keeps fetched objects alive until the fixture is destroyed. Growth of the vector moves the
    // smart pointers, not the objects, so earlier raw pointers stay valid.
    std::vector<CPSmartPtr<CPObject>> held;
};

}  // namespace

TEST_F(RoadAggregates, JoinsTheMembersSharingTheirEndPointsOnce) {
    data::CPAggregate* chain = aggregate(5);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getMemberCount(), 3);
    // 15 stored points less the two joints at (40, 0) and (40, 30).
    EXPECT_EQ(chain->getPointCount(), 13);
    const std::vector<CPPOINT> expected{{0, 0},   {10, 0},  {20, 0},  {30, 0},  {40, 0},  {40, 10}, {40, 20},
                                        {40, 30}, {50, 30}, {60, 30}, {70, 30}, {80, 30}, {90, 30}};
    EXPECT_EQ(joined(*chain), expected) << "the reversed member starts on its own last point";
    // Members are indexed from 0, so index 1 is the second one, road B.
    EXPECT_EQ(chain->getMemberId(1), slotId(2));
    CPSmartPtr<CPObject> member = chain->getMember(2);
    ASSERT_TRUE(member);
    data::IDObject_t id = 0;
    EXPECT_EQ(*member->getId(&id), slotId(3));
    geometry::CPPointGeometry min, max;
    ASSERT_EQ(chain->getBounds(&min, &max), S_OK);
    EXPECT_EQ(*min.getPoint(), (CPPOINT{0, -5}));
    EXPECT_EQ(*max.getPoint(), (CPPOINT{90, 30}));
    // The chain offers no geometry object of its own; its points are reached through copyPoints
    // and getPointsForScale.
    EXPECT_EQ(chain->getGeometry(), nullptr);
}

TEST_F(RoadAggregates, AScaleChoosesAGeneralisationLevelFromTheBaseScaleOn) {
    data::CPAggregate* chain = aggregate(5);
    ASSERT_NE(chain, nullptr);
    // Below the base scale of 1000 the full chain is used. 1000 and 1999 get the first level, 2000
    // the second, and a scale far beyond the table stays on the last.
    const struct {
        double scale;
        int count;
        CPPOINT last;
    } cases[] = {
        {999, 13, {90, 30}}, {1000, 3, {90, 30}}, {1999, 3, {90, 30}}, {2000, 2, {90, 31}}, {100000, 2, {90, 32}}};
    for (const auto& c : cases) {
        // Room for the full chain is needed whatever the scale, because the caller does not know
        // beforehand whether a level will be used.
        std::vector<CPPOINT> buffer(13);
        int count = 0;
        const CPPOINT* points = nullptr;
        ASSERT_EQ(chain->getPointsForScale(buffer.data(), c.scale, &count, &points), S_OK) << c.scale;
        EXPECT_EQ(count, c.count) << c.scale;
        ASSERT_NE(points, nullptr);
        EXPECT_EQ(points[count - 1], c.last) << c.scale;
        // A level is read in place, or copied into the buffer when it lies off its boundary.
        if (c.count == 13) {
            EXPECT_EQ(points, buffer.data()) << c.scale;
        }
    }
    // Without a table: the full points, also for the name kind.
    data::CPAggregate* named = aggregate(9);
    std::vector<CPPOINT> buffer(8);
    int count = 0;
    const CPPOINT* points = nullptr;
    ASSERT_EQ(named->getPointsForScale(buffer.data(), 50000, &count, &points), S_OK);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(points, buffer.data());
    // A's five points and reversed B without its shared first point end at index 7, on B's stored
    // start.
    EXPECT_EQ(buffer[7], (CPPOINT{40, 30}));
}

TEST_F(RoadAggregates, EmptyOrBrokenMemberListsEndInACodeNotACrash) {
    data::CPAggregate* empty = aggregate(6);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getMemberCount(), 0);
    EXPECT_EQ(empty->getPointCount(), 0);
    // With no points to write, a null buffer is accepted and the call succeeds.
    EXPECT_EQ(empty->copyPoints(nullptr), S_OK);
    EXPECT_FALSE(empty->getMember(0));
    EXPECT_EQ(empty->getMemberId(0), data::kNullObjectId);
    // An index outside the list, negative ones included, gives the null id instead of reading the
    // record.
    EXPECT_EQ(empty->getMemberId(-1), data::kNullObjectId);

    data::CPAggregate* missing = aggregate(7);
    // The count comes from the record, so a member that cannot be loaded still counts and its id
    // can still be read.
    EXPECT_EQ(missing->getMemberCount(), 2);
    EXPECT_EQ(missing->getMemberId(0), slotId(40));
    EXPECT_FALSE(missing->getMember(0)) << "no object stands at that slot";
    EXPECT_TRUE(missing->getMember(1));
    // One member that cannot be loaded makes the whole copy fail, although the second member
    // exists.
    joined(*missing, E_FAIL);

    // A member with more points than the aggregate says it holds is not written past the buffer.
    joined(*aggregate(8), E_FAIL);

    // The record's second byte, 200, has its continuation bit set and nothing follows, so the
    // member count cannot be read and the list is treated as empty.
    data::CPAggregate* damaged = aggregate(14);
    EXPECT_EQ(damaged->getMemberCount(), 0);
    EXPECT_FALSE(damaged->getMember(0));
    data::CPAggregate* k3Empty = aggregate(13);
    EXPECT_EQ(k3Empty->getMemberCount(), 0);
    EXPECT_EQ(k3Empty->getPointCount(), 0);
    EXPECT_EQ(k3Empty->copyPoints(nullptr), S_OK);
}

TEST_F(RoadAggregates, NameAggregatesListTheirNamesWithPositions) {
    const struct {
        int slot;
        bool appends;  // the regular and compact families append the indexes
        std::vector<std::int32_t> indexes;
        std::vector<int> nameSlots;
    } cases[] = {{9, true, {0, 7}, {1, 2}}, {11, true, {0, 7}, {1, 2}}, {12, false, {5, 299}, {3, 4}}};
    for (const auto& c : cases) {
        data::CPAggregate* a = aggregate(c.slot);
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->getClass()->isKindOf(&CPRoadNameAggregate::CPRoadNameAggregateClass::instance()));
        auto* named = static_cast<CPRoadNameAggregate*>(a);
        base::CPArray<std::int32_t> indexes;
        // A value already in the array shows whether the call adds to it or replaces it.
        indexes.add(-1);
        ASSERT_EQ(named->getNamePointIndexes(indexes), S_OK);
        std::vector<std::int32_t> expected = c.indexes;
        // For the K3 family the -1 must be gone; for the other two it stays in front.
        if (c.appends) expected.insert(expected.begin(), -1);
        EXPECT_EQ(std::vector<std::int32_t>(indexes.getData(), indexes.getData() + indexes.getSize()), expected)
            << c.slot;
        base::CPArray<data::IDObject_t> ids;
        // The ids behave differently from the indexes: every family drops the 99, so the size
        // equals the number of names.
        ids.add(99);
        ASSERT_EQ(named->getNameObjectIds(ids), S_OK);
        ASSERT_EQ(ids.getSize(), c.nameSlots.size());
        for (std::size_t i = 0; i < c.nameSlots.size(); ++i) EXPECT_EQ(ids[i], slotId(c.nameSlots[i])) << c.slot;
    }
    data::CPAggregate* k3 = aggregate(12);
    EXPECT_EQ(k3->getPointCount(), 300);
    EXPECT_EQ(k3->getMemberCount(), 2);
    std::vector<CPPOINT> points(300);
    ASSERT_EQ(k3->copyPoints(points.data()), S_OK);
    // A fills indexes 0 to 4. Reversed B starts on the shared (40, 0), which is left out, so its
    // next point lands at 5. The members yield 8 points in all, and falling short of the stated
    // 300 is no error.
    EXPECT_EQ(points[5], (CPPOINT{40, 10})) << "the second member runs reversed";
    int count = 0;
    const CPPOINT* out = nullptr;
    // The K3 record has no levels, so even a very large scale gives the full count in the caller's
    // buffer.
    ASSERT_EQ(k3->getPointsForScale(points.data(), 1e6, &count, &out), S_OK);
    EXPECT_EQ(count, 300);
    EXPECT_EQ(out, points.data());
    geometry::CPPointGeometry min, max;
    ASSERT_EQ(k3->getBounds(&min, &max), S_OK);
    EXPECT_EQ(*min.getPoint(), (CPPOINT{10, 20})) << "from the region's table";
}

TEST_F(RoadAggregates, CompactCornersAndTheAnswersOfEveryFamily) {
    data::CPAggregate* compact = aggregate(10);
    ASSERT_NE(compact, nullptr);
    geometry::CPPointGeometry min, max;
    ASSERT_EQ(compact->getBounds(&min, &max), S_OK);
    EXPECT_EQ(*min.getPoint(), (CPPOINT{103, 204}));
    EXPECT_EQ(*max.getPoint(), (CPPOINT{190, 230}));
    // With a single reversed member the whole result is that road backwards, first point included,
    // as there is no joint to leave out.
    const std::vector<CPPOINT> reversedA(kA.rbegin(), kA.rend());
    EXPECT_EQ(joined(*compact), reversedA);
    int count = 0;
    const CPPOINT* points = nullptr;
    std::vector<CPPOINT> buffer(5);
    ASSERT_EQ(compact->getPointsForScale(buffer.data(), 5000, &count, &points), S_OK);
    EXPECT_EQ(points, buffer.data());

    // One or more slots from each storage family. The class object depends on the kind of
    // aggregate, not on the family that stores it.
    const struct {
        int slot;
        const data::CPObjectClass* kind;
    } cases[] = {{5, &CPRoadFCAggregate::CPRoadFCAggregateClass::instance()},
                 {10, &CPRoadFCAggregate::CPRoadFCAggregateClass::instance()},
                 {13, &CPRoadFCAggregate::CPRoadFCAggregateClass::instance()},
                 {9, &CPRoadNameAggregate::CPRoadNameAggregateClass::instance()},
                 {11, &CPRoadNameAggregate::CPRoadNameAggregateClass::instance()},
                 {12, &CPRoadNameAggregate::CPRoadNameAggregateClass::instance()}};
    for (const auto& c : cases) {
        data::CPAggregate* a = aggregate(c.slot);
        ASSERT_NE(a, nullptr) << c.slot;
        EXPECT_EQ(a->getClass(), c.kind) << c.slot;
        EXPECT_TRUE(a->getClass()->isKindOf(&data::CPAggregate::CPAggregateClass::instance()));
        void* out = nullptr;
        EXPECT_EQ(a->queryInterface(data::kClassKVDFObjectImplementation, &out), S_OK);
        EXPECT_NE(out, nullptr);
        for (const std::uint16_t id : {data::kClassAggregate, kClassRoadFCAggregate, kClassRoadNameAggregate,
                                       data::kClassObject, data::kClassLine}) {
            // Any non-null address will do here; it shows that a refused request clears the
            // pointer.
            out = &out;
            EXPECT_EQ(a->queryInterface(id, &out), E_FAIL) << c.slot << " " << id;
            EXPECT_EQ(out, nullptr);
        }
        // The leading x shows that a failed call still leaves an empty string behind.
        char16_t text[8] = {u'x'};
        EXPECT_EQ(a->getDisplayName(text, 8), E_FAIL);
        EXPECT_EQ(text[0], 0);
    }
}
