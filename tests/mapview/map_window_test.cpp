// The map window: input routed to the current command with map points, the messages it keeps to itself, its
// listeners, the scale text, the view history and the scale limits of its document.
#include <gtest/gtest.h>

#include "canvas.h"
#include "mapview/view/display_ic.h"
#include "mapview/view/gp_doc.h"
#include "mapview/window/gp_wnd.h"
#include "mapview/window/layers.h"
#include "mapview/window/scale_slider.h"
#include "platform/window/clipboard.h"
#include "platform/window/message_loop.h"
#include "styling/pdc.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::HRESULT;
using base::SPDPoint;
using base::SPDRect;
using mapview::CPGPPoint;
using mapview::CPGPRect;
using mapview::CPGPWnd;

/// A document of the map square 0..20000 whose passes paint (below the scale text) the map, label and screen layers in
/// colours of their own and count themselves.
class Document : public mapview::CPGPDoc {
public:
    // Each of the three passes fills its own 10 by 10 square, side by side at y 60 to 69, so the
    // pixels (5, 65), (15, 65) and (25, 65) tell which passes reached a canvas. Moving or widening
    // a square breaks the pixel checks of the draw and clipboard tests.
    HRESULT drawObjects(mapview::CPGP*, styling::CPDC* dc, const SPDRect&, std::int32_t scale, std::int32_t) override {
        ++maps;
        lastScale = scale;
        dc->fillSolidRect(0, 60, 10, 10, platform::rgb(0, 200, 0));
        return base::S_OK;
    }
    HRESULT drawLabels(mapview::CPGP*, styling::CPDC* dc, const SPDRect&, std::int32_t, std::int32_t) override {
        ++labels;
        dc->fillSolidRect(10, 60, 10, 10, platform::rgb(0, 0, 200));
        return base::S_OK;
    }
    HRESULT drawOverlay(mapview::CPGP*, styling::CPDC* dc, const SPDRect&, std::int32_t) override {
        ++overlays;
        dc->fillSolidRect(20, 60, 10, 10, platform::rgb(200, 0, 0));
        return base::S_OK;
    }
    // The rectangle is set as left, top, right, bottom, and the top is the larger number because
    // map y grows upwards. The scale limits that the tests read from the window depend on this
    // extent.
    HRESULT getExtent(SPDRect& out) override {
        out.set(0, 20000, 20000, 0);
        return base::S_OK;
    }
    // The counts run on for the life of the document and are not reset between draws, so a test
    // compares running totals: a second draw that reuses the map layer leaves maps at 1.
    int maps = 0, labels = 0, overlays = 0;
    std::int32_t lastScale = 0;
};

/// Records what reached it; consumes the left button.
class Recorder : public mapview::CPCommandSubscriber {
public:
    // Answers 1 as if it had consumed the move, which lets the first test show that the window
    // still answers 0 for it.
    std::intptr_t onMouseMove(std::uint32_t, const SPDPoint& p, const CPGPPoint&) override {
        heard.push_back("move");
        last = p;
        return 1;
    }
    // Moves and left presses share the one stored point, so a test has to read it before it sends
    // the next mouse message.
    std::intptr_t onLButtonDown(std::uint32_t, const SPDPoint& p, const CPGPPoint&) override {
        heard.push_back("left");
        last = p;
        return 1;
    }
    // The entry is called "other" because the first test expects a middle button press to end up
    // here as well.
    std::intptr_t onRButtonDown(std::uint32_t, const SPDPoint&, const CPGPPoint&) override {
        heard.push_back("other");
        return 0;
    }
    // Key and repeat count go into the text as numbers: 'A' with a count of 3 is recorded as "key
    // 65 x3".
    std::intptr_t onKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t) override {
        heard.push_back("key " + std::to_string(key) + " x" + std::to_string(repeat));
        return 0;
    }
    std::vector<std::string> heard;
    SPDPoint last;
};

