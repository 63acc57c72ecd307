/*
 * Cuts the command line into "--" options of one letter, each followed directly by its value.
 */
#include "player/command_line.h"

#include <algorithm>

#include "platform/os/path.h"

namespace player {

namespace {
constexpr std::size_t kLineUnits = 511;
constexpr std::size_t kValueUnits = 255;
}  // namespace

bool parseCommandLine(std::u16string_view line, PlayerCommand& out) {
    out = {};
    std::u16string text(line.substr(0, std::min(line.size(), kLineUnits)));
    if (text.empty()) return false;
    std::transform(text.begin(), text.end(), text.begin(), platform::foldCase);
    std::size_t at = text.find(u"--");
    while (at != std::u16string::npos && at + 2 < text.size()) {
        // In "--pa.wav --fx" the first value starts at 3 and the next option at 9, so it ends at 8
        // and is "a.wav".
        const char16_t option = text[at + 2];
        const std::size_t start = at + 3;
        const std::size_t next = text.find(u"--", start);
        // A value ends at the line's end, or one unit (the blank) before the next option.
        const std::size_t end = next == std::u16string::npos ? text.size() : next - 1;
        // In "--p--fx" the end, 2, lies before the start, 3; the test gives length 0 where the
        // unsigned subtraction would wrap.
        const std::size_t length = end > start ? end - start : 0;
        const std::u16string value = text.substr(start, std::min(length, kValueUnits));
        if (option == u'p') out.path = value;
        if (option == u'f') out.entry = value;
        at = next;
    }
    return true;
}

}  // namespace player
