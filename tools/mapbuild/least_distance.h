#pragma once

#include <cmath>
#include <limits>

namespace mapbuild {

/// Keeps the least length of the offsets offered to it, in their own units.
/// An offset whose square is clearly above the square of the best so far is
/// passed over without its root: the margin is far wider than the rounding of
/// either square, so the best kept, and the offer that set it, are those that
/// taking the length of every offset would give.
class CPLeastDistance {
public:
    CPLeastDistance() = default;
    /// Offers longer than `within` are passed over without their roots: the
    /// best stays the largest double unless an offer as short as `within`, or
    /// shorter, comes (one within the margin above it may be kept too). The
    /// least offer, when it is no longer than `within`, and the first offer
    /// that has it are those that measuring every offer would keep.
    explicit CPLeastDistance(double within) : bound_(within * within * (1 + kMargin)) {}

    /// Whether the offset (ex, ey) is shorter than every one before; if it
    /// is, its length becomes the best.
    bool offer(double ex, double ey) {
        if (ex * ex + ey * ey > bound_) return false;
        const double d = std::hypot(ex, ey);
        if (!(d < best_)) return false;
        best_ = d;
        bound_ = d * d * (1 + kMargin);
        return true;
    }

    /// The least length so far; the largest double before any offer.
    double best() const { return best_; }

private:
    static constexpr double kMargin = 1e-9;
    double best_ = std::numeric_limits<double>::max();
    double bound_ = std::numeric_limits<double>::infinity();
};

}  // namespace mapbuild
