// The itinerary of routes across the sample town, refined by each program's rules.

#include "directions/schedule.h"
#include "kernel/config/flavour.h"
#include "town_fixture.h"

#include <gtest/gtest.h>

using calctest::SampleTown;

namespace {

std::vector<std::u16string> textsOf(directions::CPSchedule& schedule) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < schedule.getCount(); ++i) {
        char16_t text[2000];
        int n = 0;
        schedule.getItem(i)->getText(text, 2000, &n);
        texts.emplace_back(text, static_cast<std::size_t>(n));
    }
    return texts;
}

}  // namespace

/// The side a direction turns to, from the lines alone: the last stretch of
/// the line before it against the first stretch of its own (map units, y
/// northward): +1 left, -1 right, 0 straight on.
int turnSign(const directions::CPRefinedDirection& before, const directions::CPRefinedDirection& d) {
    const geometry::CPPolylineGeometry* p = before.getLineGeometry();
    const geometry::CPPolylineGeometry* q = d.getLineGeometry();
    if (!p || !q || p->getPointCount() < 2 || q->getPointCount() < 2) return 0;
    const base::CPPOINT* pp = p->getPoints();
    const base::CPPOINT* qp = q->getPoints();
    const int pn = static_cast<int>(p->getPointCount()), qn = static_cast<int>(q->getPointCount());
    const base::CPPOINT end = pp[pn - 1], start = qp[0];
    auto far = [](base::CPPOINT a, base::CPPOINT b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)) >= 20; };
    base::CPPOINT back = pp[0], ahead = qp[qn - 1];
    for (int i = pn - 2; i >= 0; --i)
        if (far(pp[i], end)) {
            back = pp[i];
            break;
        }
    for (int i = 1; i < qn; ++i)
        if (far(qp[i], start)) {
            ahead = qp[i];
            break;
        }
    const double ax = end.x - back.x, ay = end.y - back.y, bx = ahead.x - start.x, by = ahead.y - start.y;
    const double cross = ax * by - ay * bx;
    const double sine = cross / (std::hypot(ax, ay) * std::hypot(bx, by));
    return sine > 0.1 ? 1 : (sine < -0.1 ? -1 : 0);
}

/// Left and right of every turn agree with the turn of the lines.
void expectSidesFollowTheGeometry(directions::CPSchedule& schedule) {
    for (int i = 1; i < schedule.getCount(); ++i) {
        directions::CPRefinedDirection& d = *schedule.getItem(i);
        const int code = d.getCode();
        const bool left = code == 2 || code == 22 || code == 24;
        const bool right = code == 3 || code == 23 || code == 25;
        if (!left && !right) continue;
        EXPECT_EQ(turnSign(*schedule.getItem(i - 1), d), left ? 1 : -1) << "direction " << i << " code " << code;
    }
}

TEST_F(SampleTown, TheItineraryTellsEachTurnOnceWithItsSide) {
    auto calc = calculator();
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Mickiewicza"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    directions::CPSchedule& schedule = *calc->getSchedule();
    const std::vector<std::u16string> expected{
        u"Punkt początkowy: ulica Kwiatowa", u"jazda prosto: ulica Kwiatowa",      u"skręć w  prawo: ulica Główna",
        u"skręć w  prawo: ulica Główna",     u"skręć w  prawo: ulica Mickiewicza", u"Punkt końcowy: ulica Mickiewicza"};
    EXPECT_EQ(textsOf(schedule), expected);
    expectSidesFollowTheGeometry(schedule);
    EXPECT_EQ(schedule.getItem(0)->getStopNumber(), calc->getStop(0)->getSequenceNumber());
    EXPECT_EQ(schedule.getItem(schedule.getCount() - 1)->getStopNumber(), calc->getStop(1)->getSequenceNumber());
}

TEST_F(SampleTown, BothProgramsItinerariesAddUpToTheRoute) {
    auto calc = calculator();
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Leśna"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Kwiatowa"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->addStop(middleOf(u"ulica Mickiewicza"), routing::kRouteTypeQuickest), base::S_OK);
    ASSERT_EQ(calc->recalculateRoute(routing::kCalcFull), base::S_OK);
    for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        kernel::ScopedFlavour flavour(kind);
        const char* program = kind == kernel::FlavourKind::pc ? "pc" : "device";
        auto schedule = directions::newSchedule();
        schedule->setCalculator(calc.get());
        ASSERT_EQ(schedule->setDirections(calc->getRouteItems()), base::S_OK);
        ASSERT_GE(schedule->getCount(), 3) << program;
        const std::vector<int> stops = [&] {
            std::vector<int> out;
            for (int i = 0; i < schedule->getCount(); ++i)
                if (schedule->getItem(i)->isStopDirection()) out.push_back(schedule->getItem(i)->getCode());
            return out;
        }();
        EXPECT_EQ(stops, (std::vector<int>{directions::kCodeStart, directions::kCodeWaypoint, directions::kCodeEnd}))
            << program;
        int raw = 0;
        float previous = 0.0f;
        for (int i = 0; i < schedule->getCount(); ++i) {
            raw += schedule->getItem(i)->getRawCount();
            EXPECT_GE(schedule->getItem(i)->getTotalDistance(), previous) << program;
            previous = schedule->getItem(i)->getTotalDistance();
        }
        EXPECT_EQ(raw, static_cast<int>(calc->getRouteItems().size()))
            << program << ": every raw item is in one direction";
        EXPECT_NEAR(previous, calc->getTotalLength(), 1.0) << program;
        expectSidesFollowTheGeometry(*schedule);
    }
}
