#include "base/io/xml_record_store.h"

#include <algorithm>
#include <cstring>

namespace base {

void CPXMLRecordStore::reserve(std::size_t bytes) { bytes_.reserve(std::min(bytes, kMaxBytes)); }

void CPXMLRecordStore::clear() {
    bytes_.clear();
    bytes_.shrink_to_fit();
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
    current_ = bytes_.size();
    currentStart_ = start;
}

void CPXMLRecordStore::appendCount(std::size_t count) {
    const char bytes[4] = {static_cast<char>(count), static_cast<char>(count >> 8), static_cast<char>(count >> 16),
                           static_cast<char>(count >> 24)};
    bytes_.insert(bytes_.end(), bytes, bytes + 4);
}

std::size_t CPXMLRecordStore::readCount(std::size_t& at) const {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data() + at);
    at += 4;
    return b[0] | (std::size_t{b[1]} << 8) | (std::size_t{b[2]} << 16) | (std::size_t{b[3]} << 24);
}

std::string_view CPXMLRecordStore::readText(std::size_t& at) const {
    const std::size_t length = readCount(at);
    const std::string_view text(bytes_.data() + at, length);
    at += length;
    return text;
}

void CPXMLRecordStore::appendText(const char* utf8, std::size_t length) {
    appendCount(length);
    bytes_.insert(bytes_.end(), utf8, utf8 + length);
}

void CPXMLRecordStore::overflowCheck() {
    if (bytes_.size() <= kMaxBytes) return;
    // The rest of the document is read from the file as it comes.
    dropRecord();
    full_ = true;
}

void CPXMLRecordStore::addStart(const char* name, const char** attributes) {
    if (!collecting_) return;
    bytes_.push_back(kStartEvent);
    appendText(name, std::strlen(name));
    std::size_t count = 0;
    for (const char** a = attributes; a && a[0]; a += 2) ++count;
    appendCount(count);
    for (const char** a = attributes; a && a[0]; a += 2) {
        appendText(a[0], std::strlen(a[0]));
        appendText(a[1], std::strlen(a[1]));
    }
    overflowCheck();
}

void CPXMLRecordStore::addEnd() {
    if (collecting_) bytes_.push_back(kEndEvent);
}

void CPXMLRecordStore::addText(const char* text, int length) {
    if (!collecting_ || length <= 0) return;
    // Control characters (line breaks, tabs) are layout, not text, and in
    // UTF-8 every byte below 32 is one; a run made only of them leaves no
    // event.
    const auto control = [](char c) { return static_cast<unsigned char>(c) <= 31; };
    const char* end = text + length;
    if (std::all_of(text, end, control)) return;
    bytes_.push_back(kTextEvent);
    const std::size_t head = bytes_.size();
    appendCount(0);
    std::copy_if(text, end, std::back_inserter(bytes_), [&](char c) { return !control(c); });
    const std::size_t kept = bytes_.size() - head - 4;
    for (int i = 0; i < 4; ++i) bytes_[head + i] = static_cast<char>(kept >> (8 * i));
    overflowCheck();
}

void CPXMLRecordStore::endRecord() {
    if (!collecting_) return;
    collecting_ = false;
    records_.push_back({currentStart_, 0, current_, bytes_.size()});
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
        bytes_.resize(current_);
    } else if (stopOpen_) {
        stopOpen_ = false;
        bytes_.resize(records_.back().begin);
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
