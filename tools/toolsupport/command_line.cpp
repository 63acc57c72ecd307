/*
 * Screens the arguments in two passes, help first, so that a help request anywhere wins: "-x
 * --help" gives 0, not 2.
 */
#include "command_line.h"

#include <cstdio>
#include <cstring>

namespace toolsupport {

int answerOptions(const char* tool, const char* usage, int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "%s: unknown option %s\n", tool, argv[i]);
            std::fputs(usage, stderr);
            return 2;
        }
    return -1;
}

}  // namespace toolsupport
