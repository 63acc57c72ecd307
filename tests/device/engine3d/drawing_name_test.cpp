// Drawing names: the text along the visible pieces of the named lines, or inside the first named area.

#include "device/engine3d/drawing_name_presentation.h"
#include "feature_fakes.h"
#include "geometry/polygon_geometry.h"
#include "recording_style_set.h"
#include "scene_fixture.h"

#include <algorithm>

namespace scenetest {
namespace {

using base::CPSmartPtr;
using device::CPDrawingNamePresentation3D;
using Ops = std::vector<std::string>;

// The recorder and the context live in the fixture, so one test can call label() several times and
// then look at the sum of what was drawn.
class DrawingName : public SceneTest {
protected:
    // Pass 30 must match the priority that record_ gives its own entry, and font 610 its GL id;
    // with another pass the presentation draws nothing.
    void SetUp() override {
        SceneTest::SetUp();
        rec_ = std::make_unique<RecordingStyleSet>(gl_.get());
        context_.m_nPass = 30;
        context_.m_fAreaTolerance = 2.0f;
        context_.m_fAreaTolerance4 = 8.0f;
        context_.m_fMinAreaExtent = 10.0f;
        addFont(610);
    }
    int label(std::u16string text, std::vector<CPSmartPtr<data::CPObject>> named) {
        CPDrawingNamePresentation3D presentation(rec_.get());
        return presentation.buildLabels(new TestDrawingName(std::move(text), std::move(named)), record_, context_, 0);
    }
    // The height doubles as the object id, so lines at different heights are different objects.
    CPSmartPtr<data::CPObject> lineAt(int y, int from = 1000, int to = 3000) {
        return new TestDrawingLine(1000, static_cast<data::IDObject_t>(y), {{from, y}, {to, y}});
    }
    CPSmartPtr<data::CPObject> area(Rings rings) { return new TestDrawingArea(1000, 50, std::move(rings)); }

    RecordSketch record_ = RecordSketch(4000).own(610, 30);
    std::unique_ptr<RecordingStyleSet> rec_;
};

TEST_F(DrawingName, EveryVisibleNamedLineGetsTheText) {
    // The second line lies above the view and gets no label. The third runs from -3000 to 5000 and
    // keeps only the part from 0 on, hence two calls.
    EXPECT_EQ(label(u"Struga", {lineAt(2000), lineAt(20000), lineAt(4000, -3000, 5000)}), 0);
    ASSERT_EQ(rec_->ops(), (Ops{"lineLabel", "lineLabel"}));
    EXPECT_EQ(rec_->calls[0].text, u"Struga");
    EXPECT_EQ(rec_->calls[1].points, (std::vector<CPPOINT>{{0, 4000}, {5000, 4000}})) << "cut to the view";
    EXPECT_EQ(fonts_->built.size(), 2u);
    EXPECT_EQ(fonts_->built[0].request.m_nPathPoints, 2);
}

TEST_F(DrawingName, NothingIsDrawnOutsideItsPassOrWithoutText) {
    context_.m_nPass = 29;
    label(u"Struga", {lineAt(2000)});
    context_.m_nPass = 30;
    label(u"", {lineAt(2000)});
    EXPECT_TRUE(rec_->calls.empty());
}

TEST_F(DrawingName, AnAreaTakesTheTextAlongItsMiddleChordAndEndsTheName) {
    label(u"Staw", {area(Rings().ring(Rings::box(1000, 1000, 3000, 2000))), lineAt(5000)});
    ASSERT_EQ(rec_->ops(), (Ops{"lineLabel"})) << "the line after the area is not labelled";
    ASSERT_EQ(rec_->calls[0].points.size(), 2u);
    EXPECT_EQ(rec_->calls[0].points[0].y, 1500);
    EXPECT_EQ(rec_->calls[0].points[1].y, 1500);
    // The chord may run in either direction, so only its smaller and larger x are compared.
    const int a = rec_->calls[0].points[0].x, b = rec_->calls[0].points[1].x;
    EXPECT_EQ(std::min(a, b), 1000);
    EXPECT_EQ(std::max(a, b), 3000);
}

// The line at 5000 would have room for the text, so an empty record also shows that an area
// without a label still ends the name.
TEST_F(DrawingName, AnAreaNarrowerThanTheTextShowsNoName) {
    // Ten pixels a character: 120 for the text, 100 for the chord.
    label(u"Staw Młyński", {area(Rings().ring(Rings::box(1000, 1000, 1100, 2000))), lineAt(5000)});
    EXPECT_TRUE(rec_->calls.empty());
}

TEST_F(DrawingName, TheCurvedPlacementFollowsTheMidpointsOfTenChords) {
    // A tall crescent, open to the right: its chords run across the bow, which is wider than half of them, so
    // the point half a chord along each piece lies on the bow.
    std::vector<CPPOINT> bow = {{1000, 1000}, {3000, 1000}, {3000, 1400}, {2200, 1400}, {2200, 4600},
                                {3000, 4600}, {3000, 5000}, {1000, 5000}, {1000, 1000}};
    const int rings[1] = {static_cast<int>(bow.size())};
    const geometry::CPPolygonGeometry polygon(bow.data(), rings, 1, 1);
    CPDrawingNamePresentation3D presentation(rec_.get());
    TestDrawingName name(u"Łuk", {});
    // placeInArea() is called directly with the polygon, which is why the name lists no objects.
    EXPECT_EQ(presentation.placeInArea(name, context_, 0, record_, polygon), 1);
    ASSERT_EQ(rec_->ops(), (Ops{"lineLabel"}));
    const auto& path = rec_->calls[0].points;
    ASSERT_GE(path.size(), 2u);
    for (const CPPOINT& p : path) {
        // The bow's middle height is 3000. Ten chords 12 units apart span 9 * 12 = 108 units,
        // about 54 to either side, well inside these limits.
        EXPECT_GE(p.y, 2900);
        EXPECT_LE(p.y, 3100) << "the chords lie 12 units apart around the middle";
        EXPECT_GE(p.x, 1000);
        // Between heights 1400 and 4600 the bow reaches only from x 1000 to 2200.
        EXPECT_LE(p.x, 2200) << "on the bow";
    }
    // Polygon and record stay the same and only the text differs. The result 0 and the unchanged
    // call count show that this name is refused before anything is drawn.
    TestDrawingName nine(u"9 Maja", {});
    EXPECT_EQ(presentation.placeInArea(nine, context_, 0, record_, polygon), 0);
    EXPECT_EQ(rec_->calls.size(), 1u);
}

}  // namespace
}  // namespace scenetest
