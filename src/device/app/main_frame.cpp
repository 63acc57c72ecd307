/*
 * Runs the top-level window of the program and sorts the messages that reach it. The window
 * procedure hands each message to a small handler, which works on the application object, the view
 * or the memory services. All three are looked up anew at the time of the message, and the
 * handlers test for a missing application or view, since messages can arrive before these exist.
 * Size changes lead to a new placement of the view, while activation brings the frame back over
 * the whole screen.
 */
#include "device/app/main_frame.h"

#include "base/containers/array.h"
#include "base/text/cp_string.h"
#include "config/translation.h"
#include "device/app/base_configuration.h"
#include "device/app/qv_app.h"
#include "device/app/qv_doc.h"
#include "device/services/app_message_hooks.h"
#include "device/services/device_services.h"
#include "device/services/humlet_control.h"
#include "device/services/memory_management.h"
#include "device/services/tool_help.h"
#include "device/ui/image_cache.h"
#include "device/ui/page_view.h"
#include "device/ui/skin_access.h"
#include "device/ui/skin_manager.h"
#include "platform/os/storage.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

constexpr char16_t kTopmostOem[] = u"orlin-35-01";
constexpr int kRouteFailedTextLimit = 255;

}  // namespace

// The size is in bytes and the sender need not have ended the text with a zero, so the scan stops
// at whichever comes first. Seven bytes allow three characters; the odd byte is ignored.
std::u16string copyDataText(const platform::CopyData& data) {
    if (!data.bytes) return {};
    const auto* text = static_cast<const char16_t*>(data.bytes);
    const std::size_t units = data.size / sizeof(char16_t);
    std::size_t length = 0;
    while (length < units && text[length] != 0) ++length;
    return {text, length};
}

CMainFrame::CMainFrame() : wakeUpMessage_(platform::registerWindowMessage(kWakeUpMessageName)) {}

// Destroying the window here, while the object is still a CMainFrame, lets messages sent during it
// reach this class's windowProc.
CMainFrame::~CMainFrame() {
    if (isCreated()) destroy();
}

bool CMainFrame::createFrame() {
    const platform::Size screen = screenSize();
    return create(nullptr, {0, 0, screen.cx, screen.cy}, kFrameTitle, true);
}

void CMainFrame::setFullScreen() {
    const platform::Size screen = screenSize();
    const platform::Rect full{0, 0, screen.cx, screen.cy};
    // This runs on each activation, so the move is skipped when the frame already covers the
    // screen.
    if (windowRect() != full) moveWindow(0, 0, screen.cx, screen.cy, true);
    if (isOEMInfo(kTopmostOem)) showWindow(platform::SW_SHOW);
}

// Centres the view at the skin's size: a 480 x 272 skin on an 800 x 480 client puts it at (160,
// 104). A skin larger than the client gives negative offsets, which cut both sides equally.
// Without a skin the view fills the client.
void CMainFrame::onSize(std::int32_t cx, std::int32_t cy) {
    setScreenClientSize(cx, cy);
    CQVView* view = CQVView::s_pView;
    if (view && view->isCreated() && view->parent() == this) {
        if (const SPSkin* skin = currentSkin()) {
            view->moveWindow((cx - skin->getWidth()) / 2, (cy - skin->getHeight()) / 2, skin->getWidth(),
                             skin->getHeight(), false);
        } else {
            view->moveWindow(0, 0, cx, cy, false);
        }
        // The map page takes the whole client area, whatever the size of the skin.
        if (CPQVPage* map = view->getPage(kMapPageId); map && map->isCreated()) map->moveWindow(0, 0, cx, cy, false);
    }
}

void CMainFrame::onActivate(int state) {
    // Read once, at the first activation; a later change of the setting has no effect until the
    // next start.
    static const std::uint32_t freeWhenInactive = [] {
        const CQVApp* app = CQVApp::getApp();
        const CPBaseConfiguration* config = app ? app->getBaseConfiguration() : nullptr;
        return config ? config->freeMMFWhenInactive : 0u;
    }();
    if (state == 0) {
        active_ = 0;
        if (freeWhenInactive) freeCachedMemory();
    } else {
        active_ = 1;
        closeListedPrograms();
    }
    setFullScreen();
}

void CMainFrame::onWakeUp() {
    CPImageCache::instance().closeImageArchive();
    freeCachedMemory();
    stopHumlet();
}

void CMainFrame::onRouteFailed(platform::WParam first, platform::LParam second) {
    base::CPString text;
    text.format(kernel::translate(u"RTC_CANT_CALCULATE_ROUTE_BETWEEN_%D_%D"), static_cast<int>(first),
                static_cast<int>(second));
    // The cut comes after formatting, so the limit holds for the translated text with its numbers
    // filled in.
    if (text.getLength() > kRouteFailedTextLimit) text = text.left(kRouteFailedTextLimit);
    platform::messageBox(this, text.getTextPtr(), kProductName, platform::MB_OK);
    CQVView* view = CQVView::s_pView;
    CPPageStackEntry* current = view ? view->getCurrentEntry() : nullptr;
    // When the itinerary is already the current page there is nothing to leave, and the user stays
    // at the list of stops.
    if (current && current->page != view->getPage(kItineraryPageId)) view->back(0);
}

