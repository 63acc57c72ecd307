/*
 * Turns a map point into text: the nearest house number or road with its administrative units, the
 * nearest points of interest, or a diagnostic dump of the road network. A geocode runs one scan
 * over the road file collections around the point, then climbs the parents of the chosen unit to
 * fill the name fields, and composes the description last. The other modes write the same
 * description, details and point fields. Distances are compared in map units, converted from
 * metres by the object cache, so a geocode without a cache finds nothing. The stop radius table
 * comes from the registry and must stay sorted by threshold.
 */
#include "features/anty_geocoder.h"

#include "base/io/registry.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "features/fake_search_object.h"
#include "features/fc_road.h"
#include "features/feature_flavour.h"
#include "features/geocode_square.h"
#include "features/poi.h"
#include "features/road.h"
#include "features/road_search.h"
#include "features/traffic_names.h"
#include "geometry/calculator_hooks.h"
#include "geometry/point_geometry.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace features {

using base::CPSmartPtr;
using base::CPString;
using data::CPObject;
using geometry::CPPOINT;

namespace {

constexpr char16_t kStopRadiusValue[] = u"IntStopRadius";
// Half the side of the square, so roads are looked for within 500 m of the point along either
// axis, and house numbers within 30 m.
constexpr double kQueryHalfSizeMetres = 500.0;
constexpr double kHouseNumberHalfSizeMetres = 30.0;
constexpr double kStopDistanceMetres = 5.0;
constexpr double kNearSettlementMetres = 500.0;
// In map units, unlike the metre constants above: once the chosen settlement is nearer than this,
// no other settlement replaces it.
constexpr float kSettlementLeadUnits = 10.0f;
constexpr unsigned kTextCapacity = 256;
constexpr int kLevelSettlement = 8;
constexpr int kLevelCommune = 4;
constexpr char16_t kNoLink[] = u"Link not found";

/// The names of the access codes of a link, as the diagnostics print them.
const char16_t* accessName(int code) {
    static const char16_t* const names[] = {
        u"tpAll", u"tpCar", u"tpTruck", u"tpPedestrian", u"tpInternalTraffic", u"tpBusAndTaxi", u"tpPedestrianAndBike",
        u"tpBike"};
    // The mask keeps the index inside the eight names and also drops the toll bit, which callers
    // leave in when they shift the byte by four: 9 becomes 1, tpCar.
    return names[code & 7];
}

// Converting to float before subtracting keeps coordinates far apart from overflowing an int. For
// offsets of 3 and 4 the answer is 25, comparable only with other squared distances.
float squaredDistance(int x, int y, const CPPOINT& p) {
    const float dx = static_cast<float>(p.x) - static_cast<float>(x);
    const float dy = static_cast<float>(p.y) - static_cast<float>(y);
    return dx * dx + dy * dy;
}

/// Squared distance from (x, y) to a line, from the nearest point on it.
float squaredDistance(int x, int y, const geometry::CPPolylineGeometry& line) {
    double distance = 0.0;
    if (base::failed(geometry::pointDistance(geometry::CPPointGeometry(x, y), line, &distance))) {
        // The scan starts with this same value as its best and demands strictly less, so a line
        // that cannot be measured does not win.
        return std::numeric_limits<float>::max();
    }
    const float d = static_cast<float>(distance);
    return d * d;
}

CPString textOf(const char16_t* text) { return CPString(text); }

data::IDObject_t idOf(CPObject& object) {
    data::IDObject_t id = data::kNullObjectId;
    object.getId(&id);
    return id;
}

/// The road text of an element: its street name, else its first route
/// number, else the text for unnamed roads.
CPString roadText(CPFCRoad& road, int element) {
    char16_t text[kTextCapacity] = {};
    // The presence of a name reference decides, not the text read: a name that fails to read gives
    // an empty text and does not fall through to the route number.
    if (road.getElementNameRef(element) != 0) {
        base::ignoreResult(road.getElementName(element, text, kTextCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        return textOf(text);
    }
    if (road.getElementNumberCount(element) != 0) {
        base::ignoreResult(road.getElementNumber(element, 0, text, kTextCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        CPString composed;
        composed.format(u"Droga nr %s", text);
        return composed;
    }
    return textOf(kUnnamedRoadText);
}

}  // namespace

// Settings.

void CPAntyGeocoder::parseStopRadii(const char16_t* value) {
    // Reads a list of radius@threshold pairs separated by commas: "100@10000,500000@50000000"
    // gives radius 100 at scale 10000 and 500000 at 50000000. The old table is dropped first, so a
    // text without a usable pair leaves it empty.
    m_stopRadiusTable.clear();
    const std::u16string text(value);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(u',', start);
        // The last piece has no comma after it; taking the text's end makes the next start one
        // past the size, which ends the loop.
        if (end == std::u16string::npos) end = text.size();
        const std::u16string piece = text.substr(start, end - start);
        start = end + 1;
        const std::size_t at = piece.find(u'@');
        // A piece needs exactly one '@'; others are skipped without spoiling their neighbours.
        if (at == std::u16string::npos || piece.find(u'@', at + 1) != std::u16string::npos) continue;
        std::string radius, scale;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            // The number parsers below take narrow text. A character outside ASCII becomes '?', at
            // which parsing stops, so the digits before it still count.
            if (i == at) continue;
            (i < at ? radius : scale) += piece[i] < 0x80 ? static_cast<char>(piece[i]) : '?';
        }
        SPStopRadiusEntry entry{std::strtof(radius.c_str(), nullptr), 0};
        // A radius that does not parse becomes 0 through strtof, and a threshold that does not
        // parse is set to 0 here; the entry is kept in both cases.
        if (std::sscanf(scale.c_str(), "%d", &entry.threshold) != 1) entry.threshold = 0;
        // Inserting before the first threshold that is not smaller keeps the table ascending,
        // whatever the order of the text. getStopRadius depends on that order, and on thresholds
        // being distinct, since it divides by their difference.
        auto place = std::find_if(m_stopRadiusTable.begin(), m_stopRadiusTable.end(),
                                  [&](const SPStopRadiusEntry& e) { return e.threshold >= entry.threshold; });
        if (place != m_stopRadiusTable.end() && place->threshold == entry.threshold)
            continue;  // the first one read wins
        m_stopRadiusTable.insert(place, entry);
    }
}

// Tries the current key, then the former one, then the built-in defaults. A table from either of
// the last two is written back, so the next start can find it under the current key. When the key
// cannot be had, the table stays as it was.
void CPAntyGeocoder::loadSettings() {
    base::CPRegistryEx key(base::kHKeyCurrentUser, m_settingsKey);
    if (key.getKey() == 0) return;
    CPString value;
    if (base::succeeded(key.readString(value, kStopRadiusValue))) {
        parseStopRadii(value.getTextPtr());
        return;
    }
    // Closed before going on because saveSettings opens the same key again for writing.
    base::ignoreResult(key.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    // Settings written before the key moved are taken over once: from then on the new key holds them. The
    // former key is only read, never created.
    if (m_formerSettingsKey != nullptr) {
        base::CPRegistryEx former(base::kHKeyCurrentUser);
        if (base::succeeded(former.open(base::kHKeyCurrentUser, m_formerSettingsKey)) &&
            base::succeeded(former.readString(value, kStopRadiusValue))) {
            base::ignoreResult(former.close(),
                               "closing a file that was only read, or whose writes were checked, loses nothing");
            parseStopRadii(value.getTextPtr());
            saveSettings();
            return;
        }
    }
    // With these defaults the radius grows by 0.01 m per unit of scale between the two thresholds,
    // from 100 m at scale 10000 to 500 km at 50000000.
    m_stopRadiusTable.clear();
    m_stopRadiusTable.push_back({100.0f, 10000});
    m_stopRadiusTable.push_back({500000.0f, 50000000});
    saveSettings();
}

void CPAntyGeocoder::saveSettings() {
    base::CPRegistryEx key(base::kHKeyCurrentUser, m_settingsKey);
    CPString value;
    for (std::size_t i = 0; i < m_stopRadiusTable.size(); ++i) {
        CPString entry;
        // Writes the form parseStopRadii reads, with the radius rounded to whole metres: 12.3 at
        // 500 is stored as "12@500".
        entry.format(u"%.0f@%d", static_cast<double>(m_stopRadiusTable[i].radius), m_stopRadiusTable[i].threshold);
        if (i > 0) value += CPString(u",");
        value += entry;
    }
    // The table is in use either way; a start that cannot read it back takes the defaults again.
    (void)key.writeString(value.getTextPtr(), kStopRadiusValue);
    base::ignoreResult(key.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
}

// Interpolates linearly between the two entries around the scale and answers in map units. With
// the default table, scale 1010000 gives 100 + 1000000 * 0.01 = 10100 m. A scale below the first
// threshold, or an empty table, gives 0; one at or beyond the last threshold gives the last
// radius.
double CPAntyGeocoder::getStopRadius(int scale) const {
    double r = 0.0;
    for (std::size_t i = 0; i < m_stopRadiusTable.size(); ++i) {
        const SPStopRadiusEntry& entry = m_stopRadiusTable[i];
        if (entry.threshold > scale) {
            // Below the first threshold there is no earlier entry to interpolate from, so r keeps
            // its 0.
            if (i > 0) {
                const SPStopRadiusEntry& previous = m_stopRadiusTable[i - 1];
                r = previous.radius + (static_cast<double>(scale) - previous.threshold) *
                                          (static_cast<double>(entry.radius) - previous.radius) /
                                          (static_cast<double>(entry.threshold) - previous.threshold);
            }
            break;
        }
        r = entry.radius;
    }
    data::CPObjectCache* cache = data::objectCache();
    // Without a cache there is no conversion, and the figure stays in metres.
    return cache != nullptr ? cache->metersToUnits(r) : r;
}

// Answers.

double CPAntyGeocoder::getDistanceMeters() {
    data::CPObjectCache* cache = data::objectCache();
    return cache != nullptr ? cache->unitsToMeters(m_distance) : m_distance;
}

// The mode picks what is computed for the point; an unknown mode leaves the previous answer in
// place. The return value is the tick count after the work, not a status, so results have to be
// read from the answer fields.
std::uint32_t CPAntyGeocoder::describe(int x, int y, int scale) {
    switch (m_mode) {
    case 0:
        geocodeAt(x, y, scale);
        break;
    case 1:
        dumpRoadElement(x, y);
        break;
    case 2:
        dumpNode(x, y);
        break;
    case 3:
        findPOIs(x, y, 0);
        break;
    case kTrafficNamesMode:
        dumpTrafficNames(x, y);
        break;
    default:
        break;
    }
    return platform::tickCount();
}

void CPAntyGeocoder::geocodeAt(int x, int y, int scale) {
    setQueryPoint(x, y);
    geocode(x, y, 0, 0, scale);
}

int CPAntyGeocoder::geocodeGeographic(double longitude, double latitude, int exact) {
    base::CPCoordConverter converter(19.0, 0.9993, -500000.0, 5300000.0);
    double northing = 0.0, easting = 0.0;
    // The converter takes latitude first and gives northing first, the reverse of this method's
    // parameters. Easting then becomes x and northing y.
    converter.geoToGrid(latitude, longitude, northing, easting);
    data::CPObjectCache* cache = data::objectCache();
    const double ux = cache != nullptr ? cache->metersToUnits(easting) : easting;
    const double uy = cache != nullptr ? cache->metersToUnits(northing) : northing;
    // Casting a double outside the int range is undefined, so the value is clamped first:
    // 3000000000 becomes 2147483647. NaN would pass through the clamp, hence the separate test
    // that turns it into 0.
    auto truncated = [](double v) {
        if (!(v == v)) return 0;
        return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
    };
    // Scale 0 means geocode keeps no search object for this answer, so the result id stays null.
    return geocode(truncated(ux), truncated(uy), exact, 0, 0);
}

// Runs first in a geocode, because later steps fill fields only when they find something; without
// it a name from the previous point would survive.
void CPAntyGeocoder::resetAnswer() {
    for (CPString* text : {&m_description, &m_details, &m_adminName1, &m_adminName2, &m_adminName3, &m_adminName4,
                           &m_settlementName, &m_streetName, &m_houseNumber}) {
        text->empty();
    }
    m_distance = 0.0;
    m_resultId = data::kNullObjectId;
}

// Climbs from the given unit through its parents and files each name under its level: a settlement
// whose parents have levels 4, 3 and 2 fills the settlement name and admin names 4, 3 and 2.
// Levels without a field are passed over but still climbed through. A null unit fills nothing.
void CPAntyGeocoder::fillAdminNames(CPAdminUnitAlike* unit) {
    CPSmartPtr<CPObject> holder;
    // A unit that names itself, or a circle of parents, ends the walk.
    for (int steps = 0; unit != nullptr && steps < 16; ++steps) {
        data::IDObject_t id = data::kNullObjectId;
        unit->getId(&id);
        // Registers the region of the unit even if its name then cannot be read.
        data::registerCachedRegion(data::fileIndexOf(id), data::kPcObjectIdLayout.regionOf(id));
        char16_t name[kTextCapacity - 1] = {};
        if (base::succeeded(unit->getUnitName(name, kTextCapacity - 1))) {
            switch (unit->getLevel()) {
            case 1:
                m_adminName1 = name;
                break;
            case 2:
                m_adminName2 = name;
                break;
            case 3:
                m_adminName3 = name;
                break;
            case 4:
                m_adminName4 = name;
                break;
            case kLevelSettlement:
                m_settlementName = name;
                break;
            default:
                break;
            }
        }
        CPSmartPtr<CPObject> parent;
        if (base::failed(unit->getParent(&parent)) || !parent) break;
        void* answer = nullptr;
        if (base::failed(parent->queryInterface(kClassAdminUnitAlike, &answer)) || answer == nullptr) break;
        auto* next = static_cast<CPAdminUnitAlike*>(answer);
        if (next == unit) break;
        // unit is a plain pointer, so holder must own the parent before the local pointer goes out
        // of scope. Assigning it releases the previous unit's holder, which is why this waits
        // until getParent has been called on that unit.
        holder = parent;
        unit = next;
    }
}

namespace {

/// What the walk over the objects around the query point has found so far. Roads and house numbers compare by
/// squared distance, units by plain distance, both in map units. The unit of the last road that won stays the
/// answer's unit for every object after it.
struct SPGeocodeScan {
    // The metre limits are converted to map units once here, so the walk compares distances
    // without going back to the cache.
    SPGeocodeScan(int px, int py, bool stopWhenExact, const data::CPObjectCache& cache)
        : x(px),
          y(py),
          exact(stopWhenExact),
          roads(px, py, cache.metersToUnits(kQueryHalfSizeMetres)),
          houses(px, py, cache.metersToUnits(kHouseNumberHalfSizeMetres)),
          stop(static_cast<float>(cache.metersToUnits(kStopDistanceMetres))),
          nearSettlement(static_cast<float>(cache.metersToUnits(kNearSettlementMetres))) {}

    void take(CPObject& object) {
        if (CPFCRoad* road = asFCRoad(&object)) scanRoad(*road, object);
        // A unit named by a winning road takes precedence, and while one is held other units are
        // not even measured. If a later winner has no unit, roadUnit is null again and nearby
        // units compete from the next consideration on.
        if (roadUnit) {
            chosen = roadUnit;
            return;
        }
        considerUnit(object);
    }

    const int x, y;
    const bool exact;
    const SPGeocodeSquare roads, houses;
    const float stop, nearSettlement;

    // Squared distance shared by house numbers and road lines, so a candidate of one sort has to
    // hold its own against what the other already achieved.
    float best = std::numeric_limits<float>::max();
    float bestUnit = std::numeric_limits<float>::max();
    bool stopped = false, houseFound = false, roadFound = false, unitIsSettlement = false;
    CPSmartPtr<CPAdminUnitAlike> chosen, roadUnit;
    kernel::SPObjectRef answer;
    CPString street, houseNumber;

private:
    void scanRoad(CPFCRoad& road, CPObject& object) {
        const int elements = road.getElementCount();
        for (int e = 0; e < elements && !stopped; ++e) {
            scanAddresses(road, object, e);
            // From the first house number on, lines are no longer measured, in this road or later
            // ones. This keeps the street and number of the answer together, as scanElement would
            // overwrite the street.
            if (houseFound || stopped) continue;
            scanElement(road, object, e);
        }
    }

    /// The house numbers of an element near the point; a near enough one ends an exact search.
    void scanAddresses(CPFCRoad& road, CPObject& object, int e) {
        const int addresses = road.getElementAddressCount(e);
        for (int a = 0; a < addresses && !stopped; ++a) {
            CPPOINT at{};
            if (base::failed(road.getAddressPosition(e, a, &at)) || !houses.contains(at)) continue;
            const float d2 = squaredDistance(x, y, at);
            // An equal distance passes, so of two house numbers equally near, the later one read
            // is taken.
            if (d2 > best) continue;
            answer = kernel::SPObjectRef(idOf(object), static_cast<std::uint32_t>(e));
            houseFound = true;
            best = d2;
            // Cleared first so that an element without a unit cannot inherit the unit of the
            // previous winner.
            roadUnit = nullptr;
            base::ignoreResult(road.getElementUnit(e, &roadUnit),
                               "an element without a unit leaves it null, and the answer then has no unit of the road");
            char16_t text[kTextCapacity] = {};
            base::ignoreResult(road.getAddressStreet(e, a, text, kTextCapacity),
                               "a text that cannot be read is left empty, and the empty text is the answer");
            // The street comes from the address itself, not from the name of the road element it
            // belongs to.
            street = text;
            text[0] = 0;
            base::ignoreResult(road.getAddressNumber(e, a, text, kTextCapacity),
                               "a text that cannot be read is left empty, and the empty text is the answer");
            houseNumber = text;
            // The limit is squared to match d2. Without the exact flag the scan goes on, since a
            // nearer house number may still follow.
            if (d2 < stop * stop && exact) stopped = true;
        }
    }

    /// The element's line, when it lies nearer than the best so far. Only an element whose box meets the road
    /// square names the street; a nearer one outside it still takes the unit.
    void scanElement(CPFCRoad& road, CPObject& object, int e) {
        if (base::failed(road.getElementPolyline(e, &piece))) return;
        const geometry::SPMinMaxRect box = lineBounds(piece);
        const bool inRoads = roads.meetsBox({box.minX, box.minY}, {box.maxX, box.maxY});
        // Lines outside the square count only until one inside has been found. Before that they
        // can lower the best distance and set the unit, but leave the street and the found flag
        // alone.
        if (!inRoads && roadFound) return;
        // An element whose box is no nearer than the best so far cannot replace it.
        if (boxDistanceSquared(box, x, y) >= best) return;
        const float d2 = squaredDistance(x, y, piece);
        // Written as a negation so that a distance that is not a number is rejected too.
        if (!(d2 < best)) return;
        best = d2;
        if (inRoads) {
            roadFound = true;
            answer = kernel::SPObjectRef(idOf(object), static_cast<std::uint32_t>(e));
            street = roadText(road, e);
        }
        roadUnit = nullptr;
        base::ignoreResult(road.getElementUnit(e, &roadUnit),
                           "an element without a unit leaves it null, and the answer then has no unit of the road");
    }

    /// A commune or lower unit as the answer's unit: the nearest, where a settlement within reach wins over the
    /// communes, and once a settlement is chosen only a settlement replaces it.
    void considerUnit(CPObject& object) {
        // The chosen unit may have come from a road in take, and choosing a settlement below does
        // not set the flag itself, so it is brought up to date before being used.
        if (chosen && chosen->getLevel() == kLevelSettlement) unitIsSettlement = true;
        void* unitPart = nullptr;
        if (base::failed(object.queryInterface(kClassAdminUnitAlike, &unitPart)) || unitPart == nullptr) return;
        auto* unit = static_cast<CPAdminUnitAlike*>(unitPart);
        const int level = unit->getLevel();
        // Counties and larger units are not candidates; their names reach the answer through the
        // parents climbed in fillAdminNames.
        if (level < kLevelCommune) return;
        // Shows how settlements replace each other: with one at 40 units chosen, another at 12
        // takes over, then one at 9. After that the lead is under 10 units and the choice is final
        // against further settlements.
        if (unitIsSettlement && !(level == kLevelSettlement && bestUnit >= kSettlementLeadUnits)) return;
        double distance = 0.0;
        geometry::CPGeometry* shape = unit->getGeometry();
        const geometry::CPPointGeometry from(x, y);
        if (shape == nullptr || base::failed(geometry::geometryDistance(&from, shape, &distance))) return;
        float d = static_cast<float>(distance);
        if (level == kLevelSettlement) {
            if (d >= nearSettlement) {
                // Out of reach: the largest value cannot pass the strict comparison below, so the
                // settlement is not chosen.
                d = std::numeric_limits<float>::max();
            } else if (!unitIsSettlement) {
                // Forgets the distance of the commune held so far. A commune at 3 units thus gives
                // way to a settlement at 40 units, provided that lies within reach.
                bestUnit = std::numeric_limits<float>::max();
            }
        }
        if (d < bestUnit) {
            bestUnit = d;
            chosen = CPSmartPtr<CPAdminUnitAlike>(unit);
        }
    }

    geometry::CPPolylineGeometry piece;
};

/// Every object of the collections, in their order, until the scan stops.
void walkCollections(const data::CPCollectionArray& collections, SPGeocodeScan& scan) {
    // An exact hit made in earlier collections ends the search here as well.
    if (scan.stopped) return;
    data::walkCollectedObjects(collections, [&](CPSmartPtr<CPObject>& object, data::CPObjectCollection&) {
        scan.take(*object);
        return !scan.stopped;
    });
}

/// The settlement's name, else the chosen unit's display name; then ", " and the street and " " and the number,
/// each when found.
CPString composedDescription(const CPString& settlement, CPAdminUnitAlike* unit, const CPString& street,
                             const CPString& houseNumber) {
    // Settlement A, street B and number 5 give "A, B 5". The display name of the unit stands in
    // only when the climb found no settlement name.
    CPString description;
    if (!settlement.isEmpty()) {
        description = settlement;
    } else if (unit != nullptr) {
        char16_t text[kTextCapacity] = {};
        base::ignoreResult(unit->getDisplayName(text, kTextCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        description = text;
    }
    if (!street.isEmpty()) {
        description += CPString(u", ");
        description += street;
    }
    if (!houseNumber.isEmpty()) {
        description += CPString(u" ");
        description += houseNumber;
    }
    return description;
}

/// Keeps the answer as a search object at the point and gives its id; the null id when none can be made.
data::IDObject_t keptAnswer(const CPString& description, int x, int y, const kernel::SPObjectRef& element) {
    data::IDObject_t id = data::kNullObjectId;
    CPSmartPtr<CPFakeSearchObject> fake;
    createFakeSearchObject(&fake, 0);
    if (fake) {
        fake->setName(description);
        // The object sits at the queried point, not at the road or house that was found; the link
        // to those is the element reference set next.
        fake->setPosition(x, y);
        fake->setRoadElement(element);
        fake->getId(&id);
    }
    return id;
}

}  // namespace

// Returns how precise the match is: house number, road or nothing. Nothing does not mean an empty
// answer, since unit names and the description may still be filled from a nearby unit.
int CPAntyGeocoder::geocode(int x, int y, int exact, int /*reserved*/, int scale) {
    resetAnswer();
    m_stopRadius = static_cast<float>(getStopRadius(scale));
    // A scale below the table's first threshold gives 0, which is replaced by half a map unit so
    // that the radius is not zero.
    if (m_stopRadius == 0.0f) m_stopRadius = 0.5f;
    setQueryPoint(x, y);
    data::CPObjectCache* cache = data::objectCache();
    if (cache == nullptr) return kGeocodeNothing;

    SPGeocodeScan scan(x, y, exact != 0, *cache);
    const SPGeocodeSquare query(x, y, cache->metersToUnits(kQueryHalfSizeMetres));
    walkCollections(roadFileCollectionsIn(*cache, query.rect()), scan);
    m_streetName = scan.street;
    m_houseNumber = scan.houseNumber;

    // Must come before the description is composed, because it sets the settlement name that the
    // description starts with.
    fillAdminNames(scan.chosen.get());
    m_description = composedDescription(m_settlementName, scan.chosen.get(), m_streetName, m_houseNumber);
    // A search object is made only for a positive scale; otherwise the null id from resetAnswer
    // stands.
    if (scale > 0) m_resultId = keptAnswer(m_description, x, y, scan.answer);
    if (scan.houseFound) return kGeocodeHouseNumber;
    return scan.roadFound ? kGeocodeRoad : kGeocodeNothing;
}

// Points of interest.

double CPAntyGeocoder::poiHalfSizeMetres(int extra) const { return (extra + 2000.0) * 2.0 / 1000.0 + 500.0; }

// Finds the nearest points of interest in a square around the point and lists those sharing the
// nearest place. The first pass collects ids only, the second fetches the objects again for their
// texts. Without a match the texts are empty and the point is the queried one.
void CPAntyGeocoder::findPOIs(int x, int y, int extra) {
    data::CPObjectCache* cache = data::objectCache();
    if (cache == nullptr) return;
    // The half side grows by 2 m for each 1000 of extra: 0 gives 504 m and 1000 gives 506 m.
    const double h = cache->metersToUnits(poiHalfSizeMetres(extra));
    data::CPCollectionArray collections;
    // Leaves before the texts are cleared, so a failed query keeps the previous answer.
    if (base::failed(cache->getObjectsInRect(SPGeocodeSquare(x, y, h).rect(), collections))) return;
    m_description.empty();
    m_details.empty();
    float best = std::numeric_limits<float>::max();
    CPPOINT bestAt{x, y};
    std::vector<data::IDObject_t> found;
    for (std::uint32_t c = 0; c < collections.getSize(); ++c) {
        data::CPObjectCollection* collection = collections[c].get();
        if (collection == nullptr) continue;
        int position = collection->getFirstPosition();
        while (position != 0) {
            CPSmartPtr<CPObject> object;
            if (base::failed(collection->getNext(&position, &object)) || !object) continue;
            void* answer = nullptr;
            if (base::failed(object->queryInterface(kClassPOI, &answer)) || answer == nullptr) continue;
            CPPOINT at{};
            if (base::failed(static_cast<CPPOI*>(answer)->getPosition(&at))) continue;
            const float d2 = squaredDistance(x, y, at);
            data::IDObject_t id = data::kNullObjectId;
            object->getId(&id);
            if (d2 < best) {
                // A strictly nearer point makes the ids gathered so far obsolete, so the list
                // starts again with this one.
                found.assign(1, id);
                best = d2;
                bestAt = at;
            } else if (d2 == best && at == bestAt) {
                found.push_back(id);
            }
        }
    }
    // The comparison ran on squares, so the root is taken here; the result is in map units, which
    // getDistanceMeters converts.
    m_distance = found.empty() ? 0.0 : std::sqrt(static_cast<double>(best));
    for (std::size_t i = 0; i < found.size(); ++i) {
        CPSmartPtr<CPObject> object;
        if (base::failed(cache->getObject(&found[i], &object)) || !object) continue;
        void* answer = nullptr;
        if (base::failed(object->queryInterface(kClassPOI, &answer)) || answer == nullptr) continue;
        auto* poi = static_cast<CPPOI*>(answer);
        char16_t name[kTextCapacity] = {};
        base::ignoreResult(poi->getDisplayName(name, kTextCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        CPString line;
        line.format(u"POI %u, x:%d, y:%d, FC:%d, %s", found[i], bestAt.x, bestAt.y, int(poi->getFeatureCode()), name);
        m_details += CPString(u"\r\n");
        m_details += line;
        char16_t poiText[kTextCapacity] = {};
        base::ignoreResult(poi->getName(poiText, kTextCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        if (i > 0) m_description += CPString(u", ");
        m_description += CPString(poiText);
    }
    if (!found.empty()) m_resultId = found.front();
    m_pointX = bestAt.x;
    m_pointY = bestAt.y;
}

// Diagnostics of the road network.

void CPAntyGeocoder::dumpRoadElement(int x, int y) {
    kernel::SPObjectRef element;
    CPPOINT onRoad{};
    const HRESULT hr = findNearestRoadElement(x, y, &element, &onRoad, kAccessAny);
    // Set before any test, so each early return below leaves a readable answer rather than the
    // text of the previous point.
    m_description = kNoLink;
    m_details = kNoLink;
    if (base::failed(hr)) return;
    m_pointX = onRoad.x;
    m_pointY = onRoad.y;
    data::CPRoadGraph* graph = nullptr;
    if (base::failed(data::getRoadGraph(&graph)) || graph == nullptr) return;
    IDLinkGlobal_t links[8] = {};
    const int n = getRoadElementLinks(element, links, 8);
    std::uint8_t bytes[3] = {};
    graph->getLinkLengthBytes(links[0], bytes);
    CPSmartPtr<CPObject> object;
    data::IDObject_t id = element.id.value;
    data::CPObjectCache* cache = data::objectCache();
    // Without a cache or object, the segment type and feature code are printed as 0 and the link
    // data still appears.
    if (cache != nullptr)
        base::ignoreResult(cache->getObject(&id, &object),
                           "a miss leaves the output empty, which the lines below test");
    CPFCRoad* road = asFCRoad(object.get());
    const int kind = road != nullptr ? road->getElementKind(static_cast<int>(element.index)) : 0;
    const int featureCode = object ? object->getFeatureCode() : 0;
    // The third byte packs three values: bits 0-3 the calcClass, bits 4-6 the permissions and bit
    // 7 the toll. 0x93 prints calcClass 3, tpCar and toll 1. These figures describe the first
    // link; the lines below cover the others.
    m_description.format(
        u"x:%d,y:%d, RoadID:%u,%d, segment type:%d, permissions: %s,  n2c: %d, toll: %d, calcClass: %d,len: %d , "
        u"FC:%d, links:%d",
        onRoad.x, onRoad.y, id, static_cast<int>(element.index), kind, accessName(bytes[2] >> 4), (bytes[1] >> 5) & 7,
        (bytes[2] >> 7) & 1, bytes[2] & 15, graph->getLinkLength(links[0]), featureCode, n);
    m_details = CPString(u"\r\n\r\n");
    m_details += m_description;
    for (int i = 0; i < n; ++i) {
        CPString line;
        if (links[i] != 0) {
            std::uint8_t own[3] = {};
            graph->getLinkLengthBytes(links[i], own);
            line.format(u"link %d: (%u)->%u->(%u), from closed:%d, to closed:%d, permissions: %s, calcClass:%d\r\n", i,
                        graph->getStartNode(links[i]), links[i], graph->getEndNode(links[i]), (own[1] >> 3) & 1,
                        (own[1] >> 4) & 1, accessName(own[2] >> 4), own[2] & 15);
        } else {
            line.format(u"nlink %d:INVALID_ID_LINKGLOBAL\r\n", i);
        }
        m_details += line;
    }
}

void CPAntyGeocoder::dumpTrafficNames(int x, int y) {
    kernel::SPObjectRef element;
    CPPOINT onRoad{};
    m_description = kNoLink;
    m_details = kNoLink;
    if (base::failed(findNearestRoadElement(x, y, &element, &onRoad, kAccessAny))) return;
    m_pointX = onRoad.x;
    m_pointY = onRoad.y;
    const auto nameOf = [&element](bool forward) {
        CPString name;
        const TrafficNameLookup& lookup = trafficNameLookup();
        // The lookup may be unset, and one that finds no name leaves the text empty; both print as
        // "none".
        if (lookup) (void)lookup(element, forward, name);
        return name.isEmpty() ? CPString(u"none") : name;
    };
    const CPString forward = nameOf(true), backward = nameOf(false);
    m_description.format(u"Road %d:%d: +TMC: %s, -TMC: %s", static_cast<int>(element.id.value),
                         static_cast<int>(element.index), forward.getTextPtr(), backward.getTextPtr());
    m_details = m_description;
}

void CPAntyGeocoder::dumpNode(int x, int y) {
    kernel::SPObjectRef element;
    CPPOINT onRoad{};
    m_description = kNoLink;
    m_details = kNoLink;
    if (base::failed(findNearestRoadElement(x, y, &element, &onRoad, kAccessAny))) return;
    // Emptied because the lines below are appended. If the graph or the link is then missing, the
    // description still says that no link was found.
    m_details.empty();
    data::CPRoadGraph* graph = nullptr;
    if (base::failed(data::getRoadGraph(&graph)) || graph == nullptr) return;
    const IDLinkGlobal_t link = getRoadElementLink(element);
    if (link == 0) return;
    data::IDNodeGlobal_t nodes[16] = {};
    CPPOINT at{};
    // Several nodes can share one place, so up to 16 are listed; the first one's line also becomes
    // the description.
    const int count = nodesAtNearerLinkEnd(*graph, link, x, y, nodes, 16, &at.x, &at.y);
    for (int k = 0; k < count; ++k) {
        CPString line;
        line.format(u"Node %u (vol:%d),x:%d,y:%d, all links:%d,out links %d", nodes[k], int(nodes[k] >> 24), at.x, at.y,
                    graph->getLinkCount(nodes[k]), graph->getLeadingLinkCount(nodes[k]));
        if (k == 0) m_description = line;
        m_details += CPString(u"\r\n");
        m_details += line;
        const int links = graph->getLinkCount(nodes[k]);
        for (int j = 0; j < links; ++j) {
            data::IDNodeGlobal_t twin = 0;
            const IDLinkGlobal_t next = graph->getNodeLink(nodes[k], j, 7, &twin);
            CPString entry;
            if (next == 0) {
                entry.format(u"\r\nlink %d: INVALID_ID_LINKGLOBAL", j);
                // A missing link with a twin node takes two appends: the invalid-link text goes
                // out here, then entry is reused for the pair node and appended at the end of the
                // loop body.
                if (twin != 0) {
                    m_details += entry;
                    entry.format(u" pair node:%u", twin);
                }
            } else {
                std::uint8_t own[3] = {};
                graph->getLinkLengthBytes(next, own);
                entry.format(u"\r\nlink %d: (%u)->%u->(%u), from closed:%d, to closed:%d, permissions:%d, calcClass:%d",
                             j, graph->getStartNode(next), next, graph->getEndNode(next), (own[1] >> 3) & 1,
                             (own[1] >> 4) & 1, (own[2] >> 4) & 7, own[2] & 15);
            }
            m_details += entry;
        }
    }
    // Moves the answer's point to the link end whose nodes were listed, not to the nearest spot on
    // the road.
    m_pointX = at.x;
    m_pointY = at.y;
}

// Compares the two ends of the link with the point, writes the nearer end's position to atX and
// atY, and fills nodes with those at that place. A tie goes to the end node. An end whose position
// cannot be read is not excluded but keeps the position it was given initially, (0, 0).
int nodesAtNearerLinkEnd(data::CPRoadGraph& graph, data::IDLinkGlobal_t link, int x, int y, data::IDNodeGlobal_t* nodes,
                         int capacity, int* atX, int* atY) {
    const data::IDNodeGlobal_t end = graph.getEndNode(link), start = graph.getStartNode(link);
    CPPOINT endAt{}, startAt{};
    base::ignoreResult(
        graph.getNodePosition(end, &endAt.x, &endAt.y),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        graph.getNodePosition(start, &startAt.x, &startAt.y),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    auto squared = [x, y](const CPPOINT& p) {
        // Widened before subtracting and multiplying: an offset of 50000 already squares to
        // 2500000000, more than a 32-bit int holds.
        const std::int64_t dx = std::int64_t{p.x} - x, dy = std::int64_t{p.y} - y;
        return dx * dx + dy * dy;
    };
    const bool endIsNearer = squared(endAt) <= squared(startAt);
    const CPPOINT& at = endIsNearer ? endAt : startAt;
    *atX = at.x;
    *atY = at.y;
    // Callers use the count as a loop bound over their buffer, so a negative answer becomes 0 and
    // one above the capacity is cut to it.
    return std::clamp(graph.getNodesAtSamePlace(endIsNearer ? end : start, nodes, capacity), 0, capacity);
}

// The active feature flavour decides which geocoder is made, so callers depend on the interface
// alone.
IPAntyGeocoder* newAntyGeocoder() { return featureFlavour().newAntyGeocoder(); }

}  // namespace features
