/*
 * Exercises drawing lines, circles, areas and names through their class descriptors, their
 * interface answers and their data. Memory shapes are filled by setters and, for lines, must pass
 * validate before they can be read. Drawing names are instead decoded from record bytes that
 * nameRecord lays out, and they find their objects by id. Tests without the fixture open no data
 * file, so such lookups fail there; DrawingNameInMemory sets up the object cache and adds real
 * lines, so the same references resolve. In most tests a smart pointer filled by getInterface
 * holds the object, while a raw pointer gives access to the concrete class.
 */
#include "features/drawing_objects.h"
#include "feature_fakes.h"
#include "features/drawing_storage.h"

#include "data/memory_cache.h"
#include "data/object_cache.h"
#include "geometry/point_geometry.h"
#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;
using namespace features;

namespace {

/// A data-file drawing name over bytes the test lays out.
using TestDrawingName = featuretest::RecordOf<CPKVDFDrawingNameImplementation>;

// Writes the lowest byte first. The value is made unsigned before the shift so that negative
// coordinates give well-defined bytes: -100 is 0xFFFFFF9C and is stored as 9C FF FF FF.
void put32(std::vector<std::uint8_t>& bytes, std::int32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}

/// A name record: list offset, name offset, bounds, then the list when any.
std::vector<std::uint8_t> nameRecord(const std::vector<data::IDObject_t>& named, int storedCount = -1) {
    std::vector<std::uint8_t> bytes = {0x00};
    // The fixed part takes 1 + 2 + 3 + 16 = 22 bytes, and the offset counts from byte 1, hence 21.
    // A stored count of -1 means "use the real size". Any count from 0 up forces a list to be
    // written, so an empty list and no list at all are different records.
    const std::uint16_t listOffset = named.empty() && storedCount < 0 ? 0 : 21;  // from byte 1 to byte 22
    bytes.push_back(static_cast<std::uint8_t>(listOffset));
    bytes.push_back(static_cast<std::uint8_t>(listOffset >> 8));
    bytes.insert(bytes.end(), {0x34, 0x12, 0x05});  // name text at 0x051234
    put32(bytes, -100);
    put32(bytes, -200);
    put32(bytes, 300);
    put32(bytes, 400);
    if (listOffset != 0) {
        const int count = storedCount < 0 ? static_cast<int>(named.size()) : storedCount;
        bytes.push_back(static_cast<std::uint8_t>(count));
        bytes.push_back(static_cast<std::uint8_t>(count >> 8));
        for (data::IDObject_t id : named) {
            // Only the upper 24 bits of an id are stored, so the reader must take the low byte
            // from the name's own id. For example, 0x120307 becomes 0x1203 and is written as 03 12
            // 00. Named objects therefore have to share the low byte of the name that lists them.
            const std::uint32_t reference = id >> 8;
            bytes.insert(bytes.end(), {static_cast<std::uint8_t>(reference), static_cast<std::uint8_t>(reference >> 8),
                                       static_cast<std::uint8_t>(reference >> 16)});
        }
    }
    return bytes;
}

// Returns an unvalidated line that nobody holds yet. The caller has to take it through
// getInterface and call validate before reading any points.
CPMemDrawingLineImplementation* newLine(const std::vector<CPPOINT>& points) {
    auto* line = new CPMemDrawingLineImplementation();
    base::ignoreResult(line->setPointCount(static_cast<int>(points.size())),
                       "setup: the checks that follow see what it did");
    for (std::size_t i = 0; i < points.size(); ++i)
        base::ignoreResult(line->setPoint(static_cast<int>(i), points[i].x, points[i].y),
                           "setup: the checks that follow see what it did");
    return line;
}

}  // namespace

