#pragma once

// The system's own text type: UTF-16 with an explicit length in an exact-size
// heap buffer. Every empty string made without copying points at one shared,
// read-only empty buffer, so empty strings cost no allocation.

#include <cstdarg>
#include <cstdint>
#include "base/containers/array.h"
#include "base/containers/list.h"

namespace base {

class CPTextModule;

/// Chooses the constructor of `CPString` that formats its text.
struct SPFormatted {};
inline constexpr SPFormatted kFormatted{};

class CPString {
public:
    CPString();
    /// The empty string formatted from a printf-style format and its arguments, as `format` does.
    CPString(SPFormatted, const char16_t* format, ...);
    CPString(const char* text);  // 8-bit text in the ANSI code page
    CPString(const char* text, int count);
    CPString(const char16_t* text);
    CPString(const char16_t* text, int count);
    CPString(int count, char unit);
    CPString(int count, char16_t unit);
    CPString(const CPString& other);
    CPString(CPString&& other) noexcept;
    virtual ~CPString();

    int getLength() const { return length_; }
    bool isEmpty() const { return length_ == 0; }
    operator const char16_t*() const { return text_; }
    const char16_t* getTextPtr() const { return text_; }
    char16_t getAt(int index) const { return text_[index]; }
    char16_t operator[](int index) const { return text_[index]; }
    void setAt(int index, char16_t unit) { text_[index] = unit; }

    CPString& operator=(const CPString& other);
    CPString& operator=(CPString&& other) noexcept;
    CPString& operator=(const char16_t* text);
    CPString& operator=(const char* text);
    void empty();
    /// The bounded copy: at most n units, zero-padded when shorter, unterminated when the text has n or more.
    void copyTo(char16_t* buffer, int n) const;

    CPString& operator+=(const CPString& other);
    CPString operator+(const CPString& other) const;

    bool operator==(const CPString& other) const;
    bool operator==(const char16_t* text) const;
    bool operator!=(const CPString& other) const { return !(*this == other); }
    bool operator!=(const char16_t* text) const { return !(*this == text); }
    bool operator<(const CPString& other) const { return compare(other.text_) < 0; }
    bool operator<(const char16_t* text) const { return compare(text) < 0; }
    bool operator>(const CPString& other) const { return compare(other.text_) > 0; }
    bool operator>(const char16_t* text) const { return compare(text) > 0; }
    /// Ordinal order of the units: negative, 0 or positive. A null text is taken as empty.
    int compare(const char16_t* text) const;

    int find(char16_t unit) const;
    int find(const char16_t* what) const;
    int find(char16_t unit, int start) const;
    int find(const char16_t* what, int start) const;
    int reverseFind(char16_t unit) const;
    /// The last occurrence among the first length - n units.
    int reverseFind(char16_t unit, int n) const;
    int replace(char16_t from, char16_t to);

    CPString mid(int start, int count) const;
    CPString mid(int start) const;
    CPString left(int count) const;
    CPString right(int count) const;
    void trimLeft();
    void trimRight();
    void trim();

    /// Clears the container and adds the pieces between separators; an empty
    /// string yields none, and a separator at the end an empty last piece.
    void split(char16_t separator, CPArray<CPString>& pieces) const;
    void split(char16_t separator, CPList<CPString>& pieces) const;
    /// The same, each piece trimmed of white space.
    void splitTrimmed(char16_t separator, CPArray<CPString>& pieces) const;
    void splitTrimmed(char16_t separator, CPList<CPString>& pieces) const;

    /// printf-style formatting into the string (see wide_format.h for the conversions).
    void format(const char16_t* format, ...);
    void formatV(const char16_t* format, va_list args);
    /// Formats with the module's text of that number (at most 256 units); unchanged when there is none.
    void formatResource(const CPTextModule* module, std::uint32_t id, ...);
    void formatResourceV(const CPTextModule* module, std::uint32_t id, va_list args);

    void makeUpper();
    void makeLower();
    /// Replaces the Polish letters with diacritics by their base letters.
    void removeDiacritics();
    /// Assigns UTF-8 text; returns the units converted with the terminator, 0 for null.
    int fromUtf8(const char* text);
    /// Writes the text as UTF-8; the buffer's last byte is always 0. Returns the buffer.
    char* toUtf8(char* buffer, int size) const;
    char* toMultiByte(char* buffer, int size, int codePage) const;
    float toFloat() const;
    /// Scans one 32-bit value with a scanf-style format; 0 when nothing is read.
    std::int32_t scan(const char16_t* format) const;

    /// A writable buffer of at least n + 1 units holding the text; the length
    /// reads n until `releaseBuffer` recounts it.
    char16_t* getBuffer(int n);
    void releaseBuffer();
    CPString extract(int start, int count) const;
    void allocBuffer(int n);
    void allocBeforeWrite(int n);
    static char16_t* allocUnits(int n);
    /// Adopts a block from `allocUnits` as the text, with length n.
    void attach(char16_t* buffer, int n);

private:
    void release();
    void assign(const char16_t* text, int count);
    void assignAnsi(const char* text, int count);
    bool ownsBuffer() const;
    template <class Clear, class Add>
    void splitInto(char16_t separator, bool trimmed, Clear&& clear, Add&& add) const {
        clear();
        if (length_ == 0) return;
        int position = 0;
        for (int at = find(separator, 0); at >= 0; at = find(separator, position)) {
            CPString piece = extract(position, at - position);
            if (trimmed) piece.trim();
            add(piece);
            position = at + 1;
        }
        CPString last = extract(position, length_ - position);
        if (trimmed) last.trim();
        add(last);
    }

    char16_t* text_;
    std::int32_t length_;
};

/// Text without a virtual table whose comparisons ignore letter case and
/// diacritics; a text equals every text of which it is a prefix.
struct CPPlainString {
    CPPlainString();
    CPPlainString(const char16_t* text);
    CPPlainString(const CPPlainString& other);
    CPPlainString& operator=(const CPPlainString& other);
    ~CPPlainString();

    bool operator==(const CPPlainString& other) const;
    bool operator<(const CPPlainString& other) const;
    bool operator>(const CPPlainString& other) const;

    const char16_t* text;
    std::int32_t length;

private:
    /// Where the folded walk stopped: 0 when either text ended, else the signed difference.
    std::int16_t foldedDifference(const CPPlainString& other) const;
    bool usesSharedEmpty() const;
};

}  // namespace base
