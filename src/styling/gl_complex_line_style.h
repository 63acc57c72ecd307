#pragma once

// A complex line style draws one polyline as several lines side by side: an
// ordered list of elements, each naming another line style of the library by
// id and giving a lateral offset. Later elements lie on top of earlier ones.

#include "base/memory/scratch_buffer.h"
#include "styling/gl_line_style.h"

#include <vector>

namespace styling {

struct SPComplexElement {
    CPGLLineStyle* object = nullptr;  // found in the library; not owned
    std::int32_t delta = 0;           // 1/100 mm, positive to the right of the direction of travel
    std::int32_t id = 0;
};

class CPGLComplexLineStyle : public CPGLLineStyle {
public:
    /// The archive form stores nothing but the class id, so the default object keeps GL class 0.
    CPGLComplexLineStyle() { setGLClass(GL_CLASS_INVALID); }
    CPGLComplexLineStyle(CPGL* library, std::int32_t id, const char16_t* name, const char16_t* description,
                         std::uint16_t colourIndex)
        : CPGLLineStyle(library, id, name, description, colourIndex) {
        setGLClass(GL_CLASS_COMPLEXL);
    }
    CPGLComplexLineStyle(CPGL* library, const base::CPXMLTag* element);

    std::uint16_t getClassId() const override { return kClassIdComplexLineStyle; }
    HRESULT serialize(base::CPArchive&) override { return base::S_OK; }
    void writeXML(base::CPXMLTag* parent) override;
    CPGLObject* clone(CPGL* library) const override;
    HRESULT create(CPDC* dc) override;
    HRESULT release() override;
    bool getHandle() const override { return false; }
    HRESULT createWith(std::int32_t, std::int32_t, std::uint16_t, CPDC*) override { return kErrGLNotSupported; }
    HRESULT drawPolyline(CPDC* dc, const Point* points, std::int32_t count, bool selectPen, bool flatEnds,
                         std::int32_t unused, bool arrowEnd) override;
    HRESULT drawPolyPolyline(CPDC*, const Point*, const std::int32_t*, std::int32_t, std::int32_t, bool, bool,
                             std::int32_t, bool) override {
        return base::E_NOTIMPL;
    }
    HRESULT drawRoundRect(CPDC*, const Rect*, std::int32_t) override { return base::E_NOTIMPL; }
    HRESULT drawEllipse(CPDC*, const Rect*) override { return base::E_FAIL; }

    std::int32_t elementCount() const { return static_cast<std::int32_t>(elements_.size()); }
    void assignElementId(std::int32_t index, std::int32_t id) { elements_.at(index).id = id; }
    void assignElementDelta(std::int32_t index, std::int32_t delta) { elements_.at(index).delta = delta; }
    void assignElementObject(std::int32_t index, CPGLLineStyle* object) { elements_.at(index).object = object; }
    SPComplexElement& addElement(CPGLLineStyle* object, std::int32_t delta);
    std::int32_t elementIdAt(std::int32_t index) const { return elements_.at(index).id; }
    std::int32_t elementDeltaAt(std::int32_t index) const { return elements_.at(index).delta; }
    /// The element's line style, looked up by id when not yet found; null when the library lacks it.
    CPGLLineStyle* elementObjectAt(std::int32_t index);
    void clearElements() { elements_.clear(); }
    void removeElement(std::int32_t index) { elements_.erase(elements_.begin() + index); }

private:
    std::vector<SPComplexElement> elements_;
    base::CPScratchBuffer<Point> offsetPoints_;
    // Set while the style creates or draws its elements, so that a style that
    // reaches itself through its elements fails instead of recursing for ever.
    bool busy_ = false;
};

/// Moves a polyline sideways by `offset` (1/100 mm) vertex by vertex, with mitred corners.
HRESULT offsetMitred(CPDC* dc, const Point* in, Point* out, std::int32_t count, std::int32_t offset);

}  // namespace styling
