/*
 * Checks a cache of user-made points through creation, saving, reloading, damage and shut-down,
 * mostly by comparing the file on disk byte for byte with one built by hand. TestPoint is the kind
 * of object stored, UserData provides the folder and an opened cache, addPoint and pointsOf put
 * points in and read them back, and userDataFile gives the bytes to expect or to plant. The
 * comparisons hold only while TestPoint::serialize, addPoint and userDataFile agree on field
 * order, on type 7 and on y being minus x, so a change to one needs the same change in the others.
 */
#include "data/rw_cache.h"

#include "data/data_errors.h"
#include "data/object_cache.h"
#include "data/object_class.h"
#include "graph_sketch.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using base::CPSmartPtr;
using data::CPObject;
using data::CPRWCache;
using data::IDObject_t;

constexpr std::uint16_t kPointClass = 3101;
// Goes into the low 8 bits of an object id, below the slot, so it has to stay under 256.
constexpr int kFileIndex = 250;

/// A user point: the user-data base part, then its position.
class TestPoint : public data::CPRWObjectImplementation, public data::CPObject {
public:
    class Descriptor : public data::CPConcreteImplementationClass<TestPoint> {
    public:
        // Built on first use and never deleted, so the pointer a cache receives at registration
        // stays valid until the process ends, whatever order the tests run in.
        static Descriptor& instance() {
            static Descriptor* const descriptor = new Descriptor();
            return *descriptor;
        }
        int getClassId() const override { return kPointClass; }

    private:
        // The parent descriptor places the class among the user-data classes, the only kind the
        // cache agrees to register.
        Descriptor()
            : data::CPConcreteImplementationClass<TestPoint>(
                  data::CPRWObjectImplementation::CPRWObjectImplementationClass::instance()) {}
    };

    const data::CPObjectImplementationClass* getImplementationClass() override { return &Descriptor::instance(); }
    base::HRESULT getInterface(CPSmartPtr<CPObject>* out) override {
        *out = static_cast<CPObject*>(this);
        return base::S_OK;
    }
    std::uint16_t getFeatureCode() override { return m_nType; }
    IDObject_t* getId(IDObject_t* out) override {
        *out = m_id;
        return out;
    }
    // The object has two base parts at different addresses, so the cast picks the right one before
    // the pointer loses its type in the void pointer. Other class numbers go to the general
    // lookup.
    base::HRESULT queryInterface(std::uint16_t classId, void** out) override {
        if (classId != data::kClassRWObjectImplementation) return CPObject::queryInterface(classId, out);
        *out = static_cast<data::CPRWObjectImplementation*>(this);
        return base::S_OK;
    }
    std::uint16_t getClassId() const override { return kPointClass; }
    // One method serves both directions, so x and y must be stored and loaded in the same order.
    // The base part goes first because the position ends the record; swapping them would shift
    // each field read after it.
    base::HRESULT serialize(base::CPArchive& archive) override {
        base::ignoreResult(CPRWObjectImplementation::serialize(archive),
                           "setup: the checks that follow see what it did");
        if (archive.isStoring()) {
            archive << x << y;
        } else {
            archive >> x >> y;
        }
        return base::S_OK;
    }
    // The journal text is UTF-16, and writeExact takes a length in bytes, hence the doubling of
    // the character count. Each line brings its own line end.
    base::HRESULT writeText(base::CPDiskFile& file) override {
        const std::u16string line = u"point," + platform::fromUtf8(std::to_string(x)) + u"\r\n";
        return file.writeExact(line.data(), static_cast<std::uint32_t>(line.size() * 2));
    }
    base::HRESULT writeClassText(base::CPDiskFile& file) override {
        const std::u16string line = u"class,point\r\n";
        return file.writeExact(line.data(), static_cast<std::uint32_t>(line.size() * 2));
    }
    // Lets a test choose through x alone which points disappear at shut-down: -5 is dropped, 1 is
    // kept.
    bool isDroppedAtShutdown() override { return x < 0; }

