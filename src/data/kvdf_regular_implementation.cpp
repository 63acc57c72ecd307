/*
 * Reads points, lines, areas and element references from an object's record in the mapped file and
 * turns them into geometries or other objects. A read asks for the record bytes anew, finds its
 * field through recordField and checks the length before raw pointers are used, since those hold
 * only while the mapping stays where it is. Lines and areas decode their records in a private
 * block method; their geometries are built on demand and kept. Ghosts and complexes end in
 * getElementObject, which fetches the target by id and then marks its region as used.
 */
#include "data/kvdf_regular_implementation.h"

#include "data/kvdf_cache.h"
#include "data/kvdf_layout.h"
#include "data/object_cache.h"
#include "data/region_usage.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace data {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using geometry::CPPOINT;

// The third argument repeats the C++ base of each implementation, so a change of base has to be
// made in both places. The ghost alone takes the concrete form, matching its declaration.
DATA_DEFINE_IMPLEMENTATION_CLASS(CPKVDFSpatialImplementation, CPKVDFSpatialImplementationClass,
                                 CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPKVDFPointImplementation, CPKVDFPointImplementationClass,
                                 CPKVDFSpatialImplementation::CPKVDFSpatialImplementationClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPKVDFLineImplementation, CPKVDFLineImplementationClass,
                                 CPKVDFSpatialImplementation::CPKVDFSpatialImplementationClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPKVDFAreaImplementation, CPKVDFAreaImplementationClass,
                                 CPKVDFSpatialImplementation::CPKVDFSpatialImplementationClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPKVDFAggregateImplementation, CPKVDFAggregateImplementationClass,
                                 CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_IMPLEMENTATION_CLASS(CPKVDFComplexImplementation, CPKVDFComplexImplementationClass,
                                 CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFGhostImplementation, CPKVDFGhostImplementationClass,
                                          CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)

namespace {

// kBlockField, kPointX and kPointY count from the record and must go through recordField.
constexpr std::size_t kBlockField = 1;
constexpr std::size_t kPointX = 1;
constexpr std::size_t kPointY = 5;
// This and the two offsets below count from the block, not the record, so they are used without
// the revision's shift. Four 16-bit indexes fill bytes 0 to 7 and the count bytes 8 and 9, which
// puts the data at 10.
constexpr std::size_t kCountField = 8;
constexpr std::size_t kLinePoints = 10;
constexpr std::size_t kAreaRings = 10;
constexpr std::size_t kPointSize = 8;

// Copies bytes instead of casting, because stored points may lie at an address that is not aligned
// for CPPOINT. The caller must have checked the index against the point count.
CPPOINT pointAt(const std::uint8_t* points, std::size_t index) {
    CPPOINT p;
    std::memcpy(&p.x, points + kPointSize * index, 4);
    std::memcpy(&p.y, points + kPointSize * index + 4, 4);
    return p;
}

/// Bounds from the four indexes of the extreme points; false when one lies outside the points.
bool extremeBounds(const std::uint8_t* indexes, const std::uint8_t* points, std::uint32_t count,
                   geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    std::uint16_t index[4];
    std::memcpy(index, indexes, sizeof(index));
    // With a count of 0 no index passes, so an empty block has no bounds.
    for (const std::uint16_t i : index)
        if (i >= count) return false;
    // A corner may mix two points: with indexes 2, 0, 1, 2 the minimum takes its x from point 2
    // and its y from point 0.
    if (min) *min = geometry::CPPointGeometry(pointAt(points, index[0]).x, pointAt(points, index[1]).y);
    if (max) *max = geometry::CPPointGeometry(pointAt(points, index[2]).x, pointAt(points, index[3]).y);
    return true;
}

bool isAligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % alignof(CPPOINT) == 0; }

}  // namespace

// With a shift of 1, offset 5 becomes 6 and offset 0 becomes 2; with a shift of 0 both stay. An id
// without a cache gets the unshifted offset, but getRecordView is empty in that case.
std::size_t recordField(IDObject_t id, std::size_t offset) {
    CPKVDFCache* cache = CPKVDFCache::fromObjectId(id);
    const std::size_t shift = cache ? cache->getLayout().recordShift : 0;
    return offset + (offset == 0 ? 2 * shift : shift);
}

// Spatial base.

const CPObjectImplementationClass* CPKVDFSpatialImplementation::getImplementationClass() {
    return &CPKVDFSpatialImplementationClass::instance();
}

HRESULT CPKVDFSpatialImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    // Points keep this version and so may build their geometry here; lines and areas override it
    // and read the stored extremes instead.
    geometry::CPGeometry* shape = getGeometry();
    if (!shape) return E_FAIL;
    return shape->getBounds(min, max);
}

