#include "data/road_graph.h"

#include "base/codec/compact_length.h"
#include "base/containers/id_set.h"
#include "data/data_errors.h"
#include "data/data_revision.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/rw_cache.h"
#include "data/user_messages.h"
#include "geometry/point_geometry.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace data {

using base::E_FAIL;
using base::E_INVALIDARG;
using base::S_OK;

using base::ByteView;
using graph_bytes::read24;

namespace {

GraphDataFileLookup g_dataFileLookup = nullptr;

constexpr char16_t kWendarTitle[] = u"Wendar";
constexpr char16_t kDamagedSetMessage[] = u"Uszkodzony zestaw danych.\nAplikacja zostanie zamknięta";
constexpr char16_t kDamagedLevelHeader[] = u"Uszkodzony nagłówek danych w pliku ";
constexpr char16_t kDamagedLevelTail[] = u".\nAplikacja zostanie zamknięta";
constexpr char16_t kCheckFailedTitle[] = u"WENDAR";

constexpr std::size_t kIdentifierOffset = 41;
constexpr std::size_t kDataSetOffset = 65;
constexpr std::size_t kVolumeOffset = 69;
constexpr std::uint32_t kTrailer = 0x4D424A4Du;  // "MJBM"

constexpr std::uint8_t kClosedForward = 0x08;   // start node to end node
constexpr std::uint8_t kClosedBackward = 0x10;  // end node to start node

void showMessage(const char16_t* title, const std::u16string& text) { showUserMessage(title, text); }

/// The file name without folder and extension.
std::u16string stemOf(const std::u16string& path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.resize(dot);
    return name;
}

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
    const bool ok = file.seek(0, platform::SeekOrigin::End, &size) == platform::ERROR_SUCCESS && size >= 4 &&
                    file.seek(-4, platform::SeekOrigin::End) == platform::ERROR_SUCCESS &&
                    file.read(&trailer, 4, done) == platform::ERROR_SUCCESS && done == 4 && trailer == kTrailer;
    file.close();
    return ok;
}

/// The end of a link's record that is not `node`; kNullNode when neither end is.
IDNodeGlobal_t otherEnd(ByteView record, int volume, IDNodeGlobal_t node) {
    const auto start = read24(record, 3);
    const auto end = read24(record, 6);
    if (!start || !end) return kNullNode;
    if (node == makeGraphId(volume, *end)) return makeGraphId(volume, *start);
    if (node == makeGraphId(volume, *start)) return makeGraphId(volume, *end);
    return kNullNode;
}

/// The road of a link's record, kNullObjectId when it names none.
IDObject_t roadOf(ByteView record, int volume) {
    const auto reference = read24(record, 0);
    if (!reference || *reference == 0) return kNullObjectId;
    return (*reference << 8) | static_cast<std::uint32_t>(volume);
}

/// The single-file decoder of the volume of `node` when its records can be
/// read in place: it must name its ids with that very volume, so that the ids
/// read from it lead back to it.
CPSingleFileGraph* inPlaceGraph(CPRoadGraph& graph, IDNodeGlobal_t node) {
    CPFileGraph* file = graph.getFileGraph(volumeOf(node));
    CPSingleFileGraph* single = file ? file->asSingleFile() : nullptr;
    return single && single->getVolume() == volumeOf(node) ? single : nullptr;
}

