/*
 * Runs a page's life on the screen: it keeps the controls, the toolbar and a table of page states
 * in step with the current skin. activate sets the state, fits the window to its parent, applies
 * the skin when that is due and makes the page the active one. countStates must size the state
 * table before getStateToolbar can fill a slot, which it does on first use; updateSkin empties the
 * slots so that they are built again from the new skin. Window messages go to the dispatcher
 * first, and control events return through onControlEvent to the connected handlers. The click
 * sound is shared by the pages under one lock.
 */
#include "device/ui/page.h"

#include <cstdio>

#include "device/ui/image_cache.h"
#include "device/ui/page_view.h"
#include "device/ui/skin_manager.h"
#include "device/ui/text_controls.h"
#include "device/ui/toolbar_commands.h"
#include "kernel/kernel.h"
#include "platform/audio/beep.h"
#include "platform/audio/sound_file.h"
#include "platform/os/file.h"
#include "platform/window/message_loop.h"
#include "platform/window/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

namespace device {

// The page activated last. onLeave does not reset it; the destructor does if it still points to
// the page being destroyed.
CPQVPage* CPQVPage::s_pActivePage = nullptr;
base::CPString CPQVPage::s_helpTopic;

namespace {

// The name a page bears from its constructor on, until it is given another. countStates and
// releaseStateTable treat it as having no states of its own.
constexpr char16_t kNoSkinPage[] = u"QVPage";
constexpr char16_t kToolbarType[] = u"TB";
constexpr std::int32_t kMapPageId = 0;
constexpr std::int32_t kKeyboardPageId = 41;

// Colours of state backgrounds (0x00BBGGRR).
constexpr platform::Color kStateTextColour = 0x00FF00;
constexpr platform::Color kStateEditTextColour = 0xFF0000;
constexpr platform::Color kStateEditBackColour = 0xFFFFFF;
constexpr platform::Color kNoBackgroundColour = 0xFF0000;
constexpr platform::Color kNoToolbarColour = 0xFFFFFF;

// The lock guards both the path and the player. A path that is set but empty means that the file
// was looked for and not found, so a beep is played instead.
struct ClickSound {
    std::mutex lock;
    std::optional<std::u16string> path;  // none until worked out
    CPQVPage::SoundPlayer player;
};

ClickSound& clickSound() {
    static ClickSound sound;
    return sound;
}

/// "Btn.wav" in the kernel's application folder; the program folder until the kernel runs.
std::u16string clickSoundPath() {
    kernel::CPKernel* running = kernel::CPKernel::existingInstance();
    const char16_t* folder = running ? running->getConfig().getApplicationDir() : nullptr;
    if (!folder || !*folder) return CPImageCache::instance().getAppFilePath(u"Btn.wav");
    std::u16string path(folder);
    if (path.back() != u'\\') path += u'\\';
    return path + u"Btn.wav";
}

bool isNoSkinPage(const base::CPString& name) { return name == kNoSkinPage; }

const SPSkinPage* skinPageOf(const base::CPString& name) {
    SPSkin* skin = currentSkin();
    return skin ? skin->findPage(name) : nullptr;
}

}  // namespace

std::int32_t toolbarCommandId(const base::CPString& name) {
    static constexpr struct {
        const char16_t* name;
        std::int32_t id;
    } kButtons[] = {{u"Help", 2002},        {u"Back", 2004},
                    {u"RouteAccept", 2005}, {u"Save", 2008},
                    {u"Search", 2009},      {u"Route", 2013},
                    {u"Accept", 2014},      {u"Choose", 2015},
                    {u"Open", 2016},        {u"Manage", 2018},
                    {u"Export", 2019},      {u"Import", 2020},
                    {u"Home", 2021},        {u"Previous", kCmdPrevious},
                    {u"Next", kCmdNext},    {u"Navigate", 2025}};
    for (const auto& button : kButtons)
        if (name == button.name) return button.id;
    // getStateToolbar leaves out a skin control whose name gives -1.
    return -1;
}

// ---- page state

CPPageState::CPPageState(std::unique_ptr<SPToolbarModel> model, std::unique_ptr<CPPageBackground> background)
    : model_(std::move(model)), background_(std::move(background)) {
    // A state has a background object from here on, so its users get plain black and white colours
    // when none was passed in.
    if (!background_)
        background_ = std::make_unique<CPPageBackground>(nullptr, platform::rgb(0, 0, 0), platform::rgb(255, 255, 255),
                                                         platform::rgb(255, 255, 255), platform::rgb(0, 0, 0));
}

CPPageState::~CPPageState() = default;

void CPPageState::releaseBackground() {
    if (background_) background_->release();
}

// ---- event handlers

void CPEventHandlers::connect(CPControl* control, std::int32_t code, Handler handler) {
    // Entries are not checked for duplicates: a handler connected twice for the same control and
    // code runs twice for one event.
    entries_.push_back({control, code, std::move(handler)});
}

void CPEventHandlers::disconnect(CPControl* control) {
    std::erase_if(entries_, [control](const Entry& entry) { return entry.control == control; });
}

int CPEventHandlers::dispatch(const SPControlEvent& event) {
    int ran = 0;
    // A handler may connect or disconnect: work on the entries as they stood.
    const std::vector<Entry> entries = entries_;
    // Since the copy is walked, a handler disconnected by an earlier one still runs for this
    // event, and one connected meanwhile waits for the next. What a handler captures must
    // therefore last until the dispatch ends.
    for (const Entry& entry : entries) {
        if (entry.control != event.sender || entry.code != event.code) continue;
        entry.handler(event);
        ++ran;
    }
    return ran;
}

// ---- page

CPQVPage::CPQVPage() { setSkinPageName(kNoSkinPage); }

CPQVPage::~CPQVPage() {
    getDispatcher().owner = nullptr;
    deleteAllControls();
    releaseStateTable();
    if (s_pActivePage == this) s_pActivePage = nullptr;
}

void CPQVPage::deleteControls() {
    // Controls added by addMemberControl are taken off the list without being deleted, and the
    // toolbar stays where it is. The other path removes the toolbar as well and asks for the skin
    // to be applied again.
    if (memberControls_) {
        clearEventHandlers();
        removeOwnControls();
        return;
    }
    deleteAllControls();
}

void CPQVPage::deleteAllControls() {
    resetControls();
    // The toolbar is made with new in ensureToolbar and deleted in removeToolbar, which finds it
    // through the control list. It has to go before the list is emptied, or it would no longer be
    // found and would leak.
    removeToolbar();
    clearEventHandlers();
    removeAllControls();
    needsSkin_ = true;
}

void CPQVPage::addMemberControl(CPControl* control, const char16_t* name) {
    // From now on deleteControls takes the path for member controls. The name matters too:
    // applySkinToControls looks up the skin entry by it.
    memberControls_ = true;
    control->setName(name);
    addControl(control);
}

void CPQVPage::addMemberControls(std::initializer_list<SPNamedControl> controls) {
    for (const SPNamedControl& c : controls) addMemberControl(c.control, c.name);
}

namespace {

CPQVPage::ModalHook& modalHook() {
    static CPQVPage::ModalHook hook;
    return hook;
}

}  // namespace

void CPQVPage::setModalHook(ModalHook hook) { modalHook() = std::move(hook); }

void CPQVPage::runModalLoop(const bool& done) {
    // A hook replaces the loop entirely; done is not consulted once it returns.
    if (modalHook()) {
        modalHook()(*this);
        return;
    }
    platform::MessageLoop& loop = platform::MessageLoop::current();
    platform::Message message;
    // The flag is read between messages, and getMessage waits for the next one. It is meant to be
    // set by a handler that runs inside dispatchMessage; a change made elsewhere is noticed only
    // after another message arrives.
    while (!done) {
        if (!loop.getMessage(message)) {
            // The quit message has been taken from the queue here, so it is posted again with its
            // exit code to end the outer loop as well.
            platform::MessageLoop::postQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        loop.dispatchMessage(message);
    }
}

void CPQVPage::updateSkin(CPPageStackEntry*) {
    // The slots hold pictures, colours and positions of the earlier skin, so they are emptied
    // first. layoutToolbar then builds the current state's slot again and hands its model to the
    // toolbar.
    deleteStateToolbars();
    applySkinToControls(getSkinPageName());
    layoutToolbar();
    needsSkin_ = false;
}

int CPQVPage::getStateText(char* buffer, int size) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}

int CPQVPage::writeStateText(char* buffer, int size, const char* className) const {
    char text[96];
    const int length = std::snprintf(text, sizeof text, "%s - stan: %2d", className, getState());
    // The buffer is left untouched when it has 40 bytes or fewer, or no room for the text and its
    // terminator. A class name of "Page" in state 3 gives "Page - stan:  3", 15 characters, as the
    // number is padded to two places.
    if (!buffer || size <= 40 || length >= size) return 0;
    std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text);
    return length;
}

