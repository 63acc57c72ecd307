/*
 * Feeds messages and direct calls to a map window assembled from fakes and checks what reaches
 * them. The fixture hands a view, renderer, GL context and camera to the window but keeps plain
 * pointers to them, so a test can set a state such as the camera's mode, act on the window and
 * read the outcome. Messages leave their trace as strings in the camera's list, in order of
 * arrival. Time comes from a manual clock, so the fifteen second waits pass without delay.
 * Invalidating needs a created window; pointer and key messages do not. Towards the end a map
 * document joins in and steers the window attached to it.
 */
#include "device/engine3d/map_window.h"

#include "device/engine3d/engine.h"

#include <gtest/gtest.h>

#include <cstring>

#include "device/services/gps_manager.h"
#include "features/anty_geocoder.h"
#include "platform/os/clock.h"
#include "platform/window/messages.h"
#include "platform/window/screen_host.h"
#include "render_fakes.h"

using namespace device;
using namespace scenetest;

namespace {

/// A controller that records the messages it was handed and answers what the test sets.
class FakeCamera : public CPCamera3D {
public:
    int onTimer(std::uintptr_t id) override { return note("timer " + std::to_string(id)); }
    int onPointerMove(const CPFixedVector2& p, std::uint32_t) override { return note("move " + at(p)); }
    int onWheel(const CPFixedVector2&, std::int32_t n) override { return note("wheel " + std::to_string(n)); }
    // Records the press but answers with downAnswer instead of the 1 that note() gives, so a test
    // can follow the answer to the window's user data. The release below answers 0 for the same
    // reason: it shows as a change from the press's value.
    int onPointerDown(const CPFixedVector2& p, std::uint32_t) override {
        note("down " + at(p));
        return downAnswer;
    }
    int onPointerUp(const CPFixedVector2& p, std::uint32_t) override {
        note("up " + at(p));
        return 0;
    }
    int onDoubleClick(const CPFixedVector2&, std::uint32_t) override { return note("double"); }
    int onOtherButtonDown(const CPFixedVector2&, std::uint32_t) override { return note("other down"); }
    int onOtherButtonUp(const CPFixedVector2&, std::uint32_t) override { return note("other up"); }
    int onOtherButtonDoubleClick(const CPFixedVector2&, std::uint32_t) override { return note("other double"); }
    int onKeyDown(std::uintptr_t key, std::uint32_t repeat, std::uint32_t) override {
        return note("key " + std::to_string(key) + " x" + std::to_string(repeat));
    }
    int onSysKeyDown(std::uintptr_t, std::uint32_t, std::uint32_t) override { return note("syskey"); }
    int onChar(std::uintptr_t, std::uint32_t, std::uint32_t) override { return note("char"); }
    int onSize(const CPFixedVector2& s) override { return note("size " + at(s)); }
    int setMode(std::int32_t m, std::int32_t) override {
        mode = m;
        return 1;
    }
    int resetInteraction(std::int32_t) override { return note("reset"); }
    int onPaint(std::int32_t type, std::int32_t flag) override {
        return note("paint " + std::to_string(type) + " " + std::to_string(flag));
    }
    // Leaves no entry in the list, as setMode() does not either, so a test that compares the whole
    // list will not notice these calls.
    int onCommand(std::uintptr_t, std::intptr_t) override { return 0; }
    int onDestroy() override { return note("destroy"); }
    float getTiltAngle() const override { return tilt; }
    void setTiltAngle(float degrees) override { tilt = degrees; }
    std::int32_t getMode() const override { return mode; }
    void setLongPressHandler(void* h) override { selection = h; }
    CPCamera3D* setView(CPViewContext3D* v) override {
        view = v;
        return this;
    }
    // Goes through the same tilt field as the angle setters, so switching the 3D view replaces a
    // tilt set before: 60 degrees when on, 0 when off.
    void set3DView(std::int32_t on) override { tilt = on ? 60.0f : 0.0f; }
    void flushCaches() override { note("flush"); }
    float getTilt() const override { return tilt; }
    // The bound is exclusive: a tilt of exactly 15 still counts as flat.
    std::int32_t is3DView() const override { return tilt > 15.0f; }
    // A 200 by 100 window: pixels (y down) to normalised (y up) and back.
    CPFixedVector2 toPixels(const CPFixedVector2& n) const override {
        // The words are 16.16 fixed point, so 0x10000 is 1.0. For x = 0.5 the sum is 1.5, times
        // 100 gives pixel 150; for y = -0.5 the difference is 1.5, times 50 gives pixel 75. The y
        // term is subtracted because the two axes run in opposite directions.
        return {CPFixed((n.x.word + 0x10000) * 100), CPFixed((0x10000 - n.y.word) * 50)};
    }
    CPFixedVector2 toNormalised(const CPFixedVector2& p) const override {
        // Inverse of toPixels(). The integer division drops the remainder, so a round trip can be
        // off by a tiny fraction, and checks on it need a tolerance.
        return {CPFixed(p.x.word / 100 - 0x10000), CPFixed(0x10000 - p.y.word / 50)};
    }

