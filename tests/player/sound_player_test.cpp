/*
 * Plays sounds through the player into recording or file outputs and checks what reaches them. The
 * helpers build WAV files and archives byte by byte in a folder of the test's own, and a command
 * line then names them to the player. A recording output calls a hook at each write; the tests
 * copy what they need there, as the output belongs to the player's state and not to the test. The
 * voice tests make their input with the oggenc program and are skipped without it.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>

#include "platform/audio/file_wave_out.h"
#include "platform/os/event.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "player/command_line.h"
#include "player/sound_player.h"
#include "player/voice_scrambler.h"
#include "support/test_data.h"

namespace {

using platform::RecordingWaveOut;

// Numbers are written with the low byte first, whatever the byte order of the machine, as WAV
// files need them.
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}
// Fills with zeros up to the next multiple of 16: 17 bytes become 32, while 16 stay as they are.
void pad16(std::string& out) { out.resize((out.size() + 15) / 16 * 16, '\0'); }

// A 16-bit mono WAV file of a rising saw tooth.
std::string wavFile(std::uint32_t rate, std::uint32_t samples) {
    std::string data;
    // The values stay between 0 and 19999, so they fit a signed 16-bit sample, and neighbours
    // differ, so a lost or shifted sample shows up in a comparison.
    for (std::uint32_t i = 0; i < samples; ++i) put16(data, static_cast<std::uint16_t>((i * 37) % 20000));
    std::string out = "RIFF";
    // This size counts what follows it: 36 more bytes of header and the samples. The header is 44
    // bytes in all, which is why the tests compare from offset 44.
    put32(out, 36 + data.size());
    out += "WAVEfmt ";
    put32(out, 16);
    // Format 1 is plain PCM, and the 1 after it is the number of channels.
    put16(out, 1);
    put16(out, 1);
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, data.size());
    return out + data;
}

// An archive of the player's kind: the directory 5 bytes behind the header.
std::string archive(const std::map<std::string, std::string>& entries) {
    // All positions are worked out before anything is written, because the header and both tables
    // point forward. With the entries church.wav and other.wav the name index starts at 64, the
    // names end at 121 and the data begins at 128.
    const std::uint32_t n = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t nameIndex = (32 + 4 + 12 * n + 15) / 16 * 16;
    std::uint32_t nameEnd = nameIndex + 4 + 4 * n;
    // Each name record holds three numbers of 4 bytes, the name and a closing zero.
    for (const auto& [name, data] : entries) nameEnd += 12 + name.size() + 1;
    const std::uint32_t dataArea = (nameEnd + 15) / 16 * 16;
    std::vector<std::uint32_t> offsets;
    std::uint32_t at = dataArea;
    for (const auto& [name, data] : entries) {
        offsets.push_back(at);
        // Every entry starts on a multiple of 16, so the next position is rounded up just as pad16
        // will do later. After the loop this is the size of the whole archive, which goes into the
        // header.
        at = (at + data.size() + 15) / 16 * 16;
    }
    // The length is given because the text contains zero bytes, at the first of which a plain
    // string would end.
    std::string out("MFS1\x01\x00\x00", 7);
    out.resize(12, '\0');
    put32(out, at);
    put32(out, 32);
    put32(out, nameIndex);
    put32(out, dataArea);
    out.resize(32, '\0');
    put32(out, n);
    std::uint32_t id = 1, i = 0;
    // The map gives its entries in the same order in each loop, so the offsets and the running
    // numbers match between the directory, the name records and the data.
    for (const auto& [name, data] : entries) {
        put32(out, offsets[i++]);
        put32(out, data.size());
        put32(out, id++);
    }
    pad16(out);
    put32(out, n);
    std::uint32_t entryAt = nameIndex + 4 + 4 * n;
    for (const auto& [name, data] : entries) {
        // Points to the entry's name record; the first one lies directly behind this table.
        put32(out, entryAt);
        entryAt += 12 + name.size() + 1;
    }
    id = 1, i = 0;
    for (const auto& [name, data] : entries) {
        put32(out, offsets[i++]);
        put32(out, data.size());
        put32(out, id++);
        out += name;
        out += '\0';
    }
    pad16(out);
    for (const auto& [name, data] : entries) {
        out += data;
        pad16(out);
    }
    return out;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the player opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SoundPlayerTest : public ::testing::Test {
protected:
    // The player's named events are shared by every process of a device; the
    // test programs run side by side, so each test keeps its events in a
    // folder of its own.
    SoundPlayerTest() { ::setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1); }

    // Plays through one recording output; hook runs at every written block.
    void play(const std::u16string& line, std::function<void(const RecordingWaveOut&)> hook = {}) {
        // Goes the way of the real program: the line is parsed, the state gets one sound device
        // and a maker of outputs, and the file is played to its end before this returns. The state
        // is local, so each call starts afresh.
        player::PlayerCommand command;
        ASSERT_TRUE(player::parseCommandLine(line, command));
        player::SPPlayerState state;
        player::initPlayerState(state, {[] { return 1u; },
                                        [this, hook] {
                                            auto out = std::make_unique<RecordingWaveOut>();
                                            out->onWrite = [this, hook](const RecordingWaveOut& o) {
                                                // Set at the first write, so it stays null when
                                                // nothing was played. After play has returned, the
                                                // tests only ask whether it is null and do not
                                                // follow it.
                                                recorded_ = &o;
                                                if (hook) hook(o);
                                            };
                                            outputs_.push_back(out.get());
                                            return out;
                                        }});
        player::playFile(state, command.path, command.entry);
    }

    std::u16string programPath(const std::filesystem::path& host) const { return platform::paths().fromHost(host); }

    // What the last output received: its blocks' bytes and their count.
    std::size_t bytesPlayed = 0, blocksPlayed = 0, resets = 0;
    // Replaces the numbers instead of adding to them, since the output already counts everything
    // it has received so far. The last call leaves the totals of the whole sound.
    void keepTotals(const RecordingWaveOut& o) {
        bytesPlayed = o.samples().size();
        blocksPlayed = o.writes();
        resets = o.resets();
    }

    testsupport::TempFolder folder_;
    const RecordingWaveOut* recorded_ = nullptr;
    std::vector<RecordingWaveOut*> outputs_;
};

TEST_F(SoundPlayerTest, PlaysWavEntriesInBlocksOfAboutTwoSeconds) {
    // 1000 samples per second: a block is 4000 bytes.
    struct Case {
        std::uint32_t samples;
        std::size_t blocks;
    };
    // Two seconds are 2000 samples of 2 bytes. So 4000 samples fill two blocks exactly with no
    // empty third, 4500 need a third of 1000 bytes, and 10 make one short block.
    for (const Case c : {Case{4000, 2}, Case{4500, 3}, Case{10, 1}}) {
        const std::string wav = wavFile(1000, c.samples);
        writeFile(folder_ / "mvasounds.mfs", archive({{"church.wav", wav}, {"other.wav", wavFile(1000, 3)}}));
        std::vector<std::size_t> lengths;
        std::string played;
        play(u"--p" + programPath(folder_ / "mvasounds.mfs") + u" --fCHURCH.WAV", [&](const RecordingWaveOut& o) {
            // The output holds all samples so far, so each write replaces the copy and the last
            // one has the whole sound.
            played.assign(reinterpret_cast<const char*>(o.samples().data()), o.samples().size());
            lengths.push_back(o.writes());
            EXPECT_EQ(o.format().samplesPerSec, 1000u);
            EXPECT_EQ(o.format().blockAlign, 2u);
        });
        EXPECT_EQ(lengths.size(), c.blocks) << c.samples;
        EXPECT_EQ(played, wav.substr(44)) << c.samples;
    }
}

TEST_F(SoundPlayerTest, FindsChunksBehindAShiftedHeaderAndClipsDamagedSizes) {
    // Four bytes in front of the header, and a data size past the entry.
    std::string wav = "JUNK" + wavFile(1000, 100);
    // The size of the data stands 40 bytes into the header, which itself starts 4 bytes late.
    const std::size_t dataSizeAt = 4 + 40;
    for (int i = 0; i < 4; ++i) wav[dataSizeAt + i] = '\xFF';
    const auto layout = player::locateWavChunks(reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size());
    EXPECT_EQ(layout.headerShift, 4u);
    EXPECT_EQ(layout.dataOffset, 40u);
    writeFile(folder_ / "media.mfs", archive({{"a.wav", wav}}));
    std::string played;
    play(u"--p" + programPath(folder_ / "media.mfs") + u" --fa.wav", [&](const RecordingWaveOut& o) {
        played.assign(reinterpret_cast<const char*>(o.samples().data()), o.samples().size());
    });
    // The samples begin at 4 + 44 = 48. The damaged size claims far more than the entry holds, and
    // the player is expected to stop at its 200 bytes.
    EXPECT_EQ(played, wav.substr(48));
}

// Three sounds played into the file of a device without a sound card, the second while the disk holds no more than
// part of it (a limit on the file's size stands in for the full disk): the file keeps the first and the third
// whole, behind a header that counts them, and nothing of the second.
TEST_F(SoundPlayerTest, ASoundThatDoesNotFitInTheOutputFileLeavesNothingOfItself) {
    const std::string first = wavFile(1000, 300), second = wavFile(1000, 3000), third = wavFile(1000, 200);
    writeFile(folder_ / "media.mfs", archive({{"a.wav", first}, {"b.wav", second}, {"c.wav", third}}));
    const auto output = folder_ / "humlet.wav";
    // Makes a new state and a new output for each sound, all on the same file, as separate runs of
    // the player would.
    const auto playInto = [&](const char16_t* entry) {
        player::SPPlayerState state;
        player::initPlayerState(state,
                                {[] { return 1u; }, [&] { return std::make_unique<platform::FileWaveOut>(output); }});
        player::playFile(state, programPath(folder_ / "media.mfs"), entry);
    };
    playInto(u"a.wav");
    {
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the limit raises this signal, which ends the process by default. Ignored,
        // it turns into a failed write, as on a full disk.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit cut = saved;
        // Leaves room for 1001 of the 6000 bytes of the second sound, an odd number that cuts a
        // sample in half. Only the soft limit is lowered, so it can be raised again afterwards.
        cut.rlim_cur = std::filesystem::file_size(output) + 1001;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
        playInto(u"b.wav");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    playInto(u"c.wav");
    const std::string file = readFile(output);
    ASSERT_EQ(file.size(), 44 + (first.size() - 44) + (third.size() - 44));
    EXPECT_EQ(file.substr(44), first.substr(44) + third.substr(44));
    // The first and third sounds have 300 and 200 samples, so the header must equal that of a
    // single file of 500.
    EXPECT_EQ(file.substr(4, 4), wavFile(1000, 500).substr(4, 4)) << "the file's size in its header";
    EXPECT_EQ(file.substr(40, 4), wavFile(1000, 500).substr(40, 4)) << "the samples' size in its header";
}

TEST_F(SoundPlayerTest, MissingSourcesPlayNothing) {
    writeFile(folder_ / "media.mfs", archive({{"a.wav", wavFile(1000, 100)}, {"short.wav", "RIFF"}}));
    writeFile(folder_ / "broken.mfs", "MFS1\x01\x00\x00 not an archive");
    // In turn: an entry that is not there, one too short for a WAV header, a file that is no
    // archive behind its first bytes, and a file that does not exist.
    for (const std::u16string& line :
         {u"--p" + programPath(folder_ / "media.mfs") + u" --fnone.wav",
          u"--p" + programPath(folder_ / "media.mfs") + u" --fshort.wav",
          u"--p" + programPath(folder_ / "broken.mfs") + u" --fa.wav", u"--p" + programPath(folder_ / "gone.mva")}) {
        play(line);
        EXPECT_EQ(recorded_, nullptr) << platform::toUtf8(line);
    }
}

TEST_F(SoundPlayerTest, WithoutSoundCardsNothingOpens) {
    writeFile(folder_ / "media.mfs", archive({{"a.wav", wavFile(1000, 100)}}));
    player::SPPlayerState state;
    bool made = false;
    // The player is told of no device, so it must not even ask for an output; the flag would show
    // it if it did.
    player::initPlayerState(state, {[] { return 0u; },
                                    [&made] {
                                        made = true;
                                        return std::unique_ptr<platform::WaveOut>();
                                    }});
    player::playFile(state, programPath(folder_ / "media.mfs"), u"a.wav");
    EXPECT_FALSE(made);
    EXPECT_EQ(state.waveOut, nullptr);
}

TEST_F(SoundPlayerTest, SetsThePlayingEventOnlyWhenTheStarterMadeIt) {
    writeFile(folder_ / "media.mfs", archive({{"a.wav", wavFile(1000, 100)}}));
    const std::u16string line = u"--p" + programPath(folder_ / "media.mfs") + u" --fa.wav";
    std::vector<std::uint32_t> states;
    // Runs inside the player's write, while it is still playing, because the events are expected
    // to be gone once it ends. The wait of 0 only reads whether the playing event is set.
    auto look = [&](const RecordingWaveOut&) {
        platform::Event playing;
        ASSERT_EQ(playing.open(player::kPlayingEvent), 0u);
        states.push_back(playing.wait(0));
        for (auto name : {player::kMufflingOnEvent, player::kMufflingOffEvent, player::kStoppingEvent}) {
            platform::Event other;
            EXPECT_EQ(other.open(name), 0u) << platform::toUtf8(name);
        }
    };
    play(line, look);
    {
        // Stands for the starter, which makes the event unset before the player runs. The block
        // ends its hold on it, so the last check finds the event only if the player has kept it
        // open.
        platform::Event made;
        ASSERT_EQ(made.create(player::kPlayingEvent, true, false), 0u);
        play(line, look);
    }
    // The sound of 200 bytes is written in one block, so each run adds one state: not set without
    // the starter's event, set with it.
    EXPECT_EQ(states, (std::vector<std::uint32_t>{platform::WAIT_TIMEOUT, platform::WAIT_OBJECT_0}));
    platform::Event after;
    EXPECT_NE(after.open(player::kPlayingEvent), 0u) << "the player holds no event after it ends";
}

TEST(VoiceScrambler, UnscramblingUndoesScramblingForEveryByte) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(player::unscrambleVoiceByte(player::scrambleVoiceByte(byte)), byte);
    }
    EXPECT_NE(player::scrambleVoiceByte('O'), 'O');
}

// Voice files are made at test time from a WAV file with the encoder.
class VoiceFileTest : public SoundPlayerTest {
protected:
    // Makes two files from one encoded stream: plain.mva as the encoder wrote it and "turn
    // left.mva" with each byte scrambled, which is the form the player takes. Skipping here keeps
    // the test bodies from running.
    void SetUp() override {
        if (std::system("command -v oggenc >/dev/null 2>&1") != 0) GTEST_SKIP() << "oggenc is not installed";
        writeFile(folder_ / "in.wav", wavFile(22050, kSamples));
        const std::string command =
            "oggenc -Q -o '" + (folder_ / "plain.ogg").string() + "' '" + (folder_ / "in.wav").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string ogg = readFile(folder_ / "plain.ogg");
        writeFile(folder_ / "plain.mva", ogg);
        for (char& c : ogg) c = static_cast<char>(player::scrambleVoiceByte(static_cast<std::uint8_t>(c)));
        writeFile(folder_ / "turn left.mva", ogg);
    }
    // Two seconds at 22050 samples per second, or 88200 bytes once decoded.
    static constexpr std::uint32_t kSamples = 44100;
};

TEST_F(VoiceFileTest, DecodesTheWholeStream) {
    play(u"--p" + programPath(folder_ / "turn left.mva") + u" --f", [&](const RecordingWaveOut& o) { keepTotals(o); });
    ASSERT_NE(recorded_, nullptr);
    EXPECT_EQ(bytesPlayed, kSamples * 2);
    // The stop test below allows up to 32 blocks, which means something only because the whole
    // sound needs more.
    EXPECT_GT(blocksPlayed, 32u);
    EXPECT_EQ(resets, 0u);
}

TEST_F(VoiceFileTest, AnUnscrambledStreamIsNotAVoiceFile) {
    play(u"--p" + programPath(folder_ / "plain.mva"));
    EXPECT_EQ(recorded_, nullptr);
}

TEST_F(VoiceFileTest, StopsWhenTheStarterAsksIt) {
    play(u"--p" + programPath(folder_ / "turn left.mva"), [&](const RecordingWaveOut& o) {
        keepTotals(o);
        // Asks for the stop once, after the first block, by opening the player's event by name as
        // another process would.
        if (o.writes() != 1) return;
        platform::Event stopping;
        ASSERT_EQ(stopping.open(player::kStoppingEvent), 0u);
        stopping.set();
    });
    EXPECT_LE(blocksPlayed, 32u);
    EXPECT_LT(bytesPlayed, kSamples * 2);
    ASSERT_EQ(outputs_.size(), 1u);
}

TEST_F(VoiceFileTest, ADamagedOrCutVoiceFilePlaysWhatDecodesAndEnds) {
    // The stream's headers take its first few kilobytes; the damage lies in its audio pages behind them.
    const std::string whole = readFile(folder_ / "turn left.mva");
    const std::size_t audio = whole.size() / 2;
    ASSERT_GT(audio, 4000u);
    std::string zeroed = whole, garbled = whole;
    // Wipes out 1000 bytes in one piece, while the garbled copy has every seventh byte changed
    // from the middle to the end.
    std::fill(zeroed.begin() + static_cast<long>(audio), zeroed.begin() + static_cast<long>(audio) + 1000, '\0');
    for (std::size_t i = audio; i < garbled.size(); i += 7) garbled[i] = static_cast<char>(garbled[i] ^ 0x5A);
    const struct {
        const char* name;
        std::string bytes;
        bool opens;
    } cases[] = {{"zeroed", zeroed, true},
                 {"garbled", garbled, true},
                 {"cut", whole.substr(0, audio + 500), true},
                 {"headers only", whole.substr(0, 300), false},
                 {"empty", "", false}};
    for (const auto& c : cases) {
        writeFile(folder_ / "damaged.mva", c.bytes);
        // The fixture keeps its values between the cases, so without this a file that does not
        // open would seem to have played the one before.
        recorded_ = nullptr;
        bytesPlayed = 0;
        play(u"--p" + programPath(folder_ / "damaged.mva"), [&](const RecordingWaveOut& o) { keepTotals(o); });
        EXPECT_EQ(recorded_ != nullptr, c.opens) << c.name;
        // Holds for all the cases: those that open lose some of their sound, and those that do not
        // leave the count at zero.
        EXPECT_LT(bytesPlayed, kSamples * 2) << c.name;
    }
}

}  // namespace
