// Settlements of the three storage families read back from a map data file
// assembled byte by byte, in a small hierarchy of administrative units.

#include "features/settlement.h"
#include "config/flavour.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_test_file.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data_file_fixture.h"
#include "features/admin_unit.h"
#include "features/anty_geocoder.h"
#include "features/fc_road_el.h"
#include "geometry/calculator/geom_calculator.h"
#include "platform/os/path.h"
#include "road_sketch.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;
using namespace features;
using kvdftest::Bytes;
using kvdftest::pushReference;
using kvdftest::putReference;

namespace {

// Has to be the same in the ids that records refer to and in the installed file, or parents would
// not be found.
constexpr int kFileIndex = 51;

// Slot n is entry n - 1 of records and objectRects.
data::IDObject_t slotId(int slot) { return data::kPcObjectIdLayout.compose(1, slot, kFileIndex); }

/// A regular outline block: one ring of the given points.
Bytes regularRing(const std::vector<CPPOINT>& points) {
    // Eight zero bytes, the ring count at 8, the total of points at 10, the ring's own size at 14,
    // then x and y as 32-bit values from 16 on. Five points give 16 + 40 = 56 bytes. Each write at
    // the end lengthens the block, so the fields go in ascending order.
    Bytes block(8, 0);
    kvdftest::put16(block, 8, 1);
    kvdftest::put32(block, 10, static_cast<std::uint32_t>(points.size()));
    kvdftest::put16(block, 14, static_cast<std::uint32_t>(points.size()));
    for (const CPPOINT& p : points) {
        kvdftest::put32(block, block.size(), static_cast<std::uint32_t>(p.x));
        kvdftest::put32(block, block.size(), static_cast<std::uint32_t>(p.y));
    }
    return block;
}

/// A packed square of side 50 from the object's rectangle minimum.
Bytes packedSquare() {
    // The closing point is not written: four corners go in, and the decoded ring has five points.
    // Coordinates are relative, so the same bytes start at (2000, 3000) for slot 9 and at (4000,
    // 4000) for slot 11.
    kvdftest::BitWriter bits;
    bits.put(6 | (1 << 5), 8);  // a ring of five points, four stored, 16 bits a coordinate
    bits.put(5, 4);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {50, 0}, {50, 50}, {0, 50}}) {
        bits.put(static_cast<std::uint32_t>(x), kvdftest::kEntryWidth);
        bits.put(static_cast<std::uint32_t>(y), kvdftest::kEntryWidth);
    }
    return bits.bytes();
}

// Filled by position in SetUp, so the order of the fields matters. A name is an offset into the
// string table, and a parent of 0 means none.
struct SettlementRecord {
    int x = 0, y = 0;
    std::uint32_t name = 0;
    data::IDObject_t parent = 0;
    std::int32_t population = 0;
    std::uint8_t flags = 0;
    Bytes outline;
};

// Lays out the 25 fixed bytes of a regular settlement and puts the outline, if there is one, right
// behind them.
Bytes regularSettlement(const SettlementRecord& r) {
    Bytes b(25, 0);
    kvdftest::put32(b, 1, static_cast<std::uint32_t>(r.x));
    kvdftest::put32(b, 5, static_cast<std::uint32_t>(r.y));
    // The name offset has 24 bits: the low 16 go to bytes 9 and 10, the high 8 to byte 11.
    kvdftest::put16(b, 9, r.name & 0xFFFF);
    kvdftest::put8(b, 11, r.name >> 16);
    kvdftest::put16(b, 12, 0xBEEF);  // the value no operation reads
    if (r.parent != 0) putReference(b, 15, r.parent);
    kvdftest::put32(b, 18, static_cast<std::uint32_t>(r.population));
    kvdftest::put8(b, 22, r.flags);
    if (!r.outline.empty()) {
        // Counted from the field itself: 23 + 2 = 25, the first byte after the fixed part. Without
        // an outline the field stays 0.
        kvdftest::put16(b, 23, 2);
        b.insert(b.end(), r.outline.begin(), r.outline.end());
    }
    return b;
}

