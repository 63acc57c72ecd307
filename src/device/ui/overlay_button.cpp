/*
 * Hosts one skinned button or check box in a small child window. bindSkin makes the control from
 * the current skin, remembers its skin position and moves it to the window's origin; the placing
 * methods then move the window itself by that position and do nothing until a control exists. A
 * stylus release passes from windowProc through the dispatcher and the handlers to onTap, which
 * picks the action by id.
 */
#include "device/ui/overlay_button.h"

#include "device/ui/button.h"
#include "device/ui/page_view.h"
#include "device/ui/skin_access.h"
#include "device/ui/skin_manager.h"
#include "platform/window/messages.h"

#include <algorithm>

namespace device {

namespace {
constexpr int kMapNavigating = 2;
constexpr int kMapPositionOnly = 3;

/// The part of the picture's first frame (width x height from its top-left corner) that is not the key colour,
/// gathered as one rectangle per run of a row; rows alike merge into bands, so a rounded tile is a few dozen.
platform::Region opaquePart(const platform::Bitmap& picture, std::int32_t width, std::int32_t height,
                            platform::Color key) {
    platform::Region part;
    width = std::min(width, picture.width());
    height = std::min(height, picture.height());
    for (std::int32_t y = 0; y < height; ++y) {
        std::int32_t x = 0;
        while (x < width) {
            while (x < width && picture.pixel(x, y) == key) ++x;
            // A row of six pixels with two in the key colour, three others and one more key pixel
            // gives the span 2 to 5. A row that ends in key pixels leaves start equal to width, so
            // no empty rectangle is added.
            const std::int32_t start = x;
            while (x < width && picture.pixel(x, y) != key) ++x;
            if (x > start) part.combine(part, platform::Region::rect({start, y, x, y + 1}), platform::RGN_OR);
        }
    }
    return part;
}
}  // namespace

CPVASButton::CPVASButton(CPQVPage* owner, CPOverlayActions* actions)
    : owner_(owner), actions_(actions ? actions : &defaultActions_) {
    setSkinPageName(u"");
}

CPVASButton::~CPVASButton() {
    // The dispatcher lets go of this object before the rest is taken down. The control list holds
    // a plain pointer to the hosted control, so the control must leave the list before hosted_
    // deletes it.
    getDispatcher().owner = nullptr;
    handlers_.clear();
    removeAllControls();
    hosted_.reset();
    destroy();
}

bool CPVASButton::create(platform::Window* parent, const char16_t* skinPageName, const char16_t* controlName,
                         std::int32_t id) {
    skinName_ = skinPageName ? skinPageName : u"";
    controlName_ = controlName ? controlName : u"";
    id_ = id;
    return Window::create(parent, {0, 0, 1, 1}, u"VASButton", true);
}

void CPVASButton::setSkinNames(const char16_t* text) {
    const base::CPString all(text ? text : u"");
    const int split = all.find(u';');
    if (split < 0) {
        // Without a separator the whole text is the page name and any earlier control name is
        // dropped. "a;b;c" gives page "a" and control "b;c".
        skinName_ = all;
        controlName_ = u"";
        return;
    }
    skinName_ = all.left(split);
    controlName_ = all.mid(split + 1);
}

void CPVASButton::bindSkin() {
    bindDispatcher();
    if (!hosted_) {
        SPSkin* skin = currentSkin();
        const SPSkinPage* page = skin ? skin->findPage(skinName_) : nullptr;
        const SPSkinControl* entry = nullptr;
        if (page)
            for (const auto& control : page->controls)
                if (control->getName() == controlName_) {
                    entry = control.get();
                    break;
                }
        if (entry && entry->getClass() == u"Button") {
            hosted_ = std::make_unique<CPButton>();
        } else if (entry && entry->getClass() == u"CheckBox") {
            hosted_ = std::make_unique<CPCheckBox>();
        } else {
            // With no matching entry, or one of another class, hosted_ stays empty, so a later
            // call searches the skin again.
            skinX_ = skinY_ = 0;
            return;
        }
        hosted_->setId(id_);
        hosted_->setName(controlName_);
        addControl(hosted_.get());
        handlers_.connect(hosted_.get(), kEventStylusUp, [this](const SPControlEvent& event) { onTap(event); });
        hosted_->applySkin(entry);
        // This follows applySkin because the shape is cut to the control's width and height.
        if (entry->hasTransparentColour()) takeShapeFromPicture(entry->getImageFile(), entry->getTransparentColour());
    }
    skinX_ = hosted_->getX();
    skinY_ = hosted_->getY();
    hosted_->setRect({0, 0, hosted_->getWidth(), hosted_->getHeight()});
}

void CPVASButton::takeShapeFromPicture(const char16_t* imageName, platform::Color key) {
    const platform::BitmapRef picture = acquireImage(imageName);
    if (!picture) return;
    // The map stands where the picture is transparent, so a rounded button shows no square around it.
    const platform::Region shape = opaquePart(*picture, hosted_->getWidth(), hosted_->getHeight(), key);
    releaseImage(imageName);
    setShape(&shape);
}

void CPVASButton::placeWithin(std::int32_t margin, const platform::Size& parent) {
    if (!hosted_) return;
    if (SPSkin* skin = currentSkin()) {
        skin->setScreenSize(parent.cx, parent.cy);
        hosted_->readSkinGeometry();
        // The parent's size is lent to the skin just for this reading; the skin's own size goes
        // back before other code uses it.
        skin->setScreenSize(skin->getWidth(), skin->getHeight());
        skinX_ = hosted_->getX();
        skinY_ = hosted_->getY();
        hosted_->setRect({0, 0, hosted_->getWidth(), hosted_->getHeight()});
    }
    placeAtBottom(margin, parent.cy);
}

void CPVASButton::placeAtBottom(std::int32_t margin, std::int32_t parentBottom) {
    if (!hosted_) return;
    // The skin's y counts upwards from the parent's bottom edge: with a bottom of 320, a skin y of
    // 10, a height of 40 and a margin of 5, the window's top is at 265.
    moveWindow(skinX_, parentBottom - skinY_ - hosted_->getHeight() - margin, hosted_->getWidth(),
               hosted_->getHeight());
}

void CPVASButton::onTap(const SPControlEvent& event) {
    if (owner_) owner_->playClickSound();
    if (callback_ && owner_) callback_(owner_, 0);
    switch (event.id) {
    case kVolume:
        actions_->toggleMute();
        break;
    case kLocalization: {
        if (actions_->isDemoDriveRunning()) actions_->stopDemoDrive();
        // A running demo drive is stopped in whatever state the page is, but guidance is reset and
        // the state changed only from kMapNavigating.
        if (!owner_ || owner_->getState() != kMapNavigating) break;
        actions_->resetGuidance();
        if (CQVView* view = CQVView::s_pView) {
            if (CPPageStackEntry* entry = view->getCurrentEntry()) {
                entry->state = kMapPositionOnly;
                entry->activate(0, 0);
            }
        }
        owner_->setState(kMapPositionOnly);
        break;
    }
    case kView3D:
        actions_->toggle3DView();
        break;
    case kMenu:
        actions_->openMapMenu();
        break;
    default:
        break;
    }
}

platform::LResult CPVASButton::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    // A hidden button leaves its messages to the base window, so it cannot be tapped.
    if (isVisible() && dispatchMessage(message, wParam, lParam)) return 1;
    if (isVisible() && message == platform::WM_PAINT) return 0;
    return Window::windowProc(message, wParam, lParam);
}

}  // namespace device
