/*
 * Keeps a choice list for each control that has asked for one and lets the user pick a row from it
 * on a single shared page. A tap on a choice button makes its list the current one and shows the
 * page; activation copies the texts into the list box, and accepting writes the highlighted row
 * back through CPChoiceList::select, which also sets the caption. The button's own methods only
 * forward to the page with the button's address as key, so they do nothing useful until the view
 * has a list page. Texts and values are edited separately, and callers keep them in step.
 */
#include "device/app/pages/list_page.h"

#include <algorithm>

#include <cstdio>

#include "config/translation.h"
#include "device/ui/page_view.h"

namespace device {

namespace {

/// Shows a text as the caption of a control that has one.
void setCaptionOf(CPControl* control, const base::CPString& text) {
    // A control that is no CPButton, or null, is skipped: the selection still changes, but no
    // caption shows it.
    if (auto* button = dynamic_cast<CPButton*>(control)) {
        button->setCaption(kernel::translate(text.getTextPtr()));
        button->invalidate();
    }
}

// The index may run from 0 to the size, where the size appends; beyond that the iterator is
// invalid.
template <typename T>
void insertAt(std::vector<T>& items, std::int32_t index, T item) {
    items.insert(items.begin() + index, std::move(item));
}

}  // namespace

void CPChoiceList::select(std::int32_t index) {
    if (texts.empty()) {
        selected = -1;
    } else {
        // The size is cast to signed so that -1 stays below it instead of turning into a huge
        // unsigned number. With three texts, 2 stays 2, 3 becomes 0 and -1 stays -1.
        selected = index >= static_cast<std::int32_t>(texts.size()) ? 0 : index;
    }
    setCaptionOf(control_, selected < 0 ? base::CPString() : texts[static_cast<std::size_t>(selected)]);
}

// ---- the list page

CPListPg::CPListPg() { setSkinPageName(u"ListPage"); }

// The controls are members of this object, so they have to leave the page before the members are
// destroyed.
CPListPg::~CPListPg() { removeOwnControls(); }

CPListPg* CPListPg::instance() {
    CQVView* view = CQVView::s_pView;
    return dynamic_cast<CPListPg*>(view ? view->getPage(kListPageId) : nullptr);
}

void CPListPg::createControls() {
    up_.setName(u"btnUp");
    down_.setName(u"btnDown");
    title_.setName(u"stPageTitle");
    list_.setName(u"lbFCList");
    for (CPControl* control : {static_cast<CPControl*>(&up_), static_cast<CPControl*>(&down_),
                               static_cast<CPControl*>(&title_), static_cast<CPControl*>(&list_)})
        addControl(control);
    eventHandlers().connect(&up_, kEventStylusUp, [this](const SPControlEvent&) {
        // The top row stops at 0, so a tap on the up button there does nothing.
        if (list_.getTop() >= 1) {
            list_.setTop(list_.getTop() - 1);
            list_.invalidate();
        }
    });
    eventHandlers().connect(&down_, kEventStylusUp, [this](const SPControlEvent&) { list_.scrollLineDown(); });
    eventHandlers().connect(&list_, kEventDoubleTap, [this](const SPControlEvent&) { accept(); });
}

// The member controls are taken off first: they are part of this object, not separate allocations,
// and must not be left for the base to delete.
void CPListPg::deleteControls() {
    removeOwnControls();
    CPQVPage::deleteControls();
}

int CPListPg::getStateText(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // snprintf cuts the text to the buffer and ends it with a null, but returns the full length,
    // which can be size or more.
    return std::snprintf(buffer, static_cast<std::size_t>(size), "CPListPg - stan: %2d", getState());
}

int CPListPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    // Only a forward entry fills the list box; on a return to the page the rows, the scroll
    // position and the highlight stay as they were.
    if (forward) {
        list_.removeAllItems();
        if (current_)
            for (const base::CPString& text : current_->texts) {
                auto* item = new CPListItem();
                item->setText(text.getTextPtr());
                list_.addItem(item);
            }
        list_.setTop(0);
        // Nothing is highlighted at first, not even the row now selected, so accepting at once
        // clears the selection and the caption.
        list_.setSelected(-1);
    }
    return CPQVPage::activate(pageState, commandTarget, forward, quiet);
}

