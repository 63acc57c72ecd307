#include "settlement_filing.h"

#include "least_distance.h"
#include "ring_index.h"

#include "base/parallel.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <map>
#include <numbers>
#include <system_error>
#include <unordered_map>

namespace mapbuild {

namespace {

/// The feature code of a town made from its addresses when none of the
/// places it holds says more: a village.
constexpr std::uint16_t kVillageCode = 4003;
/// A town that fewer addresses name is taken as a slip of the pen.
constexpr std::size_t kFewestAddressesOfATown = 2;
/// Addresses further from a street's way tell of another stretch of it.
constexpr double kAddressReachMetres = 300;
/// Metres in a degree of a great circle.
constexpr double kMetresPerDegree = 111195.0;
/// The side of a cell of the place grid, in degrees.
constexpr double kPlaceCellDegrees = 0.02;

bool ringContains(const SPGeoLine& ring, const SPGeoPoint& p) {
    bool inside = false;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        if (crossesEastOf(ring[i - 1], ring[i], p)) inside = !inside;
    }
    return inside;
}

// The distance of a point from a line along the ground, in metres, on a
// plane that is true near the point.
double metresToLine(const SPGeoPoint& p, const SPGeoLine& line) {
    if (line.size() == 1) return metresBetween(p, line.front());
    const double k = std::cos(p.lat * std::numbers::pi / 180.0);
    CPLeastDistance least;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const double ax = (line[i - 1].lon - p.lon) * k, ay = line[i - 1].lat - p.lat;
        const double dx = (line[i].lon - line[i - 1].lon) * k, dy = line[i].lat - line[i - 1].lat;
        const double len2 = dx * dx + dy * dy;
        const double t = len2 > 0 ? std::clamp(-(ax * dx + ay * dy) / len2, 0.0, 1.0) : 0.0;
        least.offer(ax + t * dx, ay + t * dy);
    }
    return least.best() * kMetresPerDegree;
}

/// The key of the most votes; ties go to the smallest key, so that builds repeat.
template <class Key>
std::optional<Key> winnerOf(const std::map<Key, std::size_t>& votes) {
    std::optional<Key> best;
    std::size_t most = 0;
    for (const auto& [key, count] : votes)
        if (count > most) best = key, most = count;
    return best;
}

}  // namespace

bool ringsContain(const std::vector<SPGeoLine>& rings, const SPGeoPoint& p) {
    bool inside = false;
    for (const SPGeoLine& ring : rings) inside = inside != ringContains(ring, p);
    return inside;
}

CPSettlementFiling::CPSettlementFiling(std::vector<SPPlace>& places, const CPAddressBook& addresses, UnitAt unitAt,
                                       SPBuildReport& report, const std::vector<SPPlace>& otherSetPlaces)
    : places_(places), addresses_(addresses), unitAt_(std::move(unitAt)) {
    addTowns(addresses, report, otherSetPlaces);
    // The streets ask of the towns alone, and the places of the towns and
    // the units: the streets are filed on a thread of their own while the
    // places are settled on the machine's threads.
    std::future<void> streetsFiled;
    try {
        streetsFiled = std::async(std::launch::async, [this, &addresses] { fileStreets(addresses); });
    } catch (const std::system_error&) {
        fileStreets(addresses);  // no thread to spare: filed here and now
    }
    for (const SPPlace& p : places_) placeUnits_.push_back(unitAt_ ? unitAt_({p.lon, p.lat}) : -1);
    settlePlaces(addresses);
    if (streetsFiled.valid()) streetsFiled.get();
    indexPlaces();
}

void CPSettlementFiling::fileStreets(const CPAddressBook& addresses) {
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const auto town = towns_.find(addresses.text(addresses[i].city));
        streets_[addresses.text(addresses[i].street)].push_back(
            {static_cast<std::uint32_t>(i), town == towns_.end() ? kNoTown : static_cast<std::uint32_t>(town->second)});
    }
    for (auto& [name, members] : streets_)
        std::stable_sort(members.begin(), members.end(), [&](const SPStreetAddress& a, const SPStreetAddress& b) {
            return addresses[a.address].at.lon < addresses[b.address].at.lon;
        });
}

void CPSettlementFiling::indexPlaces() {
    for (std::size_t p = 0; p < places_.size(); ++p) {
        outlineBoxes_.push_back(SPGeoExtent::of(places_[p].outline));
        if (places_[p].town) townPlaces_[*places_[p].town].push_back(p);
        unitPlaces_[placeUnits_[p]].push_back(p);
        allPlaces_.push_back(p);
        if (!places_[p].outline.empty()) outlinedPlaces_.push_back(p);
    }
    everyPlace_ = std::make_unique<CPPlaceGrid>(places_, allPlaces_);
}

