// The route on the 3D map: which of its directions each line style draws, the direction label, the stop flags, the
// arrow of the next manoeuvre at close range, and the recorded GPS trace above everything.

#include "device/engine3d/route_presentation.h"
#include "config/settings_loader.h"
#include "device/engine3d/gps_trace_presentation.h"
#include "device/services/gps_manager.h"
#include "feature_fakes.h"
#include "recording_style_set.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/refined_direction.h"
#include "routing/directions/schedule.h"
#include "scene_fakes.h"
#include "scene_fixture.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

#include <cmath>

namespace scenetest {
namespace {

using base::CPPOINT;
using base::CPSmartPtr;
using device::CPRoutePresentation3D;
using Points = std::vector<CPPOINT>;

/// A direction whose kind the test sets.
struct SketchDirection : directions::CPRefinedDirection {
    using CPDirection::setPointFlag;
};

/// A calculated route put together by hand: its directions in order, the whole line and the stops.
class SketchedRoute : public routing::CPMemoryRouteCalculatorImplementation {
public:
    // The tests fill this by position, so the order of the fields must stay. An empty line means a
    // direction that is a mere point, such as the start or the end. The default code is a turn, so
    // a direction counts as a manoeuvre unless the test gives it another code.
    struct Direction {
        Points line;
        int code = directions::kCodeLeft;
        bool secondStyle = false;
        bool slipRoad = false;
    };

    // Replaces the schedule and the whole line together, so one route object can serve several
    // cases in a row. A current index of -1 stands for no current direction.
    void setDirections(const std::vector<Direction>& list, int current) {
        auto& items = getSchedule()->getItems();
        items.clear();
        Points whole;
        for (const Direction& d : list) {
            auto direction = std::make_unique<SketchDirection>();
            if (d.line.empty()) {
                direction->setPointFlag(true);
            } else {
                auto line = std::make_unique<geometry::CPPolylineGeometry>();
                for (const CPPOINT& p : d.line)
                    base::ignoreResult(line->addPoint(&p), "setup: the checks that follow see what it did");
                direction->setLine(std::move(line));
                // Directions that meet share a point, and it goes into the whole line twice.
                whole.insert(whole.end(), d.line.begin(), d.line.end());
            }
            base::ignoreResult(direction->setCode(d.code), "setup: the checks that follow see what it did");
            // A restricted direction is what the presentation draws in the second style.
            base::ignoreResult(direction->setRestricted(d.secondStyle ? 1 : 0),
                               "setup: the checks that follow see what it did");
            if (d.slipRoad) direction->markSlipRoad();
            items.push_back(std::move(direction));
        }
        // Set after the items are in place, because the index refers to the new list.
        base::ignoreResult(getSchedule()->setCurrent(current), "setup: the checks that follow see what it did");
        m_routeLine = std::make_unique<geometry::CPPolylineGeometry>();
        for (const CPPOINT& p : whole)
            base::ignoreResult(m_routeLine->addPoint(&p), "setup: the checks that follow see what it did");
        // Marks the route as calculated; without it buildRouteLine returns 0 and draws nothing.
        getRunState().routeValid = 1;
    }
    void addStopAt(double x, double y, int kind) {
        base::ignoreResult(
            getStopList().insertStop(getStopCount(), routing::CPStop(nullptr, base::SPDPoint(x, y), 0.0, 0)),
            "setup: the checks that follow see what it did");
        // The stop was appended just before, so the last index is the new one.
        getStop(getStopCount() - 1)->setRole(kind);
    }
};

// Holds one route, seen both directly through route_ and as the map object that the presentation
// receives, so a change made by setDirections shows in the next build. The view is 0 to 10000 both
// ways.
class RouteScene : public SceneTest {
protected:
    static constexpr std::uint16_t kFirstStyle = 600, kSecondStyle = 601, kFont = 610;

