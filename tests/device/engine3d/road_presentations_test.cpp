// The road presentations: in which pass an aggregate, a road name and a bridge are drawn, with which main, casing
// and centre styles, how their parts are cut to the view, the shields of the road names and the depth layers of
// bridges and tunnels.

#include "device/engine3d/road_presentations.h"

#include "device/engine3d/presentation_resolver.h"
#include "feature_fakes.h"
#include "features/road_brunnel.h"
#include "recording_style_set.h"
#include "scene_fakes.h"
#include "scene_fixture.h"

#include <deque>
#include <map>

namespace scenetest {
namespace {

using base::CPSmartPtr;
using device::IPPresentation;

// An aggregate made of nothing but a feature code and points. It reports no members and no
// geometry, so a presentation has to work from the points.
class TestAggregate : public data::CPAggregate {
public:
    TestAggregate(std::uint16_t code, std::vector<CPPOINT> points) : m_code(code), m_points(std::move(points)) {}
    std::uint16_t getFeatureCode() override { return m_code; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = 1); }
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        boundsOf(m_points, min, max);
        return base::S_OK;
    }
    int getMemberCount() override { return 0; }
    CPSmartPtr<data::CPObject> getMember(int) override { return {}; }
    data::IDObject_t getMemberId(int) override { return 0; }
    int getPointCount() override { return static_cast<int>(m_points.size()); }
    // The buffer must have room for getPointCount() points; nothing is checked here.
    HRESULT copyPoints(CPPOINT* buffer) override {
        std::copy(m_points.begin(), m_points.end(), buffer);
        return base::S_OK;
    }
    // Ignores the scale and the caller's buffer and hands out the stored points themselves, so the
    // pointer is good only while this object lives.
    HRESULT getPointsForScale(CPPOINT*, double, int* count, const CPPOINT** points) override {
        *points = m_points.data();
        *count = getPointCount();
        return base::S_OK;
    }

private:
    std::uint16_t m_code;
    std::vector<CPPOINT> m_points;
};

/// A street name over its parts, each a line.
class TestRoadName : public data::CPComplex {
public:
    TestRoadName(std::u16string name, std::vector<std::vector<CPPOINT>> parts) : m_name(std::move(name)) {
        // Each part becomes a drawing line of its own, which is what lets the presentation test,
        // cut and draw the parts one at a time.
        for (auto& p : parts) m_parts.emplace_back(new TestDrawingLine(4201, 2, std::move(p)));
    }
    std::uint16_t getFeatureCode() override { return 4201; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = 3); }
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        std::vector<CPPOINT> all;
        for (auto& p : m_parts) {
            geometry::CPPointGeometry a, b;
            // The cast holds because the constructor fills m_parts with TestDrawingLine objects
            // and nothing else does.
            base::ignoreResult(static_cast<TestDrawingLine*>(p.get())->getBounds(&a, &b),
                               "setup: the checks that follow see what it did");
            // Two opposite corners of a part stand for the whole part; the bounds of all these
            // corners are the bounds of the name.
            all.push_back({static_cast<std::int32_t>(a.x()), static_cast<std::int32_t>(a.y())});
            all.push_back({static_cast<std::int32_t>(b.x()), static_cast<std::int32_t>(b.y())});
        }
        boundsOf(all, min, max);
        return base::S_OK;
    }
    int getComponentCount() override { return static_cast<int>(m_parts.size()); }
    // The index is not checked, so callers have to stay below getComponentCount().
    CPSmartPtr<data::CPObject> getComponent(int i) override { return m_parts[static_cast<std::size_t>(i)]; }
    HRESULT getName(char16_t* text, unsigned size) override {
        copyText(text, size, m_name);
        return base::S_OK;
    }

private:
    std::u16string m_name;
    std::vector<CPSmartPtr<data::CPObject>> m_parts;
};

