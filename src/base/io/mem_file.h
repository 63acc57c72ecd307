#pragma once

// A file held in memory: a byte buffer that grows in whole steps, and by half
// its room at least, when written past its end. It can also be laid over a
// caller's buffer, which it reads and writes in place and never frees; growing
// then moves the data to a buffer of its own. The length is what the file holds (the caller's buffer, or as far as
// it was written), not the room allocated for growth.

#include "base/io/file.h"

namespace base {

class CPMemFile : public CPFile {
public:
    /// An empty file that grows in steps of `growStep` bytes; 0 means it cannot grow.
    explicit CPMemFile(std::uint32_t growStep = 1024) : growStep_(growStep) {}
    /// Over the caller's buffer; the caller keeps it alive and frees it.
    CPMemFile(std::uint8_t* data, std::uint32_t size, std::uint32_t growStep = 0);
    ~CPMemFile() override;
    CPMemFile(const CPMemFile&) = delete;
    CPMemFile& operator=(const CPMemFile&) = delete;

    /// Closes the file and lays it over a new caller's buffer.
    [[nodiscard]] HRESULT attach(std::uint8_t* data, std::uint32_t size, std::uint32_t growStep);

    HRESULT close() override;
    [[nodiscard]] HRESULT read(void* buffer, std::uint32_t count, std::uint32_t* countRead) override;
    [[nodiscard]] HRESULT write(const void* buffer, std::uint32_t count, std::uint32_t* countWritten) override;
    [[nodiscard]] HRESULT flush() override { return E_NOTIMPL; }
    [[nodiscard]] HRESULT seek(std::int32_t offset, int origin) override;
    [[nodiscard]] HRESULT getLength(std::uint32_t& length) override;
    [[nodiscard]] HRESULT getPosition(std::uint32_t& position) override;

    /// Makes room for at least `size` bytes, in whole grow steps.
    [[nodiscard]] HRESULT grow(std::uint32_t size);
    /// Frees the data (never the caller's buffer) and forgets it.
    void releaseData();

    const std::uint8_t* getData() const { return data_; }

private:
    std::uint32_t growStep_;
    std::uint8_t* data_ = nullptr;
    std::uint32_t size_ = 0;    // allocated
    std::uint32_t length_ = 0;  // holds data: the caller's buffer, or as far as written
    std::uint32_t position_ = 0;
    std::uint8_t* callerBuffer_ = nullptr;
};

}  // namespace base
