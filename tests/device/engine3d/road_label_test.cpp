// Road labels: names along the elements they cover, once per build; centre labels of roundabouts; route numbers
// as shields at the middle of a visible piece.

#include "device/engine3d/presentation_resolver.h"
#include "device/engine3d/road_label_presentation.h"
#include "feature_fakes.h"
#include "features/road.h"
#include "recording_style_set.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using base::CPSmartPtr;
using device::CPRoadLabelPresentation3D;
using Ops = std::vector<std::string>;

/// A road element: a line with its names and route numbers.
class TestRoad : public features::CPRoad {
public:
    TestRoad(data::IDObject_t id, std::vector<CPPOINT> points, int form = 0)
        : m_id(id), m_points(std::move(points)), m_form(form) {}
    std::uint16_t getFeatureCode() override { return 1012; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = m_id); }
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        boundsOf(m_points, min, max);
        return base::S_OK;
    }
    geometry::CPPolylineGeometry* getPolyline() override { return nullptr; }
    HRESULT getPointCount(int* count) override {
        *count = static_cast<int>(m_points.size());
        return base::S_OK;
    }
    HRESULT copyPoints(CPPOINT* buffer, int* count, bool) override {
        std::copy(m_points.begin(), m_points.end(), buffer);
        *count = static_cast<int>(m_points.size());
        return base::S_OK;
    }
    HRESULT getPoints(CPPOINT*, const CPPOINT** points, int* count) override {
        *points = m_points.data();
        *count = static_cast<int>(m_points.size());
        return base::S_OK;
    }
    int isRoutable() override { return 1; }
    int getSegmentType() override { return m_form; }
    int getAttributeBit5() override { return 0; }
    int isPartOfDualCway() override { return 0; }
    HRESULT getHouseNumbersSide1(char16_t*, int) override { return base::E_FAIL; }
    HRESULT getHouseNumbersSide2(char16_t*, int) override { return base::E_FAIL; }
    HRESULT getRoadNames(features::CPObjectArray& list) override {
        for (const auto& n : names) list.add(n);
        return base::S_OK;
    }
    HRESULT getAdminUnit(CPSmartPtr<features::CPAdminUnitAlike>* out) override {
        *out = nullptr;
        return base::E_FAIL;
    }
    int hasName() override { return names.empty() ? 0 : 1; }
    HRESULT getRoadName(CPSmartPtr<data::CPObject>* out) override {
        *out = names.empty() ? nullptr : names[0];
        return names.empty() ? base::E_FAIL : base::S_OK;
    }
    HRESULT getRouteNumbers(features::CPObjectArray& list) override {
        for (const auto& n : numbers) list.add(n);
        return base::S_OK;
    }

    std::vector<CPSmartPtr<data::CPObject>> names, numbers;

private:
    data::IDObject_t m_id;
    std::vector<CPPOINT> m_points;
    int m_form;
};

/// A street name or route number with the elements it covers.
class TestRoadName : public features::CPRoadName {
public:
    TestRoadName(data::IDObject_t id, std::u16string text, std::u16string second = u"", bool number = false,
                 std::uint16_t code = 4201)
        : m_id(id), m_text(std::move(text)), m_second(std::move(second)), m_number(number), m_code(code) {}
    std::uint16_t getFeatureCode() override { return m_code; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return &(*out = m_id); }
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        std::vector<CPPOINT> all;
        for (const auto& e : elements) {
            geometry::CPPointGeometry a, b;
            static_cast<data::CPSpatialObject*>(e.get())->getBounds(&a, &b);
            all.push_back({static_cast<int>(a.x()), static_cast<int>(a.y())});
            all.push_back({static_cast<int>(b.x()), static_cast<int>(b.y())});
        }
        boundsOf(all, min, max);
        return base::S_OK;
    }
    int getComponentCount() override { return 0; }
    CPSmartPtr<data::CPObject> getComponent(int) override { return nullptr; }
    HRESULT getName(char16_t* text, unsigned size) override {
        copyText(text, size, m_text);
        return base::S_OK;
    }
    int isRouteNumber() override { return m_number ? 1 : 0; }
    HRESULT getSecondText(char16_t* text, unsigned size) override {
        copyText(text, size, m_second);
        return base::S_OK;
    }
    HRESULT getAdminUnit(CPSmartPtr<features::CPAdminUnitAlike>* out) override {
        *out = nullptr;
        return base::E_FAIL;
    }
    HRESULT getListedObjects(features::CPObjectArray&) override { return base::S_OK; }
    HRESULT getRoads(features::CPObjectArray& list) override {
        for (const auto& e : elements) list.add(e);
        return base::S_OK;
    }

    std::vector<CPSmartPtr<data::CPObject>> elements;

