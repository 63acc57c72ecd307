// The calculator's listeners: who is told of what, and when nothing is sent.

#include "routing/stops/subscriber_mgr.h"
#include "config/flavour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how the subscriber manager delivers news to its progress, change and view subscribers.
// The tests register recording objects, call the notify methods directly in place of a calculator,
// and compare what the recorders kept. They cover the return codes of adding and removing, the
// conditions under which a notification is held back, and the order of delivery when a view leaves
// during a call or moves to another manager. The class exists to give the tests a manager they can
// create, with an options hook that does nothing.
class Subscribers : public routing::CPSubscriberMgr {
public:
    void optionsChanged() override {}
};

// Implements both interfaces, so one object can stand in the progress list and the change list and
// show which of them a notification went to. It stores copies of the progress records, which stay
// readable after the call.
struct Listener : routing::CPProgressRouteCalculatorSubscriber, routing::CPChangeRouteCalculatorSubscriber {
    void onCalculationState(const routing::SPRouteCalcProgress& p) override { states.push_back(p); }
    void onProgress(const routing::SPRouteCalcProgress& p) override { progress.push_back(p); }
    base::HRESULT routeChanged(directions::CPSchedule*) override {
        ++changes;
        return base::S_OK;
    }
    // Keeps only the last argument, the event code.
    base::HRESULT trackingEvent(int, double, int code) override {
        events.push_back(code);
        return base::S_OK;
    }
    std::vector<routing::SPRouteCalcProgress> states, progress;
    std::vector<int> events;
    int changes = 0;
};

TEST(Subscribers, ListsRefuseDoublesAndSkipNullEntries) {
    Subscribers mgr;
    Listener a;
    EXPECT_EQ(mgr.addProgressSubscriber(&a), base::S_OK);
    EXPECT_EQ(mgr.addProgressSubscriber(&a), base::E_FAIL);
    EXPECT_EQ(mgr.addProgressSubscriber(nullptr), base::S_OK) << "a null progress subscriber is kept";
    // The result counts list entries, not deliveries: the listener and the null entry make 2,
    // while only the listener receives something.
    EXPECT_EQ(mgr.notifyProgress(routing::SPRouteCalcProgress{}), 2);
    EXPECT_EQ(a.progress.size(), 1u);
    EXPECT_EQ(mgr.removeProgressSubscriber(&a), base::S_OK);
    EXPECT_EQ(mgr.removeProgressSubscriber(&a), base::E_FAIL);

    EXPECT_EQ(mgr.addChangeSubscriber(nullptr), base::E_FAIL);
    EXPECT_EQ(mgr.addChangeSubscriber(&a), base::S_OK);
    EXPECT_EQ(mgr.addChangeSubscriber(&a), base::E_FAIL);
    base::ignoreResult(mgr.notifyTracking(3, 1.0, 4), "setup: the checks that follow see what it did");
    EXPECT_EQ(a.events, std::vector<int>{4});
    EXPECT_EQ(mgr.removeAllChangeSubscribers(), base::S_OK);
    base::ignoreResult(mgr.notifyTracking(3, 1.0, 4), "setup: the checks that follow see what it did");
    EXPECT_EQ(a.events.size(), 1u);
    // The change list differs here from the progress list, where removing an absent subscriber
    // gives E_FAIL.
    EXPECT_EQ(mgr.removeChangeSubscriber(&a), base::S_OK) << "removing an absent subscriber still succeeds";
}

TEST(Subscribers, DirectionProgressAdvancesOneTenthAtATime) {
    Subscribers mgr;
    Listener a;
    base::ignoreResult(mgr.addProgressSubscriber(&a), "setup: the checks that follow see what it did");
    // The counter holds the next tenth to pass and is advanced by the call itself. 45 of 100 is
    // 450 per mille: above 200, 300 and 400, so three calls report and move the counter from 2 to
    // 5. The fourth would have to exceed 500 and stays silent. A call moves on by one tenth even
    // when the progress is several tenths ahead.
    int counter = 2;
    mgr.notifyLegProgress(counter, 45, 100);
    ASSERT_EQ(a.progress.size(), 1u);
    EXPECT_EQ(a.progress[0].perMille, 450);
    EXPECT_EQ(a.progress[0].stage, routing::kStageDirections);
    EXPECT_EQ(counter, 3);
    mgr.notifyLegProgress(counter, 45, 100);
    EXPECT_EQ(a.progress.size(), 2u);
    EXPECT_EQ(counter, 4);
    mgr.notifyLegProgress(counter, 45, 100);
    mgr.notifyLegProgress(counter, 45, 100);
    EXPECT_EQ(a.progress.size(), 3u) << "450 per mille is not above 500 once the counter reached 5";
    EXPECT_EQ(counter, 5);
}

TEST(Subscribers, OnlyTheDeviceShowsTheSearchAsItGoes) {
    for (const auto kind : {kernel::FlavourKind::pc, kernel::FlavourKind::device}) {
        // Lives for one pass of the loop, so the manager and its notifications below run under
        // this flavour.
        kernel::ScopedFlavour flavour(kind);
        Subscribers mgr;
        Listener a;
        base::ignoreResult(mgr.addProgressSubscriber(&a), "setup: the checks that follow see what it did");
        mgr.setProgressLeg(1, 2);
        // A count of 3 is reported as lastLeg 2, since legs are numbered from 0.
        mgr.setProgressLegCount(3);
        mgr.notifySearchProgress(0.5f);
        mgr.notifyReorderProgress(0.25f);
        if (kind == kernel::FlavourKind::pc) {
            EXPECT_TRUE(a.progress.empty());
            // Nothing was recorded for the PC, so the element checks below have nothing to read.
            continue;
        }
        ASSERT_EQ(a.progress.size(), 2u);
        EXPECT_EQ(a.progress[0].stage, routing::kStageLegSearch);
        EXPECT_EQ(a.progress[0].legFrom, 1);
        EXPECT_EQ(a.progress[0].legTo, 2);
        EXPECT_EQ(a.progress[0].lastLeg, 2);
        EXPECT_EQ(a.progress[0].perMille, 500);
        EXPECT_EQ(a.progress[1].stage, routing::kStageOrdering);
        EXPECT_EQ(a.progress[1].perMille, 250);
        EXPECT_EQ(a.progress[1].lastLeg, 0) << "the ordering stage carries no calculation fields";
    }
}

