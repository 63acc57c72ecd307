// The page view shows, covers, reveals and leaves its pages in a fixed order
// of events, and routes the toolbar commands of the current page.

#include "device/ui/page_view.h"
#include "device/ui/skin_manager.h"
#include "device/ui/text_controls.h"

#include "platform/os/clock.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "platform/window/messages.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace device {
namespace {

// One log for the pages, the keyboard and the host, so a test can check the order of events
// between them as a single string.
std::string g_log;

void note(const std::string& what) {
    if (!g_log.empty()) g_log += ' ';
    g_log += what;
}

// Returns the log and empties it, so each check sees just what happened since the last call. Tests
// also call it to throw away the events of their preparations.
std::string take() { return std::exchange(g_log, {}); }

/// A page that writes down what the view does to it.
class Recorder : public CPQVPage {
public:
    explicit Recorder(int id) : id_(std::to_string(id)) { setSkinPageName(CQVView::skinPageNameOf(id)); }
    // The ids are gathered in a static string, because the pages are gone when it is read. It
    // grows from test to test, so a test has to clear it before using it.
    ~Recorder() override { deleted += id_ + " "; }
    static inline std::string deleted;
    // The base class acts first, so the entry shows the state and visibility that result.
    // "show12/1f" is page 12 in state 1, entered forward; "q" marks a quiet call, and "-hidden" a
    // page that is not visible afterwards.
    int activate(CPPageState* state, CPQVPage* target, int forward, int quiet) override {
        const int answer = CPQVPage::activate(state, target, forward, quiet);
        note("show" + id_ + "/" + std::to_string(getState()) + (forward ? "f" : "") + (quiet ? "q" : "") +
             (isVisible() ? "" : "-hidden"));
        return answer;
    }
    int onLeave(int final) override {
        // Written before the base class acts, so it shows how the view left the page. The logs
        // expected below have no "-visible": a page is already hidden when it is told that it is
        // covered or left.
        note((final ? "leave" : "cover") + id_ + (isVisible() ? "-visible" : ""));
        return CPQVPage::onLeave(final);
    }
    // Logs each command but claims just those listed in handled. An answer of 0 leaves the command
    // to the view.
    int onCommand(std::int32_t id) override {
        note("cmd" + id_ + ":" + std::to_string(id));
        return handled.count(id) ? 1 : 0;
    }
    std::set<std::int32_t> handled;

private:
    std::string id_;
};

/// The on-screen keyboard: what it was given, and the text the user typed while it was shown.
class Keyboard : public Recorder, public CPKeyboardPage {
public:
    Keyboard() : Recorder(41) {}
    void setKeyboardText(const base::CPString& text) override { text_ = text; }
    const base::CPString& getKeyboardText() const override { return text_; }
    void setKeyboardTitle(const base::CPString& title) override { title_ = title; }
    void setMode(std::int32_t mode) override { mode_ = mode; }
    void setTargetEdit(CPControl* edit) override { target_ = edit; }
    // Logs what the page was given before anything changes, then puts "Typed" in its place as if
    // the user had written it. The caller therefore finds the new text as soon as the page has
    // been shown.
    int activate(CPPageState* state, CPQVPage* target, int forward, int quiet) override {
        note("keyboard:" + platform::toUtf8(static_cast<const char16_t*>(text_)) + "/" +
             platform::toUtf8(static_cast<const char16_t*>(title_)) + "/" + std::to_string(mode_));
        text_ = u"Typed";
        return Recorder::activate(state, target, forward, quiet);
    }
    // Not owned; kept so that a test can see which field the keyboard was opened for.
    CPControl* target_ = nullptr;

private:
    base::CPString text_;
    base::CPString title_;
    std::int32_t mode_ = 0;
};

// Answers the view's questions from plain fields that a test sets, and writes the actions asked of
// it into the shared log.
class Host : public CQVViewHost {
public:
    bool getConfiguredLanguage(std::u16string& out) override {
        out = language;
        return true;
    }
    int getLanguageCount() override { return languages; }
    void selectLanguage(std::u16string& name) override {
        // Fills in a name only when none is given; a language that is already chosen stays.
        if (name.empty()) name = u"Polski";
    }
    void setConfiguredLanguage(const std::u16string& name) override { saved = name; }
    int getRouteStopCount() override { return stops; }
    void startNewNavigation() override { note("new-navigation"); }
    void resetRoute() override { note("reset-route"); }
    bool isDemoDriveRunning() override { return demo; }
    void stopDemoDrive() override {
        note("stop-demo");
        // The drive counts as ended from here on, so a later question about it is answered with
        // false.
        demo = false;
    }
    bool hasLiveFix() override { return true; }
    void checkDayNight() override { note("day-night"); }
    bool demo = false;