private:
    data::IDObject_t m_id;
    std::u16string m_text, m_second;
    bool m_number;
    std::uint16_t m_code;
};

/// Answers the shield of route number code 4202 and nothing for others.
class ShieldResolver : public device::CPPresentationResolverBase3D {
public:
    void setProfile(int) override {}
    device::CPFeatureCodeCollector3D* createCollector() override { return nullptr; }
    int resolveCodes(int, const std::uint16_t* codes, const device::SPQuadRect*, int, device::IPPresentation* records,
                     int*) override {
        records[0].featureCode = codes[0];
        if (codes[0] == 4202) records[0] = RecordSketch(4202).own(700, 30).attribute(1, 4100, 30).record;
        return 1;
    }
};

class RoadLabel : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        rec_ = std::make_unique<RecordingStyleSet>(gl_.get());
        context_.m_nPass = 30;
        context_.m_fTolerance2 = 1.0f;
        context_.m_pResolver = &resolver_;
        addFont(610);
    }
    CPSmartPtr<TestRoadName> name(data::IDObject_t id, std::u16string text, std::vector<CPSmartPtr<data::CPObject>> on,
                                  std::u16string second = u"") {
        CPSmartPtr<TestRoadName> n = new TestRoadName(id, std::move(text), std::move(second));
        n->elements = std::move(on);
        return n;
    }
    CPSmartPtr<TestRoad> road(data::IDObject_t id, std::vector<CPPOINT> points, int form = 0) {
        return new TestRoad(id, std::move(points), form);
    }

    RecordSketch record_ = RecordSketch(1012).own(600, 40).attribute(1, 610, 30).attribute(6, 0, 30);
    ShieldResolver resolver_;
    std::unique_ptr<RecordingStyleSet> rec_;
};

TEST_F(RoadLabel, ANameIsPlacedOnceOnTheFirstRoadThatCarriesIt) {
    CPRoadLabelPresentation3D p(rec_.get());
    auto a = road(1, {{1000, 1000}, {5000, 1000}}), b = road(2, {{1000, 2000}, {5000, 2000}});
    auto street = name(100, u"Lipowa", {a.get(), b.get()});
    a->names = {street.get()};
    b->names = {street.get()};
    p.buildLabels(a.get(), record_, context_, 0);
    p.buildLabels(b.get(), record_, context_, 0);
    ASSERT_EQ(rec_->ops(), (Ops{"lineLabel"}));
    EXPECT_EQ(rec_->calls[0].text, u"Lipowa");
    EXPECT_EQ(rec_->calls[0].points, (std::vector<CPPOINT>{{1000, 1000}, {5000, 1000}}));
    EXPECT_TRUE(context_.isLabelled(100));
}

TEST_F(RoadLabel, ANameLongerThanEveryElementIsNotPlacedButStaysTaken) {
    CPRoadLabelPresentation3D p(rec_.get());
    // "Aleja Niepodległości" measures 200 units; the element's diagonal is 50.
    auto shortRoad = road(1, {{1000, 1000}, {1030, 1040}});
    shortRoad->names = {name(101, u"Aleja Niepodległości", {shortRoad.get()}).get()};
    p.buildLabels(shortRoad.get(), record_, context_, 0);
    EXPECT_TRUE(rec_->calls.empty());
    EXPECT_TRUE(context_.isLabelled(101));
}

