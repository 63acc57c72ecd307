// The road graph's extra data: which border nodes of different volumes are
// one point, and which links cannot be reached from the rest of their
// volume. Both come from whole-graph passes whose results are kept beside the
// map data and rebuilt when they no longer match the installed data files.
//
// Both files begin with {32-bit version, 32-bit count, count x (32-bit volume,
// 16-byte data-file identifier)}. The external-node file then holds
// {32-bit count, count x (number, first copy, second copy)} and 240 pairs of
// node bound and link bound; the disconnected-link file holds for each of the
// 240 volumes a 32-bit count and that many link ids.

#include "data/road_graph.h"
#include "data/user_messages.h"

#include "base/parallel.h"
#include "data/data_flavour.h"
#include "platform/os/file.h"
#include "platform/os/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace data {

using base::E_FAIL;
using base::E_INVALIDARG;
using base::S_OK;

using base::CPDiskFile;

namespace {

constexpr std::uint32_t kExternalNodesVersion = 3;
constexpr std::uint32_t kDisconnectedVersion = 4;
constexpr char16_t kExternalNodesName[] = u"roadgraphextradata.ena";
constexpr char16_t kDisconnectedName[] = u"roadgraphextradata.dr";
constexpr char16_t kConnectivityLog[] = u"c:\\checkGraphConnectivity.txt";
constexpr char16_t kBadConnectionsLog[] = u"c:\\badConnections.txt";
constexpr char16_t kGraphErrorTitle[] = u"Road graph error";
constexpr char16_t kWendarTitle[] = u"Wendar";
constexpr char16_t kDamagedDisconnectedFile[] = u"Niepoprawny plik .dr";
/// No volume count in a header can exceed the volume table.
constexpr std::uint32_t kMaxHeaderEntries = kGraphVolumeCount;

/// The path of an extra-data file in the data root. Without a data root the
/// tables are built for this run only: a bare name would land in whatever
/// folder the program was started from.
std::u16string extraPath(const char16_t* folder, const char16_t* name) {
    if (!folder) return {};
    return std::u16string(folder) + u"\\" + name;
}

template <class T>
bool readValue(CPDiskFile& file, T& value) {
    std::uint32_t got = 0;
    return base::succeeded(file.read(&value, sizeof(T), &got)) && got == sizeof(T);
}

template <class T>
HRESULT writeValue(CPDiskFile& file, const T& value) {
    return file.writeExact(&value, sizeof(T));
}

/// Reads a kept extra-data file: `stale(file, present)` checks its header and
/// fills the volumes it lists, `body(file, present)` reads the rest. False,
/// for the caller to build the file again, when it cannot be opened, its
/// header is stale or its body cannot be read.
template <class Stale, class Body>
bool readKeptFile(const std::u16string& path, Stale&& stale, Body&& body) {
    CPDiskFile file;
    if (base::failed(file.open(path.c_str(), base::kFileRead | base::kFileShareRead))) return false;
    std::uint8_t present[kGraphVolumeCount];
    const bool ok = !stale(file, present) && body(file, present);
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    return ok;
}

/// Reads the lists that follow a header, one a volume: a count, then that
/// many 32-bit values. The values of the volumes the header lists go to
/// keep(volume, value); those of the others are passed over. False when the
/// file is cut short or a count is more than the whole file could hold.
template <class Keep>
bool readVolumeLists(CPDiskFile& file, const std::uint8_t* present, Keep keep) {
    std::uint32_t fileLength = 0;
    bool ok = base::succeeded(file.getLength(fileLength));
    for (int volume = 0; ok && volume < kGraphVolumeCount; ++volume) {
        std::uint32_t count = 0;
        ok = readValue(file, count) && count <= fileLength / 4;
        for (std::uint32_t i = 0; ok && i < count; ++i) {
            std::uint32_t value = 0;
            ok = readValue(file, value);
            if (ok && present[volume]) keep(volume, value);
        }
    }
    return ok;
}

/// Appends one line of narrow text to a diagnostic log; failures are ignored,
/// and a log without a path writes nothing.
class DiagnosticLog {
public:
    explicit DiagnosticLog(const std::u16string& path) {
        m_open = !path.empty() &&
                 m_file.open(path, platform::FileAccess::Write, platform::FileDisposition::OpenAlways) ==
                     platform::ERROR_SUCCESS &&
                 m_file.seek(0, platform::SeekOrigin::End) == platform::ERROR_SUCCESS;
    }
    ~DiagnosticLog() {
        if (m_open) m_file.close();
    }
    DiagnosticLog(const DiagnosticLog&) = delete;
    DiagnosticLog& operator=(const DiagnosticLog&) = delete;

