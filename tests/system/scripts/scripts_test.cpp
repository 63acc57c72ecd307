// The project's own scripts run as the build and CI run them, on small trees and fake programs made here: the
// layer check on sources that include upward in each form a compiler accepts, and the fuzz run on targets that
// cannot start, end with an error or find something; and the quoting that the tests use for command lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/shell_command.h"
#include "support/test_data.h"

namespace fs = std::filesystem;

namespace {

using testsupport::runShell;
using testsupport::shellQuoted;

void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

/// A tree of two libraries, "low" and "high", where high links low and low links nothing.
class LayerTree : public ::testing::Test {
protected:
    void SetUp() override {
        write(folder / "src/low/a.h", "#pragma once\n");
        write(folder / "src/low/a.cpp", "#include \"low/a.h\"\n#include \"a.h\"\n#include <vector>\n");
        write(folder / "src/high/b.h", "#pragma once\n#include \"low/a.h\"\n");
        write(folder / "src/high/sub/c.h", "#pragma once\n#include \"../../low/a.h\"\n#include <low/a.h>\n");
        write(folder / "deps.txt", "low: \nhigh: low\n");
    }
    testsupport::ShellOutcome check() {
        return runShell(std::string(WENDAR_SOURCE_ROOT) + "/scripts/layer-check --root " +
                        shellQuoted(folder.path().string()) + " --deps " + shellQuoted((folder / "deps.txt").string()));
    }

    testsupport::TempFolder folder;
};

TEST_F(LayerTree, PassesATreeWhoseIncludesFollowTheLinks) {
    const auto outcome = check();
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_EQ(outcome.output, "");
}

TEST_F(LayerTree, NamesEachUpwardIncludeWhateverItsForm) {
    struct Case {
        const char* file;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"src/low/quoted.cpp", "#include \"high/b.h\""},
        {"src/low/angled.cpp", "#  include <high/b.h>"},
        {"src/low/relative.cpp", "#include \"../high/b.h\""},
        {"src/low/deep/nested.h", "#include \"../../high/sub/c.h\""},
        {"src/low/winding.cpp", "#include \"low/../high/sub/c.h\""},
    };
    for (const Case& c : cases) write(folder / c.file, std::string("#pragma once\n") + c.line + "\n");
    const auto outcome = check();
    EXPECT_EQ(outcome.status, 1) << outcome.output;
    for (const Case& c : cases)
        EXPECT_NE(outcome.output.find(std::string(c.file) + ":2 includes"), std::string::npos)
            << c.line << " is not reported in:\n"
            << outcome.output;
    EXPECT_EQ(outcome.output.find("src/low/a.cpp"), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.output.find("src/high/"), std::string::npos) << outcome.output;
}

TEST_F(LayerTree, SaysHowToMakeTheListOfLinksWhenItIsMissing) {
    fs::remove(folder / "deps.txt");
    const auto outcome = check();
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.output.find("cmake --preset release"), std::string::npos) << outcome.output;
}

/// One fuzz target's run, as scripts/fuzz runs each, with a program of the test's making.
testsupport::ShellOutcome fuzzRun(const fs::path& out, const std::string& program) {
    return runShell("cd " WENDAR_SOURCE_ROOT " && WENDAR_ROOT=" WENDAR_SOURCE_ROOT " out=" + shellQuoted(out.string()) +
                    " seconds=1 bash -c " +
                    shellQuoted("source scripts/lib/fuzz-target.sh && run_target fake " + program));
}

void writeProgram(const fs::path& file, const std::string& body) {
    write(file, "#!/bin/sh\n" + body + "\n");
    ::chmod(file.c_str(), 0755);
}

TEST(FuzzRun, FailsATargetThatCannotStartEndsWithAnErrorOrFindsSomething) {
    testsupport::TempFolder folder;
    // The last argument is the corpus folder; -artifact_prefix= names where findings go.
    writeProgram(folder / "clean", "echo stat::number_of_executed_units: 10\nexit 0");
    writeProgram(folder / "failing", "echo 'cannot read the corpus' >&2\nexit 3");
    writeProgram(folder / "finding",
                 "for a; do case $a in -artifact_prefix=*) touch \"${a#-artifact_prefix=}crash-1\";; esac; done\n"
                 "exit 0");
    write(folder / "plain", "not a program\n");
    struct Case {
        const char* program;
        int status;
        const char* says;
    };
    const std::vector<Case> cases = {
        {"clean", 0, "ok fake"},
        {"failing", 1, "FAILED fake: ended with status 3"},
        {"missing", 1, "FAILED fake: ended with status 127"},
        {"plain", 1, "FAILED fake: ended with status 126"},
        {"finding", 1, "FOUND fake: crash-1"},
    };
    for (const Case& c : cases) {
        const fs::path out = folder / (std::string("runs-") + c.program);
        const auto outcome = fuzzRun(out, (folder / c.program).string());
        EXPECT_EQ(outcome.status, c.status) << c.program << ": " << outcome.output;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.program << ": " << outcome.output;
    }
}

}  // namespace

TEST(ShellWords, AQuotedTextReachesTheCommandAsOneWordWhateverItHolds) {
    for (const std::string text : {"plain", "two words", "it's", "'", "a'b'c", "$HOME `x` \"q\" \\n"}) {
        const auto r = testsupport::runShell("printf '%s|' " + testsupport::shellQuoted(text));
        EXPECT_EQ(r.status, 0) << text;
        EXPECT_EQ(r.output, text + "|") << text;
    }
}
