#pragma once

// The map window: a window that owns a view, is given a document to draw
// (the graphic database), routes mouse and keyboard input to the current map
// command with the pointer already in map coordinates, draws through three
// off-screen layers (map, labels, screen image) and offers navigation: scales
// and their limits, zoom, rotation, pan, a bounded view history and the
// persistence of the view.

#include "base/coords/view_history.h"
#include "base/io/archive.h"
#include "mapview/view/gp.h"
#include "mapview/window/command.h"
#include "platform/window/window.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace styling {
class CPDC;
}

namespace mapview {

/// The clipboard cannot be opened.
inline constexpr HRESULT kErrClipboardCantOpen = base::resultCode(0x800401D0u);

class CPGPDoc;
class CPScaleSliderCtrl;

/// The window class of map windows.
inline constexpr const char16_t* kMapWindowClass = u"GPWND_UNICODE";

// Messages the map window answers beyond those the platform names.
inline constexpr std::uint32_t kWmSysColorChange = 0x0015;
inline constexpr std::uint32_t kWmWindowPosChanging = 0x0046;
inline constexpr std::uint32_t kWmWindowPosChanged = 0x0047;
inline constexpr std::uint32_t kWmMouseActivate = 0x0021;
inline constexpr std::uint32_t kWmNotify = 0x004E;
inline constexpr std::uint32_t kWmVScroll = 0x0115;
inline constexpr std::uint32_t kWmMouseWheel = 0x020A;
inline constexpr std::uint32_t kWmMButtonDblClk = 0x0209;
inline constexpr std::uint32_t kWmParentNotify = 0x0210;
inline constexpr std::uint32_t kWmMouseHover = 0x02A1;
inline constexpr std::uint32_t kWmMouseLeave = 0x02A3;
inline constexpr std::uint32_t kWmQueryNewPalette = 0x030F;
inline constexpr std::uint32_t kWmPaletteChanged = 0x0311;
inline constexpr std::uint32_t kWmPrint = 0x0317;
inline constexpr std::uint32_t kWmPrintClient = 0x0318;
inline constexpr std::uint32_t kPrfClient = 0x0004;

/// The window's persisted settings: the last scale denominator and the reference corner (top, left).
class CPGPWndSettings {
public:
    virtual ~CPGPWndSettings() = default;
    /// Stores the scale and the corner as they are; loading converts them through the data set's units.
    virtual HRESULT serialize(base::CPArchive& archive);

    std::uint32_t m_scale = 0;
    SPDPoint m_corner;
};

/// The 120-byte view state record kept in the window's archive form.
struct SPViewStateRecord {
    std::uint8_t bytes[120] = {};
};

/// What a request to show a map extent carries; 0 limits mean the window's own.
struct SPZoomToExtentRequest {
    SPDRect rect;
    std::uint32_t minScale = 0;
    std::uint32_t maxScale = 0;
};

class CPGPWnd : public platform::Window {
public:
    using Handler = platform::LResult (CPGPWnd::*)(platform::WParam, platform::LParam);
    using CPWndStateList = base::CPWndStateListT<base::CPViewTransform>;

    explicit CPGPWnd(bool autoDelete = false);
    ~CPGPWnd() override;

    /// Creates the window as a child of the parent (or a top-level window); 0 when none was created.
    HRESULT create(platform::Window* parent, const CPGPRect& rect, bool visible = true);
    static CPGPWnd* fromHandle(platform::WindowHandle handle);
    /// The process-wide map of map windows by handle.
    static std::unordered_map<platform::WindowHandle, CPGPWnd*>& getWindowMap();

