/*
 * Checks how a manager of profiles loads, saves, registers and hands out CPProfile objects, both
 * as XML text and as a binary archive. The tests that work on disk share a fixture with a
 * temporary folder and one manager: text is written out, loaded through an opened file, and the
 * profile is then fetched by id and resolved down to the glObjID of a presentation. The metadata
 * catalogue is global state, so it has to be filled before a feature code is resolved and released
 * afterwards. The last two tests need no disk and cover the exact archive bytes and the check-out
 * and check-in cycle.
 */
#include "styling/profile_manager.h"

#include "base/io/mem_file.h"
#include "support/failing_file.h"

#include <gtest/gtest.h>

#include "styling_fixture.h"
#include "styling_test_files.h"
#include "support/test_data.h"

using namespace styling;
using namespace stylingtest;

namespace {

// GoogleTest builds a new object of this class for each test, so a test starts with an empty
// manager and a folder of its own. Members are destroyed in reverse order, the manager before the
// folder, and both go after TearDown has released the catalogue.
class ProfileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        registerPresentationClasses();
        // getPresentation on a profile finds the object type of a code through the catalogue, so
        // 0x0125 leads to type 338 only once this has run.
        fillCatalogue();
    }
    void TearDown() override { metadata::releaseObjMetadataManager(); }

    // The text takes the way through a real file because the load error quotes the file name.
    // MalformedFilesAreRefusedWithAReason looks for "profiles.xml" in it, so renaming the file
    // here breaks that test.
    HRESULT loadXml(const std::string& text) {
        writeBytes(folder / "profiles.xml", text);
        auto file = openFile(folder / "profiles.xml", false);
        return manager.loadXML(file.get());
    }
    std::string savedXml() {
        {
            // The inner block ends the life of the file object before the bytes are read back, so
            // the comparison sees the finished file and not a partly flushed one.
            auto file = openFile(folder / "out.xml", true);
            EXPECT_EQ(manager.saveXML(file.get()), 0);
        }
        return readBytes(folder / "out.xml");
    }
    // Saves the fixture's manager and loads the result into another one, returning the result of
    // the load. A failed save is reported here without stopping the test. The archive stays in the
    // folder as out.bin, which the truncation check reads again later.
    HRESULT roundTripBinary(CPProfileManager& into) {
        {
            auto file = openFile(folder / "out.bin", true);
            EXPECT_EQ(manager.saveBinary(file.get()), 0);
        }
        auto file = openFile(folder / "out.bin", false);
        return into.loadBinary(file.get());
    }

    testsupport::TempFolder folder;
    CPProfileManager manager;
};

// The profile has one entry, for type 338, and no feature codes. A roads code therefore resolves
// to defaultGl, and giving profiles different values tells them apart after a load:
// profileXml(225, 3) yields 3 for code 0x0125.
std::string profileXml(int id, int defaultGl) {
    return "<profile gdbClassID=\"" + std::to_string(id) +
           "\"><objectType ID=\"338\"><presentation priority=\"1\" glObjID=\"" + std::to_string(defaultGl) +
           "\" visibility=\"1\"/></objectType></profile>";
}

// Resolves a roads code for which the profiles used here have no entry, with attribute 0 for none,
// so the lookup falls through to the type's default. A failed lookup leaves p empty and gives 0,
// which no test uses as a real glObjID.
int defaultGlOf(const CPProfile& profile) {
    const WORD code = 0x0125, attribute = 0;
    CPSmartPtr<CPPresentation> p;
    base::ignoreResult(profile.getPresentation(&code, &attribute, p), "setup: the checks that follow see what it did");
    return glIdOf(p.get());
}

