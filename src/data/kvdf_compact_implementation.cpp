/*
 * Turns packed records into points, lines and areas, and answers bounds from the rectangle table
 * of the object's region. Line and area decoding starts at objectRectOf, because the packed
 * coordinates mean nothing without the rectangle and its two widths. The compact classes find
 * their block through an offset in the record, while the K3 classes are handed a pointer into the
 * record and narrow it with blockView. A decoded shape then either becomes a geometry held in
 * m_geometry or is copied into the caller's buffer.
 */
#include "data/kvdf_compact_implementation.h"

#include "data/bit_reader.h"
#include "data/data_access_lock.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_layout.h"

#include <algorithm>

namespace data {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using geometry::CPPOINT;

// The third argument names the parent's implementation class and follows the C++ base declared in
// the header, so CPK3PointImpl sits under CPK3SpatialObjectImpl. Change both together when a base
// changes.
DATA_DEFINE_IMPLEMENTATION_CLASS(CPKVDFPDAPointImplementation, CPKVDFPDAPointImplementationClass,
                                 CPKVDFSpatialImplementation::CPKVDFSpatialImplementationClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPKVDFPDALineImplementation, CPKVDFPDALineImplementationClass,
                                 CPKVDFSpatialImplementation::CPKVDFSpatialImplementationClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPKVDFPDAAreaImplementation, CPKVDFPDAAreaImplementationClass,
                                 CPKVDFSpatialImplementation::CPKVDFSpatialImplementationClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPK3SpatialObjectImpl, CPK3SpatialObjectImplClass,
                                 CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPK3PointImpl, CPK3PointImplClass, CPK3SpatialObjectImpl::CPK3SpatialObjectImplClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPK3LineImpl, CPK3LineImplClass, CPK3SpatialObjectImpl::CPK3SpatialObjectImplClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPK3AreaImpl, CPK3AreaImplClass, CPK3SpatialObjectImpl::CPK3SpatialObjectImplClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPK3ComplexImpl, CPK3ComplexImplClass,
                                 CPK3SpatialObjectImpl::CPK3SpatialObjectImplClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPK3AggregateImpl, CPK3AggregateImplClass,
                                 CPK3SpatialObjectImpl::CPK3SpatialObjectImplClass)

namespace {

// Both constants are 1 because a compact record holds either a block offset or a grid point in
// that place, depending on its class.
constexpr std::size_t kBlockField = 1;
constexpr std::size_t kGridPointField = 1;

void setBounds(const CPRECT& rect, geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    if (min) *min = geometry::CPPointGeometry(rect.minX, rect.minY);
    if (max) *max = geometry::CPPointGeometry(rect.maxX, rect.maxY);
}

/// Where a line is decoded on its way into a geometry or a caller's buffer.
/// Each thread keeps its own, so that decoding one road after another reuses
/// the same memory; one that a very long line grew is let go afterwards.
SPDecodedShape& lineScratch() {
    thread_local SPDecodedShape shape;
    return shape;
}
void trimLineScratch(SPDecodedShape& shape) {
    constexpr std::size_t kKeptPoints = 4096;
    // Assigning a fresh shape gives the memory back, where clearing the vector would keep its
    // capacity. The points are gone afterwards, so callers trim only once they have copied what
    // they need.
    if (shape.points.capacity() > kKeptPoints) shape = SPDecodedShape();
}

bool decodeLineOf(IDObject_t id, ByteView block, SPDecodedShape& shape) {
    CPRECT rect;
    int wx = 0, wy = 0;
    // The rectangle is fetched first, as the decoder needs its corner and widths; if it cannot be
    // had, the block is not touched and the shape keeps its former content.
    return objectRectOf(id, &rect, &wx, &wy) && decodePackedLine(block, rect, wx, wy, shape);
}

bool decodeAreaOf(IDObject_t id, ByteView block, SPDecodedShape& shape) {
    CPRECT rect;
    int wx = 0, wy = 0;
    return objectRectOf(id, &rect, &wx, &wy) && decodePackedArea(block, rect, wx, wy, shape);
}

geometry::CPPolylineGeometry* lineFrom(const SPDecodedShape& shape) {
    // The points are copied, so the polyline does not depend on a shape that may be scratch
    // memory. An empty shape still gets an array of one element, with a point count of 0.
    auto* points = new CPPOINT[std::max<std::size_t>(shape.points.size(), 1)];
    std::copy(shape.points.begin(), shape.points.end(), points);
    return new geometry::CPPolylineGeometry(static_cast<std::uint32_t>(shape.points.size()), points, 0);
}

geometry::CPPolygonGeometry* polygonFrom(const SPDecodedShape& shape) {
    // No total of points is passed, so the ring counts alone say how the flat list divides: counts
    // 4 and 3 give the first four points to one ring and the next three to another.
    return geometry::createPolygon(shape.points.data(), shape.ringCounts.data(),
                                   static_cast<std::uint32_t>(shape.ringCounts.size()));
}

// The buffer must have room for every point of the shape, since count is only written and never
// read as a capacity. Reversing works on the copy and leaves the shape in its decoded order.
HRESULT copyShape(const SPDecodedShape& shape, CPPOINT* buffer, std::uint32_t* count, bool reverse) {
    if (!buffer) return E_FAIL;
    std::copy(shape.points.begin(), shape.points.end(), buffer);
    if (reverse) std::reverse(buffer, buffer + shape.points.size());
    if (count) *count = static_cast<std::uint32_t>(shape.points.size());
    return S_OK;
}

/// The packed block behind the 16-bit offset of a compact line or area record; empty without one.
ByteView packedBlockOf(ByteView record, IDObject_t id) {
    const auto at = followOffset16(record, recordField(id, kBlockField));
    return at ? *record.from(*at) : ByteView();
}

}  // namespace

// Works from the id alone, so no record is read. The widths are written only on success, and
// either may be null when the caller wants just the rectangle.
bool objectRectOf(IDObject_t id, CPRECT* rect, int* widthX, int* widthY) {
    CPKVDFCache* cache = CPKVDFCache::fromObjectId(id);
    if (!cache) return false;
    if (base::failed(cache->ensureMapped())) return false;
    const SPObjectIdLayout& ids = cache->getLayout().ids;
    // A region already made is read under the lock without a reference of its own, as fetching by id does.
    CPDataLockGuard guard(dataAccessMutex());
    CPProxyRegion* region = cache->getRegionIndexObject().peek(ids.regionOf(id));
    // Holds the reference to a region made here for as long as the raw pointer is used. Being
    // declared after the guard, it is released before the lock is.
    CPSmartPtr<CPProxyRegion> made;
    if (!region) {
        made = cache->getRegionPtr(ids.regionOf(id));
        region = made.get();
    }
    if (!region || !region->readObjectRect(ids.slotOf(id), rect)) return false;
    if (widthX) *widthX = region->getRegionHeader().widthC;
    if (widthY) *widthY = region->getRegionHeader().widthD;
    return true;
}

// Compact points.

const CPObjectImplementationClass* CPKVDFPDAPointImplementation::getImplementationClass() {
    return &CPKVDFPDAPointImplementationClass::instance();
}

// Needs no rectangle, unlike the packed shapes: the position comes from the record's grid point
// and the grid in the cache's parameter record. Both outputs are left alone on failure.
HRESULT CPKVDFPDAPointImplementation::getPoint(std::int32_t* x, std::int32_t* y) {
    CPKVDFCache* cache = CPKVDFCache::fromObjectId(m_id);
    const ByteView record = getRecordView();
    const auto bytes = record.from(recordField(m_id, kGridPointField));
    CPPOINT p;
    if (!cache || !bytes || !decodeGridPoint(*bytes, gridOf(cache->getParameterRecord()), p)) return E_FAIL;
    *x = p.x;
    *y = p.y;
    return S_OK;
}

geometry::CPGeometry* CPKVDFPDAPointImplementation::getGeometry() {
    return m_geometry.getOrBuild([this]() -> geometry::CPPointGeometry* {
        std::int32_t x = 0, y = 0;
        return base::failed(getPoint(&x, &y)) ? nullptr : new geometry::CPPointGeometry(x, y);
    });
}

// Compact lines.

const CPObjectImplementationClass* CPKVDFPDALineImplementation::getImplementationClass() {
    return &CPKVDFPDALineImplementationClass::instance();
}

ByteView CPKVDFPDALineImplementation::packedBlock() { return packedBlockOf(getRecordView(), m_id); }

geometry::CPGeometry* CPKVDFPDALineImplementation::getGeometry() {
    // A geometry already built is returned before the record and its offset are looked up again.
    if (auto* built = m_geometry.get()) return built;
    const base::ByteView block = packedBlock();
    // The first argument tells the holder whether there is a block at all, which keeps a record
    // without one apart from a block that fails to decode and yields null.
    return m_geometry.getOrDecode(!block.empty(), [&]() -> geometry::CPPolylineGeometry* {
        SPDecodedShape shape;
        return decodeLineOf(m_id, block, shape) ? lineFrom(shape) : nullptr;
    });
}

HRESULT CPKVDFPDALineImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    CPRECT rect;
    if (!objectRectOf(m_id, &rect, nullptr, nullptr)) return E_FAIL;
    setBounds(rect, min, max);
    return S_OK;
}

