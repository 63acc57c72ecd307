#include "base/io/mem_file.h"

#include "platform/os/large_blocks.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace base {

CPMemFile::CPMemFile(std::uint8_t* data, std::uint32_t size, std::uint32_t growStep)
    : growStep_(growStep), data_(data), size_(data ? size : 0), length_(size_), callerBuffer_(data) {}

CPMemFile::~CPMemFile() { releaseData(); }

HRESULT CPMemFile::attach(std::uint8_t* data, std::uint32_t size, std::uint32_t growStep) {
    base::ignoreResult(close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    if (!data) return E_POINTER;
    if (size == 0) return E_INVALIDARG;
    data_ = callerBuffer_ = data;
    size_ = length_ = size;
    growStep_ = growStep;
    return S_OK;
}

namespace {

// A memory file may hold a whole data file's body: its room is that of the
// large models.
std::uint8_t* allocateRoom(std::uint64_t size) {
    try {
        return static_cast<std::uint8_t*>(platform::largeBlocks()->allocate(size, 1));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void freeRoom(std::uint8_t* data, std::uint32_t size) {
    if (data) platform::largeBlocks()->deallocate(data, size, 1);
}

}  // namespace

void CPMemFile::releaseData() {
    if (data_ != callerBuffer_) freeRoom(data_, size_);
    data_ = callerBuffer_ = nullptr;
}

HRESULT CPMemFile::close() {
    releaseData();
    size_ = length_ = growStep_ = position_ = 0;
    return S_OK;
}

HRESULT CPMemFile::read(void* buffer, std::uint32_t count, std::uint32_t* countRead) {
    if (countRead) *countRead = 0;
    if (!data_) return E_POINTER;
    if (!buffer && count) return E_POINTER;
    const std::uint32_t n = position_ < length_ ? std::min(count, length_ - position_) : 0;
    if (n) std::memcpy(buffer, data_ + position_, n);
    position_ += n;
    if (countRead) *countRead = n;
    return S_OK;
}

HRESULT CPMemFile::write(const void* buffer, std::uint32_t count, std::uint32_t* countWritten) {
    if (countWritten) *countWritten = 0;
    if (!buffer) return E_POINTER;
    if (count > UINT32_MAX - position_) return E_INVALIDARG;
    if (position_ + count > size_) {
        const HRESULT hr = grow(position_ + count);
        if (failed(hr)) return hr;
    }
    if (count) std::memcpy(data_ + position_, buffer, count);
    position_ += count;
    length_ = std::max(length_, position_);
    if (countWritten) *countWritten = count;
    return S_OK;
}

HRESULT CPMemFile::grow(std::uint32_t size) {
    if (data_ && size <= size_) return S_OK;
    if (growStep_ == 0) return E_FAIL;
    // Whole steps past the room there is, but at least half as much again:
    // a file written a step at a time would otherwise be copied once a step,
    // which for tens of megabytes costs more than writing them.
    const auto stepsTo = [&](std::uint64_t target) {
        const std::uint64_t steps = (target - size_ + growStep_ - 1) / growStep_;
        return size_ + steps * growStep_;
    };
    std::uint64_t newSize = stepsTo(std::max<std::uint64_t>(size, std::uint64_t{size_} + size_ / 2));
    if (newSize > UINT32_MAX) newSize = stepsTo(size);
    if (newSize > UINT32_MAX) return E_OUTOFMEMORY;
    std::uint8_t* bigger = allocateRoom(newSize);
    if (!bigger) return E_OUTOFMEMORY;
    // Only what the file holds moves. The room behind it is not filled: a
    // position never lies past the end, so every byte there is written
    // before it can be read, and for tens of megabytes a fill would cost as
    // much as the write that follows.
    if (data_ && length_) std::memcpy(bigger, data_, length_);
    if (data_ != callerBuffer_) freeRoom(data_, size_);
    callerBuffer_ = nullptr;
    data_ = bigger;
    size_ = static_cast<std::uint32_t>(newSize);
    return S_OK;
}

HRESULT CPMemFile::seek(std::int32_t offset, int origin) {
    if (!data_) return E_POINTER;
    std::int64_t target;
    switch (origin) {
    case kSeekBegin:
        target = offset;
        break;
    case kSeekCurrent:
        target = std::int64_t{position_} + offset;
        break;
    case kSeekEnd:
        if (offset > 0) return E_POINTER;
        target = std::int64_t{length_} + offset;
        break;
    default:
        return S_OK;
    }
    if (target < 0 || target > length_) return E_POINTER;
    position_ = static_cast<std::uint32_t>(target);
    return S_OK;
}

HRESULT CPMemFile::getLength(std::uint32_t& length) {
    length = length_;
    return S_OK;
}

HRESULT CPMemFile::getPosition(std::uint32_t& position) {
    if (!data_) return E_POINTER;
    position = position_;
    return S_OK;
}

}  // namespace base
