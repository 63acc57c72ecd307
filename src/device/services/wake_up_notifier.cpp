#include "device/services/wake_up_notifier.h"

#include <array>
#include <map>
#include <mutex>

#include "platform/os/path.h"
#include "platform/window/message_loop.h"

namespace device {

using base::E_FAIL;
using base::HRESULT;
using base::S_OK;

namespace {

struct SPNotificationTable {
    std::mutex lock;
    std::map<std::uint32_t, SPUserNotification> entries;
    std::uint32_t nextHandle = 1;
};

SPNotificationTable& table() {
    static SPNotificationTable t;
    return t;
}

std::u16string applicationOf(const char16_t* name) { return std::u16string(kNamedEventPrefix) + (name ? name : u""); }

}  // namespace

std::uint32_t setUserNotification(std::uint32_t type, std::uint32_t event, const std::u16string& application) {
    if (type != kNotificationEvent || application.empty()) return 0;
    auto& t = table();
    std::lock_guard guard(t.lock);
    const std::uint32_t handle = t.nextHandle++;
    t.entries[handle] = {handle, type, event, application};
    return handle;
}

std::vector<std::uint32_t> getUserNotificationHandles(std::size_t limit) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    std::vector<std::uint32_t> handles;
    for (const auto& [handle, entry] : t.entries) {
        if (handles.size() >= limit) break;
        handles.push_back(handle);
    }
    return handles;
}

bool getUserNotification(std::uint32_t handle, SPUserNotification& out) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    const auto found = t.entries.find(handle);
    if (found == t.entries.end()) return false;
    out = found->second;
    return true;
}

bool clearUserNotification(std::uint32_t handle) {
    auto& t = table();
    std::lock_guard guard(t.lock);
    return t.entries.erase(handle) == 1;
}

void signalSystemEvent(std::uint32_t event) {
    std::vector<std::u16string> names;
    {
        auto& t = table();
        std::lock_guard guard(t.lock);
        const std::u16string_view prefix = kNamedEventPrefix;
        for (const auto& [handle, entry] : t.entries) {
            if (entry.event != event || entry.application.size() <= prefix.size()) continue;
            if (!platform::equalsNoCase(std::u16string_view(entry.application).substr(0, prefix.size()), prefix))
                continue;
            names.push_back(entry.application.substr(prefix.size()));
        }
    }
    for (const auto& name : names) {
        platform::Event named;
        if (named.open(name) == 0) named.set();
    }
}

// --- The notifier ---------------------------------------------------------------------------------------------------

CPWakeUpNotifier& CPWakeUpNotifier::getInstance() {
    static CPWakeUpNotifier notifier;
    return notifier;
}

CPWakeUpNotifier::~CPWakeUpNotifier() { (void)stop(); }  // it cannot fail

HRESULT CPWakeUpNotifier::registerNotification(const char16_t* name) {
    return setUserNotification(kNotificationEvent, kEventWakeUp, applicationOf(name)) != 0 ? S_OK : E_FAIL;
}

HRESULT CPWakeUpNotifier::clearNotifications(const char16_t* name) {
    const std::u16string application = applicationOf(name);
    for (const std::uint32_t handle : getUserNotificationHandles(kMaxNotificationHandles)) {
        SPUserNotification entry;
        if (getUserNotification(handle, entry) && platform::equalsNoCase(entry.application, application))
            clearUserNotification(handle);
    }
    return S_OK;
}

HRESULT CPWakeUpNotifier::start(platform::WindowHandle window, std::uint32_t message) {
    // Leftover registrations that cannot be cleared are replaced by the one below.
    if (started_) (void)clear();
    window_ = window;
    message_ = message;
    (void)clearNotifications(name_.c_str());
    // A refused registration leaves the watcher without wake-ups; it runs all the same.
    (void)registerNotification(name_.c_str());
    wakeUpEvent_.create(name_, true, false);
    stopEvent_.create(kWakeUpStopEvent, true, false);
    stopEvent_.reset();
    thread_ = std::make_unique<platform::Thread>();
    if (thread_->start([this] { return threadProc(); }) != 0) thread_.reset();
    started_ = true;
    return S_OK;
}

HRESULT CPWakeUpNotifier::stop() {
    if (!thread_) return S_OK;
    // The stop event stays set until the watcher is gone, so that a watcher busy with a wake-up sees it too.
    stopEvent_.set();
    if (thread_->wait(kWatcherStopWaitMs) != platform::WAIT_OBJECT_0) thread_->terminate(0xFFFFFFFFu);
    thread_.reset();
    stopEvent_.reset();
    return S_OK;
}

HRESULT CPWakeUpNotifier::clear() {
    if (!started_) return S_OK;
    (void)stop();  // it cannot fail
    const HRESULT hr = clearNotifications(name_.c_str());
    wakeUpEvent_.close();
    stopEvent_.close();
    started_ = false;
    return hr;
}

std::uint32_t CPWakeUpNotifier::threadProc() {
    const std::array<platform::Waitable*, 2> events{&wakeUpEvent_, &stopEvent_};
    for (;;) {
        wakeUpEvent_.reset();
        const std::uint32_t woke = platform::waitForMultiple(events, false, platform::INFINITE);
        if (woke != platform::WAIT_OBJECT_0) return 0;
        platform::sendMessage(window_, message_, 0, 0);
    }
}

}  // namespace device
