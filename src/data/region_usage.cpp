#include "data/region_usage.h"

#include "data/data_access_lock.h"
#include "data/kvdf_cache.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace data {

namespace {

constexpr int kPageSize = 32768;
/// Emptied pages kept for the next file that marks a region: the stop list
/// purges before every stop it binds, and a fresh page would be zeroed each time.
constexpr std::size_t kSparePages = 4;

struct SPRegionUsage {
    std::unique_ptr<std::uint8_t[]> pages[kDataFileCount];
    /// Pages with no flag set, ready to be handed out again.
    std::vector<std::unique_ptr<std::uint8_t[]>> spare;
    /// The lowest and highest region of each page that may be marked: a purge scans only between them.
    int firstToScan[kDataFileCount] = {};
    int lastToScan[kDataFileCount] = {};
    int lowest = kDataFileCount - 1;
    int highest = 0;
};

/// Counts the times that flags were cleared, so that a thread can tell that the region it marked last is still
/// marked and need not take the lock to mark it again. Changed only under the region-usage lock, before the clearing.
std::atomic<unsigned> g_clearings{0};
/// The region this thread marked last, and the count of clearings when it did.
thread_local int t_lastMarked = -1;
thread_local unsigned t_lastMarkedAt = 0;

SPRegionUsage& usage() {
    static SPRegionUsage* const map = new SPRegionUsage();
    return *map;
}

/// Releases a region of a file if nobody but its index holds it.
bool tryRelease(int fileIndex, int number) {
    CPKVDFCache* cache = CPKVDFCache::fromFileIndex(fileIndex);
    if (!cache) return true;
    base::CPSmartPtr<CPProxyRegion> region;
    base::ignoreResult(cache->findRegion(number, &region),
                       "a miss leaves the output empty, which the lines below test");
    if (!region) return true;
    if (!region->releaseUnused()) return false;
    CPProxyRegion* raw = region.get();
    region = nullptr;
    // The index slot and this call's reference were the last ones.
    base::CPSmartPtr<CPProxyRegion> held(raw);
    return cache->getRegionIndexObject().releaseIfUnused(number, held.get()) != 0;
}

/// The first marked region at or after n and before end, or end. Most of a page is unmarked: it is skipped a word
/// at a time.
int nextMarked(const std::uint8_t* page, int n, int end) {
    constexpr int kWord = sizeof(std::uint64_t);
    while (n < end && n % kWord != 0 && !page[n]) ++n;
    while (n + kWord <= end && n % kWord == 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, page + n, kWord);
        if (word != 0) break;
        n += kWord;
    }
    while (n < end && !page[n]) ++n;
    return n;
}

/// Takes a page whose flags are all clear off its file, keeping it for reuse while there is room.
void retirePage(SPRegionUsage& map, std::unique_ptr<std::uint8_t[]>& page) {
    if (map.spare.size() < kSparePages) map.spare.push_back(std::move(page));
    page.reset();
}

/// A page with no flag set: a kept one, else a fresh zeroed one.
std::unique_ptr<std::uint8_t[]> takePage(SPRegionUsage& map) {
    if (map.spare.empty()) return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[kPageSize]());
    auto page = std::move(map.spare.back());
    map.spare.pop_back();
    return page;
}

int purgeRange(int first, int last) {
    g_clearings.fetch_add(1, std::memory_order_acq_rel);
    SPRegionUsage& map = usage();
    int released = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int f = first; f <= last; ++f) {
            std::uint8_t* page = map.pages[f].get();
            if (!page) continue;
            // The bounds start again from what stays marked; a region that releasing
            // the others marks meanwhile widens them as any mark does.
            const int begin = map.firstToScan[f], end = map.lastToScan[f] + 1;
            map.firstToScan[f] = kPageSize;
            map.lastToScan[f] = -1;
            for (int n = nextMarked(page, begin, end); n < end; n = nextMarked(page, n + 1, end)) {
                if (tryRelease(f, n)) {
                    page[n] = 0;
                    ++released;
                } else {
                    map.firstToScan[f] = std::min(map.firstToScan[f], n);
                    map.lastToScan[f] = std::max(map.lastToScan[f], n);
                }
            }
            if (map.lastToScan[f] < 0) retirePage(map, map.pages[f]);
        }
    }
    return released;
}

}  // namespace

