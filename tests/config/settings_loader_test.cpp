/*
 * Tests the loader that gives one settings interface over two stores: the registry on the PC, and
 * the root.ini and user.ini files on the device. A loader opens or creates a key, reads and writes
 * named values in it, and closes it with or without saving. On the device, loaders share files
 * held in memory, so a later loader can see a write before it is on disk. The Loader tests state
 * what both stores have in common; the PcLoader and DeviceLoader tests state where they differ.
 */
#include "config/settings_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

namespace {

using base::CPArray;
using base::CPString;
using base::E_FAIL;
using base::failed;
using base::kHKeyCurrentUser;
using base::kHKeyLocalMachine;
using base::S_OK;
using kernel::CPSettingsLoader;
using kernel::FlavourKind;

// Copies by length and not up to a terminator, so a zero character inside the text would show.
std::u16string text(const CPString& s) { return std::u16string(s.getTextPtr(), s.getLength()); }

// Binary mode leaves line ends untouched, since the tests tell \n from \r\n. A file that cannot be
// opened reads as empty.
std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file, or makes it if there is none.
void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

/// Runs a test under one program's store: the PC registry in a file of its own, or root.ini and user.ini in a
/// folder of their own standing for the program folder.
class Loader : public ::testing::TestWithParam<FlavourKind> {
protected:
    // The device store reads a file once and then keeps it, so the files are closed here, while
    // the folder and flavour still exist, and are not carried into the next test.
    void TearDown() override { CPSettingsLoader::closeAll(); }

