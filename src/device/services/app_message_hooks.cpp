/*
 * Keeps two callbacks that the application sets, one telling the current page and one drawing the
 * skinned message box, and consults them while handling messages. An empty result from the message
 * filter passes the message on, whereas a number, even 0, is an answer. Until a callback is set,
 * the device key is passed on and message boxes take the plain form.
 */
#include "device/services/app_message_hooks.h"

#include <algorithm>

#include "base/text/cp_string.h"

#include "config/message_box.h"
#include "config/translation.h"
#include "device/services/device_services.h"
#include "device/services/memory_management.h"
#include "platform/window/message_loop.h"

namespace device {

namespace {

struct SPHooks {
    CurrentPageQuery currentPage;
    SkinnedMessageBox skinnedBox;
};

// Built on the first call, so a setter may run before this unit's other statics exist.
SPHooks& hooks() {
    static SPHooks h;
    return h;
}

/// Steps of one volume level; down stops at 0 without wrapping.
int changeVolume(bool up) {
    std::uint32_t current = 0;
    if (base::failed(syncRegistryVolume(&current))) return 0;
    std::uint32_t next = current;
    // The levels are unsigned, so a step down is subtracted only when a whole step is left; a
    // smaller level is applied again unchanged.
    if (up)
        next = std::min<std::uint32_t>(current + kVolumeStep, kMaxVolume);
    else if (current >= kVolumeStep)
        next = current - kVolumeStep;
    if (!applyVolume(next)) {
        base::CPString text;
        text.format(u"Error [%d]: Cannot increase volume", 0);
        kernel::showMessageBox(text.getTextPtr(), u"Error", kernel::kMessageBoxOk | kernel::kMessageBoxIconError);
    }
    // The key also reaches the window.
    return 0;
}

}  // namespace

void setCurrentPageQuery(CurrentPageQuery query) { hooks().currentPage = std::move(query); }
void setSkinnedMessageBox(SkinnedMessageBox box) { hooks().skinnedBox = std::move(box); }

std::optional<int> preTranslateMessage(const platform::Message& message) {
    if (message.message == kDeviceKeyMessage) {
        const auto page = hooks().currentPage ? hooks().currentPage() : std::nullopt;
        if (!page) return std::nullopt;
        if (page->pageId == kStartPageId) return returnToDeviceMenu();
        // On the map page the key is swallowed without a Back command. Elsewhere the command is
        // posted, so it runs after this function has returned.
        if (page->pageId != kMapPageId) platform::postMessage(page->owner, platform::WM_COMMAND, kCommandBack, 0);
        return 1;
    }
    if (message.message != platform::WM_KEYDOWN) return std::nullopt;
    if (message.wParam == platform::VK_ESCAPE && message.lParam == kHandOverEscapeParam) return returnToDeviceMenu();
    if (message.wParam == kVolumeUpKey) return changeVolume(true);
    if (message.wParam == kVolumeDownKey) return changeVolume(false);
    return std::nullopt;
}

int doMessageBox(const char16_t* prompt, std::uint32_t type) {
    // The skinned box receives the prompt untranslated.
    if (hooks().skinnedBox && getMainWnd() != 0) return hooks().skinnedBox(prompt, type);
    kernel::showMessageBox(kernel::translate(prompt), kPlainMessageBoxCaption, type);
    return kMessageBoxResultOk;
}

bool processWndProcException(bool memoryException) {
    if (!memoryException) return false;
    // The purge of unreferenced map regions runs first, through the hook the application registered.
    freeCachedMemory();
    return true;
}

}  // namespace device
