#include "road_network.h"

#include "least_distance.h"
#include "node_numbers.h"
#include "record_spool.h"

#include "base/codec/compact_length.h"
#include "base/memory/block_memory.h"
#include "base/parallel.h"
#include "manager/writers/address_point_w.h"
#include "manager/writers/fc_road_w.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/poi_set.h"
#include "manager/writers/road_aggregate_w.h"
#include "manager/writers/road_graph_parcel.h"
#include "manager/writers/road_name_w.h"
#include "manager/writers/road_w.h"
#include "manager/writers/route_number_w.h"
#include "manager/writers/shape_w.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace mapbuild {

bool SPGeoExtent::nearEdge(const SPGeoPoint& p, double metres) const {
    return metresBetween(p, {minLon, p.lat}) < metres || metresBetween(p, {maxLon, p.lat}) < metres ||
           metresBetween(p, {p.lon, minLat}) < metres || metresBetween(p, {p.lon, maxLat}) < metres;
}

namespace {

std::uint32_t textHash(std::u16string_view text) {
    const std::size_t h = std::hash<std::u16string_view>{}(text);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

void CPAddressBook::add(SPAddress address) {
    entries_.push_back({textOf(std::move(address.number)), textOf(std::move(address.street)),
                        textOf(std::move(address.city)), textOf(std::move(address.postcode)), address.at});
    fromNode_.push_back(address.fromNode);
}

std::size_t CPAddressBook::mergeNear(double metres) {
    // The addresses in order of their street and number, those of one
    // address side by side, the nodes before the outlines: an outline near a
    // node is the one that goes, and the node's position stays.
    std::vector<std::uint32_t> order(entries_.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto key = [this](std::uint32_t i) {
        const SPEntry& e = entries_[i];
        return std::make_tuple(e.street, e.number, !fromNode_[i], i);
    };
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
    // A town or postcode that one of them leaves out does not tell them apart.
    const std::uint32_t none = [this] {
        if (slots_.empty()) return std::numeric_limits<std::uint32_t>::max();
        const std::uint64_t slot = slots_[slotOf({}, textHash({}))];
        return slot ? static_cast<std::uint32_t>(slot) - 1 : std::numeric_limits<std::uint32_t>::max();
    }();
    const auto agree = [none](std::uint32_t a, std::uint32_t b) { return a == b || a == none || b == none; };
    std::vector<bool> gone(entries_.size(), false);
    // The addresses kept of one street and number, by latitude: a common
    // number of a common street name recurs in many towns, and only those
    // within the distance northwards or southwards are measured.
    std::vector<std::pair<double, std::uint32_t>> kept;
    const double reach = metres / metresBetween({0, 0}, {0, 1});
    std::size_t merged = 0;
    for (std::size_t first = 0; first < order.size();) {
        const SPEntry& head = entries_[order[first]];
        std::size_t end = first + 1;
        while (end < order.size() && entries_[order[end]].street == head.street &&
               entries_[order[end]].number == head.number)
            ++end;
        kept.clear();
        for (std::size_t k = first; k < end; ++k) {
            const std::uint32_t i = order[k];
            const SPEntry& e = entries_[i];
            auto near = std::lower_bound(kept.begin(), kept.end(), std::pair{e.at.lat - reach, std::uint32_t{0}});
            for (; near != kept.end() && near->first <= e.at.lat + reach; ++near) {
                const SPEntry& o = entries_[near->second];
                if (agree(e.city, o.city) && agree(e.postcode, o.postcode) && metresBetween(e.at, o.at) <= metres)
                    break;
            }
            if (near == kept.end() || near->first > e.at.lat + reach) {
                const std::pair<double, std::uint32_t> mine{e.at.lat, i};
                kept.insert(std::upper_bound(kept.begin(), kept.end(), mine), mine);
                continue;
            }
            SPEntry& into = entries_[near->second];
            if (into.city == none) into.city = e.city;
            if (into.postcode == none) into.postcode = e.postcode;
            gone[i] = true;
            ++merged;
        }
        first = end;
    }
    if (merged == 0) return 0;
    std::size_t out = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (gone[i]) continue;
        entries_[out] = entries_[i];
        fromNode_[out] = fromNode_[i];
        ++out;
    }
    entries_.resize(out);
    fromNode_.resize(out);
    return merged;
}

std::size_t CPAddressBook::slotOf(std::u16string_view text, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint64_t slot = slots_[at];
        if (!slot) return at;
        if (static_cast<std::uint32_t>(slot >> 32) == hash && texts_[static_cast<std::uint32_t>(slot) - 1] == text)
            return at;
    }
}

void CPAddressBook::growSlots() {
    constexpr std::size_t kFirstSlots = 1024;
    std::vector<std::uint64_t> old = std::exchange(slots_, {});
    slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uint64_t slot : old) {
        if (!slot) continue;
        std::size_t at = static_cast<std::uint32_t>(slot >> 32) & mask;
        while (slots_[at]) at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

std::uint32_t CPAddressBook::textOf(std::u16string&& text) {
    if (2 * (texts_.size() + 1) > slots_.size()) growSlots();
    const std::uint32_t hash = textHash(text);
    const std::size_t at = slotOf(text, hash);
    if (slots_[at]) return static_cast<std::uint32_t>(slots_[at]) - 1;
    const auto number = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(std::move(text));
    slots_[at] = (std::uint64_t{hash} << 32) | (number + 1);
    return number;
}

void CPAddressBook::clear() {
    std::vector<SPEntry>().swap(entries_);
    std::vector<bool>().swap(fromNode_);
    std::vector<std::u16string>().swap(texts_);
    std::vector<std::uint64_t>().swap(slots_);
}

namespace {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;
using manager::CPId;

constexpr double kEarthRadius = 6371008.8;  // metres, the mean radius
constexpr std::uint8_t kIdOrigin = 1;       // below the graph's ghost origin, so real objects sort first

/// A house whose street no road carries takes a named road this close.
constexpr double kStandInRoadMetres = 150;
/// A house is found in the town of its road, and a route to it leads to
/// that road: a road of the town that the house names is taken before a
/// nearer one of another town when it lies within the stand-in reach, and a
/// house with no named road in that reach takes one of its town this close.
constexpr double kOwnTownRoadMetres = 2000;
/// The side of a cell of the named roads' grid, in reaches of that search, and its least in map units.
constexpr double kNamedCellsPerReach = 4;
constexpr std::int64_t kLeastNamedCell = 64;

CPId sourceId(std::uint32_t value) { return CPId(manager::kIdSource, value, kIdOrigin, 0); }

/// A piece of a road way between two junctions, as stored: a plain record,
/// a country's million of them in one array. Its ids are source ids, kept by
/// their numbers. This is what the turn restrictions ask of it once the
/// graph's links are made; its shape stands apart.
struct SPElement {
    OsmId from = 0, to = 0;
    /// The number of the piece's road, and the key of its graph link: the
    /// element of its routing-level road, or the piece itself when no
    /// routing-level road holds it.
    std::uint32_t id = 0, link = 0;
    /// The index of its way; the ways are fewer than 2^32.
    std::uint32_t way = 0;
};

/// Where a piece's points in map units stand among the pieces' points,
/// which are kept while house numbers are bound to streets and let go
/// afterwards, when only the piece's ends matter. Their 8 bytes each keep
/// them far below 2^32 in any memory.
struct SPElementPoints {
    std::uint32_t first = 0, count = 0;
};

/// What the graph's links ask of a routed piece: the positions of its two
/// ends, as the input gives them and in map units, and its length. Written
/// as the pieces are cut and read once, in their order, when the links are
/// made: a country's of them would otherwise wait through the binding of
/// the house numbers and the making of the names.
struct SPPieceEnds {
    osmium::Location fromAt, toAt;
    base::SPIntPoint first{}, last{};
    double metres = 0;
};

/// Nodes that one graph node stands for: the ends of a piece too short to
/// keep are joined, so that the network stays connected without it.
class CPNodeSets {
public:
    OsmId find(OsmId n) {
        auto it = parent_.find(n);
        while (it != parent_.end() && it->second != n) {
            n = it->second;
            it = parent_.find(n);
        }
        return n;
    }
    void join(OsmId a, OsmId b) {
        a = find(a);
        b = find(b);
        if (a != b) parent_[b] = a;
    }

private:
    std::unordered_map<OsmId, OsmId> parent_;
};

/// The nodes that road ways pass more than once, counted over every way (a
/// way that passes a node twice counts twice): where the ways are cut. The
/// nodes fall by a hash into buckets, and each bucket keeps a sorted array of
/// its shared nodes alone: the nodes of a country's roads, each in a table
/// with its count, would cost more than the roads' pieces. The passes are
/// gathered a few buckets at a time, so that only a part of them, not all,
/// stands in memory at once beside the ways.
class CPSharedNodes {
public:
    explicit CPSharedNodes(const std::vector<SPRoadWay>& ways) {
        // The bucket of every pass, in the order of the ways, found once (a
        // byte each, where a copy of the nodes would take eight), and the
        // passes of each bucket in each range of ways.
        const std::size_t ranges = (ways.size() + kWayGrain - 1) / kWayGrain;
        std::vector<std::size_t> start(ways.size() + 1, 0);
        for (std::size_t w = 0; w < ways.size(); ++w) start[w + 1] = start[w] + ways[w].nodes.size();
        std::vector<std::uint8_t> buckets(start.back());
        std::vector<std::size_t> counts(ranges * kBuckets, 0);
        base::parallelFor(ways.size(), kWayGrain, [&](std::size_t begin, std::size_t end) {
            std::size_t* count = counts.data() + begin / kWayGrain * kBuckets;
            for (std::size_t w = begin; w < end; ++w)
                for (std::size_t i = 0; i < ways[w].nodes.size(); ++i) {
                    const std::size_t b = bucketOf(ways[w].nodes[i]);
                    buckets[start[w] + i] = static_cast<std::uint8_t>(b);
                    ++count[b];
                }
        });
        std::vector<std::vector<OsmId>> found(kBuckets);
        std::vector<OsmId> group;
        // Few passes are gathered at once: each group costs three passes over the ways.
        const std::size_t perGroup = start.back() <= kPassesInOneGroup ? kBuckets : kBucketsPerGroup;
        std::vector<std::size_t> at(ranges * perGroup), bucketStart(perGroup + 1);
        for (std::size_t first = 0; first < kBuckets; first += perGroup) {
            // Where each range writes the passes of each bucket of the group: the buckets one after another,
            // each filled range by range, so that the group comes out the same on any number of threads.
            std::size_t filled = 0;
            for (std::size_t k = 0; k < perGroup; ++k) {
                bucketStart[k] = filled;
                for (std::size_t r = 0; r < ranges; ++r) {
                    at[r * perGroup + k] = filled;
                    filled += counts[r * kBuckets + first + k];
                }
            }
            bucketStart[perGroup] = filled;
            group.resize(filled);
            base::parallelFor(ways.size(), kWayGrain, [&](std::size_t begin, std::size_t end) {
                std::size_t* next = at.data() + begin / kWayGrain * perGroup;
                for (std::size_t w = begin; w < end; ++w)
                    for (std::size_t i = 0; i < ways[w].nodes.size(); ++i) {
                        const std::size_t k = buckets[start[w] + i] - first;
                        if (k < perGroup) group[next[k]++] = ways[w].nodes[i];
                    }
            });
            base::parallelFor(perGroup, 1, [&](std::size_t begin, std::size_t end) {
                for (std::size_t k = begin; k < end; ++k) {
                    const auto from = group.begin() + static_cast<std::ptrdiff_t>(bucketStart[k]);
                    const auto to = group.begin() + static_cast<std::ptrdiff_t>(bucketStart[k + 1]);
                    std::sort(from, to);
                    std::vector<OsmId>& shared = found[first + k];
                    for (auto it = from; it != to && it + 1 != to; ++it)
                        if (it[0] == it[1] && (shared.empty() || shared.back() != it[0])) shared.push_back(it[0]);
                }
            });
        }
        first_[0] = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) first_[b + 1] = first_[b] + found[b].size();
        shared_.reserve(first_[kBuckets]);
        for (const auto& bucket : found) shared_.insert(shared_.end(), bucket.begin(), bucket.end());
    }

    bool contains(OsmId node) const {
        const std::size_t b = bucketOf(node);
        return std::binary_search(shared_.begin() + static_cast<std::ptrdiff_t>(first_[b]),
                                  shared_.begin() + static_cast<std::ptrdiff_t>(first_[b + 1]), node);
    }

private:
    static constexpr unsigned kBucketBits = 6;
    static constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
    /// Buckets gathered at once: an eighth of the passes.
    static constexpr std::size_t kBucketsPerGroup = 8;
    /// Up to this many passes (8 MB of them) are gathered in one group.
    static constexpr std::size_t kPassesInOneGroup = std::size_t{1} << 20;
    static constexpr std::size_t kWayGrain = 1024;

    static std::size_t bucketOf(OsmId node) {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(node) * 0x9E3779B97F4A7C15ull) >>
                                        (64 - kBucketBits));
    }

