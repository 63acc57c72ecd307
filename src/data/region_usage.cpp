#include "data/region_usage.h"

#include "data/data_access_lock.h"
#include "data/kvdf_cache.h"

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
    int firstToScan[kDataFileCount] = {};
    int lowest = kDataFileCount - 1;
    int highest = 0;
};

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

/// The first marked region at or after n, or kPageSize. Most of a page is unmarked: it is skipped a word at a time.
int nextMarked(const std::uint8_t* page, int n) {
    constexpr int kWord = sizeof(std::uint64_t);
    while (n < kPageSize && n % kWord != 0 && !page[n]) ++n;
    while (n + kWord <= kPageSize && n % kWord == 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, page + n, kWord);
        if (word != 0) break;
        n += kWord;
    }
    while (n < kPageSize && !page[n]) ++n;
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
    SPRegionUsage& map = usage();
    int released = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int f = first; f <= last; ++f) {
            std::uint8_t* page = map.pages[f].get();
            if (!page) continue;
            bool all = true;
            for (int n = nextMarked(page, map.firstToScan[f]); n < kPageSize; n = nextMarked(page, n + 1)) {
                if (tryRelease(f, n)) {
                    page[n] = 0;
                    ++released;
                } else {
                    all = false;
                }
            }
            if (all) retirePage(map, map.pages[f]);
        }
    }
    return released;
}

}  // namespace

void registerCachedRegion(int fileIndex, int regionNumber) {
    if (fileIndex < 0 || fileIndex >= kDataFileCount || regionNumber < 0 || regionNumber >= kPageSize) return;
    CPDataLockGuard guard(regionUsageMutex());
    SPRegionUsage& map = usage();
    auto& page = map.pages[fileIndex];
    if (!page) {
        page = takePage(map);
        if (fileIndex < map.lowest) map.lowest = fileIndex;
        if (fileIndex > map.highest) map.highest = fileIndex;
    }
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
    SPRegionUsage& map = usage();
    for (auto& page : map.pages) page.reset();
    map.spare.clear();
    map.lowest = kDataFileCount - 1;
    map.highest = 0;
}

}  // namespace data
