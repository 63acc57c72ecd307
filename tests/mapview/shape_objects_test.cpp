/*
 * Draws made-up administrative units through CPGraphicAdminUnitObject and checks pixels,
 * priorities and visibility. TestUnit answers the virtual calls from its fields, and square()
 * builds the usual one. A test registers presentations for the unit's code in a Scene, draws, and
 * then reads single pixels or counts inked ones. Priorities and visibility are asked of a sample
 * object that has no unit, so there the feature code passed in decides.
 */
#include "mapview/gdb/shape_objects.h"

#include "features/admin_unit.h"
#include "scene.h"

#include <gtest/gtest.h>

namespace {

using namespace mapviewtest;
using mapview::CPGraphicAdminUnitObject;

constexpr std::uint16_t kCommune = 8100;

/// A unit with one square outline.
class TestUnit : public Standing<features::CPAdminUnit> {
public:
    // The last argument becomes the flag that getFlag() returns; a nonzero value makes a unit that
    // is not drawn. The ring needs at least one point, because its first one is repeated to close
    // it.
    TestUnit(std::uint16_t code, std::vector<CPPOINT> ring, std::u16string unitName, int notDrawn = 0)
        : points(std::move(ring)), name(std::move(unitName)), flag(notDrawn) {
        featureCode = code;
        points.push_back(points.front());
        outline.setPoints(static_cast<std::uint32_t>(points.size()), points.data(), 1);
    }
    std::vector<CPPOINT> points;
    std::u16string name;
    int flag = 0;
    geometry::CPPolylineGeometry outline;
    geometry::CPPointGeometry centre;

