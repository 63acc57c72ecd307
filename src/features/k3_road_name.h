#pragma once

// A road name of a K3 record: byte 0 the byte lengths (0 to 3, two bits
// each from bit 0) of the name's text offset, of the second text's offset,
// of the component count M and of the listed-object count D; bytes 1-3 the
// reference of the administrative unit (0 for none); then the two text
// offsets, M, M component references (the street's aggregates), D and D
// listed-object references. The earlier revision starts two bytes later.
// The header is decoded once, on first use, under the decoding lock.

#include "base/codec/byte_view.h"
#include "data/kvdf_compact_implementation.h"
#include "features/road.h"
#include "features/stored_feature.h"

#include <atomic>

namespace features {

inline constexpr std::uint16_t kClassK3RoadName = 1298;

/// The decoded header of a K3 road-name record; offsets from its first field.
struct SPK3RoadNameHeader {
    std::uint32_t name = 0;
    std::uint32_t secondText = 0;
    std::uint32_t componentCount = 0;
    std::size_t componentsAt = 0;
    std::uint32_t listedCount = 0;
    std::size_t listedAt = 0;
};

class CPK3RoadNameImpl : public CPStoredFeature<data::CPK3ComplexImpl, CPRoadName> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3RoadNameImplClass, kClassK3RoadName, CPK3RoadNameImpl);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    /// 145 and 1298 the implementation part, then the name's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    geometry::CPGeometry* getGeometry() override { return nullptr; }
    /// The rectangle of the name in its region's table.
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getName(char16_t* text, unsigned maxLength) override;
    int getComponentCount() override;
    base::CPSmartPtr<data::CPObject> getComponent(int index) override;
    int isRouteNumber() override { return 0; }
    HRESULT getSecondText(char16_t* text, unsigned maxLength) override;
    HRESULT getAdminUnit(base::CPSmartPtr<CPAdminUnitAlike>* out) override;
    HRESULT getListedObjects(CPObjectArray& list) override;

    /// The decoded header (decoding it first).
    const SPK3RoadNameHeader& getHeader();

private:
    base::ByteView fields();
    HRESULT readText(std::uint32_t offset, char16_t* text, unsigned maxLength);

    SPK3RoadNameHeader m_header;
    std::atomic<bool> m_decoded{false};
};

}  // namespace features
