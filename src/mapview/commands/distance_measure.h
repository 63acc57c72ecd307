#pragma once

// The distance measure: each left click places a point of a path, a rubber
// band follows the cursor from the last point, and two boxes at the top left
// of the window show the length of the placed segments and the running length
// with the band, in metres or kilometres. Escape or a right click finishes the
// measurement; the next left click starts a new one. The edge band pans.

#include "mapview/commands/mouse_pan.h"
#include "platform/gfx/drawing_objects.h"

#include <vector>

namespace styling {
class CPDC;
}

namespace mapview {

class CPCmdDistanceMeasureData : public CPCommandData {
public:
    CPCmdDistanceMeasureData();

    /// The placed points in map units, in click order.
    std::vector<SPDPoint> points;
    /// The last placed point: where the rubber band starts.
    SPDPoint start;
    /// The cursor's map point at the last mouse move and at the one before.
    SPDPoint current;
    SPDPoint previous;
    platform::PenRef pen;
    bool noPoint = true;
    /// The placed segments' length in map units.
    double total = 0;
    /// Total plus the band; in metres after a mouse move.
    double running = 0;
    /// The band's length in map units.
    double segment = 0;
    /// The window was repainted since the band was drawn: the old band is gone already.
    bool redrawn = false;
    bool finished = false;
};

class CPCmdDistanceMeasureState : public CPCommandState {
public:
    std::intptr_t enter(CPCommand* command) override;
    std::intptr_t leave() override;
    std::intptr_t onMouseMove(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                              CPCommand* command) override;
    std::intptr_t onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                                CPCommand* command) override;
    std::intptr_t onRButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                                CPCommand* command) override;
    std::intptr_t onKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t high, CPCommand* command) override;
};

class CPCmdDistanceMeasure : public CPCmdMousePan {
public:
    CPCmdDistanceMeasure() = default;

    std::int32_t getCommandID() override { return kCmdDistanceMeasure; }
    std::intptr_t activate(CPGPWnd* window) override;
    std::intptr_t deactivate() override;
    std::intptr_t onMouseMove(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onLButtonDown(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client) override;
    std::intptr_t draw(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t flags) override;
    std::intptr_t suspend() override { return 1; }
    std::intptr_t resume() override { return 1; }
    std::intptr_t switchMode() override { return 1; }
    std::intptr_t onChangeView() override { return 1; }
    std::intptr_t reserved1(std::intptr_t, std::intptr_t, std::intptr_t) override { return 1; }
    std::intptr_t reserved2(std::intptr_t, std::intptr_t, std::intptr_t) override { return 1; }

    /// Draws the placed path with the normal raster operation.
    virtual std::intptr_t drawPath(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t flags);
    /// The band and the boxes of a mouse move.
    void trackDistance(bool showTotal, std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client);
    /// The two boxes; the placed total only with `showTotal`.
    void drawLabels(styling::CPDC* dc, bool showTotal);
    void finishMeasurement();
    /// Empties both texts.
    void clearTexts();

    CPCmdDistanceMeasureData* data() const { return static_cast<CPCmdDistanceMeasureData*>(m_pData.get()); }
    const std::u16string& getRunningText() const { return m_runningText; }
    const std::u16string& getTotalText() const { return m_totalText; }
    /// A length in metres as the boxes show it: "%.1f m", or "%.1f km" above 1000 m.
    static std::u16string formatLength(double metres);

    /// The boxes' top-left corner in client pixels and their size.
    static constexpr std::int32_t kLabelX = 5, kLabelY = 20, kLabelWidth = 70, kLabelHeight = 20;

private:
    std::intptr_t m_restoreCursor = 0;
    std::intptr_t m_measureCursor = 0;
    std::u16string m_runningText;
    std::u16string m_totalText;
};

CPCmdDistanceMeasure* createDistanceMeasureCommand();

}  // namespace mapview
