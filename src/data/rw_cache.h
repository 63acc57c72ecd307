#pragma once

// The user-data cache: the objects that the user creates and changes on top
// of the read-only map data (user points, avoided places). They are fetched,
// listed, added and removed through the same cache interface as map objects,
// kept in memory in regions of 511 slots and stored in one user-data file.
// Every save keeps the previous file as the backup; with immediate saving on
// every change is saved at once and followed by a time-stamped text copy.
//
// User-data file: "RW21", the version bytes 2, 2, 2, the 32-bit file length
// (written last, so that a save cut short is recognised), then an archive
// stream: the deleted-object records, the deleted counts per feature code, the
// object count and every object as its class id and its own fields.
//
// Used from the main thread only; takes no lock.

#include "base/io/archive.h"
#include "base/io/disk_file.h"
#include "data/object_implementation.h"
#include "data/region_list_cache.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace data {

/// The `RWCacheStatus` value that switches immediate saving on.
inline constexpr std::uint32_t kRWCacheSaveImmediately = 0x2E7B96C4u;
/// Feature codes with this bit also count under the code without it.
inline constexpr std::uint16_t kSharedFeatureCodeBit = 0x8000;
inline constexpr std::size_t kUserDataHeaderSize = 11;
inline constexpr std::uint8_t kUserDataVersion[3] = {2, 2, 2};

/// The base of every object class kept in the user-data cache.
class CPRWObjectImplementation : public CPObjectImplementation, public base::CPSerializableObject {
public:
    DATA_IMPLEMENTATION_CLASS(CPRWObjectImplementationClass, kClassRWObjectImplementation);

    const CPObjectImplementationClass* getImplementationClass() override;
    /// The object's line of the journal text; the base writes nothing.
    [[nodiscard]] virtual HRESULT writeText(base::CPDiskFile& file);
    /// The class's header line of the journal text; the base writes nothing.
    [[nodiscard]] virtual HRESULT writeClassText(base::CPDiskFile& file);
    virtual std::uint16_t getTypeValue() { return m_nType; }
    virtual IDObject_t getId() { return m_id; }
    /// Objects that answer true are dropped before the final save.
    virtual bool isDroppedAtShutdown() { return false; }

    std::uint16_t getClassId() const override { return kClassRWObjectImplementation; }
    /// The id (32 bits), then the type value (16 bits).
    HRESULT serialize(base::CPArchive& archive) override;

    /// Tells the subscribers and the cache that the object's data changed.
    void notifyModified();
    /// Moves the region's counts from the old code to the new one.
    void notifyFeatureCodeChanged(std::uint16_t oldCode, std::uint16_t newCode);

    void init(IDObject_t id, std::uint16_t type) {
        m_id = id;
        m_nType = type;
    }
    bool isAttached() const { return m_bAttached; }
    void setAttached(bool attached) { m_bAttached = attached; }

protected:
    bool m_bAttached = false;
    IDObject_t m_id = kNullObjectId;
    std::uint16_t m_nType = 0;
};

/// Feature codes and how many objects carry each.
class CPFeatureCodeCounts {
public:
    /// Raises (delta 1) or lowers (delta -1) a code's count, and that of the
    /// code without its shared bit; codes leave at 0.
    void change(std::uint16_t code, int delta);
    int count(std::uint16_t code) const;
    bool has(std::uint16_t code) const { return count(code) > 0; }
    bool empty() const { return m_counts.empty(); }
    const std::vector<std::pair<std::uint16_t, std::int32_t>>& entries() const { return m_counts; }
    std::vector<std::pair<std::uint16_t, std::int32_t>>& entries() { return m_counts; }

private:
    void changeOne(std::uint16_t code, int delta);
    std::vector<std::pair<std::uint16_t, std::int32_t>> m_counts;
};

/// One region of the user-data cache; positions are slot numbers.
class CPRWCollection : public CPObjectCollection {
public:
    CPRWCollection(int fileIndex, int region);

    int getFirstPosition() override;
    HRESULT getNextOfFeatureCode(SPCollectionPos* iterator, base::CPSmartPtr<CPObject>* out) override;
    HRESULT getNext(int* position, base::CPSmartPtr<CPObject>* out) override;
    HRESULT removeAt(int* position) override;
    using CPObjectCollection::findFirstOfFeatureCode;
    HRESULT findFirstOfFeatureCode(SPCollectionPos* iterator, std::uint16_t featureCode) override;
    int getFirstFeatureCodePosition() override;
    std::uint16_t getNextFeatureCode(int* position) override;
    HRESULT getExtent(CPRECT* out, bool* valid) override;
    int getRegionKey() override { return makeRegionKey(getFileIndex(), m_region); }

    int getCount() const { return m_count; }
    int getRegion() const { return m_region; }
    HRESULT removeObject(const base::CPSmartPtr<CPObject>& object);
    bool hasFeatureCode(std::uint16_t code) const { return m_codes.has(code); }
    int getFeatureCodeCount(std::uint16_t code) const { return m_codes.count(code); }
    HRESULT addObject(const base::CPSmartPtr<CPObject>& object);
    /// The journal lines of the region's objects, in slot order.
    [[nodiscard]] HRESULT writeText(base::CPDiskFile& file);
    /// The object in a slot (1 to 511), or null.
    CPObject* at(int slot) const;
    /// Empties a slot without telling anybody.
    HRESULT removeSlot(int slot);
    void moveFeatureCode(std::uint16_t oldCode, std::uint16_t newCode);

private:
    /// The next occupied slot from slot on, 0 when none.
    int occupiedFrom(int slot) const;
    static bool matches(std::uint16_t objectCode, std::uint16_t wanted);

