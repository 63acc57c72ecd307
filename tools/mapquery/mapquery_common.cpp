#include "mapquery_common.h"

#include "attach/compiled_modules.h"
#include "attach/data_attachment.h"
#include "attach/styling_files.h"
#include "base/coords/coord_converter.h"
#include "config/flavour.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/road_graph.h"
#include "metadata/obj_metadata_manager.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "routing/calculator/route_calculator.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace mapquery {

bool SPArguments::has(std::string_view option) const {
    for (const std::string& o : options)
        if (o == option) return true;
    return false;
}

std::optional<std::string> SPArguments::value(std::string_view option) const {
    for (const std::string& o : options)
        if (o.size() > option.size() && o.compare(0, option.size(), option) == 0 && o[option.size()] == '=')
            return o.substr(option.size() + 1);
    return std::nullopt;
}

namespace {

std::optional<double> numberOf(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<SPGeoPosition> parsePosition(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto lat = numberOf(text.substr(0, comma)), lon = numberOf(text.substr(comma + 1));
    if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return std::nullopt;
    return SPGeoPosition{*lat, *lon};
}

CPAttachedMap::CPAttachedMap() {
    config_.setProductName(kernel::flavour().autoSaveProduct);
    config_.setVersion(kernel::flavour().autoSaveVersion);
}

CPAttachedMap::~CPAttachedMap() {
    if (!attached_) return;
    data::releaseRoadGraph();
    // Nothing can be told of a failed close at the end of a query: its answer is already out, and nothing was
    // written that could be lost.
    (void)kernel::freeDataCaches();
    // The calculator holds objects of the data sets: it goes before them.
    routing::releaseRouteCalculator();
    (void)data::destroyObjectCache();
    metadata::releaseObjMetadataManager();
    for (const kernel::SPCompiledModule& module : kernel::compiledModules())
        if (module.release) module.release();
    data::CPKVDFCache::closeAllDataFiles();
}

namespace {
/// Whether a folder holds a data file at all, so that an empty or wrong folder is told apart from a damaged map.
bool holdsDataFile(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string extension = entry.path().extension().string();
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".kvdf") return true;
    }
    return false;
}
}  // namespace

bool CPAttachedMap::attach(const std::string& folder, std::string& message) {
    const std::u16string path =
        !folder.empty() && folder[0] == '/' ? platform::paths().fromHost(folder) : platform::fromUtf8(folder);
    attached_ = true;
    // A query changes nothing: the user-data file is read as it is found, and none is made.
    data::CPObjectCache* cache = nullptr;
    kernel::SPUserDataFiles userData;
    const base::HRESULT hr =
        kernel::attachDataFolder(path.c_str(), config_, cache, userData, data::UserDataAccess::readOnly);
    if (base::failed(hr) || !cache || !cache->getCoordConverter()) {
        // A mistyped folder is told as such: the kernel's text would only say that nothing could be attached.
        std::filesystem::path host;
        if (platform::paths().toHost(path, host) != 0 || !std::filesystem::is_directory(host))
            message = "no such data folder: " + folder;
        else if (!holdsDataFile(host))
            message = "no map in " + folder + ": it holds no data file (*.kvdf) of the kind that mapbuild writes";
        else
            message = platform::toUtf8(kernel::attachFailureText(hr));
        return false;
    }
    metresPerUnit_ = cache->getStoredMetresPerUnit();
    // The categories of points of interest come from the metadata that the PC program's settings name; without
    // settings the descriptions have no category line, and a query without them still answers.
    metadata::CPObjMetadataManager* metadata = nullptr;
    if (base::succeeded(config_.load())) (void)kernel::loadMetadataFiles(config_, metadata);
    // A folder without a road graph still answers the questions that need none.
    data::CPRoadGraph* graph = nullptr;
    base::ignoreResult(data::getRoadGraph(&graph),
                       "a folder without a road graph still answers the questions that need none");
    return true;
}

bool CPAttachedMap::toMapUnits(const SPGeoPosition& at, std::int32_t& x, std::int32_t& y) const {
    data::CPObjectCache* cache = data::objectCache();
    base::CPCoordConverter* converter = cache ? cache->getCoordConverter() : nullptr;
    if (!converter || metresPerUnit_ <= 0) return false;
    double northing = 0, easting = 0;
    converter->geoToGrid(at.lat, at.lon, northing, easting);
    const double ux = std::round(easting / metresPerUnit_), uy = std::round(northing / metresPerUnit_);
    if (!(std::fabs(ux) < 2e9) || !(std::fabs(uy) < 2e9)) return false;
    x = static_cast<std::int32_t>(ux);
    y = static_cast<std::int32_t>(uy);
    return true;
}

SPGeoPosition CPAttachedMap::toGeo(double x, double y) const {
    SPGeoPosition at;
    data::CPObjectCache* cache = data::objectCache();
    if (base::CPCoordConverter* converter = cache ? cache->getCoordConverter() : nullptr)
        converter->gridToGeo(y * metresPerUnit_, x * metresPerUnit_, at.lat, at.lon);
    return at;
}

// ---- JSON

namespace {

void appendEscaped(std::string& out, std::string_view text) {
    // Bytes that are not UTF-8 (a word typed in another code page, a cut sequence) become U+FFFD, so that what is
    // printed stays JSON whatever the command line held.
    const std::string utf8 = platform::toUtf8(platform::fromUtf8(text));
    out.push_back('"');
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += code;
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

}  // namespace

CPJson CPJson::string(std::u16string_view text) { return string(platform::toUtf8(std::u16string(text))); }

CPJson CPJson::string(std::string_view utf8) {
    CPJson value;
    appendEscaped(value.text_, utf8);
    return value;
}

CPJson CPJson::number(double v) {
    CPJson value;
    if (!std::isfinite(v)) {
        value.text_ = "null";
        return value;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", v);
    value.text_ = text;
    return value;
}

CPJson CPJson::integer(long long v) {
    CPJson value;
    value.text_ = std::to_string(v);
    return value;
}

CPJson CPJson::boolean(bool v) {
    CPJson value;
    value.text_ = v ? "true" : "false";
    return value;
}

CPJson CPJson::object(std::initializer_list<std::pair<std::string_view, CPJson>> members) {
    CPJson value;
    value.text_.push_back('{');
    value.object_ = true;
    for (const auto& [name, member] : members) value.add(name, member);
    return value;
}

CPJson CPJson::array(const std::vector<CPJson>& items) {
    CPJson value;
    value.text_.push_back('[');
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) value.text_.append(", ");
        value.text_.append(items[i].text());
    }
    value.text_.push_back(']');
    return value;
}

void CPJson::add(std::string_view name, const CPJson& member) {
    if (!object_) return;
    if (text_.size() > 1) text_.append(", ");
    appendEscaped(text_, name);
    text_.append(": ");
    text_.append(member.text());
}

void print(const CPJson& value) { std::printf("%s\n", value.text().c_str()); }

int fail(std::string_view message) {
    print(CPJson::object({{"error", CPJson::string(message)}}));
    return 1;
}

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace mapquery
