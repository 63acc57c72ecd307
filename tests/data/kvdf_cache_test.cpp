// The data-file cache over files assembled byte by byte: opening and its
// checks, registration, objects by id, queries by rectangle, layer and
// feature code, strings, the manifest, scale bands, both revisions.

#include "data/kvdf_cache.h"
#include "base/codec/byte_view.h"
#include "base/io/memory_mapped_file.h"
#include "config/flavour.h"
#include "data/data_access_lock.h"
#include "data/data_errors.h"
#include "data/mapped_file_list.h"
#include "data/object_cache.h"
#include "data/preload_list.h"
#include "data/region_usage.h"
#include "fakes.h"
#include "geometry/point_geometry.h"
#include "kvdf_test_file.h"
#include "kvdf_test_objects.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/test_data.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
using base::CPSmartPtr;
using data::CPKVDFCache;
using data::IDObject_t;
using namespace kvdftest;

// The cache functions take UTF-16 paths in the program's own form, so host paths go through here
// before they reach them.
std::u16string programPathOf(const fs::path& host) { return platform::paths().fromHost(host); }

// Opening without append empties an existing file, so a test can write the same name again with
// other bytes, as the damage, cut and preload tests do.
void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// One region (number 1) of `count` value records in one run of table entry
/// 0, inside one layer with a one-node tree.
FileSpec oneRegionFile(bool early, int count, std::int32_t firstValue = 100) {
    // Slot numbers count from 1 and values rise by one per record, so slot s holds firstValue + s
    // - 1: with the default 100, slot 2 reads 101.
    FileSpec spec = early ? earlySpec() : FileSpec{};
    spec.featureCodes = {{7, kRecordObjectClassId, static_cast<std::uint32_t>(count)}};
    RegionSpec region;
    region.number = 1;
    region.rect = {0, 0, 1000, 1000};
    // A run names its feature code differently per revision: the early one carries the code
    // itself, 7, the other the index of its entry in featureCodes, 0. Adding a second code means
    // changing both.
    region.runs = {{early ? 7 : 0, count}};
    for (int i = 0; i < count; ++i) region.records.push_back(valueRecord(early, firstValue + i));
    spec.regions = {region};
    LayerSpec layer;
    layer.codes = {7};
    // The single tree node points at region 1 and repeats its rectangle; the query tests go by the
    // node rectangles.
    layer.nodes = {{1, {0, 0, 1000, 1000}}};
    spec.layers = {layer};
    return spec;
}

// The order of arguments changes on the way: callers give file, region, slot, while compose takes
// region, slot, file. The layout follows the flag, not the flavour in force, so a test must keep
// the two in step itself.
IDObject_t idOf(bool early, int fileIndex, int region, int slot) {
    return (early ? data::kDeviceObjectIdLayout : data::kPcObjectIdLayout).compose(region, slot, fileIndex);
}

// Registered files, the object cache, region marks, scale values and the mapping limit are reached
// through static or free functions and outlive a single test. SetUp and TearDown put them back, so
// that tests may run in any order and reuse file indices.
class DataFileTest : public ::testing::Test {
protected:
    // Asking for the object cache brings it into being before a file registers; the pointer itself
    // is not needed here. The scales are reset because data.ini is read once, and an earlier
    // test's values would otherwise remain.
    void SetUp() override {
        data::CPObjectCache* manager = nullptr;
        base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
        CPKVDFCache::resetDataIni();
    }
    // The data files are closed while the object cache they are registered with still exists, and
    // only then is it destroyed. The mapping limit goes back to 0 so that the limit of 1 set by
    // one test does not reach the next.
    void TearDown() override {
        CPKVDFCache::closeAllDataFiles();
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
        data::clearRegionUsage();
        base::CPMemoryMappedFile::setMappingLimit(0);
    }

    // Gives back the path in the form that setPath and registerDataFile take.
    std::u16string put(const std::string& name, const Bytes& bytes) {
        writeFile(folder / name, bytes);
        return programPathOf(folder / name);
    }
    // The spec's stringOffsets and regionOffsets are filled by building it, so tests read them
    // only after this call or a direct build.
    std::u16string put(const std::string& name, const FileSpec& spec) { return put(name, build(spec)); }

    /// Registers the file and the record class; the cache of the index.
    CPKVDFCache* attach(const std::u16string& path, int fileIndex) {
        // An EXPECT is used because ASSERT macros need a function returning void. A refused
        // registration is therefore recorded and the function goes on, possibly to a null cache,
        // which is why callers check the result with ASSERT_NE.
        EXPECT_EQ(CPKVDFCache::registerDataFile(path.c_str(), fileIndex), base::S_OK);
        CPKVDFCache* cache = CPKVDFCache::fromFileIndex(fileIndex);
        // Without the class the file is registered all the same, but no object can be made from
        // its records.
        if (cache)
            base::ignoreResult(cache->registerImplementationClass(&RecordObject::RecordObjectClass::instance()),
                               "setup: the checks that follow see what it did");
        return cache;
    }

    // Failure and a null object both come out as -1, so no test file may store -1 as a value. The
    // cast relies on the test files declaring their records with kRecordObjectClassId. The object
    // is let go on return, which leaves its region unused unless something else holds it.
    static std::int64_t valueOf(CPKVDFCache* cache, IDObject_t id) {
        CPSmartPtr<data::CPObject> object;
        if (base::failed(cache->getObject(&id, &object)) || !object) return -1;
        return static_cast<RecordObject*>(object.get())->value();
    }

    // As a member it is destroyed after TearDown has run, so registered files are closed before
    // their folder goes.
    testsupport::TempFolder folder;
};

