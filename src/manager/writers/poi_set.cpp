#include "manager/writers/poi_set.h"

#include "base/coords/coord_converter.h"
#include "base/io/disk_file.h"
#include "base/text/code_page.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/kvdf_file_writer.h"
#include "manager/writers/objects_w.h"
#include "manager/writers/qsi_generator.h"
#include "manager/writers/text_index_files.h"
#include "platform/os/file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>

namespace manager {

using base::CPString;
using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string trim(std::u16string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && isSpace(s[a])) ++a;
    while (b > a && isSpace(s[b - 1])) --b;
    return std::u16string(s.substr(a, b - a));
}

std::u16string beforeFirstDigit(const std::u16string& s) {
    std::size_t i = 0;
    while (i < s.size() && !isDigit(s[i])) ++i;
    return trim(std::u16string_view(s).substr(0, i));
}

std::u16string toStd(const CPString& s) {
    return std::u16string(s.getTextPtr(), static_cast<std::size_t>(s.getLength()));
}
CPString fromStd(const std::u16string& s) { return CPString(s.c_str(), static_cast<int>(s.size())); }

bool isStreetPrefix(const std::u16string& piece) {
    if (piece.size() < 3) return false;
    std::u16string head = piece.substr(0, 3);
    for (char16_t& c : head)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return head == u"ul." || head == u"al." || head == u"pl." || head == u"os.";
}

// A double to a 32-bit integer, truncated toward zero and saturated.
bool toGridUnit(double v, std::int32_t& out) {
    if (!std::isfinite(v)) return false;
    if (v >= 2147483647.0)
        out = 2147483647;
    else if (v <= -2147483648.0)
        out = -2147483647 - 1;
    else
        out = static_cast<std::int32_t>(v);
    return true;
}

std::vector<char> narrowText(const CPString& text, int codePage) {
    std::vector<char> out(static_cast<std::size_t>(text.getLength()) + 1, 0);
    if (text.getLength() > 0)
        base::wideToCodePage(codePage, out.data(), text.getTextPtr(), static_cast<int>(out.size()));
    out.back() = 0;
    return out;
}

// The stored unit nearest to a grid position in metres, handed on as the
// pre-scale value that `scaleCoordinate` (which cuts toward zero) takes to
// that unit. Rounding once here keeps every stored point within half a unit
// of its source on each axis; cutting to whole metres and then again to
// units would put it up to a metre plus a unit off.
// Both signs alike give the same ratio; a ratio that enlarges leaves units
// that no pre-scale value reaches, and is cut as before.
bool roundsToUnits(const SPPrepareParams& params) {
    const std::int64_t a = std::abs(static_cast<std::int64_t>(params.scaleNumerator));
    const std::int64_t b = std::abs(static_cast<std::int64_t>(params.scaleDenominator));
    return a != 0 && a <= b && (params.scaleNumerator < 0) == (params.scaleDenominator < 0);
}

// The whole unit (or, cut, metre) that a grid position in metres stands
// in, before it is saturated to 32 bits; it never falls as the metres grow.
double wholeUnitOf(double metres, const SPPrepareParams& params) {
    if (!roundsToUnits(params)) return std::trunc(metres);
    const double a = std::fabs(static_cast<double>(params.scaleNumerator));
    const double b = std::fabs(static_cast<double>(params.scaleDenominator));
    return std::round(metres * a / b);
}

// std::round for the values that a grid position in units takes, without
// the library call that millions of points would make: below 2^52 the cut
// toward zero is exact, and so is what it cut off.
double roundedHalfAway(double v) {
    constexpr double kWhole = 4503599627370496.0;  // 2^52: from here on every value is whole
    if (!(std::fabs(v) < kWhole)) return std::round(v);
    const double cut = static_cast<double>(static_cast<std::int64_t>(v));
    const double rest = v - cut;
    return rest >= 0.5 ? cut + 1.0 : rest <= -0.5 ? cut - 1.0 : cut;
}

// The grid unit before scaling of a whole unit that wholeUnitOf gave.
bool preScaleUnitOfWhole(double whole, const SPPrepareParams& params, std::int32_t& out) {
    const std::int64_t a = std::abs(static_cast<std::int64_t>(params.scaleNumerator));
    const std::int64_t b = std::abs(static_cast<std::int64_t>(params.scaleDenominator));
    std::int32_t unit = 0;
    if (!toGridUnit(whole, unit)) return false;
    // u * b / a rounded away from zero for u >= 0, toward minus infinity
    // below: the scaled value then lies in [u, u + 1) or (u - 1, u], which
    // the cut toward zero takes to u.
    const std::int64_t s = static_cast<std::int64_t>(unit) * b;
    const std::int64_t pre = s >= 0 ? (s + a - 1) / a : -((-s + a - 1) / a);
    if (pre > 2147483647 || pre < -2147483647 - 1) return false;
    out = static_cast<std::int32_t>(pre);
    return true;
}