    // ---- document, command, listeners
    /// E_POINTER for null; otherwise attaches and loads the scale limits.
    virtual HRESULT attachDocument(CPGPDoc* document);
    CPGPDoc* getDocument() const { return m_pDoc; }
    /// Told by a document that is being deleted.
    void documentGone(CPGPDoc* document) {
        if (m_pDoc == document) m_pDoc = nullptr;
    }
    bool isAutoDelete() const { return m_bAutoDelete; }
    HRESULT setCommand(CPCommandSubscriber* command);
    /// E_FAIL when the command is not the current one.
    HRESULT releaseCommand(CPCommandSubscriber* command);
    CPCommandSubscriber* getCommand() const { return m_pCommand; }
    HRESULT addViewListener(CPViewListener* listener);
    HRESULT removeViewListener(CPViewListener* listener);
    HRESULT addScaleListener(CPScaleListener* listener);
    HRESULT removeScaleListener(CPScaleListener* listener);
    HRESULT setMouseListener(CPMouseListener* listener);
    HRESULT releaseMouseListener(CPMouseListener* listener);
    HRESULT getViewListenerCount(std::int32_t* out) const;
    CPViewListener* getViewListener(std::int32_t i) const { return m_viewListeners[static_cast<std::size_t>(i)]; }
    CPScaleListener* getScaleListener(std::int32_t i) const { return m_scaleListeners[static_cast<std::size_t>(i)]; }
    /// Sets the cursor shown over the window (0: the class cursor) and answers the one shown before.
    std::intptr_t setCursor(std::intptr_t cursor) { return std::exchange(m_hCursor, cursor); }
    std::intptr_t getCursor() const { return m_hCursor; }
    /// A procedure run on the window's thread for each tick of a timer of the window.
    using TimerProc = void (*)(CPGPWnd& window, std::uintptr_t id);
    /// Starts (or restarts) timer `id` with a procedure; answers the id, 0 when it could not start.
    std::uintptr_t setTimerProc(std::uintptr_t id, std::uint32_t elapseMs, TimerProc proc);
    /// Stops a timer started with a procedure; false when none runs with that id.
    bool killTimerProc(std::uintptr_t id);

    // ---- state
    platform::WindowHandle getHwnd() const { return handle(); }
    /// The view is being dragged or panned step by step (layers then skip work that waits for the end).
    void setMoving(bool moving) { m_bMoving = moving; }
    bool isMoving() const { return m_bMoving; }
    CPGP* getView() { return &m_view; }
    void setBackgroundScheme(std::int32_t id);
    void setOverlaysSuspended(bool suspend);
    bool areOverlaysSuspended() const { return m_bOverlaysSuspended; }
    /// Returns whether the lock is still held.
    bool lockRedraw(bool lock);
    void setDrawingEnabled(bool enabled) { m_bDrawingEnabled = enabled; }
    bool isDrawingEnabled() const { return m_bDrawingEnabled; }
    void showCentreCross();
    /// Shows another draw set and redraws every layer.
    void setDrawSet(std::int32_t id);
    std::int32_t getDrawSet() const { return m_view.getDrawSet(); }
    std::uint32_t getLastScale() const { return m_nLastScale; }
    CPGPWndSettings& getSettings() { return *m_pSettings; }
    std::int32_t getDrawCount() const { return m_nDrawCount; }

    // ---- conversions
    HRESULT mapPointsToScreen(const CPPOINT* points, std::int32_t n, platform::Point* out) const;
    HRESULT mapDPointsToScreen(const SPDPoint* points, std::int32_t n, platform::Point* out) const;
    HRESULT mapRectToScreen(const SPDRect& rect, platform::Point out[2]) const;
    HRESULT mapPointToScreen(const SPDPoint& point, platform::Point& out) const;
    HRESULT screenPointsToMap(const platform::Point* points, std::int32_t n, SPDPoint* out) const;
    HRESULT screenRectToMap(const CPGPRect& rect, SPDRect& out) const;
    HRESULT screenPointToMap(const platform::Point& point, SPDPoint& out) const;
    HRESULT getViewPolygon(SPDPoint (&out)[4]) const;
    HRESULT getVisibleWorldRect(SPDRect& out) const;
    /// A square of the size in millimetres around a map point; E_FAIL below 1 mm.
    HRESULT getPickRect(styling::CPDC* dc, const SPDPoint& point, std::int32_t millimetres, SPDRect* worldOut,
                        CPGPRect* pixelOut);

