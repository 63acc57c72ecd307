#pragma once

// The geometry that an object read in place builds from its record on first
// use and keeps until it goes.

#include <atomic>

namespace data {

/// A geometry built on first use and owned by the object that built it. The
/// first thread to finish publishes its copy with one compare-exchange; one
/// that loses the race deletes its own and takes the published one.
template <class G>
class CPBuiltGeometry {
public:
    CPBuiltGeometry() = default;
    CPBuiltGeometry(const CPBuiltGeometry&) = delete;
    CPBuiltGeometry& operator=(const CPBuiltGeometry&) = delete;
    ~CPBuiltGeometry() { delete m_built.load(std::memory_order_acquire); }

    /// The published geometry; null before one is.
    G* get() const { return m_built.load(std::memory_order_acquire); }
    /// Publishes `built` unless another was first; the one that stands.
    G* publish(G* built) {
        G* expected = nullptr;
        if (m_built.compare_exchange_strong(expected, built)) return built;
        delete built;
        return expected;
    }

private:
    std::atomic<G*> m_built{nullptr};
};

}  // namespace data
