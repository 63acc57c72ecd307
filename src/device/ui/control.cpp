#include "device/ui/control.h"

#include "device/ui/control_owner.h"
#include "device/ui/skin_access.h"
#include "platform/os/clock.h"

#include <cstdlib>
#include <string_view>

namespace device {

CPControl* CPControl::s_pFocused = nullptr;
CPControl* CPControl::s_pCapture = nullptr;
bool CPControl::s_bCaretShown = false;

namespace {
constexpr std::uint32_t kDoubleTapMs = 300;
constexpr std::uint32_t kLongPressMs = 1000;
constexpr std::int32_t kTapSlopHigh = 30;
constexpr std::int32_t kTapSlopLow = 15;
}  // namespace

CPControl::CPControl() : type_(u"Control"), name_(u"no-name") { CPControl::reset(); }

CPControl::~CPControl() {
    // A control that goes while it has the focus leaves no focus behind, not a dangling one.
    if (s_pFocused == this) s_pFocused = nullptr;
}

void CPControl::applySkin(const SPSkinControl* entry) {
    skin_ = entry;
    if (entry) {
        readSkinGeometry();
        skinned_ = true;
    }
}

void CPControl::reset() {
    if (shown_) onHide();
    visible_ = true;
    enabled_ = true;
    dirty_ = {};
    skinned_ = false;
    owner_ = nullptr;
    x_ = y_ = cx_ = cy_ = 0;
    skin_ = nullptr;
    id_ = -1;
    lastUpTime_ = 0;
    lastUpX_ = -100;
    lastUpY_ = -100;
}

void CPControl::readSkinGeometry() {
    if (!skin_) return;
    const platform::Point position = skin_->getPosition();
    const platform::Size size = skin_->getSize();
    x_ = position.x;
    y_ = position.y;
    cx_ = size.cx;
    cy_ = size.cy;
}

void CPControl::raise(std::int32_t code, std::int32_t x, std::int32_t y, char16_t key) {
    if (!owner_) return;
    SPControlEvent event;
    event.sender = this;
    event.id = id_;
    event.code = code;
    event.x = x;
    event.y = y;
    event.key = key;
    owner_->onControlEvent(event);
}

bool CPControl::isType(const char16_t* type) const {
    return std::u16string_view(static_cast<const char16_t*>(type_)) == std::u16string_view(type);
}

void CPControl::onLButtonDown(std::int32_t x, std::int32_t y) {
    downTime_ = platform::tickCount();
    raise(kEventStylusDown, x, y);
}

void CPControl::onLButtonUp(std::int32_t x, std::int32_t y) {
    const std::uint32_t now = platform::tickCount();
    if (!owner_) return;
    raise(kEventStylusUp, x, y);
    if (now - lastUpTime_ < kDoubleTapMs) {
        const std::int32_t slop = isHighResolution() ? kTapSlopHigh : kTapSlopLow;
        if (std::abs(lastUpX_ - x) < slop && std::abs(lastUpY_ - y) < slop) raise(kEventDoubleTap, x, y);
    } else if (now - downTime_ > kLongPressMs) {
        raise(kEventLongPress, x, y);
    }
    lastUpTime_ = now;
    lastUpX_ = x;
    lastUpY_ = y;
}

void CPControl::onMouseMove(std::int32_t x, std::int32_t y) { raise(kEventStylusMove, x, y); }

void CPControl::onChar(char16_t ch) {
    if (s_pFocused == this) raise(kEventChar, 0, 0, ch);
}

void CPControl::onKeyDown(std::uint32_t key) {
    if (s_pFocused == this) raise(kEventKeyDown, 0, 0, static_cast<char16_t>(key));
}

void CPControl::onKeyUp(std::uint32_t key) {
    if (s_pFocused == this) raise(kEventKeyUp, 0, 0, static_cast<char16_t>(key));
}

void CPControl::onMouseWheel(std::int32_t notches) {
    if (s_pFocused == this) raise(kEventWheel, 0, notches);
}

bool CPControl::hitTest(std::int32_t px, std::int32_t py, std::int32_t margin) const {
    return x_ + margin < px && px < x_ + cx_ - margin && y_ + margin < py && py < y_ + cy_ - margin;
}

void CPControl::draw(platform::DeviceContext*, const platform::BrushRef&) {}

void CPControl::setRect(const platform::Rect& rect) {
    x_ = rect.left;
    y_ = rect.top;
    cx_ = rect.right - rect.left;
    cy_ = rect.bottom - rect.top;
}

void CPControl::invalidateRect(const platform::Rect& rect) { dirty_ = rect; }

void CPControl::invalidate() { dirty_ = getRect(); }

bool CPControl::getDirtyRect(platform::Rect& out) const {
    if (dirty_.height() < 1 && dirty_.width() < 1) return false;
    out = dirty_;
    return true;
}

void CPControl::onHide() { shown_ = false; }

void CPControl::onShow(platform::DeviceContext*) {
    if (visible_) shown_ = true;
}

CPTemporaryShow::CPTemporaryShow(CPControl& control, platform::DeviceContext* dc)
    : control_(control), shownHere_(!control.isShown()) {
    if (shownHere_) control_.onShow(dc);
}

CPTemporaryShow::~CPTemporaryShow() {
    if (shownHere_) control_.onHide();
}

}  // namespace device