bool toPreScaleUnit(double metres, const SPPrepareParams& params, std::int32_t& out) {
    if (!roundsToUnits(params)) return toGridUnit(metres, out);
    return preScaleUnitOfWhole(wholeUnitOf(metres, params), params, out);
}

// A geographic position in grid units before scaling; false when it gives no
// usable map coordinates.
bool geoToUnits(base::CPCoordConverter& converter, double latitude, double longitude, const SPPrepareParams& params,
                std::int32_t& x, std::int32_t& y) {
    double northing = 0, easting = 0;
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90.0 ||
        std::fabs(longitude) > 180.0)
        return false;
    // The quick projection gives the stored units of the full series unless
    // a value lies so near the middle between two units that the slightest
    // difference could tip it; such a point takes the full series.
    converter.geoToGridQuick(latitude, longitude, northing, easting);
    if (!roundsToUnits(params)) {
        const auto settled = [&params](double metres) {
            constexpr double tolerance = base::CPCoordConverter::kQuickTolerance;
            return wholeUnitOf(metres - tolerance, params) == wholeUnitOf(metres + tolerance, params);
        };
        if (!settled(easting) || !settled(northing)) converter.geoToGrid(latitude, longitude, northing, easting);
        if (!std::isfinite(easting) || !std::isfinite(northing)) return false;
        if (!toPreScaleUnit(easting, params, x) || !toPreScaleUnit(northing, params, y)) return false;
    } else {
        // wholeUnitOf, once for each side of the tolerance: the rounding and
        // the scaling never fall as the metres grow, so where both sides
        // give one unit, the metres between them give it too.
        const double a = std::fabs(static_cast<double>(params.scaleNumerator));
        const double b = std::fabs(static_cast<double>(params.scaleDenominator));
        const auto whole = [a, b](double metres) { return roundedHalfAway(metres * a / b); };
        constexpr double tolerance = base::CPCoordConverter::kQuickTolerance;
        double wholeEast = whole(easting - tolerance), wholeNorth = whole(northing - tolerance);
        if (wholeEast != whole(easting + tolerance) || wholeNorth != whole(northing + tolerance)) {
            converter.geoToGrid(latitude, longitude, northing, easting);
            wholeEast = whole(easting);
            wholeNorth = whole(northing);
        }
        if (!std::isfinite(easting) || !std::isfinite(northing)) return false;
        if (!preScaleUnitOfWhole(wholeEast, params, x) || !preScaleUnitOfWhole(wholeNorth, params, y)) return false;
    }
    // The scale ratio must not overflow 32-bit arithmetic.
    const double scale = std::fabs(static_cast<double>(params.scaleNumerator));
    return std::fabs(static_cast<double>(x)) * scale <= 2147483647.0 &&
           std::fabs(static_cast<double>(y)) * scale <= 2147483647.0;
}

// Places a point object from its geographic position; false when the
// position gives no usable map coordinates.
bool placeObject(CPPointW& object, base::CPCoordConverter& converter, float latitude, float longitude,
                 const SPPrepareParams& params) {
    std::int32_t x = 0, y = 0;
    if (!geoToUnits(converter, latitude, longitude, params, x, y)) return false;
    object.position = CPPointGeomW(x, y);
    return base::succeeded(object.prepareGeometry(params));
}

void newGuid(std::uint8_t* out) {
    std::random_device device;
    for (int i = 0; i < 16; i += 4) {
        const std::uint32_t v = device();
        std::memcpy(out + i, &v, 4);
    }
    out[7] = static_cast<std::uint8_t>((out[7] & 0x0F) | 0x40);  // a random (version 4) identifier
    out[8] = static_cast<std::uint8_t>((out[8] & 0x3F) | 0x80);
}

std::vector<std::uint8_t> coordinateSystemBlock(const SPPOIFileSettings& s) {
    std::vector<std::uint8_t> block(kCoordinateSystemSize, 0);
    block[0] = static_cast<std::uint8_t>(s.projectionKind);
    std::memcpy(block.data() + 1, &s.projectionScale, 8);
    std::memcpy(block.data() + 9, &s.centralMeridian, 8);
    std::memcpy(block.data() + 17, &s.falseEasting, 4);
    std::memcpy(block.data() + 21, &s.falseNorthing, 4);
    return block;
}

}  // namespace

