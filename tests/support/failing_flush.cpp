#include "support/failing_flush.h"

#include <dlfcn.h>
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>

namespace {

std::mutex g_lock;
std::filesystem::path g_file;
std::atomic<int> g_refused{0};

bool refuses(int fd) {
    std::lock_guard guard(g_lock);
    if (g_file.empty()) return false;
    std::error_code ec;
    const std::filesystem::path open = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return !ec && open == g_file;
}

}  // namespace

// Stands in for the C library's fsync in this test program; the real one does the work for every other file.
extern "C" int fsync(int fd) {
    if (refuses(fd)) {
        ++g_refused;
        errno = EIO;
        return -1;
    }
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
    return real ? real(fd) : 0;
}

namespace testsupport {

FailingFlush::FailingFlush(const std::filesystem::path& file) {
    std::lock_guard guard(g_lock);
    g_file = std::filesystem::absolute(file).lexically_normal();
    g_refused = 0;
}

FailingFlush::~FailingFlush() {
    std::lock_guard guard(g_lock);
    g_file.clear();
}

int FailingFlush::refused() const { return g_refused; }

}  // namespace testsupport
