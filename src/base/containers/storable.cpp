/*
 * Writes an object graph depth first: an object's own bytes go out with placeholder reference
 * fields, then each queued target is written at the current position and its field patched with
 * the distance to it. Every serialize call has its own queue, so a target's references are
 * committed before the next sibling's. Errors stop the walk and travel back as HRESULTs.
 */
#include "base/containers/storable.h"

#include "platform/os/text.h"

#include <atomic>
#include <cstdio>

namespace base {

namespace {

void toStderr(const char16_t* text, const char16_t* title) {
    std::fprintf(stderr, "%s: %s\n", platform::toUtf8(title).c_str(), platform::toUtf8(text).c_str());
}

std::atomic<LogicErrorReporter> logicErrorReporter{&toStderr};

// The distance d fits a field of this width: 1 to 255 for one byte, 1 to
// 65535 for two, anything for four.
bool distanceFits(std::uint32_t width, std::int64_t d) {
    switch (width) {
    case 1:
        return d >= 1 && d <= 0xFF;
    case 2:
        return d >= 1 && d <= 0xFFFF;
    default:
        return true;
    }
}

HRESULT writeField(CPFile& file, std::uint32_t width, std::uint32_t value) {
    return file.writeExact(&value, width);  // little-endian: the low bytes first
}

}  // namespace

// A null reporter restores stderr, so the stored pointer is always callable.
void setLogicErrorReporter(LogicErrorReporter reporter) { logicErrorReporter = reporter ? reporter : &toStderr; }

void reportLogicError(const char16_t* text, const char16_t* title) { logicErrorReporter.load()(text, title); }

HRESULT CPStorableObjectW::serialize(CPFile& file) {
    CPCommitQueue queue;
    HRESULT hr = preSerialize();
    if (succeeded(hr)) hr = internalSerialize(file, queue);
    if (succeeded(hr)) hr = commitSerialize(file, queue);
    // Runs after a failure too, and its return value is the final result.
    return postSerialize(hr);
}

void CPCommitQueue::queue(CPStorableObjectW* object, std::uint32_t position, std::uint32_t priority,
                          std::uint32_t width) {
    const CPQueueItem item{object, position, priority, width};
    for (CPPosition pos = getTailPosition(); pos;) {
        // getPrev moves pos on, so the node just examined is kept for insertAfter. With 10, 70
        // queued, a new 20 passes 70 and lands after 10.
        const CPPosition at = pos;
        if (getPrev(pos).priority <= priority) {
            insertAfter(at, item);
            return;
        }
    }
    addHead(item);
}

HRESULT commitSerialize(CPFile& file, CPCommitQueue& queue) {
    constexpr const char16_t* kTitle = u"CPStorableObjectW::commitSerialize";
    for (CPPosition pos = queue.getHeadPosition(); pos;) {
        const CPQueueItem item = queue.getNext(pos);
        if (item.width != 1 && item.width != 2 && item.width != 4) {
            reportLogicError(u"Nieprawidłowe dane!", kTitle);
            return E_FAIL;
        }
        std::uint32_t here = 0;
        HRESULT hr = file.getPosition(here);
        if (failed(hr)) return hr;
        // A field at 100 with the target at 355 gives 255, which fits one byte; a target at 356
        // does not.
        const std::int64_t distance = static_cast<std::int64_t>(here) - item.position;
        if (!distanceFits(item.width, distance)) {
            reportLogicError(u"Offset jest zbyt długi!\r\nTrzeba zmienić podejście", kTitle);
            return E_FAIL;
        }
        if (failed(hr = file.seek(static_cast<std::int32_t>(item.position), kSeekBegin))) return hr;
        // Narrow fields can use 0 as null because distanceFits refuses 0 for them.
        const std::uint32_t nullValue = item.width == 4 ? kNullReference : 0;
        const std::uint32_t value = item.object ? static_cast<std::uint32_t>(distance) : nullValue;
        if (failed(hr = writeField(file, item.width, value))) return hr;
        // The target must start exactly where the distance was measured to, so return there before
        // serializing it.
        if (failed(hr = file.seek(static_cast<std::int32_t>(here), kSeekBegin))) return hr;
        if (item.object && failed(hr = item.object->serialize(file))) return hr;
    }
    return S_OK;
}

}  // namespace base