// Asks for storage in use plus a fifth of all free memory. With 2000 store pages of 4096 bytes,
// 3,000,000 bytes free in the store and 2,000,000 free physical bytes, used is 5,192,000, spare
// 1,000,000 and the request 6,192,000.
void CMainFrame::onHibernate() {
    const SPMemoryDivisionFunctions division = CPSystemMemoryDivision::deviceFunctions();
    std::uint32_t storePages = 0, programPages = 0, pageSize = 0;
    if (!division.get || !division.get(storePages, programPages, pageSize)) return;
    platform::StoreInformation store;
    if (platform::storeInformation(store) != 0) return;
    // Widened before the multiplication, which could overflow 32 bits.
    const std::uint64_t used = std::uint64_t(storePages) * pageSize - store.freeSize;
    const double spare =
        0.2 * (static_cast<double>(store.freeSize) + static_cast<double>(platform::memoryStatus().availPhys));
    CPSystemMemoryDivision::getInstance().ensureProgramMemory(used + static_cast<std::uint64_t>(spare));
}

// Returns 1 for the two known requests, even if there was no application or no text to act on, and
// 0 for a null block or an unknown number.
platform::LResult CMainFrame::onCopyData(platform::LParam lParam) {
    const auto* data = reinterpret_cast<const platform::CopyData*>(lParam);
    if (!data) return 0;
    CQVApp* app = CQVApp::getApp();
    if (data->data == kCopyDataRouteType) {
        const std::u16string name = copyDataText(*data);
        if (app) app->requestRouteType(base::CPString(name.c_str()));
        return 1;
    }
    if (data->data == kCopyDataAddressSearch) {
        const std::u16string text = copyDataText(*data);
        base::CPArray<base::CPString> pieces;
        // Up to three comma-separated pieces are used: "a,b" leaves the third empty, and pieces
        // after the third are ignored.
        base::CPString(text.c_str()).split(u',', pieces);
        if (pieces.getSize() > 0 && app) {
            const base::CPString empty;
            app->requestAddressSearch(pieces[0], pieces.getSize() > 1 ? pieces[1] : empty,
                                      pieces.getSize() > 2 ? pieces[2] : empty);
        }
        return 1;
    }
    return 0;
}

// With ask set, saveModified can refuse and the program goes on. Without it nothing is asked and
// the closing splash is shown instead.
void CMainFrame::onClose(bool ask) {
    CQVApp* app = CQVApp::getApp();
    CQVDoc* document = app ? app->getDocument() : nullptr;
    if (ask && document && !document->saveModified()) return;
    if (!ask && app) app->showClosingSplash();
    platform::MessageLoop::postQuitMessage(0);
}

platform::LResult CMainFrame::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    // The number is known only at run time, so it cannot be a case label. The test against 0 keeps
    // a failed registration from turning message 0 into a wake-up.
    if (wakeUpMessage_ != 0 && message == wakeUpMessage_) {
        onWakeUp();
        return 1;
    }
    switch (message) {
    case platform::WM_CREATE: {
        const platform::LResult result = Window::windowProc(message, wParam, lParam);
        // A failed creation is passed on before the frame is moved.
        if (result == -1) return -1;
        setFullScreen();
        return result;
    }
    case platform::WM_SIZE:
        // The low word is the width and the high word the height: 0x011001E0 gives 480 x 272.
        onSize(static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF));
        return 0;
    case platform::WM_ACTIVATE:
        onActivate(static_cast<int>(wParam & 0xFFFF));
        return Window::windowProc(message, wParam, lParam);
    case kWmSettingChange:
        if (wParam == kSettingScreenReset) {
            CQVView* view = CQVView::s_pView;
            // The layout is repeated only once the view has a root page.
            if (view && view->getRootEntry()) {
                const platform::Rect client = clientRect();
                onSize(client.width(), client.height());
            }
        }
        return Window::windowProc(message, wParam, lParam);
    case platform::WM_ERASEBKGND:
        // Claims the background as erased, so the system does not paint it before the view draws.
        return 1;
    case platform::WM_CLOSE:
        onClose(wParam != kCloseWithoutAsking);
        return 0;
    case kMessageBoxRequest:
        // lParam is a bare pointer, so the sender must keep the text alive until the box has
        // closed.
        platform::messageBox(this, reinterpret_cast<const char16_t*>(lParam), kProductName,
                             static_cast<std::uint32_t>(wParam));
        return 0;
    case kFreeMemoryRequest:
        if (CQVApp* app = CQVApp::getApp()) app->freeMemory();
        return 0;
    case kRouteFailedRequest:
        onRouteFailed(wParam, lParam);
        return 0;
    case kViewStartMessage:
        return 0;
    case kHibernateMessage:
        onHibernate();
        return 0;
    case platform::WM_COPYDATA:
        return onCopyData(lParam);
    default:
        return Window::windowProc(message, wParam, lParam);
    }
}

}  // namespace device
