/*
 * Answers the name, level, parent, members, position and outline of administrative units stored as
 * regular, compact or K3 records. The regular unit reads its fields from the record on every call;
 * the compact unit builds on it and replaces the position and outline decoding. The K3 unit has
 * fields of varying length, so it decodes a header once through getHeader() and its getters work
 * from the offsets found there. Outline geometries are built on first request and kept, while
 * getOutline() fills caller buffers or hands out pointers. getDisplayName() is shared by them and
 * uses only the units' own getters.
 */
#include "features/admin_unit.h"

#include "base/text/bounded_text.h"
#include "data/kvdf_cache.h"
#include "data/kvdf_regular_implementation.h"
#include "data/object_cache.h"
#include "data/packed_coords.h"
#include "features/object_fetch.h"
#include "features/record_decoders.h"
#include "features/unit_outline.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;

DATA_DEFINE_INTERFACE_CLASS(CPAdminUnit, CPAdminUnitClass, CPAdminUnitAlike::CPAdminUnitAlikeClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFAdminUnitImplementation, CPKVDFAdminUnitImplementationClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDAAdminUnitImplementation, CPKVDFPDAAdminUnitImplementationClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3AdminUnitImpl, CPK3AdminUnitImplClass,
                                          data::CPK3PointImpl::CPK3PointImplClass)

namespace {

// Records of this kind hold the whole hierarchy in a handful of levels; a
// chain longer than this is damaged (for example a unit that is its own
// ancestor).
constexpr int kMaxParentSteps = 16;

}  // namespace

const data::CPObjectClass* CPAdminUnit::getClass() { return &CPAdminUnitClass::instance(); }

// Joins a prefix for the level, the unit's own name and the name of the voivodeship above it. A
// municipality X in a county in voivodeship Y becomes "Gmina X, Y": the county is walked through
// but not named. A unit without a readable name gets the placeholder "bez nazwy".
HRESULT CPAdminUnit::getDisplayName(char16_t* text, unsigned maxLength) {
    base::CPBoundedText out(text, maxLength);
    switch (getLevel()) {
    case kLevelVoivodeship:
        out.append(u"Województwo ");
        break;
    case kLevelCounty:
        out.append(u"Powiat ");
        break;
    case kLevelMunicipality:
        out.append(u"Gmina ");
        break;
    default:
        break;
    }
    char16_t name[256] = {};
    if (base::succeeded(getName(name, 255)) && name[0] != 0) {
        out.append(name);
    } else {
        out.append(u"bez nazwy");
    }
    CPSmartPtr<CPObject> parent;
    // A parent that cannot be fetched costs only the suffix; the text built so far still counts as
    // success.
    if (base::failed(getParent(&parent))) return S_OK;
    for (int steps = 0; steps < kMaxParentSteps; ++steps) {
        CPAdminUnitAlike* unit = asAdminUnitAlike(parent.get());
        if (unit == nullptr) break;
        const int level = unit->getLevel();
        if (level == kLevelVoivodeship) {
            // The buffer still holds this unit's own name, which would be appended a second time
            // if the call succeeded without writing.
            name[0] = 0;
            if (base::succeeded(unit->getUnitName(name, 255))) {
                out.append(u", ");
                out.append(name);
            }
            break;
        }
        // Any other level numbered under the county ends the walk without a suffix.
        if (level < kLevelCounty) break;
        // A separate pointer is needed because unit is reached through parent, which has to keep
        // its reference until the call has returned.
        CPSmartPtr<CPObject> next;
        if (base::failed(unit->getParent(&next))) break;
        parent = next;
    }
    return S_OK;
}

const data::CPObjectImplementationClass* CPKVDFAdminUnitImplementation::getImplementationClass() {
    return &CPKVDFAdminUnitImplementationClass::instance();
}

