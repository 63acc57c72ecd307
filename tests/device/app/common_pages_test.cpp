// The pages every other page leans on: the choice lists and the list page, the language page, the about,
// disclaimer and sound volume pages, as the user meets them in the running program.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app_flow.h"
#include "device/app/alternative_names.h"
#include "device/app/base_configuration.h"
#include "device/app/disclaimer_check.h"
#include "device/app/navigation_controller.h"
#include "device/app/pages/about_page.h"
#include "device/app/pages/disclaimer_page.h"
#include "device/app/pages/help_page.h"
#include "device/app/pages/language_page.h"
#include "device/app/pages/list_page.h"
#include "device/app/pages/map_page.h"
#include "device/app/pages/sound_volume_page.h"
#include "device/search/keyboard_page.h"
#include "device/services/device_services.h"
#include "device/services/gps_manager.h"
#include "routing/calculator/route_calculator.h"

namespace {

using namespace device;

// Drives the running program as a user would, opening pages, tapping controls and letting the
// message loop run, then reads the controls, the settings, user.ini and the messages gathered in
// asked. CommonPages starts with the flow's own language, FirstStart with none, and RoadTexts once
// per language. Diagnostics mode, the modal hook and the replay speed outlive a page, so the tests
// that change them set them back. The numbers below are page ids and left edges of toolbar
// buttons.
constexpr int kProgramOptionsPage = 56;
constexpr int kNavigationOptionsPage = 53;
// The left edge of a 96 wide button centred on the 800 wide screen, which is 352.
constexpr int kAcceptButtonLeft = (800 - 96) / 2;
constexpr int kChooseButtonLeft = 800 - 104;

std::string textOf(const base::CPString& text) { return platform::toUtf8(text.getTextPtr()); }

class CommonPages : public apptest::AppFlow {
protected:
    // Takes the first control that bears one of the two title names and is a static text, and
    // gives an empty string when the page has none, so a missing title shows up as a failed
    // comparison.
    std::string titleOf(int pageId) {
        for (const CPControl* c : view()->getPage(pageId)->getControls())
            if (c->getName() == u"stTitle" || c->getName() == u"Title")
                if (const auto* title = dynamic_cast<const CPStatic*>(c)) return textOf(title->getText());
        return {};
    }
    // Finds the button by the language in its caption, not by position, and gives null when no
    // button stands for it. The pages are rebuilt when the language changes, so the pointer must
    // not be kept past accepting a new one.
    CPMenuButton* languageButton(const char16_t* language) {
        auto* page = dynamic_cast<CPMenuLanguagePg*>(view()->getPage(kLanguagePageId));
        for (const auto& b : page->getMenuButtons())
            if (CPMenuLanguagePg::languageOfCaption(b->getCaption()) == language) return b.get();
        return nullptr;
    }
    // The program's own settings object: a write here is seen by the running pages at once,
    // without going through user.ini.
    CPBaseConfiguration& settings() { return *app.getBaseConfiguration(); }
};

// ---- choice lists and the list page

TEST_F(CommonPages, AChoiceButtonShowsTheSelectedTextAndKeepsItsListOnTheListPage) {
    CPListPg* list = CPListPg::instance();
    ASSERT_NE(list, nullptr);
    CPChoiceButton choice;
    // -1 means no list at all, while 0 further down means a list that exists but has no values.
    EXPECT_EQ(list->getItemCount(&choice), -1) << "a control that never had a list";
    EXPECT_EQ(list->findChoiceList(&choice, false), nullptr) << "asking creates no list";
    choice.selectItem(0);
    EXPECT_EQ(choice.getSelectedIndex(), -1) << "a list without texts selects nothing";
    // Adding the first text is what gives the button its list on the list page.
    for (const char16_t* text : {u"A", u"B", u"C"}) choice.addText(text);
    EXPECT_EQ(list->getItemCount(&choice), 0) << "texts without values";
    EXPECT_EQ(list->getChoiceTextCount(&choice), 3);
    // With three texts the valid indexes are 0 to 2. An index past the end, 3 or 5, falls back to
    // the first text, while -1 clears the choice and its caption.
    const struct {
        std::int32_t index, selected;
        const char* caption;
    } cases[] = {{1, 1, "B"}, {5, 0, "A"}, {3, 0, "A"}, {2, 2, "C"}, {-1, -1, ""}};
    for (const auto& c : cases) {
        choice.selectItem(c.index);
        EXPECT_EQ(choice.getSelectedIndex(), c.selected) << c.index;
        EXPECT_EQ(textOf(choice.getText()), c.caption) << c.index;
    }
    choice.addValue(10);
    // Inserting at 0 moves the 10 up to index 1. Values are a list of their own beside the texts.
    choice.insertValue(0, 5);
    EXPECT_EQ(choice.getValue(0), 5);
    EXPECT_EQ(choice.getValue(1), 10);
    choice.clear();
    EXPECT_EQ(list->getChoiceTextCount(&choice), 0);
    EXPECT_EQ(choice.getSelectedIndex(), -1);
}

TEST_F(CommonPages, TheListPageOffersTheTextsAndTheAcceptedRowBecomesTheChoice) {
    CPListPg* list = CPListPg::instance();
    CPChoiceButton choice;
    for (const char16_t* text : {u"Najszybsza", u"Najkrótsza", u"Pieszo"}) choice.addText(text);
    choice.selectItem(0);
    // The list page is told whose list to offer before it is shown, as one page serves every
    // choice button. The ASSERT in here leaves just the lambda.
    const auto open = [&] {
        list->setCurrentChoiceList(list->findChoiceList(&choice, true));
        view()->showPage(kListPageId, 0, nullptr, 0);
        pump();
        ASSERT_EQ(currentPage(), kListPageId);
    };
    open();
    ASSERT_EQ(list->listBox().getCount(), 3);
    // The choice stands at index 0, yet the page opens without a highlighted row, so accepting
    // needs a row to be picked first.
    EXPECT_EQ(list->listBox().getSelected(), -1) << "no row is highlighted";
    list->listBox().setSelected(1);
    shoot("list_page");
    tapToolbar(kChooseButtonLeft);
    EXPECT_NE(currentPage(), kListPageId);
    EXPECT_EQ(choice.getSelectedIndex(), 1);
    EXPECT_EQ(textOf(choice.getText()), "Najkrótsza");

    open();
    tapToolbar(8);  // Back changes nothing
    EXPECT_EQ(choice.getSelectedIndex(), 1);
    open();
    // The page has opened with no row highlighted again, so the accepted index is -1 and replaces
    // the earlier choice of 1.
    tapToolbar(kChooseButtonLeft);
    EXPECT_EQ(choice.getSelectedIndex(), -1) << "accepting with no row highlighted clears the choice";
    EXPECT_EQ(textOf(choice.getText()), "");
}

// ---- the language page

TEST_F(CommonPages, TheLanguagePageSwitchesEveryPagesTexts) {
    // Shown before the switch, so its title is known to have been Polish.
    view()->showPage(kProgramOptionsPage, 0, nullptr, 0);
    pump();
    EXPECT_EQ(titleOf(kProgramOptionsPage), "Opcje programu");
    openFromMenu<CPMenuLanguagePg>(kProgramOptionsPage, 3605, kLanguagePageId);
    // Both pointers are used up to the tap on accept and not after it, since accepting rebuilds
    // the pages.
    CPMenuButton* polish = languageButton(u"polski");
    CPMenuButton* english = languageButton(u"english");
    ASSERT_TRUE(polish && english);
    EXPECT_TRUE(polish->isChecked()) << "the current language is selected";
    EXPECT_TRUE(english->isEnabled());
    shoot("language_page_pl");
    tap(*english);
    EXPECT_TRUE(english->isChecked());
    EXPECT_FALSE(polish->isChecked()) << "one language at a time";
    tapToolbar(kAcceptButtonLeft);
    EXPECT_EQ(currentPage(), kProgramOptionsPage);
    EXPECT_EQ(textOf(settings().language), "english");
    // The file is checked while the program still runs: accepting writes it, not just the
    // program's end.
    EXPECT_NE(device.read("user.ini").find("Language=english"), std::string::npos);
    EXPECT_EQ(titleOf(kProgramOptionsPage), "Program options");
    // This page was not opened before the switch, which tells a rebuild of all pages from one of
    // the visible page.
    view()->showPage(kNavigationOptionsPage, 0, nullptr, 0);
    pump();
    EXPECT_EQ(titleOf(kNavigationOptionsPage), "Navigation options") << "pages not shown are rebuilt too";
    view()->back(0);
    // Asks the translation table itself, apart from any page.
    EXPECT_EQ(platform::toUtf8(kernel::translate(u"APP_YES")), "Yes");
    shoot("program_options_en");

    openFromMenu<CPMenuLanguagePg>(kProgramOptionsPage, 3605, kLanguagePageId);
    // Looked up afresh, because the earlier buttons belonged to pages built for the other
    // language.
    tap(*languageButton(u"polski"));
    tapToolbar(kAcceptButtonLeft);
    EXPECT_EQ(titleOf(kProgramOptionsPage), "Opcje programu");
    EXPECT_EQ(platform::toUtf8(kernel::translate(u"APP_YES")), "Tak");
}

TEST_F(CommonPages, ACaptionNamesItsLanguageBetweenParentheses) {
    // The name runs from the first opening parenthesis to the closing one after it, so "(a)(b)"
    // gives "a". Without parentheses, with nothing between them or with them in the wrong order,
    // as in ")x(", it is empty.
    const struct {
        const char16_t* caption;
        const char* language;
    } cases[] = {{u"Polski (Polish)", "polish"},
                 {u"English (english)", "english"},
                 {u"Deutsch", ""},
                 {u"odd )x(", ""},
                 {u"(a)(b)", "a"},
                 {u"()", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(textOf(CPMenuLanguagePg::languageOfCaption(c.caption)), c.language) << platform::toUtf8(c.caption);
}

TEST_F(CommonPages, AnUnavailableLanguageFallsBackToTheFirstInstalledOne) {
    EXPECT_FALSE(CPMenuLanguagePg::isLanguageAvailable(u"klingon"));
    EXPECT_FALSE(CPMenuLanguagePg::isLanguageAvailable(u""));
    // Passed by reference: applyLanguage replaces the name with that of the language it really
    // took.
    base::CPString name(u"klingon");
    EXPECT_EQ(CPMenuLanguagePg::applyLanguage(name), 1);
    EXPECT_EQ(textOf(name), "english") << "the first folder of the language folder that a button stands for";
    std::vector<base::CPString> names;
    // The installed languages are the two whose buttons the other tests use.
    EXPECT_EQ(CPMenuLanguagePg::listLanguages(&names), 2);
}

TEST_F(CommonPages, TheRouteCalculatorsWarningReachesTheOwnerAndTheMapPageIsItsView) {
    // The program's frame and its map page list themselves with the process's route as the program starts.
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    // The calculator is the one the program itself uses, so a warning sent through it takes the
    // same way as during a calculation.
    ASSERT_EQ(routing::getRouteCalculator(&calc), base::S_OK);
    calc->sendCantCalcRouteMessage(routing::kWarnNotOptimal, 0);
    // The message box is looked for after the loop has run, so a warning delivered through a
    // posted message is seen as well.
    pump();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "Obliczona trasa z uwagi na unikane punkty nie jest optymalna");
    CPMapPg* map = CPMapPg::fromView();
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->getMapWnd(), nullptr);
    // Adding a subscriber a second time is refused, so E_FAIL here proves that the page was
    // already listed.
    EXPECT_EQ(calc->addViewSubscriber(map), base::E_FAIL) << "the map page lists itself";
    EXPECT_FALSE(CPNavigationController::getInstance().isNavigating()) << "the map page is not navigating";
}

TEST_F(CommonPages, AlternativeNamesComeFromTheLanguagesFileUpToABadLine) {
    // Writes the text as raw 16-bit units behind a byte order mark, two bytes each, hence the size
    // times 2.
    const auto write = [this](const std::u16string& text) {
        std::ofstream file(device.program() / "Languages" / "polski" / "AltNames.trn", std::ios::binary);
        std::u16string withMark(1, u'\uFEFF');
        withMark.append(text);
        file.write(reinterpret_cast<const char*>(withMark.data()), static_cast<std::streamsize>(withMark.size() * 2));
    };
    // Joins the names found with '|', so one comparison checks both their number and their order;
    // an empty string means none.
    const auto find = [](const char16_t* name) {
        std::vector<base::CPString> found;
        findAlternativeNames(name, found);
        std::string out;
        for (const auto& f : found) {
            if (!out.empty()) out += '|';
            out += textOf(f);
        }
        return out;
    };
    // A heading line, then pairs separated by a tab. The second pair differs in case alone, which
    // the lookup does not tell apart.
    std::u16string file(u"WENDAR_ALT_NAMES\r\nAlpha Street\tBeta Street\r\nGamma\tGAMMA\r\nVaduz\tFaduz\r\n");
    // Makes a line that is too long between good ones. Vaduz, before it, must still be found, and
    // Zeta, after it, must not.
    file.append(199, u'x');
    file.append(u"\tlong\r\nZeta\tEta\r\n");
    write(file);
    // Reads the file again, now that the test has replaced it while the program was running.
    loadAlternativeNames();
    EXPECT_EQ(find(u"alpha"), "Beta Street") << "a name equals the longer names it begins";
    EXPECT_EQ(find(u"Ałpha Street X"), "Beta Street") << "and the shorter names that begin it, letters folded";
    EXPECT_EQ(find(u"Gamma"), "") << "a pair of equal names is not kept";
    EXPECT_EQ(find(u"VADUZ"), "Faduz");
    EXPECT_EQ(find(u"Zeta"), "") << "nothing after a line that is too long";
    // An empty name begins every other name, so by the prefix rule it would match everything; it
    // is expected to find nothing.
    EXPECT_EQ(find(u""), "");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "Za długi wiersz w pliku tłumaczeń");
}

