/*
 * Talks plain HTTP for three jobs: querying the naming service, downloading a file and checking an
 * address. All go through CPHttpInternet, whose calls must come in the order open, connect, send,
 * read; open and connect only record settings and set the flags that the next step tests. The
 * whole transfer happens inside send, which leaves the complete answer in memory, and read hands
 * out pieces of it. close discards that answer, so whatever is needed from it must be taken
 * before. An error status still counts as a sent request; the callers judge it separately with
 * statusFails.
 */
#include "manager/app/http_client.h"

#include "base/io/xml_text.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "config/message_box.h"
#include "config/translation.h"
#include "manager/app/import_progress.h"
#include "manager/app/manager_settings.h"
#include "manager/app/manager_text.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

namespace manager {
namespace {

using base::CPString;

constexpr char16_t kAgent[] = u"Wendar Manager";
constexpr std::uint32_t kBlock = 4096;
constexpr char16_t kQueryFormat[] = u"q=<Query pass=\"%s\"><GetName serial_number=\"%s\" /></Query>";

std::string utf8(const char16_t* text) { return text ? platform::toUtf8(text) : std::string(); }

std::string lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // from 0x80 up would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Whether a reply's content type names a document that the import reads: any text type, and XML, which GPX files and
// library indexes are as often served as: application/xml, application/gpx+xml. application/octet-stream says only
// that the server does not know the file's kind, as most servers do not know .gpx or .mfs files: the document itself
// then tells a GPX file or a library from anything else. Pictures, sounds and programs are not documents of the
// import.
bool isDocumentType(const std::string& contentType) {
    if (contentType.find("text") != std::string::npos) return true;
    // Parameters after the semicolon are cut and case is levelled: "Application/GPX+XML ;
    // charset=utf-8" becomes "application/gpx+xml " here, loses its trailing blank below and
    // passes by its "+xml" ending.
    std::string type = lower(contentType.substr(0, contentType.find(';')));
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    // base() of the reverse iterator points just past the last non-blank character; for an
    // all-blank type that is the beginning, so everything is erased.
    type.erase(std::find_if_not(type.rbegin(), type.rend(), blank).base(), type.end());
    type.erase(type.begin(), std::find_if_not(type.begin(), type.end(), blank));
    constexpr std::string_view kApplication = "application/";
    if (type.compare(0, kApplication.size(), kApplication) != 0) return false;
    const std::string minor = type.substr(kApplication.size());
    if (minor == "octet-stream") return true;
    constexpr std::string_view kXmlSuffix = "+xml";
    // The length test comes first so that the subtraction cannot wrap below zero; it also refuses
    // a bare "+xml".
    return minor == "xml" || (minor.size() > kXmlSuffix.size() &&
                              minor.compare(minor.size() - kXmlSuffix.size(), kXmlSuffix.size(), kXmlSuffix) == 0);
}

// "text" asks for a document of the import (above); any other expected type is a part of the content type, as
// "image" of "image/jpeg".
bool hasExpectedType(const std::string& contentType, const char16_t* expected) {
    // A null type would become an empty string, which find locates in any content type;
    // downloadToFile therefore calls this only with a type given.
    const std::string wanted = utf8(expected);
    return wanted == "text" ? isDocumentType(contentType) : contentType.find(wanted) != std::string::npos;
}

// The answer failed when its status is not a success: a missing or
// forbidden file by the server's own words, anything else by its number.
bool statusFails(const platform::HttpResponse& response, const CPString& address) {
    for (const auto& line : response.headers) {
        // Lowered so that the server's capitalisation does not matter.
        const std::string text = lower(line);
        if (text.find("404 not found") != std::string::npos || text.find("403 forbidden") != std::string::npos) {
            writeLog(u"File %s not found!", address.getTextPtr());
            return true;
        }
    }
    // Only 200 to 299 pass, so a 304 is a failure here as much as a 500.
    if (response.status < 200 || response.status > 299) {
        writeLog(u"Server answered %d for %s!", static_cast<int>(response.status), address.getTextPtr());
        return true;
    }
    return false;
}

CPString wide(const std::string& text) { return CPString(platform::fromUtf8(text).c_str()); }

// The query as it may be logged: the access word does not go into the log.
CPString withoutAccessWord(const CPString& body, const CPString& word) {
    // An empty word would be found at every position, and the loop below would insert asterisks
    // without end.
    if (word.isEmpty()) return body;
    std::u16string text(body.getTextPtr());
    const std::u16string secret(word.getTextPtr());
    // The search resumes after the three asterisks just written, so even a word made of asterisks
    // cannot be found again in its own replacement.
    for (auto at = text.find(secret); at != std::u16string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), u"***");
    return CPString(text.c_str());
}

// Brings the client to the state in which a request can be sent. On a failed connect it closes the
// client again, so callers need no cleanup when this returns false.
bool connectFor(CPHttpInternet& http, const CPString& host, std::uint16_t port) {
    if (!http.open(kAgent, false, nullptr)) {
        writeLog(u"Failed (%d) to open HTTP connection", static_cast<int>(http.lastError()));
        return false;
    }
    if (!http.connect(host.getTextPtr(), port, 0, nullptr, nullptr)) {
        writeLog(u"Failed (%d) to connect with %s", static_cast<int>(http.lastError()), host.getTextPtr());
        http.close();
        return false;
    }
    return true;
}

}  // namespace

