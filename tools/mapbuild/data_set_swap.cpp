#include "data_set_swap.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace mapbuild {
namespace {

constexpr std::string_view kPartial = ".partial-";
constexpr std::string_view kOld = ".old-";

/// The process id behind `prefix` in a working folder's name, or 0.
pid_t ownerOf(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    pid_t pid = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    const auto [end, error] = std::from_chars(first, last, pid);
    return error == std::errc() && end == last && pid > 0 ? pid : 0;
}

bool isRunning(pid_t pid) { return pid == getpid() || kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string replaceDataSet(const fs::path& finished, const fs::path& target) {
    std::error_code ec;
    if (!fs::exists(target, ec)) {
        fs::rename(finished, target, ec);
        return ec ? "cannot rename the data set into " + target.string() + ": " + ec.message() : std::string();
    }
    if (renameat2(AT_FDCWD, finished.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        // The older set now lies under the finished folder's name.
        fs::remove_all(finished, ec);
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return "cannot replace " + target.string() + ": " + std::error_code(errno, std::generic_category()).message();
    }
    // A file system that cannot exchange two names: the older set is moved
    // aside first, where a later build finds and restores it if this one stops.
    const fs::path old =
        target.parent_path() / (target.filename().string() + std::string(kOld) + std::to_string(getpid()));
    fs::rename(target, old, ec);
    if (ec) return "cannot replace " + target.string() + ": " + ec.message();
    fs::rename(finished, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::rename(old, target, ignored);
        return "cannot rename the data set into " + target.string() + ": " + ec.message();
    }
    fs::remove_all(old, ec);
    return {};
}

void removeStaleWork(const fs::path& target) {
    std::error_code ec;
    const std::string name = target.filename().string();
    std::vector<fs::path> olds, partials;
    for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
        const std::string entryName = entry.path().filename().string();
        if (const pid_t owner = ownerOf(entryName, name + std::string(kOld)); owner && !isRunning(owner))
            olds.push_back(entry.path());
        if (const pid_t owner = ownerOf(entryName, name + std::string(kPartial)); owner && !isRunning(owner))
            partials.push_back(entry.path());
    }
    for (const fs::path& old : olds) {
        std::error_code ignored;
        if (!fs::exists(target, ignored)) {
            fs::rename(old, target, ignored);
            if (!ignored) continue;
        }
        fs::remove_all(old, ignored);
    }
    for (const fs::path& partial : partials) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
    }
}

}  // namespace mapbuild
