/*
 * Sends a message to the hook the program registered, or prints "caption: text" on standard error
 * while none is set.
 */
#include "config/message_box.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/os/text.h"

namespace kernel {

namespace {

void toStandardError(const char16_t* text, const char16_t* caption, std::uint32_t) {
    const std::string line = platform::toUtf8(std::u16string(caption ? caption : u"")) + ": " +
                             platform::toUtf8(std::u16string(text ? text : u"")) + "\n";
    std::fputs(line.c_str(), stderr);
}

std::atomic<MessageBoxHook> currentHook{nullptr};

}  // namespace

void setMessageBoxHook(MessageBoxHook hook) { currentHook.store(hook); }

void showMessageBox(const char16_t* text, const char16_t* caption, std::uint32_t style) {
    // Loaded once, so the pointer tested for null is the one called, even if another thread swaps
    // the hook meanwhile.
    const MessageBoxHook hook = currentHook.load();
    (hook ? hook : toStandardError)(text, caption, style);
}

}  // namespace kernel
