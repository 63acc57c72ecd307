#pragma once

// House-number points: a position with a house number, an optional street
// text and an optional extra text, tied to the road it belongs to; and the
// names that group such points. Points of the regular data-file family are
// read in place; those that the house-number search of a street places at
// run time live in the memory cache.
//
// Regular address point record: bytes 1-8 the position, 9-11 the road's
// reference, 12-14 the string-table offset of the house number, byte 15 the
// mask of the optional texts (bit 0 extra text, bit 1 street text), then the
// 24-bit offsets of the texts whose bit is set, in bit order. Regular
// address point name record: bytes 1-2 the relative offset of the point
// list (a 16-bit count, then 3-byte references), bytes 3-5 the name's text
// offset. The earlier revision holds every field one byte later.

#include "base/codec/byte_view.h"
#include "base/text/cp_string.h"
#include "data/kvdf_regular_implementation.h"
#include "data/memory_object_implementation.h"
#include "features/road.h"
#include "features/road_info.h"
#include "features/stored_feature.h"

#include <vector>

namespace features {

inline constexpr std::uint16_t kClassAddressPoint = 371;
inline constexpr std::uint16_t kClassKVDFAddressPoint = 372;
inline constexpr std::uint16_t kClassAddressPointName = 373;
inline constexpr std::uint16_t kClassKVDFAddressPointName = 374;
inline constexpr std::uint16_t kClassMemoryAddressPoint = 376;
/// Feature code of the points that the house-number search places.
inline constexpr std::uint16_t kFeatureCodePlacedAddressPoint = 14900;

/// What the road binding of an address point placed without a road answers.
inline constexpr base::HRESULT kErrAddressPointWithoutRoad = base::resultCode(0xC0042801u);

class CPAddressPoint : public data::CPPoint, public IPRoadInfo, public IPWholeRoadInfo {
public:
    DATA_INTERFACE_CLASS(CPAddressPointClass, kClassAddressPoint);
    const data::CPObjectClass* getClass() override;
    /// The spatial answers (292, 293), then 341 the road-info part and 371
    /// the address point.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    /// Street, house number and the extra text in brackets; absent parts
    /// drop out with their blank. The device puts the settlement of the
    /// point's road in front. Always S_OK.
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override;
    /// Street and house number, then the extra text on a line of its own;
    /// on the device after a line with the settlement.
    HRESULT getDescription(char16_t* text, unsigned maxLength) override;

    virtual HRESULT getHouseNumber(char16_t* text, int size) = 0;
    virtual HRESULT getExtraText(char16_t* text, int size) = 0;
    /// The stored street text, else the text of the road's name.
    virtual HRESULT getStreetName(char16_t* text, int size) = 0;
    virtual HRESULT getStoredStreetName(char16_t* text, int size) = 0;
    virtual data::IDObject_t getRoadId() = 0;
    virtual void getSelf(base::CPSmartPtr<CPAddressPoint>* out) { *out = this; }
    /// Address points are not bound to roads here: E_FAIL.
    virtual HRESULT getNearestRoadFrom(const geometry::CPPOINT*, void*, geometry::CPPOINT*, geometry::CPPOINT*) {
        return base::E_FAIL;
    }
    virtual HRESULT getNearestRoad(base::CPSmartPtr<CPRoad>* out);
    /// The feature code of the settlement of the point's road; 0 when the
    /// road cannot be had.
    virtual std::uint16_t getSettlementFeatureCode();

    HRESULT getNearestRoadElementFrom(const base::SPDPoint*, CPFCRoadEl*, base::SPDPoint*, base::SPDPoint*) override {
        return base::E_FAIL;
    }
    HRESULT getNearestRoadElement(CPFCRoadEl*) override { return base::E_FAIL; }
    /// Whole roads: with a road reference, that road, the point of its line
    /// nearest to the address point and the address point's position (the
    /// given point is not used); without one, the road nearest to the given
    /// point, the search's point on it and the address point's position.
    HRESULT getNearestRoadElementFrom(const geometry::SPFPoint* from, base::CPSmartPtr<CPRoad>* road,
                                      geometry::SPFPoint* onRoad, geometry::SPFPoint* reference) override;
    /// Whole roads: the referenced road, else the road nearest to the point.
    HRESULT getNearestRoadElement(base::CPSmartPtr<CPRoad>* road) override;

protected:
    /// Whether a point without a road reference is bound to the road nearest
    /// to it; the points that the house-number search places are not.
    virtual bool bindsToNearestRoad() { return true; }
    /// The road the point binds to in the program's flavour.
    HRESULT boundRoad(base::CPSmartPtr<CPRoad>* road);
    /// Writes the point's settlement (with its parent settlement in
    /// brackets) as the device shows it in front of the address.
    void writePlace(char16_t* text, unsigned maxLength);
    /// The text of the name of the road with the id: the fetch's or the
    /// road's failure, else the name's own answer.
    HRESULT roadNameText(data::IDObject_t road, char16_t* text, int size);
    /// Fetches an object by id through the object cache.
    virtual HRESULT fetchObject(data::IDObject_t id, base::CPSmartPtr<data::CPObject>* out);
};

/// Where a data-file family keeps an address point: the record offsets of
/// the road's reference, the house number's text offset and the mask of the
/// optional texts (in the later revision's layout), and the class ids of the
/// family's point storage and of its address point.
struct SPAddressPointLayout {
    std::size_t road;
    std::size_t houseNumber;
    std::size_t textMask;
    std::uint16_t pointClass;
    std::uint16_t ownClass;
};

/// An address point of the regular or the compact family, read in place:
/// the families differ only in where the fields lie.
template <class Storage, SPAddressPointLayout Layout>
class CPKVDFAddressPointFamily : public CPStoredFeature<Storage, CPAddressPoint> {
public:
    /// 144, 145, 288, the point storage and the family's own id the
    /// implementation part, then the point's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    geometry::CPGeometry* getGeometry() override { return Storage::getGeometry(); }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return Storage::getBounds(min, max);
    }
    HRESULT getPosition(geometry::CPPOINT* out) override { return this->getPoint(&out->x, &out->y); }
    geometry::CPPointGeometry* getPointGeometry() override {
        return static_cast<geometry::CPPointGeometry*>(Storage::getGeometry());
    }

