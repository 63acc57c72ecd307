// Selection drawings and legend samples, which read the owner's profile.
#include "features/crossroad.h"
#include "mapview/gdb/drawing_graphic_objects.h"
#include "mapview/gdb/point_objects.h"
#include "mapview/gdb/settlement_object.h"
#include "scene.h"

#include <gtest/gtest.h>

namespace {

using namespace mapviewtest;

// A feature code. It has the same value as kRedLine, but that is the id of a style, and the two
// are not looked up in the same place.
constexpr std::uint16_t kFuel = 100;
constexpr std::uint16_t kJunction = 377;
// Has to equal the fill of the symbol's picture in the scene's library.
const platform::Color kSymbolBlue = platform::rgb(0, 0, 255);

class TestCrossroad : public Standing<features::CPCrossroad> {
public:
    TestCrossroad(int x, int y) : point(x, y) {
        featureCode = kJunction;
        // The road names below answer with a failure, so the description is the one text this
        // object can give a callout.
        description = u"Długa / Krótka";
    }
    geometry::CPPointGeometry point;

    geometry::CPGeometry* getGeometry() override { return &point; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return point.getBounds(min, max);
    }
    HRESULT getPosition(CPPOINT* out) override {
        base::ignoreResult(point.getX(&out->x), "setup: the checks that follow see what it did");
        base::ignoreResult(point.getY(&out->y), "setup: the checks that follow see what it did");
        return S_OK;
    }
    geometry::CPPointGeometry* getPointGeometry() override { return &point; }
    HRESULT getFirstRoadName(int, char16_t*, unsigned) override { return base::E_FAIL; }
    HRESULT getSecondRoadName(int, char16_t*, unsigned) override { return base::E_FAIL; }
    // Succeeds and leaves the array as the caller passed it.
    HRESULT getRoadIds(base::CPArray<data::IDObject_t>&) override { return S_OK; }
};

// Map y grows upwards, so top has to be the larger value. Both comparisons are strict: a rectangle
// without width or height, such as one of all zeros, does not pass.
bool filled(const base::SPDRect& r) { return r.right > r.left && r.top > r.bottom; }

TEST(Selection, APointOfInterestShowsItsSymbolWithABoxedDescription) {
    Scene scene({kFuel});
    scene.present(kFuel, 0, kBlueSymbol);
    // Attribute 2 holds the font of the label, while attribute 0 above is the symbol.
    scene.present(kFuel, 2, kFont);
    CPSmartPtr<TestPOI> poi(new TestPOI(kFuel, 1000, 1000, u"Stacja"));
    poi->description = u"Stacja paliw";
    auto graphic = graphicOf<mapview::CPGraphicPOIObject>(poi.get(), scene.database.get());
    base::SPDRect callout;
    EXPECT_EQ(graphic->drawSelection(0, nullptr, scene.view.get(), &scene.canvas.dc, &scene.cache, {}, base::SPDPoint(),
                                     &callout),
              0);
    EXPECT_EQ(scene.at(1000, 1000), kSymbolBlue);
    EXPECT_GT(scene.canvas.count(0, 0, 200, 200, kBlack), 50) << "the black box of the label";
    EXPECT_TRUE(filled(callout));
}

TEST(Selection, APointOfInterestNotShownOnTheMapGetsACalloutInstead) {
    // The show state of 0 is what differs from the test above; object, styles and call are the
    // same, so the missing symbol comes from it.
    Scene scene({kFuel}, 0);
    scene.present(kFuel, 0, kBlueSymbol);
    scene.present(kFuel, 2, kFont);
    CPSmartPtr<TestPOI> poi(new TestPOI(kFuel, 1000, 1000, u"Stacja"));
    poi->description = u"Stacja paliw";
    auto graphic = graphicOf<mapview::CPGraphicPOIObject>(poi.get(), scene.database.get());
    base::SPDRect callout;
    base::ignoreResult(graphic->drawSelection(0, nullptr, scene.view.get(), &scene.canvas.dc, &scene.cache, {},
                                              base::SPDPoint(), &callout),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.canvas.count(0, 0, 200, 200, kSymbolBlue), 0) << "no symbol of its own";
    // Counts ink of whatever colour, because with no blue on the canvas what is left must come
    // from the callout.
    EXPECT_GT(scene.inked(0, 0, 200, 200), 50);
    EXPECT_TRUE(filled(callout));
}

TEST(Selection, ACrossroadIsNeverOnTheMapButShowsWhenSelected) {
    Scene scene({kJunction});
    scene.present(kJunction, 0, kBlueSymbol);
    CPSmartPtr<TestCrossroad> junction(new TestCrossroad(500, 500));
    auto graphic = graphicOf<mapview::CPGraphicCrossroadObject>(junction.get(), scene.database.get());
    // The code is in the catalogue with show state 1 and has a symbol, so the refusal comes from
    // the crossroad object itself.
    EXPECT_FALSE(graphic->isVisible(nullptr, kJunction, 10000, &scene.cache));
    EXPECT_FALSE(graphic->hasLabels(nullptr, kJunction, 10000, &scene.cache));
    base::ignoreResult(graphic->drawLabels(&scene.context()), "setup: the checks that follow see what it did");
    // Checked before the selection is drawn, as both use the same canvas; the ink found afterwards
    // is then the selection's alone.
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
    base::SPDRect callout;
    base::ignoreResult(graphic->drawSelection(0, nullptr, scene.view.get(), &scene.canvas.dc, &scene.cache, {},
                                              base::SPDPoint(1500, 1500), &callout),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.at(500, 500), kSymbolBlue);
    // The anchor (1500, 1500) is pixel (150, 50), inside this rectangle. The symbol lies around
    // pixel (50, 150), far outside it, so it cannot add to the count.
    EXPECT_GT(scene.inked(130, 20, 200, 70), 20) << "the callout at the anchor";
    EXPECT_TRUE(filled(callout));
}

TEST(LegendSample, APointSampleDrawsItsSymbolAtTheMiddleOnlyWithoutAnObject) {
    Scene scene({kFuel});
    scene.present(kFuel, 0, kBlueSymbol);
    base::SPDRect box;
    // The arguments are left, top, right and bottom. The middle of this box, (200, 200), is pixel
    // (20, 180), where the symbol is expected.
    box.set(0, 400, 400, 0);
    auto sample = sampleOf<mapview::CPGraphicPOIObject>(scene.database.get());
    base::ignoreResult(sample->drawSample(scene.view.get(), &scene.canvas.dc, box, kFuel, 0),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.at(200, 200), kSymbolBlue);
    // A second scene gives a white canvas, so that the symbol just drawn does not count against
    // the object that must draw nothing.
    Scene other({kFuel});
    other.present(kFuel, 0, kBlueSymbol);
    CPSmartPtr<TestPOI> poi(new TestPOI(kFuel, 1000, 1000, u""));
    base::ignoreResult(graphicOf<mapview::CPGraphicPOIObject>(poi.get(), other.database.get())
                           ->drawSample(other.view.get(), &other.canvas.dc, box, kFuel, 0),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(other.inked(0, 0, 200, 200), 0);
}

TEST(LegendSample, ALineSampleOnAPrinterIsTwiceAsLong) {
    for (const bool printing : {false, true}) {
        // Built anew in each round, or the printer's longer line and the screen's line would share
        // a canvas.
        Scene scene({12400});
        scene.present(12400, 0, kRedLine);
        // Has to be set before drawSample, which gets this device context and draws the line to
        // match.
        scene.canvas.dc.setPrinting(printing);
        base::SPDRect box;
        box.set(200, 1200, 800, 800);  // 60 pixels wide
        base::ignoreResult(sampleOf<mapview::CPGraphicDrawingLineObject>(scene.database.get())
                               ->drawSample(scene.view.get(), &scene.canvas.dc, box, 12400, 0),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(scene.at(500, 1000), tableColour(kRedId));
        // The box ends at pixel 80 and this point is at pixel 110, so it is red only if the line
        // runs well past the box. Pixel 50, checked above, lies on the line in both rounds.
        EXPECT_EQ(scene.at(1100, 1000) == tableColour(kRedId), printing);
    }
}

TEST(LegendSample, ASettlementSampleShowsItsSymbolAtScaleZeroElseItsArea) {
    Scene scene({8500});
    // Attributes 0 and 3 are both the green area and 2 is the symbol, so whichever area is drawn,
    // green stands for an area and blue for the symbol.
    scene.present(8500, 0, kGreenArea);
    scene.present(8500, 2, kBlueSymbol);
    scene.present(8500, 3, kGreenArea);
    base::SPDRect box;
    box.set(200, 1800, 1800, 200);
    auto sample = sampleOf<mapview::CPGraphicSettlementObject>(scene.database.get());
    base::ignoreResult(sample->drawSample(scene.view.get(), &scene.canvas.dc, box, 8500, 0),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.at(1000, 1000), kSymbolBlue);
    // At scale 0 not one green pixel may appear: the symbol stands alone.
    EXPECT_EQ(scene.canvas.count(0, 0, 200, 200, tableColour(kGreenId)), 0);
    Scene later({8500});
    later.present(8500, 0, kGreenArea);
    later.present(8500, 2, kBlueSymbol);
    later.present(8500, 3, kGreenArea);
    base::ignoreResult(sampleOf<mapview::CPGraphicSettlementObject>(later.database.get())
                           ->drawSample(later.view.get(), &later.canvas.dc, box, 8500, 10000),
                       "setup: the checks that follow see what it did");
    EXPECT_GT(later.canvas.count(0, 0, 200, 200, tableColour(kGreenId)), 100);
    // At scale 10000 the area is added and the symbol stays: the middle of the box, pixel (100,
    // 100), is still blue.
    EXPECT_EQ(later.at(1000, 1000), kSymbolBlue);
}

}  // namespace
