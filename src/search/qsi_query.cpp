/*
 * Finds the object ids that match all words of a query by bisecting sorted tables in mapped index
 * files. For each file of the country, searchFile fills m_lists with one id list per word, then
 * intersect appends the common ids to the results. setCurrentTable must run before any bisecting,
 * because the comparing and collecting methods read the word and its number from members. The low
 * byte of an id is its file's index, which lets lookupPostcodes go back from ids to words.
 * CPQSIAddressQuery has its own choice of tables and its own comparison.
 */
#include "search/qsi_query.h"

#include "data/country_table.h"
#include "search/qsi_searcher.h"

#include <algorithm>

namespace device {

using base::E_FAIL;
using base::S_OK;

namespace {

// The country searched when the caller passes none or an empty one.
constexpr int kPolandId = 1;

// A read outside the bytes gives 0, which sectionTable takes as an absent section and appendIds as
// padding.
std::uint32_t read32(base::ByteView bytes, std::size_t at) { return bytes.read<std::uint32_t>(at).value_or(0); }

/// A name table of the current file by its header offset; nothing when the
/// section is absent or lies outside the file.
std::optional<SPQSITable> sectionTable(base::ByteView file, std::size_t headerOffset, int fileIndex) {
    const std::uint32_t at = read32(file, headerOffset);
    if (at == 0 || at >= file.size()) return std::nullopt;
    return SPQSITable{file, at, fileIndex};
}

// The header holds a count byte followed by one byte per country, so only ids up to 255 can match.
bool headerHoldsCountry(base::ByteView file, int countryId) {
    const int count = file.read<std::uint8_t>(SPQSIHeader::kCountryCount).value_or(0);
    for (int i = 0; i < count; ++i)
        if (file.read<std::uint8_t>(SPQSIHeader::kCountries + i).value_or(0) == countryId) return true;
    return false;
}

}  // namespace

// With kQsiPostcodeLookup the roles swap: `results` supplies the ids and `words` receives the
// postcodes found for them.
HRESULT CPQSIQuery::run(int kind, CPIndexWords& words, CPIdList& results, AbortFn cancel,
                        const base::CPString* country) {
    m_kind = kind;
    return searchFiles(words, results, country, kind == kQsiPostcodeLookup, cancel);
}

// Appends to `results` file by file. The first failing file ends the search, and ids already
// appended from earlier files stay in the list.
HRESULT CPQSIQuery::searchFiles(CPIndexWords& words, CPIdList& results, const base::CPString* country, bool reverse,
                                AbortFn cancel) {
    if (CPQSIFiles::getIndexCount() < 1) return E_FAIL;
    if (reverse) return lookupPostcodes(words, results);
    const int countryId =
        !country || country->isEmpty() ? kPolandId : static_cast<int>(data::findCountryId(country->getTextPtr(), true));
    for (int n = 0; n < kQsiFileCount; ++n) {
        const SPQSIFileEntry& entry = CPQSIFiles::getEntry(n);
        if (!entry.registered || entry.path.empty()) continue;
        if (std::find(entry.countryIds.begin(), entry.countryIds.end(), countryId) == entry.countryIds.end()) continue;
        // intersect must follow at once, since the next searchFile clears m_lists.
        HRESULT hr = searchFile(entry.path, countryId, words, cancel);
        if (base::succeeded(hr)) hr = intersect(words, results);
        if (base::failed(hr)) return hr;
    }
    return S_OK;
}

// On success m_file and m_fileIndex change together, and later reads rely on both. On failure they
// keep the values of the file opened before.
bool CPQSIQuery::openFile(const std::u16string& path) {
    const std::optional<base::ByteView> file = CPQSIMappedFiles::getInstance().open(path);
    if (!file) return false;
    m_file = *file;
    m_fileIndex = static_cast<int>(read32(m_file, SPQSIHeader::kFileIndex));
    return true;
}

HRESULT CPQSIQuery::searchFile(std::u16string path, int countryId, const CPIndexWords& words, AbortFn cancel) {
    // A file skipped below contributes nothing, not the lists of the file before.
    m_lists.clear();
    // A query without words is an error, while a file of another version, country or kind is
    // merely skipped with S_OK.
    if (words.empty()) return E_FAIL;
    if (!openFile(path)) return E_FAIL;
    // Built after openFile because it needs the m_fileIndex that openFile has just set.
    const CPQSIInUse reading(m_fileIndex);
    if (read32(m_file, SPQSIHeader::kVersion) != SPQSIHeader::kSupportedVersion) {
        CPQSIMappedFiles::getInstance().close(m_fileIndex);
        return S_OK;
    }
    // Country id 0 turns this check off.
    if (countryId != 0 && !headerHoldsCountry(m_file, countryId)) return S_OK;
    if (!isKindPresent(m_fileIndex)) return S_OK;
    // One list per word, empty at first. A word without a hit keeps its empty list, so intersect
    // yields nothing for this file.
    m_lists.assign(words.size(), CPIdList());
    const int count = static_cast<int>(words.size());
    for (int i = 0; i < count; ++i) {
        if (cancel && cancel() != 0) return E_FAIL;
        const HRESULT hr = searchFileWord(i, count, words[static_cast<std::size_t>(i)], cancel);
        if (base::failed(hr)) return hr;
    }
    // Reached only when every word was searched, so a skipped, failed or cancelled file is not
    // reported to the owner.
    if (m_owner) m_owner->setSourceSearched(m_fileIndex);
    return S_OK;
}

HRESULT CPQSIQuery::searchFileWord(int number, int, const std::string& word, AbortFn cancel) {
    return searchWord(number, word, cancel, false);
}

void CPQSIQuery::setCurrentTable(const SPQSITable& table, const std::string& word, int number) {
    m_table = table;
    m_word = word;
    m_wordNumber = number;
}

// Searches one word in the section of m_kind. An absent section is an error; an empty word or one
// with no matching first character leaves the word's list empty.
HRESULT CPQSIQuery::searchWord(int number, const std::string& word, AbortFn, bool exact) {
    if (m_kind < 0 || m_kind > kQsiPostcodes) return E_FAIL;
    const std::optional<SPQSITable> table = sectionTable(m_file, SPQSIHeader::sectionOf(m_kind), m_fileIndex);
    if (!table) return E_FAIL;
    if (word.empty()) return S_OK;
    int first = 0, end = 0;
    // The range is half open, [first, end), while findPrefixRange takes inclusive bounds, hence
    // end - 1.
    getFirstCharRange(*table, word[0], &first, &end);
    if (first < end) {
        setCurrentTable(*table, word, number);
        findPrefixRange(first, end - 1, exact);
    }
    return S_OK;
}

// Returns 0 when m_word is a prefix of the entry, otherwise the sign tells on which side the entry
// lies. For "kra", "krakow" gives 0, "kr" gives -1 and "kto" gives 't' - 'r' = 2.
int CPQSIQuery::compareEntry(int entry, bool) {
    const std::optional<base::ByteView> bytes = getEntry(m_table, entry, CPQSIFiles::getBlockSize(m_fileIndex));
    const std::optional<SPQSIEntryView> view = bytes ? readEntry(*bytes) : std::nullopt;
    // An unreadable entry sorts after every word, so that nothing is taken from it.
    if (!view) return 1;
    for (std::size_t i = 0;; ++i) {
        if (i >= m_word.size()) return 0;
        if (i >= view->word.size()) return -1;
        // Bytes compare as signed, so 0xB3 is -77 and sorts before 'a'. The bisecting works only
        // if the table is sorted the same way.
        const auto e = static_cast<signed char>(view->word[i]), w = static_cast<signed char>(m_word[i]);
        if (e != w) return e - w;
    }
}

// Bisects inclusive bounds until one entry matches, then lets collectRange widen it to the whole
// run of matches. Nothing is collected if no entry matches.
void CPQSIQuery::findPrefixRange(int low, int high, bool exact) {
    while (true) {
        if (low >= high) {
            if (low == high && compareEntry(low, exact) == 0) collectEntry(low);
            return;
        }
        // A pair must be settled here: with low 4 and high 5 the middle is 4 again, and low =
        // middle would loop forever.
        if (high == low + 1) {
            const bool a = compareEntry(low, exact) == 0, b = compareEntry(high, exact) == 0;
            if (a && b)
                collectRange(low, low, high, exact);
            else if (a)
                collectEntry(low);
            else if (b)
                collectEntry(high);
            return;
        }
        const int middle = (low + high) / 2;
        const int c = compareEntry(middle, exact);
        if (c == 0) {
            collectRange(middle, low, high, exact);
            return;
        }
        if (c < 0)
            low = middle;
        else
            high = middle;
    }
}

// A stored value holds the object in its upper 24 bits and a rank in the low byte. The file index
// replaces the rank: 0x00012A07 in file 3 becomes id 0x00012A03 with rank 7. If an id comes up
// again, emplace keeps its first rank.
void CPQSIQuery::appendIds(base::ByteView ids, std::uint32_t count, CPIdList& list) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t stored = read32(ids, 4 * std::size_t{i});
        if ((stored & ~0xFFu) == 0) continue;  // padding, names no object
        const data::IDObject_t id = (stored & ~0xFFu) | static_cast<std::uint32_t>(m_fileIndex & 0xFF);
        list.push_back(id);
        if (m_collectRanks) m_ranks.emplace(id, static_cast<int>(stored & 0xFF));
    }
}

