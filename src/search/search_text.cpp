/*
 * Turns names and typed queries into comparable forms and decides whether they match. Text goes
 * from wide characters into an 8-bit code page, is normalised there in place and comes back wide,
 * so the code page chosen decides which letters survive. The user's code page is worked out on
 * first use and kept in one process-wide variable that most conversions read. A name match cuts
 * the name's search form into words, optionally collects synonyms for them, and then needs a hit
 * for each query word. House numbers, postal codes and index words have small parsers of their
 * own.
 */
#include "search/search_text.h"

#include "base/text/code_page.h"
#include "base/text/text_routines.h"
#include "data/search_text.h"

#include <algorithm>
#include <cstdio>

namespace device {

namespace {

// Zero means not computed yet. getAnsiCodePage stores its answer here, and forgetAnsiCodePage sets
// it back to zero so that the next call asks the locale again.
int g_ansiCodePage = 0;

/// Titles and street kinds: the full word first, then its abbreviations.
constexpr const char16_t* kTitleSynonyms[][5] = {
    {u"profesora", u"prof."},
    {u"doktora", u"dr", u"dr.", u"dra"},
    {u"inżyniera", u"inż."},
    {u"prezydenta", u"prez."},
    {u"najświętszej", u"najśw."},
    {u"najświętszego", u"najśw."},
    {u"świętego", u"św."},
    {u"świętej", u"św."},
    {u"świętych", u"św."},
    {u"błogosławionego", u"bł."},
    {u"błogosławionej", u"bł."},
    {u"błogosławionych", u"bł."},
    {u"księdza", u"ks."},
    {u"księży", u"ks."},
    {u"kardynała", u"kard."},
    {u"arcybiskupa", u"abp", u"abp.", u"abpa"},
    {u"biskupa", u"bp", u"bp.", u"bpa"},
    {u"ojca", u"o."},
    {u"ojców", u"oo."},
    {u"generała", u"gen."},
    {u"porucznika", u"por."},
    {u"podporucznika", u"ppor."},
    {u"pułkownika", u"płk."},
    {u"podpułkownika", u"ppłk."},
    {u"majora", u"mjr", u"mjr.", u"mjra"},
    {u"marszałka", u"marsz."},
    {u"rotmistrza", u"rtm."},
    {u"pilota", u"pil."},
    {u"admirała", u"admir."},
    {u"kontradmirała", u"kontradmir."},
    {u"harcmistrza", u"hm."},
    {u"kapitana", u"kpt."},
    {u"ulica", u"ul."},
    {u"aleja", u"al."},
    {u"aleje", u"al."},
    {u"plac", u"pl."},
    {u"osiedle", u"os."},
    {u"osada", u"os."},
};

constexpr int kPoland = 1;

// Folds unit by unit, so the copy has the same length as the input. endsWithFolded relies on this
// when it cuts the tail by length before folding.
std::u16string foldedCopy(std::u16string_view text, bool diacritics) {
    std::u16string out(text);
    for (char16_t& c : out) c = base::foldCharW(c, diacritics);
    return out;
}

/// Splits at any of the separators, skipping empty pieces.
template <class Out>
void splitAt(std::u16string_view text, std::u16string_view separators, Out out) {
    // Stepping to end + 1 passes over the separator; after the last piece it goes beyond the size,
    // which ends the loop. Two separators in a row give end == at, and that empty piece is
    // dropped: "a, b" yields "a" and "b".
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of(separators, at);
        if (end == std::u16string_view::npos) end = text.size();
        if (end > at) out(text.substr(at, end - at));
        at = end + 1;
    }
}

/// The search form of a wide text in a code page, as wide text.
std::u16string searchFormIn(std::u16string_view text, int codePage) {
    if (text.empty()) return {};
    const std::u16string source(text);
    // Two bytes are reserved for each wide unit, plus the terminator. The buffer starts as zeros
    // and the conversion's result is not checked, so the length is taken from the first zero byte;
    // a conversion that writes nothing gives an empty form.
    std::string narrow(source.size() * 2 + 1, '\0');
    base::wideToCodePage(codePage, narrow.data(), source.c_str(), static_cast<int>(narrow.size()));
    narrow.resize(std::char_traits<char>::length(narrow.c_str()));
    if (narrow.empty()) return {};
    data::normalizeSearchTextInPlace(narrow.data(), static_cast<int>(narrow.size()), codePage);
    // Normalising works in place and can shorten the text, so the length has to be measured again
    // before converting back.
    narrow.resize(std::char_traits<char>::length(narrow.c_str()));
    // The extra one makes up for fromCodePage keeping at most capacity - 1 bytes; without it the
    // last character would be lost.
    return fromCodePage(narrow, codePage, static_cast<int>(narrow.size()) + 1);
}

bool endsWithFolded(std::u16string_view text, std::u16string_view tail) {
    if (tail.size() > text.size()) return false;
    const std::u16string a = foldedCopy(text.substr(text.size() - tail.size()), true);
    return a == foldedCopy(tail, true);
}

}  // namespace

