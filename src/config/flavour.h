#pragma once

#include <cstdint>

namespace kernel {

/// Which program the kernel runs in. The kernel is compiled once; where the navigation device and the PC manager
/// behave differently, the flavour chosen first thing in `main` picks the strategy or the trait value.
enum class FlavourKind : std::uint8_t { pc, device };

/// Where the settings loader keeps its values.
enum class SettingsBackendKind : std::uint8_t {
    registry,      ///< the PC program's registry store
    iniEmulation,  ///< root.ini and user.ini in the program folder
};

/// The values that differ between the two programs. Read through `flavour()`; never compared by hand.
struct FlavourTraits {
    FlavourKind kind;
    SettingsBackendKind settingsBackend;
    /// The machine value that names the application folder.
    const char16_t* applicationDirValue;
    /// Whether the kernel configuration insists on the three archive fallbacks of the styling files.
    bool requiresBinaryFallbacks;
    /// Product word and version of the auto-save values.
    const char16_t* autoSaveProduct;
    const char16_t* autoSaveVersion;
    /// Whether an application configuration keeps its values under its product word alone rather than under the
    /// full machine path.
    bool appConfigKeyIsProductWord;
    /// Whether the route calculator looks for points of interest along the route as the vehicle moves on.
    bool searchesPoiAlongRoute;
};

/// The traits of a flavour.
const FlavourTraits& flavourTraits(FlavourKind kind);

/// Chooses the flavour of this process. Called first thing in `main`, before any configuration is read; tests may
/// call it again to run one behaviour under both programs.
void setFlavour(FlavourKind kind);

/// The flavour of this process: the PC manager's until `setFlavour` says otherwise.
const FlavourTraits& flavour();

/// Sets a flavour for the lifetime of the object and restores the previous one afterwards.
class ScopedFlavour {
public:
    explicit ScopedFlavour(FlavourKind kind) : previous_(flavour().kind) { setFlavour(kind); }
    ~ScopedFlavour() { setFlavour(previous_); }
    ScopedFlavour(const ScopedFlavour&) = delete;
    ScopedFlavour& operator=(const ScopedFlavour&) = delete;

private:
    FlavourKind previous_;
};

/// Sets the program's flavour first thing in `main`: the base library's globals for the program, then the kernel's
/// flavour, in that order.
void initProgram(FlavourKind kind);

}  // namespace kernel
