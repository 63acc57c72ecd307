#pragma once

// Address points and address point names of the compact data-file family
// and of K3 records.
//
// Compact address point record: bytes 1-5 the packed grid point, 6-8 the
// road's reference, 9-11 the string-table offset of the house number, byte
// 12 the mask of the optional texts (bit 0 extra text, bit 1 street text),
// then the 24-bit offsets of the texts whose bit is set, in bit order. The
// earlier revision holds every field one byte later.
//
// K3 address point record: byte 0 the byte lengths (0 to 3, two bits each
// from bit 0) of the house-number, extra-text and street-text offsets,
// bytes 1-3 the road's reference, then the three offsets. The position is
// the first corner of the object's rectangle in its region. K3 address point
// name record: bytes 0-2 not read, then the name's text offset and the point
// count as base-128 numbers, then the points' 3-byte references. Both K3
// records start two bytes later in the earlier revision and are decoded
// once, on first use, under the decoding lock.

#include "base/codec/byte_view.h"
#include "data/kvdf_compact_implementation.h"
#include "features/address_point.h"
#include "features/stored_feature.h"

#include <atomic>

namespace features {

inline constexpr std::uint16_t kClassKVDFPDAAddressPoint = 646;
inline constexpr std::uint16_t kClassK3AddressPoint = 1312;
inline constexpr std::uint16_t kClassK3AddressPointName = 1313;

inline constexpr SPAddressPointLayout kCompactAddressPointLayout{6, 9, 12, data::kClassKVDFPDAPointImplementation,
                                                                 kClassKVDFPDAAddressPoint};

class CPKVDFPDAAddressPointImplementation
    : public CPKVDFAddressPointFamily<data::CPKVDFPDAPointImplementation, kCompactAddressPointLayout> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDAAddressPointImplementationClass, kClassKVDFPDAAddressPoint,
                                       CPKVDFPDAAddressPointImplementation);
    const data::CPObjectImplementationClass* getImplementationClass() override;
};

/// The decoded values of a K3 address point record.
struct SPK3AddressPointRecord {
    data::IDObject_t road = data::kNullObjectId;
    std::uint32_t houseNumber = 0;
    std::uint32_t extraText = 0;
    std::uint32_t street = 0;
};

class CPK3AddressPointImpl : public CPStoredFeature<data::CPK3PointImpl, CPAddressPoint> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3AddressPointImplClass, kClassK3AddressPoint, CPK3AddressPointImpl);
    const data::CPObjectImplementationClass* getImplementationClass() override;
    /// 144, 145 and 1312 the implementation part, then the point's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    geometry::CPGeometry* getGeometry() override { return CPK3PointImpl::getGeometry(nullptr); }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return CPK3PointImpl::getBounds(min, max);
    }
    HRESULT getPosition(geometry::CPPOINT* out) override { return getPoint(nullptr, &out->x, &out->y); }
    geometry::CPPointGeometry* getPointGeometry() override;

    HRESULT getHouseNumber(char16_t* text, int size) override;
    HRESULT getExtraText(char16_t* text, int size) override;
    /// The stored street text when its offset is set, else the text of the road's name.
    HRESULT getStreetName(char16_t* text, int size) override;
    HRESULT getStoredStreetName(char16_t* text, int size) override;
    data::IDObject_t getRoadId() override { return getDecoded().road; }

    const SPK3AddressPointRecord& getDecoded();

private:
    HRESULT readText(std::uint32_t offset, char16_t* text, int size);

    SPK3AddressPointRecord m_values;
    std::atomic<bool> m_decoded{false};
};

/// The decoded values of a K3 address point name record; offsets from the record start.
struct SPK3AddressPointNameRecord {
    std::uint32_t name = 0;
    std::uint32_t count = 0;
    std::size_t referencesAt = 0;
};

class CPK3AddressPointNameImpl : public CPStoredFeature<data::CPKVDFObjectImplementation, CPAddressPointName> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3AddressPointNameImplClass, kClassK3AddressPointName,
                                       CPK3AddressPointNameImpl);
    const data::CPObjectImplementationClass* getImplementationClass() override;
    /// 145 and 1313 the implementation part, then the name's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    HRESULT getText(char16_t* text, int size) override;
    /// Stops at the first fetch that does not answer S_OK, with its code.
    HRESULT getAddressPoints(CPObjectArray& points) override;

    const SPK3AddressPointNameRecord& getDecoded();

private:
    SPK3AddressPointNameRecord m_values;
    std::atomic<bool> m_decoded{false};
};

}  // namespace features