int CPQVPage::countStates() {
    // The skin's own count comes first; getStateCount is asked when the skin has no such page. A
    // page still named kNoSkinPage keeps the count it had.
    if (const SPSkinPage* page = skinPageOf(getSkinPageName())) {
        stateCount_ = static_cast<int>(page->states.size());
    } else if (!isNoSkinPage(getSkinPageName())) {
        stateCount_ = getStateCount();
    }
    // The table keeps its first size, also when a later skin has more states.
    if (stateCount_ > 0 && states_.empty()) states_.resize(static_cast<std::size_t>(stateCount_));
    return stateCount_;
}

void CPQVPage::releaseStateToolbars() {
    // The states stay built here, unlike in deleteStateToolbars, which destroys them.
    for (auto& state : states_)
        if (state) state->releaseBackground();
}

// Builds a state on first request and returns the same object afterwards. The table owns it, so
// the pointer holds until deleteStateToolbars or releaseStateTable runs. The result is null
// without a skin page or for an index out of range.
CPPageState* CPQVPage::getStateToolbar(int index) {
    SPSkin* skin = currentSkin();
    const SPSkinPage* page = skin ? skin->findPage(getSkinPageName()) : nullptr;
    if (!page) return nullptr;
    // The positions read from the skin below are worked out for a screen size, so the skin is
    // given the page's present client area first.
    if (isCreated()) skin->setScreenSize(clientRect().width(), clientRect().height());
    // Both sizes are checked because the table keeps its first size while a later skin may have
    // more or fewer states.
    if (index < 0 || index >= static_cast<int>(page->states.size()) || index >= static_cast<int>(states_.size()) ||
        !page->states[static_cast<std::size_t>(index)])
        return nullptr;
    auto& slot = states_[static_cast<std::size_t>(index)];
    if (!slot) {
        const SPSkinState& state = *page->states[static_cast<std::size_t>(index)];
        auto model = std::make_unique<SPToolbarModel>();
        if (const SPSkinToolbar* toolbar = state.toolbar) {
            const bool pictured = !toolbar->image.empty();
            model->init(static_cast<std::int32_t>(toolbar->controls.size()), toolbar->cx, toolbar->cy,
                        toolbar->image.c_str(), pictured ? 0 : toolbar->colour);
            for (const auto& control : toolbar->controls) {
                if (!control || control->getName().isEmpty()) continue;
                const std::int32_t command = toolbarCommandId(control->getName());
                if (command < 0) continue;
                const platform::Point at = control->getPosition();
                const platform::Size size = control->getSize();
                model->addButton(command, control->getStateImage(u"normal"), control->getStateImage(u"pressed"), at.x,
                                 at.y, size.cx, size.cy);
            }
        } else {
            // A state without a toolbar still gets a model, with no buttons and no height, so
            // layoutToolbar gives the bar an empty rectangle instead of leaving the previous
            // state's buttons on it.
            model->init(0, 0, 0, u"", kNoToolbarColour);
        }
        std::unique_ptr<CPPageBackground> background;
        if (const SPSkinBackground* skinned = state.background.get()) {
            background = std::make_unique<CPPageBackground>(skinned->image.empty() ? nullptr : skinned->image.c_str(),
                                                            skinned->colour, kStateTextColour, kStateEditTextColour,
                                                            kStateEditBackColour);
        } else {
            background = std::make_unique<CPPageBackground>(nullptr, kNoBackgroundColour, kStateTextColour,
                                                            kStateEditTextColour, kStateEditBackColour);
        }
        slot = std::make_unique<CPPageState>(std::move(model), std::move(background));
        // activate reads this index to know which state to set.
        slot->stateIndex = index;
    }
    return slot.get();
}

