#pragma once

// The one table from OpenStreetMap tags to the feature codes of the object
// metadata in assets/styling/metadata.xml. Every class of road, line, area,
// point of interest, settlement and administrative unit that the map builder
// knows is listed here and nowhere else.

#include <cstddef>
#include <cstdint>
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

}  // namespace mapbuild
