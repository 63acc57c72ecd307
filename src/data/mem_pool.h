#pragma once

// Pools of memory blocks kept under keys that the caller chooses, so that a
// block made once (typically the decompressed form of a compressed part of a
// map file, keyed by the address of its source) is found again instead of
// being made twice. The heap pool takes its blocks from the heap; the virtual
// pool from page-file-backed mappings, so that large decompressed data does
// not fill the heap.

#include "base/containers/hash_map.h"

#include <cstdint>
#include <vector>

namespace data {

/// One block: in-use flag, address, size in bytes.
struct SPMemBlock {
    int inUse = 0;
    void* address = nullptr;
    int size = 0;
};

class CPMemPool {
public:
    CPMemPool() = default;
    virtual ~CPMemPool() = default;
    CPMemPool(const CPMemPool&) = delete;
    CPMemPool& operator=(const CPMemPool&) = delete;

    /// The block recorded under the key, or null.
    virtual void* get(std::uint32_t key) = 0;
    /// A new block of size bytes recorded under the key; null when none can be had.
    virtual void* alloc(std::uint32_t key, int size) = 0;
    /// Releases the key's block: 1, or 0 when the key holds none.
    virtual int free(std::uint32_t key) = 0;
    virtual SPMemBlock* newBlock(int size) = 0;
    virtual int deleteBlock(SPMemBlock* block) = 0;
};

class CPMemPoolHeap : public CPMemPool {
public:
    CPMemPoolHeap();
    ~CPMemPoolHeap() override;

    void* get(std::uint32_t key) override;
    void* alloc(std::uint32_t key, int size) override;
    int free(std::uint32_t key) override;
    SPMemBlock* newBlock(int size) override;
    int deleteBlock(SPMemBlock* block) override;

protected:
    /// Releases every block; derived pools call it from their destructors,
    /// while their own `deleteBlock` is still theirs.
    void releaseAll();

private:
    base::CPHashMap<std::uint32_t, SPMemBlock*> m_blocks;
    std::vector<SPMemBlock*> m_replaced;
};

class CPMemPoolVirt : public CPMemPoolHeap {
public:
    ~CPMemPoolVirt() override;
    SPMemBlock* newBlock(int size) override;
    int deleteBlock(SPMemBlock* block) override;
};

/// The process-wide virtual pool, created on first use.
CPMemPoolVirt* getMemPoolVirt();
/// Deletes the process-wide pool; nothing when it does not exist.
void releaseMemPoolVirt();

}  // namespace data
