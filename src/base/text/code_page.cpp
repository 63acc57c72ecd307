/*
 * Converts text between UTF-16 and 8-bit code pages, from built-in tables for the single-byte
 * pages and through the platform's routines for UTF-8. The counted conversions do the work and
 * report trouble as -1 or -2; the zero-terminated routines measure the source, convert a text
 * again when it must be cut, and turn failure into 0. Which page counts as ANSI, whether 1257
 * takes a separate path and whether Polish letters are swapped all depend on one process-wide
 * flavour. The reverse tables are made on the first narrowing and then kept.
 */
#include "base/text/code_page.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/os/text.h"

namespace base {
namespace {

using UpperHalf = std::array<char16_t, 128>;

// The units 0x80 to 0xFF of each code page. A position that the code page
// leaves undefined reads as the C1 control of the same value, as the
// platform conversions of the Windows family do.
constexpr UpperHalf kCp1250 = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Only 0x80 to 0x9F differ from Latin-1, so just those 32 units are spelled out. Index 0 stands
// for byte 0x80, so index 32 gets 0x80 + 32 = 0xA0.
constexpr UpperHalf makeCp1252() {
    UpperHalf t{};
    const char16_t low[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                              0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                              0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) t[i] = low[i];
    for (int i = 32; i < 128; ++i) t[i] = static_cast<char16_t>(0x80 + i);  // the rest is Latin-1
    return t;
}
constexpr UpperHalf kCp1252 = makeCp1252();

// The undefined positions hold their own value here (0x81 gives 0x0081, 0xA1 gives 0x00A1), which
// is what the counted conversions return. `CP_1257` tests for those positions before it looks here
// and answers '_' instead.
constexpr UpperHalf kCp1257 = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021, 0x0088, 0x2030, 0x008A, 0x2039, 0x008C,
    0x00A8, 0x02C7, 0x00B8, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x009A, 0x203A, 0x009C, 0x00AF, 0x02DB, 0x009F, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00D8, 0x00A9, 0x0156, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00C6, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00F8, 0x00B9, 0x0157, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00E6, 0x0104,
    0x012E, 0x0100, 0x0106, 0x00C4, 0x00C5, 0x0118, 0x0112, 0x010C, 0x00C9, 0x0179, 0x0116, 0x0122, 0x0136,
    0x012A, 0x013B, 0x0160, 0x0143, 0x0145, 0x00D3, 0x014C, 0x00D5, 0x00D6, 0x00D7, 0x0172, 0x0141, 0x015A,
    0x016A, 0x00DC, 0x017B, 0x017D, 0x00DF, 0x0105, 0x012F, 0x0101, 0x0107, 0x00E4, 0x00E5, 0x0119, 0x0113,
    0x010D, 0x00E9, 0x017A, 0x0117, 0x0123, 0x0137, 0x012B, 0x013C, 0x0161, 0x0144, 0x0146, 0x00F3, 0x014D,
    0x00F5, 0x00F6, 0x00F7, 0x0173, 0x0142, 0x015B, 0x016B, 0x00FC, 0x017C, 0x017E, 0x02D9};

// The positions of code page 1257 that it leaves undefined.
constexpr unsigned char kCp1257Undefined[] = {0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90, 0x98, 0x9A, 0x9C, 0x9F, 0xA1, 0xA5};

// Stands for every unit that a single-byte page cannot write. The `CP_1257` class does not use it:
// its `toNarrow` answers 0 in that case.
constexpr unsigned char kDefaultNarrowUnit = '?';

/// One 8-bit code page of our own: the forward table and, made on first
/// narrowing, the reverse table over every UTF-16 unit.
struct SingleByteCodePage {
    const UpperHalf* upper;
    std::array<char16_t, 256> wide;  // every unit, so that widening is one look-up a byte
    // Guards the making of `reverse`, so that threads narrowing for the first time together build
    // it once and the others wait for it. Both members are mutable because the pages are handed
    // out as pointers to const.
    mutable std::once_flag reverseMade;
    mutable std::unique_ptr<unsigned char[]> reverse;

    const std::array<char16_t, 256>& wideTable() const { return wide; }

