#pragma once

// The view state of one map window: the transform between map units (y
// northwards) and window pixels (y downwards), the visible map rectangle, the
// window and clip rectangles, the switches that turn whole kinds of output
// off, the style objects used last, the drawing statistics, and the drawing
// primitives through which every graphic object paints itself. Scales are
// pixels per map unit here; scale denominators belong to the document.

#include "base/coords/d_point.h"
#include "base/coords/view_transform.h"
#include "base/memory/scratch_buffer.h"
#include "base/result.h"
#include "mapview/view/gp_types.h"

#include <cstdarg>
#include <cstdint>
#include <memory>

namespace base {
class CPScreenPointCache;
}
namespace styling {
class CPDC;
class CPGL;
class CPGLObject;
class CPGLSymbol;
class CPGLLineStyle;
class CPGLPattern;
class CPGLFont;
class CPGLColor;
}  // namespace styling

namespace mapview {

using base::HRESULT;
using base::SPDPoint;
using base::SPDRect;
using CPPOINT = base::CPPOINT;

class CPGPLayers;
class CPGPOutReduction;
class CPTextDrawer;

/// A symbol or text left out because it would overlap what was placed before (a success code).
inline constexpr HRESULT kLabelRefused = base::resultCode(0x00042300u);

/// Texts are formatted into at most this many characters, the terminator included.
inline constexpr int kMaxFormattedText = 512;

/// Predefined style objects that the view uses.
inline constexpr std::int32_t kDefaultSymbolId = 32769;
inline constexpr std::int32_t kDefaultLineStyleId = 32770;
inline constexpr std::int32_t kDefaultPatternId = 32771;
inline constexpr std::int32_t kDefaultFontId = 32772;
inline constexpr std::int32_t kDefaultStreetFontId = 32774;
inline constexpr std::int32_t kDefaultMarkerFontId = 32784;
inline constexpr std::int32_t kSelectedRoadSymbolId = 32795;

/// The record of `drawTextBox`.
struct SPTextBoxRecord {
    styling::CPDC* dc = nullptr;
    const styling::CPGLColor* background = nullptr;
    styling::CPGLFont* font = nullptr;
    SPDRect* outRect = nullptr;
    const char16_t* text = nullptr;
    bool boxFlag = false;
    std::int32_t position = 1;
    std::int32_t anchorX = 0;
    std::int32_t anchorY = 0;
    std::int32_t textWidth = 0;
    std::int32_t textHeight = 0;
    std::int16_t angle = 0;
};

/// The record of `drawSymbolWithLabelAt`; the format's arguments follow it.
struct SPSymbolLabelRecord {
    styling::CPDC* dc = nullptr;
    bool selected = false;
    bool focused = false;
    std::int32_t symbolId = 0;
    const SPDPoint* point = nullptr;
    std::int16_t angle = 0;
    std::int32_t fontId = 0;
    std::uint8_t charset = 0;
    const styling::CPGLColor* background = nullptr;
    std::int32_t position = 1;
    bool overlapTest = false;
    bool boxFlag = false;
    SPDRect* outRect = nullptr;
    const char16_t* format = nullptr;
};

/// Counters of what the primitives drew.
struct SPDrawStatistics {
    std::uint32_t totalTexts = 0, totalSymbols = 0, totalLines = 0, totalAreas = 0;
    std::uint32_t passTexts = 0, passSymbols = 0, passLines = 0, passAreas = 0;
    /// Lines and area rings of the pass by point count (entry 0 for 256 points or more).
    std::uint32_t passLineHistogram[256] = {};
    std::uint32_t passAreaHistogram[256] = {};
};

class CPGP {
public:
    CPGP();
    explicit CPGP(styling::CPGL* library);
    virtual ~CPGP();
    CPGP(const CPGP&) = delete;
    CPGP& operator=(const CPGP&) = delete;

