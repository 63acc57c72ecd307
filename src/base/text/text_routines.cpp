/*
 * Works on zero-terminated text: bounded copying, searching, number parsing, folded comparison,
 * name normalising, tokenising and estimating a formatted length. Narrow and wide variants share
 * templates that take the unit type and, for comparisons, a folding function, so foldCharA and
 * foldCharW decide which letters count as equal. wcsSimplify uses the wide folding to fill byte
 * tables once, and later calls just read them. formatLength walks a format in step with its
 * arguments through small readers, each returning where the next goes on. Apart from tables built
 * on first use, state such as a tokenizer's position lives with the caller.
 */
#include "base/text/text_routines.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "base/memory/temp_buffer.h"
#include "base/text/code_page.h"
#include "base/text/fold_table.h"

namespace base {
namespace {

template <class Unit>
int textLength(const Unit* text) {
    return static_cast<int>(std::char_traits<Unit>::length(text));
}

}  // namespace

// --- copying and searching

void wcsCopyAdvance(char16_t** dest, const char16_t* source, int* capacity) {
    // Chained calls append: with capacity 10, "abc" moves dest by 3 and leaves 7, so the next copy
    // starts on the terminator. A text that fills the room loses its last unit to the terminator
    // and sets the capacity to 0, after which further calls write nothing.
    const int length = textLength(source);
    const int room = *capacity;
    int i = 0;
    for (; i < room && i < length; ++i) (*dest)[i] = source[i];
    for (int k = i; k < room; ++k) (*dest)[k] = 0;  // the bounded copy pads what is left
    if (length < room) {
        *dest += length;
        *capacity -= length;
    } else {
        if (room > 0) (*dest)[room - 1] = 0;
        *dest += room;
        *capacity = 0;
    }
}

int wcsPad(char16_t* text, char16_t unit, int count) {
    // The loop overwrites the old terminator, hence the new one at count, which also cuts a longer
    // text. The buffer needs count + 1 units: "7" padded with the digit 0 to 3 becomes "700".
    for (int i = textLength(text); i < count; ++i) text[i] = unit;
    if (count >= 0) text[count] = 0;
    return 0;
}

int wcsReplaceChar(char16_t* text, char16_t from, char16_t to) {
    int count = 0;
    for (; *text; ++text)
        if (*text == from) {
            *text = to;
            ++count;
        }
    return count;
}

int wcsFindChar(const char16_t* text, char16_t unit) {
    for (int i = 0; text[i]; ++i)
        if (text[i] == unit) return i;
    return -1;
}

int wcsReverseFindCharN(const char16_t* text, int count, char16_t unit) {
    // Terminators are not looked at, so count must lie within the buffer; 0 or less gives -1.
    for (int i = count - 1; i >= 0; --i)
        if (text[i] == unit) return i;
    return -1;
}

int wcsReverseFindChar(const char16_t* text, char16_t unit) {
    return wcsReverseFindCharN(text, textLength(text), unit);
}

int wcsFind(const char16_t* text, const char16_t* what) {
    const int n = textLength(what);
    // An empty pattern matches at 0, even in an empty text.
    if (n == 0) return 0;
    for (int i = 0; text[i]; ++i)
        if (std::char_traits<char16_t>::compare(text + i, what, static_cast<size_t>(n)) == 0) return i;
    return -1;
}

std::int32_t wcsToInt(const char16_t* text) {
    while (*text && isWideSpace(*text)) ++text;
    const bool negative = *text == u'-';
    if (*text == u'+' || *text == u'-') ++text;
    std::int64_t value = 0;
    // Capping at 2^32 on each digit keeps long inputs from overflowing 64 bits, yet stays outside
    // the 32-bit range, so the clamp below saturates: "99999999999" gives 2147483647.
    for (; *text >= u'0' && *text <= u'9'; ++text)
        value = std::min<std::int64_t>(value * 10 + (*text - u'0'), 1ll << 32);
    if (negative) value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Skips units up to 32, then takes a sign, digits and a fraction after a point or comma. There is
// no exponent: "1e3" reads as 1.
double wcsToDouble(const char16_t* text) {
    while (*text && *text <= 32) ++text;
    if (*text == 0) return 0;
    double sign = 1;
    if (*text == u'+') {
        ++text;
    } else if (*text == u'-') {
        sign = -1;
        ++text;
    }
    double value = 0;
    for (; *text >= u'0' && *text <= u'9'; ++text) value = value * 10 + (*text - u'0');
    if (*text == u'.' || *text == u',') {
        ++text;
        double weight = static_cast<double>(0.1f);  // one tenth in single precision, as stored values expect
        for (; *text >= u'0' && *text <= u'9'; ++text) {
            // The weight starts slightly above one tenth, so "0.5" comes out near 0.5000000075 and
            // not as the exact literal.
            value += (*text - u'0') * weight;
            weight /= 10;
        }
    }
    return value * sign;
}

// --- folding

namespace {

// Parallel arrays: one index names the same letter in all three, so a new entry goes into each at
// the same place, and the loop bound in foldCharA must follow.
struct FoldTablesA {
    unsigned char base[9];
    unsigned char upper[9];
    unsigned char lower[9];
};

const FoldTablesA& foldTablesA() {
    // Code page 1250: Ą Ć Ę Ł Ń Ó Ś Ź Ż and their lower-case letters.
    static const FoldTablesA tables = {{'a', 'c', 'e', 'l', 'n', 'o', 's', 'z', 'z'},
                                       {0xA5, 0xC6, 0xCA, 0xA3, 0xD1, 0xD3, 0x8C, 0x8F, 0xAF},
                                       {0xB9, 0xE6, 0xEA, 0xB3, 0xF1, 0xF3, 0x9C, 0x9F, 0xBF}};
    return tables;
}

char16_t lowerAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit; }

// The decomposed letters come first in ascending order; the few letters
// without a decomposition close the table.
constexpr int kFoldRowsWithoutDecomposition = 3;

/// The first row at or after `from` that holds the letter, or -1.
int findFoldRow(char16_t unit, int from) {
    // A lower-bound search over the sorted rows finds the first match at or after from, then the
    // closing rows are tried one by one. The rows must stay ascending by letter, and the constant
    // must match the closing rows, or letters go unfound.
    const int sorted = kFoldTableRows - kFoldRowsWithoutDecomposition;
    if (from < sorted) {
        int low = from, high = sorted;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (kFoldTable[middle].letter < unit)
                low = middle + 1;
            else
                high = middle;
        }
        if (low < sorted && kFoldTable[low].letter == unit) return low;
        from = sorted;
    }
    for (int row = from; row < kFoldTableRows; ++row)
        if (kFoldTable[row].letter == unit) return row;
    return -1;
}

bool sameDiacritics(const SPFoldRow& a, const SPFoldRow& b) {
    return a.diacritics[0] == b.diacritics[0] && a.diacritics[1] == b.diacritics[1] &&
           a.diacritics[2] == b.diacritics[2];
}

template <class Unit, class Fold>
int compareFolded(const Unit* a, const Unit* b, bool flag, Fold fold) {
    for (;; ++a, ++b) {
        // A difference gives 1 whichever side is larger, so the result tests equality and cannot
        // sort. A text that ends first differs there, because 0 folds to itself.
        if (fold(*a, flag) != fold(*b, flag)) return 1;
        if (*a == 0) return 0;
    }
}

template <class Unit, class Fold>
int compareFoldedN(const Unit* a, const Unit* b, bool flag, int n, Fold fold) {
    for (int i = 0; i < n; ++i) {
        if (fold(a[i], flag) != fold(b[i], flag)) return 1;
        if (a[i] == 0) return 0;
    }
    return 0;
}

template <class Unit, class Fold>
const Unit* findFolded(const Unit* text, const Unit* pattern, bool flag, Fold fold) {
    for (const Unit* start = text;; ++start) {
        int i = 0;
        while (pattern[i] && start[i] && fold(start[i], flag) == fold(pattern[i], flag)) ++i;
        if (pattern[i] == 0) return start;
        if (start[i] == 0 && *start == 0) return nullptr;
        if (*start == 0) return nullptr;
    }
}

}  // namespace

