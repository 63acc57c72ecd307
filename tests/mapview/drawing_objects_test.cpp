/*
 * Draws map features into a small off-screen bitmap and reads the pixels back. Each test builds a
 * scene for a feature code, gives that code one or more presentations with a priority, wraps a
 * test feature in its graphic object and has it draw in a chosen pass. A presentation takes effect
 * in the pass that matches its priority. Shapes and the points given to scene.at are in map units,
 * while inked and count work in pixels, ten units to the pixel unless a test sets another view.
 * Map y grows upwards and pixel y downwards.
 */
#include "mapview/gdb/drawing_graphic_objects.h"

#include "scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
    // The line is presented with priority 2, so pass 1 must leave the whole bitmap blank.
    base::ignoreResult(graphic->drawGeometry(&scene.context(1)), "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
    base::ignoreResult(graphic->drawGeometry(&scene.context(2)), "setup: the checks that follow see what it did");
    const platform::Color red = tableColour(kRedId);
    // One point on each leg of the line is red, and points 100 units, or 10 pixels, to the side of
    // each leg stay white.
    EXPECT_EQ(scene.at(500, 1000), red);
    EXPECT_EQ(scene.at(1000, 600), red);
    EXPECT_EQ(scene.at(500, 1100), kWhite);
    EXPECT_EQ(scene.at(1100, 600), kWhite);
    base::CPArray<std::int32_t> priorities;
    std::int32_t count = 0;
    base::ignoreResult(graphic->getPriorities(nullptr, 10000, &priorities, &count, &scene.cache, kRiver),
                       "setup: the checks that follow see what it did");
    ASSERT_EQ(count, 1);
    EXPECT_EQ(priorities[0], 2);
    EXPECT_EQ(graphic->drawLabels(&scene.context(2)), 0);
}

TEST(DrawingLine, ALineLeavingTheViewIsDrawnUpToItsEdge) {
    Scene scene({kRiver});
    scene.present(kRiver, 0, kBlueLine);
    // The start lies far outside the view on the left. The check at x = 10 is one pixel from the
    // edge, and the one at x = 1100 lies just past the line's real end.
    CPSmartPtr<TestDrawingLine> line(new TestDrawingLine(kRiver, {{-5000, 1500}, {1000, 1500}}));
    base::ignoreResult(graphicOf<CPGraphicDrawingLineObject>(line.get())->drawGeometry(&scene.context()),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.at(10, 1500), tableColour(kBlueId));
    EXPECT_EQ(scene.at(1100, 1500), kWhite);
}

