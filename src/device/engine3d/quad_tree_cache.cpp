/*
 * Keeps scale steps bound to a fixed ring of quadtree indexes, with a parallel array of keys
 * naming the step of each slot. A lookup that misses replaces a key and clears its index together,
 * so no index carries objects over from the slot's former step. The operations over all slots
 * leave the keys and m_nLast as they are.
 */
#include "device/engine3d/quad_tree_cache.h"

#include "device/engine3d/presentation_resolver.h"

namespace device {

CPQuadTreeCache::CPQuadTreeCache(std::int32_t count)
    : m_nCount(count > 0 ? count : 1),
      m_aIndexes(new CPQuadTreeIndex[static_cast<std::size_t>(m_nCount)]),
      m_aKeys(new std::int32_t[static_cast<std::size_t>(m_nCount)]()) {}

CPQuadTreeCache::~CPQuadTreeCache() = default;

CPQuadTreeIndex* CPQuadTreeCache::find(std::int32_t scaleStep) {
    for (std::int32_t slot = m_nLast; slot < m_nCount; ++slot)
        if (m_aKeys[static_cast<std::size_t>(slot)] == scaleStep) return &index(slot);
    for (std::int32_t slot = 0; slot < m_nLast; ++slot)
        if (m_aKeys[static_cast<std::size_t>(slot)] == scaleStep) return &index(slot);
    // A hit leaves m_nLast alone and only a miss advances it, so with 7 slots 6 is followed by 0.
    m_nLast = m_nLast + 1 >= m_nCount ? 0 : m_nLast + 1;
    m_aKeys[static_cast<std::size_t>(m_nLast)] = scaleStep;
    CPQuadTreeIndex* taken = &index(m_nLast);
    taken->clear(false);
    return taken;
}

void CPQuadTreeCache::setDataSource(CPPresentationResolverBase3D* source) {
    for (std::int32_t slot = 0; slot < m_nCount; ++slot) index(slot).setDataSource(source);
}

void CPQuadTreeCache::resetDataSources() {
    for (std::int32_t slot = 0; slot < m_nCount; ++slot)
        if (CPPresentationResolverBase3D* source = index(slot).getDataSource()) source->reset();
}

void CPQuadTreeCache::clearAll() {
    for (std::int32_t slot = 0; slot < m_nCount; ++slot) index(slot).clear(false);
    CPQuadTreeIndex::releaseMemory();
}

}  // namespace device
