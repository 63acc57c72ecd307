/*
 * Searches the handle table for windows without a parent, holding the process lock for the whole
 * walk.
 */
#include "platform/window/window.h"
#include "platform/window/window_system.h"

namespace platform {

std::vector<WindowHandle> topLevelWindows() {
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.mutex);
    std::vector<WindowHandle> found;
    for (const auto& [handle, window] : system.windows)
        if (window && !window->parent()) found.push_back(handle);
    return found;
}

Window* findWindow(std::u16string_view title) {
    auto& system = WindowSystem::get();
    std::lock_guard guard(system.mutex);
    // The map runs in ascending handle order, so of several equal titles the earliest created
    // wins.
    for (const auto& [handle, window] : system.windows)
        if (window && !window->parent() && window->windowText() == title) return window;
    return nullptr;
}

}  // namespace platform
