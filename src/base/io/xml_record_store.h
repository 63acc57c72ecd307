#pragma once

// The records of an XML container as the check of the whole document met
// them, kept compactly so that each one becomes a tag tree without being
// parsed a second time. Every record is a run of events in one array of
// bytes, with texts in UTF-8 as expat gave them:
//
//   start tag   kStartEvent, name, attribute count, then the name and the
//               value of each attribute
//   end tag     kEndEvent
//   text        kTextEvent, text (control characters already dropped)
//
// where a count is one byte when below 255, else 255 and four bytes, least
// significant first, and a text is its length in bytes as a count followed by
// its bytes. A record also knows where it starts in the file and where
// reading stops after it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

class CPXMLRecordStore {
public:
    /// The most bytes kept: records past them are read from the file again.
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 26;

    struct SPRecord {
        std::uint32_t start;  ///< file offset of the record's "<"
        std::uint32_t stop;   ///< file offset where reading stops after it
        std::size_t begin;    ///< its events in the byte array
        std::size_t end;
    };

    void clear();
    /// Room for about this many bytes, as many as the document has.
    void reserve(std::size_t bytes);
    /// Keeps nothing more until the next `clear`, and drops what was kept.
    void stopKeeping();

    /// Starts a record at a file offset; a record whose stop is still open
    /// is dropped.
    void beginRecord(std::uint32_t start);
    /// Appends to the record being collected; UTF-8 texts from expat.
    void addStart(const char* name, const char** attributes);
    void addEnd();
    void addText(const char* text, int length);
    /// The record being collected is complete; its stop is set next.
    void endRecord();
    /// Sets the stop of the record completed last.
    void setStop(std::uint32_t stop);
    /// The record being collected, or the one completed last, is not kept.
    void dropRecord();

    /// The kept record that starts at the offset, or null.
    const SPRecord* find(std::uint32_t start) const;

    /// Hands the record's events to `sink`, in order, as
    /// `start(name, attributes)`, `end()` and `text(text)`, where
    /// `attributes` is a span of name/value pairs, all UTF-8.
    template <class Sink>
    void replay(const SPRecord& record, Sink& sink);

    std::size_t size() const { return records_.size(); }

    static constexpr char kStartEvent = 1;
    static constexpr char kEndEvent = 2;
    static constexpr char kTextEvent = 3;

private:
    static constexpr unsigned char kLongCount = 255;
    static constexpr std::size_t kShortText = 64;

    /// Room for `n` more bytes at the end, counted as written.
    char* extend(std::size_t n) {
        if (capacity_ - size_ < n) grow(n);
        char* at = bytes_.get() + size_;
        size_ += n;
        return at;
    }
    void grow(std::size_t n);
    void appendCount(std::size_t count) {
        if (count < kLongCount) {
            *extend(1) = static_cast<char>(count);
            return;
        }
        char* at = extend(5);
        at[0] = static_cast<char>(kLongCount);
        for (int i = 0; i < 4; ++i) at[1 + i] = static_cast<char>(count >> (8 * i));
    }
    void appendText(const char* utf8, std::size_t length) {
        appendCount(length);
        if (length) std::memcpy(extend(length), utf8, length);
    }
    /// A text ended by a zero byte. Most names and values are short: those
    /// are measured while they are copied.
    void appendText(const char* utf8) {
        if (capacity_ - size_ < kShortText + 1) grow(kShortText + 1);
        char* at = bytes_.get() + size_;
        std::size_t n = 0;
        for (; n < kShortText && utf8[n]; ++n) at[1 + n] = utf8[n];
        if (n == kShortText) return appendText(utf8, n + std::strlen(utf8 + n));
        at[0] = static_cast<char>(n);
        size_ += 1 + n;
    }
    std::size_t readCount(std::size_t& at) const {
        const auto first = static_cast<unsigned char>(bytes_[at++]);
        if (first != kLongCount) return first;
        const auto* b = reinterpret_cast<const unsigned char*>(bytes_.get() + at);
        at += 4;
        return b[0] | (std::size_t{b[1]} << 8) | (std::size_t{b[2]} << 16) | (std::size_t{b[3]} << 24);
    }
    std::string_view readText(std::size_t& at) const {
        const std::size_t length = readCount(at);
        const std::string_view text(bytes_.get() + at, length);
        at += length;
        return text;
    }
    void overflowCheck();

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::vector<SPRecord> records_;
    // The record being collected starts at `current_` in `bytes_`.
    bool collecting_ = false;
    bool stopOpen_ = false;
    bool full_ = false;
    std::size_t current_ = 0;
    std::uint32_t currentStart_ = 0;
    std::vector<std::pair<std::string_view, std::string_view>> attributes_;
};

template <class Sink>
void CPXMLRecordStore::replay(const SPRecord& record, Sink& sink) {
    // The attribute list is the store's scratch: replays do not nest.
    auto& attributes = attributes_;
    for (std::size_t at = record.begin; at < record.end;) {
        const char event = bytes_[at++];
        if (event == kStartEvent) {
            const std::string_view name = readText(at);
            const std::size_t count = readCount(at);
            attributes.clear();
            for (std::size_t i = 0; i < count; ++i) {
                const std::string_view key = readText(at);
                attributes.emplace_back(key, readText(at));
            }
            sink.start(name, attributes);
        } else if (event == kEndEvent) {
            sink.end();
        } else {
            sink.text(readText(at));
        }
    }
}

}  // namespace base
