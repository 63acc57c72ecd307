// The tools run from their command lines as a newcomer runs them: every tool answers --help with a usage that says
// what each of its options takes, and the map tools work on Liechtenstein as the map builder wrote it, in a folder
// of its own, without a device folder or stored kernel settings, and say in plain words what is missing.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "built_liechtenstein.h"
#include "mapquery_run.h"
#include "support/shell_command.h"
#include "support/test_data.h"

namespace fs = std::filesystem;

namespace {

using Outcome = testsupport::ShellOutcome;

Outcome run(const std::string& command) { return testsupport::runShell(command); }
using testsupport::shellQuoted;

TEST(EveryTool, AnswersHelpWithAUsageThatSaysWhatEachOptionTakes) {
    const std::vector<std::pair<const char*, std::string>> tools = {
        {"mapbuild", MAPBUILD_PROGRAM},     {"mapframe", MAPFRAME_PROGRAM},
        {"mapviewer", MAPVIEWER_PROGRAM},   {"kernelinfo", KERNELINFO_PROGRAM},
        {"osmtile", OSMTILE_PROGRAM},       {"deviceinfo", DEVICEINFO_PROGRAM},
        {"gfxdemo", GFXDEMO_PROGRAM},       {"mapsheets", MAPSHEETS_PROGRAM},
        {"stylecard", STYLECARD_PROGRAM},   {"stylepack", STYLEPACK_PROGRAM},
        {"sampletown", SAMPLETOWN_PROGRAM}, {"managerart", MANAGERART_PROGRAM},
        {"skinart", SKINART_PROGRAM},       {"make_voices.sh", std::string("sh ") + VOICES_SCRIPT},
        {"mapquery", MAPQUERY_PROGRAM},
    };
    for (const auto& [name, program] : tools) {
        const Outcome help = run(program + " --help");
        EXPECT_EQ(help.status, 0) << name << ":\n" << help.output;
        EXPECT_EQ(help.output.rfind(std::string("usage: ") + name, 0), 0u) << name << ":\n" << help.output;
        // Each option of the usage line has a line of its own that says what it takes; mapquery's commands say
        // it in their own lines.
        if (std::string(name) == "mapquery") continue;
        const std::string usageLine = help.output.substr(0, help.output.find('\n'));
        const std::regex option("--[a-z-]+");
        for (auto it = std::sregex_iterator(usageLine.begin(), usageLine.end(), option); it != std::sregex_iterator();
             ++it) {
            const std::regex described("\n +" + it->str() + " [^\n]*[a-z]{3}");
            EXPECT_TRUE(std::regex_search(help.output, described))
                << name << " does not say what " << it->str() << " takes:\n"
                << help.output;
        }
    }
    const Outcome frame = run(std::string(MAPFRAME_PROGRAM) + " --help");
    EXPECT_NE(frame.output.find("--scale N        the scale 1 : N"), std::string::npos) << frame.output;
}

TEST(MapTools, SayWhatIsMissingAndHowToGiveIt) {
    testsupport::TempFolder folder;
    fs::create_directories(folder / "empty");
    const std::string png = shellQuoted(folder / "out.png");
    struct Case {
        std::string command;
        int status;
        const char* says;
    };
    const std::vector<Case> cases = {
        {MAPFRAME_PROGRAM " " + shellQuoted(folder / "missing") + " " + png, 1, "no such data folder"},
        {MAPVIEWER_PROGRAM " " + shellQuoted(folder / "missing") + " --png " + png, 1, "no such data folder"},
        {MAPFRAME_PROGRAM " " + shellQuoted(folder / "empty") + " " + png, 1,
         "holds no map data (no .kvdf file); give"},
        {MAPVIEWER_PROGRAM " " + shellQuoted(folder / "empty") + " --png " + png, 1, "holds no map data"},
        {MAPFRAME_PROGRAM " " + shellQuoted(folder / "empty"), 2, "give the data folder and the picture to write"},
        {MAPFRAME_PROGRAM " " + shellQuoted(folder / "empty") + " " + png + " --scale 0", 2,
         "--scale needs a number from 1000 to 50000000"},
        {MAPVIEWER_PROGRAM " --png", 2, "--png needs a value"},
        {KERNELINFO_PROGRAM " " + shellQuoted(folder / "empty"), 0, "no data set is attached"},
        {KERNELINFO_PROGRAM " " + shellQuoted(folder / "missing"), 1, "no such data folder"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.command);
        EXPECT_EQ(outcome.status, c.status) << c.command << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.command << "\n" << outcome.output;
    }
    EXPECT_FALSE(fs::exists(folder / "out.png"));
}

// A command line that cannot be run is answered with what is wrong in it before the usage, never with the usage
// alone, and with exit status 2; a file, device or port that it names and that is not there, with status 1 and how
// to give it.
TEST(MapTools, AnswerAWrongCommandLineWithWhatIsWrongInIt) {
    testsupport::TempFolder folder;
    fs::create_directories(folder / "empty");
    const std::string empty = shellQuoted(folder / "empty"), out = shellQuoted(folder / "out.osm.pbf");
    const std::string input = shellQuoted(folder / "in.osm");
    struct Case {
        std::string command;
        int status;
        std::string says;
    };
    const std::vector<Case> cases = {
        {OSMTILE_PROGRAM " " + input + " " + out + " --grid 0", 2, "--grid needs a number from 1 to 64, not 0"},
        {OSMTILE_PROGRAM " " + input + " " + out + " --grid two", 2, "--grid needs a number from 1 to 64, not two"},
        {OSMTILE_PROGRAM " " + input + " " + out + " --grid", 2, "--grid needs a number after it"},
        {OSMTILE_PROGRAM " " + input + " " + out, 2, "give the number of copies a side with --grid N"},
        {OSMTILE_PROGRAM " " + input + " --grid 2", 2, "give the input and the output file, not 1 file"},
        {OSMTILE_PROGRAM " " + input + " " + out + " --grid 2 --bogus", 2, "unknown option --bogus"},
        {KERNELINFO_PROGRAM " " + empty + " --bogus", 2, "unknown option --bogus"},
        {KERNELINFO_PROGRAM " " + empty + " " + empty, 2, "one data folder is taken"},
        {KERNELINFO_PROGRAM " " + empty + " --config", 2, "--config needs the registry export file after it"},
        {KERNELINFO_PROGRAM " --config " + shellQuoted(folder / "missing.reg") + " " + empty, 1,
         "no such settings file: "},
        {MAPVIEWER_PROGRAM " " + empty + " --bogus", 2, "unknown option --bogus"},
        {MAPVIEWER_PROGRAM " " + empty + " --route 47.1,9.5", 2, "--route needs two positions"},
        {MAPVIEWER_PROGRAM " " + empty + " " + empty, 2, "one data folder is taken"},
        {"env -u WENDAR_DEVICE QT_QPA_PLATFORM=offscreen " MAPVIEWER_PROGRAM " --png " + shellQuoted(folder / "x.png"),
         1, "holds a device.ini; give a data folder that mapbuild wrote, or set WENDAR_DEVICE"},
        {"env -u WENDAR_DEVICE " KERNELINFO_PROGRAM, 1,
         "holds a device.ini (error 3); give a data folder that mapbuild wrote, or set WENDAR_DEVICE"},
        {"env -u WENDAR_DEVICE QT_QPA_PLATFORM=offscreen " MAPVIEWER_PROGRAM " " + empty + " --gps-port COM7", 1,
         "--gps-port reads a port that the device's device.ini maps: no device"},
        {MAPFRAME_PROGRAM " " + empty + " " + shellQuoted(folder / "nowhere" / "out.png"), 1,
         "cannot write " + (folder / "nowhere" / "out.png").string() + ": the folder " + (folder / "nowhere").string() +
             " does not exist"},
        {MAPFRAME_PROGRAM " " + empty + " " + empty, 1, "is a folder; name the file to write in it"},
        {SAMPLETOWN_PROGRAM " --bogus", 2, "sampletown: unknown option --bogus"},
        {SAMPLETOWN_PROGRAM " a.osm b.osm", 2, "give the one file to write, not 2"},
        {SKINART_PROGRAM " --bogus", 2, "skinart: unknown option --bogus"},
        {MANAGERART_PROGRAM " --bogus", 2, "managerart: unknown option --bogus"},
        {STYLECARD_PROGRAM " " + empty + " --bogus", 2, "stylecard: unknown option --bogus"},
        {STYLECARD_PROGRAM " " + empty + " " + shellQuoted(folder / "card.png") + " day", 2,
         "a profile id is a number from 0 to 65535, not day"},
        {STYLEPACK_PROGRAM " " + empty + " --bogus", 2, "stylepack: unknown option --bogus"},
        {MAPSHEETS_PROGRAM " gl.xml symbols --bogus", 2, "mapsheets: unknown option --bogus"},
        {MAPSHEETS_PROGRAM " gl.xml", 2, "give the graphics library, its symbol folder and the output folder, not 1"},
        {DEVICEINFO_PROGRAM " --bogus", 2, "takes nothing on its command line, not --bogus"},
        {"sh " VOICES_SCRIPT " prompts.txt voices --bogus", 2, "make_voices.sh: unknown option --bogus"},
        {"sh " VOICES_SCRIPT " prompts.txt voices", 2, "give the source, the output folder and the set folder, not 2"},
        {"sh " VOICES_SCRIPT " prompts.txt voices Polski", 1, "cannot read the source prompts.txt"},
        {GFXDEMO_PROGRAM " --screenshot", 2, "--screenshot needs the picture to write after it"},
        {MAPQUERY_PROGRAM, 2, "give the data folder and a command"},
        {MAPQUERY_PROGRAM " " + empty, 2, "give a command after the data folder"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run("cd " + shellQuoted(folder.path()) + " && " + c.command);
        EXPECT_EQ(outcome.status, c.status) << c.command << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.command << "\n" << outcome.output;
    }
    // Nothing is written, and no mistyped option becomes the name of a file or folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "only the empty folder";
}

/// The colours of a picture by how many pixels have each.
std::map<QRgb, int> colours(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    return counts;
}

// The night profile's names are light on the dark paper, as the night map draws them: a card of the night profile
// alone holds next to no black in its drawings, where black names would give tens of thousands of pixels.
TEST(StyleCard, DrawsTheNightNamesInTheNightFontsColours) {
    testsupport::TempFolder folder;
    const fs::path card = folder / "night.png";
    const Outcome drawn = run("QT_QPA_PLATFORM=offscreen " + std::string(STYLECARD_PROGRAM) + " " +
                              shellQuoted(STYLING_FOLDER) + " " + shellQuoted(card) + " 227");
    ASSERT_EQ(drawn.status, 0) << drawn.output;
    const QImage image(QString::fromStdString(card.string()));
    ASSERT_FALSE(image.isNull());
    // Each cell is a drawing over its black-on-white caption.
    constexpr int kCellHeight = 78, kCaptionHeight = 14;
    int black = 0, light = 0;
    for (int y = 0; y < image.height(); ++y) {
        if (y % kCellHeight >= kCellHeight - kCaptionHeight) continue;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            const int high = std::max({c.red(), c.green(), c.blue()}), low = std::min({c.red(), c.green(), c.blue()});
            black += high < 24;
            light += low > 150;
        }
    }
    EXPECT_GT(light, 10000) << "the night names and lines";
    EXPECT_LT(black, 1000) << "names drawn black on the night paper";
}

class ToolsOnLiechtenstein : public mapbuildtest::BuiltLiechtenstein {
protected:
    /// The settings store that a tool would write; the test's own home holds none to begin with.
    fs::path registry() const { return fs::path(std::getenv("HOME")) / ".config" / "wendar"; }

