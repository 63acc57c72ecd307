/*
 * Checks points of interest at three levels: the shared operations through TestPOI, whose values
 * live in plain fields; the stored kind, fed with hand-built record bytes; and the decoding of a
 * compact record. The POITest fixture supplies the clock, object cache and text module that the
 * text and settlement tests need, while road tests install a sketch road cache of their own. Road
 * lookup is tried by element and, in the device flavour, by whole road. Tests usually let a smart
 * pointer hold the object and keep a raw pointer beside it for the fields.
 */
#include "features/poi.h"
#include "feature_fakes.h"
#include "features/drawing_objects.h"
#include "features/poi_storage.h"

#include "config/flavour.h"
#include "data/memory_cache.h"
#include "data/memory_object_implementation.h"
#include "data/object_cache.h"
#include "geometry/point_geometry.h"
#include "platform/os/clock.h"
#include "road_sketch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using namespace features;
using featuretest::copyOut;
using featuretest::kTestUnitClass;
using featuretest::TestUnit;

namespace {

/// A POI whose values the test sets.
class TestPOI : public CPPOI {
public:
    std::u16string name, street, number, postcode, comment;
    data::IDObject_t settlement = 0;
    std::uint16_t code = 0;
    int flagged = 0;
    kernel::SPObjectRef road;
    // The road tests rely on this default: their expected access points, such as (10, 50) on a
    // road along y = 50, are the feet of perpendiculars from here.
    geometry::CPPointGeometry point{10, 20};

    std::uint16_t getFeatureCode() override { return code; }
    // Answers id 0. Like getSettlementId it hands back the caller's own pointer, so a call can be
    // dereferenced in place.
    data::IDObject_t* getId(data::IDObject_t* out) override {
        *out = 0;
        return out;
    }
    geometry::CPGeometry* getGeometry() override { return &point; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return point.getBounds(min, max);
    }
    HRESULT getPosition(geometry::CPPOINT* out) override {
        base::ignoreResult(point.getX(&out->x), "setup: the checks that follow see what it did");
        base::ignoreResult(point.getY(&out->y), "setup: the checks that follow see what it did");
        return S_OK;
    }
    geometry::CPPointGeometry* getPointGeometry() override { return &point; }
    HRESULT getName(char16_t* t, unsigned n) override { return copyOut(name, t, n); }
    data::IDObject_t* getSettlementId(data::IDObject_t* out) override {
        *out = settlement;
        return out;
    }
    HRESULT getStreet(char16_t* t, unsigned n) override { return copyOut(street, t, n); }
    HRESULT getStreetNumber(char16_t* t, unsigned n) override { return copyOut(number, t, n); }
    HRESULT getPostcode(char16_t* t, unsigned n) override { return copyOut(postcode, t, n); }
    HRESULT getComment(char16_t* t, unsigned n) override { return copyOut(comment, t, n); }
    // The comma expression stores the value first and then returns S_OK. The one-line setters
    // below work the same way, so none of them can report a failure.
    HRESULT setFeatureCode(std::uint16_t c) override { return code = c, S_OK; }
    // Takes ownership: the value is copied into the member and the argument deleted. The argument
    // must therefore come from new and must not be the address of `point` that getPointGeometry
    // returns.
    HRESULT setGeometry(geometry::CPPointGeometry* g) override {
        point = *g;
        delete g;
        return S_OK;
    }
    HRESULT setName(const char16_t* t) override { return name = t, S_OK; }
    HRESULT setSettlementId(data::IDObject_t id) override { return settlement = id, S_OK; }
    HRESULT setStreet(const char16_t* t) override { return street = t, S_OK; }
    HRESULT setStreetNumber(const char16_t* t) override { return number = t, S_OK; }
    HRESULT setPostcode(const char16_t* t) override { return postcode = t, S_OK; }
    HRESULT setComment(const char16_t* t) override { return comment = t, S_OK; }
    kernel::SPObjectRef* getRoadRef(kernel::SPObjectRef* out) override {
        *out = road;
        return out;
    }
    HRESULT setRoadRef(const kernel::SPObjectRef& r) override { return road = r, S_OK; }
    int isFlagged() override { return flagged; }
    HRESULT setFlag() override { return flagged = 1, S_OK; }
    HRESULT clearFlag() override { return flagged = 0, S_OK; }
};

class POITest : public ::testing::Test {
protected:
    // The clock is installed before the cache is fetched, and the unit class is registered before
    // a test calls unit(), which asks the manager to create objects of that class.
    void SetUp() override {
        platform::setClock(&clock);
        clock.advance(1000);
        base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
        ASSERT_EQ(data::initMemoryCache(), S_OK);
        base::ignoreResult(manager->registerImplementationClass(&TestUnit::Descriptor::instance()),
                           "setup: the checks that follow see what it did");
        texts.setString(kTextPOICategory, u"Kategoria: ");
        texts.setString(kTextPOIFlagged, u"Oznaczony");
        setPOITextModule(&texts);
    }
    void TearDown() override {
        // The text module and the clock are members of the fixture, so the global pointers to them
        // are cleared before the fixture dies. The units are released before the object cache is
        // destroyed, so the fixture's own references do not outlast it.
        setPOITextModule(nullptr);
        units.clear();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        platform::setClock(nullptr);
    }

