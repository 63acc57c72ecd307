#include "mapview/window/out_reduction.h"

#include "geometry/primitives/measure.h"
#include "styling/gl.h"

#include <algorithm>
#include <cstdint>

namespace mapview {

namespace {

std::u16string copyOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

/// Rectangles touch when neither lies wholly beside the other; shared edges count.
bool touches(const CPGPRect& a, const CPGPRect& b) {
    const std::int32_t al = std::min(a.left, a.right), ar = std::max(a.left, a.right);
    const std::int32_t at = std::min(a.top, a.bottom), ab = std::max(a.top, a.bottom);
    const std::int32_t bl = std::min(b.left, b.right), br = std::max(b.left, b.right);
    const std::int32_t bt = std::min(b.top, b.bottom), bb = std::max(b.top, b.bottom);
    return !(ar < bl || al > br || ab < bt || at > bb);
}

CPGPRect segmentBoxOf(const CPGPPoint& p, const CPGPPoint& q, std::int32_t width) {
    const std::int32_t h = width / 2;
    return CPGPRect(std::min(p.x, q.x) - h, std::min(p.y, q.y) - h, std::max(p.x, q.x) + h, std::max(p.y, q.y) + h);
}

std::int64_t cross(const CPGPPoint& o, const CPGPPoint& a, const CPGPPoint& b) {
    return static_cast<std::int64_t>(a.x - o.x) * (b.y - o.y) - static_cast<std::int64_t>(a.y - o.y) * (b.x - o.x);
}

bool onSegment(const CPGPPoint& p, const CPGPPoint& q, const CPGPPoint& r) {
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
}

bool segmentsCross(const CPGPPoint& a1, const CPGPPoint& a2, const CPGPPoint& b1, const CPGPPoint& b2) {
    const std::int64_t d1 = cross(b1, b2, a1), d2 = cross(b1, b2, a2);
    const std::int64_t d3 = cross(a1, a2, b1), d4 = cross(a1, a2, b2);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    return (d1 == 0 && onSegment(b1, b2, a1)) || (d2 == 0 && onSegment(b1, b2, a2)) ||
           (d3 == 0 && onSegment(a1, a2, b1)) || (d4 == 0 && onSegment(a1, a2, b2));
}

float squaredToSegment(const CPGPPoint& p, const CPGPPoint& a, const CPGPPoint& b) {
    return geometry::squaredDistanceToSegmentF(base::CPPOINT{p.x, p.y}, base::CPPOINT{a.x, a.y},
                                               base::CPPOINT{b.x, b.y});
}

/// The segments cross, or an end of one lies within the distance of the other.
bool segmentsWithin(const CPGPPoint& a1, const CPGPPoint& a2, const CPGPPoint& b1, const CPGPPoint& b2,
                    float distance) {
    if (segmentsCross(a1, a2, b1, b2)) return true;
    const float limit = distance * distance;
    return squaredToSegment(a1, b1, b2) <= limit || squaredToSegment(a2, b1, b2) <= limit ||
           squaredToSegment(b1, a1, a2) <= limit || squaredToSegment(b2, a1, a2) <= limit;
}

}  // namespace

CPGPOutReduction::CPGPOutReduction() : m_pGL(styling::getGL()) {}

CPGPOutReduction::~CPGPOutReduction() = default;

void CPGPOutReduction::clear() {
    m_texts.clear();
    m_lines.clear();
}

bool CPGPOutReduction::addText(std::int32_t category, const CPGPPoint& point, const CPGPSize& size, std::int32_t anchor,
                               const char16_t* text) {
    CPGPRect r(point, size);
    placeRect(point, size, anchor, r);
    return addRect(category, r, text);
}

bool CPGPOutReduction::addRect(std::int32_t category, const CPGPRect& rect, const char16_t* text) {
    m_texts.push_back(SPTextEntry{rect.topLeft(), CPGPSize(rect.width(), rect.height()), rect, copyOf(text), category});
    return true;
}

bool CPGPOutReduction::addTextAsLine(std::int32_t category, const CPGPPoint& point, const CPGPSize& size,
                                     std::int32_t anchor, const char16_t* text) {
    CPGPRect r(point, size);
    placeRect(point, size, anchor, r);
    const std::int32_t middle = r.top + (r.bottom - r.top) / 2;
    const CPGPPoint line[2] = {{r.left, middle}, {r.right, middle}};
    return addLine(category, line, 2, size.cy, text);
}

bool CPGPOutReduction::addLine(std::int32_t category, const CPGPPoint* points, std::int32_t count, std::int32_t width,
                               const char16_t* text) {
    if (count > 0 && points) m_lines.push_back(SPLineEntry{{points, points + count}, width, copyOf(text), category});
    return true;
}

bool CPGPOutReduction::lineHitsTexts(std::int32_t category, const CPGPPoint* points, std::int32_t count,
                                     std::int32_t width) const {
    for (const SPTextEntry& t : m_texts) {
        if (isExempt(category, t.category)) continue;
        for (std::int32_t i = 0; i + 1 < count; ++i)
            if (touches(t.rect, segmentBoxOf(points[i], points[i + 1], width))) return true;
    }
    return false;
}

bool CPGPOutReduction::rectHitsTexts(std::int32_t category, const CPGPRect& rect) const {
    for (const SPTextEntry& t : m_texts) {
        if (isExempt(category, t.category)) continue;
        CPGPRect common;
        if (common.intersect(t.rect, rect)) return true;
    }
    return false;
}

bool CPGPOutReduction::lineHitsLines(std::int32_t category, const CPGPPoint* points, std::int32_t count,
                                     std::int32_t width) const {
    if (count < 1) return false;
    float threshold = 10.0f;
    for (const SPLineEntry& line : m_lines) {
        if (isExempt(category, line.category)) continue;
        for (std::int32_t a = 0; a + 1 < count; ++a) {
            const std::int32_t c = line.width / 2 + width / 2;
            if (threshold < static_cast<float>(c)) threshold = static_cast<float>(c);
            for (std::size_t b = 0; b + 1 < line.points.size(); ++b)
                if (segmentsWithin(points[a], points[a + 1], line.points[b], line.points[b + 1], threshold))
                    return true;
        }
    }
    return false;
}

bool CPGPOutReduction::rectHitsLines(std::int32_t category, const CPGPRect& rect) const {
    for (const SPLineEntry& line : m_lines) {
        if (isExempt(category, line.category)) continue;
        for (std::size_t i = 0; i + 1 < line.points.size(); ++i)
            if (touches(segmentBoxOf(line.points[i], line.points[i + 1], line.width), rect)) return true;
    }
    return false;
}

bool CPGPOutReduction::placeRect(const CPGPPoint& p, const CPGPSize& s, std::int32_t anchor, CPGPRect& out) const {
    if (anchor < 1 || anchor > 9) return false;
    const std::int32_t column = (anchor - 1) % 3;
    const std::int32_t row = (anchor - 1) / 3;
    const std::int32_t x = column == 0 ? p.x : column == 1 ? p.x - s.cx / 2 : p.x - s.cx;
    const std::int32_t y = row == 0 ? p.y : row == 1 ? p.y - s.cy / 2 : p.y - s.cy;
    out = CPGPRect(x, y, x + s.cx, y + s.cy);
    return true;
}

bool CPGPOutReduction::segmentBox(const CPGPPoint* points, std::int32_t count, std::int32_t width,
                                  CPGPRect& out) const {
    bool first = true;
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const CPGPRect b = segmentBoxOf(points[i], points[i + 1], width);
        if (first) {
            out = b;
            first = false;
        } else {
            out = CPGPRect(std::min(out.left, b.left), std::min(out.top, b.top), std::max(out.right, b.right),
                           std::max(out.bottom, b.bottom));
        }
    }
    return true;
}

