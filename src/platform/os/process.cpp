/*
 * Starts, watches, lists and kills programs that lie in the running program's own folder, and
 * gives access to the command line and environment. Names are resolved by productProgram before a
 * start, and running processes are recognised by the target of their /proc entry. A Process owns
 * one child: start records its pid and a pidfd, wait and exitCode collect its end through reap,
 * and the destructor leaves an unfinished child to a background thread.
 */
#include "platform/os/process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/os/device.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "platform/os/thread.h"

extern char** environ;

namespace platform {
namespace {

// The host file name of a program of the product, from its name with or
// without folder and ".exe"; empty when the product has none of that name.
std::filesystem::path productProgram(std::u16string_view program) {
    // Any folder part is dropped, so a caller's path cannot lead to another folder: "C:\x\Foo.EXE"
    // becomes "Foo", which also matches a host file "foo".
    const size_t cut = program.find_last_of(u"\\/");
    if (cut != std::u16string_view::npos) program.remove_prefix(cut + 1);
    if (program.size() > 4 && equalsNoCase(program.substr(program.size() - 4), u".exe")) program.remove_suffix(4);
    if (program.empty() || program == u"." || program == u"..") return {};
    const auto folder = executableFolder();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!equalsNoCase(fromUtf8(it->path().filename().string()), program)) continue;
        struct stat st {};
        // Folders and files that their owner may not execute are passed over, and the search goes
        // on.
        if (::stat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR)) return it->path();
    }
    return {};
}

bool isProductProcess(int pid, std::filesystem::path* exe) {
    std::error_code ec;
    // The kernel's link names the executable really running, unlike the process name, which a
    // program can change. Reading it fails for a process that has ended or may not be inspected,
    // and such a process counts as foreign.
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    if (ec || target.parent_path() != executableFolder()) return false;
    if (exe) *exe = target;
    return true;
}

}  // namespace

Process::~Process() {
    // A child that nobody waits for is reaped in the background, so that it
    // does not linger once it ends.
    if (pid_ > 0 && !ended_) {
        // The pid is copied because the thread outlives this object.
        const int pid = pid_;
        std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    }
    if (pidfd_ >= 0) ::close(pidfd_);
}

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), pidfd_(other.pidfd_), ended_(other.ended_), exitCode_(other.exitCode_) {
    // Without a pid and a pidfd the source's destructor does nothing, so the child has a single
    // owner.
    other.pid_ = -1;
    other.pidfd_ = -1;
}

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        this->~Process();
        pid_ = other.pid_;
        pidfd_ = other.pidfd_;
        ended_ = other.ended_;
        exitCode_ = other.exitCode_;
        other.pid_ = -1;
        other.pidfd_ = -1;
    }
    return *this;
}

Error Process::start(std::u16string_view program, std::u16string_view commandLine) {
    // pid_ stays set after the child has ended, so one object does not start a second program.
    if (pid_ > 0) return ERROR_ALREADY_EXISTS;
    const auto path = productProgram(program);
    if (path.empty()) return ERROR_FILE_NOT_FOUND;
    const std::string file = path.string();
    const std::string line = toUtf8(commandLine);
    // An empty command line puts the null terminator in second place, so the child gets no
    // argument; otherwise the whole line is one argument, spaces included.
    char* argv[] = {const_cast<char*>(file.c_str()), line.empty() ? nullptr : const_cast<char*>(line.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno. Passing environ hands
    // on changes made by setEnvironmentVariable.
    const int error = ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) return fromErrno(error);
    pid_ = pid;
    // The pid cannot have been reused yet, as the child is not reaped before this point. On a
    // kernel without this call the result is -1, and wait() falls back to waitpid.
    pidfd_ = int(::syscall(SYS_pidfd_open, pid, 0));
    ended_ = false;
    return ERROR_SUCCESS;
}

void Process::reap(bool block) {
    // After a successful waitpid the kernel may give the pid to another process, so ended_
    // prevents a second wait on it.
    if (pid_ <= 0 || ended_) return;
    int status = 0;
    const int result = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (result == pid_) {
        ended_ = true;
        // A normal exit keeps its status, 0 to 255; death by a signal sets the top two bits, so
        // SIGKILL (9) gives 0xC0000009. Neither can equal STILL_ACTIVE (259).
        exitCode_ = WIFEXITED(status) ? std::uint32_t(WEXITSTATUS(status)) : 0xC0000000u | WTERMSIG(status);
    }
}

std::uint32_t Process::wait(std::uint32_t timeoutMs) {
    if (pid_ <= 0) return WAIT_FAILED;
    reap(false);
    if (ended_) return WAIT_OBJECT_0;
    if (pidfd_ >= 0) {
        pollfd entry{pidfd_, POLLIN, 0};
        int n;
        do n = ::poll(&entry, 1, timeoutMs == INFINITE ? -1 : int(timeoutMs));
        while (n < 0 && errno == EINTR);
        if (n == 0) return WAIT_TIMEOUT;
        // The pidfd turns readable when the child ends, so this blocking call returns promptly and
        // collects the status.
        reap(true);
    } else {
        reap(timeoutMs == INFINITE);
    }
    return ended_ ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

std::uint32_t Process::exitCode() {
    reap(false);
    return ended_ ? exitCode_ : STILL_ACTIVE;
}

bool isProductProgram(std::u16string_view program) { return !productProgram(program).empty(); }

std::vector<ProcessEntry> listProductProcesses() {
    std::vector<ProcessEntry> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only the all-digit entries of /proc are processes; the check also keeps stoi from
        // throwing on other names.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::filesystem::path exe;
        if (!isProductProcess(std::stoi(name), &exe)) continue;
        found.push_back({std::uint32_t(std::stoul(name)), fromUtf8(exe.filename().string()) + u".exe"});
    }
    return found;
}

Error terminateProductProcess(std::uint32_t id) {
    // To kill(), 0 means the caller's whole process group, and an id above 0x7FFFFFFF would turn
    // into a negative pid, which addresses groups as well.
    if (id == 0 || id > 0x7FFFFFFFu || !isProductProcess(int(id), nullptr)) return ERROR_ACCESS_DENIED;
    return ::kill(pid_t(id), SIGKILL) == 0 ? ERROR_SUCCESS : fromErrno(errno);
}

// Skips the program name and joins the rest with single spaces. A line passed by Process::start
// arrives as one argument and comes back unchanged; separate arguments such as a and "b c" become
// "a b c".
std::u16string commandLine(int argc, char** argv) {
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += u' ';
        line += fromUtf8(argv[i]);
    }
    return line;
}

bool getEnvironmentVariable(std::u16string_view name, std::u16string& out) {
    const char* value = std::getenv(toUtf8(name).c_str());
    // A variable set to an empty text still counts as found; `out` changes only on success.
    if (!value) return false;
    out = fromUtf8(value);
    return true;
}

Error setEnvironmentVariable(std::u16string_view name, const std::u16string* value) {
    if (name.empty() || name.find(u'=') != std::u16string_view::npos) return ERROR_INVALID_PARAMETER;
    const std::string key = toUtf8(name);
    // The 1 replaces an existing value. Removing a variable that is not set also succeeds.
    const int result = value ? ::setenv(key.c_str(), toUtf8(*value).c_str(), 1) : ::unsetenv(key.c_str());
    return result == 0 ? ERROR_SUCCESS : fromErrno(errno);
}

}  // namespace platform
