/*
 * Imports user points from a text file in the data folder and exports stored points in the same
 * semicolon-separated form. The import reads the whole file, turns each line into an object
 * through importLine, writes one report line for each, then deletes the input. A line must pass
 * every step, from its fields and coordinates to the nearest road and the surrounding area, before
 * its object is added to the cache. The export walks the regions of the read-write cache and
 * writes degrees with formatDmsCoordinate, whose text parseDmsCoordinate reads back.
 */
#include "attach/user_points.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/containers/ref_count.h"
#include "base/text/code_page.h"
#include "base/text/line_parser.h"
#include "base/text/text_routines.h"
#include "data/data_errors.h"
#include "data/object_cache.h"
#include "data/rw_cache.h"
#include "features/poi.h"
#include "features/road_search.h"
#include "geometry/point_geometry.h"
#include "platform/os/file.h"
#include "platform/os/text.h"

namespace kernel {

using base::E_FAIL;
using base::failed;
using base::HRESULT;
using base::S_OK;

namespace {

// The class number that each imported point is created with.
constexpr std::uint16_t kUserPointClass = 370;
constexpr std::size_t kReportLineLimit = 383;

constexpr const char* kHelpBox[] = {
    "/-------------------------------------------------------------------------------\\",
    "| W każdej linii pliku zdefiniuj jeden obiekt                                   |",
    "| Uzyj nastepujacej skladni:                                                    |",
    "| fc;t;x;y;name;info;                                                           |",
    "|                                                                               |",
    "| gdzie:                                                                        |",
    "| fc    - numer kategorii:                                                      |",
    "| t     - typ wspolrzednych:                                                    |",
    "|         2 - uklad S92 liczba calkowita                                        |",
    "|         S - dlugosc i szerokosc geograficzna zapisana jako liczba rzeczywista |",
    "|         N - dlugosc i szerokosc geograficzna w formacie: xx.mmsst             |",
    "|             (t - dziesiata sekundy)                                           |",
    "| x,y   - wspolrzedne w formacie zdefiniowanym powyzej                          |",
    "| name  - nazwa obiektu, nie wiecej niz 50 znakow                               |",
    "| info  - dodatkowa informacja o obiekcie, nie wiecej niz 255 znakow            |",
    "|                                                                               |",
    "| np:                                                                           |",
    "| 7001;N;21.00300;52.13450;Dom;Moj dom;                                         |",
    "\\-------------------------------------------------------------------------------/",
};

std::u16string joined(const std::u16string& folder, const char16_t* name) {
    // An empty folder gives the bare name, and a backslash is added only where the folder lacks
    // one: "maps" and "a.txt" give "maps\a.txt".
    if (folder.empty()) return name;
    return folder.back() == u'\\' ? folder + name : folder + u'\\' + name;
}

/// Writes bytes to the report; the report is a convenience, so a short write changes nothing else.
void put(platform::File& file, const std::string& text) {
    std::uint32_t done = 0;
    file.write(text.data(), static_cast<std::uint32_t>(text.size()), done);
}

/// The n-th (from 1) field of the parser's line, up to ";" or the end of the line, cut to the limit. False when the
/// line has fewer fields.
bool field(const base::CPParser& line, std::int32_t n, std::size_t limit, std::string& out) {
    // One byte more than the limit, for the terminator.
    std::vector<char> buffer(limit + 1, 0);
    if (failed(line.getNthField(buffer.data(), static_cast<std::int32_t>(buffer.size()), ';', n))) return false;
    out = buffer.data();
    return true;
}

/// 8-bit text widened unit by unit.
std::u16string widened(const std::string& text) {
    std::u16string out;
    // The unsigned loop variable matters: byte 0xB3 becomes 0x00B3, where a signed char would be
    // extended to 0xFFB3.
    for (unsigned char c : text) out.push_back(c);
    return out;
}

std::string ansi(const char16_t* text) {
    // Room for two bytes per UTF-16 unit and the terminator: 3 units get 7 bytes.
    std::vector<char> buffer(std::char_traits<char16_t>::length(text) * 2 + 1);
    base::wideToAnsi(buffer.data(), text, static_cast<int>(buffer.size()));
    return buffer.data();
}

/// Parses a whole number or decimal text; none for anything else.
std::optional<double> number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const std::u16string wide = widened(text);
    char16_t* end = nullptr;
    (void)end;
    // The character check below also refuses exponents, blanks and decimal commas, so "1e5" and
    // "21,5" give no value.
    const double value = base::wcsToDouble(wide.c_str());
    // The routine stops at the first unit that is no number; a text with anything else is refused.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+')) return std::nullopt;
    return value;
}

/// One line turned into a point of the user data; false when any part of it fails.
bool importLine(data::CPObjectCache& cache, base::CPCoordConverter* converter, const base::CPParser& line) {
    std::string fc, type, x, y, name, info;
    // The type is read one unit longer than it may be, so that a longer one is seen and refused.
    if (!field(line, 1, 15, fc) || !field(line, 2, 2, type) || !field(line, 3, 15, x) || !field(line, 4, 15, y) ||
        !field(line, 5, 50, name) || !field(line, 6, 255, info))
        return false;
    if (type.size() != 1) return false;
    const auto code = number(fc);
    // The code is later narrowed to 16 bits, so anything outside 0 to 65535 is refused here
    // instead of wrapping.
    if (!code || *code < 0 || *code > 0xFFFF) return false;

    double easting = 0, northing = 0;
    if (type == "2") {
        const auto gx = number(x), gy = number(y);
        if (!gx || !gy) return false;
        // Grid coordinates count in whole metres; a fraction is dropped towards zero, so 5000.9
        // becomes 5000.
        easting = std::trunc(*gx);
        northing = std::trunc(*gy);
    } else if (type == "S" || type == "N") {
        // Only geographic input needs the converter; lines of type 2 can be imported without one.
        if (!converter) return false;
        const auto lon = type == "S" ? number(x) : parseDmsCoordinate(x);
        const auto lat = type == "S" ? number(y) : parseDmsCoordinate(y);
        if (!lon || !lat) return false;
        // The converter takes latitude before longitude and gives northing before easting, the
        // reverse of the x, y order in the line.
        converter->geoToGrid(*lat, *lon, northing, easting);
    } else {
        return false;
    }
    const auto mapX = static_cast<std::int32_t>(cache.metersToUnits(easting));
    const auto mapY = static_cast<std::int32_t>(cache.metersToUnits(northing));

    base::CPSmartPtr<data::CPObject> object;
    if (failed(cache.createObject(kUserPointClass, &object, static_cast<std::uint16_t>(*code), nullptr)) || !object)
        return false;
    void* face = nullptr;
    if (failed(object->queryInterface(features::kClassPOI, &face)) || !face) return false;
    auto* point = static_cast<features::CPPOI*>(face);
    base::ignoreResult(point->setName(widened(name).c_str()), "a setter of a plain value, which cannot fail");
    base::ignoreResult(point->setComment(widened(info).c_str()), "a setter of a plain value, which cannot fail");
    if (failed(point->setGeometry(new geometry::CPPointGeometry(mapX, mapY)))) return false;

    kernel::SPObjectRef road;
    // A road is required: when the search finds none, the line fails, although the object already
    // has its name and geometry.
    if (failed(features::findNearestRoadElement(mapX, mapY, &road, nullptr, 0))) return false;
    base::ignoreResult(point->setRoadRef(road), "a setter of a plain value, which cannot fail");

    // The settlement the point lies in (or next to) names its place.
    base::CPSmartPtr<data::CPObject> area;
    if (failed(features::findAreaAtPoint(mapX, mapY, &area, nullptr, nullptr)) || !area) return false;
    data::IDObject_t areaId{};
    base::ignoreResult(point->setSettlementId(*area->getId(&areaId)), "a setter of a plain value, which cannot fail");
    // Adding comes last, so a line that fails in an earlier step never reaches the cache's
    // addObject.
    return !failed(cache.addObject(object));
}

}  // namespace

