#pragma once

// The drawing context through which every style object draws: an output
// context (where drawing goes) and an attribute context (which answers
// queries), usually the same, plus the device's physical resolution. Style
// sizes are hundredths of a millimetre and become device pixels here, with
// the vertical resolution, so that a map has one size on a screen and on paper.

#include "platform/gfx/device_context.h"
#include "styling/gl_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace styling {

using HDC = platform::DeviceContext*;

/// The physical metrics of a device, as the context keeps them.
struct SPDeviceMetrics {
    std::int32_t logPixelsX = 0;
    std::int32_t logPixelsY = 0;
    std::int32_t horzSize = 0;  // millimetres
    std::int32_t vertSize = 0;
    std::int32_t horzRes = 0;  // pixels
    std::int32_t vertRes = 0;
    std::int32_t dpiX = 0;  // pixels per inch from the physical size
    std::int32_t dpiY = 0;
};

class CPDC {
public:
    CPDC() = default;
    virtual ~CPDC();
    CPDC(const CPDC&) = delete;
    CPDC& operator=(const CPDC&) = delete;

    virtual void setAttribDC(HDC hdc) { attrib_ = hdc; }
    virtual void setOutputDC(HDC hdc) { output_ = hdc; }
    virtual void releaseAttribDC() { attrib_ = nullptr; }
    virtual void releaseOutputDC() { output_ = nullptr; }
    virtual int saveDC();
    virtual bool restoreDC(int saved);
    virtual int selectStockObject(int index);
    virtual platform::Color setBkColor(COLORREF colour);
    virtual platform::Color setTextColor(COLORREF colour);
    virtual int getClipBox(platform::Rect& rect) const;
    virtual bool rectVisible(const platform::Rect& rect) const;
    virtual bool extTextOut(std::int32_t x, std::int32_t y, std::uint32_t options, const platform::Rect* rect,
                            std::u16string_view text);
    virtual std::int32_t drawText(std::u16string_view text, platform::Rect& rect, std::uint32_t format);

    // ---- attaching
    /// 0 for a null handle; else the handle becomes both contexts and 1 is answered.
    int attach(HDC hdc);
    int attachWithMetrics(HDC hdc, const SPDeviceMetrics& metrics);
    /// A new memory context compatible with the other's output, with its metrics; it is owned here.
    bool createCompatible(const CPDC* other);
    HDC detach();
    /// Deletes a memory context made here; 0 when nothing is attached.
    int deleteDC();
    static HDC getSafeHdc(const CPDC* dc) { return dc ? dc->output_ : nullptr; }
    HDC getOutputDC() const { return output_; }
    HDC getAttribDC() const { return attrib_; }
    platform::DeviceContext& out() const { return *output_; }

    // ---- operations applied to both contexts
    int setBkMode(int mode);
    int setROP2(int rop);
    int selectClipRgn(const platform::Region* region);
    int excludeClipRect(const platform::Rect& r);
    int excludeClipRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    int intersectClipRect(const platform::Rect& r);
    int intersectClipRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    int offsetClipRgn(std::int32_t dx, std::int32_t dy);
    platform::Point moveTo(std::int32_t x, std::int32_t y);
    bool lineTo(std::int32_t x, std::int32_t y);
    /// Drawn on the output context; the attribute context's position follows it.
    bool polylineTo(std::span<const platform::Point> points);

