/*
 * Runs a vertical slider as a child window that paints itself and reports to its parent through
 * WM_VSCROLL. The inner window class only translates messages: mouse input goes to pressAt, dragTo
 * and release, and painting goes through onNotify to customDraw, one stage at a time. The thumb
 * position is the shared state: the mouse methods change it through setPos, which clamps it and
 * asks for a repaint, and then tell the parent. Drawing and hit testing derive their rectangles
 * from the same two geometry methods, so what is seen and what is hit agree.
 */
#include "mapview/window/scale_slider.h"

#include "platform/window/message_loop.h"
#include "styling/pdc.h"

#include <algorithm>
#include <type_traits>

namespace mapview {

namespace {

constexpr platform::Color kLight = platform::rgb(192, 192, 192);
constexpr platform::Color kDark = platform::rgb(128, 128, 128);
constexpr platform::Color kHighlight = platform::rgb(255, 255, 255);
constexpr platform::Color kShadow = platform::rgb(64, 64, 64);
// The raised edge takes two pixels on every side.
constexpr std::int32_t kEdge = 2;

// The code goes into the low word and the position into the high word: code 5 at position 1000
// (0x3E8) gives 0x03E80005. The largest position, 32767, fits the 16 bits even when they are read
// as signed.
platform::WParam scrollWParam(std::int32_t code, std::int32_t position) {
    return static_cast<platform::WParam>((static_cast<std::uint32_t>(code) & 0xFFFFu) |
                                         ((static_cast<std::uint32_t>(position) & 0xFFFFu) << 16));
}

}  // namespace

/// The slider's own window: it paints the stages of its owner and turns the mouse into scroll messages.
class CPScaleSliderCtrl::CPSliderWindow : public platform::Window {
public:
    explicit CPSliderWindow(CPScaleSliderCtrl& owner) : m_owner(owner) {}

    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override {
        switch (message) {
        // Answering 1 says that both messages are dealt with: no background is erased, and the
        // default handling does not change the cursor.
        case platform::WM_ERASEBKGND:
        case platform::WM_SETCURSOR:
            return 1;
        case platform::WM_PAINT: {
            platform::PaintStruct ps;
            beginPaint(ps);
            styling::CPDC dc;
            dc.attach(ps.dc.get());
            m_owner.paint(&dc);
            // The handle belongs to the paint structure, so the wrapper gives it up before
            // endPaint ends the painting.
            dc.detach();
            endPaint(ps);
            return 0;
        }
        case platform::WM_LBUTTONDOWN:
            // Capture keeps the moves and the button release coming while the pointer is outside
            // this narrow window. Moves without it are ignored below.
            setCapture();
            m_owner.pressAt(platform::lParamY(lParam));
            return 0;
        case platform::WM_MOUSEMOVE:
            if (getCapture() == this) m_owner.dragTo(platform::lParamY(lParam));
            return 0;
        case platform::WM_LBUTTONUP:
            if (getCapture() == this) releaseCapture();
            m_owner.release();
            return 0;
        case platform::WM_DESTROY:
            // This writes to the owner, so the window has to be destroyed while the owner's
            // members still exist.
            m_owner.m_nTrackPos = 0;
            break;
        default:
            break;
        }
        return defWindowProc(message, wParam, lParam);
    }

private:
    CPScaleSliderCtrl& m_owner;
};

CPScaleSliderCtrl::CPScaleSliderCtrl()
    : m_hbrLight(platform::createSolidBrush(kLight)), m_hbrDark(platform::createSolidBrush(kDark)) {}

// The window goes first, because its WM_DESTROY handling still uses this object.
CPScaleSliderCtrl::~CPScaleSliderCtrl() { destroyWindow(); }

void CPScaleSliderCtrl::destroyWindow() {
    if (m_hWnd && m_hWnd->isCreated()) m_hWnd->destroy();
    m_hWnd.reset();
}

// An earlier window is destroyed first, and the position returns to the bottom of the range.
// m_hWnd takes over the new window only once it has been created; after a failure there is no live
// window, which is why other methods ask isCreated as well.
int CPScaleSliderCtrl::create(const CPGPRect& rect, platform::Window* parent, std::int32_t, std::int32_t) {
    if (m_hWnd && m_hWnd->isCreated()) m_hWnd->destroy();
    auto window = std::make_unique<CPSliderWindow>(*this);
    m_nPos = kRangeMax;
    if (!window->create(parent, rect, u"ScaleSlider", true)) return 0;
    m_hWnd = std::move(window);
    return 1;
}

// Out-of-range values are clamped to 0..32767. The parent is not told; callers that act for the
// user call notifyParent themselves.
void CPScaleSliderCtrl::setPos(std::int32_t position) {
    m_nPos = std::clamp(position, 0, kRangeMax);
    if (m_hWnd && m_hWnd->isCreated()) m_hWnd->invalidateRect(nullptr, true);
}

void CPScaleSliderCtrl::place(std::int32_t, std::int32_t width, std::int32_t height) {
    if (!m_hWnd || !m_hWnd->isCreated()) return;
    // The right edge stays 4 pixels inside the client area whatever the size: with width 800 and
    // size 1 the slider covers x from 772 to 796.
    m_hWnd->moveWindow(width + m_nSize - 29, 0, 25 - m_nSize, height, true);
    m_hWnd->invalidateRect(nullptr, true);
    m_hWnd->updateWindow();
}

void CPScaleSliderCtrl::getChannelRect(const CPGPRect& client, CPGPRect& out) const {
    const std::int32_t middle = (client.right - client.left) / 2;
    // The channel is shortened by half a thumb at each end, so the thumb's centre can reach both
    // ends without the thumb leaving the client area. A client height of 400 at size 1 gives a
    // channel from 40 to 360.
    const std::int32_t half = thumbLength() / 2;
    out = CPGPRect(middle - 2 * m_nSize, client.top + half, middle + 2 * m_nSize, client.bottom - half);
}

// The position is scaled onto the channel to find the thumb's centre. With the channel from 40 to
// 360, position 16384 gives 40 + 320 * 16384 / 32767 = 200 and a thumb from 160 to 240. The 64-bit
// span keeps the product from overflowing.
void CPScaleSliderCtrl::getThumbRect(const CPGPRect& client, CPGPRect& out, std::int32_t position) const {
    CPGPRect channel;
    getChannelRect(client, channel);
    const std::int64_t span = std::max(0, channel.bottom - channel.top);
    const auto centre = static_cast<std::int32_t>(channel.top + span * std::clamp(position, 0, kRangeMax) / kRangeMax);
    const std::int32_t half = thumbLength() / 2;
    out = CPGPRect(client.left + 2, centre - half, client.right - 2, centre - half + thumbLength());
}

// The inverse of getThumbRect, rounded down: y = 200 in a channel from 40 to 360 gives 160 * 32767
// / 320 = 16383. A y beyond the channel counts as its nearer end, and a client too short for a
// channel gives 0, which also avoids dividing by zero.
std::int32_t CPScaleSliderCtrl::positionAt(const CPGPRect& client, std::int32_t y) const {
    CPGPRect channel;
    getChannelRect(client, channel);
    const std::int32_t span = channel.bottom - channel.top;
    if (span <= 0) return 0;
    const std::int64_t offset = std::clamp(y - channel.top, 0, span);
    return static_cast<std::int32_t>(offset * kRangeMax / span);
}

void CPScaleSliderCtrl::drawChannel(styling::CPDC* dc, const CPGPRect& client) {
    CPGPRect channel;
    getChannelRect(client, channel);
    const auto oldBrush = dc->selectObject(m_hbrLight);
    // The null pen suppresses an outline, since the edge is drawn separately below.
    const auto oldPen = dc->selectObject(platform::stockPen(platform::NULL_PEN));
    dc->rectangle(channel);
    dc->selectObject(oldPen);
    dc->selectObject(oldBrush);
    // A sunken edge: shadow above and left, highlight below and right.
    dc->draw3dRect(channel.left, channel.top, channel.width(), channel.height(), kShadow, kHighlight);
}

std::uint32_t CPScaleSliderCtrl::customDraw(std::uint32_t stage, std::uint32_t part, bool selected, styling::CPDC* dc,
                                            const CPGPRect& client) {
    // This answer asks for the single parts; paint stops if it gets any other.
    if (stage == kDrawPrePaint) return kDrawNotifyItemDraw;
    if (stage != kDrawItemPrePaint || !dc) return kDrawDoDefault;
    if (part == kPartThumb) {
        CPGPRect thumb;
        getThumbRect(client, thumb, m_nPos);
        const auto oldBrush = dc->selectObject(selected ? m_hbrDark : m_hbrLight);
        const auto oldPen = dc->selectObject(platform::stockPen(platform::NULL_PEN));
        dc->drawEdgeRaised(thumb);
        // No thumb picture ships with the program: the inside of the edge is filled.
        const CPGPRect inner(thumb.left + kEdge, thumb.top + kEdge, thumb.right - kEdge, thumb.bottom - kEdge);
        dc->rectangle(inner);
        dc->selectObject(oldPen);
        dc->selectObject(oldBrush);
        return kDrawSkipDefault;
    }
    if (part == kPartChannel) {
        drawChannel(dc, client);
        return kDrawSkipDefault;
    }
    return kDrawDoDefault;
}

std::int32_t CPScaleSliderCtrl::onNotify(const SPNotifyHeader& header) {
    // Over the slider the pointer keeps the arrow, which is what the window shows without a cursor of its own.
    if (header.code == kNmSetCursor) return 1;
    if (header.code != kNmCustomDraw) return 0;
    static_assert(std::is_standard_layout_v<SPSliderCustomDraw>, "the header must lie at the record's start");
    // The cast relies on the header being the first member of the record, so a header with this
    // code must be the head of an SPSliderCustomDraw.
    const auto& draw = reinterpret_cast<const SPSliderCustomDraw&>(header);
    return static_cast<std::int32_t>(customDraw(draw.stage, draw.part, draw.selected, draw.dc, draw.client));
}

// The stages go through the virtual onNotify, so a derived class can replace one part or stop the
// drawing. The channel comes before the thumb because the thumb lies over it.
void CPScaleSliderCtrl::paint(styling::CPDC* dc) {
    SPSliderCustomDraw draw;
    draw.header = {m_hWnd ? m_hWnd->handle() : 0, 0, kNmCustomDraw};
    draw.dc = dc;
    draw.client = m_hWnd ? CPGPRect(m_hWnd->clientRect()) : CPGPRect();
    auto stage = [&](std::uint32_t stageId, std::uint32_t part, bool selected) {
        draw.stage = stageId;
        draw.part = part;
        draw.selected = selected;
        return static_cast<std::uint32_t>(onNotify(draw.header));
    };
    if (stage(kDrawPrePaint, 0, false) != kDrawNotifyItemDraw) return;
    stage(kDrawItemPrePaint, kPartChannel, false);
    stage(kDrawItemPrePaint, kPartThumb, m_bPressed);
    // The ticks are left to the default, which draws none.
    stage(kDrawItemPrePaint, kPartTics, false);
}

std::int32_t CPScaleSliderCtrl::onScroll(std::int32_t code, std::int32_t position) {
    // Only dragging updates the track position; page steps and the end of a scroll leave it alone.
    if (code == kSliderThumbTrack) m_nTrackPos = position;
    return 0;
}

platform::Region CPScaleSliderCtrl::makeRegion(std::int32_t xOffset) {
    const CPGPRect client = m_hWnd ? CPGPRect(m_hWnd->clientRect()) : CPGPRect();
    CPGPRect thumb, channel;
    getThumbRect(client, thumb, m_nPos);
    getChannelRect(client, channel);
    platform::Region shape;
    // The channel is narrower than the thumb but longer, so the union is needed to cover both.
    shape.combine(platform::Region::rect(thumb), platform::Region::rect(channel), platform::RGN_OR);
    shape.offset(xOffset, 0);
    m_hRgn = shape;
    return shape;
}

void CPScaleSliderCtrl::notifyParent(std::int32_t code, std::int32_t position) {
    // The track position is stored before the message goes out, so a parent that asks for it while
    // handling the message gets the new value. The slider's handle in lParam tells the parent
    // which control is scrolling.
    onScroll(code, position);
    platform::Window* parent = m_hWnd ? m_hWnd->parent() : nullptr;
    if (parent) {
        platform::sendMessage(parent->handle(), platform::WM_VSCROLL, scrollWParam(code, position),
                              static_cast<platform::LParam>(m_hWnd->handle()));
    }
}

void CPScaleSliderCtrl::pressAt(std::int32_t y) {
    const CPGPRect client(m_hWnd->clientRect());
    CPGPRect thumb;
    getThumbRect(client, thumb, m_nPos);
    if (y >= thumb.top && y < thumb.bottom) {
        m_bPressed = true;
        // The distance from the thumb's centre is kept so that the thumb does not jump when
        // dragging starts. Grabbing a thumb centred at 200 at y = 210 stores 10, and a move to 250
        // puts the centre at 240.
        m_nGrabOffset = y - (thumb.top + thumbLength() / 2);
        m_hWnd->invalidateRect(nullptr, false);
        return;
    }
    // A press on the channel moves the thumb by a page towards the pointer.
    const bool up = y < thumb.top;
    // A page is about a twentieth of the range. setPos clamps the result, so the parent is sent
    // the position actually reached.
    setPos(m_nPos + (up ? -kPageSize : kPageSize));
    notifyParent(up ? kSliderPageUp : kSliderPageDown, m_nPos);
}

void CPScaleSliderCtrl::dragTo(std::int32_t y) {
    // A press on the channel captures the mouse too, but its moves must not drag the thumb.
    if (!m_bPressed) return;
    setPos(positionAt(CPGPRect(m_hWnd->clientRect()), y - m_nGrabOffset));
    notifyParent(kSliderThumbTrack, m_nPos);
}

void CPScaleSliderCtrl::release() {
    if (m_bPressed) {
        // The flag is cleared before the parent is told, so isThumbPressed already answers false
        // in its handler.
        m_bPressed = false;
        notifyParent(kSliderThumbPosition, m_nPos);
        m_hWnd->invalidateRect(nullptr, false);
    }
    // The end is reported after a page step as well, so it closes both kinds of scroll.
    notifyParent(kSliderEndTrack, m_nPos);
}

}  // namespace mapview