int CPQVPage::setState(int index) {
    // Setting -1 leaves the toolbar as it was laid out. The next real index then counts as a
    // change, so even a return to the former state lays the toolbar out again.
    if (index == -1) {
        state_ = -1;
        return -1;
    }
    const int previous = state_;
    state_ = index;
    if (index != previous) layoutToolbar();
    return index;
}

int CPQVPage::onLeave(int final) {
    if (final) {
        // The state may be -1, lie beyond the table or never have been built, so each case is
        // ruled out before the slot is used.
        if (state_ >= 0 && state_ < static_cast<int>(states_.size()) && states_[static_cast<std::size_t>(state_)])
            states_[static_cast<std::size_t>(state_)]->releaseBackground();
        onFinalLeave();
    }
    active_ = false;
    return 0;
}

int CPQVPage::activate(CPPageState* pageState, CPQVPage*, int forward, int quiet) {
    // This comes before setState because layoutToolbar hides the toolbar of a map page that is not
    // active.
    active_ = true;
    // Without a page state the page keeps the state it had.
    setState(pageState ? pageState->stateIndex : state_);
    // A quiet return to the page skips sizing and skin; their flags stay set for a later
    // activation.
    if (forward || !quiet) {
        // Sizing goes before the skin, since toolbar positions depend on the client area.
        if (needsSizing_) {
            if (platform::Window* owner = parent()) {
                const platform::Rect area = owner->clientRect();
                if (windowRect() != area) moveWindow(0, 0, area.width(), area.height());
            }
            needsSizing_ = false;
        }
        if (needsSkin_) {
            CQVView* view = CQVView::s_pView;
            updateSkin(view ? view->getCurrentEntry() : nullptr);
            invalidateRect(nullptr, true);
        }
    }
    if (s_pActivePage) hideControls();
    showControls();
    s_pActivePage = this;
    // A quiet activation has shown the controls and made this the active page, but does not show
    // the window, repaint it or take the focus.
    if (quiet) return 1;
    showWindow(platform::SW_SHOW);
    invalidateRect(nullptr, true);
    setFocus();
    return 1;
}