    /// The shared nodes of bucket b stand sorted at [first_[b], first_[b + 1]).
    std::vector<OsmId> shared_;
    std::size_t first_[kBuckets + 1] = {};
};

/// What cutting a way asks of each of its points.
struct SPPointFacts {
    base::SPIntPoint at{};  // in map units
    /// Metres along the ground from the way's point before; 0 at its first.
    double metresFromLast = 0;
    /// Whether the point has a place on the map grid.
    bool placed = false;
    /// Whether another way, or the way itself once more, passes its node.
    bool shared = false;
};

// Where a way is cut: its ends and every node that another way (or the way
// itself once more) passes; a piece whose ends are one node is cut again in
// its middle, so that no link leads from a node back to itself. A piece is
// also cut where its line would pass the points a road's record holds.
void cutsOf(const SPRoadWay& way, std::span<const SPPointFacts> facts, std::vector<std::size_t>& cuts) {
    const std::size_t last = way.nodes.size() - 1;
    cuts.assign(1, 0);
    for (std::size_t i = 1; i <= last; ++i) {
        const bool full = i - cuts.back() + 1 >= manager::kMaxLinePoints;
        if (i != last && !facts[i].shared && !full) continue;
        const std::size_t a = cuts.back();
        if (way.nodes[a] == way.nodes[i] && i - a >= 2) cuts.push_back((a + i) / 2);
        cuts.push_back(i);
    }
}

/// The facts of the points of a block of consecutive ways, found apart from
/// one another on the machine's threads before the ways are cut one by one.
/// A block at a time: the facts of a country's ways at once would stand
/// beside its pieces.
class CPWayBlock {
public:
    /// Ways of fewer than two nodes, or whose points and nodes differ in
    /// number, are not cut and have no facts.
    static bool isCut(const SPRoadWay& way) { return way.nodes.size() >= 2 && way.nodes.size() == way.points.size(); }

    /// `ways` are the block's, the first of them the way numbered `first`.
    void prepare(std::span<const SPRoadWay> ways, std::size_t first, const CPSharedNodes& shared,
                 const manager::CPMapObjectContext& context) {
        first_ = first;
        starts_.assign(1, 0);
        for (const SPRoadWay& way : ways) starts_.push_back(starts_.back() + (isCut(way) ? way.points.size() : 0));
        facts_.assign(starts_.back(), SPPointFacts{});
        constexpr std::size_t kGrain = 64;
        base::parallelFor(ways.size(), kGrain, [&](std::size_t begin, std::size_t stop) {
            for (std::size_t k = begin; k < stop; ++k) {
                const SPRoadWay& way = ways[k];
                if (!isCut(way)) continue;
                SPPointFacts* facts = facts_.data() + starts_[k];
                for (std::size_t i = 0; i < way.points.size(); ++i) {
                    facts[i].placed = context.toMapUnits(way.points[i].lat, way.points[i].lon, facts[i].at);
                    if (i > 0) facts[i].metresFromLast = metresBetween(way.points[i - 1], way.points[i]);
                    facts[i].shared = shared.contains(way.nodes[i]);
                }
            }
        });
    }

    /// The facts of a way of the block, one for each of its points.
    std::span<const SPPointFacts> of(std::size_t way) const {
        const std::size_t k = way - first_;
        return {facts_.data() + starts_[k], starts_[k + 1] - starts_[k]};
    }

private:
    std::size_t first_ = 0;
    std::vector<std::size_t> starts_;
    std::vector<SPPointFacts> facts_;
};

// The offset from the nearest point of a segment to a point.
std::pair<double, double> offsetFromSegment(const base::SPIntPoint& p, const base::SPIntPoint& a,
                                            const base::SPIntPoint& b) {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double px = static_cast<double>(p.x) - a.x, py = static_cast<double>(p.y) - a.y;
    const double length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp((px * dx + py * dy) / length, 0.0, 1.0) : 0.0;
    return {px - t * dx, py - t * dy};
}

// Keeps the segment nearest a point.
class CPNearestSegment {
public:
    CPNearestSegment() = default;
    /// Segments further than `within` are passed over (see CPLeastDistance).
    explicit CPNearestSegment(double within) : least_(within) {}

    /// Whether the segment from a to b is nearer to p than the best so far;
    /// if it is, it becomes the best.
    bool offer(const base::SPIntPoint& p, const base::SPIntPoint& a, const base::SPIntPoint& b) {
        const auto [ex, ey] = offsetFromSegment(p, a, b);
        return least_.offer(ex, ey);
    }

    double best() const { return least_.best(); }

private:
    CPLeastDistance least_;
};

/// The box of a line's points in map units.
struct SPUnitBox {
    std::int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;

    /// The box of some points; a line has one at least.
    static SPUnitBox of(std::span<const base::SPIntPoint> points) {
        SPUnitBox box{points.front().x, points.front().y, points.front().x, points.front().y};
        for (const base::SPIntPoint& p : points) {
            box.minX = std::min(box.minX, p.x), box.maxX = std::max(box.maxX, p.x);
            box.minY = std::min(box.minY, p.y), box.maxY = std::max(box.maxY, p.y);
        }
        return box;
    }

    /// The square of the distance from a point to the box, 0 inside it: no
    /// point of the line lies nearer.
    double gapSquared(const base::SPIntPoint& p) const {
        const std::int64_t gx = std::max<std::int64_t>({std::int64_t{minX} - p.x, 0, std::int64_t{p.x} - maxX});
        const std::int64_t gy = std::max<std::int64_t>({std::int64_t{minY} - p.y, 0, std::int64_t{p.y} - maxY});
        return static_cast<double>(gx) * static_cast<double>(gx) + static_cast<double>(gy) * static_cast<double>(gy);
    }

    /// Whether the whole box lies more than a map unit further from a point
    /// than `length`: every segment of the line then measures longer than the
    /// length, however its distance rounds.
    bool beyond(const base::SPIntPoint& p, double length) const {
        const double reach = length + 1;
        return gapSquared(p) > reach * reach;
    }
};

/// Road elements in square cells of map units, each in every cell its box
/// touches, for finding the nearest one to a point without measuring all.
/// The grid reads the elements' boxes, which must outlive it.
class CPElementGrid {
public:
    /// The side of a cell in map units, unless the grid is given another.
    static constexpr std::int64_t kCell = 1024;

    explicit CPElementGrid(const std::vector<SPUnitBox>& boxes, std::int64_t cell = kCell)
        : boxes_(boxes), cell_(cell) {}

    void add(std::size_t element) {
        const SPCells c = cellsOf(boxes_[element]);
        for (std::int64_t x = c.x0; x <= c.x1; ++x)
            for (std::int64_t y = c.y0; y <= c.y1; ++y) cells_[key(x, y)].push_back(element);
        const bool first = lowX_ > highX_;
        lowX_ = first ? c.x0 : std::min(lowX_, c.x0), highX_ = first ? c.x1 : std::max(highX_, c.x1);
        lowY_ = first ? c.y0 : std::min(lowY_, c.y0), highY_ = first ? c.y1 : std::max(highY_, c.y1);
    }

    /// Of the elements, the one nearest `p` by `distance` (ties to the lowest), searched in square rings of cells
    /// around p's: an element outside ring r lies more than r cells away.
    /// The search ends once no element nearer than `within` can be left.
    /// `distance(e, best)` is told the best distance so far: for an element
    /// further than that it may answer any length above it. An element that
    /// reaches into several cells is measured in the first of them that the
    /// search meets. The grid is only read here: searches may run at once.
    template <class Distance>
    std::pair<std::size_t, double> nearest(const base::SPIntPoint& p, Distance distance,
                                           double within = std::numeric_limits<double>::max()) const {
        std::pair<std::size_t, double> best{kNoElement, std::numeric_limits<double>::max()};
        if (lowX_ > highX_) return best;
        const std::int64_t cx = cellOf(p.x), cy = cellOf(p.y);
        for (std::int64_t r = 0;; ++r) {
            for (std::int64_t x = cx - r; x <= cx + r; ++x) {
                // Between its west and east columns the ring holds only a column's south and north cells.
                const std::int64_t step = r == 0 || x == cx - r || x == cx + r ? 1 : 2 * r;
                for (std::int64_t y = cy - r; y <= cy + r; y += step) {
                    const auto it = cells_.find(key(x, y));
                    if (it == cells_.end()) continue;
                    for (const std::size_t e : it->second) {
                        if (!metFirstAt(cellsOf(boxes_[e]), x, y, cx, cy, r)) continue;
                        const double d = distance(e, best.second);
                        if (d < best.second || (d == best.second && best.first != kNoElement && e < best.first))
                            best = {e, d};
                    }
                }
            }
            if (best.first != kNoElement && best.second < static_cast<double>(r * cell_)) return best;
            if (static_cast<double>(r * cell_) >= within) return best;
            if (cx - r <= lowX_ && cx + r >= highX_ && cy - r <= lowY_ && cy + r >= highY_) return best;
        }
    }

    static constexpr std::size_t kNoElement = std::numeric_limits<std::size_t>::max();

private:
    /// The cells that a box touches, [x0, x1] by [y0, y1].
    struct SPCells {
        std::int64_t x0, y0, x1, y1;
    };

    std::int64_t cellOf(std::int64_t v) const { return v >= 0 ? v / cell_ : -((-v + cell_ - 1) / cell_); }
    SPCells cellsOf(const SPUnitBox& box) const {
        return {cellOf(box.minX), cellOf(box.minY), cellOf(box.maxX), cellOf(box.maxY)};
    }
    static std::uint64_t key(std::int64_t x, std::int64_t y) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(y);
    }

    // Whether cell (x, y) of ring r around (cx, cy) is the first cell of the
    // element's cells that the search meets. Ring r is walked column by
    // column from the west, each column from the south (r = 2, north up):
    //
    //     5  7  9 11 16      A box that reaches into the inner square (.)
    //     4  .  .  .  15     was met in an earlier ring. Any other box is
    //     3  .  #  .  14     met first in its westmost column within the
    //     2  .  .  .  13     ring, at the southmost cell of the ring that
    //     1  6  8 10 12      it holds there.
    static bool metFirstAt(const SPCells& c, std::int64_t x, std::int64_t y, std::int64_t cx, std::int64_t cy,
                           std::int64_t r) {
        if (r == 0) return true;
        if (c.x0 <= cx + r - 1 && c.x1 >= cx - r + 1 && c.y0 <= cy + r - 1 && c.y1 >= cy - r + 1) return false;
        const std::int64_t column = std::max(c.x0, cx - r);
        if (x != column) return false;
        // On the ring's west and east columns every cell is the ring's; between them only the south and north
        // ones, and a box that misses the inner square holds one of these two alone.
        if (column == cx - r || column == cx + r) return y == std::max(c.y0, cy - r);
        return y == (c.y0 <= cy - r ? cy - r : cy + r);
    }

    const std::vector<SPUnitBox>& boxes_;
    std::int64_t cell_;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
    std::int64_t lowX_ = 1, highX_ = 0, lowY_ = 1, highY_ = 0;
};

