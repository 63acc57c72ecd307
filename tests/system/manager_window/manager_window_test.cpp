// The PC manager in a real window, used as a new owner uses it: on an X server
// of the test's own, driven through the window's keyboard and mouse only, with
// a device folder connected. It installs the program and its map, updates
// them from a newer installation source, and meets a full card and a device
// pulled out during the copy; after each, the device program starts from the
// device. The pictures of every step are kept in the build, to be looked at.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "device/app/main/screenshot.h"
#include "mapquery_run.h"
#include "platform/gfx/image_file.h"
#include "platform/os/text.h"
#include "points_gpx.h"
#include "support/child_process.h"
#include "support/http_server.h"
#include "support/shell_command.h"
#include "support/test_data.h"
#include "support/virtual_display.h"
#include "wendar_screen.h"

namespace fs = std::filesystem;
using testsupport::at;
using testsupport::Rgb;

namespace {

using Shown = std::function<bool(const platform::Bitmap&)>;

const fs::path kManagerFolder = fs::path(MANAGER_PROGRAM).parent_path();

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The manager reads its settings as UTF-16 text.
void writeUtf16(const fs::path& file, const std::string& ascii) {
    std::string bytes = "\xff\xfe";
    for (const char c : ascii) bytes += {c, '\0'};
    write(file, bytes);
}

/// How many pixels of the box are darker than `limit`: near black, the texts of enabled controls.
int darkIn(const platform::Bitmap& screen, int left, int top, int right, int bottom, int limit = 80) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.r < limit && c.g < limit && c.b < limit;
        }
    return count;
}

/// How many pixels of the box have a colour that `is` accepts.
int countIn(const platform::Bitmap& screen, int left, int top, int right, int bottom,
            const std::function<bool(const Rgb&)>& is) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) count += is(at(screen, x, y));
    return count;
}

bool white(const Rgb& c) { return c.r == 255 && c.g == 255 && c.b == 255; }
bool light(const Rgb& c) { return c.r >= 240 && c.g >= 240 && c.b >= 240; }

// The wizard's window, 640 x 480, stands in the middle of the 1024 x 768
// screen (there is no window manager to move it); the places below are those
// of its pages there.
constexpr int kNextX = 684, kButtonsY = 561;

// The device's card: 2 GB, room for a program built with the sanitizers too.
constexpr std::uintmax_t kCardBytes = 2147483648u;

// Its default button, Next or Finish, can be pressed: its caption is dark.
bool canGoOn(const platform::Bitmap& s) {
    return darkIn(s, kNextX - 35, kButtonsY - 8, kNextX + 35, kButtonsY + 8) > 20;
}
// The pixels of the sheet's buttons that differ between two pictures of the start page. The press on a language
// button already takes the focus frame off Next, before the release changes the captions; Cancel holds the focus
// in no picture and stands clear of the pointer there, so only its caption changes it.
int buttonsChanged(const platform::Bitmap& a, const platform::Bitmap& b) {
    return wendarwindow::changedIn(a, b, 560, kButtonsY - 11, 811, kButtonsY + 11);
}
int cancelChanged(const platform::Bitmap& a, const platform::Bitmap& b) {
    return wendarwindow::changedIn(a, b, 731, kButtonsY - 11, 811, kButtonsY + 11);
}
/// The captions of a second picture differ from those of the first.
bool captionsChanged(const platform::Bitmap& a, const platform::Bitmap& b) {
    return buttonsChanged(a, b) > 40 && cancelChanged(a, b) > 20;
}
// The start page's language buttons, at the bottom right where no other page has any, show the flags: the red
// half of the Polish one, the dark blue field of the British one.
bool polishRed(const Rgb& c) { return c.r > 180 && c.g < 60 && c.b < 100; }
bool unionBlue(const Rgb& c) { return c.b > 70 && c.r < 40 && c.g < 70; }
bool languageButtons(const platform::Bitmap& s) {
    return countIn(s, 640, 505, 720, 540, polishRed) > 100 && countIn(s, 726, 505, 802, 540, unionBlue) > 50;
}
// The start page's picture fills the room between the task choice and the language buttons; its sky is the
// edition's colour.
bool blueSky(const Rgb& c) { return c.b > c.r + 60 && c.b > c.g + 20; }
bool greenSky(const Rgb& c) { return c.g > c.r + 40 && c.g > c.b + 20; }
int pictureArea(const platform::Bitmap& s, bool (*sky)(const Rgb&)) { return countIn(s, 200, 280, 824, 500, sky); }
bool startPage(const platform::Bitmap& s) { return darkIn(s, 216, 192, 226, 202) > 3 && !white(at(s, 300, 220)); }
bool connectionPage(const platform::Bitmap& s) {
    return darkIn(s, 216, 158, 226, 168) > 3 && light(at(s, 300, 209)) && canGoOn(s);
}
bool updatePage(const platform::Bitmap& s) { return white(at(s, 300, 220)) && white(at(s, 300, 400)); }
bool installPage(const platform::Bitmap& s) { return white(at(s, 500, 300)) && white(at(s, 500, 460)); }
// The install has ended, well or not: Finish stands where Next stood.
bool installEnded(const platform::Bitmap& s) { return installPage(s) && canGoOn(s); }
bool installComplete(const platform::Bitmap& s) {
    const Rgb bar = at(s, 790, 524);
    return installEnded(s) && bar.b > bar.r + 60;
}

/// The windows that the process shows: the wizard, and a message box or a list's popup over it.
std::vector<std::string> windowsOf(pid_t process) {
    return testsupport::outputLines("xdotool search --onlyvisible --pid " + std::to_string(process));
}

// The toolkit's windows over the wizard keep their pictures to themselves on an X server without a window
// manager: the screen shows them black. Each is read by itself and laid over the screen where it stands.
void layOver(platform::Bitmap& screen, const std::string& window) {
    int left = -1, top = -1;
    for (const std::string& line : testsupport::outputLines("xwininfo -id " + window)) {
        if (line.find("Absolute upper-left X:") != std::string::npos) left = std::stoi(line.substr(line.find(':') + 1));
        if (line.find("Absolute upper-left Y:") != std::string::npos) top = std::stoi(line.substr(line.find(':') + 1));
    }
    const platform::BitmapRef picture = testsupport::readScreen("-id " + window);
    if (!picture || left < 0 || top < 0) return;
    for (int y = 0; y < picture->height() && top + y < screen.height(); ++y) {
        const int width = std::min(picture->width(), screen.width() - left);
        if (width > 0) std::copy_n(picture->row(y), 4 * width, screen.row(top + y) + 4 * left);
    }
}

// Rows of the update page's lists: the offered components on the left, what the storage holds on the right.
constexpr int kTickX = 213, kInstalledTickX = 516, kFirstRowY = 152, kRowHeight = 14;
int rowY(int row) { return kFirstRowY + row * kRowHeight; }

bool importSourcePage(const platform::Bitmap& s);
bool importDetailsPage(const platform::Bitmap& s);

class ManagerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwininfo", "xprop"})
            if (!testsupport::found(tool)) GTEST_SKIP() << tool << " is not installed";
        // The manager's own folder, as it ships, beside which each run's installation source is laid out.
        for (const char* file : {"rapi.dll", "WendarCommonCE.dll", "polish.trn", "english.trn", "categories.txt"})
            fs::copy_file(kManagerFolder / file, manager() / file);
        fs::copy(kManagerFolder / "Pictures", manager() / "Pictures");
        fs::copy_file(MANAGER_PROGRAM, manager() / "WendarManager");
        writeUtf16(manager() / "settings.ini",
                   "[Settings]\r\nTitle=Wendar Manager\r\nUpdateFile=update.xml\r\nLogger=1\r\n"
                   "[ImportPOI]\r\nPOICategories=categories.txt\r\nDestination=Maps\\\r\n"
                   "AudiosDestination=Sounds\\POI\\\r\nImagesDestination=Maps\\\r\n");
        write(device() / "device.ini",
              "[Screen]\nWidth=800\nHeight=480\n[System]\nOEM=Wendar demo device\n"
              "Platform=PocketPC\nStore=33554432\n[Cards]\nStorage Card=" +
                  std::to_string(kCardBytes) + "\n");
        fs::create_directories(device() / "storage" / "Storage Card");
        write(folder / "lsan.supp",
              "leak:libfontconfig.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libxcb\n"
              "leak:libX11\nleak:libdbus\n");

        display = std::make_unique<testsupport::VirtualDisplay>();
        ASSERT_FALSE(display->name().empty()) << "the X server did not start";
        setenv("DISPLAY", display->name().c_str(), 1);
        fs::create_directories(kShots);
    }
    void TearDown() override {
        for (pid_t* child : {&managerPid, &wendarPid})
            if (*child > 0) {
                kill(*child, SIGKILL);
                waitpid(*child, nullptr, 0);
            }
        display.reset();
    }

    fs::path manager() {
        fs::create_directories(folder / "manager");
        return folder / "manager";
    }
    fs::path device() { return folder / "device"; }
    // The manager's working folder, where it writes its log.
    fs::path run() {
        fs::create_directories(folder / "run");
        return folder / "run";
    }
    fs::path card() { return device() / "storage" / "Storage Card"; }
    fs::path installed() { return card() / "Wendar"; }

    // The build's own installation source, which the manager ships with; `extra` adds folders of the test's own
    // beside it, and `description` replaces its update description.
    void offer(const std::string& description = {}) {
        fs::remove_all(manager() / "update");
        fs::copy(kManagerFolder / "update", manager() / "update", fs::copy_options::recursive);
        if (description.empty())
            fs::copy_file(kManagerFolder / "update.xml", manager() / "update.xml",
                          fs::copy_options::overwrite_existing);
        else
            write(manager() / "update.xml", description);
    }

    pid_t start(const fs::path& program, const std::vector<std::pair<std::string, std::string>>& environment) {
        const pid_t child = fork();
        if (child == 0) {
            testsupport::endWithParent();
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            if (chdir(run().c_str()) != 0) _exit(126);
            setenv("WENDAR_DEVICE", device().c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            setenv("LSAN_OPTIONS", ("suppressions=" + (folder / "lsan.supp").string()).c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return child;
    }
    // The manager's home and its runtime folder are the test's own: the manager runs once per runtime folder, and
    // a manager of another test on the machine would otherwise be the one that runs.
    void startManager() {
        const std::string home = (folder / "home").string(), runtime = (folder / "runtime").string();
        fs::create_directories(home);
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        managerPid = start(manager() / "WendarManager",
                           {{"HOME", home}, {"XDG_CONFIG_HOME", home}, {"XDG_RUNTIME_DIR", runtime}});
        ASSERT_GT(managerPid, 0);
    }
    // Cancel on the start page ends the program, which ends cleanly.
    void closeManager() {
        key("Escape");
        int status = -1;
        for (int attempt = 0; attempt < 300 && waitpid(managerPid, &status, WNOHANG) == 0; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        managerPid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the manager ends when cancelled";
    }
    // Starts the manager and takes a GPX file through the import's pages, every category chosen, onto the card where
    // the program lies; the import is under way when this returns.
    void importOntoTheCard(const fs::path& gpx) {
        ASSERT_NO_FATAL_FAILURE(startManager());
        ASSERT_TRUE(waitFor("start_page", startPage));
        focusWizard();
        click(221, 257);  // Import punktów użytkownika
        key("Return");
        ASSERT_TRUE(waitFor("import_source", importSourcePage));
        click(458, 190);
        type(gpx.string());
        key("Return");
        ASSERT_TRUE(waitFor("import_details", importDetailsPage)) << "the file is read, its categories listed";
        click(kNextX, kButtonsY);
        ASSERT_TRUE(waitFor("import_connection", connectionPage));
        std::system("xdotool mousemove 356 210 click 5");  // the card, where the program lies
        ASSERT_TRUE(waitFor("import_card_chosen", connectionPage));
        key("Return");
    }

    /// The screen as the owner sees it, the manager's boxes over its wizard.
    platform::BitmapRef readScreen() {
        platform::BitmapRef screen = testsupport::readScreen();
        if (!screen || managerPid <= 0) return screen;
        const auto wizard = testsupport::outputLines("xdotool search --onlyvisible --name '^Wendar Manager$'");
        for (const std::string& window : windowsOf(managerPid))
            if (std::find(wizard.begin(), wizard.end(), window) == wizard.end()) layOver(*screen, window);
        return screen;
    }

    /// Waits (at most a minute) until the screen shows what `shown` looks for, keeps that picture under `name`
    /// and answers whether it came.
    bool waitFor(const std::string& name, const Shown& shown) {
        platform::BitmapRef screen;
        bool seen = false;
        for (int attempt = 0; attempt < 600 && !seen; ++attempt) {
            screen = readScreen();
            seen = screen && screen->width() >= 1024 && shown(*screen);
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (screen) writePng(*screen, kShots + "/" + std::to_string(++shot) + "_" + name + ".png");
        return seen;
    }
    /// The wizard window's width and height, "WxH".
    std::string wizardSize() {
        const auto wizard = testsupport::outputLines("xdotool search --onlyvisible --name '^Wendar Manager$'");
        if (wizard.empty()) return {};
        std::string width, height;
        for (const std::string& line : testsupport::outputLines("xwininfo -id " + wizard.front())) {
            if (line.find("  Width:") != std::string::npos) width = line.substr(line.find(':') + 2);
            if (line.find("  Height:") != std::string::npos) height = line.substr(line.find(':') + 2);
        }
        return width + "x" + height;
    }
    // The keyboard goes to the wizard once it has been shown; with no window manager the test gives it the focus.
    // A manager that never shows its wizard (it ended) is waited for a minute, and the steps after fail.
    void focusWizard() {
        std::system("timeout 60 xdotool search --sync --onlyvisible --name '^Wendar Manager$' windowfocus --sync");
    }
    // A message box over the wizard: a second window of the program. Its text is read from the log.
    Shown message() {
        return [this](const platform::Bitmap&) { return windowsOf(managerPid).size() > 1; };
    }
    // The update replaces the installed town map: the owner says yes.
    void confirmReplacement(const std::string& name) {
        ASSERT_TRUE(waitFor(name, message()));
        key("Return");
    }
    /// The texts of the message boxes shown so far, from the manager's log.
    std::vector<std::string> asked() {
        std::vector<std::string> texts;
        for (const auto& entry : fs::directory_iterator(run())) {
            if (entry.path().filename().string().rfind("Mobiledevice.", 0) != 0) continue;
            const std::string bytes = slurp(entry.path());
            std::u16string text;
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
                text.push_back(static_cast<char16_t>(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
            for (std::size_t at = 0; (at = text.find(u"Asked: ", at)) != std::u16string::npos;) {
                const std::size_t end = text.find(u"\r\n", at);
                texts.push_back(platform::toUtf8(text.substr(at + 7, end - at - 7)));
                at = end;
            }
        }
        return texts;
    }
    void key(const std::string& keys) { std::system(("xdotool key " + keys).c_str()); }
    void type(const std::string& text) { std::system(("xdotool type --delay 5 '" + text + "'").c_str()); }
    void click(int x, int y) {
        std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1").c_str());
    }

    /// From the start page to the update page, the card of the connected device chosen for the install.
    void openUpdatePage() {
        ASSERT_TRUE(waitFor("start_page", startPage)) << "the wizard opens on its start page, install chosen";
        focusWizard();
        key("Return");
        ASSERT_TRUE(waitFor("connection_page", connectionPage)) << "the device is seen, its card offered";
        key("Return");
        ASSERT_TRUE(waitFor("update_page", [](const platform::Bitmap& s) { return updatePage(s) && canGoOn(s); }))
            << "the storage is searched and the update page shows what it holds and what is offered";
    }
    /// The build's own program and town map installed through the window.
    void installProgramAndMap() {
        offer();
        startManager();
        openUpdatePage();
        if (HasFatalFailure()) return;
        // Nothing is installed yet: the offered components and their details reach across the page.
        platform::BitmapRef page = readScreen();
        ASSERT_TRUE(page);
        EXPECT_TRUE(white(at(*page, 700, 220)) && white(at(*page, 700, 400))) << "the lists fill the page's width";
        // The program is ticked and cannot be cleared; the map is optional and waits to be chosen.
        click(kTickX, rowY(1));
        key("Return");
        ASSERT_TRUE(install("installed"));
    }
    /// The install page, once its worker has ended; then Finish, which reopens the start page.
    bool install(const std::string& name, bool complete = true) {
        const bool ended = waitFor(name, complete ? installComplete : installEnded);
        key("Return");
        return ended && waitFor(name + "_finished", startPage);
    }

    /// Starts the installed device program on the device and waits for its first page: the language choice of a
    /// device on which it has never run, white texts on the skin's dark blue.
    void deviceProgramStarts(const std::string& name) {
        wendarPid = start(installed() / "Wendar", {});
        ASSERT_GT(wendarPid, 0);
        const bool shown = waitFor(name, [](const platform::Bitmap& s) {
            const Rgb page = at(s, 400, 300);
            int whiteText = 0;
            for (int y = 15; y < 45; ++y)
                for (int x = 16; x < 140; ++x) {
                    const Rgb c = at(s, x, y);
                    whiteText += c.r > 215 && c.g > 215 && c.b > 215;
                }
            return page.b > page.r + 30 && page.b < 160 && whiteText > 40;
        });
        EXPECT_TRUE(shown) << "the device program shows its first page";
        kill(wendarPid, SIGTERM);
        int status = 0;
        waitpid(wendarPid, &status, 0);
        wendarPid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "and ends cleanly when asked to";
    }

    /// Starts the installed device program as an owner who has used it before (the language chosen, the
    /// disclaimer accepted) and who has no receiver: the program asks whether to go on without one, and the owner
    /// says yes. It stays on its start page.
    void startDeviceProgram(const std::string& name) {
        std::ofstream(installed() / "user.ini")
            << "[Wendar\\BaseConfiguration]\nLanguage=polski\nDoNotShowDisclaimer=1\n";
        wendarPid = start(installed() / "Wendar", {});
        ASSERT_GT(wendarPid, 0);
        ASSERT_TRUE(waitFor(name + "_gps_question", wendarwindow::gpsQuestion))
            << "the device program asks about the receiver";
        wendarwindow::tapAt(wendarwindow::kGpsQuestionYes);  // Tak
        ASSERT_TRUE(waitFor(name + "_start", [](const platform::Bitmap& s) {
            return wendarwindow::startPage(s) && wendarwindow::whiteIn(s, 200, 140, 600, 170) < 50;
        }));
    }
    void stopDeviceProgram() {
        kill(wendarPid, SIGTERM);
        int status = 0;
        waitpid(wendarPid, &status, 0);
        wendarPid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the device program ends cleanly when asked to";
    }
    /// On the device program's search by name: the name typed on its keyboard page, and the search; how many
    /// places the list shows.
    int searchByName(const std::string& name, const std::string& shot) {
        using namespace wendarwindow;
        tapAt({kFieldX, searchRowY(3)});  // Nazwa
        if (!waitFor(shot + "_keyboard", keyboardPage)) return -1;
        typeOnKeyboard(name);
        waitFor(shot + "_typed",
                [](const platform::Bitmap& s) { return wendarwindow::darkIn(s, 22, 55, 200, 85) > 50; });
        tapAt(kKeyboardOK);
        if (!waitFor(shot + "_form", searchForm)) return -1;
        tapAt(kToolbarMiddle);  // Search
        int rows = 0;
        waitFor(shot + "_found", [&](const platform::Bitmap& s) {
            rows = resultList(s) ? resultRows(s) : 0;
            return rows > 0;
        });
        return rows;
    }

    const std::string kShots = std::string(WENDAR_BUILD_ROOT) + "/tests/system/manager_window/screenshots/" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    testsupport::TempFolder folder;
    std::unique_ptr<testsupport::VirtualDisplay> display;
    pid_t managerPid = -1, wendarPid = -1;
    int shot = 0;
};

TEST_F(ManagerWindow, InstallsTheProgramAndItsMapOntoTheCardAndTheDeviceStartsIt) {
    installProgramAndMap();
    if (HasFatalFailure()) return;
    EXPECT_EQ(slurp(installed() / "Wendar"), slurp(manager() / "update" / "Wendar" / "Wendar"));
    EXPECT_TRUE(fs::exists(installed() / "Maps" / "bursztynow.kvdf"));
    EXPECT_TRUE(fs::exists(installed() / "Skins"));
    closeManager();
    deviceProgramStarts("device_program");
}

TEST_F(ManagerWindow, TheStartPageSwitchesTheSheetsButtonsToEnglishAndOffersNoHelp) {
    offer();
    startManager();
    // The page's light background beside its picture: the wizard is on the screen.
    ASSERT_TRUE(
        waitFor("start_page", [](const platform::Bitmap& s) { return startPage(s) && at(s, 250, 400).r > 200; }));
    platform::BitmapRef polish = readScreen();
    ASSERT_TRUE(polish);
    // The buttons of the sheet: Back, Next and Cancel stand at the right, and nothing else in their row.
    const auto row = [](const platform::Bitmap& s, int left, int right) {
        return darkIn(s, left, kButtonsY - 11, right, kButtonsY + 11, 200);
    };
    EXPECT_EQ(row(*polish, 190, 555), 0) << "no Help button beside them";
    EXPECT_GT(row(*polish, 731, 811), 20) << "Anuluj";
    click(762, 524);  // English
    const auto switched = [&](const platform::Bitmap& s) { return captionsChanged(*polish, s); };
    ASSERT_TRUE(waitFor("start_page_english", switched)) << "the buttons' captions change at once";
    platform::BitmapRef english = readScreen();
    ASSERT_TRUE(english);
    EXPECT_EQ(row(*english, 190, 555), 0) << "still no Help button: the wizard offers no help";
    EXPECT_GT(row(*english, 731, 811), 20) << "Cancel";
    closeManager();
}

// On a machine where the manager has never stored anything, the language chosen on the start page is the one the
// next start speaks.
TEST_F(ManagerWindow, TheNextStartSpeaksTheLanguageChosenOnTheStartPage) {
    offer();
    startManager();
    ASSERT_TRUE(
        waitFor("start_page", [](const platform::Bitmap& s) { return startPage(s) && at(s, 250, 400).r > 200; }));
    platform::BitmapRef polish = readScreen();
    ASSERT_TRUE(polish);
    click(762, 524);  // English
    ASSERT_TRUE(waitFor("start_page_english", [&](const platform::Bitmap& s) { return captionsChanged(*polish, s); }));
    platform::BitmapRef english = readScreen();
    ASSERT_TRUE(english);
    closeManager();

    startManager();
    EXPECT_TRUE(waitFor("restarted_in_english", [&](const platform::Bitmap& s) {
        return at(s, 250, 400).r > 200 && cancelChanged(*english, s) == 0 && cancelChanged(*polish, s) > 20;
    })) << "Cancel reads as it did in English";
    closeManager();
}

/// The first image of a window's icon, as the window system holds it: width, height, then a 0xAARRGGBB word a
/// pixel, row by row.
std::vector<std::uint32_t> iconOf(const std::string& window) {
    std::vector<std::uint32_t> words;
    const auto lines = testsupport::outputLines("xprop -id " + window + " -f _NET_WM_ICON 32c _NET_WM_ICON");
    if (lines.empty() || lines.front().find('=') == std::string::npos) return words;
    std::string list = lines.front().substr(lines.front().find('=') + 1);
    for (char* at = list.data(); *at;) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(at, &end, 10);
        if (end == at) break;
        words.push_back(static_cast<std::uint32_t>(value));
        at = end + (*end == ',');
    }
    return words;
}

// The caption names the edition: its picture stands on the start page, its badge is the window's icon, and a
// caption that names no edition shows no picture and the plain icon. The comparison ignores letter case.
TEST_F(ManagerWindow, TheStartPageShowsThePictureAndIconOfTheEditionItsCaptionNames) {
    struct Case {
        const char* caption;
        bool (*sky)(const Rgb&);
        std::uint32_t badge;
    };
    const Case cases[] = {{"Wendar Manager", blueSky, 0xFF2654A8},
                          {"VORN Manager", greenSky, 0xFF1E7846},
                          {"Map Manager", nullptr, 0xFF606874}};
    offer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        writeUtf16(manager() / "settings.ini", std::string("[Settings]\r\nTitle=") + c.caption +
                                                   "\r\nUpdateFile=update.xml\r\n[ImportPOI]\r\n"
                                                   "POICategories=categories.txt\r\n");
        startManager();
        ASSERT_TRUE(waitFor(std::string("edition_") + c.caption, [](const platform::Bitmap& s) {
            return startPage(s) && languageButtons(s);
        })) << "the start page shows the flags on its language buttons";
        platform::BitmapRef page = readScreen();
        ASSERT_TRUE(page);
        if (c.sky) {
            EXPECT_GT(pictureArea(*page, c.sky), 20000) << "the edition's picture";
            EXPECT_LT(pictureArea(*page, c.sky == blueSky ? greenSky : blueSky), 100) << "and not the other one";
        } else {
            EXPECT_EQ(pictureArea(*page, blueSky) + pictureArea(*page, greenSky), 0) << "no picture";
        }
        const std::string named = "--onlyvisible --name '^" + std::string(c.caption) + "$'";
        const auto windows = testsupport::outputLines("xdotool search " + named);
        ASSERT_FALSE(windows.empty());
        const std::vector<std::uint32_t> icon = iconOf(windows.front());
        ASSERT_GE(icon.size(), 2u + 32 * 32);
        EXPECT_EQ(icon[0], 32u);
        EXPECT_EQ(icon[2 + 16 * 32 + 3], c.badge) << "the badge's colour left of its arrow";
        EXPECT_EQ(icon[2 + 20 * 32 + 16] & 0xFFFFFF, 0xFFFFFFu) << "its white arrow";
        std::system(("timeout 60 xdotool search --sync " + named + " windowfocus --sync").c_str());
        closeManager();
    }
}

// Two editions of an installation source of the test's own: the first adds a
// second map, the village, to what the build offers; the second brings a newer
// town map and no longer offers the village. Both know the points that the
// owner keeps on the device, which cannot be removed.
std::string description(bool second) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<WendarManager>
  <WendarUpdate>
    <Update about="Wendar" source="Wendar\" destination="Wendar\" type="application" version="2.1"/>
    <Update about="Mapa: Bursztynów" source="Maps\" destination="Wendar\Maps\" type="data" optional="true"/>)") +
           (second ? "" : R"(
    <Update about="Mapa: Wioska" source="Village\" destination="Wendar\Village\" type="data" optional="true"/>)") +
           R"(
  </WendarUpdate>
  <WendarDataSets>
    <Set about="Mapa: Bursztynów" path="Wendar\Maps\"/>
    <Set about="Mapa: Wioska" path="Wendar\Village\"/>
    <Set about="Moje punkty" path="Wendar\Points\" removeable="false"/>
  </WendarDataSets>
</WendarManager>
)";
}

TEST_F(ManagerWindow, AnUpdateReplacesTheTownMapRemovesTheVillageAndKeepsTheOwnersPoints) {
    offer(description(false));
    write(manager() / "update" / "Village" / "village.kvdf", std::string(5000, 'v'));
    startManager();
    openUpdatePage();
    if (HasFatalFailure()) return;
    click(kTickX, rowY(1));
    click(kTickX, rowY(2));
    key("Return");
    ASSERT_TRUE(install("first_edition"));
    closeManager();
    ASSERT_TRUE(fs::exists(installed() / "Village" / "village.kvdf"));
    write(installed() / "Points" / "mine.gpx", "<gpx>my places</gpx>");

    offer(description(true));
    write(manager() / "update" / "Maps" / "edition.txt", "second");
    startManager();
    openUpdatePage();
    if (HasFatalFailure()) return;
    // The installed town is ticked for its update; the owner ticks the village, which is no longer offered,
    // for removal, and is asked to confirm.
    click(kInstalledTickX, rowY(1));
    key("Return");
    ASSERT_TRUE(waitFor("confirm_removal", message())) << "the manager asks before it deletes";
    ASSERT_FALSE(asked().empty());
    EXPECT_EQ(asked().back(), "Zaznaczone zainstalowane dane zostaną usunięte i zastąpione. Kontynuować?");
    key("Return");
    ASSERT_TRUE(install("second_edition"));
    closeManager();

    EXPECT_EQ(slurp(installed() / "Maps" / "edition.txt"), "second");
    EXPECT_TRUE(fs::exists(installed() / "Maps" / "bursztynow.kvdf"));
    EXPECT_FALSE(fs::exists(installed() / "Village")) << "the removed map is gone";
    EXPECT_EQ(slurp(installed() / "Points" / "mine.gpx"), "<gpx>my places</gpx>");
    deviceProgramStarts("device_program_updated");
}

// The program's files as they stand on the card, by name, with their contents.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = slurp(entry.path());
    return files;
}

