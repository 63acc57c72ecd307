/*
 * Exercises the cache manager in two settings. The first half attaches fake caches and checks how
 * the manager orders them, routes requests by file index, merges their answers and tells
 * subscribers. The second half writes small data files into a temporary folder and lets the
 * manager find, check and register them through hook functions, which record what they were asked
 * in globals. The manager is process-wide and does not delete attached caches when destroyed, so
 * each fixture disposes of its own. Some tests run teardown and setup by hand to imitate a restart
 * over the same files.
 */
#include "data/object_cache.h"

#include "config/flavour.h"
#include "data/data_errors.h"
#include "data/data_revision.h"
#include "data/memory_cache.h"
#include "data/rw_cache.h"
#include "platform/os/text.h"

#include "fakes.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace data;
using datatest::FakeCache;
using datatest::RecordingSubscriber;

namespace {

class ObjectCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::ignoreResult(getObjectCache(&manager), "setup: the checks that follow see what it did");
    }
    void TearDown() override {
        // The fakes belong to the fixture, so they are detached before the manager goes and before
        // the vector deletes them. The result is ignored because a test may have detached one
        // already.
        for (auto& cache : owned)
            base::ignoreResult(manager->removeCache(cache.get()), "setup: the checks that follow see what it did");
        base::ignoreResult(destroyObjectCache(), "setup: the checks that follow see what it did");
    }
    FakeCache& add(int fileIndex, int priority) {
        // The caches are held by pointer, so the returned reference stays valid when the vector
        // grows.
        owned.push_back(std::make_unique<FakeCache>(fileIndex, priority));
        EXPECT_EQ(manager->addCache(owned.back().get()), base::S_OK);
        return *owned.back();
    }
    std::vector<int> priorities() const {
        std::vector<int> out;
        for (std::uint32_t i = 0; i < manager->getCaches().getSize(); ++i) {
            // Priority and file index are packed into one number: priority 10 with index 241 gives
            // 10241. Indexes stay below 1000, so the two parts cannot mix.
            out.push_back(manager->getCaches()[i]->getPriority() * 1000 + manager->getCaches()[i]->getFileIndex());
        }
        return out;
    }

    CPObjectCache* manager = nullptr;
    std::vector<std::unique_ptr<FakeCache>> owned;
};

}  // namespace

TEST_F(ObjectCacheTest, TheMemoryCachesFailTheirStartWhileEveryMemoryIndexIsTaken) {
    // The loop takes 16 indexes, 240 to 255, which leaves none for a cache kept in memory.
    for (int index = kFirstMemoryFileIndex; index < kFileIndexCount; ++index) add(index, 20);
    CPMemoryCache* memory = nullptr;
    CPRWCache* user = nullptr;
    EXPECT_TRUE(base::failed(initMemoryCache()));
    EXPECT_TRUE(base::failed(getMemoryCache(&memory)));
    EXPECT_TRUE(base::failed(initRWCache()));
    EXPECT_TRUE(base::failed(getRWCache(&user)));
    EXPECT_EQ(manager->getCaches().getSize(), 16u);

    // With one index given back, the next start takes it.
    ASSERT_EQ(manager->removeCache(owned[7].get()), base::S_OK);
    owned.erase(owned.begin() + 7);
    ASSERT_EQ(initMemoryCache(), base::S_OK);
    ASSERT_EQ(getMemoryCache(&memory), base::S_OK);
    EXPECT_EQ(memory->getFileIndex(), kFirstMemoryFileIndex + 7);
    EXPECT_EQ(manager->getCache(kFirstMemoryFileIndex + 7), memory);
}

TEST_F(ObjectCacheTest, KeepsCachesInPriorityOrderAndOneForEachFileIndex) {
    add(241, 10);
    add(1, 40);
    add(2, 40);
    add(240, 20);
    add(3, 40);
    // Lower priority numbers come first, and caches of equal priority keep the order in which they
    // were added, as 1, 2 and 3 do here.
    EXPECT_EQ(priorities(), (std::vector<int>{10241, 20240, 40001, 40002, 40003}));

    FakeCache clash(2, 5);
    EXPECT_EQ(manager->addCache(&clash), base::E_FAIL);
    EXPECT_EQ(manager->getCaches().getSize(), 5u);
    EXPECT_EQ(manager->getCache(2), owned[2].get());
    // Removal goes by the cache itself, not by its index: index 2 is attached, but with another
    // cache, so the call fails and leaves that one alone.
    EXPECT_EQ(manager->removeCache(&clash), base::E_FAIL);
    // 256 is one past the last index and gives null rather than a read beyond the table.
    EXPECT_EQ(manager->getCache(256), nullptr);
}

