#pragma once

// A small HTTP server on loopback for the tests: each path answers with the
// bytes given for it (status line, headers and body as they go on the wire),
// is cut after a number of body bytes, or never answers. It listens on a
// free port from construction and stops by itself when it goes.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class HttpServer {
public:
    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// A complete answer: status, the content type and the body.
    void answer(const std::string& path, int status, const std::string& type, const std::string& body);
    /// The raw bytes of an answer; the connection closes after them.
    void raw(const std::string& path, const std::string& bytes);
    /// Accepts the request and never answers (until the server stops).
    void silent(const std::string& path);

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path) const;
    /// The requests that arrived, head and body, in order.
    std::vector<std::string> requests() const;

private:
    void serve();
    void handle(int client);

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> answers_;
    std::map<std::string, bool> silent_;
    std::vector<std::string> requests_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace testsupport
