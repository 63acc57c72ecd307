#pragma once

// HTTP transfers of the PC program. One request is one blocking transfer on
// the calling thread: the status, the headers and the body are all there
// when it returns. Redirects are followed to a limit, TLS certificates are
// verified, and a server that stops answering ends the transfer after its
// time-out instead of blocking the thread for good.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/error.h"

namespace platform {

struct HttpOptions {
    std::string agent = "WENDAR";
    std::uint32_t connectTimeoutMs = 15000;
    /// The transfer ends when no byte arrives for this long.
    std::uint32_t idleTimeoutMs = 30000;
    std::uint32_t maxRedirects = 5;
};

struct HttpResponse {
    long status = 0;
    /// The raw header lines of the last response, status line first.
    std::vector<std::string> headers;
    std::string contentType;
    std::optional<std::uint64_t> contentLength;
    std::string body;
};

/// Bytes received so far, after each block.
using HttpProgress = std::function<void(std::uint64_t received)>;

inline constexpr Error ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr Error ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr Error ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr Error ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr Error ERROR_INTERNET_SECURE_FAILURE = 12175;
inline constexpr Error ERROR_HTTP_REDIRECT_FAILED = 12156;
inline constexpr Error ERROR_INTERNET_INVALID_URL = 12005;

class HttpSession {
public:
    explicit HttpSession(HttpOptions options = {}) : options_(std::move(options)) {}

    /// A GET, or a POST of `body` with its content type when one is given.
    /// An error only when no complete answer arrived: a cut body gives
    /// ERROR_INTERNET_CONNECTION_RESET, silence ERROR_INTERNET_TIMEOUT.
    /// Any status comes back as an answer.
    Error request(const std::string& url, const std::string* body, const std::string& bodyType, HttpResponse& out,
                  const HttpProgress& progress = {}) const;

    const HttpOptions& options() const { return options_; }

private:
    HttpOptions options_;
};

/// The file `target` is written beside itself, flushed to the disk and renamed
/// over it (`replaceDurablyHost`), so that a failed write or flush leaves what
/// was there.
Error writeFileBeside(const std::filesystem::path& target, const std::string& bytes);

}  // namespace platform
