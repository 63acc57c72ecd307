/*
 * Follows one calculation through the calculator's callbacks. The start stage notes the tick and
 * shows the page with the display type as its state, which activation turns into title, picture
 * and road list. Progress messages then set the stage text, move the bar and step the banner from
 * undecided to shown to done. The end stage turns the noted tick into a duration, may start the
 * demonstration drive, and unwinds the page stack. The controls exist between their creation and
 * deletion, so the methods that callbacks reach check for them first.
 */
#include "device/app/pages/calc_route_page.h"

#include <algorithm>

#include "config/settings_loader.h"
#include "config/translation.h"
#include "device/app/app_pages.h"
#include "device/app/gps_tracker.h"
#include "device/app/main_frame.h"
#include "device/app/navigation_controller.h"
#include "device/app/route_access.h"
#include "device/services/device_power.h"
#include "device/ui/page_view.h"
#include "platform/os/clock.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

constexpr int kMapPageId = 0;
constexpr int kMapRouteOverview = 4;
constexpr int kRoutePictures = 6;
constexpr std::int32_t kProgressRange = 1000;
/// The bar moves only by this many per mille, or with a new stage text.
constexpr int kProgressStep = 50;

// Road classes and stages that the page names.
constexpr int kClassMotorway = 1;
constexpr int kClassExpress = 8;
constexpr int kClassGround = 14;
constexpr int kStageWarnings = 7;
constexpr int kStageInformation = 8;

CQVView* view() { return CQVView::s_pView; }

base::CPString translated(const char16_t* key) { return base::CPString(kernel::translate(key)); }

/// "ShowCalculateTime" of the user's route settings.
bool showCalculateTime() {
    kernel::CPSettingsLoader loader;
    // A key that can't be opened, a value that can't be read and a value other than 1 all mean
    // that the time is not shown.
    if (base::failed(loader.openSettings(base::kHKeyCurrentUser, u"Wendar\\Route", base::kKeyRead))) return false;
    std::uint32_t value = 0;
    const bool read = base::succeeded(loader.readDWord(value, u"ShowCalculateTime"));
    base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
    return read && value == 1;
}

}  // namespace

CPCalcRoutePg::CPCalcRoutePg() { setSkinPageName(u"CalcRoute"); }

CPCalcRoutePg::~CPCalcRoutePg() {
    // The controls go with this object, before the page base lets go of the rest.
    clearEventHandlers();
    const CPControl* mine[] = {progress_.get(), title_.get(), setting_.get(),
                               stage_.get(),    image_.get(), banner_.get()};
    // Walks from the end, so that taking out an entry does not shift those still to be visited.
    for (int i = static_cast<int>(getControls().size()) - 1; i >= 0; --i)
        if (std::find(std::begin(mine), std::end(mine), getControls()[static_cast<std::size_t>(i)]) != std::end(mine))
            removeControlAt(i);
}

void CPCalcRoutePg::createControls() {
    progress_ = std::make_unique<CPProgressBar>();
    title_ = std::make_unique<CPStatic>();
    setting_ = std::make_unique<CPStatic>();
    stage_ = std::make_unique<CPStatic>();
    image_ = std::make_unique<CPImage>();
    banner_ = std::make_unique<CPImage>();
    const std::pair<CPControl*, const char16_t*> controls[] = {
        {progress_.get(), u"Progress"}, {title_.get(), u"PageTitle"},  {setting_.get(), u"RouteSetting"},
        {stage_.get(), u"RouteStage"},  {image_.get(), u"RouteImage"}, {banner_.get(), u"RouteBanner"}};
    for (const auto& [control, name] : controls) {
        control->setName(name);
        addControl(control);
    }
    image_->setFrameCount(kRoutePictures);
    banner_->setVisible(false);
    // Read once, when the controls are created. Without a calculator the members keep their
    // initial values: 80 per cent, 1 second, 3 seconds and 90000 metres.
    if (CalculatorPtr calc = currentCalculator()) {
        const routing::CPRouteCalculatorAppConfig& settings = calc->getRouteSettings();
        bannerMaxProgress_ = settings.m_bannerMaxProgress;
        bannerAppearTime_ = settings.m_bannerAppearTime;
        bannerDisplayDuration_ = settings.m_bannerDisplayDuration;
        bannerMinRouteLength_ = settings.m_bannerMinRouteLength;
    }
}

