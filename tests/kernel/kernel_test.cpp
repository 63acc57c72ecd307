/*
 * Drives the kernel through starting, stopping, attaching data and saving, and compares what can
 * be seen from outside: traced step names, messages, beeps, file names and registered classes. The
 * KernelStart tests run once for each flavour and pick their expectations with onDevice(), while
 * the KernelAttach tests check plain functions without starting a kernel. A test prepares values
 * or files, calls start(), and inspects the kernel or the process-wide objects behind it. Where
 * several starts are needed in one test, it calls TearDown() and SetUp() itself, in that order,
 * because GoogleTest has already run the first SetUp().
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "attach/data_attachment.h"
#include "attach/storage_classes.h"
#include "data/object_class.h"
#include "data/street_type_words.h"
#include "features/drawing_storage.h"
#include "features/fake_search_object.h"
#include "features/kvdf_regular_road.h"
#include "features/poi_storage.h"
#include "kernel_fixture.h"
#include "metadata/obj_metadata_manager.h"
#include "platform/os/library.h"
#include "platform/os/process.h"
#include "routing/calculator/route_calculator.h"
#include "styling/gl.h"
#include "styling/profile_manager.h"

// Gives this program the version record that the "module version" step reads. The third number is
// the build, which the start test expects to be 7.
WENDAR_MODULE_VERSION(2, 1, 7, 0, "2.1");

namespace kerneltest {
namespace {

using base::E_FAIL;
using base::S_OK;
using kernel::CPKernel;
using kernel::FlavourKind;

class KernelStart : public KernelFixture {};

// Compared as a whole, so a step that is added, renamed or moved in the kernel has to be changed
// here too.
const std::vector<std::string> kPcStart = {
    "configuration", "auto-save configuration", "program path", "module version",       "metadata",
    "data",          "graphics library",        "profiles",     "custom symbols",       "graphic database",
    "applications",  "application menu",        "traffic",      "after initialisation", "road graph"};
// The PC's order without seven steps: auto-save configuration, program path, module version,
// graphic database, applications, application menu and traffic.
const std::vector<std::string> kDeviceStart = {"configuration",        "metadata",  "data",
                                               "graphics library",     "profiles",  "custom symbols",
                                               "after initialisation", "road graph"};
// The data sets are given up early, the data files near the end and the lock last. The same list
// is expected of a kernel that was never started.
const std::vector<std::string> kPcStop = {
    "stop: menu and version", "stop: window commands",  "stop: data sets",
    "stop: applications",     "stop: graphics library", "stop: graphic database, profiles and metadata",
    "stop: compiled modules", "stop: data files",       "stop: lock"};
// The PC's order without the window commands and the applications.
const std::vector<std::string> kDeviceStop = {"stop: menu and version",
                                              "stop: data sets",
                                              "stop: graphics library",
                                              "stop: graphic database, profiles and metadata",
                                              "stop: compiled modules",
                                              "stop: data files",
                                              "stop: lock"};

TEST_P(KernelStart, RunsItsStepsAndItsStopInTheFixedOrder) {
    // The last message is printed on failure because the result code alone does not tell which
    // step failed. The check for an empty list comes first, since back() needs an element.
    ASSERT_EQ(start(), S_OK) << (g_messages.empty() ? "" : platform::toUtf8(g_messages.back()));
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(g_beeps, 0);
    EXPECT_EQ(steps, onDevice() ? kDeviceStart : kPcStart);
    CPKernel* kernel = CPKernel::getInstance();
    EXPECT_TRUE(kernel->isInitialized());
    ASSERT_NE(kernel->getObjectCache(), nullptr);
    EXPECT_EQ(kernel->getObjectCache()->getDataSetId(), 1);
    // The device start has no version step, so there is no build number to compare.
    if (!onDevice()) {
        EXPECT_EQ(kernel->getModuleVersion().build, 7);
    }
    // The user-data file lies in the data folder: the device's fixed name, the PC's named for the folder.
    const std::u16string maps = in("maps");
    EXPECT_EQ(kernel->getUserDataFile(), maps + (onDevice() ? u"\\user.poi" : u"\\maps.poi"));
    EXPECT_EQ(kernel->getUserDataBackupFile(), maps + (onDevice() ? u"\\user.poi.bak" : u"\\maps.poi.bak"));

    // A second start repeats nothing.
    steps.clear();
    EXPECT_EQ(kernel->initialize(), S_OK);
    EXPECT_TRUE(steps.empty());

    // The second start added nothing to the trace, so what it holds after this call comes from the
    // stop alone.
    stop();
    EXPECT_EQ(steps, onDevice() ? kDeviceStop : kPcStop);
}

TEST_P(KernelStart, DataReadBackByOthersIsAttachedThroughTheKernelWhileItExists) {
    const std::u16string maps = in("maps");
    CPKernel* kernel = CPKernel::getInstance();
    // The kernel exists here but initialize() was not called and no settings were stored: the
    // attach needs just the instance and the folder.
    ASSERT_EQ(kernel::attachProgramData(maps.c_str()), S_OK);
    // The kernel holds the attach as its own: its cache and its user-data file.
    ASSERT_NE(kernel->getObjectCache(), nullptr);
    EXPECT_EQ(kernel->getObjectCache()->getDataSetId(), 1);
    EXPECT_EQ(kernel->getUserDataFile(), maps + (onDevice() ? u"\\user.poi" : u"\\maps.poi"));
    EXPECT_EQ(kernel::freeDataCaches(), S_OK);
    stop();

    // Without a kernel the same folder attaches on the defaults, and a folder that is not there attaches nothing.
    ASSERT_EQ(kernel::attachProgramData(maps.c_str()), S_OK);
    data::CPObjectCache* cache = nullptr;
    // With no kernel to ask, the cache is fetched from the data library's own accessor.
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(std::u16string(cache->getDataRoot()), maps);
    // existingInstance() looks without creating, which shows that the attach did not make a kernel
    // on the way. getInstance() would make one.
    EXPECT_EQ(CPKernel::existingInstance(), nullptr);
    EXPECT_TRUE(base::failed(kernel::attachProgramData(in("nowhere").c_str())));
    EXPECT_EQ(kernel::freeDataCaches(), S_OK);
    // No kernel owns this cache, so the test destroys it; otherwise the next test would find it
    // still there.
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
}

TEST_P(KernelStart, TheStopTakesTheRouteCalculatorWithTheRoadGraphItStandsOn) {
    ASSERT_EQ(start(), S_OK);
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    ASSERT_EQ(routing::getRouteCalculator(&calc), S_OK);
    data::CPRoadGraph* graph = nullptr;
    ASSERT_EQ(data::getRoadGraph(&graph), S_OK);
    EXPECT_EQ(calc->getRoadGraphMgr().getRoadGraph(), graph);
    // The test gives up its own reference first. Otherwise it would keep the calculator alive
    // beyond the road graph that it points to.
    calc = nullptr;
    stop();
    // A later start makes its calculator on the graph that it opens, not on the freed one.
    EXPECT_EQ(routing::peekRouteCalculator(), nullptr);
}

TEST_P(KernelStart, TheAttachSetsTheStreetWordsOfTheFirstIndexAndHandsOverTheDrawSets) {
    // The street-word mode lies in the search index of the data file, at byte 326 of its header.
    struct Case {
        int storedMode;  // -1: no search index
        int words;
    };
    // Stored mode 2 gives three words and mode 1 gives none. Mode 0 gives the same eight words as
    // a map without any search index.
    for (const Case c : {Case{-1, 8}, Case{2, 3}, Case{1, 0}, Case{0, 8}}) {
        SCOPED_TRACE(c.storedMode);
        // Ends the kernel of the case before, since a kernel that is already initialised would
        // skip its steps and keep the old words.
        TearDown();
        SetUp();
        if (c.storedMode >= 0) {
            // All bytes but the mode are zero. The index has the same base name as the map file,
            // town.
            std::string header(371, '\0');
            header[326] = static_cast<char>(c.storedMode);
            writeText(folder / "maps" / "town.qsi", header);
        }
        // Clears the words of the case before, so that a count of eight has to come from this
        // start.
        data::initStreetTypeWords(data::kStreetWordsNone);
        ASSERT_EQ(start(), S_OK);
        EXPECT_EQ(data::getStreetTypeWordCount(), c.words);
        // SetUp does not clear the maps folder, so an index left here would reach the next case.
        // Removing a file that does not exist is no error.
        fs::remove(folder / "maps" / "town.qsi");
        fs::remove(folder / "maps" / "_QSI.KCF");
    }

    // The draw sets are the configuration's own array, not a copy.
    TearDown();
    SetUp();
    // The values are stored by hand and initialize() is called directly, which leaves room to add
    // a draw-set key between the two.
    storeValues();
    if (!onDevice()) {
        kernel::CPKernelConfig probe;
        probe.setProductName(kernel::flavour().autoSaveProduct);
        probe.setVersion(kernel::flavour().autoSaveVersion);
        char16_t key[128];
        probe.getKeyPath(key, 128);
        kernel::CPSettingsLoader loader;
        // Key 4 is the only draw set, yet it is expected at index 0 further down: the array is
        // packed and does not follow the key numbers.
        ASSERT_EQ(loader.createKey(base::kHKeyLocalMachine, (std::u16string(key) + u"\\DrawSet\\4").c_str()), S_OK);
        // Mixes a semicolon, a comma and a space on purpose; the expected volumes are 3, 5 and 7.
        EXPECT_EQ(loader.writeString(u"3;5, 7", u"Volumes"), base::S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }
    CPKernel* kernel = CPKernel::getInstance();
    ASSERT_EQ(kernel->initialize(), S_OK);
    data::CPObjectCache* cache = kernel->getObjectCache();
    // Compares addresses. The cache reads the configuration's array in place, so that array must
    // not move or be freed while the cache uses it.
    EXPECT_EQ(cache->getDrawSets(), kernel->getConfig().getDrawSets().data());
    EXPECT_EQ(cache->getDrawSetCount(), kernel->getConfig().getDrawSetCount());
    if (!onDevice()) {
        ASSERT_EQ(cache->getDrawSetCount(), 1u);
        EXPECT_EQ(cache->getDrawSets()[0].volumes, (std::vector<std::int32_t>{3, 5, 7}));
    }
}

TEST_P(KernelStart, TheAttachFilesEveryStorageClassUnderItsOwnId) {
    ASSERT_EQ(start(), S_OK);
    data::CPObjectCache* cache = CPKernel::getInstance()->getObjectCache();
    std::set<int> ids;
    for (const data::CPObjectImplementationClass* descriptor : kernel::storageClasses()) {
        // insert() answers false in second for an id already in the set, so two descriptors with
        // the same id are caught here.
        EXPECT_TRUE(ids.insert(descriptor->getClassId()).second) << descriptor->getClassId();
        // The lookup takes a 16-bit id and has to return the very descriptor from the list, not an
        // equal one.
        EXPECT_EQ(cache->findImplementationClass(static_cast<std::uint16_t>(descriptor->getClassId())), descriptor)
            << descriptor->getClassId();
    }
    // The user points (370) and the regular roads of the map are among them.
    EXPECT_TRUE(ids.count(370) && ids.count(features::kClassKVDFRegularRoad));
}

TEST_P(KernelStart, TheAttachFilesEveryStorageClassThatTheFeatureLibraryOffers) {
    // The classes as each family of the feature library registers them, gathered from a manager of their own.
    auto filedClasses = [](data::CPObjectCache& cache) {
        std::set<int> ids;
        // Tries the whole 16-bit range, because the ids on offer are not known beforehand. The
        // counter is an int, as a 16-bit one would wrap after 0xFFFF and never end the loop.
        for (int id = 0; id <= 0xFFFF; ++id)
            if (cache.findImplementationClass(static_cast<std::uint16_t>(id))) ids.insert(id);
        return ids;
    };
    data::CPObjectCache* cache = nullptr;
    ASSERT_EQ(data::getObjectCache(&cache), S_OK);
    // These calls name no cache: they register into the process-wide one fetched above, which is
    // then searched for what they added.
    base::ignoreResult(features::registerDrawingObjectClasses(), "setup: the checks that follow see what it did");
    base::ignoreResult(features::registerRoadClasses(), "setup: the checks that follow see what it did");
    base::ignoreResult(features::registerPOIClasses(), "setup: the checks that follow see what it did");
    base::ignoreResult(features::registerFakeSearchObjectClass(), "setup: the checks that follow see what it did");
    const std::set<int> offered = filedClasses(*cache);
    // Destroyed before the start, so that the kernel's cache holds what the kernel registered and
    // not what was registered here.
    base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    // With nothing on offer the comparison below would pass without checking anything.
    ASSERT_FALSE(offered.empty());

    ASSERT_EQ(start(), S_OK);
    const std::set<int> filed = filedClasses(*CPKernel::getInstance()->getObjectCache());
    // Checks one direction only: the kernel may file more classes than these families offer, but
    // none of theirs may be absent.
    for (const int id : offered) EXPECT_TRUE(filed.count(id)) << "class " << id << " is missing from the kernel's list";
}

TEST_P(KernelStart, ANeverStartedKernelStopsCleanly) {
    // Called for its effect, which is to create the instance that stop() then deletes.
    CPKernel::getInstance();
    stop();
    // The stop runs its full list even though no start step came before it, so each stop step has
    // to cope with parts that were never set up.
    EXPECT_EQ(steps, onDevice() ? kDeviceStop : kPcStop);
    EXPECT_TRUE(g_messages.empty());
}

TEST_P(KernelStart, ADataFileNamedInPlaceOfItsFolderAttachesTheFolder) {
    // The path names the map file itself; the data root is then expected to be the folder around
    // it.
    ASSERT_EQ(start(in("maps/town.kvdf").c_str()), S_OK);
    EXPECT_EQ(std::u16string(CPKernel::getInstance()->getObjectCache()->getDataRoot()), in("maps"));
}

/// Each cause of a failed start, the message it shows and the step that shows it (the last one run).
struct FailureCase {
    // Also the key that the conditions in the loop compare with, so a text changed here must be
    // changed there. A cause that matches no condition would run an ordinary start.
    const char* cause;
    // The first line of the message; anything after a line break is not compared.
    const char16_t* text;
    const char* step;
};

TEST_P(KernelStart, EachFailureShowsItsMessageOnceAndEndsTheStart) {
    const FailureCase cases[] = {
        {"no settings", u"Brak wpisów w rejestrze", "configuration"},
        {"no metadata file", u"Błąd inicjacji metadanych", "metadata"},
        {"no data folder", u"Błąd przyłączenia bazy danych", "data"},
        // The data-set manager tells the user what was wrong with the files and answers a plain failure.
        {"data of an unknown revision", u"Błąd przyłączenia bazy danych", "data"},
        {"damaged data file", u"Błąd przyłączenia bazy danych", "data"},
        {"no graphics file", u"Błąd inicjacji biblioteki graficznej", "graphics library"},
        {"no profiles file", u"Błąd inicjacji profilu", "profiles"},
        {"missing custom symbols file", u"Błąd inicjacji matadanych użytkownika", "custom symbols"},
        {"graphic database refused", u"Błąd inicjacji GDB", "graphic database"},
        {"application that is no module", u"Błąd inicjacji aplikacji", "applications"},
        {"menu refused", u"CreateMenu", "application menu"},
    };
    for (const FailureCase& c : cases) {
        const std::string cause = c.cause;
        const bool pcOnly =
            cause == "graphic database refused" || cause == "application that is no module" || cause == "menu refused";
        // These three causes belong to steps that the device start does not have, so they could
        // not fail there.
        if (pcOnly && onDevice()) continue;
        SCOPED_TRACE(cause);
        // Gives each cause a new kernel, good files and empty message and step lists, so the
        // counts below belong to this cause alone.
        TearDown();
        SetUp();
        // Changes a value that SetUp provides, such as MetaPath, or appends one that it does not,
        // such as CustomPath.
        auto set = [&](const char16_t* name, const std::u16string& value) {
            for (auto& [n, v] : values)
                if (n == name) {
                    v = value;
                    return;
                }
            values.emplace_back(name, value);
        };
        if (cause == "no metadata file") set(u"MetaPath", in("styles/none.xml"));
        if (cause == "no data folder") set(u"ObjectCacheInit", in("nowhere"));
        if (cause == "data of an unknown revision") {
            kvdftest::Bytes bytes = dataFile(onDevice());
            // The checksum is made to fit again after the change, so the file is refused for its
            // revision and not as damaged.
            bytes[22] = 7;
            kvdftest::fixChecksum(bytes);
            std::ofstream(folder / "maps" / "town.kvdf", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        if (cause == "damaged data file") {
            kvdftest::Bytes bytes = dataFile(onDevice());
            // XOR with a value other than zero always changes the byte. The checksum is left as it
            // was, so it no longer fits the contents.
            bytes[200] ^= 0x55;
            std::ofstream(folder / "maps" / "town.kvdf", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        if (cause == "no graphics file") set(u"GLPath", in("styles/none.xml"));
        if (cause == "no profiles file") set(u"ProfilePath", in("styles/none.xml"));
        if (cause == "missing custom symbols file") set(u"CustomPath", in("styles/custom.xml"));
        // The first hook refuses the graphic database; the empty ones are left unset.
        if (cause == "graphic database refused") kernel::setMapViewHooks({[] { return E_FAIL; }, {}, {}, {}});
        if (cause == "application that is no module") {
            // Plain text under an application's file name: the applications step finds the file
            // but cannot load it as a module.
            writeText(folder / "App" / "plain.app", "text");
            set(u"ApplicationDir_U", in("App") + u"\\");
        }
        // The third hook refuses the menu, whatever items it is given.
        if (cause == "menu refused")
            kernel::setMapViewHooks({{}, {}, [](const std::vector<kernel::SPMenuItem>&) { return E_FAIL; }, {}});

        base::HRESULT hr = S_OK;
        if (cause == "no settings") {
            // Skips start(), which would store the values; the settings store is still empty from
            // SetUp.
            hr = CPKernel::getInstance()->initialize();
        } else {
            hr = start();
        }
        EXPECT_TRUE(base::failed(hr));
        // Stops the test here if the count is wrong, because the first message is read below.
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_beeps, 1);
        // Cuts the message at its first line break. Without one, find() gives npos and substr()
        // keeps the whole text.
        EXPECT_EQ(g_messages[0].substr(0, g_messages[0].find(u'\n')), c.text);
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), c.step);
        // The instance is still there after a failed start, but it does not count as initialised.
        EXPECT_FALSE(CPKernel::getInstance()->isInitialized());
    }
}

TEST_P(KernelStart, AProgramWithoutAVersionRecordStopsAtTheVersionStep) {
    if (onDevice()) GTEST_SKIP() << "the device program reads no module version";
    // Stored in the temporary folder before the other program runs, so that its start gets past
    // the configuration and reaches the version step.
    storeValues();
    // The kernel reads the version of its own module, which is the running program: one that carries no record.
    const std::string command = std::string(KERNEL_TEST_UNVERSIONED) + " '" + folder.path().string() + "'";
    // A separate process is needed because this program carries a version record of its own. The
    // folder's path is passed in single quotes to keep the shell from splitting it.
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> lines;
    // fgets keeps the line break, which is why the expected lines end in one.
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, pipe)) lines.emplace_back(buffer);
    // The helper program ends with status 0 although the kernel's start fails; the failure is
    // reported in its last line.
    ASSERT_EQ(pclose(pipe), 0);
    const std::vector<std::string> expected = {
        "step: configuration\n",  "step: auto-save configuration\n", "step: program path\n",
        "step: module version\n", "message: Błąd odczytu wersji\n",  // the code's description follows
    };
    // Five known lines and at least one more. The description in between can vary, so just the
    // beginning and the last line are compared, and 80004005 there is E_FAIL.
    ASSERT_GE(lines.size(), expected.size() + 1);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5), expected);
    EXPECT_EQ(lines.back(), "result: 80004005\n");
}

TEST_P(KernelStart, TheStylingArchivesStandInForMissingXmlFiles) {
    // The archives are written from the fixture's XML files by the managers' own writers.
    auto convert = [&](const char* xml, const char* archive, auto&& load, auto&& save) {
        // The local named in hides the fixture's function of that name, hence this->in below.
        base::CPDiskFile in, out;
        ASSERT_EQ(in.open(this->in(xml).c_str(), base::kFileRead), S_OK);
        ASSERT_EQ(load(in), S_OK);
        // Replaces the one-byte file that SetUp put at this path.
        ASSERT_EQ(out.open(this->in(archive).c_str(), base::kFileWrite | base::kFileCreate), S_OK);
        ASSERT_EQ(save(out), S_OK);
    };
    metadata::CPObjMetadataManager metadata;
    convert(
        "styles/meta.xml", "styles/meta.bin", [&](base::CPDiskFile& f) { return metadata.loadXML(&f); },
        [&](base::CPDiskFile& f) { return metadata.saveArchive(&f); });
    styling::CPProfileManager profiles;
    convert(
        "styles/profiles.xml", "styles/profiles.bin", [&](base::CPDiskFile& f) { return profiles.loadXML(&f); },
        [&](base::CPDiskFile& f) { return profiles.saveBinary(&f); });
    styling::registerGLClasses();
    styling::CPGL* gl = styling::getGL();
    convert(
        "styles/gl.xml", "styles/gl.bin", [&](base::CPDiskFile& f) { return gl->loadXML(&f, 0xFFFF); },
        [&](base::CPDiskFile& f) { return gl->saveArchive(&f, 0xFFFF); });
    // Without the three XML settings the start has just the default binary paths for these files.
    std::erase_if(values, [](const auto& value) {
        return value.first == u"MetaPath" || value.first == u"GLPath" || value.first == u"ProfilePath";
    });

    ASSERT_EQ(start(), S_OK) << (g_messages.empty() ? "" : platform::toUtf8(g_messages.back()));
    EXPECT_TRUE(g_messages.empty());
    CPKernel* kernel = CPKernel::getInstance();
    base::CPSmartPtr<styling::CPProfile> day;
    // Profile 225 and, below, object type 369 come from the fixture's XML, so finding them shows
    // that the archives were read and not merely accepted.
    EXPECT_EQ(kernel->getProfileManager()->getProfile(225, day), S_OK);
    metadata::CPObjectTypeMetadata* point = nullptr;
    EXPECT_EQ(kernel->getObjMetadataManager()->getObjectTypeMetadata(369, &point), S_OK);
}

TEST_P(KernelStart, TheStylingFilesAreWrittenOnlyByAStartedKernel) {
    CPKernel* kernel = CPKernel::getInstance();
    // Before a start the answer is 1, which as an HRESULT is a success code other than S_OK. A
    // caller that tests for failure alone would not notice that nothing was saved.
    EXPECT_EQ(kernel->saveProfiles(), 1);
    ASSERT_EQ(start(), S_OK);
    // Removed so that the text found below must have been written by the save calls.
    fs::remove(folder / "styles" / "meta.xml");
    fs::remove(folder / "styles" / "profiles.xml");
    EXPECT_EQ(kernel->saveProfiles(), S_OK);
    EXPECT_EQ(kernel->saveMetadata(), S_OK);
    EXPECT_EQ(kernel->saveGL(), S_OK);
    EXPECT_NE(readText(folder / "styles" / "profiles.xml").find("gdbClassID=\"225\""), std::string::npos);
    EXPECT_NE(readText(folder / "styles" / "meta.xml").find("typeID=\"369\""), std::string::npos);
    EXPECT_EQ(kernel->reloadGL(styling::getGL()), S_OK);
}

TEST(KernelAttach, FailuresOfTheDataFilesAreNamedByTheirCodes) {
    struct Case {
        std::uint32_t code;
        const char16_t* text;
    };
    // Four codes have a text of their own. The last one, 0xC0042402, lies among them but gets the
    // same general text as the plain failure 0x80004005.
    for (const Case c :
         {Case{0xC0042401u, u"Uszkodzona baza danych KVDF"}, Case{0xC0042403u, u"Błędna wersja bazy danych KVDF"},
          Case{0xC0042404u, u"Inna projekcja - mapa nie pasuje"}, Case{0xC0042405u, u"Powtórzony VolemeId"},
          Case{0x80004005u, u"Błąd przyłączenia bazy danych"}, Case{0xC0042402u, u"Błąd przyłączenia bazy danych"}})
        EXPECT_EQ(std::u16string(kernel::attachFailureText(base::resultCode(c.code))), c.text) << std::hex << c.code;
}

TEST(KernelAttach, ThePcUserDataFileLiesInsideItsFolderWhateverSeparatorTheFolderUses) {
    // Each pair is a folder and the expected path without its extension. The folder's last name is
    // repeated as the file name, so D:\Maps gives D:\Maps\Maps. A separator at the end is reused,
    // a path with slashes gets a slash, and a bare name gets a backslash. A root or an empty
    // folder has no last name, so KVDF takes its place.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"D:\\Maps\\Poland", u"D:\\Maps\\Poland\\Poland"},
        {u"D:\\Maps", u"D:\\Maps\\Maps"},
        {u"C:\\tmp\\maps\\", u"C:\\tmp\\maps\\maps"},
        {u"small/map", u"small/map/map"},
        {u"maps", u"maps\\maps"},
        {u"D:\\", u"D:\\KVDF"},
        {u"/", u"/KVDF"},
        {u"", u"KVDF"},
    };
    for (const auto& [folder, stem] : cases) {
        const kernel::SPUserDataFiles names = kernel::userDataNames(folder);
        EXPECT_EQ(names.file, stem + u".poi") << platform::toUtf8(folder);
        EXPECT_EQ(names.backup, stem + u".poi.bak") << platform::toUtf8(folder);
    }
}

TEST_P(KernelStart, TheApplicationFolderJoinsTheSearchPathWithoutItsBackslash) {
    if (onDevice()) GTEST_SKIP() << "the device program keeps its search path";
    std::u16string before;
    platform::getEnvironmentVariable(u"PATH", before);
    // Stored with a backslash at the end, which must not show up in the search path.
    values.emplace_back(u"ApplicationDir_U", in("App") + u"\\");
    fs::create_directories(folder / "App");
    ASSERT_EQ(start(), S_OK);
    std::u16string after;
    platform::getEnvironmentVariable(u"PATH", after);
    // The folder is added at the end after a colon and in the host's form, so entries that were
    // there before are still searched first.
    EXPECT_EQ(after, before + u":" + platform::fromUtf8((folder / "App").string()));
    // PATH belongs to the whole process, so the earlier value is put back for the tests that
    // follow.
    platform::setEnvironmentVariable(u"PATH", &before);
}

// Runs each KernelStart test for both flavours, with flavourName supplying the ending Pc or
// Device.
INSTANTIATE_TEST_SUITE_P(BothPrograms, KernelStart, ::testing::Values(FlavourKind::pc, FlavourKind::device),
                         flavourName);

}  // namespace
}  // namespace kerneltest
