/*
 * Runs a test body in a forked child that mounts a small tmpfs in its own namespaces and fills it
 * first. The parent's mounts stay as they were.
 */
#include "support/full_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {
namespace {

constexpr int kNoNamespace = 77;

bool writeProcFile(const char* file, const std::string& text) {
    const int fd = ::open(file, O_WRONLY);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0) ::close(fd);
    return written;
}

}  // namespace

// Gives the raw wait status, not the exit code: a body returning 3 yields 768. The result is -1
// without namespaces, so the body must not return 77.
int runOnAFullDisk(const std::filesystem::path& disk, int (*body)(const std::filesystem::path& disk)) {
    const pid_t child = ::fork();
    if (child == 0) {
        // Read before unshare, since the new namespace has no mapping for them yet.
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(kNoNamespace);
        // An unprivileged process may write gid_map only after setgroups is denied.
        if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            ::_exit(kNoNamespace);
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) ::_exit(kNoNamespace);
        const int fill = ::open((disk / "fill").c_str(), O_WRONLY | O_CREAT, 0600);
        const char block[4096] = {};
        while (fill >= 0 && ::write(fill, block, sizeof block) > 0) {
        }
        if (fill >= 0) ::close(fill);
        ::_exit(body(disk));
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace ? -1 : status;
}

}  // namespace testsupport
