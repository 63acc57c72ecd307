/*
 * Drives the screen's page history from window messages. Set-up fills a fixed table of page slots,
 * gives each page a window and controls, and posts a message that later picks the first page.
 * Stack entries only point at pages, so showing a page, Back and Home create and delete entries
 * while the pages themselves stay in the table. Toolbar commands come in through the window
 * procedure, go first to the current entry's command target and then to the global commands here.
 * At teardown the stack is emptied before the pages go, because an entry's destructor still calls
 * its page.
 */
#include "device/ui/page_view.h"

#include "device/ui/image_cache.h"
#include "device/ui/skin_manager.h"
#include "platform/os/clock.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "platform/window/messages.h"

#include <algorithm>
#include <cstdio>

namespace device {

CQVView* CQVView::s_pView = nullptr;

namespace {

// Page ids the view and the pages rely on.
constexpr int kMapPage = 0;
constexpr int kStartPage = 6;
constexpr int kHelpPage = 16;
constexpr int kListPage = 26;
constexpr int kNavigationMenuPage = 43;
constexpr int kNavigationOptionsPage = 53;
constexpr int kLanguagePage = 70;

// Global toolbar commands.
constexpr std::int32_t kCmdExit = 2000;
constexpr std::int32_t kCmdHelp = 2002;
constexpr std::int32_t kCmdBack = 2004;
constexpr std::int32_t kCmdAccept = 2014;
constexpr std::int32_t kCmdHome = 2021;
constexpr std::int32_t kCmdNavigate = 2025;
constexpr std::int32_t kFirstPageCommand = 2000;
// Both ends belong to the range: 2000 and 2100 are dispatched, 1999 and 2101 are ignored.
constexpr std::int32_t kLastPageCommand = 2100;

// The map page's states that the return-to-map message asks for.
constexpr int kMapNavigating = 2;
constexpr int kMapPositionOnly = 3;

/// The page table: every id that has a page, with the skin page name it is shown with.
struct PageSlot {
    // Used directly as an index into the view's page table without a check when the pages are
    // made, so it must stay below kPageCount; the highest here is 79 of 80.
    int id;
    const char16_t* skinName;
};

// The ids have gaps, such as 1 and 2. A slot without a row stays null, getPage answers null for it
// and showPage then leaves the stack alone. A page's number is thus its identity and cannot be
// shifted to close a gap.
constexpr PageSlot kPageSlots[] = {
    {0, u"Map0"},  // the map page picks "Map<layout>" itself
    {3, u"ItineraryPg"},
    {6, u"Startup"},
    {8, u"RouteOptionsSpeedsInCity"},
    {9, u"RouteOptionsSpeedsOutOfCity"},
    {11, u"UserPoints"},
    {12, u"About"},
    {13, u"CalcRoute"},
    {14, u"UserPointsEdition"},
    {16, u"HelpPg"},
    {17, u"Disclaimer"},
    {19, u"FileDialog"},
    {21, u"Description"},
    {26, u"ListPage"},
    {29, u"GPSStatus"},
    {30, u"GPSSetup"},
    {33, u"UserInfo"},
    {41, u"Keyboard"},
    {42, u"MenuRoute"},
    {43, u"MenuNavigation"},
    {44, u"MenuNavigationSkip"},
    {45, u"MenuSearch"},
    {46, u"MenuSearchNavigationTarget"},
    {47, u"MenuSearchPOI"},
    {48, u"MenuLocalization"},
    {49, u"MenuOptions"},
    {50, u"MenuMapOptions"},
    {51, u"MenuRouteOptions"},
    {52, u"MenuGPSOptions"},
    {53, u"MenuNavigationOptions"},
    {54, u"MenuNavigationView"},
    {55, u"MenuLocalizationView"},
    {56, u"MenuProgramOptions"},
    {57, u"MenuSkipRouteOptions"},
    {58, u"MenuManageUserPoints"},
    {59, u"SearchAddress"},
    {60, u"SearchCross"},
    {61, u"SearchPOI"},
    {62, u"SearchNeighbour"},
    {63, u"SearchRouteNeighbour"},
    {64, u"Search"},
    {65, u"MenuOnline"},
    {66, u"Curiosities"},
    {68, u"SoundVolume"},
    {69, u"RouteOptionsAlgParams"},
    {70, u"MenuLanguage"},
    {71, u"RouteStopsOptions"},
    {72, u"POIWarnings"},
    {73, u"POIWarningSettings"},
    {74, u"Coords"},
    {75, u"SearchZip"},
    {76, u"MenuPOIOptions"},
    {77, u"POIDisplay"},
    {78, u"MenuMapLayoutsOptions"},
    {79, u"RouteOptionsAdvanced"},
};

// The hook lives inside the function, so it is constructed on the first call and can be set before
// any view exists.
CQVView::TraceHook& traceHook() {
    static CQVView::TraceHook hook;
    return hook;
}

/// Ids whose skin page name the view sets (the other pages set their own).
bool viewNamesPage(int id) {
    switch (id) {
    case 11:
    case 14:
    case 33:
    case 65:
    case 76:
    case 78:
        return true;
    default:
        // The menu ids 43 to 58 without 45, on top of the single ids above. For example 44 is
        // named by the view, while 45 and 59 keep the name their own class gave them.
        return id >= 43 && id <= 58 && id != 45;
    }
}

}  // namespace

// ---- stack entries

CPPageStackEntry::CPPageStackEntry(CPQVPage* page_, int state_, CPPageStackEntry* previous_, CPQVPage* commandTarget_)
    : page(page_), state(state_), previous(previous_), commandTarget(commandTarget_ ? commandTarget_ : page_) {}

// The page outlives the entry, as the view's table owns it. Leaving with 1 marks the final leave,
// in contrast to the 0 that push gives a page that is merely covered; the state toolbars are
// released only after the page has had that call.
CPPageStackEntry::~CPPageStackEntry() {
    if (!page) return;
    if (page->isCreated()) page->showWindow(platform::SW_HIDE);
    page->onLeave(1);
    page->releaseStateToolbars();
}

// The state's record is fetched and the state set before the page is activated, so the page is
// already in the entry's state when it is shown. Forward is 1 for a page newly put on the stack
// and 0 for one uncovered by back or home.
int CPPageStackEntry::activate(int forward, int quiet) {
    if (!page) return 0;
    CPPageState* record = page->getStateToolbar(state);
    page->setState(state);
    return page->activate(record, commandTarget, forward, quiet);
}

// The record is looked up again on each call instead of being kept, since the page may release its
// state toolbars in between. A missing page or record gives null.
SPToolbarModel* CPPageStackEntry::getToolbarModel() {
    CPPageState* record = page ? page->getStateToolbar(state) : nullptr;
    return record ? record->getToolbarModel() : nullptr;
}

CPPageBackground* CPPageStackEntry::getBackground() {
    CPPageState* record = page ? page->getStateToolbar(state) : nullptr;
    return record ? record->getBackground() : nullptr;
}

// ---- view

CQVView::CQVView(CQVViewHost* host, PageFactory factory)
    : host_(host ? host : &defaultHost_), factory_(std::move(factory)) {
    s_pView = this;
}

// Entries go first because their destructors call into the pages. The global pointer is cleared
// only if it still names this view, so a view constructed later keeps its place.
CQVView::~CQVView() {
    clearStack();
    for (auto& page : pages_) page.reset();
    if (s_pView == this) s_pView = nullptr;
}

const char16_t* CQVView::skinPageNameOf(int id) {
    for (const PageSlot& slot : kPageSlots)
        if (slot.id == id) return slot.skinName;
    return nullptr;
}

// Null has two meanings here: an id outside 0 to 79, or a valid slot that holds no page. Callers
// treat both alike.
CPQVPage* CQVView::getPage(int id) const {
    if (id < 0 || id >= kPageCount) return nullptr;
    return pages_[static_cast<std::size_t>(id)].get();
}

int CQVView::getPageId(const CPQVPage* page) const {
    if (!page) return -1;
    for (int id = 0; id < kPageCount; ++id)
        if (pages_[static_cast<std::size_t>(id)].get() == page) return id;
    return -1;
}

// The new entry is current before the covered page hears that it is left, so code run from onLeave
// already sees the new top. Hiding comes before activating because both entries may share one
// page, such as the map in two states; the other order would hide the page just shown.
void CQVView::push(CPPageStackEntry* entry, int quiet) {
    CPPageStackEntry* below = stack_.current;
    entry->previous = below;
    stack_.current = entry;
    if (!stack_.root) stack_.root = entry;
    if (below && below->page) {
        if (below->page->isCreated()) below->page->showWindow(platform::SW_HIDE);
        below->page->onLeave(0);
    }
    entry->activate(1, quiet);
}

// Answers the entry that was current before the call, not the new one, so a caller can remember
// where it came from. With an unknown id nothing is pushed and the answer is the unchanged current
// entry.
CPPageStackEntry* CQVView::showPage(int id, int state, CPQVPage* commandTarget, int quiet) {
    CPPageStackEntry* before = stack_.current;
    CPQVPage* page = getPage(id);
    if (!page) return before;  // an empty slot is never shown
    push(new CPPageStackEntry(page, state, before, commandTarget), quiet);
    return before;
}

int CQVView::showMapPage(int state, int quiet) {
    showPage(kMapPage, state, nullptr, quiet);
    return 0;
}

// The stack takes over the entry. Pushing the current entry again is ignored, as it would become
// its own predecessor; the answer is 1 even then.
int CQVView::pushEntry(CPPageStackEntry* entry, int quiet) {
    if (entry && entry != stack_.current) push(entry, quiet);
    return 1;
}

// The root is never popped: there the call answers the current entry without activating it again.
// Otherwise the stack pointer moves down before the delete, so the leaving page's handlers find
// the stack without the dying entry, and the uncovered page is activated only after the other has
// been left.
CPPageStackEntry* CQVView::back(int quiet) {
    CPPageStackEntry* top = stack_.current;
    if (!top || top == stack_.root || !top->previous) return stack_.current;
    stack_.current = top->previous;
    delete top;
    stack_.current->activate(0, quiet);
    return stack_.current;
}

// Pops one entry at a time so that each page gets its final leave, from the top downwards. The
// root is activated even when it was already current, unlike in back.
CPPageStackEntry* CQVView::home(int quiet) {
    if (!stack_.root) return nullptr;
    while (stack_.current && stack_.current != stack_.root) {
        CPPageStackEntry* top = stack_.current;
        stack_.current = top->previous;
        delete top;
    }
    stack_.current = stack_.root;
    stack_.root->activate(0, quiet);
    return stack_.root;
}

// The entry becomes root and current at once, and its previous link is cleared so that back stops
// at it. Null is accepted and leaves both pointers empty.
int CQVView::setRootPage(CPPageStackEntry* entry) {
    stack_.root = stack_.current = entry;
    if (entry) {
        entry->previous = nullptr;
        entry->activate(1, 0);
    }
    return 1;
}

// Unlike home this deletes the root too, and it activates nothing. Current is moved on before each
// delete and becomes null at the root, which ends the loop; a second call does nothing.
int CQVView::clearStack() {
    while (stack_.current) {
        CPPageStackEntry* top = stack_.current;
        stack_.current = top == stack_.root ? nullptr : top->previous;
        delete top;
    }
    stack_.root = stack_.current = nullptr;
    return 0;
}

void CQVView::resetToStartPage() {
    CPQVPage* start = getPage(kStartPage);
    if (start) setRootPage(new CPPageStackEntry(start, 0, nullptr, start));
}

// ---- set-up

void CQVView::onInitialUpdate() {
    // The pages come first, because the map window asked for next is held by the map page. The
    // start message is posted, not sent, so the first page is chosen from the message loop after
    // this set-up has returned.
    createPages();
    host_->setKernelMapWnd(host_->getMapWnd());
    platform::postMessage(handle(), kStartMessage, 1, static_cast<platform::LParam>(handle()));
}

void CQVView::createPages() {
    // A slot the factory declines gets a plain page, which always needs the table's skin name. A
    // page from the factory is renamed only if viewNamesPage lists its id, since the others have
    // chosen their own name.
    for (const PageSlot& slot : kPageSlots) {
        std::unique_ptr<CPQVPage> page = factory_ ? factory_(slot.id) : nullptr;
        if (!page) {
            page = std::make_unique<CPQVPage>();
            page->setSkinPageName(slot.skinName);
        } else if (viewNamesPage(slot.id)) {
            page->setSkinPageName(slot.skinName);
        }
        pages_[static_cast<std::size_t>(slot.id)] = std::move(page);
    }
    const platform::Rect viewArea = clientRect();
    // The map page needs a parent window even when the host names none: the view's own parent is
    // next in line, then the view itself. In that last case the map page is an ordinary child and
    // is not sent to the bottom.
    platform::Window* mainWindow = host_->getMainWindow();
    if (!mainWindow) mainWindow = parent() ? parent() : this;
    const platform::Rect mainArea = mainWindow->clientRect();
    SPSkin* skin = currentSkin();
    for (int id = 0; id < kPageCount; ++id) {
        CPQVPage* page = getPage(id);
        if (!page) continue;
        const bool map = id == kMapPage;
        const platform::Rect& area = map ? mainArea : viewArea;
        const std::uint32_t style =
            CPQVPage::kStyleChild | (map ? CPQVPage::kStyleVisible | CPQVPage::kStyleClipSiblings : 0u);
        page->createPageWindow(u"CPQVPage", style, area, map ? mainWindow : this, CPQVPage::kPageWindowId);
        // The map page lies under the view, which covers it until the map page hides the view to show itself.
        if (map && mainWindow != this) page->setZOrder(platform::Window::ZOrder::bottom);
        // Set for each page before its controls are made, since the map page is measured by the
        // main window and the others by the view. After the loop the skin keeps the area of the
        // last page made.
        if (skin) skin->setScreenSize(area.width(), area.height());
        page->ensureToolbar();
        page->createControls();
    }
    preloadSkinImages();
    for (auto& page : pages_)
        if (page) page->countStates();
}

// Without a configured language and with several to choose from, the language page becomes the
// root in state 1 and nothing is selected yet. Otherwise the host selects the language and the
// name is stored only if the host changed it. The root then depends on the name as first read:
// with a single language and an empty setting, page 53 opens in state 1 even though a name may
// just have been saved; with a name set, page 6 opens in state 0.
void CQVView::chooseRootPage() {
    std::u16string chosen, configured;
    if (host_->getConfiguredLanguage(configured)) chosen = configured;
    if (getPage(kLanguagePage)) {
        if (configured.empty() && host_->getLanguageCount() > 1) {
            CPQVPage* language = getPage(kLanguagePage);
            setRootPage(new CPPageStackEntry(language, 1, nullptr, language));
            return;
        }
        host_->selectLanguage(chosen);
        if (chosen != configured) host_->setConfiguredLanguage(chosen);
    }
    const int id = configured.empty() ? kNavigationOptionsPage : kStartPage;
    CPQVPage* root = getPage(id);
    if (root) setRootPage(new CPPageStackEntry(root, configured.empty() ? 1 : 0, nullptr, root));
}

// All pages are marked as needing the skin, but only the current one is updated here; the others
// keep the mark. Its controls stay hidden while the new images are loaded, and the window is
// repainted at the end.
void CQVView::reloadSkins() {
    for (auto& page : pages_)
        if (page) page->setNeedsSkin();
    CPPageStackEntry* entry = stack_.current;
    if (!entry || !entry->page) return;
    CPQVPage* page = entry->page;
    page->updateSkin(entry);
    page->hideControls();
    preloadSkinImages();
    page->showControls();
    if (page->isCreated()) page->invalidateRect(nullptr, true);
}

// Passes on whatever the skin gives for each control, including null and repeated names, so the
// visitor has to cope with both. Pages whose name is not in the skin are skipped, and without a
// skin nothing is visited.
template <typename Visit>
void CQVView::forEachSkinImage(Visit visit) {
    SPSkin* skin = currentSkin();
    if (!skin) return;
    for (auto& page : pages_) {
        if (!page) continue;
        const SPSkinPage* skinPage = skin->findPage(page->getSkinPageName());
        if (!skinPage) continue;
        for (const auto& control : skinPage->controls) {
            for (const char16_t* state : {u"pressed", u"pushed", u"normal"}) visit(control->getStateImage(state));
            visit(control->getImageFile());
            visit(control->getStateImage(u"disabled"));
        }
    }
}

void CQVView::preloadSkinImages() {
    CPImageCache& cache = CPImageCache::instance();
    forEachSkinImage([&cache](const char16_t* name) {
        // Only names that begin with '@' are handled through the cache here; unloadSkinImages
        // applies the same test, so the two stay in step.
        if (!name || name[0] != u'@') return;
        SPImageEntry seen;
        if (!cache.findImage(name, seen)) cache.acquireImage(name);
    });
}

void CQVView::unloadSkinImages() {
    CPImageCache& cache = CPImageCache::instance();
    forEachSkinImage([&cache](const char16_t* name) {
        if (name && name[0] == u'@') cache.removeImage(name);
    });
}

void CQVView::setTraceHook(TraceHook hook) { traceHook() = std::move(hook); }

// The images are unloaded first, because finding their names takes the skin page name of each page
// that is about to go. The stack must already be empty, as its entries point at these pages.
void CQVView::deletePages() {
    unloadSkinImages();
    // The window is destroyed while the page object is still whole, then the slot is emptied;
    // getPage answers null for it from then on.
    auto remove = [this](int id) {
        auto& page = pages_[static_cast<std::size_t>(id)];
        if (!page) return;
        if (page->isCreated()) page->destroy();
        page.reset();
    };
    for (int id = 0; id < kPageCount; ++id) {
        CPQVPage* page = getPage(id);
        if (traceHook()) {
            char line[160];
            std::snprintf(
                line, sizeof line, "Delete Page %s [%d]\n",
                page ? platform::toUtf8(static_cast<const char16_t*>(page->getSkinPageName())).c_str() : "null", id);
            traceHook()(line);
        }
        if (id != kListPage) remove(id);
    }
    // The list page goes last: other pages hold lists it drives.
    remove(kListPage);
}

// ---- messages

platform::LResult CQVView::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    switch (message) {
    case platform::WM_CREATE: {
        const platform::LResult result = Window::windowProc(message, wParam, lParam);
        // The answer is kept because zero means that no timer was made, and WM_DESTROY then has
        // nothing to stop.
        timerId_ = setTimer(kTimerId, kTimerPeriodMs);
        CPToolbar::setCommandWindow(this);  // the toolbars' buttons send their commands here
        return result;
    }
    case platform::WM_SIZE:
        Window::windowProc(message, wParam, lParam);
        onResize(platform::lParamX(lParam), platform::lParamY(lParam));
        return 0;
    case platform::WM_SETFOCUS:
        Window::windowProc(message, wParam, lParam);
        // The view does not keep the focus; it hands it to the current page, provided that page
        // has a window.
        if (stack_.current && stack_.current->page && stack_.current->page->isCreated())
            stack_.current->page->setFocus();
        return 0;
    case platform::WM_ERASEBKGND:
        // Nonzero tells the system that the background is dealt with, so nothing is erased beneath
        // the pages.
        return 1;
    case platform::WM_PAINT: {
        platform::PaintStruct paint;
        // Beginning and ending the paint marks the area as valid; without it the system would keep
        // sending WM_PAINT.
        if (beginPaint(paint)) endPaint(paint);  // the pages draw everything
        return 0;
    }
    case platform::WM_TIMER:
        if (wParam == kTimerId) onTimer();
        return Window::windowProc(message, wParam, lParam);
    case platform::WM_DESTROY:
        if (timerId_) killTimer(timerId_);
        timerId_ = 0;
        // Entries before pages, as in the destructor, which later finds both already empty.
        clearStack();
        deletePages();
        CPToolbar::setCommandWindow(nullptr);
        return Window::windowProc(message, wParam, lParam);
    case kStartMessage:
        chooseRootPage();
        reloadSkins();
        return 0;
    case kReturnToMapMessage:
        onReturnToMap(static_cast<int>(wParam));
        return 0;
    case platform::WM_COMMAND:
        // The low 16 bits carry the command id and the high ones a notification code: 0x000107D2
        // gives 0x07D2, which is 2002, Help.
        onCommand(static_cast<std::int32_t>(wParam & 0xFFFF));
        return 0;
    default:
        return Window::windowProc(message, wParam, lParam);
    }
}

