#pragma once
// The choices of the pages. A page attaches a choice list (texts with values
// and a selected row) to one of its controls, as a rule a choice button; a tap
// on the button opens the list page, and the row accepted there becomes the
// selection and the button's caption. The one list page keeps every choice
// list of the program, keyed by the control it belongs to.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/text/cp_string.h"
#include "device/ui/button.h"
#include "device/ui/list_box.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kListPageId = 26;

/// The choice of one control. Texts and values are parallel by convention only.
class CPChoiceList {
public:
    explicit CPChoiceList(CPControl* control) : control_(control) {}

    /// Selects a row and shows its text as the control's caption: with no texts none (-1); an index at or past
    /// the end selects the first row; a negative one selects none and empties the caption.
    void select(std::int32_t index);

    CPControl* control() const { return control_; }
    std::vector<base::CPString> texts;
    std::vector<std::int32_t> values;
    std::int32_t selected = -1;

private:
    CPControl* control_;
};

class CPListPg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdBack = 2004;
    static constexpr std::int32_t kCmdAccept = 2015;

    CPListPg();
    ~CPListPg() override;

    void createControls() override;
    void deleteControls() override;
    int getStateText(char* buffer, int size) override;
    int onCommand(std::int32_t command) override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;

    /// The list of a control; made empty when missing and `create` is set, else null.
    CPChoiceList* findChoiceList(const CPControl* control, bool create);
    void setCurrentChoiceList(CPChoiceList* list) { current_ = list; }
    CPChoiceList* getCurrentChoiceList() const { return current_; }
    /// Selects the highlighted row (none when no row is) and goes back.
    void accept();
    CPListBox& listBox() { return list_; }

    // The choice lists by control. Index arguments are the caller's to keep within the arrays.
    void clearChoices(const CPControl* control);
    void addChoiceValue(const CPControl* control, std::int32_t value);
    void insertChoiceValue(const CPControl* control, std::int32_t index, std::int32_t value);
    void setChoiceValue(const CPControl* control, std::int32_t index, std::int32_t value);
    std::int32_t getChoiceValue(const CPControl* control, std::int32_t index);
    /// The number of values; -1 for a control without a list.
    std::int32_t getItemCount(const CPControl* control);
    void removeChoiceValue(const CPControl* control, std::int32_t index);
    void addChoiceText(const CPControl* control, const base::CPString& text);
    void insertChoiceText(const CPControl* control, std::int32_t index, const base::CPString& text);
    void setChoiceText(const CPControl* control, std::int32_t index, const base::CPString& text);
    /// Null for a control without a list.
    const base::CPString* getChoiceText(const CPControl* control, std::int32_t index);
    /// The number of texts; -1 for a control without a list.
    std::int32_t getChoiceTextCount(const CPControl* control);
    void removeChoiceText(const CPControl* control, std::int32_t index);
    std::int32_t getSelectedIndex(const CPControl* control);
    void selectItem(const CPControl* control, std::int32_t index);

    /// The list page of the view; null without one.
    static CPListPg* instance();

private:
    CPButton up_;
    CPButton down_;
    CPStatic title_;
    CPTextListBox list_;
    CPChoiceList* current_ = nullptr;
    std::unordered_map<const CPControl*, std::unique_ptr<CPChoiceList>> lists_;
};

/// A button whose tap offers its choice list on the list page. Its skin type stays "Button".
class CPChoiceButton : public CPButton {
public:
    void clear();
    void addValue(std::int32_t value);
    void insertValue(std::int32_t index, std::int32_t value);
    void setValue(std::int32_t index, std::int32_t value);
    std::int32_t getValue(std::int32_t index);
    void removeValue(std::int32_t index);
    void addText(const base::CPString& text);
    void insertText(std::int32_t index, const base::CPString& text);
    void setText(std::int32_t index, const base::CPString& text);
    const base::CPString* getText(std::int32_t index);
    void removeText(std::int32_t index);
    /// The caption, as `CPButton::setText` sets it.
    void setText(const char16_t* text) { CPButton::setText(text); }
    using CPButton::getText;
    std::int32_t getSelectedIndex();
    void selectItem(std::int32_t index);
    /// The number of texts; 0 without a list.
    std::int32_t getCount();

    void onLButtonUp(std::int32_t x, std::int32_t y) override;
};

}  // namespace device
