#pragma once

// The two levels that combine other searches: house addresses (the address
// points of a street whose house number fits, the street found both through
// the address-point names and through the road names, with the nearest
// house numbers offered when none fits) and street crossings (the points
// where a road of one named street meets a road of another, each made a
// crossroad object of the memory cache).

#include "search/qsi_levels.h"

#include <array>
#include <unordered_map>
#include <vector>

namespace features {
class CPAddressPointName;
}

namespace device {

class CPQSIAddressPointSearcher : public CPQSISearcher {
public:
    CPQSIAddressPointSearcher() : CPQSISearcher(371, kLayerPoints) {}
    void reset() override;
    HRESULT search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) override;
    int accept(data::CPObject& object, double* distance) override;
    void rate(CPGUIDKey& key) override;

    std::u16string m_szStreet;
    std::u16string m_szHouseNumber;
    std::u16string m_szSecondText;
    int m_bAlsoRoadNames = 1;
    int m_bNearestNumbers = 0;
    /// Classes of the nearest numbers: odd below, odd at or above, even below, even at or above.
    std::array<int, 4> m_nearestDiff{-1, -1, -1, -1};
    std::array<std::vector<base::CPSmartPtr<data::CPObject>>, 4> m_nearestObjects;
    std::array<std::vector<double>, 4> m_nearestDistances;

private:
    using CPPointList = std::vector<base::CPSmartPtr<data::CPObject>>;
    /// Whether the settlement of a point's road passes, by road and by road name: the points of a street share
    /// a few roads, and its roads one name.
    struct SPRoadVerdicts {
        std::unordered_map<data::IDObject_t, bool> byRoad;
        std::unordered_map<data::IDObject_t, bool> byName;
    };
    bool inRestriction(data::CPObject& point) const;
    /// Whether the settlement of the road's name passes.
    bool settlementPasses(data::IDObject_t roadId, SPRoadVerdicts& verdicts);
    /// Appends the point when it belongs to the restriction and, given verdicts, its road's settlement passes.
    void addPoint(data::CPObject* point, CPPointList& list, SPRoadVerdicts* verdicts);
    /// Appends the points of an address-point name that belong to the restriction and whose road's settlement passes.
    void addNamedPoints(features::CPAddressPointName& name, CPPointList& list, SPRoadVerdicts& verdicts);
    void noteNearest(data::CPObject& point, double distance);
    HRESULT addNearest(std::vector<data::IDObject_t>& added);

    /// How adding the accepted points ended: all seen, the result limit reached, or stopped by the caller.
    enum class Adding { kDone, kFull, kAborted };
    /// The points listed under the address point names that match the street text.
    HRESULT collectNamedPoints(CPQSIResultSet& found, CPPointList& points, AbortFn abort);
    /// The objects and numbered points of the roads whose names match the street text.
    HRESULT collectStreetPoints(CPQSIResultSet& found, CPPointList& points, AbortFn abort);
    /// Adds the points that pass the filters to the results, nearest first by their distance keys.
    Adding addAccepted(CPQSIResultSet& resultSet, const CPPointList& points, AbortFn abort);
};

class CPQSICrossroadSearcher : public CPQSISearcher {
public:
    CPQSICrossroadSearcher() : CPQSISearcher(339, kLayerNames) {}
    void reset() override;
    HRESULT search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) override;
    HRESULT searchFeatureCodes(AbortFn abort) override;
    int accept(data::CPObject& object, double* distance) override;
    /// Crossings get no score.
    void rate(CPGUIDKey&) override {}
    bool setStreet1(const base::CPString& text);
    bool setStreet1A(const char* text);
    bool setStreet2(const base::CPString& text);
    bool setStreet2A(const char* text);
    /// Whether either street text looks like a route number.
    void decideRouteNumbers();

    CPQueryWords m_street1Words, m_street2Words;
    std::u16string m_szStreet1, m_szStreet2;
    int m_bExactName = 0;
    int m_bRouteNumbers = 0;
    std::uint16_t m_nMatchedStreet = 0;
    CPIndexWords m_street1IndexWords, m_street2IndexWords;

private:
    struct SPCandidate {
        base::CPSmartPtr<data::CPObject> name;
        int street = 0;
    };
    HRESULT collectCandidates(AbortFn abort, const CPIdList& first, const CPIdList& second, bool test);
    HRESULT computeCrossings(const std::vector<SPCandidate>& candidates);
};

}  // namespace device
