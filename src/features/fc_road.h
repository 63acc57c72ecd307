#pragma once

// A routing-level road: one long road as a chain of elements, consecutive
// pieces that share one polyline and carry their own kind, unit, street
// name, route numbers and address points. This is the element view through
// which the road searches and the reverse geocoder read such roads; the
// storage family decodes the record behind it.

#include "base/containers/ref_count.h"
#include "data/shapes.h"
#include "features/admin_unit_alike.h"
#include "features/road.h"
#include "geometry/polyline_geometry.h"

#include <cstdint>
#include <vector>

namespace features {

class CPFCRoad : public data::CPLine {
public:
    /// Shares its class id with the road interface; the descriptor itself
    /// tells the two apart.
    DATA_INTERFACE_CLASS(CPFCRoadClass, kClassRoad);
    const data::CPObjectClass* getClass() override;
    /// 294 and 292 as a line, 338 the routing-level road; else null and E_FAIL.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    void setSelection(int mode, int element, int subNumber);
    /// Writes mode and element, and the sub-number when an element is selected (then 1).
    int getSelection(int* mode, int* element, int* subNumber) const;

    virtual int getElementCount() = 0;
    /// The indexes of the element's first and last point in the road's polyline.
    virtual HRESULT getElementPointRange(int element, int* first, int* last) = 0;
    /// The 24-bit name reference; 0 when the element has no street name.
    virtual std::uint32_t getElementNameRef(int element) = 0;
    virtual HRESULT getElementName(int element, char16_t* text, unsigned capacity) = 0;
    /// The street name replaced by its short form where the road's data file has a table of them (the
    /// short-name index beside it); the name itself where it has none or the table lacks the name.
    virtual HRESULT getElementShortName(int element, char16_t* text, unsigned capacity) {
        return getElementName(element, text, capacity);
    }
    /// 0 to 3: the highest position holding a route number.
    virtual int getElementNumberCount(int element) = 0;
    /// The 24-bit reference of route number `position` (0 to 2); 0 when there is none.
    virtual std::uint32_t getElementNumberRef(int element, int position) = 0;
    virtual HRESULT getElementNumber(int element, int position, char16_t* text, unsigned capacity) = 0;
    virtual int getElementKind(int element) = 0;
    /// Bit 6 of the element's flag byte.
    virtual bool isElementFlag6(int element) = 0;
    /// The settlement or unit the element lies in; null and E_FAIL without one.
    virtual HRESULT getElementUnit(int element, base::CPSmartPtr<CPAdminUnitAlike>* out) = 0;
    virtual int getElementAddressCount(int element) = 0;
    virtual HRESULT getAddressPosition(int element, int point, geometry::CPPOINT* out) = 0;
    virtual HRESULT getAddressStreet(int element, int point, char16_t* text, unsigned capacity) = 0;
    virtual HRESULT getAddressNumber(int element, int point, char16_t* text, unsigned capacity) = 0;
    /// The road's typed sub-polylines of every element, in element order,
    /// as lines the road keeps: those without a readable line of two points
    /// or more are left out. A road whose records hold none gives none; S_OK.
    virtual HRESULT getOverlayGeometries(std::vector<const geometry::CPPolylineGeometry*>& out) {
        out.clear();
        return base::S_OK;
    }

    /// The element's piece of the polyline into out, sharing the road's
    /// points; E_FAIL when the element or its points are out of range.
    HRESULT getElementPolyline(int element, geometry::CPPolylineGeometry* out);

protected:
    int selectedSubNumber() const { return m_selectionSub; }

private:
    std::int32_t m_selectionMode = 0;
    std::int16_t m_selectionElement = -1;
    std::int16_t m_selectionSub = -1;
};

/// The object as a routing-level road, or null when it is none (an object
/// that answers the road class id with another interface is no such road).
CPFCRoad* asFCRoad(data::CPObject* object);

}  // namespace features
