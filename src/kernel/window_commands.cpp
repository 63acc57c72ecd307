// The kernel's map windows and their commands: one default command per map
// window, at most one temporary command on the active window, and the
// switching between them as windows become active and go away.

#include "kernel/kernel.h"

#include "mapview/commands/command.h"
#include "mapview/window/gp_wnd.h"

namespace kernel {

using base::E_FAIL;
using base::E_POINTER;
using base::S_OK;

namespace {

/// A command's answer as a result code: 0 is success.
base::HRESULT resultOf(std::intptr_t answer) { return static_cast<base::HRESULT>(answer); }

}  // namespace

mapview::CPGPWnd* CPKernel::getActiveMapWindow() const {
    return activeWindow_ ? mapview::CPGPWnd::fromHandle(activeWindow_) : nullptr;
}

// Ownership passes on entry: `owned` deletes the new command when no map window is active. A
// command whose activation fails is still filed and stays the active one; only the result code
// tells the caller.
base::HRESULT CPKernel::setCommand(mapview::CPCommand* command) {
    if (!command) return E_FAIL;
    std::unique_ptr<mapview::CPCommand> owned(command);
    // The temporary command goes first, because stopping it resumes activeCommand_, which must
    // still point to a live command.
    if (temporaryCommand_)
        base::ignoreResult(stopTemporaryCommand(), "teardown: nothing is left to undo when letting go fails");
    if (activeCommand_) {
        // A command that will not let go is kept; the window gets the new one all the same.
        const auto filed = commands_.find(activeWindow_);
        // `old` keeps the command alive while it deactivates. On success it is deleted at the end
        // of this block, and the map keeps an empty entry, which is why releaseAllCommands tests
        // for null.
        std::unique_ptr<mapview::CPCommand> old;
        if (filed != commands_.end() && filed->second.get() == activeCommand_) old = std::move(filed->second);
        if (base::failed(resultOf(activeCommand_->deactivate())) && old) keptCommands_.push_back(std::move(old));
        activeCommand_ = nullptr;
    }
    mapview::CPGPWnd* window = getActiveMapWindow();
    if (!window) return E_FAIL;
    activeCommand_ = owned.get();
    const base::HRESULT hr = resultOf(activeCommand_->activate(window));
    commands_[activeWindow_] = std::move(owned);
    return hr;
}

base::HRESULT CPKernel::onWindowClosed(platform::WindowHandle window) {
    if (window != activeWindow_) return S_OK;
    if (temporaryCommand_)
        base::ignoreResult(stopTemporaryCommand(), "teardown: nothing is left to undo when letting go fails");
    if (!activeCommand_) return S_OK;
    const base::HRESULT hr = resultOf(activeCommand_->deactivate());
    auto filed = commands_.find(window);
    if (base::succeeded(hr)) {
        activeCommand_ = nullptr;
        if (filed != commands_.end()) commands_.erase(filed);
    } else if (filed != commands_.end()) {
        // activeCommand_ is not cleared on this path; moving the command to keptCommands_ keeps
        // that pointer valid.
        keptCommands_.push_back(std::move(filed->second));
        commands_.erase(filed);
    }
    return hr;
}

void CPKernel::setActiveWindow(platform::WindowHandle window) {
    if (window == activeWindow_) return;
    // This must come before activeWindow_ changes: stopTemporaryCommand hands the default command
    // back to the old window and resumes it, and the next step suspends it again.
    if (temporaryCommand_)
        base::ignoreResult(stopTemporaryCommand(), "teardown: nothing is left to undo when letting go fails");
    if (activeCommand_) activeCommand_->suspend();
    activeWindow_ = window;
    const auto filed = commands_.find(window);
    activeCommand_ = filed != commands_.end() ? filed->second.get() : nullptr;
    if (activeCommand_) activeCommand_->resume();
}

base::HRESULT CPKernel::startTemporaryCommand(mapview::CPCommand* command) {
    if (!command) return E_POINTER;
    std::unique_ptr<mapview::CPCommand> owned(command);
    mapview::CPGPWnd* window = getActiveMapWindow();
    // The window is checked before the running temporary command is stopped, so a call without a
    // window leaves that one in place.
    if (!window) return E_FAIL;
    if (temporaryCommand_)
        base::ignoreResult(stopTemporaryCommand(), "teardown: nothing is left to undo when letting go fails");
    temporaryCommand_ = std::move(owned);
    if (activeCommand_) activeCommand_->suspend();
    const base::HRESULT hr = resultOf(temporaryCommand_->activate(window));
    // Stopping the failed command also resumes the default command suspended above; the caller
    // still gets the activation's error.
    if (base::failed(hr))
        base::ignoreResult(stopTemporaryCommand(), "teardown: nothing is left to undo when letting go fails");
    return hr;
}

base::HRESULT CPKernel::stopTemporaryCommand() {
    if (!temporaryCommand_) return S_OK;
    temporaryCommand_->deactivate();
    temporaryCommand_.reset();
    // The window gets the default command back, or null when there is none, before that command
    // resumes.
    if (mapview::CPGPWnd* window = getActiveMapWindow())
        base::ignoreResult(window->setCommand(activeCommand_), "setting a window's command always answers success");
    if (activeCommand_) activeCommand_->resume();
    return S_OK;
}

base::HRESULT CPKernel::releaseAllCommands() {
    // Cleared first so that stopping the temporary command does not resume a default command that
    // is about to be deleted.
    activeCommand_ = nullptr;
    if (temporaryCommand_)
        base::ignoreResult(stopTemporaryCommand(), "teardown: nothing is left to undo when letting go fails");
    for (auto& [window, command] : commands_)
        if (command) command->deactivate();
    commands_.clear();
    keptCommands_.clear();
    return S_OK;
}

}  // namespace kernel
