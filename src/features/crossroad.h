#pragma once

// Two kinds of point objects that live only in the memory cache: the
// crossroad, which stands for the crossing of two roads found by the
// crossing search, and the XY fake object, which stands for a bare map
// position for which nothing nearby was found.
//
// Their texts follow the object model: the size of a text buffer counts the
// terminator, so the answer never writes past it.

#include "base/containers/array.h"
#include "base/text/cp_string.h"
#include "data/memory_object_implementation.h"
#include "data/shapes.h"
#include "features/road_info.h"
#include "geometry/point_geometry.h"

#include <cstdint>

namespace features {

using base::HRESULT;

inline constexpr std::uint16_t kClassCrossroad = 377;
inline constexpr std::uint16_t kClassMemoryCrossroad = 378;
inline constexpr std::uint16_t kClassXYFakeObject = 378;
inline constexpr std::uint16_t kClassMemoryXYFakeObject = 379;
inline constexpr std::uint16_t kFeatureCodeCrossroad = 14910;
inline constexpr std::uint16_t kFeatureCodeXYFakeObject = 15002;

/// The crossing of two roads.
class CPCrossroad : public data::CPPoint, public IPRoadInfo, public IPWholeRoadInfo {
public:
    DATA_INTERFACE_CLASS(CPCrossroadClass, kClassCrossroad);
    const data::CPObjectClass* getClass() override;

    /// 292 the crossroad as a spatial object, 341 its road-info part, 377
    /// the crossroad; else null and E_FAIL.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    /// The name of the first road's unit, ", " and the crossroad's name; the
    /// answer of `getName`.
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override;
    HRESULT getDescription(char16_t* text, unsigned maxLength) override { return getDisplayName(text, maxLength); }

    virtual HRESULT getFirstRoadName(int ignored, char16_t* text, unsigned maxLength) = 0;
    virtual HRESULT getSecondRoadName(int ignored, char16_t* text, unsigned maxLength) = 0;
    /// Copies the crossing roads into the array.
    virtual HRESULT getRoadIds(base::CPArray<data::IDObject_t>& out) = 0;
    /// The crossroad itself; the interface alone has none.
    virtual base::CPSmartPtr<CPCrossroad> getSelf() { return {}; }
    /// A crossroad is bound to no single road element: E_FAIL.
    virtual HRESULT getNearestRoadFrom(const base::SPDPoint*, base::CPSmartPtr<data::CPObject>*, base::SPDPoint*,
                                       base::SPDPoint*) {
        return base::E_FAIL;
    }
    virtual HRESULT getNearestRoad(base::CPSmartPtr<data::CPObject>*) { return base::E_FAIL; }

    HRESULT getNearestRoadElementFrom(const base::SPDPoint*, CPFCRoadEl*, base::SPDPoint*, base::SPDPoint*) override {
        return base::E_FAIL;
    }
    HRESULT getNearestRoadElement(CPFCRoadEl*) override { return base::E_FAIL; }
    /// Whole roads: the interface alone knows no roads: E_FAIL.
    HRESULT getNearestRoadElementFrom(const geometry::SPFPoint*, base::CPSmartPtr<CPRoad>*, geometry::SPFPoint*,
                                      geometry::SPFPoint*) override {
        return base::E_FAIL;
    }
    HRESULT getNearestRoadElement(base::CPSmartPtr<CPRoad>*) override { return base::E_FAIL; }
};

/// The crossroad of the memory cache, created with class id 378 and feature
/// code 14910 and then given its roads, names and position.
class CPMemoryCrossroadImplementation : public data::CPMemoryFeature<CPCrossroad> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryCrossroadImplementationClass, kClassMemoryCrossroad,
                                       CPMemoryCrossroadImplementation);
    const data::CPObjectImplementationClass* getImplementationClass() override;

    /// Also 144 and 146 the memory part, 378 the crossroad.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    /// The two road names joined by " / ", read from the roads on first use
    /// (the device reads their route names). S_OK.
    HRESULT getName(char16_t* text, unsigned maxLength) override;
    using CPCrossroad::getNearestRoadElement;
    using CPCrossroad::getNearestRoadElementFrom;
    /// Whole roads: the first of the crossing roads; E_FAIL when it cannot be fetched.
    HRESULT getNearestRoadElement(base::CPSmartPtr<CPRoad>* road) override;
    /// Whole roads: of the crossing roads, the one whose line is nearest to
    /// `from`, with the crossing as both the point on the road and the
    /// reference; E_FAIL at the first road that cannot be fetched, or when
    /// no road has a line.
    HRESULT getNearestRoadElementFrom(const geometry::SPFPoint* from, base::CPSmartPtr<CPRoad>* road,
                                      geometry::SPFPoint* onRoad, geometry::SPFPoint* reference) override;

    /// The point at the crossing, owned by the crossroad.
    geometry::CPGeometry* getGeometry() override { return &m_point; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPosition(geometry::CPPOINT* out) override;
    geometry::CPPointGeometry* getPointGeometry() override { return &m_point; }

    HRESULT getFirstRoadName(int ignored, char16_t* text, unsigned maxLength) override;
    HRESULT getSecondRoadName(int ignored, char16_t* text, unsigned maxLength) override;
    HRESULT getRoadIds(base::CPArray<data::IDObject_t>& out) override;
    base::CPSmartPtr<CPCrossroad> getSelf() override { return base::CPSmartPtr<CPCrossroad>(this); }

    void setRoadNames(const base::CPString& first, const base::CPString& second);
    void setRoadIds(const base::CPArray<data::IDObject_t>& ids);
    void setPosition(const geometry::CPPointGeometry& point);
    /// The unit of the first road, looked up once; 0 without one.
    data::IDObject_t getAdminUnitId();

private:
    /// Reads the name of road `index` into `name` when it is still empty.
    void fillRoadName(std::uint32_t index, base::CPString& name);

    data::IDObject_t m_adminUnitId = data::kNullObjectId;
    geometry::CPPointGeometry m_point;
    base::CPString m_firstRoadName;
    base::CPString m_secondRoadName;
    base::CPArray<data::IDObject_t> m_roadIds;
};

