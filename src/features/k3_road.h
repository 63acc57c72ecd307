#pragma once

// A road of a K3 record: byte 0 the byte lengths a and b (0 to 3, bits 0-1
// and 2-3) of the two house-number text offsets and the number r (bits 4-7)
// of object references; byte 1 the attribute byte (as in the regular
// family); from byte 2 the first side's text offset, the second side's, the
// r references (the road name first when there is one, then route numbers),
// then the packed line block. The earlier revision starts two bytes later.
// The header is decoded once, on first use, under the decoding lock.

#include "base/codec/byte_view.h"
#include "data/kvdf_compact_implementation.h"
#include "features/road.h"
#include "features/stored_line.h"

#include <atomic>

namespace features {

inline constexpr std::uint16_t kClassK3Road = 1296;

/// The decoded header of a K3 road record; offsets from the record's first field.
struct SPK3RoadHeader {
    std::uint32_t side1 = 0;
    std::uint32_t side2 = 0;
    int referenceCount = 0;
    std::size_t referencesAt = 0;
    std::size_t geometryAt = 0;
    /// Records that carry more behind their line (bridges and tunnels) give
    /// the line's byte length before it; what follows starts here, else 0.
    std::size_t afterGeometryAt = 0;
};

class CPK3RoadImpl : public CPStoredLine<data::CPK3LineImpl, CPRoad> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3RoadImplClass, kClassK3Road, CPK3RoadImpl);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    /// 145 the implementation part, then the road's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    geometry::CPGeometry* getGeometry() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    geometry::CPPolylineGeometry* getPolyline() override;

    int getSegmentType() override { return attributes() & 0x0F; }
    int isRoutable() override { return (attributes() >> 4) & 1; }
    int getAttributeBit5() override { return (attributes() >> 5) & 1; }
    int isPartOfDualCway() override { return (attributes() >> 6) & 1; }
    HRESULT getHouseNumbersSide1(char16_t* text, int maxLength) override;
    HRESULT getHouseNumbersSide2(char16_t* text, int maxLength) override;
    HRESULT getRoadNames(CPObjectArray& list) override;
    /// 1 when the record holds a reference.
    int hasName() override;
    /// The first reference when it is a street name: a failing fetch gives
    /// its own code, a route number E_FAIL.
    HRESULT getRoadName(base::CPSmartPtr<data::CPObject>* out) override;
    /// Empties the list and appends the references that are route numbers;
    /// the first failing fetch ends it with its code.
    HRESULT getRouteNumbers(CPObjectArray& list) override;

    /// The decoded header (decoding it first).
    const SPK3RoadHeader& getHeader();

protected:
    /// True for records whose line is preceded by its byte length.
    virtual bool hasGeometryLength() const { return false; }
    base::ByteView fields();
    const std::uint8_t* lineBlock() override;

private:
    int attributes();
    data::IDObject_t reference(int index);

    SPK3RoadHeader m_header;
    std::atomic<bool> m_decoded{false};
};

}  // namespace features