void CPHttpInternet::setAgent(const char16_t* name) {
    // Clearing all 32 units and copying at most 31 keeps the name zero-terminated, which utf8 in
    // open relies on.
    std::fill(std::begin(agent_), std::end(agent_), u'\0');
    const std::u16string_view text = name ? name : u"WENDAR";
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 31), agent_);
}

int CPHttpInternet::open(const char16_t* agent, bool proxy, const char16_t* proxyName) {
    setAgent(agent);
    // Overwrites any agent already in the options, so options must be assigned before open, not
    // after.
    options_.agent = utf8(agent_);
    proxy_ = proxy ? utf8(proxyName) : std::string();
    opened_ = true;
    return 1;
}

int CPHttpInternet::connect(const char16_t* server, std::uint16_t port, int, const char16_t*, const char16_t*) {
    // Cleared first, so that after a failed connect a send is refused instead of going to the
    // previous host.
    connected_ = false;
    if (!opened_ || !server || !*server) {
        lastError_ = platform::ERROR_INVALID_HANDLE;
        return 0;
    }
    host_ = utf8(server);
    port_ = port;
    connected_ = true;
    return 1;
}

int CPHttpInternet::send(const char16_t* path, const std::string* body) {
    // Until the new transfer succeeds, read returns -1 and does not serve the previous answer.
    sent_ = false;
    readPosition_ = 0;
    if (!connected_ || !path) {
        lastError_ = platform::ERROR_INVALID_HANDLE;
        return 0;
    }
    std::string target = utf8(path);
    // Lets Windows-style paths through: "dir\a.gpx" is requested as "/dir/a.gpx". The replacement
    // covers the query as well, which is already part of the target.
    std::replace(target.begin(), target.end(), '\\', '/');
    if (target.empty() || target.front() != '/') target.insert(target.begin(), '/');
    const std::string url = "http://" + host_ + ":" + std::to_string(port_) + target;
    const platform::HttpSession session(options_);
    // A null body comes from sendGet, a non-null one, possibly empty, from sendPost. The form
    // content type is stated only when there are bytes to send.
    lastError_ =
        session.request(url, body, body && !body->empty() ? "application/x-www-form-urlencoded" : "", response_);
    sent_ = lastError_ == 0;
    return sent_ ? 1 : 0;
}

int CPHttpInternet::sendGet(const char16_t* path, const char16_t* query) {
    // The question mark is added even for an empty query, so "/a.gpx" goes out as "/a.gpx?". A
    // null path is replaced only to build the string; the next line refuses it.
    const std::u16string object = std::u16string(path ? path : u"") + u"?" + (query ? query : u"");
    return path ? send(object.c_str(), nullptr) : 0;
}

int CPHttpInternet::sendPost(const char16_t* path, const char16_t* body) {
    if (!path) return 0;
    const std::string bytes = utf8(body);
    return send(path, &bytes);
}

int CPHttpInternet::sendRequest(const char16_t* path, const char16_t* data, bool post) {
    return post ? sendPost(path, data) : sendGet(path, data);
}