// Same idea as the settlement record, but with 24 fixed bytes, a level at byte 15 and the outline
// offset at 22, so 22 + 2 = 24. The position is the same for every unit, and the tests do not read
// it.
Bytes regularUnit(int level, std::uint32_t name, data::IDObject_t parent, const Bytes& outline = {}) {
    Bytes b(24, 0);
    kvdftest::put32(b, 1, 1000);
    kvdftest::put32(b, 5, 2000);
    kvdftest::put16(b, 9, name & 0xFFFF);
    kvdftest::put8(b, 11, name >> 16);
    kvdftest::put8(b, 15, static_cast<std::uint32_t>(level));
    if (parent != 0) putReference(b, 17, parent);
    if (!outline.empty()) {
        kvdftest::put16(b, 22, 2);
        b.insert(b.end(), outline.begin(), outline.end());
    }
    return b;
}

// Both rings repeat their first point at the end, which makes five points for four corners. The
// town's ring lies inside the commune's, so their first points tell which outline was used.
const std::vector<CPPOINT> kCommuneRing{{0, 0}, {5000, 0}, {5000, 5000}, {0, 5000}, {0, 0}};
const std::vector<CPPOINT> kTownRing{{1000, 2000}, {1100, 2000}, {1100, 2100}, {1000, 2100}, {1000, 2000}};