    std::u16string language = u"Polski";
    std::u16string saved;
    int languages = 2;
    int stops = 0;
};

class PageStack : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.create(nullptr, {0, 0, 480, 272}));
        // Slot 41 needs the page that also has the keyboard interface; the other slots get a plain
        // recorder.
        view = std::make_unique<CQVView>(&host, [](int id) -> std::unique_ptr<CPQVPage> {
            if (id == 41) return std::make_unique<Keyboard>();
            return std::make_unique<Recorder>(id);
        });
        ASSERT_TRUE(view->create(&screen, {0, 0, 480, 272}));
        view->createPages();
        // Whatever was logged while the pages were made is dropped, so every test starts with an
        // empty log.
        take();
    }
    // The view goes before its window. The last pump works off messages still queued, which could
    // otherwise turn up in the next test.
    void TearDown() override {
        view->destroy();
        view.reset();
        screen.destroy();
        platform::MessageLoop::current().pump();
    }
    // The cast holds because the factory makes a Recorder, or a class derived from it, for every
    // id. The id must not be one of the empty slots.
    Recorder& page(int id) { return *static_cast<Recorder*>(view->getPage(id)); }
    // A sent message is handled before the call returns, so the log can be read without running
    // the loop. Commands that go on through a posted message need a pump as well.
    void command(std::int32_t id) { platform::sendMessage(view->handle(), platform::WM_COMMAND, id, 0); }

    platform::Window screen;
    Host host;
    // Declared after the window and the host that it points to, so it is destroyed before them.
    std::unique_ptr<CQVView> view;
};

TEST_F(PageStack, ShowingCoversAndHomeLeavesEveryUpperPageForGood) {
    view->resetToStartPage();
    EXPECT_EQ(take(), "show6/0f");
    view->showPage(12, 1, nullptr, 0);
    EXPECT_EQ(take(), "cover6 show12/1f");
    view->showPage(13, 0, nullptr, 0);
    EXPECT_EQ(take(), "cover12 show13/0f");
    EXPECT_FALSE(page(12).isVisible());
    // Pages are left from the top down, 13 before the covered 12, and each gets a final leave even
    // though 12 was already hidden. The root comes back without the forward mark.
    EXPECT_EQ(view->home(0), view->getRootEntry());
    EXPECT_EQ(take(), "leave13 leave12 show6/0");
    EXPECT_FALSE(page(13).isVisible());
    view->home(0);
    EXPECT_EQ(take(), "show6/0");  // home at the root activates the root again
}

TEST_F(PageStack, BackQuietlyActivatesTheRevealedPageWithoutShowingIt) {
    view->resetToStartPage();
    view->showPage(12, 0, nullptr, 0);
    take();
    view->back(1);
    EXPECT_EQ(take(), "leave12 show6/0q-hidden");
    // After a quiet back the revealed page counts as the active one although it is not visible.
    // Showing the next page then covers it in the usual way.
    EXPECT_EQ(CPQVPage::s_pActivePage, &page(6));
    view->showPage(13, 0, nullptr, 0);
    EXPECT_EQ(take(), "cover6 show13/0f");
    EXPECT_TRUE(page(13).isVisible());
    view->back(0);
    view->back(0);  // at the root nothing changes
    EXPECT_EQ(take(), "leave13 show6/0");
    EXPECT_EQ(view->getCurrentEntry(), view->getRootEntry());
}

// Both entries refer to the same page object, so the state has to come from the stack entry: going
// back restores state 2. The leave comes before the show, which is why the page ends up visible.
TEST_F(PageStack, OnePageTwiceOnTheStackComesBackInTheLowerState) {
    view->resetToStartPage();
    view->showPage(16, 2, nullptr, 0);
    view->showPage(16, 0, nullptr, 0);
    take();
    view->back(0);
    EXPECT_EQ(take(), "leave16 show16/2");
    EXPECT_TRUE(page(16).isVisible());
}

TEST_F(PageStack, ThePageGetsTheCommandFirst) {
    view->resetToStartPage();
    view->showPage(12, 0, nullptr, 0);
    page(12).handled = {2004};
    take();
    command(2004);
    EXPECT_EQ(take(), "cmd12:2004");  // handled: no Back
    page(12).handled.clear();
    command(2004);
    // With the command unclaimed, the view itself goes back.
    EXPECT_EQ(take(), "cmd12:2004 leave12 show6/0");
    // A command target other than the page receives the commands.
    view->showPage(13, 0, &page(12), 0);
    take();
    command(2021);
    // Page 12 was left earlier and is not on the stack, yet as the target it gets the command. The
    // page popped is still 13, the one on top.
    EXPECT_EQ(take(), "cmd12:2021 leave13 show6/0");
}