/// The links of a request's node, then those of its twin from the twin's
/// second entry on, with the nodes at their other ends; a link whose other end
/// lies where the arrival link came from is left out. `leading` takes only the
/// links that lead away, up to the request's level; otherwise every link of
/// every level. True when a link other than the arrival one was left out so.
///
/// With `inPlace` a node of a single-file volume has its record found once
/// and its entries, their links and their far ends read straight from the
/// mapped file; any other node is asked of the graph entry by entry. Both
/// give the same answer: the search asks this for every node it expands.
bool collectNeighbours(CPRoadGraph& graph, const SPLinkRequest& request, bool leading, bool inPlace) {
    CPSingleFileGraph* const nodeFile = inPlace ? inPlaceGraph(graph, request.node) : nullptr;
    const SPInPlaceTables* const nodeTables = nodeFile ? &nodeFile->inPlaceTables() : nullptr;
    // Without an arrival link nothing is the way back (a neighbour at the
    // origin is a neighbour like any other).
    std::int32_t p0x = 0;
    std::int32_t p0y = 0;
    bool hasPrevious = false;
    if (request.arrivalLink != kNullLink) {
        if (nodeTables && volumeOf(request.arrivalLink) == nodeTables->volume()) {
            // The arrival link and its far end lie in the node's own file.
            const std::uint8_t* link = nodeTables->linkRecord(numberOf(request.arrivalLink));
            IDNodeGlobal_t previous = kNullNode;
            if (link) {
                const int volume = nodeTables->volume();
                const IDNodeGlobal_t start = makeGraphId(volume, SPInPlaceTables::read24At(link + 3));
                const IDNodeGlobal_t end = makeGraphId(volume, SPInPlaceTables::read24At(link + 6));
                previous = request.node == end ? start : request.node == start ? end : kNullNode;
            }
            hasPrevious = previous != kNullNode && nodeTables->position(numberOf(previous), &p0x, &p0y);
        } else {
            const IDNodeGlobal_t previous = graph.getOtherNode(request.arrivalLink, request.node);
            hasPrevious = previous != kNullNode && base::succeeded(graph.getNodePosition(previous, &p0x, &p0y));
        }
    }
    bool flag = false;
    int& count = *request.count;
    count = 0;
    IDNodeGlobal_t twin = kNullNode;
    const int maxLevel = leading ? request.maxLevel : kAllLevels;
    // bytes: the link's stored bytes 9 to 11, or null to have them read.
    const auto offer = [&](IDLinkGlobal_t link, IDNodeGlobal_t other, std::int32_t qx, std::int32_t qy,
                           const std::uint8_t* bytes) {
        if (!hasPrevious || qx != p0x || qy != p0y) {
            request.links[count] = link;
            request.nodes[count] = other;
            if (request.xs) request.xs[count] = qx;
            if (request.ys) request.ys[count] = qy;
            if (request.linkBytes) {
                std::uint8_t read[3];
                if (!bytes && graph.getLinkLengthBytes(link, read)) bytes = read;
                request.linkBytes[count] =
                    bytes ? (bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | kLinkBytesRead) : 0u;
            }
            ++count;
        } else if (link != request.arrivalLink) {
            flag = true;
        }
    };
    const auto takeByEntry = [&](IDNodeGlobal_t node, int firstEntry, IDNodeGlobal_t* twinOut) {
        const int entries = leading ? graph.getLeadingLinkCount(node) : graph.getLinkCount(node);
        for (int j = firstEntry; j < entries; ++j) {
            IDNodeGlobal_t other = kNullNode;
            const IDLinkGlobal_t link = graph.getNodeLinkTo(node, j, maxLevel, twinOut, &other);
            if (link == kNullLink) continue;
            std::int32_t qx = 0;
            std::int32_t qy = 0;
            if (other == kNullNode || base::failed(graph.getNodePosition(other, &qx, &qy))) continue;
            offer(link, other, qx, qy, nullptr);
        }
    };
    // The same steps as the graph's own operations take, on one record.
    const auto takeInPlace = [&](CPSingleFileGraph& file, const SPInPlaceTables& tables, IDNodeGlobal_t node,
                                 int firstEntry, IDNodeGlobal_t* twinOut) {
        const int volume = tables.volume();
        const ByteView record = tables.nodeRecord(numberOf(node));
        const std::size_t countsAt = file.countsOffset();
        const auto counts = record.read<std::uint8_t>(countsAt);
        if (!counts) return;
        const int stored = *counts & 0x0F;
        const int entries = leading ? (*counts >> 4) : stored;
        // Entries that the record does not hold whole are skipped, as reading them one by one would.
        const std::size_t held = (record.size() - countsAt - 1) / 3;
        const int last = static_cast<int>(std::min<std::size_t>(std::min(entries, stored), held));
        const std::uint8_t* const list = record.at(countsAt + 1, 3 * static_cast<std::size_t>(last));
        const std::uint32_t threshold = tables.threshold();
        for (int j = firstEntry; j < last; ++j) {
            const std::uint32_t entry = SPInPlaceTables::read24At(list + 3 * static_cast<std::size_t>(j));
            if (entry == 0) continue;
            if (entry > threshold) {
                if (twinOut) {
                    const auto pair = graph.getExternalPair(kExternalReferenceBase - entry);
                    *twinOut = pair.first == node ? pair.second : pair.first;
                }
                continue;
            }
            // A link without its whole record has no far end.
            const std::uint8_t* link = tables.linkRecord(entry);
            if (!link || (link[10] >> 5) > maxLevel) continue;
            const IDNodeGlobal_t start = makeGraphId(volume, SPInPlaceTables::read24At(link + 3));
            const IDNodeGlobal_t end = makeGraphId(volume, SPInPlaceTables::read24At(link + 6));
            const IDNodeGlobal_t other = node == end ? start : node == start ? end : kNullNode;
            std::int32_t qx = 0;
            std::int32_t qy = 0;
            if (other == kNullNode || !tables.position(numberOf(other), &qx, &qy)) continue;
            offer(makeGraphId(volume, entry), other, qx, qy, link + 9);
        }
    };
    const auto take = [&](IDNodeGlobal_t node, int firstEntry, IDNodeGlobal_t* twinOut) {
        if (nodeFile && volumeOf(node) == volumeOf(request.node)) {
            takeInPlace(*nodeFile, *nodeTables, node, firstEntry, twinOut);
        } else if (CPSingleFileGraph* file = inPlace ? inPlaceGraph(graph, node) : nullptr) {
            takeInPlace(*file, file->inPlaceTables(), node, firstEntry, twinOut);
        } else {
            takeByEntry(node, firstEntry, twinOut);
        }
    };
    take(request.node, 0, &twin);
    if (request.twin) *request.twin = twin;
    if (twin != kNullNode) take(twin, 1, nullptr);
    return flag;
}

}  // namespace

