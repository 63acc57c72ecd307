// The user-point exchange file read from texts written out in the test and written back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/app/user_point_file.h"

namespace {

using device::CPUserPointFile;
using device::SPUserPointRecord;

// Runs user-point texts held in the tests through the parser and compares records, validity flag
// and written bytes with literals. Parsing has two stages: read splits the text into records whose
// coordinates stay strings, and readValues turns those into numbers by the record's coordinate
// system. The last test closes the loop by appending records to a text and reading them back. The
// tests share no state; this helper hands back the records and reports validity through its
// reference.
std::vector<SPUserPointRecord> readAll(const std::string& text, bool& valid) {
    std::vector<SPUserPointRecord> records;
    valid = CPUserPointFile::read(text, records);
    return records;
}

TEST(UserPointFile, ReadsRecordsWithOrWithoutACoordinateSystem) {
    const std::string text =
        "[FC]14301\r\n[CS]DBL\r\n[LX]19.12123\r\n[LY]52.07561\r\n[NM]Dom\r\n[DS]ul. G\xB3\xF3wna 1\r\n"
        "\r\n"
        "[FC]14303\r\n[LX]638000\r\n[LY] 475000 \r\n[NM]\r\n[DS]\r\n";
    // Starts as false, so the true checked below must have been set by read.
    bool valid = false;
    const auto records = readAll(text, valid);
    ASSERT_TRUE(valid);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].featureCode, 14301);
    EXPECT_EQ(records[0].coordSystem, CPUserPointFile::kDBL);
    EXPECT_EQ(records[0].name, "Dom");
    EXPECT_EQ(records[0].description, "ul. G\xB3\xF3wna 1");
    double x = 0, y = 0;
    ASSERT_TRUE(CPUserPointFile::readValues(records[0], x, y));
    // DBL packs degrees, minutes, seconds and tenths: 19.12123 is 19 degrees, 12 minutes and 12.3
    // seconds.
    EXPECT_NEAR(x, 19 + 12 / 60.0 + 12.3 / 3600, 1e-9);
    EXPECT_NEAR(y, 52 + 7 / 60.0 + 56.1 / 3600, 1e-9);

    EXPECT_EQ(records[1].coordSystem, CPUserPointFile::kS92) << "a record without [CS] is in metres of the grid";
    EXPECT_EQ(records[1].name, "");
    ASSERT_TRUE(CPUserPointFile::readValues(records[1], x, y));
    EXPECT_EQ(x, 638000);
    // The blanks around 475000 in the text do not make the value invalid.
    EXPECT_EQ(y, 475000);
}

TEST(UserPointFile, ALineOutOfPlaceEndsTheFileAsInvalidAndKeepsWhatCameBefore) {
    const std::string good = "[FC]14303\r\n[CS]BL\r\n[LX]19.5\r\n[LY]52.25\r\n[NM]a\r\n[DS]b\r\n";
    const struct {
        const char* what;
        // A string and not a pointer: the binary case starts with a zero byte, where a plain C
        // string would end. Its explicit length of 8 keeps both zero bytes.
        std::string tail;
    } cases[] = {
        {"name before y", "[FC]14303\r\n[LX]1\r\n[NM]a\r\n[LY]2\r\n[DS]b\r\n"},
        {"no code", "[CS]BL\r\n[LX]1\r\n[LY]2\r\n[NM]a\r\n[DS]b\r\n"},
        {"a code that is no number", "[FC]dom\r\n[LX]1\r\n[LY]2\r\n[NM]a\r\n[DS]b\r\n"},
        {"cut by the end", "[FC]14303\r\n[LX]1\r\n[LY]2\r\n"},
        {"metres that are not whole", "[FC]14303\r\n[CS]S92\r\n[LX]1.5\r\n[LY]2\r\n[NM]a\r\n[DS]b\r\n"},
        {"degrees off the globe", "[FC]14303\r\n[CS]BL\r\n[LX]19\r\n[LY]95\r\n[NM]a\r\n[DS]b\r\n"},
        {"not a number", "[FC]14303\r\n[CS]BL\r\n[LX]nan\r\n[LY]52\r\n[NM]a\r\n[DS]b\r\n"},
        {"minutes past 59", "[FC]14303\r\n[CS]DBL\r\n[LX]19.6000.0\r\n[LY]52.0000.0\r\n[NM]a\r\n[DS]b\r\n"},
        {"a name over its limit", "[FC]14303\r\n[LX]1\r\n[LY]2\r\n[NM]" + std::string(4097, 'n') + "\r\n[DS]b\r\n"},
        {"binary", std::string("\0\xFF[FC]\x01\0", 8)},
    };
    for (const auto& c : cases) {
        bool valid = true;
        // The bad tail stands between two good records, so a count of 1 shows both that the first
        // record survives and that reading does not resume at the one after the damage.
        const auto records = readAll(good + c.tail + good, valid);
        EXPECT_FALSE(valid) << c.what;
        EXPECT_EQ(records.size(), 1u) << c.what;
    }
}

