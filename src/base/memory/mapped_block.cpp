/*
 * Ties each mapping to its base address through a registry, so that a caller needs only the
 * pointer to free a block or ask about it. A block's record owns its system objects: allocation
 * fills a record and registers it last, and freeing takes the record out and lets its destructor
 * do the rest. Swap file blocks work the same way but hold a file as well. The element arrays are
 * plain heap memory and appear in no registry, and the reserved regions stand in a list of their
 * own.
 */
#include "base/memory/mapped_block.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/os/file.h"
#include "platform/os/mapping.h"
#include "platform/os/path.h"

namespace base {
namespace {

constexpr std::size_t kAllocationGranularity = 65536;

// Members are destroyed in reverse order, so the view goes before the mapping it was made from.
struct SPMappedBlock {
    std::uint32_t size = 0;
    platform::FileMapping mapping;
    platform::MappedView view;
};

struct SPSwapFileBlock {
    std::uint32_t size = 0;
    platform::FileMapping mapping;
    platform::MappedView view;
    std::u16string fileName;
    platform::File file;
};

/// Records by base address; the map exists only while it holds entries.
template <class Record>
class CPBlockRegistry {
public:
    void insert(void* base, std::unique_ptr<Record> record) {
        if (!map_) map_ = std::make_unique<std::unordered_map<const void*, std::unique_ptr<Record>>>();
        (*map_)[base] = std::move(record);
    }
    std::unique_ptr<Record> remove(const void* base) {
        if (!map_) return nullptr;
        const auto it = map_->find(base);
        if (it == map_->end()) return nullptr;
        // Moved out before the erase, so that the registry is already up to date when the caller
        // lets the record, and the mapping with it, go.
        std::unique_ptr<Record> record = std::move(it->second);
        map_->erase(it);
        if (map_->empty()) map_.reset();
        return record;
    }
    bool contains(const void* base) const { return map_ && map_->count(base) != 0; }
    template <class F>
    bool any(F&& test) const {
        if (!map_) return false;
        return std::any_of(map_->begin(), map_->end(), [&](const auto& entry) { return test(*entry.second); });
    }

private:
    std::unique_ptr<std::unordered_map<const void*, std::unique_ptr<Record>>> map_;
};

CPBlockRegistry<SPMappedBlock>& mappedBlocks() {
    static CPBlockRegistry<SPMappedBlock> registry;
    return registry;
}

CPBlockRegistry<SPSwapFileBlock>& swapFileBlocks() {
    static CPBlockRegistry<SPSwapFileBlock> registry;
    return registry;
}

// A null pointer means that no folder was set; swapFileName then falls back to the root.
std::unique_ptr<std::u16string>& swapFolder() {
    static std::unique_ptr<std::u16string> folder;
    return folder;
}

std::u16string swapFileName() {
    std::u16string name = swapFolder() ? *swapFolder() : std::u16string(u"\\");
    // Adds a separator only where one is missing: a folder "tmp" gives "tmp\swp1.tmp", and "tmp/"
    // gives "tmp/swp1.tmp".
    if (name.empty() || (name.back() != u'\\' && name.back() != u'/')) name += u'\\';
    // The system's temporary naming with the fixed unique number 1: every swap block of a folder shares the name.
    return name + u"swp1.tmp";
}

struct SPReservedBlock {
    platform::FileMapping mapping;
    platform::MappedView region;
};

std::list<SPReservedBlock>& reservedBlocks() {
    static std::list<SPReservedBlock> blocks;
    return blocks;
}

void* allocElements(std::int64_t count, std::int64_t unit) {
    // The division tests for overflow without causing it: with a unit of 8, a count above
    // INT64_MAX / 8 is refused before count * unit is formed. unit must be positive.
    if (count <= 0 || count > INT64_MAX / unit) return nullptr;
    return std::malloc(static_cast<size_t>(count * unit));
}

// Always moves to a new block. When that cannot be had, or count is 0 or less, the result is null
// and the old block is untouched and still the caller's.
void* reallocElements(std::int64_t count, void* block, std::int64_t keep, std::int64_t unit) {
    void* grown = allocElements(count, unit);
    if (!grown) return nullptr;
    // keep is cut to the new count, so shrinking to 10 elements with keep 100 copies 10. The old
    // block must really hold the elements copied, since its size is not known here.
    if (block && keep > 0) std::memcpy(grown, block, static_cast<size_t>(std::min(keep, count) * unit));
    std::free(block);
    return grown;
}

}  // namespace

void* allocMappedBlock(std::uint32_t size) {
    if (size == 0) return nullptr;
    // The record owns each thing as it is made, so every early return below undoes the earlier
    // steps by itself.
    auto record = std::make_unique<SPMappedBlock>();
    record->size = size;
    if (record->mapping.createAnonymous(size) != platform::ERROR_SUCCESS) return nullptr;
    if (record->view.map(record->mapping, 0, size, true) != platform::ERROR_SUCCESS) return nullptr;
    void* base = record->view.data();
    mappedBlocks().insert(base, std::move(record));
    return base;
}

int freeMappedBlock(void* base) {
    if (!base) return 1;
    return mappedBlocks().remove(base) ? 1 : 0;  // the record's view and mapping go with it
}

int isMappedBlock(const void* base) { return base && mappedBlocks().contains(base) ? 1 : 0; }

void setSwapFileDirectory(const char16_t* folder) {
    // The folder is copied, so the caller's string may go. Blocks already made keep their own file
    // name; only later ones use the new folder.
    swapFolder() = folder ? std::make_unique<std::u16string>(folder) : nullptr;
}

void freeSwapFileDirectory() { swapFolder().reset(); }

void* allocSwapFileBlock(std::uint32_t size) {
    if (size == 0) return nullptr;
    auto record = std::make_unique<SPSwapFileBlock>();
    record->size = size;
    record->fileName = swapFileName();
    // The file is opened unshared: while a block holds it, it cannot be opened again.
    if (swapFileBlocks().any(
            [&](const SPSwapFileBlock& other) { return platform::equalsNoCase(other.fileName, record->fileName); }))
        return nullptr;
    // The file may remain from an earlier block, so it is opened whether or not it exists. Nothing
    // here clears it: do not count on a new block reading as zeros.
    if (record->file.open(record->fileName, platform::FileAccess::ReadWrite, platform::FileDisposition::OpenAlways) !=
        platform::ERROR_SUCCESS)
        return nullptr;
    if (record->mapping.create(record->file, platform::MapProtection::ReadWrite, size) != platform::ERROR_SUCCESS)
        return nullptr;
    if (record->view.map(record->mapping, 0, size, true) != platform::ERROR_SUCCESS) return nullptr;
    void* base = record->view.data();
    swapFileBlocks().insert(base, std::move(record));
    return base;
}

int freeSwapFileBlock(void* base) {
    if (!base) return 1;
    // Destroying the record closes the file too, which frees the name for the next block in that
    // folder.
    return swapFileBlocks().remove(base) ? 1 : 0;
}

int isSwapFileBlock(const void* base) { return base && swapFileBlocks().contains(base) ? 1 : 0; }

void* allocBytes(std::int64_t size) { return size <= 0 ? nullptr : std::malloc(static_cast<size_t>(size)); }
// For blocks of the malloc-based functions here only; a mapped block must go back through
// freeMappedBlock or freeSwapFileBlock.
void freeBytes(void* block) { std::free(block); }
void* allocQWordArray(std::int64_t count) { return allocElements(count, 8); }
void* allocDWordArray(std::int64_t count) { return allocElements(count, 4); }
void freeElementArray(void* block) { std::free(block); }
void* reallocQWordArray(std::int64_t count, void* block, std::int64_t keep) {
    return reallocElements(count, block, keep, 8);
}
void* reallocDWordArray(std::int64_t count, void* block, std::int64_t keep) {
    return reallocElements(count, block, keep, 4);
}

void* allocZeroedQWordArray(std::int64_t count) {
    // Tested before the cast, which would turn a negative count into a huge unsigned one.
    if (count <= 0 || count > INT64_MAX / 8) return nullptr;
    return std::calloc(static_cast<size_t>(count), 8);
}

// Reports no result: on failure the list stays as it was, which a caller can see from
// reservedBlockCount.
void reserveBlock() {
    SPReservedBlock block;
    // An anonymous mapping takes address space; its pages are only made when touched.
    if (block.mapping.createAnonymous(kAllocationGranularity) != platform::ERROR_SUCCESS) return;
    if (block.region.map(block.mapping, 0, kAllocationGranularity, false) != platform::ERROR_SUCCESS) return;
    reservedBlocks().push_back(std::move(block));
}

void releaseReservedBlocks() { reservedBlocks().clear(); }
int reservedBlockCount() { return static_cast<int>(reservedBlocks().size()); }

}  // namespace base