void setGraphDataFileLookup(GraphDataFileLookup lookup) { g_dataFileLookup = lookup; }

bool findGraphDataFile(int volume, SPGraphDataFile* out) {
    if (volume < 0 || volume >= kGraphVolumeCount) return false;
    if (g_dataFileLookup) return g_dataFileLookup(volume, out);
    const CPKVDFCache* cache = CPKVDFCache::fromFileIndex(volume);
    if (!cache) return false;
    out->path = cache->getFilePath() ? cache->getFilePath() : u"";
    out->kind = const_cast<CPKVDFCache*>(cache)->getFileKind();
    cache->getFileIdentifier(out->identifier);
    return true;
}

HRESULT CPKVGMappingsList::releaseMapping(int volume) { return m_graph->unloadVolume(volume) ? S_OK : E_FAIL; }

// ---------------------------------------------------------------- road graph

CPRoadGraph::CPRoadGraph() = default;

CPRoadGraph::~CPRoadGraph() {
    for (int volume = 0; volume < kGraphVolumeCount; ++volume) {
        if (m_aFileGraphs[volume]) CPMappedFileList::instance().removeMapped(volume, kMappedRoadGraphFile);
    }
    for (auto& graph : m_aFileGraphs) graph.reset();
    for (auto& file : m_aGraphFiles) file.reset();
}

CPFileGraph* CPRoadGraph::getFileGraph(int volume) const {
    return volume >= 0 && volume < kGraphVolumeCount ? m_aFileGraphs[volume].get() : nullptr;
}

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

bool CPRoadGraph::mapWithEviction(CPGraphFile& file, int volume) {
    CPMappedFileList& list = CPMappedFileList::instance();
    for (;;) {
        if (file.map()) return true;
        // Only a refused mapping is worth making room for; a file that opens
        // but holds no graph stays refused. Releasing the data files for it
        // would only have every road that is read map them again.
        if (file.isDamaged() || file.isMapped() || !platform::fileExists(file.getPath())) return false;
        const auto entries = list.getEntries();
        const auto victim = std::find_if(entries.begin(), entries.end(), [&](const std::pair<int, int>& entry) {
            return !(entry.first == volume && entry.second == kMappedRoadGraphFile);
        });
        if (victim == entries.end()) return false;
        if (CPMappingsListBase* owner = list.findMappingsList(victim->second))
            base::ignoreResult(owner->releaseMapping(victim->first),
                               "teardown: nothing is left to undo when letting go fails");
        // An entry that stayed after its release would be chosen again forever.
        list.removeMapped(victim->first, victim->second);
    }
}

HRESULT CPRoadGraph::registerGraphFile(int volume, int level) {
    noteDataChanged();
    SPGraphDataFile dataFile;
    if (!findGraphDataFile(volume, &dataFile)) return E_FAIL;
    if (m_aGraphFiles[volume]) return kErrIndexInUse;
    m_aGraphFiles[volume] = std::make_unique<CPGraphFile>(dataFile, static_cast<char>('0' + level), false);
    m_topLevel = -1;
    return S_OK;
}

HRESULT CPRoadGraph::loadVolume(int volume) {
    if (volume < 0 || volume >= kGraphVolumeCount) return E_INVALIDARG;
    SPGraphDataFile dataFile;
    if (!findGraphDataFile(volume, &dataFile) || dataFile.kind != 0 || volume == kVolumeWithoutGraph) return S_OK;
    CPGraphFile* file = m_aGraphFiles[volume].get();
    if (!file) return S_OK;
    if (!mapWithEviction(*file, volume)) return file->isDamaged() ? refuseDamaged(*file) : E_FAIL;
    std::unique_ptr<CPFileGraph> graph = makeFileGraph(file->getGraphHeader().read<std::uint8_t>(0).value_or(0));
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
    m_aFileGraphs[volume] = std::move(graph);
    touchLoaded(volume);
    return S_OK;
}

HRESULT CPRoadGraph::refuseDamaged(CPGraphFile& file) {
    file.markDamaged();
    m_bGraphsCheckFailed = true;
    return kErrDamagedDataFile;
}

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