    /// A unit of the level and name below the given parent; returns its id.
    data::IDObject_t unit(int level, const std::u16string& name, data::IDObject_t parent = 0) {
        CPSmartPtr<CPObject> object;
        // The manager creates the object, and the interface query then gives access to the test's
        // own fields. Level, name and parent are filled in before the object is added, and the id
        // is read after that. Keeping the object in `units` lets a test change it later through
        // unitOf.
        EXPECT_EQ(manager->createObject(kTestUnitClass, &object, 1, nullptr), S_OK);
        void* raw = nullptr;
        base::ignoreResult(object->queryInterface(kTestUnitClass, &raw),
                           "setup: the checks that follow see what it did");
        auto* u = static_cast<TestUnit*>(raw);
        u->level = level;
        u->name = name;
        u->parent = parent;
        EXPECT_EQ(manager->addObject(object), S_OK);
        units.push_back(object);
        data::IDObject_t id = 0;
        object->getId(&id);
        return id;
    }
    static TestUnit* unitOf(const CPSmartPtr<CPObject>& object) {
        void* raw = nullptr;
        base::ignoreResult(object->queryInterface(kTestUnitClass, &raw),
                           "setup: the checks that follow see what it did");
        return static_cast<TestUnit*>(raw);
    }

    std::u16string shortText(CPPOI& poi, unsigned capacity = 300) {
        // The buffer starts full of '#', so a missing terminator would show up as stray marks in
        // the returned text. The capacity counts the terminator: 5 leaves room for four letters.
        std::u16string buffer(capacity, u'#');
        EXPECT_EQ(poi.getDisplayName(buffer.data(), capacity), S_OK);
        return buffer.c_str();
    }
    // Returns the text even when a failure is expected, so a test can also check what was written
    // before the call gave up.
    std::u16string infoText(CPPOI& poi, HRESULT expected = S_OK) {
        std::u16string buffer(2000, u'#');
        EXPECT_EQ(poi.getDescription(buffer.data(), 2000), expected);
        return buffer.c_str();
    }

    platform::ManualClock clock;
    data::CPObjectCache* manager = nullptr;
    base::CPTextModule texts;
    std::vector<CPSmartPtr<CPObject>> units;
};

}  // namespace

TEST_F(POITest, ShortTextJoinsNameSettlementStreetAndNumber) {
    const data::IDObject_t town = unit(8, u"Kraków");
    CPSmartPtr<CPObject> held;
    auto* poi = new TestPOI();
    held = static_cast<CPPOI*>(poi);

    // With all fields empty the short text falls back to a fixed placeholder, while the
    // information text stays empty.
    EXPECT_EQ(shortText(*poi), u"bez nazwy");
    EXPECT_EQ(infoText(*poi), u"");

    poi->name = u"Muzeum";
    poi->settlement = town;
    poi->street = u"Długa";
    poi->number = u"5a";
    EXPECT_EQ(shortText(*poi), u"Muzeum, Kraków, Długa 5a");
    EXPECT_EQ(infoText(*poi), u"Muzeum\r\nKraków\r\nDługa 5a");

    // A number without a street shows only in the information text.
    poi->street.clear();
    EXPECT_EQ(shortText(*poi), u"Muzeum, Kraków");
    EXPECT_EQ(infoText(*poi), u"Muzeum\r\nKraków 5a");

    // Cut to the caller's room and terminated.
    EXPECT_EQ(shortText(*poi, 5), u"Muze");
}

