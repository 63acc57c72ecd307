#include "device/ui/control_owner.h"

#include "device/ui/skin_access.h"
#include "platform/window/messages.h"

#include <cstring>
#include <mutex>

namespace device {

using platform::Rect;

platform::DeviceContext* CPControlOwner::s_pOffscreenDC = nullptr;

namespace {
constexpr char16_t kEditType[] = u"Edit";
constexpr int kCtlColorEdit = 1;
constexpr int kCtlColorButton = 3;
constexpr int kCtlColorStatic = 6;
constexpr int kWheelDelta = 120;

std::int32_t g_screenWidth = 800;
std::int32_t g_screenHeight = 480;

bool isEdit(const CPControl* control) {
    return control && std::u16string_view(static_cast<const char16_t*>(control->getType())) == kEditType;
}

bool isHit(const CPControl* control, std::int32_t x, std::int32_t y) {
    return control && control->isVisible() && control->isEnabled() && control->hitTest(x, y, 0);
}

platform::Color storedColour(platform::Color colour) { return colour == 0xFFFFFFFFu ? 0 : colour; }
}  // namespace

// ---- page background

CPPageBackground::CPPageBackground(const char16_t* imageName, platform::Color colour, platform::Color textColour,
                                   platform::Color editTextColour, platform::Color editBackColour)
    : colour_(storedColour(colour)),
      textColour_(storedColour(textColour)),
      editTextColour_(storedColour(editTextColour)),
      editBackColour_(storedColour(editBackColour)) {
    if (imageName) {
        const std::size_t length = std::char_traits<char16_t>::length(imageName);
        imageName_ = std::make_unique<char16_t[]>(length + 1);
        std::memcpy(imageName_.get(), imageName, (length + 1) * sizeof(char16_t));
    }
}

CPPageBackground::~CPPageBackground() = default;

void CPPageBackground::release() {
    brush_.reset();
    editBrush_.reset();
}

void CPPageBackground::makeBrushes() {
    if (!brush_ && imageName_) {
        if (CPImageSource* images = imageSource()) {
            if (platform::BitmapRef bitmap = images->acquireImage(imageName_.get())) {
                brush_ = platform::createPatternBrush(bitmap);
                images->releaseImage(imageName_.get());
            }
        }
    }
    if (!brush_) brush_ = platform::createSolidBrush(colour_);
    if (!editBrush_) editBrush_ = platform::createSolidBrush(editBackColour_);
}

platform::BrushRef CPPageBackground::getBrush() {
    makeBrushes();
    return brush_;
}

platform::BrushRef CPPageBackground::ctlColor(const platform::BrushRef& defaultBrush, platform::Window* page,
                                              platform::DeviceContext* dc, platform::Window* window, int kind,
                                              bool ownerDrawn) {
    makeBrushes();
    if (kind == kCtlColorButton && ownerDrawn) return platform::stockBrush(platform::NULL_BRUSH);
    if (kind == kCtlColorButton || kind == kCtlColorStatic) {
        if (dc && window && page) {
            // Line the pattern up with the page: the child's origin in the page's client coordinates.
            const platform::Point origin = page->screenToClient(window->clientToScreen({0, 0}));
            dc->setBrushOrg(-origin.x, -origin.y);
        }
        if (dc) {
            dc->setBkMode(platform::TRANSPARENT);
            dc->setTextColor(textColour_);
        }
        return brush_;
    }
    if (kind == kCtlColorEdit) {
        if (dc) {
            dc->setBkMode(platform::TRANSPARENT);
            dc->setTextColor(editTextColour_);
        }
        return editBrush_;
    }
    return defaultBrush;
}

int CPPageBackground::erase(platform::DeviceContext* dc) {
    makeBrushes();
    if (!dc) return 1;
    Rect clip;
    dc->getClipBox(clip);
    if (clip.isEmpty()) return 1;
    const platform::Point oldOrigin = dc->setBrushOrg(0, 0);
    dc->fillRect(clip, brush_);
    dc->setBrushOrg(oldOrigin.x, oldOrigin.y);
    return 1;
}

// ---- owner

CPControlOwner::CPControlOwner() : skinPageName_(u"QVPage") {}

CPControlOwner::~CPControlOwner() = default;

void CPControlOwner::onControlEvent(const SPControlEvent&) {}

void CPControlOwner::addControl(CPControl* control) {
    controls_.push_back(control);
    if (control) control->setOwner(this);
}

void CPControlOwner::removeControlAt(int index) {
    if (index >= 0 && index < static_cast<int>(controls_.size())) controls_.erase(controls_.begin() + index);
}

void CPControlOwner::resetControls() {
    for (CPControl* control : controls_)
        if (control) control->reset();
}

CPControl* CPControlOwner::findControlById(std::int32_t id) const {
    for (CPControl* control : controls_)
        if (control && control->getId() == id) return control;
    return nullptr;
}

CPControl* CPControlOwner::findEditAt(std::int32_t x, std::int32_t y) const {
    for (CPControl* control : controls_)
        if (control && control->hitTest(x, y, 0) && isEdit(control)) return control;
    return nullptr;
}

int CPControlOwner::showControls() {
    int count = 0;
    platform::Window* window = getWindow();
    for (CPControl* control : controls_) {
        if (!control) continue;
        std::unique_ptr<platform::DeviceContext> dc;
        if (window && window->isCreated()) dc = window->getDC();
        control->onShow(dc.get());
        ++count;
    }
    return count;
}

int CPControlOwner::hideControls() {
    int count = 0;
    for (CPControl* control : controls_) {
        if (!control) continue;
        control->onHide();
        ++count;
    }
    return count;
}

int CPControlOwner::invalidateDirtyControls() {
    int count = 0;
    platform::Window* window = getWindow();
    for (CPControl* control : controls_) {
        Rect dirty;
        if (!control || !control->getDirtyRect(dirty)) continue;
        if (window && window->isCreated()) window->invalidateRect(&dirty, false);
        ++count;
    }
    return count;
}

void CPControlOwner::invalidateAllControls() {
    for (CPControl* control : controls_)
        if (control) control->invalidate();
    dispatcher_.repaintAll = true;
}

void CPControlOwner::showCaretFor(CPControl* edit) {
    platform::Window* window = getWindow();
    auto* holder = dynamic_cast<CPCaretHolder*>(edit);
    if (!window || !window->isCreated() || !holder) return;
    auto dc = window->getDC();
    const Rect caret = holder->getCaretRect(dc.get());
    platform::createCaret(*window, caret.width(), caret.height());
    platform::setCaretPos(caret.left, caret.top);
    platform::showCaret();
    CPControl::s_bCaretShown = true;
}

void CPControlOwner::onSetFocus() {
    CPControl* focused = CPControl::s_pFocused;
    if (!isEdit(focused) || !focused->isVisible() || CPControl::s_bCaretShown) return;
    for (CPControl* control : controls_) {
        if (control == focused) {
            showCaretFor(focused);
            return;
        }
    }
}

void CPControlOwner::onKillFocus() {
    if (!isEdit(CPControl::s_pFocused) || !CPControl::s_bCaretShown) return;
    platform::hideCaret();
    platform::destroyCaret();
    CPControl::s_bCaretShown = false;
}

void CPControlOwner::focusNextEdit() {
    const int count = static_cast<int>(controls_.size());
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (controls_[i] == CPControl::s_pFocused) {
            index = i;
            break;
        }
    for (int step = 0; step < count; ++step) {
        index = (index + 1) % count;
        CPControl* control = controls_[index];
        if (control && control->isVisible() && control->isEnabled() && isEdit(control)) {
            CPControl::s_pFocused = control;
            showCaretFor(control);
            return;
        }
    }
}

void CPControlOwner::setScreenSize(std::int32_t width, std::int32_t height) {
    g_screenWidth = width;
    g_screenHeight = height;
}

platform::DeviceContext* CPControlOwner::getOffscreenDC(const platform::DeviceContext* dc) {
    // Kept for the life of the process: every page and the busy window draw into it.
    static std::unique_ptr<platform::DeviceContext> shared;
    static std::once_flag made;
    std::call_once(made, [dc] {
        shared = platform::DeviceContext::createCompatible(dc);
        shared->selectObject(platform::DeviceContext::createCompatibleBitmap(dc, g_screenWidth, g_screenHeight));
    });
    return shared.get();
}

// ---- dispatch

platform::LResult CPControlDispatcher::dispatchMessage(std::uint32_t message, platform::WParam wparam,
                                                       platform::LParam lparam) {
    if (!owner) return 0;
    CPControlOwner& o = *owner;
    switch (message) {
    case platform::WM_SETFOCUS:
        o.onSetFocus();
        break;
    case platform::WM_KILLFOCUS:
        o.onKillFocus();
        break;
    case platform::WM_PAINT: {
        platform::Window* window = o.getWindow();
        platform::PaintStruct ps;
        if (window && window->beginPaint(ps)) {
            if (ps.dc) paint(ps.dc.get(), repaintAll);
            window->endPaint(ps);
        }
        repaintAll = false;
        break;
    }
    case platform::WM_ERASEBKGND:
        o.invalidateAllControls();
        return 1;
    case platform::WM_KEYDOWN:
    case platform::WM_KEYUP:
    case platform::WM_CHAR:
        dispatchKey(message, wparam);
        break;
    case platform::WM_MOUSEMOVE:
    case platform::WM_LBUTTONDOWN:
    case platform::WM_LBUTTONUP:
        dispatchPointer(message, platform::lParamX(lparam), platform::lParamY(lparam));
        break;
    case platform::WM_MOUSEWHEEL: {
        const auto delta = static_cast<std::int16_t>((static_cast<std::uint32_t>(wparam) >> 16) & 0xFFFF);
        const std::int32_t notches = delta / kWheelDelta;  // truncates toward zero
        for (std::size_t i = 0; i < o.controls_.size(); ++i)
            if (o.controls_[i]) o.controls_[i]->onMouseWheel(notches);
        o.invalidateDirtyControls();
        break;
    }
    default:
        break;
    }
    return 0;
}

void CPControlDispatcher::dispatchKey(std::uint32_t message, platform::WParam wparam) {
    CPControlOwner& o = *owner;
    const auto& controls = o.controls_;
    if (message == platform::WM_CHAR && wparam == platform::VK_TAB) o.focusNextEdit();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        CPControl* control = controls[i];
        if (!control || !control->isVisible()) continue;
        if (message == platform::WM_KEYDOWN)
            control->onKeyDown(static_cast<std::uint32_t>(wparam));
        else if (message == platform::WM_KEYUP)
            control->onKeyUp(static_cast<std::uint32_t>(wparam));
        else
            control->onChar(static_cast<char16_t>(wparam & 0xFFFF));
    }
    o.invalidateDirtyControls();
}

