/*
 * Checks how roads build their names, answer interface queries and decode their record bytes. Two
 * kinds of road are used: sketch roads whose name and number list are set directly, and
 * RecordRoad, which runs the regular-road implementation on bytes laid out by roadRecord.
 * RecordRoad's overrides stand between that implementation and its data, so a reference in the
 * bytes resolves through the objects map and a text offset through the strings map. A test
 * therefore builds the record, registers names with addName under the same references, and then
 * asks the road; text() makes the naming calls and checks their result codes.
 */
#include "features/kvdf_regular_road.h"
#include "road_sketch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace roadtest;
using features::CPKVDFRegularRoadImplementation;
using features::CPRoad;

namespace {

// The buffer starts full of '#', so an expected empty text means the method wrote a terminator
// itself, even where it reports failure. The vector has one character more than the capacity
// passed on.
std::u16string text(HRESULT (CPRoad::*op)(char16_t*, unsigned), CPRoad& road, HRESULT expected = S_OK,
                    unsigned capacity = 256) {
    std::vector<char16_t> buffer(capacity + 1, u'#');
    EXPECT_EQ((road.*op)(buffer.data(), capacity), expected);
    return buffer.data();
}

/// A regular road over hand-assembled record bytes, with its string table
/// and the objects that its references name.
class RecordRoad : public CPKVDFRegularRoadImplementation {
public:
    // Public, so a test can change a byte after the road is built.
    std::vector<std::uint8_t> record;
    std::map<std::uint32_t, std::u16string> strings;
    // The smart pointers keep the named objects alive; erasing an entry makes its reference
    // resolve to nothing.
    std::map<data::IDObject_t, CPSmartPtr<data::CPObject>> objects;

protected:
    // The view is made from the vector at each call, so a later edit of record shows up in the
    // next read.
    base::ByteView getRecordBytes() override { return base::ByteView(std::span<const std::uint8_t>(record)); }
    void readString(std::uint32_t offset, char16_t* out, int maxLength) override {
        // An unknown offset reads as an empty text. The count comes first because operator[] alone
        // would insert an entry for it.
        copyOut(out, static_cast<unsigned>(maxLength), strings.count(offset) ? strings[offset] : u"");
    }
    HRESULT fetch(data::IDObject_t id, CPSmartPtr<data::CPObject>* out) override {
        // A missing object fails without touching out, so the caller's pointer keeps what it held.
        if (!objects.count(id)) return E_FAIL;
        *out = objects[id];
        return S_OK;
    }
};

// File index shared by the road's own id and the ids of its names; with different values the
// references in the record would miss the objects map.
constexpr unsigned char kFile = 7;

// Stores the low 24 bits, least significant byte first, into bytes that must exist already: 0x21
// becomes 21 00 00.
void putReference(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t reference) {
    bytes[at] = static_cast<std::uint8_t>(reference), bytes[at + 1] = static_cast<std::uint8_t>(reference >> 8),
    bytes[at + 2] = static_cast<std::uint8_t>(reference >> 16);
}

/// A record: byte 3 attributes, 4-6 name, 7-8 route-number list, 9 text list.
std::vector<std::uint8_t> roadRecord(std::uint8_t attributes, std::uint32_t name,
                                     const std::vector<std::uint32_t>& numbers,
                                     const std::vector<std::uint8_t>& textList) {
    // Zeros left in bytes 7 to 9 mean that the record has no lists.
    std::vector<std::uint8_t> bytes(10, 0);
    bytes[3] = attributes;
    putReference(bytes, 4, name);
    if (!numbers.empty()) {
        const std::size_t at = bytes.size();
        // List offsets count from their own field. The number list starts at 10, so byte 7 holds
        // 3; it begins with a count byte, then has three bytes per reference.
        bytes[7] = static_cast<std::uint8_t>(at - 7);
        bytes.push_back(static_cast<std::uint8_t>(numbers.size()));
        for (const auto n : numbers) {
            bytes.resize(bytes.size() + 3);
            putReference(bytes, bytes.size() - 3, n);
        }
    }
    if (!textList.empty()) {
        // Without numbers the text list starts at 10 and this field holds 1; with two numbers it
        // starts at 17 and the field holds 8.
        bytes[9] = static_cast<std::uint8_t>(bytes.size() - 9);
        bytes.insert(bytes.end(), textList.begin(), textList.end());
    }
    return bytes;
}

data::IDObject_t idOfObject(data::CPObject* o) {
    data::IDObject_t id = 0;
    o->getId(&id);
    return id;
}

// Reference 0x21 becomes id 0x2107, the key that fetch looks up.
data::IDObject_t idOfReference(std::uint32_t reference) { return (reference << 8) | kFile; }

// The record arrives after init, so a read made by init itself would see empty bytes. References
// resolve only once addName has filled the map.
CPSmartPtr<RecordRoad> makeRoad(std::vector<std::uint8_t> record) {
    CPSmartPtr<RecordRoad> road(new RecordRoad());
    road->init(nullptr, data::kPcObjectIdLayout.compose(3, 4, kFile));
    road->record = std::move(record);
    return road;
}

// The object carries the id it is stored under. Registering the same reference again replaces the
// earlier name.
void addName(RecordRoad& road, std::uint32_t reference, std::u16string value, bool routeNumber,
             std::u16string second = {}) {
    road.objects[idOfReference(reference)] = CPSmartPtr<data::CPObject>(
        new SketchName(idOfReference(reference), std::move(value), routeNumber, std::move(second)));
}

}  // namespace

