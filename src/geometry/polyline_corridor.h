#pragma once

// A coarse grid laid over a polyline that knows, for each cell, the segments that come within a given distance
// of it. It projects a point onto the line much faster than a walk over the whole line, and for a point within
// the distance the projection is the line's own (`CPPolylineGeometry::projectPoint`): the nearest segment of the
// whole line then lies within the distance, so it is among the cell's. A point of a cell without segments is
// farther than the distance. Map units.

#include <cstdint>
#include <utility>
#include <vector>

#include "base/coords/d_point.h"

namespace geometry {

class CPPolylineGeometry;

class CPPolylineCorridor {
public:
    /// The grid has at most this many cells along its longer side; a long line gets cells larger than the distance.
    static constexpr int kMaxCellsAcross = 512;

    /// The line must outlive the corridor.
    CPPolylineCorridor(const CPPolylineGeometry& line, double distance);

    /// The squared distance to the nearest point of the line, the length along the line from its start to that
    /// point and the side (1 left of the segment's direction); false, and nothing set, when the point is
    /// certainly farther than the distance (always for a line of fewer than two points). A point that is
    /// farther, but in a cell with segments, gets a squared distance above the distance's square.
    bool projectPoint(const base::SPDPoint& p, float* squared, float* pathLength, int* side) const;

private:
    /// The cell of a point; -1 outside the grid.
    std::int64_t cellOf(double x, double y) const;
    void markBox(std::uint32_t segment, double minX, double minY, double maxX, double maxY);
    using Mark = std::pair<std::int64_t, std::uint32_t>;  // a cell and a segment near it
    /// The marks of a cell, by ascending segment.
    std::pair<std::vector<Mark>::const_iterator, std::vector<Mark>::const_iterator> marksOf(std::int64_t cell) const;

    const CPPolylineGeometry& line_;
    double left_ = 0.0, bottom_ = 0.0, cell_ = 1.0;
    std::int64_t columns_ = 0, rows_ = 0;
    /// Sorted by cell, then segment.
    std::vector<Mark> marks_;
    /// The line's length up to each point, summed in single precision from its start as the line sums it.
    std::vector<float> lengthTo_;
};

}  // namespace geometry