/// A bare map position.
class CPXYFakeObject : public data::CPPoint, public IPRoadInfo, public IPWholeRoadInfo {
public:
    DATA_INTERFACE_CLASS(CPXYFakeObjectClass, kClassXYFakeObject);
    const data::CPObjectClass* getClass() override;

    /// 292 the object as a spatial object, 341 its road-info part, 378 the
    /// object; else null and E_FAIL.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    /// "Punkt", whatever the object's texts.
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override;
    HRESULT getDescription(char16_t* text, unsigned maxLength) override { return getDisplayName(text, maxLength); }
    /// The text given with `setText`; E_FAIL and an empty text without one.
    virtual HRESULT getText(char16_t* text, unsigned maxLength) = 0;
};

/// The XY fake object of the memory cache, created with class id 379 and
/// feature code 15002 and then given its position.
class CPMemoryXYFakeObjectImplementation : public data::CPMemoryFeature<CPXYFakeObject> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryXYFakeObjectImplementationClass, kClassMemoryXYFakeObject,
                                       CPMemoryXYFakeObjectImplementation);
    const data::CPObjectImplementationClass* getImplementationClass() override;

    /// Also 146 the memory part and 379 the object.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    /// No operation gives the object a name: E_FAIL and an empty text.
    HRESULT getName(char16_t* text, unsigned maxLength) override;

    geometry::CPGeometry* getGeometry() override { return &m_point; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPosition(geometry::CPPOINT* out) override;
    geometry::CPPointGeometry* getPointGeometry() override { return &m_point; }
    HRESULT getText(char16_t* text, unsigned maxLength) override;

    base::CPSmartPtr<CPXYFakeObject> getSelf() { return base::CPSmartPtr<CPXYFakeObject>(this); }
    HRESULT setPosition(const geometry::CPPointGeometry& point);
    HRESULT setText(const char16_t* text);
    /// The road of the element found last; 0 before any search.
    data::IDObject_t getRoadId() const { return m_roadId; }

    /// The element nearest to the object's position (the given point is not
    /// used), the element's point nearest to it and the position itself.
    HRESULT getNearestRoadElementFrom(const base::SPDPoint* from, CPFCRoadEl* element, base::SPDPoint* onRoad,
                                      base::SPDPoint* reference) override;
    /// The element nearest to the object's position.
    HRESULT getNearestRoadElement(CPFCRoadEl* element) override;
    /// Whole roads: the stored road, else the road nearest to the position,
    /// which is then stored; E_FAIL when neither is had.
    HRESULT getNearestRoadElement(base::CPSmartPtr<CPRoad>* road) override;
    /// Whole roads (the given point is not used): the road as above, the
    /// point of its line nearest to the position, and the position itself.
    HRESULT getNearestRoadElementFrom(const geometry::SPFPoint* from, base::CPSmartPtr<CPRoad>* road,
                                      geometry::SPFPoint* onRoad, geometry::SPFPoint* reference) override;

private:
    geometry::CPPointGeometry m_point;
    data::IDObject_t m_roadId = data::kNullObjectId;
    base::CPString m_name;
    base::CPString m_text;
    bool m_hasText = false;
};

}  // namespace features
