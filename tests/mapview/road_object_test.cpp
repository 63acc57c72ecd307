/*
 * Checks how a road is drawn: its line in the geometry pass, its name, route shields and house
 * numbers in the label pass, and the outline of a picked element. Roads come in two forms, one
 * divided into elements that carry names and numbers, and a plain one whose name is an object of
 * its own. A test sets presentations by layer number, runs a pass and reads pixels, 10 map units
 * to a pixel. Where a label is expected, only the label pass runs, so the ink counted is the
 * label's. Places taken stay registered in a scene, so cases that must start empty build a new
 * one.
 */
#include "mapview/gdb/road_object.h"

#include "features/road_sketch.h"
#include "scene.h"

#include <gtest/gtest.h>

namespace {

using namespace mapviewtest;
using mapview::CPGraphicFCRoadObject;

constexpr std::uint16_t kStreet = 1200;
const platform::Color kSymbolBlue = platform::rgb(0, 0, 255);

// A straight street across the view at map y 1000, in two elements of one name.
CPSmartPtr<TestRoad> mainStreet(std::u16string name = u"Długa") {
    // An element gives the indexes of its first and last point, so these two share point 1; then
    // come its name, route numbers, kind and house numbers.
    std::vector<TestRoad::Element> elements(2);
    elements[0] = {0, 1, name, {}, 0, {}};
    elements[1] = {1, 2, name, {}, 0, {}};
    return CPSmartPtr<TestRoad>(new TestRoad(kStreet, {{100, 1000}, {1000, 1000}, {1900, 1000}}, elements));
}

TEST(Road, DrawsItsLineInThePassOfTheFirstLayerThatHasIt) {
    Scene scene({kStreet});
    scene.present(kStreet, 0, kRedLine, 1);
    scene.present(kStreet, 3, kBlueLine, 2);
    auto road = mainStreet();
    auto graphic = graphicOf<CPGraphicFCRoadObject>(road.get());
    // Pass 2 runs first, so that the red of pass 1 has to replace the blue at the same pixel.
    base::ignoreResult(graphic->drawGeometry(&scene.context(2)), "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.at(600, 1000), tableColour(kBlueId));
    base::ignoreResult(graphic->drawGeometry(&scene.context(1)), "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.at(600, 1000), tableColour(kRedId));
    EXPECT_EQ(scene.at(600, 1100), kWhite);
    base::CPArray<std::int32_t> priorities;
    std::int32_t count = 0;
    base::ignoreResult(graphic->getPriorities(nullptr, 10000, &priorities, &count, &scene.cache, kStreet),
                       "setup: the checks that follow see what it did");
    ASSERT_EQ(count, 2);
    EXPECT_EQ(priorities[0], 1);
    EXPECT_EQ(priorities[1], 2);
}

TEST(Road, TheBridgePassesComeFromItsCodePlus200OnlyWhereThatCodeIsARoads) {
    // As a road of the network (21005) takes its bridges' passes from 21205; a plain road piece's code plus 200
    // names an area instead (1005 + 200 among the land use), whose passes are not the road's.
    constexpr std::uint16_t kBridges = kStreet + mapview::kRoadOverlayCodeOffset;
    for (const bool areaCode : {false, true}) {
        SCOPED_TRACE(areaCode ? "code plus 200 is an area's" : "code plus 200 is a road's");
        // The bridges' code is 1200 + 200 = 1400. In the area case it is not among the road
        // scene's codes, and layer 7 with priority 5 is set for an area of the next scene type
        // instead, so the same number must add a pass in one case and none in the other.
        Scene scene(areaCode ? std::vector<std::uint16_t>{kStreet} : std::vector<std::uint16_t>{kStreet, kBridges});
        scene.present(kStreet, 0, kRedLine, 1);
        if (areaCode)
            scene.presentAs(kSceneType + 1, metadata::kPresentationArea, kBridges, 7, kBlueLine, 5);
        else
            scene.present(kBridges, 7, kBlueLine, 5);
        auto road = mainStreet();
        auto graphic = graphicOf<CPGraphicFCRoadObject>(road.get());
        base::CPArray<std::int32_t> priorities;
        std::int32_t count = 0;
        base::ignoreResult(graphic->getPriorities(nullptr, 10000, &priorities, &count, &scene.cache, kStreet),
                           "setup: the checks that follow see what it did");
        ASSERT_EQ(count, areaCode ? 1 : 2);
        EXPECT_EQ(priorities[0], 1);
        if (!areaCode) {
            EXPECT_EQ(priorities[1], 5);
        }
    }
}

// Layer 0 is the condition for the whole road: with it missing, the line on layer 3 and the font
// on layer 1 are ignored and the road counts as invisible.
TEST(Road, WithoutItsFirstPresentationNothingIsDrawn) {
    Scene scene({kStreet});
    scene.present(kStreet, 3, kBlueLine);
    scene.present(kStreet, 1, kFont);
    auto road = mainStreet();
    auto graphic = graphicOf<CPGraphicFCRoadObject>(road.get());
    base::ignoreResult(graphic->drawGeometry(&scene.context()), "setup: the checks that follow see what it did");
    base::ignoreResult(graphic->drawLabels(&scene.context()), "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
    EXPECT_FALSE(graphic->isVisible(nullptr, kStreet, 10000, &scene.cache));
}

TEST(Road, ARoadUnderOnePixelIsNotDrawn) {
    Scene scene({kStreet});
    scene.present(kStreet, 0, kRedLine);
    std::vector<TestRoad::Element> one(1);
    one[0] = {0, 1, u"", {}, 0, {}};
    // The road measures 5 by 3 map units, which is 0.5 by 0.3 pixels.
    CPSmartPtr<TestRoad> tiny(new TestRoad(kStreet, {{1000, 1000}, {1005, 1003}}, one));
    base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(tiny.get())->drawGeometry(&scene.context()),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
}

TEST(Road, LaysItsNameAlongTheLineOnce) {
    Scene scene({kStreet});
    scene.present(kStreet, 0, kRedLine);
    scene.present(kStreet, 1, kFont);
    auto road = mainStreet();
    base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(road.get())->drawLabels(&scene.context()),
                       "setup: the checks that follow see what it did");
    const int ink = scene.inked(0, 0, 200, 200);
    EXPECT_GT(ink, 20);
    // The line runs on row 100; what lies above row 80 or from row 120 down has to stay empty.
    EXPECT_EQ(scene.inked(0, 0, 200, 80) + scene.inked(0, 120, 200, 200), 0) << "the text follows the line";
    // The same road again: its name is refused where the first lies.
    base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(road.get())->drawLabels(&scene.context()),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.inked(0, 0, 200, 200), ink);
}

/// A road of the map's data files: no elements, its name and route numbers are objects of their own.
class PlainStreet : public roadtest::SketchRoad {
public:
    using SketchRoad::SketchRoad;
    std::uint16_t getFeatureCode() override { return kStreet; }
};

TEST(Road, APlainRoadLaysTheTextOfItsRoadNameAlongTheLine) {
    Scene scene({kStreet});
    scene.present(kStreet, 0, kRedLine);
    scene.present(kStreet, 1, kFont);
    CPSmartPtr<PlainStreet> road(new PlainStreet(7, {{100, 1000}, {1000, 1000}, {1900, 1000}}));
    base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(road.get())->drawLabels(&scene.context()),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0) << "a road without a name has no label";

    // The same road object is reused through the test, so each change to it holds for the draws
    // that follow.
    road->name = CPSmartPtr<data::CPObject>(new roadtest::SketchName(8, u"Długa", false));
    base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(road.get())->drawLabels(&scene.context()),
                       "setup: the checks that follow see what it did");
    const int ink = scene.inked(0, 0, 200, 200);
    EXPECT_GT(ink, 20);
    EXPECT_EQ(scene.inked(0, 0, 200, 80) + scene.inked(0, 120, 200, 200), 0) << "the text follows the line";
    base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(road.get())->drawLabels(&scene.context()),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.inked(0, 0, 200, 200), ink) << "a second copy is refused where the first lies";

    // A new scene starts with no places taken, so an empty result comes from the pass and not from
    // a collision.
    Scene later({kStreet});
    later.present(kStreet, 0, kRedLine);
    later.present(kStreet, 1, kFont, 5);
    base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(road.get())->drawLabels(&later.context(0)),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(later.inked(0, 0, 200, 200), 0) << "names belong to the pass of their presentation";
    base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(road.get())->drawLabels(&later.context(5)),
                       "setup: the checks that follow see what it did");
    EXPECT_GT(later.inked(0, 0, 200, 200), 20);

    Scene unsigned_({kStreet});
    unsigned_.present(kStreet, 0, kRedLine);
    unsigned_.present(kStreet, 1, kFont);
    // Bit 0x20 marks the road's name as not signed. It stays set on the shared road, so this case
    // comes last.
    road->attributes |= 0x20;
    base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(road.get())->drawLabels(&unsigned_.context()),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(unsigned_.inked(0, 0, 200, 200), 0) << "a road whose name is not signed has no label";
}

