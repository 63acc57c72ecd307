/*
 * Keeps the one device object and carries it through connecting and disconnecting. The connection
 * monitor calls onLogActive, which hands the device folder to the remote API binding and runs
 * connect(); that loads the API, opens the link, installs the extension, refreshes the main
 * storage and ends in readDeviceInfo(). Commands to the extension go through invokeExtension, and
 * where it gives no answer the cards and the platform are worked out from the device directly. The
 * outcome is published in one atomic flag, which onLogDisconnection clears before disconnect()
 * closes the link.
 */
#include "manager/app/mobile_device.h"

#include "manager/app/manager_settings.h"
#include "manager/app/rapi_binding.h"
#include "platform/os/file.h"

namespace manager {
namespace {

using base::CPString;

// Accessed with relaxed ordering, so the flag speaks only for itself: a thread that reads 1 may
// not conclude from it that other data written by the connection is visible to it.
std::atomic<std::int32_t> gDeviceConnected{0};

std::unique_ptr<CPMobileDevice>& mobileDevice() {
    static std::unique_ptr<CPMobileDevice> device;
    return device;
}

// Folders of the root that are built-in stores, not cards.
bool isBuiltInStore(const CPString& name) { return name == u"iPAQ File Store" || name == u"Built-in Storage"; }

// Empty parts are kept: "A;;B" gives three names, and an empty reply would give one empty name,
// which is why readDeviceInfo tests for that first.
std::vector<CPString> splitReply(const CPString& reply) {
    std::vector<CPString> names;
    for (int start = 0;;) {
        const int next = reply.find(u';', start);
        names.push_back(next < 0 ? reply.mid(start) : reply.mid(start, next - start));
        if (next < 0) return names;
        start = next + 1;
    }
}

}  // namespace

std::int32_t deviceConnected() { return gDeviceConnected.load(std::memory_order_relaxed); }
void setDeviceConnected(std::int32_t value) { gDeviceConnected.store(value, std::memory_order_relaxed); }

CPMobileDevice& getMobileDevice() {
    if (!mobileDevice()) mobileDevice() = std::make_unique<CPMobileDevice>();
    return *mobileDevice();
}

// Ends every reference that getMobileDevice() has handed out; the next call to it builds a new
// device.
void deleteMobileDevice() { mobileDevice().reset(); }

CPMobileDevice::CPMobileDevice() : mainStorage_(std::make_unique<CPMobileStorage>(CPString(u"\\"))) {
    // Qualified because the member function of the same name would hide the free one.
    programFolder_ = manager::programFolder();
}

CPMobileDevice::~CPMobileDevice() {
    cardNames_.clear();
    cardStorages_.clear();
    // Goes before mainStorage_, since its destructor stops the monitor, whose callbacks use that
    // storage through connect().
    connectionManager_.reset();
    mainStorage_.reset();
}

// Only creates the manager, and keeps one that exists; watching begins with its start().
void CPMobileDevice::createConnectionManager() {
    if (!connectionManager_) connectionManager_ = std::make_unique<CPDeviceConnectionManager>(*this);
}

CPString CPMobileDevice::kindText() const {
    return info_.platform == u"PocketPC" ? CPString(u"PDA") : CPString(u"PNA/PND");
}

// A card's storage stays in the map after the card or the device has gone, so a pointer found here
// does not show that the card is present; cardNames() lists those that are.
CPMobileStorage* CPMobileDevice::cardStorage(const CPString& name) {
    const auto it = cardStorages_.find(name.getTextPtr());
    return it == cardStorages_.end() ? nullptr : it->second.get();
}

// Every return of 0 leaves `reply` as it was, so callers can use their own default.
int invokeExtension(const CPString& command, CPString& reply) {
    auto& rapi = rapiBinding();
    if (command.isEmpty() || !rapi.isLoaded()) return 0;
    // The call takes a writable buffer, hence the copy, which includes the terminator. Its size is
    // passed in bytes: "GetSDCards" has 11 units with the terminator and is sent as 22.
    std::vector<char16_t> input(command.getTextPtr(), command.getTextPtr() + command.getLength() + 1);
    std::uint32_t outputSize = 0;
    std::uint8_t* output = nullptr;
    const std::int32_t result =
        rapi.CeRapiInvoke(kExtensionName, u"SDCardInvoke", static_cast<std::uint32_t>(input.size() * 2),
                          reinterpret_cast<std::uint8_t*>(input.data()), &outputSize, &output, nullptr, 0);
    if (result < 0) {
        // A failed call may still have handed over a buffer, which has to be freed too.
        if (output) rapi.CeRapiFreeBuffer(output);
        return 0;
    }
    if (!output) return 0;
    // The reply is text up to its first zero unit, within what was handed over.
    const auto* units = reinterpret_cast<const char16_t*>(output);
    const std::uint32_t count = outputSize / 2;
    std::uint32_t length = 0;
    while (length < count && units[length] != 0) ++length;
    reply = CPString(units, static_cast<int>(length));
    rapi.CeRapiFreeBuffer(output);
    return 1;
}

int installExtension(const CPString& name, CPMobileDevice& device, const CPString& programFolder) {
    CPString folder = programFolder;
    if (folder.isEmpty() || folder[folder.getLength() - 1] != u'\\') folder += CPString(u"\\");
    const CPString source = folder + name + CPString(u".dll");
    const CPString destination = CPString(u"\\Windows\\") + name + CPString(u".dll");
    SPFindData data;
    CPMobileStorage& storage = device.mainStorage();
    const SearchHandle search = storage.findFirstFile(CPString(u"\\Windows"), data);
    const bool found = search != invalidSearch() && (data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY);
    if (search != invalidSearch()) storage.findClose(search);
    // A missing folder is only logged; the copy is still tried, and its result alone decides.
    if (!found) writeLog(u"Failed to find Windows directory!");
    return storage.copyFile(source, destination, nullptr);
}

int CPMobileDevice::connect() {
    auto& rapi = rapiBinding();
    if (const std::int32_t loaded = rapi.load(); loaded < 0) {
        writeLog(u"Load RAPI failed %d!", loaded);
        return 0;
    }
    int result = 0;
    if (const std::int32_t linked = rapi.initLink(); linked < 0) {
        rapi.uninitLink();
        writeLog(u"Link to device failed %d!", linked);
    } else {
        // Readers see 1 already while the set-up runs; the final result replaces it at the end.
        setDeviceConnected(1);
        const int installed = installExtension(CPString(kExtensionName), *this, programFolder_);
        if (!installed)
            writeLog(u"Failed (%d) to init module WendarCommonCE (%s).", int(rapiErrorCode()),
                     programFolder_.getTextPtr());
        // The storage is refreshed only after a successful installation, so a failed one writes
        // both log messages.
        const int refreshed = installed && mainStorage_->refreshSpace();
        if (!refreshed) writeLog(u"Failed (%d) to update main storage.", int(rapiErrorCode()));
        result = refreshed ? readDeviceInfo() : 0;
    }
    setDeviceConnected(result);
    return result;
}

int CPMobileDevice::readDeviceInfo() {
    storeSize_ = storeFree_ = 0;
    cardNames_.clear();
    CPString reply;
    if (!invokeExtension(CPString(u"GetSDCards"), reply)) listCardsDirect(reply);
    if (!reply.isEmpty()) {
        for (const CPString& name : splitReply(reply)) {
            // The storage object of a known card is used again, so pointers held since an earlier
            // connection stay valid.
            auto& slot = cardStorages_[name.getTextPtr()];
            if (!slot) slot = std::make_unique<CPMobileStorage>(name);
            if (slot->refreshSpace()) {
                cardNames_.push_back(name);
            } else {
                // The list was cleared above, so this finds something only when the reply names a
                // card twice and the second refresh fails.
                for (auto it = cardNames_.begin(); it != cardNames_.end(); ++it)
                    if (*it == name) {
                        cardNames_.erase(it);
                        break;
                    }
            }
        }
    }
    if (!readSystemInfo()) return 0;
    CPString platformText;
    // The extension's answer comes first. Without it, processor type 2577 counts as "PocketPC",
    // which kindText() shows as "PDA"; other types leave the platform empty and give "PNA/PND".
    if (invokeExtension(CPString(u"GetDevicePlatform"), platformText))
        info_.platform = platformText;
    else
        info_.platform = info_.processorType == kProcessorStrongArm ? CPString(u"PocketPC") : CPString();
    CPString name;
    info_.deviceName = invokeExtension(CPString(u"GetDeviceName"), name) ? name : CPString();
    writeLog(u"Conected device: %s.", info_.deviceName.getTextPtr());
    return 1;
}

int CPMobileDevice::listCardsDirect(CPString& reply) {
    SPFindData data;
    const SearchHandle search = mainStorage_->findFirstFile(CPString(u"\\*.*"), data);
    if (search != invalidSearch()) {
        constexpr std::uint32_t kCard = platform::FILE_ATTRIBUTE_DIRECTORY | platform::FILE_ATTRIBUTE_TEMPORARY;
        do {
            // Both attribute bits are required, so an ordinary folder is passed over. In this loop
            // `continue` jumps to the condition, which fetches the next entry.
            if ((data.attributes & kCard) != kCard || isBuiltInStore(data.name)) continue;
            if (!reply.isEmpty()) reply += CPString(u";");
            reply += data.name;
        } while (rapiBinding().isLoaded() && mainStorage_->findNextFile(search, data));
        mainStorage_->findClose(search);
    }
    return reply.isEmpty() ? 0 : 1;
}

int CPMobileDevice::readSystemInfo() {
    auto& rapi = rapiBinding();
    platform::rapi::SystemInfo system;
    if (rapi.CeGetSystemInfo) rapi.CeGetSystemInfo(&system);
    info_.processorArchitecture = system.processorArchitecture;
    info_.processorType = system.processorType;
    if (rapi.isLoaded()) {
        platform::rapi::StoreInformation store;
        if (rapi.CeGetStoreInformation(&store)) {
            storeSize_ = store.storeSize;
            storeFree_ = store.freeSize;
        }
    }
    // A processor type of 0 counts as failure and makes connect() report no device.
    return info_.processorType != 0;
}

int CPMobileDevice::disconnect() {
    info_ = SPMobileDeviceInfo{};
    setDeviceConnected(0);
    // The storages stay: a page or a worker may hold one, and finds it unavailable.
    cardNames_.clear();
    for (auto& [name, card] : cardStorages_) card->markUnavailable();
    storeSize_ = storeFree_ = 0;
    // The folder goes with the device: only the next device reported connected is linked again.
    auto& rapi = rapiBinding();
    const int ended = rapi.uninitLink() >= 0 ? 1 : 0;
    rapi.setDeviceFolder({});
    return ended;
}

platform::Error CPMobileDevice::CPDeviceConnectionManager::start(const std::vector<std::filesystem::path>& folders) {
    return monitor_.start(platform::ConnectionMonitor::watchedFolders(folders), *this);
}

void CPMobileDevice::CPDeviceConnectionManager::onLogActive(const std::filesystem::path& folder) {
    // Has to come before connect(), because disconnect() leaves the binding with an empty folder.
    rapiBinding().setDeviceFolder(folder);
    setDeviceConnected(device_.connect());
}

void CPMobileDevice::CPDeviceConnectionManager::onLogDisconnection() {
    setDeviceConnected(0);
    device_.disconnect();
}

}  // namespace manager
