/*
 * Exercises the object model from the outside: packing and splitting ids, asking class descriptors
 * about kinds, querying interfaces, and walking a collection. Minimal classes answer the virtual
 * functions with fixed values or failures, so that what the tests see comes mostly from the base
 * classes' own defaults. Ids tie the parts together, since their low byte is the file index by
 * which a registered cache is found. The code page test works on the shared cache manager and
 * takes it down again, and the layout test switches the program flavour for its own scope.
 */
#include "config/flavour.h"
#include "data/data_errors.h"
#include "data/object.h"
#include "data/object_cache.h"
#include "data/shapes.h"
#include "fakes.h"
#include "geometry/point_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace data;
using datatest::FakeCache;

namespace {

/// The least point: fixed id and feature code, no shape of its own.
class TestPoint : public CPPoint {
public:
    explicit TestPoint(IDObject_t id) : m_id(id) {}
    std::uint16_t getFeatureCode() override { return 7; }
    // The id goes into the caller's storage and the same pointer comes back, so the call can be
    // used inside an expression; out must not be null.
    IDObject_t* getId(IDObject_t* out) override {
        *out = m_id;
        return out;
    }
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    // Fails without writing to either corner, so a caller has to check the result before it reads
    // them.
    HRESULT getBounds(geometry::CPPointGeometry*, geometry::CPPointGeometry*) override { return base::E_FAIL; }
    HRESULT getPosition(geometry::CPPOINT*) override { return base::E_FAIL; }
    geometry::CPPointGeometry* getPointGeometry() override { return nullptr; }

private:
    IDObject_t m_id;
};

// Reports id 0 and fails or returns null for its geometry, which is enough for tests that ask
// about class ids. It needs no constructor argument and can live on the stack.
class TestLine : public CPLine {
public:
    std::uint16_t getFeatureCode() override { return 8; }
    IDObject_t* getId(IDObject_t* out) override {
        *out = 0;
        return out;
    }
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    HRESULT getBounds(geometry::CPPointGeometry*, geometry::CPPointGeometry*) override { return base::E_FAIL; }
    geometry::CPPolylineGeometry* getPolyline() override { return nullptr; }
    HRESULT getPointCount(int*) override { return base::E_FAIL; }
    HRESULT copyPoints(geometry::CPPOINT*, int*, bool) override { return base::E_FAIL; }
    HRESULT getPoints(geometry::CPPOINT*, const geometry::CPPOINT**, int*) override { return base::E_FAIL; }
};

/// A named object: its display name stands for the part names as well.
class NamedPoint : public TestPoint {
public:
    // Low byte 3 is the file index; the 1 above it is the rest of the id.
    NamedPoint() : TestPoint(0x103) {}
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override {
        const std::u16string name = u"Rynek";
        // The limit counts the terminator: the five letters need room for six, so 16 succeeds
        // while 3 fails before anything is written here.
        if (maxLength <= name.size()) return base::E_FAIL;
        name.copy(text, name.size());
        // The string's copy() writes no terminator, so it is added by hand; the check above has
        // kept this position inside the buffer.
        text[name.size()] = 0;
        return base::S_OK;
    }
};

}  // namespace

TEST(ObjectId, StoredReferencesTakeTheFileIndexOfTheirFile) {
    struct Case {
        unsigned char bytes[3];
        unsigned char fileIndex;
        IDObject_t id;
    };
    // The three bytes are read lowest first and moved up by eight bits, and the file index fills
    // the low byte: 34 12 56 gives 0x561234, then 0x56123400. Three zero bytes mean no object, so
    // the result stays 0 and does not become 9.
    const Case cases[] = {
        {{0x00, 0x00, 0x00}, 9, 0}, {{0x01, 0x00, 0x00}, 3, 0x103}, {{0x34, 0x12, 0x56}, 0, 0x56123400}};
    for (const Case& c : cases) EXPECT_EQ(unpackObjectId(c.bytes, c.fileIndex), c.id);
}

