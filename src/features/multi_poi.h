#pragma once

// Multi-POIs: one map object at one position that stands for a group of
// POIs. It has no texts of its own; it lists its members and builds its
// texts from them.

#include "data/kvdf_compact_implementation.h"
#include "data/kvdf_regular_implementation.h"
#include "data/shapes.h"
#include "features/drawing_objects.h"
#include "features/feature_pool.h"
#include "features/stored_feature.h"

#include <atomic>
#include <cstdint>

namespace features {

inline constexpr std::uint16_t kClassMultiPOI = 357;
inline constexpr std::uint16_t kClassKVDFMultiPOI = 358;
inline constexpr std::uint16_t kClassKVDFPDAMultiPOI = 660;
inline constexpr std::uint16_t kClassK3MultiPOI = 1329;
/// Feature codes of a group of objects at one place and of a summary.
inline constexpr std::uint16_t kFeatureCodeObjectGroup = 14850;
inline constexpr std::uint16_t kFeatureCodeSummary = 14851;

class CPMultiPOI : public data::CPPoint, public IPSelectable {
public:
    DATA_INTERFACE_CLASS(CPMultiPOIClass, kClassMultiPOI);
    const data::CPObjectClass* getClass() override;
    HRESULT getObject(base::CPSmartPtr<data::CPObject>* out) override;

    /// The title by feature code, then the settlement of the first member.
    HRESULT getDisplayName(char16_t* text, unsigned maxLength) override;
    HRESULT getDisplayNameEx(char16_t* text, unsigned maxLength, int, int, int) override {
        return getDisplayName(text, maxLength);
    }
    /// "Informacja zbiorcza" and each member's information text after a rule.
    HRESULT getDescription(char16_t* text, unsigned maxLength) override;

    /// The members in stored order; E_FAIL when one cannot be fetched (the
    /// places from it on stay empty).
    virtual HRESULT getMembers(CPObjectList& out) = 0;
};

// A multi-POI over a point base of one data-file family; the member list
// offset lies at LIST_AT.
#define FEATURES_MULTI_POI_CLASS(NAME, ID, BASE)                                                          \
    class NAME : public CPStoredFeature<BASE, CPMultiPOI>, public CPFeaturePooled<NAME> {                 \
    public:                                                                                               \
        FEATURES_POOLED(NAME);                                                                            \
        DATA_CONCRETE_IMPLEMENTATION_CLASS(NAME##Class, ID, NAME);                                        \
        const data::CPObjectImplementationClass* getImplementationClass() override;                       \
        HRESULT queryInterface(std::uint16_t classId, void** out) override;                               \
        geometry::CPGeometry* getGeometry() override { return BASE::getGeometry(); }                      \
        HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {      \
            return BASE::getBounds(min, max);                                                             \
        }                                                                                                 \
        HRESULT getPosition(geometry::CPPOINT* out) override { return BASE::getPoint(&out->x, &out->y); } \
        geometry::CPPointGeometry* getPointGeometry() override {                                          \
            return static_cast<geometry::CPPointGeometry*>(BASE::getGeometry());                          \
        }                                                                                                 \
        HRESULT getMembers(CPObjectList& out) override;                                                   \
    }

/// Regular record: x and y at bytes 1 and 5, the member-list offset at 12.
FEATURES_MULTI_POI_CLASS(CPKVDFMultiPOIImplementation, kClassKVDFMultiPOI, data::CPKVDFPointImplementation);
/// Compact record: a grid point at byte 1, the member-list offset at 9.
FEATURES_MULTI_POI_CLASS(CPKVDFPDAMultiPOIImplementation, kClassKVDFPDAMultiPOI, data::CPKVDFPDAPointImplementation);

#undef FEATURES_MULTI_POI_CLASS

/// A multi-POI of a K3 record: two base-128 integers (the first not used
/// here, the second the member count), then the 3-byte member references.
/// The header is decoded once, under the data-access lock; the position is
/// the first corner of the object's rectangle in its region.
class CPK3MultiPOIImpl : public CPStoredFeature<data::CPK3PointImpl, CPMultiPOI>,
                         public CPFeaturePooled<CPK3MultiPOIImpl> {
public:
    FEATURES_POOLED(CPK3MultiPOIImpl);
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3MultiPOIImplClass, kClassK3MultiPOI, CPK3MultiPOIImpl);
    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    geometry::CPGeometry* getGeometry() override { return CPK3PointImpl::getGeometry(nullptr); }
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        return CPK3PointImpl::getBounds(min, max);
    }
    HRESULT getPosition(geometry::CPPOINT* out) override { return CPK3PointImpl::getPoint(nullptr, &out->x, &out->y); }
    geometry::CPPointGeometry* getPointGeometry() override {
        return static_cast<geometry::CPPointGeometry*>(getGeometry());
    }
    /// Appends the members in stored order; a member that cannot be fetched
    /// ends the walk with the cache's failure (what was appended stays).
    HRESULT getMembers(CPObjectList& out) override;

    /// The byte length of the two leading integers; 0 until decoded.
    std::uint32_t getHeaderLength() const { return m_headerLength; }

private:
    void decodeHeader();

    std::uint32_t m_first = 0;
    std::uint32_t m_memberCount = 0;
    std::uint32_t m_headerLength = 0;
    std::atomic<bool> m_decoded{false};
};

}  // namespace features
