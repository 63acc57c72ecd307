// The map commands driven by mouse and key messages on a hidden map window: the command framework, zooming by a
// click, edge panning with its zones, steps and timers, the distance measure, the pan command's drag and the object
// command's zoom rectangle.
#include <gtest/gtest.h>

#include "canvas.h"
#include "mapview/commands/cursors.h"
#include "mapview/commands/distance_measure.h"
#include "mapview/commands/objects_command.h"
#include "mapview/commands/pan_command.h"
#include "mapview/commands/zoom_commands.h"
#include "mapview/view/display_ic.h"
#include "mapview/view/gp_doc.h"
#include "mapview/window/gp_wnd.h"
#include "platform/os/clock.h"
#include "platform/window/input_state.h"
#include "platform/window/message_loop.h"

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
using platform::makeLParam;

/// A document of 160 km by 120 km of map units (200 to the metre) with a scale list from 1:5000.
class Document : public mapview::CPGPDoc {
public:
    // Draws nothing, so the pixels that the tests probe come from the commands or from the window
    // itself.
    HRESULT drawObjects(mapview::CPGP*, styling::CPDC*, const SPDRect&, std::int32_t, std::int32_t) override {
        return base::S_OK;
    }
    // At 200 units to the metre, 32000000 units are 160 km and 24000000 are 120 km. Top is greater
    // than bottom, as map y grows upwards.
    HRESULT getExtent(SPDRect& out) override {
        out.set(0, 24000000, 32000000, 0);
        return base::S_OK;
    }
    // Both pointers may be null, so a caller can ask for the count alone. A buffer must hold at
    // least five entries. The first scale, 5000, is the limit that the zoom rectangle test runs
    // into.
    std::int32_t getScales(std::int32_t* buffer, std::int32_t* poi, const platform::Rect*) override {
        static const std::int32_t list[] = {5000, 10000, 50000, 1000000, 5000000};
        if (poi) *poi = 10000;
        if (buffer) std::copy(std::begin(list), std::end(list), buffer);
        return 5;
    }
    int refreshes = 0;
    // Counts the call and passes it on, so the windows are still refreshed as usual.
    HRESULT refreshWindows() override {
        ++refreshes;
        return CPGPDoc::refreshWindows();
    }
};

/// A view listener that counts the pan steps.
class MoveCounter : public mapview::CPViewListener {
public:
    void onViewMoved() override { ++moves; }
    int moves = 0;
};

/// An 800 by 600 window over a map square where one pixel is 200 map units, that is one metre.
class MapCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock is installed before the window exists, so time moves for it only when a
        // test calls elapse().
        platform::setClock(&clock);
        ASSERT_EQ(window.create(nullptr, CPGPRect(0, 0, 800, 600), false), base::S_OK);
        ASSERT_EQ(window.attachDocument(&doc), base::S_OK);
        resetView();
    }
    /// The first view again, with the cursor free and no button held.
    void resetView() {
        // The view is sized before the map rectangle is set. 160000 units over 800 pixels and
        // 120000 over 600 both give 200 units per pixel, so the map fits without distortion.
        base::ignoreResult(window.getView()->resize(mapview::getDisplayIC(), 800, 600),
                           "setup: the checks that follow see what it did");
        const CPGPRect client(0, 0, 800, 600);
        SPDRect map;
        map.set(0, 120000, 160000, 0);
        base::ignoreResult(window.getView()->setView(client, map, 0.0, nullptr, &client),
                           "setup: the checks that follow see what it did");
        // The cursor clip and the button state are set through static and free functions and
        // belong to no window, so a test that ended during a drag would pass them on.
        platform::Window::clipCursor(nullptr);
        platform::setMouseButtons(0);
    }
    void TearDown() override {
        platform::Window::clipCursor(nullptr);
        platform::setMouseButtons(0);
        window.destroy();
        // The clock is a member of the fixture and must not stay installed once the fixture is
        // gone. It is taken out after the window has been destroyed.
        platform::setClock(nullptr);
    }

    /// Delivers a mouse message as the loop does: the input state first, then the window.
    platform::LResult mouse(std::uint32_t message, int x, int y, platform::WParam flags = 0) {
        platform::noteMouseInput(window, message, flags, makeLParam(x, y));
        return window.windowProc(message, flags, makeLParam(x, y));
    }
    // The flags name the buttons held once the event has happened: a press carries MK_LBUTTON, a
    // release carries none. drag() and hover() send the same message and differ only in this flag.
    platform::LResult press(int x, int y) { return mouse(platform::WM_LBUTTONDOWN, x, y, platform::MK_LBUTTON); }
    platform::LResult release(int x, int y) { return mouse(platform::WM_LBUTTONUP, x, y); }
    platform::LResult drag(int x, int y) { return mouse(platform::WM_MOUSEMOVE, x, y, platform::MK_LBUTTON); }
    platform::LResult hover(int x, int y) { return mouse(platform::WM_MOUSEMOVE, x, y); }
    platform::LResult key(std::uint32_t vk) { return window.windowProc(platform::WM_KEYDOWN, vk, 1); }

    // Converts with the view of the moment. Tests that compare positions across a pan or zoom
    // therefore take the point before the action and convert the pixel again afterwards.
    SPDPoint mapAt(int x, int y) {
        SPDPoint p;
        base::ignoreResult(window.screenPointToMap(platform::Point{x, y}, p),
                           "setup: the checks that follow see what it did");
        return p;
    }
    /// Runs the window's timers for the time given.
    void elapse(std::uint64_t ms) {
        // The clock jumps by the whole time and the loop is pumped once. To see two repeats of a
        // timer, a test calls this twice with one period each.
        clock.advance(ms);
        platform::MessageLoop::current().pump();
    }

    platform::ManualClock clock;
    Document doc;
    CPGPWnd window;
};

