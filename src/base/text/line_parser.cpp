/*
 * Walks a block of 8-bit text in place and cuts it into lines and fields, copying bytes out only
 * into a caller's buffer. A line must be made current by nextLine, gotoLine or setPosition before
 * the getters work; scanLine sets its bounds, and the field scan starts afresh. getField and
 * getFixedField share one moving cursor, while getColumnField and getNthField measure from the
 * line start and leave it alone. End pointers are inclusive, so a length is a difference plus one.
 */
#include "base/text/line_parser.h"

#include <algorithm>
#include <cstring>

#include "base/error.h"

namespace base {
namespace {

constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';

/// Copies from..to inclusive (nothing when `to` lies before `from`), cut to size - 1 and terminated.
void copyField(char* buffer, std::int32_t size, const char* from, const char* to) {
    // A null buffer is skipped without an error, so a caller can pass one to getField just to step
    // over a field.
    if (!buffer || size <= 0) return;
    const std::int64_t n = to >= from ? std::min<std::int64_t>(to - from + 1, size - 1) : 0;
    if (n > 0) std::memcpy(buffer, from, static_cast<size_t>(n));
    buffer[n] = 0;
}

void setEmpty(char* buffer, std::int32_t size) {
    if (buffer && size > 0) buffer[0] = 0;
}

}  // namespace

CPParser::CPParser(const char* text, std::int32_t length) {
    // Text of no bytes is no text: there is no last unit to stand on.
    if (!text || length <= 0) return;
    begin_ = text;
    last_ = text + length - 1;
    lineStart_ = text;
}

CPParser::~CPParser() { clear(); }

void CPParser::clear() {
    begin_ = last_ = lineStart_ = lineEnd_ = lineCursor_ = nullptr;
    fieldBase_ = fieldLast_ = fieldCursor_ = nullptr;
    lineNumber_ = 0;
}

bool CPParser::atEnd() const { return lineCursor_ != nullptr && lineCursor_ == last_; }
bool CPParser::fieldAtEnd() const { return fieldCursor_ != nullptr && fieldCursor_ == lineEnd_; }

bool CPParser::lineIsEmpty() const {
    // scanLine leaves lineEnd_ on lineStart_ both for an empty line and for a line of one unit, so
    // emptiness has to be read from the bytes.
    if (*lineStart_ == kLineFeed) return true;
    return *lineStart_ == kCarriageReturn && lineStart_ < last_ && lineStart_[1] == kLineFeed;
}

std::int32_t CPParser::getLineLength(bool content) const {
    if (!lineCursor_) return -1;
    if (!content) return static_cast<std::int32_t>(lineCursor_ - lineStart_ + 1);
    if (lineIsEmpty()) return 0;
    return static_cast<std::int32_t>(lineEnd_ - lineStart_ + 1);
}

void CPParser::scanLine(std::int32_t maxLength) {
    std::int64_t allowed = last_ - lineCursor_;
    // The limit counts the first unit, which the cursor already covers: with 10 the cursor moves
    // at most 9 units, and a longer line goes on as the next one.
    if (maxLength > 0) allowed = std::min<std::int64_t>(allowed, maxLength - 1);
    while (*lineCursor_ != kLineFeed && allowed > 0) {
        ++lineCursor_;
        --allowed;
    }
    lineEnd_ = lineCursor_;
    // For "ab\r\n" the cursor rests on the line feed and lineEnd_ steps back twice, to the b; the
    // comparisons with lineStart_ keep it from leaving the line.
    if (*lineCursor_ == kLineFeed && lineCursor_ > lineStart_) {
        --lineEnd_;
        if (*lineEnd_ == kCarriageReturn && lineEnd_ > lineStart_) --lineEnd_;
    }
}

const char* CPParser::nextLine(std::int32_t maxLength) {
    if (!begin_) return nullptr;
    if (!lineCursor_) {
        lineCursor_ = lineStart_;
        scanLine(maxLength);
    } else if (lineCursor_ != last_) {
        lineStart_ = lineCursor_ = lineCursor_ + 1;
        scanLine(maxLength);
    }
    ++lineNumber_;
    fieldBase_ = lineStart_;
    fieldLast_ = fieldCursor_ = nullptr;
    return lineStart_;
}

const char* CPParser::gotoLine(std::int32_t number, std::int32_t maxLength) {
    if (!begin_) return nullptr;
    fieldBase_ = fieldLast_ = fieldCursor_ = nullptr;
    const char* p = begin_;
    for (std::int32_t line = 1; line < number; ++p) {
        if (number < 1 || p == last_) return missLine();
        if (*p == kLineFeed) ++line;
    }
    if (number < 1) return missLine();
    lineStart_ = lineCursor_ = p;
    scanLine(maxLength);
    lineNumber_ = number;
    fieldBase_ = lineStart_;
    return lineStart_;
}

void CPParser::setPosition(std::int32_t number, const char* lineStart, std::int32_t maxLength) {
    if (!begin_ || lineStart < begin_ || lineStart > last_) return;
    lineStart_ = lineCursor_ = lineStart;
    scanLine(maxLength);
    lineNumber_ = number;
    fieldBase_ = lineStart_;
    fieldLast_ = fieldCursor_ = nullptr;
}

void CPParser::rewind() {
    const char* begin = begin_;
    const char* last = last_;
    clear();
    begin_ = begin;
    last_ = last;
    lineStart_ = begin;
}

const char* CPParser::missLine() {
    // The line scan ends on the last unit; the field scan starts again at the
    // line start, so that a field asked for next stays inside the text.
    lineEnd_ = lineCursor_ = last_;
    fieldBase_ = lineStart_;
    return nullptr;
}

HRESULT CPParser::checkLine() const {
    if (!begin_) return kErrParserNoText;
    if (!lineCursor_) return kErrParserNoLine;
    return S_OK;
}

HRESULT CPParser::getLine(char* buffer, std::int32_t size, bool content) const {
    if (const HRESULT hr = checkLine(); failed(hr)) return hr;
    if (!content)
        copyField(buffer, size, lineStart_, lineCursor_);
    else if (lineIsEmpty())
        setEmpty(buffer, size);
    else
        copyField(buffer, size, lineStart_, lineEnd_);
    return S_OK;
}

bool CPParser::advanceField() {
    // A null cursor marks a fresh line, whose first field starts at fieldBase_. Later the cursor
    // stands on the previous field's separator or last unit, so the next field starts one further.
    if (!fieldCursor_) {
        fieldCursor_ = fieldBase_;
        return true;
    }
    if (fieldCursor_ == lineEnd_) return false;
    ++fieldCursor_;
    fieldBase_ = fieldLast_ = fieldCursor_;
    return true;
}

HRESULT CPParser::getField(char* buffer, std::int32_t size, char separator) {
    if (const HRESULT hr = checkLine(); failed(hr)) return hr;
    if (lineStart_ == lineEnd_) return kErrParserBeyondLine;
    if (!advanceField()) {
        setEmpty(buffer, size);
        return S_OK;
    }
    while (*fieldCursor_ != separator && fieldCursor_ != lineEnd_) ++fieldCursor_;
    if (*fieldCursor_ != separator) {
        fieldLast_ = lineEnd_;
    } else {
        // In "ab;;c" the first field ends one before its separator, while the second keeps
        // fieldLast_ on the separator, which the test below takes as empty.
        fieldLast_ = fieldCursor_ == fieldBase_ ? fieldCursor_ : fieldCursor_ - 1;
    }
    if (*fieldLast_ == separator)
        setEmpty(buffer, size);
    else
        copyField(buffer, size, fieldBase_, fieldLast_);
    return S_OK;
}

HRESULT CPParser::getFixedField(char* buffer, std::int32_t size, std::int32_t width) {
    if (const HRESULT hr = checkLine(); failed(hr)) return hr;
    if (!advanceField()) {
        setEmpty(buffer, size);
        return S_OK;
    }
    if (width <= 0) {
        setEmpty(buffer, size);
        return S_OK;
    }
    // A rest shorter than the width is refused, not cut: of "abcdef" in widths of 4, the second
    // call finds 2 units and fails.
    if (static_cast<std::int64_t>(width) - 1 > lineEnd_ - fieldBase_) return kErrParserBeyondLine;
    fieldCursor_ = fieldLast_ = fieldBase_ + (width - 1);
    copyField(buffer, size, fieldBase_, fieldLast_);
    return S_OK;
}

HRESULT CPParser::getColumnField(char* buffer, std::int32_t size, std::int32_t width, std::int32_t column) const {
    if (const HRESULT hr = checkLine(); failed(hr)) return hr;
    if (width <= 0 || column < 1) return kErrParserBeyondLine;
    // Both offsets are inclusive, and 64-bit so that the product cannot overflow: width 3, column
    // 2 gives 3 to 5.
    const std::int64_t first = static_cast<std::int64_t>(width) * (column - 1);
    const std::int64_t end = first + width - 1;
    if (end > lineEnd_ - lineStart_) return kErrParserBeyondLine;
    copyField(buffer, size, lineStart_ + first, lineStart_ + end);
    return S_OK;
}

HRESULT CPParser::getNthField(char* buffer, std::int32_t size, char separator, std::int32_t n) const {
    if (const HRESULT hr = checkLine(); failed(hr)) return hr;
    if (n < 1) return kErrParserBeyondLine;
    if (lineIsEmpty()) {
        if (n > 1) return kErrParserBeyondLine;
        setEmpty(buffer, size);
        return S_OK;
    }
    const char* start = lineStart_;
    for (std::int32_t found = 1; found < n; ++start) {
        // The end is tested before each read. A separator that closes the line leaves the loop
        // with start one past lineEnd_, which copies as an empty field.
        if (start > lineEnd_) return kErrParserBeyondLine;
        if (*start == separator) ++found;
    }
    const char* stop = start;
    while (stop <= lineEnd_ && *stop != separator) ++stop;
    copyField(buffer, size, start, stop - 1);
    return S_OK;
}

}  // namespace base