// Reads degrees, a dot, and exactly five digits: two of minutes, two of seconds, one of tenths.
// "52.13450" is 52 degrees, 13 minutes and 45.0 seconds, or about 52.229167.
std::optional<double> parseDmsCoordinate(const std::string& text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || text.size() != dot + 6) return std::nullopt;
    std::size_t start = text[0] == '-' ? 1 : 0;
    // No coordinate has more than three digits of whole degrees; a longer run would not fit a double at all.
    if (start == dot || dot - start > 3) return std::nullopt;
    // After this loop the only dot is the one already found and the rest are digits, so the
    // conversions below cannot throw.
    for (std::size_t i = start; i < text.size(); ++i)
        if (i != dot && !std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
    const double degrees = std::stod(text.substr(start, dot - start));
    const int minutes = std::stoi(text.substr(dot + 1, 2));
    const int seconds = std::stoi(text.substr(dot + 3, 2));
    const int tenths = text[dot + 5] - '0';
    if (minutes >= 60 || seconds >= 60) return std::nullopt;
    const double value = degrees + minutes / 60.0 + (seconds + tenths / 10.0) / 3600.0;
    // The sign comes from the text, not from the degrees, which would lose it at zero: "-0.30000"
    // gives -0.5.
    return start ? -value : value;
}