void CPListPg::accept() {
    if (current_) {
        const std::int32_t highlighted = list_.getSelected();
        // A highlight past the texts becomes -1 here, because select would turn it into row 0:
        // with three texts, a highlight of 3 selects none instead of the first. Without a
        // highlight, -1 passes through unchanged.
        current_->select(static_cast<std::int32_t>(current_->texts.size()) > highlighted ? highlighted : -1);
    }
    if (CQVView* view = CQVView::s_pView) view->back(0);
}

// Going back leaves the selection and caption untouched. Other commands are offered to the list
// box as page scrolling, and 0 tells that nobody used them.
int CPListPg::onCommand(std::int32_t command) {
    switch (command) {
    case kCmdBack:
        if (CQVView* view = CQVView::s_pView) view->back(0);
        return 1;
    case kCmdAccept:
        accept();
        return 1;
    default:
        return list_.scrollByPage(command) ? 1 : 0;
    }
}

// Lists are found by the control's address, not its name. Each sits behind a unique_ptr, so the
// pointer handed out, also the one kept in current_, stays good while other lists are added.
CPChoiceList* CPListPg::findChoiceList(const CPControl* control, bool create) {
    if (const auto found = lists_.find(control); found != lists_.end()) return found->second.get();
    if (!create) return nullptr;
    auto& list = lists_[control];
    // The key is const because lookups don't change the control, but the list later sets its
    // caption and so needs it writable.
    list = std::make_unique<CPChoiceList>(const_cast<CPControl*>(control));
    return list.get();
}

// Empties the list in place, so a current_ pointing at it stays valid. The caption keeps its old
// text until the next select.
void CPListPg::clearChoices(const CPControl* control) {
    if (CPChoiceList* list = findChoiceList(control, false)) {
        list->texts.clear();
        list->values.clear();
        list->selected = -1;
    }
}

// Adding and inserting create the list when it is missing; setting, reading and removing don't.
void CPListPg::addChoiceValue(const CPControl* control, std::int32_t value) {
    findChoiceList(control, true)->values.push_back(value);
}

void CPListPg::insertChoiceValue(const CPControl* control, std::int32_t index, std::int32_t value) {
    insertAt(findChoiceList(control, true)->values, index, value);
}

// Unchecked access: the index must be below the number of values, which may differ from the number
// of texts.
void CPListPg::setChoiceValue(const CPControl* control, std::int32_t index, std::int32_t value) {
    if (CPChoiceList* list = findChoiceList(control, false)) list->values[static_cast<std::size_t>(index)] = value;
}

// A 0 can be a stored value or a missing list; getItemCount tells them apart with its -1.
std::int32_t CPListPg::getChoiceValue(const CPControl* control, std::int32_t index) {
    const CPChoiceList* list = findChoiceList(control, false);
    return list ? list->values[static_cast<std::size_t>(index)] : 0;
}

std::int32_t CPListPg::getItemCount(const CPControl* control) {
    const CPChoiceList* list = findChoiceList(control, false);
    return list ? static_cast<std::int32_t>(list->values.size()) : -1;
}

// Removes the value alone. From 10, 20, 30, taking out index 1 moves 30 to index 1, so the text at
// index 1 has to go too or later rows pair with the wrong values.
void CPListPg::removeChoiceValue(const CPControl* control, std::int32_t index) {
    if (CPChoiceList* list = findChoiceList(control, false)) list->values.erase(list->values.begin() + index);
}

void CPListPg::addChoiceText(const CPControl* control, const base::CPString& text) {
    findChoiceList(control, true)->texts.push_back(text);
}

void CPListPg::insertChoiceText(const CPControl* control, std::int32_t index, const base::CPString& text) {
    insertAt(findChoiceList(control, true)->texts, index, text);
}

void CPListPg::setChoiceText(const CPControl* control, std::int32_t index, const base::CPString& text) {
    if (CPChoiceList* list = findChoiceList(control, false)) list->texts[static_cast<std::size_t>(index)] = text;
}

// Points into the vector, so adding, inserting or removing texts can make it invalid; copy the
// text to keep it.
const base::CPString* CPListPg::getChoiceText(const CPControl* control, std::int32_t index) {
    const CPChoiceList* list = findChoiceList(control, false);
    return list ? &list->texts[static_cast<std::size_t>(index)] : nullptr;
}