TEST_F(ObjectCacheTest, AttachingRemovingOrReloadingDataMovesTheDataRevision) {
    // What the route calculator remembers from the data by id lasts only while the revision stands still.
    const std::uint64_t before = getDataRevision();
    FakeCache& cache = add(7, 1);
    const std::uint64_t attached = getDataRevision();
    EXPECT_GT(attached, before);
    EXPECT_EQ(getDataRevision(), attached) << "reading the revision moves it";
    manager->reloadAll();
    const std::uint64_t reloaded = getDataRevision();
    EXPECT_GT(reloaded, attached);
    EXPECT_EQ(manager->removeCache(&cache), base::S_OK);
    EXPECT_GT(getDataRevision(), reloaded);
    // The cache is already detached; emptying the vector keeps TearDown from trying it a second
    // time.
    owned.clear();
}

TEST_F(ObjectCacheTest, FreeIndexIsTheFirstUnusedMemoryIndex) {
    EXPECT_EQ(manager->freeCacheIndex(), 240);
    for (int index = 240; index <= 254; ++index) add(index, 20);
    EXPECT_EQ(manager->freeCacheIndex(), 255);
    add(255, 20);
    // 255 comes back both when it is the last free index and when no index is free. The value
    // alone does not tell the two apart; adding a cache at a taken index fails.
    EXPECT_EQ(manager->freeCacheIndex(), 255);
}

TEST_F(ObjectCacheTest, RequestsGoToTheCacheOfTheFileIndex) {
    FakeCache& memory = add(240, 20);
    base::CPSmartPtr<CPObject> out;
    // The low byte is 0xF1, file index 241, and no cache is attached there. The cache at 240 is
    // not tried instead.
    const IDObject_t elsewhere = 0x201F1;
    EXPECT_EQ(manager->getObject(&elsewhere, &out), base::E_FAIL);

    // Creation asks every cache in order until one succeeds.
    FakeCache& file = add(7, 40);
    file.createAnswer = base::S_OK;
    EXPECT_EQ(manager->createObject(3001, &out, 0, nullptr), base::S_OK);
    // The memory cache has the lower priority number, so it is asked first. It fails, and the
    // request passes on to the data file.
    EXPECT_EQ(memory.asked, 1);
    EXPECT_EQ(file.asked, 1);
    file.createAnswer = base::E_FAIL;
    EXPECT_EQ(manager->createObject(3001, &out, 0, nullptr), base::E_FAIL);

    file.usedCode = 55;
    EXPECT_TRUE(manager->isFeatureCodeUsed(55));
    EXPECT_FALSE(manager->isFeatureCodeUsed(56));
}

TEST_F(ObjectCacheTest, ViewQueriesSkipCachesOutsideTheViewOrTheScaleBand) {
    FakeCache& inView = add(1, 40);
    inView.extent = {{0, 0, 100, 100}};
    inView.getProperties().minScale = 1000;
    inView.getProperties().maxScale = 5000;
    FakeCache& away = add(2, 40);
    away.extent = {{500, 500, 600, 600}};
    FakeCache& noExtent = add(240, 20);

    // The view from 50 to 60 lies inside the first extent and apart from the second, so for the
    // first cache the scale alone decides.
    const base::SPDRect view(base::SPDPoint(50, 50), base::SPDPoint(60, 60));
    CPCollectionArray result;
    int count = 0;
    struct Case {
        std::uint32_t scale;
        bool asked;
    };
    // The band excludes its minimum and includes its maximum: with 1000 to 5000, scale 1000 is
    // out, 1001 and 5000 are in, and 5001 is out.
    for (const Case c : {Case{1000, false}, Case{1001, true}, Case{5000, true}, Case{5001, false}}) {
        // The counters of this cache start afresh in each pass. Those of the other two run on,
        // which is why they reach 4 after the loop.
        inView.asked = inView.skipped = 0;
        ASSERT_EQ(manager->getObjectsInView(view, c.scale, result, nullptr, &count), base::S_OK);
        EXPECT_EQ(inView.asked, c.asked ? 1 : 0) << c.scale;
        EXPECT_EQ(inView.skipped, c.asked ? 0 : 1) << c.scale;
    }
    EXPECT_EQ(away.asked, 0);
    EXPECT_EQ(away.skipped, 4);
    // A cache without an extent cannot be ruled out by position, so it is asked in each of the
    // four passes.
    EXPECT_EQ(noExtent.asked, 4);

    // A degenerate extent takes part; a failure ends the query with its code.
    away.extent = {{500, 500, 500, 600}};
    away.answer = base::E_OUTOFMEMORY;
    EXPECT_EQ(manager->getObjectsInView(view, 2000, result, nullptr, &count), base::E_OUTOFMEMORY);
    EXPECT_EQ(manager->getObjectsInRect(view, result), base::E_OUTOFMEMORY);
}

