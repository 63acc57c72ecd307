#pragma once

// Search words of 8-bit map texts: lower-case letters without diacritics and
// digits, every other byte a separator. Code page 1250 and 1257 texts have
// tables of their own; every other code page is read as 1252. The search
// index writers build their word lists with these routines.

#include <string>
#include <string_view>
#include <vector>

namespace data {

/// Maps every byte, writing a space only after something was written and
/// when the last written character is not a space (one trailing space may stay).
std::string normalizeSearchText(std::string_view text, int codePage);
/// The same mapping in place (1252 and 1257 choose their tables, every other
/// code page the 1250 table): a comma always leaves a space, any other
/// separator one space when it is neither the first written position nor
/// the last input byte and the byte before is not a space. Terminates the
/// text when it became shorter; `length` bytes are read.
void normalizeSearchTextInPlace(char* text, int length, int codePage);
/// Normalises and appends each word; with `filter` a word shorter than
/// minLength that does not begin with a digit, and a street-type word, are dropped.
void splitSearchWords(std::string_view text, std::vector<std::string>& words, int codePage, int minLength, bool filter);
void freeSearchWords(std::vector<std::string>& words);

/// The street-type words that the filter drops, in search form.
void setStreetTypeWords(std::vector<std::string> words);
const std::vector<std::string>& getStreetTypeWords();

}  // namespace data
