/*
 * Declares the fill styles for map areas: a base pattern that draws through a brush, a variant
 * with an opacity and an antialiased variant. All three share the base's hatch style, brush style,
 * tile bitmap and brush, and differ mainly in which drawing methods they override. Callers work
 * through the virtual interface: create prepares the object for a device context, getHandle tells
 * whether it is ready, and the draw methods fill shapes. What counts as ready depends on the
 * class, so ask getHandle rather than looking at the brush.
 */
#pragma once

// Area patterns: the style of everything filled (map areas with or without
// holes, circles, rectangles, label backgrounds). A solid colour, a hatch or
// a tiled bitmap; the transparent pattern fills with an opacity.

#include "platform/gfx/drawing_objects.h"
#include "platform/gfx/smooth_graphics.h"
#include "styling/gl_object.h"

#include <span>
#include <vector>

namespace styling {

class CPGLLineStyle;
using platform::Point;
using platform::Rect;

/// Brush styles of a pattern.
enum : std::int32_t { BS_SOLID = 0, BS_HATCHED = 2, BS_PATTERN = 3 };

/// The process-wide origin of hatches and tiles in device pixels: the map window
/// adds every scroll offset to it, so fills stay fixed to the map.
Point& patternBrushOrigin();

// Drawing, creation, release and the three brush makers are virtual, so a call through a base
// pointer reaches the derived fill.
class CPGLPattern : public CPGLObject {
public:
    // Each constructor sets the class number in its body. Base bodies run first, so a derived
    // class that sets its own number afterwards wins.
    CPGLPattern() { setGLClass(GL_CLASS_PATTERN); }
    explicit CPGLPattern(CPGL* library) : CPGLObject(library) { setGLClass(GL_CLASS_PATTERN); }
    CPGLPattern(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
                std::uint16_t colourIndex)
        : CPGLObject(library, id, GL_CLASS_PATTERN, name, description, colourIndex) {}
    CPGLPattern(CPGL* library, const base::CPXMLTag* element);
    CPGLPattern(const CPGLPattern& other);

    std::uint16_t getClassId() const override { return kClassIdPattern; }
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    HRESULT create(CPDC* dc) override;
    bool getHandle() const override { return brush_ != nullptr; }
    HRESULT release() override;

    // The colour comes as an index, not as a colour value. The transparent pattern overrides only
    // the solid maker; hatches and tiles use these base versions there too.
    virtual HRESULT createSolidBrush(std::uint16_t colourIndex);
    virtual HRESULT createHatchBrush(std::uint16_t colourIndex);
    virtual HRESULT createPatternBrush(std::uint16_t colourIndex);
    virtual HRESULT drawPolygon(CPDC* dc, const Point* points, std::int32_t count, bool selectOwn);
    // The rings lie end to end in points, with one length each in counts: counts {4, 3} with rings
    // 2 covers seven points.
    virtual HRESULT drawPolyPolygon(CPDC* dc, const Point* points, const std::int32_t* counts, std::int32_t rings,
                                    bool selectOwn, const platform::PenRef* pen);
    virtual HRESULT drawEllipse(CPDC* dc, const Rect* rect);
    virtual HRESULT drawRectangle(CPDC* dc, const Rect* rect);
    // The transparent pattern does not override this one, so its rounded rectangles start in the
    // base code.
    virtual HRESULT drawRoundRect(CPDC* dc, const Rect* rect, std::int32_t corner);
    // Not virtual: one implementation serves every pattern class.
    HRESULT drawRoundRectFramed(CPDC* dc, const Rect* rect, std::int32_t corner, CPGLLineStyle* frame);

    std::int32_t getHatchStyle() const { return hatchStyle_; }
    // These setters change the stored field and leave brush_ as it is, so a brush made earlier
    // keeps its look until it is made again.
    void setHatchStyle(std::int32_t style) { hatchStyle_ = style; }
    std::int32_t getBrushStyle() const { return brushStyle_; }
    void setBrushStyle(std::int32_t style) { brushStyle_ = style; }
    const char16_t* getPatternFile() const { return patternFile_.get(); }
    void setPatternFile(const char16_t* file) { patternFile_.set(file); }
    const platform::BrushRef& getBrush() const { return brush_; }

protected:
    HRESULT beginBrush(std::uint16_t colourIndex);
    HRESULT finishBrush(platform::BrushRef brush);
    void writePatternContent(base::CPXMLTag* element, base::CPXMLTag** featuresOut);
    bool smooth() const;
    /// The brush of the smooth path, by brush style; null draws nothing.
    platform::BrushRef smoothBrush() const;
    // Takes a single outline without ring lengths, so an area with holes cannot be described to
    // it.
    HRESULT fillSmooth(CPDC* dc, std::span<const Point> points, bool selectOwn, bool outline);
    /// Draws each ring as a polygon of its own, through drawPolygon.
    HRESULT drawRingsApart(CPDC* dc, const Point* points, const std::int32_t* counts, std::int32_t rings,
                           bool selectOwn);

