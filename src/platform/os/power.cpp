/*
 * Reports battery and external power, passes on requests to suspend, and keeps the machine from
 * idling. PowerService::forDevice loads the device description and picks one of two services: one
 * works on the kernel's supply folder and the session's D-Bus services, the other on values in the
 * device file and a request log. currentPowerService makes that choice on first use and keeps the
 * result for the process. Bus requests run through BusConnection, which calls functions that
 * BusLibrary looks up at run time, so a missing library ends as a failed call with a reason. A
 * hold is state of the service object and lasts until releaseAwake or destruction.
 */
#include "platform/os/power.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/os/device.h"
#include "platform/os/text.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr int kFullPercent = 100;

/// The first line of a sysfs attribute; none when it cannot be read.
std::optional<std::string> attribute(const fs::path& supply, const char* name) {
    std::ifstream in(supply / name);
    if (!in) return std::nullopt;
    std::string line;
    // An empty attribute sets end-of-file and yields an empty text; a read that fails without
    // reaching the end yields none.
    if (!std::getline(in, line) && !in.eof()) return std::nullopt;
    return trimmed(line);
}

// An attribute that could not be read stays none, so callers pick their own default with value_or.
std::optional<int> number(const std::optional<std::string>& text) {
    return text ? parseWhole<int>(*text) : std::nullopt;
}

// ---- the system bus, loaded by name so that a machine without it still runs

struct BusError {
    const char* name = nullptr;
    const char* message = nullptr;
    int needFree = 0;
};
// Both types stay incomplete: the library creates and frees the objects, and the code here just
// passes their pointers along.
struct Bus;
struct BusMessage;

/// The few calls of the host's bus library that the power service makes.
struct BusLibrary {
    using Open = int (*)(Bus**);
    using SetTimeout = int (*)(Bus*, std::uint64_t);
    using Call = int (*)(Bus*, const char*, const char*, const char*, const char*, BusError*, BusMessage**, const char*,
                         ...);
    using Read = int (*)(BusMessage*, const char*, ...);
    using ErrorFree = void (*)(BusError*);
    using MessageUnref = BusMessage* (*)(BusMessage*);
    using BusUnref = Bus* (*)(Bus*);

    void* handle = nullptr;
    Open openSystem = nullptr;
    Open openUser = nullptr;
    SetTimeout setTimeout = nullptr;
    Call call = nullptr;
    Read read = nullptr;
    ErrorFree errorFree = nullptr;
    MessageUnref messageUnref = nullptr;
    BusUnref busUnref = nullptr;

    // setTimeout is left out on purpose: without it calls still work with the library's own time
    // limit, and BusConnection tests that pointer separately. Every other pointer is called
    // unchecked once a connection exists.
    bool usable() const { return openSystem && openUser && call && read && errorFree && messageUnref && busUnref; }

    static const BusLibrary& get() {
        // Loaded once, on the first call, and the initialisation of a local static is thread-safe.
        // The handle is never closed, since the function pointers are valid only while the library
        // stays loaded.
        static const BusLibrary library = [] {
            BusLibrary l;
            l.handle = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
            if (!l.handle) return l;
            // A symbol that is not found leaves its slot null, which usable() then reports. The
            // cast takes its type from the slot, so each alias above must agree with the library's
            // real signature.
            auto bind = [&](auto& slot, const char* name) {
                slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(l.handle, name));
            };
            bind(l.openSystem, "sd_bus_open_system");
            bind(l.openUser, "sd_bus_open_user");
            bind(l.setTimeout, "sd_bus_set_method_call_timeout");
            bind(l.call, "sd_bus_call_method");
            bind(l.read, "sd_bus_message_read");
            bind(l.errorFree, "sd_bus_error_free");
            bind(l.messageUnref, "sd_bus_message_unref");
            bind(l.busUnref, "sd_bus_flush_close_unref");
            return l;
        }();
        return library;
    }
};

/// A connection to the system or the user's bus; empty when there is none.
class BusConnection {
public:
    enum class Kind { system, user };

    // Each failure leaves bus_ null instead of throwing; call() then turns that into a reason for
    // the caller.
    explicit BusConnection(Kind kind) {
        const BusLibrary& lib = BusLibrary::get();
        if (!lib.usable()) return;
        Bus* bus = nullptr;
        if ((kind == Kind::system ? lib.openSystem : lib.openUser)(&bus) < 0) return;
        bus_ = bus;
        // A service that does not answer must not hold the program up.
        if (lib.setTimeout) lib.setTimeout(bus_, kCallTimeoutUs);
    }
    ~BusConnection() {
        const BusLibrary& lib = BusLibrary::get();
        if (bus_ && lib.busUnref) lib.busUnref(bus_);
    }
    // The destructor releases bus_, so a copy would release the same connection twice.
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    explicit operator bool() const { return bus_ != nullptr; }

