// The road graph's record queries: nodes, links and their attributes read
// from the mapped files, and the links around a node as the search asks for
// them at every node it expands.

#include "data/road_graph.h"

#include "base/codec/compact_length.h"
#include "data/road_graph_link_record.h"
#include "geometry/point_geometry.h"

#include <algorithm>
#include <vector>

namespace data {

using base::E_FAIL;
using base::E_INVALIDARG;
using base::S_OK;

using base::ByteView;
using graph_bytes::read24;
using link_record::kClosedBackward;
using link_record::kClosedForward;
using link_record::otherEnd;
using link_record::roadOf;

namespace {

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
    // Null when the caller asked for entry-by-entry reading or the volume cannot be read in place;
    // the steps below then fall back on the graph's own operations for this node. The twin gets
    // its own check in `take`, as it can lie in another volume.
    CPSingleFileGraph* const nodeFile = inPlace ? inPlaceGraph(graph, request.node) : nullptr;
    const SPInPlaceTables* const nodeTables = nodeFile ? &nodeFile->inPlaceTables() : nullptr;
    // Without an arrival link nothing is the way back (a neighbour at the
    // origin is a neighbour like any other).
    std::int32_t p0x = 0;
    std::int32_t p0y = 0;
    bool hasPrevious = false;
    if (request.arrivalLink != kNullLink) {
        // The other branch also serves an arrival link from a different volume than the node. The
        // ends of a link carry the link's own volume, so none matches the node there,
        // `hasPrevious` stays false and no link is left out.
        if (nodeTables && volumeOf(request.arrivalLink) == nodeTables->volume()) {
            // The arrival link and its far end lie in the node's own file.
            const std::uint8_t* link = nodeTables->linkRecord(numberOf(request.arrivalLink));
            IDNodeGlobal_t previous = kNullNode;
            if (link) {
                const int volume = nodeTables->volume();
                const IDNodeGlobal_t start = makeGraphId(volume, SPInPlaceTables::read24At(link + 3));
                const IDNodeGlobal_t end = makeGraphId(volume, SPInPlaceTables::read24At(link + 6));
                // The same choice as `otherEnd` makes, with the end node tested first, so that
                // both ways of reading agree even on a link that starts and ends at one node.
                previous = request.node == end ? start : request.node == start ? end : kNullNode;
            }
            // If the far end has no readable position there is nothing to compare against, and the
            // node's links are offered as if there were no arrival link.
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
        // The way back is recognised by position, not by node id. If the arrival link came from a
        // node at (10, 20), a second link whose far end is another node at (10, 20) is left out
        // too, and it sets `flag`; the arrival link itself is left out without setting it.
        if (!hasPrevious || qx != p0x || qy != p0y) {
            request.links[count] = link;
            request.nodes[count] = other;
            if (request.xs) request.xs[count] = qx;
            if (request.ys) request.ys[count] = qy;
            if (request.linkBytes) {
                std::uint8_t read[3];
                // Bytes are fetched here only when the caller wants them and the offering loop had
                // none at hand. A failed read stores 0 without the kLinkBytesRead mark, which
                // tells it apart from stored bytes that happen to be zero.
                if (!bytes && graph.getLinkLengthBytes(link, read)) bytes = read;
                request.linkBytes[count] = bytes ? (SPInPlaceTables::read24At(bytes) | kLinkBytesRead) : 0u;
            }
            ++count;
        } else if (link != request.arrivalLink) {
            flag = true;
        }
    };
    // Reads one entry at a time through the graph, for nodes that cannot be read in place. Entries
    // that yield no link, or whose far end or its position is unknown, are skipped and take no
    // slot in the request's arrays.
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
    // The same steps as the graph's own operations take, on one record, and the same answer as `offer` gives
    // for each link. The request's arrays, the count and the way back are held in locals for the loop: written
    // through the arrays, they would otherwise be read again after every store.
    const auto takeInPlace = [&](CPSingleFileGraph& file, const SPInPlaceTables& tables, IDNodeGlobal_t node,
                                 int firstEntry, IDNodeGlobal_t* twinOut) {
        const int volume = tables.volume();
        const std::size_t countsAt = file.countsOffset();
        int last = 0;
        const std::uint8_t* list = nullptr;
        if (tables.recordsWhole()) {
            const std::uint8_t* const record = tables.wholeRecord(numberOf(node));
            if (!record) return;
            // The high half of the counts byte is the number of leading entries, the low half the
            // number of stored ones. A byte of 0x35 gives 3 entries when leading and 5 otherwise;
            // with 0x53 the low half caps the leading count at 3. Leading entries are therefore
            // the first ones of the list.
            const int counts = record[countsAt];
            last = std::min(leading ? (counts >> 4) : (counts & 0x0F), counts & 0x0F);
            list = record + countsAt + 1;
        } else {
            const ByteView record = tables.nodeRecord(numberOf(node));
            const auto counts = record.read<std::uint8_t>(countsAt);
            // This return also protects the subtraction further down: once the counts byte has
            // been read, the record holds at least countsAt + 1 bytes, so the unsigned difference
            // cannot wrap.
            if (!counts) return;
            const int stored = *counts & 0x0F;
            const int entries = leading ? (*counts >> 4) : stored;
            // Entries that the record does not hold whole are skipped, as reading them one by one would.
            const std::size_t held = (record.size() - countsAt - 1) / 3;
            // With the counts byte at offset 6 in a record of 14 bytes, (14 - 6 - 1) / 3 leaves 2
            // whole entries, so a count of 4 is cut to 2. When the result is 0 the loop does not
            // run and `list` is not read.
            last = static_cast<int>(std::min<std::size_t>(std::min(entries, stored), held));
            list = record.at(countsAt + 1, 3 * static_cast<std::size_t>(last));
        }
        const std::uint32_t threshold = tables.threshold();
        IDLinkGlobal_t* const links = request.links;
        IDNodeGlobal_t* const nodes = request.nodes;
        std::int32_t* const xs = request.xs;
        std::int32_t* const ys = request.ys;
        std::uint32_t* const linkBytes = request.linkBytes;
        const IDLinkGlobal_t arrival = request.arrivalLink;
        const bool previous = hasPrevious;
        const std::int32_t px = p0x;
        const std::int32_t py = p0y;
        int found = count;
        bool leftOut = false;
        for (int j = firstEntry; j < last; ++j) {
            const std::uint32_t entry = SPInPlaceTables::read24At(list + 3 * static_cast<std::size_t>(j));
            // A zero entry is an empty slot, not the end of the list; later entries still count.
            if (entry == 0) continue;
            // Numbers above the threshold are no link numbers but references into the table of
            // external pairs, so this test has to come before the entry is used to find a link
            // record.
            if (entry > threshold) {
                if (twinOut) {
                    // References count down from the base: the base itself is pair 0, base - 3 is
                    // pair 3. The half of the pair that is not this node is the twin. If several
                    // references occur in one list, the last one read stands.
                    const auto pair = graph.getExternalPair(kExternalReferenceBase - entry);
                    *twinOut = pair.first == node ? pair.second : pair.first;
                }
                continue;
            }
            // A link without its whole record has no far end.
            const std::uint8_t* link = tables.linkRecord(entry);
            // The level sits in the top three bits of byte 10: 0x48 >> 5 is 2, so that link is
            // taken for a maxLevel of 2 or more and skipped for 1.
            if (!link || (link[10] >> 5) > maxLevel) continue;
            const IDNodeGlobal_t start = makeGraphId(volume, SPInPlaceTables::read24At(link + 3));
            const IDNodeGlobal_t end = makeGraphId(volume, SPInPlaceTables::read24At(link + 6));
            const IDNodeGlobal_t other = node == end ? start : node == start ? end : kNullNode;
            std::int32_t qx = 0;
            std::int32_t qy = 0;
            if (other == kNullNode || !tables.position(numberOf(other), &qx, &qy)) continue;
            const IDLinkGlobal_t id = makeGraphId(volume, entry);
            // Must stay in step with the test in `offer`: same comparison by position, same
            // exception for the arrival link, same marking of the link bytes.
            if (!previous || qx != px || qy != py) {
                // The arrays are filled without a capacity argument, so the caller must provide
                // the room. Read in place, a node gives at most 15 links and its twin at most 14,
                // as its first entry is skipped: 29 in all.
                links[found] = id;
                nodes[found] = other;
                if (xs) xs[found] = qx;
                if (ys) ys[found] = qy;
                if (linkBytes) linkBytes[found] = SPInPlaceTables::read24At(link + 9) | kLinkBytesRead;
                ++found;
            } else if (id != arrival) {
                leftOut = true;
            }
        }
        // The count has to be written back before the twin is read, since the twin's links are
        // appended from there. `flag` is only ever raised, so what the node's own list found is
        // not lost when the twin's list leaves nothing out.
        count = found;
        if (leftOut) flag = true;
    };
    const auto take = [&](IDNodeGlobal_t node, int firstEntry, IDNodeGlobal_t* twinOut) {
        // A twin in the node's own volume reuses the file already found; one in another volume is
        // looked up there, and is read entry by entry if that volume does not allow reading in
        // place.
        if (nodeFile && volumeOf(node) == volumeOf(request.node)) {
            takeInPlace(*nodeFile, *nodeTables, node, firstEntry, twinOut);
        } else if (CPSingleFileGraph* file = inPlace ? inPlaceGraph(graph, node) : nullptr) {
            takeInPlace(*file, file->inPlaceTables(), node, firstEntry, twinOut);
        } else {
            takeByEntry(node, firstEntry, twinOut);
        }
    };
    // The node goes first because reading its list is what finds the twin. The twin's own list
    // gets no place for a twin, so its references are ignored and the walk ends after these two
    // nodes.
    take(request.node, 0, &twin);
    if (request.twin) *request.twin = twin;
    if (twin != kNullNode) take(twin, 1, nullptr);
    return flag;
}

}  // namespace

ByteView CPRoadGraph::getNodeRecord(IDNodeGlobal_t node) {
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    if (!graph) return {};
    return findNodeRecord(graph->getNodeIndex(numberOf(node)), numberOf(node));
}

// Link number 0 means no link and is answered before a volume is loaded. The getters below rely on
// the empty view returned for a link that cannot be found: their reads from it fail, and each then
// gives its own default.
ByteView CPRoadGraph::linkRecord(IDLinkGlobal_t link) {
    if (numberOf(link) == 0) return {};
    CPFileGraph* graph = ensureLoaded(volumeOf(link));
    if (!graph) return {};
    return findLinkRecord(graph->getLinkArray(numberOf(link)), numberOf(link));
}

// Copies byte 9 (length), byte 10 (length bits, closures, level) and byte 11 (class in its low
// half). `out` needs room for three bytes and is left untouched on failure.
bool CPRoadGraph::getLinkLengthBytes(IDLinkGlobal_t link, std::uint8_t* out) {
    const std::uint8_t* bytes = linkRecord(link).at(9, 3);
    if (!bytes) return false;
    std::copy(bytes, bytes + 3, out);
    return true;
}

// The id keeps the volume in its low byte and the reference above it: reference 0x123 in volume 5
// becomes 0x12305. The road lookups further down split it the same way.
IDObject_t CPRoadGraph::getRoad(IDLinkGlobal_t link) { return roadOf(linkRecord(link), volumeOf(link)); }

IDNodeGlobal_t CPRoadGraph::getStartNode(IDLinkGlobal_t link) {
    const auto number = read24(linkRecord(link), 3);
    return number && *number ? makeGraphId(volumeOf(link), *number) : kNullNode;
}

IDNodeGlobal_t CPRoadGraph::getEndNode(IDLinkGlobal_t link) {
    const auto number = read24(linkRecord(link), 6);
    return number && *number ? makeGraphId(volumeOf(link), *number) : kNullNode;
}

// Gives the far end only if the link may be travelled from `node`. With byte 10 at 0x48 forward
// travel is closed: asked from the start node the answer is kNullNode, asked from the end node it
// is the start node. Use getOtherNode where closures do not matter.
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

// A link without a readable record counts as kAllLevels, so it never lowers the minimum taken in
// getTopLevel.
int CPRoadGraph::getLinkLevel(IDLinkGlobal_t link) {
    const auto flags = linkRecord(link).read<std::uint8_t>(10);
    return flags ? (*flags >> 5) : kAllLevels;
}

// The top level is the smallest level number of the links in the volumes that load. A negative
// `m_topLevel` means it has not been worked out yet; the first call may load every volume that has
// a file and walk its links, later calls return the kept value.
int CPRoadGraph::getTopLevel() {
    if (m_topLevel >= 0) return m_topLevel;
    int top = kAllLevels;
    for (int volume = 0; volume < kGraphVolumeCount && top > 0; ++volume) {
        if (!hasGraphFile(volume) || !ensureLoaded(volume)) continue;
        const std::uint32_t bound = numberOf(getLinkBound(volume));
        // Link numbers start at 1 and the bound is exclusive. Both loops stop as soon as a level 0
        // link turns up, because no level can be lower.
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
    // The low three bits of byte 10 extend the length in byte 9. A byte 10 of 0x4D holds 5 in
    // those bits, the forward closure in bit 3 and level 2 in bits 5 to 7, so the mask keeps the
    // other fields out of the length.
    return static_cast<int>(base::decodeCompactLength(*value, *flags & 0x07));
}

int CPRoadGraph::getLinkClass(IDLinkGlobal_t link) {
    const auto classAndAccess = linkRecord(link).read<std::uint8_t>(11);
    // A missing record gives 15, the highest value four bits can hold, and so cannot be told from
    // a stored 15.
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
    // The number is unsigned, so a reference above the base, whose difference wraps to a huge
    // value, also ends here with two null nodes instead of indexing past the table.
    if (number >= static_cast<std::uint32_t>(kExternalNodeCount)) return {kNullNode, kNullNode};
    return m_aExternalNodes[number];
}

// A kNullLink answer covers an empty entry, an external reference and a link above `maxLevel`
// alike. Callers walking a node's entries must therefore skip it and go on, not take it as the
// end.
IDLinkGlobal_t CPRoadGraph::getNodeLink(IDNodeGlobal_t node, int j, int maxLevel, IDNodeGlobal_t* twin) {
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    if (!graph) return kNullLink;
    const IDLinkGlobal_t link = graph->getNodeEntry(numberOf(node), j, kAllLevels);
    if (numberOf(link) == 0) return kNullLink;
    // Has to precede the level test: an external reference is not a link number, and looking up
    // its level would read some unrelated record or none.
    if (isExternalEntry(node, link, graph->getExternalThreshold(), twin)) return kNullLink;
    // No link lies above the top level: asked for every level, the record need not be read.
    return maxLevel < kAllLevels && getLinkLevel(link) > maxLevel ? kNullLink : link;
}

// getNodeLink and getOtherNode in one step. A link can be returned while `other` is kNullNode,
// when its record does not give the far end, so callers have to test both.
IDLinkGlobal_t CPRoadGraph::getNodeLinkTo(IDNodeGlobal_t node, int j, int maxLevel, IDNodeGlobal_t* twin,
                                          IDNodeGlobal_t* other) {
    *other = kNullNode;
    CPFileGraph* graph = ensureLoaded(volumeOf(node));
    if (!graph) return kNullLink;
    const IDLinkGlobal_t link = graph->getNodeEntry(numberOf(node), j, kAllLevels);
    if (numberOf(link) == 0) return kNullLink;
    if (isExternalEntry(node, link, graph->getExternalThreshold(), twin)) return kNullLink;
    // The level and both ends come from one read of the link's record: the
    // search asks this for every link of every node it expands.
    const ByteView record = linkRecord(link);
    const auto flags = record.read<std::uint8_t>(10);
    // Without a readable byte 10 the link counts as kAllLevels, the same default as in
    // getLinkLevel, and passes only when every level is asked for.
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
    // The point is changed only after the position has been read, so a failed call leaves it as it
    // was.
    if (base::failed(hr)) return hr;
    base::ignoreResult(point->setX(x), "a setter of a plain value, which cannot fail");
    base::ignoreResult(point->setY(y), "a setter of a plain value, which cannot fail");
    return S_OK;
}

ByteView CPRoadGraph::getGraphHeader(int volume) {
    // Checked first because the next line dereferences the volume's entry. The header needs only
    // the mapped file, so this maps it on demand without going through ensureLoaded.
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

// The bound is one past the last link number: getTopLevel walks from 1 up to, but not including,
// it.
IDLinkGlobal_t CPRoadGraph::getLinkBound(int volume) {
    CPFileGraph* graph = ensureLoaded(volume);
    return graph ? graph->getLinkBound() : kNullLink;
}

// Undoes the packing of a road id: 0x12305 is reference 0x123 in volume 5. The volume picks the
// file, which is then asked by reference alone.
int CPRoadGraph::countObjectLinks(IDObject_t road) {
    CPFileGraph* graph = ensureLoaded(static_cast<int>(road & 0xFF));
    return graph ? graph->countObjectLinkEntries(road >> 8) : 0;
}

IDLinkGlobal_t CPRoadGraph::getObjectLink(IDObject_t road, int k) {
    CPFileGraph* graph = ensureLoaded(static_cast<int>(road & 0xFF));
    if (!graph) return kNullLink;
    const std::uint32_t number = graph->getObjectLinkAt(road >> 8, k);
    // The file answers with a number local to its volume, 0 for none; makeLinkId turns it into an
    // id that the rest of the graph accepts.
    return number ? graph->makeLinkId(number) : kNullLink;
}

IDLinkGlobal_t CPRoadGraph::getFirstLink(IDObject_t road) {
    CPFileGraph* graph = ensureLoaded(static_cast<int>(road & 0xFF));
    if (!graph) return kNullLink;
    // Takes the whole road id, unlike the two lookups above, which pass the reference without the
    // volume byte.
    const std::uint32_t number = graph->getObjectLinkNumber(road);
    return number ? graph->makeLinkId(number) : kNullLink;
}

IDLinkGlobal_t CPRoadGraph::findRoadLink(IDObject_t road, std::int32_t ax, std::int32_t ay, std::int32_t bx,
                                         std::int32_t by) {
    IDLinkGlobal_t link = kNullLink;
    // Room for a single link, so the search can hand back one match at most, even where several
    // links of the road join the two places.
    SPRoadLinkRequest request{road, ax, ay, bx, by, &link, 1};
    return findRoadLinks(request) > 0 ? link : kNullLink;
}

// False as soon as either position cannot be read, so such a node does not even match itself.
bool CPRoadGraph::samePosition(IDNodeGlobal_t a, IDNodeGlobal_t b) {
    std::int32_t ax = 0, ay = 0, bx = 0, by = 0;
    return base::succeeded(getNodePosition(a, &ax, &ay)) && base::succeeded(getNodePosition(b, &bx, &by)) && ax == bx &&
           ay == by;
}

// Finds nodes that share the position of `node` without a spatial search: for each neighbour it
// looks up the links of the same road between the two places, and the ends of those links that lie
// on this position are the nodes wanted. `node` is in the set from the start, even if its position
// cannot be read.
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
            // At most eight parallel links are looked at for each neighbour.
            const int n = findRoadLinks({getRoad(link), px, py, qx, qy, links, 8});
            for (int k = 0; k < n; ++k) {
                // Both ends are tested because a link may be stored in either direction between
                // the two places.
                for (const IDNodeGlobal_t end : {getStartNode(links[k]), getEndNode(links[k])}) {
                    std::int32_t ex = 0;
                    std::int32_t ey = 0;
                    if (base::failed(getNodePosition(end, &ex, &ey)) || ex != px || ey != py) continue;
                    // `found` stays sorted and free of duplicates by inserting at the lower bound;
                    // the same node usually turns up again through several neighbours.
                    const auto at = std::lower_bound(found.begin(), found.end(), end);
                    if (at == found.end() || *at != end) found.insert(at, end);
                }
            }
        }
    }
    std::sort(found.begin(), found.end());
    // A negative maximum counts as 0. When there are more nodes than room, the lowest ids win, so
    // `node` itself can be missing: with 5 and 9 found and a maximum of 1, only 5 is returned.
    const int count = std::min<int>(static_cast<int>(found.size()), std::max(maximum, 0));
    std::copy(found.begin(), found.begin() + count, out);
    return count;
}

