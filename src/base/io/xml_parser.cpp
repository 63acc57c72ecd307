#include "base/io/xml_parser.h"

#include <expat.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <span>
#include <utility>

#include "platform/os/text.h"

namespace base {

namespace {

// Texts from expat are UTF-8; `out` keeps its room from the tree before.
void assign(std::u16string& out, std::string_view utf8) {
    out.clear();
    platform::appendFromUtf8(out, utf8);
}

bool control(char c) { return static_cast<unsigned char>(c) <= 31; }

}  // namespace

CPXMLParser::CPXMLParser(CPFile* file, const char16_t* encoding)
    : file_(file),
      encoding_(encoding ? platform::toUtf8(encoding) : "ISO-8859-1"),
      namedEncoding_(encoding != nullptr),
      buffer_(kBufferSize) {}

CPXMLParser::~CPXMLParser() {
    if (seekParser_) XML_ParserFree(seekParser_);
    if (recordParser_) XML_ParserFree(recordParser_);
}

HRESULT CPXMLParser::chunkAt(std::uint32_t position, Chunk& chunk) {
    if (!bufferValid_ || position < bufferPosition_ || position >= bufferPosition_ + bufferLength_) {
        bufferValid_ = false;
        HRESULT hr = file_->seek(static_cast<std::int32_t>(position), kSeekBegin);
        if (failed(hr)) return hr;
        std::uint32_t got = 0;
        hr = file_->read(buffer_.data(), kBufferSize, &got);
        if (failed(hr)) return hr;
        bufferPosition_ = position;
        bufferLength_ = got;
        bufferIsLast_ = got < kBufferSize;
        bufferValid_ = true;
    }
    const std::uint32_t skip = position - bufferPosition_;
    chunk = {buffer_.data() + skip, bufferLength_ - skip, bufferIsLast_};
    return S_OK;
}

std::uint32_t CPXMLParser::checkOffset() const {
    return checkStart_ + static_cast<std::uint32_t>(XML_GetCurrentByteIndex(seekParser_));
}

// A record read alone ends where the next thing that may not follow a
// document element begins. When only white space lies between two records,
// that is the start of the second one; for anything else the record is read
// from the file again when its turn comes.
void CPXMLParser::closeGap() {
    if (gapClean_) {
        store_.setStop(checkOffset());
    } else {
        store_.dropRecord();
    }
}

void CPXMLParser::onCheckStart(void* self, const char* name, const char** attributes) {
    auto* parser = static_cast<CPXMLParser*>(self);
    const int depth = parser->documentDepth_++;
    if (depth == 0) {
        parser->rootSeen_ = true;
        return;
    }
    if (depth == 1) {
        if (parser->firstElement_ < 0) parser->firstElement_ = XML_GetCurrentByteIndex(parser->seekParser_);
        parser->closeGap();
        parser->store_.beginRecord(parser->checkOffset());
    }
    parser->store_.addStart(name, attributes);
    // Read alone, a record this deep is refused as damaged.
    if (depth - 1 >= kMaxDepth) parser->store_.dropRecord();
}

void CPXMLParser::onCheckEnd(void* self, const char*) {
    auto* parser = static_cast<CPXMLParser*>(self);
    const int depth = --parser->documentDepth_;
    if (depth >= 1) parser->store_.addEnd();
    if (depth == 1) {
        parser->store_.endRecord();
        parser->gapClean_ = true;
    } else if (depth == 0) {
        // expat's offset of the container's end tag is not always that of
        // its "<", so the last record is read from the file.
        parser->store_.dropRecord();
    }
}

void CPXMLParser::onCheckText(void* self, const char* text, int length) {
    auto* parser = static_cast<CPXMLParser*>(self);
    if (parser->documentDepth_ >= 2) {
        parser->store_.addText(text, length);
        return;
    }
    if (parser->documentDepth_ != 1 || !parser->gapClean_) return;
    // White space written as such, not as character references: a run of
    // those takes at most two code units a character (a CR LF pair).
    const bool white =
        std::all_of(text, text + length, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    const int unit = parser->wide_ && !parser->namedEncoding_ ? 2 : 1;
    if (!white || XML_GetCurrentByteCount(parser->seekParser_) > 2 * unit * length) parser->gapClean_ = false;
}

void CPXMLParser::onCheckCdata(void* self) {
    auto* parser = static_cast<CPXMLParser*>(self);
    if (parser->documentDepth_ == 1) parser->gapClean_ = false;
}

void CPXMLParser::onCheckDoctype(void* self, const char*, const char*, const char*, int) {
    // Declarations may add attributes or entities that a record read alone
    // would not know: such documents are read record by record from the file.
    static_cast<CPXMLParser*>(self)->store_.stopKeeping();
}

HRESULT CPXMLParser::seekFirstElement() {
    if (!file_) return E_POINTER;
    std::uint32_t start = 0;
    HRESULT hr = file_->getPosition(start);
    if (failed(hr)) return hr;
    rootSeen_ = false;
    firstElement_ = -1;
    documentDepth_ = 0;
    checkStart_ = start;
    gapClean_ = true;
    store_.clear();
    if (std::uint32_t length = 0; succeeded(file_->getLength(length)) && length > start) store_.reserve(length - start);
    // A document of UTF-16 units (with or without its mark) is read as such.
    Chunk head;
    hr = chunkAt(start, head);
    if (failed(hr)) return hr;
    wide_ = head.size >= 2 &&
            ((head.data[0] == '\xFF' && head.data[1] == '\xFE') || (head.data[0] == '<' && head.data[1] == '\0'));
    // The document is checked in the encoding its records will be read in, so
    // that 8-bit letters in a document without a declaration pass.
    if (seekParser_) XML_ParserFree(seekParser_);
    seekParser_ = XML_ParserCreate(wide_ && !namedEncoding_ ? nullptr : encoding_.c_str());
    if (!seekParser_) return E_OUTOFMEMORY;
    XML_SetUserData(seekParser_, this);
    XML_SetElementHandler(seekParser_, &CPXMLParser::onCheckStart, &CPXMLParser::onCheckEnd);
    XML_SetCharacterDataHandler(seekParser_, &CPXMLParser::onCheckText);
    XML_SetStartCdataSectionHandler(seekParser_, &CPXMLParser::onCheckCdata);
    XML_SetStartDoctypeDeclHandler(seekParser_, &CPXMLParser::onCheckDoctype);
    // The whole document is checked, not only its start.
    bool ok = true;
    for (std::uint32_t position = start;;) {
        Chunk chunk;
        hr = chunkAt(position, chunk);
        if (failed(hr)) break;
        if (XML_Parse(seekParser_, chunk.data, static_cast<int>(chunk.size), chunk.last) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        if (chunk.last) break;
        position += chunk.size;
    }
    const std::int64_t offset = firstElement_ >= 0 ? start + firstElement_ : -1;
    XML_ParserFree(seekParser_);
    seekParser_ = nullptr;
    if (failed(hr) || !ok || offset < 0) store_.clear();
    if (failed(hr)) return hr;
    if (!ok || offset < 0) return E_FAIL;
    // The file stands on the "<" of the first record itself, so that records
    // need no character between them.
    return file_->seek(static_cast<std::int32_t>(offset), kSeekBegin);
}

CPXMLTag* CPXMLParser::openTag(std::string_view name) {
    if (tooDeep_ || depth_ >= kMaxDepth) {
        tooDeep_ = true;
        ++depth_;
        return nullptr;
    }
    std::unique_ptr<CPXMLTag> made = pool_.takeTag();
    CPXMLTag* tag = made.get();
    assign(CPXMLNodePool::nameOf(*tag), name);
    if (!tree_) {
        tree_ = std::move(made);
    } else if (tagDepth_ == depth_) {
        current_->appendSibling(made.release());
    } else {
        current_->appendChild(made.release());
    }
    current_ = tag;
    tagDepth_ = depth_;
    ++depth_;
    return tag;
}

// Attributes are added in document order; `last` is the one added before, or null.
CPXMLParam* CPXMLParser::addParam(CPXMLTag& tag, CPXMLParam* last, std::string_view name, std::string_view value) {
    std::unique_ptr<CPXMLParam> param = pool_.takeParam();
    assign(CPXMLNodePool::nameOf(*param), name);
    assign(CPXMLNodePool::valueOf(*param), value);
    return last ? CPXMLNodePool::link(*last, std::move(param)) : CPXMLNodePool::link(tag, std::move(param));
}

void CPXMLParser::endTag() {
    --depth_;
    if (tooDeep_) return;
    if (depth_ < tagDepth_) {
        --tagDepth_;
        current_ = current_->getParent();
    }
}

void CPXMLParser::addText(std::string_view text) {
    if (!current_ || tooDeep_) return;
    // Control characters (line breaks, tabs) are layout, not text; in UTF-8
    // every byte below 32 is one.
    if (std::any_of(text.begin(), text.end(), control)) {
        kept_.clear();
        std::remove_copy_if(text.begin(), text.end(), std::back_inserter(kept_), control);
        text = kept_;
    }
    if (!text.empty()) platform::appendFromUtf8(CPXMLNodePool::textOf(*current_), text);
}

void CPXMLParser::onStart(void* self, const char* name, const char** attributes) {
    auto* parser = static_cast<CPXMLParser*>(self);
    CPXMLTag* tag = parser->openTag(name);
    if (!tag) return;
    CPXMLParam* last = nullptr;
    for (const char** a = attributes; a && a[0]; a += 2) last = parser->addParam(*tag, last, a[0], a[1]);
}

void CPXMLParser::onEnd(void* self, const char*) { static_cast<CPXMLParser*>(self)->endTag(); }

void CPXMLParser::onText(void* self, const char* text, int length) {
    if (length > 0) static_cast<CPXMLParser*>(self)->addText(std::string_view(text, static_cast<std::size_t>(length)));
}

// Turns a kept record's events into its tree.
struct CPXMLParser::ReplaySink {
    CPXMLParser& parser;
    void start(std::string_view name, std::span<const std::pair<std::string_view, std::string_view>> pairs) {
        CPXMLTag* tag = parser.openTag(name);
        if (!tag) return;
        CPXMLParam* last = nullptr;
        for (const auto& [key, value] : pairs) last = parser.addParam(*tag, last, key, value);
    }
    void end() { parser.endTag(); }
    void text(std::string_view text) { parser.addText(text); }
};

HRESULT CPXMLParser::parseNextElement(CPXMLTag** tag) {
    if (!file_ || !tag) return E_POINTER;
    pool_.recycle(std::move(tree_));
    current_ = nullptr;
    depth_ = tagDepth_ = 0;
    tooDeep_ = false;
    std::uint32_t start = 0;
    HRESULT hr = file_->getPosition(start);
    if (failed(hr)) return hr;

    if (const CPXMLRecordStore::SPRecord* record = store_.find(start)) {
        ReplaySink sink{*this};
        store_.replay(*record, sink);
        depth_ = tagDepth_ = 0;
        current_ = nullptr;
        *tag = tree_.get();
        return file_->seek(static_cast<std::int32_t>(record->stop), kSeekBegin);
    }

    // One expat parser serves every record, reset in between; the hash salt
    // is drawn once per document.
    const char* encoding = wide_ && !namedEncoding_ ? "UTF-16LE" : encoding_.c_str();
    if (!recordParser_) {
        recordParser_ = XML_ParserCreate(encoding);
        if (!recordParser_) return E_OUTOFMEMORY;
        salt_ = std::random_device()();
    } else if (!XML_ParserReset(recordParser_, encoding)) {
        return E_OUTOFMEMORY;
    }
    XML_Parser parser = recordParser_;
    XML_SetHashSalt(parser, salt_);
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &CPXMLParser::onStart, &CPXMLParser::onEnd);
    XML_SetCharacterDataHandler(parser, &CPXMLParser::onText);

    // Expat stops with an error at whatever follows the record: the next
    // record or the container's end tag. That stop is the normal end.
    std::uint32_t position = start;
    std::int64_t stop = -1;
    for (;;) {
        Chunk chunk;
        hr = chunkAt(position, chunk);
        if (failed(hr)) return hr;
        if (XML_Parse(parser, chunk.data, static_cast<int>(chunk.size), chunk.last) != XML_STATUS_OK) {
            stop = XML_GetCurrentByteIndex(parser);
            break;
        }
        position += chunk.size;
        if (chunk.last) {
            stop = position - start;
            break;
        }
    }
    const bool complete = tree_ && depth_ == 0 && !tooDeep_;
    // On these two the reader is put back where the element began; the answer is the element's fault either way.
    if (!tree_) {
        (void)file_->seek(static_cast<std::int32_t>(start), kSeekBegin);
        return kErrXmlNoMoreElements;
    }
    if (!complete || stop < 0) {
        pool_.recycle(std::move(tree_));
        (void)file_->seek(static_cast<std::int32_t>(start), kSeekBegin);
        return kErrXmlDamaged;
    }
    hr = file_->seek(static_cast<std::int32_t>(start + stop), kSeekBegin);
    depth_ = tagDepth_ = 0;
    *tag = tree_.get();
    return hr;
}

}  // namespace base
