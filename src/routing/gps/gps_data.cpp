/*
 * Turns NMEA sentences into a position, speed, course and satellite table. parseSentence stores
 * the received fields, flags what the sentence vouches for, and for position and velocity
 * sentences calls update, which converts the position to map units, copies received texts to the
 * accepted set only when fixValid agrees, and runs the result through the matcher. Many getters
 * can therefore answer from either the received or the accepted values. One re-entrant lock covers
 * all fix objects, while a separate mutex guards the single shared object that getGPSData makes on
 * demand.
 */
#include "routing/gps/gps_data.h"

#include "base/coords/coord_converter.h"
#include "data/object_cache.h"
#include "platform/os/clock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>

namespace routing {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using base::SPDPoint;

DATA_DEFINE_INTERFACE_CLASS(CPGPSData, CPGPSDataClass, data::CPPoint::CPPointClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryGPSDataImplementation, CPMemoryGPSDataImplementationClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)

namespace {

/// The one lock of all fix objects; re-entrant, since the intake calls the getters.
std::recursive_mutex& fixLock() {
    // Allocated on first use and never deleted, so the lock can still be taken while other static
    // objects are destroyed at exit.
    static std::recursive_mutex* const lock = new std::recursive_mutex();
    return *lock;
}
using Guard = std::lock_guard<std::recursive_mutex>;

// Atomic because its static accessors do not take the fix lock.
std::atomic<int> g_classValue{0};
// The GSV group in progress: its message count and the last message taken.
int g_gsvTotal = 0;
int g_gsvCounter = 0;

// Guards only the pointer to the shared object; the object's own data is under fixLock.
std::mutex g_holderLock;
CPSmartPtr<data::CPObject>* g_holder = nullptr;

// Degrees closer to zero than this count as no coordinate, which is what an empty text yields
// through splitDM.
constexpr double kNoCoordinate = 1e-10;
constexpr float kKnotsToKmh = 1.852f;
constexpr float kKmhToKnots = 0.54f;
// A speed text at or below this counts as not reported, and the text in the other unit is used
// instead.
constexpr float kMinimumSpeed = 0.001f;
// In km/h; getHeadingChecked does not vouch for the matched heading at or below this speed.
constexpr double kMovingSpeed = 5.0;

// A null text empties the slot, and a longer one is cut to kGpsTextSize - 1 characters. The slot
// must hold kGpsTextSize bytes.
void copyText(char* slot, const char* text) {
    const std::size_t n = text ? std::min<std::size_t>(std::strlen(text), kGpsTextSize - 1) : 0;
    // memmove allows text to overlap the slot; when both are the same pointer only the terminator
    // is written.
    if (n != 0 && slot != text) std::memmove(slot, text, n);
    slot[n] = 0;
}

// Copies the whole slot whatever the text length, so out must have room for kGpsTextSize bytes. A
// null out is ignored.
void giveText(char* out, const char* slot) {
    if (out) std::memcpy(out, slot, kGpsTextSize);
}

/// Degrees and minutes of a ddmm.mmmm (or dddmm.mmmm) text.
void splitDM(const char* text, std::size_t degreeDigits, int* degrees, double* minutes) {
    // Zero-filled, so up to three degree digits leave a terminator for atoi. The text 4807.038
    // with two digits gives head 48 and minutes 7.038; an empty text gives 0 and 0.0.
    char head[4] = {};
    const std::size_t length = std::strlen(text);
    std::memcpy(head, text, std::min(length, degreeDigits));
    if (degrees) *degrees = std::atoi(head);
    if (minutes) *minutes = length > degreeDigits ? readDecimal(text + degreeDigits) : 0.0;
}

// strchr also finds the terminator of the set, so without the test for 0 an absent character would
// count as a match.
bool isCharIn(int c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }

}  // namespace

const data::CPObjectClass* CPGPSData::getClass() { return &CPGPSDataClass::instance(); }
int CPGPSData::getClassValue() { return g_classValue.load(); }
void CPGPSData::setClassValue(int value) { g_classValue.store(value); }

CPMemoryGPSDataImplementation::CPMemoryGPSDataImplementation() {
    base::ignoreResult(data::getObjectCache(&m_pObjects), "the cache manager is made on first use and always answered");
    // The matcher must exist before reset runs, because reset calls it.
    m_matcher = std::make_unique<CPGPSMM_HeadingAndSpeed>();
    reset(false);
}

CPMemoryGPSDataImplementation::~CPMemoryGPSDataImplementation() = default;

const data::CPObjectImplementationClass* CPMemoryGPSDataImplementation::getImplementationClass() {
    return &CPMemoryGPSDataImplementationClass::instance();
}

HRESULT CPMemoryGPSDataImplementation::queryInterface(std::uint16_t classId, void** out) {
    // The cast gives the address of the requested base, which a void pointer could not correct
    // later. No reference is added, and *out is left alone for other ids.
    if (classId == data::kClassSpatialObject) {
        *out = static_cast<data::CPSpatialObject*>(this);
        return S_OK;
    }
    if (classId == data::kClassMemoryObjectImplementation) {
        *out = static_cast<data::CPMemoryObjectImplementation*>(this);
        return S_OK;
    }
    return E_FAIL;
}

geometry::CPGeometry* CPMemoryGPSDataImplementation::getGeometry() { return getPointGeometry(); }

// Builds the point from the accepted latitude and longitude on each call. It returns the object's
// own member, which the next call overwrites.
geometry::CPPointGeometry* CPMemoryGPSDataImplementation::getPointGeometry() {
    Guard guard(fixLock());
    SPDPoint geo;
    getGeoPosition(&geo, true);
    // Degrees are scaled by 1e7, with longitude as x and latitude as y: 11.5 degrees becomes
    // 115000000. The extreme, 180 degrees, gives 1800000000, which still fits a 32-bit int.
    base::ignoreResult(m_point.setX(static_cast<int>(geo.x * 1e7)), "a setter of a plain value, which cannot fail");
    base::ignoreResult(m_point.setY(static_cast<int>(geo.y * 1e7)), "a setter of a plain value, which cannot fail");
    return &m_point;
}

HRESULT CPMemoryGPSDataImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    return getPointGeometry()->getBounds(min, max);
}