    std::vector<std::string> heard;
    int downAnswer = 1;
    std::int32_t mode = kModeFollow;
    float tilt = 60.0f;
    void* selection = nullptr;
    CPViewContext3D* view = nullptr;

private:
    // Shifting by 16 drops the fraction, so the list shows whole pixels and a position off by less
    // than one pixel can read the same.
    static std::string at(const CPFixedVector2& p) {
        return std::to_string(p.x.word >> 16) + "," + std::to_string(p.y.word >> 16);
    }
    // Shared end of the recording handlers. The constant 1 becomes the answer of most of them, so
    // a test that needs another answer has to have it returned separately, as the press does.
    int note(std::string s) {
        heard.push_back(std::move(s));
        return 1;
    }
};

// Builds the window without creating a system window; tests that paint or destroy call create()
// themselves. The plain pointers own nothing and are meant for use while the window holds the
// parts. The clock is a member declared before the window, so it is destroyed after it.
class MapWindow3D : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClock(&clock);
        // Ticks are in milliseconds, so this puts the clock at least 100 s on. A last-touched tick
        // of 0 then lies far beyond the fifteen second wait and does not hold the view back by
        // accident.
        clock.advance(100000);
        SPMapWindowParts parts;
        // The pointer has to be taken before the move, since the unique_ptr is empty afterwards.
        // The same pattern repeats for the renderer, GL context and camera.
        auto v = std::make_unique<FakeView>();
        view = v.get();
        view->m_nScale = 10000;
        parts.view = std::move(v);
        parts.renderContext = std::make_unique<FakeRenderContext>();
        auto r = std::make_unique<FakeRenderer>();
        renderer = r.get();
        parts.renderer = std::move(r);
        auto g = std::make_unique<FakeGL>();
        gl = g.get();
        parts.glContext = std::move(g);
        auto c = std::make_unique<FakeCamera>();
        camera = c.get();
        parts.camera = std::move(c);
        window = std::make_unique<CPGPWnd_3DImpl>(false, std::move(parts));
        view->owner = view;
    }
    void TearDown() override {
        // Tests that never created the window, or already closed it, have no handle and skip this.
        // The clock is uninstalled last, so destroying the window can still read the time.
        if (window->handle()) window->destroy();
        window.reset();
        platform::setClock(nullptr);
    }
    platform::LResult send(std::uint32_t message, platform::WParam w = 0, platform::LParam l = 0) {
        return window->windowProc(message, w, l);
    }

    platform::ManualClock clock;
    FakeView* view = nullptr;
    FakeRenderer* renderer = nullptr;
    FakeGL* gl = nullptr;
    FakeCamera* camera = nullptr;
    std::unique_ptr<CPGPWnd_3DImpl> window;
};

}  // namespace