void registerCachedRegion(int fileIndex, int regionNumber) {
    if (fileIndex < 0 || fileIndex >= kDataFileCount || regionNumber < 0 || regionNumber >= kPageSize) return;
    // Handing out a region's objects marks it again and again; a mark that nothing has cleared since stands.
    const int key = fileIndex * kPageSize + regionNumber;
    if (key == t_lastMarked && t_lastMarkedAt == g_clearings.load(std::memory_order_acquire)) return;
    CPDataLockGuard guard(regionUsageMutex());
    t_lastMarked = key;
    t_lastMarkedAt = g_clearings.load(std::memory_order_relaxed);
    SPRegionUsage& map = usage();
    auto& page = map.pages[fileIndex];
    if (!page) {
        page = takePage(map);
        map.firstToScan[fileIndex] = regionNumber;
        map.lastToScan[fileIndex] = regionNumber;
        if (fileIndex < map.lowest) map.lowest = fileIndex;
        if (fileIndex > map.highest) map.highest = fileIndex;
    }
    map.firstToScan[fileIndex] = std::min(map.firstToScan[fileIndex], regionNumber);
    map.lastToScan[fileIndex] = std::max(map.lastToScan[fileIndex], regionNumber);
    page[regionNumber] = 1;
}

int purgeUnusedRegions() {
    CPDataLockGuard usageGuard(regionUsageMutex());
    CPDataLockGuard accessGuard(dataAccessMutex());
    SPRegionUsage& map = usage();
    return purgeRange(map.lowest, map.highest);
}

int purgeFileRegions(int fileIndex) {
    if (fileIndex < 0 || fileIndex >= kDataFileCount) return 0;
    CPDataLockGuard usageGuard(regionUsageMutex());
    CPDataLockGuard accessGuard(dataAccessMutex());
    return purgeRange(fileIndex, fileIndex);
}

bool releaseRegion(int fileIndex, int regionNumber) {
    if (fileIndex < 0 || fileIndex >= kDataFileCount || regionNumber < 0 || regionNumber >= kPageSize) return true;
    CPDataLockGuard usageGuard(regionUsageMutex());
    CPDataLockGuard accessGuard(dataAccessMutex());
    std::uint8_t* page = usage().pages[fileIndex].get();
    if (!page || !page[regionNumber]) return false;
    if (!tryRelease(fileIndex, regionNumber)) return false;
    g_clearings.fetch_add(1, std::memory_order_acq_rel);
    page[regionNumber] = 0;
    return true;
}

bool hasFileRegions(int fileIndex) {
    if (fileIndex < 0 || fileIndex >= kDataFileCount) return false;
    CPDataLockGuard guard(regionUsageMutex());
    return usage().pages[fileIndex] != nullptr;
}

bool isRegionRegistered(int fileIndex, int regionNumber) {
    if (fileIndex < 0 || fileIndex >= kDataFileCount || regionNumber < 0 || regionNumber >= kPageSize) return false;
    CPDataLockGuard guard(regionUsageMutex());
    const std::uint8_t* page = usage().pages[fileIndex].get();
    return page && page[regionNumber];
}

void clearRegionUsage() {
    CPDataLockGuard guard(regionUsageMutex());
    g_clearings.fetch_add(1, std::memory_order_acq_rel);
    SPRegionUsage& map = usage();
    for (auto& page : map.pages) page.reset();
    map.spare.clear();
    map.lowest = kDataFileCount - 1;
    map.highest = 0;
}

}  // namespace data
