#pragma once

// One element of a routing-level road as a light, reference-counted handle:
// the road and the element's index. Searches hand it out, POIs keep a
// reference to it, and it gives the element's texts and its polyline.

#include "base/containers/ids.h"
#include "base/containers/ref_count.h"
#include "base/result.h"
#include "config/small_types.h"
#include "features/fc_road.h"
#include "geometry/polyline_geometry.h"

#include <cstdint>
#include <vector>

namespace features {

using base::HRESULT;

/// The element index of an unset element.
inline constexpr std::uint16_t kNoRoadElement = 0xFFFF;

class CPFCRoadEl : public base::CPRefCount {
public:
    CPFCRoadEl() = default;
    ~CPFCRoadEl() override;

    /// Takes a reference to the road (null unsets the element) and forgets
    /// the polyline read for the previous element.
    void setSource(CPFCRoad* road, std::uint16_t index);
    /// Fetches the road of the reference from the object cache and makes it
    /// the source with the reference's element index; E_FAIL (unset) when
    /// the object cannot be had or is no routing-level road.
    HRESULT setSourceById(const kernel::SPObjectRef& reference);
    /// The map road object the element belongs to: its routing-level road,
    /// itself a road of the map. Null and E_FAIL when unset.
    HRESULT getDetailRoad(base::CPSmartPtr<data::CPObject>* out) const;
    /// The road; not a new reference.
    CPFCRoad* getSource() const { return m_source.get(); }
    std::uint16_t getIndex() const { return m_index; }

    /// The road's id and the element index; the empty reference without a road.
    kernel::SPObjectRef getObjectRef() const;
    /// The street name's text id: its index with the road's file (the low
    /// byte of its id); the zero id when unset or without a name.
    base::SPTextId getNameId() const;
    /// 0 to 3; 0 when unset.
    int getRoadNumberCount() const;
    /// Route number n's text id, made as the name's; the zero id when unset or when n is not below the count.
    base::SPTextId getNumberId(int n) const;
    /// The road class, 3 bits; 0 when unset.
    int getRoadClass() const;
    /// The element's way kind, 3 bits: 2 a piece of a roundabout's ring, 4 a slip road, 0 a plain road; 0 when unset.
    int getSourceValue() const;

    /// The street name into the buffer; E_FAIL without one.
    HRESULT getName(char16_t* buffer, unsigned size) const;
    /// Route number n into the buffer; E_FAIL without one.
    HRESULT getNumber(char16_t* buffer, unsigned size, int n) const;
    /// The street name, else "Droga Nr " and the first route number, else
    /// "Droga bez nazwy"; always cut to the buffer.
    HRESULT getDisplayName(char16_t* buffer, unsigned size) const;

    /// The element's own copy of its points, read on first use; null when unset
    /// or when the road cannot give them.
    geometry::CPPolylineGeometry* getGeometry();

private:
    bool isSet() const;

    base::CPSmartPtr<CPFCRoad> m_source;
    std::uint16_t m_index = kNoRoadElement;
    geometry::CPPolylineGeometry m_geometry;
    std::vector<geometry::CPPOINT> m_points;  // what m_geometry shares
};

/// As the reference search, filling the element: without a road found it
/// is unset and the answer is E_FAIL.
HRESULT findNearestRoadElement(int x, int y, CPFCRoadEl* out, geometry::CPPOINT* point, int filter);

}  // namespace features
