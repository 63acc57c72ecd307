#pragma once
// The one document of the device program. Opening it starts the kernel on
// the data path and reads the map view state stored for that path; closing it
// frees the kernel's caches. The view state is a 152-byte record under
// "Wendar\KVDF" of the user settings, named by the document's path.

#include <array>
#include <cstdint>

#include "base/text/cp_string.h"

namespace device {

inline constexpr char16_t kViewStateKey[] = u"Wendar\\KVDF";
inline constexpr std::uint32_t kViewStateSize = 152;
inline constexpr std::uint32_t kViewStateReadLimit = 256;
inline constexpr std::uint32_t kViewStateMark = 0xFFF8;

class CQVDoc {
public:
    CQVDoc() = default;
    virtual ~CQVDoc() = default;

    /// Starts the kernel on the path and reads its view state; false when the kernel does not start.
    bool onOpenDocument(const char16_t* path);
    /// The quit question; true when the user confirms (the closing splash is then shown).
    bool saveModified();
    /// Saves the view state, frees the kernel's caches and forgets the path.
    void onCloseDocument();

    /// Reads the record stored under the name; false (record zeroed) when none or not valid.
    virtual bool loadViewState(const char16_t* valueName);
    /// Stores the record under the document's path; false when the key or value cannot be written.
    virtual bool saveViewState();

    const base::CPString& getPathName() const { return pathName_; }
    bool isOpen() const { return open_; }
    bool hasViewState() const { return viewStateValid_ != 0; }
    std::array<std::uint8_t, kViewStateSize>& viewState() { return viewState_; }

private:
    base::CPString pathName_;
    bool open_ = false;
    std::int32_t viewStateValid_ = 0;
    std::array<std::uint8_t, kViewStateSize> viewState_{};
};

}  // namespace device
