/*
 * Implements drawing lines and circles held in memory, drawing names read from regular, PDA and K3
 * records, and the registration of all drawing classes with the object cache. A memory line is
 * built by setPointCount, then setPoint for each index, then validate; until validate succeeds,
 * m_valid keeps its shape hidden from readers. The name classes only locate things in the record:
 * the name offset, the bounds and the 3-byte references to named objects. CPDrawingName turns
 * those into texts and objects. registerDrawingObjectClasses hands the cache one descriptor for
 * each concrete class.
 */
#include "features/drawing_storage.h"

#include "data/kvdf_cache.h"
#include "data/kvdf_regular_implementation.h"
#include "data/object_cache.h"
#include "data/packed_coords.h"
#include "features/drawing_file_shapes.h"
#include "features/record_decoders.h"

#include <algorithm>

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;

// The PDA name's descriptor has the general KVDF object class as its parent, not the regular
// name's class, although its code builds on that class. This agrees with its queryInterface, which
// refuses the regular name's id.
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemDrawingLineImplementation, CPMemDrawingLineImplementationClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPMemDrawingCircleImplementation, CPMemDrawingCircleImplementationClass,
                                          data::CPMemoryObjectImplementation::CPMemoryObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFDrawingNameImplementation, CPKVDFDrawingNameImplementationClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDADrawingNameImplementation, CPKVDFPDADrawingNameImplementationClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3DrawingNameImpl, CPK3DrawingNameImplClass,
                                          data::CPK3SpatialObjectImpl::CPK3SpatialObjectImplClass)

// Memory line.

const data::CPObjectImplementationClass* CPMemDrawingLineImplementation::getImplementationClass() {
    return &CPMemDrawingLineImplementationClass::instance();
}

HRESULT CPMemDrawingLineImplementation::queryInterface(std::uint16_t classId, void** out) {
    // Tested before the list below, which contains the same id, so that a caller asking for the
    // memory implementation gets the address of that part and not of the CPObjectImplementation
    // part.
    if (classId == data::kClassMemoryObjectImplementation) {
        *out = static_cast<data::CPMemoryObjectImplementation*>(this);
    } else if (data::isClassIn(classId, {data::kClassObjectImplementation, data::kClassMemoryObjectImplementation,
                                         kClassMemDrawingLine})) {
        *out = static_cast<data::CPObjectImplementation*>(this);
    } else if (data::isClassIn(classId,
                               {data::kClassObject, data::kClassSpatialObject, data::kClassLine, kClassDrawingLine})) {
        *out = static_cast<CPDrawingLine*>(this);
    } else if (classId == kClassSelectable) {
        *out = static_cast<IPSelectable*>(this);
    } else if (classId == kClassMemDrawingObject) {
        *out = static_cast<IPMemDrawingObject*>(this);
    } else {
        return E_FAIL;
    }
    return S_OK;
}

// Null until validate has accepted the points, and null again as soon as setPointCount starts a
// new line.
geometry::CPGeometry* CPMemDrawingLineImplementation::getGeometry() { return m_valid ? &m_line : nullptr; }

geometry::CPPolylineGeometry* CPMemDrawingLineImplementation::getPolyline() { return m_valid ? &m_line : nullptr; }

HRESULT CPMemDrawingLineImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    if (!m_valid) return E_FAIL;
    return m_line.getBounds(min, max);
}

HRESULT CPMemDrawingLineImplementation::getPointCount(int* count) {
    if (!m_valid) return E_FAIL;
    *count = static_cast<int>(m_line.getPointCount());
    return S_OK;
}

// The buffer must have room for getPointCount points. In reverse with 4 points, i = 0 reads
// points[3] and i = 3 reads points[0].
HRESULT CPMemDrawingLineImplementation::copyPoints(CPPOINT* buffer, int* count, bool reverse) {
    if (!m_valid) return E_FAIL;
    const CPPOINT* points = m_line.getPoints();
    const int n = static_cast<int>(m_line.getPointCount());
    for (int i = 0; i < n; ++i) buffer[i] = points[reverse ? n - 1 - i : i];
    *count = n;
    return S_OK;
}

