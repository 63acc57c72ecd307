/*
 * Checks how points of interest and address points are drawn and when they are shown. A test
 * builds a scene from the feature codes that have metadata, gives a code its presentations by
 * layer number, wraps a map object in its graphic class and runs the geometry or label pass. It
 * then reads pixels on a small canvas where 10 map units make one pixel, so (1000, 1000) is pixel
 * (100, 100). Scene state outlives a single draw: the view remembers the places taken and the kind
 * of label being drawn. The last tests cover class descriptors and the wrapping done by the
 * database.
 */
#include "mapview/gdb/point_objects.h"

#include "mapview/gdb/generic_graphic_database.h"
#include "mapview/gdb/graphic_database_manager.h"
#include "mapview/gdb/graphic_object_classes.h"
#include "mapview/window/out_reduction.h"

#include "scene.h"

#include <gtest/gtest.h>

namespace {

using mapview::CPGraphicAddressPointObject;
using mapview::CPGraphicPOIObject;
using namespace mapviewtest;

constexpr std::uint16_t kFuel = 100;
const platform::Color kSymbolBlue = platform::rgb(0, 0, 255);

TEST(PointOfInterest, DrawsItsSymbolAtItsPointAndItsNameBeside) {
    Scene scene({kFuel});
    scene.present(kFuel, 0, kBlueSymbol);
    scene.present(kFuel, 1, kFont);
    // The percent sign would be read as a directive if the name itself were used as a printf-style
    // format.
    CPSmartPtr<TestPOI> poi(new TestPOI(kFuel, 1000, 1000, u"Stacja 50%"));
    auto graphic = graphicOf<CPGraphicPOIObject>(poi.get());
    EXPECT_EQ(graphic->drawGeometry(&scene.context()), 0);
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0) << "nothing in the geometry pass";
    EXPECT_EQ(graphic->drawLabels(&scene.context()), 0);
    // All pixels within 3 of the point are blue: 7 by 7 makes 49.
    EXPECT_EQ(scene.around(1000, 1000, 3, kSymbolBlue), 49);
    EXPECT_GT(scene.inked(0, 0, 200, 200) - scene.canvas.count(0, 0, 200, 200, kSymbolBlue), 10) << "the name";
    // The label kind is state of the view, shared by whatever is drawn next, so it has to be 0
    // again after the call.
    EXPECT_EQ(scene.view->getLabelKind(), 0);
    // The place is taken now: another symbol there is refused.
    EXPECT_EQ(scene.view->drawSymbol(&scene.canvas.dc, false, false, kBlueSymbol, base::SPDPoint(1030, 1000), 0, true,
                                     true, nullptr, nullptr),
              mapview::kLabelRefused);
}