// Works in whole tenths of a second, 36000 to a degree, so that rounding carries into minutes and
// degrees and no field can show 60. For 21.0083333 this is 756300: 21 degrees with 300 left, which
// is 0 minutes and 30.0 seconds, written "21.00300".
std::string formatDmsCoordinate(double degrees) {
    const bool negative = degrees < 0;
    // Whole tenths of a second, rounded, so that the text reads back to the nearest tenth.
    long long tenths = std::llround(std::fabs(degrees) * 36000.0);
    const long long whole = tenths / 36000;
    tenths %= 36000;
    const int minutes = static_cast<int>(tenths / 600);
    tenths %= 600;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%s%lld.%02d%02d%d", negative ? "-" : "", whole, minutes,
                  static_cast<int>(tenths / 10), static_cast<int>(tenths % 10));
    return buffer;
}

// The current data set's folder goes before the data root. With neither, the result is empty and
// joined() yields bare file names.
std::u16string userPointFolder(const data::CPObjectCache& cache) {
    if (const char16_t* folder = cache.getCurrentDataSetFolder(); folder && folder[0]) return folder;
    if (const char16_t* root = cache.getDataRoot(); root && root[0]) return root;
    return {};
}

// Without an input file nothing happens and no report is made. If the report cannot be created,
// the import stops before the first line and the input stays for another run.
void importUserPoints(data::CPObjectCache& cache) {
    const std::u16string folder = userPointFolder(cache);
    const std::u16string inputPath = joined(folder, kImportFile);
    std::string content;
    {
        platform::File input;
        if (input.open(inputPath, platform::FileAccess::Read, platform::FileDisposition::OpenExisting) != 0) return;
        std::uint64_t size = 0;
        input.size(size);
        content.resize(static_cast<std::size_t>(size));
        std::uint32_t done = 0;
        if (size && input.read(content.data(), static_cast<std::uint32_t>(size), done) != 0) return;
        // Cuts the text to the bytes really read, which may be fewer than the size asked for.
        content.resize(done);
    }
    platform::File report;
    if (report.open(joined(folder, kImportReportFile), platform::FileAccess::Write,
                    platform::FileDisposition::CreateAlways) != 0)
        return;

    base::CPCoordConverter* converter = cache.getCoordConverter();
    int imported = 0, lines = 0;
    // The parser reads the last line again once it stands on the text's end, so it is asked first.
    base::CPParser parser(content.data(), static_cast<std::int32_t>(std::min<std::size_t>(content.size(), INT32_MAX)));
    char text[kReportLineLimit + 1] = {};
    while (!content.empty() && !parser.atEnd()) {
        parser.nextLine();
        // Failed and empty lines count too, so the summary compares imported points with all
        // lines: 4 good lines of 5 give "4/5".
        ++lines;
        const bool ok = importLine(cache, converter, parser);
        if (ok) ++imported;
        // An empty line has no content to copy and is reported as an empty text.
        if (failed(parser.getLine(text, sizeof text, true))) text[0] = 0;
        put(report, std::string(ok ? "ok: " : "err: ") + text + "\r\n");
    }
    char summary[96];
    std::snprintf(summary, sizeof summary, "Zaimportowono poprawnie: %d/%d\r\n", imported, lines);
    put(report, summary);
    // The syntax help follows only when no line succeeded, which includes an empty input file.
    if (imported == 0) {
        put(report, "\r\n");
        for (const char* boxLine : kHelpBox) put(report, ansi(platform::fromUtf8(boxLine).c_str()) + "\r\n");
    }
    report.close();
    // The input goes even when lines failed, so a second call does not import the same points
    // again; the failed lines remain only in the report. Its handle was closed at the end of the
    // block above.
    platform::deleteFile(inputPath);
}

