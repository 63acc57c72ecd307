#pragma once

// The small value forms that feature records are made of, and the decoders
// every feature class shares: self-relative offsets, optional-field blocks of
// 24-bit values, base-128 integers, delta point streams, link attribute bits,
// and the process-wide lock under which compact records are decoded on first
// use. Every reader takes a bounds-checked view; what lies outside it reads
// as absent (0, null or a failure), never from beyond the record.

#include "base/codec/bit_field.h"
#include "base/codec/byte_view.h"
#include "base/containers/lock.h"
#include "base/result.h"
#include "data/object_id.h"

#include <atomic>
#include <cstdint>
#include <span>

namespace features {

using base::HRESULT;

/// A 16-bit self-relative offset: the target is the offset's own address
/// plus its value; 0 means no target.
struct SPRelPtr16 {
    /// The view from the target to the end of `bytes`, where the offset is at
    /// `at`. Empty when the offset is 0, cut short, or points past the end.
    static base::ByteView get(base::ByteView bytes, std::size_t at);
    static bool isNull(base::ByteView bytes, std::size_t at);
};

/// An 8-bit self-relative offset, as above with one byte.
struct SPRelPtr8 {
    static base::ByteView get(base::ByteView bytes, std::size_t at);
    static bool isNull(base::ByteView bytes, std::size_t at);
};

/// The unsigned little-endian value of `length` bytes (0 to 4) at `at`; bytes past the end read as 0.
std::uint32_t readUIntOfLength(base::ByteView bytes, std::size_t at, int length);

/// Values of the given byte lengths, one after another from `at`, which moves past them, each written to its
/// place in `values`; false as soon as one is cut short, with the values before it written.
bool readUIntsOfLengths(base::ByteView record, std::size_t& at, std::span<const int> lengths,
                        std::span<std::uint32_t* const> values);

/// The 24-bit value (16-bit low word, then the high byte) at `at`; 0 when cut short.
std::uint32_t readUInt24(base::ByteView bytes, std::size_t at);

/// Field `index` (0 to 7) of an optional-field block: a presence byte, then
/// one 24-bit value per set bit in bit order. An absent field, an index out
/// of range or a block cut short read as 0.
std::uint32_t getOptionalField24(base::ByteView block, int index);

/// An unsigned base-128 integer (7 bits a byte, lowest group first, bit 7
/// set while more follow). Answers the number of bytes read, or 0 when the
/// bytes end inside the number or it needs more than 32 bits; value is then 0.
int readVarUInt(base::ByteView bytes, std::uint32_t& value);

/// Reads a delta point stream: a header byte whose low nibble lo and high
/// nibble hi give magnitude widths lo + 1 and hi + 1, then, least significant
/// bit first, one mode bit and per point a sign bit and the magnitude of x,
/// then of y. A sign bit of 0 makes the value negative. In absolute mode
/// every point is base + delta; in chained mode each delta adds to the
/// previous point.
class SPDeltaPointReader {
public:
    /// Prepares reading count points from the stream whose header byte starts
    /// `stream`. The length is 0 for reading. The flag is replaced by the
    /// stream's own mode bit in `start`.
    HRESULT init(std::uint32_t count, base::ByteView stream, std::uint32_t length = 0, bool absolute = false);
    /// Sets the base and the previous point and reads the mode bit.
    HRESULT start(std::int32_t baseX, std::int32_t baseY);
    /// The next point; kErrPastEnd when the stream is shorter than its count
    /// says or every point has been read.
    HRESULT next(std::int32_t& x, std::int32_t& y);
    /// The byte length of the whole stream, header byte included.
    std::uint32_t streamSize() const;
    static std::uint32_t streamSize(std::uint32_t count, std::uint8_t header);

    bool isAbsolute() const { return m_absolute; }

private:
    std::uint32_t m_count = 0;
    std::uint32_t m_read = 0;
    base::SPBitReader m_bits{base::ByteView()};
    base::ByteView m_stream;
    bool m_absolute = false;
    std::int32_t m_previousX = 0;
    std::int32_t m_previousY = 0;
    std::int32_t m_baseX = 0;
    std::int32_t m_baseY = 0;
};

/// Marks the region of an object's id in its file (the low byte) as holding
/// cached objects.
void registerCachedRegionOfId(data::IDObject_t id);

/// The process-wide lock under which compact records are decoded on first
/// use; holding one of these holds the lock.
class CPK3DecodeLock {
public:
    CPK3DecodeLock();
    ~CPK3DecodeLock();
    CPK3DecodeLock(const CPK3DecodeLock&) = delete;
    CPK3DecodeLock& operator=(const CPK3DecodeLock&) = delete;

    static base::CPCriticalSection& section();

private:
    base::CPLock m_guard;
};

/// Runs decode once for an object whose decoded state is flag: a lock-free
/// test, then a second test under the decoding lock; the flag is set after
/// decode has stored its values.
template <class Decode>
void decodeOnce(std::atomic<bool>& flag, Decode&& decode) {
    if (flag.load(std::memory_order_acquire)) return;
    CPK3DecodeLock lock;
    if (flag.load(std::memory_order_relaxed)) return;
    decode();
    flag.store(true, std::memory_order_release);
}

/// Access codes of a road link.
enum ELinkAccess : int {
    tpAll = 0,
    tpCar = 1,
    tpTruck = 2,
    tpPedestrian = 3,
    tpInternalTraffic = 4,
    tpBusAndTaxi = 5,
    tpPedestrianAndBike = 6,
    tpBike = 7,
};

/// A link attribute record: byte 1 flags; byte 2 the road class in its low
/// nibble and the access code in bits 4 to 6. A record too short to hold a
/// field reads it as 0.
struct SPLinkAttributes {
    explicit SPLinkAttributes(base::ByteView record) : m_record(record) {}

    int flags() const { return m_record.read<std::uint8_t>(1).value_or(0); }
    int roadClass() const { return m_record.read<std::uint8_t>(2).value_or(0) & 0x0F; }
    int accessCode() const { return (m_record.read<std::uint8_t>(2).value_or(0) >> 4) & 0x07; }
    bool isOpenForCars() const { return accessCode() == tpAll || accessCode() == tpCar; }
    bool isOpenForVehicles() const {
        const int code = accessCode();
        return code != tpPedestrian && code != tpPedestrianAndBike && code != tpBike;
    }
    bool hasFlagBits3And4() const { return (flags() & 0x18) == 0x18; }

private:
    base::ByteView m_record;
};

}  // namespace features