// Runs all four pairs of flavour and revision: the cache must take its layout from the file's
// header and not from the program that opens it.
TEST_F(DataFileTest, EachProgramOpensBothRevisionsByTheirOwnHeaders) {
    for (const bool early : {false, true}) {
        kernel::ScopedFlavour flavour(early ? kernel::FlavourKind::device : kernel::FlavourKind::pc);
        CPKVDFCache cache(3);
        base::ignoreResult(cache.setPath(put("a.kvdf", oneRegionFile(early, 2)).c_str()),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(cache.open(), base::S_OK) << early;
        EXPECT_TRUE(cache.isOpen());
        std::uint8_t id[16];
        // The first and last byte are compared, which shows that the identifier is read at the
        // right place and in full length in either revision.
        cache.getFileIdentifier(id);
        EXPECT_EQ(id[0], 1);
        EXPECT_EQ(id[15], 16);
        EXPECT_EQ(cache.getLayout().early, early);
        // The other program's revision is read by its own layout.
        CPKVDFCache other(4);
        base::ignoreResult(other.setPath(put("b.kvdf", oneRegionFile(!early, 2)).c_str()),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(other.open(), base::S_OK) << early;
        EXPECT_EQ(other.getLayout().early, !early);
        other.getFileIdentifier(id);
        EXPECT_EQ(id[15], 16);
        // Both caches are opened by hand rather than registered, so they are closed by hand,
        // before the next round overwrites a.kvdf and b.kvdf.
        base::ignoreResult(other.close(0), "setup: the checks that follow see what it did");
        base::ignoreResult(cache.close(0), "setup: the checks that follow see what it did");
    }
}

TEST_F(DataFileTest, RefusesDamagedFilesWithTheirCodesAndKeepsNothingMapped) {
    const Bytes good = build(oneRegionFile(false, 3));
    // One way to spoil a good file: damage edits the bytes in place, and expected is the code that
    // open must return.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        base::HRESULT expected;
    };
    // The two version cases mend the checksum after their edit, so that the version is all that is
    // wrong and its own code comes back. The others expect the code for damage.
    const std::vector<Case> cases = {
        {"version 5.0.7",
         [](Bytes& f) {
             f[22] = 7;
             fixChecksum(f);
         },
         data::kErrDataFileVersion},
        {"format 4.0",
         [](Bytes& f) {
             f[14] = 4;
             fixChecksum(f);
         },
         data::kErrDataFileVersion},
        {"checksum", [](Bytes& f) { f[16] ^= 1; }, data::kErrDamagedDataFile},
        {"covered byte", [](Bytes& f) { f[300] ^= 0x40; }, data::kErrDamagedDataFile},
        {"cut in the header", [](Bytes& f) { f.resize(200); }, data::kErrDamagedDataFile},
        {"offset block past the end", [](Bytes& f) { put32(f, 407, 0x7FFFFFF0u); }, data::kErrDamagedDataFile},
        {"checked range past the end", [&](Bytes& f) { put32(f, 411, 0x00FFFFFFu); }, data::kErrDamagedDataFile},
    };
    for (const Case& c : cases) {
        // Every case starts from a fresh copy, so one case's damage never adds to another's.
        Bytes file = good;
        c.damage(file);
        CPKVDFCache cache(5);
        base::ignoreResult(cache.setPath(put("d.kvdf", file).c_str()), "setup: the checks that follow see what it did");
        EXPECT_EQ(cache.open(), c.expected) << c.what;
        EXPECT_FALSE(cache.isOpen()) << c.what;
        EXPECT_FALSE(cache.isMapped()) << c.what;
        // The count covers the whole process, not this cache, so the check holds only because
        // nothing else is mapped in this test.
        EXPECT_EQ(base::CPMemoryMappedFile::getOpenMappingCount(), 0) << c.what;
    }
    // A file without region index opens but cannot be indexed.
    FileSpec spec = oneRegionFile(false, 1);
    spec.noRegionIndex = true;
    CPKVDFCache cache(6);
    base::ignoreResult(cache.setPath(put("n.kvdf", spec).c_str()), "setup: the checks that follow see what it did");
    // The missing index shows only when the regions are indexed, so the call is openAndIndex; the
    // same file would pass open alone.
    EXPECT_EQ(cache.openAndIndex(), data::kErrDamagedDataFile);
}

// Walks region 1 of the file cut at every seventh length. A cut may yield fewer objects than the
// two written, never more, and must leave no mapping behind.
TEST_F(DataFileTest, EveryCutOfAFileFailsCleanly) {
    const Bytes good = build(oneRegionFile(false, 2));
    // Cuts before the end of the checked range fail to open; later cuts open
    // but must not read past their end when objects are asked for.
    // The whole file, last, shows that the walk reaches its two objects.
    std::vector<std::size_t> sizes;
    for (std::size_t size = 0; size < good.size(); size += 7) sizes.push_back(size);
    // The loop stops short of the full size, so the whole file is added once, without a duplicate
    // even when its size is a multiple of seven.
    sizes.push_back(good.size());
    int wholeObjects = 0;
    for (const std::size_t size : sizes) {
        const Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        int objects = 0;
        {
            // The inner block ends the life of the cache, the region and the last object before
            // the mappings are counted below.
            CPKVDFCache cache(7);
            base::ignoreResult(cache.setPath(put("c.kvdf", cut).c_str()),
                               "setup: the checks that follow see what it did");
            if (base::failed(cache.openAndIndex())) continue;
            base::ignoreResult(cache.registerImplementationClass(&RecordObject::RecordObjectClass::instance()),
                               "setup: the checks that follow see what it did");
            base::CPSmartPtr<data::CPProxyRegion> region;
            base::ignoreResult(cache.getRegion(1, &region), "setup: the checks that follow see what it did");
            if (region) {
                // getNext moves the position on, and 0 ends the walk. The bound on objects stops a
                // walk that never ends: a third object leaves the loop and fails the check for at
                // most two.
                int position = 1;
                CPSmartPtr<data::CPObject> object;
                while (position && objects <= 2) {
                    // Cleared before each call, so that a call that fails without setting it does
                    // not count the previous object again.
                    object = nullptr;
                    base::ignoreResult(region->getNext(&position, &object),
                                       "setup: the checks that follow see what it did");
                    objects += object ? 1 : 0;
                }
            }
            base::ignoreResult(cache.close(0), "setup: the checks that follow see what it did");
        }
        EXPECT_LE(objects, 2) << "cut at " << size;
        EXPECT_EQ(base::CPMemoryMappedFile::getOpenMappingCount(), 0) << "cut at " << size;
        // Each cut that opens overwrites the number; the whole file comes last, so its count is
        // the one left for the final check.
        wholeObjects = objects;
    }
    EXPECT_EQ(wholeObjects, 2);
}

TEST_F(DataFileTest, RegistrationKeepsTheFirstFileOfAnIndexAndTheFirstProjection) {
    const std::u16string first = put("first.kvdf", oneRegionFile(false, 2, 5));
    CPKVDFCache* cache = attach(first, 0);
    ASSERT_NE(cache, nullptr);
    EXPECT_FALSE(cache->isMapped());  // given back after registration
    // The second file starts at 9 and the first at 5, so the value read next tells which of them
    // index 0 still serves.
    EXPECT_EQ(CPKVDFCache::registerDataFile(put("again.kvdf", oneRegionFile(false, 1, 9)).c_str(), 0),
              data::kErrIndexInUse);
    EXPECT_EQ(valueOf(cache, idOf(false, 0, 1, 1)), 5);

    FileSpec other = oneRegionFile(false, 1);
    // Only the easting differs from the first file, which is enough to make the projection another
    // one.
    other.easting = -400000;
    EXPECT_EQ(CPKVDFCache::registerDataFile(put("other.kvdf", other).c_str(), 1), data::kErrOtherProjection);
    EXPECT_EQ(CPKVDFCache::fromFileIndex(1), nullptr);
    // The refused file takes nothing of the first one with it, its classes included.
    EXPECT_EQ(valueOf(cache, idOf(false, 0, 1, 2)), 6);
    // Once the data set's unit is known, a file of another unit is refused too.
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    // From here on the object cache knows the unit of the files it holds, so a new file can be
    // measured against it.
    manager->updateMetresPerUnit();
    FileSpec units = oneRegionFile(false, 1);
    units.unitDenominator = 50;
    EXPECT_EQ(CPKVDFCache::registerDataFile(put("units.kvdf", units).c_str(), 2), data::kErrOtherProjection);
    // The control for the two refusals: with projection and unit unchanged, a new index is
    // accepted even after the unit has been fixed.
    EXPECT_EQ(CPKVDFCache::registerDataFile(put("same.kvdf", oneRegionFile(false, 1)).c_str(), 3), base::S_OK);
}

// Here the index is free among the data files but taken in the object cache, so registration fails
// at its second owner and has to undo what it did at the first.
TEST_F(DataFileTest, AFileWhoseIndexTheManagerGaveAnotherCacheIsRefused) {
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    datatest::FakeCache other(5, 40);
    ASSERT_EQ(manager->addCache(&other), base::S_OK);
    EXPECT_TRUE(base::failed(CPKVDFCache::registerDataFile(put("taken.kvdf", oneRegionFile(false, 1)).c_str(), 5)));
    // Nothing of the refused file stays behind: the index is free in the file table, the other cache keeps it.
    EXPECT_EQ(CPKVDFCache::fromFileIndex(5), nullptr);
    EXPECT_EQ(manager->getCache(5), &other);
    EXPECT_EQ(manager->getCaches().getSize(), 1u);
    // The fake is a local object, so it must leave the manager before the end of the test;
    // otherwise the manager would keep a pointer to a dead object.
    base::ignoreResult(manager->removeCache(&other), "setup: the checks that follow see what it did");
}

TEST_F(DataFileTest, ObjectsComeByIdFromTheirRegionAndSlotInBothRevisions) {
    for (const bool early : {false, true}) {
        // Flavour and revision change together, so each program reads files and ids of its own
        // layout here.
        kernel::ScopedFlavour flavour(early ? kernel::FlavourKind::device : kernel::FlavourKind::pc);
        CPKVDFCache* cache = attach(put(early ? "e.kvdf" : "l.kvdf", oneRegionFile(early, 4, 40)), 10);
        ASSERT_NE(cache, nullptr);
        // The values start at 40, so slot 1 gives 40 and slot 4 gives 43.
        for (int slot = 1; slot <= 4; ++slot) EXPECT_EQ(valueOf(cache, idOf(early, 10, 1, slot)), 39 + slot);
        // The same slot gives the same object.
        CPSmartPtr<data::CPObject> a, b;
        IDObject_t id = idOf(early, 10, 1, 2);
        base::ignoreResult(cache->getObject(&id, &a), "setup: the checks that follow see what it did");
        base::ignoreResult(cache->getObject(&id, &b), "setup: the checks that follow see what it did");
        // The pointers are compared, not the values: while a holds the object, a second request
        // must hand out that same object and not a copy.
        EXPECT_EQ(a.get(), b.get());
        EXPECT_EQ(a->getFeatureCode(), 7);
        EXPECT_EQ(CPKVDFCache::getClassIdOf(id), kRecordObjectClassId);
        // Another file, a slot beyond the table, a region without record.
        EXPECT_EQ(valueOf(cache, idOf(early, 11, 1, 1)), -1);
        EXPECT_EQ(valueOf(cache, idOf(early, 10, 1, 5)), -1);
        EXPECT_EQ(valueOf(cache, idOf(early, 10, 2, 1)), -1);
        // Frees index 10, which the next round registers again; an index still in use would be
        // refused.
        CPKVDFCache::closeAllDataFiles();
    }
}

TEST_F(DataFileTest, ObjectsOfUnregisteredClassesAreNotMade) {
    CPKVDFCache* cache = nullptr;
    // Registered directly rather than through attach, which would also register the record class
    // and so defeat the test.
    ASSERT_EQ(CPKVDFCache::registerDataFile(put("u.kvdf", oneRegionFile(false, 1)).c_str(), 4), base::S_OK);
    cache = CPKVDFCache::fromFileIndex(4);
    EXPECT_EQ(valueOf(cache, idOf(false, 4, 1, 1)), -1);
    // Only descriptors of data-file objects are kept.
    EXPECT_EQ(cache->registerImplementationClass(&data::CPObjectImplementationClass::instance()), base::E_FAIL);
}

TEST_F(DataFileTest, CompressedRegionsGiveTheSameObjects) {
    FileSpec spec = oneRegionFile(false, 5, 70);
    // Only the storage of the region changes; the records are those of the plain file, so slots 1
    // to 5 must still read 70 to 74.
    spec.regions[0].compression = 1;
    CPKVDFCache* cache = attach(put("z.kvdf", spec), 12);
    ASSERT_NE(cache, nullptr);
    for (int slot = 1; slot <= 5; ++slot) EXPECT_EQ(valueOf(cache, idOf(false, 12, 1, slot)), 69 + slot);
    CPSmartPtr<data::CPProxyRegion> region;
    // findRegion hands out a region that is already loaded, as the reads above have done for
    // region 1; the purge test relies on it returning nothing for one that is gone.
    base::ignoreResult(cache->findRegion(1, &region), "setup: the checks that follow see what it did");
    ASSERT_TRUE(region);
    // Unpacked data cannot lie in the mapped file, so the region must own its bytes.
    EXPECT_TRUE(region->isPrivateCopy());
    // A compressed record that lies about its sizes makes no region objects.
    Bytes file = build(spec);
    CPKVDFCache::closeAllDataFiles();
    // The offset comes from the build just above, so the edit lands inside the compressed record
    // of region 1.
    put32(file, spec.regionOffsets[0] + 13, 0x7FFFFFFF);
    CPKVDFCache* broken = attach(put("zb.kvdf", file), 13);
    // The damaged record does not stop registration; it is met when the region is first asked for,
    // and then shows as a missing object.
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(valueOf(broken, idOf(false, 13, 1, 1)), -1);
}

TEST_F(DataFileTest, RectangleQueriesWalkTheRegionTree) {
    FileSpec spec;
    spec.featureCodes = {{7, kRecordObjectClassId, 4}};
    for (int n = 1; n <= 4; ++n) {
        RegionSpec r;
        r.number = n;
        r.runs = {{0, 1}};
        r.records = {valueRecord(false, n)};
        spec.regions.push_back(r);
    }
    // The two numbers after a node's rectangle are its children as indices into nodes, -1 for
    // none. The root's 1 and 2 lead to regions 2 and 3, and region 2's 3 leads to region 4. They
    // are positions in the list, not region numbers.
    LayerSpec layer;
    layer.codes = {7};
    layer.regionCount = 4;
    // Root 1 covers everything; 2 the west, with 4 inside it; 3 the east.
    layer.nodes = {
        {1, {0, 0, 1000, 1000}, 1, 2}, {2, {0, 0, 499, 1000}, 3, -1}, {3, {500, 0, 1000, 1000}}, {4, {0, 0, 100, 100}}};
    spec.layers = {layer};
    spec.extent = {0, 0, 1000, 1000};
    CPKVDFCache* cache = attach(put("t.kvdf", spec), 20);
    ASSERT_NE(cache, nullptr);
    auto numbers = [&](const base::SPDRect& rect) {
        data::CPCollectionArray found;
        EXPECT_EQ(cache->getObjectsInRect(rect, found), base::S_OK);
        std::vector<int> keys;
        // The low 15 bits of a region key are the region's number; the mask drops the file index
        // above them. The order of results is kept, so the expected lists also fix the order of
        // the walk: a parent before its children.
        for (std::uint32_t i = 0; i < found.getSize(); ++i) keys.push_back(found[i]->getRegionKey() & 0x7FFF);
        return keys;
    };
    base::SPDRect east;
    // A query rectangle is given as left, top, right, bottom with top the larger, while the node
    // rectangles put the smaller y first. This one spans x 600 to 700 and y 800 to 900: region 2
    // ends at 499 and is passed over together with its child.
    east.set(600, 900, 700, 800);
    EXPECT_EQ(numbers(east), (std::vector<int>{1, 3}));
    base::SPDRect corner;
    // Spans 50 to 60 both ways, inside region 4, so the walk goes down through 1 and 2 to reach
    // it.
    corner.set(50, 60, 60, 50);
    EXPECT_EQ(numbers(corner), (std::vector<int>{1, 2, 4}));
    base::SPDRect edge;  // touching x = 499 meets region 2 but not 3
    // The rectangle has no width, and bounds count as inside: 499 is still in region 2, while
    // region 3 starts at 500 and region 4 ends at 100.
    edge.set(499, 10, 499, 5);
    EXPECT_EQ(numbers(edge), (std::vector<int>{1, 2}));
    base::SPDRect outside;
    outside.set(2000, 3000, 2500, 2000);
    // Finding nothing is no error: the helper still expects S_OK, and the list is empty.
    EXPECT_TRUE(numbers(outside).empty());

    // The layer mask selects layers; counted queries write at the counter.
    data::CPCollectionArray byLayer;
    // The mask has one bit per layer. The value 2 selects the second layer, which this file lacks,
    // and 1 selects the first; an unknown layer gives an empty result, not a failure.
    EXPECT_EQ(cache->getObjectsByLayer(2, east, byLayer), base::S_OK);
    EXPECT_EQ(byLayer.getSize(), 0u);
    EXPECT_EQ(cache->getObjectsByLayer(1, east, byLayer), base::S_OK);
    EXPECT_EQ(byLayer.getSize(), 2u);
    // The filter is indexed by feature code, with an entry for each 16-bit value. Zero keeps a
    // code out, so this one lets nothing through until entry 7 is set.
    std::vector<int> filter(65536, 0);
    data::CPCollectionArray counted;
    // Starting at 5 shows that results go to the counter's position and not to the start: the two
    // hits land at 5 and 6, the counter ends at 7, and the array grows to 7 with five places
    // before them.
    int count = 5;
    EXPECT_EQ(cache->getObjectsInRectCounted(east, counted, filter.data(), &count), base::S_OK);
    EXPECT_EQ(count, 5);
    filter[7] = 1;
    EXPECT_EQ(cache->getObjectsInRectCounted(east, counted, filter.data(), &count), base::S_OK);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(counted.getSize(), 7u);
}

TEST_F(DataFileTest, FeatureCodeQueriesAndCounts) {
    FileSpec spec;
    spec.featureCodes = {{3, kRecordObjectClassId, 11}, {7, kRecordObjectClassId, 22}, {9, kRecordObjectClassId, 33}};
    RegionSpec a;
    a.number = 1;
    // Each run is an index into featureCodes and a number of records. Region 1 takes entries 0 and
    // 2, codes 3 and 9, so its slot 2 belongs to code 9; region 2 takes entry 1, code 7.
    a.runs = {{0, 1}, {2, 1}};
    a.records = {valueRecord(false, 1), valueRecord(false, 2)};
    RegionSpec b;
    b.number = 2;
    b.runs = {{1, 1}};
    b.records = {valueRecord(false, 3)};
    spec.regions = {a, b};
    LayerSpec layer;
    layer.codes = {3, 7, 9};
    layer.regionCount = 2;
    layer.nodes = {{1, {0, 0, 10, 10}, 1, -1}, {2, {0, 0, 5, 5}}};
    spec.layers = {layer};
    CPKVDFCache* cache = attach(put("f.kvdf", spec), 21);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->hasFeatureCode(7), 1);
    EXPECT_EQ(cache->hasFeatureCode(8), 0);
    // The counts are those stated in the code table, not a tally of records: 11 comes back
    // although the file holds one record of code 3.
    EXPECT_EQ(cache->getFeatureCodeCount(3), 11);
    EXPECT_EQ(cache->getFeatureCodeCount(9), 33);
    EXPECT_EQ(cache->getFeatureCodeCount(8), 0);
    // 1 is a valid index into the table but not a code in it, so an answer of 22 here would mean
    // that index and code had been mixed up.
    EXPECT_EQ(cache->getFeatureCodeCount(1), 0);
    data::CPCollectionArray found;
    EXPECT_EQ(cache->getObjectsByFeatureCode(9, found), base::S_OK);
    ASSERT_EQ(found.getSize(), 1u);
    EXPECT_EQ(found[0]->getRegionKey(), data::makeRegionKey(21, 1));
    EXPECT_EQ(CPKVDFCache::getFeatureCodeOf(idOf(false, 21, 1, 2)), 9);
    EXPECT_EQ(CPKVDFCache::getFeatureCodeOf(idOf(false, 21, 2, 1)), 7);
    // A slot beyond the region's records has no run to take a code from, and the answer is 0.
    EXPECT_EQ(CPKVDFCache::getFeatureCodeOf(idOf(false, 21, 2, 9)), 0);
}

