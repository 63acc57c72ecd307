// Neighbourhoods drawn into a small bitmap and probed inside and outside
// their computed areas.

#include "mapview/gdb/neighbourhood_objects.h"

#include "routing/areas/neighbourhood.h"
#include "scene.h"
#include "styling/gl_line_style.h"
#include "styling/gl_types.h"

#include <gtest/gtest.h>

namespace {

using namespace mapviewtest;

/// A calculator that holds one straight route and its stops.
class OneRoute : public base::CPRefCount, public routing::IPRouteLink, public routing::IPRouteElementList {
public:
    bool isRouteValid() override { return true; }
    bool hasRouteLine() override { return true; }
    std::uint8_t mapMatchingSwitch() override { return 1; }
    // No element is current. This agrees with getCount() being 0 and getAt() giving null, so a
    // caller that walks the elements finds nothing to visit.
    int getCurrentElement() override { return -1; }
    // The object serves as its own element list, so the pointer stays valid as long as the
    // calculator does.
    const routing::IPRouteElementList* getElements() override { return this; }
    // Appends to both lists without clearing them, and builds new geometry from points and
    // stopPoints on each call. Stops keep the order of stopPoints, which matters because the
    // widths tell the start stop from the end stop.
    HRESULT getCorridorGeometry(routing::CPPolylineList& lines, routing::CPPointList& stops) override {
        auto line = std::make_unique<geometry::CPPolylineGeometry>();
        for (const auto& p : points)
            base::ignoreResult(line->addPoint(&p), "setup: the checks that follow see what it did");
        lines.push_back(std::move(line));
        for (const auto& p : stopPoints) stops.push_back(std::make_unique<geometry::CPPointGeometry>(p));
        return S_OK;
    }
    HRESULT addChangeSubscriber(routing::CPChangeRouteCalculatorSubscriber*) override { return S_OK; }
    HRESULT removeChangeSubscriber(routing::CPChangeRouteCalculatorSubscriber*) override { return S_OK; }
    int getCount() const override { return 0; }
    const routing::IPRouteElement* getAt(int) const override { return nullptr; }

