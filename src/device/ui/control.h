#pragma once
// The base of every skinned control of a device page. A control is no window:
// it is a rectangle of its page's window, draws itself into the context its
// owner hands it and reports stylus and key input to that owner as events.

#include "base/text/cp_string.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/drawing_types.h"

#include <cstdint>

namespace device {

class CPControl;
class CPControlOwner;
class SPSkinControl;

/// Event codes carried by `SPControlEvent`.
enum : std::int32_t {
    kEventStylusUp = 0,
    kEventStylusDown = 1,
    kEventStylusMove = 2,
    kEventChar = 3,
    kEventKeyDown = 4,
    kEventKeyUp = 5,
    kEventDoubleTap = 6,
    kEventLongPress = 7,
    kEventWheel = 8,
};

/// One event of a control, valid only during the owner's handling of it.
/// x and y are stylus positions in window coordinates; y is the notch count
/// of a wheel event; key is the character or virtual key of codes 3 to 5.
struct SPControlEvent {
    CPControl* sender = nullptr;
    std::int32_t id = 0;
    std::int32_t code = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    char16_t key = 0;
};

class CPControl {
public:
    CPControl();
    virtual ~CPControl();
    CPControl(const CPControl&) = delete;
    CPControl& operator=(const CPControl&) = delete;

    virtual void applySkin(const SPSkinControl* entry);
    virtual void reset();
    virtual void readSkinGeometry();
    virtual void onLButtonDown(std::int32_t x, std::int32_t y);
    virtual void onLButtonUp(std::int32_t x, std::int32_t y);
    virtual void onMouseMove(std::int32_t x, std::int32_t y);
    virtual void onChar(char16_t ch);
    virtual void onKeyDown(std::uint32_t key);
    virtual void onKeyUp(std::uint32_t key);
    virtual void onMouseWheel(std::int32_t notches);
    /// Strictly inside the rectangle shrunk by margin on every side.
    virtual bool hitTest(std::int32_t px, std::int32_t py, std::int32_t margin) const;
    virtual void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush);
    virtual void setRect(const platform::Rect& rect);
    /// Replaces the dirty rectangle (no union).
    virtual void invalidateRect(const platform::Rect& rect);
    virtual void invalidate();
    virtual bool getDirtyRect(platform::Rect& out) const;
    virtual void onHide();
    virtual void onShow(platform::DeviceContext* dc);

    std::int32_t getX() const { return x_; }
    std::int32_t getY() const { return y_; }
    std::int32_t getWidth() const { return cx_; }
    std::int32_t getHeight() const { return cy_; }
    platform::Rect getRect() const { return {x_, y_, x_ + cx_, y_ + cy_}; }
    const SPSkinControl* getSkinEntry() const { return skin_; }
    bool isShown() const { return shown_; }
    bool isSkinned() const { return skinned_; }
    std::int32_t getId() const { return id_; }
    void setId(std::int32_t id) { id_ = id; }
    const base::CPString& getType() const { return type_; }
    const base::CPString& getName() const { return name_; }
    void setName(const char16_t* name) { name_ = name; }
    bool isVisible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    CPControlOwner* getOwner() const { return owner_; }
    void setOwner(CPControlOwner* owner) { owner_ = owner; }
    void clearDirty() { dirty_ = {}; }

    /// Shared by every control of every page, as the screen has one focus, one capture and one caret; only the main
    /// thread's pages use them.
    static CPControl* s_pFocused;
    static CPControl* s_pCapture;
    static bool s_bCaretShown;

protected:
    /// Hands an event with this control's id to the owner, when there is one.
    void raise(std::int32_t code, std::int32_t x = 0, std::int32_t y = 0, char16_t key = 0);
    bool isType(const char16_t* type) const;

    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t cx_ = 0;
    std::int32_t cy_ = 0;
    const SPSkinControl* skin_ = nullptr;
    bool shown_ = false;
    std::int32_t id_ = -1;
    std::uint32_t lastUpTime_ = 0;  // tick count, ms
    std::int32_t lastUpX_ = -100;
    std::int32_t lastUpY_ = -100;
    std::uint32_t downTime_ = 0;  // tick count, ms
    base::CPString type_;
    base::CPString name_;
    bool visible_ = true;
    bool enabled_ = true;
    platform::Rect dirty_;
    bool skinned_ = false;
    CPControlOwner* owner_ = nullptr;
};

/// Shows a control that is not shown for one drawing, and hides it again after.
class CPTemporaryShow {
public:
    CPTemporaryShow(CPControl& control, platform::DeviceContext* dc);
    ~CPTemporaryShow();
    CPTemporaryShow(const CPTemporaryShow&) = delete;
    CPTemporaryShow& operator=(const CPTemporaryShow&) = delete;

private:
    CPControl& control_;
    bool shownHere_;
};

}  // namespace device