char foldCharA(char unit, bool ignoreDiacritics) {
    // Plain char may be signed, and then bytes from 0x80 up would never equal the table's unsigned
    // values.
    const auto u = static_cast<unsigned char>(unit);
    if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
    const FoldTablesA& t = foldTablesA();
    for (int i = 0; i < 9; ++i) {
        // With diacritics ignored both cases fold to the plain letter; otherwise just upper case
        // changes, and a lower-case letter falls through to be returned as it is.
        if (ignoreDiacritics) {
            if (u == t.upper[i] || u == t.lower[i]) return static_cast<char>(t.base[i]);
        } else if (u == t.upper[i]) {
            return static_cast<char>(t.lower[i]);
        }
    }
    return unit;
}

char16_t foldCharW(char16_t unit, bool ignoreDiacritics) {
    if (unit >= u'a' && unit <= u'z') return unit;
    if (unit >= u'A' && unit <= u'Z') return char16_t(unit + 32);
    if (unit < 0xC0) return unit;  // below the first letter of the table
    for (int row = findFoldRow(unit, 0); row >= 0; row = findFoldRow(unit, row + 1)) {
        const SPFoldRow& found = kFoldTable[row];
        const char16_t base = lowerAscii(found.base);
        if (ignoreDiacritics) return base;
        // The lower-case partner is the row with the lower-cased base and the same marks: base A
        // with one mark looks for base a with that mark. Only later rows are searched, so the
        // table must list the lower-case row after the upper-case one.
        for (int next = row + 1; next < kFoldTableRows; ++next)
            if (kFoldTable[next].base == base && sameDiacritics(kFoldTable[next], found))
                return kFoldTable[next].letter;
    }
    return unit;
}

