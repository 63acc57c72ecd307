/*
 * Checks administrative units read from binary records: display text, fields, members, outline and
 * interface pointers, plus the decoding of a second, more compact header. UnitRecord turns a few
 * settings into record bytes, and fileUnit wraps those bytes in the unit under test. The parents
 * and members a record names are TestUnit objects that memoryUnit puts into the object cache. The
 * held list keeps both sorts alive until TearDown, and its order of creation matters to tests that
 * index it.
 */
#include "features/admin_unit.h"

#include "data/memory_cache.h"
#include "feature_fakes.h"
#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <vector>

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using featuretest::TestUnit;
using geometry::CPPOINT;
using namespace features;

namespace {

using TestKVDFUnit = featuretest::RecordOf<CPKVDFAdminUnitImplementation>;

// Appends the low bytes of v, least significant first, so put(b, 500, 4) adds F4 01 00 00. Higher
// bytes are dropped silently, and width must not exceed 4, as a shift by 32 bits is undefined.
void put(std::vector<std::uint8_t>& bytes, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct UnitRecord {
    int level = 4;
    int kind = 0;
    int flag = 0;
    data::IDObject_t parent = 0;
    std::vector<data::IDObject_t> members;
    std::vector<std::vector<CPPOINT>> rings;
    int extraRingPoints = 0;  // claimed by the ring table beyond the points stored

    // Writes a fixed head of 24 bytes, then the member list and the outline if present. The
    // constants 24, 20 and 22 below hold only while every earlier put keeps its width.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> b = {0};
        put(b, 500, 4);
        put(b, 600, 4);
        put(b, 0, 3);  // name offset
        put(b, 0, 3);
        // Level takes the low four bits and kind the high four: level 4 with kind 9 gives 0x94. A
        // level above 15 would spill into kind.
        b.push_back(static_cast<std::uint8_t>(level | (kind << 4)));
        b.push_back(static_cast<std::uint8_t>(flag));
        // The low byte of the id is not stored, so a reference resolves only if the reader gets
        // that byte elsewhere; fileUnit gives its unit an id with a matching low byte.
        put(b, parent >> 8, 3);
        const std::size_t membersAt = 24;
        std::size_t outlineAt = membersAt + (members.empty() ? 0 : 2 + 3 * members.size());
        // Offsets count from their own field, at 20 and 22, and 0 means absent. With two members
        // the list at 24 is stored as 4, and the outline, at 24 + 2 + 3 * 2 = 32, as 10.
        put(b, members.empty() ? 0 : static_cast<std::uint32_t>(membersAt - 20), 2);
        put(b, rings.empty() ? 0 : static_cast<std::uint32_t>(outlineAt - 22), 2);
        if (!members.empty()) {
            put(b, static_cast<std::uint32_t>(members.size()), 2);
            for (data::IDObject_t id : members) put(b, id >> 8, 3);
        }
        if (!rings.empty()) {
            put(b, 0, 4);  // the extreme-point indexes
            put(b, 0, 4);
            put(b, static_cast<std::uint32_t>(rings.size()), 2);
            std::uint32_t total = 0;
            for (std::size_t i = 0; i < rings.size(); ++i) {
                // With rings of 4 and 3 points and extraRingPoints 5, the table claims 9 and 3
                // while the total below stays at 7.
                put(b, static_cast<std::uint32_t>(rings[i].size() + (i == 0 ? extraRingPoints : 0)), 4);
                total += static_cast<std::uint32_t>(rings[i].size());
            }
            put(b, total, 2);
            for (const auto& ring : rings) {
                for (const CPPOINT& p : ring) {
                    put(b, static_cast<std::uint32_t>(p.x), 4);
                    put(b, static_cast<std::uint32_t>(p.y), 4);
                }
            }
        }
        return b;
    }
};

class AdminUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClock(&clock);
        clock.advance(1000);
        base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
        ASSERT_EQ(data::initMemoryCache(), S_OK);
        base::ignoreResult(manager->registerImplementationClass(&TestUnit::Descriptor::instance()),
                           "setup: the checks that follow see what it did");
    }
    void TearDown() override {
        // References go before the cache is destroyed. The clock is unhooked because it is a
        // fixture member, and a pointer to it would dangle after the test.
        held.clear();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        platform::setClock(nullptr);
    }

    // The returned pointer is borrowed: the reference added to held is what keeps the unit alive
    // for the caller.
    TestUnit* memoryUnit(int level, const std::u16string& name, data::IDObject_t parent = 0) {
        CPSmartPtr<CPObject> object;
        EXPECT_EQ(manager->createObject(featuretest::kTestUnitClass, &object, 1, nullptr), S_OK);
        void* raw = nullptr;
        base::ignoreResult(object->queryInterface(featuretest::kTestUnitClass, &raw),
                           "setup: the checks that follow see what it did");
        auto* unit = static_cast<TestUnit*>(raw);
        unit->level = level;
        unit->name = name;
        unit->parent = parent;
        EXPECT_EQ(manager->addObject(object), S_OK);
        held.push_back(object);
        return unit;
    }
    static data::IDObject_t idOf(TestUnit* unit) {
        data::IDObject_t id = 0;
        unit->getId(&id);
        return id;
    }
    /// A data-file unit whose references resolve in the memory cache.
    TestKVDFUnit* fileUnit(const UnitRecord& record) {
        // Once held has entries, an extra unit named "-" is made just to read the low byte of an
        // id from memory. Such a call therefore appends two entries to held, not one.
        const data::IDObject_t anyMemory = held.empty() ? 0xF0u : idOf(memoryUnit(0, u"-"));
        auto* unit = new TestKVDFUnit(record.bytes(), (1u << 17) | (1u << 8) | (anyMemory & 0xFFu));
        CPSmartPtr<CPObject> object;
        base::ignoreResult(unit->getInterface(&object), "setup: the checks that follow see what it did");
        held.push_back(object);
        return unit;
    }
    std::u16string text(CPObject* object, unsigned capacity = 200) {
        // The '#' filling makes a stretch left without a terminator visible in the result.
        std::u16string buffer(capacity, u'#');
        EXPECT_EQ(object->getDisplayName(buffer.data(), capacity), S_OK);
        return buffer.c_str();
    }

    platform::ManualClock clock;
    data::CPObjectCache* manager = nullptr;
    std::vector<CPSmartPtr<CPObject>> held;
};

}  // namespace