int CPHttpInternet::read(void* buffer, std::uint32_t size) {
    if (!sent_) return -1;
    // The position does not pass the body's end, so the difference cannot wrap. A body of 5000
    // bytes read in blocks of 4096 gives 4096, then 904, then 0.
    const std::size_t count = std::min<std::size_t>(size, response_.body.size() - readPosition_);
    std::memcpy(buffer, response_.body.data() + readPosition_, count);
    readPosition_ += count;
    return static_cast<int>(count);
}

void CPHttpInternet::close() {
    // The error number is left alone, so lastError still tells the reason after closing.
    sent_ = connected_ = opened_ = false;
    response_ = platform::HttpResponse{};
    readPosition_ = 0;
}

bool splitAddress(const CPString& address, CPString& host, std::uint16_t& port, CPString& path) {
    // The scheme may stand anywhere in the address; text before it is ignored.
    const int scheme = address.find(u"http://");
    if (scheme < 0) return false;
    const int start = scheme + 7;
    const int slash = address.find(u'/', start);
    if (slash < 0) return false;
    host = address.mid(start, slash - start);
    path = address.mid(slash);
    port = 80;
    if (const int colon = host.find(u':'); colon >= 0) {
        const std::string digits = platform::toUtf8(host.mid(colon + 1).getTextPtr());
        unsigned value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The digits must be used up completely and give 1 to 65535, so "80a", an empty port, 0
        // and 65536 are refused. host and path are already written by then, so their values mean
        // nothing when the result is false.
        if (error != std::errc() || end != digits.data() + digits.size() || value == 0 || value > 65535) return false;
        port = static_cast<std::uint16_t>(value);
        host = host.left(colon);
    }
    return !host.isEmpty();
}

int CPPellix::sendRequest(const char16_t* path, const CPString& body, TiXmlDocument& reply) {
    writeLog(u"Trying to send request: %s", withoutAccessWord(body, accessWord_).getTextPtr());
    CPHttpInternet http;
    // Assigned before connectFor, because open writes the agent into these same options.
    http.options() = options_;
    if (!connectFor(http, host_, port_)) return 0;
    if (!http.sendPost(path, body.getTextPtr())) {
        writeLog(u"Failed (%d) to send request to %s", static_cast<int>(http.lastError()), path);
        http.close();
        return 0;
    }
    std::string bytes;
    char block[kBlock];
    // Ends on 0, the end of the body, and equally on -1.
    for (int count; (count = http.read(block, kBlock)) > 0;) bytes.append(block, static_cast<std::size_t>(count));
    CPString text;
    utf8ToString(bytes.c_str(), text);
    writeLog(u"Received response: %s", text.getTextPtr());
    http.close();
    // Drops the nodes of an earlier reply, so a document can be used again.
    reply.Clear();
    reply.Parse(base::paddedXmlText(bytes).c_str(), nullptr, TIXML_ENCODING_UTF8);
    // The result speaks only of the received text; whether it holds a usable answer is for the
    // caller to find out from the nodes, as getNameWWW does.
    return text.isEmpty() ? 0 : 1;
}

int CPPellix::getNameWWW(CPString& name, const CPString& key, CPString& description, CPString& date) {
    // Without a service host the manager works without names.
    if (host_.isEmpty()) return 0;
    CPString body;
    body.format(kQueryFormat, accessWord_.getTextPtr(), key.getTextPtr());
    TiXmlDocument reply;
    if (!sendRequest(u"/GetNameWWW.php", body, reply)) {
        writeLog(u"Send request failed");
        kernel::showMessageBox(kernel::translate(u"APP_SENDREQUEST_FAIL"), CPString(), kernel::kMessageBoxOk);
        return 0;
    }
    // The answer is the first child of the very first node, whatever their tags are. An XML
    // declaration at the top would be that first node and has no children, so such a reply gives
    // 0.
    const TiXmlNode* root = reply.FirstChild();
    const TiXmlNode* child = root ? root->FirstChild() : nullptr;
    const TiXmlElement* answer = child ? child->ToElement() : nullptr;
    if (!answer) return 0;
    if (const char* refusal = answer->Attribute("errmsg")) {
        // The refusal travels in name while the result is 0, so a caller must not take a filled
        // name for success.
        utf8ToCp1250String(refusal, name);
        return 0;
    }
    if (const char* value = answer->Attribute("name"); value && !utf8ToString(value, name)) {
        // When the UTF-8 conversion fails the name is still kept, each byte becoming one unit.
        std::u16string bytes;
        for (const char* c = value; *c; ++c) bytes.push_back(static_cast<char16_t>(static_cast<signed char>(*c)));
        name = CPString(bytes.c_str());
    }
    int result = 0;
    if (const char* value = answer->Attribute("description")) result = utf8ToString(value, description) ? 1 : 0;
    if (const char* value = answer->Attribute("date")) result = utf8ToString(value, date) ? 1 : 0;
    return result;
}

