#pragma once

// The user's GPS configuration: the receiver's port, trace files, debugging
// switches and a fixed start position, kept under the user key "Wendar\GPS".

#include <cstdint>

#include "base/io/serial_port.h"
#include "base/result.h"
#include "base/text/cp_string.h"
#include "config/config.h"

namespace device {

class CPGPSSettings : public kernel::CPAppConfig {
public:
    CPGPSSettings();

    /// Every stored value replaces its field; absent ones leave it. The
    /// result of reading "PositionScale": 0 when present, negative when not.
    [[nodiscard]] base::HRESULT load() override;
    [[nodiscard]] base::HRESULT save() override;

    base::CPSerialPortSettings port;
    std::int32_t refreshTime = 1;  ///< stored only
    base::CPString startFileName;
    std::int32_t startFromFile = 0;
    std::int32_t recGPSTrace = 0;
    std::int32_t workWithoutGPS = 0;
    std::int32_t debugFromFile = 0;
    std::int32_t speedControl = 0;
    std::int32_t showGPSTrace = 0;
    std::int32_t dontCheckCOMAfterOpen = 0;
    std::int32_t positionX = 0, positionY = 0;  ///< map units
    std::int32_t positionScale = 10000;
};

}  // namespace device