    // ---- passes, switches and statistics
    /// Forgets the current style objects and zeroes the pass counters and histograms.
    virtual void beginDrawPass();
    /// A percentage applied to font sizes; a change releases the library's drawing resources.
    virtual void setTextScale(std::int32_t percent);
    virtual std::int32_t getTextScale() const { return m_textScale; }
    virtual bool getDrawTexts() const { return m_drawTexts; }
    virtual bool getDrawSymbols() const { return m_drawSymbols; }
    virtual bool getDrawLines() const { return m_drawLines; }
    virtual bool getDrawAreas() const { return m_drawAreas; }
    virtual void setDrawTexts(bool on) { m_drawTexts = on; }
    virtual void setDrawSymbols(bool on) { m_drawSymbols = on; }
    virtual void setDrawLines(bool on) { m_drawLines = on; }
    virtual void setDrawAreas(bool on) { m_drawAreas = on; }
    /// The draw set the view shows; setting the same id again does nothing.
    void setDrawSet(std::int32_t id) {
        if (id != m_drawSet) m_drawSet = id;
    }
    std::int32_t getDrawSet() const { return m_drawSet; }
    virtual std::int32_t getTag() const { return m_tag; }
    virtual void setTag(std::int32_t tag) { m_tag = tag; }
    /// Empties the label collision registry.
    virtual void resetOutputReduction();
    virtual bool isViewSet() const { return m_viewSet; }
    const SPDrawStatistics& getStatistics() const { return m_stats; }

    /// The label category handed to the collision registry with every following label; callers set it around
    /// one label and put 0 back.
    void setLabelKind(std::int32_t kind) { m_labelKind = kind; }
    std::int32_t getLabelKind() const { return m_labelKind; }
    /// A mode value read by the drawing of points of interest; 0 after construction.
    void setLabelMode(std::int32_t mode) { m_labelMode = mode; }
    std::int32_t getLabelMode() const { return m_labelMode; }
    /// Counts a text that a caller tried to place.
    void countTextAttempt();

    // ---- transforms
    /// E_POINTER when either array is null.
    virtual HRESULT mapPointsToScreen(const CPPOINT* points, std::int32_t count, platform::Point* out) const;
    virtual HRESULT mapDPointsToScreen(const SPDPoint* points, std::int32_t count, platform::Point* out) const;
    /// out[0] is the pixel of (left, top), out[1] that of (right, bottom).
    virtual HRESULT mapRectToScreen(const SPDRect& rect, platform::Point out[2]) const;
    virtual HRESULT mapToScreen(const SPDPoint& point, platform::Point& out) const;
    virtual HRESULT screenPointsToMap(const platform::Point* points, std::int32_t count, SPDPoint* out) const;
    /// Left and top of the result come from the rectangle's (left, top), right and bottom from (right, bottom).
    virtual HRESULT screenRectToMap(const CPGPRect& rect, SPDRect& out) const;
    virtual HRESULT screenToMap(const platform::Point& point, SPDPoint& out) const;
    virtual const base::CPViewTransform& getTransform() const { return m_transform; }
    virtual void setTransform(const base::CPViewTransform& transform) { m_transform = transform; }

    /// Sets the whole view: the map rectangle is fitted into the window rectangle with its left-top corner on the
    /// window's left-top corner. The clip rectangle bounds the texts that `drawText` draws.
    HRESULT setView(const CPGPRect& window, const SPDRect& map, double angle, const SPDPoint* centre,
                    const CPGPRect* clip);
    HRESULT setViewFromTransform(const base::CPViewTransform& transform, const CPGPRect& window, const SPDRect& map);

    // ---- view changes
    /// Pixels per map unit.
    virtual double getScale() const { return m_transform.getScale(); }
    /// Sets the scale with the centre in the middle of the window rectangle (pixels, in `SPDRect` form).
    virtual HRESULT setScaleAt(double scale, const SPDPoint& centre, const SPDRect& window);
    /// Sets the scale; the map point at the window's top-left pixel stays.
    virtual HRESULT setScale(double scale);
    virtual HRESULT setRotation(double angle, const SPDPoint& centre);
    /// Moves the origin by an offset in map units (turned by the rotation first).
    virtual HRESULT pan(const SPDPoint& offset);
    virtual void viewChanged();
    /// Sets the window rectangle to the size and resizes the layers and the collision registry.
    virtual HRESULT resize(styling::CPDC* dc, std::int32_t width, std::int32_t height);

    const SPDRect& getVisibleRect() const { return m_visibleRect; }
    const CPGPRect& getWindowRect() const { return m_windowRect; }
    const CPGPRect* getClipRect() const { return &m_clipRect; }
    CPGPLayers* getLayers() const { return m_layers.get(); }
    CPGPOutReduction* getOutReduction() const { return m_outReduction.get(); }
    styling::CPGL* getGL() const { return m_pGL; }
    /// The map size of a pixel size (absolute extents).
    SPDRect pixelSizeToMap(std::int32_t width, std::int32_t height) const;
    /// The pixel distance of two integer points (the root of the summed squares, truncated).
    static std::int32_t pixelDistance(const platform::Point& a, const platform::Point& b);

