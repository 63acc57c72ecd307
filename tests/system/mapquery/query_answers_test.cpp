// What mapquery tells and what it leaves, on Liechtenstein as the map builder
// makes it from the real data: a position that nothing of the map is near is
// an error for every command that takes one, every answer is one line of
// JSON whatever bytes the command line held (python's json module is the
// judge), and no query writes anything into the data folder or beside it.

#include "mapquery_run.h"

#include "support/built_country.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

using namespace mapquerytest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kVaduz = "47.1410,9.5209";
constexpr const char* kSchaan = "47.1650,9.5096";

/// Reads one file as mapquery's standard output must be: strict UTF-8, one line, one JSON object with no NaN or
/// Infinity. Prints why not and exits 1 otherwise.
constexpr const char* kJsonJudge = R"(
import json, sys
try:
    text = open(sys.argv[1], 'rb').read().decode('utf-8')
    lines = text.split('\n')
    assert len(lines) == 2 and lines[1] == '', 'not one line: %r' % text[:200]
    def refuse(name): raise ValueError('not JSON: ' + name)
    value = json.loads(lines[0], parse_constant=refuse)
    assert isinstance(value, dict), 'not an object'
except Exception as e:
    print('%s: %s' % (type(e).__name__, e))
    sys.exit(1)
)";

class CountryQuery : public testsupport::BuiltCountry {
protected:
    static void SetUpTestSuite() {
        buildCountry(fs::path("parent") / "maps");
        if (!folder_) return;
        fs::create_directories(out());
        std::ofstream(*folder_ / "judge.py") << kJsonJudge;
    }
    /// A test that named a settings file of its own for the tool's runs leaves them as it found them.
    void TearDown() override { ::unsetenv("WENDAR_REGISTRY"); }
    /// The data folder, alone in a folder of its own; what the commands write on request goes elsewhere.
    static fs::path parent() { return *folder_ / "parent"; }
    static fs::path out() { return *folder_ / "out"; }

    /// Runs mapquery in `directory` on the data folder as given, standard output alone kept in a file; the exit
    /// code and what the judge said of that output (empty when it is one JSON object).
    static std::pair<int, std::string> judged(const std::string& folder, const std::vector<std::string>& words,
                                              const fs::path& directory = fs::current_path()) {
        const fs::path printed = *folder_ / "printed.json";
        std::string command =
            "cd " + shellWord(directory.string()) + " && " + MAPQUERY_PROGRAM + " " + shellWord(folder);
        for (const std::string& w : words) command.append(1, ' ').append(shellWord(w));
        const int status =
            mapbuildtest::run("(" + command + " > " + shellWord(printed.string()) + " 2>/dev/null)").status;
        const Outcome judge = mapbuildtest::run("python3 " + shellWord((*folder_ / "judge.py").string()) + " " +
                                                shellWord(printed.string()));
        return {status, judge.status == 0 ? std::string()
                                          : judge.output + "(judge's status " + std::to_string(judge.status) + ")"};
    }
};

TEST_F(CountryQuery, APositionThatNothingOfTheMapIsNearIsAnErrorForWhereAsForRoute) {
    // The gulf of Guinea, the pole, the Alps of Salzburg, the Pacific.
    for (const char* far : {"0,0", "90,0", "47.4,13.0", "-45,170"}) {
        SCOPED_TRACE(far);
        const Outcome where = mapquery(maps().string(), {"where", far});
        EXPECT_EQ(where.status, 1) << where.output;
        EXPECT_EQ(member(where.output, "error"), std::string("no place is near ") + far) << where.output;
        const Outcome route = mapquery(maps().string(), {"route", kVaduz, far});
        EXPECT_EQ(route.status, 1) << route.output;
        EXPECT_TRUE(member(route.output, "error")) << route.output;
    }
    // Inside the country a place is near: a street in Vaduz, and above the valley, far from any street, its commune.
    for (const char* near : {kVaduz, "47.0950,9.5950"}) {
        const Outcome where = mapquery(maps().string(), {"where", near});
        EXPECT_EQ(where.status, 0) << where.output;
        EXPECT_FALSE(member(where.output, "text").value_or("").empty()) << where.output;
    }
}

