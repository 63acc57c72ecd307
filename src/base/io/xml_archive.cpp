/*
 * Writes serializable objects as XML records inside one container element and creates them again
 * from such a document. Writing adds the header on first use; reading creates a parser on first
 * use, which then continues from record to record. Two flags track the document: a footer is due
 * only after a header was begun, and the destructor supplies it if it is still due.
 */
#include "base/io/xml_archive.h"

#include <string>

#include "base/error.h"
#include "base/io/xml_writer.h"

namespace base {

namespace {

constexpr std::u16string_view kHeader = u"<?xml version=\"1.0\"?>\r\n<ROOT_TAG>\r\n";
constexpr std::u16string_view kFooter = u"</ROOT_TAG>";
constexpr char16_t kClassTag[] = u"class";
constexpr char16_t kClassIdParam[] = u"id";

}  // namespace

// An archive ended without its footer has no one left to tell of a failed write; the document then reads as
// damaged, as it would without the footer.
CPXMLArchive::~CPXMLArchive() {
    if (!closed_) (void)writeFooter();
}

// Header and footer follow the file's text mode like the records, so that
// the whole document has one encoding and reads back.
HRESULT CPXMLArchive::writeUnits(std::u16string_view text) {
    if (!file_) return E_POINTER;
    std::uint32_t written = 0;
    const auto size = static_cast<std::uint32_t>(text.size());
    const HRESULT hr = file_->writeText(text.data(), size, &written);
    if (failed(hr)) return hr;
    // A short write counts as a failure even when the file reports success.
    return written < size ? E_FAIL : S_OK;
}

HRESULT CPXMLArchive::writeHeader() {
    if (isLoading()) return S_OK;
    if (headerDone_) return E_FAIL;
    // The flags change before the write, so the footer is still due after a failed header.
    headerDone_ = true;
    closed_ = false;
    return writeUnits(kHeader);
}

HRESULT CPXMLArchive::writeFooter() {
    // closed_ starts out true and loading does not clear it, so an archive that only reads gets no
    // footer.
    if (closed_) return E_FAIL;
    headerDone_ = false;
    closed_ = true;
    return writeUnits(kFooter);
}

HRESULT CPXMLArchive::writeTag(const CPXMLTag* tag) {
    if (!headerDone_) {
        const HRESULT hr = writeHeader();
        if (failed(hr)) return hr;
    }
    CPXMLWriter writer(file_);
    writer.setIndent(true);
    return writer.writeTag(tag);
}

HRESULT CPXMLArchive::readTag(CPXMLTag** tag) {
    if (!tag) return E_POINTER;
    if (!parser_) {
        parser_ = std::make_unique<CPXMLParser>(file_);
        const HRESULT hr = parser_->seekFirstElement();
        if (failed(hr)) {
            // Without a parser, the next call checks the document afresh.
            parser_.reset();
            return hr;
        }
        headerDone_ = true;
    }
    // The pointer must be null or own a heap tree, as it is deleted here.
    delete *tag;
    *tag = nullptr;
    CPXMLTag* next = nullptr;
    const HRESULT hr = parser_->parseNextElement(&next);
    // The parser keeps its own tree and recycles it on the next call, hence the copy.
    if (succeeded(hr) && next) *tag = new CPXMLTag(*next);
    return hr;
}

void CPXMLArchive::writeObject(CPSerializableObject* object) {
    auto* xml = dynamic_cast<CPXMLSerializable*>(object);
    if (!object) throwError(E_POINTER, 0);
    const std::string id = std::to_string(object->getClassId());
    const CPXMLParam param(kClassIdParam, std::u16string(id.begin(), id.end()).c_str());
    const CPXMLTag record(kClassTag, &param);
    HRESULT hr = writeTag(&record);
    // An object without an XML form leaves just its "class" record.
    if (succeeded(hr) && xml) hr = xml->writeXML(*this);
    if (failed(hr)) throwError(hr, 0);
}

void CPXMLArchive::readObject(CPSerializableObject*& object) {
    CPXMLTag* record = nullptr;
    const HRESULT hr = readTag(&record);
    // Takes ownership before any throw, so the record is freed on every path.
    const std::unique_ptr<CPXMLTag> owned(record);
    if (failed(hr)) throwError(hr, 0);
    const CPXMLParam* param = record ? record->getFirstParam() : nullptr;
    if (!param) throwError(E_FAIL, 0);
    const char16_t* value = nullptr;
    param->getValue(&value);
    std::uint32_t id = 0;
    bool digits = *value != 0;
    for (const char16_t* c = value; *c; ++c) {
        // The bound is tested before multiplying: at most 1048575 * 10 + 9 = 10485759, well within
        // 32 bits. An empty value was already refused above.
        if (*c < u'0' || *c > u'9' || id > 0xFFFFFu) {
            digits = false;
            break;
        }
        id = id * 10 + (*c - u'0');
    }
    CPSerializableObject* made = nullptr;
    if (!digits || failed(createObjectByClassId(id, &made)) || id >= kClassCreatorCount) {
        delete made;
        throwError(E_FAIL, 0);
    }
    // Handed over before it reads itself, so the caller holds the object, and must free it, even
    // if readXML() fails.
    object = made;
    if (auto* xml = dynamic_cast<CPXMLSerializable*>(made)) {
        const HRESULT read = xml->readXML(*this);
        if (failed(read)) throwError(read, 0);
    }
}

}  // namespace base
