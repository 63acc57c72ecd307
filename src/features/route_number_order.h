#pragma once

// The order of route numbers ("A1", "S8", "12", "E30"): motorways first,
// then expressways, then plain numbers, then European routes, each by
// ascending number, and numbers that read as 0 (no text, no digits) last.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace features {

/// A route number's text reference: a 24-bit offset into the string table
/// of the data file with the given index. All zero means no text.
struct SPRouteNumberRef {
    std::uint32_t textOffset = 0;
    std::uint8_t fileIndex = 0;
    bool isNull() const { return textOffset == 0 && fileIndex == 0; }
    friend bool operator==(const SPRouteNumberRef&, const SPRouteNumberRef&) = default;
};

/// The sort key of one route number. A new item is all zero.
struct SPRouteNumberSortItem {
    char16_t letter = 0;  // 'A', 'E', 'S' or a blank
    std::int32_t number = 0;
    SPRouteNumberRef reference;

    /// The key of a text: a leading 'A', 'E' or 'S' is the letter and the
    /// rest the number; else the letter is a blank and the whole text the
    /// number. Numbers are read as decimals after leading blanks and a sign,
    /// up to the first other character, 0 without digits.
    static SPRouteNumberSortItem fromText(const char16_t* text);
};

/// Negative when a goes before b, 0 when they are equal, else positive.
int compareRouteNumbers(const SPRouteNumberSortItem& a, const SPRouteNumberSortItem& b);

/// Reads the text of a reference (at most `capacity` characters, terminated).
using RouteNumberTextReader = std::function<void(const SPRouteNumberRef&, char16_t* text, int capacity)>;

/// Sorts references into route-number order; the text of each non-zero
/// reference is read once with `readText` (by default from the string table
/// of its data file).
void sortRouteNumberReferences(std::span<SPRouteNumberRef> references, const RouteNumberTextReader& readText = {});

/// Sorts a small array of objects ascending by a comparator that answers
/// negative, 0 or positive; objects that compare equal keep no promised order.
template <class T, class Compare>
void sortByComparator(std::span<T> items, Compare compare) {
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            if (compare(items[j], items[i]) < 0) std::swap(items[i], items[j]);
        }
    }
}

}  // namespace features
