/*
 * Answers questions about countries from two constant tables: one row per country with its id,
 * file suffix, names and code page, and a shorter list of postcode forms joined to it by id.
 * Lookups are linear scans that return the first match, so row order decides when several rows
 * would fit. The searches for part of a wide name share one folding helper, while the 8-bit search
 * repeats that loop because its text has to be decoded anew for each row. The tables never change,
 * so the functions may be called in any order.
 */
#include "data/country_table.h"

#include "base/text/code_page.h"
#include "base/text/text_routines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace data {

namespace {

// Fallback of both code-page lookups, for a null or empty name, a non-zero flag and a name that no
// row matches.
constexpr int kDefaultCountryCodePage = 1250;

// clang-format off
constexpr SPCountryRow kCountries[] = {
    {0, "_xxx", {u"", u"", u"", nullptr, nullptr}, 1250},
    {1, "_pol", {u"Polska", u"Poland", u"Polska", nullptr, nullptr}, 1250},
    {2, "_cze", {u"Czechy", u"Czech Republic", u"Česká Republika", nullptr, nullptr}, 1250},
    {3, "_ger", {u"Niemcy", u"Germany", u"Deutschland", nullptr, nullptr}, 1252},
    {4, "_lit", {u"Litwa", u"Lithuania", u"Lietuva", nullptr, nullptr}, 1250},
    {5, "_gbr", {u"Wielka Brytania", u"Great Britain", u"United Kingdom", nullptr, nullptr}, 1252},
    {6, "_fra", {u"Francja", u"France", u"France", nullptr, nullptr}, 1252},
    {7, "_aut", {u"Austria", u"Austria", u"Österreich", nullptr, nullptr}, 1252},
    {8, "_ned", {u"Holandia", u"Holland", u"Nederland", u"Netherlands", nullptr}, 1252},
    {9, "_esp", {u"Hiszpania", u"Spain", u"Espańa", nullptr, nullptr}, 1252},
    {10, "_and", {u"Andora", u"Andorra", u"Andorra", nullptr, nullptr}, 1250},
    {11, "_por", {u"Portugalia", u"Portugal", u"Portugal", nullptr, nullptr}, 1252},
    {12, "_swe", {u"Szwecja", u"Sweden", u"Sverige", nullptr, nullptr}, 1252},
    {13, "_che", {u"Szwajcaria", u"Switzerland", u"Schweiz", nullptr, nullptr}, 1252},
    {14, "_bel", {u"Belgia", u"Belgium", u"België", nullptr, nullptr}, 1252},
    {15, "_lux", {u"Luksemburg", u"Luxembourg", u"Luxembourg", nullptr, nullptr}, 1252},
    {16, "_den", {u"Dania", u"Denmark", u"Danmark", nullptr, nullptr}, 1252},
    {17, "_nor", {u"Norwegia", u"Norway", u"Norge", nullptr, nullptr}, 1252},
    {18, "_ita", {u"Wlochy", u"Italy", u"Italia", nullptr, nullptr}, 1252},
    {19, "_smr", {u"San Marino", u"San Marino", u"San Marino", nullptr, nullptr}, 1252},
    {20, "_fin", {u"Finlandia", u"Finland", u"Suomi", nullptr, nullptr}, 1252},
    {21, "_irl", {u"Irlandia", u"Ireland", u"Ireland", nullptr, nullptr}, 1252},
    {22, "_***", {u"Watykan", u"Vatican", u"", nullptr, nullptr}, 1252},
    {23, "_***", {u"Lichtensztain", u"Lichtenztein", u"Liechtenstein", nullptr, nullptr}, 1252},
    {24, "_***", {u"Gibraltar", u"Gibraltar", u"", nullptr, nullptr}, 1252},
    {25, "_***", {u"Monako", u"Monaco", u"", nullptr, nullptr}, 1252},
    {26, "_***", {u"Albania", u"Albania", u"Shqipëria", nullptr, nullptr}, 1250},
    {27, "_***", {u"Bialorus", u"Byelorussian", u"Belarus", nullptr, nullptr}, 1251},
    {28, "_***", {u"Bosnia i Hercegowina", u"Bosnia-Herzegovina", u"Bosna i Hercegovina", nullptr, nullptr}, 1250},
    {29, "_***", {u"Bułgaria", u"Bulgaria", u"Bâlgarija", nullptr, nullptr}, 1250},
    {30, "_***", {u"Chorwacja", u"Croatia", u"Hrvatska", nullptr, nullptr}, 1250},
    {31, "_***", {u"Estonia", u"Estonia", u"Eesti", nullptr, nullptr}, 1257},
    {32, "_***", {u"Grecja", u"Greece", u"Hellas", nullptr, nullptr}, 1253},
    {33, "_***", {u"Islandia", u"Iceland", u"Island", nullptr, nullptr}, 1252},
    {35, "_***", {u"Macedonia", u"Macedonia", u"Makedonija", nullptr, nullptr}, 1251},
    {36, "_***", {u"Moldawia", u"Moldavia", u"Moldova", nullptr, nullptr}, 1250},
    {37, "_***", {u"Rumunia", u"Romania", u"România", nullptr, nullptr}, 1250},
    {38, "_***", {u"Slowacja", u"Slovakia", u"Slovenska Republika", nullptr, nullptr}, 1250},
    {39, "_***", {u"Slowenia", u"Slovenia", u"Slovenija", nullptr, nullptr}, 1250},
    {40, "_***", {u"Turcja", u"Turkey", u"Türkiye", nullptr, nullptr}, 1254},
    {41, "_***", {u"Ukraina", u"Ukraine", u"Ukraina", nullptr, nullptr}, 1251},
    {42, "_***", {u"Wegry", u"Hungary", u"Magyarorszag", nullptr, nullptr}, 1250},
    {43, "_***", {u"Lotwa", u"Latvia", u"Latvija", nullptr, nullptr}, 1257},
    {44, "_***", {u"Armenia", u"Armenia", u"Armenija", nullptr, nullptr}, 1250},
    {45, "_***", {u"Azerbejdzan", u"Azerbaijan", u"Azerbaycan", nullptr, nullptr}, 1251},
    {46, "_***", {u"Gruzja", u"Georgia", u"Sakartvelo", nullptr, nullptr}, 1251},
    {47, "_***", {u"Kazachstan", u"Kazakhstan", u"Kazakstan", nullptr, nullptr}, 1251},
    {48, "_***", {u"Rosja", u"Russia", u"Rossija", nullptr, nullptr}, 1251},
    {49, "_***", {u"Serbia", u"Serbia", u"Serbien", u"Republika Srbija", nullptr}, 1252},
    {50, "_***", {u"Czarnogora", u"Montenegro", u"Crna Gora", nullptr, nullptr}, 1250},
    {51, "_***", {u"Malta", u"Malta", u"Malta", nullptr, nullptr}, 1252},
};
// clang-format on

// Countries of the table whose postcodes are numbers of four or five digits and
// not written as the index writes them; every other country keeps that form.
struct SPPostcodeFormRow {
    // Joins to SPCountryRow::id. The scan takes the first row with the id, so an id belongs here
    // once.
    std::uint32_t id;
    PostcodeForm form;
};

// clang-format off
constexpr SPPostcodeFormRow kPostcodeForms[] = {
    {2, PostcodeForm::fiveDigitsSpaced},  // Czech Republic
    {3, PostcodeForm::fiveDigits},        // Germany
    {4, PostcodeForm::fiveDigits},        // Lithuania
    {6, PostcodeForm::fiveDigits},        // France
    {7, PostcodeForm::fourDigits},        // Austria
    {9, PostcodeForm::fiveDigits},        // Spain
    {12, PostcodeForm::fiveDigitsSpaced}, // Sweden
    {13, PostcodeForm::fourDigits},       // Switzerland
    {14, PostcodeForm::fourDigits},       // Belgium
    {15, PostcodeForm::fourDigits},       // Luxembourg
    {16, PostcodeForm::fourDigits},       // Denmark
    {17, PostcodeForm::fourDigits},       // Norway
    {18, PostcodeForm::fiveDigits},       // Italy
    {19, PostcodeForm::fiveDigits},       // San Marino
    {20, PostcodeForm::fiveDigits},       // Finland
    {22, PostcodeForm::fiveDigits},       // Vatican
    {23, PostcodeForm::fourDigits},       // Liechtenstein
    {25, PostcodeForm::fiveDigits},       // Monaco
    {26, PostcodeForm::fourDigits},       // Albania
    {28, PostcodeForm::fiveDigits},       // Bosnia-Herzegovina
    {29, PostcodeForm::fourDigits},       // Bulgaria
    {30, PostcodeForm::fiveDigits},       // Croatia
    {31, PostcodeForm::fiveDigits},       // Estonia
    {32, PostcodeForm::fiveDigitsSpaced}, // Greece
    {35, PostcodeForm::fourDigits},       // Macedonia
    {36, PostcodeForm::fourDigits},       // Moldavia
    {38, PostcodeForm::fiveDigitsSpaced}, // Slovakia
    {39, PostcodeForm::fourDigits},       // Slovenia
    {40, PostcodeForm::fiveDigits},       // Turkey
    {41, PostcodeForm::fiveDigits},       // Ukraine
    {42, PostcodeForm::fourDigits},       // Hungary
    {43, PostcodeForm::fourDigits},       // Latvia
    {44, PostcodeForm::fourDigits},       // Armenia
    {45, PostcodeForm::fourDigits},       // Azerbaijan
    {46, PostcodeForm::fourDigits},       // Georgia
    {49, PostcodeForm::fiveDigits},       // Serbia
    {50, PostcodeForm::fiveDigits},       // Montenegro
};
// clang-format on

bool present(const char16_t* name) { return name && name[0]; }

/// The first row with a non-empty name containing the text, folded.
const SPCountryRow* findContaining(const char16_t* name) {
    // Rows are tried in table order and names within a row from first to last, so a short text
    // lands on the earliest row: "land" finds Poland in row 1 although Deutschland and Holland
    // contain it too. The callers reject an empty text before they get here.
    for (const SPCountryRow& row : kCountries)
        for (const char16_t* candidate : row.names)
            if (present(candidate) && base::wcsFindFolded(candidate, name, true)) return &row;
    return nullptr;
}

}  // namespace