/// A street name whose chains of roads are given as lines.
class ChainedName : public roadtest::SketchName {
public:
    // Copies each chain into a polyline and adds one empty list of name points per chain, so that
    // the two vectors have equal length.
    ChainedName(std::u16string text, const std::vector<std::vector<CPPOINT>>& chains)
        : SketchName(9, std::move(text), false) {
        for (const auto& chain : chains)
            m_chains.push_back(
                geometry::CPPolylineGeometry::copyOf(chain.data(), static_cast<std::uint32_t>(chain.size())));
        m_namePoints.resize(m_chains.size());
    }
    // Hands out pointers to the members: the caller must neither free them nor use them after the
    // name object is gone.
    HRESULT getAggregateGeometries(const std::vector<geometry::CPPolylineGeometry>** lines,
                                   const std::vector<base::CPArray<std::int32_t>>** namePoints) override {
        *lines = &m_chains;
        *namePoints = &m_namePoints;
        return S_OK;
    }

private:
    std::vector<geometry::CPPolylineGeometry> m_chains;
    std::vector<base::CPArray<std::int32_t>> m_namePoints;
};

// A road between two junctions is shorter than its street's name; the name goes along the stretch of the street's
// chains that runs through the road, one chain stored against the other's direction.
TEST(Road, APlainRoadTooShortForItsNameCarriesItAlongItsStreet) {
    // 200 map units are 20 pixels, less than the name needs.
    const std::vector<CPPOINT> piece{{100, 1000}, {300, 1000}};
    // Draws the short road with the given name in a scene of its own and returns two counts: all
    // the ink, and the ink between rows 80 and 120 around the street. Equal counts mean that the
    // text stays by the street. The road's smart pointer holds the name, which is passed in as a
    // bare new object.
    const auto draw = [&](data::CPObject* name) {
        Scene scene({kStreet});
        scene.present(kStreet, 0, kRedLine);
        scene.present(kStreet, 1, kFont);
        CPSmartPtr<PlainStreet> road(new PlainStreet(7, piece));
        road->name = CPSmartPtr<data::CPObject>(name);
        base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(road.get())->drawLabels(&scene.context()),
                           "setup: the checks that follow see what it did");
        return std::pair(scene.inked(0, 0, 200, 200), scene.inked(0, 80, 200, 120));
    };
    EXPECT_EQ(draw(new roadtest::SketchName(8, u"Długa", false)).first, 0) << "the road alone is too short";
    // The second chain is stored from 1900 back to 1000 and meets the first at 1000, so the joined
    // run goes from 100 to 1900, 180 pixels instead of 20.
    const auto [ink, alongTheStreet] =
        draw(new ChainedName(u"Długa", {{{100, 1000}, {300, 1000}, {1000, 1000}}, {{1900, 1000}, {1000, 1000}}}));
    EXPECT_GT(ink, 20);
    EXPECT_EQ(alongTheStreet, ink) << "the text follows the street";
    EXPECT_EQ(draw(new ChainedName(u"Długa", {{{5000, 5000}, {6000, 5000}}})).first, 0)
        << "chains that do not hold the road leave it its own line";
}

