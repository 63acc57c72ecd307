/*
 * Draws one polyline as a stack of other line styles, each shifted sideways by its own distance.
 * Elements hold the id of a style and, once looked up in the library, a pointer to it; loading and
 * cloning fill in just the id. create resolves the pointers and must run before drawPolyline,
 * which skips unresolved elements. Since an element can itself be a complex style, busy_ marks a
 * style that is being worked on and breaks reference cycles. offsetMitred computes the shifted
 * points.
 */
#include "styling/gl_complex_line_style.h"

#include "styling/gl.h"
#include "styling/gl_xml.h"

#include <cmath>

namespace styling {

using base::CPXMLTag;

// Expects countAll first and the objectID and objectDelta values as its next siblings, as writeXML
// lays them out. The styles are not looked up here.
CPGLComplexLineStyle::CPGLComplexLineStyle(CPGL* library, const CPXMLTag* element) : CPGLLineStyle(library, element) {
    const CPXMLTag* features = featuresOf(element);
    for (const CPXMLTag* c = features ? features->getFirstChild() : nullptr; c; c = c->getNextSibling()) {
        if (glxml::nameOf(c) != u"countAll") continue;
        // The count sizes the element list before any element is read, so it is held between 0 and
        // 100000.
        const auto count = std::max<std::int64_t>(0, std::min<std::int64_t>(valueInt(c).value_or(0), 100000));
        elements_.assign(static_cast<std::size_t>(count), SPComplexElement{});
        for (SPComplexElement& e : elements_) {
            for (int k = 0; k < 2; ++k) {
                const CPXMLTag* next = c->getNextSibling();
                if (!next) break;
                const auto name = glxml::nameOf(next);
                if (name == u"objectID") {
                    e.id = static_cast<std::int32_t>(valueInt(next).value_or(0));
                } else if (name == u"objectDelta") {
                    e.delta = static_cast<std::int32_t>(valueInt(next).value_or(0));
                } else {
                    // Ends just this element. The cursor stays on the foreign tag, so the
                    // remaining elements stop there too and keep their defaults.
                    break;
                }
                c = next;
            }
        }
        break;
    }
    setGLClass(GL_CLASS_COMPLEXL);
}

void CPGLComplexLineStyle::writeXML(CPXMLTag* parent) {
    CPXMLTag* features = writeLineContent(elementFor(parent, GL_CLASS_COMPLEXL, u"complex"));
    glxml::appendValue(features, u"countAll", elementCount());
    for (const SPComplexElement& e : elements_) {
        glxml::appendValue(features, u"objectID", e.id);
        glxml::appendValue(features, u"objectDelta", e.delta);
    }
}

// Elements are copied without their object pointers, so the copy finds its styles by id in its own
// library rather than drawing with those of the source.
CPGLObject* CPGLComplexLineStyle::clone(CPGL* library) const {
    auto* copy = new CPGLComplexLineStyle(library, getId(), getName(), getDescription(), getColorIndex());
    copy->copyBase(*this);
    copy->setWidth(getWidth());
    copy->setDelta(getDelta());
    for (const SPComplexElement& e : elements_) copy->elements_.push_back({nullptr, e.delta, e.id});
    copy->setLibrary(library);
    return copy;
}

SPComplexElement& CPGLComplexLineStyle::addElement(CPGLLineStyle* object, std::int32_t delta) {
    elements_.push_back({object, delta, object ? object->getId() : 0});
    return elements_.back();
}

// Looks the style up on first request and keeps the pointer. An id that is unknown or not a line
// style gives null and is tried again on the next call; an index out of range throws.
CPGLLineStyle* CPGLComplexLineStyle::elementObjectAt(std::int32_t index) {
    SPComplexElement& e = elements_.at(index);
    if (!e.object && library_) {
        CPGLObject* found = nullptr;
        if (base::succeeded(library_->getObject(e.id, found))) e.object = dynamic_cast<CPGLLineStyle*>(found);
    }
    return e.object;
}

// If A contains B and B contains A, the inner call on A finds busy_ set and its error travels back
// through B. The first failure ends the loop, and elements created before it stay created.
HRESULT CPGLComplexLineStyle::create(CPDC* dc) {
    if (busy_) return kErrGLCyclicReference;
    busy_ = true;
    HRESULT result = base::S_OK;
    for (std::int32_t i = 0; i < elementCount() && base::succeeded(result); ++i) {
        SPComplexElement& e = elements_[i];
        if (!e.object) {
            CPGLObject* found = nullptr;
            result = library_ ? library_->getObject(e.id, found) : kErrGLNotFound;
            if (base::failed(result)) break;
            e.object = dynamic_cast<CPGLLineStyle*>(found);
            if (!e.object) {
                result = kErrGLNotFound;
                break;
            }
        }
        const HRESULT hr = e.object->create(dc);
        if (base::failed(hr)) result = hr;
    }
    // Reached on failure too, which is why the loop breaks instead of returning; a flag left set
    // would make each later call look like a cycle.
    busy_ = false;
    return base::failed(result) ? result : base::S_OK;
}

HRESULT CPGLComplexLineStyle::release() {
    // Meeting itself again counts as done here, not as an error, so releasing a cycle ends
    // quietly.
    if (busy_) return base::S_OK;
    busy_ = true;
    HRESULT result = base::S_OK;
    for (SPComplexElement& e : elements_) {
        if (!e.object) continue;
        result = e.object->release();
        if (base::failed(result)) break;
    }
    busy_ = false;
    return result;
}

HRESULT CPGLComplexLineStyle::drawPolyline(CPDC* dc, const Point* points, std::int32_t count, bool, bool flatEnds,
                                           std::int32_t, bool) {
    if (busy_) return kErrGLCyclicReference;
    if (!dc || !points || count <= 0) return base::S_OK;
    busy_ = true;
    HRESULT result = base::S_OK;
    // Later elements paint over earlier ones, so their order is part of the look.
    for (SPComplexElement& e : elements_) {
        // An element whose style was never found draws nothing.
        if (!e.object) continue;
        Point* buffer = offsetPoints_.reserve(count);
        if (e.delta != 0) {
            result = offsetMitred(dc, points, buffer, count, e.delta);
            if (base::failed(result)) break;
        } else {
            std::copy(points, points + count, buffer);
        }
        const HRESULT hr = e.object->drawPolyline(dc, buffer, count, true, flatEnds, 0, false);
        // Just a cycle stops the drawing; after another failure of an element the rest are still
        // drawn and the result stays S_OK.
        if (hr == kErrGLCyclicReference) {
            result = hr;
            break;
        }
    }
    busy_ = false;
    return result;
}

namespace {

bool isShort(Point from, Point to) { return !(to.x - from.x > 1) && !(to.y - from.y > 1); }

// Works in double because the squares can exceed 32 bits (50000 squared is 2500000000). The
// minimum of 1 keeps mulDiv from dividing by zero when two points coincide.
std::int32_t lengthOf(std::int32_t dx, std::int32_t dy) {
    const auto len = static_cast<std::int32_t>(std::sqrt(double(dx) * dx + double(dy) * dy));
    return len == 0 ? 1 : len;
}

}  // namespace

// Shifts each end at right angles to its segment and each inner point to the mitred corner. With 2
// pixels, the start of (0,0) to (10,0) moves to (0,2). The output must not overlap the input,
// since both ends are written before the inner points are read.
HRESULT offsetMitred(CPDC* dc, const Point* in, Point* out, std::int32_t count, std::int32_t offset) {
    if (count <= 0) return base::S_OK;
    const std::int32_t c = dc->himetricToPixels(offset);
    // A single point has no direction, and an offset that converts to 0 pixels moves nothing.
    if (count == 1 || c == 0) {
        std::copy(in, in + count, out);
        return base::S_OK;
    }
    const std::int32_t cp = -c;
    const bool three = count >= 3;
    {
        // With two points there is no in[2] to take the direction from, so in[1] serves even if
        // isShort holds.
        const Point to = isShort(in[0], in[1]) && three ? in[2] : in[1];
        const std::int32_t dx = to.x - in[0].x, dy = to.y - in[0].y, len = lengthOf(dx, dy);
        out[0] = {in[0].x + mulDiv(cp, dy, len), in[0].y - mulDiv(cp, dx, len)};
    }
    {
        const std::int32_t l = count - 1;
        const Point from = isShort(in[l - 1], in[l]) && three ? in[l - 2] : in[l - 1];
        const std::int32_t dx = in[l].x - from.x, dy = in[l].y - from.y, len = lengthOf(dx, dy);
        out[l] = {in[l].x + mulDiv(cp, dy, len), in[l].y - mulDiv(cp, dx, len)};
    }
    for (std::int32_t i = 0; i + 2 < count; ++i) {
        const Point p0 = in[i], p1 = in[i + 1], p2 = in[i + 2];
        const bool shortIn = isShort(p0, p1), shortOut = isShort(p1, p2);
        const Point dirTo = shortIn ? p2 : p1;
        const std::int32_t dx = dirTo.x - p0.x, dy = dirTo.y - p0.y, len = lengthOf(dx, dy);
        const std::int32_t o = mulDiv(cp, dy, len), t = mulDiv(cp, dx, len);
        // A short side is replaced by the line from p0 to p2. If both are short, the two
        // directions are equal and the corner becomes a plain shift.
        const Point w = shortIn ? p2 : p1;
        const Point e = shortOut ? p0 : p1;
        const double ax = w.x - p0.x, ay = w.y - p0.y, bx = p2.x - e.x, by = p2.y - e.y;
        const float la = std::sqrt(float(ax * ax + ay * ay)), lb = std::sqrt(float(bx * bx + by * by));
        std::int32_t g = 0, h = 0;
        if (la > 0 && lb > 0) {
            double cosine = (ax * bx + ay * by) / (double(la) * lb);
            // Rounding can push the quotient just past 1, where acos would give NaN.
            cosine = std::max(-1.0, std::min(1.0, cosine));
            double k = cp * std::tan(std::acos(cosine) / 2);
            // Turning the other way puts the corner on the opposite side of the plain shift along
            // the incoming segment.
            if (ax * by - ay * bx < 0) k = -k;
            g = static_cast<std::int32_t>(ax * k / la);
            h = static_cast<std::int32_t>(ay * k / la);
        }
        // For (0,0), (10,0), (16,8) and 3 pixels, the cosine is 0.6, the tangent of half the angle
        // 0.5 and k = -1.5. That gives g = -1 after truncation, h = 0, o = 0 and t = -3, so the
        // corner lands on (9,3).
        out[i + 1] = {p1.x + o + g, p1.y + h - t};
    }
    return base::S_OK;
}

}  // namespace styling
