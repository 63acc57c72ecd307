#pragma once

// Error numbers of the operating-system layer. They keep the Win32 numbers
// because the layers above compare against them and turn them into result
// codes (0x8007xxxx); 0 means success.

#include <cstdint>

namespace platform {

using Error = std::uint32_t;

inline constexpr Error ERROR_SUCCESS = 0;
inline constexpr Error ERROR_INVALID_FUNCTION = 1;
inline constexpr Error ERROR_FILE_NOT_FOUND = 2;
inline constexpr Error ERROR_PATH_NOT_FOUND = 3;
inline constexpr Error ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr Error ERROR_ACCESS_DENIED = 5;
inline constexpr Error ERROR_INVALID_HANDLE = 6;
inline constexpr Error ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr Error ERROR_OUTOFMEMORY = 14;
inline constexpr Error ERROR_NO_MORE_FILES = 18;
inline constexpr Error ERROR_NOT_READY = 21;
inline constexpr Error ERROR_SHARING_VIOLATION = 32;
inline constexpr Error ERROR_HANDLE_EOF = 38;
inline constexpr Error ERROR_NOT_SUPPORTED = 50;
inline constexpr Error ERROR_FILE_EXISTS = 80;
inline constexpr Error ERROR_INVALID_PARAMETER = 87;
inline constexpr Error ERROR_BROKEN_PIPE = 109;
inline constexpr Error ERROR_DISK_FULL = 112;
inline constexpr Error ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr Error ERROR_INVALID_NAME = 123;
inline constexpr Error ERROR_MOD_NOT_FOUND = 126;
inline constexpr Error ERROR_PROC_NOT_FOUND = 127;
inline constexpr Error ERROR_DIR_NOT_EMPTY = 145;
inline constexpr Error ERROR_BAD_PATHNAME = 161;
inline constexpr Error ERROR_ALREADY_EXISTS = 183;
inline constexpr Error ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr Error ERROR_FILE_TOO_LARGE = 223;
inline constexpr Error ERROR_MORE_DATA = 234;
inline constexpr Error ERROR_NO_MORE_ITEMS = 259;
inline constexpr Error ERROR_DIRECTORY = 267;
inline constexpr Error ERROR_NOT_OWNER = 288;
inline constexpr Error ERROR_BADKEY = 1010;
inline constexpr Error ERROR_FILE_INVALID = 1006;
inline constexpr Error ERROR_BAD_FORMAT = 11;
inline constexpr Error ERROR_DEVICE_NOT_CONNECTED = 1167;
inline constexpr Error ERROR_TIMEOUT = 1460;
inline constexpr Error ERROR_INVALID_DATA = 13;
inline constexpr Error ERROR_WRITE_FAULT = 29;
inline constexpr Error ERROR_READ_FAULT = 30;
inline constexpr Error ERROR_INVALID_WINDOW_HANDLE = 1400;

/// The error number of a host errno value.
Error fromErrno(int error);
/// The host errno value that an error number stands for, so that a tool can
/// give the host's own words for it; 0 for success and for numbers without one.
int hostErrno(Error error);

}  // namespace platform
