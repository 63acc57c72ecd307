/*
 * Turns the wpt elements of a GPX file into import points held in the shared configuration.
 * readGpxFile resets the counters, parses the file into a TinyXML document, counts the waypoints
 * if asked, then walks them; an element is read into a fresh point, matched to a configured
 * category and appended or dropped. The element pointers belong to the document, so it has to
 * outlive the walk. Clearing config.workerRunning ends both loops early and keeps the points taken
 * so far. The first faulty lines are tallied on the way and become a message only if the list ends
 * up empty.
 */
#include "manager/app/gpx_reader.h"

#include "base/io/xml_text.h"
#include "base/text/text_routines.h"
#include "config/message_box.h"
#include "config/translation.h"
#include "manager/app/manager_text.h"

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace manager {

using base::CPString;

namespace {

/// The longest prefix of the text that forms a decimal number; 0 when the
/// text begins with none. Never follows the locale.
double leadingNumber(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
    // The sign is taken by hand because from_chars accepts a minus but no plus.
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Without this test from_chars would take a second minus itself and read "--5" as -5.
    if (*text == '+' || *text == '-') return 0;  // one sign only
    double value = 0;
    // Parsing stops at the first character that does not fit: "52.1N" gives 52.1 and "52,1" gives
    // 52. Words such as "nan" and "inf" are also accepted here; the negated range test in
    // readWaypoint turns them away, since a comparison with NaN is false.
    const auto result = std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
    if (result.ec != std::errc()) return 0;
    return negative ? -value : value;
}

// TinyXML does not resolve namespaces, so Value() is the tag as written, prefix included, and the
// match is case-sensitive.
bool isNamed(const TiXmlElement* element, const char* name) { return std::strcmp(element->Value(), name) == 0; }

/// The element's text when its first child is a text node.
void takeText(const TiXmlElement* element, CPString& field) {
    // An empty element, or one that starts with a comment or a nested element, leaves the field as
    // it was.
    const TiXmlNode* first = element->FirstChild();
    if (!first || !first->ToText()) return;
    utf8ToString(first->Value(), field);
}

void readExtension(const TiXmlElement* extensions, SPImportWaypoint& point) {
    const TiXmlElement* ext = extensions->FirstChildElement("fgpx:wpt-ext");
    if (!ext) return;
    for (const TiXmlElement* e = ext->FirstChildElement(); e; e = e->NextSiblingElement()) {
        CPString* field = isNamed(e, "fgpx:adres")   ? &point.address
                          : isNamed(e, "fgpx:tel")   ? &point.phone
                          : isNamed(e, "fgpx:email") ? &point.email
                          : isNamed(e, "fgpx:www")   ? &point.www
                                                     : nullptr;
        if (field) {
            if (const char* text = e->GetText()) utf8ToString(text, *field);
        } else if (isNamed(e, "fgpx:wendar")) {
            int code = 0;
            // A missing or non-numeric kategoriaId leaves categoryId untouched; takeWaypoints
            // reads 0 as no category.
            if (e->QueryIntAttribute("kategoriaId", &code) == TIXML_SUCCESS) point.categoryId = code;
        }
    }
}

/// False when the element lacks a coordinate.
bool readWaypoint(const TiXmlElement* wpt, SPImportWaypoint& point) {
    // Attribute returns null for a missing attribute, and leadingNumber dereferences its argument,
    // so both are tested first.
    const char* lat = wpt->Attribute("lat");
    const char* lon = wpt->Attribute("lon");
    if (!lat || !lon) return false;
    point.latitude = leadingNumber(lat);
    point.longitude = leadingNumber(lon);
    // A point off the globe would be projected to nonsense: it is dropped like one without a coordinate.
    if (!(std::fabs(point.latitude) <= 90.0 && std::fabs(point.longitude) <= 180.0)) return false;
    for (const TiXmlElement* e = wpt->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (isNamed(e, "name")) {
            takeText(e, point.name);
        } else if (isNamed(e, "desc")) {
            takeText(e, point.description);
        } else if (isNamed(e, "link")) {
            const char* href = e->Attribute("href");
            const TiXmlElement* type = e->FirstChildElement("type");
            const char* kind = type ? type->GetText() : nullptr;
            // A link counts only with both an address and a type text; otherwise just this link is
            // skipped and the point is kept.
            if (!href || !kind) continue;
            CPString address;
            if (!utf8ToString(href, address)) continue;
            if (std::strcmp(kind, "image") == 0) {
                point.images.push_back(address);
            } else if (std::strcmp(kind, "audio") == 0) {
                // Images accumulate, but there is one sound per point, so a later audio link
                // replaces an earlier one.
                point.audio = address;
            }
        } else if (isNamed(e, "extensions")) {
            readExtension(e, point);
        }
    }
    return true;
}

void countPoint(std::atomic<std::uint32_t>* progress) {
    if (progress) ++*progress;
}

}  // namespace

// Compares unit by unit after lowering, so the order follows code unit values, not an alphabet.
// The terminating zero is the smallest unit and puts a prefix first: "Ala" against "ALA B" is
// equal for three units, then 0 against a space gives -1.
int compareWaypointNames(const SPImportWaypoint& a, const SPImportWaypoint& b) {
    const char16_t* x = a.name.getTextPtr();
    const char16_t* y = b.name.getTextPtr();
    for (;; ++x, ++y) {
        const char16_t p = base::toLowerUnit(*x), q = base::toLowerUnit(*y);
        if (p != q) return p < q ? -1 : 1;
        if (!p) return 0;
    }
}

namespace {

// Why a file gave no point: the first fault met, with its line (1 for the first) when it has one.
class Problem {
public:
    explicit Problem(CPString* out) : out_(out) {}
    void note(const char16_t* key, int line = 0) {
        // The first note wins, so the order of the calls is the priority of the faults. A null
        // target makes each note do nothing.
        if (!out_ || !out_->isEmpty()) return;
        if (line > 0)
            out_->format(kernel::translate(key), line);
        else
            *out_ = CPString(kernel::translate(key));
    }

private:
    CPString* out_;
};

/// The file's gpx element; null, with the fault noted, when the file cannot be read, is damaged or is no GPX.
const TiXmlElement* gpxOf(const CPString& path, TiXmlDocument& document, Problem& fault) {
    std::string text;
    if (!readWholeFile(path, text)) {
        fault.note(u"APP_IMPORTPOI_GPX_UNREADABLE");
        return nullptr;
    }
    // Passing UTF-8 explicitly means that the encoding named in the XML declaration is not
    // consulted.
    document.Parse(base::paddedXmlText(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        // ErrorRow can be 0 when the parser has no position; raising it to 1 keeps note from
        // treating it as "no line".
        fault.note(u"APP_IMPORTPOI_GPX_DAMAGED_LINE", std::max(1, document.ErrorRow()));
        return nullptr;
    }
    const TiXmlElement* gpx = document.FirstChildElement("gpx");
    if (!gpx) fault.note(u"APP_IMPORTPOI_GPX_NOT_GPX");
    return gpx;
}

/// What the walk over the waypoints met besides the points it took: whether there was any waypoint, and the
/// lines of the first without a place and of the first without a known category.
struct SPWaypointTally {
    bool anyPoint = false;
    // 0 means that none was met, since TinyXML rows count from 1.
    int firstWithoutPlace = 0, firstWithoutCategory = 0;
};

/// Takes the waypoints of known categories into the import, their categories chosen, while the worker runs.
void takeWaypoints(const TiXmlElement& gpx, CPImportPOIConfig& config, std::atomic<std::uint32_t>* progress,
                   SPWaypointTally& tally) {
    for (const TiXmlElement* e = gpx.FirstChildElement(); e && config.workerRunning; e = e->NextSiblingElement()) {
        if (!isNamed(e, "wpt")) continue;  // metadata and everything else
        tally.anyPoint = true;
        SPImportWaypoint point;
        if (!readWaypoint(e, point)) {
            // Only the first line is kept, to show where to start correcting the file.
            if (!tally.firstWithoutPlace) tally.firstWithoutPlace = e->Row();
            continue;
        }
        if (point.categoryId == 0 && !tally.firstWithoutCategory) tally.firstWithoutCategory = e->Row();
        if (point.categoryId == 0) {
            ++config.pointsWithoutCategory;
            countPoint(progress);
            continue;
        }
        // The file's code is exchanged for the configuration's own id: kategoriaId 12 with a
        // category of sourceCode 12 and categoryId 3 stores 3. With duplicate source codes the
        // first category wins.
        const auto category = std::find_if(config.categories.begin(), config.categories.end(),
                                           [&](const SPPOICategory& c) { return c.sourceCode == point.categoryId; });
        if (category == config.categories.end()) {
            if (!tally.firstWithoutCategory) tally.firstWithoutCategory = e->Row();
            continue;
        }
        point.categoryId = category->categoryId;
        if (!config.isCategoryChosen(point.categoryId)) config.chosenCategoryIds.push_back(point.categoryId);
        // The counters read the point before it is moved into the list; after the move its images
        // and audio can no longer be relied on.
        config.pictureLinks += static_cast<std::uint32_t>(point.images.size());
        if (!point.audio.isEmpty()) ++config.pointsWithSound;
        config.pois.push_back(std::move(point));
        countPoint(progress);
    }
}

}  // namespace

bool readGpxFile(const CPString& path, std::atomic<std::uint32_t>* progress, CPImportPOIConfig& config,
                 std::atomic<std::uint32_t>* total, CPString* problem) {
    // Problem writes only into an empty string, so a text left from an earlier call would block
    // the new one.
    if (problem) problem->empty();
    Problem fault(problem);
    // Points already in the list are kept and this file is added to them, so their totals and
    // chosen categories must stay too. They restart only with an empty list.
    if (config.pois.empty()) {
        config.pictureLinks = 0;
        config.pointsWithSound = 0;
        config.chosenCategoryIds.clear();
    }
    config.pointsWithoutCategory = 0;
    // Set before the walk, because both loops run only while it is non-zero; a stop request has to
    // come after this line.
    config.workerRunning = 1;

    char narrow[260];
    // The narrow name serves only as a check that the path converts into 260 bytes; the file
    // itself is read through the wide path.
    if (!wideToCp1250(path.getTextPtr(), narrow, sizeof narrow)) {
        kernel::showMessageBox(u"Wystąpił błąd podczas konwersji nazwy pliku z UNICODE na ANSII", u"",
                               kernel::kMessageBoxOk);
        return false;
    }
    TiXmlDocument document;
    const TiXmlElement* gpx = gpxOf(path, document, fault);
    if (!gpx) return false;

    if (progress) *progress = 0;
    if (total) {
        // A separate pass, so that the total is known before the first point is taken.
        std::uint32_t count = 0;
        for (const TiXmlElement* e = gpx->FirstChildElement("wpt"); e && config.workerRunning;
             e = e->NextSiblingElement("wpt"))
            ++count;
        *total = count;
    }
    SPWaypointTally tally;
    takeWaypoints(*gpx, config, progress, tally);
    // Sorts earlier points together with the new ones. Points whose names compare equal end up in
    // no particular order.
    std::sort(config.pois.begin(), config.pois.end(),
              [](const SPImportWaypoint& a, const SPImportWaypoint& b) { return compareWaypointNames(a, b) < 0; });
    if (config.pois.empty()) {
        if (!tally.anyPoint) fault.note(u"APP_IMPORTPOI_GPX_NO_POINTS");
        if (tally.firstWithoutPlace) fault.note(u"APP_IMPORTPOI_GPX_BAD_PLACE_LINE", tally.firstWithoutPlace);
        if (tally.firstWithoutCategory) fault.note(u"APP_IMPORTPOI_GPX_NO_CATEGORY_LINE", tally.firstWithoutCategory);
    }
    return true;
}

}  // namespace manager
