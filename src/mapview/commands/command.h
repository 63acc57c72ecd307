#pragma once

// The shape every map command shares: the command receives the window's
// messages, keeps its per-activation values in a data object and hands most
// messages to its current state, so that one command can behave differently in
// its modes by switching states. Commands are created inactive by the host,
// bound to a window by `activate` and unbound by `deactivate`.

#include "base/coords/d_point.h"
#include "base/result.h"
#include "mapview/view/gp_types.h"
#include "mapview/window/command.h"
#include "platform/window/messages.h"

#include <cstdint>
#include <memory>

namespace mapview {

using base::HRESULT;
using base::SPDPoint;
using base::SPDRect;

class CPCommand;
class CPGPWnd;

/// Identifiers of the map commands.
inline constexpr std::int32_t kCmdObjects = 256;
inline constexpr std::int32_t kCmdPan = 257;
inline constexpr std::int32_t kCmdZoomIn = 259;
inline constexpr std::int32_t kCmdZoomOut = 260;
inline constexpr std::int32_t kCmdDistanceMeasure = 262;

/// The per-activation values of a command.
class CPCommandData {
public:
    virtual ~CPCommandData() = default;
};

/// One mode of a command. Every handler gets the command last; the defaults do nothing and answer 0.
class CPCommandState {
public:
    virtual ~CPCommandState() = default;

    /// Keeps the command that enters the state.
    virtual std::intptr_t enter(CPCommand* command) {
        m_pCommand = command;
        return 0;
    }
    virtual std::intptr_t leave() = 0;
    virtual std::intptr_t onCommand(platform::WParam, platform::LParam, CPCommand*) { return 0; }
    virtual std::intptr_t onMouseMove(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) { return 0; }
    virtual std::intptr_t onLButtonDown(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) { return 0; }
    virtual std::intptr_t onLButtonUp(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) { return 0; }
    virtual std::intptr_t onLButtonDblClk(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) { return 0; }
    virtual std::intptr_t onRButtonDown(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) { return 0; }
    virtual std::intptr_t onRButtonUp(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) { return 0; }
    virtual std::intptr_t onRButtonDblClk(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) { return 0; }
    virtual std::intptr_t onKeyDown(std::uint32_t, std::uint32_t, std::uint32_t, CPCommand*) { return 0; }
    virtual std::intptr_t onSysKeyDown(std::uint32_t, std::uint32_t, std::uint32_t, CPCommand*) { return 0; }
    virtual std::intptr_t onChar(std::uint32_t, std::uint32_t, std::uint32_t, CPCommand*) { return 0; }

    CPCommand* getCommand() const { return m_pCommand; }

protected:
    CPCommand* m_pCommand = nullptr;
};

class CPCommand : public CPCommandSubscriber {
public:
    CPCommand() = default;
    /// Destroys the data object and the current state, and stops being its window's current command.
    ~CPCommand() override;
    CPCommand(const CPCommand&) = delete;
    CPCommand& operator=(const CPCommand&) = delete;

    // ---- messages, handed to the current state
    std::intptr_t onCommand(platform::WParam wParam, platform::LParam lParam) override;
    std::intptr_t onMouseMove(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onLButtonDblClk(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onRButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onRButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onRButtonDblClk(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t high) override;
    std::intptr_t onSysKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t high) override;
    std::intptr_t onChar(std::uint32_t code, std::uint32_t low, std::uint32_t high) override;
    /// The window is going: the command forgets it.
    std::intptr_t onDestroy() override;
    std::int32_t getCommandID() override { return 0; }

    // ---- the command's own operations
    virtual CPCommandState* getState() const { return m_pState; }
    /// Leaves and destroys the state set before, then keeps the new one; its `enter` is the caller's to call.
    virtual HRESULT setState(CPCommandState* state);
    /// Repaints the window's whole client area now.
    virtual void refreshWindow();
    /// Keeps the data object; E_FAIL (and the first one stays) when one is set already.
    virtual HRESULT setData(CPCommandData* data);
    /// Binds the command to a window; a window bound before loses its current command.
    virtual HRESULT setWindow(CPGPWnd* window);
    virtual CPCommandData* getData() const { return m_pData.get(); }
    virtual CPGPWnd* getWindow() const { return m_pWindow; }
    virtual std::intptr_t suspend() = 0;
    virtual std::intptr_t resume() = 0;
    virtual std::intptr_t activate(CPGPWnd* window) = 0;
    virtual std::intptr_t deactivate() = 0;
    virtual std::intptr_t switchMode() = 0;

protected:
    /// The first steps of every activation: data object (when given), first state, current command, window.
    void bind(CPGPWnd* window, CPCommandData* data, CPCommandState* state);

    std::unique_ptr<CPCommandData> m_pData;
    CPCommandState* m_pState = nullptr;
    CPGPWnd* m_pWindow = nullptr;
};

}  // namespace mapview