int CPRoadGraph::unloadVolume(int volume) {
    if (volume < 0 || volume >= kGraphVolumeCount || !m_aFileGraphs[volume]) return 1;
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

bool CPRoadGraph::isVolumeLoaded(int volume) { return getFileGraph(volume) != nullptr; }

void CPRoadGraph::copyLinkBounds(IDLinkGlobal_t* out) { std::copy(m_aLinkBounds.begin(), m_aLinkBounds.end(), out); }
void CPRoadGraph::copyNodeBounds(IDNodeGlobal_t* out) { std::copy(m_aNodeBounds.begin(), m_aNodeBounds.end(), out); }

ByteView CPRoadGraph::getNodeRecord(IDNodeGlobal_t node) {
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    if (!graph) return {};
    return findNodeRecord(graph->getNodeIndex(numberOf(node)), numberOf(node));
}

ByteView CPRoadGraph::linkRecord(IDLinkGlobal_t link) {
    if (numberOf(link) == 0) return {};
    CPFileGraph* graph = ensureLoaded(volumeOf(link));
    if (!graph) return {};
    return findLinkRecord(graph->getLinkArray(numberOf(link)), numberOf(link));
}

bool CPRoadGraph::getLinkLengthBytes(IDLinkGlobal_t link, std::uint8_t* out) {
    const std::uint8_t* bytes = linkRecord(link).at(9, 3);
    if (!bytes) return false;
    std::copy(bytes, bytes + 3, out);
    return true;
}

IDObject_t CPRoadGraph::getRoad(IDLinkGlobal_t link) { return roadOf(linkRecord(link), volumeOf(link)); }

IDNodeGlobal_t CPRoadGraph::getStartNode(IDLinkGlobal_t link) {
    const auto number = read24(linkRecord(link), 3);
    return number && *number ? makeGraphId(volumeOf(link), *number) : kNullNode;
}

IDNodeGlobal_t CPRoadGraph::getEndNode(IDLinkGlobal_t link) {
    const auto number = read24(linkRecord(link), 6);
    return number && *number ? makeGraphId(volumeOf(link), *number) : kNullNode;
}

IDNodeGlobal_t CPRoadGraph::getNextNode(IDLinkGlobal_t link, IDNodeGlobal_t node) {
    const ByteView record = linkRecord(link);
    const auto start = read24(record, 3);
    const auto end = read24(record, 6);
    const auto flags = record.read<std::uint8_t>(10);
    if (!start || !end || !flags) return kNullNode;
    const int volume = volumeOf(link);
    if (node == makeGraphId(volume, *end) && !(*flags & kClosedBackward)) return makeGraphId(volume, *start);
    if (node == makeGraphId(volume, *start) && !(*flags & kClosedForward)) return makeGraphId(volume, *end);
    return kNullNode;
}

IDNodeGlobal_t CPRoadGraph::getOtherNode(IDLinkGlobal_t link, IDNodeGlobal_t node) {
    return otherEnd(linkRecord(link), volumeOf(link), node);
}

int CPRoadGraph::getLinkLevel(IDLinkGlobal_t link) {
    const auto flags = linkRecord(link).read<std::uint8_t>(10);
    return flags ? (*flags >> 5) : kAllLevels;
}

int CPRoadGraph::getTopLevel() {
    if (m_topLevel >= 0) return m_topLevel;
    int top = kAllLevels;
    for (int volume = 0; volume < kGraphVolumeCount && top > 0; ++volume) {
        if (!hasGraphFile(volume) || !ensureLoaded(volume)) continue;
        const std::uint32_t bound = numberOf(getLinkBound(volume));
        for (std::uint32_t n = 1; n < bound && top > 0; ++n) top = std::min(top, getLinkLevel(makeGraphId(volume, n)));
    }
    m_topLevel = top;
    return top;
}

int CPRoadGraph::getLinkLength(IDLinkGlobal_t link) {
    const ByteView record = linkRecord(link);
    const auto value = record.read<std::uint8_t>(9);
    const auto flags = record.read<std::uint8_t>(10);
    if (!value || !flags) return 0;
    return static_cast<int>(base::decodeCompactLength(*value, *flags & 0x07));
}

int CPRoadGraph::getLinkClass(IDLinkGlobal_t link) {
    const auto classAndAccess = linkRecord(link).read<std::uint8_t>(11);
    return classAndAccess ? (*classAndAccess & 0x0F) : 15;
}

int CPRoadGraph::getLeadingLinkCount(IDNodeGlobal_t node) {
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    return graph ? graph->getLeadingLinkCount(numberOf(node)) : 0;
}

int CPRoadGraph::getLinkCount(IDNodeGlobal_t node) {
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    return graph ? graph->getLinkCount(numberOf(node)) : 0;
}

std::pair<IDNodeGlobal_t, IDNodeGlobal_t> CPRoadGraph::getExternalPair(std::uint32_t number) const {
    if (number >= static_cast<std::uint32_t>(kExternalNodeCount)) return {kNullNode, kNullNode};
    return m_aExternalNodes[number];
}

IDLinkGlobal_t CPRoadGraph::getNodeLink(IDNodeGlobal_t node, int j, int maxLevel, IDNodeGlobal_t* twin) {
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    if (!graph) return kNullLink;
    const IDLinkGlobal_t link = graph->getNodeEntry(numberOf(node), j, kAllLevels);
    if (numberOf(link) == 0) return kNullLink;
    if (numberOf(link) > graph->getExternalThreshold()) {
        if (twin) {
            const auto pair = getExternalPair(kExternalReferenceBase - numberOf(link));
            *twin = pair.first == node ? pair.second : pair.first;
        }
        return kNullLink;
    }
    // No link lies above the top level: asked for every level, the record need not be read.
    return maxLevel < kAllLevels && getLinkLevel(link) > maxLevel ? kNullLink : link;
}

IDLinkGlobal_t CPRoadGraph::getNodeLinkTo(IDNodeGlobal_t node, int j, int maxLevel, IDNodeGlobal_t* twin,
                                          IDNodeGlobal_t* other) {
    *other = kNullNode;
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    if (!graph) return kNullLink;
    const IDLinkGlobal_t link = graph->getNodeEntry(numberOf(node), j, kAllLevels);
    if (numberOf(link) == 0) return kNullLink;
    if (numberOf(link) > graph->getExternalThreshold()) {
        if (twin) {
            const auto pair = getExternalPair(kExternalReferenceBase - numberOf(link));
            *twin = pair.first == node ? pair.second : pair.first;
        }
        return kNullLink;
    }
    // The level and both ends come from one read of the link's record: the
    // search asks this for every link of every node it expands.
    const ByteView record = linkRecord(link);
    const auto flags = record.read<std::uint8_t>(10);
    if ((flags ? (*flags >> 5) : kAllLevels) > maxLevel) return kNullLink;
    *other = otherEnd(record, volumeOf(link), node);
    return link;
}

HRESULT CPRoadGraph::getNodePosition(IDNodeGlobal_t node, std::int32_t* x, std::int32_t* y) {
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    if (!graph) return E_FAIL;
    return graph->getNodePosition(numberOf(node), x, y, kAllLevels);
}

HRESULT CPRoadGraph::getNodePoint(IDNodeGlobal_t node, geometry::CPPointGeometry* point) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    const HRESULT hr = getNodePosition(node, &x, &y);
    if (base::failed(hr)) return hr;
    base::ignoreResult(point->setX(x), "a setter of a plain value, which cannot fail");
    base::ignoreResult(point->setY(y), "a setter of a plain value, which cannot fail");
    return S_OK;
}

