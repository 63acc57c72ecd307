// Lists scroll by lines, pages, drags and the wheel, select the row under a
// tap, expand trees and paint their rows.

#include "device/ui/list_box.h"
#include "device/ui/control_owner.h"

#include "platform/gfx/device_context.h"
#include "platform/window/messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace device {
namespace {

using platform::rgb;

// Stands in for a page with neither a window nor a background, so the list can be driven by direct
// calls. The codes of its events are joined into one string in order of arrival.
class Owner : public CPControlOwner {
public:
    Owner() { bindDispatcher(); }
    ~Owner() override { removeAllControls(); }
    void onControlEvent(const SPControlEvent& event) override { events += std::to_string(event.code); }
    platform::Window* getWindow() override { return nullptr; }
    CPPageBackground* getBackground() override { return nullptr; }
    std::string events;
};

// The tests hand each new item to a list and never delete it themselves.
CPListItem* item(const char16_t* text) {
    auto* i = new CPListItem;
    i->setText(text);
    return i;
}

/// A list of five 20-pixel rows at (0, 0) with n items.
struct List {
    explicit List(int n) {
        list.setRect({0, 0, 100, 100});
        owner.addControl(&list);
        // The text of an item is its index as a letter, a for 0 and b for 1, so a row can be
        // recognised after scrolling or sorting.
        for (int i = 0; i < n; ++i) list.addItem(item(std::u16string(1, char16_t(u'a' + i)).c_str()));
    }
    // The capture pointer is static and shared by all controls. Clearing it keeps a test that
    // stops in the middle of a drag from leaving the next one a pointer to a dead list.
    ~List() { CPControl::s_pCapture = nullptr; }
    // Without upY the release comes where the press was. With it a move is sent first, so the list
    // sees a drag before the button goes up.
    void tap(int y, int upY = -1) {
        list.onLButtonDown(50, y);
        if (upY >= 0) list.onMouseMove(50, upY);
        list.onLButtonUp(50, upY >= 0 ? upY : y);
    }
    Owner owner;
    CPListBox list;
};

TEST(ListBox, PagesStopWhereTheLastRowsStayFilled) {
    List l(7);
    l.list.scrollPageDown();
    // Seven items in five rows allow a top of at most 7 - 5 = 2, so a page down stops there
    // instead of moving by five.
    EXPECT_EQ(l.list.getTop(), 2);
    l.list.clearDirty();
    l.list.scrollPageDown();
    EXPECT_EQ(l.list.getTop(), 2);
    platform::Rect dirty;
    // A scroll that cannot move the list must not ask for a repaint.
    EXPECT_FALSE(l.list.getDirtyRect(dirty));
    l.list.scrollPageUp();
    EXPECT_EQ(l.list.getTop(), 0);
    l.list.scrollLineDown();
    l.list.scrollLineDown();
    l.list.scrollLineDown();
    EXPECT_EQ(l.list.getTop(), 2);
    // A positive wheel value moves towards the start. From top 1 the same two steps stop at 0 and
    // do not go negative.
    l.list.onMouseWheel(2);
    EXPECT_EQ(l.list.getTop(), 0);
    l.list.setTop(1);
    l.list.onMouseWheel(2);
    EXPECT_EQ(l.list.getTop(), 0);
}

TEST(ListBox, ShortDragsAreTapsAndLongOnesSelectNothing) {
    List l(7);
    l.tap(30, 39);  // 9 pixels: a tap on the row under the release
    EXPECT_EQ(l.list.getSelected(), 1);
    l.list.setSelected(-1);
    // Eleven pixels are too far for a tap and too short for a whole row, so neither the selection
    // nor the top changes.
    l.tap(30, 41);
    EXPECT_EQ(l.list.getSelected(), -1);
    l.tap(90, 45);  // up by two rows and more: the list moves forward
    EXPECT_EQ(l.list.getTop(), 2);
    // The release gives up the capture after drags as well as taps.
    EXPECT_EQ(CPControl::s_pCapture, nullptr);
}

TEST(ListBox, TreesExpandOnTapAndScrollToShowTheChildren) {
    List l(4);
    CPListItem* parent = l.list.addItem(item(u"e"));
    l.list.addItem(item(u"e1"), parent);
    l.list.addItem(item(u"e2"), parent);
    // Children of a collapsed parent are not counted: a to d and the parent make five.
    EXPECT_EQ(l.list.countVisibleItems(), 5);
    l.tap(90);  // the last shown row holds the parent
    EXPECT_TRUE(parent->isExpanded());
    EXPECT_EQ(l.list.countVisibleItems(), 7);
    // From top 1 the five rows show entries 1 to 5, which brings the first child, entry 5, into
    // view while its parent stays visible.
    EXPECT_EQ(l.list.getTop(), 1);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(l.list.findVisibleItem(5)->getText())), u"e1");
    l.list.setTop(2);
    l.tap(50);  // row 2 from top 2: the parent again, now collapsed
    EXPECT_FALSE(parent->isExpanded());
    // Collapsing leaves five entries for five rows, so the old top of 2 has to go back to 0.
    EXPECT_EQ(l.list.getTop(), 0);
}

