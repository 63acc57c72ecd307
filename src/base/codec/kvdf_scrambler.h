#pragma once

// Texts of the map data files and of the cache descriptor are XORed with a
// fixed 8-byte key so that a plain look at a file does not show them; the
// data file header keeps its 16-byte identifier masked with 16 random bytes
// of the same header. Scrambling and unscrambling are the same operation.
//
// The key is part of the file format, shared by every writer and reader of
// these files; it hides text from a casual look and protects nothing.

#include "base/codec/byte_view.h"
#include "base/result.h"

#include <cstdint>
#include <string>

namespace base {

inline constexpr std::uint8_t kKvdfScrambleKey[8] = {0x5A, 0xC3, 0x17, 0x8E, 0x61, 0xB4, 0x2D, 0xF9};

/// destination[i] = key[i mod keyLength] XOR source[i]; the two buffers may
/// be the same. Returns the length.
std::int32_t xorWithKey(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length,
                        const std::uint8_t* key, std::int32_t keyLength);

/// `xorWithKey` with the map data key; the key position starts at 0 for
/// every text.
std::int32_t scrambleKvdfText(std::uint8_t* destination, const std::uint8_t* source, std::int32_t length);

/// XORs byte by byte and stops after the terminating byte, which is also
/// written: with `stopAtSourceZero` the first zero source byte (scrambling a
/// plain text), else the first zero result byte (restoring one). Returns the
/// terminator's index, or -1 when none occurs within the count.
std::int32_t scrambleKvdfTextZ(std::uint8_t* destination, std::int32_t count, const std::uint8_t* source,
                               bool stopAtSourceZero);

/// out[i] = header[46 + i] XOR header[30 + i] for i from 0 to 15; the header
/// must hold at least 62 bytes. Returns out.
std::uint8_t* unmaskKvdfFileGuid(const std::uint8_t* header, std::uint8_t* out);
/// The checked form: kErrPastEnd for a header shorter than 62 bytes.
[[nodiscard]] HRESULT unmaskKvdfFileGuid(ByteView header, std::uint8_t* out);

/// Restores a length-prefixed text (16-bit length, then the scrambled bytes)
/// into a buffer of limit + 1 bytes: at most the smaller of the stored length
/// and the limit, then a zero byte. kErrPastEnd when the record is shorter
/// than its length says; nothing is read past the view.
[[nodiscard]] HRESULT readKvdfText(ByteView record, char* buffer, std::int32_t limit, std::int32_t& restored);

/// Restores the text at an offset into a scrambled string area, stopping at
/// its restored terminator. kErrPastEnd when the offset lies outside the area
/// or the text runs to the area's end without a terminator.
[[nodiscard]] HRESULT readKvdfString(ByteView area, std::uint32_t offset, std::string& out);

/// A cache descriptor text: a 1-byte length L and, when L is not 0, L + 1
/// scrambled bytes (text and terminator). `consumed` receives the bytes used.
[[nodiscard]] HRESULT readKvdfCacheText(ByteView bytes, std::string& out, std::size_t& consumed);

}  // namespace base
