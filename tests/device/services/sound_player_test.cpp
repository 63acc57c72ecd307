#include "device/services/sound_player.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/services/sound_item.h"
#include "platform/os/device_fixture.h"
#include "platform/os/path.h"
#include "sound_test_support.h"

namespace {

using namespace device;
using soundtest::ClockedWaveOut;
using soundtest::waveFile;

/// Phases of the state callback, and an event once the worker has ended.
struct SPPhases {
    std::mutex lock;
    std::vector<int> phases;
    platform::Event ended;
};

// Runs on the player's side, with the address of the phases passed as a plain number. The phase is
// stored before the event is set, so a test woken by the event finds kPlayerEnded already in the
// list.
void onState(CPSoundPlayer*, std::uintptr_t value, int phase) {
    auto* phases = reinterpret_cast<SPPhases*>(value);
    {
        std::lock_guard guard(phases->lock);
        phases->phases.push_back(phase);
    }
    if (phase == kPlayerEnded) phases->ended.set();
}

// Replaces the platform's clock and wave outputs for each test. The output factory makes a new
// output each time, but all of them write to the one log, so the log shows what several players
// did in sequence.
class SoundPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setClock(&clock);
        ASSERT_EQ(phases.ended.create(true, false), 0u);
        ASSERT_EQ(log.held.create(true, false), 0u);
        setWaveOutputs(
            {[] { return 1u; }, [this] { return std::unique_ptr<platform::WaveOut>(new ClockedWaveOut(log, clock)); }});
    }
    void TearDown() override {
        // The factory refers to this fixture's log and clock, so it has to be removed before they
        // are destroyed.
        setWaveOutputs({});
        platform::setClock(nullptr);
    }

    /// A WAV file in the device's storage; its program path.
    std::u16string write(const std::string& name, const std::string& bytes) {
        ostest::writeHostFile(device.storage() / name, bytes);
        return u"\\" + platform::fromUtf8(name);
    }
    // The tests pass the new item straight to a list and never delete it themselves.
    CPWaveItem* item(const std::u16string& path) { return new CPWaveItem(path.c_str()); }
    void waitForEnd() { ASSERT_EQ(phases.ended.wait(60000), platform::WAIT_OBJECT_0); }

    ostest::DeviceFolder device;
    platform::ManualClock clock;
    ClockedWaveOut::Log log;
    SPPhases phases;
};

// 8000 samples a second of 16 bits: 16 bytes a millisecond.
constexpr std::uint32_t kRate = 8000;

TEST_F(SoundPlayer, PlaysTheListInOrderAndPassesOverAMissingFileWithoutAPause) {
    CPSoundPlayer player;
    ASSERT_EQ(player.add(item(write("one.wav", waveFile(kRate, 16000, 1)))), 0);  // 1000 ms
    ASSERT_EQ(player.add(item(u"\\missing.wav")), 0);
    ASSERT_EQ(player.add(item(write("three.wav", waveFile(kRate, 8000, 3)))), 0);  // 500 ms

    const std::uint64_t start = clock.monotonicMs();
    ASSERT_EQ(player.play(&onState, reinterpret_cast<std::uintptr_t>(&phases)), 0);
    waitForEnd();

    // Three items give two writes. The second comes exactly 1000 ms after the first, the length of
    // one.wav, so the missing file between them took no time on the clock.
    ASSERT_EQ(log.writes.size(), 2u);
    EXPECT_EQ(log.writes[0].atMs, start);
    EXPECT_EQ(log.writes[0].length, 16000u);
    EXPECT_EQ(log.writes[0].firstByte, 1);
    EXPECT_EQ(log.writes[1].atMs, start + 1000);
    EXPECT_EQ(log.writes[1].firstByte, 3);
    EXPECT_EQ(phases.phases, (std::vector<int>{kPlayerStarted, kPlayerEnded}));
    // An index equal to the count means that the list has been played to its end.
    EXPECT_EQ(player.getIndex(), 3u);
    EXPECT_FALSE(player.isPlaying());

    // Played to its end, the list has nothing left to play.
    EXPECT_EQ(player.play(&onState, reinterpret_cast<std::uintptr_t>(&phases)), 0);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(log.writes.size(), 2u);
}

