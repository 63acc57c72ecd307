/*
 * Builds and holds one step of route directions: its shape, length, time, cost, manoeuvre code and
 * road texts. A step gets its content from a stop in a constructor, or from a graph link through
 * buildManoeuvres, which picks one of three builders by whether the two nodes are stops. The
 * builders first settle the road element, then cut or load the line, and derive metres and seconds
 * from that line. Kind, code, text kind and two switches share the packed word m_dwFlags, so
 * setters replace only their own bits. attachToNode prices the step from the distance already
 * stored, so it belongs after building.
 */
#include "routing/directions/direction.h"

#include "base/coords/spatial_reference.h"
#include "base/io/archive.h"
#include "base/text/code_page.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "features/settlement.h"
#include "geometry/point_geometry.h"
#include "routing/directions/polyline_join.h"
#include "routing/directions/road_piece.h"
#include "routing/search/graph_knowledge.h"
#include "routing/stops/stop.h"

#include <cmath>
#include <cstring>

namespace directions {

using base::CPPOINT;
using base::E_FAIL;
using base::S_OK;

namespace {

// Layout of m_dwFlags: bits 0-4 kind, 5-11 code, 12-16 text kind, 17 point, 18 restricted. The
// fields touch each other, so widening one means moving those above it.
constexpr std::uint32_t kKindMask = 0x1F;
constexpr std::uint32_t kCodeShift = 5;
constexpr std::uint32_t kCodeMask = 0x7F;
constexpr std::uint32_t kTextShift = 12;
constexpr std::uint32_t kPointBit = 1u << 17;
constexpr std::uint32_t kRestrictedBit = 1u << 18;
/// File bytes of the memory and user-data sources, which need no region kept.
constexpr std::uint32_t kFirstMemorySource = 240;
/// Access modes of a leg's transport mode; only cars look at the link access.
constexpr int kAccessModeCars = 4;

// Restores the sign of a number kept in a narrow field. The value must already be masked to that
// many bits. With 5 bits, a stored -1 is 31: 31 xor 16 is 15, and 15 minus 16 gives -1 again.
int signExtend(std::uint32_t value, int bits) {
    const std::uint32_t sign = 1u << (bits - 1);
    return static_cast<int>((value ^ sign)) - static_cast<int>(sign);
}

double metresOf(double units) { return unitsToMetres(units); }

/// The manoeuvre code of a link by the kind of its way: a roundabout's ring,
/// a third kind, a slip road, nothing to tell (7), or a plain road.
int codeOfWayKind(int kind) {
    switch (kind) {
    case kWayKindRoundaboutRing:
        return kCodeRoundabout;
    case 3:
        return kCodeThirdWayKind;
    case kWayKindSlipRoad:
        return kCodeRampOn;
    case 7:
        return 0;
    default:
        return kCodeStraight;
    }
}

// A failed lookup reads as speed 0, which the time calculations here turn into a time of 0 rather
// than a division by zero.
float classSpeedKmh(routing::IGraphKnowledge& calculator, int roadClass) {
    double speed = 0.0;
    if (base::failed(calculator.getClassSpeedForType(roadClass, &speed))) return 0.0f;
    return static_cast<float>(speed);
}

/// Seconds to drive a distance at a class speed; 0 when the class has none.
float drivingTime(float metres, float kmh) {
    // Written as a negated test so that a NaN speed is refused along with zero and negative ones.
    // As an example, 500 m at 50 km/h is 500 / 50000 hours, which is 36 seconds.
    if (!(kmh > 0.0f)) return 0.0f;
    return metres / (kmh * 1000.0f) * 3600.0f;
}

// A stop can answer to two nodes, its own and its arrival node, and either one matches. The first
// match in list order wins; null means the node belongs to no stop. The pointer is borrowed from
// the calculator's stop list.
const routing::CPStop* stopAtNode(routing::IGraphKnowledge& calculator, data::IDNodeGlobal_t node) {
    routing::CPStopList& stops = calculator.getStopList();
    for (int i = 0; i < stops.getStopCount(); ++i) {
        const routing::CPStop* stop = stops.getStop(i);
        if (stop->getNode() == node || stop->getArrivalNode() == node) return stop;
    }
    return nullptr;
}

CPPOINT truncatedPoint(const base::SPDPoint& p) {
    return CPPOINT{static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y)};
}

/// Distance along the line to the projection of a point, in map units.
float alongLine(const geometry::CPPolylineGeometry& line, const base::SPDPoint& p) {
    base::SPDPoint foot;
    float along = 0.0f;
    line.projectPoint(&p, &foot, &along, nullptr, nullptr, nullptr);
    return along;
}

/// The point at a distance along the line.
CPPOINT pointAlong(const geometry::CPPolylineGeometry& line, float along) {
    // Walks the segments until the one holding the distance and interpolates inside it: on
    // (0,0)-(10,0) a distance of 4 gives t = 0.4 and the point (4,0). A distance beyond the end
    // yields the last point. The line must have at least one point.
    const CPPOINT* p = line.getPoints();
    float walked = 0.0f;
    for (std::uint32_t i = 1; i < line.getPointCount(); ++i) {
        const double dx = static_cast<double>(p[i].x) - p[i - 1].x, dy = static_cast<double>(p[i].y) - p[i - 1].y;
        const float step = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        // Segments of no length are passed over, which keeps the division below from having a zero
        // divisor.
        if (walked + step >= along && step > 0.0f) {
            const double t = (along - walked) / step;
            return CPPOINT{static_cast<std::int32_t>(std::lround(p[i - 1].x + dx * t)),
                           static_cast<std::int32_t>(std::lround(p[i - 1].y + dy * t))};
        }
        walked += step;
    }
    return p[line.getPointCount() - 1];
}

/// The piece of the line between two distances along it, in the line's own
/// (digitising) order whichever distance is the smaller.
std::vector<CPPOINT> pieceBetween(const geometry::CPPolylineGeometry& line, float a, float b) {
    // The rest of the function relies on a being the smaller distance, both for the starting point
    // and for the range test on the vertices.
    if (a > b) std::swap(a, b);
    std::vector<CPPOINT> out;
    out.push_back(pointAlong(line, a));
    const CPPOINT* p = line.getPoints();
    float walked = 0.0f;
    for (std::uint32_t i = 1; i < line.getPointCount(); ++i) {
        const double dx = static_cast<double>(p[i].x) - p[i - 1].x, dy = static_cast<double>(p[i].y) - p[i - 1].y;
        walked += static_cast<float>(std::sqrt(dx * dx + dy * dy));
        // Only vertices strictly inside the range are taken, since both ends are added separately;
        // the comparison with the last point drops repeats caused by rounding. On (0,0), (10,0),
        // (10,10) with distances 4 and 15 the result is (4,0), (10,0), (10,5).
        if (walked > a && walked < b && !(p[i].x == out.back().x && p[i].y == out.back().y)) out.push_back(p[i]);
    }
    const CPPOINT end = pointAlong(line, b);
    // When both distances round to one place the result holds a single point, so callers that need
    // a two-point line have to repeat it.
    if (!(end.x == out.back().x && end.y == out.back().y)) out.push_back(end);
    return out;
}

// Compares squared distance in whole units, so it accepts the same point or a neighbour one unit
// away along one axis; a diagonal neighbour gives 2 and is refused. Widening before the
// subtraction keeps far apart coordinates from overflowing 32 bits.
bool within1(const CPPOINT& a, std::int32_t x, std::int32_t y) {
    const std::int64_t dx = static_cast<std::int64_t>(a.x) - x, dy = static_cast<std::int64_t>(a.y) - y;
    return dx * dx + dy * dy <= 1;
}

}  // namespace

