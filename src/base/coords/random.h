#pragma once

// Pseudo-random bytes and integers from the runtime's generator: one state
// per thread, x = x * 214013 + 2531011 (mod 2^32), each call giving
// (x >> 16) & 0x7FFF. Constructing a `CPRandom` reseeds the calling thread's
// generator from the clock.

#include <cstdint>
#include <ctime>

namespace base {

class CPRandom {
public:
    CPRandom();
    void seed(std::uint32_t value);
    /// Each byte is the low 8 bits of one generator call.
    void getBytes(void* buffer, std::int32_t length);
    /// Four bytes as a little-endian value.
    std::uint32_t getInt32();
    /// A value in [minimum, maximum]; the caller passes minimum <= maximum.
    std::int64_t getInRange(std::int64_t minimum, std::int64_t maximum);
};

/// The runtime's clock in seconds, also stored through `time` when it is not null.
std::int64_t currentTime(std::int64_t* time);
/// The local calendar time of a clock value.
std::tm localTimeOf(const std::int64_t* time);

}  // namespace base
