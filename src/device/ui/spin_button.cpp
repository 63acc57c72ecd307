/*
 * Draws two arrows with a value between them and changes the value when an arrow is tapped.
 * Drawing works out the three areas from the control's position and size, and the mouse handlers
 * test against these stored areas, so taps follow what was last drawn. A press marks the arrow and
 * takes the shared capture, leaving the arrow drops both, and a release steps the value. In list
 * mode the value is an index into parallel vectors of texts and data; in range mode it is the
 * number itself.
 */
#include "device/ui/spin_button.h"

#include "config/translation.h"
#include "device/ui/skin_access.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace device {

using platform::Rect;

namespace {
constexpr platform::Color kUnset = 0xFFFFFFFFu;

// Points on the edges do not start a press; insideWithEdges is the looser test that keeps a press
// alive.
bool strictlyInside(const Rect& r, std::int32_t x, std::int32_t y) {
    return r.left < x && x < r.right && r.top < y && y < r.bottom;
}

bool insideWithEdges(const Rect& r, std::int32_t x, std::int32_t y) {
    return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
}

// Points into the string and takes its length from the terminating zero, so the string must
// outlive the view unchanged.
std::u16string_view view(const base::CPString& s) { return static_cast<const char16_t*>(s); }
}  // namespace

CPSpinButton::CPSpinButton() { type_ = u"SpinButton"; }

CPSpinButton::~CPSpinButton() = default;

void CPSpinButton::setRange(std::int32_t newMode, std::int32_t newMinimum, std::int32_t newMaximum,
                            std::int32_t newStep) {
    mode = newMode;
    minimum = newMinimum;
    maximum = newMaximum;
    step = newStep;
    if (mode == kModeRange) value_ = minimum;
}

std::int32_t CPSpinButton::addItem(const char16_t* text) {
    if (!isList()) return 0;
    items_.emplace_back(kernel::translate(text ? text : u""));
    // Grows together with items_: validIndex checks only the size of items_ before itemData_ is
    // read or written.
    itemData_.push_back(0);
    invalidate();
    return static_cast<std::int32_t>(items_.size()) - 1;
}

void CPSpinButton::removeAllItems() {
    if (!isList()) return;
    items_.clear();
    itemData_.clear();
    value_ = 0;
    invalidate();
}

std::int32_t CPSpinButton::setValue(std::int32_t v) {
    if (isList()) {
        if (v < 0) return 0;
        if (v >= getCount()) return getCount();
    } else {
        if (v < minimum) return minimum;
        if (v > maximum) return maximum;
    }
    value_ = v;
    invalidate();
    return v;
}

// An empty list still has value_ 0, so -1 tells the caller that no item is selected.
std::int32_t CPSpinButton::getValue() const { return isList() && items_.empty() ? -1 : value_; }

bool CPSpinButton::validIndex(std::int32_t index) const {
    return isList() && index >= 0 && index < static_cast<std::int32_t>(items_.size());
}

base::CPString CPSpinButton::getText() const { return getItemText(value_); }

base::CPString CPSpinButton::getItemText(std::int32_t index) const {
    return validIndex(index) ? items_[index] : base::CPString();
}

// Compares exactly with the stored texts, which addItem has translated. The first of equal texts
// wins; without a match the selection stays.
void CPSpinButton::selectText(const char16_t* text) {
    if (!isList() || !text) return;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (view(items_[i]) == std::u16string_view(text)) {
            value_ = static_cast<std::int32_t>(i);
            invalidate();
            return;
        }
    }
}

void CPSpinButton::setItemText(std::int32_t index, const char16_t* text) {
    if (!validIndex(index)) return;
    items_[index] = text ? text : u"";
    invalidate();
}

void CPSpinButton::setItemData(std::int32_t index, std::int32_t datum) {
    if (validIndex(index)) itemData_[index] = datum;
}

std::int32_t CPSpinButton::getItemData(std::int32_t index) const { return validIndex(index) ? itemData_[index] : 0; }

std::int32_t CPSpinButton::getCount() const { return isList() ? static_cast<std::int32_t>(items_.size()) : 0; }

void CPSpinButton::applySkin(const SPSkinControl* entry) {
    CPControl::applySkin(entry);
    if (!entry) return;
    imageName_ = entry->getImageFile();
    if (const SPSkinText* text = entry->getText()) {
        fontName_ = text->fontName;
        fontWeight_ = text->fontWeight;
        fontHeight_ = text->fontHeight;
        if (text->colour != kUnset) textColour_ = text->colour;
    }
    align_ = entry->getAlign(align_);
    borderColour_ = entry->getBorderColor(borderColour_);
    backColour_ = entry->getColor(backColour_);
}

void CPSpinButton::onLButtonDown(std::int32_t x, std::int32_t y) {
    if (!enabled_) return;
    if (strictlyInside(leftArrow_, x, y) && !leftPressed_) {
        s_pCapture = this;
        leftPressed_ = true;
        invalidate();
    }
    if (strictlyInside(rightArrow_, x, y) && !rightPressed_) {
        s_pCapture = this;
        rightPressed_ = true;
        invalidate();
    }
    CPControl::onLButtonDown(x, y);
}

