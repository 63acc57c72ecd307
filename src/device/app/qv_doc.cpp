/*
 * Ties the life of one open data path to the kernel and to a stored map view record. Opening
 * starts the kernel first and then loads the record named by the path; closing copies the map
 * window's current state into the same buffer and writes it back under that name. Both directions
 * accept a record only if its first four bytes hold the mark, so the buffer is replaced by marked
 * data or, on a failed load, by zeros.
 */
#include "device/app/qv_doc.h"

#include <cstring>

#include "config/settings_loader.h"
#include "config/translation.h"
#include "device/app/navigation_info_provider.h"
#include "device/app/pages/map_page.h"
#include "device/app/qv_app.h"
#include "device/app/splash_window.h"
#include "device/engine3d/map_window.h"
#include "kernel/kernel.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

constexpr std::uint32_t kQuitBoxType = 20;  // yes/no with the stop icon

}  // namespace

bool CQVDoc::onOpenDocument(const char16_t* path) {
    pathName_ = path ? path : u"";
    CQVApp* app = CQVApp::getApp();
    // A failed kernel start leaves the document closed, though the new path name is already set.
    if (!app || base::failed(app->initKernel(path))) return false;
    open_ = true;
    // The result is dropped on purpose: a path without a stored record still opens, with a zeroed
    // view state.
    loadViewState(pathName_);
    return true;
}

bool CQVDoc::saveModified() {
    CQVApp* app = CQVApp::getApp();
    // Without an application object the question is still asked, just with no parent window.
    const int answer = platform::messageBox(app ? app->getMainWindow() : nullptr,
                                            kernel::translate(u"APP_IF_QUIT_WENDAR"), kProductName, kQuitBoxType);
    if (answer != platform::IDYES) return false;
    if (app) app->showClosingSplash();
    return true;
}

void CQVDoc::onCloseDocument() {
    // The map window writes where it stands into the record, which is kept for the data path.
    if (CPMapPg* map = CPMapPg::fromView(); map && map->getMapWnd()) {
        SPMapViewState record;
        std::uint32_t mark = 0;
        const bool written = base::succeeded(map->getMapWnd()->viewState(record, true));
        std::memcpy(&mark, record.bytes.data(), sizeof mark);  // little-endian, as the record is stored
        // A window without its 3D view writes nothing; nothing is then stored over an earlier state.
        if (written && mark == kViewStateMark) {
            std::memcpy(viewState_.data(), record.bytes.data(), kViewStateSize);
            saveViewState();
        }
    }
    // Asks only for a kernel that already exists, so closing after a failed start does not need
    // one.
    if (kernel::CPKernel* kernel = kernel::CPKernel::existingInstance())
        base::ignoreResult(kernel->freeCaches(), "freeing memory is best effort; what stays is freed at exit");
    CPNavigationInfoProvider::getInstance().reset();
    open_ = false;
}

bool CQVDoc::loadViewState(const char16_t* valueName) {
    kernel::CPSettingsLoader loader;
    std::uint8_t buffer[kViewStateReadLimit] = {};
    bool valid = false;
    if (base::succeeded(loader.openSettings(base::kHKeyCurrentUser, kViewStateKey, base::kKeyRead))) {
        if (base::succeeded(loader.readBinary(buffer, valueName, kViewStateReadLimit))) {
            // Built byte by byte, lowest first, so the host's byte order does not matter: F8 FF 00
            // 00 gives 0xF8 + 0xFF00 = 0xFFF8. The casts keep the shift by 24 in unsigned
            // arithmetic. The buffer starts zeroed.
            const std::uint32_t mark = std::uint32_t(buffer[0]) | std::uint32_t(buffer[1]) << 8 |
                                       std::uint32_t(buffer[2]) << 16 | std::uint32_t(buffer[3]) << 24;
            valid = mark == kViewStateMark;
        }
        base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
    }
    if (valid) {
        std::memcpy(viewState_.data(), buffer, kViewStateSize);
    } else {
        viewState_.fill(0);
    }
    viewStateValid_ = valid ? 1 : 0;
    return valid;
}

bool CQVDoc::saveViewState() {
    kernel::CPSettingsLoader loader;
    if (base::failed(loader.createKey(base::kHKeyCurrentUser, kViewStateKey))) return false;
    if (base::failed(loader.writeBinary(viewState_.data(), pathName_, kViewStateSize))) return false;
    // A failed close also counts as a failed save.
    return base::succeeded(loader.closeSettings(true));
}

}  // namespace device