// An empty language makes the program start as on a device where none was ever chosen.
class FirstStart : public CommonPages {
protected:
    std::string language() const override { return {}; }
};

TEST_F(FirstStart, ShowsTheLanguagePageInWordsAndGoesOnToTheNavigationOptions) {
    // Nothing has been opened by the test: the start itself led here.
    ASSERT_EQ(currentPage(), kLanguagePageId);
    shoot("language_page_first_start");
    EXPECT_EQ(titleOf(kLanguagePageId), "Language") << "the page reads in an installed language, not in keys";
    CPMenuButton* polish = languageButton(u"polski");
    CPMenuButton* english = languageButton(u"english");
    ASSERT_TRUE(polish && english);
    EXPECT_TRUE(polish->isVisible() && english->isVisible());
    EXPECT_EQ(textOf(polish->getCaption()), "Polski (polski)");
    // The proposal and the language of the page differ: the texts are English while the Polish
    // button is checked.
    EXPECT_TRUE(polish->isChecked()) << "without a language the first button's is proposed";
    // Accepted without touching a button, so the proposed language is the one stored and the pages
    // change to it.
    tapToolbar(kAcceptButtonLeft);
    EXPECT_EQ(textOf(settings().language), "polski");
    EXPECT_EQ(currentPage(), kNavigationOptionsPage);
    EXPECT_EQ(titleOf(kNavigationOptionsPage), "Opcje nawigacji");
}