TEST_F(POITest, InformationTextAddsCommentAndFlag) {
    CPSmartPtr<CPObject> held;
    auto* poi = new TestPOI();
    held = static_cast<CPPOI*>(poi);
    poi->comment = u"Otwarte 9-17";
    poi->flagged = 1;
    EXPECT_EQ(infoText(*poi), u"Otwarte 9-17\r\nOznaczony");
    // Without the resource text the description stops and fails, keeping what it wrote.
    setPOITextModule(nullptr);
    // The flag's line needs the text module. The kept text ends right after the comment, with no
    // line break left over from the line that could not be written.
    EXPECT_EQ(infoText(*poi, E_FAIL), u"Otwarte 9-17");
}

TEST_F(POITest, SettlementWalkClimbsFromSettlementParts) {
    const data::IDObject_t gmina = unit(4, u"Gmina X");
    const data::IDObject_t town = unit(8, u"Miasto", gmina);
    const data::IDObject_t district = unit(9, u"Dzielnica", town);
    const data::IDObject_t street = unit(10, u"Osiedle", district);
    const data::IDObject_t lonely = unit(9, u"Przysiółek", gmina);

    struct Case {
        data::IDObject_t settlement;
        std::u16string expected;
    };
    // The walk follows parents until it meets level 8. From Osiedle it goes 10, 9, 8 and finds
    // Miasto; Przysiółek goes from 9 straight to 4, so the POI shows its name alone.
    const Case cases[] = {
        {street, u"Punkt, Miasto"}, {district, u"Punkt, Miasto"},
        {town, u"Punkt, Miasto"},   {gmina, u"Punkt"},  // level 4 is no settlement
        {lonely, u"Punkt"},                             // its chain skips level 8
    };
    for (const Case& c : cases) {
        CPSmartPtr<CPObject> held;
        auto* poi = new TestPOI();
        held = static_cast<CPPOI*>(poi);
        poi->name = u"Punkt";
        poi->settlement = c.settlement;
        EXPECT_EQ(shortText(*poi), c.expected);
    }

    // A unit that is its own parent ends the walk instead of looping.
    const data::IDObject_t loop = unit(9, u"Pętla");
    // The id exists only once the unit has been added, so the parent is set afterwards.
    // units.back() is the unit just made.
    unitOf(units.back())->parent = loop;
    CPSmartPtr<CPObject> held;
    auto* poi = new TestPOI();
    held = static_cast<CPPOI*>(poi);
    poi->name = u"Punkt";
    poi->settlement = loop;
    EXPECT_EQ(shortText(*poi), u"Punkt");
}

TEST_F(POITest, SettlementLookup) {
    const data::IDObject_t town = unit(8, u"Gdańsk");
    CPSmartPtr<CPObject> held;
    auto* poi = new TestPOI();
    held = static_cast<CPPOI*>(poi);

    CPSmartPtr<CPAdminUnitAlike> found;
    // Starts as "x" so that the empty result below proves the call wrote a terminator rather than
    // leaving the buffer alone.
    char16_t name[32] = u"x";
    EXPECT_EQ(poi->getSettlement(&found), S_OK);
    EXPECT_FALSE(found);
    EXPECT_EQ(poi->getSettlementName(name, 32), S_OK);
    EXPECT_EQ(name[0], 0);

    poi->settlement = town;
    EXPECT_EQ(poi->getSettlementName(name, 32), S_OK);
    EXPECT_EQ(std::u16string(name), u"Gdańsk");

    // An id nobody holds.
    poi->settlement = (town & 0xFFu) | (0x7000u << 17) | (1u << 8);
    // An unset settlement, id 0, is a success with an empty result, but an id that leads to no
    // object is a failure. The made-up id keeps the low byte of a real unit's id and changes the
    // rest.
    EXPECT_EQ(poi->getSettlement(&found), E_FAIL);
    EXPECT_FALSE(found);
}

