/*
 * Checks settings loading, the write-back of favourites, category files, the stored language and
 * log output against real files in a temporary folder. Input is written as raw bytes through host
 * paths, handed to the code under test as program paths, and the results are compared as plain
 * UTF-16 strings. Where something is saved, a second object loads it again, so that the file is
 * judged and not the memory of the first object. The log switch, the loaded translations and the
 * current folder belong to the whole process, so the tests that change them set them back before
 * they end.
 */
#include "manager/app/manager_settings.h"
#include "base/io/ini_file.h"
#include "config/translation.h"
#include "manager/app/import_config.h"
#include "platform/os/path.h"
#include "support/scoped_registry_file.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace manager;
using base::CPString;

namespace {

// Takes the length from the string itself instead of looking for a terminator, so a stray null
// inside it would fail a comparison.
std::u16string text(const CPString& s) {
    return std::u16string(s.getTextPtr(), static_cast<std::size_t>(s.getLength()));
}

/// Writes UTF-16 little-endian text with its mark, as the settings file is kept.
void writeWide(const std::filesystem::path& path, const std::u16string& content) {
    // Binary mode matters: in text mode some platforms put a \r byte before each \n byte, and
    // every UTF-16 unit after it would be split wrongly.
    std::ofstream out(path, std::ios::binary);
    out << "\xFF\xFE";
    // Low byte first: T goes out as 54 00, and a letter such as U+017A as 7A 01.
    for (char16_t c : content) out.put(static_cast<char>(c & 0xFF)).put(static_cast<char>(c >> 8));
}

// The mark is not removed, so a file that starts with one gives U+FEFF as its first unit. An odd
// last byte is dropped.
std::u16string readWide(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string out;
    // The casts to unsigned char keep a byte of 0x80 or more from being sign-extended: F3 00 has
    // to give 0x00F3, while a signed char would turn it into 0xFFF3.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
}

CPString folderOf(const testsupport::TempFolder& folder) {
    return CPString(platform::paths().fromHost(folder.path()).c_str());
}

}  // namespace

TEST(ManagerSettings, SettingsIniIsPreferredAndFavouritesMayHaveGaps) {
    testsupport::TempFolder folder;
    writeWide(folder / "settings.ini",
              u"[Settings]\r\nTitle=Kreator\r\nUpdateFile=update.xml\r\n[ImportPOI]\r\nPOICategories=kat.txt\r\n"
              u"Destination=Wendar\\POI\\\r\nFavourites=3\r\n[Favourite0]\r\nURL=http://a/\r\n[Favourite2]\r\n"
              u"Other=1\r\n");
    // Both files are present at first. This one must be passed over as a whole, not merged: its
    // Logger=1 would otherwise show up in the logger check below.
    writeWide(folder / "WendarManager.ini", u"[Settings]\r\nTitle=Wrong\r\nLogger=1\r\n");
    CPManagerSettings settings;
    settings.load(folderOf(folder));
    EXPECT_EQ(text(settings.title), u"Kreator");
    EXPECT_EQ(text(settings.updateFile), u"update.xml");
    EXPECT_EQ(text(settings.categoriesFile), u"kat.txt");
    EXPECT_EQ(text(settings.dataDestination), u"Wendar\\POI\\");
    EXPECT_EQ(settings.logger, 0);
    // Favourites=3 covers numbers 0 to 2. Section 1 is absent and leaves no entry, while section 2
    // exists without a URL and gives an empty one. An index in the list is therefore not the
    // section's number.
    ASSERT_EQ(settings.favourites.size(), 2u);
    EXPECT_EQ(text(settings.favourites[0]), u"http://a/");
    EXPECT_EQ(text(settings.favourites[1]), u"");

    // Only the other name present: it is read; neither present: defaults.
    std::filesystem::remove(folder / "settings.ini");
    CPManagerSettings fallback;
    fallback.load(folderOf(folder));
    EXPECT_EQ(text(fallback.title), u"Wrong");
    EXPECT_EQ(fallback.logger, 1);
    std::filesystem::remove(folder / "WendarManager.ini");
    CPManagerSettings none;
    none.load(folderOf(folder));
    EXPECT_TRUE(none.title.isEmpty());
    EXPECT_TRUE(none.favourites.empty());
    // Leaves the process-wide log switch off for the tests that follow, whatever the loads above
    // did to it.
    setLogSwitch(0);
}