TEST(ObjectId, TheTwoProgramsSplitRegionAndSlotTheirOwnWay) {
    // The PC layout keeps the slot in nine bits below the region: 1 * 512 + 1 is 0x201, and file
    // index 240 (0xF0) follows as the low byte.
    EXPECT_EQ(kPcObjectIdLayout.compose(1, 1, 240), 0x201F0u);
    EXPECT_EQ(kDeviceObjectIdLayout.compose(1, 1, 240), 0x8001F0u);
    // On the device the region takes the lower 15 bits and the slot lies above: 7 * 32768 + 5 is
    // 0x38005, followed by file index 3.
    EXPECT_EQ(kDeviceObjectIdLayout.compose(5, 7, 3), 0x3800503u);
    // The largest region (15 bits) and slot (9 bits) together fill the upper 24 bits, so an
    // overlap between the fields would show when they are split again.
    const IDObject_t id = kPcObjectIdLayout.compose(32767, 511, 239);
    EXPECT_EQ(kPcObjectIdLayout.regionOf(id), 32767);
    EXPECT_EQ(kPcObjectIdLayout.slotOf(id), 511);
    EXPECT_EQ(fileIndexOf(id), 239);
    EXPECT_EQ(kDeviceObjectIdLayout.regionOf(0x3800503u), 5);
    EXPECT_EQ(kDeviceObjectIdLayout.slotOf(0x3800503u), 7);

    EXPECT_EQ(&objectIdLayout(), &kPcObjectIdLayout);
    // Has to be a named local: a temporary would end with this statement, before the next check.
    // The PC default is checked first because the guard changes what objectIdLayout() returns.
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    EXPECT_EQ(&objectIdLayout(), &kDeviceObjectIdLayout);
}

TEST(ClassDescriptors, KindsFollowTheParentChainNotTheClassHierarchy) {
    const CPObjectClass& object = CPObjectClass::instance();
    const CPObjectClass& spatial = CPSpatialObject::CPSpatialObjectClass::instance();
    EXPECT_TRUE(CPLine::CPLineClass::instance().isKindOf(&object));
    EXPECT_TRUE(CPLine::CPLineClass::instance().isKindOf(&spatial));
    // The chain of an aggregate or a complex reaches the object root without passing the spatial
    // descriptor, unlike that of a line.
    EXPECT_FALSE(CPAggregate::CPAggregateClass::instance().isKindOf(&spatial));
    EXPECT_FALSE(CPComplex::CPComplexClass::instance().isKindOf(&spatial));
    EXPECT_TRUE(CPAggregate::CPAggregateClass::instance().isKindOf(&object));
    // The relation runs from child to ancestor only, so the root is no kind of its descendants.
    EXPECT_FALSE(object.isKindOf(&spatial));
    EXPECT_FALSE(CPPoint::CPPointClass::instance().isKindOf(&CPLine::CPLineClass::instance()));

    const CPObjectImplementationClass& root = CPObjectImplementationClass::instance();
    // A descriptor counts as a kind of itself.
    EXPECT_TRUE(root.isKindOf(&root));
    EXPECT_FALSE(root.isKindOf(&CPMemoryObjectImplementation::CPMemoryObjectImplementationClass::instance()));
    EXPECT_TRUE(CPMemoryObjectImplementation::CPMemoryObjectImplementationClass::instance().isKindOf(&root));

    struct Id {
        // Held by reference so that the descriptor itself is asked; a copy as CPObjectClass would
        // slice the derived ones.
        const CPObjectClass& descriptor;
        int id;
    };
    const Id ids[] = {{object, 147},
                      {spatial, 292},
                      {CPPoint::CPPointClass::instance(), 293},
                      {CPLine::CPLineClass::instance(), 294},
                      {CPArea::CPAreaClass::instance(), 295},
                      {CPCircle::CPCircleClass::instance(), 298},
                      {CPAggregate::CPAggregateClass::instance(), 301},
                      {CPComplex::CPComplexClass::instance(), 305}};
    for (const Id& entry : ids) EXPECT_EQ(entry.descriptor.getClassId(), entry.id);
    EXPECT_EQ(root.getClassId(), 144);
}

TEST(ClassDescriptors, RootsRefuseToCreateAndInterfacesCreateNothing) {
    // A recognisable address that is never dereferenced. It tells a call that leaves the output
    // alone from one that writes null.
    CPObject* untouched = reinterpret_cast<CPObject*>(0x10);
    EXPECT_EQ(CPObjectClass::instance().createInstance(&untouched), kErrRootClassInstance);
    EXPECT_EQ(untouched, reinterpret_cast<CPObject*>(0x10));
    CPObjectImplementation* implementation = reinterpret_cast<CPObjectImplementation*>(0x10);
    EXPECT_EQ(CPObjectImplementationClass::instance().createInstance(&implementation), kErrRootClassInstance);
    EXPECT_EQ(implementation, reinterpret_cast<CPObjectImplementation*>(0x10));

    // Unlike the roots, an interface class reports success and still clears the output, so S_OK
    // alone does not promise an object.
    EXPECT_EQ(CPLine::CPLineClass::instance().createInstance(&untouched), base::S_OK);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(
        CPMemoryObjectImplementation::CPMemoryObjectImplementationClass::instance().createInstance(&implementation),
        base::S_OK);
    EXPECT_EQ(implementation, nullptr);

    EXPECT_EQ(datatest::StoredObject::Descriptor::instance().createInstance(&implementation), base::S_OK);
    ASSERT_NE(implementation, nullptr);  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks): its interface owns it
    // The count of 1 below is the reference held here. The raw implementation pointer adds none,
    // so its last use must come while this one is alive.
    base::CPSmartPtr<CPObject> made;
    base::ignoreResult(implementation->getInterface(&made), "setup: the checks that follow see what it did");
    EXPECT_EQ(made->getRefCount(), 1);
    EXPECT_TRUE(implementation->isImplementationKindOf(&CPObjectImplementationClass::instance()));
}

