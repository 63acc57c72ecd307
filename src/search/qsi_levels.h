#pragma once

// The searcher levels of one kind of object each: administrative units and
// settlements, points of interest, streets, address-point names, names of
// drawing objects and objects of chosen feature codes. Each knows how to
// gather its candidates, whether one object fits the query (`accept`), how
// well it fits (`rate`) and how a whole search runs.

#include "search/qsi_searcher.h"

#include <string>

namespace device {

inline constexpr int kClassIdAddressPointName = 373;
inline constexpr int kClassIdDrawingName = 404;

/// The house-number comparison of points of interest and address points.
bool houseNumberFits(std::u16string_view query, std::u16string_view object);

/// Folds the text, converts it to the user's code page and fills the index
/// words (minimum length 2), the wide text and the query words from it.
void setSearchText(std::string_view narrow, CPIndexWords& indexWords, std::u16string& text, CPQueryWords& words);
std::string foldedAnsi(const base::CPString& text);

class CPQSIAdminUnitSearcher : public CPQSISearcher {
public:
    CPQSIAdminUnitSearcher() : CPQSISearcher(501, kLayerAdminUnits) {}
    HRESULT search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) override;
    int accept(data::CPObject& object, double* distance) override;
    void rate(CPGUIDKey& key) override;
};

class CPQSIPOISearcher : public CPQSISearcher {
public:
    CPQSIPOISearcher() : CPQSISearcher(369, kLayerPoints) {}
    void reset() override;
    HRESULT search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) override;
    int accept(data::CPObject& object, double* distance) override;
    void rate(CPGUIDKey& key) override;

    bool setName(const base::CPString& text);
    bool setNameA(const char* text);
    bool setStreet(const base::CPString& text);
    bool setStreetA(const char* text);
    void setHouseNumber(const base::CPString& text);

    /// The index queries of the filled fields, their id lists and the smallest.
    struct SPFieldHits {
        std::vector<CPIdList> lists;
        int smallest = -1;
    };
    HRESULT runFieldQueries(CPQSIQuery& query, SPFieldHits& hits, AbortFn abort);
    virtual HRESULT addFieldHits(AbortFn abort, const SPFieldHits& hits, bool test);

    std::u16string m_szName;
    CPQueryWords m_nameWords;
    std::u16string m_szStreet;
    CPQueryWords m_streetWords;
    std::u16string m_szHouseNumber;
    CPIndexWords m_streetIndexWords;
    CPIndexWords m_nameIndexWords;
};

class CPQSIRoadNameSearcher : public CPQSISearcher {
public:
    CPQSIRoadNameSearcher() : CPQSISearcher(339, kLayerNames) {}
    void reset() override;
    HRESULT search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) override;
    int accept(data::CPObject& object, double* distance) override;
    void rate(CPGUIDKey& key) override;
    virtual bool setStreet(const base::CPString& text);
    virtual bool setStreetA(const char* text);

    CPQueryWords m_streetWords;
    std::u16string m_szStreet;
    CPIndexWords m_streetIndexWords;
};

class CPQSIAddressPointNameSearcher : public CPQSISearcher {
public:
    CPQSIAddressPointNameSearcher() : CPQSISearcher(kClassIdAddressPointName, kLayerNames) {}
    void reset() override;
    HRESULT search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) override;
    int accept(data::CPObject& object, double* distance) override;
    void rate(CPGUIDKey& key) override;
    virtual bool setName(const base::CPString& text);
    virtual bool setNameA(const char* text);

    std::u16string m_szName;
    CPQueryWords m_nameWords;
    CPIndexWords m_nameIndexWords;
};

class CPQSIDrawingNameSearcher : public CPQSISearcher {
public:
    CPQSIDrawingNameSearcher() : CPQSISearcher(kClassIdDrawingName, kLayerNames) {}
    void reset() override;
    HRESULT search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) override;
    int accept(data::CPObject& object, double* distance) override;
    void rate(CPGUIDKey& key) override;
    void setName(const base::CPString& text);

    std::u16string m_szName;
    CPQueryWords m_nameWords;
};

class CPQSIFeatureCodeSearcher : public CPQSISearcher {
public:
    CPQSIFeatureCodeSearcher() : CPQSISearcher(0, 0) {}
    void reset() override;
    HRESULT search(CPQSIResultSet* resultSet, AbortFn abort, bool clearFirst) override;
    int accept(data::CPObject& object, double* distance) override;
    void rate(CPGUIDKey& key) override;
    virtual void setName(const base::CPString& text);
    virtual void setNameA(const char* text, int codePage);

    std::u16string m_szName;
    CPQueryWords m_nameWords;
};

}  // namespace device
