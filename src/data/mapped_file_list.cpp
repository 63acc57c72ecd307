/*
 * Keeps one process-wide list of mapped files in order of use and, per kind, the objects that can
 * release such files. A caller touches a file before using it; when the file is absent, touch
 * names the oldest entry, whose kind leads through findMappingsList to the object that can release
 * it. The public methods take m_lock for their whole body, and find relies on that.
 */
#include "data/mapped_file_list.h"

#include "data/kvdf_cache.h"

#include <algorithm>

namespace data {

using base::E_FAIL;
using base::S_OK;

CPMappingsListBase::CPMappingsListBase(int kind) : m_kind(kind) {
    CPMappedFileList::instance().registerMappingsList(this);
}

CPMappingsListBase::~CPMappingsListBase() { CPMappedFileList::instance().unregisterMappingsList(this); }

HRESULT CPKVDFMappingsList::releaseMapping(int fileIndex) {
    CPKVDFCache* cache = CPKVDFCache::fromFileIndex(fileIndex);
    if (!cache) {
        // No cache stands behind this index, so the entry is taken out here; left in, it would
        // stay the oldest and be offered as candidate again.
        CPMappedFileList::instance().removeMapped(fileIndex, kMappedDataFile);
        return E_FAIL;
    }
    return cache->release();
}

void ensureKVDFMappingsList() {
    // The static makes later calls do nothing; the constructor has registered the list by then.
    static CPKVDFMappingsList* const list = new CPKVDFMappingsList();
    (void)list;
}

CPMappedFileList& CPMappedFileList::instance() {
    // The list is not deleted at exit, so mappings lists destroyed late can still unregister.
    static CPMappedFileList* const list = new CPMappedFileList();
    return *list;
}

// The caller must hold m_lock: the mutex is not recursive, and the lookup caches are written here.
CPMappedFileList::Entries::iterator CPMappedFileList::find(int fileIndex, int kind) {
    if (kind < 0 || kind >= kMappedKindCount) return m_entries.end();
    // Repeated lookups of one file skip the walk. m_lastValid is tested first because the stored
    // iterator means nothing without it.
    if (m_lastValid[kind] && m_lastFound[kind]->fileIndex == fileIndex) return m_lastFound[kind];
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->fileIndex == fileIndex && it->kind == kind) {
            m_lastFound[kind] = it;
            m_lastValid[kind] = true;
            return it;
        }
    }
    return m_entries.end();
}

bool CPMappedFileList::isMapped(int fileIndex, int kind) {
    std::lock_guard guard(m_lock);
    return find(fileIndex, kind) != m_entries.end();
}

bool CPMappedFileList::touch(int fileIndex, int kind, int* candidateIndex, int* candidateKind) {
    std::lock_guard guard(m_lock);
    const auto it = find(fileIndex, kind);
    if (it != m_entries.end()) {
        // Splicing keeps the iterator (and the lookup caches) valid.
        m_entries.splice(m_entries.end(), m_entries, it);
        return true;
    }
    // The candidate is the oldest entry of any kind, so its kind can differ from the one asked
    // for.
    if (candidateIndex) *candidateIndex = m_entries.empty() ? -1 : m_entries.front().fileIndex;
    if (candidateKind) *candidateKind = m_entries.empty() ? 0 : m_entries.front().kind;
    return false;
}

void CPMappedFileList::addMapped(int fileIndex, int kind) {
    std::lock_guard guard(m_lock);
    if (find(fileIndex, kind) != m_entries.end()) return;
    m_entries.push_back({fileIndex, kind});
}

void CPMappedFileList::removeMapped(int fileIndex, int kind) {
    std::lock_guard guard(m_lock);
    const auto it = find(fileIndex, kind);
    if (it == m_entries.end()) return;
    // Erasing invalidates iterators to this entry, so a cached one must be dropped first or find
    // would read a dead node.
    for (int k = 0; k < kMappedKindCount; ++k)
        if (m_lastValid[k] && m_lastFound[k] == it) m_lastValid[k] = false;
    m_entries.erase(it);
}

CPMappingsListBase* CPMappedFileList::findMappingsList(int kind) {
    std::lock_guard guard(m_lock);
    return kind >= 0 && kind < kMappedKindCount && !m_lists[kind].empty() ? m_lists[kind].back() : nullptr;
}

int CPMappedFileList::getCount() {
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_entries.size());
}

std::list<std::pair<int, int>> CPMappedFileList::getEntries() {
    std::lock_guard guard(m_lock);
    std::list<std::pair<int, int>> out;
    for (const SPEntry& e : m_entries) out.emplace_back(e.fileIndex, e.kind);
    return out;
}

void CPMappedFileList::registerMappingsList(CPMappingsListBase* list) {
    std::lock_guard guard(m_lock);
    const int kind = list->getKind();
    if (kind >= 0 && kind < kMappedKindCount) m_lists[kind].push_back(list);
}

void CPMappedFileList::unregisterMappingsList(CPMappingsListBase* list) {
    std::lock_guard guard(m_lock);
    const int kind = list->getKind();
    if (kind < 0 || kind >= kMappedKindCount) return;
    auto& lists = m_lists[kind];
    // Removal goes by pointer, so lists of one kind can unregister in any order.
    lists.erase(std::remove(lists.begin(), lists.end(), list), lists.end());
}

}  // namespace data
