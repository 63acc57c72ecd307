/*
 * Loads small sound tables from memory, as XML and as the binary archive, and checks look-up by
 * set and sound id, the folders built from the base path, and the queueing of parts into a player.
 * Most tests use local config objects that are independent of each other. The last one goes
 * through the process-wide instance, which reads its file when it is created, so the instance has
 * to be destroyed before a changed path can take effect.
 */
#include "device/services/sound_config.h"

#include <gtest/gtest.h>

#include <string>

#include "base/io/mem_file.h"
#include "device/services/sound_player.h"
#include "kernel/kernel.h"
#include "platform/os/device_fixture.h"
#include "sound_test_support.h"

namespace {

using namespace device;

// The memory file wants a writable pointer, so the constant text is copied first, and the copy is
// declared before the file so that it outlives it. Both are gone when this returns, so the config
// must not keep pointers into the text.
base::HRESULT loadXmlText(CPSoundConfig& config, const std::string& xml, const char16_t* base = u"\\S\\") {
    std::string copy = xml;
    base::CPMemFile file(reinterpret_cast<std::uint8_t*>(copy.data()), static_cast<std::uint32_t>(copy.size()));
    return config.loadXml(base, &file);
}

// Builds one complete set holding a single sound, id 1, with a single wave part. The number goes
// into the id as well as the name, so set 2 is "Voice 2".
std::string setXml(int id, const std::string& dir = "V") {
    return "<set id='" + std::to_string(id) + "' name='Voice " + std::to_string(id) + "' dir='" + dir +
           "'><sound id='1'><part name='a.wav' format='1'/></sound></set>";
}

TEST(SoundConfig, TheXmlFormCountsNestingAndNotNames) {
    // Depth alone gives an element its meaning: below the root come sets, then sounds, then parts.
    // That is why voice, s and p work here as well as set, sound and part do in the other tests.
    CPSoundConfig config;
    ASSERT_EQ(loadXmlText(config, R"(<?xml version="1.0"?>
        <anything>
          <voice name="Ewa" id="0x10" dir="Voice1">
            <s name="left" id="010" ignored="x"><p name="turn.wav" format="1" start="5" end="0x20"/>
              <p name="left.wav" format="1"><deeper name="no.wav"/></p></s>
            <s name="first" id="3"><p name="old.wav" format="1"/></s>
            <s name="second" id="3"><p name="new.wav" format="1"/></s>
          </voice>
          <voice id="2" dir="Voice1\"/>
          <voice id="3" dir=""/>
        </anything>)"),
              0);
    // "%i" numbers: hexadecimal and octal ids.
    const CPSound* left = config.findSound(16, 8);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->name, u"left");
    // The deeper element lies one level below the parts and adds none, so two parts remain and
    // index 2 is past the end.
    ASSERT_EQ(left->getPartCount(), 2u);
    EXPECT_EQ(left->getPart(0)->fileName, u"turn.wav");
    EXPECT_EQ(left->getPart(0)->start, 5u);
    EXPECT_EQ(left->getPart(0)->end, 32u);
    EXPECT_EQ(left->getPart(2), nullptr);
    // The later of two sounds with one id.
    EXPECT_EQ(config.findSound(16, 3)->name, u"second");
    EXPECT_EQ(config.findSound(16, 4), nullptr);
    EXPECT_EQ(config.findSound(99, 3), nullptr);

    std::u16string folder;
    // The folder is the base, the set's dir and a closing backslash. Set 2 already ends in a
    // backslash and gets no second one; the empty dir of set 3 leaves the base alone.
    ASSERT_EQ(config.getSetFolder(16, folder), 0);
    EXPECT_EQ(folder, u"\\S\\Voice1\\");
    ASSERT_EQ(config.getSetFolder(2, folder), 0);
    EXPECT_EQ(folder, u"\\S\\Voice1\\");
    ASSERT_EQ(config.getSetFolder(3, folder), 0);
    EXPECT_EQ(folder, u"\\S\\");
    EXPECT_EQ(config.getSetFolder(4, folder), base::E_FAIL);
}