// Covers a cycle of length one (self) and one of length two (first and second). Both name lookups
// must stop with a failure and an empty text, while getDisplayName still succeeds with its fixed
// fallback.
TEST(Road, ANameThatLeadsBackToItsRoadEndsTheLookup) {
    SketchRoadCache cache;
    auto* self = cache.addPlainRoad({{0, 0}, {10, 0}});
    auto* first = cache.addPlainRoad({{0, 10}, {10, 10}});
    auto* second = cache.addPlainRoad({{0, 20}, {10, 20}});
    self->name = CPSmartPtr<data::CPObject>(self);
    first->name = CPSmartPtr<data::CPObject>(second);
    second->name = CPSmartPtr<data::CPObject>(first);
    for (auto* road : {self, first, second}) {
        EXPECT_EQ(text(&CPRoad::getName, *road, base::E_FAIL), u"");
        EXPECT_EQ(text(&CPRoad::getRouteName, *road, base::E_FAIL), u"");
        EXPECT_EQ(text(&CPRoad::getDisplayName, *road), u"Droga bez nazwy");
    }
    // Route numbers still name a road whose name loops.
    self->numbers.push_back(CPSmartPtr<data::CPObject>(cache.addName(u"7", true)));
    EXPECT_EQ(text(&CPRoad::getRouteName, *self), u"Droga 7");
    for (auto* road : {self, first, second}) road->name = nullptr;  // the loop would keep them alive
}

// getName takes the road's own name first and otherwise composes one from the numbers;
// getRouteName prefers the numbers and falls back to the name.
TEST(Road, NameFallsBackToRouteNumbersThenToTheUnnamedText) {
    SketchRoadCache cache;
    auto* road = cache.addPlainRoad({{0, 0}, {10, 0}});
    EXPECT_EQ(road->hasName(), 0);
    EXPECT_EQ(text(&CPRoad::getName, *road, base::E_FAIL), u"");
    EXPECT_EQ(text(&CPRoad::getDisplayName, *road), u"Droga bez nazwy");
    // Six characters hold five letters and the terminator; cutting the text still counts as
    // success.
    EXPECT_EQ(text(&CPRoad::getDisplayName, *road, S_OK, 6), u"Droga");
    EXPECT_EQ(text(&CPRoad::getRouteName, *road, base::E_FAIL), u"");

    road->numbers.push_back(CPSmartPtr<data::CPObject>(cache.addName(u"7", true)));
    EXPECT_EQ(text(&CPRoad::getName, *road), u"Droga Nr 7");
    road->numbers.push_back(CPSmartPtr<data::CPObject>(cache.addName(u"E77", true)));
    // An empty number adds neither text nor separator to the composed name below.
    road->numbers.push_back(CPSmartPtr<data::CPObject>(cache.addName(u"", true)));
    road->numbers.push_back(CPSmartPtr<data::CPObject>(cache.addName(u"S7", true)));
    EXPECT_EQ(text(&CPRoad::getName, *road), u"Droga Nr 7 (E77, S7)");
    // Thirteen characters plus the terminator fill the capacity of 14, so the cut falls inside
    // E77.
    EXPECT_EQ(text(&CPRoad::getName, *road, S_OK, 14), u"Droga Nr 7 (E");

    road->name = CPSmartPtr<data::CPObject>(cache.addName(u"Lipowa", false));
    EXPECT_EQ(text(&CPRoad::getName, *road), u"Lipowa");
    EXPECT_EQ(text(&CPRoad::getRouteName, *road), u"Droga 7 (E77, S7)");
    road->numbers.clear();
    EXPECT_EQ(text(&CPRoad::getRouteName, *road), u"Lipowa");
}

