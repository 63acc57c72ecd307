/*
 * Reduces text in a Windows code page to lower-case base letters, digits and single-byte blanks,
 * so that differently written names compare equal. Each byte goes through a 256-entry table for
 * its code page, in which a blank marks a separator. Splitting normalizes first and then cuts at
 * the blanks, optionally dropping short words and those on a shared street-word list. That list is
 * used without a lock, so set it before another thread splits with the filter on.
 */
#include "data/search_text.h"

#include "base/text/code_page.h"
#include "base/text/text_routines.h"

#include <array>
#include <mutex>

namespace data {

namespace {

using Table = std::array<char, 256>;

/// Letters that folding leaves as they are but that search as a base letter.
char extraBase(char16_t unit) {
    // One byte yields one character, so ß becomes a single s: "Straße" is searched as "strase".
    // Anything not listed becomes a separator.
    switch (unit) {
    case u'ł':
    case u'Ł':
        return 'l';
    case u'đ':
    case u'Đ':
        return 'd';
    case u'ß':
        return 's';
    case u'ø':
    case u'Ø':
        return 'o';
    default:
        return ' ';
    }
}

Table buildTable(int codePage) {
    Table table{};
    for (int b = 0; b < 256; ++b) {
        char out = ' ';
        if (b >= '0' && b <= '9') {
            out = static_cast<char>(b);
        } else if (b >= 'A' && b <= 'Z') {
            out = static_cast<char>(b - 'A' + 'a');
        } else if (b >= 'a' && b <= 'z') {
            out = static_cast<char>(b);
        } else if (b >= 0x80) {
            const char narrow = static_cast<char>(b);
            char16_t wide = 0;
            // A byte that does not convert to exactly one wide character stays a separator.
            if (base::platformToWide(codePage, &wide, 1, &narrow, 1) == 1) {
                const char16_t folded = base::foldCharW(wide, true);
                if (folded >= u'a' && folded <= u'z') {
                    out = static_cast<char>(folded);
                } else if (folded >= u'A' && folded <= u'Z') {
                    out = static_cast<char>(folded - u'A' + u'a');
                } else {
                    out = extraBase(wide);
                }
            }
        }
        table[static_cast<std::size_t>(b)] = out;
    }
    return table;
}

// The first call builds all three tables, whichever page is asked for; later calls only choose
// one.
const Table& tableFor(int which) {
    static const Table t1250 = [] {
        Table t = buildTable(1250);
        // Other ASCII punctuation is a separator; this keeps the dollar sign as a character in
        // page 1250 alone.
        t[static_cast<unsigned char>('$')] = '$';
        return t;
    }();
    static const Table t1257 = [] {
        Table t = buildTable(1257);
        t[0xFF] = 's';
        return t;
    }();
    static const Table t1252 = [] {
        Table t = buildTable(1252);
        t[0xA5] = 'y';
        return t;
    }();
    return which == 1250 ? t1250 : which == 1257 ? t1257 : t1252;
}

std::vector<std::string>& streetWords() {
    static std::vector<std::string> words;
    return words;
}

}  // namespace

// Stops at a zero byte. Leading separators vanish and a run becomes one blank, but one trailing
// blank can remain: "  A-5, " gives "a 5 ". Pages other than 1250 and 1257 use the 1252 table.
std::string normalizeSearchText(std::string_view text, int codePage) {
    const Table& table = tableFor(codePage == 1250 || codePage == 1257 ? codePage : 1252);
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == 0) break;
        const char mapped = table[static_cast<unsigned char>(c)];
        if (mapped == ' ') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += mapped;
        }
    }
    return out;
}

// Output never overtakes input, since each byte writes at most one, so one buffer is enough.
// Unlike normalizeSearchText, an unlisted code page falls back to 1250, and a zero byte does not
// end the text.
void normalizeSearchTextInPlace(char* text, int length, int codePage) {
    if (!text || length <= 0) return;
    const Table& table = tableFor(codePage == 1252 ? 1252 : codePage == 1257 ? 1257 : 1250);
    int written = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        const char mapped = table[static_cast<unsigned char>(c)];
        // A comma always leaves a blank, even at the start or the end, where other separators are
        // dropped.
        if (c == ',') {
            text[written++] = ' ';
        } else if (mapped != ' ') {
            text[written++] = mapped;
        } else if (written > 0 && i != length - 1 && text[i - 1] != ' ') {
            text[written++] = ' ';
        }
    }
    // The terminator is written only when the text got shorter: "A,B" with length 3 becomes "a b"
    // and fills the buffer, so the caller must go by the length.
    if (written < length) text[written] = 0;
}

// Appends to the words already there. Without the filter, minLength and the street words have no
// effect.
void splitSearchWords(std::string_view text, std::vector<std::string>& words, int codePage, int minLength,
                      bool filter) {
    const std::string normal = normalizeSearchText(text, codePage);
    std::size_t start = 0;
    while (start < normal.size()) {
        std::size_t end = normal.find(' ', start);
        if (end == std::string::npos) end = normal.size();
        if (end > start) {
            std::string word = normal.substr(start, end - start);
            bool keep = true;
            if (filter) {
                // A word starting with a digit is kept however short, as house numbers are: with
                // minLength 3, "Via 5 Po" gives "via" and "5".
                const bool digit = word[0] >= '0' && word[0] <= '9';
                if (static_cast<int>(word.size()) < minLength && !digit) keep = false;
                for (const std::string& street : streetWords())
                    if (word == street) keep = false;
            }
            if (keep) words.push_back(std::move(word));
        }
        start = end + 1;
    }
}

void freeSearchWords(std::vector<std::string>& words) { words.clear(); }

// Replaces the whole list as given. Words are compared after normalizing, so entries must already
// be in that form; "Via" would never match "via".
void setStreetTypeWords(std::vector<std::string> words) { streetWords() = std::move(words); }

const std::vector<std::string>& getStreetTypeWords() { return streetWords(); }

}  // namespace data
