// The road graph's volumes: which graph file each volume has, mapping them
// on first use and releasing the oldest when a mapping fails, refusing a
// damaged file, and loading the graph's files from the data folders.

#include "data/road_graph.h"

#include "data/data_errors.h"
#include "data/data_revision.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/road_graph_link_record.h"
#include "data/rw_cache.h"
#include "data/user_messages.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cstdio>

namespace data {

using base::E_FAIL;
using base::E_INVALIDARG;
using base::S_OK;

using base::ByteView;
using link_record::kClosedBackward;
using link_record::kClosedForward;

namespace {

// While this is null, findGraphDataFile asks the data file caches; once set, the lookup answers in
// their place.
GraphDataFileLookup g_dataFileLookup = nullptr;

constexpr char16_t kWendarTitle[] = u"Wendar";
constexpr char16_t kDamagedSetMessage[] = u"Uszkodzony zestaw danych.\nAplikacja zostanie zamknięta";
constexpr char16_t kDamagedLevelHeader[] = u"Uszkodzony nagłówek danych w pliku ";
constexpr char16_t kDamagedLevelTail[] = u".\nAplikacja zostanie zamknięta";
constexpr char16_t kCheckFailedTitle[] = u"WENDAR";

// Byte positions inside the header that readHeader loads: the identifier takes 16 bytes from 41,
// the data set four from 65, and the volume follows directly at 69.
constexpr std::size_t kIdentifierOffset = 41;
constexpr std::size_t kDataSetOffset = 65;
constexpr std::size_t kVolumeOffset = 69;
constexpr std::uint32_t kTrailer = 0x4D424A4Du;  // "MJBM"

void showMessage(const char16_t* title, const std::u16string& text) { showUserMessage(title, text); }

/// The file name without folder and extension.
std::u16string stemOf(const std::u16string& path) {
    // Both kinds of slash end the folder part, and only the last dot is cut: "x\a.b.kvg" gives
    // "a.b". A name without a dot stays whole.
    const std::size_t slash = path.find_last_of(u"\\/");
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.resize(dot);
    return name;
}

// An empty folder stays empty, so a name appended to it stays relative instead of pointing at the
// root.
std::u16string withBackslash(std::u16string folder) {
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    return folder;
}

/// Whether the last four bytes of the file are the trailer.
bool hasTrailer(const std::u16string& path) {
    platform::File file;
    if (file.open(path, platform::FileAccess::Read, platform::FileDisposition::OpenExisting) !=
        platform::ERROR_SUCCESS) {
        return false;
    }
    std::uint64_t size = 0;
    std::uint32_t trailer = 0;
    std::uint32_t done = 0;
    // The chain stops at the first step that fails, so the size is known to be at least 4 before
    // the seek to four bytes from the end. The file is closed on either outcome.
    const bool ok = file.seek(0, platform::SeekOrigin::End, &size) == platform::ERROR_SUCCESS && size >= 4 &&
                    file.seek(-4, platform::SeekOrigin::End) == platform::ERROR_SUCCESS &&
                    file.read(&trailer, 4, done) == platform::ERROR_SUCCESS && done == 4 && trailer == kTrailer;
    file.close();
    return ok;
}

}  // namespace

void setGraphDataFileLookup(GraphDataFileLookup lookup) { g_dataFileLookup = lookup; }

// The range is tested first, so an installed lookup is only asked about valid volumes. False also
// means that no data file is open under this index; callers then treat the volume as having no
// graph.
bool findGraphDataFile(int volume, SPGraphDataFile* out) {
    if (volume < 0 || volume >= kGraphVolumeCount) return false;
    if (g_dataFileLookup) return g_dataFileLookup(volume, out);
    const CPKVDFCache* cache = CPKVDFCache::fromFileIndex(volume);
    if (!cache) return false;
    out->path = cache->getFilePath() ? cache->getFilePath() : u"";
    // The cast is needed because getFileKind is not a const method.
    out->kind = const_cast<CPKVDFCache*>(cache)->getFileKind();
    cache->getFileIdentifier(out->identifier);
    return true;
}

// unloadVolume answers 0 only when the file would not unmap, and that becomes E_FAIL. A volume
// that was not loaded counts as released.
HRESULT CPKVGMappingsList::releaseMapping(int volume) { return m_graph->unloadVolume(volume) ? S_OK : E_FAIL; }

// ---------------------------------------------------------------- road graph

// A graph made or let go changes what a link id stands for: what was
// remembered by link or road id (the road walks, say) must not outlive it,
// even when a later graph takes the same address.
CPRoadGraph::CPRoadGraph() { noteDataChanged(); }

CPRoadGraph::~CPRoadGraph() {
    noteDataChanged();
    // Only loaded volumes have an entry to take off the shared list. The file graphs go before the
    // graph files, because each was attached to the buffer of its file.
    for (int volume = 0; volume < kGraphVolumeCount; ++volume) {
        if (m_aFileGraphs[volume]) CPMappedFileList::instance().removeMapped(volume, kMappedRoadGraphFile);
    }
    for (auto& graph : m_aFileGraphs) graph.reset();
    for (auto& file : m_aGraphFiles) file.reset();
}

// Null stands both for a volume out of range and for one not loaded yet. This never maps anything;
// ensureLoaded does.
CPFileGraph* CPRoadGraph::getFileGraph(int volume) const {
    return volume >= 0 && volume < kGraphVolumeCount ? m_aFileGraphs[volume].get() : nullptr;
}

// A failed load is not remembered here, so the next call for the same volume tries again.
CPFileGraph* CPRoadGraph::ensureLoaded(int volume) {
    if (volume < 0 || volume >= kGraphVolumeCount) return nullptr;
    if (!m_aFileGraphs[volume]) (void)loadVolume(volume);  // a volume that does not load stays null: the answer
    return m_aFileGraphs[volume].get();
}

void CPRoadGraph::touchLoaded(int volume) {
    CPMappedFileList& list = CPMappedFileList::instance();
    int candidate = -1;
    int candidateKind = 0;
    if (!list.touch(volume, kMappedRoadGraphFile, &candidate, &candidateKind)) {
        list.addMapped(volume, kMappedRoadGraphFile);
    }
}

void CPRoadGraph::forgetLoaded(int volume) { CPMappedFileList::instance().removeMapped(volume, kMappedRoadGraphFile); }

// Each round tries the mapping, then lets one other entry go and tries again. Since a round always
// takes its victim off the list, the loop ends with success or with nothing left to release.
bool CPRoadGraph::mapWithEviction(CPGraphFile& file, int volume) {
    CPMappedFileList& list = CPMappedFileList::instance();
    for (;;) {
        if (file.map()) return true;
        // Only a refused mapping is worth making room for; a file that opens
        // but holds no graph stays refused. Releasing the data files for it
        // would only have every road that is read map them again.
        if (file.isDamaged() || file.isMapped() || !platform::fileExists(file.getPath())) return false;
        // The entries are copied afresh each round: releasing a victim changes the list itself
        // (unloadVolume removes its own entry), while the iterator must stay valid until
        // removeMapped below.
        const auto entries = list.getEntries();
        // The volume being mapped must not be its own victim. With entries for graph 3 and for
        // another file 5, a request for graph 3 passes over the first and releases 5.
        const auto victim = std::find_if(entries.begin(), entries.end(), [&](const std::pair<int, int>& entry) {
            return !(entry.first == volume && entry.second == kMappedRoadGraphFile);
        });
        if (victim == entries.end()) return false;
        // The second half of an entry is the kind of mapping, which selects the list that can
        // release it. An entry without such an owner is merely dropped.
        if (CPMappingsListBase* owner = list.findMappingsList(victim->second))
            base::ignoreResult(owner->releaseMapping(victim->first),
                               "teardown: nothing is left to undo when letting go fails");
        // An entry that stayed after its release would be chosen again forever.
        list.removeMapped(victim->first, victim->second);
    }
}

// Only records the file; mapping waits for loadVolume. A volume takes one graph file, so a second
// one is refused until releaseVolume frees the place. The level is kept as a digit character: 2
// becomes '2'.
HRESULT CPRoadGraph::registerGraphFile(int volume, int level) {
    noteDataChanged();
    SPGraphDataFile dataFile;
    if (!findGraphDataFile(volume, &dataFile)) return E_FAIL;
    if (m_aGraphFiles[volume]) return kErrIndexInUse;
    m_aGraphFiles[volume] = std::make_unique<CPGraphFile>(dataFile, static_cast<char>('0' + level), false);
    m_topLevel = -1;
    return S_OK;
}

// S_OK does not promise a graph: a volume without a data file, with a data file of a kind other
// than 0, or without a registered graph file also answers S_OK and stays null. Callers must look
// at the slot, as ensureLoaded does.
HRESULT CPRoadGraph::loadVolume(int volume) {
    if (volume < 0 || volume >= kGraphVolumeCount) return E_INVALIDARG;
    SPGraphDataFile dataFile;
    if (!findGraphDataFile(volume, &dataFile) || dataFile.kind != 0 || volume == kVolumeWithoutGraph) return S_OK;
    CPGraphFile* file = m_aGraphFiles[volume].get();
    if (!file) return S_OK;
    // A file found damaged is marked and fails the whole check. Any other refusal gives plain
    // E_FAIL and leaves no mark, so a later call may succeed.
    if (!mapWithEviction(*file, volume)) return file->isDamaged() ? refuseDamaged(*file) : E_FAIL;
    std::unique_ptr<CPFileGraph> graph = makeFileGraph(file->getGraphHeader().read<std::uint8_t>(0).value_or(0));
    // The first byte of the graph header chose the class; a null here means a kind that
    // makeFileGraph does not know, which is treated as damage.
    if (!graph) {
        file->unmap();
        (void)refuseDamaged(*file);
        return E_FAIL;
    }
    base::ignoreResult(graph->attach(file->getBuffer(), file->getHeaderOffset(), kAllLevels),
                       "attaching every level only records where the tables lie, and answers S_OK");
    // Ids carry the header's volume byte; a graph that names another volume would
    // hand out ids into the wrong data file.
    if (graph->getVolume() != volume) {
        file->unmap();
        (void)refuseDamaged(*file);
        return E_FAIL;
    }
    // The slot is filled only after every check has passed, so a refused graph is never visible to
    // getFileGraph. The list entry comes last and lets mapWithEviction find this volume when room
    // is needed.
    m_aFileGraphs[volume] = std::move(graph);
    touchLoaded(volume);
    return S_OK;
}

// Sets two marks: the one on the file answers isVolumeDamaged, the one on the graph makes
// initialize answer false.
HRESULT CPRoadGraph::refuseDamaged(CPGraphFile& file) {
    file.markDamaged();
    m_bGraphsCheckFailed = true;
    return kErrDamagedDataFile;
}

// The mark lives in the graph file object, so it is gone once releaseVolume drops that object.
bool CPRoadGraph::isVolumeDamaged(int volume) const {
    return volume >= 0 && volume < kGraphVolumeCount && m_aGraphFiles[volume] && m_aGraphFiles[volume]->isDamaged();
}

std::unique_ptr<CPFileGraph> CPRoadGraph::makeFileGraph(std::uint8_t kind) const {
    switch (kind) {
    case kGraphKindRegular:
        return std::make_unique<CPRegularGraph>();
    case kGraphKindCompact:
        return std::make_unique<CPPDAGraph>();
    default:
        return nullptr;
    }
}

// The registered file stays, so ensureLoaded can map the volume again; releaseVolume is the one
// that forgets it.
int CPRoadGraph::unloadVolume(int volume) {
    if (volume < 0 || volume >= kGraphVolumeCount || !m_aFileGraphs[volume]) return 1;
    // The graph must go before the unmap below, since it was attached to the mapped buffer. The
    // list entry goes even when unmapping then fails.
    m_aFileGraphs[volume].reset();
    forgetLoaded(volume);
    return m_aGraphFiles[volume] && !m_aGraphFiles[volume]->unmap() ? 0 : 1;
}

int CPRoadGraph::unloadAll() {
    m_nUseCounter = 0;
    for (int volume = 0; volume < kGraphVolumeCount; ++volume) unloadVolume(volume);
    return 0;
}

int CPRoadGraph::releaseStaleVolumes(std::int64_t, bool) { return 0; }

// Drops the file as well as the graph, so the volume no longer loads until registerGraphFile is
// called for it again.
void CPRoadGraph::releaseVolume(int volume) {
    if (volume < 0 || volume >= kGraphVolumeCount) return;
    noteDataChanged();
    m_aFileGraphs[volume].reset();
    m_aGraphFiles[volume].reset();
    forgetLoaded(volume);
    m_topLevel = -1;
}

void CPRoadGraph::releaseAll() {
    for (int volume = 0; volume < kGraphVolumeCount; ++volume) releaseVolume(volume);
}

bool CPRoadGraph::hasGraphFile(int volume) {
    return volume >= 0 && volume < kGraphVolumeCount && m_aGraphFiles[volume] != nullptr;
}

// Differs from hasGraphFile: a registered volume is not loaded until its first use.
bool CPRoadGraph::isVolumeLoaded(int volume) { return getFileGraph(volume) != nullptr; }

// The output must have room for the whole array of bounds; no size is passed or checked. The same
// holds for the node bounds.
void CPRoadGraph::copyLinkBounds(IDLinkGlobal_t* out) { std::copy(m_aLinkBounds.begin(), m_aLinkBounds.end(), out); }
void CPRoadGraph::copyNodeBounds(IDNodeGlobal_t* out) { std::copy(m_aNodeBounds.begin(), m_aNodeBounds.end(), out); }

// ---------------------------------------------------------------- loading

HRESULT CPRoadGraph::readHeader(const char16_t* path, int* dataSet, int* volume, std::uint8_t* identifier) {
    platform::File file;
    if (file.open(path, platform::FileAccess::Read, platform::FileDisposition::OpenExisting) !=
        platform::ERROR_SUCCESS) {
        return E_FAIL;
    }
    std::uint8_t header[kGraphFileHeaderSize];
    std::uint32_t done = 0;
    // A file shorter than the header fails here, and the outputs are then left untouched.
    const bool ok = file.read(header, sizeof(header), done) == platform::ERROR_SUCCESS && done == sizeof(header);
    file.close();
    if (!ok) return E_FAIL;
    const ByteView view(header, sizeof(header));
    *dataSet = view.read<std::int32_t>(kDataSetOffset).value_or(0);
    *volume = view.read<std::int32_t>(kVolumeOffset).value_or(-1);
    // The identifier is optional: a caller that does not want it passes null.
    if (identifier) std::copy(header + kIdentifierOffset, header + kIdentifierOffset + 16, identifier);
    return S_OK;
}

// The fixed paths name the root of the PC's disk, the host's own "/": the
// log keeps only their file name, in a folder of the graph's own.
std::u16string CPRoadGraph::logPath(const char16_t* fixedPath) const {
    // The log folder wins over the extra folder. With neither set the answer is an empty path.
    const std::u16string& folder = m_logFolder.empty() ? m_extraFolder : m_logFolder;
    if (folder.empty()) return {};
    std::u16string name = fixedPath;
    const std::size_t slash = name.find_last_of(u'\\');
    // Keeps what follows the last backslash: "\a.txt" with the folder "D:\logs" gives
    // "D:\logs\a.txt". A name without a backslash is taken from its start.
    return withBackslash(folder) + name.substr(slash == std::u16string::npos ? 0 : slash + 1);
}

HRESULT CPRoadGraph::registerFolderFiles(const std::u16string& folder, const char16_t* pattern, int level,
                                         bool useCache) {
    platform::FileFinder finder;
    platform::FileInfo info;
    platform::Error error = finder.first(folder + pattern, info);
    // An error of the first search is passed back and stops load, whereas an error of a later step
    // just ends the loop with S_OK.
    if (error != platform::ERROR_SUCCESS) return base::fromWin32(error);
    const bool levelFile = level >= 0 && level < kGraphLevelCount && m_split;
    for (; error == platform::ERROR_SUCCESS; error = finder.next(info)) {
        if (info.directory) continue;
        const std::u16string path = folder + info.name;
        int dataSet = 0;
        int volume = -1;
        std::uint8_t identifier[16] = {};
        SPCacheInfo* cached = nullptr;
        if (useCache)
            base::ignoreResult(m_cacheManager.findInfo(path.c_str(), &cached),
                               "a miss leaves the output empty, which the lines below test");
        if (cached) {
            // In a split graph the level comes from the entry, except in the pass for all levels,
            // where the entry holds 0 and the caller's level must be used.
            const int cachedLevel = m_split && level != kAllLevels ? cached->byteA : level;
            const HRESULT hr = registerGraphFile(cached->fileIndex, cachedLevel);
            if (base::failed(hr)) return hr;
            continue;
        }
        // A header that cannot be read ends the walk but not with an error: S_OK is answered, and
        // the failure travels in m_bGraphsCheckFailed. The message appears only for the file of a
        // single level.
        if (base::failed(readHeader(path.c_str(), &dataSet, &volume, identifier))) {
            if (levelFile) showMessage(kWendarTitle, kDamagedLevelHeader + path + kDamagedLevelTail);
            m_bGraphsCheckFailed = true;
            break;
        }
        // Tested before the data file is looked up, so a file without the trailer stops the load
        // even if no data file would match it.
        if (!hasTrailer(path)) {
            showMessage(kWendarTitle, kDamagedSetMessage);
            m_bGraphsCheckFailed = true;
            return E_FAIL;
        }
        SPGraphDataFile dataFile;
        // A graph without its data file is skipped, not refused. Both the volume and the name must
        // agree: "abc.kvg" naming volume 7 needs data file 7 to be called "ABC" with some
        // extension, in either case.
        if (!findGraphDataFile(volume, &dataFile)) continue;
        if (!platform::equalsNoCase(stemOf(dataFile.path), stemOf(path))) continue;
        const HRESULT hr = registerGraphFile(volume, level);
        if (base::failed(hr)) return hr;
        // Recorded only after registration succeeded, so that a later load can take volume and
        // level from the entry without opening the file.
        if (SPKVGCacheInfo* entry = m_cacheManager.makeInfo(path.c_str())) {
            entry->fileIndex = static_cast<std::uint8_t>(volume);
            entry->byteA = static_cast<std::uint8_t>(level == kAllLevels ? 0 : level);
            std::copy(identifier, identifier + 16, entry->bytesB);
            entry->extra = 0;
        }
    }
    return S_OK;
}

HRESULT CPRoadGraph::load(const char16_t* folderText, CPObjectCache*) {
    if (!folderText || !*folderText) return E_FAIL;
    const std::u16string folder = withBackslash(folderText);
    m_cacheManager.clear();
    // The descriptor's path is built from the folder without its closing backslash, which
    // withBackslash has made sure is there to cut.
    const std::u16string descriptor =
        descriptorPath(folder.substr(0, folder.size() - 1).c_str(), CPKVGCacheManager::kFileName);
    // The entries are used only if the descriptor was read and also fits the folder. Otherwise
    // every file is opened and checked, and the descriptor is written at the end.
    const bool cacheValid = base::succeeded(m_cacheManager.read(descriptor.c_str())) &&
                            base::succeeded(m_cacheManager.checkFolder(folder.c_str()));
    if (!m_split) {
        const HRESULT hr = registerFolderFiles(folder, u"*.kvg", 0, cacheValid);
        if (base::failed(hr)) return hr;
    } else {
        HRESULT hr = registerFolderFiles(folder, u"*.mkvg", kAllLevels, cacheValid);
        if (base::failed(hr)) return hr;
        for (int level = 0; level < kGraphLevelCount; ++level) {
            char16_t pattern[] = u"*.0kvg";
            // Replaces the digit after the dot: level 2 searches for "*.2kvg".
            pattern[2] = static_cast<char16_t>(u'0' + level);
            hr = registerFolderFiles(folder, pattern, level, cacheValid);
            if (base::failed(hr)) return hr;
        }
    }
    if (!cacheValid) return m_cacheManager.write(descriptor.c_str());
    return S_OK;
}

HRESULT CPRoadGraph::loadFolders(bool split) {
    CPObjectCache* cache = nullptr;
    base::ignoreResult(getObjectCache(&cache), "the cache manager is made on first use and always answered");
    SPDataSetFolder* slots = nullptr;
    cache->getDataSetFolders(&slots);
    const std::u16string root = cache->getDataRoot() ? cache->getDataRoot() : u"";
    // An enabled slot 0 takes the place of all the others. Its failure is reported only for a
    // split graph.
    if (slots[0].enabled) {
        const HRESULT hr = load(slots[0].folder.c_str(), cache);
        return split ? hr : S_OK;
    }
    bool anyLoaded = false;
    for (int slot = 1; slot < kDataSetFolderCount; ++slot) {
        if (!slots[slot].enabled) continue;
        const std::u16string folder = slots[slot].relative ? root + u"\\" + slots[slot].folder : slots[slot].folder;
        // The |= runs load for each enabled slot even after one has succeeded; a short-circuiting
        // "or" would leave out the remaining folders.
        anyLoaded |= base::succeeded(load(folder.c_str(), cache));
    }
    return !split || anyLoaded ? S_OK : E_FAIL;
}

HRESULT CPRoadGraph::loadAll() { return loadFolders(false); }

HRESULT CPRoadGraph::hasUserDataCache() {
    CPRWCache* cache = nullptr;
    return getRWCache(&cache);
}

bool CPRoadGraph::initialize(const char16_t* dataRoot) {
    // The answer rests on the damage flag, not on the load: a load that failed without finding
    // damage still counts as initialized, but skips the extra tables.
    if (base::failed(loadAll())) return !m_bGraphsCheckFailed;
    // The extra tables beside the graph are made again when missing or damaged; routing goes on without them.
    (void)loadExternalNodes(false, dataRoot);
    (void)loadDisconnectedRoads(false, dataRoot);
    return !m_bGraphsCheckFailed;
}

bool CPRoadGraph::isLinkDisconnected(IDLinkGlobal_t link) {
    const int volume = volumeOf(link);
    // The bound is tested before indexing: a link id whose volume lies beyond the array is
    // answered with false.
    return volume < kGraphVolumeCount && m_aDisconnectedLinks[volume].count(link) != 0;
}

bool CPRoadGraph::isRoadDisconnected(IDObject_t road) {
    const int file = fileIndexOf(road);
    return file < kGraphVolumeCount && m_aDisconnectedRoads[file].count(road) != 0;
}

// A road without a first link is closed. Otherwise both direction flags must be set and no links
// counted; one flag alone, or a flag byte that cannot be read, leaves it open.
bool CPRoadGraph::isRoadClosed(IDObject_t road) {
    const IDLinkGlobal_t first = getFirstLink(road);
    if (first == kNullLink) return true;
    const auto flags = linkRecord(first).read<std::uint8_t>(10);
    const bool closedBothWays =
        flags && (*flags & (kClosedForward | kClosedBackward)) == (kClosedForward | kClosedBackward);
    return closedBothWays && countObjectLinks(road) == 0;
}

// ---------------------------------------------------------------- singleton

namespace {

HRESULT createRoadGraph(int split, CPRoadGraph** out) {
    CPRoadGraph* graph = split ? new CPSplittedRoadGraph() : new CPRoadGraph();
    CPObjectCache* cache = nullptr;
    base::ignoreResult(getObjectCache(&cache), "the cache manager is made on first use and always answered");
    // Fails only when a check found damage. The graph is deleted before the message is shown, and
    // the output is written only on success, when the caller becomes the owner.
    if (!graph->initialize(cache->getDataRoot())) {
        delete graph;
        showMessage(kCheckFailedTitle, kGraphsCheckFailedText);
        requestQuit(-1);
        return E_FAIL;
    }
    *out = graph;
    return S_OK;
}

void deleteRoadGraph(CPRoadGraph* graph) { delete graph; }

}  // namespace

// Only hands over the two functions; no graph is built until the create hook is called.
void registerRoadGraph() { setRoadGraphHooks({&createRoadGraph, &deleteRoadGraph}); }

}  // namespace data