void CPControlDispatcher::dispatchPointer(std::uint32_t message, std::int32_t x, std::int32_t y) {
    CPControlOwner& o = *owner;
    const auto& controls = o.controls_;
    CPControl* capture = CPControl::s_pCapture;
    if (capture && message == platform::WM_LBUTTONDOWN) {
        // A lost release: the next down only frees the capture.
        CPControl::s_pCapture = nullptr;
        return;
    }
    if (capture) {
        if (message == platform::WM_MOUSEMOVE)
            capture->onMouseMove(x, y);
        else
            capture->onLButtonUp(x, y);
        o.invalidateDirtyControls();
        return;
    }
    // The topmost control under the point takes a press or a release; a move reaches every control under it.
    for (std::size_t i = controls.size(); i-- > 0;) {
        if (message == platform::WM_MOUSEMOVE) {
            if (i >= controls.size() || !isHit(controls[i], x, y)) continue;
            controls[i]->onMouseMove(x, y);
            o.invalidateDirtyControls();
            continue;
        }
        if (!isHit(controls[i], x, y)) continue;
        if (message == platform::WM_LBUTTONDOWN)
            controls[i]->onLButtonDown(x, y);
        else
            controls[i]->onLButtonUp(x, y);
        o.invalidateDirtyControls();
        return;
    }
}