CPPlaceGrid::CPPlaceGrid(const std::vector<SPPlace>& places, std::vector<std::size_t> members) : places_(places) {
    double widest = 0;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const SPPlace& p = places[members[i]];
        const Cell c = cellOf({p.lon, p.lat});
        cells_[c].push_back(members[i]);
        minX_ = i ? std::min(minX_, c.first) : c.first, maxX_ = i ? std::max(maxX_, c.first) : c.first;
        minY_ = i ? std::min(minY_, c.second) : c.second, maxY_ = i ? std::max(maxY_, c.second) : c.second;
        widest = std::max(widest, std::fabs(p.lat));
    }
    metresPerDegree_ = kMetresPerDegree * std::cos(std::min(widest + kPlaceCellDegrees, 89.0) * std::numbers::pi / 180);
}

CPPlaceGrid::Cell CPPlaceGrid::cellOf(const SPGeoPoint& p) const {
    return {static_cast<long>(std::floor(p.lon / kPlaceCellDegrees)),
            static_cast<long>(std::floor(p.lat / kPlaceCellDegrees))};
}

// The cells are searched in square rings around the cells of the line's
// box; a place outside ring r lies more than r cells from the line, so the
// search ends once the nearest place found lies closer than that.
std::optional<std::size_t> CPPlaceGrid::nearest(const SPGeoLine& line) const {
    if (cells_.empty() || line.empty()) return std::nullopt;
    SPGeoExtent box;
    for (const SPGeoPoint& p : line) box.widen(p);
    const Cell low = cellOf({box.minLon, box.minLat}), high = cellOf({box.maxLon, box.maxLat});
    std::optional<std::size_t> best;
    double bestMetres = std::numeric_limits<double>::max();
    const auto visit = [&](long x, long y) {
        const auto it = cells_.find({x, y});
        if (it == cells_.end()) return;
        for (const std::size_t p : it->second) {
            const double d = metresToLine({places_[p].lon, places_[p].lat}, line);
            if (d < bestMetres || (d == bestMetres && best && p < *best)) bestMetres = d, best = p;
        }
    };
    for (long r = 0;; ++r) {
        const long x0 = low.first - r, x1 = high.first + r, y0 = low.second - r, y1 = high.second + r;
        for (long x = x0; x <= x1; ++x)
            for (long y = y0; y <= y1; ++y)
                if (r == 0 || x == x0 || x == x1 || y == y0 || y == y1) visit(x, y);
        if (best && bestMetres < static_cast<double>(r) * kPlaceCellDegrees * metresPerDegree_) return best;
        if (x0 <= minX_ && x1 >= maxX_ && y0 <= minY_ && y1 >= maxY_) return best;
    }
}