TEST_F(AdminUnitTest, TextHasPrefixNameAndVoivodeship) {
    TestUnit* voivodeship = memoryUnit(2, u"Mazowieckie");
    TestUnit* county = memoryUnit(3, u"Powiat P", idOf(voivodeship));
    TestUnit* municipality = memoryUnit(4, u"Gmina G", idOf(county));

    UnitRecord gmina;
    gmina.parent = idOf(county);
    // Name offset 0 gives "bez nazwy". The suffix comes from climbing the parents: the county at
    // level 3 is passed over, and the voivodeship at level 2 supplies its name.
    EXPECT_EQ(text(fileUnit(gmina)), u"Gmina bez nazwy, Mazowieckie");

    UnitRecord level5;
    level5.level = 5;
    level5.parent = idOf(municipality);
    EXPECT_EQ(text(fileUnit(level5)), u"bez nazwy, Mazowieckie");

    UnitRecord orphan;
    orphan.level = 3;
    EXPECT_EQ(text(fileUnit(orphan)), u"Powiat bez nazwy");

    UnitRecord top;
    top.level = 2;
    EXPECT_EQ(text(fileUnit(top), 10), u"Województ");  // 9 characters and the terminator

    // A chain that loops ends without a voivodeship.
    TestUnit* loop = memoryUnit(3, u"Pętla");
    // Set afterwards because the id is known only once the unit exists. A climb without a limit
    // would never return from here.
    loop->parent = idOf(loop);
    UnitRecord inLoop;
    inLoop.parent = idOf(loop);
    EXPECT_EQ(text(fileUnit(inLoop)), u"Gmina bez nazwy");
}