    /// Calls a method; the reply (to be released by the caller) or null, with `why` saying why.
    template <class... Args>
    BusMessage* call(const char* destination, const char* path, const char* interface, const char* member,
                     std::string& why, const char* types, Args... args) {
        const BusLibrary& lib = BusLibrary::get();
        if (!bus_) {
            why = "the bus is not there";
            return nullptr;
        }
        BusError error;
        BusMessage* reply = nullptr;
        const int r = lib.call(bus_, destination, path, interface, member, &error, &reply, types, args...);
        // The library returns a negative errno value, hence -r for the system's text when the
        // error carries no message of its own.
        if (r < 0) {
            why = std::string(member) + ": " +
                  (error.message ? error.message : std::error_code(-r, std::generic_category()).message());
            // The message belongs to the error, so it is freed only after its text has been copied
            // into `why`.
            lib.errorFree(&error);
            return nullptr;
        }
        lib.errorFree(&error);
        return reply;
    }

private:
    // In microseconds: three seconds for one method call. A request that makes two calls can take
    // up to twice that.
    static constexpr std::uint64_t kCallTimeoutUs = 3'000'000;
    Bus* bus_ = nullptr;
};

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";
// Serves as both the destination and the interface name in the calls below.
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kWho = "Wendar";
constexpr const char* kWhy = "Guiding a drive";

/// The host's own power: sysfs for the status, the session for suspend and the idle inhibitor.
class HostPower final : public PowerService {
public:
    explicit HostPower(fs::path supplies) : supplies_(std::move(supplies)) {}
    ~HostPower() override { releaseAwake(); }

    bool status(PowerStatus& out) override { return readPowerSupplies(supplies_, out); }

    // Asks in two steps: CanSuspend first, so that a refusal gives a readable reason, then Suspend
    // itself. True means that the request was accepted.
    bool suspend(std::string& why) override {
        BusConnection bus(BusConnection::Kind::system);
        BusMessage* answer = bus.call(kLogin, kLoginPath, kLoginManager, "CanSuspend", why, "");
        if (!answer) return false;
        const char* can = nullptr;
        const bool read = BusLibrary::get().read(answer, "s", &can) >= 0 && can;
        // `can` points into the reply, so the text is copied before the reply is released.
        const std::string allowed = read ? can : "";
        BusLibrary::get().messageUnref(answer);
        // Only a plain "yes" will do. An answer such as "challenge" means that the user would
        // first have to authenticate, and it is reported as a refusal.
        if (allowed != "yes") {
            why = "the session does not allow suspending (" + (allowed.empty() ? std::string("no answer") : allowed) +
                  ")";
            return false;
        }
        // The argument 0 is the "interactive" flag: the login manager must not ask the user for a
        // password.
        BusMessage* done = bus.call(kLogin, kLoginPath, kLoginManager, "Suspend", why, "b", 0);
        if (!done) return false;
        BusLibrary::get().messageUnref(done);
        return true;
    }

    // Tries two independent holds, the login manager's and the desktop screen saver's; one of them
    // is enough for success. Once either is held, later calls return at once and do not try for
    // the other.
    bool holdAwake() override {
        if (isHoldingAwake()) return true;
        // Asked again on every tick of the map: a session that said no, or a bus that is not there, is asked
        // once a hold, not every time.
        if (refused_) return false;
        // Filled by the calls below but not passed on, since the interface gives holdAwake no way
        // to report a reason.
        std::string why;
        {
            BusConnection bus(BusConnection::Kind::system);
            if (BusMessage* reply =
                    bus.call(kLogin, kLoginPath, kLoginManager, "Inhibit", why, "ssss", "idle", kWho, kWhy, "block")) {
                int fd = -1;
                // The descriptor in the reply belongs to the reply and is closed with it, so a
                // duplicate is kept. The login manager keeps the inhibitor as long as a copy is
                // open, hence close-on-exec: a started program would otherwise prolong the hold.
                // The 3 keeps the duplicate clear of the standard streams.
                if (BusLibrary::get().read(reply, "h", &fd) >= 0 && fd >= 0) inhibitFd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
                BusLibrary::get().messageUnref(reply);
            }
        }
        // A desktop blanks its screen by its own screen saver, which the login manager's inhibitor may not reach:
        // it is held off too where it is there. It drops the hold with the connection, which therefore stays open.
        auto bus = std::make_unique<BusConnection>(BusConnection::Kind::user);
        if (BusMessage* reply =
                bus->call(kScreenSaver, kScreenSaverPath, kScreenSaver, "Inhibit", why, "ss", kWho, kWhy)) {
            std::uint32_t cookie = 0;
            const bool read = BusLibrary::get().read(reply, "u", &cookie) >= 0;
            BusLibrary::get().messageUnref(reply);
            // Without a readable cookie the hold could not be named in UnInhibit, so the
            // connection is not kept and closes on return.
            if (read) {
                screenSaver_ = std::move(bus);
                cookie_ = cookie;
            }
        }
        refused_ = !isHoldingAwake();
        return !refused_;
    }

    // Clearing refused_ lets the next holdAwake ask the session again, even when nothing was held.
    void releaseAwake() override {
        refused_ = false;
        // Closing the descriptor is itself the release; the login manager needs no further call.
        if (inhibitFd_ >= 0) {
            ::close(inhibitFd_);
            inhibitFd_ = -1;
        }
        if (screenSaver_) {
            std::string why;
            if (BusMessage* reply =
                    screenSaver_->call(kScreenSaver, kScreenSaverPath, kScreenSaver, "UnInhibit", why, "u", cookie_))
                BusLibrary::get().messageUnref(reply);
            // Closes the connection whether or not UnInhibit succeeded.
            screenSaver_.reset();
        }
    }