/// A count of the build's report, found in the report once: a search of the
/// report's kinds for every object counted would cost more than the object.
/// The kind appears in the report with the first count, as it would counted
/// one by one.
class CPTally {
public:
    CPTally(std::map<std::string, std::size_t>& counts, const char* kind) : counts_(counts), kind_(kind) {}

    void operator++() {
        if (!count_) count_ = &counts_[kind_];
        ++*count_;
    }

private:
    std::map<std::string, std::size_t>& counts_;
    const char* kind_;
    std::size_t* count_ = nullptr;
};

/// What a key of texts is looked up by: its texts viewed, its numbers as they are.
template <class T>
struct SPKeyView {
    using type = T;
};
template <>
struct SPKeyView<std::u16string> {
    using type = std::u16string_view;
};

/// Objects by a key of two parts, found by a hash of the key and given back
/// in the order of their keys, which is the order they are added to the file
/// in: a way down an ordered tree would compare texts at every step of every
/// look-up, where the order asks for one sort at the end.
template <class First, class Second, class Object>
class CPKeyedObjects {
public:
    using Key = std::pair<First, Second>;
    using View = std::pair<typename SPKeyView<First>::type, typename SPKeyView<Second>::type>;

    /// The object of a key; empty the first time the key is asked for, for the caller to fill.
    std::unique_ptr<Object>& slot(const View& key) {
        if (const auto it = objects_.find(key); it != objects_.end()) return it->second;
        return objects_.try_emplace(Key(First(key.first), Second(key.second))).first->second;
    }

    /// The objects in the order of their keys.
    std::vector<std::unique_ptr<Object>*> inOrder() {
        std::vector<std::pair<View, std::unique_ptr<Object>*>> sorted;
        sorted.reserve(objects_.size());
        for (auto& [key, object] : objects_) sorted.emplace_back(View(key.first, key.second), &object);
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::unique_ptr<Object>*> objects;
        objects.reserve(sorted.size());
        for (const auto& entry : sorted) objects.push_back(entry.second);
        return objects;
    }

    /// Lets every key and object go.
    void clear() { decltype(objects_)().swap(objects_); }

private:
    struct SPHash {
        using is_transparent = void;
        std::size_t operator()(const View& v) const {
            const std::size_t a = std::hash<typename View::first_type>{}(v.first);
            return a ^
                   (std::hash<typename View::second_type>{}(v.second) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
        }
        std::size_t operator()(const Key& k) const { return (*this)(View(k.first, k.second)); }
    };
    struct SPEqual {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return View(a.first, a.second) == View(b.first, b.second);
        }
    };

    std::unordered_map<Key, std::unique_ptr<Object>, SPHash, SPEqual> objects_;
};

/// A street of more elements than this is searched through the grid.
constexpr std::size_t kFewStreetElements = 32;

/// What the road graph asks of a road way once the way is cut into pieces.
struct SPWayClass {
    std::uint16_t code = 0;
    std::uint8_t attributes = 0;
    std::int8_t direction = 0;
    LinkAccess access = LinkAccess::all;
    bool toll = false;

    explicit SPWayClass(const SPRoadWay& way)
        : code(way.code),
          attributes(way.attributes),
          direction(static_cast<std::int8_t>(way.direction)),
          access(way.access),
          toll(way.toll) {}
};

// The three attribute bytes of a link: compact length, closures and level
// class, then the road class with its access code and toll bit.
void linkAttributes(const SPWayClass& way, double metres, int topLevel, std::uint8_t out[3]) {
    std::uint8_t mantissa = 0, scale = 0;
    base::encodeCompactLength(static_cast<std::int32_t>(std::lround(metres)), mantissa, scale);
    std::uint8_t closed = 0;
    if (way.direction > 0) closed = manager::kClosedBackward;
    if (way.direction < 0) closed = manager::kClosedForward;
    out[0] = mantissa;
    out[1] = static_cast<std::uint8_t>((scale & 7) | closed | (graphLevelOf(way.code, topLevel) << 5));
    out[2] = static_cast<std::uint8_t>((way.attributes & 0x0F) | (static_cast<std::uint8_t>(way.access) << 4) |
                                       (way.toll ? 0x80 : 0));
}

bool isDrivable(const SPWayClass& way) { return way.access == LinkAccess::all || way.access == LinkAccess::car; }

// The most border nodes a graph file numbers, and how near the edge of the
// data a road's end counts as where the data ends.
constexpr std::uint32_t kMaxBorderNodes = 31999;
constexpr double kBorderMetres = 100.0;

/// The groups of junctions that links join, whichever way they may be driven.
class CPJunctionGroups {
public:
    explicit CPJunctionGroups(std::size_t count) : parent_(count) {
        for (std::size_t i = 0; i < count; ++i) parent_[i] = i;
    }
    std::size_t of(std::size_t i) {
        while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    void join(std::size_t a, std::size_t b) {
        a = of(a);
        b = of(b);
        if (a != b) parent_[std::max(a, b)] = std::min(a, b);
    }
    /// The group of the most junctions (the first of them on a tie).
    std::size_t largest() {
        std::vector<std::size_t> size(parent_.size(), 0);
        std::size_t best = 0;
        for (std::size_t i = 0; i < parent_.size(); ++i) {
            const std::size_t g = of(i);
            if (++size[g] > size[best] || (size[g] == size[best] && g < best)) best = g;
        }
        return best;
    }

private:
    std::vector<std::size_t> parent_;
};

/// A turn that a restriction bans: from a link over a node onto another link.
struct SPBan {
    CPId from, via, onto;
};

/// A junction of the road graph, by the number of its node less one.
struct SPGraphJunction {
    base::SPIntPoint at;
    osmium::Location geo;
    bool met = false, drivable = false;
    std::uint32_t seam = 0;   // its border node number where a road crosses into another set
    std::uint32_t index = 0;  // in the order the junctions were met; the pieces are fewer than their 32-bit ids
};

// Every id that the network gives its roads, links and graph nodes is a
// source id, told apart by its number alone: the graph's flat arrays keep the
// numbers.
std::uint32_t sourceNumber(const CPId& id) { return id.getObjectId(); }

// The road graph as the cut roads leave it, in flat arrays of 32-bit numbers:
// its links, the road pieces that reach a link of another key, its junctions
// with their positions, the links at each and whether each is where a road
// leaves the data, and the turns that the restrictions ban. It stands without
// the network builder, so that the graph can be made after the file's objects
// are written and gone; a country's graph waits through the whole file in
// these arrays.
class CPGraphCompletion {
public:
    CPGraphCompletion(manager::CPRoadGraphW& graph, SPBuildReport& report) : graph_(&graph), report_(&report) {}

    /// A link: its key and the numbers of its two nodes.
    struct SPLink {
        std::uint32_t road, from, to;
        std::uint8_t attributes[3];
    };
    /// The graph's links, in the order they are added.
    std::vector<SPLink> links;
    /// (road piece, the link it reaches), in the order they are added.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> aliases;
    /// What a junction is, by the number of its node less one.
    enum : std::uint8_t { kMet = 1, kBorder = 2 };
    std::vector<std::uint8_t> kinds;
    /// The border node numbers where roads cross into another set, by node
    /// number less one; empty in a map of one set, whose border nodes are
    /// numbered in their order.
    std::vector<std::uint32_t> seams;
    std::vector<base::SPIntPoint> positions;
    /// The links of the junction of node number n + 1 stand at
    /// [firstLink[n], firstLink[n + 1]) of `junctionLinks`.
    std::vector<std::uint32_t> firstLink, junctionLinks;
    std::size_t junctionCount = 0;
    std::vector<std::vector<SPBan>> bans;

    CPGraphCompletion(const CPGraphCompletion&) = delete;
    CPGraphCompletion& operator=(const CPGraphCompletion&) = delete;
    ~CPGraphCompletion() {
        // A temporary file goes when it is closed; nothing it held is wanted any more.
        if (spool_) (void)std::fclose(spool_);
    }

    /// Moves the flat arrays into a temporary file while the data file is
    /// written: they wait through the whole file, its objects and regions at
    /// their largest, and are read again only when the graph is made. Where
    /// no such file can be written, they stay in memory as they are.
    void spool() {
        std::FILE* file = std::tmpfile();
        if (!file) return;
        bool written = true;
        forEachArray([&](auto& array) { written = written && putArray(file, array); });
        if (!written || std::fflush(file) != 0) {
            // The arrays are still whole in memory; the file that failed is only let go.
            (void)std::fclose(file);
            return;
        }
        spool_ = file;
        forEachArray([](auto& array) { std::remove_reference_t<decltype(array)>().swap(array); });
    }

    /// The graph and the report that the completion fills from now on.
    void retarget(manager::CPRoadGraphW& graph, SPBuildReport& report) {
        graph_ = &graph;
        report_ = &report;
    }