TEST_F(DataFileTest, StringsManifestCountriesAndCodePage) {
    FileSpec spec = oneRegionFile(false, 1);
    spec.strings = {"Kraków", "Gdańsk", "ul. Długa"};
    for (std::string& s : spec.strings) {
        // The texts are stored in code page 1250.
        std::string narrow;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            // Two letters are turned from UTF-8 into their single byte, ó into F3 and ń into F1.
            // Looking at s[i + 1] is valid even on the last byte, since a std::string ends in a
            // null that may be read. Other bytes are copied as they are, so ł stays two bytes; the
            // third text is never compared.
            if (c == 0xC3 && static_cast<unsigned char>(s[i + 1]) == 0xB3) {
                narrow += '\xF3';
                ++i;
            } else if (c == 0xC5 && static_cast<unsigned char>(s[i + 1]) == 0x84) {
                narrow += '\xF1';
                ++i;
            } else {
                narrow += s[i];
            }
        }
        s = narrow;
    }
    // The name has 200 characters so that it passes the longest value a property returns, which is
    // cut to 127 below.
    spec.manifest = {{"Version", "2026.4"}, {"Name", std::string(200, 'x')}};
    // The zero in the middle is an empty entry: it is neither counted nor copied, so two ids come
    // back, 1 and 3, side by side.
    spec.countries = {1, 0, 3};
    CPKVDFCache* cache = attach(put("map_pol.kvdf", spec), 22);
    ASSERT_NE(cache, nullptr);
    char16_t text[32];
    CPKVDFCache::readString(22, text, 32, spec.stringOffsets[0]);
    EXPECT_EQ(std::u16string(text), u"Kraków");
    // The top byte is filled on purpose: readObjectString must use the low 24 bits as the offset
    // and ignore the rest.
    CPKVDFCache::readObjectString(idOf(false, 22, 1, 1), text, 32, 0x5A000000u | spec.stringOffsets[1]);
    EXPECT_EQ(std::u16string(text), u"Gdańsk");
    // A text that does not end within the capacity converts nothing.
    std::fill(std::begin(text), std::end(text), u'#');
    CPKVDFCache::readString(22, text, 4, spec.stringOffsets[2]);
    EXPECT_EQ(text[0], u'#');
    // An offset past the table leaves the buffer alone.
    CPKVDFCache::readString(22, text, 32, 0xFFFFFF);
    EXPECT_EQ(text[0], u'#');

    CPKVDFCache* opened = CPKVDFCache::fromFileIndex(22);
    // Registration gives the mapping back, so the file is mapped again before its manifest is
    // read.
    base::ignoreResult(opened->ensureMapped(), "setup: the checks that follow see what it did");
    EXPECT_EQ(std::u16string(opened->getProperty("Version")), u"2026.4");
    EXPECT_EQ(opened->getProperty("Name").getLength(), 127);
    EXPECT_EQ(opened->getProperty("Missing").getLength(), 0);
    EXPECT_EQ(cache->getCodePage(), 1250);
    // A null array asks for the number alone, so a caller can size its buffer first.
    EXPECT_EQ(cache->getCountryIds(nullptr), 2);
    std::uint32_t ids[4] = {};
    EXPECT_EQ(cache->getCountryIds(ids), 2);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 3u);
    base::CPArray<base::CPString> names;
    // This answer comes from the path, which is why the file is called map_pol.kvdf: one country,
    // with three names.
    EXPECT_EQ(cache->getCountryFromPath(&names), 1);
    EXPECT_EQ(names.getSize(), 3u);
    double metres = 0;
    base::ignoreResult(cache->getMetresPerUnit(&metres), "setup: the checks that follow see what it did");
    EXPECT_DOUBLE_EQ(metres, 0.01);
    ASSERT_NE(cache->getCoordConverter(), nullptr);
    EXPECT_EQ(cache->getCoordConverter()->centralMeridian(), 19.0);
    EXPECT_EQ(cache->getCoordConverter()->northingOffset(), 5300000.0);
}