HRESULT CPQSIIndexStep::generate(const SPPOIFileSettings& s) {
    CPQSIGenerator generator(toStd(s.path));
    return generator.generate(static_cast<int>(s.indexParam1), static_cast<std::uint16_t>(s.indexParam2), s.indexParam3,
                              static_cast<std::uint8_t>(s.indexParam4), s.indexParam5);
}

CPString settlementNameFromAddress(const CPString& address) {
    const std::u16string text = toStd(address);
    if (text.empty()) return CPString();
    std::vector<std::u16string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(u',', start);
        pieces.push_back(trim(std::u16string_view(text).substr(
            start, comma == std::u16string::npos ? std::u16string::npos : comma - start)));
        if (comma == std::u16string::npos) break;
        start = comma + 1;
    }
    switch (pieces.size()) {
    case 1: {
        std::size_t i = 0;
        const std::u16string& p = pieces[0];
        while (i < p.size() && (isDigit(p[i]) || p[i] == u'-')) ++i;  // a postal code
        return fromStd(beforeFirstDigit(trim(std::u16string_view(p).substr(i))));
    }
    case 2: {
        if (isStreetPrefix(pieces[0])) {
            const std::u16string& second = pieces[1];
            std::size_t last = second.size();
            for (std::size_t i = 0; i < second.size(); ++i)
                if (isDigit(second[i])) last = i;
            return fromStd(last == second.size() ? trim(second) : trim(std::u16string_view(second).substr(last + 1)));
        }
        return fromStd(beforeFirstDigit(pieces[0]));
    }
    case 3:
        return fromStd(pieces[1]);
    default:
        return CPString();
    }
}

CPString linkFileName(const CPString& link) {
    const std::u16string text = toStd(link);
    // Behind the last separator of either kind, so that no "..\" of a link
    // survives into the name under which the picture is stored.
    const std::size_t at = text.find_last_of(u"/\\");
    if (at == std::u16string::npos) return CPString();
    const std::u16string name = text.substr(at + 1);
    if (name == u"." || name == u"..") return CPString();
    return fromStd(name);
}

CPString makeMediaText(const SPPOIInput& in) {
    std::u16string images;
    for (std::size_t i = 0; i < in.images.size(); ++i) {
        if (i) images += u';';
        images += toStd(in.images[i]);
    }
    std::u16string text;
    const auto part = [&text](const char16_t* scheme, const std::u16string& value) {
        text += scheme;
        text += u"://";
        text += value;
        text += u"//";
    };
    part(u"comment", toStd(in.description));
    part(u"sound", toStd(in.audio));
    part(u"image", images);
    part(u"mailto", toStd(in.email));
    part(u"callto", toStd(in.phone));
    part(u"http", toStd(in.www));
    return fromStd(text);
}

HRESULT CPPOISet::addPOI(const SPPOIInput& input) {
    std::uint32_t settlementId = 0;
    if (!input.settlementName.isEmpty()) {
        const std::u16string key = toStd(input.settlementName);
        const auto it = settlementIds_.find(key);
        if (it != settlementIds_.end()) {
            settlementId = it->second;
        } else {
            SPPOISettlement settlement;
            settlement.id = static_cast<std::uint32_t>(nextId_++);
            settlement.name = input.settlementName;
            settlement.longitude = input.longitude;
            settlement.latitude = input.latitude;
            // Only a record inserted directly can hold the id already. The town is then left out, as any duplicate
            // id is, and the point names no town rather than the record that holds the id; the town's name stays
            // free for the next point that names it.
            if (base::succeeded(addSettlement(settlement))) {
                settlementId = settlement.id;
                settlementIds_.emplace(key, settlementId);
            }
        }
    }
    SPPOIEntry entry;
    entry.id = static_cast<std::uint32_t>(nextId_++);
    entry.name = input.name;
    entry.mediaText = makeMediaText(input);
    entry.longitude = input.longitude;
    entry.latitude = input.latitude;
    entry.featureCode = input.featureCode;
    entry.settlementId = settlementId;
    return insertPOI(entry);
}

HRESULT CPPOISet::addSettlement(const SPPOISettlement& settlement) {
    if (settlement.name.isEmpty() || usedIds_.count(settlement.id)) return E_FAIL;
    usedIds_.insert(settlement.id);
    settlements_.push_back(settlement);
    settlementCodes_.insert(settlement.featureCode);
    return S_OK;
}

HRESULT CPPOISet::insertPOI(const SPPOIEntry& entry) {
    if (usedIds_.count(entry.id)) return E_FAIL;
    usedIds_.insert(entry.id);
    pois_.push_back(entry);
    poiCodes_.insert(entry.featureCode);
    return S_OK;
}

