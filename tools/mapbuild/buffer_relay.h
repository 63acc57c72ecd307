#pragma once

// The input's buffers on their way from the thread that reads them to the
// one that takes their objects in: in the order read, and never more than a
// few at a time, so that a reader faster than its taker holds no more of the
// input than the relay's capacity.

#include <osmium/memory/buffer.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace mapbuild {

/// One buffer of the input, with what was made of its objects on the way.
struct SPReadBuffer {
    osmium::memory::Buffer objects;
    /// The objects of the buffer that count, from its first: all of them
    /// unless reading failed within it.
    std::size_t count = 0;
    /// Buffers made while the objects were gone through (the areas that
    /// their ways completed), each to be taken in after the first `after`
    /// objects, in order.
    std::vector<std::pair<std::size_t, osmium::memory::Buffer>> made;
    /// The reader's position in the file past the buffer.
    std::uint64_t offset = 0;
};

class CPBufferRelay {
public:
    explicit CPBufferRelay(std::size_t capacity) : capacity_(capacity ? capacity : 1) {}

    /// Hands a buffer on, waiting while the relay is full; false once the
    /// taker has stopped, which the reader takes as its signal to stop too.
    bool put(SPReadBuffer&& buffer);
    /// Says that no buffer follows; a failure is given to the taker once it
    /// has taken every buffer before it.
    void close(std::exception_ptr failure = nullptr);
    /// The next buffer, waiting for it; none once the relay is closed and
    /// empty. Throws the reader's failure in place of the end.
    std::optional<SPReadBuffer> take();
    /// Stops taking: the reader's next `put` returns false.
    void stop();

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<SPReadBuffer> waiting_;
    std::size_t capacity_;
    bool closed_ = false, stopped_ = false;
    std::exception_ptr failure_;
};

}  // namespace mapbuild
