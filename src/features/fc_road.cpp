/*
 * Supplies the parts of a routing-level road that do not depend on how its record is stored:
 * interface lookup, the remembered selection and cutting one element out of the shared polyline.
 * The cutting relies on the element count, point range and polyline that the derived storage class
 * delivers. asFCRoad is the checked way from a general object to this interface.
 */
#include "features/fc_road.h"

namespace features {

using base::E_FAIL;
using base::S_OK;

DATA_DEFINE_INTERFACE_CLASS(CPFCRoad, CPFCRoadClass, data::CPLine::CPLineClass)

const data::CPObjectClass* CPFCRoad::getClass() { return &CPFCRoadClass::instance(); }

HRESULT CPFCRoad::queryInterface(std::uint16_t classId, void** out) {
    if (base::succeeded(CPLine::queryInterface(classId, out))) return S_OK;
    if (classId == kClassRoad) {
        *out = this;
        return S_OK;
    }
    *out = nullptr;
    return E_FAIL;
}

void CPFCRoad::setSelection(int mode, int element, int subNumber) {
    m_selectionMode = mode;
    m_selectionElement = static_cast<std::int16_t>(element);
    m_selectionSub = static_cast<std::int16_t>(subNumber);
}

int CPFCRoad::getSelection(int* mode, int* element, int* subNumber) const {
    *mode = m_selectionMode;
    *element = m_selectionElement;
    // A negative element means nothing is selected; subNumber is then left untouched, so callers
    // must test the result before reading it.
    if (m_selectionElement < 0) return 0;
    *subNumber = m_selectionSub;
    return 1;
}

HRESULT CPFCRoad::getElementPolyline(int element, geometry::CPPolylineGeometry* out) {
    if (element < 0 || element >= getElementCount()) return E_FAIL;
    int first = 0, last = 0;
    if (base::failed(getElementPointRange(element, &first, &last))) return E_FAIL;
    geometry::CPPolylineGeometry* line = getPolyline();
    // Both indexes are inclusive, so last must lie below the point count.
    if (line == nullptr || first < 0 || last < first || static_cast<std::uint32_t>(last) >= line->getPointCount()) {
        return E_FAIL;
    }
    // The range 3 to 7 gives 7 - 3 + 1 = 5 points, starting at the fourth point of the road.
    out->setPoints(static_cast<std::uint32_t>(last - first + 1), line->getPoints() + first, 1);
    return S_OK;
}

CPFCRoad* asFCRoad(data::CPObject* object) {
    if (object == nullptr) return nullptr;
    void* answer = nullptr;
    if (base::failed(object->queryInterface(kClassRoad, &answer)) || answer == nullptr) return nullptr;
    // Both road interfaces answer the same class id; only the descriptor of
    // the part that answered tells which one it is.
    auto* road = static_cast<data::CPObject*>(static_cast<data::CPLine*>(answer));
    if (road->getClass() != &CPFCRoad::CPFCRoadClass::instance()) return nullptr;
    return static_cast<CPFCRoad*>(static_cast<data::CPLine*>(answer));
}

}  // namespace features
