// WAV files play in the background; files that are no whole PCM file play nothing.

#include "platform/audio/sound_file.h"

#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

namespace platform {
namespace {

// WAV numbers are little-endian, so the low byte goes first.
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

/// A mono 16-bit file at 8000 Hz, laid out by hand, with an odd-sized chunk before the samples.
std::string wave(const std::string& samples, std::uint16_t tag = 1) {
    // The body starts at "WAVE" because the RIFF size written at the end counts from there.
    std::string body = "WAVE";
    body += "LIST";
    // The length says 3 but four bytes follow: RIFF pads an odd chunk to an even size without
    // counting the pad. A reader that skipped only 3 bytes would look for "fmt " one byte too
    // early.
    put32(body, 3);
    body += std::string("abc\0", 4);
    body += "fmt ";
    put32(body, 16);
    put16(body, tag);
    put16(body, 1);
    put32(body, 8000);
    put32(body, 16000);
    put16(body, 2);
    put16(body, 16);
    body += "data";
    put32(body, static_cast<std::uint32_t>(samples.size()));
    body += samples;
    std::string out = "RIFF";
    // With 4 sample bytes the body is 4 + 12 + 24 + 12 = 52 bytes, and the whole file 60.
    put32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

// The span only refers to the text, so the string must outlive it; callers pass named strings for
// that reason.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(SoundFile, ReadsTheFormatAndSamplesOfAPcmFile) {
    const std::string file = wave(std::string("\x01\x02\x03\x04", 4));
    WaveFormat format;
    std::span<const std::uint8_t> samples;
    ASSERT_TRUE(parseWave(bytesOf(file), format, samples));
    EXPECT_EQ(format.samplesPerSec, 8000u);
    EXPECT_EQ(format.bitsPerSample, 16);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[3], 4);
}

TEST(SoundFile, RefusesWhatIsNoWholePcmFile) {
    const std::string good = wave(std::string(8, '\x10'));
    WaveFormat format;
    std::span<const std::uint8_t> samples;
    // In order: nothing at all, a bare tag, a data chunk one byte shorter than it claims, a format
    // tag other than PCM, and a wrong file tag.
    const std::string cases[] = {"", "RIFF", good.substr(0, good.size() - 1), wave("ab", 85), "RIFX" + good.substr(4)};
    for (const std::string& bytes : cases) EXPECT_FALSE(parseWave(bytesOf(bytes), format, samples)) << bytes.size();
    // Samples is shared by all the cases, so this also shows that no refusal left a partial result
    // in it.
    EXPECT_TRUE(samples.empty());
}

TEST(SoundFile, PlaysInTheBackgroundOnTheGivenOutput) {
    testsupport::TempFolder folder;
    std::ofstream(folder / "Btn.wav", std::ios::binary) << wave(std::string(32, '\x20'));
    std::ofstream(folder / "bad.wav", std::ios::binary) << "not a sound";
    // The callback runs on the player's thread while the test holds these variables, hence the
    // atomics.
    std::atomic<std::size_t> written{0};
    std::atomic<std::uint32_t> rate{0};
    setSoundFileOutput([&] {
        auto output = std::make_unique<RecordingWaveOut>();
        output->onWrite = [&](const RecordingWaveOut& o) {
            written = o.samples().size();
            rate = o.format().samplesPerSec;
        };
        return std::unique_ptr<WaveOut>(std::move(output));
    });
    // A file that is unreadable or missing is reported at once by the return value, before any
    // playing starts.
    EXPECT_FALSE(playSoundFile(paths().fromHost(folder / "bad.wav")));
    EXPECT_FALSE(playSoundFile(paths().fromHost(folder / "missing.wav")));
    ASSERT_TRUE(playSoundFile(paths().fromHost(folder / "Btn.wav")));
    stopSoundFile();  // waits for the player
    // The count is final only after the stop above; read earlier, it could still be 0.
    EXPECT_EQ(written.load(), 32u);
    EXPECT_EQ(rate.load(), 8000u);
    setSoundFileOutput({});
}

}  // namespace
}  // namespace platform
