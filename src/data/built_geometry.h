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
    /// The published geometry, else the one `build` makes, published; null
    /// when it makes none.
    template <class Build>
    G* getOrBuild(Build&& build) {
        if (G* built = get()) return built;
        G* made = build();
        return made ? publish(made) : nullptr;
    }

private:
    std::atomic<G*> m_built{nullptr};
};

/// A geometry decoded from a record on first use, where a record that once
/// failed to decode is refused from then on: a damaged record stays damaged,
/// and asking again would decode it again for every element of a road.
template <class G>
class CPDecodedGeometry : public CPBuiltGeometry<G> {
public:
    /// The published geometry; else, when there is something to decode and
    /// the record was not refused, the one `decode` makes, published, and the
    /// refusal remembered when it makes none.
    template <class Decode>
    G* getOrDecode(bool available, Decode&& decode) {
        if (G* built = this->get()) return built;
        if (!available || m_refused.load()) return nullptr;
        G* decoded = decode();
        if (!decoded) {
            m_refused.store(true);
            return nullptr;
        }
        return this->publish(decoded);
    }
    bool refused() const { return m_refused.load(); }

private:
    std::atomic<bool> m_refused{false};
};

}  // namespace data
