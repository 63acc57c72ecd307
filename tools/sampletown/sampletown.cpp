// Writes the sample town of the demo device as OpenStreetMap XML.
//
//   sampletown OUTPUT.osm
//
// Bursztynów is a small town of our own, drawn here in metres around a centre
// point and written in geographic coordinates, so that a fresh checkout has a
// real-looking map with nothing downloaded. It holds every road class the map
// builder knows, a roundabout, a one-way loop, two turn restrictions, a river
// with a bridge, a forest with a clearing, villages drawn with their areas, a
// few hundred house numbers and some dozens of points of interest, with
// Polish names.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The town centre; metres east and north of it become degrees.
constexpr double kCentreLat = 52.1350;
constexpr double kCentreLon = 19.2120;
constexpr double kMetresPerDegreeLat = 111'320.0;

using Tags = std::vector<std::pair<std::string, std::string>>;

struct Node {
    long id;
    double x, y;  // metres east and north of the centre
    Tags tags;
};

struct Way {
    long id;
    std::vector<long> nodes;
    Tags tags;
};

struct Member {
    std::string type;  // node, way
    long ref;
    std::string role;
};

struct Relation {
    long id;
    std::vector<Member> members;
    Tags tags;
};

class Town {
public:
    /// A node at a position; positions closer than a decimetre share one node,
    /// so that streets drawn separately meet at their crossings.
    long node(double x, double y, Tags tags = {}) {
        if (tags.empty()) {
            const auto key = std::make_pair(std::lround(x * 10), std::lround(y * 10));
            if (auto it = shared_.find(key); it != shared_.end()) return it->second;
            const long id = addNode(x, y, {});
            shared_[key] = id;
            return id;
        }
        return addNode(x, y, std::move(tags));
    }

    long way(const std::vector<std::pair<double, double>>& points, Tags tags) {
        Way w{nextWay_++, {}, std::move(tags)};
        for (const auto& [x, y] : points) w.nodes.push_back(node(x, y));
        ways_.push_back(std::move(w));
        return ways_.back().id;
    }

    /// A way through nodes that already exist.
    long wayOfNodes(std::vector<long> nodes, Tags tags) {
        ways_.push_back({nextWay_++, std::move(nodes), std::move(tags)});
        return ways_.back().id;
    }

    long relation(std::vector<Member> members, Tags tags) {
        relations_.push_back({nextRelation_++, std::move(members), std::move(tags)});
        return relations_.back().id;
    }

    const Way& wayById(long id) const { return ways_.at(static_cast<size_t>(id - 1)); }

    void write(std::ostream& out) const {
        out << "<?xml version='1.0' encoding='UTF-8'?>\n"
            << "<osm version=\"0.6\" generator=\"sampletown\">\n";
        for (const auto& n : nodes_) {
            char coords[96];
            std::snprintf(coords, sizeof coords, "lat=\"%.7f\" lon=\"%.7f\"", latitude(n.y), longitude(n.x, n.y));
            out << "  <node id=\"" << n.id << "\" version=\"1\" " << coords;
            writeTags(out, n.tags, "node");
        }
        for (const auto& w : ways_) {
            out << "  <way id=\"" << w.id << "\" version=\"1\">\n";
            for (long ref : w.nodes) out << "    <nd ref=\"" << ref << "\"/>\n";
            for (const auto& [k, v] : w.tags) out << "    <tag k=\"" << k << "\" v=\"" << escape(v) << "\"/>\n";
            out << "  </way>\n";
        }
        for (const auto& r : relations_) {
            out << "  <relation id=\"" << r.id << "\" version=\"1\">\n";
            for (const auto& m : r.members)
                out << "    <member type=\"" << m.type << "\" ref=\"" << m.ref << "\" role=\"" << m.role << "\"/>\n";
            for (const auto& [k, v] : r.tags) out << "    <tag k=\"" << k << "\" v=\"" << escape(v) << "\"/>\n";
            out << "  </relation>\n";
        }
        out << "</osm>\n";
    }

    size_t nodeCount() const { return nodes_.size(); }
    size_t wayCount() const { return ways_.size(); }
    size_t relationCount() const { return relations_.size(); }

private:
    long addNode(double x, double y, Tags tags) {
        nodes_.push_back({nextNode_++, x, y, std::move(tags)});
        return nodes_.back().id;
    }