// The span points at the constant table itself, so it stays valid for the life of the program. It
// includes row 0, whose names are empty or null.
std::span<const SPCountryRow> countryTable() { return kCountries; }

const char16_t* getCountryName(std::uint32_t id) {
    // The id is compared, not used as an index, because the table has no id 34: id 35 sits at
    // position 34, and the rows after it are shifted in the same way.
    for (const SPCountryRow& row : kCountries)
        if (row.id == id) return row.names[0];
    return u"";
}

// Makes two passes, so that a first name anywhere in the table beats another name in an earlier
// row. "Germany" equals no first name, so the second pass finds it as name 2 of row 3 and returns
// 3.
std::uint32_t findCountryId(const char16_t* name, bool foldDiacritics) {
    if (!name) return 0;
    for (const SPCountryRow& row : kCountries)
        if (row.names[0] && base::wcsCompareFolded(row.names[0], name, foldDiacritics) == 0) return row.id;
    // Names 2 to 5 are compared with diacritics kept, even when the caller asked for folding:
    // "Osterreich" does not equal "Österreich" here.
    for (const SPCountryRow& row : kCountries)
        for (int i = 1; i < 5; ++i)
            if (row.names[i] && base::wcsCompareFolded(row.names[i], name, false) == 0) return row.id;
    // This is also the id of row 0, so a caller has to read 0 as no country.
    return 0;
}