void CQVView::onCommand(std::int32_t id) {
    if (id < kFirstPageCommand || id > kLastPageCommand) return;  // the framework's routing: nothing here
    CPQVPage* target = getCommandTargetPage();
    // The page has the first say on global commands too, so it can replace Back or Help by
    // answering nonzero. Its changed controls are repainted only in that case.
    if (target && target->onCommand(id)) {
        target->invalidateDirtyControls();
        return;
    }
    switch (id) {
    case kCmdExit:
        host_->closeMainWindow();
        break;
    case kCmdHelp:
        // Has to be noted before the help page is pushed, because after that the current entry is
        // the help page itself.
        if (stack_.current && stack_.current->page) CPQVPage::s_helpTopic = stack_.current->page->getSkinName();
        showPage(kHelpPage, 0, nullptr, 0);
        break;
    case kCmdBack:
        back(0);
        break;
    // Does nothing globally: this command has an effect only on a page that handles it.
    case kCmdAccept:
        break;
    case kCmdHome:
        home(0);
        break;
    case kCmdNavigate:
        if (host_->isDemoDriveRunning()) {
            host_->stopDemoDrive();
            host_->resetRoute();
        }
        // Posted so that the stack is taken down after this command has finished, not in the
        // middle of it.
        platform::postMessage(handle(), kReturnToMapMessage, kMapNavigating, 0);
        break;
    default:
        break;
    }
}

