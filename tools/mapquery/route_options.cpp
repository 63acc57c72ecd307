/*
 * Turns one "NAME=VALUE" text into a change of the route settings. A table built once pairs each
 * name with the place its value goes and with inclusive bounds, and both the lookup and the list
 * of names in the error messages read it, so a new row reaches both. The kind of place held in the
 * row decides how the text is parsed: as free text, a list of flags, a decimal number or a whole
 * number. The settings are written only after the value has passed its checks, so a refused
 * assignment leaves them as they were.
 */
#include "route_options.h"

#include "platform/os/text.h"
#include "routing/search/route_calculator_app_config.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

namespace mapquery {

namespace {

using Settings = routing::CPRouteCalculatorAppConfig;
using IntField = std::int32_t Settings::*;
using FloatField = float Settings::*;
/// A speed, a warning category or a text: one slot of an array member.
struct SPSpeedSlot {
    // Indexes m_speeds directly and differs from the number in the name for the upper classes:
    // "Speed11" carries class 8.
    int roadClass;
};
struct SPCategorySlot {
    // Counts from zero while the names count from one, so "POIWarningCat1" has index 0.
    int index;
};
struct SPTextSlot {
    int index;
};
// An empty tag without an index, because the flags of all road classes are replaced together.
struct SPClassFlags {};
using Field = std::variant<IntField, FloatField, SPSpeedSlot, SPCategorySlot, SPTextSlot, SPClassFlags>;

/// One setting: its stored name, where it lives and the values it takes (inclusive).
struct SPRouteOption {
    std::string name;
    Field field;
    double lowest = 0.0;
    double highest = 0.0;
};

// From this value up, rangeText leaves the upper limit out of its message. The value checks still
// compare against it, and it fits a 32-bit integer.
constexpr double kNoBound = 1e9;
/// The fastest speed a road class may be given, km/h.
constexpr double kTopSpeed = 300.0;

// The table is static and unchanged after its first use, so setRouteOption may keep a pointer to a
// row.
const std::vector<SPRouteOption>& options() {
    static const std::vector<SPRouteOption> table = [] {
        std::vector<SPRouteOption> t;
        // Classes 1 to 7 are stored as Speed1 to Speed7, classes 8 to 14 as Speed11 to Speed17.
        for (int c = 1; c <= 14; ++c)
            t.push_back({"Speed" + std::to_string(c <= 7 ? c : c + 3), SPSpeedSlot{c}, 1.0, kTopSpeed});
        // These bounds are not consulted; the flags are checked one by one in their own branch of
        // setRouteOption.
        t.push_back({"IfSpeeds", SPClassFlags{}, 0.0, 1.0});
        // The type of the member picks the variant alternative, and with it the parser: an int32
        // member takes whole numbers only, a float member also takes fractions.
        t.push_back({"FuelConsumptCity", &Settings::m_fuelConsumptionCity, 0.0, kNoBound});
        t.push_back({"FuelConsumptOutCity", &Settings::m_fuelConsumptionOutCity, 0.0, kNoBound});
        t.push_back({"FuelPrice", &Settings::m_fuelPrice, 0.0, kNoBound});
        t.push_back({"TollRoadPrice", &Settings::m_tollRoadPrice, 0.0, kNoBound});
        t.push_back({"UseTollRoads", &Settings::m_useTollRoads, 0.0, 1.0});
        // The range lets 3 through; setRouteOption refuses it separately.
        t.push_back({"OptimizationType", &Settings::m_optimizationType, 0.0, 7.0});
        t.push_back({"UseVoiceWarnings", &Settings::m_useVoiceWarnings, 0.0, 1.0});
        t.push_back({"UseGraphicWarnings", &Settings::m_useGraphicWarnings, 0.0, 1.0});
        // The upper bound is the largest 16-bit value, so the later cast to uint16_t loses
        // nothing.
        for (int i = 0; i < 3; ++i)
            t.push_back({"POIWarningCat" + std::to_string(i + 1), SPCategorySlot{i}, 0.0, 65535.0});
        t.push_back({"RepeatInformation", &Settings::m_repeatInformation, 0.0, kNoBound});
        t.push_back({"DistToRoute", &Settings::m_distToRoute, 0.0, kNoBound});
        t.push_back({"DistToActivate", &Settings::m_distToActivate, 0.0, kNoBound});
        for (int i = 0; i < 3; ++i) t.push_back({"POIInformationFC" + std::to_string(i + 1), SPTextSlot{i}});
        // A zero fast-recalculation distance is not a setting: the store ignores it.
        t.push_back({"FirstFastRecalcDist", &Settings::m_firstFastRecalcDist, 1.0, kNoBound});
        t.push_back({"MaxFastRecalcCnt", &Settings::m_maxFastRecalcCount, 0.0, kNoBound});
        t.push_back({"ResetFastRecalcCntDist", &Settings::m_resetFastRecalcCountDist, 1.0, kNoBound});
        t.push_back({"FullRecalcDist", &Settings::m_fullRecalcDist, 1.0, kNoBound});
        t.push_back({"IgnoreTrafficRestrictions", &Settings::m_ignoreTrafficRestrictions, 0.0, 1.0});
        t.push_back({"OptimalRouteSpeedFactor", &Settings::m_optimalRouteSpeedFactor, 0.0, 1.0});
        t.push_back({"OptimizationPrecision", &Settings::m_optimizationPrecision, 0.0, 1.0});
        t.push_back({"BannerAppearTime", &Settings::m_bannerAppearTime, 0.0, kNoBound});
        t.push_back({"BannerDisplayDuration", &Settings::m_bannerDisplayDuration, 0.0, kNoBound});
        t.push_back({"BannerMaxProgress", &Settings::m_bannerMaxProgress, 0.0, 100.0});
        t.push_back({"BannerMinRouteLength", &Settings::m_bannerMinRouteLength, 0.0, kNoBound});
        t.push_back({"UseIntStopsFromSearch", &Settings::m_useIntStopsFromSearch, 0.0, 1.0});
        t.push_back({"UseIntStopsFromMap", &Settings::m_useIntStopsFromMap, 0.0, 1.0});
        t.push_back({"WaypointReachDist", &Settings::m_waypointReachDist, 1.0, kNoBound});
        t.push_back({"StopReachDist", &Settings::m_stopReachDist, 1.0, kNoBound});
        t.push_back({"RecalcPreferenceFactor", &Settings::m_recalcPreferenceFactor, 0.1, 1.0});
        t.push_back({"TurnaroundPenalty", &Settings::m_turnaroundPenalty, 0.0, kNoBound});
        t.push_back({"PullToRouteDist", &Settings::m_pullToRouteDist, 0.0, kNoBound});
        t.push_back({"PullToRoadsDist", &Settings::m_pullToRoadsDist, 0.0, kNoBound});
        t.push_back({"RecalcDist", &Settings::m_recalcDist, 1.0, kNoBound});
        t.push_back({"StartNavMode", &Settings::m_startNavMode, 0.0, 2.0});
        t.push_back({"BicyclePathPreferenceFactor", &Settings::m_bicyclePathPreferenceFactor, 0.0, 1.0});
        return t;
    }();
    return table;
}

/// The number the whole text spells, in the C locale; nothing for anything else.
std::optional<double> numberOf(std::string_view text) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters, as in "12km". from_chars also reads "inf" and
    // "nan", and a NaN would slip past range checks made with < and >, so only finite values pass.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int32_t> wholeNumberOf(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "1.5" stops at the dot, "3000000000" overflows and an empty text has no digits; all three
    // give nothing.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string rangeText(const SPRouteOption& option, bool whole) {
    const auto shown = [&](double v) {
        if (whole) return std::to_string(static_cast<long long>(v));
        // to_string writes six decimals: 0.100000 is trimmed to "0.1", and 100.000000 to "100."
        // and then "100", since the loop stops at the dot.
        std::string s = std::to_string(v);
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    };
    if (option.highest >= kNoBound) return (whole ? "a whole number from " : "a number from ") + shown(option.lowest);
    return (whole ? "a whole number from " : "a number from ") + shown(option.lowest) + " to " + shown(option.highest);
}

}  // namespace