    // ---- texts
    /// Width and height of the text in map units with the font.
    virtual HRESULT measureText(styling::CPDC* dc, std::int32_t fontId, const char16_t* text, double* width,
                                double* height);
    /// The font by id (else the street font with the flag, else the default), prepared for the context and the
    /// character set.
    virtual styling::CPGLFont* selectFont(styling::CPDC* dc, std::int32_t fontId, std::uint8_t charset,
                                          bool streetFont);
    /// A text along integer map points; with the overlap test a refused text gives E_FAIL.
    virtual HRESULT drawTextAlongPath(styling::CPDC* dc, std::int32_t fontId, std::uint8_t charset,
                                      const CPPOINT* points, std::int32_t count, bool overlapTest,
                                      const char16_t* format, ...);
    virtual HRESULT drawTextAlongDPath(styling::CPDC* dc, std::int32_t fontId, std::uint8_t charset,
                                       const SPDPoint* points, std::int32_t count, const char16_t* format, ...);
    /// A text at a map point, placed by the font's position; 0 also when it lies outside the clip rectangle,
    /// kLabelRefused when the collision test refuses it, E_FAIL for an empty text.
    virtual HRESULT drawText(styling::CPDC* dc, std::int32_t fontId, std::uint8_t charset, const SPDPoint& anchor,
                             std::int16_t angle, const styling::CPGLColor* background, bool overlapTest, bool boxFlag,
                             SPDRect* outRect, const char16_t* format, ...);
    virtual HRESULT drawTextBox(const SPTextBoxRecord& record);
    /// The pixels of integer map points in a buffer of the view (valid until the next call).
    virtual platform::Point* toScreenBuffer(const CPPOINT* points, std::int32_t count);
    /// A text tied to a point: the selection mark, optionally a leader with a circle, and the text beside it.
    virtual HRESULT drawTextMarker(styling::CPDC* dc, std::uint8_t charset, const SPDPoint& point, bool leader,
                                   SPDRect* outRect, const char16_t* format, ...);
    /// Lets a text drawer draw its queued texts in the current font's colour (defined with the text drawer).
    HRESULT drawTextWithDrawer(styling::CPDC* dc, std::int32_t a, std::int32_t b, std::int32_t c, CPTextDrawer* drawer);

    // ---- areas
    virtual HRESULT drawPolygon(styling::CPDC* dc, std::int32_t lineStyleId, std::int32_t patternId,
                                const CPPOINT* points, std::int32_t count);
    virtual HRESULT drawDPolygon(styling::CPDC* dc, std::int32_t lineStyleId, std::int32_t patternId,
                                 const SPDPoint* points, std::int32_t count);
    virtual HRESULT drawPolyPolygon(styling::CPDC* dc, std::int32_t lineStyleId, std::int32_t patternId,
                                    const CPPOINT* points, const std::int32_t* ringCounts, std::int32_t totalPoints,
                                    std::int32_t ringCount);
    virtual HRESULT drawDPolyPolygon(styling::CPDC* dc, std::int32_t lineStyleId, std::int32_t patternId,
                                     const SPDPoint* points, const std::int32_t* ringCounts, std::int32_t totalPoints,
                                     std::int32_t ringCount);

