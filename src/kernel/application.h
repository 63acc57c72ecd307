#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace kernel {

/// A window message as the kernel routes it to the applications.
struct SPMessage {
    std::uintptr_t window = 0;
    std::uint32_t message = 0;
    std::uintptr_t wParam = 0;
    std::intptr_t lParam = 0;
};

inline constexpr std::uint32_t kMessageKeyDown = 0x0100;
inline constexpr std::uint32_t kMessageCommand = 0x0111;
inline constexpr std::uintptr_t kKeyEscape = 0x1B;

/// One item of the application menu: an application's name and the command that opens it.
struct SPMenuItem {
    std::u16string name;
    std::uint32_t commandId = 0;
};

/// A window's menu bar as the kernel fills it: its pop-ups in order, each a title and the menu that an application
/// handed out (the application's own, not owned by the bar).
struct SPMenuBar {
    struct SPPopup {
        std::u16string title;
        void* menu = nullptr;
    };
    std::vector<SPPopup> popups;
};

/// The first command id of the application menu; the i-th application gets this plus i.
inline constexpr std::uint32_t kFirstAppCommand = 0xD001;
/// The state that `queryCommandState` answers when no application knows the command.
inline constexpr std::uint32_t kCommandStateUnknown = 2;

/// The base of an application that a loadable module adds to the kernel. The module's factory creates it; the
/// kernel initialises it, files it by name, offers it the main window's messages and releases it at shut-down.
class CPApp {
public:
    virtual ~CPApp() = default;
    virtual void* getModule() const { return module_; }
    virtual base::HRESULT getMenu(int index, void** menu) {
        (void)index;
        (void)menu;
        return base::E_NOTIMPL;
    }
    virtual base::HRESULT reserved(void* argument) {
        (void)argument;
        return base::E_NOTIMPL;
    }
    virtual std::intptr_t onCommand(std::uint32_t commandId) {
        (void)commandId;
        return 0;
    }
    virtual std::intptr_t preTranslateMessage(const SPMessage& message) {
        (void)message;
        return 0;
    }
    virtual base::HRESULT initialize(void* module) = 0;
    virtual base::HRESULT terminate(bool saveSettings) = 0;
    virtual const char16_t* getName() const = 0;
    virtual std::intptr_t queryCommandState(std::uint32_t commandId, std::uint32_t* state) {
        (void)commandId;
        (void)state;
        return 0;
    }
    virtual base::HRESULT reservedPure() = 0;

    base::HRESULT setModule(void* module) {
        module_ = module;
        return 0;
    }
    base::HRESULT clearModule() {
        module_ = nullptr;
        return 0;
    }

private:
    void* module_ = nullptr;
};

/// The factories an application module exports.
using CreateAppsFunction = base::HRESULT (*)(CPApp*** apps, int* count);
using CreateAppFunction = base::HRESULT (*)(CPApp** app);

}  // namespace kernel
