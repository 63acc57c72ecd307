/*
 * Checks road names read from record bytes laid out by hand: what they read, which display name
 * they compose and where they place house numbers. A test writes 24-bit references into a record,
 * then enters the strings and objects they stand for in maps that the RecordName overrides
 * consult, so no data file is needed. A reference missing from its map reads as an empty string or
 * a failed fetch. Street adds an aggregate with one road, and place runs a house number search on
 * such a street with the caches installed.
 */
#include "data/memory_cache.h"
#include "features/address_point.h"
#include "features/kvdf_regular_road.h"
#include "features/kvdf_road_name.h"
#include "road_sketch.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

using namespace roadtest;
using features::CPKVDFRoadNameImplementation;
using features::CPObjectArray;

namespace {

constexpr unsigned char kFile = 7;

// The id a name is expected to form from a record reference and its own file number: 0x40 gives
// 0x4007. Objects have to be entered under this id, or fetch does not find them.
data::IDObject_t idOfReference(std::uint32_t reference) { return (reference << 8) | kFile; }

/// A chain of roads in member order.
class TestAggregate : public data::CPAggregate {
public:
    std::vector<CPSmartPtr<data::CPObject>> members;

    std::uint16_t getFeatureCode() override { return 0; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = 0); }
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    HRESULT getBounds(geometry::CPPointGeometry*, geometry::CPPointGeometry*) override { return E_FAIL; }
    int getMemberCount() override { return static_cast<int>(members.size()); }
    CPSmartPtr<data::CPObject> getMember(int index) override { return members[static_cast<std::size_t>(index)]; }
    data::IDObject_t getMemberId(int) override { return 0; }
    int getPointCount() override { return 0; }
    HRESULT copyPoints(CPPOINT*) override { return S_OK; }
    HRESULT getPointsForScale(CPPOINT*, double, int*, const CPPOINT**) override { return E_FAIL; }
};

/// A regular road name over hand-assembled record bytes, with its string
/// table and the objects that its references name.
class RecordName : public CPKVDFRoadNameImplementation {
public:
    std::vector<std::uint8_t> record;
    std::map<std::uint32_t, std::u16string> strings;
    std::map<data::IDObject_t, CPSmartPtr<data::CPObject>> objects;
    std::vector<data::IDObject_t> keptRegions;
    bool fileOpen = true;

protected:
    bool hasDataFileCache() override { return fileOpen; }
    base::ByteView getRecordBytes() override { return base::ByteView(std::span<const std::uint8_t>(record)); }
    void readString(std::uint32_t offset, char16_t* out, int maxLength) override {
        // The count test keeps operator[] from adding an entry for an unknown offset. A missing
        // string is an empty text, not an error, so the name has to judge emptiness itself.
        copyOut(out, static_cast<unsigned>(maxLength), strings.count(offset) ? strings[offset] : u"");
    }
    HRESULT fetch(data::IDObject_t id, CPSmartPtr<data::CPObject>* out) override {
        // Returns before touching out, so the caller's pointer keeps what it held and clearing it
        // is left to the name.
        if (!objects.count(id)) return E_FAIL;
        *out = objects[id];
        return S_OK;
    }
    void keepRegion(data::IDObject_t id) override { keptRegions.push_back(id); }
};

// Low byte first: 0x012345 is stored as 45 23 01. The bytes must already exist, since nothing is
// resized here.
void put24(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 3; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
}

