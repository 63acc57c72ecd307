#pragma once

// The narrow vertical slider over the right edge of the map window with
// which the user picks the scale. The slider window tracks the mouse and
// tells its parent with WM_VSCROLL messages; this class fixes its range and
// look (a thin sunken channel, a raised thumb, no ticks) and answers the
// drawing stages of the slider. Positions run from 0 (top) to 32767 (bottom).

#include "base/result.h"
#include "mapview/view/gp_types.h"
#include "platform/gfx/drawing_objects.h"
#include "platform/gfx/region.h"
#include "platform/window/window.h"

#include <cstdint>
#include <memory>

namespace styling {
class CPDC;
}

namespace mapview {

/// Scroll codes the slider sends in the low word of WM_VSCROLL's wParam.
enum : std::int32_t {
    kSliderPageUp = 2,
    kSliderPageDown = 3,
    kSliderThumbPosition = 4,
    kSliderThumbTrack = 5,
    kSliderEndTrack = 8,
};

/// Drawing stages and parts of the slider and the answers of `customDraw`.
enum : std::uint32_t {
    kDrawPrePaint = 0x00000001,
    kDrawItemPrePaint = 0x00010001,
    kPartChannel = 3,
    kPartThumb = 2,
    kPartTics = 1,
    kDrawDoDefault = 0x00,
    kDrawSkipDefault = 0x04,
    kDrawNotifyItemDraw = 0x20,
};

/// The head of a notification that a control sends its parent with WM_NOTIFY (lParam points at it).
struct SPNotifyHeader {
    platform::WindowHandle from = 0;
    std::uintptr_t idFrom = 0;
    std::int32_t code = 0;
};

/// Notification codes of the slider.
enum : std::int32_t {
    kNmCustomDraw = -12,
    kNmSetCursor = -17,
};

/// A drawing stage of one part of the slider, told as a custom-draw notification.
struct SPSliderCustomDraw {
    SPNotifyHeader header;
    std::uint32_t stage = 0;
    std::uint32_t part = 0;
    bool selected = false;
    styling::CPDC* dc = nullptr;
    CPGPRect client;
};

class CPScaleSliderCtrl {
public:
    static constexpr std::int32_t kRangeMax = 32767;
    static constexpr std::int32_t kPageSize = 1638;

    CPScaleSliderCtrl();
    virtual ~CPScaleSliderCtrl();
    CPScaleSliderCtrl(const CPScaleSliderCtrl&) = delete;
    CPScaleSliderCtrl& operator=(const CPScaleSliderCtrl&) = delete;

    /// Fills the channel with the light brush inside a sunken edge.
    virtual void drawChannel(styling::CPDC* dc, const CPGPRect& client);
    /// The channel: 4 * size pixels wide in the middle of the client area, between the thumb's end positions.
    virtual void getChannelRect(const CPGPRect& client, CPGPRect& out) const;
    /// The thumb at a position, reaching to two pixels short of the right edge.
    virtual void getThumbRect(const CPGPRect& client, CPGPRect& out, std::int32_t position) const;
    /// One drawing stage of a part; `selected` when the thumb is pressed. Answers what the drawing does next.
    virtual std::uint32_t customDraw(std::uint32_t stage, std::uint32_t part, bool selected, styling::CPDC* dc,
                                     const CPGPRect& client);
    /// A custom-draw notification: the drawing of its stage and what the drawing does next; the cursor
    /// notification: the arrow cursor, 1; any other: 0.
    virtual std::int32_t onNotify(const SPNotifyHeader& header);
    /// Stores the position of a thumb-track scroll; answers 0.
    virtual std::int32_t onScroll(std::int32_t code, std::int32_t position);
    /// The thumb and the channel, moved right by the offset.
    virtual platform::Region makeRegion(std::int32_t xOffset);
    virtual void deleteRegion() { m_hRgn = platform::Region(); }
    /// The shape `makeRegion` made last, in the slider's client coordinates; empty before.
    const platform::Region& getRegion() const { return m_hRgn; }
    virtual void setTrackPos(std::int32_t position) { m_nTrackPos = position; }
    virtual std::int32_t getTrackPos() const { return m_nTrackPos; }

    /// Makes the slider window over the parent at the rectangle; 1, or 0 when it cannot be made.
    int create(const CPGPRect& rect, platform::Window* parent, std::int32_t, std::int32_t);
    /// Destroys the slider window; the object stays and can make a new one.
    void destroyWindow();
    std::int32_t getPos() const { return m_nPos; }
    /// Moves the thumb and repaints.
    void setPos(std::int32_t position);
    /// Places the slider along the right edge of a client area of the size.
    void place(std::int32_t reserved, std::int32_t width, std::int32_t height);
    platform::Window* window() const { return m_hWnd.get(); }
    std::int32_t getSize() const { return m_nSize; }
    bool isThumbPressed() const { return m_bPressed; }

private:
    class CPSliderWindow;
    friend class CPSliderWindow;

    std::int32_t thumbLength() const { return 80 * m_nSize; }
    /// The position of a client y (the thumb's middle).
    std::int32_t positionAt(const CPGPRect& client, std::int32_t y) const;
    void paint(styling::CPDC* dc);
    void notifyParent(std::int32_t code, std::int32_t position);
    void pressAt(std::int32_t y);
    void dragTo(std::int32_t y);
    void release();

    std::int32_t m_nSize = 1;
    std::unique_ptr<platform::Window> m_hWnd;
    platform::Region m_hRgn;
    platform::BrushRef m_hbrLight;
    platform::BrushRef m_hbrDark;
    std::int32_t m_nTrackPos = 0;
    std::int32_t m_nPos = kRangeMax;
    bool m_bPressed = false;
    std::int32_t m_nGrabOffset = 0;
};

}  // namespace mapview