int getCountryCodePage(const char16_t* name, int flag) {
    if (!present(name) || flag) return kDefaultCountryCodePage;
    // Part of a name is enough: "Deutsch" is found in Deutschland, the third name of row 3, and
    // gives 1252.
    const SPCountryRow* row = findContaining(name);
    return row ? row->codePage : kDefaultCountryCodePage;
}

// The bytes cannot be compared until a code page is chosen, so the name is decoded with a row's
// own page and then looked for in the names of that same row. The first row where both steps
// succeed gives the result.
int getCountryCodePageA(const char* name, int flag) {
    if (!name || !name[0] || flag) return kDefaultCountryCodePage;
    // A longer name is cut to 255 bytes, which leaves room in the buffer for the terminating zero.
    const int length = static_cast<int>(std::min<std::size_t>(std::strlen(name), 255));
    for (const SPCountryRow& row : kCountries) {
        // Declared inside the loop so that it is zeroed for each row; otherwise a shorter decoding
        // could be followed by characters left from the row before.
        char16_t wide[256] = {};
        // A failed decoding rules out this row alone, and the search goes on with the next.
        if (base::platformToWide(row.codePage, wide, 255, name, length) < 0) continue;
        for (const char16_t* candidate : row.names)
            if (present(candidate) && base::wcsFindFolded(candidate, wide, true)) return row.codePage;
    }
    return kDefaultCountryCodePage;
}