    void SetUp() override {
        SceneTest::SetUp();
        rec_ = std::make_unique<RecordingStyleSet>(gl_.get());
        // Kept to check that the stroke has its width of 4 back after the route is drawn.
        first_ = addLine(kFirstStyle, 4);
        addLine(kSecondStyle, 4);
        addFont(kFont);
        addSymbol(5001);
        for (std::uint16_t flag : {32788, 32789, 32790}) addSymbol(flag);
        addLine(32797, 4);
        addLine(device::CPGPSTracePresentation3D::kTraceStyle, 2);
        // The two records split the route: 15000 leads to the first style and 15013 to the second,
        // both in pass 46.
        resolver_.byCode[15000] = RecordSketch(15000).own(kFirstStyle, 46);
        resolver_.byCode[15013] = RecordSketch(15013).own(kSecondStyle, 46);
        context_.m_pResolver = &resolver_;
        context_.m_fTolerance = 1.0f;
        // Near enough to the ground for the manoeuvre arrow; at 100000 it is no longer drawn.
        context_.m_nScale = 20000;
        // The distance of the camera, from which the length of the arrow follows.
        context_.m_nViewMeasure = 7000;
        route_ = CPSmartPtr<SketchedRoute>(new SketchedRoute());
        object_ = CPSmartPtr<data::CPObject>(
            new device::CPRouteMapObject(CPSmartPtr<routing::CPRouteCalculator>(route_.get())));
    }
    // Runs before the members are destroyed, so the settings are closed while their folder still
    // exists.
    void TearDown() override { kernel::CPSettingsLoader::closeAll(); }

    std::vector<RecordingStyleSet::Call> calls(const std::string& op) const {
        std::vector<RecordingStyleSet::Call> out;
        for (const auto& c : rec_->calls)
            if (c.op == op) out.push_back(c);
        return out;
    }
    /// The arrow that a label pass draws; empty when it draws none.
    Points arrow() {
        CPRoutePresentation3D presentation(rec_.get());
        rec_->calls.clear();
        presentation.buildLabels(object_, resolver_.byCode[15000], context_, 0);
        const auto overlays = calls("overlay");
        return overlays.empty() ? Points{} : overlays[0].points;
    }

    // Declared before the two members that use it: they are built from its path and destroyed
    // before it.
    testsupport::TempFolder folder_;
    testsupport::ScopedRegistryFile registryFile_{folder_ / "registry"};
    testsupport::ScopedSettingsFolder settingsFolder_{folder_.path()};
    styling::CPGLLSStroke* first_ = nullptr;
    std::unique_ptr<RecordingStyleSet> rec_;
    MapResolver resolver_;
    CPSmartPtr<SketchedRoute> route_;
    CPSmartPtr<data::CPObject> object_;
};

TEST_F(RouteScene, EachStyleDrawsItsOwnDirectionsWithinTheView) {
    // Start and end have no line. The third direction has the second style and so splits the first
    // style's directions into two runs; the sixth lies wholly outside the view.
    route_->setDirections({{{}, directions::kCodeStart},
                           {{{100, 100}, {2000, 100}}},
                           {{{2000, 100}, {2000, 3000}}, directions::kCodeRight, true},
                           {{{2000, 3000}, {5000, 3000}}},
                           {{{5000, 3000}, {8000, 3000}}},
                           {{{20000, 3000}, {30000, 3000}}},
                           {{}, directions::kCodeEnd}},
                          -1);
    CPRoutePresentation3D presentation(rec_.get());
    presentation.buildGeometry(object_, resolver_.byCode[15000], context_, 0);

    const auto lines = calls("line");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].ids[0], kSecondStyle) << "the second style's directions come first";
    EXPECT_EQ(lines[0].points, (Points{{2000, 100}, {2000, 3000}}));
    EXPECT_EQ(lines[1].ids[0], kFirstStyle);
    EXPECT_EQ(lines[1].points, (Points{{100, 100}, {2000, 100}}));
    EXPECT_EQ(lines[2].ids[0], kFirstStyle);
    // The points at x = 5000 are gone, because the two directions were joined before the line was
    // simplified.
    EXPECT_EQ(lines[2].points, (Points{{2000, 3000}, {8000, 3000}}))
        << "the directions of one run are joined and simplified once; the one outside the view is left out";
    // The two runs of the first style have 2 and 4 points. The 2 points of the second style, drawn
    // before, are not in the count.
    EXPECT_EQ(presentation.m_nRoutePoints, 6) << "the shared end of two directions is collected twice";
    EXPECT_EQ(first_->getWidth(), 4) << "the route's width is set only while it is drawn";