// Slot 1 a voivodeship, 2 a county in it, 3 a commune in that with an
// outline; regular settlements: 4 a village taking the commune's outline, 5
// a town with its own outline, 6 a part of the town, 7 a settlement of
// nothing, 8 one that is its own parent and takes its parent's outline; 9 a
// compact settlement, 10 a K3 settlement of zeros, 11 a K3 town with
// everything, below the town of slot 5.
class Settlements : public featuretest::DataFileTest {
protected:
    // Runs in a fixed order: describe the file, build it once for the string offsets, fill in the
    // records, install, then register the implementation classes that turn records into objects.
    void SetUp() override {
        geometry::registerGeometryCalculator();
        DataFileTest::SetUp();
        spec.featureCodes = {{400, kClassKVDFAdminUnit, 3},
                             {500, kClassKVDFSettlement, 5},
                             {600, kClassKVDFPDASettlement, 1},
                             {700, kClassK3Settlement, 2}};
        // The records below refer to these texts by index, so text[4] is Kielbowko. Inserting a
        // text in the middle would shift the names that follow.
        spec.strings = {"",       "Mazowieckie", "Plonski", "Raciaz gm.", "Kielbowko",
                        "Raciaz", "Kolonia",     "Petla",   "Zalesie",    "Sarnowo"};
        kvdftest::RegionSpec region;
        region.rect = {0, 0, 5000, 5000};
        // Three units, five regular settlements, one compact and two K3 ones: 11 in all, the size
        // given to records and objectRects. The slots are handed out in this order.
        region.runs = {{0, 3}, {1, 5}, {2, 1}, {3, 2}};
        region.records.assign(11, Bytes{0});
        region.objectRects.assign(11, {0, 0, 5000, 5000});
        // Slots 9 to 11 get rectangles of their own. They are the origin for packed outlines and
        // for K3 points, so slot 10 with the stored point (10, 20) lies at (3010, 3020).
        region.objectRects[8] = {2000, 3000, 2100, 3100};
        region.objectRects[9] = {3000, 3000, 3100, 3100};
        region.objectRects[10] = {4000, 4000, 4100, 4100};
        // Origin of the compact family's grid points: the stored (7, 8) of slot 9 becomes (107,
        // 208).
        spec.gridX = 100;
        spec.gridY = 200;
        spec.regions = {region};
        kvdftest::LayerSpec layer;
        layer.codes = {400, 500, 600, 700};
        layer.nodes = {{1, {0, 0, 5000, 5000}}};
        spec.layers = {layer};
        kvdftest::build(spec);  // for the string offsets
        const auto& text = spec.stringOffsets;

        auto& records = spec.regions[0].records;
        // The three units form a chain through their parent references, which the tests climb to
        // find the voivodeship.
        records[0] = regularUnit(kLevelVoivodeship, text[1], 0);
        records[1] = regularUnit(kLevelCounty, text[2], slotId(1));
        records[2] = regularUnit(kLevelMunicipality, text[3], slotId(2), regularRing(kCommuneRing));
        // The 2 in the flags is the category, kept in the same byte as the flag bits. The record
        // has no outline itself and asks for its parent's.
        records[3] = regularSettlement({300, 400, text[4], slotId(3), 120, 2 | kSettlementParentOutline, {}});
        // Has an outline and also the flag for the parent's, which lets a test check that its own
        // one wins.
        records[4] = regularSettlement({1050, 2050, text[5], slotId(3), 4500,
                                        3 | kSettlementTown | kSettlementParentOutline, regularRing(kTownRing)});
        // Its parent has an outline, but the flag to take it is not set, so this one ends up
        // without any.
        records[5] = regularSettlement({1010, 2010, text[6], slotId(5), 40, 0, {}});
        records[6] = regularSettlement({10, 10, 0, 0, 0, 0, {}});
        // The parent reference leads back to the record itself, so a search for an outline has to
        // notice the loop.
        records[7] = regularSettlement({20, 20, text[7], slotId(8), 0, kSettlementParentOutline, {}});

        Bytes compact(22, 0);  // grid point (100 + 7, 200 + 8), hidden, category 5
        kvdftest::put8(compact, 1, 0);
        kvdftest::put16(compact, 2, 7);
        kvdftest::put16(compact, 4, 8);
        kvdftest::put16(compact, 6, text[8] & 0xFFFF);
        kvdftest::put8(compact, 8, text[8] >> 16);
        putReference(compact, 12, slotId(3));
        kvdftest::put32(compact, 15, 777);
        kvdftest::put8(compact, 19, kSettlementHidden | 5);
        // 20 + 2 = 22: the packed square follows the fixed part directly.
        kvdftest::put16(compact, 20, 2);
        const Bytes square = packedSquare();
        compact.insert(compact.end(), square.begin(), square.end());
        records[8] = compact;

        records[9] = {0, 0, 10, 0, 20, 0};  // header 0: the point right at byte 2

        // A one-byte name, no unread value, a two-byte population, a parent
        // and an outline behind the four-byte point.
        ASSERT_LT(text[9], 0x100u);
        // The header bits tell which fields follow and how wide they are, so the pushes below have
        // to keep this order; a field left out would shift the ones behind it.
        Bytes k3 = {static_cast<std::uint8_t>(1 | (2 << 4) | 0x40 | 0x80), kSettlementTown};
        k3.push_back(static_cast<std::uint8_t>(text[9]));
        // Low byte first: 0x3039 is 12345.
        k3.push_back(0x39);
        k3.push_back(0x30);            // 12345
        pushReference(k3, slotId(5));  // a town below a town
        // Two 16-bit values, (5, 6), added to the rectangle's minimum (4000, 4000) to give the
        // position (4005, 4006).
        for (const std::uint8_t b : {5, 0, 6, 0}) k3.push_back(b);
        k3.insert(k3.end(), square.begin(), square.end());
        records[10] = k3;

        ASSERT_EQ(install("settlements.kvdf", kFileIndex), S_OK);
        // The list names its element type because the four addresses have different types and none
        // could be deduced.
        for (const data::CPObjectImplementationClass* descriptor :
             std::initializer_list<const data::CPObjectImplementationClass*>{
                 &CPKVDFAdminUnitImplementation::CPKVDFAdminUnitImplementationClass::instance(),
                 &CPKVDFSettlementImplementation::CPKVDFSettlementImplementationClass::instance(),
                 &CPKVDFPDASettlementImplementation::CPKVDFPDASettlementImplementationClass::instance(),
                 &CPK3SettlementImpl::CPK3SettlementImplClass::instance()}) {
            ASSERT_EQ(manager->registerImplementationClass(descriptor), S_OK);
        }
    }

    CPSmartPtr<CPObject> fetch(int slot) { return object(slotId(slot)); }
    // Returns a plain pointer kept alive by held. Asking twice for a slot gives the same object,
    // which some tests rely on when they compare pointers.
    CPSettlement* settlement(int slot) {
        held.push_back(fetch(slot));
        CPSettlement* s = asSettlement(held.back().get());
        EXPECT_NE(s, nullptr) << slot;
        return s;
    }
    // Filled with '#' first, so an untouched buffer does not look like an empty name. c_str() ends
    // the result at the first terminator, and the string's own one bounds the read if the call
    // wrote none.
    static std::u16string displayName(CPObject& object, unsigned capacity = 128) {
        std::u16string text(capacity, u'#');
        base::ignoreResult(object.getDisplayName(text.data(), capacity),
                           "setup: the checks that follow see what it did");
        return text.c_str();
    }
    static std::u16string unitName(CPAdminUnitAlike& unit) {
        char16_t text[64] = {};
        base::ignoreResult(unit.getUnitName(text, 64), "setup: the checks that follow see what it did");
        return text;
    }