TEST_F(POITest, SearchPartAnswersForThePOI) {
    CPSmartPtr<CPObject> held;
    auto* poi = new TestPOI();
    held = static_cast<CPPOI*>(poi);
    poi->name = u"Dworzec";
    void* out = nullptr;
    ASSERT_EQ(held->queryInterface(kClassSearchable, &out), S_OK);
    auto* searchable = static_cast<IPSearchable*>(out);
    CPSmartPtr<CPObject> back;
    base::ignoreResult(searchable->getObject(&back), "setup: the checks that follow see what it did");
    // The search part is reached through a separate interface, yet it must lead back to the same
    // object and use the POI's own point, not a copy.
    EXPECT_EQ(back.get(), held.get());
    EXPECT_EQ(searchable->getSearchGeometry(), &poi->point);
    char16_t name[16] = {};
    EXPECT_EQ(searchable->getSearchName(name, 16), S_OK);
    EXPECT_EQ(std::u16string(name), u"Dworzec");
    EXPECT_EQ(held->queryInterface(999, &out), E_FAIL);
    // `out` still held the search part from the query above, so null here shows that a refused
    // query clears it.
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(CPPOI::CPPOIClass::instance().isKindOf(&data::CPPoint::CPPointClass::instance()));
}

namespace {

using TestRegularPOI = featuretest::RecordOf<CPKVDFRegularPOIImplementation>;

// Builds a record with one leading byte, x and y as four bytes each, two zero bytes, the offset at
// byte 11 and seven bytes of text block. The references then start at byte 19, which is 11 + 8; an
// offset of 0 means there are none.
std::vector<std::uint8_t> regularRecord(std::int32_t x, std::int32_t y, bool references) {
    std::vector<std::uint8_t> bytes = {0};
    for (std::int32_t v : {x, y}) {
        // Low byte first. Going through the unsigned type keeps the bit pattern of negative
        // values, so -5 is stored as FB FF FF FF.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    }
    bytes.insert(bytes.end(), {0, 0});
    // Reference block behind the text block: offset from byte 11.
    bytes.push_back(references ? 8 : 0);
    bytes.insert(bytes.end(), {0x21, 1, 0, 0, 2, 0, 0});  // name and comment offsets
    if (references) bytes.insert(bytes.end(), {0x03, 0x34, 0x12, 0x00, 0x78, 0x56, 0x00});
    return bytes;
}

}  // namespace

TEST(RegularPOI, ReadsPositionAndReferencesFromItsRecord) {
    CPSmartPtr<CPObject> held;
    auto* poi = new TestRegularPOI(regularRecord(-5, 77, true), (3u << 17) | (4u << 8) | 9u);
    base::ignoreResult(poi->getInterface(&held), "setup: the checks that follow see what it did");

    geometry::CPPOINT position;
    ASSERT_EQ(poi->getPosition(&position), S_OK);
    EXPECT_EQ(position, (geometry::CPPOINT{-5, 77}));
    geometry::CPPointGeometry* point = poi->getPointGeometry();
    ASSERT_NE(point, nullptr);
    // Asking again must return the same object, and so must the spatial base below. Callers can
    // compare pointers, as setGeometry's no-change case needs.
    EXPECT_EQ(poi->getPointGeometry(), point);
    EXPECT_EQ(static_cast<data::CPSpatialObject*>(poi)->getGeometry(), point);
    data::IDObject_t settlement = 0;
    // The stored reference 0x1234 has 24 bits. The full id puts it above the low byte of the POI's
    // own id, here 9. The other reference, 0x5678, does not turn up as a road.
    EXPECT_EQ(*poi->getSettlementId(&settlement), (0x1234u << 8) | 9u);
    kernel::SPObjectRef road;
    EXPECT_TRUE(poi->getRoadRef(&road)->isNull());
    EXPECT_EQ(poi->isFlagged(), 0);

    CPSmartPtr<CPObject> noBlock;
    auto* bare = new TestRegularPOI(regularRecord(1, 2, false), 0x20009u);
    base::ignoreResult(bare->getInterface(&noBlock), "setup: the checks that follow see what it did");
    // Without a reference block the settlement is 0, and looking for a linked object succeeds with
    // an empty result instead of failing.
    EXPECT_EQ(*bare->getSettlementId(&settlement), 0u);
    CPSmartPtr<CPObject> linked;
    EXPECT_EQ(bare->getLinkedObject(&linked), S_OK);
    EXPECT_FALSE(linked);

    // A record cut inside the position has none.
    CPSmartPtr<CPObject> cutHeld;
    // The position fills bytes 1 to 8, but this record ends after byte 3. The geometry must then
    // be null and the position an error, not a point made of partial values.
    auto* cut = new TestRegularPOI({0, 1, 2, 3}, 0x20009u);
    base::ignoreResult(cut->getInterface(&cutHeld), "setup: the checks that follow see what it did");
    EXPECT_EQ(cut->getPointGeometry(), nullptr);
    EXPECT_TRUE(base::failed(cut->getPosition(&position)));
}

TEST(RegularPOI, InterfaceAnswers) {
    CPSmartPtr<CPObject> held;
    auto* poi = new TestRegularPOI(regularRecord(0, 0, false), 0x20009u);
    base::ignoreResult(poi->getInterface(&held), "setup: the checks that follow see what it did");
    // The ids fall into groups that answer with different base parts of the same object. With
    // several bases these addresses can differ, and a caller casts the void pointer straight to
    // the type it expects, so the exact base matters and not just the object.
    for (std::uint16_t id : {144, 145, 288, 289, 354}) {
        void* out = nullptr;
        EXPECT_EQ(held->queryInterface(id, &out), S_OK);
        EXPECT_EQ(out, static_cast<data::CPObjectImplementation*>(poi));
    }
    for (std::uint16_t id : {147, 292, 293, 369}) {
        void* out = nullptr;
        EXPECT_EQ(held->queryInterface(id, &out), S_OK);
        EXPECT_EQ(out, static_cast<CPPOI*>(poi));
    }
    void* out = nullptr;
    EXPECT_EQ(held->queryInterface(443, &out), S_OK);
    EXPECT_EQ(out, static_cast<IPSearchable*>(poi));
    // A non-null marker. Unlike the TestPOI query for 999, which ends with null, a refused query
    // here must leave the caller's pointer as it was.
    void* untouched = &out;
    EXPECT_EQ(held->queryInterface(370, &untouched), E_FAIL);
    EXPECT_EQ(untouched, &out);
}

TEST(RegularPOI, ChangesWithoutUserDataFailAndMakeNoCopy) {
    platform::ManualClock clock;
    platform::setClock(&clock);
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    CPSmartPtr<CPObject> held;
    auto* poi = new TestRegularPOI(regularRecord(3, 4, false), 0x20009u);
    base::ignoreResult(poi->getInterface(&held), "setup: the checks that follow see what it did");
    // Its own geometry again changes nothing and needs no copy.
    EXPECT_EQ(poi->setGeometry(poi->getPointGeometry()), S_OK);
    // A change to a stored POI would have to go into a user copy. None can be made in this setup,
    // so each setter fails, and the checks below confirm that no copy appeared and the record's
    // position still stands.
    EXPECT_EQ(poi->setName(u"Nowa nazwa"), E_FAIL);
    EXPECT_EQ(poi->setFlag(), E_FAIL);
    EXPECT_EQ(poi->setGeometry(new geometry::CPPointGeometry(8, 9)), E_FAIL);  // and frees it
    EXPECT_FALSE(poi->getUserCopy());
    geometry::CPPOINT position;
    base::ignoreResult(poi->getPosition(&position), "setup: the checks that follow see what it did");
    EXPECT_EQ(position, (geometry::CPPOINT{3, 4}));
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    platform::setClock(nullptr);
}

TEST(RegularPOI, ValuesCopyIntoAnotherPOI) {
    CPSmartPtr<CPObject> fromHeld;
    CPSmartPtr<CPObject> toHeld;
    auto* from = new TestPOI();
    auto* to = new TestPOI();
    fromHeld = static_cast<CPPOI*>(from);
    toHeld = static_cast<CPPOI*>(to);
    // Every field gets a value of its own, so two fields swapped during the copy would be noticed.
    from->name = u"A";
    from->street = u"B";
    from->number = u"1";
    from->postcode = u"00-001";
    from->comment = u"C";
    from->settlement = 0x1234;
    from->code = 0x2345;
    from->flagged = 1;
    from->road = kernel::SPObjectRef(0x777u, 3);
    from->point = geometry::CPPointGeometry(5, 6);
    ASSERT_EQ(copyPOIValues(*from, *to), S_OK);
    EXPECT_EQ(std::vector<std::u16string>({to->name, to->street, to->number, to->postcode, to->comment}),
              std::vector<std::u16string>({u"A", u"B", u"1", u"00-001", u"C"}));
    EXPECT_EQ(to->settlement, 0x1234u);
    EXPECT_EQ(to->code, 0x2345);
    EXPECT_EQ(to->flagged, 1);
    EXPECT_TRUE(to->road == from->road);
    geometry::CPPOINT p;
    base::ignoreResult(to->getPosition(&p), "setup: the checks that follow see what it did");
    EXPECT_EQ(p, (geometry::CPPOINT{5, 6}));
}

TEST(K3POIRecord, Decodes) {
    struct Case {
        // The first two bytes hold the widths and the reference bits. 0xC9 reads from the low end
        // as widths 1, 2, 0 and 3 for name, street, number and postcode; the low bits of 0x15 give
        // the comment 1 byte, 0x04 announces the settlement and 0x10 the skipped reference.
        std::vector<std::uint8_t> bytes;
        SPK3POIRecord expected;
        HRESULT result;
    };
    const Case cases[] = {
        {{0, 0}, {}, S_OK},
        // Name in 1 byte, street in 2, postcode in 3, comment in 1; settlement and a skipped third reference.
        {{0xC9, 0x15, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x01, 0x02, 0x00, 0x09, 0x09, 0x09},
         {0x11, 0x3322, 0, 0x665544, 0x77, (0x000201u << 8) | 5u, 0},
         S_OK},
        // Settlement and second reference.
        {{0, 0x0C, 0x01, 0, 0, 0x02, 0, 0}, {0, 0, 0, 0, 0, (1u << 8) | 5u, (2u << 8) | 5u}, S_OK},
        // Cut inside the street offset and inside a reference.
        {{0x08, 0, 0x01}, {}, base::kErrPastEnd},
        {{0, 0x04, 0x01}, {}, base::kErrPastEnd},
    };
    for (const Case& c : cases) {
        SPK3POIRecord record;
        // The last argument, 5, becomes the low byte of the decoded ids: reference 0x000201 turns
        // into (0x000201 << 8) | 5.
        EXPECT_EQ(record.decode(base::ByteView(c.bytes.data(), c.bytes.size()), 5), c.result);
        // After a failure just the error code counts; the fields of a cut record are not compared.
        if (c.result != S_OK) continue;
        EXPECT_EQ(record.name, c.expected.name);
        EXPECT_EQ(record.street, c.expected.street);
        EXPECT_EQ(record.streetNumber, c.expected.streetNumber);
        EXPECT_EQ(record.postcode, c.expected.postcode);
        EXPECT_EQ(record.comment, c.expected.comment);
        EXPECT_EQ(record.settlement, c.expected.settlement);
        EXPECT_EQ(record.second, c.expected.second);
    }
}

TEST(POIRoad, BindsToTheStoredElementElseTheNearestOne) {
    roadtest::SketchRoadCache cache;
    auto* near = cache.addRoad({{-100, 50}, {0, 50}, {100, 50}});
    // One element per segment. The POI at x = 10 lies over the second segment, from 0 to 100,
    // hence index 1 below.
    near->splitBySegment();
    // The bend matters: element 1 is the upright segment at x = 300. Its nearest point to the POI
    // is its lower end (300, 900), while the road as a whole comes closest at (10, 900).
    auto* far = cache.addRoad({{-300, 900}, {300, 900}, {300, 1500}});
    far->splitBySegment();
    roadtest::InstalledCache installed(cache);
    data::IDObject_t farId = 0;
    far->getId(&farId);

    auto poi = CPSmartPtr<TestPOI>(new TestPOI);
    CPFCRoadEl element;
    double onRoad[2] = {}, own[2] = {};
    ASSERT_EQ(poi->getRoadElement(&element), S_OK);
    EXPECT_EQ(element.getSource(), near);
    EXPECT_EQ(element.getIndex(), 1);
    ASSERT_EQ(poi->getRoadAccess(7, &element, onRoad, own), S_OK);
    EXPECT_EQ(element.getSource(), near);
    EXPECT_EQ(onRoad[0], 10.0);
    EXPECT_EQ(onRoad[1], 50.0);
    EXPECT_EQ(own[0], 10.0);
    EXPECT_EQ(own[1], 20.0);
    EXPECT_TRUE(poi->road.isNull()) << "asking binds nothing";

    // The road-info part answers the same: its first operation is the road
    // access (the given point is not read), its second the road element.
    void* part = nullptr;
    ASSERT_EQ(poi->queryInterface(features::kClassRoadInfo, &part), S_OK);
    auto* info = static_cast<features::IPRoadInfo*>(part);
    // If this point were used, the foot on the road would be (-5, 50). The expected (10, 50) shows
    // that the POI's own position counts.
    const base::SPDPoint ignored(-5.0, -5.0);
    base::SPDPoint road, self;
    CPFCRoadEl viaPart;
    ASSERT_EQ(info->getNearestRoadElementFrom(&ignored, &viaPart, &road, &self), S_OK);
    EXPECT_EQ(viaPart.getSource(), near);
    EXPECT_EQ(std::make_pair(road.x, road.y), std::make_pair(10.0, 50.0));
    EXPECT_EQ(std::make_pair(self.x, self.y), std::make_pair(10.0, 20.0));

    CPFCRoadEl chosen;
    chosen.setSource(far, 1);
    ASSERT_EQ(poi->setRoadElement(chosen), S_OK);
    // Binding stores the road's id together with the element index, not a pointer, so the road has
    // to be looked up again on later calls.
    EXPECT_EQ(poi->road, kernel::SPObjectRef(farId, 1));
    ASSERT_EQ(info->getNearestRoadElement(&viaPart), S_OK);
    EXPECT_EQ(viaPart.getSource(), far) << "the part binds by the stored element";
    ASSERT_EQ(poi->getNearestRoadElement(&viaPart), S_OK);
    EXPECT_EQ(viaPart.getSource(), near) << "the POI's own operation asks for the nearest only";
    ASSERT_EQ(poi->getRoadElement(&element), S_OK);
    EXPECT_EQ(element.getSource(), far);
    EXPECT_EQ(element.getIndex(), 1);
    ASSERT_EQ(poi->getRoadAccess(0, &element, onRoad, own), S_OK);
    EXPECT_EQ(element.getIndex(), 1);
    EXPECT_EQ(onRoad[0], 300.0) << "the stored element's own nearest point, not the road's";
    EXPECT_EQ(onRoad[1], 900.0);

    // A stored road that is gone leaves the POI bound to the nearest one.
    poi->road = kernel::SPObjectRef(0x7FFF0001u, 0);
    ASSERT_EQ(poi->getRoadElement(&element), S_OK);
    EXPECT_EQ(element.getSource(), near);
    ASSERT_EQ(poi->getRoadAccess(0, &element, onRoad, own), S_OK);
    EXPECT_EQ(onRoad[1], 50.0);
}

TEST(POIRoad, FarFromEveryRoadTheElementIsUnsetAndNoRoadIsNear) {
    roadtest::SketchRoadCache cache;
    cache.addRoad({{0, 0}, {10, 0}});
    roadtest::InstalledCache installed(cache);
    auto poi = CPSmartPtr<TestPOI>(new TestPOI);
    poi->point = geometry::CPPointGeometry(900000, 900000);
    CPFCRoadEl element;
    // The element starts out pointing at a real road, so the null source and index 0xFFFF below
    // prove that a failed lookup resets it. The two coordinate arrays behave differently: onRoad
    // keeps its -1.
    element.setSource(cache.addRoad({{5, 5}, {6, 6}}), 0);
    double onRoad[2] = {-1, -1}, own[2] = {-1, -1};
    EXPECT_EQ(poi->getRoadElement(&element), kErrNoRoadNear);
    EXPECT_EQ(element.getSource(), nullptr);
    EXPECT_EQ(element.getIndex(), 0xFFFF);
    EXPECT_EQ(poi->getRoadAccess(0, &element, onRoad, own), kErrNoRoadNear);
    EXPECT_EQ(element.getSource(), nullptr);
    EXPECT_EQ(onRoad[0], -1.0) << "nothing is written without a road";
    // The POI's own operation reports the same situation with the general E_FAIL, so callers
    // cannot test both calls for kErrNoRoadNear.
    EXPECT_EQ(poi->getNearestRoadElement(&element), E_FAIL);
}

TEST(POIRoad, OnTheDeviceBindsToTheStoredRoadElseTheNearestWholeRoad) {
    // The flavour is set before anything is queried, because it decides which type stands behind
    // kClassRoadInfo.
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    roadtest::SketchRoadCache cache;
    auto* near = cache.addWholeRoad({{-100, 50}, {100, 50}});
    auto* far = cache.addWholeRoad({{-300, 900}, {300, 900}});
    roadtest::InstalledCache installed(cache);
    auto poi = CPSmartPtr<TestPOI>(new TestPOI);
    void* part = nullptr;
    ASSERT_EQ(poi->queryInterface(features::kClassRoadInfo, &part), S_OK);
    // The same class id gave an IPRoadInfo in the element test above. The cast has to match the
    // flavour in force, as the void pointer carries no type to check.
    auto* info = static_cast<features::IPWholeRoadInfo*>(part);
    EXPECT_EQ(info, poi->wholeRoadInfoPart());

    CPSmartPtr<features::CPRoad> road;
    ASSERT_EQ(info->getNearestRoadElement(&road), S_OK);
    EXPECT_EQ(road.get(), static_cast<features::CPRoad*>(near));
    const geometry::SPFPoint ignored{-5.0f, -5.0f};
    geometry::SPFPoint onRoad, self;
    ASSERT_EQ(info->getNearestRoadElementFrom(&ignored, &road, &onRoad, &self), S_OK);
    EXPECT_EQ(std::make_pair(onRoad.x, onRoad.y), std::make_pair(10.0f, 50.0f));
    EXPECT_EQ(std::make_pair(self.x, self.y), std::make_pair(10.0f, 20.0f));

    ASSERT_EQ(poi->setRoadElement(*far), S_OK);
    data::IDObject_t farId = 0;
    far->getId(&farId);
    EXPECT_EQ(poi->road, kernel::SPObjectRef(farId, 0)) << "the road's id, no element";
    ASSERT_EQ(info->getNearestRoadElementFrom(&ignored, &road, &onRoad, &self), S_OK);
    EXPECT_EQ(road.get(), static_cast<features::CPRoad*>(far));
    // Whole roads are measured along their full length, so the foot lies straight above the POI at
    // x = 10.
    EXPECT_EQ(std::make_pair(onRoad.x, onRoad.y), std::make_pair(10.0f, 900.0f));
    ASSERT_EQ(poi->getNearestRoadElement(&road), S_OK);
    EXPECT_EQ(road.get(), static_cast<features::CPRoad*>(near)) << "the POI's own operation asks for the nearest only";
    CPSmartPtr<CPObject> location;
    ASSERT_EQ(poi->getLocationObject(&location), S_OK);
    // The POI is still bound to the far road here, so the location follows the nearest road and
    // not the stored one.
    EXPECT_EQ(location.get(), static_cast<CPObject*>(near));

    poi->point = geometry::CPPointGeometry(900000, 900000);
    // The stored reference has to go as well. With it in place the far road would be found by its
    // id, however distant the POI is.
    poi->road = kernel::SPObjectRef();
    EXPECT_EQ(info->getNearestRoadElement(&road), kErrNoRoadNear);
    // `road` held the near road from the earlier call, so being empty shows that the failure
    // cleared it.
    EXPECT_FALSE(road);
}

TEST_F(POITest, LocationIsTheNearestRoadElseTheDeepestUnitHoldingThePoint) {
    const auto county = unit(6, u"Powiat");
    const auto town = unit(8, u"Gmina");
    unit(8, u"Druga gmina");
    const auto elsewhere = unit(9, u"Osiedle");
    // All four units are first put on the POI's position, then the last one, the only one of level
    // 9, is moved away. That leaves level 8 as the deepest match, with two candidates, of which
    // the one added first must win.
    for (auto& object : units) unitOf(object)->point = geometry::CPPointGeometry(10, 20);
    unitOf(units.back())->point = geometry::CPPointGeometry(4000, 20);
    (void)county;
    (void)elsewhere;

    auto poi = CPSmartPtr<TestPOI>(new TestPOI);
    CPSmartPtr<CPObject> found;
    ASSERT_EQ(poi->getLocationObject(&found), S_OK);
    data::IDObject_t id = 0;
    found->getId(&id);
    EXPECT_EQ(id, town) << "the first unit of the deepest level holding the point";

    roadtest::SketchRoadCache roads;
    // The road passes 20 units from the POI. Once its cache is installed the road takes
    // precedence, although the units still match.
    auto* road = roads.addRoad({{0, 0}, {100, 0}});
    roadtest::InstalledCache installed(roads);
    ASSERT_EQ(poi->getLocationObject(&found), S_OK);
    EXPECT_EQ(found.get(), static_cast<CPObject*>(road));
}
