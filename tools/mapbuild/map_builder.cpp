#include "map_builder.h"

#include "area_assembly.h"
#include "base/coords/coord_converter.h"
#include "base/memory/block_memory.h"
#include "base/parallel.h"
#include "base/text/cp_string.h"
#include "buffer_relay.h"
#include "data/cache_manager.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/preload_list.h"
#include "data/road_graph.h"
#include "data_set_swap.h"
#include "manager/writers/admin_unit_w.h"
#include "manager/writers/kvdf_file.h"
#include "manager/writers/objects_w.h"
#include "manager/writers/poi_set.h"
#include "manager/writers/qsi_generator.h"
#include "manager/writers/road_graph_file_w.h"
#include "manager/writers/road_w.h"
#include "manager/writers/shape_w.h"
#include "map_sets.h"
#include "map_text.h"
#include "node_location_index.h"
#include "object_spool.h"
#include "place_finder.h"
#include "platform/os/error.h"
#include "platform/os/path.h"
#include "postcode_list.h"
#include "region_clip.h"
#include "relation_pass.h"
#include "ring_index.h"
#include "road_network.h"
#include "settlement_filing.h"
#include "shape_store.h"
#include "tag_table.h"

#include <osmium/area/assembler.hpp>
#include <osmium/handler.hpp>
#include <osmium/handler/node_locations_for_ways.hpp>
#include <osmium/io/any_input.hpp>
#include <osmium/io/detail/pbf.hpp>
#include <osmium/io/detail/xml_input_format.hpp>
#include <osmium/osm/object_comparisons.hpp>
#include <osmium/relations/relations_manager.hpp>
#include <osmium/tags/tags_filter.hpp>
#include <osmium/visitor.hpp>
#include <protozero/exception.hpp>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mapbuild {

namespace fs = std::filesystem;
using base::E_FAIL;
using base::HRESULT;
using base::S_OK;

namespace {

// The system's words for why a file could not be written, as ": No space left
// on device", so that a user whose disk filled is told so; empty when the code
// carries no cause of the system's.
std::string hostCause(int error) {
    return error ? ": " + std::error_code(error, std::generic_category()).message() : std::string();
}
std::string writeCause(HRESULT hr) { return hostCause(platform::hostErrno(base::win32Of(hr))); }
// The programs' data access writes the descriptors of what it reads beside
// it: a failure that carries the system's cause (a full disk) is one of that
// writing, named `writing`; any other is `otherwise`.
std::string failureOfReadBack(HRESULT hr, const std::string& writing, const std::string& otherwise) {
    const std::string cause = writeCause(hr);
    return cause.empty() ? otherwise : writing + cause;
}

// A small file written whole: 0, or the errno of the first failing step.
int writeWholeFile(const fs::path& path, const char* bytes, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return errno ? errno : EIO;
    const bool ok = std::fwrite(bytes, 1, size, f) == size;
    int error = ok ? 0 : (errno ? errno : ENOSPC);
    errno = 0;
    if (std::fclose(f) != 0 && !error) error = errno ? errno : EIO;
    return error;
}

/// From this size of input on (some four million nodes) the positions of its
/// nodes are kept in a file while its ways are read, not in memory.
constexpr std::uintmax_t kFiledPositionsFrom = 32u << 20;
// The bytes of a PBF input that hold at least a set's share of objects in
// the data seen: far more than its objects take, which is about 28 bytes each
// in an ordinary country's data.
constexpr std::size_t kInputBytesOfASet = 40;

// The reader keeps up to twenty blocks of the file read ahead of the
// builder, and as many decoded. The collector is the reading's slowest step,
// so blocks decoded far ahead of it only wait: at the end of a country's
// ways, where the blocks of relations (each several times the size of a
// block of ways once decoded) come all at once, as many blocks as the
// machine has threads made some 90 MB of the reading's peak. Four blocks
// ahead keep the collector as busy; sizes that the user set for the queues
// are left as they are.
constexpr const char* kBlocksAhead = "4";

void boundReadingQueues() {
    // Where the setting cannot be made, the reader keeps its own sizes and reads all the same.
    for (const char* queue : {"OSMIUM_MAX_INPUT_QUEUE_SIZE", "OSMIUM_MAX_OSMDATA_QUEUE_SIZE"})
        (void)setenv(queue, kBlocksAhead, 0);
}

/// The country id of Poland in the kernel's country table.
constexpr std::uint32_t kCountryPoland = 1;
constexpr std::uint32_t kMapVolume = 1;

constexpr std::size_t kMaxHouseNumberLength = 12;
constexpr int kMaxSpeed = 250;  // km/h; anything above is taken as a mistake

// The codes that an object's tags give, every kind at once.
CPTagClassifier classes(const osmium::TagList& tags) {
    CPTagClassifier c;
    for (const osmium::Tag& t : tags) c.tag(t.key(), t.value());
    return c;
}

// The tags of a node or way, their keys and values measured once: such an
// object is asked for a dozen keys, and every question put to the tag list
// itself measures each of its strings again on its way to the key.
class CPTagValues {
public:
    explicit CPTagValues(const osmium::TagList& tags) : tags_(tags) {
        for (const osmium::Tag& t : tags) {
            if (count_ == kMaxTags) {
                more_ = true;
                break;
            }
            // The value stands right after the key's closing zero, where the
            // tag's own accessor finds it by measuring the key once more.
            const std::string_view key(t.key());
            entries_[count_++] = {key.data(), key.size(), key.data() + key.size() + 1};
        }
    }

    /// The value of the first tag of the key; null for none.
    const char* operator[](std::string_view key) const {
        for (std::size_t i = 0; i < count_; ++i)
            if (entries_[i].keyLength == key.size() && std::memcmp(entries_[i].key, key.data(), key.size()) == 0)
                return entries_[i].value;
        if (!more_) return nullptr;
        std::size_t index = 0;
        for (const osmium::Tag& t : tags_)
            if (index++ >= kMaxTags && key == t.key()) return t.value();
        return nullptr;
    }
    bool has(std::string_view key, std::string_view value) const {
        const char* v = (*this)[key];
        return v && value == v;
    }
    /// The codes that the tags give, every kind at once.
    CPTagClassifier classes() const {
        if (more_) return mapbuild::classes(tags_);
        CPTagClassifier c;
        for (std::size_t i = 0; i < count_; ++i)
            c.tag(std::string_view(entries_[i].key, entries_[i].keyLength), entries_[i].value);
        return c;
    }

private:
    // Left unset past `count_`: the array is filled for every tagged object.
    struct SPTag {
        const char* key;
        std::size_t keyLength;
        const char* value;
    };
    static constexpr std::size_t kMaxTags = 64;
    const osmium::TagList& tags_;
    std::array<SPTag, kMaxTags> entries_;
    std::size_t count_ = 0;
    bool more_ = false;  // tags past the first kMaxTags, looked up in the list
};

bool isYes(const char* v) { return v && (!std::strcmp(v, "yes") || !std::strcmp(v, "true") || !std::strcmp(v, "1")); }

// The speed limit in km/h; 0 when absent, -1 when absurd.
int parseSpeed(const char* v) {
    if (!v || !*v) return 0;
    int value = 0;
    const char* end = v + std::strlen(v);
    const auto [p, ec] = std::from_chars(v, end, value);
    if (ec != std::errc() || p == v) return !std::strcmp(v, "walk") ? 5 : -1;
    std::string_view unit(p, static_cast<std::size_t>(end - p));
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    if (unit == "mph")
        value = static_cast<int>(std::lround(value * 1.609344));
    else if (!unit.empty() && unit != "km/h" && unit != "kmh")
        return -1;
    return value <= 0 || value > kMaxSpeed ? -1 : value;
}

// A house number worth keeping: short, starting with a digit.
bool plausibleHouseNumber(const char* v) {
    const std::size_t n = std::strlen(v);
    return n > 0 && n <= kMaxHouseNumberLength && v[0] >= '0' && v[0] <= '9';
}

// The direction a road may be driven in: 1 along its nodes only, -1
// against them only, 0 both ways. A roundabout is one-way unless tagged
// otherwise.
int directionOf(const CPTagValues& tags, bool roundabout) {
    const char* oneway = tags["oneway"];
    if (oneway && (!std::strcmp(oneway, "-1") || !std::strcmp(oneway, "reverse"))) return -1;
    if (isYes(oneway)) return 1;
    if (oneway && !std::strcmp(oneway, "no")) return 0;
    return roundabout ? 1 : 0;
}

// Who may use a road: paths by their class, closed roads by their access tags.

// The values of a list tag ("E43;13"), trimmed, without empty ones.
std::vector<std::string> splitList(std::string_view value) {
    std::vector<std::string> out;
    while (!value.empty()) {
        const std::size_t end = std::min(value.find(';'), value.size());
        std::string_view part = value.substr(0, end);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        if (!part.empty()) out.emplace_back(part);
        value.remove_prefix(std::min(end + 1, value.size()));
    }
    return out;
}

struct SPPoint {
    std::u16string name, city;
    std::uint16_t code;
    double lon, lat;
};

// What the data file stores of a drawn line and an area.
struct SPLineShape {
    std::uint16_t code;
    SPGeoLine points;
};
struct SPAreaShape {
    std::uint16_t code;
    /// A closed way's, whose outline is yet to be checked (CPCollector::checkWayOutlines).
    bool fromWay;
    /// The outline, then its holes: `count` rings of the collector's ring list from `first`.
    std::uint32_t first, count;
};
struct SPUnitShape {
    std::uint16_t code;
    int adminLevel;  // as OpenStreetMap counts: lower is larger
    std::u16string name;
    /// Every outline, each followed by its holes, the largest outline first;
    /// a point lies in the unit when it lies within an odd number of rings.
    std::vector<SPGeoLine> rings;
    SPGeoExtent box;    // of the rings
    CPRingIndex sides;  // of the rings, made before the unit is asked of points
    double area = 0;    // of the largest outline, in square degrees
};

// Twice the signed area of a ring in square degrees.
double ringArea(const SPGeoLine& ring) {
    double a = 0;
    for (std::size_t i = 1; i < ring.size(); ++i) a += ring[i - 1].lon * ring[i].lat - ring[i].lon * ring[i - 1].lat;
    return a;
}

bool unitContains(const SPUnitShape& unit, const SPGeoPoint& p) {
    return unit.box.holds(p) && unit.sides.contains(unit.rings, p);
}

/// The index of the smallest unit that holds a point; -1 for none.
int smallestUnitHolding(const std::vector<SPUnitShape>& units, const SPGeoPoint& p) {
    int best = -1;
    for (std::size_t i = 0; i < units.size(); ++i)
        if (unitContains(units[i], p) && (best < 0 || units[i].area < units[static_cast<std::size_t>(best)].area))
            best = static_cast<int>(i);
    return best;
}

/// A country's boundary: its system id and every ring of it.
struct SPCountryShape {
    std::uint32_t id = 0;
    std::vector<SPGeoLine> rings;
    SPGeoExtent box;    // of the rings
    CPRingIndex sides;  // of the rings, made before the shape is asked of points

    bool contains(const SPGeoPoint& p) const { return box.holds(p) && sides.contains(rings, p); }
};

/// Of a country's roads, this many at most are asked whether they lie inside
/// each country boundary of the data, spread evenly over the roads read.
constexpr std::size_t kCountrySampleRoads = 4096;

SPGeoLine geoLine(const osmium::NodeRefList& nodes) {
    SPGeoLine line;
    line.reserve(nodes.size());
    for (const osmium::NodeRef& r : nodes) line.push_back({r.location().lon(), r.location().lat()});
    return line;
}

// The segment type of a road class (0 the highest), and whether cars are
// routed along it: the classes of the tag table in their order, a link
// sharing its road's type.
// The road record's attribute byte: the road class as its segment type, and
// whether it takes part in routing.
std::uint8_t roadAttributes(const SPRoadClass& road) {
    return static_cast<std::uint8_t>(road.roadClass | (road.routable ? manager::kRoadRoutable : 0));
}

/// Outlines of this many sides at most have every pair of sides tried.
constexpr std::size_t kFewSides = 32;

// Whether two sides of a closed outline (last point = first) cross or touch
// away from the corner they share. A long outline has its sides sorted by
// their west ends, so that each is tried only against the sides whose
// longitudes overlap its own; the same pairs are tried either way.
bool crossesItself(std::span<const SPGeoPoint> ring) {
    const auto side = [](const SPGeoPoint& a, const SPGeoPoint& b, const SPGeoPoint& c) {
        const double v = (b.lon - a.lon) * (c.lat - a.lat) - (b.lat - a.lat) * (c.lon - a.lon);
        return (v > 0) - (v < 0);
    };
    const std::size_t sides = ring.size() - 1;
    // Sides i < j that are not neighbours, and whose boxes meet, cross when
    // each separates the other's ends.
    const auto cross = [&](std::size_t i, std::size_t j) {
        if (j < i + 2 || (i == 0 && j == sides - 1)) return false;  // neighbours, or the two at the closing corner
        const SPGeoPoint &a = ring[i], &b = ring[i + 1], &c = ring[j], &d = ring[j + 1];
        if (std::max(c.lat, d.lat) < std::min(a.lat, b.lat) || std::min(c.lat, d.lat) > std::max(a.lat, b.lat))
            return false;
        return side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0;
    };
    const auto west = [&](std::size_t i) { return std::min(ring[i].lon, ring[i + 1].lon); };
    const auto east = [&](std::size_t i) { return std::max(ring[i].lon, ring[i + 1].lon); };
    if (sides <= kFewSides) {
        // Each side's reach in longitude, measured once for all its pairs.
        std::array<double, kFewSides> wests, easts;
        for (std::size_t i = 0; i < sides; ++i) wests[i] = west(i), easts[i] = east(i);
        for (std::size_t i = 0; i < sides; ++i)
            for (std::size_t j = i + 2; j < sides; ++j)
                if (easts[j] >= wests[i] && wests[j] <= easts[i] && cross(i, j)) return true;
        return false;
    }
    std::vector<std::size_t> order(sides);
    for (std::size_t i = 0; i < sides; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return west(x) < west(y); });
    for (std::size_t k = 0; k < sides; ++k) {
        const double reach = east(order[k]);
        for (std::size_t m = k + 1; m < sides && west(order[m]) <= reach; ++m)
            if (cross(std::min(order[k], order[m]), std::max(order[k], order[m]))) return true;
    }
    return false;
}

/// The road ways read so far by their ids, for the turn restrictions that
/// name them: in the order read, which is the order of OpenStreetMap's ids
/// (negative ones first): the reader stops at a way out of that order.
class CPRoadIndex {
public:
    void add(osmium::object_id_type id, std::size_t way) { entries_.emplace_back(id, way); }

    /// The index of the first road way of an id that `accept` takes, if one
    /// was read. A way cut where its nodes are missing is several road ways
    /// of one id, in their order along it.
    template <class Accept>
    std::optional<std::size_t> find(osmium::object_id_type id, Accept accept) const {
        auto at = std::lower_bound(
            entries_.begin(), entries_.end(), id,
            [](const auto& entry, osmium::object_id_type key) { return osmium::id_order{}(entry.first, key); });
        for (; at != entries_.end() && at->first == id; ++at)
            if (accept(at->second)) return at->second;
        return std::nullopt;
    }
    std::optional<std::size_t> find(osmium::object_id_type id) const {
        return find(id, [](std::size_t) { return true; });
    }

    void clear() { decltype(entries_)().swap(entries_); }

private:
    std::vector<std::pair<osmium::object_id_type, std::size_t>> entries_;
};

class CPCollector : public osmium::handler::Handler {
public:
    CPCollector(SPBuildReport& report, CPMapTextEncoder& texts) : report_(report), texts_(texts) {}

