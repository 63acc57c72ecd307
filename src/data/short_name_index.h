#pragma once

// Short names of a data file's texts, from an optional text file beside it
// (the data file's name with the extension "tsi"): a first line
// "TEXT_SHORT_NAME_INDEX_FORMAT_1_0", then lines "key;short name". A file
// with the extension "bsi" beside the data file means a binary index that
// this reader does not use; every lookup then fails.

#include "base/result.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace data {

using base::HRESULT;

class CPShortNameIndex {
public:
    enum State { kNotLoaded = 0, kEmpty = 1, kTextIndex = 2, kBinaryIndex = 3 };

    /// Reads the text index once; later calls do nothing. Always S_OK.
    HRESULT load(const char16_t* dataFilePath, int codePage);
    /// Copies at most capacity - 1 characters of the short name of a key;
    /// E_FAIL unless a text index holds the key.
    HRESULT lookup(const char16_t* key, char16_t* buffer, int capacity) const;
    int getState() const { return m_state; }

private:
    int m_state = kNotLoaded;
    std::unordered_map<std::u16string, std::size_t> m_keys;
    std::vector<std::u16string> m_values;
};

}  // namespace data
