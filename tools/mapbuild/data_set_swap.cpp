#include "data_set_swap.h"

#include "platform/os/error.h"
#include "platform/os/file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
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

// The files of a data set as a build leaves it: the data file, its preload
// list, its road graph and its search index, named for the input, beside the
// descriptors, the graph's extra data and the scale bands under names of their
// own. A set without roads has no graph files.
constexpr std::array<std::string_view, 4> kNamedForInput = {".kvdf", ".fpi", ".kvg", ".qsi"};
constexpr std::array<std::string_view, 6> kFixedNames = {
    "_KVDF.KCF", "_QSI.KCF", "_KVG.KCF", "roadgraphextradata.dr", "roadgraphextradata.ena", "data.ini"};
constexpr std::string_view kDataFileExtension = ".kvdf";
constexpr std::string_view kScaleBands = "data.ini";
/// Whether a folder's name is that of a slot that a map of several sets fills.
bool isSetFolder(std::string_view name) {
    return name.size() == 2 && name[0] == 'D' && name[1] >= '0' && name[1] <= '9';
}

// How many of a folder's foreign names a refusal lists.
constexpr std::size_t kNamesShown = 3;

/// The stem of a name that a build gives a file after its input ("x" of
/// "x.kvdf"), or an empty view.
std::string_view inputStemOf(std::string_view name) {
    for (const std::string_view extension : kNamedForInput) {
        if (name.size() <= extension.size() || !name.ends_with(extension)) continue;
        const std::string_view stem = name.substr(0, name.size() - extension.size());
        const bool plain = std::all_of(stem.begin(), stem.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        });
        return plain ? stem : std::string_view();
    }
    return {};
}

std::string whyNotReplaceable(const fs::path& folder, const std::string& shownAs) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (status.type() == fs::file_type::not_found) return {};
    if (ec) return "cannot look at " + shownAs + ": " + ec.message();
    if (!fs::is_directory(status)) return shownAs + " is not a folder";
    std::vector<std::string> foreign;
    std::set<std::string> stems;  // of the files named for an input
    bool dataFile = false, scaleBands = false, empty = true;
    std::size_t setFolders = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        empty = false;
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        // A link or a folder inside is never a build's, whatever its name.
        const bool regular = entry.symlink_status(typeError).type() == fs::file_type::regular;
        const std::string_view fromInput = inputStemOf(name);
        const bool fixed = std::find(kFixedNames.begin(), kFixedNames.end(), name) != kFixedNames.end();
        const bool ours = regular && (fixed || !fromInput.empty());
        // A map of several sets holds each in the folder of its slot, itself a whole set that a build wrote.
        if (!ours && isSetFolder(name) && entry.symlink_status(typeError).type() == fs::file_type::directory) {
            if (std::string why = whyNotReplaceable(entry.path(), shownAs + "/" + name); !why.empty()) return why;
            ++setFolders;
            continue;
        }
        if (!ours) {
            foreign.push_back(name + (entry.is_directory(typeError) ? "/" : ""));
            continue;
        }
        if (!fromInput.empty()) stems.emplace(fromInput);
        dataFile |= name.ends_with(kDataFileExtension);
        scaleBands |= name == kScaleBands;
    }
    if (ec) return "cannot read the folder " + shownAs + ": " + ec.message();
    if (empty) return {};
    const std::string rule =
        ": mapbuild replaces only a new or empty folder, or one that holds a data set that it made and nothing else";
    if (!foreign.empty()) {
        std::sort(foreign.begin(), foreign.end());
        std::string names;
        for (std::size_t i = 0; i < std::min(foreign.size(), kNamesShown); ++i) names += (i ? ", " : "") + foreign[i];
        if (foreign.size() > kNamesShown) names += " and " + std::to_string(foreign.size() - kNamesShown) + " more";
        return shownAs + " holds files that are no part of a map data set (" + names + ")" + rule;
    }
    // Two data sets' files together are not one set that a build wrote.
    if (stems.size() > 1) {
        std::string names;
        for (const std::string& stem : stems) names += (names.empty() ? "" : ", ") + stem;
        return shownAs + " holds the files of more than one data set (" + names + ")" + rule;
    }
    if (setFolders > 0 && (dataFile || !scaleBands))
        return shownAs + " holds map sets beside a data set of its own" + rule;
    if (setFolders > 0) return {};
    if (!dataFile || !scaleBands) return shownAs + " holds no whole map data set" + rule;
    return {};
}

