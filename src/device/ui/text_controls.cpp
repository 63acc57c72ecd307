/*
 * Shows translated text on a page, either as a label or as a field that is edited at its end. Both
 * classes acquire their font in onShow and release it in onHide, and draw inside a saved device
 * context that they restore afterwards. The label keeps a text rectangle within its own bounds and
 * draws straight into it. The entry field first breaks its text, or its hint when empty, into
 * lines; a line count of -1 marks them stale, and the next draw, caret query or layoutLines call
 * with a device context rebuilds them. Scroll requests are likewise only noted and are carried out
 * by draw.
 */
#include "device/ui/text_controls.h"

#include "base/text/code_page.h"
#include "config/translation.h"
#include "device/ui/skin_access.h"
#include "device/ui/toolbar_commands.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace device {

using platform::Rect;

namespace {
constexpr platform::Color kUnset = 0xFFFFFFFFu;
constexpr char16_t kBackspace = 8;
constexpr char16_t kLineSample[] = u"Ajgpy";  // a word with ascenders and descenders: one line's height

std::u16string_view view(const base::CPString& s) { return static_cast<const char16_t*>(s); }

// Copies by length, so the view may be a part of a longer string without its own terminating zero.
base::CPString fromView(std::u16string_view text) { return base::CPString(text.data(), static_cast<int>(text.size())); }

// Values 0 to 2 centre vertically, 3 to 5 start at the top and wrap at words, 6 to 8 sit at the
// bottom; within each group the order is left, centre, right. So 7 is bottom centre. A text with
// breaks must not get DT_SINGLELINE, which would ignore them.
std::uint32_t staticFormat(std::int32_t align, bool hasBreak) {
    using namespace platform;
    const std::uint32_t single = hasBreak ? 0u : static_cast<std::uint32_t>(DT_SINGLELINE);
    switch (align) {
    case 0:
        return DT_LEFT | DT_VCENTER | single;
    case 1:
        return DT_CENTER | DT_VCENTER | single;
    case 2:
        return DT_RIGHT | DT_VCENTER | single;
    case 3:
        return DT_TOP | DT_LEFT | DT_WORDBREAK;
    case 4:
        return DT_TOP | DT_CENTER | DT_WORDBREAK;
    case 5:
        return DT_TOP | DT_RIGHT | DT_WORDBREAK;
    case 6:
        return DT_BOTTOM | DT_LEFT | single;
    case 7:
        return DT_BOTTOM | DT_CENTER | single;
    case 8:
        return DT_BOTTOM | DT_RIGHT | single;
    default:
        return DT_TOP | DT_LEFT;
    }
}
}  // namespace

// ---- label

CPStatic::CPStatic() { type_ = u"Static"; }

CPStatic::~CPStatic() = default;

void CPStatic::setText(const char16_t* key) {
    std::u16string text = kernel::translate(key ? key : u"");
    if (text == view(text_)) return;
    std::replace(text.begin(), text.end(), u'|', u'\n');
    // Compared again because the stored text already has its breaks: "A|B" differs from the stored
    // "A\nB" until the '|' is replaced.
    if (text == view(text_)) return;
    text_ = fromView(text);
    invalidateRect(textRect_);
}

// Leaves skinTextColour_ alone, so that restoreTextColor can go back to it.
void CPStatic::setTextColor(platform::Color colour) {
    textColour_ = colour;
    invalidate();
}

void CPStatic::restoreTextColor() {
    textColour_ = skinTextColour_;
    invalidate();
}

platform::Size CPStatic::getTextExtent(platform::DeviceContext* dc) {
    if (text_.isEmpty() || !dc) return {};
    CPTemporaryShow show(*this, dc);
    if (!font_) return {};
    const int saved = dc->saveDC();
    dc->selectObject(font_);
    Rect r{0, 0, 0, 0};
    // DT_CALCRECT draws nothing and writes the needed size into r. Without DT_WORDBREAK only the
    // text's own breaks start new lines, so this is the unwrapped size, whatever align_ says.
    dc->drawText(view(text_), r, platform::DT_CALCRECT | platform::DT_NOPREFIX);
    dc->restoreDC(saved);
    return {r.width(), r.height()};
}