TEST(DrawingObjects, DescriptorsHangBelowTheirShapes) {
    const auto& line = CPDrawingLine::CPDrawingLineClass::instance();
    EXPECT_EQ(line.getClassId(), kClassDrawingLine);
    EXPECT_TRUE(line.isKindOf(&data::CPLine::CPLineClass::instance()));
    EXPECT_TRUE(line.isKindOf(&data::CPSpatialObject::CPSpatialObjectClass::instance()));
    EXPECT_FALSE(line.isKindOf(&data::CPArea::CPAreaClass::instance()));
    EXPECT_TRUE(CPDrawingArea::CPDrawingAreaClass::instance().isKindOf(&data::CPArea::CPAreaClass::instance()));
    EXPECT_TRUE(CPDrawingCircle::CPDrawingCircleClass::instance().isKindOf(&data::CPCircle::CPCircleClass::instance()));
    EXPECT_FALSE(CPDrawingName::CPDrawingNameClass::instance().isKindOf(&data::CPLine::CPLineClass::instance()));
    // Starts as a junk non-null value, so the null seen afterwards must have been written by
    // createInstance. The call reports S_OK without giving an object, so the result code alone
    // does not tell a caller that something was created.
    data::CPObject* created = reinterpret_cast<data::CPObject*>(1);
    EXPECT_EQ(CPDrawingName::CPDrawingNameClass::instance().createInstance(&created), S_OK);
    EXPECT_EQ(created, nullptr);
}

TEST(DrawingObjects, MemoryLineIsUsableOnlyWhenEveryPointIsSet) {
    CPSmartPtr<CPObject> held;
    auto* line = new CPMemDrawingLineImplementation();
    // Nothing here deletes the line. The smart pointer holds the object, and the raw pointer is a
    // typed way in that is good only as long as that holder lives.
    base::ignoreResult(line->getInterface(&held), "setup: the checks that follow see what it did");
    ASSERT_EQ(line->setPointCount(3), S_OK);
    EXPECT_EQ(line->setPoint(0, 1, 2), S_OK);
    EXPECT_EQ(line->setPoint(2, 5, 6), S_OK);
    // With a count of 3 the valid indices are 0 to 2, so one below and one past the end are both
    // refused.
    EXPECT_EQ(line->setPoint(-1, 0, 0), E_FAIL);
    EXPECT_EQ(line->setPoint(3, 0, 0), E_FAIL);
    // Point 1 is still unset. Until it is filled and validate succeeds, even the point count is
    // withheld, and the geometry is null instead of a partly filled shape.
    EXPECT_EQ(line->validate(), E_FAIL);
    int count = 0;
    EXPECT_EQ(line->getPointCount(&count), E_FAIL);
    EXPECT_EQ(line->getGeometry(), nullptr);
    EXPECT_EQ(line->setPoint(1, 3, 4), S_OK);
    ASSERT_EQ(line->validate(), S_OK);
    EXPECT_EQ(line->getPointCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(line->getGeometry(), line->getPolyline());
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    // Bounds cover the points (1, 2), (3, 4) and (5, 6), so the smallest x is 1 and the largest y
    // is 6.
    ASSERT_EQ(line->getBounds(&min, &max), S_OK);
    int x = 0;
    int y = 0;
    base::ignoreResult(min.getX(&x), "setup: the checks that follow see what it did");
    base::ignoreResult(max.getY(&y), "setup: the checks that follow see what it did");
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 6);

    // A new point count makes it invalid again.
    ASSERT_EQ(line->setPointCount(4), S_OK);
    EXPECT_EQ(line->getGeometry(), nullptr);
    EXPECT_EQ(line->getBounds(&min, &max), E_FAIL);
    const CPPOINT* points = nullptr;
    EXPECT_EQ(line->getPoints(nullptr, &points, &count), E_FAIL);

    // One point is never a line, set or not.
    ASSERT_EQ(line->setPointCount(1), S_OK);
    ASSERT_EQ(line->setPoint(0, 7, 7), S_OK);
    EXPECT_EQ(line->validate(), E_FAIL);
}

TEST(DrawingObjects, MemoryLineCopiesPointsBothWays) {
    // An even and an odd count, since a reversal has a middle point only in the odd case: with
    // five points, (2, 20) must stay in place.
    for (int n : {4, 5}) {
        std::vector<CPPOINT> points;
        for (int i = 0; i < n; ++i) points.push_back({i, 10 * i});
        CPSmartPtr<CPObject> held;
        CPMemDrawingLineImplementation* line = newLine(points);
        base::ignoreResult(line->getInterface(&held), "setup: the checks that follow see what it did");
        ASSERT_EQ(line->validate(), S_OK);
        std::vector<CPPOINT> copy(n);
        int count = 0;
        // The caller supplies a buffer large enough for all points, and true asks for them last to
        // first. The forward copy below reuses the buffer, so leftovers of the reversed order
        // would be noticed.
        ASSERT_EQ(line->copyPoints(copy.data(), &count, true), S_OK);
        EXPECT_EQ(count, n);
        EXPECT_EQ(copy, std::vector<CPPOINT>(points.rbegin(), points.rend()));
        ASSERT_EQ(line->copyPoints(copy.data(), &count, false), S_OK);
        EXPECT_EQ(copy, points);
    }
}

