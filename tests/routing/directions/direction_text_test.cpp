// The codes, texts and prices of direction items and refined directions.

#include "base/io/archive.h"
#include "base/io/mem_file.h"
#include "data/object_cache.h"
#include "features/road_sketch.h"
#include "geometry/geometry_collection.h"
#include "geometry/registration.h"
#include "routing/directions/polyline_join.h"
#include "routing/directions/refined_direction.h"
#include "routing/directions/schedule.h"
#include "routing/search/graph_knowledge.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using directions::CPDirection;
using directions::CPRefinedDirection;

// Supplies just what attachToNode asks for in the price test: the cost parameters set through the
// base class. There is no itinerary, so getSchedule gives null, and a change of options has no
// effect here.
class Knowledge : public routing::IGraphKnowledge {
public:
    directions::CPSchedule* getSchedule() override { return nullptr; }
    void optionsChanged() override {}
};

// The length that getText reports is used as the length of the string, so for refined directions
// it leaves out the terminator; the narrow CPDirection::getText tested below counts it. With n
// starting at 0, a call that fails without writing n yields an empty string.
std::u16string textOf(CPRefinedDirection& d) {
    char16_t buffer[2000];
    int n = 0;
    base::ignoreResult(d.getText(buffer, 2000, &n), "setup: the checks that follow see what it did");
    return std::u16string(buffer, static_cast<std::size_t>(n));
}

// The code is put on the raw item before the item is handed over, so the refined direction is
// built from an item whose kind and code are both known. After the move the refined direction owns
// the item.
CPRefinedDirection refined(int code, int kind = directions::kKindLink) {
    auto raw = std::make_unique<CPDirection>(kind);
    base::ignoreResult(raw->setCode(code), "setup: the checks that follow see what it did");
    return CPRefinedDirection(std::move(raw));
}

// The code that comes back depends on the kind and the given code together. A leg end turns 1 into
// 4 but leaves 9 alone, a leg begin turns 1 into 5, a stop-to-stop connection turns 18 into 1, and
// a plain link keeps 29. The stored code is read after getCode, so the two are compared in that
// order.
TEST(DirectionItem, KindsDecideTheCodeOfConnections) {
    struct Case {
        int kind, stored, code;
    };
    for (const Case c : {Case{directions::kKindLegEnd, 1, 4}, Case{directions::kKindLegBegin, 1, 5},
                         Case{directions::kKindStopToStop, 18, 1}, Case{directions::kKindLegEnd, 9, 9},
                         Case{directions::kKindLink, 29, 29}}) {
        CPDirection d(c.kind);
        base::ignoreResult(d.setCode(c.stored), "setup: the checks that follow see what it did");
        EXPECT_EQ(d.getCode(), c.code) << "kind " << c.kind;
        EXPECT_EQ(d.getStoredCode(), c.code) << "the code is stored too";
    }
    // Seven signed bits hold -64 to 63. Read back without its sign, -3 would come out as 125, so a
    // negative code shows whether the sign survives.
    CPDirection wide(directions::kKindLink);
    base::ignoreResult(wide.setCode(-3), "setup: the checks that follow see what it did");
    EXPECT_EQ(wide.getStoredCode(), -3) << "codes are signed 7-bit values";
}

// A raw item has narrow texts for breaks and for a few codes. Code 3 has none, yet the call still
// succeeds and leaves an empty, terminated string. The escape \xA6 is one byte, so it adds one to
// the expected length.
TEST(DirectionItem, NarrowTextsOfKindsAndBreaks) {
    struct Case {
        int code;
        std::string text;
    };
    for (const Case& c : {Case{14, "------------- K O L A C J A --------------"}, Case{3, ""}, Case{6, "Start"},
                          Case{18, " "}, Case{12, "------------- \xA6 N I A D A N I E --------------"}}) {
        CPDirection d(directions::kKindLink);
        base::ignoreResult(d.setCode(c.code), "setup: the checks that follow see what it did");
        char buffer[2000];
        int length = 0;
        ASSERT_EQ(d.getText(buffer, &length), base::S_OK);
        EXPECT_EQ(std::string(buffer), c.text);
        // "Start" gives 6, the single space of code 18 gives 2, and the empty text of code 3 gives
        // 1, not 0.
        EXPECT_EQ(length, static_cast<int>(c.text.size()) + 1) << "the length counts the terminator";
    }
}