bool CPRoadGraph::collectLeadingLinks(const SPLinkRequest& request) { return collectNodeLinks(request, true, true); }

void CPRoadGraph::collectLinks(const SPLinkRequest& request) { collectNodeLinks(request, false, true); }

// `inPlace` selects only the way of reading, not the answer; both callers above pass true, and
// false forces the entry-by-entry reading.
bool CPRoadGraph::collectNodeLinks(const SPLinkRequest& request, bool leading, bool inPlace) {
    return collectNeighbours(*this, request, leading, inPlace);
}

bool CPRoadGraph::isExternalNode(IDNodeGlobal_t node) {
    CPFileGraph* graph = getFileGraph(volumeOf(node));
    // The same threshold that separates link numbers from external references in a node's entries.
    // A volume that is not available gives false.
    return graph && numberOf(node) > graph->getExternalThreshold();
}

// The smallest level number among the node's links that are open in at least one direction,
// kAllLevels when there is none. External references are skipped, so links held by the twin do not
// count.
int CPRoadGraph::getMinLinkLevel(IDNodeGlobal_t node) {
    int level = kAllLevels;
    const int entries = getLinkCount(node);
    for (int j = 0; j < entries; ++j) {
        const IDLinkGlobal_t link = getNodeLink(node, j, kAllLevels, nullptr);
        if (link == kNullLink) continue;
        const auto flags = linkRecord(link).read<std::uint8_t>(10);
        // Only a link with both closure bits set is passed over: 0x58 has both and is skipped,
        // 0x48 is closed one way only and still counts with level 2.
        if (!flags || (*flags & (kClosedForward | kClosedBackward)) == (kClosedForward | kClosedBackward)) continue;
        level = std::min(level, getLinkLevel(link));
    }
    return level;
}

// Clears just the halves that belong to the volume and keeps the pairs in their places, since
// references address them by index. The node left in a half-cleared pair then gets kNullNode as
// its twin, whichever half it occupies.
void CPRoadGraph::releaseExternalNodes(int volume) {
    for (auto& pair : m_aExternalNodes) {
        if (pair.first != kNullNode && volumeOf(pair.first) == volume) pair.first = kNullNode;
        if (pair.second != kNullNode && volumeOf(pair.second) == volume) pair.second = kNullNode;
    }
}

}  // namespace data
