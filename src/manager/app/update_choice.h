#pragma once

// What the update page lets the user choose: the components to install and
// the installed data sets to delete, with the space that the choice needs.
// The page shows it; the choice itself lives in the components' selected
// flags and the data sets' to-be-deleted flags, which the install worker reads.

#include <cstdint>
#include <vector>

#include "base/text/cp_string.h"

namespace manager {

class CPManager;
class CPUpdateComponent;
struct SPDataSetEntry;

inline constexpr int kTickOff = 0;
inline constexpr int kTickOn = 1;
inline constexpr int kTickMixed = 2;
/// The tick that a click gives a three-state box: not ticked to ticked, ticked to mixed, mixed to not ticked.
constexpr int nextTick(int tick) { return tick == kTickOff ? kTickOn : tick == kTickOn ? kTickMixed : kTickOff; }

/// Wizard button sets: Back 1, Next 2, Finish 4, Cancel 16.
inline constexpr std::uint32_t kButtonBack = 1;
inline constexpr std::uint32_t kButtonNext = 2;
inline constexpr std::uint32_t kButtonFinish = 4;
inline constexpr std::uint32_t kButtonCancel = 16;
inline constexpr std::uint32_t kButtonsNext = kButtonNext;
inline constexpr std::uint32_t kButtonsCancel = kButtonCancel;
inline constexpr std::uint32_t kButtonsBackCancel = kButtonBack | kButtonCancel;
inline constexpr std::uint32_t kButtonsBackNextCancel = kButtonBack | kButtonNext | kButtonCancel;
inline constexpr std::uint32_t kButtonsFinishCancel = kButtonFinish | kButtonCancel;

class CPUpdateChoice {
public:
    struct Available {
        CPUpdateComponent* component;
        bool ticked;
        bool changeable;
    };
    struct Installed {
        SPDataSetEntry* entry;
        bool ticked;
        bool changeable;
    };

    /// Rebuilds the lists from the manager: the installed list from its
    /// present data sets when an application was found, the available list
    /// from the update description, with the default choice.
    void fill(CPManager& manager, bool applicationFound);

    void setAvailableTick(std::size_t index, bool ticked);
    void setInstalledTick(std::size_t index, bool ticked);
    /// The install-all box's new state. The mixed state asks for the default choice, or for none when that
    /// would choose every component.
    void installAll(int state);

    /// Needed less freed bytes, 0 when not positive.
    std::uint64_t requiredBytes() const;
    std::uint32_t requiredMegabytes() const;
    /// The buttons and the message key (empty for none) of the summary.
    std::uint32_t buttons(std::uint32_t freeMegabytes, const char16_t*& message) const;
    int installAllState() const;

    const std::vector<Available>& available() const { return available_; }
    const std::vector<Installed>& installed() const { return installed_; }
    std::uint32_t selectionCount() const { return selectionCount_; }
    std::uint32_t deletionCount() const { return deletionCount_; }

private:
    Installed* installedNamed(const base::CPString& description);
    void select(Available& item, bool ticked);
    void markDeleted(Installed& item, bool deleted);

    std::vector<Available> available_;
    std::vector<Installed> installed_;
    std::uint64_t needed_ = 0;
    std::uint64_t freed_ = 0;
    std::uint32_t selectionCount_ = 0;
    std::uint32_t deletionCount_ = 0;
};

}  // namespace manager
