// mapquery on the real country, built as users build it: every settlement,
// street, house number and point of interest that osmium-tool reads from the
// source is searched as a user types it, with and without diacritics, and
// must be found near where the source puts it. The few that are not are
// listed with the reason.

#include "built_liechtenstein.h"
#include "mapquery_run.h"
#include "osmium_opl.h"

#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

using namespace mapquerytest;
using mapbuildtest::OplObject;
using mapbuildtest::readOpl;
using testsupport::shellQuoted;
namespace fs = std::filesystem;

namespace {

constexpr double kFoundWithin = 10.0;  // metres
/// The share of each kind that must be found.
constexpr double kFoundShare = 0.98;
constexpr unsigned kParallelQueries = 4;

/// The points of interest of the source as osmium-tool picks them: the
/// kinds of place that a driver looks for by name.
constexpr const char* kPointsOfInterest =
    "nw/amenity=restaurant,cafe,fast_food,pub,bar,fuel,pharmacy,bank,post_office,townhall,school,kindergarten,"
    "library,place_of_worship,theatre,cinema,hospital,doctors,dentist,police "
    "nw/tourism=hotel,guest_house,hostel,alpine_hut,camp_site,museum,viewpoint nw/shop nw/historic=castle "
    "n/highway=bus_stop n/railway=station";

/// German letters and the other marks of the region without them, as on a
/// keyboard that lacks them.
std::string plainLetters(const std::string& utf8) {
    static const std::vector<std::pair<std::string, std::string>> letters = {
        {"ä", "a"}, {"ö", "o"}, {"ü", "u"}, {"Ä", "A"}, {"Ö", "O"}, {"Ü", "U"}, {"é", "e"},
        {"è", "e"}, {"à", "a"}, {"â", "a"}, {"ê", "e"}, {"ô", "o"}, {"ß", "ss"}};
    std::string out = withoutDiacritics(utf8);
    for (const auto& [from, to] : letters)
        for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
            out.replace(at, from.size(), to);
    return out;
}

/// One thing to find: what is typed and what must come back where.
struct Case {
    std::string what;  // as the miss list names it
    std::vector<std::string> typed;
    std::string kind, text;
    /// The source's lines for a street, its point otherwise.
    std::vector<std::vector<Geo>> lines;
    std::string command = "search";
};

/// Why a case was missed; empty when it was found.
std::string missOf(const fs::path& maps, const Case& c) {
    std::vector<std::string> words{c.command};
    words.insert(words.end(), c.typed.begin(), c.typed.end());
    const Outcome out = mapquery(maps.string(), words);
    if (out.status != 0) return "mapquery failed: " + out.output;
    double nearest = 1e300;
    bool sameText = false;
    std::string seen;
    for (const Result& r : results(out.output)) {
        if (r.kind != c.kind) continue;
        if (seen.empty()) seen = r.text;
        // A settlement's text goes on with its region: "Bendern, Unterland".
        const bool matches =
            r.text == c.text || r.text.rfind(c.text + ",", 0) == 0 || r.text.rfind(c.text + " (", 0) == 0;
        if (!matches) continue;
        sameText = true;
        for (const auto& line : c.lines) nearest = std::min(nearest, metresToLine(r.at, line));
    }
    if (nearest < kFoundWithin) return {};
    if (sameText) return "found " + std::to_string(static_cast<long>(nearest)) + " m away";
    if (!seen.empty()) return "found only others, such as \"" + seen + "\"";
    return "nothing found";
}

class LiechtensteinQuery : public mapbuildtest::BuiltLiechtenstein {
protected:
    static void SetUpTestSuite() {
        BuiltLiechtenstein::SetUpTestSuite();
        if (!built_) return;
        const fs::path picked = *folder_ / "picked.osm.pbf";
        mapbuildtest::run("osmium tags-filter -O " + shellQuoted(pbf_) + " nw/addr:housenumber n/place w/highway " +
                          kPointsOfInterest + " -o " + shellQuoted(picked));
        objects_ = new std::vector<OplObject>(readOpl("osmium add-locations-to-ways " + shellQuoted(picked)));
    }
    static void TearDownTestSuite() {
        delete objects_;
        objects_ = nullptr;
        BuiltLiechtenstein::TearDownTestSuite();
    }

