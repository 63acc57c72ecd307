// mapquery DATA_FOLDER search CITY STREET [NUMBER] [--postcode=CODE]
// mapquery DATA_FOLDER poi NAME
//
// Runs the program's search as a user fills its fields (an empty CITY or
// STREET leaves the field empty; the postcode has a field of its own) in
// the data set's own country, or its search of points of interest by name,
// and prints
// {"results": [{"text", "lat", "lon", "kind", ...}...], "ms"}: the entries in
// the order the lists show them, each at its place on the map. A street, a
// house and a point of interest also carry the "town" they belong to, and a point of
// interest its "category", so that entries of one name can be told apart. A
// point of interest also has its "description", the text of its information
// window as the search keeps it with the point (empty when it cannot be made).

#include "mapquery_common.h"

#include "base/text/cp_string.h"
#include "data/country_table.h"
#include "data/object_cache.h"
#include "data/shapes.h"
#include "features/address_point.h"
#include "features/admin_unit_alike.h"
#include "features/crossroad.h"
#include "features/poi.h"
#include "features/road.h"
#include "features/settlement.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"
#include "platform/os/text.h"
#include "search/qsi_files.h"
#include "search/qsi_levels.h"
#include "search/qsi_result_set.h"
#include "search/qsi_searcher.h"
#include "search/search_params.h"
#include "search/search_text.h"
#include "shipped_styling.h"

#include <cmath>
#include <optional>