TEST_F(ManagerWindow, AFullCardAndADevicePulledOutDuringTheCopyLeaveTheDeviceStartingAsBefore) {
    installProgramAndMap();
    if (HasFatalFailure()) return;
    closeManager();
    const auto before = contents(installed());

    // A newer program that brings a large file along.
    offer();
    write(manager() / "update" / "Wendar" / "Res3D" / "terrain.bin", std::string(32 << 20, 't'));
    startManager();
    openUpdatePage();
    if (HasFatalFailure()) return;
    // Something else fills the card while the owner looks at the page: 20 MB stay free.
    const fs::path filler = card() / "filler.bin";
    write(filler, "");
    const std::uintmax_t used = [&] {
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::recursive_directory_iterator(card()))
            if (entry.is_regular_file()) bytes += entry.file_size();
        return bytes;
    }();
    fs::resize_file(filler, kCardBytes - used - (20u << 20));
    key("Return");
    confirmReplacement("card_full_confirm");
    ASSERT_TRUE(install("card_full", false)) << "the install ends, Finish offered";
    EXPECT_EQ(contents(installed()), before) << "the device keeps what it had, nothing half-copied beside it";
    fs::remove(filler);

    // Again, and the device is pulled out while the large file is being copied.
    key("Return");
    ASSERT_TRUE(waitFor("connection_page_again", connectionPage));
    key("Return");
    ASSERT_TRUE(waitFor("update_page_again", [](const platform::Bitmap& s) { return updatePage(s) && canGoOn(s); }));
    key("Return");
    confirmReplacement("device_pulled_out_confirm");
    const fs::path copying = installed() / "Res3D" / "terrain.bin.part";
    for (int attempt = 0; attempt < 30000 && !fs::exists(copying); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(fs::exists(copying)) << "the copy reached the large file";
    const fs::path away = folder / "device.away";
    fs::rename(device(), away);
    EXPECT_TRUE(install("device_pulled_out", false)) << "the install ends, Finish offered";
    fs::rename(away, device());
    // The manager sees the device come back.
    key("Return");
    EXPECT_TRUE(waitFor("connection_page_device_back", connectionPage)) << "the device is offered again";
    key("Escape");
    int status = -1;
    for (int attempt = 0; attempt < 300 && waitpid(managerPid, &status, WNOHANG) == 0; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    managerPid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto after = contents(installed());
    after.erase("Res3D/terrain.bin.part");  // the device went before the manager could remove it
    EXPECT_EQ(after, before) << "the device keeps what it had";
    deviceProgramStarts("device_program_as_before");
}

// The device of an owner who has the program and the town's map on its card, as the manager installs them.
void layOutInstalledDevice(const fs::path& source, const fs::path& program) {
    fs::copy(source / "Wendar", program, fs::copy_options::recursive);
    fs::copy(source / "Maps", program / "Maps", fs::copy_options::recursive);
}

// Its two options, a file and an address, one below the other where the connection page has its list.
bool importSourcePage(const platform::Bitmap& s) {
    return darkIn(s, 214, 156, 228, 170, 170) > 4 && darkIn(s, 214, 210, 228, 224, 170) > 4 && !light(at(s, 300, 209));
}
bool importDetailsPage(const platform::Bitmap& s) {
    return white(at(s, 500, 240)) && canGoOn(s) && !white(at(s, 500, 400));
}

// The symbols of the named points' categories (restaurant, cafe, hotel), as the device's styles name them.
const std::vector<std::string> kSymbols = {"restaurant.bmp", "cafe.bmp", "hotel.bmp"};
// Where the device's map, turned to a place chosen in the search, draws it: the middle of the map window's width,
// low in its perspective view.
constexpr wendarwindow::SPPlace kPlaceOnMap{300, 393};

/// The colour that a symbol's picture (a 24-bit bitmap, magenta where it is transparent) shows most, besides its
/// white and near-black outlines.
Rgb symbolInk(const fs::path& file) {
    const std::string bytes = slurp(file);
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return {-1000, -1000, -1000};
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
        return value;
    };
    const std::size_t pixels = word(10), width = word(18), height = word(22) & 0x7fffffff;
    if ((word(28) & 0xffff) != 24) return {-1000, -1000, -1000};
    const std::size_t stride = (width * 3 + 3) / 4 * 4;
    std::map<std::tuple<int, int, int>, int> counts;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t at = pixels + y * stride + x * 3;
            if (at + 2 >= bytes.size()) continue;
            const int b = std::uint8_t(bytes[at]), g = std::uint8_t(bytes[at + 1]), r = std::uint8_t(bytes[at + 2]);
            const bool outline = (r > 240 && g > 240 && b > 240) || (r < 60 && g < 60 && b < 60);
            if (!(r == 255 && g == 0 && b == 255) && !outline) ++counts[{r, g, b}];
        }
    if (counts.empty()) return {-1000, -1000, -1000};
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return {std::get<0>(most->first), std::get<1>(most->first), std::get<2>(most->first)};
}