TEST(SoundConfig, TenSetsAtMostAndDamageKeepsWhatWasRead) {
    std::string twelve = "<sets>";
    for (int id = 1; id <= 12; ++id) twelve += setXml(id);
    CPSoundConfig config;
    // Sets 11 and 12 are dropped without an error: the load still returns 0, so a caller cannot
    // tell from the result that the table was full.
    ASSERT_EQ(loadXmlText(config, twelve + "</sets>"), 0);
    EXPECT_NE(config.findSet(10), nullptr);
    EXPECT_EQ(config.findSet(11), nullptr);

    CPSoundConfig damaged;
    // The second set is never closed, which fails the load, and the unfinished set cannot be found
    // afterwards.
    EXPECT_TRUE(base::failed(loadXmlText(damaged, "<sets>" + setXml(1) + "<set id='2'>")));
    EXPECT_EQ(damaged.findSet(2), nullptr);
    EXPECT_EQ(CPSoundConfig().loadXml(nullptr, nullptr), base::E_FAIL);
}

TEST(SoundConfig, TheArchiveFormReadsBackAndAShortFileKeepsTheCompletedSets) {
    CPSoundConfig config;
    ASSERT_EQ(loadXmlText(config, "<sets>" + setXml(1, "Ewa") + setXml(2, "Jan") + "</sets>"), 0);
    base::CPMemFile file;
    ASSERT_EQ(config.saveSbf(&file), 0);
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);

    // The file begins with the set count and the first set's class id.
    std::vector<std::uint8_t> bytes(length);
    // Saving leaves the position at the end of the file, and reading starts at the current
    // position. The same rewind is needed again before loadSbf.
    EXPECT_EQ(file.seek(0, base::kSeekBegin), base::S_OK);
    std::uint32_t done = 0;
    EXPECT_EQ(file.read(bytes.data(), length, &done), base::S_OK);
    // Bytes up to index 5 are looked at below, so the file has to hold at least six.
    ASSERT_GE(length, 6u);
    EXPECT_EQ(bytes[0], 2);
    // The class id lies behind the four bytes of the count, low byte first. The shift binds
    // tighter than the or, so no brackets are needed.
    EXPECT_EQ(bytes[4] | bytes[5] << 8, kClassSoundSet);

    CPSoundConfig read;
    EXPECT_EQ(file.seek(0, base::kSeekBegin), base::S_OK);
    ASSERT_EQ(read.loadSbf(u"\\T\\", &file), 0);
    ASSERT_NE(read.findSound(2, 1), nullptr);
    EXPECT_EQ(read.findSet(2)->name, u"Voice 2");
    EXPECT_EQ(read.findSound(2, 1)->getPart(0)->fileName, u"a.wav");
    EXPECT_EQ(read.findSound(2, 1)->getPart(0)->format, kSoundFormatWave);
    std::u16string folder;
    ASSERT_EQ(read.getSetFolder(2, folder), base::S_OK);
    EXPECT_EQ(folder, u"\\T\\Jan\\");

    // Cut inside the second set: the first stays.
    base::CPMemFile cut(bytes.data(), length - 3);
    CPSoundConfig partial;
    EXPECT_TRUE(base::failed(partial.loadSbf(u"\\T\\", &cut)));
    EXPECT_NE(partial.findSet(1), nullptr);
    EXPECT_EQ(partial.findSet(2), nullptr);
    EXPECT_EQ(partial.loadSbf(u"\\T\\", nullptr), base::E_POINTER);
}

