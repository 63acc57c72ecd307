/*
 * Tells three separate lists of subscribers about the route: progress of a calculation, route
 * changes and tracking, and views. A progress notice starts in record, gets the values of its
 * stage and goes out as progress or, at the start and end of a calculation, as a calculation
 * state. Each notice walks a copy of its list, so subscribers may register or leave from inside a
 * call. The lists hold bare pointers and own nothing, so a subscriber has to be removed before it
 * is destroyed.
 */
#include "routing/stops/subscriber_mgr.h"

#include "config/flavour.h"

#include <algorithm>

namespace routing {

using base::E_FAIL;
using base::S_OK;

namespace {

// Drops the remainder: 0.4567 gives 456 and 1 gives 1000. The result has to fit 16 bits, so the
// fraction must stay below about 32.7.
std::int16_t perMilleOf(float fraction) { return static_cast<std::int16_t>(fraction * 1000.0f); }

/// Only the device program shows the ordering and the leg search as they go.
bool reportsSearchStages() { return kernel::flavour().kind == kernel::FlavourKind::device; }

}  // namespace

// Refuses a duplicate but, unlike the other two add methods, not a null; notifyProgress and
// sendState therefore test each pointer before the call.
HRESULT CPSubscriberMgr::addProgressSubscriber(CPProgressRouteCalculatorSubscriber* subscriber) {
    if (std::find(m_progressSubscribers.begin(), m_progressSubscribers.end(), subscriber) !=
        m_progressSubscribers.end())
        return E_FAIL;
    m_progressSubscribers.push_back(subscriber);
    return S_OK;
}

HRESULT CPSubscriberMgr::removeProgressSubscriber(CPProgressRouteCalculatorSubscriber* subscriber) {
    const auto it = std::find(m_progressSubscribers.begin(), m_progressSubscribers.end(), subscriber);
    // An unknown subscriber is an error here, whereas the change and view lists answer success, so
    // removing from those twice does no harm.
    if (it == m_progressSubscribers.end()) return E_FAIL;
    m_progressSubscribers.erase(it);
    return S_OK;
}

HRESULT CPSubscriberMgr::addChangeSubscriber(CPChangeRouteCalculatorSubscriber* subscriber) {
    // notifyRouteChanged calls its subscribers without a null test and depends on this refusal.
    if (!subscriber ||
        std::find(m_changeSubscribers.begin(), m_changeSubscribers.end(), subscriber) != m_changeSubscribers.end())
        return E_FAIL;
    m_changeSubscribers.push_back(subscriber);
    return S_OK;
}

HRESULT CPSubscriberMgr::removeChangeSubscriber(CPChangeRouteCalculatorSubscriber* subscriber) {
    const auto it = std::find(m_changeSubscribers.begin(), m_changeSubscribers.end(), subscriber);
    if (it != m_changeSubscribers.end()) m_changeSubscribers.erase(it);
    return S_OK;
}

HRESULT CPSubscriberMgr::removeAllChangeSubscribers() {
    m_changeSubscribers.clear();
    return S_OK;
}

HRESULT CPSubscriberMgr::addViewSubscriber(CPViewRouteCalculatorSubscriber* subscriber) {
    if (!subscriber ||
        std::find(m_viewSubscribers.begin(), m_viewSubscribers.end(), subscriber) != m_viewSubscribers.end())
        return E_FAIL;
    m_viewSubscribers.push_back(subscriber);
    return S_OK;
}

HRESULT CPSubscriberMgr::removeViewSubscriber(CPViewRouteCalculatorSubscriber* subscriber) {
    const auto it = std::find(m_viewSubscribers.begin(), m_viewSubscribers.end(), subscriber);
    if (it != m_viewSubscribers.end()) m_viewSubscribers.erase(it);
    return S_OK;
}

// Moves the views over: the other manager is left with none, and those new here follow the
// existing ones in their old order.
void CPSubscriberMgr::takeViewSubscribers(CPSubscriberMgr& from) {
    if (&from == this) return;
    // A subscriber already listed here stays listed once.
    for (CPViewRouteCalculatorSubscriber* s : from.releaseViewSubscribers())
        if (std::find(m_viewSubscribers.begin(), m_viewSubscribers.end(), s) == m_viewSubscribers.end())
            m_viewSubscribers.push_back(s);
}

std::vector<CPViewRouteCalculatorSubscriber*> CPSubscriberMgr::releaseViewSubscribers() {
    std::vector<CPViewRouteCalculatorSubscriber*> released;
    // Swapping with an empty vector hands over the whole list and empties the member in one step.
    released.swap(m_viewSubscribers);
    return released;
}

SPRouteCalcProgress CPSubscriberMgr::record(int stage, bool withCalculation) const {
    SPRouteCalcProgress p;
    p.stage = stage;
    // Without calculation data these three fields keep the defaults of the record.
    if (withCalculation) {
        p.calculationType = getRunState().lastCalculationType;
        p.mode = getRouteType();
        // An index, not a count: 3 legs give 2, and no legs give 0 instead of -1.
        p.lastLeg = static_cast<std::int16_t>(std::max(m_legCount - 1, 0));
    }
    return p;
}

int CPSubscriberMgr::notifyProgress(const SPRouteCalcProgress& progress) {
    // A copy: a subscriber may unsubscribe from inside its call.
    const auto subscribers = m_progressSubscribers;
    for (CPProgressRouteCalculatorSubscriber* s : subscribers)
        if (s) s->onProgress(progress);
    // The size of the copy, so subscribers that left during the round are still counted.
    return static_cast<int>(subscribers.size());
}

void CPSubscriberMgr::sendState(const SPRouteCalcProgress& progress) {
    // Someone removed during the round is still called if their turn is yet to come, so a
    // subscriber must outlive the round in which it leaves.
    const auto subscribers = m_progressSubscribers;
    for (CPProgressRouteCalculatorSubscriber* s : subscribers)
        if (s) s->onCalculationState(progress);
}

void CPSubscriberMgr::notifyCalculationStart() { sendState(record(kStageStart, true)); }

void CPSubscriberMgr::notifyPreparing(float distance) {
    SPRouteCalcProgress p = record(kStageStraightLine, false);
    // What value means depends on the stage: a distance here, the length of the route in
    // notifyCalculationEnd.
    p.value = distance;
    notifyProgress(p);
}

void CPSubscriberMgr::notifyOrdering(float fraction) {
    if (!reportsSearchStages()) return;
    SPRouteCalcProgress p = record(kStageOrdering, false);
    p.perMille = perMilleOf(fraction);
    notifyProgress(p);
}

void CPSubscriberMgr::notifyLegSearch(float fraction) {
    if (!reportsSearchStages()) return;
    SPRouteCalcProgress p = record(kStageLegSearch, true);
    p.legFrom = static_cast<std::int16_t>(m_legFrom);
    p.legTo = static_cast<std::int16_t>(m_legTo);
    p.perMille = perMilleOf(fraction);
    notifyProgress(p);
}

void CPSubscriberMgr::notifyDirectionsStart() {
    SPRouteCalcProgress p = record(kStageDirections, true);
    // Overrides the last leg that record worked out, so this notice carries 0 however many legs
    // there are.
    p.lastLeg = 0;
    notifyProgress(p);
}

void CPSubscriberMgr::notifyLegProgress(int& counter, std::size_t done, std::size_t total) {
    // With nothing to do the work counts as complete, which also avoids a division by zero.
    const float fraction = total ? static_cast<float>(done) / static_cast<float>(total) : 1.0f;
    const int p = static_cast<int>(fraction * 1000.0f);
    // Thins the notices to at most one per call and ten in all for a counter starting at 0. With 8
    // legs, the first gives 125 > 0 and is sent, the second 250 > 100 as well; at 10 even the full
    // 1000 no longer exceeds 1000.
    if (p <= counter * 100) return;
    ++counter;
    SPRouteCalcProgress r = record(kStageDirections, true);
    r.perMille = static_cast<std::int16_t>(p);
    notifyProgress(r);
}

void CPSubscriberMgr::notifyStopsChanged() { notifyProgress(record(kStageStopsChanged, false)); }

void CPSubscriberMgr::notifyCalculationEnd(float routeLength) {
    SPRouteCalcProgress p = record(kStageEnd, true);
    p.perMille = 1000;
    p.value = routeLength;
    sendState(p);
}

HRESULT CPSubscriberMgr::notifyRouteChanged(directions::CPSchedule* schedule) {
    // While loading or suspended nobody is told, yet the answer is still success, so callers
    // cannot tell the difference from the result. notifyTracking has no such gate.
    if (m_loading || getRunState().suspended) return S_OK;
    const auto subscribers = m_changeSubscribers;
    // Results are dropped, so one subscriber's failure does not keep the notice from the others.
    for (CPChangeRouteCalculatorSubscriber* s : subscribers)
        base::ignoreResult(s->routeChanged(schedule), "a notice to subscribers, whose handling is their own");
    return S_OK;
}

HRESULT CPSubscriberMgr::notifyTracking(int index, double distance, int code) {
    const auto subscribers = m_changeSubscribers;
    for (CPChangeRouteCalculatorSubscriber* s : subscribers)
        if (s)
            base::ignoreResult(s->trackingEvent(index, distance, code),
                               "a notice to subscribers, whose handling is their own");
    return S_OK;
}

// The three view notices call without a null test: addViewSubscriber refuses null, and
// takeViewSubscribers only brings in entries from another manager's list.
void CPSubscriberMgr::notifyRefreshViews() {
    const auto subscribers = m_viewSubscribers;
    for (CPViewRouteCalculatorSubscriber* s : subscribers) s->refreshViews();
}

void CPSubscriberMgr::notifyModified() {
    const auto subscribers = m_viewSubscribers;
    for (CPViewRouteCalculatorSubscriber* s : subscribers) s->setModified();
}

void CPSubscriberMgr::notifyKernelWindow(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    const auto subscribers = m_viewSubscribers;
    for (CPViewRouteCalculatorSubscriber* s : subscribers) s->kernelWindowMessage(message, wParam, lParam);
}

}  // namespace routing
