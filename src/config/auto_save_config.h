#pragma once

#include <array>
#include <cstdint>

#include "config/config.h"

namespace kernel {

/// The main window's placement record, as the platform stores it.
using SPWindowPlacementBlock = std::array<std::uint8_t, 44>;
/// A window layout block; its content belongs to the caller.
using SPLayoutBlock = std::array<std::uint8_t, 292>;

/// Per-user values that are saved as soon as they change: the auto-save switch, night mode, the main window's
/// placement and window layouts. They lie in "SOFTWARE\TAWQ\<product>\<version>\AutoSave" under the current user;
/// the product and version are the program's (see the flavour).
class CPAutoSaveConfig : public CPConfig {
public:
    CPAutoSaveConfig();

    /// Reads the night mode and the auto-save text; a stored text is written back at once with the night mode.
    /// A missing key leaves the defaults and succeeds.
    [[nodiscard]] base::HRESULT load() override;
    [[nodiscard]] base::HRESULT save() override;

    /// True when the text is set and begins with "T".
    bool isAutoSave() const;
    base::HRESULT setAutoSave(const char16_t* text);
    base::HRESULT setAutoSave(bool on) { return setAutoSave(on ? u"T" : u"F"); }
    base::HRESULT setNightMode(std::uint32_t value);
    std::uint32_t getNightMode() const { return nightMode_; }

    [[nodiscard]] base::HRESULT saveWindowPlacement(const SPWindowPlacementBlock& placement);
    /// E_FAIL, the caller's record untouched, unless a value of exactly the record's size is stored.
    [[nodiscard]] base::HRESULT loadWindowPlacement(SPWindowPlacementBlock& placement);
    [[nodiscard]] base::HRESULT saveLayout(const char16_t* name, const SPLayoutBlock& block);
    [[nodiscard]] base::HRESULT loadLayout(const char16_t* name, SPLayoutBlock& block);

    const char16_t* getKeyPath() const { return keyPath_.get(); }

private:
    template <std::size_t N>
    [[nodiscard]] base::HRESULT saveBlock(const char16_t* value, const std::array<std::uint8_t, N>& block);
    template <std::size_t N>
    [[nodiscard]] base::HRESULT loadBlock(const char16_t* value, std::array<std::uint8_t, N>& block);

    CPOwnedText keyPath_;
    CPOwnedText autoSave_;
    std::uint32_t nightMode_ = 0;
};

}  // namespace kernel
