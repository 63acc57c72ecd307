/*
 * Draws in-memory object ids from one atomic counter, so concurrent callers get distinct serials
 * until it wraps.
 */
#include "base/containers/ids.h"

#include <atomic>

namespace base {

namespace {
std::atomic<std::uint32_t> memObjectSerial{0};
}

SPMemObjectId newMemObjectId() {
    return SPMemObjectId(memObjectSerial.fetch_add(1, std::memory_order_relaxed) + 1, kMemObjectSource);
}

}  // namespace base
