#include "tag_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace mapbuild {

namespace {

using K = FeatureKind;

/// The value of a rule that any value but "no" matches.
constexpr std::string_view kAnyValue = "*";

// Earlier rules win where an object carries tags of several rules.
constexpr SPTagRule kRules[] = {
    // Roads: highway classes from motorway to steps, and ferry routes.
    {K::road, "highway", "motorway", 1001},
    {K::road, "highway", "motorway_link", 1002},
    {K::road, "highway", "trunk", 1003},
    {K::road, "highway", "trunk_link", 1004},
    {K::road, "highway", "primary", 1005},
    {K::road, "highway", "primary_link", 1006},
    {K::road, "highway", "secondary", 1007},
    {K::road, "highway", "secondary_link", 1008},
    {K::road, "highway", "tertiary", 1009},
    {K::road, "highway", "tertiary_link", 1010},
    {K::road, "highway", "unclassified", 1011},
    {K::road, "highway", "residential", 1012},
    {K::road, "highway", "living_street", 1013},
    {K::road, "highway", "service", 1014},
    {K::road, "highway", "pedestrian", 1015},
    {K::road, "highway", "track", 1016},
    {K::road, "highway", "road", 1017},
    {K::road, "highway", "footway", 1018},
    {K::road, "highway", "cycleway", 1019},
    {K::road, "highway", "path", 1020},
    {K::road, "highway", "bridleway", 1020},
    {K::road, "highway", "steps", 1021},
    {K::road, "route", "ferry", 1022},

    // Lines: waterways, railways, boundaries, coastline.
    {K::line, "waterway", "river", 1101},
    {K::line, "waterway", "stream", 1102},
    {K::line, "waterway", "canal", 1103},
    {K::line, "waterway", "drain", 1104},
    {K::line, "waterway", "ditch", 1104},
    {K::line, "railway", "rail", 1111},
    {K::line, "railway", "tram", 1112},
    {K::line, "railway", "light_rail", 1113},
    {K::line, "railway", "subway", 1113},
    {K::line, "natural", "coastline", 1122},

    // Areas.
    {K::area, "water", "river", 1202},
    {K::area, "waterway", "riverbank", 1202},
    {K::area, "natural", "water", 1201},
    {K::area, "landuse", "reservoir", 1201},
    {K::area, "landuse", "basin", 1201},
    {K::area, "natural", "bay", 1203},
    {K::area, "natural", "wetland", 1204},
    {K::area, "landuse", "forest", 1211},
    {K::area, "natural", "wood", 1211},
    {K::area, "leisure", "park", 1212},
    {K::area, "leisure", "garden", 1212},
    {K::area, "landuse", "meadow", 1213},
    {K::area, "landuse", "grass", 1213},
    {K::area, "natural", "grassland", 1213},
    {K::area, "landuse", "farmland", 1214},
    {K::area, "landuse", "orchard", 1215},
    {K::area, "landuse", "vineyard", 1215},
    {K::area, "landuse", "cemetery", 1216},
    {K::area, "amenity", "grave_yard", 1216},
    {K::area, "leisure", "pitch", 1217},
    {K::area, "leisure", "sports_centre", 1217},
    {K::area, "leisure", "stadium", 1217},
    {K::area, "landuse", "residential", 1221},
    {K::area, "landuse", "commercial", 1222},
    {K::area, "landuse", "retail", 1222},
    {K::area, "landuse", "industrial", 1223},
    {K::area, "landuse", "railway", 1224},
    {K::area, "landuse", "military", 1225},
    {K::area, "building", "*", 1231},
    {K::area, "amenity", "parking", 1241},
    {K::area, "aeroway", "aerodrome", 1242},
    {K::area, "natural", "beach", 1251},
    {K::area, "natural", "scrub", 1252},

    // Points of interest by category.
    {K::poi, "amenity", "fuel", 2001},
    {K::poi, "amenity", "parking", 2002},
    {K::poi, "shop", "car_repair", 2003},
    {K::poi, "amenity", "car_wash", 2004},
    {K::poi, "shop", "car", 2005},
    {K::poi, "amenity", "charging_station", 2006},
    {K::poi, "amenity", "restaurant", 2101},
    {K::poi, "amenity", "fast_food", 2102},
    {K::poi, "amenity", "cafe", 2103},
    {K::poi, "amenity", "pub", 2104},
    {K::poi, "amenity", "bar", 2104},
    {K::poi, "tourism", "hotel", 2201},
    {K::poi, "tourism", "motel", 2202},
    {K::poi, "tourism", "hostel", 2203},
    {K::poi, "tourism", "alpine_hut", 2203},
    {K::poi, "tourism", "camp_site", 2204},
    {K::poi, "tourism", "guest_house", 2205},
    {K::poi, "shop", "supermarket", 2301},
    {K::poi, "shop", "convenience", 2302},
    {K::poi, "shop", "mall", 2304},
    {K::poi, "shop", "bakery", 2305},
    {K::poi, "amenity", "pharmacy", 2306},
    {K::poi, "shop", "*", 2303},
    {K::poi, "amenity", "bank", 2401},
    {K::poi, "amenity", "atm", 2402},
    {K::poi, "amenity", "post_office", 2403},
    {K::poi, "amenity", "hospital", 2501},
    {K::poi, "amenity", "clinic", 2502},
    {K::poi, "amenity", "doctors", 2502},
    {K::poi, "amenity", "dentist", 2503},
    {K::poi, "amenity", "police", 2601},
    {K::poi, "amenity", "fire_station", 2602},
    {K::poi, "amenity", "townhall", 2603},
    {K::poi, "office", "government", 2603},
    {K::poi, "amenity", "courthouse", 2604},
    {K::poi, "office", "diplomatic", 2605},
    {K::poi, "amenity", "embassy", 2605},
    {K::poi, "amenity", "school", 2701},
    {K::poi, "amenity", "university", 2702},
    {K::poi, "amenity", "college", 2702},
    {K::poi, "amenity", "kindergarten", 2703},
    {K::poi, "amenity", "library", 2704},
    {K::poi, "amenity", "place_of_worship", 2801},
    {K::poi, "tourism", "museum", 2802},
    {K::poi, "amenity", "theatre", 2803},
    {K::poi, "amenity", "cinema", 2804},
    {K::poi, "historic", "monument", 2805},
    {K::poi, "historic", "memorial", 2805},
    {K::poi, "tourism", "attraction", 2806},
    {K::poi, "historic", "castle", 2806},
    {K::poi, "tourism", "picnic_site", 2806},
    {K::poi, "tourism", "zoo", 2807},
    {K::poi, "tourism", "viewpoint", 2808},
    {K::poi, "railway", "station", 2901},
    {K::poi, "amenity", "bus_station", 2902},
    {K::poi, "highway", "bus_stop", 2903},
    {K::poi, "railway", "tram_stop", 2903},
    {K::poi, "aeroway", "aerodrome", 2904},
    {K::poi, "amenity", "ferry_terminal", 2905},
    {K::poi, "amenity", "taxi", 2906},
    {K::poi, "leisure", "sports_centre", 3001},
    {K::poi, "leisure", "swimming_pool", 3002},
    {K::poi, "leisure", "playground", 3003},
    {K::poi, "amenity", "toilets", 3101},
    {K::poi, "tourism", "information", 3102},

    // Settlements and administrative units.
    // A settlement's rank is the last digit of its code, the higher the more
    // important: the search lists and keeps the higher-ranked place first.
    {K::settlement, "place", "city", 4005},
    {K::settlement, "place", "town", 4004},
    {K::settlement, "place", "village", 4003},
    {K::settlement, "place", "hamlet", 4002},
    {K::settlement, "place", "isolated_dwelling", 4002},
    {K::settlement, "place", "suburb", 4001},
    {K::settlement, "place", "quarter", 4001},
    {K::settlement, "place", "neighbourhood", 4001},
    {K::adminUnit, "admin_level", "4", 4101},
    {K::adminUnit, "admin_level", "6", 4102},
    {K::adminUnit, "admin_level", "7", 4103},
    {K::adminUnit, "admin_level", "8", 4103},
};

// The rule indexes of every key, by the length of the key: most of an
// object's tags have keys of no rule, and their lengths or first letters
// tell them apart from the rules' keys without hashing them. A key's rules
// for one value each are found by the value, in a sorted list: a key such as
// "amenity" has dozens of them, which a tag would otherwise compare one by
// one; its rules for any value are tried on every value.
struct SPKeyRules {
    std::string_view key;
    std::vector<std::pair<std::string_view, std::vector<int>>> byValue;  // sorted by value
    std::vector<int> anyValue;
};
const std::vector<std::vector<SPKeyRules>>& rulesByKeyLength() {
    static const std::vector<std::vector<SPKeyRules>> index = [] {
        std::vector<std::vector<SPKeyRules>> byLength;
        for (int i = 0; i < static_cast<int>(std::size(kRules)); ++i) {
            const std::string_view key = kRules[i].key;
            if (byLength.size() <= key.size()) byLength.resize(key.size() + 1);
            std::vector<SPKeyRules>& keys = byLength[key.size()];
            auto it = std::find_if(keys.begin(), keys.end(), [&](const SPKeyRules& k) { return k.key == key; });
            if (it == keys.end()) it = keys.insert(keys.end(), SPKeyRules{key, {}, {}});
            const std::string_view value = kRules[i].value;
            if (value == kAnyValue) {
                it->anyValue.push_back(i);
                continue;
            }
            auto& values = it->byValue;
            auto at = std::lower_bound(values.begin(), values.end(), value,
                                       [](const auto& entry, std::string_view v) { return entry.first < v; });
            if (at == values.end() || at->first != value) at = values.insert(at, {value, {}});
            at->second.push_back(i);
        }
        return byLength;
    }();
    return index;
}

bool matches(const SPTagRule& r, std::string_view value) {
    return r.value == kAnyValue ? !value.empty() && value != "no" : value == r.value;
}

}  // namespace

