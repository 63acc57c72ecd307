/*
 * Declares the objects that stroke lines: an abstract base with the width, the delta and the
 * drawing calls, and concrete strokes below it. One branch holds platform pens; the other holds
 * none and remembers an opacity, a pixel width and a flag that it is ready. A style gets its
 * numbers from a constructor, an archive, XML or setters; create then prepares it for a context
 * and getHandle tells whether that has happened. The inline constructors of the strokes set the GL
 * class number in their bodies, because a base constructor has already stored another one.
 */
#pragma once

// Line styles: the polylines of the map (roads, the route, every line
// object), the frames of labels and rectangles, and ellipses. A width in
// hundredths of a millimetre, a colour from the colour table and a pen style
// (solid, dash, dot, dash-dot, dash-dot-dot). Strokes draw opaque, smoothly
// when the library asks for antialiased lines or the style is dashed;
// transparent lines draw with an opacity.

#include "platform/gfx/drawing_objects.h"
#include "styling/gl_object.h"

#include <span>
#include <vector>

namespace styling {

class CPGLColor;
using platform::Point;
using platform::Rect;

// Abstract: a concrete style must supply createWith and the drawing calls left pure here. The base
// adds only two numbers, so it owns no drawing resource and has nothing of its own to release.
class CPGLLineStyle : public CPGLObject {
public:
    CPGLLineStyle() { setGLClass(GL_CLASS_LINE); }
    explicit CPGLLineStyle(CPGL* library) : CPGLObject(library) { setGLClass(GL_CLASS_LINE); }
    // Passes the class number straight to the base, which also looks up the colour for the index.
    // A subclass replaces the number in its own body.
    CPGLLineStyle(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
                  std::uint16_t colourIndex)
        : CPGLObject(library, id, GL_CLASS_LINE, name, description, colourIndex) {}
    CPGLLineStyle(CPGL* library, const base::CPXMLTag* element);
    // The library pointer is not copied: the base copy starts from a default object and copyBase
    // leaves the library out. A copy therefore has a null library until setLibrary, which copyFor
    // calls, and it keeps the id of its source.
    CPGLLineStyle(const CPGLLineStyle& other) : CPGLObject(other), width_(other.width_), delta_(other.delta_) {}

    std::uint16_t getClassId() const override { return kClassIdLineStyle; }
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;

    virtual std::int32_t getWidth() const { return width_; }
    // Stores the number and nothing more, and no class below overrides it. A pen that exists is
    // not touched by this call; it keeps the width it was made with.
    virtual void setWidth(std::int32_t width) { width_ = width; }
    virtual std::int32_t getDelta() const { return delta_; }
    virtual void setDelta(std::int32_t delta) { delta_ = delta; }
    virtual HRESULT createWith(std::int32_t width, std::int32_t delta, std::uint16_t colourIndex, CPDC* dc) = 0;
    /// A polyline parallel to the input at `offset` (1/100 mm), to the right of the direction of travel.
    virtual HRESULT offsetPolyline(CPDC* dc, const Point* in, Point* out, std::int32_t count, std::int32_t offset,
                                   std::int32_t* outCount);
    virtual HRESULT drawPolyline(CPDC* dc, const Point* points, std::int32_t count, bool selectPen, bool flatEnds,
                                 std::int32_t unused, bool arrowEnd) = 0;
    virtual HRESULT drawPolyPolyline(CPDC* dc, const Point* points, const std::int32_t* counts, std::int32_t polylines,
                                     std::int32_t totalPoints, bool selectPen, bool flatEnds, std::int32_t unused,
                                     bool useSmooth) = 0;
    virtual HRESULT drawSegment(CPDC* dc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                bool selectPen);
    // CPGLPattern::drawRoundRectFramed passes the same rectangle and corner that it has just
    // filled, so the frame has to fit that shape.
    virtual HRESULT drawRoundRect(CPDC* dc, const Rect* rect, std::int32_t corner) = 0;
    virtual HRESULT drawEllipse(CPDC* dc, const Rect* rect) = 0;

protected:
    /// The element of this class: written when the GL class is `ownClass`, else the given one.
    base::CPXMLTag* elementFor(base::CPXMLTag* parent, std::int32_t ownClass, std::u16string_view name);
    /// Writes "attributes" and "features" with width and delta into the element; answers "features".
    base::CPXMLTag* writeLineContent(base::CPXMLTag* element);

private:
    std::int32_t width_ = 0;
    std::int32_t delta_ = 0;
};

/// The intersection of two lines, truncated; E_FAIL when they are parallel.
HRESULT intersectLines(Point a1, Point a2, Point b1, Point b2, Point& out);

class CPGLLSStroke : public CPGLLineStyle {
public:
    CPGLLSStroke() { setGLClass(GL_CLASS_LSTROKE); }
    explicit CPGLLSStroke(CPGL* library) : CPGLLineStyle(library) { setGLClass(GL_CLASS_LSTROKE); }
    CPGLLSStroke(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
                 std::uint16_t colourIndex)
        : CPGLLineStyle(library, id, name, description, colourIndex) {
        // The base constructor has just stored GL_CLASS_LINE. Without this line the object would
        // keep that number, and elementFor, which compares the GL class with the caller's own,
        // would not see it as a stroke.
        setGLClass(GL_CLASS_LSTROKE);
    }
    CPGLLSStroke(CPGL* library, const base::CPXMLTag* element);
    CPGLLSStroke(const CPGLLSStroke& other);