// Runs without create(): windowProc is called directly, so the list holds just what the test sent.
// The mouse position sits in the low and high words of the LParam, the repeat count of a key in
// its low word; 0x25 is 37 in the list.
TEST_F(MapWindow3D, HandsInputToTheCameraWithPositionsInFixedPoint) {
    using namespace platform;
    EXPECT_EQ(camera->view, window->viewContext()) << "the camera draws through the window's view context";
    send(WM_MOUSEMOVE, 0, makeLParam(12, 34));
    send(WM_KEYDOWN, 0x25, makeLParam(3, 0));
    send(WM_SIZE, 0, makeLParam(200, 100));
    // The wheel distance is the signed high word of the WParam. -240 shifted up by 16 arrives
    // there, and at 120 per notch the camera hears -2.
    send(WM_MOUSEWHEEL, static_cast<WParam>(static_cast<std::uint32_t>(-240) << 16), makeLParam(5, 5));
    send(WM_TIMER, 1001);
    EXPECT_EQ(camera->heard,
              (std::vector<std::string>{"move 12,34", "key 37 x3", "size 200,100", "wheel -2", "timer 1001"}));
    EXPECT_EQ(send(WM_ERASEBKGND), 1);
    EXPECT_EQ(send(WM_NULL), 1);
}

TEST_F(MapWindow3D, TheMessageMapAnswersErasingAndMessageZeroItselfAndPassesTheRestOn) {
    using namespace platform;
    ASSERT_EQ(window->create(nullptr, mapview::CPGPRect(0, 0, 200, 100), false), base::S_OK);
    // Drops whatever creation itself sent to the camera, so that the check for an empty list
    // further down covers just the messages sent here.
    camera->heard.clear();
    for (const std::uint32_t message :
         {std::uint32_t{WM_MOVE}, mapview::kWmNotify, std::uint32_t{WM_HSCROLL}, std::uint32_t{WM_VSCROLL},
          std::uint32_t{WM_CAPTURECHANGED}, std::uint32_t{WM_SETCURSOR}, std::uint32_t{WM_SHOWWINDOW}})
        EXPECT_EQ(send(message), 0) << "message " << message << " goes to the default procedure";
    EXPECT_EQ(send(WM_ERASEBKGND), 1) << "a frame covers the whole window";
    EXPECT_EQ(send(WM_NULL), 1);
    EXPECT_TRUE(camera->heard.empty());
    // The same message answered 0 in the loop above; setting a cursor is what changes the answer
    // to 1.
    window->setCursor(1);
    EXPECT_EQ(send(WM_SETCURSOR), 1) << "a window with its own cursor keeps it";
    // The default procedure gets the message itself: a close handed on closes the window.
    send(WM_CLOSE);
    EXPECT_EQ(window->handle(), WindowHandle{});
}

// The differing answers 7 and 9 tell the presses apart: had the second one reached the camera, the
// user data would read 9. The release resets the user data to the 0 that the fake answers. The
// button state is asked of the class and not of the window object, so the release also leaves it
// clear for later tests.
TEST_F(MapWindow3D, ASecondPressBeforeTheReleaseIsIgnored) {
    using namespace platform;
    // The camera's answer is kept as the window's user data; only an answer of 1 would end the dispatch.
    camera->downAnswer = 7;
    send(WM_LBUTTONDOWN, 0, makeLParam(1, 2));
    EXPECT_EQ(window->userData(), 7);
    EXPECT_TRUE(CPGPWnd_3DImpl::isLeftButtonDown());
    camera->downAnswer = 9;
    send(WM_LBUTTONDOWN, 0, makeLParam(3, 4));
    EXPECT_EQ(window->userData(), 7);
    send(WM_LBUTTONUP, 0, makeLParam(3, 4));
    EXPECT_FALSE(CPGPWnd_3DImpl::isLeftButtonDown());
    EXPECT_EQ(camera->heard, (std::vector<std::string>{"down 1,2", "up 3,4"}));
    EXPECT_EQ(window->userData(), 0);
}

