#include "base/coords/random.h"

#include <chrono>

namespace base {
namespace {

thread_local std::uint32_t tState = 1;

int nextValue() {
    tState = tState * 214013u + 2531011u;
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
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::int64_t CPRandom::getInRange(std::int64_t minimum, std::int64_t maximum) {
    unsigned char b[8];
    getBytes(b, 8);
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | b[i];
    value &= 0x7FFFFFFFFFFFFFFFull;
    // The span is computed without overflow; a span of the whole range takes the value as it is.
    const std::uint64_t span = static_cast<std::uint64_t>(maximum) - static_cast<std::uint64_t>(minimum) + 1;
    if (span == 0) return static_cast<std::int64_t>(value);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(minimum) + value % span);
}

std::int64_t currentTime(std::int64_t* time) {
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (time) *time = now;
    return now;
}

std::tm localTimeOf(const std::int64_t* time) {
    std::tm out{};
    const std::time_t t = time ? static_cast<std::time_t>(*time) : 0;
    localtime_r(&t, &out);
    return out;
}

}  // namespace base