// Ids of the unit and its spatial interfaces yield the CPAdminUnit part, storage ids the
// CPObjectImplementation part. The casts choose between two bases, so an id moved to the other
// list would hand callers a pointer of the wrong type. An unknown id also clears the caller's
// pointer.
HRESULT CPKVDFAdminUnitImplementation::queryInterface(std::uint16_t classId, void** out) {
    if (data::isClassIn(classId, {data::kClassObject, data::kClassSpatialObject, data::kClassPoint, kClassAdminUnit,
                                  kClassAdminUnitAlike})) {
        *out = static_cast<CPAdminUnit*>(this);
    } else if (data::isClassIn(classId, {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation,
                                         data::kClassKVDFSpatialImplementation, data::kClassKVDFPointImplementation,
                                         kClassKVDFAdminUnit})) {
        *out = static_cast<data::CPObjectImplementation*>(this);
    } else {
        *out = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

ByteView CPKVDFAdminUnitImplementation::getRecordBytes() {
    // The earlier revision keeps every field from byte 1 on one byte later;
    // byte 0 is not read here.
    const std::size_t shift = data::recordField(m_id, 1) - 1;
    // Where field 1 sits at byte 2, the view starts at byte 1 and offset 1 in it reaches byte 2 of
    // the record. The offsets used by the methods below therefore hold for both revisions,
    // provided they read through this view.
    return getRecordView().from(shift).value_or(ByteView());
}

HRESULT CPKVDFAdminUnitImplementation::getPosition(CPPOINT* out) {
    const ByteView record = getRecordBytes();
    const auto x = record.read<std::int32_t>(1);
    const auto y = record.read<std::int32_t>(5);
    // Both coordinates must be present before the caller's point is written, so a short record
    // leaves it untouched.
    if (!x || !y) return base::kErrPastEnd;
    *out = CPPOINT{*x, *y};
    return S_OK;
}

// The point is built on the first request and kept in m_point, and callers get what publish()
// answers. Without a readable position nothing is kept, so the next call tries again.
geometry::CPPointGeometry* CPKVDFAdminUnitImplementation::getPointGeometry() {
    if (geometry::CPPointGeometry* built = m_point.get()) return built;
    CPPOINT position;
    if (base::failed(getPosition(&position))) return nullptr;
    auto* fresh = new geometry::CPPointGeometry(position);
    return m_point.publish(fresh);
}

// Finds the ring table and the points as views, with their counts. False means there is no outline
// to use, which the methods below treat as an ordinary case and not as damage.
bool CPKVDFAdminUnitImplementation::outline(ByteView& ringTable, ByteView& points, int& ringCount, int& pointCount) {
    return readRegularOutline(SPRelPtr16::get(getRecordBytes(), fields().outline), ringTable, points, ringCount,
                              pointCount);
}

geometry::CPGeometry* CPKVDFAdminUnitImplementation::getGeometry() {
    if (geometry::CPPolygonGeometry* built = m_outline.get()) return built;
    ByteView table;
    ByteView pointBytes;
    int ringCount = 0;
    int pointCount = 0;
    if (!outline(table, pointBytes, ringCount, pointCount)) return nullptr;
    // The views only refer to stored bytes, so the points are copied into a shape before the
    // polygon is made from it.
    data::SPDecodedShape shape = copyRegularOutline(table, pointBytes, ringCount, pointCount);
    return m_outline.publish(polygonOf(shape));
}

// The outline decides the bounds where there is one; otherwise they shrink to the unit's position.
HRESULT CPKVDFAdminUnitImplementation::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    if (geometry::CPGeometry* shape = getGeometry()) return shape->getBounds(min, max);
    geometry::CPPointGeometry* point = getPointGeometry();
    if (point == nullptr) return base::kErrPastEnd;
    return point->getBounds(min, max);
}

HRESULT CPKVDFAdminUnitImplementation::getOutlineCounts(int* pointCount, int* ringCount) {
    ByteView table;
    ByteView points;
    *pointCount = 0;
    *ringCount = 0;
    // The result is not looked at: a unit without an outline still answers S_OK here, whereas the
    // K3 unit answers E_FAIL.
    outline(table, points, *ringCount, *pointCount);
    return S_OK;
}

HRESULT CPKVDFAdminUnitImplementation::getOutline(CPPOINT* pointBuffer, int* ringBuffer, const CPPOINT** points,
                                                  const int** rings, int* pointCount, int* ringCount) {
    ByteView table;
    ByteView pointBytes;
    *pointCount = 0;
    *ringCount = 0;
    *points = nullptr;
    *rings = nullptr;
    // The counts go to locals first, so a failed hand-out leaves the caller's counts at 0.
    int nRings = 0;
    int nPoints = 0;
    if (!outline(table, pointBytes, nRings, nPoints)) return S_OK;
    const HRESULT handedOut = handOutRegularOutline(table, pointBytes, pointBuffer, ringBuffer, points, rings, E_FAIL);
    if (base::failed(handedOut)) return handedOut;
    *pointCount = nPoints;
    *ringCount = nRings;
    return S_OK;
}

// S_OK with a null pointer means that the unit has no parent, so callers must test the pointer as
// well as the result.
HRESULT CPKVDFAdminUnitImplementation::getParent(CPSmartPtr<CPObject>* out) {
    *out = nullptr;
    const data::IDObject_t id = storedReference(getRecordBytes(), fields().parent, m_id);
    if (id == data::kNullObjectId) return S_OK;
    return fetchParentUnit(id, out);
}

HRESULT CPKVDFAdminUnitImplementation::getName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    text[0] = 0;
    data::CPKVDFCache::readObjectString(m_id, text, static_cast<int>(maxLength),
                                        readUInt24(getRecordBytes(), fields().name));
    // The buffer was emptied above, so a lookup that wrote nothing and an empty stored name both
    // fail, and getDisplayName() falls back to its placeholder.
    return text[0] != 0 ? S_OK : E_FAIL;
}

