#pragma once

// The outcome of a graphics operation that can fail. The error is a Win32
// error number, so that callers above this layer turn it into their result
// code unchanged; the message says what failed, for logs and error boxes.

#include <cstdint>
#include <string>

namespace platform {

enum : std::uint32_t {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_BAD_FORMAT = 11,
    ERROR_INVALID_DATA = 13,
    ERROR_WRITE_FAULT = 29,
    ERROR_READ_FAULT = 30,
    ERROR_HANDLE_EOF = 38,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_MOD_NOT_FOUND = 126,
    ERROR_PROC_NOT_FOUND = 127,
    ERROR_INVALID_WINDOW_HANDLE = 1400,
};

struct Status {
    std::uint32_t error = ERROR_SUCCESS;
    std::string message;

    static Status ok() { return {}; }
    static Status fail(std::uint32_t error, std::string message) { return {error, std::move(message)}; }
    bool isOk() const { return error == ERROR_SUCCESS; }
    explicit operator bool() const { return isOk(); }
};

}  // namespace platform