TEST_F(RoadLabel, TheTextGoesAlongTheFirstElementWithAVisiblePiece) {
    CPRoadLabelPresentation3D p(rec_.get());
    auto outside = road(1, {{20000, 20000}, {30000, 20000}});
    auto inside = road(2, {{-2000, 3000}, {4000, 3000}, {4000, 5000}});
    outside->names = {name(102, u"Polna", {outside.get(), inside.get()}).get()};
    p.buildLabels(outside.get(), record_, context_, 0);
    ASSERT_EQ(rec_->ops(), (Ops{"lineLabel"}));
    EXPECT_EQ(rec_->calls[0].points, (std::vector<CPPOINT>{{0, 3000}, {4000, 3000}, {4000, 5000}}))
        << "cut to the view";
}

TEST_F(RoadLabel, ARoundaboutIsLabelledAtTheMiddleOfItsName) {
    CPRoadLabelPresentation3D p(rec_.get());
    auto ring = road(1, {{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}, {1000, 1000}}, 2);
    ring->names = {name(103, u"", {ring.get()}, u"Rondo").get()};
    p.buildLabels(ring.get(), record_, context_, 0);
    ASSERT_EQ(rec_->ops(), (Ops{"pointLabel"}));
    EXPECT_EQ(rec_->calls[0].text, u"Rondo") << "the second text of an empty name";
    EXPECT_EQ(rec_->calls[0].x, 2000.0f);
    EXPECT_EQ(rec_->calls[0].y, 2000.0f);

    // A roundabout without any text labels nothing, route numbers neither.
    auto bare = road(2, {{1000, 1000}, {3000, 1000}}, 3);
    bare->names = {name(104, u"", {bare.get()}).get()};
    CPSmartPtr<TestRoadName> number = new TestRoadName(200, u"7", u"", true, 4202);
    number->elements = {bare.get()};
    bare->numbers = {number.get()};
    rec_->calls.clear();
    p.buildLabels(bare.get(), record_, context_, 0);
    EXPECT_TRUE(rec_->calls.empty());
}

TEST_F(RoadLabel, RouteNumbersBecomeShieldsAtTheMiddleOfAVisiblePiece) {
    CPRoadLabelPresentation3D p(rec_.get());
    auto r = road(1, {{-5000, 2000}, {5000, 2000}});
    CPSmartPtr<TestRoadName> number = new TestRoadName(200, u"28", u"", true, 4202);
    number->elements = {r.get()};
    CPSmartPtr<TestRoadName> unstyled = new TestRoadName(201, u"E77", u"", true, 4999);
    unstyled->elements = {r.get()};
    CPSmartPtr<TestRoadName> later = new TestRoadName(202, u"9", u"", true, 4202);
    later->elements = {r.get()};
    r->numbers = {number.get(), unstyled.get(), later.get()};
    p.buildLabels(r.get(), record_, context_, 0);
    // The view is 0 to 10000: the visible piece runs from 200 to 5000 after the 2 % margin, its middle at 2600.
    ASSERT_EQ(rec_->ops(), (Ops{"symbol"}));
    EXPECT_EQ(rec_->calls[0].ids, (std::vector<int>{4100}));
    EXPECT_EQ(rec_->calls[0].x, 2600.0f);
    EXPECT_EQ(rec_->calls[0].y, 2000.0f);
    EXPECT_FALSE(context_.isLabelled(202)) << "a number without a shield style ends the road's numbers";
}

TEST_F(RoadLabel, NothingIsLabelledOutsideItsPassesOrWithoutTheOwnEntry) {
    CPRoadLabelPresentation3D p(rec_.get());
    auto r = road(1, {{1000, 1000}, {5000, 1000}});
    r->names = {name(105, u"Krótka", {r.get()}).get()};
    EXPECT_FALSE(p.isLabelInPass({}, record_, context_, 31));
    EXPECT_TRUE(p.isLabelInPass({}, record_, context_, 30));
    context_.m_nPass = 31;
    p.buildLabels(r.get(), record_, context_, 0);
    context_.m_nPass = 30;
    RecordSketch noOwn(1012);
    noOwn.attribute(1, 610, 30);
    p.buildLabels(r.get(), noOwn, context_, 0);
    EXPECT_TRUE(rec_->calls.empty());
}

}  // namespace
}  // namespace scenetest
