#pragma once

// Tells the PC when a device is connected or removed. A device is a folder
// (device.ini beside storage/); the monitor watches the folders it is given
// with inotify and reports a change when one of them becomes a device or
// stops being one. Like the PC's connection manager it links one device at a
// time: the first watched folder that is a device.
//
// The monitor does no work of its own: the program's event loop watches
// descriptor() and calls dispatch() when it is readable, so the sink hears
// every change on the thread that runs that loop.

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "platform/os/error.h"

namespace platform {

class ConnectionSink {
public:
    virtual ~ConnectionSink() = default;
    /// A device folder has been connected.
    virtual void onLogActive(const std::filesystem::path& folder) = 0;
    /// The connected device folder has gone.
    virtual void onLogDisconnection() = 0;
};

class ConnectionMonitor {
public:
    ConnectionMonitor() = default;
    ~ConnectionMonitor();
    ConnectionMonitor(const ConnectionMonitor&) = delete;
    ConnectionMonitor& operator=(const ConnectionMonitor&) = delete;

    /// Watches the folders (which need not exist yet) and reports a device
    /// that is already there at once.
    Error start(std::vector<std::filesystem::path> folders, ConnectionSink& sink);
    void stop();

    /// Readable when changes wait; -1 before start().
    int descriptor() const { return fd_; }
    /// Reads what has changed and tells the sink.
    void dispatch();

    /// The connected device folder, when there is one.
    const std::optional<std::filesystem::path>& connected() const { return connected_; }

    /// The folders named by WENDAR_DEVICE and by a list of folders (the
    /// setting), without repeats and without empty names.
    static std::vector<std::filesystem::path> watchedFolders(const std::vector<std::filesystem::path>& named);

private:
    void rewatch();
    void evaluate();

    int fd_ = -1;
    ConnectionSink* sink_ = nullptr;
    std::vector<std::filesystem::path> folders_;
    std::map<int, std::filesystem::path> watches_;
    std::optional<std::filesystem::path> connected_;
};

/// Whether a folder is a device now: it holds device.ini and storage/.
bool isDeviceFolder(const std::filesystem::path& folder);

}  // namespace platform
