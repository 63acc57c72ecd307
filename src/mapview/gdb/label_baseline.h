#pragma once

// Straight baselines for names drawn on a chord of a line instead of along its
// bends: the chord is chosen so that the text fits and stays near the middle of
// the line, then stretched to a fixed proportion of the text width. Lengths are
// map units, computed in single precision.

#include "base/coords/d_point.h"

namespace mapview {

/// A straight label baseline: two integer map points.
struct SPLabelBaseline {
    base::CPPOINT start;
    base::CPPOINT end;
};

/// Chooses a chord of the polyline for a text of `textWidth`; with fewer than
/// two points the baseline is left as it is.
void fitLabelBaseline(const base::CPPOINT* points, int count, float textWidth, SPLabelBaseline& baseline);

/// Lengthens or shortens the baseline symmetrically to 1.1 times the text
/// width. A baseline much shorter than the text (under 0.35 of its width) is
/// left alone, and so is one whose new ends would leave `bounds` when given.
void stretchLabelBaseline(SPLabelBaseline& baseline, float textWidth, const base::SPDRect* bounds);

/// The direction from one point to another in degrees, in [0, 90] or (270, 360):
/// a text is always read from left to right.
double getTextAngle(const base::SPDPoint& from, const base::SPDPoint& to);

}  // namespace mapview
