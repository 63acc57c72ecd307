// mapquery DATA_FOLDER where LAT,LON
//
// Describes a position as the program's reverse geocoder does and prints
// {"text", "settlement", "street", "number", "distance_m", "ms"}: the
// description the user reads, the settlement, street and house number it
// names, and how far the described place lies from the position. A position
// that nothing of the map describes (no house, road or unit near it) is an
// error, as it is to the route command.

#include "mapquery_common.h"

#include "features/anty_geocoder.h"
#include "features/feature_flavour.h"

#include <memory>

namespace mapquery {

namespace {

CPJson text(const base::CPString& value) {
    return CPJson::string(std::u16string_view(value.getTextPtr() ? value.getTextPtr() : u""));
}

}  // namespace

int whereCommand(CPAttachedMap& map, const SPArguments& arguments) {
    if (!arguments.options.empty()) return fail("where takes no options");
    const auto at = parsePosition(arguments.words[0]);
    if (!at) return fail("not a position in degrees (LAT,LON): " + arguments.words[0]);
    std::int32_t x = 0, y = 0;
    if (!map.toMapUnits(*at, x, y)) return fail("the position lies outside the map's grid");
    const auto start = std::chrono::steady_clock::now();
    const std::unique_ptr<features::IPAntyGeocoder> geocoder(features::featureFlavour().newAntyGeocoder());
    if (!geocoder) return fail("the reverse geocoder could not be made");
    geocoder->m_mode = 0;
    geocoder->describe(x, y, 0);
    const double ms = millisecondsSince(start);
    if (geocoder->getDescriptionText().isEmpty()) return fail("no place is near " + arguments.words[0]);
    print(CPJson::object({{"text", text(geocoder->getDescriptionText())},
                          {"settlement", text(geocoder->getSettlementName())},
                          {"street", text(geocoder->getFoundStreet())},
                          {"number", text(geocoder->getFoundHouseNumber())},
                          {"distance_m", CPJson::number(geocoder->getDistanceMeters())},
                          {"ms", CPJson::number(ms)}}));
    return 0;
}

}  // namespace mapquery