TEST(DrawingObjects, MemoryCircle) {
    CPSmartPtr<CPObject> held;
    auto* circle = new CPMemDrawingCircleImplementation();
    base::ignoreResult(circle->getInterface(&held), "setup: the checks that follow see what it did");
    EXPECT_EQ(circle->validate(), E_FAIL);
    EXPECT_EQ(circle->getCircle(), nullptr);
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    EXPECT_EQ(circle->getBounds(&min, &max), E_FAIL);
    ASSERT_EQ(circle->setCircle(10, 20, 5), S_OK);
    EXPECT_EQ(circle->validate(), S_OK);
    ASSERT_NE(circle->getCircle(), nullptr);
    EXPECT_EQ(circle->getGeometry(), circle->getCircle());
    // A negative radius is not reported as an error. The call returns S_OK and the earlier radius
    // of 5 stays, so a caller who needs to know must read the radius back.
    ASSERT_EQ(circle->setCircle(0, 0, -3), S_OK);
    int radius = 0;
    base::ignoreResult(circle->getCircle()->getRadius(&radius), "setup: the checks that follow see what it did");
    EXPECT_EQ(radius, 5);
}

TEST(DrawingObjects, InterfaceAnswersFollowTheClassChains) {
    CPSmartPtr<CPObject> lineHeld;
    auto* line = new CPMemDrawingLineImplementation();
    base::ignoreResult(line->getInterface(&lineHeld), "setup: the checks that follow see what it did");
    CPSmartPtr<CPObject> nameHeld;
    auto* name = new TestDrawingName(nameRecord({}), 0x20000u | 3);
    base::ignoreResult(name->getInterface(&nameHeld), "setup: the checks that follow see what it did");

    // Each row pairs an interface id with the exact base-class pointer expected for it. With
    // several bases these addresses can differ inside one object, so every cast names the base
    // that the id stands for, and whoever receives the void pointer must cast it back to that same
    // base.
    struct Case {
        CPObject* object;
        std::uint16_t id;
        void* expected;  // null: refused
    };
    // An address that is only compared, not dereferenced. It tells an output left untouched apart
    // from one set to null.
    void* const sentinel = reinterpret_cast<void*>(0x1234);
    const Case cases[] = {
        {lineHeld.get(), 144, static_cast<data::CPObjectImplementation*>(line)},
        {lineHeld.get(), 146, static_cast<data::CPObjectImplementation*>(line)},
        {lineHeld.get(), 387, static_cast<data::CPObjectImplementation*>(line)},
        {lineHeld.get(), 147, static_cast<CPDrawingLine*>(line)},
        {lineHeld.get(), 294, static_cast<CPDrawingLine*>(line)},
        {lineHeld.get(), 401, static_cast<CPDrawingLine*>(line)},
        {lineHeld.get(), 442, static_cast<IPSelectable*>(line)},
        {lineHeld.get(), 386, static_cast<IPMemDrawingObject*>(line)},
        {lineHeld.get(), 295, nullptr},
        {lineHeld.get(), 145, nullptr},
        {nameHeld.get(), 145, static_cast<data::CPObjectImplementation*>(name)},
        {nameHeld.get(), 405, static_cast<data::CPObjectImplementation*>(name)},
        {nameHeld.get(), 404, static_cast<CPDrawingName*>(name)},
        {nameHeld.get(), 292, static_cast<CPDrawingName*>(name)},
        {nameHeld.get(), 442, static_cast<IPSelectable*>(name)},
        {nameHeld.get(), 386, nullptr},
        {nameHeld.get(), 294, nullptr},
    };
    for (const Case& c : cases) {
        void* out = sentinel;
        const HRESULT hr = c.object->queryInterface(c.id, &out);
        if (c.expected) {
            EXPECT_EQ(hr, S_OK) << c.id;
            EXPECT_EQ(out, c.expected) << c.id;
        } else {
            EXPECT_EQ(hr, E_FAIL) << c.id;
            // Lines leave the pointer alone, names clear it.
            EXPECT_EQ(out, c.object == lineHeld.get() ? sentinel : nullptr) << c.id;
        }
    }

    void* selectable = nullptr;
    // The selectable interface is a separate base, so getObject is the way back from it. It must
    // lead to the very object that was queried, not to a copy.
    ASSERT_EQ(lineHeld->queryInterface(kClassSelectable, &selectable), S_OK);
    CPSmartPtr<CPObject> back;
    ASSERT_EQ(static_cast<IPSelectable*>(selectable)->getObject(&back), S_OK);
    EXPECT_EQ(back.get(), lineHeld.get());
}

