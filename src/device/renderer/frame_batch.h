#pragma once

// What the overlays draw for one frame lives in the batch's arena: it is set up once with the renderer and emptied
// at the start of every frame, so nothing drawn over the map outlives the frame it was built for.

#include "device/renderer/scene.h"

#include <cstdint>

namespace device {

class CPGLFrameBatch {
public:
    CPGLFrameBatch() { m_arena.m_bMapped = 1; }
    virtual ~CPGLFrameBatch() { releaseBuffer(); }
    CPGLFrameBatch(const CPGLFrameBatch&) = delete;
    CPGLFrameBatch& operator=(const CPGLFrameBatch&) = delete;

    /// 1 with an arena of `capacity` bytes.
    int init(std::uint32_t capacity) { return m_arena.init(capacity); }
    /// Empties the arena; one that lost its buffer gets it back at the stored capacity.
    void reset() { m_arena.reset(); }
    /// Gives the buffer back; the next `reset` takes a new one.
    void releaseBuffer() { m_arena.releaseBuffer(); }

    CPGLFrameArena m_arena;
};

}  // namespace device