TEST_F(ObjectCacheTest, ExtentPrefersNormalMapData) {
    geometry::CPPointGeometry min;
    geometry::CPPointGeometry max;
    EXPECT_EQ(manager->getExtent(&min, &max), base::E_FAIL);
    EXPECT_EQ(manager->hasNoExtent(), 1);

    FakeCache& overview = add(4, 40);
    // A file of kind 1 supplies the extent as long as no other file has one. Once ordinary files
    // are attached, its -1000 to 1000 no longer counts.
    overview.fileKind = 1;
    overview.extent = {{-1000, -1000, 1000, 1000}};
    ASSERT_EQ(manager->getExtent(&min, &max), base::S_OK);
    EXPECT_EQ(min.x(), -1000);
    EXPECT_EQ(max.y(), 1000);

    add(5, 40).extent = {{10, 20, 30, 40}};
    add(6, 40).extent = {{0, 25, 35, 30}};
    ASSERT_EQ(manager->getExtent(&min, &max), base::S_OK);
    // The result is the union of the two ordinary extents: the minimum is (0, 20), with x from the
    // second and y from the first, and the maximum is (35, 40).
    EXPECT_EQ(min.x(), 0);
    EXPECT_EQ(min.y(), 20);
    EXPECT_EQ(max.x(), 35);
    EXPECT_EQ(max.y(), 40);
    EXPECT_EQ(manager->hasNoExtent(), 0);
}

TEST_F(ObjectCacheTest, MetresPerUnitFallsBackWithoutBeingStored) {
    // The fallback is the float nearest to 0.005 widened to double, so the exact comparison holds.
    // It is returned but not kept: the stored value stays 0.
    EXPECT_EQ(manager->updateMetresPerUnit(), 0.004999999888241291);
    EXPECT_EQ(manager->getStoredMetresPerUnit(), 0.0);
    add(240, 20);
    add(1, 40).metresPerUnit = 2.5;
    EXPECT_EQ(manager->updateMetresPerUnit(), 2.5);
    // 2.5 is exact in binary, so 10 / 2.5 = 4 and 4 * 2.5 = 10 can be compared without a
    // tolerance.
    EXPECT_EQ(manager->metersToUnits(10.0), 4.0);
    EXPECT_EQ(manager->unitsToMeters(4.0), 10.0);
}

TEST_F(ObjectCacheTest, ExtensionRequestsAnswerTheLastCacheThatHandledThem) {
    EXPECT_EQ(manager->extensionRequest(1, 2), base::E_FAIL);
    add(1, 40).extensionAnswer = 5;
    add(2, 40).extensionAnswer = 1;
    // The cache asked last answers 1, which counts as not handled and leaves the earlier 5 in
    // place. An answer of 0 from a third cache does replace it.
    EXPECT_EQ(manager->extensionRequest(1, 2), 5);
    add(3, 40).extensionAnswer = 0;
    EXPECT_EQ(manager->extensionRequest(1, 2), 0);
}

TEST_F(ObjectCacheTest, DescriptorsAreOfferedUntilACacheKeepsOne) {
    FakeCache& first = add(240, 20);
    FakeCache& second = add(1, 40);
    second.acceptsClasses = true;
    FakeCache& third = add(2, 40);
    const auto& descriptor = datatest::StoredObject::Descriptor::instance();
    EXPECT_EQ(manager->registerImplementationClass(&descriptor), base::S_OK);
    // The first cache is offered the descriptor and declines, the second keeps it, and so the
    // third is not asked.
    EXPECT_EQ(first.offered, (std::vector<int>{3001}));
    EXPECT_EQ(second.offered, (std::vector<int>{3001}));
    EXPECT_TRUE(third.offered.empty());
    EXPECT_EQ(manager->findImplementationClass(3001), &descriptor);

    // A cache added later is offered every registered descriptor.
    FakeCache& late = add(3, 40);
    // The late cache gets the descriptor although another cache has kept it already: attaching
    // replays the whole register.
    EXPECT_EQ(late.offered, (std::vector<int>{3001}));
}