int downloadToFile(const char16_t* expectedType, CPHttpInternet& http, const CPString& address, const CPString& file,
                   SPImportProgress* progress, std::uint32_t* contentLength) {
    // Both outputs are zeroed before anything can fail, so no early return leaves figures of a
    // previous download.
    if (progress) progress->progress = 0;
    if (contentLength) *contentLength = 0;
    CPString host, path;
    std::uint16_t port = 80;
    if (!splitAddress(address, host, port, path)) return 0;
    writeLog(u"Trying to download file: %s", address.getTextPtr());
    if (!connectFor(http, host, port)) return 0;
    if (!http.sendGet(path.getTextPtr(), u"")) {
        writeLog(u"Failed (%d) to send request to %s", static_cast<int>(http.lastError()), path.getTextPtr());
        http.close();
        return 0;
    }
    // This is a reference into the client, so closing it empties the response too; everything
    // below has to be read before close.
    const auto& response = http.response();
    // Reported before the status check, hence also for a refused download. Lengths beyond 32 bits
    // are capped, so 5000000000 is given as 4294967295.
    if (contentLength && response.contentLength)
        *contentLength = static_cast<std::uint32_t>(std::min<std::uint64_t>(*response.contentLength, 0xFFFFFFFFu));
    if (statusFails(response, address)) {
        http.close();
        return 0;
    }
    // A server that names no type is given the benefit of the doubt, and a null expected type
    // turns the check off.
    if (expectedType && !response.contentType.empty() && !hasExpectedType(response.contentType, expectedType)) {
        writeLog(u"Invalide file type: %s (expected: %s)", wide(response.contentType).getTextPtr(), expectedType);
        http.close();
        return 0;
    }
    // Set once, with the full size, because the body has already arrived as a whole.
    if (progress)
        progress->progress = static_cast<std::uint32_t>(std::min<std::size_t>(response.body.size(), 0xFFFFFFFFu));
    // Copied because close clears the client's own body.
    const std::string body = response.body;
    http.close();
    // An empty body counts as a failure, and returning here leaves an existing target file
    // untouched.
    if (body.empty()) return 0;
    std::filesystem::path target;
    if (platform::paths().toHost(file.getTextPtr(), target) != 0) return 0;
    if (const auto error = platform::writeFileBeside(target, body)) {
        writeLog(u"Failed (%d) to write %s", static_cast<int>(error), file.getTextPtr());
        return 0;
    }
    return 1;
}

int checkTextUrl(const CPString& address, CPHttpInternet* given) {
    CPString host, path;
    std::uint16_t port = 80;
    if (!splitAddress(address, host, port, path)) {
        const int separator = address.find(u'\\', 2);
        if (address.find(u"http://") >= 0 || separator < 0) return 0;
        host = address.left(separator);
        path = address.mid(separator);
    }
    CPHttpInternet local;
    // A client passed in is used in place of the local one and comes back closed.
    CPHttpInternet& http = given ? *given : local;
    if (!connectFor(http, host, port)) return 0;
    if (!http.sendGet(path.getTextPtr(), u"")) {
        writeLog(u"Failed (%d) to send request to %s", static_cast<int>(http.lastError()), path.getTextPtr());
        http.close();
        return 0;
    }
    // Taken by value, so that the checks below can run after the client is closed.
    const auto response = http.response();
    http.close();
    if (statusFails(response, address)) return 0;
    // Stricter than downloadToFile: an answer without a content type fails here.
    if (!isDocumentType(response.contentType)) {
        writeLog(u"Invalide file type: %s (expected: %s)", wide(response.contentType).getTextPtr(), u"text");
        return 0;
    }
    // An answer that does not state its length gives 0, even with a good status and type.
    return !response.headers.empty() && response.contentLength ? 1 : 0;
}

}  // namespace manager
