#pragma once

// The calculator's side that tells others what it does. Progress subscribers
// hear when a calculation starts, how far it has got and when it ends; change
// subscribers hear when the route changed and what the position tracking
// found; view subscribers (the map view that draws the route, the kernel
// window) hear when the drawing is stale and receive the calculator's window
// messages. Every notification runs synchronously on the caller's thread, in
// registration order. Subscribers are not owned: each registers itself and
// takes itself out before it goes.

#include "routing/route/route_link.h"
#include "routing/search/calc_options_mgr.h"

#include <cstdint>
#include <vector>

namespace routing {

/// Progress stages.
inline constexpr int kStageStart = 0;
inline constexpr int kStageStraightLine = 1;
inline constexpr int kStageOrdering = 2;
inline constexpr int kStageLegSearch = 3;
inline constexpr int kStageDirections = 5;
inline constexpr int kStageStopsChanged = 9;
inline constexpr int kStageEnd = 11;

/// A progress report, zero-filled before each use.
struct SPRouteCalcProgress {
    /// The calculation type last given to the recalculation; 0 in stages 1, 2 and 9.
    std::int32_t calculationType = 0;
    /// The calculator's transport mode; 0 in stages 1, 2 and 9.
    std::int32_t mode = 0;
    std::int32_t stage = 0;
    /// Stage 3: list indices of the leg's two stops.
    std::int16_t legFrom = 0;
    std::int16_t legTo = 0;
    /// The number of legs less one.
    std::int16_t lastLeg = 0;
    std::int16_t perMille = 0;
    /// Stage 1: a straight distance; stage 11: the route length (metres).
    float value = 0.0f;
};

class CPProgressRouteCalculatorSubscriber {
public:
    virtual ~CPProgressRouteCalculatorSubscriber() = default;
    /// A calculation began (stage 0) or ended (stage 11).
    virtual void onCalculationState(const SPRouteCalcProgress& progress) = 0;
    /// Every other stage.
    virtual void onProgress(const SPRouteCalcProgress& progress) = 0;
};

/// What those who show the route hear of it. Each operation does nothing unless replaced, so that a subscriber
/// takes only what it shows.
class CPViewRouteCalculatorSubscriber {
public:
    virtual ~CPViewRouteCalculatorSubscriber() = default;
    /// A stop or option change: the views that draw the route redraw it.
    virtual void refreshViews() {}
    /// A calculation ended: the document that draws the route has changed.
    virtual void setModified() {}
    /// A message for the kernel window: a warning text, the route cleared, a leg without a path. The text a
    /// warning's lParam points to lives only for the call.
    virtual void kernelWindowMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
        (void)message;
        (void)wParam;
        (void)lParam;
    }
};

class CPSubscriberMgr : public virtual CPCalcOptionsMgr {
public:
    ~CPSubscriberMgr() override = default;

    /// E_FAIL when already listed; a null subscriber is kept and skipped.
    HRESULT addProgressSubscriber(CPProgressRouteCalculatorSubscriber* subscriber);
    /// Takes out the first occurrence; E_FAIL when absent.
    HRESULT removeProgressSubscriber(CPProgressRouteCalculatorSubscriber* subscriber);
    /// E_FAIL for null or an already listed subscriber.
    HRESULT addChangeSubscriber(CPChangeRouteCalculatorSubscriber* subscriber);
    /// Takes out the first occurrence; 0 whether or not it was listed.
    HRESULT removeChangeSubscriber(CPChangeRouteCalculatorSubscriber* subscriber);
    HRESULT removeAllChangeSubscribers();
    /// E_FAIL for null or an already listed subscriber.
    HRESULT addViewSubscriber(CPViewRouteCalculatorSubscriber* subscriber);
    /// Takes out the first occurrence; 0 whether or not it was listed.
    HRESULT removeViewSubscriber(CPViewRouteCalculatorSubscriber* subscriber);
    /// Moves the view subscribers of another manager behind this one's own, leaving the other's list empty: a
    /// calculator that replaces another keeps the views and the window that showed the old one's route.
    void takeViewSubscribers(CPSubscriberMgr& from);
    /// Empties the view list and answers what it held, in order.
    std::vector<CPViewRouteCalculatorSubscriber*> releaseViewSubscribers();

    /// `onProgress` of every listed subscriber; the length of the list.
    int notifyProgress(const SPRouteCalcProgress& progress);
    void notifyCalculationStart();
    void notifyPreparing(float distance);
    /// The device program tells of the stop ordering and the leg search; the manager's stays silent.
    void notifyOrdering(float fraction);
    void notifyLegSearch(float fraction);
    void notifyDirectionsStart();
    /// Direction generation in steps of 10 %: at most one report a call, when done / total passes the next step.
    void notifyLegProgress(int& counter, std::size_t done, std::size_t total);
    void notifyStopsChanged();
    void notifyCalculationEnd(float routeLength);
    /// Nothing while a route file is read or the updates are suspended.
    HRESULT notifyRouteChanged(directions::CPSchedule* schedule);
    HRESULT notifyTracking(int index, double distance, int code);
    /// `refreshViews`, `setModified` and `kernelWindowMessage` of every view subscriber.
    void notifyRefreshViews();
    void notifyModified();
    void notifyKernelWindow(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

    /// What the path search and the stop ordering report; passed on as stages 3 and 2.
    virtual void notifySearchProgress(float fraction) { notifyLegSearch(fraction); }
    virtual void notifyReorderProgress(float fraction) { notifyOrdering(fraction); }

    /// Set while a route file is read or written.
    void setLoading(bool loading) { m_loading = loading; }
    bool isLoading() const { return m_loading; }
    /// The leg being searched (list indices) and the number of legs, as the calculator notes them.
    void setProgressLeg(int from, int to) {
        m_legFrom = from;
        m_legTo = to;
    }
    void setProgressLegCount(int count) { m_legCount = count; }

private:
    SPRouteCalcProgress record(int stage, bool withCalculation) const;
    void sendState(const SPRouteCalcProgress& progress);

    std::vector<CPProgressRouteCalculatorSubscriber*> m_progressSubscribers;
    std::vector<CPChangeRouteCalculatorSubscriber*> m_changeSubscribers;
    std::vector<CPViewRouteCalculatorSubscriber*> m_viewSubscribers;
    int m_legFrom = 0;
    int m_legTo = 0;
    int m_legCount = 0;
    bool m_loading = false;
};

}  // namespace routing