// ---- help

TEST(HelpTopics, ATopicRunsFromItsTagToTheNextWithoutItsTitleLine) {
    // The first topic has a title behind its tag, which is dropped with its line break, and ends
    // at the next tag. The second has an empty title line and runs to the end of the text.
    const base::CPString help(u"{TOPIC:Keyboard}Title\r\nBody text{TOPIC:Startup}\r\nStart body");
    // "Key" only begins a topic's name and must not match "Keyboard"; a topic that is not found
    // leaves the body empty.
    const struct {
        const char16_t* topic;
        bool found;
        const char* body;
    } cases[] = {
        {u"Keyboard", true, "Body text"}, {u"Startup", true, "Start body"}, {u"Key", false, ""}, {u"", false, ""}};
    for (const auto& c : cases) {
        base::CPString body;
        EXPECT_EQ(CPHelpPg::findTopic(help, c.topic, body), c.found) << platform::toUtf8(c.topic);
        EXPECT_EQ(textOf(body), c.body) << platform::toUtf8(c.topic);
    }
}

TEST_F(CommonPages, HelpShowsTheTopicOfThePageItWasAskedOnAndTheDiagnosticsWhenSwitchedOn) {
    view()->showPage(kSoundVolumePageId, 0, nullptr, 0);
    pump();
    tapToolbar(800 - 104);  // Help
    ASSERT_EQ(currentPage(), kHelpPageId);
    auto* help = dynamic_cast<CPHelpPg*>(view()->getPage(kHelpPageId));
    // Searching backwards from position 0 can match nowhere but at the start, so this checks what
    // the text begins with.
    EXPECT_EQ(textOf(help->helpText().getText()).rfind("Ustaw głośność", 0), 0u) << textOf(help->helpText().getText());
    shoot("help_page");
    view()->back(0);
    // Set by hand in place of a page's own topic, to reach the answer for a topic the help file
    // lacks.
    CPQVPage::s_helpTopic = u"NoSuchPage";
    view()->showPage(kHelpPageId, 0, nullptr, 0);
    EXPECT_EQ(textOf(help->helpText().getText()), "Brak pomocy dla tej strony");
    view()->back(0);

    // The help page is shown anew after the switch, because it chooses between text and commands
    // as it opens.
    CPKeyboardPg::setDiagnosticsMode(true);
    view()->showPage(kHelpPageId, 0, nullptr, 0);
    pump();
    EXPECT_TRUE(help->commands().isVisible());
    EXPECT_FALSE(help->helpText().isVisible());
    EXPECT_EQ(help->commands().getCount(), 6);
    shoot("help_diagnostics");
    // A known starting speed: command 4 doubles it from 1 to 2, 4, 8, 16 and 32, and the sixth
    // call stays at 32.
    CPGPSManager::getInstance().setReplaySpeed(1);
    std::vector<std::int32_t> speeds;
    for (int i = 0; i < 6; ++i) {
        help->runCommand(4);
        speeds.push_back(CPGPSManager::getInstance().getReplaySpeed());
    }
    EXPECT_EQ(speeds, (std::vector<std::int32_t>{2, 4, 8, 16, 32, 32}));
    EXPECT_EQ(asked.back(), "Zwielokrotnienie = 32");
    // Back at the lowest speed, where command 5 must leave it; this also restores the shared
    // manager for later tests.
    CPGPSManager::getInstance().setReplaySpeed(1);
    help->runCommand(5);
    EXPECT_EQ(CPGPSManager::getInstance().getReplaySpeed(), 1);
    help->runCommand(0);
    EXPECT_TRUE(help->isScreenMemoryLogger());
    EXPECT_EQ(asked.back(), "Ekranowy loger pamięci włączony");
    // Command 0 is a toggle, so the second call switches the logger off again.
    help->runCommand(0);
    CPKeyboardPg::setDiagnosticsMode(false);
    view()->back(0);
    view()->showPage(kHelpPageId, 0, nullptr, 0);
    EXPECT_TRUE(help->helpText().isVisible()) << "switched off, the help text is back";
}

