#pragma once
// A scrollable list of rows, each row one item of a tree of list items, with
// tap selection, drag and wheel scrolling, optional tree lines and check areas.

#include "base/text/cp_string.h"
#include "device/ui/control.h"

#include <cstdint>
#include <vector>

namespace device {

/// One item of a list (or the list's invisible root). An item deletes its children.
class CPListItem {
public:
    CPListItem() = default;
    virtual ~CPListItem();
    CPListItem(const CPListItem&) = delete;
    CPListItem& operator=(const CPListItem&) = delete;

    virtual std::int32_t getChecked() const { return checked_; }
    virtual void setChecked(std::int32_t value) { checked_ = value; }
    virtual void setData(std::int32_t value) { data_ = value; }
    virtual std::int32_t getData() const { return data_; }
    virtual void setText(const char16_t* text) { text_ = text ? text : u""; }
    virtual base::CPString getText() const { return text_; }
    /// Case-insensitive order of the texts.
    virtual int compare(const CPListItem& other) const;

    std::vector<CPListItem*>& children() { return children_; }
    const std::vector<CPListItem*>& children() const { return children_; }
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded) { expanded_ = expanded; }
    CPListItem* getParent() const { return parent_; }
    void setParent(CPListItem* parent) { parent_ = parent; }

private:
    std::int32_t checked_ = 0;
    base::CPString text_;
    std::int32_t data_ = 0;
    std::vector<CPListItem*> children_;
    bool expanded_ = false;
    CPListItem* parent_ = nullptr;
};

class CPListBox : public CPControl {
public:
    CPListBox();
    ~CPListBox() override;

    /// Takes the item; appends it to parent's children, or at the top level.
    virtual CPListItem* addItem(CPListItem* item, CPListItem* parent = nullptr);
    /// Paints one row's content; the base paints nothing.
    virtual void drawItem(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush,
                          const platform::Rect& rowRect, CPListItem* item, std::int32_t index);
    virtual void setSelected(std::int32_t index);
    virtual std::int32_t getSelected() const { return selected_; }
    virtual void setTop(std::int32_t index);
    virtual std::int32_t getTop() const { return top_; }
    virtual void insertItem(std::int32_t index, CPListItem* item);
    virtual void removeItem(std::int32_t index);
    virtual void sort();

    void removeAllItems();
    std::int32_t getCount() const { return static_cast<std::int32_t>(root_.children().size()); }
    CPListItem* getItemAt(std::int32_t index) const;
    void setItemAt(std::int32_t index, CPListItem* item);
    void scrollLineDown();
    void scrollLineUp();
    void scrollPageDown();
    void scrollPageUp();
    /// Turns the list by a page for a toolbar paging command; false for any other command.
    bool scrollByPage(std::int32_t command);
    std::int32_t countVisibleItems() const;
    CPListItem* findVisibleItem(std::int32_t index) const;
    /// Draws a frame of icon strip iconIndex; gives the frame width.
    std::int32_t drawIcon(platform::DeviceContext* dc, const platform::Rect& rect, std::int32_t iconIndex,
                          std::int32_t frame);
    void drawRowText(platform::DeviceContext* dc, platform::Rect rect, std::int32_t align, const char16_t* text,
                     double heightScale, double weightScale, bool wrap);
    /// Row r relative to the list, neighbouring rows sharing their border line.
    platform::Rect rowRect(std::int32_t r) const;

    void setRows(std::int32_t rows) { rows_ = rows < 1 ? 1 : rows; }
    std::int32_t getRows() const { return rows_; }
    void setTreeMode(bool tree) { treeMode_ = tree; }
    void setIconNames(const char16_t* names);

    void applySkin(const SPSkinControl* entry) override;
    void onLButtonDown(std::int32_t x, std::int32_t y) override;
    void onLButtonUp(std::int32_t x, std::int32_t y) override;
    void onMouseMove(std::int32_t x, std::int32_t y) override;
    void onMouseWheel(std::int32_t notches) override;
    void draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) override;

protected:
    void drawTreeLines(platform::DeviceContext* dc, const platform::BrushRef& rowBrush, platform::Rect& row,
                       CPListItem* item);

    std::vector<base::CPString> iconNames_;
    base::CPString fontName_;
    platform::Color textColour_ = platform::rgb(255, 255, 255);
    platform::Color lineColour_ = platform::rgb(0, 0, 0);
    platform::Color selectedColour_ = platform::rgb(200, 200, 200);
    platform::Color rowColour_ = platform::rgb(128, 128, 128);
    platform::Color emptyColour_ = platform::rgb(0, 0, 0);
    std::int32_t fontWeight_ = 300;
    std::int32_t fontHeight_ = 10;
    std::int32_t rows_ = 5;
    std::int32_t selected_ = -1;
    std::int32_t top_ = 0;
    std::int32_t dragStartY_ = -1;
    std::int32_t dragStartTop_ = -1;
    bool dragged_ = false;
    CPListItem root_;
    std::int32_t treeMargin_ = 13;
    std::int32_t boxInset_ = 3;
    bool treeMode_ = false;
    std::int32_t iconFrames_ = 0;
    std::int32_t checkX_ = 0;
    std::int32_t checkWidth_ = 0;
};

/// Rows of plain text, 10 pixels in from the left.
class CPTextListBox : public CPListBox {
public:
    CPTextListBox() { iconFrames_ = 6; }
    void drawItem(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush, const platform::Rect& row,
                  CPListItem* item, std::int32_t index) override;
};

/// Rows with a check box before the text; a tap on the box toggles the item.
class CPCheckListBox : public CPListBox {
public:
    CPCheckListBox() { iconFrames_ = 2; }
    void drawItem(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush, const platform::Rect& row,
                  CPListItem* item, std::int32_t index) override;
};

/// Only the row rectangles.
class CPPlainListBox : public CPListBox {};

/// Rows of the file dialog: the entry's icon (up, folder or file; the selected
/// row's frames follow), its name and below it its description.
class CPFileListBox : public CPListBox {
public:
    CPFileListBox() { iconFrames_ = 6; }
    void drawItem(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush, const platform::Rect& row,
                  CPListItem* item, std::int32_t index) override;
};

/// Rows of search results: an icon when the item names one, the text with its
/// phone number, and a second part after '#' in parentheses on the right.
class CPResultListBox : public CPListBox {
public:
    CPResultListBox() { iconFrames_ = 2; }
    void drawItem(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush, const platform::Rect& row,
                  CPListItem* item, std::int32_t index) override;
};

}  // namespace device
