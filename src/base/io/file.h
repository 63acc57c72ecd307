#pragma once

// The one file interface under every reader and writer of the kernel: disk
// files, temporary files, mapped files and memory buffers all answer these
// operations with result codes (0 success, negative failure) and never throw.

#include <cstdint>

#include "base/result.h"

namespace base {

/// Origins of `CPFile::seek`.
inline constexpr int kSeekBegin = 0;
inline constexpr int kSeekCurrent = 1;
inline constexpr int kSeekEnd = 2;

class CPFile {
public:
    virtual ~CPFile() = default;

    virtual HRESULT close() = 0;
    /// Reads up to `count` bytes; `countRead` (may be null) receives the number that arrived.
    [[nodiscard]] virtual HRESULT read(void* buffer, std::uint32_t count, std::uint32_t* countRead) = 0;
    /// Exactly `count` bytes or E_FAIL (also at the end of the file).
    [[nodiscard]] virtual HRESULT readExact(void* buffer, std::uint32_t count) {
        std::uint32_t got = 0;
        const HRESULT hr = read(buffer, count, &got);
        if (failed(hr)) return hr;
        return got < count ? E_FAIL : S_OK;
    }
    /// Text in the file's own form; a plain byte file holds UTF-16 units.
    [[nodiscard]] virtual HRESULT readText(char16_t* buffer, std::uint32_t count, std::uint32_t* countRead) {
        std::uint32_t got = 0;
        const HRESULT hr = read(buffer, count * 2, &got);
        if (countRead) *countRead = got / 2;
        return hr;
    }
    [[nodiscard]] virtual HRESULT write(const void* buffer, std::uint32_t count, std::uint32_t* countWritten) = 0;
    /// Exactly `count` bytes or a failure: a short write is E_FAIL, not success.
    [[nodiscard]] virtual HRESULT writeExact(const void* buffer, std::uint32_t count) {
        std::uint32_t put = 0;
        const HRESULT hr = write(buffer, count, &put);
        if (failed(hr)) return hr;
        return put < count ? E_FAIL : S_OK;
    }
    [[nodiscard]] virtual HRESULT writeText(const char16_t* text, std::uint32_t count, std::uint32_t* countWritten) {
        std::uint32_t put = 0;
        const HRESULT hr = write(text, count * 2, &put);
        if (countWritten) *countWritten = put / 2;
        return hr;
    }
    [[nodiscard]] virtual HRESULT flush() = 0;
    [[nodiscard]] virtual HRESULT seek(std::int32_t offset, int origin) = 0;
    [[nodiscard]] virtual HRESULT getLength(std::uint32_t& length) = 0;
    [[nodiscard]] virtual HRESULT getPosition(std::uint32_t& position) = 0;
};

}  // namespace base