// The parts of a road can sit at different addresses, so an answer is compared with the
// static_cast to the exact type that was asked for.
TEST(Road, AnswersItsInterfacesAndNothingElse) {
    SketchRoadCache cache;
    auto* road = cache.addPlainRoad({{0, 0}, {10, 0}});
    void* out = nullptr;
    ASSERT_EQ(road->queryInterface(features::kClassRoad, &out), S_OK);
    EXPECT_EQ(out, static_cast<CPRoad*>(road));
    ASSERT_EQ(road->queryInterface(data::kClassLine, &out), S_OK);
    EXPECT_EQ(out, static_cast<data::CPLine*>(road));
    ASSERT_EQ(road->queryInterface(features::kClassRoadInfoExt, &out), S_OK);
    EXPECT_EQ(static_cast<features::IPRoadInfoExt*>(out)->isRoutable(), 1);
    ASSERT_EQ(road->queryInterface(features::kClassRoadInfo, &out), S_OK);
    EXPECT_EQ(out, static_cast<features::IPRoadInfo*>(road));
    EXPECT_EQ(road->queryInterface(features::kClassRoadName, &out), base::E_FAIL);
    // out still held the previous answer; a refused query clears it.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(road->getClass()->getClassId(), features::kClassRoad);
    EXPECT_TRUE(road->getClass()->isKindOf(&data::CPLine::CPLineClass::instance()));
}

// The low four bits give the segment type, bit 4 routable, bit 5 a flag of its own and bit 6 the
// dual carriageway. 0x1A is 0001 1010: type 10, routable, nothing else.
TEST(RegularRoad, ReadsItsAttributeBits) {
    struct Case {
        std::uint8_t byte;
        int segment, routable, bit5, dual;
    } cases[] = {{0x00, 0, 0, 0, 0}, {0x1A, 10, 1, 0, 0}, {0x2F, 15, 0, 1, 0}, {0xC3, 3, 0, 0, 1}, {0x7F, 15, 1, 1, 1}};
    for (const auto& c : cases) {
        auto road = makeRoad(roadRecord(c.byte, 0, {}, {}));
        EXPECT_EQ(road->getSegmentType(), c.segment) << int(c.byte);
        EXPECT_EQ(road->isRoutable(), c.routable) << int(c.byte);
        EXPECT_EQ(road->getAttributeBit5(), c.bit5) << int(c.byte);
        EXPECT_EQ(road->isLabelSuppressed(), c.bit5) << int(c.byte);
        EXPECT_EQ(road->isPartOfDualCway(), c.dual) << int(c.byte);
    }
    // Three bytes end before the attribute byte, which then reads as zero.
    auto cut = makeRoad({0, 0, 0});
    EXPECT_EQ(cut->getSegmentType(), 0);
    EXPECT_EQ(cut->hasName(), 0);
}

