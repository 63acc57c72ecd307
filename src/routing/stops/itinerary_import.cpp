// The itinerary text: stop blocks, each a stop line and the lines of its
// description.
//
//   {STOP1} 612345 245678 {Start} {Warszawa, Dworzec Centralny} 1 {Odjazd
//   o 8:00}
//   {STOP2} 613020 246110 {Meta} {Warszawa, Plac Zamkowy} punkt podstawowy {}
//
// Numbers are metres of the data set's grid (easting, then northing); the
// type is a basic point when it is "1" or begins with "punkt podstawowy".

#include "base/text/text_routines.h"
#include "config/flavour.h"
#include "data/object_cache.h"
#include "features/road.h"
#include "features/road_search.h"
#include "routing/stops/stop_mgr.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace routing {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;

namespace {

/// The longest line the import reads at once; the rest is the next line.
constexpr std::uint32_t kMaxLine = 1024;
constexpr char16_t kStopMark[] = u"{STOP";
constexpr char16_t kBasicPoint[] = u"punkt podstawowy";
constexpr std::size_t kNoPosition = std::u16string::npos;

bool isBlank(char16_t c) { return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r'; }

std::size_t skipBlanks(const std::u16string& line, std::size_t at) {
    while (at < line.size() && isBlank(line[at])) ++at;
    return at;
}

/// Grid metres as map units of the data set, truncated as single precision.
double toMapUnits(std::int32_t metres) {
    const data::CPObjectCache* cache = data::objectCache();
    const double units = cache ? cache->metersToUnits(metres) : metres;
    return std::trunc(static_cast<float>(units));
}

/// The device inserts an itinerary's stops on the road nearest them; the PC
/// binds them as it binds every stop.
bool bindsToNearestRoad() { return kernel::flavour().kind == kernel::FlavourKind::device; }

bool isBasicPointType(const std::u16string& line, std::size_t at) {
    if (line[at] == u'1') return true;
    const std::u16string_view word(kBasicPoint);
    if (line.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (base::toLowerUnit(line[at + i]) != word[i]) return false;
    return true;
}

/// A parse error: the message and the column it is reported at (-1: the line's length).
struct SPLineError {
    const char16_t* message = nullptr;
    int column = -1;
};

/// What a stop line says.
struct SPStopLine {
    int index = -1;
    double x = 0, y = 0;
    std::u16string shortName, fullName, description;
    bool basicPoint = false;
};

}  // namespace

void CPStopMgr::formatParseError(base::CPString* errors, int line, int column, const char16_t* message) {
    if (!errors) return;
    base::CPString prefix;
    prefix.format(u"Linia %d, kolumna %d: ", line, column);
    *errors += prefix;
    *errors += base::CPString(message);
}

namespace {

// The fields of a stop line up to and including the full name; the type and
// the description are read once the stop exists.
SPLineError readStopHead(const std::u16string& line, int stopCount, SPStopLine& out, std::size_t& afterFullName) {
    const std::size_t numberEnd = line.find(u'}');
    if (numberEnd == kNoPosition) return {u"Brak ogranicznika \"}\" za numerem punktu trasy"};
    const std::u16string number = line.substr(std::char_traits<char16_t>::length(kStopMark),
                                              numberEnd - std::char_traits<char16_t>::length(kStopMark));
    // Compared before the step down to an index, so that the lowest number a text can give does not overflow.
    const int stopNumber = base::wcsToInt(number.c_str());
    if (stopNumber < 1 || stopNumber > stopCount + 1) return {u"Zły numer punktu trasy"};
    out.index = stopNumber - 1;
    std::size_t at = skipBlanks(line, numberEnd + 1);
    if (at >= line.size()) return {u"Brak współrzędnej X"};
    out.x = toMapUnits(base::wcsToInt(line.c_str() + at));
    while (at < line.size() && line[at] >= u'0' && line[at] <= u'9') ++at;
    at = skipBlanks(line, std::min(at + 1, line.size()));
    if (at >= line.size()) return {u"Brak współrzędnej Y"};
    out.y = toMapUnits(base::wcsToInt(line.c_str() + at));
    const std::size_t shortOpen = line.find(u'{', at);
    if (shortOpen == kNoPosition) return {u"Brak ogranicznika \"{\" przed nazwą skrótową punktu"};
    const std::size_t shortClose = line.find(u'}', shortOpen + 1);
    if (shortClose == kNoPosition) return {u"Brak ogranicznika \"}\" za nazwą skrótową punktu"};
    out.shortName = line.substr(shortOpen + 1, shortClose - shortOpen - 1);
    const std::size_t fullOpen = line.find(u'{', shortClose);
    if (fullOpen == kNoPosition) return {u"Brak ogranicznika \"{\" przed nazwą pełną punktu"};
    const std::size_t fullClose = line.find(u'}', fullOpen + 1);
    if (fullClose == kNoPosition) return {u"Brak ogranicznika \"}\" za nazwą pełna punktu"};
    out.fullName = line.substr(fullOpen + 1, fullClose - fullOpen - 1);
    afterFullName = fullClose + 1;
    return {};
}

// The type and the start of the description, after the full name.
SPLineError readStopTail(const std::u16string& line, std::size_t afterFullName, SPStopLine& out) {
    const std::size_t type = skipBlanks(line, afterFullName);
    if (type >= line.size()) return {u"Nie znaleziono typu punktu trasy"};
    out.basicPoint = isBasicPointType(line, type);
    const std::size_t open = line.find(u'{', type + 1);
    if (open == kNoPosition)
        return {u"Nie znaleziono ogranicznika \"{\" przed opisem punktu trasy", static_cast<int>(type + 1)};
    const std::size_t close = line.find(u'}', open + 1);
    out.description = line.substr(open + 1, close == kNoPosition ? kNoPosition : close - open - 1);
    return {};
}

/// The road nearest a point as the object of a new stop; null when none.
base::CPSmartPtr<data::CPObject> nearestRoad(double x, double y) {
    base::CPSmartPtr<features::CPRoad> road;
    if (base::failed(features::findNearestRoadElement(static_cast<int>(x), static_cast<int>(y), &road, nullptr,
                                                      features::kRoadModeAny)) ||
        !road)
        return nullptr;
    return base::CPSmartPtr<data::CPObject>(road.get());
}

}  // namespace

HRESULT CPStopMgr::importItinerary(base::CPDiskFile& file, std::uint32_t start, std::uint32_t length,
                                   base::CPString* errors, int create) {
    if (!file.isOpen()) return E_FAIL;
    std::uint32_t before = 0;
    if (base::failed(file.getPosition(before)) || base::failed(file.seek(static_cast<std::int32_t>(start), 0)))
        return E_FAIL;
    std::uint32_t limit = std::min(length, kMaxLine);
    int lineNumber = 0;
    std::u16string description;
    int block = -1;  // the stop whose description is being read
    std::vector<char16_t> buffer(kMaxLine + 1);
    const auto closeBlock = [&] {
        if (block >= 0)
            base::ignoreResult(m_stops.setStopDescription(block, description.c_str()),
                               "the block's stop was checked to lie in the list when its line was read");
        description.clear();
    };
    while (limit > 0) {
        std::uint32_t read = 0;
        const HRESULT hr = file.readLine(buffer.data(), limit + 1, &read);
        if (base::failed(hr) || read == 0) break;
        ++lineNumber;
        const std::u16string line(buffer.data(), read);
        if (line.rfind(kStopMark, 0) == 0) {
            closeBlock();
            SPStopLine stop;
            std::size_t afterFullName = 0;
            SPLineError error = readStopHead(line, getStopCount(), stop, afterFullName);
            if (!error.message && create) {
                base::CPSmartPtr<data::CPObject> road;
                if (bindsToNearestRoad()) {
                    road = nearestRoad(stop.x, stop.y);
                    if (!road) error = {u"Nie udało się znaleźć drogi w otoczeniu podanego punktu"};
                }
                if (!error.message) {
                    const HRESULT inserted = insertStop(stop.index, road, stop.x, stop.y, 0);
                    if (base::failed(inserted)) return inserted;
                    base::ignoreResult(m_stops.setStopShortName(stop.index, stop.shortName.substr(0, kMaxLine).c_str()),
                                       "the stop was placed at this index just above");
                    base::ignoreResult(m_stops.setStopName(stop.index, stop.fullName.substr(0, kMaxLine).c_str()),
                                       "the stop was placed at this index just above");
                }
            } else if (!error.message) {
                base::ignoreResult(
                    m_stops.setStopShortName(stop.index, stop.shortName.c_str()),
                    "an index outside the list fails here and is reported as a wrong stop number just below");
            }
            if (!error.message && stop.index >= getStopCount()) error = {u"Zły numer punktu trasy"};
            if (!error.message) error = readStopTail(line, afterFullName, stop);
            if (error.message) {
                formatParseError(errors, lineNumber, error.column < 0 ? static_cast<int>(read) : error.column,
                                 error.message);
                return E_FAIL;
            }
            base::ignoreResult(m_stops.setStopBasicPoint(stop.index, stop.basicPoint),
                               "the index was checked against the list just above");
            block = stop.index;
            description = stop.description;
        } else if (block >= 0) {
            description += line.substr(0, line.find(u'}'));
        }
        std::uint32_t position = 0;
        if (base::failed(file.getPosition(position))) break;
        const std::uint32_t consumed = position - start;
        if (consumed >= length) break;
        if (consumed + limit >= length) limit = length - consumed;
    }
    closeBlock();
    return file.seek(static_cast<std::int32_t>(before), base::kSeekBegin);
}

HRESULT CPStopMgr::importItineraryFile(const char16_t* path, base::CPString* errors) {
    base::CPDiskFile file;
    if (base::failed(file.open(path, base::kFileRead, base::kTextAnsi))) return S_OK;
    std::uint32_t length = 0;
    if (const HRESULT hr = file.getLength(length); base::failed(hr)) return hr;
    const HRESULT hr = importItinerary(file, 0, length, errors, 1);
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    return hr;
}

}  // namespace routing