    const unsigned char* reverseTable() const {
        std::call_once(reverseMade, [this] {
            // One byte for each of the 65536 values of a UTF-16 unit, so a look-up needs no range
            // check. Filling with '?' first means that only the 256 units the page holds need to
            // be written afterwards.
            reverse = std::make_unique<unsigned char[]>(0x10000);
            std::memset(reverse.get(), kDefaultNarrowUnit, 0x10000);
            for (int b = 0; b < 128; ++b) reverse[b] = static_cast<unsigned char>(b);
            // Backwards, so that a unit held twice maps to its first position.
            for (int i = 127; i >= 0; --i) reverse[(*upper)[i]] = static_cast<unsigned char>(0x80 + i);
        });
        return reverse.get();
    }
};

// Bytes below 0x80 stand for themselves and the rest come from the upper half: in 1250, byte 0xA5
// is entry 128 + 37, which is `upper[37]`, U+0104.
constexpr std::array<char16_t, 256> wholeTable(const UpperHalf& upper) {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 128; ++b) t[b] = static_cast<char16_t>(b);
    for (int i = 0; i < 128; ++i) t[128 + i] = upper[i];
    return t;
}

SingleByteCodePage g1250{&kCp1250, wholeTable(kCp1250), {}, {}};
SingleByteCodePage g1252{&kCp1252, wholeTable(kCp1252), {}, {}};
SingleByteCodePage g1257{&kCp1257, wholeTable(kCp1257), {}, {}};

// Read by every conversion without a lock, so neither variable may change while another thread is
// converting.
CodePageFlavour gFlavour;
bool gUseLocaleCodePage = false;

// Null means that there is no table to use, and the counted conversions turn that into -1. UTF-8
// gives null as well, so they test for it before they call this. Refusing 1257 on the device is
// what sends `codePageToWide` and `wideToCodePage` on to the table from `getConvTable`.
const SingleByteCodePage* singleByte(int codePage) {
    if (gFlavour.device && codePage == kCodePageBaltic) return nullptr;  // the device platform lacks it
    switch (codePage) {
    case kCodePageCentralEurope:
        return &g1250;
    case kCodePageWestEurope:
        return &g1252;
    case kCodePageBaltic:
        return &g1257;
    default:
        return nullptr;
    }
}

// The platform's own page counts only on the device, and only until `setUseLocaleCodePage` is
// called. In the PC programs the user's page is used throughout.
int userAnsiCodePage() {
    if (gFlavour.device && !gUseLocaleCodePage) return gFlavour.platformAnsiCodePage;
    return gFlavour.userCodePage;
}

// Letters whose code page 1250 byte the device's ANSI code page reads as
// another code point: the letter and that code point.
constexpr char16_t kPolishRepair[16][2] = {{0x0104, 0x00A5}, {0x0105, 0x00B9}, {0x0106, 0x00C6}, {0x0107, 0x00E6},
                                           {0x0118, 0x00CA}, {0x0119, 0x00EA}, {0x0141, 0x00A3}, {0x0142, 0x00B3},
                                           {0x0143, 0x00D1}, {0x0144, 0x00F1}, {0x015A, 0x0152}, {0x015B, 0x0153},
                                           {0x0179, 0x008F}, {0x017A, 0x0178}, {0x017B, 0x00AF}, {0x017C, 0x00BF}};

/// Whether the device's 8-bit texts go through an ANSI code page other than 1250, which needs the repair.
bool needsPolishRepair() { return gFlavour.device && userAnsiCodePage() != kCodePageCentralEurope; }

// Undoes the misreading of 1250 bytes by another page. With 1252 as the ANSI page, byte 0xA5
// widens to U+00A5, and the pair {0x0104, 0x00A5} turns it into U+0104, the letter that 1250 has
// at 0xA5. Only the first `count` units are touched, so a count of 0 never reads `text`.
void repairAfterWidening(char16_t* text, int count) {
    if (!needsPolishRepair()) return;
    for (int i = 0; i < count; ++i)
        for (const auto& pair : kPolishRepair)
            if (text[i] == pair[1]) {
                text[i] = pair[0];
                break;
            }
}

/// The source as the device writes it out: the Polish letters replaced by the
/// code points that its ANSI code page turns into their code page 1250 bytes.
std::u16string prepareForNarrowing(const char16_t* source) {
    // The source must not be null. The reverse of `repairAfterWidening`: U+0104 becomes U+00A5,
    // which 1252 writes as byte 0xA5, the 1250 byte of U+0104.
    std::u16string copy(source);
    for (auto& unit : copy)
        for (const auto& pair : kPolishRepair)
            if (unit == pair[0]) {
                unit = pair[1];
                break;
            }
    return copy;
}

/// The count of a second, cut conversion: a multi-byte result may still overflow, and then fills the destination.
int cut(int capacity, int result) { return result == -2 ? capacity : result; }

int zeroTerminatedLength(const char* text) { return static_cast<int>(std::strlen(text)); }
int zeroTerminatedLength(const char16_t* text) { return static_cast<int>(std::char_traits<char16_t>::length(text)); }