int getAnsiCodePage() {
    if (g_ansiCodePage != 0) return g_ansiCodePage;
    char text[8] = {};
    std::snprintf(text, 7, "%d", base::getCodePageFlavour().userCodePage);
    int digits = 0;
    while (digits < 6 && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // Counting stops at the first character that is not a digit, so a negative value counts as
    // none. Page 874 has three digits and becomes 1250, while 1252 is taken as it is.
    if (digits < 4) {
        g_ansiCodePage = 1250;
    } else {
        int value = 0;
        for (int i = 0; i < 4; ++i) value = value * 10 + (text[i] - '0');
        g_ansiCodePage = value;
    }
    return g_ansiCodePage;
}

void forgetAnsiCodePage() { g_ansiCodePage = 0; }

bool isValidCodePage(int codePage) { return codePage > 0 && base::isCodePageKnown(codePage); }

base::CPString toSearchForm(const base::CPString& text) {
    if (text.isEmpty()) return base::CPString();
    const std::u16string form =
        searchFormIn(std::u16string_view(text.getTextPtr(), text.getLength()), getAnsiCodePage());
    return base::CPString(form.c_str());
}

base::CPString& normalizeQueryText(base::CPString& out, const base::CPString& source) {
    out = toSearchForm(source);
    return out;
}

namespace {
constexpr std::size_t kPostCodeLength = 6;
constexpr std::size_t kFourDigitCodeLength = 4;
}  // namespace

bool isPostCode(std::u16string_view text) {
    if (text.size() == kFourDigitCodeLength)
        return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    if (text.size() != kPostCodeLength) return false;
    std::string narrow;
    for (const char16_t c : text) {
        // Beyond ASCII the cast to char below would lose bits and could turn another character
        // into a digit or a hyphen.
        if (c > 0x7F) return false;
        narrow.push_back(static_cast<char>(c));
    }
    int first = 0, second = 0;
    // Both numbers must be read: "12-345" gives 12 and 345, hence 2. With "123456" the first field
    // takes "12", the hyphen then fails against "3", and the count stays at 1.
    return std::sscanf(narrow.c_str(), "%2d-%3d", &first, &second) == 2;
}

void splitQueryWords(std::u16string_view text, CPQueryWords& words) {
    // Stars are not separators and stay in the pieces for matchWord to interpret. Words already in
    // the array are kept, and "Nowy-Targ" adds two.
    splitAt(text, u" ,-", [&](std::u16string_view piece) { words.emplace_back(piece); });
}

std::string foldToCodePage(std::u16string_view text, int codePage, int capacity) {
    if (capacity <= 1 || text.empty()) return {};
    const std::u16string folded = foldedCopy(text, true);
    std::string narrow(static_cast<std::size_t>(capacity), '\0');
    // When the conversion reports nothing written, the text is converted through the ANSI routine
    // instead.
    if (base::wideToCodePage(codePage, narrow.data(), folded.c_str(), capacity) <= 0)
        base::wideToAnsi(narrow.data(), folded.c_str(), capacity);
    // A conversion that fills the whole buffer may leave no terminator, and the length search in
    // the next step needs one.
    narrow[static_cast<std::size_t>(capacity) - 1] = '\0';
    narrow.resize(std::char_traits<char>::length(narrow.c_str()));
    return narrow;
}

std::u16string fromCodePage(std::string_view text, int codePage, int capacity) {
    if (capacity <= 1 || text.empty()) return {};
    // The capacity limits the source bytes, not the wide units that come out of them.
    const std::string source(text.substr(0, static_cast<std::size_t>(capacity) - 1));
    std::u16string wide(source.size() + 1, u'\0');
    base::codePageToWide(codePage, wide.data(), source.c_str(), static_cast<int>(wide.size()));
    wide.resize(std::char_traits<char16_t>::length(wide.c_str()));
    return wide;
}

// Stars count only at the ends of the query word; one in the middle is compared as an ordinary
// character.
int matchWord(std::u16string_view p, std::u16string_view q) {
    if (p.empty() || q.empty()) return 0;
    if (q.front() != u'*') {
        if (q.back() == u'*') q.remove_suffix(1);
        if (q.empty()) return 0;
        const std::u16string name(p), word(q);
        // The hit must lie at the very start of the name: "war" is found in "warszawa" at offset 0
        // and matches, "sza" is found at offset 3 and does not.
        return base::wcsFindFolded(name.c_str(), word.c_str(), true) == name.c_str() ? 1 : 0;
    }
    if (q == u"*") return 1;
    // This has to be settled before the stars are stripped, because "**" would leave an empty word
    // to search for. The test for "*" above likewise guarantees that q.back() below has a
    // character to read.
    if (q == u"**") return 0;
    q.remove_prefix(1);
    if (q.back() == u'*') {
        q.remove_suffix(1);
        const std::u16string name(p), word(q);
        return base::wcsFindFolded(name.c_str(), word.c_str(), true) != nullptr ? 1 : 0;
    }
    return endsWithFolded(p, q) ? 1 : 0;
}

// The pointers appended refer to the static table, so they stay valid and the caller frees
// nothing. For "majora" the additions are "mjr", "mjr." and "mjra".
void addTitleSynonyms(std::u16string_view nameWord, std::vector<const char16_t*>& out,
                      std::span<const int> countryIds) {
    if (std::find(countryIds.begin(), countryIds.end(), kPoland) == countryIds.end()) return;
    const std::u16string word(nameWord);
    for (const auto& group : kTitleSynonyms) {
        for (int v = 0; v < 5; ++v) {
            if (!group[v] || !group[v][0] || base::wcsCompareFolded(group[v], word.c_str(), false) != 0) continue;
            for (int other = 0; other < 5; ++other)
                if (other != v && group[other] && group[other][0]) out.push_back(group[other]);
            // Ends the search within this group only. The remaining groups are still tried, since
            // one abbreviation can belong to several: "os." adds both "osiedle" and "osada".
            break;
        }
    }
}

// All query words must be found, in any order, and one name word may serve several of them. With
// synonyms on for Poland, the name "Majora Hubala" matches the query "mjr", "hub": the first
// through a synonym, the second as a prefix. An empty name or an empty query is no match.
int matchWords(int codePage, const char16_t* name, const CPQueryWords& words, bool useSynonyms,
               std::span<const int> countryIds) {
    if (!name || !name[0] || words.empty()) return 0;
    if (!isValidCodePage(codePage)) codePage = getAnsiCodePage();
    const std::u16string form = searchFormIn(name, codePage);
    std::vector<std::u16string> nameWords;
    splitAt(form, u" .", [&](std::u16string_view piece) { nameWords.emplace_back(piece); });
    std::vector<const char16_t*> synonyms;
    if (useSynonyms)
        for (const auto& w : nameWords) addTitleSynonyms(w, synonyms, countryIds);
    for (const auto& q : words) {
        bool found = std::any_of(nameWords.begin(), nameWords.end(), [&](const auto& w) { return matchWord(w, q); });
        if (!found && useSynonyms)
            found = std::any_of(synonyms.begin(), synonyms.end(), [&](const char16_t* s) { return matchWord(s, q); });
        if (!found) return 0;
    }
    return 1;
}

bool splitHouseNumber(std::u16string_view s, SPHouseNumber& out) {
    // Clears what an earlier call left, because the loops below append to the strings.
    out = SPHouseNumber();
    std::size_t at = 0;
    while (at < s.size() && s[at] == u' ') ++at;
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    while (at < s.size() && (isDigit(s[at]) || s[at] == u'*')) out.number.push_back(s[at++]);
    // A slash counts only directly after the number. "12/3a" gives 12, 3 and the rest "a"; in
    // "12/a" the slash is consumed, second stays empty and the rest is again "a".
    if (at < s.size() && s[at] == u'/') {
        std::size_t after = at + 1;
        while (after < s.size() && isDigit(s[after])) out.second.push_back(s[after++]);
        at = after;
    }
    while (at < s.size() && s[at] == u' ') ++at;
    // False means no rest, not a failed parse: for "12/3" both number and second are filled.
    if (at >= s.size()) return false;
    out.rest.assign(s.substr(at));
    return true;
}

CPIndexWords indexWordsOf(std::string_view text, int minLength) {
    CPIndexWords words;
    data::splitSearchWords(text, words, getAnsiCodePage(), minLength, true);
    return words;
}

bool isSearchTextSpecificA(const char* text) { return text && !indexWordsOf(text, 2).empty(); }

bool isSearchTextSpecific(const char16_t* text) {
    if (!text) return false;
    const int codePage = isValidCodePage(1250) ? 1250 : getAnsiCodePage();
    // The capacity of 256 means that at most the first 255 bytes are judged.
    return isSearchTextSpecificA(foldToCodePage(text, codePage, 256).c_str());
}

bool scoreNameMatches(const base::CPString& objectText, const base::CPString& queryText) {
    const base::CPString a = toSearchForm(objectText), b = toSearchForm(queryText);
    // Cutting both to the shorter length makes the test work in either direction: "War" matches
    // "Warszawa" and the reverse, with n = 3.
    const int n = std::min(a.getLength(), b.getLength());
    return base::wcsCompareFoldedN(a.getTextPtr(), b.getTextPtr(), false, n) == 0;
}

}  // namespace device