    // ---- output context only
    platform::PenRef selectObject(platform::PenRef pen);
    platform::BrushRef selectObject(platform::BrushRef brush);
    platform::FontRef selectObject(platform::FontRef font);
    platform::BitmapRef selectObject(platform::BitmapRef bitmap);
    platform::PaletteRef selectPalette(platform::PaletteRef palette, bool forceBackground);
    std::uint32_t realizePalette();
    platform::PenRef getCurrentPen() const;
    platform::BrushRef getCurrentBrush() const;
    platform::FontRef getCurrentFont() const;
    platform::BitmapRef getCurrentBitmap() const;
    bool polyline(std::span<const platform::Point> points);
    bool polygon(std::span<const platform::Point> points);
    bool polyPolygon(std::span<const platform::Point> points, std::span<const std::int32_t> counts);
    bool polyPolyline(std::span<const platform::Point> points, std::span<const std::uint32_t> counts);
    bool ellipse(const platform::Rect& r);
    bool ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    bool roundRect(const platform::Rect& r, std::int32_t w, std::int32_t h);
    bool roundRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t w,
                   std::int32_t h);
    bool rectangle(const platform::Rect& r);
    bool fillRect(const platform::Rect& r, const platform::BrushRef& brush);
    bool frameRect(const platform::Rect& r, const platform::BrushRef& brush);
    bool invertRect(const platform::Rect& r);
    bool drawIcon(std::int32_t x, std::int32_t y, const platform::Icon& icon);
    /// A frame of raised or sunk borders (BDR_, EDGE_) on the sides of `flags` (BF_).
    bool drawEdge(platform::Rect& r, std::uint32_t edge, std::uint32_t flags);
    /// A button, check box, radio button, scroll arrow, caption button or menu mark (DFC_, DFCS_).
    bool drawFrameControl(platform::Rect& r, std::uint32_t type, std::uint32_t state);
    bool patBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint32_t rop);
    bool bitBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const CPDC* source, std::int32_t sx,
                std::int32_t sy, std::uint32_t rop);
    bool stretchBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const CPDC* source, std::int32_t sx,
                    std::int32_t sy, std::int32_t sw, std::int32_t sh, std::uint32_t rop);
    /// A transfer from another context through a one-bit mask bitmap (see platform::makeRop4).
    bool maskBlt(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const CPDC* source, std::int32_t sx,
                 std::int32_t sy, const platform::BitmapRef& mask, std::int32_t maskX, std::int32_t maskY,
                 std::uint32_t rop4);
    platform::Color getPixel(std::int32_t x, std::int32_t y) const;
    platform::Color setPixel(std::int32_t x, std::int32_t y, COLORREF colour);
    /// Moves the pixels of `scroll` by (dx, dy) within `clip`; what is uncovered goes to the region and the box.
    bool scrollDC(std::int32_t dx, std::int32_t dy, const platform::Rect* scroll, const platform::Rect* clip,
                  platform::Region* updateRegion, platform::Rect* updateRect);
    platform::Size getTextExtent(std::u16string_view text) const;
    platform::TextMetrics getTextMetrics() const;
    std::u16string getTextFace() const;
    platform::Point setBrushOrg(std::int32_t x, std::int32_t y);
    platform::Point getBrushOrg() const;
    platform::Point getCurrentPosition() const;
    int getMapMode() const;
    platform::Color getBkColor() const;
    int getBkMode() const;
    int getDeviceCaps(int index) const;
    /// A raised edge of two pixels around the rectangle.
    void drawEdgeRaised(const platform::Rect& r);
    /// A dotted rectangle outline.
    void drawFocusRect(const platform::Rect& r);
    /// Sets the background colour (not restored) and fills the rectangle with it.
    void fillSolidRect(const platform::Rect& r, COLORREF colour);
    void fillSolidRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, COLORREF colour);
    void draw3dRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, COLORREF topLeft,
                    COLORREF bottomRight);
    void draw3dRect(const platform::Rect& r, COLORREF topLeft, COLORREF bottomRight);
    /// Copies the source from its origin onto this context at (sourceX, sourceY) with the
    /// source size, leaving out pixels of the key colour; the first four arguments are unused.
    bool transparentBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const CPDC* source,
                        std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth, std::int32_t sourceHeight,
                        COLORREF keyColour);

    bool isPrinting() const { return printing_ != 0; }
    void setPrinting(bool printing) { printing_ = printing ? 1 : 0; }
    /// Whether the device keeps a palette (the drawing code then avoids blending).
    bool isPaletteDevice() const { return (getDeviceCaps(platform::RASTERCAPS) & platform::RC_PALETTE) != 0; }

    // ---- resolution and units
    void loadDeviceMetrics();
    void computeResolution();
    std::int32_t getDpiY();
    std::int32_t pixelsToHimetric(std::int32_t n);
    std::int32_t himetricToPixels(std::int32_t n);
    const SPDeviceMetrics& metrics() const { return metrics_; }

private:
    HDC output_ = nullptr;
    HDC attrib_ = nullptr;
    std::int32_t printing_ = 0;
    SPDeviceMetrics metrics_;
    std::unique_ptr<platform::DeviceContext> owned_;
};

/// Draws a bitmap with its key-colour pixels left out; (x, y) are taken as 16-bit values.
/// 1, or E_FAIL when there is no bitmap.
HRESULT transparentDrawBitmap(CPDC* dc, const platform::BitmapRef& bitmap, std::int32_t x, std::int32_t y,
                              COLORREF keyColour, CPDC* referenceDC = nullptr);
/// Reads a ".bmp" file (program path) into a new bitmap; null on any failure,
/// and for pictures of 8 bits a pixel, which are refused.
platform::BitmapRef loadBitmapFile(const char16_t* path);

/// A packed bitmap (info header, 16-entry colour table, pixels) of 4 bits a pixel in the
/// nearest colours of the fixed palette; empty for bit-field compression (3) or on failure.
std::vector<std::uint8_t> bitmapToPackedDib(const platform::Bitmap& bitmap, std::uint32_t compression);
/// Writes a bitmap file of a packed bitmap: the 14-byte file header, then the bitmap. 1, or 0
/// for an empty bitmap or a file that cannot be written.
int writePackedDibFile(const char16_t* path, const std::vector<std::uint8_t>& dib);

}  // namespace styling