// Level and kind share one byte, the level in the low four bits: 0x23 is level 3 and kind 2. A
// missing byte reads as 0 for both.
int CPKVDFAdminUnitImplementation::getLevel() {
    return getRecordBytes().read<std::uint8_t>(fields().level).value_or(0) & 0x0F;
}

int CPKVDFAdminUnitImplementation::getKind() {
    return getRecordBytes().read<std::uint8_t>(fields().level).value_or(0) >> 4;
}

int CPKVDFAdminUnitImplementation::getFlag() {
    return getRecordBytes().read<std::uint8_t>(fields().flag).value_or(0) & 1;
}

// The list is a 16-bit count followed by 3-byte references, so two members lie at bytes 2 and 5
// and end before byte 8. The caller's list is emptied first; after a failure it holds the members
// fetched up to that point.
HRESULT CPKVDFAdminUnitImplementation::getMembers(CPObjectList& out) {
    out.removeAll();
    const ByteView list = SPRelPtr16::get(getRecordBytes(), fields().members);
    // No list at all means no members and is a success, while a list too short for its count is a
    // failure.
    if (list.empty()) return S_OK;
    const auto count = list.read<std::uint16_t>(0);
    if (!count) return E_FAIL;
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    for (std::uint32_t i = 0; i < *count; ++i) {
        // A count that runs past the record is damage: the members there stay.
        if (!list.has(2 + 3u * i, 3)) return E_FAIL;
        const data::IDObject_t id = storedReference(list, 2 + 3u * i, m_id);
        CPSmartPtr<CPObject> member;
        // The missing cache is tested inside the loop, so a list with count 0 succeeds without
        // one.
        if (cache == nullptr || base::failed(cache->getObject(&id, &member)) || !member) return E_FAIL;
        out.add(member);
    }
    return S_OK;
}