    // The links, the nodes, the manoeuvres and the graph's checks.
    HRESULT operator()() {
        SPBuildReport& report = *report_;
        if (spool_) {
            bool read = std::fseek(spool_, 0, SEEK_SET) == 0;
            forEachArray([&](auto& array) { read = read && getArray(spool_, array); });
            // Read to its end already: closing the temporary file only removes it.
            (void)std::fclose(std::exchange(spool_, nullptr));
            if (!read) {
                report.error = "the road graph's links could not be read back from their temporary file";
                return E_FAIL;
            }
        }
        manager::CPRoadGraphW& graph = *graph_;
        for (const SPLink& l : links)
            graph.addLink(sourceId(l.road), sourceId(l.from), sourceId(l.to), l.attributes, manager::kLinkRoutable);
        std::vector<SPLink>().swap(links);
        graph.roadAliases.reserve(graph.roadAliases.size() + aliases.size());
        for (const auto& [road, link] : aliases) graph.roadAliases.emplace_back(sourceId(road), sourceId(link));
        std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(aliases);
        std::uint32_t borders = 0;
        std::vector<CPId> links;
        for (std::size_t n = 0; n < kinds.size(); ++n) {
            if (!(kinds[n] & kMet)) continue;
            links.clear();
            for (std::uint32_t k = firstLink[n]; k < firstLink[n + 1]; ++k) links.push_back(sourceId(junctionLinks[k]));
            bool border = (kinds[n] & kBorder) != 0;
            if (!seams.empty()) {
                borders += seams[n] != 0;
                graph.addNode(sourceId(static_cast<std::uint32_t>(n + 1)), positions[n], links, seams[n]);
                continue;
            }
            if (border && borders == kMaxBorderNodes) {
                ++report.skipped["road graph border node beyond the most a graph file numbers (an ordinary node)"];
                border = false;
            }
            graph.addNode(sourceId(static_cast<std::uint32_t>(n + 1)), positions[n], links, border ? ++borders : 0);
        }
        report.written["road graph node"] = junctionCount;
        report.written["road graph border node"] = borders;
        // The junctions stand in the graph now; what they were gathered in goes before the graph is checked.
        std::vector<std::uint8_t>().swap(kinds);
        std::vector<std::uint32_t>().swap(seams);
        std::vector<base::SPIntPoint>().swap(positions);
        std::vector<std::uint32_t>().swap(firstLink);
        std::vector<std::uint32_t>().swap(junctionLinks);

        std::int32_t manoeuvre = 1;
        std::vector<std::vector<const manager::CPManouver*>> made;
        for (const std::vector<SPBan>& restriction : bans) {
            auto& manoeuvres = made.emplace_back();
            for (const SPBan& ban : restriction) {
                manager::CPManouver* m = graph.addManouver(manoeuvre++, manager::kManouverProhibited);
                m->features = {ban.from, ban.via, ban.onto};
                manoeuvres.push_back(m);
            }
        }
        if (base::failed(graph.processManouvers(nullptr))) {
            report.error = "the turn restrictions could not be built into the road graph";
            return E_FAIL;
        }
        // What the graph accepted stands in its ghost networks; it refuses a
        // manoeuvre that repeats, ties with or contradicts another.
        std::set<const manager::CPManouver*> accepted;
        for (const auto& [link, paths] : graph.ghostPaths)
            for (const auto* tree : {paths->backward.get(), paths->forward.get()})
                if (tree) accepted.insert(tree->manouvers.begin(), tree->manouvers.end());
        for (const auto& bans : made) {
            const bool whole = std::all_of(bans.begin(), bans.end(), [&](auto* m) { return accepted.count(m) != 0; });
            ++(whole ? report.written["turn restriction"]
                     : report.skipped["turn restriction that the road graph refused"]);
        }
        if (base::failed(graph.processGraph()) || base::failed(graph.optimize(0, 0))) {
            report.error = "the road graph failed its checks";
            return E_FAIL;
        }
        graph.setProcessingFailed(0);
        return S_OK;
    }

private:
    // Every array that spooling moves, in one order for writing and reading.
    template <class F>
    void forEachArray(F&& each) {
        each(links), each(aliases), each(kinds), each(seams), each(positions), each(firstLink), each(junctionLinks);
    }
    template <class T>
    static bool putArray(std::FILE* file, const std::vector<T>& array) {
        // Plain numbers, written as their bytes and read back by the same program.
        static_assert(std::is_trivially_copy_constructible_v<T> && std::is_trivially_destructible_v<T>);
        const std::uint64_t count = array.size();
        return std::fwrite(&count, sizeof count, 1, file) == 1 &&
               (array.empty() || std::fwrite(array.data(), sizeof(T), array.size(), file) == array.size());
    }
    template <class T>
    static bool getArray(std::FILE* file, std::vector<T>& array) {
        std::uint64_t count = 0;
        if (std::fread(&count, sizeof count, 1, file) != 1) return false;
        array.resize(static_cast<std::size_t>(count));
        return array.empty() || std::fread(array.data(), sizeof(T), array.size(), file) == array.size();
    }

    manager::CPRoadGraphW* graph_;
    SPBuildReport* report_;
    std::FILE* spool_ = nullptr;
};

class CPNetworkBuilder {
    /// Road names by their text and settlement.
    using RoadNames = CPKeyedObjects<std::u16string, std::uint32_t, manager::CPRoadNameW>;

public:
    CPNetworkBuilder(const manager::CPMapObjectContext& context, SPRoadNetwork& network, SPBuildReport& report)
        : context_(context), network_(network), report_(report) {
        for (const auto& object : context.model.getObjects())
            if (object->getFamily() == manager::kFamilySettlement) settlements_.insert(object->id.getObjectId());
    }

    HRESULT build() {
        addLayers();
        cutWays();
        bindAddresses();
        CPTally roadNames(report_.written, "road name"), routeNumbers(report_.written, "route number"),
            aggregates(report_.written, "road aggregate");
        for (auto* name : names_.inOrder()) addName(std::move(*name), roadNames);
        names_.clear();
        for (auto& [key, number] : numbers_) addName(std::move(number), routeNumbers);
        decltype(numbers_)().swap(numbers_);
        // What the model took leaves only empty pointers here, one for each
        // aggregate of the country: they go before the graph's arrays.
        for (auto& aggregate : aggregates_) addName(std::move(aggregate), aggregates);
        decltype(aggregates_)().swap(aggregates_);
        const auto addAddressName = [&](std::unique_ptr<manager::CPAddressPointNameW>& name) {
            if (base::failed(name->finishGeometry())) return;
            std::unique_ptr<manager::CPObjectW> stored = std::move(name);
            if (base::succeeded(context_.model.addObject(stored))) ++report_.written["address point name"];
        };
        for (auto* name : addressNames_.inOrder()) addAddressName(*name);
        for (auto& name : fullAddressNames_) addAddressName(name);
        addressNames_.clear();
        decltype(fullAddressNames_)().swap(fullAddressNames_);
        // The geometry that the objects just packed, some of it read back
        // for their boxes, leaves memory before the graph is built.
        context_.model.geometryStore.dropResident();
        return buildGraph();
    }

private:
    void addLayers() {
        context_.model.addLayer(8, manager::kLayerNames)->featureCodes = {kRoadNameCode, kRouteNumberCode,
                                                                          kNameAggregateCode};
        context_.model.addLayer(9, manager::kLayerNames | manager::kLayerPoints)->featureCodes = {
            kAddressPointCode, kAddressPointNameCode};
        std::set<std::uint16_t> codes, drawn;
        for (const SPRoadWay& way : network_.ways) {
            codes.insert(routingCodeOf(way));
            if (!way.brunnel) drawn.insert(aggregateCodeOf(way));
        }
        if (!codes.empty())
            context_.model.addLayer(10, manager::kLayerRoutingRoads)->featureCodes.assign(codes.begin(), codes.end());
        if (!drawn.empty())
            context_.model.addLayer(11, manager::kLayerDrawnOnly)->featureCodes.assign(drawn.begin(), drawn.end());
    }

    std::uint32_t settlementOf(const SPRoadWay& way) const {
        const std::uint32_t s = network_.settlementOf ? network_.settlementOf(way.name, way.points.line()) : 0;
        return settlements_.count(s) ? s : 0;
    }

    manager::CPRoadNameW& nameObject(RoadNames& group, const std::u16string& text, std::uint32_t settlement,
                                     std::uint16_t code) {
        auto& slot = group.slot({text, settlement});
        if (!slot) {
            slot = std::make_unique<manager::CPRoadNameW>(sourceId(nextId_++), code);
            slot->nameId = context_.addText(base::CPString(text.c_str()));
            if (settlement) slot->adminUnit = sourceId(settlement);
        }
        return *slot;
    }

    // A route number is one object for the whole map: roads of every place
    // share it.
    manager::CPRouteNumberW& numberObject(const std::u16string& text) {
        auto& slot = numbers_[text];
        if (!slot) {
            slot = std::make_unique<manager::CPRouteNumberW>(sourceId(nextId_++), kRouteNumberCode);
            slot->nameId = context_.addText(base::CPString(text.c_str()));
        }
        return *slot;
    }