ByteView CPRoadGraph::getGraphHeader(int volume) {
    if (!hasGraphFile(volume)) return {};
    CPGraphFile& file = *m_aGraphFiles[volume];
    if (!file.isMapped() && !mapWithEviction(file, volume)) return {};
    return file.getGraphHeader();
}

ByteView CPRoadGraph::getLinkArray(std::uint32_t id) {
    CPFileGraph* graph = getFileGraph(volumeOf(id));
    return graph ? graph->getLinkArray(numberOf(id)) : ByteView();
}

ByteView CPRoadGraph::getNodeIndex(std::uint32_t id) {
    CPFileGraph* graph = getFileGraph(volumeOf(id));
    return graph ? graph->getNodeIndex(numberOf(id)) : ByteView();
}

IDNodeGlobal_t CPRoadGraph::getNodeBoundOfLevel(int volume, int level) {
    CPFileGraph* graph = ensureLoaded(volume);
    return graph ? graph->getNodeBoundOfLevel(level) : kNullNode;
}

IDNodeGlobal_t CPRoadGraph::getNodeBound(int volume) {
    CPFileGraph* graph = ensureLoaded(volume);
    return graph ? graph->getNodeBound() : kNullNode;
}

IDLinkGlobal_t CPRoadGraph::getLinkBound(int volume) {
    CPFileGraph* graph = ensureLoaded(volume);
    return graph ? graph->getLinkBound() : kNullLink;
}

int CPRoadGraph::countObjectLinks(IDObject_t road) {
    CPFileGraph* graph = ensureLoaded(static_cast<int>(road & 0xFF));
    return graph ? graph->countObjectLinkEntries(road >> 8) : 0;
}

IDLinkGlobal_t CPRoadGraph::getObjectLink(IDObject_t road, int k) {
    CPFileGraph* graph = ensureLoaded(static_cast<int>(road & 0xFF));
    if (!graph) return kNullLink;
    const std::uint32_t number = graph->getObjectLinkAt(road >> 8, k);
    return number ? graph->makeLinkId(number) : kNullLink;
}

IDLinkGlobal_t CPRoadGraph::getFirstLink(IDObject_t road) {
    CPFileGraph* graph = ensureLoaded(static_cast<int>(road & 0xFF));
    if (!graph) return kNullLink;
    const std::uint32_t number = graph->getObjectLinkNumber(road);
    return number ? graph->makeLinkId(number) : kNullLink;
}

IDLinkGlobal_t CPRoadGraph::findRoadLink(IDObject_t road, std::int32_t ax, std::int32_t ay, std::int32_t bx,
                                         std::int32_t by) {
    IDLinkGlobal_t link = kNullLink;
    SPRoadLinkRequest request{road, ax, ay, bx, by, &link, 1};
    return findRoadLinks(request) > 0 ? link : kNullLink;
}

namespace {

/// The work areas of a walk over one road, kept from walk to walk on each
/// thread so that a walk allocates nothing once they have grown.
struct SPRoadWalkScratch {
    std::vector<IDNodeGlobal_t> queue;
    base::CPIdSet visited{256};

    void reset(IDNodeGlobal_t start) {
        queue.assign(1, start);
        visited.clear();
    }

    /// True when the link had not been visited; it is now.
    bool visit(IDLinkGlobal_t link) { return visited.insert(link); }
};

thread_local SPRoadWalkScratch roadWalk;

}  // namespace

