#pragma once

// How the road graph and the user-data cache talk to the user and the
// application: message boxes with their own titles and the request to quit.
// The application may install hooks of its own; until then messages go to the
// program's message box (the standard error stream in a program that shows
// none) and quitting is not asked for.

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