    geometry::CPGeometry* getGeometry() override { return &outline; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return outline.getBounds(min, max);
    }
    // Succeeds with the map point (0, 0), which is not the unit's middle. A name placed by it
    // would land in the lower left corner, in the part that the test of the name's place expects
    // blank.
    HRESULT getPosition(CPPOINT* out) override {
        *out = {};
        return S_OK;
    }
    geometry::CPPointGeometry* getPointGeometry() override { return &centre; }
    // Success with an emptied pointer means a unit without a parent, as opposed to a failed
    // lookup.
    HRESULT getParent(CPSmartPtr<data::CPObject>* out) override {
        out->release();
        return S_OK;
    }
    HRESULT getName(char16_t* text, unsigned maxLength) override {
        features::copyText(text, maxLength, name.c_str());
        return name.empty() ? base::E_FAIL : S_OK;
    }
    int getLevel() override { return 4; }
    int getFlag() override { return flag; }
    HRESULT getMembers(features::CPObjectList&) override { return S_OK; }
    int getKind() override { return 0; }
    HRESULT getOutlineCounts(int* pointCount, int* ringCount) override {
        *pointCount = static_cast<int>(points.size());
        *ringCount = 1;
        return S_OK;
    }
    // The points are lent from the member vector, so they hold as long as the unit lives
    // unchanged. The caller's own point buffer is ignored, while the ring buffer receives one
    // entry, 5 for a square.
    HRESULT getOutline(CPPOINT*, int* ringBuffer, const CPPOINT** p, const int** rings, int* pointCount,
                       int* ringCount) override {
        ringBuffer[0] = static_cast<int>(points.size());
        *p = points.data();
        *rings = ringBuffer;
        return getOutlineCounts(pointCount, ringCount);
    }
};

CPSmartPtr<TestUnit> square(int notDrawn = 0) {
    return CPSmartPtr<TestUnit>(
        new TestUnit(kCommune, {{400, 400}, {400, 1600}, {1600, 1600}, {1600, 400}}, u"Bursztynów", notDrawn));
}

TEST(AdminUnit, FillsItsAreaOverItsBordersInOnePass) {
    Scene scene({kCommune});
    scene.present(kCommune, 0, kGreenArea);
    scene.present(kCommune, 3, kGreenArea);
    scene.present(kCommune, 4, kRedLine);
    auto unit = square();
    auto graphic = graphicOf<CPGraphicAdminUnitObject>(unit.get());
    base::ignoreResult(graphic->drawGeometry(&scene.context()), "setup: the checks that follow see what it did");
    EXPECT_EQ(scene.at(1000, 1000), tableColour(kGreenId));
    // The fill covers the inner half of the border line; its outer half stays red.
    EXPECT_EQ(scene.at(380, 1000), tableColour(kRedId));
    // Map x 380 is pixel 38, two pixels outside the edge at 40 and still on the line. Map x 300 is
    // pixel 30, where the line must have ended.
    EXPECT_EQ(scene.at(300, 1000), kWhite);
    // The rectangle encloses the whole unit, so a miss here is not a matter of position: the unit
    // is not hit at all.
    EXPECT_FALSE(graphic->hitTest(base::SPDRect({0.0, 0.0}, {2000.0, 2000.0})));
}

TEST(AdminUnit, ANotDrawnUnitDrawsNothingAnywhere) {
    Scene scene({kCommune});
    scene.present(kCommune, 0, kGreenArea);
    scene.present(kCommune, 1, kFont);
    scene.present(kCommune, 3, kGreenArea);
    scene.present(kCommune, 4, kRedLine);
    scene.present(kCommune, 5, kRedLine);
    auto unit = square(1);
    // Gives the selection a text to show, so that a blank bitmap is due to the flag and not to a
    // missing description.
    unit->description = u"Gmina Bursztynów";
    auto graphic = graphicOf<CPGraphicAdminUnitObject>(unit.get());
    base::ignoreResult(graphic->drawGeometry(&scene.context()), "setup: the checks that follow see what it did");
    base::ignoreResult(graphic->drawLabels(&scene.context()), "setup: the checks that follow see what it did");
    base::SPDRect callout;
    base::ignoreResult(graphic->drawSelection(0, nullptr, scene.view.get(), &scene.canvas.dc, &scene.cache, {},
                                              {1000.0, 1000.0}, &callout),
                       "setup: the checks that follow see what it did");
    // One check after geometry, labels and selection is enough, since nothing wipes the bitmap in
    // between and ink from any of them would remain.
    EXPECT_EQ(scene.inked(0, 0, 200, 200), 0);
}

TEST(AdminUnit, TheNameGoesToTheMiddleOfTheWholeUnit) {
    Scene scene({kCommune});
    scene.present(kCommune, 0, kGreenArea);
    scene.present(kCommune, 1, kFont);
    // Most of the unit lies right of the view: its middle is at x 2000, the view's edge.
    CPSmartPtr<TestUnit> unit(new TestUnit(kCommune, {{1000, 400}, {1000, 1600}, {3000, 1600}, {3000, 400}}, u"Gmina"));
    base::ignoreResult(graphicOf<CPGraphicAdminUnitObject>(unit.get())->drawLabels(&scene.context()),
                       "setup: the checks that follow see what it did");
    // The visible part runs from x 1000 to 2000, and a name centred on it would sit around pixel
    // 150. Centred on the whole unit it sits around pixel 200, so the columns left of 150 stay
    // blank.
    EXPECT_EQ(scene.inked(0, 0, 150, 200), 0);
    const int nearMiddle = scene.inked(150, 85, 200, 115);
    // Equal counts mean that no ink lies outside the strip, whose rows 85 to 115 surround the
    // unit's middle at y 1000, pixel row 100.
    EXPECT_EQ(nearMiddle, scene.inked(0, 0, 200, 200));
}

TEST(AdminUnit, PrioritiesAndVisibilityFollowItsPresentations) {
    Scene scene({kCommune, kCommune + 1});
    scene.present(kCommune, 0, kGreenArea, 1);
    scene.present(kCommune, 3, kGreenArea, 2);
    scene.present(kCommune, 4, kRedLine, 3);
    scene.present(kCommune, 1, kFont, 5);
    scene.present(kCommune + 1, 3, kGreenArea, 2);  // no presentation 0
    CPGraphicAdminUnitObject sample;
    base::CPArray<std::int32_t> priorities;
    std::int32_t count = 0;
    base::ignoreResult(sample.getPriorities(nullptr, 10000, &priorities, &count, &scene.cache, kCommune),
                       "setup: the checks that follow see what it did");
    ASSERT_EQ(count, 2);
    // The area's 2 and the border's 3 are reported in this order. The priority 1 of presentation 0
    // is not in the list, although that presentation has to exist.
    EXPECT_EQ(priorities[0], 2);
    EXPECT_EQ(priorities[1], 3);
    // The count is reset before each further call so that a call that leaves it alone cannot pass
    // on the old value. The array is used again as it is: its first entry changes from 2 to 5.
    count = 0;
    base::ignoreResult(sample.getLabelPriorities(nullptr, 10000, &priorities, &count, &scene.cache, kCommune),
                       "setup: the checks that follow see what it did");
    ASSERT_EQ(count, 1);
    EXPECT_EQ(priorities[0], 5);
    count = 0;
    base::ignoreResult(sample.getPriorities(nullptr, 10000, &priorities, &count, &scene.cache, kCommune + 1),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(sample.isGeometryVisible(nullptr, kCommune, 10000, &scene.cache));
    EXPECT_FALSE(sample.isGeometryVisible(nullptr, kCommune + 1, 10000, &scene.cache));
    base::SPDPoint anchor;
    base::SPDRect rect;
    // The order is left, top, right, bottom, so the rectangle spans 0 to 20 across and 0 to 10 up,
    // and its middle is (10, 5).
    rect.set(0, 10, 20, 0);
    base::ignoreResult(sample.getAnchorPoint(rect, &anchor), "setup: the checks that follow see what it did");
    EXPECT_EQ(anchor, base::SPDPoint(10.0, 5.0));
}

}  // namespace
