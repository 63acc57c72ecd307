// The sample town's data set damaged in a thousand ways, one file at a time (cut short, bytes flipped, a block
// zeroed; data files, descriptors and language files alike), and the programs that read it started on each as
// users start them: the kernel inspector as the device and as the PC program, the map viewer drawing a frame,
// the query tool searching and describing a position, and the device program reaching its first page. None
// may crash or hang, or take ten times the time or memory it takes on the whole data; a program that ends
// with an error says what it refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/demo_device.h"
#include "support/test_data.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ChildOutcome;
using testsupport::ChildProgram;

namespace {

constexpr int kDamages = 1000;
constexpr int kShards = 10;
/// Below this a program's time is the machine's noise, not its own.
constexpr std::chrono::milliseconds kTimeFloor = 2000ms;
constexpr long kMemoryFloorKb = 64 * 1024;

std::vector<std::uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// One way of damaging one file.
struct Damage {
    fs::path file;  // relative to the device's storage
    enum Kind { cut, flip, zero } kind = cut;
    std::size_t at = 0;

    std::string describe() const {
        static const char* const kinds[] = {"cut at", "flipped at", "zeroed at"};
        return file.string() + " " + kinds[kind] + " " + std::to_string(at);
    }
    std::vector<std::uint8_t> apply(std::vector<std::uint8_t> bytes) const {
        switch (kind) {
        case cut:
            bytes.resize(std::min(at, bytes.size()));
            break;
        case flip:
            for (std::size_t i = at; i < std::min(at + 4, bytes.size()); ++i) bytes[i] ^= 0xFF;
            break;
        case zero:
            std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at, bytes.size())),
                      bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + 16, bytes.size())), 0);
            break;
        }
        return bytes;
    }
};

/// The thousand damages, the same on every run: each file in turn, each kind in turn, at positions drawn with a
/// fixed seed; headers (the first 64 bytes) are damaged more often than the rest, since that is where most of the
/// numbers that lead elsewhere lie.
std::vector<Damage> allDamages(const fs::path& storage, const std::vector<fs::path>& files) {
    std::vector<Damage> damages;
    std::mt19937 rng(20261229);
    for (int i = 0; i < kDamages; ++i) {
        Damage d;
        d.file = files[static_cast<std::size_t>(i) % files.size()];
        d.kind = static_cast<Damage::Kind>((i / static_cast<int>(files.size())) % 3);
        const std::size_t size = std::max<std::uintmax_t>(1, fs::file_size(storage / d.file));
        d.at = (rng() % 2) ? rng() % std::min<std::size_t>(size, 64) : rng() % size;
        damages.push_back(d);
    }
    return damages;
}

/// A program that reads the data set, and how it is started on a device folder.
struct Reader {
    std::string name;
    std::function<ChildProgram(const fs::path& device, const fs::path& scratch)> program;
};

fs::path mapsOf(const fs::path& device) { return device / "storage" / "Wendar" / "Maps"; }
/// The PC programs' settings export that the demo layout writes beside the device.
fs::path pcSettings(const fs::path& device) { return device.parent_path() / "pc" / "kernel.reg"; }

std::vector<Reader> readers() {
    return {
        {"kernelinfo (device)",
         [](const fs::path& device, const fs::path&) {
             return ChildProgram{{KERNELINFO_PROGRAM}, {{"WENDAR_DEVICE", device.string()}}, {}};
         }},
        {"kernelinfo (pc)",
         [](const fs::path& device, const fs::path& scratch) {
             return ChildProgram{{KERNELINFO_PROGRAM, "--config", pcSettings(device).string(), mapsOf(device).string()},
                                 {{"WENDAR_REGISTRY", (scratch / "registry").string()}},
                                 {}};
         }},
        {"mapviewer --png",
         [](const fs::path& device, const fs::path& scratch) {
             return ChildProgram{
                 {MAPVIEWER_PROGRAM, "--config", pcSettings(device).string(), mapsOf(device).string(), "--png",
                  (scratch / "frame.png").string()},
                 {{"QT_QPA_PLATFORM", "offscreen"}, {"WENDAR_REGISTRY", (scratch / "registry").string()}},
                 {}};
         }},
        {"mapquery search",
         [](const fs::path& device, const fs::path&) {
             return ChildProgram{
                 {MAPQUERY_PROGRAM, mapsOf(device).string(), "search", "Bursztynów", "Główna", "3"}, {}, {}};
         }},
        {"mapquery where",
         [](const fs::path& device, const fs::path&) {
             return ChildProgram{{MAPQUERY_PROGRAM, mapsOf(device).string(), "where", "52.1350,19.2120"}, {}, {}};
         }},
        {"Wendar",
         [](const fs::path& device, const fs::path& scratch) {
             // It runs until told to end; its first page written is as far as a start goes.
             return ChildProgram{{WENDAR_PROGRAM},
                                 {{"WENDAR_DEVICE", device.string()},
                                  {"QT_QPA_PLATFORM", "offscreen"},
                                  {"WENDAR_SCREENSHOT", (scratch / "first.png").string()}},
                                 [](const std::string& line) { return line.rfind("Wrote ", 0) == 0; }};
         }},
    };
}