HRESULT CPMemoryGPSDataImplementation::forwardGeometryQuery(const geometry::CPPointGeometry* a,
                                                            geometry::CPPointGeometry* b) {
    return getPointGeometry()->getNearestPoint(a, b);
}

HRESULT CPMemoryGPSDataImplementation::getPoint(geometry::CPPOINT* out) {
    Guard guard(fixLock());
    if (!out) return E_FAIL;
    *out = *m_point.getPoint();
    return S_OK;
}

int CPMemoryGPSDataImplementation::getSatellitesUsed() {
    Guard guard(fixLock());
    return m_satellitesUsed;
}

int CPMemoryGPSDataImplementation::getFixQuality() {
    Guard guard(fixLock());
    return m_fixQuality;
}

void CPMemoryGPSDataImplementation::getCourseText(char* out) {
    Guard guard(fixLock());
    giveText(out, m_validTrueCourse);
}

void CPMemoryGPSDataImplementation::getMagneticCourseText(char* out) {
    Guard guard(fixLock());
    giveText(out, m_validMagneticCourse);
}

// Prefers the accepted true course and falls back to the magnetic one only when the true text is
// empty. Expects the caller to hold the lock and returns degrees from 0 up to but not including
// 360.
double CPMemoryGPSDataImplementation::readCourse() const {
    const char* text = m_validTrueCourse[0] ? m_validTrueCourse : m_validMagneticCourse;
    // fmod keeps the sign, so 725 gives 5 but -10 stays -10 until 360 is added, making 350.
    double course = std::fmod(readDecimal(text), 360.0);
    if (course < 0.0) course += 360.0;
    // Adding 360 to a tiny negative remainder can round to exactly 360, which must become 0 to
    // stay in range.
    if (course >= 360.0) course = 0.0;
    return course;
}

double CPMemoryGPSDataImplementation::getCourse() {
    Guard guard(fixLock());
    return readCourse();
}

// Uses the accepted km/h text if it holds a real speed, otherwise converts the knots text: 10
// knots gives 18.52. Expects the caller to hold the lock.
double CPMemoryGPSDataImplementation::readSpeedKmh() const {
    const double kmh = readDecimal(m_validSpeedKmh);
    if (kmh > kMinimumSpeed) return kmh;
    return readDecimal(m_validSpeedKnots) * static_cast<double>(kKnotsToKmh);
}

double CPMemoryGPSDataImplementation::getSpeedKmh() {
    Guard guard(fixLock());
    return readSpeedKmh();
}

void CPMemoryGPSDataImplementation::getSpeedKmhText(char* out) {
    Guard guard(fixLock());
    giveText(out, m_validSpeedKmh);
}

// Mirrors readSpeedKmh with the units swapped: without a knots value, 100 km/h gives 54 knots.
double CPMemoryGPSDataImplementation::getSpeedKnots() {
    Guard guard(fixLock());
    const double knots = readDecimal(m_validSpeedKnots);
    if (knots > kMinimumSpeed) return knots;
    return readDecimal(m_validSpeedKmh) * static_cast<double>(kKmhToKnots);
}

void CPMemoryGPSDataImplementation::getSpeedKnotsText(char* out) {
    Guard guard(fixLock());
    giveText(out, m_validSpeedKnots);
}

// valid chooses the accepted text, otherwise the last received one. Latitude has two degree
// digits, longitude three, and the hemisphere is not applied here.
void CPMemoryGPSDataImplementation::getLatitudeDM(int* degrees, double* minutes, bool valid) {
    Guard guard(fixLock());
    splitDM(valid ? m_validLatitude : m_latitude, 2, degrees, minutes);
}

