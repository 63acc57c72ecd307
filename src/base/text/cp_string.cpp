/*
 * Implements two UTF-16 strings on heap buffers: a mutable one with searching, cutting, formatting
 * and conversion, and a small one that is compared by folded units. In the mutable string a
 * pointer and a unit count move together; the pointer is an owned buffer, a shared empty text that
 * is never freed, or null between a release and the next fill. Appending and formatting finish the
 * new buffer before they free the old one, while replacements of single units work in place. A
 * caller who writes through the raw pointer must have the count taken again afterwards.
 */
#include "base/text/cp_string.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "base/text/code_page.h"
#include "base/text/text_module.h"
#include "base/text/text_routines.h"
#include "base/text/wide_format.h"

namespace base {
namespace {

// Never written: the pointer type is writable only because the text of an
// owned buffer is.
const char16_t kSharedEmpty[1] = {0};
// Recognised by its address, as `kSharedEmpty` is: `usesSharedEmpty` compares pointers, not
// contents, to decide whether there is anything to free.
const char16_t kPlainSharedEmpty[1] = {0};

char16_t* sharedEmpty() { return const_cast<char16_t*>(kSharedEmpty); }

int unitLength(const char16_t* text) { return static_cast<int>(std::char_traits<char16_t>::length(text)); }

constexpr int kResourceUnits = 256;

// Gives exactly one char for each unit. A non-ASCII unit becomes '?', which ends a number in
// `sscanf` just as any other foreign character does.
std::string toAsciiForScan(const char16_t* text) {
    std::string narrow;
    for (; *text; ++text) narrow.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
    return narrow;
}

}  // namespace

// Returns room for `n` units and a terminator, none of it initialised; the caller writes the
// terminator and frees the block with `delete[]`. The sum is made in 64 bits so that the largest
// `int` cannot overflow. The largest `n` accepted is 1073741822, which takes 2147483646 bytes.
char16_t* CPString::allocUnits(int n) {
    // The byte size must fit in 32 bits; a count whose size does not asks for more than can be had.
    if (n < 0 || static_cast<std::int64_t>(n) + 1 > std::numeric_limits<std::int32_t>::max() / 2)
        throw std::bad_alloc();
    return new char16_t[static_cast<size_t>(n) + 1];
}

bool CPString::ownsBuffer() const { return text_ != nullptr && text_ != kSharedEmpty; }

// Leaves `text_` null, which the reading methods do not expect, so each caller must set a new text
// before the string is used again. The destructor is the one place where null may stay.
void CPString::release() {
    if (ownsBuffer()) delete[] text_;
    text_ = nullptr;
    length_ = 0;
}

// Does not free the old buffer: the caller has released it or kept its pointer. The members change
// only after the allocation and the copy, so `text` may lie in the old buffer, and a throw leaves
// the string as it was.
void CPString::assign(const char16_t* text, int count) {
    if (!text || count <= 0) {
        text_ = sharedEmpty();
        length_ = 0;
        return;
    }
    char16_t* buffer = allocUnits(count);
    std::memcpy(buffer, text, static_cast<size_t>(count) * sizeof(char16_t));
    buffer[count] = 0;
    text_ = buffer;
    length_ = count;
}

void CPString::assignAnsi(const char* text, int count) {
    if (!text || count <= 0) {
        text_ = sharedEmpty();
        length_ = 0;
        return;
    }
    // `ansiToWide` reads up to a terminator, which `text` need not have after `count` bytes; the
    // copy supplies one.
    const std::string part(text, static_cast<size_t>(count));
    char16_t* buffer = allocUnits(count);
    ansiToWide(buffer, part.c_str(), count + 1);
    buffer[count] = 0;
    text_ = buffer;
    length_ = count;
}

CPString::CPString() : text_(sharedEmpty()), length_(0) {}

CPString::CPString(const char* text) : text_(nullptr), length_(0) {
    assignAnsi(text, text ? static_cast<int>(std::strlen(text)) : 0);
}

CPString::CPString(const char* text, int count) : text_(nullptr), length_(0) {
    // Looks at no more than `count` bytes, so the text needs no terminator within them, and an
    // earlier zero ends it. A negative count is taken as 0, since the cast would make it huge.
    const int n = text ? static_cast<int>(strnlen(text, count < 0 ? 0 : static_cast<size_t>(count))) : 0;
    assignAnsi(text, n);
}

CPString::CPString(const char16_t* text) : text_(nullptr), length_(0) { assign(text, text ? unitLength(text) : 0); }

CPString::CPString(const char16_t* text, int count) : text_(nullptr), length_(0) {
    int n = 0;
    if (text)
        while (n < count && text[n]) ++n;
    assign(text, n);
}

// The char is sign-extended and does not go through the ANSI code page: '\xB3' fills the string
// with U+FFB3.
CPString::CPString(int count, char unit) : CPString(count, static_cast<char16_t>(static_cast<signed char>(unit))) {}

CPString::CPString(int count, char16_t unit) : text_(sharedEmpty()), length_(0) {
    if (count <= 0) return;
    text_ = allocUnits(count);
    for (int i = 0; i < count; ++i) text_[i] = unit;
    text_[count] = 0;
    length_ = count;
}

// Copies by `length_` and not up to the first zero, terminator included. An empty source gives a
// one-unit buffer of its own here, not the shared text.
CPString::CPString(const CPString& other) : text_(allocUnits(other.length_)), length_(other.length_) {
    std::memcpy(text_, other.text_, (static_cast<size_t>(length_) + 1) * sizeof(char16_t));
}

// The source is left as a usable empty string, and since nothing is allocated nothing can throw.
CPString::CPString(CPString&& other) noexcept : text_(other.text_), length_(other.length_) {
    other.text_ = sharedEmpty();
    other.length_ = 0;
}

CPString::~CPString() { release(); }

CPString& CPString::operator=(const CPString& other) {
    if (this == &other) return *this;
    char16_t* old = ownsBuffer() ? text_ : nullptr;
    const char16_t* source = other.text_;
    const int n = other.length_;
    // The old buffer is freed only after this succeeds, so a failed allocation leaves the string
    // unchanged.
    assign(source, n);
    delete[] old;
    return *this;
}

CPString& CPString::operator=(CPString&& other) noexcept {
    // Needed for correctness, not only speed: `release` would free the very buffer that is about
    // to be taken over.
    if (this == &other) return *this;
    release();
    text_ = other.text_;
    length_ = other.length_;
    other.text_ = sharedEmpty();
    other.length_ = 0;
    return *this;
}

CPString& CPString::operator=(const char16_t* text) {
    // Copy first: a text that points into this string's own buffer stays readable.
    char16_t* old = ownsBuffer() ? text_ : nullptr;
    assign(text, text ? unitLength(text) : 0);
    delete[] old;
    return *this;
}

CPString& CPString::operator=(const char* text) {
    release();
    assignAnsi(text, text ? static_cast<int>(std::strlen(text)) : 0);
    return *this;
}

void CPString::empty() {
    release();
    text_ = sharedEmpty();
}

// Always writes exactly `n` units: "abc" into 5 gives a, b, c, 0, 0, but into 2 gives a, b with no
// terminator.
void CPString::copyTo(char16_t* buffer, int n) const {
    int i = 0;
    for (; i < n && i < length_; ++i) buffer[i] = text_[i];
    for (; i < n; ++i) buffer[i] = 0;
}

CPString& CPString::operator+=(const CPString& other) {
    if (length_ == 0 && other.length_ == 0) return *this;
    const int total = length_ + other.length_;
    if (total < length_) throw std::bad_alloc();
    char16_t* buffer = allocUnits(total);
    std::memcpy(buffer, text_, static_cast<size_t>(length_) * sizeof(char16_t));
    std::memcpy(buffer + length_, other.text_, static_cast<size_t>(other.length_) * sizeof(char16_t));
    buffer[total] = 0;
    // Comes after both copies because `other` may be this string: in `s += s` the second copy
    // still reads the old buffer.
    release();
    text_ = buffer;
    length_ = total;
    return *this;
}

CPString CPString::operator+(const CPString& other) const {
    CPString result(*this);
    result += other;
    return result;
}

bool CPString::operator==(const CPString& other) const { return length_ == other.length_ && compare(other.text_) == 0; }

bool CPString::operator==(const char16_t* text) const { return compare(text) == 0; }

// Compares by unit value, with null taken as an empty text. "ab" against "ac" gives -1; "ab"
// against "abc" gives 0 - 99 = -99, so a prefix sorts first.
int CPString::compare(const char16_t* text) const {
    if (!text) text = kSharedEmpty;
    const char16_t* a = text_;
    while (*a && *a == *text) ++a, ++text;
    return static_cast<int>(*a) - static_cast<int>(*text);
}

int CPString::find(char16_t unit) const { return find(unit, 0); }
int CPString::find(const char16_t* what) const { return find(what, 0); }

// A `start` equal to the length is allowed and finds nothing. It must not be negative, as it is
// not clamped here the way `mid` does it.
int CPString::find(char16_t unit, int start) const {
    if (length_ == 0 || start > length_) return -1;
    for (int i = start; i < length_; ++i)
        if (text_[i] == unit) return i;
    return -1;
}

int CPString::find(const char16_t* what, int start) const {
    if (length_ == 0 || start > length_ || !what) return -1;
    const int found = wcsFind(text_ + start, what);
    // `wcsFind` counts from the pointer it was given, so `start` is added back: a match 2 units
    // after a start of 3 is reported as 5.
    return found < 0 ? -1 : start + found;
}

int CPString::reverseFind(char16_t unit) const { return reverseFind(unit, 0); }

// `n` is the number of units to leave out at the end, not an index. In "a.b.c", searching for '.'
// gives 3 with `n` 0; with `n` 2 the search begins at index 2 and gives 1.
int CPString::reverseFind(char16_t unit, int n) const {
    if (length_ == 0 || n > length_) return -1;
    for (int i = length_ - n - 1; i >= 0; --i)
        if (text_[i] == unit) return i;
    return -1;
}

int CPString::replace(char16_t from, char16_t to) {
    if (length_ == 0) return 0;
    int count = 0;
    for (int i = 0; i < length_; ++i)
        if (text_[i] == from) {
            text_[i] = to;
            ++count;
        }
    return count;
}

CPString CPString::mid(int start, int count) const {
    if (start < 0) start = 0;
    if (count < 0) count = 0;
    if (start >= length_) return CPString();
    // Added in 64 bits so that a huge count cannot overflow. With length 5, start 3 and count 10,
    // the count becomes 2.
    if (static_cast<std::int64_t>(start) + count > length_) count = length_ - start;
    return extract(start, count);
}

CPString CPString::mid(int start) const { return mid(start, length_ - (start < 0 ? 0 : start)); }

CPString CPString::left(int count) const {
    if (count < 0) count = 0;
    if (count >= length_) return *this;
    return extract(0, count);
}

CPString CPString::right(int count) const {
    if (count < 0) count = 0;
    if (count >= length_) return *this;
    return extract(length_ - count, count);
}

void CPString::trimLeft() {
    int skip = 0;
    while (skip < length_ && isWideSpace(text_[skip])) ++skip;
    if (skip == 0) return;
    // The kept part is copied out first, because the assignment frees the buffer it comes from.
    CPString rest = extract(skip, length_ - skip);
    *this = std::move(rest);
}

void CPString::trimRight() {
    int keep = length_;
    while (keep > 0 && isWideSpace(text_[keep - 1])) --keep;
    if (keep == length_) return;
    CPString rest = extract(0, keep);
    *this = std::move(rest);
}

void CPString::trim() {
    trimRight();
    trimLeft();
}

void CPString::split(char16_t separator, CPArray<CPString>& pieces) const {
    splitInto(
        separator, false, [&] { pieces.removeAll(); }, [&](const CPString& s) { pieces.add(s); });
}

void CPString::split(char16_t separator, CPList<CPString>& pieces) const {
    splitInto(
        separator, false, [&] { pieces.removeAll(); }, [&](const CPString& s) { pieces.addTail(s); });
}

// Differs from `split` only in the `true` handed to `splitInto`.
void CPString::splitTrimmed(char16_t separator, CPArray<CPString>& pieces) const {
    splitInto(
        separator, true, [&] { pieces.removeAll(); }, [&](const CPString& s) { pieces.add(s); });
}

void CPString::splitTrimmed(char16_t separator, CPList<CPString>& pieces) const {
    splitInto(
        separator, true, [&] { pieces.removeAll(); }, [&](const CPString& s) { pieces.addTail(s); });
}

// Delegating to the default constructor gives `formatV` a valid string to replace, and lets the
// destructor run should it throw.
CPString::CPString(SPFormatted, const char16_t* format, ...) : CPString() {
    va_list args;
    va_start(args, format);
    formatV(format, args);
    va_end(args);
}

void CPString::format(const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    formatV(format, args);
    va_end(args);
}

void CPString::formatV(const char16_t* format, va_list args) {
    va_list estimateArgs;
    va_copy(estimateArgs, args);
    int capacity = formatLength(format, estimateArgs) + 1;
    va_end(estimateArgs);
    // The estimate errs on the large side for the conversions it knows; should
    // it ever fall short the block grows, rather than the result being cut.
    for (;;) {
        char16_t* block = allocUnits(capacity - 1);
        va_list formatArgs;
        // Each pass uses up its argument list, so the estimate and every attempt work on a fresh
        // copy of `args`.
        va_copy(formatArgs, args);
        const int written = formatBounded(block, capacity, format, formatArgs);
        va_end(formatArgs);
        if (written >= 0) {
            // Only now is the old text released: it may have been one of the arguments.
            release();
            text_ = block;
            length_ = written;
            return;
        }
        delete[] block;
        // Bounds the doubling: the capacity can neither overflow `int` nor grow for ever if
        // formatting keeps failing. The old text is still in place when this throws.
        if (capacity > std::numeric_limits<std::int32_t>::max() / 4) throw std::bad_alloc();
        capacity *= 2;
    }
}

void CPString::formatResource(const CPTextModule* module, std::uint32_t id, ...) {
    va_list args;
    va_start(args, id);
    formatResourceV(module, id, args);
    va_end(args);
}

void CPString::formatResourceV(const CPTextModule* module, std::uint32_t id, va_list args) {
    if (!module) return;
    char16_t resource[kResourceUnits];
    // A count of 0 may mean an empty text or none at all, and `find` tells the two apart. For a
    // missing id, as for a null module, the string keeps its old text.
    if (module->loadString(id, resource, kResourceUnits) == 0 && !module->find(id)) return;
    formatV(resource, args);
}

void CPString::makeUpper() {
    for (int i = 0; i < length_; ++i) text_[i] = toUpperUnit(text_[i]);
}

void CPString::makeLower() {
    for (int i = 0; i < length_; ++i) text_[i] = toLowerUnit(text_[i]);
}

void CPString::removeDiacritics() {
    // The two arrays run in parallel, 18 units each, so a letter added to one needs its partner at
    // the same index in the other. "Łódź" becomes "Lodz"; other accented letters stay.
    static constexpr char16_t kFrom[] =
        u"\u00D3\u00F3\u0104\u0105\u0106\u0107\u0118\u0119\u0141\u0142\u0143\u0144"
        u"\u015A\u015B\u0179\u017A\u017B\u017C";
    static constexpr char16_t kTo[] = u"OoAaCcEeLlNnSsZzZz";
    for (int i = 0; i < length_; ++i)
        for (int k = 0; kFrom[k]; ++k)
            if (text_[i] == kFrom[k]) {
                text_[i] = kTo[k];
                break;
            }
}

int CPString::fromUtf8(const char* text) {
    if (!text) {
        empty();
        return 0;
    }
    // The terminator is converted along with the text, so `units` is at least 1 and the last unit
    // can be overwritten with 0. For "ą", two bytes, `n` is 3, `units` is 2 and the length 1. The
    // result therefore tells "" (1) from null (0).
    const int n = static_cast<int>(std::strlen(text)) + 1;
    const int units = platformToWide(kCodePageUtf8, nullptr, 0, text, n);
    char16_t* buffer = allocUnits(units);
    platformToWide(kCodePageUtf8, buffer, units, text, n);
    buffer[units - 1] = 0;
    attach(buffer, units - 1);
    return units;
}

char* CPString::toUtf8(char* buffer, int size) const { return toMultiByte(buffer, size, kCodePageUtf8); }

char* CPString::toMultiByte(char* buffer, int size, int codePage) const {
    if (!buffer || size <= 0) return buffer;
    wideToCodePage(codePage, buffer, text_, size);
    // A cut conversion leaves no terminator, so the last byte is given up for one: "abcd" into 3
    // bytes is first a, b, c and then "ab".
    buffer[size - 1] = 0;
    return buffer;
}

// Leading white space is skipped and whatever follows the number is ignored, so "3.5 kg" gives
// 3.5. The decimal separator is that of the C locale in force.
float CPString::toFloat() const {
    float value = 0;
    if (std::sscanf(toAsciiForScan(text_).c_str(), "%f", &value) != 1) return 0;
    return value;
}

std::int32_t CPString::scan(const char16_t* format) const {
    std::int32_t value = 0;
    if (!format) return 0;
    const std::string narrowFormat = toAsciiForScan(format);
    // The one target is a 32-bit integer: a format with any other conversion,
    // or with more than one, would write where it must not, and reads nothing.
    int conversions = 0;
    for (size_t i = 0; i < narrowFormat.size(); ++i) {
        if (narrowFormat[i] != '%') continue;
        // Reading one past a final '%' is defined for `std::string` and gives a zero; the test
        // after the digits then refuses the format.
        if (narrowFormat[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t k = i + 1;
        while (k < narrowFormat.size() && narrowFormat[k] >= '0' && narrowFormat[k] <= '9') ++k;
        // The bound comes first because `strchr` would also find the terminating zero. Widths
        // pass, as in "%4x", but length modifiers and '*' do not: "%lld" would write 8 bytes into
        // a 4-byte value.
        if (k >= narrowFormat.size() || std::strchr("diuoxX", narrowFormat[k]) == nullptr) return 0;
        ++conversions;
        i = k;
    }
    if (conversions != 1) return 0;
    std::sscanf(toAsciiForScan(text_).c_str(), narrowFormat.c_str(), &value);
    return value;
}

// Grows the buffer but never shrinks it. After growth the length is already `n`, while the units
// past the old text are not set, so the caller must write a terminator and then call
// `releaseBuffer`. For an empty string and an `n` of 0 the result is the shared text, which must
// not be written.
char16_t* CPString::getBuffer(int n) {
    if (n > length_) {
        char16_t* buffer = allocUnits(n);
        std::memcpy(buffer, text_, (static_cast<size_t>(length_) + 1) * sizeof(char16_t));
        release();
        text_ = buffer;
        length_ = n;
    }
    return text_;
}

// Takes the length again up to the first zero, which the caller must have left inside the buffer.
void CPString::releaseBuffer() { length_ = unitLength(text_); }

// Checks no bounds: callers clamp `start` and `count` to the text first.
CPString CPString::extract(int start, int count) const {
    CPString result;
    if (count > 0) result.assign(text_ + start, count);
    return result;
}

// Frees nothing, so the string must not own a buffer when this is called; `allocBeforeWrite`
// releases it first. The length is `n` at once although the text still reads as empty.
void CPString::allocBuffer(int n) {
    text_ = allocUnits(n);
    text_[0] = 0;
    text_[n] = 0;
    length_ = n;
}

void CPString::allocBeforeWrite(int n) {
    release();
    allocBuffer(n);
}

// Takes over `buffer`, which will be freed with `delete[]` and so must come from `allocUnits` or
// an equal `new`. `buffer[n]` has to be 0 already, and the buffer must not be the one this string
// owns, since that is freed first.
void CPString::attach(char16_t* buffer, int n) {
    release();
    if (!buffer) {
        text_ = sharedEmpty();
        return;
    }
    text_ = buffer;
    length_ = n;
}

// --- CPPlainString

CPPlainString::CPPlainString() : text(kPlainSharedEmpty), length(0) {}

// Null keeps the shared text, while an empty source gets a one-unit buffer of its own.
CPPlainString::CPPlainString(const char16_t* source) : text(kPlainSharedEmpty), length(0) {
    if (!source) return;
    const int n = unitLength(source);
    char16_t* buffer = CPString::allocUnits(n);
    std::memcpy(buffer, source, (static_cast<size_t>(n) + 1) * sizeof(char16_t));
    text = buffer;
    length = n;
}

CPPlainString::CPPlainString(const CPPlainString& other) : text(kPlainSharedEmpty), length(0) {
    if (other.usesSharedEmpty()) return;
    char16_t* buffer = CPString::allocUnits(other.length);
    std::memcpy(buffer, other.text, (static_cast<size_t>(other.length) + 1) * sizeof(char16_t));
    text = buffer;
    length = other.length;
}

CPPlainString& CPPlainString::operator=(const CPPlainString& other) {
    if (this == &other) return *this;
    // The copy is made before anything changes, so a failed allocation leaves this string intact.
    // After the swap the old text belongs to `copy`, whose destructor frees it.
    CPPlainString copy(other);
    std::swap(text, copy.text);
    std::swap(length, copy.length);
    return *this;
}

CPPlainString::~CPPlainString() {
    if (!usesSharedEmpty()) delete[] text;
    text = nullptr;
    length = 0;
}

bool CPPlainString::usesSharedEmpty() const { return text == kPlainSharedEmpty || text == nullptr; }

// Both units are folded with the same flag before they are compared, and the first pair that
// differs decides. The operators below use only the sign of the result.
std::int16_t CPPlainString::foldedDifference(const CPPlainString& other) const {
    const char16_t* a = text;
    const char16_t* b = other.text;
    for (; *a && *b; ++a, ++b) {
        const char16_t fa = foldCharW(*a, true);
        const char16_t fb = foldCharW(*b, true);
        if (fa != fb) {
            const auto d = static_cast<std::int16_t>(static_cast<std::uint16_t>(fa - fb));
            return d == 0 ? 1 : d;
        }
    }
    return 0;
}

bool CPPlainString::operator==(const CPPlainString& other) const { return foldedDifference(other) == 0; }
bool CPPlainString::operator<(const CPPlainString& other) const { return foldedDifference(other) < 0; }
bool CPPlainString::operator>(const CPPlainString& other) const { return foldedDifference(other) > 0; }

}  // namespace base
