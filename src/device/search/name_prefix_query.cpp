/*
 * Turns a half-typed town or street into whole names with their object ids, read from the search
 * index. The text is folded to base letters, split into index words and run as a query; the ids
 * that come back are looked up in the object cache for their names. A street is searched inside
 * the settlements whose whole folded name equals the given town, so a town lookup comes before it.
 * Names and ids travel as two lists in step, where one position describes one candidate.
 */
#include "device/search/name_prefix_query.h"

#include "base/text/text_routines.h"
#include "data/object_cache.h"
#include "data/search_text.h"
#include "device/search/search_page.h"
#include "features/admin_unit_alike.h"
#include "features/road.h"
#include "search/qsi_searcher.h"

#include <algorithm>

namespace device {

using base::CPSmartPtr;
using base::CPString;
using base::E_FAIL;
using base::S_OK;

namespace {

constexpr unsigned kNameCapacity = 256;

}  // namespace

CPNamePrefixQuery::CPNamePrefixQuery(const CPString& country) {
    // With an empty country m_country stays empty, and countryFilter() then hands the query a null
    // pointer in place of a filter.
    if (!country.isEmpty()) normalizeQueryText(m_country, country);
}

std::string CPNamePrefixQuery::toFoldedAnsi(const CPString& text) {
    const CPString form = toSearchForm(text);
    // Code page 1250 is used where it is valid, else the ANSI code page. Trailing spaces are cut
    // below, so that "Opole " and "Opole" compare equal.
    const int codePage = isValidCodePage(1250) ? 1250 : getAnsiCodePage();
    std::string folded = foldToCodePage(std::u16string_view(form.getTextPtr(), form.getLength()), codePage, 256);
    while (!folded.empty() && folded.back() == ' ') folded.pop_back();
    return folded;
}

CPIndexWords CPNamePrefixQuery::splitWords(const std::string& folded) {
    CPIndexWords words;
    data::splitSearchWords(folded, words, getAnsiCodePage(), 0, false);
    return words;
}

CPString CPNamePrefixQuery::getObjectName(data::IDObject_t id) {
    data::CPObjectCache* manager = nullptr;
    CPSmartPtr<data::CPObject> object;
    if (id == 0 || base::failed(data::getObjectCache(&manager)) || !manager ||
        base::failed(manager->getObject(&id, &object)) || !object)
        return CPString();
    char16_t text[kNameCapacity] = {};
    if (auto* unit = objectAs<features::CPAdminUnitAlike>(object.get(), features::kClassAdminUnitAlike)) {
        // A settlement's name is its unit name; its own getName has none.
        if (base::failed(unit->getUnitName(text, kNameCapacity))) return CPString();
    } else if (auto* name = objectAs<features::CPRoadName>(object.get(), features::kClassRoadName)) {
        if (base::failed(name->getName(text, kNameCapacity))) return CPString();
    } else {
        return CPString();
    }
    text[kNameCapacity - 1] = 0;
    return CPString(text);
}

// Appends to both lists together, so equal positions keep belonging together. When two ids share a
// name the earlier one stays, which makes the order of ids the caller's way of choosing.
void CPNamePrefixQuery::appendUniqueNames(const CPIdList& ids, int maximum, CPNameList& names, CPIdList& out) {
    for (const data::IDObject_t id : ids) {
        if (static_cast<int>(names.size()) >= maximum) return;
        const CPString name = getObjectName(id);
        if (name.isEmpty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
        names.push_back(name);
        out.push_back(id);
    }
}

base::HRESULT CPNamePrefixQuery::findSettlements(const CPString& text, int maximum, AbortFn abort, CPNameList& names,
                                                 CPIdList& ids) {
    if (!CPQSIFiles::hasSettlementNames(-1)) return E_FAIL;
    CPQSIAddressQuery query;
    query.setCollectRanks(true);
    query.wholeText = toFoldedAnsi(text);
    CPIndexWords words = splitWords(query.wholeText);
    if (words.empty()) return E_FAIL;
    CPIdList found;
    const base::HRESULT hr = query.run(kQsiSettlementNames, words, found, abort, countryFilter());
    if (base::failed(hr)) return hr;
    // The names are offered from the highest-ranked settlement down: a town before the villages named after it.
    std::stable_sort(found.begin(), found.end(),
                     [&](data::IDObject_t a, data::IDObject_t b) { return query.getRank(a) > query.getRank(b); });
    // The cut to maximum and the dropping of equal names come after the sort, so the highest ranks
    // survive both.
    appendUniqueNames(found, maximum, names, ids);
    return names.empty() ? E_FAIL : S_OK;
}

base::HRESULT CPNamePrefixQuery::findSettlementsExact(const CPString& text, AbortFn abort, CPIdList& ids) {
    if (!CPQSIFiles::hasSettlementNames(-1)) return E_FAIL;
    CPQSIAddressQuery query;
    query.wholeWords = true;
    query.wholeText = toFoldedAnsi(text);
    CPIndexWords words = splitWords(query.wholeText);
    if (words.empty()) return E_FAIL;
    CPIdList found;
    const base::HRESULT hr = query.run(kQsiSettlementNames, words, found, abort, countryFilter());
    // Matching words are not enough: the entire folded name has to equal the folded text. Matches
    // are added even when hr is a failure, and S_OK with no ids is possible.
    for (const data::IDObject_t id : found)
        if (toFoldedAnsi(getObjectName(id)) == query.wholeText) ids.push_back(id);
    return hr;
}

base::HRESULT CPNamePrefixQuery::findRoadIds(const CPString& text, const CPString& town, CPIdList& ids, AbortFn abort) {
    CPIdList towns;
    base::ignoreResult(findSettlementsExact(town, abort, towns),
                       "a town that is not found leaves the list empty, which the next line answers with E_FAIL");
    if (!CPQSIFiles::hasRoadNames(-1) || towns.empty()) return E_FAIL;
    const std::string folded = toFoldedAnsi(text);
    CPIndexWords words = splitWords(folded);
    if (words.empty()) {
        // Text that folds to something but yields no index word is searched as a single word; text
        // that folds to nothing fails.
        if (folded.empty()) return E_FAIL;
        words.push_back(folded);
    }
    CPQSIAddressQuery query;
    query.setCollectRanks(true);
    query.wholeText = folded;
    // One query serves all towns of that name, with the settlement changed between runs while ids
    // gathers the results. A failed run ends the loop and leaves the ids found so far.
    for (const data::IDObject_t id : towns) {
        query.settlementId = id;
        const base::HRESULT hr = query.run(kQsiRoadNames, words, ids, abort, countryFilter());
        if (base::failed(hr)) return hr;
    }
    return S_OK;
}

void CPNamePrefixQuery::sortRoadNames(const CPString& typed, int maximum, CPNameList& names, CPIdList& ids) {
    struct Candidate {
        int score;
        CPString name;
        data::IDObject_t id;
    };
    std::vector<Candidate> sorted;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A name that starts with the typed text scores 1 and goes before the others: for "Kra",
        // "Krakowska" is placed ahead of "Aleja Krakowska".
        const int score =
            base::wcsCompareFoldedN(names[i].getTextPtr(), typed.getTextPtr(), false, typed.getLength()) == 0 ? 1 : 0;
        const Candidate c{score, names[i], ids[i]};
        const auto at = std::upper_bound(sorted.begin(), sorted.end(), c, [](const Candidate& a, const Candidate& b) {
            if (a.score != b.score) return a.score > b.score;
            return a.name.compare(b.name.getTextPtr()) < 0;
        });
        sorted.insert(at, c);
        if (static_cast<int>(sorted.size()) > maximum) sorted.pop_back();
    }
    names.clear();
    ids.clear();
    for (const Candidate& c : sorted) {
        names.push_back(c.name);
        ids.push_back(c.id);
    }
}

base::HRESULT CPNamePrefixQuery::findRoadNames(const CPString& text, const CPString& town, int maximum, AbortFn abort,
                                               CPNameList& names, CPIdList& ids) {
    CPIdList found;
    const base::HRESULT hr = findRoadIds(text, town, found, abort);
    if (base::failed(hr)) return hr;
    // Reversed, so that ids found last are the first to take places in the limited list;
    // sortRoadNames then orders just the names that got in.
    std::reverse(found.begin(), found.end());
    appendUniqueNames(found, maximum, names, ids);
    sortRoadNames(text, maximum, names, ids);
    return names.empty() ? E_FAIL : S_OK;
}

base::HRESULT predictSettlementNames(const CPString& text, int maximum, CPNameList& names, CPIdList& ids) {
    const CPString& country = getSearchParams().country;
    // Returns S_OK with the lists untouched, so a caller has to look at the names and not at the
    // result alone.
    if (country.isEmpty()) return S_OK;
    return CPNamePrefixQuery(country).findSettlements(text, maximum, neverAbort, names, ids);
}

base::HRESULT predictRoadNames(const CPString& text, const CPString& town, int maximum, CPNameList& names,
                               CPIdList& ids) {
    const CPString& country = getSearchParams().country;
    if (country.isEmpty()) return S_OK;
    return CPNamePrefixQuery(country).findRoadNames(text, town, maximum, neverAbort, names, ids);
}

}  // namespace device