HRESULT CPKVDFPDALineImplementation::getPointCount(std::uint32_t* count) {
    const ByteView block = packedBlock();
    // The count comes from the block's header without decoding any points, so it does not prove
    // that copyPoints will succeed.
    if (block.empty()) return E_FAIL;
    *count = decodeLineHeader(block).pointCount;
    return S_OK;
}

// Decodes afresh on each call, even when getGeometry has already built the line. The buffer should
// be sized from getPointCount first.
HRESULT CPKVDFPDALineImplementation::copyPoints(CPPOINT* buffer, std::uint32_t* count, bool reverse) {
    SPDecodedShape shape;
    if (!decodeLineOf(m_id, packedBlock(), shape)) return E_FAIL;
    return copyShape(shape, buffer, count, reverse);
}

HRESULT CPKVDFPDALineImplementation::getPoints(CPPOINT* buffer, const CPPOINT** points, std::uint32_t* count) {
    const HRESULT hr = copyPoints(buffer, count, false);
    // The result points into the caller's own buffer and so lives only as long as that does. On
    // failure the pointer is left unchanged.
    if (base::succeeded(hr)) *points = buffer;
    return hr;
}

// Compact areas.

const CPObjectImplementationClass* CPKVDFPDAAreaImplementation::getImplementationClass() {
    return &CPKVDFPDAAreaImplementationClass::instance();
}