    // The same presentation is used again, so this also shows that nothing from the longer route
    // is left over.
    route_->setDirections({{{{100, 100}, {2000, 100}}}}, -1);
    rec_->calls.clear();
    presentation.buildGeometry(object_, resolver_.byCode[15000], context_, 0);
    ASSERT_EQ(calls("line").size(), 1u) << "a route of the first style alone draws nothing in the second";
    EXPECT_EQ(calls("line")[0].ids[0], kFirstStyle);
}

TEST_F(RouteScene, NoStrokeJoinsTwoRunsOfOneStyle) {
    // Restricted stretches at both ends of the route, and a stretch that leaves the view (0 to 10000 both ways) to
    // the right and comes back into it from the left:
    //
    //   (-5000,9000) +------------------ (100,9000)
    //                |
    //                |        (6900,5000) +---------------- (12000,5000) --+ (20000,5000)
    //                |                    |                                |
    //                |  (100,100) ==== (1000,100) ---- (6000,100) ==== (6900,100)
    //                |                                                     |
    //  (-5000,-5000) +-----------------------------------------------------+ (20000,-5000)
    route_->setDirections({{{}, directions::kCodeStart},
                           {{{100, 100}, {1000, 100}}, directions::kCodeLeft, true},
                           {{{1000, 100}, {6000, 100}}},
                           {{{6000, 100}, {6900, 100}}, directions::kCodeLeft, true},
                           {{{6900, 100}, {6900, 5000}, {12000, 5000}}},
                           {{{12000, 5000}, {20000, 5000}, {20000, -5000}}},
                           {{{20000, -5000}, {-5000, -5000}}},
                           {{{-5000, -5000}, {-5000, 9000}}},
                           {{{-5000, 9000}, {100, 9000}}},
                           {{}, directions::kCodeEnd}},
                          -1);
    CPRoutePresentation3D presentation(rec_.get());
    presentation.buildGeometry(object_, resolver_.byCode[15000], context_, 0);
    // Style and points are compared as one list, which checks the order of the strokes as well.
    std::vector<std::pair<std::uint16_t, Points>> drawn;
    for (const auto& line : calls("line")) drawn.emplace_back(line.ids[0], line.points);
    // A visible direction is drawn whole, out to x = 12000 or in from x = -5000. Joining over the
    // gaps would draw a second-style stroke from (1000, 100) to (6000, 100) over the first style,
    // and a first-style stroke from (12000, 5000) to (-5000, 9000) right across the view.
    const std::vector<std::pair<std::uint16_t, Points>> expected = {
        {kSecondStyle, {{100, 100}, {1000, 100}}},   {kSecondStyle, {{6000, 100}, {6900, 100}}},
        {kFirstStyle, {{1000, 100}, {6000, 100}}},   {kFirstStyle, {{6900, 100}, {6900, 5000}, {12000, 5000}}},
        {kFirstStyle, {{-5000, 9000}, {100, 9000}}},
    };
    EXPECT_EQ(drawn, expected);
}

TEST_F(RouteScene, ARouteLineNeedsACalculatedRouteAndALineStyle) {
    CPRoutePresentation3D presentation(rec_.get());
    // A route that is not calculated yet is no failure: the result is 0, unlike the E_FAIL for an
    // unusable style below.
    EXPECT_EQ(presentation.buildRouteLine(route_.get(), resolver_.byCode[15000], context_, 0, 0), 0);
    EXPECT_TRUE(rec_->calls.empty()) << "no route calculated";

    route_->setDirections({{{{100, 100}, {2000, 100}}}}, -1);
    // The id 5001 is registered, but as a symbol, so the lookup finds something that cannot draw a
    // line.
    resolver_.byCode[15000] = RecordSketch(15000).own(5001, 46);
    EXPECT_EQ(presentation.buildRouteLine(route_.get(), resolver_.byCode[15000], context_, 0, 0), base::E_FAIL)
        << "a symbol is no line style";
    EXPECT_TRUE(rec_->calls.empty());
    EXPECT_EQ(presentation.buildLabels(nullptr, resolver_.byCode[15000], context_, 0), base::E_POINTER);
}

