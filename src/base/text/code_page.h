#pragma once

// Conversions between the UTF-16 text of the programs and 8-bit text of a
// Windows code page. The programs' "ANSI" code page is 1250; the tables of the
// code pages that the system meets (1250, 1252, 1257) are our own, and UTF-8
// is spoken as code page 65001.
//
// Every conversion takes the zero-terminated source with its terminator and
// reports the units written, the terminator included, or 0 when nothing could
// be converted. A destination too small for the whole text receives exactly
// `capacity` units of the text, cut and not terminated.

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

inline constexpr int kCodePageCentralEurope = 1250;
inline constexpr int kCodePageWestEurope = 1252;
inline constexpr int kCodePageBaltic = 1257;
inline constexpr int kCodePageUtf8 = 65001;

/// A conversion table of our own, used where the platform lacks a code page.
class CPConvTable {
public:
    virtual ~CPConvTable() = default;
    virtual char16_t toWide(unsigned char unit) const = 0;
    /// 0 for a unit that the code page cannot write.
    virtual unsigned char toNarrow(char16_t unit) const = 0;
};

/// Code page 1257 (Baltic); the positions that it leaves undefined read as '_'.
class CP_1257 : public CPConvTable {
public:
    char16_t toWide(unsigned char unit) const override;
    unsigned char toNarrow(char16_t unit) const override;
};

/// How the 8-bit conversions behave in this program. The PC programs convert
/// every code page themselves; the device program's platform knows fewer code
/// pages, may use another ANSI code page, and repairs the Polish letters so
/// that its 8-bit texts always hold code page 1250 bytes for them.
struct CodePageFlavour {
    bool device = false;
    int platformAnsiCodePage = kCodePageCentralEurope;  // the device platform's own ANSI code page
    int userCodePage = kCodePageCentralEurope;          // the user default locale's ANSI code page
};

/// Chosen once at start, before any conversion.
void setCodePageFlavour(const CodePageFlavour& flavour);
/// The flavour chosen last (the defaults until one is chosen).
const CodePageFlavour& getCodePageFlavour();
/// Device: from now on the user locale's code page is used instead of the platform's.
void setUseLocaleCodePage();

/// The table of our own for a code page, or null (always null in the PC programs).
const CPConvTable* getConvTable(int codePage);

/// True when the code page can be converted by the platform layer.
bool isCodePageKnown(int codePage);

int ansiToWide(char16_t* dest, const char* source, int capacity);
int wideToAnsi(char* dest, const char16_t* source, int capacity);
/// Whole texts in the ANSI code page and back, up to a zero unit in them.
std::string toAnsi(std::u16string_view text);
std::u16string fromAnsi(std::string_view bytes);

int codePageToWide(int codePage, char16_t* dest, const char* source, int capacity);
int wideToCodePage(int codePage, char* dest, const char16_t* source, int capacity);

/// The platform conversions beneath the routines above, on counted units:
/// `sourceCount` units in (a terminator among them is converted like any
/// unit), at most `capacity` out. They return the units written, or -1 when
/// the code page is unknown, or -2 when the destination is too small (the
/// destination then holds the first `capacity` units). A capacity of 0 asks
/// for the size the whole result needs.
int platformToWide(int codePage, char16_t* dest, int capacity, const char* source, int sourceCount);
int platformToNarrow(int codePage, char* dest, int capacity, const char16_t* source, int sourceCount);

}  // namespace base
