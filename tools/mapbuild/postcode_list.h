#pragma once

// The postcode list that the search index generator matches with the
// settlements of the data file: one line a postcode and the place it
// belongs to, from the postcodes of the addresses of each town and from the
// postal boundaries around the places. The generator reads it in the
// system's ANSI code page and finds each place by its name and the names of
// the units above it.

#include "map_builder.h"
#include "settlement_filing.h"

#include <string>
#include <string_view>
#include <vector>

namespace mapbuild {

/// A postal boundary: its code as the data writes it, and its rings.
struct SPPostalArea {
    std::u16string code;
    std::vector<SPGeoLine> rings;
};

/// A code of four or five digits (a dash after the first two allowed) as a
/// token of the list: "9494" is "9-494", "30059" and "30-059" are "30-059";
/// empty for anything else.
std::string postcodeToken(std::u16string_view code);

/// The text of the list: a header line, then one line a postcode and place,
/// "CODE;PLACE;;;UNITS;UNITS", where UNITS names every unit around the place
/// (the generator asks that they hold the place's commune and county). The
/// places are the towns of the addresses (by `townOf`) and every place inside
/// a postal boundary. A town takes no code that a small share of its
/// addresses name while the code belongs mostly to other towns: those are
/// slips of single addresses. Codes that are no postcode are counted in the
/// report, as are the slips.
std::string postcodeList(const std::vector<SPPlace>& places, const CPAddressBook& addresses,
                         const std::vector<SPPostalArea>& areas,
                         const std::function<std::optional<std::size_t>(const std::u16string&)>& townOf,
                         const std::function<std::u16string(const SPGeoPoint&)>& unitNamesAt, SPBuildReport& report);

}  // namespace mapbuild