int CPQVPage::createPageWindow(const char16_t* windowName, std::uint32_t style, const platform::Rect& rect,
                               platform::Window* parent, std::int32_t id) {
    controlId_ = id;
    // Just the visible and clip-siblings bits of the style are used here. On failure the result is
    // 0, with the id already stored.
    if (!create(parent, rect, windowName ? windowName : u"", (style & kStyleVisible) != 0)) return 0;
    setClipSiblings((style & kStyleClipSiblings) != 0);
    bindDispatcher();
    onWindowCreated();
    return 1;
}

bool CPQVPage::onWindowCreated() {
    bindDispatcher();
    return true;
}

CPPageBackground* CPQVPage::getBackground() {
    // The background belongs to the view's current stack entry, not to this page, so it is null
    // while there is no view or no entry.
    CQVView* view = CQVView::s_pView;
    CPPageStackEntry* entry = view ? view->getCurrentEntry() : nullptr;
    return entry ? entry->getBackground() : nullptr;
}

void CPQVPage::onControlEvent(const SPControlEvent& event) {
    // Events that arrive while the page has no window are dropped.
    if (isCreated()) handlers_.dispatch(event);
}

void CPQVPage::applySkinToControls(const base::CPString& skinPageName) {
    const SPSkinPage* page = skinPageOf(skinPageName);
    if (!page) return;
    for (CPControl* control : getControls()) {
        if (!control) continue;
        // The type and the name must both match, so a button and an edit field may share a name in
        // the skin.
        control->applySkin(page->findControl(control->getType(), control->getName()));
    }
}