    void node(const osmium::Node& n) {
        ++report_.nodes;
        const osmium::TagList& list = n.tags();
        if (list.empty()) return;
        const CPTagValues tags(list);
        const CPTagClassifier c = tags.classes();
        if (!n.location().valid()) {
            if (c.code(FeatureKind::poi) || c.code(FeatureKind::settlement)) skip("node without a valid position");
            return;
        }
        point(tags, c, n.location(), true);
    }

    void way(const osmium::Way& w) {
        ++report_.ways;
        const osmium::TagList& list = w.tags();
        if (list.empty()) return;
        const CPTagValues tags(list);
        const CPTagClassifier c = tags.classes();
        const osmium::WayNodeList& nodes = w.nodes();
        // A road finds its own missing nodes, and keeps the stretches between them.
        if (const std::uint16_t code = c.code(FeatureKind::road)) {
            road(w, tags, code);
            return;
        }
        const bool missing =
            std::any_of(nodes.begin(), nodes.end(), [](const osmium::NodeRef& r) { return !r.location().valid(); });
        if (const std::uint16_t code = c.code(FeatureKind::line)) {
            if (missing || nodes.size() < 2) {
                skip("way referencing missing nodes");
            } else {
                if (owns(nodes.front().location().lon(), nodes.front().location().lat())) {
                    ++found(FeatureKind::line, code);
                    if (counting)
                        ++tally.lines;
                    else
                        lines.push_back({code, geoLine(nodes)});
                }
            }
        }
        if (const std::uint16_t code = c.code(FeatureKind::area); code && !tags.has("area", "no")) {
            if (w.is_closed())
                closedWayArea(nodes, code, missing);
            else if (!c.code(FeatureKind::line))
                skip("area way that is not closed");
        }
        // Points of interest and addresses drawn as outlines stand at their centre.
        if (tags["addr:housenumber"] || c.code(FeatureKind::poi)) {
            if (missing)
                skip("way referencing missing nodes");
            else if (nodes.size() > 0)
                point(tags, c, centreOf(w), false);
        }
        if (const std::uint16_t code = c.code(FeatureKind::settlement); code && w.is_closed())
            placeArea(w, tags, code, missing);
    }

    // Settlements drawn only as areas stand at their area's centre; one with
    // a node of its name keeps the node, and takes as its outline the smallest
    // area of its name that holds the node. An area that neither gives a
    // settlement nor an outline is counted.
    void addPlaceAreas() {
        std::set<std::u16string> named;
        for (const SPPlace& p : places) named.insert(p.name);
        std::vector<bool> used(placeAreas_.size(), false);
        for (SPPlace& node : places) {
            std::size_t best = placeAreas_.size();
            for (std::size_t i = 0; i < placeAreas_.size(); ++i) {
                const SPPlace& a = placeAreas_[i];
                if (a.name != node.name || a.outline.empty() || !ringsContain(a.outline, {node.lon, node.lat}))
                    continue;
                if (best == placeAreas_.size() || a.area < placeAreas_[best].area) best = i;
            }
            if (best == placeAreas_.size()) continue;
            node.outline = placeAreas_[best].outline;
            node.area = placeAreas_[best].area;
            used[best] = true;
        }
        for (std::size_t i = 0; i < placeAreas_.size(); ++i) {
            SPPlace& p = placeAreas_[i];
            if (named.count(p.name)) {
                if (!used[i] && !p.outline.empty()) skip("settlement area that another of its name stands for");
                continue;
            }
            named.insert(p.name);
            if (!owns(p.lon, p.lat)) continue;
            ++report_.found["settlement " + std::to_string(p.code) + " from a place area"];
            places.push_back(std::move(p));
        }
        placeAreas_.clear();
    }

    void relation(const osmium::Relation& r) {
        ++report_.relations;
        const osmium::TagList& tags = r.tags();
        if (tags.empty()) return;
        const CPTagClassifier c = classes(tags);
        // A multipolygon's address or point stands at its area's centre (`area`); any other relation has no place.
        if (!CPAreaAssembly::takes(r)) {
            if (tags["addr:housenumber"]) skip("house number on a relation (not placed)");
            if (c.code(FeatureKind::poi)) skip("point of interest drawn as a relation (not placed)");
        }
        if (!tags.has_tag("type", "restriction")) return;
        const char* kind = tags["restriction"];
        if (!kind) return;
        osmium::object_id_type from = 0, to = 0, via = 0;
        int viaWays = 0;
        for (const osmium::RelationMember& m : r.members()) {
            const std::string_view role = m.role();
            if (role == "from" && m.type() == osmium::item_type::way)
                from = m.ref();
            else if (role == "to" && m.type() == osmium::item_type::way)
                to = m.ref();
            else if (role == "via" && m.type() == osmium::item_type::node)
                via = m.ref();
            else if (role == "via" && m.type() == osmium::item_type::way)
                ++viaWays;
        }
        if (viaWays) {
            skip("turn restriction through a way");
            return;
        }
        const std::string_view rule(kind);
        const bool banned = rule.rfind("no_", 0) == 0, only = rule.rfind("only_", 0) == 0;
        if (!banned && !only) {
            skip("turn restriction of an unknown kind");
            return;
        }
        const std::optional<std::size_t> f = roadIndex_.find(from), t = roadIndex_.find(to);
        if (!from || !to || !via || !f || !t) {
            skip("turn restriction whose roads are missing");
            return;
        }
        auto touches = [&](std::size_t w) {
            const auto& nodes = network.ways[w].nodes;
            return std::find(nodes.begin(), nodes.end(), via) != nodes.end();
        };
        // Of a way cut into stretches, the one through the node.
        const std::optional<std::size_t> fromWay = roadIndex_.find(from, touches), toWay = roadIndex_.find(to, touches);
        if (!fromWay || !toWay) {
            skip("turn restriction whose roads do not meet at its node");
            return;
        }
        ++report_.restrictions;
        ++report_.found[std::string("restriction ") + kind];
        network.restrictions.push_back({*fromWay, *toWay, via, only});
    }

    // Areas of multipolygon and boundary relations; closed ways are areas of
    // their own (closedWayArea).
    void area(const osmium::Area& a) {
        if (a.from_way()) return;
        const CPTagClassifier c = classes(a.tags());
        // Points of interest and addresses drawn as multipolygons stand at the middle of their largest outline.
        if (a.tags()["addr:housenumber"] || c.code(FeatureKind::poi))
            if (const std::optional<osmium::Location> at = centreOfLargestOuter(a))
                point(CPTagValues(a.tags()), c, *at, false);
        if (const std::uint16_t place = c.code(FeatureKind::settlement)) placeMultipolygon(a, place);
        const std::uint16_t code = c.code(FeatureKind::area);
        if (!code) {
            if (c.code(FeatureKind::adminUnit) && a.tags().has_tag("boundary", "administrative")) adminUnit(a, c);
            if (a.tags().has_tag("admin_level", "2") && a.tags().has_tag("boundary", "administrative")) country(a);
            if (a.tags().has_tag("boundary", "postal_code")) postalArea(a);
            return;
        }
        ++found(FeatureKind::area, code);
        for (const osmium::OuterRing& outer : a.outer_rings()) {
            if (outer.empty() || !owns(outer.front().lon(), outer.front().lat())) continue;
            report_.areaHoles +=
                static_cast<std::size_t>(std::distance(a.inner_rings(outer).begin(), a.inner_rings(outer).end()));
            if (counting) {
                ++tally.areas;
                continue;
            }
            SPAreaShape shape{code, false, static_cast<std::uint32_t>(areaRings.size()), 1};
            areaRings.push_back(shapes.add(outer));
            for (const osmium::InnerRing& inner : a.inner_rings(outer)) {
                areaRings.push_back(shapes.add(inner));
                ++shape.count;
            }
            areas.push_back(shape);
        }
        ++areasFromRelations_;
    }

    void skip(const std::string& reason) { ++report_.skipped[reason]; }
    /// The same for a reason that is a literal, counted without making its text again.
    void skip(const char* reason) { ++counter(report_.skipped, skippedByLabel_, reason); }

    // The relations follow every way, so the index of the roads is done with
    // once the input is read; the arrays give back what growing left spare,
    // which would otherwise stay through the whole build.
    void finishReading() {
        if (counting) finishOutlinesAside();
        checkWayOutlines();
        if (counting) countAreas();
        roadIndex_.clear();
        network.ways.shrink_to_fit();
        mergeSameAddresses();
        network.addresses.shrink();
        lines.shrink_to_fit();
        areas.shrink_to_fit();
        areaRings.shrink_to_fit();
        pois.shrink_to_fit();
    }

    // The areas of closed ways lose those whose outlines cross themselves.
    // Checking the outlines is most of the cost of taking such an area in:
    // it is done here, the outlines apart from one another on the machine's
    // threads, and not on the collector's thread while the input is read.
    void checkWayOutlines() {
        std::vector<std::uint8_t> crossing(areas.size(), 0);
        constexpr std::size_t kGrain = 1024;
        base::parallelFor(areas.size(), kGrain, [&](std::size_t begin, std::size_t end) {
            markCrossing(areas, areaRings, shapes, begin, end, crossing);
        });
        keepUncrossed(areas, crossing);
    }

    // A counting reading keeps the outlines of closed ways only until a batch
    // of them is checked, and then only their number.
    void countAreas() {
        tally.areas += areas.size();
        areas.clear();
        areaRings.clear();
        shapes.clear();
    }

    // A counting reading's full batch of closed-way outlines is checked on a
    // thread of its own while the reading goes on, one batch at a time: the
    // collector is the reading's slowest stage, and the machine's other
    // threads are busy with the positions and the areas. What the batch
    // keeps is counted when the next batch is full, or at the end.
    void countOutlinesAside() {
        finishOutlinesAside();
        auto batch = std::make_unique<SPOutlineBatch>();
        batch->areas = std::exchange(areas, {});
        batch->rings = std::exchange(areaRings, {});
        batch->shapes = std::exchange(shapes, CPShapeStore{});
        outlinesAside_ = std::async(std::launch::async, [batch = std::move(batch)]() mutable {
            batch->crossing.assign(batch->areas.size(), 0);
            markCrossing(batch->areas, batch->rings, batch->shapes, 0, batch->areas.size(), batch->crossing);
            // The points are done with; the areas' codes are all that is counted.
            batch->rings = {};
            batch->shapes.clear();
            return std::move(batch);
        });
    }

    void finishOutlinesAside() {
        if (!outlinesAside_.valid()) return;
        const std::unique_ptr<SPOutlineBatch> batch = outlinesAside_.get();
        keepUncrossed(batch->areas, batch->crossing);
        tally.areas += batch->areas.size();
    }

    /// What a counting reading found of each kind that it does not keep,
    /// and the box of all it found.
    struct SPTally {
        std::size_t pois = 0, lines = 0, areas = 0, addresses = 0, ways = 0;
        SPGeoExtent seen;
    };
    /// A counting reading, which decides how many sets a map takes, keeps
    /// the settlements and the boundaries alone, and of the roads those that
    /// turn restrictions name; everything else is counted in `tally`.
    bool counting = false;
    SPTally tally;
    /// The ways that the input's turn restrictions start or end on.
    std::unordered_set<OsmId> restrictedWays;

    std::vector<SPPlace> places;
    std::vector<SPPoint> pois;
    SPRoadNetwork network;
    std::vector<SPLineShape> lines;
    std::vector<SPAreaShape> areas;
    std::vector<CPShapeStore::SPRing> areaRings;
    /// The points of the areas' rings.
    CPShapeStore shapes;
    /// The box of the region the input covers, as its header states it; drawn lines and areas are cut there.
    std::optional<SPGeoExtent> region;
    std::vector<SPUnitShape> units;
    std::vector<SPCountryShape> countries;
    std::vector<SPPostalArea> postalAreas;
    /// In a map of several sets: the sets' bands and the set this reading
    /// collects, whose objects alone are kept; the boundaries of countries,
    /// units and postcodes are kept whole, as every set files its towns by them.
    const CPMapSets* sets = nullptr;
    std::size_t ownSet = 0;
    /// The border node numbers of the nodes where roads cross from one set
    /// into another, counted over every road of the input in its order, so
    /// that each set's reading gives them the same numbers.
    std::unordered_map<OsmId, std::uint32_t> seamNodes;
    std::size_t seamsBeyondNumbering = 0;
    bool owns(double lon, double lat) const { return !sets || sets->of({lon, lat}) == ownSet; }
    /// In a map of several sets: the places of the other sets' bands. A town
    /// whose houses reach into this set's band from another's stands here
    /// where its place does, not at one of its houses.
    std::vector<SPPlace> otherSetPlaces;
    std::size_t areasFromWays_ = 0, areasFromRelations_ = 0;

private:
    /// Closed-way areas whose outlines are checked apart from the collector's.
    struct SPOutlineBatch {
        std::vector<SPAreaShape> areas;
        std::vector<CPShapeStore::SPRing> rings;
        CPShapeStore shapes;
        std::vector<std::uint8_t> crossing;  // by area: 1 where its outline crosses itself
    };

    static void markCrossing(const std::vector<SPAreaShape>& areas, const std::vector<CPShapeStore::SPRing>& rings,
                             const CPShapeStore& shapes, std::size_t begin, std::size_t end,
                             std::vector<std::uint8_t>& crossing) {
        for (std::size_t i = begin; i < end; ++i)
            if (areas[i].fromWay) crossing[i] = crossesItself(shapes.line(rings[areas[i].first]));
    }