TEST_F(DataFileTest, CodedStringsDecodeUnlessTheyReachTheCapacity) {
    FileSpec spec = oneRegionFile(false, 1);
    spec.codedStrings = true;
    spec.strings = {"Aleja", "Zamkowa 12", "B"};
    CPKVDFCache* cache = attach(put("s.kvdf", spec), 23);
    ASSERT_NE(cache, nullptr);
    char16_t text[16];
    // The longest text, "Zamkowa 12", needs 11 units with its terminator, so 16 leaves room for
    // each of them.
    for (std::size_t i = 0; i < spec.strings.size(); ++i) {
        CPKVDFCache::readString(23, text, 16, spec.stringOffsets[i]);
        EXPECT_EQ(platform::toUtf8(text), spec.strings[i]);
    }
    // "Aleja" and its terminator are six units: a capacity of six is not enough.
    std::fill(std::begin(text), std::end(text), u'#');
    CPKVDFCache::readString(23, text, 6, spec.stringOffsets[0]);
    EXPECT_EQ(text[0], u'#');
    CPKVDFCache::readString(23, text, 7, spec.stringOffsets[0]);
    EXPECT_EQ(std::u16string(text), u"Aleja");
}

TEST_F(DataFileTest, ScaleBandsComeFromDataIniOnce) {
    {
        // The block closes the stream, which puts the text on disk before loadDataIni reads it.
        std::ofstream ini(folder / "data.ini");
        ini << "[Fakes]\r\nScale1=50000\r\nScale2=20000\r\n";
    }
    EXPECT_EQ(CPKVDFCache::loadDataIni(programPathOf(folder.path()).c_str()), 1);
    EXPECT_EQ(CPKVDFCache::getScale1(), 50000);
    // The file asks for 20000, which is below the first scale of 50000, and the second scale comes
    // out as 50000.
    EXPECT_EQ(CPKVDFCache::getScale2(), 50000);
    FileSpec kind1 = oneRegionFile(false, 1);
    // A file of kind 1 takes its band from the loaded scales, so data.ini has to be read before
    // the file is registered.
    kind1.fileKind = 1;
    CPKVDFCache* cache = attach(put("k1.kvdf", kind1), 30);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->getProperties().minScale, 50000);
    EXPECT_EQ(cache->getProperties().maxScale, 50000);
    EXPECT_EQ(cache->getProperties().secondValue, 0);

    CPKVDFCache::resetDataIni();
    // A folder without the file gives 0, and the first scale becomes the largest 32-bit integer.
    // This attempt counts as the one reading, so the next call returns 1 but leaves the scale as
    // it is until a reset.
    EXPECT_EQ(CPKVDFCache::loadDataIni(programPathOf(folder / "none").c_str()), 0);
    EXPECT_EQ(CPKVDFCache::getScale1(), 2147483647);
    EXPECT_EQ(CPKVDFCache::loadDataIni(programPathOf(folder.path()).c_str()), 1);
    EXPECT_EQ(CPKVDFCache::getScale1(), 2147483647);  // not read again
}

