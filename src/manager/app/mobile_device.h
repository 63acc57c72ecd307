#pragma once

// The device link: the manager's picture of the connected device (whether
// one is connected, its name and platform, its storages). The connection
// manager hears from the connection monitor when a device folder comes and
// goes; on every connection the link starts the remote API, copies the link
// extension into the device's "\Windows\" folder and asks it for the cards,
// the platform and the name.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "base/text/cp_string.h"
#include "manager/app/device_storage.h"
#include "platform/link/connection_monitor.h"

namespace manager {

/// 1 while a device is connected and set up. Written by the connection, read
/// by the pages and, between copy blocks, by the workers.
std::int32_t deviceConnected();
void setDeviceConnected(std::int32_t value);

inline constexpr std::uint32_t kProcessorStrongArm = 2577;
inline constexpr char16_t kExtensionName[] = u"WendarCommonCE";

struct SPMobileDeviceInfo {
    std::uint32_t processorArchitecture = 0;
    std::uint32_t processorType = 0;
    base::CPString deviceName;
    base::CPString platform;
};

class CPMobileDevice {
public:
    /// The connection manager: the sink of the connection monitor.
    class CPDeviceConnectionManager : public platform::ConnectionSink {
    public:
        explicit CPDeviceConnectionManager(CPMobileDevice& device) : device_(device) {}
        ~CPDeviceConnectionManager() override { monitor_.stop(); }
        /// Watches the folders (a device already there connects at once).
        platform::Error start(const std::vector<std::filesystem::path>& folders);
        void onLogActive(const std::filesystem::path& folder) override;
        void onLogDisconnection() override;
        platform::ConnectionMonitor& monitor() { return monitor_; }

    private:
        CPMobileDevice& device_;
        platform::ConnectionMonitor monitor_;
    };

    CPMobileDevice();
    ~CPMobileDevice();
    CPMobileDevice(const CPMobileDevice&) = delete;
    CPMobileDevice& operator=(const CPMobileDevice&) = delete;

    /// 1 when the device is ready for use.
    int connect();
    int disconnect();
    int readDeviceInfo();
    int readSystemInfo();
    int listCardsDirect(base::CPString& reply);

    void createConnectionManager();
    CPDeviceConnectionManager* connectionManager() { return connectionManager_.get(); }

    const SPMobileDeviceInfo& info() const { return info_; }
    /// "PDA" for a device whose platform is "PocketPC", else "PNA/PND".
    base::CPString kindText() const;
    CPMobileStorage& mainStorage() { return *mainStorage_; }
    const std::vector<base::CPString>& cardNames() const { return cardNames_; }
    CPMobileStorage* cardStorage(const base::CPString& name);
    std::uint32_t storeSize() const { return storeSize_; }
    std::uint32_t storeFree() const { return storeFree_; }

    /// The manager's program folder, from which the extension is copied.
    void setProgramFolder(const base::CPString& folder) { programFolder_ = folder; }
    const base::CPString& programFolder() const { return programFolder_; }

private:
    std::unique_ptr<CPDeviceConnectionManager> connectionManager_;
    SPMobileDeviceInfo info_;
    base::CPString rootText_{u"\\"};
    std::unique_ptr<CPMobileStorage> mainStorage_;
    std::uint32_t storeSize_ = 0;
    std::uint32_t storeFree_ = 0;
    std::vector<base::CPString> cardNames_;
    std::map<std::u16string, std::unique_ptr<CPMobileStorage>> cardStorages_;
    base::CPString programFolder_;
};

CPMobileDevice& getMobileDevice();
void deleteMobileDevice();

/// Sends a command to the link extension; 1 with its reply.
int invokeExtension(const base::CPString& command, base::CPString& reply);
/// Copies "<name>.dll" from the program folder into the device's "\Windows\".
int installExtension(const base::CPString& name, CPMobileDevice& device, const base::CPString& programFolder);

}  // namespace manager