    // Drops the closed-way areas marked as crossing themselves, and counts
    // the rest as found.
    void keepUncrossed(std::vector<SPAreaShape>& shapes, const std::vector<std::uint8_t>& crossing) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            if (shapes[i].fromWay) {
                if (crossing[i]) {
                    skip("area whose outline crosses itself");
                    continue;
                }
                ++found(FeatureKind::area, shapes[i].code);
            }
            shapes[kept++] = shapes[i];
        }
        shapes.resize(kept);
    }

    std::future<std::unique_ptr<SPOutlineBatch>> outlinesAside_;

    // A country boundary whose ISO code the system's country table knows.
    void country(const osmium::Area& a) {
        const char* iso = a.tags()["ISO3166-1:alpha2"];
        if (!iso) iso = a.tags()["ISO3166-1"];
        const std::uint32_t id = iso ? countryIdOfIsoCode(iso) : 0;
        if (!id) {
            skip("country boundary of a country the programs do not know");
            return;
        }
        SPCountryShape shape{id, {}, {}, {}};
        for (const osmium::OuterRing& outer : a.outer_rings()) {
            shape.rings.push_back(geoLine(outer));
            for (const osmium::InnerRing& inner : a.inner_rings(outer)) shape.rings.push_back(geoLine(inner));
        }
        if (shape.rings.empty()) return;
        shape.box = SPGeoExtent::of(shape.rings);
        ++report_.found["country boundary"];
        countries.push_back(std::move(shape));
    }

    // A unit keeps every part (exclaves too), each outline with its holes.
    void postalArea(const osmium::Area& a) {
        const char* code = a.tags()["postal_code"];
        if (!code || !*code) {
            skip("postal boundary without a postcode");
            return;
        }
        SPPostalArea area{texts_.encode(code), {}};
        for (const osmium::OuterRing& outer : a.outer_rings()) {
            area.rings.push_back(geoLine(outer));
            for (const osmium::InnerRing& inner : a.inner_rings(outer)) area.rings.push_back(geoLine(inner));
        }
        ++report_.found["postal boundary"];
        postalAreas.push_back(std::move(area));
    }

    void adminUnit(const osmium::Area& a, const CPTagClassifier& c) {
        const std::uint16_t code = c.code(FeatureKind::adminUnit);
        ++report_.found["admin unit " + std::to_string(code)];
        const char* name = a.tags()["name"];
        if (!name || !*name) {
            skip("administrative unit without a name");
            return;
        }
        SPUnitShape unit{code, std::atoi(a.tags()["admin_level"]), texts_.encode(name), {}, {}, {}};
        std::vector<std::pair<double, std::vector<SPGeoLine>>> parts;
        for (const osmium::OuterRing& outer : a.outer_rings()) {
            auto& part = parts.emplace_back();
            part.second.push_back(geoLine(outer));
            part.first = std::fabs(ringArea(part.second.front()));
            for (const osmium::InnerRing& inner : a.inner_rings(outer)) part.second.push_back(geoLine(inner));
        }
        if (parts.empty()) return;
        std::stable_sort(parts.begin(), parts.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        unit.area = parts.front().first;
        for (auto& part : parts)
            for (SPGeoLine& ring : part.second) unit.rings.push_back(std::move(ring));
        unit.box = SPGeoExtent::of(unit.rings);
        report_.found["admin unit part"] += parts.size();
        units.push_back(std::move(unit));
    }

    // The middle of a way's nodes, the closing node counted once.
    static osmium::Location centreOf(const osmium::Way& w) {
        const osmium::WayNodeList& nodes = w.nodes();
        double x = 0, y = 0;
        const std::size_t n = w.is_closed() && nodes.size() > 1 ? nodes.size() - 1 : nodes.size();
        for (std::size_t i = 0; i < n; ++i) {
            x += nodes[i].location().lon();
            y += nodes[i].location().lat();
        }
        return osmium::Location(x / static_cast<double>(n), y / static_cast<double>(n));
    }

    // The middle of the nodes of an area's largest outline, the closing node
    // counted once; none for an area without an outline.
    static std::optional<osmium::Location> centreOfLargestOuter(const osmium::Area& a) {
        std::optional<SPGeoLine> largest;
        double largestArea = -1;
        for (const osmium::OuterRing& outer : a.outer_rings()) {
            SPGeoLine ring = geoLine(outer);
            const double area = std::fabs(ringArea(ring));
            if (ring.empty() || area <= largestArea) continue;
            largestArea = area;
            largest = std::move(ring);
        }
        if (!largest) return std::nullopt;
        const SPGeoPoint middle = middleOf(*largest);
        return osmium::Location(middle.lon, middle.lat);
    }

    // The middle of a ring's nodes, the closing node counted once.
    static SPGeoPoint middleOf(const SPGeoLine& ring) {
        double lon = 0, lat = 0;
        const std::size_t n = ring.size() > 1 ? ring.size() - 1 : ring.size();
        for (std::size_t i = 0; i < n; ++i) lon += ring[i].lon, lat += ring[i].lat;
        const double count = static_cast<double>(n);
        return {lon / count, lat / count};
    }

    // A settlement's area: its outline becomes the settlement's own, and its
    // centre places a settlement that no node gives.
    void placeArea(const osmium::Way& w, const CPTagValues& tags, std::uint16_t code, bool missing) {
        const char* name = tags["name"];
        if (missing || w.nodes().size() < 4 || !name || !*name) {
            skip("settlement area without a name or its nodes");
            return;
        }
        const osmium::Location at = centreOf(w);
        SPPlace place{texts_.encode(name), code, at.lon(), at.lat()};
        SPGeoLine ring = geoLine(w.nodes());
        if (crossesItself(ring)) {
            skip("settlement outline that crosses itself (not stored)");
        } else {
            place.area = std::fabs(ringArea(ring));
            place.outline.push_back(std::move(ring));
        }
        placeAreas_.push_back(std::move(place));
    }

    // A settlement drawn as a multipolygon: every outline with its holes,
    // the largest first, placed at the middle of the largest outline.
    void placeMultipolygon(const osmium::Area& a, std::uint16_t code) {
        const char* name = a.tags()["name"];
        if (!name || !*name) {
            skip("settlement area without a name or its nodes");
            return;
        }
        std::vector<std::pair<double, std::vector<SPGeoLine>>> parts;
        for (const osmium::OuterRing& outer : a.outer_rings()) {
            auto& part = parts.emplace_back();
            part.second.push_back(geoLine(outer));
            part.first = std::fabs(ringArea(part.second.front()));
            for (const osmium::InnerRing& inner : a.inner_rings(outer)) part.second.push_back(geoLine(inner));
        }
        if (parts.empty()) {
            skip("settlement area without a name or its nodes");
            return;
        }
        std::stable_sort(parts.begin(), parts.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
        const SPGeoPoint middle = middleOf(parts.front().second.front());
        SPPlace place{texts_.encode(name), code, middle.lon, middle.lat};
        place.area = parts.front().first;
        for (auto& part : parts)
            for (SPGeoLine& ring : part.second) place.outline.push_back(std::move(ring));
        placeAreas_.push_back(std::move(place));
    }

    // A closed way is an area with one ring when its outline has three
    // corners or more and crosses itself nowhere; the outline is checked once
    // the input is read.
    void closedWayArea(const osmium::WayNodeList& nodes, std::uint16_t code, bool missing) {
        if (missing) {
            skip("way referencing missing nodes");
            return;
        }
        if (nodes.size() <= 3) {
            skip("area way with fewer than three corners");
            return;
        }
        if (!owns(nodes.front().location().lon(), nodes.front().location().lat())) return;
        areas.push_back({code, true, static_cast<std::uint32_t>(areaRings.size()), 1});
        areaRings.push_back(shapes.add(nodes));
        ++areasFromWays_;
        constexpr std::size_t kCountedBatch = std::size_t{1} << 16;
        if (counting && areas.size() >= kCountedBatch) countOutlinesAside();
    }

    // A shop's node and the building it stands in often carry the same
    // address; a driver looking for it is to find it once. Objects further
    // apart than this with one address (two entrances of a long building, or
    // a slip in the data) stay apart.
    static constexpr double kSameAddressMetres = 50;

    void otherSetPlace(const CPTagValues& tags, const CPTagClassifier& c, osmium::Location at) {
        const std::uint16_t code = c.code(FeatureKind::settlement);
        const char* name = tags["name"];
        if (code && name && *name && !counting)
            otherSetPlaces.emplace_back(texts_.encode(name), code, at.lon(), at.lat());
    }

    void mergeSameAddresses() {
        if (const std::size_t merged = network.addresses.mergeNear(kSameAddressMetres))
            found("address carried by several objects (merged)") += merged;
    }

    void point(const CPTagValues& tags, const CPTagClassifier& c, osmium::Location at, bool isNode) {
        if (!owns(at.lon(), at.lat())) {
            if (isNode) otherSetPlace(tags, c, at);
            return;
        }
        if (const char* number = tags["addr:housenumber"]) {
            if (!plausibleHouseNumber(number))
                skip("house number that is no house number");
            else if (!tags["addr:street"] && !tags["addr:place"])
                skip("house number without a street");
            else {
                ++report_.houseNumbers;
                ++found("address point");
                // Without a street, the place of the address names its houses;
                // with one, it names the town.
                const char* street = tags["addr:street"] ? tags["addr:street"] : tags["addr:place"];
                const char* city = tags["addr:city"]     ? tags["addr:city"]
                                   : tags["addr:street"] ? tags["addr:place"]
                                                         : nullptr;
                const char* postcode = tags["addr:postcode"];
                // A counting reading makes the texts too, for the report's counts of what they lost.
                SPAddress address{texts_.encode(number),
                                  texts_.encode(street),
                                  city ? texts_.encode(city) : std::u16string(),
                                  postcode ? texts_.encode(postcode) : std::u16string(),
                                  {at.lon(), at.lat()},
                                  isNode};
                if (counting) {
                    ++tally.addresses;
                    tally.seen.widen(address.at);
                } else
                    network.addresses.add(std::move(address));
            }
        }
        if (isNode) {
            if (const std::uint16_t code = c.code(FeatureKind::settlement)) {
                const char* name = tags["name"];
                if (!name || !*name) {
                    skip("settlement without a name");
                } else {
                    places.emplace_back(texts_.encode(name), code, at.lon(), at.lat());
                    ++found(FeatureKind::settlement, code);
                }
                return;
            }
        }
        if (const std::uint16_t code = c.code(FeatureKind::poi)) {
            const char* name = tags["name"];
            if (!name) name = tags["brand"];
            if (!name) name = tags["operator"];
            ++found(FeatureKind::poi, code);
            std::u16string text = name ? texts_.encode(name) : std::u16string();
            const char* city = tags["addr:city"];
            std::u16string cityText = city ? texts_.encode(city) : std::u16string();
            if (counting) {
                ++tally.pois;
                tally.seen.widen({at.lon(), at.lat()});
                return;
            }
            pois.push_back({std::move(text), std::move(cityText), code, at.lon(), at.lat()});
        }
    }

    // In a map of several sets, a road keeps in each set the pieces between
    // its nodes that start in the set's band. Every node reached from another
    // band is a border node, numbered alike in every set, so that the graphs
    // of the sets meet there:
    //
    //     A---B---C | D---E---F---G | H      three bands; C-D starts in the first, G-H in the second
    //     [A B C D]   [D E F G H]            D and H are border nodes; the third set's roads go on from H
    std::vector<std::pair<std::size_t, std::size_t>> ownStretches(
        const osmium::WayNodeList& nodes, const std::vector<std::pair<std::size_t, std::size_t>>& stretches) {
        std::vector<std::pair<std::size_t, std::size_t>> own;
        const auto setOf = [&](std::size_t i) {
            return sets->of({nodes[i].location().lon(), nodes[i].location().lat()});
        };
        for (const auto& [first, end] : stretches) {
            std::size_t runStart = first;
            bool running = false;
            std::size_t before = 0;  // the band of the node before
            // A node is a border node where the piece before it comes from another band, its way's last node too:
            // a road of one piece may cross the edge, and another set's roads go on from its end.
            for (std::size_t i = first; i < end; ++i) {
                const std::size_t set = setOf(i);
                const bool crossed = i > first && set != before;
                before = set;
                if (crossed) {
                    const OsmId node = nodes[i].ref();
                    if (!seamNodes.count(node)) {
                        if (seamNodes.size() < kMaxSeamNodes)
                            seamNodes.emplace(node, static_cast<std::uint32_t>(seamNodes.size() + 1));
                        else
                            ++seamsBeyondNumbering;
                    }
                }
                if (i + 1 == end) break;
                if (set == ownSet && !running) runStart = i, running = true;
                if (set != ownSet && running) own.emplace_back(runStart, i + 1), running = false;
            }
            if (running) own.emplace_back(runStart, end);
        }
        return own;
    }

    // A road whose nodes are all in the input is one road way. One with nodes
    // missing (a road that leaves a cut extract) keeps each stretch of two or
    // more nodes that are there, and loses the pieces next to the missing ones:
    //
    //     A---B---x---C---D---E---x---F        x: not in the input
    //     [A B]       [C D E]                  two road ways; F alone is no road
    void road(const osmium::Way& w, const CPTagValues& tags, std::uint16_t code) {
        const osmium::WayNodeList& nodes = w.nodes();
        std::vector<std::pair<std::size_t, std::size_t>> stretches;  // [first, last) of the nodes
        for (std::size_t i = 0; i < nodes.size();) {
            std::size_t end = i;
            while (end < nodes.size() && nodes[end].location().valid()) ++end;
            if (end - i >= 2) stretches.emplace_back(i, end);
            i = end + 1;
        }
        if (stretches.empty()) {
            skip("way referencing missing nodes");
            return;
        }
        if (sets) {
            stretches = ownStretches(nodes, stretches);
            if (stretches.empty()) return;
        }
        if (stretches.size() > 1 || stretches.front().second - stretches.front().first < nodes.size()) {
            skip("road way cut where its nodes are missing (its stretches kept)");
            found("stretch of a cut road way") += stretches.size();
        }
        ++found(FeatureKind::road, code);
        SPRoadWay way;
        way.code = code;
        const int speed = parseSpeed(tags["maxspeed"]);
        if (speed < 0) skip("speed limit that is no speed (ignored)");
        if (speed > 0) ++found("speed limit");
        way.attributes = roadAttributes(roadClassOf(code, std::max(speed, 0), tags["surface"]));
        for (const SPTagValue& unsigned_ : kUnsignedNameTags) {
            if (!tags.has(unsigned_.key, unsigned_.value)) continue;
            way.attributes |= manager::kRoadLabelSuppressed;
            ++found("road whose name is not signed");
            break;
        }
        if (const char* name = tags["name"]) {
            way.name = texts_.encode(name);
            streetNames_.insert(way.name);
            report_.namedStreets = streetNames_.size();
        }
        way.roundabout = tags.has("junction", "roundabout") || tags.has("junction", "circular");
        way.direction = directionOf(tags, way.roundabout);
        if (way.roundabout) ++report_.roundaboutWays;
        const char* highway = tags["highway"];
        way.slipRoad = highway && std::string_view(highway).ends_with("_link");
        if (way.direction != 0) ++report_.oneWays;
        // Any structure but "no" counts: viaducts, movable bridges, passages.
        const auto structure = [&](const char* key) {
            const char* v = tags[key];
            return v && *v && std::strcmp(v, "no") != 0;
        };
        if (structure("bridge")) {
            ++found("bridge");
            way.brunnel = manager::kBrunnelBridge;
        } else if (structure("tunnel")) {
            ++found("tunnel");
            way.brunnel = manager::kBrunnelTunnel;
        }
        if (const char* ref = tags["ref"]) {
            ++found("route number");
            for (const std::string& part : splitList(ref)) way.routeNumbers.push_back(texts_.encode(part));
        }
        way.access = accessOf(code, [&](const char* key) { return tags[key]; });
        ++found(kAccessLabels[static_cast<int>(way.access)]);
        way.toll = isYes(tags["toll"]);
        const auto pointAt = [&](std::size_t i) -> SPGeoPoint {
            return {nodes[i].location().lon(), nodes[i].location().lat()};
        };
        // Lengths along the ground, in metres.
        const auto measure = [&](std::pair<std::size_t, std::size_t> range) {
            for (std::size_t i = range.first + 1; i < range.second; ++i)
                report_.roadKilometres += metresBetween(pointAt(i - 1), pointAt(i)) / 1000.0;
        };
        const auto add = [&](SPRoadWay&& stretch, std::pair<std::size_t, std::size_t> range) {
            // The whole reading's report gives the road kilometres; a set's reading meets the same roads.
            if (!sets) measure(range);
            // A counting reading keeps only the roads of turn restrictions,
            // and builds no node lists for the rest.
            if (counting) {
                ++tally.ways;
                for (std::size_t i = range.first; i < range.second; ++i) tally.seen.widen(pointAt(i));
                if (!restrictedWays.count(w.id())) return;
            }
            stretch.nodes.reserve(range.second - range.first);
            stretch.points.reserve(range.second - range.first);
            for (std::size_t i = range.first; i < range.second; ++i) {
                stretch.nodes.push_back(nodes[i].ref());
                stretch.points.push_back(nodes[i].location());
            }
            roadIndex_.add(w.id(), network.ways.size());
            network.ways.push_back(std::move(stretch));
        };
        for (std::size_t s = 0; s + 1 < stretches.size(); ++s) add(SPRoadWay(way), stretches[s]);
        add(std::move(way), stretches.back());
    }

    // The report's count of the road ways of each access code, by code.
    static constexpr const char* kAccessLabels[] = {"road of access code 0 (everyone)",
                                                    "road of access code 1 (cars, local traffic too)",
                                                    "road of access code 2 (trucks)",
                                                    "road of access code 3 (pedestrians)",
                                                    "road of access code 4 (internal traffic)",
                                                    "road of access code 5 (buses and taxis)",
                                                    "road of access code 6 (pedestrians and bicycles)",
                                                    "road of access code 7 (bicycles)"};

    // The report's counts by their texts, each text made and looked up
    // once: a country has millions of objects to count. `label` is a literal,
    // known by its address.
    using SPCountsByLabel = std::unordered_map<const char*, std::size_t*>;
    static std::size_t& counter(std::map<std::string, std::size_t>& counts, SPCountsByLabel& known, const char* label) {
        std::size_t*& count = known[label];
        if (!count) count = &counts[label];
        return *count;
    }
    std::size_t& found(const char* label) { return counter(report_.found, foundByLabel_, label); }
    // "road 1012": the objects of a kind with a feature code.
    std::size_t& found(FeatureKind kind, std::uint16_t code) {
        std::size_t*& count = codeCounts_[(static_cast<std::uint32_t>(kind) << 16) | code];
        if (!count) {
            static constexpr const char* kKindNames[] = {"", "road", "line", "area", "poi", "settlement", "admin unit"};
            count = &report_.found[std::string(kKindNames[static_cast<int>(kind)]) + " " + std::to_string(code)];
        }
        return *count;
    }

    SPBuildReport& report_;
    CPMapTextEncoder& texts_;
    CPRoadIndex roadIndex_;
    std::vector<SPPlace> placeAreas_;
    std::unordered_set<std::u16string> streetNames_;
    SPCountsByLabel foundByLabel_, skippedByLabel_;
    std::unordered_map<std::uint32_t, std::size_t*> codeCounts_;
};

// The areas that the assembler makes while a buffer's ways go through it,
// each with the number of the buffer's objects before it. `assembly` keeps
// what the buffer completes, and assembles it once the buffer is through.
struct SPMadeAreas {
    std::vector<std::pair<std::size_t, osmium::memory::Buffer>> areas;
    std::size_t objectsBefore = 0;
    CPAreaAssembly* assembly = nullptr;

    void add(osmium::memory::Buffer&& b) { areas.emplace_back(objectsBefore, std::move(b)); }
};

// Fills in the positions of a buffer's way nodes. `read.count` says how many
// of its objects they were given to: all of them unless the positions
// failed within the buffer.
template <typename TPositions>
void locateBuffer(SPReadBuffer& read, TPositions& positions) {
    read.count = 0;
    for (osmium::OSMEntity& object : read.objects) {
        osmium::apply_item(object, positions);
        ++read.count;
    }
}

// What the assembler holds of a buffer whose objects it was given, until
// the areas that they completed are assembled.
struct SPAssemblyStep {
    CPAreaAssembly::CPBatch batch;
    std::size_t located = 0;
    bool whole = true;
    std::exception_ptr failure;
};

// Hands the objects of a buffer that were given their positions to the area
// assembler, which keeps what they complete in `step`. `read.count` says how
// many of them it took: all that were given their positions, unless one
// failed in the assembler. A buffer whose positions failed within it is not
// whole.
template <typename TAreas>
void giveBuffer(SPReadBuffer& read, TAreas& areas, SPMadeAreas& made, SPAssemblyStep& step) {
    step.located = read.count;
    read.count = 0;
    try {
        for (osmium::OSMEntity& object : read.objects) {
            if (read.count == step.located) {
                step.whole = false;
                break;
            }
            // An area completed by this object follows it.
            made.assembly->setPlace(read.count + 1);
            osmium::apply_item(object, areas);
            ++read.count;
        }
    } catch (...) {
        step.failure = std::current_exception();
    }
    step.batch = made.assembly->takeWaiting();
}

// Once what a buffer completed is assembled: its areas go with the buffer,
// and `read.count` says how many objects count: when a handler failed, those
// before the one that failed. What completed before a failure is made
// still; a failure among it comes first. A buffer that is not whole is not
// flushed, as the assembler's own failure is not.
//
// Each area takes the place in the output that it would have taken made at
// once; an area whose assembly failed counts as its object's failure.
template <typename TAreas>
void finishBuffer(SPReadBuffer& read, TAreas& areas, SPMadeAreas& made, SPAssemblyStep& step) {
    made.objectsBefore = 0;
    try {
        try {
            made.assembly->addAssembled(step.batch, [&made](std::size_t place) { made.objectsBefore = place; });
        } catch (...) {
            read.count = made.objectsBefore - 1;
            throw;
        }
        if (step.failure) std::rethrow_exception(step.failure);
        made.objectsBefore = read.count;
        if (step.whole) areas.flush();
    } catch (...) {
        read.made = std::move(made.areas);
        made.areas.clear();
        throw;
    }
    read.made = std::move(made.areas);
    made.areas.clear();
}

// Both halves for one buffer, its areas assembled side by side.
template <typename TAreas>
void assembleBuffer(SPReadBuffer& read, TAreas& areas, SPMadeAreas& made) {
    SPAssemblyStep step;
    giveBuffer(read, areas, made, step);
    CPAreaAssembly::CPBatch* const batch[] = {&step.batch};
    made.assembly->assembleBatches(batch);
    finishBuffer(read, areas, made, step);
}

// Both steps on one thread. The positions come first for the whole buffer:
// the assembler reads nothing of the objects after the one it is given, so
// what it makes is what it makes of them one object at a time.
template <typename TPositions, typename TAreas>
void prepareBuffer(SPReadBuffer& read, TPositions& positions, TAreas& areas, SPMadeAreas& made) {
    std::exception_ptr failure;
    try {
        locateBuffer(read, positions);
    } catch (...) {
        failure = std::current_exception();
    }
    assembleBuffer(read, areas, made);
    if (failure) std::rethrow_exception(failure);
}

// Hands a prepared buffer's objects to the collector, each area where the
// assembler made it.
void collectBuffer(const SPReadBuffer& read, CPCollector& collector) {
    auto area = read.made.begin();
    const auto areasUpTo = [&](std::size_t objects) {
        for (; area != read.made.end() && area->first <= objects; ++area) osmium::apply(area->second, collector);
    };
    std::size_t taken = 0;
    areasUpTo(0);
    for (const osmium::OSMEntity& object : read.objects) {
        if (taken == read.count) break;
        osmium::apply_item(object, collector);
        areasUpTo(++taken);
    }
}

// The buffers whose areas are assembled side by side.
constexpr std::size_t kBuffersAssembledTogether = 16;

// Takes the located buffers from `located` and hands them on to `relay`
// with their areas, a group of buffers at a time: the objects of each
// buffer of a group are given to the assembler one buffer after another,
// and the areas that the whole group completed are then assembled side by
// side. A buffer's few areas alone would keep the machine's threads waiting
// on one another more than working. Every buffer's areas are added and
// flushed in the order of the buffers, as one buffer at a time adds them:
// while its objects are given, the assembler's output stays empty. A group
// ends at a buffer whose objects failed, which is handed on and fails the
// reading, as does a failure of the positions after the group's buffers.
template <typename TAreas>
void assembleInGroups(CPBufferRelay& located, CPBufferRelay& relay, TAreas& areas, SPMadeAreas& made) {
    std::vector<SPReadBuffer> group;
    std::vector<SPAssemblyStep> steps;
    std::vector<CPAreaAssembly::CPBatch*> batches;
    group.reserve(kBuffersAssembledTogether);
    steps.reserve(kBuffersAssembledTogether);
    for (bool more = true; more;) {
        group.clear();
        steps.clear();
        std::exception_ptr locating;
        while (group.size() < kBuffersAssembledTogether) {
            std::optional<SPReadBuffer> read;
            try {
                read = located.take();
            } catch (...) {
                locating = std::current_exception();
            }
            if (!read) {
                more = false;
                break;
            }
            group.push_back(std::move(*read));
            giveBuffer(group.back(), areas, made, steps.emplace_back());
            if (steps.back().failure || !steps.back().whole) break;
        }
        batches.clear();
        for (SPAssemblyStep& step : steps) batches.push_back(&step.batch);
        made.assembly->assembleBatches(batches);
        for (std::size_t i = 0; i < group.size(); ++i) {
            try {
                finishBuffer(group[i], areas, made, steps[i]);
            } catch (...) {
                relay.put(std::move(group[i]));
                throw;
            }
            if (!relay.put(std::move(group[i]))) return;
        }
        if (locating) std::rethrow_exception(locating);
    }
}

// The area assembler's handler for the reading, which may begin before the
// relations are all known: the nodes pass through it untouched (the
// assembler keeps no nodes), and the first way or relation waits for them.
template <typename THandler>
class CPAfterRelations : public osmium::handler::Handler {
public:
    /// `relations` is the reading of the relations still under way, or none.
    CPAfterRelations(THandler& areas, std::shared_future<void> relations)
        : areas_(areas), relations_(std::move(relations)) {}

    void node(const osmium::Node& n) { areas_.node(n); }
    void way(const osmium::Way& w) {
        ready();
        areas_.way(w);
    }
    void relation(const osmium::Relation& r) {
        ready();
        areas_.relation(r);
    }
    void flush() { areas_.flush(); }

private:
    // Throws what failed the relations' reading.
    void ready() {
        if (relations_.valid()) std::exchange(relations_, {}).get();
    }

    THandler& areas_;
    std::shared_future<void> relations_;
};

// Reads the rest of the input into the collector. With more than one thread
// the nodes' positions and the areas are found on threads of their own, a
// few buffers ahead of the collector, which takes the objects and the areas
// in the order in which one thread alone takes them; the collector's arrays,
// which outlive the reading, stay in the caller's heap.
template <typename TPositions, typename TAreas>
void readObjects(osmium::io::Reader& reader, TPositions& positions, TAreas& areas, SPMadeAreas& made,
                 CPCollector& collector, CPObjectSpool* spool, const std::function<void(std::uint64_t)>& progress) {
    // What the collector took goes on into the spool, when there is one: a
    // spool that cannot be written is dropped, and the sets read the input again.
    const auto collect = [&](const SPReadBuffer& read) {
        collectBuffer(read, collector);
        if (spool && !spool->add(read)) spool = nullptr;
    };
    const auto next = [&reader]() -> std::optional<SPReadBuffer> {
        osmium::memory::Buffer objects = reader.read();
        if (!objects) return std::nullopt;
        return SPReadBuffer{std::move(objects), 0, {}, reader.offset()};
    };
    if (base::workerCount() < 2) {
        while (std::optional<SPReadBuffer> read = next()) {
            try {
                prepareBuffer(*read, positions, areas, made);
            } catch (...) {
                collect(*read);
                throw;
            }
            collect(*read);
            progress(read->offset);
        }
        return;
    }
    // The positions and the areas are found on two threads of their own,
    // one after the other, each a few buffers ahead of the next: the area
    // assembler's work on a country's multipolygons is as long as the
    // positions' lookups, and the collector would wait for both one after
    // the other. Four buffers in flight keep the threads busy; more would
    // only hold more of the input. What the collector took goes on into the
    // spool on a thread of its own. That makes five threads in a row, whose
    // costs per buffer vary each in its own way (a boundary completed, a
    // block of house numbers): with four buffers between them each waited on
    // the others for about half of the ways, so a reading that spools keeps
    // more in flight.
    //
    // The assembler hands its buffers on a group at a time: the relay to
    // the collector holds two groups, so that the collector works through
    // one while the next is given and assembled, and a group that is slow
    // to assemble (a boundary completed) finds it with work still in hand.
    // With four, the collector, the slowest stage once the ways come, stood
    // idle for about a third of them. A reading that spools keeps its own
    // sixteen.
    constexpr std::size_t kBuffersAhead = 4, kBuffersAheadSpooled = 16;
    const std::size_t ahead = spool ? kBuffersAheadSpooled : kBuffersAhead;
    const std::size_t collectorAhead = spool ? kBuffersAheadSpooled : 2 * kBuffersAssembledTogether;
    CPBufferRelay located(ahead), relay(collectorAhead);
    CPSpoolWriter spooling(spool);
    std::thread locating([&] {
        try {
            while (std::optional<SPReadBuffer> read = next()) {
                try {
                    locateBuffer(*read, positions);
                } catch (...) {
                    located.put(std::move(*read));
                    throw;
                }
                if (!located.put(std::move(*read))) break;
            }
            located.close();
        } catch (...) {
            located.close(std::current_exception());
        }
    });
    std::thread assembling([&] {
        try {
            assembleInGroups(located, relay, areas, made);
            relay.close();
        } catch (...) {
            relay.close(std::current_exception());
        }
        // The collector stopped, or nothing more can be made: the positions stop too.
        located.stop();
    });
    const auto joinBoth = [&] {
        assembling.join();
        locating.join();
    };
    try {
        while (std::optional<SPReadBuffer> read = relay.take()) {
            collectBuffer(*read, collector);
            const std::uint64_t offset = read->offset;
            spooling.add(std::move(*read));
            progress(offset);
        }
    } catch (...) {
        relay.stop();
        joinBoth();
        // The reading goes on from what was collected, which the spool then holds whole.
        spooling.finish();
        throw;
    }
    joinBoth();
    spooling.finish();
}

// The progress line: stage and percent, rewritten in place.
class CPProgress {
public:
    CPProgress(bool on, std::size_t total) : on_(on), total_(total ? total : 1) {}
    // A set's reading goes on beside the end of the set before it: both show their progress.
    void show(const char* stage, std::size_t done) {
        if (!on_) return;
        const std::lock_guard lock(mutex_);
        const int percent = static_cast<int>(std::min<std::size_t>(100, done * 100 / total_));
        if (percent == last_ && stage == stage_) return;
        last_ = percent;
        stage_ = stage;
        std::fprintf(stderr, "\r%-28s %3d%%", stage, percent);
        std::fflush(stderr);
    }
    void done() {
        if (!on_) return;
        const std::lock_guard lock(mutex_);
        std::fprintf(stderr, "\n");
    }

private:
    std::mutex mutex_;
    bool on_;
    std::size_t total_;
    int last_ = -1;
    const char* stage_ = nullptr;
};

// The search index of the data file, with its postcode table. The generator
// finds the postcode list beside the data file and matches it in a working
// folder of the current folder: the build's own folder, from which the
// working folder, the list and the table are cleared when the index is done.
class CPSearchIndex : public manager::IPSearchIndexGenerator {
public:
    CPSearchIndex(fs::path folder, std::string name, SPBuildReport& report)
        : folder_(std::move(folder)), name_(std::move(name)), report_(report) {}

    /// The list of postcodes that the index reads, in its text form.
    void postcodes(std::string text) { postcodes_ = std::move(text); }

    /// Asked once the data file is written: work that needs that file but
    /// nothing of the index, which is then done on a thread of its own while
    /// the index is made; none when it answers an empty function. What the
    /// work answered stands in `besideResult` afterwards.
    std::function<std::function<HRESULT()>()> beside;
    HRESULT besideResult = E_FAIL;

    HRESULT generate(const manager::SPPOIFileSettings& settings) override {
        std::future<HRESULT> besideDone;
        if (std::function<HRESULT()> work = beside ? beside() : nullptr) {
            try {
                besideDone = std::async(std::launch::async, work);
            } catch (const std::system_error&) {
                besideResult = work();  // no thread to spare: it is done first
            }
        }
        const HRESULT hr = generateIndex(settings);
        if (besideDone.valid()) besideResult = besideDone.get();
        return hr;
    }

private:
    HRESULT generateIndex(const manager::SPPOIFileSettings& settings) {
        // The data file is written and its model gone: what the model held
        // goes back to the system before the index and the road graph file
        // are made, which would otherwise stand on top of it.
        base::returnFreeHeapPages();
        const fs::path list = folder_ / kPostcodeListName;
        if (std::FILE* f = std::fopen(list.c_str(), "wb")) {
            const bool ok = std::fwrite(postcodes_.data(), 1, postcodes_.size(), f) == postcodes_.size();
            if (std::fclose(f) != 0 || !ok) ++report_.skipped["postcode list that could not be written (no postcodes)"];
        }
        std::error_code ec;
        const fs::path before = fs::current_path(ec);
        fs::current_path(folder_, ec);
        manager::CPQSIGenerator generator(settings.path.getTextPtr());
        generator.setPostcodeFilesDiscarded(true);
        // The index goes to the disk with the rest of the set, before the set is put in place.
        generator.setFlushLeftToCaller(true);
        const HRESULT hr = generator.generate(2, 10, 30, 0, 100);
        if (base::succeeded(hr)) startWriteBack(folder_ / (name_ + ".qsi"));
        if (!before.empty()) fs::current_path(before, ec);
        countUnmatched();
        removeWorkingFiles();
        return hr;
    }

    // The user-data file that attaching the working folder opened lies
    // inside it, and goes with it, as do the list and the table of the
    // postcodes. Removing them waits on the disk, which the data file's
    // flush and the descriptors need not wait for: it is done on a thread of
    // its own, which the index waits for before it is let go of, and so
    // before the folder is flushed or taken away.
    void removeWorkingFiles() {
        auto remove =
            [paths = std::vector<fs::path>{folder_ / name_, folder_ / kPostcodeListName, folder_ / (name_ + ".ti7")}] {
                std::error_code ignored;
                for (const fs::path& path : paths) fs::remove_all(path, ignored);
            };
        try {
            removed_ = std::async(std::launch::async, std::move(remove));
        } catch (const std::system_error&) {
            remove();  // no thread to spare: removed here and now
        }
    }

    static constexpr const char* kPostcodeListName = "kody_pocztowe.csv";

    // The working folder's summary: "Total N, Left M :".
    void countUnmatched() {
        std::FILE* f = std::fopen((folder_ / name_ / "not_decoded.txt").c_str(), "rb");
        if (!f) {
            ++report_.skipped["postcode table not made (no settlement source or no list)"];
            return;
        }
        unsigned total = 0, left = 0;
        if (std::fscanf(f, "Total %u, Left %u", &total, &left) == 2 && left > 0)
            report_.skipped["settlement without a postcode"] += left;
        std::fclose(f);
    }

    fs::path folder_;
    std::string name_, postcodes_;
    SPBuildReport& report_;
    /// Declared last, so that it is waited for first: the folder it names outlives it.
    std::future<void> removed_;
};

// Source ids of the administrative units, above those of every other object.
constexpr std::uint32_t kFirstUnitId = 0x00F00000u;

/// The source id of the settlement of a place: places are numbered from 1 in their order.
manager::CPId settlementSourceId(std::size_t place) {
    return manager::CPId(manager::kIdSource, static_cast<std::uint32_t>(place + 1), 1, 0);
}

std::string dataSetName(const fs::path& input) {
    std::string stem = input.filename().string();
    const std::size_t dot = stem.find('.');
    if (dot != std::string::npos) stem.resize(dot);
    std::string out;
    for (char c : stem)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            out.push_back(c);
    return out.empty() ? "map" : out;
}

// Places a line's points; false when one of them has no map position. A
// line that closes on its first point (most are rings) takes that point's
// position again rather than projecting it twice.
bool placeLine(const manager::CPMapObjectContext& context, const SPGeoLine& line, std::vector<base::SPIntPoint>& out) {
    out.clear();
    out.reserve(line.size());
    const bool closed = line.size() >= 2 && line.front().lat == line.back().lat && line.front().lon == line.back().lon;
    const std::size_t projected = closed ? line.size() - 1 : line.size();
    for (std::size_t i = 0; i < projected; ++i) {
        base::SPIntPoint at;
        if (!context.toMapUnits(line[i].lat, line[i].lon, at)) return false;
        out.push_back(at);
    }
    if (closed) out.push_back(out.front());
    return true;
}

// A piece of a shape in map units; `placed` is false when one of its points
// has no map position.
struct SPPlacedPiece {
    std::vector<base::SPIntPoint> points;
    bool placed = false;
};

// An area's rings in map units, scaled and cleaned as the model keeps them
// (`prepared` says how that went); none when the area lies outside the
// region, and those placed until one of its points had no map position.
struct SPPlacedArea {
    enum Kind : std::uint8_t { kOutside, kUnplaced, kPlaced };
    std::vector<std::vector<base::SPIntPoint>> rings;
    Kind kind = kOutside;
    HRESULT prepared = S_OK;
};

// Shapes placed a block at a time: `place(i, out)` on the machine's threads,
// each shape apart from the others, then `use(i, out)` for each shape of the
// block in the input's order on the caller, which makes the objects. A block
// at a time: the placed points of a country's shapes at once would stand
// beside its objects. The next block is placed while the caller uses the one
// before, which asks nothing of the threads: two blocks stand at a time, and
// they are small enough that a small country's shapes make several.
template <typename TPlaced, typename FPlace, typename FUse>
void placeInBlocks(const manager::CPMapObjectContext& context, std::size_t count, const FPlace& place,
                   const FUse& use) {
    constexpr std::size_t kBlockShapes = 4096, kGrain = 64;
    // The projection sets its constants on first use: once, before the threads share it.
    base::SPIntPoint ignored;
    context.toMapUnits(0, 0, ignored);
    const auto placeBlock = [&](std::vector<TPlaced>& into, std::size_t first) {
        const std::size_t n = std::min(kBlockShapes, count - first);
        into.clear();
        into.resize(n);
        base::parallelFor(n, kGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t k = begin; k < end; ++k) place(first + k, into[k]);
        });
    };
    std::vector<TPlaced> placed, ahead;
    std::future<void> aheadReady;
    if (count > 0) placeBlock(placed, 0);
    for (std::size_t first = 0; first < count; first += kBlockShapes) {
        const std::size_t next = first + kBlockShapes;
        if (next < count) aheadReady = std::async(std::launch::async, [&, next] { placeBlock(ahead, next); });
        for (std::size_t k = 0; k < placed.size(); ++k) use(first + k, placed[k]);
        if (next < count) {
            aheadReady.get();
            std::swap(placed, ahead);
        }
    }
}

