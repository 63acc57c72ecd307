/*
 * Turns the result of a save into a bool and, on failure, a warning box. The box is shown without
 * an owner window when there is no app object.
 */
#include "device/app/settings_save.h"

#include <string>

#include "config/translation.h"
#include "device/app/qv_app.h"
#include "platform/window/screen_host.h"

namespace device {

bool reportSettingsSave(base::HRESULT saved) {
    if (base::succeeded(saved)) return true;
    CQVApp* app = CQVApp::getApp();
    platform::messageBox(app ? app->getMainWindow() : nullptr,
                         std::u16string(kernel::translate(u"APP_SETTINGS_NOT_SAVED")), u"Wendar",
                         platform::MB_ICONWARNING);
    return false;
}

}  // namespace device
