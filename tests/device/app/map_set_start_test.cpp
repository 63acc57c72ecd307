// The device program's start on a device with more than one map set, and with its data files set to be read into
// memory at start: the driver's choice of set, kept for the next start, the fallback to the usable set when the
// other is damaged, and the files that the preload keeps mapped.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app_device.h"
#include "base/file_path.h"
#include "base/text/code_page.h"
#include "config/flavour.h"
#include "config/kernel_config.h"
#include "config/translation.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "device/app/data_set_chooser.h"
#include "device/app/qv_app.h"
#include "device/services/memory_management.h"
#include "kernel/kernel.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"
#include "routing/calculator/route_calculator.h"
#include "support/test_data.h"
#include "system/mapbuild/map_build_run.h"

namespace {

namespace fs = std::filesystem;

// Starts the whole device program in the test process, once or several times per test. The sample
// town is built once for the suite, and each test copies it as one or more map sets into the
// folder of its own device. The program's message boxes are answered from a queue and their texts
// recorded, so a test can check both what was asked and which data files ended up attached.
class MapSetStart : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        town_ = new testsupport::TempFolder();
        // Building the map is shared by all tests of the suite, which only copy from this folder
        // and damage their copies.
        const auto built = mapbuildtest::buildSampleTown(*town_ / "town.osm", *town_ / "maps");
        ASSERT_EQ(built.status, 0) << built.output;
    }
    static void TearDownTestSuite() {
        delete town_;
        town_ = nullptr;
    }
    void SetUp() override {
        kernel::initProgram(kernel::FlavourKind::device);
        base::setApplicationPath(u"\\Wendar\\Wendar.exe");
        // The tests look for Polish message texts, so the language files must lie where
        // LanguagePath in start() points.
        fs::copy(WENDAR_BUILT_LANGUAGES, device.program() / "Languages", fs::copy_options::recursive);
        // Records each message box and takes the next queued answer. With the queue empty the
        // answer is yes, so a test that queues nothing accepts the first set offered.
        platform::setMessageBoxHandler([this](const std::u16string& text, const std::u16string&, std::uint32_t) {
            asked.push_back(platform::toUtf8(text));
            if (answers.empty()) return static_cast<int>(platform::IDYES);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        // Replaces the loading of the graphics by a function that just reports success.
        device::CQVApp::setGraphicsLoader([](bool) { return true; });
    }
    void TearDown() override {
        device::CQVApp::setGraphicsLoader({});
        // The handler captures this fixture, so it must not stay installed after the test.
        platform::setMessageBoxHandler({});
        base::setCodePageFlavour(base::CodePageFlavour{});
    }
    /// The built set copied into the map folder's sub-folder `name` ("D1"), or into the map folder itself.
    fs::path putSet(const std::string& name = {}) const {
        const fs::path target = name.empty() ? device.program() / "Maps" : device.program() / "Maps" / name;
        fs::copy(*town_ / "maps", target, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return target;
    }
    /// The town built as a map too large for one data file: two sets, which the builder writes into D1 and D2.
    void putSplitMap() const {
        // The split build is kept in the suite's folder, so a later test that needs it copies it
        // without running the builder again.
        const fs::path sets = *town_ / "sets";
        if (!fs::exists(sets)) {
            // The variable lowers the number of objects for one set to 500, so that even the small
            // town is split. The check on the reported count makes sure that it really came out as
            // two sets.
            const auto built =
                mapbuildtest::run("WENDAR_MAPBUILD_SET_OBJECTS=500 " + std::string(MAPBUILD_PROGRAM) + " " +
                                  testsupport::shellQuoted(*town_ / "town.osm") + " " + testsupport::shellQuoted(sets));
            ASSERT_EQ(built.status, 0) << built.output;
            ASSERT_EQ(mapbuildtest::reported(built.output, "map sets"), 2) << built.output;
        }
        fs::copy(sets, device.program() / "Maps", fs::copy_options::recursive);
    }
    static fs::path dataFileIn(const fs::path& folder) {
        // Returns the first data file met, in no defined order, so the folder should hold just
        // one. Without a data file the path is empty.
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".kvdf") return entry.path();
        return {};
    }
    /// Starts the program with these machine settings beside the kernel's, looks at it, and ends it again.
    bool start(const std::string& machineSettings, const std::function<void(device::CQVApp&)>& whileRunning) {
        // Written anew at each start. The extra settings follow the [Wendar] section, so they have
        // to bring a section header of their own if they belong elsewhere.
        device.write("root.ini", std::string(apptest::kKernelSettings) + "[Wendar]\nLanguagePath=%APP%\\Languages\n" +
                                     machineSettings);
        // Written only if it is not there yet: the program stores the chosen set in this file, and
        // a second start in the same test must find it.
        if (!fs::exists(device.program() / "user.ini"))
            device.write("user.ini", "[Wendar\\BaseConfiguration]\nLanguage=polski\nDoNotShowDisclaimer=1\n");
        bool started = false;
        {
            // The inner block destroys the application object before the shared data it worked
            // with is released below.
            device::CQVApp app;
            started = app.InitInstance(u"");
            // Handles the messages posted during the start before the test looks at the program.
            pump();
            // The callback is skipped when the start fails, so its checks count only if the caller
            // also checks the returned value. An ASSERT that fails in the callback leaves just the
            // callback, and the program is still ended properly.
            if (started && whileRunning) whileRunning(app);
            app.ExitInstance();
        }
        // The route calculator, road graph, translations and kernel outlive the application
        // object. They are dropped here so that the next start in this process loads its files
        // again, as a fresh program would.
        routing::releaseRouteCalculator();
        data::releaseRoadGraph();
        kernel::clearTranslations();
        kernel::CPKernel::deleteInstance();
        kernel::CPKernelConfig::forgetLoadResult();
        pump();
        return started;
    }
    static void pump() {
        platform::Message m;
        // The limit of 3000 messages ends the loop even if handling a message keeps posting
        // another one.
        for (int i = 0; i < 3000 && platform::MessageLoop::current().peekMessage(m, true); ++i)
            platform::MessageLoop::current().dispatchMessage(m);
    }
    /// The folders (host paths) of the data files attached, with their file indexes.
    static std::vector<std::pair<int, fs::path>> attached() {
        std::vector<std::pair<int, fs::path>> out;
        data::CPObjectCache* manager = data::objectCache();
        // Without an object cache no data file is attached, and the list is empty.
        if (!manager) return out;
        const auto& caches = manager->getCaches();
        for (std::uint32_t i = 0; i < caches.getSize(); ++i) {
            // An empty slot gives -1 and is passed over, as is any index outside 0 to 239. A file
            // whose path has no host counterpart is left out too, so the size of the result counts
            // the files that could be located.
            const int index = caches[i] ? caches[i]->getFileIndex() : -1;
            const data::CPKVDFCache* file =
                index >= 0 && index < 240 ? data::CPKVDFCache::fromFileIndex(index) : nullptr;
            fs::path host;
            if (file && file->getFilePath() && platform::paths().toHost(file->getFilePath(), host) == 0)
                out.emplace_back(index, host.parent_path());
        }
        return out;
    }

    static testsupport::TempFolder* town_;
    apptest::AppDevice device;
    /// The questions about map sets among the messages.
    std::vector<std::string> setQuestions() const {
        std::vector<std::string> out;
        // The Polish word for a set tells these questions from other messages, such as those about
        // damage.
        for (const std::string& text : asked)
            if (text.find("zestaw") != std::string::npos) out.push_back(text);
        return out;
    }
    // Grows over all starts of a test, so it is cleared before a start whose messages are checked
    // on their own.
    std::vector<std::string> asked;
    std::deque<int> answers;
    kernel::ScopedFlavour deviceFlavour{kernel::FlavourKind::device};
};

testsupport::TempFolder* MapSetStart::town_ = nullptr;

TEST_F(MapSetStart, TheDriverChoosesOneOfTwoSetsAndTheNextStartKeepsIt) {
    const fs::path first = putSet("D1");
    const fs::path second = putSet("D2");
    // The no turns D1 down, which leaves D2 as the only other set, so no second question is
    // needed.
    answers = {static_cast<int>(platform::IDNO)};  // not the first set offered
    ASSERT_TRUE(start("", [&](device::CQVApp& app) {
        ASSERT_NE(app.getDocument(), nullptr) << "the chosen set opens";
        const auto files = attached();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(fs::equivalent(files[0].second, second)) << files[0].second;
    }));
    const std::vector<std::string> questions = setQuestions();
    ASSERT_EQ(questions.size(), 1u) << "one question decides between two sets";
    EXPECT_NE(questions[0].find("D1 (town)"), std::string::npos) << questions[0];
    EXPECT_NE(questions[0].find("2"), std::string::npos) << "the driver hears how many sets there are";
    EXPECT_NE(device.read("user.ini").find("Chosen=D2"), std::string::npos) << device.read("user.ini");

    asked.clear();
    // The answer queue is used up by now. A question asked by mistake would be answered yes and
    // attach D1, so finding D2 shows that the stored choice was used.
    ASSERT_TRUE(start("", [&](device::CQVApp&) {
        const auto files = attached();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(fs::equivalent(files[0].second, second)) << "the kept choice is attached again";
    }));
    EXPECT_TRUE(setQuestions().empty()) << "a kept choice is not asked for again";

    // The kept set gone, the driver is asked again; a yes takes the set offered.
    fs::remove_all(second);
    // A third set keeps two sets in the folder, so there is still a choice to make. The empty
    // queue answers yes to the first one offered, D1, which then replaces D2 as the stored choice.
    putSet("D3");
    asked.clear();
    ASSERT_TRUE(start("", [&](device::CQVApp&) {
        const auto files = attached();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(fs::equivalent(files[0].second, first));
    }));
    EXPECT_EQ(setQuestions().size(), 1u);
    EXPECT_NE(device.read("user.ini").find("Chosen=D1"), std::string::npos);
}

TEST_F(MapSetStart, TheSetsOfOneMapAreAttachedTogetherWithoutAQuestion) {
    putSplitMap();
    // A failed ASSERT in the helper returns only from the helper, so the test has to stop itself.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(start("", [&](device::CQVApp& app) {
        ASSERT_NE(app.getDocument(), nullptr);
        const auto files = attached();
        // Both halves are needed for the whole map, so two files are expected, in the order of
        // their folders.
        ASSERT_EQ(files.size(), 2u);
        EXPECT_TRUE(fs::equivalent(files[0].second, device.program() / "Maps" / "D1"));
        EXPECT_TRUE(fs::equivalent(files[1].second, device.program() / "Maps" / "D2"));
        EXPECT_NE(files[0].first, files[1].first) << "each set's data file has an index of its own";
    }));
    EXPECT_TRUE(setQuestions().empty()) << testing::PrintToString(setQuestions());

    // Beside another map, the driver chooses between the two maps, not among three sets.
    putSet("D3");
    // Three folders now hold two maps, so the question has to say 2. The yes takes the split map
    // with both of its files, and the choice is stored under its first folder, D1.
    answers = {static_cast<int>(platform::IDYES)};
    asked.clear();
    ASSERT_TRUE(start("", [&](device::CQVApp&) { EXPECT_EQ(attached().size(), 2u); }));
    ASSERT_EQ(setQuestions().size(), 1u);
    EXPECT_NE(setQuestions()[0].find("2"), std::string::npos) << setQuestions()[0];
    EXPECT_NE(device.read("user.ini").find("Chosen=D1"), std::string::npos);
}