// In all six wrappers the flag is the fold's ignoreDiacritics; without it only letter case is
// ignored.
int strCompareFolded(const char* a, const char* b, bool flag) { return compareFolded(a, b, flag, foldCharA); }
int wcsCompareFolded(const char16_t* a, const char16_t* b, bool flag) { return compareFolded(a, b, flag, foldCharW); }
int strCompareFoldedN(const char* a, const char* b, bool flag, int n) {
    return compareFoldedN(a, b, flag, n, foldCharA);
}
int wcsCompareFoldedN(const char16_t* a, const char16_t* b, bool flag, int n) {
    return compareFoldedN(a, b, flag, n, foldCharW);
}
const char* strFindFolded(const char* text, const char* pattern, bool flag) {
    return findFolded(text, pattern, flag, foldCharA);
}
const char16_t* wcsFindFolded(const char16_t* text, const char16_t* pattern, bool flag) {
    return findFolded(text, pattern, flag, foldCharW);
}

// --- case and white space

bool isWideSpace(char16_t u) {
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000;
}

namespace {

/// Upper and lower case of the scripts that the system writes: Latin (with
/// Latin-1 and Extended-A), Greek and Cyrillic. Returns the other case, or the unit.
char16_t otherCase(char16_t u, bool toUpper) {
    // Ranges are given by their upper-case letters; for toUpper the range is first moved by delta.
    // With 0x410 to 0x42F and 32, 0x430 becomes 0x410; -1 says the unit is outside.
    auto shift = [&](char16_t upperFirst, char16_t upperLast, int delta) -> int {
        if (toUpper && u >= upperFirst + delta && u <= upperLast + delta) return u - delta;
        if (!toUpper && u >= upperFirst && u <= upperLast) return u + delta;
        return -1;
    };
    // 0xD7 falls between two ranges, so the multiplication sign is not turned into the division
    // sign 32 units above it.
    for (const auto& [first, last, delta] : {std::array<int, 3>{'A', 'Z', 32},
                                             {0xC0, 0xD6, 32},
                                             {0xD8, 0xDE, 32},
                                             {0x391, 0x3A1, 32},
                                             {0x3A3, 0x3AB, 32},
                                             {0x410, 0x42F, 32},
                                             {0x400, 0x40F, 80}}) {
        const int r = shift(static_cast<char16_t>(first), static_cast<char16_t>(last), delta);
        if (r >= 0) return static_cast<char16_t>(r);
    }
    if (u == 0x178 && !toUpper) return 0xFF;
    if (u == 0xFF && toUpper) return 0x178;
    // Latin Extended-A: pairs of an upper-case letter and the lower-case letter after it.
    const bool evenUpper = (u >= 0x100 && u <= 0x137) || (u >= 0x14A && u <= 0x177);
    // Upper case is even in the ranges above, as in 0x104 and 0x105, but odd here, as in 0x141 and
    // 0x142. Units in neither, such as 0x138, return unchanged.
    const bool oddUpper = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
    if (evenUpper) {
        const bool isUpper = (u % 2) == 0;
        if (isUpper && !toUpper) return char16_t(u + 1);
        if (!isUpper && toUpper) return char16_t(u - 1);
    } else if (oddUpper) {
        const bool isUpper = (u % 2) == 1;
        if (isUpper && !toUpper) return char16_t(u + 1);
        if (!isUpper && toUpper) return char16_t(u - 1);
    }
    return u;
}

}  // namespace