TEST_F(ObjectCacheTest, SubscribersHearEveryNotificationInOrder) {
    RecordingSubscriber a;
    RecordingSubscriber b;
    base::ignoreResult(manager->subscribe(&a), "setup: the checks that follow see what it did");
    base::ignoreResult(manager->subscribe(&b), "setup: the checks that follow see what it did");
    // Attaching a cache is silent. The one cacheAdded heard below comes from the explicit
    // notification.
    FakeCache& file = add(9, 40);
    base::ignoreResult(manager->notifyBeginUpdate(), "setup: the checks that follow see what it did");
    base::ignoreResult(manager->notifyCacheAdded(&file), "setup: the checks that follow see what it did");
    base::ignoreResult(manager->notifyEndUpdate(), "setup: the checks that follow see what it did");
    EXPECT_EQ(a.heard, "begin cacheAdded end");
    EXPECT_EQ(b.heard, a.heard);
    EXPECT_EQ(manager->unsubscribe(&a), base::S_OK);
    EXPECT_EQ(manager->unsubscribe(&a), base::E_FAIL);

    // Removing a data file tells the subscribers, then deletes the cache.
    auto* doomed = new FakeCache(12, 40);
    base::ignoreResult(manager->addCache(doomed), "setup: the checks that follow see what it did");
    EXPECT_EQ(manager->removeDataFile(12), base::S_OK);
    EXPECT_EQ(manager->getCache(12), nullptr);
    EXPECT_EQ(b.heard, "begin cacheAdded end cacheRemoved");
    // An index without a cache counts as success, and the subscribers hear nothing more.
    EXPECT_EQ(manager->removeDataFile(12), base::S_OK);

    // This object was made outside the manager and added to no cache. The notification is refused
    // and nobody is told.
    base::CPSmartPtr<CPObject> nothing(new datatest::StoredObject());
    EXPECT_EQ(manager->notifyObjectChangedByObject(nothing), base::E_FAIL);
    EXPECT_EQ(b.heard, "begin cacheAdded end cacheRemoved");
    base::ignoreResult(manager->unsubscribe(&b), "setup: the checks that follow see what it did");
}

TEST_F(ObjectCacheTest, ShutDownCallsEveryCacheAndReportsTheLastFailure) {
    FakeCache& a = add(1, 40);
    FakeCache& b = add(2, 40);
    FakeCache& c = add(3, 40);
    b.shutdownAnswer = base::E_ABORT;
    // The second cache fails, the third is still shut down, and its success does not wipe out the
    // failure.
    EXPECT_EQ(manager->shutdownAll(), base::E_ABORT);
    EXPECT_EQ(a.shutdowns + b.shutdowns + c.shutdowns, 3);
    EXPECT_EQ(manager->getCaches().getSize(), 0u);
    EXPECT_EQ(manager->getCache(2), nullptr);
    // The manager has let go of the fakes without deleting them, so the test does that here, and
    // TearDown finds nothing to detach.
    owned.clear();
}

// ---------------------------------------------------------------- data files on disk

