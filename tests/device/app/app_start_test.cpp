// The device program's start and end: the order of its steps, the message of each refused start, the manager
// settings copy and the end that writes the settings back.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app_device.h"
#include "base/file_path.h"
#include "config/flavour.h"
#include "config/kernel_config.h"
#include "config/settings_loader.h"
#include "device/app/base_configuration.h"
#include "device/app/main_frame.h"
#include "device/app/qv_app.h"
#include "device/ui/page_view.h"
#include "device/ui/skin_manager.h"
#include "kernel/kernel.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"

namespace {

using device::CQVApp;

// Runs whole starts and ends of CQVApp over a device folder prepared by each test, and compares
// what came out: messages, trace steps, first page, exit code and ini files. The hooks set in
// SetUp append to shown and steps while runOnce drives InitInstance, the message loop and
// ExitInstance, and the tests read those lists afterwards. The device has to exist before a start,
// since it supplies the files and the free memory. The kernel and its load result outlive a
// CQVApp, so they are dropped between starts that must not influence one another.
struct Shown {
    std::string text, caption;
    std::uint32_t type;
};

// The hooks capture this fixture, so a test may change graphics or clear the lists at any time
// between two starts and the next start sees it.
class AppStart : public ::testing::Test {
protected:
    void SetUp() override {
        base::setApplicationPath(u"\\Wendar\\Wendar.exe");
        platform::setMessageBoxHandler(
            [this](const std::u16string& text, const std::u16string& caption, std::uint32_t type) {
                // Kept as UTF-8, so the expected texts can be plain narrow literals.
                shown.push_back({platform::toUtf8(text), platform::toUtf8(caption), type});
                // The answer comes at once, so no start waits for a user; a question counts as
                // answered with yes.
                return platform::IDYES;
            });
        // The member is read when the loader is called, not here, which lets a test switch the
        // graphics off after SetUp.
        CQVApp::setGraphicsLoader([this](bool) { return graphics; });
        CQVApp::setTraceHook([this](std::string_view step) { steps.emplace_back(step); });
    }
    void TearDown() override {
        // These hooks hold the fixture's address and are emptied before it is destroyed.
        CQVApp::setTraceHook({});
        CQVApp::setGraphicsLoader({});
        platform::setMessageBoxHandler({});
        // A test body may have set this hook with a reference to its own local list, which is gone
        // by now, so it is emptied before the kernel is deleted.
        kernel::setKernelTraceHook({});
        kernel::CPKernel::deleteInstance();
        kernel::CPKernelConfig::forgetLoadResult();
        // Handles messages still queued by the ended program, so the next test does not receive
        // them.
        platform::MessageLoop::current().pump();
    }
    /// Starts, and ends again, a program on the device; answers whether the start went through. `whileRunning`
    /// looks at the program between its start and its end.
    bool runOnce(const std::u16string& commandLine = u"", const std::function<void(CQVApp&)>& whileRunning = {}) {
        // The program lives as long as this call, so whileRunning must not keep pointers taken
        // from it.
        CQVApp app;
        const bool started = app.InitInstance(commandLine);
        // What the start posted to the loop is handled before the first page is read.
        platform::MessageLoop::current().pump();
        if (started) {
            const device::CPPageStackEntry* entry = app.getView()->getCurrentEntry();
            // Set after a successful start alone: a refused one leaves the name from an earlier
            // run in place.
            firstPage = entry ? platform::toUtf8(entry->page->getSkinName().getTextPtr()) : "";
            if (whileRunning) whileRunning(app);
        }
        // Runs after a refused start too, which is why "exit" can be expected right behind the
        // refusing step.
        exitCode = app.ExitInstance();
        return started;
    }
    /// Every message shown, for failure reports.
    std::string said() const {
        std::string all;
        for (const Shown& s : shown) all += "[" + s.caption + "] " + s.text + "\n";
        for (const std::string& step : steps) all += step + ", ";
        return all;
    }
    /// The step run after the first of that name; empty when none.
    std::string after(const std::string& step) const {
        // Stops one short of the end, written as i + 1 so that an empty list does not wrap the
        // unsigned size. With the steps "graphics", "exit", asking for "graphics" gives "exit" and
        // asking for "exit" gives an empty text.
        for (std::size_t i = 0; i + 1 < steps.size(); ++i)
            if (steps[i] == step) return steps[i + 1];
        return {};
    }
    static std::string withoutApplicationFolder() {
        std::string settings = apptest::kKernelSettings;
        const std::string line = "ApplicationDir=%APP%\\\n";
        // The line must be in the settings exactly as spelled: if find fails, erase throws and the
        // test fails instead of running with the folder still set.
        settings.erase(settings.find(line), line.size());
        return settings;
    }

