#include "device/services/humlet_control.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <string>

#include "platform/os/device.h"
#include "platform/os/device_fixture.h"
#include "platform/os/event.h"
#include "platform/os/process.h"

namespace {

using namespace device;

// The player started by the tests finds their device, and with it their named events, through the environment.
class HumletControl : public ::testing::Test {
protected:
    HumletControl() { ::setenv("WENDAR_DEVICE", device.path().c_str(), 1); }
    ~HumletControl() override { ::unsetenv("WENDAR_DEVICE"); }
    ostest::DeviceFolder device;
};

TEST_F(HumletControl, WithoutAPlayerNothingIsLeftBehind) {
    EXPECT_FALSE(isHumletPlaying());
    EXPECT_FALSE(isHumletPlaying());
    EXPECT_EQ(stopHumlet(), 0);
    platform::Event stopping;
    ASSERT_EQ(stopping.create(kHumletStoppingEvent, true, false), 0u);
    EXPECT_FALSE(stopping.alreadyExisted());
}

TEST_F(HumletControl, ARunningPlayerIsAskedToStopAndNoSecondOneStarts) {
    // What a running player holds.
    platform::Event playing, stopping;
    ASSERT_EQ(playing.create(kHumletPlayingEvent, true, false), 0u);
    ASSERT_EQ(stopping.create(kHumletStoppingEvent, true, false), 0u);

    EXPECT_TRUE(isHumletPlaying());
    EXPECT_EQ(playHumletFile(u"Humlet.exe", u"\\Sounds\\", u"poi.wav"), 0);
    EXPECT_EQ(stopping.wait(0), platform::WAIT_TIMEOUT);
    EXPECT_NE(stopHumlet(), 0);
    EXPECT_EQ(stopping.wait(0), platform::WAIT_OBJECT_0);
}

TEST_F(HumletControl, TheCommandLineNamesTheSoundAndItsEntry) {
    std::u16string line;
    ASSERT_TRUE(humletCommandLine(u"\\Storage\\Sounds\\", u"poi12.wav", line));
    EXPECT_EQ(line, u"--p\\Storage\\Sounds\\ --fpoi12.wav");
    EXPECT_FALSE(humletCommandLine(std::u16string(2100, u'a').c_str(), u"x.wav", line));
    EXPECT_EQ(playHumletFile(u"Humlet.exe", std::u16string(2100, u'a').c_str(), u"x.wav"), 0);
}

TEST_F(HumletControl, TheRealPlayerReportsPlayingAndEndsWithItsSound) {
    // The player has no sound card here: it reports, finds nothing to play it on and ends.
    EXPECT_EQ(playHumletFile(u"\\Wendar\\Humlet.exe", u"\\Sounds\\", u"missing.wav"), 1);
    bool ended = false;
    for (int attempt = 0; attempt < 200000 && !ended; ++attempt) {
        ended = true;
        for (const auto& process : platform::listProductProcesses())
            if (process.name == u"Humlet.exe") ended = false;
    }
    EXPECT_TRUE(ended);
    EXPECT_FALSE(isHumletPlaying());

    EXPECT_EQ(playHumletFile(u"\\Wendar\\NoSuchPlayer.exe", u"\\Sounds\\", u"a.wav"), 0);
    EXPECT_FALSE(isHumletPlaying());
}

// A device whose storage is full: the player started on it gets no named events and no output, and ends as it
// does with any sound it cannot play. The full disk is a small file system mounted in a mount namespace of the
// player's own, where the test may make one.
TEST_F(HumletControl, APlayerStartedOnAFullDeviceEndsWithoutPlaying) {
    const auto full = device.path() / "full";
    std::filesystem::create_directories(full);
    const auto quoted = [](const std::filesystem::path& path) {
        std::string text(1, '"');
        text += path.string();
        return text += '"';
    };
    const auto onFullDevice = [&](const std::string& command) {
        const std::string steps = "mount -t tmpfs -o size=64k tmpfs " + quoted(full) + " && mkdir " +
                                  quoted(full / "storage") + " && cp " + quoted(device.path() / "device.ini") + " " +
                                  quoted(full) + " && { dd if=/dev/zero of=" + quoted(full / "fill") +
                                  " bs=4k 2>/dev/null; true; } && " + command;
        return std::system(("unshare --map-root-user --mount sh -c '" + steps + "' 2>/dev/null").c_str());
    };
    if (onFullDevice("true") != 0) GTEST_SKIP() << "no file system can be mounted here in a namespace of its own";
    const auto player = platform::executableFolder() / "Humlet";
    const int status = onFullDevice("WENDAR_DEVICE=" + quoted(full) + " exec " + quoted(player) +
                                    " \"--p\\\\Sounds\\\\voices.mfs --fpoi.wav\"");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the shell's 128 and a signal's number: the player was ended by one";
}

}  // namespace