// The point-of-interest writer marks the towns that it makes for an import
// as prepared, which the readers take as hidden: the map's own towns are
// drawn and found, so the mark is taken off them.
void showSettlements(const manager::CPMapObjectContext& context) {
    for (const auto& object : context.model.getObjects()) {
        if (object->getFamily() != manager::kFamilySettlement || object->getClassId() != manager::kClassSettlementV3)
            continue;
        auto* settlement = static_cast<manager::CPSettlementW*>(object.get());
        settlement->flags = static_cast<std::uint8_t>(settlement->flags & ~manager::kSettlementPrepared);
    }
}

// A settlement's own area, placed and cleaned as the file's areas are;
// false when it cannot be stored.
bool placeOutline(const manager::CPMapObjectContext& context, const SPPlace& place,
                  manager::CPSettlementW& settlement) {
    manager::CPDrawingAreaW scratch(manager::nullSourceId(), place.code);
    for (const SPGeoLine& ring : place.outline) {
        scratch.rings.emplace_back();
        if (!placeLine(context, ring, scratch.rings.back())) return false;
    }
    if (base::failed(scratch.prepareGeometry(context.params))) return false;
    if (base::failed(settlement.setOutline(std::move(scratch.rings.get())))) return false;
    // The file's extent holds every stored point.
    context.model.boundingBox.widen(settlement.getBoundingBox());
    return true;
}