    bool graphics = true;
    std::vector<Shown> shown;
    std::vector<std::string> steps;
    std::string firstPage;
    // Starts at a value other than the expected 0, so a test that never reached ExitInstance
    // cannot pass by chance.
    int exitCode = -1;
    kernel::ScopedFlavour deviceFlavour{kernel::FlavourKind::device};
};

TEST_F(AppStart, BringsTheProgramUpWithItsSettingsAndShowsTheStartPage) {
    apptest::AppDevice device;
    // The stored language and the disclaimer setting let the start go straight to "Startup"; the
    // volume is a value to find again in the program and in the file.
    device.write("user.ini", "[Wendar\\BaseConfiguration]\nLanguage=polski\nDoNotShowDisclaimer=1\nSoundVolume=4\n");
    std::vector<std::string> kernelSteps;
    kernel::setKernelTraceHook([&](std::string_view step) { kernelSteps.emplace_back(step); });
    // An ASSERT inside this lambda leaves the lambda alone, so runOnce still ends the program
    // properly.
    ASSERT_TRUE(runOnce(u"", [&](CQVApp& app) {
        EXPECT_EQ(app.getLocale(), device::kLocalePolish);
        ASSERT_NE(app.getBaseConfiguration(), nullptr);
        EXPECT_EQ(app.getBaseConfiguration()->soundVolume, 4u) << "the user's settings are read";
        EXPECT_EQ(app.getBaseConfiguration()->doNotShowDisclaimer, 1u);
        EXPECT_NE(device::currentSkin(), nullptr) << "the skins are loaded";
        EXPECT_NE(kernel::CPKernel::getInstance()->getConfig().getApplicationDir(), nullptr)
            << "the kernel's configuration is loaded";
        ASSERT_NE(app.getMainFrame(), nullptr);
        EXPECT_TRUE(app.getMainFrame()->isCreated());
        EXPECT_EQ(app.getSplash(), nullptr) << "the splash is gone once the program is up";
        EXPECT_EQ(app.getWaitCursorDepth(), 0);
        // Over an empty map folder no document stays open.
        EXPECT_EQ(app.getDocument(), nullptr);
    })) << said();
    EXPECT_EQ(firstPage, "Startup");
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(kernelSteps.empty()) << "opening the first document starts the kernel";
    // The settings were read and are written back at the end, the graphics setting with its default.
    EXPECT_NE(device.read("user.ini").find("SoundVolume=4"), std::string::npos);
    // The file written above has no such entry, so finding it proves that the end wrote the
    // settings.
    EXPECT_NE(device.read("user.ini").find("ForceSoftwareRendering=0"), std::string::npos);
    EXPECT_EQ(device::CPSkinManager::getInstance(), nullptr) << "the end releases the skins";
}

TEST_F(AppStart, WithoutAStoredLanguageTheFirstRunStepsComeFirst) {
    apptest::AppDevice device;
    ASSERT_TRUE(runOnce()) << said();
    EXPECT_EQ(firstPage, "MenuNavigationOptions");
}

TEST_F(AppStart, EveryRefusedStartSaysWhyAndStopsThere) {
    struct Case {
        const char* what;
        // In bytes. The refused 6999999 divided by 1048576 is 6.676, which the message shows as
        // 6.68 MB.
        std::uint64_t freeMemory;
        std::string rootIni;
        bool graphics;
        // The step that refuses; the trace must go from it directly to "exit".
        std::string lastStep;
        Shown message;
    };
    const Case cases[] = {
        {"no OpenGL ES",
         16u << 20,
         apptest::kKernelSettings,
         false,
         "graphics",
         {"Error loading graphic engine (OpenGL ES)!", "error", 0}},
        {"no kernel configuration",
         16u << 20,
         "",
         true,
         "kernel configuration",
         {"Error loading kernel configuration!", "WENDAR", 0x10}},
        {"too little memory",
         6999999,
         apptest::kKernelSettings,
         true,
         "free memory",
         {"too_low_memory_to_start_wendar.\r\nWolna pami\xC4\x99\xC4\x87: 6.68 MB", "WENDAR", 0x30}},
        {"no application folder",
         16u << 20,
         withoutApplicationFolder(),
         true,
         "installation",
         {"WENDAR (Wendar 2.1)\n not installed properly", "WENDAR", 0x10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new device for each case, made before the start that reads its memory and root
        // settings.
        apptest::AppDevice device(c.freeMemory, c.rootIni);
        graphics = c.graphics;
        // The hooks only append, so leftovers of the previous case would satisfy after() or the
        // message checks.
        shown.clear();
        steps.clear();
        EXPECT_FALSE(runOnce());
        // The kernel may say first what it misses; the program's own message ends the start.
        ASSERT_FALSE(shown.empty()) << said();
        EXPECT_EQ(shown.back().text, c.message.text);
        EXPECT_EQ(shown.back().caption, c.message.caption);
        EXPECT_EQ(shown.back().type, c.message.type);
        EXPECT_EQ(after(c.lastStep), "exit") << "nothing runs after the refusing step";
        // TearDown runs once, after the last case, so the loop itself drops the kernel and the
        // remembered load result; otherwise a case could start with the configuration of the one
        // before.
        kernel::CPKernel::deleteInstance();
        kernel::CPKernelConfig::forgetLoadResult();
    }
}

TEST_F(AppStart, ExactlyTheMinimumOfFreeMemoryIsEnough) {
    apptest::AppDevice device(device::kMinimumFreeMemory);
    EXPECT_TRUE(runOnce()) << said();
    // Other messages may appear; what must be missing is the word that begins the free memory line
    // of the refusal.
    for (const Shown& s : shown) EXPECT_EQ(s.text.find("Wolna"), std::string::npos) << s.text;
}

TEST_F(AppStart, MinusDCopiesTheProgramSettingsForTheManagerAndEnds) {
    apptest::AppDevice device;
    device.write("wendar.ini", "[Wendar]\nValue=1\n");
    // InitInstance answers false although nothing failed, and the exit code 0 tells this end from
    // an error.
    EXPECT_FALSE(runOnce(u"-d"));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(device.read("manager.ini"), "[Wendar]\nValue=1\n");
    EXPECT_EQ(after("manager settings"), "exit") << "no window, no skins";

    steps.clear();
    // With the first copy removed, a file found after the second start could come only from that
    // start.
    std::filesystem::remove(device.program() / "manager.ini");
    EXPECT_TRUE(runOnce(u"-d now")) << "only the whole command line -d is the copy";
    EXPECT_FALSE(std::filesystem::exists(device.program() / "manager.ini"));
}

TEST_F(AppStart, ASecondStartWhileTheFirstRunsEndsAtOnce) {
    apptest::AppDevice device;
    CQVApp first;
    ASSERT_TRUE(first.InitInstance(u""));
    {
        // The inner block destroys the second program while the first is still running.
        CQVApp second;
        EXPECT_FALSE(second.InitInstance(u""));
        EXPECT_EQ(second.getExitCode(), 0);
        EXPECT_EQ(second.getMainFrame(), nullptr);
    }
    // Ended by hand, because this test needs two programs at once and cannot use runOnce.
    first.ExitInstance();
}

}  // namespace
