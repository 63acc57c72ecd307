/*
 * Turns route-number texts into keys of a letter and a number, and orders by them. The comparison
 * looks first at whether a number is 0, then at the rank of the letter, then at the number itself.
 * The reference sort builds all keys, sorts them with their references attached and writes the
 * references back in place.
 */
#include "features/route_number_order.h"

#include "data/kvdf_cache.h"

#include <algorithm>

namespace features {

namespace {

// Texts of route numbers are short; longer ones are cut.
constexpr int kRouteNumberTextCapacity = 129;

// Stops at the first character that is not a digit, so "4a" gives 4 and "-7" gives -7; no digits
// give 0.
std::int32_t readDecimal(const char16_t* text) {
    while (*text == u' ' || *text == u'\t') ++text;
    bool negative = false;
    if (*text == u'+' || *text == u'-') negative = *text++ == u'-';
    std::int64_t value = 0;
    while (*text >= u'0' && *text <= u'9') {
        value = value * 10 + (*text++ - u'0');
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;  // saturate rather than overflow
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

// The default rank covers the blank of plain numbers and puts them between S and E.
int letterRank(char16_t letter) {
    switch (letter) {
    case u'A':
        return 0;
    case u'S':
        return 1;
    case u'E':
        return 3;
    default:
        return 2;
    }
}

}  // namespace

// The letter test is case-sensitive. "S8" gives S and 8, but "a4" and "B12" are read as plain
// numbers, find no digit and give 0.
SPRouteNumberSortItem SPRouteNumberSortItem::fromText(const char16_t* text) {
    SPRouteNumberSortItem item;
    if (text == nullptr) return item;
    if (text[0] == u'A' || text[0] == u'E' || text[0] == u'S') {
        item.letter = text[0];
        item.number = readDecimal(text + 1);
    } else {
        item.letter = u' ';
        item.number = readDecimal(text);
    }
    return item;
}

int compareRouteNumbers(const SPRouteNumberSortItem& a, const SPRouteNumberSortItem& b) {
    const bool aZero = a.number == 0;
    const bool bZero = b.number == 0;
    // Tested before the letter, so a bare "A" goes behind "E77".
    if (aZero != bZero) return aZero ? 1 : -1;
    if (aZero) return 0;
    const int ra = letterRank(a.letter);
    const int rb = letterRank(b.letter);
    if (ra != rb) return ra - rb;
    return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
}

void sortRouteNumberReferences(std::span<SPRouteNumberRef> references, const RouteNumberTextReader& readText) {
    std::vector<SPRouteNumberSortItem> items(references.size());
    for (std::size_t i = 0; i < references.size(); ++i) {
        const SPRouteNumberRef& reference = references[i];
        // The item stays all zero, so a null reference sorts last and is written back as null.
        if (reference.isNull()) continue;
        char16_t text[kRouteNumberTextCapacity] = {};
        if (readText) {
            readText(reference, text, kRouteNumberTextCapacity);
        } else {
            data::CPKVDFCache::readString(reference.fileIndex, text, kRouteNumberTextCapacity, reference.textOffset);
        }
        text[kRouteNumberTextCapacity - 1] = 0;
        items[i] = SPRouteNumberSortItem::fromText(text);
        // fromText leaves the reference null; without this line the write-back would wipe the
        // entry.
        items[i].reference = reference;
    }
    // Equal keys carry no further order, so a stable sort serves.
    std::stable_sort(items.begin(), items.end(), [](const SPRouteNumberSortItem& a, const SPRouteNumberSortItem& b) {
        return compareRouteNumbers(a, b) < 0;
    });
    for (std::size_t i = 0; i < references.size(); ++i) references[i] = items[i].reference;
}

}  // namespace features