// The expected prices follow from the parameters: 1000 m at 6 per 100 km and a price of 8 is 6 * 8
// / 100 = 0.48, and at the second rate 5 * 8 / 100 = 0.40.
TEST(DirectionItem, PricesByTheFuelRatesOfTheOptions) {
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
    Knowledge knowledge;
    base::ignoreResult(knowledge.setCostParameters({6.0f, 5.0f, 8.0f, 1.0f}),
                       "setup: the checks that follow see what it did");
    CPDirection onRoad(directions::kKindLink);
    base::ignoreResult(onRoad.setDistance(1000.0f), "setup: the checks that follow see what it did");
    // The object id is the one difference between the two items. With an id the first rate
    // applies, without one the second. Id and distance are both in place before attachToNode
    // receives the rates.
    onRoad.setObjectId(0x1234);
    base::ignoreResult(onRoad.attachToNode(knowledge, data::kNullNode),
                       "setup: the checks that follow see what it did");
    EXPECT_FLOAT_EQ(onRoad.getCost(), 0.48f);
    CPDirection offRoad(directions::kKindLink);
    base::ignoreResult(offRoad.setDistance(1000.0f), "setup: the checks that follow see what it did");
    base::ignoreResult(offRoad.attachToNode(knowledge, data::kNullNode),
                       "setup: the checks that follow see what it did");
    EXPECT_FLOAT_EQ(offRoad.getCost(), 0.4f);
    // A point at (0, 0) takes a real node's place; other points stay.
    CPDirection point(directions::kKindStop);
    point.setPoint(5, 7);
    // This call passes a real node id, where the items above pass the null node. With the null
    // node there would be no node position that could replace the point, and the check would prove
    // nothing.
    base::ignoreResult(point.attachToNode(knowledge, data::makeGraphId(0, 1)),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(point.getPoint()->x, 5);
}

// A text is a phrase, followed for some codes by the road name or by "bez nazwy" (no name) when
// there is none. Codes 1 and 19 end after the phrase and keep its trailing space, the break codes
// 13 and 17 give a whole banner, and code 29 gives nothing. Spaces are compared exactly, doubled
// ones included.
TEST(RefinedDirection, ComposesPhrasesNamesAndFallbacks) {
    struct Case {
        int code;
        int side;
        std::u16string text;
    };
    const Case cases[] = {
        {2, 0, u"skręć w  lewo- bez nazwy"},
        {1, 0, u"jazda prosto "},
        {25, 0, u"ostry zakręt w  prawo- bez nazwy"},
        {13, 0, u"------------- O B I A D --------------"},
        {17, 0, u"------------ ODPOCZYNEK I POSIŁEK -------------"},
        {8, 0, u"Punkt końcowy- bez nazwy"},
        {19, 0, u"wjazd na "},
        {29, 0, u""},
    };
    for (const Case& c : cases) {
        CPRefinedDirection d = refined(c.code);
        EXPECT_EQ(textOf(d), c.text) << "code " << c.code;
    }
    // The arrival phrase says on which side the stop lies.
    CPRefinedDirection arrive = refined(1, directions::kKindLegEnd);
    // Side 1 is the right and side 0 the left, as in the turn tests. The distance 3.0 does not
    // show in the text. The second setSide on the same object shows that the text follows the
    // current side and is not kept from the first call.
    base::ignoreResult(arrive.setSide(3.0f, 1), "setup: the checks that follow see what it did");
    EXPECT_EQ(textOf(arrive), u"na prawo  dojazd do- bez nazwy");
    base::ignoreResult(arrive.setSide(3.0f, 0), "setup: the checks that follow see what it did");
    EXPECT_EQ(textOf(arrive), u"na lewo  dojazd do- bez nazwy");
}

TEST(RefinedDirection, PhrasesOutsideTheTableAreEmptyAndFail) {
    CPRefinedDirection d = refined(29);
    // The buffer starts with a character in it, so the check on buffer[0] proves that the failing
    // call empties it and does not merely leave it alone.
    char16_t buffer[16] = u"x";
    EXPECT_EQ(d.getManoeuvrePhrase(buffer, 16), base::E_FAIL);
    EXPECT_EQ(buffer[0], 0);
    CPRefinedDirection straight = refined(1);
    // The size counts the terminator: 6 leaves room for five characters, so "jazda prosto" becomes
    // "jazda". A cut text still returns S_OK, so the result does not tell a caller that something
    // is lost.
    EXPECT_EQ(straight.getManoeuvrePhrase(buffer, 6), base::S_OK);
    EXPECT_EQ(std::u16string(buffer), u"jazda") << "cut to the buffer";
}

// The ending of the text depends on what follows the ring: a plain exit phrase while no road is
// known, then the road's name or its fallback, and in the device form the number of the exit.
TEST(RefinedDirection, RoundaboutTextsNameTheExitRoad) {
    CPRefinedDirection ring = refined(18);
    // Every raw item is on the ring: no road after it is known.
    EXPECT_EQ(textOf(ring), u"Przejazd przez rondo  - zjazd z ronda");
    auto after = std::make_unique<CPDirection>(directions::kKindLink);
    // The added item is a link without the roundabout code, so it is the first one beyond the ring
    // and counts as the exit road. It has no name, hence "bez nazwy". The direction itself stays a
    // roundabout.
    base::ignoreResult(ring.merge(std::move(after), false), "setup: the checks that follow see what it did");
    EXPECT_EQ(textOf(ring), u"Przejazd przez rondo  - zjazd na:  bez nazwy");
    // The exit road is still there after the change of form, yet the text now gives exit number 3
    // in its place.
    ring.setTextForm(directions::DirectionTextForm::device);
    ring.setRoundaboutEntryNumber(3);
    EXPECT_EQ(textOf(ring), u"Przejazd przez rondo  - 3. zjazd z ronda");
}

TEST(RefinedDirection, MergingAddsUpAndJoinsTheLines) {
    auto first = std::make_unique<CPDirection>(directions::kKindLink);
    auto line = std::make_unique<geometry::CPPolylineGeometry>();
    directions::setPolylinePoints(*line, {{0, 0}, {10, 0}});
    first->setLine(std::move(line));
    base::ignoreResult(first->setDistance(10.0f), "setup: the checks that follow see what it did");
    base::ignoreResult(first->setTime(2.0f), "setup: the checks that follow see what it did");
    CPRefinedDirection d(std::move(first));
    auto second = std::make_unique<CPDirection>(directions::kKindLink);
    auto next = std::make_unique<geometry::CPPolylineGeometry>();
    // The second line is stored against the direction of travel. The merge has to join it by its
    // last point (10, 0), which makes the joined line end at x = 20.
    directions::setPolylinePoints(*next, {{20, 0}, {10, 0}});
    second->setLine(std::move(next));
    base::ignoreResult(second->setDistance(10.0f), "setup: the checks that follow see what it did");
    base::ignoreResult(second->setTime(3.0f), "setup: the checks that follow see what it did");
    ASSERT_EQ(d.merge(std::move(second), false), base::S_OK);
    EXPECT_FLOAT_EQ(d.getDistance(), 20.0f);
    EXPECT_FLOAT_EQ(d.getTime(), 5.0f);
    EXPECT_EQ(d.getRawCount(), 2);
    directions::SPDirectionPoint end;
    ASSERT_EQ(d.getEndPoint(&end), base::S_OK);
    EXPECT_EQ(end.x, 20);
    float distance = 0;
    // Both points lie beside the part that came from the second item, so a hit needs the joined
    // line. An offset of 0.5 is accepted and one of 3 is not.
    EXPECT_EQ(d.projectPoint(15, 0.5, nullptr, &distance, nullptr), 1);
    EXPECT_EQ(d.projectPoint(15, 3, nullptr, &distance, nullptr), 0);

    // Every raw item has a line; turned round, each raw line runs the other way.
    EXPECT_EQ(d.hasRawLines(), 1);
    // Passing true also reverses the raw lines. The first now starts at (10, 0) instead of (0, 0),
    // the second at (10, 0) instead of (20, 0). The second result also shows that the merge left
    // the raw item's own line in the order it was given.
    EXPECT_EQ(d.hasRawLines(true), 1);
    EXPECT_EQ(d.getRawDirections()[0]->getLineGeometry()->getPoints()[0], (base::CPPOINT{10, 0}));
    EXPECT_EQ(d.getRawDirections()[1]->getLineGeometry()->getPoints()[0], (base::CPPOINT{10, 0}));
    // One item without a line is enough to turn the answer to 0, even though the two before it
    // still have theirs.
    base::ignoreResult(d.merge(std::make_unique<CPDirection>(directions::kKindEmpty), false),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(d.hasRawLines(), 0) << "an item without a road";
}

TEST(RefinedDirection, TheLinesOfACollectionAreJoinedIntoItsLine) {
    geometry::CPPolylineGeometry a, b;
    directions::setPolylinePoints(a, {{0, 0}, {10, 0}});
    // This line ends where the first one ends, so it has to be turned before it is joined. The
    // shared corner (10, 0) then appears once, which leaves three points.
    directions::setPolylinePoints(b, {{10, 20}, {10, 0}});
    geometry::CPGeometryCollection collection;
    base::ignoreResult(collection.appendGeometry(&a), "setup: the checks that follow see what it did");
    base::ignoreResult(collection.appendGeometry(&b), "setup: the checks that follow see what it did");
    CPRefinedDirection d;
    d.setGeometryFromCollection(collection);
    const geometry::CPPolylineGeometry* line = d.getLineGeometry();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::vector<base::CPPOINT>(line->getPoints(), line->getPoints() + line->getPointCount()),
              (std::vector<base::CPPOINT>{{0, 0}, {10, 0}, {10, 20}}));
}

// Makes a link item with a line and nothing else: code, distance and time keep their defaults, so
// tests that need them set them on the refined direction.
std::unique_ptr<CPDirection> rawLine(const std::vector<base::CPPOINT>& points) {
    auto raw = std::make_unique<CPDirection>(directions::kKindLink);
    auto line = std::make_unique<geometry::CPPolylineGeometry>();
    directions::setPolylinePoints(*line, points);
    raw->setLine(std::move(line));
    return raw;
}

TEST(RefinedDirection, FindsTheRawItemNearestToAPoint) {
    //  A-----B           the point P lies beside the second item's line,
    //        |  P        3 units away; the first line is farther
    //        C
    CPRefinedDirection d(rawLine({{0, 0}, {10, 0}}));
    base::ignoreResult(d.merge(rawLine({{10, 0}, {10, -10}}), false), "setup: the checks that follow see what it did");
    CPDirection* raw = nullptr;
    float metres = 0.0f;
    // P is (13, -5). The second line runs down x = 10, so it is 3 away; the nearest point of the
    // first line is its end (10, 0), about 5.8 away. The returned pointer refers to the item
    // inside the direction, which keeps ownership.
    ASSERT_EQ(d.findNearestRawDirection(13.0, -5.0, &raw, &metres), base::S_OK);
    EXPECT_EQ(raw, d.getRawDirections()[1].get());
    EXPECT_FLOAT_EQ(metres, 3.0f) << "without a data set a map unit is a metre";

    auto stop = std::make_unique<CPDirection>(directions::kKindStop);
    stop->setPoint(0.0, 0.0);
    CPRefinedDirection point(std::move(stop));
    // A stop has no line to measure to. From the manoeuvre point (3, 4) to the origin is 5; from
    // the stop's own point the result would be 0.
    point.setManoeuvrePoint({3.0, 4.0});
    ASSERT_EQ(point.findNearestRawDirection(0.0, 0.0, &raw, &metres), base::S_OK);
    EXPECT_EQ(raw, point.getRawDirections()[0].get());
    EXPECT_FLOAT_EQ(metres, 5.0f) << "measured from the manoeuvre point";

    // With neither a line nor a point set there is nothing to measure from, and the search reports
    // failure.
    CPRefinedDirection lineless(std::make_unique<CPDirection>(directions::kKindLink));
    EXPECT_EQ(lineless.findNearestRawDirection(0.0, 0.0, &raw, &metres), base::E_FAIL);
}

TEST(RefinedDirection, TheScheduleArchiveKeepsLineSideManoeuvreAndTexts) {
    // The geometry classes are registered before the schedule is stored or loaded, because the
    // archive has to carry a line object.
    geometry::registerGeometryClasses();
    directions::RefinedDirectionList list;
    auto d = std::make_unique<CPRefinedDirection>(rawLine({{0, 0}, {100, 0}, {100, 50}}));
    base::ignoreResult(d->setCode(directions::kCodeRight), "setup: the checks that follow see what it did");
    base::ignoreResult(d->setDistance(150.0f), "setup: the checks that follow see what it did");
    base::ignoreResult(d->setSide(87.5f, 1), "setup: the checks that follow see what it did");
    d->setManoeuvrePoint({100.0, 0.0});
    d->setRoadNameFrom({});  // no element: the name stays empty
    d->setRoadLabelFrom(base::CPSmartPtr<data::CPObject>(new roadtest::SketchName(0x105, u"E43", true)));
    list.push_back(std::move(d));
    directions::CPSchedule schedule;
    base::ignoreResult(schedule.replaceItems(std::move(list)), "setup: the checks that follow see what it did");
    base::CPMemFile file;
    {
        base::CPArchive out(&file, base::kArchiveStore);
        ASSERT_EQ(schedule.serialize(out), base::S_OK);
    }
    // After storing, the file position is at the end of the data; loading has to start from the
    // beginning.
    EXPECT_EQ(file.seek(0, base::kSeekBegin), base::S_OK);
    directions::CPSchedule copy;
    {
        base::CPArchive in(&file, base::kArchiveLoad);
        ASSERT_EQ(copy.serialize(in), base::S_OK);
    }
    ASSERT_EQ(copy.getCount(), 1);
    CPRefinedDirection& back = *copy.getItem(0);
    EXPECT_EQ(back.getCode(), directions::kCodeRight);
    EXPECT_FLOAT_EQ(back.getDistance(), 150.0f);
    // The starting values 0 and -1 differ from what was stored, so a getter that writes nothing
    // cannot pass the two checks.
    float sideDistance = 0.0f;
    int side = -1;
    base::ignoreResult(back.getSide(&sideDistance, &side), "setup: the checks that follow see what it did");
    EXPECT_FLOAT_EQ(sideDistance, 87.5f);
    EXPECT_EQ(side, 1);
    EXPECT_EQ(back.getManoeuvrePoint().x, 100.0);
    const geometry::CPPolylineGeometry* line = back.getLineGeometry();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::vector<base::CPPOINT>(line->getPoints(), line->getPoints() + line->getPointCount()),
              (std::vector<base::CPPOINT>{{0, 0}, {100, 0}, {100, 50}}));
    EXPECT_EQ(textOf(back), u"skręć w  prawo- bez nazwy");
    char16_t label[16];
    base::ignoreResult(back.getRoadLabel(label, 16), "setup: the checks that follow see what it did");
    EXPECT_EQ(std::u16string(label), u"E43") << "the label comes back from the archive, not from the map";
}

