#pragma once

// The street network of a map being built: road ways cut into road elements
// at every junction, the road names and route numbers that the elements
// refer to, the address points bound to the nearest element of their
// street, and the routable elements fed into the data file's road graph with
// their directions, lengths, classes and turn restrictions.

#include "base/result.h"
#include "map_builder.h"
#include "tag_table.h"

#include <osmium/osm/location.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <unordered_map>
#include <vector>

namespace manager {
class CPMapObjectContext;
}

namespace mapbuild {

/// Feature codes of the objects that the network adds besides its roads.
inline constexpr std::uint16_t kRoadNameCode = 4201;
inline constexpr std::uint16_t kRouteNumberCode = 4202;
/// The chains of consecutive road pieces that a road name or route number
/// lists as its components; they are not drawn themselves.
inline constexpr std::uint16_t kNameAggregateCode = 4203;
/// The chain of a way's consecutive pieces that the map draws as one line is stored under the road's code plus
/// this; its drawing is the road's.
inline constexpr std::uint16_t kClassAggregateCodeOffset = 300;
inline constexpr std::uint16_t kAddressPointCode = 4301;
inline constexpr std::uint16_t kAddressPointNameCode = 4302;
/// A routing-level road of a road class is stored under the class's code
/// plus this; the map draws the road pieces, not these.
inline constexpr std::uint16_t kRoutingRoadCodeOffset = 20000;
/// The most elements a routing-level road holds (its record counts them in 6 bits).
inline constexpr std::size_t kMaxRoutingRoadElements = 63;

using OsmId = std::int64_t;

struct SPGeoPoint {
    double lon, lat;
};
using SPGeoLine = std::vector<SPGeoPoint>;

/// The smallest box of degrees that holds some points; empty until widened.
struct SPGeoExtent {
    double minLon = 1e9, minLat = 1e9, maxLon = -1e9, maxLat = -1e9;

    /// The box of every point of the rings.
    static SPGeoExtent of(const std::vector<SPGeoLine>& rings) {
        SPGeoExtent box;
        for (const SPGeoLine& ring : rings)
            for (const SPGeoPoint& p : ring) box.widen(p);
        return box;
    }
    void widen(const SPGeoPoint& p) {
        minLon = std::min(minLon, p.lon), maxLon = std::max(maxLon, p.lon);
        minLat = std::min(minLat, p.lat), maxLat = std::max(maxLat, p.lat);
    }
    bool holds(const SPGeoPoint& p) const {
        return p.lon >= minLon && p.lon <= maxLon && p.lat >= minLat && p.lat <= maxLat;
    }
    bool nearEdge(const SPGeoPoint& p, double metres) const;
};

/// A road way's points as the input gives them, in 32-bit units of 1e-7
/// degrees: half the room of two doubles, for the millions of points of a
/// country's roads. Each reads back as the very degrees of its node's
/// position, so nothing made of the points changes for being kept so.
class CPFixedLine {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = SPGeoPoint;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = SPGeoPoint;

        const_iterator() = default;
        explicit const_iterator(std::vector<osmium::Location>::const_iterator at) : at_(at) {}
        SPGeoPoint operator*() const { return degrees(*at_); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(at_++); }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        std::vector<osmium::Location>::const_iterator at_;
    };

    void reserve(std::size_t n) { points_.reserve(n); }
    /// A valid position of a node.
    void push_back(const osmium::Location& at) { points_.push_back(at); }
    std::size_t size() const { return points_.size(); }
    bool empty() const { return points_.empty(); }
    SPGeoPoint operator[](std::size_t i) const { return degrees(points_[i]); }
    /// A point as the input gives it, which reads back as `operator[]`'s degrees.
    const osmium::Location& location(std::size_t i) const { return points_[i]; }
    SPGeoPoint front() const { return degrees(points_.front()); }
    const_iterator begin() const { return const_iterator(points_.begin()); }
    const_iterator end() const { return const_iterator(points_.end()); }
    /// The points as a line of degrees.
    SPGeoLine line() const {
        SPGeoLine out;
        out.reserve(points_.size());
        for (const osmium::Location& at : points_) out.push_back(degrees(at));
        return out;
    }
    void swap(CPFixedLine& other) noexcept { points_.swap(other.points_); }

    /// The degrees of a valid position.
    static SPGeoPoint degrees(const osmium::Location& at) { return {at.lon_without_check(), at.lat_without_check()}; }

private:
    std::vector<osmium::Location> points_;
};

/// A road way as read from the input.
struct SPRoadWay {
    std::uint16_t code = 0;
    /// Segment type (bits 0-3) and routability of the road record.
    std::uint8_t attributes = 0;
    /// 1: driven along its nodes only; -1: against them only; 0: both ways.
    int direction = 0;
    bool roundabout = false, toll = false;
    /// A slip road onto or off another road (OSM's `*_link`).
    bool slipRoad = false;
    /// The kind of a bridge or tunnel (its part kind); 0 for a plain road.
    std::uint8_t brunnel = 0;
    LinkAccess access = LinkAccess::all;
    std::u16string name;
    std::vector<std::u16string> routeNumbers;
    std::vector<OsmId> nodes;
    CPFixedLine points;
};

/// A turn from one road way onto another at a node: banned, or the only one allowed.
struct SPTurnRestriction {
    std::size_t from = 0, to = 0;  // indexes of the road ways
    OsmId via = 0;
    bool mandatory = false;
};

