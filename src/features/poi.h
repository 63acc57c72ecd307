#pragma once

// Points of interest: map objects at one position with a name, a category
// (the feature code), an address (settlement, street, street number,
// postcode), a comment, a road reference and one flag. `CPPOI` is the
// interface of every storage family; it builds the display texts and finds
// the settlement the same way for all of them. The families supply the
// stored values.

#include "base/containers/ref_count.h"
#include "base/text/text_module.h"
#include "config/small_types.h"
#include "data/shapes.h"
#include "features/admin_unit_alike.h"
#include "features/fc_road_el.h"
#include "features/road_info.h"

#include <cstdint>
#include <initializer_list>

namespace geometry {
class CPPointGeometry;
}

namespace features {

inline constexpr std::uint16_t kClassPOI = 369;
/// No road element lies near enough to bind the object to.
inline constexpr HRESULT kErrNoRoadNear = base::resultCode(0xC0042801u);
inline constexpr std::uint16_t kClassSearchable = 443;

/// Resource texts of the POI description: the label in front of the
/// category name and the line shown for a flagged POI.
inline constexpr std::uint32_t kTextPOICategory = 2000;
inline constexpr std::uint32_t kTextPOIFlagged = 2001;

/// Sets the module whose texts 2000 and 2001 the information text uses
/// (the kernel's resources); null removes it.
void setPOITextModule(const base::CPTextModule* module);

/// What the search needs of an object: the object, its shape and its name.
class IPSearchable {
public:
    virtual ~IPSearchable() = default;
    virtual HRESULT getObject(base::CPSmartPtr<data::CPObject>* out) = 0;
    virtual geometry::CPGeometry* getSearchGeometry() = 0;
    virtual HRESULT getSearchName(char16_t* text, unsigned maxLength) = 0;
};

class CPPOI : public data::CPPoint, public IPSearchable {
public:
    DATA_INTERFACE_CLASS(CPPOIClass, kClassPOI);
    const data::CPObjectClass* getClass() override;
    /// 292 with the POI, 341 with its road-info part and 443 with its
    /// search part; else null and E_FAIL.
    HRESULT queryInterface(std::uint16_t classId, void** out) override;

    /// "name, settlement, street number": the name ("bez nazwy" without one),
    /// the settlement, and the street with its number when there is a street.
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override;
    /// One line each for the name, the settlement, the street (with its
    /// number behind a blank), the comment, the category and the flag.
    HRESULT getDescription(char16_t* text, unsigned maxLength) override;

    /// The settlement or administrative unit the POI lies in: an empty
    /// pointer and S_OK without one, E_FAIL when it cannot be fetched or is
    /// no unit.
    virtual HRESULT getSettlement(base::CPSmartPtr<CPAdminUnitAlike>* out);
    /// The name of that unit; an empty text without one.
    virtual HRESULT getSettlementName(char16_t* text, unsigned maxLength);
    /// A further object the record names; empty by default.
    virtual HRESULT getLinkedObject(base::CPSmartPtr<data::CPObject>* out);

    /// The official name; E_FAIL when there is none.
    HRESULT getName(char16_t* text, unsigned maxLength) override = 0;
    virtual data::IDObject_t* getSettlementId(data::IDObject_t* out) = 0;
    virtual HRESULT getStreet(char16_t* text, unsigned maxLength) = 0;
    virtual HRESULT getStreetNumber(char16_t* text, unsigned maxLength) = 0;
    virtual HRESULT getPostcode(char16_t* text, unsigned maxLength) = 0;
    virtual HRESULT getComment(char16_t* text, unsigned maxLength) = 0;