std::string flushFailure(const fs::path& path, platform::Error error) {
    return "the disk did not take " + path.string() + ": " +
           std::error_code(platform::hostErrno(error), std::generic_category()).message();
}

// After a swap the new set stands under the target's name; that the name
// holds is on the disk once the folder that lists it is flushed.
std::string flushNames(const fs::path& target) {
    const fs::path parent = target.parent_path();
    if (const platform::Error error = platform::flushHostPath(parent))
        return "the new data set is in " + target.string() + ", but " + flushFailure(parent, error);
    return {};
}

}  // namespace

void startWriteBack(const fs::path& file) {
    // Only a head start: whatever it leaves, `flushDataSet` flushes.
    (void)platform::startWriteBackHost(file);
}

std::string flushDataSet(const fs::path& folder) {
    std::vector<fs::path> paths{folder};
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        const fs::file_type type = it->symlink_status(typeError).type();
        if (type == fs::file_type::regular || type == fs::file_type::directory) paths.push_back(it->path());
    }
    if (ec) return "cannot read the folder " + folder.string() + ": " + ec.message();
    // Each flush only waits on the disk, and flushes that wait together share
    // the file system's commits: every one has a thread of its own, so that
    // all of them take about as long as the slowest.
    std::mutex failing;
    std::string failure;
    const auto flush = [&](const fs::path& path) {
        if (const platform::Error error = platform::flushHostPath(path)) {
            const std::lock_guard<std::mutex> lock(failing);
            if (failure.empty()) failure = flushFailure(path, error);
        }
    };
    std::vector<std::thread> flushing;
    flushing.reserve(paths.size());
    for (const fs::path& path : paths) {
        try {
            flushing.emplace_back(flush, std::cref(path));
        } catch (const std::system_error&) {
            flush(path);  // no thread to spare: flushed here
        }
    }
    for (std::thread& thread : flushing) thread.join();
    return failure;
}

std::string whyNotReplaceable(const fs::path& target) { return whyNotReplaceable(target, target.string()); }

std::string replaceDataSet(const fs::path& finished, const fs::path& target) {
    // Whole on the disk before it takes the older set's place, so that a
    // power cut leaves one or the other and never a set of short files.
    if (std::string failure = flushDataSet(finished); !failure.empty()) return failure;
    std::error_code ec;
    if (!fs::exists(target, ec)) {
        fs::rename(finished, target, ec);
        return ec ? "cannot rename the data set into " + target.string() + ": " + ec.message() : flushNames(target);
    }
    if (const std::string why = whyNotReplaceable(target); !why.empty()) return why;
    if (renameat2(AT_FDCWD, finished.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        // The older set now lies under the finished folder's name. It is
        // looked at again there, as it was before the build: what was put
        // into it meanwhile goes back under the target's name, untouched.
        if (const std::string why = whyNotReplaceable(finished, target.string()); !why.empty()) {
            if (renameat2(AT_FDCWD, finished.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0)
                return why + "; it now lies at " + finished.string() + ", and the new data set at " + target.string();
            return why;
        }
        const std::string unconfirmed = flushNames(target);
        fs::remove_all(finished, ec);
        return unconfirmed;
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
    if (const std::string why = whyNotReplaceable(old, target.string()); !why.empty()) {
        std::error_code ignored;
        fs::rename(old, target, ignored);
        return ignored ? why + "; it now lies at " + old.string() : why;
    }
    fs::rename(finished, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::rename(old, target, ignored);
        return "cannot rename the data set into " + target.string() + ": " + ec.message();
    }
    const std::string unconfirmed = flushNames(target);
    fs::remove_all(old, ec);
    return unconfirmed;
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
        // Only a data set is removed; a folder of anything else is left where it is.
        if (whyNotReplaceable(old).empty()) fs::remove_all(old, ignored);
    }
    for (const fs::path& partial : partials) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
    }
}

}  // namespace mapbuild