void CPCalcRoutePg::deleteControls() {
    // The base goes first, while the controls that were added to it still exist; the owning
    // pointers free them afterwards.
    CPQVPage::deleteControls();
    progress_.reset();
    title_.reset();
    setting_.reset();
    stage_.reset();
    image_.reset();
    banner_.reset();
}

// The two numberings differ, so a route type must not be used as a display type: route type 0
// becomes kTerrain, which is 4. A type without a case of its own is shown as the fastest route.
int CPCalcRoutePg::displayTypeOf(int routeType) {
    switch (routeType) {
    case 0:
        return kTerrain;
    case 1:
        return kShortest;
    case routing::kRouteTypePedestrian:
        return kByFoot;
    case routing::kRouteTypeBlended:
        return kOptimal;
    case routing::kRouteTypeBicycle:
        return kBicycle;
    case routing::kRouteTypeStraightLine:
        return kCrossCountry;
    default:
        return kFastest;
    }
}

base::CPString CPCalcRoutePg::ignoredRoadsText() const {
    std::u16string text = kernel::translate(u"RTC_ROUTE_IGNORED_ROAD_TYPES");
    text += u"\r\n";
    CalculatorPtr calc = currentCalculator();
    std::u16string ignored;
    // The calculator's flags say what is allowed, so the callers negate them. The comma goes in
    // only before a second or later entry.
    auto add = [&ignored](bool left, const char16_t* key) {
        if (!left) return;
        if (!ignored.empty()) ignored += u", ";
        ignored += kernel::translate(key);
    };
    if (calc) {
        add(!calc->getOptionClassFlag(kClassMotorway), u"RTC_ROUTE_IGNORED_HIGHWAYS");
        add(!calc->getRouteSettings().m_useTollRoads, u"RTC_ROUTE_IGNORED_TOLLROADS");
        add(!calc->getOptionClassFlag(kClassExpress), u"RTC_ROUTE_IGNORED_EXPRESS");
        add(!calc->getOptionClassFlag(kClassGround), u"RTC_ROUTE_IGNORED_GROUND");
        add(!calc->areFlaggedLinksAllowed(), u"RTC_ROUTE_IGNORED_RESTRICTED");
    }
    // Also the text when there is no calculator, as nothing was added to the list then.
    text += ignored.empty() ? std::u16string(kernel::translate(u"RTC_ROUTE_NO_IGNORED")) : ignored;
    return base::CPString(text.c_str());
}

int CPCalcRoutePg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    static constexpr const char16_t* kTitles[] = {
        u"RTC_CALCULATING_ROUTE_FASTEST", u"RTC_CALCULATING_ROUTE_SHORTEST", u"RTC_CALCULATING_ROUTE_BYFOOT",
        u"RTC_CALCULATING_ROUTE_OPTIMAL", u"RTC_CALCULATING_ROUTE_TERRAIN",  u"RTC_CALCULATING_ROUTE_CROSS_COUNTRY",
        u"RTC_CALCULATING_ROUTE_BICYCLE"};
    // The clamp keeps the type within the seven titles, which stand in the order of DisplayType.
    // Without a page state the page's own state is used.
    const int type = std::clamp<int>(pageState ? pageState->stateIndex : getState(), 0, kBicycle);
    if (title_) {
        title_->setText(kTitles[type]);
        // There are six pictures for seven types, so the bicycle, type 6, shares frame 5 with the
        // cross-country route.
        image_->setFrame(std::min(type, kRoutePictures - 1));
        // The road list is left empty for routes on foot, across country and by bicycle.
        const bool withRoads = type != kByFoot && type != kCrossCountry && type != kBicycle;
        setting_->setText(withRoads ? ignoredRoadsText().getTextPtr() : u"");
    }
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    // The base shows every control; the banner waits for its moment.
    if (banner_ && bannerState_ != kBannerShown) banner_->setVisible(false);
    // The calculation holds the main thread, so the page is painted here instead of waiting for
    // the message loop.
    updateWindow();
    return result;
}

// ---- the calculator's progress

void CPCalcRoutePg::onCalculationState(const routing::SPRouteCalcProgress& progress) {
    if (progress.stage == routing::kStageStart) onCalculationStart();
    if (progress.stage == routing::kStageEnd) onCalculationEnd();
}

