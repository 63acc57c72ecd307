#pragma once

// Memory files whose writes fail, for the paths that must report a write that
// did not reach the disk: one that runs out of room, and one that refuses a
// single write and takes the others.

#include "base/io/mem_file.h"
#include "base/result.h"

#include <cstdint>

namespace testsupport {

/// A memory file that fails every write once `budget` bytes were written.
class CPFailingFile : public base::CPMemFile {
public:
    explicit CPFailingFile(std::uint32_t budget) : CPMemFile(4096), budget_(budget) {
        (void)grow(1);  // a file that cannot grow fails its first write instead
    }
    base::HRESULT write(const void* buffer, std::uint32_t count, std::uint32_t* written) override {
        if (count > budget_) {
            if (written) *written = 0;
            return base::fromWin32(112);  // the disk is full
        }
        budget_ -= count;
        return CPMemFile::write(buffer, count, written);
    }

private:
    std::uint32_t budget_;
};

/// A memory file that refuses only its write number `refused` (from 0) and counts the writes asked of it.
class CPRefusingFile : public base::CPMemFile {
public:
    explicit CPRefusingFile(std::uint32_t refused = UINT32_MAX) : CPMemFile(4096), refused_(refused) {}
    base::HRESULT write(const void* buffer, std::uint32_t count, std::uint32_t* written) override {
        if (writes_++ == refused_) {
            if (written) *written = 0;
            return base::fromWin32(29);  // the device refused the write
        }
        return CPMemFile::write(buffer, count, written);
    }
    std::uint32_t writes() const { return writes_; }

private:
    std::uint32_t refused_;
    std::uint32_t writes_ = 0;
};

}  // namespace testsupport
