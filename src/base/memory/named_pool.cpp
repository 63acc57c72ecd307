/*
 * Hands out elements of one size from buffers that double in size, and keeps released elements in
 * a free list threaded through their own first bytes. allocate tries that list, then the rest of
 * the current buffer, then addBuffer. releaseAll forgets the elements but keeps the buffers, while
 * reset gives the buffers back too. Pools enter a fixed registry when constructed, through which
 * the static functions reset, measure and report them together.
 */
#include "base/memory/named_pool.h"

#include <cstdio>
#include <cstring>

#include "base/memory/block_memory.h"

namespace base {
namespace {

struct Registry {
    CPNamedPool* pools[CPNamedPool::kMaxRegistered] = {};
    int count = 0;
    void (*releaseHook)() = nullptr;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Buffers from this size on are taken one large page longer than they are and carved from the first large-page
// boundary inside, and their pages are offered to the system's large pages: a pool that grows this far holds a
// mesh of hundreds of thousands of records, whose walks follow links all over its buffers and would otherwise
// miss the address cache on most steps. The page more is address space only; it is never touched.
constexpr size_t kLargePage = size_t{2} << 20;

bool onLargePages(size_t bufferSize) { return bufferSize >= kLargePage; }

// Skips to the next 2 MB boundary: an address at 3 MB moves 1 MB on to 4 MB, and one already on a
// boundary stays. The skip is below 2 MB, so the extra page taken by addBuffer always covers it.
char* carvedPart(char* buffer, size_t bufferSize) {
    if (!onLargePages(bufferSize)) return buffer;
    const auto address = reinterpret_cast<uintptr_t>(buffer);
    return buffer + (kLargePage - address % kLargePage) % kLargePage;
}

// A free element must hold the link to the next one, hence the minimum of one pointer. With 8-byte
// pointers, 1 becomes 8, 20 becomes 24 and 24 stays.
size_t roundedElementSize(size_t size) {
    constexpr size_t kAlign = sizeof(void*);
    if (size < kAlign) size = kAlign;
    return (size + kAlign - 1) / kAlign * kAlign;
}

}  // namespace

CPNamedPool::CPNamedPool(size_t elementSize, uint32_t initialCount, const char* name)
    : m_elementSize(roundedElementSize(elementSize)),
      m_nextBufferSize(m_elementSize * (initialCount == 0 ? 1 : initialCount)),
      m_initialBufferSize(m_nextBufferSize),
      m_name(name) {
    Registry& r = registry();
    // A pool beyond kMaxRegistered still works, but resetAll, totalMemory and report do not reach
    // it.
    if (r.count < kMaxRegistered) r.pools[r.count++] = this;
}

CPNamedPool::~CPNamedPool() {
    // Leaves the registry first, so that resetAll cannot reach a pool whose buffers are gone.
    unregister();
    while (m_bufferCount > 0) {
        --m_bufferCount;
        freeBlockMemory(m_buffers[m_bufferCount]);
        m_buffers[m_bufferCount] = nullptr;
    }
}

bool CPNamedPool::addBuffer() {
    if (m_currentIndex + 1 < m_bufferCount) {
        // A buffer held from before `releaseAll`: carved again before a new one is taken.
        ++m_currentIndex;
        m_currentBuffer = carvedPart(m_buffers[m_currentIndex], m_bufferSizes[m_currentIndex]);
        m_bytesLeft = m_bufferSizes[m_currentIndex];
        return true;
    }
    if (m_bufferCount == kMaxBuffers) return false;
    const size_t taken = m_nextBufferSize + (onLargePages(m_nextBufferSize) ? kLargePage : 0);
    char* buffer = static_cast<char*>(allocateBlockMemory(taken));
    if (buffer == nullptr) return false;
    m_bufferSizes[m_bufferCount] = m_nextBufferSize;
    m_currentIndex = m_bufferCount;
    // The address as allocated is kept, not the carved one, because freeBlockMemory needs the
    // former.
    m_buffers[m_bufferCount++] = buffer;
    m_currentBuffer = carvedPart(buffer, m_nextBufferSize);
    if (onLargePages(m_nextBufferSize)) adviseLargePages(m_currentBuffer, m_nextBufferSize);
    m_bytesLeft = m_nextBufferSize;
    // Doubled only after success, so a failed call can be repeated with the same size.
    // bufferMemory relies on this doubling.
    m_nextBufferSize *= 2;
    return true;
}

void* CPNamedPool::allocate() {
    void* element;
    if (m_freeList != nullptr) {
        element = m_freeList;
        // The first bytes of a free element hold the next free one; they are copied out before the
        // caller overwrites them.
        std::memcpy(&m_freeList, element, sizeof(void*));
    } else {
        // Buffer sizes are multiples of the element size, so the count meets 0 exactly. With
        // 24-byte elements a 2400-byte buffer gives offset 2376 first and 0 last.
        if (m_bytesLeft == 0 && !addBuffer()) return nullptr;
        m_bytesLeft -= m_elementSize;
        element = m_currentBuffer + m_bytesLeft;  // carved from the end of the buffer toward its start
    }
    if (++m_elementsInUse > m_peak) m_peak = m_elementsInUse;
    return element;
}

// The element must be a live one of this pool: it is not checked, and its first bytes are
// overwritten by the link.
void CPNamedPool::release(void* element) {
    std::memcpy(element, &m_freeList, sizeof(void*));
    m_freeList = element;
    --m_elementsInUse;
}

// Makes every element of the pool invalid at once without visiting them; the next addBuffer starts
// again at the first held buffer. The peak is kept.
void CPNamedPool::releaseAll() {
    m_freeList = nullptr;
    m_currentIndex = -1;
    m_currentBuffer = nullptr;
    m_bytesLeft = 0;
    m_elementsInUse = 0;
}

void CPNamedPool::reset() {
    while (m_bufferCount > 0) {
        --m_bufferCount;
        freeBlockMemory(m_buffers[m_bufferCount]);
        m_buffers[m_bufferCount] = nullptr;
    }
    m_currentBuffer = nullptr;
    m_currentIndex = -1;
    m_freeList = nullptr;
    m_bytesLeft = 0;
    // Starts the next round with one buffer as large as the last one was: after buffers of 1000,
    // 2000 and 4000 bytes the next size goes from 8000 to 4000. Further resets without use halve
    // it down to the initial size.
    if (m_nextBufferSize > m_initialBufferSize) m_nextBufferSize /= 2;
}

void CPNamedPool::unregister() {
    Registry& r = registry();
    for (int i = 0; i < r.count; ++i) {
        if (r.pools[i] != this) continue;
        // Closes the gap, so that the pools stay in order of registration and the first count
        // slots are the used ones.
        for (int j = i + 1; j < r.count; ++j) r.pools[j - 1] = r.pools[j];
        r.pools[--r.count] = nullptr;
        return;
    }
}

// Works back from the next size: with 8000 next and three buffers the sum is 4000 + 2000 + 1000 =
// 7000. The extra page of large buffers is not counted.
size_t CPNamedPool::bufferMemory() const {
    size_t total = 0;
    size_t size = m_nextBufferSize;
    for (int i = 0; i < m_bufferCount; ++i) {
        size /= 2;
        total += size;
    }
    return total;
}

// Invalidates the elements of every registered pool, so none may be in use any more.
void CPNamedPool::resetAll() {
    Registry& r = registry();
    for (int i = 0; i < r.count; ++i) r.pools[i]->reset();
}

void CPNamedPool::freeAllPools() {
    resetAll();
    if (registry().releaseHook != nullptr) registry().releaseHook();
}

void CPNamedPool::setReleaseHook(void (*hook)()) { registry().releaseHook = hook; }

size_t CPNamedPool::totalMemory() {
    const Registry& r = registry();
    size_t total = 0;
    for (int i = 0; i < r.count; ++i) total += r.pools[i]->bufferMemory();
    return total;
}

int CPNamedPool::registeredCount() { return registry().count; }

// The text lives in one static array, so the next call overwrites it.
const char* CPNamedPool::report() {
    static char text[4096];
    size_t used = 0;
    auto append = [&](const char* format, auto... values) {
        if (used >= sizeof text) return;
        const int n = std::snprintf(text + used, sizeof text - used, format, values...);
        // snprintf returns the length it wanted, not what it wrote: 60 characters with 20 bytes
        // left set used to 4096, and later calls add nothing. The text keeps its final zero.
        if (n > 0) used += static_cast<size_t>(n) < sizeof text - used ? static_cast<size_t>(n) : sizeof text - used;
    };
    append("%s", "\r\n blocks |nextSize| AlocBuf|  AlocMem | Buffers|  Size  |  usedMem | Name \r\n");
    const Registry& r = registry();
    for (int i = 0; i < r.count; ++i) {
        const CPNamedPool& p = *r.pools[i];
        const int memory = static_cast<int>(p.bufferMemory());
        const int size = static_cast<int>(p.m_elementSize);
        append(" %6.d |", p.m_bufferCount);
        append(" %6.d |", static_cast<int>(p.m_nextBufferSize));
        append(" %6.d |", memory / size);
        append(" %8.d |", memory);
        // This column and usedMem show the peak number of elements, not those in use now. The
        // empty precision in the formats prints a 0 as blanks.
        append(" %6.d |", static_cast<int>(p.m_peak));
        append(" %6.d |", size);
        append(" %8.d |", static_cast<int>(p.m_peak) * size);
        append(" %s\r\n", p.m_name);
    }
    append("Memeory Alloc = %d\r\n", static_cast<int>(totalMemory()));
    return text;
}

}  // namespace base
