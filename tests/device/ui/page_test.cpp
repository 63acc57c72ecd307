// A page's states take their bottom bar and background from the skin page of
// the page's name.

#include "device/ui/image_cache.h"
#include "device/ui/page_view.h"
#include "device/ui/skin_manager.h"

#include "platform/audio/beep.h"
#include "platform/os/path.h"
#include "platform/window/message_loop.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace device {
namespace {

// Builds a 300x40 bar with one button for each name, 20 wide and set 25 apart, then adds a button
// without a name. Names go into the XML unescaped, so they must be plain words.
std::string bar(const std::vector<std::string>& names) {
    std::string xml = "<Bar name=\"Long\"><Size cx=\"300\" cy=\"40\"/><Controls>";
    int x = 0;
    for (const auto& name : names) {
        xml += "<Control class=\"Button\" name=\"" + name + "\"><Position x=\"" + std::to_string(x) +
               "\" y=\"2\"/><Size cx=\"20\" cy=\"30\"/></Control>";
        x += 25;
    }
    return xml + "<Control class=\"Button\"/></Controls></Bar>";
}

class Pages : public ::testing::Test {
protected:
    void SetUp() override {
        // Page "Long" has one state with a bar and a background and one with neither; "Map0" has a
        // single state with the bar. No pictures are named, so no image files are needed.
        const std::string xml =
            "<Skin><Toolbars>" +
            bar({"Help", "Back", "Frobnicate", "RouteAccept", "Save", "Search", "Route", "Accept", "Choose", "Open",
                 "Manage", "Export", "Import"}) +
            "</Toolbars><Backgrounds><Background name=\"Grey\"><Color r=\"9\" g=\"9\" b=\"9\"/></Background>"
            "</Backgrounds><Pages><P name=\"Long\"><States><State><Toolbar name=\"Long\"/><Background name=\"Grey\"/>"
            "</State><State/></States></P><P name=\"Map0\"><States><State><Toolbar name=\"Long\"/></State></States>"
            "</P></Pages></Skin>";
        std::ofstream(folder / "Skin480x272.xml") << xml;
        setScreenClientSize(480, 272);
        ASSERT_TRUE(
            CPSkinManager::createInstance()->loadSkins(platform::paths().fromHost(folder.path()).c_str(), 480, 272));
        ASSERT_TRUE(screen.create(nullptr, {0, 0, 480, 272}));
    }
    // The window goes first, then the shared skin manager and screen size are reset for other
    // tests.
    void TearDown() override {
        screen.destroy();
        CPSkinManager::destroyInstance();
        setScreenClientSize(0, 0);
    }

