// The main of every test program. Before the first test, the program is given a home of its own, made fresh and
// removed at the end: its configuration folder (where the settings store lives) and a sound set-up whose default
// output is silent. Named objects, kept in the runtime folder when no device is set, live beside the program in the
// build: the processes of one program that ctest runs at once share them (some tests take turns through them), and
// no other program meets them. No test then reads or writes the user's settings or plays on the machine's sound
// card, and no device is taken from the user's environment: a test that needs one sets it. The programs that a
// test starts are given the same leak suppressions for the system libraries' caches as the test program has.
// Windows and message boxes go to the toolkit's offscreen screen, also when the program is run by hand from a
// desktop: a box would otherwise wait for a click that never comes. A test that drives a program on a screen
// starts its own X server and names the toolkit's platform for that program; one who wants to watch a test
// program itself names the platform in its environment, which is kept.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

// The suppressions kept in every test program (tests/support); weak, so that a program without them still links.
extern "C" const char* __lsan_default_suppressions() __attribute__((weak));

namespace {

/// Hands the test program's own leak suppressions to the programs it starts, beside any options already set.
void passLeakSuppressions(const std::filesystem::path& home) {
    if (!__lsan_default_suppressions) return;
    const auto file = home / "lsan.supp";
    std::ofstream(file) << __lsan_default_suppressions();
    std::string options = "suppressions=" + file.string();
    if (const char* set = getenv("LSAN_OPTIONS"); set && *set) options = std::string(set) + ":" + options;
    setenv("LSAN_OPTIONS", options.c_str(), 1);
}

class OwnHome {
public:
    OwnHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "wendar-test-home-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        home_ = pattern;
        const auto config = home_ / "config";
        std::error_code ec;
        const auto runtime = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "test-runtime";
        std::filesystem::create_directories(config);
        std::filesystem::create_directories(runtime, ec);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, ec);
        std::ofstream(home_ / ".asoundrc") << "pcm.!default { type null }\n";
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        unsetenv("WENDAR_REGISTRY");
        unsetenv("WENDAR_DEVICE");
        passLeakSuppressions(home_);
    }
    ~OwnHome() {
        std::error_code ignored;
        if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
    }
    OwnHome(const OwnHome&) = delete;
    OwnHome& operator=(const OwnHome&) = delete;

private:
    std::filesystem::path home_;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const OwnHome home;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