TEST_F(PageStack, HelpRemembersTheSkinPageItWasPressedOn) {
    view->resetToStartPage();
    take();
    command(2002);
    // The topic is the skin name of the page the command came from, not that of page 16, which is
    // current by now.
    EXPECT_EQ(std::u16string(CPQVPage::s_helpTopic), u"Startup");
    EXPECT_EQ(take(), "cmd6:2002 cover6 show16/0f");
}

// Each pass sends 2004 to the top page and pops it, until the root is reached. What follows
// depends on the route: without stops a new navigation starts, with a stop the map page is shown
// in state 2.
TEST_F(PageStack, ReturnToMapPopsOnePagePerPassOfTheLoop) {
    view->resetToStartPage();
    view->showPage(45, 0, nullptr, 0);
    view->showPage(59, 0, nullptr, 0);
    view->showPage(64, 0, nullptr, 0);
    take();
    platform::postMessage(view->handle(), CQVView::kReturnToMapMessage, 2, 0);
    // A single pump is enough for all passes, from page 64 down to the root.
    platform::MessageLoop::current().pump();
    EXPECT_EQ(take(),
              "cmd64:2004 leave64 show59/0 cmd59:2004 leave59 show45/0 cmd45:2004 leave45 show6/0 "
              "new-navigation");
    host.stops = 1;
    platform::postMessage(view->handle(), CQVView::kReturnToMapMessage, 2, 0);
    platform::MessageLoop::current().pump();
    // The root was current already, so it is covered at once and no page is popped.
    EXPECT_EQ(take(), "cover6 show0/2f");
    platform::postMessage(view->handle(), CQVView::kReturnToMapMessage, 2, 0);
    platform::MessageLoop::current().pump();
    EXPECT_EQ(take(), "");  // the map page in state 2 is current already
}

TEST_F(PageStack, TheRootPageFollowsTheLanguageSetting) {
    const struct {
        const char16_t* configured;
        int installed;
        const char* root;
    } cases[] = {{u"", 2, "show70/1f"}, {u"", 1, "show53/1f"}, {u"Polski", 3, "show6/0f"}};
    for (const auto& c : cases) {
        // Each case starts from an empty stack; the leave events of the case before are dropped.
        view->clearStack();
        take();
        host.language = c.configured;
        host.languages = c.installed;
        view->chooseRootPage();
        EXPECT_EQ(take(), c.root) << c.installed;
    }
    EXPECT_EQ(host.saved, u"Polski");  // the one language chosen for the user is stored
}

TEST_F(PageStack, ResizingMarksThePagesOfTheView) {
    view->resetToStartPage();
    // A quiet activation of each page clears its sizing mark, which the next line confirms for
    // page 12. Without that the check after the resize would prove nothing.
    for (int id : {0, 6, 12}) view->getPage(id)->activate(nullptr, nullptr, 1, 1);
    ASSERT_FALSE(view->getPage(12)->needsSizing());
    view->moveWindow(0, 0, 272, 480);
    // Page 12 is not on show, so it is marked to be sized later, while the current page 6 has its
    // new rectangle at once.
    EXPECT_TRUE(view->getPage(12)->needsSizing());
    EXPECT_EQ(view->getPage(6)->windowRect(), (platform::Rect{0, 0, 272, 480}));
}

TEST_F(PageStack, AnEditTapOpensTheKeyboardAndTakesWhatWasTyped) {
    // A player that does nothing keeps the test silent. It is shared by all pages, so it is taken
    // out again at the end.
    CPQVPage::setClickSoundPlayer([](const std::u16string&) {});
    view->resetToStartPage();
    CPEdit edit;
    edit.setText(u"Abc");
    edit.setKeyboardMode(3, u"Ulica");
    page(6).addControl(&edit);
    take();
    page(6).onEditActivated(&edit);
    // The keyboard has its text, title and mode before it is shown, and the start page is covered
    // before that.
    EXPECT_EQ(take(), "cover6 keyboard:Abc/Ulica/3 show41/0f");
    EXPECT_EQ(static_cast<Keyboard&>(page(41)).target_, &edit);
    EXPECT_EQ(std::u16string(edit.getText()), u"Typed");
    edit.setReadOnly(true);
    page(6).onEditActivated(&edit);
    EXPECT_EQ(take(), "");                                                        // a read-only field opens nothing
    // The field is a local variable while the page lives on until TearDown, so the page must not
    // keep a pointer to it.
    page(6).removeControlAt(static_cast<int>(page(6).getControls().size()) - 1);  // the edit, added last
    CPQVPage::setClickSoundPlayer({});
}