    /// Runs the cases a few at a time and checks the share found; the misses
    /// are printed with their reasons.
    static void expectFound(const std::vector<Case>& cases, const char* kind) {
        std::vector<std::string> misses(cases.size());
        std::vector<std::future<void>> workers;
        for (unsigned w = 0; w < kParallelQueries; ++w)
            workers.push_back(std::async(std::launch::async, [&, w] {
                for (std::size_t i = w; i < cases.size(); i += kParallelQueries) misses[i] = missOf(maps(), cases[i]);
            }));
        for (auto& w : workers) w.get();
        std::size_t missed = 0;
        std::ostringstream list;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            if (misses[i].empty()) continue;
            ++missed;
            list << "  " << cases[i].what << ": " << misses[i] << "\n";
        }
        const double share = cases.empty() ? 0 : 1.0 - static_cast<double>(missed) / cases.size();
        std::printf("%s: %zu of %zu found (%.2f%%)\n%s", kind, cases.size() - missed, cases.size(), share * 100,
                    list.str().c_str());
        EXPECT_GE(share, kFoundShare) << kind;
    }

    /// The town that most addresses of a street name; empty for none.
    static std::string townOfStreet(const std::string& street) {
        std::map<std::string, int> votes;
        for (const OplObject& o : *objects_)
            if (o.tag("addr:street") == street && !o.tag("addr:city").empty()) ++votes[o.tag("addr:city")];
        std::string best;
        int most = 0;
        for (const auto& [town, count] : votes)
            if (count > most) best = town, most = count;
        return best;
    }

    /// The case as typed, and again without diacritics when that differs.
    static void addTyped(std::vector<Case>& cases, Case c) {
        std::vector<std::string> plain;
        for (const std::string& word : c.typed) plain.push_back(plainLetters(word));
        const bool differs = plain != c.typed;
        cases.push_back(c);
        if (!differs) return;
        c.typed = plain;
        c.what += " (typed without diacritics)";
        cases.push_back(std::move(c));
    }

    static inline std::vector<OplObject>* objects_ = nullptr;
};

}  // namespace

TEST_F(LiechtensteinQuery, EverySettlementIsFoundWhereItsPlaceNodeIs) {
    const std::set<std::string> kinds{"city",   "town",    "village",      "hamlet", "isolated_dwelling",
                                      "suburb", "quarter", "neighbourhood"};
    std::vector<Case> cases;
    for (const OplObject& o : *objects_) {
        if (o.type != 'n' || !kinds.count(o.tag("place")) || o.tag("name").empty()) continue;
        const std::string name = o.tag("name");
        addTyped(cases, {name, {name, ""}, "settlement", name, {{o.position()}}});
    }
    EXPECT_GE(cases.size(), 40u);
    expectFound(cases, "settlements");
}

TEST_F(LiechtensteinQuery, EveryStreetIsFoundInItsTownOnItsWays) {
    // The kinds of way that the map stores as roads.
    const std::set<std::string> roads{"motorway",     "motorway_link", "trunk",          "trunk_link", "primary",
                                      "primary_link", "secondary",     "secondary_link", "tertiary",   "tertiary_link",
                                      "unclassified", "residential",   "living_street",  "service",    "pedestrian",
                                      "track",        "road",          "footway",        "cycleway",   "path",
                                      "bridleway",    "steps"};
    std::map<std::string, std::vector<std::vector<Geo>>> streets;
    for (const OplObject& o : *objects_)
        if (o.type == 'w' && roads.count(o.tag("highway")) && !o.tag("name").empty())
            streets[o.tag("name")].push_back(o.points);
    std::vector<Case> cases;
    for (const auto& [street, lines] : streets) {
        const std::string town = townOfStreet(street);
        addTyped(cases, {(town.empty() ? "" : town + ", ") + street, {town, street}, "street", street, lines});
    }
    EXPECT_GE(cases.size(), 1000u);
    expectFound(cases, "streets");
}

TEST_F(LiechtensteinQuery, EveryStreetIsFoundByThePostcodesOfItsAddresses) {
    std::map<std::string, std::vector<std::vector<Geo>>> ways;
    for (const OplObject& o : *objects_)
        if (o.type == 'w' && !o.tag("highway").empty() && !o.tag("name").empty())
            ways[o.tag("name")].push_back(o.points);
    std::set<std::pair<std::string, std::string>> pairs;
    for (const OplObject& o : *objects_)
        if (!o.tag("addr:postcode").empty() && ways.count(o.tag("addr:street")))
            pairs.emplace(o.tag("addr:postcode"), o.tag("addr:street"));
    std::vector<Case> cases;
    for (const auto& [postcode, street] : pairs)
        cases.push_back(
            {postcode + " " + street, {"", street, "--postcode=" + postcode}, "street", street, ways[street]});
    EXPECT_GE(cases.size(), 800u);
    expectFound(cases, "streets by postcode");
    // A postcode of another town leaves out the streets of this one.
    EXPECT_TRUE(results(mapquery(maps().string(), {"search", "", "Städtle", "--postcode=9487"}).output).empty());
}