// Replaces the current word's list with the ids of one entry, in stored order. They are not sorted
// here, so containsId depends on the entry holding them in ascending order.
void CPQSIQuery::collectEntry(int entry) {
    if (m_wordNumber < 0 || m_wordNumber >= static_cast<int>(m_lists.size())) return;
    CPIdList& list = m_lists[m_wordNumber];
    list.clear();
    const std::optional<base::ByteView> bytes = getEntry(m_table, entry, CPQSIFiles::getBlockSize(m_fileIndex));
    const std::optional<SPQSIEntryView> view = bytes ? readEntry(*bytes) : std::nullopt;
    if (view) appendIds(view->ids, view->count, list);
}

// Expects `found` to match. Matching entries lie side by side, so one bisection finds the first in
// [low, found] and another the last in [found, high].
void CPQSIQuery::collectRange(int found, int low, int high, bool exact) {
    if (m_wordNumber < 0 || m_wordNumber >= static_cast<int>(m_lists.size())) return;
    int lo = low, hi = found;
    while (lo < hi) {
        const int middle = lo + (hi - lo) / 2;
        if (compareEntry(middle, exact) == 0)
            hi = middle;
        else
            lo = middle + 1;
    }
    const int first = lo;
    lo = found;
    hi = high;
    while (lo < hi) {
        // Rounds up, because lo = middle would not advance otherwise: with lo 4 and hi 5, rounding
        // down gives 4 again.
        const int middle = lo + (hi - lo + 1) / 2;
        if (compareEntry(middle, exact) == 0)
            lo = middle;
        else
            hi = middle - 1;
    }
    const int last = lo;
    CPIdList& list = m_lists[m_wordNumber];
    list.clear();
    for (int e = first; e <= last; ++e) {
        // Entries of other blocks replace the cached block: read one at a time.
        const std::optional<base::ByteView> bytes = getEntry(m_table, e, CPQSIFiles::getBlockSize(m_fileIndex));
        const std::optional<SPQSIEntryView> view = bytes ? readEntry(*bytes) : std::nullopt;
        if (view) appendIds(view->ids, view->count, list);
    }
    // Each entry brings its own run of ids, so the joined list must be sorted before containsId
    // can bisect it.
    std::sort(list.begin(), list.end());
}