TEST(Subscribers, ARouteReadFromAFileIsAnnouncedOnlyWhenTheLoadEnds) {
    Subscribers mgr;
    Listener a;
    base::ignoreResult(mgr.addChangeSubscriber(&a), "setup: the checks that follow see what it did");
    mgr.setLoading(true);
    base::ignoreResult(mgr.notifyRouteChanged(nullptr), "setup: the checks that follow see what it did");
    EXPECT_EQ(a.changes, 0);
    mgr.setLoading(false);
    base::ignoreResult(mgr.notifyRouteChanged(nullptr), "setup: the checks that follow see what it did");
    // A total of 1 also shows that the change announced during the load was dropped, not kept and
    // delivered later.
    EXPECT_EQ(a.changes, 1);

    base::ignoreResult(mgr.addProgressSubscriber(&a), "setup: the checks that follow see what it did");
    mgr.notifyCalculationStart();
    mgr.notifyCalculationEnd(1234.5f);
    // The start and the end of a calculation arrive through onCalculationState(), so they land in
    // states and not in progress.
    ASSERT_EQ(a.states.size(), 2u);
    EXPECT_EQ(a.states[1].stage, routing::kStageEnd);
    EXPECT_EQ(a.states[1].perMille, 1000);
    EXPECT_FLOAT_EQ(a.states[1].value, 1234.5f);
}

/// A view that records what it was told, and can take itself out while it is told.
struct View : routing::CPViewRouteCalculatorSubscriber {
    explicit View(std::vector<std::string>& log, char name) : log(log), name(name) {}
    void refreshViews() override { say("refresh"); }
    void setModified() override { say("modified"); }
    void kernelWindowMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override {
        say("message " + std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
    }
    void say(const std::string& what) {
        // Writes the entry before leaving, so the notification during which a view removes itself
        // is still on record.
        log.push_back(std::string(1, name) + " " + what);
        // leaveFrom is not cleared, but a view that has left gets no further calls, so the removal
        // happens once.
        if (leaveFrom)
            base::ignoreResult(leaveFrom->removeViewSubscriber(this), "setup: the checks that follow see what it did");
    }
    // A reference to a log that the views share: the order of its entries is the order of the
    // calls across views. The vector has to outlive them.
    std::vector<std::string>& log;
    char name;
    routing::CPSubscriberMgr* leaveFrom = nullptr;
};

TEST(Subscribers, ViewsHearRefreshesChangesAndWindowMessagesInOrderUntilTheyLeave) {
    Subscribers mgr;
    std::vector<std::string> log;
    View a(log, 'a'), b(log, 'b');
    EXPECT_EQ(mgr.addViewSubscriber(nullptr), base::E_FAIL);
    EXPECT_EQ(mgr.addViewSubscriber(&a), base::S_OK);
    EXPECT_EQ(mgr.addViewSubscriber(&a), base::E_FAIL) << "listed once";
    EXPECT_EQ(mgr.addViewSubscriber(&b), base::S_OK);
    a.leaveFrom = &mgr;  // a takes itself out while it hears the first notification
    // The list shrinks while it is being notified. b must still get this refresh; a plain walk by
    // index would skip it when b moves into the place a has left.
    mgr.notifyRefreshViews();
    mgr.notifyModified();
    mgr.notifyKernelWindow(1149, 1, 2);
    // a appears once, for the refresh during which it left; the two later notifications reach b
    // alone.
    EXPECT_EQ(log, (std::vector<std::string>{"a refresh", "b refresh", "b modified", "b message 1149 1 2"}));
    EXPECT_EQ(mgr.removeViewSubscriber(&a), base::S_OK) << "removing an absent view still succeeds";
    EXPECT_EQ(mgr.removeViewSubscriber(&b), base::S_OK);
    log.clear();
    mgr.notifyRefreshViews();
    EXPECT_TRUE(log.empty());
}

TEST(Subscribers, AManagerThatTakesOverTheViewsListsEachOnceAndLeavesTheOldOneSilent) {
    Subscribers before, after;
    std::vector<std::string> log;
    View a(log, 'a'), b(log, 'b');
    ASSERT_EQ(before.addViewSubscriber(&a), base::S_OK);
    ASSERT_EQ(before.addViewSubscriber(&b), base::S_OK);
    // Puts b in the new manager beforehand, so the takeover meets a view that is already listed.
    ASSERT_EQ(after.addViewSubscriber(&b), base::S_OK);
    after.takeViewSubscribers(before);
    // Taking over from itself must change nothing. Emptying the source at the end, as the call
    // above does, would here lose the list just built.
    after.takeViewSubscribers(after);
    before.notifyRefreshViews();
    EXPECT_TRUE(log.empty());
    after.notifyRefreshViews();
    // b keeps the place it already had and a is added behind it, so the old manager's order of a
    // before b does not carry over.
    EXPECT_EQ(log, (std::vector<std::string>{"b refresh", "a refresh"}));
}

}  // namespace
