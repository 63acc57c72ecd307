/*
 * Answers road graph queries for volumes whose graph is spread over a main file and one file per
 * level. A record query loads the main graph, asks it for the level of the link or node, and lets
 * touchLevel map and attach that level's file before the record is read. Main and level files are
 * stamped from one use counter, by which stale volumes are found and unloaded. Mapping a level may
 * unload volumes, so a graph pointer fetched earlier must not be used after it.
 */
#include "data/road_graph.h"

#include "data/data_errors.h"
#include "data/data_revision.h"

#include <algorithm>

namespace data {

using base::E_FAIL;
using base::E_INVALIDARG;
using base::S_OK;

using base::ByteView;

CPSplittedRoadGraph::CPSplittedRoadGraph() { m_split = true; }

CPSplittedRoadGraph::~CPSplittedRoadGraph() {
    // The base would take the loaded volumes off the mapped-file list, but it
    // no longer sees them once they are gone here.
    for (int volume = 0; volume < kGraphVolumeCount; ++volume) {
        if (m_aFileGraphs[volume]) forgetLoaded(volume);
    }
    // The graphs go before the level files, because attachLevel handed them the buffers of those
    // files.
    for (auto& graph : m_aFileGraphs) graph.reset();
    for (auto& levels : m_aLevelFiles) {
        for (auto& file : levels) file.reset();
    }
}

// Null stands both for a number out of range and for a level that has no registered file;
// loadLevel treats the two alike.
CPGraphFile* CPSplittedRoadGraph::getLevelFile(int volume, int level) const {
    if (volume < 0 || volume >= kGraphVolumeCount || level < 0 || level >= kGraphLevelCount) return nullptr;
    return m_aLevelFiles[volume][level].get();
}

// A level outside the valid range registers the main file of the volume under the letter 'm';
// level 3 registers a level file under '3'. A slot is filled once: a second registration gives
// kErrIndexInUse and leaves the first file in place. Registration only creates the file object,
// and m_topLevel goes back to -1 each time one is added.
HRESULT CPSplittedRoadGraph::registerGraphFile(int volume, int level) {
    noteDataChanged();
    SPGraphDataFile dataFile;
    if (!findGraphDataFile(volume, &dataFile)) return E_FAIL;
    if (level < 0 || level >= kGraphLevelCount) {
        if (m_aGraphFiles[volume]) return kErrIndexInUse;
        m_aGraphFiles[volume] = std::make_unique<CPGraphFile>(dataFile, 'm', true);
        m_topLevel = -1;
        return S_OK;
    }
    auto& slot = m_aLevelFiles[volume][level];
    if (slot) return kErrIndexInUse;
    slot = std::make_unique<CPGraphFile>(dataFile, static_cast<char>('0' + level), true);
    m_topLevel = -1;
    return S_OK;
}

std::unique_ptr<CPFileGraph> CPSplittedRoadGraph::makeFileGraph(std::uint8_t kind) const {
    if (kind != kGraphKindSplitMain) return nullptr;
    return std::make_unique<CPSplittedFileGraph>();
}

// S_OK does not mean that the level is attached: a level without a file, a volume that takes no
// graph and a mapping that failed without damage return it too. A caller must ask isLevelAttached
// afterwards, as touchLevel does.
HRESULT CPSplittedRoadGraph::loadLevel(int volume, int level) {
    CPGraphFile* file = getLevelFile(volume, level);
    if (!file) return S_OK;
    SPGraphDataFile dataFile;
    if (!findGraphDataFile(volume, &dataFile) || dataFile.kind != 0 || volume == kVolumeWithoutGraph) return S_OK;
    if (!mapWithEviction(*file, volume)) return file->isDamaged() ? refuseDamaged(*file) : S_OK;
    // The first header byte must name a split level; a byte that cannot be read counts as 0. A
    // file of another kind is unmapped before it is refused, so it does not stay mapped without a
    // graph that uses it.
    if (file->getGraphHeader().read<std::uint8_t>(0).value_or(0) != kGraphKindSplitLevel) {
        file->unmap();
        (void)refuseDamaged(*file);
        return E_FAIL;
    }
    // Mapping may have made room by unloading this very volume.
    auto* graph = static_cast<CPSplittedFileGraph*>(ensureLoaded(volume));
    if (!graph) return E_FAIL;
    return graph->attachLevel(file->getBuffer(), file->getHeaderOffset(), level);
}

// Returns the volume's graph with the level attached, or null. The range of the level is checked
// here, so the queries below pass on what the main graph answers without testing it themselves.
CPSplittedFileGraph* CPSplittedRoadGraph::touchLevel(int volume, int level) {
    auto* graph = static_cast<CPSplittedFileGraph*>(ensureLoaded(volume));
    if (!graph || level < 0 || level >= kGraphLevelCount) return nullptr;
    if (!graph->isLevelAttached(level)) {
        (void)loadLevel(volume, level);  // whether it is attached is checked below
        // Loading the level may have dropped and rebuilt the graph object, so the pointer from
        // above is replaced before it is used again.
        graph = static_cast<CPSplittedFileGraph*>(getFileGraph(volume));
        if (!graph || !graph->isLevelAttached(level)) return nullptr;
    }
    // Both files get the same new stamp. releaseStaleVolumes looks at the main file alone, so
    // without its stamp a volume used through its levels would seem idle.
    ++m_nUseCounter;
    m_aGraphFiles[volume]->m_nLastUse = m_nUseCounter;
    m_aLevelFiles[volume][level]->m_nLastUse = m_nUseCounter;
    return graph;
}

// The level files are unmapped here and the rest is left to the base. The file objects stay
// registered, so a later query can map them again.
int CPSplittedRoadGraph::unloadVolume(int volume) {
    if (volume < 0 || volume >= kGraphVolumeCount) return 1;
    for (auto& file : m_aLevelFiles[volume]) {
        if (file) file->unmap();
    }
    return CPRoadGraph::unloadVolume(volume);
}

int CPSplittedRoadGraph::unloadAll() {
    for (int volume = 0; volume < kGraphVolumeCount; ++volume) unloadVolume(volume);
    return 0;
}

int CPSplittedRoadGraph::releaseStaleVolumes(std::int64_t age, bool inVolumeOrder) {
    // Age is counted in uses, not in time. With the counter at 1000 and an age of 300, a volume
    // last used at 700 is released and one used at 701 stays; while the counter has not passed the
    // age, nothing is released. A stamp of 0 marks a file not used so far, which is skipped.
    const std::int64_t limit = m_nUseCounter - age;
    if (limit <= 0) return 0;
    std::vector<std::pair<std::int64_t, int>> stale;
    for (int volume = 0; volume < kGraphVolumeCount; ++volume) {
        const CPGraphFile* file = m_aGraphFiles[volume].get();
        if (file && file->m_nLastUse > 0 && file->m_nLastUse <= limit) stale.emplace_back(file->m_nLastUse, volume);
    }
    // The pairs sort by stamp and then by volume, so the longest unused volume goes first;
    // otherwise the ascending volume order of the loop stays.
    if (!inVolumeOrder) std::stable_sort(stale.begin(), stale.end());
    int released = 0;
    for (const auto& [stamp, volume] : stale) released += unloadVolume(volume) ? 1 : 0;
    return released;
}

// Unlike unloadVolume, this destroys the level file objects, so the levels must be registered
// again before they can be loaded. The graph goes first, as in the destructor.
void CPSplittedRoadGraph::releaseVolume(int volume) {
    if (volume < 0 || volume >= kGraphVolumeCount) return;
    m_aFileGraphs[volume].reset();
    for (auto& file : m_aLevelFiles[volume]) file.reset();
    CPRoadGraph::releaseVolume(volume);
}

// The main graph alone knows the level, so no level file is mapped for this question.
int CPSplittedRoadGraph::getLinkLevel(IDLinkGlobal_t link) {
    CPFileGraph* graph = ensureLoaded(volumeOf(link));
    return graph ? graph->getLinkLevel(numberOf(link)) : kAllLevels;
}

ByteView CPSplittedRoadGraph::linkRecord(IDLinkGlobal_t link) {
    if (numberOf(link) == 0) return {};
    CPFileGraph* graph = ensureLoaded(volumeOf(link));
    if (!graph) return {};
    // The level is taken before touchLevel runs, since graph may no longer be valid after that
    // call.
    const int level = graph->getLinkLevel(numberOf(link));
    CPSplittedFileGraph* split = touchLevel(volumeOf(link), level);
    return split ? findLinkRecord(split->getLinkArrayOfLevel(level), numberOf(link)) : ByteView();
}

// The levels answer node questions through their own files.
bool CPSplittedRoadGraph::collectLeadingLinks(const SPLinkRequest& request) {
    return collectNodeLinks(request, true, false);
}

void CPSplittedRoadGraph::collectLinks(const SPLinkRequest& request) { collectNodeLinks(request, false, false); }

ByteView CPSplittedRoadGraph::getNodeRecord(IDNodeGlobal_t node) {
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    if (!graph) return {};
    const int level = graph->getNodeLevel(numberOf(node));
    CPSplittedFileGraph* split = touchLevel(volumeOf(node), level);
    return split ? findNodeRecord(split->getNodeIndexOfLevel(level), numberOf(node)) : ByteView();
}

int CPSplittedRoadGraph::getLeadingLinkCount(IDNodeGlobal_t node) {
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    if (!graph) return 0;
    CPSplittedFileGraph* split = touchLevel(volumeOf(node), graph->getNodeLevel(numberOf(node)));
    return split ? split->getLeadingLinkCount(numberOf(node)) : 0;
}

int CPSplittedRoadGraph::getLinkCount(IDNodeGlobal_t node) {
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    if (!graph) return 0;
    CPSplittedFileGraph* split = touchLevel(volumeOf(node), graph->getNodeLevel(numberOf(node)));
    return split ? split->getLinkCount(numberOf(node)) : 0;
}

// The cheap tests come first: a node of level 4 asked with maxLevel 2 gives kNullLink before its
// level file is mapped. An entry that isExternalEntry recognises also gives kNullLink. Only that
// call receives twin, so the earlier returns leave it as the caller set it.
IDLinkGlobal_t CPSplittedRoadGraph::getNodeLink(IDNodeGlobal_t node, int j, int maxLevel, IDNodeGlobal_t* twin) {
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    if (!graph) return kNullLink;
    const int nodeLevel = graph->getNodeLevel(numberOf(node));
    if (nodeLevel > maxLevel) return kNullLink;
    CPSplittedFileGraph* split = touchLevel(volumeOf(node), nodeLevel);
    if (!split) return kNullLink;
    const IDLinkGlobal_t link = split->getNodeEntry(numberOf(node), j, nodeLevel);
    if (numberOf(link) == 0) return kNullLink;
    if (isExternalEntry(node, link, split->getExternalThreshold(), twin)) return kNullLink;
    return split->isEntryWithinLevel(numberOf(node), j, nodeLevel, maxLevel) ? link : kNullLink;
}

IDLinkGlobal_t CPSplittedRoadGraph::getNodeLinkTo(IDNodeGlobal_t node, int j, int maxLevel, IDNodeGlobal_t* twin,
                                                  IDNodeGlobal_t* other) {
    // The other end is looked up for a real link only; without one, other becomes kNullNode.
    const IDLinkGlobal_t link = getNodeLink(node, j, maxLevel, twin);
    *other = link != kNullLink ? getOtherNode(link, node) : kNullNode;
    return link;
}

HRESULT CPSplittedRoadGraph::getNodePosition(IDNodeGlobal_t node, std::int32_t* x, std::int32_t* y) {
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    if (!graph) return E_FAIL;
    const int level = graph->getNodeLevel(numberOf(node));
    CPSplittedFileGraph* split = touchLevel(volumeOf(node), level);
    return split ? split->getNodePosition(numberOf(node), x, y, level) : E_FAIL;
}

// Uses getFileGraph instead of ensureLoaded and touchLevel, so this call attaches no level and
// renews no use stamp. Without a graph the view is empty; getNodeIndex works the same way.
ByteView CPSplittedRoadGraph::getLinkArray(std::uint32_t id) {
    CPFileGraph* graph = getFileGraph(volumeOf(id));
    return graph ? graph->getLinkArray(numberOf(id)) : ByteView();
}

ByteView CPSplittedRoadGraph::getNodeIndex(std::uint32_t id) {
    CPFileGraph* graph = getFileGraph(volumeOf(id));
    return graph ? graph->getNodeIndex(numberOf(id)) : ByteView();
}

HRESULT CPSplittedRoadGraph::loadAll() { return loadFolders(true); }

}  // namespace data