// Signed degrees, negative for S. The text 4807.038 with N gives 48 + 7.038 / 60 = 48.1173.
// getLatitudeDM takes the lock again, which only works because it is re-entrant.
double CPMemoryGPSDataImplementation::getLatitude(bool valid) {
    Guard guard(fixLock());
    int degrees = 0;
    double minutes = 0.0;
    getLatitudeDM(&degrees, &minutes, valid);
    const double value = degrees + minutes / 60.0;
    return (valid ? m_validNorthSouth : m_northSouth) == 'S' ? -value : value;
}

void CPMemoryGPSDataImplementation::getLatitudeDMS(int* degrees, int* minutes, double* seconds, bool valid) {
    double m = 0.0;
    getLatitudeDM(degrees, &m, valid);
    // Rounding to float lifts a value just under a whole minute: 29.9999999 becomes 30, giving 30
    // minutes and 0 seconds rather than 29 minutes and nearly 60 seconds.
    const double cut = static_cast<float>(m);
    const double whole = std::floor(cut);
    if (minutes) *minutes = static_cast<int>(whole);
    if (seconds) *seconds = (cut - whole) * 60.0;
}

void CPMemoryGPSDataImplementation::getLatitudeText(char* out, bool valid) {
    Guard guard(fixLock());
    giveText(out, valid ? m_validLatitude : m_latitude);
}

char CPMemoryGPSDataImplementation::getLatitudeHemisphere(bool valid) {
    Guard guard(fixLock());
    return valid ? m_validNorthSouth : m_northSouth;
}

void CPMemoryGPSDataImplementation::getLongitudeDM(int* degrees, double* minutes, bool valid) {
    Guard guard(fixLock());
    splitDM(valid ? m_validLongitude : m_longitude, 3, degrees, minutes);
}

// Signed degrees, negative for W. The text 01131.000 with E gives 11 + 31 / 60, about 11.5167.
double CPMemoryGPSDataImplementation::getLongitude(bool valid) {
    Guard guard(fixLock());
    int degrees = 0;
    double minutes = 0.0;
    getLongitudeDM(&degrees, &minutes, valid);
    const double value = degrees + minutes / 60.0;
    return (valid ? m_validEastWest : m_eastWest) == 'W' ? -value : value;
}

void CPMemoryGPSDataImplementation::getLongitudeDMS(int* degrees, int* minutes, double* seconds, bool valid) {
    double m = 0.0;
    getLongitudeDM(degrees, &m, valid);
    const double whole = std::floor(m);
    if (minutes) *minutes = static_cast<int>(whole);
    if (seconds) *seconds = (m - whole) * 60.0;
}

void CPMemoryGPSDataImplementation::getLongitudeText(char* out, bool valid) {
    Guard guard(fixLock());
    giveText(out, valid ? m_validLongitude : m_longitude);
}

char CPMemoryGPSDataImplementation::getLongitudeHemisphere(bool valid) {
    Guard guard(fixLock());
    return valid ? m_validEastWest : m_eastWest;
}

double CPMemoryGPSDataImplementation::getAltitude(bool valid) {
    Guard guard(fixLock());
    return readDecimal(valid ? m_validAltitude : m_altitude);
}

void CPMemoryGPSDataImplementation::getAltitudeText(char* out, bool valid) {
    Guard guard(fixLock());
    giveText(out, valid ? m_validAltitude : m_altitude);
}

void CPMemoryGPSDataImplementation::getDateText(char* out) {
    Guard guard(fixLock());
    giveText(out, m_date);
}

// The time last received by GLL or RMC, whether or not that fix was accepted; getValidTimeText
// gives the one copied by update.
void CPMemoryGPSDataImplementation::getTimeText(char* out) {
    Guard guard(fixLock());
    giveText(out, m_utcTime);
}

void CPMemoryGPSDataImplementation::getValidTimeText(char* out) {
    Guard guard(fixLock());
    giveText(out, m_validUtcTime);
}

int CPMemoryGPSDataImplementation::getFixType() {
    Guard guard(fixLock());
    return m_fixType;
}

int CPMemoryGPSDataImplementation::getModeIndicator() {
    Guard guard(fixLock());
    return m_modeIndicator;
}

int CPMemoryGPSDataImplementation::getSelectionMode() {
    Guard guard(fixLock());
    return m_selectionMode;
}

int CPMemoryGPSDataImplementation::getStatus() {
    Guard guard(fixLock());
    return m_status;
}

