#pragma once

// Route numbers: the numbers of numbered roads (A1, S8, 12, E77), stored as
// objects of their own that answer the road-name interface with
// `isRouteNumber` 1. Their components chain the numbered roads.

#include "base/codec/byte_view.h"
#include "base/containers/array.h"
#include "base/containers/ids.h"
#include "data/kvdf_compact_implementation.h"
#include "data/kvdf_object_implementation.h"
#include "data/kvdf_regular_implementation.h"
#include "features/road.h"
#include "features/stored_feature.h"

#include <atomic>
#include <cstdint>

namespace features {

inline constexpr std::uint16_t kClassKVDFPDARouteNumber = 643;
inline constexpr std::uint16_t kClassK3RouteNumber = 1299;

/// A route number of a compact map data file: bytes 1-2 the self-relative
/// offset of the component list (a 16-bit count, then 3-byte references),
/// bytes 3-5 and 6-8 the string-table offsets of the number and of its
/// second text, bytes 12-21 the bounding box as two packed grid points. The
/// earlier revision holds every field one byte later.
class CPKVDFPDARouteNumberImplementation : public CPStoredFeature<data::CPKVDFComplexImplementation, CPRoadName> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARouteNumberImplementationClass, kClassKVDFPDARouteNumber,
                                       CPKVDFPDARouteNumberImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    /// 145 and 643 the implementation part, then the road name's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    geometry::CPGeometry* getGeometry() override { return nullptr; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    /// The number's text; E_FAIL when it is empty.
    HRESULT getName(char16_t* text, unsigned maxLength) override;
    HRESULT getSecondText(char16_t* text, unsigned maxLength) override;
    int getComponentCount() override;
    base::CPSmartPtr<data::CPObject> getComponent(int index) override;
    int isRouteNumber() override { return 1; }
    /// A compact route number names no unit: null and E_FAIL.
    HRESULT getAdminUnit(base::CPSmartPtr<CPAdminUnitAlike>* out) override;
    /// Nothing is listed: S_OK.
    HRESULT getListedObjects(CPObjectArray&) override { return base::S_OK; }

private:
    base::ByteView field(std::size_t offset);
};

/// The decoded header of a K3 route number: byte 0 says whether a unit
/// reference follows (bit 0) and gives the byte lengths of the number's
/// text offset (bits 1-2), of the second text's (3-4) and of the component
/// count (5-6); then the unit reference, the three values, least
/// significant byte first, and the component references.
struct SPK3RouteNumberHeader {
    data::IDObject_t unit = data::kNullObjectId;
    std::uint32_t name = 0;
    std::uint32_t second = 0;
    std::uint32_t componentCount = 0;
    std::uint32_t componentsAt = 0;

    /// `start` is where the header byte lies. A record cut short inside the
    /// header or the references reads as one without components.
    void decode(base::ByteView record, std::size_t start, std::uint8_t fileIndex);
};

class CPK3RouteNumberImpl : public CPStoredFeature<data::CPK3ComplexImpl, CPRoadName> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3RouteNumberImplClass, kClassK3RouteNumber, CPK3RouteNumberImpl);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    /// 145 and 1299 the implementation part, then the road name's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    geometry::CPGeometry* getGeometry() override { return nullptr; }
    /// From the region's object table.
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getName(char16_t* text, unsigned maxLength) override;
    HRESULT getSecondText(char16_t* text, unsigned maxLength) override;
    int getComponentCount() override;
    base::CPSmartPtr<data::CPObject> getComponent(int index) override;
    int isRouteNumber() override { return 1; }
    /// The unit the record names: null and E_FAIL without one, or when it
    /// cannot be fetched or is no unit.
    HRESULT getAdminUnit(base::CPSmartPtr<CPAdminUnitAlike>* out) override;
    HRESULT getListedObjects(CPObjectArray&) override { return base::S_OK; }

    /// The decoded header (decoding it first, once, under the decoding lock).
    const SPK3RouteNumberHeader& getHeader();

private:
    SPK3RouteNumberHeader m_header;
    std::atomic<bool> m_decoded{false};
};

/// Sorts text references of route numbers in place: motorways (A) first,
/// then expressways (S), then plain numbers and other letters, then
/// European routes (E), each by ascending number; references without a
/// text or whose text reads as number 0 go last. Always S_OK.
HRESULT sortRouteNumberTexts(base::CPArray<base::SPTextId>& texts);

}  // namespace features
