#pragma once

// The one table from OpenStreetMap tags to the feature codes of the object
// metadata in assets/styling/metadata.xml. Every class of road, line, area,
// point of interest, settlement and administrative unit that the map builder
// knows is listed here and nowhere else.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace mapbuild {

enum class FeatureKind { none, road, line, area, poi, settlement, adminUnit };

struct SPTagRule {
    FeatureKind kind;
    const char* key;
    const char* value;  // "*" for any value
    std::uint16_t code;
};

/// Looks a tag up among the rules of one kind; 0 when none matches.
std::uint16_t featureCodeOf(FeatureKind kind, std::string_view key, std::string_view value);

/// The codes of every kind that one object's tags give, fed tag by tag; of
/// several matching rules of a kind the earliest in the table wins.
class CPTagClassifier {
public:
    void tag(std::string_view key, std::string_view value);
    std::uint16_t code(FeatureKind kind) const;

private:
    static constexpr int kKinds = 7;
    int best_[kKinds] = {-1, -1, -1, -1, -1, -1, -1};
};

/// The point-of-interest category (1 to 12, as the metadata's groups count
/// them) of a feature code; 0 for a code that is no point of interest.
int poiCategoryOf(std::uint16_t code);

/// Every rule, for the checks that the metadata knows each code.
const SPTagRule* tagRules(std::size_t& count);

/// Road classes of the route calculation (the four class bits of a link),
/// each with the speed that the calculation assumes on it by default.
inline constexpr std::uint8_t kRoadClassFerry = 0;
inline constexpr std::uint8_t kRoadClassMotorway = 1;
inline constexpr std::uint8_t kRoadClassExpressRoad = 2;
inline constexpr std::uint8_t kRoadClassPath = 7;
inline constexpr std::uint8_t kRoadClassMotorwaySlipRoad = 8;
inline constexpr std::uint8_t kRoadClassTrack = 14;
/// km/h, by road class.
int defaultClassSpeed(std::uint8_t roadClass);

/// The tags by which OpenStreetMap says that a road's name is not on its
/// signs; such a road gets no name label on the maps.
struct SPTagValue {
    const char* key;
    const char* value;
};
inline constexpr SPTagValue kUnsignedNameTags[] = {{"name:signed", "no"}, {"noname", "yes"}};

struct SPRoadClass {
    std::uint8_t roadClass = kRoadClassPath;
    /// Whether the road's pieces take part in the road graph.
    bool routable = false;
};

/// Whether a `surface` value says the way has no hard surface (gravel, dirt, grass ...).
bool isUnpavedSurface(const char* surface);

/// The class of a road of a feature code: its highway kind gives it, and a
/// speed limit (km/h, 0 for none) below the kind's speed moves it to the
/// class of its group whose speed lies nearest. The motorway group stays
/// itself; ferries, tracks and paths keep their classes. A minor road
/// (unclassified, residential, living street, service, road) whose surface
/// (may be null) is unpaved takes the class of tracks.
SPRoadClass roadClassOf(std::uint16_t code, int speedLimit, const char* surface = nullptr);

/// Access codes of a link (bits 4-6 of its class byte). Cars use 0 and 1,
/// pedestrians everything but 7, bicycles everything but 3.
enum class LinkAccess : std::uint8_t {
    all,
    car,
    truck,
    pedestrian,
    internalTraffic,
    busAndTaxi,
    pedestrianAndBike,
    bike
};

/// The system's country id of an ISO 3166-1 alpha-2 code (either case);
/// 0 for a code of no country the system knows.
std::uint32_t countryIdOfIsoCode(std::string_view code);

/// A road's tag by key; null when absent.
using TagLookup = std::function<const char*(const char* key)>;

/// Who may use a road of a feature code, from its kind and its `access`,
/// `vehicle`, `motor_vehicle`, `motorcar`, `foot` and `bicycle` tags; where
/// they disagree, the most particular key for each user decides. Local traffic
/// (destination, delivery, customers) drives in; a way closed to cars stays
/// open to walkers, and to cyclists unless they are kept out too.
LinkAccess accessOf(std::uint16_t code, const TagLookup& tag);

}  // namespace mapbuild
