/*
 * Checks a parser that walks a text line by line and cuts each line into separated, fixed-width or
 * column fields, and a date formatter driven by flag bits. nextLine or gotoLine has to select a
 * line before fields or line text can be read; the returned pointers lie in the caller's own
 * buffer. getField and getFixedField move along the line with each call, while getLine leaves that
 * position alone. The tests fix what happens at the end of a line, at the end of the text and in
 * small buffers.
 */
#include "base/text/line_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/error.h"
#include "base/text/date_time.h"

using namespace base;

namespace {

struct Text {
    // bytes must stay declared before parser, as members are initialised in that order and the
    // parser is given a pointer into bytes. A copied Text would have a parser that still points
    // into the first one's string.
    explicit Text(const char* text) : bytes(text), parser(bytes.data(), static_cast<int>(bytes.size())) {}
    std::string bytes;
    CPParser parser;

    std::string field(char separator) {
        // Filled beforehand so that a call which reports success without writing shows up as a
        // wrong string.
        char buffer[32] = "garbage";
        EXPECT_EQ(parser.getField(buffer, sizeof buffer, separator), S_OK);
        return buffer;
    }
    std::string fixed(int width) {
        char buffer[32] = "garbage";
        EXPECT_EQ(parser.getFixedField(buffer, sizeof buffer, width), S_OK);
        return buffer;
    }
    std::string line(bool content) {
        char buffer[32] = "garbage";
        EXPECT_EQ(parser.getLine(buffer, sizeof buffer, content), S_OK);
        return buffer;
    }
};

}  // namespace

TEST(LineParser, WalksLinesAndSplitsFields) {
    Text t("a;b\r\nc\n");
    // No line is selected before the first nextLine, which gives -1 and not 0, the length of an
    // empty line.
    EXPECT_EQ(t.parser.getLineLength(false), -1);
    EXPECT_EQ(t.parser.nextLine(), t.bytes.data());
    EXPECT_EQ(t.parser.getLineNumber(), 1);
    EXPECT_EQ(t.parser.getLineLength(true), 3);
    EXPECT_EQ(t.parser.getLineLength(false), 5);
    EXPECT_EQ(t.line(true), "a;b");
    EXPECT_EQ(t.line(false), "a;b\r\n");
    // Reading the whole line twice has not moved the field position, so fields still start at the
    // beginning.
    EXPECT_EQ(t.field(';'), "a");
    EXPECT_FALSE(t.parser.fieldAtEnd());
    EXPECT_EQ(t.field(';'), "b");
    EXPECT_TRUE(t.parser.fieldAtEnd());
    // Asking for a field after the last one succeeds with an empty string, so only fieldAtEnd
    // tells the end from an empty last field.
    EXPECT_EQ(t.field(';'), "");
    EXPECT_FALSE(t.parser.atEnd());
    EXPECT_EQ(t.parser.nextLine(), t.bytes.data() + 5);
    EXPECT_EQ(t.parser.getLineNumber(), 2);
    EXPECT_EQ(t.line(true), "c");
    EXPECT_TRUE(t.parser.atEnd());
    // At the end the last line comes again, with a higher number.
    EXPECT_EQ(t.parser.nextLine(), t.bytes.data() + 5);
    EXPECT_EQ(t.parser.getLineNumber(), 3);
}

TEST(LineParser, SplitsFieldsKeepingEmptyOnes) {
    Text t("12;ab;;x");
    t.parser.nextLine();
    EXPECT_TRUE(t.parser.atEnd());  // a last line without a line feed runs to the last unit
    EXPECT_EQ(t.field(';'), "12");
    EXPECT_EQ(t.field(';'), "ab");
    EXPECT_EQ(t.field(';'), "");
    EXPECT_EQ(t.field(';'), "x");
    EXPECT_EQ(t.field(';'), "");
    EXPECT_EQ(t.field(';'), "");
}

TEST(LineParser, ReportsMissingTextLinesAndFields) {
    CPParser none(nullptr, 0);
    char buffer[8];
    EXPECT_EQ(none.nextLine(), nullptr);
    // A null text and a text whose first line is not yet selected give different errors; compare
    // kErrParserNoLine below.
    EXPECT_EQ(none.getField(buffer, 8, ';'), kErrParserNoText);
    EXPECT_EQ(none.gotoLine(1), nullptr);
    CPParser empty("x", 0);
    EXPECT_EQ(empty.nextLine(), nullptr);

    Text t("x\nab\n");
    EXPECT_EQ(t.parser.getField(buffer, 8, ';'), kErrParserNoLine);
    EXPECT_EQ(t.parser.getLine(buffer, 8, true), kErrParserNoLine);
    t.parser.nextLine();
    EXPECT_EQ(t.parser.getField(buffer, 8, ';'), kErrParserBeyondLine);  // a one-unit line
}

