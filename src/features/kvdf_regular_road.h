#pragma once

// A road of the regular data-file family, read in place from its record:
// byte 1 the relative offset of the line block, byte 3 the attribute byte
// (bits 0-3 segment type, 4 routable, 5 a flag of the writer, 6 one
// carriageway of a dual carriageway), bytes 4-6 the reference of the road's
// name, bytes 7-8 the relative offset of the route-number list (a count
// byte, then 3-byte references) and byte 9 the 8-bit relative offset of the
// optional text list, whose entries 0 and 1 are the house-number texts of
// the two sides.

#include "base/codec/byte_view.h"
#include "data/kvdf_regular_implementation.h"
#include "features/kvdf_road_base.h"

namespace features {

inline constexpr std::uint16_t kClassKVDFRegularRoad = 327;

class CPKVDFRegularRoadImplementation : public CPKVDFRoadBase<data::CPKVDFLineImplementation> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFRegularRoadImplementationClass, kClassKVDFRegularRoad,
                                       CPKVDFRegularRoadImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getRoadNames(CPObjectArray& list) override;
    int hasName() override;
    /// Fetches the name reference; E_FAIL, out unchanged, when nothing answers.
    HRESULT getRoadName(base::CPSmartPtr<data::CPObject>* out) override;
    /// Appends the numbers that can be fetched (the first only when it is a
    /// route number) and sorts the whole list into route-number order.
    HRESULT getRouteNumbers(CPObjectArray& list) override;

protected:
    /// The bytes from the record on (from its second byte on in the earlier
    /// revision, whose fields lie one byte later; byte 0 is not read here);
    /// empty when the file cannot be mapped.
    virtual base::ByteView getRecordBytes();
    /// Reads a text of the data file's string table.
    virtual void readString(std::uint32_t offset, char16_t* text, int maxLength);
    /// Fetches an object by id.
    virtual HRESULT fetch(data::IDObject_t id, base::CPSmartPtr<data::CPObject>* out);

private:
    int attributes() override;
    HRESULT houseNumbers(int side, char16_t* text, int maxLength) override;
};

/// The three-way order of route numbers of this family: E first, then A,
/// then S, then plain numbers, each by the number after the letter.
int compareRegularRouteNumbers(const char16_t* a, const char16_t* b);

/// Registers the road, routing-level road, road-name and address-point
/// classes of every storage family with the object cache, and those of the
/// objects around the roads.
HRESULT registerRoadClasses();

/// The road-name reference of a stored road of the regular family, read in place without making the road (the null
/// id when it has none); false when that cannot be done and the road must be fetched to be asked.
bool peekRoadNameOfRoad(data::IDObject_t road, data::IDObject_t* name);

}  // namespace features
