/*
 * Checks the manager's HTTP client against a small server inside the test: each test registers
 * answers by path, makes a request and looks at the return value and the file left in a temporary
 * folder. Downloads go through one helper with short timeouts, so every failure ends in the same
 * target file and can be compared with what stood there before. The address check and the download
 * are run over the same content types because both must accept the same sources. The data-set name
 * query is tested by its parsed answer and by the request the server recorded; address splitting
 * needs no server.
 */
#include "manager/app/http_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "manager/app/import_progress.h"
#include "platform/os/path.h"
#include "support/http_server.h"
#include "support/test_data.h"

namespace {

using base::CPString;
using manager::CPHttpInternet;

// Widens each byte to one UTF-16 unit, which is right for ASCII only. The addresses built here are
// ASCII; text with Polish letters would come out wrong.
CPString text(const std::string& utf8) {
    std::u16string wide(utf8.begin(), utf8.end());
    return CPString(wide.c_str());
}

class HttpClient : public ::testing::Test {
protected:
    CPString local(const char* name) { return CPString(platform::paths().fromHost(folder_ / name).c_str()); }
    // The 300 ms limits let a path that never answers fail quickly instead of holding up the run.
    // Progress and length go to fixture members, so a test can read them after the call; the
    // result is 1 for a saved file and 0 for a failure.
    int download(const std::string& path, const char16_t* type = nullptr) {
        CPHttpInternet http;
        http.options().idleTimeoutMs = 300;
        http.options().connectTimeoutMs = 300;
        return manager::downloadToFile(type, http, text(server_.url(path)), local("out.bin"), &progress_, &length_);
    }
    // Reads in binary so that lengths match the bytes served. A missing file gives an empty
    // string, not an error.
    std::string saved() {
        std::ifstream in(folder_ / "out.bin", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    testsupport::HttpServer server_;
    testsupport::TempFolder folder_;
    manager::SPImportProgress progress_;
    std::uint32_t length_ = 0;
};

TEST_F(HttpClient, DownloadsAWholeFileOfTheExpectedType) {
    server_.answer("/index.xml", 200, "text/xml", std::string(4096, 'x'));
    ASSERT_EQ(download("/index.xml", u"xml"), 1);
    EXPECT_EQ(saved(), std::string(4096, 'x'));
    EXPECT_EQ(progress_.progress, 4096u);
    EXPECT_EQ(length_, 4096u);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "out.bin.part"));
}

// Whatever goes wrong, what was there before stays.
TEST_F(HttpClient, KeepsTheOldFileWhenTheDownloadFails) {
    server_.answer("/missing", 404, "text/html", "none");
    server_.answer("/error", 500, "text/html", "oops");
    server_.answer("/picture", 200, "image/jpeg", "jpeg");
    server_.answer("/empty", 200, "text/plain", "");
    // The header promises 900 bytes and the body has 7, so a connection that ends early must count
    // as a failed download.
    server_.raw("/cut", "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 900\r\n\r\npartial");
    server_.silent("/never");
    for (const char* path : {"/missing", "/error", "/picture", "/empty", "/cut", "/never", "/unknown"}) {
        // Written anew for every path, so damage done by one failure cannot hide in the next
        // round.
        std::ofstream(folder_ / "out.bin") << "old";
        EXPECT_EQ(download(path, u"text"), 0) << path;
        EXPECT_EQ(saved(), "old") << path;
    }
    CPHttpInternet http;
    // Another scheme and an address with no path after the host are both refused, here with null
    // progress and length pointers.
    EXPECT_EQ(manager::downloadToFile(nullptr, http, CPString(u"ftp://host/x"), local("out.bin"), nullptr, nullptr), 0);
    EXPECT_EQ(manager::downloadToFile(nullptr, http, CPString(u"http://host"), local("out.bin"), nullptr, nullptr), 0);
}

TEST_F(HttpClient, ChecksThatAnAddressIsTextWithCompleteHeaders) {
    // Status and type are acceptable here; the missing Content-Length alone makes the check return
    // 0.
    server_.raw("/nolength", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\nabc");
    EXPECT_EQ(manager::checkTextUrl(text(server_.url("/nolength"))), 0);
    EXPECT_EQ(manager::checkTextUrl(text(server_.url("/none"))), 0);
}

// GPX files and library indexes are XML, and servers give XML more names than one, or, not knowing the kind of a
// .gpx file, the type of any file; pictures, sounds and programs are no source of points.
TEST_F(HttpClient, TakesTextAndXmlDocumentsForSourcesAndNothingElse) {
    // The near misses matter most: "octet-streamed" must not pass as "octet-stream", "x-xmlish"
    // must not pass for containing "xml", and an SVG picture is refused although its type ends in
    // "+xml".
    const struct {
        const char* type;
        int accepted;
    } cases[] = {
        {"text/xml", 1},
        {"text/plain; charset=utf-8", 1},
        {"application/xml", 1},
        {"application/gpx+xml", 1},
        {"Application/GPX+XML ; charset=UTF-8", 1},
        {"application/octet-stream", 1},
        {"application/octet-streamed", 0},
        {"application/x-xmlish", 0},
        {"image/jpeg", 0},
        {"image/svg+xml", 0},
        {"audio/ogg", 0},
    };
    for (const auto& c : cases) {
        server_.answer("/points.gpx", 200, c.type, "<gpx/>");
        EXPECT_EQ(manager::checkTextUrl(text(server_.url("/points.gpx"))), c.accepted) << c.type;
        // Without this, the file saved for an accepted type would still be there when a refused
        // type is checked for leaving none.
        std::filesystem::remove(folder_ / "out.bin");
        EXPECT_EQ(download("/points.gpx", u"text"), c.accepted) << c.type;
        EXPECT_EQ(std::filesystem::exists(folder_ / "out.bin"), c.accepted == 1) << c.type;
    }
    server_.answer("/p.jpg", 200, "image/jpeg", "jpeg");
    EXPECT_EQ(download("/p.jpg", u"image"), 1) << "other expected types are a part of the content type";
    EXPECT_EQ(download("/p.jpg", u"ogg"), 0);
}

TEST_F(HttpClient, AsksTheServiceForADataSetsName) {
    manager::CPPellix service(CPString(u"127.0.0.1"), CPString(u"tulvEsko"), server_.port());
    server_.answer(
        "/GetNameWWW.php", 200, "text/xml",
        "<Answer><Set name=\"Mapa Polski\" description=\"Drogi \xc5\x82\xc4\x85ki\" date=\"2024\"/></Answer>");
    CPString name, description, date;
    ASSERT_EQ(service.getNameWWW(name, CPString(u"PL\"&1"), description, date), 1);
    EXPECT_EQ(name, u"Mapa Polski");
    // The escaped bytes in the answer are UTF-8: c5 82 is ł and c4 85 is ą, so this also proves
    // the decoding.
    EXPECT_EQ(description, u"Drogi łąki");
    EXPECT_EQ(date, u"2024");
    const auto request = server_.requests().back();
    EXPECT_NE(request.find("q=<Query pass=\"tulvEsko\"><GetName serial_number=\"PL\"&1\" /></Query>"),
              std::string::npos)
        << "the key goes in unchanged";

    // On a refusal the call returns 0 and the server's error text arrives in the name argument.
    server_.answer("/GetNameWWW.php", 200, "text/xml", "<Answer><Set errmsg=\"Brak\"/></Answer>");
    EXPECT_EQ(service.getNameWWW(name, CPString(u"X"), description, date), 0);
    EXPECT_EQ(name, u"Brak");
    server_.answer("/GetNameWWW.php", 200, "text/xml", "<?xml version=\"1.0\"?><Answer><Set name=\"A\"/></Answer>");
    EXPECT_EQ(service.getNameWWW(name, CPString(u"X"), description, date), 0) << "a declaration comes first";
    // Without a description and date the answer counts as failed, yet the name is already written.
    // A changed name is therefore no sign of success.
    server_.answer("/GetNameWWW.php", 200, "text/xml", "<Answer><Set name=\"Only\"/></Answer>");
    EXPECT_EQ(service.getNameWWW(name, CPString(u"X"), description, date), 0);
    EXPECT_EQ(name, u"Only");
}

TEST(HttpAddress, SplitsHostPortAndPath) {
    CPString host, path;
    std::uint16_t port = 0;
    ASSERT_TRUE(manager::splitAddress(CPString(u"see http://a.pl:8080/x/y.gpx"), host, port, path));
    EXPECT_EQ(host, u"a.pl");
    EXPECT_EQ(port, 8080);
    EXPECT_EQ(path, u"/x/y.gpx");
    EXPECT_FALSE(manager::splitAddress(CPString(u"http://a.pl:99999/x"), host, port, path));
    EXPECT_FALSE(manager::splitAddress(CPString(u"http://a.pl"), host, port, path));
}

}  // namespace
