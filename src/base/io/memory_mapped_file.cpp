/*
 * Opens a disk file, lays a mapping over it and hands out pointers into a single view that moves
 * on demand. Counters shared by all objects track the open mappings and their megabytes;
 * openMapped raises them, releaseMapping lowers them, and both the limit and the retry loop
 * consult them. Views are available only between a successful open and the close.
 */
#include "base/io/memory_mapped_file.h"

namespace base {

namespace {

std::atomic<int> gOpenMappings{0};
std::atomic<std::uint32_t> gMappedMegabytes{0};
std::atomic<CPMemoryMappedFile::RetryCallback> gRetryCallback{nullptr};
std::atomic<std::uint32_t> gMappingLimit{0};

// Whole megabytes plus one, so even a tiny file counts as 1 and exactly 2 MB counts as 3. Raising
// and lowering the total both use this on the same mappedSize_, which keeps them in balance.
std::uint32_t megabytesOf(std::uint32_t size) { return (size >> 20) + 1; }

}  // namespace

void CPMemoryMappedFile::setMappingRetryCallback(RetryCallback callback) { gRetryCallback = callback; }
void CPMemoryMappedFile::setMappingLimit(std::uint32_t megabytes) { gMappingLimit = megabytes; }
int CPMemoryMappedFile::getOpenMappingCount() { return gOpenMappings; }
std::uint32_t CPMemoryMappedFile::getMappedMegabytes() { return gMappedMegabytes; }

// The counters follow every mapping, also those that end with their object.
CPMemoryMappedFile::~CPMemoryMappedFile() { releaseMapping(true); }

HRESULT CPMemoryMappedFile::open(const char16_t* path, std::uint32_t flags, int) { return openMapped(path, flags, 0); }

HRESULT CPMemoryMappedFile::openMapped(const char16_t* path, std::uint32_t flags, std::uint32_t size) {
    // Refused before anything is closed, so a file already open here stays usable.
    if (flags & kFileWrite) return E_FAIL;
    if (isOpen())
        base::ignoreResult(close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    const bool readWrite = (flags & kFileReadWrite) != 0;
    protection_ = readWrite ? platform::MapProtection::ReadWrite : platform::MapProtection::ReadOnly;
    viewWritable_ = readWrite;

    HRESULT hr = CPDiskFile::open(path, flags, kTextAnsi);
    if (failed(hr)) return hr;
    const std::uint32_t limit = gMappingLimit;
    // Compares what is already mapped, without this file: with a limit of 100 and 100 mapped, one
    // more file still opens. A limit of 0 means none.
    if (limit && gMappedMegabytes > limit) {
        base::ignoreResult(CPDiskFile::close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        return E_FAIL;
    }
    auto tryMapping = [&] {
        std::uint32_t length = size;
        if (length == 0 && failed(getLength(length))) return false;
        // create returns a true value on failure. mappedSize_ is set only on success, and a size
        // of 0 asks for the file's whole length.
        if (mapping_.create(handle(), protection_, length)) return false;
        mappedSize_ = length;
        return true;
    };
    bool mapped = tryMapping();
    const RetryCallback retry = gRetryCallback;
    // Retries run only while no mapping is open anywhere. The callback first gets 0, then its own
    // last answer, and ends the loop by returning 0. Each round reopens the file, and a failed
    // reopen asks the callback again.
    for (int counter = 0; !mapped && retry && gOpenMappings == 0;) {
        counter = retry(counter);
        if (counter == 0) break;
        if (isOpen())
            base::ignoreResult(CPDiskFile::close(),
                               "closing a file that was only read, or whose writes were checked, loses nothing");
        if (failed(CPDiskFile::open(path, flags, kTextAnsi))) continue;
        mapped = tryMapping();
    }
    if (!mapped) {
        if (isOpen())
            base::ignoreResult(CPDiskFile::close(),
                               "closing a file that was only read, or whose writes were checked, loses nothing");
        return E_FAIL;
    }
    ++gOpenMappings;
    gMappedMegabytes += megabytesOf(mappedSize_);
    counted_ = true;
    return S_OK;
}

std::uint8_t* CPMemoryMappedFile::mapView(std::uint32_t size, std::uint32_t offset) {
    if (!mapping_.isOpen() || offset >= mappedSize_) return nullptr;
    if (size == 0) size = mappedSize_;
    // A view must start on a granularity boundary. With a granularity of 65536, offset 70000 and
    // size 100 map 4564 bytes from 65536, and the returned pointer lies 4464 bytes into the view.
    const std::uint64_t start = offset / kAllocationGranularity * kAllocationGranularity;
    std::uint64_t length = std::uint64_t{size} + (offset - start);
    // A range past the end is cut to the mapping without notice, so the caller must keep within
    // the file's size itself.
    if (start + length > mappedSize_) length = mappedSize_ - start;
    // The same range reuses the view; another range unmaps it, which invalidates pointers handed
    // out earlier.
    if (!view_.isMapped() || viewOffset_ != start || viewSize_ != length) {
        view_.unmap();
        if (view_.map(mapping_, start, static_cast<std::size_t>(length), viewWritable_)) return nullptr;
        viewOffset_ = start;
        viewSize_ = static_cast<std::size_t>(length);
    }
    return reinterpret_cast<std::uint8_t*>(view_.data()) + (offset - start);
}

void CPMemoryMappedFile::releaseMapping(bool counted) {
    view_.unmap();
    viewOffset_ = viewSize_ = 0;
    if (mapping_.isOpen()) {
        mapping_.close();
        // mappedSize_ is still needed here and is cleared only afterwards. A second call, as from
        // the destructor after close, finds no mapping and leaves the counters alone.
        if (counted && counted_) {
            --gOpenMappings;
            gMappedMegabytes -= megabytesOf(mappedSize_);
        }
    }
    counted_ = false;
    mappedSize_ = 0;
}

HRESULT CPMemoryMappedFile::close() {
    // View and mapping go before the file handle they were built on.
    releaseMapping(true);
    return CPDiskFile::close();
}

}  // namespace base