std::int32_t CPListPg::getChoiceTextCount(const CPControl* control) {
    const CPChoiceList* list = findChoiceList(control, false);
    return list ? static_cast<std::int32_t>(list->texts.size()) : -1;
}

// Neither the selected index nor the caption follows the removal: with row 2 selected, taking out
// row 0 leaves 2. Call selectItem afterwards to settle both.
void CPListPg::removeChoiceText(const CPControl* control, std::int32_t index) {
    if (CPChoiceList* list = findChoiceList(control, false)) list->texts.erase(list->texts.begin() + index);
}

std::int32_t CPListPg::getSelectedIndex(const CPControl* control) {
    const CPChoiceList* list = findChoiceList(control, false);
    return list ? list->selected : -1;
}

// Creates a missing list, which has no texts, so the selection becomes -1 and a button's caption
// is emptied.
void CPListPg::selectItem(const CPControl* control, std::int32_t index) {
    findChoiceList(control, true)->select(index);
}

// ---- the choice button: each operation is the list page's, keyed by the button

void CPChoiceButton::clear() {
    // Without a list page the call is dropped, as in the other forwarding methods; choices have to
    // be filled after the page exists.
    if (CPListPg* page = CPListPg::instance()) page->clearChoices(this);
}
void CPChoiceButton::addValue(std::int32_t value) {
    if (CPListPg* page = CPListPg::instance()) page->addChoiceValue(this, value);
}
void CPChoiceButton::insertValue(std::int32_t index, std::int32_t value) {
    if (CPListPg* page = CPListPg::instance()) page->insertChoiceValue(this, index, value);
}
void CPChoiceButton::setValue(std::int32_t index, std::int32_t value) {
    if (CPListPg* page = CPListPg::instance()) page->setChoiceValue(this, index, value);
}
std::int32_t CPChoiceButton::getValue(std::int32_t index) {
    CPListPg* page = CPListPg::instance();
    return page ? page->getChoiceValue(this, index) : 0;
}
void CPChoiceButton::removeValue(std::int32_t index) {
    if (CPListPg* page = CPListPg::instance()) page->removeChoiceValue(this, index);
}
void CPChoiceButton::addText(const base::CPString& text) {
    if (CPListPg* page = CPListPg::instance()) page->addChoiceText(this, text);
}
void CPChoiceButton::insertText(std::int32_t index, const base::CPString& text) {
    if (CPListPg* page = CPListPg::instance()) page->insertChoiceText(this, index, text);
}
void CPChoiceButton::setText(std::int32_t index, const base::CPString& text) {
    if (CPListPg* page = CPListPg::instance()) page->setChoiceText(this, index, text);
}
const base::CPString* CPChoiceButton::getText(std::int32_t index) {
    CPListPg* page = CPListPg::instance();
    return page ? page->getChoiceText(this, index) : nullptr;
}
void CPChoiceButton::removeText(std::int32_t index) {
    if (CPListPg* page = CPListPg::instance()) page->removeChoiceText(this, index);
}
std::int32_t CPChoiceButton::getSelectedIndex() {
    CPListPg* page = CPListPg::instance();
    return page ? page->getSelectedIndex(this) : -1;
}
void CPChoiceButton::selectItem(std::int32_t index) {
    if (CPListPg* page = CPListPg::instance()) page->selectItem(this, index);
}

std::int32_t CPChoiceButton::getCount() {
    CPListPg* page = CPListPg::instance();
    // A missing list counts as -1 on the page; max turns that into 0, so callers can loop up to
    // the count.
    return page ? std::max<std::int32_t>(page->getChoiceTextCount(this), 0) : 0;
}

void CPChoiceButton::onLButtonUp(std::int32_t x, std::int32_t y) {
    // Read before the base handles the release, which may end the pressed state; a release that
    // doesn't finish a press opens nothing.
    const bool tapped = isPressed();
    CPButton::onLButtonUp(x, y);
    CPListPg* page = CPListPg::instance();
    if (!tapped || !page) return;
    // Set before showPage, because activation fills the rows from the current list. A button
    // without a list gets an empty one, so the page never shows the rows of another button.
    page->setCurrentChoiceList(page->findChoiceList(this, true));
    // The view needs no test here: instance() found the page through it.
    CQVView::s_pView->showPage(kListPageId, 0, nullptr, 0);
}

}  // namespace device