    // References to the settlements handed out as plain pointers; it lives as long as the fixture
    // does.
    std::vector<CPSmartPtr<CPObject>> held;
};

}  // namespace

// The name is built from an optional prefix, the settlement's name or a fixed text, a parent in
// brackets if that is a settlement, and the voivodeship found further up. For slot 6 the climb
// passes the town, commune and county before it reaches Mazowieckie.
TEST_F(Settlements, DisplayNamesTakeThePrefixTheParentSettlementAndTheVoivodeship) {
    const struct {
        int slot;
        std::u16string expected;
    } cases[] = {
        {4, u"Wieś Kielbowko, Mazowieckie"},  // commune and county are skipped
        {5, u"Miasto Raciaz, Mazowieckie"},
        {6, u"Kolonia (Raciaz), Mazowieckie"},  // no prefix below a settlement
        {7, u"Wieś bez nazwy"},                 // no parent, no voivodeship
        {9, u"Wieś Zalesie, Mazowieckie"},
        {10, u"Wieś bez nazwy"},
        {11, u"Miasto Sarnowo, Mazowieckie"},  // a town shows no parent settlement
    };
    for (const auto& c : cases) {
        CPSettlement* s = settlement(c.slot);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(displayName(*s), c.expected) << c.slot;
        char16_t description[128] = {};
        base::ignoreResult(s->getDescription(description, 128), "setup: the checks that follow see what it did");
        // The description repeats the display name for each of these cases.
        EXPECT_EQ(std::u16string(description), c.expected) << c.slot;
    }
    // A buffer too small holds the cut text, terminated in its last character.
    std::u16string cut(8, u'#');
    base::ignoreResult(settlement(4)->getDisplayName(cut.data(), 8), "setup: the checks that follow see what it did");
    // Seven characters and the terminator fill the eight. The length is passed explicitly because
    // a string made from the pointer alone would stop before the zero and leave it out of the
    // comparison.
    EXPECT_EQ(cut, std::u16string(u"Wieś Ki\0", 8));
}

// One table for the three families: different bytes, same answers. Slot 5 stores 3 together with
// two flags and still reports category 3; slot 9 stores 5 with the hidden flag and reports both.
TEST_F(Settlements, FieldsOfEveryFamily) {
    const struct {
        int slot;
        std::u16string name;
        int population, category, town, hidden;
        CPPOINT position;
    } cases[] = {
        {4, u"Kielbowko", 120, 2, 0, 0, {300, 400}},    {5, u"Raciaz", 4500, 3, 1, 0, {1050, 2050}},
        {9, u"Zalesie", 777, 5, 0, 1, {107, 208}},      {10, u"", 0, 0, 0, 0, {3010, 3020}},
        {11, u"Sarnowo", 12345, 0, 1, 0, {4005, 4006}},
    };
    for (const auto& c : cases) {
        CPSettlement* s = settlement(c.slot);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(unitName(*s), c.name) << c.slot;
        // The x shows whether the failing getName really clears the buffer.
        char16_t name[16] = {u'x'};
        // A missing name is an error here, while getDisplayName replaces it with a fixed text.
        EXPECT_EQ(s->getUnitName(name, 16), c.name.empty() ? E_FAIL : S_OK) << c.slot;
        EXPECT_EQ(s->getName(name, 16), E_FAIL) << "a settlement's own name is its unit name";
        EXPECT_EQ(name[0], 0);
        EXPECT_EQ(s->getLevel(), kLevelSettlement);
        EXPECT_EQ(s->getPopulation(), c.population) << c.slot;
        EXPECT_EQ(s->getCategory(), c.category) << c.slot;
        EXPECT_EQ(s->isTown(), c.town) << c.slot;
        EXPECT_EQ(s->isHidden(), c.hidden) << c.slot;
        CPPOINT at{};
        ASSERT_EQ(s->getPosition(&at), S_OK) << c.slot;
        EXPECT_EQ(at, c.position) << c.slot;
        EXPECT_EQ(*s->getLocation().getPoint(), c.position) << c.slot;
        EXPECT_EQ(s->getSettlement().get(), s);
    }
}

