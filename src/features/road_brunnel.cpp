/*
 * Turns the bridge and tunnel pieces stored with a road into a list of kind and polyline pairs,
 * for regular, compact and K3 records. In each family getParts decodes the list on its first call,
 * keeps it in the object and afterwards hands out a pointer to that same list. Regular and compact
 * records share one walk over a table of offsets and differ in how a part's line becomes points,
 * while K3 parts lie end to end and must be stepped through in order. The regular family also has
 * its own reading of the road name and route numbers.
 */
#include "features/road_brunnel.h"

#include "data/kvdf_cache.h"
#include "data/kvdf_layout.h"
#include "data/packed_coords.h"
#include "features/object_fetch.h"
#include "features/record_decoders.h"

#include <algorithm>
#include <cstring>

namespace features {

using base::ByteView;
using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;
using data::CPObject;
using geometry::CPPOINT;

// A brunnel's interface descends from the road's, so a kind test for a road accepts it too. The
// regular implementation descends from the general object implementation, the other two from their
// family's line implementation.
DATA_DEFINE_INTERFACE_CLASS(CPRoadBrunnel, CPRoadBrunnelClass, CPRoad::CPRoadClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFRoadBrunnelImplementation, CPKVDFRoadBrunnelImplementationClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARoadBrunnelImplementation, CPKVDFPDARoadBrunnelImplementationClass,
                                          data::CPKVDFPDALineImplementation::CPKVDFPDALineImplementationClass)
DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(CPK3RoadBrunnelImpl, CPK3RoadBrunnelImplClass,
                                          data::CPK3LineImpl::CPK3LineImplClass)

namespace {

constexpr std::size_t kRegularPartsField = 10;
constexpr std::size_t kCompactPartsField = 7;
// Used as it stands, whereas the two parts fields above are first adjusted to the record's
// revision.
constexpr std::size_t kRouteNumberListField = 7;
constexpr int kKindMask = 0x07;
// A part's line block: four extreme-point indexes, the count at 8, the points from 10.
constexpr std::size_t kPartPointCountField = 1 + 8;
// The leading 1 in both offsets is the kind byte, so the count is at byte 9 of a part and the
// points start at byte 11.
constexpr std::size_t kPartPointsField = 1 + 10;

/// The parts list of a record and each part's bytes, handed to `build`.
template <class Build>
void buildParts(ByteView record, std::size_t field, CPBrunnelParts& parts, Build&& build) {
    const ByteView list = SPRelPtr16::get(record, field);
    // A missing list reads as a count of 0 and leaves the parts empty.
    const std::uint16_t count = list.read<std::uint16_t>(0).value_or(0);
    parts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!list.has(2 + 2 * i, 2)) break;  // the list runs past the record
        // The offset counts from its own position, not from the record start; for part 2 it is
        // stored at byte 6 of the list.
        const ByteView part = SPRelPtr16::get(list, 2 + 2 * i);
        const auto kindByte = part.read<std::uint8_t>(0);
        if (!kindByte) continue;
        auto polyline = std::make_unique<geometry::CPPolylineGeometry>();
        // A part that cannot be built leaves no gap, so an index into the result can be lower than
        // the part's stored index.
        if (!build(part, *polyline)) continue;
        parts.push_back(SPBrunnelPart{*kindByte & kKindMask, std::move(polyline)});
    }
}

/// An owned polyline of decoded points.
void setDecoded(geometry::CPPolylineGeometry& polyline, const data::SPDecodedShape& shape) {
    auto* points = new CPPOINT[std::max<std::size_t>(shape.points.size(), 1)];
    std::copy(shape.points.begin(), shape.points.end(), points);
    polyline.setPoints(static_cast<std::uint32_t>(shape.points.size()), points, 0);
}

}  // namespace

CPRoadBrunnel* asRoadBrunnel(CPObject* object) {
    // The descriptor decides first. The cast must be dynamic because CPRoadBrunnel does not derive
    // from CPObject, so there is no static way across.
    if (object == nullptr || object->getClass() == nullptr ||
        !object->getClass()->isKindOf(&CPRoadBrunnel::CPRoadBrunnelClass::instance())) {
        return nullptr;
    }
    return dynamic_cast<CPRoadBrunnel*>(object);
}

// Regular records.

const data::CPObjectImplementationClass* CPKVDFRoadBrunnelImplementation::getImplementationClass() {
    return &CPKVDFRoadBrunnelImplementationClass::instance();
}

const data::CPObjectClass* CPKVDFRoadBrunnelImplementation::getClass() {
    return &CPRoadBrunnel::CPRoadBrunnelClass::instance();
}

HRESULT CPKVDFRoadBrunnelImplementation::getRoadName(CPSmartPtr<CPObject>* out) {
    const HRESULT hr = CPKVDFRegularRoadImplementation::getRoadName(out);
    if (base::succeeded(hr) && *out) {
        data::IDObject_t id = data::kNullObjectId;
        (*out)->getId(&id);
        // Done on every successful call that yields a name; the result handed back stays that of
        // the road's own lookup.
        registerCachedRegionOfId(id);
    }
    return hr;
}