// A settlement drawn with an area of its own keeps that area as its outline.
// Else it takes the outline of the smallest unit that bears its name and
// holds its point, and its flags say that its outline is the parent's;
// either way that unit becomes its parent. Settlements are numbered in the
// order of `places`, from 1.
void bindSettlementOutlines(const manager::CPMapObjectContext& context, const std::vector<SPUnitShape>& units,
                            const std::vector<bool>& added, const std::vector<SPPlace>& places, SPBuildReport& report) {
    std::unordered_map<std::uint32_t, manager::CPSettlementW*> settlements;
    for (const auto& object : context.model.getObjects())
        if (object->getFamily() == manager::kFamilySettlement && object->getClassId() == manager::kClassSettlementV3)
            settlements.emplace(object->id.getObjectId(), static_cast<manager::CPSettlementW*>(object.get()));
    for (std::size_t i = 0; i < places.size(); ++i) {
        const auto settlement = settlements.find(static_cast<std::uint32_t>(i + 1));
        if (settlement == settlements.end()) continue;
        bool ownOutline = false;
        if (!places[i].outline.empty()) {
            ownOutline = placeOutline(context, places[i], *settlement->second);
            if (ownOutline)
                ++report.written["settlement own outline"];
            else
                ++report.skipped["settlement outline that cannot be stored"];
        }
        // A place in a town has the town's settlement as its parent and no
        // outline of the town's: the town's streets are not all its own.
        if (places[i].town) {
            settlement->second->reference = settlementSourceId(*places[i].town);
            ++report.written["settlement inside a town"];
            continue;
        }
        const SPGeoPoint at{places[i].lon, places[i].lat};
        std::size_t best = units.size();
        for (std::size_t j = 0; j < units.size(); ++j) {
            if (!added[j] || !unitContains(units[j], at)) continue;
            // A town known only from its addresses takes the unit it lies in.
            if (!places[i].fromAddresses && units[j].name != places[i].name) continue;
            if (best == units.size() || units[j].area < units[best].area) best = j;
        }
        if (best == units.size()) continue;
        settlement->second->reference =
            manager::CPId(manager::kIdSource, kFirstUnitId + static_cast<std::uint32_t>(best), 1, 0);
        if (ownOutline) continue;
        settlement->second->flags =
            static_cast<std::uint8_t>(settlement->second->flags | manager::kSettlementParentOutline);
        ++report.written["settlement outline"];
    }
}

// The administrative units, each under the smallest unit of a larger kind
// that holds its label point (the middle of its outline's box).
void addUnits(const manager::CPMapObjectContext& context, const std::vector<SPUnitShape>& units,
              const std::vector<SPPlace>& places, SPBuildReport& report) {
    if (units.empty()) {
        bindSettlementOutlines(context, units, {}, places, report);
        return;
    }
    std::set<std::uint16_t> codes;
    for (const SPUnitShape& u : units) codes.insert(u.code);
    context.model.addLayer(2, manager::kLayerAdminUnits)->featureCodes.assign(codes.begin(), codes.end());
    const auto labelOf = [](const SPUnitShape& u) {
        double minLon = 1e9, minLat = 1e9, maxLon = -1e9, maxLat = -1e9;
        for (const SPGeoPoint& p : u.rings.front()) {
            minLon = std::min(minLon, p.lon), maxLon = std::max(maxLon, p.lon);
            minLat = std::min(minLat, p.lat), maxLat = std::max(maxLat, p.lat);
        }
        return SPGeoPoint{(minLon + maxLon) / 2, (minLat + maxLat) / 2};
    };
    // The units' names go into the file's texts in the units' order; each
    // unit's outline is then placed and cleaned, and its parent found, apart
    // from the others on the machine's threads.
    std::vector<std::unique_ptr<manager::CPAdminUnitW>> objects(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const SPUnitShape& u = units[i];
        auto& unit = objects[i] = std::make_unique<manager::CPAdminUnitW>(
            manager::CPId(manager::kIdSource, kFirstUnitId + static_cast<std::uint32_t>(i), 1, 0), u.code);
        unit->level = u.code == 4101   ? manager::kUnitVoivodeship
                      : u.code == 4102 ? manager::kUnitCounty
                                       : manager::kUnitCommune;
        unit->nameId = context.addText(base::CPString(u.name.c_str()));
    }
    enum class SPUnitPlacing : std::uint8_t { kPlaced, kOutside, kUncleaned };
    std::vector<SPUnitPlacing> placing(units.size(), SPUnitPlacing::kPlaced);
    const auto placeUnit = [&](std::size_t i) {
        const SPUnitShape& u = units[i];
        manager::CPAdminUnitW& unit = *objects[i];
        const SPGeoPoint label = labelOf(u);
        bool inside = context.toMapUnits(label.lat, label.lon, unit.label);
        for (const SPGeoLine& ring : u.rings) {
            unit.rings.emplace_back();
            inside = inside && placeLine(context, ring, unit.rings.back());
        }
        if (!inside) {
            placing[i] = SPUnitPlacing::kOutside;
            return;
        }
        if (base::failed(unit.prepareGeometry(context.params))) {
            placing[i] = SPUnitPlacing::kUncleaned;
            return;
        }
        double best = 1e300;
        for (std::size_t j = 0; j < units.size(); ++j) {
            const SPUnitShape& other = units[j];
            if (j == i || other.adminLevel >= u.adminLevel || !unitContains(other, label)) continue;
            if (other.area < best) {
                best = other.area;
                unit.parent = manager::CPId(manager::kIdSource, kFirstUnitId + static_cast<std::uint32_t>(j), 1, 0);
            }
        }
    };
    // The projection sets its constants on first use: once, before the threads share it.
    base::SPIntPoint ignored;
    context.toMapUnits(0, 0, ignored);
    base::parallelFor(units.size(), 1, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) placeUnit(i);
    });
    std::vector<bool> placed(units.size(), false);
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (placing[i] == SPUnitPlacing::kOutside) ++report.skipped["position outside the map grid"];
        if (placing[i] == SPUnitPlacing::kUncleaned)
            ++report.skipped["admin unit with too few or too many points after clean-up"];
        placed[i] = placing[i] == SPUnitPlacing::kPlaced;
        if (!placed[i]) objects[i].reset();
    }
    // A parent that could not be placed leaves its children without one.
    for (auto& unit : objects) {
        if (!unit || manager::isNullReference(unit->parent)) continue;
        const std::size_t parent = unit->parent.getObjectId() - kFirstUnitId;
        if (!placed[parent]) unit->parent = manager::nullSourceId();
    }
    std::vector<bool> added(units.size(), false);
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]) continue;
        std::unique_ptr<manager::CPObjectW> stored = std::move(objects[i]);
        added[i] = base::succeeded(context.model.addObject(stored));
        if (added[i]) ++report.written["admin unit"];
    }
    bindSettlementOutlines(context, units, added, places, report);
}