/// A record: components at 1-2, texts at 3 and 6, unit at 9, box at 12, listed objects at 28.
std::vector<std::uint8_t> nameRecord(const std::vector<std::uint32_t>& components, std::uint32_t text,
                                     std::uint32_t second, std::uint32_t unit, std::array<std::int32_t, 4> box,
                                     const std::vector<std::uint32_t>& listed) {
    std::vector<std::uint8_t> bytes(29, 0);
    put24(bytes, 3, text);
    put24(bytes, 6, second);
    put24(bytes, 9, unit);
    for (int i = 0; i < 4; ++i) put32(bytes, 12 + 4 * i, box[static_cast<std::size_t>(i)]);
    // Appends a list and stores its distance from the field itself, not from the start of the
    // record. With three components the list starts at 29, so field 1 gets 28; it takes 2 + 3 * 3
    // = 11 bytes, so the listed objects follow at 40 and field 28 gets 12.
    auto list = [&bytes](std::size_t field, int width, const std::vector<std::uint32_t>& refs) {
        const std::size_t at = bytes.size();
        bytes[field] = static_cast<std::uint8_t>(at - field);
        // The field at 28 has one byte; a high byte would land at 29, where the first list begins.
        // The listed objects must therefore start within 255 bytes of their field.
        if (width == 2) bytes[field + 1] = static_cast<std::uint8_t>((at - field) >> 8);
        bytes.push_back(static_cast<std::uint8_t>(refs.size()));
        bytes.push_back(0);
        for (const auto r : refs) {
            bytes.resize(bytes.size() + 3);
            put24(bytes, bytes.size() - 3, r);
        }
    };
    if (!components.empty()) list(1, 2, components);
    if (!listed.empty()) list(28, 1, listed);
    return bytes;
}

CPSmartPtr<RecordName> makeName(std::vector<std::uint8_t> record) {
    CPSmartPtr<RecordName> name(new RecordName());
    name->init(nullptr, data::kPcObjectIdLayout.compose(3, 4, kFile));
    name->record = std::move(record);
    return name;
}

std::u16string displayName(features::CPRoadName& name, unsigned capacity = 256) {
    // The '#' filling means the text can end only at a terminator that the call itself wrote. The
    // extra element lies beyond the capacity passed on.
    std::vector<char16_t> buffer(capacity + 1, u'#');
    EXPECT_EQ(name.getDisplayName(buffer.data(), capacity), S_OK);
    return buffer.data();
}

/// A street of one aggregate with one road, whose unit the test gives.
struct Street {
    CPSmartPtr<RecordName> name;
    // Not owned here: the aggregate's members hold the road and the name's object map holds the
    // aggregate, so the pointer is good while that entry stays.
    SketchRoad* road = nullptr;

    Street(std::u16string text, features::CPAdminUnitAlike* unit, std::vector<CPPOINT> line = {{0, 0}, {10, 0}}) {
        // The unit reference of the record stays 0, so a place in the display name has to come
        // from the road's unit.
        name = makeName(nameRecord({0x40}, 0x10, 0, 0, {0, 0, 0, 0}, {}));
        name->strings[0x10] = std::move(text);
        auto* aggregate = new TestAggregate();
        road = new SketchRoad(1, std::move(line));
        road->unit = unit;
        aggregate->members.push_back(CPSmartPtr<data::CPObject>(road));
        name->objects[idOfReference(0x40)] = CPSmartPtr<data::CPObject>(aggregate);
    }
};

}  // namespace

