#pragma once

// Whole files of the program's paths, read into memory or written at once: the
// styling files, pictures and metafiles are small and read in one piece.

#include "base/result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace base {
class CPDiskFile;
class CPFile;
}  // namespace base

namespace styling {

/// Writes the bytes as the whole file; the file's code on failure.
[[nodiscard]] base::HRESULT writeFileBytes(const char16_t* path, const std::vector<std::uint8_t>& bytes);
/// Opens the file for reading (or creates it for writing) and hands it to `use`; the file's code when it does not open.
base::HRESULT withDiskFile(const std::u16string& path, bool write,
                           const std::function<base::HRESULT(base::CPDiskFile*)>& use);
/// The file as the plain file interface.
base::CPFile* asFile(base::CPDiskFile* file);
/// The folder of the file's opening path (at most 260 units); empty when closed.
std::u16string directoryOf(const base::CPDiskFile* file);

/// The whole file; E_FAIL for an empty file or a short read, the file's code when it does not open.
base::HRESULT readFileBytes(const char16_t* path, std::vector<std::uint8_t>& out);

}  // namespace styling
