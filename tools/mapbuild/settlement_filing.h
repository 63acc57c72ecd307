#pragma once

// Which settlement a street belongs to. People name a street by the town of
// its addresses (`addr:city`, else `addr:place`), and that town is often a
// municipality that holds several villages and hamlets, each drawn as a
// place of its own. Every town that addresses name becomes a settlement (one
// is made where no place bears its name), the places whose addresses name
// another town become settlements inside it, and a street is filed under the
// place of its town that lies nearest: the search then finds it under the
// place and under the town.

#include "map_builder.h"
#include "road_network.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mapbuild {

struct SPPlace {
    SPPlace(std::u16string name, std::uint16_t code, double lon, double lat)
        : name(std::move(name)), code(code), lon(lon), lat(lat) {}

    std::u16string name;
    std::uint16_t code;
    double lon, lat;
    /// The place's own area, its largest outline first, each outline followed
    /// by its holes; empty when the place is a node with no area.
    std::vector<SPGeoLine> outline;
    double area = 0;  // of the largest outline, in square degrees
    /// The town (an index of the places) that this place lies in; none for a
    /// town itself and for a place that no address tells of.
    std::optional<std::size_t> town;
    /// Made from the addresses of a town that no place bears the name of.
    bool fromAddresses = false;
};

/// Whether a point lies within an odd number of the rings.
bool ringsContain(const std::vector<SPGeoLine>& rings, const SPGeoPoint& p);

/// The smallest administrative unit (any key, -1 for none) that holds a point.
using UnitAt = std::function<int(const SPGeoPoint&)>;

/// Some of the places in square cells of a fixed size, for finding the
/// nearest of them to a line without measuring them all.
class CPPlaceGrid {
public:
    CPPlaceGrid(const std::vector<SPPlace>& places, std::vector<std::size_t> members);
    /// Of the members, the one nearest the line (ties to the lowest index);
    /// none when there are no members.
    std::optional<std::size_t> nearest(const SPGeoLine& line) const;

private:
    using Cell = std::pair<long, long>;
    Cell cellOf(const SPGeoPoint& p) const;

    const std::vector<SPPlace>& places_;
    std::map<Cell, std::vector<std::size_t>> cells_;
    long minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;  // the cells in use
    /// Metres along the ground in a degree, at least, anywhere in the grid.
    double metresPerDegree_ = 0;
};

class CPSettlementFiling {
public:
    /// Settles the towns that the addresses name among the places: adds a
    /// place for each town that none bears the name of and sets the town of
    /// every place whose nearest addresses name another (a town in the unit
    /// that holds the place before any other). What cannot be settled is
    /// counted in the report with its reason. In a map of several sets, a
    /// town that no place of this set bears the name of, but a place of
    /// another set's band does (`otherSetPlaces`), is added where that place
    /// stands.
    CPSettlementFiling(std::vector<SPPlace>& places, const CPAddressBook& addresses, UnitAt unitAt,
                       SPBuildReport& report, const std::vector<SPPlace>& otherSetPlaces = {});

    /// The settlement of a named street (the index of its place plus one; 0
    /// when there are no places): the place of its addresses' town nearest
    /// the street; without addresses, the place whose area holds its middle,
    /// else the nearest place of the administrative unit that holds it.
    /// Streets may be filed on several threads at once.
    std::uint32_t settlementOf(const std::u16string& street, const SPGeoLine& line) const;
    /// The place that stands for the town of a name, if any.
    std::optional<std::size_t> town(const std::u16string& name) const;

private:
    void addTowns(const CPAddressBook& addresses, SPBuildReport& report, const std::vector<SPPlace>& otherSetPlaces);
    void settlePlaces(const CPAddressBook& addresses);
    /// The addresses of each street, with their towns, from west to east.
    void fileStreets(const CPAddressBook& addresses);
    std::optional<std::size_t> townOf(const std::u16string& street, const SPGeoLine& line) const;
    std::size_t nearestOf(const std::vector<std::size_t>& candidates, const SPGeoLine& line) const;
    std::optional<std::size_t> areaHolding(const std::vector<std::size_t>& candidates, const SPGeoPoint& at) const;
    /// Indexes what the filing of a street asks of the places.
    void indexPlaces();

    /// An address of a street by its index, with the place of the town it
    /// names found once.
    struct SPStreetAddress {
        std::uint32_t address;
        std::uint32_t town;
    };
    static constexpr std::uint32_t kNoTown = static_cast<std::uint32_t>(-1);

    std::vector<SPPlace>& places_;
    const CPAddressBook& addresses_;
    UnitAt unitAt_;
    /// The unit that holds each place's point.
    std::vector<int> placeUnits_;
    /// The place that stands for each town, by name.
    std::unordered_map<std::u16string, std::size_t> towns_;
    /// The addresses of each street, by the street's name, from west to east.
    std::unordered_map<std::u16string, std::vector<SPStreetAddress>> streets_;
    /// The box of each place's area.
    std::vector<SPGeoExtent> outlineBoxes_;
    /// The places of each town and of each unit, by their indexes.
    std::unordered_map<std::size_t, std::vector<std::size_t>> townPlaces_;
    std::unordered_map<int, std::vector<std::size_t>> unitPlaces_;
    std::vector<std::size_t> allPlaces_;
    /// The places that have areas of their own, in their order.
    std::vector<std::size_t> outlinedPlaces_;
    std::unique_ptr<CPPlaceGrid> everyPlace_;
};

}  // namespace mapbuild