// Looks the entry up in the stored tree without asking the catalogue or applying fallbacks, so an
// empty result means the profile itself holds no such entry. That makes it fit for codes the
// catalogue does not list, such as 20500.
CPSmartPtr<CPFeatureCodePresentation> entryOf(const CPProfile& profile, WORD type, WORD code) {
    CPSmartPtr<CPObjectTypePresentation> typeEntry;
    CPSmartPtr<CPFeatureCodePresentation> entry;
    base::ignoreResult(profile.findObjectTypePresentation(type, typeEntry),
                       "setup: the checks that follow see what it did");
    // A type the profile lacks leaves typeEntry empty, and then there is nothing to search for the
    // code.
    if (typeEntry)
        base::ignoreResult(typeEntry->findFeatureCodePresentation(code, entry),
                           "setup: the checks that follow see what it did");
    return entry;
}

}  // namespace

TEST_F(ProfileFiles, TheFirstProfileOfAnIdStays) {
    // The glObjIDs 1, 2 and 3 mark which element a profile came from. The second 225 is dropped
    // without failing the load, so the result is still 0.
    ASSERT_EQ(loadXml("<profiles>" + profileXml(225, 1) + profileXml(224, 2) + profileXml(225, 3) + "</profiles>"), 0);
    base::CPArray<CPSmartPtr<CPProfile>> all;
    base::ignoreResult(manager.getProfiles(all), "setup: the checks that follow see what it did");
    ASSERT_EQ(all.getSize(), 2u);
    // The order is that of the file, not of the ids: 225 stands before 224.
    EXPECT_EQ(all[0]->getID(), 225);
    EXPECT_EQ(all[1]->getID(), 224);
    CPSmartPtr<CPProfile> profile;
    ASSERT_EQ(manager.getProfile(225, profile), 0);
    // 1 belongs to the first element with id 225; a 3 here would mean the later duplicate had
    // replaced it.
    EXPECT_EQ(defaultGlOf(*profile), 1);
    EXPECT_EQ(profile->isModified(), 0);
    // The smart pointer still holds profile 225 when it is passed in, so the next check shows that
    // a failed lookup also clears it.
    EXPECT_EQ(manager.getProfile(226, profile), kErrNoProfile);
    EXPECT_FALSE(profile);
}

