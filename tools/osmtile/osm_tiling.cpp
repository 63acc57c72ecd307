#include "osm_tiling.h"

#include <osmium/builder/osm_object_builder.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/io/any_output.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace osmtile {

namespace {

using Id = osmium::object_id_type;

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
/// The output buffer is handed to the writer once it holds this much.
constexpr std::size_t kFlushBytes = 8u << 20;
/// How far into the input, as a share of its width or height, a node may lie
/// from an edge to be taken for a join there.
constexpr double kEdgeBand = 0.25;
/// The classes of car roads, from the highest: a join runs between roads of
/// the highest class that reaches both edges, and carries that class, so
/// that a route over long distances, which keeps to the main roads, takes it.
struct SPRoadClass {
    const char* highway;
    int rank;
};
constexpr SPRoadClass kRoadClasses[] = {{"motorway", 1},       {"trunk", 1},        {"trunk_link", 1},
                                        {"primary", 2},        {"primary_link", 2}, {"secondary", 3},
                                        {"secondary_link", 3}, {"tertiary", 4},     {"tertiary_link", 4},
                                        {"unclassified", 5},   {"residential", 5},  {"living_street", 5}};
constexpr const char* kJoinClasses[] = {nullptr, "trunk", "primary", "secondary", "tertiary", "unclassified"};
constexpr int kLowestRank = 5;

bool isSettlement(const char* place) {
    static constexpr const char* kinds[] = {"city",   "town",    "village",      "hamlet", "isolated_dwelling",
                                            "suburb", "quarter", "neighbourhood"};
    return place &&
           std::any_of(std::begin(kinds), std::end(kinds), [&](const char* k) { return !std::strcmp(k, place); });
}

bool isYes(const char* v) { return v && (!std::strcmp(v, "yes") || !std::strcmp(v, "true") || !std::strcmp(v, "1")); }

/// The rank of a road's class when cars drive it both ways, so that a join
/// onto it leads on in either direction; 0 for any other way.
int twoWayCarRoadRank(const osmium::Way& w) {
    const osmium::TagList& tags = w.tags();
    const char* highway = tags["highway"];
    const auto road = std::find_if(std::begin(kRoadClasses), std::end(kRoadClasses),
                                   [&](const SPRoadClass& c) { return highway && !std::strcmp(c.highway, highway); });
    if (road == std::end(kRoadClasses)) return 0;
    const char* oneway = tags["oneway"];
    if (isYes(oneway) || (oneway && !std::strcmp(oneway, "-1"))) return 0;
    if (tags.has_tag("junction", "roundabout") || !std::strcmp(highway, "motorway")) return 0;
    for (const char* a : {tags["access"], tags["motor_vehicle"]})
        if (a && (!std::strcmp(a, "no") || !std::strcmp(a, "private"))) return 0;
    return road->rank;
}

/// The rank of an id among the sorted ids of its kind; kNone when absent.
std::size_t rankOf(const std::vector<Id>& ids, Id id) {
    const auto it = std::lower_bound(ids.begin(), ids.end(), id);
    return it != ids.end() && *it == id ? static_cast<std::size_t>(it - ids.begin()) : kNone;
}

/// New ids: of tile `tile` (from 0), the objects of the input in the order
/// of their ids. A reference to an object that the input lacks keeps
/// pointing at nothing, at an id above every object of the tiling.
class CPRenumbering {
public:
    CPRenumbering(const std::vector<Id>& ids, std::size_t tiles) : ids_(ids), tiles_(tiles) {
        for (const Id id : ids) widest_ = std::max<Id>(widest_, id < 0 ? -id : id);
    }
    Id operator()(Id id, std::size_t tile) const {
        const std::size_t rank = rankOf(ids_, id);
        const auto count = static_cast<Id>(ids_.size());
        if (rank != kNone) return static_cast<Id>(tile) * count + static_cast<Id>(rank) + 1;
        return static_cast<Id>(tiles_) * count + static_cast<Id>(tile) * (widest_ + 1) + (id < 0 ? -id : id) + 1;
    }
    /// The first id after every object of the tiling.
    Id end() const { return static_cast<Id>(tiles_ * ids_.size()) + 1; }

private:
    const std::vector<Id>& ids_;
    std::size_t tiles_;
    Id widest_ = 0;
};

/// A disjoint-set forest over node ranks.
class CPComponents {
public:
    explicit CPComponents(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), std::size_t{0}); }
    std::size_t root(std::size_t i) {
        while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    void join(std::size_t a, std::size_t b) { parent_[root(a)] = root(b); }

private:
    std::vector<std::size_t> parent_;
};