TEST_F(MapSetStart, BesideADamagedSetTheSoundOneIsTakenWithoutAQuestion) {
    const fs::path damaged = putSet("D1");
    const fs::path sound = putSet("D2");
    const fs::path file = dataFileIn(damaged);
    // The damage is put into D1, the set that is offered first in the other tests, so the program
    // has to notice it before it offers or takes a set.
    fs::resize_file(file, fs::file_size(file) / 2);
    ASSERT_TRUE(start("", [&](device::CQVApp& app) {
        ASSERT_NE(app.getDocument(), nullptr);
        const auto files = attached();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(fs::equivalent(files[0].second, sound));
    }));
    EXPECT_TRUE(setQuestions().empty()) << testing::PrintToString(setQuestions());
}

TEST_F(MapSetStart, AMapWithADamagedSetIsNeverTakenSilentlyWithoutThatSet) {
    // Alone, the map is not taken silently with a hole where the damaged set was: the damage is told, as for a
    // map of one file.
    putSplitMap();
    if (HasFatalFailure()) return;
    const fs::path file = dataFileIn(device.program() / "Maps" / "D2");
    fs::resize_file(file, fs::file_size(file) / 2);
    // The damage is told, then the failed attachment; the start goes on without a document.
    EXPECT_TRUE(start("", [](device::CQVApp& app) { EXPECT_EQ(app.getDocument(), nullptr); }));
    // Gives the position of the first message that contains the text, or the number of messages if
    // there is none. The two comparisons below therefore show that both messages came, and that
    // the damage was told first.
    const auto told = [&](const char* what) {
        return std::find_if(asked.begin(), asked.end(),
                            [&](const std::string& text) { return text.find(what) != std::string::npos; }) -
               asked.begin();
    };
    const auto damaged = told("Uszkodzona baza danych KVDF.\r\nAplikacja zostanie zamknięta");
    const auto attach = told("Błąd przyłączenia bazy danych");
    EXPECT_LT(damaged, attach) << testing::PrintToString(asked);
    EXPECT_LT(attach, static_cast<std::ptrdiff_t>(asked.size())) << testing::PrintToString(asked);

    // Beside a sound map, the damaged one is passed over whole, without a question.
    const fs::path sound = putSet("D3");
    asked.clear();
    ASSERT_TRUE(start("", [&](device::CQVApp& app) {
        ASSERT_NE(app.getDocument(), nullptr);
        const auto files = attached();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(fs::equivalent(files[0].second, sound));
    }));
    EXPECT_TRUE(setQuestions().empty()) << testing::PrintToString(setQuestions());
}

