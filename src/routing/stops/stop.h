#pragma once

// One stop of a planned route, held by value in the stop list: where it is,
// what it was made from and how it is named, and its binding to the road
// network for its route type with the search profile that the path search
// reads around it.

#include "base/coords/d_point.h"
#include "base/result.h"
#include "base/text/cp_string.h"
#include "config/small_types.h"
#include "data/file_graph.h"
#include "data/object.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace base {
class CPArchive;
}
namespace data {
class CPRoadGraph;
}

namespace routing {

struct SPLinkAttributes;
using base::HRESULT;

/// The transport mode of a straight line, which no road binds.
inline constexpr int kStraightLineRoute = 7;

/// No road lies near enough to a stop.
inline constexpr HRESULT kErrNoRoadNearStop = base::resultCode(0xC0042801u);

/// Stop kinds, given by the list: start, waypoint, destination, stop with a stay.
inline constexpr int kStopStart = 1;
inline constexpr int kStopWaypoint = 2;
inline constexpr int kStopDestination = 3;
inline constexpr int kStopWithStay = 4;

/// Stop types: reached anywhere within its radius; set on request.
inline constexpr int kStopTypeRadius = 4;
inline constexpr int kStopTypeOnRequest = 5;

/// What a stop made from its descriptor was made from (its type): a street
/// name, a point of interest, an address point, a settlement, a bare
/// position or any other object, a road.
inline constexpr int kStopObjectRoadName = 0;
inline constexpr int kStopObjectPoi = 1;
inline constexpr int kStopObjectAddress = 2;
inline constexpr int kStopObjectSettlement = 3;
inline constexpr int kStopObjectOther = 5;
inline constexpr int kStopObjectRoad = 6;

/// The road network around a stop, as the path search reads it to choose
/// its levels near the stop. Each slot is a cost of the squared distance (map
/// units) from the stop, × 1.2 + 100, at which the walk out from the stop's
/// road first met something: slot 0 the exit from a road closed to cars,
/// slot k + 1 a link of class level k or lower (k = 0 to 7; slot 8 is also
/// the first link without the special flag), slot 9 a link of another road
/// class than the stop's own. Flags: bit 0 the stop's road is closed to
/// ordinary car traffic, bit 1 the special flag of its link, bits 2-5 its
/// road class, bits 6-8 its class level, bit 9 the walk was made.
struct SPStopProfile {
    static constexpr std::uint32_t kClosedToCars = 1u << 0;
    static constexpr std::uint32_t kSpecial = 1u << 1;
    static constexpr std::uint32_t kComputed = 1u << 9;
    static constexpr int kExitSlot = 0;
    static constexpr int kSpecialSlot = 8;
    static constexpr int kClassChangeSlot = 9;

    float p[10] = {};
    std::uint32_t flags = 0x7Fu << 2;

    void reset() { *this = SPStopProfile(); }
    bool isOnClosedRoad() const { return (flags & kClosedToCars) != 0; }
    bool isComputed() const { return (flags & kComputed) != 0; }
    int getRoadClass() const { return static_cast<int>((flags >> 2) & 0x0F); }
    int getClassLevel() const { return static_cast<int>((flags >> 6) & 0x07); }
    void setLink(int roadClass, int classLevel, bool special) {
        flags = (flags & ~(0x7Fu << 2 | kSpecial)) | static_cast<std::uint32_t>(roadClass & 0x0F) << 2 |
                static_cast<std::uint32_t>(classLevel & 0x07) << 6 | (special ? kSpecial : 0u);
    }
};

/// The road element a stop lies on for one route type, with its profile.
struct SPStopBinding {
    /// The road filter of a binding that the stop was handed (the road the vehicle drives, the start road of a
    /// recalculation) rather than one its own search found.
    static constexpr int kGivenFilter = -1;