// Points.

const CPObjectImplementationClass* CPKVDFPointImplementation::getImplementationClass() {
    return &CPKVDFPointImplementationClass::instance();
}

HRESULT CPKVDFPointImplementation::getPoint(std::int32_t* x, std::int32_t* y) {
    const ByteView record = getRecordView();
    const auto px = record.read<std::int32_t>(recordField(m_id, kPointX));
    const auto py = record.read<std::int32_t>(recordField(m_id, kPointY));
    // Both coordinates are checked before either is written, so a failure leaves the caller's
    // values as they were.
    if (!px || !py) return E_FAIL;
    *x = *px;
    *y = *py;
    return S_OK;
}

geometry::CPGeometry* CPKVDFPointImplementation::getGeometry() {
    // A record that cannot be read makes the builder answer null rather than a point at 0, 0.
    return m_geometry.getOrBuild([this]() -> geometry::CPPointGeometry* {
        std::int32_t x = 0, y = 0;
        return base::failed(getPoint(&x, &y)) ? nullptr : new geometry::CPPointGeometry(x, y);
    });
}

// Lines.

const CPObjectImplementationClass* CPKVDFLineImplementation::getImplementationClass() {
    return &CPKVDFLineImplementationClass::instance();
}

bool CPKVDFLineImplementation::block(const std::uint8_t** points, std::uint32_t* count, const std::uint8_t** indexes) {
    const ByteView record = getRecordView();
    const auto at = followOffset16(record, recordField(m_id, kBlockField));
    if (!at) return false;
    const auto n = record.read<std::uint16_t>(*at + kCountField);
    // The whole array is checked here, so callers may walk it without further tests: 3 points need
    // 24 bytes from block byte 10, up to byte 33.
    if (!n || !record.has(*at + kLinePoints, kPointSize * std::size_t{*n})) return false;
    *indexes = record.data() + *at;
    *points = record.data() + *at + kLinePoints;
    *count = *n;
    return true;
}

geometry::CPGeometry* CPKVDFLineImplementation::getGeometry() {
    const std::uint8_t *points = nullptr, *indexes = nullptr;
    std::uint32_t count = 0;
    geometry::CPPolylineGeometry* built = m_geometry.get();
    // A geometry over its own copy does not depend on the mapping and is returned without touching
    // the file. A shared one goes on to block, which makes sure the file is mapped and gives the
    // present address of the points.
    if (built && !built->isShared()) return built;
    if (!block(&points, &count, &indexes)) return built;
    if (built) {
        // The file was mapped again elsewhere: the shared points moved with it.
        if (m_builtOver != points) {
            built->setPoints(count, const_cast<CPPOINT*>(reinterpret_cast<const CPPOINT*>(points)), 1);
            m_builtOver = points;
        }
        return built;
    }
    geometry::CPPolylineGeometry* line = nullptr;
    // Aligned points are used in place and passed with 1, others are copied to a new array and
    // passed with 0; the isShared test above later tells the two apart.
    if (isAligned(points)) {
        line =
            new geometry::CPPolylineGeometry(count, const_cast<CPPOINT*>(reinterpret_cast<const CPPOINT*>(points)), 1);
    } else {
        auto* copy = new CPPOINT[count];
        for (std::uint32_t i = 0; i < count; ++i) copy[i] = pointAt(points, i);
        line = new geometry::CPPolylineGeometry(count, copy, 0);
    }
    // Another thread may have published first, so only the answered pointer may be used from here
    // on. The address is noted only when this thread's line won, because a losing line says
    // nothing about the published one.
    geometry::CPPolylineGeometry* published = m_geometry.publish(line);
    if (published == line) m_builtOver = points;
    return published;
}

HRESULT CPKVDFLineImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    const std::uint8_t *points = nullptr, *indexes = nullptr;
    std::uint32_t count = 0;
    // No geometry is built and the points are not scanned. Either output may be null when only the
    // other corner is wanted.
    if (!block(&points, &count, &indexes) || !extremeBounds(indexes, points, count, min, max)) return E_FAIL;
    return S_OK;
}

HRESULT CPKVDFLineImplementation::getPointCount(std::uint32_t* count) {
    const std::uint8_t *points = nullptr, *indexes = nullptr;
    if (!block(&points, count, &indexes)) return E_FAIL;
    return S_OK;
}

