// The device's power as the owner meets it: the battery on the start page follows the charge that the demo device
// reports while the program runs, a tap on it offers to suspend the device, and the map in use keeps the device
// awake until the driver leaves it or the program ends. The demo device suspends and holds nothing of the host: it
// writes what it was asked to its power.log, which the test reads.

#include <regex>
#include <sstream>

#include "pseudo_receiver.h"
#include "wendar_window.h"

namespace {

using namespace wendarwindow;

// The battery picture lies left of the GPS signal, its four cells across its middle row.
constexpr int kBatteryRow = 32;
constexpr int kFirstCell = 687, kLastCell = 717;
constexpr SPPlace kBattery{702, 32};

bool isGreen(Rgb c) { return c.g > 180 && c.r < 130 && c.b < 140; }
bool isRed(Rgb c) { return c.r > 200 && c.g < 110 && c.b < 90; }
bool isAmber(Rgb c) { return c.r > 200 && c.g > 130 && c.g < 190 && c.b < 80; }
bool isEmptyCell(Rgb c) { return c.r < 60 && c.g < 70 && c.b < 100; }

class WendarPower : public WendarWindow {
protected:
    // A receiver standing in Schaan on the device's first port: the program asks nothing and opens at its start page
    // with a fix.
    std::string userSettings() const override { return kReceiverSettings; }
    void prepareDevice() override {
        ASSERT_FALSE(receiver.port().empty()) << "no pseudo terminal for the receiver";
        connectReceiver(folder.path() / "device", receiver);
        receiver.drive(std::vector<std::vector<std::string>>(3600, {nmeaStandingAt(47.165, 9.509)}));
    }
    fs::path deviceIni() const { return folder.path() / "device" / "device.ini"; }
    std::string powerLog() const {
        std::ifstream in(folder.path() / "device" / "power.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static bool endsWith(const std::string& log, const std::string& line) {
        return log.size() >= line.size() + 1 &&
               log.compare(log.size() - line.size() - 1, line.size() + 1, line + "\n") == 0;
    }
    /// Waits (at most a minute) until the power log's last request is `line`; the log as it then stands.
    std::string waitForLog(const std::string& line) {
        std::string log;
        for (int attempt = 0; attempt < 600 && !endsWith(log = powerLog(), line); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return log;
    }
    /// The demo device's battery as its owner sets it in device.ini, the program running.
    void setBattery(int percent, bool mains) {
        std::ifstream in(deviceIni());
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        std::string ini =
            std::regex_replace(text.str(), std::regex("Battery=[0-9]+"), "Battery=" + std::to_string(percent));
        ini = std::regex_replace(ini, std::regex("Mains=[01]"), mains ? "Mains=1" : "Mains=0");
        const fs::path written = deviceIni().string() + ".new";
        std::ofstream(written) << ini;
        fs::rename(written, deviceIni());
    }

    PseudoReceiver receiver;
};

TEST_F(WendarPower, TheStartPagesBatteryFollowsTheDevicesChargeAndATapAnsweredYesSuspendsTheDevice) {
    auto full = waitFor("power_full", [](const platform::Bitmap& s) {
        return startPage(s) && isGreen(at(s, kFirstCell, kBatteryRow)) && isGreen(at(s, kLastCell, kBatteryRow));
    });
    ASSERT_TRUE(startPage(*full)) << "the start page";
    EXPECT_TRUE(isGreen(at(*full, kLastCell, kBatteryRow))) << "the demo device's full battery: four green cells";

    struct Step {
        int percent;
        bool mains;
        const char* name;
        bool (*first)(Rgb);
        bool (*last)(Rgb);
    };
    const Step steps[] = {
        {79, false, "power_half", isAmber, isEmptyCell},
        {29, false, "power_low", isRed, isEmptyCell},
        {5, true, "power_mains", isGreen, isGreen},
    };
    for (const Step& step : steps) {
        setBattery(step.percent, step.mains);
        auto shown = waitFor(step.name, [&](const platform::Bitmap& s) {
            return step.first(at(s, kFirstCell, kBatteryRow)) && step.last(at(s, kLastCell, kBatteryRow));
        });
        EXPECT_TRUE(step.first(at(*shown, kFirstCell, kBatteryRow))) << step.name;
        EXPECT_TRUE(step.last(at(*shown, kLastCell, kBatteryRow))) << step.name;
    }

    // The battery asks whether to suspend; Nie leaves the device as it was, Tak suspends it.
    EXPECT_EQ(powerLog().find("suspend"), std::string::npos);
    for (const bool yes : {false, true}) {
        tapAt(kBattery);
        auto question = waitFor(yes ? "power_question_yes" : "power_question_no",
                                [](const platform::Bitmap& s) { return whiteIn(s, 200, 140, 600, 170) > 300; });
        ASSERT_GT(whiteIn(*question, 200, 140, 600, 170), 300) << "the question whether to suspend the device";
        tap(yes ? 270 : 530, 307);
        auto back = waitFor(yes ? "power_resumed" : "power_declined", [](const platform::Bitmap& s) {
            return startPage(s) && whiteIn(s, 200, 140, 600, 170) < 50;
        });
        EXPECT_TRUE(startPage(*back)) << "the program goes on at its start page";
        if (!yes) {
            EXPECT_EQ(powerLog().find("suspend"), std::string::npos) << "declined: nothing suspended";
        }
    }
    EXPECT_EQ(waitForLog("suspend"), "suspend\n") << "one suspend, asked once";
}

TEST_F(WendarPower, TheMapInUseHoldsTheDeviceAwakeUntilTheDriverLeavesItOrTheProgramEnds) {
    waitFor("awake_start", startPage);
    EXPECT_EQ(powerLog(), "") << "the start page holds nothing";

    // Nawiguj to the town hall of Vaduz: the map page in navigation.
    tapAt(kStartNavigate);
    waitFor("awake_destinations", destinationMenu);
    tap(148, 343);
    enterCoordinates("47.1395", "9.5235");
    if (HasFatalFailure()) return;
    auto navigation =
        waitFor("awake_navigation", [](const platform::Bitmap& s) { return greenIn(s, 0, 100, 800, 480) > 5000; });
    ASSERT_GT(greenIn(*navigation, 0, 100, 800, 480), 5000) << "the map page in navigation";
    // (The route's calculation holds it too, and a new navigation lets go of the one before.)
    EXPECT_TRUE(endsWith(waitForLog("hold awake"), "hold awake")) << "navigating holds the device awake";

    // The navigation menu's Home ends the navigation: the device may fall idle again.
    tap(30, 450);
    waitFor("awake_overlay", mapOverlayShown);
    tapAt(kMapOverlayMenu);
    waitFor("awake_menu", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 800, 480) == 0; });
    tapAt(kToolbarMiddle);
    waitFor("awake_home", startPage);
    EXPECT_TRUE(endsWith(waitForLog("release awake"), "release awake")) << "home lets go";
    const std::string home = powerLog();

    // Mapa: the map follows the car again and holds the device, until the program is switched off.
    tap(280, 182);
    waitFor("awake_map", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 600, 480) > 5000; });
    EXPECT_EQ(waitForLog("hold awake"), home + "hold awake\n") << "the map holds the device";
    stopProgram();
    EXPECT_EQ(powerLog(), home + "hold awake\nrelease awake\n") << "the program's end lets go";
}

}  // namespace
