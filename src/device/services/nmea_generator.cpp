/*
 * Turns a calculated route into a text file of NMEA sentences, as a receiver would send them
 * during the drive. generate opens the file, generateRoute walks the directions point by point,
 * writeSegment divides a stretch into steps of one second and writeMotion emits one RMC fix per
 * step. All output passes through writeSentence, which collects text in buffer_ and writes it in
 * blocks, so generate has to flush once at the end. The simulated clock time_ moves on by one
 * second with each GGA or RMC, and course_ is set per segment and read by writeRMC.
 */
#include "device/services/nmea_generator.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

#include "config/settings_loader.h"
#include "platform/os/file.h"
#include "platform/os/path.h"

namespace device {
namespace {

constexpr const char16_t* kKey = u"Wendar\\NMEAGenerator";

bool usedCode(std::int32_t code) { return (code >= 1 && code <= 3) || (code >= 18 && code <= 32); }
// Asked in generateRoute after usedCode has let the direction through, so codes 4 to 8 never get
// this far there.
bool stopCode(std::int32_t code) {
    return (code >= 2 && code <= 8) || code == 18 || code == 21 || code == 24 || code == 25;
}

void createFolders(const std::u16string& folder) {
    if (folder.empty()) return;
    const std::u16string parent = platform::parentFolder(folder);
    // Parents come first, since a folder can't be made inside a missing one. The comparison with
    // folder ends the recursion at a root that is its own parent. Results are not looked at here;
    // a folder that could not be made shows when generate opens the file.
    if (!parent.empty() && parent != folder) createFolders(parent);
    platform::createDirectory(folder);
}

std::string format(const char* pattern, auto... values) {
    // snprintf cuts longer results at 159 characters, so a pattern must stay below that.
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// "ddmm.ffff" of GGA: the minute's fraction in ten-thousandths, made of
// whole seconds and tenths.
std::string ggaCoordinate(double value, bool latitude) {
    const double a = std::fabs(value);
    const int degrees = static_cast<int>(a);
    const double minutesTotal = (a - degrees) * 60.0;
    const int minutes = static_cast<int>(minutesTotal);
    const double secondsTotal = (minutesTotal - minutes) * 60.0;
    const int seconds = static_cast<int>(secondsTotal);
    const int tenths = static_cast<int>((secondsTotal - seconds) * 10.0);
    // 48.51234 degrees leave 30.7404 minutes, that is 30 minutes and 44.4 seconds; (0.4 + 44) / 6
    // * 1000 gives 7400 and the text "4830.7400,N,".
    const int fraction = static_cast<int>((tenths * 0.1 + seconds) / 6.0 * 1000.0);
    const char letter = latitude ? (value < 0 ? 'S' : 'N') : (value < 0 ? 'W' : 'E');
    return format(latitude ? "%02d%02d.%04d,%c," : "%03d%02d.%04d,%c,", degrees, minutes, fraction, letter);
}

// "ddmm.mmmm" of RMC; the minutes keep their leading zero.
std::string rmcCoordinate(double value, bool latitude) {
    const double a = std::fabs(value);
    const int degrees = static_cast<int>(a);
    const double minutes = (a - degrees) * 60.0;
    const char letter = latitude ? (value < 0 ? 'S' : 'N') : (value < 0 ? 'W' : 'E');
    return format(latitude ? "%02d%07.4f,%c," : "%03d%07.4f,%c,", degrees, minutes, letter);
}

}  // namespace

CPNMEAGenerator::CPNMEAGenerator(CPNMEARoute& route, const base::CPCoordConverter& converter, Progress progress)
    : route_(route), converter_(converter), progress_(std::move(progress)) {
    kernel::CPSettingsLoader loader;
    // When the key can be neither opened nor created, the defaults of Settings stay in force and
    // the generator still works.
    if (base::failed(loader.openSettings(base::kHKeyCurrentUser, kKey)) &&
        base::failed(loader.createKey(base::kHKeyCurrentUser, kKey)))
        return;
    base::ignoreResult(loader.readDWord(settings_.demoLimitKm, u"DemoLimitKm", true),
                       "a value that is missing keeps its default");
    base::ignoreResult(loader.readDWord(settings_.stop, u"Stop"), "a value that is missing keeps its default");
    base::ignoreResult(loader.readDWord(settings_.stopTime, u"StopTime"), "a value that is missing keeps its default");
    base::ignoreResult(loader.readDWord(settings_.distToMan, u"DistToMan"),
                       "a value that is missing keeps its default");
    base::ignoreResult(loader.readDWord(settings_.numVoidMsg, u"NumVoidMsg"),
                       "a value that is missing keeps its default");
    base::ignoreResult(loader.readDWord(settings_.constSpeed, u"ConstSpeed"),
                       "a value that is missing keeps its default");
    base::ignoreResult(loader.readDWord(settings_.numSatUsed, u"NumSatUsed"),
                       "a value that is missing keeps its default");
    base::ignoreResult(loader.readDWord(settings_.numSatInView, u"NumSatInView"),
                       "a value that is missing keeps its default");
    base::ignoreResult(loader.closeSettings(true), "defaults that cannot be stored are taken again at the next start");
}

std::string CPNMEAGenerator::appendChecksum(std::string text) {
    unsigned char sum = 0;
    // Starts at 1 because the leading '$' does not count; the '*' is appended after the sum is
    // made, so text must arrive without one.
    for (std::size_t i = 1; i < text.size(); ++i) sum ^= static_cast<unsigned char>(text[i]);
    return text + format("*%02X\r\n", sum);
}

bool CPNMEAGenerator::generate(const char16_t* path) {
    createFolders(platform::parentFolder(path));
    if (base::failed(file_.open(path, base::kFileWrite | base::kFileCreate))) return false;
    buffer_.clear();
    buffer_.reserve(kBufferSize);
    bool ok = generateRoute();
    // Sentences still waiting in buffer_ reach the file through this empty, forced write.
    if (ok) ok = writeSentence({}, true);
    // writeSentence closes the file itself when a write fails, hence the check.
    if (file_.isOpen())
        base::ignoreResult(file_.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
    return ok;
}

std::uint32_t CPNMEAGenerator::speedAt(int index, const CPNMEARoute::Point& point) {
    std::uint32_t speed = settings_.constSpeed;
    if (speed == 0) {
        double kmh = 0;
        speed = route_.getRoadSpeed(index, point, kmh) ? static_cast<std::uint32_t>(kmh) : 100;
    }
    // The lower bound of 4 km/h keeps the mean speed in writeSegment above zero even when the
    // other end of the segment stands still.
    return std::max<std::uint32_t>(speed, 4);
}

bool CPNMEAGenerator::generateRoute() {
    if (!timeSet_) time_ = platform::systemTime();
    const int n = route_.getDirectionCount();
    // Reports progress roughly fifteen times per route; the lower bound of 1 keeps the remainder
    // below from dividing by zero on routes under 15 directions.
    const int every = std::max(1, n / 15);
    const double unit = route_.metresPerMapUnit();
    double total = 0;
    bool started = false, havePrevious = false, haveLast = false, stop = false;
    CPNMEARoute::Point previous, last;
    std::uint32_t previousSpeed = 0, lastSpeed = 0;
    int usedDirections = 0;
    for (int k = 0; k < n; ++k) {
        if (progress_ && k % every == 0) progress_(static_cast<int>(static_cast<std::int64_t>(k) * 1000 / n));
        CPNMEARoute::Direction direction;
        if (!route_.getDirection(k, direction) || !usedCode(direction.code)) continue;
        total += direction.length;
        // The length is added before the test, so the direction that would pass the limit is left
        // out whole. The first used direction is written however long it is.
        if (total > settings_.demoLimitKm * 1000.0 && usedDirections > 0) break;
        ++usedDirections;
        stop = settings_.stop && stopCode(direction.code);
        for (const CPNMEARoute::Point& mapPoint : direction.points) {
            // Points become whole metres here, while speedAt below still needs the point in map
            // units.
            const CPNMEARoute::Point point{std::trunc(mapPoint.x * unit), std::trunc(mapPoint.y * unit)};
            if (!started) {
                started = true;
                const int used = static_cast<int>(settings_.numSatUsed);
                if (!writeGGA(used, gridToGeo(point.x, point.y)) || !writeGSA(used) ||
                    !writeGSV(static_cast<int>(settings_.numSatInView)))
                    return false;
            }
            const std::uint32_t speed = speedAt(k, mapPoint);
            // Segments are written one point late, so that the speeds at both ends are known. At
            // the first point of a direction this therefore writes the stretch leading up to it,
            // which is where the stop belongs; clearing stop afterwards limits it to one per
            // direction. Equal points, as where two directions meet, would give a segment of
            // length zero and are skipped.
            if (havePrevious && !(previous == last)) {
                if (!writeSegment(previous, last, previousSpeed, lastSpeed, stop)) return false;
                stop = false;
            }
            if (haveLast) {
                previous = last;
                previousSpeed = lastSpeed;
                havePrevious = true;
            }
            last = point;
            lastSpeed = speed;
            haveLast = true;
        }
    }
    // The last stretch has no following point to trigger it; it ends at speed 0, so the drive
    // comes to rest.
    if (havePrevious && !(previous == last)) return writeSegment(previous, last, previousSpeed, 0, false);
    return true;
}

CPNMEAGenerator::Geo CPNMEAGenerator::gridToGeo(double x, double y) {
    double lat = 0, lon = 0, lat1 = 0, lon1 = 0;
    converter_.gridToGeo(y, x, lat, lon);
    // A second point one metre further north and east gives the approximate degrees per metre for
    // the correction below.
    converter_.gridToGeo(y + 1, x + 1, lat1, lon1);
    const double latPerMetre = lat1 - lat, lonPerMetre = lon1 - lon;
    // Converts back to the grid and corrects half of the remaining error per pass, until both axes
    // are within a metre. An error of 100 m shrinks to about 50, 25 and so on, and is below 1 m
    // after some seven passes; after 50 passes the last value is taken as it is.
    for (int i = 0; i < 50; ++i) {
        double northing = 0, easting = 0;
        converter_.geoToGrid(lat, lon, northing, easting);
        const double dn = y - northing, de = x - easting;
        if (std::fabs(dn) < 1.0 && std::fabs(de) < 1.0) break;
        lat += dn * 0.5 * latPerMetre;
        lon += de * 0.5 * lonPerMetre;
    }
    return {static_cast<float>(lat), static_cast<float>(lon)};
}

bool CPNMEAGenerator::writeSegment(const CPNMEARoute::Point& p, const CPNMEARoute::Point& q, std::uint32_t vp,
                                   std::uint32_t vq, bool stop) {
    const Geo a = gridToGeo(p.x, p.y), b = gridToGeo(q.x, q.y);
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The factor turns km/h into m/s, so n is the driving time in seconds: 500 m at 50 km/h is 500
    // / 13.8885, giving 36 steps.
    const double mean = (vp + vq) * 0.5 * 0.27777;
    const int n = mean > 0 ? static_cast<int>(len / mean) : 0;
    // With dx first, the angle runs clockwise from north, as a course does: due east is 90, and
    // due west comes out as -90 and becomes 270.
    double course = std::atan2(dx, dy) * 180.0 / std::numbers::pi;
    if (course < 0) course += 360.0;
    course_ = static_cast<float>(course);
    if (stop && len > settings_.distToMan) {
        // m lies distToMan metres before q. For 100 m and 25 m, f is 0.25; 7 steps then give first
        // = 1 for the leg after the stop and second = 5 for the leg before it.
        const double f = settings_.distToMan / len;
        const Geo m{static_cast<float>(b.latitude + (a.latitude - b.latitude) * f),
                    static_cast<float>(b.longitude + (a.longitude - b.longitude) * f)};
        const int first = static_cast<int>(n * f), second = static_cast<int>((1.0 - f) * n);
        if (!writeMotion(a, m, vp, 0, second)) return false;
        // Counts from 1 because writeMotion has already written one fix at m with speed 0; a
        // stopTime of 0 or 1 adds nothing.
        for (std::uint32_t i = 1; i < settings_.stopTime; ++i)
            if (!writeRMC(m, 0)) return false;
        return writeMotion(m, b, 0, vq / 2, 2 * first);
    }
    return writeMotion(a, b, vp, vq, n);
}

bool CPNMEAGenerator::writeMotion(Geo from, Geo to, double s0, double s1, int steps) {
    // Leaves out the starting point, which the preceding motion has already written. Four steps
    // from 0 to 40 km/h give 10, 20 and 30 here and 40 below; with one step or fewer just the
    // target is written.
    for (int i = 1; i < steps; ++i) {
        const Geo at{static_cast<float>(from.latitude + i * (to.latitude - from.latitude) / steps),
                     static_cast<float>(from.longitude + i * (to.longitude - from.longitude) / steps)};
        if (!writeRMC(at, s0 + i * (s1 - s0) / steps)) return false;
    }
    return writeRMC(to, s1);
}

void CPNMEAGenerator::advanceClock() {
    if (++time_.second < 60) return;
    time_.second = 0;
    if (++time_.minute < 60) return;
    time_.minute = 0;
    time_.hour = static_cast<std::uint16_t>((time_.hour + 1) % 24);
}

bool CPNMEAGenerator::writeGGA(int satellites, Geo start) {
    // The clock moves before the time is printed, so the first sentence is one second after the
    // start time.
    advanceClock();
    std::string text =
        "$GPGGA," + format("%02d%02d%02d.%03d,", time_.hour, time_.minute, time_.second, time_.milliseconds);
    text += ggaCoordinate(start.latitude, true) + ggaCoordinate(start.longitude, false);
    text += format("%1d,%02d,%03.1f,%05.1f,M,%04.1f,M,,0000", 1, satellites, 2.2, 123.8, 39.0);
    return writeSentence(appendChecksum(text));
}

bool CPNMEAGenerator::writeGSA(int satellites) {
    // NMEA fix modes: 1 is no fix, 2 a 2D fix and 3 a 3D fix.
    const int mode = satellites < 3 ? 1 : satellites == 3 ? 2 : 3;
    std::string text = format("$GPGSA,A,%1d,", mode);
    const int listed = std::min(satellites, 12);
    for (int i = 1; i <= listed; ++i) text += format("%02d,", i);
    // GSA has twelve satellite slots, and unused ones stay as empty fields: four satellites are
    // followed by eight bare commas.
    text.append(static_cast<std::size_t>(12 - listed), ',');
    text += format("%03.1f,%03.1f,%03.1f,", 1.6, 0.9, 1.3);
    return writeSentence(appendChecksum(text));
}

bool CPNMEAGenerator::writeGSV(int satellites) {
    std::minstd_rand random(platform::tickCount() | 1u);
    // Four satellites fit in one GSV sentence, rounded up: 8 need two sentences, 9 need three. prn
    // runs on across them.
    const int messages = (satellites + 3) / 4;
    int prn = 1;
    for (int j = 1; j <= messages; ++j) {
        std::string text = format("$GPGSV,%1d,%1d,%02d", messages, j, satellites);
        for (int i = 0; i < 4 && prn <= satellites; ++i, ++prn) {
            // Drawn in separate declarations because the order in which function arguments are
            // evaluated is not fixed.
            const unsigned first = random(), second = random(), third = random();
            text += format(",%02d,%02d,%03d,%02d", prn, third % 91, second % 360, first % 99 + 1);
        }
        if (!writeSentence(appendChecksum(text))) return false;
    }
    return true;
}

bool CPNMEAGenerator::writeRMC(Geo at, double speedKmh) {
    advanceClock();
    std::string text =
        "$GPRMC," + format("%02d%02d%02d.%03d,A,", time_.hour, time_.minute, time_.second, time_.milliseconds);
    text += rmcCoordinate(at.latitude, true) + rmcCoordinate(at.longitude, false);
    // Converts km/h to knots, the unit of RMC: 100 becomes 54.00.
    text += format("%05.2f,%06.2f,%02d%02d%02d,,", speedKmh * 0.54, static_cast<double>(course_), time_.day,
                   time_.month, time_.year % 100);
    if (!writeSentence(appendChecksum(text))) return false;
    // These bare sentences bypass appendChecksum. SPNMEASentence finds them too short to split, so
    // parseSentences counts them as data errors.
    for (std::uint32_t i = 0; i < settings_.numVoidMsg; ++i)
        if (!writeSentence("$*\r\n")) return false;
    return true;
}

bool CPNMEAGenerator::writeSentence(const std::string& text, bool flush) {
    buffer_ += text;
    // True here means stored, not yet written. The threshold lies 90 bytes below the reserved
    // size, so a usual sentence does not make the buffer grow.
    if (buffer_.size() < kFlushAt && !flush) return true;
    std::uint32_t written = 0;
    const bool ok =
        buffer_.empty() ||
        (base::succeeded(file_.write(buffer_.data(), static_cast<std::uint32_t>(buffer_.size()), &written)) &&
         written == buffer_.size());
    buffer_.clear();
    if (!ok)
        base::ignoreResult(file_.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
    return ok;
}

}  // namespace device
