#pragma once
// The device program's own settings: display profile choices, backlight,
// language, sound volume, map layout, data-age alert stamps, the busy-window
// mode and the memory and program-closing policy. User values live under
// "Wendar\BaseConfiguration" of the user root; the read-only device values
// under the machine keys "Wendar" and "Wendar\Performance".

#include <cstdint>

#include "base/result.h"
#include "base/text/cp_string.h"

namespace device {

class CPBaseConfiguration {
public:
    /// Every default; the volumes are the program's current output level.
    CPBaseConfiguration();
    /// Puts the output volume back to the level found at construction.
    virtual ~CPBaseConfiguration();
    CPBaseConfiguration(const CPBaseConfiguration&) = delete;
    CPBaseConfiguration& operator=(const CPBaseConfiguration&) = delete;

    /// Reads the user values (then applies the volume or mute), the device values and the performance values.
    /// Missing keys and values keep their defaults.
    void load();
    /// Writes the user values; the device values and "ShowMenuOnMapClick" are never written. Every value is
    /// written even after one fails; the first failure, the user file's own included, is the answer.
    [[nodiscard]] base::HRESULT save();

    const base::CPString& getKeyPath() const { return keyPath_; }

    // User values.
    std::int32_t nightMode = 0;  ///< not stored
    std::uint32_t basicProfile = 0;
    std::uint32_t contrastProfile = 0;
    std::uint32_t default3DView = 1;
    std::uint32_t autoZoom = 1;
    std::uint32_t showBuildings = 1;
    std::uint32_t doNotShowDisclaimer = 0;
    base::CPString language;
    std::uint32_t lastSelCountry = 1;
    std::uint32_t autoBacklight = 1;
    float dayBacklight = 0.9f;    ///< fraction; stored as a whole percentage
    float nightBacklight = 0.1f;  ///< fraction; stored as a whole percentage
    std::uint32_t soundMute = 0;
    std::uint32_t soundVolume = 0;    ///< level 0..10
    std::uint32_t startupVolume = 0;  ///< level 0..10, not stored
    std::uint32_t mapLayout = 0;
    std::uint32_t keepBacklight = 1;
    std::uint32_t compassChangesView = 0;
    std::uint32_t showMenuOnMapClick = 0;  ///< read only
    std::uint32_t lastDataAlertStamp = 0;

    // Device values (machine key "Wendar"), read only.
    std::uint32_t spanToDataAlert = 180;
    std::uint32_t spanBetweenDataAlerts = 7;
    base::CPString speedExceedLimits;
    std::uint32_t speedExceedColor = 0x0000FF;  ///< 0x00BBGGRR
    std::uint32_t waitCursorMode = 0;

    // Performance values (machine key "Wendar\Performance"), read only.
    base::CPString alwaysCloseAppList;
    base::CPString canCloseAppList;
    std::uint32_t freeMMFWhenInactive = 0;
    std::uint32_t suspendGPSWhenInactive = 0;
    std::uint32_t asmu = 0;  ///< megabytes of mapped files; 0: no limit
    std::uint32_t ufpi = 0;  ///< preload the data files

private:
    void loadUserValues();
    void loadDeviceValues();
    void loadPerformanceValues();

    base::CPString keyPath_;
};

/// "r,g,b" as 0x00BBGGRR; false (colour untouched) unless the text has exactly three pieces.
bool parseColourText(const base::CPString& text, std::uint32_t& colour);

}  // namespace device
