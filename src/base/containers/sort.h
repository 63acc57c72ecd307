#pragma once

// The kernel's in-place sort and the bisection over sorted ranges.
//
// The sort is a median-of-three quicksort that leaves ranges of at most 11
// elements alone, followed by one insertion sort over the whole range. It is
// not stable: equal elements may end in any order. Callers pass less(x, y),
// true when x must come before y.

#include <cstdint>
#include <utility>

namespace base::sorting {

/// Swaps the elements when less(b, a).
template <class T, class Less>
inline void compareSwap(T& a, T& b, Less& less) {
    if (less(b, a)) std::swap(a, b);
}

// Partitions a..b with the pivot at b; returns the pivot's final index.
template <class T, class Less>
std::int64_t partition(T* data, std::int64_t a, std::int64_t b, Less& less) {
    const T pivot = data[b];
    std::int64_t i = b;
    std::int64_t j = a - 1;
    for (;;) {
        while (less(data[++j], pivot)) {
        }
        while (less(pivot, data[--i])) {
            if (i == a) break;
        }
        if (j >= i) break;
        std::swap(data[j], data[i]);
    }
    std::swap(data[j], data[b]);
    return j;
}

// Recurses into the smaller side and loops on the larger one, so the stack
// stays logarithmic even on adversarial input; the order of the work does not
// change the result.
template <class T, class Less>
void quickSort(T* data, std::int64_t lo, std::int64_t hi, Less& less) {
    while (hi - lo > 10) {
        const std::int64_t mid = (lo + hi) / 2;
        std::swap(data[mid], data[hi - 1]);
        compareSwap(data[lo], data[hi - 1], less);
        compareSwap(data[lo], data[hi], less);
        compareSwap(data[hi - 1], data[hi], less);
        const std::int64_t p = partition(data, lo + 1, hi - 1, less);
        if (p - lo < hi - p) {
            quickSort(data, lo, p - 1, less);
            lo = p + 1;
        } else {
            quickSort(data, p + 1, hi, less);
            hi = p - 1;
        }
    }
}

template <class T, class Less>
void insertionSort(T* data, std::int64_t lo, std::int64_t hi, Less& less) {
    // One backward pass carries the smallest element to lo as the sentinel.
    for (std::int64_t k = hi; k > lo; --k) compareSwap(data[k - 1], data[k], less);
    for (std::int64_t k = lo + 2; k <= hi; ++k) {
        T t = std::move(data[k]);
        std::int64_t j = k;
        while (less(t, data[j - 1])) {
            data[j] = std::move(data[j - 1]);
            --j;
        }
        data[j] = std::move(t);
    }
}

/// Sorts elements lo..hi inclusive when 0 <= lo < hi < count; any other range
/// sorts the whole of the count elements.
template <class T, class Less>
void sortRange(T* data, std::int64_t count, std::int64_t lo, std::int64_t hi, Less less) {
    if (!(0 <= lo && lo < hi && hi < count)) {
        lo = 0;
        hi = count - 1;
    }
    if (hi <= lo) return;
    quickSort(data, lo, hi, less);
    insertionSort(data, lo, hi, less);
}

/// The index of an element equal to x (neither less nor greater) in a range
/// sorted by less, or -1.
template <class T, class X, class Less>
std::int64_t findIndex(const T* data, std::int64_t count, const X& x, Less less) {
    if (count <= 0 || less(x, data[0]) || less(data[count - 1], x)) return -1;
    if (!less(data[0], x)) return 0;
    std::int64_t lo = 0;
    std::int64_t hi = count;
    while (hi - lo > 1) {
        const std::int64_t mid = (lo + hi) / 2;
        if (less(data[mid], x)) {
            lo = mid;
        } else if (!less(x, data[mid])) {
            return mid;
        } else {
            hi = mid;
        }
    }
    return -1;
}

/// The smallest index of the run of elements equal to x, or -1.
template <class T, class X, class Less>
std::int64_t findFirst(const T* data, std::int64_t count, const X& x, Less less) {
    std::int64_t i = findIndex(data, count, x, less);
    if (i <= 0) return i;
    while (i > 0 && !less(data[i - 1], x) && !less(x, data[i - 1])) --i;
    return i;
}

/// The media-archive writer's name order: 1 when a comes first, -1 when b
/// does, 0 when equal; code units compare unsigned and a prefix comes first.
int compareNames(const char16_t* a, const char16_t* b);

/// Orders names by repeated passes of adjacent exchanges under compareNames.
void sortNames(const char16_t** names, std::int64_t count);

}  // namespace base::sorting
