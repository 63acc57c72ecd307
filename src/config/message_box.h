#pragma once

#include <cstdint>

namespace kernel {

/// Styles of a message box.
inline constexpr std::uint32_t kMessageBoxOk = 0x00;
inline constexpr std::uint32_t kMessageBoxIconError = 0x10;
inline constexpr std::uint32_t kMessageBoxTopmost = 0x40000;

/// Shows a message to the user. The configuration layer has no windows of its own: the program registers how its
/// messages are shown when it starts, and until then they go to the standard error stream.
using MessageBoxHook = void (*)(const char16_t* text, const char16_t* caption, std::uint32_t style);

/// Registers the program's way of showing messages (null restores the standard error stream).
void setMessageBoxHook(MessageBoxHook hook);

void showMessageBox(const char16_t* text, const char16_t* caption, std::uint32_t style);

}  // namespace kernel
