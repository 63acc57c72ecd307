#pragma once

// POIs of the map data files. A data-file POI is a view on its record; the
// files cannot be written, so its first change makes a user copy (a POI of
// the writable user data) that starts with all its values, and from then on
// the data-file POI answers from the copy and hands every change to it.

#include "base/codec/byte_view.h"
#include "data/built_geometry.h"
#include "data/kvdf_object_implementation.h"
#include "features/feature_pool.h"
#include "features/poi.h"
#include "geometry/point_geometry.h"

#include <atomic>
#include <cstdint>

namespace features {

inline constexpr std::uint16_t kClassKVDFRegularPOI = 354;
inline constexpr std::uint16_t kClassUserPOI = 370;
inline constexpr std::uint16_t kClassKVDFPDAPOI = 645;
inline constexpr std::uint16_t kClassK3POI = 1328;
/// Implementation ids of the regular file family's spatial and point bases.
inline constexpr std::uint16_t kClassKVDFSpatialImplementation = 288;
inline constexpr std::uint16_t kClassKVDFPointImplementation = 289;

/// Entries of the optional-field blocks of a POI record.
enum EPOIReference : int { kPOIRefSettlement = 0, kPOIRefLinked = 1 };
enum EPOIText : int {
    kPOITextName = 0,
    kPOITextAlternateName = 1,
    kPOITextStreet = 2,
    kPOITextStreetNumber = 3,
    kPOITextPostcode = 4,
    kPOITextComment = 5,
};

/// Copies every value of one POI into another through its setters.
HRESULT copyPOIValues(CPPOI& from, CPPOI& to);

/// A POI of a regular map data file. Record: byte 0 the point layout's
/// byte, x and y as 32-bit signed at bytes 1 and 5, bytes 9-10 not read,
/// byte 11 an 8-bit self-relative offset to the reference block (entries:
/// settlement, linked object), byte 12 the text block (entries: name,
/// alternate name, street, street number, postcode, comment).
class CPKVDFRegularPOIImplementation : public data::CPKVDFObjectImplementation,
                                       public CPPOI,
                                       public CPFeaturePooled<CPKVDFRegularPOIImplementation> {
public:
    FEATURES_POOLED(CPKVDFRegularPOIImplementation);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFRegularPOIImplementationClass, kClassKVDFRegularPOI,
                                       CPKVDFRegularPOIImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getInterface(base::CPSmartPtr<data::CPObject>* out) override;
    bool isForwarder() override { return false; }

    std::uint16_t getFeatureCode() override;
    data::IDObject_t* getId(data::IDObject_t* out) override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    geometry::CPGeometry* getGeometry() override { return getPointGeometry(); }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPosition(geometry::CPPOINT* out) override;
    geometry::CPPointGeometry* getPointGeometry() override;

    HRESULT getLinkedObject(base::CPSmartPtr<data::CPObject>* out) override;
    HRESULT getName(char16_t* text, unsigned maxLength) override;
    data::IDObject_t* getSettlementId(data::IDObject_t* out) override;
    HRESULT getStreet(char16_t* text, unsigned maxLength) override;
    HRESULT getStreetNumber(char16_t* text, unsigned maxLength) override;
    HRESULT getPostcode(char16_t* text, unsigned maxLength) override;
    HRESULT getComment(char16_t* text, unsigned maxLength) override;

    HRESULT setFeatureCode(std::uint16_t code) override;
    HRESULT setGeometry(geometry::CPPointGeometry* geometry) override;
    HRESULT setName(const char16_t* text) override;
    HRESULT setSettlementId(data::IDObject_t id) override;
    HRESULT setStreet(const char16_t* text) override;
    HRESULT setStreetNumber(const char16_t* text) override;
    HRESULT setPostcode(const char16_t* text) override;
    HRESULT setComment(const char16_t* text) override;
    kernel::SPObjectRef* getRoadRef(kernel::SPObjectRef* out) override;
    HRESULT setRoadRef(const kernel::SPObjectRef& reference) override;
    int isFlagged() override;
    HRESULT setFlag() override;
    HRESULT clearFlag() override;

    /// The user copy, empty until the first change.
    const base::CPSmartPtr<data::CPObject>& getUserCopy() const { return m_userCopy; }

protected:
    /// The bytes from the record on, bounded by the mapping that holds it.
    virtual base::ByteView getRecordBytes();
    /// Where the layout keeps its blocks and its position.
    virtual std::size_t referenceBlockAt() const { return 11; }
    virtual std::size_t textBlockAt() const { return 12; }
    virtual HRESULT readPosition(geometry::CPPOINT& out);
    /// The string-table offset of text entry `entry` (EPOIText); 0 when absent.
    virtual std::uint32_t textOffset(int entry);
    /// The settlement the record names; the null id without one.
    virtual data::IDObject_t storedSettlement();

private:
    CPPOI* userCopy();
    HRESULT makeUserCopy();
    template <class Change>
    HRESULT change(Change&& apply);
    HRESULT readText(int entry, char16_t* text, unsigned maxLength);
    std::uint32_t reference(int entry);

    data::CPBuiltGeometry<geometry::CPPointGeometry> m_geometry;
    base::CPSmartPtr<data::CPObject> m_userCopy;
};

/// A POI of a compact map data file: its position is a packed grid point
/// at byte 1, the reference block offset is at byte 8, the text block at 9.
class CPKVDFPDAPOIImplementation : public CPKVDFRegularPOIImplementation,
                                   public CPFeaturePooled<CPKVDFPDAPOIImplementation> {
public:
    FEATURES_POOLED(CPKVDFPDAPOIImplementation);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDAPOIImplementationClass, kClassKVDFPDAPOI, CPKVDFPDAPOIImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

protected:
    std::size_t referenceBlockAt() const override { return 8; }
    std::size_t textBlockAt() const override { return 9; }
    HRESULT readPosition(geometry::CPPOINT& out) override;
};

/// The values of a compact-generation POI record: byte 0 the byte lengths
/// (0 to 3 each) of the name, street, street number and postcode offsets in
/// bit pairs from bit 0; byte 1 bits 0-1 the length of the comment offset,
/// bit 2 a settlement reference follows, bit 3 a second one, bit 4 a third;
/// then the five text offsets, then the 3-byte references present.
struct SPK3POIRecord {
    std::uint32_t name = 0;
    std::uint32_t street = 0;
    std::uint32_t streetNumber = 0;
    std::uint32_t postcode = 0;
    std::uint32_t comment = 0;
    data::IDObject_t settlement = data::kNullObjectId;
    data::IDObject_t second = data::kNullObjectId;