// The ids are written as plain numbers, so the test holds their values fixed and does not follow a
// changed constant.
TEST_F(Settlements, QueriesAnswerTheirFamilysIds) {
    const struct {
        int slot;
        std::vector<std::uint16_t> implementation, refused;
    } cases[] = {
        {4, {144, 145, 288, 289, 504}, {309, 658, 1281, 1361, 501, 301}},
        {9, {144, 145, 288, 309, 658}, {289, 504, 1281, 1361}},
        {11, {144, 145, 1280, 1281, 1361}, {288, 289, 504, 309, 658}},
    };
    for (const auto& c : cases) {
        CPSmartPtr<CPObject> object = fetch(c.slot);
        ASSERT_TRUE(object);
        void* interfacePart = nullptr;
        ASSERT_EQ(object->queryInterface(kClassSettlement, &interfacePart), S_OK);
        // These five ids lead to the same address as kClassSettlement.
        for (const std::uint16_t id : {147, 292, 293, 503, 508}) {
            void* out = nullptr;
            EXPECT_EQ(object->queryInterface(id, &out), S_OK) << id;
            EXPECT_EQ(out, interfacePart) << id;
        }
        void* implementation = nullptr;
        for (const std::uint16_t id : c.implementation) {
            void* out = nullptr;
            EXPECT_EQ(object->queryInterface(id, &out), S_OK) << c.slot << " " << id;
            // The first answer becomes the one that the other implementation ids have to match; it
            // must differ from the interface part.
            if (implementation == nullptr) implementation = out;
            EXPECT_EQ(out, implementation) << id;
        }
        EXPECT_NE(implementation, interfacePart);
        void* roadInfo = nullptr;
        EXPECT_EQ(object->queryInterface(kClassRoadInfo, &roadInfo), S_OK);
        // The road information is a base of its own, so its address is compared with the cast to
        // that base.
        EXPECT_EQ(roadInfo, static_cast<IPRoadInfo*>(asSettlement(object.get())));
        for (const std::uint16_t id : c.refused) {
            // Starts out non-null, so the check below proves that a refused query clears it.
            void* out = &roadInfo;
            EXPECT_EQ(object->queryInterface(id, &out), E_FAIL) << c.slot << " " << id;
            EXPECT_EQ(out, nullptr);
        }
        EXPECT_EQ(object->getClass(), &CPSettlement::CPSettlementClass::instance());
        EXPECT_TRUE(object->getClass()->isKindOf(&CPAdminUnitAlike::CPAdminUnitAlikeClass::instance()));
    }
}

// The own outline comes first, then the parent's if the flag asks for it. The families differ when
// there is none: the regular slot 6 succeeds with zero points, the K3 slot 10 fails.
TEST_F(Settlements, OutlinesAreTheirOwnElseTheParentsElseNone) {
    const struct {
        int slot;
        int points, rings;
        HRESULT result;
        CPPOINT first;
    } cases[] = {
        {5, 5, 1, S_OK, {1000, 2000}},   // own outline wins over the parent's
        {4, 5, 1, S_OK, {0, 0}},         // the commune's
        {6, 0, 0, S_OK, {}},             // regular, neither
        {9, 5, 1, S_OK, {2000, 3000}},   // compact, decoded
        {10, 0, 0, E_FAIL, {}},          // K3, neither
        {11, 5, 1, S_OK, {4000, 4000}},  // K3, decoded
        {8, 0, 0, E_FAIL, {}},           // its own parent: the chain ends
    };
    for (const auto& c : cases) {
        CPSettlement* s = settlement(c.slot);
        ASSERT_NE(s, nullptr);
        // Neither -1 may survive: a failing call has to report zero points and zero rings as well.
        int points = -1, rings = -1;
        EXPECT_EQ(s->getOutlineSize(&points, &rings), c.result) << c.slot;
        EXPECT_EQ(points, c.points) << c.slot;
        EXPECT_EQ(rings, c.rings) << c.slot;
        // Room for 16 points and 4 rings, more than the five points and single ring found here.
        std::vector<CPPOINT> pointBuffer(16);
        std::vector<int> ringBuffer(4);
        const CPPOINT* stored = nullptr;
        const int* ringSizes = nullptr;
        EXPECT_EQ(s->getOutlineData(pointBuffer.data(), ringBuffer.data(), &stored, &ringSizes, &points, &rings),
                  c.result)
            << c.slot;
        EXPECT_EQ(points, c.points) << c.slot;
        if (c.points > 0) {
            // The result is read through the returned pointers and not from the buffers, so the
            // check holds wherever the points are kept. With no points the pointers are not looked
            // at.
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(stored[0], c.first) << c.slot;
            // The closing point is counted, also for the packed outlines that do not store it.
            EXPECT_EQ(ringSizes[0], 5);
        }
    }
}