    // Declared first so that it is destroyed last: the registry file and the settings folder are
    // placed in it.
    testsupport::TempFolder folder;
    kernel::ScopedFlavour flavour{GetParam()};
    testsupport::ScopedRegistryFile registryFile{folder / "registry"};
    testsupport::ScopedSettingsFolder settingsFolder{folder.path()};
    const std::u16string& programFolder = settingsFolder.program();
};

TEST_P(Loader, TheCallersPatternWritesAndReadsBack) {
    {
        CPSettingsLoader loader;
        // On the PC, keyExists creates the key and openSettings then succeeds. On the device it
        // returns false for the missing key, openSettings is skipped and createKey does the work.
        if (!loader.keyExists(kHKeyCurrentUser, u"Wendar\\Map") ||
            failed(loader.openSettings(kHKeyCurrentUser, u"Wendar\\Map"))) {
            ASSERT_EQ(loader.createKey(kHKeyCurrentUser, u"Wendar\\Map"), S_OK);
        }
        EXPECT_EQ(loader.isOpen, 1);
        EXPECT_EQ(loader.writeDWord(250, u"Scale"), S_OK);
        EXPECT_EQ(loader.writeString(u"Day", u"Mode"), S_OK);
        EXPECT_EQ(loader.writeFloat(0.25f, u"Zoom"), S_OK);
        const std::uint8_t bytes[3] = {1, 2, 255};
        EXPECT_EQ(loader.writeBinary(bytes, u"Bytes", 3), S_OK);
        EXPECT_EQ(loader.closeSettings(true), S_OK);
        EXPECT_EQ(loader.isOpen, 0);
    }
    CPSettingsLoader loader;
    ASSERT_EQ(loader.openSettings(kHKeyCurrentUser, u"Wendar\\Map"), S_OK);
    std::uint32_t scale = 0;
    EXPECT_EQ(loader.readDWord(scale, u"Scale"), S_OK);
    EXPECT_EQ(scale, 250u);
    CPString mode;
    EXPECT_EQ(loader.readString(mode, u"Mode"), S_OK);
    EXPECT_EQ(text(mode), u"Day");
    EXPECT_EQ(loader.readString(mode, u"Zoom"), S_OK);
    // A float is stored as text with six decimals, so it can be read as a string too.
    EXPECT_EQ(text(mode), u"0.250000");
    float zoom = 0;
    EXPECT_EQ(loader.readFloat(zoom, u"Zoom"), S_OK);
    // Exact equality holds because 0.25 has an exact binary form and needs fewer than six
    // decimals.
    EXPECT_EQ(zoom, 0.25f);
    std::uint8_t bytes[3] = {};
    EXPECT_EQ(loader.readBinary(bytes, u"Bytes", 3), S_OK);
    EXPECT_EQ(bytes[2], 255);
}

TEST_P(Loader, AMissingValueLeavesTheCallersDefaultAndCanStoreIt) {
    // This constructor opens the key and makes it if it is missing, as it is here.
    CPSettingsLoader loader(kHKeyCurrentUser, u"Wendar\\GPS");
    ASSERT_EQ(loader.isOpen, 1);
    std::uint32_t baud = 4800;
    EXPECT_TRUE(failed(loader.readDWord(baud, u"BaudRate")));
    EXPECT_EQ(baud, 4800u);
    // With true as the last argument, a missing value is stored from the caller's variable, and
    // the read then counts as a success.
    EXPECT_EQ(loader.readDWord(baud, u"BaudRate", true), S_OK);
    // Cleared so that the 4800 below has to come from the store.
    baud = 0;
    EXPECT_EQ(loader.readDWord(baud, u"BaudRate"), S_OK);
    EXPECT_EQ(baud, 4800u);

    CPArray<CPString> list;
    // A failed read must not empty a list that the caller filled with defaults.
    list.add(CPString(u"kept"));
    EXPECT_TRUE(failed(loader.readList(list, u"Missing")));
    ASSERT_EQ(list.getSize(), 1u);
    float f = 1.5f;
    EXPECT_TRUE(failed(loader.readFloat(f, u"Missing")));
    EXPECT_EQ(f, 1.5f);
}

TEST_P(Loader, ReadStringToBufferCutsAndTerminates) {
    CPSettingsLoader loader(kHKeyCurrentUser, u"Wendar");
    EXPECT_EQ(loader.writeString(u"abcdefgh", u"Long"), base::S_OK);
    // Filled with x, so the end of the text has to come from a terminator that the call writes.
    char16_t buffer[5] = {u'x', u'x', u'x', u'x', u'x'};
    // The size counts the terminator: 5 leaves room for abcd and a zero. Cutting the text is not
    // reported as a failure.
    EXPECT_EQ(loader.readStringToBuffer(buffer, u"Long", 5), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"abcd");
}

TEST_P(Loader, EveryValueOperationFailsWhenNoKeyIsOpen) {
    CPSettingsLoader loader(kHKeyCurrentUser, u"Wendar");
    // Closing twice is allowed; the second close finds no open key and still returns S_OK.
    EXPECT_EQ(loader.closeSettings(false), S_OK);
    EXPECT_EQ(loader.closeSettings(false), S_OK);
    std::uint32_t v = 0;
    CPString s;
    float f;
    std::uint8_t b[1];
    CPArray<CPString> list;
    EXPECT_EQ(loader.readDWord(v, u"X"), E_FAIL);
    // The default is not stored either, as there is no key to put it in.
    EXPECT_EQ(loader.readDWord(v, u"X", true), E_FAIL);
    EXPECT_EQ(loader.readString(s, u"X"), E_FAIL);
    EXPECT_EQ(loader.readFloat(f, u"X"), E_FAIL);
    EXPECT_EQ(loader.readBinary(b, u"X", 1), E_FAIL);
    EXPECT_EQ(loader.readList(list, u"X"), E_FAIL);
    EXPECT_EQ(loader.writeDWord(1, u"X"), E_FAIL);
    EXPECT_EQ(loader.writeString(u"1", u"X"), E_FAIL);
    EXPECT_EQ(loader.writeFloat(1, u"X"), E_FAIL);
    EXPECT_EQ(loader.writeBinary(b, u"X", 1), E_FAIL);
    EXPECT_EQ(loader.deleteValue(u"X"), E_FAIL);
    // Nothing is checked here beyond the call returning without an open key.
    loader.deleteKey(u"X");
}

TEST_P(Loader, OpeningAMissingKeyFailsAndLeavesTheLoaderClosed) {
    CPSettingsLoader loader;
    EXPECT_TRUE(failed(loader.openSettings(kHKeyLocalMachine, u"SOFTWARE\\Nothing")));
    EXPECT_EQ(loader.isOpen, 0);
}

TEST_P(Loader, DeletingValuesAndKeys) {
    CPSettingsLoader loader(kHKeyCurrentUser, u"Wendar\\Sub");
    EXPECT_EQ(loader.writeDWord(1, u"Gone"), base::S_OK);
    EXPECT_EQ(loader.deleteValue(u"Gone"), S_OK);
    std::uint32_t v = 0;
    EXPECT_TRUE(failed(loader.readDWord(v, u"Gone")));
    // The deletion works from the parent, so Sub is closed with saving and Wendar is opened in its
    // place.
    EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    ASSERT_EQ(loader.createKey(kHKeyCurrentUser, u"Wendar"), S_OK);
    // A sub-key of the open key; on the device a section of the key's file, named by its whole path.
    loader.deleteKey(GetParam() == FlavourKind::pc ? u"Sub" : u"Wendar\\Sub");
    EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    EXPECT_TRUE(failed(loader.openSettings(kHKeyCurrentUser, u"Wendar\\Sub")));
}

// The lambda supplies the readable suffix Pc or Device; PcLoader and DeviceLoader run with one
// flavour and take the default numbered suffix.
INSTANTIATE_TEST_SUITE_P(BothPrograms, Loader, ::testing::Values(FlavourKind::pc, FlavourKind::device),
                         [](const auto& info) { return info.param == FlavourKind::pc ? "Pc" : "Device"; });

// --- What only the registry does -----------------------------------------------------------------------------------

class PcLoader : public Loader {};

TEST_P(PcLoader, KeyExistsCreatesAMissingKeyAndEnumerationsWork) {
    CPSettingsLoader loader;
    // Asking is enough to make the key: it has not been created before, and openSettings finds it
    // next.
    EXPECT_TRUE(loader.keyExists(kHKeyCurrentUser, u"Wendar\\Made"));
    ASSERT_EQ(loader.openSettings(kHKeyCurrentUser, u"Wendar\\Made"), S_OK);
    EXPECT_EQ(loader.writeString(u"a,b ,c", u"List"), base::S_OK);
    CPArray<CPString> list;
    EXPECT_EQ(loader.readList(list, u"List"), S_OK);
    ASSERT_EQ(list.getSize(), 3u);
    // The PC splits at commas and keeps the blanks; the device trims them.
    EXPECT_EQ(text(list[1]), u"b ");
    CPArray<CPString> names;
    EXPECT_EQ(loader.enumValueNames(names), S_OK);
    EXPECT_EQ(names.getSize(), 1u);
    std::uint32_t type = 0, size = 0;
    EXPECT_EQ(loader.queryValue(u"List", &type, &size), S_OK);
    EXPECT_EQ(type, base::kRegExpandString);
    // The size is in bytes and includes the terminator: six characters and a zero at two bytes
    // each make 14.
    EXPECT_EQ(size, 14u);
}

INSTANTIATE_TEST_SUITE_P(Registry, PcLoader, ::testing::Values(FlavourKind::pc));

// --- What only the device store does ----------------------------------------------------------------------------

class DeviceLoader : public Loader {
protected:
    // A host path, unlike programFolder, which gives the same place in the program's form.
    std::filesystem::path userIni() const { return folder / "user.ini"; }
    std::filesystem::path rootIni() const { return folder / "root.ini"; }
};

TEST_P(DeviceLoader, FirstStartWithoutUserIni) {
    CPSettingsLoader loader;
    EXPECT_EQ(std::u16string(CPSettingsLoader::getUserIniPath()), programFolder + u"\\user.ini");
    // Here asking does not create the key, unlike on the PC, so createKey has to follow.
    EXPECT_FALSE(loader.keyExists(kHKeyCurrentUser, u"Wendar\\Voice"));
    EXPECT_TRUE(failed(loader.openSettings(kHKeyCurrentUser, u"Wendar\\Voice")));
    ASSERT_EQ(loader.createKey(kHKeyCurrentUser, u"Wendar\\Voice"), S_OK);
    std::uint32_t volume = 7;
    EXPECT_EQ(loader.readDWord(volume, u"Volume", true), S_OK);
    EXPECT_EQ(volume, 7u);
    // The new key and the stored default are held in memory until the saving close.
    EXPECT_FALSE(std::filesystem::exists(userIni()));
    EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    // Numbers are written in decimal, and lines end with \r\n.
    EXPECT_EQ(readBytes(userIni()), "[Wendar\\Voice]\r\nVolume=7\r\n");
}

TEST_P(DeviceLoader, WritesReachTheDiskAtASavingCloseOrAtExit) {
    // Has to be in place before the first open, since the store does not look at the file again
    // later.
    writeBytes(userIni(), "[Wendar]\r\nA=1\r\n");
    {
        CPSettingsLoader loader;
        ASSERT_EQ(loader.openSettings(kHKeyCurrentUser, u"Wendar"), S_OK);
        EXPECT_EQ(loader.writeDWord(2, u"B"), base::S_OK);
    }  // destroyed without closing: the write stays in memory
    EXPECT_EQ(readBytes(userIni()), "[Wendar]\r\nA=1\r\n");
    {
        CPSettingsLoader loader;
        ASSERT_EQ(loader.openSettings(kHKeyCurrentUser, u"Wendar"), S_OK);
        std::uint32_t b = 0;
        EXPECT_EQ(loader.readDWord(b, u"B"), S_OK);
        EXPECT_EQ(b, 2u);
        // The file is read once per run: what others write to it later is not seen.
        writeBytes(userIni(), "[Wendar]\r\nA=9\r\n");
        std::uint32_t a = 0;
        base::ignoreResult(loader.readDWord(a, u"A"), "setup: the checks that follow see what it did");
        EXPECT_EQ(a, 1u);
        // Closing with false writes nothing, but B stays in memory and is still due to be written.
        base::ignoreResult(loader.closeSettings(false), "setup: the checks that follow see what it did");
    }
    EXPECT_EQ(readBytes(userIni()), "[Wendar]\r\nA=9\r\n");
    CPSettingsLoader::closeAll();
    // The store writes its whole copy, not just the change: B=2 arrives, and the A=9 written from
    // outside is replaced by the A=1 read at the start.
    EXPECT_EQ(readBytes(userIni()), "[Wendar]\r\nA=1\r\nB=2\r\n");
}

TEST_P(DeviceLoader, ASavingCloseThatCannotWriteTheFileSaysSo) {
    writeBytes(userIni(), "[Wendar]\r\nA=1\r\n");
    // The file is written beside itself first; a folder standing there makes the write fail.
    std::filesystem::create_directory(folder / "user.ini.new");
    CPSettingsLoader loader;
    ASSERT_EQ(loader.openSettings(kHKeyCurrentUser, u"Wendar"), S_OK);
    ASSERT_EQ(loader.writeDWord(2, u"B"), S_OK);
    EXPECT_TRUE(failed(loader.closeSettings(true)));
    // The failed save leaves the old file whole, since the new text was headed for the file beside
    // it.
    EXPECT_EQ(readBytes(userIni()), "[Wendar]\r\nA=1\r\n");
    // Taken away so that closeAll in TearDown is not blocked by it.
    std::filesystem::remove(folder / "user.ini.new");
}

TEST_P(DeviceLoader, ASavingCloseOnAnUnchangedFileDoesNotRewriteIt) {
    // Lines end in \n alone here while the store writes \r\n, so a rewrite would change the bytes
    // even with the same values.
    writeBytes(rootIni(), "[SOFTWARE\\TAWQ\\Wendar\\2.1]\nGLPath=%APP%\\gl.xml\n");
    CPSettingsLoader loader;
    ASSERT_EQ(loader.openSettings(kHKeyLocalMachine, u"SOFTWARE\\TAWQ\\Wendar\\2.1"), S_OK);
    // The comparison is with the raw text: %APP%\gl.xml matches as stored, before any expansion.
    EXPECT_EQ(loader.writeString(u"%APP%\\gl.xml", u"GLPath"), base::S_OK);  // the same text
    EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    EXPECT_EQ(readBytes(rootIni()), "[SOFTWARE\\TAWQ\\Wendar\\2.1]\nGLPath=%APP%\\gl.xml\n");
}

TEST_P(DeviceLoader, TheProgramFolderStandsForAppAndIsKeptByValueName) {
    writeBytes(userIni(),
               "[A]\r\nSounds=%APP%\\Sounds\r\nOdd=X%APP%\\Y\r\nPlain=\\Maps\r\nEmpty=\r\n"
               "[B]\r\nSounds=%APP%\\Other\r\n");
    CPSettingsLoader loader;
    ASSERT_EQ(loader.openSettings(kHKeyCurrentUser, u"A"), S_OK);
    CPString value;
    base::ignoreResult(loader.readString(value, u"Sounds"), "setup: the checks that follow see what it did");
    EXPECT_EQ(text(value), programFolder + u"\\Sounds");
    base::ignoreResult(loader.readString(value, u"Odd"), "setup: the checks that follow see what it did");
    // What stands before %APP% is dropped as well: X%APP%\Y becomes the program folder followed by
    // \Y.
    EXPECT_EQ(text(value), programFolder + u"\\Y");
    base::ignoreResult(loader.readString(value, u"Plain"), "setup: the checks that follow see what it did");
    // Without the marker a text comes back as stored, even when it begins with a backslash.
    EXPECT_EQ(text(value), u"\\Maps");
    char16_t buffer[300];
    // The buffer variant expands the marker too, so the buffer needs room for the full path and
    // not just for the stored text.
    EXPECT_EQ(loader.readStringToBuffer(buffer, u"Sounds", 300), S_OK);
    EXPECT_EQ(std::u16string(buffer), programFolder + u"\\Sounds");
    base::ignoreResult(loader.closeSettings(false), "setup: the checks that follow see what it did");
    // The expansion is remembered by value name alone.
    ASSERT_EQ(loader.openSettings(kHKeyCurrentUser, u"B"), S_OK);
    base::ignoreResult(loader.readString(value, u"Sounds"), "setup: the checks that follow see what it did");
    // B holds %APP%\Other, yet the path from A comes back, so the order in which keys are read
    // decides the result.
    EXPECT_EQ(text(value), programFolder + u"\\Sounds");
}

TEST_P(DeviceLoader, ListsAreTrimmedAndEnumerationsAreNotOffered) {
    CPSettingsLoader loader(kHKeyCurrentUser, u"Wendar");
    // Four items come out: the blanks around b are removed, and the comma at the end adds an empty
    // last one.
    EXPECT_EQ(loader.writeString(u"a, b ,c,", u"List"), base::S_OK);
    CPArray<CPString> list;
    EXPECT_EQ(loader.readList(list, u"List"), S_OK);
    ASSERT_EQ(list.getSize(), 4u);
    EXPECT_EQ(text(list[0]), u"a");
    EXPECT_EQ(text(list[1]), u"b");
    EXPECT_EQ(text(list[2]), u"c");
    EXPECT_EQ(text(list[3]), u"");
    CPArray<CPString> names;
    EXPECT_EQ(loader.enumValueNames(names), E_FAIL);
    EXPECT_EQ(loader.enumKeyNames(names), E_FAIL);
    // The failed enumerations add nothing to the caller's list.
    EXPECT_TRUE(names.isEmpty());
    std::uint32_t type, size;
    // The code differs from the E_FAIL of the enumerations, which matters to a caller that
    // compares codes.
    EXPECT_EQ(loader.queryValue(u"List", &type, &size), base::E_NOTIMPL);
}

TEST_P(DeviceLoader, RootsAndValuePaths) {
    CPString path;
    EXPECT_EQ(CPSettingsLoader::getRootFile(kHKeyLocalMachine, path), S_OK);
    EXPECT_EQ(text(path), programFolder + u"\\root.ini");
    EXPECT_EQ(CPSettingsLoader::getRootFile(0x80000003u, path), S_OK);
    // This root gives S_OK with an empty path, so success alone does not mean that there is a
    // file; openSettings does fail for it.
    EXPECT_TRUE(path.isEmpty());
    CPSettingsLoader loader;
    EXPECT_TRUE(failed(loader.openSettings(0x80000003u, u"Any")));

    CPSettingsLoader::useProgramFolder(u"");
    EXPECT_EQ(CPSettingsLoader::getRootFile(kHKeyCurrentUser, path), base::resultCode(0x80070003u));
    EXPECT_EQ(CPSettingsLoader::getUserIniPath(), nullptr);

    CPString key, name;
    // The text is cut at its last backslash, and all that stands before it is the key.
    CPSettingsLoader::splitValuePath(u"Wendar\\Map\\Flag", key, name);
    EXPECT_EQ(text(key), u"Wendar\\Map");
    EXPECT_EQ(text(name), u"Flag");
    // With no backslash there is no key part, and Wendar is taken.
    CPSettingsLoader::splitValuePath(u"Flag", key, name);
    EXPECT_EQ(text(key), u"Wendar");
    EXPECT_EQ(text(name), u"Flag");
    // A backslash in first place leaves nothing before it, so the default key is used again and
    // the name keeps its backslash.
    CPSettingsLoader::splitValuePath(u"\\Flag", key, name);
    EXPECT_EQ(text(key), u"Wendar");
    EXPECT_EQ(text(name), u"\\Flag");
}

INSTANTIATE_TEST_SUITE_P(IniFiles, DeviceLoader, ::testing::Values(FlavourKind::device));

}  // namespace
