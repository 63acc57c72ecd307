/*
 * Decodes UTF-8 one code point at a time and builds UTF-16 text that code page 1250 can hold.
 * `encode` drives the work: `nextCodePoint` decodes, `fits` decides whether a character can stay,
 * and the replacement table serves those that cannot. The counters and the table of learnt
 * characters live in the encoder and carry over from one text to the next.
 */
#include "map_text.h"

#include "base/text/code_page.h"

#include <cstdint>

namespace mapbuild {

namespace {

// Letters outside code page 1250 and what stands for them.
struct Replacement {
    char16_t from;
    const char16_t* to;
};
// `encode` asks `fits` first, so an entry here takes effect only for a character that the code
// page conversion refused.
constexpr Replacement kReplacements[] = {
    {u'À', u"A"}, {u'Å', u"A"},  {u'Æ', u"AE"}, {u'È', u"E"},  {u'Ê', u"E"}, {u'Ì', u"I"},  {u'Ï', u"I"},
    {u'Ñ', u"N"}, {u'Ò', u"O"},  {u'Õ', u"O"},  {u'Ø', u"O"},  {u'Ù', u"U"}, {u'Û', u"U"},  {u'à', u"a"},
    {u'å', u"a"}, {u'æ', u"ae"}, {u'è', u"e"},  {u'ê', u"e"},  {u'ì', u"i"}, {u'ï', u"i"},  {u'ñ', u"n"},
    {u'ò', u"o"}, {u'õ', u"o"},  {u'ø', u"o"},  {u'ù', u"u"},  {u'û', u"u"}, {u'ÿ', u"y"},  {u'Ā', u"A"},
    {u'ā', u"a"}, {u'Ē', u"E"},  {u'ē', u"e"},  {u'Ė', u"E"},  {u'ė', u"e"}, {u'Ģ', u"G"},  {u'ģ', u"g"},
    {u'Ī', u"I"}, {u'ī', u"i"},  {u'Į', u"I"},  {u'į', u"i"},  {u'Ķ', u"K"}, {u'ķ', u"k"},  {u'Ļ', u"L"},
    {u'ļ', u"l"}, {u'Ņ', u"N"},  {u'ņ', u"n"},  {u'Ō', u"O"},  {u'ō', u"o"}, {u'Œ', u"OE"}, {u'œ', u"oe"},
    {u'Ū', u"U"}, {u'ū', u"u"},  {u'Ų', u"U"},  {u'ų', u"u"},  {u'Ÿ', u"Y"}, {u'ß', u"ss"}, {u'ẞ', u"SS"},
    {u'‘', u"'"}, {u'’', u"'"},  {u'“', u"\""}, {u'”', u"\""}, {u'–', u"-"}, {u'—', u"-"},  {u'…', u"..."},
};

// The next code point of a UTF-8 text, or U+FFFD for a bad sequence.
char32_t nextCodePoint(std::string_view s, std::size_t& i, bool& bad) {
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    bad = false;
    if (c < 0x80) return c;
    // The lead byte gives the number of bytes that follow. 0x80 to 0xC1 cannot start a sequence
    // and give -1; 0xF8 and above come out as 2 here, which is why the next line tests for them
    // again.
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : -1;
    if (extra < 0 || c >= 0xF8) {
        bad = true;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: five bits for one following byte, four for two,
    // three for three. C5 81 gives 5, then 5 << 6 | 1 = 0x141, the letter Ł.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks a sequence is not consumed, so it is decoded afresh: C5 41 gives a
        // bad sequence and then "A".
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            bad = true;
            return 0xFFFD;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    // Surrogates and values past the Unicode range are no characters, even when their bytes are
    // well formed.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        bad = true;
        return 0xFFFD;
    }
    return cp;
}

}  // namespace

bool CPMapTextEncoder::fits(char16_t c) {
    if (c < 0x80) return c >= 0x20;
    if (c >= sizeof(known_)) return c == u'€' || c == u'™';
    if (known_[c] == 0) {
        const char16_t wide[2] = {c, 0};
        char narrow[4] = {};
        char16_t back[4] = {};
        // The character must come back unchanged from the round trip; a conversion that merely
        // substitutes a similar letter would otherwise count as a member.
        bool ok = base::wideToCodePage(base::kCodePageCentralEurope, narrow, wide, 4) == 2 &&
                  static_cast<unsigned char>(narrow[0]) >= 0x80 &&
                  base::codePageToWide(base::kCodePageCentralEurope, back, narrow, 4) == 2 && back[0] == c;
        // 0 means not asked yet, so a refusal is stored as -1 and the conversion runs once for
        // each character.
        known_[c] = ok ? 1 : -1;
    }
    return known_[c] > 0;
}

std::u16string CPMapTextEncoder::encode(std::string_view utf8, bool* cut) {
    std::u16string out;
    bool wasCut = false;
    for (std::size_t i = 0; i < utf8.size();) {
        // Tested while input remains, so a text of exactly 120 characters is not reported as cut.
        if (out.size() >= kMaxTextLength) {
            wasCut = true;
            break;
        }
        bool bad = false;
        const char32_t cp = nextCodePoint(utf8, i, bad);
        if (bad) {
            // Counts one for each failed sequence, however many bytes it took.
            ++invalid_;
            out.push_back(u'?');
            continue;
        }
        if (cp < 0x20) {  // control characters become spaces
            out.push_back(u' ');
            continue;
        }
        if (cp < 0x10000 && fits(static_cast<char16_t>(cp))) {
            out.push_back(static_cast<char16_t>(cp));
            continue;
        }
        ++transliterated_;
        // Stands when no entry matches, as for every code point above 0xFFFF.
        const char16_t* to = u"?";
        for (const Replacement& r : kReplacements)
            if (r.from == cp) to = r.to;
        out += to;
    }
    // A replacement can be longer than one character: œ after 119 characters makes 121, and the
    // text then ends in "o".
    if (out.size() > kMaxTextLength) {
        out.resize(kMaxTextLength);
        wasCut = true;
    }
    if (wasCut) ++cut_;
    if (cut) *cut = wasCut;
    return out;
}

}  // namespace mapbuild
