#pragma once

// `CPParser` walks 8-bit text held in memory (typically a mapped file) line
// by line and splits the current line into fields: by a separator, by
// width, by column or by ordinal. It never copies or owns the text; fields
// are copied into caller buffers, cut to size - 1 bytes and terminated.
// A line ends at a line feed; a carriage return before it is not content.

#include <cstdint>

#include "base/result.h"

namespace base {

class CPParser {
public:
    CPParser(const char* text, std::int32_t length);
    virtual ~CPParser();

    /// True when the line scan has reached the text's last unit.
    bool atEnd() const;
    /// True when the field scan stands on the end of the line.
    bool fieldAtEnd() const;
    std::int32_t getLineNumber() const { return lineNumber_; }
    /// -1 before the first line; the length with the line feed, or with
    /// `content` that of the content (0 for an empty line).
    std::int32_t getLineLength(bool content) const;

    /// The next line (0: no limit on its length); at the text's end the last
    /// line again, with a higher number. Null without text.
    const char* nextLine(std::int32_t maxLength = 0);
    /// Makes line `number` (from 1) current; null when the text has fewer lines.
    const char* gotoLine(std::int32_t number, std::int32_t maxLength = 0);
    /// Makes the line that starts at `lineStart` current, with that number.
    void setPosition(std::int32_t number, const char* lineStart, std::int32_t maxLength = 0);
    void rewind();

    [[nodiscard]] HRESULT getLine(char* buffer, std::int32_t size, bool content) const;
    /// The next field up to the separator; empty buffers once the line is used up.
    [[nodiscard]] HRESULT getField(char* buffer, std::int32_t size, char separator);
    /// The next field of `width` units.
    [[nodiscard]] HRESULT getFixedField(char* buffer, std::int32_t size, std::int32_t width);
    /// The column-th (from 1) block of `width` units of the line; the field scan does not move.
    [[nodiscard]] HRESULT getColumnField(char* buffer, std::int32_t size, std::int32_t width,
                                         std::int32_t column) const;
    /// The n-th (from 1) separated field of the line.
    [[nodiscard]] HRESULT getNthField(char* buffer, std::int32_t size, char separator, std::int32_t n) const;

private:
    void clear();
    void scanLine(std::int32_t maxLength);
    /// Moves the field scan to the next field; false when the line has none left.
    bool advanceField();
    bool lineIsEmpty() const;
    [[nodiscard]] HRESULT checkLine() const;
    const char* missLine();

    const char* begin_ = nullptr;
    const char* last_ = nullptr;
    const char* lineStart_ = nullptr;
    const char* lineEnd_ = nullptr;
    const char* lineCursor_ = nullptr;
    const char* fieldBase_ = nullptr;
    const char* fieldLast_ = nullptr;
    const char* fieldCursor_ = nullptr;
    std::int32_t lineNumber_ = 0;
};

}  // namespace base