void CPControlDispatcher::paint(platform::DeviceContext* dc, bool all) {
    std::lock_guard<std::recursive_mutex> lock(uiDrawingLock());
    if (!owner || !dc) return;
    platform::Window* window = owner->getWindow();
    const Rect client = window ? window->clientRect() : Rect{};
    if (!CPControlOwner::s_pOffscreenDC)
        CPControlOwner::s_pOffscreenDC = this->dc ? this->dc : CPControlOwner::getOffscreenDC(dc);
    platform::DeviceContext* offscreen = CPControlOwner::s_pOffscreenDC;

    CPPageBackground* background = owner->getBackground();
    platform::BrushRef brush = background ? background->getBrush() : nullptr;
    if (all && background) background->erase(offscreen);
    const auto& controls = owner->controls_;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        CPControl* control = controls[i];
        Rect r;
        if (!control || !control->isVisible() || !control->getDirtyRect(r)) continue;
        control->draw(offscreen, brush);
        if (!all) dc->bitBlt(r.left, r.top, r.width(), r.height(), offscreen, r.left, r.top, platform::SRCCOPY);
        control->clearDirty();
    }
    if (all) dc->bitBlt(0, 0, client.width(), client.height(), offscreen, 0, 0, platform::SRCCOPY);

    if (CPControl::s_pFocused && window && window->isCreated()) {
        for (CPControl* control : controls) {
            if (control != CPControl::s_pFocused || !isEdit(control)) continue;
            if (auto* holder = dynamic_cast<CPCaretHolder*>(control)) {
                auto windowDc = window->getDC();
                const Rect caret = holder->getCaretRect(windowDc.get());
                platform::setCaretPos(caret.left, caret.top);
            }
        }
    }
}

}  // namespace device
