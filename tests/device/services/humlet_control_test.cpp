#include "device/services/humlet_control.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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

}  // namespace
