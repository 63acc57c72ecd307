// The exports of the link extension, called by the PC through the link.

#include <cstdint>
#include <mutex>
#include <string>

#include "devicelink/dispatcher.h"
#include "platform/os/device.h"
#include "platform/os/library.h"

namespace {

// The extension carries its own copy of the platform layer, so it finds the
// device it answers for itself, once: the device whose storage holds this
// library (the PC's link loads it from there), else the way the device's
// programs find theirs.
void attachDevice() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (platform::currentDevice() != nullptr) return;
        platform::Device device;
        std::string message;
        const auto self = platform::moduleFile(reinterpret_cast<const void*>(&attachDevice));
        if ((!self.empty() && platform::Device::findAbove(self.parent_path(), device, message) == 0) ||
            platform::Device::find(device, message) == 0)
            platform::useDevice(std::move(device));
    });
}

}  // namespace

extern "C" {

/// Block call: the reply is allocated here and freed by the caller with free().
__attribute__((visibility("default"))) std::int32_t SDCardInvoke(std::uint32_t inputSize, std::uint8_t* input,
                                                                 std::uint32_t* outputSize, std::uint8_t** output,
                                                                 void* /*stream*/) {
    attachDevice();
    return devicelink::blockInvoke(inputSize, input, outputSize, output);
}

/// Stream call: the reply's length and bytes go to the stream
/// (a devicelink::RapiStream).
__attribute__((visibility("default"))) std::int32_t SDCardStreamInvoke(std::uint32_t inputSize, std::uint8_t* input,
                                                                       std::uint32_t* /*outputSize*/,
                                                                       std::uint8_t** /*output*/, void* stream) {
    attachDevice();
    return devicelink::streamInvoke(inputSize, input, static_cast<devicelink::RapiStream*>(stream));
}
}