char16_t toUpperUnit(char16_t unit) { return otherCase(unit, true); }
char16_t toLowerUnit(char16_t unit) { return otherCase(unit, false); }

// --- the normaliser of names

namespace {

constexpr unsigned char kSpace = ' ';

// Output bytes for input bytes 0x80 to 0xFF, indexed by byte - 0x80: keep holds the lower-case
// letter in the same code page, remove its plain ASCII letter, and a space stands where there is
// nothing to keep.
struct SimplifyTables {
    std::array<unsigned char, 128> keep{};
    std::array<unsigned char, 128> remove{};
};

bool isLetterUnit(char16_t u) {
    // A unit counts as a letter if changing case or folding alters it; 0xDF has no other case here
    // and is named outright.
    return toLowerUnit(u) != u || toUpperUnit(u) != u || foldCharW(u, true) != u || u == 0xDF;
}

unsigned char narrowUnit(int codePage, char16_t unit) {
    char byte = 0;
    if (platformToNarrow(codePage, &byte, 1, &unit, 1) != 1) return kSpace;
    return static_cast<unsigned char>(byte);
}

SimplifyTables makeSimplifyTables(int codePage) {
    SimplifyTables t;
    for (int i = 0; i < 128; ++i) {
        const char byte = static_cast<char>(0x80 + i);
        char16_t u = 0;
        platformToWide(codePage, &u, 1, &byte, 1);
        unsigned char keep = kSpace, remove = kSpace;
        if (isLetterUnit(u)) {
            const char16_t lower = toLowerUnit(u);
            keep = narrowUnit(codePage, lower);
            const char16_t base = foldCharW(lower, true);
            remove = base < 0x80 ? static_cast<unsigned char>(base) : kSpace;
        }
        // Runs after the general rule to override it. The first group gives a space in both
        // tables, letters such as 0x0141 get a fixed plain form, here l, and joined letters such
        // as 0x00C6 lose only their remove entry.
        switch (u) {
        case 0x02C6:
        case 0x02C7:
        case 0x0192:
        case 0x00B5:
        case 0x00AA:
        case 0x00BA:
            keep = remove = kSpace;
            break;
        case 0x0141:
        case 0x0142:
            remove = 'l';
            break;
        case 0x0110:
        case 0x0111:
        case 0x00D0:
        case 0x00F0:
            remove = 'd';
            break;
        case 0x00D8:
        case 0x00F8:
            remove = 'o';
            break;
        case 0x00DF:
            remove = 's';
            if (codePage == kCodePageBaltic) keep = kSpace;
            break;
        case 0x0152:
        case 0x0153:
        case 0x00C6:
        case 0x00E6:
        case 0x00DE:
        case 0x00FE:
            remove = kSpace;
            break;
        case 0x00A5:
            if (codePage == kCodePageWestEurope) {
                keep = 0xA5;
                remove = 'y';
            }
            break;
        case 0x02D9:
            if (codePage == kCodePageBaltic) remove = 's';
            break;
        default:
            break;
        }
        t.keep[i] = keep;
        t.remove[i] = remove;
    }
    return t;
}

const SimplifyTables& simplifyTables(int codePage) {
    static std::once_flag made;
    static SimplifyTables tables[3];
    // Fills all three tables on the first call while other threads wait; later readers need no
    // lock because nothing writes them again.
    std::call_once(made, [] {
        tables[0] = makeSimplifyTables(kCodePageCentralEurope);
        tables[1] = makeSimplifyTables(kCodePageWestEurope);
        tables[2] = makeSimplifyTables(kCodePageBaltic);
    });
    if (codePage == kCodePageWestEurope) return tables[1];
    if (codePage == kCodePageBaltic) return tables[2];
    return tables[0];
}

// Letters come out in lower case and digits as they are; punctuation and control bytes become
// spaces, but 0 stays 0.
unsigned char simplifyAscii(unsigned char b) {
    if (b == 0) return 0;
    if (b >= '0' && b <= '9') return b;
    if (b >= 'a' && b <= 'z') return b;
    if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 32);
    return kSpace;
}

}  // namespace