TEST(DrawingArea, FillAndOutlineOfOnePriorityAreDrawnTogether) {
    Scene scene({kLake});
    scene.present(kLake, 0, kGreenArea, 1);
    // The outline is a second presentation of the same code. As it shares priority 1 with the
    // fill, a single call draws both.
    scene.present(kLake, 1, kRedLine, 1);
    CPSmartPtr<TestDrawingArea> lake(new TestDrawingArea(kLake, {{400, 400}, {400, 1600}, {1600, 1600}, {1600, 400}}));
    base::ignoreResult(graphicOf<CPGraphicDrawingAreaObject>(lake.get())->drawGeometry(&scene.context(1)),
                       "setup: the checks that follow see what it did");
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
    // The outline's pass runs first on purpose: with the bitmap still blank, a white centre proves
    // that this pass did not fill. Drawn the other way round, the fill would already be there.
    base::ignoreResult(graphic->drawGeometry(&scene.context(3)), "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.at(400, 1000), tableColour(kRedId));
    EXPECT_EQ(scene.at(1000, 1000), kWhite) << "the outline pass does not fill";
    base::ignoreResult(graphic->drawGeometry(&scene.context(1)), "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.at(1000, 1000), tableColour(kGreenId));
}

TEST(DrawingArea, AnOpenRingCrossingAnEdgeOrACornerOfTheViewIsFilledWhole) {
    // Squares of 1200 map units (120 pixels) over each edge and corner of the 2000-unit view, their rings stored
    // without the repeated first point as the map data stores them.
    const struct {
        int left, bottom;
    } squares[] = {{-600, 400},  {1400, 400},  {400, -600},  {400, 1400},
                   {-600, -600}, {1400, -600}, {-600, 1400}, {1400, 1400}};
    for (const auto& q : squares) {
        Scene scene({kLake});
        scene.present(kLake, 0, kGreenArea);
        const int l = q.left, b = q.bottom, r = l + 1200, t = b + 1200;
        CPSmartPtr<TestDrawingArea> lake(new TestDrawingArea(kLake, {{l, b}, {l, t}, {r, t}, {r, b}}));
        // Removes the closing point that repeats the first one, and sets the ring's point count to
        // the 4 that are left, since the two must agree.
        lake->points.pop_back();
        lake->counts = {4};
        base::ignoreResult(graphicOf<CPGraphicDrawingAreaObject>(lake.get())->drawGeometry(&scene.context()),
                           "setup: the checks that follow see what it did");
        // The part in view, in pixels: every pixel of it is filled, and nothing beside it.
        const auto low = pixelOf(std::max(l, 0), std::min(t, 2000)), high = pixelOf(std::min(r, 2000), std::max(b, 0));
        const int area = (high.x - low.x) * (high.y - low.y);
        EXPECT_GE(scene.canvas.count(low.x, low.y, high.x, high.y, tableColour(kGreenId)), area * 97 / 100)
            << l << "," << b;
        // The ink of the whole bitmap equals the ink within one pixel around the visible part, so
        // nothing was drawn elsewhere.
        EXPECT_EQ(scene.inked(0, 0, 200, 200), scene.inked(low.x - 1, low.y - 1, high.x + 1, high.y + 1))
            << l << "," << b;
    }
}

// Close up a map unit spans many pixels, and the clipper cuts edges on whole units, up to a unit off the true
// edge: cut at the frame, a long edge leaving it was bent by up to ten pixels here, and a band of the window showed
// beside the frame's edges. Each half plane below is bounded by one long edge that crosses the frame at a slant
// and leaves it through a side, walked both ways round.
TEST(DrawingArea, ALongEdgeCutAtTheFrameStaysWithinAPixelOfItsPlaceCloseUp) {
    // The frame is 20 x 20 map units over 200 x 200 pixels: ten pixels to the unit.
    const struct {
        const char* side;
        std::vector<CPPOINT> ring;
        bool vertical;  // the long edge runs up the frame, and columns are filled to its left
    } planes[] = {
        {"left", {{-1000, 0}, {1001, 18}, {1001, -3000}, {-1000, -3000}}, false},
        {"right", {{-1001, 3}, {1000, 16}, {1000, -3000}, {-1001, -3000}}, false},
        {"bottom", {{0, -1000}, {18, 1001}, {-3000, 1001}, {-3000, -1000}}, true},
        {"top", {{3, -1001}, {16, 1000}, {-3000, 1000}, {-3000, -1001}}, true},
    };
    for (const auto& plane : planes)
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(plane.side) + (reversed ? ", reversed" : ""));
            Scene scene({kLake});
            scene.present(kLake, 0, kGreenArea);
            base::SPDRect map;
            map.set(0, 20, 20, 0);
            const mapview::CPGPRect window(0, 0, 200, 200);
            base::ignoreResult(scene.view->setView(window, map, 0, nullptr, &window),
                               "setup: the checks that follow see what it did");
            mapview::SPDrawContext& context = scene.context();
            // The context carries a map rectangle of its own, which has to match the one just
            // given to the view.
            context.rect = map;
            std::vector<CPPOINT> ring = plane.ring;
            if (reversed) std::reverse(ring.begin(), ring.end());
            CPSmartPtr<TestDrawingArea> field(new TestDrawingArea(kLake, ring));
            base::ignoreResult(graphicOf<CPGraphicDrawingAreaObject>(field.get())->drawGeometry(&context),
                               "setup: the checks that follow see what it did");
            // The long edge runs from the ring's first point to its second.
            const CPPOINT a = plane.ring[0], b = plane.ring[1];
            // Interpolates along the straight edge. As t is a double, the division keeps its
            // fraction although the points are whole units.
            const auto along = [&](double t) {  // the other coordinate of the edge at t, in map units
                return plane.vertical ? a.x + (t - a.y) * (b.x - a.x) / (b.y - a.y)
                                      : a.y + (t - a.x) * (b.y - a.y) / (b.x - a.x);
            };
            // In each row or column at the frame's edges, the filled pixels reach the edge within a pixel.
            for (const int i : {0, 1, 2, 197, 198, 199}) {
                // Takes the centre of the pixel, in map units, and turns the edge's position there
                // back into pixels. For the left plane and i = 0, t is 0.05 and the edge lies at
                // 1000.05 * 18 / 2001, about 9.0 units, so about 90 pixels of that column should
                // be green.
                const double expected = 10 * along((i + 0.5) / 10);
                // The fill starts at the bottom or left side of the frame, so the number of green
                // pixels in a column or row is also the distance to the edge. Rows are counted
                // from the bottom as 199 - i, because pixel rows run downwards.
                const int filled = plane.vertical ? scene.canvas.count(0, 199 - i, 200, 200 - i, tableColour(kGreenId))
                                                  : scene.canvas.count(i, 0, i + 1, 200, tableColour(kGreenId));
                EXPECT_NEAR(filled, expected, 1.5) << "at pixel " << i;
            }
        }
}