namespace {

namespace fs = std::filesystem;

/// A map data file as far as the manager looks at it: 411 header bytes with
/// the data-set id at 66 and the file index at 70, a body, the trailer.
void writeDataFile(const fs::path& path, int dataSetId, int fileIndex, const char* trailer = "MJBM") {
    // With 480 bytes the trailer starts at 476, well behind the 411 header bytes. The filler 0xAB
    // makes a read at a wrong offset show up as an odd value.
    std::vector<std::uint8_t> bytes(480, 0xAB);
    // Offset 66 is not a multiple of 4, so the numbers are copied as bytes rather than written
    // through an int pointer.
    std::memcpy(bytes.data() + 66, &dataSetId, 4);
    std::memcpy(bytes.data() + 70, &fileIndex, 4);
    std::memcpy(bytes.data() + bytes.size() - 4, trailer, 4);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The manager expects the program's own path form, with backslashes, while the tests build host
// paths.
std::u16string programPath(const fs::path& host) { return platform::paths().fromHost(host); }

struct Registration {
    std::string name;
    int fileIndex;
};
// The hooks are plain function pointers and cannot reach the fixture, so what they see is kept in
// globals that SetUp empties.
std::vector<Registration> g_registered;
std::vector<std::u16string> g_messages;

HRESULT fakeRegister(const char16_t* path, int fileIndex) {
    const std::u16string text(path);
    // The call is recorded before the cache is added, so a refused registration is listed too.
    // Without a backslash the search gives npos, and npos + 1 is 0, which keeps the whole text.
    g_registered.push_back({platform::toUtf8(text.substr(text.find_last_of(u'\\') + 1)), fileIndex});
    CPObjectCache* manager = nullptr;
    base::ignoreResult(getObjectCache(&manager), "setup: the checks that follow see what it did");
    // An accepted cache stays with the manager until the fixture's TearDown deletes it. A refused
    // one is in no list, so it is deleted right here.
    auto* cache = new FakeCache(fileIndex, kPriorityDataFile);
    if (base::failed(manager->addCache(cache))) {
        delete cache;
        return kErrIndexInUse;
    }
    return base::S_OK;
}

HRESULT fakeProbe(const char16_t* path, double* metresPerUnit) {
    // A file name containing "broken" stands for a file that cannot be mapped. Tests rename a file
    // to switch between the two cases without touching its bytes.
    if (std::u16string(path).find(u"broken") != std::u16string::npos) return base::E_FAIL;
    *metresPerUnit = 2.0;
    return base::S_OK;
}

void recordMessage(const char16_t*, const char16_t* text, bool) { g_messages.emplace_back(text); }

class DataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_registered.clear();
        g_messages.clear();
        SPDataFileHooks hooks;
        hooks.registerDataFile = fakeRegister;
        hooks.probeDataFile = fakeProbe;
        setDataFileHooks(hooks);
        setDataMessageHook(recordMessage);
        base::ignoreResult(getObjectCache(&manager), "setup: the checks that follow see what it did");
    }
    void TearDown() override {
        // The list is copied first because the manager and its own list are gone after the next
        // call. The caches are deleted last, when nothing refers to them any more.
        const base::CPArray<CPCache*> caches(manager->getCaches());
        base::ignoreResult(destroyObjectCache(), "setup: the checks that follow see what it did");
        for (std::uint32_t i = 0; i < caches.getSize(); ++i) delete caches[i];
        setDataFileHooks({});
        setDataMessageHook(nullptr);
    }
    std::vector<std::string> registeredNames() const {
        std::vector<std::string> names;
        for (const auto& r : g_registered) names.push_back(r.name + "@" + std::to_string(r.fileIndex));
        return names;
    }

    testsupport::TempFolder root;
    CPObjectCache* manager = nullptr;
};

}  // namespace

TEST(DataFileChecks, HeaderAndTrailer) {
    testsupport::TempFolder folder;
    writeDataFile(folder / "a.kvdf", 77, 5);
    int dataSetId = 0;
    int fileIndex = 0;
    ASSERT_EQ(CPObjectCache::readDataFileHeader(programPath(folder / "a.kvdf").c_str(), &dataSetId, &fileIndex),
              base::S_OK);
    EXPECT_EQ(dataSetId, 77);
    EXPECT_EQ(fileIndex, 5);
    EXPECT_EQ(CPObjectCache::checkDataFileTrailer(programPath(folder / "a.kvdf").c_str()), base::S_OK);

    // 410 bytes is one short of the header. The call fails with a code of its own, different from
    // that for a missing file, and overwrites the earlier 77 and 5 with -1.
    std::ofstream(folder / "short.kvdf", std::ios::binary) << std::string(410, 'x');
    EXPECT_EQ(CPObjectCache::readDataFileHeader(programPath(folder / "short.kvdf").c_str(), &dataSetId, &fileIndex),
              base::E_UNEXPECTED);
    EXPECT_EQ(dataSetId, -1);
    EXPECT_EQ(fileIndex, -1);
    EXPECT_EQ(CPObjectCache::readDataFileHeader(programPath(folder / "none.kvdf").c_str(), &dataSetId, &fileIndex),
              base::E_FAIL);

    struct Case {
        const char* bytes;
        HRESULT expected;
    };
    // What counts is the last four bytes: text before the trailer is accepted, one byte after it
    // is not, and a file shorter than four bytes fails.
    for (const Case c : {Case{"MJBM", base::S_OK}, Case{"JBM", base::E_FAIL}, Case{"xxMJBM", base::S_OK},
                         Case{"MJBMx", base::E_FAIL}, Case{"", base::E_FAIL}}) {
        std::ofstream(folder / "t.kvdf", std::ios::binary) << c.bytes;
        EXPECT_EQ(CPObjectCache::checkDataFileTrailer(programPath(folder / "t.kvdf").c_str()), c.expected) << c.bytes;
    }
    EXPECT_EQ(CPObjectCache::checkDataFileTrailer(programPath(folder / "none.kvdf").c_str()), base::E_FAIL);
}