/// What a program takes on the whole data: its time and memory, from which its limits follow.
struct Normal {
    std::chrono::milliseconds time{0};
    long rssKb = 0;
};

class DamagedData : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() {
        folder_ = new testsupport::TempFolder();
        std::string message;
        ASSERT_FALSE(
            testsupport::layOutDemoDevice(folder_->path(), WENDAR_SOURCE_ROOT, WENDAR_BUILD_ROOT, message).empty())
            << message;
        // A device whose owner chose a language before: the program starts at its start-up page.
        std::ofstream(storage() / "Wendar" / "user.ini")
            << "[Wendar\\BaseConfiguration]\nLanguage=polski\nDoNotShowDisclaimer=1\n";
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static fs::path device() { return folder_->path() / "device"; }
    static fs::path storage() { return device() / "storage"; }

    /// The files that are damaged: the data set's and the language files.
    static std::vector<fs::path> damagedFiles() {
        std::vector<fs::path> files;
        for (const fs::path& folder : {storage() / "Wendar" / "Maps", storage() / "Wendar" / "Languages"})
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file() && entry.file_size() > 0)
                    files.push_back(fs::relative(entry.path(), storage()));
        std::sort(files.begin(), files.end());
        return files;
    }

    static testsupport::TempFolder* folder_;
};

testsupport::TempFolder* DamagedData::folder_ = nullptr;

TEST_P(DamagedData, NoProgramCrashesHangsOrRunsAwayOnAnyDamage) {
    ASSERT_NE(folder_, nullptr);
    // This shard's own copy of the device, so that shards may run side by side.
    testsupport::TempFolder mine;
    const fs::path myDevice = mine / "device";
    fs::copy(device(), myDevice, fs::copy_options::recursive);
    fs::copy(folder_->path() / "pc", mine / "pc", fs::copy_options::recursive);
    const fs::path myStorage = myDevice / "storage";

    const auto files = damagedFiles();
    ASSERT_FALSE(files.empty());
    const auto damages = allDamages(storage(), files);

    std::map<std::string, Normal> normal;
    for (const Reader& reader : readers()) {
        const ChildOutcome whole = runChild(reader.program(myDevice, mine.path()), 60s);
        ASSERT_EQ(whole.exitCode, 0) << reader.name << " on the whole data:\n" << whole.output;
        normal[reader.name] = {whole.elapsed, whole.maxRssKb};
    }

    std::vector<std::string> faults;
    int runs = 0, refused = 0;
    for (int i = GetParam(); i < kDamages; i += kShards) {
        const Damage& damage = damages[static_cast<std::size_t>(i)];
        const fs::path file = myStorage / damage.file;
        const auto original = readBytes(file);
        writeBytes(file, damage.apply(original));
        for (const Reader& reader : readers()) {
            const Normal& n = normal[reader.name];
            const auto limit = std::max(kTimeFloor, 10 * n.time);
            ChildOutcome run = runChild(reader.program(myDevice, mine.path()), limit);
            // A busy machine can stall any one run past its limit; a program that hangs on this damage hangs again.
            if (run.timedOut) run = runChild(reader.program(myDevice, mine.path()), limit);
            ++runs;
            refused += run.exitCode != 0;
            std::string fault;
            if (run.signal != 0)
                fault = "killed by signal " + std::to_string(run.signal) + ", its last words:\n" +
                        run.output.substr(run.output.size() - std::min<std::size_t>(run.output.size(), 1500));
            else if (run.timedOut)
                fault = "still running after " + std::to_string(limit.count()) + " ms";
            else if (run.maxRssKb > std::max(kMemoryFloorKb, 10 * n.rssKb))
                fault = "took " + std::to_string(run.maxRssKb / 1024) + " MB";
            else if (run.exitCode != 0 && run.output.empty())
                fault = "failed without a word";
            if (!fault.empty()) faults.push_back(damage.describe() + ": " + reader.name + " " + fault);
        }
        writeBytes(file, original);
    }
    std::cout << runs << " runs on damaged data, " << refused << " of them ended in an error\n";
    EXPECT_TRUE(faults.empty()) << [&] {
        std::ostringstream out;
        for (const std::string& f : faults) out << f << "\n";
        return out.str();
    }();
}

INSTANTIATE_TEST_SUITE_P(Shards, DamagedData, ::testing::Range(0, kShards));

}  // namespace
