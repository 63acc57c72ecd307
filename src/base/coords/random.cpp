/*
 * Supplies pseudo-random numbers and clock helpers. The generator's state belongs to the thread,
 * not to a CPRandom object, so objects on one thread share a single sequence, and constructing or
 * seeding one restarts it for the others. The integer methods build their values from getBytes.
 */
#include "base/coords/random.h"

#include "platform/os/clock.h"

namespace base {
namespace {

// Seeding reaches only the calling thread; a thread that draws through an object constructed
// elsewhere starts from 1.
thread_local std::uint32_t tState = 1;

int nextValue() {
    tState = tState * 214013u + 2531011u;
    // From state 1 the next state is 2745024, which gives 41.
    return static_cast<int>((tState >> 16) & 0x7FFF);
}

}  // namespace

CPRandom::CPRandom() { seed(static_cast<std::uint32_t>(currentTime(nullptr))); }

void CPRandom::seed(std::uint32_t value) { tState = value; }

void CPRandom::getBytes(void* buffer, std::int32_t length) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    for (std::int32_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(nextValue() & 0xFF);
}

std::uint32_t CPRandom::getInt32() {
    unsigned char b[4];
    getBytes(b, 4);
    // The top byte is widened to unsigned first, because shifting it as an int could reach the
    // sign bit.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::int64_t CPRandom::getInRange(std::int64_t minimum, std::int64_t maximum) {
    unsigned char b[8];
    getBytes(b, 8);
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | b[i];
    // Clears the top bit, leaving a value from 0 to 2^63 - 1.
    value &= 0x7FFFFFFFFFFFFFFFull;
    // The span is computed without overflow; a span of the whole range takes the value as it is.
    const std::uint64_t span = static_cast<std::uint64_t>(maximum) - static_cast<std::uint64_t>(minimum) + 1;
    if (span == 0) return static_cast<std::int64_t>(value);
    // For -5 to 5 the span is 11, so a value of 25 leaves 3 and gives -2. The unsigned sum wraps
    // correctly for a negative minimum.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(minimum) + value % span);
}

std::int64_t currentTime(std::int64_t* time) {
    // The program's own calendar time: the platform clock with the offset the program set.
    std::int64_t ms = 0;
    platform::toUnixMs(platform::systemTime(), ms);
    // Rounds down before the epoch as well: -1 ms gives -1 second, and so does -1000 ms.
    const std::int64_t now = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    if (time) *time = now;
    return now;
}

std::tm localTimeOf(const std::int64_t* time) {
    std::tm out{};
    if (!time) return out;
    // The bias is in minutes and is subtracted, so -60 moves the time one hour ahead.
    const platform::SystemTime local =
        platform::fromUnixMs(*time * 1000 - std::int64_t{platform::timeZone().bias} * 60000);
    out.tm_year = local.year - 1900;
    out.tm_mon = local.month - 1;
    out.tm_mday = local.day;
    out.tm_hour = local.hour;
    out.tm_min = local.minute;
    out.tm_sec = local.second;
    out.tm_wday = local.dayOfWeek;
    std::int64_t startOfYear = 0;
    platform::toUnixMs(platform::SystemTime{local.year, 1, 0, 1, 0, 0, 0, 0}, startOfYear);
    std::int64_t startOfDay = 0;
    platform::toUnixMs(platform::SystemTime{local.year, local.month, 0, local.day, 0, 0, 0, 0}, startOfDay);
    // Whole days between two midnights, so 1 January gives 0 and 1 February 31.
    out.tm_yday = static_cast<int>((startOfDay - startOfYear) / 86400000);
    // A negative value means that daylight saving is unknown.
    out.tm_isdst = -1;
    return out;
}

}  // namespace base
