#pragma once

// A device context: the drawing state (selected pen, brush, font and bitmap,
// colours, modes, clipping, origins) and the drawing operations of the 2D
// drawing code. A context draws into the bitmap selected into it; a window's
// context draws into the window's surface, shifted to the window's place and
// clipped to it.
//
// Coordinates are logical: the viewport origin is added to reach the bitmap's
// pixels. Clip regions are in device (bitmap) coordinates. Lines leave out
// their last point and rectangles their right and bottom edges.
//
// A context may instead record: between Metafile recording's begin and end,
// drawing calls and state changes are kept as a command list that plays back
// onto another context later (see metafile.h).

#include "platform/gfx/bitmap.h"
#include "platform/gfx/drawing_objects.h"
#include "platform/gfx/drawing_types.h"
#include "platform/gfx/region.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

class QPainter;

namespace platform {

/// Physical metrics of the device a context stands for (a screen or a printer).
struct DeviceMetrics {
    std::int32_t logPixelsX = 96;
    std::int32_t logPixelsY = 96;
    /// Physical size in millimetres; 0 means "from the pixel size at the logical resolution".
    std::int32_t horzSizeMm = 0;
    std::int32_t vertSizeMm = 0;
};

class DeviceContext {
public:
    DeviceContext();
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    /// A memory context with the metrics of another (or the defaults); no bitmap is selected.
    static std::unique_ptr<DeviceContext> createCompatible(const DeviceContext* other);
    /// A bitmap in the format of the context's bitmap (32-bit colour when none), all black; null on failure.
    static BitmapRef createCompatibleBitmap(const DeviceContext* dc, std::int32_t width, std::int32_t height);

    // ---- objects: each selection answers the object it replaces (null when refused)
    PenRef selectObject(PenRef pen);
    BrushRef selectObject(BrushRef brush);
    FontRef selectObject(FontRef font);
    BitmapRef selectObject(BitmapRef bitmap);
    bool selectStockObject(int index);
    const PenRef& currentPen() const;
    const BrushRef& currentBrush() const;
    const FontRef& currentFont() const;
    const BitmapRef& currentBitmap() const;

    // ---- attributes: each setter answers the previous value
    int setROP2(int rop2);
    int getROP2() const;
    Color setBkColor(Color color);
    Color getBkColor() const;
    Color setTextColor(Color color);
    Color getTextColor() const;
    int setBkMode(int mode);
    int getBkMode() const;
    int setPolyFillMode(int mode);
    int getPolyFillMode() const;
    std::uint32_t setTextAlign(std::uint32_t align);
    std::uint32_t getTextAlign() const;
    Point setBrushOrg(std::int32_t x, std::int32_t y);
    Point getBrushOrg() const;
    Point setViewportOrg(std::int32_t x, std::int32_t y);
    Point getViewportOrg() const;

    /// Pushes the whole state; answers its number (1 for the first), 0 on failure.
    int saveDC();
    /// Pops to a saved state: a positive number, or -1 for the last one.
    bool restoreDC(int saved);

    // ---- clipping (device coordinates, except the two rectangle forms, which are logical)
    /// Replaces (RGN_COPY) or combines the clip region with a copy of the region; null removes the clip.
    int selectClipRgn(const Region* region, int mode = RGN_COPY);
    int intersectClipRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    int excludeClipRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    int offsetClipRgn(std::int32_t dx, std::int32_t dy);
    /// The logical bounding box of the drawable area; answers the region kind.
    int getClipBox(Rect& out) const;
    bool rectVisible(const Rect& rect) const;

    // ---- lines and shapes: answer false when nothing can be drawn (no bitmap, bad arguments)
    Point moveTo(std::int32_t x, std::int32_t y);
    bool lineTo(std::int32_t x, std::int32_t y);
    Point getCurrentPosition() const;
    bool polyline(std::span<const Point> points);
    bool polylineTo(std::span<const Point> points);
    bool polyPolyline(std::span<const Point> points, std::span<const std::uint32_t> counts);
    bool polygon(std::span<const Point> points);
    bool polyPolygon(std::span<const Point> points, std::span<const std::int32_t> counts);
    bool rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    bool ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    bool roundRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t width,
                   std::int32_t height);
    bool fillRect(const Rect& rect, const BrushRef& brush);
    bool frameRect(const Rect& rect, const BrushRef& brush);
    bool invertRect(const Rect& rect);
    /// The dotted frame of a focused item: every other pixel of the rectangle's edge inverted,
    /// so that drawing it twice takes it away.
    bool drawFocusRect(const Rect& rect);
    /// Fills with a colour, leaving it as the background colour.
    void fillSolidRect(const Rect& rect, Color color);
    bool fillRgn(const Region& region, const BrushRef& brush);
    Color setPixel(std::int32_t x, std::int32_t y, Color color);
    Color getPixel(std::int32_t x, std::int32_t y) const;