namespace mapquery {

namespace {

using base::CPString;

/// The country of the data set: the first that its search index covers.
CPString dataSetCountry() {
    device::CPQSIFiles::load();
    for (int n = 0; n < device::kQsiFileCount; ++n) {
        const device::SPQSIFileEntry& entry = device::CPQSIFiles::getEntry(n);
        if (!entry.registered || entry.countryIds.empty()) continue;
        return CPString(data::getCountryName(static_cast<std::uint32_t>(entry.countryIds.front())));
    }
    return CPString();
}

/// The point of a street that stands for it: of its roads' points, the one
/// nearest to the middle of them all.
std::optional<geometry::CPPOINT> streetPoint(features::CPRoadName& name) {
    features::CPObjectArray roads;
    base::ignoreResult(name.getRoads(roads),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    std::vector<geometry::CPPOINT> points;
    for (std::uint32_t i = 0; i < roads.getSize(); ++i) {
        auto* road = device::objectAs<features::CPRoad>(roads[i].get(), features::kClassRoad);
        const geometry::CPPolylineGeometry* line = road ? road->getPolyline() : nullptr;
        if (!line) continue;
        points.insert(points.end(), line->getPoints(), line->getPoints() + line->getPointCount());
    }
    if (points.empty()) return std::nullopt;
    double sx = 0, sy = 0;
    for (const auto& p : points) sx += p.x, sy += p.y;
    const double cx = sx / points.size(), cy = sy / points.size();
    const geometry::CPPOINT* best = &points.front();
    for (const auto& p : points)
        if (std::hypot(p.x - cx, p.y - cy) < std::hypot(best->x - cx, best->y - cy)) best = &p;
    return *best;
}

struct SPPlaced {
    const char* kind;
    geometry::CPPOINT at;
};

/// What a result is and where it stands; nothing for an object without a place.
std::optional<SPPlaced> place(data::CPObject& object) {
    if (auto* name = device::objectAs<features::CPRoadName>(&object, features::kClassRoadName)) {
        const auto at = streetPoint(*name);
        if (at) return SPPlaced{"street", *at};
        return std::nullopt;
    }
    const char* kind = device::objectAs<features::CPAddressPoint>(&object, features::kClassAddressPoint) ? "house"
                       : device::objectAs<features::CPSettlement>(&object, features::kClassSettlement)   ? "settlement"
                       : device::objectAs<features::CPCrossroad>(&object, features::kClassCrossroad)     ? "crossing"
                       : device::objectAs<features::CPPOI>(&object, features::kClassPOI)                 ? "poi"
                                                                                                         : "object";
    geometry::CPPOINT at{};
    if (auto* point = device::objectAs<data::CPPoint>(&object, data::kClassPoint);
        point && base::succeeded(point->getPosition(&at)))
        return SPPlaced{kind, at};
    if (auto* spatial = device::objectAs<data::CPSpatialObject>(&object, data::kClassSpatialObject)) {
        geometry::CPPointGeometry low, high;
        if (base::failed(spatial->getBounds(&low, &high))) return std::nullopt;
        at = {static_cast<std::int32_t>((std::int64_t{low.getPoint()->x} + high.getPoint()->x) / 2),
              static_cast<std::int32_t>((std::int64_t{low.getPoint()->y} + high.getPoint()->y) / 2)};
        return SPPlaced{kind, at};
    }
    return std::nullopt;
}

/// The text of an entry: a house by its street and number, the others by
/// the name that the lists show. A point of interest's further text is its
/// description for the information window (its name again, its town, its
/// comment), which no list shows.
std::u16string textOf(const device::CPGUIDKey& key, data::CPObject& object) {
    if (auto* house = device::objectAs<features::CPAddressPoint>(&object, features::kClassAddressPoint)) {
        char16_t street[256] = {}, number[64] = {};
        base::ignoreResult(house->getStreetName(street, 256),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        base::ignoreResult(house->getHouseNumber(number, 64),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        std::u16string text(street);
        if (number[0] && !text.empty()) text.push_back(u' ');
        text.append(number);
        return text;
    }
    return key.name.getTextPtr() ? key.name.getTextPtr() : u"";
}

/// The name of the town (or other unit) a street, a house or a point of interest belongs to; empty without one.
std::u16string townOf(data::CPObject& object) {
    char16_t text[256] = {};
    if (auto* poi = device::objectAs<features::CPPOI>(&object, features::kClassPOI)) {
        if (base::failed(poi->getSettlementName(text, 256))) return {};
    } else if (auto* house = device::objectAs<features::CPAddressPoint>(&object, features::kClassAddressPoint)) {
        // A house belongs to the town of its street's name.
        base::CPSmartPtr<data::CPObject> road = data::fetchObjectById(house->getRoadId());
        base::CPSmartPtr<data::CPObject> name;
        auto* line = device::objectAs<features::CPRoad>(road.get(), features::kClassRoad);
        if (!line || base::failed(line->getRoadName(&name)) || !name) return {};
        return townOf(*name);
    } else if (auto* name = device::objectAs<features::CPRoadName>(&object, features::kClassRoadName)) {
        base::CPSmartPtr<features::CPAdminUnitAlike> unit;
        if (base::failed(name->getAdminUnit(&unit)) || !unit || base::failed(unit->getUnitName(text, 256))) return {};
    }
    text[255] = 0;
    return text;
}

/// The name of a point's category in the styling's feature catalogue; empty when the catalogue does not name it.
std::u16string categoryOf(data::CPObject& object) {
    // The catalogue is read once, when the first point is printed.
    static const bool catalogue = toolsupport::loadShippedMetadata();
    metadata::CPObjMetadataManager* metadata = metadata::getObjMetadataManager();
    metadata::CPFeatureCodeMetadata* entry = nullptr;
    if (!catalogue || !metadata || base::failed(metadata->getFeatureCodeMetadata(object.getFeatureCode(), &entry)) ||
        !entry || !entry->getName())
        return {};
    return entry->getName();
}

void printResults(CPAttachedMap& map, const device::CPQSIResultSet* found, std::chrono::steady_clock::time_point start);

}  // namespace

int searchCommand(CPAttachedMap& map, const SPArguments& arguments) {
    for (const std::string& option : arguments.options)
        if (option.rfind("--postcode=", 0) != 0) return fail("the only option of search is --postcode=CODE");
    const auto start = std::chrono::steady_clock::now();
    device::clearSearchParams();
    device::SPSearchParams& params = device::getSearchParams();
    params.country = dataSetCountry();
    params.city = CPString(platform::fromUtf8(arguments.words[0]).c_str());
    params.street = CPString(platform::fromUtf8(arguments.words[1]).c_str());
    if (arguments.words.size() > 2) params.houseNumber = CPString(platform::fromUtf8(arguments.words[2]).c_str());
    if (const auto postcode = arguments.value("--postcode")) {
        // The same check as the program's postal code page: a code of another form matches nothing.
        const std::u16string code = platform::fromUtf8(*postcode);
        if (!device::isPostCode(code)) return fail("not a postcode (NN-NNN, or four digits): " + *postcode);
        params.postcode = CPString(code.c_str());
    }
    CPString message;
    const base::HRESULT hr = device::runSearch(message);
    if (base::failed(hr)) {
        const std::u16string text = message.getTextPtr() ? message.getTextPtr() : u"";
        return fail(text.empty() ? std::string("the search was refused") : platform::toUtf8(text));
    }
    printResults(map, params.resultSet.get(), start);
    device::releaseResultSet();
    return 0;
}

int poiCommand(CPAttachedMap& map, const SPArguments& arguments) {
    if (!arguments.options.empty()) return fail("poi takes no options");
    const auto start = std::chrono::steady_clock::now();
    device::CPQSIFiles::load();
    base::CPSmartPtr<device::CPQSIPOISearcher> searcher(new device::CPQSIPOISearcher());
    searcher->reset();
    searcher->m_bUseTypeFeatureCodes = 1;  // every category, as a search with none chosen
    // The index files are looked up by country, and a search without one
    // looks in Poland's: the program's search always names the country.
    searcher->setQueryField(device::kCountryField, dataSetCountry());
    if (!searcher->setName(CPString(platform::fromUtf8(arguments.words[0]).c_str())))
        return fail("the name is too short to search for");
    device::CPQSIResultSet results;
    if (base::failed(searcher->search(
            &results, [] { return 0; }, true)))
        return fail("the search failed");
    printResults(map, &results, start);
    return 0;
}

namespace {

void printResults(CPAttachedMap& map, const device::CPQSIResultSet* found,
                  std::chrono::steady_clock::time_point start) {
    std::vector<CPJson> results;
    if (found) {
        found->forEach([&](std::uint16_t, std::uint32_t, const device::CPGUIDKey& key) {
            const base::CPSmartPtr<data::CPObject> object = key.getObject();
            const std::optional<SPPlaced> placed = object ? place(*object) : std::nullopt;
            if (!placed) return;
            const SPGeoPosition at = map.toGeo(placed->at.x, placed->at.y);
            CPJson result = CPJson::object({{"text", CPJson::string(textOf(key, *object))},
                                            {"lat", CPJson::number(at.lat)},
                                            {"lon", CPJson::number(at.lon)},
                                            {"kind", CPJson::string(std::string_view(placed->kind))}});
            const std::string_view kind = placed->kind;
            if (kind == "street" || kind == "house" || kind == "poi")
                result.add("town", CPJson::string(townOf(*object)));
            if (kind == "poi") result.add("category", CPJson::string(categoryOf(*object)));
            // The text that the search keeps with a found point: its description, from which the result
            // list takes the point's sound and telephone links.
            if (device::objectAs<features::CPPOI>(object.get(), features::kClassPOI))
                result.add("description",
                           CPJson::string(std::u16string_view(key.text.getTextPtr() ? key.text.getTextPtr() : u"")));
            results.push_back(result);
        });
    }
    const double ms = millisecondsSince(start);
    print(CPJson::object({{"results", CPJson::array(results)}, {"ms", CPJson::number(ms)}}));
}

}  // namespace

}  // namespace mapquery
