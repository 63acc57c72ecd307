/*
 * Runs HttpSession against a small local server whose paths give prepared answers, broken ones
 * among them. request() returns 0 when an answer arrived and an error code when the transfer
 * failed, and it fills the response passed in; an HTTP status such as 500 is still an answer. The
 * last test covers writeFileBeside, which replaces a file by way of a .part file next to it.
 */
#include "platform/http/http_session.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/failing_flush.h"
#include "support/http_server.h"
#include "support/test_data.h"

namespace {

using platform::HttpResponse;
using platform::HttpSession;

TEST(HttpSession, GetsAndPostsWithStatusTypeAndLength) {
    testsupport::HttpServer server;
    server.answer("/a.txt", 200, "text/plain", "hello");
    server.answer("/form", 500, "text/html", "broken");
    HttpResponse response;
    std::uint64_t seen = 0;
    // A null body makes this a GET. The callback gets the running total of bytes, so its last
    // value is the body length, 5.
    ASSERT_EQ(HttpSession().request(server.url("/a.txt"), nullptr, "", response,
                                    [&](std::uint64_t received) { seen = received; }),
              0u);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.contentType, "text/plain");
    EXPECT_EQ(response.contentLength, 5u);
    EXPECT_EQ(response.body, "hello");
    EXPECT_EQ(seen, 5u);
    EXPECT_EQ(response.headers.front(), "HTTP/1.1 200 OK");

    const std::string body = "q=<x a=\"&\"/>";
    ASSERT_EQ(HttpSession().request(server.url("/form"), &body, "application/x-www-form-urlencoded", response), 0u);
    EXPECT_EQ(response.status, 500) << "a status is an answer; the caller judges it";
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.rfind("POST /form ", 0), 0u);
    EXPECT_NE(sent.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
    // The body must end the request byte for byte; the quotes and the ampersand are not encoded on
    // the way.
    EXPECT_EQ(sent.substr(sent.size() - body.size()), body);
}

TEST(HttpSession, FailsACutBodySilenceAndEndlessRedirects) {
    testsupport::HttpServer server;
    // Promises 100 bytes and sends 9, so the early end has to be noticed from the length.
    server.raw("/cut", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part");
    server.silent("/never");
    // Redirects to itself, so that just a limit on redirects can end the request.
    server.raw("/loop", "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n");
    server.raw("/file", "HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n");
    platform::HttpOptions quick;
    // Short limits keep the wait on the silent path to a fraction of a second.
    quick.idleTimeoutMs = 300;
    quick.connectTimeoutMs = 300;
    HttpResponse response;
    EXPECT_EQ(HttpSession(quick).request(server.url("/cut"), nullptr, "", response),
              platform::ERROR_INTERNET_CONNECTION_RESET);
    EXPECT_EQ(HttpSession(quick).request(server.url("/never"), nullptr, "", response),
              platform::ERROR_INTERNET_TIMEOUT);
    EXPECT_EQ(HttpSession(quick).request(server.url("/loop"), nullptr, "", response),
              platform::ERROR_HTTP_REDIRECT_FAILED);
    EXPECT_NE(HttpSession(quick).request(server.url("/file"), nullptr, "", response), 0u)
        << "a redirect leaves HTTP for nothing else";
    EXPECT_TRUE(response.body.find("root") == std::string::npos);
}

TEST(HttpSession, WritesBesideTheTargetAndRenames) {
    testsupport::TempFolder folder;
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before it is replaced.
    std::ofstream(folder / "old.bin") << "old";
    ASSERT_EQ(platform::writeFileBeside(folder / "old.bin", "new"), 0u);
    std::ifstream in(folder / "old.bin");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    EXPECT_FALSE(std::filesystem::exists(folder / "old.bin.part"));
    // The parent folder is absent, so the .part file cannot be created.
    EXPECT_NE(platform::writeFileBeside(folder / "none" / "x.bin", "new"), 0u);
    {
        // Makes flushing this .part path fail until the end of the block. The count of 1 shows
        // that the flush was really tried and caused the error.
        const testsupport::FailingFlush failing(folder / "old.bin.part");
        EXPECT_NE(platform::writeFileBeside(folder / "old.bin", "newer"), 0u);
        EXPECT_EQ(failing.refused(), 1);
    }
    std::ifstream kept(folder / "old.bin");
    kept >> text;
    EXPECT_EQ(text, "new") << "a download the disk cannot flush leaves the file that was there";
    EXPECT_FALSE(std::filesystem::exists(folder / "old.bin.part"));
}

}  // namespace
