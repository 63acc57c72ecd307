#pragma once

// A place that is no stored feature, made at run time: the address the
// reverse geocoder found, or a stop set anywhere on a road. It carries a
// name, a position, the road element it lies on, optionally the index of a
// house number of that element and optionally polylines, and lives in the
// memory cache so that it can be passed around by id.

#include "base/text/cp_string.h"
#include "config/small_types.h"
#include "data/memory_object_implementation.h"
#include "data/object.h"
#include "geometry/polyline_geometry.h"

#include <memory>
#include <vector>

namespace features {

using base::HRESULT;

inline constexpr std::uint16_t kClassFakeSearchObject = 380;
inline constexpr std::uint16_t kClassMemoryFakeSearchObject = 381;
inline constexpr std::uint16_t kFeatureCodeFakeSearchObject = 14911;

class CPFakeSearchObject : public data::CPSpatialObject {
public:
    DATA_INTERFACE_CLASS(CPFakeSearchObjectClass, kClassFakeSearchObject);
    const data::CPObjectClass* getClass() override;

    virtual void setPosition(int x, int y) = 0;
    virtual void getPosition(geometry::CPPOINT* out) = 0;
    virtual int hasNoPolylines() = 0;
    virtual const std::vector<std::unique_ptr<geometry::CPPolylineGeometry>>& getPolylines() = 0;
    virtual HRESULT addPolyline(const geometry::CPPOINT* points, int count) = 0;
    /// The point half way along the longest polyline (the first of equal
    /// lengths): 1, or E_FAIL without polylines.
    virtual HRESULT getLabelPoint(geometry::CPPOINT* out) = 0;
    virtual void setName(const base::CPString& name) = 0;
    virtual const base::CPString& getNameString() = 0;
    virtual void setRoadElement(const kernel::SPObjectRef& element) = 0;
    virtual void setHouseNumberIndex(int index) = 0;
    virtual int getHouseNumberIndex() = 0;
    /// The element's house number at the stored index; empty without one.
    virtual base::CPString getHouseNumberText() = 0;
};

class CPMemoryFakeSearchObjectImplementation : public data::CPMemoryFeature<CPFakeSearchObject> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryFakeSearchObjectImplementationClass, kClassMemoryFakeSearchObject,
                                       CPMemoryFakeSearchObjectImplementation);
    const data::CPObjectImplementationClass* getImplementationClass() override;

    /// 292 and 380 the object, 146 its memory part; else null and E_FAIL.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override;
    /// The units of the element from the innermost up, each followed by
    /// ", ", the street name and the house number; empty below 128 characters.
    HRESULT getDescription(char16_t* text, unsigned maxLength) override;
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;

    void setPosition(int x, int y) override { m_position = {x, y}; }
    void getPosition(geometry::CPPOINT* out) override { *out = m_position; }
    int hasNoPolylines() override { return m_polylines.empty() ? 1 : 0; }
    const std::vector<std::unique_ptr<geometry::CPPolylineGeometry>>& getPolylines() override { return m_polylines; }
    HRESULT addPolyline(const geometry::CPPOINT* points, int count) override;
    HRESULT getLabelPoint(geometry::CPPOINT* out) override;
    void setName(const base::CPString& name) override { m_name = name; }
    const base::CPString& getNameString() override { return m_name; }
    void setRoadElement(const kernel::SPObjectRef& element) override { m_roadElement = element; }
    const kernel::SPObjectRef& getRoadElement() const { return m_roadElement; }
    void setHouseNumberIndex(int index) override { m_houseNumber = index; }
    int getHouseNumberIndex() override { return m_houseNumber; }
    base::CPString getHouseNumberText() override;

private:
    base::CPString m_name;
    std::vector<std::unique_ptr<geometry::CPPolylineGeometry>> m_polylines;
    geometry::CPPOINT m_position{0, 0};
    kernel::SPObjectRef m_roadElement;
    int m_houseNumber = -1;
};

/// Makes a fake search object in the memory cache under the data-access
/// lock, purging unused ones of expired regions first when asked; out is
/// empty when it could not be made.
void createFakeSearchObject(base::CPSmartPtr<CPFakeSearchObject>* out, int purge);

/// Registers the fake search object class with the object cache.
HRESULT registerFakeSearchObjectClass();

}  // namespace features