// The caller's buffer is not used: the answer points straight into m_line, so nothing is copied.
// The pointer should not be kept across a later setPointCount.
HRESULT CPMemDrawingLineImplementation::getPoints(CPPOINT*, const CPPOINT** points, int* count) {
    if (!m_valid) return E_FAIL;
    *points = m_line.getPoints();
    *count = static_cast<int>(m_line.getPointCount());
    return S_OK;
}

HRESULT CPMemDrawingLineImplementation::setPointCount(int n) {
    // Cleared before anything can fail, so a refused count also leaves the line invalid instead of
    // showing the old shape.
    m_valid = 0;
    if (n < 0) return E_FAIL;
    const HRESULT hr = m_line.setPointCount(static_cast<std::uint32_t>(n));
    if (base::failed(hr)) return hr;
    CPPOINT* points = m_line.getPoints();
    // Marks each point as not yet set, which is how validate finds an index that setPoint never
    // filled.
    for (int i = 0; i < n; ++i) points[i] = CPPOINT{kUnsetCoordinate, kUnsetCoordinate};
    return S_OK;
}

HRESULT CPMemDrawingLineImplementation::setPoint(int index, std::int32_t x, std::int32_t y) {
    // With 3 points only the indexes 0 to 2 are taken; setPoint never grows the line, so
    // setPointCount must come first.
    if (index < 0 || index >= static_cast<int>(m_line.getPointCount())) return E_FAIL;
    m_line.getPoints()[index] = CPPOINT{x, y};
    return S_OK;
}

// Makes the line visible to readers once it has at least 2 points and none still carries the
// marker. A failure does not touch m_valid, which is still 0 after setPointCount.
HRESULT CPMemDrawingLineImplementation::validate() {
    const std::uint32_t n = m_line.getPointCount();
    if (n < 2) return E_FAIL;
    const CPPOINT* points = m_line.getPoints();
    for (std::uint32_t i = 0; i < n; ++i) {
        // Both coordinates must equal the marker for a point to count as unset; a point that
        // shares only one of them with it is accepted.
        if (points[i].x == kUnsetCoordinate && points[i].y == kUnsetCoordinate) return E_FAIL;
    }
    m_valid = 1;
    return S_OK;
}

// Memory circle.

const data::CPObjectImplementationClass* CPMemDrawingCircleImplementation::getImplementationClass() {
    return &CPMemDrawingCircleImplementationClass::instance();
}

HRESULT CPMemDrawingCircleImplementation::queryInterface(std::uint16_t classId, void** out) {
    // As for the memory line, this id must be tested before the list that repeats it, to give the
    // CPMemoryObjectImplementation address.
    if (classId == data::kClassMemoryObjectImplementation) {
        *out = static_cast<data::CPMemoryObjectImplementation*>(this);
    } else if (data::isClassIn(classId, {data::kClassObjectImplementation, data::kClassMemoryObjectImplementation,
                                         kClassMemDrawingCircle})) {
        *out = static_cast<data::CPObjectImplementation*>(this);
    } else if (data::isClassIn(
                   classId, {data::kClassObject, data::kClassSpatialObject, data::kClassCircle, kClassDrawingCircle})) {
        *out = static_cast<CPDrawingCircle*>(this);
    } else if (classId == kClassSelectable) {
        *out = static_cast<IPSelectable*>(this);
    } else if (classId == kClassMemDrawingObject) {
        *out = static_cast<IPMemDrawingObject*>(this);
    } else {
        return E_FAIL;
    }
    return S_OK;
}

geometry::CPGeometry* CPMemDrawingCircleImplementation::getGeometry() { return m_valid ? &m_circle : nullptr; }

geometry::CPCircleGeometry* CPMemDrawingCircleImplementation::getCircle() { return m_valid ? &m_circle : nullptr; }

HRESULT CPMemDrawingCircleImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    if (!m_valid) return E_FAIL;
    return m_circle.getBounds(min, max);
}