    // ---- lines (p1, p2, p3 go to the line style unchanged: p1 asks for flat ends)
    virtual HRESULT drawPolyline(styling::CPDC* dc, std::int32_t lineStyleId, const CPPOINT* points, std::int32_t count,
                                 std::int32_t p1, std::int32_t p2, std::int32_t p3);
    virtual HRESULT drawDPolyline(styling::CPDC* dc, std::int32_t lineStyleId, const SPDPoint* points,
                                  std::int32_t count, std::int32_t p1, std::int32_t p2);
    /// The run index in the cache, or -1 when the cache is full.
    virtual std::int32_t drawPolylineCached(styling::CPDC* dc, std::int32_t lineStyleId, const CPPOINT* points,
                                            std::int32_t count, base::CPScreenPointCache* cache, std::int32_t p1,
                                            std::int32_t p2);
    /// The run's point count.
    virtual std::int32_t redrawCachedPolyline(styling::CPDC* dc, std::int32_t lineStyleId,
                                              base::CPScreenPointCache* cache, std::int32_t runIndex, std::int32_t p1,
                                              std::int32_t p2);
    /// Joins the parts (each later one without the point it shares with the one before) into one polyline.
    virtual HRESULT drawJoinedPolyline(styling::CPDC* dc, std::int32_t lineStyleId, std::int32_t totalPoints,
                                       std::int32_t partCount, const bool* reversed, const std::int32_t* counts,
                                       const CPPOINT* const* parts, std::int32_t p1, std::int32_t p2);
    virtual HRESULT drawJoinedDPolyline(styling::CPDC* dc, std::int32_t lineStyleId, std::int32_t totalPoints,
                                        std::int32_t partCount, const bool* reversed, const std::int32_t* counts,
                                        const SPDPoint* const* parts, std::int32_t p1, std::int32_t p2);
    virtual HRESULT drawPolyPolyline(styling::CPDC* dc, std::int32_t lineStyleId, const CPPOINT* points,
                                     const std::int32_t* partCounts, std::int32_t partCount, std::int32_t totalPoints,
                                     std::int32_t p1, std::int32_t p2);
    virtual HRESULT drawDPolyPolyline(styling::CPDC* dc, std::int32_t lineStyleId, const SPDPoint* points,
                                      const std::int32_t* partCounts, std::int32_t partCount, std::int32_t totalPoints,
                                      std::int32_t p1, std::int32_t p2);

    // ---- arrows
    virtual HRESULT drawArrowLine(styling::CPDC* dc, std::int32_t styleId, const CPPOINT* points, std::int32_t count,
                                  std::uint16_t fillColourId, std::uint16_t outlineColourId);
    virtual HRESULT drawArrowHead(styling::CPDC* dc, std::int32_t styleId, const CPPOINT* points, std::int32_t count,
                                  std::uint16_t colourId);
    /// The three pixel points of an arrow head at the tip (size in pixels).
    virtual void getArrowHead(const CPPOINT& tip, const CPPOINT& previous, std::int32_t size,
                              platform::Point out[3]) const;
    virtual void getDArrowHead(const SPDPoint& tip, const SPDPoint& previous, std::int32_t size,
                               platform::Point out[3]) const;

    // ---- symbols
    /// A symbol at a map point, rotated by the angle (tenths of a degree); kLabelRefused when the collision test
    /// refuses it. A format makes a label symbol show the text.
    virtual HRESULT drawSymbol(styling::CPDC* dc, bool selected, bool focused, std::int32_t symbolId,
                               const SPDPoint& point, std::int16_t angle, bool overlapTest, bool registerItem,
                               SPDRect* outRect, const char16_t* format, ...);
    virtual HRESULT drawSymbolWithLabelAt(SPSymbolLabelRecord record, ...);
    /// A symbol and its name beside it at the font's position (every position in turn with tryAllPositions).
    virtual HRESULT drawSymbolWithLabel(styling::CPDC* dc, bool selected, bool focused, std::int32_t symbolId,
                                        const SPDPoint& point, std::int16_t angle, std::int32_t fontId,
                                        std::uint8_t charset, const styling::CPGLColor* background, bool mayDrop,
                                        bool tryAllPositions, bool boxFlag, SPDRect* outRect, const char16_t* format,
                                        ...);

