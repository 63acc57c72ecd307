/*
 * Turns the fields of the record into the dashboard's texts and adds the two values that depend on
 * live services, the signal level and the description of the position. The texts are built on
 * demand from the record, but trip distance, coordinates and clock times are read from the GPS
 * state or the system clock at the moment of the call, so a copied record does not freeze them.
 * Distances share one path: a unit and precision are chosen first, then printed. Street and place
 * texts prefer the next manoeuvre while the map page navigates and otherwise fall back on what the
 * geocoder found for the last described position.
 */
#include "device/app/navigation_info.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "device/app/navigation_controller.h"
#include "device/services/gps_manager.h"
#include "features/anty_geocoder.h"
#include "platform/os/clock.h"
#include "routing/directions/direction.h"

namespace device {

namespace {

constexpr int kNameCapacity = 256;

/// A distance ready for printing: the value in its unit and how to print it.
struct SPDistanceUnit {
    // Kilometres or whole metres, as the flag below tells; the number is already scaled, so
    // printing does no further conversion.
    float value = 0.0f;
    bool kilometres = false;
    /// Decimals of kilometres; the field width of metres.
    int digits = 0;
};

// Kilometres above 999 m, with a decimal up to 9999 m; whole metres padded to the width of the range's largest.
SPDistanceUnit chooseDistanceUnit(float metres) {
    // The bounds are tested on the unrounded metres: 1234 m becomes 1.234 with one decimal and
    // prints as 1.2km, while 999.5 m already counts as kilometres and prints as 1.0km.
    if (metres > 9999.0f) return {metres * 0.001f, true, 0};
    if (metres > 999.0f) return {metres * 0.001f, true, 1};
    // Cutting the fraction off keeps the printing from rounding up: 57.8 m shows as 57m.
    const float whole = std::trunc(metres);
    if (metres > 99.0f) return {whole, false, 3};
    if (metres > 9.9f) return {whole, false, 2};
    return {whole, false, 1};
}

// Formats twice, because the precision is only known at run time: the first pass writes the
// pattern, such as %.1f for one decimal of kilometres or %3.0f for three places of metres, and the
// second prints the value with it.
base::CPString printDistance(const SPDistanceUnit& unit) {
    base::CPString format;
    if (unit.kilometres)
        format.format(u"%%.%df", unit.digits);
    else
        format.format(u"%%%d.%df", unit.digits, 0);
    base::CPString text;
    text.format(format.getTextPtr(), static_cast<double>(unit.value));
    text += unit.kilometres ? u"km" : u"m";
    return text;
}

CPGPSInfo& gps() { return CPGPSManager::getInstance().getInfo(); }

base::CPString clockText(int hour, int minute) {
    base::CPString text;
    text.format(u"%02d:%02d", hour, minute);
    return text;
}

/// "N 47°09'12"": whole degrees, whole minutes and the rest in seconds (59.6 s prints as 60).
base::CPString dmsText(double degrees, char16_t positive, char16_t negative) {
    // The sign is carried by the letter alone, so the parts are cut from the absolute value and
    // come out the same on both sides of zero. For 47.1533 the whole degrees are 47, the rest
    // gives 9.198 minutes, and .198 of a minute gives 11.88, printed as 12 seconds.
    const double absolute = std::fabs(degrees);
    const int whole = static_cast<int>(absolute);
    const double minutes = (absolute - whole) * 60.0;
    const int wholeMinutes = static_cast<int>(minutes);
    const double seconds = (minutes - wholeMinutes) * 60.0;
    base::CPString text;
    text.format(u"%c %02d\u00B0%02d'%.0f\"", degrees >= 0.0 ? positive : negative, whole, wholeMinutes, seconds);
    return text;
}

}  // namespace

void SPNavigationInfo::updateSignalLevel() {
    const int used = gps().getSatellitesUsed();
    signalLevel = used >= 0 && used <= 2 ? 1 : used == 3 ? 2 : used >= 4 && used <= 6 ? 3 : 4;
}

void SPNavigationInfo::updatePositionDescription(float x, float y) {
    // Exact comparison is enough to skip the search while the same position is reported again. A
    // fresh record holds 0, 0 with kind 0, so that one point counts as described already.
    if (x == describedX && y == describedY) return;
    describedX = x;
    describedY = y;
    // Made on first use, so a record that never describes a position costs no geocoder; if none
    // can be made, the kind stays 0 and the next new position tries again.
    if (!geocoder) geocoder.reset(features::newAntyGeocoder());
    descriptionKind = geocoder ? geocoder->geocode(static_cast<int>(x), static_cast<int>(y), 1, 0, 0) : 0;
}

base::CPString SPNavigationInfo::formatDistanceToDestination() const {
    return printDistance(chooseDistanceUnit(remainingDistance));
}

base::CPString SPNavigationInfo::formatDistanceToManoeuvre() const {
    base::CPString text;
    if (calculating) {
        // The per cent is negative from the start of a calculation until its first progress
        // report, and the text is empty for that time.
        if (recalculationPercent >= 0) text.format(u"%d %%", recalculationPercent);
        return text;
    }
    if (offRoute) return text;
    SPDistanceUnit unit = chooseDistanceUnit(distanceToNextManoeuvre);
    // Near a manoeuvre the metres go in steps of 10, after the width was chosen: 995 m shows as 1000m.
    if (!unit.kilometres && unit.value > 10.0f) unit.value = std::floor(unit.value / 10.0f + 0.5f) * 10.0f;
    return printDistance(unit);
}

base::CPString SPNavigationInfo::formatTripDistance() const {
    float trip = 0.0f;
    gps().getTripDistance(trip);
    return printDistance(chooseDistanceUnit(trip));
}

base::CPString SPNavigationInfo::formatSpeed(bool* exceeded) const {
    // The unrounded speed is compared: 50.4 at a limit of 50 counts as exceeded although the text
    // reads 50km/h.
    if (exceeded) *exceeded = speed > static_cast<float>(speedLimit);
    base::CPString text;
    text.format(u"%.0fkm/h", static_cast<double>(speed));
    return text;
}

base::CPString SPNavigationInfo::formatMaxSpeed() const {
    base::CPString text;
    text.format(u"%.0f km/h", static_cast<double>(maximumSpeed));
    return text;
}

base::CPString SPNavigationInfo::formatTimeToDestination() const {
    // Whole divisions drop the seconds: 3725 s gives 1 hour and 62 - 60 = 2 minutes, shown as 1h
    // 02m, and anything under a minute shows as 0min.
    const int hours = timeToDestination / 3600;
    const int minutes = timeToDestination / 60 - hours * 60;
    base::CPString text;
    if (hours > 0)
        text.format(hours < 10 ? u"%1dh %02dm" : u"%2dh %02dm", hours, minutes);
    else
        text.format(minutes < 10 ? u"%1dmin" : u"%2dmin", minutes);
    return text;
}

base::CPString SPNavigationInfo::formatArrivalTime() const {
    const platform::SystemTime now = platform::localTime();
    const int t = timeToDestination;
    // Seconds are added first for their carry, then minutes, then hours. At 14:50:40 with 4230 s
    // to go, the carry is 1, the minutes come to 1 + 70 - 60 + 50 = 61, and the hour to 14 + 1 + 1
    // = 16, giving 16:01. The remainder by 24 takes the hour past midnight.
    const int carry = (now.second + t % 60) / 60;
    const int minutes = carry + t / 60 - (t / 3600) * 60 + now.minute;
    const int hour = (now.hour + t / 3600 + minutes / 60) % 24;
    return clockText(hour, minutes % 60);
}

base::CPString SPNavigationInfo::formatClock() const {
    const platform::SystemTime now = platform::localTime();
    return clockText(now.hour, now.minute);
}

base::CPString SPNavigationInfo::formatLatitude() const {
    if (!gps().isFixValid()) return {};
    return dmsText(gps().getLatitude(), u'N', u'S');
}

base::CPString SPNavigationInfo::formatLongitude() const {
    if (!gps().isFixValid()) return {};
    return dmsText(gps().getLongitude(), u'E', u'W');
}

namespace {

/// The next manoeuvre's direction while the map page navigates; null otherwise.
directions::CPDirection* manoeuvreShown(const SPNavigationInfo& info) {
    if (!CPNavigationController::isNavigatingNow() || !info.directionList || info.nextManoeuvreIndex < 0)
        return nullptr;
    // The list travels as an untyped pointer, so whoever fills it must store the address of
    // exactly such a vector; the provider points it at the elements of its own route. The index is
    // checked against the present size because the list can be replaced after the index was set.
    const auto& items = *static_cast<const std::vector<directions::CPDirection*>*>(info.directionList);
    return info.nextManoeuvreIndex < static_cast<int>(items.size()) ? items[info.nextManoeuvreIndex] : nullptr;
}

}  // namespace

base::CPString SPNavigationInfo::formatStreetText() const {
    if (calculating) return base::CPString(message.c_str());
    base::CPString text;
    if (directions::CPDirection* next = manoeuvreShown(*this)) {
        char16_t name[kNameCapacity] = {};
        base::ignoreResult(next->getRoadName(name, kNameCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        text = name;
    } else if (geocoder && descriptionKind == 1) {
        text = geocoder->getFoundStreet();
        text += u" ";
        text += geocoder->getFoundHouseNumber();
    } else if (geocoder && descriptionKind == 2) {
        text = geocoder->getFoundStreet();
    }
    // The warning follows whatever text was found, separated by a comma, or stands alone in its
    // brackets. The provider leaves the name empty during navigation.
    if (!warningName.empty()) {
        text += text.isEmpty() ? u"[" : u", [";
        text += warningName.c_str();
        text += u"]";
    }
    return text;
}

base::CPString SPNavigationInfo::formatPlaceText() const {
    if (calculating) return {};
    if (directions::CPDirection* next = manoeuvreShown(*this)) {
        char16_t name[kNameCapacity] = {};
        base::ignoreResult(next->getSettlementName(name, kNameCapacity),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        return base::CPString(name);
    }
    // Any description but 0 may name the settlement, whereas the street text needs kind 1 or 2, so
    // a place can be shown without a street.
    if (geocoder && descriptionKind != 0) return geocoder->getSettlementName();
    return {};
}

}  // namespace device