    virtual HRESULT setFeatureCode(std::uint16_t code) = 0;
    /// Ownership of the geometry passes to the POI.
    virtual HRESULT setGeometry(geometry::CPPointGeometry* geometry) = 0;
    virtual HRESULT setName(const char16_t* text) = 0;
    virtual HRESULT setSettlementId(data::IDObject_t id) = 0;
    virtual HRESULT setStreet(const char16_t* text) = 0;
    virtual HRESULT setStreetNumber(const char16_t* text) = 0;
    virtual HRESULT setPostcode(const char16_t* text) = 0;
    virtual HRESULT setComment(const char16_t* text) = 0;
    virtual kernel::SPObjectRef* getRoadRef(kernel::SPObjectRef* out) = 0;
    virtual HRESULT setRoadRef(const kernel::SPObjectRef& reference) = 0;
    /// Keeps the element's reference as the road reference.
    virtual HRESULT setRoadElement(const CPFCRoadEl& element);
    /// The nearest road element to the POI's position.
    virtual HRESULT getNearestRoadElement(CPFCRoadEl* out);
    /// The element of the road reference, else the nearest one; unset and
    /// kErrNoRoadNear when there is none.
    HRESULT getRoadElement(CPFCRoadEl* out);
    /// As getRoadElement, also giving the point of the element nearest to
    /// the POI and the POI's own position (x, then y, in map units). The
    /// first argument is not read.
    HRESULT getRoadAccess(int unused, CPFCRoadEl* out, double* roadPoint, double* ownPoint);
    /// What the POI lies at: the road of its nearest road element, else
    /// the deepest administrative unit whose area holds it (the first of
    /// equal levels); null and E_FAIL when there is neither.
    virtual HRESULT getLocationObject(base::CPSmartPtr<data::CPObject>* out);

    /// Whole roads (the device): keeps the road's id as the road reference.
    HRESULT setRoadElement(CPRoad& road);
    /// Whole roads: the road nearest to the POI's position.
    HRESULT getNearestRoadElement(base::CPSmartPtr<CPRoad>* out);
    /// Whole roads: the road of the reference, else the nearest one; null
    /// and kErrNoRoadNear when there is none.
    HRESULT getRoadElement(base::CPSmartPtr<CPRoad>* out);
    /// Whole roads: as getRoadElement, also giving the point of the road
    /// nearest to the POI and the POI's own position.
    HRESULT getRoadAccess(int unused, base::CPSmartPtr<CPRoad>* out, double* roadPoint, double* ownPoint);
    virtual int isFlagged() = 0;
    virtual HRESULT setFlag() = 0;
    virtual HRESULT clearFlag() = 0;

    HRESULT getObject(base::CPSmartPtr<data::CPObject>* out) override;
    geometry::CPGeometry* getSearchGeometry() override { return getGeometry(); }
    HRESULT getSearchName(char16_t* text, unsigned maxLength) override { return getName(text, maxLength); }

    /// The name of the settlement (level 8) the POI's unit lies in, walking
    /// up from settlement parts; false when there is none.
    bool settlementWalk(char16_t* text, unsigned maxLength);

    /// The road-info part (341): its first operation is `getRoadAccess`, its
    /// second `getRoadElement`. It is a part of its own because the POI's
    /// `getNearestRoadElement` means the nearest element only.
    IPRoadInfo* roadInfoPart() { return &m_roadInfo; }
    /// The same part in the device's whole-road form.
    IPWholeRoadInfo* wholeRoadInfoPart() { return &m_wholeRoadInfo; }

protected:
    /// The answers of a POI that a data file or the user's file stores: the
    /// implementation for its own class ids, the POI for the object, spatial,
    /// point and POI ids, and its search and road-info parts; E_FAIL, with
    /// `out` untouched, for any other id.
    HRESULT answerStoredPOI(std::uint16_t classId, void** out, data::CPObjectImplementation* implementation,
                            std::initializer_list<std::uint16_t> implementationIds);

private:
    class CPRoadInfoPart final : public IPRoadInfo {
    public:
        explicit CPRoadInfoPart(CPPOI& owner) : m_owner(owner) {}
        HRESULT getNearestRoadElementFrom(const base::SPDPoint* from, CPFCRoadEl* element, base::SPDPoint* onRoad,
                                          base::SPDPoint* reference) override;
        HRESULT getNearestRoadElement(CPFCRoadEl* element) override { return m_owner.getRoadElement(element); }

    private:
        CPPOI& m_owner;
    };
    class CPWholeRoadInfoPart final : public IPWholeRoadInfo {
    public:
        explicit CPWholeRoadInfoPart(CPPOI& owner) : m_owner(owner) {}
        HRESULT getNearestRoadElementFrom(const geometry::SPFPoint* from, base::CPSmartPtr<CPRoad>* road,
                                          geometry::SPFPoint* onRoad, geometry::SPFPoint* reference) override;
        HRESULT getNearestRoadElement(base::CPSmartPtr<CPRoad>* road) override { return m_owner.getRoadElement(road); }

    private:
        CPPOI& m_owner;
    };
    CPRoadInfoPart m_roadInfo{*this};
    CPWholeRoadInfoPart m_wholeRoadInfo{*this};
};

}  // namespace features
