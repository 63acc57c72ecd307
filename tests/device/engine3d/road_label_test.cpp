// Road labels: names along the elements they cover, once per build; centre labels of roundabouts; route numbers
// as shields at the middle of a visible piece.

#include "device/engine3d/road_label_presentation.h"
#include "feature_fakes.h"
#include "recording_style_set.h"
#include "scene_fixture.h"

namespace scenetest {
namespace {

using base::CPSmartPtr;
using device::CPRoadLabelPresentation3D;
using Ops = std::vector<std::string>;

// Sets up one label pass over a view of 0 to 10000 both ways. The tests call buildLabels directly
// and compare the recorded calls with the ids that the context marks as labelled.
class RoadLabel : public SceneTest {
protected:
    void SetUp() override {
        // Has to come first, because the recording style set is built on the gl_ that the base
        // fixture prepares.
        SceneTest::SetUp();
        rec_ = std::make_unique<RecordingStyleSet>(gl_.get());
        // The pass in which the font entry of record_ and the shield entry below are due; in
        // another pass the presentation would draw nothing.
        context_.m_nPass = 30;
        context_.m_fTolerance2 = 1.0f;
        // Route numbers made with the code 4202 find their shield, symbol 4100, through this
        // record. A number with a code that is not added here has no shield.
        resolver_.add(RecordSketch(4202).own(700, 30).attribute(1, 4100, 30));
        context_.m_pResolver = &resolver_;
        addFont(610);
    }
    // The order of the elements matters: the text goes along the first one that can be seen. The
    // second text stands in when the first is empty.
    CPSmartPtr<TestRoadName> name(data::IDObject_t id, std::u16string text, std::vector<data::CPObject*> on,
                                  std::u16string second = u"") {
        CPSmartPtr<TestRoadName> n = new TestRoadName(id, std::move(text), std::move(second));
        n->elements = std::move(on);
        return n;
    }
    // Form 0 is a plain road; the roundabout tests use the forms 2 and 3.
    CPSmartPtr<TestRoad> road(data::IDObject_t id, std::vector<CPPOINT> points, int form = 0) {
        return new TestRoad(id, std::move(points), form);
    }