// In an entry such as "paint 1 1" the first number is the kind of paint and the second tells who
// asked. Here the kind is 0 for a plain frame, 1 when a reload was requested and 2 for a quick
// frame. Invalidating with a null rectangle gives flag 0, while passing a rectangle stands in for
// the system and gives 1.
TEST_F(MapWindow3D, ItsOwnInvalidationPaintsWithFlagZeroAndTheSystemsWithFlagOne) {
    ASSERT_EQ(window->invalidate(nullptr, true), base::E_FAIL) << "no window yet";
    ASSERT_EQ(window->create(nullptr, mapview::CPGPRect(0, 0, 200, 100), false), base::S_OK);
    camera->heard.clear();
    base::ignoreResult(window->invalidate(nullptr, true), "setup: the checks that follow see what it did");
    send(platform::WM_PAINT);
    const platform::Rect system{0, 0, 200, 100};
    base::ignoreResult(window->invalidate(&system, true), "setup: the checks that follow see what it did");
    window->setReloadRequest(true);
    send(platform::WM_PAINT);
    EXPECT_FALSE(window->reloadRequested()) << "the paint took the reload request";
    base::ignoreResult(window->invalidate(nullptr, true), "setup: the checks that follow see what it did");
    window->setQuickFrame(true);
    send(platform::WM_PAINT);
    EXPECT_EQ(camera->heard, (std::vector<std::string>{"paint 0 0", "paint 1 1", "paint 2 0"}));
}

TEST_F(MapWindow3D, CreatingSetsTheGLContextUpWithTheSampleCountAndDestroyingSavesTheView) {
    ASSERT_EQ(window->create(nullptr, mapview::CPGPRect(0, 0, 200, 100), false), base::S_OK);
    EXPECT_EQ(gl->samples, 0);
    EXPECT_EQ(window->viewContext()->profileId(), kStartProfile) << "the view context was initialised";
    base::ignoreResult(window->setCentre(20000.0, {300000.0f, 400000.0f}),
                       "setup: the checks that follow see what it did");
    // Starts the shared journal afresh after creation, so the two releases found below must come
    // from destroy().
    journal = Journal();
    window->destroy();
    // The settings belong to a process-wide instance, not to the window, which is why they can be
    // read after the window is gone. The centre and scale set above come back as whole numbers.
    const CPGPSSettings& saved = CPGPSManager::getInstance().getSettings();
    EXPECT_EQ(saved.positionX, 300000);
    EXPECT_EQ(saved.positionY, 400000);
    EXPECT_EQ(saved.positionScale, 20000);
    EXPECT_TRUE(journal.saw("release resources"));
    EXPECT_TRUE(journal.saw("gl release"));
    EXPECT_EQ(camera->heard.back(), "destroy");
}

// Two ticks hold back different things: the manipulation tick holds the scale, the pan tick holds
// the centre. The wait ends at exactly 15000 ms: 10000 after the zoom the scale stays at 10000,
// and 5000 later the same call goes through. The oversized scale that follows directly is limited
// to kLargestScale and not delayed, so a scale set by the program does not start a new wait.
TEST_F(MapWindow3D, WaitsFifteenSecondsAfterTheUserBeforeMovingTheViewItself) {
    camera->mode = 1;
    camera->m_nLastManipulationTick = platform::tickCount();
    clock.advance(10000);
    window->setScale(50000);
    EXPECT_EQ(view->m_nScale, 10000) << "10 s after a zoom";
    clock.advance(5000);
    window->setScale(50000);
    EXPECT_EQ(view->m_nScale, 50000);
    window->setScale(90000000);
    EXPECT_EQ(view->m_nScale, CPView3D::kLargestScale);

    // Following: a drag within 15 s keeps the view; the position symbol moves all the same.
    view->m_nScale = 10000;
    camera->m_nLastPanTick = platform::tickCount();
    window->followPosition(0, {1000.0f, 2000.0f});
    EXPECT_EQ(view->tx, 0.0f);
    EXPECT_EQ(renderer->symbolX, 1000.0f);
    clock.advance(15000);
    // Renewing the manipulation tick while the pan tick is now 15 s old separates the two: the
    // centre moves to 3000 map units, stored as 3.0, but the requested scale of 20000 is not taken
    // over.
    camera->m_nLastManipulationTick = platform::tickCount();
    window->followPosition(20000, {3000.0f, 4000.0f});
    EXPECT_FLOAT_EQ(view->tx, 3.0f) << "centred, in thousands of map units";
    EXPECT_EQ(view->m_nScale, 10000) << "the scale waits for the user's zoom";

    // In view mode 3 a position without scale only moves the symbol.
    camera->mode = CPCamera3D::kModeFollow;
    // With both ticks at least 20 s old, no wait can explain the unmoved centre; it is the mode
    // together with the scale of 0.
    clock.advance(20000);
    window->followPosition(0, {5000.0f, 6000.0f});
    EXPECT_FLOAT_EQ(view->tx, 3.0f);
    EXPECT_EQ(renderer->symbolX, 5000.0f);
}

