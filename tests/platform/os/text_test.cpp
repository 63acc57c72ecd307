/*
 * Checks the conversions between UTF-8 and UTF-16: Polish letters, characters that need surrogate
 * pairs, appending to existing text, and damaged input, which yields replacement characters
 * instead of an error.
 */
#include "platform/os/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, PolishTextCrossesTheBoundaryBothWays) {
    const std::u16string inside = u"Łódź, ulica Żółkiewskiego";
    // The d is spelled \x64 because a plain d is a hex digit and would be taken into the escape
    // before it.
    const std::string outside = "\xC5\x81\xC3\xB3\x64\xC5\xBA, ulica \xC5\xBB\xC3\xB3\xC5\x82kiewskiego";
    EXPECT_EQ(platform::toUtf8(inside), outside);
    EXPECT_EQ(platform::fromUtf8(outside), inside);
}

TEST(Text, CharactersBeyondTheBasicPlaneUseSurrogatePairs) {
    // 0x1F697 less 0x10000 is 0xF697, which splits into the pair D83D and DE97.
    EXPECT_EQ(platform::fromUtf8("\xF0\x9F\x9A\x97"), std::u16string(u"\U0001F697"));
    EXPECT_EQ(platform::toUtf8(u"\U0001F697"), "\xF0\x9F\x9A\x97");
}

TEST(Text, AppendingKeepsWhatTheStringHeld) {
    // ASCII alone, and other letters or damage after an ASCII start.
    struct Case {
        const char* utf8;
        std::u16string expected;
    };
    const Case cases[] = {
        {"ulica", u"ulica"},
        {"ulica \xC5\xBB\xC3\xB3\xC5\x82w", u"ulica Żółw"},
        {"A1 \xF0\x9F\x9A\x97", u"A1 \U0001F697"},
        {"a\xC5", u"a\uFFFD"},
        {"", u""},
    };
    for (const auto& c : cases) {
        // The text already there holds letters beyond ASCII, so appending must neither replace nor
        // reinterpret it.
        std::u16string out = u"Łódź, ";
        platform::appendFromUtf8(out, c.utf8);
        EXPECT_EQ(out, u"Łódź, " + c.expected) << c.utf8;
    }
}

TEST(Text, DamageBecomesReplacementCharacters) {
    struct Case {
        const char* utf8;
        std::u16string expected;
    };
    // Each byte that cannot be part of a valid sequence gives its own U+FFFD, hence two for the
    // overlong form and three for the surrogate.
    const Case cases[] = {
        {"a\xC5", u"a\uFFFD"},                    // cut short at the end
        {"\xC5z", u"\uFFFDz"},                    // continuation missing
        {"\xC0\x80", u"\uFFFD\uFFFD"},            // overlong NUL
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate spelled in UTF-8
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::fromUtf8(c.utf8), c.expected) << c.utf8;
    // A surrogate without its partner has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD.
    EXPECT_EQ(platform::toUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