    // ---- rasters and circles
    /// 24-bit bottom-up pixels stretched into the map rectangle.
    virtual HRESULT drawRaster(styling::CPDC* dc, const SPDRect& rect, const std::uint8_t* pixels,
                               const CPGPSize& size);
    virtual HRESULT drawRasterBlended(styling::CPDC* dc, const SPDRect& rect, const std::uint8_t* pixels,
                                      const CPGPSize& size, std::uint8_t alpha);
    virtual HRESULT drawCircle(styling::CPDC* dc, std::int32_t lineStyleId, std::int32_t patternId,
                               const SPDPoint& centre, double radius);

protected:
    // Style-object cache: the object of the id, else the kind's fallback, prepared for the context.
    styling::CPGLSymbol* useSymbol(styling::CPDC* dc, std::int32_t id);
    styling::CPGLLineStyle* useLineStyle(styling::CPDC* dc, std::int32_t id, bool cache, HRESULT* prepared,
                                         bool* lookedUp);
    styling::CPGLPattern* usePattern(styling::CPDC* dc, std::int32_t id, bool cache);
    styling::CPGLFont* useFont(styling::CPDC* dc, std::int32_t id, std::uint8_t charset, styling::CPGLFont* fallback);
    HRESULT drawTextV(styling::CPDC* dc, std::int32_t fontId, std::uint8_t charset, const SPDPoint& anchor,
                      std::int16_t angle, const styling::CPGLColor* background, bool overlapTest, bool boxFlag,
                      SPDRect* outRect, const char16_t* text);
    HRESULT drawSymbolV(styling::CPDC* dc, bool selected, bool focused, std::int32_t symbolId, const SPDPoint& point,
                        std::int16_t angle, bool overlapTest, bool registerItem, SPDRect* outRect,
                        const char16_t* format, va_list args);
    HRESULT drawSymbolLabelTries(styling::CPDC* dc, bool selected, bool focused, std::int32_t symbolId,
                                 const SPDPoint& point, std::int16_t angle, std::int32_t fontId, std::uint8_t charset,
                                 const styling::CPGLColor* background, bool mayDrop, bool tryAllPositions,
                                 bool fixedPosition, std::int32_t position, bool boxFlag, SPDRect* outRect,
                                 const char16_t* format, va_list args);
    platform::Point* pixelsOf(const CPPOINT* points, std::int32_t count);
    platform::Point* pixelsOf(const SPDPoint* points, std::int32_t count);
    /// Draws a polyline of pixels in the line style of the id, selecting its pen when another style drew last;
    /// the preparation's failure when the style cannot be prepared.
    HRESULT strokePixels(styling::CPDC* dc, std::int32_t lineStyleId, platform::Point* pixels, std::int32_t count,
                         bool flatEnds, std::int32_t p2, bool arrowEnd);
    /// The same for polylines of several parts, drawn whatever the preparation answers.
    void strokePixelParts(styling::CPDC* dc, std::int32_t lineStyleId, platform::Point* pixels,
                          const std::int32_t* partCounts, std::int32_t partCount, std::int32_t totalPoints,
                          bool flatEnds, std::int32_t p2);
    /// Outlines one ring of pixels, closed, in the line style.
    void outlineRing(styling::CPDC* dc, styling::CPGLLineStyle* line, const platform::Point* pixels,
                     std::int32_t count);
    /// The pixels of a label's path and the font to draw it with.
    struct PathLabel {
        platform::Point* pixels = nullptr;
        styling::CPGLFont* font = nullptr;
    };
    /// Counts the attempt at a label along the points; no font when there are fewer than two points or no font
    /// to draw with.
    template <class Points>
    PathLabel startPathLabel(styling::CPDC* dc, std::int32_t fontId, std::uint8_t charset, const Points* points,
                             std::int32_t count);
    void countLine(std::int32_t points);
    void countArea(std::int32_t points);
    void refreshVisibleRect();
    /// A pixel rectangle in map units (bottom the least y).
    SPDRect pixelRectToMap(const platform::Rect& r) const;

    styling::CPGL* m_pGL = nullptr;
    std::int32_t m_textScale = 120;
    base::CPViewTransform m_transform;
    SPDRect m_homeExtent;
    SPDRect m_visibleRect;
    CPGPRect m_windowRect;
    CPGPRect m_clipRect;
    std::int32_t m_outputKind = 0;
    bool m_viewSet = false;
    bool m_drawTexts = true;
    bool m_drawSymbols = true;
    bool m_drawLines = true;
    bool m_drawAreas = true;
    std::int32_t m_tag = 0;
    std::int32_t m_drawSet = 0;
    std::int32_t m_labelKind = 0;
    std::int32_t m_labelMode = 0;
    base::CPScratchBuffer<platform::Point> m_pixels;
    base::CPScratchBuffer<platform::Point> m_pixels2;
    base::CPScratchBuffer<SPDPoint> m_doubles;
    base::CPScratchBuffer<CPPOINT> m_joined;
    styling::CPGLSymbol* m_defaultSymbol = nullptr;
    styling::CPGLLineStyle* m_defaultLineStyle = nullptr;
    styling::CPGLPattern* m_defaultPattern = nullptr;
    styling::CPGLFont* m_defaultFont = nullptr;
    styling::CPGLFont* m_streetFont = nullptr;
    styling::CPGLFont* m_markerFont = nullptr;
    std::unique_ptr<CPGPOutReduction> m_outReduction;
    std::unique_ptr<CPGPLayers> m_layers;
    styling::CPGLSymbol* m_currentSymbol = nullptr;
    styling::CPGLLineStyle* m_currentLineStyle = nullptr;
    styling::CPGLPattern* m_currentPattern = nullptr;
    styling::CPGLFont* m_currentFont = nullptr;
    SPDrawStatistics m_stats;
};

}  // namespace mapview