TEST(RegularRoad, NameAndRouteNumbersFromTheRecord) {
    auto unnamed = makeRoad(roadRecord(0, 0, {}, {}));
    EXPECT_EQ(unnamed->hasName(), 0);
    EXPECT_EQ(text(&CPRoad::getName, *unnamed, base::E_FAIL), u"");
    EXPECT_EQ(text(&CPRoad::getDisplayName, *unnamed), u"Droga bez nazwy");

    // The first entry is a street name and is left out; 0x99 names nothing.
    auto road = makeRoad(roadRecord(0x10, 0x21, {0x30, 0x31, 0x99, 0x32, 0x33}, {}));
    addName(*road, 0x21, u"Lipowa", false);
    addName(*road, 0x30, u"Lipowa", false);
    addName(*road, 0x31, u"7", true);
    addName(*road, 0x32, u"E77", true);
    addName(*road, 0x33, u"S7", true);
    EXPECT_EQ(road->hasName(), 1);
    EXPECT_EQ(text(&CPRoad::getName, *road), u"Lipowa");
    // The record lists 7, E77, S7; the road puts the E number first, then S, then the plain
    // number.
    EXPECT_EQ(text(&CPRoad::getRouteName, *road), u"Droga E77 (S7, 7)");
    features::CPObjectArray numbers;
    // The array already holds A1. The call adds three numbers to it and orders all four together,
    // which puts A1 between E77 and S7.
    numbers.add(CPSmartPtr<data::CPObject>(new SketchName(1, u"A1", true)));
    ASSERT_EQ(road->getRouteNumbers(numbers), S_OK);
    ASSERT_EQ(numbers.getSize(), 4u);
    std::u16string order;
    for (std::uint32_t i = 0; i < numbers.getSize(); ++i) {
        char16_t buffer[16];
        base::ignoreResult(numbers[i]->getName(buffer, 16), "setup: the checks that follow see what it did");
        order += buffer + std::u16string(u" ");
    }
    EXPECT_EQ(order, u"E77 A1 S7 7 ");

    features::CPObjectArray names;
    EXPECT_EQ(road->getRoadNames(names), S_OK);
    EXPECT_EQ(names.getSize(), 1u);
    // The record still refers to 0x21, but fetch now fails for it. getRoadName leaves the caller's
    // pointer alone, and getName goes back to the numbers.
    road->objects.erase(idOfReference(0x21));
    CPSmartPtr<data::CPObject> kept(new SketchName(5, u"kept", false));
    EXPECT_EQ(road->getRoadName(&kept), base::E_FAIL);
    EXPECT_EQ(idOfObject(kept.get()), 5u);
    EXPECT_EQ(text(&CPRoad::getName, *road), u"Droga Nr E77 (S7, 7)");
}

TEST(RegularRoad, RouteNumberListRunningPastTheRecordKeepsWhatWasRead) {
    auto road = makeRoad(roadRecord(0, 0, {0x31, 0x32}, {}));
    addName(*road, 0x31, u"7", true);
    addName(*road, 0x32, u"8", true);
    // The count sits at byte 10 with six bytes of references behind it, enough for two. Reading
    // stops at the end of the record, and the call still succeeds.
    road->record[10] = 9;  // the count claims nine entries
    features::CPObjectArray numbers;
    EXPECT_EQ(road->getRouteNumbers(numbers), S_OK);
    EXPECT_EQ(numbers.getSize(), 2u);
}

TEST(RegularRoad, HouseNumbersOfBothSidesFromTheOptionalTexts) {
    // Only bit 1 set: side 1 reads offset 0, side 2 the first stored entry.
    auto road = makeRoad(roadRecord(0, 0, {}, {0x02, 0x40, 0x00, 0x00}));
    road->strings[0x40] = u"2-18";
    char16_t buffer[32];
    // Offset 0 has no text yet, and an empty house number is reported as a failure; once the text
    // is stored below, the same call succeeds.
    EXPECT_EQ(road->getHouseNumbersSide1(buffer, 32), base::E_FAIL);
    EXPECT_EQ(road->getHouseNumbersSide2(buffer, 32), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"2-18");
    road->strings[0] = u"1-9";
    EXPECT_EQ(road->getHouseNumbersSide1(buffer, 32), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"1-9");
    // Without a list both sides name the text at offset 0.
    auto bare = makeRoad(roadRecord(0, 0, {}, {}));
    bare->strings[0] = u"1-9";
    EXPECT_EQ(bare->getHouseNumbersSide2(buffer, 32), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"1-9");
}

TEST(RegularRoad, AnswersItsImplementationPart) {
    auto road = makeRoad(roadRecord(0, 0, {}, {}));
    void* out = nullptr;
    ASSERT_EQ(road->queryInterface(data::kClassKVDFObjectImplementation, &out), S_OK);
    EXPECT_EQ(out, static_cast<data::CPKVDFObjectImplementation*>(road.get()));
    ASSERT_EQ(road->queryInterface(features::kClassRoad, &out), S_OK);
    EXPECT_EQ(out, static_cast<CPRoad*>(road.get()));
    EXPECT_EQ(road->queryInterface(features::kClassRoadName, &out), base::E_FAIL);
    CPSmartPtr<data::CPObject> object;
    base::ignoreResult(road->getInterface(&object), "setup: the checks that follow see what it did");
    // The cast goes by way of CPRoad to pick the CPObject part that belongs to the road interface.
    EXPECT_EQ(object.get(), static_cast<data::CPObject*>(static_cast<CPRoad*>(road.get())));
}
