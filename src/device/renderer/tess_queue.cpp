#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <utility>

#include "base/memory/block_memory.h"
#include "device/renderer/tess_internal.h"

// The sweep's event queue: the initial vertices in an array sorted once (minimum last), and a binary heap for the
// vertices created during the sweep; the minimum is the smaller of the two heads, the heap winning ties. The four
// arrays behind the queue are process-wide buffers that keep their memory from one polygon to the next.

namespace device {
namespace {

/// A growable array that never shrinks; wanted remembers the largest size ever asked for.
template <class T>
struct QueueBuffer {
    T* storage = nullptr;
    size_t allocated = 0;
    size_t wanted = 0;

    explicit QueueBuffer(size_t initial) {
        if (initial > 0) reserve(initial);
    }
    ~QueueBuffer() { base::freeBlockMemory(storage); }

    T* reserve(size_t n) {
        if (n > wanted) wanted = n;
        if (allocated >= wanted && storage != nullptr) return storage;
        // T is the element type: a pointer for the key array, where the size of a pointer is what is meant.
        T* grown =
            static_cast<T*>(base::allocateBlockMemory(wanted * sizeof(T)));  // NOLINT(bugprone-sizeof-expression)
        if (grown == nullptr) return nullptr;
        if (storage != nullptr) std::copy_n(storage, allocated, grown);
        base::freeBlockMemory(storage);
        storage = grown;
        allocated = wanted;
        return storage;
    }
    void release() {
        base::freeBlockMemory(storage);
        storage = nullptr;
        allocated = 0;
    }
};

// A key's sweep coordinates, taken when it is inserted, while its record is at hand: the sort then reads them
// from here in order, instead of walking every record of a large mesh once more.
struct SweepKey {
    CPFixed s, t;
};

// A key's s with its sign bit flipped, so that unsigned order is its order, and complemented, so that rising
// numbers are falling keys; its t beside it for keys of equal s.
struct RadixEntry {
    uint32_t s;
    int32_t t;
    SPTessVertex** slot;
};

struct QueueBuffers {
    QueueBuffer<SPTessVertex*> keys{1024};
    QueueBuffer<SweepKey> keyCoords{1024};
    QueueBuffer<SPTessVertex**> order{1024};
    QueueBuffer<SPTessVertex*> sorted{0};
    QueueBuffer<int32_t> position{0};
    // The radix sort's entries and their copy: kept, so that a large polygon does not take fresh pages from the
    // system for them every time.
    QueueBuffer<RadixEntry> radixRoom{0};
    QueueBuffer<int32_t> nodes{0};
    QueueBuffer<PriorityQHandleRecord> handles{0};
};

QueueBuffers& buffers() {
    static QueueBuffers instance;
    return instance;
}

// ---- The heap -------------------------------------------------------------------------------------------------

SPTessVertex* heapKey(const PriorityQ* h, int32_t handle) { return h->handles[handle].key; }

void siftDown(PriorityQ* h, int32_t current) {
    const int32_t moving = h->nodes[current];
    for (;;) {
        int32_t child = current << 1;
        if (child < h->size && sweepLeq(heapKey(h, h->nodes[child + 1]), heapKey(h, h->nodes[child]))) ++child;
        if (child > h->size || sweepLeq(heapKey(h, moving), heapKey(h, h->nodes[child]))) {
            h->nodes[current] = moving;
            h->handles[moving].position = current;
            return;
        }
        h->nodes[current] = h->nodes[child];
        h->handles[h->nodes[current]].position = current;
        current = child;
    }
}

void siftUp(PriorityQ* h, int32_t current) {
    const int32_t moving = h->nodes[current];
    for (;;) {
        const int32_t parent = current >> 1;
        if (parent == 0 || sweepLeq(heapKey(h, h->nodes[parent]), heapKey(h, moving))) {
            h->nodes[current] = moving;
            h->handles[moving].position = current;
            return;
        }
        h->nodes[current] = h->nodes[parent];
        h->handles[h->nodes[current]].position = current;
        current = parent;
    }
}

PriorityQ* heapNew() {
    auto* h = poolNew<PriorityQ>(tessPools().priorityQ);
    if (h == nullptr) return nullptr;
    h->size = 0;
    h->max = 128;
    h->nodes = buffers().nodes.reserve(129);
    h->handles = buffers().handles.reserve(129);
    if (h->nodes == nullptr || h->handles == nullptr) {
        tessPools().priorityQ.release(h);
        return nullptr;
    }
    h->freeList = 0;
    h->initialized = false;
    h->nodes[1] = 1;
    h->handles[1].key = nullptr;  // the minimum of an empty heap
    return h;
}

void heapInit(PriorityQ* h) {
    for (int32_t i = h->size; i >= 1; --i) siftDown(h, i);
    h->initialized = true;
}

int32_t heapInsert(PriorityQ* h, SPTessVertex* v) {
    const int32_t current = h->size + 1;
    if (current * 2 > h->max) {
        int32_t* nodes = buffers().nodes.reserve(static_cast<size_t>(h->max) * 2 + 1);
        if (nodes == nullptr) return kQueueInvalidHandle;
        h->nodes = nodes;
        PriorityQHandleRecord* handles = buffers().handles.reserve(static_cast<size_t>(h->max) * 2 + 1);
        if (handles == nullptr) return kQueueInvalidHandle;
        h->handles = handles;
        h->max *= 2;
    }
    h->size = current;
    int32_t handle;
    if (h->freeList == 0) {
        handle = current;
    } else {
        handle = h->freeList;
        h->freeList = h->handles[handle].position;
    }
    h->nodes[current] = handle;
    h->handles[handle] = {v, current};
    if (h->initialized) siftUp(h, current);
    return handle;
}

SPTessVertex* heapMinimum(const PriorityQ* h) { return heapKey(h, h->nodes[1]); }

SPTessVertex* heapExtractMin(PriorityQ* h) {
    const int32_t minHandle = h->nodes[1];
    SPTessVertex* minimum = heapKey(h, minHandle);
    if (h->size > 0) {
        h->nodes[1] = h->nodes[h->size];
        h->handles[h->nodes[1]].position = 1;
        h->handles[minHandle] = {nullptr, h->freeList};
        h->freeList = minHandle;
        if (--h->size > 0) siftDown(h, 1);
    }
    return minimum;
}

void heapRemove(PriorityQ* h, int32_t handle) {
    const int32_t current = h->handles[handle].position;
    h->nodes[current] = h->nodes[h->size];
    h->handles[h->nodes[current]].position = current;
    if (current <= --h->size) {
        if (current <= 1 || sweepLeq(heapKey(h, h->nodes[current >> 1]), heapKey(h, h->nodes[current]))) {
            siftDown(h, current);
        } else {
            siftUp(h, current);
        }
    }
    h->handles[handle] = {nullptr, h->freeList};
    h->freeList = handle;
}

// ---- The sorted half ------------------------------------------------------------------------------------------

// Sorts the entries so that the keys decrease (the minimum last): a randomised quicksort with a fixed seed, small
// ranges finished by insertion sort. leq is the sweep order of two entries' keys. The exchanges depend on nothing
// but the comparisons, so any two forms of the entries with the same keys end in the same permutation.
template <class Entry, class Leq>
bool sortDescending(Entry* order, int32_t count, Leq leq) {
    auto greater = [&](const Entry& a, const Entry& b) { return !leq(a, b); };
    auto less = [&](const Entry& a, const Entry& b) { return !leq(b, a); };
    struct Range {
        int32_t p, r;
    };
    Range stack[50];
    int top = 0;
    uint32_t seed = 2016473283u;
    int32_t p = 0, r = count - 1;
    for (;;) {
        while (r > p + 10) {
            seed = seed * 1539415821u + 1u;
            const int32_t pick = p + static_cast<int32_t>(seed % static_cast<uint32_t>(r - p + 1));
            std::swap(order[pick], order[p]);
            const Entry pivot = order[p];
            int32_t i = p - 1, j = r + 1;
            do {
                do ++i;
                while (greater(order[i], pivot));
                do --j;
                while (less(order[j], pivot));
                std::swap(order[i], order[j]);
            } while (i < j);
            std::swap(order[i], order[j]);  // undo the last exchange
            if (top == 50) return false;
            if (i - p < r - j) {
                stack[top++] = {j + 1, r};
                r = i - 1;
            } else {
                stack[top++] = {p, i - 1};
                p = j + 1;
            }
        }
        for (int32_t i = p + 1; i <= r; ++i) {
            const Entry x = order[i];
            int32_t j = i;
            for (; j > p && less(order[j - 1], x); --j) order[j] = order[j - 1];
            order[j] = x;
        }
        if (top == 0) return true;
        --top;
        p = stack[top].p;
        r = stack[top].r;
    }
}

// A key's sweep coordinates beside its slot, so that the comparisons read them in order instead of following two
// pointers to a vertex anywhere in memory.
struct SortEntry {
    CPFixed s, t;
    SPTessVertex** slot;
};

// Below this many keys the quicksort's comparisons, all in the cache, cost less than the counting passes.
constexpr int32_t kRadixSortMinimum = 4096;

// Sorts the slots so that the keys decrease, in time that grows with their number alone: counting passes of 11
// bits over s, skipping the digits that all keys share, then each run of equal s by t. False, with the order
// untouched, when two keys are equal or there is no memory: which of two equal keys comes first is the
// quicksort's to say, as it always has been, since the sweep meets coincident vertices in that order.
bool radixSortDescending(SPTessVertex*** order, const SweepKey* coords, int32_t count) {
    constexpr int kBits = 11, kDigits = 3, kRadix = 1 << kBits;
    RadixEntry* room = buffers().radixRoom.reserve(2 * static_cast<size_t>(count));
    std::unique_ptr<std::array<int32_t, kRadix>[]> counts(new (std::nothrow) std::array<int32_t, kRadix>[kDigits]());
    if (room == nullptr || counts == nullptr) return false;
    RadixEntry* keys = room;
    RadixEntry* scratch = keys + count;
    auto digit = [](uint32_t key, int d) { return static_cast<int>((key >> (kBits * d)) & (kRadix - 1)); };
    for (int32_t i = 0; i < count; ++i) {
        keys[i] = {~(static_cast<uint32_t>(coords[i].s.word) ^ 0x80000000u), coords[i].t.word, order[i]};
        for (int d = 0; d < kDigits; ++d) ++counts[d][digit(keys[i].s, d)];
    }
    for (int d = 0; d < kDigits; ++d) {
        std::array<int32_t, kRadix>& start = counts[d];
        if (start[digit(keys[0].s, d)] == count) continue;  // every key has this digit
        int32_t sum = 0;
        for (int32_t& c : start) {
            const int32_t here = c;
            c = sum;
            sum += here;
        }
        for (int32_t i = 0; i < count; ++i) scratch[start[digit(keys[i].s, d)]++] = keys[i];
        std::swap(keys, scratch);
    }
    for (int32_t first = 0; first < count;) {
        int32_t end = first + 1;
        while (end < count && keys[end].s == keys[first].s) ++end;
        if (end - first > 1) {
            std::sort(keys + first, keys + end, [](const RadixEntry& a, const RadixEntry& b) { return a.t > b.t; });
            for (int32_t i = first + 1; i < end; ++i)
                if (keys[i].t == keys[i - 1].t) return false;
        }
        first = end;
    }
    for (int32_t i = 0; i < count; ++i) order[i] = keys[i].slot;
    return true;
}

// coords[i] holds the sweep coordinates of the key that order[i] points to on entry.
bool sortOrder(SPTessVertex*** order, const SweepKey* coords, int32_t count) {
    if (count >= kRadixSortMinimum && radixSortDescending(order, coords, count)) return true;
    std::unique_ptr<SortEntry[]> entries(count > 0 ? new (std::nothrow) SortEntry[static_cast<size_t>(count)]
                                                   : nullptr);
    if (entries == nullptr) {
        return sortDescending(order, count,
                              [](SPTessVertex** const& a, SPTessVertex** const& b) { return sweepLeq(*a, *b); });
    }
    for (int32_t i = 0; i < count; ++i) entries[i] = {coords[i].s, coords[i].t, order[i]};
    const bool sorted = sortDescending(entries.get(), count, [](const SortEntry& a, const SortEntry& b) {
        return a.s < b.s || (a.s == b.s && a.t <= b.t);
    });
    for (int32_t i = 0; i < count; ++i) order[i] = entries[i].slot;
    return sorted;
}

void trimDeleted(PriorityQSort* q) {
    while (q->size > 0 && q->sorted[q->size - 1] == nullptr) --q->size;
}

// The sweep takes the sorted keys one after another from the end, and reads each one's record and the edge that
// leaves it: both are asked for a few events ahead, so that on a mesh larger than the caches they are there when
// the event comes. Fetching ahead changes nothing but when the memory is read.
constexpr int32_t kRecordAhead = 16;
constexpr int32_t kEdgeAhead = 8;

void fetchAhead(const PriorityQSort* q) {
    if (q->size > kRecordAhead) __builtin_prefetch(q->sorted[q->size - 1 - kRecordAhead]);
    if (q->size > kEdgeAhead) {
        const SPTessVertex* soon = q->sorted[q->size - 1 - kEdgeAhead];
        if (soon != nullptr) __builtin_prefetch(soon->edge);
    }
}

}  // namespace

PriorityQSort* queueNew() {
    auto* q = poolNew<PriorityQSort>(tessPools().priorityQSort);
    if (q == nullptr) return nullptr;
    q->heap = heapNew();
    if (q->heap == nullptr) {
        tessPools().priorityQSort.release(q);
        return nullptr;
    }
    q->keys = buffers().keys.reserve(128);
    if (q->keys == nullptr || buffers().keyCoords.reserve(128) == nullptr) {
        tessPools().priorityQ.release(q->heap);
        tessPools().priorityQSort.release(q);
        return nullptr;
    }
    q->sorted = nullptr;
    q->position = nullptr;
    q->size = 0;
    q->max = 128;
    q->initialized = false;
    return q;
}

void queueDelete(PriorityQSort* q) {
    tessPools().priorityQ.release(q->heap);
    tessPools().priorityQSort.release(q);
}

int32_t queueInsert(PriorityQSort* q, SPTessVertex* v) {
    if (q->initialized) return heapInsert(q->heap, v);
    const int32_t index = q->size;
    if (index + 1 >= q->max) {
        SPTessVertex** keys = buffers().keys.reserve(static_cast<size_t>(q->max) * 2);
        if (keys == nullptr || buffers().keyCoords.reserve(static_cast<size_t>(q->max) * 2) == nullptr) {
            return kQueueInvalidHandle;
        }
        q->keys = keys;
        q->max *= 2;
    }
    q->size = index + 1;
    q->keys[index] = v;
    buffers().keyCoords.storage[index] = {v->s, v->t};
    return -(index + 1);
}

bool queueInit(PriorityQSort* q) {
    SPTessVertex*** order = buffers().order.reserve(static_cast<size_t>(q->size) + 1);
    q->sorted = buffers().sorted.reserve(static_cast<size_t>(q->size) + 1);
    q->position = buffers().position.reserve(static_cast<size_t>(q->size) + 1);
    if (order == nullptr || q->sorted == nullptr || q->position == nullptr) return false;
    for (int32_t i = 0; i < q->size; ++i) order[i] = &q->keys[i];
    if (!sortOrder(order, buffers().keyCoords.storage, q->size)) return false;
    for (int32_t i = 0; i < q->size; ++i) {
        q->sorted[i] = *order[i];
        q->position[order[i] - q->keys] = i;
    }
    q->max = q->size;
    q->initialized = true;
    heapInit(q->heap);
    return true;
}

SPTessVertex* queueExtractMin(PriorityQSort* q) {
    if (q->size == 0) return heapExtractMin(q->heap);
    SPTessVertex* sortMin = q->sorted[q->size - 1];
    if (q->heap->size != 0 && sweepLeq(heapMinimum(q->heap), sortMin)) return heapExtractMin(q->heap);
    --q->size;
    trimDeleted(q);
    fetchAhead(q);
    return sortMin;
}

SPTessVertex* queueMinimum(PriorityQSort* q) {
    if (q->size == 0) return heapMinimum(q->heap);
    SPTessVertex* sortMin = q->sorted[q->size - 1];
    if (q->heap->size != 0 && sweepLeq(heapMinimum(q->heap), sortMin)) return heapMinimum(q->heap);
    return sortMin;
}

bool queueIsEmpty(const PriorityQSort* q) { return q->size == 0 && q->heap->size == 0; }

void queueRemove(PriorityQSort* q, int32_t handle) {
    if (handle > 0) {
        heapRemove(q->heap, handle);
        return;
    }
    q->sorted[q->position[-(handle + 1)]] = nullptr;
    trimDeleted(q);
}

int32_t queueBufferCapacity() { return static_cast<int32_t>(buffers().keys.allocated); }

void releaseQueueBuffers() {
    buffers().keys.release();
    buffers().keyCoords.release();
    buffers().order.release();
    buffers().sorted.release();
    buffers().position.release();
    buffers().radixRoom.release();
}

}  // namespace device