    void printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (!m_open) return;
        char line[256];
        va_list args;
        va_start(args, format);
        const int length = std::vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        if (length <= 0) return;
        std::uint32_t done = 0;
        m_file.write(line, static_cast<std::uint32_t>(std::min<int>(length, sizeof(line) - 1)), done);
    }

private:
    platform::File m_file;
    bool m_open = false;
};

void showGraphError(const char16_t* title, const std::string& text) {
    showUserMessage(title, platform::fromUtf8(text));
}

/// The border nodes that a volume's external-node array names: {32-bit count, count x (32-bit number,
/// 24-bit node)}, the count taken as far as the array holds items.
std::uint32_t externalItemCount(const base::ByteView& items) {
    if (items.empty()) return 0;
    const std::uint32_t stored = items.read<std::uint32_t>(0).value_or(0);
    return static_cast<std::uint32_t>(std::min<std::size_t>(stored, (items.size() - 4) / 7));
}

/// The connectivity check of one single-file volume, read straight from its mapped tables: the same steps
/// and the same answer as asking the graph node by node and link by link, without a call for each. Takes
/// nothing from the graph once made, so the passes of several volumes may run side by side.
class CPReachPass {
public:
    CPReachPass(CPSingleFileGraph& file, int volume, std::set<IDLinkGlobal_t>& cut)
        : m_tables(file.inPlaceTables()),
          m_countsAt(file.countsOffset()),
          m_bound(numberOf(file.getNodeBound())),
          m_items(file.getExternalNodeArray()),
          m_volume(volume),
          m_cut(cut) {}

    /// The nodes reached from the border nodes; when fewer than half the volume's nodes are, false, and
    /// nothing is recorded. Otherwise the links of every node not reached go into the volume's set.
    bool run() {
        std::vector<std::uint8_t> reached(m_bound, 0);
        std::vector<std::uint32_t> queue;
        std::uint32_t count = 0;
        const std::uint32_t itemCount = externalItemCount(m_items);
        for (std::uint32_t i = 0; i < itemCount; ++i) {
            const std::uint32_t number = *graph_bytes::read24(m_items, 4 + 7 * static_cast<std::size_t>(i) + 4);
            if (number == 0 || number >= m_bound || reached[number]) continue;
            reached[number] = 1;
            queue.push_back(number);
            ++count;
        }
        const std::uint32_t threshold = m_tables.threshold();
        // Every node is reached once, in whatever order: the nodes reached, and so the answer, are the same.
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::uint32_t node = queue[head];
            ++count;
            const std::uint8_t* list = nullptr;
            const int entries = entriesOf(node, list);
            for (int j = 0; j < entries; ++j) {
                const std::uint32_t entry = SPInPlaceTables::read24At(list + 3 * static_cast<std::size_t>(j));
                if (entry == 0 || entry > threshold) continue;
                const std::uint8_t* link = m_tables.linkRecord(entry);
                if (!link) continue;
                // The end first, the start where the end is this node; a link without an end leads nowhere.
                std::uint32_t next = SPInPlaceTables::read24At(link + 6);
                if (next == 0) continue;
                if (next == node) next = SPInPlaceTables::read24At(link + 3);
                if (next == 0 || next >= m_bound || reached[next]) continue;
                reached[next] = 1;
                queue.push_back(next);
            }
        }
        if (count < m_bound / 2) return false;
        for (std::uint32_t node = 1; node < m_bound; ++node) {
            if (reached[node]) continue;
            const std::uint8_t* list = nullptr;
            const int entries = entriesOf(node, list);
            for (int j = 0; j < entries; ++j) {
                const std::uint32_t entry = SPInPlaceTables::read24At(list + 3 * static_cast<std::size_t>(j));
                if (entry != 0 && entry <= threshold) m_cut.insert(makeGraphId(m_volume, entry));
            }
        }
        return true;
    }

