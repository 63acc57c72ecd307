#pragma once

// The kernel's chained hash map. The bucket count is fixed (17 unless
// `initHashTable` chooses another) and never grows by itself: owners that
// expect many entries choose it before the first insertion. Entries are cut
// from blocks of a size given to the constructor and all blocks are given
// back together when the map empties.

#include "base/containers/hash.h"
#include "base/containers/position.h"
#include "base/text/cp_string.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace base {

/// The hash and key equality of a map kind. Numbers and pointers hash as
/// (k XOR 16777619) times 16777619 over their low 32 bits.
template <class KEY, class VALUE, class Enable = void>
struct CPHashTraits {
    static std::uint32_t hash(const KEY& key) {
        std::uint32_t k;
        if constexpr (std::is_pointer_v<KEY>) {
            k = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
        } else {
            k = static_cast<std::uint32_t>(key);
        }
        return (k ^ 16777619u) * 16777619u;
    }
    static bool equal(const KEY& a, const KEY& b) { return a == b; }
};

/// 16-bit keys to pointers or other values: the key itself.
template <class VALUE>
struct CPHashTraits<std::uint16_t, VALUE, std::enable_if_t<!std::is_same_v<VALUE, std::uint16_t>>> {
    static std::uint32_t hash(std::uint16_t key) { return key; }
    static bool equal(std::uint16_t a, std::uint16_t b) { return a == b; }
};

/// 16-bit keys to 16-bit values: the key shifted right by 4, so sixteen
/// neighbouring codes share a bucket.
template <>
struct CPHashTraits<std::uint16_t, std::uint16_t> {
    static std::uint32_t hash(std::uint16_t key) { return static_cast<std::uint32_t>(key) >> 4; }
    static bool equal(std::uint16_t a, std::uint16_t b) { return a == b; }
};

/// Text keys: h = h times 33 plus each UTF-16 unit up to the terminator;
/// letter case matters.
template <class VALUE>
struct CPHashTraits<CPString, VALUE> {
    static std::uint32_t hash(const CPString& key) {
        std::uint32_t h = 0;
        for (const char16_t* p = key; *p; ++p) h = h * 33u + *p;
        return h;
    }
    static bool equal(const CPString& a, const CPString& b) { return a == b; }
};

template <class KEY, class VALUE, class TRAITS = CPHashTraits<KEY, VALUE>>
class CPHashMap {
    struct Assoc {
        Assoc* next = nullptr;
        std::uint32_t bucket = 0;
        KEY key{};
        VALUE value{};
    };
    struct Block {
        Block* prev;
        Assoc* items;
    };

public:
    explicit CPHashMap(std::int32_t blockSize = 10) : m_blockSize(blockSize > 0 ? blockSize : 1) {}
    CPHashMap(const CPHashMap&) = delete;
    CPHashMap& operator=(const CPHashMap&) = delete;
    ~CPHashMap() { removeAll(true); }

    /// Drops every entry when a bucket array exists, then allocates a zeroed
    /// array of the given count when asked; the count is kept either way.
    void initHashTable(std::uint32_t bucketCount, bool allocateNow = true) {
        if (m_buckets) removeAll(true);
        if (bucketCount == 0) bucketCount = 1;
        if (allocateNow) m_buckets = new Assoc*[bucketCount]();
        m_bucketCount = bucketCount;
    }

    std::int32_t getCount() const { return m_count; }
    std::int32_t getSize() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    std::uint32_t getHashTableSize() const { return m_bucketCount; }

    /// True and the value when the key is present; never allocates.
    bool lookup(const KEY& key, VALUE& out) const {
        const Assoc* a = find(key);
        if (!a) return false;
        out = a->value;
        return true;
    }
    /// The value, or a zero value when the key is absent (a stored zero looks
    /// the same as a miss).
    VALUE get(const KEY& key) const {
        const Assoc* a = find(key);
        return a ? a->value : VALUE{};
    }
    /// The value slot of the key, inserted with a zero value when missing.
    VALUE& operator[](const KEY& key) {
        const std::uint32_t h = TRAITS::hash(key) % m_bucketCount;
        if (m_buckets) {
            for (Assoc* a = m_buckets[h]; a; a = a->next)
                if (TRAITS::equal(a->key, key)) return a->value;
        } else {
            m_buckets = new Assoc*[m_bucketCount]();
        }
        Assoc* a = takeAssoc();
        a->key = key;
        a->bucket = h;
        a->next = m_buckets[h];
        m_buckets[h] = a;
        return a->value;
    }
    void setAt(const KEY& key, const VALUE& value) { (*this)[key] = value; }

