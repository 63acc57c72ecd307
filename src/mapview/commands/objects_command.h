#pragma once

// The command for working with objects: a click selects the object under the
// cursor, and a drag draws a zoom rectangle that stays on the map after the
// release (it is then armed). A click inside an armed rectangle zooms the view
// to it, a click outside removes it. Near the window edge the command pans. Its
// two modes, select and zoom, are states between which it switches directly.

#include "mapview/commands/mouse_pan.h"
#include "mapview/commands/object_pick.h"
#include "mapview/window/rect_draw.h"

namespace mapview {

class CPCmdObjectsData : public CPCommandData {
public:
    CPCmdObjectsData();

    /// Whether a map point lies in the zoom rectangle, tested in client pixels (left and top inside).
    bool isInsideZoomRect(const SPDPoint& point, CPCommand* command) const;

    CPGPPoint lastMovePoint;
    CPGPPoint pressPoint;
    SPDPoint cornerA;
    /// (0, 0) while there is no second corner.
    SPDPoint cornerB;
    SPDPoint pressMapPoint;
    std::intptr_t savedCursor = 0;
    std::intptr_t arrowCursor = 0;
    std::intptr_t cursorBeforeSuspend = 0;
    std::intptr_t insideCursor = 0;
    std::intptr_t outsideCursor = 0;
    bool buttonDown = false;
    bool rectangleShown = false;
    bool armed = false;
    bool returnToSelect = false;
    bool rightPressed = false;
    bool pickAllowed = false;
    bool clipped = false;
    std::optional<platform::Rect> savedClip;
    std::int32_t pickTolerance = kDefaultPickTolerance;
    CPObjFilter filter;
};

class CPCmdObjectSelectState : public CPCommandState {
public:
    std::intptr_t leave() override { return 0; }
    std::intptr_t onMouseMove(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) override { return 1; }
    std::intptr_t onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                                CPCommand* command) override;
    std::intptr_t onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                              CPCommand* command) override;
    std::intptr_t onRButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                                CPCommand* command) override;
    virtual void computePickRect(const SPDPoint& point, SPDRect* out, CPCommand* command);
};

class CPCmdObjectZoomState : public CPCommandState {
public:
    std::intptr_t enter(CPCommand* command) override;
    std::intptr_t leave() override;
    std::intptr_t onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                                CPCommand* command) override;
    std::intptr_t onMouseMove(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                              CPCommand* command) override;
    std::intptr_t onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                              CPCommand* command) override;
    std::intptr_t onRButtonDown(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) override { return 0; }

private:
    CPGPPoint m_previousA;
    CPGPPoint m_previousB;
    /// A rectangle drawn from this state is on the screen.
    bool m_drawn = false;
};

class CPCmdObjects : public CPCmdMousePan {
public:
    CPCmdObjects();
    ~CPCmdObjects() override;

    std::int32_t getCommandID() override { return kCmdObjects; }
    std::intptr_t activate(CPGPWnd* window) override;
    std::intptr_t deactivate() override;
    std::intptr_t switchMode() override;
    std::intptr_t suspend() override;
    std::intptr_t resume() override;
    std::intptr_t onChangeView() override;
    std::intptr_t reserved1(std::intptr_t, std::intptr_t, std::intptr_t) override { return 1; }
    std::intptr_t reserved2(std::intptr_t, std::intptr_t, std::intptr_t) override { return 1; }
    std::intptr_t draw(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t flags) override;
    std::intptr_t onMouseMove(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onRButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;

    virtual void drawRubberRectMap(CPGP* view, styling::CPDC* dc, const SPDPoint* a, const SPDPoint* b);
    /// The rectangle of two client points in XOR: drawing it twice removes it.
    virtual void drawRubberRect(CPGP* view, styling::CPDC* dc, const CPGPPoint* a, const CPGPPoint* b);
    /// The four map corners of the shown rectangle (following a rotated view); false without one.
    virtual bool getZoomRectCorners(SPDPoint out[4]);
    /// The shown rectangle with left <= right and bottom <= top; false without one.
    virtual bool getZoomRect(SPDRect* out);

    CPCmdObjectsData* data() const { return static_cast<CPCmdObjectsData*>(m_pData.get()); }
    bool isZoomMode() const { return m_pState && m_pState == m_pZoomState.get(); }
    bool isSuspended() const { return m_suspended; }

private:
    /// Shows the cursor when the window shows another one.
    void showCursor(std::intptr_t cursor);

    std::unique_ptr<CPCmdObjectSelectState> m_pSelectState;
    std::unique_ptr<CPCmdObjectZoomState> m_pZoomState;
    bool m_suspended = false;
    CPRectDraw m_rubberBand{true};
};

CPCmdObjects* createObjectsCommand();

}  // namespace mapview