TEST_F(DataFileTest, RemappingReportsTheMoveAndKeepsObjectsReadable) {
    CPKVDFCache* cache = attach(put("m.kvdf", oneRegionFile(false, 3, 500)), 31);
    ASSERT_NE(cache, nullptr);
    CPSmartPtr<data::CPObject> object;
    IDObject_t id = idOf(false, 31, 1, 2);
    ASSERT_EQ(cache->getObject(&id, &object), base::S_OK);
    base::CPString report;
    EXPECT_EQ(cache->remap(&report), base::S_OK);
    // Only the start is compared, the opening bracket and the file index; what follows depends on
    // where the system put the mapping.
    EXPECT_EQ(std::u16string(report).substr(0, 3), u"(31");
    // Holding a mapping of the same file at the old place forces a move.
    cache->unmap(nullptr);
    base::CPMemoryMappedFile blocker;
    ASSERT_EQ(blocker.openMapped(cache->getPath().c_str(), 0x20, 0), base::S_OK);
    ASSERT_NE(blocker.mapView(0, 0), nullptr);
    base::CPString moved;
    EXPECT_EQ(cache->map(&moved), base::S_OK);
    const std::u16string text(moved);
    // Where the new mapping lands is up to the system, so both forms are accepted: the index
    // alone, or the index followed by more.
    EXPECT_TRUE(text == u"(31)" || text.rfind(u"(31,", 0) == 0) << platform::toUtf8(text);
    // The object was fetched before the file moved and is not fetched again. Its value, 501 for
    // slot 2, must still be read correctly from the new place.
    EXPECT_EQ(static_cast<RecordObject*>(object.get())->value(), 501);
    EXPECT_EQ(valueOf(cache, idOf(false, 31, 1, 3)), 502);
}