    // ---- drawing
    /// Draws the window's picture into the context over the client rectangle.
    virtual void draw(styling::CPDC* dc);
    /// Draws the current picture into a foreign context.
    void drawTo(styling::CPDC* dc);
    /// Puts the picture of the map, as the window shows it without its slider and with the attribution line, on
    /// the clipboard; kErrClipboardCantOpen when there is no clipboard.
    HRESULT copyToClipboard();
    /// Redraws now, with all layers when asked.
    HRESULT updateWindow(bool invalidateLayers);
    /// E_FAIL when the window is gone.
    HRESULT invalidate(const platform::Rect* rect, bool erase);
    HRESULT update();
    /// Renders a map rectangle into a pixel rectangle of a foreign context (printing, export).
    void renderToDC(styling::CPDC* dc, SPDRect& worldRect, const CPGPRect& pixelRect, bool frame);
    /// The same, with the window's own view moved to the rectangle first; the attribution line is drawn only with
    /// the frame, and the rectangle drawn is the one given unless the view is rotated.
    void renderToDCAndKeep(styling::CPDC* dc, SPDRect& worldRect, const CPGPRect& pixelRect, bool frame);
    void renderCurrentView(styling::CPDC* dc, const CPGPRect& pixelRect, bool frame);
    void fitWorldRectToPixels(SPDRect& worldRect, const CPGPRect& pixelRect);
    void drawAttribution(styling::CPDC* dc, const CPGPRect& rect);
    void drawNorthArrow(std::int16_t tenthsOfDegree, styling::CPDC* dc, const CPGPPoint& corner);
    /// The number shown in the scale text: the leading digits of the scale (rounded to 500 below six digits).
    static std::uint32_t scaleTextValue(std::uint32_t scale);
    /// The number of the scale text: `scaleTextValue`, and for scales below 250, which that rounds to 0, the scale
    /// to the nearest ten ("1:200" at 1:197), itself under ten.
    static std::uint32_t shownScaleValue(std::uint32_t scale);
    /// The deployment's attribution line drawn on copies of the map.
    static void setAttributionText(std::u16string text);

    // ---- navigation
    std::uint32_t computeScale(const SPDRect& worldRect, styling::CPDC* dc, const CPGPRect& pixelRect);
    std::uint32_t getScaleOfWorldRect(const SPDRect& worldRect, styling::CPDC* dc);
    /// 0 without a document.
    std::uint32_t getCurrentScale(styling::CPDC* dc);
    void worldRectForScale(std::uint32_t scale, const SPDPoint& centre, styling::CPDC* dc, SPDRect& out);
    std::uint32_t loadScaleLimit(bool first, const platform::Rect* context);
    void reloadScaleLimits();
    std::uint32_t getMinScale() const { return m_nMinScale; }
    std::uint32_t getMaxScale() const { return m_nMaxScale; }
    void setMinScale(std::uint32_t scale);
    void setMaxScale(std::uint32_t scale);
    HRESULT setScaleAt(std::uint32_t scale, const SPDPoint& centre, styling::CPDC* dc);
    HRESULT setScale(std::uint32_t scale, styling::CPDC* dc);
    HRESULT zoomToWorldRect(const SPDRect& worldRect);
    HRESULT zoomToExtent(const SPZoomToExtentRequest& request);
    double getZoom() const { return m_view.getScale(); }
    HRESULT setZoomAt(double zoom, const SPDPoint& point);
    HRESULT setZoom(double zoom, bool keepCentre);
    HRESULT setRotation(double angle, const SPDPoint& centre, bool rezoom, bool redraw);
    HRESULT scrollBy(const SPDPoint& worldDelta, const CPGPPoint& pixelDelta);
    /// Moves the map content by the pixel offset; the map offset is the map distance that it spans (the map
    /// point of pixel p + offset minus that of pixel p). The same as `scrollBy`, under the name the commands use.
    HRESULT scrollView(const SPDPoint& mapOffset, const CPGPPoint& pixelOffset);
    /// Tells the listeners what the view shows in the client rectangle now.
    void updateVisibleObjects(const CPGPRect& clientRect) { onViewChanged(clientRect); }
    HRESULT accumulateScroll(const SPDPoint& worldDelta, const CPGPPoint& pixelDelta);
    [[nodiscard]] HRESULT flushScroll();
    bool hasPendingScroll() const { return m_pendingScroll.x != 0 || m_pendingScroll.y != 0; }
    void onViewChanged(const CPGPRect& clientRect);
    void pushViewState(bool force);
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    void setHistoryEnabled(bool enabled, bool pushNow);
    bool isHistoryEnabled() const { return m_bHistoryEnabled; }
    void exchangeViewState(SPViewStateRecord& record, bool get);
    HRESULT serialize(base::CPArchive& archive);
    void previewScroll(const CPGPRect& clientRect, std::int32_t dx, std::int32_t dy);
    /// Stretches the map layer into the window as the slider's zoom preview (ratio = new scale / current scale).
    void previewZoom(const CPGPRect& clientRect, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                     double ratio);

