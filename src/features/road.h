#pragma once

// Roads: drawable pieces of the street network, stored as line objects with
// a small attribute byte, a reference to the road's name, a list of route
// numbers and one house-numbering text for each side. The interface composes
// the road's texts from its name and numbers; the storage families read the
// record. A road name is the object that stands for one named street of a
// place; route numbers answer the same interface.

#include "base/containers/array.h"
#include "base/containers/ref_count.h"
#include "data/shapes.h"
#include "features/admin_unit_alike.h"
#include "features/road_info.h"
#include "geometry/polyline_geometry.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace features {

using base::HRESULT;

inline constexpr std::uint16_t kClassRoad = 338;
inline constexpr std::uint16_t kClassRoadName = 339;

/// Objects in stored or sorted order.
using CPObjectArray = base::CPArray<base::CPSmartPtr<data::CPObject>>;

/// The lines of a name's aggregates, one by component in component order,
/// and the indexes of the name points along each.
struct SPRoadNameGeometries {
    std::vector<geometry::CPPolylineGeometry> lines;
    std::vector<base::CPArray<std::int32_t>> namePoints;
};

/// The name of a street or the text of a route number: a complex whose
/// components chain the street's roads.
class CPRoadName : public data::CPComplex, public IPRoadInfo, public IPWholeRoadInfo {
public:
    DATA_INTERFACE_CLASS(CPRoadNameClass, kClassRoadName);
    CPRoadName() = default;
    CPRoadName(const CPRoadName&) = delete;
    CPRoadName& operator=(const CPRoadName&) = delete;
    ~CPRoadName() override;
    const data::CPObjectClass* getClass() override;

    /// Non-zero for a route number, 0 for a street name.
    virtual int isRouteNumber() = 0;
    /// The optional second text; E_FAIL without one.
    virtual HRESULT getSecondText(char16_t* text, unsigned maxLength) = 0;
    /// The unit (normally the settlement) the name belongs to: S_OK and null
    /// when the name has none.
    virtual HRESULT getAdminUnit(base::CPSmartPtr<CPAdminUnitAlike>* out) = 0;
    /// The objects the name lists, fetched in order; E_FAIL at the first one
    /// that cannot be fetched (what was appended stays).
    virtual HRESULT getListedObjects(CPObjectArray& list) = 0;

    /// A name is not bound to the road network itself: E_FAIL.
    HRESULT getNearestRoadElementFrom(const base::SPDPoint*, CPFCRoadEl*, base::SPDPoint*, base::SPDPoint*) override {
        return base::E_FAIL;
    }
    HRESULT getNearestRoadElement(CPFCRoadEl*) override { return base::E_FAIL; }
    /// Whole roads: for a point other than (0, 0), the answer of the first of
    /// the street's roads whose line has the point on it (a null road and
    /// E_FAIL when none has); for (0, 0), that of the first road from the
    /// last point of its line.
    HRESULT getNearestRoadElementFrom(const geometry::SPFPoint* from, base::CPSmartPtr<CPRoad>* road,
                                      geometry::SPFPoint* onRoad, geometry::SPFPoint* reference) override;
    /// The street's first road (null when it has none); S_OK.
    HRESULT getNearestRoadElement(base::CPSmartPtr<CPRoad>* road) override;

    /// 339 the name itself, 341 its road-info part, else the spatial object's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    /// The place (settlement, its parent settlement in brackets), ", " and
    /// the name's text, "bez nazwy" without one; a number-like text stands
    /// alone. Always S_OK; what does not fit is cut.
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override;
    HRESULT getDescription(char16_t* text, unsigned maxLength) override { return getDisplayName(text, maxLength); }
    /// The members of every component aggregate, in order, duplicates kept;
    /// what cannot be fetched is skipped.
    virtual HRESULT getRoads(CPObjectArray& list);
    /// The joined points of every component aggregate as a line that owns
    /// them, and its name point indexes; a component that cannot be fetched
    /// or read gives an empty line and no indexes. Built on the first call
    /// and kept by the name, which several threads may ask at once; both
    /// outputs stay valid as long as the name. S_OK; E_POINTER for a null output.
    virtual HRESULT getAggregateGeometries(const std::vector<geometry::CPPolylineGeometry>** lines,
                                           const std::vector<base::CPArray<std::int32_t>>** namePoints);
    /// The feature code of the name's unit when it is a settlement (level 8), else 0.
    virtual std::uint16_t getSettlementFeatureCode();
    /// The name itself, with a reference added.
    virtual void getRoadNamePtr(base::CPSmartPtr<CPRoadName>* out) { *out = this; }
    /// Places memory address points where the house number (also a range
    /// such as "10/14") lies along the street's roads, from the numbering
    /// texts of their two sides; the first road whose text holds the number
    /// ends the search. E_POINTER when the name's file has no data-file
    /// cache, E_FAIL without roads, else the result of the last text read.
    virtual HRESULT findHouseNumber(const char16_t* houseNumber, CPObjectArray& results);

protected:
    /// True when the data file that holds the name is open.
    virtual bool hasDataFileCache();

private:
    std::atomic<SPRoadNameGeometries*> m_geometries{nullptr};  // owned; published once
};