// Each town stands for itself: of the places of its name the one nearest its
// addresses (two places may share a name), else the nearest of that name in
// another set's band, else a place made at the address nearest the middle of
// them all.
//
//     ------------+---------------- edge of the sets' bands
//        * Schaan |                  the northern set holds the place
//     ....        |  ....            Schaan's houses south of the edge: the
//     ------------+----------------  southern set's Schaan stands at * too
void CPSettlementFiling::addTowns(const CPAddressBook& addresses, SPBuildReport& report,
                                  const std::vector<SPPlace>& otherSetPlaces) {
    std::map<std::u16string, std::vector<std::size_t>> byTown;
    for (std::size_t i = 0; i < addresses.size(); ++i)
        if (const std::u16string& city = addresses.text(addresses[i].city); !city.empty()) byTown[city].push_back(i);
    // The places drawn in the data by their names, each name's in their
    // order. The names are copied: the places made below move the others.
    std::unordered_map<std::u16string, std::vector<std::size_t>> placesNamed;
    for (std::size_t p = 0; p < places_.size(); ++p) placesNamed[places_[p].name].push_back(p);
    std::unordered_map<std::u16string, std::vector<std::size_t>> elsewhereNamed;
    for (std::size_t p = 0; p < otherSetPlaces.size(); ++p) elsewhereNamed[otherSetPlaces[p].name].push_back(p);
    for (const auto& [town, members] : byTown) {
        SPGeoPoint middle{0, 0};
        for (std::size_t a : members) middle.lon += addresses[a].at.lon, middle.lat += addresses[a].at.lat;
        middle.lon /= static_cast<double>(members.size());
        middle.lat /= static_cast<double>(members.size());
        const auto found = placesNamed.find(town);
        if (found != placesNamed.end()) {
            const std::vector<std::size_t>& named = found->second;
            towns_[town] = nearestOf(named, {middle});
            if (named.size() > 1) ++report.skipped["town that several places are named for (the nearest taken)"];
            continue;
        }
        if (const auto elsewhere = elsewhereNamed.find(town); elsewhere != elsewhereNamed.end()) {
            const auto nearest =
                std::min_element(elsewhere->second.begin(), elsewhere->second.end(), [&](std::size_t a, std::size_t b) {
                    return metresBetween({otherSetPlaces[a].lon, otherSetPlaces[a].lat}, middle) <
                           metresBetween({otherSetPlaces[b].lon, otherSetPlaces[b].lat}, middle);
                });
            towns_[town] = places_.size();
            places_.push_back(otherSetPlaces[*nearest]);
            ++report.found["settlement of a town whose place lies in another set"];
            continue;
        }
        if (members.size() < kFewestAddressesOfATown) {
            report.skipped["address of a town that no other address names (filed by its position)"] += members.size();
            continue;
        }
        const std::size_t centre = *std::min_element(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
            return metresBetween(addresses[a].at, middle) < metresBetween(addresses[b].at, middle);
        });
        SPPlace made(town, kVillageCode, addresses[centre].at.lon, addresses[centre].at.lat);
        made.fromAddresses = true;
        towns_[town] = places_.size();
        places_.push_back(std::move(made));
        ++report.found["settlement from the town of its addresses"];
    }
}

// A place lies in the town that most of the addresses nearest to it name; a
// town itself lies in none, so the settlements nest one deep. A town made
// from addresses takes the highest kind of the places in it.
//
// Where the boundaries tell, they come first: of the towns that the votes
// name, only those in the unit that holds the place count. A village next
// to a larger neighbour's border draws many of the neighbour's addresses
// nearer to itself than to their own town's point:
//
//     +---- Schaan -----+
//     |   * Schaan      |
//     |    ....... <----+---- nearer Muehleholz than Schaan
//     +---- Vaduz ------+
//     |   * Muehleholz  |
//     |   * Vaduz       |
//     +-----------------+
void CPSettlementFiling::settlePlaces(const CPAddressBook& addresses) {
    std::vector<std::size_t> drawn;
    for (std::size_t p = 0; p < places_.size(); ++p)
        if (!places_[p].fromAddresses) drawn.push_back(p);
    if (drawn.empty()) return;
    // The town that each address names, and the drawn place nearest it: the
    // places are looked for on the machine's threads, and the votes counted
    // in the addresses' order.
    std::vector<std::uint32_t> townOfAddress(addresses.size(), kNoTown);
    for (std::size_t i = 0; i < addresses.size(); ++i)
        if (const auto town = towns_.find(addresses.text(addresses[i].city)); town != towns_.end())
            townOfAddress[i] = static_cast<std::uint32_t>(town->second);
    const CPPlaceGrid grid(places_, drawn);
    std::vector<std::uint32_t> nearestPlace(addresses.size());
    constexpr std::size_t kGrain = 1024;
    base::parallelFor(addresses.size(), kGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            if (townOfAddress[i] != kNoTown)
                nearestPlace[i] = static_cast<std::uint32_t>(*grid.nearest({addresses[i].at}));
    });
    std::vector<std::map<std::size_t, std::size_t>> votes(places_.size());
    for (std::size_t i = 0; i < addresses.size(); ++i)
        if (townOfAddress[i] != kNoTown) ++votes[nearestPlace[i]][townOfAddress[i]];
    std::vector<bool> isTown(places_.size(), false);
    for (const auto& [name, p] : towns_) isTown[p] = true;
    for (std::size_t p : drawn) {
        std::map<std::size_t, std::size_t> inUnit;
        if (placeUnits_[p] >= 0)
            for (const auto& [town, count] : votes[p])
                if (placeUnits_[town] == placeUnits_[p]) inUnit.emplace(town, count);
        const std::optional<std::size_t> town = winnerOf(inUnit.empty() ? votes[p] : inUnit);
        if (isTown[p] || !town || *town == p) continue;
        places_[p].town = town;
        SPPlace& t = places_[*town];
        if (t.fromAddresses) t.code = std::max(t.code, places_[p].code);
    }
}

