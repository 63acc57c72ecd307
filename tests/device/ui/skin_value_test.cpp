// Numbers of a skin written as expressions over its named constants.

#include "device/ui/skin_value.h"

#include <gtest/gtest.h>

#include <limits>

namespace device {
namespace {

// Evaluates texts of skin numbers against a set of named constants and compares the 32-bit
// results. A table runs one text per case for operators, precedence and malformed input. The tests
// after it follow a single value through repeated evaluations, because a value remembers whether
// its text still has to be worked out. A failed or finished text keeps its result, while a working
// expression is computed again from the constants passed in.
struct Case {
    const char16_t* text;
    std::int32_t expected;
    // Printed when the case fails, as the bare expression seldom shows which rule it stands for.
    const char* why;
};

class SkinValues : public ::testing::TestWithParam<Case> {};

TEST_P(SkinValues, EvaluateAsTheRulesSay) {
    const SPSkinConstants constants = {{u"PX", 240}, {u"W", 100}, {u"PY", 320}};
    // Each case gets a new value, since an evaluated one may keep its result.
    SPSkinValue value(std::u16string(GetParam().text));
    EXPECT_EQ(value.evaluate(&constants), GetParam().expected) << GetParam().why;
}

// Blanks show the two ways of reading. "1 2" has no operator, takes the quick path and stops at 1,
// while "1 2+0" goes through the full evaluation, where the digits join to 12. Powers group from
// the right: 2^3^2 is 2^9 = 512. Input that cannot be worked out gives 0 and not an error, but a
// lone operand beside an unmatched parenthesis keeps its value.
INSTANTIATE_TEST_SUITE_P(
    Table, SkinValues,
    ::testing::Values(
        Case{u"(PX-W)/2", 70, "constants and parentheses"}, Case{u"-5", -5, "leading negation"},
        Case{u"2*-3", 0, "minus after star is a subtraction without left operand"},
        Case{u"( -5)", 0, "a blank before the minus makes it a subtraction"},
        Case{u"2^3^2", 512, "power is right-associative"}, Case{u"-2^2", -4, "negation after power"},
        Case{u"2^-1", 0, "negative exponent"}, Case{u"7/2", 3, "division truncates"}, Case{u"-7/2", -3, "toward zero"},
        Case{u"-7%3", -1, "remainder takes the left sign"}, Case{u"5/0", 0, "division by zero"},
        Case{u"5%0", 0, "remainder by zero"}, Case{u"1 2", 1, "the quick path stops at the blank"},
        Case{u"1 2+0", 12, "blanks do not separate operands"}, Case{u"UNDEFINED+5", 5, "an unknown constant is 0"},
        Case{u"W", 100, "a lone constant"}, Case{u"(1)(2)", 2, "the last value on the stack"},
        Case{u"10 px", 10, "one operand 10px, read to its first letter"},
        Case{u"", 0, "empty text through the quick path"}, Case{u"2+3*4", 14, "precedence"},
        Case{u"(2+3)*4", 20, "parentheses"}, Case{u"10-4-3", 3, "subtraction is left-associative"},
        Case{u"PX-", 0, "a missing right operand"}, Case{u"+", 0, "a lone operator"},
        Case{u"(PX", 240, "an unclosed parenthesis keeps a lone operand"},
        Case{u"PX)", 240, "a stray close keeps a lone operand"},
        Case{u"(1+2", 0, "an unclosed parenthesis around an expression"}, Case{u"3$4", 0, "an invalid character"},
        Case{u"2^0", 1, "exponent 0"}, Case{u"2^31+0", std::numeric_limits<std::int32_t>::min(), "arithmetic wraps"},
        Case{u"(0-2147483647-1)/(0-1)", std::numeric_limits<std::int32_t>::min(),
             "the one quotient that overflows wraps too"}));

TEST(SkinValue, PlainNumbersAreReadOnceAndExpressionsFollowTheirConstants) {
    SPSkinConstants constants = {{u"PX", 240}};
    SPSkinValue plain(std::u16string(u" 42"));
    EXPECT_EQ(plain.evaluate(&constants), 42);
    // A plain number is settled by its first evaluation, and the leading blank does no harm.
    EXPECT_FALSE(plain.isPending());

    SPSkinValue relative(std::u16string(u"PX-20"));
    EXPECT_EQ(relative.evaluate(&constants), 220);
    constants[u"PX"] = 480;
    // The text is worked out again with the new constant: 480 - 20 = 460.
    EXPECT_EQ(relative.evaluate(&constants), 460);
    EXPECT_TRUE(relative.isPending());
}

TEST(SkinValue, AFailedTextStaysZeroForGood) {
    SPSkinConstants constants = {{u"D", 0}};
    SPSkinValue value(std::u16string(u"10/D"));
    EXPECT_EQ(value.evaluate(&constants), 0);
    constants[u"D"] = 5;
    // 10/5 would be 2, but the division by zero before it has already fixed the result at 0.
    EXPECT_EQ(value.evaluate(&constants), 0);
    EXPECT_FALSE(value.isPending());
}

TEST(SkinValue, WithoutConstantsEveryNameIsZero) {
    SPSkinValue value(std::u16string(u"PX+7"));
    // Without a table PX counts as 0, which leaves the 7.
    EXPECT_EQ(value.evaluate(nullptr), 7);
    EXPECT_EQ(SPSkinValue(std::int32_t{9}).evaluate(nullptr), 9);
}

TEST(SkinValue, AHugeExponentWrapsLikeRepeatedMultiplication) {
    // 3 to the power 2^31 - 1, modulo 2^32, worked out apart.
    SPSkinValue value(std::u16string(u"3^2147483647"));
    // The result is the inverse of 3 modulo 2^32: 3 * 2863311531 = 2 * 2^32 + 1, and 2863311531
    // read as a signed number is -1431655765.
    EXPECT_EQ(value.evaluate(nullptr), -1431655765);
}

}  // namespace
}  // namespace device