HRESULT CPKVDFLineImplementation::copyPoints(CPPOINT* buffer, std::uint32_t* count, bool reverse) {
    const std::uint8_t *points = nullptr, *indexes = nullptr;
    std::uint32_t n = 0;
    // The buffer's size is not passed in, so the caller has to get it from getPointCount first.
    if (!buffer || !block(&points, &n, &indexes)) return E_FAIL;
    for (std::uint32_t i = 0; i < n; ++i) buffer[i] = pointAt(points, i);
    if (reverse) std::reverse(buffer, buffer + n);
    if (count) *count = n;
    return S_OK;
}

HRESULT CPKVDFLineImplementation::getPoints(CPPOINT* buffer, const CPPOINT** out, std::uint32_t* count) {
    const std::uint8_t *points = nullptr, *indexes = nullptr;
    std::uint32_t n = 0;
    if (!block(&points, &n, &indexes)) return E_FAIL;
    // In this case the answer points into the mapping, the buffer stays untouched and may be null.
    // The pointer must not be kept beyond a new mapping of the file at another address.
    if (isAligned(points)) {
        *out = reinterpret_cast<const CPPOINT*>(points);
    } else {
        if (!buffer) return E_FAIL;
        for (std::uint32_t i = 0; i < n; ++i) buffer[i] = pointAt(points, i);
        *out = buffer;
    }
    if (count) *count = n;
    return S_OK;
}

// Areas.

const CPObjectImplementationClass* CPKVDFAreaImplementation::getImplementationClass() {
    return &CPKVDFAreaImplementationClass::instance();
}

// Decodes the area block and fills the output only after all checks have passed, so the other
// methods can copy from it without testing ranges again.
bool CPKVDFAreaImplementation::block(SPAreaBlock* out) {
    const ByteView record = getRecordView();
    const auto at = followOffset16(record, recordField(m_id, kBlockField));
    if (!at) return false;
    const auto rings = record.read<std::uint16_t>(*at + kCountField);
    if (!rings) return false;
    // The total follows the ring counts, so its place depends on their number: 2 rings take bytes
    // 10 to 17 of the block, the total lies at 18 and the points start at 20.
    const std::size_t totalAt = *at + kAreaRings + 4 * std::size_t{*rings};
    const auto total = record.read<std::uint16_t>(totalAt);
    if (!total || !record.has(totalAt + 2, kPointSize * std::size_t{*total})) return false;
    // The ring counts must add up to the stored points.
    std::uint64_t sum = 0;
    // These reads need no test of their own, since the ring counts lie before the total that was
    // just read. The 64-bit sum cannot wrap with at most 65535 counts of 32 bits.
    for (std::size_t i = 0; i < *rings; ++i) sum += *record.read<std::uint32_t>(*at + kAreaRings + 4 * i);
    // A larger sum would let a walk over the rings run past the last stored point.
    if (sum > *total) return false;
    out->indexes = record.data() + *at;
    out->ringCounts = record.data() + *at + kAreaRings;
    out->ringCount = *rings;
    out->points = record.data() + totalAt + 2;
    out->pointCount = *total;
    return true;
}

geometry::CPGeometry* CPKVDFAreaImplementation::getGeometry() {
    if (auto* built = m_geometry.get()) return built;
    SPAreaBlock area;
    if (!block(&area)) return nullptr;
    // The stored bytes are brought into aligned arrays for createPolygon. Both arrays end with
    // this call, which works because the polygon's rings own copies.
    std::vector<CPPOINT> points(area.pointCount);
    for (std::uint32_t i = 0; i < area.pointCount; ++i) points[i] = pointAt(area.points, i);
    std::vector<int> rings(area.ringCount);
    // block has held the sum of the counts to at most 65535, so each one fits an int.
    for (std::uint32_t i = 0; i < area.ringCount; ++i) std::memcpy(&rings[i], area.ringCounts + 4 * i, 4);
    geometry::CPPolygonGeometry* polygon = geometry::createPolygon(points.data(), rings.data(), area.ringCount);
    if (!polygon) return nullptr;
    return m_geometry.publish(polygon);
}

HRESULT CPKVDFAreaImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    SPAreaBlock area;
    // The extreme indexes run over the points of all rings as one array, not within a single ring.
    if (!block(&area) || !extremeBounds(area.indexes, area.points, area.pointCount, min, max)) return E_FAIL;
    return S_OK;
}

HRESULT CPKVDFAreaImplementation::getCounts(std::uint32_t* points, std::uint32_t* rings) {
    SPAreaBlock area;
    if (!block(&area)) return E_FAIL;
    if (points) *points = area.pointCount;
    if (rings) *rings = area.ringCount;
    return S_OK;
}