bool CPGPOutReduction::extraRectTest(const CPGPRect&, std::int32_t, const char16_t*) const { return false; }

bool CPGPOutReduction::extraLineTest(const CPGPPoint*, std::int32_t, std::int32_t, std::int32_t,
                                     const char16_t*) const {
    return false;
}

bool CPGPOutReduction::isExempt(std::int32_t newCategory, std::int32_t storedCategory) const {
    if (newCategory == kLabelSettlement)
        return storedCategory == kLabelRoadName || storedCategory == kLabelRoadShield || storedCategory == kLabelPOI ||
               storedCategory == kLabelDrawingName;
    if (newCategory == kLabelPOI) return storedCategory == kLabelRoadName;
    return false;
}

int CPGPOutReduction::reset() {
    clear();
    return 0;
}

int CPGPOutReduction::setViewSize(std::int32_t width, std::int32_t height) {
    m_viewWidth = width;
    m_viewHeight = height;
    return reset();
}

bool CPGPOutReductionByDelete::canPlaceRect(std::int32_t category, styling::CPDC*, const CPGPPoint& point,
                                            const CPGPSize& size, std::int32_t anchor, const char16_t* text) {
    CPGPRect r(point, size);
    placeRect(point, size, anchor, r);
    return !(rectHitsTexts(category, r) || rectHitsLines(category, r) || extraRectTest(r, category, text));
}

bool CPGPOutReductionByDelete::canPlaceLine(std::int32_t category, styling::CPDC*, const CPGPPoint* points,
                                            std::int32_t count, std::int32_t width, const char16_t* text) {
    if (count == 0) return false;
    return !(lineHitsTexts(category, points, count, width) || lineHitsLines(category, points, count, width) ||
             extraLineTest(points, count, width, category, text));
}

}  // namespace mapview
