// The folder that the map builder writes its data set into: a new, empty or
// earlier set's folder takes the new set; any other folder is the user's and
// is refused, before the build begins, with every file of it left as it was.

#include "map_build_run.h"

#include "mapbuild/data_set_swap.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

using namespace mapbuildtest;

namespace {

void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Every file and folder under `root` (or `root` itself, a file) by its
/// relative name, with a file's bytes.
std::map<std::string, std::string> contentsOf(const fs::path& root) {
    std::map<std::string, std::string> out;
    if (fs::is_regular_file(root)) {
        out["."] = readBytes(root);
        return out;
    }
    for (const auto& entry : fs::recursive_directory_iterator(root))
        out[fs::relative(entry.path(), root).string()] =
            entry.is_regular_file() ? readBytes(entry.path()) : std::string("(folder)");
    return out;
}

/// The names in a folder.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
    return out;
}

/// A village and its street: the smallest input that gives a whole data set.
void writeVillage(const fs::path& osm) {
    writeText(osm,
              "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
              " <node id='1' lat='52.1' lon='19.2'><tag k='place' v='village'/><tag k='name' v='Wies'/></node>\n"
              " <node id='2' lat='52.1' lon='19.21'/>\n"
              " <way id='10'><nd ref='1'/><nd ref='2'/><tag k='highway' v='residential'/>"
              "<tag k='name' v='Polna'/></way>\n"
              "</osm>\n");
}

class TargetFolder : public ::testing::Test {
protected:
    void SetUp() override {
        writeVillage(folder_ / "village.osm");
        writeVillage(folder_ / "other.osm");
    }
    /// A data set built from other.osm into `target`.
    void buildEarlierSet(const fs::path& target) {
        const Outcome built = mapbuildtest::mapbuild(folder_ / "other.osm", target);
        ASSERT_EQ(built.status, 0) << built.output;
        ASSERT_TRUE(fs::exists(target / "other.kvdf"));
    }
    void expectNoWorkFolderLeft() {
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".partial-"), std::string::npos) << name;
            EXPECT_EQ(name.find(".old-"), std::string::npos) << name;
        }
    }
    testsupport::TempFolder folder_;
};

}  // namespace

TEST_F(TargetFolder, AFolderThatIsNotADataSetIsRefusedAndKeptByteForByte) {
    struct Case {
        const char* what;
        const char* folder;
        const char* said;  // what the refusal says of the folder
    };
    const fs::path users = folder_ / "home";
    fs::create_directories(users / "photos");
    writeText(users / "notes.txt", "my notes\n");
    writeText(users / "photos" / "a.jpg", "\xff\xd8\xff\xe0 picture");
    // A set with a file of the user's beside it, and one in which the device
    // program keeps the user's own points.
    buildEarlierSet(folder_ / "added");
    writeText(folder_ / "added" / "notes.txt", "mine\n");
    buildEarlierSet(folder_ / "points");
    writeText(folder_ / "points" / "user.poi", "points");
    // A set beside the data file and index of an import of the user's points.
    buildEarlierSet(folder_ / "imported");
    writeText(folder_ / "imported" / "gpx.kvdf", "points");
    writeText(folder_ / "imported" / "gpx.qsi", "index");
    // A set's file names in another folder of the user's.
    fs::create_directories(folder_ / "lookalike" / "data.ini");
    writeText(folder_ / "lookalike" / "x.kvdf", "not a map");
    fs::create_directories(folder_ / "half");
    writeText(folder_ / "half" / "x.kvdf", "a data file without the rest of a set");
    writeText(folder_ / "file", "a file, not a folder");

    for (const Case& c : {Case{"a user's files", "home", "no part of a map data set (notes.txt, photos/)"},
                          Case{"a set with a file added", "added", "no part of a map data set (notes.txt)"},
                          Case{"a set holding user points", "points", "no part of a map data set (user.poi)"},
                          Case{"a set beside imported points", "imported", "more than one data set (gpx, other)"},
                          Case{"a folder named as a set's file", "lookalike", "no part of a map data set (data.ini/)"},
                          Case{"a data file alone", "half", "holds no whole map data set"},
                          Case{"a file", "file", "is not a folder"}}) {
        const fs::path target = folder_ / c.folder;
        const auto before = contentsOf(target);
        const Outcome r = mapbuildtest::mapbuild(folder_ / "village.osm", target);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find("nothing written: " + target.string()), std::string::npos) << c.what << "\n"
                                                                                           << r.output;
        EXPECT_NE(r.output.find(c.said), std::string::npos) << c.what << "\n" << r.output;
        // Refused before anything of the input was read.
        EXPECT_EQ(reportedOnLine(r.output, "read:", "nodes"), 0) << c.what << "\n" << r.output;
        EXPECT_EQ(contentsOf(target), before) << c.what;
    }
    // A home folder through its trailing separator is the same folder.
    const auto before = contentsOf(users);
    EXPECT_EQ(mapbuildtest::mapbuild(folder_ / "village.osm", users.string() + "/").status, 1);
    EXPECT_EQ(mapbuildtest::mapbuild(folder_ / "village.osm", users.string() + "/.").status, 1);
    EXPECT_EQ(contentsOf(users), before);
    expectNoWorkFolderLeft();
}