TEST(DrawingArea, AnAreaUnderFivePixelsIsNotDrawn) {
    for (const int side : {40, 60}) {  // 4 and 6 pixels
        Scene scene({kLake});
        scene.present(kLake, 0, kGreenArea);
        CPSmartPtr<TestDrawingArea> pond(new TestDrawingArea(
            kLake, {{1000, 1000}, {1000, 1000 + side}, {1000 + side, 1000 + side}, {1000 + side, 1000}}));
        base::ignoreResult(graphicOf<CPGraphicDrawingAreaObject>(pond.get())->drawGeometry(&scene.context()),
                           "setup: the checks that follow see what it did");
        // The square lies around pixel (100, 100), inside the window that is searched. The 4-pixel
        // one must leave no ink at all and the 6-pixel one some.
        EXPECT_EQ(scene.inked(90, 90, 110, 110) > 0, side == 60) << side;
    }
}

TEST(DrawingCircle, NeedsAFillPresentationAsWell) {
    for (const bool fill : {false, true}) {
        Scene scene({kRing});
        // An outline alone draws nothing, not even the rim; with a fill presentation added, both
        // the fill and the outline appear.
        scene.present(kRing, 0, kBlueLine);
        if (fill) scene.present(kRing, 1, kGreenArea);
        CPSmartPtr<TestDrawingCircle> ring(new TestDrawingCircle(kRing, 1000, 1000, 500));
        base::ignoreResult(graphicOf<CPGraphicDrawingCircleObject>(ring.get())->drawGeometry(&scene.context()),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(scene.at(1000, 1000), fill ? tableColour(kGreenId) : kWhite);
        // The rim's top is at 1000 + 500 = 1500. The point one pixel further in is accepted too,
        // so that rounding of the circle does not decide the result.
        EXPECT_EQ(scene.at(1000, 1500) == tableColour(kBlueId) || scene.at(1000, 1490) == tableColour(kBlueId), fill);
    }
}

TEST(DrawingObjects, AbstractDescriptorsAnswerWithoutAnObject) {
    for (const mapview::CPGraphicObjectClass* descriptor :
         {mapview::CPGraphicLineObject::getStaticClass(), mapview::CPGraphicAreaObject::getStaticClass(),
          mapview::CPGraphicCircleObject::getStaticClass(),
          static_cast<const mapview::CPGraphicObjectClass*>(
              &mapview::CPGraphicAggregateObject::CPGraphicAggregateObjectClass::instance())}) {
        // A non-null marker that is never dereferenced. It shows that createInstance writes null
        // itself instead of leaving the pointer as it was.
        mapview::CPGraphicObject* made = reinterpret_cast<mapview::CPGraphicObject*>(1);
        EXPECT_EQ(descriptor->createInstance(&made), 0) << descriptor->getClassId();
        EXPECT_EQ(made, nullptr);
    }
    EXPECT_TRUE(CPGraphicDrawingLineObject::getStaticClass()->isKindOf(mapview::CPGraphicLineObject::getStaticClass()));
    EXPECT_EQ(mapview::CPGraphicAggregateObject::CPGraphicAggregateObjectClass::instance().getClassId(), 242);
}

}  // namespace