TEST_F(PageStack, DestroyingTheViewLeavesTheStackAndDeletesTheListPageLast) {
    std::string traces;
    // The hook is shared and refers to a local string, so it is removed before the test ends, and
    // before TearDown calls destroy() a second time.
    CQVView::setTraceHook([&traces](const std::string& line) { traces += line; });
    view->resetToStartPage();
    view->showPage(12, 0, nullptr, 0);
    take();
    Recorder::deleted.clear();
    view->destroy();
    CQVView::setTraceHook({});
    EXPECT_EQ(take(), "leave12 leave6");
    // The last six characters are the last two pages deleted: the list page, 26, goes after 79
    // instead of taking its turn by number.
    EXPECT_EQ(Recorder::deleted.substr(Recorder::deleted.size() - 6), "79 26 ");
    // An empty slot gets a line of its own, as "null" with its number.
    EXPECT_NE(traces.find("Delete Page null [2]\nDelete Page ItineraryPg [3]\n"), std::string::npos);
    EXPECT_NE(traces.find("Delete Page ListPage [26]\n"), std::string::npos);
}

TEST_F(PageStack, ToolbarButtonsSendTheirCommandsToTheView) {
    view->resetToStartPage();
    view->showPage(12, 0, nullptr, 0);
    take();
    SPToolbarModel model;
    model.init(1, 480, 40, u"", 0);
    // The button covers x from 10 to 70 and y from 2 to 38 within the bar.
    model.addButton(2004, u"", u"", 10, 2, 60, 36);
    CPToolbar& bar = *page(12).findToolbar();
    bar.setModel(&model);
    bar.setRect({0, 232, 480, 272});
    // The tap is given in page coordinates. The bar starts at y = 232, so (30, 250) is (30, 18) in
    // the bar, inside the button.
    bar.onLButtonUp(30, 250);
    EXPECT_EQ(take(), "cmd12:2004 leave12 show6/0");
    // The model is a local variable and the bar outlives it, so the bar must drop its pointer
    // here.
    bar.setModel(nullptr);
}

TEST_F(PageStack, NavigateStopsTheDemonstrationAndReturnsToTheMap) {
    view->resetToStartPage();
    host.demo = true;
    host.stops = 1;
    take();
    command(2025);
    // The return to the map runs through the message loop, so its events come after this pump. The
    // demonstration is stopped before the route is reset.
    platform::MessageLoop::current().pump();
    EXPECT_EQ(take(), "cmd6:2025 stop-demo reset-route cover6 show0/2f");
}

TEST_F(PageStack, TheClockDutyRunsOncePerMinuteWithALiveFix) {
    platform::ManualClock clock;
    // The clock is replaced before this second view is created, so that its timer runs on the
    // manual time.
    platform::setClock(&clock);
    CQVView timed(&host);
    ASSERT_TRUE(timed.create(&screen, {0, 0, 480, 272}));
    take();
    for (int tick = 0; tick < 23; ++tick) {  // five-second ticks from 12:00:05 to 12:01:55
        clock.advance(CQVView::kTimerPeriodMs);
        // The loop runs after every step, so each tick is delivered at its own time and ticks
        // can't pile up.
        platform::MessageLoop::current().pump();
    }
    // 23 ticks of five seconds make 115 seconds, which touch the minutes 12:00 and 12:01: one call
    // for each.
    EXPECT_EQ(take(), "day-night day-night");
    timed.destroy();
    // The clock is a local variable, so it is taken out before it goes away, and after the view
    // that uses it is destroyed.
    platform::setClock(nullptr);
}

TEST_F(PageStack, EmptySlotsHaveNoPage) {
    // The list includes both ends: -1 lies before the first slot and 80 just behind 79, which does
    // hold a page.
    for (int id : {-1, 1, 2, 5, 10, 18, 20, 25, 27, 28, 80}) EXPECT_EQ(view->getPage(id), nullptr) << id;
    EXPECT_NE(view->getPage(79), nullptr);
    EXPECT_EQ(std::u16string(view->getPage(44)->getSkinPageName()), u"MenuNavigationSkip");
}

}  // namespace
}  // namespace device
