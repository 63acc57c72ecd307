#pragma once
// The route calculation page: what a full calculation is doing while it runs on the main thread. It is the
// calculator's progress subscriber for the length of one calculation and paints itself from inside the
// callbacks: the route type, the road types left out, the stage and a progress bar, and for long calculations a
// banner for a few seconds. When the calculation ends it can report its time, starts a demonstration drive that
// was asked for, and takes itself and the pages that led to it off the page stack.

#include <cstdint>
#include <memory>

#include "base/text/cp_string.h"
#include "device/ui/image_controls.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"
#include "routing/stops/subscriber_mgr.h"

namespace device {

inline constexpr int kCalcRoutePageId = 13;

class CPCalcRoutePg : public CPQVPage, public routing::CPProgressRouteCalculatorSubscriber {
public:
    /// Display types: the page's title and route picture.
    enum DisplayType : int {
        kFastest = 0,
        kShortest = 1,
        kByFoot = 2,
        kOptimal = 3,
        kTerrain = 4,
        kCrossCountry = 5,
        kBicycle = 6
    };
    /// The banner: not decided yet, shown, done for this calculation.
    enum BannerState : int { kBannerUndecided = 0, kBannerShown = 1, kBannerDone = 2 };

    CPCalcRoutePg();
    ~CPCalcRoutePg() override;

    void createControls() override;
    void deleteControls() override;
    /// The page-stack state is the display type.
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;

    // ---- the calculator's progress
    void onCalculationState(const routing::SPRouteCalcProgress& progress) override;
    void onProgress(const routing::SPRouteCalcProgress& progress) override;
    void onCalculationStart();
    void onCalculationEnd();

    /// The bar at `perMille` of 1000.
    void setProgress(int perMille);
    void showBanner(bool show);
    /// Takes the page and those that led to it off the stack; `flag` goes to each page shown again.
    void close(int flag);

    /// The display type of a route type (the settings' optimisation type).
    static int displayTypeOf(int routeType);
    /// "Czas liczenia trasy: ..." of a calculation that took `ms`.
    static base::CPString formatCalculationTime(std::uint32_t ms);

    const base::CPString& getTitleText() const { return title_->getText(); }
    const base::CPString& getSettingText() const { return setting_->getText(); }
    const base::CPString& getStageText() const { return stage_->getText(); }
    std::int32_t getProgressPos() const { return progress_->getPos(); }
    int getBannerState() const { return bannerState_; }
    /// The milliseconds the last calculation took, once it ended.
    std::uint32_t getElapsed() const { return startTick_; }

private:
    /// The translated list of the road types that the calculation leaves out.
    base::CPString ignoredRoadsText() const;
    /// The stage's text; empty for a stage the page does not show.
    base::CPString stageText(const routing::SPRouteCalcProgress& progress) const;
    void decideBanner(const routing::SPRouteCalcProgress& progress);
    bool hasBanner() const;

    std::unique_ptr<CPProgressBar> progress_;
    /// The per mille that the bar last showed, across calculations.
    std::int16_t shownPerMille_ = 0;
    std::unique_ptr<CPStatic> title_;
    std::unique_ptr<CPStatic> setting_;
    std::unique_ptr<CPStatic> stage_;
    std::unique_ptr<CPImage> image_;
    std::unique_ptr<CPImage> banner_;

    /// The tick of the start; at the end, the milliseconds the calculation took.
    std::uint32_t startTick_ = 0;
    /// The banner's settings: per cent of the calculation, seconds, seconds and metres.
    std::int32_t bannerMaxProgress_ = 80;
    std::int32_t bannerAppearTime_ = 1;
    std::int32_t bannerDisplayDuration_ = 3;
    std::int32_t bannerMinRouteLength_ = 90000;
    std::uint32_t bannerShownTick_ = 0;
    int bannerState_ = kBannerUndecided;
};

}  // namespace device
