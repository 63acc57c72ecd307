// The search input pages on their own: when their input is specific enough to search, what they say when it
// is not, the postal code's form and the subcategories that the route page reads from its file.

#include "config/settings_loader.h"
#include "device/search/search_address_page.h"
#include "device/search/search_input_pages.h"
#include "device/search/search_module.h"
#include "device/search/search_neighbour_pages.h"
#include "device/search/search_page.h"
#include "platform/os/text.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace device {
namespace {

/// Hears what the pages tell the user; there is no GPS fix, map or busy window.
struct ListeningHost : IPSearchPageHost {
    // Records the message key itself, so the tests compare with keys such as
    // APP_WRONG_POST_CODE_FORMAT and not with translated text.
    int messageBox(const base::CPString& key, int) override {
        told.push_back(platform::toUtf8(key.getTextPtr()));
        return 0;
    }
    std::uint32_t getLastCountry() override { return 0; }
    void setLastCountry(std::uint32_t, bool) override {}
    bool getGPSPosition(base::SPDPoint&) override { return false; }
    void showObjectOnMap(data::CPObject&) override {}
    void beginWait(const base::CPString&) override {}
    void endWait() override {}
    bool getObjectPosition(data::CPObject&, base::SPDPoint&) override { return false; }
    bool findAnnouncementFile(const base::CPString&) override { return false; }
    std::vector<std::string> told;
};

// Gives each test its own host, registry file and settings folder. Members are built in the order
// of their declaration and destroyed in reverse, so the temporary folder exists before the two
// helpers that use its path and outlives both.
class SearchPages : public ::testing::Test {
protected:
    void SetUp() override { setSearchPageHost(&host_); }
    void TearDown() override {
        // The host is a member of the fixture, so the pages' pointer to it is cleared before the
        // fixture goes. The settings are closed here for the same reason: their folder and
        // registry file still exist during TearDown.
        setSearchPageHost(nullptr);
        kernel::CPSettingsLoader::closeAll();
    }
    testsupport::TempFolder settings_;
    testsupport::ScopedRegistryFile registryFile_{settings_ / "registry"};
    testsupport::ScopedSettingsFolder settingsFolder_{settings_.path()};
    // Bound to the result of settingsFolder_.program(), so it has to stay declared after
    // settingsFolder_.
    const std::u16string& program_ = settingsFolder_.program();
    ListeningHost host_;
};

// The hyphen may stand at different places, as "62-030" and "6-0300" both pass, but the total must
// be six characters: "62-03" and "62-0300" fail. "620300" has the length without the hyphen, and
// "9-49" has four characters that are not all digits.
TEST(PostCode, IsSixCharactersOfTwoNumbersJoinedByAHyphenOrFourDigits) {
    const struct {
        const char16_t* text;
        bool valid;
    } cases[] = {{u"62-030", true}, {u"6-0300", true},  {u"62030", false}, {u"620300", false},
                 {u"62-03", false}, {u"ab-cde", false}, {u"", false},      {u"62-0300", false},
                 {u"9490", true},   {u"949", false},    {u"94a0", false},  {u"9-49", false}};
    for (const auto& c : cases) EXPECT_EQ(CPSearchZipPg::isPostCode(c.text), c.valid) << platform::toUtf8(c.text);
}

// Without a place to measure from, the list shows the best match first, then the higher priority, then the
// names regardless of case; the engine hands them over in the order it found them.
TEST_F(SearchPages, ResultsWithoutAReferenceComeByScoreThenPriorityThenName) {
    CPSearchPage page;  // the first search page sets the parameters up
    SPSearchParams& params = getSearchParams();
    // The result set is filled by hand, so the order is tested without an index or a search.
    params.resultSet = std::make_unique<CPQSIResultSet>();
    const struct {
        std::uint16_t score;
        std::int32_t priority;
        const char16_t* name;
    } found[] = {{90, 2, u"Schaan"},          {90, 3, u"schaanwald"}, {20, 10, u"Mauren"},
                 {90, 3, u"Schaanwald Nord"}, {90, 3, u"Nendeln"},    {100, 1, u"Planken"}};
    // All six records are added with the same key value 0. The expected list still has six names,
    // so records with equal keys must not replace one another.
    const std::uint32_t key = 0;
    for (const auto& f : found) {
        CPGUIDKey record;
        record.score = f.score;
        record.priority = f.priority;
        record.name = f.name;
        ASSERT_EQ(params.resultSet->add(0, &key, record), base::S_OK);
    }
    page.collectResults(nullptr);
    std::vector<std::string> names;
    for (const CPSearchPage::SPResult& r : page.getResults())
        names.push_back(platform::toUtf8(r.key.name.getTextPtr()));
    // Planken leads with score 100 although its priority is the lowest. Among the scores of 90,
    // priority 3 comes before Schaan's 2, and the three equal ones follow by name, "schaanwald"
    // before "Schaanwald Nord" in spite of its small letter. Mauren's priority of 10 does not help
    // against its score of 20.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Planken", "Nendeln", "schaanwald", "Schaanwald Nord", "Schaan", "Mauren"}));
    // The parameters are shared and outlive the page, so the made-up records are dropped before
    // another test sees them.
    params.resultSet.reset();
}

TEST_F(SearchPages, TextPagesSearchOnlyWithSpecificEnoughInput) {
    CPSearchAddressPg address;
    CPSearchCrossPg cross;
    CPSearchZipPg zip;
    // The fields are created here, before the checks below set their text. The casts give the list
    // one element type, as the three pages are of different classes.
    for (CPSearchPage* page :
         {static_cast<CPSearchPage*>(&address), static_cast<CPSearchPage*>(&cross), static_cast<CPSearchPage*>(&zip)})
        page->createControls();
    // One field alone needs three letters: "ab" is refused and "abc" is accepted. With both fields
    // filled, "ab" and "x" pass although neither reaches three.
    const struct {
        const char16_t *town, *street;
        bool search;
    } addresses[] = {
        {u"ab", u"", false}, {u"abc", u"", true}, {u"", u"ab", false}, {u"", u"abc", true}, {u"ab", u"x", true}};
    for (const auto& c : addresses) {
        address.getTown().setText(c.town);
        address.getStreet().setText(c.street);
        EXPECT_EQ(address.canSearch(), c.search) << platform::toUtf8(c.town) << " / " << platform::toUtf8(c.street);
    }
    // Both streets must be specific enough; "abc" does not make up for a second street of two
    // letters.
    const struct {
        const char16_t *first, *second;
        bool search;
    } crossings[] = {{u"ab", u"ab", false}, {u"abc", u"ab", false}, {u"abc", u"def", true}};
    for (const auto& c : crossings) {
        cross.getStreet1().setText(c.first);
        cross.getStreet2().setText(c.second);
        EXPECT_EQ(cross.canSearch(), c.search) << platform::toUtf8(c.first) << " / " << platform::toUtf8(c.second);
    }
    EXPECT_FALSE(zip.canSearch());
    zip.getPostCode().setText(u"62030");
    EXPECT_TRUE(zip.canSearch()) << "any code goes to the format check";
    // The command returns 1 although the code is refused, so the refusal has to be read from the
    // host's message and the page state. "62030" passes canSearch but lacks the hyphen that
    // isPostCode wants of a code longer than four digits.
    EXPECT_EQ(zip.onCommand(kCmdSearch), 1);
    ASSERT_EQ(host_.told.size(), 1u);
    EXPECT_EQ(host_.told[0], "APP_WRONG_POST_CODE_FORMAT");
    EXPECT_EQ(zip.getPageState(), CPSearchPage::kStateInput) << "no search";

    // Too little input is refused in the system's words, and the page stays in its form.
    host_.told.clear();
    address.getTown().setText(u"  ");
    address.getStreet().setText(u"");
    EXPECT_EQ(address.onCommand(kCmdSearch), 1);
    ASSERT_EQ(host_.told.size(), 1u);
    EXPECT_EQ(host_.told[0], "APP_SEARCH_TOO_GENERAL");
    EXPECT_EQ(address.getPageState(), CPSearchPage::kStateInput);
}

TEST_F(SearchPages, NeighbourhoodPagesSayWhatIsMissing) {
    CPSearchNeighbourPg around;
    around.createControls();
    around.fillCentreList();
    EXPECT_EQ(around.getCentre().getCount(), 0) << "no fix, no route and no chosen point";
    // The distances are a fixed choice that is there even when the list of centres is empty.
    EXPECT_EQ(around.getDistance().getCount(), 9);
    EXPECT_EQ(around.getDistance().getItemData(3), 1000);
    EXPECT_FALSE(around.canSearch());
    CPSearchRouteNeighbourPg along;
    along.createControls();
    EXPECT_FALSE(along.canSearch());
    // The two canSearch calls reported these themselves, in the order of the calls; no command has
    // been sent yet.
    EXPECT_EQ(host_.told,
              (std::vector<std::string>{"APP_SEARCH_NEIGHBOUR_CRITERIA", "APP_CALCULATE_TO_SEARCH_NEIGHBOUR"}));

    // Tapping search says only what is missing: the pages' input is not too general, it is incomplete.
    const struct {
        CPSearchPage* page;
        const char* told;
    } refusals[] = {{&around, "APP_SEARCH_NEIGHBOUR_CRITERIA"}, {&along, "APP_CALCULATE_TO_SEARCH_NEIGHBOUR"}};
    for (const auto& r : refusals) {
        // The canSearch calls above left the same keys in the list, so it is emptied to count just
        // what this command says.
        host_.told.clear();
        EXPECT_EQ(r.page->onCommand(kCmdSearch), 1);
        EXPECT_EQ(host_.told, std::vector<std::string>{r.told});
        EXPECT_EQ(r.page->getPageState(), CPSearchPage::kStateInput) << r.told;
    }
}

TEST_F(SearchPages, TheRoutePageOffersOnlyAllWithoutItsSubcategoryFile) {
    kernel::CPSettingsLoader loader;
    ASSERT_EQ(loader.createKey(base::kHKeyLocalMachine, u"Wendar"), base::S_OK);
    // No such file is created in the program folder, so the setting is present but leads nowhere.
    const std::u16string missing = program_ + u"\\nowhere.txt";
    EXPECT_EQ(loader.writeString(missing.c_str(), u"POISubcategories"), base::S_OK);
    // The settings are closed before the page is created, so that the path is already written when
    // the page builds its subcategories.
    EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    CPSearchRouteNeighbourPg along;
    along.createControls();
    // An assertion that ends the test, because the next line reads item 0 and needs it to exist.
    ASSERT_EQ(along.getSubcategory().getCount(), 1);
    EXPECT_EQ(along.getSubcategory().getItemData(0), 0);
}

}  // namespace
}  // namespace device
