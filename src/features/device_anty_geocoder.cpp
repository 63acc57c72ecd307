/*
 * Answers what lies at a map position by trying an address point, then a road, a settlement, a
 * commune and, when the query is not exact, a bare position object. One geocode call gathers the
 * collections around the point once, and each stage walks them again for its own class id. The
 * first stage with a final answer leaves names, object id, code page and distance in the
 * geocoder's members, and the return code tells which kind was found. geocodeAt joins those names
 * into one description. The two dump methods use the nearest road instead and write its links or
 * nodes from the road graph as diagnostic text.
 */
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "features/address_point.h"
#include "features/admin_unit_alike.h"
#include "features/anty_geocoder.h"
#include "features/crossroad.h"
#include "features/geocode_square.h"
#include "features/road.h"
#include "features/road_search.h"
#include "geometry/calculator_hooks.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <functional>

// The device program's reverse geocoder and its diagnostics, over whole roads.

namespace features {

using base::CPSmartPtr;
using base::CPString;
using data::CPObject;
using geometry::CPPOINT;

namespace {

// Size given to the outer search square; an object that does not reach into that square is no
// candidate at all.
constexpr double kReachMetres = 30.0;
// Used twice: for the inner square, whose objects count with distance 0, and as the distance below
// which nearestOf stops walking.
constexpr double kOnPointMetres = 5.0;
// Start value of every search, the largest 32-bit signed integer, so that a first candidate at any
// smaller distance wins.
constexpr double kNoDistance = 2147483647.0;
// Buffers are declared one character longer than this and zeroed, so they hold an empty text until
// a call fills them.
constexpr unsigned kNameCapacity = 255;
[[maybe_unused]] constexpr int kLevelSettlement = 8;
constexpr int kLevelCommune = 4;
// Highest parent level written for a settlement: its own name has a separate member, so all four
// admin names are free for its parents.
constexpr int kLevelVoivodeshipAndAbove = 4;
// One below the commune level: a commune's own name goes into m_adminName4, and its parents may
// fill only names 1 to 3.
constexpr int kLevelAboveCommune = 3;
constexpr char16_t kNoLink[] = u"Link not found";

/// Whether a geometry reaches into the square: a line by one of its
/// segments, anything else by its bounding box.
bool reaches(geometry::CPGeometry& shape, const SPGeocodeSquare& square) {
    geometry::CPPointGeometry lo, hi;
    // The box test comes first because it is cheap and settles most shapes; a shape without bounds
    // counts as not reaching.
    if (base::failed(shape.getBounds(&lo, &hi)) || !square.meetsBox(*lo.getPoint(), *hi.getPoint())) return false;
    const auto* line = dynamic_cast<const geometry::CPPolylineGeometry*>(&shape);
    // A line with fewer than two points has no segment to test, so its box decides.
    if (line == nullptr || line->getPointCount() < 2) return true;
    const CPPOINT* points = line->getPoints();
    // The box of a bent line covers ground the line never touches. A line (0,0), (100,0),
    // (100,100) has a box containing (20,80), yet no segment passes near that point, so a small
    // square there is not reached.
    for (std::uint32_t i = 1; i < line->getPointCount(); ++i) {
        if (square.meetsSegment(points[i - 1], points[i])) return true;
    }
    return false;
}

data::IDObject_t idOf(CPObject& object) {
    data::IDObject_t id = data::kNullObjectId;
    object.getId(&id);
    return id;
}

/// The parent of a unit as a unit, or null.
CPSmartPtr<CPAdminUnitAlike> parentOf(CPAdminUnitAlike& unit) {
    CPSmartPtr<CPObject> parent;
    if (base::failed(unit.getParent(&parent)) || !parent) return {};
    return CPSmartPtr<CPAdminUnitAlike>(asAdminUnitAlike(parent.get()));
}

/// The objects of one kind that reach into the search square, with their
/// distances: 0 for those that reach into the inner square.
class CPNearObjects {
public:
    // The collections are held by reference and must outlive this object; the squares are copied.
    CPNearObjects(data::CPCollectionArray& collections, int x, int y, const SPGeocodeSquare& reach,
                  const SPGeocodeSquare& onPoint)
        : m_collections(collections), m_from(x, y), m_reach(reach), m_onPoint(onPoint) {}

