// The device's settings store as the device's pages and services use it: root.ini and user.ini in the program
// folder, read through the settings loader.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/flavour.h"
#include "config/settings_loader.h"
#include "platform/os/device_fixture.h"
#include "support/scoped_settings_folder.h"

namespace {

using kernel::CPSettingsLoader;

// The key's path doubles as the section name in root.ini, so the header written in the first test
// has to match it exactly.
constexpr char16_t kMachineKey[] = u"SOFTWARE\\TAWQ\\Wendar\\2.1";

// Gives each test its own device folder with an empty Wendar folder in it. Machine keys are read
// from root.ini and the current user's keys are kept in user.ini. The loaders share what they have
// opened, so TearDown closes everything and the next test reads its own files.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(device.storage() / "Wendar"); }
    void TearDown() override { CPSettingsLoader::closeAll(); }
    void writeRoot(const std::string& text) { ostest::writeHostFile(device.storage() / "Wendar" / "root.ini", text); }
    std::string readUser() { return ostest::readHostFile(device.storage() / "Wendar" / "user.ini"); }

    kernel::ScopedFlavour flavour{kernel::FlavourKind::device};
    ostest::DeviceFolder device;
    // This program path and the host folder storage/Wendar are the same place. Members are
    // destroyed in reverse order, so the override ends before the device folder it points into.
    testsupport::ScopedSettingsFolder settingsFolder{u"\\Wendar"};
};

TEST_F(SettingsStore, LinesThatAreNoValuesAreSkippedAndTheRestIsRead) {
    // Orphan stands before any section and belongs to none. Blanks around names and values are
    // dropped, while quotes keep the blank inside them. Padded appears twice and the later 13 wins
    // over 12. The header without its closing bracket does not end the section, so After still
    // belongs to the machine key.
    writeRoot(
        "; a comment\r\n"
        "Orphan=1\r\n"
        "[SOFTWARE\\TAWQ\\Wendar\\2.1]\r\n"
        "# another comment\r\n"
        "\r\n"
        "NoEquals\r\n"
        "=NoName\r\n"
        "  Padded  =  12  \r\n"
        "Quoted=\"with blanks \"\r\n"
        "Unclosed=\"open\r\n"
        "Negative=-3\r\n"
        "Empty=\r\n"
        "[Broken\r\n"
        "After=still the machine key\r\n"
        "Padded=13\r\n");
    CPSettingsLoader loader;
    ASSERT_EQ(loader.openSettings(base::kHKeyLocalMachine, kMachineKey), 0);
    struct Case {
        const char16_t* name;
        bool present;
        const char16_t* text;
    };
    // The absent names cover a value outside a section, a line without an equals sign, an empty
    // name and a quote that is never closed.
    for (const Case& c :
         {Case{u"Orphan", false, u""}, Case{u"NoEquals", false, u""}, Case{u"", false, u""},
          Case{u"Padded", true, u"13"}, Case{u"Quoted", true, u"with blanks "}, Case{u"Unclosed", false, u""},
          Case{u"Negative", true, u"-3"}, Case{u"After", true, u"still the machine key"}}) {
        base::CPString text(u"unchanged");
        const bool read = !base::failed(loader.readString(text, c.name));
        EXPECT_EQ(read, c.present) << platform::toUtf8(c.name);
        if (c.present) {
            EXPECT_EQ(std::u16string(text.getTextPtr()), c.text) << platform::toUtf8(c.name);
        }
    }
    std::uint32_t number = 5;
    EXPECT_EQ(loader.readDWord(number, u"Negative"), 0);
    // The text -3 arrives in the unsigned number as 0xFFFFFFFD; the cast brings the sign back.
    EXPECT_EQ(static_cast<std::int32_t>(number), -3);
    // A line cut after the section's opening bracket is no section.
    EXPECT_FALSE(loader.keyExists(base::kHKeyLocalMachine, u"Broken"));
}

TEST_F(SettingsStore, EveryKindOfValueReadsBackFromTheFileOfTheNextRun) {
    {
        CPSettingsLoader loader;
        // Opening does not create a key. createKey does, and it leaves the key open, so the writes
        // below need no second openSettings.
        ASSERT_TRUE(base::failed(loader.openSettings(base::kHKeyCurrentUser, u"Wendar\\Voice")));
        ASSERT_EQ(loader.createKey(base::kHKeyCurrentUser, u"Wendar\\Voice"), 0);
        const std::uint8_t bytes[] = {0, 7, 255};
        // The number is written in its signed form: 0xFFFFFFFE is 2^32 - 2 and appears in the file
        // as -2.
        EXPECT_EQ(loader.writeDWord(0xFFFFFFFEu, u"Level"), 0);
        EXPECT_EQ(loader.writeString(u"%APP%\\Sounds", u"Folder"), 0);
        EXPECT_EQ(loader.setByteList(bytes, u"Bytes", 3), 0);
        EXPECT_EQ(loader.writeFloat(1.5f, u"Rate"), 0);
        std::uint32_t missing = 42;
        // With the last argument true, a value that does not exist is stored with what the
        // variable holds, here 42, and the call still succeeds.
        EXPECT_EQ(loader.readDWord(missing, u"Default", true), 0);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }
    const std::string file = readUser();
    EXPECT_NE(file.find("[Wendar\\Voice]"), std::string::npos) << file;
    EXPECT_NE(file.find("Level=-2"), std::string::npos) << file;
    EXPECT_NE(file.find("Bytes=0,7,255"), std::string::npos) << file;
    EXPECT_NE(file.find("Rate=1.500000"), std::string::npos) << file;
    EXPECT_NE(file.find("Default=42"), std::string::npos) << file;

    // The next run reads the file afresh.
    CPSettingsLoader::closeAll();
    // The program folder is named again after everything was closed and before the next loader
    // opens its key there.
    CPSettingsLoader::useProgramFolder(u"\\Wendar");
    CPSettingsLoader loader;
    ASSERT_EQ(loader.openSettings(base::kHKeyCurrentUser, u"Wendar\\Voice"), 0);
    std::uint32_t level = 0;
    EXPECT_EQ(loader.readDWord(level, u"Level"), 0);
    EXPECT_EQ(level, 0xFFFFFFFEu);
    base::CPString folder;
    EXPECT_EQ(loader.readString(folder, u"Folder"), 0);
    // The %APP% written above comes back as the program folder, \Wendar.
    EXPECT_EQ(std::u16string(folder.getTextPtr()), u"\\Wendar\\Sounds");
    std::uint8_t bytes[3] = {};
    EXPECT_EQ(loader.getByteList(bytes, u"Bytes", 3), 0);
    EXPECT_EQ(bytes[2], 255);
    std::uint8_t small[2] = {};
    // Three bytes are stored and there is room for two: the read fails as a whole and does not
    // hand out a shortened list.
    EXPECT_EQ(loader.getByteList(small, u"Bytes", 2), base::E_FAIL);
    float rate = 0;
    EXPECT_EQ(loader.readFloat(rate, u"Rate"), 0);
    // Exact comparison works because 1.5 has an exact binary form and six decimals hold it in
    // full.
    EXPECT_EQ(rate, 1.5f);
}

}  // namespace