    std::uint16_t getClassId() const override { return kClassIdLSStroke; }
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    HRESULT create(CPDC* dc) override;
    // Only pen_ decides; the state of flatPen_ does not show here.
    bool getHandle() const override { return pen_ != nullptr; }
    HRESULT release() override;

    HRESULT createWith(std::int32_t width, std::int32_t delta, std::uint16_t colourIndex, CPDC* dc) override;
    HRESULT drawPolyline(CPDC* dc, const Point* points, std::int32_t count, bool selectPen, bool flatEnds,
                         std::int32_t unused, bool arrowEnd) override;
    HRESULT drawPolyPolyline(CPDC* dc, const Point* points, const std::int32_t* counts, std::int32_t polylines,
                             std::int32_t totalPoints, bool selectPen, bool flatEnds, std::int32_t unused,
                             bool useSmooth) override;
    HRESULT drawRoundRect(CPDC* dc, const Rect* rect, std::int32_t corner) override;
    HRESULT drawEllipse(CPDC* dc, const Rect* rect) override;

    // The virtual step that takes the pen style along with the other numbers. CPGLLSStrokeEx
    // overrides this and create but inherits the drawing calls, so the two strokes share how they
    // draw and differ in the pens they draw with.
    virtual HRESULT createPens(std::int32_t penStyle, std::int32_t width, std::int32_t delta, std::uint16_t colourIndex,
                               CPDC* dc);
    virtual bool hasBorder() const { return withBorder_; }
    virtual void setBorder(bool on);
    virtual void setBorderColorIndex(std::uint16_t index);
    virtual std::uint16_t getBorderColorIndex() const;

    std::int32_t getPenStyle() const { return penStyle_; }
    void setPenStyle(std::int32_t style) { penStyle_ = style; }
    std::int32_t getPixelWidth() const { return pixelWidth_; }
    // Both getters return a reference to the member, not a new PenRef. The reference shows
    // whatever the member holds later, so a caller that must keep the pen across a release or a
    // new create has to copy the PenRef.
    const platform::PenRef& getPen() const { return pen_; }
    const platform::PenRef& getFlatPen() const { return flatPen_; }

protected:
    void writeStrokeContent(base::CPXMLTag* element);
    HRESULT drawSmooth(CPDC* dc, std::span<const Point> points, bool flatEnds, bool arrowEnd, bool dashed,
                       bool antialias);