void CPStatic::applySkin(const SPSkinControl* entry) {
    CPControl::applySkin(entry);
    if (!entry) return;
    align_ = entry->getAlign(align_);
    borderColour_ = entry->getBorderColor(kUnset);
    borderWidth_ = borderColour_ != kUnset ? 1 : 0;
    backColour_ = entry->getColor(kUnset);
    if (const SPSkinText* text = entry->getText()) {
        textColour_ = skinTextColour_ = text->colour;
        fontName_ = text->fontName;
        fontWeight_ = text->fontWeight;
        fontHeight_ = text->fontHeight;
        if (text->value && *text->value) setText(text->value);
    }
}

// A text position in the skin counts from the control's corner, and a text size replaces the
// control's. For a control at (100,50) sized 200 by 40, a position of (10,5) without a size gives
// right 310 and bottom 95, which are then cut to 300 and 90.
void CPStatic::readSkinGeometry() {
    CPControl::readSkinGeometry();
    textRect_ = getRect();
    const SPSkinText* text = skin_ ? skin_->getText() : nullptr;
    if (text && text->value && *text->value && (text->hasPosition || text->hasSize)) {
        std::int32_t tx = x_, ty = y_, tw = cx_, th = cy_;
        if (text->hasPosition) {
            tx += text->position.x;
            ty += text->position.y;
        }
        if (text->hasSize) {
            tw = text->size.cx;
            th = text->size.cy;
        }
        textRect_ = {tx, ty, tx + tw, ty + th};
    }
    // The text never leaves the control.
    textRect_.left = std::max(textRect_.left, x_);
    textRect_.top = std::max(textRect_.top, y_);
    textRect_.right = std::min(textRect_.right, x_ + cx_);
    textRect_.bottom = std::min(textRect_.bottom, y_ + cy_);
}

// The text gets the whole new rectangle; an offset from the skin applies again once
// readSkinGeometry runs.
void CPStatic::setRect(const Rect& rect) {
    CPControl::setRect(rect);
    textRect_ = rect;
}

void CPStatic::onHide() {
    // Balances the acquireFont in onShow and must name the same font, so name, weight and height
    // have to stay unchanged between the two calls.
    if (shown_ && font_) releaseFont(fontName_, fontWeight_, fontHeight_);
    font_.reset();
    shown_ = false;
}

void CPStatic::onShow(platform::DeviceContext* dc) {
    // Tested against shown_ so that a repeated onShow does not acquire the font a second time.
    if (visible_ && !shown_) font_ = acquireFont(fontName_, fontWeight_, fontHeight_);
    CPControl::onShow(dc);
}

void CPStatic::draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) {
    if (!visible_ || !dc) return;
    CPTemporaryShow show(*this, dc);
    if (backgroundBrush) dc->fillRect(textRect_, backgroundBrush);
    const int saved = dc->saveDC();
    if (font_) dc->selectObject(font_);
    dc->setBkMode(platform::TRANSPARENT);
    dc->setTextColor(textColour_);
    if (!text_.isEmpty()) {
        Rect area = textRect_;
        dc->drawText(
            view(text_), area,
            staticFormat(align_, view(text_).find(u'\n') != std::u16string_view::npos) | platform::DT_NOPREFIX);
    }
    dc->restoreDC(saved);
}

// ---- entry field

CPEdit::CPEdit() { type_ = u"Edit"; }

CPEdit::~CPEdit() = default;