    // The settlements of the named ways (0 for the others), filed apart
    // from one another on the machine's threads.
    std::vector<std::uint32_t> waySettlements() const {
        const std::vector<SPRoadWay>& ways = network_.ways;
        std::vector<std::uint32_t> settlements(ways.size(), 0);
        constexpr std::size_t kGrain = 256;
        base::parallelFor(ways.size(), kGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t w = begin; w < end; ++w)
                if (!ways[w].name.empty() && ways[w].nodes.size() >= 2 && ways[w].nodes.size() == ways[w].points.size())
                    settlements[w] = settlementOf(ways[w]);
        });
        return settlements;
    }

    void cutWays() {
        const CPSharedNodes shared(network_.ways);
        std::vector<std::uint32_t> settlements = waySettlements();
        // The settlements of the streets were the last to ask for the
        // addresses of the network: the builder takes them before the pieces
        // are made.
        addresses_ = std::move(network_.addresses);
        // A way of n nodes makes n - 1 pieces at most. The pieces are kept
        // in one array that never moves: a country's pieces, copied as an
        // array doubles, would stand in memory twice, and pages of the room
        // that no piece reaches are never touched.
        std::size_t most = 0;
        for (const SPRoadWay& w : network_.ways) most += w.nodes.empty() ? 0 : w.nodes.size() - 1;
        elements_.reserve(most);
        elementPoints_.reserve(most);
        // The pieces of a way hold its points and one more for each cut.
        piecePoints_.reserve(2 * most);
        // Where each way is cut, its kept pieces (their roads and elements)
        // and the runs of them that follow each other without a gap, as
        // [first, end) of the pieces: made anew for every way in the same
        // arrays.
        std::vector<std::size_t> cuts, pieceElements;
        std::vector<const manager::CPRoadW*> pieces;
        std::vector<std::pair<std::size_t, std::size_t>> runs;
        // The projection sets its constants on first use: once, before the threads share it.
        base::SPIntPoint ignored;
        context_.toMapUnits(0, 0, ignored);
        // The facts of a block of ways are found on the pool while the ways
        // of the block before are cut here, which asks nothing of the pool:
        // a block's facts depend on its own ways alone. Blocks are small
        // enough that a small country's ways make several.
        constexpr std::size_t kBlockWays = 4096;
        constexpr std::size_t kTrimEveryWays = 32 * kBlockWays;
        // Ways are let go of some megabytes at a time: runs large enough to
        // be mapped on their own go back to the system whole when freed.
        constexpr std::size_t kStoredWays = 16 * kBlockWays;
        // The graph asks of the ways only their classes, which cutting
        // leaves as they are. The ways themselves stand in runs, each let
        // go of once cut: the country's array of them would otherwise stand
        // beside all of its pieces.
        const std::size_t wayCount = network_.ways.size();
        wayClasses_.reserve(wayCount);
        for (const SPRoadWay& way : network_.ways) wayClasses_.emplace_back(way);
        std::vector<std::vector<SPRoadWay>> wayRuns((wayCount + kStoredWays - 1) / kStoredWays);
        for (std::size_t b = 0; b < wayRuns.size(); ++b) {
            const auto first = network_.ways.begin() + static_cast<std::ptrdiff_t>(b * kStoredWays);
            const auto end =
                network_.ways.begin() + static_cast<std::ptrdiff_t>(std::min(wayCount, (b + 1) * kStoredWays));
            wayRuns[b].assign(std::make_move_iterator(first), std::make_move_iterator(end));
        }
        std::vector<SPRoadWay>().swap(network_.ways);
        CPWayBlock block, ahead;
        const auto prepare = [&](CPWayBlock& into, std::size_t first) {
            const std::span<const SPRoadWay> run = wayRuns[first / kStoredWays];
            const std::size_t at = first % kStoredWays;
            into.prepare(run.subspan(at, std::min(kBlockWays, run.size() - at)), first, shared, context_);
        };
        std::future<void> aheadReady;
        const auto prepareAhead = [&](std::size_t first) {
            if (first < wayCount) aheadReady = std::async(std::launch::async, [&, first] { prepare(ahead, first); });
        };
        for (std::size_t w = 0; w < wayCount; ++w) {
            if (w % kBlockWays == 0) {
                if (w == 0) {
                    prepare(block, 0);
                } else {
                    aheadReady.get();
                    std::swap(block, ahead);
                    if (w % kStoredWays == 0) std::vector<SPRoadWay>().swap(wayRuns[w / kStoredWays - 1]);
                }
                prepareAhead(w + kBlockWays);
                if (w % kTrimEveryWays == 0 && w > 0) base::returnFreeHeapPages();
            }
            SPRoadWay& way = wayRuns[w / kStoredWays][w % kStoredWays];
            if (!CPWayBlock::isCut(way)) continue;
            const std::span<const SPPointFacts> facts = block.of(w);
            cutsOf(way, facts, cuts);
            const std::size_t wayElements = elements_.size(), wayPoints = piecePoints_.size();
            startWay(way, settlements[w]);
            pieces.clear();
            pieceElements.clear();
            runs.clear();
            std::size_t runStart = 0;
            const auto endRun = [&] {
                if (pieces.size() > runStart) runs.emplace_back(runStart, pieces.size());
                runStart = pieces.size();
            };
            for (std::size_t k = 1; k < cuts.size(); ++k) {
                if (const manager::CPRoadW* road = addPiece(way, w, facts, cuts[k - 1], cuts[k])) {
                    pieces.push_back(road);
                    pieceElements.push_back(elements_.size() - 1);
                } else {
                    endRun();
                }
            }
            endRun();
            for (const auto& [first, end] : runs) {
                const std::span<const manager::CPRoadW* const> run(pieces.data() + first, end - first);
                if (!way.name.empty()) chain(wayName(), run);
                for (std::size_t r = 0; r < way.routeNumbers.size(); ++r) chain(wayNumber(r), run);
                // Bridges and tunnels are drawn piece by piece, each in its depth layer.
                if (!way.brunnel) chainClass(way, run);
            }
            for (const auto& [first, end] : runs)
                addRoutingRoads(way, std::span<const std::size_t>(pieceElements.data() + first, end - first));
            keepShapes(way, wayElements, wayPoints);
            releaseWay(way);
        }
        // The binding of the house numbers asks of each way the town it lies in; the settlements become those
        // in place, as a country's ways are many.
        for (std::uint32_t& s : settlements) s = s && network_.townOf ? network_.townOf(s) : 0;
        wayTowns_ = std::move(settlements);
    }

    // The road name and route numbers of the way about to be cut are looked
    // up when a piece first asks for them, and then kept for its other pieces.
    void startWay(const SPRoadWay& way, std::uint32_t settlement) {
        cutting_ = &way;
        cuttingSettlement_ = settlement;
        wayName_ = nullptr;
        wayStreet_ = nullptr;
        wayNumbers_.assign(way.routeNumbers.size(), nullptr);
    }
    manager::CPRoadNameW& wayName() {
        if (!wayName_) wayName_ = &nameObject(names_, cutting_->name, cuttingSettlement_, kRoadNameCode);
        return *wayName_;
    }
    manager::CPRouteNumberW& wayNumber(std::size_t r) {
        if (!wayNumbers_[r]) wayNumbers_[r] = &numberObject(cutting_->routeNumbers[r]);
        return *wayNumbers_[r];
    }

    // Once a way's pieces are made, only those of a named street are measured
    // again, as house numbers look for their streets: the points of the
    // others go.
    void keepShapes(const SPRoadWay& way, std::size_t firstElement, std::size_t firstPoint) {
        if (!way.name.empty()) return;
        piecePoints_.resize(firstPoint);
        for (std::size_t e = firstElement; e < elementPoints_.size(); ++e) elementPoints_[e].count = 0;
    }

    // The map unit's length in metres, from the first piece long enough to tell.
    void measureUnit(std::span<const base::SPIntPoint> points, double metres) {
        double units = 0;
        for (std::size_t i = 1; i < points.size(); ++i)
            units += std::hypot(double(points[i].x) - points[i - 1].x, double(points[i].y) - points[i - 1].y);
        if (units > 100) unitMetres_ = metres / units, unitMetresFound_ = true;
    }

    // A way that is cut into pieces keeps only what the graph asks of it
    // (its class, direction, access and toll) until every way is cut.
    static void releaseWay(SPRoadWay& way) {
        std::u16string().swap(way.name);
        std::vector<std::u16string>().swap(way.routeNumbers);
        std::vector<OsmId>().swap(way.nodes);
        CPFixedLine().swap(way.points);
    }

    // Once the house numbers have found their roads, the graph needs of the
    // pieces only their ends: their points, boxes and grids go, and their
    // pages go back, before the house numbers become objects.
    void releaseShapes() {
        std::vector<base::SPIntPoint>().swap(piecePoints_);
        std::vector<SPElementPoints>().swap(elementPoints_);
        namedGrid_.reset();
        decltype(streetGrids_)().swap(streetGrids_);
        decltype(streetOfText_)().swap(streetOfText_);
        decltype(gridOfText_)().swap(gridOfText_);
        std::vector<SPUnitBox>().swap(boxes_);
        decltype(streetElements_)().swap(streetElements_);
        base::returnFreeHeapPages();
    }

    // The routing-level roads of a run of a way's pieces: one element per
    // piece, a new road when a record would count too many elements.
    void addRoutingRoads(const SPRoadWay& way, std::span<const std::size_t> run) {
        const std::uint32_t settlement = cuttingSettlement_;
        std::unique_ptr<manager::CPFCRoadW> road;
        const auto finish = [&] {
            if (road && !road->elements.empty()) addName(std::move(road), routingRoadsWritten_);
            road.reset();
        };
        for (std::size_t e : run) {
            if (road && road->elements.size() >= kMaxRoutingRoadElements) finish();
            if (!road) road = std::make_unique<manager::CPFCRoadW>(sourceId(nextId_++), routingCodeOf(way));
            manager::SPFCRoadElementW element;
            element.linkId = sourceId(nextId_++);
            if (!way.name.empty()) element.name = wayName().nameId;
            for (std::size_t r = 0; r < way.routeNumbers.size(); ++r) {
                if (element.routeNumbers.size() >= manager::kMaxElementRouteNumbers) break;
                element.routeNumbers.push_back(wayNumber(r).nameId);
            }
            if (settlement) element.unit = sourceId(settlement);
            element.wayKind = way.roundabout ? manager::kWayKindRoundabout
                              : way.slipRoad ? manager::kWayKindSlipRoad
                                             : manager::kWayKindPlain;
            // A bridge way is cut where the bridge ends, so each of its pieces is wholly bridge: the element
            // carries it as one part, which the map draws above the roads it crosses. A tunnel is not: the map
            // draws every part alike, and a tunnel drawn above the road over it would show the two the wrong way
            // round.
            if (way.brunnel == manager::kBrunnelBridge) element.partKind = manager::kBrunnelBridge;
            const CPId link = element.linkId;
            if (base::failed(road->addElement(element, pointsOf(e)))) {
                // A road whose line can take no more points ends before the piece.
                finish();
                road = std::make_unique<manager::CPFCRoadW>(sourceId(nextId_++), routingCodeOf(way));
                if (base::failed(road->addElement(element, pointsOf(e)))) {
                    ++report_.skipped["road piece that no routing-level road can hold (not routed)"];
                    continue;
                }
            }
            elements_[e].link = sourceNumber(link);
        }
        finish();
    }

    // A run of a way's pieces becomes an aggregate, a component of the name
    // or number that the pieces carry; it names them from its first point.
    template <class Name>
    void chain(Name& name, std::span<const manager::CPRoadW* const> run) {
        auto aggregate = std::make_unique<manager::CPRoadAggregateW>(sourceId(nextId_++), kNameAggregateCode, true);
        aggregate->members.reserve(run.size());
        for (const manager::CPRoadW* road : run) aggregate->members.push_back({road, false});
        aggregate->names.push_back({0, name.id});
        name.components.push_back(aggregate->id);
        aggregates_.push_back(std::move(aggregate));
    }

    // A run of a way's pieces as one line of its road class, which the map draws in place of the pieces.
    void chainClass(const SPRoadWay& way, std::span<const manager::CPRoadW* const> run) {
        auto aggregate = std::make_unique<manager::CPRoadAggregateW>(sourceId(nextId_++), aggregateCodeOf(way), false);
        aggregate->members.reserve(run.size());
        for (const manager::CPRoadW* road : run) aggregate->members.push_back({road, false});
        aggregates_.push_back(std::move(aggregate));
    }

    // The stored road of a piece; null when the piece is left out.
    const manager::CPRoadW* addPiece(const SPRoadWay& way, std::size_t w, std::span<const SPPointFacts> facts,
                                     std::size_t a, std::size_t b) {
        std::unique_ptr<manager::CPRoadW> road;
        if (way.brunnel)
            road = std::make_unique<manager::CPRoadBrunnelW>(sourceId(nextId_++), storedCodeOf(way));
        else
            road = std::make_unique<manager::CPRoadW>(sourceId(nextId_++), way.code);
        road->attributes = way.attributes;
        SPElement element;
        element.id = sourceNumber(road->id);
        element.link = element.id;
        element.way = static_cast<std::uint32_t>(w);
        element.from = way.nodes[a];
        element.to = way.nodes[b];
        SPPieceEnds shape;
        shape.fromAt = way.points.location(a);
        shape.toAt = way.points.location(b);
        road->points.reserve(b - a + 1);
        for (std::size_t i = a; i <= b; ++i) {
            if (!facts[i].placed) {
                ++report_.skipped["position outside the map grid"];
                return nullptr;
            }
            road->points.push_back(facts[i].at);
            if (i > a) shape.metres += facts[i].metresFromLast;
        }
        if (base::failed(road->prepareGeometry(context_.params))) {
            // Both ends fall on one map unit: the piece is left out and its
            // ends become one junction.
            ++report_.skipped["road piece shorter than a map unit (its ends joined)"];
            nodeSets_.join(element.from, element.to);
            return nullptr;
        }
        // The whole piece is the bridge or tunnel: the way that carries the
        // tag ends where the structure does.
        if (way.brunnel) static_cast<manager::CPRoadBrunnelW&>(*road).parts = {{way.brunnel, road->points}};
        if (!way.name.empty()) {
            manager::CPRoadNameW& name = wayName();
            road->name = name.id;
            name.addRoad(*road);
        }
        for (std::size_t r = 0; r < way.routeNumbers.size(); ++r) {
            if (road->routeNumbers.size() >= 255) break;
            manager::CPRouteNumberW& number = wayNumber(r);
            road->routeNumbers.push_back(number.id);
            number.addRoad(*road);
        }
        shape.first = road->points.front();
        shape.last = road->points.back();
        // The network reads the piece's points from its own array, which goes
        // whole once the network is made; the road keeps them packed in the
        // model's store. A road's array of its own would leave a hole among
        // the objects when it went.
        const SPElementPoints points{static_cast<std::uint32_t>(piecePoints_.size()),
                                     static_cast<std::uint32_t>(road->points.size())};
        piecePoints_.insert(piecePoints_.end(), road->points.begin(), road->points.end());
        road->packPoints(context_.model.geometryStore);
        const manager::CPRoadW* placed = road.get();
        std::unique_ptr<manager::CPObjectW> stored = std::move(road);
        if (base::failed(context_.model.addObject(stored))) {
            ++report_.skipped["feature code of another class"];
            return nullptr;
        }
        ++roadsWritten_;
        if (way.brunnel) ++report_.written[way.brunnel == manager::kBrunnelTunnel ? "tunnel piece" : "bridge piece"];
        if (!way.name.empty()) {
            if (!wayStreet_) wayStreet_ = &streetElements_[way.name];
            wayStreet_->push_back(elements_.size());
        }
        if (!unitMetresFound_) measureUnit({piecePoints_.data() + points.first, points.count}, shape.metres);
        elements_.push_back(element);
        elementPoints_.push_back(points);
        if (way.attributes & manager::kRoadRoutable) pieceEnds_.push_back(shape);
        return placed;
    }

    template <class T>
    void addName(std::unique_ptr<T> name, CPTally& kind) {
        if (base::failed(name->finishGeometry())) return;
        std::unique_ptr<manager::CPObjectW> stored = std::move(name);
        if (base::succeeded(context_.model.addObject(stored))) ++kind;
    }

    std::span<const base::SPIntPoint> pointsOf(std::size_t e) const {
        return {piecePoints_.data() + elementPoints_[e].first, elementPoints_[e].count};
    }

    // The distance of an element from a point in map units, when it is no
    // more than `within`; else some length above that.
    double distanceToElement(std::size_t e, const base::SPIntPoint& p,
                             double within = std::numeric_limits<double>::max()) const {
        if (boxes_[e].beyond(p, within)) return std::numeric_limits<double>::max();
        CPNearestSegment nearest(within);
        const auto points = pointsOf(e);
        for (std::size_t i = 1; i < points.size(); ++i) nearest.offer(p, points[i - 1], points[i]);
        return nearest.best();
    }

    // The element of the elements nearest a point and its distance in map
    // units; of elements as near, the first. The element whose box lies
    // nearest is measured first: none further than it can win, and the boxes
    // of most of the others lie beyond that.
    std::pair<const SPElement*, double> nearestElement(const std::vector<std::size_t>& elements,
                                                       const base::SPIntPoint& p) const {
        std::size_t closest = elements.front();
        double gap = std::numeric_limits<double>::infinity();
        for (std::size_t e : elements)
            if (const double g = boxes_[e].gapSquared(p); g < gap) gap = g, closest = e;
        const double within = distanceToElement(closest, p);
        CPNearestSegment nearest(within);
        const SPElement* best = nullptr;
        for (std::size_t e : elements) {
            if (boxes_[e].beyond(p, within)) continue;
            const auto points = pointsOf(e);
            for (std::size_t i = 1; i < points.size(); ++i)
                if (nearest.offer(p, points[i - 1], points[i])) best = &elements_[e];
        }
        return {best, nearest.best()};
    }

    /// What binding found for a house number.
    enum class AddressOutcome : std::uint8_t { unplaced, unprepared, ownStreet, standIn, roadless };

    // The position of a house number in map units (`at`) and as its point
    // is stored (`prepared`); roadless when it has both.
    AddressOutcome placeAddress(const CPAddressBook::SPEntry& address, base::SPIntPoint& at,
                                base::SPIntPoint& prepared) const {
        if (!context_.toMapUnits(address.at.lat, address.at.lon, at)) return AddressOutcome::unplaced;
        manager::CPAddressPointW probe(sourceId(0), kAddressPointCode);
        probe.position = manager::CPPointGeomW(at.x, at.y);
        if (base::failed(probe.prepareGeometry(context_.params))) return AddressOutcome::unprepared;
        prepared = {probe.position.x, probe.position.y};
        return AddressOutcome::roadless;
    }

    /// Whether an element lies in a town; every element does for no town.
    bool inTown(std::size_t e, std::uint32_t town) const { return town == 0 || wayTowns_[elements_[e].way] == town; }

    // The nearest element of a house number's street, of those in `town`
    // (any, for 0); none when no road carries its street there. Every
    // element of a street has a length (a shorter piece is not kept), so one
    // of them is the nearest. The street's grid is searched no further than
    // `within` map units: a town without a piece of the street would
    // otherwise have the whole grid walked, every copy of a street that many
    // towns share.
    std::size_t ownStreetElement(const CPAddressBook::SPEntry& address, const base::SPIntPoint& p,
                                 std::uint32_t town = 0, double within = std::numeric_limits<double>::max()) const {
        const std::vector<std::size_t>* street = streetOfText_[address.street];
        if (!street) return CPElementGrid::kNoElement;
        if (street->size() <= kFewStreetElements) {
            if (town == 0) {
                const SPElement* own = nearestElement(*street, p).first;
                return own ? static_cast<std::size_t>(own - elements_.data()) : CPElementGrid::kNoElement;
            }
            std::size_t best = CPElementGrid::kNoElement;
            double bestUnits = std::numeric_limits<double>::max();
            for (const std::size_t e : *street)
                if (inTown(e, town))
                    if (const double d = distanceToElement(e, p, bestUnits); d < bestUnits) best = e, bestUnits = d;
            return best;
        }
        const auto measure = [&](std::size_t e, double best) {
            return inTown(e, town) ? distanceToElement(e, p, best) : std::numeric_limits<double>::max();
        };
        const auto [found, units] = gridOfText_[address.street]->nearest(p, measure, within);
        return units < within ? found : CPElementGrid::kNoElement;
    }

    // Where no road carries a house number's street (its name is spelt apart
    // from the way's), the nearest named road close by stands for it, so that
    // the house keeps its town and a route leads to it: of `town` within
    // `metres` when a town is given; none when there is no such road.
    std::size_t standInElement(const base::SPIntPoint& p, std::uint32_t town = 0,
                               double metres = kStandInRoadMetres) const {
        // Only a road close by stands in: the search need not go further, and a road further than that is
        // passed over by its box, not measured. The nearest road within the reach, and its distance, are those
        // that measuring every road would give.
        const double within = metres / unitMetres_;
        const auto measure = [&](std::size_t e, double best) {
            return inTown(e, town) ? distanceToElement(e, p, std::min(best, within))
                                   : std::numeric_limits<double>::max();
        };
        const auto [found, units] = namedGrid_->nearest(p, measure, within);
        return found != CPElementGrid::kNoElement && units * unitMetres_ < metres ? found : CPElementGrid::kNoElement;
    }

    struct SPAddressBinding {
        base::SPIntPoint at{};  // in map units, before the point is prepared
        /// The element of its road; the pieces are fewer than their 32-bit ids.
        std::uint32_t element = 0;
        AddressOutcome outcome = AddressOutcome::unplaced;
        /// Its own street's road lies only in another town than the one it names.
        bool elsewhere = false;
        /// Its road is a road of its own town that stands in for its street.
        bool townStandIn = false;
    };

    // A street name that many towns share is searched in a grid of its own
    // elements: in the grid of every named road, its cells would be full of
    // other streets to pass over. The streets that house numbers name are
    // found once for each text, and their grids made on the machine's threads.
    void addStreetGrids() {
        streetOfText_.assign(addresses_.textCount(), nullptr);
        gridOfText_.assign(addresses_.textCount(), nullptr);
        textTowns_.assign(addresses_.textCount(), 0);
        std::vector<bool> asked(addresses_.textCount(), false), askedTown(addresses_.textCount(), false);
        // The streets whose grids are to be made: their elements and their texts' numbers.
        std::vector<std::pair<const std::vector<std::size_t>*, std::uint32_t>> made;
        for (const CPAddressBook::SPEntry& address : addresses_) {
            if (network_.townSettlement && !askedTown[address.city]) {
                askedTown[address.city] = true;
                textTowns_[address.city] = network_.townSettlement(addresses_.text(address.city));
            }
            if (asked[address.street]) continue;
            asked[address.street] = true;
            const std::u16string& name = addresses_.text(address.street);
            const auto street = streetElements_.find(name);
            if (street == streetElements_.end()) continue;
            streetOfText_[address.street] = &street->second;
            if (street->second.size() <= kFewStreetElements) continue;
            made.emplace_back(&street->second, address.street);
        }
        std::vector<std::unique_ptr<CPElementGrid>> grids(made.size());
        base::parallelFor(made.size(), 1, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) {
                auto grid = std::make_unique<CPElementGrid>(boxes_);
                for (const std::size_t e : *made[k].first) grid->add(e);
                grids[k] = std::move(grid);
            }
        });
        for (std::size_t k = 0; k < made.size(); ++k) {
            gridOfText_[made[k].second] = grids[k].get();
            streetGrids_.push_back(std::move(grids[k]));
        }
    }

    // The roads of the house numbers, found apart from one another on the
    // machine's threads: first on their own streets in their own towns, then,
    // for those left, among the named roads of their towns, then on their
    // own streets elsewhere, then among the named roads close by. The search
    // finds a house in the town of its road's name, so a house whose town no
    // road of its street reaches (its street filed under the next town, or
    // spelt apart) keeps a road of its own town where one is in reach.
    std::vector<SPAddressBinding> findAddressRoads() {
        const CPAddressBook& addresses = addresses_;
        std::vector<SPAddressBinding> bindings(addresses.size());
        // The projection sets its constants on first use: once, before the threads share it.
        base::SPIntPoint ignored;
        context_.toMapUnits(0, 0, ignored);
        constexpr std::size_t kGrain = 512;
        std::atomic<bool> anyLeft{false};
        // A road of the house's own town is taken only within the stand-in reach; the search goes twice as far,
        // so that no rounding between metres and units can leave out a road the reach would take.
        const double ownTownReach =
            unitMetresFound_ ? 2 * kStandInRoadMetres / unitMetres_ : std::numeric_limits<double>::max();
        base::parallelFor(addresses.size(), kGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                SPAddressBinding& b = bindings[i];
                base::SPIntPoint p;
                b.outcome = placeAddress(addresses[i], b.at, p);
                if (b.outcome != AddressOutcome::roadless) continue;
                const std::uint32_t town = textTowns_[addresses[i].city];
                std::size_t own =
                    town ? ownStreetElement(addresses[i], p, town, ownTownReach) : CPElementGrid::kNoElement;
                if (own != CPElementGrid::kNoElement && unitMetresFound_ &&
                    distanceToElement(own, p) * unitMetres_ >= kStandInRoadMetres)
                    own = CPElementGrid::kNoElement;
                if (own == CPElementGrid::kNoElement) {
                    own = ownStreetElement(addresses[i], p);
                    b.elsewhere = town != 0 && own != CPElementGrid::kNoElement;
                }
                if (own == CPElementGrid::kNoElement || b.elsewhere) anyLeft = true;
                if (own == CPElementGrid::kNoElement) continue;
                b.outcome = AddressOutcome::ownStreet;
                b.element = static_cast<std::uint32_t>(own);
            }
        });
        if (!anyLeft) return bindings;
        if (!unitMetresFound_) unitMetres_ = 1;
        // The stand-in search reaches a few hundred metres: in cells of the grid's usual side, kilometres
        // across, it would pass over the named roads of a whole town for every house. Cells a few times the
        // reach keep it to the nearest ring, with few roads in each cell twice.
        const double reach = std::max(kStandInRoadMetres / unitMetres_, 1.0);
        const auto cell = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::bit_ceil(static_cast<std::uint64_t>(
                                                       std::ceil(kNamedCellsPerReach * reach)))),
                                                   kLeastNamedCell, CPElementGrid::kCell);
        namedGrid_ = std::make_unique<CPElementGrid>(boxes_, cell);
        for (const auto& [name, elements] : streetElements_)
            for (const std::size_t e : elements) namedGrid_->add(e);
        base::parallelFor(addresses.size(), kGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                SPAddressBinding& b = bindings[i];
                if (b.outcome != AddressOutcome::roadless && !b.elsewhere) continue;
                base::SPIntPoint at, p;
                placeAddress(addresses[i], at, p);
                const std::uint32_t town = textTowns_[addresses[i].city];
                const auto take = [&](std::size_t near, bool ofTown) {
                    if (near == CPElementGrid::kNoElement) return false;
                    b.outcome = AddressOutcome::standIn, b.element = static_cast<std::uint32_t>(near);
                    b.townStandIn = ofTown;
                    return true;
                };
                if (town && take(standInElement(p, town), true)) continue;
                if (b.outcome != AddressOutcome::roadless || take(standInElement(p), false)) continue;
                if (town) take(standInElement(p, town, kOwnTownRoadMetres), true);
            }
        });
        return bindings;
    }

    // Each house number is bound to the road of its street.
    void bindAddresses() {
        boxes_.resize(elements_.size());
        constexpr std::size_t kGrain = 4096;
        base::parallelFor(elements_.size(), kGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t e = begin; e < end; ++e)
                if (elementPoints_[e].count) boxes_[e] = SPUnitBox::of(pointsOf(e));
        });
        addStreetGrids();
        const std::vector<SPAddressBinding> bindings = findAddressRoads();
        std::vector<std::uint32_t>().swap(wayTowns_);
        std::vector<std::uint32_t>().swap(textTowns_);
        network_.settlementOf = nullptr;
        network_.townSettlement = nullptr;
        network_.townOf = nullptr;
        if (network_.townsDone) network_.townsDone();
        releaseShapes();
        CPTally addressPoints(report_.written, "address point");
        for (std::size_t i = 0; i < bindings.size(); ++i) {
            const CPAddressBook::SPEntry& address = addresses_[i];
            const SPAddressBinding& b = bindings[i];
            auto point = std::make_unique<manager::CPAddressPointW>(sourceId(nextId_++), kAddressPointCode);
            if (b.outcome == AddressOutcome::unplaced) {
                ++report_.skipped["position outside the map grid"];
                continue;
            }
            if (b.outcome == AddressOutcome::unprepared) continue;
            point->position = manager::CPPointGeomW(b.at.x, b.at.y);
            if (base::failed(point->prepareGeometry(context_.params))) continue;
            if (b.outcome == AddressOutcome::ownStreet || b.outcome == AddressOutcome::standIn)
                point->road = sourceId(elements_[b.element].id);
            if (b.outcome == AddressOutcome::standIn && !b.townStandIn)
                ++report_.skipped["house number of a street that no road carries (bound to the nearest road)"];
            if (b.outcome == AddressOutcome::standIn && b.townStandIn)
                ++report_.skipped[b.elsewhere ? "house number whose street's roads lie in another town (bound to a "
                                                "road of its own town)"
                                              : "house number of a street that no road carries (bound to the "
                                                "nearest road of its town)"];
            if (b.outcome == AddressOutcome::roadless)
                ++report_.skipped["house number of a street that no road carries (kept without its road)"];
            const std::u16string& street = addresses_.text(address.street);
            point->houseNumberId = context_.addText(base::CPString(addresses_.text(address.number).c_str()));
            point->streetId = context_.addText(base::CPString(street.c_str()));
            auto& name = addressNames_.slot({street, addresses_.text(address.city)});
            // A street of more houses than one name lists goes on in another name of the same text.
            if (name && name->points.size() == manager::kMaxPointsOfAName)
                fullAddressNames_.push_back(std::exchange(name, nullptr));
            if (!name) {
                name = std::make_unique<manager::CPAddressPointNameW>(sourceId(nextId_++), kAddressPointNameCode);
                name->nameId = point->streetId;
            }
            name->addPoint(*point);
            std::unique_ptr<manager::CPObjectW> stored = std::move(point);
            if (base::succeeded(context_.model.addObject(stored))) ++addressPoints;
        }
        // The house numbers are objects of the file now.
        addresses_.clear();
    }

    CPId graphNode(OsmId osm) { return sourceId(nodeIds_.numberOf(nodeSets_.find(osm))); }

    // Whether a routed road piece may be driven away from one of its ends.
    bool canLeave(const CPId& linkId, const CPId& node) {
        const std::uint32_t link = sourceNumber(linkId);
        const auto it = std::lower_bound(leaving_.begin(), leaving_.end(), link,
                                         [](const auto& entry, std::uint32_t l) { return entry.first < l; });
        if (it == leaving_.end() || it->first != link) return false;
        const SPElement& e = elements_[it->second];
        const int direction = wayClasses_[e.way].direction;
        return graphNode(e.from) == node ? direction >= 0 : direction <= 0;
    }

    // The pieces of the links that an only-allowed turn may ban, by their
    // links: those at the nodes of such turns, a few among a country's links.
    // `links` are the graph's links, each of the piece at the same place of
    // `graphElements_`.
    template <class LinksOf>
    void findLeavingPieces(const LinksOf& linksOf, const std::vector<CPGraphCompletion::SPLink>& links) {
        std::vector<std::uint32_t> wanted;
        for (const SPTurnRestriction& r : network_.restrictions) {
            if (!r.mandatory) continue;
            const SPElement* from = elementAt(r.from, r.via);
            const SPElement* to = elementAt(r.to, r.via);
            if (!from || !to || from == to) continue;
            for (const CPId& link : linksOf(graphNode(r.via).getObjectId())) wanted.push_back(sourceNumber(link));
        }
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        leaving_.clear();
        if (wanted.empty()) return;
        for (std::size_t k = 0; k < links.size(); ++k)
            if (std::binary_search(wanted.begin(), wanted.end(), links[k].road))
                leaving_.emplace_back(links[k].road, graphElements_[k]);
        std::stable_sort(leaving_.begin(), leaving_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    // The element of a way that ends at a node; none when no element or
    // more than one does.
    const SPElement* elementAt(std::size_t way, OsmId node) const {
        const SPElement* found = nullptr;
        // The pieces stand in the order of their ways.
        const auto first = std::partition_point(graphElements_.begin(), graphElements_.end(),
                                                [&](std::uint32_t i) { return elements_[i].way < way; });
        for (auto it = first; it != graphElements_.end() && elements_[*it].way == way; ++it) {
            const SPElement& e = elements_[*it];
            if (e.from != node && e.to != node) continue;
            if (found) return nullptr;
            found = &e;
        }
        return found;
    }

    /// The level class of the most important roads that cars are routed along.
    int topLevelClass() const {
        int top = kLeastLevel;
        for (const SPElement& e : elements_) {
            const SPWayClass& way = wayClasses_[e.way];
            if ((way.attributes & manager::kRoadRoutable) && isDrivable(way))
                top = std::min(top, levelClassOf(way.code));
        }
        return top;
    }

    // A banned turn is one prohibited manoeuvre; an only-allowed turn bans
    // every other way on from its node, so that restrictions of both kinds
    // from one road can stand together in the graph. The turns of each
    // restriction that the graph is to take, in the order of the restrictions.
    template <class LinksOf>
    std::vector<std::vector<SPBan>> resolveRestrictions(const LinksOf& linksOf) {
        std::vector<std::vector<SPBan>> bans;
        for (const SPTurnRestriction& r : network_.restrictions) {
            const SPElement* from = elementAt(r.from, r.via);
            const SPElement* to = elementAt(r.to, r.via);
            if (!from || !to) {
                ++report_.skipped["turn restriction whose roads are not routed ends at its node"];
                continue;
            }
            if (from == to) {
                ++report_.skipped["turn restriction back onto the road piece it comes from (the graph takes none)"];
                continue;
            }
            const CPId via = graphNode(r.via);
            auto& banned = bans.emplace_back();
            if (!r.mandatory) {
                banned.push_back({sourceId(from->link), via, sourceId(to->link)});
                continue;
            }
            for (const CPId& link : linksOf(via.getObjectId()))
                if (sourceNumber(link) != from->link && sourceNumber(link) != to->link && canLeave(link, via))
                    banned.push_back({sourceId(from->link), via, link});
        }
        return bans;
    }

    // Once the graph's links are listed and the restrictions resolved, the
    // pieces, their ways' classes and the numbering of the nodes are done with.
    void releasePieces() {
        std::vector<SPElement>().swap(elements_);
        std::vector<SPWayClass>().swap(wayClasses_);
        std::vector<std::uint32_t>().swap(graphElements_);
        std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(leaving_);
        nodeIds_ = CPNodeNumbers();
        nodeSets_ = CPNodeSets();
    }

    // The links at each junction, in the order of the node numbers and, at
    // a node, in the order the links were met, each from its first node to
    // its second: counted by node, then placed.
    static void groupJunctionLinks(std::size_t junctions, CPGraphCompletion& pending) {
        std::vector<std::uint32_t>& first = pending.firstLink;
        first.assign(junctions + 1, 0);
        for (const CPGraphCompletion::SPLink& l : pending.links) ++first[l.from], ++first[l.to];
        for (std::size_t n = 1; n <= junctions; ++n) first[n] += first[n - 1];
        std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
        pending.junctionLinks.resize(first[junctions]);
        for (const CPGraphCompletion::SPLink& l : pending.links)
            for (const std::uint32_t number : {l.from, l.to}) pending.junctionLinks[next[number - 1]++] = l.road;
    }

    // The junctions as the graph's nodes take them: their positions and
    // whether each is a border node, one where a drivable road of the largest
    // network ends and the data or the country does. The country's outline is
    // measured on the machine's threads. What the junctions were gathered in
    // goes.
    void markJunctions(std::vector<SPGraphJunction>& junctions, CPJunctionGroups& groups, std::size_t network,
                       const SPGeoExtent& extent, CPGraphCompletion& pending) const {
        const std::size_t count = junctions.size();
        pending.kinds.assign(count, 0);
        pending.positions.resize(count);
        for (std::size_t n = 0; n < count; ++n) {
            const SPGraphJunction& junction = junctions[n];
            if (!junction.met) continue;
            const bool deadEnd = pending.firstLink[n + 1] - pending.firstLink[n] == 1;
            pending.kinds[n] = CPGraphCompletion::kMet;
            if (deadEnd && junction.drivable && groups.of(junction.index) == network)
                pending.kinds[n] |= CPGraphCompletion::kBorder;
            pending.positions[n] = junction.at;
        }
        // The sets of one map meet only where their roads cross: the ends of
        // their roads at the edge of the data are no border nodes, whose
        // numbers, counted in each set, would pair places far apart.
        if (network_.seamNodes) {
            pending.seams.assign(count, 0);
            for (std::size_t n = 0; n < count; ++n) {
                pending.kinds[n] &= static_cast<std::uint8_t>(~CPGraphCompletion::kBorder);
                if (junctions[n].met) pending.seams[n] = junctions[n].seam;
            }
            std::vector<SPGraphJunction>().swap(junctions);
            return;
        }
        constexpr std::size_t kGrain = 4096;
        base::parallelFor(count, kGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t n = begin; n < end; ++n) {
                if (!(pending.kinds[n] & CPGraphCompletion::kBorder)) continue;
                const SPGeoPoint at = CPFixedLine::degrees(junctions[n].geo);
                if (!extent.nearEdge(at, kBorderMetres) && !(network_.insideCountry && !network_.insideCountry(at)))
                    pending.kinds[n] &= static_cast<std::uint8_t>(~CPGraphCompletion::kBorder);
            }
        });
        std::vector<SPGraphJunction>().swap(junctions);
    }

    HRESULT buildGraph() {
        manager::CPRoadGraphW& graph = static_cast<manager::CPRoadGraphParcel&>(*context_.model.roadGraph).graph;
        // The junctions by the number of their graph node, less one; their
        // links are grouped by node once every link is known. Each array has
        // room for a link of every routed piece from the start: a country's,
        // grown by doubling, would stand twice while it moved.
        auto pending = std::make_shared<CPGraphCompletion>(graph, report_);
        std::vector<SPGraphJunction> junctions;
        std::uint32_t junctionCount = 0;
        const int topLevel = topLevelClass();
        // The nodes that the routed pieces end at, each kept once before any is numbered.
        nodeIds_.prepare(2 * elements_.size(), [&](const auto& visit) {
            for (const SPElement& e : elements_)
                if (wayClasses_[e.way].attributes & manager::kRoadRoutable)
                    visit(nodeSets_.find(e.from)), visit(nodeSets_.find(e.to));
        });
        std::size_t routable = 0;
        for (const SPElement& e : elements_) routable += (wayClasses_[e.way].attributes & manager::kRoadRoutable) != 0;
        pending->links.reserve(routable);
        pending->aliases.reserve(routable);
        graphElements_.reserve(routable);
        // Pages of the room that no junction reaches are never touched.
        junctions.reserve(2 * routable);
        CPTally linksWritten(report_.written, "road graph link"),
            oneWayLinks(report_.written, "one-way road graph link");
        // The ends of the routed pieces come back in the order of the pieces.
        std::size_t next = 0;
        const auto isRoutable = [&](std::size_t i) {
            return (wayClasses_[elements_[i].way].attributes & manager::kRoadRoutable) != 0;
        };
        const auto linkPiece = [&](const SPPieceEnds& shape) {
            while (!isRoutable(next)) ++next;
            const std::size_t i = next++;
            const SPElement& e = elements_[i];
            const SPWayClass& way = wayClasses_[e.way];
            const CPId from = graphNode(e.from), to = graphNode(e.to);
            if (from == to) {
                ++report_.skipped["road piece whose ends were joined into one junction (not routed)"];
                return;
            }
            std::uint8_t attributes[3];
            linkAttributes(way, shape.metres, topLevel, attributes);
            pending->links.push_back(
                {e.link, sourceNumber(from), sourceNumber(to), {attributes[0], attributes[1], attributes[2]}});
            // The device's whole road piece reaches the same link.
            if (e.link != e.id) pending->aliases.emplace_back(e.id, e.link);
            graphElements_.push_back(static_cast<std::uint32_t>(i));
            const bool drivable = isDrivable(way);
            int end = 0;
            for (const auto& [node, point, geo] :
                 {std::tuple{from, shape.first, shape.fromAt}, std::tuple{to, shape.last, shape.toAt}}) {
                const std::uint32_t number = node.getObjectId();
                if (junctions.size() < number) junctions.resize(number);
                SPGraphJunction& junction = junctions[number - 1];
                if (!junction.met) junction.met = true, junction.index = junctionCount++;
                junction.at = point;
                junction.geo = geo;
                junction.drivable = junction.drivable || drivable;
                if (network_.seamNodes)
                    if (const auto seam = network_.seamNodes->find(end == 0 ? e.from : e.to);
                        seam != network_.seamNodes->end())
                        junction.seam = seam->second;
                ++end;
            }
            ++linksWritten;
            if (way.direction != 0) ++oneWayLinks;
        };
        if (pieceEnds_.size() != routable || !pieceEnds_.drain(linkPiece)) {
            report_.error = "the road pieces' ends could not be read back from their temporary file";
            return E_FAIL;
        }
        // Border nodes: where a drivable road of the country's network leaves
        // the data set. The road graph's connectivity check starts from them;
        // what it cannot reach is an island. Roads that the data joins to the
        // network only beyond its edge are islands of the data, however they
        // end: a stop bound to one could be routed nowhere.
        groupJunctionLinks(junctions.size(), *pending);
        // The links of the junction of a node number; none for a node that no link reaches.
        const auto linksOf = [&](std::uint32_t number) {
            std::vector<CPId> links;
            if (number == 0 || number > junctions.size()) return links;
            for (std::uint32_t k = pending->firstLink[number - 1]; k < pending->firstLink[number]; ++k)
                links.push_back(sourceId(pending->junctionLinks[k]));
            return links;
        };
        findLeavingPieces(linksOf, pending->links);
        pending->bans = resolveRestrictions(linksOf);
        // The graph needs no more of the pieces: what they hold goes before
        // the graph's nodes are made, which would otherwise stand on top of it.
        releasePieces();
        CPJunctionGroups groups(junctionCount);
        // The junctions that each link joins, by the order they were met.
        for (const CPGraphCompletion::SPLink& l : pending->links)
            groups.join(junctions[l.from - 1].index, junctions[l.to - 1].index);
        const std::size_t network = groups.largest();
        pending->junctionCount = junctionCount;
        SPGeoExtent extent;
        for (const SPGraphJunction& junction : junctions)
            if (junction.met) extent.widen(CPFixedLine::degrees(junction.geo));
        markJunctions(junctions, groups, network, extent, *pending);
        // A graph with links is made while the file's objects are written
        // when it is small, else once they are written and gone.
        if (junctionCount == 0) return (*pending)();
        if (completeBeside(pending, graph)) return S_OK;
        pending->spool();
        context_.model.completeRoadGraph = [pending] { return (*pending)(); };
        return S_OK;
    }

    /// The most links of a graph completed beside the writing of the objects: some megabytes beside them, where
    /// a country's graph would raise the build's peak.
    static constexpr std::size_t kLinksCompletedBeside = 1u << 16;

    // A small network's graph is completed on a thread of its own while the
    // file's objects are written, into a graph and a report of its own; the
    // writer, when it asks for the graph, waits for the thread and takes that
    // graph in place of the model's empty one. False, with nothing started,
    // where the network is large or no thread is spare.
    bool completeBeside(const std::shared_ptr<CPGraphCompletion>& pending, manager::CPRoadGraphW& modelGraph) {
        if (pending->links.size() > kLinksCompletedBeside || base::workerCount() < 2) return false;
        auto parcel = std::make_shared<std::unique_ptr<manager::CPRoadGraphParcel>>(
            std::make_unique<manager::CPRoadGraphParcel>(modelGraph.volumeId));
        auto part = std::make_shared<SPBuildReport>();
        pending->retarget((*parcel)->graph, *part);
        std::shared_future<HRESULT> done;
        try {
            done = std::async(std::launch::async, [pending, parcel, part] { return (*pending)(); }).share();
        } catch (const std::system_error&) {
            pending->retarget(modelGraph, report_);
            return false;
        }
        context_.model.completeRoadGraph = [&model = context_.model, &report = report_, parcel, part, done] {
            const HRESULT hr = done.get();
            for (const auto& [kind, n] : part->written) report.written[kind] += n;
            for (const auto& [why, n] : part->skipped) report.skipped[why] += n;
            if (!part->error.empty()) report.error = part->error;
            if (base::succeeded(hr)) model.roadGraph = std::move(*parcel);
            return hr;
        };
        return true;
    }

    const manager::CPMapObjectContext& context_;

    SPRoadNetwork& network_;
    SPBuildReport& report_;
    CPTally roadsWritten_{report_.written, "road"};
    /// Each routing-level road goes into the file as soon as it is complete, its points packed: a country's
    /// routing roads held until every way is cut would stand beside the pieces with all their points.
    CPTally routingRoadsWritten_{report_.written, "routing-level road"};
    std::set<std::uint32_t> settlements_;
    /// The elements of every named street, once asked for, and metres in a map unit, from the first piece long
    /// enough to tell (1 when none is).
    std::unique_ptr<CPElementGrid> namedGrid_;
    double unitMetres_ = 0;
    bool unitMetresFound_ = false;
    /// The boxes of the named streets' elements, while house numbers are bound to them.
    std::vector<SPUnitBox> boxes_;
    // Source ids of the network's objects, above those of the points.
    std::uint32_t nextId_ = 0x00800000u;
    std::vector<SPElement> elements_;
    /// The points of each piece, by the index of the piece, while house numbers are bound.
    std::vector<SPElementPoints> elementPoints_;
    /// The ends of each routed piece, in the order of the pieces, until the graph's links are made.
    CPRecordSpool<SPPieceEnds> pieceEnds_;
    /// The points of every piece of a named street, one piece after another, while house numbers are bound;
    /// the other pieces have none there once their way is cut.
    std::vector<base::SPIntPoint> piecePoints_;
    /// The classes of the ways, by the ways' indexes, once they are cut.
    std::vector<SPWayClass> wayClasses_;
    /// The pieces that are links of the graph, in their order, and the
    /// pieces of the links that only-allowed turns ask of, by their links.
    std::vector<std::uint32_t> graphElements_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> leaving_;
    std::unordered_map<std::u16string, std::vector<std::size_t>> streetElements_;
    /// The elements of each street of many that house numbers name, in cells.
    std::vector<std::unique_ptr<CPElementGrid>> streetGrids_;
    /// The elements and the grid of the street of each text of the house
    /// numbers that names one, by the text's number, while they are bound.
    std::vector<const std::vector<std::size_t>*> streetOfText_;
    std::vector<const CPElementGrid*> gridOfText_;
    /// The town (its settlement, 0 for none) of each way, by the way's index, and of each text of the house
    /// numbers, by the text's number, while the house numbers are bound.
    std::vector<std::uint32_t> wayTowns_;
    std::vector<std::uint32_t> textTowns_;
    RoadNames names_;
    std::map<std::u16string, std::unique_ptr<manager::CPRouteNumberW>> numbers_;
    std::vector<std::unique_ptr<manager::CPRoadAggregateW>> aggregates_;
    /// The way being cut, its settlement, and its name and route numbers once asked for.
    const SPRoadWay* cutting_ = nullptr;
    std::uint32_t cuttingSettlement_ = 0;
    manager::CPRoadNameW* wayName_ = nullptr;
    /// The pieces of the street of the way being cut, once one is kept.
    std::vector<std::size_t>* wayStreet_ = nullptr;
    std::vector<manager::CPRouteNumberW*> wayNumbers_;
    /// The house numbers of a street in one town, by the street's and the town's names: a street name of
    /// many towns would otherwise stand in every region of the map between them.
    CPKeyedObjects<std::u16string, std::u16string, manager::CPAddressPointNameW> addressNames_;
    std::vector<std::unique_ptr<manager::CPAddressPointNameW>> fullAddressNames_;  // lists as long as a name holds
    CPNodeSets nodeSets_;
    CPNodeNumbers nodeIds_;
    /// The house numbers, from the cutting of the ways until they are bound.
    CPAddressBook addresses_;
};

}  // namespace