private:
    /// The entries of a node's record that the record holds whole, and where they start.
    int entriesOf(std::uint32_t node, const std::uint8_t*& list) const {
        if (m_tables.recordsWhole()) {
            const std::uint8_t* const record = m_tables.wholeRecord(node);
            if (!record) return 0;
            list = record + m_countsAt + 1;
            return record[m_countsAt] & 0x0F;
        }
        const base::ByteView record = m_tables.nodeRecord(node);
        const auto counts = record.read<std::uint8_t>(m_countsAt);
        if (!counts) return 0;
        const std::size_t held = (record.size() - m_countsAt - 1) / 3;
        const int last = static_cast<int>(std::min<std::size_t>(*counts & 0x0F, held));
        list = last > 0 ? record.at(m_countsAt + 1, 3 * static_cast<std::size_t>(last)) : nullptr;
        return list ? last : 0;
    }

    const SPInPlaceTables& m_tables;
    const std::size_t m_countsAt;
    const std::uint32_t m_bound;
    const base::ByteView m_items;
    const int m_volume;
    std::set<IDLinkGlobal_t>& m_cut;
};

}  // namespace

CPSingleFileGraph* CPRoadGraph::inPlaceVolume(int volume) {
    CPFileGraph* graph = ensureLoaded(volume);
    CPSingleFileGraph* single = graph ? graph->asSingleFile() : nullptr;
    // Ids read from the file name its own volume: read in place only where that is this one.
    return single && single->getVolume() == volume ? single : nullptr;
}

bool CPRoadGraph::readExtraHeader(CPDiskFile& file, std::uint32_t version, std::uint8_t* present) {
    std::memset(present, 0, kGraphVolumeCount);
    std::uint32_t length = 0;
    if (!file.isOpen() || base::failed(file.getLength(length)) || length == 0) return true;
    std::uint32_t stored = 0;
    std::uint32_t count = 0;
    if (!readValue(file, stored) || !readValue(file, count) || count > kMaxHeaderEntries) return true;
    std::uint8_t identifiers[kGraphVolumeCount][16] = {};
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t volume = 0;
        std::uint8_t identifier[16];
        if (!readValue(file, volume) || !readValue(file, identifier)) return true;
        if (volume >= static_cast<std::uint32_t>(kGraphVolumeCount)) return true;
        present[volume] = 1;
        std::memcpy(identifiers[volume], identifier, 16);
    }
    if (stored != version) return true;
    for (int volume = 0; volume < kGraphVolumeCount; ++volume) {
        if (volume == kVolumeWithoutGraph) continue;
        SPGraphDataFile dataFile;
        if (!hasGraphFile(volume) || !findGraphDataFile(volume, &dataFile) || dataFile.kind != 0) continue;
        if (!present[volume]) return true;
        if (std::memcmp(identifiers[volume], dataFile.identifier, 16) != 0) {
            present[volume] = 0;
            return true;
        }
    }
    return false;
}

HRESULT CPRoadGraph::writeExtraHeader(CPDiskFile& file, std::uint32_t version, const std::uint8_t* present,
                                      std::uint32_t count) {
    HRESULT hr = writeValue(file, version);
    if (base::succeeded(hr)) hr = writeValue(file, count);
    for (int volume = 0; volume < kGraphVolumeCount && base::succeeded(hr); ++volume) {
        if (!present[volume]) continue;
        SPGraphDataFile dataFile;
        findGraphDataFile(volume, &dataFile);
        hr = writeValue(file, static_cast<std::uint32_t>(volume));
        if (base::succeeded(hr)) hr = file.writeExact(dataFile.identifier, 16);
    }
    return hr;
}

HRESULT CPRoadGraph::writeExtraTable(CPDiskFile& file) {
    std::uint32_t count = 0;
    for (const auto& pair : m_aExternalNodes) count += (pair.first || pair.second) ? 1 : 0;
    HRESULT hr = writeValue(file, count);
    for (std::uint32_t n = 0; n < static_cast<std::uint32_t>(kExternalNodeCount) && base::succeeded(hr); ++n) {
        const auto& pair = m_aExternalNodes[n];
        if (!pair.first && !pair.second) continue;
        const std::uint32_t entry[3] = {n, pair.first, pair.second};
        hr = file.writeExact(entry, sizeof(entry));
    }
    for (int volume = 0; volume < kGraphVolumeCount && base::succeeded(hr); ++volume) {
        const std::uint32_t bounds[2] = {m_aNodeBounds[volume], m_aLinkBounds[volume]};
        hr = file.writeExact(bounds, sizeof(bounds));
    }
    return hr;
}