TEST_F(LiechtensteinQuery, EveryNamedPointOfInterestIsFoundByItsNameWhereTheSourcePutsIt) {
    static const std::map<std::string, std::set<std::string>> kinds = [] {
        std::map<std::string, std::set<std::string>> m;
        std::istringstream filters(kPointsOfInterest);
        for (std::string filter; filters >> filter;) {
            const std::string what = filter.substr(filter.find('/') + 1);
            const std::size_t equals = what.find('=');
            auto& values = m[what.substr(0, equals)];
            if (equals == std::string::npos) continue;
            std::istringstream list(what.substr(equals + 1));
            for (std::string value; std::getline(list, value, ',');) values.insert(value);
        }
        return m;
    }();
    const auto isPointOfInterest = [](const OplObject& o) {
        for (const auto& [key, values] : kinds)
            if (!o.tag(key).empty() && (values.empty() || values.count(o.tag(key)))) return true;
        return false;
    };
    std::vector<Case> cases;
    for (const OplObject& o : *objects_) {
        const std::string name = o.tag("name");
        if (name.empty() || !isPointOfInterest(o) || !o.tag("place").empty()) continue;
        Case c{name, {name}, "poi", name, {{o.position()}}};
        c.command = "poi";
        addTyped(cases, c);
    }
    EXPECT_GE(cases.size(), 500u);
    expectFound(cases, "points of interest");
}

// The country's house numbers are many: each test takes one in 24, so that
// each runs in its own process within the time a test is given, even under
// the sanitizers.
constexpr int kHouseShares = 24;

class LiechtensteinHouses : public LiechtensteinQuery, public ::testing::WithParamInterface<int> {};

TEST_P(LiechtensteinHouses, EveryHouseNumberIsFoundInItsTownAtItsPlace) {
    // Objects close together that carry one address (a shop and its building) are one house, found where one of
    // them stands; a town or postcode that one of them leaves out does not tell them apart.
    constexpr double kOneHouse = 50;  // metres
    std::map<std::pair<std::string, std::string>, std::vector<const OplObject*>> carriers;
    for (const OplObject& o : *objects_)
        if (o.type == 'n' || o.type == 'w') carriers[{o.tag("addr:street"), o.tag("addr:housenumber")}].push_back(&o);
    const auto agree = [](const std::string& a, const std::string& b) { return a == b || a.empty() || b.empty(); };
    std::vector<Case> cases;
    int house = 0;
    for (const OplObject& o : *objects_) {
        const std::string street = o.tag("addr:street"), number = o.tag("addr:housenumber");
        if (street.empty() || number.empty() || house++ % kHouseShares != GetParam()) continue;
        const std::string town = o.tag("addr:city"), postcode = o.tag("addr:postcode");
        std::vector<std::vector<Geo>> places{{o.position()}};
        for (const OplObject* other : carriers[{street, number}])
            if (other != &o && agree(other->tag("addr:city"), town) && agree(other->tag("addr:postcode"), postcode) &&
                metresToLine(other->position(), {o.position()}) <= kOneHouse)
                places.push_back({other->position()});
        addTyped(cases,
                 {town + ", " + street + " " + number, {town, street, number}, "house", street + " " + number, places});
    }
    EXPECT_GE(cases.size(), 12000u / kHouseShares);
    expectFound(cases, "house numbers");
}

INSTANTIATE_TEST_SUITE_P(OneIn24, LiechtensteinHouses, ::testing::Range(0, kHouseShares));