/// A bridge or tunnel over the road code 1005.
class TestBrunnel : public TestDrawingLine, public features::CPRoadBrunnel {
public:
    explicit TestBrunnel(std::vector<std::pair<int, std::vector<CPPOINT>>> parts)
        : TestDrawingLine(11305, 4, {{0, 0}, {1, 1}}) {
        for (auto& [kind, points] : parts) {
            // The points are stored before the polyline is built on their address. A deque that
            // grows at its end leaves its elements where they are, so the addresses given to
            // earlier parts stay good.
            m_store.push_back(std::move(points));
            features::SPBrunnelPart part;
            part.kind = kind;
            part.polyline = std::make_unique<geometry::CPPolylineGeometry>(
                static_cast<std::uint32_t>(m_store.back().size()), m_store.back().data(), 1);
            m_parts.push_back(std::move(part));
        }
    }
    HRESULT getParts(const features::CPBrunnelParts** out) override {
        *out = &m_parts;
        return base::S_OK;
    }
    // Gives 1005, the road class whose record supplies the styles of the parts.
    int getFeatureCodeMinus10300() override { return 11305 - 10300; }
    int getFeatureCodeMinus200() override { return 11305 - 200; }

private:
    // Declared before m_parts and so destroyed after it: the points outlive the polylines built on
    // them.
    std::deque<std::vector<CPPOINT>> m_store;
    features::CPBrunnelParts m_parts;
};

// Records what the three road presentations draw. MapResolver lets each test decide which feature
// codes have a record, and set_ stands for the group of objects asked about when a pass is chosen.
class Roads : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        rec_ = std::make_unique<RecordingStyleSet>(gl_.get());
        context_.m_pResolver = &resolver_;
        // Points nearer than 5 units to the simplified line may drop out, which decides how many
        // points the expected lines keep.
        context_.m_fTolerance = context_.m_fTolerance2 = 5.0f;
        for (std::uint16_t id : {600, 601, 602, 603, 604, 605}) addLine(id, 4);
        addSymbol(5001);
    }
    /// The calls of one kind that a pass made.
    std::vector<RecordingStyleSet::Call> calls(const std::string& op) const {
        std::vector<RecordingStyleSet::Call> out;
        for (const auto& c : rec_->calls)
            if (c.op == op) out.push_back(c);
        return out;
    }

    MapResolver resolver_;
    std::unique_ptr<RecordingStyleSet> rec_;
    device::SPObjectSet3D set_;
};

// The middle point lies on the line between the ends, so simplifying leaves two points.
const std::vector<CPPOINT> kStraight = {{1000, 5000}, {5000, 5000}, {9000, 5000}};
// The middle point is 2000 off the line between the ends, far beyond the tolerance of 5, so all
// three points survive.
const std::vector<CPPOINT> kBent = {{1000, 1000}, {5000, 3000}, {9000, 1000}};

TEST_F(Roads, AnAggregateIsDrawnInThePassOfItsCasingWithAllThreeStyles) {
    // The aggregate 1305 takes the record of the road class 1005.
    resolver_.byCode[1005] = RecordSketch(1005).own(600, 10).attribute(3, 601, 12).attribute(4, 602, 10);
    device::CPRoadAggregatePresentation3D roads(rec_.get());
    set_.featureCode = 1305;
    for (int pass : {10, 11, 12}) {
        context_.m_nPass = pass;
        // The presentation passed in is empty, so the pass can come only from the record found
        // through the resolver.
        EXPECT_EQ(roads.isGeometryInPass(set_, IPPresentation(), context_, pass), pass == 12) << pass;
    }
    context_.m_nPass = 12;
    roads.buildGeometry(new TestAggregate(1305, kBent), IPPresentation(), context_, 0);
    const auto styled = calls("styled");
    ASSERT_EQ(styled.size(), 1u);
    EXPECT_EQ(styled[0].ids, (std::vector<int>{600, 601, 602}));
    EXPECT_EQ(styled[0].points, kBent);
    EXPECT_FALSE(roads.isLabelInPass(set_, IPPresentation(), context_, 12)) << "no entry 6";
    EXPECT_EQ(roads.hasLabels(), 0);

    // Without the record of the road class there is neither a pass nor a style. Both the question
    // and the build have to cope with that, as the build may be called directly.
    resolver_.byCode.erase(1005);
    rec_->calls.clear();
    EXPECT_FALSE(roads.isGeometryInPass(set_, IPPresentation(), context_, 12)) << "a class without presentation";
    roads.buildGeometry(new TestAggregate(1305, kBent), IPPresentation(), context_, 0);
    EXPECT_TRUE(rec_->calls.empty());
}