int CPRoadGraph::checkExternalNodes(int volume) {
    CPFileGraph* graph = ensureLoaded(volume);
    if (!graph) return 0;
    const base::ByteView items = graph->getExternalNodeArray();
    const std::uint32_t stored = items.read<std::uint32_t>(0).value_or(0);
    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(stored, (items.size() - 4) / 7));
    for (std::uint32_t i = 0; i < count && !items.empty(); ++i) {
        const std::size_t at = 4 + 7 * static_cast<std::size_t>(i);
        const std::uint32_t number = *items.read<std::uint32_t>(at);
        const IDNodeGlobal_t node = graph->makeNodeId(*graph_bytes::read24(items, at + 4));
        // Numbers beyond the table name no border point that another volume can share.
        if (number == 0 || number >= static_cast<std::uint32_t>(kExternalNodeCount)) continue;
        auto& pair = m_aExternalNodes[number];
        if (pair.first == kNullNode) {
            pair.first = node;
        } else if (pair.second == kNullNode) {
            pair.second = node;
        } else {
            std::int32_t x = 0;
            std::int32_t y = 0;
            base::ignoreResult(
                getNodePosition(node, &x, &y),
                "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
            char text[160];
            std::snprintf(text, sizeof(text), "External node %u from volume %u (x:%d,y:%d) used in volumes %d and %d",
                          number, static_cast<unsigned>(volume), x, y, volumeOf(pair.first), volumeOf(pair.second));
            showGraphError(kGraphErrorTitle, text);
        }
    }
    unloadVolume(volume);
    return 0;
}

HRESULT CPRoadGraph::loadExternalNodes(bool rebuild, const char16_t* folder) {
    if (folder) m_extraFolder = folder;
    const std::u16string path = extraPath(folder, kExternalNodesName);
    const bool kept = !path.empty();
    const auto stale = [this](CPDiskFile& file, std::uint8_t* present) {
        return readExtraHeader(file, kExternalNodesVersion, present);
    };
    const auto body = [this](CPDiskFile& file, const std::uint8_t*) {
        std::uint32_t count = 0;
        bool ok = readValue(file, count);
        for (std::uint32_t i = 0; ok && i < count; ++i) {
            std::uint32_t entry[3];
            ok = readValue(file, entry);
            if (ok && entry[0] < static_cast<std::uint32_t>(kExternalNodeCount)) {
                m_aExternalNodes[entry[0]] = {entry[1], entry[2]};
            }
        }
        for (int volume = 0; ok && volume < kGraphVolumeCount; ++volume) {
            std::uint32_t bounds[2];
            ok = readValue(file, bounds);
            if (ok) {
                m_aNodeBounds[volume] = bounds[0];
                m_aLinkBounds[volume] = bounds[1];
            }
        }
        return ok;
    };
    // A stale file, or one cut short, is built again below; the build starts from empty tables, so
    // half a table read from a file cut short is not left behind.
    if (!rebuild && kept && readKeptFile(path, stale, body)) return S_OK;
    CPDiskFile file;
    if (kept && base::failed(file.open(path.c_str(), base::kFileWrite | base::kFileCreate))) return E_FAIL;
    std::uint8_t present[kGraphVolumeCount] = {};
    std::uint32_t count = 0;
    m_aExternalNodes.fill({});
    for (int volume = 0; volume < kGraphVolumeCount; ++volume) {
        m_aNodeBounds[volume] = kNullNode;
        m_aLinkBounds[volume] = kNullLink;
        if (!hasGraphFile(volume) || !ensureLoaded(volume)) continue;
        m_aNodeBounds[volume] = getNodeBound(volume);
        m_aLinkBounds[volume] = getLinkBound(volume);
        checkExternalNodes(volume);
        present[volume] = 1;
        ++count;
    }
    if (!kept) return S_OK;
    HRESULT hr = writeExtraHeader(file, kExternalNodesVersion, present, count);
    if (base::succeeded(hr)) hr = writeExtraTable(file);
    const HRESULT closed = file.close();
    return base::failed(hr) ? hr : closed;
}