// An empty text is a failure, a unit reference of 0 is success without a unit, and a reference
// that leads to no unit is a failure. The out parameter must end up empty in all three cases.
TEST(RegularRoadName, ReadsTextsBoundsAndItsUnit) {
    auto name = makeName(nameRecord({}, 0x10, 0x20, 0x55, {-5, 7, 300, 70000}, {}));
    name->strings[0x10] = u"Polna";
    name->strings[0x20] = u"ul.";
    char16_t text[32];
    ASSERT_EQ(name->getName(text, 32), S_OK);
    EXPECT_EQ(std::u16string(text), u"Polna");
    ASSERT_EQ(name->getSecondText(text, 32), S_OK);
    EXPECT_EQ(std::u16string(text), u"ul.");
    EXPECT_EQ(name->isRouteNumber(), 0);
    EXPECT_EQ(name->getGeometry(), nullptr);
    geometry::CPPointGeometry min, max;
    ASSERT_EQ(name->getBounds(&min, &max), S_OK);
    EXPECT_EQ(min.getPoint()->x, -5);
    EXPECT_EQ(min.getPoint()->y, 7);
    EXPECT_EQ(max.getPoint()->x, 300);
    EXPECT_EQ(max.getPoint()->y, 70000);

    CPSmartPtr<features::CPAdminUnitAlike> unit(new SketchUnit(9, u"Wola", 8, {0, 0}));
    // The reference names nothing yet, then an object that is no unit, then the unit.
    CPSmartPtr<features::CPAdminUnitAlike> out(unit);
    EXPECT_EQ(name->getAdminUnit(&out), E_FAIL);
    EXPECT_FALSE(out);
    name->objects[idOfReference(0x55)] = CPSmartPtr<data::CPObject>(new SketchName(2, u"x", false));
    EXPECT_EQ(name->getAdminUnit(&out), E_FAIL);
    EXPECT_FALSE(out);
    name->objects[idOfReference(0x55)] = CPSmartPtr<data::CPObject>(unit.get());
    ASSERT_EQ(name->getAdminUnit(&out), S_OK);
    EXPECT_EQ(out.get(), unit.get());
    EXPECT_EQ(name->keptRegions.back(), idOfReference(0x55));

    // The text references are not 0 but have no entry in strings, so both read as empty. The
    // buffer still holds "ul." from above, which the call must clear.
    auto bare = makeName(nameRecord({}, 0x10, 0x20, 0, {0, 0, 0, 0}, {}));
    EXPECT_EQ(bare->getName(text, 32), E_FAIL);
    EXPECT_EQ(std::u16string(text), u"");
    EXPECT_EQ(bare->getSecondText(text, 32), E_FAIL);
    out = unit;
    EXPECT_EQ(bare->getAdminUnit(&out), S_OK);
    EXPECT_FALSE(out);
    EXPECT_EQ(bare->getSettlementFeatureCode(), 0);
}

// Byte 3 is there, but the text reference needs bytes 3 to 5. Texts, bounds and unit fail on such
// a record, while the listed objects count as an empty list and succeed.
TEST(RegularRoadName, RecordCutShortReadsNothing) {
    auto name = makeName({0, 0, 0, 0x10});
    char16_t text[8];
    EXPECT_EQ(name->getName(text, 8), E_FAIL);
    EXPECT_EQ(name->getBounds(nullptr, nullptr), E_FAIL);
    EXPECT_EQ(name->getComponentCount(), 0);
    EXPECT_FALSE(name->getComponent(0));
    CPSmartPtr<features::CPAdminUnitAlike> unit;
    EXPECT_EQ(name->getAdminUnit(&unit), E_FAIL);
    CPObjectArray listed;
    EXPECT_EQ(name->getListedObjects(listed), S_OK);
    EXPECT_EQ(listed.getSize(), 0u);
}

