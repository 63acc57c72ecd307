#pragma once

// The cache of one memory-mapped map data file. The data-set manager
// registers one per attached file under a file index 0..239; from then on
// every object whose id carries that index is fetched, searched and
// described here. The file is never read into memory: it is mapped, verified
// once (version and CRC-32) and objects are answered by pointers into the
// mapping. The mapped-file list may unmap the file at any time; the next
// access maps it again and moves every held pointer when the view moved.
//
// Header (411 bytes): 14..15 format version, 16..19 CRC-32 over bytes
// 20..410 and the first N bytes of the offset block (N = its first field),
// 20..22 version, 30..45 random bytes, 46..61 the masked file identifier,
// 74..75 code page, 76 character set, 78 file kind, 87..102 the extent, 103
// the country count and from 104 the country ids, 407 the self-relative
// offset of the offset block. The offset block holds self-relative offsets of
// the config, string table, region index, layer index, source index, road
// graph parcels and the manifest.

#include "base/codec/byte_view.h"
#include "base/codec/compress.h"
#include "base/codec/sdc.h"
#include "base/io/memory_mapped_file.h"
#include "base/text/cp_string.h"
#include "data/cache.h"
#include "data/kvdf_layout.h"
#include "data/layer_index.h"
#include "data/proxy_region.h"
#include "data/short_name_index.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace data {

class CPKVDFObjectImplementation;

inline constexpr int kDataFileCount = 240;
inline constexpr std::size_t kKvdfHeaderSize = 411;
inline constexpr std::size_t kParameterRecordSize = 67;
inline constexpr int kKvdfCachePriority = 40;

class CPKVDFCache : public CPCache {
public:
    explicit CPKVDFCache(int fileIndex);
    ~CPKVDFCache() override;

