#pragma once

// The outcome of a graphics operation that can fail: an error number of the
// operating-system layer (0 = success), so that callers above turn it into
// their result code unchanged, and a message that says what failed, for logs
// and error boxes.

#include "platform/os/error.h"

#include <string>

namespace platform {

struct Status {
    Error error = ERROR_SUCCESS;
    std::string message;

    static Status ok() { return {}; }
    static Status fail(Error error, std::string message) { return {error, std::move(message)}; }
    bool isOk() const { return error == ERROR_SUCCESS; }
    explicit operator bool() const { return isOk(); }
};

}  // namespace platform