// ---- about, disclaimer and sound volume

TEST_F(CommonPages, TheAboutPageNamesTheProductAndOnlyThePolishNoticeWithoutOtherData) {
    // Called before the page opens, so its notices follow the data attached now and not an answer
    // kept from earlier.
    CPAboutPg::forgetDataOutsidePoland();
    openFromMenu<CPAboutPg>(kProgramOptionsPage, 3601, kAboutPageId);
    shoot("about_page");
    std::string product, pl, eu;
    // The texts are gathered by control name, since the page offers them as ordinary static
    // controls.
    for (const CPControl* c : view()->getPage(kAboutPageId)->getControls())
        if (const auto* text = dynamic_cast<const CPStatic*>(c)) {
            if (c->getName() == u"stProduct") product = textOf(text->getText());
            if (c->getName() == u"stCopyrightsPL") pl = textOf(text->getText());
            if (c->getName() == u"stCopyrightsEU") eu = textOf(text->getText());
        }
    EXPECT_EQ(product, "Vorn Map 1.5 (1.5.302.1550)");
    EXPECT_EQ(pl.rfind("Dane mapy Polski", 0), 0u) << pl;
    EXPECT_NE(pl.find("Wszelkie prawa zastrzeżone"), std::string::npos)
        << "the notice in the device's language: " << pl;
    EXPECT_EQ(eu, "") << "no map data outside Poland is attached";
}