TEST(DrawingObjects, DataFileNameReadsItsRecord) {
    // All three ids end in 7, the data file number, and differ in the bits above it. Written out,
    // this one is 0xA0207.
    const data::IDObject_t own = (5u << 17) | (2u << 8) | 7u;
    const data::IDObject_t a = (9u << 17) | (1u << 8) | 7u;
    const data::IDObject_t b = (9u << 17) | (3u << 8) | 7u;
    CPSmartPtr<CPObject> held;
    auto* name = new TestDrawingName(nameRecord({a, b}), own);
    base::ignoreResult(name->getInterface(&held), "setup: the checks that follow see what it did");

    data::IDObject_t id = 0;
    EXPECT_EQ(*held->getId(&id), own);
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    ASSERT_EQ(static_cast<data::CPSpatialObject*>(held.get())->getBounds(&min, &max), S_OK);
    int v[4] = {};
    base::ignoreResult(min.getX(&v[0]), "setup: the checks that follow see what it did");
    base::ignoreResult(min.getY(&v[1]), "setup: the checks that follow see what it did");
    base::ignoreResult(max.getX(&v[2]), "setup: the checks that follow see what it did");
    base::ignoreResult(max.getY(&v[3]), "setup: the checks that follow see what it did");
    EXPECT_EQ(std::vector<int>(v, v + 4), (std::vector<int>{-100, -200, 300, 400}));

    // No data file 7 is open: the objects cannot be fetched and the name is empty.
    CPObjectList objects;
    // The two references are read from the record, but fetching the first already fails, so the
    // list stays empty. The geometry is null for the same reason, as a name takes its shape from
    // its first object.
    EXPECT_EQ(name->getNamedObjects(objects), E_FAIL);
    EXPECT_EQ(objects.getSize(), 0u);
    EXPECT_EQ(name->getGeometry(), nullptr);
    std::u16string buffer = u"keep";
    EXPECT_EQ(name->getName(buffer.data(), 5), E_FAIL);
    // Filled again because the buffer was just handed to getName. Unlike getName, getDisplayName
    // reports S_OK here although it leaves the buffer as it was, so success does not mean that
    // text was written.
    buffer = u"keep";
    EXPECT_EQ(held->getDisplayName(buffer.data(), 5), S_OK);
    EXPECT_EQ(buffer, u"keep");
}

TEST(DrawingObjects, NameWithoutNamedObjects) {
    // Two ways to name nothing: a list offset of 0, and a list whose count is 0. Both must behave
    // alike. Fetching all objects succeeds with an empty list, but asking for the first one fails
    // because there is none.
    for (const auto& record : {nameRecord({}), nameRecord({}, 0)}) {
        CPSmartPtr<CPObject> held;
        auto* name = new TestDrawingName(record, 0x20007u);
        base::ignoreResult(name->getInterface(&held), "setup: the checks that follow see what it did");
        CPObjectList objects;
        EXPECT_EQ(name->getNamedObjects(objects), S_OK);
        EXPECT_EQ(objects.getSize(), 0u);
        CPSmartPtr<CPObject> first;
        EXPECT_EQ(name->getFirstNamedObject(&first), E_FAIL);
        EXPECT_FALSE(first);
        EXPECT_EQ(name->getGeometry(), nullptr);
    }
}