// Headings are degrees in 16.16 fixed point, so 45 becomes 45 * 65536 = 2949120. The renderer gets
// the heading with its sign reversed, even when the view does not turn. The second argument forces
// the turn in spite of the mode; unforced calls outside mode 3 depend on the pan tick, again with
// 15000 ms as the first moment that is late enough.
TEST_F(MapWindow3D, TheHeadingTurnsTheViewOnlyWhenForcedOrLeftAlone) {
    base::ignoreResult(window->setHeading(90.0, 0), "setup: the checks that follow see what it did");
    EXPECT_EQ(view->m_fxHeadingTarget, 0) << "view mode 3 follows the vehicle's own heading";
    EXPECT_EQ(renderer->heading, -90 * 65536);
    base::ignoreResult(window->setHeading(45.0, 1), "setup: the checks that follow see what it did");
    EXPECT_EQ(view->m_fxHeadingTarget, 45 * 65536);
    camera->mode = 1;
    camera->m_nLastPanTick = platform::tickCount();
    base::ignoreResult(window->setHeading(30.0, 0), "setup: the checks that follow see what it did");
    EXPECT_EQ(view->m_fxHeadingTarget, 45 * 65536) << "the user turned the map a moment ago";
    clock.advance(15000);
    base::ignoreResult(window->setHeading(30.0, 0), "setup: the checks that follow see what it did");
    EXPECT_EQ(view->m_fxHeadingTarget, 30 * 65536);
}

// One method works both ways: true fills the record from the window, false applies the record to
// it. The fields are read with memcpy at fixed byte offsets, so moving a field in the record
// breaks these checks.
TEST_F(MapWindow3D, TheViewStateRoundTripsAndAnInvalidRecordChangesNothing) {
    base::ignoreResult(window->setCentre(25000.0, {1500.0f, 2500.0f}), "setup: the checks that follow see what it did");
    view->m_fxHeading = 30 * 65536;
    camera->tilt = 45.0f;
    SPMapViewState record;
    base::ignoreResult(window->viewState(record, true), "setup: the checks that follow see what it did");
    std::uint32_t word = 0;
    std::memcpy(&word, record.bytes.data(), 4);
    EXPECT_EQ(word, 0xFFF8u);
    std::memcpy(&word, record.bytes.data() + 4, 4);
    EXPECT_EQ(word, 152u);
    float heading = 0;
    std::memcpy(&heading, record.bytes.data() + 144, 4);
    EXPECT_FLOAT_EQ(heading, 30.0f);

    // Moves scale, centre and tilt away from the recorded values first. Otherwise a restore that
    // did nothing would look like a successful one.
    base::ignoreResult(window->setCentre(5000.0, {0.0f, 0.0f}), "setup: the checks that follow see what it did");
    camera->tilt = 10.0f;
    SPMapViewState invalid = record;
    // Clearing this one byte is enough to have the record rejected; the scale then stays at 5000
    // instead of returning to 25000.
    invalid.bytes[128] = 0;
    base::ignoreResult(window->viewState(invalid, false), "setup: the checks that follow see what it did");
    EXPECT_EQ(view->m_nScale, 5000);
    base::ignoreResult(window->viewState(record, false), "setup: the checks that follow see what it did");
    EXPECT_EQ(view->m_nScale, 25000);
    EXPECT_FLOAT_EQ(view->tx * 1000.0f, 1500.0f);
    // Restoring sets the heading target, not the current heading that the record was filled from.
    EXPECT_EQ(view->m_fxHeadingTarget, 30 * 65536);
    EXPECT_FLOAT_EQ(camera->tilt, 45.0f);
}