TEST(ManagerSettings, FavouritesAreWrittenBackOnlyIntoSettingsIni) {
    testsupport::TempFolder folder;
    CPManagerSettings settings;
    settings.favourites = {CPString(u"http://x/"), CPString(u"http://y/")};
    settings.saveFavourites(folderOf(folder));  // no settings.ini: nothing is made
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.ini"));

    // The file starts with neither an ImportPOI section nor a favourite, so the save has to add
    // the count and both addresses while keeping the title.
    writeWide(folder / "settings.ini", u"[Settings]\r\nTitle=T\r\n");
    settings.saveFavourites(folderOf(folder));
    CPManagerSettings back;
    back.load(folderOf(folder));
    EXPECT_EQ(text(back.title), u"T");
    ASSERT_EQ(back.favourites.size(), 2u);
    EXPECT_EQ(text(back.favourites[1]), u"http://y/");
    EXPECT_NE(readWide(folder / "settings.ini").find(u"Favourites=2"), std::u16string::npos);
}

// An owner who protects the settings file still keeps the addresses used: the file takes them, stays read-only
// when it was, and is no more open to other users than before (it holds the service's access word).
TEST(ManagerSettings, FavouritesGoIntoAProtectedSettingsIniWhichKeepsItsAccessRights) {
    namespace fs = std::filesystem;
    // Two of the three sets of rights lack the owner's write bit, and the second also lets the
    // group read. The exact set has to come back each time, neither narrower nor wider.
    for (const fs::perms rights : {fs::perms::owner_read, fs::perms::owner_read | fs::perms::group_read,
                                   fs::perms::owner_read | fs::perms::owner_write}) {
        SCOPED_TRACE(static_cast<int>(rights));
        testsupport::TempFolder folder;
        const fs::path file = folder / "settings.ini";
        writeWide(file, u"[Settings]\r\nTitle=T\r\n[ImportPOI]\r\nFavourites=1\r\n[Favourite0]\r\nURL=http://old/\r\n");
        // Set only after the content is written, because the helper could not open a read-only
        // file for writing.
        fs::permissions(file, rights);

        CPManagerSettings settings;
        settings.load(folderOf(folder));
        settings.favourites.push_back(CPString(u"http://new/"));
        settings.saveFavourites(folderOf(folder));

        CPManagerSettings back;
        back.load(folderOf(folder));
        EXPECT_EQ(text(back.title), u"T");
        ASSERT_EQ(back.favourites.size(), 2u);
        EXPECT_EQ(text(back.favourites[0]), u"http://old/");
        EXPECT_EQ(text(back.favourites[1]), u"http://new/");
        EXPECT_EQ(fs::status(file).permissions(), rights);
        EXPECT_FALSE(fs::exists(folder / "settings.ini.new"));
        // Gives the owner write access again, so that clean-up can delete the file on systems
        // where a read-only one resists it.
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    }
}

TEST(ManagerSettings, CategoriesFileLines) {
    testsupport::TempFolder folder;
    std::ofstream(folder / "kat.txt", std::ios::binary) << "Hotele;;12;7\r\n"
                                                           "Hotele; Miasto ;13;8\r\n"
                                                           "Zle;;x;9\r\n"
                                                           "Piec;a;1;2;3\r\n"
                                                           "Dubel;;14;7\r\n"
                                                           "\xA3\xF3\x64\x9F;;15;10\r\n"
                                                           "Puste;;;11\r\n";
    CPImportPOIConfig config;
    const std::u16string path = platform::paths().fromHost(folder / "kat.txt");
    ASSERT_TRUE(config.loadCategories(CPString(path.c_str())));
    // Three of the seven lines survive. Dropped are the code that is no number (x), the line with
    // five fields, the second use of category id 7 and the empty code. The second field, when
    // filled, is trimmed and put in brackets after the name. The file is read as code page 1250,
    // which is how the four bytes before ;;15;10 become Łódź.
    ASSERT_EQ(config.categories.size(), 3u);
    EXPECT_EQ(text(config.categories[0].name), u"Hotele");
    EXPECT_EQ(config.categories[0].sourceCode, 12);
    EXPECT_EQ(config.categories[0].categoryId, 7);
    EXPECT_EQ(text(config.categories[1].name), u"Hotele (Miasto)");
    EXPECT_EQ(text(config.categories[2].name), u"Łódź");
    EXPECT_FALSE(config.loadCategories(CPString((path + u"-missing").c_str())));
    // A failed load still empties the list, so entries of an earlier file cannot be mistaken for
    // the new one's.
    EXPECT_TRUE(config.categories.empty());
    // The category list is empty by now, so the two answers can only come from the chosen ids.
    config.chosenCategoryIds = {7, 8};
    EXPECT_TRUE(config.isCategoryChosen(8));
    EXPECT_FALSE(config.isCategoryChosen(9));
}