TEST_F(CommonPages, TheDisclaimerIsRecordedOnlyWhenAcceptedWithItsBoxTicked) {
    auto* page = dynamic_cast<CPDisclaimerPg*>(view()->getPage(kDisclaimerPageId));
    ASSERT_NE(page, nullptr);
    // Makes the disclaimer due, whatever the flow's settings say.
    settings().doNotShowDisclaimer = 0;
    int shown = 0;
    bool tick = false;
    // showDisclaimerIfDue does not return before the modal page is closed, so the hook does the
    // user's part from within the call: it ticks the box if asked to and then accepts.
    CPQVPage::setModalHook([&](CPQVPage& modal) {
        ++shown;
        EXPECT_EQ(&modal, page);
        EXPECT_TRUE(page->checkBox().isVisible());
        if (shown == 1) shoot("disclaimer_page");
        if (tick) tap(page->checkBox());
        tap(page->acceptButton());
    });
    // 1 means that the page was shown and accepted, 0 that it was not due.
    EXPECT_EQ(showDisclaimerIfDue(CPDisclaimerPg::kModeDisclaimer), 1);
    EXPECT_EQ(settings().doNotShowDisclaimer, 0u) << "accepted without ticking: shown again next time";
    tick = true;
    EXPECT_EQ(showDisclaimerIfDue(CPDisclaimerPg::kModeDisclaimer), 1);
    EXPECT_EQ(settings().doNotShowDisclaimer, 1u);
    EXPECT_NE(device.read("user.ini").find("DoNotShowDisclaimer=1"), std::string::npos);
    // The setting is now 1, so the page does not open and the count stays at 2.
    EXPECT_EQ(showDisclaimerIfDue(CPDisclaimerPg::kModeDisclaimer), 0);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(showDisclaimerIfDue(CPDisclaimerPg::kModeDataNotActual), 0) << "no Polish data set is attached";
    // A mode that the function does not know shows nothing.
    EXPECT_EQ(showDisclaimerIfDue(7), 0);
    // The hook refers to locals of this test and must be gone before they are.
    CPQVPage::setModalHook({});
}

