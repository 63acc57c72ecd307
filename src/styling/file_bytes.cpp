/*
 * Opens disk files for the styling code and reads whole ones into memory; the opened file lives
 * only inside the call, so a callback must not keep the pointer it is given.
 */
#include "styling/file_bytes.h"

#include "base/io/disk_file.h"

namespace styling {

base::HRESULT withDiskFile(const std::u16string& path, bool write,
                           const std::function<base::HRESULT(base::CPDiskFile*)>& use) {
    base::CPDiskFile file;
    const std::uint32_t flags = write ? base::kFileWrite | base::kFileCreate : base::kFileRead | base::kFileShareRead;
    const base::HRESULT hr = file.open(path.c_str(), flags);
    if (base::failed(hr)) return hr;
    return use(&file);
}

base::CPFile* asFile(base::CPDiskFile* file) { return file; }

std::u16string directoryOf(const base::CPDiskFile* file) {
    if (!file) return {};
    // The array starts zeroed, so it reads as empty if nothing is written.
    char16_t buffer[261] = {};
    file->getDirectory(buffer, 261);
    return buffer;
}

// Empties out first and again after a short read, so a failing call does not hand back part of a
// file.
base::HRESULT readFileBytes(const char16_t* path, std::vector<std::uint8_t>& out) {
    out.clear();
    if (!path) return base::E_POINTER;
    base::CPDiskFile file;
    base::HRESULT hr = file.open(path, base::kFileRead | base::kFileShareRead);
    if (base::failed(hr)) return hr;
    std::uint32_t length = 0;
    hr = file.getLength(length);
    if (base::failed(hr)) return hr;
    if (length == 0) return base::E_FAIL;
    out.resize(length);
    if (base::failed(file.readExact(out.data(), length))) {
        out.clear();
        return base::E_FAIL;
    }
    return base::S_OK;
}

}  // namespace styling
