/*
 * Forks a child whose output and error share one pipe, and gathers what arrives until the pipe
 * ends or the time is up. Complete lines go to the program's watcher on the way, and the child is
 * reaped last, which yields its status and memory use.
 */
#include "support/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void execChild(const ChildProgram& program, int outputEnd) {
    dup2(outputEnd, 1);
    dup2(outputEnd, 2);
    close(outputEnd);
    for (const auto& [name, value] : program.environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& arg : program.argv) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // No PATH search takes place, so argv[0] must be a path. When the start fails, _exit leaves
    // without flushing the stdio buffers copied from the parent, and the caller sees exit code
    // 127.
    execv(argv[0], argv.data());
    _exit(127);
}

/// Hands every complete line of what arrived to the watcher; true when it asks to stop.
bool watchLines(std::string& pending, const ChildProgram& program) {
    // Text after the last newline stays in `pending` until the rest of its line arrives.
    if (!program.stopWhen) return false;
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (program.stopWhen(line)) return true;
    }
    return false;
}

}  // namespace

// The setting survives execv, so the started program keeps it.
void endWithParent() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

ChildOutcome runChild(const ChildProgram& program, std::chrono::milliseconds limit) {
    ChildOutcome outcome;
    int ends[2];
    if (program.argv.empty() || pipe(ends) != 0) return outcome;
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        endWithParent();
        close(ends[0]);
        execChild(program, ends[1]);
    }
    // While the parent held a writing end, read would never report the end of the output.
    close(ends[1]);
    if (pid < 0) {
        close(ends[0]);
        return outcome;
    }

    // Read until the child closes its end (it ended) or the time is up; the pipe's end is the clock's only waiter.
    std::string pending;
    bool stopAsked = false;
    for (;;) {
        // Measured from the start each turn, so interruptions do not extend the limit: 1200 ms
        // into 5000 leaves 3800.
        const auto left = limit - std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (left.count() <= 0) {
            outcome.timedOut = true;
            break;
        }
        pollfd wait{ends[0], POLLIN, 0};
        const int ready = poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;  // the next turn notices the time
        char buffer[4096];
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got <= 0) break;
        outcome.output.append(buffer, static_cast<std::size_t>(got));
        pending.append(buffer, static_cast<std::size_t>(got));
        // SIGTERM is sent once; reading goes on, so the child's last output is still collected.
        if (!stopAsked && watchLines(pending, program)) {
            stopAsked = true;
            kill(pid, SIGTERM);
        }
    }
    close(ends[0]);
    if (outcome.timedOut) kill(pid, SIGKILL);

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    outcome.maxRssKb = usage.ru_maxrss;
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    // After a timeout the signal was sent from here, so it is not reported as the child's.
    if (WIFSIGNALED(status) && !outcome.timedOut) outcome.signal = WTERMSIG(status);
    return outcome;
}

}  // namespace testsupport
