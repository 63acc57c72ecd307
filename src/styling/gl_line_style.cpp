/*
 * Draws lines, polylines, ellipses and rounded rectangles in several line styles, and loads and
 * saves those styles through a binary archive and XML. Widths are kept in himetric units and
 * converted to pixels against the device context in use, while the points handed to the drawing
 * methods are used as they come. Creating a stroke turns its style, width and colour into pens.
 * The drawing methods then choose between those pens and SmoothGraphics, depending on the device's
 * drawing traits, the library's antialias setting and the dash style. The transparent style keeps
 * no pen and works out its drawing afresh per call.
 */
#include "styling/gl_line_style.h"

#include "platform/gfx/smooth_graphics.h"
#include "styling/draw_result.h"
#include "styling/drawing_traits.h"
#include "styling/gl.h"
#include "styling/gl_color.h"
#include "styling/gl_xml.h"

#include <cmath>

namespace styling {

using base::CPArchive;
using base::CPXMLTag;
using platform::PointF;
using platform::SmoothGraphics;

// ---- CPGLLineStyle

CPGLLineStyle::CPGLLineStyle(CPGL* library, const CPXMLTag* element) : CPGLObject(library, element) {
    // Missing or unreadable values leave the member defaults in place, because value_or falls back
    // to the current field. An element without a features child is accepted too: the loop then has
    // nothing to visit.
    readNameFrom(element);
    const CPXMLTag* features = featuresOf(element);
    for (const CPXMLTag* c = features ? features->getFirstChild() : nullptr; c; c = c->getNextSibling()) {
        const auto name = glxml::nameOf(c);
        if (name == u"width")
            width_ = static_cast<std::int32_t>(valueInt(c).value_or(width_));
        else if (name == u"delta")
            delta_ = static_cast<std::int32_t>(valueInt(c).value_or(delta_));
    }
    // Constructors run from base to derived, so a derived style overwrites this class id with its
    // own afterwards. elementFor later relies on the final value.
    setGLClass(GL_CLASS_LINE);
}

// Width and delta follow the base object's data in the stream. Derived styles call this before
// handling their own fields, so the order here is part of the stored format and has to match
// between storing and loading.
HRESULT CPGLLineStyle::serialize(CPArchive& archive) {
    if (const base::HRESULT step = CPGLObject::serialize(archive); base::failed(step)) return step;
    if (archive.isStoring()) {
        archive << width_ << delta_;
    } else {
        archive >> width_ >> delta_;
    }
    return base::S_OK;
}

// Creates a new tag when the object's class is exactly ownClass. Otherwise the given tag is used
// as it is, so the content lands directly in an element that has been opened already.
CPXMLTag* CPGLLineStyle::elementFor(CPXMLTag* parent, std::int32_t ownClass, std::u16string_view name) {
    return getGLClass() == ownClass ? appendElement(parent, name) : parent;
}

// Returns the features tag so that derived styles can append their own values next to width and
// delta, which is where their constructors look for them.
CPXMLTag* CPGLLineStyle::writeLineContent(CPXMLTag* element) {
    CPGLObject::writeXML(element);
    CPXMLTag* features = glxml::appendTag(element, u"features");
    glxml::appendValue(features, u"width", width_);
    glxml::appendValue(features, u"delta", delta_);
    return features;
}

void CPGLLineStyle::writeXML(CPXMLTag* parent) { writeLineContent(elementFor(parent, GL_CLASS_LINE, u"line")); }

// Goes through drawPolyline with two points, so the line gets the look of the concrete style,
// without flat ends or an arrow.
HRESULT CPGLLineStyle::drawSegment(CPDC* dc, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                                   bool selectPen) {
    const Point points[2] = {{x1, y1}, {x2, y2}};
    return drawPolyline(dc, points, 2, selectPen, false, 0, false);
}

// Finds where the two infinite lines cross, since t is not limited to the stretch between the
// points. For a from (0,0) to (10,0) and b from (4,-5) to (4,5), m is 100 and t is 0.4, giving
// (4,0). The points come in by value, so out may refer to one of the variables passed as input;
// offsetPolyline depends on this.
HRESULT intersectLines(Point a1, Point a2, Point b1, Point b2, Point& out) {
    const double m = double(a2.x - a1.x) * (b2.y - b1.y) - double(a2.y - a1.y) * (b2.x - b1.x);
    // m is the cross product of the two directions. It is zero for parallel lines and for a line
    // whose two points coincide, and dividing by it would then give no usable point. out is left
    // untouched in that case.
    if (std::fabs(m) <= 0.0001) return base::E_FAIL;
    const double t = (double(b2.y - b1.y) * (b1.x - a1.x) - double(b2.x - b1.x) * (b1.y - a1.y)) / m;
    out.x = static_cast<std::int32_t>(a1.x + (a2.x - a1.x) * t);
    out.y = static_cast<std::int32_t>(a1.y + (a2.y - a1.y) * t);
    return base::S_OK;
}

// Builds a line parallel to the input at the given himetric distance. Each kept segment is shifted
// along its normal, and neighbouring shifted segments are joined where they cross. With a distance
// of 5 pixels, (0,0) (100,0) (100,100) becomes (0,5) (95,5) (95,100). A negative offset moves to
// the other side. The result can have fewer points than the input but not more, so out needs room
// for count points.
HRESULT CPGLLineStyle::offsetPolyline(CPDC* dc, const Point* in, Point* out, std::int32_t count, std::int32_t offset,
                                      std::int32_t* outCount) {
    if (count <= 0) return base::S_OK;
    const std::int32_t c = dc->himetricToPixels(offset);
    if (count == 1 || c == 0) {
        std::copy(in, in + count, out);
        return base::S_OK;
    }
    // q is the last input point kept, r the next one to look at, and n the number of output points
    // so far, counting the start point that is written along with the first segment.
    std::int32_t q = 0, n = 1, r = 1;
    // Squared distances are compared in 64 bits, which avoids a square root per point and overflow
    // in the products.
    const std::int64_t c2 = std::int64_t{c} * c;
    while (r < count) {
        std::int32_t next = r;
        // Skips points closer to q than the offset distance, as such short segments would make the
        // shifted corners jump about. The loop stops at the last point, so the end of the line is
        // kept however close it lies.
        while (next < count - 1) {
            const std::int64_t dx = in[next].x - in[q].x, dy = in[next].y - in[q].y;
            if (dx * dx + dy * dy >= c2) break;
            ++next;
        }
        ++n;
        const std::int32_t dx = in[next].x - in[q].x, dy = in[next].y - in[q].y;
        auto len = static_cast<std::int32_t>(std::sqrt(double(dx) * dx + double(dy) * dy));
        // Coinciding points give a length of zero, which would be the divisor in both mulDiv calls
        // below.
        if (len == 0) len = 1;
        // The normal is the direction (dx, dy) turned by a quarter and scaled to c pixels: for a
        // segment (100, 0) and c = 5 it is (0, 5).
        const std::int32_t nx = -mulDiv(dy, c, len), ny = mulDiv(dx, c, len);
        // This end point is provisional. If another segment follows, the next pass replaces it
        // with the corner where both shifted segments meet.
        out[n - 1] = {in[next].x + nx, in[next].y + ny};
        const Point base{in[q].x + nx, in[q].y + ny};
        if (n == 2) {
            out[0] = base;
        } else if (base::failed(intersectLines(out[n - 3], out[n - 2], base, out[n - 1], out[n - 2]))) {
            // The shifted segments run parallel, so there is no crossing to use as the corner, and
            // the start of the new segment takes its place.
            out[n - 2] = base;
        }
        q = next;
        r = next + 1;
    }
    if (outCount) *outCount = n;
    return base::S_OK;
}

// ---- CPGLLSStroke

CPGLLSStroke::CPGLLSStroke(CPGL* library, const CPXMLTag* element) : CPGLLineStyle(library, element) {
    const CPXMLTag* features = featuresOf(element);
    std::int32_t borderId = 0;
    for (const CPXMLTag* c = features ? features->getFirstChild() : nullptr; c; c = c->getNextSibling()) {
        const auto name = glxml::nameOf(c);
        if (name == u"penStyle")
            penStyle_ = static_cast<std::int32_t>(valueInt(c).value_or(penStyle_));
        else if (name == u"withBorder")
            withBorder_ = valueInt(c).value_or(withBorder_) != 0;
        else if (name == u"borderColor")
            borderId = static_cast<std::int32_t>(valueInt(c).value_or(0) & 0xFFFF);
    }
    // Zero stands for no border colour, matching what writeStrokeContent writes when there is
    // none, so it is not looked up. The value was cut to 16 bits on reading to fit the colour
    // index.
    if (borderId != 0) setBorderColorIndex(static_cast<std::uint16_t>(borderId));
    setGLClass(GL_CLASS_LSTROKE);
}

// The pens are left out on purpose of the copied members: a copy starts without them and has to be
// created for a device context before it can draw with its own pen.
CPGLLSStroke::CPGLLSStroke(const CPGLLSStroke& other)
    : CPGLLineStyle(other),
      penStyle_(other.penStyle_),
      withBorder_(other.withBorder_),
      borderColour_(other.borderColour_),
      pixelWidth_(other.pixelWidth_) {}

CPGLObject* CPGLLSStroke::clone(CPGL* library) const { return copyFor(*this, library); }

HRESULT CPGLLSStroke::serialize(CPArchive& archive) {
    if (const base::HRESULT step = CPGLLineStyle::serialize(archive); base::failed(step)) return step;
    if (archive.isStoring()) {
        archive << penStyle_ << withBorder_;
        // The border colour is in the stream only when the border flag is set, so loading has to
        // read the flag first to know whether an id follows.
        if (withBorder_) archive << std::int32_t{getBorderColorIndex()};
        return base::S_OK;
    }
    // The pens were made from the values about to be replaced. Dropping them makes the next create
    // build new ones instead of reporting that they exist.
    pen_.reset();
    flatPen_.reset();
    borderColour_ = nullptr;
    archive >> penStyle_ >> withBorder_;
    if (withBorder_) {
        std::int32_t id = 0;
        archive >> id;
        if (id != 0) setBorderColorIndex(static_cast<std::uint16_t>(id));
    }
    setGLClass(GL_CLASS_LSTROKE);
    return base::S_OK;
}

void CPGLLSStroke::writeStrokeContent(CPXMLTag* element) {
    CPXMLTag* features = writeLineContent(element);
    glxml::appendValue(features, u"penStyle", penStyle_);
    glxml::appendValue(features, u"withBorder", withBorder_ ? 1 : 0);
    glxml::appendValue(features, u"borderColor", withBorder_ && borderColour_ ? borderColour_->getId() : 0);
}

void CPGLLSStroke::writeXML(CPXMLTag* parent) { writeStrokeContent(elementFor(parent, GL_CLASS_LSTROKE, u"stroke")); }

// Switching the border off forgets its colour, so switching it on again starts from black. A
// colour set beforehand is kept when the border is turned on.
void CPGLLSStroke::setBorder(bool on) {
    if (on == withBorder_) return;
    withBorder_ = on;
    if (on && !borderColour_) borderColour_ = CPGLColor::fromId(kColorBlack);
    if (!on) borderColour_ = nullptr;
}

void CPGLLSStroke::setBorderColorIndex(std::uint16_t index) { borderColour_ = CPGLColor::fromId(index); }

std::uint16_t CPGLLSStroke::getBorderColorIndex() const { return borderColour_ ? borderColour_->getId() : 0; }

// An existing pen is kept and reported, so a changed width or colour reaches the pen only after
// release, or through createWith, which rebuilds it.
HRESULT CPGLLSStroke::create(CPDC* dc) {
    if (pen_) return kGLAlreadyCreated;
    return createPens(penStyle_, getWidth(), getDelta(), getColorIndex(), dc);
}

HRESULT CPGLLSStroke::release() {
    pen_.reset();
    flatPen_.reset();
    return base::S_OK;
}

// Makes the pens for a width and colour other than the stored ones. The pixel width and colour
// index of the object follow the arguments, but the stored himetric width does not, and the smooth
// path draws with the stored one.
HRESULT CPGLLSStroke::createWith(std::int32_t width, std::int32_t delta, std::uint16_t colourIndex, CPDC* dc) {
    if (penStyle_ == -1) return base::E_FAIL;
    return createPens(penStyle_, width, delta, colourIndex, dc);
}

HRESULT CPGLLSStroke::createPens(std::int32_t penStyle, std::int32_t width, std::int32_t delta,
                                 std::uint16_t colourIndex, CPDC* dc) {
    setColorIndex(kColorNone);
    if (pen_) base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
    const std::int32_t w = dc->himetricToPixels(width);
    // The index has to be set before the pens are made, because getColor supplies their colour.
    setColorIndex(colourIndex);
    // Styles 0 (solid) to 4 (dash-dot-dot) are accepted. On refusal the object is marked invalid
    // and has no main pen, as the old one was released above.
    if (penStyle < 0 || penStyle > static_cast<std::int32_t>(platform::PS_DASHDOTDOT)) {
        setInvalid(true);
        return base::fromWin32(platform::ERROR_INVALID_PARAMETER);
    }
    const auto style = static_cast<std::uint32_t>(penStyle);
    pen_ = platform::createPen(style, w, getColor());
    // The device makes the plain pen only.
    if (drawingTraits().smoothDrawing)
        flatPen_ = platform::createPen(style | platform::PS_GEOMETRIC | platform::PS_ENDCAP_FLAT, w, getColor());
    if (!pen_) {
        setInvalid(true);
        return base::fromWin32(platform::ERROR_INVALID_PARAMETER);
    }
    setInvalid(false);
    setColorIndex(colourIndex);
    setDelta(delta);
    pixelWidth_ = w;
    return base::S_OK;
}

namespace {

// Dash patterns in pen widths, by pen style.
std::span<const float> dashPattern(std::int32_t penStyle) {
    // Lengths alternate between drawn and gap, and the even number of entries keeps that
    // alternation in step when the pattern repeats. The arrays are static because the returned
    // span points into them. Solid and unknown styles give an empty span, which drawSmooth takes
    // as a line without dashes.
    static constexpr float kDash[] = {3, 1};
    static constexpr float kDot[] = {1, 1};
    static constexpr float kDashDot[] = {3, 1, 1, 1};
    static constexpr float kDashDotDot[] = {3, 1, 1, 1, 1, 1};
    switch (penStyle) {
    case 1:
        return kDash;
    case 2:
        return kDot;
    case 3:
        return kDashDot;
    case 4:
        return kDashDotDot;
    default:
        return {};
    }
}

// Cuts a polyline into its dashes: pattern lengths alternate drawn and gap, in pixels.
std::vector<std::vector<PointF>> cutDashes(std::span<const Point> points, std::span<const float> pattern, float unit) {
    // Needs a non-empty pattern and a unit above zero. With pattern {3, 1} and unit 2, a line from
    // 0 to 10 yields the dashes 0 to 6 and 8 to 10, the last one cut short by the end of the line.
    std::vector<std::vector<PointF>> dashes;
    if (points.size() < 2) return dashes;
    std::size_t part = 0;
    float left = pattern[0] * unit;
    bool drawn = true;
    std::vector<PointF> current{{float(points[0].x), float(points[0].y)}};
    // part, left and drawn carry over from one segment to the next, so the pattern runs on round
    // corners. A dash that spans a corner holds the corner as a point and is drawn as one bent
    // line.
    for (std::size_t i = 1; i < points.size(); ++i) {
        float x = float(points[i - 1].x), y = float(points[i - 1].y);
        const float ex = float(points[i].x), ey = float(points[i].y);
        float segment = std::hypot(ex - x, ey - y);
        while (segment > 0) {
            // Advances to whichever comes first, the end of the segment or the end of the current
            // dash or gap. One of the two remainders drops to exactly zero, which is what the
            // tests on segment and left wait for.
            const float step = std::min(segment, left);
            const float t = step / segment;
            x += (ex - x) * t;
            y += (ey - y) * t;
            segment -= step;
            left -= step;
            if (drawn) current.push_back({x, y});
            if (left <= 0) {
                if (drawn && current.size() > 1) dashes.push_back(current);
                current.clear();
                drawn = !drawn;
                part = (part + 1) % pattern.size();
                left = pattern[part] * unit;
                if (drawn) current.push_back({x, y});
            }
        }
    }
    // The line can end in the middle of a dash, which has not been stored yet. A lone point is
    // dropped, since it makes no line.
    if (drawn && current.size() > 1) dashes.push_back(current);
    return dashes;
}

std::vector<PointF> toF(std::span<const Point> points) {
    std::vector<PointF> out(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) out[i] = {float(points[i].x), float(points[i].y)};
    return out;
}

// An arrow head at the end of the last segment, as wide as four pen widths.
void drawArrowHead(SmoothGraphics& g, std::span<const Point> points, std::uint32_t argb, float width) {
    // Needs at least two points. The base of the head sits on the end point and the tip lies
    // beyond it: with width 3 and a segment from (0,0) to (10,0), the corners are (16,0), (10,6)
    // and (10,-6). A last segment of zero length has no direction and gets no head.
    const Point a = points[points.size() - 2], b = points.back();
    const float dx = float(b.x - a.x), dy = float(b.y - a.y);
    const float len = std::hypot(dx, dy);
    if (len <= 0) return;
    const float ux = dx / len, uy = dy / len, size = std::max(width, 1.0f) * 2;
    const PointF head[3] = {
        {b.x + ux * size, b.y + uy * size}, {b.x - uy * size, b.y + ux * size}, {b.x + uy * size, b.y - ux * size}};
    g.fillPolygon(head, argb);
}

}  // namespace

// Common drawing path for strokes that do not use the device pen. It takes width and colour from
// the object rather than from pen_, so it works without created pens. An arrow is drawn only when
// flat ends are not asked for.
HRESULT CPGLLSStroke::drawSmooth(CPDC* dc, std::span<const Point> points, bool flatEnds, bool arrowEnd, bool dashed,
                                 bool antialias) {
    startSmoothDrawing();
    SmoothGraphics g(dc->out());
    g.setAntialias(antialias);
    g.setLineJoin(SmoothGraphics::LineJoin::Round);
    g.setLineCap(flatEnds ? SmoothGraphics::LineCap::Flat : SmoothGraphics::LineCap::Round);
    const float width = float(dc->himetricToPixels(getWidth()));
    const std::uint32_t argb = argbOf(getColor(), 255);
    const auto pattern = dashed ? dashPattern(penStyle_) : std::span<const float>{};
    if (pattern.empty()) {
        const auto f = toF(points);
        g.drawLines(f, argb, width);
    } else {
        // Round caps would add half a pen width to both ends of a dash. In the dotted pattern {1,
        // 1} that would close the gaps completely.
        g.setLineCap(SmoothGraphics::LineCap::Flat);
        // A thin line can round to zero pixels. The dash unit is then raised to 1, because with
        // zero-length dashes cutDashes would not advance and its loop would not end.
        for (const auto& dash : cutDashes(points, pattern, std::max(width, 1.0f))) g.drawLines(dash, argb, width);
    }
    if (arrowEnd && !flatEnds) drawArrowHead(g, points, argb, width);
    stopSmoothDrawing();
    return base::S_OK;
}

// Fewer than two points count as success with nothing drawn. Dashed styles take the smooth path
// even with antialiasing off, provided the device supports smooth drawing; solid lines take it
// only when the library asks for antialiasing.
HRESULT CPGLLSStroke::drawPolyline(CPDC* dc, const Point* points, std::int32_t count, bool selectPen, bool flatEnds,
                                   std::int32_t, bool arrowEnd) {
    if (!dc || !points || count < 2) return base::S_OK;
    const std::span<const Point> span(points, static_cast<std::size_t>(count));
    const bool antialias = library_ && library_->isAntialiasLines();
    if (drawingTraits().smoothDrawing && (antialias || penStyle_ != 0))
        return drawSmooth(dc, span, flatEnds, arrowEnd, true, antialias);
    // The pen stays selected in dc after the call. With selectPen false the line is drawn with
    // whatever pen the caller has selected there.
    if (selectPen) {
        const platform::PenRef& pen = flatEnds && flatPen_ ? flatPen_ : pen_;
        if (pen) dc->selectObject(pen);
    }
    return dc->polyline(span) ? base::S_OK : base::E_FAIL;
}

// points holds the polylines back to back and counts their lengths: with counts {3, 2} the second
// one starts at points[3]. The smooth path draws them one by one as solid lines with round ends,
// whatever the dash style, and a failure in one does not stop the rest.
HRESULT CPGLLSStroke::drawPolyPolyline(CPDC* dc, const Point* points, const std::int32_t* counts,
                                       std::int32_t polylines, std::int32_t, bool selectPen, bool flatEnds,
                                       std::int32_t, bool useSmooth) {
    if (!dc || !points || !counts || polylines <= 0) return base::S_OK;
    if (drawingTraits().smoothDrawing && ((library_ && library_->isAntialiasLines()) || useSmooth)) {
        const Point* p = points;
        for (std::int32_t i = 0; i < polylines; ++i) {
            base::ignoreResult(drawSmooth(dc, std::span<const Point>(p, static_cast<std::size_t>(counts[i])), false,
                                          false, false, true),
                               kRedrawnNextFrame);
            p += counts[i];
        }
        return base::S_OK;
    }
    if (selectPen) {
        const platform::PenRef& pen = flatEnds && flatPen_ ? flatPen_ : pen_;
        if (pen) dc->selectObject(pen);
    }
    std::vector<std::uint32_t> sizes(counts, counts + polylines);
    std::size_t total = 0;
    for (auto s : sizes) total += s;
    return dc->polyPolyline(std::span<const Point>(points, total), sizes) ? base::S_OK : base::E_FAIL;
}

// Draws the outline only, as the null brush leaves the inside alone. Without a created pen the
// stock black pen is used. The previous pen and brush are put back afterwards, unlike in the
// polyline methods.
HRESULT CPGLLSStroke::drawRoundRect(CPDC* dc, const Rect* rect, std::int32_t corner) {
    if (!dc || !rect) return base::E_POINTER;
    auto oldPen = dc->selectObject(pen_ ? pen_ : platform::stockPen(platform::BLACK_PEN));
    auto oldBrush = dc->selectObject(platform::stockBrush(platform::NULL_BRUSH));
    dc->roundRect(*rect, corner, corner);
    dc->selectObject(oldPen);
    dc->selectObject(oldBrush);
    return base::S_OK;
}

// With antialiasing the outline comes from the object's width and colour and needs no pen;
// otherwise it is drawn like the rounded rectangle, with the stock black pen as fallback.
HRESULT CPGLLSStroke::drawEllipse(CPDC* dc, const Rect* rect) {
    if (!dc || !rect) return base::E_POINTER;
    if (drawingTraits().smoothDrawing && library_ && library_->isAntialiasLines()) {
        startSmoothDrawing();
        SmoothGraphics g(dc->out());
        g.drawEllipse({float(rect->left), float(rect->top), float(rect->width()), float(rect->height())},
                      argbOf(getColor(), 255), float(dc->himetricToPixels(getWidth())));
        stopSmoothDrawing();
        return base::S_OK;
    }
    auto oldPen = dc->selectObject(pen_ ? pen_ : platform::stockPen(platform::BLACK_PEN));
    auto oldBrush = dc->selectObject(platform::stockBrush(platform::NULL_BRUSH));
    dc->ellipse(*rect);
    dc->selectObject(oldPen);
    dc->selectObject(oldBrush);
    return base::S_OK;
}

// ---- CPGLLSStrokeEx

CPGLObject* CPGLLSStrokeEx::clone(CPGL* library) const {
    auto* copy = new CPGLLSStrokeEx(*this);
    copy->pen_.reset();
    copy->flatPen_.reset();
    // The copy belongs to the library it is cloned into, which may differ from the source's, and
    // drawing reads the antialias setting from there.
    copy->setLibrary(library);
    return copy;
}

// Rebuilds the pen even when one exists, where the plain stroke would report that it is already
// created.
HRESULT CPGLLSStrokeEx::create(CPDC* dc) { return createPens(penStyle_, getWidth(), getDelta(), getColorIndex(), dc); }

HRESULT CPGLLSStrokeEx::createPens(std::int32_t penStyle, std::int32_t width, std::int32_t delta,
                                   std::uint16_t colourIndex, CPDC* dc) {
    setColorIndex(kColorNone);
    if (pen_) base::ignoreResult(release(), "teardown: nothing is left to undo when letting go fails");
    setColorIndex(colourIndex);
    const std::int32_t w = dc->himetricToPixels(width);
    // Solid lines, widths that round to zero pixels and devices without smooth drawing gain
    // nothing from a geometric dashed pen, so the plain stroke makes their pens.
    if (penStyle == 0 || w == 0 || !drawingTraits().smoothDrawing)
        return CPGLLSStroke::createPens(penStyle, width, delta, colourIndex, dc);
    if (penStyle < 0 || penStyle > static_cast<std::int32_t>(platform::PS_DASHDOTDOT)) {
        setInvalid(true);
        return base::fromWin32(platform::ERROR_INVALID_PARAMETER);
    }
    // In GDI a plain dashed pen keeps its pattern only up to one pixel wide, while a geometric pen
    // keeps it at larger widths. No flat pen is made here, so a request for flat ends falls back
    // to this one.
    pen_ = platform::createPen(static_cast<std::uint32_t>(penStyle) | platform::PS_GEOMETRIC, w, getColor());
    if (!pen_) {
        setInvalid(true);
        return base::fromWin32(platform::ERROR_INVALID_PARAMETER);
    }
    setInvalid(false);
    pixelWidth_ = w;
    return base::S_OK;
}

// ---- CPGLLSStrokeWihAntialiasing

CPGLLSStrokeWihAntialiasing::CPGLLSStrokeWihAntialiasing(CPGL* library, const CPXMLTag* element)
    : CPGLLSStroke(library, element) {
    setGLClass(kGLClassStrokeAntialias);
}

CPGLObject* CPGLLSStrokeWihAntialiasing::clone(CPGL* library) const {
    auto* copy = new CPGLLSStrokeWihAntialiasing(*this);
    copy->pen_.reset();
    copy->flatPen_.reset();
    copy->setLibrary(library);
    return copy;
}

HRESULT CPGLLSStrokeWihAntialiasing::serialize(CPArchive& archive) {
    if (const base::HRESULT step = CPGLLSStroke::serialize(archive); base::failed(step)) return step;
    // Loading the stroke part has just set the plain stroke's class id. Without setting it again,
    // writeXML would no longer find its own class and would not open a strokeantialias tag.
    if (archive.isLoading()) setGLClass(kGLClassStrokeAntialias);
    return base::S_OK;
}

void CPGLLSStrokeWihAntialiasing::writeXML(CPXMLTag* parent) {
    writeStrokeContent(elementFor(parent, kGLClassStrokeAntialias, u"strokeantialias"));
}

// Antialiases whatever the library setting says, and draws solid without the dash pattern. Devices
// without smooth drawing get the ordinary polyline with the pen selected.
HRESULT CPGLLSStrokeWihAntialiasing::drawPolylineSmooth(CPDC* dc, const Point* points, std::int32_t count) {
    if (!dc || !points || count < 2) return base::S_OK;
    if (!drawingTraits().smoothDrawing) return CPGLLSStroke::drawPolyline(dc, points, count, true, false, 0, false);
    return drawSmooth(dc, std::span<const Point>(points, static_cast<std::size_t>(count)), false, false, false, true);
}

HRESULT CPGLLSStrokeWihAntialiasing::drawPolyPolylineSmooth(CPDC* dc, const Point* points, const std::int32_t* counts,
                                                            std::int32_t polylines) {
    // The last argument forces the smooth path where the device has one, independent of the
    // library's antialias setting.
    return CPGLLSStroke::drawPolyPolyline(dc, points, counts, polylines, 0, false, false, 0, true);
}

// ---- CPGLLSTransparent

CPGLLSTransparent::CPGLLSTransparent(CPGL* library, const CPXMLTag* element) : CPGLLineStyle(library, element) {
    // Without an alpha value in the XML the line stays at 0, fully transparent. Values are cut to
    // the low eight bits, so 255 stays opaque and 256 wraps to 0.
    alpha_ = 0;
    const CPXMLTag* features = featuresOf(element);
    for (const CPXMLTag* c = features ? features->getFirstChild() : nullptr; c; c = c->getNextSibling())
        if (glxml::nameOf(c) == u"alpha") alpha_ = static_cast<std::uint8_t>(valueDec(c).value_or(alpha_) & 0xFF);
    setGLClass(GL_CLASS_LSTRANSP);
}

// Builds a new object and copies the fields one by one. The prepared flag is not among them.
CPGLObject* CPGLLSTransparent::clone(CPGL* library) const {
    auto* copy = new CPGLLSTransparent(library, getId(), getName(), getDescription(), getColorIndex());
    copy->copyBase(*this);
    copy->setWidth(getWidth());
    copy->setDelta(getDelta());
    copy->alpha_ = alpha_;
    copy->pixelWidth_ = pixelWidth_;
    copy->setLibrary(library);
    return copy;
}

HRESULT CPGLLSTransparent::serialize(CPArchive& archive) {
    if (const base::HRESULT step = CPGLLineStyle::serialize(archive); base::failed(step)) return step;
    if (archive.isStoring()) {
        archive << std::int32_t{prepared_ ? 1 : 0} << alpha_ << pixelWidth_;
        return base::S_OK;
    }
    std::int32_t prepared = 0;
    archive >> prepared >> alpha_ >> pixelWidth_;
    prepared_ = prepared != 0;
    setGLClass(GL_CLASS_LSTRANSP);
    return base::S_OK;
}

void CPGLLSTransparent::writeXML(CPXMLTag* parent) {
    CPXMLTag* features = writeLineContent(elementFor(parent, GL_CLASS_LSTRANSP, u"transpLine"));
    glxml::appendValue(features, u"alpha", alpha_);
}

HRESULT CPGLLSTransparent::create(CPDC* dc) { return createWith(getWidth(), getDelta(), getColorIndex(), dc); }

// Makes no pen: it sets the colour, notes the pixel width and marks the style as prepared. The
// drawing methods convert the stored width again themselves, so a width passed here does not
// change what they draw.
HRESULT CPGLLSTransparent::createWith(std::int32_t width, std::int32_t, std::uint16_t colourIndex, CPDC* dc) {
    setColorIndex(kColorNone);
    setColorIndex(colourIndex);
    pixelWidth_ = float(dc->himetricToPixels(width));
    prepared_ = true;
    return base::S_OK;
}

// Picks one of three ways by device: an opaque line on palette devices, which cannot mix colours
// freely, software blending where smooth drawing is missing, and otherwise SmoothGraphics with
// alpha in the colour. Requests for flat ends or an arrow are ignored.
HRESULT CPGLLSTransparent::drawPolyline(CPDC* dc, const Point* points, std::int32_t count, bool, bool, std::int32_t,
                                        bool) {
    if (!dc || !points || count < 2) return base::S_OK;
    const std::int32_t w = dc->himetricToPixels(getWidth());
    const std::span<const Point> span(points, static_cast<std::size_t>(count));
    if (dc->isPaletteDevice()) {
        auto old = dc->selectObject(platform::createPen(platform::PS_SOLID, w, getColor()));
        dc->polyline(span);
        dc->selectObject(old);
        return base::S_OK;
    }
    if (!drawingTraits().smoothDrawing) {
        // The device blends the line in software over a copy of the target.
        if (!library_) return base::E_FAIL;
        CPGLAlphaBlend& blender = library_->getAlphaBlend();
        // The blender is grown to the full device resolution before it draws, so its working area
        // can cover a line anywhere on the screen.
        blender.growExtent(dc->getDeviceCaps(platform::HORZRES), dc->getDeviceCaps(platform::VERTRES));
        return blender.drawPolyline(dc, span, platform::PS_SOLID, w, getColor(), alpha_);
    }
    startSmoothDrawing();
    SmoothGraphics g(dc->out());
    g.setLineCap(SmoothGraphics::LineCap::Round);
    g.setLineJoin(SmoothGraphics::LineJoin::Round);
    g.setAntialias(library_ && library_->isAntialiasLines());
    const auto f = toF(span);
    g.drawLines(f, argbOf(getColor(), alpha_), float(w));
    stopSmoothDrawing();
    return base::S_OK;
}

HRESULT CPGLLSTransparent::drawPolyPolyline(CPDC* dc, const Point* points, const std::int32_t* counts,
                                            std::int32_t polylines, std::int32_t, bool, bool, std::int32_t, bool) {
    if (!dc || !points || !counts) return base::S_OK;
    if (dc->isPaletteDevice() || dc->isPrinting()) {
        // Printers and palette screens get the line opaque.
        std::vector<std::uint32_t> sizes(counts, counts + std::max(polylines, 0));
        std::size_t total = 0;
        for (auto s : sizes) total += s;
        auto old =
            dc->selectObject(platform::createPen(platform::PS_SOLID, dc->himetricToPixels(getWidth()), getColor()));
        dc->polyPolyline(std::span<const Point>(points, total), sizes);
        dc->selectObject(old);
        return base::S_OK;
    }
    // The polylines are blended one after another, so where two of them cross the colour is
    // applied twice and looks denser.
    const Point* p = points;
    for (std::int32_t i = 0; i < polylines; ++i) {
        base::ignoreResult(drawPolyline(dc, p, counts[i], false, false, 0, false), kRedrawnNextFrame);
        p += counts[i];
    }
    return base::S_OK;
}

HRESULT CPGLLSTransparent::drawRoundRect(CPDC* dc, const Rect* rect, std::int32_t corner) {
    if (!dc || !rect) return base::E_POINTER;
    // Transparent outlines are not offered here. The error tells the caller that nothing was
    // drawn, while palette devices and printers get an opaque outline.
    if (!dc->isPaletteDevice() && !dc->isPrinting()) return base::E_NOTIMPL;
    auto oldPen =
        dc->selectObject(platform::createPen(platform::PS_SOLID, dc->himetricToPixels(getWidth()), getColor()));
    auto oldBrush = dc->selectObject(platform::stockBrush(platform::NULL_BRUSH));
    const bool ok = dc->roundRect(*rect, corner, corner);
    dc->selectObject(oldPen);
    dc->selectObject(oldBrush);
    return ok ? base::S_OK : base::E_FAIL;
}

}  // namespace styling