// A shop's node and its building often carry the same address: a driver
// finds the address once when they lie close together, and twice when they
// lie far apart (two entrances of a long building, or a slip in the data).
TEST_F(LiechtensteinQuery, AnAddressCarriedByObjectsCloseTogetherIsFoundOnce) {
    // Metres: the map builder's limit, a margin beyond it, and how far from its objects the search may place an
    // address.
    constexpr double kCloseTogether = 50, kFarApart = 60, kNearCarrier = 100;
    using Key = std::tuple<std::string, std::string, std::string, std::string>;
    std::map<Key, std::vector<Geo>> carriers;
    for (const OplObject& o : *objects_) {
        const std::string number = o.tag("addr:housenumber"), street = o.tag("addr:street");
        if ((o.type != 'n' && o.type != 'w') || number.empty() || street.empty()) continue;
        carriers[{o.tag("addr:city"), street, number, o.tag("addr:postcode")}].push_back(o.position());
    }
    std::size_t doubled = 0, close = 0, far = 0, missed = 0;
    std::vector<std::string> wrong;
    for (const auto& [key, at] : carriers) {
        if (at.size() < 2) continue;
        ++doubled;
        double spread = 0;
        for (const Geo& a : at)
            for (const Geo& b : at) spread = std::max(spread, metresToLine(a, {b}));
        const auto& [town, street, number, postcode] = key;
        const bool together = spread <= kCloseTogether;
        // Two objects far apart stay two; of more than two, some may lie together.
        if (together) ++close;
        if ((!together && (at.size() != 2 || spread < kFarApart)) || town.empty()) continue;
        const Outcome out = mapquery(maps().string(), {"search", town, street, number});
        ASSERT_EQ(out.status, 0) << out.output;
        std::size_t rows = 0;
        // The same address in a town whose name starts alike lies elsewhere.
        for (const Result& r : results(out.output))
            rows += r.kind == "house" && r.text == street + " " + number && metresToLine(r.at, at) < kNearCarrier;
        // One that the search misses altogether is counted among the misses of the test of every house number.
        if (rows == 0) {
            ++missed;
            continue;
        }
        if (!together) ++far;
        if (together ? rows != 1 : rows < 2)
            wrong.push_back(town + ", " + street + " " + number + ": " + std::to_string(rows) + " rows, " +
                            std::to_string(at.size()) + " objects " + std::to_string(static_cast<long>(spread)) +
                            " m apart");
    }
    // The source as measured with osmium-tool: 131 addresses carried by more than one object, 121 of them with
    // their objects within 50 m of one another.
    EXPECT_EQ(doubled, 131u);
    EXPECT_EQ(close, 121u);
    EXPECT_GT(far, 0u);
    EXPECT_LE(missed, 3u);
    std::ostringstream list;
    for (const std::string& w : wrong) list << "  " << w << "\n";
    EXPECT_TRUE(wrong.empty()) << list.str();

    const Outcome stadtle = mapquery(maps().string(), {"search", "Vaduz", "Städtle", "35"});
    ASSERT_EQ(stadtle.status, 0) << stadtle.output;
    std::size_t rows = 0;
    for (const Result& r : results(stadtle.output)) rows += r.kind == "house" && r.text == "Städtle 35";
    EXPECT_EQ(rows, 1u) << stadtle.output;
}

namespace {

/// A program path of the host's path: the host's / is C:\.
std::string programPath(const fs::path& host) {
    std::string text = "C:" + host.string();
    for (char& c : text)
        if (c == '/') c = '\\';
    return text;
}

}  // namespace

// A point's description for its information window ends with its category,
// as the metadata that the PC program's settings name calls it; without
// settings the category line is left out and the rest stays.
TEST_F(LiechtensteinQuery, APointsDescriptionNamesItsCategoryFromTheMetadata) {
    const testsupport::TempFolder pc;
    const fs::path styling = fs::path(WENDAR_SOURCE_ROOT) / "assets" / "styling";
    {
        std::ofstream reg(pc / "kernel.reg");
        reg << "Windows Registry Editor Version 5.00\n\n"
            << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TAWQ\\Wendar Professional\\1.5]\n"
            << "\"ApplicationDir_U\"=\"" << programPath(pc.path()) << "\\\"\n"
            << "\"MetaPath\"=\"" << programPath(styling / "metadata.xml") << "\"\n"
            << "\"GLPath\"=\"" << programPath(styling / "gl.xml") << "\"\n"
            << "\"ProfilePath\"=\"" << programPath(styling / "profiles.xml") << "\"\n"
            << "\"DefaultProfilePath\"=\"" << programPath(styling / "profiles.xml") << "\"\n"
            << "\"ObjectCacheInit\"=\"" << programPath(maps()) << "\"\n";
    }
    const std::string registry = "WENDAR_REGISTRY=" + testsupport::shellQuoted((pc / "registry").string()) + " ";
    const Outcome stored = mapbuildtest::run(registry + KERNELINFO_PROGRAM " --config " +
                                             testsupport::shellQuoted((pc / "kernel.reg").string()) + " " +
                                             testsupport::shellQuoted(maps().string()));
    ASSERT_EQ(stored.status, 0) << stored.output;

    const Outcome named =
        mapbuildtest::run(registry + MAPQUERY_PROGRAM " " + testsupport::shellQuoted(maps().string()) + " poi " +
                          shellWord("Coop Tankstelle"));
    ASSERT_EQ(named.status, 0) << named.output;
    const std::vector<Result> found = results(named.output);
    ASSERT_EQ(found.size(), 1u) << named.output;
    EXPECT_EQ(found[0].description, "Coop Tankstelle\r\nEschen\r\nKategoria: Stacja paliw");

    const Outcome bare = mapbuildtest::run("WENDAR_REGISTRY=" + testsupport::shellQuoted((pc / "none").string()) + " " +
                                           MAPQUERY_PROGRAM " " + testsupport::shellQuoted(maps().string()) + " poi " +
                                           shellWord("Coop Tankstelle"));
    ASSERT_EQ(bare.status, 0) << bare.output;
    const std::vector<Result> plain = results(bare.output);
    ASSERT_EQ(plain.size(), 1u) << bare.output;
    EXPECT_EQ(plain[0].description, "Coop Tankstelle\r\nEschen");
}