// Picks the row as getCountryCodePage does, then keeps the names that do not contain the text
// themselves: "Germany" gives Niemcy and Deutschland. Equal names are not merged, so "Poland"
// gives Polska twice.
base::HRESULT getCountryNameVariants(const char16_t* name, base::CPArray<base::CPString>& out) {
    // A null or empty name leaves the caller's list as it was. Past this point the list is
    // cleared, so a name without a match leaves it empty, also with S_OK.
    if (!present(name)) return base::S_OK;
    out.removeAll();
    const SPCountryRow* row = findContaining(name);
    if (!row) return base::S_OK;
    for (const char16_t* candidate : row->names)
        if (present(candidate) && !base::wcsFindFolded(candidate, name, true)) out.add(base::CPString(candidate));
    return base::S_OK;
}

const SPCountryRow* findCountryByPath(const char16_t* path) {
    if (!path) return nullptr;
    std::u16string text(path);
    // The search respects case and covers the whole path, folder names included. Table order
    // decides between several suffixes: a path with both "_ger" and "_pol" gives Poland. Row 0
    // takes part with its own suffix, so the row returned can have id 0.
    for (const SPCountryRow& row : kCountries) {
        // Many rows share this marker; without the test, a path that contains it would be taken
        // for row 22, the first to carry it.
        if (std::strcmp(row.suffix, "_***") == 0) continue;
        std::u16string suffix;
        // The suffixes are plain ASCII, so widening them character by character gives the same
        // text in UTF-16.
        for (const char* p = row.suffix; *p; ++p) suffix += static_cast<char16_t>(*p);
        if (text.find(suffix) != std::u16string::npos) return &row;
    }
    return nullptr;
}

PostcodeForm getCountryPostcodeForm(std::uint32_t id) {
    for (const SPPostcodeFormRow& row : kPostcodeForms)
        if (row.id == id) return row.form;
    // An id that is in neither table ends here too.
    return PostcodeForm::asIndexed;
}

// Settles on the one form that all the countries share, then prints the number in it. Ids 3 and 6
// both use five digits, so 1067 gives "01067"; ids 3 and 7 differ, so the result is empty.
std::string formatCountryPostcode(std::uint32_t number, std::span<const std::uint32_t> countryIds) {
    // front() below needs at least one id.
    if (countryIds.empty()) return {};
    const PostcodeForm form = getCountryPostcodeForm(countryIds.front());
    if (!std::all_of(countryIds.begin(), countryIds.end(),
                     [form](std::uint32_t id) { return getCountryPostcodeForm(id) == form; }))
        return {};
    // The longest text printed has six characters, as in "110 00", because the range checks below
    // come before the printing.
    char text[16] = {};
    switch (form) {
    case PostcodeForm::fourDigits:
        // The width in the format pads but does not cut, so 10000 would come out with five digits.
        if (number > 9999) return {};
        std::snprintf(text, sizeof text, "%04u", number);
        break;
    case PostcodeForm::fiveDigits:
        if (number > 99999) return {};
        std::snprintf(text, sizeof text, "%05u", number);
        break;
    case PostcodeForm::fiveDigitsSpaced:
        if (number > 99999) return {};
        // Both parts are padded to keep the width: 11005 splits into 110 and 05 and gives "110
        // 05".
        std::snprintf(text, sizeof text, "%03u %02u", number / 100, number % 100);
        break;
    case PostcodeForm::asIndexed:
        return {};
    }
    return text;
}

}  // namespace data
