/*
 * Answers HTTP requests on loopback from one background thread, one connection at a time. The
 * test's thread fills the tables of answers and silent paths; the serving thread looks each
 * request up in them and records it, with a mutex guarding the tables and the record. A pipe
 * polled beside each socket wakes the thread when the server is destroyed.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace testsupport {
namespace {

const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

}  // namespace

HttpServer::HttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (::pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
    // Started last, since serve() uses the listener and the pipe set up above.
    thread_ = std::thread([this] { serve(); });
}

// The byte is never read, so the pipe stays readable and ends whichever wait comes next, in
// handle() or in serve(). The descriptors close only after the join, when the thread no longer
// uses them.
HttpServer::~HttpServer() {
    stopping_ = true;
    if (wake_[1] >= 0) (void)::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void HttpServer::answer(const std::string& path, int status, const std::string& type, const std::string& body) {
    std::string bytes = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    if (!type.empty()) bytes += "Content-Type: " + type + "\r\n";
    bytes += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    raw(path, bytes);
}

// A second call for the same path replaces the first; a path marked silent stays silent whatever
// is given here.
void HttpServer::raw(const std::string& path, const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[path] = bytes;
}

void HttpServer::silent(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    silent_[path] = true;
}

std::string HttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void HttpServer::serve() {
    while (!stopping_) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN)) break;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        handle(client);
        ::close(client);
    }
}

// One request a connection: the head, and the body its Content-Length gives.
void HttpServer::handle(int client) {
    std::string request;
    char buffer[4096];
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = 0;
    for (;;) {
        pollfd fds[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN)) return;
        const auto count = ::recv(client, buffer, sizeof buffer, 0);
        if (count <= 0) break;
        request.append(buffer, static_cast<std::size_t>(count));
        if (headEnd == std::string::npos && (headEnd = request.find("\r\n\r\n")) != std::string::npos) {
            const auto at = request.find("Content-Length: ");
            // 16 is the length of "Content-Length: "; the name is matched in this spelling only,
            // and a match in the body does not count.
            if (at != std::string::npos && at < headEnd) wanted = std::stoul(request.substr(at + 16));
        }
        // With the blank line found at 80 and a length of 5, the request is whole at 80 + 4 + 5 =
        // 89 bytes.
        if (headEnd != std::string::npos && request.size() >= headEnd + 4 + wanted) break;
    }
    const auto space = request.find(' ');
    // From "GET /a?b=1 HTTP/1.1" this takes "/a?b=1", and the next line leaves "/a", so answers
    // are looked up without the query.
    std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
    path = path.substr(0, path.find('?'));
    std::string reply;
    bool quiet = false;
    {
        // The reply is copied out so that the lock is free while sending or waiting; the request
        // is recorded before its reply goes out.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        quiet = silent_.count(path) != 0;
        const auto it = answers_.find(path);
        reply = it != answers_.end() ? it->second
                                     : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    if (quiet) {
        // Until the client gives up or the server stops.
        pollfd fds[2] = {{client, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        ::poll(fds, 2, -1);
        return;
    }
    (void)::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
}

}  // namespace testsupport
