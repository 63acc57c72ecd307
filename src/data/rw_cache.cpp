#include "data/rw_cache.h"

#include "base/error.h"
#include "data/data_errors.h"
#include "data/object_cache.h"
#include "data/user_messages.h"
#include "geometry/point_geometry.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace data {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_FALSE;
using base::S_OK;

namespace {

CPRWCache* g_rwCache = nullptr;
/// Journal copies of the process, numbered from 0.
int g_journalCounter = 0;

constexpr char16_t kNoRightsTitle[] = u"Wendar Plus";
constexpr char16_t kNoRightsMessage[] = u"Brak praw adminstratorskich.\r\n Nie bedzie mozliwosci dodawania nowych POI.";
constexpr std::uint8_t kSignature[4] = {0x52, 0x57, 0x32, 0x31};  // "RW21"
constexpr std::uint32_t kLengthOffset = 7;
/// The largest id region: no id is handed out at or beyond it.
constexpr IDObject_t kLastRegionStart = 0xFFFE0000u;
/// A layer number with this bit asks the user-data cache for its regions.
constexpr int kUserDataLayerBit = 0x10;

constexpr SPObjectIdLayout kLayout = kPcObjectIdLayout;

/// Opens for reading and writing, creating the file when missing; else for
/// reading only, telling the user that nothing can be added.
HRESULT openUserDataFile(base::CPDiskFile& file, const std::u16string& path, bool create) {
    const std::uint32_t always = create ? (base::kFileCreate | base::kFileOpenAlways) : 0;
    HRESULT hr = file.open(path.c_str(), base::kFileReadWrite | always);
    if (base::succeeded(hr)) return hr;
    hr = file.open(path.c_str(), base::kFileReadWrite);
    if (base::succeeded(hr)) return hr;
    hr = file.open(path.c_str(), base::kFileRead | base::kFileShareRead);
    if (base::failed(hr)) return hr;
    showUserMessage(kNoRightsTitle, kNoRightsMessage);
    return hr;
}

HRESULT writeWide(base::CPDiskFile& file, const std::u16string& text) {
    std::uint32_t put = 0;
    const HRESULT hr = file.write(text.data(), static_cast<std::uint32_t>(text.size() * 2), &put);
    if (base::failed(hr)) return hr;
    return put == text.size() * 2 ? S_OK : E_FAIL;
}

std::u16string narrowToWide(const char* text) {
    std::u16string out;
    for (; *text; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- cache

HRESULT initRWCache() {
    if (!g_rwCache) {
        // Every file index of the memory range taken: a cache the manager does not
        // hold would lose the user's objects, so the start is told instead.
        auto made = std::make_unique<CPRWCache>(objectCache()->freeCacheIndex());
        if (const HRESULT hr = objectCache()->addCache(made.get()); base::failed(hr)) return hr;
        g_rwCache = made.release();
    }
    return S_OK;
}

HRESULT getRWCache(CPRWCache** out) {
    *out = g_rwCache;
    return g_rwCache ? S_OK : E_FAIL;
}

CPRWCache::CPRWCache(int fileIndex) : CPRegionListCache(fileIndex) { reset(true); }

CPRWCache::~CPRWCache() {
    if (g_rwCache == this) g_rwCache = nullptr;
}

void CPRWCache::reset(bool full) {
    m_regions.clear();
    appendRegion();
    m_lastId = kLayout.compose(1, 0, m_fileIndex);
    if (full) {
        m_aDeleted.clear();
        m_aDeletedCounts = {};
    }
}

void CPRWCache::appendRegion() {
    m_regions.emplace_back(new CPRWCollection(m_fileIndex, static_cast<int>(m_regions.size()) + 1));
}

IDObject_t CPRWCache::nextId() {
    if (m_lastId == kNullObjectId) return kNullObjectId;
    if (kLayout.slotOf(m_lastId) == kSlotsPerRegion) {
        if (m_lastId >= kLastRegionStart) {
            m_lastId = kNullObjectId;
            return kNullObjectId;
        }
        m_lastId = kLayout.compose(kLayout.regionOf(m_lastId) + 1, 1, m_fileIndex);
        appendRegion();
    } else {
        m_lastId = kLayout.compose(kLayout.regionOf(m_lastId), kLayout.slotOf(m_lastId) + 1, m_fileIndex);
    }
    return m_lastId;
}

CPRWCollection* CPRWCache::getRegion(int region) const {
    if (region < 1 || region > static_cast<int>(m_regions.size())) return nullptr;
    return m_regions[static_cast<std::size_t>(region - 1)].get();
}

HRESULT CPRWCache::getObjectsByLayer(int layer, const base::SPDRect&, CPCollectionArray& result) {
    if (layer & kUserDataLayerBit)
        base::ignoreResult(
            getRegions(result),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
    return S_OK;
}

HRESULT CPRWCache::getObjectsByFeatureCodes(const base::CPArray<std::uint16_t>& codes, CPCollectionArray& result) {
    for (const auto& region : m_regions) {
        for (std::uint32_t i = 0; i < codes.getSize(); ++i) {
            if (region->hasFeatureCode(codes[i])) {
                result.add(CPSmartPtr<CPObjectCollection>(region.get()));
                break;
            }
        }
    }
    return S_OK;
}

HRESULT CPRWCache::registerImplementationClass(const CPObjectImplementationClass* descriptor) {
    if (!descriptor || !descriptor->isKindOf(&CPRWObjectImplementation::CPRWObjectImplementationClass::instance())) {
        return E_FAIL;
    }
    m_classes[static_cast<std::uint16_t>(descriptor->getClassId())] = descriptor;
    return S_OK;
}

HRESULT CPRWCache::getObject(const IDObject_t* id, CPSmartPtr<CPObject>* out) {
    if (fileIndexOf(*id) != m_fileIndex) return E_FAIL;
    const CPRWCollection* region = getRegion(kLayout.regionOf(*id));
    CPObject* object = region ? region->at(kLayout.slotOf(*id)) : nullptr;
    if (!object) return E_FAIL;
    *out = object;
    return S_OK;
}

HRESULT CPRWCache::getObjectRegion(const CPSmartPtr<CPObject>& object, CPSmartPtr<CPObjectCollection>* out) {
    IDObject_t id = 0;
    object->getId(&id);
    if (fileIndexOf(id) != m_fileIndex) return E_FAIL;
    CPRWCollection* region = getRegion(kLayout.regionOf(id));
    if (!region) return E_FAIL;
    *out = region;
    return S_OK;
}

int CPRWCache::getFeatureCodeCount(std::uint16_t code) { return countInRegions(code) - m_aDeletedCounts.count(code); }

HRESULT CPRWCache::createObject(std::uint16_t classId, CPSmartPtr<CPObject>* out, std::uint16_t type,
                                const IDObject_t*) {
    const auto it = m_classes.find(classId);
    if (it == m_classes.end()) return E_FAIL;
    const IDObject_t id = nextId();
    if (id == kNullObjectId) return E_FAIL;
    CPObjectImplementation* created = nullptr;
    if (base::failed(it->second->createInstance(&created)) || !created) return E_FAIL;
    auto* part = dynamic_cast<CPRWObjectImplementation*>(created);
    if (!part) {
        delete created;
        return E_FAIL;
    }
    part->init(id, type);
    return part->getInterface(out);
}

CPRWObjectImplementation* CPRWCache::rwPart(const CPSmartPtr<CPObject>& object) const {
    void* part = nullptr;
    if (!object || base::failed(object->queryInterface(kClassRWObjectImplementation, &part))) return nullptr;
    return static_cast<CPRWObjectImplementation*>(part);
}

HRESULT CPRWCache::checkOwnObject(const CPSmartPtr<CPObject>& object, CPRWObjectImplementation** part) const {
    if (!object) return E_FAIL;
    IDObject_t id = 0;
    object->getId(&id);
    if (fileIndexOf(id) != m_fileIndex) return E_FAIL;
    *part = rwPart(object);
    if (!*part) return E_FAIL;
    const int classId = (*part)->getImplementationClass()->getClassId();
    if (!m_classes.count(static_cast<std::uint16_t>(classId))) return E_FAIL;
    const CPRWCollection* region = getRegion(kLayout.regionOf(id));
    if (!region || kLayout.slotOf(id) < 1) return E_FAIL;
    return S_OK;
}

HRESULT CPRWCache::addObject(const CPSmartPtr<CPObject>& object) {
    CPRWObjectImplementation* part = nullptr;
    if (base::failed(checkOwnObject(object, &part)) || !part) return E_FAIL;
    IDObject_t id = 0;
    object->getId(&id);
    CPRWCollection* region = getRegion(kLayout.regionOf(id));
    if (const HRESULT hr = region->addObject(object); base::failed(hr)) return hr;
    const auto deleted =
        std::find_if(m_aDeleted.begin(), m_aDeleted.end(), [&](const auto& record) { return record.first == id; });
    if (deleted != m_aDeleted.end()) {
        m_aDeletedCounts.change(deleted->second, -1);
        m_aDeleted.erase(deleted);
    }
    setModified();
    part->setAttached(true);
    base::ignoreResult(objectCache()->notifyObjectAdded(object, CPSmartPtr<CPObjectCollection>(region)),
                       "a notice to subscribers, whose handling is their own");
    return S_OK;
}

HRESULT CPRWCache::removeObject(const CPSmartPtr<CPObject>& object) {
    CPRWObjectImplementation* part = nullptr;
    if (base::failed(checkOwnObject(object, &part)) || !part) return E_FAIL;
    IDObject_t id = 0;
    object->getId(&id);
    CPRWCollection* region = getRegion(kLayout.regionOf(id));
    if (region->at(kLayout.slotOf(id)) != object.get()) return E_FAIL;
    const CPSmartPtr<CPObject> keep = object;
    base::ignoreResult(region->removeObject(object),
                       "the object sits in its slot, as tested above, so removing it cannot fail");
    setModified();
    base::ignoreResult(objectCache()->notifyObjectRemoved(object, CPSmartPtr<CPObjectCollection>(region)),
                       "a notice to subscribers, whose handling is their own");
    part->setAttached(false);
    return S_OK;
}

void CPRWCache::setModified() {
    m_bModified = true;
    if (m_nBatchDepth == 0 && m_nStatus == kRWCacheSaveImmediately && !m_bLoading) saveAndJournal();
}

void CPRWCache::endBatch() {
    if (m_nBatchDepth > 0) --m_nBatchDepth;
    if (m_nBatchDepth == 0 && m_nStatus == kRWCacheSaveImmediately && !m_bLoading) {
        saveAndJournal();
        // The next save point saves again.
        m_bModified = true;
    }
}

// A save that fails leaves the cache modified, so that the next save point and the close try again; the journal
// is the second copy of the change and is written either way.
void CPRWCache::saveAndJournal() {
    if (isReadOnly()) return;
    (void)saveWithBackup();
    const platform::SystemTime now = platform::systemTime();
    (void)writeJournal(nextJournalName(now.year, now.month, now.day, now.hour, now.minute, now.second).c_str());
}

void CPRWCache::dropAtShutdown() {
    for (const auto& region : m_regions) {
        for (int slot = 1; slot <= kSlotsPerRegion; ++slot) {
            CPObject* object = region->at(slot);
            if (!object) continue;
            CPRWObjectImplementation* part = rwPart(CPSmartPtr<CPObject>(object));
            if (part && part->isDroppedAtShutdown())
                base::ignoreResult(region->removeSlot(slot),
                                   "teardown: the slot holds an object, as tested above, so removing it cannot fail");
        }
    }
}

HRESULT CPRWCache::shutdown() {
    dropAtShutdown();
    const HRESULT hr = saveWithBackup();
    delete this;
    return hr;
}

HRESULT CPRWCache::close() {
    dropAtShutdown();
    const HRESULT hr = saveWithBackup();
    CPObjectCache* cache = objectCache();
    base::ignoreResult(cache->notifyCacheRemoved(this), "a notice to subscribers, whose handling is their own");
    base::ignoreResult(cache->removeCache(this), "teardown: nothing is left to undo when letting go fails");
    delete this;
    return hr;
}

// ---------------------------------------------------------------- user-data file

HRESULT CPRWCache::saveTo(base::CPFile& file) {
    std::uint8_t header[kUserDataHeaderSize] = {};
    std::memcpy(header, kSignature, 4);
    std::memcpy(header + 4, kUserDataVersion, 3);
    std::uint32_t put = 0;
    HRESULT hr = file.seek(0, base::kSeekBegin);
    if (base::succeeded(hr)) hr = file.write(header, sizeof(header), &put);
    if (base::failed(hr)) return hr;
    if (put < sizeof(header)) return E_FAIL;
    try {
        base::CPArchive archive(&file, 0);
        archive << static_cast<std::uint32_t>(m_aDeleted.size());
        for (const auto& [id, code] : m_aDeleted) archive << static_cast<std::uint32_t>(id) << code;
        const auto& counts = m_aDeletedCounts.entries();
        archive << static_cast<std::uint32_t>(counts.size());
        for (const auto& [code, count] : counts) archive << code << static_cast<std::uint32_t>(count);
        std::uint32_t objects = 0;
        for (const auto& region : m_regions) objects += static_cast<std::uint32_t>(region->getCount());
        archive << objects;
        for (const auto& region : m_regions) {
            for (int slot = 1; slot <= kSlotsPerRegion; ++slot) {
                CPObject* object = region->at(slot);
                if (!object) continue;
                CPRWObjectImplementation* part = rwPart(CPSmartPtr<CPObject>(object));
                if (!part) return kErrForeignObject;
                archive << static_cast<std::uint16_t>(part->getImplementationClass()->getClassId());
                const HRESULT stored = part->serialize(archive);
                if (base::failed(stored)) return stored;
            }
        }
        archive.flush();
    } catch (base::CPException* e) {
        const HRESULT code = e->getCode();
        delete e;
        return code;
    }
    std::uint32_t length = 0;
    hr = file.getPosition(length);
    if (base::succeeded(hr)) hr = file.seek(static_cast<std::int32_t>(kLengthOffset), base::kSeekBegin);
    if (base::succeeded(hr)) hr = file.write(&length, 4, &put);
    if (base::failed(hr) || put != 4) return E_FAIL;
    return file.flush();
}

HRESULT CPRWCache::saveFile() {
    if (isReadOnly()) return base::E_ACCESSDENIED;
    // The new contents go beside the file first; the file is replaced only
    // once they are complete, the previous one becoming the backup.
    const std::u16string fresh = m_strFile + u".new";
    base::CPDiskFile file;
    HRESULT hr = file.open(fresh.c_str(), base::kFileReadWrite | base::kFileCreate);
    if (base::failed(hr)) {
        // Without the right to create files beside it, the file is written in place.
        base::CPDiskFile inPlace;
        hr = openUserDataFile(inPlace, m_strFile, true);
        if (base::failed(hr)) return hr;
        hr = saveTo(inPlace);
        base::ignoreResult(inPlace.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        return hr;
    }
    hr = saveTo(file);
    const HRESULT closed = file.close();
    if (base::succeeded(hr)) hr = closed;
    if (base::failed(hr)) {
        platform::deleteFile(fresh);
        return hr;
    }
    if (platform::fileExists(m_strFile)) {
        const platform::Error moved = platform::moveFile(m_strFile, m_strBackupFile, true);
        if (moved != platform::ERROR_SUCCESS) return base::fromWin32(moved);
    }
    const platform::Error renamed = platform::replaceDurably(fresh, m_strFile);
    return renamed == platform::ERROR_SUCCESS ? S_OK : base::fromWin32(renamed);
}

HRESULT CPRWCache::saveWithBackup() {
    if (!m_bModified) return S_OK;
    const HRESULT hr = saveFile();
    if (base::failed(hr)) return hr;
    m_bModified = false;
    return S_OK;
}

HRESULT CPRWCache::addLoaded(const CPSmartPtr<CPObject>& object) { return addObject(object); }

HRESULT CPRWCache::loadStream(base::CPArchive& archive) {
    try {
        std::uint32_t count = 0;
        archive >> count;
        std::vector<std::pair<IDObject_t, std::uint16_t>> deleted;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t id = 0;
            std::uint16_t code = 0;
            archive >> id >> code;
            deleted.emplace_back(id, code);
        }
        archive >> count;
        CPFeatureCodeCounts deletedCounts;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint16_t code = 0;
            std::uint32_t n = 0;
            archive >> code >> n;
            deletedCounts.entries().emplace_back(code, static_cast<std::int32_t>(n));
        }
        m_aDeleted = std::move(deleted);
        m_aDeletedCounts = std::move(deletedCounts);
        archive >> count;
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint16_t classId = 0;
            archive >> classId;
            // Only the classes registered with the cache are made from the file.
            const auto it = m_classes.find(classId);
            if (it == m_classes.end()) return kErrUserDataDamaged;
            CPObjectImplementation* created = nullptr;
            if (base::failed(it->second->createInstance(&created)) || !created) return kErrUserDataDamaged;
            auto* part = dynamic_cast<CPRWObjectImplementation*>(created);
            if (!part) {
                delete created;
                return kErrUserDataDamaged;
            }
            CPSmartPtr<CPObject> object;
            base::ignoreResult(part->getInterface(&object),
                               "a miss leaves the output empty, which the lines below test");
            if (!object) {
                delete created;
                return kErrUserDataDamaged;
            }
            // From here on the object is owned through its interface part.
            if (base::failed(part->serialize(archive))) return kErrUserDataDamaged;
            const IDObject_t id = nextId();
            if (id == kNullObjectId) return kErrUserDataDamaged;
            part->init(id, part->getTypeValue());
            if (base::failed(addLoaded(object))) return kErrUserDataDamaged;
        }
    } catch (base::CPException* e) {
        delete e;
        return kErrUserDataDamaged;
    }
    return S_OK;
}

HRESULT CPRWCache::loadFile(const std::u16string& path) {
    base::CPDiskFile file;
    HRESULT hr = S_OK;
    if (isReadOnly()) {
        // Read as it is found: a file that is not there holds nothing, and none is made.
        if (!platform::fileExists(path)) return S_FALSE;
        hr = file.open(path.c_str(), base::kFileRead | base::kFileShareRead);
    } else {
        hr = openUserDataFile(file, path, true);
    }
    if (base::failed(hr)) return hr;
    std::uint8_t header[kUserDataHeaderSize] = {};
    std::uint32_t got = 0;
    hr = file.read(header, sizeof(header), &got);
    if (base::failed(hr) || got < sizeof(header)) {
        base::ignoreResult(file.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        return S_FALSE;  // a new, empty file
    }
    if (std::memcmp(header, kSignature, 3) != 0 || std::memcmp(header + 4, kUserDataVersion, 3) != 0) {
        base::ignoreResult(file.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        return kErrUserDataSignature;
    }
    std::uint32_t stored = 0;
    std::memcpy(&stored, header + kLengthOffset, 4);
    std::uint32_t length = 0;
    if (base::failed(file.getLength(length)) || length != stored) {
        base::ignoreResult(file.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        return kErrUserDataDamaged;
    }
    m_bLoading = true;
    base::CPArchive archive(&file, base::kArchiveLoad);
    hr = loadStream(archive);
    m_bLoading = false;
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    return hr;
}

void CPRWCache::keepDamagedFile(const std::u16string& path) {
    if (path.empty() || !platform::fileExists(path)) return;
    for (int n = 0; n < 100; ++n) {
        std::u16string aside = path + u".damaged";
        if (n > 0) aside += narrowToWide(std::to_string(n).c_str());
        if (platform::fileExists(aside)) continue;
        if (platform::moveFile(path, aside, false) == platform::ERROR_SUCCESS) return;
    }
}

// Nothing is moved, copied or written: the backup is read in place of a file that cannot be.
void CPRWCache::openReadOnly() {
    const HRESULT hr = loadFile(m_strFile);
    const bool lost = hr == S_FALSE && platform::fileExists(m_strBackupFile);
    if (base::succeeded(hr) && !lost) return;
    reset(true);
    if (base::failed(loadFile(m_strBackupFile))) reset(true);
}

HRESULT CPRWCache::open(const char16_t* file, const char16_t* backupFile, std::uint32_t status, UserDataAccess access) {
    reset(true);
    m_nStatus = status;
    m_access = access;
    m_strFile = file ? file : u"";
    m_strBackupFile = backupFile ? backupFile : u"";
    if (isReadOnly()) {
        openReadOnly();
        m_bModified = false;
        base::ignoreResult(objectCache()->notifyCacheAdded(this),
                           "a notice to subscribers, whose handling is their own");
        return S_OK;
    }
    HRESULT hr = loadFile(m_strFile);
    // A file that is missing or empty while a backup exists was lost between
    // two steps of a save: the backup holds the user's points.
    const bool lost = hr == S_FALSE && platform::fileExists(m_strBackupFile);
    if (base::failed(hr) || lost) {
        reset(true);
        // A file that exists but cannot be read is kept aside, never
        // overwritten: the points in it may still be recovered by hand.
        if (base::failed(hr)) keepDamagedFile(m_strFile);
        if (platform::copyFile(m_strBackupFile, m_strFile, false) == platform::ERROR_SUCCESS) {
            hr = loadFile(m_strFile);
            if (base::failed(hr)) {
                reset(true);
                keepDamagedFile(m_strFile);
                m_bModified = true;
                // The damaged file is kept aside already; an empty file that cannot be written is found damaged
                // and kept aside again at the next start.
                (void)saveFile();
            }
        }
    }
    m_bModified = false;
    base::ignoreResult(objectCache()->notifyCacheAdded(this), "a notice to subscribers, whose handling is their own");
    return S_OK;
}

HRESULT CPRWCache::importFile(const char16_t* path) {
    const HRESULT hr = loadFile(path ? path : u"");
    setModified();
    return base::failed(hr) ? hr : S_OK;
}

// ---------------------------------------------------------------- journal

std::u16string CPRWCache::nextJournalName(int year, int month, int day, int hour, int minute, int second) {
    const std::size_t slash = m_strFile.rfind(u'\\');
    const std::u16string folder =
        slash == std::u16string::npos || slash == 0 ? std::u16string() : m_strFile.substr(0, slash + 1);
    char name[64];
    std::snprintf(name, sizeof(name), "RW_%.4d%.2d%.2d_%.2d%.2d%.2d_%.3d.txt", year, month, day, hour, minute, second,
                  g_journalCounter++);
    return folder + narrowToWide(name);
}

HRESULT CPRWCache::writeJournal(const char16_t* path) {
    base::CPDiskFile file;
    HRESULT hr = file.open(path, base::kFileWrite | base::kFileCreate);
    if (base::failed(hr)) return hr;
    char line[64];
    std::snprintf(line, sizeof(line), "#RWCache Text File ver %d.%d.%d\r\n", kUserDataVersion[0], kUserDataVersion[1],
                  kUserDataVersion[2]);
    std::u16string text = narrowToWide(line);
    text += u"# region,slot,feature code of deleted objects; class headers; object lines\r\n";
    text += u"@DELETED_BEGIN\r\n";
    for (const auto& [id, code] : m_aDeleted) {
        std::snprintf(line, sizeof(line), "%d,%d,%d\r\n", static_cast<int>(id >> 17),
                      static_cast<int>((id >> 8) & 0x1FF), static_cast<int>(code));
        text += narrowToWide(line);
    }
    text += u"@DELETED_END\r\n@METADATA_BEGIN\r\n";
    hr = writeWide(file, text);
    for (const auto& [classId, descriptor] : m_classes) {
        if (base::failed(hr)) break;
        CPObjectImplementation* created = nullptr;
        if (base::failed(descriptor->createInstance(&created)) || !created) continue;
        auto* part = dynamic_cast<CPRWObjectImplementation*>(created);
        if (part && base::failed(part->writeClassText(file))) hr = E_FAIL;
        // A created instance is owned through its interface part.
        CPSmartPtr<CPObject> owner;
        if (part)
            base::ignoreResult(part->getInterface(&owner),
                               "a miss leaves the output empty, which the lines below test");
        if (!owner) delete created;
    }
    if (base::succeeded(hr)) hr = writeWide(file, u"@METADATA_END\r\n@DATA_BEGIN\r\n");
    for (const auto& region : m_regions) {
        if (base::failed(hr)) break;
        hr = region->writeText(file);
    }
    if (base::succeeded(hr)) hr = writeWide(file, u"@DATA_END\r\n");
    // The text is not all on the card until the file is closed.
    return base::firstFailure(hr, file.close());
}

}  // namespace data