TEST_F(RouteScene, TheCurrentDirectionIsLabelledWithoutAPlaceOnTheMap) {
    // Entry 2 adds the font; the fixture's record has none, so the other tests get no direction
    // label.
    resolver_.byCode[15000] = RecordSketch(15000).own(kFirstStyle, 46).attribute(2, kFont, 46);
    route_->setDirections({{{{100, 100}, {2000, 100}}}, {{{2000, 100}, {2000, 3000}}}}, 1);
    char16_t text[256] = {};
    int written = 0;
    // The expected text is taken from the direction itself, so the test does not depend on its
    // wording.
    base::ignoreResult(route_->getSchedule()->getItem(1)->getText(text, 256, &written),
                       "setup: the checks that follow see what it did");

    CPRoutePresentation3D presentation(rec_.get());
    presentation.buildRouteLine(route_.get(), resolver_.byCode[15000], context_, 0, 0);
    const auto labels = calls("pointLabel");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, std::u16string(text));
    // The label has no place on the map, which shows as the point (0, 0).
    EXPECT_EQ(labels[0].x, 0.0f);
    EXPECT_EQ(labels[0].y, 0.0f);

    device::setRouteWarningSource([] { return std::u16string(u"Fotoradar"); });
    rec_->calls.clear();
    presentation.buildRouteLine(route_.get(), resolver_.byCode[15000], context_, 0, 0);
    // The source is shared beyond this test, so it is removed before the checks: a failing ASSERT
    // leaves the function and would let the warning into later tests.
    device::setRouteWarningSource(nullptr);
    ASSERT_EQ(calls("pointLabel").size(), 1u);
    EXPECT_EQ(calls("pointLabel")[0].text, std::u16string(text) + u" [Fotoradar]") << "a warning is named in brackets";
}

TEST_F(RouteScene, StopFlagsAreNumberedAndDrawnFromTheLastStopWithinTheView) {
    route_->setDirections({{{{100, 100}, {2000, 100}}}}, -1);
    route_->addStopAt(100, 100, routing::kStopStart);
    route_->addStopAt(50000, 100, routing::kStopWaypoint);
    // Exactly on the corner of the view, which counts as inside.
    route_->addStopAt(10000, 10000, routing::kStopWaypoint);
    route_->addStopAt(2000, 100, routing::kStopDestination);
    // Flags are drawn at both scales, whereas the arrow disappears at the larger one.
    for (const int scale : {20000, 100000}) {
        context_.m_nScale = scale;
        rec_->calls.clear();
        CPRoutePresentation3D presentation(rec_.get());
        presentation.buildLabels(object_, resolver_.byCode[15000], context_, 0);
        const auto flags = calls("symbol");
        ASSERT_EQ(flags.size(), 3u) << "the stop outside the view has none; the one on its corner has one";
        EXPECT_EQ(flags[0].ids[0], 32790);
        // The number is the position in the whole list: the hidden second stop keeps its number,
        // so the flags read 4, 3, 1.
        EXPECT_EQ(flags[0].text, u"4");
        EXPECT_EQ(flags[1].ids[0], 32789);
        EXPECT_EQ(flags[1].text, u"3");
        EXPECT_EQ(flags[2].ids[0], 32788);
        EXPECT_EQ(flags[2].text, u"1");
    }
}

