/*
 * Checks user points of interest on their own, through an archive, and as copies of points from a
 * data file. The helpers create a point whose lifetime hangs on a smart pointer held by the test,
 * then pass it through a journal file or a memory archive and hand back the result. The later
 * tests also depend on program-wide state: the flavour, the installed road cache, the object cache
 * manager and the clock. That state has to be in place before a point is loaded or changed.
 */
#include "features/user_poi.h"
#include "feature_fakes.h"

#include "base/io/archive.h"
#include "base/io/disk_file.h"
#include "base/io/mem_file.h"
#include "config/flavour.h"
#include "data/object_cache.h"
#include "data/rw_cache.h"
#include "features/poi_storage.h"
#include "geometry/registration.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "road_sketch.h"
#include "support/host_files.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using base::CPSmartPtr;
using base::S_OK;
using data::CPObject;
using namespace features;

using testsupport::programPath;

namespace {

/// Writes the POI's journal lines to a file and reads them back.
std::u16string journal(CPRWRegularPOIImplementation& poi) {
    testsupport::TempFolder folder;
    const auto host = folder / "journal.txt";
    {
        // The inner scope ends the life of the output file before the stream below opens the same
        // path, so the reader sees complete contents.
        base::CPDiskFile file;
        EXPECT_EQ(file.open(programPath(host).c_str(), base::kFileWrite | base::kFileCreate), S_OK);
        // The class line goes first because the expected texts are the header followed by one
        // record line.
        EXPECT_EQ(poi.writeClassText(file), S_OK);
        EXPECT_EQ(poi.writeText(file), S_OK);
    }
    std::ifstream in(host, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The journal holds two bytes per character, in the byte order of the machine, so half the
    // byte count gives the length. An odd last byte would be dropped.
    std::u16string text(bytes.size() / 2, u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

// The returned pointer is for convenience only. The reference lies in holder, so the pointer may
// be used only as long as holder keeps the object.
CPRWRegularPOIImplementation* newUserPOI(CPSmartPtr<CPObject>& holder) {
    auto* poi = new CPRWRegularPOIImplementation();
    base::ignoreResult(poi->getInterface(&holder), "setup: the checks that follow see what it did");
    return poi;
}

/// A new user point read back from what poi stores in an archive.
CPRWRegularPOIImplementation* storedAndLoaded(CPRWRegularPOIImplementation* poi, CPSmartPtr<CPObject>& holder) {
    base::CPMemFile file;
    {
        // The storing archive is destroyed before the file is rewound, so loading starts from
        // finished data at offset 0.
        base::CPArchive out(&file, base::kArchiveStore);
        EXPECT_EQ(poi->serialize(out), S_OK);
    }
    EXPECT_EQ(file.seek(0, 0), base::S_OK);
    CPRWRegularPOIImplementation* loaded = newUserPOI(holder);
    base::CPArchive in(&file, base::kArchiveLoad);
    EXPECT_EQ(loaded->serialize(in), S_OK);
    return loaded;
}

const std::u16string kHeader =
    u"Class Id = 370\tRegion Id\tObject Id\tFeature Code\tX Coordinate\tY Coordinate\tName Official\tName "
    u"Alternate\tStreet\tStreet Number\tPostcode\tComment\t\r\n";

}  // namespace

TEST(UserPOI, JournalLines) {
    CPSmartPtr<CPObject> held;
    CPRWRegularPOIImplementation* poi = newUserPOI(held);
    // The id packs the region from bit 17, the object number from bit 8 and a low byte of 241. The
    // journal prints the first two as separate columns, here 3 and 7.
    poi->init((3u << 17) | (7u << 8) | 241u, 100);
    base::ignoreResult(poi->setGeometry(new geometry::CPPointGeometry(-12, 34)),
                       "setup: the checks that follow see what it did");
    // Empty texts keep their columns: after 34 come seven tabs, one closing the Y coordinate and
    // six closing the empty text fields.
    EXPECT_EQ(journal(*poi), kHeader + u"370\t3\t7\t100\t-12\t34\t\t\t\t\t\t\t\r\n");

    base::ignoreResult(poi->setFlag(), "setup: the checks that follow see what it did");
    base::ignoreResult(poi->setName(u"Zamek"), "setup: the checks that follow see what it did");
    base::ignoreResult(poi->setComment(u"a\tb\r\nc"), "setup: the checks that follow see what it did");
    // The flag is part of the printed feature code: 100 + 0x8000 = 32868. Separators inside a
    // comment would break the line format, so the tab becomes a space, and the carriage return and
    // line feed become one backslash each.
    EXPECT_EQ(journal(*poi), kHeader + u"370\t3\t7\t32868\t-12\t34\tZamek\t\t\t\t\ta b\\\\c\t\r\n");
}

TEST(UserPOI, ValuesFlagAndInterfaces) {
    CPSmartPtr<CPObject> held;
    CPRWRegularPOIImplementation* poi = newUserPOI(held);
    poi->init(0x1F1u, 55);
    EXPECT_EQ(poi->isFlagged(), 0);
    EXPECT_EQ(poi->setFlag(), S_OK);
    // Setting and clearing are repeatable. A second setFlag must not disturb the code, as adding
    // 0x8000 twice would, and a second clearFlag must leave 55.
    EXPECT_EQ(poi->setFlag(), S_OK);
    EXPECT_EQ(poi->getFeatureCode(), 55 | 0x8000);
    EXPECT_EQ(poi->clearFlag(), S_OK);
    EXPECT_EQ(poi->clearFlag(), S_OK);
    EXPECT_EQ(poi->getFeatureCode(), 55);

    base::ignoreResult(poi->setStreet(u"Wąska"), "setup: the checks that follow see what it did");
    char16_t text[4] = {};
    EXPECT_EQ(poi->getStreet(text, 4), S_OK);
    // A buffer of four holds three characters and the terminator. Longer text is cut and the call
    // still reports success, so callers cannot detect truncation from the result.
    EXPECT_EQ(std::u16string(text), u"Wąs");
    EXPECT_EQ(poi->getName(text, 4), S_OK);  // empty, and still S_OK
    EXPECT_EQ(text[0], 0);

    for (std::uint16_t id : {144, 152, 296, 297, 370}) {
        void* out = nullptr;
        EXPECT_EQ(held->queryInterface(id, &out), S_OK);
        // Each of these ids answers with the address of the CPObjectImplementation base. Whoever
        // receives the untyped pointer has to cast it to that base first and only then to a
        // derived class.
        EXPECT_EQ(out, static_cast<data::CPObjectImplementation*>(poi));
    }
    // The variable starts with its own address as a marker that is not null, which shows that a
    // refused query leaves the output untouched.
    void* out = &out;
    EXPECT_EQ(held->queryInterface(354, &out), base::E_FAIL);
    EXPECT_EQ(out, &out);
}

TEST(UserPOI, ArchiveRoundTrip) {
    // Loading has to create the point geometry from the archive, so the geometry classes are
    // registered first. The journal test never loads one and does without.
    geometry::registerGeometryClasses();
    CPSmartPtr<CPObject> held;
    CPRWRegularPOIImplementation* poi = newUserPOI(held);
    poi->init(0x20F1u, 0x8005);
    base::ignoreResult(poi->setGeometry(new geometry::CPPointGeometry(1000, -2000)),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(poi->setName(u"Dworzec"), "setup: the checks that follow see what it did");
    poi->setAlternateName(u"Stacja");
    base::ignoreResult(poi->setStreet(u"Kolejowa"), "setup: the checks that follow see what it did");
    base::ignoreResult(poi->setStreetNumber(u"1"), "setup: the checks that follow see what it did");
    base::ignoreResult(poi->setPostcode(u"00-950"), "setup: the checks that follow see what it did");
    base::ignoreResult(poi->setComment(u"Kasy"), "setup: the checks that follow see what it did");
    // References into data files that are not attached are dropped on reading.
    base::ignoreResult(poi->setRoadRef(kernel::SPObjectRef(0x12345603u, 4)),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(poi->setSettlementId(0x777703u), "setup: the checks that follow see what it did");

    CPSmartPtr<CPObject> loadedHeld;
    CPRWRegularPOIImplementation* loaded = storedAndLoaded(poi, loadedHeld);
    data::IDObject_t id = 0;
    // The loaded object was never given to init, so its id and feature code, flag bit included,
    // can only come from the archive.
    EXPECT_EQ(*loaded->getId(&id), 0x20F1u);
    EXPECT_EQ(loaded->getFeatureCode(), 0x8005);
    geometry::CPPOINT p;
    base::ignoreResult(loaded->getPosition(&p), "setup: the checks that follow see what it did");
    EXPECT_EQ(p, (geometry::CPPOINT{1000, -2000}));
    char16_t text[32];
    std::vector<std::u16string> texts;
    for (auto get :
         {&CPPOI::getName, &CPPOI::getStreet, &CPPOI::getStreetNumber, &CPPOI::getPostcode, &CPPOI::getComment}) {
        base::ignoreResult((static_cast<CPPOI*>(loaded)->*get)(text, 32),
                           "setup: the checks that follow see what it did");
        texts.push_back(text);
    }
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"Dworzec", u"Kolejowa", u"1", u"00-950", u"Kasy"}));
    EXPECT_EQ(std::u16string(loaded->getAlternateName().getTextPtr()), u"Stacja");
    kernel::SPObjectRef road;
    EXPECT_TRUE(loaded->getRoadRef(&road)->isNull());
    // Starting from 1 makes sure that the zero is really written by the call and is not left over
    // from the initial value.
    data::IDObject_t settlement = 1;
    EXPECT_EQ(*loaded->getSettlementId(&settlement), 0u);
}

TEST(UserPOI, OnTheDeviceAStaleRoadIsReplacedByTheNearestWholeRoad) {
    geometry::registerGeometryClasses();
    kernel::ScopedFlavour device(kernel::FlavourKind::device);
    roadtest::SketchRoadCache cache;
    // The road runs 100 units from the point at (1000, -2000), and it is the only one in the
    // cache, so it is the nearest whole road.
    auto* road = cache.addWholeRoad({{900, -2100}, {1100, -2100}});
    roadtest::InstalledCache installed(cache);
    CPSmartPtr<CPObject> held;
    CPRWRegularPOIImplementation* poi = newUserPOI(held);
    poi->init(0x20F1u, 0x8005);
    base::ignoreResult(poi->setGeometry(new geometry::CPPointGeometry(1000, -2000)),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(poi->setRoadRef(kernel::SPObjectRef(0x12345603u, 4)),
                       "setup: the checks that follow see what it did");  // a road of no attached file
    void* part = nullptr;
    ASSERT_EQ(held->queryInterface(kClassRoadInfo, &part), S_OK);
    EXPECT_EQ(part, poi->wholeRoadInfoPart());
    CPSmartPtr<CPObject> loadedHeld;
    CPRWRegularPOIImplementation* loaded = storedAndLoaded(poi, loadedHeld);
    data::IDObject_t roadId = 0;
    road->getId(&roadId);
    kernel::SPObjectRef reference;
    // In the round trip above, the same stale reference came back null. With the device flavour
    // and a road cache installed, loading puts the nearest road's id there, with 0 as the second
    // part.
    EXPECT_EQ(*loaded->getRoadRef(&reference), kernel::SPObjectRef(roadId, 0));
}

namespace {

/// A data-file POI over bytes the test lays out.
using TestRegularPOI = featuretest::RecordOf<CPKVDFRegularPOIImplementation>;

}  // namespace

TEST(UserPOI, ChangedDataFilePOIGetsOneUserCopy) {
    geometry::registerGeometryClasses();
    platform::ManualClock clock;
    platform::setClock(&clock);
    testsupport::TempFolder folder;
    data::CPObjectCache* manager = nullptr;
    base::ignoreResult(data::getObjectCache(&manager), "setup: the checks that follow see what it did");
    auto* cache = new data::CPRWCache(250);
    // The writable cache joins the manager, the user point class is registered and the files are
    // opened before the first change, since a changed data-file point needs somewhere to keep its
    // copy.
    ASSERT_EQ(manager->addCache(cache), S_OK);
    base::ignoreResult(manager->registerImplementationClass(
                           &CPRWRegularPOIImplementation::CPRWRegularPOIImplementationClass::instance()),
                       "setup: the checks that follow see what it did");
    ASSERT_EQ(cache->open(programPath(folder / "user.poi").c_str(), programPath(folder / "user.bak").c_str(), 0), 0);

    // x 3, y 4; no references, no texts.
    std::vector<std::uint8_t> record = {0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0};
    CPSmartPtr<CPObject> held;
    auto* poi = new TestRegularPOI(record, (2u << 17) | (1u << 8) | 9u);
    base::ignoreResult(poi->getInterface(&held), "setup: the checks that follow see what it did");

    ASSERT_EQ(poi->setName(u"Nowa"), S_OK);
    CPSmartPtr<CPObject> copy = poi->getUserCopy();
    ASSERT_TRUE(copy);
    ASSERT_EQ(poi->setStreet(u"Polna"), S_OK);
    // The first change creates the copy and the second has to reuse it. A new copy per change
    // would lose the name set before.
    EXPECT_EQ(poi->getUserCopy().get(), copy.get());
    char16_t text[16] = {};
    EXPECT_EQ(poi->getName(text, 16), S_OK);
    // The record holds no texts, so the new name can only come from the copy: the data-file point
    // answers from it once it exists. The position was never changed and still reads 3, 4.
    EXPECT_EQ(std::u16string(text), u"Nowa");
    geometry::CPPOINT p;
    base::ignoreResult(poi->getPosition(&p), "setup: the checks that follow see what it did");
    EXPECT_EQ(p, (geometry::CPPOINT{3, 4}));
    void* own = nullptr;
    ASSERT_EQ(copy->queryInterface(370, &own), S_OK);
    // The untyped pointer is the address of the CPObjectImplementation base, so the cast goes
    // through that class. Casting straight to the derived class could give a wrong address.
    auto* user = static_cast<CPRWRegularPOIImplementation*>(static_cast<data::CPObjectImplementation*>(own));
    EXPECT_FALSE(user->isSameAsSnapshot());
    // Changed back to the map data's values: the copy can go.
    base::ignoreResult(poi->setName(u""), "setup: the checks that follow see what it did");
    // Both texts have to return to empty before the copy equals its snapshot. After the name
    // alone, "Polna" would still be a difference.
    base::ignoreResult(poi->setStreet(u""), "setup: the checks that follow see what it did");
    EXPECT_TRUE(user->isSameAsSnapshot());

    // The manager goes while the temporary folder with the cache's files still exists. The clock
    // is a local variable, so the global pointer to it is cleared afterwards.
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    platform::setClock(nullptr);
}
