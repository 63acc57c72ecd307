#pragma once

// How the application object treats device keys, message boxes and memory
// exceptions before the framework does: the device's key message acts as Back
// on the pages, the escape key with one particular parameter and that key on
// the start page hand the device back to its maker's menu program, F6 and F7
// change the volume, message boxes take the skinned form once a skin is
// loaded, and a memory exception in a window procedure runs the memory
// recovery. All of it runs on the main thread.

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/window/messages.h"

namespace device {

/// The device's key message.
inline constexpr std::uint32_t kDeviceKeyMessage = 0x801E;
/// The parameter of the escape key that hands the device back.
inline constexpr platform::LParam kHandOverEscapeParam = 0x00010001;
inline constexpr std::uint32_t kVolumeUpKey = 0x75;    ///< F6
inline constexpr std::uint32_t kVolumeDownKey = 0x76;  ///< F7
inline constexpr int kStartPageId = 6;
inline constexpr int kMapPageId = 0;
inline constexpr std::uint32_t kCommandBack = 2004;
inline constexpr char16_t kPlainMessageBoxCaption[] = u"Wendar";
inline constexpr int kMessageBoxResultOk = 1;

/// The page shown now: its id and the window that owns it (its parent when no owner is set).
struct SPCurrentPage {
    int pageId = 0;
    platform::WindowHandle owner = 0;
};
/// Tells the current page; empty while there is no page view or no current page.
using CurrentPageQuery = std::function<std::optional<SPCurrentPage>()>;
void setCurrentPageQuery(CurrentPageQuery query);

/// The message's result when it was taken here; empty when it goes on to the framework.
std::optional<int> preTranslateMessage(const platform::Message& message);

/// Shows a message box in the skinned form, returning its result; set while a skin for the screen is loaded and
/// the main window exists.
using SkinnedMessageBox = std::function<int(const char16_t* prompt, std::uint32_t type)>;
void setSkinnedMessageBox(SkinnedMessageBox box);
/// Every framework message box of the application: skinned when it can be, else the plain box with the
/// translated prompt and the caption "Wendar".
int doMessageBox(const char16_t* prompt, std::uint32_t type);

/// A memory exception inside a window procedure runs the memory recovery and counts as handled (true); every
/// other exception is left to the framework (false).
bool processWndProcException(bool memoryException);

}  // namespace device
