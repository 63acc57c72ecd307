#pragma once

// Word queries over the search index files: the objects whose names hold
// every word of a list, through one kind of name table in every index file
// of the chosen country, appended to a result list as object ids. The
// address form can also match a whole settlement name (through the prefix
// records and the full names) and find the roads of one settlement.

#include "base/containers/ref_count.h"
#include "base/text/cp_string.h"
#include "data/object_id.h"
#include "search/qsi_files.h"
#include "search/search_text.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace device {

class CPQSISearcher;

/// Asked now and then during a long run; non-zero stops it.
using AbortFn = int (*)();

using CPIdList = std::vector<data::IDObject_t>;

class CPQSIQuery : public base::CPRefCount {
public:
    explicit CPQSIQuery(CPQSISearcher* owner = nullptr) : m_owner(owner) {}
    ~CPQSIQuery() override = default;

    /// Kinds 0 to 7: appends the ids found for the words. Kind 8 reads
    /// `results` as ids and appends their postcodes to `words`.
    HRESULT run(int kind, CPIndexWords& words, CPIdList& results, AbortFn cancel, const base::CPString* country);
    HRESULT searchFiles(CPIndexWords& words, CPIdList& results, const base::CPString* country, bool reverse,
                        AbortFn cancel);
    /// Searches one index file for every word, filling one list a word.
    HRESULT searchFile(std::u16string path, int countryId, const CPIndexWords& words, AbortFn cancel);
    /// The sign of (entry's word - current word) as a prefix comparison.
    virtual int compareEntry(int entry, bool exact);

    bool isKindPresent(int fileIndex) const;
    static bool containsId(const CPIdList& list, data::IDObject_t id, int low, int high);
    HRESULT intersect(const CPIndexWords& words, CPIdList& results);

    int getKind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    void setCollectRanks(bool on) { m_collectRanks = on; }
    /// The rank byte stored with an id in the index; -1 when not collected.
    int getRank(data::IDObject_t id) const;
    const std::map<data::IDObject_t, int>& getRanks() const { return m_ranks; }

protected:
    /// Searches the open file for word `number` of `count`.
    virtual HRESULT searchFileWord(int number, int count, const std::string& word, AbortFn cancel);
    HRESULT searchWord(int number, const std::string& word, AbortFn cancel, bool exact);
    void findPrefixRange(int low, int high, bool exact);
    void collectEntry(int entry);
    void collectRange(int found, int low, int high, bool exact);
    /// Appends the ids of an entry to the current word's list.
    void appendIds(base::ByteView ids, std::uint32_t count, CPIdList& list);
    HRESULT lookupPostcodes(CPIndexWords& words, const CPIdList& ids);
    bool openFile(const std::u16string& path);
    void setCurrentTable(const SPQSITable& table, const std::string& word, int number);

    bool m_collectRanks = false;
    CPQSISearcher* m_owner;
    std::map<data::IDObject_t, int> m_ranks;
    int m_kind = 0;
    SPQSITable m_table;
    base::ByteView m_file;
    int m_fileIndex = 0;
    std::vector<CPIdList> m_lists;
    std::string m_word;
    int m_wordNumber = 0;
};

class CPQSIAddressQuery : public CPQSIQuery {
public:
    using CPQSIQuery::CPQSIQuery;

    int compareEntry(int entry, bool exact) override;

    /// The whole input field in search form (8-bit, map code page).
    std::string wholeText;
    /// The settlement whose roads kind 0 reads.
    data::IDObject_t settlementId = 0;
    /// Kind 1 matches whole index words instead of prefixes.
    bool wholeWords = false;

protected:
    HRESULT searchFileWord(int number, int count, const std::string& word, AbortFn cancel) override;

private:
    HRESULT searchAddressWord(int number, int count, const std::string& word, AbortFn cancel);
    HRESULT findExact(int low, int high, const SPQSITable& records);
    int compareRecord(int record, const SPQSITable& records);
    void collectRecord(int record, const SPQSITable& records);
};

}  // namespace device