    kernel::SPObjectRef element;
    base::SPDPoint projection;
    SPStopProfile profile;
    /// The road filter (`stopBindingFilter`) that found the element.
    int filter = kGivenFilter;
    bool isEmpty() const { return element.isNull(); }
};

/// Walks the road graph out from the link of a stop's road and fills the
/// profile (marked computed); false without the link. A profile already
/// computed stays as it is. The device program reads the closed and special
/// bits of its links from other bits.
bool computeNeighbourhoodProfile(data::CPRoadGraph& graph, const base::SPDPoint& stopPosition,
                                 data::IDLinkGlobal_t startLink, SPStopProfile& profile);

/// What a stop is made from: the place in the list it is meant for, the map
/// object (may be null), the position (map units), the radius (map units;
/// above 0 the stop is reached anywhere within it), its role and transport
/// mode, whether it stands for the current position, and its list index.
struct SPStopDescriptor {
    int index = 0;
    base::CPSmartPtr<data::CPObject> object;
    double x = 0.0;
    double y = 0.0;
    double radius = 0.0;
    int role = kStopWaypoint;
    int mode = 2;
    int currentPosition = 0;
    int listIndex = -1;
};

/// The map rectangle that a stop's flag covers at a position in the map's first view; the map view sets it
/// when it opens a window. E_FAIL when there is no view.
using StopMarkerExtentHook = HRESULT (*)(const base::SPDPoint& position, base::SPDRect* out);
void setStopMarkerExtentHook(StopMarkerExtentHook hook);

class CPStop {
public:
    CPStop() = default;
    /// A stop as the descriptor says; a stop with a radius is not made from
    /// its object (the object does not bind it), and a radius below 1 counts as 0.
    /// Unless it goes in a straight line, the stop lies on the road nearest to
    /// it; it is named from its object, else from that road, else by its
    /// position, and its type says what it was made from.
    explicit CPStop(const SPStopDescriptor& descriptor);
    /// A stop at a position (map units), made from an object or from nothing.
    CPStop(const base::CPSmartPtr<data::CPObject>& object, const base::SPDPoint& position, double radius,
           int routeType);
    /// A stop at a bare position, left for its owner to bind, and named as a
    /// stop made from the position is: by the road there, else by the
    /// position itself.
    static CPStop atPosition(const base::SPDPoint& position, int routeType);

    int getRole() const { return m_kind; }
    void setRole(int role) { m_kind = role; }
    int getIndex() const { return m_index; }
    void setIndex(int index) { m_index = index; }
    /// The square of the stay radius; above 0 makes a stop with a stay.
    float getStay() const { return m_stay; }
    void setStay(float stay) { m_stay = stay; }
    const base::SPDPoint& getPosition() const { return m_position; }
    int getMode() const { return m_routeType; }
    void setMode(int mode);
    int getType() const { return m_type; }
    void setType(int type) { m_type = type; }
    float getRadius() const { return m_radius; }
    data::IDNodeGlobal_t getNode() const { return m_node; }
    void setNode(data::IDNodeGlobal_t node) { m_node = node; }
    data::IDNodeGlobal_t getArrivalNode() const { return m_arrivalNode; }
    void setArrivalNode(data::IDNodeGlobal_t node) { m_arrivalNode = node; }
    bool isLegCalculated() const { return m_legCalculated != 0; }
    void setLegCalculated(bool value) { m_legCalculated = value ? 1 : 0; }
    bool isReached() const { return m_passed != 0; }
    void setReached(bool value) { m_passed = value ? 1 : 0; }
    bool isPositionStop() const { return m_positionStop != 0; }
    void setPositionStop(bool value) { m_positionStop = value ? 1 : 0; }
    std::int32_t getSequenceNumber() const { return m_id; }
    /// The object the stop was made from, or the road it was bound to when it was made from a bare position.
    data::IDObject_t getObjectId() const { return m_object; }
    /// The class id of the object the stop was made from; 0 for a stop made from a bare position, even once it
    /// is bound to a road.
    int getObjectClassId() const { return m_objectClass; }
    /// The settlement or unit the stop lies in; the null id when none is known.
    data::IDObject_t getPlaceId() const { return m_place; }
    /// The road element the stop's object stands on, whatever the route type; empty until found.
    const SPStopBinding& getMainBinding() const { return m_mainBinding; }

    const base::CPString& getName() const { return m_name; }
    void setName(const char16_t* text) { m_name = base::CPString(text ? text : u""); }
    const base::CPString& getShortName() const { return m_shortName; }
    void setShortName(const char16_t* text) { m_shortName = base::CPString(text ? text : u""); }
    /// A basic point of an itinerary, as its type says.
    bool isBasicPoint() const { return m_basicPoint; }
    void setBasicPoint(bool value) { m_basicPoint = value; }
    const base::CPString& getDescription() const { return m_description; }
    void setDescription(const char16_t* text) { m_description = base::CPString(text ? text : u""); }

