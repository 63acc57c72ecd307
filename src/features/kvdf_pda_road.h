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
#include "features/kvdf_road_base.h"

namespace features {

inline constexpr std::uint16_t kClassKVDFPDARoad = 640;

class CPKVDFPDARoadImplementation : public CPKVDFRoadBase<data::CPKVDFPDALineImplementation> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARoadImplementationClass, kClassKVDFPDARoad,
                                       CPKVDFPDARoadImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getRoadNames(CPObjectArray& list) override;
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
    int attributes() override;
    base::ByteView nameList();
    HRESULT houseNumbers(int side, char16_t* text, int maxLength) override;
};

}  // namespace features