std::string routeOptionNames() {
    std::string names;
    for (const SPRouteOption& option : options()) names += (names.empty() ? "" : ", ") + option.name;
    return names;
}

bool setRouteOption(Settings& settings, std::string_view assignment, std::string& error) {
    // Only the first equals sign splits, so a text value may contain more of them.
    const std::size_t equals = assignment.find('=');
    const std::string_view name = assignment.substr(0, equals);
    const SPRouteOption* option = nullptr;
    for (const SPRouteOption& o : options())
        if (o.name == name) option = &o;
    // This must come before the value is cut out: without an equals sign, npos + 1 wraps to 0 and
    // the whole assignment would pass as the value.
    if (equals == std::string_view::npos || !option) {
        error = "--option takes NAME=VALUE, NAME one of: " + routeOptionNames();
        return false;
    }
    const std::string_view text = assignment.substr(equals + 1);
    // Returns false so that a caller can fill the message and leave in one statement.
    const auto refuse = [&](const std::string& what) {
        error = "--option " + std::string(name) + " takes " + what + ", not \"" + std::string(text) +
                "\"; the options are: " + routeOptionNames();
        return false;
    };
    // Gives nothing both for text that is no whole number and for one out of range, so one message
    // covers both.
    const auto whole = [&]() -> std::optional<std::int32_t> {
        const auto v = wholeNumberOf(text);
        if (!v || *v < option->lowest || *v > option->highest) return std::nullopt;
        return v;
    };
    // Handled before any number parsing, as every text is accepted, even an empty one.
    if (std::holds_alternative<SPTextSlot>(option->field)) {
        settings.m_poiInformation[std::get<SPTextSlot>(option->field).index] =
            base::CPString(platform::fromUtf8(std::string(text)).c_str());
        return true;
    }
    if (std::holds_alternative<SPClassFlags>(option->field)) {
        // Sixteen flags, one per road class from 0 to 15, each 0 or 1.
        std::array<std::int32_t, routing::kRoadClassCount> flags{};
        std::size_t at = 0;
        for (int c = 0; c < routing::kRoadClassCount; ++c) {
            const std::size_t comma = text.find(',', at);
            const auto v = wholeNumberOf(text.substr(at, comma == std::string_view::npos ? text.npos : comma - at));
            const bool last = c + 1 == routing::kRoadClassCount;
            // The last flag must have no comma after it and the others must have one, which
            // refuses both fifteen and seventeen flags.
            if (!v || (*v != 0 && *v != 1) || (last != (comma == std::string_view::npos)))
                return refuse("sixteen flags 0 or 1 separated by commas, one per road class from 0 to 15");
            flags[static_cast<std::size_t>(c)] = *v;
            // After the last flag comma is npos and this wraps to 0, but the loop ends before it
            // is read.
            at = comma + 1;
        }
        settings.m_classFlags = flags;
        return true;
    }
    if (const auto* field = std::get_if<FloatField>(&option->field)) {
        const auto v = numberOf(text);
        // The comparison uses the double, before narrowing to float could shift a value across a
        // bound.
        if (!v || *v < option->lowest || *v > option->highest) return refuse(rangeText(*option, false));
        settings.*(*field) = static_cast<float>(*v);
        return true;
    }
    const auto v = whole();
    if (!v) return refuse(rangeText(*option, true));
    // Type 3 is no route type.
    if (name == "OptimizationType" && *v == 3) return refuse("one of 0, 1, 2, 4, 5, 6, 7");
    // For example, "Speed11=50" arrives here with road class 8 and sets m_speeds[8] to 50.
    if (const auto* field = std::get_if<IntField>(&option->field))
        settings.*(*field) = *v;
    else if (const auto* speed = std::get_if<SPSpeedSlot>(&option->field))
        settings.m_speeds[static_cast<std::size_t>(speed->roadClass)] = *v;
    else if (const auto* category = std::get_if<SPCategorySlot>(&option->field))
        settings.m_poiWarningCategories[category->index] = static_cast<std::uint16_t>(*v);
    return true;
}

}  // namespace mapquery