    // -1 is none of the platform's pen styles, where solid is 0, so a fresh stroke has no style
    // until one is set.
    std::int32_t penStyle_ = -1;
    bool withBorder_ = false;
    CPGLColor* borderColour_ = nullptr;
    std::int32_t pixelWidth_ = 0;
    platform::PenRef pen_;
    platform::PenRef flatPen_;
};

/// A stroke whose dashed pens are geometric, so dashes grow with the width.
class CPGLLSStrokeEx : public CPGLLSStroke {
public:
    using CPGLLSStroke::CPGLLSStroke;
    // Declaring a copy constructor means no default one is generated, and the using line does not
    // inherit the default constructor of the base. A CPGLLSStrokeEx is therefore made with a
    // library argument at least. The inline constructors it inherits store GL_CLASS_LSTROKE, so
    // getClassId, not the GL class, names this type.
    CPGLLSStrokeEx(const CPGLLSStrokeEx& other) = default;
    std::uint16_t getClassId() const override { return kClassIdLSStrokeEx; }
    CPGLObject* clone(CPGL* library) const override;
    HRESULT create(CPDC* dc) override;
    HRESULT createPens(std::int32_t penStyle, std::int32_t width, std::int32_t delta, std::uint16_t colourIndex,
                       CPDC* dc) override;
};

/// A stroke with two drawing operations that always smooth.
class CPGLLSStrokeWihAntialiasing : public CPGLLSStroke {
public:
    CPGLLSStrokeWihAntialiasing() { setGLClass(kGLClassStrokeAntialias); }
    CPGLLSStrokeWihAntialiasing(CPGL* library, const base::CPXMLTag* element);
    CPGLLSStrokeWihAntialiasing(const CPGLLSStrokeWihAntialiasing& other) = default;
    std::uint16_t getClassId() const override { return kClassIdLSStrokeAntialias; }
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    // Not virtual and not part of the base interface, so a caller needs this very type to reach
    // the two smooth calls. drawPolyline and drawPolyPolyline are inherited unchanged.
    HRESULT drawPolylineSmooth(CPDC* dc, const Point* points, std::int32_t count);
    HRESULT drawPolyPolylineSmooth(CPDC* dc, const Point* points, const std::int32_t* counts, std::int32_t polylines);
};

/// A solid line drawn with an opacity.
class CPGLLSTransparent : public CPGLLineStyle {
public:
    CPGLLSTransparent() { setGLClass(GL_CLASS_LSTRANSP); }
    explicit CPGLLSTransparent(CPGL* library) : CPGLLineStyle(library) { setGLClass(GL_CLASS_LSTRANSP); }
    CPGLLSTransparent(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
                      std::uint16_t colourIndex)
        : CPGLLineStyle(library, id, name, description, colourIndex) {
        setGLClass(GL_CLASS_LSTRANSP);
    }
    CPGLLSTransparent(CPGL* library, const base::CPXMLTag* element);

    std::uint16_t getClassId() const override { return kClassIdLSTransparent; }
    HRESULT serialize(base::CPArchive& archive) override;
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    HRESULT create(CPDC* dc) override;
    // There is no pen to test, so a flag stands for the resources.
    bool getHandle() const override { return prepared_; }
    // Only the flag goes; opacity and pixel width keep their values.
    HRESULT release() override {
        prepared_ = false;
        return base::S_OK;
    }
    HRESULT createWith(std::int32_t width, std::int32_t delta, std::uint16_t colourIndex, CPDC* dc) override;
    HRESULT drawPolyline(CPDC* dc, const Point* points, std::int32_t count, bool selectPen, bool flatEnds,
                         std::int32_t unused, bool arrowEnd) override;
    HRESULT drawPolyPolyline(CPDC* dc, const Point* points, const std::int32_t* counts, std::int32_t polylines,
                             std::int32_t totalPoints, bool selectPen, bool flatEnds, std::int32_t unused,
                             bool useSmooth) override;
    HRESULT drawRoundRect(CPDC* dc, const Rect* rect, std::int32_t corner) override;
    // Not supported: answers E_FAIL without touching the context, so a caller that may hold a
    // transparent line has to expect the refusal.
    HRESULT drawEllipse(CPDC*, const Rect*) override { return base::E_FAIL; }

    std::uint8_t getAlpha() const { return alpha_; }
    void setAlpha(std::uint8_t alpha) { alpha_ = alpha; }
    float getPixelWidth() const { return pixelWidth_; }

private:
    std::uint8_t alpha_ = 255;
    // Kept as a float, so a width can include a part of a pixel; CPGLLSStroke holds whole pixels
    // in a member of the same name.
    float pixelWidth_ = 0;
    bool prepared_ = false;
};

}  // namespace styling
