/*
 * Sets a road element on in-memory sketch roads and reads back its name, route numbers, class and
 * points. An element pairs a road with an element index; setSource takes the pair and later calls
 * answer from that road, so a test fills in the road's elements before it reads. Sketch elements
 * are given by their first and last point, both included. One road subclass counts point reads,
 * which shows when geometry is fetched again. The last test lets the nearest-road search fill the
 * element from an installed cache.
 */
#include "features/fc_road_el.h"
#include "road_sketch.h"

#include <gtest/gtest.h>

#include <string>

using namespace roadtest;
using features::CPFCRoadEl;

namespace {

/// A sketch road whose elements carry a road class and count point reads.
class ClassedRoad : public SketchFCRoad {
public:
    using SketchFCRoad::SketchFCRoad;
    // Elements 0 and 1 get the kinds 8 and 9, whose fourth bit must be dropped: 8 & 7 gives class
    // 0, 9 & 7 gives class 1.
    int getElementKind(int e) override { return 8 + e; }
    bool isElementFlag6(int) override { return false; }
    HRESULT getElementPointRange(int e, int* first, int* last) override {
        ++pointReads;
        return SketchFCRoad::getElementPointRange(e, first, last);
    }
    int pointReads = 0;
};

// The buffer starts full of question marks, so a missing terminator shows: find then returns npos
// and the whole buffer comes back, marks included.
std::u16string displayOf(const CPFCRoadEl& element, unsigned size = 64) {
    std::u16string text(size, u'?');
    EXPECT_EQ(element.getDisplayName(text.data(), size), S_OK);
    return text.substr(0, text.find(u'\0'));
}

}  // namespace

TEST(RoadElement, UnsetElementAnswersNothing) {
    CPFCRoadEl element;
    EXPECT_EQ(element.getSource(), nullptr);
    EXPECT_EQ(element.getIndex(), 0xFFFF);
    EXPECT_TRUE(element.getObjectRef().isNull());
    // The null reference has index 0, unlike the 0xFFFF that getIndex gives for an unset element.
    EXPECT_EQ(element.getObjectRef().index, 0u);
    EXPECT_EQ(element.getNameId(), base::SPTextId());
    EXPECT_EQ(element.getRoadNumberCount(), 0);
    EXPECT_EQ(element.getNumberId(0), base::SPTextId());
    EXPECT_EQ(element.getRoadClass(), 0);
    EXPECT_EQ(element.getGeometry(), nullptr);
    char16_t text[8] = {};
    EXPECT_EQ(element.getName(text, 8), E_FAIL);
    EXPECT_EQ(element.getNumber(text, 8, 0), E_FAIL);
    EXPECT_EQ(displayOf(element), u"Droga bez nazwy");
}

