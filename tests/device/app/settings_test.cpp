// The program's own settings as stored on the device, the battery indicator and the texts other programs send.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app_device.h"
#include "config/flavour.h"
#include "config/settings_loader.h"
#include "device/app/base_configuration.h"
#include "device/app/main_frame.h"
#include "device/app/startup_page.h"
#include "device/services/device_services.h"
#include "support/scoped_settings_folder.h"

namespace {

using namespace device;

// The members are built in the order written and destroyed in reverse, so the device object is
// there before the settings folder and the flavour are set, and outlives both.
class Settings : public ::testing::Test {
protected:
    // The volume state is kept outside the fixture, so it is cleared before a test body reads or
    // changes it.
    void SetUp() override { resetVolumeState(); }

    apptest::AppDevice device;
    testsupport::ScopedSettingsFolder settingsFolder{u"\\Wendar"};
    kernel::ScopedFlavour deviceFlavour{kernel::FlavourKind::device};
};

TEST_F(Settings, AVolumeAboveTenIsTenAndMuteSilencesTheOutput) {
    device.write("user.ini", "[Wendar\\BaseConfiguration]\nSoundVolume=15\nSoundMute=1\n");
    // Read before a configuration exists, because loading one changes the output volume.
    const std::uint32_t before = getCurrentVolume();
    {
        // The inner block ends the configuration's life, and it is that end which must bring the
        // volume back; the last check therefore stands outside the block.
        CPBaseConfiguration configuration;
        configuration.load();
        // Muting silences the output but leaves the level itself: 15 is cut to 10 and kept, not
        // replaced by 0.
        EXPECT_EQ(configuration.soundVolume, 10u);
        EXPECT_EQ(getCurrentVolume(), 0u);
    }
    // The integer division drops what is left over a whole step, as the volume comes back in whole
    // steps: were the step 10, a start at 37 would come back as 30.
    EXPECT_EQ(getCurrentVolume(), before / kVolumeStep * kVolumeStep) << "the volume found at start comes back";
}

TEST_F(Settings, ReadsTheStoredValuesAndWritesTheUserOnesBack) {
    device.write("user.ini", "[Wendar\\BaseConfiguration]\nDayBacklight=55\nLanguage=polski\nAutoZoom=0\n");
    device.write("root.ini",
                 "[Wendar]\nSpeedExceedColor=0,128,255\nWaitCursorMode=2\n[Wendar\\Performance]\n"
                 "AlwaysCloseAppList=Humlet.exe, Other.exe\nUFPI=1\n");
    CPBaseConfiguration configuration;
    configuration.load();
    // The file holds a percentage and the field a fraction: 55 becomes 0.55.
    EXPECT_FLOAT_EQ(configuration.dayBacklight, 0.55f);
    EXPECT_FLOAT_EQ(configuration.nightBacklight, 0.1f) << "missing values keep their defaults";
    EXPECT_EQ(configuration.language, u"polski");
    EXPECT_EQ(configuration.autoZoom, 0u);
    // Red stands in the lowest byte: 0 is red, 128 (0x80) goes to bits 8 to 15 and 255 (0xFF) to
    // bits 16 to 23, which makes 0x00FF8000.
    EXPECT_EQ(configuration.speedExceedColor, 0x00FF8000u);
    EXPECT_EQ(configuration.waitCursorMode, 2u);
    EXPECT_EQ(configuration.alwaysCloseAppList, u"Humlet.exe, Other.exe");
    EXPECT_EQ(configuration.ufpi, 1u);
    EXPECT_EQ(configuration.spanToDataAlert, 180u);

    EXPECT_EQ(configuration.save(), base::S_OK);
    // The loaders are closed before the file is read, so that the text checked is what the save
    // left on disk.
    kernel::CPSettingsLoader::closeAll();
    const std::string user = device.read("user.ini");
    EXPECT_NE(user.find("DayBacklight=55"), std::string::npos) << user;
    EXPECT_NE(user.find("AutoZoom=0"), std::string::npos) << user;
    EXPECT_EQ(user.find("ShowMenuOnMapClick"), std::string::npos) << "read-only values are never written";
    // Equal first and last positions mean that the save did not add a second UFPI=1 line.
    EXPECT_EQ(device.read("root.ini").find("UFPI=1"), device.read("root.ini").rfind("UFPI=1"));
}

TEST_F(Settings, ASaveThatCannotWriteTheUserFileSaysSo) {
    device.write("user.ini", "[Wendar\\BaseConfiguration]\nAutoZoom=1\n");
    // The user file is written beside itself first; a folder standing there makes the write fail.
    std::filesystem::create_directory(device.program() / "user.ini.new");
    CPBaseConfiguration configuration;
    configuration.load();
    // The new value must differ from the stored 1, or the last check could not tell an untouched
    // file from a rewritten one.
    configuration.autoZoom = 0;
    EXPECT_TRUE(base::failed(configuration.save()));
    kernel::CPSettingsLoader::closeAll();
    EXPECT_NE(device.read("user.ini").find("AutoZoom=1"), std::string::npos) << "the stored file is left whole";
}

TEST(SettingsColour, OnlyThreeNumbersMakeAColour) {
    // The parts are joined by OR without being cut to a byte: 300 is 0x12C, whose bit 8 falls on
    // that of the green 1, so 300,1,2 gives 0x0002012C.
    const struct {
        const char16_t* text;
        bool taken;
        std::uint32_t colour;
    } cases[] = {
        {u"0,128,255", true, 0x00FF8000u}, {u"255,0,0", true, 0x000000FFu}, {u"300,1,2", true, 0x0002012Cu},
        {u"10,20", false, 0xFFu},          {u"1,2,3,4", false, 0xFFu},      {u"", false, 0xFFu},
    };
    for (const auto& c : cases) {
        // A refused text must leave this starting value alone. It equals the colour of 255,0,0, so
        // for that case the returned flag is what shows the text was taken.
        std::uint32_t colour = 0xFF;
        EXPECT_EQ(parseColourText(c.text, colour), c.taken);
        EXPECT_EQ(colour, c.colour);
    }
}

TEST(StartupBattery, FramesFollowPowerThenPercentThenFlag) {
    // Mains power gives frame 3 whatever the rest says. Otherwise 80 and more is frame 0, 30 to 79
    // frame 1, and less frame 2. A percentage of 255 means unknown and lets the flag decide; the
    // flag is compared whole, so 6, which is 2 and 4 together, falls back to frame 0.
    const struct {
        SPPowerStatus status;
        int frame;
    } cases[] = {
        {{0, 1, 80}, 0},  {{0, 1, 79}, 1},  {{0, 1, 30}, 1},  {{0, 1, 29}, 2},  {{1, 1, 10}, 3},  {{1, 0, 255}, 3},
        {{0, 1, 255}, 0}, {{0, 2, 255}, 1}, {{0, 4, 255}, 2}, {{0, 8, 255}, 3}, {{0, 6, 255}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batteryFrame(c.status), c.frame) << int(c.status.acLineStatus) << " " << int(c.status.batteryFlag)
                                                   << " " << int(c.status.batteryLifePercent);
}

TEST(StartupBattery, ThePowerServicesReadingsGiveTheFramesOfTheirMeaning) {
    using platform::PowerStatus;
    const auto with = [](bool mains, bool charging, std::optional<int> percent, bool low, bool critical) {
        PowerStatus s;
        s.onMains = mains;
        s.charging = charging;
        s.percent = percent;
        s.low = low;
        s.critical = critical;
        return s;
    };
    const struct {
        PowerStatus status;
        int frame;
        const char* what;
    } cases[] = {
        {with(false, false, 85, false, false), 0, "a full battery"},
        {with(false, false, 0, false, true), 2, "an empty one, whatever its level says"},
        {with(true, false, 5, false, false), 3, "on mains"},
        {with(false, true, std::nullopt, false, false), 3, "charging without a reading"},
        {with(false, false, std::nullopt, true, false), 1, "low without a reading"},
        {with(false, false, std::nullopt, false, true), 2, "critical without a reading"},
        {with(false, false, std::nullopt, false, false), 0, "no reading at all"},
    };
    // Both steps are checked together: the service's reading is turned into a status, then into a
    // frame. A missing percentage must not arrive as 0, which would give the last case frame 2.
    for (const auto& c : cases) EXPECT_EQ(batteryFrame(toPowerStatus(c.status)), c.frame) << c.what;
}

TEST(CopyData, TextEndsAtItsZeroOrItsByteCount) {
    const char16_t text[] = u"Warszawa,Marsza\u0142kowska,1\0tail";
    // The size counts bytes and takes in the text after the inner zero, so here the zero ends the
    // result before the count does.
    platform::CopyData data{kCopyDataAddressSearch, sizeof text, text};
    EXPECT_EQ(copyDataText(data), u"Warszawa,Marsza\u0142kowska,1");
    // Now the count ends first: eight units are exactly the first word.
    data.size = 8 * sizeof(char16_t);
    EXPECT_EQ(copyDataText(data), u"Warszawa");
    data.size = 3;  // an odd count holds one whole unit
    EXPECT_EQ(copyDataText(data), u"W");
    // The size is still 3 here, so the empty result has to come from the null pointer and not from
    // the count.
    data.bytes = nullptr;
    EXPECT_EQ(copyDataText(data), u"");
}

}  // namespace
