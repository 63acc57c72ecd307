/*
 * Fills polygons, groups of rings, ellipses and rectangles with one colour, a hatch or a bitmap
 * tile. create picks the brush by brushStyle_, and beginBrush and finishBrush frame its making, so
 * that the object turns valid only when the brush exists. Each drawing call then chooses between
 * device drawing, with pen and brush selected and put back, and smooth drawing, by the drawing
 * traits and the library's setting. The transparent subclass adds an opacity, and the antialiasing
 * one draws smoothly wherever the traits allow it. Hatches and tiles start from one brush origin
 * that all patterns share.
 */
#include "styling/gl_pattern.h"

#include "base/file_path.h"
#include "base/text/cp_string.h"
#include "platform/gfx/smooth_graphics.h"
#include "styling/draw_result.h"
#include "styling/drawing_traits.h"
#include "styling/gl.h"
#include "styling/gl_line_style.h"
#include "styling/gl_xml.h"

namespace styling {

using base::CPArchive;
using base::CPXMLTag;
using platform::PointF;
using platform::SmoothGraphics;

// Handed out by reference, so a caller can move the origin for all patterns at once. Hatched and
// tiled fills set it on the context just before they draw, which gives their motifs a common
// starting point.
Point& patternBrushOrigin() {
    static Point origin;
    return origin;
}

namespace {

std::vector<PointF> toF(std::span<const Point> points) {
    std::vector<PointF> out(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) out[i] = {float(points[i].x), float(points[i].y)};
    return out;
}

void applyOrigin(CPDC* dc) { dc->setBrushOrg(patternBrushOrigin().x, patternBrushOrigin().y); }

}  // namespace

CPGLPattern::CPGLPattern(CPGL* library, const CPXMLTag* element) : CPGLObject(library, element) {
    readNameFrom(element);
    // The base has just read a class number from the XML; this one replaces it, whatever the
    // element says. writeXML later compares the number to decide whether to open an element of its
    // own.
    setGLClass(GL_CLASS_PATTERN);
    const CPXMLTag* features = featuresOf(element);
    for (const CPXMLTag* c = features ? features->getFirstChild() : nullptr; c; c = c->getNextSibling()) {
        const auto name = glxml::nameOf(c);
        if (name == u"HatchStyle") {
            // A value that is missing or does not parse keeps the default of the member.
            hatchStyle_ = static_cast<std::int32_t>(valueDec(c).value_or(hatchStyle_));
        } else if (name == u"BrushStyle") {
            brushStyle_ = static_cast<std::int32_t>(valueDec(c).value_or(brushStyle_));
        } else if (name == u"BrushPatternFile") {
            const auto v = glxml::paramAt(c, 0);
            // An empty value leaves the file absent rather than empty, which matters because
            // createPatternBrush tests has().
            if (v && !v->empty()) patternFile_.set(*v);
        }
    }
}

// Brush and bitmap are not taken over, so the copy needs its own create before it has a brush. The
// valid flag comes along with the base part and says nothing about the brush of the copy.
CPGLPattern::CPGLPattern(const CPGLPattern& other)
    : CPGLObject(other),
      hatchStyle_(other.hatchStyle_),
      brushStyle_(other.brushStyle_),
      patternFile_(other.patternFile_) {}

CPGLObject* CPGLPattern::clone(CPGL* library) const { return copyFor(*this, library); }

HRESULT CPGLPattern::serialize(CPArchive& archive) {
    if (const base::HRESULT step = CPGLObject::serialize(archive); base::failed(step)) return step;
    if (archive.isStoring()) {
        archive << base::CPString(patternFile_.str().c_str()) << hatchStyle_ << brushStyle_;
        return base::S_OK;
    }
    base::CPString file;
    archive >> file >> hatchStyle_ >> brushStyle_;
    // An absent file was stored as an empty text, so empty is turned back into absent. Otherwise
    // has() would be true and createPatternBrush would try to load the bare symbol folder.
    if (file.isEmpty()) {
        patternFile_.clear();
    } else {
        patternFile_.set(std::u16string_view(file.getTextPtr(), file.getLength()));
    }
    // The brush belonged to the old values. Dropping it lets the next create build a new one
    // instead of answering kGLAlreadyCreated.
    brush_.reset();
    return base::S_OK;
}

// Writes the common block first and the features second, the order in which the XML constructor
// looks for them. Through featuresOut a subclass gets the features element and can add its own
// values; a caller that adds none passes null.
void CPGLPattern::writePatternContent(CPXMLTag* element, CPXMLTag** featuresOut) {
    CPGLObject::writeXML(element);
    CPXMLTag* features = glxml::appendTag(element, u"features");
    glxml::appendValue(features, u"BrushPatternFile", patternFile_.str());
    glxml::appendValue(features, u"HatchStyle", hatchStyle_);
    glxml::appendValue(features, u"BrushStyle", brushStyle_);
    if (featuresOut) *featuresOut = features;
}

void CPGLPattern::writeXML(CPXMLTag* parent) {
    // With any other GL class number, parent is taken to be the object's own element already, so
    // no second one is opened.
    CPXMLTag* element = getGLClass() == GL_CLASS_PATTERN ? appendElement(parent, u"area") : parent;
    writePatternContent(element, nullptr);
}

HRESULT CPGLPattern::create(CPDC* dc) {
    const HRESULT hr = CPGLObject::create(dc);
    if (base::failed(hr)) return hr;
    // An existing brush is kept, so a new style or file reaches the brush through create only
    // after a release.
    if (brush_) return kGLAlreadyCreated;
    switch (brushStyle_) {
    case BS_SOLID:
        return createSolidBrush(getColorIndex());
    case BS_HATCHED:
        return createHatchBrush(getColorIndex());
    case BS_PATTERN:
        return createPatternBrush(getColorIndex());
    default:
        return base::E_UNEXPECTED;
    }
}

HRESULT CPGLPattern::release() {
    brush_.reset();
    return base::S_OK;
}

// The order matters: the object is marked invalid before anything is taken down, then the old
// brush goes, then the new colour is set. If making the brush fails afterwards, the object stays
// invalid, with the new colour and no brush.
HRESULT CPGLPattern::beginBrush(std::uint16_t colourIndex) {
    setInvalid(true);
    setColorIndex(kColorNone);
    if (brush_) base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
    setColorIndex(colourIndex);
    return base::S_OK;
}

HRESULT CPGLPattern::finishBrush(platform::BrushRef brush) {
    // No brush is an error, and the object stays invalid as beginBrush left it.
    if (!brush) return base::fromWin32(platform::ERROR_INVALID_PARAMETER);
    brush_ = std::move(brush);
    setInvalid(false);
    return base::S_OK;
}

HRESULT CPGLPattern::createSolidBrush(std::uint16_t colourIndex) {
    base::ignoreResult(beginBrush(colourIndex), kRedrawnNextFrame);
    return finishBrush(platform::createSolidBrush(getColor() & 0xFFFFFFu));
}

HRESULT CPGLPattern::createHatchBrush(std::uint16_t colourIndex) {
    base::ignoreResult(beginBrush(colourIndex), kRedrawnNextFrame);
    // -1 means that no hatch is chosen. The test comes after beginBrush, so by now the old brush
    // is gone and the object is marked invalid.
    if (hatchStyle_ == -1) return base::E_FAIL;
    return finishBrush(platform::createHatchBrush(hatchStyle_, getColor() & 0xFFFFFFu));
}

HRESULT CPGLPattern::createPatternBrush(std::uint16_t colourIndex) {
    base::ignoreResult(beginBrush(colourIndex), kRedrawnNextFrame);
    patternBitmap_.reset();
    if (patternFile_.has()) {
        // The file name follows the symbol folder directly, as stored.
        std::u16string path = library_ && library_->getSymbolFolder() ? library_->getSymbolFolder() : u"";
        path += patternFile_.str();
        patternBitmap_ = loadBitmapFile(path.c_str());
    }
    // Tiles can be switched off for printing. Without a library there is no such setting and tiles
    // are used.
    const bool printingOff = library_ && library_->isPrinting() && !library_->printsBitmapPatterns();
    if (patternBitmap_ && !printingOff) {
        if (auto brush = platform::createPatternBrush(patternBitmap_)) return finishBrush(std::move(brush));
    }
    // Reached with no file, a bitmap that did not load, tiles switched off for printing or a tile
    // brush that could not be made. The area then gets its plain colour, and the call fails only
    // if this brush fails too.
    return finishBrush(platform::createSolidBrush(getColor() & 0xFFFFFFu));
}

// The traits must offer smooth drawing and the library must ask for smooth areas; a pattern
// without a library is left to the device.
bool CPGLPattern::smooth() const { return drawingTraits().smoothDrawing && library_ && library_->isAntialiasAreas(); }

platform::BrushRef CPGLPattern::smoothBrush() const {
    switch (brushStyle_) {
    case BS_SOLID:
        return platform::createSolidBrush(getColor() & 0xFFFFFFu);
    case BS_HATCHED:
        return platform::createHatchBrush(hatchStyle_, 0);
    case BS_PATTERN:
        // The tile brush is the one made by createPatternBrush; while there is none, fillSmooth
        // leaves the area unfilled.
        return brush_;
    default:
        return nullptr;
    }
}

// Only the solid fill and the outline go through the smooth graphics; hatches and tiles are filled
// by the device. selectOwn matters for these two alone: when it is false they get an outline even
// if none was asked for.
HRESULT CPGLPattern::fillSmooth(CPDC* dc, std::span<const Point> points, bool selectOwn, bool outline) {
    startSmoothDrawing();
    const auto f = toF(points);
    SmoothGraphics g(dc->out());
    g.setLineCap(SmoothGraphics::LineCap::Round);
    g.setLineJoin(SmoothGraphics::LineJoin::Round);
    if (brushStyle_ == BS_SOLID) {
        g.fillPolygon(f, argbOf(getColor(), 255));
    } else if (auto brush = smoothBrush()) {
        // Hatches lie black on the colour; tiles are the pattern's own brush.
        const int saved = dc->saveDC();
        applyOrigin(dc);
        // Opaque mode paints the gaps between the hatch lines with the background colour. Without
        // it, whatever was drawn before would show through them.
        dc->setBkMode(platform::OPAQUE);
        dc->setBkColor(getColor());
        dc->selectObject(brush);
        dc->selectObject(platform::stockPen(platform::NULL_PEN));
        dc->polygon(points);
        // Puts back brush, pen, origin, background mode and background colour in one step, so that
        // nothing set above reaches the next drawing.
        dc->restoreDC(saved);
        if (!selectOwn) outline = true;
    }
    // A single point has no edge to draw, so it gets no outline.
    if (outline && points.size() > 1) g.drawPolygon(f, argbOf(getColor(), 255), 1.0f);
    // g still exists here and goes only at the end of the function. With paired calls the count
    // falls from 2 to 1 and not to 0, so the activation is still on at that moment.
    stopSmoothDrawing();
    return base::S_OK;
}

HRESULT CPGLPattern::drawPolygon(CPDC* dc, const Point* points, std::int32_t count, bool selectOwn) {
    // Nothing to draw counts as success, unlike in the rectangle and ellipse calls, which answer
    // E_POINTER for null.
    if (!dc || !points || count <= 0) return base::S_OK;
    const std::span<const Point> span(points, static_cast<std::size_t>(count));
    if (smooth()) return fillSmooth(dc, span, selectOwn, false);
    platform::PenRef pen;
    if (brushStyle_ == BS_SOLID) {
        // A hairline of the fill's own colour, so that neighbouring areas meet without a gap.
        pen = platform::createPen(platform::PS_SOLID, 0, getColor());
    } else {
        applyOrigin(dc);
    }
    platform::BrushRef oldBrush;
    platform::PenRef oldPen;
    // With selectOwn false the brush and pen already in the context do the drawing, though the
    // brush origin has been moved all the same. With selectOwn true but no brush made yet, the
    // brush of the context is used too.
    if (selectOwn) {
        if (brush_) oldBrush = dc->selectObject(brush_);
        oldPen = dc->selectObject(pen ? pen : platform::stockPen(platform::NULL_PEN));
    }
    const bool ok = dc->polygon(span);
    if (selectOwn) {
        if (oldBrush) dc->selectObject(oldBrush);
        // The hairline pen is a local, so it has to leave the context before the function returns.
        if (oldPen) dc->selectObject(oldPen);
    }
    return ok ? base::S_OK : base::E_FAIL;
}

HRESULT CPGLPattern::drawPolyPolygon(CPDC* dc, const Point* points, const std::int32_t* counts, std::int32_t rings,
                                     bool selectOwn, const platform::PenRef* pen) {
    if (!dc || !points || !counts || rings <= 0) return base::S_OK;
    std::size_t total = 0;
    // The rings lie end to end in points: counts of 4 and 3 give a total of 7, and the second ring
    // starts at points + 4.
    for (std::int32_t i = 0; i < rings; ++i) total += static_cast<std::size_t>(std::max(counts[i], 0));
    const std::span<const Point> all(points, total);
    if (brushStyle_ != BS_SOLID) applyOrigin(dc);
    platform::BrushRef oldBrush;
    if (selectOwn && brush_) oldBrush = dc->selectObject(brush_);
    // A null pointer and an empty PenRef both mean no frame. The pen is selected even when
    // selectOwn is false, since selectOwn governs only the brush here.
    auto oldPen = dc->selectObject(pen && *pen ? *pen : platform::stockPen(platform::NULL_PEN));
    HRESULT result = base::S_OK;
    // Rings filled one at a time cannot cut holes: an inner ring is painted over the outer one.
    // The polyPolygon call further down gets all rings at once, so the fill mode of the context
    // decides what lies inside.
    if (!drawingTraits().smoothDrawing) {
        // The device fills ring by ring and stops at the first that fails.
        const Point* p = points;
        for (std::int32_t i = 0; i < rings && base::succeeded(result); ++i) {
            if (!dc->polygon(std::span<const Point>(p, static_cast<std::size_t>(counts[i])))) result = base::E_FAIL;
            p += counts[i];
        }
    } else if (rings == 1) {
        dc->polygon(all);
    } else if (!dc->polyPolygon(all, std::span<const std::int32_t>(counts, static_cast<std::size_t>(rings)))) {
        result = base::E_FAIL;
    }
    if (oldBrush) dc->selectObject(oldBrush);
    if (oldPen) dc->selectObject(oldPen);
    // The fill above came from the device. In smooth mode a one-pixel outline of the same colour
    // then goes round each ring, drawn by the smooth graphics.
    if (smooth()) {
        startSmoothDrawing();
        SmoothGraphics g(dc->out());
        g.setLineCap(SmoothGraphics::LineCap::Round);
        g.setLineJoin(SmoothGraphics::LineJoin::Round);
        const Point* p = points;
        for (std::int32_t i = 0; i < rings; ++i) {
            const auto f = toF(std::span<const Point>(p, static_cast<std::size_t>(counts[i])));
            g.drawPolygon(f, argbOf(getColor(), 255), 1.0f);
            p += counts[i];
        }
        stopSmoothDrawing();
    }
    return result;
}

namespace {

// The frame around the device shapes: no pen, the given brush, one call of draw, then both put
// back. An empty brush leaves the one in the context at work. The outcome of draw is not passed
// on, so the answer is always S_OK.
template <class F>
HRESULT withOwnBrush(CPDC* dc, const platform::BrushRef& brush, std::int32_t brushStyle, F draw) {
    if (brushStyle != BS_SOLID) applyOrigin(dc);
    auto oldPen = dc->selectObject(platform::stockPen(platform::NULL_PEN));
    platform::BrushRef oldBrush;
    if (brush) oldBrush = dc->selectObject(brush);
    draw();
    if (oldBrush) dc->selectObject(oldBrush);
    if (oldPen) dc->selectObject(oldPen);
    return base::S_OK;
}

}  // namespace

HRESULT CPGLPattern::drawEllipse(CPDC* dc, const Rect* rect) {
    if (!dc || !rect) return base::E_POINTER;
    // Hatches and tiles go to the device even when areas are smooth, since fillEllipse of the
    // smooth graphics is given only a colour.
    if (smooth() && brushStyle_ == BS_SOLID) {
        startSmoothDrawing();
        SmoothGraphics g(dc->out());
        g.fillEllipse({float(rect->left), float(rect->top), float(rect->width()), float(rect->height())},
                      argbOf(getColor(), 255));
        stopSmoothDrawing();
        return base::S_OK;
    }
    return withOwnBrush(dc, brush_, brushStyle_, [&] { dc->ellipse(*rect); });
}

HRESULT CPGLPattern::drawRectangle(CPDC* dc, const Rect* rect) {
    if (!dc || !rect) return base::E_POINTER;
    if (smooth()) {
        // The device rectangle leaves out its right and bottom edges, while the outline of a
        // polygon covers its corner points, hence the minus one. A rectangle from 0, 0 to 10, 5
        // gives the corners (0, 0), (9, 0), (9, 4) and (0, 4), which span 10 by 5 pixels.
        const Point corners[4] = {{rect->left, rect->top},
                                  {rect->right - 1, rect->top},
                                  {rect->right - 1, rect->bottom - 1},
                                  {rect->left, rect->bottom - 1}};
        return fillSmooth(dc, corners, false, true);
    }
    return withOwnBrush(dc, brush_, brushStyle_, [&] { dc->rectangle(*rect); });
}

HRESULT CPGLPattern::drawRoundRect(CPDC* dc, const Rect* rect, std::int32_t corner) {
    if (!dc || !rect) return base::E_POINTER;
    // Smooth drawing takes the plain rectangle, and corner has no effect there.
    if (smooth()) return drawRectangle(dc, rect);
    return withOwnBrush(dc, brush_, brushStyle_, [&] { dc->roundRect(*rect, corner, corner); });
}

HRESULT CPGLPattern::drawRoundRectFramed(CPDC* dc, const Rect* rect, std::int32_t corner, CPGLLineStyle* frame) {
    const HRESULT hr = drawRoundRect(dc, rect, corner);
    // The frame is optional and is drawn after the fill so that the fill does not cover it. A fill
    // that fails ends the call without a frame.
    if (base::failed(hr) || !frame) return hr;
    return frame->drawRoundRect(dc, rect, corner);
}

// ---- CPGLPatternTransparent

CPGLPatternTransparent::CPGLPatternTransparent(CPGL* library, const CPXMLTag* element) : CPGLPattern(library, element) {
    // Zero before reading, so an element without a readable alpha gives a fully transparent area.
    // The low byte of the value is kept: 255 stays 255.
    alpha_ = 0;
    const CPXMLTag* features = featuresOf(element);
    for (const CPXMLTag* c = features ? features->getFirstChild() : nullptr; c; c = c->getNextSibling())
        if (glxml::nameOf(c) == u"alpha") alpha_ = static_cast<std::uint8_t>(valueDec(c).value_or(alpha_) & 0xFF);
    prepared_ = false;
    // Has to follow the base constructor, which stored GL_CLASS_PATTERN; writeXML needs this
    // number to open a transpArea element.
    setGLClass(GL_CLASS_PATTRANSP);
}

CPGLObject* CPGLPatternTransparent::clone(CPGL* library) const {
    auto* copy = new CPGLPatternTransparent(library, getId(), getName(), getDescription(), getColorIndex());
    copy->copyBase(*this);
    copy->alpha_ = alpha_;
    copy->setLibrary(library);
    return copy;
}

HRESULT CPGLPatternTransparent::serialize(CPArchive& archive) {
    if (const base::HRESULT step = CPGLPattern::serialize(archive); base::failed(step)) return step;
    if (archive.isStoring()) {
        // The opacity takes one byte after the whole base part, and both directions must keep it
        // there.
        archive << alpha_;
    } else {
        archive >> alpha_;
        // Loaded values count as not prepared until create runs again.
        prepared_ = false;
    }
    return base::S_OK;
}

void CPGLPatternTransparent::writeXML(CPXMLTag* parent) {
    CPXMLTag* element = getGLClass() == GL_CLASS_PATTRANSP ? appendElement(parent, u"transpArea") : parent;
    CPXMLTag* features = nullptr;
    // The base part fills in the features element and hands it back, so that alpha lands beside
    // the other features, where the constructor looks for it.
    writePatternContent(element, &features);
    glxml::appendValue(features, u"alpha", alpha_);
}

HRESULT CPGLPatternTransparent::create(CPDC* dc) {
    // The base runs first, so a brush style outside the three known ones fails here as well and
    // prepared_ is not set.
    const HRESULT hr = CPGLPattern::create(dc);
    if (base::failed(hr)) return hr;
    return createSolidBrush(getColorIndex());
}

// Makes no brush: the colour and the opacity are enough, and drawPolygon builds what it needs on
// each call. The flag records that the object is ready.
HRESULT CPGLPatternTransparent::createSolidBrush(std::uint16_t colourIndex) {
    setColorIndex(colourIndex);
    prepared_ = true;
    setInvalid(false);
    return base::S_OK;
}

HRESULT CPGLPatternTransparent::drawPolygon(CPDC* dc, const Point* points, std::int32_t count, bool selectOwn) {
    if (!dc || !points || count <= 0) return base::S_OK;
    const std::span<const Point> span(points, static_cast<std::size_t>(count));
    // A palette device gets an opaque fill, with the opacity left out. The brush lives only for
    // this call, so the old one has to be put back before the return.
    if (dc->isPaletteDevice()) {
        auto brush = platform::createSolidBrush(getColor() & 0xFFFFFFu);
        platform::BrushRef oldBrush;
        platform::PenRef oldPen;
        if (selectOwn) {
            oldBrush = dc->selectObject(brush);
            oldPen = dc->selectObject(platform::stockPen(platform::NULL_PEN));
        }
        dc->polygon(span);
        if (oldBrush) dc->selectObject(oldBrush);
        if (oldPen) dc->selectObject(oldPen);
        return base::S_OK;
    }
    if (!drawingTraits().smoothDrawing) return base::S_OK;  // the device draws it on palette screens only
    startSmoothDrawing();
    // points_ is a buffer kept between calls that grows but does not shrink here. After an area of
    // 100 points, one of 5 points uses only the first 5 entries, so the fill must be given
    // span.size() and not the size of the buffer.
    points_.resize(std::max(points_.size(), span.size()));
    for (std::size_t i = 0; i < span.size(); ++i) points_[i] = {float(span[i].x), float(span[i].y)};
    SmoothGraphics g(dc->out());
    // With smooth edges, neighbouring transparent areas would both blend into the pixels along
    // their common edge, and a line could show there.
    g.setAntialias(false);
    g.fillPolygon(std::span<const PointF>(points_.data(), span.size()), argbOf(getColor(), alpha_));
    stopSmoothDrawing();
    return base::S_OK;
}

// Fills each ring as an area of its own, so an inner ring cuts no hole. A ring that fails does not
// stop those after it, and the answer is always S_OK.
HRESULT CPGLPattern::drawRingsApart(CPDC* dc, const Point* points, const std::int32_t* counts, std::int32_t rings,
                                    bool selectOwn) {
    if (!points || !counts) return base::S_OK;
    const Point* p = points;
    for (std::int32_t i = 0; i < rings; ++i) {
        base::ignoreResult(drawPolygon(dc, p, counts[i], selectOwn), kRedrawnNextFrame);
        p += counts[i];
    }
    return base::S_OK;
}

HRESULT CPGLPatternTransparent::drawPolyPolygon(CPDC* dc, const Point* points, const std::int32_t* counts,
                                                std::int32_t rings, bool selectOwn, const platform::PenRef*) {
    // The pen of the caller is not used. Where rings overlap, each one blends its colour again.
    return drawRingsApart(dc, points, counts, rings, selectOwn);
}

HRESULT CPGLPatternTransparent::drawRectangle(CPDC* dc, const Rect* rect) {
    if (!dc || !rect) return base::E_POINTER;
    if (dc->isPaletteDevice()) {
        // On a palette device only a black frame is drawn; the empty brush leaves the inside as it
        // was.
        auto oldBrush = dc->selectObject(platform::stockBrush(platform::NULL_BRUSH));
        auto oldPen = dc->selectObject(platform::stockPen(platform::BLACK_PEN));
        dc->rectangle(*rect);
        dc->selectObject(oldBrush);
        dc->selectObject(oldPen);
        return base::S_OK;
    }
    if (!drawingTraits().smoothDrawing) return base::S_OK;
    startSmoothDrawing();
    SmoothGraphics g(dc->out());
    g.setAntialias(false);
    // Full width and height, with no minus one as in the outlined rectangles: a fill without an
    // outline covers just this size.
    g.fillRectangle({float(rect->left), float(rect->top), float(rect->width()), float(rect->height())},
                    argbOf(getColor(), alpha_));
    stopSmoothDrawing();
    return base::S_OK;
}

HRESULT CPGLPatternTransparent::drawEllipse(CPDC* dc, const Rect* rect) {
    if (!dc || !rect) return base::E_POINTER;
    if (dc->isPaletteDevice()) {
        auto oldBrush = dc->selectObject(platform::stockBrush(platform::NULL_BRUSH));
        auto oldPen = dc->selectObject(platform::stockPen(platform::BLACK_PEN));
        dc->ellipse(*rect);
        dc->selectObject(oldBrush);
        dc->selectObject(oldPen);
        return base::S_OK;
    }
    if (!drawingTraits().smoothDrawing) {
        // Without smooth graphics the blender of the library does the work, so an object with no
        // library fails here. The blender is given the size of the device in pixels before it
        // draws.
        if (!library_) return base::E_FAIL;
        CPGLAlphaBlend& blender = library_->getAlphaBlend();
        blender.growExtent(dc->getDeviceCaps(platform::HORZRES), dc->getDeviceCaps(platform::VERTRES));
        return blender.fillEllipse(dc, *rect, getColor(), alpha_);
    }
    startSmoothDrawing();
    SmoothGraphics g(dc->out());
    // Polygons and rectangles of this class switch smoothing off; the ellipse follows the setting
    // of the library.
    g.setAntialias(smooth());
    g.fillEllipse({float(rect->left), float(rect->top), float(rect->width()), float(rect->height())},
                  argbOf(getColor(), alpha_));
    stopSmoothDrawing();
    return base::S_OK;
}

// ---- CPGLPatternWithAntialiasing

CPGLPatternWithAntialiasing::CPGLPatternWithAntialiasing(CPGL* library, const CPXMLTag* element)
    : CPGLPattern(library, element) {
    setGLClass(kGLClassPatternAntialias);
}

CPGLObject* CPGLPatternWithAntialiasing::clone(CPGL* library) const { return copyFor(*this, library); }

HRESULT CPGLPatternWithAntialiasing::serialize(CPArchive& archive) {
    if (const base::HRESULT step = CPGLPattern::serialize(archive); base::failed(step)) return step;
    // The base load has overwritten the GL class with the stored number. This puts the number of
    // the type back, so that writeXML opens an antialiasArea element.
    if (archive.isLoading()) setGLClass(kGLClassPatternAntialias);
    return base::S_OK;
}

void CPGLPatternWithAntialiasing::writeXML(CPXMLTag* parent) {
    CPXMLTag* element = getGLClass() == kGLClassPatternAntialias ? appendElement(parent, u"antialiasArea") : parent;
    writePatternContent(element, nullptr);
}

HRESULT CPGLPatternWithAntialiasing::drawPolygon(CPDC* dc, const Point* points, std::int32_t count, bool selectOwn) {
    if (!dc || !points || count <= 0) return base::S_OK;
    // The traits alone decide here; smooth() is not asked, so the area is smooth even when the
    // library does not ask for smooth areas.
    if (!drawingTraits().smoothDrawing) return CPGLPattern::drawPolygon(dc, points, count, selectOwn);
    return fillSmooth(dc, std::span<const Point>(points, static_cast<std::size_t>(count)), selectOwn, false);
}

HRESULT CPGLPatternWithAntialiasing::drawPolyPolygon(CPDC* dc, const Point* points, const std::int32_t* counts,
                                                     std::int32_t rings, bool selectOwn, const platform::PenRef*) {
    return drawRingsApart(dc, points, counts, rings, selectOwn);
}

// The smooth path needs only the colour, so it works without a brush from create; the device path
// of the base uses brush_.
HRESULT CPGLPatternWithAntialiasing::drawEllipse(CPDC* dc, const Rect* rect) {
    if (!dc || !rect) return base::E_POINTER;
    if (!drawingTraits().smoothDrawing) return CPGLPattern::drawEllipse(dc, rect);
    startSmoothDrawing();
    SmoothGraphics g(dc->out());
    const platform::RectF r{float(rect->left), float(rect->top), float(rect->width()), float(rect->height())};
    g.fillEllipse(r, argbOf(getColor(), 255));
    g.drawEllipse(r, argbOf(getColor(), 255), 1.0f);
    stopSmoothDrawing();
    return base::S_OK;
}

HRESULT CPGLPatternWithAntialiasing::drawRectangle(CPDC* dc, const Rect* rect) {
    if (!dc || !rect) return base::E_POINTER;
    if (!drawingTraits().smoothDrawing) return CPGLPattern::drawRectangle(dc, rect);
    // One less on the right and at the bottom for the same reason as in
    // CPGLPattern::drawRectangle: the outline covers the corner points themselves.
    const Point corners[4] = {{rect->left, rect->top},
                              {rect->right - 1, rect->top},
                              {rect->right - 1, rect->bottom - 1},
                              {rect->left, rect->bottom - 1}};
    // The outline is asked for outright, so the rectangle gets its one-pixel edge with every brush
    // style.
    return fillSmooth(dc, corners, false, true);
}

// No test for null here, because both paths make it before they draw. As in the base, the smooth
// path draws square corners.
HRESULT CPGLPatternWithAntialiasing::drawRoundRect(CPDC* dc, const Rect* rect, std::int32_t corner) {
    if (!drawingTraits().smoothDrawing) return CPGLPattern::drawRoundRect(dc, rect, corner);
    return drawRectangle(dc, rect);
}

}  // namespace styling
