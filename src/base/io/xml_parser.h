#pragma once

// Reads an XML file one top-level record at a time. The document element is a
// container: `seekFirstElement` places the file on the first element inside
// it, and each `parseNextElement` turns exactly the next element, with its
// subtree, into a tag tree and leaves the file on the element after it.
// The file is read as bytes: 8-bit text, or UTF-16 units in a file whose
// positions count bytes (a memory file, or a disk file in 8-bit text mode).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/io/file.h"
#include "base/io/xml_record_store.h"
#include "base/io/xml_tag.h"
#include "base/result.h"

struct XML_ParserStruct;

namespace base {

/// No record is left before the end of the container.
inline constexpr HRESULT kErrXmlNoMoreElements = resultCode(0xC0042050u);
/// A record is cut short or is not well-formed XML.
inline constexpr HRESULT kErrXmlDamaged = E_FAIL;

class CPXMLParser {
public:
    /// Records deeper than this are refused rather than built.
    static constexpr int kMaxDepth = 1024;
    static constexpr std::uint32_t kBufferSize = 8192;

    /// `encoding` names the character set of the records, overriding the
    /// document's declaration; null means "ISO-8859-1".
    CPXMLParser(CPFile* file, const char16_t* encoding = nullptr);
    virtual ~CPXMLParser();
    CPXMLParser(const CPXMLParser&) = delete;
    CPXMLParser& operator=(const CPXMLParser&) = delete;

    /// Checks the whole document and moves the file to the first element
    /// inside the document element; E_FAIL when there is none or the document
    /// is not well-formed. The records met on the way are kept, so that
    /// reading them in order parses the document only once.
    [[nodiscard]] HRESULT seekFirstElement();
    /// The next record; the tree stays owned by the parser until the next call.
    /// kErrXmlNoMoreElements at the end, leaving `tag` untouched.
    [[nodiscard]] HRESULT parseNextElement(CPXMLTag** tag);

private:
    struct Chunk {
        const char* data;
        std::uint32_t size;
        bool last;
    };
    [[nodiscard]] HRESULT chunkAt(std::uint32_t position, Chunk& chunk);

    struct ReplaySink;

    // The check of the whole document, which also keeps its records.
    static void onCheckStart(void* self, const char* name, const char** attributes);
    static void onCheckEnd(void* self, const char* name);
    static void onCheckText(void* self, const char* text, int length);
    static void onCheckCdata(void* self);
    static void onCheckDoctype(void* self, const char* name, const char* system, const char* pub, int internal);
    void closeGap();
    std::uint32_t checkOffset() const;

    // Reading one record from the file.
    static void onStart(void* self, const char* name, const char** attributes);
    static void onEnd(void* self, const char* name);
    static void onText(void* self, const char* text, int length);

    // Building the tree of a record, from either source, with UTF-8 texts.
    // `openTag` gives null for a tag too deep to be built.
    CPXMLTag* openTag(std::string_view name);
    CPXMLParam* addParam(CPXMLTag& tag, CPXMLParam* last, std::string_view name, std::string_view value);
    void endTag();
    void addText(std::string_view text);

    CPFile* file_;
    std::string encoding_;
    bool namedEncoding_;
    bool wide_ = false;
    int depth_ = 0;
    int tagDepth_ = 0;
    std::unique_ptr<CPXMLTag> tree_;
    CPXMLTag* current_ = nullptr;
    // The pieces of the trees before, which the next ones are built of.
    CPXMLNodePool pool_;
    // A text of the file without its control characters.
    std::string kept_;
    bool tooDeep_ = false;
    bool rootSeen_ = false;
    std::int64_t firstElement_ = -1;
    XML_ParserStruct* seekParser_ = nullptr;
    // While checking: the depth in the whole document, the offset at which
    // the check began, and whether what lies between the last record and
    // the next one is only white space (so that reading that record alone
    // would stop where the next one starts).
    int documentDepth_ = 0;
    std::uint32_t checkStart_ = 0;
    bool gapClean_ = true;
    CPXMLRecordStore store_;
    XML_ParserStruct* recordParser_ = nullptr;
    unsigned long salt_ = 0;

    // The last piece read, so that records that follow each other inside it
    // are not read again. `bufferPosition_` is its offset in the file.
    std::vector<char> buffer_;
    std::uint32_t bufferPosition_ = 0;
    std::uint32_t bufferLength_ = 0;
    bool bufferValid_ = false;
    bool bufferIsLast_ = false;
};

}  // namespace base