    testsupport::TempFolder out;
};

// The folder as the builder writes it for a small map, and as several map sets (slot folders D1, D2, ...) for
// one that a data file cannot hold.
TEST_F(ToolsOnLiechtenstein, FrameAndViewerDrawTheBuiltFolderWithoutADeviceOrStoredSettings) {
    ASSERT_FALSE(fs::exists(registry()));
    const fs::path sets = out / "sets";
    const Outcome split = run("WENDAR_MAPBUILD_SET_OBJECTS=60000 " + std::string(MAPBUILD_PROGRAM) + " " +
                              shellQuoted(pbf_) + " " + shellQuoted(sets));
    ASSERT_EQ(split.status, 0) << split.output;
    ASSERT_TRUE(fs::is_directory(sets / "D2")) << split.output;
    for (const fs::path& folder : {maps(), sets}) {
        SCOPED_TRACE(folder.string());
        const fs::path frame = out / "frame.png", viewed = out / "viewed.png";
        const Outcome framed = run(std::string(MAPFRAME_PROGRAM) + " " + shellQuoted(folder) + " " +
                                   shellQuoted(frame) + " --lat 47.141 --lon 9.521 --scale 20000");
        ASSERT_EQ(framed.status, 0) << framed.output;
        const Outcome shown = run(std::string(MAPVIEWER_PROGRAM) + " " + shellQuoted(folder) + " --png " +
                                  shellQuoted(viewed) + " --scale 40000");
        ASSERT_EQ(shown.status, 0) << shown.output;
        for (const fs::path& picture : {frame, viewed}) {
            const QImage image(QString::fromStdString(picture.string()));
            ASSERT_EQ(image.width(), 800) << picture;
            ASSERT_EQ(image.height(), 480) << picture;
            // Vaduz at those scales is streets, buildings, fields and names: many colours, none of them the whole
            // frame.
            const std::map<QRgb, int> counts = colours(image);
            EXPECT_GT(counts.size(), 20u) << picture;
            for (const auto& [colour, count] : counts)
                EXPECT_LT(count, 800 * 480 * 9 / 10) << picture << " is mostly " << QColor(colour).name().toStdString();
        }
        // The tools made no settings of their own, and the scratch device of the frame is gone.
        EXPECT_FALSE(fs::exists(registry()));
        EXPECT_EQ(framed.output.find("wendar-device-"), std::string::npos) << framed.output;
    }
}

// The viewer says which of the files or ports it is given is missing, and writes no picture.
TEST_F(ToolsOnLiechtenstein, TheViewerNamesAMissingRouteFilePictureFolderOrReceiverPort) {
    const std::string viewer = std::string(MAPVIEWER_PROGRAM) + " " + shellQuoted(maps());
    const fs::path png = out / "view.png";
    const std::pair<std::string, std::string> cases[] = {
        {" --png " + shellQuoted(png) + " --load-route " + shellQuoted(out / "gone.qv"),
         "no such route file: " + (out / "gone.qv").string()},
        {" --png " + shellQuoted(out / "nowhere" / "view.png"),
         "cannot write " + (out / "nowhere" / "view.png").string() + ": the folder " + (out / "nowhere").string() +
             " does not exist"},
    };
    // A receiver's port is one that the device maps, and the message says which ones it maps.
    fs::create_directories(out / "device" / "storage");
    std::ofstream(out / "device" / "device.ini")
        << "[Screen]\nWidth=800\nHeight=480\n[Ports]\nCOM1:=" << (out / "no-port").string() << "\n";
    const std::string onDevice =
        "env WENDAR_DEVICE=" + shellQuoted(out / "device") + " QT_QPA_PLATFORM=offscreen " + viewer;
    const std::pair<std::string, std::string> ports[] = {
        {" --gps-port COM7", "cannot open the receiver's port COM7: the device's device.ini maps COM1:, not this one"},
        {" --gps-port COM1", "cannot open the receiver's port COM1: the device maps it to " +
                                 (out / "no-port").string() + ", which cannot be opened"},
    };
    for (const auto& [options, says] : ports) {
        const Outcome outcome = run(onDevice + options);
        EXPECT_EQ(outcome.status, 1) << options << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(says), std::string::npos) << options << "\n" << outcome.output;
    }
    for (const auto& [options, says] : cases) {
        const Outcome outcome = run(viewer + options);
        EXPECT_EQ(outcome.status, 1) << options << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(says), std::string::npos) << options << "\n" << outcome.output;
    }
    EXPECT_FALSE(fs::exists(png));
    EXPECT_FALSE(fs::exists(out / "nowhere"));
}

