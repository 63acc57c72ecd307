#pragma once

// The base of every searcher level. A level knows one kind of map object;
// the base holds the query (nine administrative fields, the country, the
// settlement words, the postcode, feature codes and neighbourhood filters),
// chooses the data sources, gathers the level's objects, turns the ids that
// an index query found into results, and enforces the limit of 100 results
// per run: the 101st accepted object sets the too-general flag instead.

#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "base/text/cp_string.h"
#include "data/cache.h"
#include "data/object.h"
#include "data/object_collection.h"
#include "geometry/primitives/point_types.h"
#include "search/qsi_query.h"
#include "search/qsi_result_set.h"
#include "search/search_text.h"

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace device {

/// The most results one run adds; one more accepted object makes the query too general.
inline constexpr int kSearchResultLimit = 100;
inline constexpr int kQueryFieldCount = 10;
inline constexpr int kCountryField = 1;
inline constexpr int kSettlementField = 8;
/// The street text of objects without a street name.
inline constexpr char16_t kNoStreetName[] = u"0$$";
inline constexpr int kMaxCountryIds = 100;

/// Layer masks of gathering by layer.
inline constexpr int kLayerAdminUnits = 2;
inline constexpr int kLayerRoads = 4;
inline constexpr int kLayerNames = 8;
inline constexpr int kLayerAreas = 16;
inline constexpr int kLayerPoints = 32;

/// A neighbourhood filter: around a point, or along the route.
class CPSearchNeighbourhood : public base::CPRefCount {
public:
    /// Where the neighbourhood lies, in map units.
    virtual base::SPDRect getBounds() = 0;
    /// Whether the point lies inside; the distance from the centre or the route.
    virtual bool contains(const geometry::CPPOINT& point, double* distance) = 0;
};

/// The route of the along-route test.
class CPSearchRoute {
public:
    virtual ~CPSearchRoute() = default;
    virtual base::SPDRect getBounds() = 0;
    /// Non-zero when the object lies within the distance of the route.
    virtual int isNear(data::CPObject& object, double maxDistance, double* distance, int flag) = 0;
};

class CPQSISearcher : public base::CPRefCount {
public:
    CPQSISearcher(int classId, int layer);
    ~CPQSISearcher() override;

    virtual void reset();
    /// Runs the search into the result set (cleared first when asked).
    virtual HRESULT search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) = 0;
    virtual HRESULT collectObjects(bool byLayer);
    /// E_FAIL when no source has that file index.
    virtual HRESULT collectObjectsOfSource(int fileIndex, bool byLayer);
    virtual HRESULT addIndexHits(AbortFn abort, const CPIdList& ids, bool test);
    virtual void setPostcodeText(const base::CPString& text);
    virtual void setPostcodeTextA(const char* text, int codePage);
    [[nodiscard]] virtual HRESULT loadSettlementCandidates(AbortFn abort);
    /// The postcode line of a result: the asked postcode, or the only one of
    /// the object's settlement.
    virtual base::CPString getResultPostcode(data::CPObject& object);
    [[nodiscard]] virtual HRESULT loadPostcodeCandidates(AbortFn abort);
    [[nodiscard]] virtual HRESULT loadTypeFeatureCodes(bool withSettlements);
    virtual HRESULT prepare(AbortFn abort, bool withCandidates);
    virtual HRESULT searchFeatureCodes(AbortFn abort);
    /// Hands each object of the searched feature codes that `accept` keeps, once, with its distance to visit,
    /// registering the regions walked; visit returns false to end the walk.
    void walkFeatureCodes(const std::function<bool(base::CPSmartPtr<data::CPObject>& object, double distance)>& visit);
    /// Non-zero when the level keeps the object; the distance of the
    /// neighbourhood or route test (0 when none ran).
    virtual int accept(data::CPObject& object, double* distance) = 0;
    virtual void rate(CPGUIDKey& key) = 0;
    virtual HRESULT collectSources();
    virtual void computeExtent();

    void setQueryField(int field, const base::CPString& text);
    void clearQueryField(int field);
    bool setSettlementWords(const base::CPString& text);
    bool setSettlementWordsA(const char* text);
    /// 1 when added; 0 when present or ignored; the metadata's error for an unknown code.
    int addFeatureCode(std::uint16_t code);
    int addFavouriteFeatureCode(std::uint16_t code);
    void clearSources();
    void releaseFoundObjects();

    struct SPSource {
        data::CPCache* cache = nullptr;
        int searched = 0;
    };
    SPSource* findSource(int fileIndex);
    void setSourceSearched(int fileIndex);

    void fillResultKey(CPGUIDKey& key, data::CPObject* object, bool withName);
    void buildDisplayName(CPGUIDKey& key, data::CPObject& object, base::CPString& name);
    void refreshDisplayName(CPGUIDKey& key);

    /// Whether the object (a unit, or a unit reached through its parents)
    /// is one of the candidates of the highest field.
    int isWithinCandidates(data::CPObject* object);
    void narrowCandidates(int field);
    /// The point and the route neighbourhood (those set): whether one holds the point.
    bool neighbourhoodTest(const geometry::CPPOINT& point, double* distance);
    bool hasNeighbourhood() const { return m_pNeighbourhood || m_pRouteNeighbourhood; }
    /// The settlement part of a score.
    int settlementScore(const base::CPString& settlementName) const;
    /// Hands sources, extent, candidates and filters to a nested searcher.
    void shareWithNested(CPQSISearcher& nested) const;

    // The query record.
    int m_bSettlementUsable = 0;
    int m_nClassId;
    int m_nLayer;
    base::CPString m_strCountry;
    base::SPDRect m_rcExtent;
    std::array<int, kQueryFieldCount> m_bFieldLoaded{};
    std::array<std::vector<std::u16string>, kQueryFieldCount> m_fieldItems;
    std::array<std::vector<CPQueryWords>, kQueryFieldCount> m_fieldItemWords;
    int m_bAnyField = 0;
    std::array<CPIdList, kQueryFieldCount> m_fieldCandidates;
    int m_nHighestField = 0;
    std::vector<std::uint16_t> m_adminFeatureCodes;
    int m_bUseTypeFeatureCodes = 0;
    std::vector<std::uint16_t> m_featureCodes;
    std::set<std::uint16_t> m_featureCodeSet;
    int m_bGroupByFeatureCode = 1;
    base::CPSmartPtr<CPSearchNeighbourhood> m_pNeighbourhood;
    base::CPSmartPtr<CPSearchNeighbourhood> m_pRouteNeighbourhood;
    CPSearchRoute* m_pRoute = nullptr;
    double m_dRouteDistance = 0.0;
    int m_nRouteFlag = 0;
    CPQSIResultSet* m_pResultSet = nullptr;
    std::vector<SPSource> m_sources;
    data::CPCollectionArray m_collections;
    data::CPCollectionArray m_adminCollections;
    int m_bNested = 0;
    std::array<int, kMaxCountryIds> m_countryIds{};
    int m_nCountryIds = 0;
    std::uint8_t m_bTooGeneral = 0;
    base::CPSmartPtr<CPQSIQuery> m_pQuery;
    CPIndexWords m_settlementWords;
    base::CPString m_strPostcode;
    std::uint8_t m_bHouseNumberGiven = 0;
    std::uint8_t m_bNeighbourhoodGiven = 0;
    std::uint8_t m_bSettlementGiven = 0;
    std::uint8_t m_bPostcodeGiven = 0;

protected:
    std::span<const int> countryIds() const {
        return std::span<const int>(m_countryIds.data(), static_cast<std::size_t>(m_nCountryIds));
    }
    /// The group of a result: the object's feature code, or 0.
    std::uint32_t groupOf(data::CPObject& object) const { return m_bGroupByFeatureCode ? object.getFeatureCode() : 0; }
    /// Counts one more accepted object; false (and the query too general)
    /// when it would exceed the limit of a run that is not nested.
    bool countAccepted(int& count);
    static std::uint32_t distanceKey(double distance);
    bool hasSettlementIndex() const;
};

/// The interface of a class id of an object, as the object answers it; null when it has none.
template <class T>
T* objectAs(data::CPObject* object, std::uint16_t classId) {
    void* answer = nullptr;
    if (!object || base::failed(object->queryInterface(classId, &answer)) || !answer) return nullptr;
    return static_cast<T*>(answer);
}

/// The name of an object into a CPString; empty when it cannot be read. A
/// unit or settlement gives its unit name: a settlement has no other.
base::CPString objectName(data::CPObject& object, unsigned capacity = 256);
/// The priority of a feature code: its last digit, 10 for 0.
int priorityOfFeatureCode(std::uint16_t code);

/// The two orders of the result page: rows of a result and a distance.
struct SPResultRow {
    CPGUIDKey key;
    float distance = 0.0f;
};
int compareResultsByDistance(const void* a, const void* b);
int compareResultsByScore(const void* a, const void* b);

}  // namespace device