/// A house number of a street at its position, with the town and postcode
/// it names (empty when it names none).
struct SPAddress {
    std::u16string number, street, city, postcode;
    SPGeoPoint at{};
    /// Whether a node of its own gives the position, rather than the centre of an outline.
    bool fromNode = false;
};

/// The house numbers from reading until they are bound to their streets. A
/// country's addresses repeat a few thousand texts: each is kept here once,
/// and an address is the numbers of its texts and its position, in the order
/// the addresses were added.
class CPAddressBook {
public:
    struct SPEntry {
        std::uint32_t number = 0, street = 0, city = 0, postcode = 0;
        SPGeoPoint at{};
    };

    CPAddressBook() = default;
    CPAddressBook(CPAddressBook&&) = default;
    CPAddressBook& operator=(CPAddressBook&&) = default;
    // The texts point into the map of known texts, which a copy would not share.
    CPAddressBook(const CPAddressBook&) = delete;
    CPAddressBook& operator=(const CPAddressBook&) = delete;

    void add(SPAddress address);
    /// Makes one address of those with the same number, street, town and
    /// postcode (where both give them) that lie within the given distance of
    /// one another, as a shop and the building it stands in do: the one left
    /// keeps a node's position where one of them has a node, otherwise the
    /// first one's, and the town and postcode that either gives. Addresses
    /// further apart stay apart. Gives the number of addresses taken away.
    std::size_t mergeNear(double metres);
    /// Gives back the room that adding left spare.
    void shrink() {
        entries_.shrink_to_fit();
        fromNode_.shrink_to_fit();
    }
    void clear();

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const SPEntry& operator[](std::size_t i) const { return entries_[i]; }
    std::vector<SPEntry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<SPEntry>::const_iterator end() const { return entries_.end(); }
    /// A text of the addresses by its number; empty texts have one too.
    const std::u16string& text(std::uint32_t number) const { return texts_[number]; }
    /// The number of distinct texts; each text's number is below it.
    std::size_t textCount() const { return texts_.size(); }

private:
    std::uint32_t textOf(std::u16string&& text);
    /// The slot of `slots_` that holds a text of this hash and these
    /// characters, or the free one where it would go.
    std::size_t slotOf(std::u16string_view text, std::uint32_t hash) const;
    void growSlots();

    std::vector<SPEntry> entries_;
    std::vector<bool> fromNode_;
    /// Every distinct text once, by its number.
    std::vector<std::u16string> texts_;
    /// The texts by their hash, open addressed in a table of a power of two
    /// that is never more than half full: each slot a text's hash in its
    /// high half and its number + 1 in its low half, 0 when free. A country
    /// names the same few streets and towns millions of times over.
    std::vector<std::uint64_t> slots_;
};

struct SPRoadNetwork {
    std::vector<SPRoadWay> ways;
    std::vector<SPTurnRestriction> restrictions;
    CPAddressBook addresses;
    /// The settlement (its id in the data file, 0 for none) that a named
    /// street running along a line belongs to.
    std::function<std::uint32_t(const std::u16string& street, const SPGeoLine& line)> settlementOf;
    /// The settlement that stands for the town a house number names (0 for
    /// none), and the town that a settlement lies in (itself for a town, 0
    /// for none): a house is bound to a road of its own town, where the
    /// search looks for it. Null when the data names no towns.
    std::function<std::uint32_t(const std::u16string& town)> townSettlement;
    std::function<std::uint32_t(std::uint32_t settlement)> townOf;
    /// Called once the house numbers have found their roads: the three
    /// above are asked nothing more, and what they read may go.
    std::function<void()> townsDone;
    /// Whether a position lies inside the country the data covers; null
    /// when the data holds no country.
    std::function<bool(const SPGeoPoint&)> insideCountry;
    /// In a map of several sets: the border node number of each node where a
    /// road crosses into another set, the same in both sets' graphs. Only these
    /// are border nodes then; null for a map of one set.
    const std::unordered_map<OsmId, std::uint32_t>* seamNodes = nullptr;
};

/// The feature code that a road way is stored under: its class, or the
/// bridge-or-tunnel code of its class.
std::uint16_t storedCodeOf(const SPRoadWay& way);
/// The code of the lines that draw a way of the road network.
std::uint16_t aggregateCodeOf(const SPRoadWay& way);
/// The feature code of the routing-level roads of a road way.
std::uint16_t routingCodeOf(const SPRoadWay& way);

/// Adds the network's objects and layers to the data file and builds its
/// road graph; what cannot be stored is counted in the report with its
/// reason. E_FAIL (with `report.error`) when the graph cannot be processed.
/// What has become objects is given back as the build goes: the ways and
/// the addresses are emptied.
base::HRESULT addRoadNetwork(const manager::CPMapObjectContext& context, SPRoadNetwork& network, SPBuildReport& report);

/// The distance between two nearby points along the ground, in metres (the
/// earth taken as a sphere, good to a few parts in a thousand).
double metresBetween(const SPGeoPoint& a, const SPGeoPoint& b);

/// The level class of a road class: 0 for motorways to 6 for the least roads.
int levelClassOf(std::uint16_t code);
/// The least roads' level class.
inline constexpr int kLeastLevel = 6;

/// The level of a road class in the road graph of a map whose most important
/// drivable roads are of level class `topLevel`. Far from both ends of a leg
/// the route search offers only the graph's level 0, and on a map without
/// motorways that would be no road at all: there the most important roads
/// the map has stand at level 0, and every other class keeps its own level,
/// so that near the ends the search widens as it does on any map.
int graphLevelOf(std::uint16_t code, int topLevel);

}  // namespace mapbuild