    int m_region;
    std::vector<base::CPSmartPtr<CPObject>> m_slots;
    CPFeatureCodeCounts m_codes;
    int m_count = 0;
};

/// How the user-data file is used: a program keeps the user's points in it; a tool that only reads the map opens
/// it as it finds it and never writes it, nor creates it where it is missing.
enum class UserDataAccess { readWrite, readOnly };

class CPRWCache : public CPRegionListCache<CPRWCollection> {
public:
    explicit CPRWCache(int fileIndex);
    ~CPRWCache() override;

    HRESULT getObjectsByLayer(int layer, const base::SPDRect& rect, CPCollectionArray& result) override;
    HRESULT getObjectsByFeatureCodes(const base::CPArray<std::uint16_t>& codes, CPCollectionArray& result) override;
    HRESULT registerImplementationClass(const CPObjectImplementationClass* descriptor) override;
    HRESULT getObject(const IDObject_t* id, base::CPSmartPtr<CPObject>* out) override;
    HRESULT getObjectRegion(const base::CPSmartPtr<CPObject>& object,
                            base::CPSmartPtr<CPObjectCollection>* out) override;
    int getFeatureCodeCount(std::uint16_t code) override;
    HRESULT createObject(std::uint16_t classId, base::CPSmartPtr<CPObject>* out, std::uint16_t type,
                         const IDObject_t* id) override;
    HRESULT addObject(const base::CPSmartPtr<CPObject>& object) override;
    HRESULT removeObject(const base::CPSmartPtr<CPObject>& object) override;
    /// Drops what asks to be dropped, saves when modified and deletes the singleton.
    HRESULT shutdown() override;
    int getPriority() override { return kPriorityUserData; }

    /// Resets the cache, keeps the names and the status, loads the file (the
    /// backup standing in when it cannot be read) and tells the subscribers.
    /// Read-only, a missing file holds nothing, an unreadable one is read from
    /// its backup in place, and every later save fails with E_ACCESSDENIED.
    [[nodiscard]] HRESULT open(const char16_t* file, const char16_t* backupFile, std::uint32_t status,
                               UserDataAccess access = UserDataAccess::readWrite);
    /// As `shutdown`, and also unregisters the cache from the manager.
    HRESULT close();
    /// Loads the objects of another user-data file into the cache.
    [[nodiscard]] HRESULT importFile(const char16_t* path);

    void setModified();
    void beginBatch() { ++m_nBatchDepth; }
    void endBatch();
    bool isModified() const { return m_bModified; }
    bool isReadOnly() const { return m_access == UserDataAccess::readOnly; }

    /// Saves the cache into the user-data file, the previous one kept as backup.
    [[nodiscard]] HRESULT saveWithBackup();
    /// Moves an unreadable user-data file to "<path>.damaged" (or .damaged1, ...), so nothing writes over it.
    void keepDamagedFile(const std::u16string& path);
    /// Writes the journal text copy under the given name.
    [[nodiscard]] HRESULT writeJournal(const char16_t* path);
    /// The name of the next journal copy for the time given.
    std::u16string nextJournalName(int year, int month, int day, int hour, int minute, int second);
    /// The stream of the user-data file as it would be saved now.
    [[nodiscard]] HRESULT saveTo(base::CPFile& file);

    CPRWCollection* getRegion(int region) const;
    int getRegionCount() const { return static_cast<int>(m_regions.size()); }
    IDObject_t getLastId() const { return m_lastId; }

private:
    void reset(bool full);
    IDObject_t nextId();
    void appendRegion();
    CPRWObjectImplementation* rwPart(const base::CPSmartPtr<CPObject>& object) const;
    HRESULT checkOwnObject(const base::CPSmartPtr<CPObject>& object, CPRWObjectImplementation** part) const;
    HRESULT addLoaded(const base::CPSmartPtr<CPObject>& object);
    [[nodiscard]] HRESULT saveFile();
    [[nodiscard]] HRESULT loadFile(const std::u16string& path);
    void openReadOnly();
    [[nodiscard]] HRESULT loadStream(base::CPArchive& archive);
    void saveAndJournal();
    void dropAtShutdown();

    std::u16string m_strFile;
    std::u16string m_strBackupFile;
    std::uint32_t m_nStatus = 0;
    UserDataAccess m_access = UserDataAccess::readWrite;
    IDObject_t m_lastId = kNullObjectId;
    bool m_bModified = false;
    int m_nBatchDepth = 0;
    /// Set while a file is read, so that adding its objects saves nothing.
    bool m_bLoading = false;
    std::vector<std::pair<IDObject_t, std::uint16_t>> m_aDeleted;
    CPFeatureCodeCounts m_aDeletedCounts;
    std::map<std::uint16_t, const CPObjectImplementationClass*> m_classes;
};

/// Creates the singleton at the first free in-memory file index and registers it.
HRESULT initRWCache();
/// The singleton; E_FAIL when it was not created.
HRESULT getRWCache(CPRWCache** out);

}  // namespace data