// Folds receiver state and fix type into one code. States above 4 give 0, state 3 gives 2, and any
// other state except 2 gives 1; only state 2 goes on to the fix type.
int CPMemoryGPSDataImplementation::getStatusCode() {
    Guard guard(fixLock());
    if (m_receiverState > 4) return 0;
    if (m_receiverState == 3) return 2;
    if (m_receiverState != 2) return 1;
    switch (m_fixType) {
    case 1:
        // Fix type 1 can still come with a valid fix, because fixValid judges by the last sentence
        // and not always by the type. This call also clears the valid map position when the fix is
        // not valid.
        return fixValid(nullptr) ? 5 : 6;
    case 2:
        return 3;
    case 3:
        return 4;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- sentence intake

void CPMemoryGPSDataImplementation::parseSentence(CPNMEAMessage& message) {
    Guard guard(fixLock());
    m_lastSentenceTick = platform::tickCount();
    // These flags describe one sentence only. Left over from the previous one, they would let
    // update accept fields that the current sentence did not vouch for.
    m_positionValid = m_vtgVelocityValid = m_rmcVelocityValid = 0;
    switch (message.getType()) {
    case kNmeaGGA:
        parseGGA(message);
        break;
    case kNmeaVTG:
        parseVTG(message);
        break;
    case kNmeaGLL:
        parseGLL(message);
        break;
    case kNmeaRMC:
        parseRMC(message);
        break;
    case kNmeaGSA:
        parseGSA(message);
        break;
    case kNmeaGSV:
        parseGSV(message);
        break;
    default:
        break;
    }
}

void CPMemoryGPSDataImplementation::parseGGA(CPNMEAMessage& m) {
    // Fields are counted from 1 after the sentence name. GGA's time in field 1 is not stored, so
    // m_utcTime comes from GLL and RMC alone.
    copyText(m_latitude, m.getText(2));
    m_northSouth = m.getChar(3);
    copyText(m_longitude, m.getText(4));
    m_eastWest = m.getChar(5);
    copyText(m_altitude, m.getText(9));
    m_fixQuality = m.getInt(6);
    if (m_fixQuality != 0) m_positionValid = 1;
    m_satellitesUsed = m.getInt(7);
    copyText(m_hdop, m.getText(8));
    // Must be set before update, since fixValid picks its test by the last sentence id.
    m_lastSentenceId = kNmeaGGA;
    update(true);
    m_positionTime = m.getTimeTag();
}

void CPMemoryGPSDataImplementation::parseVTG(CPNMEAMessage& m) {
    copyText(m_trueCourse, m.getText(1));
    copyText(m_speedKmh, m.getText(7));
    copyText(m_magneticCourse, m.getText(3));
    copyText(m_speedKnots, m.getText(5));
    // Without the mode field the sentence cannot vouch for its velocity. The received texts are
    // still stored, but the last sentence id stays as it was and update is told there is no new
    // fix.
    const bool hasMode = m.getFieldCount() >= 9;
    if (hasMode) {
        m_modeIndicator = m.getChar(9);
        // Narrower than the test in fixValid, which also takes P: with mode P the fix is valid,
        // yet speed and course are not copied to the accepted set.
        m_vtgVelocityValid = isCharIn(m_modeIndicator, "AD");
        m_lastSentenceId = kNmeaVTG;
    }
    update(hasMode);
    m_velocityTime = m.getTimeTag();
}

void CPMemoryGPSDataImplementation::parseGLL(CPNMEAMessage& m) {
    copyText(m_latitude, m.getText(1));
    copyText(m_longitude, m.getText(3));
    copyText(m_utcTime, m.getText(5));
    m_status = m.getChar(6);
    // Status A only permits copying the position; fixValid must also approve the mode indicator,
    // so a sentence without that field changes no accepted text.
    if (m_status == 'A') m_positionValid = 1;
    const bool hasMode = m.getFieldCount() >= 7;
    if (hasMode) {
        m_modeIndicator = m.getChar(7);
        m_lastSentenceId = kNmeaGLL;
    }
    update(hasMode);
    m_positionTime = m.getTimeTag();
}

void CPMemoryGPSDataImplementation::parseRMC(CPNMEAMessage& m) {
    copyText(m_latitude, m.getText(3));
    copyText(m_longitude, m.getText(5));
    m_status = m.getChar(2);
    // RMC carries both position and velocity, so one status vouches for both.
    if (m_status == 'A') m_positionValid = m_rmcVelocityValid = 1;
    copyText(m_utcTime, m.getText(1));
    copyText(m_date, m.getText(9));
    // Hands time and date to the message class as numbers, so both texts must be stored first.
    CPNMEAMessage::storeRMCTimeDate(readDecimal(m_utcTime), readDecimal(m_date));
    copyText(m_speedKnots, m.getText(7));
    copyText(m_trueCourse, m.getText(8));
    // Kept for later sentences and getters; the validity of RMC itself rests on the status alone.
    if (m.getFieldCount() >= 12) m_modeIndicator = m.getChar(12);
    m_lastSentenceId = kNmeaRMC;
    // Any other status still recalculates the tracked position but leaves the accepted texts as
    // they were.
    update(m_status == 'A');
    m_positionTime = m_velocityTime = m.getTimeTag();
}

// Stores precision, fix type and the satellites in use without calling update. It does change the
// last sentence id, so until the next sentence that sets it, fixValid judges by the fix type.
void CPMemoryGPSDataImplementation::parseGSA(CPNMEAMessage& m) {
    copyText(m_hdop, m.getText(16));
    copyText(m_vdop, m.getText(17));
    copyText(m_pdop, m.getText(15));
    m_selectionMode = m.getChar(1);
    m_fixType = m.getInt(2);
    m_lastSentenceId = kNmeaGSA;
    for (int i = 0; i < kGpsUsedSatelliteCount; ++i) m_usedIds[i] = m.getInt(3 + i);
}

// Collects satellite records over a group of messages in m_current and copies them to m_published
// once the group is complete, so readers never see a half-filled table.
void CPMemoryGPSDataImplementation::parseGSV(CPNMEAMessage& m) {
    const int total = m.getInt(1);
    const int number = m.getInt(2);
    if (total <= 0 || number <= 0) return;
    // The first message starts a new group and drops any unfinished one. Clearing the present
    // marks keeps satellites of the earlier group from being published again.
    if (number == 1) {
        g_gsvCounter = 1;
        g_gsvTotal = total;
        for (auto& record : m_current) record.present = 0;
    } else if (number == g_gsvCounter + 1) {
        // Only the next number in order counts. If message 2 of 3 is lost, message 3 still stores
        // its records but the counter stays at 1 and nothing is published.
        ++g_gsvCounter;
    }
    // Three header fields come before groups of four, and the division drops an incomplete group:
    // 11 fields give (11 - 3) / 4 = 2 records, starting at fields 4 and 8.
    const int records = (m.getFieldCount() - 3) / 4;
    if (records >= 1 && records <= 4) {
        for (int k = 1; k <= records; ++k) {
            const int id = m.getInt(4 * k);
            // The id serves as the array index plus one, so an id outside the table must be
            // skipped before it is used.
            if (id < 1 || id > kGpsSatelliteCount) continue;
            CPGPSSatelliteInfo& record = m_current[id - 1];
            record.id = id;
            record.elevation = m.getInt(4 * k + 1);
            record.azimuth = m.getInt(4 * k + 2);
            record.snr = m.getInt(4 * k + 3);
            record.present = 1;
            record.inUse = 0;
            record.tick = platform::tickCount();
        }
    }
    // The test above 0 matters because both counters are 0 between groups and would otherwise
    // compare equal.
    if (g_gsvCounter == g_gsvTotal && g_gsvCounter > 0) {
        g_gsvCounter = g_gsvTotal = 0;
        for (int i = 0; i < kGpsSatelliteCount; ++i) {
            if (m_current[i].present)
                m_published[i] = m_current[i];
            else
                m_published[i].clear();
        }
    }
}

// ---------------------------------------------------------------- validity and update

bool CPMemoryGPSDataImplementation::fixValid(int* is3D) {
    bool valid = false;
    if (m_receiverState == 2) {
        switch (m_lastSentenceId) {
        case kNmeaGGA:
            // Quality 4 fails here although parseGGA has already set m_positionValid for it;
            // update needs both before it copies a position.
            valid = m_fixQuality >= 1 && m_fixQuality <= 3;
            break;
        case kNmeaVTG:
        case kNmeaGLL:
            // The N set by reset fails this test, so nothing counts as valid until a sentence
            // brings one of these letters.
            valid = isCharIn(m_modeIndicator, "ADP");
            break;
        case kNmeaGSA:
            valid = m_fixType == 2 || m_fixType == 3;
            break;
        case kNmeaRMC:
            valid = m_status == 'A';
            break;
        default:
            break;
        }
        // Written only in receiver state 2; in other states the caller's variable keeps its value,
        // so set it beforehand.
        if (is3D) *is3D = m_fixType == 3;
    }
    if (!valid) m_validPosition = SPDPoint();
    return valid;
}

bool CPMemoryGPSDataImplementation::isFixValid(int* is3D) {
    Guard guard(fixLock());
    return fixValid(is3D);
}

// Recalculates the tracked position from the received texts, accepts the new values if the fix is
// valid, then replaces positions and heading with the matcher's answer. newFix says whether the
// sentence may supply accepted values.
void CPMemoryGPSDataImplementation::update(bool newFix) {
    Guard guard(fixLock());
    // Uses the received texts, so a VTG sentence, which has no position, works with the last one
    // received. Without usable coordinates everything below is skipped and the accepted texts
    // stay.
    if (!getMapPosition(&m_tracked, false, true)) {
        m_updated = 0;
        m_validPosition = SPDPoint();
        return;
    }
    m_validPosition = m_tracked;
    // Tenths of a degree: a course of 84.4 gives 844. At this point the accepted course is still
    // that of an earlier sentence.
    m_heading = readCourse() * 10.0;
    // fixValid must run after m_validPosition is set above, because it clears that position again
    // when the fix fails.
    if (newFix && fixValid(nullptr)) {
        copyText(m_validUtcTime, m_utcTime);
        // Copied only when this sentence vouched for its position, so a velocity sentence cannot
        // replace the accepted coordinates.
        if (m_positionValid) {
            copyText(m_validLatitude, m_latitude);
            copyText(m_validLongitude, m_longitude);
            copyText(m_validAltitude, m_altitude);
            m_validEastWest = m_eastWest;
            m_validNorthSouth = m_northSouth;
        }
        if (m_vtgVelocityValid) {
            copyText(m_validTrueCourse, m_trueCourse);
            copyText(m_validMagneticCourse, m_magneticCourse);
            copyText(m_validSpeedKmh, m_speedKmh);
            copyText(m_validSpeedKnots, m_speedKnots);
        }
        if (m_rmcVelocityValid) {
            copyText(m_validSpeedKnots, m_speedKnots);
            copyText(m_validTrueCourse, m_trueCourse);
        }
        // Read again because the accepted course texts have just changed.
        if (m_vtgVelocityValid || m_rmcVelocityValid) m_heading = readCourse() * 10.0;
        m_raw = m_tracked;
        m_validHeading = m_heading;
        m_updated = 1;
    }
    // Runs for a new sentence even if the fix was refused; m_raw and m_validHeading then still
    // hold the results of an earlier round.
    if (newFix) m_matcher->update(m_raw, readSpeedKmh(), m_validHeading, m_positionTime, m_velocityTime);
    // On failure the matcher's answer is not read back, and the values set above stand.
    if (base::failed(m_matcher->setRadius(m_matchRadius))) return;
    // The matcher's own raw and matched positions replace the input, and one heading serves both
    // heading members.
    m_raw = m_matcher->getPosition(true);
    m_tracked = m_matcher->getPosition(false);
    m_heading = m_validHeading = m_matcher->getHeading();
}

// ---------------------------------------------------------------- coordinates

int CPMemoryGPSDataImplementation::geoToMap(SPDPoint* out, double latitude, double longitude, bool mapUnits) {
    if (std::fabs(latitude) < kNoCoordinate || std::fabs(longitude) < kNoCoordinate) return 0;
    base::CPCoordConverter* converter = m_pObjects ? m_pObjects->getCoordConverter() : nullptr;
    if (!converter || !out) return 0;
    double northing = 0.0, easting = 0.0;
    // The converter fills northing first and easting second, while the point takes easting as x
    // and northing as y; swapping them would mirror the map position.
    converter->geoToGrid(latitude, longitude, northing, easting);
    out->x = mapUnits ? m_pObjects->metersToUnits(easting) : easting;
    out->y = mapUnits ? m_pObjects->metersToUnits(northing) : northing;
    return 1;
}

int CPMemoryGPSDataImplementation::getMapPosition(SPDPoint* out, bool valid, bool mapUnits) {
    Guard guard(fixLock());
    return geoToMap(out, getLatitude(valid), getLongitude(valid), mapUnits);
}

// Fills out even when the result is 0, so check the result before using the point. x is the
// longitude and y the latitude, in degrees.
int CPMemoryGPSDataImplementation::getGeoPosition(SPDPoint* out, bool valid) {
    Guard guard(fixLock());
    const double latitude = getLatitude(valid);
    const double longitude = getLongitude(valid);
    if (out) {
        out->x = longitude;
        out->y = latitude;
    }
    return (std::fabs(latitude) < kNoCoordinate || std::fabs(longitude) < kNoCoordinate) ? 0 : 1;
}

// ---------------------------------------------------------------- statistics

double CPMemoryGPSDataImplementation::getAverageSpeed() {
    Guard guard(fixLock());
    // The test avoids dividing by zero before the first sample. Samples of 50 and 70 give 120 / 2
    // = 60.
    return m_sampleCount == 0 ? 0.0 : m_speedSum / m_sampleCount;
}

double CPMemoryGPSDataImplementation::getRecordedValue() {
    Guard guard(fixLock());
    return m_recordedValue;
}

void CPMemoryGPSDataImplementation::setRecordedValue(double value) {
    Guard guard(fixLock());
    m_recordedValue = value;
    // Set even for a value of 0, so a recorded zero can be told apart from no record;
    // resetStatistics clears the mark.
    m_recordedValueSet = 1;
}

int CPMemoryGPSDataImplementation::isRecordedValueSet() {
    Guard guard(fixLock());
    return m_recordedValueSet;
}

double CPMemoryGPSDataImplementation::getTripDistance() {
    Guard guard(fixLock());
    return m_tripDistance;
}

void CPMemoryGPSDataImplementation::setTripDistance(double metres) {
    Guard guard(fixLock());
    m_tripDistance = metres;
}

double CPMemoryGPSDataImplementation::getExtraValue() {
    Guard guard(fixLock());
    return m_extraValue;
}

void CPMemoryGPSDataImplementation::setExtraValue(double value) {
    Guard guard(fixLock());
    m_extraValue = value;
}

// Change this together with the sample count, since the average divides one by the other.
void CPMemoryGPSDataImplementation::setSpeedSum(double sum) {
    Guard guard(fixLock());
    m_speedSum = sum;
}

double CPMemoryGPSDataImplementation::getSpeedSum() {
    Guard guard(fixLock());
    return m_speedSum;
}

void CPMemoryGPSDataImplementation::setSampleCount(int count) {
    Guard guard(fixLock());
    m_sampleCount = count;
}

int CPMemoryGPSDataImplementation::getSampleCount() {
    Guard guard(fixLock());
    return m_sampleCount;
}

void CPMemoryGPSDataImplementation::addSpeedSample(double kmh) {
    Guard guard(fixLock());
    m_speedSum += kmh;
    ++m_sampleCount;
}

// Trip distance is left alone, so it runs on across a reset of the averages.
void CPMemoryGPSDataImplementation::resetStatistics() {
    Guard guard(fixLock());
    m_speedSum = 0.0;
    m_sampleCount = 0;
    m_recordedValue = 0.0;
    m_recordedValueSet = 0;
}

void CPMemoryGPSDataImplementation::addTripDistance(double metres) {
    Guard guard(fixLock());
    m_tripDistance += metres;
}

void CPMemoryGPSDataImplementation::getExtraPoint(double out[2]) {
    Guard guard(fixLock());
    out[0] = m_extraPoint[0];
    out[1] = m_extraPoint[1];
}

void CPMemoryGPSDataImplementation::setExtraPoint(const double point[2]) {
    Guard guard(fixLock());
    m_extraPoint[0] = point[0];
    m_extraPoint[1] = point[1];
}

void CPMemoryGPSDataImplementation::getValidMapPosition(SPDPoint* out) {
    Guard guard(fixLock());
    *out = m_validPosition;
}

// ---------------------------------------------------------------- satellites and precision

void CPMemoryGPSDataImplementation::getSatellites(CPGPSSatelliteInfo out[kGpsSatelliteCount]) {
    Guard guard(fixLock());
    for (int i = 0; i < kGpsSatelliteCount; ++i) {
        out[i] = m_published[i];
        const int id = m_current[i].id;
        out[i].inUse = 0;
        for (int used : m_usedIds)
            if (id == used) out[i].inUse = 1;
    }
}

void CPMemoryGPSDataImplementation::getUsedSatelliteIds(int out[kGpsUsedSatelliteCount]) {
    Guard guard(fixLock());
    // The size is taken from the member, because the out parameter is really a pointer and sizeof
    // would give the pointer's size.
    std::memcpy(out, m_usedIds, sizeof m_usedIds);
}

int CPMemoryGPSDataImplementation::getUsedSatelliteCount() {
    Guard guard(fixLock());
    int count = 0;
    // The comparison adds 1 for each positive id, so slots holding 0 count as empty.
    for (int id : m_usedIds) count += id > 0;
    return count;
}

double CPMemoryGPSDataImplementation::getVDOP() {
    Guard guard(fixLock());
    return readDecimal(m_vdop);
}

void CPMemoryGPSDataImplementation::getVDOPText(char* out) {
    Guard guard(fixLock());
    giveText(out, m_vdop);
}

double CPMemoryGPSDataImplementation::getHDOP() {
    Guard guard(fixLock());
    return readDecimal(m_hdop);
}

void CPMemoryGPSDataImplementation::getHDOPText(char* out) {
    Guard guard(fixLock());
    giveText(out, m_hdop);
}

double CPMemoryGPSDataImplementation::getPDOP() {
    Guard guard(fixLock());
    return readDecimal(m_pdop);
}

void CPMemoryGPSDataImplementation::getPDOPText(char* out) {
    Guard guard(fixLock());
    giveText(out, m_pdop);
}

// A partial reset makes the current fix invalid but keeps the accepted texts, headings, tracked
// positions and satellite tables; a full one clears those too. Receiver state, trip distance and
// speed statistics survive both.
void CPMemoryGPSDataImplementation::reset(bool partial) {
    Guard guard(fixLock());
    m_utcTime[0] = 0;
    m_fixQuality = 0;
    // Together with the status, mode and sentence id set below, this makes every test in fixValid
    // fail until new sentences arrive.
    m_fixType = 1;
    m_status = 'V';
    m_modeIndicator = 'N';
    m_selectionMode = 'A';
    m_lastSentenceId = 0;
    // Only the received speed, course and precision texts; the accepted speed and course follow in
    // the full reset.
    for (char* text : {m_speedKmh, m_speedKnots, m_trueCourse, m_magneticCourse, m_hdop, m_vdop, m_pdop}) text[0] = 0;
    m_eastWest = m_northSouth = 0;
    m_extraValue = 0.0;
    m_validPosition = SPDPoint();
    m_matcher->reset();
    if (partial) return;
    for (char* text : {m_latitude, m_longitude, m_altitude, m_validLatitude, m_validLongitude, m_validAltitude,
                       m_validSpeedKmh, m_validSpeedKnots, m_validTrueCourse, m_validMagneticCourse})
        text[0] = 0;
    m_satellitesUsed = 0;
    m_heading = m_validHeading = 0.0;
    m_tracked = m_raw = SPDPoint();
    m_extraPoint[0] = m_extraPoint[1] = 0.0;
    for (auto& record : m_current) record.clear();
    for (auto& record : m_published) record.clear();
    std::memset(m_usedIds, 0, sizeof m_usedIds);
    m_active = m_auxState = m_updated = 0;
    m_validEastWest = m_validNorthSouth = 0;
}

// ---------------------------------------------------------------- tracked position

void CPMemoryGPSDataImplementation::getTrackedPosition(SPDPoint* out, bool raw) {
    Guard guard(fixLock());
    *out = raw ? m_raw : m_tracked;
}

// out must not be null. Matched positions count as known only with a valid fix and a point other
// than 0, 0, while the raw one is always reported as known.
void CPMemoryGPSDataImplementation::getMapPositionChecked(SPDPoint* out, bool raw, int* known) {
    Guard guard(fixLock());
    // Must come before the test, which reads the coordinates from out.
    getTrackedPosition(out, raw);
    if (known) *known = (raw || (fixValid(nullptr) && (out->x != 0.0 || out->y != 0.0))) ? 1 : 0;
}

double CPMemoryGPSDataImplementation::getHeadingChecked(bool valid, int* known) {
    Guard guard(fixLock());
    // A matched heading needs a valid fix and more than 5 km/h, whereas the valid heading is
    // always reported as known. The heading itself is returned either way.
    if (known) *known = (valid || (fixValid(nullptr) && readSpeedKmh() > kMovingSpeed)) ? 1 : 0;
    return getHeading(valid);
}

double CPMemoryGPSDataImplementation::getHeading(bool valid) {
    Guard guard(fixLock());
    return valid ? m_validHeading : m_heading;
}

int CPMemoryGPSDataImplementation::isUpdated() {
    Guard guard(fixLock());
    return m_updated;
}

// The mark stays set across sentences until it is cleared here, by a full reset, or by an update
// that finds no coordinates.
void CPMemoryGPSDataImplementation::clearUpdated() {
    Guard guard(fixLock());
    m_updated = 0;
}

int CPMemoryGPSDataImplementation::getReceiverState() {
    Guard guard(fixLock());
    return m_receiverState;
}

// State 2 is the one in which fixValid can succeed, so accepted values change only after it has
// been set.
void CPMemoryGPSDataImplementation::setReceiverState(int state) {
    Guard guard(fixLock());
    m_receiverState = state;
}

int CPMemoryGPSDataImplementation::isActive() {
    Guard guard(fixLock());
    return m_active;
}

void CPMemoryGPSDataImplementation::setActive(int active) {
    Guard guard(fixLock());
    m_active = active;
}

int CPMemoryGPSDataImplementation::getAuxState() {
    Guard guard(fixLock());
    return m_auxState;
}

void CPMemoryGPSDataImplementation::setAuxState(int state) {
    Guard guard(fixLock());
    m_auxState = state;
}

// ---------------------------------------------------------------- the shared fix

HRESULT getGPSData(CPSmartPtr<data::CPObject>* out) {
    // Held through creation, so two threads arriving together cannot create two objects.
    std::lock_guard<std::mutex> guard(g_holderLock);
    if (!g_holder || !*g_holder) {
        data::CPObjectCache* objects = nullptr;
        if (base::failed(data::getObjectCache(&objects)) || !objects) return E_FAIL;
        CPSmartPtr<data::CPObject> created;
        if (base::failed(
                objects->createObject(kClassMemoryGPSDataImplementation, &created, kFeatureCodeGPSData, nullptr)) ||
            !created)
            return E_FAIL;
        // The holder is filled only after the cache has taken the object; a failure leaves it
        // empty and the next call tries again.
        if (base::failed(objects->addObject(created))) return E_FAIL;
        // The holder lives on the heap and is never deleted, so no destructor releases the object
        // during exit; releaseGPSData has to do that.
        if (!g_holder) g_holder = new CPSmartPtr<data::CPObject>();
        *g_holder = created;
    }
    if (out) *out = *g_holder;
    return S_OK;
}

void releaseGPSData() {
    std::lock_guard<std::mutex> guard(g_holderLock);
    // Drops only the holder's reference. Callers with their own smart pointer keep the old object,
    // while the next getGPSData makes a new one.
    if (g_holder) *g_holder = nullptr;
}

}  // namespace routing
