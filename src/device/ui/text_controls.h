#pragma once
// Text on device pages: the label and the entry field. Texts pass through the
// translation table before they are shown, so pages may hand keys or text.

#include "base/text/cp_string.h"
#include "device/ui/control.h"
#include "device/ui/control_owner.h"

#include <cstdint>
#include <vector>

namespace device {

/// A label. CPControl is a virtual base so that a label and a picture can
/// share one control.
class CPStatic : public virtual CPControl {
public:
    CPStatic();
    ~CPStatic() override;

    /// Translates the key; a '|' becomes a line break. An unchanged text is not redrawn.
    void setText(const char16_t* key);
    const base::CPString& getText() const { return text_; }
    void setTextColor(platform::Color colour);
    void restoreTextColor();
    platform::Size getTextExtent(platform::DeviceContext* dc);
    const platform::Rect& getTextRect() const { return textRect_; }

    void applySkin(const SPSkinControl* entry) override;
    void readSkinGeometry() override;
    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;
    void setRect(const platform::Rect& rect) override;
    void onHide() override;
    void onShow(platform::DeviceContext* dc) override;

protected:
    platform::FontRef font_;
    platform::Color textColour_ = platform::rgb(0, 0, 0);
    platform::Color skinTextColour_ = 0xFFFFFFFFu;
    platform::Color backColour_ = 0xFFFFFFFFu;
    std::int32_t fontWeight_ = 300;
    std::int32_t fontHeight_ = 25;
    base::CPString fontName_;
    base::CPString text_;
    std::int32_t align_ = 3;
    platform::Color borderColour_ = 0xFFFFFFFFu;
    std::int32_t borderWidth_ = 0;
    platform::Rect textRect_;  // window coordinates
};

/// An entry field: typed characters are appended at the end and removed from
/// the end; optionally wrapped into lines and scrolled.
class CPEdit : public CPControl, public CPCaretHolder {
public:
    CPEdit();
    ~CPEdit() override;

    void setText(const char16_t* text);
    const base::CPString& getText() const { return text_; }
    int getLength() const { return text_.getLength(); }
    const base::CPString& getShownText() const { return text_.isEmpty() ? hint_ : text_; }
    void setHint(const char16_t* text) { hint_ = text ? text : u""; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }
    void setMultiLine(bool multiLine) {
        multiLine_ = multiLine;
        lineCount_ = -1;
    }
    void setMaxLength(std::int32_t length) { maxLength_ = length; }
    void setKeyboardMode(std::int32_t mode, const char16_t* title);
    std::int32_t getKeyboardMode() const { return keyboardMode_; }
    const base::CPString& getKeyboardTitle() const { return keyboardTitle_; }
    void pageDown();
    void pageUp();
    /// Turns the text by a page for a toolbar paging command; false for any other command.
    bool scrollByPage(std::int32_t command);
    void lineDown();
    void lineUp();
    void resetScroll() { firstLine_ = 0; }
    std::int32_t getFirstLine() const { return firstLine_; }
    const std::vector<base::CPString>& getLines() const { return lines_; }

    platform::Rect getCaretRect(platform::DeviceContext* dc) override;
    /// Lays the shown text out when stale; gives line height, visible rows and line count.
    void layoutLines(platform::DeviceContext* dc, bool selectFont, std::int32_t* lineHeight, std::int32_t* visibleLines,
                     std::int32_t* lineCount);
    void insertChar(char16_t ch);

    void applySkin(const SPSkinControl* entry) override;
    void onLButtonDown(std::int32_t x, std::int32_t y) override;
    void onChar(char16_t ch) override;
    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;
    void onHide() override;
    void onShow(platform::DeviceContext* dc) override;

private:
    platform::Rect textArea() const;
    std::int32_t verticalMargin() const;
    void layout(platform::DeviceContext* dc);

    platform::FontRef font_;
    platform::Color borderColour_ = 0;
    platform::Color backColour_ = platform::rgb(255, 255, 255);
    platform::Color textColour_ = 0;
    std::int32_t roundness_ = 5;
    base::CPString fontName_;
    std::int32_t fontWeight_ = 500;
    std::int32_t fontHeight_ = 25;
    std::int32_t align_ = 0;
    base::CPString hint_;
    std::int32_t leftMargin_ = 8;
    std::int32_t rightMargin_ = 8;
    std::int32_t verticalMargin_ = 1;
    base::CPString text_;
    bool readOnly_ = false;
    bool multiLine_ = false;
    std::int32_t maxLength_ = 2048;
    std::int32_t keyboardMode_ = 1;
    base::CPString keyboardTitle_;
    std::vector<base::CPString> lines_;
    std::int32_t firstLine_ = 0;
    bool pageDownRequest_ = false, pageUpRequest_ = false, lineDownRequest_ = false, lineUpRequest_ = false;
    std::int32_t lineCount_ = -1;
    std::int32_t lineHeight_ = 0;
    std::int32_t visibleLines_ = 0;
};

}  // namespace device