TEST_F(TargetFolder, ANewAnEmptyOrAnEarlierSetsFolderTakesTheNewSet) {
    const std::set<std::string> setFiles = {"_KVDF.KCF",
                                            "_KVG.KCF",
                                            "_QSI.KCF",
                                            "data.ini",
                                            "village.fpi",
                                            "village.kvdf",
                                            "village.kvg",
                                            "village.qsi",
                                            "roadgraphextradata.dr",
                                            "roadgraphextradata.ena"};
    fs::create_directories(folder_ / "empty");
    buildEarlierSet(folder_ / "earlier");
    buildEarlierSet(folder_ / "slashed");
    struct Case {
        const char* what;
        std::string target;
        fs::path folder;
    };
    for (const Case& c :
         {Case{"an absent folder", (folder_ / "new").string(), folder_ / "new"},
          Case{"an empty folder", (folder_ / "empty").string(), folder_ / "empty"},
          Case{"an earlier set", (folder_ / "earlier").string(), folder_ / "earlier"},
          Case{"an earlier set named with a slash", (folder_ / "slashed").string() + "/", folder_ / "slashed"}}) {
        const Outcome r = mapbuildtest::mapbuild(folder_ / "village.osm", c.target);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.output;
        // The earlier set went whole: nothing of it is left beside the new one.
        EXPECT_EQ(namesIn(c.folder), setFiles) << c.what;
        // The preload list names the data file, so a device set to preload its maps reads this one.
        EXPECT_EQ(readBytes(c.folder / "village.fpi"), "WENDAR PRELOAD 1\nvillage.kvdf\nEND\n") << c.what;
    }
    expectNoWorkFolderLeft();
}

// The exchange itself refuses a folder that is not a set, whatever was
// checked before the build: both folders stay as they were.
TEST_F(TargetFolder, TheExchangeRefusesAFolderThatIsNotASet) {
    buildEarlierSet(folder_ / "finished");
    fs::create_directories(folder_ / "home");
    writeText(folder_ / "home" / "notes.txt", "my notes\n");
    const auto finished = contentsOf(folder_ / "finished");
    const auto home = contentsOf(folder_ / "home");
    const std::string failure = ::mapbuild::replaceDataSet(folder_ / "finished", folder_ / "home");
    EXPECT_NE(failure.find("no part of a map data set (notes.txt)"), std::string::npos) << failure;
    EXPECT_EQ(contentsOf(folder_ / "home"), home);
    EXPECT_EQ(contentsOf(folder_ / "finished"), finished);
}

