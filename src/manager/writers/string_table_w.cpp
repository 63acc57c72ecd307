/*
 * Gathers the distinct texts of a data file through a hash index, counts their uses, then orders
 * them and writes them as one scrambled block; a separate string class writes a single
 * length-prefixed text. Callers first add every text and keep the temporary ids, then
 * assignOffsets sorts the entries and replaces each id with a byte offset, and only then can
 * internalSerialize write them, since it relies on that order and those offsets. The index points
 * at heap entries whose addresses survive sorting.
 */
#include "manager/writers/string_table_w.h"

#include "base/codec/kvdf_scrambler.h"
#include "base/text/code_page.h"
#include "manager/writers/text_index_files.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

// The size stays a power of two because the probes wrap with a mask instead of a division. Entries
// are distinct already, so moving a slot needs only its stored hash and the next free place, with
// no text compared.
void CPKVDFStringTableW::rehash(std::size_t count) {
    std::size_t size = 64;
    while (size < count) size *= 2;
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    const std::size_t mask = size - 1;
    for (const Slot& slot : old) {
        if (!slot.entry) continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].entry) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

// A null pointer counts as the empty text, which gets an entry like any other.
std::uint32_t CPKVDFStringTableW::addString(const char* text) {
    const std::string_view key(text ? text : "");
    // Growing before the probe keeps at least half the slots free, so the search below always
    // meets an empty one and ends. With 64 slots the 33rd text gives 66 > 64 and doubles the
    // index; the first text of all turns 0 slots into 64.
    if (2 * (entries_.size() + 1) > slots_.size()) rehash(2 * slots_.size());
    const std::size_t hash = std::hash<std::string_view>()(key);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].entry; i = (i + 1) & mask) {
        Entry* known = slots_[i].entry;
        if (slots_[i].hash == hash && known->text == key) {
            ++known->useCount;
            return known->id;
        }
    }
    auto entry = std::make_unique<Entry>();
    entry->text.assign(key);
    entry->id = ++nextId_;
    entry->useCount = 1;
    // The extra byte is the terminating zero stored after each text.
    uniqueBytes_ += static_cast<std::uint32_t>(key.size()) + 1;
    slots_[i] = {hash, entry.get()};
    entries_.push_back(std::move(entry));
    return entries_.back()->id;
}

HRESULT CPKVDFStringTableW::assignOffsets(CPIdTranslation& translation) {
    // Most used first; then shorter first; then by the bytes, unsigned. The
    // counts, lengths and first bytes are sorted beside the entries, so that
    // only texts of one count and length that share their first bytes visit
    // the texts themselves.
    constexpr std::size_t kHeadBytes = 16;
    struct Key {
        std::uint32_t useCount;
        std::size_t length;
        // The first bytes, big-endian and padded with zeros: between texts
        // of one length the numbers order as the bytes do.
        std::uint64_t head[2];
        const Entry* entry;
        std::size_t index;
    };
    std::vector<Key> keys;
    keys.reserve(entries_.size());
    for (std::size_t k = 0; k < entries_.size(); ++k) {
        const std::string& text = entries_[k]->text;
        Key key{entries_[k]->useCount, text.size(), {0, 0}, entries_[k].get(), k};
        for (std::size_t i = 0; i < kHeadBytes; ++i) {
            const std::uint64_t byte = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
            // Eight bytes go into each number: "ab" makes head[0] 0x6162000000000000 and leaves
            // head[1] zero.
            key.head[i / 8] = key.head[i / 8] << 8 | byte;
        }
        keys.push_back(key);
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.useCount != b.useCount) return a.useCount > b.useCount;
        if (a.length != b.length) return a.length < b.length;
        if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
        // Up to 16 bytes, equal heads would mean equal texts, and the entries hold no duplicates.
        return a.length > kHeadBytes && a.entry->text < b.entry->text;  // std::string compares as unsigned char
    });
    std::vector<std::unique_ptr<Entry>> sorted;
    sorted.reserve(entries_.size());
    for (const Key& key : keys) sorted.push_back(std::move(entries_[key.index]));
    entries_ = std::move(sorted);
    // Offset 0 belongs to the lone zero byte ahead of the texts. If "a" sorts before "bc", they
    // get offsets 1 and 3, and the next text 6.
    std::uint64_t offset = 1;
    for (auto& entry : entries_) {
        // An offset past 24 bits would be cut short in the object records.
        if (offset > kMaxTextOffset) return E_FAIL;
        const HRESULT hr = translation.addString(entry->id, static_cast<std::uint32_t>(offset));
        if (failed(hr)) return hr;
        entry->id = static_cast<std::uint32_t>(offset);
        offset += entry->text.size() + 1;
    }
    return S_OK;
}

HRESULT CPKVDFStringTableW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    for (const auto& entry : entries_) {
        // The id is the final offset by now. This loop runs before anything goes to the file, so a
        // failure here leaves the file unwritten by this call.
        const HRESULT hr = writeTextIndexString(entry->text.c_str(), entry->id);
        if (failed(hr)) return hr;
    }
    // Nine bytes precede the texts: two 32-bit numbers and the leading zero, which uniqueBytes_
    // does not count.
    std::vector<std::uint8_t> bytes(9 + static_cast<std::size_t>(uniqueBytes_));
    const std::uint32_t head[2] = {getCount(), uniqueBytes_};
    std::memcpy(bytes.data(), head, 8);
    // The lone leading zero and each text with its zero are scrambled as runs
    // of their own, each from the first key byte.
    bytes[8] = 0;
    base::scrambleKvdfText(&bytes[8], &bytes[8], 1);
    std::size_t at = 9;
    for (const auto& entry : entries_) {
        const auto length = static_cast<std::int32_t>(entry->text.size() + 1);
        base::scrambleKvdfText(&bytes[at], reinterpret_cast<const std::uint8_t*>(entry->text.c_str()), length);
        at += static_cast<std::size_t>(length);
    }
    return file.writeExact(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Builds the bytes that internalSerialize writes, so it must run first. The terminator stays
// outside the scrambled length, and an empty string yields just that one zero byte.
HRESULT CPKVDFHashedStringW::preSerialize() {
    const int length = getLength();
    narrow_.assign(static_cast<std::size_t>(length) + 1, 0);
    if (length > 0) {
        base::wideToAnsi(reinterpret_cast<char*>(narrow_.data()), getTextPtr(), length + 1);
        narrow_[static_cast<std::size_t>(length)] = 0;
        base::scrambleKvdfText(narrow_.data(), narrow_.data(), length);
    }
    return S_OK;
}

HRESULT CPKVDFHashedStringW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    const int length = getLength();
    if (length > 0xFFFF) {
        base::reportLogicError(u"CPKVDFHashedStringW::internalSerialize", u"Błąd Logiczny");
        return E_FAIL;
    }
    // The count leaves out the terminator, though the bytes after it include it: two characters
    // are written as the number 2 and three bytes.
    const auto count = static_cast<std::uint16_t>(length);
    const HRESULT hr = file.writeExact(&count, 2);
    if (failed(hr)) return hr;
    return file.writeExact(narrow_.data(), static_cast<std::uint32_t>(narrow_.size()));
}

// Frees the converted text whether or not writing succeeded, and hands the result on unchanged.
HRESULT CPKVDFHashedStringW::postSerialize(HRESULT result) {
    narrow_.clear();
    narrow_.shrink_to_fit();
    return result;
}

}  // namespace manager