HRESULT CPKVDFAreaImplementation::getRawGeometry(CPPOINT* pointBuffer, int* ringBuffer, std::uint32_t* pointCount,
                                                 std::uint32_t* ringCount) {
    SPAreaBlock area;
    // Nothing is written unless the block is sound and both buffers are given; getCounts tells how
    // large they must be.
    if (!block(&area) || !pointBuffer || !ringBuffer) return E_FAIL;
    for (std::uint32_t i = 0; i < area.pointCount; ++i) pointBuffer[i] = pointAt(area.points, i);
    for (std::uint32_t i = 0; i < area.ringCount; ++i) std::memcpy(&ringBuffer[i], area.ringCounts + 4 * i, 4);
    if (pointCount) *pointCount = area.pointCount;
    if (ringCount) *ringCount = area.ringCount;
    return S_OK;
}

// Ghosts and elements.

const CPObjectImplementationClass* CPKVDFAggregateImplementation::getImplementationClass() {
    return &CPKVDFAggregateImplementationClass::instance();
}

const CPObjectImplementationClass* CPKVDFComplexImplementation::getImplementationClass() {
    return &CPKVDFComplexImplementationClass::instance();
}

const CPObjectImplementationClass* CPKVDFGhostImplementation::getImplementationClass() {
    return &CPKVDFGhostImplementationClass::instance();
}

HRESULT CPKVDFGhostImplementation::getInterface(CPSmartPtr<CPObject>* out) {
    const ByteView record = getRecordView();
    // The reference starts at byte 0, or at byte 2 in the earlier revision, because recordField
    // doubles the shift for offset 0.
    const auto reference = record.sub(recordField(m_id, 0), 3);
    if (!reference) return E_FAIL;
    return getElementObject(m_id, reference->data(), out);
}

HRESULT getElementObject(IDObject_t owner, const std::uint8_t* reference, CPSmartPtr<CPObject>* out) {
    // The 3 bytes carry no file index, so the owner's is added; the target is therefore looked up
    // in the owner's own file.
    return getElementObject(unpackObjectId(reference, static_cast<unsigned char>(fileIndexOf(owner))), out);
}

HRESULT getElementObject(IDObject_t id, CPSmartPtr<CPObject>* out) {
    if (id == kNullObjectId) return E_FAIL;
    CPObjectCache* manager = nullptr;
    base::ignoreResult(getObjectCache(&manager), "the cache manager is made on first use and always answered");
    CPSmartPtr<CPObject> object;
    // The output is set further down, only after the fetch has succeeded, so a failure leaves the
    // caller's pointer unchanged.
    if (!manager || base::failed(manager->getObject(&id, &object)) || !object) return E_FAIL;
    CPKVDFCache* cache = CPKVDFCache::fromObjectId(id);
    // The region is marked after the fetch, so a failed one leaves no mark. An id without a cache
    // skips the marking and still succeeds.
    if (cache) registerCachedRegion(fileIndexOf(id), cache->getLayout().ids.regionOf(id));
    *out = object;
    return S_OK;
}

std::optional<std::size_t> CPKVDFComplexImplementation::elementList(ByteView record) {
    return followOffset16(record, recordField(m_id, kBlockField));
}

int CPKVDFComplexImplementation::getComplexElementCount() {
    const ByteView record = getRecordBytes();
    const auto at = elementList(record);
    if (!at) return 0;
    const int count = record.read<std::uint16_t>(*at).value_or(0);
    // A count that runs past the record counts only the references that are there.
    const std::size_t room = record.size() - std::min(record.size(), *at + 2);
    // With a record of 20 bytes and the list at 4, 14 bytes are left behind the count: a stored
    // count of 9 is cut to 4.
    return std::min(count, static_cast<int>(room / 3));
}

IDObject_t CPKVDFComplexImplementation::getComplexElementId(int index) {
    // The cut count is the limit here, so an index that passes has its reference inside the
    // record. Index 2 reads the 3 bytes at 8 behind the list start.
    if (index < 0 || index >= getComplexElementCount()) return kNullObjectId;
    const ByteView record = getRecordBytes();
    const auto at = elementList(record);
    const std::uint8_t* reference = at ? record.at(*at + 2 + 3 * static_cast<std::size_t>(index), 3) : nullptr;
    if (!reference) return kNullObjectId;
    return unpackObjectId(reference, static_cast<unsigned char>(fileIndexOf(m_id)));
}

HRESULT CPKVDFComplexImplementation::getComplexElement(int index, CPSmartPtr<CPObject>* out) {
    // A bad index needs no test here: it gives the null id, which getElementObject turns into
    // E_FAIL.
    return getElementObject(getComplexElementId(index), out);
}

}  // namespace data