void CPCalcRoutePg::onCalculationStart() {
    startTick_ = platform::tickCount();
    // Every calculation decides anew about the banner, whatever the last one ended with.
    bannerState_ = kBannerUndecided;
    CalculatorPtr calc = currentCalculator();
    // Without a calculator the quickest route type stands in.
    const int type = displayTypeOf(calc ? calc->getRouteSettings().m_optimizationType : routing::kRouteTypeQuickest);
    if (view()) view()->showPage(kCalcRoutePageId, type, this, 0);
    setProgress(0);
}

base::CPString CPCalcRoutePg::stageText(const routing::SPRouteCalcProgress& progress) const {
    switch (progress.stage) {
    case routing::kStageStraightLine:
        return translated(u"RTC_ROUTE_PREPARING");
    case routing::kStageOrdering:
        return translated(u"RTC_OPTIMALIZING_ROUTE_POINTS");
    case routing::kStageLegSearch: {
        // With a single leg there are no stops worth naming, so the plain text is used.
        if (progress.lastLeg == 0) return translated(u"RTC_CALCULATING_ROUTE");
        base::CPString text;
        // Legs count from 0 and the user's points from 1: legFrom 0 and legTo 1 are shown as 1 and
        // 2.
        text.format(kernel::translate(u"RTC_CALCULATING_ROUTE_BETWEEN_%D_%D"), progress.legFrom + 1,
                    progress.legTo + 1);
        return text;
    }
    case routing::kStageDirections:
        return translated(u"RTC_ROUTE_GENERATING_DIRECTIONS");
    case kStageWarnings:
        return translated(u"RTC_ROUTE_PREPARING_WARNINGS");
    case kStageInformation:
        return translated(u"RTC_ROUTE_PREPARING_INFORMATIONS");
    case kStageTraceGeneration:
        return translated(u"RTC_CIS_TRACE_GENERATION");
    default:
        // An empty text makes onProgress pass over the stage.
        return {};
    }
}

void CPCalcRoutePg::decideBanner(const routing::SPRouteCalcProgress& progress) {
    const int legs = progress.lastLeg + 1;
    // Finished legs count 100 each and the current one its own share. With lastLeg 2, legFrom 1
    // and perMille 500 this is (100 + 50) / 3, so 50 per cent.
    const int percent = (progress.legFrom * 100 + progress.perMille / 10) / legs;
    const std::uint32_t now = platform::tickCount();
    // The unsigned difference stays right when the tick counter wraps. Parts of a second are
    // dropped, so 999 ms count as 0.
    const std::uint32_t elapsed = (now - startTick_) / 1000;
    if (bannerState_ == kBannerUndecided) {
        if (elapsed < static_cast<std::uint32_t>(bannerAppearTime_)) return;
        // Decided once, at the first message after the appear time. With a limit of 80, a
        // calculation at 30 per cent gets the banner, while one at 80 or more goes straight to
        // done.
        if (percent < bannerMaxProgress_) {
            showBanner(true);
            bannerShownTick_ = now;
            bannerState_ = kBannerShown;
        } else {
            bannerState_ = kBannerDone;
        }
    } else if (bannerState_ == kBannerShown &&
               (now - bannerShownTick_) / 1000 >= static_cast<std::uint32_t>(bannerDisplayDuration_)) {
        // There is no timer: the banner goes with the first leg search message after its time is
        // up, or when the directions stage begins.
        showBanner(false);
        bannerState_ = kBannerDone;
    }
}

void CPCalcRoutePg::onProgress(const routing::SPRouteCalcProgress& progress) {
    const base::CPString text = stageText(progress);
    if (text.isEmpty() || !stage_) return;
    switch (progress.stage) {
    case routing::kStageStraightLine:
        // A route below the minimum length is marked done before the leg search, so decideBanner
        // leaves it alone.
        if (progress.value < static_cast<float>(bannerMinRouteLength_)) bannerState_ = kBannerDone;
        break;
    case routing::kStageLegSearch:
        if (progress.mode != routing::kRouteTypePedestrian && progress.mode != routing::kRouteTypeStraightLine)
            decideBanner(progress);
        break;
    case routing::kStageDirections:
        // The banner may still be up if the search ended before its display time ran out.
        if (bannerState_ == kBannerShown) showBanner(false);
        bannerState_ = kBannerDone;
        break;
    default:
        break;
    }
    // Compared before setText replaces the old text, or no change would ever be seen.
    const bool newText = text != stage_->getText();
    stage_->setText(text.getTextPtr());
    // After 120 per mille, a message with 160 leaves the bar alone and one with 170 moves it.
    if (progress.perMille - shownPerMille_ >= kProgressStep || newText) {
        setProgress(progress.perMille);
        systemIdleTimerReset();  // a long calculation must not let the device suspend under it
        shownPerMille_ = progress.perMille;
        invalidateRect(nullptr, false);
    }
    updateWindow();
}