TEST_F(DataFileTest, FilesAreReleasedOldestFirstWhenMappingsRunOut) {
    std::vector<CPKVDFCache*> caches;
    const char* names[] = {"v0.kvdf", "v1.kvdf", "v2.kvdf", "v3.kvdf"};
    for (int i = 0; i < 4; ++i)
        caches.push_back(attach(put(names[i], oneRegionFile(false, 2, 1000 * (i + 1))), 40 + i));
    for (CPKVDFCache* cache : caches) ASSERT_NE(cache, nullptr);
    // Each file counts as one megabyte: two fit under a limit of one.
    base::CPMemoryMappedFile::setMappingLimit(1);
    data::CPMappedFileList& list = data::CPMappedFileList::instance();
    // Four files take turns with room for two, so a file asked for again has been released in
    // between. The later rounds therefore also test that a released file maps itself again on a
    // read.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(valueOf(caches[static_cast<std::size_t>(i)], idOf(false, 40 + i, 1, 2)), 1000 * (i + 1) + 1);
            EXPECT_LE(list.getCount(), 2);
        }
    }
    // The file used last stays; the one before it is the next to go.
    const auto entries = list.getEntries();
    ASSERT_EQ(entries.size(), 2u);
    // The last round read files 40 to 43 in order, so 42 and 43 remain, the older in front.
    EXPECT_EQ(entries.front().first, 42);
    EXPECT_EQ(entries.back().first, 43);
    EXPECT_EQ(valueOf(caches[0], idOf(false, 40, 1, 1)), 1000);
    // Reading file 40 needs room, so 42 goes as the oldest and 43 moves to the front.
    EXPECT_EQ(list.getEntries().front().first, 43);
}

