// Labels show translated text where the skin puts it; entry fields collect
// typed characters, wrap and scroll their lines and place the caret.

#include "device/ui/text_controls.h"
#include "device/ui/control_owner.h"
#include "device/ui/skin_access.h"

#include "platform/gfx/device_context.h"
#include "platform/os/text.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace device {
namespace {

using platform::rgb;

// Goes through the string's conversion to a character pointer, so a comparison sees the text up to
// its first zero.
std::u16string str(const base::CPString& s) { return static_cast<const char16_t*>(s); }

// Starts out white, so the black pixels that the tests count can come from nothing but the drawing
// under test.
std::unique_ptr<platform::DeviceContext> canvas(int width = 200, int height = 200) {
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, width, height));
    dc->fillSolidRect({0, 0, width, height}, rgb(255, 255, 255));
    return dc;
}

/// Pixels of the colour within a rectangle.
int count(platform::DeviceContext& dc, platform::Rect r, platform::Color colour) {
    // Right and bottom are exclusive: {0, 0, 150, 40} covers columns 0 to 149 and rows 0 to 39.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += dc.getPixel(x, y) == colour;
    return n;
}

// A skin with a fixed place of 10..110 by 10..30. getText hands out the address of the member, so
// a test fills in text first and then applies the skin.
struct LabelSkin : SPSkinControl {
    platform::Point getPosition() const override { return {10, 10}; }
    platform::Size getSize() const override { return {100, 20}; }
    const SPSkinText* getText() const override { return &text; }
    SPSkinText text;
};

TEST(TextControls, ALabelKeepsItsTextInsideTheControl) {
    LabelSkin skin;
    skin.text.value = u"Wyjazd";
    skin.text.hasPosition = true;
    skin.text.position = {-5, 3};
    CPStatic label;
    label.applySkin(&skin);
    // The control moved by (-5, 3) would span 5..105 by 13..33. What sticks out of the control is
    // cut off: the left edge returns to 10 and the bottom to 30, while the right edge stays at
    // 105.
    EXPECT_EQ(label.getTextRect(), (platform::Rect{10, 13, 105, 30}));
    EXPECT_EQ(str(label.getText()), u"Wyjazd");
}

TEST(TextControls, ALabelRedrawsOnlyForANewTextAndBreaksLinesAtBars) {
    CPStatic label;
    label.setRect({0, 0, 150, 120});
    label.setText(u"Jedna|Dwie");
    EXPECT_EQ(str(label.getText()), u"Jedna\nDwie");
    label.clearDirty();
    // The stored text now holds a line break where the argument holds a bar, and the two must
    // still count as equal. A plain comparison of stored and given text would mark the label dirty
    // again.
    label.setText(u"Jedna|Dwie");
    platform::Rect dirty;
    EXPECT_FALSE(label.getDirtyRect(dirty));

    // Centred, but with a line break: drawn from the top.
    auto dc = canvas();
    label.draw(dc.get(), nullptr);
    EXPECT_GT(count(*dc, {0, 0, 150, 40}, rgb(0, 0, 0)), 0);
    EXPECT_EQ(count(*dc, {0, 50, 150, 120}, rgb(0, 0, 0)), 0);
}

TEST(TextControls, TypingStopsAtTheMaximumLengthAndOnlyTheFocusedFieldTakesIt) {
    CPEdit edit, other;
    edit.setMaxLength(3);
    // The limit of three cuts a text that is set as well as one that is typed, so the field is
    // already full when the x arrives.
    edit.setText(u"abcdef");
    EXPECT_EQ(str(edit.getText()), u"abc");
    CPControl::s_pFocused = &edit;
    edit.onChar(u'x');
    EXPECT_EQ(str(edit.getText()), u"abc");
    // Character 8 is the backspace. It makes room for one more character, which the ż then takes
    // as a single unit.
    edit.onChar(8);
    EXPECT_EQ(str(edit.getText()), u"ab");
    edit.onChar(u'\x01');  // control characters are ignored
    edit.onChar(u'ż');
    EXPECT_EQ(str(edit.getText()), u"abż");
    CPControl::s_pFocused = &other;
    // The characters go straight to edit, but the focus is on other, so the backspace must change
    // nothing.
    edit.onChar(8);
    EXPECT_EQ(str(edit.getText()), u"abż");
    edit.setReadOnly(true);
    // A click on a read-only field leaves the focus where it was.
    edit.onLButtonDown(1, 1);
    EXPECT_EQ(CPControl::s_pFocused, &other);
    // The focus pointer is static and would otherwise outlive the two local fields.
    CPControl::s_pFocused = nullptr;
}

