// The road graph's walks along one road's links, and the scope within which
// the walks are kept so that a long road is walked once.

#include "data/road_graph.h"

#include "base/containers/id_set.h"
#include "data/data_revision.h"
#include "data/road_graph_link_record.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace data {

using base::E_FAIL;
using base::E_INVALIDARG;
using base::S_OK;

using base::ByteView;
using graph_bytes::read24;
using link_record::otherEnd;
using link_record::roadOf;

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

/// The walks that `CPRoadWalkScope`s record: the links each road's walk met, in the walk's order, one run of
/// `links` for each road. A road has few links, so a request looks at its run whole. The record outlives the
/// scope that made it, so that the next calculation over the same roads walks none of them again; it holds
/// for one graph and one data revision, and is dropped once it grows past `kMostLinks`.
struct SPRoadWalkRecord {
    static constexpr std::size_t kMostLinks = std::size_t{1} << 15;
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

CPRoadWalkScope::~CPRoadWalkScope() { --walkRecord.depth; }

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
    if (record.graph != this || record.revision != getDataRevision() || record.links.size() > record.kMostLinks) {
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

}  // namespace data