ByteView CPKVDFPDAAreaImplementation::packedBlock() { return packedBlockOf(getRecordView(), m_id); }

geometry::CPGeometry* CPKVDFPDAAreaImplementation::getGeometry() {
    if (auto* built = m_geometry.get()) return built;
    const base::ByteView block = packedBlock();
    return m_geometry.getOrDecode(!block.empty(), [&]() -> geometry::CPPolygonGeometry* {
        SPDecodedShape shape;
        return decodeAreaOf(m_id, block, shape) ? polygonFrom(shape) : nullptr;
    });
}

HRESULT CPKVDFPDAAreaImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    CPRECT rect;
    if (!objectRectOf(m_id, &rect, nullptr, nullptr)) return E_FAIL;
    setBounds(rect, min, max);
    return S_OK;
}

HRESULT CPKVDFPDAAreaImplementation::getCounts(std::uint32_t* points, std::uint32_t* rings) {
    const ByteView block = packedBlock();
    if (block.empty()) return E_FAIL;
    const SPPackedCoordHeader header = decodePackedCoordHeader(block);
    if (points) *points = header.pointCount;
    // An area without points reports no rings, whatever ring count its header carries.
    if (rings) *rings = header.pointCount ? header.ringCount : 0;
    return S_OK;
}

// The ring buffer receives the number of points in each ring, not start positions. Both buffers
// are required and must hold the numbers that getCounts reports; the two count outputs are
// optional.
HRESULT CPKVDFPDAAreaImplementation::getRawGeometry(CPPOINT* pointBuffer, int* ringBuffer, std::uint32_t* pointCount,
                                                    std::uint32_t* ringCount) {
    SPDecodedShape shape;
    if (!pointBuffer || !ringBuffer || !decodeAreaOf(m_id, packedBlock(), shape)) return E_FAIL;
    std::copy(shape.points.begin(), shape.points.end(), pointBuffer);
    std::copy(shape.ringCounts.begin(), shape.ringCounts.end(), ringBuffer);
    if (pointCount) *pointCount = static_cast<std::uint32_t>(shape.points.size());
    if (ringCount) *ringCount = static_cast<std::uint32_t>(shape.ringCounts.size());
    return S_OK;
}