// Both points are first projected onto the line, so they need not lie on it. The piece keeps the
// line's own point order even when from projects further along than to.
HRESULT getLinePiece(const geometry::CPPolylineGeometry& line, const CPPOINT& from, const CPPOINT& to,
                     geometry::CPPolylineGeometry* out) {
    if (!out || line.getPointCount() < 2) return base::E_INVALIDARG;
    const float a = alongLine(line, base::SPDPoint(from.x, from.y));
    const float b = alongLine(line, base::SPDPoint(to.x, to.y));
    setPolylinePoints(*out, pieceBetween(line, a, b));
    return base::S_OK;
}

void registerObjectRegion(data::IDObject_t id) {
    const base::IDObject_t parts(id);
    // The null id and ids of memory sources name no region in a file, so there is nothing to
    // register for them.
    if (id == 0 || parts.getSource() >= kFirstMemorySource) return;
    data::registerCachedRegion(static_cast<int>(parts.getSource()), static_cast<int>(parts.getRegion() & 0x7FFF));
}

CPDirection::CPDirection(int kind) {
    setKind(kind);
    base::ignoreResult(setCode(kCodeStraight), "a setter of a plain value, which cannot fail");
}

// Fills the step from a stop in stages, returning as soon as the stop offers no more: an unbound
// stop gives only a point, a bound one adds its road element, and one whose graph file is present
// adds the road text. Only leg ends and beginnings go on to choose between a point and a
// connecting line.
CPDirection::CPDirection(routing::IGraphKnowledge& calculator, const routing::CPStop& stop, int kind)
    : CPDirection(kind) {
    m_idNode = stop.getNode();
    // A stop made from a bare position refers to no object, whichever road it was bound to.
    m_idObject = stop.getObjectClassId() != 0 ? stop.getObjectId() : data::kNullObjectId;
    registerObjectRegion(m_idObject);
    base::ignoreResult(setRestricted(stop.isBoundToRestrictedRoad() ? 1 : 0),
                       "a setter of a plain value, which cannot fail");
    const base::SPDPoint& at = stop.getPosition();
    const routing::SPStopBinding& binding = stop.getBinding();
    if (binding.isEmpty()) {
        setPoint(at.x, at.y);
        return;
    }
    // Stored before the graph is checked, so the step still refers to its road when the graph file
    // is absent.
    setRoadElementRef(binding.element);
    data::CPRoadGraph* graph = calculator.getRoadGraphMgr().getRoadGraph();
    if (!graph || !graph->hasGraphFile(static_cast<int>(binding.element.id.getSource()))) {
        setPoint(at.x, at.y);
        return;
    }
    setRoadText(binding.element);
    if (kind != kKindLegEnd && kind != kKindLegBegin) {
        setPoint(at.x, at.y);
        return;
    }
    // A straight-line leg ends at the stop's own position and a stop with a stay at its projection
    // on the road. Other stops get a two-point line from the position to the projection, which
    // carries its own length and time.
    if (stop.getMode() == routing::kRouteTypeStraightLine) {
        setPoint(at.x, at.y);
    } else if (stop.getRole() == routing::kStopWithStay) {
        setPoint(binding.projection.x, binding.projection.y);
    } else {
        auto line = std::make_unique<geometry::CPPolylineGeometry>();
        setPolylinePoints(*line, {truncatedPoint(at), truncatedPoint(binding.projection)});
        setLine(std::move(line));
        m_fDistance = lineMetres();
        const float speed = classSpeedKmh(calculator, kStopConnectionClass);
        // Dividing km/h by 3.6 gives metres per second, so 100 m at 36 km/h takes 10 seconds.
        // Without a speed the time stays 0.
        m_fTime = speed > 0.0f ? 3.6f * m_fDistance / speed : 0.0f;
    }
}