    // ---- scale slider and scale bar
    /// Shows or hides the slider along the right edge, which sets the scale logarithmically between the limits.
    void showScaleSlider(bool enabled);
    bool isSliderEnabled() const { return m_bSliderEnabled; }
    CPScaleSliderCtrl* getSlider() const { return m_pSlider.get(); }
    void createScaleSlider();
    /// Takes the slider's present shape: the map is painted again where the thumb lay before, and the region of
    /// the client area that the slider leaves free is made anew.
    void updateSliderRegion();
    /// The client area without the slider's shape; empty while no slider is shown.
    const platform::Region& getSliderFreeRegion() const { return m_hSliderFreeRgn; }
    /// The slider position of a scale: 0 at the smallest denominator, 32767 at the largest.
    std::int32_t sliderPositionOf(std::uint32_t scale) const;
    /// The scale of a slider position.
    std::uint32_t scaleOfSliderPosition(std::int32_t position) const;
    /// Draws the scale bar of the last scale with its anchor corner on the point.
    void drawScaleBar(styling::CPDC* dc, const CPGPPoint& point, std::int32_t anchor, const platform::BrushRef& brush);
    /// The pixels that the scale bar of the current scale takes in its box of 70 by 6 mm.
    HRESULT layoutScaleBar(styling::CPDC* dc, CPGPSize& layout);

    // ---- messages
    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;
    /// 1 when the current command consumed the message.
    platform::LResult dispatchToCommand(std::uint32_t message, platform::WParam wParam, platform::LParam lParam);
    Handler findHandler(std::uint32_t message) const;
    platform::LResult handleUserMessage(std::uint32_t, platform::WParam, platform::LParam) { return 0; }
    /// Runs the hook that a derived window may give itself; 0.
    HRESULT invokeUserHook() {
        base::ignoreResult(userHook(),
                           "a derived window's hook deals with its own trouble; this call answers 0 whatever it gave");
        return base::S_OK;
    }
    /// The hook of derived windows; nothing here.
    virtual HRESULT userHook() { return base::S_OK; }

    /// The map window of the active top-level window, else null.
    static CPGPWnd* getActiveMapWindow();
    /// The active map window, else the first one opened; null when none is open.
    static CPGPWnd* getFirstMapWindow();
    /// The map rectangle of a stop's start flag standing on the position in the first map window; E_FAIL
    /// without a window or a flag symbol.
    static HRESULT getStopMarkerExtent(const SPDPoint& position, SPDRect* out);
    /// Delivers a message by window handle: a map window's goes to its object, any other window's to the
    /// default handling; 0 for a handle that is no window.
    static platform::LResult staticWindowProc(platform::WindowHandle handle, std::uint32_t message,
                                              platform::WParam wParam, platform::LParam lParam);