TEST_F(DataFileTest, AListOfTheSameKindRegisteredForAWhileHandsTheKindBack) {
    data::ensureKVDFMappingsList();
    data::CPMappedFileList& list = data::CPMappedFileList::instance();
    data::CPMappingsListBase* files = list.findMappingsList(data::kMappedDataFile);
    // The cast checks two things at once: a list is registered for the kind, and it is the data
    // files' own type.
    ASSERT_NE(dynamic_cast<data::CPKVDFMappingsList*>(files), nullptr);
    {
        // Constructing the list registers it for the kind, and its destructor at the end of the
        // block gives the kind back to the list before it.
        data::CPKVDFMappingsList standIn;
        EXPECT_EQ(list.findMappingsList(data::kMappedDataFile), &standIn);
    }
    EXPECT_EQ(list.findMappingsList(data::kMappedDataFile), files) << "the data files' list answers again";
}

TEST_F(DataFileTest, UnusedRegionsArePurgedAndUsedOnesKept) {
    FileSpec spec = oneRegionFile(false, 2);
    RegionSpec second = spec.regions[0];
    second.number = 2;
    spec.regions.push_back(second);
    CPKVDFCache* cache = attach(put("p.kvdf", spec), 50);
    ASSERT_NE(cache, nullptr);
    // Holding this object keeps region 2 in use through the first purge. The object of region 1 is
    // let go as soon as its value has been read, so that region may go.
    CPSmartPtr<data::CPObject> held;
    IDObject_t id = idOf(false, 50, 2, 1);
    ASSERT_EQ(cache->getObject(&id, &held), base::S_OK);
    EXPECT_EQ(valueOf(cache, idOf(false, 50, 1, 1)), 100);
    data::registerCachedRegion(50, 1);
    data::registerCachedRegion(50, 2);
    data::registerCachedRegion(250, 1);  // ignored
    // Only region 1 goes: region 2 is held, and the mark for file 250 was never taken, so it adds
    // nothing to the count.
    EXPECT_EQ(data::purgeUnusedRegions(), 1);
    CPSmartPtr<data::CPProxyRegion> region;
    base::ignoreResult(cache->findRegion(1, &region), "setup: the checks that follow see what it did");
    EXPECT_FALSE(region);
    base::ignoreResult(cache->findRegion(2, &region), "setup: the checks that follow see what it did");
    EXPECT_TRUE(region);
    EXPECT_TRUE(data::isRegionRegistered(50, 2));
    // Both pointers must be dropped, since the region found above keeps region 2 in use just as
    // the held object does.
    region = nullptr;
    held = nullptr;
    data::registerCachedRegion(50, 1);  // below the one kept: the next purge still finds it
    // The count is of marks removed: region 1 was marked again without being loaded, and still
    // counts beside region 2.
    EXPECT_EQ(data::purgeUnusedRegions(), 2);
    EXPECT_FALSE(data::isRegionRegistered(50, 1));
    EXPECT_FALSE(data::hasFileRegions(50));
}

// The flags of a file whose regions have all gone are dropped with it: a file
// that marks regions later, on whatever page it is given, has only its own.
TEST_F(DataFileTest, AFileMarkingRegionsAfterAPurgeFindsNoFlagOfAnother) {
    data::registerCachedRegion(60, 5);
    // 32767 is the largest number that fits in the 15 bits of a region key, so the far end of a
    // file's flags is covered too.
    data::registerCachedRegion(60, 32767);
    data::registerCachedRegion(61, 9);
    EXPECT_EQ(data::purgeUnusedRegions(), 3) << "no cache holds the files, so every region can go";
    EXPECT_FALSE(data::hasFileRegions(60));
    EXPECT_FALSE(data::hasFileRegions(61));
    // Several rounds let file 62 take up and give back its flags repeatedly; neither the marks of
    // files 60 and 61 nor its own from the round before may show through.
    for (int round = 0; round < 3; ++round) {
        data::registerCachedRegion(62, 7);
        EXPECT_TRUE(data::isRegionRegistered(62, 7));
        for (const int region : {5, 9, 32767}) EXPECT_FALSE(data::isRegionRegistered(62, region)) << region;
        EXPECT_FALSE(data::isRegionRegistered(60, 5));
        // Exactly one: a leftover flag would be purged as well and raise the count.
        EXPECT_EQ(data::purgeUnusedRegions(), 1);
    }
}

// Marking the same region again is cheap, but never stands in for a mark that a purge, a release or a clearing
// took away.
TEST_F(DataFileTest, MarkingARegionAgainAfterItsFlagWentMarksItAgain) {
    // The three ways in which a mark can vanish: a purge of all files, the release of one region,
    // and the clearing of everything.
    const std::function<void()> clearings[] = {
        [] { data::purgeUnusedRegions(); },
        [] { EXPECT_TRUE(data::releaseRegion(63, 4)); },
        [] { data::clearRegionUsage(); },
    };
    for (const auto& clear : clearings) {
        data::registerCachedRegion(63, 4);
        // The repeat makes this the region marked last, so any shortcut for marking the same
        // region again is in force when the mark is taken away.
        data::registerCachedRegion(63, 4);
        ASSERT_TRUE(data::isRegionRegistered(63, 4));
        clear();
        EXPECT_FALSE(data::isRegionRegistered(63, 4));
        data::registerCachedRegion(63, 4);
        EXPECT_TRUE(data::isRegionRegistered(63, 4));
        // Leaves no mark behind, so the next way of clearing starts from an unmarked region.
        data::purgeUnusedRegions();
    }
}

