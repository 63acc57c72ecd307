/*
 * Forwards messages and quit requests to a process-wide copy of the installed function pointers.
 * Each pointer is tested on its own, so a caller may set one and leave the other null.
 */
#include "data/user_messages.h"

#include "platform/os/text.h"

#include <cstdio>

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
    std::fprintf(stderr, "%s: %s\n", platform::toUtf8(title).c_str(), platform::toUtf8(text).c_str());
}

void requestQuit(int exitCode) {
    if (g_hooks.requestQuit) g_hooks.requestQuit(exitCode);
}

}  // namespace data
