#pragma once

// The mapped-file list orders every mapped data file and road-graph file by
// last use, the oldest first. Address space is what runs short: nothing is
// released until a new mapping fails, and then the oldest file is let go and
// the mapping tried again. Each kind of file has one mappings list that knows
// how to release a file of its kind.

#include "base/result.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <vector>

namespace data {

using base::HRESULT;

inline constexpr int kMappedDataFile = 0;
inline constexpr int kMappedRoadGraphFile = 1;
inline constexpr int kMappedSearchIndexFile = 2;
inline constexpr int kMappedKindCount = 3;

/// Releases mapped files of one kind on request of the mapped-file list.
class CPMappingsListBase {
public:
    /// Registers itself with the mapped-file list under its kind.
    explicit CPMappingsListBase(int kind);
    virtual ~CPMappingsListBase();
    CPMappingsListBase(const CPMappingsListBase&) = delete;
    CPMappingsListBase& operator=(const CPMappingsListBase&) = delete;

    int getKind() const { return m_kind; }
    /// Unmaps the file; the file then leaves the mapped-file list.
    virtual HRESULT releaseMapping(int fileIndex) = 0;

private:
    int m_kind;
};

/// The data files' mappings list: releases a file through its cache.
class CPKVDFMappingsList : public CPMappingsListBase {
public:
    CPKVDFMappingsList() : CPMappingsListBase(kMappedDataFile) {}
    HRESULT releaseMapping(int fileIndex) override;
};

class CPMappedFileList {
public:
    static CPMappedFileList& instance();

    bool isMapped(int fileIndex, int kind);
    /// True when the entry exists; it becomes the most recently used. Else
    /// false with the eviction candidate, the oldest entry (file index -1
    /// when the list is empty).
    bool touch(int fileIndex, int kind, int* candidateIndex, int* candidateKind);
    /// Appends the entry as the most recently used (once).
    void addMapped(int fileIndex, int kind);
    void removeMapped(int fileIndex, int kind);
    CPMappingsListBase* findMappingsList(int kind);
    /// The number of entries, oldest first order aside.
    int getCount();
    /// The entries from the oldest, as (file index, kind) pairs.
    std::list<std::pair<int, int>> getEntries();

    /// The list registered last for its kind answers for it; when it goes,
    /// the one registered before it answers again.
    void registerMappingsList(CPMappingsListBase* list);
    void unregisterMappingsList(CPMappingsListBase* list);

private:
    struct SPEntry {
        int fileIndex;
        int kind;
    };
    using Entries = std::list<SPEntry>;

    Entries::iterator find(int fileIndex, int kind);

    std::mutex m_lock;
    Entries m_entries;
    /// The entry found last per kind (end when none).
    Entries::iterator m_lastFound[kMappedKindCount];
    /// The registered lists of each kind, the answering one last.
    std::vector<CPMappingsListBase*> m_lists[kMappedKindCount];
    bool m_lastValid[kMappedKindCount] = {};
};

/// Creates the data files' mappings list once; the data-file cache calls it
/// before its first mapping.
void ensureKVDFMappingsList();

}  // namespace data
