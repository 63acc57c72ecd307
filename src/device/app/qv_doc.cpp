#include "device/app/qv_doc.h"

#include <cstring>

#include "device/app/qv_app.h"
#include "device/app/splash_window.h"
#include "kernel/config/settings_loader.h"
#include "kernel/config/translation.h"
#include "kernel/kernel.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

constexpr std::uint32_t kQuitBoxType = 20;  // yes/no with the stop icon

}  // namespace

bool CQVDoc::onOpenDocument(const char16_t* path) {
    pathName_ = path ? path : u"";
    CQVApp* app = CQVApp::getApp();
    if (!app || base::failed(app->initKernel(path))) return false;
    open_ = true;
    loadViewState(pathName_);
    return true;
}

bool CQVDoc::saveModified() {
    CQVApp* app = CQVApp::getApp();
    const int answer = platform::messageBox(app ? app->getMainWindow() : nullptr,
                                            kernel::translate(u"APP_IF_QUIT_WENDAR"), kProductName, kQuitBoxType);
    if (answer != platform::IDYES) return false;
    if (app) app->showClosingSplash();
    return true;
}

void CQVDoc::onCloseDocument() {
    // The view state is the map window's; it is saved once the map page holds one.
    if (kernel::CPKernel* kernel = kernel::CPKernel::existingInstance()) kernel->freeCaches();
    open_ = false;
}

bool CQVDoc::loadViewState(const char16_t* valueName) {
    kernel::CPSettingsLoader loader;
    std::uint8_t buffer[kViewStateReadLimit] = {};
    bool valid = false;
    if (base::succeeded(loader.openSettings(base::kHKeyCurrentUser, kViewStateKey, base::kKeyRead))) {
        if (base::succeeded(loader.readBinary(buffer, valueName, kViewStateReadLimit))) {
            const std::uint32_t mark = std::uint32_t(buffer[0]) | std::uint32_t(buffer[1]) << 8 |
                                       std::uint32_t(buffer[2]) << 16 | std::uint32_t(buffer[3]) << 24;
            valid = mark == kViewStateMark;
        }
        loader.closeSettings(false);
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
    loader.closeSettings(true);
    return true;
}

}  // namespace device