/// The pixels of a box of the screen within a small distance of a colour.
int inkIn(const platform::Bitmap& s, const Rgb& ink, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const Rgb c = at(s, x, y);
            count += std::abs(c.r - ink.r) < 40 && std::abs(c.g - ink.g) < 40 && std::abs(c.b - ink.b) < 40;
        }
    return count;
}

constexpr int kImportPoints = 1000;
constexpr int kImportCategories = 12;
const std::vector<std::string> kNamed = {"Zamek Bursztynowy", "Ratusz Miejski", "Muzeum Regionalne"};

// The toolkit's own dialogs, the file dialog of the import's source page among them, speak the manager's language.
TEST_F(ManagerWindow, TheFileDialogSpeaksTheLanguageChosenOnTheStartPage) {
    offer();
    startManager();
    ASSERT_TRUE(waitFor("start_page", startPage));
    focusWizard();
    click(221, 257);  // the import, which stays chosen when the owner comes back
    // The start page in either language: its language buttons at the bottom, where no other page has any.
    const Shown languages = [](const platform::Bitmap& s) { return languageButtons(s); };
    // The dialog's title, with no caption given, is the toolkit's own word for opening a file.
    const auto browseTitled = [&](const std::string& language, const std::string& title) {
        click(kNextX, kButtonsY);
        ASSERT_TRUE(waitFor("import_source_" + language, importSourcePage));
        click(750, 190);  // ...
        const std::string shown = "timeout 20 xdotool search --sync --onlyvisible --name '^" + title + "$'";
        EXPECT_FALSE(testsupport::outputLines(shown).empty()) << "the file dialog is titled " << title;
        waitFor("file_dialog_" + language, [](const platform::Bitmap&) { return true; });
        key("Escape");
        ASSERT_TRUE(waitFor("import_source_" + language + "_again", importSourcePage));
        click(598, kButtonsY);  // Back
        ASSERT_TRUE(waitFor("start_page_" + language, languages));
    };
    browseTitled("polish", "Otwórz");
    if (HasFatalFailure()) return;
    click(762, 524);  // English
    browseTitled("english", "Open");
    if (HasFatalFailure()) return;
    click(675, 524);  // Polski: the toolkit's texts come back too
    browseTitled("polish_again", "Otwórz");
    if (HasFatalFailure()) return;
    closeManager();
}