// Creates the file before it looks for the converter and the cache, so when either is absent the
// result is S_OK with an empty file. A file that cannot be created gives 1.
HRESULT exportFavourites(data::CPObjectCache& cache) {
    data::CPRWCache* rw = nullptr;
    const std::u16string folder = userPointFolder(cache);
    platform::File file;
    if (file.open(joined(folder, kFavouritesFile), platform::FileAccess::Write,
                  platform::FileDisposition::CreateAlways) != 0)
        return 1;
    base::CPCoordConverter* converter = cache.getCoordConverter();
    if (!converter || failed(data::getRWCache(&rw)) || !rw) return S_OK;
    // Regions are numbered from 1, and a number without a region is skipped.
    for (int r = 1; r <= rw->getRegionCount(); ++r) {
        data::CPRWCollection* region = rw->getRegion(r);
        if (!region) continue;
        int position = region->getFirstPosition();
        base::CPSmartPtr<data::CPObject> object;
        // getNext is given the position by address to move it on, and 0 ends the region, so the
        // continue below goes to the next object.
        while (position != 0 && !failed(region->getNext(&position, &object))) {
            void* face = nullptr;
            // An object that is no point of interest ends the whole export; lines written before
            // it stay in the file.
            if (failed(object->queryInterface(features::kClassPOI, &face)) || !face) return data::kErrForeignObject;
            auto* point = static_cast<features::CPPOI*>(face);
            // A point without a position has nothing to write.
            geometry::CPPOINT at{};
            if (failed(point->getPosition(&at))) continue;
            double latitude = 0, longitude = 0;
            // Here too y, the northing, goes first, and latitude comes back first.
            converter->gridToGeo(cache.unitsToMeters(at.y), cache.unitsToMeters(at.x), latitude, longitude);
            char16_t name[256] = {}, info[256] = {};
            base::ignoreResult(point->getName(name, 255),
                               "a text that cannot be read is left empty, and the empty text is the answer");
            base::ignoreResult(point->getComment(info, 255),
                               "a text that cannot be read is left empty, and the empty text is the answer");
            char head[64];
            // The mask drops bit 15 of the code: 39769 (0x9B59) is written as 7001.
            std::snprintf(head, sizeof head, "%d;N;", point->getFeatureCode() & 0x7FFF);
            // Longitude is written before latitude, matching the x and y fields that importLine
            // expects for type N.
            put(file, head + formatDmsCoordinate(longitude) + ";" + formatDmsCoordinate(latitude) + ";" + ansi(name) +
                          ";" + ansi(info) + ";\r\n");
        }
    }
    return S_OK;
}

}  // namespace kernel