double metresBetween(const SPGeoPoint& a, const SPGeoPoint& b) {
    constexpr double k = std::numbers::pi / 180.0;
    const double x = (b.lon - a.lon) * k * std::cos((a.lat + b.lat) * 0.5 * k);
    const double y = (b.lat - a.lat) * k;
    return std::sqrt(x * x + y * y) * kEarthRadius;
}

std::uint16_t routingCodeOf(const SPRoadWay& way) {
    return static_cast<std::uint16_t>(way.code + kRoutingRoadCodeOffset);
}

std::uint16_t aggregateCodeOf(const SPRoadWay& way) {
    return static_cast<std::uint16_t>(way.code + kClassAggregateCodeOffset);
}

std::uint16_t storedCodeOf(const SPRoadWay& way) {
    return way.brunnel ? static_cast<std::uint16_t>(way.code + manager::kBrunnelCodeOffset) : way.code;
}

int levelClassOf(std::uint16_t code) {
    switch (code) {
    case 1001:
    case 1002:
        return 0;
    case 1003:
    case 1004:
        return 1;
    case 1005:
    case 1006:
        return 2;
    case 1007:
    case 1008:
        return 3;
    case 1009:
    case 1010:
        return 4;
    case 1011:
    case 1012:
    case 1017:
    case 1022:
        return 5;
    default:
        return kLeastLevel;
    }
}

int graphLevelOf(std::uint16_t code, int topLevel) {
    const int level = levelClassOf(code);
    return level <= topLevel ? 0 : level;
}

HRESULT addRoadNetwork(const manager::CPMapObjectContext& context, SPRoadNetwork& network, SPBuildReport& report) {
    return CPNetworkBuilder(context, network, report).build();
}

}  // namespace mapbuild