void CPTagClassifier::tag(std::string_view key, std::string_view value) {
    const auto& byLength = rulesByKeyLength();
    if (key.empty() || key.size() >= byLength.size()) return;
    for (const SPKeyRules& k : byLength[key.size()]) {
        if (k.key.front() != key.front() || k.key != key) continue;
        // Of several rules of a kind that match, the earliest wins, in whatever order they are tried.
        const auto offer = [this](int i) {
            int& best = best_[static_cast<int>(kRules[i].kind)];
            if (best < 0 || i < best) best = i;
        };
        if (!value.empty() && value != "no")
            for (int i : k.anyValue) offer(i);
        const auto at = std::lower_bound(k.byValue.begin(), k.byValue.end(), value,
                                         [](const auto& entry, std::string_view v) { return entry.first < v; });
        if (at != k.byValue.end() && at->first == value)
            for (int i : at->second) offer(i);
        return;
    }
}

std::uint16_t CPTagClassifier::code(FeatureKind kind) const {
    const int best = best_[static_cast<int>(kind)];
    return best < 0 ? 0 : kRules[best].code;
}

std::uint16_t featureCodeOf(FeatureKind kind, std::string_view key, std::string_view value) {
    for (const SPTagRule& r : kRules) {
        if (r.kind == kind && key == r.key && matches(r, value)) return r.code;
    }
    return 0;
}