TEST_F(CountryQuery, EveryAnswerIsOneJsonObjectWhateverBytesTheCommandLineHolds) {
    const std::string set = (out() / "set.csv").string();
    std::ofstream(set) << "VADUZ-\xff\xfe;3200" << std::string(23, ';') << "9.5209;47.1410;9.5100;47.1660\n";
    const std::string garbage = (out() / "\xff\xfe.route").string();
    std::ofstream(garbage) << "Route\xff\xfe\x01";
    const std::string notUtf8 = "\xff\xfe\xc3\x28", overlong = "\xc0\xaf", surrogate = "\xed\xa0\x80";
    const std::vector<std::vector<std::string>> cases = {
        {"where", notUtf8},
        {"where", "47.1" + overlong + ",9.5"},
        {"where", surrogate},
        {"where", "\"quoted\\\" \x01\x1f\t\n"},
        {"where", ""},
        {"where", "nan,nan"},
        {"where", "1e999,1"},
        {"where", std::string(5000, '\xe9')},
        {"where", kVaduz},
        {"search", notUtf8, surrogate},
        {"search", "Vaduz", "St\344dtle"},  // typed in Latin-1
        {"search", "Vaduz", "Städtle", "\3771"},
        {"search", "", "", "--postcode=" + notUtf8},
        {"search", "\"", "\\"},
        {"poi", notUtf8},
        {"poi", "Rath\xe4us"},
        {"route", notUtf8 + ",1", kSchaan},
        {"route", kVaduz, kSchaan, "--" + notUtf8},
        {"route", kVaduz, kSchaan, "--save", (out() / notUtf8 / "x.route").string()},
        {"route", kVaduz, kSchaan, "--directions"},
        {"load", (out() / (notUtf8 + ".route")).string()},
        {"load", garbage},
        {"openlr", (out() / (notUtf8 + ".csv")).string(), (out() / "t.trf").string()},
        {"openlr", set, (out() / surrogate / "t.trf").string()},
        {"openlr", set, (out() / "t.trf").string()},
    };
    for (const auto& words : cases) {
        std::string shown;
        for (const std::string& w : words) shown += w.substr(0, 60) + " ";
        SCOPED_TRACE(shown);
        const auto [status, judgement] = judged(maps().string(), words);
        EXPECT_TRUE(status == 0 || status == 1) << status;
        EXPECT_EQ(judgement, "");
    }
    // A data folder that is not there is named in its error, bytes and all.
    const auto [status, judgement] = judged((out() / notUtf8).string(), {"where", kVaduz});
    EXPECT_EQ(status, 1);
    EXPECT_EQ(judgement, "");
}

/// Names, sizes and modification times of a folder's entries, and of the folder itself.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> listing(const fs::path& folder) {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> entries;
    entries["."] = {0, fs::last_write_time(folder)};
    for (const auto& entry : fs::directory_iterator(folder))
        entries[entry.path().filename().string()] = {entry.is_regular_file() ? entry.file_size() : 0,
                                                     entry.last_write_time()};
    return entries;
}

TEST_F(CountryQuery, NoQueryWritesIntoTheDataFolderOrBesideIt) {
    const std::string route = (out() / "trip.route").string(), set = (out() / "set.csv").string();
    std::ofstream(set) << "VADUZ-SCHAAN;3200" << std::string(23, ';') << "9.5209;47.1410;9.5100;47.1660\n";
    struct Command {
        std::vector<std::string> words;
        int status;
    };
    const Command commands[] = {
        {{"where", kVaduz}, 0},
        {{"where", "0,0"}, 1},
        {{"search", "Vaduz", "Städtle"}, 0},
        {{"poi", "Rathaus"}, 0},
        {{"route", kVaduz, kSchaan, "--save", route}, 0},
        {{"load", route, "--directions"}, 0},
        {{"load", (out() / "missing.route").string()}, 1},
        {{"openlr", set, (out() / "traffic.trf").string()}, 0},
    };
    // The folder as a host path, relative to its parent and to the folder above (the separator of the programs'
    // paths nowhere in it), and with a trailing separator.
    const std::vector<std::pair<std::string, fs::path>> forms = {
        {maps().string(), fs::current_path()},
        {"maps", parent()},
        {"parent/maps", folder_->path()},
        {"maps/", parent()},
    };
    const auto runAll = [&] {
        for (const auto& [folder, directory] : forms)
            for (const Command& c : commands) {
                SCOPED_TRACE(folder + " " + c.words[0] + " " + c.words[1]);
                const auto [status, judgement] = judged(folder, c.words, directory);
                EXPECT_EQ(status, c.status);
                EXPECT_EQ(judgement, "");
            }
    };
    // A user whose settings were never stored: the route calculator's settings are asked for, and not made.
    const fs::path settings = out() / "settings";
    ::setenv("WENDAR_REGISTRY", settings.c_str(), 1);
    const auto before = listing(maps()), parentBefore = listing(parent());
    runAll();
    EXPECT_EQ(listing(maps()), before) << "no user-data file is made";
    EXPECT_EQ(listing(parent()), parentBefore);
    EXPECT_FALSE(fs::exists(settings));
    EXPECT_TRUE(fs::exists(route));

    // A user-data file that cannot be read is read around, not moved aside or written over.
    std::ofstream(maps() / "maps.poi") << "not the user's points";
    const auto damaged = listing(maps()), parentDamaged = listing(parent());
    runAll();
    EXPECT_EQ(listing(maps()), damaged);
    EXPECT_EQ(listing(parent()), parentDamaged);
    fs::remove(maps() / "maps.poi");
}

TEST_F(CountryQuery, ARouteFileThatIsNotThereIsSaidToBeMissing) {
    const std::string missing = (out() / "nowhere.route").string();
    const Outcome out = mapquery(maps().string(), {"load", missing});
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(member(out.output, "error"), "no such route file: " + missing) << out.output;
}

}  // namespace
