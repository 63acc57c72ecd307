#pragma once

// The error model. Kernel operations return an HRESULT-style code; readers
// of streams and mapped files raise a `CPException` carrying one instead.
// The text of a code comes from the system's messages for system codes and,
// for the kernel's own codes 0xC0040000 to 0xC004FFFF, from the text module
// by the code's low 16 bits.

#include <cstdint>

#include "base/result.h"

namespace base {

class CPTextModule;

// Codes raised by the base library itself.
inline constexpr HRESULT kErrMappingCloseFailed = resultCode(0xC0040201u);
inline constexpr HRESULT kErrMappedFileCreateUnsupported = resultCode(0xC0040501u);
inline constexpr HRESULT kErrMappingCreateFailed = resultCode(0xC0040502u);
inline constexpr HRESULT kErrViewMapFailed = resultCode(0xC0040503u);
inline constexpr HRESULT kErrViewUnmapFailed = resultCode(0xC0040504u);
/// Also the answer of an operation that a class does not implement.
inline constexpr HRESULT kErrNotImplementedHere = resultCode(0xC0040505u);
inline constexpr HRESULT kErrParserNoText = resultCode(0xC0041000u);
inline constexpr HRESULT kErrParserAtEnd = resultCode(0xC0041001u);
inline constexpr HRESULT kErrParserBeyondLine = resultCode(0xC0041002u);
inline constexpr HRESULT kErrParserNoLine = resultCode(0xC0041003u);
inline constexpr HRESULT kErrKeyExists = resultCode(0xC0041100u);
inline constexpr HRESULT kErrKeyMissing = resultCode(0xC0041101u);

/// The text of this number is the format used for a kernel code without a
/// text of its own; its one argument is the code's low 16 bits.
inline constexpr std::uint32_t kFallbackErrorTextId = 512;

/// Raised by pointer (`throw new CPException(code)`); the catcher deletes it.
class CPException {
public:
    explicit CPException(HRESULT code) : code_(code) {}
    virtual ~CPException();
    CPException(const CPException&) = delete;
    CPException& operator=(const CPException&) = delete;

    /// Writes the message (the text attached when raised, else the code's
    /// text) and returns its length; the buffer's last unit is always 0.
    virtual int getErrorMessage(char16_t* buffer, int size) const;
    [[nodiscard]] virtual HRESULT getCode() const { return code_; }

    /// Takes over a text from `new char16_t[]`.
    void attachText(char16_t* text);
    const char16_t* getText() const { return text_; }

private:
    HRESULT code_;
    char16_t* text_ = nullptr;
};

/// Never returns: raises a new `CPException` with the code and, when
/// `attachText` is nonzero, its text formatted with the further arguments.
[[noreturn]] void throwError(HRESULT code, int attachText, ...);

/// Runs `body`, whose reads or writes may raise a `CPException`, and answers
/// S_OK, or the raised code (E_FAIL for one that is no failure). The
/// exception is deleted here, so a caller keeps to the result.
template <class Body>
[[nodiscard]] HRESULT resultOfRaising(Body&& body) {
    try {
        body();
    } catch (CPException* exception) {
        const HRESULT code = exception->getCode();
        delete exception;
        return failed(code) ? code : E_FAIL;
    }
    return S_OK;
}

/// 0x80070000 + (e & 0xFFFF) for e > 0; 0 and negative values unchanged.
[[nodiscard]] HRESULT hresultFromWin32(std::int32_t error);
/// The platform keeps no last-error codes in the Windows manner: E_FAIL.
[[nodiscard]] HRESULT lastErrorToHResult();

/// Clears the buffer, writes the code's text and returns its length; 0 when there is none.
int getErrorText(HRESULT code, char16_t* buffer, int size);

/// True for the kernel's own codes, whose texts the text module holds.
constexpr bool isKernelCode(HRESULT code) { return (static_cast<std::uint32_t>(code) & 0xFFFF0000u) == 0xC0040000u; }

/// The module whose texts are those of the kernel's codes, set once at start
/// by the graphics library. Until then, and for numbers it lacks, the base
/// library's own module answers (see `baseTextModule`).
void setErrorTextModule(const CPTextModule* module);
const CPTextModule* getErrorTextModule();
/// The texts of the codes that the base library raises and the fallback format.
const CPTextModule& baseTextModule();

}  // namespace base