// getComponentCount counts references, whether or not they can be fetched. getComponent gives null
// for one that cannot, here 0x41, and for an index outside 0 to 2.
TEST(RegularRoadName, ComponentsAndListedObjectsFromTheirLists) {
    auto name = makeName(nameRecord({0x40, 0x41, 0x42}, 0, 0, 0, {0, 0, 0, 0}, {0x50, 0x51, 0x52}));
    auto* first = new TestAggregate();
    auto* third = new TestAggregate();
    name->objects[idOfReference(0x40)] = CPSmartPtr<data::CPObject>(first);
    name->objects[idOfReference(0x42)] = CPSmartPtr<data::CPObject>(third);
    EXPECT_EQ(name->getComponentCount(), 3);
    EXPECT_EQ(name->getComponent(0).get(), first);
    EXPECT_FALSE(name->getComponent(1));
    EXPECT_EQ(name->getComponent(2).get(), third);
    EXPECT_FALSE(name->getComponent(3));
    EXPECT_FALSE(name->getComponent(-1));

    // Roads of every aggregate in member order, duplicates kept.
    auto* a = new SketchRoad(1, {{0, 0}, {1, 0}});
    auto* b = new SketchRoad(2, {{1, 0}, {2, 0}});
    first->members = {CPSmartPtr<data::CPObject>(a), CPSmartPtr<data::CPObject>(b)};
    // The expected result is a, b, a: the component that cannot be fetched and the null member are
    // passed over without failing getRoads.
    third->members = {CPSmartPtr<data::CPObject>(), CPSmartPtr<data::CPObject>(a)};
    CPObjectArray roads;
    ASSERT_EQ(name->getRoads(roads), S_OK);
    ASSERT_EQ(roads.getSize(), 3u);
    EXPECT_EQ(roads[0].get(), static_cast<data::CPObject*>(a));
    EXPECT_EQ(roads[1].get(), static_cast<data::CPObject*>(b));
    EXPECT_EQ(roads[2].get(), static_cast<data::CPObject*>(a));

    // The list stops at the first object that cannot be fetched.
    name->objects[idOfReference(0x50)] = CPSmartPtr<data::CPObject>(new SketchName(5, u"a", false));
    name->objects[idOfReference(0x52)] = CPSmartPtr<data::CPObject>(new SketchName(6, u"b", false));
    CPObjectArray listed;
    EXPECT_EQ(name->getListedObjects(listed), E_FAIL);
    EXPECT_EQ(listed.getSize(), 1u);
    name->objects[idOfReference(0x51)] = CPSmartPtr<data::CPObject>(new SketchName(7, u"c", false));
    listed.removeAll();
    EXPECT_EQ(name->getListedObjects(listed), S_OK);
    EXPECT_EQ(listed.getSize(), 3u);

    // A count that claims more components than the record holds.
    auto cut = makeName(nameRecord({0x40, 0x41}, 0, 0, 0, {0, 0, 0, 0}, {}));
    // record[1] is 28, the distance from field 1 to the list at 29, so the index is 29, the count
    // byte. It now claims 40, but after the two-byte head 6 bytes remain, room for 6 / 3 = 2
    // references.
    cut->record[cut->record[1] + 1] = 40;
    EXPECT_EQ(cut->getComponentCount(), 2);
}

