#pragma once

// The settlement that a point of interest belongs to, found among a data
// set's places without measuring every one of them.

#include "settlement_filing.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace mapbuild {

/// The places are filed in a grid of about one place a cell, which is
/// searched in square rings around a point's cell until no place beyond the
/// rings can be nearer than the nearest found.
class CPPlaceFinder {
public:
    /// Keeps a reference to the places, which must outlive the finder unchanged.
    explicit CPPlaceFinder(const std::vector<SPPlace>& places);

    /// The index of the point's place plus one, 0 when there are no places:
    /// the first place of the point's town when one bears its name, else
    /// the nearest place, measured in degrees with the longitudes shortened
    /// by the cosine of the point's latitude, ties to the first.
    std::uint32_t settlementOf(const std::u16string& town, double lon, double lat) const;

private:
    // A point's cell, which may lie outside the grid.
    long column(double lon) const;
    long row(double lat) const;

    const std::vector<SPPlace>& places_;
    std::unordered_map<std::u16string, std::uint32_t> firstOfName_;
    double minLon_ = 0, minLat_ = 0, cell_ = 1;
    long columns_ = 0, rows_ = 0;
    std::vector<std::vector<std::uint32_t>> cells_;  // by row, then column; each ascending
};

}  // namespace mapbuild