// A variant is the code with its top bit set: 0x0100 gains 0x8100. Loading makes the missing twin
// for type 369 but must not overwrite one the file already has, which is why the text gives 0x0200
// and 0x8200 different glObjIDs, 3001 and 3002.
TEST_F(ProfileFiles, PointsOfInterestGainVariantTwins) {
    const std::string poi = R"(<profiles><profile gdbClassID="225"><objectType ID="369">
        <presentation priority="1" glObjID="1" visibility="1"/>
        <featureCodes>
          <featureCode ID="0x0100" threshold="40000"><presentation priority="2" glObjID="3000" visibility="1"/></featureCode>
          <featureCode ID="0x0200" threshold="0"><presentation priority="2" glObjID="3001" visibility="1"/></featureCode>
          <featureCode ID="0x8200" threshold="0"><presentation priority="2" glObjID="3002" visibility="1"/></featureCode>
        </featureCodes></objectType></profile></profiles>)";
    ASSERT_EQ(loadXml(poi), 0);
    CPSmartPtr<CPProfile> profile;
    base::ignoreResult(manager.getProfile(225, profile), "setup: the checks that follow see what it did");
    // No element of the file has this code, so an entry found here can come only from the load.
    const auto twin = entryOf(*profile, metadata::kObjectTypePOI, 0x8100);
    ASSERT_TRUE(twin);
    UINT threshold = 0;
    base::ignoreResult(twin->getThreshold(&threshold), "setup: the checks that follow see what it did");
    EXPECT_EQ(threshold, 40000u);
    CPSmartPtr<CPPresentation> p, original;
    base::ignoreResult(twin->getPresentation(p), "setup: the checks that follow see what it did");
    base::ignoreResult(entryOf(*profile, metadata::kObjectTypePOI, 0x0100)->getPresentation(original),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(glIdOf(p.get()), 3000);
    // The twin has a presentation object of its own. If both entries shared one, a change to the
    // visibility of the plain code would change the variant too.
    EXPECT_NE(p.get(), original.get());
    EXPECT_EQ(p->getThreshold(), 40000u);
    // The copy has to point at the profile it was loaded into, since that is where a presentation
    // reports its changes.
    EXPECT_EQ(p->getProfile(), profile.get());
    base::ignoreResult(entryOf(*profile, metadata::kObjectTypePOI, 0x8200)->getPresentation(p),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(glIdOf(p.get()), 3002);  // a variant read from the file is kept as read
}

// The threshold is an attribute of the featureCode element, yet it also arrives in the
// presentation directly below it. The presentation under attribute 6 belongs to the same code and
// keeps 0.
TEST_F(ProfileFiles, ThresholdReachesTheEntryPresentationOnly) {
    ASSERT_EQ(loadXml(R"(<profiles><profile gdbClassID="225"><objectType ID="338">
        <presentation priority="1" glObjID="1" visibility="1"/>
        <featureCodes><featureCode ID="291" threshold="25000">
          <presentation priority="1" glObjID="10" visibility="1"/>
          <attributes><attribute ID="6"><presentation priority="1" glObjID="60" visibility="1"/></attribute></attributes>
        </featureCode></featureCodes></objectType></profile></profiles>)"),
              0);
    CPSmartPtr<CPProfile> profile;
    base::ignoreResult(manager.getProfile(225, profile), "setup: the checks that follow see what it did");
    // The file writes the code in decimal and the lookup uses hexadecimal: 291 = 0x0123. The other
    // tests' files use the 0x form, so the reader has to take both.
    const auto entry = entryOf(*profile, kRoads, 0x0123);
    ASSERT_TRUE(entry);
    CPSmartPtr<CPPresentation> own, attribute;
    base::ignoreResult(entry->getPresentation(own), "setup: the checks that follow see what it did");
    const WORD six = 6;
    ASSERT_EQ(entry->getPresentation(&six, attribute), 0);
    EXPECT_EQ(own->getThreshold(), 25000u);
    EXPECT_EQ(attribute->getThreshold(), 0u);
    EXPECT_EQ(glIdOf(attribute.get()), 60);
}

TEST_F(ProfileFiles, WritesTheDocumentedXmlAndLeavesOutTheReservedCodes) {
    // An empty manager still writes a complete document, with CR LF line ends and none after the
    // closing tag.
    EXPECT_EQ(savedXml(), "<?xml version=\"1.0\"?>\r\n<profiles>\r\n</profiles>");

    CPSmartPtr<CPProfile> profile(new CPProfile());
    profile->setID(225);
    CPSmartPtr<CPObjectTypePresentation> roads(new CPObjectTypePresentation(nullptr, kRoads, glObject(1)));
    CPSmartPtr<CPFeatureCodePresentation> reserved;
    base::ignoreResult(CPFeatureCodePresentation::create(reserved), "setup: the checks that follow see what it did");
    // The entry is complete, with a presentation of its own, so its absence from the XML below is
    // due to its code alone.
    reserved->setID(20500);
    reserved->setPresentation(glObject(7));
    base::ignoreResult(roads->addFeatureCodePresentation(20500, reserved),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(profile->addObjectTypePresentation(kRoads, roads),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(manager.addProfile(225, profile), "setup: the checks that follow see what it did");

    // The element for the codes is written even when the one entry in it has been left out, here
    // as an empty featureCodes tag. The comparison is exact, so indentation, attribute order and
    // line ends are part of what is checked.
    EXPECT_EQ(savedXml(),
              "<?xml version=\"1.0\"?>\r\n<profiles>\r\n"
              "<profile gdbClassID=\"225\">\r\n"
              " <objectType ID=\"338\">\r\n"
              "  <presentation priority=\"0\" glObjID=\"1\" visibility=\"1\"/>\r\n"
              "  <featureCodes/>\r\n"
              " </objectType>\r\n"
              "</profile>\r\n"
              "</profiles>");

    CPProfileManager back;
    ASSERT_EQ(roundTripBinary(back), 0);
    CPSmartPtr<CPProfile> read;
    ASSERT_EQ(back.getProfile(225, read), 0);
    EXPECT_TRUE(entryOf(*read, kRoads, 20500));  // the archive keeps every entry
    // Loading fills a profile through the same kind of calls that build one, but a profile fresh
    // from a file must not count as changed.
    EXPECT_EQ(read->isModified(), 0);
}

TEST_F(ProfileFiles, AnyRefusedWriteFailsTheSave) {
    base::ignoreResult(manager.addProfile(225, sampleProfile()), "setup: the checks that follow see what it did");
    // This first run refuses nothing and only counts the writes, which gives the loop below its
    // upper bound. More than three are required so that the loop reaches writes beyond the frame
    // of the document.
    testsupport::CPRefusingFile counted;
    ASSERT_EQ(manager.saveXML(&counted), 0);
    ASSERT_GT(counted.writes(), 3u);
    // Whichever single write the disk refuses, inside a profile or around them, the document is incomplete and the save
    // says so.
    for (std::uint32_t refused = 0; refused < counted.writes(); ++refused) {
        // A new file for each round restarts the count, so with refused = 2 the third write is the
        // one that fails.
        testsupport::CPRefusingFile file(refused);
        EXPECT_TRUE(base::failed(manager.saveXML(&file))) << "write " << refused << " of " << counted.writes();
    }
}

// Both formats must lead to the same answers as the profile built in memory, including the
// fallbacks that depend on an entry being absent.
TEST_F(ProfileFiles, XmlAndArchiveRoundTripsResolveAlike) {
    CPSmartPtr<CPProfile> profile = sampleProfile();
    base::ignoreResult(manager.addProfile(225, profile), "setup: the checks that follow see what it did");
    // The XML text and the archive are both taken from the profile built in memory. Only then is
    // the XML loaded, so the archive does not depend on what the XML reader made of it.
    const std::string xml = savedXml();
    CPProfileManager fromArchive;
    ASSERT_EQ(roundTripBinary(fromArchive), 0);
    ASSERT_EQ(loadXml(xml), 0);
    for (CPProfileManager* m : {&manager, &fromArchive}) {
        CPSmartPtr<CPProfile> read;
        ASSERT_EQ(m->getProfile(225, read), 0);
        // The four cases take a different path each: the code's own presentation (10), its
        // attribute entry (60), the type's attribute entry (50) and the type's default (1). The
        // first tuple is spelled out because the element type of the list is deduced from it.
        for (const auto& [code, attribute, gl] :
             {std::tuple<WORD, WORD, int>{0x0123, 0, 10}, {0x0123, 6, 60}, {0x0123, 5, 50}, {0x0125, 0, 1}}) {
            CPSmartPtr<CPPresentation> p;
            base::ignoreResult(read->getPresentation(&code, &attribute, p),
                               "setup: the checks that follow see what it did");
            EXPECT_EQ(glIdOf(p.get()), gl) << code << "/" << attribute;
            EXPECT_EQ(p->getProfile(), read.get());
        }
        // The entry without a presentation is kept as a hidden one and still draws nothing.
        CPSmartPtr<CPPresentation> hidden, atScale;
        // In memory this entry has no presentation at all. The XML reader refuses a feature code
        // without one, so saving has to write a stand-alone hidden presentation for the file to
        // load again.
        base::ignoreResult(entryOf(*read, kRoads, 0x0124)->getPresentation(hidden),
                           "setup: the checks that follow see what it did");
        ASSERT_TRUE(hidden);
        const UINT scale = 5000;
        // The object exists, but asking for it at a scale of 5000 yields nothing, which keeps the
        // meaning of the empty entry: the code does not fall back to the default.
        base::ignoreResult(hidden->getPresentationAtScale(&scale, atScale, 0),
                           "setup: the checks that follow see what it did");
        EXPECT_FALSE(atScale);
    }
}

TEST_F(ProfileFiles, MalformedFilesAreRefusedWithAReason) {
    // In order: a type without a presentation, a profile without gdbClassID, a presentation
    // without glObjID and visibility, a feature code without a threshold, an element that is never
    // closed, and a document without profiles.
    const char* broken[] = {
        R"(<profiles><profile gdbClassID="225"><objectType ID="338"/></profile></profiles>)",
        R"(<profiles><profile><objectType ID="338"/></profile></profiles>)",
        R"(<profiles><profile gdbClassID="225"><objectType ID="338"><presentation priority="1"/></objectType></profile></profiles>)",
        R"(<profiles><profile gdbClassID="225"><objectType ID="338"><presentation priority="1" glObjID="1" visibility="1"/>
           <featureCodes><featureCode ID="5"><presentation priority="1" glObjID="1" visibility="1"/></featureCode></featureCodes>
           </objectType></profile></profiles>)",
        R"(<profiles><profile gdbClassID="225">)",
        R"(<profiles></profiles>)",
    };
    // The same manager takes one faulty text after another, so a failed load must not keep it from
    // trying the next file.
    for (const char* text : broken) {
        EXPECT_TRUE(base::failed(loadXml(text))) << text;
        EXPECT_FALSE(manager.getLoadError().empty()) << text;
    }

    // The message names the file, the line where the faulty profile starts and the element.
    EXPECT_TRUE(base::failed(loadXml("<profiles>\n" + profileXml(224, 1) +
                                     "\n<profile gdbClassID=\"225\"><objectType ID=\"338\">"
                                     "<presentation priority=\"1\" glObjID=\"1\" visibility=\"1\"/><featureCodes>"
                                     "<featureCode ID=\"291\" threshold=\"0\"/></featureCodes></objectType></profile>"
                                     "</profiles>")));
    const std::string& why = manager.getLoadError();
    EXPECT_NE(why.find("profiles.xml, line 3: profile 225: objectType 338"), std::string::npos) << why;
    EXPECT_NE(why.find("291"), std::string::npos) << why;
    CPSmartPtr<CPProfile> before;
    EXPECT_EQ(manager.getProfile(224, before), 0);  // what was read before the fault stays

    base::ignoreResult(manager.addProfile(225, sampleProfile()), "setup: the checks that follow see what it did");
    CPProfileManager back;
    ASSERT_EQ(roundTripBinary(back), 0);
    const std::string whole = readBytes(folder / "out.bin");
    // The lengths end the archive at different places: nothing at all, inside the four-byte count
    // of profiles, somewhere in the middle, and one byte before the end. The last case shows that
    // the final field is checked too.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, whole.size() / 2, whole.size() - 1}) {
        writeBytes(folder / "cut.bin", whole.substr(0, cut));
        auto file = openFile(folder / "cut.bin", false);
        EXPECT_TRUE(base::failed(back.loadBinary(file.get()))) << cut;
    }
    // A null file is answered with E_POINTER before anything is read or written.
    EXPECT_EQ(manager.loadXML(nullptr), base::E_POINTER);
    EXPECT_EQ(manager.saveBinary(nullptr), base::E_POINTER);
}

// Compares a whole archive byte by byte, 96 bytes in all, because a round trip alone would not
// notice a layout change made in the reader and writer together. The profile has one entry of each
// kind, with small ids that are easy to find in the bytes.
TEST(ProfileArchive, BodiesAreTheDocumentedLittleEndianFields) {
    registerPresentationClasses();
    CPSmartPtr<CPProfile> profile(new CPProfile());
    profile->setID(225);
    CPSmartPtr<CPObjectTypePresentation> roads(new CPObjectTypePresentation(nullptr, kRoads, glObject(1)));
    base::ignoreResult(roads->addAttributePresentation(5, attributeEntry(5, 50)),
                       "setup: the checks that follow see what it did");
    CPSmartPtr<CPFeatureCodePresentation> code;
    base::ignoreResult(CPFeatureCodePresentation::create(code), "setup: the checks that follow see what it did");
    code->setID(0x8123);
    // The threshold is set on the entry and not on its presentation. The two are separate fields
    // in the archive, so the record of glObjID 10 below still ends in a zero threshold.
    code->setThreshold(20000);
    code->setPresentation(glObject(10));
    base::ignoreResult(roads->addFeatureCodePresentation(0x8123, code),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(profile->addObjectTypePresentation(kRoads, roads),
                       "setup: the checks that follow see what it did");
    CPProfileManager manager;
    base::ignoreResult(manager.addProfile(225, profile), "setup: the checks that follow see what it did");

    base::CPMemFile file;
    ASSERT_EQ(manager.saveBinary(&file), 0);
    // An ordinary presentation record: class 208, priority 0, glObjID, visibility 1, threshold.
    auto ordinary = [](std::uint8_t gl) {
        // 18 bytes: a two-byte class, then four fields of four bytes each. The lowest byte comes
        // first, so class 208 is stored as 208, 0.
        return std::vector<std::uint8_t>{208, 0, 0, 0, 0, 0, gl, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    };
    // Counts take four bytes, the class and the id two each: 1 profile, class 210, id 225, 1 type.
    std::vector<std::uint8_t> expected = {1, 0, 0, 0, 210, 0, 225, 0, 1, 0, 0, 0};  // one profile, class, id, one type
    auto append = [&](const std::vector<std::uint8_t>& bytes) {
        for (std::uint8_t b : bytes) expected.push_back(b);
    };
    // 338 is 0x0152, stored low byte first as 52 01.
    append({0x52, 0x01, 0, 0, 0, 0});                                // type 338, reserved
    append(ordinary(1));                                             // its default
    // 20000 is 0x4E20, hence 20 4E 00 00. The code 0x8123 follows the same order as 23 81.
    append({1, 0, 0, 0, 0x23, 0x81, 0, 0, 0, 0, 0x20, 0x4E, 0, 0});  // one code: 0x8123, reserved, threshold 20000
    append(ordinary(10));                                            // its presentation (threshold not copied by hand)
    append({0, 0, 0, 0});                                            // no attributes of the code
    // The attributes of the type come after its feature codes, and an attribute has no reserved
    // field between its id and its presentation.
    append({1, 0, 0, 0, 5, 0});                                      // one attribute of the type: 5
    append(ordinary(50));
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    // Comparing vectors checks the length as well, so a missing or extra byte at the end fails.
    EXPECT_EQ(std::vector<std::uint8_t>(file.getData(), file.getData() + length), expected);
}

TEST(ProfileManager, CheckedInCopiesAreHandedOutAgain) {
    // This test does not use the fixture, so it fills the catalogue here and releases it in its
    // last line.
    fillCatalogue();
    CPProfileManager manager;
    EXPECT_EQ(manager.addProfile(225, sampleProfile()), 0);
    // A second profile under an id already taken is refused and the first one stays.
    EXPECT_EQ(manager.addProfile(225, sampleProfile()), base::E_FAIL);
    CPSmartPtr<CPProfile> registered, copy, again;
    base::ignoreResult(manager.getProfile(225, registered), "setup: the checks that follow see what it did");
    ASSERT_EQ(manager.checkOutProfile(225, copy), 0);
    EXPECT_NE(copy.get(), registered.get());
    // The change goes to the checked-out copy. The registered profile is a different object, so
    // the manager does not count as modified.
    entryOf(*copy, kRoads, 0x0123)->setVisibility(kVisibilityHidden);
    EXPECT_EQ(manager.isModified(), 0);
    base::ignoreResult(manager.checkInProfile(copy), "setup: the checks that follow see what it did");
    ASSERT_EQ(manager.checkOutProfile(225, again), 0);
    // Check-in keeps the copy for the next check-out, so the same object comes back and no new
    // clone is made.
    EXPECT_EQ(again.get(), copy.get());
    CPSmartPtr<CPPresentation> p;
    base::ignoreResult(entryOf(*again, kRoads, 0x0123)->getPresentation(p),
                       "setup: the checks that follow see what it did");
    // The copy was returned with this entry set to hidden and comes out with visibility by scale,
    // so one user's setting does not reach the next.
    EXPECT_EQ(p->getVisibility(), kVisibilityByScale);
    EXPECT_EQ(manager.checkOutProfile(224, again), kErrNoProfile);
    EXPECT_EQ(manager.removeProfile(225), 0);
    // Removing an id that is no longer there counts as success.
    EXPECT_EQ(manager.removeProfile(225), 0);
    metadata::releaseObjMetadataManager();
}
