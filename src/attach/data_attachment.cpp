#include "attach/data_attachment.h"

#include <algorithm>

#include "attach/compiled_modules.h"
#include "attach/storage_classes.h"
#include "attach/user_points.h"
#include "config/flavour.h"
#include "config/kernel_config.h"
#include "data/data_errors.h"
#include "data/kvdf_cache.h"
#include "data/memory_cache.h"
#include "data/memory_region_collection.h"
#include "data/object_cache.h"
#include "data/road_graph.h"
#include "data/rw_cache.h"
#include "data/street_type_words.h"
#include "geometry/registration.h"
#include "platform/os/file.h"

namespace kernel {

const char16_t* attachFailureText(base::HRESULT code) {
    if (code == data::kErrDamagedDataFile) return u"Uszkodzona baza danych KVDF";
    if (code == data::kErrDataFileVersion) return u"Błędna wersja bazy danych KVDF";
    if (code == data::kErrOtherProjection) return u"Inna projekcja - mapa nie pasuje";
    if (code == data::kErrIndexInUse) return u"Powtórzony VolemeId";
    return u"Błąd przyłączenia bazy danych";
}

using base::E_FAIL;
using base::failed;
using base::HRESULT;
using base::S_OK;
using base::succeeded;

namespace {

DataAttachHook& attachHook() {
    static DataAttachHook hook;
    return hook;
}

std::u16string withoutTrailingBackslash(std::u16string text) {
    if (!text.empty() && text.back() == u'\\') text.pop_back();
    return text;
}

void registerDataServices() {
    static bool done = false;
    if (done) return;
    done = true;
    // Stored geometries of the user data are read back through their class creators.
    geometry::registerGeometryClasses();
    data::registerDataFileCache();
    data::registerRoadGraph();
    data::registerMemoryRegionClass();
}

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

// The file goes inside the folder, after the folder's own last separator: a folder given as "maps" or "small/map"
// must not get a file beside it ("mapsKVDF.poi").
SPUserDataFiles userDataNames(std::u16string_view folder) {
    std::u16string_view stem = folder;
    while (!stem.empty() && isSeparator(stem.back())) stem.remove_suffix(1);
    std::u16string name;
    if (stem.empty() || stem.back() == u':') {
        // A root ("D:\", "\") or no folder at all.
        name = std::u16string(folder) + u"KVDF";
    } else {
        const std::size_t last = stem.find_last_of(u"\\/");
        const char16_t separator = last == std::u16string_view::npos ? u'\\' : stem[last];
        const std::u16string_view component = last == std::u16string_view::npos ? stem : stem.substr(last + 1);
        name = std::u16string(stem) + separator + std::u16string(component);
    }
    return {name + u".poi", name + u".poi.bak"};
}

HRESULT attachDataFolder(const char16_t* folder, const CPKernelConfig& config, data::CPObjectCache*& cache,
                         SPUserDataFiles& files, data::UserDataAccess access) {
    registerDataServices();
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    if (!cache) return E_FAIL;

    std::u16string text = folder ? folder : (config.getObjectCacheInit() ? config.getObjectCacheInit() : u"");
    if (text.empty() && config.getObjectCacheInit()) text = config.getObjectCacheInit();
    if (text.empty()) return E_FAIL;
    // A data file may be named in place of its folder.
    const std::size_t kvdf = text.find(u".kvdf");
    if (kvdf != std::u16string::npos && kvdf + 5 == text.size()) {
        const std::size_t slash = text.rfind(u'\\');
        text = slash == std::u16string::npos ? std::u16string() : text.substr(0, slash);
    }
    if (text.empty()) return E_FAIL;
    // A folder that is not there holds no data: the start must not go on as if it had attached some.
    if (!platform::directoryExists(text)) return E_FAIL;

    HRESULT hr = cache->attachDataSets(text.c_str());
    if (failed(hr)) return hr;
    base::ignoreResult(
        cache->attachSearchIndexes(text.c_str()),
        "always answers S_OK: an index that cannot be attached leaves its folder unindexed, the data attached");

    // The storage classes of the map and user data; a class that no cache keeps is simply not offered.
    registerStorageClasses(*cache);

    // Search words typed by the user are cut the way the first data file's index was cut.
    data::initStreetTypeWords(cache->getStreetWordMode());
    if (failed(data::initMemoryCache())) return E_FAIL;
    data::detectSplitRoadGraph(cache->getDataRoot());
    for (const SPCompiledModule& module : compiledModules()) {
        if (!module.registerObjectClasses) continue;
        hr = module.registerObjectClasses();
        if (failed(hr)) return hr;
    }

    if (flavour().kind == FlavourKind::device) {
        const std::u16string root = withoutTrailingBackslash(cache->getDataRoot());
        files = {root + u"\\user.poi", root + u"\\user.poi.bak"};
    } else {
        files = userDataNames(cache->getDataRoot());
    }
    data::CPRWCache* rw = nullptr;
    if (failed(data::getRWCache(&rw)) || !rw) {
        hr = data::initRWCache();
        if (failed(hr)) return hr;
        hr = data::getRWCache(&rw);
        if (failed(hr)) return hr;
    }
    hr = rw->open(files.file.c_str(), files.backup.c_str(), config.getRWCacheStatus(), access);
    if (failed(hr)) return hr;

    // The import of the user's point list writes its log beside it.
    if (config.getUsePOIFile() && access == data::UserDataAccess::readWrite) importUserPoints(*cache);
    cache->setDrawSets(config.getDrawSets().data(), config.getDrawSetCount());
    return S_OK;
}

HRESULT freeDataCaches() {
    data::CPRWCache* rw = nullptr;
    if (succeeded(data::getRWCache(&rw)) && rw)
        base::ignoreResult(rw->close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
    data::CPKVDFCache::closeAllDataFiles();
    return S_OK;
}

void setDataAttachHook(DataAttachHook hook) { attachHook() = std::move(hook); }

HRESULT attachProgramData(const char16_t* folder) {
    if (attachHook()) return attachHook()(folder);
    // Without a kernel the settings are those of a kernel that has read none.
    static const CPKernelConfig defaults;
    data::CPObjectCache* cache = nullptr;
    SPUserDataFiles files;
    return attachDataFolder(folder, defaults, cache, files);
}

}  // namespace kernel
