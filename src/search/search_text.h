#pragma once

// The text side of the search: the code page that query texts are put into,
// the search form of a text (lower-case letters without diacritics, digits
// and single blanks), query words, the word-by-word match of a query against
// an object's name with wildcards and with the synonyms of titles and street
// kinds, and the parts of a house number.

#include "base/text/cp_string.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace device {

/// Query words: wide words owned by the array.
using CPQueryWords = std::vector<std::u16string>;
/// Words of the index: 8-bit words in the search form of a code page.
using CPIndexWords = std::vector<std::string>;

/// The user's ANSI code page, computed once: the first four digits of the
/// locale's default ANSI code page, 1250 when it has fewer than four digits.
int getAnsiCodePage();
/// Forgets the computed value (tests that change the locale's code page).
void forgetAnsiCodePage();
bool isValidCodePage(int codePage);

/// The search form of a text in the user's ANSI code page; empty for an empty text.
base::CPString toSearchForm(const base::CPString& text);
/// Writes `toSearchForm(source)` into out and returns out.
base::CPString& normalizeQueryText(base::CPString& out, const base::CPString& source);

/// Appends each piece of the text between blanks, commas and hyphens.
void splitQueryWords(std::u16string_view text, CPQueryWords& words);

/// Whether the text is a postal code as the countries of the maps write it: six characters, two numbers joined by
/// "-", or four digits, which the index takes as they are typed.
bool isPostCode(std::u16string_view text);

/// Every character folded (case and diacritics), then converted to 8-bit
/// text of the code page, at most `capacity` - 1 bytes.
std::string foldToCodePage(std::u16string_view text, int codePage, int capacity);
/// 8-bit text of a code page back to wide text, at most `capacity` - 1 units.
std::u16string fromCodePage(std::string_view text, int codePage, int capacity);

/// 1 when every query word matches a word of the name (or, with synonyms,
/// one of the synonyms of a name word), else 0.
int matchWords(int codePage, const char16_t* name, const CPQueryWords& words, bool useSynonyms,
               std::span<const int> countryIds);
/// A query word against a name word: a prefix without stars; "*x" a suffix,
/// "*x*" anywhere, "*" anything, "**" nothing.
int matchWord(std::u16string_view nameWord, std::u16string_view queryWord);
/// Appends the other variants of every synonym group in which the name word
/// is a variant; only for data sets that include Poland (country id 1).
void addTitleSynonyms(std::u16string_view nameWord, std::vector<const char16_t*>& out, std::span<const int> countryIds);

/// The parts of a house number.
struct SPHouseNumber {
    std::u16string number;  // digits and '*'
    std::u16string second;  // the digits after a slash
    std::u16string rest;    // what follows, blanks skipped
};
/// True when a rest exists.
bool splitHouseNumber(std::u16string_view text, SPHouseNumber& out);

/// False when the text holds no word worth searching for: every word is
/// shorter than two characters (and begins with no digit) or a stop word.
bool isSearchTextSpecific(const char16_t* text);
bool isSearchTextSpecificA(const char* text);

/// The index words of an 8-bit text: search form of the user's ANSI code
/// page, the word filter on.
CPIndexWords indexWordsOf(std::string_view text, int minLength);

/// Compares the first n characters of both texts in search form, n being
/// the shorter length, without regard to case: an empty text always matches.
bool scoreNameMatches(const base::CPString& objectText, const base::CPString& queryText);

}  // namespace device
