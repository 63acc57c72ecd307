#pragma once

// How the road graph and the user-data cache talk to the user and the
// application: message boxes with their own titles and the request to quit.
// The application installs the hooks; until then messages go to the standard
// error stream and quitting is not asked for.

#include <string>

namespace data {

struct SPUserMessageHooks {
    void (*showMessage)(const char16_t* title, const char16_t* text) = nullptr;
    void (*requestQuit)(int exitCode) = nullptr;
};
void setUserMessageHooks(const SPUserMessageHooks& hooks);
void showUserMessage(const char16_t* title, const std::u16string& text);
void requestQuit(int exitCode);

}  // namespace data
