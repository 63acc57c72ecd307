#include "routing/stops/stop.h"

#include "base/containers/id_set.h"
#include "base/coords/coord_converter.h"
#include "base/coords/spatial_reference.h"
#include "base/io/archive.h"
#include "base/text/code_page.h"
#include "config/flavour.h"
#include "data/object_cache.h"
#include "data/road_graph.h"
#include "features/address_point.h"
#include "features/anty_geocoder.h"
#include "features/fc_road.h"
#include "features/fc_road_el.h"
#include "features/feature_flavour.h"
#include "features/poi.h"
#include "features/road.h"
#include "features/road_info.h"
#include "features/road_search.h"
#include "features/settlement.h"
#include "routing/search/calc_options_mgr.h"
#include "routing/search/link_attributes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace routing {

using base::E_FAIL;
using base::S_OK;

namespace {

int classIdOf(data::CPObject& object) {
    const data::CPObjectClass* cls = object.getClass();
    return cls ? cls->getClassId() : 0;
}

/// Every stop made draws the next number; the first stop gets 1.
std::int32_t g_stopSequence = 0;

constexpr int kAccessPedestrians = 1;
constexpr int kAccessBicycles = 2;
constexpr int kAccessCars = 3;
constexpr int kAccessMotorVehicles = 4;
constexpr unsigned kNameCapacity = 256;
/// The link-at-node question of the walk takes every class level.
constexpr int kAllClassLevels = 7;

constexpr int kAnsiCodePage = 1250;

std::string toAnsi(const base::CPString& text) {
    const char16_t* units = text.getTextPtr() ? text.getTextPtr() : u"";
    const int count = static_cast<int>(std::char_traits<char16_t>::length(units));
    if (count == 0) return {};
    const int size = base::platformToNarrow(kAnsiCodePage, nullptr, 0, units, count);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    base::platformToNarrow(kAnsiCodePage, out.data(), size, units, count);
    return out;
}

std::u16string fromAnsi(const std::string& text) {
    const int count = static_cast<int>(text.size());
    const int size = base::platformToWide(kAnsiCodePage, nullptr, 0, text.data(), count);
    if (size <= 0) return {};
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    base::platformToWide(kAnsiCodePage, out.data(), size, text.data(), count);
    return out;
}

std::int32_t truncated(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

/// The walk's bits of a link's third attribute byte: the program's own closed and special bits.
struct SPProfileBits {
    std::uint8_t closed;
    std::uint8_t special;
};

/// The PC reads the closed bit from the access code and the special flag from bit 7; the device reads its
/// closed bit from bit 7 and its special bit from bit 4.
constexpr std::uint8_t kDeviceClosedBit = 0x80;
constexpr std::uint8_t kDeviceSpecialBit = 0x10;
constexpr std::uint8_t kSpecialFlagBit = 0x80;

bool isClosedLink(const SPLinkAttributes& a, bool device) {
    return device ? (a.b2 & kDeviceClosedBit) != 0 : !a.isOpenForCars();
}
bool isSpecialLink(const SPLinkAttributes& a, bool device) {
    return (a.b2 & (device ? kDeviceSpecialBit : kSpecialFlagBit)) != 0;
}

bool linkAttributesOf(data::CPRoadGraph& graph, data::IDLinkGlobal_t link, SPLinkAttributes* out) {
    std::uint8_t bytes[3];
    if (!graph.getLinkLengthBytes(link, bytes)) return false;
    *out = SPLinkAttributes{bytes[0], bytes[1], bytes[2]};
    return true;
}

/// The walk's cost of a node: its squared distance from the stop (whole map units) × 1.2 + 100.
float walkCost(data::CPRoadGraph& graph, data::IDNodeGlobal_t node, std::int32_t sx, std::int32_t sy) {
    std::int32_t x = 0, y = 0;
    base::ignoreResult(
        graph.getNodePosition(node, &x, &y),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    // A damaged graph may place a node anywhere in the 32-bit range: the offsets are taken in 64 bits.
    const float dx = static_cast<float>(std::int64_t{x} - sx), dy = static_cast<float>(std::int64_t{y} - sy);
    return (dx * dx + dy * dy) * 1.2f + 100.0f;
}

/// "first, second", as places and their streets are named; a place on a
/// road without a name is named by the place alone, not "place, ".
base::CPString joined(const base::CPString& first, const base::CPString& second) {
    std::u16string text(first.getTextPtr() ? first.getTextPtr() : u"");
    if (second.isEmpty()) return base::CPString(text.c_str());
    text += u", ";
    text += second.getTextPtr();
    return base::CPString(text.c_str());
}

/// An angle as the device writes it: the hemisphere letter, whole degrees,
/// minutes and seconds, "N 47°08'27\"".
std::u16string degreesText(double value, char16_t positive, char16_t negative) {
    const double a = std::fabs(value);
    const int degrees = static_cast<int>(a);
    const int minutes = static_cast<int>((a - degrees) * 60.0);
    const double seconds = ((a - degrees) * 60.0 - minutes) * 60.0;
    char digits[32];
    std::snprintf(digits, sizeof digits, "%02d", degrees);
    std::u16string text(1, value >= 0.0 ? positive : negative);
    text += u' ';
    text.append(digits, digits + std::strlen(digits));
    text += u'\u00B0';
    std::snprintf(digits, sizeof digits, "%02d'%02.0f\"", minutes, seconds);
    text.append(digits, digits + std::strlen(digits));
    return text;
}

/// The object that the reverse geocoder finds at a position; null when it finds none.
base::CPSmartPtr<data::CPObject> objectAt(const base::SPDPoint& position) {
    const std::unique_ptr<features::IPAntyGeocoder> geocoder(features::featureFlavour().newAntyGeocoder());
    data::CPObjectCache* cache = nullptr;
    if (!geocoder || base::failed(data::getObjectCache(&cache)) || !cache) return nullptr;
    geocoder->describe(truncated(position.x), truncated(position.y), 0);
    data::IDObject_t id = data::kNullObjectId;
    geocoder->getResultId(&id);
    base::CPSmartPtr<data::CPObject> object;
    if (id != data::kNullObjectId)
        base::ignoreResult(cache->getObject(&id, &object),
                           "a miss leaves the output empty, which the lines below test");
    return object;
}

}  // namespace

int stopModeToAccessType(int mode) {
    if (mode == kRouteTypeBicycle) return kAccessBicycles;
    if (mode == kRouteTypePedestrian) return kAccessPedestrians;
    return kAccessMotorVehicles;
}

int stopBindingFilter(int mode, bool keepRestrictions) {
    const int access = stopModeToAccessType(mode);
    return access == kAccessMotorVehicles && keepRestrictions ? kAccessCars : access;
}

bool isLinkOpenToMode(const SPLinkAttributes& attributes, int mode) {
    if (mode == kRouteTypePedestrian) return attributes.isOpenForPedestrians();
    if (mode == kRouteTypeBicycle) return attributes.isOpenForBicycles();
    return attributes.isOpenForCars();
}

CPStop::CPStop(const base::CPSmartPtr<data::CPObject>& object, const base::SPDPoint& position, double radius,
               int routeType)
    : m_position(position), m_routeType(routeType), m_id(++g_stopSequence) {
    const double r = radius >= 1.0 ? radius : 0.0;
    m_radius = static_cast<float>(r);
    m_stay = static_cast<float>(r * r);
    if (object) {
        data::IDObject_t id = data::kNullObjectId;
        object->getId(&id);
        m_object = id;
        m_objectClass = classIdOf(*object);
        m_objectValue = object->getFeatureCode();
        char16_t name[kNameCapacity] = {};
        if (base::succeeded(object->getDisplayName(name, kNameCapacity))) m_name = base::CPString(name);
    }
}

CPStop::CPStop(const SPStopDescriptor& d) : CPStop(nullptr, base::SPDPoint(d.x, d.y), d.radius, d.mode) {
    m_positionStop = d.currentPosition != 0 ? 1 : 0;
    if (d.object) m_objectClass = classIdOf(*d.object);
    m_kind = d.role;
    m_index = d.listIndex;
    // A radius of any size keeps the object from binding the stop, even one too small to keep.
    const bool withRadius = d.radius > 0.0;
    base::CPSmartPtr<data::CPObject> object = d.object;
    if (m_routeType != kStraightLineRoute) {
        base::CPSmartPtr<data::CPObject> found = resolveMainBinding(withRadius ? nullptr : object);
        if (!withRadius) object = found;
        if (!object) object = objectAt(m_position);
    }
    if (!object) {
        m_name = positionName();
        m_type = kStopObjectOther;
        return;
    }
    takeObject(*object, withRadius);
}

CPStop CPStop::atPosition(const base::SPDPoint& position, int routeType) {
    CPStop stop(nullptr, position, 0.0, routeType);
    const CPStop named(SPStopDescriptor{0, nullptr, position.x, position.y, 0.0, kStopWaypoint, routeType, 0, -1});
    stop.m_name = named.m_name;
    return stop;
}

base::CPSmartPtr<data::CPObject> CPStop::resolveMainBinding(base::CPSmartPtr<data::CPObject> object) {
    const std::int32_t x = truncated(m_position.x), y = truncated(m_position.y);
    kernel::SPObjectRef element;
    base::SPDPoint projection;
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    const bool wholeRoads = features::featureFlavour().bindsWholeRoads;
    if (!object && wholeRoads) {
        // The device's data binds to whole roads, which its own binding of the stop finds again.
        base::CPSmartPtr<features::CPRoad> road;
        geometry::CPPOINT point{};
        if (base::succeeded(features::findNearestRoadElement(x, y, &road, &point, features::kRoadModeConnected)) &&
            road)
            object = base::CPSmartPtr<data::CPObject>(road.get());
    } else if (!object) {
        geometry::CPPOINT point{};
        if (base::succeeded(features::findNearestRoadElement(x, y, &element, &point, features::kAccessAny)) &&
            !element.isNull()) {
            projection = base::SPDPoint(point.x, point.y);
            const data::IDObject_t id = element.id.value;
            if (cache)
                base::ignoreResult(cache->getObject(&id, &object),
                                   "a miss leaves the output empty, which the lines below test");
        }
    }
    if (object) {
        data::IDObject_t id = data::kNullObjectId;
        object->getId(&id);
        m_object = id;
        void* answer = nullptr;
        if (element.isNull() && !wholeRoads &&
            base::succeeded(object->queryInterface(features::kClassRoadInfo, &answer)) && answer) {
            features::CPFCRoadEl road;
            base::SPDPoint onRoad, reference;
            if (base::succeeded(static_cast<features::IPRoadInfo*>(answer)->getNearestRoadElementFrom(
                    &m_position, &road, &onRoad, &reference)) &&
                road.getSource()) {
                element = road.getObjectRef();
                projection = onRoad;
            }
        }
    }
    if (!element.isNull()) {
        m_mainBinding.element = element;
        m_mainBinding.projection = projection;
        m_mainBinding.profile.reset();
        m_mainBinding.profile.flags |= SPStopProfile::kComputed;
    }
    return object;
}

base::CPString CPStop::nameFromObject(data::CPObject& object) const {
    char16_t name[kNameCapacity + 1] = {};
    features::CPFCRoad* road = features::asFCRoad(&object);
    if (road) {
        if (!m_mainBinding.isEmpty())
            base::ignoreResult(road->getElementName(static_cast<int>(m_mainBinding.element.index), name, kNameCapacity),
                               "a text that cannot be read is left empty, and the empty text is the answer");
    } else {
        base::ignoreResult(object.getDisplayName(name, kNameCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
    }
    return base::CPString(name);
}

void CPStop::takeObject(data::CPObject& object, bool withRadius) {
    m_name = nameFromObject(object);
    const data::CPObjectClass* cls = object.getClass();
    const auto is = [&](const data::CPObjectClass& other) { return cls && cls->isKindOf(&other); };
    const auto placeOf = [&](const base::CPSmartPtr<features::CPAdminUnitAlike>& unit) {
        if (!unit) return;
        data::IDObject_t id = data::kNullObjectId;
        unit->getId(&id);
        m_place = id;
    };
    base::CPSmartPtr<features::CPAdminUnitAlike> unit;
    if (is(features::CPPOI::CPPOIClass::instance())) {
        base::ignoreResult(static_cast<features::CPPOI&>(object).getSettlement(&unit),
                           "a point without a settlement leaves the unit empty, and the stop no place");
        placeOf(unit);
        m_type = kStopObjectPoi;
    } else if (is(features::CPAddressPoint::CPAddressPointClass::instance())) {
        m_type = kStopObjectAddress;
    } else if (is(features::CPSettlement::CPSettlementClass::instance())) {
        object.getId(&m_place);
        m_type = kStopObjectSettlement;
    } else if (features::CPFCRoad* road = features::asFCRoad(&object)) {
        m_type = kStopObjectRoad;
        if (!m_mainBinding.isEmpty())
            base::ignoreResult(road->getElementUnit(static_cast<int>(m_mainBinding.element.index), &unit),
                               "a miss leaves the output empty, which the lines below test");
        char16_t place[kNameCapacity + 1] = {};
        if (unit && base::succeeded(unit->getUnitName(place, kNameCapacity)) && place[0]) {
            placeOf(unit);
            m_name = joined(base::CPString(place), m_name);
        } else {
            nameFromArea();
        }
    } else if (is(features::CPRoad::CPRoadClass::instance())) {
        // The device binds a stop to a whole road, which is named like the element of a road: its place first, so
        // that two points on unnamed roads of two towns read apart.
        m_type = kStopObjectRoad;
        base::ignoreResult(static_cast<features::CPRoad&>(object).getAdminUnit(&unit),
                           "a miss leaves the output empty, which the lines below test");
        char16_t place[kNameCapacity + 1] = {};
        if (unit && base::succeeded(unit->getUnitName(place, kNameCapacity)) && place[0]) {
            placeOf(unit);
            m_name = joined(base::CPString(place), m_name);
        } else if (!nameFromArea()) {
            nameFromSettlement();
        }
    } else if (is(features::CPRoadName::CPRoadNameClass::instance())) {
        base::ignoreResult(static_cast<features::CPRoadName&>(object).getAdminUnit(&unit),
                           "a street without a unit leaves the unit empty, and the stop no place");
        placeOf(unit);
        m_type = kStopObjectRoadName;
    } else {
        m_type = kStopObjectOther;
    }
    if (withRadius) m_type = kStopObjectOther;
    m_objectValue = object.getFeatureCode();
}

bool CPStop::nameFromArea() {
    base::CPSmartPtr<data::CPObject> area;
    double distance = 0.0;
    int inside = 0;
    if (base::failed(
            features::findAreaAtPoint(truncated(m_position.x), truncated(m_position.y), &area, &distance, &inside)) ||
        !area)
        return false;
    const base::CPString place = nameFromObject(*area);
    if (place.isEmpty()) return false;
    m_name = joined(place, m_name);
    return true;
}

void CPStop::nameFromSettlement() {
    const std::unique_ptr<features::IPAntyGeocoder> geocoder(features::featureFlavour().newAntyGeocoder());
    if (!geocoder) return;
    geocoder->describe(truncated(m_position.x), truncated(m_position.y), 0);
    const base::CPString& place = geocoder->getSettlementName();
    if (!place.isEmpty()) m_name = joined(place, m_name);
}

base::CPString CPStop::positionName() const {
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    base::CPCoordConverter* converter = cache ? cache->getCoordConverter() : nullptr;
    if (!converter) return base::CPString();
    double lat = 0.0, lon = 0.0;
    converter->gridToGeo(cache->unitsToMeters(m_position.y), cache->unitsToMeters(m_position.x), lat, lon);
    if (kernel::flavour().kind != kernel::FlavourKind::device) {
        char text[64];
        std::snprintf(text, sizeof text, "%f %f", lat, lon);
        return base::CPString(std::u16string(text, text + std::strlen(text)).c_str());
    }
    return base::CPString((degreesText(lat, u'N', u'S') + u" " + degreesText(lon, u'E', u'W')).c_str());
}

void CPStop::setMode(int type) {
    if (type == m_routeType) return;
    m_routeType = type;
    m_binding = SPStopBinding();
}

namespace {
StopMarkerExtentHook markerExtentHook = nullptr;
/// Half the side of a stop's flag square on the device, in map units.
constexpr double kDeviceMarkerHalfSide = 10.0;
}  // namespace

void setStopMarkerExtentHook(StopMarkerExtentHook hook) { markerExtentHook = hook; }

HRESULT CPStop::getMarkerExtent(base::SPDRect* out) const {
    if (!out) return E_FAIL;
    if (kernel::flavour().kind == kernel::FlavourKind::device) {
        out->set(m_position.x - kDeviceMarkerHalfSide, m_position.y + kDeviceMarkerHalfSide,
                 m_position.x + kDeviceMarkerHalfSide, m_position.y - kDeviceMarkerHalfSide);
        return S_OK;
    }
    return markerExtentHook ? markerExtentHook(m_position, out) : E_FAIL;
}

namespace {

/// The graph link that carries a binding's road: the element's own, or for a whole road of the device's data
/// the road's first link.
data::IDLinkGlobal_t bindingLink(data::CPRoadGraph& graph, const SPStopBinding& binding) {
    data::IDLinkGlobal_t link = features::getRoadElementLink(binding.element);
    if (link == data::kNullLink && binding.element.index == 0) link = graph.getFirstLink(binding.element.id);
    return link;
}

}  // namespace

bool reachesOpenNetwork(data::CPRoadGraph& graph, data::IDLinkGlobal_t first, int mode, bool keepRestrictions,
                        std::vector<data::IDNodeGlobal_t>* joined) {
    const bool motorVehicleFilter = stopModeToAccessType(mode) == kAccessMotorVehicles && !keepRestrictions;
    const auto open = [&](data::IDLinkGlobal_t link) {
        SPLinkAttributes a;
        if (!linkAttributesOf(graph, link, &a)) return false;
        // Ignoring the restrictions a car may use what motor vehicles may: not the ways of walkers and cyclists.
        if (motorVehicleFilter)
            return a.getAccessCode() != kAccessPedestrian && a.getAccessCode() != kAccessPedestrianAndBike &&
                   a.getAccessCode() != kAccessBike;
        return isLinkOpenToMode(a, mode);
    };
    // The walk stops after a few dozen nodes, which a plain list holds and
    // searches faster than a hash set is built.
    std::vector<data::IDNodeGlobal_t> met;
    std::vector<data::IDNodeGlobal_t> waiting;
    met.reserve(2 * kOpenNetworkNodes);
    waiting.reserve(2 * kOpenNetworkNodes);
    bool metJoined = false;
    const auto meet = [&](data::IDNodeGlobal_t node) {
        if (node == data::kNullNode || std::find(met.begin(), met.end(), node) != met.end()) return;
        if (joined && std::find(joined->begin(), joined->end(), node) != joined->end()) metJoined = true;
        met.push_back(node);
        waiting.push_back(node);
    };
    meet(graph.getStartNode(first));
    meet(graph.getEndNode(first));
    while (!metJoined && !waiting.empty() && met.size() < kOpenNetworkNodes) {
        const data::IDNodeGlobal_t n = waiting.back();
        waiting.pop_back();
        const int count = graph.getLinkCount(n);
        for (int i = 0; i < count; ++i) {
            data::IDNodeGlobal_t twin = data::kNullNode;
            const data::IDLinkGlobal_t link = graph.getNodeLink(n, i, kAllClassLevels, &twin);
            // The same place in a neighbouring volume goes on as the node itself.
            meet(twin);
            if (link == data::kNullLink || !open(link)) continue;
            meet(graph.getOtherNode(link, n));
        }
    }
    const bool reached = metJoined || met.size() >= kOpenNetworkNodes;
    // The ends of a link closed to the vehicle are met without joining each
    // other: then what one end reaches may be a patch of its own.
    if (reached && joined && open(first)) joined->insert(joined->end(), met.begin(), met.end());
    return reached;
}

bool CPStop::isBindingValidFor(bool keepRestrictions) const {
    if (m_binding.isEmpty()) return false;
    if (m_binding.filter != SPStopBinding::kGivenFilter)
        return m_binding.filter == stopBindingFilter(m_routeType, keepRestrictions);
    if (!keepRestrictions) return true;
    data::CPRoadGraph* graph = nullptr;
    if (base::failed(data::getRoadGraph(&graph)) || !graph) return true;
    const data::IDLinkGlobal_t link = bindingLink(*graph, m_binding);
    SPLinkAttributes attributes;
    // A road the graph does not know cannot be judged; the binding stays.
    if (link == data::kNullLink || !linkAttributesOf(*graph, link, &attributes)) return true;
    return isLinkOpenToMode(attributes, m_routeType);
}

HRESULT CPStop::bindToRoad(bool keepRestrictions) {
    if (isBindingValidFor(keepRestrictions)) return S_OK;
    const int filter = stopBindingFilter(m_routeType, keepRestrictions);
    data::CPRoadGraph* network = nullptr;
    if (base::failed(data::getRoadGraph(&network))) network = nullptr;
    // A road open to the vehicle that only closed ways join to the rest would lead the route over them.
    std::vector<data::IDNodeGlobal_t> joinedNodes;
    const auto joined = [&](features::CPFCRoad& road, int element) {
        const data::IDLinkGlobal_t link = features::getFirstLinkOfRoadElement(&road, element);
        return !network || link == data::kNullLink ||
               reachesOpenNetwork(*network, link, m_routeType, keepRestrictions, &joinedNodes);
    };
    kernel::SPObjectRef element;
    geometry::CPPOINT point{};
    if (base::failed(features::findNearestRoadElement(truncated(m_position.x), truncated(m_position.y), &element,
                                                      &point, filter, joined)) ||
        element.isNull()) {
        return kErrNoRoadNearStop;
    }
    SPStopBinding binding;
    binding.element = element;
    binding.projection = base::SPDPoint(point.x, point.y);
    binding.filter = filter;
    data::CPRoadGraph* graph = nullptr;
    const data::IDLinkGlobal_t link = features::getRoadElementLink(element);
    std::uint8_t bytes[3];
    if (link != data::kNullLink && base::succeeded(data::getRoadGraph(&graph)) && graph &&
        graph->getLinkLengthBytes(link, bytes)) {
        const SPLinkAttributes attributes{bytes[0], bytes[1], bytes[2]};
        binding.profile.setLink(attributes.getRoadClass(), attributes.getLevel(), false);
        if (stopModeToAccessType(m_routeType) == kAccessMotorVehicles && !attributes.isOpenForCars())
            binding.profile.flags |= SPStopProfile::kClosedToCars;
    }
    m_binding = binding;
    return S_OK;
}

// The walk goes out breadth first from the ends of the stop's link and
// follows only links as important as the most important one met so far, so
// that it leaves the side streets for the main roads. A node stays open
// while some slot still waits for its first cost; a node reached by a link
// that fills nothing is not marked and may be reached again by another link.
// The walk looks for the roads of the graph's top level, level 0 on a map
// with motorways: on a map whose highest roads are of a lower level, waiting
// for level 0 would walk the whole network and fill no slot more, and only
// spread the exit cost of a stop on a closed road over the country.
bool computeNeighbourhoodProfile(data::CPRoadGraph& graph, const base::SPDPoint& stopPosition,
                                 data::IDLinkGlobal_t first, SPStopProfile& profile) {
    if (profile.isComputed()) return true;
    SPLinkAttributes start;
    if (first == data::kNullLink || !linkAttributesOf(graph, first, &start)) return false;
    const bool device = kernel::flavour().kind == kernel::FlavourKind::device;
    const bool wasClosed = profile.isOnClosedRoad();
    profile.setLink(start.getRoadClass(), start.getLevel(), isSpecialLink(start, device));
    if (device)
        profile.flags = (profile.flags & ~SPStopProfile::kClosedToCars) | (isClosedLink(start, true) ? 1u : 0u);
    else if (wasClosed)
        profile.flags |= SPStopProfile::kClosedToCars;
    const int startLevel = start.getLevel();
    int lowest = startLevel;
    const std::int32_t sx = truncated(stopPosition.x), sy = truncated(stopPosition.y);
    // Kept from walk to walk: every stop of every route makes one, and a fresh table each time costs more than the
    // walk.
    thread_local base::CPIdSet visited(4096);
    visited.clear();
    std::deque<data::IDNodeGlobal_t> queue;
    for (const data::IDNodeGlobal_t end : {graph.getStartNode(first), graph.getEndNode(first)}) {
        visited.insert(end);
        queue.push_back(end);
    }
    float* slot = profile.p;
    const float& top = slot[std::min(graph.getTopLevel(), startLevel) + 1];
    while (!queue.empty()) {
        const data::IDNodeGlobal_t n = queue.front();
        queue.pop_front();
        const int count = graph.getLinkCount(n);
        for (int i = 0; i < count; ++i) {
            data::IDNodeGlobal_t across = data::kNullNode;
            const data::IDLinkGlobal_t link = graph.getNodeLink(n, i, kAllClassLevels, &across);
            if (across != data::kNullNode && visited.insert(across)) queue.push_back(across);
            SPLinkAttributes a;
            if (link == data::kNullLink || !linkAttributesOf(graph, link, &a) || a.getLevel() > lowest) continue;
            lowest = a.getLevel();
            const data::IDNodeGlobal_t endNode = graph.getEndNode(link);
            const data::IDNodeGlobal_t f = endNode == n ? graph.getStartNode(link) : endNode;
            if (visited.contains(f)) continue;
            const float cost = walkCost(graph, f, sx, sy);
            bool open = false;
            if (isClosedLink(a, device) && profile.isOnClosedRoad()) {
                open = true;
                slot[SPStopProfile::kExitSlot] = std::max(slot[SPStopProfile::kExitSlot], cost);
            }
            for (int k = a.getLevel(); k <= startLevel; ++k)
                if (slot[k + 1] == 0.0f) slot[k + 1] = cost;
            if (top == 0.0f) open = true;
            if (profile.flags & SPStopProfile::kSpecial) {
                float& special = slot[SPStopProfile::kSpecialSlot];
                if (special == 0.0f && !isSpecialLink(a, device)) special = cost;
                if (special == 0.0f) open = true;
            }
            float& change = slot[SPStopProfile::kClassChangeSlot];
            if (change == 0.0f && a.getRoadClass() != start.getRoadClass()) change = cost;
            if (change == 0.0f) open = true;
            if (open) {
                visited.insert(f);
                queue.push_back(f);
            }
        }
    }
    profile.flags |= SPStopProfile::kComputed;
    return true;
}

bool CPStop::isOnRestrictedRoad() {
    if (getModeBinding().isEmpty() && m_routeType != kStraightLineRoute)
        base::ignoreResult(bindToRoad(), "a stop that cannot be bound lies on no road, and so on no closed one");
    return getModeBinding().profile.isOnClosedRoad();
}

const SPStopProfile* CPStop::getNeighbourhoodProfile(data::CPRoadGraph* graph) {
    if (m_binding.isEmpty() && (m_routeType == kStraightLineRoute || base::failed(bindToRoad()))) return nullptr;
    if (m_binding.profile.isComputed()) return &m_binding.profile;
    if (!graph) return nullptr;
    // A whole road of the device's data is carried by its own graph links.
    const data::IDLinkGlobal_t link = bindingLink(*graph, m_binding);
    if (!computeNeighbourhoodProfile(*graph, m_position, link, m_binding.profile)) return nullptr;
    return &m_binding.profile;
}

HRESULT CPStop::serialize(base::CPArchive& archive) {
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    base::CPSmartPtr<base::CPSpatialReferenceSystem> current = cache ? cache->getSpatialReferenceSystem() : nullptr;
    if (archive.isStoring()) {
        if (current) {
            archive << *current;
        } else {
            archive << base::CPSpatialReferenceSystem(1.0, nullptr, false);
        }
        archive << static_cast<std::int32_t>(m_node) << m_legCalculated << m_position.x << m_position.y << m_routeType
                << m_kind << m_type << static_cast<std::int32_t>(m_objectValue);
        const std::string ansi = toAnsi(m_name);
        archive << static_cast<std::int32_t>(ansi.size());
        if (!ansi.empty()) archive.write(ansi.data(), static_cast<std::uint32_t>(ansi.size()));
        return S_OK;
    }
    base::CPSmartPtr<base::CPSpatialReferenceSystem> stored;
    archive >> stored;
    std::int32_t node = 0;
    std::int32_t legCalculated = 0;
    base::SPDPoint position;
    std::int32_t routeType = 0;
    std::int32_t kind = 0;
    std::int32_t type = 0;
    std::int32_t value = 0;
    std::int32_t length = 0;
    archive >> node >> legCalculated >> position.x >> position.y >> routeType >> kind >> type >> value >> length;
    // A name longer than the archive could hold is damage, not a name.
    constexpr std::int32_t kMaxStoredName = 1 << 20;
    if (length > kMaxStoredName) return E_FAIL;
    std::string ansi;
    if (length > 0) {
        ansi.resize(static_cast<std::size_t>(length));
        archive.read(ansi.data(), static_cast<std::uint32_t>(length));
    }
    if (stored && current && stored->getUnitSize() != current->getUnitSize()) {
        const auto converter = base::createScaleOnlyConverter(stored, current);
        // A point it cannot convert stays as stored.
        if (converter) (void)converter->convert(position.x, position.y, position.x, position.y);
    }
    // A stop that lies nowhere cannot be bound, drawn or compared.
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return E_FAIL;
    m_node = static_cast<data::IDNodeGlobal_t>(node);
    m_legCalculated = legCalculated;
    m_position = position;
    m_routeType = routeType;
    m_kind = kind;
    m_type = type;
    m_objectValue = static_cast<std::uint16_t>(value);
    if (length > 0) m_name = base::CPString(fromAnsi(ansi).c_str());
    return S_OK;
}

}  // namespace routing
