#include "device/ui/toolbar.h"

#include "device/ui/skin_access.h"
#include "platform/window/message_loop.h"
#include "platform/window/messages.h"

#include <algorithm>
#include <atomic>

namespace device {

using platform::Rect;

namespace {
std::atomic<platform::Window*> g_commandWindow{nullptr};

void copyImage(platform::DeviceContext* dc, const platform::BitmapRef& image, std::int32_t x, std::int32_t y) {
    auto source = platform::DeviceContext::createCompatible(dc);
    source->selectObject(image);
    dc->bitBlt(x, y, image->width(), image->height(), source.get(), 0, 0, platform::SRCCOPY);
}
}  // namespace

// ---- model

void SPToolbarModel::init(std::int32_t declared, std::int32_t barWidth, std::int32_t barHeight, const char16_t* image,
                          platform::Color barColour) {
    declaredCount = std::clamp(declared, 0, kMaxButtons);
    width = designWidth = barWidth;
    height = barHeight;
    imageName = image ? image : u"";
    colour = barColour;
    buttonCount = 0;
    for (int i = 0; i < declaredCount; ++i) {
        normalImages[i] = u"";
        pressedImages[i] = u"";
        commandIds[i] = 1;
    }
}

bool SPToolbarModel::addButton(std::int32_t commandId, const char16_t* normalImage, const char16_t* pressedImage,
                               std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) {
    if (buttonCount >= kMaxButtons) return false;
    const int i = buttonCount++;
    normalImages[i] = normalImage ? normalImage : u"";
    pressedImages[i] = pressedImage ? pressedImage : u"";
    commandIds[i] = commandId;
    geometry[i] = {x, y, cx, cy, 0};
    return true;
}

void SPToolbarModel::setSize(std::int32_t barWidth, std::int32_t barHeight) {
    width = barWidth;
    height = barHeight;
    if (barWidth == 0) return;
    for (int i = 0; i < buttonCount; ++i) geometry[i].shift = (barWidth - designWidth) / 2;
}

// ---- control

CPToolbar::CPToolbar(platform::Window* pageWindow) : pageWindow_(pageWindow) {
    type_ = u"TB";
    name_ = u"Toolbar";
}

void CPToolbar::setCommandWindow(platform::Window* window) { g_commandWindow.store(window); }

void CPToolbar::setModel(SPToolbarModel* model) {
    model_ = model;
    refreshEnabledFlags();
    visible_ = model_ && model_->width != 0;
    invalidate();
}

void CPToolbar::setCommandEnabled(std::int32_t commandId, bool enable) {
    const auto listed = std::find(disabled_.begin(), disabled_.end(), commandId);
    if (enable && listed != disabled_.end()) disabled_.erase(listed);
    if (!enable && listed == disabled_.end()) disabled_.push_back(commandId);
    refreshEnabledFlags();
    invalidate();
}

void CPToolbar::enableAllCommands() {
    disabled_.clear();
    refreshEnabledFlags();
    invalidate();
}

void CPToolbar::refreshEnabledFlags() {
    if (!model_) return;
    const int declared = std::min(model_->declaredCount, SPToolbarModel::kMaxButtons);
    for (int i = 0; i < declared; ++i) model_->enabled[i] = 1;
    for (std::int32_t command : disabled_) {
        for (int i = 0; i < declared; ++i) {
            if (model_->commandIds[i] == command) {
                model_->enabled[i] = 0;
                break;
            }
        }
    }
}

int CPToolbar::buttonAt(std::int32_t px, std::int32_t py) const {
    for (int i = 0; i < model_->buttonCount; ++i) {
        if (!model_->enabled[i]) continue;
        const auto& g = model_->geometry[i];
        const std::int32_t left = g.x + g.shift;
        if (left < px && px < left + g.cx && g.y < py && py < g.y + g.cy) return i;
    }
    return -1;
}

void CPToolbar::drawButtonLook(int button, const base::CPString& image) {
    const platform::BitmapRef bitmap = acquireImage(image);
    if (!bitmap) return;
    if (pageWindow_ && pageWindow_->isCreated()) {
        auto dc = pageWindow_->getDC();
        const auto& g = model_->geometry[button];
        copyImage(dc.get(), bitmap, x_ + g.x + g.shift, y_ + g.y);
    }
    releaseImage(image);
}

void CPToolbar::onLButtonDown(std::int32_t x, std::int32_t y) {
    if (!model_) return;
    const int button = buttonAt(x - x_, y - y_);
    if (button >= 0) drawButtonLook(button, model_->pressedImages[button]);
}

void CPToolbar::onLButtonUp(std::int32_t x, std::int32_t y) {
    if (!model_) return;
    const int button = buttonAt(x - x_, y - y_);
    if (button < 0) return;
    drawButtonLook(button, model_->normalImages[button]);
    const std::int32_t command = model_->commandIds[button];
    platform::Window* target = g_commandWindow.load();
    if (command >= 0 && target && target->isCreated())
        platform::sendMessage(target->handle(), platform::WM_COMMAND, static_cast<platform::WParam>(command & 0xFFFF),
                              0);
}

void CPToolbar::setRect(const Rect& rect) {
    CPControl::setRect(rect);
    if (model_) model_->setSize(rect.width(), rect.height());
}

void CPToolbar::draw(platform::DeviceContext* dc, const platform::BrushRef&) {
    if (!model_ || !dc || model_->width <= 0 || model_->height <= 0) return;
    auto bar = platform::DeviceContext::createCompatible(dc);
    bar->selectObject(platform::DeviceContext::createCompatibleBitmap(dc, model_->width, model_->height));
    platform::BrushRef fill;
    if (!model_->imageName.isEmpty()) {
        if (platform::BitmapRef pattern = acquireImage(model_->imageName)) {
            fill = platform::createPatternBrush(pattern);
            releaseImage(model_->imageName);
        }
    }
    if (!fill) fill = platform::createSolidBrush(model_->colour);
    bar->fillRect({0, 0, model_->width, model_->height}, fill);
    for (int i = 0; i < model_->buttonCount; ++i) {
        if (!model_->enabled[i]) continue;
        const platform::BitmapRef image = acquireImage(model_->normalImages[i]);
        if (!image) continue;
        const auto& g = model_->geometry[i];
        copyImage(bar.get(), image, g.x + g.shift, g.y);
        releaseImage(model_->normalImages[i]);
    }
    dc->bitBlt(x_, y_, model_->width, model_->height, bar.get(), 0, 0, platform::SRCCOPY);
}

}  // namespace device