HRESULT CPKVDFRoadBrunnelImplementation::getRouteNumbers(CPObjectArray& list) {
    // Read where the road family reads it.
    const ByteView numbers = SPRelPtr16::get(getRecordBytes(), kRouteNumberListField);
    if (numbers.empty()) return S_OK;
    const int count = numbers.read<std::uint8_t>(0).value_or(0);
    // Stored references carry no file index, so they are completed with that of the brunnel's own
    // file.
    const auto fileIndex = static_cast<unsigned char>(data::fileIndexOf(m_id));
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* reference = numbers.at(1 + kReferenceSize * static_cast<std::size_t>(i), kReferenceSize);
        if (reference == nullptr) break;
        CPSmartPtr<CPObject> number;
        if (base::failed(fetch(data::unpackObjectId(reference, fileIndex), &number)) || !number) continue;
        // Only the first stored entry has to prove that it is a route number; later ones are added
        // as fetched. An entry that cannot be fetched is skipped without ending the list.
        if (i == 0) {
            CPRoadName* name = asRoadName(number.get());
            if (name == nullptr || name->isRouteNumber() == 0) continue;
        }
        list.add(number);
    }
    return S_OK;
}

HRESULT CPKVDFRoadBrunnelImplementation::getParts(const CPBrunnelParts** out) {
    if (!m_built) {
        buildParts(getRecordBytes(), data::recordField(m_id, kRegularPartsField), m_parts,
                   [](ByteView part, geometry::CPPolylineGeometry& polyline) {
                       const auto count = part.read<std::uint16_t>(kPartPointCountField);
                       // Eight bytes per point: a count of 3 needs bytes 11 to 34 of the part. A
                       // part too short for its count is dropped whole.
                       const auto points = count ? part.sub(kPartPointsField, 8u * *count) : std::nullopt;
                       if (!points) return false;
                       // Copies, so that the part outlives a new mapping of the file.
                       auto* copy = new CPPOINT[std::max<std::size_t>(*count, 1)];
                       // A raw copy, which relies on CPPOINT having the same 8-byte layout as the
                       // stored point.
                       if (*count > 0) std::memcpy(copy, points->data(), points->size());
                       polyline.setPoints(*count, copy, 0);
                       return true;
                   });
        // Set even when no part was found, so an empty result is not read again.
        m_built = true;
    }
    *out = &m_parts;
    return S_OK;
}

// Compact records.

const data::CPObjectImplementationClass* CPKVDFPDARoadBrunnelImplementation::getImplementationClass() {
    return &CPKVDFPDARoadBrunnelImplementationClass::instance();
}

const data::CPObjectClass* CPKVDFPDARoadBrunnelImplementation::getClass() {
    return &CPRoadBrunnel::CPRoadBrunnelClass::instance();
}

HRESULT CPKVDFPDARoadBrunnelImplementation::getParts(const CPBrunnelParts** out) {
    if (!m_built) {
        data::CPRECT rect;
        int widthX = 0, widthY = 0;
        const bool placed = data::objectRectOf(m_id, &rect, &widthX, &widthY);
        // Shifts the whole view by the revision's extra byte, if there is one: when field 1 lies
        // at 2, the view starts at 1 and field 7 is read from byte 8. Self-relative offsets are
        // unaffected by the shift.
        const ByteView record = getRecordView().from(data::recordField(m_id, 1) - 1).value_or(ByteView());
        buildParts(record, kCompactPartsField, m_parts, [&](ByteView part, geometry::CPPolylineGeometry& polyline) {
            data::SPDecodedShape shape;
            // Packed points need the brunnel's rectangle and widths; without them every part is
            // rejected and the list stays empty.
            if (!placed || !data::decodePackedLine(part.from(1).value_or(ByteView()), rect, widthX, widthY, shape)) {
                return false;
            }
            setDecoded(polyline, shape);
            return true;
        });
        m_built = true;
    }
    *out = &m_parts;
    return S_OK;
}

// K3 records.

const data::CPObjectImplementationClass* CPK3RoadBrunnelImpl::getImplementationClass() {
    return &CPK3RoadBrunnelImplClass::instance();
}

const data::CPObjectClass* CPK3RoadBrunnelImpl::getClass() { return &CPRoadBrunnel::CPRoadBrunnelClass::instance(); }

HRESULT CPK3RoadBrunnelImpl::getParts(const CPBrunnelParts** out) {
    if (!m_built) {
        const std::size_t at = getHeader().afterGeometryAt;
        const ByteView list = at != 0 ? fields().from(at).value_or(ByteView()) : ByteView();
        data::CPRECT rect;
        int widthX = 0, widthY = 0;
        std::uint32_t count = 0;
        // The bytes taken by the count are also the position of the first part; 0 means that no
        // count could be read.
        std::size_t next = static_cast<std::size_t>(readVarUInt(list, count));
        if (next != 0 && data::objectRectOf(m_id, &rect, &widthX, &widthY)) {
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto kind = list.read<std::uint8_t>(next);
                std::uint32_t length = 0;
                const int used = readVarUInt(list.from(next + 1).value_or(ByteView()), length);
                const auto line = list.sub(next + 1 + static_cast<std::size_t>(used), length);
                if (!kind || used == 0 || !line) break;  // the list runs past the record
                data::SPDecodedShape shape;
                if (data::decodePackedLine(*line, rect, widthX, widthY, shape)) {
                    auto polyline = std::make_unique<geometry::CPPolylineGeometry>();
                    setDecoded(*polyline, shape);
                    m_parts.push_back(SPBrunnelPart{*kind & kKindMask, std::move(polyline)});
                }
                // Also reached when the line did not decode, so that the next part is still found.
                // With a one-byte count, a part at 1 whose one-byte length says 20 has its line at
                // 3 to 22, and the next part starts at 23.
                next += 1 + static_cast<std::size_t>(used) + length;
            }
        }
        m_built = true;
    }
    *out = &m_parts;
    return S_OK;
}

}  // namespace features