TEST(LineParser, CutsFixedAndColumnFields) {
    Text t("ABCDE\nxy");
    t.parser.nextLine();
    EXPECT_EQ(t.fixed(2), "AB");
    EXPECT_EQ(t.fixed(3), "CDE");
    // Exactly at the end of the line a fixed field is empty and succeeds. Starting inside the line
    // and running past its end is an error, as w shows with width 4 on 3 units.
    EXPECT_EQ(t.fixed(1), "");
    char buffer[4];
    // The arguments are the column width and a column number counted from 1. Width 2 cuts the line
    // into AB, CD and an incomplete E: column 2 is CD, and column 3 fails because it would need 6
    // units of 5.
    EXPECT_EQ(t.parser.getColumnField(buffer, sizeof buffer, 2, 2), S_OK);
    EXPECT_STREQ(buffer, "CD");
    EXPECT_EQ(t.parser.getColumnField(buffer, sizeof buffer, 2, 3), kErrParserBeyondLine);
    EXPECT_EQ(t.parser.getColumnField(buffer, sizeof buffer, 5, 1), S_OK);
    EXPECT_STREQ(buffer, "ABC");  // cut to the buffer

    Text w("ABC");
    w.parser.nextLine();
    EXPECT_EQ(w.parser.getFixedField(buffer, sizeof buffer, 4), kErrParserBeyondLine);
}

TEST(LineParser, FindsTheNthField) {
    Text t("x,y,z\n");
    t.parser.nextLine();
    char buffer[8];
    struct {
        int n;
        HRESULT result;
        const char* text;
    } cases[] = {{1, S_OK, "x"}, {2, S_OK, "y"}, {3, S_OK, "z"}, {4, kErrParserBeyondLine, ""}};
    for (const auto& c : cases) {
        std::strcpy(buffer, "");
        // Counts from the start of the line at each call: after x was read, n = 2 still gives y
        // and not z. Unlike getField, it reports an error past the last field.
        EXPECT_EQ(t.parser.getNthField(buffer, sizeof buffer, ',', c.n), c.result) << c.n;
        if (c.result == S_OK) {
            EXPECT_STREQ(buffer, c.text) << c.n;
        }
    }
}

TEST(LineParser, GoesToLinesAndBack) {
    Text t("one\n\r\nthree\nfour");
    EXPECT_EQ(t.parser.gotoLine(3), t.bytes.data() + 6);
    EXPECT_EQ(t.parser.getLineNumber(), 3);
    EXPECT_EQ(t.line(true), "three");
    EXPECT_EQ(t.parser.gotoLine(2), t.bytes.data() + 4);
    EXPECT_EQ(t.parser.getLineLength(true), 0);  // an empty CR LF line
    EXPECT_EQ(t.line(true), "");
    EXPECT_EQ(t.parser.gotoLine(4), t.bytes.data() + 12);
    EXPECT_EQ(t.line(true), "four");
    EXPECT_EQ(t.parser.gotoLine(5), nullptr);
    EXPECT_TRUE(t.parser.atEnd());
    EXPECT_EQ(t.parser.gotoLine(0), nullptr);

    t.parser.setPosition(7, t.bytes.data() + 6);
    EXPECT_EQ(t.parser.getLineNumber(), 7);
    EXPECT_EQ(t.line(true), "three");
    t.parser.rewind();
    EXPECT_EQ(t.parser.getLineNumber(), 0);
    EXPECT_EQ(t.parser.nextLine(), t.bytes.data());
    EXPECT_EQ(t.line(true), "one");
}

TEST(LineParser, LimitsTheLineLength) {
    Text t("abcdef\ngh");
    // The limit ends the line after 3 units without skipping the rest, so the next line starts at
    // offset 3, in the middle of the original one.
    t.parser.nextLine(3);
    EXPECT_EQ(t.line(true), "abc");
    EXPECT_EQ(t.parser.nextLine(), t.bytes.data() + 3);
    EXPECT_EQ(t.line(true), "def");
}

TEST(DateTime, FormatsTheDateInTheChosenOrder) {
    CPDateTime date;
    EXPECT_EQ(date.year, 0);
    EXPECT_EQ(date.month, 0);
    date.year = 2012;
    date.month = 3;
    date.day = 7;
    char16_t buffer[16];
    // The flags are combined from an order, a separator and 0x100, with which the year has four
    // digits instead of two. Day and month get no leading zero.
    EXPECT_EQ(date.formatDate(buffer, 16, 0x10000 | 0x1 | 0x100 | 0x4000), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"7.3.2012");
    EXPECT_EQ(date.formatDate(buffer, 16, 0x10000 | 0x4 | 0x1000), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"12-3-7");
    EXPECT_EQ(date.formatDate(buffer, 16, 0x10000 | 0x2 | 0x100 | 0x2000), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"3 7 2012");
    // A buffer that is too small still gives S_OK. Room for 4 units leaves three and the
    // terminator, so the text is cut after the month.
    EXPECT_EQ(date.formatDate(buffer, 4, 0x10000 | 0x1 | 0x100 | 0x4000), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"7.3");
    // From here on a needed part is absent each time: the buffer, the 0x10000 bit, the order, and
    // last the separator.
    EXPECT_EQ(date.formatDate(nullptr, 16, 0x10000 | 0x1 | 0x4000), E_FAIL);
    EXPECT_EQ(date.formatDate(buffer, 16, 0x1 | 0x4000), E_FAIL);
    EXPECT_EQ(date.formatDate(buffer, 16, 0x10000 | 0x4000), E_FAIL);
    EXPECT_EQ(date.formatDate(buffer, 16, 0x10000 | 0x1), E_FAIL);
    // The year is signed and must hold -2048, the lowest value of a signed 12-bit number.
    date.year = -2048;
    EXPECT_EQ(date.year, -2048);
}