    // Entry 1 names the font 610 for pass 30, while the road's own line belongs to pass 40, so a
    // label pass and a line pass can be told apart.
    RecordSketch record_ = RecordSketch(1012).own(600, 40).attribute(1, 610, 30).attribute(6, 0, 30);
    SketchResolver resolver_;
    std::unique_ptr<RecordingStyleSet> rec_;
};

TEST_F(RoadLabel, ANameIsPlacedOnceOnTheFirstRoadThatCarriesIt) {
    CPRoadLabelPresentation3D p(rec_.get());
    auto a = road(1, {{1000, 1000}, {5000, 1000}}), b = road(2, {{1000, 2000}, {5000, 2000}});
    auto street = name(100, u"Lipowa", {a.get(), b.get()});
    a->names = {street.get()};
    b->names = {street.get()};
    p.buildLabels(a.get(), record_, context_, 0);
    // The second road carries the same name, but id 100 was marked in the context by the first
    // call, so no second text follows.
    p.buildLabels(b.get(), record_, context_, 0);
    ASSERT_EQ(rec_->ops(), (Ops{"lineLabel"}));
    EXPECT_EQ(rec_->calls[0].text, u"Lipowa");
    EXPECT_EQ(rec_->calls[0].points, (std::vector<CPPOINT>{{1000, 1000}, {5000, 1000}}));
    EXPECT_TRUE(context_.isLabelled(100));
}

TEST_F(RoadLabel, ARoadWhoseNameIsNotSignedKeepsItsShieldButGetsNoName) {
    CPRoadLabelPresentation3D p(rec_.get());
    for (int form : {0, 2}) {
        // The form is added to each id so that the second round meets fresh ids; a mark left by
        // the first round would otherwise hide a wrongly placed name.
        auto r = road(static_cast<data::IDObject_t>(10 + form), {{-5000, 2000}, {5000, 2000}}, form);
        r->labelSuppressed = 1;
        r->names = {name(static_cast<data::IDObject_t>(110 + form), u"Polna", {r.get()}).get()};
        CPSmartPtr<TestRoadName> number = new TestRoadName(210 + form, u"28", u"", true, 4202);
        number->elements = {r.get()};
        r->numbers = {number.get()};
        rec_->calls.clear();
        p.buildLabels(r.get(), record_, context_, 0);
        EXPECT_EQ(rec_->ops(), (Ops{"symbol"})) << "form " << form;
        // A name that is not signed is not marked either, unlike one that is merely too long, so
        // the check on the drawn calls is not enough here.
        EXPECT_FALSE(context_.isLabelled(110 + form)) << "form " << form;
    }
}

TEST_F(RoadLabel, ANameLongerThanEveryElementIsNotPlacedButStaysTaken) {
    CPRoadLabelPresentation3D p(rec_.get());
    // "Aleja Niepodległości" measures 200 units; the element's diagonal is 50.
    auto shortRoad = road(1, {{1000, 1000}, {1030, 1040}});
    shortRoad->names = {name(101, u"Aleja Niepodległości", {shortRoad.get()}).get()};
    p.buildLabels(shortRoad.get(), record_, context_, 0);
    EXPECT_TRUE(rec_->calls.empty());
    // The mark is set although nothing was drawn, so other roads with this name do not measure it
    // again in the same build.
    EXPECT_TRUE(context_.isLabelled(101));
}

TEST_F(RoadLabel, TheTextGoesAlongTheFirstElementWithAVisiblePiece) {
    CPRoadLabelPresentation3D p(rec_.get());
    auto outside = road(1, {{20000, 20000}, {30000, 20000}});
    auto inside = road(2, {{-2000, 3000}, {4000, 3000}, {4000, 5000}});
    outside->names = {name(102, u"Polna", {outside.get(), inside.get()}).get()};
    // The build starts from the road outside the view, yet the text lands on the other element:
    // the name's elements are searched, not just the road passed in. The piece begins at x = 0
    // because the stretch from -2000 is cut off.
    p.buildLabels(outside.get(), record_, context_, 0);
    ASSERT_EQ(rec_->ops(), (Ops{"lineLabel"}));
    EXPECT_EQ(rec_->calls[0].points, (std::vector<CPPOINT>{{0, 3000}, {4000, 3000}, {4000, 5000}}))
        << "cut to the view";
}

TEST_F(RoadLabel, AStreetStoredAsShortPiecesIsMeasuredAndLabelledAsTheRunTheyForm) {
    CPRoadLabelPresentation3D p(rec_.get());
    // "Aleja Niepodległości" measures 200 units; each piece is 100 long, the third stored the other way round:
    //
    //                    c
    //   a-------b--------+
    auto a = road(1, {{1000, 1000}, {1100, 1000}});
    auto b = road(2, {{1100, 1000}, {1200, 1000}});
    auto c = road(3, {{1200, 1100}, {1200, 1000}});
    // Each piece alone is too short for the text, but the joined run is 300 long and has room. The
    // joint at (1100, 1000) lies on a straight line and drops out, while the corner at (1200,
    // 1000) stays; the third piece is turned round to continue from it.
    a->names = {name(105, u"Aleja Niepodległości", {a.get(), b.get(), c.get()}).get()};
    p.buildLabels(a.get(), record_, context_, 0);
    ASSERT_EQ(rec_->ops(), (Ops{"lineLabel"}));
    EXPECT_EQ(rec_->calls[0].points, (std::vector<CPPOINT>{{1000, 1000}, {1200, 1000}, {1200, 1100}}))
        << "the three pieces as one line";
}

TEST_F(RoadLabel, ARoundaboutIsLabelledAtTheMiddleOfItsName) {
    CPRoadLabelPresentation3D p(rec_.get());
    auto ring = road(1, {{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 3000}, {1000, 1000}}, 2);
    ring->names = {name(103, u"", {ring.get()}, u"Rondo").get()};
    p.buildLabels(ring.get(), record_, context_, 0);
    ASSERT_EQ(rec_->ops(), (Ops{"pointLabel"}));
    EXPECT_EQ(rec_->calls[0].text, u"Rondo") << "the second text of an empty name";
    // The middle of the extent, 1000 to 3000 both ways. An average of the five points would give
    // 1800, since the closing point repeats the first.
    EXPECT_EQ(rec_->calls[0].x, 2000.0f);
    EXPECT_EQ(rec_->calls[0].y, 2000.0f);

    // A roundabout without any text labels nothing, route numbers neither.
    auto bare = road(2, {{1000, 1000}, {3000, 1000}}, 3);
    bare->names = {name(104, u"", {bare.get()}).get()};
    // This number has a valid shield style, so it is the missing text of the roundabout that keeps
    // the shield away.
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
    // The order is the point of this test: a number with a shield, one whose code 4999 has no
    // record, then one that would have a shield again.
    r->numbers = {number.get(), unstyled.get(), later.get()};
    p.buildLabels(r.get(), record_, context_, 0);
    // The view is 0 to 10000: the visible piece runs from 200 to 5000 after the 2 % margin, its middle at 2600.
    ASSERT_EQ(rec_->ops(), (Ops{"symbol"}));
    EXPECT_EQ(rec_->calls[0].ids, (std::vector<int>{4100}));
    EXPECT_EQ(rec_->calls[0].x, 2600.0f);
    EXPECT_EQ(rec_->calls[0].y, 2000.0f);
    // The third number has the same style as the first, so its missing mark shows that the loop
    // stopped at the second one rather than skipping it.
    EXPECT_FALSE(context_.isLabelled(202)) << "a number without a shield style ends the road's numbers";
}

TEST_F(RoadLabel, NothingIsLabelledOutsideItsPassesOrWithoutTheOwnEntry) {
    CPRoadLabelPresentation3D p(rec_.get());
    auto r = road(1, {{1000, 1000}, {5000, 1000}});
    r->names = {name(105, u"Krótka", {r.get()}).get()};
    // The context still stands at pass 30 here, so the answer follows the pass given as the last
    // argument.
    EXPECT_FALSE(p.isLabelInPass({}, record_, context_, 31));
    EXPECT_TRUE(p.isLabelInPass({}, record_, context_, 30));
    context_.m_nPass = 31;
    p.buildLabels(r.get(), record_, context_, 0);
    context_.m_nPass = 30;
    // The font entry for pass 30 is present, which shows that a text style by itself does not lead
    // to a label.
    RecordSketch noOwn(1012);
    noOwn.attribute(1, 610, 30);
    p.buildLabels(r.get(), noOwn, context_, 0);
    EXPECT_TRUE(rec_->calls.empty());
}

}  // namespace
}  // namespace scenetest