// The tolerance is in map units, of which the first view has 200 to a pixel, so the default checks
// far below one pixel.
void expectNear(const SPDPoint& a, const SPDPoint& b, double tolerance = 1e-6) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

// ---- framework

/// A command whose states record what they hear.
class Probe : public mapview::CPCommand {
public:
    /// The states write into the log, which goes before the base would destroy them.
    ~Probe() override { base::ignoreResult(setState(nullptr), "setup: the checks that follow see what it did"); }
    std::intptr_t suspend() override { return 1; }
    std::intptr_t resume() override { return 1; }
    // Passes no data and a fresh state to bind(), which enters the state and makes this the
    // window's current command. The command owns the state from then on.
    std::intptr_t activate(CPGPWnd* window) override {
        bind(window, nullptr, new Heard(log, "first"));
        return 0;
    }
    std::intptr_t deactivate() override { return 0; }
    std::intptr_t switchMode() override { return 1; }

    // Writes enter, leave, destruction and button events to the probe's log, so the order of these
    // calls can be compared as a list. The log is held by reference and must outlive the state.
    class Heard : public mapview::CPCommandState {
    public:
        Heard(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
        ~Heard() override { log_.push_back(name_ + " destroyed"); }
        std::intptr_t enter(mapview::CPCommand* c) override {
            log_.push_back(name_ + " entered");
            return CPCommandState::enter(c);
        }
        std::intptr_t leave() override {
            log_.push_back(name_ + " left");
            return 0;
        }
        // The answer 1 marks the message as handled and comes back as the result of windowProc().
        std::intptr_t onRButtonDown(std::uint32_t, const SPDPoint&, const CPGPPoint&, mapview::CPCommand*) override {
            log_.push_back(name_ + " heard a button");
            return 1;
        }

    private:
        std::vector<std::string>& log_;
        std::string name_;
    };
    std::vector<std::string> log;
};

TEST_F(MapCommands, TheFrameworkHandsMessagesToTheStateAndReplacesStatesAndWindowsOnce) {
    Probe probe;
    probe.activate(&window);
    EXPECT_EQ(window.getCommand(), &probe);
    EXPECT_EQ(probe.getCommandID(), 0);
    EXPECT_EQ(mouse(platform::WM_MBUTTONDOWN, 100, 100), 1) << "the middle button counts as the other button";
    EXPECT_EQ(mouse(mapview::kWmMouseWheel, 100, 100), 1) << "the wheel stays with the window";

    // setState() first lets the old state leave and then destroys it. The new one is stored
    // without enter(), so the log gains exactly two entries.
    base::ignoreResult(probe.setState(new Probe::Heard(probe.log, "second")),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(probe.log,
              (std::vector<std::string>{"first entered", "first heard a button", "first left", "first destroyed"}))
        << "the new state is not entered by setState";

    // Accepted data belongs to the command, so this plain new needs no delete. Data offered while
    // some is already held is refused and stays with the caller, hence the unique_ptr for the
    // second object.
    auto* data = new mapview::CPCommandData;
    EXPECT_EQ(probe.setData(data), base::S_OK);
    const auto refused = std::make_unique<mapview::CPCommandData>();  // the caller keeps what is refused
    EXPECT_EQ(probe.setData(refused.get()), base::E_FAIL);
    EXPECT_EQ(probe.getData(), data);

    CPGPWnd other;
    // Moving the command to another window must also clear the old window's pointer to it, or that
    // window would go on sending it messages.
    base::ignoreResult(probe.setWindow(&other), "setup: the checks that follow see what it did");
    EXPECT_EQ(window.getCommand(), nullptr) << "the window it left has no current command";
    EXPECT_EQ(probe.onDestroy(), 1);
    EXPECT_EQ(probe.getWindow(), nullptr);

    mapview::CPCmdDistanceMeasure measure;
    // The qualified call bypasses virtual dispatch and asks the pan base class itself, whose id is
    // 0. The measure's own id is checked in a later test.
    EXPECT_EQ(static_cast<mapview::CPCmdMousePan&>(measure).CPCmdMousePan::getCommandID(), 0);
}

/// Data that counts the copies of it that are destroyed.
class CountedData : public mapview::CPCommandData {
public:
    explicit CountedData(int& destroyed) : destroyed_(destroyed) {}
    ~CountedData() override { ++destroyed_; }

private:
    // Refers to a counter in the test, which has to be declared outside the block that destroys
    // the command.
    int& destroyed_;
};

/// A command that hands new data to every activation, as the commands with data of their own do.
class DataProbe : public Probe {
public:
    explicit DataProbe(int& destroyed) : destroyed_(destroyed) {}
    // Allocates new data on each activation. bind() takes over the first and has to free what it
    // refuses, since nobody else holds a pointer to it.
    std::intptr_t activate(CPGPWnd* window) override {
        bind(window, new CountedData(destroyed_), new Heard(log, "state"));
        return 0;
    }

private:
    int& destroyed_;
};

TEST_F(MapCommands, ACommandActivatedAgainKeepsItsFirstDataAndFreesTheRefusedOne) {
    int destroyed = 0;
    {
        DataProbe probe(destroyed);
        probe.activate(&window);
        mapview::CPCommandData* const first = probe.getData();
        probe.activate(&window);
        EXPECT_EQ(probe.getData(), first);
        // Two activations make two data objects. The second is destroyed at once, which gives 1;
        // the first goes with the probe at the end of the block, which gives 2.
        EXPECT_EQ(destroyed, 1) << "the second activation's data is refused and freed";
    }
    EXPECT_EQ(destroyed, 2) << "the kept data goes with the command";
}

// ---- zoom

TEST_F(MapCommands, AClickZoomsByOneStepAroundTheReleasePoint) {
    struct Case {
        bool in;
        double factor;
    };
    for (const Case c : {Case{true, 2.0}, Case{false, 0.5}}) {
        // The case before has changed the zoom and the centre, so each case starts from the first
        // view.
        resetView();
        // The two factories return different pointer types, so one operand is cast to the common
        // base for the conditional expression to have a type. The unique_ptr then owns the
        // command.
        std::unique_ptr<mapview::CPCommand> command(
            c.in ? static_cast<mapview::CPCommand*>(mapview::createZoomInCommand()) : mapview::createZoomOutCommand());
        command->activate(&window);
        EXPECT_EQ(command->getCommandID(), c.in ? mapview::kCmdZoomIn : mapview::kCmdZoomOut);
        const double before = window.getZoom();
        // Taken before the click, because the zoom changes what pixel (600, 150) shows. The press
        // happens elsewhere, at (100, 100), so the check on the centre proves that the release
        // point counts.
        const SPDPoint released = mapAt(600, 150);
        EXPECT_EQ(press(100, 100), 1);
        EXPECT_EQ(hover(300, 120), 0) << "moves are not handled";
        EXPECT_EQ(release(600, 150), 1);
        EXPECT_DOUBLE_EQ(window.getZoom(), before * c.factor);
        expectNear(mapAt(400, 300), released, 1e-3);
        command->deactivate();
        EXPECT_EQ(window.getCommand(), nullptr);
    }
}

TEST_F(MapCommands, ADoubleClickZoomsTwiceAndItsOwnMessageGoesToTheWindow) {
    std::unique_ptr<mapview::CPCmdZoomIn> zoom(mapview::createZoomInCommand());
    zoom->activate(&window);
    const double before = window.getZoom();
    press(400, 300);
    release(400, 300);
    // A double click arrives as press, release, double-click message, release. The command answers
    // 0 to the third, and each of the two releases zooms by 2, which makes the factor 4.
    EXPECT_EQ(mouse(platform::WM_LBUTTONDBLCLK, 400, 300, platform::MK_LBUTTON), 0);
    release(400, 300);
    EXPECT_DOUBLE_EQ(window.getZoom(), before * 4);
    zoom->deactivate();
    zoom->deactivate();  // without a window only the state's leave runs
}

// ---- edge panning

TEST_F(MapCommands, TheEdgeZoneFollowsTheDirectionFromTheCentre) {
    mapview::CPCmdDistanceMeasure measure;
    measure.activate(&window);
    struct Case {
        platform::Point at;
        std::int32_t zone;
    };
    // 800 by 600: the slopes are 1.5 and 0.375; (464, 276) and (336, 324) lie exactly on the flat one.
    for (const Case& c :
         {Case{{10, 10}, 1}, Case{{400, 5}, 2}, Case{{790, 10}, 3}, Case{{10, 300}, 4}, Case{{790, 300}, 6},
          Case{{10, 590}, 7}, Case{{400, 595}, 8}, Case{{790, 590}, 9}, Case{{464, 276}, 2}, Case{{336, 324}, 8}}) {
        // The zone depends on the ratio of height to width of the way from the centre (400, 300).
        // For (10, 10) it is 290 / 390 = 0.74, between 0.375 and 1.5, so a corner. For (464, 276)
        // it is 24 / 64 = 0.375 exactly, and such ties go to zones 2 and 8.
        measure.updateEdgeZone(&c.at);
        EXPECT_EQ(measure.getZone(), c.zone) << c.at.x << "," << c.at.y;
        EXPECT_EQ(window.getCursor(), mapview::CPCmdMousePan::zoneCursor(c.zone));
    }
    hover(400, 300);
    EXPECT_EQ(measure.getZone(), mapview::kZoneInside);
    EXPECT_EQ(window.getCursor(), mapview::kCursorMeasure) << "the command's own cursor comes back";
}

TEST_F(MapCommands, APressInTheEdgeBandMovesTheViewATenthOfTheWayFromTheCentre) {
    struct Case {
        int x, y;
        CPGPPoint step;
    };
    // The step is a tenth of the distance from the centre with the fraction dropped and the sign
    // turned: (790 - 400) / 10 = 39, and 795 gives 39.5 and so 39 as well. For (400, 5) it is 295
    // / 10, that is 29 pixels down.
    for (const Case& c : {Case{790, 300, {-39, 0}}, Case{795, 300, {-39, 0}}, Case{400, 5, {0, 29}}}) {
        resetView();
        mapview::CPCmdDistanceMeasure measure;
        measure.activate(&window);
        hover(c.x, c.y);
        const SPDPoint centre = mapAt(400, 300);
        // The step is the movement of the picture. After a step of -39 the centre shows what stood
        // 39 pixels to its right, at 400 + 39 = 439. Both points are read before the press, while
        // the old view still applies.
        const SPDPoint expected = mapAt(400 - c.step.x, 300 - c.step.y);
        EXPECT_EQ(press(c.x, c.y), 1);
        expectNear(mapAt(400, 300), expected, 1e-6);
        EXPECT_NE(mapAt(400, 300).x + mapAt(400, 300).y, centre.x + centre.y);
        EXPECT_TRUE(measure.data()->points.empty()) << "a pan press places no point";
        EXPECT_TRUE(platform::Window::cursorClip().has_value()) << "the cursor is kept in the window";
        EXPECT_EQ(release(c.x, c.y), 1);
        EXPECT_FALSE(platform::Window::cursorClip().has_value());
        measure.deactivate();
    }
}

TEST_F(MapCommands, AHeldButtonRepeatsTheStepAfterASecondUntilTheRelease) {
    mapview::CPCmdDistanceMeasure measure;
    measure.activate(&window);
    MoveCounter counter;
    base::ignoreResult(window.addViewListener(&counter), "setup: the checks that follow see what it did");
    const platform::Rect before{1, 2, 700, 500};
    // A clip rectangle that is already in force when the press comes. The pan replaces it while
    // the button is held and has to put back exactly this one.
    platform::Window::clipCursor(&before);
    hover(790, 300);
    press(790, 300);
    EXPECT_EQ(counter.moves, 1);
    elapse(999);
    EXPECT_EQ(counter.moves, 1) << "nothing repeats within the first second";
    // The full second is now over. The wait timer has been replaced by the repeat timer, which
    // then makes a step every 10 milliseconds: one step from the press and two repeats give 3.
    elapse(1);
    EXPECT_NE(measure.getRepeatTimerId(), 0u);
    EXPECT_EQ(measure.getWaitTimerId(), 0u);
    elapse(10);
    elapse(10);
    EXPECT_EQ(counter.moves, 3);
    // With the button held on the other side of the centre the steps turn round.
    const SPDPoint centre = mapAt(400, 300);
    // The move itself pans nothing; the next repeat works out the step afresh from the new
    // position. At x = 10 that is (10 - 400) / 10 = -39 pixels, so the centre moves 39 * 200 =
    // 7800 units to the left.
    mouse(platform::WM_MOUSEMOVE, 10, 300, platform::MK_LBUTTON);
    elapse(10);
    EXPECT_NEAR(mapAt(400, 300).x, centre.x - 39 * 200, 1e-6) << "one step to the left";
    release(10, 300);
    EXPECT_EQ(measure.getRepeatTimerId(), 0u);
    const int moves = counter.moves;
    elapse(100);
    EXPECT_EQ(counter.moves, moves);
    ASSERT_TRUE(platform::Window::cursorClip().has_value());
    EXPECT_EQ(*platform::Window::cursorClip(), before) << "the clip rectangle of before comes back";
    // The listener is a local object while the window belongs to the fixture, so it is taken out
    // before it goes out of scope.
    base::ignoreResult(window.removeViewListener(&counter), "setup: the checks that follow see what it did");
}

TEST_F(MapCommands, APressInsideTheInnerAreaIsNotAnEdgePan) {
    mapview::CPCmdDistanceMeasure measure;
    measure.activate(&window);
    // The edge band is 32 pixels wide, and these are the outermost corners of the area inside it:
    // 800 - 32 - 1 = 767 and 600 - 32 - 1 = 567.
    for (const platform::Point p : {platform::Point{32, 32}, platform::Point{767, 567}}) {
        hover(p.x, p.y);
        // Calls the pan base class directly, so that the measure does not place a point. The
        // answer 0 means that the press was left to the derived command.
        EXPECT_EQ(measure.CPCmdMousePan::onLButtonDown(0, mapAt(p.x, p.y), CPGPPoint(p)), 0) << p.x;
    }
}

// ---- distance measure

TEST_F(MapCommands, TheMeasureAddsThePlacedSegmentsAndTheRubberBandInMetres) {
    mapview::CPCmdDistanceMeasure measure;
    measure.activate(&window);
    EXPECT_EQ(measure.getCommandID(), mapview::kCmdDistanceMeasure);
    EXPECT_EQ(window.getCursor(), mapview::kCursorMeasure);
    hover(300, 300);
    EXPECT_TRUE(measure.getRunningText().empty()) << "nothing before the first click";

    // x = 40 lies just inside the 32 pixel edge band, so the press places a point instead of
    // panning. One pixel is one metre, so the pointer at 540 gives 500 m.
    press(40, 300);
    release(40, 300);
    hover(540, 300);
    EXPECT_EQ(measure.getRunningText(), u"500.0 m");
    EXPECT_EQ(measure.data()->total, 0.0) << "the total box stays away while the total is 0";

    hover(340, 300);
    // The second point fixes 340 - 40 = 300 m in the total. The running text adds the stretch to
    // the pointer, 740 - 340 = 400 m, and shows 700 m.
    press(340, 300);
    release(340, 300);
    hover(740, 300);
    EXPECT_EQ(measure.getTotalText(), u"300.0 m");
    EXPECT_EQ(measure.getRunningText(), u"700.0 m");
    ASSERT_EQ(measure.data()->points.size(), 2u);

    // The path is drawn with the normal raster operation on every repaint.
    mapviewtest::Canvas screen(800, 600);
    window.draw(&screen.dc);
    // (190, 300) is the middle of the placed segment from 40 to 340, so it carries the path's
    // colour.
    EXPECT_EQ(screen.at(190, 300), platform::rgb(50, 50, 255));
    EXPECT_EQ(screen.at(190, 310), screen.at(190, 320)) << "only the line";
}

// The rubber line is drawn over the window's picture with an inverting pen, and each move takes the previous
// line away by drawing it again; a new point has no line yet, wherever the pointer was before it.
TEST_F(MapCommands, TheRubberLineRunsFromTheLastPointOnlyToThePointer) {
    mapview::CPCmdDistanceMeasure measure;
    measure.activate(&window);
    const platform::BitmapRef& surface = window.surface();
    ASSERT_TRUE(surface);
    // On a plain white picture an inverted pixel is no longer white, and one inverted twice is
    // white again. The checks need nothing more than that.
    surface->fill(platform::rgb(255, 255, 255));
    const auto white = [&](int x, int y) { return (surface->pixel(x, y) & 0xFFFFFFu) == platform::rgb(255, 255, 255); };

    // Leaves a pointer position from before the first click. A line drawn from the new point (100,
    // 300) to it would pass through (400, 200), its middle, which must stay white.
    hover(700, 100);
    press(100, 300);
    release(100, 300);
    hover(300, 300);
    hover(500, 300);
    EXPECT_FALSE(white(400, 300)) << "the line to the pointer";
    EXPECT_FALSE(white(200, 300));
    EXPECT_TRUE(white(400, 200)) << "no line towards where the pointer was before the click";
    EXPECT_TRUE(white(300, 250));

    // The line turns from horizontal to vertical. (400, 300) was on the old one and is restored by
    // the second inversion; (100, 400) is on the new one.
    hover(100, 500);
    EXPECT_TRUE(white(400, 300)) << "the line of the move before is taken away";
    EXPECT_FALSE(white(100, 400));
}

TEST(DistanceMeasure, LengthsAreWrittenInMetresUpToAKilometre) {
    struct Case {
        double metres;
        const char16_t* text;
    };
    // The unit changes above 1000 and not at it: 1000 is still written in metres, while 1000.05
    // becomes 1.0 km. Both units show one decimal.
    for (const Case& c : {Case{0, u"0.0 m"}, Case{500, u"500.0 m"}, Case{1000, u"1000.0 m"}, Case{1000.05, u"1.0 km"},
                          Case{12345, u"12.3 km"}})
        EXPECT_EQ(mapview::CPCmdDistanceMeasure::formatLength(c.metres), c.text) << c.metres;
}

TEST_F(MapCommands, EscapeFinishesTheMeasureAndTheNextClickStartsANewOne) {
    mapview::CPCmdDistanceMeasure measure;
    measure.activate(&window);
    press(100, 100);
    hover(200, 100);
    press(200, 100);
    EXPECT_EQ(key('A'), 1) << "every key is consumed";
    EXPECT_FALSE(measure.data()->finished);
    EXPECT_EQ(key(platform::VK_ESCAPE), 1);
    EXPECT_TRUE(measure.data()->finished);
    // Moves still update the current point after the measure is finished, although the path no
    // longer grows.
    hover(300, 300);
    EXPECT_EQ(measure.data()->current.x, mapAt(300, 300).x);
    press(400, 400);
    EXPECT_FALSE(measure.data()->finished);
    ASSERT_EQ(measure.data()->points.size(), 1u) << "the old path is gone";
    EXPECT_EQ(measure.data()->total, 0.0);

    mouse(platform::WM_RBUTTONDOWN, 300, 300, platform::MK_RBUTTON);
    EXPECT_TRUE(measure.data()->finished) << "a right click finishes as well";
    // The count is read just before deactivate(), because earlier steps may have refreshed the
    // windows too.
    const int refreshes = doc.refreshes;
    measure.deactivate();
    EXPECT_EQ(doc.refreshes, refreshes + 1) << "the windows are repainted without the path";
    EXPECT_EQ(window.getCursor(), 0);
}

// ---- pan command

TEST_F(MapCommands, APanDragBeyondFivePixelsMovesTheMapWithTheCursor) {
    struct Case {
        int dx;
        bool pans;
    };
    // The limit is exclusive: 5 pixels still count as a click, and 6 start the pan.
    for (const Case& c : {Case{5, false}, Case{6, true}}) {
        resetView();
        std::unique_ptr<mapview::CPCmdPan> pan(mapview::createPanCommand());
        pan->activate(&window);
        EXPECT_EQ(window.getCursor(), mapview::kCursorPanSelect);
        const SPDPoint pressed = mapAt(300, 300);
        press(300, 300);
        drag(300 + c.dx, 300);
        EXPECT_EQ(pan->isPanMode(), c.pans) << c.dx;
        if (c.pans) {
            EXPECT_EQ(window.getCursor(), mapview::kCursorPanMove);
            // During the pan the map point that was pressed stays under the cursor, so it is now
            // found at 306 instead of 300.
            expectNear(mapAt(300 + c.dx, 300), pressed, 1e-6);
        } else {
            expectNear(mapAt(300, 300), pressed, 1e-9);
        }
        release(300 + c.dx, 300);
        EXPECT_FALSE(pan->isPanMode()) << "every release ends in select mode";
        EXPECT_EQ(window.getCursor(), mapview::kCursorPanSelect);
        pan->deactivate();
    }
}

TEST_F(MapCommands, ADragMovesInStepsAndAddsTwoViewsToTheHistory) {
    std::unique_ptr<mapview::CPCmdPan> pan(mapview::createPanCommand());
    pan->activate(&window);
    window.setHistoryEnabled(true, true);
    const SPDPoint pressed = mapAt(300, 300);
    press(300, 300);
    drag(310, 300);
    expectNear(mapAt(310, 300), pressed);
    // The distance is measured from the last step at (310, 300): 4 and 3 pixels are too few. The
    // next move to (330, 320) is 20 pixels away on both axes and brings the map up to the cursor
    // in one step.
    drag(314, 303);
    {
        SCOPED_TRACE("five pixels or less since the last step move nothing");
        expectNear(mapAt(310, 300), pressed);
    }
    drag(330, 320);
    expectNear(mapAt(330, 320), pressed);
    release(330, 320);
    EXPECT_TRUE(window.isHistoryEnabled());
    // The drag has made two steps, yet going back twice reaches its beginning: first the view
    // after the step to 310, then the view before the press. The last step is the current view and
    // needs no entry of its own.
    window.goBack();
    {
        SCOPED_TRACE("the first step was recorded");
        expectNear(mapAt(310, 300), pressed);
    }
    window.goBack();
    {
        SCOPED_TRACE("and the view before the drag");
        expectNear(mapAt(300, 300), pressed);
    }
}

TEST_F(MapCommands, LeavingTheWindowEndsTheDrag) {
    std::unique_ptr<mapview::CPCmdPan> pan(mapview::createPanCommand());
    pan->activate(&window);
    press(300, 300);
    drag(350, 300);
    EXPECT_TRUE(platform::Window::cursorClip().has_value());
    // x = -20 lies outside the client area while the button is still held. The loop is pumped
    // before the checks so that messages still queued are delivered; no release is sent at all.
    drag(-20, 300);
    platform::MessageLoop::current().pump();
    EXPECT_FALSE(pan->isPanMode());
    EXPECT_FALSE(pan->data()->buttonDown);
    EXPECT_FALSE(platform::Window::cursorClip().has_value());
    EXPECT_FALSE(window.isMoving());
}

// ---- object command

TEST_F(MapCommands, ADragOfMoreThanFivePixelsEachWayArmsAZoomRectangle) {
    std::unique_ptr<mapview::CPCmdObjects> objects(mapview::createObjectsCommand());
    objects->activate(&window);
    EXPECT_EQ(objects->getCommandID(), mapview::kCmdObjects);
    SPDRect rect;

    press(300, 300);
    // The rectangle needs more than 5 pixels on both axes. Here x has 10 but y only 3, so the
    // release arms nothing.
    drag(310, 303);
    EXPECT_FALSE(objects->isZoomMode()) << "3 pixels in y draw no rectangle";
    release(310, 303);
    EXPECT_FALSE(objects->getZoomRect(&rect));

    press(400, 300);
    // (406, 294) is 6 pixels away on both axes and just passes the limit. The rectangle is then
    // drawn up and to the left, so the stored corners have to be put in order: left before right
    // and bottom below top.
    drag(406, 294);
    drag(300, 200);
    EXPECT_TRUE(objects->isZoomMode());
    release(300, 200);
    ASSERT_TRUE(objects->getZoomRect(&rect));
    EXPECT_TRUE(objects->data()->armed);
    EXPECT_LE(rect.left, rect.right);
    EXPECT_LE(rect.bottom, rect.top);
    expectNear(SPDPoint(rect.left, rect.top), mapAt(300, 200));
    expectNear(SPDPoint(rect.right, rect.bottom), mapAt(400, 300));
    // While the rectangle is armed the cursor tells what a click would do: zoom when inside, drop
    // the rectangle when outside.
    hover(350, 250);
    EXPECT_EQ(window.getCursor(), mapview::kCursorObjectInside);
    hover(500, 250);
    EXPECT_EQ(window.getCursor(), mapview::kCursorObjectOutside);

    // A click outside removes it and picks nothing.
    press(500, 250);
    release(500, 250);
    EXPECT_FALSE(objects->isZoomMode());
    EXPECT_FALSE(objects->data()->armed);
    EXPECT_EQ(window.getCursor(), mapview::kCursorArrow);
}

TEST_F(MapCommands, AClickInsideTheArmedRectangleZoomsToItButNotBelowTheFirstScale) {
    struct Case {
        int size;
        bool limited;
    };
    for (const Case& c : {Case{20, true}, Case{300, false}}) {
        resetView();
        base::ignoreResult(
            window.setZoom(window.getZoom() / 10, true),
            "setup: the checks that follow see what it did");  // ten metres to the pixel: about 1:38000 on the screen
        std::unique_ptr<mapview::CPCmdObjects> objects(mapview::createObjectsCommand());
        objects->activate(&window);
        // The map rectangle is worked out before the drag and the click, because the zoom changes
        // what these pixels show.
        const SPDRect fit = [&] {
            SPDRect r;
            r.set(mapAt(200, 200).x, mapAt(200, 200).y, mapAt(200 + c.size, 200 + c.size).x,
                  mapAt(200 + c.size, 200 + c.size).y);
            return r;
        }();
        // With ten metres to the pixel, 20 pixels are 200 m, which would fill 600 rows at about
        // 0.33 m each, a scale well below 5000. 300 pixels are 3000 m, about 5 m each, and stay
        // above it.
        const std::uint32_t fitting = window.getScaleOfWorldRect(fit, mapview::getDisplayIC());
        press(200, 200);
        drag(200 + c.size, 200 + c.size);
        // Goes one pixel too far and back again, so the rectangle is redrawn and still ends at the
        // size that fit was computed for.
        drag(200 + c.size, 200 + c.size + 1);
        drag(200 + c.size, 200 + c.size);
        release(200 + c.size, 200 + c.size);
        ASSERT_TRUE(objects->data()->armed);
        const int mid = 200 + c.size / 2;
        press(mid, mid);
        release(mid, mid);
        const double expected = c.limited ? 5000.0 : fitting;
        // Makes sure that each case really lies on the side of the 5000 limit it stands for,
        // before the resulting scale is compared.
        ASSERT_EQ(c.limited, fitting < 5000u) << fitting;
        EXPECT_NEAR(window.getCurrentScale(mapview::getDisplayIC()), expected, expected * 0.01);
        // The tolerance of 2000 units is one pixel of the view in which the rectangle was drawn,
        // since zooming out by 10 gave 200 * 10 units per pixel.
        expectNear(mapAt(400, 300), SPDPoint((fit.left + fit.right) / 2, (fit.bottom + fit.top) / 2), 2000);
        EXPECT_FALSE(objects->isZoomMode());
        EXPECT_FALSE(objects->data()->rectangleShown);
        objects->deactivate();
    }
}

TEST_F(MapCommands, ARightPressWhileDraggingDropsTheRectangle) {
    std::unique_ptr<mapview::CPCmdObjects> objects(mapview::createObjectsCommand());
    objects->activate(&window);
    press(200, 200);
    drag(300, 300);
    ASSERT_TRUE(objects->data()->rectangleShown);
    // The input state is told that both buttons are down, as the left one is still held in the
    // drag, while the message itself carries the right button only. The mouse() helper would pass
    // the same flags to both.
    platform::noteMouseInput(window, platform::WM_RBUTTONDOWN, platform::MK_RBUTTON | platform::MK_LBUTTON,
                             makeLParam(300, 300));
    EXPECT_EQ(window.windowProc(platform::WM_RBUTTONDOWN, platform::MK_RBUTTON, makeLParam(300, 300)), 1);
    SPDRect rect;
    EXPECT_FALSE(objects->getZoomRect(&rect));
    EXPECT_FALSE(objects->data()->armed);
}

}  // namespace
