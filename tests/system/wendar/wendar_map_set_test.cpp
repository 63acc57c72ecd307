// The device program on a demo device that holds two map sets, Liechtenstein in one folder and the sample town in
// another: the driver is asked which to use, the set chosen is the one the program reads, and the next start takes
// it again without asking. And on a device set to read its maps into memory at start.

#include <fstream>
#include <sstream>

#include "wendar_window.h"

namespace {

using namespace wendarwindow;
namespace fs = std::filesystem;

/// The question about the map sets: its two lines of text in white on the box, which stands on the program's empty
/// screen (the start page, under the receiver's question, is dark there).
bool mapSetQuestion(const platform::Bitmap& s) {
    return whiteIn(s, 200, 140, 600, 170) > 300 && whiteIn(s, 200, 175, 600, 215) > 100 &&
           whiteIn(s, 10, 390, 110, 470) > 7000;
}
constexpr SPPlace kQuestionNo{530, 307};

/// The lines of the program's memory map that name a file under `folder`.
std::vector<std::string> mappedUnder(pid_t pid, const fs::path& folder) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::vector<std::string> out;
    for (std::string line; std::getline(maps, line);)
        if (line.find(folder.string()) != std::string::npos) out.push_back(line);
    return out;
}

class WendarMapSets : public WendarWindow {
protected:
    void prepareDevice() override {
        const fs::path maps = programFolder() / "Maps";
        fs::create_directories(maps / "D1");
        for (const auto& entry : fs::directory_iterator(maps))
            if (entry.is_regular_file()) fs::rename(entry.path(), maps / "D1" / entry.path().filename());
        const fs::path osm = folder.path() / "town.osm";
        const std::string build = std::string(WENDAR_BUILD_ROOT) + "/tools/sampletown/sampletown " +
                                  testsupport::shellQuoted(osm.string()) + " && " + WENDAR_BUILD_ROOT +
                                  "/tools/mapbuild/mapbuild " + testsupport::shellQuoted(osm.string()) + " " +
                                  testsupport::shellQuoted((maps / "D2").string()) + " >/dev/null";
        ASSERT_EQ(std::system(build.c_str()), 0) << build;
    }
    /// From the start page to the map, where the program reads the set's data file.
    void showMap(const std::string& name) {
        tap(280, 182);  // Mapa
        waitFor(name, [](const platform::Bitmap& s) { return !startPage(s); });
    }
};

TEST_F(WendarMapSets, TheDriverChoosesTheSetAndTheNextStartKeepsIt) {
    const fs::path maps = programFolder() / "Maps";
    auto question = waitFor("map_set_question", mapSetQuestion);
    ASSERT_TRUE(mapSetQuestion(*question)) << "the driver is asked which map set to use";
    tap(kQuestionNo.x, kQuestionNo.y);  // not Liechtenstein, offered first: the sample town
    auto start = waitFor("map_set_chosen", [](const platform::Bitmap& s) {
        return !mapSetQuestion(s) && (startPage(s) || gpsQuestion(s));
    });
    if (gpsQuestion(*start)) tap(kGpsQuestionYes.x, kGpsQuestionYes.y);
    start = waitFor("map_set_start", [](const platform::Bitmap& s) { return startPage(s) && !gpsQuestion(s); });
    ASSERT_TRUE(startPage(*start));
    showMap("map_set_map");
    EXPECT_TRUE(mappedUnder(program, maps / "D1").empty()) << "Liechtenstein's set is not read";
    EXPECT_FALSE(mappedUnder(program, maps / "D2").empty()) << "the town's set is the one attached";
    stopProgram();
    std::ifstream user(programFolder() / "user.ini");
    const std::string kept((std::istreambuf_iterator<char>(user)), std::istreambuf_iterator<char>());
    EXPECT_NE(kept.find("Chosen=D2"), std::string::npos) << kept;

    // The second start goes straight to the start page, on the same set.
    startProgram();
    auto again = waitFor("map_set_again", [](const platform::Bitmap& s) {
        return mapSetQuestion(s) || (startPage(s) && !gpsQuestion(s)) || gpsQuestion(s);
    });
    EXPECT_FALSE(mapSetQuestion(*again)) << "the kept choice is not asked for again";
    if (gpsQuestion(*again)) tap(kGpsQuestionYes.x, kGpsQuestionYes.y);
    again = waitFor("map_set_again_start", [](const platform::Bitmap& s) { return startPage(s) && !gpsQuestion(s); });
    showMap("map_set_again_map");
    EXPECT_TRUE(mappedUnder(program, maps / "D1").empty());
    EXPECT_FALSE(mappedUnder(program, maps / "D2").empty());
}

class WendarPreload : public WendarWindow {
protected:
    void prepareDevice() override {
        std::ofstream(programFolder() / "root.ini", std::ios::app) << "\n[Wendar\\Performance]\nUFPI=1\n";
    }
};

/// The resident kilobytes of the program's mappings of `file`, from its memory map's details; -1 when not mapped.
long residentKb(pid_t pid, const fs::path& file) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    bool inside = false;
    long total = -1;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find(file.string()) != std::string::npos) {
            inside = true;
        } else if (inside && line.rfind("Rss:", 0) == 0) {
            long kb = 0;
            std::istringstream(line.substr(4)) >> kb;
            total = std::max(total, 0L) + kb;
            inside = false;
        }
    }
    return total;
}

TEST_F(WendarPreload, TheMapIsReadIntoMemoryAtStart) {
    fs::path data;
    for (const auto& entry : fs::directory_iterator(programFolder() / "Maps"))
        if (entry.path().extension() == ".kvdf") data = entry.path();
    ASSERT_FALSE(data.empty());
    ASSERT_TRUE(fs::exists(fs::path(data).replace_extension(".fpi"))) << "the map builder wrote the preload list";
    auto start = waitFor("preload_start", [](const platform::Bitmap& s) { return startPage(s) || gpsQuestion(s); });
    ASSERT_TRUE(startPage(*start) || gpsQuestion(*start));
    // Still on the start page, before any map is drawn, the whole data file is in the program's memory.
    const long resident = residentKb(program, data);
    EXPECT_GE(resident * 1024, static_cast<long>(fs::file_size(data)) - 4096) << resident << " KB resident";
}

}  // namespace