TEST_F(ToolsOnLiechtenstein, KernelinfoStartsThePcKernelOnTheBuiltFolderWithTheTreesStyling) {
    const Outcome info = run(std::string(KERNELINFO_PROGRAM) + " " + shellQuoted(maps()));
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("the styling of this tree (none are stored)"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Result:        0x00000000"), std::string::npos) << info.output;
    // Its data file is attached, and said to be, on the first start and on the next, which reads the folder's
    // descriptor of its files.
    for (int start = 0; start < 2; ++start) {
        const Outcome again = start == 0 ? info : run(std::string(KERNELINFO_PROGRAM) + " " + shellQuoted(maps()));
        EXPECT_NE(again.output.find("  data file:   "), std::string::npos) << again.output;
        EXPECT_EQ(again.output.find("no data set is attached"), std::string::npos) << again.output;
    }
}

TEST_F(ToolsOnLiechtenstein, QueryAnswersTellAPointsCategoryAndTownAndAStreetsTown) {
    const auto streets =
        mapquerytest::results(mapquerytest::mapquery(maps().string(), {"search", "Vaduz", "Städtle"}).output);
    ASSERT_EQ(streets.size(), 1u);
    EXPECT_EQ(streets[0].kind, "street");
    EXPECT_EQ(streets[0].town, "Vaduz");

    // Town halls of four towns, and bus stops named for one: the town and the category tell them apart.
    const auto points = mapquerytest::results(mapquerytest::mapquery(maps().string(), {"poi", "Rathaus"}).output);
    std::set<std::string> towns, categories;
    for (const auto& point : points) {
        EXPECT_EQ(point.kind, "poi") << point.text;
        EXPECT_FALSE(point.category.empty()) << point.text;
        towns.insert(point.town);
        categories.insert(point.category);
    }
    EXPECT_EQ(towns, (std::set<std::string>{"Ruggell", "Schaan", "Triesenberg", "Vaduz"}));
    EXPECT_GE(categories.size(), 2u);
}

}  // namespace
