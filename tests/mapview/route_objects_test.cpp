// The route on the PC map drawn into the small scene: the width the route
// line takes on each kind of road, and the numbered flags of the stops with
// the mirrored end flag where it would cover another.

#include "mapview/gdb/route_objects.h"

#include "config/flavour.h"
#include "features/run_time_classes.h"
#include "mapview/view/display_ic.h"
#include "mapview/window/gp_wnd.h"
#include "platform/os/path.h"
#include "routing/calculator/route_calculator.h"
#include "scene.h"
#include "styling/gl.h"
#include "styling/gl_builtin_symbols.h"
#include "styling/gl_types.h"

#include <gtest/gtest.h>

namespace {

using namespace mapviewtest;
using mapview::CPGraphicRouteCalculatorObject;

// Road styles of known widths (hundredths of a millimetre).
constexpr std::int32_t kWide = 900, kNarrow = 901, kNone = 902;

void addRoadStyles(Scene& scene) {
    auto* domain = new styling::CPGLDomain(scene.gl.get(), 2, u"roads");
    for (const auto& [id, width] : {std::pair{kWide, 800}, {kNarrow, 400}, {kNone, 0}}) {
        auto* s = new styling::CPGLLSStroke(scene.gl.get(), id, u"road", u"", kRedId);
        s->setWidth(width);
        base::ignoreResult(domain->cache().addObject(s), "setup: the checks that follow see what it did");
    }
    base::ignoreResult(scene.gl->addDomain(domain), "setup: the checks that follow see what it did");
}

TEST(RouteLine, TakesTheWidthOfTheRoadItFollowsAndNeverLessThanThreeMillimetres) {
    Scene scene({10150, 10160, 10170, 10350});
    addRoadStyles(scene);
    scene.present(10150, 0, kWide);
    scene.present(10150, 3, kNarrow);
    scene.present(10160, 0, kWide);
    scene.present(10160, 3, kNone);
    scene.present(10170, 0, kNarrow);
    const struct {
        std::uint16_t road;
        std::int32_t width;
    } cases[] = {
        {10150, 600},  // the mean of the line and its outline
        {10350, 600},  // a bridge of that road
        {10160, 800},  // an outline of width 0 counts as none
        {10170, 400},  // no outline
        {10180, 300},  // a road with no style
    };
    for (const auto& c : cases) EXPECT_EQ(mapview::routeWidthOnRoad(scene.context(), c.road), c.width) << c.road;
}

/// A calculator with its stops and no route.
base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> stopsAt(std::vector<base::SPDPoint> points) {
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc(
        new routing::CPMemoryRouteCalculatorImplementation());
    for (std::size_t i = 0; i < points.size(); ++i)
        base::ignoreResult(
            calc->getStopList().insertStop(static_cast<int>(i),
                                           routing::CPStop(nullptr, points[i], 0.0, routing::kRouteTypeStraightLine)),
            "setup: the checks that follow see what it did");
    return calc;
}

/// The flags' pictures come from the styling's symbol folder.
void useSymbolFolder(Scene& scene) {
    const std::u16string folder = platform::paths().fromHost(WENDAR_SOURCE_ROOT "/assets/styling/symbols") + u"\\";
    scene.gl->setSymbolFolder(folder.c_str());
}

std::int32_t endFlagVariant(Scene& scene) {
    styling::CPGLObject* object = nullptr;
    base::ignoreResult(scene.gl->getObject(styling::kIdDefFlagEnd, object),
                       "setup: the checks that follow see what it did");
    auto* flag = dynamic_cast<styling::CPGLSymbolFlag*>(object);
    return flag ? flag->getVariant() : -1;
}

TEST(RouteFlags, EveryStopHasItsNumberedFlagAboveItAndACrowdedEndFlagIsMirrored) {
    // 10 map units a pixel at 96 dots per inch: 100 units are 2.6 mm, 1000 units 26 mm.
    for (const auto& [gap, variant] : {std::pair{100, 1}, {1000, 3}}) {
        Scene scene({features::kFeatureCodeRoute});
        useSymbolFolder(scene);
        auto calc = stopsAt({base::SPDPoint(500, 500), base::SPDPoint(500.0 + gap, 500.0)});
        auto route = graphicOf<CPGraphicRouteCalculatorObject>(calc.get(), scene.database.get());
        // Far out, where the route has no chevrons, the flags are still drawn.
        ASSERT_EQ(route->drawGeometry(&scene.context(0, 2000000)), base::S_OK);
        ASSERT_EQ(route->getSymbolRects().size(), 2u);
        EXPECT_EQ(endFlagVariant(scene), variant) << gap;
        for (std::size_t k = 0; k < 2; ++k) {
            const base::SPDRect& flag = route->getSymbolRects()[k];
            const double x = 500.0 + (k ? gap : 0);
            // The flag stands on its stop: centred on it, its foot at the stop.
            EXPECT_NEAR((flag.left + flag.right) / 2, x, 40) << k;
            EXPECT_NEAR(std::min(flag.bottom, flag.top), 500, 20) << k;
            EXPECT_GT(std::max(flag.bottom, flag.top), 600) << k;
            EXPECT_GT(scene.inked(static_cast<int>(x) / 10 - 5, 130, static_cast<int>(x) / 10 + 5, 150), 0) << k;
        }
        // A click on a flag picks the route and anchors at its stop.
        base::SPDRect click;
        click.set(505.0 + gap, 560, 515.0 + gap, 550);
        EXPECT_TRUE(route->hitTest(click));
        base::SPDPoint anchor;
        base::ignoreResult(route->getAnchorPoint(click, &anchor), "setup: the checks that follow see what it did");
        EXPECT_EQ(anchor.x, 500.0 + gap);
        base::SPDRect away;
        away.set(1800, 1900, 1900, 1800);
        EXPECT_FALSE(route->hitTest(away));
        // The route's extent takes in its flags.
        EXPECT_GT(route->getExtent()->top, 600);
    }
}

TEST(RouteFlags, WithoutShownStopsNoFlagIsDrawnOrHit) {
    Scene scene({features::kFeatureCodeRoute});
    useSymbolFolder(scene);
    auto calc = stopsAt({base::SPDPoint(500, 500), base::SPDPoint(1500, 500)});
    auto route = graphicOf<CPGraphicRouteCalculatorObject>(calc.get(), scene.database.get());
    route->setShowStops(0);
    ASSERT_EQ(route->drawGeometry(&scene.context()), base::S_OK);
    EXPECT_TRUE(route->getSymbolRects().empty());
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
    EXPECT_EQ(route->drawGeometry(nullptr), base::E_FAIL);
    CPGraphicRouteCalculatorObject empty;
    EXPECT_EQ(empty.drawGeometry(&scene.context()), base::E_POINTER);
}

TEST(RouteFlags, WithoutDrawnFlagsAClickFindsTheStopWhereItsFlagWouldStand) {
    Scene scene({features::kFeatureCodeRoute});
    auto calc = stopsAt({base::SPDPoint(500, 500), base::SPDPoint(1500, 500)});
    auto route = graphicOf<CPGraphicRouteCalculatorObject>(calc.get(), scene.database.get());
    route->setShowStops(0);
    ASSERT_EQ(route->drawGeometry(&scene.context()), base::S_OK);
    base::SPDRect click, away;
    click.set(1495, 508, 1505, 498);
    away.set(1450, 560, 1460, 550);
    {
        // The device's flag is the square of 20 map units around its stop.
        kernel::ScopedFlavour device(kernel::FlavourKind::device);
        EXPECT_TRUE(route->hitTest(click));
        EXPECT_FALSE(route->hitTest(away));
        base::SPDPoint anchor;
        base::ignoreResult(route->getAnchorPoint(click, &anchor), "setup: the checks that follow see what it did");
        EXPECT_EQ(anchor.x, 1500.0);
    }
    // On the PC the flag is measured in a map window, and there is none here.
    routing::setStopMarkerExtentHook(nullptr);
    EXPECT_FALSE(route->hitTest(click));
}

TEST(RouteFlags, OnThePcAStopsFlagIsMeasuredInTheMapWindowStandingOnTheStop) {
    const std::u16string folder = platform::paths().fromHost(WENDAR_SOURCE_ROOT "/assets/styling/symbols") + u"\\";
    styling::getGL()->setSymbolFolder(folder.c_str());
    mapview::CPGPWnd window;
    ASSERT_EQ(window.create(nullptr, mapview::CPGPRect(0, 0, 200, 200), false), base::S_OK);
    base::ignoreResult(window.getView()->resize(mapview::getDisplayIC(), 200, 200),
                       "setup: the checks that follow see what it did");
    const mapview::CPGPRect client(0, 0, 200, 200);
    base::SPDRect map;
    map.set(0, 2000, 2000, 0);  // 10 map units a pixel
    base::ignoreResult(window.getView()->setView(client, map, 0.0, nullptr, &client),
                       "setup: the checks that follow see what it did");
    const routing::CPStop stop(nullptr, base::SPDPoint(1000, 1000), 0.0, routing::kRouteTypeStraightLine);
    base::SPDRect flag;
    ASSERT_EQ(stop.getMarkerExtent(&flag), base::S_OK);
    EXPECT_NEAR((flag.left + flag.right) / 2, 1000, 10);
    EXPECT_NEAR(flag.bottom, 1000, 10);
    EXPECT_GT(flag.top, 1100) << "the flag rises above its stop";
    EXPECT_GT(flag.right - flag.left, 50);
    window.destroy();
}

}  // namespace