// Goes to code-page bytes, maps each through a table, merges spaces and widens the result: "
// ABC--12 " gives "abc 12". At most one byte is kept per source unit, so dest needs the source's
// length plus one. The source is fully read before dest is written, so both may be the same
// buffer.
void wcsSimplify(char16_t* dest, const char16_t* source, int codePage, bool keepDiacritics) {
    const int length = textLength(source);
    if (codePage != kCodePageWestEurope && codePage != kCodePageBaltic) codePage = kCodePageCentralEurope;
    std::string narrow(static_cast<size_t>(length) + 1, '\0');
    platformToNarrow(codePage, narrow.data(), length + 1, source, length + 1);
    const SimplifyTables& tables = simplifyTables(codePage);
    std::string out;
    out.reserve(narrow.size());
    for (int i = 0; i < length; ++i) {
        const auto b = static_cast<unsigned char>(narrow[static_cast<size_t>(i)]);
        const unsigned char m = b < 0x80 ? simplifyAscii(b) : (keepDiacritics ? tables.keep : tables.remove)[b - 0x80];
        if (m == kSpace && (out.empty() || out.back() == ' ')) continue;
        out.push_back(static_cast<char>(m));
    }
    if (out.size() > 1 && out.back() == ' ') out.pop_back();
    const int n = static_cast<int>(out.size());
    platformToWide(codePage, dest, n + 1, out.c_str(), n + 1);
}

// --- the tokenizer

namespace {

template <class Unit>
bool inSet(Unit unit, const Unit* set) {
    for (; *set; ++set)
        if (*set == unit) return true;
    return false;
}

template <class Unit>
SPTokenizer<Unit> tokenizerInit(Unit* text, const Unit* separators) {
    SPTokenizer<Unit> state;
    while (*text && inSet(*text, separators)) ++text;
    if (*text == 0) return state;
    state.cursor = text;
    state.separators = separators;
    state.more = 1;
    return state;
}

template <class Unit>
Unit* nextToken(SPTokenizer<Unit>& state) {
    // Tokens are cut in place: the separator after one is overwritten with 0, so the text must be
    // writable. Runs of separators are skipped whole, so no token is empty; from ",a,,b," come a,
    // b and then null, as more is cleared once just separators remain.
    if (!state.more) return nullptr;
    Unit* token = state.cursor;
    Unit* p = token;
    while (*p && !inSet(*p, state.separators)) ++p;
    if (*p == 0) {
        state.more = 0;
        state.cursor = p;
        return token;
    }
    *p++ = 0;
    while (*p && inSet(*p, state.separators)) ++p;
    if (*p == 0) state.more = 0;
    state.cursor = p;
    return token;
}

// Moves the caller's pointer; 1 means it stands on a unit outside the set, 0 that the text ended.
template <class Unit>
int skipSet(const Unit** cursor, const Unit* set) {
    while (**cursor && inSet(**cursor, set)) ++*cursor;
    return **cursor ? 1 : 0;
}

template <class Unit>
int skipToSet(const Unit** cursor, const Unit* set) {
    while (**cursor && !inSet(**cursor, set)) ++*cursor;
    return **cursor ? 1 : 0;
}

}  // namespace