// streetRunThrough starts with the chain that holds the road's points next to each other and
// extends it at an end where exactly one other chain meets it. A chain stored the other way is
// turned round, and the point shared by two chains appears once. In the second case the middle
// chain, 0 to 30, gets (40, 0) after its end and (-10, 5) before its start, which makes six
// points.
TEST(Road, AStreetRunJoinsTheChainsThatAloneMeetEndToEnd) {
    using Chains = std::vector<std::vector<CPPOINT>>;
    const std::vector<CPPOINT> road{{10, 0}, {20, 0}};
    // The run keeps the direction of the chain that holds the road, so a chain stored from 20 to
    // 10 comes back that way. At the fork two chains meet (20, 0) and neither is taken. The closed
    // street uses each chain once and ends on its first point again. Chains that touch the road's
    // two ends without holding both give an empty run.
    const struct {
        const char* story;
        Chains chains;
        std::vector<CPPOINT> run;
    } cases[] = {
        {"one chain", {{{0, 0}, {10, 0}, {20, 0}}}, {{0, 0}, {10, 0}, {20, 0}}},
        {"chains on both sides, one stored backwards",
         {{{40, 0}, {30, 0}}, {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {{-10, 5}, {0, 0}}},
         {{-10, 5}, {0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}},
        {"a fork ends the run",
         {{{0, 0}, {10, 0}, {20, 0}}, {{20, 0}, {30, 5}}, {{20, 0}, {30, -5}}},
         {{0, 0}, {10, 0}, {20, 0}}},
        {"a street that closes on itself",
         {{{0, 0}, {10, 0}, {20, 0}}, {{20, 0}, {10, 10}, {0, 0}}},
         {{0, 0}, {10, 0}, {20, 0}, {10, 10}, {0, 0}}},
        {"the road stored backwards", {{{20, 0}, {10, 0}}}, {{20, 0}, {10, 0}}},
        {"no chain holds the road", {{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}}, {}},
    };
    for (const auto& c : cases) {
        std::vector<geometry::CPPolylineGeometry> chains;
        for (const auto& chain : c.chains)
            chains.push_back(
                geometry::CPPolylineGeometry::copyOf(chain.data(), static_cast<std::uint32_t>(chain.size())));
        EXPECT_EQ(mapview::streetRunThrough(chains, road.data(), 2), c.run) << c.story;
    }
}

TEST(Road, ANameLongerThanTheRoadIsLeftOut) {
    Scene scene({kStreet});
    scene.present(kStreet, 0, kRedLine);
    scene.present(kStreet, 1, kFont);
    std::vector<TestRoad::Element> one(1);
    // A name of 35 characters meets 20 pixels of road: it is dropped whole, neither cut short nor
    // run past the ends.
    one[0] = {0, 1, u"Aleja Niepodległości i Solidarności", {}, 0, {}};
    CPSmartPtr<TestRoad> shortRoad(new TestRoad(kStreet, {{900, 1000}, {1100, 1000}}, one));
    base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(shortRoad.get())->drawLabels(&scene.context()),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
}

// A name that the data file gives a substitute for is drawn as the substitute where texts are antialiased, and
// always at the centre of a roundabout; elsewhere, and where the file gives none, the name stands as it is.
TEST(Road, NamesTakeTheirSubstitutesWhereTextsAreAntialiasedAndOnRoundabouts) {
    // Draws one road in a scene of its own and returns its label ink. Fonts stand on layers 1 and
    // 8 in every call, so results differ just by the three arguments.
    const auto ink = [](bool antialiased, int kind, bool substitute) {
        Scene scene({kStreet});
        scene.gl->setAntialias(false, antialiased, false);
        scene.present(kStreet, 0, kRedLine);
        scene.present(kStreet, 1, kFont);
        scene.present(kStreet, 8, kFont);
        std::vector<TestRoad::Element> one(1);
        one[0] = {0, 1, u"Długa", {}, kind, {}};
        CPSmartPtr<TestRoad> road(new TestRoad(kStreet, {{100, 1000}, {1900, 1000}}, one));
        if (substitute) road->shortNames[u"Długa"] = u"D";
        base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(road.get())->drawLabels(&scene.context()),
                           "setup: the checks that follow see what it did");
        return scene.inked(0, 0, 200, 200);
    };
    constexpr int kAlong = 0, kRoundabout = 2;
    for (const auto& [antialiased, kind] :
         {std::pair{true, kAlong}, std::pair{false, kRoundabout}, std::pair{true, kRoundabout}}) {
        SCOPED_TRACE(std::to_string(antialiased) + " " + std::to_string(kind));
        const int name = ink(antialiased, kind, false), substitute = ink(antialiased, kind, true);
        EXPECT_GT(name, 20);
        EXPECT_GT(substitute, 0);
        // One letter in place of five has to take less than half the ink; both counts use the same
        // settings, so antialiasing and placement do not blur the comparison.
        EXPECT_LT(substitute, name / 2);
    }
    EXPECT_EQ(ink(false, kAlong, true), ink(false, kAlong, false)) << "without antialiasing the name stays";
}

// A, E and S choose their own codes by letter. Otherwise the whole text has to be a number: 7 and
// 20 give 11082, 21 and 99 give 11083. The rest falls to 11084: 0, -3, 100, another letter, no
// text, or digits followed by a letter as in 12a.
TEST(Road, ShieldCodesFollowTheNumbersLetterOrValue) {
    const std::pair<const char16_t*, std::uint16_t> cases[] = {
        {u"A4", 11080}, {u"E40", 11081}, {u"S7", 11085}, {u"7", 11082},   {u"20", 11082},
        {u"21", 11083}, {u"44", 11083},  {u"99", 11083}, {u"100", 11084}, {u"0", 11084},
        {u"-3", 11084}, {u"K12", 11084}, {u"", 11084},   {u"12a", 11084},
    };
    // The message shows the number of the first character; for the empty text that is the
    // terminating 0, so the read stays inside the literal.
    for (const auto& [text, code] : cases) EXPECT_EQ(mapview::shieldFeatureCode(text), code) << int(text[0]);
}

TEST(Road, DrawsOneShieldForARunOfOneNumber) {
    // The number 7 leads to shield code 11082, so that code needs metadata and presentations
    // beside the street's own.
    Scene scene({kStreet, 11082});
    scene.present(kStreet, 0, kRedLine);
    scene.present(kStreet, 6, kFont, 0);
    scene.present(11082, 0, kBlueSymbol);
    scene.present(11082, 1, kBlueSymbol);
    std::vector<TestRoad::Element> elements(2);
    elements[0] = {0, 1, u"", {u"7"}, 0, {}};
    elements[1] = {1, 2, u"", {u"7"}, 0, {}};
    CPSmartPtr<TestRoad> road(new TestRoad(kStreet, {{100, 1000}, {1000, 1000}, {1900, 1000}}, elements));
    base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(road.get())->drawLabels(&scene.context()),
                       "setup: the checks that follow see what it did");
    // The shield sits at the middle of the first element's visible piece.
    EXPECT_EQ(scene.around(550, 1000, 3, kSymbolBlue), 49);
    // A shield is 10 by 10 pixels, so 100 blue ones mean that the second element, with the same
    // number, added none.
    EXPECT_EQ(scene.canvas.count(0, 0, 200, 200, kSymbolBlue), 100);
}

