#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <type_traits>
#include <utility>
#include <vector>

namespace mapbuild {

/// Plain records kept in a temporary file in the order they are added, and
/// read back once in that order. Those that cannot be written (no temporary
/// file, a full disk) stay in memory, after those that were.
template <class T>
class CPRecordSpool {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    CPRecordSpool() = default;
    CPRecordSpool(const CPRecordSpool&) = delete;
    CPRecordSpool& operator=(const CPRecordSpool&) = delete;
    ~CPRecordSpool() {
        // A temporary file goes when it is closed.
        if (file_) (void)std::fclose(file_);
    }

    void push_back(const T& record) {
        buffer_.push_back(record);
        if (buffer_.size() == kBuffered) flush();
    }
    std::size_t size() const { return filed_ + kept_.size() + buffer_.size(); }

    /// Gives every record to `take` in the order added, then lets them go.
    /// False when those in the file could not be read back whole.
    template <class Take>
    bool drain(Take&& take) {
        std::vector<T> chunk;
        if (file_) {
            bool read = std::fseek(file_, 0, SEEK_SET) == 0;
            for (std::size_t done = 0; read && done < filed_;) {
                chunk.resize(std::min(kBuffered, filed_ - done));
                read = std::fread(chunk.data(), sizeof(T), chunk.size(), file_) == chunk.size();
                if (read)
                    for (const T& record : chunk) take(record);
                done += chunk.size();
            }
            (void)std::fclose(std::exchange(file_, nullptr));
            if (!read) return false;
        }
        for (const T& record : kept_) take(record);
        for (const T& record : buffer_) take(record);
        std::vector<T>().swap(kept_);
        std::vector<T>().swap(buffer_);
        filed_ = 0;
        return true;
    }

private:
    /// Records written at once: a megabyte or so.
    static constexpr std::size_t kBuffered = (1u << 20) / sizeof(T);

    void flush() {
        if (!failed_ && !file_) {
            file_ = std::tmpfile();
            // Unbuffered, as the records go in large runs: what a write that
            // failed part way left behind is never flushed later.
            if (file_) (void)std::setvbuf(file_, nullptr, _IONBF, 0);
        }
        if (!failed_ && file_ && std::fwrite(buffer_.data(), sizeof(T), buffer_.size(), file_) == buffer_.size()) {
            filed_ += buffer_.size();
        } else {
            // Nothing more goes to a file that failed: the records it holds whole are read back from it, these
            // and the later ones from here.
            failed_ = true;
            kept_.insert(kept_.end(), buffer_.begin(), buffer_.end());
        }
        buffer_.clear();
    }

    std::FILE* file_ = nullptr;
    bool failed_ = false;
    std::size_t filed_ = 0;
    std::vector<T> kept_, buffer_;
};

}  // namespace mapbuild