    // The cache interface.
    HRESULT getObjectsByLayer(int layer, const base::SPDRect& rect, CPCollectionArray& result) override;
    HRESULT getObjectsByFeatureCodes(const base::CPArray<std::uint16_t>& codes, CPCollectionArray& result) override;
    HRESULT getObjectsByFeatureCode(std::uint16_t code, CPCollectionArray& result) override;
    HRESULT getObjectsInRectCounted(const base::SPDRect& rect, CPCollectionArray& result, FeatureCodeFilter filter,
                                    int* count) override;
    HRESULT getObjectsInRectFiltered(const base::SPDRect& rect, CPCollectionArray& result,
                                     FeatureCodeFilter filter) override;
    HRESULT getObjectsInRect(const base::SPDRect& rect, CPCollectionArray& result) override;
    HRESULT getRegions(CPCollectionArray& result) override;
    HRESULT getExtent(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT registerImplementationClass(const CPObjectImplementationClass* descriptor) override;
    HRESULT getObject(const IDObject_t* id, base::CPSmartPtr<CPObject>* out) override;
    HRESULT getObjectByReference(SPObjectReference reference) override;
    HRESULT getObjectRegion(const base::CPSmartPtr<CPObject>& object,
                            base::CPSmartPtr<CPObjectCollection>* out) override;
    int hasFeatureCode(std::uint16_t code) override;
    int getFeatureCodeCount(std::uint16_t code) override;
    HRESULT createObject(std::uint16_t classId, base::CPSmartPtr<CPObject>* out, std::uint16_t parameter,
                         const IDObject_t* id) override;
    HRESULT addObject(const base::CPSmartPtr<CPObject>& object) override;
    HRESULT removeObject(const base::CPSmartPtr<CPObject>& object) override;
    HRESULT shutdown() override { return base::S_OK; }
    int notUsedForRequest() override { return 0; }
    int getPriority() override { return kKvdfCachePriority; }
    HRESULT getMetresPerUnit(double* out) override;
    base::CPCoordConverter* getCoordConverter() override;
    base::CPSmartPtr<base::CPSpatialReferenceSystem> getSpatialReferenceSystem() override;
    HRESULT extensionRequest(std::uint32_t, std::uint32_t) override { return 1; }
    int reload() override;
    int remap(base::CPString* report) override;
    int unmap(base::CPString* report) override;
    int map(base::CPString* report) override;
    int getFileKind() override { return m_fileKind; }

    // The file.
    HRESULT setPath(const char16_t* path);
    const std::u16string& getPath() const { return m_path; }
    [[nodiscard]] HRESULT open();
    HRESULT close(int keep);
    bool isOpen() const { return m_pLastBase != nullptr; }
    bool isMapped() const { return m_pHeader != nullptr; }
    [[nodiscard]] HRESULT openAndIndex();
    /// Unmaps and leaves the mapped-file list (the mapped-file list's release).
    HRESULT release();
    HRESULT mapOrOpen();
    /// Reads the data file's regions into memory ahead of use, as its preload
    /// list (`preloadListPathOf`) asks: negative when the list cannot be read,
    /// is damaged, leaves this data file out or names a file that is not there,
    /// or when the data file cannot be mapped.
    HRESULT preload();
    /// Makes sure the file is mapped and indexed, under the data-access lock.
    HRESULT ensureMapped();
    /// The same without the lock.
    HRESULT ensureMappedUnlocked();
    /// The whole mapping while mapped, else empty.
    base::ByteView getMapping() const { return base::ByteView(m_pHeader, m_pHeader ? m_mappedSize : 0); }
    /// The bytes from a record on, inside the mapping or a region's private
    /// copy; empty when the address lies in neither.
    base::ByteView viewOfRecord(IDObject_t id, const std::uint8_t* record);
    const SPKvdfLayout& getLayout() const { return *m_layout; }

    // Parts of the mapped file (valid while mapped).
    const std::uint8_t* getStringTable() const;
    const std::uint8_t* getRegionIndex() const;
    const std::uint8_t* getRoadGraphData() const;
    const std::uint8_t* getSourceIndex() const;
    /// The region record of a number: its offset in the mapping; nothing
    /// for a missing region or one stored in another volume.
    std::optional<std::size_t> locateRegionRecord(int number) const;
    /// A decompressor of a kind (1 zlib, 2 LZO), kept while the kind stays.
    base::CPCompress* getDecoder(int kind);

    // Regions.
    HRESULT getRegion(int number, base::CPSmartPtr<CPProxyRegion>* out);
    HRESULT getRegionMapped(int number, base::CPSmartPtr<CPProxyRegion>* out);
    HRESULT findRegion(int number, base::CPSmartPtr<CPProxyRegion>* out);
    base::CPSmartPtr<CPProxyRegion> getRegionPtr(int number);
    CPProxyRegionIndex& getRegionIndexObject() { return m_regions; }
    int getHighestRegionNumber() const { return m_regions.getHighestNumber(); }

    // The feature-code table: a 16-bit count, then {code, class id, object count}.
    int getFeatureCodeTableCount() const;
    /// Code and class id of table entry i; false outside the table.
    bool getFeatureCodeEntry(int index, std::uint16_t* code, std::uint16_t* classId) const;
    const std::vector<std::uint8_t>& getFeatureCodeTable() const { return m_featureCodes; }

    // Facts of the file.
    void getFileIdentifier(std::uint8_t out[16]) const;
    const char16_t* getFilePath() const;
    base::CPString getProperty(const char* key) const;
    const std::uint8_t* getParameterRecord() const { return m_parameters; }
    int getCodePage() const { return m_properties.codePage; }
    int getCountryFromPath(base::CPArray<base::CPString>* names) const;
    int getCountryIds(std::uint32_t* buffer) const;
    HRESULT getCountryNames(base::CPArray<base::CPString>& names) const;
    CPShortNameIndex& getShortNameIndex() { return m_shortNames; }
    HRESULT unregister();

    // Classes and objects.
    /// Whether a slot of a region's ghost list can give an object: false when the class that the
    /// feature-code table names for ghosts has no implementation, so that making one always fails.
    bool makesGhosts() const;
    /// Whether a ghost of this file is the plain forwarder, whose object is the one its stored
    /// reference names: then that object's own rectangle stands for the ghost.
    bool ghostsForwardByReference() const;
    HRESULT createImplementation(const std::uint8_t* record, IDObject_t id, bool ghost,
                                 CPKVDFObjectImplementation** out);
    /// The class id and feature code of an object, from its region's runs.
    std::uint16_t classIdOf(IDObject_t id);
    std::uint16_t featureCodeOf(IDObject_t id);

    // The file table.
    static HRESULT registerDataFile(const char16_t* path, int fileIndex);
    static void closeAllDataFiles();
    static CPKVDFCache* fromObjectId(IDObject_t id);
    static CPKVDFCache* fromFileIndex(int fileIndex);
    static void readString(int fileIndex, char16_t* buffer, int capacity, std::uint32_t offset);
    static void readObjectString(IDObject_t id, char16_t* buffer, int capacity, std::uint32_t offset);
    static HRESULT ensureDataFileMapped(int fileIndex);
    static std::uint16_t getClassIdOf(IDObject_t id);
    static std::uint16_t getFeatureCodeOf(IDObject_t id);
    /// The object reference stored at a record offset of an object of the class, read in place without making the
    /// object (a record too short for it holds the null id). False when the object cannot be told apart so
    /// cheaply: another class, a ghost, a revision whose records name their own class, a record that is not
    /// mapped or cannot be read. The caller then fetches the object.
    static bool peekStoredReference(IDObject_t id, std::uint16_t classId, std::size_t offset, IDObject_t* out);
    /// Reads the scale bands of "data.ini" once per process; 1, or 0 when it
    /// could not be read at the first call.
    static int loadDataIni(const char16_t* folder);
    static std::int32_t getScale1();
    static std::int32_t getScale2();
    /// Forgets the scale bands and the once-flag (tests).
    static void resetDataIni();

private:
    struct SPLastRun {
        std::uint16_t featureCode = 0;
        std::uint16_t classId = 0;
        int firstSlot = 0;
        int count = 0;
        int region = 0;
    };

    HRESULT verifyAndRead();
    HRESULT resolveParts();
    void readManifest();
    void makeCoordinates();
    void applyScaleBand();
    bool lookupRun(IDObject_t id, SPLastRun* run);
    HRESULT collectRect(const base::SPDRect& rect, CPCollectionArray& result, FeatureCodeFilter filter, int* counter);
    void walkTree(std::size_t node, const base::SPDRect& rect, CPCollectionArray& result, int* counter, int depth);
    bool extentMeets(const base::SPDRect& rect) const;
    /// The layer numbers to visit.
    std::pair<int, int> layerRange() const;
    /// How many tree nodes one walk may visit: every region a few times over.
    int treeBudget() const {
        const std::int64_t budget = 4 * (std::int64_t{std::max(m_regions.getHighestNumber(), 0)} + 16);
        return static_cast<int>(std::min<std::int64_t>(budget, std::numeric_limits<int>::max()));
    }
    HRESULT collectByCodes(const std::vector<std::uint16_t>& codes, CPCollectionArray& result);
    std::optional<std::size_t> layerParcelOffset(int layer) const;
    bool isIndexed();
    int regionOfId(IDObject_t id) const { return m_layout->ids.regionOf(id); }
    int slotOfId(IDObject_t id) const { return m_layout->ids.slotOf(id); }
    void readStringInto(char16_t* buffer, int capacity, std::uint32_t offset);
    friend HRESULT registerDataFileSteps(CPKVDFCache* cache, const char16_t* path, int fileIndex);

    std::u16string m_path;
    base::CPMemoryMappedFile m_file;
    const std::uint8_t* m_pHeader = nullptr;
    const std::uint8_t* m_pLastBase = nullptr;
    std::size_t m_mappedSize = 0;
    const SPKvdfLayout* m_layout;

    // Offsets into the mapping, resolved at open and after a move.
    std::optional<std::size_t> m_config, m_featureTable, m_stringPayload, m_regionIndexParcel, m_regionIndexPayload,
        m_layerIndexPayload, m_sourceIndex, m_roadGraph;
    bool m_bStringsCompressed = false;
    bool m_noRoadGraph = false;

    std::vector<std::uint8_t> m_parameterCopy;
    std::uint8_t m_parameters[kParameterRecordSize] = {};
    std::int32_t m_extent[4] = {};
    std::uint8_t m_fileKind = 0;
    std::vector<std::uint8_t> m_featureCodes;
    std::uint8_t m_fileId[16] = {};
    double m_metresPerUnit = 0.0;
    std::unique_ptr<base::CPCoordConverter> m_converter;
    base::CPSmartPtr<base::CPSpatialReferenceSystem> m_srs;
    std::vector<std::uint32_t> m_countryIds;
    CPLayerIndex m_layerIndex;
    CPProxyRegionIndex m_regions;
    std::map<std::string, std::string> m_manifest;
    CPShortNameIndex m_shortNames;
    base::CPCompress* m_decoder = nullptr;
    int m_decoderKind = 0;
    std::unique_ptr<base::CPSDC> m_sdc;
    bool m_bNeedsOpen = true;
    /// The file is in the mapped-file list (set and cleared with the entry).
    std::atomic<bool> m_inList{false};
    SPLastRun m_lastRun;
    /// Nodes left for the region tree walk under way.
    int m_treeBudget = 0;
};

/// Installs the data-file cache's entry points in the data-set manager.
void registerDataFileCache();

}  // namespace data