TEST(Road, HouseNumbersAppearAtLargeScalesOnly) {
    for (const std::uint32_t scale : {2500u, 2501u}) {
        Scene scene({kStreet, mapview::kRoadPointLabelCode});
        scene.present(kStreet, 0, kRedLine);
        scene.present(mapview::kRoadPointLabelCode, 0, kFont);
        scene.present(mapview::kRoadPointLabelCode, 1, kFont);
        std::vector<TestRoad::Element> one(1);
        one[0] = {0, 1, u"", {}, 0, {{CPPOINT{1000, 1500}, u"12"}}};
        CPSmartPtr<TestRoad> road(new TestRoad(kStreet, {{100, 1000}, {1900, 1000}}, one));
        // The numbers are asked for in pass 7, though their presentations keep the default
        // priority 0.
        base::ignoreResult(graphicOf<CPGraphicFCRoadObject>(road.get())->drawLabels(&scene.context(7, scale)),
                           "setup: the checks that follow see what it did");
        // Map y grows upwards and rows downwards: y 1500 lands on row 200 - 150 = 50, the middle
        // of the tested square.
        EXPECT_EQ(scene.inked(80, 30, 120, 70) > 0, scale == 2500) << scale;
    }
}

TEST(Road, SelectionOutlinesThePickedElementAndClearsTheRectangleWhenNoneIsThere) {
    Scene scene({kStreet});
    scene.present(kStreet, 0, kRedLine);
    std::vector<TestRoad::Element> elements(2);
    elements[0] = {0, 1, u"Długa", {}, 0, {}};
    elements[1] = {1, 2, u"Krótka", {}, 0, {}};
    CPSmartPtr<TestRoad> road(new TestRoad(kStreet, {{100, 1000}, {1000, 1000}, {1000, 1900}}, elements));
    auto graphic = graphicOf<CPGraphicFCRoadObject>(road.get());
    base::SPDRect callout;
    // These values differ from an empty rectangle's, so that the clearing by a pick that finds
    // nothing can be seen.
    callout.set(1, 2, 3, 4);
    base::ignoreResult(graphic->drawSelection(10000, nullptr, scene.view.get(), &scene.canvas.dc, &scene.cache, {},
                                              base::SPDPoint(1500, 500), &callout),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(callout, base::SPDRect());
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);

    // The point lies on the upright second element, between (1000, 1000) and (1000, 1900). The
    // road's own line is not drawn in this test, so the ink comes from the outline.
    base::ignoreResult(graphic->drawSelection(10000, nullptr, scene.view.get(), &scene.canvas.dc, &scene.cache, {},
                                              base::SPDPoint(1000, 1500), &callout),
                       "setup: the checks that follow see what it did");
    EXPECT_NE(scene.at(1000, 1200), kWhite) << "the second element is outlined";
    EXPECT_EQ(scene.at(500, 1000), kWhite) << "the first is not";
    int mode = 0, element = -1, label = -1;
    EXPECT_EQ(road->getSelection(&mode, &element, &label), 1);
    // The pick is stored in the road, as a zero-based index: 1 is the second element.
    EXPECT_EQ(element, 1);
}

}  // namespace