// The owner reads a file, goes back to the start page and starts the import anew: the details page lists the
// file's categories again, and the manager goes on.
TEST_F(ManagerWindow, AnImportStartedAgainFromTheStartPageListsTheCategoriesAgain) {
    offer();
    const fs::path gpx = folder / "points.gpx";
    manager_test::writePointsGpx(gpx, 30, 3, kNamed, "http://127.0.0.1:9/p.jpg");
    startManager();
    ASSERT_TRUE(waitFor("start_page", startPage));
    focusWizard();
    click(221, 257);  // Import punktów użytkownika
    for (const std::string pass : {"first", "second"}) {
        key("Return");
        ASSERT_TRUE(waitFor("import_source_" + pass, importSourcePage));
        click(458, 190);
        key("ctrl+a");
        type(gpx.string());
        key("Return");
        ASSERT_TRUE(waitFor("import_details_" + pass, importDetailsPage)) << "the " << pass << " read lists its points";
        ASSERT_EQ(waitpid(managerPid, nullptr, WNOHANG), 0) << "the manager still runs";
        click(598, kButtonsY);  // Back, past the read, to the source page
        ASSERT_TRUE(waitFor("import_source_back_" + pass, importSourcePage));
        click(598, kButtonsY);  // and to the start page, the import still chosen
        ASSERT_TRUE(waitFor("start_page_" + pass, [](const platform::Bitmap& s) { return languageButtons(s); }));
    }
    closeManager();
}