TEST_F(AdminUnitTest, RecordFieldsAndMembers) {
    TestUnit* a = memoryUnit(8, u"A");
    TestUnit* b = memoryUnit(8, u"B");
    UnitRecord record;
    record.level = 4;
    record.kind = 9;
    record.flag = 1;
    // Listed against the order of creation, so the checks prove that record order is kept: held[0]
    // is a and held[1] is b.
    record.members = {idOf(b), idOf(a)};
    TestKVDFUnit* unit = fileUnit(record);
    EXPECT_EQ(unit->getLevel(), 4);
    EXPECT_EQ(unit->getKind(), 9);
    EXPECT_EQ(unit->getFlag(), 1);
    CPPOINT position;
    ASSERT_EQ(unit->getPosition(&position), S_OK);
    EXPECT_EQ(position, (CPPOINT{500, 600}));
    CPSmartPtr<CPObject> parent;
    EXPECT_EQ(unit->getParent(&parent), S_OK);
    EXPECT_FALSE(parent);
    CPObjectList members;
    ASSERT_EQ(unit->getMembers(members), S_OK);
    ASSERT_EQ(members.getSize(), 2u);
    EXPECT_EQ(members[0].get(), held[1].get());
    EXPECT_EQ(members[1].get(), held[0].get());

    // A member that cannot be fetched ends the list with a failure.
    UnitRecord broken;
    // The middle id shares a's low byte but names an object that was never added. It is met after
    // a and before b, so one entry remains in the list.
    broken.members = {idOf(a), (idOf(a) & 0xFFu) | (0x7000u << 17) | (1u << 8), idOf(b)};
    CPObjectList some;
    EXPECT_EQ(fileUnit(broken)->getMembers(some), E_FAIL);
    EXPECT_EQ(some.getSize(), 1u);
}

TEST_F(AdminUnitTest, Outline) {
    UnitRecord record;
    // Both rings repeat their first point at the end, and the repeats count: 4 + 3 = 7 points.
    record.rings = {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {{2, 2}, {3, 2}, {2, 2}}};
    TestKVDFUnit* unit = fileUnit(record);
    ASSERT_NE(unit->getGeometry(), nullptr);
    EXPECT_EQ(unit->getGeometry(), unit->getGeometry());
    int points = 0;
    int rings = 0;
    EXPECT_EQ(unit->getOutlineCounts(&points, &rings), S_OK);
    EXPECT_EQ(points, 7);
    EXPECT_EQ(rings, 2);
    std::vector<CPPOINT> pointBuffer(7);
    std::vector<int> ringBuffer(2);
    const CPPOINT* outPoints = nullptr;
    const int* outRings = nullptr;
    ASSERT_EQ(unit->getOutline(pointBuffer.data(), ringBuffer.data(), &outPoints, &outRings, &points, &rings), S_OK);
    ASSERT_NE(outPoints, nullptr);
    EXPECT_EQ(outPoints[2], (CPPOINT{10, 10}));
    EXPECT_EQ(outRings[1], 3);
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    ASSERT_EQ(unit->getBounds(&min, &max), S_OK);
    int maxX = 0;
    base::ignoreResult(max.getX(&maxX), "setup: the checks that follow see what it did");
    EXPECT_EQ(maxX, 10);

    // Without an outline: no geometry, the point's bounds, zero counts.
    TestKVDFUnit* plain = fileUnit(UnitRecord{});
    EXPECT_EQ(plain->getGeometry(), nullptr);
    ASSERT_EQ(plain->getBounds(&min, &max), S_OK);
    base::ignoreResult(min.getX(&maxX), "setup: the checks that follow see what it did");
    EXPECT_EQ(maxX, 500);
    EXPECT_EQ(plain->getOutlineCounts(&points, &rings), S_OK);
    // Both variables still held 7 and 2 from the outline above, so a sum of zero shows that the
    // call overwrote them.
    EXPECT_EQ(points + rings, 0);

    // A ring table that claims more points than the block holds is no outline.
    UnitRecord damaged = record;
    damaged.extraRingPoints = 5;
    EXPECT_EQ(fileUnit(damaged)->getGeometry(), nullptr);
}

