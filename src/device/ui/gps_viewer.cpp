#include "device/ui/gps_viewer.h"

#include "device/ui/skin_access.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace device {

using platform::Rect;

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr platform::Color kBarGreen = platform::rgb(0, 220, 0);
}  // namespace

CPGPSViewer::CPGPSViewer() { type_ = u"GPSViewer"; }

CPGPSViewer::~CPGPSViewer() {
    if (sky_) releaseImage(skyName_);
    if (icons_) releaseImage(iconName_);
}

void CPGPSViewer::setSatellites(const SPSkySatellite* records, int count) {
    satellites_.fill({});
    const int n = records ? std::clamp(count, 0, kMaxSatellites) : 0;
    std::copy(records, records + n, satellites_.begin());
    invalidate();
}

void CPGPSViewer::applySkin(const SPSkinControl* entry) {
    CPControl::applySkin(entry);
    if (!entry) return;
    const std::u16string_view image = entry->getImageFile() ? entry->getImageFile() : u"";
    const std::size_t split = image.find(u';');
    if (split != std::u16string_view::npos && split > 0) {
        const std::u16string_view sky = image.substr(0, split);
        const std::u16string_view icons = image.substr(split + 1);
        skyName_ = base::CPString(sky.data(), static_cast<int>(sky.size()));
        iconName_ = base::CPString(icons.data(), static_cast<int>(icons.size()));
    }
}

void CPGPSViewer::onHide() {
    if (shown_) {
        if (sky_) releaseImage(skyName_);
        if (icons_) releaseImage(iconName_);
        sky_.reset();
        icons_.reset();
    }
    shown_ = false;
}

void CPGPSViewer::onShow(platform::DeviceContext* dc) {
    if (visible_ && !shown_) {
        sky_ = acquireImage(skyName_);
        icons_ = acquireImage(iconName_);
        if (icons_) {
            iconWidth_ = icons_->width() / 3;
            iconHalfWidth_ = icons_->width() / 6;
            iconHeight_ = icons_->height();
            iconHalfHeight_ = icons_->height() / 2;
        }
    }
    CPControl::onShow(dc);
}

platform::Point CPGPSViewer::skyPoint(const SPSkySatellite& s) const {
    const float elevation = static_cast<float>(s.elevation) * kPi / 180.0f;
    const float azimuth = static_cast<float>(s.azimuth) * kPi / 180.0f;
    const double r = radius_ * std::cos(static_cast<double>(elevation));
    return {centreX_ + static_cast<std::int32_t>(std::trunc(std::sin(static_cast<double>(azimuth)) * r)),
            centreY_ - static_cast<std::int32_t>(std::trunc(std::cos(static_cast<double>(azimuth)) * r))};
}

void CPGPSViewer::drawSatellite(platform::DeviceContext* memory, platform::Point at, int frame, std::int32_t snr) {
    const Rect icon{at.x - iconHalfWidth_, at.y - iconHalfHeight_, at.x + iconHalfWidth_, at.y + iconHalfHeight_};
    if (icons_) {
        // Magenta parts of the icon leave the sky showing.
        auto source = platform::DeviceContext::createCompatible(memory);
        source->selectObject(icons_);
        memory->transparentBlt(icon.left, icon.top, icon.width(), icon.height(), source.get(), frame * iconWidth_, 0,
                               icon.width(), icon.height(), platform::kKeyMagenta);
    }
    if (frame != 0) return;
    Rect bar;
    bar.left = at.x + iconHalfWidth_;
    bar.right = bar.left + (isHighResolution() ? 8 : 4);
    bar.bottom = at.y + iconHalfHeight_;
    bar.top = bar.bottom - snr * iconHeight_ / 100;
    memory->fillSolidRect(bar, platform::rgb(0, 0, 0));
    memory->fillSolidRect({bar.left, bar.top, bar.right - 1, bar.bottom - 1}, platform::rgb(255, 255, 255));
    memory->fillSolidRect({bar.left + 1, bar.top + 1, bar.right - 1, bar.bottom - 1}, kBarGreen);
}

void CPGPSViewer::draw(platform::DeviceContext* dc, const platform::BrushRef&) {
    if (!visible_ || !dc || cx_ <= 0 || cy_ <= 0) return;
    CPTemporaryShow show(*this, dc);
    auto memory = platform::DeviceContext::createCompatible(dc);
    memory->selectObject(platform::DeviceContext::createCompatibleBitmap(dc, cx_, cy_));
    memory->fillSolidRect({0, 0, cx_, cy_}, platform::rgb(0, 0, 0));
    if (sky_) {
        auto source = platform::DeviceContext::createCompatible(dc);
        source->selectObject(sky_);
        const std::int32_t w = sky_->width();
        memory->bitBlt((cx_ - w) / 2, (cy_ - w) / 2, w, w, source.get(), 0, 0, platform::SRCCOPY);
    }
    const Rect circle{10, 10, cx_ - 10, cy_ - 10};
    centreX_ = (circle.left + circle.right) / 2;
    centreY_ = (circle.top + circle.bottom) / 2;
    radius_ = circle.width() / 2;
    for (const SPSkySatellite& s : satellites_) {
        if (!s.received) continue;
        const int frame = !detailed_ ? 1 : s.snr < 1 ? 1 : s.used ? 0 : 2;
        drawSatellite(memory.get(), skyPoint(s), frame, s.snr);
    }
    dc->bitBlt(x_, y_, cx_, cy_, memory.get(), 0, 0, platform::SRCCOPY);
}

}  // namespace device
