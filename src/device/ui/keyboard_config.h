#pragma once
// The user's settings of the on-screen keyboard, kept under "Wendar\Keyboard".

#include "base/result.h"
#include "config/config.h"

#include <cstdint>

namespace device {

class CPKeyboardConfig : public kernel::CPAppConfig {
public:
    CPKeyboardConfig();

    /// Reads each value that is present; answers the result of opening the key.
    [[nodiscard]] base::HRESULT load() override;
    /// Writes both values; answers the result of opening the key.
    [[nodiscard]] base::HRESULT save() override;

    std::uint32_t keyboardABC = 0;
    std::uint32_t keyboardZoom = 0;
};

}  // namespace device
