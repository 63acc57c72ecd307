#pragma once

// Whole names offered while the user types a town or a street: town names
// that begin with the typed words, and street names that begin with them
// inside the town typed on the search page. They come straight from the
// name tables of the search index files, without a full search.

#include "base/result.h"
#include "base/text/cp_string.h"
#include "data/object_id.h"
#include "search/qsi_query.h"

#include <string>
#include <vector>

namespace device {

using CPNameList = std::vector<base::CPString>;

class CPNamePrefixQuery {
public:
    /// Only index files of the country are searched (all of Poland's when empty).
    explicit CPNamePrefixQuery(const base::CPString& country);

    /// 0 when a candidate was found, the query's error when it failed, else E_FAIL.
    base::HRESULT findSettlements(const base::CPString& text, int maximum, AbortFn abort, CPNameList& names,
                                  CPIdList& ids);
    base::HRESULT findRoadNames(const base::CPString& text, const base::CPString& town, int maximum, AbortFn abort,
                                CPNameList& names, CPIdList& ids);
    base::HRESULT findRoadIds(const base::CPString& text, const base::CPString& town, CPIdList& ids, AbortFn abort);
    /// The settlements whose whole name is the text.
    base::HRESULT findSettlementsExact(const base::CPString& text, AbortFn abort, CPIdList& ids);
    /// The name of a unit or a road name; empty when there is none.
    static base::CPString getObjectName(data::IDObject_t id);
    /// The typed text in search form, folded to base letters, in code page 1250.
    static std::string toFoldedAnsi(const base::CPString& text);
    static CPIndexWords splitWords(const std::string& folded);

private:
    void appendUniqueNames(const CPIdList& ids, int maximum, CPNameList& names, CPIdList& out);
    static void sortRoadNames(const base::CPString& typed, int maximum, CPNameList& names, CPIdList& ids);
    const base::CPString* countryFilter() const { return m_country.isEmpty() ? nullptr : &m_country; }

    base::CPString m_country;
};

/// The keyboard page's candidates; nothing while no country is chosen.
base::HRESULT predictSettlementNames(const base::CPString& text, int maximum, CPNameList& names, CPIdList& ids);
base::HRESULT predictRoadNames(const base::CPString& text, const base::CPString& town, int maximum, CPNameList& names,
                               CPIdList& ids);

}  // namespace device