SPTokenizerA strTokenizerInit(char* text, const char* separators) { return tokenizerInit(text, separators); }
SPTokenizerW wcsTokenizerInit(char16_t* text, const char16_t* separators) { return tokenizerInit(text, separators); }
char* strNextToken(SPTokenizerA& state) { return nextToken(state); }
char16_t* wcsNextToken(SPTokenizerW& state) { return nextToken(state); }
int strSkipSet(const char** cursor, const char* set) { return skipSet(cursor, set); }
int wcsSkipSet(const char16_t** cursor, const char16_t* set) { return skipSet(cursor, set); }
int strSkipToSet(const char** cursor, const char* set) { return skipToSet(cursor, set); }
int wcsSkipToSet(const char16_t** cursor, const char16_t* set) { return skipToSet(cursor, set); }
int strIsInSet(char unit, const char* set) { return unit != 0 && inSet(unit, set) ? 1 : 0; }
int wcsIsInSet(char16_t unit, const char16_t* set) { return unit != 0 && inSet(unit, set) ? 1 : 0; }

// --- the length estimate of a formatted text

namespace {

const char16_t* readDecimal(const char16_t* p, int& value) {
    value = 0;
    while (*p >= u'0' && *p <= u'9') {
        // Further digits are read but not added, which caps the value at six digits, far below
        // int's limit: "1234567" gives 123456.
        if (value < 100000) value = value * 10 + (*p - u'0');
        ++p;
    }
    return p;
}

int fixedLength(double value, int width, int precision) {
    // The item formatted as it will be, with six digits to spare, in a pooled buffer.
    const int units = std::max(width, precision + 318);
    CPTempBuffer<char> buffer;
    char* text = buffer.acquire(units + 1);
    const int n = std::snprintf(text, static_cast<size_t>(units) + 1, "%*.*f", width, precision + 6, value);
    buffer.release();
    return n < 0 ? units : n;
}

}  // namespace

