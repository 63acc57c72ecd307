/*
 * Exercises the in-memory object cache through the cache manager, with a hand-driven clock in
 * place of system time. The fixture builds the manager, lets the memory cache register itself with
 * it and then registers two object classes. Tests put objects in through a helper that creates and
 * then adds them, and check ids, regions, notifications, expiry and the archive form. An id
 * carries file index, region and slot, so many expectations are exact id values. Manager and clock
 * are process-wide, so teardown destroys the one and resets the other, and a test that swaps the
 * clock or the flavour must put it back.
 */
#include "data/memory_cache.h"

#include "base/error.h"
#include "base/io/archive.h"
#include "base/io/mem_file.h"
#include "config/flavour.h"
#include "data/data_errors.h"
#include "fakes.h"
#include "metadata/obj_metadata_manager.h"
#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <vector>

using namespace data;
using base::CPSmartPtr;
using datatest::idOf;
using datatest::RecordingSubscriber;
using datatest::StoredObject;
using datatest::TransientObject;

namespace {

class MemoryCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock goes in before the caches exist, so the times they read come from it. It is a
        // fixture member, so a second SetUp within one test does not restart it but moves it on by
        // another 1000.
        platform::setClock(&clock);
        clock.advance(1000);  // a tick count of 0 means "never"
        base::ignoreResult(getObjectCache(&manager), "setup: the checks that follow see what it did");
        // A fatal failure here makes GoogleTest skip the test body, which would otherwise work
        // with a null cache pointer.
        ASSERT_EQ(initMemoryCache(), base::S_OK);
        ASSERT_EQ(getMemoryCache(&cache), base::S_OK);
        base::ignoreResult(manager->registerImplementationClass(&StoredObject::Descriptor::instance()),
                           "setup: the checks that follow see what it did");
        base::ignoreResult(manager->registerImplementationClass(&TransientObject::Descriptor::instance()),
                           "setup: the checks that follow see what it did");
        // StoredObject alone gets a creator. TransientObject has none, and the archive test
        // expects objects of that class to be left out of the stored form.
        base::registerClassCreator(datatest::kTestMemoryClass,
                                   [](void*) -> base::CPSerializableObject* { return new StoredObject(); });
    }
    void TearDown() override {
        base::ignoreResult(destroyObjectCache(), "setup: the checks that follow see what it did");
        // The clock is a member of the fixture, so the global pointer to it must be cleared before
        // the fixture is destroyed.
        platform::setClock(nullptr);
    }

    /// Creates and adds an object of the code; returns it.
    CPSmartPtr<CPObject> make(std::uint16_t code, std::uint16_t classId = datatest::kTestMemoryClass) {
        // The returned pointer is a reference besides the cache's own. A caller that drops it
        // leaves the object to the cache, which decides whether the PC purge may take it. If
        // creation fails, the test is marked failed and the pointer comes back empty.
        CPSmartPtr<CPObject> object;
        EXPECT_EQ(manager->createObject(classId, &object, code, nullptr), base::S_OK);
        if (object) {
            EXPECT_EQ(manager->addObject(object), base::S_OK);
        }
        return object;
    }

    platform::ManualClock clock;
    // Both pointers are borrowed: the fixture deletes neither, and after destroyObjectCache they
    // are stale until SetUp fetches them again.
    CPObjectCache* manager = nullptr;
    CPMemoryCache* cache = nullptr;
};

}  // namespace

TEST_F(MemoryCacheTest, RegistersAtTheFirstMemoryIndexWithItsPriority) {
    EXPECT_EQ(cache->getFileIndex(), 240);
    EXPECT_EQ(manager->getCache(240), cache);
    EXPECT_EQ(cache->getPriority(), 20);
    // 2147483647 is the largest 32-bit signed value, so the upper end of the scale band shuts out
    // no scale that fits an int.
    const SPCacheProperties& p = cache->getProperties();
    EXPECT_EQ(
        (std::vector<int>{p.firstFlag, p.secondValue, p.charset, p.codePage, p.thirdFlag, p.minScale, p.maxScale}),
        (std::vector<int>{1, 0, 238, 1250, 1, 0, 2147483647}));
    // Registering again keeps the one cache.
    ASSERT_EQ(initMemoryCache(), base::S_OK);
    EXPECT_EQ(manager->getCaches().getSize(), 1u);
}