    /// kErrPastEnd when the record ends inside a field; the fields read so
    /// far are kept.
    HRESULT decode(base::ByteView record, std::uint8_t fileIndex);
};

/// A POI of a compact-generation record (SPK3POIRecord). The position is
/// not stored: it is the first corner of the object's rectangle in its
/// region. The record is decoded once, on first use, under the decoding
/// lock; a K3 POI has no linked object and its road reference is null.
class CPK3POIImpl : public CPKVDFRegularPOIImplementation, public CPFeaturePooled<CPK3POIImpl> {
public:
    FEATURES_POOLED(CPK3POIImpl);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3POIImplClass, kClassK3POI, CPK3POIImpl);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    HRESULT getLinkedObject(base::CPSmartPtr<data::CPObject>* out) override;

    /// The decoded values (decoding them first).
    const SPK3POIRecord& getDecoded();

protected:
    HRESULT readPosition(geometry::CPPOINT& out) override;
    std::uint32_t textOffset(int entry) override;
    data::IDObject_t storedSettlement() override;

private:
    SPK3POIRecord m_values;
    std::atomic<bool> m_decoded{false};
};

/// Registers the POI classes of the data files and of the user data, and
/// the multi-POI and administrative unit classes, with the object cache.
HRESULT registerPOIClasses();

}  // namespace features