// A set that cannot be written for want of room says why, in the system's own
// words, and leaves the set that was there before as it was.
TEST_F(TargetFolder, AWriteThatFailsForRoomSaysWhyAndKeepsTheEarlierSet) {
    buildEarlierSet(folder_ / "earlier");
    const auto before = contentsOf(folder_ / "earlier");
    // The file-size limit makes every write past it fail, as a full disk does, without any rights: the village's
    // data file alone is larger than a kilobyte.
    const Outcome r =
        run(std::string("trap '' XFSZ; ulimit -f 1; exec ") + MAPBUILD_PROGRAM + " " +
            testsupport::shellQuoted(folder_ / "village.osm") + " " + testsupport::shellQuoted(folder_ / "earlier"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("nothing written: the data file or its search index could not be written: File too large"),
              std::string::npos)
        << r.output;
    // The objects went into the file that failed: the report lists none as written.
    EXPECT_NE(r.output.find("written:\nskipped:"), std::string::npos) << r.output;
    EXPECT_EQ(contentsOf(folder_ / "earlier"), before);
    expectNoWorkFolderLeft();
}

TEST_F(TargetFolder, AFullDiskIsNamedAndNothingIsLeftOnIt) {
    const fs::path disk = folder_ / "disk";
    fs::create_directories(disk);
    // A small filesystem of its own, in a namespace of its own: where the
    // system gives none, there is no full disk to try.
    const auto onSmallDisk = [&](const std::string& size, const std::string& script) {
        return run("unshare -rm sh -c " + testsupport::shellQuoted("mount -t tmpfs -o size=" + size + " tmpfs " +
                                                                   testsupport::shellQuoted(disk) + " && " + script));
    };
    if (onSmallDisk("4k", "true").status != 0)
        GTEST_SKIP() << "no private mount namespace here to make a small filesystem in";
    for (const char* size : {"4k", "32k"}) {
        // The folder is listed before the disk goes, so that what the build left on it is seen.
        const Outcome r =
            onSmallDisk(size, std::string(MAPBUILD_PROGRAM) + " " + testsupport::shellQuoted(folder_ / "village.osm") +
                                  " " + testsupport::shellQuoted(disk / "set") +
                                  "; echo \"status $?\"; echo left:; ls -A " + testsupport::shellQuoted(disk));
        EXPECT_NE(r.output.find("status 1"), std::string::npos) << size << "\n" << r.output;
        EXPECT_NE(r.output.find("could not be written: No space left on device"), std::string::npos) << r.output;
        const std::size_t listed = r.output.find("left:");
        ASSERT_NE(listed, std::string::npos) << r.output;
        EXPECT_EQ(r.output.substr(listed + 5).find_first_not_of('\n'), std::string::npos) << size << "\n" << r.output;
    }
}

// A region of the data file numbers at most 511 objects, and a region split
// at the median of its objects' centres cannot part objects that stand on one
// spot: a village whose flats are all tagged on one point of its block is
// refused in words the user can act on, and the earlier set is kept.
TEST_F(TargetFolder, MoreHousesOnOneSpotThanARegionNumbersAreRefusedAndTheEarlierSetKept) {
    const auto villageWithFlats = [](const fs::path& osm, int flats) {
        std::string text =
            "<?xml version='1.0' encoding='UTF-8'?>\n<osm version='0.6'>\n"
            " <node id='1' lat='52.1' lon='19.2'><tag k='place' v='village'/><tag k='name' v='Wies'/></node>\n"
            " <node id='2' lat='52.1' lon='19.21'/>\n"
            " <way id='10'><nd ref='1'/><nd ref='2'/><tag k='highway' v='residential'/>"
            "<tag k='name' v='Polna'/></way>\n";
        for (int flat = 1; flat <= flats; ++flat)
            text += " <node id='" + std::to_string(100 + flat) +
                    "' lat='52.1004' lon='19.2051'><tag k='addr:housenumber' v='7/" + std::to_string(flat) +
                    "'/><tag k='addr:street' v='Polna'/><tag k='addr:city' v='Wies'/></node>\n";
        writeText(osm, text + "</osm>\n");
    };
    villageWithFlats(folder_ / "flats.osm", 400);
    const Outcome fits = mapbuildtest::mapbuild(folder_ / "flats.osm", folder_ / "maps");
    ASSERT_EQ(fits.status, 0) << fits.output;
    EXPECT_EQ(reported(fits.output, "address point"), 400) << fits.output;
    const auto before = contentsOf(folder_ / "maps");

    villageWithFlats(folder_ / "flats.osm", 600);
    const Outcome r = mapbuildtest::mapbuild(folder_ / "flats.osm", folder_ / "maps");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("nothing written: more than 511 objects stand at one spot of the map"), std::string::npos)
        << r.output;
    EXPECT_EQ(contentsOf(folder_ / "maps"), before);
    expectNoWorkFolderLeft();
}

// A build stopped at a step of its writing, or at the swap itself, leaves the
// earlier set whole under the target's name and reports nothing as made; the
// next build clears what it left and puts its set in place. Each build is
// killed on entering the first system call of a kind that its step makes.
TEST_F(TargetFolder, ABuildKilledAtAnyStepKeepsTheEarlierSetWhole) {
    if (run("strace -o /dev/null true").status != 0)
        GTEST_SKIP() << "strace cannot trace here, so no build can be stopped at a chosen step";
    buildEarlierSet(folder_ / "earlier");
    const auto before = contentsOf(folder_ / "earlier");
    struct Case {
        const char* step;
        const char* call;  // killed on entering its first call, in any thread
    };
    for (const Case& c :
         {Case{"the data file put under its name", "rename"},
          Case{"a finished file's write-back started", "sync_file_range"}, Case{"the first flush to the disk", "fsync"},
          Case{"the swap of the two folders", "renameat2"}}) {
        const Outcome killed =
            run("strace -f -qq -o /dev/null -e trace=" + std::string(c.call) + " -e inject=" + c.call +
                ":signal=KILL:when=1 " + MAPBUILD_PROGRAM + " " + testsupport::shellQuoted(folder_ / "village.osm") +
                " " + testsupport::shellQuoted(folder_ / "earlier"));
        EXPECT_NE(killed.status, 0) << c.step << "\n" << killed.output;
        EXPECT_EQ(killed.output.find("nothing written"), std::string::npos) << c.step << "\n" << killed.output;
        EXPECT_EQ(contentsOf(folder_ / "earlier"), before) << c.step;
    }
    const Outcome next = mapbuildtest::mapbuild(folder_ / "village.osm", folder_ / "earlier");
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_TRUE(fs::exists(folder_ / "earlier" / "village.kvdf"));
    EXPECT_FALSE(fs::exists(folder_ / "earlier" / "other.kvdf"));
    expectNoWorkFolderLeft();
}
