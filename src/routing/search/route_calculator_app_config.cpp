/*
 * Moves the route settings between the members of one object and a settings key of the current
 * user. The constructor picks product and version by the flavour of the process, and
 * getRouteKeyPath turns them into the path that both load and save open. load reads each value on
 * its own, so a missing one does not stop the rest, and limits or replaces some of them; save
 * writes the same names back. The helpers hold the encodings (whole numbers, hundredths, plain
 * floats), so a change of name or encoding on one side needs the matching change on the other.
 */
#include "routing/search/route_calculator_app_config.h"

#include "config/flavour.h"

#include <algorithm>
#include <string>

namespace routing {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;
using kernel::CPSettingsLoader;

namespace {

// The backslash inside the product name adds a key level of its own, so product and version
// together span three levels below the company key.
constexpr char16_t kPcProduct[] = u"Wendar Professional\\Route";
constexpr char16_t kPcVersion[] = u"1.5";
constexpr char16_t kDeviceProduct[] = u"Wendar\\Route";
constexpr char16_t kDeviceVersion[] = u"2.1";

/// Road classes 1-7 are stored as "Speed1".."Speed7", classes 8-14 as "Speed11".."Speed17".
std::u16string speedName(int roadClass) {
    const std::string digits = std::to_string(roadClass <= 7 ? roadClass : roadClass + 3);
    // Decimal digits are plain ASCII, so widening them one by one gives valid UTF-16.
    return u"Speed" + std::u16string(digits.begin(), digits.end());
}

// Reads into a temporary, so value changes only on success and the caller's default survives a
// missing entry. The cast brings negative numbers back: -1 is stored as 4294967295 and reads as -1
// again.
bool readInt(CPSettingsLoader& loader, std::int32_t& value, const char16_t* name) {
    std::uint32_t read = 0;
    if (base::failed(loader.readDWord(read, name))) return false;
    value = static_cast<std::int32_t>(read);
    return true;
}

/// A cost stored in hundredths; the fallback applies when it is missing, if given.
void readHundredths(CPSettingsLoader& loader, float& value, const char16_t* name, const float* fallback) {
    std::uint32_t read = 0;
    if (base::succeeded(loader.readDWord(read, name))) {
        // A stored 1250 becomes 12.5; hundredths() is the inverse used by save.
        value = static_cast<float>(read) / 100.0f;
    } else if (fallback) {
        value = *fallback;
    }
}

/// Distances stored as whole numbers; a zero keeps the value.
void readNonZero(CPSettingsLoader& loader, float& value, const char16_t* name) {
    std::uint32_t read = 0;
    // A missing entry and a stored zero are treated alike, so zero cannot be set through these
    // settings.
    if (base::succeeded(loader.readDWord(read, name)) && read != 0) value = static_cast<float>(read);
}

bool readFloat(CPSettingsLoader& loader, float& value, const char16_t* name) {
    return base::succeeded(loader.readFloat(value, name));
}

// The limits apply only to a value that was really read; a default is not checked against them.
void clampRead(CPSettingsLoader& loader, float& value, const char16_t* name, float low, float high) {
    if (readFloat(loader, value, name)) value = std::clamp(value, low, high);
}

// Like clampRead but without an upper limit.
void lowerBoundRead(CPSettingsLoader& loader, float& value, const char16_t* name, float low) {
    if (readFloat(loader, value, name)) value = std::max(value, low);
}

// Adding a half before the cast cuts off the fraction rounds to the nearest hundredth: 12.34 may
// come out as 1233.9999 and still gives 1234. The value must not be negative, because the target
// type is unsigned.
std::uint32_t hundredths(float value) { return static_cast<std::uint32_t>(value * 100.0f + 0.5f); }

}  // namespace

// Product and version have to be set here, before load or save builds the key path from them.
CPRouteCalculatorAppConfig::CPRouteCalculatorAppConfig() {
    const bool device = kernel::flavour().kind == kernel::FlavourKind::device;
    setProductName(device ? kDeviceProduct : kPcProduct);
    setVersion(device ? kDeviceVersion : kPcVersion);
    // Gates the warning block in load and in save alike, so a device process neither reads nor
    // writes those names.
    m_hasWarningValues = !device;
    // These texts stay in place when the stored strings are missing; the header leaves the three
    // slots without a value.
    m_poiInformation[0] = base::CPString(u"PRO_TOURING_ANNOUNCEMENTS");
    m_poiInformation[1] = base::CPString(u"APP_NONE");
    m_poiInformation[2] = base::CPString(u"APP_NONE");
}

std::u16string CPRouteCalculatorAppConfig::getRouteKeyPath() const {
    // For a device process this gives the company key followed by \Wendar\Route\2.1.
    return std::u16string(kernel::kCompanyKey) + u"\\" + getProductName() + u"\\" + getVersion();
}

// Fails with E_FAIL before any member changes if the key cannot be opened. After that, missing
// numbers are not reported; they keep the member's current value unless a fallback is named below.
// That value is the header default only on a fresh object, so a second load keeps what the first
// one set.
HRESULT CPRouteCalculatorAppConfig::load() {
    CPSettingsLoader loader;
    const std::u16string path = getRouteKeyPath();
    if (base::failed(openUserKey(loader, path.c_str()))) return E_FAIL;
    for (int c = 1; c <= 14; ++c) readInt(loader, m_speeds[c], speedName(c).c_str());
    // The flags of all 16 classes sit in one block of 64 bytes, unlike the speeds, which are
    // stored one by one for classes 1 to 14. Reading into a local buffer leaves m_classFlags alone
    // when the read fails.
    std::uint8_t flags[kRoadClassCount * 4];
    if (base::succeeded(loader.readBinary(flags, u"IfSpeeds", sizeof flags))) {
        for (int c = 0; c < kRoadClassCount; ++c) {
            // Four bytes per class, lowest first, whatever the byte order of the machine: 2, 1, 0,
            // 0 gives 258. The top byte is widened to unsigned before its shift, so a set high bit
            // does not overflow a signed int.
            m_classFlags[c] = static_cast<std::int32_t>(flags[4 * c] | flags[4 * c + 1] << 8 | flags[4 * c + 2] << 16 |
                                                        static_cast<std::uint32_t>(flags[4 * c + 3]) << 24);
        }
    }
    // Both consumptions return to these figures whenever their entry is missing, even if the
    // member held something else; the two prices below pass no fallback and keep what they have.
    const float city = 10.0f;
    const float outCity = 8.0f;
    readHundredths(loader, m_fuelConsumptionCity, u"FuelConsumptCity", &city);
    readHundredths(loader, m_fuelConsumptionOutCity, u"FuelConsumptOutCity", &outCity);
    readHundredths(loader, m_fuelPrice, u"FuelPrice", nullptr);
    readHundredths(loader, m_tollRoadPrice, u"TollRoadPrice", nullptr);
    readInt(loader, m_useTollRoads, u"UseTollRoads");
    readInt(loader, m_optimizationType, u"OptimizationType");
    HRESULT answer = S_OK;
    if (m_hasWarningValues) {
        // A missing switch turns the warning on, regardless of the member's earlier value.
        if (!readInt(loader, m_useVoiceWarnings, u"UseVoiceWarnings")) m_useVoiceWarnings = 1;
        if (!readInt(loader, m_useGraphicWarnings, u"UseGraphicWarnings")) m_useGraphicWarnings = 1;
        const char16_t* categories[3] = {u"POIWarningCat1", u"POIWarningCat2", u"POIWarningCat3"};
        for (int i = 0; i < 3; ++i) {
            std::int32_t value = 0;
            if (readInt(loader, value, categories[i])) {
                // Only the low 16 bits are kept, so a stored 65537 would become category 1.
                m_poiWarningCategories[i] = static_cast<std::uint16_t>(value);
            } else if (i == 0) {
                // Just the first category has a fallback; the other two keep their value, which
                // starts at 0.
                m_poiWarningCategories[0] = 1;
            }
        }
        readInt(loader, m_repeatInformation, u"RepeatInformation");
        readInt(loader, m_distToRoute, u"DistToRoute");
        readInt(loader, m_distToActivate, u"DistToActivate");
        base::ignoreResult(loader.readString(m_poiInformation[0], u"POIInformationFC1"),
                           "a value that is missing keeps its default");
        base::ignoreResult(loader.readString(m_poiInformation[1], u"POIInformationFC2"),
                           "a value that is missing keeps its default");
        // The result of this read becomes the result of load, while those of the two strings above
        // are dropped on purpose.
        answer = loader.readString(m_poiInformation[2], u"POIInformationFC3");
    }
    readNonZero(loader, m_firstFastRecalcDist, u"FirstFastRecalcDist");
    readInt(loader, m_maxFastRecalcCount, u"MaxFastRecalcCnt");
    readNonZero(loader, m_resetFastRecalcCountDist, u"ResetFastRecalcCntDist");
    readNonZero(loader, m_fullRecalcDist, u"FullRecalcDist");
    readInt(loader, m_ignoreTrafficRestrictions, u"IgnoreTrafficRestrictions");
    // A stored 1.7 is taken as 1.0 and a negative number as 0.
    clampRead(loader, m_optimalRouteSpeedFactor, u"OptimalRouteSpeedFactor", 0.0f, 1.0f);
    clampRead(loader, m_optimizationPrecision, u"OptimizationPrecision", 0.0f, 1.0f);
    readInt(loader, m_bannerAppearTime, u"BannerAppearTime");
    readInt(loader, m_bannerDisplayDuration, u"BannerDisplayDuration");
    readInt(loader, m_bannerMaxProgress, u"BannerMaxProgress");
    readInt(loader, m_bannerMinRouteLength, u"BannerMinRouteLength");
    readInt(loader, m_useIntStopsFromSearch, u"UseIntStopsFromSearch");
    readInt(loader, m_useIntStopsFromMap, u"UseIntStopsFromMap");
    lowerBoundRead(loader, m_waypointReachDist, u"WaypointReachDist", 1.0f);
    lowerBoundRead(loader, m_stopReachDist, u"StopReachDist", 1.0f);
    // The lower limit is 0.1 here, not 0, so a stored factor cannot switch the preference off
    // entirely.
    clampRead(loader, m_recalcPreferenceFactor, u"RecalcPreferenceFactor", 0.1f, 1.0f);
    lowerBoundRead(loader, m_turnaroundPenalty, u"TurnaroundPenalty", 0.0f);
    readFloat(loader, m_pullToRouteDist, u"PullToRouteDist");
    readFloat(loader, m_pullToRoadsDist, u"PullToRoadsDist");
    lowerBoundRead(loader, m_recalcDist, u"RecalcDist", 1.0f);
    // The range is tested only after a successful read. Modes 0 to 2 pass; a stored 3 falls back
    // to 1.
    if (readInt(loader, m_startNavMode, u"StartNavMode") && (m_startNavMode < 0 || m_startNavMode > 2))
        m_startNavMode = kDefaultStartNavMode;
    clampRead(loader, m_bicyclePathPreferenceFactor, u"BicyclePathPreferenceFactor", 0.0f, 1.0f);
    base::ignoreResult(loader.closeSettings(false), "nothing was written, so closing loses nothing");
    return answer;
}

// Mirrors load name by name. An unopened key gives E_FAIL with nothing written.
HRESULT CPRouteCalculatorAppConfig::save() {
    CPSettingsLoader loader;
    const std::u16string path = getRouteKeyPath();
    if (base::failed(openUserKey(loader, path.c_str()))) return E_FAIL;
    // Every value is written even after one fails; the save answers the first failure.
    HRESULT answer = S_OK;
    const auto keep = [&answer](HRESULT hr) { answer = base::firstFailure(answer, hr); };
    // Taking 64 bits lets signed, unsigned and 16-bit members share one helper without loss; the
    // cast then keeps the low 32 bits, which readInt turns back into the same signed number.
    const auto put = [&](std::int64_t value, const char16_t* name) {
        keep(loader.writeDWord(static_cast<std::uint32_t>(value), name));
    };
    for (int c = 1; c <= 14; ++c) put(m_speeds[c], speedName(c).c_str());
    std::uint8_t flags[kRoadClassCount * 4];
    for (int c = 0; c < kRoadClassCount; ++c) {
        const auto v = static_cast<std::uint32_t>(m_classFlags[c]);
        // Lowest byte first, the order in which load puts them together again.
        for (int b = 0; b < 4; ++b) flags[4 * c + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    keep(loader.writeBinary(flags, u"IfSpeeds", sizeof flags));
    put(hundredths(m_fuelConsumptionCity), u"FuelConsumptCity");
    put(hundredths(m_fuelConsumptionOutCity), u"FuelConsumptOutCity");
    put(hundredths(m_fuelPrice), u"FuelPrice");
    put(hundredths(m_tollRoadPrice), u"TollRoadPrice");
    put(m_useTollRoads, u"UseTollRoads");
    put(m_optimizationType, u"OptimizationType");
    if (m_hasWarningValues) {
        put(m_useVoiceWarnings, u"UseVoiceWarnings");
        put(m_useGraphicWarnings, u"UseGraphicWarnings");
        put(m_poiWarningCategories[0], u"POIWarningCat1");
        put(m_poiWarningCategories[1], u"POIWarningCat2");
        put(m_poiWarningCategories[2], u"POIWarningCat3");
        put(m_repeatInformation, u"RepeatInformation");
        put(m_distToRoute, u"DistToRoute");
        put(m_distToActivate, u"DistToActivate");
        keep(loader.writeString(m_poiInformation[0].getTextPtr(), u"POIInformationFC1"));
        keep(loader.writeString(m_poiInformation[1].getTextPtr(), u"POIInformationFC2"));
        keep(loader.writeString(m_poiInformation[2].getTextPtr(), u"POIInformationFC3"));
    }
    // The cast drops the fraction, so 4000.7 is stored as 4000. A distance below 1 is stored as 0,
    // which load reads as "keep the current value".
    put(static_cast<std::int64_t>(m_firstFastRecalcDist), u"FirstFastRecalcDist");
    put(m_maxFastRecalcCount, u"MaxFastRecalcCnt");
    put(static_cast<std::int64_t>(m_resetFastRecalcCountDist), u"ResetFastRecalcCntDist");
    put(static_cast<std::int64_t>(m_fullRecalcDist), u"FullRecalcDist");
    put(m_ignoreTrafficRestrictions, u"IgnoreTrafficRestrictions");
    keep(loader.writeFloat(m_optimalRouteSpeedFactor, u"OptimalRouteSpeedFactor"));
    keep(loader.writeFloat(m_optimizationPrecision, u"OptimizationPrecision"));
    put(m_bannerAppearTime, u"BannerAppearTime");
    put(m_bannerDisplayDuration, u"BannerDisplayDuration");
    put(m_bannerMaxProgress, u"BannerMaxProgress");
    put(m_bannerMinRouteLength, u"BannerMinRouteLength");
    put(m_useIntStopsFromSearch, u"UseIntStopsFromSearch");
    put(m_useIntStopsFromMap, u"UseIntStopsFromMap");
    keep(loader.writeFloat(m_waypointReachDist, u"WaypointReachDist"));
    keep(loader.writeFloat(m_stopReachDist, u"StopReachDist"));
    keep(loader.writeFloat(m_recalcPreferenceFactor, u"RecalcPreferenceFactor"));
    keep(loader.writeFloat(m_turnaroundPenalty, u"TurnaroundPenalty"));
    keep(loader.writeFloat(m_pullToRouteDist, u"PullToRouteDist"));
    keep(loader.writeFloat(m_pullToRoadsDist, u"PullToRoadsDist"));
    keep(loader.writeFloat(m_recalcDist, u"RecalcDist"));
    // Written without a range test; load is where a mode outside 0 to 2 is replaced.
    put(m_startNavMode, u"StartNavMode");
    keep(loader.writeFloat(m_bicyclePathPreferenceFactor, u"BicyclePathPreferenceFactor"));
    // Closing comes last and its result counts too, so a failure here is returned when all the
    // writes before it succeeded.
    keep(loader.closeSettings(true));
    return answer;
}

}  // namespace routing