    /// Calls visit(object, part, distance, onPoint) for every object that
    /// answers classId, in collection order, until it returns true.
    void walk(std::uint16_t classId, const std::function<bool(CPObject&, void*, double, bool)>& visit) {
        // Inside this callback, returning true goes on to the next object, the opposite of what
        // visit returns.
        data::walkCollectedObjects(m_collections, [&](CPSmartPtr<CPObject>& object, data::CPObjectCollection&) {
            void* part = nullptr;
            // The part comes back untyped. Callers cast it to the type belonging to classId, so
            // the id and the cast must be changed together.
            if (base::failed(object->queryInterface(classId, &part)) || part == nullptr) return true;
            // Road chains of the 3D map answer the road id as well, with an interface of their own.
            if (classId == kClassRoad && asRoad(object.get()) == nullptr) return true;
            void* spatial = nullptr;
            if (base::failed(object->queryInterface(data::kClassSpatialObject, &spatial)) || spatial == nullptr) {
                return true;
            }
            geometry::CPGeometry* shape = static_cast<data::CPSpatialObject*>(spatial)->getGeometry();
            if (shape == nullptr || !reaches(*shape, m_reach)) return true;
            const bool onPoint = reaches(*shape, m_onPoint);
            double distance = 0.0;
            // The distance is computed only for objects outside the inner square; the others keep
            // 0. An object whose distance cannot be had is passed over.
            if (!onPoint && base::failed(geometry::geometryDistance(&m_from, shape, &distance))) return true;
            // Negated because visit answers true to stop, while the collection walk stops on
            // false.
            return !visit(*object, part, distance, onPoint);
        });
    }

private:
    data::CPCollectionArray& m_collections;
    geometry::CPPointGeometry m_from;
    SPGeocodeSquare m_reach;
    SPGeocodeSquare m_onPoint;
};

/// The nearest object of a kind, the walk ending below the stop distance.
struct SPNearest {
    CPSmartPtr<CPObject> object;
    // Points into the object above, whose smart pointer must be held for as long as the part is
    // used.
    void* part = nullptr;
    double distance = kNoDistance;
};

// Takes the first object below the stop distance, not necessarily the nearest of all. With stop 5
// and distances 12, 4 and 2 in collection order, 12 is taken, 4 replaces it and ends the walk, and
// 2 is never seen. Above the stop distance the smallest wins, and the earlier one on a tie.
// Without a match the object is null.
SPNearest nearestOf(CPNearObjects& near, std::uint16_t classId, double stop,
                    const std::function<bool(void*)>& accept = {}) {
    SPNearest best;
    near.walk(classId, [&](CPObject& object, void* part, double distance, bool) {
        // A refused object must not end the walk, nor may its distance hide a farther one that is
        // accepted.
        if (accept && !accept(part)) return false;
        if (distance < best.distance) {
            best.object = CPSmartPtr<CPObject>(&object);
            best.part = part;
            best.distance = distance;
        }
        return best.distance < stop;
    });
    return best;
}

/// A node as the diagnostics print it: its volume and its number inside it.
CPString nodeText(data::IDNodeGlobal_t node) {
    CPString text;
    // The top 8 bits come before the dot and the low 24 after it: 0x0200000A prints as 2.10.
    text.format(u"%u.%u", node >> 24, node & 0xFFFFFFu);
    return text;
}

/// One line of a link in the device's diagnostics.
CPString linkLine(data::CPRoadGraph& graph, int index, data::IDLinkGlobal_t link) {
    CPString line;
    // A null link gets its own line before the graph is asked anything about it.
    if (link == data::kNullLink) {
        line.format(u"\r\nlink %d:INVALID_ID_LINKGLOBAL", index);
        return line;
    }
    std::uint8_t bytes[3] = {};
    graph.getLinkLengthBytes(link, bytes);
    // The flags are single bits of the link's bytes, and isRoutable is the inverse of its bit.
    // With bytes[1] = 0x08 and bytes[2] = 0x85 the line shows from closed:1, to closed:0,
    // isRoutable:0, calcClass:5. The temporary node texts live until the call ends, so their
    // pointers hold.
    line.format(u"\r\nlink %d: (%s)->%u->(%s), from closed:%d, to closed:%d, isRoutable:%d, calcClass:%d", index,
                nodeText(graph.getStartNode(link)).getTextPtr(), link & 0xFFFFFFu,
                nodeText(graph.getEndNode(link)).getTextPtr(), (bytes[1] >> 3) & 1, (bytes[1] >> 4) & 1,
                1 - ((bytes[2] >> 7) & 1), bytes[2] & 15);
    return line;
}

/// ",text" for each text of a road's route numbers and road names.
CPString roadNameTexts(CPRoad& road) {
    CPString texts;
    CPObjectArray objects;
    base::ignoreResult(road.getRouteNumbers(objects),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    base::ignoreResult(road.getRoadNames(objects),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    for (std::uint32_t i = 0; i < objects.getSize(); ++i) {
        char16_t text[kNameCapacity + 1] = {};
        // Empty slots and unreadable names are skipped before the comma is added, so they leave no
        // gap in the list.
        if (!objects[i] || base::failed(objects[i]->getName(text, kNameCapacity))) continue;
        texts += CPString(u",");
        texts += CPString(text);
    }
    return texts;
}

/// The road that answers: without exact, named roads (those that give a
/// route name) are preferred over nearer unnamed ones; a road on the point
/// counts with distance 0, as unnamed when it is the first candidate, and
/// replaces an unnamed candidate that is not on the point too.
SPNearest nearestRoad(CPNearObjects& near, bool exact, double stop) {
    if (exact) return nearestOf(near, kClassRoad, stop);
    SPNearest best;
    // Describes the candidate currently held and decides which rule the next road meets. For roads
    // off the point, an unnamed one at 8 is taken first, a named one at 20 replaces it, an unnamed
    // one at 3 is then refused, and a named one at 15 wins.
    bool named = false;
    near.walk(kClassRoad, [&](CPObject& object, void* part, double distance, bool onPoint) {
        char16_t text[kNameCapacity + 1] = {};
        const bool hasName = base::succeeded(static_cast<CPRoad*>(part)->getRouteName(text, kNameCapacity));
        bool take = false;
        if (onPoint && !best.object) {
            take = true;
            named = false;
        } else if (onPoint && named) {
            // Distance is not compared here: among roads on the point, a later named one replaces
            // a named candidate.
            take = hasName;
        } else if (onPoint) {
            // A road on the point is nearer than any unnamed candidate.
            take = hasName || distance < best.distance;
            // The flag changes only when the road is taken; otherwise it would describe a road
            // that is not held.
            if (take) named = hasName;
        } else if (!named) {
            take = hasName || distance < best.distance;
            if (take) named = hasName;
        } else {
            take = hasName && distance < best.distance;
        }
        if (take) {
            best.object = CPSmartPtr<CPObject>(&object);
            best.part = part;
            best.distance = distance;
        }
        // The walk runs to the end, because a named road may still follow; the stop distance
        // serves the exact search alone.
        return false;
    });
    return best;
}

/// The collections of the road-and-unit files that meet the rectangle, their regions marked as in use.
data::CPCollectionArray registeredCollectionsIn(data::CPObjectCache& cache, const base::SPDRect& rect) {
    data::CPCollectionArray collections = roadFileCollectionsIn(cache, rect);
    for (std::uint32_t c = 0; c < collections.getSize(); ++c) {
        if (collections[c]) {
            // Only the low 15 bits of the region key are passed on: 0x8012 registers region
            // 0x0012.
            data::registerCachedRegion(collections[c]->getFileIndex(), collections[c]->getRegionKey() & 0x7FFF);
        }
    }
    return collections;
}

}  // namespace

CPDeviceAntyGeocoder::CPDeviceAntyGeocoder() {
    m_settingsKey = u"Wendar\\Geocoder";
    m_formerSettingsKey = u"Wendar Professional\\Geocoder";
}

std::uint32_t CPDeviceAntyGeocoder::describe(int x, int y, int scale) {
    // The traffic names are a question of the PC's alone.
    if (m_mode == kTrafficNamesMode) return platform::tickCount();
    return CPAntyGeocoder::describe(x, y, scale);
}

// The result grows by one metre for every 2000 of extra: 501 for 0, 502 for 2000.
double CPDeviceAntyGeocoder::poiHalfSizeMetres(int extra) const { return (extra + 2000.0) * 0.0005 + 500.0; }

void CPDeviceAntyGeocoder::geocodeAt(int x, int y, int scale) {
    setQueryPoint(x, y);
    // Runs neither exact nor full, so a road without a unit is final. The return code is not
    // needed: the texts, cleared at the start of geocode, show what was found, for example "Town,
    // Main Street 5".
    geocode(x, y, 0, 0, scale);
    m_description = m_settlementName;
    if (!m_streetName.isEmpty()) {
        if (!m_description.isEmpty()) m_description += CPString(u", ");
        m_description += m_streetName;
    }
    if (!m_houseNumber.isEmpty()) {
        m_description += CPString(u" ");
        m_description += m_houseNumber;
    }
}

int CPDeviceAntyGeocoder::geocode(int x, int y, int exact, int fullSearch, int scale) {
    for (CPString* text : {&m_adminName1, &m_adminName2, &m_adminName3, &m_adminName4, &m_settlementName, &m_streetName,
                           &m_houseNumber}) {
        // Cleared before any early return, so that names from an earlier query cannot mix with
        // this answer.
        text->empty();
    }
    m_distance = 0.0;
    m_resultId = data::kNullObjectId;
    setQueryPoint(x, y);
    m_stopRadius = static_cast<float>(getStopRadius(scale));
    // A positive stop radius for the scale ends the query here, with empty texts and a null result
    // id.
    if (m_stopRadius > 0.0f) return kGeocodeNothing;
    m_stopRadius = 0.5f;
    data::CPObjectCache* cache = data::objectCache();
    if (cache == nullptr) return exact ? kGeocodeNone : kGeocodeNothing;

    // Metres become map units through the cache, so the squares can be built only after the null
    // check.
    const SPGeocodeSquare reach(x, y, cache->metersToUnits(kReachMetres));
    const SPGeocodeSquare onPoint(x, y, cache->metersToUnits(kOnPointMetres));
    const double stop = cache->metersToUnits(kOnPointMetres);
    data::CPCollectionArray collections = registeredCollectionsIn(*cache, reach.rect());
    CPNearObjects near(collections, x, y, reach, onPoint);

    // An address point anywhere in the outer square comes before every road, even a road lying
    // directly on the point.
    if (const SPNearest point = nearestOf(near, kClassAddressPoint, stop); point.object) {
        answerFrom(*point.object, point.distance);
        answerAddressPoint(*point.object, *static_cast<CPAddressPoint*>(point.part));
        return kGeocodeHouseNumber;
    }
    const SPNearest road = nearestRoad(near, exact != 0, stop);
    if (road.object) {
        answerFrom(*road.object, road.distance);
        // A road with its unit answers at once; without one only a full search looks on for the unit.
        if (answerRoad(*static_cast<CPRoad*>(road.part)) || !fullSearch) return kGeocodeRoad;
    }
    // Remembers that a road was found while the unit is still sought. Zero stands for no road, so
    // the tests below rely on kGeocodeRoad not being zero.
    const int onRoad = road.object ? kGeocodeRoad : 0;

    if (const SPNearest settlement = nearestOf(near, kClassSettlement, stop); settlement.object) {
        // After a road without a unit, the street name stays and the return code still says road,
        // but the result id and distance become the settlement's.
        answerFrom(*settlement.object, settlement.distance);
        answerUnit(*static_cast<CPAdminUnitAlike*>(settlement.part), m_settlementName, kLevelVoivodeshipAndAbove);
        return onRoad != 0 ? onRoad : kGeocodeSettlement;
    }
    // Units of other levels answer this class id too, so the filter must drop them before
    // distances are compared.
    const SPNearest commune = nearestOf(near, kClassAdminUnitAlike, stop, [](void* part) {
        return static_cast<CPAdminUnitAlike*>(part)->getLevel() == kLevelCommune;
    });
    if (commune.object) {
        answerFrom(*commune.object, commune.distance);
        answerUnit(*static_cast<CPAdminUnitAlike*>(commune.part), m_adminName4, kLevelAboveCommune);
        return onRoad != 0 ? onRoad : kGeocodeCommune;
    }
    // A road was answered, only without a unit around it.
    if (onRoad != 0) return onRoad;
    if (exact) return kGeocodeNone;
    return keepPosition(x, y) ? kGeocodePosition : kGeocodeNone;
}

void CPDeviceAntyGeocoder::answerFrom(CPObject& object, double distance) {
    m_resultId = idOf(object);
    data::CPObjectCache* cache = data::objectCache();
    // The file index within the id leads to the cache the object came from, whose code page
    // belongs to the answer; 0 when there is no such cache.
    data::CPCache* source = cache != nullptr ? cache->getCache(data::fileIndexOf(m_resultId)) : nullptr;
    m_answerCodePage = source != nullptr ? source->getProperties().codePage : 0;
    m_distance = distance;
}

void CPDeviceAntyGeocoder::answerAddressPoint(CPObject& object, CPAddressPoint& address) {
    char16_t text[kNameCapacity + 1] = {};
    if (base::succeeded(address.getStreetName(text, kNameCapacity))) m_streetName = text;
    text[0] = 0;
    if (base::succeeded(address.getHouseNumber(text, kNameCapacity))) m_houseNumber = text;
    CPSmartPtr<CPRoad> road;
    CPSmartPtr<CPAdminUnitAlike> unit;
    // The unit names come by way of the road: address point, its nearest road, that road's unit.
    // If a step fails, the admin names stay empty while street and house number are kept.
    IPWholeRoadInfo* binding = asWholeRoadInfo(&object);
    if (binding != nullptr && base::succeeded(binding->getNearestRoadElement(&road)) && road &&
        base::succeeded(road->getAdminUnit(&unit))) {
        fillAdminNames(unit.get());
    }
}

bool CPDeviceAntyGeocoder::answerRoad(CPRoad& road) {
    char16_t text[kNameCapacity + 1] = {};
    base::ignoreResult(road.getDisplayName(text, kNameCapacity),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    // Stored before the unit is looked up, so the street name remains even when false tells
    // geocode that no unit was found.
    m_streetName = text;
    CPSmartPtr<CPAdminUnitAlike> unit;
    if (base::failed(road.getAdminUnit(&unit)) || !unit) return false;
    fillAdminNames(unit.get());
    return true;
}

// The name argument is the member that takes the unit's own name. highestLevel must stay below the
// level of that member when it is one of the admin names, or a parent could overwrite it.
void CPDeviceAntyGeocoder::answerUnit(CPAdminUnitAlike& unit, CPString& name, int highestLevel) {
    char16_t text[kNameCapacity + 1] = {};
    if (base::succeeded(unit.getUnitName(text, kNameCapacity))) name = text;
    fillParentNames(unit, highestLevel);
}

void CPDeviceAntyGeocoder::dumpRoadElement(int x, int y) {
    // Set first so that every early return leaves this text as the answer.
    m_description = kNoLink;
    m_details = kNoLink;
    CPSmartPtr<CPRoad> road;
    CPPOINT onRoad{};
    if (base::failed(findNearestRoadElement(x, y, &road, &onRoad, kRoadModeAny)) || !road) return;
    // The point is stored before the graph is asked, so it is available even when the road has no
    // link.
    m_pointX = onRoad.x;
    m_pointY = onRoad.y;
    data::CPRoadGraph* graph = nullptr;
    if (base::failed(data::getRoadGraph(&graph)) || graph == nullptr) return;
    const data::IDObject_t id = idOf(*road);
    const data::IDLinkGlobal_t first = graph->getFirstLink(id);
    if (first == data::kNullLink) return;
    std::uint8_t bytes[3] = {};
    graph->getLinkLengthBytes(first, bytes);
    // The graph's count excludes the first link, and a negative count is taken as none: -1 gives
    // links:1, while 2 gives links:3 and the lines link 0 to link 2.
    const int further = std::max(0, graph->countObjectLinks(id));
    m_description.format(
        u"x:%d,y:%d,RoadID:%u (%s), disc:%d, segment type:%d,isRoutable %d, isPartOfDualCway %d, "
        u"n2c: %d, toll: %d, calcClass: %d, FC:%d, links:%d",
        onRoad.x, onRoad.y, id, roadNameTexts(*road).getTextPtr(), graph->isRoadDisconnected(id) ? 1 : 0,
        road->getSegmentType(), road->isRoutable(), road->isPartOfDualCway(), (bytes[1] >> 5) & 7, (bytes[2] >> 4) & 1,
        bytes[2] & 15, int(road->getFeatureCode()), further + 1);
    m_details = CPString(u"\r\n\r\n");
    m_details += m_description;
    m_details += linkLine(*graph, 0, first);
    // Number 0 belongs to the first link, so the further ones are shifted by one.
    for (int k = 0; k < further; ++k) m_details += linkLine(*graph, k + 1, graph->getObjectLink(id, k));
}

void CPDeviceAntyGeocoder::dumpNode(int x, int y) {
    m_description = kNoLink;
    m_details = kNoLink;
    CPSmartPtr<CPRoad> road;
    CPPOINT onRoad{};
    if (base::failed(findNearestRoadElement(x, y, &road, &onRoad, kRoadModeAny)) || !road) return;
    // From here a failure leaves the details empty, while the description keeps the not-found text
    // until the first node is written.
    m_details.empty();
    data::CPRoadGraph* graph = nullptr;
    if (base::failed(data::getRoadGraph(&graph)) || graph == nullptr) return;
    const data::IDLinkGlobal_t link = graph->getFirstLink(idOf(*road));
    if (link == data::kNullLink) return;
    data::IDNodeGlobal_t nodes[16] = {};
    CPPOINT at{};
    // One link end can yield several nodes; at most 16 fit, and all are printed with the same
    // coordinates.
    const int count = nodesAtNearerLinkEnd(*graph, link, x, y, nodes, 16, &at.x, &at.y);
    for (int k = 0; k < count; ++k) {
        CPString line;
        line.format(u"Node %s,x:%d,y:%d, all links:%d,out links %d", nodeText(nodes[k]).getTextPtr(), at.x, at.y,
                    graph->getLinkCount(nodes[k]), graph->getLeadingLinkCount(nodes[k]));
        // The short description shows the first node only; the details list them all.
        if (k == 0) m_description = line;
        m_details += CPString(u"\r\n");
        m_details += line;
        const int links = graph->getLinkCount(nodes[k]);
        for (int j = 0; j < links; ++j) {
            // Reset for each link, so that a pair node reported for one link is not printed for
            // the next.
            data::IDNodeGlobal_t twin = 0;
            const data::IDLinkGlobal_t next = graph->getNodeLink(nodes[k], j, 7, &twin);
            if (next == data::kNullLink && twin != 0) {
                m_details += linkLine(*graph, j, next);
                CPString pair;
                pair.format(u" pair node:%u", twin);
                m_details += pair;
                continue;
            }
            m_details += linkLine(*graph, j, next);
        }
    }
    m_pointX = at.x;
    m_pointY = at.y;
}

void CPDeviceAntyGeocoder::fillParentNames(CPAdminUnitAlike& unit, int highestLevel) {
    // Starts at the parent, so the unit's own name is never written here; answerUnit has stored it
    // already.
    CPSmartPtr<CPAdminUnitAlike> current = parentOf(unit);
    // A circle of parents ends the walk.
    for (int steps = 0; current && steps < 16; ++steps) {
        const int level = current->getLevel();
        char16_t name[kNameCapacity + 1] = {};
        // The level picks the member: level 3 writes m_adminName3 through index 2. A unit outside
        // the range, or without a readable name, is skipped and the walk goes on above it.
        // highestLevel must not exceed 4, the size of the table.
        if (level >= 1 && level <= highestLevel && base::succeeded(current->getUnitName(name, kNameCapacity))) {
            CPString* names[] = {&m_adminName1, &m_adminName2, &m_adminName3, &m_adminName4};
            *names[level - 1] = name;
        }
        CPSmartPtr<CPAdminUnitAlike> next = parentOf(*current);
        // A unit that is its own parent is the top of the chain.
        if (next.get() == current.get()) break;
        current = next;
    }
}

// Runs only after every search came back empty, so on failure the result id is still the null id
// set by geocode, which then reports kGeocodeNone.
bool CPDeviceAntyGeocoder::keepPosition(int x, int y) {
    data::CPObjectCache* cache = data::objectCache();
    CPSmartPtr<CPObject> object;
    if (cache == nullptr ||
        base::failed(cache->createObject(kClassMemoryXYFakeObject, &object, kFeatureCodeXYFakeObject, nullptr)) ||
        !object) {
        return false;
    }
    void* part = nullptr;
    if (base::failed(object->queryInterface(kClassMemoryXYFakeObject, &part)) || part == nullptr) return false;
    // The cast is valid because the part was asked for with this very class's id.
    auto* position = static_cast<CPMemoryXYFakeObjectImplementation*>(part);
    base::ignoreResult(position->setPosition(geometry::CPPointGeometry(x, y)),
                       "a setter of a plain value, which cannot fail");
    // A position the memory cache does not hold could not be found again by its id.
    if (base::failed(cache->addObject(object))) return false;
    object->getId(&m_resultId);
    return true;
}

}  // namespace features
