#pragma once

// The media archive of a point-of-interest import: the downloaded pictures
// packed into one MFS1 file that the device reads by name or id. The layout
// is worked out from the recorded sizes before a byte is written, and the
// contents are streamed in, so the archive is made in one forward pass.

#include "base/result.h"
#include "base/text/cp_string.h"

#include <cstdint>
#include <vector>

namespace manager {

using base::HRESULT;

struct SPMediaEntry {
    std::uint32_t id = 0;
    /// Lower-cased when added.
    base::CPString name;
    /// The file on this computer.
    base::CPString path;
    /// The file's length when it was added.
    std::uint32_t size = 0;
    /// Position of the entry's data in the archive, set by `writeMfsArchive`.
    std::uint32_t dataOffset = 0;
};

struct SPMediaList {
    std::int32_t nextId = 1;
    std::vector<SPMediaEntry> entries;
};

/// Records a file under an entry name; E_FAIL when it cannot be read.
HRESULT addMediaFile(SPMediaList& list, const base::CPString& path, const base::CPString& name);

/// Writes the list as an archive, beside the target first and then renamed
/// over it, so that a failure leaves the old file. E_FAIL for an empty list,
/// when a listed file is gone or no longer has its recorded size, or when
/// the archive cannot be written.
[[nodiscard]] HRESULT writeMfsArchive(const base::CPString& path, SPMediaList& list);

}  // namespace manager