    bool isHoldingAwake() const override { return inhibitFd_ >= 0 || screenSaver_ != nullptr; }

private:
    fs::path supplies_;
    int inhibitFd_ = -1;
    std::unique_ptr<BusConnection> screenSaver_;
    std::uint32_t cookie_ = 0;
    bool refused_ = false;
};

/// The demo device: its values come from device.ini, read anew each time; its requests go to power.log.
class DevicePowerService final : public PowerService {
public:
    explicit DevicePowerService(fs::path folder) : folder_(std::move(folder)) {}
    ~DevicePowerService() override { releaseAwake(); }

    bool status(PowerStatus& out) override {
        Device device;
        std::string message;
        // A device.ini that is being rewritten may not parse for a moment: the service then does not answer.
        if (Device::load(folder_, device, message) != ERROR_SUCCESS || !device.power()) return false;
        const DevicePower& power = *device.power();
        // Resets the whole status first, so low and critical stay false for this device.
        out = {};
        out.onMains = power.mains;
        out.charging = power.charging;
        out.percent = power.battery;
        return true;
    }

    bool suspend(std::string& why) override {
        if (record("suspend")) return true;
        why = "cannot write " + log().string();
        return false;
    }

    bool holdAwake() override {
        // A hold counts only once its line is written. After a failed write holding_ stays false,
        // and the next call tries again.
        if (!holding_) holding_ = record("hold awake");
        return holding_;
    }

    void releaseAwake() override {
        // Logged only for a hold that was taken, so repeated releases, or the destructor after a
        // release, add no second line.
        if (holding_) record("release awake");
        holding_ = false;
    }

    bool isHoldingAwake() const override { return holding_; }

private:
    fs::path log() const { return folder_ / "power.log"; }
    bool record(const char* request) {
        std::ofstream out(log(), std::ios::app);
        out << request << '\n';
        // Writes the buffered line out now, so that a failure to write shows in the stream state
        // returned below.
        out.flush();
        return bool(out);
    }

    fs::path folder_;
    bool holding_ = false;
};

std::mutex g_serviceLock;
// Owned here until normal process exit, where destroying the service also releases a hold.
std::unique_ptr<PowerService> g_service;
bool g_serviceMade = false;

}  // namespace

bool readPowerSupplies(const fs::path& root, PowerStatus& out) {
    std::error_code ec;
    fs::directory_iterator it(root, ec);
    if (ec) return false;
    // Collected in a local value, so `out` is untouched when the folder cannot be read.
    PowerStatus status;
    int batteries = 0, percentSum = 0;
    for (const fs::directory_entry& entry : it) {
        const fs::path supply = entry.path();
        const std::string type = attribute(supply, "type").value_or("");
        if (type == "Mains" || type == "USB" || type == "USB_C" || type == "Wireless") {
            if (number(attribute(supply, "online")).value_or(0) == 1) status.onMains = true;
            continue;
        }
        // A supply without a "present" attribute counts as present; only an explicit 0 skips the
        // battery.
        if (type != "Battery" || number(attribute(supply, "present")).value_or(1) == 0) continue;
        if (attribute(supply, "status").value_or("") == "Charging") status.charging = true;
        const std::string level = attribute(supply, "capacity_level").value_or("");
        if (level == "Low") status.low = true;
        if (level == "Critical") status.critical = true;
        if (const auto capacity = number(attribute(supply, "capacity"));
            capacity && *capacity >= 0 && *capacity <= kFullPercent) {
            // Only batteries with a valid reading enter the mean, which is rounded to the nearest
            // whole: 80 and 91 give (171 + 1) / 2 = 86. With none, percent stays empty, while
            // charging, low and critical can still be set.
            ++batteries;
            percentSum += *capacity;
        }
    }
    // Several batteries count as one of their mean charge.
    if (batteries > 0) status.percent = (percentSum + batteries / 2) / batteries;
    out = status;
    return true;
}

std::unique_ptr<PowerService> PowerService::forDevice(const fs::path& folder) {
    Device device;
    std::string message;
    if (Device::load(folder, device, message) != ERROR_SUCCESS || !device.power()) return nullptr;
    if (device.power()->host) return std::make_unique<HostPower>(device.power()->supplies);
    return std::make_unique<DevicePowerService>(device.folder());
}

// The lock covers the creation, not later calls on the returned service. The pointer stays owned
// by g_service, so callers must not delete it.
PowerService* currentPowerService() {
    std::lock_guard lock(g_serviceLock);
    if (!g_serviceMade) {
        // Set even when no service results, so a null answer is final too. The current device must
        // therefore be set before the first call.
        g_serviceMade = true;
        if (const Device* device = currentDevice()) g_service = PowerService::forDevice(device->folder());
    }
    return g_service.get();
}

}  // namespace platform