void CPQVPage::layoutToolbar() {
    CPToolbar* toolbar = findToolbar();
    if (!toolbar) return;
    CPPageState* state = getStateToolbar(getState());
    if (!state || !state->getToolbarModel()) return;
    SPToolbarModel* model = state->getToolbarModel();
    const platform::Rect client = clientRect();
    // The bar spans the full width at the bottom edge: a client area of 240 x 320 and a model
    // height of 26 give a top of 294. The model's width is then set to the bar's.
    const platform::Rect bar{client.left, client.bottom - model->height, client.right, client.bottom};
    model->setSize(bar.width(), model->height);
    toolbar->setModel(model);
    toolbar->setRect(bar);
    CQVView* view = CQVView::s_pView;
    if (!active_ && view && view->getPage(kMapPageId) == this) {
        toolbar->setVisible(false);
        toolbar->invalidate();
    }
}

CPToolbar* CPQVPage::findToolbar() const {
    for (CPControl* control : getControls())
        if (control && control->getType() == kToolbarType) return static_cast<CPToolbar*>(control);
    // The cast relies on the type text alone, so no other class of control may report
    // kToolbarType.
    return nullptr;
}

void CPQVPage::ensureToolbar() {
    if (!findToolbar()) addControl(new CPToolbar(this));
}

void CPQVPage::removeOwnControls() {
    // Going from the end keeps the indexes still to be visited valid as entries are removed.
    for (int i = static_cast<int>(getControls().size()) - 1; i >= 0; --i) {
        CPControl* control = getControls()[static_cast<std::size_t>(i)];
        if (control && control->getType() != kToolbarType) removeControlAt(i);
    }
}

void CPQVPage::removeToolbar() {
    const auto& controls = getControls();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (!controls[i] || controls[i]->getType() != kToolbarType) continue;
        CPControl* toolbar = controls[i];
        // The toolbar leaves the list before it is deleted, so the list does not hold a dead
        // pointer. The loop ends here because the removal has changed the list it walks.
        removeControlAt(static_cast<int>(i));
        delete toolbar;
        return;
    }
}

void CPQVPage::deleteStateToolbars() {
    // The slots themselves remain, so the table keeps its size and getStateToolbar can fill them
    // again.
    for (auto& state : states_) state.reset();
}

void CPQVPage::releaseStateTable() {
    if (isNoSkinPage(getSkinPageName())) return;
    deleteStateToolbars();
    // An empty table lets the next countStates choose a new size.
    states_.clear();
    stateCount_ = 0;
}

void CPQVPage::setToolbarCommandEnabled(std::int32_t commandId, bool enable) {
    if (CPToolbar* toolbar = findToolbar()) toolbar->setCommandEnabled(commandId, enable);
}

void CPQVPage::enableAllToolbarCommands() {
    if (CPToolbar* toolbar = findToolbar()) toolbar->enableAllCommands();
}

