#pragma once

// A road of the compact data-file family, read in place from its record:
// byte 1 the relative offset of the packed line block, byte 3 the attribute
// byte (as in the regular family), bytes 4-5 the relative offset of the name
// list (a count byte, then 3-byte references: normally the road name first,
// then route numbers) and byte 6 the 8-bit relative offset of the optional
// text list, whose entries 0 and 1 are the house-number texts of the two
// sides. The earlier revision holds every field one byte later.

#include "base/codec/byte_view.h"
#include "data/kvdf_compact_implementation.h"
#include "features/road.h"

namespace features {

inline constexpr std::uint16_t kClassKVDFPDARoad = 640;

class CPKVDFPDARoadImplementation : public data::CPKVDFPDALineImplementation, public CPRoad {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARoadImplementationClass, kClassKVDFPDARoad,
                                       CPKVDFPDARoadImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getInterface(base::CPSmartPtr<data::CPObject>* out) override;
    bool isForwarder() override { return false; }

    std::uint16_t getFeatureCode() override;
    data::IDObject_t* getId(data::IDObject_t* out) override;
    /// 145 the implementation part, then the road's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    geometry::CPGeometry* getGeometry() override { return CPKVDFPDALineImplementation::getGeometry(); }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return CPKVDFPDALineImplementation::getBounds(min, max);
    }
    geometry::CPPolylineGeometry* getPolyline() override;
    HRESULT getPointCount(int* count) override;
    HRESULT copyPoints(geometry::CPPOINT* buffer, int* count, bool reverse) override;
    HRESULT getPoints(geometry::CPPOINT* buffer, const geometry::CPPOINT** points, int* count) override;

    int getSegmentType() override { return attributes() & 0x0F; }
    int isRoutable() override { return (attributes() >> 4) & 1; }
    int getAttributeBit5() override { return (attributes() >> 5) & 1; }
    int isPartOfDualCway() override { return (attributes() >> 6) & 1; }
    HRESULT getHouseNumbersSide1(char16_t* text, int maxLength) override;
    HRESULT getHouseNumbersSide2(char16_t* text, int maxLength) override;
    HRESULT getRoadNames(CPObjectArray& list) override;
    HRESULT getAdminUnit(base::CPSmartPtr<CPAdminUnitAlike>* out) override;
    /// 1 when the record has a name list.
    int hasName() override;
    /// The list's first entry when it is a street name; null and E_FAIL otherwise.
    HRESULT getRoadName(base::CPSmartPtr<data::CPObject>* out) override;
    /// Appends the list's entries in stored order, the first only when it
    /// is a route number and the others whenever they can be fetched.
    HRESULT getRouteNumbers(CPObjectArray& list) override;

private:
    /// The record from the first field the road reads on.
    base::ByteView fields();
    int attributes();
    base::ByteView nameList();
    HRESULT houseNumbers(int side, char16_t* text, int maxLength);
};

}  // namespace features
