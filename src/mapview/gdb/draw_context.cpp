/*
 * Fills the parameter block for a drawing pass and hands out its scratch buffers by index.
 */
#include "mapview/gdb/draw_context.h"

#include <cmath>

namespace mapview {

namespace {
// Any address that no collection can have.
char finishedMarker;
}  // namespace

// Serves only for comparison; the address is not that of a collection and must not be used as one.
void* const kDrawnFinished = &finishedMarker;

// Pointers are stored as given, so what they point to must outlive the context's use.
void SPDrawContext::init(CPGP* v, styling::CPDC* d, const base::SPDRect& r, std::uint32_t s, std::int32_t l,
                         styling::CPPresentationCache* p, CPGraphicDatabase* db, std::int32_t extent,
                         std::int32_t pointCount, CPPointScratch* points, std::int32_t intCount, CPIntScratch* ints,
                         CPDrawnObjectMap* map) {
    view = v;
    dc = d;
    rect = r;
    wideRect = r;
    scale = s;
    level = l;
    presentations = p;
    database = db;
    pixelExtent = extent;
    pointBufferCount = pointCount;
    pointBuffers = points;
    intBufferCount = intCount;
    intBuffers = ints;
    drawn = map;
    // Absolute values keep the margins positive: left 0 and right 100 widen to -20 and 120.
    const double w = std::fabs(rect.right - rect.left);
    const double h = std::fabs(rect.top - rect.bottom);
    wideRect.left -= 0.2 * w;
    wideRect.right += 0.2 * w;
    wideRect.bottom -= 0.2 * h;
    wideRect.top += 0.2 * h;
}

base::CPPOINT* SPDrawContext::getPointBuffer(std::int32_t i, std::int32_t n) {
    // An index out of range gives null, so callers must test the result.
    if (i < 0 || i >= pointBufferCount) return nullptr;
    return pointBuffers[i].reserve(n);
}

std::int32_t* SPDrawContext::getIntBuffer(std::int32_t i, std::int32_t n) {
    if (i < 0 || i >= intBufferCount) return nullptr;
    return intBuffers[i].reserve(n);
}

}  // namespace mapview
