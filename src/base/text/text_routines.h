#pragma once

// Routines on zero-terminated texts, 8-bit (the str forms, code page 1250)
// and UTF-16 (the wcs forms): bounded copying, searching, a number reader
// that never follows the locale, comparison and search that ignore letter
// case and, on request, diacritics, an in-place tokenizer, the normaliser of
// names for searching, and the length estimate of a formatted text.

#include <cstdarg>
#include <cstdint>

namespace base {

/// Copies the source into *dest within *capacity units; advances *dest and
/// lowers *capacity by the units copied. When the source does not fit it is
/// cut, the last unit of the capacity becomes the terminator and the capacity 0.
void wcsCopyAdvance(char16_t** dest, const char16_t* source, int* capacity);
/// Pads the text with the unit up to index count - 1 and terminates it at count.
int wcsPad(char16_t* text, char16_t unit, int count);
int wcsReplaceChar(char16_t* text, char16_t from, char16_t to);
int wcsFindChar(const char16_t* text, char16_t unit);
int wcsReverseFindCharN(const char16_t* text, int count, char16_t unit);
int wcsReverseFindChar(const char16_t* text, char16_t unit);
int wcsFind(const char16_t* text, const char16_t* what);
inline const char16_t* wcsNext(const char16_t* text) { return text + 1; }
/// The number the text starts with: blanks skipped, a sign, digits, and
/// after '.' or ',' a fraction; no exponent. 0 when nothing parses.
double wcsToDouble(const char16_t* text);
/// The decimal integer the text starts with: blanks skipped, a sign, digits
/// up to the first other unit; 0 without a digit; saturated at the limits
/// of 32 bits.
std::int32_t wcsToInt(const char16_t* text);

/// Folds letter case, and with `ignoreDiacritics` also the diacritics.
char foldCharA(char unit, bool ignoreDiacritics);
char16_t foldCharW(char16_t unit, bool ignoreDiacritics);

/// 0 when equal after folding, else 1.
int strCompareFolded(const char* a, const char* b, bool ignoreDiacritics);
int wcsCompareFolded(const char16_t* a, const char16_t* b, bool ignoreDiacritics);
int strCompareFoldedN(const char* a, const char* b, bool ignoreDiacritics, int n);
int wcsCompareFoldedN(const char16_t* a, const char16_t* b, bool ignoreDiacritics, int n);
const char* strFindFolded(const char* text, const char* pattern, bool ignoreDiacritics);
const char16_t* wcsFindFolded(const char16_t* text, const char16_t* pattern, bool ignoreDiacritics);

/// Reduces a name to digits, lower-case letters (without diacritics unless
/// kept) and single spaces, through 8-bit text of the code page (1250, 1252
/// or 1257). The destination has room for the source's length + 1 units.
void wcsSimplify(char16_t* dest, const char16_t* source, int codePage, bool keepDiacritics);

template <class Unit>
struct SPTokenizer {
    Unit* cursor = nullptr;
    const Unit* separators = nullptr;
    int more = 0;
};
using SPTokenizerA = SPTokenizer<char>;
using SPTokenizerW = SPTokenizer<char16_t>;

SPTokenizerA strTokenizerInit(char* text, const char* separators);
SPTokenizerW wcsTokenizerInit(char16_t* text, const char16_t* separators);
/// The next token (the separator after it overwritten by a terminator), or null.
char* strNextToken(SPTokenizerA& state);
char16_t* wcsNextToken(SPTokenizerW& state);
int strSkipSet(const char** cursor, const char* set);
int wcsSkipSet(const char16_t** cursor, const char16_t* set);
int strSkipToSet(const char** cursor, const char* set);
int wcsSkipToSet(const char16_t** cursor, const char16_t* set);
int strIsInSet(char unit, const char* set);
int wcsIsInSet(char16_t unit, const char16_t* set);

/// An estimate, never too small for the conversions it knows, of the units
/// that formatting the arguments gives, without the terminator.
int formatLength(const char16_t* format, va_list args);

/// The standard white-space test of UTF-16 units.
bool isWideSpace(char16_t unit);
char16_t toUpperUnit(char16_t unit);
char16_t toLowerUnit(char16_t unit);

}  // namespace base
