#pragma once

// A place in a list, tree or hash map: the address of a node, or nothing.

#include <cstdint>

namespace base {

class CPPosition {
public:
    CPPosition() = default;
    explicit CPPosition(void* node) : m_node(node) {}

    void* node() const { return m_node; }
    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    friend bool operator==(const CPPosition&, const CPPosition&) = default;

    /// The position before the first entry of a hash map (all bits set).
    static CPPosition beforeStart() { return CPPosition(reinterpret_cast<void*>(~std::uintptr_t{0})); }

private:
    void* m_node = nullptr;
};

}  // namespace base