TEST_F(DataSetTest, AFolderOfTwoDataSetsRegistersOnlyTheFirstOneMet) {
    writeDataFile(root / "a.kvdf", 100, 1);
    writeDataFile(root / "b.kvdf", 200, 2);
    writeDataFile(root / "c.kvdf", 100, 3);
    ASSERT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::S_OK);
    // The first file sets the data-set id to 100. The second has id 200 and is passed over, while
    // the third matches again and is registered.
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"a.kvdf@1", "c.kvdf@3"}));
    EXPECT_EQ(manager->getDataSetId(), 100);
    EXPECT_NE(manager->getRegionTable(1), nullptr);
    EXPECT_NE(manager->getRegionTable(3), manager->getRegionTable(1));
    EXPECT_EQ(manager->getRegionTable(2), nullptr);
    // The value comes from the probe hook, which answers 2.0 for a file that maps.
    EXPECT_EQ(manager->getStoredMetresPerUnit(), 2.0);
    ASSERT_NE(manager->getCurrentDataSetFolder(), nullptr);
    EXPECT_EQ(std::u16string(manager->getCurrentDataSetFolder()), programPath(root.path()));
    // The folder's descriptor file was written because none was accepted.
    EXPECT_TRUE(fs::exists(root / "_KVDF.KCF"));
}

TEST_F(DataSetTest, TheRootIsTheDataSetWhenNoFolderSlotHoldsData) {
    writeDataFile(root / "broken.kvdf", 1, 4);
    ASSERT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::S_OK);
    // The probe fails for this file, yet it is registered: with no data in the other folders the
    // root is used regardless.
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"broken.kvdf@4"}));
    SPDataSetFolder* slots = nullptr;
    EXPECT_EQ(manager->getDataSetFolders(&slots), 1);
    // Slot 0 stands for the root folder itself, and the country folders follow from slot 1.
    EXPECT_EQ(slots[0].enabled, 1);
    EXPECT_EQ(std::u16string(slots[1].displayName), u"Polska");
}

TEST_F(DataSetTest, TheRootWinsOverSlotsOnlyWhenItsFirstFileMaps) {
    writeDataFile(root / "PL" / "pl.kvdf", 1, 10);
    writeDataFile(root / "root.kvdf", 1, 4);
    ASSERT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::S_OK);
    // Both places hold data and the root's file maps, so the file in PL is not registered at all.
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"root.kvdf@4"}));

    // Teardown and setup imitate a restart: the manager and the records are new, while the folder
    // and its files stay.
    TearDown();
    SetUp();
    fs::rename(root / "root.kvdf", root / "broken.kvdf");
    ASSERT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::S_OK);
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"pl.kvdf@10"}));
    // With data taken from slots instead of the root, there is no single current folder, and the
    // pointer is null.
    EXPECT_EQ(manager->getCurrentDataSetFolder(), nullptr);
}

TEST_F(DataSetTest, DamagedFilesStopTheAttachmentWithAMessage) {
    // An empty path fails without a message, as the count of one after the next failure shows.
    EXPECT_EQ(manager->attachDataSets(u""), base::E_FAIL);
    writeDataFile(root / "a.kvdf", 1, 1);
    writeDataFile(root / "b.kvdf", 1, 2, "XXXX");
    EXPECT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::E_FAIL);
    ASSERT_EQ(g_messages.size(), 1u);
    // The text says that the database is damaged and the application will close. The refusal
    // further down has a different text, so the wording tells which check failed.
    EXPECT_EQ(g_messages[0], u"Uszkodzona baza danych KVDF.\r\nAplikacja zostanie zamknięta");

    // Two files claiming one index: the second registration fails and the data set is refused.
    TearDown();
    SetUp();
    // The file gets a good trailer again but now claims index 1, like a.kvdf. It passes the file
    // checks, and the registration hook refuses it.
    writeDataFile(root / "b.kvdf", 1, 1);
    EXPECT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::E_FAIL);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], u"Nieprawidłowy zestaw danych.\r\nAplikacja zostanie zamknięta");
}

