#pragma once

// The command dispatcher of the link extension and the two ways the PC calls
// it: a block call that hands back an allocated reply, and a stream call.

#include <cstdint>

#include "base/result.h"

namespace devicelink {

/// Bytes of every reply buffer (512 UTF-16 units).
inline constexpr std::uint32_t kReplyBytes = 1024;

/// Runs the command (zero-terminated UTF-16) into the reply buffer. On entry
/// replyLength holds the buffer's capacity in bytes; on return the reply's
/// size in bytes with its terminator, or 0 after a failed handler. Gives 0,
/// the thread's last error number, or E_FAIL.
base::HRESULT DispatchCardCommand(const char16_t* command, char16_t* reply, std::uint32_t* replyLength);

/// The stream the PC side hands to a stream call.
class RapiStream {
public:
    virtual ~RapiStream() = default;
    /// Writes all bytes or fails; the number written in written.
    [[nodiscard]] virtual base::HRESULT write(const void* data, std::uint32_t count, std::uint32_t* written) = 0;
    virtual void release() = 0;
};

/// A block call: allocates the zeroed reply (freed by the caller with
/// std::free), dispatches and hands the reply over unless the result is
/// negative; E_OUTOFMEMORY when no reply can be allocated.
base::HRESULT blockInvoke(std::uint32_t inputSize, const std::uint8_t* input, std::uint32_t* outputSize,
                          std::uint8_t** output);

/// A stream call: dispatches into a local reply, writes its 32-bit length and
/// that many bytes to the stream and releases it.
base::HRESULT streamInvoke(std::uint32_t inputSize, const std::uint8_t* input, RapiStream* stream);

}  // namespace devicelink
