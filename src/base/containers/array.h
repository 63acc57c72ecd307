#pragma once

// The kernel's growable array: a contiguous buffer with a size, a capacity
// and a grow step. No operation checks an index: callers keep indices below
// the size (the `setAtGrow` and `insertAt` forms grow the array instead).

#include "base/containers/sort.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

template <class TYPE, class ARG_TYPE = const TYPE&>
class CPArray {
    static_assert(!std::is_same_v<TYPE, bool>, "use a byte for flags");

public:
    CPArray() = default;
    explicit CPArray(std::int32_t growBy) : m_growBy(growBy) {}
    CPArray(const CPArray& other) { append(other); }
    CPArray(CPArray&& other) noexcept : m_items(std::move(other.m_items)), m_growBy(other.m_growBy) {}
    CPArray& operator=(const CPArray& other) {
        if (this == &other) return *this;
        m_items = std::vector<TYPE>();
        append(other);
        return *this;
    }
    CPArray& operator=(CPArray&& other) noexcept {
        m_items = std::move(other.m_items);
        m_growBy = other.m_growBy;
        return *this;
    }

    /// The one operation that allocates. A `newGrowBy` other than -1 becomes
    /// the grow step (0: chosen from the size).
    void setSize(std::uint32_t newSize, std::int32_t newGrowBy = -1) {
        if (newGrowBy != -1) m_growBy = newGrowBy;
        if (newSize == 0) {
            m_items = std::vector<TYPE>();
            return;
        }
        if (m_items.capacity() == 0) {
            m_items.reserve(newSize);
        } else if (newSize > m_items.capacity()) {
            std::uint32_t step = static_cast<std::uint32_t>(m_growBy);
            if (m_growBy == 0) step = std::clamp<std::uint32_t>(getSize() / 8, 4, 1024);
            std::uint32_t newMax = static_cast<std::uint32_t>(m_items.capacity()) + step;
            if (newSize >= newMax) newMax = newSize;
            m_items.reserve(newMax);
        }
        m_items.resize(newSize);
    }
    void setGrowBy(std::int32_t growBy) { m_growBy = growBy; }
    std::int32_t getGrowBy() const { return m_growBy; }
    /// Gives back the slots above the size.
    void freeExtra() {
        if (m_items.empty()) {
            m_items = std::vector<TYPE>();
        } else {
            m_items.shrink_to_fit();
        }
    }

    std::uint32_t getSize() const { return static_cast<std::uint32_t>(m_items.size()); }
    std::uint32_t getCount() const { return getSize(); }
    std::uint32_t getMaxSize() const { return static_cast<std::uint32_t>(m_items.capacity()); }
    std::int32_t getUpperBound() const { return static_cast<std::int32_t>(getSize()) - 1; }
    bool isEmpty() const { return m_items.empty(); }

    TYPE getAt(std::uint32_t i) const { return m_items[i]; }
    TYPE* elementAt(std::uint32_t i) { return m_items.data() + i; }
    const TYPE* elementAt(std::uint32_t i) const { return m_items.data() + i; }
    TYPE& operator[](std::uint32_t i) { return m_items[i]; }
    const TYPE& operator[](std::uint32_t i) const { return m_items[i]; }
    /// The buffer, or null when the array holds nothing.
    TYPE* getData() { return m_items.capacity() ? m_items.data() : nullptr; }
    const TYPE* getData() const { return m_items.capacity() ? m_items.data() : nullptr; }

