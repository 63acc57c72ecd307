/*
 * Keeps a tree of items under a hidden root and shows it as a window of rows_ rows starting at
 * visible index top_. Visible indexes count the tree from top to bottom, entering expanded items
 * alone, and drawing, selection and scrolling all use them; the functions that insert, remove or
 * fetch by index count top-level items instead. Painting fills the row, draws tree lines, then
 * hands the remaining rectangle to the virtual drawItem. A press records the start of a drag,
 * moves shift top_ from there, and the release decides between drag and tap.
 */
#include "device/ui/list_box.h"

#include "device/ui/list_items.h"

#include "device/ui/control_owner.h"
#include "device/ui/skin_access.h"
#include "device/ui/toolbar_commands.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <string_view>

namespace device {

using platform::Rect;

namespace {
// A skin text colour with this value means none was given, so applySkin keeps the current one.
constexpr platform::Color kUnset = 0xFFFFFFFFu;
// Pixels the pointer may travel vertically between press and release and still count as a tap: 10
// is a tap, 11 is a drag.
constexpr std::int32_t kTapSlop = 10;

// The view borrows the string's buffer, so the string must outlive it.
std::u16string_view view(const base::CPString& s) { return static_cast<const char16_t*>(s); }

// Counts the parents up to the root: 0 for the root or an item without parent, 1 for an item
// addItem put at the top level, 2 for its children.
int depthOf(const CPListItem* item) {
    int depth = 0;
    for (const CPListItem* p = item ? item->getParent() : nullptr; p; p = p->getParent()) ++depth;
    return depth;
}

// An item without a parent counts as last, so no line is drawn on below it.
bool isLastChild(const CPListItem* item) {
    const CPListItem* parent = item->getParent();
    return !parent || parent->children().empty() || parent->children().back() == item;
}

// Counts the rows under an item, without the item itself. With two top-level items, the first
// expanded over three children, the root gives 1 + 3 + 1 = 5.
std::int32_t countBelow(const CPListItem& item) {
    std::int32_t n = 0;
    for (const CPListItem* child : item.children()) {
        ++n;
        if (child->isExpanded()) n += countBelow(*child);
    }
    return n;
}

// Walks in the same order as countBelow and uses up index on the way; it is a reference so that
// the steps spent inside a subtree count for the caller too. For index 2 with A expanded over A1
// and A2, A lowers it to 1, A1 to 0, and A2 is returned.
const CPListItem* findBelow(const CPListItem& item, std::int32_t& index) {
    for (const CPListItem* child : item.children()) {
        if (index == 0) return child;
        --index;
        if (child->isExpanded())
            if (const CPListItem* found = findBelow(*child, index)) return found;
    }
    return nullptr;
}
}  // namespace

// ---- item

CPListItem::~CPListItem() {
    // Each child deletes its own children in turn, so an item must be on the heap and belong to
    // one parent.
    for (CPListItem* child : children_) delete child;
}

int CPListItem::compare(const CPListItem& other) const {
    // getText returns by value; the copies have to stay alive in locals while the views below
    // point into them.
    const base::CPString a = getText();
    const base::CPString b = other.getText();
    const std::u16string_view x = view(a), y = view(b);
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const auto cx = std::towlower(static_cast<wint_t>(x[i]));
        const auto cy = std::towlower(static_cast<wint_t>(y[i]));
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    // When one text begins the other, the shorter comes first: "Bad" before "Baden".
    return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}

// ---- list

CPListBox::CPListBox() { type_ = u"ListBox"; }

// Clearing the root's children here leaves root_'s own destructor nothing to delete a second time.
CPListBox::~CPListBox() { removeAllItems(); }

CPListItem* CPListBox::addItem(CPListItem* item, CPListItem* parent) {
    if (!item) return nullptr;
    // Top-level items get root_ as their parent, never null; drawTreeLines relies on this for the
    // depth and for finding the first row.
    CPListItem* to = parent ? parent : &root_;
    to->children().push_back(item);
    item->setParent(to);
    invalidate();
    return item;
}

void CPListBox::drawItem(platform::DeviceContext*, const platform::BrushRef&, const Rect&, CPListItem*, std::int32_t) {}

void CPListBox::setSelected(std::int32_t index) {
    selected_ = index;
    invalidate();
}

// The last valid top leaves the window full: 12 visible items in 5 rows allow 7 at most. With
// fewer items than rows the inner limit is negative and the outer one makes it 0.
void CPListBox::setTop(std::int32_t index) { top_ = std::max(std::min(index, countVisibleItems() - rows_), 0); }

void CPListBox::insertItem(std::int32_t index, CPListItem* item) {
    if (!item || index < 0 || index >= getCount()) return;
    root_.children().insert(root_.children().begin() + index, item);
    invalidate();
}

void CPListBox::removeItem(std::int32_t index) {
    if (index < 0 || index >= getCount()) return;
    // Deleting the item takes its whole subtree along; the slot is erased right after, so the
    // dangling pointer is never read.
    delete root_.children()[index];
    root_.children().erase(root_.children().begin() + index);
    invalidate();
    const std::int32_t total = countVisibleItems();
    // Keeps the last row filled after a removal at the end: 10 flat items in 5 rows with top_ 5
    // become 9, and since 9 - 5 is less than 5, top_ steps back to 4.
    if (total >= rows_ && total - rows_ < top_ && top_ > 0) {
        --top_;
        invalidate();
    }
    // If the selection was on the last item it moves up one; removing the sole item takes it from
    // 0 to -1, which is no selection.
    if (selected_ > getCount() - 1) setSelected(selected_ - 1);
}

// Orders the top level alone, through the virtual compare, so each item kind brings its own order.
// Children of an item keep theirs.
void CPListBox::sort() {
    std::sort(root_.children().begin(), root_.children().end(),
              [](const CPListItem* a, const CPListItem* b) { return a->compare(*b) < 0; });
}

void CPListBox::removeAllItems() {
    for (CPListItem* item : root_.children()) delete item;
    root_.children().clear();
    top_ = 0;
    invalidate();
}

// The index counts top-level items, so it differs from a visible index as soon as an item above is
// expanded; use findVisibleItem for selected_ or top_.
CPListItem* CPListBox::getItemAt(std::int32_t index) const {
    return index >= 0 && index < getCount() ? root_.children()[index] : nullptr;
}

void CPListBox::setItemAt(std::int32_t index, CPListItem* item) {
    if (index < 0 || index >= getCount()) return;
    root_.children()[index] = item;
    invalidate();
}

void CPListBox::scrollLineDown() {
    if (top_ + rows_ < countVisibleItems()) {
        ++top_;
        invalidate();
    }
}

void CPListBox::scrollLineUp() {
    if (top_ >= 1) {
        --top_;
        invalidate();
    }
}

void CPListBox::scrollPageDown() {
    const std::int32_t total = countVisibleItems();
    const std::int32_t old = top_;
    top_ += rows_;
    // The last page is filled up instead of running past the end: with 12 items and 5 rows, top_
    // goes 0, 5, 7 and then stays. A list shorter than a page gives a negative value, which the
    // next line lifts to 0.
    if (total < old + 2 * rows_) top_ = total - rows_;
    top_ = std::max(top_, 0);
    if (top_ != old) invalidate();
}

void CPListBox::scrollPageUp() {
    const std::int32_t old = top_;
    top_ = std::max(top_ - rows_, 0);
    if (top_ != old) invalidate();
}

bool CPListBox::scrollByPage(std::int32_t command) {
    if (command == kCmdPrevious)
        scrollPageUp();
    else if (command == kCmdNext)
        scrollPageDown();
    else
        return false;
    return true;
}

std::int32_t CPListBox::countVisibleItems() const { return countBelow(root_); }

// The walk works on const items; the cast gives back the mutable access that callers such as
// onLButtonUp need to expand or check an item.
CPListItem* CPListBox::findVisibleItem(std::int32_t index) const {
    if (index < 0) return nullptr;
    return const_cast<CPListItem*>(findBelow(root_, index));
}

// Splits the names at ';', replacing the old ones; null leaves the list empty. An empty name
// between two separators is kept, so later names hold their index for drawIcon, while a separator
// at the very end adds none.
void CPListBox::setIconNames(const char16_t* names) {
    iconNames_.clear();
    std::u16string_view rest = names ? names : u"";
    while (!rest.empty()) {
        const std::size_t split = rest.find(u';');
        const std::u16string_view name = rest.substr(0, split);
        // The length is passed because the piece isn't zero-terminated at the separator.
        iconNames_.emplace_back(name.data(), static_cast<int>(name.size()));
        if (split == std::u16string_view::npos) break;
        rest.remove_prefix(split + 1);
    }
}

void CPListBox::applySkin(const SPSkinControl* entry) {
    CPControl::applySkin(entry);
    if (!entry) return;
    if (const SPSkinText* text = entry->getText()) {
        fontName_ = text->fontName;
        if (text->colour != kUnset) textColour_ = text->colour;
        fontWeight_ = text->fontWeight;
        fontHeight_ = text->fontHeight;
    }
    setIconNames(entry->getImageFile());
    lineColour_ = entry->getBorderColor(lineColour_);
    selectedColour_ = entry->getPressedColor(selectedColour_);
    rowColour_ = entry->getReleasedColor(rowColour_);
    emptyColour_ = entry->getColor(emptyColour_);
    // Going through setRows turns a count below 1 into 1, which the divisions by rows_ in drawing
    // and hit testing depend on.
    setRows(entry->getItemsCount(rows_));
}

// Multiplying before dividing spreads the rounding over the rows, and subtracting r moves each row
// up onto the border of the one before. With y_ 0, cy_ 100 and 5 rows, row 0 spans 0 to 20, row 1
// spans 19 to 39 and row 4 ends at 96.
Rect CPListBox::rowRect(std::int32_t r) const {
    return {x_, y_ + (cy_ * r) / rows_ - r, x_ + cx_, y_ + (cy_ * (r + 1)) / rows_ - r};
}

// A strip holds iconFrames_ equal frames side by side: 96 pixels with 6 frames makes them 16 wide,
// and frame 4 starts at 64. When no image can be drawn the result is 0, and callers place their
// text as if there were no icon. The icon is centred vertically in rect.
std::int32_t CPListBox::drawIcon(platform::DeviceContext* dc, const Rect& rect, std::int32_t iconIndex,
                                 std::int32_t frame) {
    if (iconIndex < 0 || iconIndex >= static_cast<std::int32_t>(iconNames_.size()) || iconFrames_ <= 0) return 0;
    const base::CPString& name = iconNames_[iconIndex];
    const platform::BitmapRef bitmap = acquireImage(name);
    if (!bitmap) return 0;
    const std::int32_t frameWidth = bitmap->width() / iconFrames_;
    if (bitmap->width() && bitmap->height()) {
        // The source context lives in this block so that it is gone before the image is released
        // below.
        auto source = platform::DeviceContext::createCompatible(dc);
        source->selectObject(bitmap);
        dc->bitBlt(rect.left, rect.top + (rect.height() - bitmap->height()) / 2, frameWidth, bitmap->height(),
                   source.get(), frame * frameWidth, 0, platform::SRCCOPY);
    }
    releaseImage(name);
    return frameWidth;
}

void CPListBox::drawRowText(platform::DeviceContext* dc, Rect rect, std::int32_t align, const char16_t* text,
                            double heightScale, double weightScale, bool wrap) {
    using namespace platform;
    // Font, colour and background mode are changed just for this text; restoring keeps the pen and
    // brush that draw selected for the rows.
    const int saved = dc->saveDC();
    if (FontRef font = makeFont(fontName_, static_cast<std::int32_t>(fontWeight_ * weightScale),
                                static_cast<std::int32_t>(fontHeight_ * heightScale)))
        dc->selectObject(font);
    dc->setTextColor(textColour_);
    dc->setBkMode(TRANSPARENT);
    std::uint32_t flags;
    // The values form a grid: 0 to 2 are centred vertically, 3 to 5 at the top, 6 to 8 at the
    // bottom, each running left, centre, right. Value 1 and unknown values take the default, the
    // middle of the row.
    switch (align) {
    case 0:
        flags = DT_LEFT | DT_VCENTER;
        break;
    case 2:
        flags = DT_RIGHT | DT_VCENTER;
        break;
    case 3:
        flags = DT_TOP | DT_LEFT;
        break;
    case 4:
        flags = DT_TOP | DT_CENTER;
        break;
    case 5:
        flags = DT_TOP | DT_RIGHT;
        break;
    case 6:
        flags = DT_BOTTOM | DT_LEFT;
        break;
    case 7:
        flags = DT_BOTTOM | DT_CENTER;
        break;
    case 8:
        flags = DT_BOTTOM | DT_RIGHT;
        break;
    default:
        flags = DT_CENTER | DT_VCENTER;
        break;
    }
    // GDI honours DT_VCENTER and DT_BOTTOM for single lines alone, so wrapping is limited to the
    // top alignments; wrap with align 6 still gives one line.
    flags |= (wrap && align >= 3 && align <= 5) ? static_cast<std::uint32_t>(DT_WORDBREAK)
                                                : static_cast<std::uint32_t>(DT_SINGLELINE);
    // Rows show names as they are: "Bäckerei & Café" keeps its '&'.
    if (text && *text) dc->drawText(text, rect, flags | DT_NOPREFIX);
    dc->restoreDC(saved);
}

// Gives every tree level a square cell of side w. A row 40 high with margin 13 has b = 7 and w =
// 14, so the cell of depth 2 starts 13 + 14 = 27 pixels in. Cells have a width just when half the
// row height exceeds treeMargin_. The row is changed for the caller, so that drawItem starts to
// the right of the lines.
void CPListBox::drawTreeLines(platform::DeviceContext* dc, const platform::BrushRef& rowBrush, Rect& row,
                              CPListItem* item) {
    const std::int32_t h = row.height();
    const std::int32_t b = h / 2 - treeMargin_;
    const std::int32_t w = 2 * b;
    const int d = depthOf(item);
    const std::int32_t mid = row.top + h / 2;
    const auto cellLeft = [&](int k) { return row.left + treeMargin_ + (k - 1) * w; };
    if (d >= 1) {
        const std::int32_t left = cellLeft(d), centre = left + b;
        const std::int32_t cellTop = row.top + treeMargin_;
        dc->moveTo(centre, mid);
        dc->lineTo(left + w, mid);
        // The very first row has nothing above it, so its vertical line starts in the middle; a
        // last child's line ends there.
        const bool firstTop = item->getParent() == &root_ && !root_.children().empty() && root_.children()[0] == item;
        dc->moveTo(centre, firstTop ? mid : row.top);
        dc->lineTo(centre, isLastChild(item) ? mid : row.bottom);
        // The box comes after the lines because its fill covers their crossing. Its horizontal
        // stroke makes a minus, and a collapsed item gets the vertical one too, making a plus.
        if (!item->children().empty()) {
            const int saved = dc->saveDC();
            dc->setBkMode(platform::OPAQUE);
            dc->selectObject(rowBrush);
            dc->roundRect(left, cellTop, left + w, cellTop + w, 2, 2);
            dc->restoreDC(saved);
            dc->moveTo(left + boxInset_, cellTop + b);
            dc->lineTo(left + w - boxInset_, cellTop + b);
            if (!item->isExpanded()) {
                dc->moveTo(centre, cellTop + boxInset_);
                dc->lineTo(centre, cellTop + w - boxInset_);
            }
        }
        // Ancestors that have siblings below carry their line through the row.
        const CPListItem* ancestor = item->getParent();
        // k is the depth of ancestor throughout, and stopping at 1 leaves out the root, which has
        // no cell.
        for (int k = d - 1; k >= 1 && ancestor; --k, ancestor = ancestor->getParent()) {
            if (isLastChild(ancestor)) continue;
            const std::int32_t c = cellLeft(k) + b;
            dc->moveTo(c, row.top);
            dc->lineTo(c, row.bottom);
        }
    }
    // Left and right move together, so the content keeps its full width and reaches past the
    // list's right edge by the shift.
    const std::int32_t shift = treeMargin_ + d * w;
    row.left += shift;
    row.right += shift;
}

void CPListBox::draw(platform::DeviceContext* dc, const platform::BrushRef& backgroundBrush) {
    if (!visible_ || !dc) return;
    CPTemporaryShow show(*this, dc);
    const int saved = dc->saveDC();
    const platform::BrushRef selectedBrush = platform::createSolidBrush(selectedColour_);
    const platform::BrushRef rowBrush = platform::createSolidBrush(rowColour_);
    const platform::BrushRef emptyBrush = platform::createSolidBrush(emptyColour_);
    dc->selectObject(platform::createPen(platform::PS_SOLID, 1, lineColour_));
    const std::int32_t total = countVisibleItems();
    const std::int32_t shown = std::min(total, rows_);
    for (std::int32_t r = 0; r < rows_; ++r) {
        const std::int32_t i = top_ + r;
        Rect row = rowRect(r);
        if (r < shown) {
            const platform::BrushRef& brush = i == selected_ ? selectedBrush : rowBrush;
            dc->selectObject(brush);
            dc->rectangle(row.left, row.top, row.right, row.bottom);
            // The item can be null if top_ lies too far down, which is why the drawItem overrides
            // test for it.
            CPListItem* item = findVisibleItem(i);
            if (treeMode_ && item) drawTreeLines(dc, brush, row, item);
            drawItem(dc, backgroundBrush, row, item, i);
        } else {
            // Starting one pixel lower spares the border line shared with the row above.
            dc->fillRect({row.left, row.top + 1, row.right, row.bottom}, emptyBrush);
        }
    }
    // Rows share their border lines, so the last one ends a few pixels above the control's bottom. That strip
    // shows the page behind the list: the offscreen picture that every page draws into holds whatever another
    // page left there, and the whole control is copied to the screen.
    const std::int32_t rowsEnd = rows_ > 0 ? rowRect(rows_ - 1).bottom : y_;
    if (backgroundBrush && rowsEnd < y_ + cy_) {
        // A patterned brush is aligned to the origin, so the strip continues the page's pattern;
        // the previous origin is put back afterwards.
        const platform::Point origin = dc->setBrushOrg(0, 0);
        dc->fillRect({x_, rowsEnd, x_ + cx_, y_ + cy_}, backgroundBrush);
        dc->setBrushOrg(origin.x, origin.y);
    }
    dc->restoreDC(saved);
}

void CPListBox::onLButtonDown(std::int32_t x, std::int32_t y) {
    CPControl::onLButtonDown(x, y);
    if (owner_)
        if (platform::Window* window = owner_->getWindow(); window && window->isCreated()) window->setCapture();
    s_pCapture = this;
    dragStartY_ = y;
    // Moves are measured from this top and not from the current one, so repeated events don't add
    // up.
    dragStartTop_ = top_;
    dragged_ = false;
}

void CPListBox::onMouseMove(std::int32_t, std::int32_t y) {
    if (s_pCapture != this || dragStartY_ < 0) return;
    const std::int32_t rowHeight = cy_ / rows_;
    if (rowHeight <= 0) return;
    // Division drops part rows in both directions. With rows 20 high, dragging from y 80 up to 35
    // gives 45 / 20 = 2 rows forward.
    const std::int32_t moved = (dragStartY_ - y) / rowHeight;
    // Stays set even if the pointer returns to its start, so that such a drag doesn't end as a
    // tap.
    if (moved != 0) dragged_ = true;
    top_ = std::max(std::min(dragStartTop_ + moved, countVisibleItems() - rows_), 0);
    invalidate();
}

void CPListBox::onLButtonUp(std::int32_t x, std::int32_t y) {
    if (dragStartY_ >= 0) {
        platform::Window::releaseCapture();
        if (s_pCapture == this) s_pCapture = nullptr;
        // A drag ends here without touching selection, check state or expansion.
        if (std::abs(dragStartY_ - y) > kTapSlop || dragged_) {
            CPControl::onLButtonUp(x, y);
            invalidate();
            return;
        }
        dragged_ = false;
        dragStartY_ = dragStartTop_ = -1;
    }
    std::int32_t total = countVisibleItems();
    const std::int32_t shown = std::min(total, rows_);
    std::int32_t hit = -1;
    for (std::int32_t i = top_; i < top_ + shown; ++i) {
        const std::int32_t r = i - top_;
        const std::int32_t rowTop = y_ + (cy_ * r) / rows_;
        // The extra 1 goes with the strict comparisons below, so the bands meet without gap or
        // overlap: with y_ 0 and rows 20 high, row 0 takes y 1 to 20 and row 1 takes 21 to 40.
        const std::int32_t rowBottom = y_ + (cy_ * (r + 1)) / rows_ + 1;
        if (x_ < x && x < x_ + cx_ && rowTop < y && y < rowBottom) {
            hit = i;
            break;
        }
    }
    if (hit < 0) return;
    selected_ = hit;
    CPListItem* item = findVisibleItem(hit);
    bool expandedNow = false;
    if (item) {
        // The check area is the one drawItem noted while painting; lists without check boxes keep
        // width 0 and never toggle.
        if (checkX_ <= x && x <= checkX_ + checkWidth_ && checkWidth_ > 0) item->setChecked(!item->getChecked());
        if (!item->children().empty()) {
            item->setExpanded(!item->isExpanded());
            expandedNow = item->isExpanded();
        }
    }
    // Counted again because expanding or collapsing has just changed the number of visible rows.
    total = countVisibleItems();
    if (item && !item->children().empty()) {
        // Collapsing may leave the window past the end: with 5 rows, top_ 4 and 6 items left, top_
        // becomes 1. Expanding the bottom row scrolls by one to bring its first child into view.
        if (!expandedNow && total < rows_ + top_) top_ = total - rows_;
        if (expandedNow && rows_ == hit - top_ + 1) ++top_;
    }
    top_ = std::max(top_, 0);
    // The base handler runs last, when selection, check state and top_ are already up to date.
    CPControl::onLButtonUp(x, y);
    invalidate();
}

void CPListBox::onMouseWheel(std::int32_t notches) {
    // One line per notch; negative notches move towards the end of the list.
    for (std::int32_t n = std::abs(notches); n > 0; --n) {
        if (notches < 0) {
            scrollLineDown();
        } else if (top_ > 0) {
            --top_;
            invalidate();
        }
    }
}

// ---- kinds

void CPTextListBox::drawItem(platform::DeviceContext* dc, const platform::BrushRef&, const Rect& row, CPListItem* item,
                             std::int32_t) {
    if (!item) return;
    Rect area = row;
    area.left += 10;
    const base::CPString text = item->getText();
    drawRowText(dc, area, 0, text, 1.0, 1.0, false);
}

void CPCheckListBox::drawItem(platform::DeviceContext* dc, const platform::BrushRef&, const Rect& row, CPListItem* item,
                              std::int32_t) {
    if (!item) return;
    const Rect box{row.left + 5, row.top, row.right, row.bottom};
    // Frame 0 is the checked picture, frame 1 the unchecked one.
    const std::int32_t width = drawIcon(dc, box, 0, item->getChecked() ? 0 : 1);
    // Kept for the hit test in onLButtonUp. If the icon can't be drawn the width is 0 and taps
    // don't toggle.
    checkX_ = box.left;
    checkWidth_ = width;
    Rect area = row;
    area.left = box.left + width + 5;
    const base::CPString text = item->getText();
    drawRowText(dc, area, 0, text, 1.0, 1.0, false);
}

void CPFileListBox::drawItem(platform::DeviceContext* dc, const platform::BrushRef&, const Rect& row, CPListItem* item,
                             std::int32_t index) {
    if (!item) return;
    const auto* entry = dynamic_cast<const CPFileListItem*>(item);
    const std::int32_t kind = entry ? static_cast<std::int32_t>(entry->kind) : 0;
    // The kind picks one of the first three frames and selection adds 3: a folder uses frame 1, or
    // 4 when selected. An item of another class is drawn as a file without description.
    const std::int32_t frame = kind + (index == selected_ ? 3 : 0);
    const std::int32_t width = drawIcon(dc, {row.left + 1, row.top, row.right, row.bottom}, 0, frame);
    const bool high = isHighResolution();
    const std::int32_t inset = high ? 4 : 2;
    const Rect area{row.left + 1 + width, row.top + inset, row.right - (high ? 4 : 2), row.bottom - inset};
    const base::CPString text = item->getText();
    drawRowText(dc, area, 3, text, 1.3, 1.3, false);
    if (entry) drawRowText(dc, area, 6, entry->description, 1.0, 1.0, true);
}

void CPResultListBox::drawItem(platform::DeviceContext* dc, const platform::BrushRef&, const Rect& row,
                               CPListItem* item, std::int32_t index) {
    if (!item) return;
    const auto* result = dynamic_cast<const CPResultListItem*>(item);
    std::int32_t width = 0;
    // iconText merely decides whether there is an icon; the picture comes from strip 0.
    if (result && !result->iconText.isEmpty())
        width = drawIcon(dc, {row.left + 1, row.top, row.right, row.bottom}, 0, index == selected_ ? 1 : 0);
    const Rect area{row.left + 1 + width + (isHighResolution() ? 8 : 4), row.top, row.right, row.bottom};
    std::u16string text(static_cast<const char16_t*>(item->getText()));
    std::u16string phone;
    if (result && !result->phone.isEmpty()) phone = u" (tel. " + std::u16string(result->phone) + u")";
    const std::size_t hash = text.find(u'#');
    if (hash == std::u16string::npos) {
        drawRowText(dc, area, 3, (text + phone).c_str(), 1.0, 1.0, false);
        return;
    }
    const std::size_t next = text.find(u'#', hash + 1);
    // The second part ends at the next '#' or at the end of the text, and anything after that '#'
    // isn't shown. "Station#Berlin#x" with a phone number puts "Station (tel. ...)" at the top
    // left and "(Berlin)" at the bottom right.
    const std::u16string second = text.substr(hash + 1, next == std::u16string::npos ? next : next - hash - 1);
    drawRowText(dc, area, 3, (text.substr(0, hash) + phone).c_str(), 1.0, 1.0, false);
    drawRowText(dc, area, 8, (u"(" + second + u")").c_str(), 1.0, 1.0, false);
}

}  // namespace device