namespace {

// Gives the tests a working object cache that runs on a hand-driven clock.
class DrawingNameInMemory : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock goes in before the cache is set up, and the drawing classes are registered
        // before any test asks the manager to create one of them.
        platform::setClock(&clock);
        clock.advance(1000);
        base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
        ASSERT_EQ(data::initMemoryCache(), S_OK);
        ASSERT_EQ(registerDrawingObjectClasses(), S_OK);
    }
    void TearDown() override {
        // The cache is destroyed while the clock is still installed. The clock pointer is then
        // cleared, because it refers to a fixture member that is about to go away.
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        platform::setClock(nullptr);
    }

    CPSmartPtr<CPObject> makeLine(const std::vector<CPPOINT>& points) {
        CPSmartPtr<CPObject> object;
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns one. The null check below therefore has to stop the helper by
        // hand.
        EXPECT_EQ(manager->createObject(kClassMemDrawingLine, &object, 7001, nullptr), S_OK);
        if (!object) return object;
        void* impl = nullptr;
        base::ignoreResult(object->queryInterface(kClassMemDrawingLine, &impl),
                           "setup: the checks that follow see what it did");
        // The interface was given out as a CPObjectImplementation pointer, so the void pointer
        // must return to that type first. Casting straight to the concrete class would skip any
        // address adjustment between the two.
        auto* line = static_cast<CPMemDrawingLineImplementation*>(static_cast<data::CPObjectImplementation*>(impl));
        base::ignoreResult(line->setPointCount(static_cast<int>(points.size())),
                           "setup: the checks that follow see what it did");
        for (std::size_t i = 0; i < points.size(); ++i)
            base::ignoreResult(line->setPoint(static_cast<int>(i), points[i].x, points[i].y),
                               "setup: the checks that follow see what it did");
        EXPECT_EQ(line->validate(), S_OK);
        // Adding the line to the manager is what lets a drawing name find it later by id, so it is
        // done only after the points are complete.
        EXPECT_EQ(manager->addObject(object), S_OK);
        return object;
    }

    platform::ManualClock clock;
    data::CPObjectCache* manager = nullptr;
};

}  // namespace

TEST_F(DrawingNameInMemory, NamedObjectsAreFetchedInOrderUntilOneFails) {
    CPSmartPtr<CPObject> first = makeLine({{0, 0}, {10, 0}});
    CPSmartPtr<CPObject> second = makeLine({{5, 5}, {6, 6}, {7, 9}});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getFeatureCode(), 7001);
    data::IDObject_t a = 0;
    data::IDObject_t b = 0;
    first->getId(&a);
    second->getId(&b);
    // Keeps the low byte of a real line's id, the part a record cannot store, and pairs it with
    // upper bits that belong to neither line.
    const data::IDObject_t missing = (a & 0xFFu) | (0x7FF0u << 17) | (1u << 8);

    CPSmartPtr<CPObject> held;
    auto* name = new TestDrawingName(nameRecord({b, missing, a}), (1u << 17) | (1u << 8) | (a & 0xFFu));
    base::ignoreResult(name->getInterface(&held), "setup: the checks that follow see what it did");

    CPSmartPtr<CPObject> fetched;
    ASSERT_EQ(name->getFirstNamedObject(&fetched), S_OK);
    EXPECT_EQ(fetched.get(), second.get());
    // The name's shape is that of its first named object.
    EXPECT_EQ(name->getGeometry(), static_cast<data::CPSpatialObject*>(second.get())->getGeometry());

    CPObjectList objects;
    // The order in the record is b, missing, a. Fetching stops at the missing one, so the list
    // keeps the second line and does not reach the first, though that one exists. A failure can
    // thus leave a partly filled list behind.
    EXPECT_EQ(name->getNamedObjects(objects), E_FAIL);
    ASSERT_EQ(objects.getSize(), 1u);
    EXPECT_EQ(objects[0].get(), second.get());
}

TEST(DrawingObjects, ListCountPastTheRecordKeepsTheReferencesThere) {
    CPSmartPtr<CPObject> held;
    // The record claims 500 references, which would need 1500 bytes, but holds a single one of 3
    // bytes. The reader has to limit the count by the record's length.
    auto* name = new TestDrawingName(nameRecord({0x300u | 7u}, 500), 0x20007u);
    base::ignoreResult(name->getInterface(&held), "setup: the checks that follow see what it did");
    CPSmartPtr<CPObject> first;
    // One reference is really there; no data file 7 is open, so the fetch fails.
    EXPECT_TRUE(base::failed(name->getFirstNamedObject(&first)));
    CPObjectList objects;
    EXPECT_EQ(name->getNamedObjects(objects), E_FAIL);
}