// Gives each test a 200 by 100 pixel window on a map area of 2000 by 1000 units, so one pixel is
// 10 units. The expected coordinates in the tests follow from that ratio.
class MapWindow : public ::testing::Test {
protected:
    // Creates the window, attaches the document, then sizes the view and sets its rectangle. The
    // two ASSERT lines end the setup on failure, and googletest then skips the test body, so no
    // test runs on a window that was not made.
    void SetUp() override {
        // The button state is the mouse's, shared by every window: a test that
        // ended with the button held must not start this one pressed.
        mapview::setLeftButtonDown(false);
        ASSERT_EQ(window.create(nullptr, CPGPRect(0, 0, 200, 100), false), base::S_OK);
        ASSERT_EQ(window.attachDocument(&doc), base::S_OK);
        const CPGPRect client(0, 0, 200, 100);
        base::ignoreResult(window.getView()->resize(mapview::getDisplayIC(), 200, 100),
                           "setup: the checks that follow see what it did");
        // Fits map x 0 to 2000 and y 0 to 1000 to the client area without rotation. Pixel y runs
        // down and map y runs up, so the top pixel row is at map y 1000.
        base::ignoreResult(window.getView()->setView(client, mapRect(0, 0, 2000, 1000), 0.0, nullptr, &client),
                           "setup: the checks that follow see what it did");
    }
    // Takes left, bottom, right, top, whereas set() wants left, top, right, bottom; the two
    // vertical values change places here. For example mapRect(0, 0, 2000, 1000) gives top 1000 and
    // bottom 0.
    static SPDRect mapRect(double l, double b, double r, double t) {
        SPDRect out;
        out.set(l, t, r, b);
        return out;
    }
    // Calls the window procedure directly, without the message queue, so the message has been
    // handled on return and the result is the window's own answer. Tests that need a queued
    // message use postMessage instead.
    platform::LResult send(std::uint32_t message, platform::WParam w = 0, platform::LParam l = 0) {
        return window.windowProc(message, w, l);
    }

    // Declared before the window and so destroyed after it: the window can still reach its
    // document while it is torn down.
    Document doc;
    CPGPWnd window;
};

TEST_F(MapWindow, TheCommandHearsTheMouseInMapUnitsButAMoveAlwaysGoesOn) {
    Recorder command;
    base::ignoreResult(window.setCommand(&command), "setup: the checks that follow see what it did");
    // Pixel (50, 25) at 10 units a pixel is map x 50 * 10 = 500 and map y 1000 - 25 * 10 = 750.
    // The answer 1 is the recorder's own, passed back by the window.
    EXPECT_EQ(send(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, platform::makeLParam(50, 25)), 1);
    EXPECT_DOUBLE_EQ(command.last.x, 500.0);
    EXPECT_DOUBLE_EQ(command.last.y, 750.0);
    EXPECT_EQ(send(platform::WM_MOUSEMOVE, 0, platform::makeLParam(10, 10)), 0) << "the window handled the move";
    EXPECT_EQ(send(platform::WM_MBUTTONDOWN, 0, 0), 0);
    // The low word of the last parameter of a key message is its repeat count, hence the "x3"
    // expected below.
    send(platform::WM_KEYDOWN, 'A', 3);
    EXPECT_EQ(command.heard, (std::vector<std::string>{"left", "move", "other", "key 65 x3"}));
    EXPECT_EQ(window.releaseCommand(nullptr), base::E_FAIL);
    // The recorder is a local of this test while the window belongs to the fixture and outlives
    // it, so the command has to be released before the test returns. The refused release of a null
    // pointer just above must have left it in place.
    EXPECT_EQ(window.releaseCommand(&command), base::S_OK);
}

TEST(MapWindowLife, AWindowDestroyedBeforeItIsDeletedLeavesItsDocument) {
    auto doc = std::make_unique<Document>();
    auto window = std::make_unique<CPGPWnd>();
    ASSERT_EQ(window->create(nullptr, CPGPRect(0, 0, 50, 50), false), base::S_OK);
    ASSERT_EQ(window->attachDocument(doc.get()), base::S_OK);
    ASSERT_EQ(doc->getWindows().getCount(), 1);
    // Destroying the platform window and deleting the object are separate steps. The count is
    // checked after both, so the document must hold no entry for the window once the object is
    // gone, whichever step removed it.
    window->destroy();
    window.reset();
    EXPECT_EQ(doc->getWindows().getCount(), 0);
}

