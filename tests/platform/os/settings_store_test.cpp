/*
 * Tests SettingsStore and the RegistryKey handles opened on it. One test writes values of several
 * types and reads them back through a second store on the same file; another walks and deletes a
 * small tree of keys; the last offers a file that cannot be parsed. Keys are opened either from a
 * root of the store or relative to another open key, and results come back as Windows error codes
 * with 0 for success.
 */
#include "platform/os/settings_store.h"

#include <gtest/gtest.h>

#include "device_fixture.h"

namespace {

using namespace platform;

// Joins byte pairs, low byte first: 0x42 and 0x01 give 0x0142, the letter ł. One terminating zero
// is dropped, and an odd last byte is ignored. Any error reads as "<missing>".
std::u16string readString(const RegistryKey& key, std::u16string_view name) {
    ValueType type{};
    std::vector<std::uint8_t> data;
    if (key.queryValue(name, type, data) != 0) return u"<missing>";
    std::u16string text;
    for (size_t i = 0; i + 1 < data.size(); i += 2) text += char16_t(data[i] | (data[i + 1] << 8));
    if (!text.empty() && text.back() == 0) text.pop_back();
    return text;
}

TEST(SettingsStore, ValuesOfEveryKindSurviveAReload) {
    testsupport::TempFolder folder;
    // The Wendar folder does not exist yet; the store has to create it.
    const auto file = folder / "Wendar" / "registry";
    {
        // The inner scope destroys this store and its key, so the second store can know the values
        // only from the file.
        SettingsStore store(file);
        RegistryKey key;
        bool created = false;
        ASSERT_EQ(key.open(store, RegistryRoot::CurrentUser, u"Software\\Wendar\\Manager", true, &created), 0u);
        EXPECT_TRUE(created);
        // Brackets, the equals sign and spaces could be confused with the file's own section and
        // value syntax.
        ASSERT_EQ(key.setString(u"Language", u"Polski [pl] = 100%"), 0u);
        ASSERT_EQ(key.setString(u"Sounds", u"%APPDATA%\\Sounds", ValueType::ExpandString), 0u);
        // The spaces around the name belong to it and must survive the reload.
        ASSERT_EQ(key.setDWord(u" Volume ", 0xFFFF), 0u);
        const std::uint8_t blob[] = {0, 1, 0xFE, 0xFF};
        ASSERT_EQ(key.setValue(u"Blob", ValueType::Binary, blob), 0u);
        ASSERT_EQ(key.setValue(u"Empty", ValueType::String, {}), 0u);
        // Checked while the store is still open: the temporary file must be gone after a write,
        // not just once the store closes.
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
    }
    SettingsStore store(file);
    RegistryKey key;
    ASSERT_EQ(key.open(store, RegistryRoot::CurrentUser, u"SOFTWARE\\wendar\\manager", false), 0u);
    EXPECT_EQ(readString(key, u"language"), u"Polski [pl] = 100%");
    ValueType type{};
    std::uint32_t volume = 0, size = 4;
    ASSERT_EQ(key.queryValue(u" volume ", &type, &volume, size), 0u);
    EXPECT_EQ(type, ValueType::DWord);
    EXPECT_EQ(volume, 0xFFFFu);
    std::uint8_t small[3];
    size = sizeof small;
    // size goes in as the room available and comes out as the room needed: 3 bytes are offered and
    // 4 are asked for.
    EXPECT_EQ(key.queryValue(u"Blob", &type, small, size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    std::vector<std::uint8_t> data;
    ASSERT_EQ(key.queryValue(u"Sounds", type, data), 0u);
    EXPECT_EQ(type, ValueType::ExpandString);
    ASSERT_EQ(key.queryValue(u"Empty", type, data), 0u);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(key.queryValue(u"Missing", type, data), ERROR_FILE_NOT_FOUND);

    std::vector<std::u16string> names;
    std::u16string name;
    for (std::uint32_t i = 0; key.enumValue(i, name) == 0; ++i) names.push_back(name);
    // Values come back in the order they were set and in their original spelling, although lookups
    // ignore case.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Language", u"Sounds", u" Volume ", u"Blob", u"Empty"}));
}

TEST(SettingsStore, KeysAreEnumeratedAndDeletedFromTheLeavesUp) {
    testsupport::TempFolder folder;
    SettingsStore store(folder / "registry");
    RegistryKey wendar, leaf;
    ASSERT_EQ(wendar.open(store, RegistryRoot::CurrentUser, u"Software\\Wendar", true), 0u);
    // Creates both levels, Devices and Unit1, in one call.
    ASSERT_EQ(leaf.open(wendar, u"Devices\\Unit1", true), 0u);
    ASSERT_EQ(leaf.setDWord(u"Port", 3), 0u);
    RegistryKey other;
    ASSERT_EQ(other.open(wendar, u"Imports", true), 0u);

    std::u16string name;
    ASSERT_EQ(wendar.enumSubKey(0, name), 0u);
    EXPECT_EQ(name, u"Devices");
    ASSERT_EQ(wendar.enumSubKey(1, name), 0u);
    EXPECT_EQ(name, u"Imports");
    EXPECT_EQ(wendar.enumSubKey(2, name), ERROR_NO_MORE_ITEMS);
    std::uint32_t subKeys = 0, longest = 0, values = 0, longestValue = 0;
    ASSERT_EQ(wendar.queryInfo(subKeys, longest, values, longestValue), 0u);
    EXPECT_EQ(subKeys, 2u);
    // The length of "Devices" and "Imports", counted without a terminator.
    EXPECT_EQ(longest, 7u);

    // Refused because Unit1 still lies beneath it; once that is deleted, the same call succeeds.
    EXPECT_EQ(wendar.deleteSubKey(u"devices"), ERROR_ACCESS_DENIED);
    RegistryKey devices;
    ASSERT_EQ(devices.open(wendar, u"Devices", false), 0u);
    ASSERT_EQ(devices.deleteSubKey(u"UNIT1"), 0u);
    ASSERT_EQ(wendar.deleteSubKey(u"devices"), 0u);
    // The handle outlives its key, and writing through it must not bring the key back.
    EXPECT_EQ(leaf.setDWord(u"Port", 4), ERROR_FILE_NOT_FOUND);  // the key is gone
    EXPECT_EQ(devices.open(wendar, u"Devices", false), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(other.deleteValue(u"nothing"), ERROR_FILE_NOT_FOUND);
}

TEST(SettingsStore, ADamagedFileIsReportedAndLeftAlone) {
    testsupport::TempFolder folder;
    const auto file = folder / "registry";
    const std::string damaged = "[HKEY_CURRENT_USER\\Software]\nLanguage=1:5x00\n";
    ostest::writeHostFile(file, damaged);
    SettingsStore store(file);
    RegistryKey key;
    // Even with creation allowed, the open fails, since starting afresh would overwrite the
    // damaged file.
    EXPECT_EQ(key.open(store, RegistryRoot::CurrentUser, u"Software", true), ERROR_BADDB);
    EXPECT_FALSE(key.isOpen());
    EXPECT_EQ(ostest::readHostFile(file), damaged);
}

}  // namespace
