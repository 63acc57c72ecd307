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
    int getCurrentElement() override { return -1; }
    const routing::IPRouteElementList* getElements() override { return this; }
    HRESULT getCorridorGeometry(routing::CPPolylineList& lines, routing::CPPointList& stops) override {
        auto line = std::make_unique<geometry::CPPolylineGeometry>();
        for (const auto& p : points) line->addPoint(&p);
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

template <class Graphic>
std::unique_ptr<Graphic> wrap(data::CPObject* object) {
    auto graphic = std::make_unique<Graphic>();
    graphic->attach(CPSmartPtr<data::CPObject>(object), nullptr);
    return graphic;
}

/// Pixels that the translucent fill has tinted.
bool tinted(Scene& scene, int x, int y) { return scene.at(x, y) != kWhite; }

TEST(NeighbourhoodDrawing, PointIsAFilledDiscWhileVisible) {
    Scene scene;
    CPSmartPtr<routing::CPMemPointNeighbourhoodImpl> point(new routing::CPMemPointNeighbourhoodImpl());
    auto* c = new geometry::CPCircleGeometry();
    c->setCentre(geometry::CPPointGeometry(1000, 1000));
    int r = 300;
    c->setRadius(&r);
    point->setCircle(c);
    auto graphic = wrap<mapview::CPGraphicPointNeighbourhood>(point.get());
    point->setVisible(0);
    EXPECT_EQ(graphic->drawGeometry(&scene.context()), S_OK);
    scene.gl->endAlphaBatch();
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0) << "hidden";
    point->setVisible(1);
    EXPECT_EQ(graphic->drawGeometry(&scene.context()), S_OK);
    scene.gl->endAlphaBatch();
    for (const auto& [x, y] : {std::pair{1000, 1000}, {1250, 1000}, {1000, 780}}) EXPECT_TRUE(tinted(scene, x, y)) << x;
    for (const auto& [x, y] : {std::pair{1350, 1000}, {1000, 1350}, {780, 780}}) EXPECT_FALSE(tinted(scene, x, y)) << x;
    EXPECT_EQ(graphic->getExtent()->left, 700);
    point->setRadius(0);
    Scene empty;
    EXPECT_EQ(graphic->drawGeometry(&empty.context()), S_OK);
    EXPECT_EQ(empty.inked(0, 0, 200, 200), 0) << "radius 0";
}

TEST(NeighbourhoodDrawing, LineIsItsFilledCorridor) {
    Scene scene;
    CPSmartPtr<routing::CPMemLineNeighbourhoodImpl> line(new routing::CPMemLineNeighbourhoodImpl());
    auto* route = new geometry::CPPolylineGeometry();
    for (const CPPOINT& p : {CPPOINT{400, 1000}, CPPOINT{1600, 1000}}) route->addPoint(&p);
    base::CPArray<geometry::CPGeometry*> lines, none;
    lines.add(route);
    const int width = 150, zero = 0;
    auto* corridor = new geometry::CPRouteNeighbourhoodGeometry();
    corridor->setPartsFromArrays(&lines, &none, &width, &zero, 1);
    delete route;
    line->setGeometry(corridor);
    auto graphic = wrap<mapview::CPGraphicLineNeighbourhood>(line.get());
    EXPECT_EQ(graphic->drawGeometry(&scene.context()), S_OK);
    scene.gl->endAlphaBatch();
    for (const auto& [x, y] : {std::pair{1000, 1000}, {1000, 1120}, {500, 880}}) EXPECT_TRUE(tinted(scene, x, y)) << x;
    for (const auto& [x, y] : {std::pair{1000, 1200}, {1000, 780}, {100, 1000}}) EXPECT_FALSE(tinted(scene, x, y)) << x;
}

TEST(NeighbourhoodDrawing, RouteIsABandWithStopDiscsAndLeavesTheRouteStyleAsItWas) {
    Scene scene;
    CPSmartPtr<OneRoute> calculator(new OneRoute());
    calculator->points = {{200, 1000}, {1800, 1000}};
    calculator->stopPoints = {{200, 1000}, {1800, 1000}};
    CPSmartPtr<routing::CPMemRdNeighbourhoodImpl> road(new routing::CPMemRdNeighbourhoodImpl());
    routing::SPRouteLink link;
    link.holder = calculator.get();
    link.link = calculator.get();
    road->setRouteCalculator(link);
    auto graphic = wrap<mapview::CPGraphicRoadNeighbourhood>(road.get());
    EXPECT_EQ(graphic->drawGeometry(&scene.context()), S_OK);
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0) << "widths never set";

    road->setWidths(100, 0, 0, 250);
    styling::CPGLObject* object = nullptr;
    ASSERT_EQ(scene.gl->getObject(styling::kIdDefRouteLine, object), S_OK);
    auto* style = dynamic_cast<styling::CPGLLSTransparent*>(object);
    ASSERT_NE(style, nullptr);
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
    road->setWidths(0, 0, 0, 250);
    EXPECT_EQ(graphic->drawGeometry(&discs.context()), S_OK);
    EXPECT_FALSE(tinted(discs, 1000, 1000));
    EXPECT_TRUE(tinted(discs, 1800, 1000));
    road->setRouteCalculator(routing::SPRouteLink());
}

TEST(NeighbourhoodDrawing, EmptyRoadHasAZeroExtentAndAFallbackPriority) {
    CPSmartPtr<routing::CPMemRdNeighbourhoodImpl> road(new routing::CPMemRdNeighbourhoodImpl());
    auto graphic = wrap<mapview::CPGraphicRoadNeighbourhood>(road.get());
    const base::SPDRect* extent = graphic->getExtent();
    EXPECT_EQ(extent->left, 0);
    EXPECT_EQ(extent->top, 0);
    EXPECT_TRUE(graphic->isOverlay(0));
    EXPECT_FALSE(graphic->isVisible(nullptr, 0, 0, nullptr));
}

}  // namespace
