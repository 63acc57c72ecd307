#pragma once

// The player's command line: "--p" and the path of the sound, "--f" and the
// name of an entry inside an archive. The whole line is lower-cased first.

#include <string>
#include <string_view>

namespace player {

struct PlayerCommand {
    std::u16string path;
    std::u16string entry;
};

/// False for an empty line. At most 511 units of the line and 255 of each
/// value are taken; a value ends one unit before the next "--" (the blank
/// between options) or at the end of the line.
bool parseCommandLine(std::u16string_view line, PlayerCommand& out);

}  // namespace player