int poiCategoryOf(std::uint16_t code) {
    if (code < 2001 || code > 3199) return 0;
    return code / 100 - 19;
}

const SPTagRule* tagRules(std::size_t& count) {
    count = std::size(kRules);
    return kRules;
}

// ---- road classes and access

namespace {

constexpr int kClassSpeeds[16] = {30, 110, 100, 85, 75, 55, 40, 10, 75, 65, 45, 40, 35, 20, 30, 1};

struct SPRoadClassRow {
    std::uint16_t code;
    SPRoadClass road;
};

// Each highway kind's class: the motorway group, the main roads from the
// fastest down, the minor roads, tracks and paths. Walkers' and cyclists'
// ways are routed for them; the access codes keep cars off.
constexpr SPRoadClassRow kRoadClasses[] = {
    {1001, {kRoadClassMotorway, true}},          // motorway
    {1002, {kRoadClassMotorwaySlipRoad, true}},  // motorway_link
    {1003, {kRoadClassExpressRoad, true}},       // trunk
    {1004, {kRoadClassMotorwaySlipRoad, true}},  // trunk_link
    {1005, {4, true}},                           // primary, 75 km/h
    {1006, {10, true}},                          // primary_link, 45
    {1007, {9, true}},                           // secondary, 65
    {1008, {10, true}},                          // secondary_link
    {1009, {5, true}},                           // tertiary, 55
    {1010, {10, true}},                          // tertiary_link
    {1011, {6, true}},                           // unclassified, 40
    {1012, {11, true}},                          // residential, 40
    {1013, {13, true}},                          // living_street, 20
    {1014, {12, true}},                          // service, 35
    {1015, {kRoadClassPath, true}},              // pedestrian
    {1016, {kRoadClassTrack, true}},             // track
    {1017, {6, true}},                           // road
    {1018, {kRoadClassPath, true}},              // footway
    {1019, {kRoadClassPath, true}},              // cycleway
    {1020, {kRoadClassPath, true}},              // path, bridleway
    {1021, {kRoadClassPath, true}},              // steps
    {1022, {kRoadClassFerry, true}},             // ferry
};

constexpr std::uint8_t kMotorwayGroup[] = {kRoadClassMotorway, kRoadClassExpressRoad, kRoadClassMotorwaySlipRoad};
constexpr std::uint8_t kRoadGroup[] = {3, 4, 9, 5, 10, 6, 11, 12, 13};

template <std::size_t N>
bool inGroup(const std::uint8_t (&group)[N], std::uint8_t c) {
    for (std::uint8_t g : group)
        if (g == c) return true;
    return false;
}

// The class of the group whose speed is nearest to the limit, never one
// faster than the road's own; of two as near, the faster.
template <std::size_t N>
std::uint8_t nearestClass(const std::uint8_t (&group)[N], std::uint8_t own, int limit) {
    std::uint8_t best = own;
    for (std::uint8_t c : group) {
        if (kClassSpeeds[c] > kClassSpeeds[own]) continue;
        const int d = std::abs(kClassSpeeds[c] - limit), b = std::abs(kClassSpeeds[best] - limit);
        if (d < b || (d == b && kClassSpeeds[c] > kClassSpeeds[best])) best = c;
    }
    return best;
}

bool is(const char* v, const char* value) { return v && std::strcmp(v, value) == 0; }
bool isAnyOf(const char* v, std::initializer_list<const char*> values) {
    for (const char* value : values)
        if (is(v, value)) return true;
    return false;
}

}  // namespace

