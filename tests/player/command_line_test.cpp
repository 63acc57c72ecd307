/*
 * Feeds command lines to the parser and checks the path and the entry it cuts out. Their options
 * may come in either order, an unknown one is skipped, and one with nothing behind it gives an
 * empty text. Of the lines tried, only the empty one is refused; overlong input is cut short
 * instead.
 */
#include <gtest/gtest.h>

#include "platform/os/text.h"
#include "player/command_line.h"

namespace {

using player::parseCommandLine;
using player::PlayerCommand;

TEST(PlayerCommandLine, SplitsPathAndEntryAndLowerCasesBoth) {
    struct Case {
        std::u16string line, path, entry;
    };
    const Case cases[] = {
        {u"--p\\Voice\\TURN.MVA --f", u"\\voice\\turn.mva", u""},
        {u"--p\\Media\\Poi.MFS --fChurch.WAV", u"\\media\\poi.mfs", u"church.wav"},
        {u"--fa.wav --p\\x.mfs", u"\\x.mfs", u"a.wav"},
        {u"--x skipped --p\\y.mva", u"\\y.mva", u""},
        {u"--p\\name with blanks.mva", u"\\name with blanks.mva", u""},
        {u"--p", u"", u""},
    };
    for (const Case& c : cases) {
        PlayerCommand command;
        ASSERT_TRUE(parseCommandLine(c.line, command)) << platform::toUtf8(c.line);
        EXPECT_EQ(command.path, c.path) << platform::toUtf8(c.line);
        EXPECT_EQ(command.entry, c.entry) << platform::toUtf8(c.line);
    }
}

TEST(PlayerCommandLine, KeepsToItsBuffers) {
    PlayerCommand command;
    EXPECT_FALSE(parseCommandLine(u"", command));
    ASSERT_TRUE(parseCommandLine(u"--p" + std::u16string(400, u'a'), command));
    EXPECT_EQ(command.path.size(), 255u);
    // The line is cut at 511 units, so an option behind that is not seen.
    ASSERT_TRUE(parseCommandLine(u"--p\\a.mfs" + std::u16string(510, u' ') + u"--fentry", command));
    // The entry option starts behind 9 units of path option and 510 blanks, at offset 519 and so
    // past the cut.
    EXPECT_EQ(command.entry, u"");
}

}  // namespace