// Fields are filled in record order and the first one that does not fit ends the decoding, leaving
// the earlier ones set; getHeader() relies on that. Example: a second byte of 0xAC gives lengths
// 2, 1 and 1 and an outline. The numbers then take bytes 5 to 8 and the members start at 9. With
// two members the position is at 15, and with 4 point bytes the outline is at 19.
HRESULT SPK3AdminUnitHeader::decode(ByteView record, std::uint8_t fileIndex, std::uint32_t pointBytes) {
    const auto first = record.read<std::uint8_t>(0);
    const auto second_ = record.read<std::uint8_t>(1);
    const std::uint8_t* parentBytes = record.at(2, 3);
    if (!first || !second_ || parentBytes == nullptr) return base::kErrPastEnd;
    level = *first & 0x0F;
    kind = *first >> 4;
    flag = *second_ & 1;
    parent = data::unpackObjectId(parentBytes, fileIndex);
    // The lengths must stay in the same order as the targets in the next array, because the two
    // are paired by index.
    const int lengths[3] = {(*second_ >> 1) & 3, (*second_ >> 3) & 3, (*second_ >> 5) & 3};
    std::uint32_t* values[3] = {&name, &second, &memberCount};
    std::size_t at = 5;
    // Moves at past the three numbers, so afterwards it is the offset of the first member
    // reference.
    if (!readUIntsOfLengths(record, at, lengths, values)) return base::kErrPastEnd;
    membersOffset = static_cast<std::uint32_t>(at);
    // The sum is made in 64 bits and checked against the record's size before it is narrowed, so a
    // large count is rejected instead of wrapping to a small offset.
    const std::uint64_t afterMembers = at + 3ull * memberCount;
    if (afterMembers > record.size()) return base::kErrPastEnd;
    positionOffset = static_cast<std::uint32_t>(afterMembers);
    // 0 can stand for "no outline" because a real outline lies behind the five leading bytes.
    outlineOffset = (*second_ & 0x80) ? positionOffset + pointBytes : 0;
    return S_OK;
}

// Units of compact records.

const data::CPObjectImplementationClass* CPKVDFPDAAdminUnitImplementation::getImplementationClass() {
    return &CPKVDFPDAAdminUnitImplementationClass::instance();
}

// The regular point and unit ids are refused before the base class is asked, since it would accept
// them although this record stores its position and outline differently.
HRESULT CPKVDFPDAAdminUnitImplementation::queryInterface(std::uint16_t classId, void** out) {
    if (data::isClassIn(classId, {data::kClassKVDFPointImplementation, kClassKVDFAdminUnit})) {
        *out = nullptr;
        return E_FAIL;
    }
    if (data::isClassIn(classId, {data::kClassKVDFPDAPointImplementation, kClassKVDFPDAAdminUnit})) {
        *out = static_cast<data::CPObjectImplementation*>(this);
        return S_OK;
    }
    return CPKVDFAdminUnitImplementation::queryInterface(classId, out);
}

HRESULT CPKVDFPDAAdminUnitImplementation::getPosition(CPPOINT* out) {
    data::CPKVDFCache* cache = data::CPKVDFCache::fromObjectId(m_id);
    const auto point = getRecordBytes().from(1);
    // The packed point can be decoded only with the grid from the file's parameter record. The
    // order of the tests matters: the cache must be known to exist before it is asked for that
    // record.
    if (cache == nullptr || cache->getParameterRecord() == nullptr || !point ||
        !data::decodeGridPoint(*point, data::gridOf(cache->getParameterRecord()), *out)) {
        return base::kErrPastEnd;
    }
    return S_OK;
}

// Decodes the packed outline anew on each call. Only getGeometry() keeps its result, so asking for
// the counts and then for the outline decodes twice.
bool CPKVDFPDAAdminUnitImplementation::decodeOutline(data::SPDecodedShape& shape) {
    return decodePackedOutline(m_id, SPRelPtr16::get(getRecordBytes(), fields().outline), shape);
}

geometry::CPGeometry* CPKVDFPDAAdminUnitImplementation::getGeometry() {
    if (geometry::CPPolygonGeometry* built = m_packedOutline.get()) return built;
    data::SPDecodedShape shape;
    if (!decodeOutline(shape)) return nullptr;
    return m_packedOutline.publish(polygonOf(shape));
}

HRESULT CPKVDFPDAAdminUnitImplementation::getOutlineCounts(int* pointCount, int* ringCount) {
    data::SPDecodedShape shape;
    *pointCount = 0;
    *ringCount = 0;
    if (decodeOutline(shape)) {
        *pointCount = static_cast<int>(shape.points.size());
        *ringCount = static_cast<int>(shape.ringCounts.size());
    }
    return S_OK;
}