    testsupport::TempFolder folder;
    platform::Window screen;
};

TEST_F(Pages, AStateBarKeepsItsFirstTenKnownButtonsInOrder) {
    CPQVPage page;
    page.setSkinPageName(u"Long");
    ASSERT_EQ(page.createPageWindow(u"CPQVPage", CPQVPage::kStyleChild, {0, 0, 480, 272}, &screen, 1234), 1);
    ASSERT_EQ(page.countStates(), 2);
    CPPageState* state = page.getStateToolbar(0);
    ASSERT_NE(state, nullptr);
    const SPToolbarModel& model = *state->getToolbarModel();
    // An ASSERT, since the loop below reads ten entries. Thirteen names go in: "Frobnicate" is
    // unknown and takes no place, and "Export" and "Import" come after the tenth known one.
    ASSERT_EQ(model.buttonCount, 10);
    const std::int32_t expected[] = {2002, 2004, 2005, 2008, 2009, 2013, 2014, 2015, 2016, 2018};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(model.commandIds[i], expected[i]) << i;
    // "RouteAccept" is the fourth name, so its x is 3 * 25 = 75, although it has index 2 in the
    // model.
    EXPECT_EQ(model.geometry[2].x, 75);  // "RouteAccept" keeps its own place after the unknown name
    EXPECT_EQ(state->stateIndex, 0);
    EXPECT_EQ(page.getStateToolbar(0), state);  // made once

    // The second state names no bar: an empty model.
    EXPECT_EQ(page.getStateToolbar(1)->getToolbarModel()->width, 0);
    // The page has two states, so index 2 is just past the end and gives null.
    EXPECT_EQ(page.getStateToolbar(2), nullptr);

    // The toolbar has to exist before the state is set, because setting the state is what gives it
    // the model and its place.
    page.ensureToolbar();
    page.setState(0);
    CPToolbar* toolbar = page.findToolbar();
    ASSERT_NE(toolbar, nullptr);
    // Full page width, and the skin's height of 40 at the bottom: 272 - 40 = 232.
    EXPECT_EQ(toolbar->getRect(), (platform::Rect{0, 232, 480, 272}));
    // The reference was taken before setState(), so the shift is written into this same model:
    // (480 - 300) / 2.
    EXPECT_EQ(model.geometry[0].shift, 90);  // a 300-pixel bar on a 480-pixel page
    EXPECT_TRUE(toolbar->isVisible());
    page.destroy();
}

TEST_F(Pages, APageWithoutASkinPageHasNoStates) {
    CPQVPage page;
    // No skin page name is set here, yet the window is still created.
    ASSERT_EQ(page.createPageWindow(u"CPQVPage", CPQVPage::kStyleChild, {0, 0, 480, 272}, &screen, 1234), 1);
    EXPECT_EQ(page.countStates(), 0);
    for (int index : {-1, 0, 1}) EXPECT_EQ(page.getStateToolbar(index), nullptr);
    page.ensureToolbar();
    EXPECT_EQ(page.setState(-1), -1);
    EXPECT_EQ(page.getState(), -1);
    page.setState(0);
    EXPECT_EQ(page.findToolbar()->getModel(), nullptr);  // nothing laid out
    page.destroy();
}

TEST_F(Pages, TheMapPagesBarStaysHiddenWhileTheMapIsNotActive) {
    // Made without a host and without a factory; the view still has a page in slot 0.
    CQVView view;
    ASSERT_TRUE(view.create(&screen, {0, 0, 480, 272}));
    view.createPages();
    CPQVPage& map = *view.getPage(0);
    map.setState(0);
    // The bar has its model, so it is hidden because the map is not active and not for lack of
    // content.
    ASSERT_NE(map.findToolbar()->getModel(), nullptr);
    EXPECT_FALSE(map.findToolbar()->isVisible());
    view.showMapPage(0, 0);
    EXPECT_TRUE(map.isActive());
    view.destroy();
    platform::MessageLoop::current().pump();
}

}  // namespace
}  // namespace device

namespace device {
namespace {

// The search for Btn.wav happens once and its result is kept for all pages, whether the file was
// found or not, until resetClickSound() is called.
TEST(ClickSound, PlaysBtnWavOrBeepsAndLooksOnlyOnce) {
    testsupport::TempFolder folder;
    CPImageCache::instance().setProgramFolder(platform::paths().fromHost(folder.path()));
    int beeps = 0;
    // Counts the beeps and hands back an output that just records, so the test makes no sound.
    platform::setBeepOutput([&beeps] {
        ++beeps;
        return std::unique_ptr<platform::WaveOut>(new platform::RecordingWaveOut());
    });
    std::vector<std::u16string> played;
    CPQVPage::setClickSoundPlayer([&played](const std::u16string& path) { played.push_back(path); });
    // Forgets what an earlier test may have found, so the search starts in this folder.
    CPQVPage::resetClickSound();
    CPQVPage page;
    page.playClickSound();
    // The file needs no real sound in it, since the player above just notes the path.
    std::ofstream(folder / "Btn.wav") << "RIFF";
    page.playClickSound();  // the folder is not searched again
    EXPECT_EQ(beeps, 2);
    EXPECT_TRUE(played.empty());
    // After the reset the folder is searched again and the file is found, so it is played and the
    // beep count stays at 2.
    CPQVPage::resetClickSound();
    page.playClickSound();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], platform::paths().fromHost(folder.path()) + u"\\Btn.wav");
    // Both callbacks refer to local variables of this test, so they are removed before it returns.
    // The second reset drops the path into the temporary folder.
    CPQVPage::setClickSoundPlayer({});
    CPQVPage::resetClickSound();
    platform::setBeepOutput({});
    CPImageCache::instance().setProgramFolder({});
}

}  // namespace
}  // namespace device
