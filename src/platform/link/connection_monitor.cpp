#include "platform/link/connection_monitor.h"

#include <sys/inotify.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace platform {
namespace {

constexpr std::uint32_t kFolderEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_CLOSE_WRITE;

}  // namespace

bool isDeviceFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    return std::filesystem::is_regular_file(folder / "device.ini", ec) &&
           std::filesystem::is_directory(folder / "storage", ec);
}

ConnectionMonitor::~ConnectionMonitor() { stop(); }

std::vector<std::filesystem::path> ConnectionMonitor::watchedFolders(const std::vector<std::filesystem::path>& named) {
    std::vector<std::filesystem::path> folders;
    const auto add = [&](const std::filesystem::path& folder) {
        if (folder.empty()) return;
        const auto clean = folder.lexically_normal();
        if (std::find(folders.begin(), folders.end(), clean) == folders.end()) folders.push_back(clean);
    };
    if (const char* device = std::getenv("WENDAR_DEVICE"); device && *device) add(device);
    for (const auto& folder : named) add(folder);
    return folders;
}

Error ConnectionMonitor::start(std::vector<std::filesystem::path> folders, ConnectionSink& sink) {
    stop();
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return fromErrno(errno);
    sink_ = &sink;
    folders_ = std::move(folders);
    rewatch();
    evaluate();
    return ERROR_SUCCESS;
}

void ConnectionMonitor::stop() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    watches_.clear();
    connected_.reset();
    sink_ = nullptr;
}

// A folder is watched itself and through its parent, so that its creation,
// its removal and its device.ini are all seen. What does not exist yet is
// watched through the nearest folder above it that does.
void ConnectionMonitor::rewatch() {
    for (const auto& [watch, path] : watches_) ::inotify_rm_watch(fd_, watch);
    watches_.clear();
    for (const auto& folder : folders_) {
        for (auto path = folder; !path.empty(); path = path.parent_path()) {
            const int watch = ::inotify_add_watch(fd_, path.c_str(), kFolderEvents | IN_ONLYDIR);
            if (watch >= 0) watches_[watch] = path;
            if (path != folder && watch >= 0) break;
            if (path == path.parent_path()) break;
        }
        const int storage = ::inotify_add_watch(fd_, (folder / "storage").c_str(), IN_DELETE_SELF | IN_MOVE_SELF);
        if (storage >= 0) watches_[storage] = folder / "storage";
    }
}

void ConnectionMonitor::dispatch() {
    if (fd_ < 0) return;
    alignas(inotify_event) char buffer[4096];
    bool changed = false;
    for (;;) {
        const auto count = ::read(fd_, buffer, sizeof buffer);
        if (count <= 0) break;
        // Removing the old watches below queues an IN_IGNORED for each of them;
        // counting those as changes would rewatch for ever.
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (!(event->mask & IN_IGNORED)) changed = true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    if (!changed) return;
    rewatch();
    evaluate();
}

void ConnectionMonitor::evaluate() {
    if (!sink_) return;
    if (connected_ && isDeviceFolder(*connected_)) return;
    if (connected_) {
        connected_.reset();
        sink_->onLogDisconnection();
    }
    for (const auto& folder : folders_) {
        if (!isDeviceFolder(folder)) continue;
        connected_ = folder;
        sink_->onLogActive(folder);
        return;
    }
}

}  // namespace platform
