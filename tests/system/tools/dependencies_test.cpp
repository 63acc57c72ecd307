// The query tool answers from a terminal or a server: it loads no window system, sound or GL library, so that it
// starts where none of them is installed. The programs that draw do load them, which shows that the check sees them.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell_command.h"

namespace {

/// The shared libraries that the dynamic linker loads for a program, one name a line as `ldd` gives them.
std::vector<std::string> loadedLibraries(const std::string& program) {
    const testsupport::ShellOutcome outcome = testsupport::runShell("ldd " + testsupport::shellQuoted(program));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    std::vector<std::string> names;
    std::istringstream lines(outcome.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        names.push_back(line.substr(start, line.find_first_of(" \t", start) - start));
    }
    return names;
}

/// Those of a window system (Qt), sound (ALSA) or GL (EGL, GLX, OpenGL, GLES and their dispatcher).
std::vector<std::string> windowSoundOrGl(const std::vector<std::string>& libraries) {
    static const std::regex kind(
        R"(^(.*/)?lib(Qt[0-9]*[A-Za-z]*|asound|EGL|GL|GLX|GLES[A-Za-z0-9_]*|OpenGL|GLdispatch)\.so.*)");
    std::vector<std::string> found;
    for (const std::string& name : libraries)
        if (std::regex_match(name, kind)) found.push_back(name);
    return found;
}

std::string listed(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    return text;
}

TEST(QueryTool, LoadsNoWindowSoundOrGlLibrary) {
    const std::vector<std::string> libraries = loadedLibraries(MAPQUERY_PROGRAM);
    ASSERT_FALSE(libraries.empty());
    EXPECT_TRUE(windowSoundOrGl(libraries).empty()) << "mapquery loads:\n" << listed(windowSoundOrGl(libraries));

    // The frame tool draws with the window system's painter: the same check finds it there.
    const std::vector<std::string> drawing = windowSoundOrGl(loadedLibraries(MAPFRAME_PROGRAM));
    EXPECT_FALSE(drawing.empty()) << "the check found no window system library in mapframe";
}

}  // namespace
