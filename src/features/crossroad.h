#pragma once

// A crossing of two named streets found by a search: a point where a road
// of one street meets a road of the other, with the road elements that meet
// there and the names of both streets. It lives in the memory cache so that
// the result lists and the navigation can pass it around by id.

#include "base/text/cp_string.h"
#include "data/memory_object_implementation.h"
#include "data/object.h"
#include "data/shapes.h"
#include "geometry/point_geometry.h"

#include <vector>

namespace features {

using base::HRESULT;

inline constexpr std::uint16_t kClassCrossroad = 377;
inline constexpr std::uint16_t kClassMemoryCrossroad = 378;
inline constexpr std::uint16_t kFeatureCodeCrossroad = 14910;

class CPCrossroad : public data::CPPoint {
public:
    DATA_INTERFACE_CLASS(CPCrossroadClass, kClassCrossroad);
    const data::CPObjectClass* getClass() override;

    virtual void setPosition(const geometry::CPPOINT& point) = 0;
    /// The ids of the road elements that meet there, replaced as a whole.
    virtual void setRoadElements(const std::vector<data::IDObject_t>& ids) = 0;
    virtual const std::vector<data::IDObject_t>& getRoadElements() = 0;
    virtual void setStreetNames(const base::CPString& first, const base::CPString& second) = 0;
    virtual const base::CPString& getStreetName(int which) = 0;
};

class CPMemoryCrossroadImplementation : public CPCrossroad, public data::CPMemoryObjectImplementation {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryCrossroadImplementationClass, kClassMemoryCrossroad,
                                       CPMemoryCrossroadImplementation);
    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getInterface(base::CPSmartPtr<data::CPObject>* out) override;

    std::uint16_t getFeatureCode() override { return m_value; }
    data::IDObject_t* getId(data::IDObject_t* out) override { return CPMemoryObjectImplementation::getId(out); }
    /// 292, 293 and 377 the crossing, 146 its memory part; else null and E_FAIL.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    /// The two street names joined by " / ".
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override;
    HRESULT getName(char16_t* text, unsigned maxLength) override { return getDisplayName(text, maxLength); }
    geometry::CPGeometry* getGeometry() override { return &m_geometry; }
    geometry::CPPointGeometry* getPointGeometry() override { return &m_geometry; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPosition(geometry::CPPOINT* out) override;

    void setPosition(const geometry::CPPOINT& point) override;
    void setRoadElements(const std::vector<data::IDObject_t>& ids) override { m_elements = ids; }
    const std::vector<data::IDObject_t>& getRoadElements() override { return m_elements; }
    void setStreetNames(const base::CPString& first, const base::CPString& second) override;
    const base::CPString& getStreetName(int which) override { return which == 2 ? m_second : m_first; }

private:
    geometry::CPPointGeometry m_geometry;
    std::vector<data::IDObject_t> m_elements;
    base::CPString m_first, m_second;
};

/// Registers the memory crossroad class with the object cache.
HRESULT registerCrossroadClass();

}  // namespace features