namespace {}  // namespace

bool CPMapObjectContext::toMapUnits(double latitude, double longitude, base::SPIntPoint& out) const {
    return geoToUnits(converter_, latitude, longitude, params, out.x, out.y);
}

std::uint32_t CPMapObjectContext::addText(const base::CPString& text) const {
    return model.stringTable.addString(narrowText(text, codePage_).data());
}

namespace {

// Fills the model from the set; what cannot be placed is counted and left out.
void fillModel(CPKVDFFile& model, const SPPOIFileSettings& settings, const std::vector<SPPOISettlement>& settlements,
               const std::vector<SPPOIEntry>& pois, const std::unordered_set<std::uint32_t>& usedIds,
               SPPOIWriteReport& report, HRESULT& added) {
    base::CPCoordConverter converter(settings.centralMeridian, settings.projectionScale, settings.falseEasting,
                                     settings.falseNorthing);
    SPPrepareParams params;
    params.scaleNumerator = settings.scaleNumerator;
    params.scaleDenominator = settings.scaleDenominator;
    params.tolerance = 1;
    params.smallPartTolerance = 4;
    const int codePage = static_cast<int>(settings.codePage);
    model.stringTable.reserve(settlements.size() + 2 * pois.size());

    // Objects go to the model in ascending id order, towns first.
    std::vector<std::pair<CPId, std::unique_ptr<CPObjectW>>> settlementObjects, poiObjects;
    for (const SPPOISettlement& s : settlements) {
        if (!usedIds.count(s.id)) continue;
        const CPId id(kIdSource, s.id, 1, 0);
        auto object = std::make_unique<CPSettlementW>(id, s.featureCode);
        if (!placeObject(*object, converter, s.latitude, s.longitude, params)) {
            ++report.skippedBadPosition;
            continue;
        }
        object->flags = static_cast<std::uint8_t>(object->flags | kSettlementPrepared);
        const std::uint32_t name = model.stringTable.addString(narrowText(s.name, codePage).data());
        if (object->nameId == 0) object->nameId = name;
        settlementObjects.emplace_back(id, std::move(object));
    }
    for (const SPPOIEntry& p : pois) {
        if (!usedIds.count(p.id)) continue;
        const CPId id(kIdSource, p.id, 1, 0);
        auto object = std::make_unique<CPPOIW>(id, p.featureCode);
        if (!placeObject(*object, converter, p.latitude, p.longitude, params)) {
            ++report.skippedBadPosition;
            continue;
        }
        if (p.settlementId != 0 && !usedIds.count(p.settlementId)) {
            ++report.skippedUnknownSettlement;
            continue;
        }
        object->references[kPOISettlement] =
            p.settlementId != 0 ? CPId(kIdSource, p.settlementId, 1, 0) : CPId(kIdFinal, 0, 0, 0);
        const std::uint32_t name = model.stringTable.addString(narrowText(p.name, codePage).data());
        if (object->texts[kPOIName] == 0) object->texts[kPOIName] = name;
        object->texts[kPOIMedia] = model.stringTable.addString(narrowText(p.mediaText, codePage).data());
        poiObjects.emplace_back(id, std::move(object));
    }
    for (auto* group : {&settlementObjects, &poiObjects}) {
        std::stable_sort(group->begin(), group->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [id, object] : *group) {
            const bool isSettlement = group == &settlementObjects;
            // A refused object stays here and goes with the map.
            if (failed(model.addObject(object))) {
                ++report.skippedRefused;
                continue;
            }
            ++(isSettlement ? report.settlementsWritten : report.poisWritten);
        }
    }
    // The caller's objects follow the towns and points.
    if (settings.addMapObjects) added = settings.addMapObjects(CPMapObjectContext(model, converter, params, codePage));
}

void deleteTextIndexFiles(const std::u16string& target) {
    for (const char16_t* extension : kTextIndexExtensions) {
        const std::u16string path = textIndexPath(target, extension);
        if (platform::fileExists(path)) platform::deleteFile(path);
    }
}

// The index needs the data file under its name, but not on disk: it is made
// while the disk takes the file. A file that does not reach the disk is
// taken away again, whatever became of the index.
// A file that could not be written keeps the system's cause (a full disk, say), and one whose objects crowd a spot
// beyond what a region numbers says so; any other failure is a plain one, as callers have always had it.
HRESULT withCause(HRESULT hr) { return base::win32Of(hr) || hr == kErrObjectsShareOneSpot ? hr : E_FAIL; }

HRESULT writeIndexWhileFlushing(base::CPDiskFile& file, const std::u16string& temporary, const std::u16string& target,
                                IPSearchIndexGenerator& index, const SPPOIFileSettings& settings) {
    if (const platform::Error moved = platform::moveFile(temporary, target, true); moved != 0) {
        (void)file.close();
        platform::deleteFile(temporary);
        return base::fromWin32(moved);
    }
    // A failed flush or close keeps its own code, which says why (a full disk, say).
    std::future<HRESULT> flushed = std::async(std::launch::async, [&file] {
        const HRESULT hr = file.flush();
        return base::firstFailure(hr, file.close());
    });
    const HRESULT indexed = index.generate(settings);
    if (const HRESULT written = flushed.get(); failed(written)) {
        platform::deleteFile(target);
        return withCause(written);
    }
    if (failed(indexed)) return withCause(indexed);
    deleteTextIndexFiles(target);
    return S_OK;
}

}  // namespace