// Unwinds the stack one entry per message. The top page is first offered the Back command so it
// can close itself; if it is still on top it is popped, and the message is posted again. With root
// 6 and pages 42 and 43 above it, the first pass removes 43, the second 42, and the third runs at
// the root and shows the map. A map page already on top in the wanted state ends the process
// early.
void CQVView::onReturnToMap(int state) {
    CPPageStackEntry* entry = stack_.current;
    if (!entry) return;
    if (entry != stack_.root) {
        if (entry->page != getPage(kMapPage) || entry->page->getState() != state) {
            if (entry->page) entry->page->onCommand(kCmdBack);
            if (stack_.current == entry) back(0);
            platform::postMessage(handle(), kReturnToMapMessage, static_cast<platform::WParam>(state), 0);
        }
        return;
    }
    if (state == kMapNavigating) {
        if (!getPage(kNavigationMenuPage)) return;
        if (host_->getRouteStopCount() > 0) {
            showPage(kMapPage, kMapNavigating, nullptr, 0);
        } else {
            host_->startNewNavigation();
        }
    } else if (state == kMapPositionOnly) {
        host_->resetRoute();
        if (host_->isDemoDriveRunning()) host_->stopDemoDrive();
        showPage(kMapPage, kMapPositionOnly, nullptr, 0);
    }
}