/// The nearest pair of a node near one edge of the network and a node near
/// its opposite edge, that one shifted by the input's width (eastward) or
/// height (northward). The input's extent may reach far beyond its roads
/// (the members of a boundary), so the edges are those of the nodes given.
std::optional<SPJoin> nearestPair(const std::vector<std::size_t>& nodes, const SPSource& source,
                                  const std::vector<osmium::Location>& at, bool eastward) {
    if (nodes.empty()) return std::nullopt;
    osmium::Box box;
    for (const std::size_t n : nodes) box.extend(at[n]);
    const double width = box.top_right().lon() - box.bottom_left().lon();
    const double height = box.top_right().lat() - box.bottom_left().lat();
    std::vector<std::size_t> near, far;  // near the edge we leave by, near the one we arrive at
    for (const std::size_t n : nodes) {
        const osmium::Location l = at[n];
        if (eastward) {
            if (l.lon() >= box.top_right().lon() - kEdgeBand * width) near.push_back(n);
            if (l.lon() <= box.bottom_left().lon() + kEdgeBand * width) far.push_back(n);
        } else {
            if (l.lat() >= box.top_right().lat() - kEdgeBand * height) near.push_back(n);
            if (l.lat() <= box.bottom_left().lat() + kEdgeBand * height) far.push_back(n);
        }
    }
    const osmium::Box& whole = source.extent;
    const double dx = eastward ? whole.top_right().lon() - whole.bottom_left().lon() : 0;
    const double dy = eastward ? 0 : whole.top_right().lat() - whole.bottom_left().lat();
    const double metric = std::cos((box.bottom_left().lat() + box.top_right().lat()) / 2 * M_PI / 180);
    if (near.empty() || far.empty()) return std::nullopt;
    double best = std::numeric_limits<double>::max();
    SPJoin join;
    for (const std::size_t a : near)
        for (const std::size_t b : far) {
            const double x = (at[b].lon() + dx - at[a].lon()) * metric, y = at[b].lat() + dy - at[a].lat();
            if (const double d = x * x + y * y; d < best) {
                best = d;
                join = {source.nodeIds[a], source.nodeIds[b], at[a], at[b]};
            }
        }
    return join;
}

/// Tags as they stand, a settlement's name with the tile's number appended,
/// and so the towns that addresses name.
void copyTags(osmium::builder::Builder& parent, const osmium::TagList& tags, std::size_t tileNumber,
              SPTilingReport& report) {
    const bool settlement = isSettlement(tags["place"]);
    const std::string suffix = " " + std::to_string(tileNumber);
    osmium::builder::TagListBuilder out(parent);
    for (const osmium::Tag& t : tags) {
        if (settlement && !std::strcmp(t.key(), "name")) {
            out.add_tag("name", t.value() + suffix);
            ++report.settlements;
        } else if (!std::strcmp(t.key(), "addr:city") || !std::strcmp(t.key(), "addr:place")) {
            out.add_tag(t.key(), t.value() + suffix);
        } else {
            out.add_tag(t);
        }
    }
}

/// Hands the buffer to the writer once it is full enough.
void flushWhenFull(osmium::memory::Buffer& buffer, osmium::io::Writer& writer, bool force = false) {
    if (!force && buffer.committed() < kFlushBytes) return;
    writer(std::move(buffer));
    buffer = osmium::memory::Buffer(2 * kFlushBytes, osmium::memory::Buffer::auto_grow::yes);
}

}  // namespace