TEST(ObjectInterfaces, AnswerTheirListedClassIds) {
    base::CPSmartPtr<CPObject> point(new TestPoint(0));
    void* out = reinterpret_cast<void*>(0x10);
    // A point refuses its own class id yet answers the spatial one, whereas the line further down
    // answers both. Failure also overwrites the output with null.
    EXPECT_EQ(point->queryInterface(kClassPoint, &out), base::E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(point->queryInterface(kClassSpatialObject, &out), base::S_OK);
    // A void pointer has lost its type, so the address must be exactly that of the CPSpatialObject
    // part; the casts go through TestPoint to reach it.
    EXPECT_EQ(out, static_cast<CPSpatialObject*>(static_cast<TestPoint*>(point.get())));
    EXPECT_EQ(point->getClass(), &CPPoint::CPPointClass::instance());

    TestLine line;
    EXPECT_EQ(line.queryInterface(kClassLine, &out), base::S_OK);
    EXPECT_EQ(out, &line);
    EXPECT_EQ(line.queryInterface(kClassSpatialObject, &out), base::S_OK);
    EXPECT_EQ(line.queryInterface(kClassArea, &out), base::E_FAIL);
    EXPECT_EQ(out, nullptr);
}

TEST(ObjectInterfaces, TextsWithoutAnswerAreEmptyAndPartNamesFallBackToTheName) {
    TestPoint nameless(0);
    // Starts with a letter, and is refilled before the later calls, so that an empty text proves
    // the failing call wrote the terminator.
    char16_t text[16] = {u'x', u'x'};
    EXPECT_EQ(nameless.getDisplayName(text, 16), base::E_FAIL);
    EXPECT_EQ(text[0], 0);
    text[0] = u'x';
    EXPECT_EQ(nameless.getDescription(text, 16), base::E_FAIL);
    EXPECT_EQ(text[0], 0);
    text[0] = u'x';
    EXPECT_EQ(nameless.getName(text, 16), base::E_FAIL);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(nameless.queryFlag(), 1);

    NamedPoint named;
    // The part numbers 1, 3 and 4 make no difference here: the default falls back to
    // getDisplayName(), and its failure on a short buffer is passed on as well.
    EXPECT_EQ(named.getDisplayNameEx(text, 16, 1, 3, 4), base::S_OK);
    EXPECT_EQ(std::u16string(text), u"Rynek");
    EXPECT_EQ(named.getDisplayNameEx(text, 3, 0, -1, -1), base::E_FAIL);
}

TEST(ObjectInterfaces, CodePageComesFromTheRegisteredDataFile) {
    CPObjectCache* manager = nullptr;
    base::ignoreResult(getObjectCache(&manager), "setup: the checks that follow see what it did");
    FakeCache file(3, kPriorityDataFile);
    file.getProperties().codePage = 1257;
    file.getProperties().charset = 186;
    ASSERT_EQ(manager->addCache(&file), base::S_OK);

    // The low byte of 0x103 is 3, the index under which the file was registered; 0x104 asks for
    // index 4, finds nothing and gets the defaults.
    TestPoint inFile(0x103);
    EXPECT_EQ(inFile.getCodePage(), 1257);
    EXPECT_EQ(inFile.getCharset(), 186);
    TestPoint unregistered(0x104);
    EXPECT_EQ(unregistered.getCodePage(), 1250);
    EXPECT_EQ(unregistered.getCharset(), 0xEE);
    // A memory index asks no data file, even one registered there.
    FakeCache memory(240, kPriorityMemory);
    // Differs from the default 1250 expected below, so a lookup through index 240 would be
    // noticed.
    memory.getProperties().codePage = 1252;
    base::ignoreResult(manager->addCache(&memory), "setup: the checks that follow see what it did");
    TestPoint inMemory(0x2F0);
    EXPECT_EQ(inMemory.getCodePage(), 1250);
    EXPECT_EQ(inMemory.getCharset(), 0xEE);

    // Both caches are locals registered by address, so they leave the manager while they still
    // exist, and the manager is destroyed after them.
    base::ignoreResult(manager->removeCache(&file), "setup: the checks that follow see what it did");
    base::ignoreResult(manager->removeCache(&memory), "setup: the checks that follow see what it did");
    base::ignoreResult(destroyObjectCache(), "setup: the checks that follow see what it did");
}

namespace {

/// A point with a box, for the walk that hands out bounds.
class BoxedPoint : public TestPoint {
public:
    BoxedPoint() : TestPoint(0x201F0) {}
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        base::ignoreResult(min->setX(-5), "setup: the checks that follow see what it did");
        base::ignoreResult(min->setY(-6), "setup: the checks that follow see what it did");
        base::ignoreResult(max->setX(7), "setup: the checks that follow see what it did");
        base::ignoreResult(max->setY(8), "setup: the checks that follow see what it did");
        return base::S_OK;
    }
};

// Derives straight from CPObject and so has no bounds to offer, but shares feature code 7 with the
// points.
class PlainObject : public CPObject {
public:
    std::uint16_t getFeatureCode() override { return 7; }
    IDObject_t* getId(IDObject_t* out) override {
        *out = 0x202F0;
        return out;
    }
};

/// Hands out its objects one after the other, whatever the code.
class ListCollection : public CPObjectCollection {
public:
    std::vector<base::CPSmartPtr<CPObject>> objects;
    int getFirstPosition() override { return objects.empty() ? 0 : 1; }
    // Positions count from 1, and 0 marks the end. With two objects the cursor goes 1, 2, 0, and a
    // further call fails without touching out.
    HRESULT getNextOfFeatureCode(SPCollectionPos* it, base::CPSmartPtr<CPObject>* out) override {
        if (it->position <= 0 || it->position > static_cast<int>(objects.size())) return base::E_FAIL;
        *out = objects[static_cast<std::size_t>(it->position - 1)];
        it->position = it->position < static_cast<int>(objects.size()) ? it->position + 1 : 0;
        return base::S_OK;
    }
    HRESULT getNext(int*, base::CPSmartPtr<CPObject>*) override { return base::E_FAIL; }
    HRESULT removeAt(int*) override { return base::E_FAIL; }
    using CPObjectCollection::findFirstOfFeatureCode;
    // This override would hide the base overloads of the same name; the using declaration keeps
    // the one with a filter callable.
    HRESULT findFirstOfFeatureCode(SPCollectionPos* it, std::uint16_t code) override {
        it->featureCode = code;
        it->position = getFirstPosition();
        return base::S_OK;
    }
    int getFirstFeatureCodePosition() override { return 0; }
    std::uint16_t getNextFeatureCode(int* position) override {
        *position = 0;
        return 0;
    }
    // Success with valid set to false means there is no extent; the rectangle is left unwritten.
    HRESULT getExtent(CPRECT*, bool* valid) override {
        *valid = false;
        return base::S_OK;
    }
    int getRegionKey() override { return 0; }
};

}  // namespace