// A map offset of 500 is half of the 1000 units to a half window, so it normalises to 0.5 and
// lands on pixel 150; -500 lands on 75. For a point in the sky the conversion answers 1 and gives
// zero coordinates.
TEST_F(MapWindow3D, ConvertsBetweenMapAndScreenAndFindsNoGroundAboveTheHorizon) {
    // Flat fake view: the target sits at the scene origin, 1000 map units to a half window.
    platform::Point pixel;
    base::ignoreResult(window->mapToScreen({500.0f, -500.0f}, pixel), "setup: the checks that follow see what it did");
    EXPECT_EQ(pixel.x, 150);
    EXPECT_EQ(pixel.y, 75);
    SPMapPointF back;
    EXPECT_EQ(window->screenToMap({150, 75}, back), base::S_OK);
    EXPECT_NEAR(back.x, 500.0f, 1.0f);
    EXPECT_NEAR(back.y, -500.0f, 1.0f);
    view->m_fxHorizonY = 0;  // the upper half shows sky
    EXPECT_EQ(window->screenToMap({150, 20}, back), 1);
    EXPECT_EQ(back.x, 0.0f);
    base::SPDRect rect;
    // The upper edge at pixel 10 normalises to 0.8, above the horizon at 0, so the rectangle has
    // no full ground area. Starting at pixel 60 gives -0.2 and the whole rectangle lies on the
    // ground.
    EXPECT_EQ(window->screenRectToMap({0, 10, 200, 100}, rect), 1);
    EXPECT_EQ(window->screenRectToMap({0, 60, 200, 100}, rect), base::S_OK);
    EXPECT_LE(rect.left, rect.right);
    EXPECT_LE(rect.bottom, rect.top);
}

// The fixture starts in the follow mode, so the first call passes the fix to the renderer but
// leaves the symbol off. The same call in mode 2 switches it on.
TEST_F(MapWindow3D, APositionFixShowsTheSymbolOutsideTheFollowMode) {
    window->setPositionFix(1);
    EXPECT_EQ(renderer->m_bPositionSymbol, 0);
    EXPECT_EQ(renderer->fix, 1);
    camera->mode = 2;
    window->setPositionFix(1);
    EXPECT_EQ(renderer->m_bPositionSymbol, 1);
    window->setPositionFix(0);
    EXPECT_EQ(renderer->fix, 0);
}

TEST_F(MapWindow3D, AFailedGLSetUpSaysSoAndStillInitialisesTheViewContext) {
    gl->initWorks = false;
    std::u16string text, caption;
    // 99 is a value the window is not expected to pass, so the later check for 1 proves that the
    // handler ran.
    std::uint32_t type = 99;
    const auto previous =
        platform::setMessageBoxHandler([&](const std::u16string& t, const std::u16string& c, std::uint32_t k) {
            text = t;
            caption = c;
            type = k;
            return 1;
        });
    // Creation still answers S_OK when the GL set-up fails; the message box is the sign of the
    // failure. The handler captures local variables by reference, so the previous one is put back
    // before they go out of scope.
    ASSERT_EQ(window->create(nullptr, mapview::CPGPRect(0, 0, 200, 100), false), base::S_OK);
    platform::setMessageBoxHandler(previous);
    EXPECT_EQ(text, u"B\u00b3ad inicjalizacji biblioteki graficznej");
    EXPECT_EQ(caption, u"Wendar");
    EXPECT_EQ(type, 1u) << "OK and Cancel";
    EXPECT_EQ(window->viewContext()->profileId(), kStartProfile);
}

TEST_F(MapWindow3D, PagesReadWhatTheSelectionHandlerFoundLast) {
    // Both outputs start with non-zero values, which shows that without a handler they are
    // overwritten and not left as they were.
    data::IDObject_t id = 99;
    SPMapSelection at{1, 2, 3};
    window->getSelectionValue(id);
    window->getSelectionPoint(at);
    EXPECT_EQ(id, data::kNullObjectId) << "no handler yet";
    EXPECT_EQ(at.x, 0.0f);
    EXPECT_EQ(at.radius, 0.0f);
    // The id comes through a virtual call, the point and radius from plain fields, so a handler
    // has to supply both. It lives on the stack, so the window must not delete it.
    struct Found : features::CPAntyGeocoder {
        void getResultId(data::IDObject_t* out) override { *out = 0x00123401; }
    } found;
    found.m_pointX = -87296;
    found.m_pointY = -14797;
    found.m_stopRadius = 40.0f;
    window->setSelectionHandler(&found);
    EXPECT_EQ(camera->selection, &found) << "the camera asks the same handler";
    window->getSelectionValue(id);
    window->getSelectionPoint(at);
    EXPECT_EQ(id, 0x00123401u);
    EXPECT_EQ(at.x, -87296.0f);
    EXPECT_EQ(at.y, -14797.0f);
    EXPECT_EQ(at.radius, 40.0f);
}

