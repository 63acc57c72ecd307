/*
 * The beep is checked by swapping its sound output for a recorder and measuring the samples that
 * arrive. setBeepOutput takes a factory, and messageBeep asks it for a new output for each beep.
 * The factories capture local variables by reference, so each test ends by setting an empty one
 * before those variables go away.
 */
#include "platform/audio/beep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace platform;

// Copying the bytes avoids reading them through a pointer of another type; an odd last byte would
// be dropped.
std::vector<std::int16_t> asSamples(const std::vector<std::byte>& bytes) {
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST(Beep, PlaysOneShortToneOfItsPitchWithQuietEnds) {
    std::vector<std::byte> played;
    WaveFormat format;
    int outputs = 0;
    setBeepOutput([&] {
        ++outputs;
        auto output = std::make_unique<RecordingWaveOut>();
        output->onWrite = [&](const RecordingWaveOut& o) {
            // The samples are copied out during the write because the output belongs to the beep
            // and not to the test. Each beep overwrites the last, so played holds a single tone.
            played = o.samples();
            format = o.format();
        };
        return output;
    });
    messageBeep();
    messageBeep();
    setBeepOutput({});
    EXPECT_EQ(outputs, 2);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.samplesPerSec, kBeepSampleRate);

    const std::vector<std::int16_t> samples = asSamples(played);
    ASSERT_EQ(samples.size(), kBeepSampleRate * kBeepMilliseconds / 1000);
    // Counted by sign changes: two per period.
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
    const double expected = 2.0 * kBeepFrequency * kBeepMilliseconds / 1000.0;
    // The tolerance absorbs the crossings that may be lost or gained at the two ends of the tone.
    EXPECT_NEAR(crossings, expected, 3);
    int loudest = 0;
    for (const std::int16_t s : samples) loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    EXPECT_GT(loudest, 5000);
    // A tone that began or ended at full swing would be heard as a click.
    EXPECT_LT(std::abs(samples.front()), 200);
    EXPECT_LT(std::abs(samples.back()), 200);
}

TEST(Beep, AnOutputThatCannotOpenLeavesTheCallerUntroubled) {
    // An output that refuses to open stands for a card that is busy or gone: the beep is dropped, and the next
    // one, on an output that opens, plays in full.
    class Refusing : public RecordingWaveOut {
    public:
        WaveResult open(const WaveFormat&, WaveCallback, std::uintptr_t) override { return kWaveNoDriver; }
    };
    bool refused = false;
    setBeepOutput([&] {
        refused = true;
        return std::make_unique<Refusing>();
    });
    messageBeep();
    EXPECT_TRUE(refused);

    std::size_t played = 0;
    setBeepOutput([&] {
        auto output = std::make_unique<RecordingWaveOut>();
        output->onWrite = [&](const RecordingWaveOut& o) { played = o.samples().size(); };
        return output;
    });
    messageBeep();
    setBeepOutput({});
    // The recorder counts bytes, and a 16-bit sample has two.
    EXPECT_EQ(played, 2u * kBeepSampleRate * kBeepMilliseconds / 1000);
}

}  // namespace
