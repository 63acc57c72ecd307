#pragma once

// The map-browsing command: dragging with the left button moves the map with
// the cursor, a click selects the object under it, and a press near the window
// edge pans step by step. It starts in select mode and goes back to it after
// every release; a drag beyond 5 pixels switches to pan mode. Each mode has its
// cursor.

#include "mapview/commands/mouse_pan.h"
#include "mapview/commands/object_pick.h"

namespace mapview {

class CPCmdPanData : public CPCommandData {
public:
    /// A left press was taken by one of the states and not released yet.
    bool buttonDown = false;
    /// The map point under the cursor at the press: the drag keeps it under the cursor.
    SPDPoint pressMapPoint;
    /// The client point of the press, then of the last drag step.
    CPGPPoint pressClientPoint;
    std::optional<platform::Rect> savedClip;
    bool clipped = false;
    std::intptr_t savedCursor = 0;
    std::intptr_t selectCursor = 0;
    std::intptr_t panCursor = 0;
    bool historySuspended = false;
    std::int32_t pickTolerance = kDefaultPickTolerance;
    CPObjFilter filter;

    CPCmdPanData();
};

/// Pan mode: the map follows the cursor.
class CPCmdPanState : public CPCommandState {
public:
    std::intptr_t enter(CPCommand* command) override;
    std::intptr_t leave() override { return 0; }
    std::intptr_t onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                                CPCommand* command) override;
    std::intptr_t onMouseMove(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                              CPCommand* command) override;
    std::intptr_t onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                              CPCommand* command) override;

private:
    /// The view moved during the current press.
    bool m_moved = false;
};

/// Select mode: a click picks.
class CPCmdPanSelectState : public CPCommandState {
public:
    std::intptr_t enter(CPCommand* command) override { return CPCommandState::enter(command), 0; }
    std::intptr_t leave() override { return 0; }
    std::intptr_t onMouseMove(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) override { return 1; }
    std::intptr_t onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                                CPCommand* command) override;
    std::intptr_t onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                              CPCommand* command) override;
    std::intptr_t onRButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                                CPCommand* command) override;
    std::intptr_t onKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t high, CPCommand* command) override;
    std::intptr_t onSysKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t high,
                               CPCommand* command) override;
    /// The pick square around a map point with the data's tolerance.
    virtual void computePickRect(const SPDPoint& point, SPDRect* out, CPCommand* command);
};

class CPCmdPan : public CPCmdMousePan {
public:
    CPCmdPan() = default;
    ~CPCmdPan() override;

    std::int32_t getCommandID() override { return kCmdPan; }
    std::intptr_t activate(CPGPWnd* window) override;
    std::intptr_t deactivate() override;
    std::intptr_t switchMode() override;
    std::intptr_t suspend() override;
    std::intptr_t resume() override;
    std::intptr_t onChangeView() override { return 1; }
    std::intptr_t reserved1(std::intptr_t, std::intptr_t, std::intptr_t) override { return 1; }
    std::intptr_t reserved2(std::intptr_t, std::intptr_t, std::intptr_t) override { return 1; }
    std::intptr_t onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onMouseMove(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onRButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;

    CPCmdPanData* data() const { return static_cast<CPCmdPanData*>(m_pData.get()); }
    bool isPanMode() const { return m_pState && m_pState == m_pPanState.get(); }
    bool isSuspended() const { return m_suspended; }

private:
    std::unique_ptr<CPCmdPanSelectState> m_pSelectState;
    std::unique_ptr<CPCmdPanState> m_pPanState;
    bool m_suspended = false;
    bool m_dragged = false;
    CPGPPoint m_pressPoint;
};

CPCmdPan* createPanCommand();

}  // namespace mapview