// Fractions of the chosen unit are dropped: 999 gives "999ms", 59999 gives "59s", 125000 gives
// "2min05s" and 120000 gives "2min".
base::CPString CPCalcRoutePg::formatCalculationTime(std::uint32_t ms) {
    base::CPString text;
    const std::uint32_t seconds = ms / 1000;
    if (ms < 1000)
        text.format(u"Czas liczenia trasy: %d%s", static_cast<int>(ms), u"ms");
    else if (seconds < 60)
        text.format(u"Czas liczenia trasy: %d%s", static_cast<int>(seconds), u"s");
    else if (seconds % 60 != 0)
        text.format(u"Czas liczenia trasy: %dmin%02ds", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
    else
        text.format(u"Czas liczenia trasy: %d%s", static_cast<int>(seconds / 60), u"min");
    return text;
}

void CPCalcRoutePg::onCalculationEnd() {
    // The member changes its meaning here, from start tick to duration. It is taken before the
    // message box, so the time that box stays open is not counted.
    startTick_ = platform::tickCount() - startTick_;
    if (showCalculateTime()) platform::messageBox(view(), formatCalculationTime(startTick_).getTextPtr(), u"Wendar", 0);
    CPNavigationController* controller = CPNavigationController::peekInstance();
    // The drive needs both the request and a valid route; otherwise the page just closes with flag
    // 0.
    if (controller && controller->getDemonstrationFlag() && controller->isRouteValid()) {
        CPGPSTracker::getInstance().startDemoDrive(this);
        close(1);
        // Shown after close has unwound the stack, so the map overview comes up on top of what is
        // left.
        if (view()) view()->showPage(kMapPageId, kMapRouteOverview, nullptr, 0);
    } else {
        close(0);
    }
}

void CPCalcRoutePg::setProgress(int perMille) {
    if (!progress_) return;
    // The range is set each time before the position, so that the position is read as per mille.
    progress_->setRange(kProgressRange);
    progress_->setPos(perMille);
}

bool CPCalcRoutePg::hasBanner() const { return banner_ && !banner_->getImageName().isEmpty(); }

void CPCalcRoutePg::showBanner(bool show) {
    // Without a banner picture nothing is swapped and the route picture stays visible, though
    // bannerState_ still runs through its steps.
    if (!hasBanner()) return;
    banner_->setVisible(show);
    // The banner and the route picture take turns: one is hidden whenever the other is shown.
    image_->setVisible(!show);
    banner_->invalidate();
    image_->invalidate();
    invalidateRect(nullptr, true);
}

void CPCalcRoutePg::close(int flag) {
    CQVView* v = view();
    // Does nothing unless this page is on top, so pages opened over it are not taken off.
    if (!v || !v->getCurrentEntry() || v->getCurrentEntry()->page != this) return;
    for (;;) {
        CPPageStackEntry* top = v->getCurrentEntry();
        const int id = v->getPageId(top->page);
        // The map, the startup page and the itinerary end the unwinding and stay on the stack.
        if (id == kMapPageId || id == kStartupPageId || id == kItineraryPageId) return;
        if (id == kMenuRouteOptionsPageId) {
            // The route options menu ends it too. If an itinerary lies anywhere below the menu,
            // the map overview is shown; otherwise the menu stays in front.
            for (CPPageStackEntry* older = top->previous; older; older = older->previous)
                if (v->getPageId(older->page) == kItineraryPageId) {
                    v->showPage(kMapPageId, kMapRouteOverview, nullptr, 0);
                    break;
                }
            return;
        }
        // Getting the same entry back means that no page was left, and going on would loop for
        // ever.
        if (v->back(flag) == top) return;
    }
}

}  // namespace device