TEST_F(MapSetStart, WithPreloadingOnlyTheFilesWithASoundListAreKeptMapped) {
    const fs::path maps = putSet();
    // The list lies beside the data file and differs from it only in the extension.
    const fs::path list = dataFileIn(maps).replace_extension(".fpi");
    ASSERT_TRUE(fs::exists(list)) << "the map builder writes the preload list";
    struct Case {
        const char* what;
        std::string settings;
        std::function<void()> prepare;
        bool kept;
    };
    const std::string preload = "[Wendar\\Performance]\nUFPI=1\n";
    // The builder's own list is kept in memory, because the cases below remove or overwrite the
    // file.
    const std::string written = [&] {
        std::ifstream in(list, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    for (const Case& c : {
             // Only the second case has both the switch on and an intact list. The list cut short
             // loses its last 4 bytes, which is the length of the END line in the list written by
             // hand in the last case.
             Case{"preloading off", "", [] {}, false},
             Case{"preloading on", preload, [] {}, true},
             Case{"a list that is missing", preload, [&] { fs::remove(list); }, false},
             Case{"a list cut short", preload,
                  [&] { std::ofstream(list, std::ios::binary) << written.substr(0, written.size() - 4); }, false},
             Case{"a list naming a file that is not there", preload,
                  [&] { std::ofstream(list, std::ios::binary) << "WENDAR PRELOAD 1\ntown.kvdf\ngone.kvg\nEND\n"; },
                  false},
         }) {
        // Undoes what the previous case did to the list. The temporary stream closes at the end of
        // the statement, so the file is complete before the program reads it.
        std::ofstream(list, std::ios::binary) << written;
        c.prepare();
        ASSERT_TRUE(start(c.settings, [&](device::CQVApp& app) {
            ASSERT_NE(app.getDocument(), nullptr) << c.what << ": the program goes on";
            const auto files = attached();
            ASSERT_EQ(files.size(), 1u) << c.what;
            // The flag is asked for by the index the file was attached under, which is read from
            // the running program and not assumed.
            EXPECT_EQ(device::isFileInUse(0, files[0].first), c.kept) << c.what;
            // Every other data file's flag is clear again.
            EXPECT_FALSE(device::isFileInUse(0, files[0].first == 0 ? 1 : 0)) << c.what;
        })) << c.what;
        // A flag left set by the case that keeps its file would make the next one, which expects
        // it clear, fail.
        device::setAllFilesInUse(0, false);
    }
}

}  // namespace