std::optional<std::size_t> CPSettlementFiling::townOf(const std::u16string& street, const SPGeoLine& line) const {
    const auto it = streets_.find(street);
    if (it == streets_.end()) return std::nullopt;
    // Only the addresses within reach of the line's box, east to west, are measured.
    SPGeoExtent box;
    for (const SPGeoPoint& p : line) box.widen(p);
    const double widest = std::min(std::max(std::fabs(box.minLat), std::fabs(box.maxLat)) + 1.0, 89.0);
    const double reach = kAddressReachMetres / (kMetresPerDegree * std::cos(widest * std::numbers::pi / 180));
    const std::vector<SPStreetAddress>& members = it->second;
    auto a = std::lower_bound(members.begin(), members.end(), box.minLon - reach,
                              [&](const SPStreetAddress& m, double lon) { return addresses_[m.address].at.lon < lon; });
    // An address further north or south of the line's box than the reach
    // cannot be within reach: the street's namesakes in other towns of the
    // same longitudes are passed over without measuring.
    const double reachLat = kAddressReachMetres / kMetresPerDegree;
    // The towns that vote and their votes: few, so kept in a short list.
    std::vector<std::pair<std::size_t, std::size_t>> votes;
    for (; a != members.end() && addresses_[a->address].at.lon <= box.maxLon + reach; ++a) {
        if (a->town == kNoTown) continue;
        const SPGeoPoint& at = addresses_[a->address].at;
        if (at.lat <= box.minLat - reachLat || at.lat >= box.maxLat + reachLat) continue;
        if (metresToLine(at, line) >= kAddressReachMetres) continue;
        const auto vote = std::find_if(votes.begin(), votes.end(), [&](const auto& v) { return v.first == a->town; });
        if (vote == votes.end())
            votes.emplace_back(a->town, 1);
        else
            ++vote->second;
    }
    std::optional<std::size_t> best;
    std::size_t most = 0;
    for (const auto& [town, count] : votes)
        if (count > most || (count == most && town < *best)) best = town, most = count;
    return best;
}

std::uint32_t CPSettlementFiling::settlementOf(const std::u16string& street, const SPGeoLine& line) const {
    if (places_.empty() || line.empty()) return 0;
    const SPGeoPoint middle = line[line.size() / 2];
    std::vector<std::size_t> candidates;
    if (const std::optional<std::size_t> town = townOf(street, line)) {
        // A town known only from its addresses stands at one of them: the
        // places drawn in it say better where its streets are.
        if (const auto inTown = townPlaces_.find(*town); inTown != townPlaces_.end()) candidates = inTown->second;
        if (candidates.empty() || !places_[*town].fromAddresses) candidates.push_back(*town);
    } else {
        if (const auto held = areaHolding(outlinedPlaces_, middle)) return static_cast<std::uint32_t>(*held + 1);
        const int unit = unitAt_ ? unitAt_(middle) : -1;
        const auto inUnit = unit >= 0 ? unitPlaces_.find(unit) : unitPlaces_.end();
        if (inUnit == unitPlaces_.end()) return static_cast<std::uint32_t>(*everyPlace_->nearest(line) + 1);
        candidates = inUnit->second;
    }
    const std::optional<std::size_t> held = areaHolding(candidates, middle);
    return static_cast<std::uint32_t>((held ? *held : nearestOf(candidates, line)) + 1);
}

std::optional<std::size_t> CPSettlementFiling::town(const std::u16string& name) const {
    const auto it = towns_.find(name);
    if (it == towns_.end()) return std::nullopt;
    return it->second;
}

// Of the candidates, the smallest whose own area holds the point.
std::optional<std::size_t> CPSettlementFiling::areaHolding(const std::vector<std::size_t>& candidates,
                                                           const SPGeoPoint& at) const {
    std::optional<std::size_t> best;
    for (std::size_t p : candidates)
        if (!places_[p].outline.empty() && outlineBoxes_[p].holds(at) && ringsContain(places_[p].outline, at) &&
            (!best || places_[p].area < places_[*best].area))
            best = p;
    return best;
}

std::size_t CPSettlementFiling::nearestOf(const std::vector<std::size_t>& candidates, const SPGeoLine& line) const {
    std::size_t best = candidates.front();
    double bestMetres = std::numeric_limits<double>::max();
    for (std::size_t p : candidates) {
        const double d = metresToLine({places_[p].lon, places_[p].lat}, line);
        if (d < bestMetres) bestMetres = d, best = p;
    }
    return best;
}

}  // namespace mapbuild