TEST_F(DataSetTest, SplitRoadGraphsAreFoundInTheEnabledSlots) {
    writeDataFile(root / "EU" / "eu.kvdf", 1, 10);
    // One byte of content is enough, since the detection goes by the presence of the file.
    std::ofstream(root / "EU" / "eu.mkvg") << "x";
    // The slots must be filled in first: attaching the data enables the EU slot, and the detection
    // looks in enabled slots.
    ASSERT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::S_OK);
    EXPECT_EQ(detectSplitRoadGraph(programPath(root.path()).c_str()), 1);
    fs::remove(root / "EU" / "eu.mkvg");
    std::ofstream(root / "EU" / "eu.kvg") << "x";
    EXPECT_EQ(detectSplitRoadGraph(programPath(root.path()).c_str()), 0);
    fs::remove(root / "EU" / "eu.kvg");
    std::ofstream(root / "EU" / "eu.mkvg") << "x";
    EXPECT_EQ(detectSplitRoadGraph(programPath(root.path()).c_str()), 1);
    fs::remove(root / "EU" / "eu.mkvg");
    // Neither kind of file: the flag keeps its value.
    EXPECT_EQ(detectSplitRoadGraph(programPath(root.path()).c_str()), 1);
    // The flag is the process's: leave it as a process without split graphs has it.
    std::ofstream(root / "EU" / "eu.kvg") << "x";
    EXPECT_EQ(detectSplitRoadGraph(programPath(root.path()).c_str()), 0);
}

namespace {

/// A registration that also makes the file's descriptor entry, as the data-file cache does.
HRESULT registerWithEntry(const char16_t* path, int fileIndex) {
    // The entry is made after a successful registration, so a refused file leaves none. The header
    // is all zeros, so the index in the entry comes from the argument.
    const HRESULT hr = fakeRegister(path, fileIndex);
    if (base::failed(hr)) return hr;
    CPObjectCache* manager = nullptr;
    base::ignoreResult(getObjectCache(&manager), "setup: the checks that follow see what it did");
    std::vector<std::uint8_t> header(411, 0);
    manager->getDataFileDescriptors().makeInfo(path, fileIndex, base::ByteView(header.data(), header.size()));
    return hr;
}

}  // namespace

TEST_F(DataSetTest, AnAcceptedDescriptorGivesTheFileIndexes) {
    SPDataFileHooks hooks;
    hooks.registerDataFile = registerWithEntry;
    hooks.probeDataFile = fakeProbe;
    setDataFileHooks(hooks);
    // This first run reads index 5 from the header and leaves a descriptor file behind for the
    // runs that follow.
    writeDataFile(root / "a.kvdf", 1, 5);
    ASSERT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::S_OK);
    ASSERT_TRUE(fs::exists(root / "_KVDF.KCF"));

    // The header now names another index but the file keeps its size and
    // time: the descriptor's index stands.
    const auto time = fs::last_write_time(root / "a.kvdf");
    writeDataFile(root / "a.kvdf", 1, 9);
    fs::last_write_time(root / "a.kvdf", time);
    TearDown();
    SetUp();
    // SetUp installs the plain registration hook again, so the one that makes descriptor entries
    // has to be put back after each restart.
    setDataFileHooks(hooks);
    g_registered.clear();
    ASSERT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::S_OK);
    // The header says 9 by now. A result of 5 proves that the index came from the descriptor and
    // the header was not consulted.
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"a.kvdf@5"}));

    // A changed file makes the manager read every header again.
    fs::last_write_time(root / "a.kvdf", time + std::chrono::seconds(5));
    TearDown();
    SetUp();
    setDataFileHooks(hooks);
    g_registered.clear();
    ASSERT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::S_OK);
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"a.kvdf@9"}));
}

TEST_F(DataSetTest, SearchIndexesAreDescribedOnceAndThenTakenFromTheDescriptor) {
    writeDataFile(root / "a.kvdf", 1, 1);
    std::vector<std::uint8_t> header(400, 0x33);
    std::ofstream(root / "names.qsi", std::ios::binary)
        .write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    ASSERT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::S_OK);
    ASSERT_EQ(manager->attachSearchIndexes(programPath(root.path()).c_str()), base::S_OK);
    ASSERT_TRUE(fs::exists(root / "_QSI.KCF"));

    CPQSICacheManager reader;
    // A separate reader loads the descriptor from disk, so the checks see what was written and not
    // what the manager still has in memory.
    ASSERT_EQ(reader.read(programPath(root / "_QSI.KCF").c_str()), base::S_OK);
    SPCacheInfo* info = nullptr;
    // The file is called names.qsi; the lookup with capitals must find it as well.
    base::ignoreResult(reader.findInfo(u"NAMES.QSI", &info), "setup: the checks that follow see what it did");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(static_cast<SPQSICacheInfo*>(info)->header[370], 0x33);
    EXPECT_EQ(info->size, 400u);
    // The index file has not changed since it was described, so the descriptor is accepted as it
    // stands.
    EXPECT_EQ(manager->readSearchIndexDescriptor(programPath(root.path()).c_str()), base::S_OK);
}