TEST(RoadElement, ShowsTheNameElseTheFirstRouteNumberElseNoName) {
    auto road =
        CPSmartPtr<ClassedRoad>(new ClassedRoad(data::IDObject_t(0x1234507u), {{0, 0}, {10, 0}, {20, 0}, {30, 5}}));
    // Three one-segment elements follow: one with a name and a number, one with numbers alone, one
    // with neither.
    road->elements.clear();
    road->elements.emplace_back(0, 1);
    road->elements.emplace_back(1, 2);
    road->elements.emplace_back(2, 3);
    road->elements[0].name = u"Lipowa";
    road->elements[0].numbers = {u"S8"};
    road->elements[1].numbers = {u"S8", u"E67"};

    CPFCRoadEl element;
    element.setSource(road.get(), 0);
    EXPECT_EQ(element.getSource(), road.get());
    EXPECT_EQ(element.getObjectRef(), kernel::SPObjectRef(data::IDObject_t(0x1234507u), 0));
    EXPECT_EQ(element.getNameId(), base::SPTextId(0x07, 1)) << "the file is the id's low byte";
    EXPECT_EQ(displayOf(element), u"Lipowa");
    EXPECT_EQ(element.getRoadClass(), 0) << "the class keeps 3 bits";

    element.setSource(road.get(), 1);
    EXPECT_EQ(element.getNameId(), base::SPTextId());
    EXPECT_EQ(element.getRoadNumberCount(), 2);
    EXPECT_EQ(element.getRoadClass(), 1);
    EXPECT_EQ(displayOf(element), u"Droga Nr S8");
    char16_t text[8] = {};
    EXPECT_EQ(element.getNumber(text, 8, 1), S_OK);
    EXPECT_EQ(std::u16string(text), u"E67");
    EXPECT_EQ(element.getNumber(text, 8, 2), E_FAIL) << "no number past the count";
    EXPECT_EQ(element.getNumberId(1), base::SPTextId(0x07, 101)) << "numbers are texts of the road's file";
    EXPECT_EQ(element.getNumberId(2), base::SPTextId()) << "no id past the count";
    EXPECT_EQ(element.getNumberId(-1), base::SPTextId());
    // The size counts the terminator. The full text has 11 characters, so 12 holds it whole, 11
    // loses the last one and 5 leaves four.
    EXPECT_EQ(displayOf(element, 5), u"Drog");
    EXPECT_EQ(displayOf(element, 12), u"Droga Nr S8");
    EXPECT_EQ(displayOf(element, 11), u"Droga Nr S");

    element.setSource(road.get(), 2);
    EXPECT_EQ(displayOf(element), u"Droga bez nazwy");
    EXPECT_EQ(displayOf(element, 5), u"Drog");

    // Setting an index past the three elements is accepted here; it shows when the element is
    // read.
    element.setSource(road.get(), 7);
    EXPECT_EQ(element.getGeometry(), nullptr) << "an index past the road's elements has no points";
    EXPECT_EQ(displayOf(element), u"Droga bez nazwy");
}

TEST(RoadElement, ReadsItsPointsOnceUntilSetAgain) {
    auto road = CPSmartPtr<ClassedRoad>(new ClassedRoad(data::IDObject_t(9u), {{0, 0}, {10, 0}, {20, 0}, {30, 5}}));
    road->elements.clear();
    road->elements.emplace_back(0, 1);
    road->elements.emplace_back(1, 3);
    CPFCRoadEl element;
    element.setSource(road.get(), 1);
    auto* line = element.getGeometry();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->getPointCount(), 3u);
    EXPECT_EQ(line->getPoints()[0].x, 10);
    EXPECT_EQ(line->getPoints()[2].y, 5);
    // The same pointer with one counted read means the element keeps its points.
    EXPECT_EQ(element.getGeometry(), line);
    EXPECT_EQ(road->pointReads, 1);

    // A new source drops the kept points, so the two calls below add one read, not two.
    element.setSource(road.get(), 0);
    ASSERT_EQ(element.getGeometry()->getPointCount(), 2u);
    EXPECT_EQ(element.getGeometry()->getPoints()[1].x, 10);
    EXPECT_EQ(road->pointReads, 2);

    element.setSource(nullptr, 0);
    EXPECT_EQ(element.getIndex(), 0xFFFF);
    EXPECT_EQ(element.getGeometry(), nullptr);
}

TEST(RoadElement, NearestSearchHandsOutTheElementOrLeavesItUnset) {
    SketchRoadCache cache;
    auto* road = cache.addRoad({{-100, 50}, {0, 50}, {100, 50}});
    road->splitBySegment();
    road->elements[1].name = u"Polna";
    InstalledCache installed(cache);

    CPFCRoadEl element;
    CPPOINT onRoad{};
    // The point (60, 0) lies below the second segment, which runs from x 0 to 100 at y 50; hence
    // element 1 and the road point (60, 50).
    ASSERT_EQ(features::findNearestRoadElement(60, 0, &element, &onRoad, 0), S_OK);
    EXPECT_EQ(element.getSource(), road);
    EXPECT_EQ(element.getIndex(), 1);
    EXPECT_EQ(displayOf(element), u"Polna");
    EXPECT_EQ(onRoad.x, 60);
    EXPECT_EQ(onRoad.y, 50);

    // The element still holds the earlier hit, so this also shows that a failed search clears it.
    EXPECT_EQ(features::findNearestRoadElement(900000, 900000, &element, nullptr, 0), E_FAIL);
    EXPECT_EQ(element.getSource(), nullptr);
    EXPECT_EQ(element.getIndex(), 0xFFFF);
}