    platform::BrushRef brush_;
    // Win32 hatch numbers start at 0, so -1 selects none of them.
    std::int32_t hatchStyle_ = -1;
    // The values match the Win32 brush styles. Number 1, the hollow brush there, is not among the
    // ones listed above.
    std::int32_t brushStyle_ = BS_SOLID;
    GLText patternFile_;
    platform::BitmapRef patternBitmap_;
};

class CPGLPatternTransparent : public CPGLPattern {
public:
    CPGLPatternTransparent() { setGLClass(GL_CLASS_PATTRANSP); }
    explicit CPGLPatternTransparent(CPGL* library) : CPGLPattern(library) { setGLClass(GL_CLASS_PATTRANSP); }
    // The base constructor files the object as GL_CLASS_PATTERN; the body must replace that
    // number.
    CPGLPatternTransparent(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
                           std::uint16_t colourIndex)
        : CPGLPattern(library, id, name, description, colourIndex) {
        setGLClass(GL_CLASS_PATTRANSP);
    }
    CPGLPatternTransparent(CPGL* library, const base::CPXMLTag* element);

    std::uint16_t getClassId() const override { return kClassIdPatternTransparent; }
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    HRESULT create(CPDC* dc) override;
    bool getHandle() const override { return prepared_; }
    // Drops only the flag. The brush, the point buffer and the opacity keep their contents, and a
    // second call changes nothing more.
    HRESULT release() override {
        prepared_ = false;
        return base::S_OK;
    }
    HRESULT createSolidBrush(std::uint16_t colourIndex) override;
    HRESULT drawPolygon(CPDC* dc, const Point* points, std::int32_t count, bool selectOwn) override;
    HRESULT drawPolyPolygon(CPDC* dc, const Point* points, const std::int32_t* counts, std::int32_t rings,
                            bool selectOwn, const platform::PenRef* pen) override;
    HRESULT drawEllipse(CPDC* dc, const Rect* rect) override;
    HRESULT drawRectangle(CPDC* dc, const Rect* rect) override;

    std::uint8_t getAlpha() const { return alpha_; }
    void setAlpha(std::uint8_t alpha) { alpha_ = alpha; }

private:
    // As a member the buffer keeps its storage between calls, so code that fills it must not run
    // twice at once on one object.
    std::vector<platform::PointF> points_;
    // From 0 to 255, where 255 is opaque and 64 is about a quarter.
    std::uint8_t alpha_ = 255;
    bool prepared_ = false;
};

// Adds no state of its own. It replaces the five shape methods, while create, release and
// getHandle stay those of the base, so readiness still means a non-null brush_.
class CPGLPatternWithAntialiasing : public CPGLPattern {
public:
    CPGLPatternWithAntialiasing() { setGLClass(kGLClassPatternAntialias); }
    CPGLPatternWithAntialiasing(CPGL* library, const base::CPXMLTag* element);
    CPGLPatternWithAntialiasing(const CPGLPatternWithAntialiasing& other) : CPGLPattern(other) {}

    std::uint16_t getClassId() const override { return kClassIdPatternAntialias; }
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    HRESULT drawPolygon(CPDC* dc, const Point* points, std::int32_t count, bool selectOwn) override;
    HRESULT drawPolyPolygon(CPDC* dc, const Point* points, const std::int32_t* counts, std::int32_t rings,
                            bool selectOwn, const platform::PenRef* pen) override;
    HRESULT drawEllipse(CPDC* dc, const Rect* rect) override;
    HRESULT drawRectangle(CPDC* dc, const Rect* rect) override;
    HRESULT drawRoundRect(CPDC* dc, const Rect* rect, std::int32_t corner) override;
};

}  // namespace styling
