#pragma once

// Result codes. Kernel operations answer an HRESULT: 0 or a small positive
// value is success, a negative value (the top bit set) is failure. The
// well-known values keep their usual numbers, since stored files and callers
// compare against them; the kernel's own codes (0xC004xxxx) are named where
// their subsystem defines them.

#include <cstdint>
#include <type_traits>

namespace base {

/// A result code: the 32-bit value and nothing else, so that stored files and
/// peers see the same four bytes. It converts to and from `std::int32_t`
/// without a cast, so codes compare, switch and store as plain numbers; what it
/// adds is that a call whose result nobody looks at fails to compile. A caller
/// that has nothing to do on failure says why with `ignoreResult`.
struct [[nodiscard]] HRESULT {
    std::int32_t value;

    HRESULT() = default;
    constexpr HRESULT(std::int32_t code) noexcept : value(code) {}
    constexpr operator std::int32_t() const noexcept { return value; }
};
static_assert(sizeof(HRESULT) == sizeof(std::int32_t) && std::is_trivially_copyable_v<HRESULT>);

/// Drops a result on purpose. `why` is for the reader: the reason that a
/// failure here needs no answer (best effort, already reported, nothing left to
/// undo). Every other result is handled, shown, logged or passed up.
constexpr void ignoreResult(HRESULT, const char* why) noexcept { static_cast<void>(why); }

/// A code from its unsigned spelling, as the tables write them (0xC0042106).
[[nodiscard]] constexpr HRESULT resultCode(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = resultCode(0x80004001u);
inline constexpr HRESULT E_POINTER = resultCode(0x80004003u);
inline constexpr HRESULT E_ABORT = resultCode(0x80004004u);
inline constexpr HRESULT E_FAIL = resultCode(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = resultCode(0x8000FFFFu);
inline constexpr HRESULT E_ACCESSDENIED = resultCode(0x80070005u);
inline constexpr HRESULT E_HANDLE = resultCode(0x80070006u);
inline constexpr HRESULT E_OUTOFMEMORY = resultCode(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = resultCode(0x80070057u);

constexpr bool succeeded(HRESULT hr) { return hr >= 0; }
constexpr bool failed(HRESULT hr) { return hr < 0; }

/// The first failure of steps that all run even when one fails, as a group of values written one after another:
/// `hr = firstFailure(hr, step())`. Success while every step succeeded.
[[nodiscard]] constexpr HRESULT firstFailure(HRESULT sofar, HRESULT next) {
    return failed(sofar) ? sofar : next < 0 ? next : sofar;
}

/// A Win32 error number carried as a result code (0x8007xxxx), as the file
/// and mapping operations report them.
[[nodiscard]] constexpr HRESULT fromWin32(std::uint32_t error) {
    return error == 0 ? S_OK : resultCode(0x80070000u | (error & 0xFFFFu));
}

/// The Win32 error number that a result code carries (0x8007xxxx), 0 for any other code.
[[nodiscard]] constexpr std::uint32_t win32Of(HRESULT hr) {
    const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(hr));
    return (bits & 0xFFFF0000u) == 0x80070000u ? bits & 0xFFFFu : 0;
}

}  // namespace base