HRESULT CPKVDFPDAAdminUnitImplementation::getOutline(CPPOINT* pointBuffer, int* ringBuffer, const CPPOINT** points,
                                                     const int** rings, int* pointCount, int* ringCount) {
    *pointCount = 0;
    *ringCount = 0;
    *points = nullptr;
    *rings = nullptr;
    data::SPDecodedShape shape;
    if (!decodeOutline(shape)) return S_OK;
    // The decoded points live in a local shape that ends with this call, so there is nothing
    // lasting to point to and both buffers are required. Callers can size them with
    // getOutlineCounts(). A unit without an outline has already answered S_OK by now, even with
    // null buffers.
    if (pointBuffer == nullptr || ringBuffer == nullptr) return E_FAIL;
    return copyOutline(shape, pointBuffer, ringBuffer, points, rings, pointCount, ringCount);
}

HRESULT CPKVDFPDAAdminUnitImplementation::getParent(CPSmartPtr<CPObject>* out) {
    const HRESULT hr = CPKVDFAdminUnitImplementation::getParent(out);
    if (base::succeeded(hr) && *out) {
        // Done only once a parent has really been fetched; a null parent with S_OK registers
        // nothing.
        registerCachedRegionOfId(storedReference(getRecordBytes(), fields().parent, m_id));
    }
    return hr;
}

// Units of K3 records.

const data::CPObjectImplementationClass* CPK3AdminUnitImpl::getImplementationClass() {
    return &CPK3AdminUnitImplClass::instance();
}

