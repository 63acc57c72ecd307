/*
 * Owns the controls that lie over the map and fills them from the navigation data. The constructor
 * puts them on the page hidden, layoutPanel decides which are shown for a page state, and update
 * writes the texts and frames. The navigation and position states each have a panel that is either
 * expanded to all its fields or collapsed to the one custom field, and a tap switches between the
 * two. The panel's customKind, set by onTap, tells update and refreshClock what the custom field
 * shows. During a replay a selector also sets the replay speed on the GPS manager.
 */
#include "device/app/pages/map_dashboard.h"

#include <algorithm>

#include "config/translation.h"
#include "device/app/navigation_controller.h"
#include "device/services/gps_manager.h"
#include "platform/os/clock.h"

namespace device {

namespace {

/// The skin names of the fields, by kind; the clock has no field of its own.
constexpr const char16_t* kFieldNames[CPMapDashboard::kKindCount] = {
    nullptr,     u"DistToManeuver", u"DistToDest",   u"DistTravelled", u"TimeToDest", u"ArrivalTime",
    u"Velocity", u"MaxVelocity",    u"MeanVelocity", u"Latitude",      u"Longitude",
};
// The order must match replaySpeedOf, which computes the speed from the position and never reads
// these texts.
constexpr const char16_t* kReplaySpeedTexts[CPMapDashboard::kReplaySpeedCount] = {
    u"x -64", u"x -32", u"x -16", u"x -8", u"x -4", u"x -2", u"x -1", u"x 0",
    u"x 1",   u"x 2",   u"x 4",   u"x 8",  u"x 16", u"x 32", u"x 64",
};
/// The first report with a fix waits this long before the day and night check, so that the clock has the fix's time.
constexpr std::uint32_t kFirstFixDelayMs = 100;

template <typename T>
std::unique_ptr<T> named(const char16_t* name) {
    auto control = std::make_unique<T>();
    control->setName(name);
    return control;
}

}  // namespace

// The page is kept by reference and used again in the destructor, so it must outlive the
// dashboard.
CPMapDashboard::CPMapDashboard(CPQVPage& page) : page_(page) {
    street_ = named<CPStatic>(u"NextStreet");
    signal_ = named<CPImage>(u"GPSStrength");
    signal_->setFrameCount(kSignalFrames);
    roll_ = named<CPImage>(u"RollPanel");
    roll_->setFrameCount(2);
    custom_ = named<CPStatic>(u"Custom");
    replaySpeed_ = named<CPSpinButton>(u"GPSSpeed");
    manoeuvreBack_ = named<CPImage>(u"ManeuverBk");
    manoeuvre_ = named<CPDirectionArrow>(u"Maneuver");
    manoeuvre_->setFrameCount(kManeuverFrames);
    // The clock's slot in fields_ stays null, so loops over the fields start at kClock + 1.
    for (int kind = kClock + 1; kind < kKindCount; ++kind) fields_[kind] = named<CPStatic>(kFieldNames[kind]);
    progress_ = named<CPProgressBar>(u"RouteProgress");
    fill_ = named<CPStatic>(u"Fill");
    // Has to wait until every control is made, since controls() hands out their raw pointers.
    for (CPControl* control : controls()) page_.addControl(control);

    CPEventHandlers& handlers = page_.eventHandlers();
    const auto tapOn = [this](int kind) {
        // The kind is fixed when connecting, but the page state is read at the tap, so one handler
        // serves both panels.
        return [this, kind](const SPControlEvent&) { onTap(kind, page_.getState()); };
    };
    // The roll button and the custom field count as the clock, so collapsing through either leaves
    // the time in the custom field.
    handlers.connect(roll_.get(), kEventStylusUp, tapOn(kClock));
    handlers.connect(custom_.get(), kEventStylusUp, tapOn(kClock));
    for (int kind = kClock + 1; kind < kKindCount; ++kind)
        handlers.connect(fields_[kind].get(), kEventStylusUp, tapOn(kind));
    for (const char16_t* text : kReplaySpeedTexts) replaySpeed_->addItem(text);
    replaySpeed_->setValue(kNormalReplaySpeed);
    handlers.connect(replaySpeed_.get(), kEventStylusUp, [this](const SPControlEvent&) {
        CPGPSManager::getInstance().setReplaySpeed(replaySpeedOf(replaySpeed_->getValue()));
    });
    hide();
}

// Steps are powers of two on both sides of a stop. With kNormalReplaySpeed at 8, the place of "x
// 1", index 7 gives 0, 8 gives 1, 14 gives 1 << 6 = 64, 6 gives -1 and 0 gives -(1 << 6) = -64.
// The index must be one of the selector's, or the shift goes out of range.
std::int32_t CPMapDashboard::replaySpeedOf(int index) {
    if (index == kNormalReplaySpeed - 1) return 0;
    if (index >= kNormalReplaySpeed) return std::int32_t{1} << (index - kNormalReplaySpeed);
    return -(std::int32_t{1} << (kNormalReplaySpeed - 2 - index));
}

// The inverse by search; a speed that is no step, such as 3, gives -1, and layoutPanel then leaves
// the selector alone.
int CPMapDashboard::replaySpeedIndex(std::int32_t speed) {
    for (int index = 0; index < kReplaySpeedCount; ++index)
        if (replaySpeedOf(index) == speed) return index;
    return -1;
}

// Any state other than kPositionState gets the navigation members. Both sets share the fill, which
// lies in either panel.
std::vector<CPControl*> CPMapDashboard::panelMembers(int state) const {
    if (state == kPositionState)
        return {fields_[kLongitude].get(), fields_[kLatitude].get(), fields_[kVelocity].get(),
                fields_[kDistTravelled].get(), fill_.get()};
    return {manoeuvreBack_.get(),
            manoeuvre_.get(),
            fields_[kDistToManeuver].get(),
            fields_[kDistToDest].get(),
            fields_[kTimeToDest].get(),
            fields_[kArrivalTime].get(),
            fields_[kMeanVelocity].get(),
            progress_.get(),
            fill_.get()};
}

// The handlers capture this object, so they are disconnected before it goes. A control may already
// be off the page, hence the search, and its position is looked up anew each time because every
// removal shifts the later ones.
CPMapDashboard::~CPMapDashboard() {
    for (CPControl* control : controls()) {
        page_.eventHandlers().disconnect(control);
        const std::vector<CPControl*>& onPage = page_.getControls();
        const auto found = std::find(onPage.begin(), onPage.end(), control);
        if (found != onPage.end()) page_.removeControlAt(static_cast<int>(found - onPage.begin()));
    }
}

std::vector<CPControl*> CPMapDashboard::controls() const {
    std::vector<CPControl*> all{street_.get(),        signal_.get(),    roll_.get(),     custom_.get(),
                                manoeuvreBack_.get(), manoeuvre_.get(), progress_.get(), fill_.get()};
    for (int kind = kClock + 1; kind < kKindCount; ++kind) all.push_back(fields_[kind].get());
    // Last, so that it is drawn over the field that it may share its place with.
    all.push_back(replaySpeed_.get());
    return all;
}

void CPMapDashboard::hide() {
    for (CPControl* control : controls()) control->setVisible(false);
}

void CPMapDashboard::layoutPanel(int state) {
    // Hiding everything first clears away the members of the other state's panel, which the lines
    // below don't touch.
    hide();
    const SPPanel& shown = panel(state);
    CPGPSManager& gps = CPGPSManager::getInstance();
    // The speed selector belongs to the replay and shows only while the receiver state is 1.
    replaySpeed_->setVisible(gps.getReceiverState() == 1);
    // The selector shows the speed the replay runs at, whoever set it last (a new demonstration drive, the help
    // page's multiplier).
    if (const int index = replaySpeedIndex(gps.getReplaySpeed()); index >= 0) replaySpeed_->setValue(index);
    for (CPControl* control :
         std::initializer_list<CPControl*>{street_.get(), signal_.get(), roll_.get(), custom_.get()})
        control->setVisible(true);
    roll_->setFrame(shown.expanded ? 0 : 1);
    for (CPControl* member : panelMembers(state)) member->setVisible(shown.expanded);
    page_.invalidateAllControls();
}

void CPMapDashboard::onTap(int kind, int state) {
    if (state == kNavigationState || state == kPositionState) {
        SPPanel& tapped = panel(state);
        // Must read expanded before it is flipped. Tapping the velocity field of an open panel
        // collapses it and keeps the velocity in the custom field; the next tap opens it again and
        // puts the clock back.
        tapped.customKind = tapped.expanded ? kind : kClock;
        tapped.expanded = !tapped.expanded;
        layoutPanel(state);
    }
    // Runs in every state, also when no panel was switched.
    if (relayout_) relayout_();
}

base::CPString CPMapDashboard::textOf(int kind, const SPNavigationInfo& info, bool& exceeded) const {
    // Cleared first, so that only the kinds that go through formatSpeed can report an excess.
    exceeded = false;
    switch (kind) {
    case kDistToManeuver:
        return info.formatDistanceToManoeuvre();
    case kDistToDest:
        return info.formatDistanceToDestination();
    case kDistTravelled:
        return info.formatTripDistance();
    case kTimeToDest:
        return info.formatTimeToDestination();
    case kArrivalTime:
        return info.formatArrivalTime();
    case kVelocity:
    case kMeanVelocity:
        return info.formatSpeed(&exceeded);
    case kMaxVelocity:
        return info.formatMaxSpeed();
    case kLatitude:
        return info.formatLatitude();
    case kLongitude:
        return info.formatLongitude();
    default:
        return info.formatClock();
    }
}

void CPMapDashboard::showText(CPStatic& control, int kind, const SPNavigationInfo& info) {
    bool exceeded = false;
    const base::CPString text = textOf(kind, info, exceeded);
    // The colour is set on every call because the custom field changes its kind: red left from a
    // speed would otherwise stay on a clock or a distance.
    if (exceeded)
        control.setTextColor(speedExceeded_);
    else
        control.restoreTextColor();
    control.setText(text);
}

void CPMapDashboard::updateManoeuvre(const SPNavigationInfo& info) {
    // Reset on each update, since only the roundabout branch sets it and a later plain manoeuvre
    // would keep the mark.
    manoeuvre_->setRoundaboutExit(false);
    std::int32_t frame = kNoFixFrame;
    if (info.fixValid) {
        // Without routing, frame 0 is turned by the heading difference; the other frames are
        // picked by icon number.
        if (info.noRouting) {
            frame = 0;
            manoeuvre_->setAngle(info.headingDifference);
        } else if (info.roundaboutIcon < 0) {
            frame = info.manoeuvreIcon < 0 ? kNoFixFrame : info.manoeuvreIcon;
        } else {
            // Roundabout frames follow from kRoundaboutFrames on, so icon 2 is frame
            // kRoundaboutFrames + 2.
            frame = kRoundaboutFrames + info.roundaboutIcon;
            manoeuvre_->setRoundaboutExit(info.nextManoeuvreAttribute != 0);
        }
    }
    // Comes last because it overrides the choice above, even without a fix.
    if (info.calculating) frame = info.manoeuvreIcon;
    manoeuvre_->setFrame(frame);
}

// Keeps the clock running between updates. It acts only while the custom field shows the clock,
// and an unchanged text causes no redraw.
void CPMapDashboard::refreshClock(int state) {
    if (state != kNavigationState && state != kPositionState) return;
    if (panel(state).customKind != kClock || !custom_->isVisible()) return;
    const base::CPString now = SPNavigationInfo().formatClock();
    if (now == custom_->getText()) return;
    custom_->setText(now);
    page_.invalidateDirtyControls();
}

void CPMapDashboard::update(const SPNavigationInfo& info, int state) {
    // Happens once in the dashboard's life and holds up the caller for the wait. The flag is set
    // even when no callback is there, so a callback set later isn't called.
    if (info.fixValid && !firstFixHandled_) {
        platform::sleepMs(kFirstFixDelayMs);
        if (firstFix_) firstFix_();
        firstFixHandled_ = true;
    }
    if (info.fixValid) {
        base::CPString line = info.formatStreetText();
        const base::CPString place = info.formatPlaceText();
        // The comma appears only between two texts: a street alone or a place alone stands without
        // it.
        if (!line.isEmpty() && !place.isEmpty()) line += u", ";
        line += place;
        street_->setText(line);
        // Without a valid route the bar keeps its last position. The cast cuts off decimals, so a
        // progress of 0.996 shows 99, while arrival sets 100 whatever the progress says.
        if (const CPNavigationController* controller = CPNavigationController::peekInstance();
            controller && controller->isRouteValid())
            progress_->setPos(controller->isDestinationReached() ? 100
                                                                 : static_cast<std::int32_t>(info.progress * 100));
    } else {
        street_->setText(CPGPSManager::getInstance().isStarted() ? u"APP_GPS_SIGNAL_WAITING"
                                                                 : u"APP_GPS_RECEIVER_CLOSED");
    }
    signal_->setFrame(info.signalLevel);
    // Only the fields of the current panel get new texts; the others keep old ones, but
    // layoutPanel has them hidden.
    if (state == kNavigationState) {
        updateManoeuvre(info);
        for (int kind : {kDistToManeuver, kDistToDest, kTimeToDest, kArrivalTime, kMeanVelocity})
            showText(*fields_[kind], kind, info);
    } else if (state == kPositionState) {
        for (int kind : {kDistTravelled, kVelocity, kLatitude, kLongitude}) showText(*fields_[kind], kind, info);
    }
    // Written in both forms of the panel, as layoutPanel keeps the custom field visible in either.
    showText(*custom_, panel(state).customKind, info);
    page_.invalidateDirtyControls();
}

}  // namespace device
