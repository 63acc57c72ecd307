#include "mapview/gdb/drawing_graphic_objects.h"

#include "scene.h"

#include <gtest/gtest.h>

namespace {

using namespace mapviewtest;
using mapview::CPGraphicDrawingAreaObject;
using mapview::CPGraphicDrawingCircleObject;
using mapview::CPGraphicDrawingLineObject;

constexpr std::uint16_t kRiver = 12400;
constexpr std::uint16_t kLake = 12500;
constexpr std::uint16_t kRing = 12600;

TEST(DrawingLine, DrawsAlongItsPointsInItsPassOnly) {
    Scene scene({kRiver});
    scene.present(kRiver, 0, kRedLine, 2);
    CPSmartPtr<TestDrawingLine> line(new TestDrawingLine(kRiver, {{100, 1000}, {1000, 1000}, {1000, 300}}));
    auto graphic = graphicOf<CPGraphicDrawingLineObject>(line.get());
    graphic->drawGeometry(&scene.context(1));
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
    graphic->drawGeometry(&scene.context(2));
    const platform::Color red = tableColour(kRedId);
    EXPECT_EQ(scene.at(500, 1000), red);
    EXPECT_EQ(scene.at(1000, 600), red);
    EXPECT_EQ(scene.at(500, 1100), kWhite);
    EXPECT_EQ(scene.at(1100, 600), kWhite);
    base::CPArray<std::int32_t> priorities;
    std::int32_t count = 0;
    graphic->getPriorities(nullptr, 10000, &priorities, &count, &scene.cache, kRiver);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(priorities[0], 2);
    EXPECT_EQ(graphic->drawLabels(&scene.context(2)), 0);
}

TEST(DrawingLine, ALineLeavingTheViewIsDrawnUpToItsEdge) {
    Scene scene({kRiver});
    scene.present(kRiver, 0, kBlueLine);
    CPSmartPtr<TestDrawingLine> line(new TestDrawingLine(kRiver, {{-5000, 1500}, {1000, 1500}}));
    graphicOf<CPGraphicDrawingLineObject>(line.get())->drawGeometry(&scene.context());
    EXPECT_EQ(scene.at(10, 1500), tableColour(kBlueId));
    EXPECT_EQ(scene.at(1100, 1500), kWhite);
}

TEST(DrawingArea, FillAndOutlineOfOnePriorityAreDrawnTogether) {
    Scene scene({kLake});
    scene.present(kLake, 0, kGreenArea, 1);
    scene.present(kLake, 1, kRedLine, 1);
    CPSmartPtr<TestDrawingArea> lake(new TestDrawingArea(kLake, {{400, 400}, {400, 1600}, {1600, 1600}, {1600, 400}}));
    graphicOf<CPGraphicDrawingAreaObject>(lake.get())->drawGeometry(&scene.context(1));
    EXPECT_EQ(scene.at(1000, 1000), tableColour(kGreenId));
    EXPECT_EQ(scene.at(400, 1000), tableColour(kRedId));
    EXPECT_EQ(scene.at(200, 1000), kWhite);
}

TEST(DrawingArea, FillAndOutlineOfTwoPrioritiesAreDrawnInTheirOwnPasses) {
    Scene scene({kLake});
    scene.present(kLake, 0, kGreenArea, 1);
    scene.present(kLake, 1, kRedLine, 3);
    CPSmartPtr<TestDrawingArea> lake(new TestDrawingArea(kLake, {{400, 400}, {400, 1600}, {1600, 1600}, {1600, 400}}));
    auto graphic = graphicOf<CPGraphicDrawingAreaObject>(lake.get());
    graphic->drawGeometry(&scene.context(3));
    EXPECT_EQ(scene.at(400, 1000), tableColour(kRedId));
    EXPECT_EQ(scene.at(1000, 1000), kWhite) << "the outline pass does not fill";
    graphic->drawGeometry(&scene.context(1));
    EXPECT_EQ(scene.at(1000, 1000), tableColour(kGreenId));
}

TEST(DrawingArea, AnAreaUnderFivePixelsIsNotDrawn) {
    for (const int side : {40, 60}) {  // 4 and 6 pixels
        Scene scene({kLake});
        scene.present(kLake, 0, kGreenArea);
        CPSmartPtr<TestDrawingArea> pond(new TestDrawingArea(
            kLake, {{1000, 1000}, {1000, 1000 + side}, {1000 + side, 1000 + side}, {1000 + side, 1000}}));
        graphicOf<CPGraphicDrawingAreaObject>(pond.get())->drawGeometry(&scene.context());
        EXPECT_EQ(scene.inked(90, 90, 110, 110) > 0, side == 60) << side;
    }
}

TEST(DrawingCircle, NeedsAFillPresentationAsWell) {
    for (const bool fill : {false, true}) {
        Scene scene({kRing});
        scene.present(kRing, 0, kBlueLine);
        if (fill) scene.present(kRing, 1, kGreenArea);
        CPSmartPtr<TestDrawingCircle> ring(new TestDrawingCircle(kRing, 1000, 1000, 500));
        graphicOf<CPGraphicDrawingCircleObject>(ring.get())->drawGeometry(&scene.context());
        EXPECT_EQ(scene.at(1000, 1000), fill ? tableColour(kGreenId) : kWhite);
        EXPECT_EQ(scene.at(1000, 1500) == tableColour(kBlueId) || scene.at(1000, 1490) == tableColour(kBlueId), fill);
    }
}

TEST(DrawingObjects, AbstractDescriptorsAnswerWithoutAnObject) {
    for (const mapview::CPGraphicObjectClass* descriptor :
         {mapview::CPGraphicLineObject::getStaticClass(), mapview::CPGraphicAreaObject::getStaticClass(),
          mapview::CPGraphicCircleObject::getStaticClass(),
          static_cast<const mapview::CPGraphicObjectClass*>(
              &mapview::CPGraphicAggregateObject::CPGraphicAggregateObjectClass::instance())}) {
        mapview::CPGraphicObject* made = reinterpret_cast<mapview::CPGraphicObject*>(1);
        EXPECT_EQ(descriptor->createInstance(&made), 0) << descriptor->getClassId();
        EXPECT_EQ(made, nullptr);
    }
    EXPECT_TRUE(CPGraphicDrawingLineObject::getStaticClass()->isKindOf(mapview::CPGraphicLineObject::getStaticClass()));
    EXPECT_EQ(mapview::CPGraphicAggregateObject::CPGraphicAggregateObjectClass::instance().getClassId(), 242);
}

}  // namespace
