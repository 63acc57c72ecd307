// The leak checker runs when a program ends and scans every thread's memory for pointers, the thread-local blocks
// of libraries loaded at run time among them. Where such a block lies 16 bytes past a page boundary, the checker of
// this toolchain takes the 16 bytes before it (the allocator's own record of the block) for the C library's
// description of the block, scans the nonsense range it reads there and crashes ("Tracer caught signal 11 ...
// LeakSanitizer has encountered a fatal error"). The software GL driver's compiler keeps such a block for the main
// thread, so about one start in 250 of any program that draws with it ended that way, however cleanly it exited.
// The test environment therefore leaves those blocks to the checker's other way of finding them (every block that
// the dynamic loader allocates counts as reachable and is scanned) and turns off the way that misreads them:
// intercept_tls_get_addr=0 in ASAN_OPTIONS.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/child_process.h"

using namespace std::chrono_literals;

TEST(LeakCheck, AProgramWhoseLoadedLibraryKeepsAThreadBlockOnAnUnluckyAddressEndsCleanly) {
#ifndef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "built without the address sanitizer";
#endif
    const testsupport::ChildOutcome run =
        testsupport::runChild({{THREAD_BLOCK_EXIT, THREAD_BLOCK_LIBRARY}, {}, {}}, 60s);
    if (run.exitCode == 0 && run.output.find("thread block at 16 past") == std::string::npos)
        GTEST_SKIP() << "the allocator did not put the block where it was meant to go:\n" << run.output;
    EXPECT_TRUE(run.signal == 0 && run.exitCode == 0)
        << "ended with exit code " << run.exitCode << " and signal " << run.signal << ":\n"
        << run.output;
}