TEST_F(Roads, AnAggregateReachingOutOfTheLabelAreaIsCutToIt) {
    // With no casing entry the road's own pass, 10, decides.
    resolver_.byCode[1005] = RecordSketch(1005).own(600, 10);
    device::CPRoadAggregatePresentation3D roads(rec_.get());
    context_.m_nPass = 10;
    roads.buildGeometry(new TestAggregate(1305, {{-4000, 5000}, {5000, 5000}, {14000, 5000}}), IPPresentation(),
                        context_, 0);
    const auto styled = calls("styled");
    ASSERT_EQ(styled.size(), 1u);
    // The ends at -4000 and 14000 are cut to the edges at 0 and 10000, and the point at 5000 drops
    // out because it lies on the straight line between them.
    ASSERT_EQ(styled[0].points.size(), 2u);
    EXPECT_EQ(styled[0].points.front(), (CPPOINT{0, 5000}));
    EXPECT_EQ(styled[0].points.back(), (CPPOINT{10000, 5000}));
    // Styles that the record lacks are passed on as id 0.
    EXPECT_EQ(styled[0].ids, (std::vector<int>{600, 0, 0}));
}

TEST_F(Roads, ARoadNameDrawsItsPartsButNotThoseThatSimplifyToTwoPoints) {
    // Entry 5 gives the main line, 603 in pass 30, and entry 6 the casing, 604 in pass 31. The own
    // style 600 does not appear in the drawn call.
    const auto record = RecordSketch(4201).own(600, 1).attribute(5, 603, 30).attribute(6, 604, 31);
    device::CPRoadNamePresentation3D names(rec_.get());
    EXPECT_TRUE(names.isGeometryInPass(set_, record, context_, 30));
    EXPECT_FALSE(names.isGeometryInPass(set_, record, context_, 31));
    context_.m_nPass = 30;
    // The third part has a bend, so the rule about two points would not remove it; being outside
    // the view is what does.
    names.buildGeometry(
        new TestRoadName(u"Aeulestrasse", {kBent, kStraight, {{20000, 20000}, {20100, 20400}, {20000, 21000}}}), record,
        context_, 0);
    const auto styled = calls("styled");
    ASSERT_EQ(styled.size(), 1u) << "the straight part is two points once simplified; the third lies outside";
    EXPECT_EQ(styled[0].ids, (std::vector<int>{603, 604, 0}));
    EXPECT_EQ(styled[0].points, kBent);

    rec_->calls.clear();
    // The main line's pass draws the casing with it, so drawing again here would double it.
    context_.m_nPass = 31;
    names.buildGeometry(new TestRoadName(u"Aeulestrasse", {kBent}), record, context_, 0);
    EXPECT_TRUE(calls("styled").empty()) << "the casing's pass alone draws nothing";
}