TEST(UserPointFile, TwoEmptyLinesInARowEndTheFile) {
    // These lines end in a bare \n, while the other texts use \r\n; both are accepted.
    const std::string record = "[FC]14303\n[LX]1\n[LY]2\n[NM]a\n[DS]b\n";
    bool valid = false;
    // The single empty line after the first record only separates it from the second. The two
    // after the second record end the reading before the rubbish.
    EXPECT_EQ(readAll(record + "\n" + record + "\n\n" + "rubbish", valid).size(), 2u);
    EXPECT_TRUE(valid) << "what follows the end is not read";
    EXPECT_TRUE(readAll("", valid).empty());
    EXPECT_TRUE(valid);
}

TEST(UserPointFile, CoordinateSystemsByNameAndBack) {
    const struct {
        const char* name;
        int system;
        // The name that comes back after parsing: anything but an exact S92 or BL turns into DBL,
        // so the lower-case s92 does not survive the round trip.
        const char* written;
    } cases[] = {{"S92", 1, "S92"}, {"BL", 2, "BL"}, {"DBL", 3, "DBL"}, {"s92", 3, "DBL"}, {"", 3, "DBL"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CPUserPointFile::parseCoordSystem(c.name), c.system) << c.name;
        EXPECT_STREQ(CPUserPointFile::coordSystemName(CPUserPointFile::parseCoordSystem(c.name)), c.written);
    }
    EXPECT_STREQ(CPUserPointFile::coordSystemName(7), "DBL");
}

TEST(UserPointFile, RecordsAreWrittenLineByLineAndReadBack) {
    SPUserPointRecord record;
    record.featureCode = 14302;
    record.coordSystem = CPUserPointFile::kBL;
    record.x = CPUserPointFile::formatValue(CPUserPointFile::kBL, 9.5213);
    record.y = CPUserPointFile::formatValue(CPUserPointFile::kBL, 47.14);
    record.name = "Praca";
    // Carriage return and line feed each become a blank, hence two blanks in the expected text; a
    // real break would leave a line without a tag. The c is written as \x63 because a plain c
    // would be taken as a further digit of \x9C.
    record.description = "pi\xEAtro 2\r\nwej\x9C\x63ie od podw\xF3rza";
    std::string text;
    CPUserPointFile::append(text, record, true);
    EXPECT_EQ(text,
              "[FC]14302\r\n[CS]BL\r\n[LX]9.521300\r\n[LY]47.140000\r\n[NM]Praca\r\n"
              "[DS]pi\xEAtro 2  wej\x9C\x63ie od podw\xF3rza\r\n\r\n");
    CPUserPointFile::append(text, record, false);
    bool valid = false;
    const auto back = readAll(text, valid);
    ASSERT_TRUE(valid);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].x, "9.521300");
    EXPECT_EQ(back[1].description, "pi\xEAtro 2  wej\x9C\x63ie od podw\xF3rza");

    // Metres are cut towards zero, not rounded: 638123.9 gives 638123 and -12.7 gives -12. A value
    // too large for a 32-bit integer stops at 2147483647.
    EXPECT_EQ(CPUserPointFile::formatValue(CPUserPointFile::kS92, 638123.9), "638123");
    EXPECT_EQ(CPUserPointFile::formatValue(CPUserPointFile::kS92, -12.7), "-12");
    EXPECT_EQ(CPUserPointFile::formatValue(CPUserPointFile::kS92, 1e12), "2147483647");
    EXPECT_EQ(CPUserPointFile::formatValue(CPUserPointFile::kDBL, 19.5), "19.30000");
}

}  // namespace
