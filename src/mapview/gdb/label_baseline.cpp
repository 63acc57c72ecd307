/*
 * Picks a straight chord of a polyline for a text and then adjusts its length. fitLabelBaseline
 * prefers a single segment near the line's middle, then a nearly straight run of segments, and
 * finally the longest segment. stretchLabelBaseline is meant to run on that result, because the
 * chosen chord may be shorter or longer than the text.
 */
#include "mapview/gdb/label_baseline.h"

#include "geometry/polyline_geometry.h"

#include <cmath>
#include <numbers>

namespace mapview {

namespace {

using base::CPPOINT;

float distanceF(float ax, float ay, float bx, float by) {
    const float dx = bx - ax;
    const float dy = by - ay;
    return std::sqrt(dx * dx + dy * dy);
}

float distanceF(const CPPOINT& a, const CPPOINT& b) {
    return distanceF(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(b.x),
                     static_cast<float>(b.y));
}

float pathLength(const CPPOINT* points, int first, int last) {
    float sum = 0.0f;
    for (int i = first; i < last; ++i) sum += distanceF(points[i], points[i + 1]);
    return sum;
}

// A window of segments grown from the longest one, forward first and then
// alternately backward and forward, until its chord holds the text. Answers
// whether a straight enough window was found.
bool growWindow(const CPPOINT* points, int count, int longest, float textWidth, int& first, int& last) {
    int s = longest;
    int e = longest + 1;
    bool back = false;
    float chord = 0.0f;
    while (textWidth > chord) {
        if (back && s > 0) {
            --s;
            // Once the forward end is at the last point, the flag stays set and the window grows
            // only backward.
            if (e != count - 1) back = false;
        } else {
            // No room is left to grow; first and last are untouched, so the caller keeps the
            // longest segment.
            if (back || e == count - 1) return false;
            ++e;
            if (s > 0) back = true;
        }
        const float path = pathLength(points, s, e);
        chord = distanceF(points[s], points[e]);
        // The chord must reach 95% of the path. For a text of 100, chord 120 passes with path 125
        // (118.75) but not with path 130 (123.5); the loop then ends, as the chord already exceeds
        // the text.
        if (chord >= textWidth && chord >= 0.95f * path) {
            first = s;
            last = e;
            return true;
        }
    }
    return false;
}

}  // namespace

void fitLabelBaseline(const CPPOINT* points, int count, float textWidth, SPLabelBaseline& baseline) {
    if (!points || count < 2) return;
    CPPOINT middle;
    base::ignoreResult(geometry::polylineMidPoint(points, count, &middle),
                       "a line of two points or more always has a middle");
    const float mx = static_cast<float>(middle.x);
    const float my = static_cast<float>(middle.y);

    int fitting = -1;
    float fittingDistance = 0.0f;
    int longest = 0;
    float longestLength = -1.0f;
    for (int i = 0; i + 1 < count; ++i) {
        const float length = distanceF(points[i], points[i + 1]);
        const float cx = (static_cast<float>(points[i].x) + static_cast<float>(points[i + 1].x)) * 0.5f;
        const float cy = (static_cast<float>(points[i].y) + static_cast<float>(points[i + 1].y)) * 0.5f;
        const float toMiddle = distanceF(cx, cy, mx, my);
        // A segment may be somewhat shorter than the text: for width 100, length 80 fits (104) and
        // 76 does not (98.8). Of equally near segments the first wins.
        if (textWidth < 1.3f * length && (fitting < 0 || toMiddle < fittingDistance)) {
            fitting = i;
            fittingDistance = toMiddle;
        }
        if (length > longestLength) {
            longest = i;
            longestLength = length;
        }
    }
    if (fitting >= 0) {
        baseline = {points[fitting], points[fitting + 1]};
        return;
    }
    int first = longest;
    int last = longest + 1;
    if (count > 2) growWindow(points, count, longest, textWidth, first, last);
    baseline = {points[first], points[last]};
}

void stretchLabelBaseline(SPLabelBaseline& baseline, float textWidth, const base::SPDRect* bounds) {
    const float a = distanceF(baseline.start, baseline.end);
    // A zero-length baseline has no direction to stretch along.
    if (a < 0.35f * textWidth || !(a > 0.0f)) return;
    // Each end moves by half the difference: width 100 and length 80 give 15 outward, length 150
    // gives -20, which pulls the ends inward.
    const float b = (1.1f * textWidth - a) * 0.5f;
    const auto dx = static_cast<std::int32_t>(b * static_cast<float>(baseline.end.x - baseline.start.x) / a);
    const auto dy = static_cast<std::int32_t>(b * static_cast<float>(baseline.end.y - baseline.start.y) / a);
    const CPPOINT start{baseline.start.x - dx, baseline.start.y - dy};
    const CPPOINT end{baseline.end.x + dx, baseline.end.y + dy};
    if (bounds) {
        const auto inside = [&](const CPPOINT& p) {
            return bounds->left <= p.x && p.x <= bounds->right && bounds->bottom <= p.y && p.y <= bounds->top;
        };
        // Both ends must be inside, edges included; otherwise the baseline keeps its old length.
        if (!inside(start) || !inside(end)) return;
    }
    baseline = {start, end};
}

double getTextAngle(const base::SPDPoint& from, const base::SPDPoint& to) {
    // Avoids dividing by zero; upward, downward and coincident points all give 90.
    if (from.x == to.x) return 90.0;
    double angle = std::atan((to.y - from.y) / (to.x - from.x)) * (180.0 / std::numbers::pi);
    // The arctangent ignores which point comes first: (0,0) to (1,-1) gives -45 and so 315, and
    // swapping the points gives 315 too.
    if (angle < 0.0) angle += 360.0;
    return angle;
}

}  // namespace mapview
