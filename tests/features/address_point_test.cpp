/*
 * Checks address points and address point names against records put together byte by byte.
 * RecordPoint and RecordPointName replace the reads of their base classes: record bytes come from
 * a vector, texts from a table by offset and objects from a table by id. A reference in a record
 * is a 24-bit number, and idOfReference turns it into the id under which a test must register the
 * object. The in-memory address point has no record and is tested through its setters.
 */
#include "features/address_point.h"
#include "road_sketch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace roadtest;
using features::CPAddressPoint;
using features::CPKVDFAddressPointImplementation;
using features::CPKVDFAddressPointNameImplementation;
using features::CPMemoryAddressPointImplementation;

namespace {

constexpr unsigned char kFile = 7;

// The reference moves up by eight bits and the file number fills the low byte: 0x44 becomes
// 0x4407.
data::IDObject_t idOfReference(std::uint32_t reference) { return (reference << 8) | kFile; }

// Low byte first: 0x44 is stored as 44 00 00. The vector is not grown, so it must already hold at
// + 3 bytes.
void put24(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 3; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

using Strings = std::map<std::uint32_t, std::u16string>;
using Objects = std::map<data::IDObject_t, CPSmartPtr<data::CPObject>>;

/// A regular address point over hand-assembled record bytes.
class RecordPoint : public CPKVDFAddressPointImplementation {
public:
    // Open to the tests, which may change the bytes after the point is made: getRecordBytes
    // returns a view of the vector, so the next read sees the change.
    std::vector<std::uint8_t> record;
    Strings strings;
    Objects objects;

protected:
    base::ByteView getRecordBytes() override { return base::ByteView(std::span<const std::uint8_t>(record)); }
    void readString(std::uint32_t offset, char16_t* out, int size) override {
        // An offset that is not in the table reads as an empty text, not as an error.
        copyOut(out, static_cast<unsigned>(size), strings.count(offset) ? strings[offset] : u"");
    }
    HRESULT fetchObject(data::IDObject_t id, CPSmartPtr<data::CPObject>* out) override {
        // This code differs from the E_FAIL of an absent text, so a test can tell that a failure
        // came from fetching the road.
        if (!objects.count(id)) return base::E_HANDLE;
        *out = objects[id];
        return S_OK;
    }
};

/// A record: road at 9, house number at 12, mask at 15, then the optional texts.
CPSmartPtr<RecordPoint> makePoint(std::uint32_t road, std::uint32_t number, std::uint8_t mask,
                                  const std::vector<std::uint32_t>& optional) {
    // The mask is stored as given and not compared with the number of optional texts, which lets a
    // test build a record whose mask promises more than it holds.
    CPSmartPtr<RecordPoint> point(new RecordPoint());
    // The point's own id carries the same file number that idOfReference puts into the ids of its
    // road.
    point->init(nullptr, data::kPcObjectIdLayout.compose(3, 4, kFile));
    // Sixteen fixed bytes and three for each optional text: with two texts the record has 22
    // bytes, and the texts' offsets stand at 16 and 19.
    point->record.assign(16 + 3 * optional.size(), 0);
    put24(point->record, 9, road);
    put24(point->record, 12, number);
    point->record[15] = mask;
    for (std::size_t i = 0; i < optional.size(); ++i) put24(point->record, 16 + 3 * i, optional[i]);
    return point;
}

// The buffer is not cleared first, and it is read back after a failure too, so op must leave a
// terminated text in either case.
std::u16string read(HRESULT (CPAddressPoint::*op)(char16_t*, int), CPAddressPoint& point, HRESULT expected) {
    char16_t text[64];
    EXPECT_EQ((point.*op)(text, 64), expected);
    return text;
}

std::u16string shown(HRESULT (data::CPObject::*op)(char16_t*, unsigned), data::CPObject& object,
                     unsigned capacity = 64) {
    // One unit longer than the capacity passed on and filled with #, so a text without its
    // terminator would drag a # into the comparison.
    std::vector<char16_t> text(capacity + 1, u'#');
    EXPECT_EQ((object.*op)(text.data(), capacity), S_OK);
    return text.data();
}

/// A road named by the text.
CPSmartPtr<data::CPObject> namedRoad(const std::u16string& name) {
    auto* road = new SketchRoad(1, {{0, 0}, {10, 0}});
    // An empty argument leaves the road without a name object, which is not the same as a name
    // with an empty text.
    if (!name.empty()) road->name = CPSmartPtr<data::CPObject>(new SketchName(2, name, false));
    return CPSmartPtr<data::CPObject>(road);
}

}  // namespace

TEST(RegularAddressPoint, OptionalTextsFollowTheirMaskBits) {
    // Bit 1 announces the extra text and bit 2 the stored street. The texts are packed, so the
    // street's offset stands at 16 when it is alone and at 19 when the extra text comes before it.
    struct Case {
        std::uint8_t mask;
        std::vector<std::uint32_t> offsets;
        std::u16string extra, street;
    } cases[] = {
        {0, {}, u"", u""},
        {1, {0x20}, u"Sklep", u""},
        {2, {0x30}, u"", u"Polna"},
        {3, {0x20, 0x30}, u"Sklep", u"Polna"},
    };
    for (const auto& c : cases) {
        auto point = makePoint(0x44, 0x10, c.mask, c.offsets);
        point->strings = {{0x10, u"12a"}, {0x20, u"Sklep"}, {0x30, u"Polna"}};
        point->objects[idOfReference(0x44)] = namedRoad(u"Lipowa");
        EXPECT_EQ(read(&CPAddressPoint::getHouseNumber, *point, S_OK), u"12a");
        // An absent text is reported as E_FAIL and also leaves the buffer empty.
        EXPECT_EQ(read(&CPAddressPoint::getExtraText, *point, c.extra.empty() ? E_FAIL : S_OK), c.extra);
        EXPECT_EQ(read(&CPAddressPoint::getStoredStreetName, *point, c.street.empty() ? E_FAIL : S_OK), c.street);
        // Without a stored street the road's name stands in.
        EXPECT_EQ(read(&CPAddressPoint::getStreetName, *point, S_OK), c.street.empty() ? u"Lipowa" : c.street);
        EXPECT_EQ(point->getRoadId(), idOfReference(0x44));
    }
}

TEST(RegularAddressPoint, StreetFallbackReportsTheRoadsFailure) {
    auto point = makePoint(0x44, 0, 0, {});
    EXPECT_EQ(read(&CPAddressPoint::getStreetName, *point, base::E_HANDLE), u"");  // no such road
    // Now the road is found but has no name, and the error changes from E_HANDLE to E_FAIL.
    point->objects[idOfReference(0x44)] = namedRoad(u"");
    EXPECT_EQ(read(&CPAddressPoint::getStreetName, *point, E_FAIL), u"");  // the road has no name
    // A house number offset of 0 means that there is no number.
    EXPECT_EQ(read(&CPAddressPoint::getHouseNumber, *point, E_FAIL), u"");
    // A stored street offset whose text is empty still answers S_OK.
    auto empty = makePoint(0x44, 0, 2, {0x30});
    // What counts is the stored offset, not the text behind it: 0x30 leads to an empty text, and
    // the road's name is not asked for.
    EXPECT_EQ(read(&CPAddressPoint::getStreetName, *empty, S_OK), u"");
    // A mask that names texts beyond the record's end reads them as absent.
    auto cut = makePoint(0x44, 0x10, 3, {});
    cut->strings = {{0x10, u"4"}};
    cut->objects[idOfReference(0x44)] = namedRoad(u"Lipowa");
    // The record ends after 16 bytes, while the mask announces texts at 16 and 19. Both are taken
    // as absent, and the street falls back to the road's name.
    EXPECT_EQ(read(&CPAddressPoint::getExtraText, *cut, E_FAIL), u"");
    EXPECT_EQ(read(&CPAddressPoint::getStreetName, *cut, S_OK), u"Lipowa");
}

TEST(AddressPoint, DisplayNameAndDescriptionDropWhatIsAbsent) {
    // The display name puts the extra text in brackets, the description puts it on a line of its
    // own. Without a street, the display name is the number alone, and the description is the
    // extra text alone.
    struct Case {
        std::u16string street, number, extra, display, description;
    } cases[] = {
        {u"Polna", u"12", u"Sklep", u"Polna 12 (Sklep)", u"Polna 12\r\nSklep"},
        {u"Polna", u"12", u"", u"Polna 12", u"Polna 12"},
        {u"Polna", u"", u"Sklep", u"Polna (Sklep)", u"Polna\r\nSklep"},
        {u"", u"12", u"Sklep", u"12", u"Sklep"},
        {u"", u"", u"", u"", u""},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> offsets;
        std::uint8_t mask = 0;
        // The extra text's offset must be pushed before the street's, because that is their order
        // in the record.
        if (!c.extra.empty()) mask |= 1, offsets.push_back(0x20);
        // The street is stored in every case, even when its text is empty, so that no case goes to
        // the road for a name.
        mask |= 2, offsets.push_back(0x30);
        auto point = makePoint(0x44, c.number.empty() ? 0 : 0x10, mask, offsets);
        point->strings = {{0x10, c.number}, {0x20, c.extra}, {0x30, c.street}};
        EXPECT_EQ(shown(&data::CPObject::getDisplayName, *point), c.display);
        EXPECT_EQ(shown(&data::CPObject::getDescription, *point), c.description);
    }
    auto point = makePoint(0x44, 0x10, 2, {0x30});
    point->strings = {{0x10, u"12"}, {0x30, u"Polna"}};
    // "Polna 12" needs nine units with its terminator. A capacity of seven leaves room for six
    // characters, so the text is cut after the space.
    EXPECT_EQ(shown(&data::CPObject::getDisplayName, *point, 7), u"Polna ");
}

TEST(AddressPoint, AnswersItsInterfacesAndIsNotBoundToRoads) {
    auto point = makePoint(0x44, 0, 0, {});
    void* out = nullptr;
    for (const std::uint16_t id : {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation,
                                   data::kClassKVDFPointImplementation, features::kClassKVDFAddressPoint}) {
        ASSERT_EQ(point->queryInterface(id, &out), S_OK) << id;
        // The class has several bases, whose addresses within the object can differ. Each answer
        // is therefore compared with a cast to the base that the id asks for.
        EXPECT_EQ(out, static_cast<data::CPKVDFObjectImplementation*>(point.get()));
    }
    ASSERT_EQ(point->queryInterface(features::kClassAddressPoint, &out), S_OK);
    EXPECT_EQ(out, static_cast<CPAddressPoint*>(point.get()));
    ASSERT_EQ(point->queryInterface(data::kClassPoint, &out), S_OK);
    EXPECT_EQ(out, static_cast<data::CPPoint*>(point.get()));
    ASSERT_EQ(point->queryInterface(features::kClassRoadInfo, &out), S_OK);
    auto* info = static_cast<features::IPRoadInfo*>(out);
    // The point does offer the road info interface, but it has no nearest road element to give.
    EXPECT_EQ(info->getNearestRoadElement(nullptr), E_FAIL);
    EXPECT_EQ(point->queryInterface(features::kClassRoad, &out), E_FAIL);
    // The previous query left a valid pointer in out, so a refused query must clear it.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(point->getSettlementFeatureCode(), 0);
    EXPECT_EQ(point->getClass()->getClassId(), features::kClassAddressPoint);
    EXPECT_TRUE(point->getClass()->isKindOf(&data::CPPoint::CPPointClass::instance()));
}

TEST(MemoryAddressPoint, KeepsWhatItsSettersGive) {
    CPSmartPtr<CPMemoryAddressPointImplementation> point(new CPMemoryAddressPointImplementation());
    point->setPosition(geometry::CPPointGeometry(120, -40));
    // The first text turns up in none of the getters below; the second is the street and the third
    // the house number.
    point->setTexts(u"ignored", u"Polna", u"7");
    point->setRoadId(0x4407);
    EXPECT_EQ(read(&CPAddressPoint::getStreetName, *point, S_OK), u"Polna");
    EXPECT_EQ(read(&CPAddressPoint::getHouseNumber, *point, S_OK), u"7");
    // Unlike the point read from a record, this one answers S_OK for the extra text and the stored
    // street, with empty texts.
    EXPECT_EQ(read(&CPAddressPoint::getExtraText, *point, S_OK), u"");
    EXPECT_EQ(read(&CPAddressPoint::getStoredStreetName, *point, S_OK), u"");
    EXPECT_EQ(point->getRoadId(), 0x4407u);
    EXPECT_EQ(shown(&data::CPObject::getDisplayName, *point), u"Polna 7");
    CPPOINT at{};
    ASSERT_EQ(point->getPosition(&at), S_OK);
    EXPECT_EQ(at.x, 120);
    EXPECT_EQ(at.y, -40);
    EXPECT_EQ(point->getPointGeometry()->getPoint()->x, 120);
    void* out = nullptr;
    ASSERT_EQ(point->queryInterface(data::kClassMemoryObjectImplementation, &out), S_OK);
    EXPECT_EQ(out, static_cast<data::CPMemoryObjectImplementation*>(point.get()));
    ASSERT_EQ(point->queryInterface(features::kClassAddressPoint, &out), S_OK);
    EXPECT_EQ(out, static_cast<CPAddressPoint*>(point.get()));
}

namespace {

// The counterpart of RecordPoint for names. Its base class fetches objects through a differently
// named method, and an unknown id gives E_FAIL here.
class RecordPointName : public CPKVDFAddressPointNameImplementation {
public:
    std::vector<std::uint8_t> record;
    Strings strings;
    Objects objects;

protected:
    base::ByteView getRecordBytes() override { return base::ByteView(std::span<const std::uint8_t>(record)); }
    void readString(std::uint32_t offset, char16_t* out, int size) override {
        copyOut(out, static_cast<unsigned>(size), strings.count(offset) ? strings[offset] : u"");
    }
    HRESULT fetch(data::IDObject_t id, CPSmartPtr<data::CPObject>* out) override {
        if (!objects.count(id)) return E_FAIL;
        *out = objects[id];
        return S_OK;
    }
};

}  // namespace

TEST(RegularAddressPointName, ReadsItsTextAndStopsAtTheFirstMissingPoint) {
    CPSmartPtr<RecordPointName> name(new RecordPointName());
    name->init(nullptr, data::kPcObjectIdLayout.compose(3, 4, kFile));
    // List at byte 6: three references.
    name->record = {0, 5, 0, 0x10, 0, 0, 3, 0};
    // The references begin at byte 8 and take three bytes each: 8 + 3 * 3 = 17.
    name->record.resize(17);
    put24(name->record, 8, 0x61);
    put24(name->record, 11, 0x62);
    put24(name->record, 14, 0x63);
    // The 0x10 at byte 3 of the record is the offset of this text.
    name->strings[0x10] = u"Osiedle";
    char16_t text[32];
    ASSERT_EQ(name->getText(text, 32), S_OK);
    EXPECT_EQ(std::u16string(text), u"Osiedle");
    // The first two references get their points and the third does not, so the call fails at the
    // third and keeps the two already collected.
    name->objects[idOfReference(0x61)] = CPSmartPtr<data::CPObject>(new CPMemoryAddressPointImplementation());
    name->objects[idOfReference(0x62)] = CPSmartPtr<data::CPObject>(new CPMemoryAddressPointImplementation());
    features::CPObjectArray points;
    EXPECT_EQ(name->getAddressPoints(points), E_FAIL);
    EXPECT_EQ(points.getSize(), 2u);
    name->objects[idOfReference(0x63)] = CPSmartPtr<data::CPObject>(new CPMemoryAddressPointImplementation());
    // Emptied first, so that the size checked below counts the points of this call alone.
    points.removeAll();
    EXPECT_EQ(name->getAddressPoints(points), S_OK);
    EXPECT_EQ(points.getSize(), 3u);
    // The count claims more than the record holds.
    name->record[6] = 9;
    points.removeAll();
    EXPECT_EQ(name->getAddressPoints(points), E_FAIL);
    // Nine references are claimed but the record has room for three. Those three are delivered,
    // and the result reports the failure.
    EXPECT_EQ(points.getSize(), 3u);
    void* out = nullptr;
    ASSERT_EQ(name->queryInterface(features::kClassAddressPointName, &out), S_OK);
    EXPECT_EQ(out, static_cast<features::CPAddressPointName*>(name.get()));
}

TEST(RegularAddressPointName, ListsThePointIdsWithoutFetchingThePoints) {
    CPSmartPtr<RecordPointName> name(new RecordPointName());
    name->init(nullptr, data::kPcObjectIdLayout.compose(3, 4, kFile));
    name->record = {0, 5, 0, 0x10, 0, 0, 3, 0};
    name->record.resize(17);
    put24(name->record, 8, 0x61);
    put24(name->record, 11, 0x62);
    put24(name->record, 14, 0x63);
    std::vector<data::IDObject_t> ids;
    // No objects are registered here, so fetching a point would fail; success shows that the ids
    // come from the record alone.
    EXPECT_EQ(name->getAddressPointIds(ids), S_OK);
    EXPECT_EQ(ids, (std::vector<data::IDObject_t>{idOfReference(0x61), idOfReference(0x62), idOfReference(0x63)}));
    // A null reference ends the list, as a point that cannot be fetched does.
    put24(name->record, 11, 0);
    ids.clear();
    EXPECT_EQ(name->getAddressPointIds(ids), E_FAIL);
    // The reference 0x63 behind the null is still in the record but is not reached.
    EXPECT_EQ(ids, (std::vector<data::IDObject_t>{idOfReference(0x61)}));
}