/// Converts the whole source with its terminator; when the destination is too
/// small, exactly `capacity` source units into `capacity` destination units.
int wholeOrCut(int codePage, char16_t* dest, const char* source, int capacity) {
    // A result of 0 is kept for failure: an empty source still gives 1, for its terminator.
    if (!dest || !source || capacity <= 0) return 0;
    const int n = zeroTerminatedLength(source) + 1;
    int written = platformToWide(codePage, dest, capacity, source, n);
    // For "abcd" and a capacity of 3 the first call is offered 5 units and answers -2. The second
    // is offered 3, fits, and returns 3, with no terminator in the destination.
    if (written == -2) written = cut(capacity, platformToWide(codePage, dest, capacity, source, capacity));
    return written < 0 ? 0 : written;
}

int wholeOrCut(int codePage, char* dest, const char16_t* source, int capacity) {
    if (!dest || !source || capacity <= 0) return 0;
    const int n = zeroTerminatedLength(source) + 1;
    int written = platformToNarrow(codePage, dest, capacity, source, n);
    if (written == -2) written = cut(capacity, platformToNarrow(codePage, dest, capacity, source, capacity));
    return written < 0 ? 0 : written;
}

}  // namespace

// Bytes below 0x80 must be answered first, since the table starts at 0x80 and `unit - 0x80` would
// otherwise be negative.
char16_t CP_1257::toWide(unsigned char unit) const {
    if (unit < 0x80) return unit;
    for (unsigned char undefined : kCp1257Undefined)
        if (unit == undefined) return u'_';
    return kCp1257[unit - 0x80];
}

// Searches through `toWide` rather than the table, so that undefined positions never match: U+00A1
// stands in the table at 0xA1 but reads as '_' there, and so gives 0. U+0104 is found at index 64
// and gives 0xC0. '_' itself is below 0x80 and has already returned.
unsigned char CP_1257::toNarrow(char16_t unit) const {
    if (unit < 0x80) return static_cast<unsigned char>(unit);
    for (int i = 0; i < 128; ++i)
        if (toWide(static_cast<unsigned char>(0x80 + i)) == unit) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

// Also takes back an earlier `setUseLocaleCodePage`, so that call has to come after this one.
void setCodePageFlavour(const CodePageFlavour& flavour) {
    gFlavour = flavour;
    gUseLocaleCodePage = false;
}

const CodePageFlavour& getCodePageFlavour() { return gFlavour; }

void setUseLocaleCodePage() { gUseLocaleCodePage = true; }

const CPConvTable* getConvTable(int codePage) {
    // One object without state serves all callers and lives until the program ends; callers must
    // not delete it.
    static const CP_1257 baltic;
    if (gFlavour.device && codePage == kCodePageBaltic) return &baltic;
    return nullptr;
}

// Answers for the counted conversions alone: on the device 1257 counts as unknown here, although
// `codePageToWide` can still convert it through its own table.
bool isCodePageKnown(int codePage) { return codePage == kCodePageUtf8 || singleByte(codePage) != nullptr; }

int platformToWide(int codePage, char16_t* dest, int capacity, const char* source, int sourceCount) {
    if (codePage == kCodePageUtf8) {
        const std::u16string wide = platform::fromUtf8(std::string_view(source, sourceCount));
        const int n = static_cast<int>(wide.size());
        // The size query returns before `dest` is used, so `dest` may be null when the capacity is
        // 0.
        if (capacity == 0) return n;
        const int copied = std::min(n, capacity);
        std::memcpy(dest, wide.data(), copied * sizeof(char16_t));
        return n > capacity ? -2 : n;
    }
    const SingleByteCodePage* page = singleByte(codePage);
    if (!page) return -1;
    // Each byte becomes exactly one unit, so the size is known without converting. The page is
    // checked first, so a size query for an unknown page still answers -1.
    if (capacity == 0) return sourceCount;
    const int n = std::min(sourceCount, capacity);
    const std::array<char16_t, 256>& table = page->wideTable();
    // `char` may be signed: without this view byte 0xA5 could index the table at -91 instead of
    // 165.
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);
    for (int i = 0; i < n; ++i) dest[i] = table[bytes[i]];
    return sourceCount > capacity ? -2 : n;
}

