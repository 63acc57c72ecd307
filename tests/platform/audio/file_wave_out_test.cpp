// Playing into a WAV file: what two playbacks leave in the file, read back byte by byte.

#include "platform/audio/file_wave_out.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/test_data.h"

namespace {

using namespace platform;

// The fourth field is bytes per second and the fifth bytes per frame: at 22050 Hz, 44100 and 2.
WaveFormat mono16(std::uint32_t rate) { return {kWaveFormatPcm, 1, rate, rate * 2, 2, 16, 0}; }

std::string bytesOf(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number. The casts to an unsigned byte keep values from 0x80 up from
// turning negative, and the top byte is widened first so that its shift stays out of the sign bit
// of int.
std::uint32_t u32(const std::string& b, std::size_t at) {
    return std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8 | std::uint8_t(b[at + 2]) << 16 |
           std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

// Taking samples by value gives the header a buffer that lasts until the block is done and
// unprepared.
void play(FileWaveOut& out, std::string samples) {
    WaveHeader header;
    header.data = reinterpret_cast<std::byte*>(samples.data());
    header.length = static_cast<std::uint32_t>(samples.size());
    ASSERT_EQ(out.prepare(header), kWaveOk);
    ASSERT_EQ(out.write(header), kWaveOk);
    EXPECT_TRUE(header.flags & kWaveHeaderDone) << "a block is done as soon as it is written";
    out.unprepare(header);
}

TEST(FileWaveOut, EveryPlaybackIsAppendedBehindOneTrueHeader) {
    testsupport::TempFolder folder;
    const auto path = folder / "said.wav";
    {
        // The inner scope destroys the first writer, so the second one has to pick up the existing
        // file from disk.
        FileWaveOut out(path);
        ASSERT_EQ(out.open(mono16(22050), nullptr, 0), kWaveOk);
        play(out, std::string("\x01\x02\x03\x04", 4));
        ASSERT_EQ(out.close(), kWaveOk);
    }
    FileWaveOut again(path);
    ASSERT_EQ(again.open(mono16(22050), nullptr, 0), kWaveOk);
    play(again, std::string("\x05\x06", 2));
    again.close();

    const std::string b = bytesOf(path);
    ASSERT_EQ(b.size(), 44u + 6u);
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the 4 and 2 sample bytes
    // of the two playbacks.
    EXPECT_EQ(u32(b, 4), 36u + 6u);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(b, 16), 16u);
    EXPECT_EQ(u32(b, 24), 22050u);
    EXPECT_EQ(u32(b, 28), 44100u);
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(u32(b, 40), 6u);
    EXPECT_EQ(b.substr(44), std::string("\x01\x02\x03\x04\x05\x06", 6));

    // Samples of another rate would not fit the file: they are refused and it stays as it was.
    FileWaveOut other(path);
    EXPECT_EQ(other.open(mono16(16000), nullptr, 0), kWaveBadFormat);
    EXPECT_EQ(bytesOf(path), b);
}

}  // namespace