TEST_F(DataSetTest, TheDeviceLetsItsChooserPickTheSlots) {
    class Chooser : public IPDataSetChooser {
    public:
        int showSlots(SPDataSetFolder*, int count) override {
            calls += "show" + std::to_string(count) + " ";
            return 0;
        }
        int chooseSlots(SPDataSetFolder* slots, int) override {
            calls += "choose ";
            slots[1].enabled = enablePoland;
            // The result is the number of chosen slots among the root and Poland. It is 2 in the
            // first run, when the root's file maps as well.
            return slots[0].enabled + slots[1].enabled;
        }
        int finish(SPDataSetFolder*, int) override {
            calls += "finish";
            return 0;
        }
        std::string calls;
        int enablePoland = 1;
    };
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    writeDataFile(root / "root.kvdf", 1, 4);
    writeDataFile(root / "PL" / "pl.kvdf", 1, 10);
    Chooser chooser;
    manager->setDataSetChooser(&chooser);
    // The root's file maps, yet with Poland chosen as well the root gives way.
    ASSERT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::S_OK);
    // The string fixes the order of the three calls and shows that the chooser is given 13 slots.
    EXPECT_EQ(chooser.calls, "show13 choose finish");
    EXPECT_EQ(registeredNames(), (std::vector<std::string>{"pl.kvdf@10"}));

    TearDown();
    SetUp();
    fs::rename(root / "root.kvdf", root / "broken.kvdf");
    // With Poland switched off and the root's file no longer mapping, nothing is left to attach,
    // so the call fails before a file is registered.
    chooser.enablePoland = 0;
    // The restart made a new manager, which has to be given the chooser again.
    manager->setDataSetChooser(&chooser);
    EXPECT_EQ(manager->attachDataSets(programPath(root.path()).c_str()), base::E_FAIL);
    EXPECT_TRUE(g_registered.empty());
}

namespace {

int g_graphsMade = 0;
int g_graphsDeleted = 0;
bool g_graphFails = false;

HRESULT makeGraph(int split, CPRoadGraph** out) {
    // A failing call leaves before the counter moves, so the count covers successful makes alone.
    if (g_graphFails) return base::E_FAIL;
    ++g_graphsMade;
    *out = reinterpret_cast<CPRoadGraph*>(static_cast<std::uintptr_t>(0x1000 + split));
    return base::S_OK;
}

// The pointer is a made-up number and not an object, so the hook counts the call and does not
// touch what it points to.
void deleteGraph(CPRoadGraph*) { ++g_graphsDeleted; }

}  // namespace

TEST_F(DataSetTest, TheRoadGraphIsMadeOnceAndAFailedOneIsNotKept) {
    setRoadGraphHooks({makeGraph, deleteGraph});
    CPRoadGraph* graph = nullptr;
    // The failure comes first on purpose: were a failed attempt remembered, the second call could
    // not succeed.
    g_graphFails = true;
    EXPECT_EQ(getRoadGraph(&graph), base::E_FAIL);
    g_graphFails = false;
    ASSERT_EQ(getRoadGraph(&graph), base::S_OK);
    CPRoadGraph* again = nullptr;
    ASSERT_EQ(getRoadGraph(&again), base::S_OK);
    EXPECT_EQ(graph, again);
    EXPECT_EQ(g_graphsMade, 1);
    base::ignoreResult(destroyObjectCache(), "setup: the checks that follow see what it did");
    // The graph lives as long as the manager: destroying the object cache passes it to the delete
    // hook exactly once.
    EXPECT_EQ(g_graphsDeleted, 1);
    setRoadGraphHooks({});
    // TearDown reads the cache list through this pointer, so a live manager has to be in place
    // again before the test ends.
    base::ignoreResult(getObjectCache(&manager), "setup: the checks that follow see what it did");
}
