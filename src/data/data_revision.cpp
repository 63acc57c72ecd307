/*
 * Keeps one atomic count for the process; the release half of the increment makes earlier changes
 * visible to a reader that loads the new value.
 */
#include "data/data_revision.h"

#include <atomic>

namespace data {

namespace {

std::atomic<std::uint64_t>& revision() {
    static std::atomic<std::uint64_t> count{1};
    return count;
}

}  // namespace

std::uint64_t getDataRevision() { return revision().load(std::memory_order_acquire); }

void noteDataChanged() { revision().fetch_add(1, std::memory_order_acq_rel); }

}  // namespace data