// Work under the data-access lock marks regions used and purges a file whose mapping is let go, while another
// thread purges every region, which takes the region-usage lock first. Neither may wait for the other for ever.
TEST_F(DataFileTest, MarkingAndPurgingUnderTheDataAccessLockNeverDeadlockWithAPurge) {
    // The work that one thread does in each round while it holds the data-access lock; it gets the
    // round number to vary the region.
    struct Case {
        const char* what;
        std::function<void(int)> underAccessLock;
    };
    const Case cases[] = {
        {"marking a region", [](int round) { data::registerCachedRegion(70, round % 64); }},
        {"purging a file",
         [](int round) {
             data::registerCachedRegion(71, round % 64);
             data::purgeFileRegions(71);
         }},
    };
    for (const Case& c : cases) {
        constexpr int kRounds = 20000;
        // Shared with the threads and detached, so that a deadlock fails the test rather than hanging it.
        auto purges = std::make_shared<std::atomic<int>>(0);
        // The counters are held by shared pointers that each thread copies, so they stay valid if
        // the test gives up while a thread is still stuck.
        auto rounds = std::make_shared<std::atomic<int>>(0);
        std::thread([purges] {
            for (int round = 0; round < kRounds; ++round) {
                data::registerCachedRegion(72, round % 64);
                data::purgeUnusedRegions();
                // Counted at the end of the round, so the number reported on failure is that of
                // finished purges.
                ++*purges;
            }
        }).detach();
        // The work is copied into the thread, since the cases are locals and a detached thread may
        // outlive them.
        std::thread([rounds, work = c.underAccessLock] {
            for (int round = 0; round < kRounds; ++round) {
                // The lock is taken anew in every round and let go at its end, which gives the two
                // threads many chances to meet in either order.
                data::CPDataLockGuard guard(data::dataAccessMutex());
                work(round);
                ++*rounds;
            }
        }).detach();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // Ends as soon as both threads have done all their rounds; the deadline of 15 seconds
        // matters only when one of them has stopped.
        while ((*purges < kRounds || *rounds < kRounds) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(*purges == kRounds && *rounds == kRounds)
            << c.what << ": the threads stopped after " << purges->load() << " purges and " << rounds->load()
            << " rounds under the data-access lock";
    }
    // Both threads have finished their rounds by now, so nothing is marked any more, and one purge
    // must clear what is left, such as the marks of file 70.
    data::purgeUnusedRegions();
    for (const int file : {70, 71, 72}) EXPECT_FALSE(data::hasFileRegions(file)) << file;
}

}  // namespace

// A data file is read ahead only as its preload list asks; a list that is missing, cut short or names files that
// are not there leaves the file as it was, unread, and says so.
TEST_F(DataFileTest, PreloadReadsTheFileOnlyAsItsListAsks) {
    const std::string good = "WENDAR PRELOAD 1\r\nmap.kvdf\r\nEND\r\n";
    struct Case {
        const char* what;
        std::optional<std::string> list;  // none: no list beside the file
        bool loads;
    };
    // Present in the folder so that lists may name it; gone.kvg is never written, and a list
    // naming it must fail.
    writeFile(folder / "other.qsi", Bytes{1});
    // Either line ending is accepted, and so is a name in other letter case, as MAP.KVDF shows.
    // The cut inside a line keeps 22 characters: the first line with its ending takes 18, so
    // "map." is all that is left of the name.
    for (const Case& c : {
             Case{"a list naming the file", good, true},
             Case{"a list naming the file and another file of the set", "WENDAR PRELOAD 1\nother.qsi\nMAP.KVDF\nEND\n",
                  true},
             Case{"no list", std::nullopt, false},
             Case{"an empty list file", "", false},
             Case{"a list cut before its end line", "WENDAR PRELOAD 1\nmap.kvdf\n", false},
             Case{"a list cut inside a line", good.substr(0, 22), false},
             Case{"a list of another kind", "WENDAR PRELOAD 2\nmap.kvdf\nEND\n", false},
             Case{"a list naming a file that is not there", "WENDAR PRELOAD 1\nmap.kvdf\ngone.kvg\nEND\n", false},
             Case{"a list leaving the file out", "WENDAR PRELOAD 1\nother.qsi\nEND\n", false},
             Case{"a list naming a file outside the folder", "WENDAR PRELOAD 1\nmap.kvdf\n..\\map.kvdf\nEND\n", false},
         }) {
        const std::u16string path = put("map.kvdf", oneRegionFile(false, 3));
        std::error_code ec;
        // Takes away the list of the case before, so that the case without a list really has none.
        // The form with an error code does not throw when the file is not there, as in the first
        // round.
        fs::remove(folder / "map.fpi", ec);
        // The stream is a temporary, closed at the end of the statement, so the list is on disk
        // before preload looks for it.
        if (c.list) std::ofstream(folder / "map.fpi", std::ios::binary) << *c.list;
        EXPECT_EQ(data::preloadListPathOf(path), programPathOf(folder / "map.fpi"));
        CPKVDFCache* cache = attach(path, 5);
        ASSERT_NE(cache, nullptr) << c.what;
        // Lets go of any mapping first, so that a mapped file afterwards can only be the work of
        // preload.
        ASSERT_EQ(cache->release(), base::S_OK) << c.what;
        ASSERT_FALSE(cache->isMapped()) << c.what;
        const base::HRESULT hr = cache->preload();
        EXPECT_EQ(base::succeeded(hr), c.loads) << c.what << ": " << std::hex << hr;
        // A refused list must not leave the file half done: it stays unmapped, just as it was
        // before the call.
        EXPECT_EQ(cache->isMapped(), c.loads) << c.what;
        if (c.loads) {
            EXPECT_EQ(valueOf(cache, idOf(false, 5, 1, 2)), 101) << c.what << ": the preloaded file reads";
        }
        // Frees index 5 and closes map.kvdf, which the next case writes and registers again.
        CPKVDFCache::closeAllDataFiles();
    }
}
