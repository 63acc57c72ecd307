#include "data/user_messages.h"

#include "config/message_box.h"

namespace data {

namespace {
SPUserMessageHooks g_hooks;
}  // namespace

void setUserMessageHooks(const SPUserMessageHooks& hooks) { g_hooks = hooks; }

void showUserMessage(const char16_t* title, const std::u16string& text) {
    if (g_hooks.showMessage) {
        g_hooks.showMessage(title, text.c_str());
        return;
    }
    // Without a hook of its own the program shows it as it shows its other messages.
    kernel::showMessageBox(text.c_str(), title, kernel::kMessageBoxOk);
}

void requestQuit(int exitCode) {
    if (g_hooks.requestQuit) g_hooks.requestQuit(exitCode);
}

}  // namespace data