int defaultClassSpeed(std::uint8_t roadClass) { return kClassSpeeds[roadClass & 15]; }

namespace {

/// The minor roads that an unpaved surface makes unpaved roads: unclassified, residential, living street,
/// service, road.
constexpr std::uint16_t kMinorRoadCodes[] = {1011, 1012, 1013, 1014, 1017};

constexpr const char* kUnpavedSurfaces[] = {"unpaved", "compacted", "fine_gravel", "gravel", "pebblestone",
                                            "rock",    "ground",    "dirt",        "earth",  "grass",
                                            "mud",     "sand",      "woodchips"};

}  // namespace

bool isUnpavedSurface(const char* surface) {
    for (const char* s : kUnpavedSurfaces)
        if (is(surface, s)) return true;
    return false;
}

SPRoadClass roadClassOf(std::uint16_t code, int speedLimit, const char* surface) {
    SPRoadClass road;
    for (const SPRoadClassRow& row : kRoadClasses)
        if (row.code == code) road = row.road;
    // A minor road without a hard surface is driven as a track, and avoided with the unpaved roads.
    if (isUnpavedSurface(surface) &&
        std::find(std::begin(kMinorRoadCodes), std::end(kMinorRoadCodes), code) != std::end(kMinorRoadCodes))
        road.roadClass = kRoadClassTrack;
    if (speedLimit <= 0 || speedLimit >= kClassSpeeds[road.roadClass]) return road;
    if (inGroup(kMotorwayGroup, road.roadClass))
        road.roadClass = nearestClass(kMotorwayGroup, road.roadClass, speedLimit);
    else if (inGroup(kRoadGroup, road.roadClass))
        road.roadClass = nearestClass(kRoadGroup, road.roadClass, speedLimit);
    return road;
}

