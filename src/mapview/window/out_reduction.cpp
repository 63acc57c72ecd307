/*
 * Keeps the pixel boxes and polylines of labels already placed and answers whether a new box or
 * polyline would meet one of them. The placement tests store nothing: a caller asks canPlaceRect
 * or canPlaceLine, and an item blocks later ones only once an add method has registered it. Boxes
 * and lines sit in two lists, and a new item is tested against both. For each stored entry
 * isExempt compares the categories before any geometry is computed.
 */
#include "mapview/window/out_reduction.h"

#include "geometry/primitives/measure.h"
#include "geometry/primitives/point_arrays.h"
#include "styling/gl.h"

#include <algorithm>
#include <memory>

namespace mapview {

namespace {

using geometry::CPPOINT;

// Lines closer than this (pixels) collide, however thin they are.
constexpr float kMinLineDistance = 10.0f;

CPPOINT toMap(const CPGPPoint& p) { return CPPOINT{p.x, p.y}; }

std::u16string copyText(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

// The number of segments of a point list; a single point stands for one
// segment of zero length.
std::int32_t segmentCount(std::int32_t count) { return count > 1 ? count - 1 : (count == 1 ? 1 : 0); }

// The index must be below segmentCount(count). The result refers into the caller's array, so it is
// valid only as long as that array.
const CPGPPoint& segmentEnd(const CPGPPoint* points, std::int32_t count, std::int32_t i) {
    return count > 1 ? points[i + 1] : points[i];
}

// Whether two boxes touch after ordering their edges; shared edges count.
bool boxesTouch(const CPGPRect& a, const CPGPRect& b) {
    // addRect stores a box with its edges as given, so left may exceed right. Boxes spanning x 0
    // to 10 and 10 to 20 touch, because 10 < 10 is false.
    const auto aLeft = std::min(a.left, a.right), aRight = std::max(a.left, a.right);
    const auto aTop = std::min(a.top, a.bottom), aBottom = std::max(a.top, a.bottom);
    const auto bLeft = std::min(b.left, b.right), bRight = std::max(b.left, b.right);
    const auto bTop = std::min(b.top, b.bottom), bBottom = std::max(b.top, b.bottom);
    return !(aRight < bLeft || bRight < aLeft || aBottom < bTop || bBottom < aTop);
}

// Whether segment a1-a2 comes within `distance` of segment b1-b2: they cross,
// or an end of one lies within the distance of the other.
bool segmentsNear(const CPGPPoint& a1, const CPGPPoint& a2, const CPGPPoint& b1, const CPGPPoint& b2, float distance) {
    // The cast drops the fraction, so one is added to keep the margin at least as large as the
    // distance: 12.5 becomes 13. The 64-bit type also keeps the sums below from overflowing near
    // the 32-bit limits.
    const auto d = static_cast<std::int64_t>(distance) + 1;
    // Cheap rejection: when the bounding boxes lie further apart than the margin in x or in y, no
    // two points of the segments can be within the distance.
    if (std::max(a1.x, a2.x) + d < std::min(b1.x, b2.x) || std::max(b1.x, b2.x) + d < std::min(a1.x, a2.x) ||
        std::max(a1.y, a2.y) + d < std::min(b1.y, b2.y) || std::max(b1.y, b2.y) + d < std::min(a1.y, a2.y)) {
        return false;
    }
    const CPPOINT pa1 = toMap(a1), pa2 = toMap(a2), pb1 = toMap(b1), pb2 = toMap(b2);
    // Crossing needs its own test, since two long segments can cross while all four ends lie far
    // from the other segment.
    if (geometry::segmentsCrossF(pa1, pa2, pb1, pb2)) return true;
    // Comparing squares avoids the square roots. For segments that do not cross, the shortest gap
    // always starts at an end of one of them, so the four end tests are enough.
    const float limit = distance * distance;
    return geometry::squaredDistanceToSegmentF(pa1, pb1, pb2) <= limit ||
           geometry::squaredDistanceToSegmentF(pa2, pb1, pb2) <= limit ||
           geometry::squaredDistanceToSegmentF(pb1, pa1, pa2) <= limit ||
           geometry::squaredDistanceToSegmentF(pb2, pa1, pa2) <= limit;
}

}  // namespace

CPGPOutReduction::CPGPOutReduction() : m_pGL(styling::getGL()) {}

CPGPOutReduction::~CPGPOutReduction() = default;

// The view size stays as it is; only the two lists are emptied.
void CPGPOutReduction::clear() {
    m_texts.clear();
    m_lines.clear();
}

namespace {

// The box anchored at `anchor`, or at the top-left corner for an anchor outside 1 to 9.
CPGPRect placeOrTopLeft(const CPGPOutReduction& reduction, const CPGPPoint& point, const CPGPSize& size,
                        std::int32_t anchor) {
    // placeRect leaves this starting value alone when it refuses the anchor, so its result needs
    // no check.
    CPGPRect rect(point, size);
    reduction.placeRect(point, size, anchor, rect);
    return rect;
}

}  // namespace

// Registers without testing for collisions. The box comes from the same helper as in canPlaceRect,
// so equal arguments register exactly the box that was tested.
bool CPGPOutReduction::addText(std::int32_t category, const CPGPPoint& point, const CPGPSize& size, std::int32_t anchor,
                               const char16_t* text) {
    return addRect(category, placeOrTopLeft(*this, point, size, anchor), text);
}

// Takes the box as it is, without looking for duplicates or ordering its edges. The text is
// copied, and a null text is stored as an empty one.
bool CPGPOutReduction::addRect(std::int32_t category, const CPGPRect& rect, const char16_t* text) {
    SPTextEntry entry;
    entry.point = CPGPPoint(rect.left, rect.top);
    entry.size = CPGPSize(rect.right - rect.left, rect.bottom - rect.top);
    entry.rect = rect;
    entry.text = copyText(text);
    entry.category = category;
    m_texts.push_back(std::move(entry));
    return true;
}

bool CPGPOutReduction::addTextAsLine(std::int32_t category, const CPGPPoint& point, const CPGPSize& size,
                                     std::int32_t anchor, const char16_t* text) {
    const CPGPRect rect = placeOrTopLeft(*this, point, size, anchor);
    // A box from 20 to 35 gets its middle at 20 + 15 / 2 = 27. With the height 15 as line width,
    // segmentBox later widens by 7 and covers 20 to 34, and also reaches 7 pixels past both ends.
    const std::int32_t middle = rect.top + (rect.bottom - rect.top) / 2;
    const CPGPPoint line[2] = {CPGPPoint(rect.left, middle), CPGPPoint(rect.right, middle)};
    return addLine(category, line, 2, size.cy, text);
}

bool CPGPOutReduction::addLine(std::int32_t category, const CPGPPoint* points, std::int32_t count, std::int32_t width,
                               const char16_t* text) {
    // The result is true even when nothing is stored, so it does not tell whether a line was
    // added.
    if (count > 0 && points) {
        SPLineEntry entry;
        entry.points.assign(points, points + count);
        entry.width = width;
        entry.text = copyText(text);
        entry.category = category;
        m_lines.push_back(std::move(entry));
    }
    return true;
}

// Each segment is tested with its own box, so an L-shaped line does not claim the empty corner
// between its arms. A diagonal segment does claim its whole box: from (0, 0) to (100, 100) with
// width 10 it hits a text at (80, 0) to (100, 10).
bool CPGPOutReduction::lineHitsTexts(std::int32_t category, const CPGPPoint* points, std::int32_t count,
                                     std::int32_t width) const {
    if (!points) return false;
    for (const auto& entry : m_texts) {
        if (isExempt(category, entry.category)) continue;
        for (std::int32_t i = 0; i < segmentCount(count); ++i) {
            const CPGPPoint segment[2] = {points[i], segmentEnd(points, count, i)};
            CPGPRect box;
            segmentBox(segment, 2, width, box);
            if (boxesTouch(entry.rect, box)) return true;
        }
    }
    return false;
}

bool CPGPOutReduction::rectHitsTexts(std::int32_t category, const CPGPRect& rect) const {
    for (const auto& entry : m_texts) {
        if (isExempt(category, entry.category)) continue;
        // Only the return value counts here. Unlike boxesTouch in the line tests, intersect itself
        // decides about shared edges.
        CPGPRect common;
        if (common.intersect(entry.rect, rect)) return true;
    }
    return false;
}

bool CPGPOutReduction::lineHitsLines(std::int32_t category, const CPGPPoint* points, std::int32_t count,
                                     std::int32_t width) const {
    if (count < 1 || !points) return false;
    // The threshold only grows during one test: a wide line met early keeps
    // later, thinner lines at its distance too.
    float threshold = kMinLineDistance;
    for (const auto& entry : m_lines) {
        if (isExempt(category, entry.category)) continue;
        const auto stored = static_cast<std::int32_t>(entry.points.size());
        for (std::int32_t i = 0; i < segmentCount(count); ++i) {
            // Half the stored width plus half the new one, each rounded down, is the distance at
            // which the two bands meet. Widths 14 and 12 give 7 + 6 = 13 and raise the threshold
            // from 10; a later stored width of 4 gives 8 and leaves it at 13. The order of
            // registration can therefore affect the answer.
            const float c = static_cast<float>(entry.width / 2 + width / 2);
            if (threshold < c) threshold = c;
            const CPGPPoint& a1 = points[i];
            const CPGPPoint& a2 = segmentEnd(points, count, i);
            for (std::int32_t j = 0; j < segmentCount(stored); ++j) {
                if (segmentsNear(a1, a2, entry.points[j], segmentEnd(entry.points.data(), stored, j), threshold)) {
                    return true;
                }
            }
        }
    }
    return false;
}

// Counterpart of lineHitsTexts with the stored lines cut into boxes. A stored single point still
// blocks: with width 12 at (50, 50) it covers 44 to 56 both ways.
bool CPGPOutReduction::rectHitsLines(std::int32_t category, const CPGPRect& rect) const {
    for (const auto& entry : m_lines) {
        if (isExempt(category, entry.category)) continue;
        const auto stored = static_cast<std::int32_t>(entry.points.size());
        for (std::int32_t j = 0; j < segmentCount(stored); ++j) {
            const CPGPPoint segment[2] = {entry.points[j], segmentEnd(entry.points.data(), stored, j)};
            CPGPRect box;
            segmentBox(segment, 2, entry.width, box);
            if (boxesTouch(box, rect)) return true;
        }
    }
    return false;
}

bool CPGPOutReduction::placeRect(const CPGPPoint& point, const CPGPSize& size, std::int32_t anchor,
                                 CPGPRect& out) const {
    // Column (left, centre, right) and row (top, middle, bottom) of the anchor.
    if (anchor < 1 || anchor > 9) return false;
    // Anchors run row by row from the top left. Anchor 6 gives column 2 and row 1, so a 40 by 20
    // box on point (100, 50) starts at (60, 40) and has the middle of its right edge on the point.
    const std::int32_t column = (anchor - 1) % 3;
    const std::int32_t row = (anchor - 1) / 3;
    const std::int32_t x = column == 0 ? point.x : (column == 1 ? point.x - size.cx / 2 : point.x - size.cx);
    const std::int32_t y = row == 0 ? point.y : (row == 1 ? point.y - size.cy / 2 : point.y - size.cy);
    // The far edges are derived from the near ones, so an odd size keeps its full extent although
    // its half is rounded down.
    out = CPGPRect(x, y, x + size.cx, y + size.cy);
    return true;
}

bool CPGPOutReduction::segmentBox(const CPGPPoint* points, std::int32_t count, std::int32_t width,
                                  CPGPRect& out) const {
    // Returns true with the output untouched, so a caller that may pass no points must set the box
    // beforehand.
    if (!points || count < 1) return true;
    const std::int32_t half = width / 2;
    bool first = true;
    for (std::int32_t i = 0; i < segmentCount(count); ++i) {
        const CPGPPoint& a = points[i];
        const CPGPPoint& b = segmentEnd(points, count, i);
        const CPGPRect box(std::min(a.x, b.x) - half, std::min(a.y, b.y) - half, std::max(a.x, b.x) + half,
                           std::max(a.y, b.y) + half);
        // The first box replaces whatever the output held; merging with the old content would
        // enlarge the union.
        if (first) {
            out = box;
            first = false;
        } else {
            out = CPGPRect(std::min(out.left, box.left), std::min(out.top, box.top), std::max(out.right, box.right),
                           std::max(out.bottom, box.bottom));
        }
    }
    return true;
}

// True from an override means a collision, and canPlaceRect then refuses the item.
bool CPGPOutReduction::extraRectTest(const CPGPRect&, std::int32_t, const char16_t*) const { return false; }

bool CPGPOutReduction::extraLineTest(const CPGPPoint*, std::int32_t, std::int32_t, std::int32_t,
                                     const char16_t*) const {
    return false;
}

// The exemption works one way: a new settlement name ignores a stored road name, but a new road
// name is still tested against a stored settlement name.
bool CPGPOutReduction::isExempt(std::int32_t newCategory, std::int32_t storedCategory) const {
    // Settlement names compete only with settlement names and uncategorised items.
    if (newCategory == kLabelSettlement) {
        return storedCategory == kLabelRoadName || storedCategory == kLabelRoadShield || storedCategory == kLabelPOI ||
               storedCategory == kLabelDrawingName;
    }
    // Points of interest compete with road names too: a symbol or a name over a street's name cut it in two.
    return false;
}

int CPGPOutReduction::reset() {
    clear();
    return 0;
}

// The lists are emptied even when the size has not changed. The new size is stored first, so an
// override of reset or clear already sees it.
int CPGPOutReduction::setViewSize(std::int32_t width, std::int32_t height) {
    m_viewWidth = width;
    m_viewHeight = height;
    reset();
    return 0;
}

bool CPGPOutReductionByDelete::canPlaceRect(std::int32_t category, styling::CPDC*, const CPGPPoint& point,
                                            const CPGPSize& size, std::int32_t anchor, const char16_t* text) {
    const CPGPRect rect = placeOrTopLeft(*this, point, size, anchor);
    // The extra test of a derived class runs only when both shared tests found nothing.
    return !rectHitsTexts(category, rect) && !rectHitsLines(category, rect) && !extraRectTest(rect, category, text);
}

bool CPGPOutReductionByDelete::canPlaceLine(std::int32_t category, styling::CPDC*, const CPGPPoint* points,
                                            std::int32_t count, std::int32_t width, const char16_t* text) {
    // An empty list is refused here, whereas addLine accepts and ignores it.
    if (count == 0 || !points) return false;
    return !lineHitsTexts(category, points, count, width) && !lineHitsLines(category, points, count, width) &&
           !extraLineTest(points, count, width, category, text);
}

}  // namespace mapview
