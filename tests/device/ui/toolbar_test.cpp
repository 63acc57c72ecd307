// The toolbar draws its state's buttons, shows the pressed look under the
// stylus and sends the command of the button the stylus is released over.

#include "device/ui/toolbar.h"
#include "pictures.h"

#include "platform/gfx/device_context.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace device {
namespace {

using platform::rgb;

/// The buttons' pictures: "a" and "b", each with its pressed look.
struct ButtonPictures : Pictures {
    ButtonPictures() {
        bitmaps[u"a"] = strip(40, 30, {rgb(200, 0, 0)});
        bitmaps[u"a+"] = strip(40, 30, {rgb(100, 0, 0)});
        bitmaps[u"b"] = strip(40, 30, {rgb(0, 200, 0)});
        bitmaps[u"b+"] = strip(40, 30, {rgb(0, 100, 0)});
    }
};

/// The page view's window: writes down the commands it receives.
class View : public platform::Window {
public:
    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override {
        if (message == platform::WM_COMMAND) commands.push_back(static_cast<int>(wParam));
        return defWindowProc(message, wParam, lParam);
    }
    std::vector<int> commands;
};

class Toolbar : public ::testing::Test {
protected:
    void SetUp() override {
        view.create(nullptr, {0, 0, 10, 10}, u"view", false);
        page.create(nullptr, {0, 0, 480, 100}, u"page", false);
        CPToolbar::setCommandWindow(&view);
        // A bar designed 240 wide: two buttons, both carrying command 2004 on the second.
        model.init(3, 240, 40, nullptr, rgb(0, 0, 80));
        model.addButton(2000, u"a", u"a+", 10, 5, 40, 30);
        model.addButton(2004, u"b", u"b+", 60, 5, 40, 30);
        model.addButton(2004, u"a", u"a+", 110, 5, 40, 30);
        bar.setModel(&model);
        bar.setRect({0, 60, 480, 100});
    }
    void TearDown() override {
        CPToolbar::setCommandWindow(nullptr);
        page.destroy();
        view.destroy();
    }
    platform::Color onPage(int x, int y) { return page.getDC()->getPixel(x, y); }

    ButtonPictures pictures;
    View view;
    platform::Window page;
    SPToolbarModel model;
    CPToolbar bar{&page};
};

TEST_F(Toolbar, TheDesignedBarIsCentredOnAWiderPage) {
    EXPECT_EQ(model.geometry[0].shift, 120);
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 480, 100));
    bar.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(120 + 10 + 20, 60 + 20), rgb(200, 0, 0));
    EXPECT_EQ(dc->getPixel(120 + 60 + 20, 60 + 20), rgb(0, 200, 0));
    EXPECT_EQ(dc->getPixel(5, 62), rgb(0, 0, 80));
    EXPECT_EQ(pictures.held, 0);
}

TEST_F(Toolbar, AReleaseSendsTheCommandOfTheButtonUnderIt) {
    bar.onLButtonDown(120 + 30, 80);
    EXPECT_EQ(onPage(150, 80), rgb(100, 0, 0));  // pressed look, straight on the page
    bar.onLButtonUp(120 + 80, 80);
    EXPECT_EQ(view.commands, (std::vector<int>{2004}));
    EXPECT_EQ(onPage(150, 80), rgb(100, 0, 0));  // stays until the bar is drawn again
    EXPECT_EQ(onPage(200, 80), rgb(0, 200, 0));
    bar.onLButtonUp(5, 80);
    EXPECT_EQ(view.commands.size(), 1u);
    EXPECT_EQ(pictures.held, 0);
}

TEST_F(Toolbar, DisablingACommandHidesOnlyItsFirstButton) {
    bar.setCommandEnabled(2004, false);
    bar.setCommandEnabled(2004, false);
    EXPECT_EQ(model.enabled[1], 0);
    EXPECT_EQ(model.enabled[2], 1);
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 480, 100));
    bar.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(120 + 80, 80), rgb(0, 0, 80));
    bar.onLButtonUp(120 + 80, 80);
    bar.onLButtonUp(120 + 130, 80);
    EXPECT_EQ(view.commands, (std::vector<int>{2004}));  // from the third button
    bar.setCommandEnabled(2004, true);
    EXPECT_EQ(model.enabled[1], 1);
}

TEST_F(Toolbar, AModelOfNoWidthHidesTheBar) {
    SPToolbarModel empty;
    empty.init(0, 0, 0, nullptr, 0);
    bar.setModel(&empty);
    EXPECT_FALSE(bar.isVisible());
    bar.setModel(&model);
    EXPECT_TRUE(bar.isVisible());
    for (int i = 0; i < 7; ++i) model.addButton(1, nullptr, nullptr, 0, 0, 1, 1);
    EXPECT_FALSE(model.addButton(1, nullptr, nullptr, 0, 0, 1, 1));
    EXPECT_EQ(model.buttonCount, SPToolbarModel::kMaxButtons);
}

}  // namespace
}  // namespace device