SPSource readSource(const std::string& path) {
    SPSource source;
    osmium::io::Reader reader(path, osmium::osm_entity_bits::nwr, osmium::io::read_meta::no);
    while (osmium::memory::Buffer buffer = reader.read()) {
        for (const osmium::OSMObject& o : buffer.select<osmium::OSMObject>()) {
            switch (o.type()) {
            case osmium::item_type::node: {
                source.nodeIds.push_back(o.id());
                const osmium::Location l = static_cast<const osmium::Node&>(o).location();
                if (l.valid()) source.extent.extend(l);
                break;
            }
            case osmium::item_type::way:
                source.wayIds.push_back(o.id());
                break;
            case osmium::item_type::relation:
                source.relationIds.push_back(o.id());
                break;
            default:
                break;
            }
        }
        source.buffers.push_back(std::move(buffer));
    }
    reader.close();
    for (auto* ids : {&source.nodeIds, &source.wayIds, &source.relationIds}) {
        std::sort(ids->begin(), ids->end());
        if (std::adjacent_find(ids->begin(), ids->end()) != ids->end())
            throw std::runtime_error("the input holds two objects of one kind with the same id");
    }
    return source;
}

namespace {

/// The nodes of the largest network of two-way car roads of the rank or higher.
std::vector<std::size_t> largestNetwork(const SPSource& source, const std::vector<osmium::Location>& at, int rank) {
    CPComponents components(at.size());
    std::vector<bool> onRoad(at.size(), false);
    for (const osmium::memory::Buffer& b : source.buffers)
        for (const osmium::Way& w : b.select<osmium::Way>()) {
            const int r = twoWayCarRoadRank(w);
            if (!r || r > rank) continue;
            std::size_t previous = kNone;
            for (const osmium::NodeRef& ref : w.nodes()) {
                const std::size_t n = rankOf(source.nodeIds, ref.ref());
                if (n == kNone || !at[n].valid()) continue;
                onRoad[n] = true;
                if (previous != kNone) components.join(previous, n);
                previous = n;
            }
        }
    std::vector<std::size_t> size(at.size(), 0);
    std::size_t largest = kNone;
    for (std::size_t n = 0; n < at.size(); ++n) {
        if (!onRoad[n]) continue;
        const std::size_t r = components.root(n);
        if (largest == kNone || ++size[r] > size[largest]) largest = r;
    }
    std::vector<std::size_t> nodes;
    for (std::size_t n = 0; n < at.size(); ++n)
        if (onRoad[n] && components.root(n) == largest) nodes.push_back(n);
    return nodes;
}

}  // namespace

SPJoins findJoins(const SPSource& source) {
    // A node with a barrier (a bollard, a gate) may close the way on: no join starts there.
    std::vector<osmium::Location> at(source.nodeIds.size());
    std::vector<bool> barred(at.size(), false);
    for (const osmium::memory::Buffer& b : source.buffers)
        for (const osmium::Node& n : b.select<osmium::Node>()) {
            const std::size_t rank = rankOf(source.nodeIds, n.id());
            at[rank] = n.location();
            barred[rank] = n.tags().has_key("barrier");
        }
    // The highest class whose one network reaches all four edges, so that a
    // route crossing a tile, straight on or round a corner, stays on it.
    SPJoins joins;
    for (int rank = 1; rank <= kLowestRank && !joins.valid; ++rank) {
        std::vector<std::size_t> nodes = largestNetwork(source, at, rank);
        std::erase_if(nodes, [&](std::size_t n) { return barred[n]; });
        const std::optional<SPJoin> east = nearestPair(nodes, source, at, true);
        const std::optional<SPJoin> north = nearestPair(nodes, source, at, false);
        if (!east || !north) continue;
        joins.east = *east;
        joins.north = *north;
        joins.east.highway = joins.north.highway = kJoinClasses[rank];
        joins.valid = true;
    }
    return joins;
}