    std::vector<CPPOINT> points;
    std::vector<CPPOINT> stopPoints;
};

// Graphic appears only in the return type, so callers must name it. The smart pointer made here is
// a temporary; each test keeps its own reference to the object for as long as it uses the graphic.
template <class Graphic>
std::unique_ptr<Graphic> wrap(data::CPObject* object) {
    auto graphic = std::make_unique<Graphic>();
    base::ignoreResult(graphic->attach(CPSmartPtr<data::CPObject>(object), nullptr),
                       "setup: the checks that follow see what it did");
    return graphic;
}

/// Pixels that the translucent fill has tinted.
bool tinted(Scene& scene, int x, int y) { return scene.at(x, y) != kWhite; }

TEST(NeighbourhoodDrawing, PointIsAFilledDiscWhileVisible) {
    Scene scene;
    CPSmartPtr<routing::CPMemPointNeighbourhoodImpl> point(new routing::CPMemPointNeighbourhoodImpl());
    auto* c = new geometry::CPCircleGeometry();
    base::ignoreResult(c->setCentre(geometry::CPPointGeometry(1000, 1000)),
                       "setup: the checks that follow see what it did");
    int r = 300;
    base::ignoreResult(c->setRadius(&r), "setup: the checks that follow see what it did");
    base::ignoreResult(point->setCircle(c), "setup: the checks that follow see what it did");
    auto graphic = wrap<mapview::CPGraphicPointNeighbourhood>(point.get());
    // Hidden comes first because it must leave the bitmap blank, so the same scene can then serve
    // for the visible disc.
    base::ignoreResult(point->setVisible(0), "setup: the checks that follow see what it did");
    EXPECT_EQ(graphic->drawGeometry(&scene.context()), S_OK);
    // The batch is ended before the pixels are read, so that a fill still waiting in it cannot
    // pass for an empty bitmap.
    base::ignoreResult(scene.gl->endAlphaBatch(), "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0) << "hidden";
    base::ignoreResult(point->setVisible(1), "setup: the checks that follow see what it did");
    EXPECT_EQ(graphic->drawGeometry(&scene.context()), S_OK);
    base::ignoreResult(scene.gl->endAlphaBatch(), "setup: the checks that follow see what it did");
    // These points lie 0, 250 and 220 units from the centre, all within the radius of 300.
    for (const auto& [x, y] : {std::pair{1000, 1000}, {1250, 1000}, {1000, 780}}) EXPECT_TRUE(tinted(scene, x, y)) << x;
    // The first two points are 350 units out. The third is 220 away on both axes, about 311 in a
    // straight line, so it is inside the bounding square but outside the disc. A fill of the whole
    // square would fail here.
    for (const auto& [x, y] : {std::pair{1350, 1000}, {1000, 1350}, {780, 780}}) EXPECT_FALSE(tinted(scene, x, y)) << x;
    // The extent follows from the circle: centre 1000 less radius 300.
    EXPECT_EQ(graphic->getExtent()->left, 700);
    // A radius of 0 must draw nothing and still succeed. It needs a new scene because the first
    // bitmap already holds the disc.
    base::ignoreResult(point->setRadius(0), "setup: the checks that follow see what it did");
    Scene empty;
    EXPECT_EQ(graphic->drawGeometry(&empty.context()), S_OK);
    EXPECT_EQ(empty.inked(0, 0, 200, 200), 0) << "radius 0";
}

TEST(NeighbourhoodDrawing, LineIsItsFilledCorridor) {
    Scene scene;
    CPSmartPtr<routing::CPMemLineNeighbourhoodImpl> line(new routing::CPMemLineNeighbourhoodImpl());
    auto* route = new geometry::CPPolylineGeometry();
    for (const CPPOINT& p : {CPPOINT{400, 1000}, CPPOINT{1600, 1000}})
        base::ignoreResult(route->addPoint(&p), "setup: the checks that follow see what it did");
    base::CPArray<geometry::CPGeometry*> lines, none;
    lines.add(route);
    // The width counts from the centre line to one side. A probe 120 units off the line is inside
    // and one 200 off is outside, which fits 150 on each side but not 150 in total.
    const int width = 150, zero = 0;
    auto* corridor = new geometry::CPRouteNeighbourhoodGeometry();
    base::ignoreResult(corridor->setPartsFromArrays(&lines, &none, &width, &zero, 1),
                       "setup: the checks that follow see what it did");
    // The source polyline goes before anything is drawn, so the corridor has to manage without it
    // from here on.
    delete route;
    base::ignoreResult(line->setGeometry(corridor), "setup: the checks that follow see what it did");
    auto graphic = wrap<mapview::CPGraphicLineNeighbourhood>(line.get());
    EXPECT_EQ(graphic->drawGeometry(&scene.context()), S_OK);
    base::ignoreResult(scene.gl->endAlphaBatch(), "setup: the checks that follow see what it did");
    for (const auto& [x, y] : {std::pair{1000, 1000}, {1000, 1120}, {500, 880}}) EXPECT_TRUE(tinted(scene, x, y)) << x;
    // The first two points are 200 and 220 units off the line. The last is level with it but 300
    // units before its start at 400, so the corridor must not run on that far past the end.
    for (const auto& [x, y] : {std::pair{1000, 1200}, {1000, 780}, {100, 1000}}) EXPECT_FALSE(tinted(scene, x, y)) << x;
}

TEST(NeighbourhoodDrawing, RouteIsABandWithStopDiscsAndLeavesTheRouteStyleAsItWas) {
    Scene scene;
    CPSmartPtr<OneRoute> calculator(new OneRoute());
    calculator->points = {{200, 1000}, {1800, 1000}};
    // The stops sit on the ends of the line, where disc and band overlap. The probes that tell
    // them apart are therefore taken 200 units to the side.
    calculator->stopPoints = {{200, 1000}, {1800, 1000}};
    CPSmartPtr<routing::CPMemRdNeighbourhoodImpl> road(new routing::CPMemRdNeighbourhoodImpl());
    routing::SPRouteLink link;
    // Both members get the same object, since OneRoute is the reference-counted holder as well as
    // the route interface.
    link.holder = calculator.get();
    link.link = calculator.get();
    base::ignoreResult(road->setRouteCalculator(link), "setup: the checks that follow see what it did");
    auto graphic = wrap<mapview::CPGraphicRoadNeighbourhood>(road.get());
    EXPECT_EQ(graphic->drawGeometry(&scene.context()), S_OK);
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0) << "widths never set";

    // The band reaches 100 units to each side and the end stop has radius 250. The point 1800,
    // 1200 is 200 from that stop, so only the disc can tint it.
    base::ignoreResult(road->setWidths(100, 0, 0, 250), "setup: the checks that follow see what it did");
    styling::CPGLObject* object = nullptr;
    ASSERT_EQ(scene.gl->getObject(styling::kIdDefRouteLine, object), S_OK);
    auto* style = dynamic_cast<styling::CPGLLSTransparent*>(object);
    ASSERT_NE(style, nullptr);
    // The style belongs to the graphics layer and is looked up by id, so other drawing can use it
    // too. Its values are noted before the draw to show up any change that is not put back.
    const auto width = style->getWidth();
    const auto colour = style->getColorIndex();
    const auto alpha = style->getAlpha();
    EXPECT_EQ(graphic->drawGeometry(&scene.context()), S_OK);
    EXPECT_TRUE(tinted(scene, 1000, 1000));
    EXPECT_TRUE(tinted(scene, 1000, 1080));  // the band is 200 units wide
    EXPECT_FALSE(tinted(scene, 1000, 1130));
    EXPECT_TRUE(tinted(scene, 1800, 1200)) << "the end stop's disc";
    EXPECT_FALSE(tinted(scene, 200, 1200)) << "the start stop has radius 0";
    EXPECT_EQ(style->getWidth(), width);
    EXPECT_EQ(style->getColorIndex(), colour);
    EXPECT_EQ(style->getAlpha(), alpha);

    // A zero line width leaves only the stop discs.
    Scene discs;
    // The point 1000, 1000 lies on the route but 800 units from the end stop, so with no band it
    // must stay white.
    base::ignoreResult(road->setWidths(0, 0, 0, 250), "setup: the checks that follow see what it did");
    EXPECT_EQ(graphic->drawGeometry(&discs.context()), S_OK);
    EXPECT_FALSE(tinted(discs, 1000, 1000));
    EXPECT_TRUE(tinted(discs, 1800, 1000));
    // An empty link makes the road let go of the calculator while both still exist.
    base::ignoreResult(road->setRouteCalculator(routing::SPRouteLink()),
                       "setup: the checks that follow see what it did");
}

TEST(NeighbourhoodDrawing, EmptyRoadHasAZeroExtentAndAFallbackPriority) {
    CPSmartPtr<routing::CPMemRdNeighbourhoodImpl> road(new routing::CPMemRdNeighbourhoodImpl());
    auto graphic = wrap<mapview::CPGraphicRoadNeighbourhood>(road.get());
    // The road has no calculator and no widths, yet the extent must be a usable pointer to a zero
    // rectangle. The priority and visibility questions must also be answered without a database or
    // a cache.
    const base::SPDRect* extent = graphic->getExtent();
    EXPECT_EQ(extent->left, 0);
    EXPECT_EQ(extent->top, 0);
    EXPECT_TRUE(graphic->isOverlay(0));
    EXPECT_FALSE(graphic->isVisible(nullptr, 0, 0, nullptr));
}

}  // namespace