    static double latitude(double y) { return kCentreLat + y / kMetresPerDegreeLat; }
    static double longitude(double x, double y) {
        const double lat = latitude(y) * std::numbers::pi / 180.0;
        return kCentreLon + x / (kMetresPerDegreeLat * std::cos(lat));
    }

    static std::string escape(const std::string& text) {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
            }
        }
        return out;
    }

    static void writeTags(std::ostream& out, const Tags& tags, const char* element) {
        if (tags.empty()) {
            out << "/>\n";
            return;
        }
        out << ">\n";
        for (const auto& [k, v] : tags) out << "    <tag k=\"" << k << "\" v=\"" << escape(v) << "\"/>\n";
        out << "  </" << element << ">\n";
    }

    std::vector<Node> nodes_;
    std::vector<Way> ways_;
    std::vector<Relation> relations_;
    std::map<std::pair<long, long>, long> shared_;
    long nextNode_ = 1, nextWay_ = 1, nextRelation_ = 1;
};

using Line = std::vector<std::pair<double, double>>;

// A straight line with a node every `step` metres from the start; endpoints on
// multiples of the step make crossing streets share their nodes.
Line straight(double x0, double y0, double x1, double y1, double step = 100.0) {
    const double length = std::hypot(x1 - x0, y1 - y0);
    const int pieces = std::max(1, static_cast<int>(std::lround(length / step)));
    Line line;
    for (int i = 0; i <= pieces; ++i) {
        const double t = static_cast<double>(i) / pieces;
        line.emplace_back(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
    }
    return line;
}

Line joined(Line a, const Line& b) {
    for (const auto& p : b)
        if (a.empty() || a.back() != p) a.push_back(p);
    return a;
}

Line rectangle(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

Tags street(const std::string& highway, const std::string& name, Tags extra = {}) {
    Tags tags{{"highway", highway}};
    if (!name.empty()) tags.emplace_back("name", name);
    for (auto& t : extra) tags.push_back(std::move(t));
    return tags;
}

Tags with(Tags tags, const Tags& extra) {
    for (const auto& t : extra) tags.push_back(t);
    return tags;
}

// Streets of the southern grid, running from the main street (y = 0) down to
// ulica Polna (y = -700).
struct GridStreet {
    double x;
    const char* name;
};
constexpr GridStreet kGrid[] = {
    {-700, "ulica Kwiatowa"},   {-500, "ulica Słoneczna"},    {-300, "ulica Żeromskiego"},
    {300, "ulica Mickiewicza"}, {500, "ulica Świętokrzyska"}, {700, "ulica Różana"},
};

constexpr double kRiverX = -1000;  // the river Bursztynka flows south along this line

void drawMainRoads(Town& town) {
    const Tags main = street("primary", "ulica Główna", {{"ref", "715"}, {"maxspeed", "50"}});
    // West of the centre the main street crosses the river on a bridge.
    town.way(straight(-1500, 0, -1100, 0), main);
    town.way(straight(-1100, 0, -900, 0, 200), with(main, {{"bridge", "yes"}, {"layer", "1"}}));
    town.way(joined(straight(-900, 0, -100, 0), {{-30, 0}}), main);
    town.way(joined({{30, 0}}, straight(100, 0, 1500, 0)), main);

    // The roundabout at the centre, anticlockwise as drawn on the ground.
    std::vector<long> circle;
    for (int i = 0; i < 12; ++i) {
        const double a = std::numbers::pi * (1.0 + i / 6.0);  // starts at the western entry (-30, 0)
        circle.push_back(town.node(30 * std::cos(a), 30 * std::sin(a)));
    }
    circle.push_back(circle.front());
    town.wayOfNodes(circle, street("primary", "Rondo Solidarności", {{"junction", "roundabout"}}));

    const Tags lodzka = street("secondary", "ulica Łódzka", {{"maxspeed", "60"}});
    town.way(joined({{0, 30}}, straight(0, 100, 0, 1200)), lodzka);
    town.way(joined({{0, -30}}, straight(0, -100, 0, -900)), lodzka);

    // The expressway north of the town meets the motorway in the east.
    town.way(straight(-2000, 1200, 2400, 1200, 200), street("trunk", "", {{"ref", "S8"}, {"maxspeed", "120"}}));
    town.way(straight(2400, -2000, 2400, 2000, 200),
             street("motorway", "Autostrada Bursztynowa", {{"ref", "A1"}, {"maxspeed", "140"}}));
    town.way(straight(1500, 0, 2300, -400), street("tertiary", "ulica Kolejowa", {{"maxspeed", "70"}}));
    town.way({{2300, -400}, {2400, -400}}, street("motorway_link", "", {{"oneway", "yes"}}));
    town.way({{2400, -200}, {2300, -400}}, street("motorway_link", "", {{"oneway", "yes"}}));
}

void drawTownStreets(Town& town, long& noLeftFrom, long& noLeftTo, long& noLeftVia, long& polnaWest) {
    // ulica Polna closes the grid in the south; it is cut at Mickiewicza for
    // the turn restrictions below.
    polnaWest = town.way(straight(-700, -700, 300, -700), street("residential", "ulica Polna"));
    noLeftTo = town.way(straight(300, -700, 700, -700), street("residential", "ulica Polna"));

    for (const auto& g : kGrid) {
        const long id = town.way(straight(g.x, 0, g.x, -700), street("residential", g.name));
        if (g.x == 300) noLeftFrom = id;
    }
    // Driving south on Mickiewicza, the left turn into Polna is forbidden;
    // driving east on Polna, the only way on is straight ahead.
    noLeftVia = town.node(300, -700);

    // The market square: a one-way loop around the town hall, anticlockwise,
    // with ulica Łódzka passing through its middle.
    const Tags rynek = street("residential", "Rynek", {{"oneway", "yes"}, {"maxspeed", "30"}});
    town.way(straight(-200, 100, 200, 100), rynek);
    town.way(straight(200, 100, 200, 300), rynek);
    town.way(straight(200, 300, -200, 300), rynek);
    town.way(straight(-200, 300, -200, 100), rynek);

    town.way(straight(-200, 200, -600, 200), street("pedestrian", "Deptak Bursztynowy"));
    town.way(straight(-300, -400, -500, -400), street("living_street", "ulica Cicha"));
    town.way(straight(-1400, 0, -1400, 300), street("unclassified", "ulica Leśna"));
    town.way(straight(-1400, 300, -1400, 900), street("track", "", {{"tracktype", "grade2"}}));
    town.way(straight(900, 0, 900, -200), street("service", "", {{"service", "parking_aisle"}}));
    town.way(straight(300, 250, 600, 250), street("footway", "Aleja Lipowa"));
    town.way(straight(50, -100, 50, -700), street("cycleway", ""));
    town.way(straight(80, 1000, 0, 900), street("tertiary", "ulica Wjazdowa"));
    town.way({{0, 1200}, {80, 1000}}, street("trunk_link", "", {{"oneway", "yes"}}));
}

void drawLand(Town& town) {
    // The river, its water surface, and a mill pond.
    town.way(straight(kRiverX, 1100, kRiverX, -1500), {{"waterway", "river"}, {"name", "Bursztynka"}});
    town.way(rectangle(kRiverX - 20, -1500, kRiverX + 20, 1100), {{"natural", "water"}, {"water", "river"}});
    town.way(rectangle(900, 300, 1100, 500), {{"natural", "water"}, {"name", "Staw Młyński"}});

    // The forest north-west of the town, with a clearing in it.
    const long outer = town.way(rectangle(-1900, 300, -1200, 1000), {});
    const long inner = town.way(rectangle(-1700, 500, -1500, 700), {});
    town.relation({{"way", outer, "outer"}, {"way", inner, "inner"}},
                  {{"type", "multipolygon"}, {"landuse", "forest"}, {"name", "Las Bursztynowy"}});

    town.way(rectangle(300, 100, 600, 400), {{"leisure", "park"}, {"name", "Park Miejski"}});
    town.way(rectangle(-800, -800, 800, -50), {{"landuse", "residential"}});
    town.way(rectangle(1000, -500, 1400, -100), {{"landuse", "industrial"}});
    town.way(rectangle(-900, 400, -500, 800), {{"landuse", "meadow"}});
}

void drawPlaces(Town& town) {
    town.node(0, 20, {{"place", "town"}, {"name", "Bursztynów"}, {"population", "12840"}});
    town.node(2250, -650, {{"place", "village"}, {"name", "Wola Bursztynowa"}, {"population", "640"}});
    town.node(-1600, 1350, {{"place", "village"}, {"name", "Zalesie"}, {"population", "210"}});
    // The villages are drawn with their own areas too: Wola Bursztynowa as a
    // closed way, Zalesie as a multipolygon around the gravel pit at its edge.
    town.way({{2000, -900}, {2550, -850}, {2500, -400}, {2100, -380}, {2000, -900}},
             {{"place", "village"}, {"name", "Wola Bursztynowa"}});
    const long zalesie = town.way(rectangle(-1850, 1200, -1350, 1550), {});
    const long pit = town.way(rectangle(-1500, 1420, -1420, 1500), {});
    town.relation({{"way", zalesie, "outer"}, {"way", pit, "inner"}},
                  {{"type", "multipolygon"}, {"place", "village"}, {"name", "Zalesie"}});

    // The commune has an exclave east of the village.
    const long gmina = town.way(rectangle(-2100, -1600, 2600, 1600), {});
    const long exclave = town.way(rectangle(2900, -700, 3300, -300), {});
    town.relation(
        {{"way", gmina, "outer"}, {"way", exclave, "outer"}},
        {{"type", "boundary"}, {"boundary", "administrative"}, {"admin_level", "7"}, {"name", "Gmina Bursztynów"}});
    const long city = town.way(rectangle(-1300, -1000, 1600, 1150), {});
    town.relation({{"way", city, "outer"}},
                  {{"type", "boundary"}, {"boundary", "administrative"}, {"admin_level", "8"}, {"name", "Bursztynów"}});
}

void addHouse(Town& town, double x, double y, const std::string& street, int number) {
    town.node(x, y,
              {{"addr:housenumber", std::to_string(number)},
               {"addr:street", street},
               {"addr:city", "Bursztynów"},
               {"addr:postcode", "98-765"}});
}

void drawHouseNumbers(Town& town) {
    // Odd numbers on the west side of each grid street, even on the east,
    // counting from the main street southwards.
    for (const auto& g : kGrid) {
        int odd = 1, even = 2;
        for (double y = -40; y >= -660; y -= 30) {
            addHouse(town, g.x - 15, y, g.name, odd);
            addHouse(town, g.x + 15, y, g.name, even);
            odd += 2;
            even += 2;
        }
    }
    // ulica Główna: odd on the north side, even on the south, from the west.
    int odd = 1, even = 2;
    for (double x = -860; x <= 1460; x += 40) {
        if (std::fabs(x) < 60) continue;  // the roundabout
        addHouse(town, x, 15, "ulica Główna", odd);
        addHouse(town, x, -15, "ulica Główna", even);
        odd += 2;
        even += 2;
    }
}

struct Poi {
    double x, y;
    Tags tags;
};

void drawPois(Town& town) {
    const Poi pois[] = {
        {-60, 200, {{"amenity", "townhall"}, {"name", "Ratusz"}}},
        {120, 160, {{"amenity", "cafe"}, {"name", "Kawiarnia Pod Zegarem"}}},
        {-120, 160, {{"amenity", "restaurant"}, {"name", "Restauracja Złota Kaczka"}}},
        {150, 260, {{"amenity", "pharmacy"}, {"name", "Apteka Pod Orłem"}}},
        {-150, 260, {{"amenity", "bank"}, {"name", "Bank Spółdzielczy"}}},
        {-150, 240, {{"amenity", "atm"}}},
        {60, 130, {{"amenity", "post_office"}, {"name", "Poczta Polska"}}},
        {-20, 330, {{"amenity", "place_of_worship"}, {"religion", "christian"}, {"name", "Kościół św. Jadwigi"}}},
        {-400, 60, {{"amenity", "school"}, {"name", "Szkoła Podstawowa nr 1"}}},
        {400, -60, {{"amenity", "school"}, {"name", "Liceum im. Marii Skłodowskiej-Curie"}}},
        {600, 60, {{"amenity", "hospital"}, {"name", "Szpital Powiatowy"}}},
        {-600, 60, {{"amenity", "police"}, {"name", "Komisariat Policji"}}},
        {800, 60, {{"amenity", "fire_station"}, {"name", "Ochotnicza Straż Pożarna"}}},
        {1200, 30, {{"amenity", "fuel"}, {"name", "Stacja Paliw Bursztyn"}, {"brand", "Bursztyn"}}},
        {-1300, 30, {{"amenity", "fuel"}, {"name", "Stacja Paliw Leśna"}}},
        {930, -100, {{"amenity", "parking"}, {"name", "Parking przy Rynku"}}},
        {-80, 60, {{"amenity", "parking"}}},
        {200, 40, {{"amenity", "fast_food"}, {"name", "Bar Mleczny Żak"}}},
        {-800, 40, {{"amenity", "restaurant"}, {"name", "Karczma nad Bursztynką"}}},
        {500, 40, {{"amenity", "library"}, {"name", "Biblioteka Miejska"}}},
        {-250, -300, {{"amenity", "kindergarten"}, {"name", "Przedszkole Słoneczko"}}},
        {250, -500, {{"amenity", "dentist"}, {"name", "Gabinet Stomatologiczny"}}},
        {100, 40, {{"shop", "supermarket"}, {"name", "Supermarket Żuraw"}}},
        {-200, 40, {{"shop", "bakery"}, {"name", "Piekarnia Łukasz"}}},
        {-250, -40, {{"shop", "butcher"}, {"name", "Mięsny u Józefa"}}},
        {250, -40, {{"shop", "convenience"}, {"name", "Sklep Społem"}}},
        {700, -40, {{"shop", "hardware"}, {"name", "Narzędzia Źdźbło"}}},
        {1100, -40, {{"shop", "car_repair"}, {"name", "Warsztat Samochodowy Ścibor"}}},
        {-450, 160, {{"shop", "clothes"}, {"name", "Odzież Mody"}}},
        {-100, 240, {{"tourism", "museum"}, {"name", "Muzeum Bursztynu"}}},
        {250, 180, {{"tourism", "hotel"}, {"name", "Hotel Pod Lipami"}}},
        {1000, 550, {{"tourism", "camp_site"}, {"name", "Camping nad Stawem"}}},
        {-1600, 600, {{"tourism", "picnic_site"}, {"name", "Polana Leśna"}}},
        {-950, 20, {{"tourism", "viewpoint"}, {"name", "Widok na Bursztynkę"}}},
        {450, 250, {{"leisure", "playground"}, {"name", "Plac Zabaw"}}},
        {-600, -600, {{"leisure", "sports_centre"}, {"name", "Hala Sportowa"}}},
        {50, -900, {{"railway", "station"}, {"name", "Bursztynów"}}},
        {2350, -300, {{"amenity", "fuel"}, {"name", "MOP Bursztynów"}}},
    };
    for (const auto& p : pois) town.node(p.x, p.y, p.tags);
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: sampletown OUTPUT.osm\n"
        "  OUTPUT.osm  the OpenStreetMap XML file to write the sample town into\n";
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 2) {
        std::cerr << "sampletown: give the one file to write, not " << argc - 1 << "\n" << kUsage;
        return 2;
    }
    // A mistyped option would otherwise become the name of the file written.
    if (argv[1][0] == '-') {
        std::cerr << "sampletown: unknown option " << argv[1] << "\n" << kUsage;
        return 2;
    }
    Town town;
    long noLeftFrom = 0, noLeftTo = 0, noLeftVia = 0, polnaWest = 0;
    drawMainRoads(town);
    drawTownStreets(town, noLeftFrom, noLeftTo, noLeftVia, polnaWest);
    town.relation({{"way", noLeftFrom, "from"}, {"node", noLeftVia, "via"}, {"way", noLeftTo, "to"}},
                  {{"type", "restriction"}, {"restriction", "no_left_turn"}});
    town.relation({{"way", polnaWest, "from"}, {"node", noLeftVia, "via"}, {"way", noLeftTo, "to"}},
                  {{"type", "restriction"}, {"restriction", "only_straight_on"}});
    drawLand(town);
    drawPlaces(town);
    drawHouseNumbers(town);
    drawPois(town);

    const std::string target = argv[1];
    const std::string partial = target + ".partial";
    {
        std::ofstream out(partial, std::ios::binary);
        town.write(out);
        if (!out) {
            std::cerr << "sampletown: cannot write " << partial << "\n";
            return 1;
        }
    }
    if (std::rename(partial.c_str(), target.c_str()) != 0) {
        std::cerr << "sampletown: cannot rename " << partial << " to " << target << "\n";
        return 1;
    }
    std::cerr << "sampletown: " << town.nodeCount() << " nodes, " << town.wayCount() << " ways, "
              << town.relationCount() << " relations\n";
    return 0;
}
