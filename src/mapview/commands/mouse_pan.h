#pragma once

// The base of the commands that scroll the map while the left button is held
// near the window edge. A band `borderWidth` pixels wide along the client
// area's edges shows an arrow cursor for the direction in which the view would
// travel; a press in the band moves the view once by a tenth of the cursor's
// distance from the centre, and a button held for a second repeats the step
// every 10 ms, following the cursor, until the release. While the button is
// held the cursor stays inside the window. Derived commands call these handlers
// first and act themselves only when the base did not handle the message.

#include "mapview/commands/command.h"
#include "platform/gfx/drawing_types.h"

#include <optional>

namespace mapview {

/// Edge zones, numbered row by row from the top left; 5 is the inner area.
inline constexpr std::int32_t kZoneInside = 5;
/// Timers of the edge pan: the wait before repeating, then the repetition.
inline constexpr std::uintptr_t kEdgeWaitTimer = 101;
inline constexpr std::uintptr_t kEdgeRepeatTimer = 102;
inline constexpr std::uint32_t kEdgeWaitMs = 1000;
inline constexpr std::uint32_t kEdgeRepeatMs = 10;
/// The window properties through which the timer procedures reach the command's timer ids.
inline constexpr const char16_t* kWaitTimerProp = u"WaitTimerIDPtr";
inline constexpr const char16_t* kRepeatTimerProp = u"PostTimerIDPtr";

class CPCmdMousePan : public CPCommand {
public:
    CPCmdMousePan();
    ~CPCmdMousePan() override;

    std::int32_t getCommandID() override { return 0; }
    /// 1 when a pan step moved the view since the last release.
    std::intptr_t onMouseMove(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    /// 1 for a press in the edge band (a pan step), else 0.
    std::intptr_t onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    /// 1 when the button was held (the end of a pan or of a drag), else 0.
    std::intptr_t onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    /// Leaves the edge zone and gives the window its cursor back.
    std::intptr_t suspend() override;

    /// Finds the zone of a screen point from its direction from the window centre and shows the zone's cursor.
    virtual void updateEdgeZone(const platform::Point* screenPoint);
    /// True (and the inner zone is taken) when the button is up and the point lies inside the inner area.
    virtual bool isInsideInnerArea(const CPGPPoint* clientPoint);

    std::int32_t getZone() const { return m_zone; }
    std::int32_t getBorderWidth() const { return m_borderWidth; }
    bool isViewMoved() const { return m_viewMoved; }
    bool isClipped() const { return m_clipped; }
    std::uintptr_t getWaitTimerId() const { return m_waitTimerId; }
    std::uintptr_t getRepeatTimerId() const { return m_repeatTimerId; }
    static std::intptr_t zoneCursor(std::int32_t zone);

    /// The timer procedures (run by the window for the timers the pan starts).
    static void waitTimerProc(CPGPWnd& window, std::uintptr_t id);
    static void repeatTimerProc(CPGPWnd& window, std::uintptr_t id);

protected:
    /// The window rectangle in screen coordinates.
    platform::Rect screenRectOfWindow() const;
    /// Keeps the cursor inside the window rectangle less two pixels on each side.
    void confineCursor();
    /// Gives the window the cursor it showed before an edge cursor.
    void restoreEdgeCursor();

    bool m_viewMoved = false;
    std::int32_t m_borderWidth = 32;
    std::int32_t m_zone = kZoneInside;
    std::optional<platform::Rect> m_savedClip;
    bool m_clipped = false;
    std::intptr_t m_savedCursor = 0;
    /// An edge cursor is shown (the window's own cursor may be the class cursor, 0).
    bool m_edgeCursorShown = false;
    bool m_leftDown = false;
    std::intptr_t m_zoneCursors[8] = {};
    bool m_historySuspended = false;
    std::uintptr_t m_waitTimerId = 0;
    std::uintptr_t m_repeatTimerId = 0;
};

}  // namespace mapview
