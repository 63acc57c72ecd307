#pragma once
// The process-wide list of loaded skins: the skins made for the device's
// screen in both orientations, and the answer which of them fits the screen
// as it is turned now.

#include "device/ui/skin.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace device {

class CPSkinManager {
public:
    /// Makes the manager on the first call; later calls answer the same one. One for the process: every page and
    /// every control of the program draws with the one skin chosen for the screen.
    static CPSkinManager* createInstance();
    /// Null before `createInstance` and after `destroyInstance`.
    static CPSkinManager* getInstance();
    static void destroyInstance();

    /// Loads "Skin<W>x<H>.xml" and "Skin<H>x<W>.xml" from the folder (a program
    /// path); true when a current skin is available afterwards.
    bool loadSkins(const char16_t* folder, std::int32_t width, std::int32_t height);
    /// Reads one skin file and adds it; false (and nothing added) when it fails.
    bool loadSkinFile(const char16_t* path, const char16_t* name, std::int32_t width, std::int32_t height);
    /// The skin named for the current screen size, else the first one; null when none is loaded.
    SPSkin* getCurrentSkin() const;
    void removeAll() { skins_.clear(); }

    const std::vector<std::unique_ptr<SPSkin>>& getSkins() const { return skins_; }

private:
    CPSkinManager() = default;

    std::vector<std::unique_ptr<SPSkin>> skins_;
};

/// The current skin of the process-wide manager, or null.
SPSkin* currentSkin();

}  // namespace device
