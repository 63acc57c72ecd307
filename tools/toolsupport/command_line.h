#pragma once

// The options of a tool that takes none but --help: the usage printed on request, and a word starting with '-'
// refused, since it would otherwise be taken as the name of a file or folder to write.

namespace toolsupport {

/// Prints the usage to stdout and answers 0 when any argument is --help or -h; else, for the first argument that
/// starts with '-', says "TOOL: unknown option ..." with the usage on stderr and answers 2. Answers -1 when the
/// command line holds no option, so that the tool goes on.
int answerOptions(const char* tool, const char* usage, int argc, char** argv);

}  // namespace toolsupport