TEST_F(Settlements, GeometryAndBoundsFollowTheOutline) {
    geometry::CPPointGeometry min, max;
    CPSettlement* town = settlement(5);
    ASSERT_NE(town->getGeometry(), nullptr);
    // Two calls have to give the same pointer, so the shape is kept and not rebuilt.
    EXPECT_EQ(town->getGeometry(), town->getGeometry()) << "built once";
    ASSERT_EQ(town->getBounds(&min, &max), S_OK);
    EXPECT_EQ(*min.getPoint(), (CPPOINT{1000, 2000}));
    EXPECT_EQ(*max.getPoint(), (CPPOINT{1100, 2100}));

    CPSettlement* village = settlement(4);
    // Held in a local so that the commune stays alive while its geometry is compared.
    CPSmartPtr<CPObject> commune = fetch(3);
    void* unit = nullptr;
    ASSERT_EQ(commune->queryInterface(kClassAdminUnit, &unit), S_OK);
    // Compares addresses: the village hands out the commune's shape itself, not an equal one.
    EXPECT_EQ(village->getGeometry(), static_cast<CPAdminUnit*>(unit)->getGeometry()) << "the parent's own shape";
    ASSERT_EQ(village->getBounds(&min, &max), S_OK);
    EXPECT_EQ(*max.getPoint(), (CPPOINT{5000, 5000}));

    CPSettlement* part = settlement(6);
    // Without any outline the settlement's point serves as its geometry.
    EXPECT_EQ(part->getGeometry(), part->getPointGeometry());

    // A settlement that is its own parent ends without a shape and keeps the bounds given.
    CPSettlement* loop = settlement(8);
    EXPECT_EQ(loop->getGeometry(), nullptr);
    // A marker that the call must leave as it is. The result is still S_OK, so a caller cannot
    // tell from it that no bounds were found.
    min = geometry::CPPointGeometry(-1, -1);
    EXPECT_EQ(loop->getBounds(&min, &max), S_OK);
    EXPECT_EQ(*min.getPoint(), (CPPOINT{-1, -1}));
    EXPECT_EQ(displayName(*loop), u"Petla (Petla)") << "its parent is a settlement: itself";

    // K3 bounds come from the region's table, whatever the record holds.
    CPSettlement* k3 = settlement(11);
    ASSERT_EQ(k3->getBounds(&min, &max), S_OK);
    EXPECT_EQ(*min.getPoint(), (CPPOINT{4000, 4000}));
    // The packed square has side 50 and would end at (4050, 4050); 4100 shows that the rectangle
    // was used.
    EXPECT_EQ(*max.getPoint(), (CPPOINT{4100, 4100}));
    EXPECT_NE(k3->getGeometry(), nullptr);
    EXPECT_NE(k3->getGeometry(), k3->getPointGeometry());
}

TEST_F(Settlements, ParentsAreUnitsAndAMissingOneFails) {
    CPSmartPtr<CPObject> parent;
    ASSERT_EQ(settlement(6)->getParent(&parent), S_OK);
    // The parent fetched through the record's reference is the very object that the fixture gets
    // for slot 5.
    EXPECT_EQ(asSettlement(parent.get()), settlement(5));
    ASSERT_EQ(settlement(4)->getParent(&parent), S_OK);
    void* unit = nullptr;
    EXPECT_EQ(parent->queryInterface(kClassAdminUnit, &unit), S_OK);
    // Filled with another object first, so the empty pointer below shows that a failed call resets
    // it.
    parent = fetch(1);
    EXPECT_EQ(settlement(7)->getParent(&parent), E_FAIL);
    EXPECT_FALSE(parent);
    EXPECT_EQ(settlement(10)->getParent(&parent), E_FAIL);
}