// The owner reads one file, goes back from its list to the source page and reads another: the list is that of the
// second file, not the first one's kept from before.
TEST_F(ManagerWindow, GoingBackFromTheListAndReadingAnotherFileListsTheOtherFile) {
    offer();
    const fs::path oneCategory = folder / "one.gpx", threeCategories = folder / "three.gpx";
    manager_test::writePointsGpx(oneCategory, 4, 1, kNamed, "http://127.0.0.1:9/p.jpg");
    manager_test::writePointsGpx(threeCategories, 30, 3, kNamed, "http://127.0.0.1:9/p.jpg");
    // The category list's rows, 14 pixels apart under its first at 160: the third one's text.
    const auto thirdRow = [](const platform::Bitmap& s) { return darkIn(s, 238, 183, 420, 195); };
    startManager();
    ASSERT_TRUE(waitFor("start_page", startPage));
    focusWizard();
    click(221, 257);  // Import punktów użytkownika
    key("Return");
    ASSERT_TRUE(waitFor("import_source", importSourcePage));
    click(458, 190);
    type(oneCategory.string());
    key("Return");
    ASSERT_TRUE(waitFor("import_details_one", importDetailsPage));
    ASSERT_EQ(thirdRow(*readScreen()), 0) << "one file, one category";
    click(598, kButtonsY);  // Back, past the read, to the source page
    ASSERT_TRUE(waitFor("import_source_back", importSourcePage));
    click(458, 190);
    key("ctrl+a");
    type(threeCategories.string());
    key("Return");
    EXPECT_TRUE(waitFor("import_details_three", [&](const platform::Bitmap& s) {
        return importDetailsPage(s) && thirdRow(s) > 20;
    })) << "the second file's three categories are listed";
    closeManager();
}

// A favourite library shows as a button on the source page, with the index's picture at its left, cut to a square
// of 50 pixels: a picture smaller than that leaves the rest of the square to the button's face.
TEST_F(ManagerWindow, ALibrarysSmallPictureLeavesTheRestOfItsSquareToTheButton) {
    offer();
    auto red = platform::Bitmap::make(30, 30);
    ASSERT_TRUE(red);
    red->fill(platform::rgb(255, 0, 0));
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(platform::encodeJpeg(*red, 95, jpeg).isOk());
    testsupport::HttpServer server;
    server.answer("/img/red.jpg", 200, "image/jpeg", std::string(jpeg.begin(), jpeg.end()));
    server.answer("/lib/wendar.xml", 200, "text/xml",
                  "<wendar><metadata about=\"Biblioteka\" icon=\"" + server.url("/img/red.jpg") + "\"/></wendar>");
    writeUtf16(manager() / "settings.ini",
               "[Settings]\r\nTitle=Wendar Manager\r\nUpdateFile=update.xml\r\nLogger=1\r\n"
               "[ImportPOI]\r\nPOICategories=categories.txt\r\nDestination=Maps\\\r\n"
               "AudiosDestination=Sounds\\POI\\\r\nImagesDestination=Maps\\\r\nFavourites=1\r\n"
               "[Favourite0]\r\nURL=" +
                   server.url("/lib/") + "\r\n");
    startManager();
    ASSERT_TRUE(waitFor("start_page", startPage));
    focusWizard();
    click(221, 257);  // Import punktów użytkownika
    key("Return");
    const auto redIn = [](const platform::Bitmap& s, int left, int top, int right, int bottom) {
        return countIn(s, left, top, right, bottom, [](const Rgb& c) { return c.r > 200 && c.g < 60 && c.b < 60; });
    };
    ASSERT_TRUE(waitFor("import_source_library", [&](const platform::Bitmap& s) {
        return importSourcePage(s) && redIn(s, 0, 0, s.width(), s.height()) > 600;
    })) << "the source page with the library's button";
    const platform::BitmapRef shown = readScreen();
    ASSERT_TRUE(shown);
    // The picture's corner and extent on the screen.
    int left = shown->width(), top = shown->height(), right = 0, bottom = 0;
    for (int y = 0; y < shown->height(); ++y)
        for (int x = 0; x < shown->width(); ++x)
            if (redIn(*shown, x, y, x + 1, y + 1)) {
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
            }
    EXPECT_EQ(right - left, 30);
    EXPECT_EQ(bottom - top, 30);
    // Beside and below it, within the square, the button's face and no black.
    EXPECT_EQ(darkIn(*shown, right, top, left + 50, top + 50), 0) << "right of the picture";
    EXPECT_EQ(darkIn(*shown, left, bottom, right, top + 50), 0) << "below the picture";
    closeManager();
}