template <class Meet>
void CPRoadGraph::walkRoad(IDObject_t road, Meet&& meet) {
    const IDLinkGlobal_t first = getFirstLink(road);
    if (first == kNullLink) return;
    const IDNodeGlobal_t start = getEndNode(first);
    if (start == kNullNode) return;
    SPRoadWalkScratch& walk = roadWalk;
    walk.reset(start);
    const auto positionOf = [&](IDNodeGlobal_t node, std::int32_t& x, std::int32_t& y) {
        return base::succeeded(getNodePosition(node, &x, &y));
    };
    // A link of the node at (x, y): true when the walk is to stop.
    const auto offer = [&](IDLinkGlobal_t link, IDObject_t linkRoad, IDNodeGlobal_t other, std::int32_t x,
                           std::int32_t y, const auto& otherPosition) {
        if (linkRoad != road || !walk.visit(link)) return false;
        if (other == kNullNode) return false;
        std::int32_t ox = 0;
        std::int32_t oy = 0;
        const bool known = otherPosition(other, ox, oy);
        if (meet(link, x, y, known, ox, oy)) return true;
        walk.queue.push_back(other);
        return false;
    };
    // Breadth first: the links come out in the order of their distance from the road's first link. A node
    // of a single-file volume is read straight from its mapped record, as the search's neighbour reading
    // does, with the answers the graph's own operations give; any other node entry by entry.
    for (std::size_t next = 0; next < walk.queue.size(); ++next) {
        const IDNodeGlobal_t node = walk.queue[next];
        CPFileGraph* const file = ensureLoaded(volumeOf(node));
        CPSingleFileGraph* const single = file ? file->asSingleFile() : nullptr;
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (single && single->getVolume() == volumeOf(node)) {
            const SPInPlaceTables& tables = single->inPlaceTables();
            const int volume = tables.volume();
            if (!tables.position(numberOf(node), &x, &y)) continue;
            const ByteView record = single->nodeRecord(numberOf(node));
            const std::size_t countsAt = single->countsOffset();
            const auto counts = record.read<std::uint8_t>(countsAt);
            if (!counts) continue;
            // Entries that the record does not hold whole are skipped, as reading them one by one would.
            const std::size_t held = (record.size() - countsAt - 1) / 3;
            const int last = static_cast<int>(std::min<std::size_t>(*counts & 0x0F, held));
            const std::uint8_t* const list = record.at(countsAt + 1, 3 * static_cast<std::size_t>(last));
            const auto otherPosition = [&](IDNodeGlobal_t other, std::int32_t& ox, std::int32_t& oy) {
                return tables.position(numberOf(other), &ox, &oy);
            };
            for (int j = 0; j < last; ++j) {
                const std::uint32_t entry = SPInPlaceTables::read24At(list + 3 * static_cast<std::size_t>(j));
                if (entry == 0 || entry > tables.threshold()) continue;
                const std::uint8_t* const link = tables.linkRecord(entry);
                const ByteView linkBytes = link ? ByteView(link, kLinkRecordSize) : ByteView();
                if (offer(makeGraphId(volume, entry), roadOf(linkBytes, volume), otherEnd(linkBytes, volume, node), x,
                          y, otherPosition)) {
                    return;
                }
            }
            continue;
        }
        if (!positionOf(node, x, y)) continue;
        const int entries = getLinkCount(node);
        for (int j = 0; j < entries; ++j) {
            // Every level is wanted, so only the entry itself can rule a link out; its road and its far end
            // come from one read of its record.
            const IDLinkGlobal_t link = getNodeLink(node, j, kAllLevels, nullptr);
            if (link == kNullLink) continue;
            const ByteView record = linkRecord(link);
            if (offer(link, roadOf(record, volumeOf(link)), otherEnd(record, volumeOf(link), node), x, y, positionOf)) {
                return;
            }
        }
    }
}

namespace {

/// A link that a walk over a road met, with the positions its matching needs.
struct SPWalkedLink {
    IDLinkGlobal_t link;
    std::int32_t x, y;
    std::int32_t ox, oy;
    bool otherKnown;
};

/// The walks kept while a `CPRoadWalkScope` lives: the links each road's walk met, in the walk's order, one run
/// of `links` for each road. A road has few links, so a request looks at its run whole.
struct SPRoadWalkRecord {
    int depth = 0;
    const CPRoadGraph* graph = nullptr;
    std::uint64_t revision = 0;
    std::vector<SPWalkedLink> links;
    std::unordered_map<IDObject_t, std::pair<std::uint32_t, std::uint32_t>> roads;

    void clear() {
        links.clear();
        if (!roads.empty()) roads.clear();
        graph = nullptr;
    }
};

thread_local SPRoadWalkRecord walkRecord;

}  // namespace

CPRoadWalkScope::CPRoadWalkScope() { ++walkRecord.depth; }

CPRoadWalkScope::~CPRoadWalkScope() {
    if (--walkRecord.depth == 0) walkRecord.clear();
}

