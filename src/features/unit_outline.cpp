/*
 * Reads the outlines of units and settlements from their two stored forms and passes them on. For
 * a regular record, readRegularOutline checks the block and yields views into it, which
 * copyRegularOutline turns into owned arrays and handOutRegularOutline into plain pointers. For a
 * packed record, decodePackedOutline fills a shape that copyOutline or polygonOf can deliver. The
 * functions share no state, and the views last only as long as the block's memory.
 */
#include "features/unit_outline.h"

#include "data/kvdf_compact_implementation.h"

#include <algorithm>
#include <cstring>

namespace features {

using base::ByteView;
using base::S_OK;
using geometry::CPPOINT;

// With 2 rings the table takes 8 bytes from 10, the point count sits at 18 and the points start at
// 20. The outputs are set only after every check has passed.
bool readRegularOutline(ByteView block, ByteView& ringTable, ByteView& points, int& ringCount, int& pointCount) {
    const auto rings = block.read<std::uint16_t>(8);
    if (!rings) return false;
    const std::size_t tableSize = 4u * *rings;
    const auto table = block.sub(10, tableSize);
    const auto count = block.read<std::uint16_t>(10 + tableSize);
    if (!table || !count) return false;
    const auto pointBytes = block.sub(12 + tableSize, 8u * *count);
    if (!pointBytes) return false;
    // The rings must together fit the points.
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < *rings; ++i) {
        // An unreadable count becomes -1 and is refused like a negative one.
        const std::int32_t n = table->read<std::int32_t>(4u * i).value_or(-1);
        if (n < 0) return false;
        total += static_cast<std::uint32_t>(n);
    }
    if (total > *count) return false;
    ringTable = *table;
    points = *pointBytes;
    ringCount = *rings;
    pointCount = *count;
    return true;
}

data::SPDecodedShape copyRegularOutline(ByteView ringTable, ByteView points, int ringCount, int pointCount) {
    data::SPDecodedShape shape;
    shape.points.resize(static_cast<std::size_t>(pointCount));
    shape.ringCounts.resize(static_cast<std::size_t>(ringCount));
    // The lengths come from the views, so these must match the counts that sized the arrays: 8
    // bytes a point, 4 a ring.
    if (pointCount > 0) std::memcpy(shape.points.data(), points.data(), points.size());
    if (ringCount > 0) std::memcpy(shape.ringCounts.data(), ringTable.data(), ringTable.size());
    return shape;
}

HRESULT handOutRegularOutline(ByteView ringTable, ByteView pointBytes, CPPOINT* pointBuffer, int* ringBuffer,
                              const CPPOINT** points, const int** rings, HRESULT noBuffer) {
    // A block at address 1000 has its ring table at 1010, no multiple of 4, so it is copied.
    const bool aligned = reinterpret_cast<std::uintptr_t>(pointBytes.data()) % alignof(CPPOINT) == 0 &&
                         reinterpret_cast<std::uintptr_t>(ringTable.data()) % alignof(int) == 0;
    if (aligned) {
        *points = reinterpret_cast<const CPPOINT*>(pointBytes.data());
        *rings = reinterpret_cast<const int*>(ringTable.data());
        return S_OK;
    }
    // The stored arrays do not sit on their natural boundaries: hand out copies.
    if (pointBuffer == nullptr || ringBuffer == nullptr) return noBuffer;
    // No buffer sizes are passed: the caller must provide room for both whole arrays.
    std::memcpy(pointBuffer, pointBytes.data(), pointBytes.size());
    std::memcpy(ringBuffer, ringTable.data(), ringTable.size());
    *points = pointBuffer;
    *rings = ringBuffer;
    return S_OK;
}

bool decodePackedOutline(data::IDObject_t owner, ByteView block, data::SPDecodedShape& shape) {
    data::CPRECT rect;
    int widthX = 0;
    int widthY = 0;
    return !block.empty() && data::objectRectOf(owner, &rect, &widthX, &widthY) &&
           data::decodePackedArea(block, rect, widthX, widthY, shape) && !shape.points.empty();
}

std::uint32_t packedPointBytes(data::IDObject_t owner) {
    data::CPRECT rect;
    int widthX = 0;
    int widthY = 0;
    if (!data::objectRectOf(owner, &rect, &widthX, &widthY)) return 0;
    // Widths of 12 and 11 bits give (23 + 7) / 8 = 3 bytes.
    return static_cast<std::uint32_t>((widthX + widthY + 7) / 8);
}

geometry::CPPolygonGeometry* polygonOf(data::SPDecodedShape& shape) {
    return new geometry::CPPolygonGeometry(shape.points.data(), shape.ringCounts.data(),
                                           static_cast<std::uint32_t>(shape.ringCounts.size()), 0);
}

HRESULT copyOutline(const data::SPDecodedShape& shape, CPPOINT* pointBuffer, int* ringBuffer, const CPPOINT** points,
                    const int** rings, int* pointCount, int* ringCount) {
    // The outputs stay untouched on this failure.
    if (pointBuffer == nullptr || ringBuffer == nullptr) return base::E_POINTER;
    std::copy(shape.points.begin(), shape.points.end(), pointBuffer);
    std::copy(shape.ringCounts.begin(), shape.ringCounts.end(), ringBuffer);
    *points = pointBuffer;
    *rings = ringBuffer;
    *pointCount = static_cast<int>(shape.points.size());
    *ringCount = static_cast<int>(shape.ringCounts.size());
    return S_OK;
}

}  // namespace features