TEST_F(MapWindow, UserMessagesAndTheWheelStayInTheWindow) {
    Recorder command;
    base::ignoreResult(window.setCommand(&command), "setup: the checks that follow see what it did");
    // The sum lies in the range for private messages, which the window answers with 0 and does not
    // show to the command.
    EXPECT_EQ(send(platform::WM_USER + 5, 1, 2), 0);
    EXPECT_EQ(send(mapview::kWmMouseWheel, 0, 0), 1);
    // With Shift held the wheel message is answered 0 instead of 1, but it still must not reach
    // the command.
    EXPECT_EQ(send(mapview::kWmMouseWheel, platform::MK_SHIFT, 0), 0);
    EXPECT_TRUE(command.heard.empty());
    base::ignoreResult(window.releaseCommand(&command), "setup: the checks that follow see what it did");
}

TEST_F(MapWindow, TheSlidersNotificationsAndScrollsGoToTheSliderAndOthersPassOn) {
    window.showScaleSlider(true);
    mapview::CPScaleSliderCtrl* slider = window.getSlider();
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(slider->window(), nullptr);
    // Scroll messages and notifications name their sender by window handle, and the window
    // compares it to decide whether the slider is meant. The copy kept here still names the slider
    // after it has been hidden.
    const platform::WindowHandle own = slider->window()->handle();
    // Starts from a known position, so that the 1234 read back can have come from the message
    // alone.
    slider->setTrackPos(0);
    // The low word carries the scroll code and the high word the position, so 1234 is shifted up
    // by 16 bits.
    send(platform::WM_HSCROLL, mapview::kSliderThumbTrack | (1234u << 16), static_cast<platform::LParam>(own));
    EXPECT_EQ(slider->getTrackPos(), 1234);
    send(platform::WM_HSCROLL, mapview::kSliderThumbTrack | (99u << 16), 0);
    EXPECT_EQ(slider->getTrackPos(), 1234) << "another window's scroll is not the slider's";

    // The message carries a pointer to this header. A local is enough because send() returns after
    // the message has been handled.
    mapview::SPNotifyHeader cursor{own, 0, mapview::kNmSetCursor};
    EXPECT_EQ(send(mapview::kWmNotify, 0, reinterpret_cast<platform::LParam>(&cursor)), 1);
    // Same code but the map window's own handle as sender: the answer 0 shows that the sender
    // decides, not the code alone.
    mapview::SPNotifyHeader other{window.handle(), 0, mapview::kNmSetCursor};
    EXPECT_EQ(send(mapview::kWmNotify, 0, reinterpret_cast<platform::LParam>(&other)), 0);
    window.showScaleSlider(false);
    EXPECT_EQ(send(mapview::kWmNotify, 0, reinterpret_cast<platform::LParam>(&cursor)), 0)
        << "a hidden slider is not asked";
}

TEST_F(MapWindow, MessagesReachTheMapWindowByItsHandleAndTheActiveOneIsFound) {
    // The static procedure is given just a handle and has to find the map window object from it;
    // the answers match those of a direct call to the window.
    EXPECT_EQ(CPGPWnd::staticWindowProc(window.handle(), mapview::kWmMouseWheel, 0, 0), 1);
    EXPECT_EQ(CPGPWnd::staticWindowProc(window.handle(), platform::WM_USER + 1, 0, 0), 0);
    EXPECT_EQ(CPGPWnd::staticWindowProc(0, mapview::kWmMouseWheel, 0, 0), 0) << "no window, no answer";
    window.setFocus();
    EXPECT_EQ(CPGPWnd::getActiveMapWindow(), &window);
    // An ordinary platform window, not a map window. When it takes the focus, the search for the
    // active map window must give null and not the map window that had the focus before.
    platform::Window plain;
    ASSERT_TRUE(plain.create(nullptr, {0, 0, 10, 10}, u"", false));
    plain.setFocus();
    EXPECT_EQ(CPGPWnd::getActiveMapWindow(), nullptr);
    plain.destroy();
}