    // ---- block transfers
    bool patBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t rop);
    bool bitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const DeviceContext* source,
                std::int32_t sourceX, std::int32_t sourceY, std::uint32_t rop);
    bool stretchBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    const DeviceContext* source, std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                    std::int32_t sourceHeight, std::uint32_t rop);
    /// Copies all source pixels but those of the key colour, stretching as needed.
    bool transparentBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                        const DeviceContext* source, std::int32_t sourceX, std::int32_t sourceY,
                        std::int32_t sourceWidth, std::int32_t sourceHeight, Color keyColor);
    /// Blends the source over this context with a constant alpha and, with AC_SRC_ALPHA,
    /// the source's premultiplied per-pixel alpha.
    bool alphaBlend(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    const DeviceContext* source, std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                    std::int32_t sourceHeight, BlendFunction blend);

    /// Transfers through a one-bit mask: where the mask's pixel is white the foreground operation of `rop4`
    /// (see makeRop4) applies, where it is black the background one; without a mask, the foreground one alone.
    /// The mask is read from (maskX, maskY) and must cover the whole transfer.
    bool maskBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const DeviceContext* source,
                 std::int32_t sourceX, std::int32_t sourceY, const BitmapRef& mask, std::int32_t maskX,
                 std::int32_t maskY, std::uint32_t rop4);
    /// Moves the pixels of `scroll` (the clip box when null) by (dx, dy); only pixels inside `clip` (anything
    /// when null) change. What the move uncovers is given as a region and as its box, both logical.
    bool scrollDC(std::int32_t dx, std::int32_t dy, const Rect* scroll, const Rect* clip, Region* updateRegion,
                  Rect* updateRect);

    // ---- frames and controls in the desktop's colours
    /// A raised, sunk, etched or bumped frame (BDR_ and EDGE_ values) on the sides that `flags` names (BF_);
    /// with BF_ADJUST the rectangle becomes the inside of the frame.
    bool drawEdge(Rect& rect, std::uint32_t edge, std::uint32_t flags);
    /// A button, check box, radio button, scroll arrow, caption button or menu mark (DFC_ and DFCS_ values);
    /// false for a kind that does not exist.
    bool drawFrameControl(Rect& rect, std::uint32_t type, std::uint32_t state);
    /// An icon at (x, y) in its own size: the image where its mask is black.
    bool drawIcon(std::int32_t x, std::int32_t y, const Icon& icon);

    // ---- palettes
    /// Selects a palette; answers the one it replaces. With true colour it changes no drawn pixel.
    PaletteRef selectPalette(PaletteRef palette, bool forceBackground);
    const PaletteRef& currentPalette() const;
    /// The number of entries of the selected palette newly mapped into the display's palette: none here,
    /// as the displays have none.
    std::uint32_t realizePalette();

    // ---- text (UTF-16), in the selected font and the text colour
    bool textOut(std::int32_t x, std::int32_t y, std::u16string_view text);
    /// With ETO_OPAQUE the rectangle is filled with the background colour first; with
    /// ETO_CLIPPED the text is clipped to it. Text may be empty.
    bool extTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const Rect* rect, std::u16string_view text);
    /// Formatted text in a rectangle (DT_ flags); answers the height of the text. With
    /// DT_CALCRECT the rectangle is set to the text's box and nothing is drawn.
    std::int32_t drawText(std::u16string_view text, Rect& rect, std::uint32_t format);
    Size getTextExtent(std::u16string_view text) const;
    /// How many characters fit in maxExtent pixels and the extent after each character.
    Size getTextExtentEx(std::u16string_view text, std::int32_t maxExtent, std::int32_t* fit,
                         std::span<std::int32_t> partialExtents) const;
    TextMetrics getTextMetrics() const;
    std::u16string getTextFace() const;

    // ---- paths: lines, shapes and text drawn between begin and end are collected instead of drawn
    bool beginPath();
    bool endPath();
    void abortPath();
    bool strokePath();
    bool fillPath();
    bool strokeAndFillPath();

    // ---- device
    int getDeviceCaps(int index) const;
    /// Logical units are pixels (MM_TEXT).
    int getMapMode() const { return MM_TEXT; }
    void setDeviceMetrics(const DeviceMetrics& metrics);
    const DeviceMetrics& deviceMetrics() const;

    /// Places the context's device space on part of its bitmap: device (0, 0) lies at `origin`
    /// of the bitmap and nothing is drawn outside `area` (bitmap pixels; null for the whole bitmap).
    /// Window contexts use it for their client area; it is not part of the saved state. Nothing is drawn either
    /// on the `covered` pixels of the bitmap (the parts of a window that windows above it hide).
    void setSurface(Point origin, const Rect* area, const Region* covered = nullptr);

    /// While set, drawing goes to the recorder instead of the bitmap (metafiles).
    using Command = std::function<void(DeviceContext&)>;
    void setRecorder(std::function<void(Command)> recorder);
    bool isRecording() const;
    /// A scale and offset applied to everything drawn (metafile playback): device = logical × scale + offset,
    /// before the viewport origin.
    void setPlaybackTransform(double scaleX, double scaleY, double offsetX, double offsetY);

    struct Impl;

private:
    friend bool paintDirect(DeviceContext& dc, const std::function<void(QPainter&)>& draw);

    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