TEST_F(RouteScene, TheManoeuvreLengthSettingIsCheckedAndRepaired) {
    // Values from 0 to 100 are taken as they are, both ends included; anything else becomes 20. A
    // negative value is stored as a large unsigned number, -1 as 4294967295, and read back as
    // signed.
    const struct {
        std::int64_t stored;
        std::int32_t used;
    } cases[] = {{150, 20}, {-1, 20}, {0, 0}, {100, 100}, {-2, 20}};
    for (const auto& c : cases) {
        {
            // Written and closed in a scope of its own before the presentation is made, because
            // its constructor is what reads the setting.
            kernel::CPSettingsLoader settings;
            ASSERT_TRUE(base::succeeded(settings.createKey(base::kHKeyCurrentUser, u"Wendar\\Map")));
            EXPECT_EQ(settings.writeDWord(static_cast<std::uint32_t>(c.stored), u"ManeuverMinLength"), base::S_OK);
            EXPECT_EQ(settings.closeSettings(true), base::S_OK);
        }
        CPRoutePresentation3D presentation(rec_.get());
        EXPECT_EQ(presentation.m_nManeuverMinLength, c.used) << c.stored;
        // Opened anew to see what the constructor left in the store: for 150 it must now hold 20,
        // not just use it.
        kernel::CPSettingsLoader settings;
        ASSERT_TRUE(base::succeeded(settings.createKey(base::kHKeyCurrentUser, u"Wendar\\Map")));
        std::uint32_t stored = 0;
        base::ignoreResult(settings.readDWord(stored, u"ManeuverMinLength"),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(static_cast<std::int32_t>(stored), c.used) << "what is used is what is stored, for " << c.stored;
        base::ignoreResult(settings.closeSettings(false), "setup: the checks that follow see what it did");
    }
}

// With the camera 7000 units away and the setting 20 (one metre a map unit here) the arrow is 110 units long; in
// single precision a hair less, and points along a line are cut to whole units.
TEST_F(RouteScene, TheArrowRunsFromBeforeTheManoeuvreIntoTheRoadTaken) {
    using D = SketchedRoute::Direction;
    // Three roads, each starting where the one before ends, with turns at (1000, 0) and (1000,
    // 1000).
    const Points west{{0, 0}, {1000, 0}};
    const Points north{{1000, 0}, {1000, 1000}};
    const Points east{{1000, 1000}, {2000, 1000}};
    // Each arrow starts 110 units before the manoeuvre, at 1000 - 110 = 890, and normally reaches
    // 109 whole units into the road taken. If the road before it is only 50 long, both arms shrink
    // to 50. A U-turn gets an arm of twice the length, cut to 219. A straight direction is no
    // manoeuvre and is passed over, and a roundabout or a short stretch is followed through to the
    // road beyond.
    const struct {
        const char* name;
        std::vector<D> route;
        Points arrow;
    } cases[] = {
        {"a turn", {{west}, {north}, {east}}, {{890, 0}, {1000, 0}, {1000, 109}}},
        {"a short first stretch", {{{{950, 0}, {1000, 0}}}, {north}}, {{950, 0}, {1000, 0}, {1000, 50}}},
        {"a U-turn", {{west}, {north, directions::kCodeUTurn}, {east}}, {{890, 0}, {1000, 0}, {1000, 219}}},
        {"past a stretch without manoeuvre",
         {{{{0, -500}, {0, 0}}}, {west, directions::kCodeStraight}, {north}, {east}},
         {{890, 0}, {1000, 0}, {1000, 109}}},
        {"through a roundabout",
         {{west}, {{{1000, 0}, {1000, 100}, {1100, 100}}, directions::kCodeRoundabout}, {{{1100, 100}, {1200, 100}}}},
         {{890, 0}, {1000, 0}, {1000, 100}, {1100, 100}, {1167, 100}}},
        {"round a roundabout's slip road",
         {{west},
          {{{1000, 0}, {1000, 500}}, directions::kCodeRoundabout, false, true},
          {east, directions::kCodeStraight}},
         {{890, 0}, {1000, 0}, {1000, 109}}},
        {"past a short stretch",
         {{west}, {{{1000, 0}, {1000, 200}}}, {{{1000, 200}, {2000, 200}}, directions::kCodeRight}},
         {{890, 0}, {1000, 0}, {1000, 200}, {1145, 200}}},
        {"across a junction into a road without manoeuvre",
         {{west},
          {{{1000, 0}, {1000, 10}}, directions::kCodeRight},
          {{{1000, 10}, {2000, 10}}, directions::kCodeStraight}},
         {{890, 0}, {1000, 0}, {1000, 10}, {1145, 10}}},
        {"to the end of the route", {{west}, {{}, directions::kCodeEnd}}, {}},
    };
    for (const auto& c : cases) {
        // The first direction is current in each case, so the arrow belongs to the next manoeuvre
        // after it, which may lie further on than the second entry.
        route_->setDirections(c.route, 0);
        EXPECT_EQ(arrow(), c.arrow) << c.name;
    }
    // The first case is used again because it is known to give an arrow; the current direction,
    // and then the scale, are what take it away.
    route_->setDirections(cases[0].route, -1);
    EXPECT_EQ(arrow(), Points{}) << "without a current direction";
    route_->setDirections(cases[0].route, 0);
    context_.m_nScale = 100000;
    EXPECT_EQ(arrow(), Points{}) << "far from the ground";
}

TEST_F(RouteScene, TheArrowIsDrawnAboveEverythingWithItsOwnStyle) {
    route_->setDirections({{{{0, 0}, {1000, 0}}}, {{{1000, 0}, {1000, 1000}}}}, 0);
    // Draws the arrow and makes sure there is one, since the next line takes the first overlay
    // without asking.
    ASSERT_FALSE(arrow().empty());
    const auto overlay = calls("overlay")[0];
    EXPECT_EQ(overlay.ids[0], 32797);
    EXPECT_EQ(overlay.width, 250);
    // The arrow is the sole object that this label pass adds to the scene, so line(0) is the
    // arrow.
    ASSERT_EQ(list_.m_world.getSize(), 1u);
    EXPECT_EQ(line(0)->m_nLevel, 49);
}

TEST_F(RouteScene, TheTraceIsDrawnPieceByPieceAtTheTopLevel) {
    device::CPGPSTracePresentation3D presentation(rec_.get());
    CPSmartPtr<device::CPGPSTraceObject> trace(new device::CPGPSTraceObject());
    // A single point makes no line, so the first build has to draw nothing.
    trace->points.add({500, 500});
    // Set to a value that differs from the trace's pass, to show that the trace brings its own.
    context_.m_nPass = 7;
    // This record names no style; the trace is drawn with its fixed kTraceStyle.
    presentation.buildGeometry(CPSmartPtr<data::CPObject>(trace.get()), RecordSketch(15003), context_, 0);
    EXPECT_TRUE(rec_->calls.empty()) << "a trace of one point";

    // In, out to the east, back in, and out to the north.
    for (const CPPOINT p :
         std::initializer_list<CPPOINT>{{5000, 5000}, {15000, 5000}, {15000, 8000}, {5000, 8000}, {5000, 15000}})
        trace->points.add({p.x, p.y});
    presentation.buildGeometry(CPSmartPtr<data::CPObject>(trace.get()), RecordSketch(15003), context_, 0);
    const auto lines = calls("line");
    // The trace leaves the view at x = 10000, returns there at y = 8000 and leaves again at y =
    // 10000. That makes two pieces, and the stretch outside does not join them.
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& l : lines) {
        EXPECT_EQ(l.ids[0], device::CPGPSTracePresentation3D::kTraceStyle);
        EXPECT_EQ(l.pass, 49);
        EXPECT_EQ(l.elevation, 2);
    }
    EXPECT_EQ(lines[0].points.front(), (CPPOINT{500, 500}));
    EXPECT_EQ(lines[1].points.back(), (CPPOINT{5000, 10000}));
    // The elevation is put back after drawing, while the pass stays at the trace's 49; code that
    // goes on with this context has to set its own pass.
    EXPECT_EQ(context_.m_nElevation, 0);
    EXPECT_EQ(context_.m_nPass, 49);
}

}  // namespace
}  // namespace scenetest