// Expects an ascending list and inclusive bounds. An empty list or bounds outside it give false.
bool CPQSIQuery::containsId(const CPIdList& list, data::IDObject_t id, int low, int high) {
    if (list.empty() || low < 0 || high >= static_cast<int>(list.size()) || low > high) return false;
    while (true) {
        if (low == high) return list[low] == id;
        if (high == low + 1) return list[low] == id || list[high] == id;
        const int middle = (low + high) / 2;
        if (list[middle] == id) return true;
        if (list[middle] > id)
            high = middle;
        else
            low = middle;
    }
}

HRESULT CPQSIQuery::intersect(const CPIndexWords& words, CPIdList& results) {
    if (words.empty()) return E_FAIL;
    // No lists means that searchFile skipped the file, which is no error.
    if (m_lists.empty()) return S_OK;
    // Walking the shortest list costs the fewest lookups, and if some word had no hit, that list
    // is empty and the loop ends at once.
    std::size_t shortest = 0;
    for (std::size_t i = 1; i < m_lists.size(); ++i)
        if (m_lists[i].size() < m_lists[shortest].size()) shortest = i;
    for (const data::IDObject_t id : m_lists[shortest]) {
        bool everywhere = true;
        for (std::size_t i = 0; i < m_lists.size() && everywhere; ++i) {
            if (i == shortest) continue;
            const CPIdList& other = m_lists[i];
            everywhere =
                (!other.empty() && other.back() == id) || containsId(other, id, 0, static_cast<int>(other.size()) - 1);
        }
        if (everywhere) results.push_back(id);
    }
    return S_OK;
}