// K3 records.

const CPObjectImplementationClass* CPK3SpatialObjectImpl::getImplementationClass() {
    return &CPK3SpatialObjectImplClass::instance();
}

HRESULT CPK3SpatialObjectImpl::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    CPRECT rect;
    if (!objectRectOf(m_id, &rect, nullptr, nullptr)) return E_FAIL;
    setBounds(rect, min, max);
    return S_OK;
}

// The pointer must lie within this object's own record. For a 40-byte record and a block at byte
// 12 the view covers the last 28 bytes. The range check also guarantees that the offset is valid,
// so the result of from is used without a test.
ByteView CPK3SpatialObjectImpl::blockView(const std::uint8_t* block) {
    const ByteView record = getRecordView();
    if (!block || !record.data() || block < record.data() || block >= record.data() + record.size()) return {};
    return *record.from(static_cast<std::size_t>(block - record.data()));
}

const CPObjectImplementationClass* CPK3PointImpl::getImplementationClass() { return &CPK3PointImplClass::instance(); }

HRESULT CPK3PointImpl::getPoint(const std::uint8_t* block, std::int32_t* x, std::int32_t* y) {
    CPRECT rect;
    int wx = 0, wy = 0;
    if (!objectRectOf(m_id, &rect, &wx, &wy)) return E_FAIL;
    if (!block) {
        *x = rect.minX;
        *y = rect.minY;
        return S_OK;
    }
    const ByteView bytes = blockView(block);
    CPBitReader bits(bytes);
    // The x field is read before the y field, each with its own width, as an offset from the
    // rectangle's first corner: with minX 1000 and a field of 25, x is 1025. Adding in 64 bits
    // avoids signed overflow near the limits.
    const std::int64_t px = rect.minX + static_cast<std::int64_t>(bits.read(wx));
    const std::int64_t py = rect.minY + static_cast<std::int64_t>(bits.read(wy));
    // One test after both reads covers either field running past the end of the view; an empty
    // view from blockView is caught here too.
    if (bits.overrun()) return E_FAIL;
    *x = static_cast<std::int32_t>(px);
    *y = static_cast<std::int32_t>(py);
    return S_OK;
}

// A null block is valid here, unlike for lines and areas, because getPoint then falls back to the
// rectangle's corner.
geometry::CPGeometry* CPK3PointImpl::getGeometry(const std::uint8_t* block) {
    return m_geometry.getOrBuild([this, block]() -> geometry::CPPointGeometry* {
        std::int32_t x = 0, y = 0;
        return base::failed(getPoint(block, &x, &y)) ? nullptr : new geometry::CPPointGeometry(x, y);
    });
}

HRESULT CPK3PointImpl::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    // Once built, the geometry answers for itself and the region lookup is skipped. Before that
    // the bounds are the stored rectangle, and asking for them does not cause a decode.
    if (auto* built = m_geometry.get()) return built->getBounds(min, max);
    return CPK3SpatialObjectImpl::getBounds(min, max);
}

const CPObjectImplementationClass* CPK3LineImpl::getImplementationClass() { return &CPK3LineImplClass::instance(); }

geometry::CPGeometry* CPK3LineImpl::getGeometry(const std::uint8_t* block) {
    return m_geometry.getOrDecode(block != nullptr, [&] {
        // The scratch is shared by all line decoding on this thread, so the reference must not be
        // kept across another decode. The polyline is made before trimming, which may empty the
        // shape.
        SPDecodedShape& shape = lineScratch();
        const bool decoded = decodeLineOf(m_id, blockView(block), shape);
        geometry::CPPolylineGeometry* line = decoded ? lineFrom(shape) : nullptr;
        trimLineScratch(shape);
        return line;
    });
}