int CPRoadGraph::findRoadLinks(const SPRoadLinkRequest& request) {
    int count = 0;
    if (request.maximum <= 0) return 0;
    // Whether a link joins the request's two points, read from the node it was reached from.
    const auto joins = [&](std::int32_t x, std::int32_t y, bool otherKnown, std::int32_t ox, std::int32_t oy) {
        if (!otherKnown) return false;
        const bool atA = x == request.ax && y == request.ay;
        const bool atB = !atA && x == request.bx && y == request.by;
        const bool otherAtA = ox == request.ax && oy == request.ay;
        const bool otherAtB = ox == request.bx && oy == request.by;
        return (atA && otherAtB) || (atB && otherAtA);
    };
    SPRoadWalkRecord& record = walkRecord;
    if (record.depth == 0) {
        walkRoad(request.road, [&](IDLinkGlobal_t link, std::int32_t x, std::int32_t y, bool otherKnown,
                                   std::int32_t ox, std::int32_t oy) {
            if (!joins(x, y, otherKnown, ox, oy)) return false;
            request.links[count++] = link;
            return count >= request.maximum;
        });
        return count;
    }
    if (record.graph != this || record.revision != getDataRevision()) {
        record.clear();
        record.graph = this;
        record.revision = getDataRevision();
    }
    auto found = record.roads.find(request.road);
    if (found == record.roads.end()) {
        const auto begin = static_cast<std::uint32_t>(record.links.size());
        walkRoad(request.road, [&](IDLinkGlobal_t link, std::int32_t x, std::int32_t y, bool otherKnown,
                                   std::int32_t ox, std::int32_t oy) {
            record.links.push_back({link, x, y, ox, oy, otherKnown});
            return false;
        });
        found =
            record.roads.emplace(request.road, std::make_pair(begin, static_cast<std::uint32_t>(record.links.size())))
                .first;
    }
    for (std::uint32_t k = found->second.first; k < found->second.second; ++k) {
        const SPWalkedLink& met = record.links[k];
        if (!joins(met.x, met.y, met.otherKnown, met.ox, met.oy)) continue;
        request.links[count++] = met.link;
        if (count >= request.maximum) break;
    }
    return count;
}

bool CPRoadGraph::samePosition(IDNodeGlobal_t a, IDNodeGlobal_t b) {
    std::int32_t ax = 0, ay = 0, bx = 0, by = 0;
    return base::succeeded(getNodePosition(a, &ax, &ay)) && base::succeeded(getNodePosition(b, &bx, &by)) && ax == bx &&
           ay == by;
}

int CPRoadGraph::getNodesAtSamePlace(IDNodeGlobal_t node, IDNodeGlobal_t* out, int maximum) {
    std::vector<IDNodeGlobal_t> found{node};
    std::int32_t px = 0;
    std::int32_t py = 0;
    if (base::succeeded(getNodePosition(node, &px, &py))) {
        const int entries = getLinkCount(node);
        for (int j = 0; j < entries; ++j) {
            const IDLinkGlobal_t link = getNodeLink(node, j, kAllLevels, nullptr);
            if (link == kNullLink) continue;
            const IDNodeGlobal_t other = getOtherNode(link, node);
            std::int32_t qx = 0;
            std::int32_t qy = 0;
            if (other == kNullNode || base::failed(getNodePosition(other, &qx, &qy))) continue;
            IDLinkGlobal_t links[8];
            const int n = findRoadLinks({getRoad(link), px, py, qx, qy, links, 8});
            for (int k = 0; k < n; ++k) {
                for (const IDNodeGlobal_t end : {getStartNode(links[k]), getEndNode(links[k])}) {
                    std::int32_t ex = 0;
                    std::int32_t ey = 0;
                    if (base::failed(getNodePosition(end, &ex, &ey)) || ex != px || ey != py) continue;
                    const auto at = std::lower_bound(found.begin(), found.end(), end);
                    if (at == found.end() || *at != end) found.insert(at, end);
                }
            }
        }
    }
    std::sort(found.begin(), found.end());
    const int count = std::min<int>(static_cast<int>(found.size()), std::max(maximum, 0));
    std::copy(found.begin(), found.begin() + count, out);
    return count;
}

bool CPRoadGraph::collectLeadingLinks(const SPLinkRequest& request) { return collectNodeLinks(request, true, true); }

void CPRoadGraph::collectLinks(const SPLinkRequest& request) { collectNodeLinks(request, false, true); }

bool CPRoadGraph::collectNodeLinks(const SPLinkRequest& request, bool leading, bool inPlace) {
    return collectNeighbours(*this, request, leading, inPlace);
}

bool CPRoadGraph::isExternalNode(IDNodeGlobal_t node) {
    CPFileGraph* graph = getFileGraph(volumeOf(node));
    return graph && numberOf(node) > graph->getExternalThreshold();
}