TEST_F(MemoryCacheTest, HandsOutSlotsOneTo511ThenOpensTheNextRegion) {
    std::vector<IDObject_t> ids;
    // A region has slots 1 to 511, so 512 objects need two regions. Entry 510 is the 511th object
    // and fills slot 511 of region 1; entry 511 becomes slot 1 of region 2.
    for (int i = 0; i < 512; ++i) ids.push_back(idOf(make(100)));
    // 0x201F0 splits into file index 240 in the low byte (0xF0), slot 1 in the nine bits above it
    // (0x100) and region 1 from bit 17 upwards (0x20000).
    EXPECT_EQ(ids[0], 0x201F0u);
    EXPECT_EQ(kPcObjectIdLayout.regionOf(ids[510]), 1);
    EXPECT_EQ(kPcObjectIdLayout.slotOf(ids[510]), 511);
    EXPECT_EQ(kPcObjectIdLayout.regionOf(ids[511]), 2);
    EXPECT_EQ(kPcObjectIdLayout.slotOf(ids[511]), 1);
    CPSmartPtr<CPObject> fetched;
    ASSERT_EQ(manager->getObject(&ids[300], &fetched), base::S_OK);
    EXPECT_EQ(idOf(fetched), ids[300]);
    // The count is a sum over regions: 511 objects from the first and 1 from the second.
    EXPECT_EQ(cache->getFeatureCodeCount(100), 512);

    // A given id is kept.
    const IDObject_t chosen = kPcObjectIdLayout.compose(2, 9, 240);
    CPSmartPtr<CPObject> object;
    ASSERT_EQ(cache->createObject(datatest::kTestMemoryClass, &object, 5, &chosen), base::S_OK);
    EXPECT_EQ(idOf(object), chosen);
}

TEST_F(MemoryCacheTest, RemovingTheLastObjectDropsTheRegionAndItsNumberIsReused) {
    CPSmartPtr<CPObject> first = make(100);
    const IDObject_t id = idOf(first);
    RecordingSubscriber subscriber;
    base::ignoreResult(manager->subscribe(&subscriber), "setup: the checks that follow see what it did");
    ASSERT_EQ(manager->removeObject(first), base::S_OK);
    EXPECT_EQ(subscriber.heard, "removed");
    // The region goes together with its last object, so the old id no longer leads anywhere and
    // the lookup below fails.
    EXPECT_EQ(cache->getRegion(1), nullptr);
    CPSmartPtr<CPObject> gone;
    EXPECT_EQ(manager->getObject(&id, &gone), base::E_FAIL);
    // Removing again, or an object of a missing region, changes nothing.
    EXPECT_EQ(manager->removeObject(first), base::S_OK);
    EXPECT_EQ(subscriber.heard, "removed");

    // The dropped region was the current one: the next object opens a region
    // again, reusing number 1, and can be added.
    CPSmartPtr<CPObject> next = make(100);
    // The conditional turns a failed creation into 0, which fails the comparison instead of asking
    // an empty pointer for its id.
    EXPECT_EQ(next ? idOf(next) : 0u, 0x201F0u);
    EXPECT_EQ(subscriber.heard, "removed added");
    // The subscriber is a local and dies before TearDown runs, so the manager must let go of it
    // here.
    base::ignoreResult(manager->unsubscribe(&subscriber), "setup: the checks that follow see what it did");
}

TEST_F(MemoryCacheTest, RefusesForeignClassesAndObjects) {
    CPSmartPtr<CPObject> object;
    // SetUp registers no descriptor for class 4444, so the cache cannot build it and leaves the
    // output pointer empty.
    EXPECT_EQ(cache->createObject(4444, &object, 1, nullptr), base::E_FAIL);
    EXPECT_FALSE(object);

    // An object whose id names no existing region cannot be added.
    const IDObject_t orphanId = kPcObjectIdLayout.compose(7, 1, 240);
    // Creation accepts an id in region 7 although no such region exists. The check comes in
    // addObject, which does not open a region to suit a given id.
    ASSERT_EQ(cache->createObject(datatest::kTestMemoryClass, &object, 1, &orphanId), base::S_OK);
    EXPECT_EQ(cache->addObject(object), base::E_FAIL);
    EXPECT_EQ(cache->getObject(&orphanId, &object), base::E_FAIL);
    // The low byte is 0xF1, so this id names file index 241 while the cache asked is 240.
    const IDObject_t otherFile = 0x201F1;
    EXPECT_EQ(cache->getObject(&otherFile, &object), base::E_FAIL);
}

