#pragma once

// The notification that the device has woken from suspend. The device keeps a
// table of user notifications; one whose trigger names an event of the form
// "\\.\Notifications\NamedEvents\<name>" has that named event set whenever
// its system event happens. The program registers one for "wendar_wakeup"
// and a watcher thread turns the event into a message to the main frame.
// The table is the program's own: nothing of the host is registered.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "platform/window/messages.h"

namespace device {

inline constexpr char16_t kWakeUpNotification[] = u"wendar_wakeup";
inline constexpr char16_t kWakeUpStopEvent[] = u"N2TStop";
inline constexpr char16_t kNamedEventPrefix[] = u"\\\\.\\Notifications\\NamedEvents\\";
inline constexpr std::uint32_t kNotificationEvent = 1;  ///< trigger type: a system event
inline constexpr std::uint32_t kEventWakeUp = 11;       ///< the device woke up
inline constexpr std::uint32_t kWatcherStopWaitMs = 2000;
inline constexpr std::size_t kMaxNotificationHandles = 256;

/// A registered user notification: what triggers it and what it names.
struct SPUserNotification {
    std::uint32_t handle = 0;
    std::uint32_t type = 0;
    std::uint32_t event = 0;
    std::u16string application;
};

/// Registers a notification; its handle, 0 when refused (a trigger of another type, or no application).
std::uint32_t setUserNotification(std::uint32_t type, std::uint32_t event, const std::u16string& application);
/// The handles of the registered notifications, at most `limit`.
std::vector<std::uint32_t> getUserNotificationHandles(std::size_t limit);
bool getUserNotification(std::uint32_t handle, SPUserNotification& out);
bool clearUserNotification(std::uint32_t handle);
/// A system event happened: the named events of the notifications it triggers are set.
void signalSystemEvent(std::uint32_t event);

class CPWakeUpNotifier {
public:
    static CPWakeUpNotifier& getInstance();
    ~CPWakeUpNotifier();

    /// Clears old notifications of the name, registers one, makes both events and starts the watcher, which sends
    /// `message` to `window` on every wake-up. 0.
    [[nodiscard]] base::HRESULT start(platform::WindowHandle window, std::uint32_t message);
    /// Stops the watcher, removes the notifications and closes the events; the removal's result (0 when not
    /// started).
    [[nodiscard]] base::HRESULT clear();
    /// Ends the watcher: asked to stop, waited for 2000 ms, then ended forcibly. 0.
    [[nodiscard]] base::HRESULT stop();

    [[nodiscard]] static base::HRESULT registerNotification(const char16_t* name);
    /// Removes every notification whose application names the event of `name` (case aside).
    [[nodiscard]] static base::HRESULT clearNotifications(const char16_t* name);

    bool isStarted() const { return started_; }

private:
    CPWakeUpNotifier() = default;
    std::uint32_t threadProc();

    std::u16string name_ = kWakeUpNotification;
    platform::Event wakeUpEvent_;
    platform::Event stopEvent_;
    std::unique_ptr<platform::Thread> thread_;
    std::uint32_t message_ = 0;
    platform::WindowHandle window_ = 0;
    bool started_ = false;
};

}  // namespace device
