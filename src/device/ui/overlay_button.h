#pragma once
// A small child window that hosts one skinned button or check box, so that
// the control can stand above another child window of a page, such as the
// map window. It takes its control from a skin page of its own, sizes itself
// to it and sits at a distance from the bottom of its parent.

#include "base/text/cp_string.h"
#include "device/ui/control_owner.h"
#include "device/ui/page.h"
#include "platform/window/window.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace device {

/// What the map's overlay buttons do in the application around them.
class CPOverlayActions {
public:
    virtual ~CPOverlayActions() = default;
    /// Volume: flips the mute flag of the sound-volume page, sets the system volume and saves both.
    virtual void toggleMute() {}
    virtual bool isDemoDriveRunning() { return false; }
    /// Stops the demonstration drive through the GPS set-up page.
    virtual void stopDemoDrive() {}
    /// Resets the navigation controller's route, stops the voice prompts and resets the announcements.
    virtual void resetGuidance() {}
    /// Flat or perspective map.
    virtual void toggle3DView() {}
    /// The owning map page's menu.
    virtual void openMapMenu() {}
};

class CPVASButton : public platform::Window, public CPControlOwner {
public:
    enum : std::int32_t { kVolume = 3, kLocalization = 4, kView3D = 5, kMenu = 6 };
    /// Runs on every tap with the owning page and the argument 0.
    using Callback = std::function<void(CPQVPage* owner, int argument)>;

    explicit CPVASButton(CPQVPage* owner = nullptr, CPOverlayActions* actions = nullptr);
    ~CPVASButton() override;

    /// Stores the names and the id and creates the 1 x 1 child window "VASButton".
    bool create(platform::Window* parent, const char16_t* skinPageName, const char16_t* controlName, std::int32_t id);
    /// Splits "page;control" at its first ';'.
    void setSkinNames(const char16_t* text);
    /// Makes the hosted control from the skin (a Button or a CheckBox).
    void bindSkin();
    /// Moves the window to the control's skin x and to its skin y from the parent's bottom.
    void placeAtBottom(std::int32_t margin, std::int32_t parentBottom);
    /// Reads the skin's place again for a parent of `parent` size (the skin's page size stands for it while the
    /// place is worked out), so that a button kept to the right edge stays within a narrower parent; then as
    /// `placeAtBottom`.
    void placeWithin(std::int32_t margin, const platform::Size& parent);
    void setCallback(Callback callback) { callback_ = std::move(callback); }

    CPControl* getHostedControl() const { return hosted_.get(); }
    const base::CPString& getSkinName() const { return skinName_; }
    const base::CPString& getControlName() const { return controlName_; }
    std::int32_t getId() const { return id_; }

    platform::Window* getWindow() override { return this; }
    CPPageBackground* getBackground() override { return nullptr; }
    void onControlEvent(const SPControlEvent& event) override { handlers_.dispatch(event); }
    void clearEventHandlers() override { handlers_.clear(); }

    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

private:
    void onTap(const SPControlEvent& event);
    /// Shapes the window to the picture's first frame without the parts in its key colour.
    void takeShapeFromPicture(const char16_t* imageName, platform::Color key);

    CPQVPage* owner_;
    CPOverlayActions defaultActions_;
    CPOverlayActions* actions_;
    Callback callback_;
    std::unique_ptr<CPControl> hosted_;
    base::CPString skinName_;
    base::CPString controlName_;
    std::int32_t id_ = -1;
    std::int32_t skinX_ = 0;
    std::int32_t skinY_ = 0;
    CPEventHandlers handlers_;
};

}  // namespace device