LinkAccess accessOf(std::uint16_t code, const TagLookup& tag) {
    switch (code) {
    case 1015:
    case 1018:
    case 1021:
        return LinkAccess::pedestrian;
    case 1019:
        return LinkAccess::bike;
    case 1020:
        return LinkAccess::pedestrianAndBike;
    case 1001:
    case 1002:
        return LinkAccess::car;
    default:
        break;
    }
    const char* access = tag("access");
    // The most particular key that says something about a user decides for
    // them, whatever the broader keys say: motorcar, then motor_vehicle, then
    // vehicle, then access for cars; bicycle, then vehicle, then access for
    // cyclists; foot, then access for walkers.
    const char* vehicle = tag("vehicle");
    const char* cars = tag("motorcar");
    if (!cars) cars = tag("motor_vehicle");
    if (!cars) cars = vehicle;
    if (!cars) cars = access;
    if (!cars || isAnyOf(cars, {"yes", "permissive", "designated"})) return LinkAccess::all;
    // Local traffic may drive in: it is where its drivers go.
    if (isAnyOf(cars, {"destination", "delivery", "customers"})) return LinkAccess::car;
    if (is(cars, "no") && (isAnyOf(tag("psv"), {"yes", "designated"}) || isAnyOf(tag("bus"), {"yes", "designated"}) ||
                           isAnyOf(tag("taxi"), {"yes", "designated"})))
        return LinkAccess::busAndTaxi;
    // Closed to cars (private or no): walkers stay unless kept out themselves.
    const char* foot = tag("foot");
    const char* bicycle = tag("bicycle");
    if (!foot) foot = access;
    if (!bicycle) bicycle = vehicle;
    if (!bicycle) bicycle = access;
    const bool noFoot = is(foot, "no");
    const bool noBicycle = is(bicycle, "no");
    if (is(cars, "private") || noFoot) return LinkAccess::internalTraffic;
    return noBicycle ? LinkAccess::pedestrian : LinkAccess::pedestrianAndBike;
}

// ---- countries

namespace {

// ISO 3166-1 alpha-2 codes of the system's country table, by country id.
constexpr std::pair<const char*, std::uint32_t> kIsoCountries[] = {
    {"PL", 1},  {"CZ", 2},  {"DE", 3},  {"LT", 4},  {"GB", 5},  {"FR", 6},  {"AT", 7},  {"NL", 8},  {"ES", 9},
    {"AD", 10}, {"PT", 11}, {"SE", 12}, {"CH", 13}, {"BE", 14}, {"LU", 15}, {"DK", 16}, {"NO", 17}, {"IT", 18},
    {"SM", 19}, {"FI", 20}, {"IE", 21}, {"VA", 22}, {"LI", 23}, {"GI", 24}, {"MC", 25}, {"AL", 26}, {"BY", 27},
    {"BA", 28}, {"BG", 29}, {"HR", 30}, {"EE", 31}, {"GR", 32}, {"IS", 33}, {"MK", 35}, {"MD", 36}, {"RO", 37},
    {"SK", 38}, {"SI", 39}, {"TR", 40}, {"UA", 41}, {"HU", 42}, {"LV", 43}, {"AM", 44}, {"AZ", 45}, {"GE", 46},
    {"KZ", 47}, {"RU", 48}, {"RS", 49}, {"ME", 50}, {"MT", 51},
};

}  // namespace

std::uint32_t countryIdOfIsoCode(std::string_view code) {
    if (code.size() != 2) return 0;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (const auto& [iso, id] : kIsoCountries)
        if (iso[0] == upper(code[0]) && iso[1] == upper(code[1])) return id;
    return 0;
}

}  // namespace mapbuild