// Bases of one object can lie at different addresses, so a void pointer from queryInterface is
// compared with the name cast to the base that was asked for.
TEST(RegularRoadName, AnswersItsInterfaces) {
    auto name = makeName(nameRecord({}, 0, 0, 0, {0, 0, 0, 0}, {}));
    void* out = nullptr;
    ASSERT_EQ(name->queryInterface(data::kClassKVDFObjectImplementation, &out), S_OK);
    EXPECT_EQ(out, static_cast<data::CPKVDFObjectImplementation*>(name.get()));
    ASSERT_EQ(name->queryInterface(features::kClassRoadName, &out), S_OK);
    EXPECT_EQ(out, static_cast<features::CPRoadName*>(name.get()));
    ASSERT_EQ(name->queryInterface(data::kClassSpatialObject, &out), S_OK);
    EXPECT_EQ(name->queryInterface(features::kClassRoad, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    CPSmartPtr<features::CPRoadName> self;
    name->getRoadNamePtr(&self);
    EXPECT_EQ(self.get(), static_cast<features::CPRoadName*>(name.get()));
    EXPECT_EQ(name->getClass()->getClassId(), features::kClassRoadName);
}

// From the district the climb reaches Wola, whose parent settlement then goes in brackets. Texts
// of digits, or of a letter and digits, stand alone without a place; the b in A1b makes it an
// ordinary street name again. An empty text is replaced by "bez nazwy" but keeps its place.
TEST(RoadName, DisplayNameWritesThePlaceBeforeTheStreet) {
    CPSmartPtr<SketchUnit> brzeziny(new SketchUnit(20, u"Brzeziny", 8, {0, 0}));
    CPSmartPtr<SketchUnit> wola(new SketchUnit(21, u"Wola", 8, {0, 0}));
    wola->parent = brzeziny.get();
    CPSmartPtr<SketchUnit> district(new SketchUnit(22, u"Osiedle", 9, {0, 0}));
    district->parent = wola.get();
    CPSmartPtr<SketchUnit> county(new SketchUnit(23, u"Powiat", 3, {0, 0}));
    CPSmartPtr<SketchUnit> looped(new SketchUnit(24, u"Ring", 10, {0, 0}));
    looped->parent = looped.get();

    struct Case {
        std::u16string text;
        features::CPAdminUnitAlike* unit;
        std::u16string expected;
    } cases[] = {
        {u"Polna", wola.get(), u"Wola (Brzeziny), Polna"},
        {u"Polna", brzeziny.get(), u"Brzeziny, Polna"},
        {u"Polna", district.get(), u"Wola (Brzeziny), Polna"},  // a district climbs to its settlement
        {u"Polna", county.get(), u"Polna"},
        {u"Polna", looped.get(), u"Polna"},  // its own parent: no settlement, no endless climb
        {u"Polna", nullptr, u"Polna"},
        {u"", brzeziny.get(), u"Brzeziny, bez nazwy"},
        {u"12", wola.get(), u"12"},
        {u"A1", wola.get(), u"A1"},
        {u"A1b", wola.get(), u"Wola (Brzeziny), A1b"},
    };
    for (const auto& c : cases) {
        Street street(c.text, c.unit);
        EXPECT_EQ(displayName(*street.name), c.expected) << std::string(c.text.begin(), c.text.end());
    }
    Street cut(u"Polna", wola.get());
    // The capacity includes the terminator: 7 leaves room for the six characters "Wola (" and the
    // closing zero. A text cut short still counts as success.
    EXPECT_EQ(displayName(*cut.name, 7), u"Wola (");
    char16_t description[64];
    EXPECT_EQ(cut.name->getDescription(description, 64), S_OK);
    EXPECT_EQ(std::u16string(description), u"Wola (Brzeziny), Polna");

    // A name without roads has no place.
    auto alone = makeName(nameRecord({}, 0x10, 0, 0, {0, 0, 0, 0}, {}));
    EXPECT_EQ(displayName(*alone), u"bez nazwy");
    looped->parent = nullptr;  // breaks the ring of references
}

namespace {

struct Placed {
    std::u16string number, street;
    double x, y;
};

/// Places a request on a street of one road of length 160 running east,
/// whose sides carry the given numbering texts.
std::vector<Placed> place(const std::u16string& side1, const std::u16string& side2, const std::u16string& request,
                          HRESULT expected = S_OK) {
    // Locals are destroyed in reverse order: results and street go first, then the installation,
    // then the cache it was given. Reordering these declarations changes which of them outlives
    // the others.
    ScopedMemoryCache memory;
    EXPECT_EQ(features::registerRoadClasses(), S_OK);
    SketchRoadCache cache;
    InstalledCache installed(cache);
    Street street(u"Polna", nullptr, {{0, 0}, {160, 0}});
    street.road->houseNumbers[0] = side1;
    street.road->houseNumbers[1] = side2;
    CPObjectArray results;
    EXPECT_EQ(street.name->findHouseNumber(request.c_str(), results), expected)
        << std::string(request.begin(), request.end());
    std::vector<Placed> placed;
    for (std::uint32_t i = 0; i < results.getSize(); ++i) {
        void* part = nullptr;
        EXPECT_EQ(results[i]->queryInterface(features::kClassAddressPoint, &part), S_OK);
        auto* point = static_cast<features::CPAddressPoint*>(part);
        EXPECT_EQ(results[i]->getFeatureCode(), features::kFeatureCodePlacedAddressPoint);
        EXPECT_EQ(point->getRoadId(), 1u);
        char16_t number[32], name[64];
        base::ignoreResult(point->getHouseNumber(number, 32), "setup: the checks that follow see what it did");
        base::ignoreResult(point->getStreetName(name, 64), "setup: the checks that follow see what it did");
        CPPOINT at{};
        base::ignoreResult(point->getPosition(&at), "setup: the checks that follow see what it did");
        placed.push_back({number, name, static_cast<double>(at.x), static_cast<double>(at.y)});
    }
    return placed;
}

std::u16string numbers(const std::vector<Placed>& placed) {
    std::u16string out;
    for (const auto& p : placed) out += p.number + u" ";
    return out;
}

}  // namespace

// On a range of one parity a number lies at (number - low) / (high - low + 2) of the road. For
// R1,15 the divisor is 16, so on 160 units 7 lies at 60, 9 at 80 and 11 at 100.
TEST(RoadName, HouseNumbersOfOneParityAreSpreadOverTheRoad) {
    EXPECT_TRUE(place(u"R1,15", u"", u"8", E_FAIL).empty());  // parity differs; side 2 has no text
    auto seven = place(u"R1,15", u"", u"7");
    ASSERT_EQ(seven.size(), 1u);
    EXPECT_EQ(seven[0].number, u"7");
    EXPECT_EQ(seven[0].street, u"Polna");
    EXPECT_NEAR(seven[0].x, 160.0 * 6 / 16, 1);
    EXPECT_NEAR(std::abs(seven[0].y), 15, 1);
    // A request with a slash is a span, and each number in it that has the side's parity becomes a
    // result of its own.
    auto range = place(u"R1,15", u"", u"7/11");
    EXPECT_EQ(numbers(range), u"7 9 11 ");
    ASSERT_EQ(range.size(), 3u);
    EXPECT_NEAR(range[1].x, 160.0 * 8 / 16, 1);
    EXPECT_NEAR(range[2].x, 160.0 * 10 / 16, 1);
    // A falling range is measured from the east end: 15 lies 14/16 of the road from there, so x =
    // 160 - 140 = 20.
    auto descending = place(u"R15,1", u"", u"15");
    ASSERT_EQ(descending.size(), 1u);
    EXPECT_NEAR(descending[0].x, 160.0 * (1 - 14.0 / 16), 1);
    // A text that starts with a digit is a range of one parity too; 12a reads as 12.
    auto lettered = place(u"2,20", u"", u"12a");
    ASSERT_EQ(lettered.size(), 1u);
    EXPECT_EQ(lettered[0].number, u"12");
    // The second side lies across the road from the first.
    auto other = place(u"", u"R1,15", u"7", S_OK);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NEAR(other[0].y, -seven[0].y, 1e-9);
}

TEST(RoadName, HouseNumbersOfAllNumbersAndOfExplicitLists) {
    auto all = place(u"M2,6", u"", u"3/4");
    EXPECT_EQ(numbers(all), u"3 4 ");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NEAR(all[0].x, 160.0 / 6, 1);
    EXPECT_NEAR(all[1].x, 160.0 * 2 / 6, 1);
    EXPECT_EQ(numbers(place(u"M9", u"", u"9")), u"9 ");

    auto listed = place(u"I2,4,4a,8", u"", u"4a");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].number, u"4a");
    EXPECT_EQ(listed[0].street, u"Polna");  // the full name: the street has no settlement
    // The place in the list decides, not the number: 4a is the third of four items and lies at
    // 3/6, x = 80.
    EXPECT_NEAR(listed[0].x, 160.0 * 3 / 6, 1);
    // Lists and ranges place their points on opposite sides.
    EXPECT_NEAR(listed[0].y, -place(u"R1,15", u"", u"7")[0].y, 1e-9);
    EXPECT_TRUE(place(u"I2,4,4a,8", u"", u"3", E_FAIL).empty());  // in range, but no such item
    EXPECT_TRUE(place(u"X1,9", u"", u"3", E_FAIL).empty());
    EXPECT_TRUE(place(u"M1,9", u"", u"", E_FAIL).empty());
}

// The name has no roads in either call, so E_POINTER for the closed file shows that the file is
// checked before the roads. Neither failure adds a result.
TEST(RoadName, HouseNumberSearchNeedsAnOpenFileAndRoads) {
    CPObjectArray results;
    auto alone = makeName(nameRecord({}, 0x10, 0, 0, {0, 0, 0, 0}, {}));
    EXPECT_EQ(alone->findHouseNumber(u"7", results), E_FAIL);
    alone->fileOpen = false;
    EXPECT_EQ(alone->findHouseNumber(u"7", results), base::E_POINTER);
    EXPECT_EQ(results.getSize(), 0u);
}
