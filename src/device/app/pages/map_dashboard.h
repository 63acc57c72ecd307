#pragma once
// The dashboard of the map page: the skinned fields laid over the map during navigation (state 2) and in the
// position view (state 3). Each state has a panel that a tap rolls up into one field of the driver's choice (the
// custom field) and rolls out again; every report of the navigation info provider refreshes the fields.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "device/app/navigation_info.h"
#include "device/app/pages/direction_arrow.h"
#include "device/ui/image_controls.h"
#include "device/ui/page.h"
#include "device/ui/spin_button.h"
#include "device/ui/text_controls.h"

namespace device {

class CPMapDashboard {
public:
    /// The fields that the custom field can show, by the kind number of their control.
    enum Kind : int {
        kClock = 0,
        kDistToManeuver = 1,
        kDistToDest = 2,
        kDistTravelled = 3,
        kTimeToDest = 4,
        kArrivalTime = 5,
        kVelocity = 6,
        kMaxVelocity = 7,
        kMeanVelocity = 8,
        kLatitude = 9,
        kLongitude = 10,
        kKindCount = 11,
    };
    static constexpr int kNavigationState = 2;
    static constexpr int kPositionState = 3;
    static constexpr std::int32_t kManeuverFrames = 36;
    static constexpr std::int32_t kNoFixFrame = 3;
    static constexpr std::int32_t kRoundaboutFrames = 17;
    static constexpr std::int32_t kSignalFrames = 5;
    /// The replay speeds offered, "x -64" to "x 64"; "x 1" is chosen at first.
    static constexpr int kReplaySpeedCount = 15;
    static constexpr int kNormalReplaySpeed = 8;

    /// Makes the controls and adds them to the page, with their tap handlers.
    explicit CPMapDashboard(CPQVPage& page);
    /// Takes the controls and their handlers off the page again.
    ~CPMapDashboard();
    CPMapDashboard(const CPMapDashboard&) = delete;
    CPMapDashboard& operator=(const CPMapDashboard&) = delete;

    /// Shows the controls of a state's panel (expanded or rolled up) and hides the other state's.
    void layoutPanel(int state);
    /// Hides every control of the dashboard (the browsing states and the route overview).
    void hide();
    /// Fills the fields from a report, for the page's state.
    void update(const SPNavigationInfo& info, int state);
    /// Brings the clock of the custom field to the time of day, so that it goes on between reports (there are none
    /// without a receiver, nor while a replay stands still); repaints only when the minute changed.
    void refreshClock(int state);
    /// A tap on the roll-up control, the custom field or a field of `kind`, in `state`.
    void onTap(int kind, int state);
    /// The replay speed of an entry of the replay speed selector: 0 for "x 0", else a signed power of two.
    static std::int32_t replaySpeedOf(int index);
    /// The entry of the replay speed selector that gives `speed`; -1 for a speed the selector does not offer.
    static int replaySpeedIndex(std::int32_t speed);

    int getCustomKind(int state) const { return panel(state).customKind; }
    bool isExpanded(int state) const { return panel(state).expanded; }
    CPStatic* field(int kind) const { return kind > kClock && kind < kKindCount ? fields_[kind].get() : nullptr; }
    CPStatic& street() { return *street_; }
    CPStatic& custom() { return *custom_; }
    CPDirectionArrow& manoeuvre() { return *manoeuvre_; }
    CPImage& signal() { return *signal_; }
    CPProgressBar& progress() { return *progress_; }
    CPSpinButton& replaySpeed() { return *replaySpeed_; }
    void setSpeedExceededColour(platform::Color colour) { speedExceeded_ = colour; }
    /// Run once, at the first report with a valid fix (the page's day and night check).
    void setFirstFixHandler(std::function<void()> handler) { firstFix_ = std::move(handler); }
    /// Called after a tap changed the panel, so that the page lays the map out again.
    void setLayoutHandler(std::function<void()> handler) { relayout_ = std::move(handler); }

private:
    struct SPPanel {
        int customKind = kClock;
        bool expanded = true;
    };
    SPPanel& panel(int state) { return state == kPositionState ? position_ : navigation_; }
    const SPPanel& panel(int state) const { return state == kPositionState ? position_ : navigation_; }
    /// The text of a kind, and whether it is a speed above the limit.
    base::CPString textOf(int kind, const SPNavigationInfo& info, bool& exceeded) const;
    void showText(CPStatic& control, int kind, const SPNavigationInfo& info);
    void updateManoeuvre(const SPNavigationInfo& info);
    /// Every control of the dashboard.
    std::vector<CPControl*> controls() const;
    /// The controls of a state's panel that roll up.
    std::vector<CPControl*> panelMembers(int state) const;

    CPQVPage& page_;
    std::unique_ptr<CPStatic> street_;
    std::unique_ptr<CPImage> signal_;
    std::unique_ptr<CPImage> roll_;
    std::unique_ptr<CPStatic> custom_;
    std::unique_ptr<CPSpinButton> replaySpeed_;
    std::unique_ptr<CPImage> manoeuvreBack_;
    std::unique_ptr<CPDirectionArrow> manoeuvre_;
    std::array<std::unique_ptr<CPStatic>, kKindCount> fields_;
    std::unique_ptr<CPProgressBar> progress_;
    std::unique_ptr<CPStatic> fill_;
    SPPanel navigation_;
    SPPanel position_;
    bool firstFixHandled_ = false;
    platform::Color speedExceeded_ = platform::rgb(255, 0, 0);
    std::function<void()> firstFix_;
    std::function<void()> relayout_;
};

}  // namespace device