// Roads, drawn lines and areas into the data file, each kind in its layer;
// what cannot be stored is counted with its reason.
// The drawn lines become objects one by one and give their points back as
// they do; the areas' points stand in blocks, given back whole once every
// area is an object. The road network gives its ways back once it is built.
HRESULT addMapObjects(const manager::CPMapObjectContext& context, CPCollector& collected, SPBuildReport& report) {
    using manager::CPId;
    std::set<std::uint16_t> roadCodes, lineCodes, areaCodes;
    for (const SPRoadWay& r : collected.network.ways) roadCodes.insert(storedCodeOf(r));
    for (const SPLineShape& l : collected.lines) lineCodes.insert(l.code);
    for (const SPAreaShape& a : collected.areas) areaCodes.insert(a.code);
    // Layers from the bottom of the drawing up; the points' layers come first.
    if (!areaCodes.empty())
        context.model.addLayer(5, manager::kLayerDrawnOnly)->featureCodes.assign(areaCodes.begin(), areaCodes.end());
    if (!lineCodes.empty())
        context.model.addLayer(6, manager::kLayerDrawnOnly)->featureCodes.assign(lineCodes.begin(), lineCodes.end());
    if (!roadCodes.empty())
        context.model.addLayer(7, manager::kLayerWholeRoads)->featureCodes.assign(roadCodes.begin(), roadCodes.end());
    std::uint32_t nextId = 1;
    // The counts of the lines and the areas written, found in the report
    // with the first of each: a search of the report's kinds for every object
    // would cost more than the object.
    std::size_t *linesWritten = nullptr, *areasWritten = nullptr;
    // An object whose geometry is scaled and cleaned already.
    const auto addPrepared = [&](std::unique_ptr<manager::CPSpatialObjectW> object, const char* kind,
                                 std::size_t*& written) {
        std::unique_ptr<manager::CPObjectW> stored = std::move(object);
        if (base::failed(context.model.addObject(stored))) {
            ++report.skipped["feature code of another class"];
            return;
        }
        if (!written) written = &report.written[kind];
        ++*written;
    };
    const auto add = [&](std::unique_ptr<manager::CPSpatialObjectW> object, const char* kind, std::size_t*& written) {
        if (base::failed(object->prepareGeometry(context.params))) {
            ++report.skipped[std::string(kind) + " with too few or too many points after clean-up"];
            return;
        }
        addPrepared(std::move(object), kind, written);
    };
    // A line's pieces inside the region, each placed apart; a line wholly
    // outside has none.
    const auto placeLinePieces = [&](std::size_t i, std::vector<SPPlacedPiece>& out) {
        const SPLineShape& l = collected.lines[i];
        const auto placeOne = [&](const SPGeoLine& points) {
            SPPlacedPiece& piece = out.emplace_back();
            piece.placed = placeLine(context, points, piece.points);
        };
        if (!collected.region) {
            placeOne(l.points);
            return;
        }
        for (const SPGeoLine& piece : clipLineToBox(l.points, *collected.region)) placeOne(piece);
    };
    const auto addLinePieces = [&](std::size_t i, std::vector<SPPlacedPiece>& pieces) {
        SPLineShape& l = collected.lines[i];
        if (collected.region && pieces.empty()) ++report.skipped["line wholly outside the region the input covers"];
        const auto newLine = [&] {
            return std::make_unique<manager::CPDrawingLineW>(CPId(manager::kIdSource, nextId++, 1, 0), l.code);
        };
        for (SPPlacedPiece& piece : pieces) {
            if (!piece.placed) {
                ++nextId;  // the piece keeps its number, so that the lines after it keep theirs
                ++report.skipped["position outside the map grid"];
                continue;
            }
            // A line of more points than its record holds goes in stretches
            // that each fit, every one starting where the one before ends.
            const std::size_t n = piece.points.size();
            if (n <= manager::kMaxLinePoints) {
                auto line = newLine();
                line->points = std::move(piece.points);
                add(std::move(line), "line", linesWritten);
                continue;
            }
            for (std::size_t from = 0; from + 1 < n; from += manager::kMaxLinePoints - 1) {
                auto line = newLine();
                const auto first = piece.points.begin() + static_cast<std::ptrdiff_t>(from);
                line->points = std::vector<base::SPIntPoint>(
                    first, first + static_cast<std::ptrdiff_t>(std::min(n - from, manager::kMaxLinePoints)));
                add(std::move(line), "line", linesWritten);
            }
        }
        SPGeoLine().swap(l.points);
    };
    placeInBlocks<std::vector<SPPlacedPiece>>(context, collected.lines.size(), placeLinePieces, addLinePieces);
    std::vector<SPLineShape>().swap(collected.lines);
    // An area's rings inside the region, placed and cleaned as the file
    // keeps them; none when its outline lies wholly outside.
    const auto placeAreaRings = [&](std::size_t k, SPPlacedArea& out) {
        const SPAreaShape& a = collected.areas[k];
        std::vector<SPGeoLine> rings;
        for (std::uint32_t i = a.first; i < a.first + a.count; ++i) {
            SPGeoLine ring = collected.shapes.line(collected.areaRings[i]);
            rings.push_back(collected.region ? clipRingToBox(std::move(ring), *collected.region) : std::move(ring));
            // A hole that lies outside goes with the part it cut out of.
            if (rings.size() > 1 && rings.back().empty()) rings.pop_back();
        }
        if (rings.empty() || rings.front().empty()) return;
        out.kind = SPPlacedArea::kUnplaced;
        std::vector<std::vector<base::SPIntPoint>> placed(rings.size());
        for (std::size_t r = 0; r < rings.size(); ++r)
            if (!placeLine(context, rings[r], placed[r])) return;
        out.kind = SPPlacedArea::kPlaced;
        // The clean-up reads and writes the area's own points alone, so it
        // is done here, on the thread that placed them, rather than by the
        // model as it takes the object.
        manager::CPDrawingAreaW scratch(manager::nullSourceId(), a.code);
        scratch.rings = std::move(placed);
        out.prepared = scratch.prepareGeometry(context.params);
        out.rings = std::move(scratch.rings.get());
    };
    const auto addArea = [&](std::size_t k, SPPlacedArea& placed) {
        if (placed.kind == SPPlacedArea::kOutside) {
            ++report.skipped["area wholly outside the region the input covers"];
            return;
        }
        auto area = std::make_unique<manager::CPDrawingAreaW>(CPId(manager::kIdSource, nextId++, 1, 0),
                                                              collected.areas[k].code);
        if (placed.kind == SPPlacedArea::kUnplaced) {
            ++report.skipped["position outside the map grid"];
            return;
        }
        if (base::failed(placed.prepared)) {
            ++report.skipped["area with too few or too many points after clean-up"];
            return;
        }
        area->rings = std::move(placed.rings);
        addPrepared(std::move(area), "area", areasWritten);
    };
    placeInBlocks<SPPlacedArea>(context, collected.areas.size(), placeAreaRings, addArea);
    std::vector<SPAreaShape>().swap(collected.areas);
    std::vector<CPShapeStore::SPRing>().swap(collected.areaRings);
    collected.shapes.clear();
    showSettlements(context);
    addUnits(context, collected.units, collected.places, report);
    const HRESULT hr = addRoadNetwork(context, collected.network, report);
    // The roads and addresses are objects and graph links now, and the file
    // is prepared without them. Their pages go back with the rest of the
    // collection's, which the caller lets go of next: one walk of the heap
    // for both.
    std::vector<SPRoadWay>().swap(collected.network.ways);
    std::vector<SPTurnRestriction>().swap(collected.network.restrictions);
    collected.network.addresses.clear();
    return hr;
}

// The road graph file beside a written data file that carries a graph. It
// reads the data file alone, and asks nothing of the data access.
HRESULT writeGraphFile(const fs::path& folder, const std::string& name) {
    const HRESULT hr = manager::writeRoadGraphFile(platform::paths().fromHost(folder / (name + ".kvdf")),
                                                   platform::paths().fromHost(folder / (name + ".kvg")));
    if (base::succeeded(hr)) startWriteBack(folder / (name + ".kvg"));
    return hr;
}

// The data file's cache descriptor and, when the file carries a road graph,
// the graph's descriptor and extra data beside the graph file (which
// `graphFile` says how writing went): made by the data access of the
// programs the way they would make them on first use, so that a fresh data
// set starts without that work.
HRESULT writeDescriptorsAndGraph(const fs::path& folder, const std::string& name, int volume, bool routed,
                                 HRESULT graphFile, SPBuildReport& report) {
    const std::u16string dataPath = platform::paths().fromHost(folder / (name + ".kvdf"));
    const std::u16string root = platform::paths().fromHost(folder);
    if (routed && base::failed(graphFile)) {
        report.error = "the road graph file could not be written" + writeCause(graphFile);
        return E_FAIL;
    }
    data::CPObjectCache* objects = nullptr;
    if (base::failed(data::getObjectCache(&objects)) || !objects ||
        base::failed(data::CPKVDFCache::registerDataFile(dataPath.c_str(), volume))) {
        report.error = "the written data file does not open";
        return E_FAIL;
    }
    HRESULT hr = objects->writeDataFileDescriptor(root.c_str());
    if (base::failed(hr)) report.error = "the data file descriptor could not be written" + writeCause(hr);
    if (base::succeeded(hr) && routed) {
        data::CPRoadGraph graph;
        graph.setLogFolder(root);
        hr = graph.load(root.c_str(), nullptr);
        if (base::succeeded(hr)) hr = graph.loadExternalNodes(true, root.c_str());
        if (base::succeeded(hr)) hr = graph.loadDisconnectedRoads(true, root.c_str());
        if (base::succeeded(hr) && graph.getLinkBound(volume) == data::kNullLink) hr = E_FAIL;
        if (base::failed(hr))
            report.error = failureOfReadBack(hr, "the road graph's descriptors could not be written",
                                             "the road graph does not read back");
    }
    data::CPKVDFCache::closeAllDataFiles();
    base::ignoreResult(data::destroyObjectCache(), "teardown: nothing is left to undo when letting go fails");
    // The connectivity check leaves its log beside the set; it is no part of it.
    std::error_code ignored;
    fs::remove(folder / "checkGraphConnectivity.txt", ignored);
    if (base::failed(hr)) return E_FAIL;
    if (routed) ++report.written["road graph file"];
    return S_OK;
}

// The scale bands of a data root: the data files made here are of the
// detailed kind and shown at every scale.
HRESULT writeScaleBands(const fs::path& folder, SPBuildReport& report) {
    const char text[] = "[Fakes]\r\nScale1=2147483647\r\nScale2=2147483647\r\n";
    if (const int error = writeWholeFile(folder / "data.ini", text, sizeof text - 1); error != 0) {
        report.error = "data.ini could not be written" + hostCause(error);
        return E_FAIL;
    }
    return S_OK;
}

// What the collector still holds once its objects are in the data file's
// model: the points, settlements and boundaries, the filing of the streets
// and the country's outlines that the road network asked. Nothing of the
// data set is made of them after that.
void releaseCollected(CPCollector& collected, std::optional<CPSettlementFiling>& filing) {
    collected.network.settlementOf = nullptr;
    collected.network.townSettlement = nullptr;
    collected.network.townOf = nullptr;
    collected.network.townsDone = nullptr;
    collected.network.insideCountry = nullptr;
    filing.reset();
    std::vector<SPPlace>().swap(collected.places);
    std::vector<SPPoint>().swap(collected.pois);
    std::vector<SPUnitShape>().swap(collected.units);
    std::vector<SPCountryShape>().swap(collected.countries);
    std::vector<SPPostalArea>().swap(collected.postalAreas);
    base::returnFreeHeapPages();
}

// `objectsWritten`, when given, is called once the data file holds its
// objects, before its road graph, search index and descriptors are made:
// what the caller does from there stands beside the rest of the writing.
HRESULT writeDataSet(const fs::path& folder, const std::string& name, CPCollector& collected,
                     const SPBuildOptions& options, std::uint32_t volume, SPBuildReport& report,
                     const std::function<void()>& objectsWritten = {}) {
    // The boundaries are asked of many points from here on. Their sides are
    // banded now rather than as they are read, so that the bands do not lie
    // among the reading's buffers and keep the heap from shrinking.
    for (SPUnitShape& u : collected.units) u.sides = CPRingIndex(u.rings);
    for (SPCountryShape& c : collected.countries) c.sides = CPRingIndex(c.rings);
    std::optional<CPSettlementFiling> filing;
    filing.emplace(
        collected.places, collected.network.addresses,
        [&collected](const SPGeoPoint& at) { return smallestUnitHolding(collected.units, at); }, report,
        collected.otherSetPlaces);
    collected.network.settlementOf = [&filing](const std::u16string& street, const SPGeoLine& line) {
        return filing->settlementOf(street, line);
    };
    // Settlements are numbered from 1 in the order of the places, as the filing numbers them.
    collected.network.townSettlement = [&filing](const std::u16string& town) -> std::uint32_t {
        const std::optional<std::size_t> place = filing->town(town);
        return place ? static_cast<std::uint32_t>(*place + 1) : 0;
    };
    collected.network.townOf = [&collected](std::uint32_t settlement) -> std::uint32_t {
        if (settlement == 0 || settlement > collected.places.size()) return 0;
        const std::optional<std::size_t> town = collected.places[settlement - 1].town;
        return town ? static_cast<std::uint32_t>(*town + 1) : settlement;
    };
    // The postcodes are drawn up before the objects are made, and the
    // network asks for its towns no more once its house numbers are bound:
    // the filing goes then rather than stand beside the names and the graph.
    // The units' boundaries go with it: the postcodes and the units'
    // objects were made of them before the network, and the filing was the
    // last to ask which unit holds a point.
    collected.network.townsDone = [&filing, &collected] {
        filing.reset();
        std::vector<SPUnitShape>().swap(collected.units);
    };
    // The search index's list of postcodes is drawn up beside what follows,
    // up to the objects, which reads what the list reads and changes none
    // of it; the list's own figures join the report once it is done.
    CPSearchIndex index(folder, name, report);
    SPBuildReport postcodeReport;
    const auto drawUpPostcodes = [&] {
        return postcodeList(
            collected.places, collected.network.addresses, collected.postalAreas,
            [&filing](const std::u16string& town) { return filing->town(town); },
            [&collected](const SPGeoPoint& at) {
                std::u16string names;
                for (const SPUnitShape& u : collected.units)
                    if (unitContains(u, at)) names += (names.empty() ? u"" : u" ") + u.name;
                return names;
            },
            postcodeReport);
    };
    std::future<std::string> postcodesDrawnUp;
    try {
        postcodesDrawnUp = std::async(std::launch::async, drawUpPostcodes);
    } catch (const std::system_error&) {
        postcodesDrawnUp = std::async(std::launch::deferred, drawUpPostcodes);  // no thread to spare
    }
    const auto takePostcodes = [&] {
        if (!postcodesDrawnUp.valid()) return;
        index.postcodes(postcodesDrawnUp.get());
        for (const auto& [kind, n] : postcodeReport.written) report.written[kind] += n;
        for (const auto& [why, n] : postcodeReport.skipped) report.skipped[why] += n;
    };
    // The data set's country: of the boundaries in the data, the one that
    // holds most of its roads' ends; without one, the country named for it.
    const SPCountryShape* country = nullptr;
    std::size_t most = 0;
    const std::vector<SPRoadWay>& roads = collected.network.ways;
    const std::size_t stride = std::max<std::size_t>(1, roads.size() / kCountrySampleRoads);
    for (const SPCountryShape& c : collected.countries) {
        std::size_t inside = 0;
        for (std::size_t i = 0; i < roads.size(); i += stride)
            if (!roads[i].points.empty() && c.contains(roads[i].points.front())) ++inside;
        if (!country || inside > most) country = &c, most = inside;
    }
    std::uint32_t countryId = country ? country->id : countryIdOfIsoCode(options.country);
    if (country) {
        // Every boundary of the country counts: its exclaves, or copies of it
        // laid side by side, hold its roads as much as the largest part does.
        // They move into the test rather than be copied: nothing else asks
        // of the boundaries from here on.
        std::vector<SPCountryShape> shapes;
        for (SPCountryShape& c : collected.countries)
            if (c.id == countryId) shapes.push_back(std::move(c));
        std::vector<SPCountryShape>().swap(collected.countries);
        collected.network.insideCountry = [shapes = std::move(shapes)](const SPGeoPoint& at) {
            return std::any_of(shapes.begin(), shapes.end(), [&](const SPCountryShape& c) { return c.contains(at); });
        };
    } else if (!countryId) {
        // The national grid of the programs is Poland's: a data set that says
        // nothing of its country is listed as Poland's.
        ++report.skipped["country boundary missing from the data and no --country (listed as Poland's)"];
        countryId = kCountryPoland;
    }
    ++report.written["data set of country " + std::to_string(countryId)];
    manager::CPPOISet set;
    std::uint32_t nextId = 1;
    for (const SPPlace& p : collected.places) {
        manager::SPPOISettlement s;
        s.featureCode = p.code;
        s.id = nextId++;
        s.name = base::CPString(p.name.c_str());
        s.longitude = static_cast<float>(p.lon);
        s.latitude = static_cast<float>(p.lat);
        // A place without a name cannot be listed; it is counted among the objects left out.
        if (base::failed(set.addSettlement(s))) ++report.skipped["settlement without a name in the point list"];
    }
    // The points' settlements are found before the file is written, on the
    // machine's threads, and the finder goes with them.
    std::vector<std::uint32_t> poiSettlements(collected.pois.size());
    {
        const CPPlaceFinder placeOfPoint(collected.places);
        constexpr std::size_t kGrain = 1024;
        base::parallelFor(collected.pois.size(), kGrain, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                const SPPoint& p = collected.pois[i];
                poiSettlements[i] = placeOfPoint.settlementOf(p.city, p.lon, p.lat);
            }
        });
    }
    for (std::size_t i = 0; i < collected.pois.size(); ++i) {
        const SPPoint& p = collected.pois[i];
        manager::SPPOIEntry e;
        e.id = nextId++;
        e.name = base::CPString(p.name.c_str());
        e.featureCode = p.code;
        e.longitude = static_cast<float>(p.lon);
        e.latitude = static_cast<float>(p.lat);
        e.settlementId = poiSettlements[i];
        if (base::failed(set.insertPOI(e))) ++report.skipped["point of interest refused by the point list"];
    }
    std::vector<std::uint32_t>().swap(poiSettlements);
    // The point list holds the points now: their names and positions go
    // before the objects are made rather than stand beside them.
    std::vector<SPPoint>().swap(collected.pois);
    manager::SPPOIFileSettings settings;
    // The search picks index files by the country they are listed under.
    settings.volumeIds = {countryId};
    // The file's own index in the data set: 0 belongs to the points that the
    // PC manager imports beside the map, so that both open together.
    settings.volumeId = volume;
    settings.addMapObjects = [&](const manager::CPMapObjectContext& context) {
        // The road network takes the addresses that the list reads.
        takePostcodes();
        const HRESULT hr = addMapObjects(context, collected, report);
        // The file holds the collected objects now: what they were made of
        // goes before the file is prepared, which is the build's peak.
        releaseCollected(collected, filing);
        return hr;
    };
    const std::u16string path = platform::paths().fromHost(folder / (name + ".kvdf"));
    settings.path = base::CPString(path.c_str());
    // The set is made in its own working folder and replaces the old one only once complete.
    settings.targetInWorkingFolder = true;
    settings.objectsWritten = objectsWritten;
    // The data file carries a road graph once it holds a link.
    const auto routed = [&report] {
        const auto links = report.written.find("road graph link");
        return links != report.written.end() && links->second > 0;
    };
    // The road graph file is cut from the written data file while the index is made.
    index.beside = [&]() -> std::function<HRESULT()> {
        if (!routed()) return nullptr;
        return [&folder, &name] { return writeGraphFile(folder, name); };
    };
    manager::SPPOIWriteReport written;
    if (const HRESULT hr = set.writeDataFile(settings, &index, &written); base::failed(hr)) {
        // The road graph is completed while the file is written, and says what failed.
        if (!report.error.empty()) return E_FAIL;
        if (hr == manager::kErrObjectsShareOneSpot)
            report.error = "more than " + std::to_string(manager::kMaxObjectsPerRegion) +
                           " objects stand at one spot of the map (one address or point repeated that many times, "
                           "most often), and a region of the data file holds no more: the input needs mending there";
        else
            report.error = "the data file or its search index could not be written" + writeCause(hr);
        return E_FAIL;
    }
    // The search index descriptor copies each index's header, so the
    // programs need not map the index to learn it.
    const std::u16string qsi = platform::paths().fromHost(folder / (name + ".qsi"));
    std::vector<std::uint8_t> header(data::SPQSICacheInfo::kHeaderSize);
    if (std::FILE* f = std::fopen((folder / (name + ".qsi")).c_str(), "rb")) {
        header.resize(std::fread(header.data(), 1, header.size(), f));
        std::fclose(f);
    }
    data::CPQSICacheManager descriptors;
    if (!descriptors.makeInfo(qsi.c_str(), base::ByteView(header.data(), header.size()))) {
        report.error = "the search index descriptor could not be written";
        return E_FAIL;
    }
    if (const HRESULT hr = descriptors.write(
            data::descriptorPath(platform::paths().fromHost(folder).c_str(), data::CPQSICacheManager::kFileName)
                .c_str());
        base::failed(hr)) {
        report.error = "the search index descriptor could not be written" + writeCause(hr);
        return E_FAIL;
    }
    if (base::failed(writeScaleBands(folder, report))) return E_FAIL;
    // The preload list beside the data file: a device set to preload its maps
    // reads this data file into memory at start.
    {
        const std::string text = data::preloadListText({name + ".kvdf"});
        if (const int error = writeWholeFile(folder / (name + ".fpi"), text.data(), text.size()); error != 0) {
            report.error = name + ".fpi could not be written" + hostCause(error);
            return E_FAIL;
        }
    }
    if (base::failed(writeDescriptorsAndGraph(folder, name, static_cast<int>(settings.volumeId), routed(),
                                              index.besideResult, report)))
        return E_FAIL;
    report.written["settlement"] = written.settlementsWritten;
    report.written["poi"] = written.poisWritten;
    if (written.skippedBadPosition) report.skipped["position outside the map grid"] += written.skippedBadPosition;
    if (written.skippedRefused) report.skipped["feature code of another class"] += written.skippedRefused;
    return S_OK;
}

