#pragma once
// The GPS set-up page (page 30): the serial port and the bit rate of the receiver, saved and applied on Accept, and
// a search of every port for a receiver. Like every page it is made once at start-up and lives until exit; its
// window carries the program's GPS heartbeat, a timer of 200 ms that runs whichever page is on screen.

#include <array>
#include <cstdint>
#include <vector>

#include "base/text/cp_string.h"
#include "device/ui/button.h"
#include "device/ui/page.h"
#include "device/ui/spin_button.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kGPSSetupPageId = 30;

class CPGPSPg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdBack = 2004;
    static constexpr std::int32_t kCmdAccept = 2014;
    /// The bit rates offered, slowest first.
    static constexpr std::array<std::int32_t, 9> kBitRates{4800,  7200,  9600,   14400, 19200,
                                                           38400, 57600, 115200, 128000};

    /// A port of the list: its name ("COM4:") and what its driver calls it.
    struct SPPortItem {
        base::CPString name;
        base::CPString description;
    };

    CPGPSPg();
    ~CPGPSPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override { return onToolbarCmd(command); }
    int getStateText(char* buffer, int size) override;
    int onToolbarCmd(std::int32_t command);

    /// Fills the lists and starts the heartbeat once the page's window exists.
    bool onWindowCreated() override;
    void startTimer(std::uint32_t periodMs);
    void stopTimer();
    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

    /// COM1: to COM9:, the configured port and every port a driver declares, each once.
    void fillPorts();
    void fillBitRates();
    /// Lists a port once: a port listed already takes a description that is not empty. A port without a name is not
    /// listed.
    void addPort(const base::CPString& name, const base::CPString& description);
    /// Selects the configured port and bit rate (save false) or stores the selected ones in the settings.
    void exchangeSettings(bool save);
    /// Searches every port for a receiver and starts the one found.
    void onRestore();

    CPSpinButton& getPorts() { return ports_; }
    CPSpinButton& getBitRates() { return bitRates_; }
    const std::vector<SPPortItem>& getPortItems() const { return portItems_; }

private:
    std::uintptr_t timerId_ = 0;
    std::vector<SPPortItem> portItems_;
    CPStatic portLabel_, bitRateLabel_, title_;
    CPSpinButton ports_, bitRates_;
    CPButton restore_;
};

}  // namespace device