SPTilingReport writeTiling(const SPSource& source, const SPJoins& joins, int grid, const std::string& output) {
    if (!source.extent.valid()) throw std::runtime_error("the input has no node with a location");
    const std::size_t n = static_cast<std::size_t>(grid), tiles = n * n;
    const osmium::Location origin = source.extent.bottom_left();
    const std::int64_t width = source.extent.top_right().x() - origin.x();
    const std::int64_t height = source.extent.top_right().y() - origin.y();
    const osmium::Location last(static_cast<std::int32_t>(source.extent.top_right().x() + (grid - 1) * width),
                                static_cast<std::int32_t>(source.extent.top_right().y() + (grid - 1) * height));
    if (origin.x() + grid * width > 180 * osmium::detail::coordinate_precision ||
        origin.y() + grid * height > 90 * osmium::detail::coordinate_precision)
        throw std::runtime_error("the tiling would reach beyond 180 degrees east or 90 degrees north");
    const auto shifted = [&](osmium::Location l, std::size_t tile) {
        return osmium::Location(static_cast<std::int32_t>(l.x() + static_cast<std::int64_t>(tile % n) * width),
                                static_cast<std::int32_t>(l.y() + static_cast<std::int64_t>(tile / n) * height));
    };
    const CPRenumbering nodeId(source.nodeIds, tiles), wayId(source.wayIds, tiles),
        relationId(source.relationIds, tiles);

    osmium::io::Header header;
    header.set("generator", "osmtile");
    header.add_box(osmium::Box(origin, last));
    osmium::io::Writer writer(output, header, osmium::io::overwrite::allow);
    osmium::memory::Buffer buffer(2 * kFlushBytes, osmium::memory::Buffer::auto_grow::yes);
    SPTilingReport report;

    for (std::size_t tile = 0; tile < tiles; ++tile)
        for (const osmium::memory::Buffer& b : source.buffers)
            for (const osmium::Node& node : b.select<osmium::Node>()) {
                {
                    osmium::builder::NodeBuilder out(buffer);
                    out.set_id(nodeId(node.id(), tile));
                    if (node.location().valid()) out.set_location(shifted(node.location(), tile));
                    copyTags(out, node.tags(), tile + 1, report);
                }
                buffer.commit();
                ++report.nodes;
                flushWhenFull(buffer, writer);
            }
    for (std::size_t tile = 0; tile < tiles; ++tile)
        for (const osmium::memory::Buffer& b : source.buffers)
            for (const osmium::Way& way : b.select<osmium::Way>()) {
                {
                    osmium::builder::WayBuilder out(buffer);
                    out.set_id(wayId(way.id(), tile));
                    {
                        osmium::builder::WayNodeListBuilder refs(out);
                        for (const osmium::NodeRef& r : way.nodes()) refs.add_node_ref(nodeId(r.ref(), tile));
                    }
                    copyTags(out, way.tags(), tile + 1, report);
                }
                buffer.commit();
                ++report.ways;
                flushWhenFull(buffer, writer);
            }
    // The joins: from each tile to the one east of it, then to the one north.
    Id nextWay = wayId.end();
    const auto join = [&](const SPJoin& j, std::size_t from, std::size_t to) {
        {
            osmium::builder::WayBuilder out(buffer);
            out.set_id(nextWay++);
            {
                osmium::builder::WayNodeListBuilder refs(out);
                refs.add_node_ref(nodeId(j.from, from));
                refs.add_node_ref(nodeId(j.to, to));
            }
            osmium::builder::TagListBuilder tags(out);
            tags.add_tag("highway", j.highway);
        }
        buffer.commit();
        ++report.ways;
        ++report.joins;
    };
    for (std::size_t tile = 0; joins.valid && tile < tiles; ++tile) {
        if (tile % n + 1 < n) join(joins.east, tile, tile + 1);
        if (tile / n + 1 < n) join(joins.north, tile, tile + n);
    }
    for (std::size_t tile = 0; tile < tiles; ++tile)
        for (const osmium::memory::Buffer& b : source.buffers)
            for (const osmium::Relation& relation : b.select<osmium::Relation>()) {
                {
                    osmium::builder::RelationBuilder out(buffer);
                    out.set_id(relationId(relation.id(), tile));
                    {
                        osmium::builder::RelationMemberListBuilder members(out);
                        for (const osmium::RelationMember& m : relation.members()) {
                            const CPRenumbering& ids = m.type() == osmium::item_type::node  ? nodeId
                                                       : m.type() == osmium::item_type::way ? wayId
                                                                                            : relationId;
                            members.add_member(m.type(), ids(m.ref(), tile), m.role());
                        }
                    }
                    copyTags(out, relation.tags(), tile + 1, report);
                }
                buffer.commit();
                ++report.relations;
                flushWhenFull(buffer, writer);
            }
    flushWhenFull(buffer, writer, true);
    writer.close();
    return report;
}

}  // namespace osmtile
