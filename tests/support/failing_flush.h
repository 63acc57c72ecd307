#pragma once

// Makes the disk refuse to flush one file: the host's fsync of that file fails
// with an I/O error while the object lives, as a card pulled out or a failing
// medium makes it. Every other file flushes as usual.

#include <filesystem>

namespace testsupport {

class FailingFlush {
public:
    explicit FailingFlush(const std::filesystem::path& file);
    ~FailingFlush();
    FailingFlush(const FailingFlush&) = delete;
    FailingFlush& operator=(const FailingFlush&) = delete;

    /// How many flushes of the file were refused.
    int refused() const;
};

}  // namespace testsupport