TEST(TextControls, AReadOnlyFieldScrollsByPagesAndStopsAtTheEnd) {
    auto dc = canvas();
    std::int32_t lineHeight = 0;
    {
        // The height of a line depends on the font, so a throwaway field measures it first. The
        // real field can then be made exactly four lines high, with 2 pixels to spare.
        CPEdit probe;
        probe.setRect({0, 0, 100, 100});
        probe.setText(u"x");
        probe.layoutLines(dc.get(), true, &lineHeight, nullptr, nullptr);
    }
    ASSERT_GT(lineHeight, 0);
    CPEdit edit;
    edit.setRect({0, 0, 180, 4 * lineHeight + 2});
    edit.setMultiLine(true);
    edit.setReadOnly(true);
    edit.setText(u"l0|l1|l2|l3|l4|l5|l6|l7|l8|l9");
    std::int32_t visible = 0, lines = 0;
    edit.layoutLines(dc.get(), true, nullptr, &visible, &lines);
    EXPECT_EQ(visible, 4);
    EXPECT_EQ(lines, 10);
    // A line that ends at a bar keeps a space in the bar's place.
    EXPECT_EQ(str(edit.getLines()[3]), u"l3 ");

    edit.pageDown();
    edit.draw(dc.get(), nullptr);
    // A page is the four visible lines: the first line goes from 0 to 4. The next page would lead
    // to 8, but with ten lines the last full page starts at 10 - 4 = 6.
    EXPECT_EQ(edit.getFirstLine(), 4);
    edit.pageDown();
    edit.draw(dc.get(), nullptr);
    EXPECT_EQ(edit.getFirstLine(), 6);
    // Painted in a colour the field does not use, so that any drawing by the next call would show.
    dc->fillSolidRect({0, 0, 200, 200}, rgb(10, 20, 30));
    edit.pageDown();
    edit.draw(dc.get(), nullptr);  // nothing moved: nothing is drawn
    EXPECT_EQ(edit.getFirstLine(), 6);
    EXPECT_EQ(dc->getPixel(90, 2 * lineHeight), rgb(10, 20, 30));
    edit.lineUp();
    edit.draw(dc.get(), nullptr);
    EXPECT_EQ(edit.getFirstLine(), 5);
    // Column 150 lies well to the right of the short texts, so white there means that the field
    // was painted again after the scroll.
    EXPECT_EQ(dc->getPixel(150, 2 * lineHeight), rgb(255, 255, 255));  // the frame's fill
}

TEST(TextControls, LongTextsWrapAfterTheirLastSpace) {
    auto dc = canvas();
    CPEdit edit;
    edit.setRect({0, 0, 120, 200});
    edit.setMultiLine(true);
    edit.setText(u"aaaa bbbb cccc dddd eeee ffff gggg");
    std::int32_t lines = 0;
    edit.layoutLines(dc.get(), true, nullptr, nullptr, &lines);
    ASSERT_GT(lines, 1);
    std::u16string joined;
    for (const auto& line : edit.getLines()) {
        const std::u16string text = str(line);
        // The width of 120 less a margin of 8 on each side and 2 more pixels leaves 102 for the
        // text.
        EXPECT_LE(dc->getTextExtent(text).cx, 120 - 16 - 2) << platform::toUtf8(text);
        // Compares addresses, not texts, to leave out the last line, which has no break after it
        // and so needs no space at its end.
        if (&line != &edit.getLines().back()) {
            EXPECT_EQ(text.back(), u' ');
        }
        joined += text;
    }
    // Wrapping neither drops nor doubles a character: the spaces at the breaks stay at the ends of
    // their lines.
    EXPECT_EQ(joined, u"aaaa bbbb cccc dddd eeee ffff gggg");
}

TEST(TextControls, TheCaretStandsAfterTheHintOrAtTheRightEdge) {
    auto dc = canvas();
    CPEdit edit;
    edit.setRect({10, 10, 110, 40});
    edit.setHint(u"Miasto");
    const platform::Rect afterHint = edit.getCaretRect(dc.get());
    // With no text entered, the caret follows the hint: left edge 10, margin 8, the hint's width
    // and one pixel more.
    EXPECT_EQ(afterHint.left, 10 + 8 + dc->getTextExtent(u"Miasto").cx + 1);
    EXPECT_EQ(afterHint.width(), 2);

    edit.setText(u"Konstantynopolitańczykowianeczka");
    const platform::Rect clamped = edit.getCaretRect(dc.get());
    // The text is wider than the field, so the caret stops one pixel past the right margin, at 110
    // - 8 + 1 = 103.
    EXPECT_EQ(clamped.left, 110 - 8 + 1);
    // The overflowing text is drawn right-aligned: its end is in view next to the right margin.
    edit.draw(dc.get(), nullptr);
    EXPECT_GT(count(*dc, {80, 12, 102, 38}, rgb(0, 0, 0)), 0);
}

// A window with controls but no background. The destructor takes the controls out while the window
// still exists.
class Form : public CPControlOwner {
public:
    Form() {
        window.create(nullptr, {0, 0, 200, 100}, u"form", false);
        bindDispatcher();
    }
    ~Form() override {
        removeAllControls();
        window.destroy();
    }
    platform::Window* getWindow() override { return &window; }
    CPPageBackground* getBackground() override { return nullptr; }
    platform::Window window;
};

TEST(TextControls, TabMovesTheFocusToTheNextEditAndWrapsAround) {
    Form form;
    CPEdit first, second, hidden;
    CPStatic label;
    first.setRect({0, 0, 100, 30});
    second.setRect({0, 40, 100, 70});
    hidden.setVisible(false);
    form.addControl(&first);
    form.addControl(&label);
    form.addControl(&second);
    form.addControl(&hidden);
    // The order is first, label, second, hidden. From second, Tab passes over the invisible field,
    // wraps around to the start and lands on first.
    CPControl::s_pFocused = &second;
    form.dispatchMessage(platform::WM_CHAR, platform::VK_TAB, 0);
    EXPECT_EQ(CPControl::s_pFocused, &first);
    EXPECT_TRUE(CPControl::s_bCaretShown);
    EXPECT_TRUE(platform::caretState().visible);
    form.dispatchMessage(platform::WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(CPControl::s_bCaretShown);
    // The point (50, 50) lies in the rows 40 to 70 of second.
    EXPECT_EQ(form.findEditAt(50, 50), &second);
    CPControl::s_pFocused = nullptr;
}

}  // namespace
}  // namespace device