    /// True when the key was there and is removed.
    bool removeKey(const KEY& key) {
        if (!m_buckets) return false;
        const std::uint32_t h = TRAITS::hash(key) % m_bucketCount;
        for (Assoc** link = &m_buckets[h]; *link; link = &(*link)->next) {
            Assoc* a = *link;
            if (!TRAITS::equal(a->key, key)) continue;
            *link = a->next;
            giveBack(a);
            if (m_count == 0) removeAll(false);
            return true;
        }
        return false;
    }

    /// Drops every entry and gives back every block; the bucket array is
    /// released or, when kept, cleared.
    void removeAll(bool releaseTable = true) {
        if (m_buckets) {
            if (releaseTable) {
                delete[] m_buckets;
                m_buckets = nullptr;
            } else {
                std::fill_n(m_buckets, m_bucketCount, nullptr);
            }
        }
        while (m_blocks) {
            Block* prev = m_blocks->prev;
            delete[] m_blocks->items;
            delete m_blocks;
            m_blocks = prev;
        }
        m_count = 0;
        m_free = nullptr;
    }

    /// Before the first entry, or null for an empty map.
    CPPosition getStartPosition() const { return m_count ? CPPosition::beforeStart() : CPPosition(); }
    /// The entry at pos, in bucket order and newest first within a bucket;
    /// pos moves on (null after the last). Never call it with a null pos.
    void getNextAssoc(CPPosition& pos, KEY& key, VALUE& value) const {
        const Assoc* a;
        if (pos == CPPosition::beforeStart()) {
            a = firstFrom(0);
        } else {
            a = static_cast<const Assoc*>(pos.node());
        }
        const Assoc* following = a->next ? a->next : firstFrom(a->bucket + 1);
        pos = CPPosition(const_cast<Assoc*>(following));
        key = a->key;
        value = a->value;
    }

private:
    const Assoc* find(const KEY& key) const {
        if (!m_buckets) return nullptr;
        for (const Assoc* a = m_buckets[TRAITS::hash(key) % m_bucketCount]; a; a = a->next)
            if (TRAITS::equal(a->key, key)) return a;
        return nullptr;
    }
    const Assoc* firstFrom(std::uint32_t bucket) const {
        for (std::uint32_t b = bucket; b < m_bucketCount; ++b)
            if (m_buckets[b]) return m_buckets[b];
        return nullptr;
    }
    Assoc* takeAssoc() {
        Assoc* a;
        if (m_free) {
            a = m_free;
            m_free = a->next;
        } else {
            // A new block's first entry is taken at once; the others are
            // pushed from the last down, so they leave in block order.
            Block* block = new Block{m_blocks, new Assoc[static_cast<std::size_t>(m_blockSize)]};
            m_blocks = block;
            for (std::int32_t i = m_blockSize - 1; i >= 1; --i) {
                block->items[i].next = m_free;
                m_free = &block->items[i];
            }
            a = &block->items[0];
        }
        ++m_count;
        a->value = VALUE{};
        return a;
    }
    void giveBack(Assoc* a) {
        a->key = KEY{};  // a string key lets its text go
        a->next = m_free;
        m_free = a;
        --m_count;
    }

    Assoc** m_buckets = nullptr;
    std::uint32_t m_bucketCount = 17;
    std::int32_t m_count = 0;
    Assoc* m_free = nullptr;
    Block* m_blocks = nullptr;
    std::int32_t m_blockSize;
};

/// The map from pointers to pointers.
using CPMapPtrToPtr = CPHashMap<void*, void*>;

}  // namespace base