    platform::LResult onCreate(platform::WParam, platform::LParam);
    platform::LResult onSize(platform::WParam, platform::LParam);
    platform::LResult onDestroy(platform::WParam, platform::LParam);
    platform::LResult onMove(platform::WParam, platform::LParam);
    platform::LResult onEraseBkgnd(platform::WParam, platform::LParam);
    platform::LResult onPaint(platform::WParam, platform::LParam);
    platform::LResult onClose(platform::WParam, platform::LParam);
    platform::LResult onLButtonDown(platform::WParam, platform::LParam);
    platform::LResult onLButtonUp(platform::WParam, platform::LParam);
    platform::LResult onLButtonDblClk(platform::WParam, platform::LParam);
    platform::LResult onRButtonDown(platform::WParam, platform::LParam);
    platform::LResult onRButtonUp(platform::WParam, platform::LParam);
    platform::LResult onRButtonDblClk(platform::WParam, platform::LParam);
    platform::LResult onMouseMove(platform::WParam, platform::LParam);
    platform::LResult onSetCursor(platform::WParam, platform::LParam);
    platform::LResult onWindowPosChanged(platform::WParam, platform::LParam);
    platform::LResult onWindowPosChanging(platform::WParam, platform::LParam);
    platform::LResult onPaletteChanged(platform::WParam, platform::LParam);
    platform::LResult onQueryNewPalette(platform::WParam, platform::LParam);
    platform::LResult onSysColorChange(platform::WParam, platform::LParam);
    platform::LResult onMouseActivate(platform::WParam, platform::LParam);
    platform::LResult onMouseLeave(platform::WParam, platform::LParam);
    platform::LResult onMouseHover(platform::WParam, platform::LParam);
    platform::LResult onMouseWheel(platform::WParam, platform::LParam);
    platform::LResult onPrint(platform::WParam, platform::LParam);
    platform::LResult onPrintClient(platform::WParam, platform::LParam);
    platform::LResult onParentNotify(platform::WParam, platform::LParam);
    /// The slider's notifications go to the slider; any other is passed on.
    platform::LResult onNotify(platform::WParam, platform::LParam);
    /// The slider's horizontal scrolls go to the slider's scroll handler; any other is passed on.
    platform::LResult onHScroll(platform::WParam, platform::LParam);
    platform::LResult onVScroll(platform::WParam, platform::LParam);
    platform::LResult onCaptureChanged(platform::WParam, platform::LParam);
    platform::LResult onNcDestroy(platform::WParam, platform::LParam);
    platform::LResult onTimer(platform::WParam, platform::LParam);

protected:
    void buildMessageMap();
    void freeMessageMap();
    /// Whether a message's window handle is the enabled slider's.
    bool isFromSlider(platform::LParam handle) const;
    /// Notes the left button's state for the commands that ask for it, then passes the message on.
    platform::LResult onButtonMessage(platform::WParam, platform::LParam);
    CPGPRect clientGPRect() const;
    /// Sets the view to the document's whole extent in the client rectangle.
    void showWholeExtent(const CPGPRect& client);
    void drawScaleText(styling::CPDC* dc, std::uint32_t scale);
    /// The rendering of `renderToDC` and `renderToDCAndKeep`; `keep` chooses the second.
    void render(styling::CPDC* dc, SPDRect& worldRect, const CPGPRect& pixelRect, bool frame, bool keep);
    void drawCentreCross(styling::CPDC* dc, const CPGPRect& client);
    /// What a paint finds of the map layer: whether it is drawn anew (dirty, or the document changed), scrolled
    /// or grown.
    struct SPMapLayerState {
        bool redrawn, scrolled, grown;
    };
    /// The layers of a paint, bottom up.
    void drawMapLayer(CPGPLayers& layers, const SPMapLayerState& map, const SPDRect& worldRect, std::int32_t scale);
    void drawLabelLayer(CPGPLayers& layers, const SPMapLayerState& map, const SPDRect& worldRect, std::int32_t scale);
    void drawScreenLayer(CPGPLayers& layers, const CPGPRect& client, const SPDRect& worldRect, std::uint32_t scale);
    platform::LResult defaultProc(platform::WParam, platform::LParam);

    platform::BrushRef m_hbrBackground;
    CPGP m_view;
    CPGPDoc* m_pDoc = nullptr;
    std::unique_ptr<CPGPWndSettings> m_pSettings;
    std::unordered_map<std::uint32_t, Handler> m_messageMap;
    CPCommandSubscriber* m_pCommand = nullptr;
    std::vector<CPViewListener*> m_viewListeners;
    std::vector<CPScaleListener*> m_scaleListeners;
    std::size_t m_nNotifiedScaleListeners = 0;
    CPMouseListener* m_pMouseListener = nullptr;
    std::unique_ptr<CPWndStateList> m_pHistory;
    bool m_bAutoDelete;
    bool m_bHistoryEnabled = false;
    bool m_bMouseTracked = false;
    bool m_bOverlaysSuspended = false;
    bool m_bDrawingEnabled = true;
    std::intptr_t m_hCursor = 0;
    std::uint32_t m_nLastScale = 0;
    bool m_bSliderEnabled = false;
    std::unique_ptr<CPScaleSliderCtrl> m_pSlider;
    platform::Region m_hSliderFreeRgn;
    /// The slider's shape stands this far left of the client area's right edge.
    static constexpr std::int32_t kSliderOffset = 28;
    std::int32_t m_nLockCount = 0;
    std::int32_t m_nDrawCount = 0;
    std::uint32_t m_nMinScale = 0;
    std::uint32_t m_nMaxScale = 0;
    std::uint32_t m_nMinScaleLimit = 0;
    std::uint32_t m_nMaxScaleLimit = 0;
    bool m_bShowCentre = false;
    bool m_bMoving = false;
    std::unordered_map<std::uintptr_t, TimerProc> m_timerProcs;
    SPDPoint m_pendingScroll;
    CPGPPoint m_pendingScrollPixels;
    /// The message being dispatched, for handlers that pass it on.
    std::uint32_t m_currentMessage = 0;
};

/// Registers the map window class once; 0 (also when it is registered already).
HRESULT gpInit(std::uintptr_t instance);
/// Unregisters the class; 0.
HRESULT gpExit();
bool isMapWindowClassRegistered();

/// Binds the next window the calling thread creates to the map window object.
HRESULT beginWindowCreate(CPGPWnd* window);
HRESULT endWindowCreate();

}  // namespace mapview