// Clears the capture only if this control holds it, leaving another control's capture alone.
void CPSpinButton::releaseArrow(bool& pressed) {
    if (s_pCapture == this) s_pCapture = nullptr;
    pressed = false;
    invalidate();
}

// Leaving a pressed arrow cancels the press: moving back does not restore it, and the release then
// steps nothing.
void CPSpinButton::onMouseMove(std::int32_t x, std::int32_t y) {
    if (!enabled_) return;
    if (leftPressed_ && !insideWithEdges(leftArrow_, x, y)) releaseArrow(leftPressed_);
    if (rightPressed_ && !insideWithEdges(rightArrow_, x, y)) releaseArrow(rightPressed_);
    CPControl::onMouseMove(x, y);
}

void CPSpinButton::onLButtonUp(std::int32_t x, std::int32_t y) {
    if (!enabled_) return;
    middleTapped_ = false;
    if (leftPressed_) {
        if (isList()) {
            if (value_ > 0) --value_;
        } else if (minimum < value_) {
            // A step past the limit lands on it: with minimum 0, step 5 and value 3, max(-2, 0)
            // gives 0.
            value_ = std::max(value_ - step, minimum);
        }
        releaseArrow(leftPressed_);
    }
    if (rightPressed_) {
        if (isList()) {
            if (value_ < getCount() - 1) ++value_;
        } else if (value_ < maximum) {
            value_ = std::min(value_ + step, maximum);
        }
        releaseArrow(rightPressed_);
    }
    if (strictlyInside(valueArea_, x, y)) middleTapped_ = true;
    CPControl::onLButtonUp(x, y);
}

void CPSpinButton::draw(platform::DeviceContext* dc, const platform::BrushRef&) {
    if (!visible_ || !dc) return;
    CPTemporaryShow show(*this, dc);
    const int saved = dc->saveDC();
    dc->setTextColor(textColour_);
    dc->setBkMode(platform::TRANSPARENT);
    if (platform::FontRef font = makeFont(fontName_, fontWeight_, fontHeight_)) dc->selectObject(font);

    std::int32_t w = cx_;
    const platform::BitmapRef strip = acquireImage(imageName_);
    if (strip) w = strip->width();
    // One frame of the strip, or a quarter of the control without a strip. A strip 160 wide gives
    // arrows of 40, leaving 120 for the value in a control 200 wide.
    const std::int32_t q = w / 4;
    leftArrow_ = {x_, y_, x_ + q, y_ + cy_};
    rightArrow_ = {x_ + cx_ - q, y_, x_ + cx_, y_ + cy_};
    valueArea_ = {x_ + q, y_, x_ + cx_ - q, y_ + cy_};

    dc->selectObject(platform::createSolidBrush(backColour_));
    dc->selectObject(platform::createPen(platform::PS_SOLID, 1, borderColour_));
    if (strip) {
        // The strip holds four frames: left released, left pressed, right released, right pressed.
        dc->setBrushOrg(leftPressed_ ? x_ - q : x_, y_);
        dc->fillRect(leftArrow_, platform::createPatternBrush(strip));
        // The pattern repeats from the brush origin, so an origin further left shows a later
        // frame. With q 40 and the right edge at 200, the pressed arrow starts at 160 and the
        // origin at 40: the strip shows from 120, its fourth frame.
        dc->setBrushOrg(rightPressed_ ? x_ + cx_ - 4 * q : x_ + cx_ - 3 * q, y_);
        dc->fillRect(rightArrow_, platform::createPatternBrush(strip));
        releaseImage(imageName_);
    } else {
        const std::uint32_t centred = platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE;
        dc->rectangle(leftArrow_.left, leftArrow_.top, leftArrow_.right, leftArrow_.bottom);
        dc->rectangle(rightArrow_.left, rightArrow_.top, rightArrow_.right, rightArrow_.bottom);
        Rect left = leftArrow_, right = rightArrow_;
        dc->drawText(u"<", left, centred);
        dc->drawText(u">", right, centred);
    }

    std::u16string text;
    if (isList()) {
        // Copied within this statement because the view points into the temporary string that
        // getText returns.
        text = view(getText());
    } else {
        const std::string digits = std::to_string(value_);
        text.assign(digits.begin(), digits.end());
    }
    dc->rectangle(valueArea_.left, valueArea_.top, valueArea_.right, valueArea_.bottom);
    // Narrowed after the frame is drawn, to keep the text off it. onLButtonUp tests taps against
    // the narrowed area; the next draw computes it afresh, so the 5 does not add up.
    valueArea_.left += 5;
    valueArea_.right -= 5;
    static constexpr std::uint32_t kAlign[] = {platform::DT_LEFT, platform::DT_CENTER, platform::DT_RIGHT};
    // The range test guards the index into kAlign. Drawing into a copy keeps drawText from
    // changing the tap area.
    if (!text.empty() && align_ >= 0 && align_ <= 2) {
        Rect area = valueArea_;
        dc->drawText(text, area,
                     kAlign[align_] | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOPREFIX);
    }
    dc->restoreDC(saved);
}

}  // namespace device
