/*
 * Sorts the segments of a polyline into a uniform grid once, so that projecting a point tests just
 * the segments marked in that point's cell. The constructor sums the lengths, sizes the grid,
 * marks cells through markBox and sorts the marks; projectPoint then finds its candidates through
 * cellOf and marksOf. Grid and lengths are fixed at construction while the points are still read
 * from the line, so a line whose points change needs a new corridor.
 */
#include "geometry/polyline_corridor.h"

#include "geometry/numeric.h"
#include "geometry/polyline_geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace geometry {

CPPolylineCorridor::CPPolylineCorridor(const CPPolylineGeometry& line, double distance) : line_(line) {
    const std::uint32_t count = line.getPointCount();
    // The negated comparison turns away NaN as well as negative distances. Returning here leaves
    // zero columns and rows, so cellOf answers -1 for every point.
    if (count < 2 || !(distance >= 0.0)) return;
    const CPPOINT* p = line.getPoints();
    double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    lengthTo_.assign(count, 0.0f);
    for (std::uint32_t i = 1; i < count; ++i) {
        minX = std::min<double>(minX, p[i].x);
        maxX = std::max<double>(maxX, p[i].x);
        minY = std::min<double>(minY, p[i].y);
        maxY = std::max<double>(maxY, p[i].y);
        lengthTo_[i] = lengthTo_[i - 1] + distanceF(p[i - 1], p[i]);
    }
    // One unit more than asked, so that rounding in the exact test never meets a point the grid turned away.
    const double reach = distance + 1.0;
    left_ = minX - reach;
    bottom_ = minY - reach;
    const double extent = std::max(maxX - minX, maxY - minY) + 2.0 * reach;
    cell_ = std::max({reach, extent / kMaxCellsAcross, 1.0});
    columns_ = static_cast<std::int64_t>((maxX - minX + 2.0 * reach) / cell_) + 1;
    rows_ = static_cast<std::int64_t>((maxY - minY + 2.0 * reach) / cell_) + 1;
    // Each segment in pieces no longer than a cell, each piece's box widened by the reach: a diagonal segment
    // marks a band along itself, not its whole box.
    for (std::uint32_t i = 1; i < count; ++i) {
        const double ax = p[i - 1].x, ay = p[i - 1].y, dx = p[i].x - ax, dy = p[i].y - ay;
        // Repeated points make a segment of zero length, which still needs one piece or it would
        // be absent from the grid.
        const int pieces = std::max(1, static_cast<int>(std::ceil(std::hypot(dx, dy) / cell_)));
        for (int k = 0; k < pieces; ++k) {
            const double x0 = ax + dx * k / pieces, y0 = ay + dy * k / pieces;
            const double x1 = ax + dx * (k + 1) / pieces, y1 = ay + dy * (k + 1) / pieces;
            markBox(i - 1, std::min(x0, x1) - reach, std::min(y0, y1) - reach, std::max(x0, x1) + reach,
                    std::max(y0, y1) + reach);
        }
    }
    // The widened boxes of neighbouring pieces overlap and mark the same cell again. Sorting puts
    // the copies side by side for unique and gives marksOf the order its binary search needs.
    std::sort(marks_.begin(), marks_.end());
    marks_.erase(std::unique(marks_.begin(), marks_.end()), marks_.end());
}

std::int64_t CPPolylineCorridor::cellOf(double x, double y) const {
    // Rounding down, not toward zero, keeps a point just left of the grid out of column 0. The
    // range is checked before the casts, and NaN fails it too.
    const double cx = std::floor((x - left_) / cell_), cy = std::floor((y - bottom_) / cell_);
    if (!(cx >= 0 && cy >= 0 && cx < static_cast<double>(columns_) && cy < static_cast<double>(rows_))) return -1;
    return static_cast<std::int64_t>(cy) * columns_ + static_cast<std::int64_t>(cx);
}

void CPPolylineCorridor::markBox(std::uint32_t segment, double minX, double minY, double maxX, double maxY) {
    const auto column = [this](double x) {
        // Without the clamp, a column one too high would name the first cell of the next row in r
        // * columns_ + c.
        return std::clamp(static_cast<std::int64_t>((x - left_) / cell_), std::int64_t{0}, columns_ - 1);
    };
    const auto row = [this](double y) {
        return std::clamp(static_cast<std::int64_t>((y - bottom_) / cell_), std::int64_t{0}, rows_ - 1);
    };
    for (std::int64_t r = row(minY); r <= row(maxY); ++r)
        for (std::int64_t c = column(minX); c <= column(maxX); ++c) marks_.emplace_back(r * columns_ + c, segment);
}

std::pair<std::vector<CPPolylineCorridor::Mark>::const_iterator, std::vector<CPPolylineCorridor::Mark>::const_iterator>
CPPolylineCorridor::marksOf(std::int64_t cell) const {
    return std::equal_range(marks_.begin(), marks_.end(), Mark{cell, 0},
                            [](const Mark& a, const Mark& b) { return a.first < b.first; });
}

bool CPPolylineCorridor::projectPoint(const base::SPDPoint& p, float* squared, float* pathLength, int* side) const {
    const std::int64_t cell = cellOf(p.x, p.y);
    if (cell < 0) return false;
    const auto [first, last] = marksOf(cell);
    if (first == last) return false;
    // As the line's own projection: the last of equally near segments wins.
    const CPPOINT* points = line_.getPoints();
    float best = FLT_MAX;
    std::uint32_t k = 0;
    base::SPDPoint bestFoot;
    for (auto mark = first; mark != last; ++mark) {
        const std::uint32_t s = mark->second;
        const base::SPDPoint a(points[s].x, points[s].y), b(points[s + 1].x, points[s + 1].y);
        base::SPDPoint f;
        float overshoot = 0.0f;
        const float d = projectOnSegment(a, b, p, &f, &overshoot);
        if (best >= d) {
            best = d;
            k = s;
            bestFoot = f;
        }
    }
    const CPPOINT foot{truncToInt(bestFoot.x), truncToInt(bestFoot.y)};
    if (squared) *squared = best;
    // The length runs to the foot cut to whole units, whereas the squared distance was taken
    // before the cut.
    if (pathLength) *pathLength = lengthTo_[k] + distanceF(points[k], foot);
    if (side) *side = sideOfSegment(points[k], points[k + 1], p);
    return true;
}

}  // namespace geometry