TEST(ListBox, RowsShareTheirBorderLines) {
    CPListBox list;
    list.setRect({0, 10, 50, 110});
    list.setRows(3);
    EXPECT_EQ(list.rowRect(0), (platform::Rect{0, 10, 50, 43}));
    EXPECT_EQ(list.rowRect(1), (platform::Rect{0, 42, 50, 75}));
    EXPECT_EQ(list.rowRect(2), (platform::Rect{0, 74, 50, 108}));
}

TEST(ListBox, RowsBelowTheLastItemAreFilledWithoutOutline) {
    List l(2);
    l.list.setSelected(1);
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 100, 100));
    // The odd backdrop colour shows that the black found below the items was painted by the list.
    dc->fillSolidRect({0, 0, 100, 100}, rgb(1, 2, 3));
    l.list.draw(dc.get(), nullptr);
    // Row 0 is unselected and has the darker grey; y 29 lies in the selected row 1.
    EXPECT_EQ(dc->getPixel(50, 10), rgb(128, 128, 128));
    EXPECT_EQ(dc->getPixel(50, 29), rgb(200, 200, 200));
    EXPECT_EQ(dc->getPixel(0, 10), rgb(0, 0, 0));  // outline
    EXPECT_EQ(dc->getPixel(0, 70), rgb(0, 0, 0));  // the empty colour, black by default
    EXPECT_EQ(dc->getPixel(50, 70), rgb(0, 0, 0));
}

TEST(ListBox, RemovingAndSortingTopLevelItems) {
    List l(3);
    l.list.addItem(item(u"B"));
    l.list.sort();
    // Sorting ignores case: B lands next to b and ahead of c, while plain character order would
    // put it first.
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(l.list.getItemAt(1)->getText())), u"b");
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(l.list.getItemAt(2)->getText())), u"B");
    l.list.setSelected(3);
    l.list.removeItem(3);
    // When the selected last item goes, the selection moves to the new last one. An index out of
    // range is ignored by removeItem and gives null from getItemAt.
    EXPECT_EQ(l.list.getSelected(), 2);
    l.list.removeItem(9);
    EXPECT_EQ(l.list.getCount(), 3);
    EXPECT_EQ(l.list.getItemAt(5), nullptr);
}

}  // namespace
}  // namespace device

#include "device/ui/list_items.h"

namespace device {
namespace {

// The items go in out of order, so the kind has to rank before the name. Within a kind case is
// ignored, which puts a.qv before B.qv.
TEST(ListItems, TheFileDialogListsUpThenFoldersThenFilesByName) {
    CPListBox list;
    list.addItem(CPFileListItem::makeFile(u"B.qv", u"\\B.qv", u""));
    list.addItem(CPFileListItem::makeFolder(u"b", u"\\b"));
    list.addItem(CPFileListItem::makeFile(u"a.qv", u"\\a.qv", u""));
    list.addItem(CPFileListItem::makeFolder(u"A", u"\\A"));
    list.addItem(CPFileListItem::makeUp());
    list.sort();
    std::u16string order;
    for (int i = 0; i < list.getCount(); ++i)
        order +=
            std::u16string(static_cast<const char16_t*>(static_cast<CPFileListItem*>(list.getItemAt(i))->name)) + u" ";
    EXPECT_EQ(order, u"\\ A b a.qv B.qv ");
    // This row is added only after the loop above, which casts each item to CPFileListItem. It
    // goes to the end, at position 5, and has index -1 until one is set.
    CPCategoryListItem* row = addCategoryItem(list);
    EXPECT_EQ(list.getItemAt(5), row);
    EXPECT_EQ(row->index, -1);
}

}  // namespace
}  // namespace device