/// A reading of the input: the objects collected and the encoder of their texts.
// The ways a turn restriction starts and ends on, which a counting reading
// keeps so that it finds the restrictions as a whole reading does.
void noteRestrictedWays(const osmium::Relation& r, std::unordered_set<OsmId>& ways) {
    if (!r.tags().has_tag("type", "restriction")) return;
    for (const osmium::RelationMember& m : r.members()) {
        const std::string_view role = m.role();
        if (m.type() == osmium::item_type::way && (role == "from" || role == "to")) ways.insert(m.ref());
    }
}

struct SPReading {
    std::unique_ptr<CPMapTextEncoder> encoder;
    std::unique_ptr<CPCollector> collector;
};

// A whole reading's objects kept for the sets' readings: what the input's
// header says of its region, and what the reading left out after the last
// object (incomplete areas, damage), which each set's reading counts too.
struct SPKeptInput {
    std::unique_ptr<CPObjectSpool> spool;
    std::optional<SPGeoExtent> region;
    std::map<std::string, std::size_t> skippedAfter;

    bool usable() const { return spool && spool->usable(); }
};

// What a collector does once every object is in: shared by a reading of the
// input and one of kept objects.
HRESULT finishInput(SPReading& reading, SPBuildReport& report) {
    CPCollector& collector = *reading.collector;
    const CPMapTextEncoder& texts = *reading.encoder;
    collector.finishReading();
    // What reading freed (the location index, the decoders' buffers in the
    // arenas of their threads) goes back to the system before the objects
    // of the map are made; the allocator would otherwise keep it.
    base::returnFreeHeapPages();
    collector.addPlaceAreas();
    report.transliterated = texts.transliterated();
    if (texts.cutTexts())
        report.skipped["name longer than " + std::to_string(kMaxTextLength) + " characters (cut)"] += texts.cutTexts();
    if (texts.invalidBytes()) report.skipped["bad UTF-8 sequence (replaced)"] += texts.invalidBytes();
    return S_OK;
}

// Reads the input into a collector, which in a map of several sets keeps
// the objects of one set alone. E_FAIL with the reason in `report.error` when
// nothing of the input could be read. A large input's node positions wait in a
// file of the working folder `work` while its ways are read.
//
// With `kept`, the reading's objects are kept for the sets' readings; where
// they could not be kept whole, `kept` is left unusable.
// Why the input could not be read. A file that opens but does not decode is
// damaged or cut short, which the decoder's own words ("end of buffer
// exception") do not tell a user; they follow, for whoever mends the file.
std::string whyUnreadable(const std::exception& e) {
    const std::string what = e.what();
    const auto* io = dynamic_cast<const osmium::io_error*>(&e);
    const bool undecodable =
        dynamic_cast<const protozero::exception*>(&e) || dynamic_cast<const osmium::pbf_error*>(&e) ||
        dynamic_cast<const osmium::xml_error*>(&e) ||
        (io && (what.starts_with("failed to uncompress") || what.starts_with("LZ4 decompression")));
    return undecodable ? "the input could not be read: the file is damaged or cut short (" + what + ")"
                       : "the input could not be read: " + what;
}

HRESULT readInput(const fs::path& input, const fs::path& work, CPProgress& progress, const CPMapSets* sets,
                  std::size_t ownSet, bool counting, SPReading& reading, SPBuildReport& report,
                  SPKeptInput* kept = nullptr) {
    const auto fail = [&](const std::string& why) {
        if (report.error.empty()) report.error = why;
        return E_FAIL;
    };
    std::error_code sizeUnknown;
    const bool large = fs::file_size(input, sizeUnknown) >= kFiledPositionsFrom && !sizeUnknown;
    // The relations are read first from the end of the file alone; when the
    // whole file then shows more of them, the file was not in order and is
    // read again, its relations from all of it.
    const SPBuildReport before = report;
    for (const bool fromTail : {true, false}) {
        if (kept) kept->spool->clear();
        reading.collector.reset();
        report = before;
        reading.encoder = std::make_unique<CPMapTextEncoder>();
        reading.collector = std::make_unique<CPCollector>(report, *reading.encoder);
        CPCollector& collector = *reading.collector;
        collector.sets = sets;
        collector.ownSet = ownSet;
        collector.counting = counting;
        if (kept) kept->spool->watchRestrictedWays(&collector.restrictedWays);
        SPRelationPass relations;
        bool complete = false;
        // Node positions filed in the working folder that could not be read
        // back: the ways that needed them would lose nodes, so nothing is built.
        bool positionsLost = false;
        std::map<std::string, std::size_t> skippedAtLastObject;
        std::exception_ptr relationFailure;
        try {
            const osmium::io::File file(input.string());
            osmium::area::Assembler::config_type config;
            // The assembler takes the multipolygon and boundary relations only:
            // closed ways, most of them small, are areas of their own and much
            // cheaper to check here.
            CPAreaAssembly areas{config};
            areas.assembleLater(true);
            SPMadeAreas made;
            made.assembly = &areas;
            auto& areaHandler = areas.handler([&made](osmium::memory::Buffer&& b) { made.add(std::move(b)); });
            const auto readAllRelations = [&](const std::function<void(std::uint64_t)>& shown) {
                try {
                    relations = readRelations(
                        file, fromTail,
                        [&](const osmium::Relation& r) {
                            areas.relation(r);
                            if (counting) noteRestrictedWays(r, collector.restrictedWays);
                        },
                        shown);
                    areas.prepare_for_lookup();
                } catch (...) {
                    relationFailure = std::current_exception();
                    throw;
                }
            };
            // The tail of a file in order is read beside the start of the
            // reading, which holds nodes alone for most of the file; with
            // one thread, or from the whole file, the relations come first.
            std::shared_future<void> relationsRead;
            if (fromTail && base::workerCount() >= 2 && mayReadTail(file))
                relationsRead = std::async(std::launch::async, readAllRelations, [](std::uint64_t) {}).share();
            else
                readAllRelations([&](std::uint64_t offset) {
                    progress.show("reading relations", static_cast<std::size_t>(offset));
                });
            CPAfterRelations<std::remove_reference_t<decltype(areaHandler)>> areasAfterRelations(areaHandler,
                                                                                                 relationsRead);
            // A large input's node positions wait in a file of the working folder.
            const auto index =
                large ? std::make_unique<CPNodeLocationIndex>(work) : std::make_unique<CPNodeLocationIndex>();
            osmium::handler::NodeLocationsForWays<CPNodeLocationIndex> locations(*index);
            locations.ignore_errors();
            osmium::io::Reader reader(file, osmium::osm_entity_bits::all, osmium::io::read_meta::no);
            // The region that the file's header names, read from the reading's own header.
            if (const osmium::Box box = reader.header().box(); box.valid())
                collector.region = SPGeoExtent{box.bottom_left().lon(), box.bottom_left().lat(), box.top_right().lon(),
                                               box.top_right().lat()};
            try {
                readObjects(reader, locations, areasAfterRelations, made, collector, kept ? kept->spool.get() : nullptr,
                            [&](std::uint64_t offset) {
                                progress.show("reading nodes, ways, relations", static_cast<std::size_t>(offset));
                            });
            } catch (...) {
                skippedAtLastObject = report.skipped;
                positionsLost = index->readBackFailed();
                throw;
            }
            skippedAtLastObject = report.skipped;
            positionsLost = index->readBackFailed();
            reader.close();
            if (relationsRead.valid()) relationsRead.get();
            areas.for_each_incomplete_relation(
                [&](const osmium::relations::RelationHandle&) { collector.skip("multipolygon with members missing"); });
            const auto& stats = areas.stats();
            if (stats.open_rings) report.skipped["area with rings that are not closed"] += stats.open_rings;
            if (stats.intersections) report.skipped["area whose outline crosses itself"] += stats.intersections;
            complete = true;
        } catch (const std::exception& e) {
            progress.done();
            // Relations that cannot be read fail the build before anything
            // else of the input counts, however far the reading beside them got.
            if (relationFailure) {
                report = before;
                try {
                    std::rethrow_exception(relationFailure);
                } catch (const std::exception& failure) {
                    collector.skip(std::string("input damaged: ") + failure.what());
                    return fail(whyUnreadable(failure));
                }
            }
            collector.skip(std::string("input damaged: ") + e.what());
            if (report.nodes + report.ways == 0) return fail(whyUnreadable(e));
        }
        if (positionsLost) return fail("the node positions kept in the working folder could not be read back");
        if (kept) {
            kept->region = collector.region;
            kept->skippedAfter.clear();
            for (const auto& [why, n] : report.skipped) {
                const auto before = skippedAtLastObject.find(why);
                const std::size_t had = before == skippedAtLastObject.end() ? 0 : before->second;
                if (n > had) kept->skippedAfter[why] = n - had;
            }
        }
        if (!relations.tailOnly || (complete && report.relations == relations.relations)) break;
    }
    if (kept && !kept->spool->finish()) kept->spool->clear();
    return finishInput(reading, report);
}

// A set's reading of the objects that the whole reading kept, as readInput
// would make it of the input. E_FAIL with the reason in `report.error` when
// they cannot be read back.
HRESULT readKept(const SPKeptInput& kept, CPProgress& progress, const CPMapSets* sets, std::size_t ownSet,
                 SPReading& reading, SPBuildReport& report) {
    reading.collector.reset();
    reading.encoder = std::make_unique<CPMapTextEncoder>();
    reading.collector = std::make_unique<CPCollector>(report, *reading.encoder);
    CPCollector& collector = *reading.collector;
    collector.sets = sets;
    collector.ownSet = ownSet;
    collector.region = kept.region;
    // A buffer whose objects all lie in one other band gives this set
    // nothing: their roads meet no other band, so no border node either.
    // Nor does one of relations that no band's reading takes in but for the
    // counts of the whole reading, which a set's report leaves to it.
    const auto wanted = [sets, ownSet](const CPObjectSpool::SPKeptBox& box) {
        if (!sets) return true;
        if (box.nowhere) return false;
        if (box.empty()) return true;
        const std::size_t first = sets->of({box.minLon, box.minLat}), last = sets->of({box.maxLon, box.maxLat});
        return first != last || first == ownSet;
    };
    std::string why;
    const bool read = kept.spool->replay(
        [&](const SPReadBuffer& buffer) {
            collectBuffer(buffer, collector);
            progress.show("reading the objects again", static_cast<std::size_t>(buffer.offset));
        },
        why, wanted);
    if (!read) {
        report.error = why;
        return E_FAIL;
    }
    const CPObjectSpool::SPLeftOut& left = kept.spool->leftOut();
    report.nodes += left.nodes;
    report.ways += left.ways;
    report.relations += left.relations;
    for (const auto& [reason, n] : kept.skippedAfter) report.skipped[reason] += n;
    return finishInput(reading, report);
}