// Goes from a bare point to the names: the settlement whose outline holds it, then the units above
// it, from the commune as level 4 up to the voivodeship as level 2.
TEST_F(Settlements, TheReverseGeocoderNamesTheSettlementAndItsUnits) {
    CPAntyGeocoder geocoder;
    // The village takes the commune's outline, which holds the point.
    geocoder.geocode(300, 410, 1, 0, 0);
    EXPECT_EQ(std::u16string(geocoder.getSettlementName().getTextPtr()), u"Kielbowko");
    EXPECT_EQ(std::u16string(geocoder.getAdminName4().getTextPtr()), u"Raciaz gm.");
    EXPECT_EQ(std::u16string(geocoder.getAdminName3().getTextPtr()), u"Plonski");
    EXPECT_EQ(std::u16string(geocoder.getAdminName2().getTextPtr()), u"Mazowieckie");
    EXPECT_EQ(std::u16string(geocoder.getDescriptionText().getTextPtr()), u"Kielbowko");
}

// The village lies at (300, 400), and the sketch road runs 100 units away along y = 500, so the
// nearest point on it has the same x.
TEST_F(Settlements, BindToTheNearestRoadElement) {
    roadtest::SketchRoadCache roads;
    auto* road = roads.addRoad({{0, 500}, {1000, 500}});
    roadtest::InstalledCache installed(roads);
    data::IDObject_t roadId = 0;
    road->getId(&roadId);
    CPSettlement* village = settlement(4);
    EXPECT_EQ(village->getNearestRoadId(base::SPDPoint(300.7, 400.2)), roadId);
    // A road has to be within reach: from this far away the answer is the null id, not the distant
    // road.
    EXPECT_EQ(village->getNearestRoadId(base::SPDPoint(900000.0, 900000.0)), data::kNullObjectId);

    CPFCRoadEl element;
    ASSERT_EQ(village->getNearestRoadElement(&element), S_OK);
    EXPECT_EQ(element.getObjectRef().id.value, roadId);
    // The fraction in x tells the two outputs apart: the point on the road is computed from x =
    // 300, while the reference keeps 300.9.
    const base::SPDPoint from(300.9, 450.0);
    base::SPDPoint onRoad, reference;
    ASSERT_EQ(village->getNearestRoadElementFrom(&from, &element, &onRoad, &reference), S_OK);
    EXPECT_EQ(onRoad.x, 300.0) << "from the point truncated to map units";
    EXPECT_EQ(onRoad.y, 500.0);
    EXPECT_EQ(reference.x, 300.9);
    const base::SPDPoint far(900000.0, 900000.0);
    EXPECT_EQ(village->getNearestRoadElementFrom(&far, &element, &onRoad, &reference), E_FAIL);
}

TEST_F(Settlements, TheDeviceShowsTheNameAndTheVoivodeshipAlone) {
    // The device flavour holds until the end of this scope. The records are the same as in the
    // other tests, only the composition of the name changes.
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    EXPECT_EQ(displayName(*settlement(6)), u"Kolonia, Mazowieckie") << "no brackets for the parent settlement";
    // The prefix Miasto is dropped too, and the nameless settlement below shows the fixed text
    // without Wieś.
    EXPECT_EQ(displayName(*settlement(5)), u"Raciaz, Mazowieckie");
    EXPECT_EQ(displayName(*settlement(7)), u"bez nazwy");
}

namespace {

/// A table graph whose links are open to everyone.
class OpenGraph : public roadtest::TableGraph {
protected:
    // Every link gets the same twelve zero bytes. The view refers to the member, so the graph has
    // to outlive its readers.
    base::ByteView linkRecord(data::IDLinkGlobal_t) override { return base::ByteView(m_record, sizeof m_record); }

private:
    std::uint8_t m_record[12] = {};
};

}  // namespace

