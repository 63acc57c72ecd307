#pragma once

// A slot for every 32-bit id of the form volume (bits 24-31) and number
// (bits 0-23), found by the id's bits alone: no hashing, probing or removal.
// A volume's directory and a page of 2^kPageBits slots are made the first
// time an id of theirs is asked for, and slots read as all zero bytes until
// written. Searches that are run again and again keep the pages: emptying
// the table zeroes only the pages touched since it was last emptied.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace base {

template <class Slot, int kPageBits = 12>
class CPIdPageTable {
    static_assert(std::is_trivially_copyable_v<Slot> && std::is_trivially_destructible_v<Slot>,
                  "slots are zeroed as bytes");
    static_assert(kPageBits > 0 && kPageBits < 24);

public:
    static constexpr std::uint32_t kPageSlots = std::uint32_t{1} << kPageBits;
    static constexpr std::uint32_t kPagesPerVolume = std::uint32_t{1} << (24 - kPageBits);

    CPIdPageTable() = default;
    CPIdPageTable(const CPIdPageTable&) = delete;
    CPIdPageTable& operator=(const CPIdPageTable&) = delete;

    /// The id's slot to read, or null while its page is not made (every slot of it then reads as zero).
    const Slot* find(std::uint32_t id) const {
        Page* page = pageOf(id);
        return page ? &page->slots[id & (kPageSlots - 1)] : nullptr;
    }

    /// The id's slot to read and write, its page made when needed; null when no memory could be had for it.
    Slot* slot(std::uint32_t id) {
        Page* page = pageOf(id);
        if (!page) {
            page = makePage(id);
            if (!page) return nullptr;
        }
        if (!page->touched) {
            page->touched = true;
            m_touched.push_back(page);  // room was made with the page
        }
        return &page->slots[id & (kPageSlots - 1)];
    }

    /// Hands every slot of the pages touched since the table was last emptied to fn, page by page in the order
    /// they were first touched.
    template <class Fn>
    void forEachTouched(Fn fn) const {
        for (Page* page : m_touched)
            for (Slot& s : page->slots) fn(s);
    }

    /// Zeroes every slot and keeps the pages for the next use.
    void clear() {
        for (Page* page : m_touched) {
            std::memset(static_cast<void*>(page->slots), 0, sizeof(page->slots));
            page->touched = false;
        }
        m_touched.clear();
    }

    /// Empties the table; of its pages only the first `keptPages` made stay, the rest and their directories go.
    void release(std::size_t keptPages) {
        clear();
        if (m_made.size() <= keptPages) return;
        for (std::size_t i = keptPages; i < m_made.size(); ++i) {
            const std::uint32_t first = m_made[i]->firstId;
            m_volumes[first >> 24][(first >> kPageBits) & (kPagesPerVolume - 1)] = nullptr;
        }
        m_made.resize(keptPages);
        for (std::unique_ptr<Page*[]>& directory : m_volumes) {
            if (!directory) continue;
            bool used = false;
            for (std::uint32_t i = 0; i < kPagesPerVolume && !used; ++i) used = directory[i] != nullptr;
            if (!used) directory.reset();
        }
    }

    /// Pages made and kept, touched or not.
    std::size_t getPageCount() const { return m_made.size(); }
    /// Pages touched since the table was last emptied.
    std::size_t getTouchedCount() const { return m_touched.size(); }

private:
    struct Page {
        Slot slots[kPageSlots];
        /// The first id the page holds, by which a page given back is taken out of its directory.
        std::uint32_t firstId;
        bool touched;
    };

    Page* pageOf(std::uint32_t id) const {
        Page* const* directory = m_volumes[id >> 24].get();
        return directory ? directory[(id >> kPageBits) & (kPagesPerVolume - 1)] : nullptr;
    }

    /// A new page for the id, entered in its directory and in the list of pages made.
    Page* makePage(std::uint32_t id) {
        std::unique_ptr<Page*[]>& directory = m_volumes[id >> 24];
        if (!directory) {
            directory.reset(new (std::nothrow) Page*[kPagesPerVolume]());
            if (!directory) return nullptr;
        }
        // Room in both lists first, so that a page once made is always listed and listing it as touched
        // cannot fail.
        try {
            m_made.reserve(m_made.size() + 1);
            m_touched.reserve(m_made.size() + 1);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        std::unique_ptr<Page> made(new (std::nothrow) Page());
        if (!made) return nullptr;
        made->firstId = id & ~(kPageSlots - 1);
        made->touched = false;
        Page* page = made.get();
        directory[(id >> kPageBits) & (kPagesPerVolume - 1)] = page;
        m_made.push_back(std::move(made));
        return page;
    }

    std::array<std::unique_ptr<Page* []>, 256> m_volumes {};
    std::vector<std::unique_ptr<Page>> m_made;
    /// The pages that may hold a slot written since the table was last emptied.
    std::vector<Page*> m_touched;
};

}  // namespace base