TEST_F(SoundPlayer, AnEmptyListDoesNotPlay) {
    CPSoundPlayer player;
    // An empty list is an error, unlike a list already played to its end, for which play returns 0
    // without starting.
    EXPECT_EQ(player.play(), base::E_FAIL);
    EXPECT_EQ(player.stop(), 0);
    EXPECT_EQ(player.getRemainingDuration(), 0u);
}

TEST_F(SoundPlayer, AStopWhileTheSecondItemPlaysIsAcknowledgedAndKeepsItsPlace) {
    // Items are told apart by their size in bytes: of 1600, 3200 and 4800 just the second matches
    // and is held.
    log.holdLength = 3200;  // the second item stays playing until it is reset
    CPSoundPlayer player;
    ASSERT_EQ(player.add(item(write("a.wav", waveFile(kRate, 1600)))), base::S_OK);
    ASSERT_EQ(player.add(item(write("b.wav", waveFile(kRate, 3200)))), base::S_OK);
    ASSERT_EQ(player.add(item(write("c.wav", waveFile(kRate, 4800)))), base::S_OK);
    ASSERT_EQ(player.play(&onState, reinterpret_cast<std::uintptr_t>(&phases)), 0);
    // Waiting for the held write makes sure that the stop further down meets the second item and
    // neither the first nor a gap between them.
    ASSERT_EQ(log.held.wait(60000), platform::WAIT_OBJECT_0);

    // Appending keeps it playing; adding stops it first.
    CPSoundPlayer announcement;
    ASSERT_EQ(announcement.add(item(write("d.wav", waveFile(kRate, 160)))), base::S_OK);
    EXPECT_EQ(player.appendList(announcement), 0);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.getCount(), 4u);

    EXPECT_EQ(player.stop(), 0);
    waitForEnd();
    EXPECT_FALSE(player.isPlaying());
    // The interrupted item remains the current one, so a later play begins with it again and not
    // with the one after it.
    EXPECT_EQ(player.getIndex(), 1u);
    EXPECT_GE(log.resets, 1u);
    EXPECT_EQ(phases.phases.back(), kPlayerEnded);
    EXPECT_EQ(log.writes.size(), 2u);
    EXPECT_EQ(CPSoundPlayer::getActivePlayer(), nullptr);

    // Played again from its place, it goes on with the second item.
    log.holdLength = 0;
    // The event is still set from the first run, and waitForEnd would return at once without this
    // reset.
    phases.ended.reset();
    ASSERT_EQ(player.play(&onState, reinterpret_cast<std::uintptr_t>(&phases)), 0);
    waitForEnd();
    // Two writes came before the stop, and b, c and the appended d follow. The third write has all
    // 3200 bytes, so the interrupted item starts over from its beginning.
    ASSERT_EQ(log.writes.size(), 5u);
    EXPECT_EQ(log.writes[2].length, 3200u);
    EXPECT_EQ(log.writes[4].length, 160u);
}

TEST_F(SoundPlayer, AddingWhilePlayingStopsThePlaybackFirst) {
    log.holdLength = 1600;
    CPSoundPlayer player;
    ASSERT_EQ(player.add(item(write("a.wav", waveFile(kRate, 1600)))), base::S_OK);
    ASSERT_EQ(player.play(&onState, reinterpret_cast<std::uintptr_t>(&phases)), 0);
    // The first item has to be playing when add is called, otherwise the list might already be
    // over and there would be nothing to stop.
    ASSERT_EQ(log.held.wait(60000), platform::WAIT_OBJECT_0);
    EXPECT_EQ(player.add(item(write("b.wav", waveFile(kRate, 320)))), 0);
    waitForEnd();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.getCount(), 2u);
}