void CPEdit::setText(const char16_t* text) {
    std::u16string_view source = text ? text : u"";
    // Limits the text before translation. A negative limit counts as 0, since substr would take it
    // as a huge length. The cut view has no terminating zero of its own, hence the copy on the
    // next line.
    if (static_cast<std::int32_t>(source.size()) > maxLength_) source = source.substr(0, std::max(maxLength_, 0));
    text_ = kernel::translate(std::u16string(source).c_str());
    lineCount_ = -1;
    invalidate();
}

void CPEdit::setKeyboardMode(std::int32_t mode, const char16_t* title) {
    keyboardMode_ = mode;
    keyboardTitle_ = kernel::translate(title ? title : u"");
}

// Only notes the request: the rows per page are known once draw has a layout. Several calls before
// that draw move by one page. The other three scroll methods work the same way.
void CPEdit::pageDown() {
    pageDownRequest_ = true;
    invalidate();
}
void CPEdit::pageUp() {
    pageUpRequest_ = true;
    invalidate();
}
bool CPEdit::scrollByPage(std::int32_t command) {
    if (command == kCmdPrevious)
        pageUp();
    else if (command == kCmdNext)
        pageDown();
    else
        return false;
    return true;
}

void CPEdit::lineDown() {
    lineDownRequest_ = true;
    invalidate();
}
void CPEdit::lineUp() {
    lineUpRequest_ = true;
    invalidate();
}

void CPEdit::insertChar(char16_t ch) {
    lineCount_ = -1;
    if (ch == kBackspace) {
        if (!text_.isEmpty()) text_ = fromView(view(text_).substr(0, text_.getLength() - 1));
    } else {
        const char16_t wide[2] = {ch, 0};
        char narrow[2] = {0, 0};
        base::wideToAnsi(narrow, wide, 2);
        // Judges the character by its first byte in the ANSI code page. Control characters such as
        // 13 fall below 32 and are dropped; the unsigned cast keeps bytes from 128 up from
        // counting as negative.
        if (static_cast<unsigned char>(narrow[0]) >= 32 && text_.getLength() < maxLength_) {
            std::u16string longer(view(text_));
            longer.push_back(ch);
            text_ = fromView(longer);
        }
    }
    invalidate();
}

void CPEdit::applySkin(const SPSkinControl* entry) {
    CPControl::applySkin(entry);
    if (entry) {
        if (const SPSkinText* text = entry->getText()) {
            if (text->colour != kUnset) textColour_ = text->colour;
            fontName_ = text->fontName;
            fontWeight_ = text->fontWeight;
            fontHeight_ = text->fontHeight;
            // The skin's text becomes the hint, not the content, so text_ is untouched.
            hint_ = kernel::translate(text->value ? text->value : u"");
        }
        borderColour_ = entry->getBorderColor(borderColour_);
        backColour_ = entry->getColor(backColour_);
        roundness_ = entry->getRoundness(roundness_);
        align_ = entry->getAlign(align_);
    }
    lineCount_ = -1;
}

void CPEdit::onLButtonDown(std::int32_t x, std::int32_t y) {
    if (!readOnly_) s_pFocused = this;
    CPControl::onLButtonDown(x, y);
}

void CPEdit::onChar(char16_t ch) {
    // Typed characters reach only the field that last took the focus. insertChar itself checks
    // neither focus nor readOnly_.
    if (s_pFocused == this && !readOnly_) {
        insertChar(ch);
        lineCount_ = -1;
    }
    CPControl::onChar(ch);
}

void CPEdit::onHide() {
    if (shown_ && font_) releaseFont(fontName_, fontWeight_, fontHeight_);
    font_.reset();
    shown_ = false;
}

void CPEdit::onShow(platform::DeviceContext* dc) {
    if (visible_ && !shown_) font_ = acquireFont(fontName_, fontWeight_, fontHeight_);
    CPControl::onShow(dc);
}

Rect CPEdit::textArea() const { return {x_ + leftMargin_, y_, x_ + cx_ - rightMargin_, y_ + cy_}; }