// Of the storage ids only the two general ones and the K3 ones are answered; those of regular
// spatial, point and unit records end in E_FAIL.
HRESULT CPK3AdminUnitImpl::queryInterface(std::uint16_t classId, void** out) {
    if (data::isClassIn(classId, {data::kClassObject, data::kClassSpatialObject, data::kClassPoint, kClassAdminUnit,
                                  kClassAdminUnitAlike})) {
        *out = static_cast<CPAdminUnit*>(this);
    } else if (data::isClassIn(classId,
                               {data::kClassObjectImplementation, data::kClassKVDFObjectImplementation,
                                data::kClassK3SpatialObjectImpl, data::kClassK3PointImpl, kClassK3AdminUnit})) {
        *out = static_cast<data::CPObjectImplementation*>(this);
    } else {
        *out = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

// Settles m_header and m_whole together, so code that tests m_whole must call this first.
const SPK3AdminUnitHeader& CPK3AdminUnitImpl::getHeader() {
    decodeOnce(m_decoded, [this] {
        // The outline follows the position directly, so its offset depends on how many bytes a
        // packed point takes for this object.
        const std::uint32_t pointBytes = packedPointBytes(m_id);
        SPK3AdminUnitHeader header;
        m_whole = base::succeeded(
            header.decode(getRecordView(), static_cast<std::uint8_t>(data::fileIndexOf(m_id)), pointBytes));
        if (!m_whole) {
            // A record that ends inside its header or member list keeps its
            // leading fields but lists nothing and has no outline.
            header.memberCount = 0;
            header.outlineOffset = 0;
        }
        m_header = header;
    });
    return m_header;
}

HRESULT CPK3AdminUnitImpl::getPosition(CPPOINT* out) {
    const SPK3AdminUnitHeader& header = getHeader();
    const std::uint8_t* record = getRecord();
    // m_whole is valid only because getHeader() ran above. In a record that was cut short
    // positionOffset was never set, so it must not be used.
    if (!m_whole || record == nullptr) return base::kErrPastEnd;
    return getPoint(record + header.positionOffset, &out->x, &out->y);
}

geometry::CPPointGeometry* CPK3AdminUnitImpl::getPointGeometry() {
    const SPK3AdminUnitHeader& header = getHeader();
    const std::uint8_t* record = getRecord();
    if (!m_whole || record == nullptr) return nullptr;
    return static_cast<geometry::CPPointGeometry*>(CPK3PointImpl::getGeometry(record + header.positionOffset));
}

// The bounds are those of the position alone; unlike the regular unit, this one does not consult
// its outline.
HRESULT CPK3AdminUnitImpl::getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) {
    geometry::CPPointGeometry* point = getPointGeometry();
    if (point == nullptr) return base::kErrPastEnd;
    return point->getBounds(min, max);
}

bool CPK3AdminUnitImpl::decodeOutline(data::SPDecodedShape& shape) {
    const SPK3AdminUnitHeader& header = getHeader();
    const std::uint8_t* record = getRecord();
    // The offset is 0 both when the record has no outline and when its header did not decode
    // fully.
    if (header.outlineOffset == 0 || record == nullptr) return false;
    return decodePackedOutline(m_id, blockView(record + header.outlineOffset), shape);
}

geometry::CPGeometry* CPK3AdminUnitImpl::getGeometry() {
    if (geometry::CPPolygonGeometry* built = m_outline.get()) return built;
    data::SPDecodedShape shape;
    if (!decodeOutline(shape)) return nullptr;
    return m_outline.publish(polygonOf(shape));
}

HRESULT CPK3AdminUnitImpl::getOutlineCounts(int* pointCount, int* ringCount) {
    *pointCount = 0;
    *ringCount = 0;
    data::SPDecodedShape shape;
    // A missing outline is an error here, with both counts left at 0; the regular and compact
    // units answer S_OK for it.
    if (!decodeOutline(shape)) return E_FAIL;
    *pointCount = static_cast<int>(shape.points.size());
    *ringCount = static_cast<int>(shape.ringCounts.size());
    return S_OK;
}

HRESULT CPK3AdminUnitImpl::getOutline(CPPOINT* pointBuffer, int* ringBuffer, const CPPOINT** points, const int** rings,
                                      int* pointCount, int* ringCount) {
    *pointCount = 0;
    *ringCount = 0;
    *points = nullptr;
    *rings = nullptr;
    data::SPDecodedShape shape;
    // The buffers are tested first, so a call without them fails before anything is decoded.
    if (pointBuffer == nullptr || ringBuffer == nullptr || !decodeOutline(shape)) return E_FAIL;
    return copyOutline(shape, pointBuffer, ringBuffer, points, rings, pointCount, ringCount);
}

// As in the regular unit, S_OK with a null pointer stands for a unit without a parent.
HRESULT CPK3AdminUnitImpl::getParent(CPSmartPtr<CPObject>* out) {
    *out = nullptr;
    const data::IDObject_t id = getHeader().parent;
    if (id == data::kNullObjectId) return S_OK;
    return fetchParentUnit(id, out, registerCachedRegionOfId);
}

HRESULT CPK3AdminUnitImpl::getName(char16_t* text, unsigned maxLength) {
    if (text == nullptr || maxLength == 0) return E_FAIL;
    text[0] = 0;
    // The name offset survives a cut member list, because getHeader() keeps the leading fields, so
    // such a unit can still be named.
    data::CPKVDFCache::readObjectString(m_id, text, static_cast<int>(maxLength), getHeader().name);
    return text[0] != 0 ? S_OK : E_FAIL;
}

int CPK3AdminUnitImpl::getLevel() { return getHeader().level; }

int CPK3AdminUnitImpl::getKind() { return getHeader().kind; }

int CPK3AdminUnitImpl::getFlag() { return getHeader().flag; }

HRESULT CPK3AdminUnitImpl::getMembers(CPObjectList& out) {
    const SPK3AdminUnitHeader& header = getHeader();
    // The list gets its full size at once and is filled by index. After a failure it therefore
    // still has memberCount entries, unlike the regular unit's list, which holds only the members
    // fetched.
    out.setSize(header.memberCount);
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    const ByteView record = getRecordView();
    // No range check is needed in the loop: the count is nonzero only if the header decoded fully,
    // which includes the test that all references fit in the record.
    for (std::uint32_t i = 0; i < header.memberCount; ++i) {
        const data::IDObject_t id =
            storedReference(record, header.membersOffset + 3 * static_cast<std::size_t>(i), m_id);
        if (cache == nullptr) return E_FAIL;
        const HRESULT hr = cache->getObject(&id, &out[i]);
        // Anything but S_OK stops the loop, including other success codes, and is passed on
        // unchanged.
        if (hr != S_OK) return hr;
    }
    return S_OK;
}

}  // namespace features
