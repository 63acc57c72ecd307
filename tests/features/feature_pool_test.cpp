// Where drawing objects, POIs and administrative units get their memory: in
// the device program from one pool per class, in the PC manager from the heap.

#include "base/memory/block_memory.h"
#include "config/flavour.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_test_file.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "features/admin_unit.h"
#include "features/drawing_file_shapes.h"
#include "features/drawing_storage.h"
#include "features/multi_poi.h"
#include "features/poi_storage.h"
#include "features/user_poi.h"
#include "geometry/registration.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

using base::CPSmartPtr;
using base::S_OK;
using data::CPObject;
using namespace features;

namespace {

// What the tests need to know of one class: its name for messages, the descriptor that creates it
// and the pool it should use. The pointers are borrowed.
struct PooledClass {
    const char* name;
    const data::CPObjectImplementationClass* descriptor;
    base::CPObjectPoolBase* pool;
};

// Builds the three values from one class name. It relies on a nested descriptor type named after
// the class with "Class" added, and on a static objectPool().
#define POOLED_CLASS(T) \
    PooledClass { #T, &T::T##Class::instance(), &T::objectPool() }

// The pool tests loop over this list, so a newly pooled class is covered by them once it is added
// here.
std::vector<PooledClass> pooledClasses() {
    return {
        POOLED_CLASS(CPKVDFRegularDrawingLineImplementation),
        POOLED_CLASS(CPKVDFRegularDrawingAreaImplementation),
        POOLED_CLASS(CPKVDFPDADrawingLineImplementation),
        POOLED_CLASS(CPKVDFPDADrawingAreaImplementation),
        POOLED_CLASS(CPK3DrawingLineImpl),
        POOLED_CLASS(CPK3DrawingAreaImpl),
        POOLED_CLASS(CPKVDFDrawingNameImplementation),
        POOLED_CLASS(CPKVDFPDADrawingNameImplementation),
        POOLED_CLASS(CPK3DrawingNameImpl),
        POOLED_CLASS(CPMemDrawingLineImplementation),
        POOLED_CLASS(CPMemDrawingCircleImplementation),
        POOLED_CLASS(CPKVDFRegularPOIImplementation),
        POOLED_CLASS(CPKVDFPDAPOIImplementation),
        POOLED_CLASS(CPK3POIImpl),
        POOLED_CLASS(CPKVDFMultiPOIImplementation),
        POOLED_CLASS(CPKVDFPDAMultiPOIImplementation),
        POOLED_CLASS(CPK3MultiPOIImpl),
        POOLED_CLASS(CPRWRegularPOIImplementation),
        POOLED_CLASS(CPKVDFAdminUnitImplementation),
        POOLED_CLASS(CPKVDFPDAAdminUnitImplementation),
        POOLED_CLASS(CPK3AdminUnitImpl),
    };
}

#undef POOLED_CLASS

/// Creates an object through its descriptor and holds it by its interface.
CPSmartPtr<CPObject> create(const PooledClass& c) {
    // Stays null if creation fails; the function then returns an empty pointer, which callers
    // check.
    data::CPObjectImplementation* made = nullptr;
    EXPECT_EQ(c.descriptor->createInstance(&made), S_OK) << c.name;
    CPSmartPtr<CPObject> held;
    if (made != nullptr) base::ignoreResult(made->getInterface(&held), "setup: the checks that follow see what it did");
    return held;
}

// Three objects must fit in one block of the class's pool, and the block must be given back once
// the last of them is gone.
TEST(FeaturePools, OnTheDeviceEachClassTakesAndGivesBackItsOwnPool) {
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    for (const PooledClass& c : pooledClasses()) {
        EXPECT_STREQ(c.pool->name(), c.name);
        // The counts below are absolute, so an object left over from earlier would spoil them;
        // hence the stop here.
        ASSERT_EQ(c.pool->elementsInUse(), 0u) << c.name;
        std::vector<CPSmartPtr<CPObject>> held;
        for (int i = 0; i < 3; ++i) held.push_back(create(c));
        ASSERT_TRUE(held.back()) << c.name;
        EXPECT_EQ(c.pool->elementsInUse(), 3u) << c.name;
        EXPECT_EQ(c.pool->blockCount(), 1u) << c.name;
        // Only its own pool moved: no other class counted these objects.
        for (const PooledClass& other : pooledClasses()) {
            if (other.pool == c.pool) continue;
            EXPECT_EQ(other.pool->elementsInUse(), 0u) << c.name << " " << other.name;
        }
        // The vector holds the only references, so clearing it destroys the three objects.
        held.clear();
        EXPECT_EQ(c.pool->elementsInUse(), 0u) << c.name;
        EXPECT_EQ(c.pool->blockCount(), 0u) << c.name;
    }
}

// An object must remember where its memory came from: the flavour in force at its release may
// differ from the one at its creation.
TEST(FeaturePools, ThePcKeepsTheHeapAndEachObjectGoesBackWhereItCameFrom) {
    for (const PooledClass& c : pooledClasses()) {
        CPSmartPtr<CPObject> fromHeap;
        {
            // The inner scope ends the PC flavour before the device flavour is set for the second
            // object.
            kernel::ScopedFlavour pc(kernel::FlavourKind::pc);
            fromHeap = create(c);
        }
        ASSERT_TRUE(fromHeap) << c.name;
        EXPECT_EQ(c.pool->elementsInUse(), 0u) << c.name;
        kernel::ScopedFlavour device(kernel::FlavourKind::device);
        CPSmartPtr<CPObject> pooled = create(c);
        EXPECT_EQ(c.pool->elementsInUse(), 1u) << c.name;
        fromHeap = nullptr;  // released under the other flavour, to the heap
        EXPECT_EQ(c.pool->elementsInUse(), 1u) << c.name;
        // Set on top of the device flavour and undone before it, since locals are destroyed in
        // reverse order.
        kernel::ScopedFlavour pc(kernel::FlavourKind::pc);
        // Created in the pool and released under the PC flavour: the count falls from 1 to 0, so
        // it went back to the pool.
        pooled = nullptr;
        EXPECT_EQ(c.pool->elementsInUse(), 0u) << c.name;
    }
}

void* refuse(size_t) { return nullptr; }
// Blocks can still be handed back while new ones are refused, so this half does real work. It uses
// free, which fits memory obtained from malloc.
void releaseBlock(void* block) { std::free(block); }

/// Makes the pools' block memory run out for the life of the value.
class NoPoolMemory {
public:
    // Installing an allocator returns the one it replaces, which the destructor puts back.
    NoPoolMemory() : m_previous(base::setBlockAllocator({&refuse, &releaseBlock})) {}
    ~NoPoolMemory() { base::setBlockAllocator(m_previous); }

private:
    base::BlockAllocator m_previous;
};

TEST(FeaturePools, AnExhaustedPoolCreatesNothingAndSaysSo) {
    for (const PooledClass& c : pooledClasses()) {
        // The pools must hold no blocks at this point. The first object then needs a new block,
        // and that request is refused.
        NoPoolMemory exhausted;
        data::CPObjectImplementation* made = nullptr;
        {
            kernel::ScopedFlavour device(kernel::FlavourKind::device);
            EXPECT_EQ(c.descriptor->createInstance(&made), base::E_OUTOFMEMORY) << c.name;
            EXPECT_EQ(made, nullptr) << c.name;
            EXPECT_EQ(c.pool->blockCount(), 0u) << c.name;
        }
        // The heap of the PC does not depend on the pools.
        kernel::ScopedFlavour pc(kernel::FlavourKind::pc);
        ASSERT_TRUE(create(c)) << c.name;
    }
}

/// A data-file POI at (3, 4) over a record of its own.
class RecordPOI : public CPKVDFRegularPOIImplementation {
public:
    // The bytes have a default initializer, so they exist before the constructor body passes their
    // address to init.
    RecordPOI() { init(m_bytes.data(), (2u << 17) | (1u << 8) | 9u); }

protected:
    base::ByteView getRecordBytes() override { return base::ByteView(m_bytes.data(), m_bytes.size()); }

private:
    // Bytes 1 to 4 hold 3 and bytes 5 to 8 hold 4, lowest byte first; these are the coordinates.
    std::vector<std::uint8_t> m_bytes = {0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
};

// copyFrom needs a pool element for the snapshot. The test fills the pool and refuses new blocks,
// so the copy must fail, and then repeats the call with memory available.
TEST(FeaturePools, AUserCopyWithoutRoomForItsSnapshotFails) {
    geometry::registerGeometryClasses();
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    CPSmartPtr<CPObject> sourceHeld;
    auto* source = new RecordPOI();
    base::ignoreResult(source->getInterface(&sourceHeld), "setup: the checks that follow see what it did");
    // Fill the user POIs' pool to the last element of its blocks.
    auto& pool = CPRWRegularPOIImplementation::objectPool();
    std::vector<CPSmartPtr<CPObject>> held;
    CPRWRegularPOIImplementation* copy = nullptr;
    // A pool without blocks also has no free elements, so the null check forces the first pass.
    // After that the loop runs until the current blocks are full.
    while (copy == nullptr || pool.freeElements() != 0) {
        copy = new CPRWRegularPOIImplementation();
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks): the smart pointer below takes the object
        ASSERT_NE(copy, nullptr);
        // The slot is added first so that getInterface can write the reference straight into the
        // vector.
        held.emplace_back();
        base::ignoreResult(copy->getInterface(&held.back()), "setup: the checks that follow see what it did");
    }
    {
        NoPoolMemory exhausted;
        EXPECT_EQ(copy->copyFrom(*source), base::E_OUTOFMEMORY);
    }
    // The same copy is used again, so the failed attempt must have left it usable.
    EXPECT_EQ(copy->copyFrom(*source), S_OK);  // with memory again the snapshot is made
    // The held copies plus one element for the snapshot.
    EXPECT_EQ(pool.elementsInUse(), held.size() + 1);
    held.clear();
    sourceHeld = nullptr;
}

// An earlier-revision data file with a multi-POI that lists itself twice.
class DeviceDataFile : public ::testing::Test {
protected:
    // Packed into the object id and used again at registration; the two must match.
    static constexpr int kFileIndex = 43;

    // Describes a file with one region and one record, writes it, and registers the file and the
    // POI classes. The id is composed before the record, because the record refers to itself.
    void SetUp() override {
        base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
        data::CPKVDFCache::resetDataIni();
        kvdftest::FileSpec spec = kvdftest::earlySpec();
        spec.featureCodes = {{kFeatureCodeSummary, kClassK3MultiPOI, 1}};
        spec.strings = {""};
        kvdftest::RegionSpec region;
        region.rect = {0, 0, 5000, 5000};
        region.runs = {{kFeatureCodeSummary, 1}};
        group = data::kDeviceObjectIdLayout.compose(1, 1, kFileIndex);
        // 0xC8, 0x01 is one variable-length integer, 0x48 + (1 << 7) = 200; the 2 is the number of
        // references that follow.
        kvdftest::Bytes record = {0, 0, 0xC8, 0x01, 2};
        for (int i = 0; i < 2; ++i) {
            // A reference stores the upper three bytes of the id, lowest first; the low byte is
            // left out.
            record.push_back(static_cast<std::uint8_t>(group >> 8));
            record.push_back(static_cast<std::uint8_t>(group >> 16));
            record.push_back(static_cast<std::uint8_t>(group >> 24));
        }
        region.records = {record};
        region.objectRects = {{900, 950, 900, 950}};
        spec.regions = {region};
        kvdftest::LayerSpec layer;
        layer.codes = {kFeatureCodeSummary};
        layer.nodes = {{1, {0, 0, 5000, 5000}}};
        spec.layers = {layer};
        const auto host = folder / "device-pools.kvdf";
        const kvdftest::Bytes bytes = kvdftest::build(spec);
        // The stream is a temporary, so the file is closed at the end of this statement, before it
        // is registered.
        std::ofstream(host, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_EQ(data::CPKVDFCache::registerDataFile(platform::paths().fromHost(host).c_str(), kFileIndex), S_OK);
        ASSERT_EQ(registerPOIClasses(), S_OK);
    }
    // Also runs after a test that has already closed the files and destroyed the cache, so these
    // calls must bear repetition.
    void TearDown() override {
        data::CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
    }

    // A member, so the device flavour is in force before SetUp and until after TearDown.
    kernel::ScopedFlavour device{kernel::FlavourKind::device};
    testsupport::TempFolder folder;
    data::CPObjectCache* manager = nullptr;
    data::IDObject_t group = 0;
};

TEST_F(DeviceDataFile, FetchedObjectsLiveInTheirPoolUntilTheCacheLetsThemGo) {
    auto& pool = CPK3MultiPOIImpl::objectPool();
    CPSmartPtr<CPObject> object;
    ASSERT_EQ(manager->getObject(&group, &object), S_OK);
    EXPECT_EQ(pool.elementsInUse(), 1u);
    void* out = nullptr;
    ASSERT_EQ(object->queryInterface(kClassMultiPOI, &out), S_OK);
    CPObjectList members;
    ASSERT_EQ(static_cast<CPMultiPOI*>(out)->getMembers(members), S_OK);
    // The list keeps duplicates: one object named twice counts as two members.
    EXPECT_EQ(members.getSize(), 2u);
    EXPECT_EQ(pool.elementsInUse(), 1u);  // the members are the cached object itself
    // The list and the pointer are let go first, so that the cache is the last holder when it is
    // destroyed.
    members.removeAll();
    object = nullptr;
    data::CPKVDFCache::closeAllDataFiles();
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    EXPECT_EQ(pool.elementsInUse(), 0u);
    EXPECT_EQ(pool.blockCount(), 0u);
}

TEST_F(DeviceDataFile, AnExhaustedPoolFailsTheFetchAndKeepsNothing) {
    CPSmartPtr<CPObject> object;
    {
        NoPoolMemory exhausted;
        EXPECT_TRUE(base::failed(manager->getObject(&group, &object)));
        EXPECT_FALSE(object);
    }
    // Once memory is back the same object can be had.
    ASSERT_EQ(manager->getObject(&group, &object), S_OK);
    // A count of 1 shows that the failed fetch left no element behind.
    EXPECT_EQ(CPK3MultiPOIImpl::objectPool().elementsInUse(), 1u);
}

}  // namespace