// How many objects the data file of what was collected would hold, told
// before it is written: a road way is cut into pieces at its junctions and
// gives routing roads and name chains besides, an address a point and its
// name.
std::size_t objectEstimate(const CPCollector& c) {
    constexpr std::size_t kPerRoadWay = 4, kPerAddress = 2;
    const CPCollector::SPTally& t = c.tally;
    // A counting reading keeps some roads for its turn restrictions, which its tally counts already.
    const std::size_t ways = c.counting ? t.ways : c.network.ways.size();
    return c.places.size() + c.pois.size() + t.pois + c.lines.size() + t.lines + c.areas.size() + t.areas +
           c.units.size() + kPerAddress * (c.network.addresses.size() + t.addresses) + kPerRoadWay * ways;
}

/// The box of what a reading found, for an input whose header names no region.
SPGeoExtent extentOf(const CPCollector& c) {
    SPGeoExtent box = c.tally.seen;
    for (const SPPlace& p : c.places) box.widen({p.lon, p.lat});
    for (const SPPoint& p : c.pois) box.widen({p.lon, p.lat});
    for (const SPRoadWay& w : c.network.ways)
        for (const SPGeoPoint& p : w.points) box.widen(p);
    return box;
}

// Adds what one set's build wrote, found and left out to the report of the
// whole map. What the whole input's reading found and left out is the whole
// reading's; a set's reading meets the same objects and counts them again,
// so of a set's counts only those of kinds and reasons that the reading
// never counts are added: what its writing found and left out (the towns
// that its streets were filed under, and why some were not).
void addSetReport(const SPBuildReport& whole, const SPBuildReport& set, SPBuildReport& into) {
    for (const auto& [kind, n] : set.written) into.written[kind] += n;
    for (const auto& [kind, n] : set.found)
        if (!whole.found.count(kind)) into.found[kind] += n;
    for (const auto& [why, n] : set.skipped)
        if (!whole.skipped.count(why)) into.skipped[why] += n;
}

// The road graphs' extra data in the data root, which joins the sets' graphs
// at the nodes where their roads cross: made by the programs' own data access
// as a device makes it on first use, so that the device need not.
HRESULT writeRootGraphData(const fs::path& root, SPBuildReport& report) {
    const std::u16string folder = platform::paths().fromHost(root);
    data::CPObjectCache* objects = nullptr;
    HRESULT hr = data::getObjectCache(&objects);
    if (base::succeeded(hr) && objects) hr = objects->attachDataSets(folder.c_str());
    if (base::succeeded(hr) && objects) {
        data::CPRoadGraph graph;
        graph.setLogFolder(folder);
        hr = graph.loadAll();
        if (base::succeeded(hr)) hr = graph.loadExternalNodes(true, folder.c_str());
        if (base::succeeded(hr)) hr = graph.loadDisconnectedRoads(true, folder.c_str());
    }
    data::CPKVDFCache::closeAllDataFiles();
    base::ignoreResult(data::destroyObjectCache(), "teardown: nothing is left to undo when letting go fails");
    std::error_code ignored;
    fs::remove(root / "checkGraphConnectivity.txt", ignored);
    if (base::failed(hr)) {
        report.error = failureOfReadBack(hr, "the road graph data that joins the map sets could not be written",
                                         "the map sets do not open together");
        return E_FAIL;
    }
    return S_OK;
}

// Lets go of `spool` on a thread of its own; with no thread to spare, here and now.
std::future<void> releaseBeside(std::unique_ptr<CPObjectSpool> spool) {
    auto release = [owned = std::shared_ptr<CPObjectSpool>(std::move(spool))]() mutable { owned.reset(); };
    try {
        return std::async(std::launch::async, release);
    } catch (const std::system_error&) {
        release();
        return {};
    }
}

/// Returned when a band of the map holds more than a set takes.
constexpr HRESULT kErrTooFewSets = base::resultCode(0xC0049001u);

// A map too large for one data file: the input is read again for each set,
// which keeps the objects of its band alone, and the set is written into the
// folder of its slot under the map's folder. A band without objects makes no
// set. kErrTooFewSets, with the band's objects in `crowded`, when a band holds
// far more than a set's share.
HRESULT writeSets(const fs::path& input, const fs::path& work, const SPGeoExtent& region, std::size_t count,
                  const SPBuildOptions& options, CPProgress& progress, SPKeptInput& kept, SPBuildReport& report,
                  std::size_t& crowded) {
    const CPMapSets sets(region, count);
    const SPBuildReport read = report;
    struct SPSetReading {
        SPBuildReport part;
        SPReading reading;
        HRESULT hr = S_OK;
    };
    const auto readSet = [&](std::size_t k) {
        auto set = std::make_unique<SPSetReading>();
        set->hr = kept.usable() ? readKept(kept, progress, &sets, k, set->reading, set->part)
                                : readInput(input, work, progress, &sets, k, false, set->reading, set->part);
        return set;
    };
    // The kept objects of the next set are read while this set's objects
    // are given up and its road graph, search index and descriptors are
    // made, which take one thread or two: the reading's memory grows as
    // theirs goes, well below the peak of the objects' making. An input read
    // again for each set is read one set at a time, its reading taking the
    // memory and threads of a whole reading; with one thread asked for,
    // everything is done on it.
    std::future<std::unique_ptr<SPSetReading>> ahead;
    const bool readAhead = kept.usable() && base::workerCount() >= 2;
    std::size_t made = 0;
    std::future<void> spoolReleased;
    for (std::size_t k = 0; k < count; ++k) {
        const std::unique_ptr<SPSetReading> set = ahead.valid() ? ahead.get() : readSet(k);
        SPBuildReport& part = set->part;
        SPReading& reading = set->reading;
        if (base::failed(set->hr)) {
            report.error = part.error;
            return E_FAIL;
        }
        const auto readNext = [&, next = k + 1] {
            if (readAhead && next < count && !ahead.valid()) ahead = std::async(std::launch::async, readSet, next);
        };
        CPCollector& collector = *reading.collector;
        // The boundaries of units stand in every set; a band with nothing else of its own makes none.
        if (objectEstimate(collector) == collector.units.size()) continue;
        // The objects lie unevenly: a band far above a set's share takes more, narrower bands.
        if (objectEstimate(collector) > objectsPerSet() * 2) {
            crowded = objectEstimate(collector);
            return kErrTooFewSets;
        }
        // The last set is read and takes no narrower bands: the kept objects'
        // file goes beside its writing rather than after it (a file of
        // gigabytes takes a while to give back).
        if (k + 1 == count && kept.spool) spoolReleased = releaseBeside(std::move(kept.spool));
        collector.network.seamNodes = &collector.seamNodes;
        if (collector.seamsBeyondNumbering)
            part.skipped["road crossing between map sets beyond the border nodes numbered (not joined)"] +=
                collector.seamsBeyondNumbering;
        const fs::path folder = work / kSetFolders[made];
        std::error_code ec;
        if (!fs::create_directory(folder, ec) || ec) {
            report.error = "cannot make " + folder.string() + ": " + ec.message();
            return E_FAIL;
        }
        progress.show("writing the map sets", 0);
        // The programs know a set's files by their names alone in places: each set's are its own.
        std::string folderName = kSetFolders[made];
        folderName[0] = 'd';
        const std::string name = dataSetName(input) + "-" + folderName;
        const HRESULT written = writeDataSet(folder, name, collector, options,
                                             kMapVolume + static_cast<std::uint32_t>(made), part, readNext);
        if (base::failed(written)) {
            report.error = "map set " + std::string(kSetFolders[made]) + ": " + part.error;
            return E_FAIL;
        }
        addSetReport(read, part, report);
        ++made;
    }
    // Every set is read: the kept objects' file goes before the sets are joined.
    if (spoolReleased.valid()) spoolReleased.get();
    kept.spool.reset();
    report.sets = made;
    if (base::failed(writeScaleBands(work, report))) return E_FAIL;
    return writeRootGraphData(work, report);
}

// The map as several sets: the whole reading given back, the sets written
// band by band, and written again in more, narrower bands where a band holds
// far more than its share, up to the most sets the programs attach.
HRESULT writeManySets(const fs::path& input, const fs::path& work, std::size_t count, const SPBuildOptions& options,
                      CPProgress& progress, SPReading& whole, SPKeptInput& kept, SPBuildReport& report) {
    const SPGeoExtent region = whole.collector->region ? *whole.collector->region : extentOf(*whole.collector);
    whole.collector.reset();
    whole.encoder.reset();
    base::returnFreeHeapPages();
    const SPBuildReport read = report;
    for (;;) {
        if (count > kMaxSets) {
            report.error = "the map would take " + std::to_string(count) + " map sets (" + report.setsWhy +
                           "), and the programs attach at most " + std::to_string(kMaxSets);
            return E_FAIL;
        }
        std::size_t crowded = 0;
        const HRESULT hr = writeSets(input, work, region, count, options, progress, kept, report, crowded);
        if (hr != kErrTooFewSets) return hr;
        if (count == kMaxSets) {
            report.error = "a band of the map holds about " + std::to_string(crowded) +
                           " objects, more than one data file is given, in the most map sets the programs attach";
            return E_FAIL;
        }
        // What the bands written so far hold goes; the sets are made again from the whole reading's report.
        std::error_code ec;
        for (const char* folder : kSetFolders) fs::remove_all(work / folder, ec);
        report = read;
        count = std::min(kMaxSets, std::max(count + 1, count * crowded / objectsPerSet()));
    }
}

// The disk space that the kept objects of a reading may take: the free
// space but for what the sets themselves need, about twice the input, and
// some to spare for everything else on the disk. The objects take about six
// times the bytes of a PBF input; where they would pass this, the sets read
// the input again.
std::uint64_t spoolBudget(const fs::path& work, std::uint64_t inputBytes) {
    constexpr std::uint64_t kSpare = 1ull << 30;
    std::error_code unknown;
    const fs::space_info space = fs::space(work, unknown);
    const std::uint64_t kept = kSpare + 2 * inputBytes;
    return unknown || space.available <= kept ? 0 : space.available - kept;
}

}  // namespace

HRESULT buildMap(const fs::path& input, const fs::path& output, const SPBuildOptions& options, SPBuildReport& report) {
    // Before any reader starts, which reads the sizes of its queues from the environment.
    boundReadingQueues();
    std::error_code ec;
    const std::size_t size = static_cast<std::size_t>(fs::file_size(input, ec));
    if (ec) {
        report.error = "cannot read " + input.string() + ": " + ec.message();
        return E_FAIL;
    }
    // "maps/" and "maps/." name the folder maps, whose own name the working folders beside it take.
    fs::path target = fs::absolute(output, ec).lexically_normal();
    if (!target.has_filename()) target = target.parent_path();
    if (!target.has_filename() || target == target.root_path()) {
        report.error = "a data set cannot take the place of " + target.string();
        return E_FAIL;
    }
    // A folder that is not a data set is refused before any work is done; the exchange looks again.
    if (std::string why = whyNotReplaceable(target); !why.empty()) {
        report.error = std::move(why);
        return E_FAIL;
    }
    const fs::path parent = target.parent_path();
    fs::create_directories(parent, ec);
    removeStaleWork(target);
    const fs::path work = parent / (target.filename().string() + ".partial-" + std::to_string(getpid()));
    fs::remove_all(work, ec);
    if (!fs::create_directory(work, ec) || ec) {
        report.error = "cannot write beside " + target.string() + ": " + ec.message();
        return E_FAIL;
    }
    auto giveUp = [&](const std::string& why) {
        if (report.error.empty()) report.error = why;
        std::error_code ignored;
        fs::remove_all(work, ignored);
        return E_FAIL;
    };

    CPProgress progress(options.progress, size);
    SPReading reading;
    const std::size_t perSet = objectsPerSet();
    // An input far larger than a set's share is first only counted: it makes
    // several sets, each read again on its own, and keeping its objects to
    // learn how many would take most of the build's memory.
    const bool counting = size >= perSet * kInputBytesOfASet;
    const SPBuildReport initial = report;
    // A counted input's objects are kept, so that what is made of them reads the input no more.
    SPKeptInput kept;
    if (counting) kept.spool = std::make_unique<CPObjectSpool>(work, spoolBudget(work, size));
    if (base::failed(
            readInput(input, work, progress, nullptr, 0, counting, reading, report, counting ? &kept : nullptr)))
        return giveUp(report.error);
    if (reading.collector->places.empty() && reading.collector->pois.empty() && reading.collector->tally.pois == 0)
        return giveUp("no settlement or point of interest found");
    const std::size_t objects = objectEstimate(*reading.collector);
    if (counting && setsFor(objects, perSet) == 1) {
        // Denser than it looked: one set after all, for which the input is read whole.
        report = initial;
        reading.collector.reset();
        reading.encoder.reset();
        base::returnFreeHeapPages();
        const HRESULT hr = kept.usable() ? readKept(kept, progress, nullptr, 0, reading, report)
                                         : readInput(input, work, progress, nullptr, 0, false, reading, report);
        kept.spool.reset();
        if (base::failed(hr)) return giveUp(report.error);
    }
    CPCollector& collector = *reading.collector;
    if (const std::size_t count = setsFor(objects, perSet); count > 1) {
        report.setsWhy = "about " + std::to_string(objects) + " objects, more than the " + std::to_string(perSet) +
                         " that one data file is given";
        if (base::failed(writeManySets(input, work, count, options, progress, reading, kept, report)))
            return giveUp(report.error);
    } else {
        progress.show("writing the data set", 0);
        if (base::failed(writeDataSet(work, dataSetName(input), collector, options, kMapVolume, report)))
            return giveUp(report.error);
        progress.show("writing the data set", size);
    }
    progress.done();

    if (std::string failure = replaceDataSet(work, target); !failure.empty()) {
        report.error = std::move(failure);
        // Where the older folder could not be put back, it lies under the working name: it is kept.
        std::error_code ignored;
        if (whyNotReplaceable(work).empty()) fs::remove_all(work, ignored);
        return E_FAIL;
    }
    return S_OK;
}

std::string formatReport(const SPBuildReport& r) {
    std::ostringstream out;
    out << "read: " << r.nodes << " nodes, " << r.ways << " ways, " << r.relations << " relations\n";
    out << "roads: " << static_cast<long long>(std::llround(r.roadKilometres * 10)) / 10.0 << " km, " << r.namedStreets
        << " named streets, " << r.oneWays << " one-way, " << r.roundaboutWays << " roundabout ways\n";
    out << "house numbers: " << r.houseNumbers << "\n";
    out << "turn restrictions: " << r.restrictions << "\n";
    out << "area holes: " << r.areaHoles << "\n";
    out << "characters transliterated: " << r.transliterated << "\n";
    if (r.sets > 1) out << "map sets: " << r.sets << " (" << r.setsWhy << ")\n";
    out << "found:\n";
    for (const auto& [kind, n] : r.found) out << "  " << kind << ": " << n << "\n";
    out << "written:\n";
    for (const auto& [kind, n] : r.written) out << "  " << kind << ": " << n << "\n";
    out << "skipped:\n";
    for (const auto& [why, n] : r.skipped) out << "  " << why << ": " << n << "\n";
    return out.str();
}

}  // namespace mapbuild
