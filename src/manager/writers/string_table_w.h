#pragma once

// The string table of a data file being written: every text of the file's
// objects is stored once, the most used first, and objects refer to a text
// by its byte offset in the table. Also the metadata string of the manifest.

#include "base/containers/storable.h"
#include "base/text/cp_string.h"
#include "manager/writers/object_w.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace manager {

/// Text offsets are stored in at most 24 bits.
inline constexpr std::uint32_t kMaxTextOffset = 0xFFFFFFu;

class CPKVDFStringTableW : public base::CPStorableObjectW {
public:
    struct Entry {
        std::string text;  // 8-bit, without its terminating zero
        std::uint32_t id = 0;
        std::uint32_t useCount = 0;
    };

    /// The temporary id of the text (ids start at 1); a text added before
    /// keeps its id and counts one more use.
    std::uint32_t addString(const char* text);
    /// Makes room for about n distinct texts.
    void reserve(std::size_t n) {
        entries_.reserve(n);
        if (2 * n > slots_.size()) rehash(2 * n);
    }
    /// Orders the texts, gives each its offset and registers temporary id ->
    /// offset. E_FAIL when the table would outgrow 24-bit offsets.
    HRESULT assignOffsets(CPIdTranslation& translation);

    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;

    std::uint32_t getCount() const { return static_cast<std::uint32_t>(entries_.size()); }
    std::uint32_t getUniqueBytes() const { return uniqueBytes_; }
    const std::vector<std::unique_ptr<Entry>>& getEntries() const { return entries_; }

private:
    /// A slot of the index of texts: open addressing, at most half full. The
    /// hash beside the entry spares a visit to every other text on the way.
    struct Slot {
        std::size_t hash = 0;
        Entry* entry = nullptr;
    };
    /// Lays the index out again with at least `count` slots.
    void rehash(std::size_t count);

    std::vector<std::unique_ptr<Entry>> entries_;
    // Finds a text added before; the table is ordered only when offsets are given.
    std::vector<Slot> slots_;
    std::uint32_t nextId_ = 0;
    std::uint32_t uniqueBytes_ = 0;
};

/// A metadata string: UTF-16 text stored as a 16-bit length and the
/// scrambled 8-bit text with its (plain) terminating zero.
class CPKVDFHashedStringW : public base::CPString, public base::CPStorableObjectW {
public:
    using base::CPString::CPString;
    CPKVDFHashedStringW(const base::CPString& text) : base::CPString(text) {}

    HRESULT preSerialize() override;
    HRESULT internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) override;
    HRESULT postSerialize(HRESULT result) override;

private:
    std::vector<std::uint8_t> narrow_;
};

}  // namespace manager