TEST_F(MapWindow, ARemovedListenerGoesOnceAndAnUnknownOneIsRefused) {
    mapview::CPViewListener a, b;
    base::ignoreResult(window.addViewListener(&a), "setup: the checks that follow see what it did");
    base::ignoreResult(window.addViewListener(&b), "setup: the checks that follow see what it did");
    // The same listener is added a second time on purpose for the count: duplicates are kept, so
    // the list is now a, b, a.
    base::ignoreResult(window.addViewListener(&a), "setup: the checks that follow see what it did");
    // Removes one entry, the earliest match, and leaves the later one: a, b, a becomes b, a.
    // Removing all matches would leave a count of 1.
    EXPECT_EQ(window.removeViewListener(&a), base::S_OK);
    std::int32_t n = 0;
    base::ignoreResult(window.getViewListenerCount(&n), "setup: the checks that follow see what it did");
    ASSERT_EQ(n, 2);
    EXPECT_EQ(window.getViewListener(0), &b);
    EXPECT_EQ(window.getViewListener(1), &a);
    mapview::CPViewListener stranger;
    EXPECT_EQ(window.removeViewListener(&stranger), base::E_FAIL);
}

TEST(MapWindowDocument, AWindowAndItsDocumentMayGoInEitherOrder) {
    auto doc = std::make_unique<Document>();
    auto window = std::make_unique<CPGPWnd>();
    // Attached before the platform window exists. The document has to remember the window object
    // itself, so that a refresh after create() reaches it.
    base::ignoreResult(window->attachDocument(doc.get()), "setup: the checks that follow see what it did");
    ASSERT_EQ(window->create(nullptr, CPGPRect(0, 0, 50, 50), false), base::S_OK);
    EXPECT_EQ(doc->refreshWindows(), base::S_OK);
    EXPECT_TRUE(window->hasUpdate()) << "a window attached before it was created is refreshed too";
    window.reset();
    // Refreshing walks the document's windows, so an entry left behind by the deleted window would
    // be used here.
    EXPECT_EQ(doc->refreshWindows(), base::S_OK) << "the document no longer knows the window";

    window = std::make_unique<CPGPWnd>();
    ASSERT_EQ(window->create(nullptr, CPGPRect(0, 0, 50, 50), false), base::S_OK);
    base::ignoreResult(window->attachDocument(doc.get()), "setup: the checks that follow see what it did");
    // Now the document goes first. The window must drop its pointer to it, and a question that
    // needs a document, such as the current scale, is answered with 0.
    doc.reset();
    EXPECT_EQ(window->getDocument(), nullptr);
    EXPECT_EQ(window->getCurrentScale(nullptr), 0u);
}