// One call supplies the whole circle, so it becomes valid at once, without the separate validate
// step that a line needs.
HRESULT CPMemDrawingCircleImplementation::setCircle(std::int32_t x, std::int32_t y, std::int32_t radius) {
    base::ignoreResult(m_circle.setCentre(geometry::CPPointGeometry(x, y)),
                       "a setter of a plain value, which cannot fail");
    base::ignoreResult(m_circle.setRadius(&radius), "a setter of a plain value, which cannot fail");
    m_valid = 1;
    return S_OK;
}

// Changes nothing and only reports whether setCircle has been called.
HRESULT CPMemDrawingCircleImplementation::validate() { return m_valid ? S_OK : E_FAIL; }

// Drawing name of a data file.

const data::CPObjectImplementationClass* CPKVDFDrawingNameImplementation::getImplementationClass() {
    return &CPKVDFDrawingNameImplementationClass::instance();
}

// Unlike the memory classes, the name classes set out to null when they refuse an id.
HRESULT CPKVDFDrawingNameImplementation::queryInterface(std::uint16_t classId, void** out) {
    if (data::isClassIn(
            classId, {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation, kClassKVDFDrawingName})) {
        *out = static_cast<data::CPObjectImplementation*>(this);
    } else if (data::isClassIn(classId, {data::kClassObject, data::kClassSpatialObject, kClassDrawingName})) {
        *out = static_cast<CPDrawingName*>(this);
    } else if (classId == kClassSelectable) {
        *out = static_cast<IPSelectable*>(this);
    } else {
        *out = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

// Gives a view in which the field offsets used by this class hold for both revisions. If field 1
// lies at byte 2, shift is 1 and offset 6 of the view is byte 7 of the record. A shift past the
// record's end gives an empty view.
ByteView CPKVDFDrawingNameImplementation::getRecordBytes() {
    // The earlier revision keeps every field from byte 1 on one byte later;
    // byte 0 is not read here.
    const std::size_t shift = data::recordField(m_id, 1) - 1;
    return getRecordView().from(shift).value_or(ByteView());
}

// The list is reached through a relative pointer at offset 1. It starts with a 16-bit count,
// followed by 3-byte references.
ByteView CPKVDFDrawingNameImplementation::namedObjectList() { return SPRelPtr16::get(getRecordBytes(), 1); }

HRESULT CPKVDFDrawingNameImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    const ByteView record = getRecordBytes();
    const auto left = record.read<std::int32_t>(6);
    const auto top = record.read<std::int32_t>(10);
    const auto right = record.read<std::int32_t>(14);
    const auto bottom = record.read<std::int32_t>(18);
    // All four values are read before the first setter runs, so a record that is too short leaves
    // min and max unchanged.
    if (!left || !top || !right || !bottom) return base::kErrPastEnd;
    base::ignoreResult(min->setX(*left), "a setter of a plain value, which cannot fail");
    base::ignoreResult(min->setY(*top), "a setter of a plain value, which cannot fail");
    base::ignoreResult(max->setX(*right), "a setter of a plain value, which cannot fail");
    base::ignoreResult(max->setY(*bottom), "a setter of a plain value, which cannot fail");
    return S_OK;
}

std::uint32_t CPKVDFDrawingNameImplementation::getNameOffset() { return readUInt24(getRecordBytes(), 3); }

// Example: a list view of 12 bytes has room for (12 - 2) / 3 = 3 references, so a stored count of
// 5 is answered as 3. A view shorter than the count field itself gives 0.
int CPKVDFDrawingNameImplementation::getNamedObjectCount() {
    const ByteView list = namedObjectList();
    const int count = list.read<std::uint16_t>(0).value_or(0);
    // A count that runs past the record's bytes keeps only the references
    // that are there.
    const int room = list.size() >= 2 ? static_cast<int>((list.size() - 2) / 3) : 0;
    return std::min(count, room);
}

data::IDObject_t CPKVDFDrawingNameImplementation::getNamedObjectId(int index) {
    const ByteView list = namedObjectList();
    // Skips the 2-byte count: index 2 reads the three bytes at offsets 8 to 10.
    const std::uint8_t* reference = list.at(2 + 3 * static_cast<std::size_t>(index), 3);
    if (reference == nullptr) return data::kNullObjectId;
    // A reference does not carry a file index, so the one of this object is supplied; named
    // objects are therefore looked up in the same data file as their name.
    return data::unpackObjectId(reference, static_cast<unsigned char>(data::fileIndexOf(m_id)));
}

const data::CPObjectImplementationClass* CPKVDFPDADrawingNameImplementation::getImplementationClass() {
    return &CPKVDFPDADrawingNameImplementationClass::instance();
}

// Refuses the regular name's id before handing over to the base version, which would otherwise
// accept it and make a PDA name pass for a regular one. The PDA id is answered here because the
// base version does not know it.
HRESULT CPKVDFPDADrawingNameImplementation::queryInterface(std::uint16_t classId, void** out) {
    if (classId == kClassKVDFDrawingName) {
        *out = nullptr;
        return E_FAIL;
    }
    if (classId == kClassKVDFPDADrawingName) {
        *out = static_cast<data::CPObjectImplementation*>(this);
        return S_OK;
    }
    return CPKVDFDrawingNameImplementation::queryInterface(classId, out);
}

// Replaces the regular version because the PDA record stores the two corners as packed grid points
// at offsets 6 and 11 instead of four 32-bit values. The offsets count from the shifted view of
// getRecordBytes.
HRESULT CPKVDFPDADrawingNameImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    data::CPKVDFCache* cache = data::CPKVDFCache::fromObjectId(m_id);
    const ByteView record = getRecordBytes();
    // The grid comes from the data file's parameter record, so without that record the corners
    // cannot be turned into coordinates.
    if (cache == nullptr || cache->getParameterRecord() == nullptr) return E_FAIL;
    const data::SPGrid grid = data::gridOf(cache->getParameterRecord());
    geometry::CPPOINT low;
    geometry::CPPOINT high;
    const auto first = record.from(6);
    const auto second = record.from(11);
    // Both views are tested before they are dereferenced, and the points go into locals first, so
    // a failure leaves min and max unchanged.
    if (!first || !second || !data::decodeGridPoint(*first, grid, low) || !data::decodeGridPoint(*second, grid, high)) {
        return base::kErrPastEnd;
    }
    base::ignoreResult(min->setX(low.x), "a setter of a plain value, which cannot fail");
    base::ignoreResult(min->setY(low.y), "a setter of a plain value, which cannot fail");
    base::ignoreResult(max->setX(high.x), "a setter of a plain value, which cannot fail");
    base::ignoreResult(max->setY(high.y), "a setter of a plain value, which cannot fail");
    return S_OK;
}

