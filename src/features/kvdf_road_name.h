#pragma once

// A road name of the regular data-file family, read in place from its
// record: bytes 1-2 the relative offset of the component list (a 16-bit
// count, then 3-byte references of the street's aggregates), bytes 3-5 and
// 6-8 the string-table offsets of the name and of its second text, bytes
// 9-11 the reference of its administrative unit (0 for none), bytes 12-27
// the bounding box (signed 32-bit minimum x, minimum y, maximum x, maximum
// y) and byte 28 the 8-bit relative offset of the listed objects (a 16-bit
// count, then 3-byte references). The earlier revision holds every field
// one byte later.

#include "base/codec/byte_view.h"
#include "data/kvdf_regular_implementation.h"
#include "features/road.h"
#include "features/stored_feature.h"

namespace features {

inline constexpr std::uint16_t kClassKVDFRoadName = 329;

class CPKVDFRoadNameImplementation : public CPStoredFeature<data::CPKVDFComplexImplementation, CPRoadName> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFRoadNameImplementationClass, kClassKVDFRoadName,
                                       CPKVDFRoadNameImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    /// 145 the implementation part, then the name's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    /// A name has no geometry object.
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    /// The name's own text; E_FAIL when it is empty.
    HRESULT getName(char16_t* text, unsigned maxLength) override;
    int getComponentCount() override;
    base::CPSmartPtr<data::CPObject> getComponent(int index) override;
    int isRouteNumber() override { return 0; }
    HRESULT getSecondText(char16_t* text, unsigned maxLength) override;
    HRESULT getAdminUnit(base::CPSmartPtr<CPAdminUnitAlike>* out) override;
    HRESULT getListedObjects(CPObjectArray& list) override;

protected:
    /// The bytes from the record on; empty when the file cannot be mapped.
    base::ByteView getRecordBytes() override { return getRecordView(); }
    /// Reads a text of the data file's string table.
    virtual void readString(std::uint32_t offset, char16_t* text, int maxLength);
    /// Fetches an object by id.
    virtual HRESULT fetch(data::IDObject_t id, base::CPSmartPtr<data::CPObject>* out);
    /// Marks the region of a fetched unit as holding cached objects.
    virtual void keepRegion(data::IDObject_t id);
    /// Where the family keeps the 8-bit relative offset of the listed objects.
    virtual std::size_t listedObjectsField() const { return 28; }
    std::size_t field(std::size_t offset);

private:
    HRESULT readText(std::size_t offset, char16_t* text, unsigned maxLength);
    /// The reference at at, completed with the name's own file index; null
    /// when it lies outside the record or is 0.
    data::IDObject_t reference(base::ByteView bytes, std::size_t at);
};

inline constexpr std::uint16_t kClassKVDFPDARoadName = 642;

/// A road name of the compact data-file family: as the regular one up to
/// byte 11; from byte 12 the bounding box as two packed grid points (minimum
/// corner, then maximum) and at byte 22 the 8-bit relative offset of the
/// listed objects.
class CPKVDFPDARoadNameImplementation : public CPKVDFRoadNameImplementation {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARoadNameImplementationClass, kClassKVDFPDARoadName,
                                       CPKVDFPDARoadNameImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    /// 145 and 642 the implementation part, then the name's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;

protected:
    std::size_t listedObjectsField() const override { return 22; }
};

}  // namespace features