// Element 0 of the road has two route numbers and element 1 has none. The numbers have text ids
// 100 for "12" and 101 for "A1". A raw item takes the first, a refined direction the preferred
// one.
TEST(DirectionItem, ARoadWithoutANameIsTextedByItsRouteNumber) {
    roadtest::SketchRoadCache cache;
    auto* road = cache.addRoad({{0, 0}, {100, 0}, {200, 0}});
    road->elements.clear();
    road->elements.emplace_back(0, 1);
    road->elements.emplace_back(1, 2);
    road->elements[0].numbers = {u"12", u"A1"};
    roadtest::InstalledCache installed(cache);
    data::IDObject_t id = 0;
    road->getId(&id);
    const std::uint8_t file = static_cast<std::uint8_t>(id & 0xFFu);
    // The second part of a reference is the index of the element, so both references point to the
    // same road but to different elements.
    const kernel::SPObjectRef numbered(id, 0), bare(id, 1);

    CPDirection item(directions::kKindLink);
    item.setRoadText(numbered);
    EXPECT_EQ(item.getRoadTextKind(), directions::kRoadTextNumber);
    EXPECT_EQ(item.getNameTextId(), base::SPTextId(file, 100)) << "the first number as stored";
    // The same item is used again on purpose: a road without a number must clear the kind and the
    // text id left by the previous one.
    item.setRoadText(bare);
    EXPECT_EQ(item.getRoadTextKind(), directions::kRoadTextNone);
    EXPECT_EQ(item.getNameTextId(), base::SPTextId());

    // The preferred number is the motorway's, though it is stored second.
    CPRefinedDirection refined(std::make_unique<CPDirection>(directions::kKindLink));
    // When there is no number the call returns false and the direction keeps text kind 0, so a
    // caller can go on to another fallback.
    EXPECT_FALSE(refined.useRouteNumber(bare));
    EXPECT_EQ(refined.getRoadTextKind(), 0);
    EXPECT_TRUE(refined.useRouteNumber(numbered));
    EXPECT_EQ(refined.getRoadTextKind(), directions::kRoadTextNumber);
    EXPECT_EQ(refined.getNameTextId(), base::SPTextId(file, 101));
}

}  // namespace