bool CPQSIQuery::isKindPresent(int fileIndex) const {
    switch (m_kind) {
    case kQsiRoadNames:
        return CPQSIFiles::hasRoadNames(fileIndex);
    case kQsiSettlementNames:
        return CPQSIFiles::hasSettlementNames(fileIndex);
    case kQsiAddressPointNames:
        return CPQSIFiles::hasAddressPointNames(fileIndex);
    case kQsiRouteNumbers:
        return CPQSIFiles::hasRouteNumbers(fileIndex);
    case kQsiPOINames:
        return CPQSIFiles::hasPOINames(fileIndex);
    case kQsiPOIStreets:
        return CPQSIFiles::hasPOIStreets(fileIndex);
    case kQsiPOISettlements:
        return CPQSIFiles::hasPOISettlements(fileIndex);
    case kQsiPostcodes:
    case kQsiPostcodeLookup:
        return CPQSIFiles::hasPostcodes(fileIndex);
    default:
        return false;
    }
}

// Returns -1 for an unknown id. Ranks are gathered only while m_collectRanks is set.
int CPQSIQuery::getRank(data::IDObject_t id) const {
    const auto it = m_ranks.find(id);
    return it == m_ranks.end() ? -1 : it->second;
}

HRESULT CPQSIQuery::lookupPostcodes(CPIndexWords& words, const CPIdList& ids) {
    for (const data::IDObject_t id : ids) {
        // The low byte of the id tells which file it came from.
        const int n = static_cast<int>(id & 0xFF);
        if (!CPQSIFiles::hasPostcodes(n)) continue;
        if (!openFile(CPQSIFiles::getEntry(n).path)) return E_FAIL;
        const CPQSIInUse reading(m_fileIndex);
        if (read32(m_file, SPQSIHeader::kVersion) != SPQSIHeader::kSupportedVersion) return E_FAIL;
        const std::optional<SPQSITable> table = sectionTable(m_file, SPQSIHeader::sectionOf(kQsiPostcodes), n);
        if (!table) return E_FAIL;
        const int count = getEntryCount(*table);
        const std::uint16_t blockSize = CPQSIFiles::getBlockSize(n);
        // The table is ordered by postcode and not by id, so each entry has to be tried. The scan
        // stops once `words` holds two, counted over all ids together.
        for (int k = 0; k < count && words.size() < 2; ++k) {
            const std::optional<base::ByteView> bytes = getEntry(*table, k, blockSize);
            const std::optional<SPQSIEntryView> view = bytes ? readEntry(*bytes) : std::nullopt;
            if (!view || view->count == 0) continue;
            // Puts the file index in place of the rank byte, as appendIds does, so that stored
            // values compare with `id`.
            const auto idAt = [&](std::uint32_t i) { return (read32(view->ids, 4 * std::size_t{i}) & ~0xFFu) | n; };
            std::uint32_t low = 0, high = view->count - 1;
            while (true) {
                const std::uint32_t middle = low + (high - low) / 2;
                if (idAt(middle) == id) {
                    words.emplace_back(view->word);
                    break;
                }
                if (low == high) break;
                if (id > idAt(middle))
                    low = middle + 1;
                else
                    high = middle;
            }
        }
    }
    return S_OK;
}

