/*
 * The wave outputs are taken through open, prepare, write and close, with a recorder in place of a
 * sound card and once with the real ALSA output. Finished blocks come back through a callback that
 * collects their headers in a shared list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio/wave_out.h"

namespace {

using namespace platform;

// Two channels at 8000 Hz give 4 bytes per frame and 32000 bytes per second.
WaveFormat pcm16(std::uint16_t channels, std::uint32_t rate) {
    return {kWaveFormatPcm, channels, rate, rate * channels * 2u, static_cast<std::uint16_t>(channels * 2), 16, 0};
}

// The callback is a plain function, so its results go into a global. Tests that use it clear it
// first, since it may still hold pointers to another test's headers.
std::vector<WaveHeader*> doneHeaders;
void recordDone(WaveOut*, std::uint32_t message, std::uintptr_t, WaveHeader* header) {
    if (message == WOM_DONE) doneHeaders.push_back(header);
}

TEST(WaveOut, RecordsPreparedBlocksInOrderAndReportsThemDone) {
    doneHeaders.clear();
    RecordingWaveOut out;
    ASSERT_EQ(out.open(pcm16(2, 8000), recordDone, 0), kWaveOk);
    const std::vector<std::int16_t> a = {100, -100, 200, -200};
    const std::vector<std::int16_t> b = {300, -300};
    // Lengths are in bytes: four samples make 8, two make 4.
    WaveHeader ha{reinterpret_cast<const std::byte*>(a.data()), 8, 0};
    WaveHeader hb{reinterpret_cast<const std::byte*>(b.data()), 4, 0};
    // Writing before prepare is refused and leaves nothing in the recording.
    EXPECT_EQ(out.write(ha), kWaveUnprepared);
    ASSERT_EQ(out.prepare(ha), kWaveOk);
    ASSERT_EQ(out.prepare(hb), kWaveOk);
    ASSERT_EQ(out.write(ha), kWaveOk);
    out.setVolume(0x7FFF'FFFF);  // full left, half right
    ASSERT_EQ(out.write(hb), kWaveOk);
    EXPECT_EQ(doneHeaders, (std::vector<WaveHeader*>{&ha, &hb}));
    EXPECT_TRUE(ha.flags & kWaveHeaderDone);
    std::vector<std::int16_t> got(out.samples().size() / 2);
    std::memcpy(got.data(), out.samples().data(), out.samples().size());
    // The volume affects only the block written after it was set. The right sample becomes -300 *
    // 32767 / 65535, about -149.998, which is cut toward zero to -149, while full volume keeps 300
    // exact.
    EXPECT_EQ(got, (std::vector<std::int16_t>{100, -100, 200, -200, 300, -149}));
    EXPECT_EQ(out.close(), kWaveOk);
}

TEST(WaveOut, RefusesFormatsItCannotPlay) {
    RecordingWaveOut out;
    WaveFormat odd = pcm16(2, 8000);
    // Two 16-bit channels need 4 bytes per frame, so 3 contradicts the other fields.
    odd.blockAlign = 3;
    EXPECT_EQ(out.open(odd, nullptr, 0), kWaveBadFormat);
    WaveFormat compressed = pcm16(1, 8000);
    compressed.formatTag = 2;
    EXPECT_EQ(out.open(compressed, nullptr, 0), kWaveBadFormat);
    EXPECT_FALSE(out.isOpen());
}

// Without a sound card the output fails with a code and stays closed; with
// one, a block plays and is reported done before close returns.
TEST(WaveOut, TheSoundCardOpensOrFailsCleanly) {
    doneHeaders.clear();
    AlsaWaveOut out;
    const WaveResult opened = out.open(pcm16(1, 8000), recordDone, 0);
    if (opened != kWaveOk) {
        EXPECT_FALSE(out.isOpen());
        WaveHeader none;
        EXPECT_EQ(out.write(none), kWaveNotOpen);
        GTEST_SKIP() << "no sound output on this machine (result " << opened << ")";
    }
    // 800 samples at 8000 Hz last a tenth of a second and take 1600 bytes.
    std::vector<std::int16_t> silence(800);
    WaveHeader header{reinterpret_cast<const std::byte*>(silence.data()), 1600, 0};
    ASSERT_EQ(out.prepare(header), kWaveOk);
    ASSERT_EQ(out.write(header), kWaveOk);
    EXPECT_EQ(out.reset(), kWaveOk);
    // The block has been reported exactly once by the time reset returns, whether or not it played
    // to its end.
    EXPECT_EQ(doneHeaders.size(), 1u);
    EXPECT_EQ(out.close(), kWaveOk);
}

}  // namespace