bool CPK3LineImpl::copyLineRange(const std::uint8_t* block, std::uint32_t first, std::uint32_t last,
                                 std::vector<CPPOINT>& out) {
    // Emptied first, so a false return leaves no points from an earlier call.
    out.clear();
    if (last < first) return false;
    if (const geometry::CPPolylineGeometry* built = builtLine()) {
        if (last >= built->getPointCount()) return false;
        // Both ends are included: first 2 and last 4 copy three points. Since first is not above
        // last, testing last against the count covers both.
        out.assign(built->getPoints() + first, built->getPoints() + last + 1);
        return true;
    }
    if (!block || m_geometry.refused()) return false;
    SPDecodedShape& shape = lineScratch();
    CPRECT rect;
    int wx = 0, wy = 0;
    const bool decoded = objectRectOf(m_id, &rect, &wx, &wy) &&
                         decodePackedLinePrefix(blockView(block), rect, wx, wy, last + 1, shape) &&
                         last < shape.points.size();
    if (decoded) out.assign(shape.points.begin() + first, shape.points.begin() + last + 1);
    trimLineScratch(shape);
    return decoded;
}

HRESULT CPK3LineImpl::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    if (auto* built = m_geometry.get()) return built->getBounds(min, max);
    return CPK3SpatialObjectImpl::getBounds(min, max);
}

HRESULT CPK3LineImpl::getPointCount(const std::uint8_t* block, std::uint32_t* count) {
    const ByteView bytes = blockView(block);
    if (bytes.empty()) return E_FAIL;
    *count = decodeLineHeader(bytes).pointCount;
    return S_OK;
}

HRESULT CPK3LineImpl::copyPoints(const std::uint8_t* block, CPPOINT* buffer, std::uint32_t* count, bool reverse) {
    SPDecodedShape& shape = lineScratch();
    // The copy is finished before the scratch is trimmed; only the status is carried past it.
    const HRESULT hr = decodeLineOf(m_id, blockView(block), shape) ? copyShape(shape, buffer, count, reverse) : E_FAIL;
    trimLineScratch(shape);
    return hr;
}

HRESULT CPK3LineImpl::getPoints(const std::uint8_t* block, CPPOINT* buffer, const CPPOINT** points,
                                std::uint32_t* count) {
    const HRESULT hr = copyPoints(block, buffer, count, false);
    if (base::succeeded(hr)) *points = buffer;
    return hr;
}

const CPObjectImplementationClass* CPK3AreaImpl::getImplementationClass() { return &CPK3AreaImplClass::instance(); }

geometry::CPGeometry* CPK3AreaImpl::getGeometry(const std::uint8_t* block) {
    return m_geometry.getOrDecode(block != nullptr, [&]() -> geometry::CPPolygonGeometry* {
        // Areas use a local shape instead of the thread's line scratch, so there is nothing to
        // trim.
        SPDecodedShape shape;
        return decodeAreaOf(m_id, blockView(block), shape) ? polygonFrom(shape) : nullptr;
    });
}

HRESULT CPK3AreaImpl::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    if (auto* built = m_geometry.get()) return built->getBounds(min, max);
    return CPK3SpatialObjectImpl::getBounds(min, max);
}

const CPObjectImplementationClass* CPK3ComplexImpl::getImplementationClass() {
    return &CPK3ComplexImplClass::instance();
}

HRESULT CPK3ComplexImpl::getMemberObject(CPSmartPtr<CPObject>* out, int, const std::uint8_t* references, int index) {
    const ByteView bytes = blockView(references);
    // References are packed three bytes apart, so index 2 takes bytes 6 to 8 of the view. A
    // negative index is raised to 0 before the conversion to an unsigned size, where it would
    // become huge, and is then rejected below.
    const auto reference = bytes.sub(3 * static_cast<std::size_t>(std::max(index, 0)), 3);
    if (index < 0 || !reference) return E_FAIL;
    // The reference is resolved together with this object's own id, so the three bytes are not a
    // complete id by themselves.
    return getElementObject(m_id, reference->data(), out);
}

const CPObjectImplementationClass* CPK3AggregateImpl::getImplementationClass() {
    return &CPK3AggregateImplClass::instance();
}

// Follows the same steps as CPK3ComplexImpl::getMemberObject; the classes are siblings and share
// no code for it, so a change to the reference format has to be made in both.
HRESULT CPK3AggregateImpl::getMemberObject(CPSmartPtr<CPObject>* out, int, const std::uint8_t* references, int index) {
    const ByteView bytes = blockView(references);
    const auto reference = bytes.sub(3 * static_cast<std::size_t>(std::max(index, 0)), 3);
    if (index < 0 || !reference) return E_FAIL;
    return getElementObject(m_id, reference->data(), out);
}

}  // namespace data