// The line and the point are owned through unique pointers, so the copy gets its own duplicates
// and later changes to one direction do not reach the other. A field added to the class must be
// added to this list as well.
CPDirection::CPDirection(const CPDirection& other)
    : m_idObject(other.m_idObject),
      m_roadElement(other.m_roadElement),
      m_nameTextId(other.m_nameTextId),
      m_idNode(other.m_idNode),
      m_idLink(other.m_idLink),
      m_dwFlags(other.m_dwFlags),
      m_fDistance(other.m_fDistance),
      m_fTime(other.m_fTime),
      m_fCost(other.m_fCost) {
    if (other.m_pLine) m_pLine = std::make_unique<geometry::CPPolylineGeometry>(*other.m_pLine);
    if (other.m_pPoint) m_pPoint = std::make_unique<SPDirectionPoint>(*other.m_pPoint);
}

CPDirection::~CPDirection() = default;

// Only five bits are kept, so kinds must lie between -16 and 15 to come back unchanged from
// getKind.
void CPDirection::setKind(int kind) {
    m_dwFlags = (m_dwFlags & ~kKindMask) | (static_cast<std::uint32_t>(kind) & kKindMask);
}

int CPDirection::getKind() const { return signExtend(m_dwFlags & kKindMask, 5); }

// Reads the code as it was last set, within -64 to 63, and changes nothing. getCode, in contrast,
// may replace it according to the kind.
int CPDirection::getStoredCode() const { return signExtend((m_dwFlags >> kCodeShift) & kCodeMask, 7); }

HRESULT CPDirection::setCode(int code) {
    m_dwFlags =
        (m_dwFlags & ~(kCodeMask << kCodeShift)) | ((static_cast<std::uint32_t>(code) & kCodeMask) << kCodeShift);
    return S_OK;
}

// Clears the old five bits before setting the new ones; without that, the former text kind would
// mix into the new one.
void CPDirection::setRoadTextKind(int kind) {
    m_dwFlags = (m_dwFlags & ~(0x1Fu << kTextShift)) | ((static_cast<std::uint32_t>(kind) & 0x1F) << kTextShift);
}

