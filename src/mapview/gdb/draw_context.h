#pragma once

// The parameter block handed to every graphic object collection and graphic
// object that a graphic database asks to draw: where and how to draw (view,
// layer context, rectangles, scale, the priority level being drawn), what to
// draw with (the presentation cache, reusable scratch buffers) and the map of
// objects drawn in this pass. It owns nothing.

#include "base/containers/hash_map.h"
#include "base/coords/d_point.h"
#include "base/memory/scratch_buffer.h"

#include <cstdint>

namespace styling {
class CPDC;
class CPPresentationCache;
}  // namespace styling

namespace mapview {

class CPGP;
class CPGraphicDatabase;

/// Object id -> the collection that drew the object in this pass, or `kDrawnFinished`.
using CPDrawnObjectMap = base::CPHashMap<std::uint32_t, void*>;
/// The value of an object that is done for the pass; it matches no collection.
extern void* const kDrawnFinished;

/// Priority levels of a pass: 0 to 49, drawn in ascending order.
inline constexpr std::int32_t kPriorityLevels = 50;
/// Scratch buffers of each kind in a context.
inline constexpr std::int32_t kScratchBufferCount = 10;

using CPPointScratch = base::CPScratchBuffer<base::CPPOINT>;
using CPIntScratch = base::CPScratchBuffer<std::int32_t>;

struct SPDrawContext {
    CPGP* view = nullptr;
    styling::CPDC* dc = nullptr;
    /// The drawn map rectangle (widened by about ten pixels in the geometry pass).
    base::SPDRect rect;
    /// rect widened by a fifth of its width and height on every side: the clip for lines that run past the edge.
    base::SPDRect wideRect;
    /// The scale denominator of the pass.
    std::uint32_t scale = 0;
    /// The priority level being drawn; objects draw only the parts whose presentation priority equals it.
    std::int32_t level = 0;
    styling::CPPresentationCache* presentations = nullptr;
    CPGraphicDatabase* database = nullptr;
    /// The larger of the rectangle's pixel width and height, plus 10.
    std::int32_t pixelExtent = 0;
    CPDrawnObjectMap* drawn = nullptr;
    std::int32_t pointBufferCount = 0;
    CPPointScratch* pointBuffers = nullptr;
    std::int32_t intBufferCount = 0;
    CPIntScratch* intBuffers = nullptr;

    SPDrawContext() = default;
    void init(CPGP* view, styling::CPDC* dc, const base::SPDRect& rect, std::uint32_t scale, std::int32_t level,
              styling::CPPresentationCache* presentations, CPGraphicDatabase* database, std::int32_t pixelExtent,
              std::int32_t pointBufferCount, CPPointScratch* pointBuffers, std::int32_t intBufferCount,
              CPIntScratch* intBuffers, CPDrawnObjectMap* drawn);
    /// Point buffer i with room for at least n points; a larger request loses the old contents.
    base::CPPOINT* getPointBuffer(std::int32_t i, std::int32_t n);
    /// Int buffer i with room for at least n values.
    std::int32_t* getIntBuffer(std::int32_t i, std::int32_t n);
};

}  // namespace mapview