TEST_F(Roads, EveryVisiblePartOfARoadNameGetsAShieldAtItsMiddle) {
    const auto record = RecordSketch(4201).own(600, 1).attribute(1, 5001, 44).attribute(8, 0, 44);
    device::CPRoadNamePresentation3D names(rec_.get());
    context_.m_nPass = 44;
    EXPECT_TRUE(names.isLabelInPass(set_, record, context_, 44));
    // The straight part gets a shield although its line would not be drawn: the rule about two
    // points holds for the geometry, not for the labels. The middles are (1000 + 9000) / 2 = 5000
    // along x and (2000 + 8000) / 2 = 5000 along y.
    names.buildLabels(new TestRoadName(u"E77", {kStraight, {{2000, 2000}, {2000, 8000}}, {{-9000, 0}, {-8000, 0}}}),
                      record, context_, 0);
    const auto symbols = calls("symbol");
    ASSERT_EQ(symbols.size(), 2u) << "the part outside the view has none";
    EXPECT_FLOAT_EQ(symbols[0].x, 5000.0f);
    EXPECT_FLOAT_EQ(symbols[0].y, 5000.0f);
    EXPECT_FLOAT_EQ(symbols[1].x, 2000.0f);
    EXPECT_FLOAT_EQ(symbols[1].y, 5000.0f);
    context_.m_nPass = 43;
    EXPECT_FALSE(names.isLabelInPass(set_, record, context_, 43));
}

TEST_F(Roads, BridgeAndTunnelPartsTakeTheirDepthLayersAndLeaveTheGround) {
    resolver_.byCode[1005] = RecordSketch(1005).own(600, 36).attribute(3, 601, 36);
    // Entry 7 adds a second pass, 45, to the ordinary pass 36. Both count when the set is asked,
    // and a pass between them, such as 40, does not.
    const auto setRecord = RecordSketch(11305).own(600, 36).attribute(7, 0, 45);
    // Notes the elevation at the moment of drawing. After the build the context is back at 0, so
    // looking at it then would not show which layer each part had.
    struct ElevationSpy : RecordingStyleSet {
        using RecordingStyleSet::RecordingStyleSet;
        int drawLineStyled(std::int32_t t, device::CPSceneContext3D& c, std::uint16_t m, std::uint16_t k,
                           std::uint16_t n, const CPPOINT* p, std::int32_t count) override {
            seen.push_back(c.m_nElevation);
            // Passes the call on, so the ordinary recording still works.
            return RecordingStyleSet::drawLineStyled(t, c, m, k, n, p, count);
        }
        std::vector<int> seen;
    } spy(gl_.get());
    device::CPRoadBrunnelPresentation3D spied(&spy);
    CPSmartPtr<data::CPObject> bridge =
        new TestBrunnel({{1, {{0, 0}, {100, 0}}}, {0, {{100, 0}, {200, 0}}}, {4, {{200, 0}, {300, 0}}}});
    set_.objects = {bridge};
    EXPECT_TRUE(spied.isGeometryInPass(set_, setRecord, context_, 36));
    EXPECT_TRUE(spied.isGeometryInPass(set_, setRecord, context_, 45));
    EXPECT_FALSE(spied.isGeometryInPass(set_, setRecord, context_, 40));

    context_.m_nPass = 36;
    spied.buildGeometry(bridge, setRecord, context_, 0);
    // In the order of the parts: kind 1 is drawn on layer 2, kind 0 on the ground and kind 4 on
    // layer -1.
    EXPECT_EQ(spy.seen, (std::vector<int>{2, 0, -1}));
    // A layer left behind would shift whatever is drawn next with the same context.
    EXPECT_EQ(context_.m_nElevation, 0);
    spy.seen.clear();
    context_.m_nPass = 45;
    spied.buildGeometry(bridge, setRecord, context_, 0);
    EXPECT_EQ(spy.seen, (std::vector<int>{2, -1})) << "the extra pass skips the part on the ground";
    EXPECT_EQ(context_.m_nElevation, 0);
    // The -2 is no layer but the answer for a kind that has none.
    EXPECT_EQ(device::CPRoadBrunnelPresentation3D::elevationOf(7), -2) << "an unknown kind keeps the layer";
}

}  // namespace
}  // namespace scenetest
