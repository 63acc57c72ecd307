#pragma once

// What the direction list needs of the road element a route item runs
// along, for both forms of road data: the routing-level roads of the PC
// manager's data sets, whose elements are parts of a road between
// junctions, and the whole roads of the device's data sets, where one road
// record is one element (index 0) carried by its own graph links.

#include "base/containers/ref_count.h"
#include "base/result.h"
#include "base/text/cp_string.h"
#include "config/small_types.h"
#include "data/file_graph.h"
#include "data/object.h"
#include "features/fc_road_el.h"
#include "geometry/polyline_geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace data {
class CPRoadGraph;
}

namespace directions {

using base::HRESULT;

/// Map units and metres by the scale of the attached data; one to one before any data gives a scale.
double unitsToMetres(double units);
double metresToUnits(double metres);

/// One road element, its road fetched once for the several things a route
/// item takes of it (line, way kind, texts, map road). Reading another
/// element of the same road keeps the road.
class CPRoadElementReader {
public:
    CPRoadElementReader() = default;
    explicit CPRoadElementReader(const kernel::SPObjectRef& element) { read(element); }

    void read(const kernel::SPObjectRef& element);
    const kernel::SPObjectRef& getElement() const { return m_element; }

    /// Each as its free function below (getRoadElementLine, getRoadElementNameId and so on).
    HRESULT getLine(geometry::CPPolylineGeometry* out);
    /// As `getLine`, for an element read once: a stored road that has not
    /// built its line is decoded only as far as the element ends.
    HRESULT getLineOnce(geometry::CPPolylineGeometry* out);
    base::SPTextId getNameId();
    base::SPTextId getNumberId();
    int getWayKind() const;
    HRESULT getMapRoad(base::CPSmartPtr<data::CPObject>* out);

private:
    data::CPObject* getWholeRoad();

    kernel::SPObjectRef m_element;
    features::CPFCRoadEl m_routing;
    bool m_routingLevel = false;
    bool m_wholeRead = false;
    base::CPSmartPtr<data::CPObject> m_whole;
};

/// The road element's line as an own copy; E_FAIL when it cannot be had.
HRESULT getRoadElementLine(const kernel::SPObjectRef& element, geometry::CPPolylineGeometry* out);
/// The street name; E_FAIL and an empty text without one.
HRESULT getRoadElementName(const kernel::SPObjectRef& element, char16_t* buffer, unsigned size);
/// The street name, else "Droga Nr " and the first route number, else "Droga bez nazwy".
HRESULT getRoadElementDisplayName(const kernel::SPObjectRef& element, char16_t* buffer, unsigned size);
/// The street name's text id (for a whole road, its road-name object's id); the zero id without a name.
base::SPTextId getRoadElementNameId(const kernel::SPObjectRef& element);
/// The first route number's text id (for a whole road, its first route-number object's id); the zero id without one.
base::SPTextId getRoadElementNumberId(const kernel::SPObjectRef& element);
/// Every street name and route number the element's road carries (for a whole road, the texts of its road-name and
/// route-number objects), each once, in the order first met.
std::vector<std::u16string> getRoadTexts(const kernel::SPObjectRef& element);
/// The first and last point of the whole road the element belongs to; E_FAIL when its line cannot be had.
HRESULT getRoadEnds(const kernel::SPObjectRef& element, base::CPPOINT* first, base::CPPOINT* last);
/// The element's route number that comes first in route-number order (motorways first), its text into the buffer
/// and its text id as the answer; the zero id and an empty text without one.
base::SPTextId getRoadElementPreferredNumber(const kernel::SPObjectRef& element, char16_t* buffer, unsigned size);
/// Way kinds of routing-level elements.
inline constexpr int kWayKindRoundaboutRing = 2;
inline constexpr int kWayKindSlipRoad = 4;
/// The way kind of a routing-level element (2 ring of a roundabout, 4 slip road); 0 for whole roads.
int getRoadElementWayKind(const kernel::SPObjectRef& element);
/// The map road the element belongs to.
HRESULT getRoadElementMapRoad(const kernel::SPObjectRef& element, base::CPSmartPtr<data::CPObject>* out);
/// The graph links that carry the element, at most capacity.
int getRoadElementGraphLinks(data::CPRoadGraph* graph, const kernel::SPObjectRef& element, data::IDLinkGlobal_t* links,
                             int capacity);
/// The element a real graph link stands for; the empty reference when none.
kernel::SPObjectRef getGraphLinkRoadElement(data::CPRoadGraph* graph, data::IDLinkGlobal_t link);

}  // namespace directions