std::int32_t CPEdit::verticalMargin() const { return verticalMargin_ * (isHighResolution() ? 2 : 1); }

// Measures with the font selected in dc, so callers select it first. The line height is at least 1
// because it is used as a divisor: a height of 100, margins of 1 and lines of 24 give 98 / 24 = 4
// visible rows.
void CPEdit::layout(platform::DeviceContext* dc) {
    lineHeight_ = std::max(dc->getTextExtent(kLineSample).cy, 1);
    visibleLines_ = (cy_ - 2 * verticalMargin()) / lineHeight_;
    lines_.clear();
    const bool showsText = !text_.isEmpty();
    std::u16string shown(view(getShownText()));
    if (multiLine_) {
        const std::int32_t limit = textArea().width() - 4 + (isHighResolution() ? 0 : 2);
        std::size_t start = 0;
        std::size_t lastSpace = std::u16string::npos;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] == u'|') {
                shown[i] = u' ';
                lines_.push_back(fromView(std::u16string_view(shown).substr(start, i + 1 - start)));
                start = i + 1;
                lastSpace = std::u16string::npos;
                continue;
            }
            const std::int32_t width = dc->getTextExtent(std::u16string_view(shown).substr(start, i + 1 - start)).cx;
            // Breaks after the last blank, or before this character if the line has none. If four
            // characters fit, "ab cd" overflows at 'd' and gives "ab " and "cd". The test i >
            // start leaves at least one character on a line, however narrow the field.
            if (width > limit && i > start) {
                const std::size_t end = lastSpace != std::u16string::npos ? lastSpace + 1 : i;
                lines_.push_back(fromView(std::u16string_view(shown).substr(start, end - start)));
                start = end;
                lastSpace = std::u16string::npos;
                // The character at i is measured again from the new line start.
                for (std::size_t j = start; j < i; ++j)
                    if (shown[j] == u' ') lastSpace = j;
            }
            if (shown[i] == u' ') lastSpace = i;
        }
        if (start < shown.size()) lines_.push_back(fromView(std::u16string_view(shown).substr(start)));
        // Skipped while the hint is shown, or the hint would become the entered text.
        if (showsText) text_ = fromView(shown);
    } else if (!shown.empty()) {
        lines_.push_back(fromView(shown));
    }
    lineCount_ = static_cast<std::int32_t>(lines_.size());
}

// With selectFont false, the font already selected in dc is used for measuring. Without a dc the
// stored figures are returned as they are, and the line count may then be -1.
void CPEdit::layoutLines(platform::DeviceContext* dc, bool selectFont, std::int32_t* lineHeight,
                         std::int32_t* visibleLines, std::int32_t* lineCount) {
    if (dc) {
        const int saved = dc->saveDC();
        if (selectFont && font_) dc->selectObject(font_);
        if (lineCount_ == -1) layout(dc);
        dc->restoreDC(saved);
    }
    if (lineHeight) *lineHeight = lineHeight_;
    if (visibleLines) *visibleLines = visibleLines_;
    if (lineCount) *lineCount = lineCount_;
}