TEST(PointOfInterest, ACollidingPointOfInterestIsLeftOutUnlessTheViewPlacesAll) {
    for (const int mode : {0, 1}) {
        Scene scene({kFuel});
        scene.present(kFuel, 0, kBlueSymbol);
        scene.view->setLabelMode(mode);
        CPSmartPtr<TestPOI> first(new TestPOI(kFuel, 1000, 1000, u""));
        CPSmartPtr<TestPOI> second(new TestPOI(kFuel, 1070, 1000, u""));  // 7 pixels right: the boxes overlap
        base::ignoreResult(graphicOf<CPGraphicPOIObject>(first.get())->drawLabels(&scene.context()),
                           "setup: the checks that follow see what it did");
        base::ignoreResult(graphicOf<CPGraphicPOIObject>(second.get())->drawLabels(&scene.context()),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(scene.at(1000, 1000), kSymbolBlue);
        // Pixel 110 tells the two symbols apart: the first, 10 pixels wide, ends near 105, while
        // the second, centred on 107, reaches about 112.
        EXPECT_EQ(scene.at(1100, 1000) == kSymbolBlue, mode != 0) << mode;
    }
}

TEST(PointOfInterest, MetadataShowStateAndPassDecideWhetherItIsDrawn) {
    struct Case {
        std::vector<std::uint16_t> catalogue;
        int showState;
        std::int32_t priority;
        bool drawn;
    };
    const Case cases[] = {
        {{kFuel}, 1, 0, true},
        {{}, 1, 0, false},       // no metadata
        {{kFuel}, 0, 0, false},  // show state 0
        {{kFuel}, 1, 3, false},  // drawn in another pass
    };
    for (const auto& c : cases) {
        Scene scene(c.catalogue, c.showState);
        // The presentation is set in the row without metadata too, so the missing catalogue entry
        // alone keeps the symbol away there.
        scene.present(kFuel, 0, kBlueSymbol, c.priority);
        CPSmartPtr<TestPOI> poi(new TestPOI(kFuel, 1000, 1000, u"x"));
        base::ignoreResult(graphicOf<CPGraphicPOIObject>(poi.get())->drawLabels(&scene.context()),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(scene.at(1000, 1000) == kSymbolBlue, c.drawn) << c.showState << " " << c.priority;
    }
}

TEST(PointOfInterest, AVariantCodeFallsBackToThePresentationsOfItsBaseCode) {
    // The top bit marks the variant: 0x8000 | 100 leads back to code 100, which has the metadata
    // and the presentation. Code 101 under the same bit finds neither and stays invisible.
    const std::uint16_t variant = 0x8000 | kFuel;
    Scene scene({kFuel});
    scene.present(kFuel, 0, kBlueSymbol, 4);
    CPSmartPtr<TestPOI> poi(new TestPOI(variant, 1000, 1000, u""));
    auto graphic = graphicOf<CPGraphicPOIObject>(poi.get());
    EXPECT_TRUE(graphic->isVisible(nullptr, variant, 10000, &scene.cache));
    base::CPArray<std::int32_t> priorities;
    std::int32_t count = 0;
    base::ignoreResult(graphic->getLabelPriorities(nullptr, 10000, &priorities, &count, &scene.cache, variant),
                       "setup: the checks that follow see what it did");
    ASSERT_EQ(count, 1);
    EXPECT_EQ(priorities[0], 4);
    // The pass has to be 4, the priority found through the base code.
    base::ignoreResult(graphic->drawLabels(&scene.context(4)), "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.at(1000, 1000), kSymbolBlue);
    EXPECT_FALSE(graphic->isVisible(nullptr, 0x8000 | 101, 10000, &scene.cache));
}

// A threshold on the code's presentation leaves it out at every scale above it: the symbol, its name and its
// place in the passes. It is what keeps the points of interest off a country's map at the scales of its roads.
TEST(PointOfInterest, AThresholdLeavesItOutAboveItsScale) {
    Scene scene({kFuel});
    scene.present(kFuel, 0, kBlueSymbol);
    scene.present(kFuel, 1, kFont);
    CPSmartPtr<styling::CPPresentation> symbol;
    ASSERT_EQ(scene.codes[kFuel]->getPresentation(symbol), base::S_OK);
    symbol->setThreshold(20000);
    // The threshold was changed on the presentation itself, so the cache is invalidated for the
    // new value to be seen.
    scene.cache.invalidate();
    CPSmartPtr<TestPOI> poi(new TestPOI(kFuel, 1000, 1000, u"Stacja"));
    auto graphic = graphicOf<CPGraphicPOIObject>(poi.get());
    struct Case {
        std::uint32_t scale;
        bool shown;
    };
    for (const Case c : {Case{20000, true}, Case{20001, false}, Case{200000, false}}) {
        // What the scale before left behind would spoil the next one: old ink would count as
        // drawn, and a place still taken would refuse the symbol.
        scene.canvas.bitmap->fill(kWhite);
        scene.view->resetOutputReduction();
        EXPECT_EQ(graphic->isVisible(nullptr, kFuel, c.scale, &scene.cache), c.shown) << c.scale;
        base::CPArray<std::int32_t> priorities;
        std::int32_t count = 0;
        base::ignoreResult(graphic->getLabelPriorities(nullptr, c.scale, &priorities, &count, &scene.cache, kFuel),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(count > 0, c.shown) << c.scale;
        base::ignoreResult(graphic->drawLabels(&scene.context(0, c.scale)),
                           "setup: the checks that follow see what it did");
        EXPECT_EQ(scene.at(1000, 1000) == kSymbolBlue, c.shown) << c.scale;
        EXPECT_EQ(scene.inked(0, 0, 200, 200) > 0, c.shown) << "no name either at " << c.scale;
    }
}

// A street's name keeps the stretch of its road that it covers, and no more, apart: a symbol may stand by the
// road away from the name, and no point of interest may stand on the name.
TEST(PointOfInterest, StaysOffAStreetNameButNotOffTheRestOfItsRoad) {
    Scene scene({kFuel});
    const base::CPPOINT road[2] = {{100, 1000}, {1900, 1000}};  // pixels 10 to 190 on row 100
    // The kind has to be set before each draw: the name must count as a road name and the symbols
    // as points of interest, or the wrong categories would meet.
    scene.view->setLabelKind(mapview::kLabelRoadName);
    ASSERT_EQ(scene.view->drawTextAlongPath(&scene.canvas.dc, kFont, 0, road, 2, true, u"%s", u"Lipowa"), base::S_OK);
    scene.view->setLabelKind(mapview::kLabelPOI);
    EXPECT_EQ(scene.view->drawSymbol(&scene.canvas.dc, false, false, kBlueSymbol, base::SPDPoint(1000, 1000), 0, true,
                                     true, nullptr, nullptr),
              mapview::kLabelRefused)
        << "on the name";
    // Pixel 180 is still on the road, which ends at 190, but beyond the stretch that the name
    // covers.
    EXPECT_EQ(scene.view->drawSymbol(&scene.canvas.dc, false, false, kBlueSymbol, base::SPDPoint(1800, 1000), 0, true,
                                     true, nullptr, nullptr),
              base::S_OK)
        << "by the road, far from its name";
    scene.view->setLabelKind(mapview::kLabelNone);
}

TEST(AddressPoint, IsShownOnlyAtLargeScales) {
    Scene scene({7000});
    scene.present(7000, 0, kBlueSymbol);
    // No map object is attached: these questions are answered from the code, the scale and the
    // cache.
    CPGraphicAddressPointObject sample;
    EXPECT_TRUE(sample.isVisible(nullptr, 7000, 2500, &scene.cache));
    EXPECT_FALSE(sample.isVisible(nullptr, 7000, 2501, &scene.cache));
    EXPECT_FALSE(sample.isVisible(nullptr, 7001, 2500, &scene.cache));
    EXPECT_TRUE(sample.hasLabels(nullptr, 7000, 2500, &scene.cache));
    // An address point is drawn in the label pass alone, so it has labels but no visible geometry.
    EXPECT_FALSE(sample.isGeometryVisible(nullptr, 7000, 2500, &scene.cache));
}

TEST(PointObjects, DescriptorsNameThePointClassAsParent) {
    const auto* poi = CPGraphicPOIObject::getStaticClass();
    EXPECT_EQ(poi->getClassId(), 233);
    EXPECT_TRUE(poi->isKindOf(mapview::CPGraphicPointObject::getStaticClass()));
    EXPECT_TRUE(
        mapview::CPGraphicMultiPOIObject::getStaticClass()->isKindOf(mapview::CPGraphicPointObject::getStaticClass()));
    // The two are siblings under the point class, so a check for one does not accept the other.
    EXPECT_FALSE(mapview::CPGraphicMultiPOIObject::getStaticClass()->isKindOf(poi));
    mapview::CPGraphicObject* made = nullptr;
    // createInstance hands over a plain pointer, which the caller deletes.
    EXPECT_EQ(poi->createInstance(&made), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getClass(), poi);
    delete made;
}

}  // namespace

namespace {

TEST(GraphicClasses, TheGenericDatabaseWrapsMapObjectsInTheirGraphicClasses) {
    // The database is asked for by class number and then picks the graphic class for the object,
    // so the classes are registered before either happens.
    mapview::registerGraphicObjectClasses();
    mapview::CPGraphicDatabaseManager manager;
    mapview::CPGraphicDatabase* database = nullptr;
    ASSERT_EQ(manager.createDatabase(mapview::kClassGenericGraphicDatabase, &database), 0);
    mapviewtest::CPSmartPtr<mapviewtest::TestPOI> poi(new mapviewtest::TestPOI(100, 1, 2, u"x"));
    mapview::CPGraphicObject* graphic = nullptr;
    ASSERT_EQ(database->createGraphicObject(mapviewtest::CPSmartPtr<data::CPObject>(poi.get()), &graphic), 0);
    ASSERT_NE(graphic, nullptr);
    EXPECT_EQ(graphic->getClass(), CPGraphicPOIObject::getStaticClass());
    delete graphic;
}

}  // namespace
