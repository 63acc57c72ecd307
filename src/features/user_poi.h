#pragma once

// A POI of the writable user data: made by the user, or the user copy of a
// map-data POI that the user changed. It keeps every value itself. A user
// copy also keeps the values it started with, so that a copy changed back
// to the map data's values can be dropped when the user data is closed.

#include "base/text/cp_string.h"
#include "data/rw_cache.h"
#include "features/feature_pool.h"
#include "features/poi.h"
#include "geometry/point_geometry.h"

#include <cstdint>

namespace features {

/// Bit 15 of a user POI's feature code is its flag.
inline constexpr std::uint16_t kUserPOIFlagBit = 0x8000;

class CPRWRegularPOIImplementation : public data::CPRWObjectImplementation,
                                     public CPPOI,
                                     public CPFeaturePooled<CPRWRegularPOIImplementation> {
public:
    FEATURES_POOLED(CPRWRegularPOIImplementation);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPRWRegularPOIImplementationClass, 370, CPRWRegularPOIImplementation);
    CPRWRegularPOIImplementation() = default;
    ~CPRWRegularPOIImplementation() override;

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT getInterface(base::CPSmartPtr<data::CPObject>* out) override;
    /// The journal line of the class and of the POI: class id, region, slot,
    /// feature code, x, y and the six texts, each field ended by a tab.
    [[nodiscard]] HRESULT writeClassText(base::CPDiskFile& file) override;
    [[nodiscard]] HRESULT writeText(base::CPDiskFile& file) override;
    /// True for a user copy whose values are those it started with.
    bool isDroppedAtShutdown() override { return isSameAsSnapshot(); }
    bool isSameAsSnapshot();

    std::uint16_t getClassId() const override { return 370; }
    /// The id and feature code, the reference system and the point, the
    /// texts, then the road and the settlement with the identifier of the
    /// data file that holds each. References into data files other than the
    /// ones attached now are dropped when reading.
    HRESULT serialize(base::CPArchive& archive) override;

    std::uint16_t getFeatureCode() override { return m_nType; }
    data::IDObject_t* getId(data::IDObject_t* out) override {
        *out = m_id;
        return out;
    }
    using data::CPRWObjectImplementation::getId;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    geometry::CPGeometry* getGeometry() override { return m_geometry; }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPosition(geometry::CPPOINT* out) override;
    geometry::CPPointGeometry* getPointGeometry() override { return m_geometry; }

    HRESULT getName(char16_t* text, unsigned maxLength) override;
    data::IDObject_t* getSettlementId(data::IDObject_t* out) override {
        *out = m_settlement;
        return out;
    }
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
    kernel::SPObjectRef* getRoadRef(kernel::SPObjectRef* out) override {
        *out = m_road;
        return out;
    }
    HRESULT setRoadRef(const kernel::SPObjectRef& reference) override;
    int isFlagged() override { return (m_nType & kUserPOIFlagBit) != 0; }
    HRESULT setFlag() override;
    HRESULT clearFlag() override;

    /// Takes the values of another POI (not its feature code, flag or road
    /// reference); a copy of a map-data POI also keeps them as its snapshot.
    HRESULT copyFrom(CPPOI& source);
    const base::CPString& getAlternateName() const { return m_alternateName; }
    void setAlternateName(const char16_t* text) { m_alternateName = text; }

private:
    [[nodiscard]] HRESULT storeText(base::CPString& field, const char16_t* text);
    void changeFeatureCode(std::uint16_t code);

    geometry::CPPointGeometry* m_geometry = nullptr;
    std::int32_t m_x = 0;
    std::int32_t m_y = 0;
    base::CPString m_name;
    base::CPString m_alternateName;
    kernel::SPObjectRef m_road;
    data::IDObject_t m_settlement = data::kNullObjectId;
    base::CPString m_street;
    base::CPString m_streetNumber;
    base::CPString m_postcode;
    base::CPString m_comment;
    CPRWRegularPOIImplementation* m_snapshot = nullptr;
};

}  // namespace features