// The town at (1050, 2050) is moved straight onto the road at y = 2200, but only once the graph
// has a link for that road.
TEST_F(Settlements, TownsSnapToTheNearestRoadForMotorVehicles) {
    roadtest::SketchRoadCache roads;
    auto* road = roads.addRoad({{1000, 2200}, {1200, 2200}});
    roadtest::InstalledCache installed(roads);
    OpenGraph graph;
    // Declared after the graph, so it is destroyed before it; the same holds for the road cache
    // and its installer.
    roadtest::InstalledGraph installedGraph(graph);
    data::IDObject_t roadId = 0;
    road->getId(&roadId);
    CPSettlement* town = settlement(5);
    EXPECT_EQ(*town->getSnappedLocation().getPoint(), (CPPOINT{1050, 2050})) << "no link carries the road yet";
    // Filled after the first query on purpose: the same town gives its own position before and the
    // snapped one after, so the answer is not remembered.
    graph.linksOfRoad[roadId] = {5};
    graph.lengths = {{5, 200}};
    EXPECT_EQ(*town->getSnappedLocation().getPoint(), (CPPOINT{1050, 2200}));
    // Slot 6 has no town flag and stays at its own position, although the same road is there.
    EXPECT_EQ(*settlement(6)->getSnappedLocation().getPoint(), (CPPOINT{1010, 2010})) << "only towns move";
}

// On the device the search covers whole roads alone. The plain road at y = 420 is nearest to the
// village at y = 400 but is passed over for the one at y = 500.
TEST_F(Settlements, OnTheDeviceBindToTheNearestWholeRoadAndSnapTownsByLevel) {
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    roadtest::SketchRoadCache roads;
    auto* near = roads.addWholeRoad({{0, 500}, {1000, 500}});
    auto* far = roads.addWholeRoad({{0, 2300}, {2000, 2300}});
    auto* upper = roads.addWholeRoad({{0, 2150}, {2000, 2150}});
    roads.addRoad({{0, 420}, {1000, 420}});  // no whole road: the device does not see it
    roadtest::InstalledCache installed(roads);
    data::IDObject_t nearId = 0, farId = 0;
    near->getId(&nearId);
    far->getId(&farId);
    CPSettlement* village = settlement(4);
    EXPECT_EQ(village->getNearestRoadId(base::SPDPoint(300.7, 400.2)), nearId);

    void* part = nullptr;
    // In the device flavour this id answers with the whole-road part. The void pointer must be
    // cast to exactly that type.
    ASSERT_EQ(village->queryInterface(kClassRoadInfo, &part), S_OK);
    auto* binding = static_cast<IPWholeRoadInfo*>(part);
    EXPECT_EQ(binding, static_cast<IPWholeRoadInfo*>(village));
    CPSmartPtr<CPRoad> road;
    ASSERT_EQ(binding->getNearestRoadElement(&road), S_OK);
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(near));
    // At y = 2400 the road at 2300 is 100 away and the one at 2150 is 250 away, so the far road
    // wins. The x of 300.9 is again cut to 300 for the point on the road and kept in the
    // reference.
    const geometry::SPFPoint from{300.9f, 2400.0f};
    geometry::SPFPoint onRoad, reference;
    ASSERT_EQ(binding->getNearestRoadElementFrom(&from, &road, &onRoad, &reference), S_OK);
    EXPECT_EQ(road.get(), static_cast<CPRoad*>(far));
    EXPECT_EQ(onRoad.x, 300.0f);
    EXPECT_EQ(onRoad.y, 2300.0f);
    EXPECT_EQ(reference.x, 300.9f);
    const geometry::SPFPoint away{900000.0f, 900000.0f};
    EXPECT_EQ(binding->getNearestRoadElementFrom(&away, &road, &onRoad, &reference), E_FAIL);
    // The pointer held the far road from the call before; a failed search empties it.
    EXPECT_FALSE(road);

    // A town snaps to the road of the lower level, though it is farther.
    roadtest::TableGraph graph;
    roadtest::InstalledGraph installedGraph(graph);
    data::IDObject_t upperId = 0;
    upper->getId(&upperId);
    // Joins each road to a link: 1 for near, 2 for far and 3 for upper. The second argument of
    // setLink is what sets upper apart, 7 against 0.
    graph.firstLinks = {{nearId, 1}, {farId, 2}, {upperId, 3}};
    graph.setLink(1, 0, 3);
    graph.setLink(2, 0, 3);
    graph.setLink(3, 7, 3);
    // From y = 2050 the upper road is 100 away, far 250 and near 1550. Upper is ruled out by its
    // level, and far is the closer of the two that remain, which gives y = 2300.
    EXPECT_EQ(*settlement(5)->getSnappedLocation().getPoint(), (CPPOINT{1050, 2300}));
}