/// Text shown for a street whose name has no text.
inline constexpr char16_t kNamelessStreetText[] = u"bez nazwy";

/// Unnamed roads are shown with this text in the PC program; the device
/// program shows the translation of "APP_ROUTE_WO_NAME".
inline constexpr char16_t kUnnamedRoadText[] = u"Droga bez nazwy";

class CPRoad : public data::CPLine, public IPRoadInfoExt, public IPRoadInfo, public IPWholeRoadInfo {
public:
    DATA_INTERFACE_CLASS(CPRoadClass, kClassRoad);
    const data::CPObjectClass* getClass() override;

    /// The line answers first (294, 292); then 338 the road, 341 and 350
    /// its two small interfaces; anything else null and E_FAIL.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    /// The road name's text, else "Droga Nr " and the route numbers; E_FAIL
    /// and an empty text when neither gives one.
    HRESULT getName(char16_t* text, unsigned maxLength) override;
    /// `getName`, falling back to "Droga bez nazwy"; always S_OK.
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override;
    /// Lines of name, route numbers (with their second texts) and the type
    /// name of the feature code, separated by CR LF.
    HRESULT getDescription(char16_t* text, unsigned maxLength) override;

    /// A road binds through the road graph: S_OK, nothing written.
    HRESULT getNearestRoadElementFrom(const base::SPDPoint*, CPFCRoadEl*, base::SPDPoint*, base::SPDPoint*) override {
        return base::S_OK;
    }
    HRESULT getNearestRoadElement(CPFCRoadEl*) override { return base::S_OK; }
    /// Whole roads: the road itself, the point of its line nearest to `from`
    /// and `from` as the reference. S_OK.
    HRESULT getNearestRoadElementFrom(const geometry::SPFPoint* from, base::CPSmartPtr<CPRoad>* road,
                                      geometry::SPFPoint* onRoad, geometry::SPFPoint* reference) override;
    /// The road itself when it takes part in routing, else the road nearest
    /// to the middle of its line. S_OK.
    HRESULT getNearestRoadElement(base::CPSmartPtr<CPRoad>* road) override;

    /// Bits 0-3 of the attribute byte.
    virtual int getSegmentType() = 0;
    virtual int getAttributeBit5() = 0;
    /// 1 when the road's name is not to be shown on the map: its signs do
    /// not carry it. Bit 5 of the attribute byte.
    int isLabelSuppressed() { return getAttributeBit5(); }
    /// 1 when the road is one carriageway of a dual carriageway.
    virtual int isPartOfDualCway() = 0;
    virtual HRESULT getHouseNumbersSide1(char16_t* text, int maxLength) = 0;
    virtual HRESULT getHouseNumbersSide2(char16_t* text, int maxLength) = 0;
    virtual HRESULT getRoadNames(CPObjectArray& list) = 0;
    /// The administrative unit of the road's name; E_FAIL without a name.
    virtual HRESULT getAdminUnit(base::CPSmartPtr<CPAdminUnitAlike>* out);
    virtual int hasName() = 0;
    virtual HRESULT getRoadName(base::CPSmartPtr<data::CPObject>* out) = 0;
    virtual HRESULT getRouteNumbers(CPObjectArray& list) = 0;
    /// The road itself, with a reference added.
    virtual void getRoadPtr(base::CPSmartPtr<CPRoad>* out);
    /// "Droga " and the route numbers, else the road name's text.
    virtual HRESULT getRouteName(char16_t* text, unsigned maxLength);

private:
    /// The route numbers as the texts show them: in the family's order on
    /// the PC, in route-number order on the device.
    CPObjectArray routeNumbersToWrite();
    /// Writes prefix and the numbers as "first (second, third)"; false when
    /// there is no number or the first has no text.
    bool writeRouteNumbers(char16_t* text, unsigned maxLength, const char16_t* prefix);
};

/// The road name's own answer to the road-name interface, or null.
CPRoadName* asRoadName(data::CPObject* object);
/// The object's answer to the road interface (338), or null. Routing-level
/// roads answer the same id: ask where only whole roads are stored.
CPRoad* asRoad(data::CPObject* object);

/// Appends text at the end of buffer (capacity in characters, terminator
/// included), cutting what does not fit.
void appendText(char16_t* buffer, unsigned capacity, const char16_t* text);

}  // namespace features