TEST_F(ManagerWindow, ImportsAGPXFileWithPicturesOntoTheDeviceWhoseSearchFindsThePoints) {
    offer();
    layOutInstalledDevice(kManagerFolder / "update", installed());
    testsupport::HttpServer server;
    server.answer("/img/p.jpg", 200, "image/jpeg", std::string("\xff\xd8\xff\xe0picture", 11));
    const fs::path gpx = folder / "points.gpx";
    const auto placed =
        manager_test::writePointsGpx(gpx, kImportPoints, kImportCategories, kNamed, server.url("/img/p.jpg"));
    startManager();

    ASSERT_TRUE(waitFor("start_page", startPage));
    focusWizard();
    click(221, 257);  // Import punktów użytkownika
    key("Return");
    ASSERT_TRUE(waitFor("import_source", importSourcePage)) << "the source page, a file on the computer chosen";
    click(458, 190);
    type(gpx.string());
    key("Return");
    ASSERT_TRUE(waitFor("import_details", importDetailsPage)) << "the file is read, its categories listed";
    // The details show the points of the chosen category below the categories, within the sheet as it stands.
    click(749, 280);  // Szczegóły
    EXPECT_TRUE(waitFor("import_details_points", [](const platform::Bitmap& s) {
        return importDetailsPage(s) && !white(at(s, 500, 199)) && white(at(s, 500, 230));
    })) << "the point list below the category list";
    // Every point of the first category has a picture: the first row ends in the mark of a photograph, its sky
    // and its hills.
    platform::BitmapRef points = readScreen();
    ASSERT_TRUE(points);
    const auto near = [](int r, int g, int b) {
        return [=](const Rgb& c) { return std::abs(c.r - r) < 12 && std::abs(c.g - g) < 12 && std::abs(c.b - b) < 12; };
    };
    EXPECT_GT(countIn(*points, 650, 203, 800, 237, near(96, 150, 214)), 40) << "the photograph's sky";
    EXPECT_GT(countIn(*points, 650, 203, 800, 237, near(70, 140, 60)), 40) << "its hills";
    EXPECT_EQ(countIn(*points, 650, 203, 800, 237, near(40, 44, 52)), 0) << "and no note: the points have no sound";
    EXPECT_EQ(wizardSize(), "640x480") << "the sheet keeps its size";
    click(749, 280);
    ASSERT_TRUE(waitFor("import_details_categories",
                        [](const platform::Bitmap& s) { return importDetailsPage(s) && white(at(s, 500, 199)); }));
    click(kNextX, kButtonsY);  // the details button has the focus, and with it Enter
    ASSERT_TRUE(waitFor("import_connection", connectionPage));
    // The device's own memory comes first in the list; the program lies on the card, the next entry.
    std::system("xdotool mousemove 356 210 click 5");
    ASSERT_TRUE(waitFor("import_card_chosen", connectionPage));
    key("Return");
    // The points are generated and installed; the wizard then opens anew on its start page.
    waitFor("import_generating", [](const platform::Bitmap& s) { return !connectionPage(s); });
    ASSERT_TRUE(waitFor("import_finished", startPage)) << "the import ends on the start page";
    EXPECT_TRUE(asked().empty()) << asked().front();
    const fs::path maps = installed() / "Maps";
    const std::string imported = slurp(maps / "gpx.kvdf");

    // A damaged file, and an address whose answer is cut off: each is refused with a message, and the
    // points on the device stay as they are.
    write(folder / "damaged.gpx",
          "<?xml version=\"1.0\"?>\n<gpx>\n<wpt lat=\"52.13\" lon=\"19.2\">\n<name>A\n</gpx>\n");
    server.raw("/cut.gpx", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 90000\r\n\r\n<gpx><wpt lat=");
    click(221, 257);
    key("Return");
    ASSERT_TRUE(waitFor("import_source_again", importSourcePage));
    click(458, 190);
    key("ctrl+a");
    type((folder / "damaged.gpx").string());
    key("Return");
    ASSERT_TRUE(waitFor("damaged_file", message()));
    EXPECT_EQ(asked().back(),
              "Nie wczytano żadnego punktu. Sprawdź plik lub adres.\nPlik jest uszkodzony w wierszu 5.");
    key("Return");
    ASSERT_TRUE(waitFor("damaged_file_answered", importSourcePage)) << "back on the source page";
    // The same file at an address, as the web serves it with its XML declaration and under GPX's own type, is
    // taken by the page and read as well.
    server.answer("/points.gpx", 200, "application/gpx+xml; charset=utf-8", slurp(gpx));
    click(221, 217);  // Adres internetowy
    click(480, 244);
    type(server.url("/points.gpx"));
    key("Return");
    ASSERT_TRUE(waitFor("address_read", importDetailsPage)) << asked().back();
    // This pass's connection page opens on the first storage, the device's own memory, and not on the card that
    // the first pass chose: its 32 MB are too little for an import.
    click(kNextX, kButtonsY);
    ASSERT_TRUE(waitFor("connection_again", connectionPage));
    key("Return");
    ASSERT_TRUE(waitFor("main_memory_chosen", message()));
    EXPECT_EQ(asked().back(), "Za mało wolnego miejsca. Potrzeba co najmniej 50.00 MB.");
    key("Return");
    ASSERT_TRUE(waitFor("main_memory_answered", connectionPage));
    click(kNextX - 86, kButtonsY);  // Back
    ASSERT_TRUE(waitFor("details_again", importDetailsPage));
    click(kNextX - 86, kButtonsY);  // Back
    ASSERT_TRUE(waitFor("address_back", importSourcePage));
    click(480, 244);
    key("ctrl+a");
    type(server.url("/cut.gpx"));
    key("Return");
    ASSERT_TRUE(waitFor("cut_download", message()));
    // The page tries the address before it goes on: a cut answer is no source.
    EXPECT_EQ(asked().back(), "Nieprawidłowe źródło!");
    key("Return");
    ASSERT_TRUE(waitFor("cut_download_answered", [this](const platform::Bitmap& s) {
        return importSourcePage(s) && windowsOf(managerPid).size() == 1;
    }));
    key("Escape");
    ASSERT_TRUE(waitFor("cancelled", startPage));
    closeManager();
    EXPECT_EQ(slurp(maps / "gpx.kvdf"), imported) << "the imported points are kept";

    ASSERT_TRUE(fs::exists(maps / "gpx.kvdf"));
    EXPECT_TRUE(fs::exists(maps / "gpx.qsi"));
    EXPECT_EQ(slurp(maps / "gpx.mfs").substr(0, 4), "MFS1") << "the pictures are on the device";
    for (std::size_t i = 0; i < kNamed.size(); ++i) {
        const auto out = mapquerytest::mapquery(maps.string(), {"poi", kNamed[i]});
        ASSERT_EQ(out.status, 0) << out.output;
        const auto found = mapquerytest::results(out.output);
        ASSERT_EQ(found.size(), 1u) << out.output;
        EXPECT_LT(mapbuildtest::metresApart(found[0].at, placed[i]), 3.0) << kNamed[i];
    }

    // The device program on the device finds each of them on its own search page by its name alone, and its map
    // then shows the place with the symbol of the point's category among the other imported points.
    for (std::size_t i = 0; i < kNamed.size(); ++i) {
        const std::string shot = "device_" + std::to_string(i);
        startDeviceProgram(shot);
        if (HasFatalFailure()) return;
        wendarwindow::tapAt(wendarwindow::kStartNavigate);
        ASSERT_TRUE(waitFor(shot + "_destinations", wendarwindow::destinationMenu));
        wendarwindow::tapAt(wendarwindow::kDestinationPOI);
        ASSERT_TRUE(waitFor(shot + "_poi_search", wendarwindow::searchForm));
        EXPECT_EQ(searchByName(kNamed[i], shot + "_search"), 1) << kNamed[i] << " is found, once";
        wendarwindow::tapAt(wendarwindow::kToolbarRight);  // Choose: without a fix the map shows the place
        const Rgb ink = symbolInk(installed() / "Styles" / "Symbols" / kSymbols[i]);
        int inked = 0;
        EXPECT_TRUE(waitFor(shot + "_map",
                            [&](const platform::Bitmap& s) {
                                inked = inkIn(s, ink, kPlaceOnMap.x - 20, kPlaceOnMap.y - 20, kPlaceOnMap.x + 20,
                                              kPlaceOnMap.y + 20);
                                return !wendarwindow::resultList(s) && inked > 30;
                            }))
            << kNamed[i] << ": its symbol where the map shows the place, " << inked << " pixels of its colour";
        stopDeviceProgram();
    }
}

// Points imported onto a device with the map of Liechtenstein stand on its map with their category's symbol, as the
// map's own points of interest do: the device program, turned to a point found by its name, draws the symbol there.
TEST_F(ManagerWindow, PointsImportedBesideLiechtensteinAreDrawnOnTheDevicesMapWithTheirCategorysSymbol) {
    const auto pbf = testsupport::realDataFile("liechtenstein.osm.pbf");
    if (!pbf) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
    offer();
    fs::copy(kManagerFolder / "update" / "Wendar", installed(), fs::copy_options::recursive);
    const auto built = mapbuildtest::mapbuild(*pbf, installed() / "Maps");
    ASSERT_EQ(built.status, 0) << built.output;
    write(installed() / "wendar.ini", "[Wendar]\nVersion=2.1\n\n[KVDF]\nliechtenstein=Maps\n");
    // Three points north of Vaduz's centre, away from the map's own points of those categories: a restaurant, a
    // cafe and a hotel.
    const fs::path gpx = folder / "vaduz.gpx";
    const struct {
        const char* name;
        double lat, lon;
        int category;
        const char* symbol;
    } points[] = {{"Gasthaus Wiese", 47.1450, 9.5180, 1, "restaurant.bmp"},
                  {"Kaffee am Hang", 47.1462, 9.5210, 2, "cafe.bmp"},
                  {"Hotel Rheinblick", 47.1475, 9.5165, 3, "hotel.bmp"}};
    {
        std::ofstream out(gpx);
        out.precision(9);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" xmlns:fgpx=\"urn:wendar\">\n";
        for (const auto& point : points)
            out << "<wpt lat=\"" << point.lat << "\" lon=\"" << point.lon << "\"><name>" << point.name
                << "</name><extensions><fgpx:wpt-ext><fgpx:wendar kategoriaId=\"" << point.category
                << "\"/></fgpx:wpt-ext></extensions></wpt>\n";
        out << "</gpx>\n";
    }
    using namespace wendarwindow;
    // The device program on the device, its map turned to a point found by name on its own search page.
    const auto deviceMap = [&](const std::string& shot, const char* name) -> platform::BitmapRef {
        startDeviceProgram(shot);
        if (HasFatalFailure()) return nullptr;
        tapAt(kStartNavigate);
        if (!waitFor(shot + "_destinations", destinationMenu)) return nullptr;
        tapAt(kDestinationPOI);
        if (!waitFor(shot + "_poi_search", searchForm)) return nullptr;
        const int rows = searchByName(name, shot + "_search");
        platform::BitmapRef map;
        if (rows > 0) {
            tapAt(kToolbarRight);  // Choose: without a fix the map shows the place
            // The map stands once two looks a second apart are the same.
            waitFor(shot + "_map", [&](const platform::Bitmap& s) {
                const bool steady = !resultList(s) && map && changedIn(*map, s, 0, 48, 600, 480) == 0;
                map = readScreen();
                if (!steady) std::this_thread::sleep_for(std::chrono::milliseconds(900));
                return steady;
            });
        }
        stopDeviceProgram();
        return rows > 0 ? map : nullptr;
    };

    ASSERT_NO_FATAL_FAILURE(importOntoTheCard(gpx));
    // The import's end is told on its page, under the full bar, for a few seconds before the wizard opens anew.
    EXPECT_TRUE(waitFor("import_summary", [](const platform::Bitmap& s) {
        const Rgb bar = at(s, 795, 524);
        return !connectionPage(s) && bar.b > 150 && bar.r < 100 && darkIn(s, 202, 493, 600, 508) > 30;
    })) << "the status line over the full bar";
    ASSERT_TRUE(waitFor("import_finished", startPage)) << "the import ends on the start page";
    EXPECT_TRUE(asked().empty()) << asked().front();
    closeManager();
    const fs::path maps = installed() / "Maps";
    ASSERT_TRUE(fs::exists(maps / "gpx.kvdf"));

    for (std::size_t i = 0; i < std::size(points); ++i) {
        const std::string shot = "liechtenstein_" + std::to_string(i);
        const platform::BitmapRef with = deviceMap(shot, points[i].name);
        ASSERT_TRUE(with) << points[i].name << " is found on the device";
        const Rgb ink = symbolInk(installed() / "Styles" / "Symbols" / points[i].symbol);
        const int inked =
            inkIn(*with, ink, kPlaceOnMap.x - 20, kPlaceOnMap.y - 20, kPlaceOnMap.x + 20, kPlaceOnMap.y + 20);
        EXPECT_GT(inked, 30) << points[i].name << ": its symbol where the map shows the place, " << inked
                             << " pixels of its colour";
    }
}

// A point whose file gives its telephone number is listed with it on the device's search page: the row of a point
// with a number reaches far further to the right than the row of a point of a name as long without one.
TEST_F(ManagerWindow, AnImportedPointsTelephoneNumberStandsInItsRowOfTheDevicesSearchResults) {
    const auto pbf = testsupport::realDataFile("liechtenstein.osm.pbf");
    if (!pbf) GTEST_SKIP() << "WENDAR_TEST_DATA is not set or lacks liechtenstein.osm.pbf";
    offer();
    fs::copy(kManagerFolder / "update" / "Wendar", installed(), fs::copy_options::recursive);
    const auto built = mapbuildtest::mapbuild(*pbf, installed() / "Maps");
    ASSERT_EQ(built.status, 0) << built.output;
    write(installed() / "wendar.ini", "[Wendar]\nVersion=2.1\n\n[KVDF]\nliechtenstein=Maps\n");
    const fs::path gpx = folder / "phones.gpx";
    write(gpx,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" xmlns:fgpx=\"urn:wendar\">\n"
          "<wpt lat=\"47.1450\" lon=\"9.5180\"><name>Gasthaus Wiese</name><extensions><fgpx:wpt-ext>"
          "<fgpx:tel>0423 232 11 22</fgpx:tel><fgpx:wendar kategoriaId=\"1\"/></fgpx:wpt-ext></extensions></wpt>\n"
          "<wpt lat=\"47.1475\" lon=\"9.5165\"><name>Gasthaus Weide</name><extensions><fgpx:wpt-ext>"
          "<fgpx:wendar kategoriaId=\"1\"/></fgpx:wpt-ext></extensions></wpt>\n</gpx>\n");

    ASSERT_NO_FATAL_FAILURE(importOntoTheCard(gpx));
    waitFor("import_generating", [](const platform::Bitmap& s) { return !connectionPage(s); });
    ASSERT_TRUE(waitFor("import_finished", startPage)) << "the import ends on the start page";
    EXPECT_TRUE(asked().empty()) << asked().front();
    closeManager();

    using namespace wendarwindow;
    // How far the text of the first result row reaches: its white letters on the chosen row's blue.
    const auto rowEnd = [](const platform::Bitmap& s) {
        int end = 0;
        for (int y = resultRowY(0) + 4; y < resultRowY(0) + 26; ++y)
            for (int x = 18; x < 725; ++x)
                if (const Rgb c = at(s, x, y); c.r > 200 && c.g > 200 && c.b > 200) end = std::max(end, x);
        return end;
    };
    std::map<std::string, int> ends;
    for (const char* name : {"Gasthaus Wiese", "Gasthaus Weide"}) {
        const std::string shot = std::string("found_") + (name[10] == 'i' ? "wiese" : "weide");
        startDeviceProgram(shot);
        if (HasFatalFailure()) return;
        tapAt(kStartNavigate);
        ASSERT_TRUE(waitFor(shot + "_destinations", destinationMenu));
        tapAt(kDestinationPOI);
        ASSERT_TRUE(waitFor(shot + "_poi_search", searchForm));
        EXPECT_EQ(searchByName(name, shot + "_search"), 1) << name << " is found, once";
        const platform::BitmapRef found = readScreen();
        ASSERT_TRUE(found);
        ends[name] = rowEnd(*found);
        stopDeviceProgram();
    }
    EXPECT_GT(ends["Gasthaus Weide"], 100) << "the name in the row of the point without a number";
    EXPECT_GT(ends["Gasthaus Wiese"], ends["Gasthaus Weide"] + 80)
        << "\" (tel. 0423 232 11 22)\" after the name of the point with a number";
}

// The categories of the points read are named in the wizard's language: the English sheet lists the viewpoints
// under their English name, much shorter than the Polish one, where the count's word changes by a letter only.
TEST_F(ManagerWindow, TheEnglishWizardNamesTheCategoriesOfThePointsReadInEnglish) {
    offer();
    const fs::path gpx = folder / "viewpoint.gpx";
    write(gpx,
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" xmlns:fgpx=\"urn:wendar\">\n"
          "<wpt lat=\"47.1290\" lon=\"9.5260\"><name>Aussicht</name><extensions><fgpx:wpt-ext>"
          "<fgpx:wendar kategoriaId=\"11\"/></fgpx:wpt-ext></extensions></wpt>\n</gpx>\n");
    // How far the first row's text reaches: white letters on the chosen row's blue.
    const auto rowEnd = [](const platform::Bitmap& s) {
        int end = 0;
        for (int y = 155; y < 167; ++y)
            for (int x = 238; x < 788; ++x)
                if (const Rgb c = at(s, x, y); c.r > 200 && c.g > 200 && c.b > 200) end = std::max(end, x);
        return end;
    };
    startManager();
    ASSERT_TRUE(waitFor("start_page", startPage));
    focusWizard();
    std::map<std::string, int> ends;
    for (const std::string language : {"polish", "english"}) {
        if (language == "english") {
            click(762, 524);  // English
            ASSERT_TRUE(waitFor("start_page_english", languageButtons));
        }
        click(221, 257);  // the import
        click(kNextX, kButtonsY);
        ASSERT_TRUE(waitFor("import_source_" + language, importSourcePage));
        click(458, 190);
        key("ctrl+a");
        type(gpx.string());
        key("Return");
        int end = 0;
        ASSERT_TRUE(waitFor("import_details_" + language, [&](const platform::Bitmap& s) {
            end = rowEnd(s);
            return importDetailsPage(s) && end > 0;
        }));
        ends[language] = end;
        click(598, kButtonsY);  // Back, past the read, to the source page
        ASSERT_TRUE(waitFor("import_source_back_" + language, importSourcePage));
        click(598, kButtonsY);  // and to the start page
        ASSERT_TRUE(waitFor("start_page_" + language, languageButtons));
    }
    EXPECT_LT(ends["english"], ends["polish"] - 20)
        << "\"Viewpoint (POI) (points: 1)\" against \"Punkt widokowy (POI) (punktów: 1)\"";
    closeManager();
}

}  // namespace