void CPDirection::setPointFlag(bool point) { m_dwFlags = point ? (m_dwFlags | kPointBit) : (m_dwFlags & ~kPointBit); }

// Only the lowest bit of the argument counts, so 1 sets the flag while 0 and 2 both clear it.
HRESULT CPDirection::setRestricted(int restricted) {
    m_dwFlags = (restricted & 1) ? (m_dwFlags | kRestrictedBit) : (m_dwFlags & ~kRestrictedBit);
    return S_OK;
}

HRESULT CPDirection::setDistance(float metres) {
    m_fDistance = metres;
    return S_OK;
}

HRESULT CPDirection::setTime(float seconds) {
    m_fTime = seconds;
    return S_OK;
}

HRESULT CPDirection::setCost(float cost) {
    m_fCost = cost;
    return S_OK;
}

// Together with setPoint this keeps one shape at a time and the point flag in step with it. Takes
// over ownership of the line.
void CPDirection::setLine(std::unique_ptr<geometry::CPPolylineGeometry> line) {
    m_pPoint.reset();
    m_pLine = std::move(line);
    setPointFlag(false);
}

void CPDirection::setPoint(double x, double y) {
    m_pLine.reset();
    m_pPoint = std::make_unique<SPDirectionPoint>(SPDirectionPoint{x, y});
    setPointFlag(true);
}

// Storing an element also registers its region, so assign elements through here rather than to the
// field directly.
void CPDirection::setRoadElementRef(const kernel::SPObjectRef& element) {
    m_roadElement = element;
    registerObjectRegion(element.id.value);
}

// Measured with the exact root: the table root reads short whole-unit
// segments up to 0.2% long, always the same way, and along a route of many
// road pieces that adds up to a length the road does not have.
float CPDirection::lineMetres() const {
    double units = 0.0;
    if (!m_pLine || base::failed(m_pLine->getLength(&units))) return 0.0f;
    return static_cast<float>(metresOf(units));
}

// Without a cache there is no conversion to apply, and the stored metres are returned as they are.
float CPDirection::getDistanceInUnits() const {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || !cache) return m_fDistance;
    return static_cast<float>(cache->metersToUnits(m_fDistance));
}

int CPDirection::containsPoint(const geometry::CPPointGeometry& point) const {
    return containsPoint(static_cast<double>(point.x()), static_cast<double>(point.y()));
}

