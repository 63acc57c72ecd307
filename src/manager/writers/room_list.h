#pragma once

// A short list of plain values whose room comes from a memory resource that
// its owner keeps and hands in whenever the list grows. It takes 16 bytes
// where a vector that carries its own allocator takes 32: a road graph holds
// two lists in each of a million nodes. The owner gives the room back with
// `release`, through the same resource; a resource that frees nothing one by
// one (a monotonic buffer) may simply be dropped with the lists in it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <new>
#include <type_traits>

namespace manager {

template <class T>
class CPRoomList {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    CPRoomList() = default;
    CPRoomList(const CPRoomList&) = delete;
    CPRoomList& operator=(const CPRoomList&) = delete;

    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const T& front() const { return data_[0]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    /// Empties the list and keeps its room.
    void clear() { size_ = 0; }
    void reserve(std::size_t n, std::pmr::memory_resource* room) {
        if (n > capacity_) regrow(n, room);
    }
    void push_back(const T& value, std::pmr::memory_resource* room) {
        if (size_ == capacity_) regrow(grown(), room);
        data_[size_++] = value;
    }
    void push_front(const T& value, std::pmr::memory_resource* room) {
        if (size_ == capacity_) regrow(grown(), room);
        std::memmove(static_cast<void*>(data_ + 1), data_, size_ * sizeof(T));
        data_[0] = value;
        ++size_;
    }
    /// Removes the first occurrence; false when absent.
    bool remove(const T& value) {
        T* at = std::find(begin(), end(), value);
        if (at == end()) return false;
        std::memmove(static_cast<void*>(at), at + 1, static_cast<std::size_t>(end() - at - 1) * sizeof(T));
        --size_;
        return true;
    }
    bool contains(const T& value) const { return std::find(begin(), end(), value) != end(); }
    /// Gives the room back to the resource it came from.
    void release(std::pmr::memory_resource* room) {
        if (data_) room->deallocate(data_, capacity_ * sizeof(T), alignof(T));
        data_ = nullptr;
        size_ = capacity_ = 0;
    }

private:
    std::uint32_t grown() const { return capacity_ < 2 ? 4 : 2 * capacity_; }
    void regrow(std::size_t capacity, std::pmr::memory_resource* room) {
        T* fresh = static_cast<T*>(room->allocate(capacity * sizeof(T), alignof(T)));
        if (size_) std::memcpy(static_cast<void*>(fresh), data_, size_ * sizeof(T));
        if (data_) room->deallocate(data_, capacity_ * sizeof(T), alignof(T));
        data_ = fresh;
        capacity_ = static_cast<std::uint32_t>(capacity);
    }

    T* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
};

}  // namespace manager