void CPQVPage::refreshFocus() {
    // Both messages go straight to the dispatcher, so the controls see the focus leave and return
    // while the window's real focus stays put.
    dispatchMessage(platform::WM_KILLFOCUS, 0, 0);
    dispatchMessage(platform::WM_SETFOCUS, 0, 0);
    invalidateRect(nullptr, true);
}

void CPQVPage::setControlsVisible(bool visible) {
    for (CPControl* control : getControls()) {
        if (!control) continue;
        control->setVisible(visible);
        control->invalidate();
    }
}

void CPQVPage::onEditActivated(CPControl* control) {
    auto* edit = dynamic_cast<CPEdit*>(control);
    if (!edit || edit->isReadOnly()) return;
    if (control == CPControl::s_pFocused && isCreated()) {
        // The caret of the field edited before is destroyed before one of the new field's size is
        // made.
        if (CPControl::s_bCaretShown) {
            platform::hideCaret();
            platform::destroyCaret();
        }
        auto dc = getDC();
        const platform::Rect caret = edit->getCaretRect(dc.get());
        dc.reset();
        platform::createCaret(*this, caret.width(), caret.height());
        platform::setCaretPos(caret.left, caret.top);
        platform::showCaret();
        CPControl::s_bCaretShown = true;
    }
    CQVView* view = CQVView::s_pView;
    auto* keyboard = view ? dynamic_cast<CPKeyboardPage*>(view->getPage(kKeyboardPageId)) : nullptr;
    if (!keyboard) return;
    keyboard->setKeyboardText(edit->getText());
    keyboard->setKeyboardTitle(edit->getKeyboardTitle());
    keyboard->setMode(edit->getKeyboardMode());
    // The keyboard page gets its text, title, mode and target before it is shown.
    keyboard->setTargetEdit(edit);
    playClickSound();
    view->showPage(kKeyboardPageId, 0, nullptr, 0);
    // The text is read back as soon as showPage returns, so this relies on that call lasting until
    // the input is finished. The edit field must outlive it.
    edit->setText(keyboard->getKeyboardText());
}

void CPQVPage::setClickSoundPlayer(SoundPlayer player) {
    std::lock_guard lock(clickSound().lock);
    clickSound().player = std::move(player);
}

void CPQVPage::resetClickSound() {
    std::lock_guard lock(clickSound().lock);
    // The next click looks for the file again, for instance after the application folder has
    // changed.
    clickSound().path.reset();
}

void CPQVPage::playClickSound() {
    ClickSound& sound = clickSound();
    std::unique_lock lock(sound.lock);
    if (!sound.path) {
        const std::u16string path = clickSoundPath();
        // The search is done once and a failure is remembered as an empty path, so a file added
        // later goes unnoticed until resetClickSound.
        sound.path = platform::fileExists(path) ? path : std::u16string();
    }
    const std::u16string path = *sound.path;
    const SoundPlayer player = sound.player;
    // Path and player were copied so that the lock is free while the sound plays; a player that
    // calls setClickSoundPlayer would otherwise block on it.
    lock.unlock();
    if (path.empty()) {
        platform::messageBeep();
    } else if (player) {
        player(path);
    } else {
        platform::playSoundFile(path);
    }
}

platform::LResult CPQVPage::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    if (dispatchMessage(message, wParam, lParam)) return 1;
    switch (message) {
    case platform::WM_LBUTTONDOWN:
    case platform::WM_LBUTTONUP:
        return 0;
    case platform::WM_PAINT:
        // The dispatcher painted the controls.
        return 0;
    case platform::WM_SIZE: {
        const platform::LResult result = Window::windowProc(message, wParam, lParam);
        // The base handles the new size first. On a page with a toolbar, this call also gives the
        // skin the new client size through getStateToolbar, so it comes before the controls read
        // their geometry again.
        layoutToolbar();
        for (CPControl* control : getControls())
            if (control) control->readSkinGeometry();
        return result;
    }
    default:
        return Window::windowProc(message, wParam, lParam);
    }
}

}  // namespace device
