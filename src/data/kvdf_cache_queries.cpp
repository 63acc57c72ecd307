/*
 * Answers spatial and feature-code queries with whole regions, so a result may hold objects
 * outside the rectangle or with other codes. Rectangle queries choose layers, then descend the
 * region tree of each through walkTree, whose visits are limited by the shared m_treeBudget,
 * refilled before each tree. Code queries leave the trees aside and scan the range of region
 * numbers each layer names. These searches map the file before they touch layers, because layer
 * parcels are addressed inside the mapping.
 */
#include "data/kvdf_cache.h"

#include "geometry/point_geometry.h"

#include <algorithm>

namespace data {

using base::ByteView;
using base::CPSmartPtr;
using base::S_OK;

namespace {

// Layer parcels and region tree nodes.
constexpr std::size_t kLayerFirstRegion = 17;
constexpr std::size_t kLayerRegionCount = 21;
constexpr std::size_t kLayerCodeCount = 23;
// The 16-bit codes follow their count directly: the third one lies at 25 + 4 = 29.
constexpr std::size_t kLayerCodes = 25;
// A node starts with its 16-bit region number. Four 32-bit edges take bytes 2 to 17 and the two
// child offsets start at 19 and 23, so a node spans 27 bytes.
constexpr std::size_t kNodeRect = 2;
constexpr std::size_t kNodeChild1 = 19;
constexpr std::size_t kNodeChild2 = 23;
// Bounds the recursion; the root has depth 0.
constexpr int kMaxTreeDepth = 64;
/// Layer parcels reach their region tree through bytes 3..4 in both
/// revisions: their byte 10 holds the class mask, where the earlier
/// revision's payload offset of other parcels would lie.
constexpr std::size_t kLayerRootField = 3;

/// Closed intervals [a1, a2] and [b1, b2] meet.
bool intervalsMeet(double a1, double a2, double b1, double b2) {
    // The third test catches an interval that lies wholly inside the first: for [0, 10] and [3, 5]
    // only 0 <= 3 <= 10 holds. Touching ends count, so [0, 5] meets [5, 9].
    return (a1 >= b1 && a1 <= b2) || (a2 >= b1 && a2 <= b2) || (a1 <= b1 && b1 <= a2);
}

// The box must be ordered as left, bottom, right, top with the smaller values first. The query
// rectangle may have its edges swapped, since they are sorted here.
bool rectMeets(const std::int32_t box[4], const base::SPDRect& rect) {
    const double left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const double bottom = std::min(rect.bottom, rect.top), top = std::max(rect.bottom, rect.top);
    return intervalsMeet(box[0], box[2], left, right) && intervalsMeet(box[1], box[3], bottom, top);
}

}  // namespace

bool CPKVDFCache::extentMeets(const base::SPDRect& rect) const { return rectMeets(m_extent, rect); }

std::pair<int, int> CPKVDFCache::layerRange() const {
    // Only numbers whose offset field lies inside the mapping are visited,
    // so a damaged table cannot make the walk run for billions of numbers.
    const ByteView view = getMapping();
    // {0, -1} is the empty range, over which the callers' loops do not run.
    if (!m_layerIndexPayload || !view.has(*m_layerIndexPayload, 12)) return {0, -1};
    const std::int64_t first = m_layerIndex.getFirstLayer();
    // Counts the 4-byte offset fields behind the 12 leading bytes. With the payload at 100 in a
    // view of 152 bytes there are 10, so from first layer 5 the last visited is at most 14. The
    // 64-bit sums cannot overflow.
    const std::int64_t fields = static_cast<std::int64_t>((view.size() - *m_layerIndexPayload - 12) / 4);
    const std::int64_t last = std::min<std::int64_t>(m_layerIndex.getLastLayer(), first + fields - 1);
    // A last number far below the first is raised to first - 1, which keeps the range empty and
    // within int.
    return {static_cast<int>(first), static_cast<int>(std::max<std::int64_t>(last, first - 1))};
}

std::optional<std::size_t> CPKVDFCache::layerParcelOffset(int layer) const {
    const std::uint8_t* parcel = nullptr;
    if (base::failed(m_layerIndex.getLayer(layer, &parcel)) || !parcel) return std::nullopt;
    // The pointer becomes an offset so that callers read through the bounds-checked view.
    return static_cast<std::size_t>(parcel - m_pHeader);
}

void CPKVDFCache::walkTree(std::size_t node, const base::SPDRect& rect, CPCollectionArray& result, int* counter,
                           int depth) {
    const ByteView view = getMapping();
    // Depth alone would not bound the work: in a damaged file two nodes may share a child, which
    // can double the visits at each level. The budget caps the total, for highest region number
    // 100 at 4 * 116 = 464 nodes. The size test covers the whole node, so the reads below are
    // dereferenced directly.
    if (depth > kMaxTreeDepth || m_treeBudget <= 0 || !view.has(node, kNodeChild2 + 4)) return;
    --m_treeBudget;
    std::int32_t box[4];
    for (int i = 0; i < 4; ++i) box[i] = *view.read<std::int32_t>(node + kNodeRect + 4 * static_cast<std::size_t>(i));
    // Ends the whole subtree, which relies on a node's rectangle enclosing those of its children.
    if (!rectMeets(box, rect)) return;
    CPSmartPtr<CPProxyRegion> region;
    // A region that cannot be fetched is left out, yet its children are still visited.
    if (base::succeeded(getRegion(*view.read<std::uint16_t>(node), &region)) && region) {
        // With a counter, regions are written from index *counter on, replacing what stands there,
        // and the counter moves along. It must be set before the query; without one, regions are
        // appended.
        if (counter) {
            result.setAtGrow(static_cast<std::uint32_t>(*counter), CPSmartPtr<CPObjectCollection>(region.get()));
            ++*counter;
        } else {
            result.add(CPSmartPtr<CPObjectCollection>(region.get()));
        }
    }
    // A child lies behind its parent; an offset that does not move forward
    // would make a damaged file loop.
    if (const auto child = followOffset32(view, node + kNodeChild1); child && *child > node)
        walkTree(*child, rect, result, counter, depth + 1);
    if (const auto child = followOffset32(view, node + kNodeChild2); child && *child > node)
        walkTree(*child, rect, result, counter, depth + 1);
}

HRESULT CPKVDFCache::collectRect(const base::SPDRect& rect, CPCollectionArray& result, FeatureCodeFilter filter,
                                 int* counter) {
    // Tested on the member copy of the extent, so a rectangle beyond it does not cause the file to
    // be mapped.
    if (!extentMeets(rect)) return S_OK;
    const HRESULT hr = ensureMapped();
    if (base::failed(hr)) return hr;
    const ByteView view = getMapping();
    const auto [firstLayer, lastLayer] = layerRange();
    for (int layer = firstLayer; layer <= lastLayer; ++layer) {
        const auto parcel = layerParcelOffset(layer);
        if (!parcel) continue;
        // The filter is indexed by feature code and needs an element for each 16-bit value. It
        // selects layers only: one wanted code lets through every region of the layer that meets
        // the rectangle.
        if (filter) {
            const auto codes = view.read<std::uint16_t>(*parcel + kLayerCodeCount);
            bool wanted = false;
            for (std::size_t i = 0; codes && i < *codes && !wanted; ++i) {
                const auto code = view.read<std::uint16_t>(*parcel + kLayerCodes + 2 * i);
                wanted = code && filter[*code] != 0;
            }
            if (!wanted) continue;
        }
        if (const auto root = followOffset16(view, *parcel + kLayerRootField)) {
            // Refilled for each layer, so a damaged tree cannot use up the visits of the next one.
            m_treeBudget = treeBudget();
            walkTree(*root, rect, result, counter, 0);
        }
    }
    return S_OK;
}

HRESULT CPKVDFCache::getObjectsByLayer(int layer, const base::SPDRect& rect, CPCollectionArray& result) {
    // A file of a kind other than 0 contributes nothing, which is a success and not an error.
    if (m_fileKind != 0 || !extentMeets(rect)) return S_OK;
    const HRESULT hr = ensureMapped();
    if (base::failed(hr)) return hr;
    const ByteView view = getMapping();
    const auto [firstLayer, lastLayer] = layerRange();
    for (int number = firstLayer; number <= lastLayer; ++number) {
        const std::uint8_t* parcel = nullptr;
        // The argument is not used as a layer number: it is offered with each number of the range,
        // so several layers may answer.
        if (base::failed(m_layerIndex.getLayerIfFlagged(static_cast<std::uint32_t>(layer), number, &parcel))) continue;
        if (const auto root = followOffset16(view, static_cast<std::size_t>(parcel - m_pHeader) + kLayerRootField)) {
            m_treeBudget = treeBudget();
            walkTree(*root, rect, result, nullptr, 0);
        }
    }
    return S_OK;
}

HRESULT CPKVDFCache::getObjectsInRectCounted(const base::SPDRect& rect, CPCollectionArray& result,
                                             FeatureCodeFilter filter, int* count) {
    return collectRect(rect, result, filter, count);
}

HRESULT CPKVDFCache::getObjectsInRectFiltered(const base::SPDRect& rect, CPCollectionArray& result,
                                              FeatureCodeFilter filter) {
    return collectRect(rect, result, filter, nullptr);
}

HRESULT CPKVDFCache::getObjectsInRect(const base::SPDRect& rect, CPCollectionArray& result) {
    return collectRect(rect, result, nullptr, nullptr);
}

// A region is added once per matching code, so one with runs of two requested codes appears twice.
HRESULT CPKVDFCache::collectByCodes(const std::vector<std::uint16_t>& codes, CPCollectionArray& result) {
    const HRESULT hr = ensureMapped();
    if (base::failed(hr)) return hr;
    const ByteView view = getMapping();
    auto requested = [&](std::uint16_t code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    const auto [firstLayer, lastLayer] = layerRange();
    for (int layer = firstLayer; layer <= lastLayer; ++layer) {
        const auto parcel = layerParcelOffset(layer);
        if (!parcel) continue;
        const auto first = view.read<std::uint32_t>(*parcel + kLayerFirstRegion);
        const auto regions = view.read<std::uint16_t>(*parcel + kLayerRegionCount);
        const auto codeCount = view.read<std::uint16_t>(*parcel + kLayerCodeCount);
        // A layer whose leading fields do not lie inside the mapping is skipped and the others are
        // still searched.
        if (!first || !regions || !codeCount) continue;
        std::vector<std::uint16_t> done;
        for (std::size_t c = 0; c < *codeCount; ++c) {
            const auto code = view.read<std::uint16_t>(*parcel + kLayerCodes + 2 * c);
            if (!code || !requested(*code)) continue;
            // A code listed twice by a damaged layer is walked once.
            if (std::find(done.begin(), done.end(), *code) != done.end()) continue;
            done.push_back(*code);
            for (std::uint32_t n = *first; n < *first + *regions; ++n) {
                // Numbers without a record, or stored in another volume, are passed over before a
                // region is fetched.
                if (!locateRegionRecord(static_cast<int>(n))) continue;
                CPSmartPtr<CPProxyRegion> region;
                if (base::failed(getRegion(static_cast<int>(n), &region)) || !region) continue;
                for (const SPFeatureRun& run : region->getFeatureRuns()) {
                    if (run.featureCode == *code && requested(run.featureCode)) {
                        result.add(CPSmartPtr<CPObjectCollection>(region.get()));
                        // One run of the code is enough; going on would add the region again for a
                        // further run.
                        break;
                    }
                }
            }
        }
    }
    return S_OK;
}

HRESULT CPKVDFCache::getObjectsByFeatureCodes(const base::CPArray<std::uint16_t>& codes, CPCollectionArray& result) {
    std::vector<std::uint16_t> list;
    for (std::uint32_t i = 0; i < codes.getSize(); ++i) list.push_back(codes[i]);
    return collectByCodes(list, result);
}

HRESULT CPKVDFCache::getObjectsByFeatureCode(std::uint16_t code, CPCollectionArray& result) {
    return collectByCodes({code}, result);
}

HRESULT CPKVDFCache::getRegions(CPCollectionArray& result) {
    // Does not map the file first, unlike the searches above.
    m_regions.collect(result);
    return S_OK;
}

HRESULT CPKVDFCache::getExtent(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    // Either pointer may be null when only one corner is wanted.
    if (min) *min = geometry::CPPointGeometry(m_extent[0], m_extent[1]);
    if (max) *max = geometry::CPPointGeometry(m_extent[2], m_extent[3]);
    return S_OK;
}

}  // namespace data
