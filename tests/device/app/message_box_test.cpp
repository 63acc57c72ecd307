// The skinned message box: its buttons, the answer of each, and a quit while it waits.

#include <gtest/gtest.h>

#include <fstream>

#include "app_device.h"
#include "device/app/message_box.h"
#include "device/ui/skin_manager.h"
#include "platform/window/message_loop.h"

namespace {

using namespace device;

/// A screen with a skin whose message box is 400 x 200: the text on top, Yes at (20, 120) and No at (220, 120),
/// each 160 x 60.
class MessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        kernel::setFlavour(kernel::FlavourKind::device);
        std::ofstream(device.program() / "Skins" / "Skin800x480.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Skin multiplier=\"1\"><Pages><Page name=\"MessageBox\">"
               "<Controls><Control class=\"Static\" name=\"stBackground\"><Position x=\"20\" y=\"20\"/>"
               "<Size cx=\"360\" cy=\"80\"/></Control>"
               "<Control class=\"Button\" name=\"btnButtonLeft\"><Position x=\"20\" y=\"120\"/>"
               "<Size cx=\"160\" cy=\"60\"/></Control>"
               "<Control class=\"Button\" name=\"btnButtonRight\"><Position x=\"220\" y=\"120\"/>"
               "<Size cx=\"160\" cy=\"60\"/></Control></Controls>"
               "<States><State name=\"s0\"><Background name=\"Dark\"/></State></States></Page></Pages>"
               "<Backgrounds><Background name=\"Dark\"><Color r=\"38\" g=\"52\" b=\"78\"/></Background>"
               "</Backgrounds></Skin>\n";
        ASSERT_TRUE(CPSkinManager::createInstance()->loadSkinFile(u"\\Wendar\\Skins\\Skin800x480.xml", u"Skin800x480",
                                                                  800, 480));
        ASSERT_TRUE(screen.create(nullptr, {0, 0, 800, 480}));
    }
    void TearDown() override {
        screen.destroy();
        CPSkinManager::destroyInstance();
    }

    /// Queues a tap at a point of the box, for its modal loop to take.
    static void tap(const CPMessageBox& box, std::int32_t x, std::int32_t y) {
        platform::postMessage(box.handle(), platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::makeLParam(x, y));
        platform::postMessage(box.handle(), platform::WM_LBUTTONUP, 0, platform::makeLParam(x, y));
    }

    apptest::AppDevice device;
    platform::Window screen;
};

TEST_F(MessageBox, EachButtonGivesItsAnswer) {
    const struct {
        std::uint32_t type;
        std::int32_t x;
        int answer;
    } cases[] = {
        {platform::MB_YESNO, 100, platform::IDYES},
        {platform::MB_YESNO, 300, platform::IDNO},
        {0x34, 300, platform::IDNO},             // yes/no with an icon
        {platform::MB_OK, 200, platform::IDOK},  // the one button stands where the two meet
    };
    for (const auto& c : cases) {
        CPMessageBox box(c.type, &screen);
        ASSERT_TRUE(box.isCreated());
        EXPECT_EQ(box.windowRect(), (platform::Rect{200, 140, 600, 340})) << "centred over the screen";
        tap(box, c.x, 150);
        EXPECT_EQ(box.doModal(), c.answer) << c.type << " at " << c.x;
        EXPECT_FALSE(box.isVisible());
    }
}

TEST_F(MessageBox, TapsOutsideTheBoxAreDropped) {
    struct Counting : platform::Window {
        platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override {
            taps += message == platform::WM_LBUTTONUP;
            return Window::windowProc(message, wParam, lParam);
        }
        int taps = 0;
    } below;
    ASSERT_TRUE(below.create(&screen, {0, 0, 800, 480}));
    CPMessageBox box(platform::MB_YESNO, &screen);
    platform::postMessage(below.handle(), platform::WM_LBUTTONUP, 0, platform::makeLParam(10, 10));
    tap(box, 300, 150);
    EXPECT_EQ(box.doModal(), platform::IDNO);
    EXPECT_EQ(below.taps, 0);
    platform::postMessage(below.handle(), platform::WM_LBUTTONUP, 0, platform::makeLParam(10, 10));
    platform::MessageLoop::current().pump();
    EXPECT_EQ(below.taps, 1) << "once the box is gone taps arrive again";
}

TEST_F(MessageBox, AQuitWhileItWaitsAnswersNoAndStaysQueued) {
    CPMessageBox box(platform::MB_YESNO, &screen);
    platform::MessageLoop::postQuitMessage(3);
    EXPECT_EQ(box.doModal(), platform::IDNO);
    platform::Message message;
    EXPECT_FALSE(platform::MessageLoop::current().getMessage(message));
    EXPECT_EQ(message.wParam, 3u);
}

}  // namespace