namespace {

/// What a conversion's flags, width, precision and size say; the precision is -1 when none is given.
struct SPConversion {
    enum Size { plain, narrow, wide, int64, sizeT };
    int width = 0;
    int precision = -1;
    Size size = plain;
    int precisionOr0() const { return precision < 0 ? 0 : precision; }
    /// A text item cut to the precision and padded to the width.
    int textItem(int length) const {
        if (precision >= 0 && length >= precision) length = precision;
        return std::max(length, width);
    }
};

/// The flags (a '#' adds its prefix's two units to `total`) and the width, from the arguments for '*'.
const char16_t* readFlagsAndWidth(const char16_t* p, va_list* ap, int& total, SPConversion& c) {
    bool widthGiven = false;
    for (;; ++p) {
        if (*p == u'#') {
            total += 2;
        } else if (*p == u'*') {
            const int w = va_arg(*ap, int);
            // A negative width means left alignment with its absolute value; INT32_MIN has none in
            // an int, so it counts as 0.
            c.width = w < 0 ? (w == INT32_MIN ? 0 : -w) : w;
            widthGiven = true;
        } else if (*p != u'-' && *p != u'+' && *p != u'0' && *p != u' ') {
            break;
        }
    }
    return widthGiven ? p : readDecimal(p, c.width);
}

const char16_t* readPrecision(const char16_t* p, va_list* ap, SPConversion& c) {
    if (*p != u'.') return p;
    ++p;
    // A point without digits reads as precision 0, unlike no point, which leaves -1.
    if (*p != u'*') return readDecimal(p, c.precision);
    c.precision = va_arg(*ap, int);
    if (c.precision < 0) c.precision = 0;
    return p + 1;
}

/// The size prefixes, the platform's ("I64", "I32", "I") and the standard ones alike.
const char16_t* readSize(const char16_t* p, SPConversion& c) {
    for (;;) {
        if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4')
            c.size = SPConversion::int64, p += 3;
        else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2')
            p += 3;
        else if (p[0] == u'l' && p[1] == u'l')
            c.size = SPConversion::int64, p += 2;
        else if (*p == u'l')
            c.size = SPConversion::wide, ++p;
        else if (*p == u'h')
            c.size = SPConversion::narrow, ++p;
        else if (*p == u'z' || *p == u'I')
            c.size = SPConversion::sizeT, ++p;
        else if (*p == u'F' || *p == u'L' || *p == u'N')
            ++p;
        else
            return p;
    }
}

/// The units one conversion may take, its argument read: texts as long as they are (6 for a null pointer),
/// numbers at a generous bound, fixed-point numbers as they will be formatted.
int conversionLength(char16_t conversion, const SPConversion& c, va_list* ap) {
    switch (conversion) {
    case u'c':
    case u'C':
        (void)va_arg(*ap, int);
        return c.textItem(2);
    case u's':
    case u'S': {
        const bool isNarrow = c.size == SPConversion::narrow || (conversion == u'S' && c.size != SPConversion::wide);
        int length;
        if (isNarrow) {
            const char* text = va_arg(*ap, const char*);
            length = text ? std::max(1, textLength(text)) : 6;
        } else {
            const char16_t* text = va_arg(*ap, const char16_t*);
            length = text ? std::max(1, textLength(text)) : 6;
        }
        return c.textItem(length);
    }
    case u'd':
    case u'i':
    case u'o':
    case u'u':
    case u'x':
    case u'X':
        // The argument must be read with the width it was passed in, or later ones are misread;
        // shorter types arrive promoted to int.
        if (c.size == SPConversion::int64)
            (void)va_arg(*ap, long long);
        else if (c.size == SPConversion::wide)
            (void)va_arg(*ap, long);
        else if (c.size == SPConversion::sizeT)
            (void)va_arg(*ap, size_t);
        else
            (void)va_arg(*ap, int);
        // A 64-bit number needs at most 22 digits, in octal, so 32 leaves room for its sign.
        return std::max(c.width + c.precisionOr0(), 32);
    case u'e':
    case u'E':
    case u'g':
    case u'G':
        (void)va_arg(*ap, double);
        return std::max(c.width + c.precisionOr0(), 128);
    case u'f':
        // Measured for real because the length depends on the value: 1e300 has 301 digits before
        // the point.
        return fixedLength(va_arg(*ap, double), c.width, c.precisionOr0());
    case u'p':
        (void)va_arg(*ap, void*);
        return std::max(c.width + c.precisionOr0(), 32);
    case u'n':
        (void)va_arg(*ap, int*);
        return 0;
    default:
        return 0;
    }
}

}  // namespace

// Adds up literal units and conversion bounds, without the terminator: "a%5d%%" gives 1 + 32 + 1 =
// 34. A null format gives 0.
int formatLength(const char16_t* format, va_list args) {
    va_list ap;
    // Works on a copy, so the caller can still format with args afterwards. The local list also
    // makes &ap valid for the readers: where va_list is an array type, a parameter has decayed to
    // a pointer and its address has another type.
    va_copy(ap, args);
    int total = 0;
    for (const char16_t* p = format; p && *p; ++p) {
        if (*p != u'%') {
            ++total;
            continue;
        }
        ++p;
        if (*p == 0) break;
        if (*p == u'%') {
            ++total;
            continue;
        }
        SPConversion c;
        p = readFlagsAndWidth(p, &ap, total, c);
        p = readPrecision(p, &ap, c);
        p = readSize(p, c);
        // A format that ends inside a conversion ends here.
        if (*p == 0) break;
        total += conversionLength(*p, c, &ap);
    }
    va_end(ap);
    return total;
}

}  // namespace base