    void setAt(std::uint32_t i, ARG_TYPE x) { m_items[i] = x; }
    void setAtGrow(std::uint32_t i, ARG_TYPE x) {
        TYPE value(x);  // x may live in this array
        if (i >= getSize()) setSize(i + 1);
        m_items[i] = std::move(value);
    }
    /// Appends x and returns its index.
    std::uint32_t add(ARG_TYPE x) {
        TYPE value(x);
        const std::uint32_t index = getSize();
        setSize(index + 1);
        m_items[index] = std::move(value);
        return index;
    }
    /// Appends copies of the other array's elements; returns where they start.
    std::uint32_t append(const CPArray& other) {
        const std::uint32_t start = getSize();
        const std::uint32_t count = other.getSize();
        if (count == 0) return start;
        if (&other == this) {
            const std::vector<TYPE> copyOfSelf(m_items);
            setSize(start + count);
            std::copy(copyOfSelf.begin(), copyOfSelf.end(), m_items.begin() + start);
        } else {
            setSize(start + count);
            std::copy(other.m_items.begin(), other.m_items.end(), m_items.begin() + start);
        }
        return start;
    }
    std::int32_t copy(const CPArray& other) {
        if (&other == this) return 0;
        setSize(other.getSize());
        std::copy(other.m_items.begin(), other.m_items.end(), m_items.begin());
        return 0;
    }
    /// Inserts count copies of x before element i; beyond the end the gap
    /// between the old size and i stays zero (or empty).
    void insertAt(std::uint32_t i, ARG_TYPE x, std::uint32_t count = 1) {
        if (count == 0) return;
        TYPE value(x);
        const std::uint32_t oldSize = getSize();
        if (i < oldSize) {
            setSize(oldSize + count);
            std::move_backward(m_items.begin() + i, m_items.begin() + oldSize, m_items.begin() + oldSize + count);
        } else {
            setSize(i + count);
        }
        std::fill(m_items.begin() + i, m_items.begin() + i + count, value);
    }
    void removeAt(std::uint32_t i, std::uint32_t count = 1) {
        if (count == 0) return;
        m_items.erase(m_items.begin() + i, m_items.begin() + i + count);
    }
    /// Drops every element and frees the buffer; the grow step stays.
    void removeAll() { m_items = std::vector<TYPE>(); }

    void fill(ARG_TYPE x) { std::fill(m_items.begin(), m_items.end(), x); }
    /// The index of the first element equal to x, or -1.
    template <class X>
    std::int32_t find(const X& x) const {
        for (std::uint32_t i = 0; i < getSize(); ++i)
            if (m_items[i] == x) return static_cast<std::int32_t>(i);
        return -1;
    }

    /// Sorts elements lo..hi; a range that is not 0 <= lo < hi < size (the
    /// default) sorts the whole array.
    template <class Less = std::less<>>
    void sort(std::int32_t lo = -1, std::int32_t hi = -1, Less less = {}) {
        if (m_items.empty()) return;
        sorting::sortRange(m_items.data(), static_cast<std::int64_t>(m_items.size()), lo, hi, less);
    }
    /// Bisection over an array sorted by the same order: an index of an
    /// equal element, or -1.
    template <class X, class Less = std::less<>>
    std::int32_t findIndex(const X& x, Less less = {}) const {
        return static_cast<std::int32_t>(
            sorting::findIndex(m_items.data(), static_cast<std::int64_t>(m_items.size()), x, less));
    }
    /// The lowest index of the run of elements equal to x, or -1.
    template <class X, class Less = std::less<>>
    std::int32_t findFirst(const X& x, Less less = {}) const {
        return static_cast<std::int32_t>(
            sorting::findFirst(m_items.data(), static_cast<std::int64_t>(m_items.size()), x, less));
    }
    template <class Less = std::less<>>
    void compareSwap(std::uint32_t i, std::uint32_t j, Less less = {}) {
        sorting::compareSwap(m_items[i], m_items[j], less);
    }

    TYPE* begin() { return m_items.data(); }
    TYPE* end() { return m_items.data() + m_items.size(); }
    const TYPE* begin() const { return m_items.data(); }
    const TYPE* end() const { return m_items.data() + m_items.size(); }

private:
    std::vector<TYPE> m_items;
    std::int32_t m_growBy = 0;
};

}  // namespace base