// A fresh machine has no key of the manager's: the choice made on the start
// page is still the one read at the next start, which reads the store afresh.
// A category named by a message key shows its translation in the language loaded; other names stand as written.
TEST(ManagerSettings, CategoriesNamedByKeysAreShownInTheLanguageLoaded) {
    testsupport::TempFolder folder;
    std::ofstream(folder / "kat.txt", std::ios::binary) << "APP_POI_CATEGORY_HOTEL;;12;7\r\n"
                                                           "APP_POI_CATEGORY_HOTEL;APP_POI_CATEGORY_CITY;13;8\r\n"
                                                           "Zajazd;;14;9\r\n";
    // The translation file is UTF-16 with its mark first. Each character of the plain ASCII text
    // gets a zero high byte, which is enough for these entries.
    std::string language = "\xff\xfe";
    for (const char c : std::string("APP_POI_CATEGORY_HOTEL=Hotel\r\nAPP_POI_CATEGORY_CITY=City\r\n"))
        language += {c, '\0'};
    std::ofstream(folder / "english.trn", std::ios::binary) << language;
    ASSERT_EQ(kernel::loadTranslationFile(platform::paths().fromHost(folder / "english.trn").c_str()), 1);
    CPImportPOIConfig config;
    ASSERT_TRUE(config.loadCategories(CPString(platform::paths().fromHost(folder / "kat.txt").c_str())));
    // The names were translated while the categories were loaded, so they must outlast the
    // translations. Clearing before the checks proves that, and leaves no texts behind even if an
    // assertion ends the test early.
    kernel::clearTranslations();
    ASSERT_EQ(config.categories.size(), 3u);
    EXPECT_EQ(text(config.categories[0].name), u"Hotel");
    EXPECT_EQ(text(config.categories[1].name), u"Hotel (City)");
    EXPECT_EQ(text(config.categories[2].name), u"Zajazd");
}

TEST(ManagerSettings, TheChosenLanguageIsTheOneReadAfterARestart) {
    testsupport::TempFolder folder;
    const auto file = folder / "registry";
    testsupport::ScopedRegistryFile registry(file);
    EXPECT_EQ(manager::storedLanguage(), 0) << "nothing stored speaks Polish";
    // The order counts: 1 differs from the value read when nothing is stored, so it proves that
    // storing works, and 0 after it proves that a stored value can be replaced. Storing 0 alone
    // would prove nothing.
    for (const std::int32_t language : {1, 0}) {
        ASSERT_TRUE(manager::storeLanguage(language));
        // Choosing the same file again stands for the restart.
        platform::RegistryStore::instance().useFile(file);
        EXPECT_EQ(manager::storedLanguage(), language);
    }
}

TEST(ManagerSettings, LogLinesGoToOneFileInTheCurrentFolder) {
    testsupport::TempFolder folder;
    const auto before = std::filesystem::current_path();
    // writeLog takes no path and writes into the current folder. The old folder is set back before
    // the first assertion, since a failing one leaves the test at once.
    std::filesystem::current_path(folder.path());
    writeLog(u"off %d", 1);  // switched off: nothing
    setLogSwitch(1);
    writeLog(u"first %d", 2);
    writeLog(u"second %s", u"ż");
    setLogSwitch(0);
    std::filesystem::current_path(before);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    // rfind from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(files[0].filename().string().rfind("Mobiledevice.", 0), 0u);
    const std::u16string log = readWide(files[0]);
    // Each line carries 9 characters before its text, with a colon at index 2 and a tab at index
    // 8. "first 2" and its line end take 9 more, so the second line starts at 18 and its text at
    // 27. The exact size also shows that no mark is written and that the line logged while
    // switched off left nothing.
    ASSERT_EQ(log.size(), 2 * 9 + std::u16string(u"first 2\r\nsecond ż\r\n").size());
    EXPECT_EQ(log[2], u':');
    EXPECT_EQ(log[8], u'\t');
    EXPECT_EQ(log.substr(9, 9), u"first 2\r\n");
    EXPECT_EQ(log.substr(27), u"second ż\r\n");
}