    HRESULT getHouseNumber(char16_t* text, int size) override;
    HRESULT getExtraText(char16_t* text, int size) override;
    /// The stored street text when its offset is set (S_OK even when it is
    /// empty), else the text of the road's name.
    HRESULT getStreetName(char16_t* text, int size) override;
    HRESULT getStoredStreetName(char16_t* text, int size) override;
    data::IDObject_t getRoadId() override;

protected:
    virtual base::ByteView getRecordBytes() { return this->getRecordView(); }
    virtual void readString(std::uint32_t offset, char16_t* text, int size);

private:
    std::size_t field(std::size_t offset);
    /// The string-table offset of optional text i; 0 when it is absent.
    std::uint32_t optionalText(int index);
    HRESULT readText(std::uint32_t offset, char16_t* text, int size);
};

inline constexpr SPAddressPointLayout kRegularAddressPointLayout{9, 12, 15, data::kClassKVDFPointImplementation,
                                                                 kClassKVDFAddressPoint};

class CPKVDFAddressPointImplementation
    : public CPKVDFAddressPointFamily<data::CPKVDFPointImplementation, kRegularAddressPointLayout> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFAddressPointImplementationClass, kClassKVDFAddressPoint,
                                       CPKVDFAddressPointImplementation);
    const data::CPObjectImplementationClass* getImplementationClass() override;
};

/// An address point placed at run time, kept in the memory cache.
class CPMemoryAddressPointImplementation : public data::CPMemoryFeature<CPAddressPoint> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryAddressPointImplementationClass, kClassMemoryAddressPoint,
                                       CPMemoryAddressPointImplementation);
    const data::CPObjectImplementationClass* getImplementationClass() override;

    /// 144 and 146 the memory part, 376 the point, then the point's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    /// A new point geometry at the position, owned by the caller's object
    /// until the next call.
    geometry::CPGeometry* getGeometry() override { return getPointGeometry(); }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPosition(geometry::CPPOINT* out) override;
    geometry::CPPointGeometry* getPointGeometry() override;

    HRESULT getHouseNumber(char16_t* text, int size) override;
    HRESULT getExtraText(char16_t* text, int size) override;
    HRESULT getStreetName(char16_t* text, int size) override;
    HRESULT getStoredStreetName(char16_t* text, int size) override;
    data::IDObject_t getRoadId() override { return m_road; }

    void setPosition(const geometry::CPPointGeometry& point);
    void setTexts(const char16_t* unused, const char16_t* street, const char16_t* houseNumber);
    void setRoadId(data::IDObject_t road) { m_road = road; }

protected:
    bool bindsToNearestRoad() override { return false; }

private:
    data::IDObject_t m_road = data::kNullObjectId;
    std::u16string m_street;
    std::u16string m_houseNumber;
    geometry::CPPOINT m_position{0, 0};
    geometry::CPPointGeometry m_geometry;
};

class CPAddressPointName : public data::CPObject {
public:
    DATA_INTERFACE_CLASS(CPAddressPointNameClass, kClassAddressPointName);
    const data::CPObjectClass* getClass() override;
    /// 373 the name, else the object's answer.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    virtual HRESULT getText(char16_t* text, int size) = 0;
    /// Appends the named points in list order.
    virtual HRESULT getAddressPoints(CPObjectArray& points) = 0;
    /// Appends the ids of the named points in list order, up to the first null reference (then E_FAIL), without
    /// fetching them; E_NOTIMPL where the family reads no list in place.
    virtual HRESULT getAddressPointIds(std::vector<data::IDObject_t>& ids) {
        (void)ids;
        return base::E_NOTIMPL;
    }
};

class CPKVDFAddressPointNameImplementation
    : public CPStoredFeature<data::CPKVDFObjectImplementation, CPAddressPointName> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFAddressPointNameImplementationClass, kClassKVDFAddressPointName,
                                       CPKVDFAddressPointNameImplementation);
    const data::CPObjectImplementationClass* getImplementationClass() override;
    /// 145 and 374 the implementation part, then the name's answers.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    HRESULT getText(char16_t* text, int size) override;
    /// E_FAIL at the first point that cannot be fetched; what was appended stays.
    HRESULT getAddressPoints(CPObjectArray& points) override;
    HRESULT getAddressPointIds(std::vector<data::IDObject_t>& ids) override;

protected:
    virtual base::ByteView getRecordBytes() { return getRecordView(); }
    virtual void readString(std::uint32_t offset, char16_t* text, int size);
    virtual HRESULT fetch(data::IDObject_t id, base::CPSmartPtr<data::CPObject>* out);
};

/// The road reference of a stored address point of the regular family, read in place without making the point;
/// false when that cannot be done and the point must be fetched to be asked.
bool peekAddressPointRoad(data::IDObject_t point, data::IDObject_t* road);

}  // namespace features