// Pages that are children of the view are marked for a new layout, but only the current one is
// moved now. The move is skipped if the window already has that place and size: at 0, 0 with 240
// by 320, a resize to 240 by 320 moves nothing.
void CQVView::onResize(std::int32_t width, std::int32_t height) {
    for (auto& page : pages_)
        if (page && page->parent() == this) page->setNeedsSizing();
    CPPageStackEntry* entry = stack_.current;
    if (entry && entry->page && entry->page->isCreated()) {
        const platform::Rect now = entry->page->windowRect();
        if (now.left != 0 || now.top != 0 || now.width() != width || now.height() != height)
            entry->page->moveWindow(0, 0, width, height);
    }
}

void CQVView::onTimer() {
    const platform::SystemTime now = platform::localTime();
    // The timer ticks about twelve times a minute, and comparing minutes cuts that to one check
    // per minute. The starting value 61 matches no real minute, so the first tick with a live fix
    // always checks. Without a fix the minute is not recorded.
    if (host_->hasLiveFix() && now.minute != lastMinute_) {
        lastMinute_ = now.minute;
        host_->checkDayNight();
    }
    CQVViewHost::MemoryFigures figures;
    if (host_->getMemoryOverlay(figures)) drawMemoryOverlay(figures);
}

void CQVView::drawMemoryOverlay(const CQVViewHost::MemoryFigures& figures) {
    // Large enough for the worst case: 72 fixed characters and six numbers of at most 20
    // characters make 192, plus the closing zero.
    char text[256];
    std::snprintf(text, sizeof text,
                  " TV: %lld KB; AV: %lld KB  \n TP: %lld KB; AP: %lld KB   \n MMF Count: %lld    \n MMF MB: %lld     ",
                  static_cast<long long>(figures.totalVirtual), static_cast<long long>(figures.availableVirtual),
                  static_cast<long long>(figures.totalPhysical), static_cast<long long>(figures.availablePhysical),
                  static_cast<long long>(figures.mappedCount), static_cast<long long>(figures.mappedMegabytes));
    platform::Window* screen = topLevel();
    if (!screen || !screen->isCreated()) return;
    auto dc = screen->getDC();
    const std::u16string lines = platform::fromUtf8(text);
    // The widest line gives the width; four lines the height.
    std::int32_t width = 0, lineHeight = 0;
    std::size_t start = 0;
    // When no line break is left, find gives a huge value that min cuts to the text's length.
    // Start then becomes length plus one and the loop ends after the last line.
    while (start <= lines.size()) {
        const std::size_t end = std::min(lines.find(u'\n', start), lines.size());
        const platform::Size extent = dc->getTextExtent(std::u16string_view(lines).substr(start, end - start));
        width = std::max(width, extent.cx);
        lineHeight = std::max(lineHeight, extent.cy);
        start = end + 1;
    }
    // Two pixels of margin on each side. A widest line of 150 and a line height of 16 give a box
    // from 2, 2 to 154, 68. The factor 4 must match the number of lines in the format above.
    platform::Rect box{2, 2, 2 + width + 2, 2 + 4 * lineHeight + 2};
    const platform::Color oldText = dc->setTextColor(0x00FFFF);
    const platform::Color oldBack = dc->setBkColor(platform::rgb(0, 0, 0));
    const int oldMode = dc->setBkMode(platform::OPAQUE);
    dc->drawText(lines, box, platform::DT_LEFT | platform::DT_TOP);
    dc->setTextColor(oldText);
    dc->setBkColor(oldBack);
    dc->setBkMode(oldMode);
}

}  // namespace device
