#include "base/io/xml_parser.h"

#include <expat.h>

#include <cstring>
#include <random>

#include "platform/os/text.h"

namespace base {

namespace {

// Names and values are mostly ASCII: those are widened unit by unit.
std::u16string wide(const char* utf8, std::size_t length) {
    std::u16string out(length, u'\0');
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80) return platform::fromUtf8(std::string_view(utf8, length));
        out[i] = c;
    }
    return out;
}

std::u16string wide(const char* utf8) { return utf8 ? wide(utf8, std::strlen(utf8)) : std::u16string(); }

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

void CPXMLParser::onSeekStart(void* self, const char*, const char**) {
    auto* parser = static_cast<CPXMLParser*>(self);
    if (!parser->rootSeen_) {
        parser->rootSeen_ = true;
    } else if (parser->firstElement_ < 0) {
        parser->firstElement_ = XML_GetCurrentByteIndex(parser->seekParser_);
        // The rest of the document is only checked.
        XML_SetStartElementHandler(parser->seekParser_, nullptr);
    }
}

HRESULT CPXMLParser::seekFirstElement() {
    if (!file_) return E_POINTER;
    std::uint32_t start = 0;
    HRESULT hr = file_->getPosition(start);
    if (failed(hr)) return hr;
    rootSeen_ = false;
    firstElement_ = -1;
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
    XML_SetStartElementHandler(seekParser_, &CPXMLParser::onSeekStart);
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
    if (failed(hr)) return hr;
    if (!ok || offset < 0) return E_FAIL;
    // The file stands on the "<" of the first record itself, so that records
    // need no character between them.
    return file_->seek(static_cast<std::int32_t>(offset), kSeekBegin);
}

void CPXMLParser::onStart(void* self, const char* name, const char** attributes) {
    auto* parser = static_cast<CPXMLParser*>(self);
    if (parser->tooDeep_ || parser->depth_ >= kMaxDepth) {
        parser->tooDeep_ = true;
        ++parser->depth_;
        return;
    }
    std::unique_ptr<CPXMLParam> params;
    CPXMLParam* last = nullptr;
    for (const char** a = attributes; a && a[0]; a += 2) {
        auto* param = new CPXMLParam(wide(a[0]), wide(a[1]));
        if (last) {
            last->append(param);
        } else {
            params.reset(param);
        }
        last = param;
    }
    auto* tag = new CPXMLTag(wide(name), std::move(params));
    if (!parser->tree_) {
        parser->tree_.reset(tag);
    } else if (parser->tagDepth_ == parser->depth_) {
        parser->current_->appendSibling(tag);
    } else {
        parser->current_->appendChild(tag);
    }
    parser->current_ = tag;
    parser->tagDepth_ = parser->depth_;
    ++parser->depth_;
}

void CPXMLParser::onEnd(void* self, const char*) {
    auto* parser = static_cast<CPXMLParser*>(self);
    --parser->depth_;
    if (parser->tooDeep_) return;
    if (parser->depth_ < parser->tagDepth_) {
        --parser->tagDepth_;
        parser->current_ = parser->current_->getParent();
    }
}

void CPXMLParser::onText(void* self, const char* text, int length) {
    auto* parser = static_cast<CPXMLParser*>(self);
    if (length <= 0 || !parser->current_ || parser->tooDeep_) return;
    // Control characters (line breaks, tabs) are layout, not text.
    std::u16string kept = wide(text, static_cast<std::size_t>(length));
    std::erase_if(kept, [](char16_t c) { return c <= 31; });
    if (!kept.empty()) parser->current_->appendText(kept);
}

HRESULT CPXMLParser::parseNextElement(CPXMLTag** tag) {
    if (!file_ || !tag) return E_POINTER;
    tree_.reset();
    current_ = nullptr;
    depth_ = tagDepth_ = 0;
    tooDeep_ = false;
    std::uint32_t start = 0;
    HRESULT hr = file_->getPosition(start);
    if (failed(hr)) return hr;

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
    if (!tree_) {
        file_->seek(static_cast<std::int32_t>(start), kSeekBegin);
        return kErrXmlNoMoreElements;
    }
    if (!complete || stop < 0) {
        tree_.reset();
        file_->seek(static_cast<std::int32_t>(start), kSeekBegin);
        return kErrXmlDamaged;
    }
    hr = file_->seek(static_cast<std::int32_t>(start + stop), kSeekBegin);
    depth_ = tagDepth_ = 0;
    *tag = tree_.get();
    return hr;
}

}  // namespace base