namespace {

/// A layer that notes what it was asked.
class NotingLayer : public IPMapLayer {
public:
    void show(int on) override { asked.push_back(on); }
    std::vector<int> asked;
};

}  // namespace

TEST_F(MapWindow3D, TheMapDocumentAsksTheNextPaintForAReloadAndHoldsRefreshesWhileItsLayersAreHidden) {
    CPMapDocument document;
    ASSERT_EQ(window->create(nullptr, mapview::CPGPRect(0, 0, 200, 100), false), base::S_OK);
    ASSERT_EQ(window->attachDocument(&document), base::S_OK);
    camera->heard.clear();
    NotingLayer layer;
    ASSERT_EQ(document.getLayerSet()->addLayer(u"POI", &layer), base::S_OK);
    // The null layer is reported as E_POINTER although the name is taken as well.
    EXPECT_EQ(document.getLayerSet()->addLayer(u"POI", nullptr), base::E_POINTER);

    // While the layers are hidden refreshWindows() still answers S_OK but leaves the window alone.
    // The update request survives, so the second refresh works without setting it again, and it
    // ends with the paint.
    document.hideAllLayers();
    document.setUpdateNeeded(true);
    EXPECT_EQ(document.refreshWindows(), base::S_OK);
    EXPECT_FALSE(window->hasUpdate()) << "no refresh while the layers are hidden";
    document.showAllLayers();
    EXPECT_EQ(document.refreshWindows(), base::S_OK);
    EXPECT_TRUE(window->hasUpdate());
    EXPECT_TRUE(window->reloadRequested());
    send(platform::WM_PAINT);
    EXPECT_FALSE(document.isUpdateNeeded()) << "the paint took the request";

    // Frozen windows draw nothing; the paint after the freeze draws as usual.
    document.freezeWindows();
    // The paint sent while frozen adds no entry and does not use up the invalidation: the next
    // paint after the freeze still reports flag 0.
    base::ignoreResult(window->invalidate(nullptr, true), "setup: the checks that follow see what it did");
    send(platform::WM_PAINT);
    document.unfreezeWindows();
    document.unfreezeWindows();  // one too many changes nothing
    EXPECT_FALSE(document.windowsFrozen());
    send(platform::WM_PAINT);
    document.setQuickFrame(true);
    base::ignoreResult(window->invalidate(nullptr, true), "setup: the checks that follow see what it did");
    send(platform::WM_PAINT);
    EXPECT_EQ(camera->heard, (std::vector<std::string>{"paint 1 1", "paint 0 0", "paint 2 0"}));
    EXPECT_EQ(layer.asked, (std::vector<int>{0, 1}));
    // The layer was added by address and is a local variable, so it is taken out of the set before
    // the test ends. Removing it by a name no longer there answers E_FAIL.
    EXPECT_EQ(document.getLayerSet()->removeLayer(u"POI"), base::S_OK);
    EXPECT_EQ(document.getLayerSet()->removeLayer(u"POI"), base::E_FAIL);
}

// getMapDocument() creates the document on demand, whereas existingMapDocument() just looks and
// can answer null. The extent starts with other numbers so that the zeros must have been written.
// Deleting at the end leaves no shared document for later tests, and the reference taken at the
// start must not be used after it.
TEST(MapDocument, IsMadeOnceAndGivesAnEmptyExtentWithoutData) {
    CPMapDocument& first = getMapDocument();
    EXPECT_EQ(&getMapDocument(), &first);
    EXPECT_EQ(existingMapDocument(), &first);
    base::SPDRect extent(base::SPDPoint(1, 2), base::SPDPoint(3, 4));
    EXPECT_EQ(first.getExtent(extent), base::S_OK);
    EXPECT_EQ(extent.left, 0.0);
    EXPECT_EQ(extent.right, 0.0);
    deleteMapDocument();
    EXPECT_EQ(existingMapDocument(), nullptr);
}