TEST_F(MapWindow, DrawingStopsWhenALeftButtonPressIsQueuedForTheWindow) {
    EXPECT_TRUE(doc.continueDrawing(window.getHwnd()));
    // Posted, not sent: the press waits in the queue and the window has not handled it yet.
    // Drawing must already stop at this point, so continueDrawing has to look at the queue as well
    // as at the button state.
    platform::postMessage(window.getHwnd(), platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, 0);
    EXPECT_FALSE(doc.continueDrawing(window.getHwnd()));
    // Delivers the press, which takes it out of the queue; from here on the shared button state is
    // what holds drawing back.
    platform::MessageLoop::current().pump();
    EXPECT_TRUE(mapview::isLeftButtonDown()) << "the press reached the window";
    EXPECT_FALSE(doc.continueDrawing(window.getHwnd())) << "while the button is held";
    // Releasing the button clears the shared state, and with nothing queued drawing may go on.
    send(platform::WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(doc.continueDrawing(window.getHwnd()));
}

// Larger scales keep three leading digits, as 1234567 gives 1230000. Smaller ones go to the
// nearest 500: 12345 / 500 is 24.69, rounded to 25, which gives 12500. By the same rule 100 comes
// out as 0.
TEST(MapWindowText, TheScaleTextKeepsTheLeadingDigitsAndRoundsSmallScalesTo500) {
    struct Case {
        std::uint32_t scale, shown;
    };
    for (const Case c :
         {Case{123456, 123000}, Case{12345, 12500}, Case{2780, 3000}, Case{1234567, 1230000}, Case{100, 0}})
        EXPECT_EQ(CPGPWnd::scaleTextValue(c.scale), c.shown) << c.scale;
}

// Covers the values that rounding to 500 would turn into 0: 244 becomes 240 and 98 becomes 100,
// while 7 stays 7 and does not become 10. From 250 on, half of 500, the coarser rounding applies
// and gives 500.
TEST(MapWindowText, TheScaleTextOfTheLargestScalesIsTheScaleToTheNearestTen) {
    struct Case {
        std::uint32_t scale, shown;
    };
    for (const Case c :
         {Case{197, 200}, Case{98, 100}, Case{244, 240}, Case{7, 7}, Case{0, 0}, Case{250, 500}, Case{12345, 12500}})
        EXPECT_EQ(CPGPWnd::shownScaleValue(c.scale), c.shown) << c.scale;
}

TEST_F(MapWindow, ADrawComposesTheThreeLayersAndRedrawsOnlyTheScreenLayerWhenNothingChanged) {
    mapviewtest::Canvas screen(200, 100);
    window.draw(&screen.dc);
    EXPECT_EQ(doc.maps, 1);
    EXPECT_EQ(doc.labels, 1);
    EXPECT_EQ(doc.overlays, 1);
    EXPECT_EQ(screen.at(5, 65), platform::rgb(0, 200, 0));
    EXPECT_EQ(screen.at(15, 65), platform::rgb(0, 0, 200));
    EXPECT_EQ(screen.at(25, 65), platform::rgb(200, 0, 0));
    // Drawing must not mark the document as changed.
    EXPECT_FALSE(doc.isModified());

    window.draw(&screen.dc);
    EXPECT_EQ(doc.maps, 1) << "the map layer is kept";
    EXPECT_EQ(doc.labels, 1);
    EXPECT_EQ(doc.overlays, 2);

    window.setOverlaysSuspended(true);
    // Without this the kept map layer would be reused and the count could not rise to 2, so the
    // suspended draw would show nothing about which passes run.
    base::ignoreResult(window.getView()->getLayers()->setDirty(true, mapview::kMapLayer),
                       "setup: the checks that follow see what it did");
    // A fresh canvas, since the first one still carries the red square of the earlier draws.
    mapviewtest::Canvas suspended(200, 100);
    window.draw(&suspended.dc);
    EXPECT_EQ(doc.maps, 2);
    EXPECT_EQ(doc.labels, 1) << "no labels while the overlays are suspended";
    EXPECT_NE(suspended.at(25, 65), platform::rgb(200, 0, 0)) << "only the map layer shows";
    // The skipped labels stay marked as outdated, so a later draw with overlays can tell that they
    // are still to be painted.
    EXPECT_TRUE(window.getView()->getLayers()->isDirty(mapview::kLabelLayer));
}

TEST_F(MapWindow, TheHistoryGoesBackAndForwardWithoutRecordingItsOwnSteps) {
    // Comes before the first zoom change, so that the starting view is there to go back to.
    window.setHistoryEnabled(true, true);
    const double first = window.getZoom();
    base::ignoreResult(window.setZoom(first * 2, true), "setup: the checks that follow see what it did");
    // Read back instead of assumed to be twice the first, because the window may settle on a
    // different zoom than the one asked for.
    const double second = window.getZoom();
    ASSERT_NE(first, second);
    EXPECT_TRUE(window.canGoBack());
    window.goBack();
    EXPECT_DOUBLE_EQ(window.getZoom(), first);
    EXPECT_TRUE(window.canGoForward());
    window.goForward();
    EXPECT_DOUBLE_EQ(window.getZoom(), second);
    // The step forward reached the newest view. Had the steps themselves been recorded as new
    // views, the ends of the history would not match these answers.
    EXPECT_FALSE(window.canGoForward());
}

TEST_F(MapWindow, TheViewStateRecordBringsTheViewBack) {
    base::ignoreResult(window.setZoom(window.getZoom() * 3, true), "setup: the checks that follow see what it did");
    SPDRect before;
    base::ignoreResult(window.getVisibleWorldRect(before), "setup: the checks that follow see what it did");
    mapview::SPViewStateRecord record;
    // The flag gives the direction: true fills the record from the window, false further down
    // applies the record to the window.
    window.exchangeViewState(record, true);
    // Moves the view well away from the recorded one, so that the comparison below can pass just
    // through the record.
    base::ignoreResult(window.setZoom(window.getZoom() / 7, true), "setup: the checks that follow see what it did");
    window.exchangeViewState(record, false);
    SPDRect after;
    base::ignoreResult(window.getVisibleWorldRect(after), "setup: the checks that follow see what it did");
    EXPECT_NEAR(after.left, before.left, 1e-6);
    EXPECT_NEAR(after.right, before.right, 1e-6);
    EXPECT_NEAR(after.top, before.top, 1e-6);
    EXPECT_NEAR(after.bottom, before.bottom, 1e-6);
}

TEST_F(MapWindow, AScaleSetIsTheScaleReadBack) {
    // A screen metre is not a whole number of pixels; the scale set must still read back as itself, or a view asked
    // for at a band's end is drawn with the next band's styles.
    const std::uint32_t min = window.getMinScale(), max = window.getMaxScale();
    for (const std::uint32_t asked : {min, 10000u, 50000u, 200000u, max}) {
        // The limits come from the document, so a fixed value outside them is passed over; the two
        // limits themselves are tried as well.
        if (asked < min || asked > max) continue;
        ASSERT_EQ(window.setScale(asked, nullptr), base::S_OK);
        // Compared exactly, without a tolerance: being off by one is already a failure.
        EXPECT_EQ(window.getCurrentScale(nullptr), asked);
    }
}

TEST_F(MapWindow, ZoomingToARectangleStaysWithinTheScaleListOfTheDocument) {
    // The built-in list runs from 7500 to the whole view of the data.
    ASSERT_EQ(window.getMinScale(), 7500u);
    // One map unit square, which would need a far larger scale than the list allows. The zoom has
    // to stop at 7500, with 1 percent or 75 either way tolerated, and still centre on x 1000.5.
    const SPDRect tiny = mapRect(1000, 500, 1001, 501);
    base::ignoreResult(window.zoomToWorldRect(tiny), "setup: the checks that follow see what it did");
    EXPECT_NEAR(window.getCurrentScale(nullptr), 7500.0, 7500 * 0.01);
    SPDRect visible;
    base::ignoreResult(window.getVisibleWorldRect(visible), "setup: the checks that follow see what it did");
    EXPECT_NEAR((visible.left + visible.right) / 2, 1000.5, 1.0) << "around the rectangle's middle";
}

// The slider is a strip of its own over the map; only its channel and thumb are drawn, so where the thumb leaves
// the map must be painted again, or the old thumb stays on the screen beside the new one.
TEST_F(MapWindow, WhereTheThumbWasTheMapIsPaintedAgain) {
    // High enough for the thumb to leave the place it had.
    CPGPWnd window;
    // This local window hides the fixture's one of the same name, and both show the same document
    // during the test.
    ASSERT_EQ(window.create(nullptr, CPGPRect(0, 0, 300, 400), false), base::S_OK);
    ASSERT_EQ(window.attachDocument(&doc), base::S_OK);
    const CPGPRect client(0, 0, 300, 400);
    base::ignoreResult(window.getView()->resize(mapview::getDisplayIC(), 300, 400),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(window.getView()->setView(client, mapRect(0, 0, 3000, 4000), 0.0, nullptr, &client),
                       "setup: the checks that follow see what it did");
    window.showScaleSlider(true);
    mapview::CPScaleSliderCtrl* slider = window.getSlider();
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(slider->window(), nullptr);
    const platform::Rect place = slider->window()->windowRect();
    // Asks for the slider's position at the time of the call, so the same lambda gives the old and
    // the new place. The thumb rectangle is relative to the slider, and adding the slider's corner
    // makes it comparable with the map window's update rectangle.
    const auto thumbMiddle = [&] {
        CPGPRect thumb;
        slider->getThumbRect(CPGPRect(slider->window()->clientRect()), thumb, slider->getPos());
        return platform::Point{place.left + (thumb.left + thumb.right) / 2, place.top + (thumb.top + thumb.bottom) / 2};
    };
    base::ignoreResult(window.setScale(window.getMaxScale(), nullptr), "setup: the checks that follow see what it did");
    const platform::Point before = thumbMiddle();
    // Clears what is waiting to be painted, so that the update rectangle read later comes from the
    // second scale change alone.
    window.validateRect();

    base::ignoreResult(window.setScale(window.getMinScale(), nullptr), "setup: the checks that follow see what it did");
    const platform::Point after = thumbMiddle();
    // Makes sure that the two places do not overlap; otherwise the old middle could lie under the
    // new thumb and the region checks would contradict each other.
    ASSERT_GT(std::abs(after.y - before.y), 100) << "the thumb moved by more than its length";
    ASSERT_TRUE(window.hasUpdate());
    const platform::Rect stale = window.updateRect();
    // Right and bottom are exclusive, as usual for platform rectangles.
    EXPECT_TRUE(stale.left <= before.x && before.x < stale.right && stale.top <= before.y && before.y < stale.bottom)
        << "the map is painted again over the old thumb";
    EXPECT_TRUE(window.getSliderFreeRegion().contains(before)) << "the map may draw where the thumb was";
    EXPECT_FALSE(window.getSliderFreeRegion().contains(after)) << "but not under the thumb";
    EXPECT_TRUE(window.getSliderFreeRegion().contains(platform::Point{10, 10}));

    window.showScaleSlider(false);
    EXPECT_TRUE(window.getSliderFreeRegion().isEmpty());
}

TEST_F(MapWindow, TheSliderIsCoupledLogarithmicallyAndOnlyItsFinalPositionChangesTheScale) {
    window.showScaleSlider(true);
    ASSERT_NE(window.getSlider(), nullptr);
    ASSERT_NE(window.getSlider()->window(), nullptr);
    const std::uint32_t min = window.getMinScale(), max = window.getMaxScale();
    ASSERT_LT(min, max);
    EXPECT_EQ(window.scaleOfSliderPosition(0), min);
    // Positions run from 0 to 32767, from the smallest to the largest scale number.
    EXPECT_NEAR(window.scaleOfSliderPosition(32767), max, 1.0);
    // Equal steps of the thumb multiply the scale by equal factors, so the middle is the geometric
    // mean. With limits of 7500 and, say, 750000 that is 75000, where a linear slider would give
    // 378750. The cast to double comes first because the product may exceed 32 bits.
    EXPECT_NEAR(window.scaleOfSliderPosition(16384), std::sqrt(double(min) * max), std::sqrt(double(min) * max) * 0.01);
    EXPECT_EQ(window.sliderPositionOf(min), 0);

    const platform::LParam slider = static_cast<platform::LParam>(window.getSlider()->window()->handle());
    const double zoom = window.getZoom();
    send(platform::WM_VSCROLL, mapview::kSliderThumbTrack | (16384u << 16), slider);
    EXPECT_DOUBLE_EQ(window.getZoom(), zoom) << "tracking the thumb only previews";
    // Same position as the tracking message but with the code for the final position, and this one
    // does change the scale.
    send(platform::WM_VSCROLL, mapview::kSliderThumbPosition | (16384u << 16), slider);
    EXPECT_NEAR(window.getCurrentScale(nullptr), std::sqrt(double(min) * max), std::sqrt(double(min) * max) * 0.02);
    // A scroll message of another window passes the slider by.
    send(platform::WM_VSCROLL, mapview::kSliderThumbPosition, 0);
    // The message above carries position 0, which would have meant the smallest scale had it been
    // taken for the slider's.
    EXPECT_NEAR(window.getCurrentScale(nullptr), std::sqrt(double(min) * max), std::sqrt(double(min) * max) * 0.02);
}

}  // namespace

namespace {

TEST_F(MapWindow, ARenderThatKeepsTheRectangleMovesTheWindowThereAndOnlyTheFrameAddsItsLines) {
    // The text belongs to the class and not to one window, so it outlasts this test unless it is
    // set again at the end.
    CPGPWnd::setAttributionText(u"(c) Wendar");
    const CPGPRect pixels(0, 0, 200, 100);
    // Counts pixels that are not white in x 100 to 199 and y 60 to 99. The document's squares end
    // at x 29, so whatever is found here was added by the window itself.
    const auto inkedCorner = [](mapviewtest::Canvas& c) {
        int n = 0;
        for (int y = 60; y < 100; ++y)
            for (int x = 100; x < 200; ++x) n += c.at(x, y) != platform::rgb(255, 255, 255);
        return n;
    };
    for (const bool frame : {false, true}) {
        mapviewtest::Canvas copy(200, 100);
        // Built anew for each pass, because the call takes the rectangle as a variable it could
        // adjust. Its 2000 by 1000 units have the shape of the 200 by 100 pixels, so it fits
        // without being widened.
        SPDRect world = mapRect(4000, 4000, 6000, 5000);
        window.renderToDCAndKeep(&copy.dc, world, pixels, frame);
        EXPECT_EQ(world.left, 4000.0) << "the rectangle is drawn as given";
        EXPECT_EQ(world.top, 5000.0);
        SPDRect shown;
        base::ignoreResult(window.getVisibleWorldRect(shown), "setup: the checks that follow see what it did");
        // Ten units are one pixel at this scale, so the window may be off by a pixel.
        EXPECT_NEAR(shown.left, 4000.0, 10.0);
        EXPECT_NEAR(shown.right, 6000.0, 10.0);
        EXPECT_EQ(inkedCorner(copy) > 0, frame) << "the attribution and the scale bar come with the frame";
    }
    // A plain render leaves the window's view alone and always names the maker.
    base::ignoreResult(window.getView()->setView(pixels, mapRect(0, 0, 2000, 1000), 0.0, nullptr, &pixels),
                       "setup: the checks that follow see what it did");
    mapviewtest::Canvas copy(200, 100);
    SPDRect world = mapRect(4000, 4000, 6000, 5000);
    // Without the frame, and still ink is expected in the corner, unlike in the first pass above.
    // The view was put back to 0 to 2000 before, so a right edge near 6000 would show that this
    // render had moved the window.
    window.renderToDC(&copy.dc, world, pixels, false);
    SPDRect shown;
    base::ignoreResult(window.getVisibleWorldRect(shown), "setup: the checks that follow see what it did");
    EXPECT_NEAR(shown.right, 2000.0, 10.0);
    EXPECT_GT(inkedCorner(copy), 0);
    CPGPWnd::setAttributionText(u"");
}

TEST_F(MapWindow, TheScaleBarLayoutFitsItsBoxAtTheCurrentScale) {
    mapviewtest::Canvas copy(200, 100);
    mapview::CPGPSize layout;
    ASSERT_EQ(window.layoutScaleBar(&copy.dc, layout), base::S_OK);
    EXPECT_GT(layout.cx, 0);
    // Himetric units are hundredths of a millimetre; the limit is converted by the same device
    // context the layout was measured for.
    EXPECT_LE(layout.cx, copy.dc.himetricToPixels(7000)) << "70 mm";
    EXPECT_GT(layout.cy, 0);
}

}  // namespace

namespace {

TEST_F(MapWindow, ACopyPutsTheMapWithItsAttributionOnTheClipboard) {
    CPGPWnd::setAttributionText(u"(c) Wendar");
    ASSERT_EQ(window.copyToClipboard(), base::S_OK);
    // Set before the next ASSERT, which leaves the test at once on failure and would otherwise
    // skip this line.
    CPGPWnd::setAttributionText(u"");
    const platform::BitmapRef copy = platform::getClipboardBitmap();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width(), 200);
    EXPECT_EQ(copy->height(), 100);
    // The mask drops the top byte, so only the 24 colour bits are compared.
    EXPECT_EQ(copy->pixel(5, 65) & 0xFFFFFFu, platform::rgb(0, 200, 0)) << "the map's pass";
    // Counts black pixels in the bottom right corner, away from the document's squares. A minimum
    // is checked and not an exact number, as the shape of the letters depends on the font.
    int attribution = 0;
    for (int y = 80; y < 100; ++y)
        for (int x = 120; x < 200; ++x) attribution += (copy->pixel(x, y) & 0xFFFFFFu) == platform::rgb(0, 0, 0);
    EXPECT_GT(attribution, 10) << "the maker's line in the bottom right corner";
}

}  // namespace
