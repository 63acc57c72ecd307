#pragma once

// A disk file mapped into memory, the base of every data-file reader. One view
// exists at a time: asking for another window replaces it, and pointers into
// the old one become invalid.

#include <atomic>
#include <cstddef>

#include "base/io/disk_file.h"
#include "platform/os/mapping.h"

namespace base {

class CPMemoryMappedFile : public CPDiskFile {
public:
    /// Views start on multiples of this, so that nearby windows share one view.
    static constexpr std::uint64_t kAllocationGranularity = 65536;

    /// Called while no mapping can be made and no other mapping is open; gets
    /// a counter that starts at 0 and returns the next one, 0 ending the retries.
    using RetryCallback = int (*)(int counter);

    CPMemoryMappedFile() = default;
    ~CPMemoryMappedFile() override;

    /// Opens and maps the file; size 0 maps its current size. Write-only access gives E_FAIL.
    [[nodiscard]] virtual HRESULT openMapped(const char16_t* path, std::uint32_t flags, std::uint32_t size);
    [[nodiscard]] HRESULT open(const char16_t* path, std::uint32_t flags, int textMode = kTextAnsi) override;
    HRESULT close() override;

    /// A pointer to the byte at `offset` of the file, from a view of at least
    /// `size` bytes there (0: to the end of the mapping); null when no view
    /// could be mapped or the offset lies outside the mapping.
    std::uint8_t* mapView(std::uint32_t size, std::uint32_t offset);
    std::uint32_t getSize() const { return mappedSize_; }
    bool isMapped() const { return mapping_.isOpen() && isOpen(); }

    static void setMappingRetryCallback(RetryCallback callback);
    /// A limit of mapped megabytes beyond which no further file is mapped (0: none).
    static void setMappingLimit(std::uint32_t megabytes);
    static int getOpenMappingCount();
    static std::uint32_t getMappedMegabytes();

private:
    void releaseMapping(bool counted);

    platform::FileMapping mapping_;
    std::uint32_t mappedSize_ = 0;
    platform::MappedView view_;
    std::uint64_t viewOffset_ = 0;
    std::size_t viewSize_ = 0;
    platform::MapProtection protection_ = platform::MapProtection::ReadOnly;
    bool viewWritable_ = false;
    bool counted_ = false;
};

}  // namespace base