TEST_F(SoundPlayer, APlayerThatStartsStopsTheActiveOne) {
    log.holdLength = 1600;
    CPSoundPlayer guidance;
    ASSERT_EQ(guidance.add(item(write("a.wav", waveFile(kRate, 1600)))), base::S_OK);
    ASSERT_EQ(guidance.play(&onState, reinterpret_cast<std::uintptr_t>(&phases)), 0);
    ASSERT_EQ(log.held.wait(60000), platform::WAIT_OBJECT_0);
    EXPECT_EQ(CPSoundPlayer::getActivePlayer(), &guidance);

    // The hold is lifted before the second player starts, so its own item can run to the end while
    // the first is stopped.
    log.holdLength = 0;
    // The second player gets its own phases and event, so that the two ends can be waited for
    // separately.
    SPPhases second;
    ASSERT_EQ(second.ended.create(true, false), 0u);
    CPSoundPlayer warning;
    ASSERT_EQ(warning.add(item(write("b.wav", waveFile(kRate, 320, 5)))), base::S_OK);
    ASSERT_EQ(warning.play(&onState, reinterpret_cast<std::uintptr_t>(&second)), 0);
    ASSERT_EQ(second.ended.wait(60000), platform::WAIT_OBJECT_0);
    waitForEnd();
    EXPECT_FALSE(guidance.isPlaying());
    EXPECT_EQ(guidance.getIndex(), 0u);
    // One write from each player. The fill byte 5 shows that the second came from the warning;
    // guidance wrote nothing more after it was stopped.
    ASSERT_EQ(log.writes.size(), 2u);
    EXPECT_EQ(log.writes[1].firstByte, 5);
}

TEST_F(SoundPlayer, TheRemainingTimeCountsHalfTheCurrentItem) {
    CPSoundPlayer player;
    ASSERT_EQ(player.add(item(write("1.wav", waveFile(kRate, 16000)))), base::S_OK);
    ASSERT_EQ(player.add(item(write("2.wav", waveFile(kRate, 32000)))), base::S_OK);
    ASSERT_EQ(player.add(item(write("3.wav", waveFile(kRate, 48000)))), base::S_OK);
    // The items last 1000, 2000 and 3000 ms, so 500 + 2000 + 3000 remain at the first. At the
    // second it is 1000 + 3000.
    EXPECT_EQ(player.getRemainingDuration(), 5500u);
    EXPECT_EQ(player.next(), base::S_OK);
    EXPECT_EQ(player.getRemainingDuration(), 4000u);
    EXPECT_EQ(player.next(), base::S_OK);
    EXPECT_EQ(player.next(), base::S_OK);
    EXPECT_EQ(player.next(), base::S_OK);  // stays at the end
    EXPECT_EQ(player.getIndex(), 3u);
    EXPECT_EQ(player.getRemainingDuration(), 0u);
    EXPECT_EQ(player.previous(), base::S_OK);
    EXPECT_EQ(player.getIndex(), 2u);
}

TEST_F(SoundPlayer, ListEditsKeepTheIndexInside) {
    CPSoundPlayer player;
    for (const char* name : {"1.wav", "2.wav", "3.wav"})
        ASSERT_EQ(player.add(item(write(name, waveFile(kRate, 160)))), base::S_OK);
    // Three items have the indexes 0 to 2, so starting from 3 is refused.
    EXPECT_EQ(player.playFrom(3), base::E_FAIL);
    EXPECT_EQ(player.next(), base::S_OK);
    EXPECT_EQ(player.next(), base::S_OK);
    EXPECT_EQ(player.removeAt(2), 0);  // the current item: the index moves back
    EXPECT_EQ(player.getIndex(), 1u);
    EXPECT_EQ(player.removeAt(5), base::E_FAIL);
    // Removing more than is left empties the list and counts as success, whereas removeAt refuses
    // an index outside it.
    EXPECT_EQ(player.removeLast(5), 0);
    EXPECT_EQ(player.getCount(), 0u);
    EXPECT_EQ(player.getIndex(), 0u);
    ASSERT_EQ(player.insertAt(item(u"\\b.wav"), 0), base::S_OK);
    ASSERT_EQ(player.insertAt(item(u"\\a.wav"), 0), base::S_OK);
    // A position behind the end appends. With two insertions at 0 before it, the order is a, b, c.
    // None of these files exists, which list edits do not mind.
    ASSERT_EQ(player.insertAt(item(u"\\c.wav"), 9), base::S_OK);
    EXPECT_EQ(std::u16string(player.getItem(0)->getFileName()), u"\\a.wav");
    EXPECT_EQ(std::u16string(player.getItem(2)->getFileName()), u"\\c.wav");
    EXPECT_EQ(player.clear(), 0);
    EXPECT_EQ(player.getCount(), 0u);
}