int platformToNarrow(int codePage, char* dest, int capacity, const char16_t* source, int sourceCount) {
    if (codePage == kCodePageUtf8) {
        const std::string narrow = platform::toUtf8(std::u16string_view(source, sourceCount));
        const int n = static_cast<int>(narrow.size());
        if (capacity == 0) return n;
        std::memcpy(dest, narrow.data(), std::min(n, capacity));
        return n > capacity ? -2 : n;
    }
    const SingleByteCodePage* page = singleByte(codePage);
    if (!page) return -1;
    if (capacity == 0) return sourceCount;
    const int n = std::min(sourceCount, capacity);
    const unsigned char* reverse = page->reverseTable();
    // Units are looked up one at a time, so a surrogate pair, which no single-byte page holds,
    // comes out as two '?'.
    for (int i = 0; i < n; ++i) dest[i] = static_cast<char>(reverse[source[i]]);
    return sourceCount > capacity ? -2 : n;
}

int ansiToWide(char16_t* dest, const char* source, int capacity) {
    const int written = wholeOrCut(userAnsiCodePage(), dest, source, capacity);
    repairAfterWidening(dest, written);
    return written;
}

int wideToAnsi(char* dest, const char16_t* source, int capacity) {
    // The null test keeps `prepareForNarrowing` from copying a null source; `wholeOrCut` then
    // answers 0 for it. The temporary copy lives until the end of the full expression, so its
    // pointer holds for the whole call.
    if (needsPolishRepair() && source)
        return wholeOrCut(userAnsiCodePage(), dest, prepareForNarrowing(source).c_str(), capacity);
    return wholeOrCut(userAnsiCodePage(), dest, source, capacity);
}

std::string toAnsi(std::u16string_view text) {
    const std::u16string source(text);
    // A UTF-16 unit takes up to three bytes in the widest code page spoken.
    std::string out(source.size() * 3 + 1, '\0');
    const int written = wideToAnsi(out.data(), source.c_str(), static_cast<int>(out.size()));
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    // The count includes the terminator, and the search for the first zero drops it. If the
    // conversion failed, `out` is already empty and the search finds nothing, which leaves it
    // empty.
    return out.substr(0, out.find('\0'));
}

std::u16string fromAnsi(std::string_view bytes) {
    const std::string source(bytes);
    // No byte of any page spoken here gives more than one unit, UTF-8 included, so one unit a byte
    // and the terminator are enough and the text is never cut.
    std::u16string out(source.size() + 1, u'\0');
    const int written = ansiToWide(out.data(), source.c_str(), static_cast<int>(out.size()));
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out.substr(0, out.find(u'\0'));
}

int codePageToWide(int codePage, char16_t* dest, const char* source, int capacity) {
    if (!dest || !source || capacity <= 0) return 0;
    const int n = zeroTerminatedLength(source) + 1;
    int written = platformToWide(codePage, dest, capacity, source, n);
    // Too small a destination is cut in the caller's code page, not retried in another one.
    if (written == -2) written = cut(capacity, platformToWide(codePage, dest, capacity, source, capacity));
    // An unknown page can still have its own table, as 1257 does on the device. That loop copies
    // the terminator too, and stops without one when the destination is full.
    if (written < 0) {
        written = 0;
        if (const CPConvTable* table = getConvTable(codePage)) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(source);
            while (written < capacity) {
                dest[written] = table->toWide(bytes[written]);
                if (bytes[written++] == 0) break;
            }
        }
    }
    // Neither the platform layer nor an own table knew the page, so the text is read as ANSI.
    // `ansiToWide` does its own repair, hence the return before the one below.
    if (written == 0) return ansiToWide(dest, source, capacity);
    repairAfterWidening(dest, written);
    return written;
}

int wideToCodePage(int codePage, char* dest, const char16_t* source, int capacity) {
    if (!dest || !source || capacity <= 0) return 0;
    // Declared outside the block below because `text` may point into it until the end of the
    // function.
    std::u16string prepared;
    const char16_t* text = source;
    // The repair writes code page 1250 bytes through another page; a text meant for 1250 has its own bytes.
    if (gFlavour.device && codePage != 1250) {
        prepared = prepareForNarrowing(source);
        text = prepared.c_str();
    }
    const int n = zeroTerminatedLength(text) + 1;
    int written = platformToNarrow(codePage, dest, capacity, text, n);
    if (written == -2) written = cut(capacity, platformToNarrow(codePage, dest, capacity, text, capacity));
    if (written < 0) {
        written = 0;
        if (const CPConvTable* table = getConvTable(codePage)) {
            while (written < capacity) {
                dest[written] = static_cast<char>(table->toNarrow(text[written]));
                if (text[written++] == 0) break;
            }
        }
    }
    // Passes `source`, not `text`: `wideToAnsi` decides for itself whether to swap the letters. If
    // the ANSI page is 1250, a text already swapped would hold U+00A5 for U+0104, which 1250
    // cannot write and would turn into '?'.
    if (written == 0) return wideToAnsi(dest, source, capacity);
    return written;
}

}  // namespace base