Rect CPEdit::getCaretRect(platform::DeviceContext* dc) {
    if (!dc) return {};
    CPTemporaryShow show(*this, dc);
    const int saved = dc->saveDC();
    if (font_) dc->selectObject(font_);
    // Must come before the division below, since lineHeight_ is 0 until the first layout.
    if (lineCount_ == -1) layout(dc);
    const std::int32_t lineTop =
        multiLine_ ? y_ + lineHeight_ * (std::min(lineCount_, cy_ / lineHeight_) - 1) : y_ + (cy_ - lineHeight_) / 2;
    const base::CPString& measured = lines_.empty() ? hint_ : (multiLine_ ? lines_.back() : lines_.front());
    const std::int32_t width = dc->getTextExtent(view(measured)).cx;
    std::int32_t caretX;
    // The caret stands one unit past the end of the text. With x_ 0, cx_ 200, margins of 8 and a
    // text 60 wide, it is at 69 for left alignment and at 92 + 30 + 8 + 1 = 131 for centred text.
    if (align_ == 2)
        caretX = x_ + cx_ - rightMargin_ + 1;
    else if (align_ == 0)
        caretX = x_ + leftMargin_ + width + 1;
    else  // centred, as the text is drawn for every other alignment
        caretX = (cx_ - rightMargin_ - leftMargin_) / 2 + width / 2 + leftMargin_ + x_ + 1;
    // Matches draw, which aligns an overflowing left-aligned line to the right: the caret stays at
    // the right margin.
    if (!multiLine_ && caretX > x_ + cx_ - rightMargin_) caretX = x_ + cx_ - rightMargin_ + 1;
    dc->restoreDC(saved);
    return {caretX, lineTop + 2, caretX + 2, lineTop + lineHeight_};
}

void CPEdit::draw(platform::DeviceContext* dc, const platform::BrushRef&) {
    using namespace platform;
    if (!visible_ || !dc) return;
    CPTemporaryShow show(*this, dc);
    const int saved = dc->saveDC();
    if (font_) dc->selectObject(font_);
    dc->setBkMode(TRANSPARENT);
    dc->setTextColor(textColour_);
    const Rect area = textArea();
    std::uint32_t horizontal = align_ == 0 ? DT_LEFT : align_ == 2 ? DT_RIGHT : DT_CENTER;
    if (align_ == 0 && !multiLine_ && dc->getTextExtent(view(getShownText())).cx > area.width())
        horizontal = DT_RIGHT;  // keep the end of an overflowing text in view
    if (lineCount_ == -1) layout(dc);

    bool skip = false;
    if (!multiLine_) {
        firstLine_ = 0;
    } else if (!readOnly_) {
        firstLine_ = std::max(lineCount_ - visibleLines_, 0);
    } else {
        const bool pending = pageDownRequest_ || pageUpRequest_ || lineDownRequest_ || lineUpRequest_;
        const std::int32_t before = firstLine_;
        // Each exchange reads and clears its flag, so a request acts once.
        if (std::exchange(pageDownRequest_, false)) firstLine_ += visibleLines_;
        if (std::exchange(pageUpRequest_, false)) firstLine_ -= visibleLines_;
        if (std::exchange(lineDownRequest_, false)) firstLine_ += 1;
        if (std::exchange(lineUpRequest_, false)) firstLine_ -= 1;
        if (firstLine_ + visibleLines_ > lineCount_) firstLine_ = lineCount_ - visibleLines_;
        firstLine_ = std::max(firstLine_, 0);
        // A request that moved nothing, such as paging down at the end, leaves the picture as it
        // is.
        skip = pending && firstLine_ == before;
    }
    if (!skip) {
        dc->selectObject(createSolidBrush(backColour_));
        dc->selectObject(createPen(PS_SOLID, 1, borderColour_));
        dc->roundRect(x_, y_, x_ + cx_, y_ + cy_, roundness_, roundness_);
        if (!getShownText().isEmpty()) {
            if (multiLine_) {
                // Only the top moves down, so a last row that fits in part is still drawn in the
                // remaining height. lineCount_ equals the size of lines_, which bounds the index.
                for (std::int32_t n = 0; firstLine_ + n < lineCount_; ++n) {
                    Rect line = area;
                    line.top += n * lineHeight_;
                    if (line.top >= line.bottom) break;
                    dc->drawText(view(lines_[firstLine_ + n]), line, horizontal | DT_NOPREFIX);
                }
            } else if (!lines_.empty()) {
                Rect line = area;
                dc->drawText(view(lines_.front()), line, horizontal | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
            }
        }
    }
    dc->restoreDC(saved);
}

}  // namespace device