int CPDirection::containsPoint(double x, double y) const {
    // A point matches only on exactly equal coordinates, fractions included, whereas the line test
    // below works on coordinates cut to whole units.
    if (isPointDirection()) return m_pPoint && m_pPoint->x == x && m_pPoint->y == y ? 1 : 0;
    if (!m_pLine) return 0;
    const geometry::CPPointGeometry p(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    int on = 0;
    base::ignoreResult(
        m_pLine->isPointOnLine(&p, &on),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    return on;
}

// Not a plain getter: for leg ends, leg beginnings and stop-to-stop steps it writes the code that
// follows from the kind back into the flags. The codes for entering and leaving a town are checked
// first and so survive whatever the kind.
int CPDirection::getCode() {
    const int code = getStoredCode();
    if (code == kCodeEnterTown || code == kCodeLeaveTown) return code;
    switch (getKind()) {
    case kKindLegEnd:
        base::ignoreResult(setCode(kCodeArrive), "a setter of a plain value, which cannot fail");
        return kCodeArrive;
    case kKindLegBegin:
        base::ignoreResult(setCode(kCodeReach), "a setter of a plain value, which cannot fail");
        return kCodeReach;
    case kKindStopToStop:
        base::ignoreResult(setCode(kCodeStraight), "a setter of a plain value, which cannot fail");
        return kCodeStraight;
    default:
        return code;
    }
}

// Style 2 marks the arrive and reach codes and takes precedence; a restricted step with one of
// those codes still gets 2. It goes through getCode, so asking for the style can also update the
// stored code.
int CPDirection::getSegmentStyle() {
    const int code = getCode();
    if (code == kCodeArrive || code == kCodeReach) return 2;
    return isRestricted();
}

// Either argument may be null, so a first call without a buffer tells the size to provide. The
// length is output only and counts the closing zero: "Koniec" gives 7, and a code without a text
// gives 1.
HRESULT CPDirection::getText(char* buffer, int* length) {
    const char* text = "";
    switch (getCode()) {
    case 1:
    case 18:
    case 19:
    case 20:
    case 21:
        text = " ";
        break;
    case 6:
        text = "Start";
        break;
    case 7:
        text = "Punkt przelotowy";
        break;
    case 8:
        text = "Koniec";
        break;
    case 12:
        text = "------------- \xA6 N I A D A N I E --------------";
        break;
    case 13:
        text = "------------- O B I A D --------------";
        break;
    case 14:
        text = "------------- K O L A C J A --------------";
        break;
    case 15:
        text = "------------ O D P O C Z Y N E K -------------";
        break;
    case 16:
        text = "------------ K O N I E C   D N I A -------------";
        break;
    case 17:
        // The literal is split after the hex escape because E is itself a hex digit; joined up,
        // the escape would swallow it.
        text =
            "------------ ODPOCZYNEK I POSI\xA3"
            "EK -------------";
        break;
    default:
        break;
    }
    const std::size_t n = std::strlen(text) + 1;
    if (buffer) std::memcpy(buffer, text, n);
    if (length) *length = static_cast<int>(n);
    return S_OK;
}

HRESULT CPDirection::getManoeuvrePhrase(char16_t*, int) { return S_OK; }
HRESULT CPDirection::getRoundaboutExitText(char16_t*, int) { return S_OK; }
HRESULT CPDirection::getRoadLabel(char16_t*, int) { return S_OK; }
HRESULT CPDirection::getSecondSettlementName(char16_t*, int) { return S_OK; }

HRESULT CPDirection::getRoadName(char16_t* buffer, int length) {
    if (!buffer || length <= 0) return E_FAIL;
    buffer[0] = 0;
    HRESULT hr = S_OK;
    // A step without a road element succeeds with an empty name; otherwise the lookup's own result
    // is passed on, with the text always closed at the last position.
    if (!m_roadElement.isNull()) hr = getRoadElementName(m_roadElement, buffer, static_cast<unsigned>(length));
    buffer[length - 1] = 0;
    return hr;
}

HRESULT CPDirection::getSettlementName(char16_t* buffer, int length) {
    if (!buffer || length <= 0) return E_FAIL;
    buffer[0] = 0;
    if (m_idObject == 0) return S_OK;
    data::CPObjectCache* cache = nullptr;
    base::CPSmartPtr<data::CPObject> object;
    if (base::failed(data::getObjectCache(&cache)) || !cache || base::failed(cache->getObject(&m_idObject, &object)) ||
        !object)
        return S_OK;
    // The interface pointer serves only as a test of what the object is; the name is read from the
    // object itself. Objects that do not answer to this class leave the text empty and still give
    // S_OK.
    void* admin = nullptr;
    constexpr std::uint16_t kClassAdminUnitAlike = 508;
    if (base::succeeded(object->queryInterface(kClassAdminUnitAlike, &admin)) && admin)
        base::ignoreResult(object->getName(buffer, static_cast<unsigned>(length)),
                           "a text that cannot be read is left empty, and the empty text is the answer");
    buffer[length - 1] = 0;
    return S_OK;
}

// Zero covers several cases alike: no object, an object that cannot be loaded, and one that is not
// a settlement.
int CPDirection::getSettlementSize() {
    if (m_idObject == 0) return 0;
    data::CPObjectCache* cache = nullptr;
    base::CPSmartPtr<data::CPObject> object;
    if (base::failed(data::getObjectCache(&cache)) || !cache || base::failed(cache->getObject(&m_idObject, &object)) ||
        !object)
        return 0;
    void* face = nullptr;
    if (base::failed(object->queryInterface(features::kClassSettlement, &face)) || !face) return 0;
    return static_cast<features::CPSettlement*>(face)->getPopulation();
}

// The output is written even on failure, when it receives the null reference, and the pointer must
// not be null.
HRESULT CPDirection::getRoadElement(kernel::SPObjectRef* out) const {
    *out = m_roadElement;
    return m_roadElement.isNull() ? E_FAIL : S_OK;
}

void CPDirection::setObject(const base::CPSmartPtr<data::CPObject>& object) {
    // An empty pointer leaves the current object in place rather than clearing it.
    if (!object) return;
    data::IDObject_t id = 0;
    object->getId(&id);
    m_idObject = id;
    registerObjectRegion(id);
}

void CPDirection::setRoadText(const kernel::SPObjectRef& element) {
    CPRoadElementReader road(element);
    setRoadText(road);
}

// A road's name takes precedence over its number. With neither, the text id ends up empty and the
// text kind says none, so id and kind stay in agreement.
void CPDirection::setRoadText(CPRoadElementReader& element) {
    m_nameTextId = element.getNameId();
    if (!(m_nameTextId == base::SPTextId())) {
        setRoadTextKind(kRoadTextName);
        return;
    }
    m_nameTextId = element.getNumberId();
    setRoadTextKind(m_nameTextId == base::SPTextId() ? kRoadTextNone : kRoadTextNumber);
}

// The text is fetched only to learn whether a number exists. When there is none, the text chosen
// earlier is left untouched and false is returned.
bool CPDirection::useRouteNumber(const kernel::SPObjectRef& element) {
    char16_t text[255];
    const base::SPTextId id = getRoadElementPreferredNumber(element, text, 255);
    if (text[0] == 0) return false;
    m_nameTextId = id;
    setRoadTextKind(kRoadTextNumber);
    return true;
}

HRESULT CPDirection::attachToNode(routing::IGraphKnowledge& calculator, data::IDNodeGlobal_t node) {
    m_idNode = node;
    const routing::CPRoadGraphMgr& graph = calculator.getRoadGraphMgr();
    // Coordinates (0,0) count as not yet filled in, so a point that already has a position keeps
    // it. User nodes and the null node are not looked up.
    if (isPointDirection() && m_pPoint && node != data::kNullNode && !graph.isUserNode(node) && m_pPoint->x == 0.0 &&
        m_pPoint->y == 0.0) {
        std::int32_t x = 0, y = 0;
        if (base::succeeded(graph.getNodeCoordinates(node, &x, &y))) {
            m_pPoint->x = x;
            m_pPoint->y = y;
        }
    }
    routing::SPCostParameters costs;
    base::ignoreResult(
        calculator.getCostParameters(&costs),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    // A step that refers to a map object is charged at the city rate, others at the out-of-city
    // rate, so the object must be set before this call.
    const float rate = m_idObject != 0 ? costs.fuelConsumptionCity : costs.fuelConsumptionOutCity;
    // The rate is per 100 km and the distance in metres, hence the 100000. A rate of 8 at a price
    // of 6 over 50000 m costs 8 / 100000 * 6 * 50000 = 24.
    m_fCost = rate / 100000.0f * costs.fuelPrice * m_fDistance;
    return S_OK;
}

HRESULT CPDirection::buildManoeuvres(routing::IGraphKnowledge& calculator, data::IDNodeGlobal_t from,
                                     data::IDNodeGlobal_t to, data::IDLinkGlobal_t link, int leg) {
    CPRoadElementReader element;
    return buildManoeuvres(calculator, from, to, link, leg, element);
}

// The caller lends the reader, so one reader can serve a series of links. On failure the error is
// returned with node, link, kind and code already changed, so the step should not be used as if it
// still held its earlier content.
HRESULT CPDirection::buildManoeuvres(routing::IGraphKnowledge& calculator, data::IDNodeGlobal_t from,
                                     data::IDNodeGlobal_t to, data::IDLinkGlobal_t link, int leg,
                                     CPRoadElementReader& element) {
    m_idNode = from;
    base::ignoreResult(setCode(kCodeStraight), "a setter of a plain value, which cannot fail");
    setPointFlag(false);
    m_idLink = link;
    const routing::CPRoadGraphMgr& adapter = calculator.getRoadGraphMgr();
    const bool fromStop = adapter.isUserNode(from);
    const bool toStop = adapter.isUserNode(to);
    const routing::CPStop* legStop = calculator.getStopList().getStop(leg);
    const int mode = legStop ? legStop->getMode() : routing::kRouteTypeQuickest;
    const routing::SPLinkAttributes attributes = adapter.getLinkAttributes(link);

    HRESULT built = S_OK;
    // Two stops mean a step that never reaches a graph node, one stop a partial stretch of road,
    // and none a whole link.
    if (fromStop && toStop)
        buildStopToStop(calculator, from, to, link, attributes.getRoadClass());
    else if (fromStop || toStop)
        built = buildStopToRoad(calculator, from, to, fromStop);
    else
        built = buildLink(calculator, link, mode, attributes.getRoadClass(), element);
    if (base::failed(built)) return built;
    if (!m_roadElement.isNull()) {
        // buildLink has already read this element, so the comparison spares a second read; after
        // the two stop builders the reader still holds something else and must be refreshed before
        // the texts are taken from it.
        if (!(element.getElement() == m_roadElement)) element.read(m_roadElement);
        setRoadText(element);
        base::CPSmartPtr<data::CPObject> road;
        if (base::succeeded(element.getMapRoad(&road)) && road) setObject(road);
    }
    // The restricted flag is worked out for car legs only; in other modes a link closed to cars
    // still leaves it cleared.
    const int access = routing::stopModeToAccessType(mode);
    base::ignoreResult(setRestricted(access == kAccessModeCars && !attributes.isOpenForCars() ? 1 : 0),
                       "a setter of a plain value, which cannot fail");
    return S_OK;
}

// Cuts the stretch between the two stops out of the road the first stop is bound to, or falls back
// to a straight line between the node coordinates. It has no failure result, as the fallback
// always supplies a line.
void CPDirection::buildStopToStop(routing::IGraphKnowledge& calculator, data::IDNodeGlobal_t from,
                                  data::IDNodeGlobal_t to, data::IDLinkGlobal_t link, int roadClass) {
    const routing::CPRoadGraphMgr& adapter = calculator.getRoadGraphMgr();
    setKind(kKindStopToStop);
    setRoadElementRef(adapter.getLinkRoadElement(link));
    auto line = std::make_unique<geometry::CPPolylineGeometry>();
    const routing::CPStop* a = stopAtNode(calculator, from);
    const routing::CPStop* b = stopAtNode(calculator, to);
    geometry::CPPolylineGeometry road;
    // The order matters: the stops are tested for null before the binding is read, and the road's
    // line is loaded last, into the variable the other branch uses.
    if (m_roadElement.isNull() || !a || !b || a->getBinding().isEmpty() ||
        base::failed(getRoadElementLine(a->getBinding().element, &road))) {
        std::int32_t ax = 0, ay = 0, bx = 0, by = 0;
        base::ignoreResult(
            adapter.getNodeCoordinates(from, &ax, &ay),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        base::ignoreResult(
            adapter.getNodeCoordinates(to, &bx, &by),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        setPolylinePoints(*line, {CPPOINT{ax, ay}, CPPOINT{bx, by}});
    } else {
        const base::SPDPoint pa(static_cast<std::int32_t>(a->getBinding().projection.x),
                                static_cast<std::int32_t>(a->getBinding().projection.y));
        const base::SPDPoint pb(static_cast<std::int32_t>(b->getBinding().projection.x),
                                static_cast<std::int32_t>(b->getBinding().projection.y));
        // Replaces the link's element set above, so that the reference names the same road the
        // line is cut from.
        setRoadElementRef(a->getBinding().element);
        // Two stops at one place make a line of no length, which still has its two ends.
        std::vector<CPPOINT> piece = pieceBetween(road, alongLine(road, pa), alongLine(road, pb));
        if (piece.size() == 1) piece.push_back(piece.front());
        setPolylinePoints(*line, piece);
    }
    setLine(std::move(line));
    m_fDistance = lineMetres();
    m_fTime = drivingTime(m_fDistance, classSpeedKmh(calculator, roadClass));
}

// The node must lie at one end of the road the stop is bound to; the step then covers the road
// from the stop's projection to that end. Points stay in the road's own order in both travel
// directions.
HRESULT CPDirection::buildStopToRoad(routing::IGraphKnowledge& calculator, data::IDNodeGlobal_t from,
                                     data::IDNodeGlobal_t to, bool fromStop) {
    const routing::CPRoadGraphMgr& adapter = calculator.getRoadGraphMgr();
    setKind(fromStop ? kKindStopToRoad : kKindRoadToStop);
    const routing::CPStop* stop = stopAtNode(calculator, fromStop ? from : to);
    if (!stop || stop->getBinding().isEmpty()) return E_FAIL;
    setRoadElementRef(stop->getBinding().element);
    geometry::CPPolylineGeometry road;
    if (base::failed(getRoadElementLine(m_roadElement, &road))) return E_FAIL;
    std::int32_t nx = 0, ny = 0;
    base::ignoreResult(
        adapter.getNodeCoordinates(fromStop ? to : from, &nx, &ny),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    const base::SPDPoint projection(static_cast<std::int32_t>(stop->getBinding().projection.x),
                                    static_cast<std::int32_t>(stop->getBinding().projection.y));
    const float along = alongLine(road, projection);
    // The piece between the stop and the road's end at the node.
    std::vector<CPPOINT> piece;
    // Tells which end of the road the node is by position, allowing one unit of difference. On a
    // road 100 units long with the stop at 30, a node at the start gives the piece 0 to 30 and one
    // at the end 30 to 100. If both ends match, the start is used.
    if (within1(road.getPoints()[0], nx, ny)) {
        piece = pieceBetween(road, 0.0f, along);
    } else if (within1(road.getPoints()[road.getPointCount() - 1], nx, ny)) {
        piece = pieceBetween(road, along, road.getLength());
    } else {
        return E_FAIL;
    }
    if (piece.size() == 1) piece.push_back(piece.front());
    auto line = std::make_unique<geometry::CPPolylineGeometry>();
    setPolylinePoints(*line, piece);
    setLine(std::move(line));
    m_fDistance = lineMetres();
    data::IDLinkGlobal_t roadLinks[8];
    const int count = getRoadElementGraphLinks(adapter.getRoadGraph(), m_roadElement, roadLinks, 8);
    // The speed class comes from the first graph link of the road element, and is 0 when the
    // element has no links.
    const int roadClass = count > 0 ? adapter.getLinkAttributes(roadLinks[0]).getRoadClass() : 0;
    m_fTime = drivingTime(m_fDistance, classSpeedKmh(calculator, roadClass));
    return S_OK;
}

// Takes the whole line of the link's road element. User links have no element of their own to ask
// for, so they go straight to the lookup by graph link below.
HRESULT CPDirection::buildLink(routing::IGraphKnowledge& calculator, data::IDLinkGlobal_t link, int mode, int roadClass,
                               CPRoadElementReader& road) {
    setKind(kKindLink);
    const routing::CPRoadGraphMgr& adapter = calculator.getRoadGraphMgr();
    kernel::SPObjectRef element = adapter.isUserLink(link) ? kernel::SPObjectRef() : adapter.getLinkRoadElement(link);
    // A link whose element cannot be matched stands for its road's first element.
    if (element.isNull()) element = getGraphLinkRoadElement(adapter.getRoadGraph(), link);
    setRoadElementRef(element);
    road.read(m_roadElement);
    auto line = std::make_unique<geometry::CPPolylineGeometry>();
    // The line is attached only once it has loaded, so a failure here leaves the previous shape in
    // place.
    if (m_roadElement.isNull() || base::failed(road.getLine(line.get()))) return E_FAIL;
    setLine(std::move(line));
    int code = codeOfWayKind(road.getWayKind());
    // Someone on foot does not follow the ring as a car does, so the step gets the ordinary code.
    if (code == kCodeRoundabout && mode == routing::kRouteTypePedestrian) code = kCodeStraight;
    base::ignoreResult(setCode(code), "a setter of a plain value, which cannot fail");
    m_fDistance = lineMetres();
    m_fTime = drivingTime(m_fDistance, classSpeedKmh(calculator, roadClass));
    return S_OK;
}

// Only code, distance, time and cost carry data; the zeros hold fixed places in the record. Both
// directions must list the same types in the same order, as one value more or less would shift
// everything after it. Kind, shape, ids and texts are not stored and keep their current values on
// loading.
HRESULT CPDirection::serialize(base::CPArchive& archive) {
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    base::CPSmartPtr<base::CPSpatialReferenceSystem> system = cache ? cache->getSpatialReferenceSystem() : nullptr;
    const std::int32_t zeroInt = 0;
    const double zero = 0.0;
    if (archive.isStoring()) {
        // A reference system is written in either case because the loading side expects one at the
        // front of the record.
        if (system) {
            archive << *system;
        } else {
            archive << base::CPSpatialReferenceSystem(1.0, nullptr, false);
        }
        archive << static_cast<std::int32_t>(getStoredCode()) << static_cast<double>(m_fDistance) << zero << zeroInt
                << zeroInt << zero << static_cast<double>(m_fTime) << zero << zero << zero << zero << zeroInt
                << static_cast<double>(m_fCost) << zero << zeroInt << zeroInt << zero << zero << zero
                << static_cast<std::uint16_t>(0);
        return S_OK;
    }
    // Read only to move past it: the stored system is not applied to this step.
    base::CPSmartPtr<base::CPSpatialReferenceSystem> stored;
    archive >> stored;
    std::int32_t code = 0, i = 0;
    double distance = 0, time = 0, cost = 0, d = 0;
    std::uint16_t w = 0;
    archive >> code >> distance >> d >> i >> i >> d >> time >> d >> d >> d >> d >> i >> cost >> d >> i >> i >> d >> d >>
        d >> w;
    // Goes through the setter, so the loaded number is cut to seven bits and the other flags stay
    // as they were.
    base::ignoreResult(setCode(code), "a setter of a plain value, which cannot fail");
    m_fDistance = static_cast<float>(distance);
    m_fTime = static_cast<float>(time);
    m_fCost = static_cast<float>(cost);
    return S_OK;
}

}  // namespace directions
