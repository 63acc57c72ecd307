#pragma once

// The countries that data files cover: the system's country ids with their
// file-name suffixes, up to five names (Polish, English, the country's own,
// a variant) and the code page of their texts.

#include "base/containers/array.h"
#include "base/result.h"
#include "base/text/cp_string.h"

#include <cstdint>
#include <span>
#include <string>

namespace data {

struct SPCountryRow {
    std::uint32_t id;
    /// "_***" marks a country without a file-name suffix.
    const char* suffix;
    /// Names 1 to 5; a missing name is null.
    const char16_t* names[5];
    int codePage;
};

std::span<const SPCountryRow> countryTable();

/// Name 1 of the row with the id; the empty text when none.
const char16_t* getCountryName(std::uint32_t id);
/// The id of the first row whose Name 1 equals the name without regard to
/// case (and diacritics when asked), else of the first row one of whose
/// other names equals it without regard to case; 0 when none.
std::uint32_t findCountryId(const char16_t* name, bool foldDiacritics);
/// The code page of the first row with a name that contains the text
/// (case and diacritics folded); 1250 for an empty name, with `flag` set,
/// or when nothing matches.
int getCountryCodePage(const char16_t* name, int flag);
/// The same for an 8-bit name, read in each row's own code page.
int getCountryCodePageA(const char* name, int flag);
/// The other non-empty names of the first row with a name that contains the text.
base::HRESULT getCountryNameVariants(const char16_t* name, base::CPArray<base::CPString>& out);
/// The first row whose suffix occurs in the path, or null.
const SPCountryRow* findCountryByPath(const char16_t* path);

/// How a country writes its postcodes, for those whose codes are numbers of
/// four or five digits: the search index keeps every code as its number
/// split before the last three digits ("09-490"), which is Poland's own way.
enum class PostcodeForm {
    asIndexed,         ///< Poland's "NN-NNN", and countries whose codes are no such number
    fourDigits,        ///< "9490"
    fiveDigits,        ///< "01067"
    fiveDigitsSpaced,  ///< "110 00"
};

PostcodeForm getCountryPostcodeForm(std::uint32_t id);

/// The postcode number (prefix times 1000 plus suffix) as the countries of a
/// data file write it, when they all write it one way and the number fits
/// it; the empty text otherwise, and the index's own form is shown.
std::string formatCountryPostcode(std::uint32_t number, std::span<const std::uint32_t> countryIds);

}  // namespace data