TEST_F(CommonPages, TheVolumeIsHeardAtOnceAndKeptOnlyOnOK) {
    // Known values to start from, and to compare with after Back.
    settings().soundVolume = 4;
    settings().soundMute = 0;
    auto* page = openFromMenu<CPSoundVolumePg>(49, 3800, kSoundVolumePageId);
    ASSERT_NE(page, nullptr);
    // Levels 0 to 10, one per ten per cent, so level 4 reads 40%.
    EXPECT_EQ(page->levelButton().getCount(), 11);
    EXPECT_EQ(textOf(page->levelButton().getText()), "40%");
    shoot("sound_volume_page");
    tap(page->muteCheckBox());
    EXPECT_TRUE(page->isMuted());
    EXPECT_EQ(getSystemVolume(), 0u);
    // While muted the level moves to 10 but the system volume stays 0; taking the mute off then
    // applies the new level.
    page->onMaximum();
    EXPECT_EQ(page->getLevel(), 10u);
    EXPECT_EQ(getSystemVolume(), 0u) << "muted stays silent";
    tap(page->muteCheckBox());
    EXPECT_EQ(getSystemVolume(), 10u);
    tapToolbar(8);  // Back drops the change
    // The page had already changed the system volume to let it be heard, so leaving with Back has
    // to set the stored 4 again.
    EXPECT_EQ(getSystemVolume(), 4u);
    EXPECT_EQ(settings().soundVolume, 4u);

    page = openFromMenu<CPSoundVolumePg>(49, 3800, kSoundVolumePageId);
    // Heard at once here too, while the setting changes only with the accept button below.
    page->onMinimum();
    EXPECT_EQ(getSystemVolume(), 0u);
    tapToolbar(kAcceptButtonLeft);
    EXPECT_EQ(settings().soundVolume, 0u);
    EXPECT_NE(device.read("user.ini").find("SoundVolume=0"), std::string::npos);
}

}  // namespace

namespace {

// The device's road names are made of message keys: without their texts an unnamed road reads as a raw key, as on
// the edition page of a place stored beside such a road.
class RoadTexts : public apptest::AppFlow, public ::testing::WithParamInterface<const char*> {
protected:
    // The start takes its language from the test parameter, so the texts come from a program
    // really started in it.
    std::string language() const override { return GetParam(); }
};

TEST_P(RoadTexts, NameAnUnnamedRoadAndARoadNumberInTheUsersLanguage) {
    // The flag picks the expected text of both keys, so a run fails if it was given the other
    // language's texts or the bare key.
    const bool polish = language() == "polski";
    EXPECT_EQ(textOf(kernel::translate(u"APP_ROUTE_WO_NAME")), polish ? "Droga bez nazwy" : "Unnamed road");
    EXPECT_EQ(textOf(kernel::translate(u"APP_ROUTE_NO")), polish ? "Droga nr" : "Road No");
}

// Runs each RoadTexts test twice, every time with a program of its own, so neither language
// depends on a switch made at run time.
INSTANTIATE_TEST_SUITE_P(BothLanguages, RoadTexts, ::testing::Values("polski", "english"));

}  // namespace