    /// Binds the stop to the nearest road usable for its route type; with the
    /// traffic restrictions kept, to the nearest open to its vehicle.
    /// kErrNoRoadNearStop when none lies near. A binding made under another
    /// rule is made again; a binding the stop was handed stays unless the
    /// restrictions are kept and its road is closed to the vehicle.
    HRESULT bindToRoad(bool keepRestrictions = false);
    /// Whether the binding as it stands holds under the rule: made by that rule's filter, or handed to the
    /// stop and, with the restrictions kept, on a road open to its vehicle.
    bool isBindingValidFor(bool keepRestrictions) const;
    /// The binding for the stop's route type; empty until bound.
    const SPStopBinding& getBinding() const { return m_binding; }
    /// The binding of the stop's transport mode: the main binding itself for a straight line.
    const SPStopBinding& getModeBinding() const {
        return m_routeType == kStraightLineRoute ? m_mainBinding : m_binding;
    }
    /// Whether the road of the stop's mode is closed to ordinary car traffic; binds the stop first when it is not.
    bool isOnRestrictedRoad();
    /// The same question of the binding as it stands, without binding the stop.
    bool isBoundToRestrictedRoad() const { return m_binding.profile.isOnClosedRoad(); }
    void setBinding(const SPStopBinding& binding) { m_binding = binding; }
    /// The profile of the binding, walked on first use; null when the stop is
    /// not bound or its road has no graph link.
    const SPStopProfile* getNeighbourhoodProfile(data::CPRoadGraph* graph);
    /// Where the stop's flag lies on the map: on the PC the flag's rectangle in the first map view (E_FAIL
    /// without one), on the device the 20 map units square around the stop.
    HRESULT getMarkerExtent(base::SPDRect* out) const;

    /// Node, leg flag, position, route type, kind, type, and the name in the
    /// 1250 code page; the position is stored in the units of the data set.
    HRESULT serialize(base::CPArchive& archive);

private:
    /// The road element of the object, or of the position without one, and
    /// the object that names it (the element's road when there was none).
    base::CPSmartPtr<data::CPObject> resolveMainBinding(base::CPSmartPtr<data::CPObject> object);
    /// The name, type and place that the object gives the stop.
    void takeObject(data::CPObject& object, bool withRadius);
    /// "place, road" from the settlement whose area holds the stop; false when none does.
    bool nameFromArea();
    /// "place, road" from the settlement that the reverse geocoder names for the position, where no area holds it.
    void nameFromSettlement();
    base::CPString nameFromObject(data::CPObject& object) const;
    /// The position in degrees, latitude first.
    base::CPString positionName() const;

    std::int32_t m_kind = kStopWaypoint;
    std::int32_t m_index = -1;
    float m_stay = 0.0f;
    base::SPDPoint m_position;
    std::int32_t m_routeType = 2;
    std::int32_t m_type = 0;
    float m_radius = 0.0f;
    data::IDNodeGlobal_t m_node = data::kNullNode;
    data::IDNodeGlobal_t m_arrivalNode = data::kNullNode;
    SPStopBinding m_binding;
    std::int32_t m_legCalculated = 0;
    std::int32_t m_passed = 0;
    std::int32_t m_positionStop = 0;
    std::int32_t m_id = 0;
    data::IDObject_t m_object = data::kNullObjectId;
    int m_objectClass = 0;
    data::IDObject_t m_place = data::kNullObjectId;
    SPStopBinding m_mainBinding;
    std::uint16_t m_objectValue = 0;
    bool m_basicPoint = false;
    base::CPString m_description;
    base::CPString m_name;
    base::CPString m_shortName;
};

/// The road-usability filter of a route type: bicycles, pedestrians, motor vehicles.
int stopModeToAccessType(int mode);
/// The road filter that binds a stop of a route type: walkers' and cyclists'
/// own; a car's, with the traffic restrictions kept, takes only roads open to
/// cars, and ignoring them any road but the ways of walkers and cyclists.
int stopBindingFilter(int mode, bool keepRestrictions);
/// The access test of a route type on a link: walkers' and cyclists' own, cars' for every other type.
bool isLinkOpenToMode(const SPLinkAttributes& attributes, int mode);
/// The number of nodes that a walk over links open to a vehicle must meet
/// for the link it starts from to count as joined to the network.
inline constexpr std::size_t kOpenNetworkNodes = 32;
/// Whether the links open to the route type's vehicle (by its access test
/// or, ignoring the restrictions, by the motor vehicles' filter for a car)
/// go on from a link to the network: a walk over them from the link's ends
/// meets kOpenNetworkNodes nodes. A patch of such roads that only ways closed
/// to the vehicle join to the rest (a track behind a footway) does not.
/// `joined`, when given, holds the nodes of earlier walks of the same mode
/// and setting that were joined: a walk that meets one of them is joined as
/// well (it could go on over every node that walk met), and a joined walk
/// from an open link adds its own nodes, so the candidates of one binding
/// walk far less.
bool reachesOpenNetwork(data::CPRoadGraph& graph, data::IDLinkGlobal_t link, int mode, bool keepRestrictions,
                        std::vector<data::IDNodeGlobal_t>* joined = nullptr);

}  // namespace routing
