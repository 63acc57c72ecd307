#pragma once

// The loaded objects of several recent scale steps: a fixed number of quadtree indexes, each bound to one step.
// A step not present takes over the slot after the one taken last, whatever its use, so zooming back to a step
// seen a moment ago finds its objects still loaded.

#include "device/engine3d/quad_tree.h"

#include <cstdint>
#include <memory>

namespace device {

class CPSceneIndexCache3D {
public:
    virtual ~CPSceneIndexCache3D() = default;
    virtual void clearAll() = 0;
};

class CPQuadTreeCache : public CPSceneIndexCache3D {
public:
    static constexpr std::int32_t kSlots = 7;

    explicit CPQuadTreeCache(std::int32_t count = kSlots);
    ~CPQuadTreeCache() override;
    CPQuadTreeCache(const CPQuadTreeCache&) = delete;
    CPQuadTreeCache& operator=(const CPQuadTreeCache&) = delete;

    /// The index bound to the step; a step not present takes over the next slot, emptied. Never null.
    CPQuadTreeIndex* find(std::int32_t scaleStep);
    void setDataSource(CPPresentationResolverBase3D* source);
    /// `reset` on the data source of every index, in slot order.
    void resetDataSources();
    /// Empties every index (their steps stay bound), then asks the caches once to release memory.
    void clearAll() override;

    std::int32_t count() const { return m_nCount; }
    CPQuadTreeIndex& index(std::int32_t slot) { return m_aIndexes[static_cast<std::size_t>(slot)]; }
    std::int32_t key(std::int32_t slot) const { return m_aKeys[static_cast<std::size_t>(slot)]; }
    std::int32_t lastSlot() const { return m_nLast; }

private:
    std::int32_t m_nCount;
    std::unique_ptr<CPQuadTreeIndex[]> m_aIndexes;
    std::unique_ptr<std::int32_t[]> m_aKeys;
    std::int32_t m_nLast = 0;
};

}  // namespace device
