#include "base/io/xml_record_store.h"

#include <algorithm>
#include <cstring>

namespace base {

namespace {

// The store grows by at least this much, so that a document of many small
// records is not copied for each of them.
constexpr std::size_t kMinGrowth = std::size_t{1} << 16;

bool control(char c) { return static_cast<unsigned char>(c) <= 31; }

}  // namespace

void CPXMLRecordStore::grow(std::size_t n) {
    const std::size_t capacity = std::max({capacity_ * 2, size_ + n, kMinGrowth});
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (size_) std::memcpy(bytes.get(), bytes_.get(), size_);
    bytes_ = std::move(bytes);
    capacity_ = capacity;
}

void CPXMLRecordStore::reserve(std::size_t bytes) {
    // Pages that are never written cost nothing, so the room may overshoot.
    bytes = std::min(bytes, kMaxBytes);
    if (bytes > capacity_) grow(bytes - size_);
}

void CPXMLRecordStore::clear() {
    bytes_.reset();
    size_ = capacity_ = 0;
    records_.clear();
    records_.shrink_to_fit();
    collecting_ = stopOpen_ = full_ = false;
    current_ = 0;
}

void CPXMLRecordStore::stopKeeping() {
    clear();
    full_ = true;
}

void CPXMLRecordStore::beginRecord(std::uint32_t start) {
    if (stopOpen_) dropRecord();
    collecting_ = !full_;
    current_ = size_;
    currentStart_ = start;
}

void CPXMLRecordStore::overflowCheck() {
    if (size_ <= kMaxBytes) return;
    // The rest of the document is read from the file as it comes.
    dropRecord();
    full_ = true;
}

void CPXMLRecordStore::addStart(const char* name, const char** attributes) {
    if (!collecting_) return;
    *extend(1) = kStartEvent;
    appendText(name);
    std::size_t count = 0;
    for (const char** a = attributes; a && a[0]; a += 2) ++count;
    appendCount(count);
    for (const char** a = attributes; a && a[0]; a += 2) {
        appendText(a[0]);
        appendText(a[1]);
    }
    overflowCheck();
}

void CPXMLRecordStore::addEnd() {
    if (collecting_) *extend(1) = kEndEvent;
}

void CPXMLRecordStore::addText(const char* text, int length) {
    if (!collecting_ || length <= 0) return;
    // Control characters (line breaks, tabs) are layout, not text, and in
    // UTF-8 every byte below 32 is one; a run made only of them leaves no
    // event.
    const char* end = text + length;
    const char* first = std::find_if_not(text, end, control);
    if (first == end) return;
    // The count is written for the whole run and set to what is kept after;
    // what is kept is never longer, so its count fits in the same bytes.
    const auto units = static_cast<std::size_t>(end - first);
    const std::size_t head = units < kLongCount ? 1 : 5;
    char* at = extend(1 + head + units);
    at[0] = kTextEvent;
    char* body = at + 1 + head;
    const std::size_t kept = static_cast<std::size_t>(std::remove_copy_if(first, end, body, control) - body);
    if (head == 1) {
        at[1] = static_cast<char>(kept);
    } else {
        at[1] = static_cast<char>(kLongCount);
        for (int i = 0; i < 4; ++i) at[2 + i] = static_cast<char>(kept >> (8 * i));
    }
    size_ -= units - kept;
    overflowCheck();
}

void CPXMLRecordStore::endRecord() {
    if (!collecting_) return;
    collecting_ = false;
    records_.push_back({currentStart_, 0, current_, size_});
    stopOpen_ = true;
}

void CPXMLRecordStore::setStop(std::uint32_t stop) {
    if (!stopOpen_) return;
    records_.back().stop = stop;
    stopOpen_ = false;
}

void CPXMLRecordStore::dropRecord() {
    if (collecting_) {
        collecting_ = false;
        size_ = current_;
    } else if (stopOpen_) {
        stopOpen_ = false;
        size_ = records_.back().begin;
        records_.pop_back();
    }
}

const CPXMLRecordStore::SPRecord* CPXMLRecordStore::find(std::uint32_t start) const {
    const std::size_t kept = records_.size() - (stopOpen_ ? 1 : 0);
    const auto end = records_.begin() + static_cast<std::ptrdiff_t>(kept);
    const auto it =
        std::lower_bound(records_.begin(), end, start, [](const SPRecord& r, std::uint32_t s) { return r.start < s; });
    return it != end && it->start == start ? &*it : nullptr;
}

}  // namespace base