TEST_F(MemoryCacheTest, QueriesAnswerRegionsByFeatureCode) {
    make(100);
    CPSmartPtr<CPObject> b = make(200);
    make(100);
    CPCollectionArray byCodes;
    base::CPArray<std::uint16_t> codes;
    codes.add(100);
    codes.add(300);
    codes.add(200);
    base::ignoreResult(cache->getObjectsByFeatureCodes(codes, byCodes),
                       "setup: the checks that follow see what it did");
    // Codes 100 and 200 match and 300 does not, so one region appears twice. Callers must be ready
    // for duplicates.
    EXPECT_EQ(byCodes.getSize(), 2u);  // region 1, once for each matching code
    EXPECT_EQ(cache->hasFeatureCode(200), 1);
    EXPECT_EQ(cache->hasFeatureCode(300), 0);

    CPSmartPtr<CPObjectCollection> region;
    ASSERT_EQ(manager->getObjectRegion(b, &region), base::S_OK);
    // The region key places the file index above a 15-bit region number: 240 * 32768 + 1 =
    // 7864321.
    EXPECT_EQ(region->getRegionKey(), (240 << 15) | 1);
    CPRECT extent{};
    // The flag starts as true and the rectangle as zeros, so false and -1 prove that the call
    // wrote both.
    bool valid = true;
    base::ignoreResult(region->getExtent(&extent, &valid), "setup: the checks that follow see what it did");
    EXPECT_FALSE(valid);
    EXPECT_EQ(extent.minX, -1);

    // Walk one code: the two objects of 100, in insertion order.
    SPCollectionPos iterator;
    base::ignoreResult(region->findFirstOfFeatureCode(&iterator, 100), "setup: the checks that follow see what it did");
    int seen = 0;
    // A position of 0 marks the end. getNextOfFeatureCode hands out the object at the position and
    // then moves on, so the loop needs no extra check after the last one.
    while (iterator.position != 0) {
        CPSmartPtr<CPObject> object;
        ASSERT_EQ(region->getNextOfFeatureCode(&iterator, &object), base::S_OK);
        EXPECT_EQ(object->getFeatureCode(), 100);
        ++seen;
    }
    EXPECT_EQ(seen, 2);

    // The count is both input and output: it says where to write next. Starting at 3, the one
    // region lands at index 3, the array grows to 4 entries and the count becomes 4.
    int count = 3;
    CPCollectionArray counted;
    base::ignoreResult(cache->getObjectsInRectCounted(base::SPDRect(), counted, nullptr, &count),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(counted.getSize(), 4u);
    EXPECT_TRUE(counted[3]);
}

TEST_F(MemoryCacheTest, RegionsExpireAfterTheirLifetime) {
    CPSmartPtr<CPObject> held = make(100);
    make(100);
    make(200);
    int stillUsed = -1;
    // The objects date from tick 1000, so the tick is now 1501000 and their age is exactly
    // 1500000. Expiry needs an age above that, which the single tick added below provides.
    clock.advance(1500000);
    ASSERT_EQ(cache->purgeExpired(100, &stillUsed), base::S_OK);
    EXPECT_EQ(stillUsed, 0);
    EXPECT_EQ(cache->getFeatureCodeCount(100), 2);  // exactly the lifetime: not expired

    clock.advance(1);
    ASSERT_EQ(cache->purgeExpired(100, &stillUsed), base::S_OK);
    // The output counts expired objects that could not go because someone else still holds them:
    // here the one in held.
    EXPECT_EQ(stillUsed, 1);
    EXPECT_EQ(cache->getFeatureCodeCount(100), 1);  // the held one stays
    EXPECT_EQ(cache->getFeatureCodeCount(200), 1);  // other codes are not touched

    // With the outside reference gone, the next purge can take the object. Purging code 200 as
    // well empties region 1, so its number is free again.
    held = nullptr;
    base::ignoreResult(cache->purgeExpired(100, &stillUsed), "setup: the checks that follow see what it did");
    base::ignoreResult(cache->purgeExpired(200, &stillUsed), "setup: the checks that follow see what it did");
    EXPECT_EQ(cache->getRegion(1), nullptr);
    EXPECT_EQ(idOf(make(100)), 0x201F0u);
}

TEST_F(MemoryCacheTest, ExpiryCountsAcrossAWrapOfTheTickCount) {
    platform::ManualClock late;
    platform::setClock(&late);
    // The object is made at tick 4294966295. Adding 1500000 wraps at 2^32 to 1498999, yet the
    // unsigned difference of the two is still 1500000, so the limit holds as without a wrap.
    late.advance(0xFFFFFFFFull - 1000);
    make(100);
    late.advance(1500000);  // the tick count wraps through 0
    int stillUsed = 0;
    base::ignoreResult(cache->purgeExpired(100, &stillUsed), "setup: the checks that follow see what it did");
    EXPECT_EQ(cache->getFeatureCodeCount(100), 1);
    late.advance(1);
    base::ignoreResult(cache->purgeExpired(100, &stillUsed), "setup: the checks that follow see what it did");
    EXPECT_EQ(cache->getFeatureCodeCount(100), 0);
    // The local clock dies before TearDown, which still destroys the cache, so the fixture's clock
    // has to be back by then.
    platform::setClock(&clock);
}

TEST_F(MemoryCacheTest, TheFrequentCodeIsPurgedOnlyAtEvery500thCall) {
    make(kFrequentPurgeFeatureCode);
    // The age is already past the lifetime, so what holds the purge back below is the call count
    // alone.
    clock.advance(1500001);
    int stillUsed = -1;
    for (int call = 1; call < 500; ++call)
        base::ignoreResult(cache->purgeExpired(kFrequentPurgeFeatureCode, &stillUsed),
                           "setup: the checks that follow see what it did");
    // The first 499 calls return without even writing the output, so a caller must not read a
    // fresh count from it.
    EXPECT_EQ(stillUsed, -1);
    EXPECT_EQ(cache->getFeatureCodeCount(kFrequentPurgeFeatureCode), 1);
    base::ignoreResult(cache->purgeExpired(kFrequentPurgeFeatureCode, &stillUsed),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(stillUsed, 0);
    EXPECT_EQ(cache->getFeatureCodeCount(kFrequentPurgeFeatureCode), 0);
}

TEST_F(MemoryCacheTest, TheArchiveFormKeepsRegionOneAndOnlyStoredObjects) {
    const IDObject_t kept = idOf(make(100));
    make(7, datatest::kTestTransientClass);
    const IDObject_t second = idOf(make(300));

    base::CPMemFile file;
    {
        // The block ends the storing archive before anything reads the file back.
        base::CPArchive out(&file, base::kArchiveStore);
        cache->serialize(out);
    }
    // Change the cache, then load what was stored.
    CPSmartPtr<CPObject> extra = make(400);
    RecordingSubscriber subscriber;
    base::ignoreResult(manager->subscribe(&subscriber), "setup: the checks that follow see what it did");
    EXPECT_EQ(file.seek(0, base::kSeekBegin), base::S_OK);
    {
        base::CPArchive in(&file, base::kArchiveLoad);
        cache->serialize(in);
    }
    // A load is reported as one bracketed update in which removals come before the additions. The
    // two additions are the stored objects of codes 100 and 300.
    EXPECT_EQ(subscriber.heard, "begin removed removed removed added added end");
    CPSmartPtr<CPObject> object;
    ASSERT_EQ(manager->getObject(&kept, &object), base::S_OK);
    EXPECT_EQ(object->getFeatureCode(), 100);
    ASSERT_EQ(manager->getObject(&second, &object), base::S_OK);
    EXPECT_EQ(cache->getFeatureCodeCount(7), 0);
    EXPECT_EQ(cache->getFeatureCodeCount(400), 0);
    EXPECT_FALSE(cache->isSerializing());
    // New ids go on from the stored next slot.
    EXPECT_EQ(kPcObjectIdLayout.slotOf(idOf(make(100))), 4);
    base::ignoreResult(manager->unsubscribe(&subscriber), "setup: the checks that follow see what it did");
}

TEST_F(MemoryCacheTest, LoadingOverAnObjectOfAnotherFamilyFailsAndEndsTheUpdate) {
    make(100);
    base::CPMemFile file;
    {
        base::CPArchive out(&file, base::kArchiveStore);
        cache->serialize(out);
    }
    // A foreign object slipped into a region past the cache's checks.
    class Foreign : public CPObject {
    public:
        std::uint16_t getFeatureCode() override { return 1; }
        IDObject_t* getId(IDObject_t* out) override {
            *out = 0x201F0;
            return out;
        }
    };
    // Adding to the region directly skips the manager and the cache, which is how an object of an
    // unrelated class gets in. Its id repeats that of the first object.
    base::ignoreResult(cache->getRegion(1)->addObject(CPSmartPtr<CPObject>(new Foreign())),
                       "setup: the checks that follow see what it did");
    RecordingSubscriber subscriber;
    base::ignoreResult(manager->subscribe(&subscriber), "setup: the checks that follow see what it did");
    EXPECT_EQ(file.seek(0, base::kSeekBegin), base::S_OK);
    base::CPArchive in(&file, base::kArchiveLoad);
    HRESULT code = base::S_OK;
    try {
        cache->serialize(in);
    } catch (base::CPException* error) {
        // The exception arrives as a pointer, so the handler deletes it after taking the code.
        // Without a throw the code stays S_OK and the check below fails.
        code = error->getCode();
        delete error;
    }
    EXPECT_EQ(code, kErrForeignObject);
    // No removal is heard between the brackets: the load fails before reporting any change, and
    // the update is closed even when an exception leaves it.
    EXPECT_EQ(subscriber.heard, "begin end");
    EXPECT_FALSE(cache->isSerializing());
    base::ignoreResult(manager->unsubscribe(&subscriber), "setup: the checks that follow see what it did");
}

TEST_F(MemoryCacheTest, ADamagedArchiveThrowsAndLeavesTheCacheUsable) {
    make(100);
    base::CPMemFile file;
    {
        base::CPArchive out(&file, base::kArchiveStore);
        cache->serialize(out);
    }
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    std::vector<std::uint8_t> bytes(length);
    EXPECT_EQ(file.seek(0, base::kSeekBegin), base::S_OK);
    EXPECT_EQ(file.read(bytes.data(), length, nullptr), base::S_OK);
    // Each pass loads a shorter copy of the archive, from 0 bytes up to one byte less than the
    // whole. The test does not demand an exception for each cut, but the serializing flag must be
    // down and a new object must still fit in.
    for (std::uint32_t cut = 0; cut < length; ++cut) {
        base::CPMemFile part(bytes.data(), cut);
        base::CPArchive in(&part, base::kArchiveLoad);
        try {
            cache->serialize(in);
        } catch (base::CPException* error) {
            delete error;
        }
        EXPECT_FALSE(cache->isSerializing());
        EXPECT_TRUE(make(9)) << cut;
    }
}

TEST_F(MemoryCacheTest, TheDeviceComposesItsOwnIdsAndPurgesEveryObjectOfTheCode) {
    // The cache that SetUp built belongs to the PC flavour. It must go before the switch, so that
    // the second SetUp builds one for the device.
    base::ignoreResult(destroyObjectCache(), "setup: the checks that follow see what it did");
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    SetUp();
    CPSmartPtr<CPObject> held = make(100);
    make(100);
    make(200);
    // The device layout also has file index 240 in the low byte and a 1 at bit 8, but its upper
    // field starts at bit 23 (0x800000) instead of bit 17.
    EXPECT_EQ(idOf(held), 0x8001F0u);
    int stillUsed = -1;
    // The clock has not moved, so age plays no part here. The held object is counted as still used
    // and leaves the cache all the same, unlike on the PC.
    ASSERT_EQ(cache->purgeExpired(100, &stillUsed), base::S_OK);
    EXPECT_EQ(stillUsed, 1);
    EXPECT_EQ(cache->getFeatureCodeCount(100), 0);
    EXPECT_EQ(cache->getFeatureCodeCount(200), 1);
    // The cache is destroyed while the device flavour is still in force. TearDown then calls
    // destroyObjectCache once more, with nothing left to destroy.
    base::ignoreResult(destroyObjectCache(), "setup: the checks that follow see what it did");
}

TEST_F(MemoryCacheTest, ACollectionKnowsTheObjectTypesOfItsCodes) {
    metadata::releaseObjMetadataManager();
    metadata::CPObjMetadataManager* catalogue = metadata::getObjMetadataManager();
    auto* poi = new metadata::CPObjectTypeMetadata(metadata::kPresentationPoint, 369);
    for (std::uint16_t code : {150, 151}) {
        auto* entry = new metadata::CPFeatureCodeMetadata();
        entry->setFeatureCode(code);
        base::ignoreResult(poi->addFeatureCode(entry, nullptr), "setup: the checks that follow see what it did");
    }
    base::ignoreResult(catalogue->addObjectType(369, poi), "setup: the checks that follow see what it did");
    // The mapping from codes to type is made after both codes have been added to the type.
    catalogue->mapFeatureCodesOf(*poi);
    base::ignoreResult(
        catalogue->addObjectType(500, new metadata::CPObjectTypeMetadata(metadata::kPresentationLine, 500)),
        "setup: the checks that follow see what it did");

    make(100);
    make(151);
    CPCollectionArray regions;
    base::ignoreResult(cache->getRegions(regions), "setup: the checks that follow see what it did");
    ASSERT_EQ(regions.getSize(), 1u);
    // Code 151 leads to type 369, which is enough for a match although code 100 belongs to no type
    // here. Type 500 is known but has no codes, and 777 is not in the catalogue.
    EXPECT_TRUE(regions[0]->containsObjectType(369));
    EXPECT_FALSE(regions[0]->containsObjectType(500));
    EXPECT_FALSE(regions[0]->containsObjectType(777));
    metadata::releaseObjMetadataManager();
}