// Drawing name of a K3 record.

const data::CPObjectImplementationClass* CPK3DrawingNameImpl::getImplementationClass() {
    return &CPK3DrawingNameImplClass::instance();
}

// A K3 name answers the K3 spatial id and its own id, but neither of the other two name
// implementation ids.
HRESULT CPK3DrawingNameImpl::queryInterface(std::uint16_t classId, void** out) {
    if (data::isClassIn(classId, {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation,
                                  data::kClassK3SpatialObjectImpl, kClassK3DrawingName})) {
        *out = static_cast<data::CPObjectImplementation*>(this);
    } else if (data::isClassIn(classId, {data::kClassObject, data::kClassSpatialObject, kClassDrawingName})) {
        *out = static_cast<CPDrawingName*>(this);
    } else if (classId == kClassSelectable) {
        *out = static_cast<IPSelectable*>(this);
    } else {
        *out = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

// A K3 record begins with two numbers of variable length, the name offset and the count of named
// objects, and the references follow directly. Where they start is known only after both numbers
// are read, so every getter that needs a field calls this first. The three members are filled
// together.
void CPK3DrawingNameImpl::decodeHeader() {
    decodeOnce(m_decoded, [this] {
        const ByteView record = getRecordView();
        std::uint32_t offset = 0;
        std::uint32_t count = 0;
        // readVarUInt answers how many bytes it used, and 0 is taken as a failure. If the offset
        // takes 2 bytes, the count is read from byte 2; if that takes 1 byte, the references start
        // at byte 3.
        const int first = readVarUInt(record, offset);
        const int second =
            first > 0 ? readVarUInt(record.from(static_cast<std::size_t>(first)).value_or(ByteView()), count) : 0;
        if (first == 0 || second == 0) {
            // A damaged header names nothing rather than reading past the record.
            offset = 0;
            count = 0;
        }
        m_nameOffset = offset;
        m_namedCount = count;
        m_headerLength = static_cast<std::uint32_t>(first + second);
    });
}

std::uint32_t CPK3DrawingNameImpl::getNameOffset() {
    decodeHeader();
    return m_nameOffset;
}

// Example: a 10-byte record with a 3-byte header has room for (10 - 3) / 3 = 2 references, so a
// stored count of 5 is answered as 2.
int CPK3DrawingNameImpl::getNamedObjectCount() {
    decodeHeader();
    const ByteView record = getRecordView();
    // References past the record's bytes are not there to be read.
    const std::size_t room = record.size() > m_headerLength ? (record.size() - m_headerLength) / 3 : 0;
    return static_cast<int>(std::min<std::size_t>(m_namedCount, room));
}

data::IDObject_t CPK3DrawingNameImpl::getNamedObjectId(int index) {
    decodeHeader();
    // The negative test must come before the cast, which would turn -1 into a large unsigned
    // number.
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_namedCount) return data::kNullObjectId;
    // This second bound is needed because m_namedCount is the stored count, not cut to the
    // record's size. With a 3-byte header, index 2 reads bytes 9 to 11, and at gives null when the
    // record ends earlier.
    const std::uint8_t* reference = getRecordView().at(m_headerLength + 3 * static_cast<std::size_t>(index), 3);
    if (reference == nullptr) return data::kNullObjectId;
    return data::unpackObjectId(reference, static_cast<unsigned char>(data::fileIndexOf(m_id)));
}

// Needs the object cache and answers E_FAIL without it, before any class is registered.
HRESULT registerDrawingObjectClasses() {
    data::CPObjectCache* cache = nullptr;
    HRESULT hr = data::getObjectCache(&cache);
    if (base::failed(hr) || cache == nullptr) return E_FAIL;
    // A new concrete drawing class has to be added to this list as well, or this function will not
    // make it known to the cache.
    const data::CPObjectImplementationClass* classes[] = {
        &CPMemDrawingLineImplementation::CPMemDrawingLineImplementationClass::instance(),
        &CPMemDrawingCircleImplementation::CPMemDrawingCircleImplementationClass::instance(),
        &CPKVDFDrawingNameImplementation::CPKVDFDrawingNameImplementationClass::instance(),
        &CPKVDFPDADrawingNameImplementation::CPKVDFPDADrawingNameImplementationClass::instance(),
        &CPKVDFRegularDrawingLineImplementation::CPKVDFRegularDrawingLineImplementationClass::instance(),
        &CPKVDFRegularDrawingAreaImplementation::CPKVDFRegularDrawingAreaImplementationClass::instance(),
        &CPKVDFPDADrawingLineImplementation::CPKVDFPDADrawingLineImplementationClass::instance(),
        &CPKVDFPDADrawingAreaImplementation::CPKVDFPDADrawingAreaImplementationClass::instance(),
        &CPK3DrawingLineImpl::CPK3DrawingLineImplClass::instance(),
        &CPK3DrawingAreaImpl::CPK3DrawingAreaImplClass::instance(),
        &CPK3DrawingNameImpl::CPK3DrawingNameImplClass::instance(),
    };
    for (const auto* descriptor : classes) {
        const HRESULT one = cache->registerImplementationClass(descriptor);
        // One refused class does not stop the others from being registered. The code of the last
        // failure is kept: if the second and the fifth fail, the fifth's code is answered.
        if (base::failed(one)) hr = one;
    }
    return hr;
}

}  // namespace features