HRESULT CPPOISet::writeDataFile(const SPPOIFileSettings& settings, IPSearchIndexGenerator* generator,
                                SPPOIWriteReport* reportOut) {
    SPPOIWriteReport report;
    const std::u16string target = toStd(settings.path);
    const std::u16string temporary = target + u".new";
    base::CPDiskFile file;
    if (target.empty()) return E_FAIL;
    if (const HRESULT opened = file.open(temporary.c_str(), base::kFileReadWrite | base::kFileCreate); failed(opened))
        return withCause(opened);
    // The text index beside the file is a listing for people; without it the data file is written all the same.
    (void)openTextIndexFiles(target.c_str());

    HRESULT hr = S_OK;
    // What follows the road graph waits beside the file while the graph is
    // completed; the writer outlives the model, so that what it leaves to be
    // removed goes while the model is let go of and the index is made.
    CPKVDFFileWriter writer;
    writer.setTailPath(temporary + u".tail");
    writer.setObjectsWritten(settings.objectsWritten);
    {
        CPKVDFFile model(settings.albumId, settings.volumeId);
        // A country's packed geometry waits in the working folder, not in memory, until its regions are written.
        // A store that cannot spill keeps it in memory, and the file is written all the same.
        (void)model.geometryStore.spillTo(temporary + u".geometry");
        model.geometryWhenWritten = true;
        model.codePage = static_cast<std::uint16_t>(settings.codePage);
        model.charset = static_cast<std::uint16_t>(settings.charset);
        model.fileKind = 0;
        for (std::uint32_t v : settings.volumeIds) model.volumeIds.push_back(static_cast<std::uint8_t>(v));
        CPString version;
        version.format(u"%d.%d.%d.%d", 5, 0, 6, 99);
        model.setMetadata(version, CPString(u"version"));
        newGuid(model.fileGuid);
        model.coordinateSystem = coordinateSystemBlock(settings);
        model.unitNumerator = settings.unitNumerator;
        model.unitDenominator = settings.unitDenominator;
        CPKVDFLayer* towns = model.addLayer(1, kLayerSettlementAreas | kLayerAdminUnits);
        towns->featureCodes.assign(settlementCodes_.begin(), settlementCodes_.end());
        CPKVDFLayer* points = model.addLayer(4, kLayerRoutePOIs | kLayerPoints);
        points->featureCodes.assign(poiCodes_.begin(), poiCodes_.end());

        fillModel(model, settings, settlements_, pois_, usedIds_, report, hr);
        // A model that could not be prepared is never written.
        if (base::succeeded(hr)) hr = model.prepare();
        if (base::succeeded(hr)) hr = writer.write(file, model);
    }
    hr = base::firstFailure(hr, closeTextIndexFiles());
    if (reportOut) *reportOut = report;
    CPQSIIndexStep searchIndex;
    IPSearchIndexGenerator& index = generator ? *generator : searchIndex;
    if (base::succeeded(hr) && settings.targetInWorkingFolder)
        return writeIndexWhileFlushing(file, temporary, target, index, settings);
    if (base::succeeded(hr)) hr = file.flush();
    hr = base::firstFailure(hr, file.close());
    if (base::succeeded(hr))
        if (const platform::Error replaced = platform::replaceDurably(temporary, target); replaced != 0)
            hr = base::fromWin32(replaced);
    if (failed(hr)) {
        platform::deleteFile(temporary);
        return withCause(hr);
    }
    if (const HRESULT indexed = index.generate(settings); failed(indexed)) return withCause(indexed);
    deleteTextIndexFiles(target);
    return S_OK;
}

}  // namespace manager