TEST(SoundConfig, QueueingReplacesOrAppendsTheWaveParts) {
    CPSoundConfig config;
    ASSERT_EQ(loadXmlText(config, R"(<sets><set id="1" dir="Ewa">
        <sound id="7"><part name="a.wav" format="1"/><part name="b.ogg" format="2"/><part name="c.wav" format="1"/>
          <part name="d.wav" format="1"/></sound>
        <sound id="8"/></set></sets>)"),
              0);
    CPSoundPlayer player;
    // An item that is already in the list shows that queueSound replaces the old content and does
    // not add to it.
    ASSERT_EQ(player.add(new CPWaveItem(u"\\before.wav")), base::S_OK);
    std::uint32_t parts = 99;
    ASSERT_EQ(config.queueSound(1, 7, &player, &parts), 0);
    // The count reports all four parts of the sound, also the one in format 2, while the player
    // receives just the three wave parts a, c and d.
    EXPECT_EQ(parts, 4u);
    ASSERT_EQ(player.getCount(), 3u);  // the part of another format is not queued
    EXPECT_EQ(std::u16string(player.getItem(0)->getFileName()), u"\\S\\Ewa\\a.wav");
    EXPECT_EQ(std::u16string(player.getItem(2)->getFileName()), u"\\S\\Ewa\\d.wav");

    ASSERT_EQ(config.appendSound(1, 7, &player), 0);
    EXPECT_EQ(player.getCount(), 6u);

    // A sound without parts, a missing sound or set and no player leave the list alone.
    EXPECT_EQ(config.queueSound(1, 8, &player, &parts), base::E_FAIL);
    // The count is cleared on failure too and does not keep the 4 of the earlier call.
    EXPECT_EQ(parts, 0u);
    EXPECT_EQ(config.queueSound(1, 9, &player), base::E_FAIL);
    EXPECT_EQ(config.queueSound(2, 7, &player), base::E_FAIL);
    EXPECT_EQ(config.queueSound(1, 7, nullptr), base::E_FAIL);
    EXPECT_EQ(player.getCount(), 6u);
}

// Destroys the shared instance before and after each test, so that no table loaded from another
// test's device folder is found here or left behind.
class SoundConfigFiles : public ::testing::Test {
protected:
    void SetUp() override {
        kernel::CPKernel::getInstance()->getConfig().setApplicationDir(u"\\Wendar\\");
        EXPECT_EQ(CPSoundConfig::destroyInstance(), base::S_OK);
    }
    void TearDown() override { EXPECT_EQ(CPSoundConfig::destroyInstance(), base::S_OK); }
    ostest::DeviceFolder device;
};

TEST_F(SoundConfigFiles, TheArchiveStandsInForAMissingXmlFileAndTheVoiceFolderMovesBoth) {
    EXPECT_EQ(std::u16string(CPSoundConfig::getXmlPath()), u"\\Wendar\\Sounds\\SoundConfig.xml");

    // No file at all: an empty table that answers no request.
    CPSoundConfig* empty = CPSoundConfig::getInstance();
    // The instance exists even when neither file does, so callers need no null check for a missing
    // configuration.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->findSet(1), nullptr);

    CPSoundConfig source;
    ASSERT_EQ(loadXmlText(source, "<sets>" + setXml(4, "Ewa") + "</sets>"), 0);
    base::CPMemFile file;
    ASSERT_EQ(source.saveSbf(&file), 0);
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    std::string bytes(length, '\0');
    EXPECT_EQ(file.seek(0, base::kSeekBegin), base::S_OK);
    std::uint32_t done = 0;
    EXPECT_EQ(file.read(bytes.data(), length, &done), base::S_OK);
    ostest::writeHostFile(device.storage() / "Wendar/Sounds/Male/SoundConfig.sbf", bytes);
    // Creates the folder of set 4 on the device; setFolderExists looks for it at the end of the
    // test.
    std::filesystem::create_directories(device.storage() / "Wendar/Sounds/Ewa");

    // The empty table from above would otherwise go on answering. It has to go before getInstance
    // is called again, and the voice folder must be set by then, because the paths are used while
    // loading.
    EXPECT_EQ(CPSoundConfig::destroyInstance(), base::S_OK);
    CPSoundConfig::setVoiceFolder(u"\\Male");
    EXPECT_EQ(std::u16string(CPSoundConfig::getSbfPath()), u"\\Wendar\\Sounds\\Male\\SoundConfig.sbf");
    CPSoundConfig* config = CPSoundConfig::getInstance();
    ASSERT_NE(config->findSound(4, 1), nullptr);
    // The sets' folders stay below the sounds folder.
    std::u16string folder;
    EXPECT_EQ(config->getSetFolder(4, folder), base::S_OK);
    // The voice folder Male moves the configuration file alone; the set's folder has no Male in
    // it.
    EXPECT_EQ(folder, u"\\Wendar\\Sounds\\Ewa\\");
    EXPECT_TRUE(config->setFolderExists(4));
    EXPECT_FALSE(config->setFolderExists(5));
}

}  // namespace