int CPRoadGraph::getMinLinkLevel(IDNodeGlobal_t node) {
    int level = kAllLevels;
    const int entries = getLinkCount(node);
    for (int j = 0; j < entries; ++j) {
        const IDLinkGlobal_t link = getNodeLink(node, j, kAllLevels, nullptr);
        if (link == kNullLink) continue;
        const auto flags = linkRecord(link).read<std::uint8_t>(10);
        if (!flags || (*flags & (kClosedForward | kClosedBackward)) == (kClosedForward | kClosedBackward)) continue;
        level = std::min(level, getLinkLevel(link));
    }
    return level;
}

void CPRoadGraph::releaseExternalNodes(int volume) {
    for (auto& pair : m_aExternalNodes) {
        if (pair.first != kNullNode && volumeOf(pair.first) == volume) pair.first = kNullNode;
        if (pair.second != kNullNode && volumeOf(pair.second) == volume) pair.second = kNullNode;
    }
}

// ---------------------------------------------------------------- loading

HRESULT CPRoadGraph::readHeader(const char16_t* path, int* dataSet, int* volume, std::uint8_t* identifier) {
    platform::File file;
    if (file.open(path, platform::FileAccess::Read, platform::FileDisposition::OpenExisting) !=
        platform::ERROR_SUCCESS) {
        return E_FAIL;
    }
    std::uint8_t header[kGraphFileHeaderSize];
    std::uint32_t done = 0;
    const bool ok = file.read(header, sizeof(header), done) == platform::ERROR_SUCCESS && done == sizeof(header);
    file.close();
    if (!ok) return E_FAIL;
    const ByteView view(header, sizeof(header));
    *dataSet = view.read<std::int32_t>(kDataSetOffset).value_or(0);
    *volume = view.read<std::int32_t>(kVolumeOffset).value_or(-1);
    if (identifier) std::copy(header + kIdentifierOffset, header + kIdentifierOffset + 16, identifier);
    return S_OK;
}

// The fixed paths name the root of the PC's disk, the host's own "/": the
// log keeps only their file name, in a folder of the graph's own.
std::u16string CPRoadGraph::logPath(const char16_t* fixedPath) const {
    const std::u16string& folder = m_logFolder.empty() ? m_extraFolder : m_logFolder;
    if (folder.empty()) return {};
    std::u16string name = fixedPath;
    const std::size_t slash = name.find_last_of(u'\\');
    return withBackslash(folder) + name.substr(slash == std::u16string::npos ? 0 : slash + 1);
}

HRESULT CPRoadGraph::registerFolderFiles(const std::u16string& folder, const char16_t* pattern, int level,
                                         bool useCache) {
    platform::FileFinder finder;
    platform::FileInfo info;
    platform::Error error = finder.first(folder + pattern, info);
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
            const int cachedLevel = m_split && level != kAllLevels ? cached->byteA : level;
            const HRESULT hr = registerGraphFile(cached->fileIndex, cachedLevel);
            if (base::failed(hr)) return hr;
            continue;
        }
        if (base::failed(readHeader(path.c_str(), &dataSet, &volume, identifier))) {
            if (levelFile) showMessage(kWendarTitle, kDamagedLevelHeader + path + kDamagedLevelTail);
            m_bGraphsCheckFailed = true;
            break;
        }
        if (!hasTrailer(path)) {
            showMessage(kWendarTitle, kDamagedSetMessage);
            m_bGraphsCheckFailed = true;
            return E_FAIL;
        }
        SPGraphDataFile dataFile;
        if (!findGraphDataFile(volume, &dataFile)) continue;
        if (!platform::equalsNoCase(stemOf(dataFile.path), stemOf(path))) continue;
        const HRESULT hr = registerGraphFile(volume, level);
        if (base::failed(hr)) return hr;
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
    const std::u16string descriptor =
        descriptorPath(folder.substr(0, folder.size() - 1).c_str(), CPKVGCacheManager::kFileName);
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
    if (slots[0].enabled) {
        const HRESULT hr = load(slots[0].folder.c_str(), cache);
        return split ? hr : S_OK;
    }
    bool anyLoaded = false;
    for (int slot = 1; slot < kDataSetFolderCount; ++slot) {
        if (!slots[slot].enabled) continue;
        const std::u16string folder = slots[slot].relative ? root + u"\\" + slots[slot].folder : slots[slot].folder;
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
    if (base::failed(loadAll())) return !m_bGraphsCheckFailed;
    // The extra tables beside the graph are made again when missing or damaged; routing goes on without them.
    (void)loadExternalNodes(false, dataRoot);
    (void)loadDisconnectedRoads(false, dataRoot);
    return !m_bGraphsCheckFailed;
}

bool CPRoadGraph::isLinkDisconnected(IDLinkGlobal_t link) {
    const int volume = volumeOf(link);
    return volume < kGraphVolumeCount && m_aDisconnectedLinks[volume].count(link) != 0;
}

bool CPRoadGraph::isRoadDisconnected(IDObject_t road) {
    const int file = fileIndexOf(road);
    return file < kGraphVolumeCount && m_aDisconnectedRoads[file].count(road) != 0;
}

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

void registerRoadGraph() { setRoadGraphHooks({&createRoadGraph, &deleteRoadGraph}); }

}  // namespace data
