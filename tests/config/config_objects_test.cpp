/*
 * Runs the auto-save, kernel and application configuration classes under the PC and the device
 * flavour, with the store of each kept in a temporary folder. The configuration objects read and
 * write through CPSettingsLoader; the tests plant values or look at the outcome with a loader of
 * their own. Some state outlives the objects: a successful kernel load is remembered, the loader
 * keeps stores open, and the message box hook stays set. The fixture clears the first two around
 * each test, and the test that sets the hook takes it away again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/io/registry.h"
#include "config/auto_save_config.h"
#include "config/kernel_config.h"
#include "config/message_box.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

namespace {

using base::CPString;
using base::E_FAIL;
using base::failed;
using base::kHKeyCurrentUser;
using base::kHKeyLocalMachine;
using base::S_OK;
using kernel::CPAutoSaveConfig;
using kernel::CPKernelConfig;
using kernel::CPSettingsLoader;
using kernel::FlavourKind;

// Marks a null pointer with a text of its own, so an unset value can be told from an empty one and
// no string is built from null.
std::u16string text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

// Binary mode keeps the \r\n of the registry exports as written, whatever the platform.
void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// Gives a test its own flavour and stores. Members are built from top to bottom and destroyed in
// reverse, so the folder must stay first: the registry and settings paths lie in it. programFolder
// refers to a string inside settingsFolder and has to come after it.
class Store : public ::testing::TestWithParam<FlavourKind> {
protected:
    // Without this, a success in an earlier test would let load return S_OK here without reading
    // anything.
    void SetUp() override { CPKernelConfig::forgetLoadResult(); }
    // Runs before the members are destroyed, so the stores are closed while their folder and
    // flavour are still in place.
    void TearDown() override { CPSettingsLoader::closeAll(); }
    bool onDevice() const { return GetParam() == FlavourKind::device; }

    testsupport::TempFolder folder;
    kernel::ScopedFlavour flavour{GetParam()};
    testsupport::ScopedRegistryFile registryFile{folder / "registry"};
    testsupport::ScopedSettingsFolder settingsFolder{folder.path()};
    const std::u16string& programFolder = settingsFolder.program();
};

std::string flavourName(const ::testing::TestParamInfo<FlavourKind>& info) {
    return info.param == FlavourKind::pc ? "Pc" : "Device";
}

// --- Auto-save values ---------------------------------------------------------------------------------------------

class AutoSave : public Store {};

TEST_P(AutoSave, TheKeyFollowsTheProgram) {
    CPAutoSaveConfig config;
    // Product and version both depend on the flavour, so the two programs keep their auto-save
    // values under separate keys.
    EXPECT_EQ(text(config.getKeyPath()), onDevice() ? u"SOFTWARE\\TAWQ\\Wendar\\2.1\\AutoSave"
                                                    : u"SOFTWARE\\TAWQ\\Wendar Professional\\1.5\\AutoSave");
}

TEST_P(AutoSave, OnlyATextBeginningWithCapitalTSwitchesSavingOn) {
    CPAutoSaveConfig config;
    EXPECT_FALSE(config.isAutoSave());
    struct Case {
        const char16_t* text;
        bool on;
    };
    // The first character decides, and its case matters: True and T switch saving on, t does not.
    // A text that does not switch it on is no error; the setter still returns S_OK and saving is
    // off.
    const Case cases[] = {{u"F", false}, {u"t", false}, {u"True", true}, {u"T", true}, {u"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(config.setAutoSave(c.text), S_OK);
        EXPECT_EQ(config.isAutoSave(), c.on) << std::string(c.text, c.text + (c.text[0] ? 1 : 0));
    }
}

TEST_P(AutoSave, SettersSaveAtOnceAndLoadWritesBack) {
    {
        CPAutoSaveConfig config;
        EXPECT_EQ(config.load(), S_OK);  // nothing stored yet: defaults
        EXPECT_EQ(config.getNightMode(), 0u);
        EXPECT_EQ(config.setNightMode(2), S_OK);
        EXPECT_EQ(config.setAutoSave(true), S_OK);
    }
    // A second object starts from defaults, so whatever it shows after load came from the store.
    CPAutoSaveConfig config;
    {
        // Remove NightMode behind the object's back: load must write it again along with AutoSave.
        CPSettingsLoader loader;
        ASSERT_EQ(loader.openSettings(kHKeyCurrentUser, config.getKeyPath()), S_OK);
        // Puts 5 over the 2 saved above; the 5 read later shows that load takes what the store
        // holds at that moment.
        EXPECT_EQ(loader.writeDWord(5, u"NightMode"), base::S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }
    ASSERT_EQ(config.load(), S_OK);
    EXPECT_TRUE(config.isAutoSave());
    EXPECT_EQ(config.getNightMode(), 5u);
    CPSettingsLoader loader;
    ASSERT_EQ(loader.openSettings(kHKeyCurrentUser, config.getKeyPath()), S_OK);
    CPString stored;
    EXPECT_EQ(loader.readString(stored, u"AutoSave"), S_OK);
    // The bool overload stores a text beginning with the same capital T that the text setter looks
    // for.
    EXPECT_EQ(std::u16string(stored.getTextPtr()), u"T");
}

TEST_P(AutoSave, PlacementAndLayoutsMustHaveTheirExactSize) {
    CPAutoSaveConfig config;
    kernel::SPLayoutBlock layout{};
    EXPECT_EQ(config.loadLayout(u"Map", layout), E_FAIL);  // no key yet
    kernel::SPWindowPlacementBlock placement{};
    // Neighbouring bytes differ, 0, 7, 14 and so on, wrapping at 256 (37 * 7 = 259 is kept as 3),
    // so a shifted or cut copy would not compare equal.
    for (std::size_t i = 0; i < placement.size(); ++i) placement[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_EQ(config.saveWindowPlacement(placement), S_OK);
    kernel::SPWindowPlacementBlock back{};
    EXPECT_EQ(config.loadWindowPlacement(back), S_OK);
    EXPECT_EQ(back, placement);

    layout.fill(0xAB);
    ASSERT_EQ(config.saveLayout(u"Map", layout), S_OK);
    kernel::SPLayoutBlock layoutBack{};
    EXPECT_EQ(config.loadLayout(u"Map", layoutBack), S_OK);
    EXPECT_EQ(layoutBack, layout);
    {
        CPSettingsLoader loader;
        ASSERT_EQ(loader.openSettings(kHKeyCurrentUser, config.getKeyPath()), S_OK);
        std::uint8_t probe[292];
        // The layout name becomes part of the value name, so Map is stored as Layout_Map, and a
        // block takes 292 bytes.
        EXPECT_EQ(loader.readBinary(probe, u"Layout_Map", 292), S_OK);
        // A placement of another size counts as none.
        const std::uint8_t shorter[40] = {1};
        ASSERT_EQ(loader.writeBinary(shorter, u"WindowPlacement", 40), S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }
    kernel::SPWindowPlacementBlock untouched{};
    // The 9s reveal a write by the failing load: index 0 would become 1 if the short value were
    // copied, and index 43 lies beyond its 40 bytes.
    untouched.fill(9);
    EXPECT_EQ(config.loadWindowPlacement(untouched), E_FAIL);
    EXPECT_EQ(untouched[0], 9);
    EXPECT_EQ(untouched[43], 9);
}

TEST_P(AutoSave, ASaveThatCannotReachTheDiskSaysSo) {
    CPAutoSaveConfig config;
    // This save runs before the way is blocked, so the key already exists and the failures below
    // come from writing alone.
    ASSERT_EQ(config.setAutoSave(u"T"), S_OK);
    // Both stores write beside their file first; a folder standing there makes the write fail. The store clears
    // the way after a failed write, so the folder is put back before each save.
    const auto blocked = folder / (onDevice() ? "user.ini.new" : "registry.new");
    const auto block = [&] { std::filesystem::create_directory(blocked); };
    kernel::SPLayoutBlock layout{};
    layout.fill(1);
    block();
    EXPECT_TRUE(failed(config.saveLayout(u"Map", layout)));
    block();
    EXPECT_TRUE(failed(config.saveWindowPlacement(kernel::SPWindowPlacementBlock{})));
    block();
    EXPECT_TRUE(failed(config.setNightMode(1)));
    // Removes the last obstacle before TearDown, where closeAll writes out what the device store
    // still holds unsaved. A folder already gone is no error here.
    std::filesystem::remove(blocked);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, AutoSave, ::testing::Values(FlavourKind::pc, FlavourKind::device), flavourName);

// --- Kernel configuration ---------------------------------------------------------------------------------------

class KernelConfig : public Store {
protected:
    // Product and version form the key SOFTWARE\TAWQ\Wendar\2.1 under both flavours, the one
    // storeMachineValues fills.
    CPKernelConfig configFor() {
        CPKernelConfig config;
        config.setProductName(u"Wendar");
        config.setVersion(u"2.1");
        return config;
    }
    /// Writes the machine values through the loader, as the installer does.
    void storeMachineValues(std::initializer_list<std::pair<const char16_t*, const char16_t*>> texts) {
        CPSettingsLoader loader;
        // Making a key that exists keeps its values, so a second call adds to the first;
        // TheDeviceInsistsOnTheArchiveFallbacks depends on this.
        ASSERT_EQ(loader.createKey(kHKeyLocalMachine, u"SOFTWARE\\TAWQ\\Wendar\\2.1"), S_OK);
        // The pairs hold the name first, while the loader takes the value first.
        for (const auto& [name, value] : texts) EXPECT_EQ(loader.writeString(value, name), S_OK);
        EXPECT_EQ(loader.writeDWord(3, u"RWCacheStatus"), base::S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }
    // One byte each is enough: load looks for these files and accepts them with this content.
    void storeFallbackFiles() {
        for (const char* name : {"p.bin", "g.bin", "m.bin"}) writeBytes(folder / name, "x");
    }
    // The path as the program writes it, with backslashes; folder / name is the host's path to the
    // same file.
    std::u16string inFolder(const char16_t* name) const { return programFolder + u"\\" + name; }
    const char16_t* appDirName() const { return onDevice() ? u"ApplicationDir" : u"ApplicationDir_U"; }
};

TEST_P(KernelConfig, LoadsTheMachineAndUserValues) {
    storeFallbackFiles();
    // These strings are named variables so that the c_str pointers passed below stay valid during
    // the call.
    const auto p = inFolder(u"p.bin"), g = inFolder(u"g.bin"), m = inFolder(u"m.bin");
    storeMachineValues({{appDirName(), u"\\Wendar"},
                        {u"GLPath", u"\\Wendar\\gl.xml"},
                        {u"DefaultGLPath", u"\\Wendar\\defgl.xml"},
                        {u"UsePOIFile", u"OK"},
                        {u"3DResourcePath", u"\\Wendar\\3d"},
                        {u"DefaultProfileBinaryPath", p.c_str()},
                        {u"DefaultGLBinaryPath", g.c_str()},
                        {u"DefaultMetaBinaryPath", m.c_str()}});
    {
        // User values lie under the same path as the machine values but in the current user's
        // root, and one load collects both.
        CPSettingsLoader loader;
        ASSERT_EQ(loader.createKey(kHKeyCurrentUser, u"SOFTWARE\\TAWQ\\Wendar\\2.1"), S_OK);
        EXPECT_EQ(loader.writeDWord(1, u"AutoRun"), base::S_OK);
        EXPECT_EQ(loader.writeString(u"auto.qv", u"AutoRoute"), base::S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }
    auto config = configFor();
    ASSERT_EQ(config.load(), S_OK);
    EXPECT_EQ(text(config.getApplicationDir()), u"\\Wendar");
    EXPECT_EQ(text(config.getGLPath()), u"\\Wendar\\gl.xml");
    EXPECT_EQ(text(config.getDefaultGLPath()), u"\\Wendar\\defgl.xml");
    EXPECT_EQ(text(config.get3DResourcePath()), u"\\Wendar\\3d");
    // ProfilePath was not stored, and a value that is missing reads as null, not as an empty text.
    EXPECT_EQ(text(config.getProfilePath()), u"<null>");
    EXPECT_TRUE(config.getUsePOIFile());
    EXPECT_EQ(config.getRWCacheStatus(), 3u);
    EXPECT_EQ(config.getAutoRun(), 1u);
    EXPECT_EQ(text(config.getAutoRoute()), u"auto.qv");
    char16_t key[64];
    EXPECT_EQ(std::u16string(config.getKeyPath(key, 64)), u"SOFTWARE\\TAWQ\\Wendar\\2.1");

    // A success is never repeated, even for another object and after the values changed.
    storeMachineValues({{u"GLPath", u"\\changed.xml"}});
    auto second = configFor();
    EXPECT_EQ(second.load(), S_OK);
    // The second load returned S_OK without reading, so this object's fields are still unset: it
    // gets neither the new path nor the one the first object read.
    EXPECT_EQ(text(second.getGLPath()), u"<null>");
}

TEST_P(KernelConfig, AMissingMachineKeyFailsTheLoadAndIsNotMade) {
    auto config = configFor();
    EXPECT_EQ(config.load(), E_FAIL);
    CPSettingsLoader loader;
    // openSettings is a fitting probe because it leaves a missing key missing; keyExists would
    // create it on the PC.
    EXPECT_TRUE(failed(loader.openSettings(kHKeyLocalMachine, u"SOFTWARE\\TAWQ\\Wendar\\2.1")));
}

TEST_P(KernelConfig, TheModulePathIsTheRunningProgram) {
    CPKernelConfig config;
    const std::u16string path = text(config.getModulePath());
    // This is the name of the test executable without an extension, so renaming the build target
    // means changing it here.
    const std::u16string name = u"test_config";
    // Guards the subtractions below, which would wrap around for a path no longer than the name.
    ASSERT_GT(path.size(), name.size());
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
    EXPECT_EQ(path[path.size() - name.size() - 1], u'\\');
}

TEST_P(KernelConfig, UsePoiFileNeedsExactlyOk) {
    CPKernelConfig config;
    const char16_t* texts[] = {u"ok", u"1", u"OK ", u""};
    for (const char16_t* t : texts) {
        config.setUsePOIFile(t);
        EXPECT_FALSE(config.getUsePOIFile());
    }
    config.setUsePOIFile(u"OK");
    EXPECT_TRUE(config.getUsePOIFile());
    // Null comes right after OK, so the flag has to be switched off, not just stay off.
    config.setUsePOIFile(nullptr);
    EXPECT_FALSE(config.getUsePOIFile());
}

TEST_P(KernelConfig, SaveNeedsTheMainFilesAndWritesThemBack) {
    auto config = configFor();
    config.setApplicationDir(u"\\Wendar");
    config.setGLPath(u"gl.xml");
    config.setProfilePath(u"profiles.xml");
    config.setMetaPath(u"meta.xml");
    // save checks its required paths before it touches the store, which is why the key does not
    // exist afterwards.
    EXPECT_EQ(config.save(), E_FAIL);  // no default profile file
    {
        CPSettingsLoader loader;
        EXPECT_TRUE(failed(loader.openSettings(kHKeyLocalMachine, u"SOFTWARE\\TAWQ\\Wendar\\2.1")));
    }
    config.setDefaultProfilePath(u"default.xml");
    config.setCustomPath(u"custom.xml");  // not among the saved values
    config.setRWCacheStatus(7);
    EXPECT_EQ(config.save(), S_OK);

    CPSettingsLoader loader;
    ASSERT_EQ(loader.openSettings(kHKeyLocalMachine, u"SOFTWARE\\TAWQ\\Wendar\\2.1"), S_OK);
    CPString value;
    EXPECT_EQ(loader.readString(value, u"ProfilePath"), S_OK);
    EXPECT_EQ(std::u16string(value.getTextPtr()), u"profiles.xml");
    EXPECT_EQ(loader.readString(value, u"RasterPath"), S_OK);  // unset: stored empty
    EXPECT_TRUE(value.isEmpty());
    // CustomPath is absent altogether, whereas RasterPath above was written although unset.
    EXPECT_TRUE(failed(loader.readString(value, u"CustomPath")));
    std::uint32_t status = 0;
    EXPECT_EQ(loader.readDWord(status, u"RWCacheStatus"), S_OK);
    EXPECT_EQ(status, 7u);
}

// The device store cannot list sub-keys, so the device has no draw sets.
class PcKernelConfig : public KernelConfig {};

TEST_P(PcKernelConfig, DrawSetsAreReadFromTheirSubKeys) {
    // An empty list still makes the version key, without which load fails, and writes
    // RWCacheStatus.
    storeMachineValues({});
    {
        CPSettingsLoader loader;
        // The sub-key's name becomes the set's id, and its values become the set's fields.
        ASSERT_EQ(loader.createKey(kHKeyLocalMachine, u"SOFTWARE\\TAWQ\\Wendar\\2.1\\DrawSet\\12"), S_OK);
        EXPECT_EQ(loader.writeString(u"3;5, 7", u"Volumes"), base::S_OK);
        EXPECT_EQ(loader.writeDWord(4, u"DivScale"), base::S_OK);
        ASSERT_EQ(loader.createKey(kHKeyLocalMachine, u"SOFTWARE\\TAWQ\\Wendar\\2.1\\DrawSet\\2"), S_OK);
        // A dash separates like a comma or semicolon and does not mean a range: 1-4 gives 1 and 4,
        // not 1 to 4.
        EXPECT_EQ(loader.writeString(u"1-4", u"Volumes"), base::S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }
    auto config = configFor();
    ASSERT_EQ(config.load(), S_OK);
    ASSERT_EQ(config.getDrawSetCount(), 2u);
    // Sets are not sorted by number: 12 comes before 2.
    const auto* first = config.getDrawSet(0);
    EXPECT_EQ(first->id, 12);
    EXPECT_EQ(first->volumes, (std::vector<std::int32_t>{3, 5, 7}));
    EXPECT_EQ(first->divScale, 4);
    const auto* second = config.getDrawSet(1);
    EXPECT_EQ(second->id, 2);
    EXPECT_EQ(second->volumes, (std::vector<std::int32_t>{1, 4}));
    // DivScale was not written for this set and stays 0.
    EXPECT_EQ(second->divScale, 0);
}

INSTANTIATE_TEST_SUITE_P(Registry, PcKernelConfig, ::testing::Values(FlavourKind::pc), flavourName);

// Kept outside the test because the hook is a free function; a test has to clear it first, or it
// may read a message left from earlier.
std::u16string lastMessage;
// Takes the place of the message box and joins caption and text with a bar, so one comparison
// covers both.
void recordMessage(const char16_t* text, const char16_t* caption, std::uint32_t) {
    lastMessage = std::u16string(caption) + u"|" + text;
}

TEST_P(KernelConfig, TheDeviceInsistsOnTheArchiveFallbacks) {
    kernel::setMessageBoxHook(recordMessage);
    lastMessage.clear();
    storeFallbackFiles();
    const auto p = inFolder(u"p.bin"), g = inFolder(u"g.bin"), missing = inFolder(u"none.bin");
    // DefaultMetaBinaryPath is missing from these values. The PC loads without it; the device
    // stops at it.
    storeMachineValues({{u"DefaultProfileBinaryPath", p.c_str()}, {u"DefaultGLBinaryPath", g.c_str()}});
    auto config = configFor();
    if (!onDevice()) {
        EXPECT_EQ(config.load(), S_OK);
        EXPECT_TRUE(lastMessage.empty());
    } else {
        EXPECT_EQ(config.load(), E_FAIL);
        // With no value stored, the message names the value; once a value is stored whose file is
        // absent, it names the path instead.
        EXPECT_EQ(lastMessage, u"WENDAR|Nie znaleziono profilu: DefaultMetaBinaryPath");
        storeMachineValues({{u"DefaultMetaBinaryPath", missing.c_str()}});
        // A failed load is not remembered, so this one reads the values again.
        auto again = configFor();
        EXPECT_EQ(again.load(), E_FAIL);
        EXPECT_EQ(lastMessage, u"WENDAR|Nie znaleziono profilu: " + missing);
    }
    // The hook outlives the test, so it is removed here.
    kernel::setMessageBoxHook(nullptr);
}

TEST_P(KernelConfig, ReadsARegistryExport) {
    storeFallbackFiles();
    // Both directory names are in the export so that either flavour finds its own. The three
    // fallback paths carry single backslashes, because the loader leaves doubled ones as they are
    // and the device has to find the files under these paths.
    const std::string export_ =
        "REGEDIT4\r\n\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TAWQ\\Wendar\\2.1]\r\n"
        "\"DefaultGLPath\"=\"C:\\\\def\\\\gl.xml\"\r\n"
        "\"GLPath\"=\"C:\\\\gl.xml\"\r\n"
        "\"ApplicationDir_U\"=\"C:\\\\Wendar\"\r\n"
        "\"ApplicationDir\"=\"\\\\Wendar\"\r\n"
        "\"RWCacheStatus\"=dword:0000001a\r\n"
        "\"MetaPath\"=\"\"\r\n"
        "\"DefaultProfileBinaryPath\"=\"" +
        platform::toUtf8(inFolder(u"p.bin")) + "\"\r\n\"DefaultGLBinaryPath\"=\"" +
        platform::toUtf8(inFolder(u"g.bin")) + "\"\r\n\"DefaultMetaBinaryPath\"=\"" +
        platform::toUtf8(inFolder(u"m.bin")) + "\"\r\n";
    writeBytes(folder / "wendar.reg", export_);
    auto config = configFor();
    config.setMetaPath(u"kept.xml");
    // loadFromRegFile takes the path in the program's form, so the host path is converted first.
    ASSERT_EQ(config.loadFromRegFile(platform::paths().fromHost(folder / "wendar.reg").c_str()), S_OK);
    EXPECT_EQ(text(config.getGLPath()), u"C:\\\\gl.xml");  // escapes stay as exported
    EXPECT_EQ(text(config.getDefaultGLPath()), u"C:\\\\def\\\\gl.xml");
    EXPECT_EQ(text(config.getApplicationDir()), onDevice() ? u"\\\\Wendar" : u"C:\\\\Wendar");
    // The digits after dword: are hexadecimal, so 1a is 26.
    EXPECT_EQ(config.getRWCacheStatus(), 0x1Au);
    EXPECT_EQ(text(config.getMetaPath()), u"kept.xml");  // an empty value changes nothing
}

TEST_P(KernelConfig, ARegistryExportWithoutTheKeyChangesNothing) {
    // GLPath does occur here, but under another key, so it must not be picked up.
    writeBytes(folder / "other.reg", "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n\"GLPath\"=\"x\"\r\n");
    auto config = configFor();
    config.setGLPath(u"mine.xml");
    EXPECT_EQ(config.loadFromRegFile(platform::paths().fromHost(folder / "other.reg").c_str()), E_FAIL);
    EXPECT_EQ(text(config.getGLPath()), u"mine.xml");
    // A file that does not exist gives the same result as one without the key.
    EXPECT_EQ(config.loadFromRegFile(platform::paths().fromHost(folder / "absent.reg").c_str()), E_FAIL);
}

// A TEST_P belongs to the fixture it names, so this covers the KernelConfig tests alone; those of
// PcKernelConfig, though derived from it, run through their own line above.
INSTANTIATE_TEST_SUITE_P(BothPrograms, KernelConfig, ::testing::Values(FlavourKind::pc, FlavourKind::device),
                         flavourName);

// --- Application configurations ------------------------------------------------------------------------------

class AppConfig : public Store {};

TEST_P(AppConfig, KeyPathAndUserKey) {
    kernel::CPAppConfig config;
    config.setProductName(u"Wendar\\Route");
    config.setVersion(u"2.1");
    // The product may hold a backslash and so span two key levels. The PC puts a prefix before it
    // and the version after it; the device uses the product alone.
    EXPECT_EQ(text(config.getKeyPath()), onDevice() ? u"Wendar\\Route" : u"SOFTWARE\\TAWQ\\Wendar\\Route\\2.1");
    EXPECT_EQ(config.load(), base::E_NOTIMPL);
    EXPECT_EQ(config.save(), base::E_NOTIMPL);
    CPSettingsLoader loader;
    // No key has been made before this, so openUserKey has to create it for the write to succeed.
    EXPECT_EQ(config.openUserKey(loader, config.getKeyPath()), S_OK);
    EXPECT_EQ(loader.writeDWord(1, u"Type"), S_OK);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, AppConfig, ::testing::Values(FlavourKind::pc, FlavourKind::device), flavourName);

}  // namespace
