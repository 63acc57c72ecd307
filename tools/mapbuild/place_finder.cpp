#include "place_finder.h"

#include <algorithm>
#include <cmath>

namespace mapbuild {

CPPlaceFinder::CPPlaceFinder(const std::vector<SPPlace>& places) : places_(places) {
    if (places.empty()) return;
    double maxLon = places.front().lon, maxLat = places.front().lat;
    minLon_ = maxLon, minLat_ = maxLat;
    for (std::uint32_t i = 0; i < places.size(); ++i) {
        firstOfName_.try_emplace(places[i].name, i);
        minLon_ = std::min(minLon_, places[i].lon), maxLon = std::max(maxLon, places[i].lon);
        minLat_ = std::min(minLat_, places[i].lat), maxLat = std::max(maxLat, places[i].lat);
    }
    // About as many cells as places, also when they stand on one line or one spot.
    const double width = maxLon - minLon_, height = maxLat - minLat_, n = static_cast<double>(places.size());
    cell_ = std::max({std::sqrt(width * height / n), std::max(width, height) / n, 1e-9});
    columns_ = static_cast<long>(width / cell_) + 1;
    rows_ = static_cast<long>(height / cell_) + 1;
    cells_.resize(static_cast<std::size_t>(columns_ * rows_));
    for (std::uint32_t i = 0; i < places.size(); ++i)
        cells_[static_cast<std::size_t>(row(places[i].lat) * columns_ + column(places[i].lon))].push_back(i);
}

long CPPlaceFinder::column(double lon) const { return static_cast<long>(std::floor((lon - minLon_) / cell_)); }

long CPPlaceFinder::row(double lat) const { return static_cast<long>(std::floor((lat - minLat_) / cell_)); }

std::uint32_t CPPlaceFinder::settlementOf(const std::u16string& town, double lon, double lat) const {
    if (places_.empty()) return 0;
    if (!town.empty())
        if (const auto named = firstOfName_.find(town); named != firstOfName_.end()) return named->second + 1;
    const double k = std::cos(lat * 3.14159265358979 / 180.0);
    std::uint32_t best = 0;
    double bestD = 1e300;
    const auto visit = [&](long x, long y) {
        for (const std::uint32_t i : cells_[static_cast<std::size_t>(y * columns_ + x)]) {
            const double dx = (places_[i].lon - lon) * k, dy = places_[i].lat - lat;
            const double d = dx * dx + dy * dy;
            if (d < bestD || (d == bestD && i < best)) bestD = d, best = i;
        }
    };
    // Ring r: the cells r away from the point's own on either axis, those
    // outside the grid passed over. The first ring is the first that meets
    // the grid.
    const long cx = column(lon), cy = row(lat);
    const long first = std::max({0L, -cx, cx - (columns_ - 1), -cy, cy - (rows_ - 1)});
    for (long r = first;; ++r) {
        const long x0 = cx - r, x1 = cx + r, y0 = cy - r, y1 = cy + r;
        for (const long y : {y0, y1}) {
            if (y >= 0 && y < rows_)
                for (long x = std::max(x0, 0L); x <= std::min(x1, columns_ - 1); ++x) visit(x, y);
            if (r == 0) break;
        }
        for (const long x : {x0, x1})
            if (r > 0 && x >= 0 && x < columns_)
                for (long y = std::max(y0 + 1, 0L); y <= std::min(y1 - 1, rows_ - 1); ++y) visit(x, y);
        if (x0 <= 0 && x1 >= columns_ - 1 && y0 <= 0 && y1 >= rows_ - 1) break;
        // A place beyond the rings lies further than the nearest side of
        // their square; a billionth of a degree is spared for the rounding
        // of the sides and of the cells.
        const double south = lat - (minLat_ + static_cast<double>(y0) * cell_);
        const double north = minLat_ + static_cast<double>(y1 + 1) * cell_ - lat;
        const double west = (lon - (minLon_ + static_cast<double>(x0) * cell_)) * k;
        const double east = (minLon_ + static_cast<double>(x1 + 1) * cell_ - lon) * k;
        const double side = std::min({south, north, west, east}) - 1e-9;
        if (side > 0 && side * side > bestD) break;
    }
    return best + 1;
}

}  // namespace mapbuild