// ---- the address query ------------------------------------------------------

HRESULT CPQSIAddressQuery::searchFileWord(int number, int count, const std::string& word, AbortFn cancel) {
    return searchAddressWord(number, count, word, cancel);
}

// Roads are sought only among those of settlementId. Settlements are sought word by word if
// wholeWords is set, otherwise by wholeText, first in the prefix records and then among the full
// names.
HRESULT CPQSIAddressQuery::searchAddressWord(int number, int count, const std::string& word, AbortFn cancel) {
    if (m_kind == kQsiRoadNames) {
        const std::optional<SPQSITable> keyed = sectionTable(m_file, SPQSIHeader::kRoadsBySettlement, m_fileIndex);
        if (!keyed || settlementId == 0) return E_FAIL;
        const std::optional<SPQSITable> roads = findKeyed(*keyed, settlementId);
        if (!roads || word.empty()) return S_OK;
        int first = 0, end = 0;
        getFirstCharRange(*roads, word[0], &first, &end);
        if (first < end) {
            setCurrentTable(*roads, word, number);
            // Every word but the last must be a whole index word.
            findPrefixRange(first, end - 1, number < count - 1);
        }
        return S_OK;
    }
    if (m_kind != kQsiSettlementNames) return E_FAIL;
    if (wholeWords) return searchWord(number, word, cancel, true);
    const std::optional<SPQSITable> records = sectionTable(m_file, SPQSIHeader::kSettlementPrefixes, m_fileIndex);
    if (!records) return E_FAIL;
    const int recordCount = static_cast<int>(read32(records->bytes, records->at));
    if (recordCount > 0) {
        // Compares wholeText instead of `word`, so every word's list gets the same ids and
        // intersect keeps them.
        setCurrentTable(*records, wholeText, number);
        // A failure here only means that no record was usable, and the search goes on in the full
        // names.
        if (base::succeeded(findExact(0, recordCount - 1, *records))) return S_OK;
    }
    if (wholeText.empty()) return E_FAIL;
    const std::optional<SPQSITable> names = sectionTable(m_file, SPQSIHeader::kFullSettlementNames, m_fileIndex);
    if (!names) return E_FAIL;
    int first = 0, end = 0;
    getFirstCharRange(*names, wholeText[0], &first, &end);
    if (first < end) {
        setCurrentTable(*names, wholeText, number);
        findPrefixRange(first, end - 1, false);
    }
    return S_OK;
}

// With `exact`, an entry longer than the word sorts after it instead of matching: for "nowy",
// "nowyswiat" gives 1, but 0 without `exact`.
int CPQSIAddressQuery::compareEntry(int entry, bool exact) {
    const std::optional<base::ByteView> bytes = getEntry(m_table, entry, CPQSIFiles::getBlockSize(m_fileIndex));
    const std::optional<SPQSIEntryView> view = bytes ? readEntry(*bytes) : std::nullopt;
    if (!view) return 1;
    for (std::size_t i = 0;; ++i) {
        if (i >= m_word.size()) return exact && i < view->word.size() ? 1 : 0;
        if (i >= view->word.size()) return -1;
        const auto e = static_cast<signed char>(view->word[i]), w = static_cast<signed char>(m_word[i]);
        if (e != w) return e - w;
    }
}