    std::int32_t x = 0;
    std::int32_t y = 0;
};

/// A user-data file in a fresh folder, with its backup beside it.
class UserData {
public:
    // The paths are set in the body because m_temp is declared after them and does not exist yet
    // while they are being initialised.
    UserData() {
        file = graphtest::programPath(m_temp / "user.poi");
        backup = graphtest::programPath(m_temp / "user.poi.bak");
    }

    // Registers the point class before opening, since stored records name their class by number
    // and only registered classes can be made from them. A failed open is reported but the cache
    // is still returned, as a fatal assertion cannot be used in a function with a result.
    std::unique_ptr<CPRWCache> open(std::uint32_t status = 0,
                                    data::UserDataAccess access = data::UserDataAccess::readWrite) {
        auto cache = std::make_unique<CPRWCache>(kFileIndex);
        base::ignoreResult(cache->registerImplementationClass(&TestPoint::Descriptor::instance()),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(cache->open(file.c_str(), backup.c_str(), status, access), 0);
        return cache;
    }

    std::filesystem::path host(const std::string& name) const { return m_temp / name; }
    // A file that is missing gives an empty vector, just as an empty file does, so a test that
    // cares about the difference has to ask whether the file exists. Binary mode keeps line ends
    // as stored.
    std::vector<std::uint8_t> bytes(const std::string& name) const {
        std::ifstream in(host(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void write(const std::string& name, const std::vector<std::uint8_t>& b) const {
        graphtest::writeFile(host(name), b);
    }

    std::u16string file;
    std::u16string backup;

private:
    // Each test declares its UserData before its caches, so the folder outlives the caches that
    // work in it.
    testsupport::TempFolder m_temp;
};

// Type 7 is the default because userDataFile writes 7 into each record; tests that pass another
// type do not compare the file.
CPSmartPtr<CPObject> addPoint(CPRWCache& cache, std::int32_t x, std::uint16_t code = 7) {
    CPSmartPtr<CPObject> object;
    EXPECT_EQ(cache.createObject(kPointClass, &object, code, nullptr), 0);
    // The position has to be set before addObject: with immediate saving, adding already writes
    // the file, and a later change would miss that save.
    static_cast<TestPoint*>(object.get())->x = x;
    static_cast<TestPoint*>(object.get())->y = -x;
    EXPECT_EQ(cache.addObject(object), 0);
    return object;
}

/// The x of every point, in region and slot order.
std::vector<std::int32_t> pointsOf(CPRWCache& cache) {
    std::vector<std::int32_t> xs;
    for (int r = 1; r <= cache.getRegionCount(); ++r) {
        // Slots are numbered from 1, and an empty one yields null and is skipped, so gaps left by
        // removed points do not show in the result.
        for (int slot = 1; slot <= data::kSlotsPerRegion; ++slot) {
            if (auto* object = cache.getRegion(r)->at(slot)) xs.push_back(static_cast<TestPoint*>(object)->x);
        }
    }
    return xs;
}

/// The stored form of points, assembled by hand: header, deleted records,
/// deleted counts, objects (class, id, type, x, y).
std::vector<std::uint8_t> userDataFile(const std::vector<std::int32_t>& xs,
                                       const std::vector<std::pair<std::uint32_t, std::uint16_t>>& deleted = {},
                                       const std::vector<std::pair<std::uint16_t, std::uint32_t>>& counts = {}) {
    // The signature and three version bytes fill bytes 0 to 6, the total length bytes 7 to 10.
    // Three 32-bit counts follow, so a file without entries has 11 + 12 = 23 bytes. Each point
    // adds 2 + 4 + 2 + 4 + 4 = 16, which makes 39 bytes for one point.
    graphtest::Bytes b;
    b.u8('R'), b.u8('W'), b.u8('2'), b.u8('1'), b.u8(2), b.u8(2), b.u8(2);
    b.u32(0);
    b.u32(static_cast<std::uint32_t>(deleted.size()));
    // Deleted records and the deleted counts below are written as given and not checked against
    // each other, so a caller has to pass lists that match.
    for (auto [id, code] : deleted) b.u32(id), b.u16(code);
    b.u32(static_cast<std::uint32_t>(counts.size()));
    for (auto [code, n] : counts) b.u16(code), b.u32(n);
    b.u32(static_cast<std::uint32_t>(xs.size()));
    std::uint32_t slot = 1;
    for (const auto x : xs) {
        b.u16(kPointClass);
        // An id holds the region from bit 17, the slot in bits 8 to 16 and the file index below.
        // The second point gets 131072 + 512 + 250 = 131834. All points go to region 1, so more
        // than 511 of them would spill into the region bits.
        b.u32((1u << 17) | (slot++ << 8) | kFileIndex);
        b.u16(7);
        b.u32(static_cast<std::uint32_t>(x)), b.u32(static_cast<std::uint32_t>(-x));
    }
    // The length is known only now, so it replaces the zero written at offset 7. It counts the
    // whole file, header included.
    b.put32(7, static_cast<std::uint32_t>(b.size()));
    return b.data();
}

TEST(UserDataCache, ANewInstallationStartsEmptyAndSavesTheStoredLayout) {
    UserData set;
    auto cache = set.open();
    EXPECT_TRUE(pointsOf(*cache).empty());
    EXPECT_TRUE(std::filesystem::exists(set.host("user.poi")));

    const auto first = addPoint(*cache, 10);
    addPoint(*cache, 20);
    addPoint(*cache, 30);
    IDObject_t id = 0;
    first->getId(&id);
    EXPECT_EQ(id, (1u << 17) | (1u << 8) | kFileIndex);
    EXPECT_TRUE(cache->isModified());
    // Saving clears the modified mark, and the bytes compared below also prove the ids, because
    // userDataFile numbers slots 1, 2, 3 in the order of adding.
    ASSERT_EQ(cache->saveWithBackup(), 0);
    EXPECT_FALSE(cache->isModified());
    EXPECT_EQ(set.bytes("user.poi"), userDataFile({10, 20, 30}));

    auto reopened = set.open();
    EXPECT_EQ(pointsOf(*reopened), (std::vector<std::int32_t>{10, 20, 30}));
    EXPECT_FALSE(reopened->isModified());
}

TEST(UserDataCache, ReadsAHandMadeFileWithItsDeletedRecords) {
    UserData set;
    // Slot 9 lies well beyond the two points in the file, so the deleted record cannot be confused
    // with one that is present.
    const IDObject_t gone = (1u << 17) | (9u << 8) | kFileIndex;
    set.write("user.poi", userDataFile({5, 6}, {{gone, 7}}, {{7, 1}}));
    auto cache = set.open();
    EXPECT_EQ(pointsOf(*cache), (std::vector<std::int32_t>{5, 6}));
    EXPECT_EQ(cache->getFeatureCodeCount(7), 2 - 1) << "present minus deleted";
    EXPECT_TRUE(cache->hasFeatureCode(7));
    CPSmartPtr<CPObject> object;
    const IDObject_t second = (1u << 17) | (2u << 8) | kFileIndex;
    ASSERT_EQ(cache->getObject(&second, &object), 0);
    EXPECT_EQ(static_cast<TestPoint*>(object.get())->y, -6);
    // Three ways to miss: the right region and slot under another file index, a free slot just
    // after the two points, and a region that was never opened.
    const IDObject_t foreign = (1u << 17) | (2u << 8) | 3;
    const IDObject_t empty = (1u << 17) | (3u << 8) | kFileIndex;
    const IDObject_t noRegion = (4u << 17) | (1u << 8) | kFileIndex;
    for (const IDObject_t id : {foreign, empty, noRegion}) EXPECT_EQ(cache->getObject(&id, &object), base::E_FAIL);
}

TEST(UserDataCache, Object512OpensTheSecondRegion) {
    UserData set;
    auto cache = set.open();
    CPSmartPtr<CPObject> last;
    // Slot numbers have 9 bits and 0 is not used, so region 1 takes 511 points. The 512th
    // therefore gets slot 1 of region 2, with the id 262144 + 256 + 250.
    for (int i = 0; i < 512; ++i) last = addPoint(*cache, i);
    IDObject_t id = 0;
    last->getId(&id);
    EXPECT_EQ(id, (2u << 17) | (1u << 8) | kFileIndex);
    EXPECT_EQ(cache->getRegionCount(), 2);
    EXPECT_EQ(cache->getRegion(2)->getCount(), 1);
    data::CPCollectionArray regions;
    base::ignoreResult(cache->getRegions(regions), "setup: the checks that follow see what it did");
    EXPECT_EQ(regions.getSize(), 2u);
}

TEST(UserDataCache, SharedFeatureCodesCountUnderBothCodes) {
    UserData set;
    auto cache = set.open();
    // 0x8005 is 5 with the top bit set. Such a point counts under its full code and under 5 as
    // well, while a plain 5 counts only under 5.
    addPoint(*cache, 1, 0x8005);
    addPoint(*cache, 2, 5);
    EXPECT_EQ(cache->getFeatureCodeCount(5), 2);
    EXPECT_EQ(cache->getFeatureCodeCount(0x8005), 1);
    data::CPRWCollection* region = cache->getRegion(1);
    data::SPCollectionPos it;
    base::ignoreResult(region->findFirstOfFeatureCode(&it, 5), "setup: the checks that follow see what it did");
    CPSmartPtr<CPObject> object;
    std::vector<std::int32_t> found;
    // The position names the next match and becomes 0 once the last one has been handed out, so it
    // is tested before each call.
    while (it.position && base::succeeded(region->getNextOfFeatureCode(&it, &object))) {
        found.push_back(static_cast<TestPoint*>(object.get())->x);
    }
    EXPECT_EQ(found, (std::vector<std::int32_t>{1, 2}));
    base::ignoreResult(region->findFirstOfFeatureCode(&it, 0x8005), "setup: the checks that follow see what it did");
    ASSERT_TRUE(base::succeeded(region->getNextOfFeatureCode(&it, &object)));
    EXPECT_EQ(static_cast<TestPoint*>(object.get())->x, 1);
    EXPECT_EQ(it.position, 0);

    // The pointer still holds the point with 0x8005 from the search above. It also keeps the
    // object alive after removal, which allows the second attempt below.
    ASSERT_EQ(cache->removeObject(object), 0);
    EXPECT_EQ(cache->getFeatureCodeCount(5), 1);
    EXPECT_FALSE(cache->hasFeatureCode(0x8005));
    EXPECT_EQ(cache->removeObject(object), base::E_FAIL) << "no longer there";
}

TEST(UserDataCache, ImmediateSavingSavesEveryChangeOutsideBatchesWithAJournalCopy) {
    UserData set;
    auto cache = set.open(data::kRWCacheSaveImmediately);
    addPoint(*cache, 1);
    EXPECT_EQ(set.bytes("user.poi"), userDataFile({1}));
    addPoint(*cache, 2);
    EXPECT_EQ(set.bytes("user.poi"), userDataFile({1, 2}));
    // The backup is one save behind: the second save wrote points 1 and 2, and the file from the
    // first save took the backup's place.
    EXPECT_EQ(set.bytes("user.poi.bak"), userDataFile({1}));

    std::vector<std::filesystem::path> journals;
    for (const auto& entry : std::filesystem::directory_iterator(set.host(""))) {
        if (entry.path().filename().string().rfind("RW_", 0) == 0) journals.push_back(entry.path());
    }
    ASSERT_EQ(journals.size(), 2u);
    // Directory order is unspecified. The names have fixed-width number fields, so sorting them as
    // text puts the later save last.
    std::sort(journals.begin(), journals.end());
    const std::string name = journals.back().filename().string();
    EXPECT_EQ(name.size(), std::string("RW_20261228_194100_001.txt").size());
    std::ifstream in(journals.back(), std::ios::binary);
    const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Two bytes make one UTF-16 unit. Copying them into a string of that type avoids reading the
    // byte buffer through a pointer of another type.
    std::u16string text(raw.size() / 2, u'\0');
    std::memcpy(text.data(), raw.data(), text.size() * 2);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the text.
    EXPECT_EQ(text.rfind(u"#RWCache Text File ver 2.2.2\r\n#", 0), 0u);
    EXPECT_NE(text.find(u"@METADATA_BEGIN\r\nclass,point\r\n@METADATA_END\r\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"@DATA_BEGIN\r\npoint,1\r\npoint,2\r\n@DATA_END\r\n"), std::u16string::npos);

    // Batches nest: of two begun, the first end leaves one open and saves nothing, and the second
    // end triggers the save.
    cache->beginBatch();
    cache->beginBatch();
    addPoint(*cache, 3);
    cache->endBatch();
    EXPECT_EQ(set.bytes("user.poi"), userDataFile({1, 2})) << "inside a batch nothing is saved";
    cache->endBatch();
    EXPECT_EQ(set.bytes("user.poi"), userDataFile({1, 2, 3}));

    auto later = set.open(0);
    addPoint(*later, 4);
    EXPECT_EQ(set.bytes("user.poi"), userDataFile({1, 2, 3})) << "any other status saves only at the end";
}

TEST(UserDataCache, DamagedFilesFallBackToTheBackup) {
    UserData set;
    // A wrong signature, a length that does not match, a stream cut inside an object.
    std::vector<std::uint8_t> badSignature = userDataFile({1});
    badSignature[1] = 'X';
    std::vector<std::uint8_t> badLength = userDataFile({1});
    badLength.push_back(0);
    std::vector<std::uint8_t> badStream = userDataFile({1, 2});
    badStream.resize(badStream.size() - 3);
    // Two points make 55 bytes, and 52 remain after the cut. Writing 52 into the low length byte
    // makes the length agree again, so the damage shows only when the last point's y runs out of
    // data. One byte is enough while the size stays below 256.
    badStream[7] = static_cast<std::uint8_t>(badStream.size());
    for (const auto& damaged : {badSignature, badLength, badStream}) {
        set.write("user.poi", damaged);
        set.write("user.poi.bak", userDataFile({8, 9}));
        auto cache = set.open();
        EXPECT_EQ(pointsOf(*cache), (std::vector<std::int32_t>{8, 9}));
        EXPECT_EQ(set.bytes("user.poi"), userDataFile({8, 9})) << "the backup is copied over the file";
    }
    // Both damaged: the cache ends empty and an empty file is written.
    set.write("user.poi", badSignature);
    set.write("user.poi.bak", badLength);
    auto cache = set.open();
    EXPECT_TRUE(pointsOf(*cache).empty());
    EXPECT_EQ(set.bytes("user.poi"), userDataFile({}));
    EXPECT_EQ(set.bytes("user.poi").size(), 11u + 12u);
}

TEST(UserDataCache, ReadOnlyItReadsWhatItFindsAndWritesNothing) {
    UserData set;
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(set.host("")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // No file: none is made, and nothing that changes is ever saved, not even when saving after every change.
    auto fresh = set.open(data::kRWCacheSaveImmediately, data::UserDataAccess::readOnly);
    EXPECT_TRUE(fresh->isReadOnly());
    addPoint(*fresh, 1);
    EXPECT_EQ(fresh->saveWithBackup(), base::E_ACCESSDENIED);
    EXPECT_TRUE(fresh->isModified()) << "a save that was refused leaves the change to be saved";
    EXPECT_TRUE(files().empty());

    // A damaged file stays where it is, as it is, and the backup is read in its place.
    std::vector<std::uint8_t> damaged = userDataFile({1, 2, 3});
    damaged[1] = 'X';
    set.write("user.poi", damaged);
    set.write("user.poi.bak", userDataFile({8, 9}));
    auto cache = set.open(0, data::UserDataAccess::readOnly);
    EXPECT_EQ(pointsOf(*cache), (std::vector<std::int32_t>{8, 9}));
    addPoint(*cache, 10);
    // The smart pointer must give up the cache first, or it would be deleted twice. The refusal
    // comes from point 10, which is still unsaved.
    EXPECT_EQ(cache.release()->shutdown(), base::E_ACCESSDENIED);  // which deletes the cache
    EXPECT_EQ(files(), (std::vector<std::string>{"user.poi", "user.poi.bak"}));
    EXPECT_EQ(set.bytes("user.poi"), damaged);
    EXPECT_EQ(set.bytes("user.poi.bak"), userDataFile({8, 9}));
}

TEST(UserDataCache, AnUnreadableFileIsKeptAsideAndNeverWrittenOver) {
    UserData set;
    std::vector<std::uint8_t> damaged = userDataFile({1, 2, 3});
    damaged[1] = 'X';
    std::vector<std::uint8_t> damagedBackup = userDataFile({4});
    damagedBackup.push_back(0);
    set.write("user.poi", damaged);
    set.write("user.poi.bak", damagedBackup);
    auto cache = set.open();
    EXPECT_TRUE(pointsOf(*cache).empty());
    // The two unreadable files get different names, so keeping the backup does not replace the
    // copy kept from the main file.
    EXPECT_EQ(set.bytes("user.poi.damaged"), damaged) << "the unreadable file keeps its bytes";
    EXPECT_EQ(set.bytes("user.poi.damaged1"), damagedBackup) << "so does the copy of the unreadable backup";
    EXPECT_EQ(set.bytes("user.poi"), userDataFile({}));
}

TEST(UserDataCache, AFileCutAtAnyByteOfASaveReopensAsTheOldOrTheNewContents) {
    UserData set;
    const std::vector<std::int32_t> before{1, 2, 3};
    const std::vector<std::int32_t> after{1, 2, 3, 4, 5};
    {
        // The second save moves the three-point file into the backup, so one run yields both the
        // old and the new contents. The block ends the cache before the files are replaced by
        // hand.
        auto cache = set.open();
        for (const auto x : before) addPoint(*cache, x);
        ASSERT_EQ(cache->saveWithBackup(), 0);
        addPoint(*cache, 4);
        addPoint(*cache, 5);
        ASSERT_EQ(cache->saveWithBackup(), 0);
    }
    const std::vector<std::uint8_t> newFile = set.bytes("user.poi");
    const std::vector<std::uint8_t> oldFile = set.bytes("user.poi.bak");
    ASSERT_EQ(newFile, userDataFile(after));
    ASSERT_EQ(oldFile, userDataFile(before));

    // Five points take 23 + 5 * 16 = 103 bytes, so the loop tries the cuts 0 to 103, the last
    // being the whole file. Any shorter piece disagrees with the length in its header or lacks a
    // full header.
    for (std::size_t cut = 0; cut <= newFile.size(); ++cut) {
        set.write("user.poi", std::vector<std::uint8_t>(newFile.begin(), newFile.begin() + static_cast<long>(cut)));
        // Both files are put back on each pass, because opening a damaged file rewrites it from
        // the backup.
        set.write("user.poi.bak", oldFile);
        auto cache = set.open();
        const auto points = pointsOf(*cache);
        if (cut == newFile.size()) {
            EXPECT_EQ(points, after);
        } else {
            EXPECT_EQ(points, before) << "cut at byte " << cut;
        }
    }
    // Lost between moving the file aside and putting the new one in its place.
    std::filesystem::remove(set.host("user.poi"));
    set.write("user.poi.bak", oldFile);
    // A missing file counts as a new installation only if the backup is missing too; here the
    // backup supplies the points.
    auto cache = set.open();
    EXPECT_EQ(pointsOf(*cache), before);
}

TEST(UserDataCache, ShutdownDropsWhatAsksToBeDroppedAndImportAddsAnotherFile) {
    UserData set;
    auto cache = set.open();
    addPoint(*cache, 1);
    addPoint(*cache, -5);  // dropped at shut-down
    // Shutdown deletes the cache, so ownership is released first and the raw pointer must not be
    // used after the call.
    CPRWCache* raw = cache.release();
    EXPECT_EQ(raw->shutdown(), 0);
    EXPECT_EQ(set.bytes("user.poi"), userDataFile({1}));

    set.write("other.poi", userDataFile({40, 41}));
    auto again = set.open();
    // In its own file point 40 has slot 1, which point 1 already occupies here. All three points
    // appear afterwards, so imported points take free slots instead of keeping their old ids.
    EXPECT_EQ(again->importFile(graphtest::programPath(set.host("other.poi")).c_str()), 0);
    EXPECT_EQ(pointsOf(*again), (std::vector<std::int32_t>{1, 40, 41}));
    EXPECT_TRUE(again->isModified());

    // Only registered user-data classes are kept and made.
    EXPECT_EQ(again->registerImplementationClass(&data::CPObjectImplementationClass::instance()), base::E_FAIL);
    CPSmartPtr<CPObject> none;
    EXPECT_EQ(again->createObject(999, &none, 0, nullptr), base::E_FAIL);
}

}  // namespace

namespace {

TEST(UserDataCache, LivesInTheDataSetManagerUnderAFileIndexOfItsOwn) {
    UserData set;
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    ASSERT_EQ(data::initRWCache(), 0);
    CPRWCache* cache = nullptr;
    ASSERT_EQ(data::getRWCache(&cache), 0);
    // Copied now because the index is still needed after close, when the cache can no longer be
    // reached.
    const int fileIndex = cache->getFileIndex();
    EXPECT_GE(fileIndex, data::kFirstMemoryFileIndex);
    EXPECT_EQ(manager->getCache(fileIndex), cache);
    base::ignoreResult(cache->registerImplementationClass(&TestPoint::Descriptor::instance()),
                       "setup: the checks that follow see what it did");
    ASSERT_EQ(cache->open(set.file.c_str(), set.backup.c_str(), 0), 0);

    // Objects are created, added and fetched through the manager like map objects.
    CPSmartPtr<CPObject> object;
    ASSERT_EQ(cache->createObject(kPointClass, &object, 7, nullptr), 0);
    static_cast<TestPoint*>(object.get())->x = 77;
    // The manager is given no file index, yet the object ends up in this cache, as the low bits of
    // its new id show.
    ASSERT_EQ(manager->addObject(object), 0);
    IDObject_t id = 0;
    object->getId(&id);
    EXPECT_EQ(data::fileIndexOf(id), fileIndex);
    CPSmartPtr<CPObject> fetched;
    ASSERT_EQ(manager->getObject(&id, &fetched), 0);
    EXPECT_EQ(fetched.get(), object.get());
    EXPECT_TRUE(static_cast<TestPoint*>(object.get())->isAttached());

    // A change of the object marks the cache modified; closing saves and leaves the manager.
    static_cast<TestPoint*>(object.get())->notifyModified();
    EXPECT_TRUE(cache->isModified());
    ASSERT_EQ(cache->close(), 0);
    EXPECT_EQ(data::getRWCache(&cache), base::E_FAIL);
    EXPECT_EQ(manager->getCache(fileIndex), nullptr);
    // Only sizes are compared, 39 bytes each: y was left at 0 instead of -77, and the id carries
    // the index given by the manager, which need not be kFileIndex.
    EXPECT_EQ(set.bytes("user.poi").size(), userDataFile({77}).size());
}

}  // namespace