HRESULT CPRoadGraph::checkConnectivity(int volume) {
    DiagnosticLog log(logPath(kConnectivityLog));
    log.printf("Checking graph: %d\n", volume);
    CPFileGraph* graph = ensureLoaded(volume);
    if (!graph) return E_FAIL;
    if (CPSingleFileGraph* single = inPlaceVolume(volume)) {
        return CPReachPass(*single, volume, m_aDisconnectedLinks[volume]).run() ? S_OK : E_FAIL;
    }
    const std::uint32_t bound = numberOf(graph->getNodeBound());
    std::vector<bool> reached(bound, false);
    std::deque<IDNodeGlobal_t> queue;
    std::uint32_t count = 0;
    const base::ByteView items = graph->getExternalNodeArray();
    const std::uint32_t itemCount = externalItemCount(items);
    for (std::uint32_t i = 0; i < itemCount; ++i) {
        const std::uint32_t number = *graph_bytes::read24(items, 4 + 7 * static_cast<std::size_t>(i) + 4);
        if (number == 0 || number >= bound || reached[number]) continue;
        reached[number] = true;
        queue.push_back(makeGraphId(volume, number));
        ++count;
    }
    while (!queue.empty()) {
        const IDNodeGlobal_t node = queue.front();
        queue.pop_front();
        ++count;
        const int entries = getLinkCount(node);
        for (int j = 0; j < entries; ++j) {
            const IDLinkGlobal_t link = getNodeLink(node, j, kAllLevels, nullptr);
            if (link == kNullLink) continue;
            IDNodeGlobal_t next = getEndNode(link);
            if (next == node) next = getStartNode(link);
            const std::uint32_t number = numberOf(next);
            if (next == kNullNode || number >= bound || reached[number]) continue;
            reached[number] = true;
            queue.push_back(next);
        }
    }
    if (count < bound / 2) return E_FAIL;
    for (std::uint32_t number = 1; number < bound; ++number) {
        if (reached[number]) continue;
        const IDNodeGlobal_t node = makeGraphId(volume, number);
        const int entries = getLinkCount(node);
        for (int j = 0; j < entries; ++j) {
            const IDLinkGlobal_t link = getNodeLink(node, j, kAllLevels, nullptr);
            if (link != kNullLink) m_aDisconnectedLinks[volume].insert(link);
        }
    }
    return S_OK;
}

HRESULT CPRoadGraph::loadDisconnectedRoads(bool rebuild, const char16_t* folder) {
    base::ignoreResult(hasUserDataCache(),
                       "only asks whether the user-data cache exists; the tables are read either way");
    if (folder) m_extraFolder = folder;
    const std::u16string path = extraPath(folder, kDisconnectedName);
    const bool kept = !path.empty();
    if (dataFlavour().disconnectedByRoad) return kept ? readDisconnectedRoadIds(rebuild, path) : E_FAIL;
    const auto stale = [this](CPDiskFile& file, std::uint8_t* present) {
        return readExtraHeader(file, kDisconnectedVersion, present);
    };
    const auto body = [this](CPDiskFile& file, const std::uint8_t* present) {
        return readVolumeLists(file, present,
                               [this](int volume, std::uint32_t link) { m_aDisconnectedLinks[volume].insert(link); });
    };
    if (!rebuild && kept && readKeptFile(path, stale, body)) return S_OK;
    CPDiskFile file;
    if (kept && base::failed(file.open(path.c_str(), base::kFileWrite | base::kFileCreate))) return E_FAIL;
    std::uint8_t present[kGraphVolumeCount] = {};
    std::uint32_t count = 0;
    for (auto& set : m_aDisconnectedLinks) set.clear();
    // The volumes read in place are checked side by side once every volume is loaded; the others one by
    // one as they come. Each check fills its own volume's set alone.
    std::vector<int> inPlace;
    for (int volume = 0; volume < kGraphVolumeCount; ++volume) {
        if (!hasGraphFile(volume) || !ensureLoaded(volume)) continue;
        m_aNodeBounds[volume] = getNodeBound(volume);
        m_aLinkBounds[volume] = getLinkBound(volume);
        present[volume] = 1;
        ++count;
        if (inPlaceVolume(volume)) {
            DiagnosticLog(logPath(kConnectivityLog)).printf("Checking graph: %d\n", volume);
            inPlace.push_back(volume);
            continue;
        }
        base::ignoreResult(checkConnectivity(volume),
                           "the volume was loaded just above, and the check fails only without it");
    }
    // Loading one volume may have let go of another's mapping to make room: the passes are made only of
    // volumes still loaded, and a volume let go is checked alone, loaded again.
    std::vector<std::unique_ptr<CPReachPass>> passes;
    for (const int volume : inPlace) {
        CPFileGraph* graph = getFileGraph(volume);
        CPSingleFileGraph* single = graph ? graph->asSingleFile() : nullptr;
        if (single) passes.push_back(std::make_unique<CPReachPass>(*single, volume, m_aDisconnectedLinks[volume]));
    }
    if (passes.size() == inPlace.size()) {
        base::parallelFor(passes.size(), 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) static_cast<void>(passes[k]->run());
        });
    } else {
        passes.clear();
        for (const int volume : inPlace) {
            if (CPSingleFileGraph* single = inPlaceVolume(volume))
                static_cast<void>(CPReachPass(*single, volume, m_aDisconnectedLinks[volume]).run());
        }
    }
    if (!kept) return S_OK;
    HRESULT hr = writeExtraHeader(file, kDisconnectedVersion, present, count);
    for (int volume = 0; volume < kGraphVolumeCount && base::succeeded(hr); ++volume) {
        const auto& set = m_aDisconnectedLinks[volume];
        hr = writeValue(file, static_cast<std::uint32_t>(set.size()));
        for (auto it = set.begin(); it != set.end() && base::succeeded(hr); ++it) hr = writeValue(file, *it);
    }
    const HRESULT closed = file.close();
    return base::failed(hr) ? hr : closed;
}