// --- WAV files ----------------------------------------------------------------------------------------------------

TEST_F(SoundPlayer, WaveFilesAreReadWhereverTheirTagsLie) {
    // An extra chunk between "fmt " and "data": the data tag is searched behind the format.
    const std::string list = "LIST" + std::string("\x04\0\0\0", 4) + "INFO";
    // The extra chunk is 12 bytes long: tag, a size of 4 and the four letters. Its size field
    // holds zero bytes, so the string is built with an explicit length.
    CPWaveItem extra(write("extra.wav", waveFile(kRate, 320, 7, list)).c_str());
    ASSERT_TRUE(extra.load());
    EXPECT_EQ(extra.getFormatOffset(), 0);
    // Without the extra chunk the data tag lies at 36, behind 12 bytes of RIFF header and 24 bytes
    // of format chunk.
    EXPECT_EQ(extra.getDataOffset(), 36 + 12);
    EXPECT_EQ(extra.getFormat().samplesPerSec, kRate);
    EXPECT_EQ(extra.getDuration(), 20u);

    // 16-bit mono at 22050 Hz: 44100 bytes a second count as 44 a millisecond.
    CPWaveItem oneSecond(write("second.wav", waveFile(22050, 44100)).c_str());
    // 44100 / 44 is 1002 after rounding down, slightly more than the real second. Asking for the
    // duration does not leave the file loaded, as the next check shows.
    EXPECT_EQ(oneSecond.getDuration(), 1002u);
    EXPECT_FALSE(oneSecond.isLoaded());

    // Too short for a format: nothing is read beyond the file, and nothing plays.
    CPWaveItem headerOnly(write("header_only.wav", waveFile(kRate, 0).substr(0, 30)).c_str());
    // Thirty bytes end in the middle of the format chunk.
    EXPECT_FALSE(headerOnly.load());
    EXPECT_EQ(headerOnly.getDuration(), 0u);
    platform::Event done;
    done.create(true, false);
    EXPECT_EQ(headerOnly.play(&done), base::E_FAIL);

    // A data size that claims more than the file holds plays what is there.
    std::string cut = waveFile(kRate, 320, 9);
    // The header still claims 320 bytes of sound, but 120 are cut off the end and 200 remain.
    cut.resize(cut.size() - 120);
    CPWaveItem shortened(write("cut.wav", cut).c_str());
    ASSERT_EQ(shortened.play(&done), 0);
    ASSERT_EQ(log.writes.size(), 1u);
    EXPECT_EQ(log.writes[0].length, 200u);
    EXPECT_EQ(log.writes[0].firstByte, 9);
    // A wait of 0 does not block, so the event has to be set already by this point.
    EXPECT_EQ(done.wait(0), platform::WAIT_OBJECT_0);
}

TEST_F(SoundPlayer, WithoutAnOutputNothingPlaysAndTheListGoesOn) {
    setWaveOutputs({[] { return 0u; }, [] { return std::unique_ptr<platform::WaveOut>(); }});
    CPSoundPlayer player;
    ASSERT_EQ(player.add(item(write("a.wav", waveFile(kRate, 160)))), base::S_OK);
    ASSERT_EQ(player.add(item(write("b.wav", waveFile(kRate, 160)))), base::S_OK);
    ASSERT_EQ(player.play(&onState, reinterpret_cast<std::uintptr_t>(&phases)), 0);
    waitForEnd();
    // Both items are passed over and the end is still reported. A device without sound therefore
    // finishes its list and does not hang on the first item.
    EXPECT_EQ(player.getIndex(), 2u);
    EXPECT_TRUE(log.writes.empty());
}

}  // namespace
