#pragma once

// Spatial questions about the road network, answered through the data-set
// manager: the road element nearest to a map point, the elements near a
// point or in a rectangle. The elements are those of the routing-level
// roads of the road layer, in collection and element order. Lengths in metres
// are turned into map units once, at entry; distances are in map units.
//
// The device program has no routing-level roads: its forms of the searches
// hand out whole roads of the road layer and read the access filter as a
// search mode.

#include "base/containers/array.h"
#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "base/result.h"
#include "config/small_types.h"
#include "data/object.h"
#include "features/road.h"
#include "geometry/float_segment.h"
#include "geometry/primitives/point_types.h"

#include <functional>

namespace geometry {
class CPPolylineGeometry;
}
namespace data {
class CPRoadGraph;
}

namespace features {

using base::HRESULT;

/// The layer mask of the settlement areas.
inline constexpr int kAreaLayerMask = 1;
/// The class id of settlements.
inline constexpr std::uint16_t kClassSettlement = 503;
/// The layer mask of the routing-level roads.
inline constexpr int kRoadLayerMask = 2;
/// The access filters of the road searches: every element, or those that
/// pedestrians, bicycles, cars or motor vehicles may use.
inline constexpr int kAccessAny = 0;
inline constexpr int kAccessPedestrians = 1;
inline constexpr int kAccessBicycles = 2;
inline constexpr int kAccessCars = 3;
inline constexpr int kAccessMotorVehicles = 4;
/// The layer mask in which the device's data files keep the settlement areas.
inline constexpr int kDeviceAreaLayerMask = 2;
/// The layer mask of the whole roads.
inline constexpr int kWholeRoadLayerMask = 4;

/// Search modes of the whole-road searches. Every mode but 0 refuses roads
/// that the road graph lists as disconnected; every mode but 0 and 1 also
/// refuses ferries and the two kinds of tracks (feature codes 10170, 10370,
/// 10375).
inline constexpr int kRoadModeAny = 0;
inline constexpr int kRoadModeConnected = 1;
/// Also refuses roads that the graph reports as closed.
inline constexpr int kRoadModeOpen = 2;
/// Also refuses roads that take no part in routing.
inline constexpr int kRoadModeRoutable = 3;
/// Where settlements snap to: weighs the distance by the level of the
/// road's first link, and refuses minor classes of levels above 5.
inline constexpr int kRoadModeSettlement = 4;

/// Called once for every object that a whole-road search walks.
using RoadSearchProgress = std::function<void()>;

class CPFCRoad;

/// The settlement whose area holds (x, y), else the nearest one met within
/// a square of 100 m around it: S_OK, or E_FAIL (out unchanged) when none.
/// distance receives the best distance met (map units), inside whether the
/// point lies in the answer's area.
HRESULT findAreaAtPoint(int x, int y, base::CPSmartPtr<data::CPObject>* out, double* distance, int* inside);

/// Road-graph link ids: the volume in the top byte, the number below; 0 none.
using IDLinkGlobal_t = std::uint32_t;

/// Whether the access filter takes the element (1) or not (0). Filter 0
/// takes every element without asking the graph; every other filter needs
/// the element's first link, not listed as disconnected: 1 pedestrians, 2
/// bicycles, 3 cars, 4 motor vehicles may use it, any other value any link.
/// Except for pedestrians, an element whose only link is closed both ways is
/// refused.
int isRoadElementUsable(data::CPRoadGraph* graph, CPFCRoad* road, int element, int filter);
/// The links that carry the element (at most capacity), from its first to
/// its last point; 0 when the element or the graph has none.
int findLinksOfRoadElement(CPFCRoad* road, int element, IDLinkGlobal_t* links, int capacity);
/// As above for a reference; when the links differ in length only those of
/// the length nearest to the element's are kept, at the front.
int getRoadElementLinks(const kernel::SPObjectRef& ref, IDLinkGlobal_t* links, int capacity);
IDLinkGlobal_t getRoadElementLink(const kernel::SPObjectRef& ref);
IDLinkGlobal_t getFirstLinkOfRoadElement(CPFCRoad* road, int element);
/// The element a link stands for: of the link's road, the element between
/// the link's two nodes whose length is nearest to the link's; the empty
/// reference when none matches.
kernel::SPObjectRef getLinkRoadElement(IDLinkGlobal_t link);
/// The same, with the found element's kind (`CPFCRoad::getElementKind`; 0 when none is found).
kernel::SPObjectRef getLinkRoadElement(IDLinkGlobal_t link, int* elementKind);
/// The road a link belongs to, whose element `getLinkRoadElement` looks for; the null id without a graph.
data::IDObject_t getLinkRoad(IDLinkGlobal_t link);
/// False only when no element of the link's road has the kind in its low three bits, so that neither has the
/// element the link stands for; the road's line is not read.
bool mayLinkElementHaveKind(IDLinkGlobal_t link, int kind);
/// Bit k set when an element of the link's road has kind k in its low three
/// bits, so that `mayLinkElementHaveKind` of k is true; all bits without a road.
std::uint8_t getLinkRoadElementKinds(IDLinkGlobal_t link);
/// 1 when exactly one link carries the element and it is closed both ways.
int isRoadElementClosedBothWays(CPFCRoad* road, int element);

/// The bounding box of a line's points.
geometry::SPMinMaxRect lineBounds(const geometry::CPPolylineGeometry& line);
/// The squared distance from (x, y) to a box: no point of a line inside the
/// box is nearer. Slightly below the exact value, so that a line the box
/// rules out could not have won by rounding either.
double boxDistanceSquared(const geometry::SPMinMaxRect& box, int x, int y);

/// A further test of a road element that a search may answer (the road and the element's number); true takes it.
using ElementAcceptance = std::function<bool(CPFCRoad& road, int element)>;

/// The nearest element to (x, y): squares of half-size 1000 m, growing by
/// 1000, 2000, 4000 m ... until one holds an element or the half-size passes
/// 50000 map units. An element counts only when its distance is strictly
/// below the half-size of the pass; of equal distances the first met stays.
/// S_OK with the element (and, when asked, the nearest point of its line),
/// E_FAIL when none. Elements the access filter or, when given, `accept`
/// refuses do not count.
HRESULT findNearestRoadElement(int x, int y, kernel::SPObjectRef* out, geometry::CPPOINT* point, int filter,
                               const ElementAcceptance& accept = {});

/// Appends every usable element within radius metres (inclusive) that is
/// not yet in refs, with its distance; always S_OK.
HRESULT findRoadElementsNear(const base::SPDPoint& point, double radiusMetres, base::CPArray<kernel::SPObjectRef>& refs,
                             base::CPArray<float>& distances, int filter);

/// Appends every usable element whose line's bounding box meets the
/// rectangle; always S_OK.
HRESULT findRoadElementsInRect(const base::SPDRect& rect, base::CPArray<kernel::SPObjectRef>& refs, int filter);

/// Whether a whole road passes the tests of the search mode (1) or not (0);
/// the graph is needed by every mode but 0.
int isRoadUsable(data::CPRoadGraph* graph, CPRoad& road, int mode);

/// A further test of a road that a whole-road search may answer; true takes it.
using RoadAcceptance = std::function<bool(CPRoad& road)>;

/// The whole road nearest to (x, y), under the data-set manager's critical
/// section: squares of half-size 1000 m, growing by 1000 m, until one
/// holds a road or the half-size passes 50000 map units. A road counts at a
/// distance up to the half-size (inclusive); of equal values the first met
/// stays. Only roads that pass the mode and, when given, `accept` count.
/// S_OK with the road (and, when asked, the nearest point of its line),
/// E_FAIL and a null road when none.
HRESULT findNearestRoadElement(int x, int y, base::CPSmartPtr<CPRoad>* out, geometry::CPPOINT* point, int mode,
                               const RoadAcceptance& accept = {});

/// Appends every road that passes the mode within radius metres (inclusive)
/// and is not yet in roads, with its distance; under the data-set manager's
/// critical section; always S_OK.
HRESULT findRoadElementsNear(const geometry::SPFPoint& point, double radiusMetres, CPObjectArray& roads,
                             base::CPArray<double>& distances, int mode, const RoadSearchProgress& progress = {});

/// Appends every road that passes the mode and whose line's bounding box
/// meets the rectangle, without a duplicate test; always S_OK.
HRESULT findRoadElementsInRect(const base::SPDRect& rect, CPObjectArray& roads, int mode,
                               const RoadSearchProgress& progress = {});

}  // namespace features