TEST_F(AdminUnitTest, InterfaceAnswers) {
    TestKVDFUnit* unit = fileUnit(UnitRecord{});
    // One object can have a different address for each of its bases, and queryInterface returns an
    // untyped pointer. Each id must yield the base its caller will cast to, so the two groups are
    // compared through different casts.
    for (std::uint16_t id : {147, 292, 293, 501, 508}) {
        void* out = nullptr;
        EXPECT_EQ(unit->queryInterface(id, &out), S_OK) << id;
        EXPECT_EQ(out, static_cast<CPAdminUnit*>(unit)) << id;
    }
    for (std::uint16_t id : {144, 145, 288, 289, 502}) {
        void* out = nullptr;
        EXPECT_EQ(unit->queryInterface(id, &out), S_OK) << id;
        EXPECT_EQ(out, static_cast<data::CPObjectImplementation*>(unit)) << id;
    }
    // Starts non-null so that the check shows the failing call clearing it.
    void* out = &out;
    EXPECT_EQ(unit->queryInterface(309, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(
        CPAdminUnit::CPAdminUnitClass::instance().isKindOf(&CPAdminUnitAlike::CPAdminUnitAlikeClass::instance()));
}

TEST(K3AdminUnitHeader, Decodes) {
    // Level 3, kind 2; flag, name in 2 bytes, no second value, 1-byte member count 2, outline.
    const std::vector<std::uint8_t> bytes = {
        0x23, 0x01 | (2 << 1) | (1 << 5) | 0x80, 0x05, 0x00, 0x00, 0x34, 0x12, 0x02, 1, 0, 0, 2, 0, 0, 0xAA, 0xBB,
        0xCC};
    SPK3AdminUnitHeader header;
    // The 7 becomes the parent's low byte: (5 << 8) | 7 = 0x507. The head, parent, name and count
    // take 2 + 3 + 2 + 1 bytes, so the members start at 8; two of 3 bytes each lead to 14.
    ASSERT_EQ(header.decode(base::ByteView(bytes.data(), bytes.size()), 7, 2), S_OK);
    EXPECT_EQ(header.level, 3);
    EXPECT_EQ(header.kind, 2);
    EXPECT_EQ(header.flag, 1);
    EXPECT_EQ(header.parent, (5u << 8) | 7u);
    EXPECT_EQ(header.name, 0x1234u);
    EXPECT_EQ(header.memberCount, 2u);
    EXPECT_EQ(header.membersOffset, 8u);
    EXPECT_EQ(header.positionOffset, 14u);
    EXPECT_EQ(header.outlineOffset, 16u);

    // No name bytes: name 0; no outline bit: offset 0.
    const std::vector<std::uint8_t> small = {0x04, 0x00, 0, 0, 0};
    // The header is reused, so zeros must replace the first record's values. A stored parent of 0
    // stays 0 and does not become 7.
    ASSERT_EQ(header.decode(base::ByteView(small.data(), small.size()), 7, 2), S_OK);
    EXPECT_EQ(header.name, 0u);
    EXPECT_EQ(header.parent, 0u);
    EXPECT_EQ(header.outlineOffset, 0u);

    // A member count beyond the record.
    const std::vector<std::uint8_t> cut = {0x04, 1 << 5, 0, 0, 0, 50, 1, 2, 3};
    // 50 members of 3 bytes need 150 bytes, and 3 are left.
    EXPECT_EQ(header.decode(base::ByteView(cut.data(), cut.size()), 7, 2), base::kErrPastEnd);
}
