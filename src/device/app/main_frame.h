#pragma once
// The main frame of the device program: a full-screen top-level window titled
// with the product's name that holds the view, answers the program's own requests (message
// boxes, memory release, a route that cannot be calculated), the device's
// wake-up and memory messages and the two requests other programs send with
// WM_COPYDATA: an address search and a route type.

#include <cstdint>

#include "device/services/device_services.h"
#include "platform/window/window.h"

namespace device {

inline constexpr const char16_t* kFrameTitle = kMainWindowTitle;
inline constexpr char16_t kWakeUpMessageName[] = u"TAWQWendarWakeUp";
inline constexpr std::uint32_t kMessageBoxRequest = 0x0400 + 122;  ///< wParam type, lParam text
inline constexpr std::uint32_t kFreeMemoryRequest = 0x0400 + 124;
inline constexpr std::uint32_t kRouteFailedRequest = 0x0400 + 125;  ///< wParam, lParam: the two stops
inline constexpr std::uint32_t kViewStartMessage = 0x0400 + 126;
inline constexpr std::uint32_t kHibernateMessage = 0x03FF;
inline constexpr std::uint32_t kCopyDataAddressSearch = 0x8001;
inline constexpr std::uint32_t kCopyDataRouteType = 0x8002;
/// The system's screen reset after a rotation (WM_SETTINGCHANGE flags).
inline constexpr std::uint32_t kSettingScreenReset = 0x3002;
inline constexpr std::uint32_t kWmSettingChange = 0x001A;
inline constexpr int kItineraryPageId = 3;
/// wParam of a WM_CLOSE that the system sends (the process is asked to end): the program ends without asking.
inline constexpr platform::WParam kCloseWithoutAsking = 1;

class CMainFrame : public platform::Window {
public:
    CMainFrame();
    ~CMainFrame() override;

    /// Creates the frame over the whole screen.
    bool createFrame();
    /// Moves the frame over the whole screen when it is not there.
    void setFullScreen();
    std::uint32_t getWakeUpMessage() const { return wakeUpMessage_; }
    /// 1 while the frame is the active window.
    std::int32_t isActive() const { return active_; }

    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

private:
    void onSize(std::int32_t cx, std::int32_t cy);
    void onActivate(int state);
    void onWakeUp();
    void onRouteFailed(platform::WParam first, platform::LParam second);
    void onHibernate();
    platform::LResult onCopyData(platform::LParam lParam);
    void onClose(bool ask);

    std::uint32_t wakeUpMessage_ = 0;
    std::int32_t active_ = 0;
};

/// The text of a WM_COPYDATA block: UTF-16 up to its terminating zero, within the byte count.
std::u16string copyDataText(const platform::CopyData& data);

}  // namespace device