HRESULT CPRoadGraph::readDisconnectedRoadIds(bool rebuild, const std::u16string& path) {
    // The device never builds the file: it reads what the PC built, even a
    // file that does not match, and records road ids.
    CPDiskFile file;
    if (rebuild || base::failed(file.open(path.c_str(), base::kFileRead | base::kFileShareRead))) return E_FAIL;
    std::uint8_t present[kGraphVolumeCount];
    if (readExtraHeader(file, kDisconnectedVersion, present)) {
        showUserMessage(kWendarTitle, kDamagedDisconnectedFile);
        // The header check may have stopped anywhere: read the body after the listed volumes.
        std::uint32_t count = 0;
        if (base::failed(file.seek(4, base::kSeekBegin)) || !readValue(file, count) || count > kMaxHeaderEntries ||
            base::failed(file.seek(static_cast<std::int32_t>(8 + 20 * count), base::kSeekBegin))) {
            base::ignoreResult(file.close(),
                               "closing a file that was only read, or whose writes were checked, loses nothing");
            return E_FAIL;
        }
    }
    // What a file cut short still holds is kept.
    static_cast<void>(readVolumeLists(file, present, [this](int, std::uint32_t road) {
        if (fileIndexOf(road) < kGraphVolumeCount) m_aDisconnectedRoads[fileIndexOf(road)].insert(road);
    }));
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    return S_OK;
}

int CPRoadGraph::dumpBadConnections(int volume1, int volume2) {
    DiagnosticLog log(logPath(kBadConnectionsLog));
    log.printf("Checking connections between vol: %d and vol: %d\n", volume1, volume2);
    const std::uint32_t bound1 = numberOf(getNodeBound(volume1));
    const std::uint32_t bound2 = numberOf(getNodeBound(volume2));
    for (std::uint32_t i = 1; i < bound1; ++i) {
        const IDNodeGlobal_t a = makeGraphId(volume1, i);
        std::int32_t ax = 0;
        std::int32_t ay = 0;
        if (base::failed(getNodePosition(a, &ax, &ay))) continue;
        for (std::uint32_t k = 1; k < bound2; ++k) {
            const IDNodeGlobal_t b = makeGraphId(volume2, k);
            std::int32_t bx = 0;
            std::int32_t by = 0;
            if (base::failed(getNodePosition(b, &bx, &by)) || bx != ax || by != ay) continue;
            bool joined = false;
            const int entries = getLinkCount(b);
            for (int j = 0; j < entries && !joined; ++j) {
                IDNodeGlobal_t twin = kNullNode;
                getNodeLink(b, j, kAllLevels, &twin);
                joined = twin == a;
            }
            if (!joined) log.printf("No connection between node %u and %u, x:%d, y:%d\n", a, b, ax, ay);
        }
    }
    return 0;
}

}  // namespace data
