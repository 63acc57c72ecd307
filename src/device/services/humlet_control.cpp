#include "device/services/humlet_control.h"

#include "platform/os/event.h"
#include "platform/os/process.h"

namespace device {

bool isHumletPlaying() {
    platform::Event playing;
    if (playing.create(kHumletPlayingEvent, true, false) != 0) return false;
    const bool running = playing.alreadyExisted();
    playing.close();
    return running;
}

int stopHumlet() {
    if (!isHumletPlaying()) return 0;
    platform::Event stopping;
    if (stopping.create(kHumletStoppingEvent, true, false) != 0) return 0;
    // A stop event made just now is not set: no player waits on it.
    if (stopping.alreadyExisted()) stopping.set();
    stopping.close();
    return 1;
}

bool humletCommandLine(const char16_t* soundPath, const char16_t* entryName, std::u16string& line) {
    line = u"--p";
    line += soundPath ? soundPath : u"";
    line += u" --f";
    line += entryName ? entryName : u"";
    // The line's buffer keeps one unit for its terminator.
    return line.size() < kHumletCommandLineSize;
}

int playHumletFile(const char16_t* programPath, const char16_t* soundPath, const char16_t* entryName) {
    if (isHumletPlaying()) return 0;
    platform::Event playing;
    if (playing.create(kHumletPlayingEvent, true, false) != 0) return 0;
    if (playing.alreadyExisted()) return 0;  // a player started in the meantime

    std::u16string line;
    if (!programPath || !humletCommandLine(soundPath, entryName, line)) return 0;
    platform::Process player;
    if (player.start(programPath, line) != 0) return 0;
    // The process is not tracked: it ends by itself with its sound.
    return playing.wait(kHumletStartWaitMs) == platform::WAIT_OBJECT_0 ? 1 : 0;
}

}  // namespace device