namespace {

using namespace mapviewtest;

/// A drawing name over the objects given.
class TestDrawingName : public Standing<features::CPDrawingName> {
public:
    TestDrawingName(std::uint16_t code, std::u16string text, std::vector<CPSmartPtr<data::CPObject>> named)
        : name(std::move(text)), parts(std::move(named)) {
        featureCode = code;
    }
    std::u16string name;
    std::vector<CPSmartPtr<data::CPObject>> parts;

    HRESULT getName(char16_t* text, unsigned maxLength) override {
        features::copyText(text, maxLength, name.c_str());
        // An empty name counts as a failure, although the empty text has been copied out by then.
        return name.empty() ? base::E_FAIL : S_OK;
    }
    HRESULT getNamedObjects(features::CPObjectList& out) override {
        for (auto& p : parts) out.add(p);
        return S_OK;
    }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        // The first part stands for the whole name. There must be at least one part, and the first
        // must be a spatial object, or there is nothing to ask for bounds.
        auto* spatial = dynamic_cast<data::CPSpatialObject*>(parts.front().get());
        return spatial->getBounds(min, max);
    }

protected:
    // Text and parts are held in memory and handed out by the overrides above, so the offset and
    // the ids are just filled in with 0.
    std::uint32_t getNameOffset() override { return 0; }
    int getNamedObjectCount() override { return static_cast<int>(parts.size()); }
    data::IDObject_t getNamedObjectId(int) override { return 0; }
};

constexpr std::uint16_t kRiverName = 12900;

TEST(DrawingName, FollowsItsLinePart) {
    Scene scene({kRiverName});
    scene.present(kRiverName, 0, kFont);
    CPSmartPtr<data::CPObject> river(new TestDrawingLine(12400, {{100, 1000}, {1900, 1000}}));
    CPSmartPtr<TestDrawingName> name(new TestDrawingName(kRiverName, u"Wisła", {river}));
    auto graphic = graphicOf<mapview::CPGraphicDrawingNameObject>(name.get());
    EXPECT_EQ(graphic->drawLabels(&scene.context()), 0);
    // The river runs along pixel row 100 and its own geometry is not drawn, so all the ink is
    // text. It has to stay within 20 rows of the line, from 80 to 119.
    EXPECT_GT(scene.inked(0, 80, 200, 120), 20);
    EXPECT_EQ(scene.inked(0, 0, 200, 80) + scene.inked(0, 120, 200, 200), 0);
    EXPECT_EQ(scene.view->getLabelKind(), 0);
}

TEST(DrawingName, LiesInsideItsAreaPart) {
    Scene scene({kRiverName});
    scene.present(kRiverName, 0, kFont);
    CPSmartPtr<data::CPObject> lake(new TestDrawingArea(12500, {{200, 600}, {200, 1400}, {1800, 1400}, {1800, 600}}));
    CPSmartPtr<TestDrawingName> name(new TestDrawingName(kRiverName, u"Jezioro", {lake}));
    base::ignoreResult(graphicOf<mapview::CPGraphicDrawingNameObject>(name.get())->drawLabels(&scene.context()),
                       "setup: the checks that follow see what it did");
    // Counted over the whole bitmap first. The same number inside the lake's rectangle, pixels 20
    // to 180 by 60 to 140, then means that no letter sticks out.
    const int ink = scene.inked(0, 0, 200, 200);
    EXPECT_GT(ink, 20);
    EXPECT_EQ(scene.inked(20, 60, 180, 140), ink) << "all of it within the area";
}

TEST(DrawingName, WithoutAFontInThePassNothingIsDrawn) {
    Scene scene({kRiverName});
    // The font belongs to pass 4 and the labels are drawn in pass 0, so the name finds no font to
    // use.
    scene.present(kRiverName, 0, kFont, 4);
    CPSmartPtr<data::CPObject> river(new TestDrawingLine(12400, {{100, 1000}, {1900, 1000}}));
    CPSmartPtr<TestDrawingName> name(new TestDrawingName(kRiverName, u"Wisła", {river}));
    base::ignoreResult(graphicOf<mapview::CPGraphicDrawingNameObject>(name.get())->drawLabels(&scene.context(0)),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
}

}  // namespace
