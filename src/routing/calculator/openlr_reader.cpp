/*
 * Turns a CSV or XML set of line locations into a binary traffic file by matching each location to
 * roads near its two end points. Control starts in decodeOpenLRLocations, which pulls locations
 * one at a time through readNextLocation, hands each to decodeLocation and writes what matched
 * through writeTrafficFile. Matching is trial and error: candidates near both ends are paired, a
 * route is run for each pair, and the routes are filtered by length and then by bearings. The
 * trial routes share one calculator, which holds just the latest route, so the winning pair is
 * routed again before its path is collected. A location's index ties its name, its line and its
 * element uses together, and it is assigned only when decoding succeeds.
 */
#include "routing/calculator/openlr_reader.h"

#include "base/coords/coord_converter.h"
#include "base/text/code_page.h"
#include "data/object_cache.h"
#include "features/fc_road_el.h"
#include "features/road_search.h"
#include "platform/os/file.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/polyline_join.h"
#include "routing/directions/refined_direction.h"
#include "routing/directions/schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <string_view>

namespace routing {

using base::E_FAIL;
using base::S_OK;

namespace {

constexpr std::uint32_t kLineCapacity = 2048;
constexpr char kCsvSeparator = ';';
/// CSV fields: the identifier, the length in metres, and the first and last point as longitude, latitude.
constexpr std::size_t kCsvId = 0, kCsvLength = 1, kCsvFirstLon = 24, kCsvFirstLat = 25, kCsvLastLon = 26,
                      kCsvLastLat = 27;
constexpr std::u16string_view kRootName = u"OpenLRLocationSet";
/// Identifiers take 32 bytes of the traffic file, in the ANSI code page.
constexpr std::size_t kIdBytes = 32;

// The decoder's measures, in metres and degrees.
constexpr double kCandidateRadius = 30.0;
// How far a candidate is kept from the ends of its element, so that a foot at a junction still
// belongs to one element.
constexpr double kEndOffset = 2.0;
constexpr double kBearingReach = 20.0;
// Trial routes shorter than this are not usable, however well their bearings fit.
constexpr double kShortestRoute = 3.0;
// The longer of route and reference divided by the shorter must stay below this: a reference of
// 300 m takes routes above 200 m and below 450 m.
constexpr double kLengthRatio = 1.5;
// A route also has to be near the shortest usable one, either below 1.1 times its length or at
// most kBestSlack longer. The slack matters for short routes, where ten per cent is only a few
// metres.
constexpr double kBestRatio = 1.1;
constexpr double kBestSlack = 40.0;
// The bearing search stops once the tolerances at both ends have reached this many degrees.
constexpr int kBearingLimit = 45;
// When the nearest accepted candidate at an end is farther away than this, the bearing tolerance
// at that end is widened by kFarWidening degrees.
constexpr double kFarCandidate = 6.0;
constexpr int kFarWidening = 3;
constexpr double kCoveredShare = 0.5;
// Larger than the lengths, distances and squared sums compared with it, so the first real value
// replaces it.
constexpr double kNoScore = 1e8;
/// Directions with these codes are stops and their connections, not roads.
constexpr int kFirstStopCode = 4, kLastStopCode = 8;

// The mode goes to the route calculator and also picks the road filter of the candidate search:
// pedestrian takes roads of any access, car only those open to cars.
constexpr int kModeCar = 2;
constexpr int kModePedestrian = 4;

/// The fields of a CSV line, split at every separator.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t end = line.find(kCsvSeparator, start);
        // The rest after the last separator is pushed too, so "a;;b" gives three fields with an
        // empty middle one and column numbers stay fixed. The views point into the caller's line
        // and must not outlive it.
        fields.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

/// A whole field as a finite decimal number.
bool readNumber(std::string_view text, double& out) {
    // strtod needs a terminating zero, which a view into the middle of a line does not have.
    const std::string field(text);
    if (field.empty()) return false;
    char* end = nullptr;
    out = std::strtod(field.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t' || *end == '\r')) ++end;
    // The number must reach the end of the field apart from trailing blanks: "12.5 \r" passes and
    // "12x" does not. The finite test turns away "inf", "nan" and values too large for a double.
    return end && *end == 0 && std::isfinite(out);
}

/// A length a location can have: a distance that the location's float holds.
bool isLength(double metres) { return metres >= 0 && metres <= std::numeric_limits<float>::max(); }

/// The trimmed text of the first child of a tag with the name, else null.
const base::CPXMLTag* childNamed(const base::CPXMLTag* tag, std::u16string_view name) {
    // A null tag gives null, so lookups can be nested without a test at each level; a missing
    // parent simply ends as a missing child.
    for (const base::CPXMLTag* c = tag ? tag->getFirstChild() : nullptr; c; c = c->getNextSibling()) {
        const char16_t* n = nullptr;
        c->getName(&n);
        if (n && name == n) return c;
    }
    return nullptr;
}

// A missing tag or text gives an empty string. Characters beyond ASCII become '?', one for each
// UTF-16 unit, which is enough for numbers and keeps the result plain bytes.
std::string trimmedText(const base::CPXMLTag* tag) {
    const char16_t* text = nullptr;
    if (tag) tag->getText(&text);
    std::string narrow;
    for (const char16_t* p = text; p && *p; ++p) narrow.push_back(*p < 128 ? static_cast<char>(*p) : '?');
    const std::size_t a = narrow.find_first_not_of(" \t\r\n"), b = narrow.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : narrow.substr(a, b - a + 1);
}

/// The smaller angle between two bearings.
int bearingDifference(int a, int b) {
    const int d = std::abs(a - b) % 360;
    // Going the other way round is shorter beyond 180: bearings 350 and 10 differ by 340, which
    // becomes 20.
    return d > 180 ? 360 - d : d;
}

/// The name of a file's document element, from the bytes before it; empty when it has none in its first bytes.
std::string rootElementName(base::CPDiskFile& file) {
    char head[4096];
    std::uint32_t n = 0;
    // A failed read counts as an empty head, so the caller sees no root name and refuses the file.
    if (base::failed(file.read(head, sizeof head, &n))) n = 0;
    (void)file.seek(0, 0);  // a file that was read from its start goes back to it
    std::string_view text(head, n);
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        // Declarations, comments and processing instructions open with '?' or '!' and are stepped
        // over, so in "<?xml ...?><Set a='1'>" the first name taken is "Set".
        if (at + 1 >= text.size() || text[at + 1] == '?' || text[at + 1] == '!') continue;
        const std::size_t end = text.find_first_of(" \t\r\n/>", at + 1);
        return std::string(text.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1));
    }
    return {};
}

bool endsWith(std::u16string_view text, std::u16string_view tail) {
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail. The comparison is exact, so upper and lower case differ.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Low byte first, whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

// Walks from the chosen end into the line until the reach is used up and takes the direction from
// the end to that point. At the last point the bearing therefore looks back into the line and not
// onward along the travel. An empty line, or one whose two measured points coincide, gives 0.
int getLineBearing(const geometry::CPPolylineGeometry& line, bool atStart, double twentyMetres) {
    const std::uint32_t n = line.getPointCount();
    if (n == 0) return 0;
    const base::CPPOINT* p = line.getPoints();
    const base::CPPOINT from = atStart ? p[0] : p[n - 1];
    // The point 20 m along the line from the end measured at; the far end when the line is shorter.
    base::CPPOINT to = atStart ? p[n - 1] : p[0];
    double walked = 0.0;
    for (std::uint32_t k = 1; k < n; ++k) {
        // From the start the steps are p[0] to p[1] and onward; from the end they are p[n-1] to
        // p[n-2] and backward, so one loop serves both.
        const base::CPPOINT a = atStart ? p[k - 1] : p[n - k], b = atStart ? p[k] : p[n - 1 - k];
        const double len = std::hypot(double(b.x) - a.x, double(b.y) - a.y);
        // The length test keeps repeated points from causing a division by zero below.
        if (walked + len >= twentyMetres && len > 0) {
            // With a reach of 2000 units, 1500 already walked and a segment of 1000, t is 0.5 and
            // the target is the middle of the segment.
            const double t = (twentyMetres - walked) / len;
            to = base::CPPOINT{static_cast<std::int32_t>(a.x + t * (b.x - a.x)),
                               static_cast<std::int32_t>(a.y + t * (b.y - a.y))};
            break;
        }
        walked += len;
    }
    const double dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    if (dx == 0 && dy == 0) return 0;
    // Due east and due west are settled here because the quotient below divides by dy.
    if (dy == 0) return dx > 0 ? 90 : 270;
    const double a = std::atan(dx / dy) * 180.0 / std::numbers::pi;
    // atan covers only -90 to 90, so the signs choose the quadrant, with y growing to the north.
    // For (10, 10) the result is 45, for (10, -10) it is -45 + 180 = 135, for (-10, -10) it is 225
    // and for (-10, 10) it is -45 + 360 = 315.
    const double bearing = dy > 0 ? (dx >= 0 ? a : a + 360.0) : a + 180.0;
    return static_cast<int>(bearing);
}

// ---------------------------------------------------------------- reading the set

CPOpenLRReader::CPOpenLRReader() = default;
CPOpenLRReader::~CPOpenLRReader() {
    base::ignoreResult(close(), "closing a file that was only read, or whose writes were checked, loses nothing");
}

HRESULT CPOpenLRReader::open(const char16_t* path) {
    // A set still open is given up first, even when the new path then proves null or cannot be
    // opened.
    base::ignoreResult(close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    if (!path) return E_FAIL;
    const HRESULT hr = CPDiskFile::open(path, base::kFileRead | base::kFileShareRead, base::kTextAnsi);
    if (base::failed(hr)) return hr;
    const std::u16string_view name(path);
    if (endsWith(name, u".csv")) {
        m_inputKind = kOpenLRCsv;
    } else if (endsWith(name, u".xml")) {
        std::u16string root;
        // The root name is read before the parser exists, because reading it moves the file
        // position and then sets it back to the start, where the parser has to begin.
        for (char c : rootElementName(*this)) root.push_back(static_cast<unsigned char>(c));
        m_parser = std::make_unique<base::CPXMLParser>(this);
        if (root != kRootName || base::failed(m_parser->seekFirstElement())) {
            // Closing also drops the parser just made and leaves the kind at none, so a refused
            // set yields no locations.
            base::ignoreResult(close(),
                               "closing a file that was only read, or whose writes were checked, loses nothing");
            return E_FAIL;
        }
        // The kind is set only after the root has been checked. With any other extension it stays
        // none, and readNextLocation then fails at once.
        m_inputKind = kOpenLRXml;
    }
    return S_OK;
}

HRESULT CPOpenLRReader::close() {
    m_current = nullptr;
    // The parser was built on this file object, so it goes before the file is closed.
    m_parser.reset();
    m_inputKind = kOpenLRNone;
    return CPDiskFile::close();
}

HRESULT CPOpenLRReader::readNextLocation(SPOpenLRLocation& out) {
    if (m_inputKind == kOpenLRCsv) return readCsvLocation(out);
    if (m_inputKind == kOpenLRXml) return readXmlLocation(out);
    return E_FAIL;
}

// Converts degrees to grid metres and then to map units. It needs the object cache and its
// converter to exist already and does not create them. On false, x and y keep their old values.
bool CPOpenLRReader::toMapUnits(double lat, double lon, int& x, int& y) const {
    data::CPObjectCache* objects = data::existingObjectCache();
    base::CPCoordConverter* converter = objects ? objects->getCoordConverter() : nullptr;
    if (!converter || std::fabs(lat) > 90 || std::fabs(lon) > 180) return false;
    double northing = 0, easting = 0;
    converter->geoToGrid(lat, lon, northing, easting);
    const double ux = objects->metersToUnits(easting), uy = objects->metersToUnits(northing);
    // Written as a negated "less than" so that a NaN is refused as well. The bound lies below the
    // largest int, 2147483647, which keeps the casts below in range.
    if (!(std::fabs(ux) < 2e9) || !(std::fabs(uy) < 2e9)) return false;
    x = static_cast<int>(ux);
    y = static_cast<int>(uy);
    return true;
}

HRESULT CPOpenLRReader::readCsvLocation(SPOpenLRLocation& out) {
    for (;;) {
        char line[kLineCapacity];
        std::uint32_t length = 0;
        // A read that brings no bytes ends the set just as a failed one does.
        if (readLineBytes(line, kLineCapacity, &length) != S_OK || length == 0) return E_FAIL;
        const std::vector<std::string_view> f = splitFields(std::string_view(line, std::strlen(line)));
        double metres = 0, lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0;
        // Fresh for each line, so coordinates converted from a rejected line cannot reach a later
        // location.
        SPOpenLRLocation read;
        // A line without every field or with a number that is none is not a location; the next one may be.
        if (f.size() <= kCsvLastLat || f[kCsvId].empty() || !readNumber(f[kCsvLength], metres) ||
            !readNumber(f[kCsvFirstLon], lon1) || !readNumber(f[kCsvFirstLat], lat1) ||
            !readNumber(f[kCsvLastLon], lon2) || !readNumber(f[kCsvLastLat], lat2) ||
            !toMapUnits(lat1, lon1, read.x1, read.y1) || !toMapUnits(lat2, lon2, read.x2, read.y2) || !isLength(metres))
            continue;
        read.id = base::CPString(std::string(f[kCsvId]).c_str());
        if (read.id.getLength() == 0) continue;
        read.length = static_cast<float>(metres);
        // The caller's location changes only on success. CSV locations keep both bearings at -1,
        // which makes acceptByBearings pass over the bearing test for them.
        out = read;
        return S_OK;
    }
}

HRESULT CPOpenLRReader::readXmlLocation(SPOpenLRLocation& out) {
    for (;;) {
        base::CPXMLTag* tag = nullptr;
        // The end of the elements and a parse error both end the set here; elements that lack
        // something needed are skipped further down.
        if (!m_parser || m_parser->parseNextElement(&tag) != S_OK || !tag) return E_FAIL;
        m_current = tag;
        SPOpenLRLocation read;
        const std::string id = trimmedText(childNamed(tag, u"LocationID"));
        const base::CPXMLTag* reference =
            childNamed(childNamed(tag, u"XMLLocationReference"), u"LineLocationReference");
        if (id.empty() || !reference) continue;
        bool first = false, last = false, bearing1 = false, bearing2 = false;
        double metres = 0;
        for (const base::CPXMLTag* p = reference->getFirstChild(); p; p = p->getNextSibling()) {
            const char16_t* n = nullptr;
            p->getName(&n);
            const std::u16string_view name = n ? n : u"";
            const bool isLast = name == u"LastLocationReferencePoint";
            if (name != u"LocationReferencePoint" && !isLast) continue;
            double dnp = 0;
            // The length is the sum over the points, intermediate ones included, so this stands
            // before the skip below: points with DNP 120 and 80 followed by a last one without DNP
            // give 200 m.
            if (readNumber(trimmedText(childNamed(childNamed(p, u"PathAttributes"), u"DNP")), dnp)) metres += dnp;
            if (!isLast && first) continue;  // only the first point's place and bearing count
            const base::CPXMLTag* at = childNamed(p, u"Coordinates");
            double lon = 0, lat = 0;
            // The same code fills either end: the references pick the slots of the first or the
            // last point, and the flags after the reading follow the same choice.
            int& x = isLast ? read.x2 : read.x1;
            int& y = isLast ? read.y2 : read.y1;
            const bool placed = readNumber(trimmedText(childNamed(at, u"Longitude")), lon) &&
                                readNumber(trimmedText(childNamed(at, u"Latitude")), lat) && toMapUnits(lat, lon, x, y);
            int bearing = -1;
            const std::string bear = trimmedText(childNamed(childNamed(p, u"LineAttributes"), u"BEAR"));
            const bool hasBearing = std::sscanf(bear.c_str(), "%d", &bearing) == 1;
            (isLast ? last : first) = placed;
            (isLast ? bearing2 : bearing1) = hasBearing;
            (isLast ? read.bearingLast : read.bearingFirst) = bearing;
        }
        // Unlike a CSV line, an XML location is passed over unless both ends have a bearing.
        if (!first || !last || !bearing1 || !bearing2 || !isLength(metres)) continue;
        read.id = base::CPString(id.c_str());
        if (read.id.getLength() == 0) continue;
        read.length = static_cast<float>(metres);
        out = read;
        return S_OK;
    }
}

// ---------------------------------------------------------------- matching a location

// A candidate lies on a road element near the reference point: the foot of the point on the element, moved 2 m
// into the element when it falls on one of its ends, so that the trial route starts on this element and not on
// the next one at the junction:
//
//     junction o--x-----------x--o junction      x: candidates for feet at or near an end
//
HRESULT CPOpenLRReader::findCandidates(int x, int y, int mode, std::vector<SPCandidateRoad>& out) const {
    out.clear();
    base::CPArray<kernel::SPObjectRef> refs;
    base::CPArray<float> distances;
    // Walking trials may also use roads closed to cars, which is what makes the pedestrian attempt
    // in decodeLocation wider than the car attempt.
    const int filter = mode == kModePedestrian ? features::kAccessAny : features::kAccessCars;
    base::ignoreResult(features::findRoadElementsNear(base::SPDPoint(x, y), kCandidateRadius, refs, distances, filter),
                       "a search that finds no road leaves the list empty, and no candidate is then the answer");
    const double offset = data::metresToMapUnits(kEndOffset);
    for (std::uint32_t i = 0; i < refs.getSize(); ++i) {
        base::CPSmartPtr<features::CPFCRoadEl> element(new features::CPFCRoadEl());
        if (base::failed(element->setSourceById(refs[i]))) continue;
        const geometry::CPPolylineGeometry* line = element->getGeometry();
        if (!line || line->getPointCount() < 2) continue;
        const base::SPDPoint at(x, y);
        base::SPDPoint foot;
        float along = 0.0f;
        line->projectPoint(&at, &foot, &along, nullptr, nullptr, nullptr);
        const double length = line->getLength();
        // On an element 100 m long, a foot at 0.5 m moves to 2 m, one at 99 m moves to 98 m and
        // one at 40 m stays. The min and max keep the point on elements shorter than the offset.
        const double from = along <= offset            ? std::min(offset, length)
                            : along >= length - offset ? std::max(0.0, length - offset)
                                                       : along;
        geometry::CPPointGeometry point;
        if (base::failed(line->getPointAtDistance(&from, &point))) continue;
        SPCandidateRoad c;
        c.element = refs[i];
        // The distance is that of the search result, not of the moved point, so the shift away
        // from the ends does not affect the later scoring.
        c.distance = distances[i];
        c.point =
            SPOpenLRCandidate{double(point.getPoint()->x), double(point.getPoint()->y), data::metresToMapUnits(1.0)};
        out.push_back(c);
    }
    return out.empty() ? E_FAIL : S_OK;
}

// Replaces whatever route the shared calculator held with one between the two points. After true,
// the directions and the length can be read until the next trial; after false, they must not be
// used.
bool CPOpenLRReader::runTrialRoute(const SPOpenLRCandidate& from, const SPOpenLRCandidate& to, int mode) {
    CPMemoryRouteCalculatorImplementation& route = *m_calculator;
    base::ignoreResult(route.reset(1, 1), "clearing the route always answers S_OK");
    if (base::failed(route.addStop(nullptr, from.x, from.y, from.radius)) ||
        base::failed(route.addStop(nullptr, to.x, to.y, to.radius)))
        return false;
    base::ignoreResult(route.setTransportMode(-1, mode), "a setter of a plain value, which cannot fail");
    return base::succeeded(route.recalculateRoute(kCalcFull)) && route.isRouteValid();
}

// Joins the pieces of the calculator's current route into one line that starts nearer the first
// reference point. A trial run takes the stretches actually travelled, which length and bearing
// tests need; the final run takes whole road elements and records which ones were used.
HRESULT CPOpenLRReader::collectLocationPath(int location, double fraction, bool finalRun,
                                            const SPOpenLRLocation& reference, geometry::CPPolylineGeometry& line) {
    line = geometry::CPPolylineGeometry();
    bool skipped = false;
    kernel::SPObjectRef previous;
    std::vector<std::pair<kernel::SPObjectRef, int>> used;
    // The route's items, one a road link: the itinerary merges the links of a street into one direction.
    for (const auto& item : m_calculator->getDirections()) {
        directions::CPDirection& d = *item;
        kernel::SPObjectRef element;
        if (d.getCode() >= kFirstStopCode && d.getCode() <= kLastStopCode) continue;
        if (base::failed(d.getRoadElement(&element))) continue;
        geometry::CPPolylineGeometry piece;
        if (!finalRun) {
            if (const geometry::CPPolylineGeometry* own = d.getLineGeometry())
                piece = geometry::CPPolylineGeometry::copyOf(own->getPoints(), own->getPointCount());
        } else {
            base::CPSmartPtr<features::CPFCRoadEl> road(new features::CPFCRoadEl());
            const geometry::CPPolylineGeometry* whole =
                base::succeeded(road->setSourceById(element)) ? road->getGeometry() : nullptr;
            // An element travelled for no more than the given share of its length is left out:
            // with 0.5, a road of 100 m needs more than 50 m. This drops side roads that the route
            // only touches at its ends.
            if (!whole || d.getDistance() <= fraction * data::mapUnitsToMetres(whole->getLength())) {
                skipped = true;
                continue;
            }
            // Several directions in a row can lie on one element; its whole geometry is added
            // once.
            if (element.id == previous.id && element.index == previous.index) continue;
            previous = element;
            used.emplace_back(element, location);
            piece = geometry::CPPolylineGeometry::copyOf(whole->getPoints(), whole->getPointCount());
        }
        if (piece.getPointCount() == 0) continue;
        int keptT = 0, keptS = 0;
        base::ignoreResult(directions::joinPolylines(line, piece, &keptT, &keptS, 0),
                           "the piece is not empty, the one case that fails");
    }
    // When the share rule has removed everything, as on a short location inside one long road, the
    // path is collected again with share 0. The test for a positive fraction ends the recursion
    // after one repeat.
    if (finalRun && line.getPointCount() == 0 && skipped && fraction > 0)
        return collectLocationPath(location, 0.0, true, reference, line);
    const std::uint32_t n = line.getPointCount();
    if (n > 1) {
        const base::CPPOINT* p = line.getPoints();
        const auto d2 = [&](const base::CPPOINT& a) {
            return std::hypot(double(a.x) - reference.x1, double(a.y) - reference.y1);
        };
        // The line is turned round when its last point is nearer the first reference point than
        // its first point is, so the stored line runs in the location's direction.
        if (d2(p[n - 1]) < d2(p[0])) {
            std::vector<base::CPPOINT> reversed(p, p + n);
            std::reverse(reversed.begin(), reversed.end());
            line = geometry::CPPolylineGeometry::copyOf(reversed.data(), n);
        }
    }
    // Only a final run replaces the pending uses; trial runs leave them alone, and
    // decodeOpenLRLocations takes them over once the location has succeeded.
    if (finalRun) m_pendingUse = std::move(used);
    return S_OK;
}

std::vector<std::size_t> CPOpenLRReader::acceptByBearings(const SPOpenLRLocation& reference,
                                                          const std::vector<SPTrial>& trials,
                                                          std::vector<std::size_t> kept,
                                                          const std::vector<SPCandidateRoad>& first,
                                                          const std::vector<SPCandidateRoad>& last) const {
    // Without a bearing at both ends there is nothing to compare, and all routes of fitting length
    // go on to the distance score.
    if (reference.bearingFirst < 0 || reference.bearingLast < 0) return kept;
    std::vector<std::size_t> accepted;
    int ts = 0, te = 0, successes = 0;
    bool widenStartNext = true;
    // Starts with exact agreement and widens the tolerances one degree at a time, in turn at the
    // start and at the end, so the best agreeing trials are found first. If nothing fits before
    // both limits are reached, the result is empty.
    while (ts < kBearingLimit || te < kBearingLimit) {
        for (auto it = kept.begin(); it != kept.end();) {
            const SPTrial& t = trials[*it];
            if (bearingDifference(t.bearingFirst, reference.bearingFirst) <= ts &&
                bearingDifference(t.bearingLast, reference.bearingLast) <= te) {
                accepted.push_back(*it);
                // An accepted trial leaves the list, so the next, wider pass cannot add it twice.
                it = kept.erase(it);
            } else {
                ++it;
            }
        }
        if (!accepted.empty()) {
            // The first success is followed by up to two wider passes that let in near equals. If
            // trials first fit at tolerances 4 and 3, the next pass uses 5 and 4; if the nearest
            // accepted start then lies 7 m away, the last pass uses 8 at the start. The limit can
            // end the loop sooner.
            if (++successes == 1) {
                ++ts, ++te;
                continue;
            }
            if (successes > 2) break;
            double nearestFirst = kNoScore, nearestLast = kNoScore;
            for (std::size_t a : accepted) {
                nearestFirst = std::min(nearestFirst, first[static_cast<std::size_t>(trials[a].first)].distance);
                nearestLast = std::min(nearestLast, last[static_cast<std::size_t>(trials[a].last)].distance);
            }
            if (nearestFirst > kFarCandidate) ts += kFarWidening;
            if (nearestLast > kFarCandidate) te += kFarWidening;
            continue;
        }
        (widenStartNext ? ts : te) += 1;
        widenStartNext = !widenStartNext;
    }
    return accepted;
}

// Tries candidate pairs by car, then the same by foot, then a walk between the bare reference
// points, and stops at the first that gives a line of two points or more.
HRESULT CPOpenLRReader::decodeLocation(int location, const SPOpenLRLocation& reference, int mode,
                                       geometry::CPPolylineGeometry& line) {
    std::vector<SPCandidateRoad> first, last;
    // Both ends need a candidate. If either has none, no trial is run and control falls through to
    // the wider attempts at the bottom.
    const bool candidates = base::succeeded(findCandidates(reference.x1, reference.y1, mode, first)) &&
                            base::succeeded(findCandidates(reference.x2, reference.y2, mode, last));
    const double twentyMetres = data::metresToMapUnits(kBearingReach);
    std::vector<SPTrial> trials;
    double best = kNoScore;
    for (std::size_t a = 0; candidates && a < first.size(); ++a)
        for (std::size_t b = 0; b < last.size(); ++b) {
            // The length starts at -1 and stays so when the route fails or is too short, which
            // marks the trial as unusable for the filter below.
            SPTrial t{static_cast<int>(a), static_cast<int>(b)};
            geometry::CPPolylineGeometry trial;
            if (runTrialRoute(first[a].point, last[b].point, mode) &&
                base::succeeded(collectLocationPath(location, 0.0, false, reference, trial)) &&
                trial.getPointCount() > 1 && m_calculator->getLengthOfRoute() >= kShortestRoute) {
                t.length = m_calculator->getLengthOfRoute();
                t.bearingFirst = getLineBearing(trial, true, twentyMetres);
                t.bearingLast = getLineBearing(trial, false, twentyMetres);
                best = std::min(best, t.length);
            }
            trials.push_back(t);
        }
    // Routes far longer or shorter than the reference, or clearly longer than the best one, are no match.
    std::vector<std::size_t> kept;
    const double wanted = reference.length;
    for (std::size_t i = 0; i < trials.size(); ++i) {
        const double l = trials[i].length;
        // Zero lengths are sorted out before the division. A reference of length 0 therefore keeps
        // no trial and relies on the straight walk at the end.
        if (l < 0 || std::min(l, wanted) <= 0 || std::max(l, wanted) / std::min(l, wanted) >= kLengthRatio) continue;
        // With a best of 500 m, 540 m passes by ratio, while 600 m fails both tests. With a best
        // of 100 m, 135 m fails the ratio but passes because it is within 40 m.
        if (l / best < kBestRatio || best >= l - kBestSlack) kept.push_back(i);
    }
    const std::vector<std::size_t> accepted = acceptByBearings(reference, trials, kept, first, last);
    const SPTrial* chosen = nullptr;
    double score = kNoScore;
    for (std::size_t i : accepted) {
        const double d1 = first[static_cast<std::size_t>(trials[i].first)].distance;
        const double d2 = last[static_cast<std::size_t>(trials[i].last)].distance;
        // Squares favour pairs that are fairly close at both ends: 3 m and 4 m score 25 and beat 1
        // m and 6 m with 37. On a tie the earlier trial stays.
        if (d1 * d1 + d2 * d2 < score) score = d1 * d1 + d2 * d2, chosen = &trials[i];
    }
    if (chosen &&
        runTrialRoute(first[static_cast<std::size_t>(chosen->first)].point,
                      last[static_cast<std::size_t>(chosen->last)].point, mode) &&
        base::succeeded(collectLocationPath(location, kCoveredShare, true, reference, line)) &&
        line.getPointCount() > 1)
        return S_OK;
    // The pedestrian attempt is this same method called again; it ends here, so the recursion goes
    // one level deep and the straight walk is tried just once.
    if (mode != kModeCar) return E_FAIL;
    if (base::succeeded(decodeLocation(location, reference, kModePedestrian, line))) return S_OK;
    // Last of all, a walk straight between the reference points themselves.
    const double metre = data::metresToMapUnits(1.0);
    if (runTrialRoute(SPOpenLRCandidate{double(reference.x1), double(reference.y1), metre},
                      SPOpenLRCandidate{double(reference.x2), double(reference.y2), metre}, kModePedestrian) &&
        base::succeeded(collectLocationPath(location, kCoveredShare, true, reference, line)) &&
        line.getPointCount() > 1)
        return S_OK;
    return E_FAIL;
}

// ---------------------------------------------------------------- the run

HRESULT CPOpenLRReader::decodeOpenLRLocations(const char16_t* inputPath, const char16_t* outputPath) {
    if (base::failed(open(inputPath))) return S_OK;
    // Trial routes run on a calculator of their own: the user's route stays as it is.
    m_calculator = base::CPSmartPtr<CPMemoryRouteCalculatorImplementation>(new CPMemoryRouteCalculatorImplementation());
    m_calculator->loadSettings();
    m_calculator->setFailureReportSuppressed(1);
    m_ids.clear();
    m_lines.clear();
    m_elementUse.clear();
    SPOpenLRLocation location;
    while (readNextLocation(location) == S_OK) {
        auto line = std::make_unique<geometry::CPPolylineGeometry>();
        // The index the location will have in m_ids and m_lines if it is decoded. A failed
        // location uses none up, so the indices in the file have no gaps.
        const int index = static_cast<int>(m_ids.size());
        // A failed location can leave uses behind from a final run, and they must not be credited
        // to the next one.
        m_pendingUse.clear();
        if (base::failed(decodeLocation(index, location, kModeCar, *line))) continue;
        // Uses are filed only after success, so the indices in m_elementUse refer to lines that
        // exist.
        for (const auto& [element, at] : m_pendingUse) m_elementUse[{element.id.value, element.index}].push_back(at);
        m_ids.push_back(location.id);
        m_lines.push_back(std::move(line));
    }
    base::ignoreResult(close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    m_calculator = nullptr;
    // Without an output path the run only decodes, and the results stay in the members.
    return outputPath ? writeTrafficFile(outputPath) : S_OK;
}

namespace {

/// Whether an element runs along a line in the line's direction (1) or against it (0); 1 when its first point is
/// not on the line.
std::uint16_t directionAgainst(const geometry::CPPolylineGeometry& element, const geometry::CPPolylineGeometry& line) {
    const std::uint32_t n = line.getPointCount(), m = element.getPointCount();
    if (m < 2) return 1;
    const base::CPPOINT* p = line.getPoints();
    // The first two points of the element are enough to tell its direction. On a line A, B, C, D,
    // an element starting C, B runs against the line (0) and one starting C, D runs with it (1).
    const base::CPPOINT a = element.getPoints()[0], b = element.getPoints()[1];
    const auto same = [](const base::CPPOINT& u, const base::CPPOINT& v) { return u.x == v.x && u.y == v.y; };
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!same(p[i], a)) continue;
        if (i == 0) return 1;
        // Nothing follows the line's last point, so an element that begins there can only run back
        // along the line.
        if (i == n - 1) return 0;
        // If neither neighbour is the element's second point, the search goes on, because a line
        // may pass through the same point again.
        if (same(p[i - 1], b)) return 0;
        if (same(p[i + 1], b)) return 1;
    }
    return 1;
}

}  // namespace

// Layout: the number of locations, their fixed-width names, each line as a point count with x and
// y pairs, the number of keys, then keys of 12 bytes. The whole is built in memory first and
// written with one call.
HRESULT CPOpenLRReader::writeTrafficFile(const char16_t* path) const {
    std::vector<std::uint8_t> bytes;
    putU32(bytes, static_cast<std::uint32_t>(m_ids.size()));
    for (const base::CPString& id : m_ids) {
        char ansi[kIdBytes * 2 + 1] = {};
        base::wideToAnsi(ansi, id, static_cast<int>(sizeof ansi));
        // Shorter names are filled up with zeros and longer ones are cut. A name of 32 bytes or
        // more has no terminating zero in the file.
        for (std::size_t i = 0; i < kIdBytes; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i < std::strlen(ansi) ? ansi[i] : 0));
    }
    for (const auto& line : m_lines) {
        putU32(bytes, line->getPointCount());
        for (std::uint32_t i = 0; i < line->getPointCount(); ++i) {
            putU32(bytes, static_cast<std::uint32_t>(line->getPoints()[i].x));
            putU32(bytes, static_cast<std::uint32_t>(line->getPoints()[i].y));
        }
    }
    // Elements of at most two locations are keyed by their direction of travel; the first location keeps a key.
    std::vector<std::uint8_t> keys;
    std::map<std::tuple<std::uint32_t, std::uint16_t, std::uint16_t>, int> written;
    for (const auto& [element, users] : m_elementUse) {
        if (users.size() > 2) continue;
        base::CPSmartPtr<features::CPFCRoadEl> road(new features::CPFCRoadEl());
        const geometry::CPPolylineGeometry* own =
            base::succeeded(road->setSourceById(kernel::SPObjectRef(base::IDObject_t{element.first}, element.second)))
                ? road->getGeometry()
                : nullptr;
        for (int user : users) {
            // An element that cannot be loaded counts as running with the line.
            const std::uint16_t flag = own ? directionAgainst(*own, *m_lines[static_cast<std::size_t>(user)]) : 1;
            const auto key = std::make_tuple(element.first, static_cast<std::uint16_t>(element.second), flag);
            // Two locations using an element in opposite directions give two keys, with flags 1
            // and 0. In the same direction the second finds its key taken and is left out.
            if (!written.emplace(key, user).second) continue;
            putU32(keys, element.first);
            keys.push_back(static_cast<std::uint8_t>(element.second));
            keys.push_back(static_cast<std::uint8_t>(element.second >> 8));
            keys.push_back(static_cast<std::uint8_t>(flag));
            // Brings the key to 12 bytes: four for the element, two for its index, one for the
            // flag, this zero and four for the location.
            keys.push_back(0);
            putU32(keys, static_cast<std::uint32_t>(user));
        }
    }
    putU32(bytes, static_cast<std::uint32_t>(written.size()));
    bytes.insert(bytes.end(), keys.begin(), keys.end());
    // Written beside the target and renamed over it: a failed write leaves the traffic file that was there.
    const std::u16string target(path), beside = target + u".new";
    HRESULT hr = S_OK;
    {
        base::CPDiskFile file;
        hr = file.open(beside.c_str(), base::kFileCreate | base::kFileWrite);
        if (base::failed(hr)) return hr;
        std::uint32_t done = 0;
        hr = file.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &done);
        // A write that stores fewer bytes than asked counts as a failure even when the call
        // reports success.
        if (base::succeeded(hr) && done != bytes.size()) hr = E_FAIL;
        // The file is closed on failure too and before it is renamed. The result of closing counts
        // only when the writing went well, so the earlier error is the one returned.
        const HRESULT closed = file.close();
        if (base::succeeded(hr)) hr = closed;
    }
    if (base::succeeded(hr)) {
        const auto moved = platform::replaceDurably(beside.c_str(), target.c_str());
        if (moved != platform::ERROR_SUCCESS) hr = base::fromWin32(moved);
    }
    // Whether the write, the close or the rename failed, the unfinished file beside the target is
    // removed, and the caller gets the original error.
    if (base::failed(hr)) platform::deleteFile(beside.c_str());
    return hr;
}

}  // namespace routing
