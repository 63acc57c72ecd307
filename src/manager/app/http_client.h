#pragma once

// The manager's HTTP clients: a thin client that opens, connects, sends one
// request and reads its answer; the web service that names data sets; file
// downloads; and the check that an address answers with a text or XML document.

#include <cstdint>
#include <string>

#include "base/text/cp_string.h"
#include "platform/http/http_session.h"

class TiXmlDocument;

namespace manager {

struct SPImportProgress;

class CPHttpInternet {
public:
    virtual ~CPHttpInternet() = default;

    /// A name, or "WENDAR" for null, cut to 31 units.
    void setAgent(const char16_t* name);
    int open(const char16_t* agent, bool proxy, const char16_t* proxyName);
    int connect(const char16_t* server, std::uint16_t port, int unused, const char16_t* user, const char16_t* password);
    /// Sends "path?query"; 1 when an answer arrived, whatever its status.
    int sendGet(const char16_t* path, const char16_t* query);
    /// Sends the body in UTF-8 as a form; 1 when an answer arrived.
    int sendPost(const char16_t* path, const char16_t* body);
    int sendRequest(const char16_t* path, const char16_t* data, bool post);
    /// Bytes of the answer's body; 0 at its end, -1 when nothing was sent.
    int read(void* buffer, std::uint32_t size);
    void close();

    const platform::HttpResponse& response() const { return response_; }
    /// Why the last send failed: 0, or the transfer's error number.
    platform::Error lastError() const { return lastError_; }
    /// How long a transfer may take; the tests shorten it.
    platform::HttpOptions& options() { return options_; }

private:
    int send(const char16_t* path, const std::string* body);

    char16_t agent_[32] = {};
    bool opened_ = false;
    bool connected_ = false;
    bool sent_ = false;
    std::string proxy_;
    std::string host_;
    std::uint16_t port_ = 80;
    platform::HttpOptions options_;
    platform::HttpResponse response_;
    std::size_t readPosition_ = 0;
    platform::Error lastError_ = 0;
};

/// The web service that knows the data sets by their keys.
class CPPellix {
public:
    CPPellix(const base::CPString& host, const base::CPString& accessWord, std::uint16_t port = 80)
        : host_(host), accessWord_(accessWord), port_(port) {}
    virtual ~CPPellix() = default;

    /// 1 when a non-empty answer arrived and was parsed into `reply`.
    int sendRequest(const char16_t* path, const base::CPString& body, TiXmlDocument& reply);
    /// 1 when the service answered with data; a refusal puts its text in `name`.
    int getNameWWW(base::CPString& name, const base::CPString& key, base::CPString& description, base::CPString& date);

    const base::CPString& host() const { return host_; }
    platform::HttpOptions& options() { return options_; }

private:
    base::CPString host_;
    base::CPString accessWord_;
    std::uint16_t port_;
    platform::HttpOptions options_;
};

/// Downloads an address to a local file (a program path); 1 when the whole
/// body arrived with a good status and the expected type, and was written.
int downloadToFile(const char16_t* expectedType, CPHttpInternet& http, const base::CPString& address,
                   const base::CPString& file, SPImportProgress* progress, std::uint32_t* contentLength);
/// 1 when the address answers with a text or XML document and complete headers.
int checkTextUrl(const base::CPString& address, CPHttpInternet* http = nullptr);

/// Splits "http://host[:port]/path" into its parts; false without "http://"
/// or without a '/' after the host.
bool splitAddress(const base::CPString& address, base::CPString& host, std::uint16_t& port, base::CPString& path);

}  // namespace manager