namespace {

// An 8-byte head (count, name width, ids per record) precedes records of equal size. With width 8
// and 10 ids a record takes 48 bytes, so record 2 starts at 8 + 96 = 104 from the table and its
// ids at 112.
struct SPRecordLayout {
    std::uint32_t count = 0;
    std::uint16_t width = 0;
    std::uint16_t ids = 0;
    std::size_t recordSize() const { return width + 4 * std::size_t{ids}; }
};

SPRecordLayout recordLayout(const SPQSITable& records) {
    SPRecordLayout layout;
    layout.count = read32(records.bytes, records.at);
    layout.width = records.bytes.read<std::uint16_t>(records.at + 4).value_or(0);
    layout.ids = records.bytes.read<std::uint16_t>(records.at + 6).value_or(0);
    return layout;
}

}  // namespace

// Matches the whole name, not a prefix. Shorter names end at a zero byte, while one filling the
// width has none, so the end of the field counts as zero. A word longer than the width never
// matches.
int CPQSIAddressQuery::compareRecord(int record, const SPQSITable& records) {
    const SPRecordLayout layout = recordLayout(records);
    const std::optional<base::ByteView> name =
        records.bytes.sub(records.at + 8 + layout.recordSize() * static_cast<std::size_t>(record), layout.width);
    if (!name) return 1;
    for (std::size_t i = 0;; ++i) {
        const char n = i < name->size() ? static_cast<char>((*name).data()[i]) : '\0';
        if (i >= m_word.size()) return n == '\0' ? 0 : 1;
        if (n == '\0') return -1;
        const auto a = static_cast<signed char>(n), b = static_cast<signed char>(m_word[i]);
        if (a != b) return a - b;
    }
}

void CPQSIAddressQuery::collectRecord(int record, const SPQSITable& records) {
    if (m_wordNumber < 0 || m_wordNumber >= static_cast<int>(m_lists.size())) return;
    const SPRecordLayout layout = recordLayout(records);
    const std::optional<base::ByteView> ids =
        records.bytes.sub(records.at + 8 + layout.recordSize() * static_cast<std::size_t>(record) + layout.width,
                          4 * std::size_t{layout.ids});
    CPIdList& list = m_lists[m_wordNumber];
    list.clear();
    // Unused id slots with zero upper bits are dropped by appendIds.
    if (ids) appendIds(*ids, layout.ids, list);
    std::sort(list.begin(), list.end());
}

// Bisects like findPrefixRange but wants one equal record, and E_FAIL also stands for "not found".
// m_word and m_wordNumber must be set beforehand.
HRESULT CPQSIAddressQuery::findExact(int low, int high, const SPQSITable& records) {
    const SPRecordLayout layout = recordLayout(records);
    // Checks once that all records lie within the file before any is compared.
    if (layout.count == 0 || !records.bytes.has(records.at + 8, layout.recordSize() * layout.count)) return E_FAIL;
    while (true) {
        if (low >= high) {
            if (low == high && compareRecord(low, records) == 0) {
                collectRecord(low, records);
                return S_OK;
            }
            return E_FAIL;
        }
        if (high == low + 1) {
            for (const int r : {low, high}) {
                if (compareRecord(r, records) == 0) {
                    collectRecord(r, records);
                    return S_OK;
                }
            }
            return E_FAIL;
        }
        const int middle = (low + high) / 2;
        const int c = compareRecord(middle, records);
        if (c == 0) {
            collectRecord(middle, records);
            return S_OK;
        }
        if (c > 0)
            high = middle;
        else
            low = middle;
    }
}

}  // namespace device