TEST(ObjectCollections, BoundsAreHandedOutOnlyForSpatialObjects) {
    ListCollection collection;
    collection.objects = {base::CPSmartPtr<CPObject>(new BoxedPoint()), base::CPSmartPtr<CPObject>(new PlainObject())};
    const base::SPDRect filter;
    // Neither the default rectangle nor the 100 moves the cursor here: it starts at the first
    // object.
    SPCollectionPos it = collection.findFirstOfFeatureCode(7, &filter, 100);
    EXPECT_EQ(it.featureCode, 7);
    EXPECT_EQ(it.position, 1);
    CPRECT box{1, 1, 1, 1};
    base::CPSmartPtr<CPObject> out;
    ASSERT_EQ(collection.getNextOfFeatureCodeWithBounds(&it, &out, &box), base::S_OK);
    EXPECT_EQ(box.minX, -5);
    EXPECT_EQ(box.minY, -6);
    EXPECT_EQ(box.maxX, 7);
    EXPECT_EQ(box.maxY, 8);
    // Reset so that leftovers of the first box cannot pass for an answer. The second object is not
    // spatial: the call still succeeds and hands it out, but leaves the box as it was.
    box = CPRECT{1, 1, 1, 1};
    ASSERT_EQ(collection.getNextOfFeatureCodeWithBounds(&it, &out, &box), base::S_OK);
    EXPECT_EQ(box.minX, 1);
    EXPECT_EQ(it.position, 0);
    // Begins at -1 to show that the call really writes 0. The default releases nothing, although
    // the collection holds two objects.
    int kept = -1;
    EXPECT_EQ(collection.releaseObjectsOfFeatureCode(7, nullptr, 0, &kept), 0);
    EXPECT_EQ(kept, 0);
    EXPECT_EQ(collection.getFileIndex(), -1);
    // 65541 is 2 * 32768 + 5.
    EXPECT_EQ(makeRegionKey(2, 5), 65541);
}
