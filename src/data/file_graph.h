#pragma once

// Decoders of one volume's road graph, read in place from its mapped graph
// file. Three layouts exist, told apart by the first byte of the graph
// payload: the regular graph, the compact graph whose node positions are
// packed against a grid, and the split graph whose main file holds the
// volume's indexes and whose seven level files hold the nodes and links of
// one routing level each.
//
// Every table is handed out as a view that starts at the table and ends where
// its buffer ends; a missing table is an empty view. Reads that would leave a
// buffer give the documented "nothing" value (0, the null id, an empty view),
// so a damaged graph file never makes a decoder read outside its mapping.

#include "base/codec/byte_view.h"
#include "base/result.h"
#include "data/object_id.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

namespace data {

using base::HRESULT;

/// A node of the whole network: bits 24-31 the volume, bits 0-23 the node
/// number inside it (from 1); 0 is the null node.
using IDNodeGlobal_t = std::uint32_t;
/// A link of the whole network, in the same form.
using IDLinkGlobal_t = std::uint32_t;

inline constexpr IDNodeGlobal_t kNullNode = 0;
inline constexpr IDLinkGlobal_t kNullLink = 0;
/// Volumes are the indexes of the data-file table.
inline constexpr int kGraphVolumeCount = 240;
/// Routing levels 0 to 6 of a split graph; 7 stands for all of them.
inline constexpr int kGraphLevelCount = 7;
inline constexpr int kAllLevels = 7;

/// Kinds of graph payload (its first byte).
inline constexpr std::uint8_t kGraphKindRegular = 1;
inline constexpr std::uint8_t kGraphKindCompact = 2;
inline constexpr std::uint8_t kGraphKindSplitMain = 3;
inline constexpr std::uint8_t kGraphKindSplitLevel = 4;

/// Size of a stored link record.
inline constexpr std::size_t kLinkRecordSize = 12;
/// A node-list entry above the external threshold names external node 0xFFFFFF - entry.
inline constexpr std::uint32_t kExternalReferenceBase = 0xFFFFFF;

constexpr int volumeOf(std::uint32_t id) { return static_cast<int>(id >> 24); }
constexpr std::uint32_t numberOf(std::uint32_t id) { return id & 0xFFFFFFu; }
constexpr std::uint32_t makeGraphId(int volume, std::uint32_t number) {
    return (static_cast<std::uint32_t>(volume) << 24) | (number & 0xFFFFFFu);
}

/// The stored number forms of graph files.
namespace graph_bytes {
/// An unsigned 24-bit value: low 16 bits first, then the high 8.
inline std::optional<std::uint32_t> read24(base::ByteView bytes, std::size_t offset) {
    const std::uint8_t* p = bytes.at(offset, 3);
    if (!p) return std::nullopt;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}
/// The target of the signed 32-bit offset at field, counted from the field;
/// nothing for 0x80000000 or a target outside the view.
std::optional<std::size_t> follow32(base::ByteView bytes, std::size_t field);
/// The target of the unsigned 24-bit offset at field; nothing for 0 or outside.
inline std::optional<std::size_t> follow24(base::ByteView bytes, std::size_t field) {
    const auto value = read24(bytes, field);
    if (!value || *value == 0) return std::nullopt;
    const std::size_t target = field + *value;
    if (target >= bytes.size()) return std::nullopt;
    return target;
}
/// The view from the target of the 32-bit offset at field; empty when none.
base::ByteView table32(base::ByteView bytes, std::size_t field);
}  // namespace graph_bytes

/// The record of a node in a node index {first F, count M, count, M 3-byte
/// offsets}; empty when the number lies outside the index or its entry is 0.
inline base::ByteView findNodeRecord(base::ByteView nodeIndex, std::uint32_t node) {
    const auto first = nodeIndex.read<std::uint32_t>(0);
    const auto count = nodeIndex.read<std::uint32_t>(4);
    if (!first || !count || node < *first || node - *first >= *count) return {};
    const std::size_t field = 12 + 3 * static_cast<std::size_t>(node - *first);
    const auto target = graph_bytes::follow24(nodeIndex, field);
    if (!target) return {};
    return *nodeIndex.from(*target);
}
/// The 12 bytes of link number n in a link array {V, base B, records};
/// empty when they do not lie in the array's buffer.
inline base::ByteView findLinkRecord(base::ByteView linkArray, std::uint32_t link) {
    const auto base = linkArray.read<std::uint32_t>(4);
    if (!base || link < *base) return {};
    const std::size_t offset = 4 + kLinkRecordSize * static_cast<std::size_t>(link - *base);
    return linkArray.sub(offset, kLinkRecordSize).value_or(base::ByteView());
}

class CPSingleFileGraph;

class CPFileGraph {
public:
    CPFileGraph() = default;
    virtual ~CPFileGraph() = default;
    CPFileGraph(const CPFileGraph&) = delete;
    CPFileGraph& operator=(const CPFileGraph&) = delete;

    /// The high four bits of the node's count byte.
    virtual int getLeadingLinkCount(std::uint32_t node) = 0;
    /// The low four bits: the number of entries of the node's list.
    virtual int getLinkCount(std::uint32_t node) = 0;
    /// Takes the payload that starts at header inside buffer; the buffer must
    /// outlive the decoder.
    virtual HRESULT attach(base::ByteView buffer, std::size_t header, int level) = 0;
    /// The first link of a road object, 0 when it has none here.
    virtual std::uint32_t getObjectLinkNumber(IDObject_t road) = 0;
    virtual IDNodeGlobal_t makeNodeId(std::uint32_t number);
    virtual IDLinkGlobal_t makeLinkId(std::uint32_t number);
    /// The external node number that a list entry names, 0 for a plain link.
    virtual std::uint32_t getExternalNumber(std::uint32_t entry);
    virtual base::ByteView getLinkArrayOfLevel(int level);
    virtual base::ByteView getLinkArray(std::uint32_t link) = 0;
    virtual std::uint32_t getExternalThreshold() = 0;
    virtual base::ByteView getNodeIndexOfLevel(int level);
    virtual base::ByteView getNodeIndex(std::uint32_t node) = 0;
    /// {32-bit count K, K items of a 32-bit external number and a 3-byte node number}.
    virtual base::ByteView getExternalNodeArray() = 0;
    /// {32-bit count, 6-byte entries of object reference and link number}.
    virtual base::ByteView getObjectLinkList() = 0;
    /// The link of the k-th entry of the reference's run in the object link list; 0 when none.
    virtual std::uint32_t getObjectLinkAt(std::uint32_t reference, int k);
    /// The length of the reference's run.
    virtual int countObjectLinkEntries(std::uint32_t reference);
    /// Entry j of the node's list as an id; the null id when it has none.
    virtual IDNodeGlobal_t getNodeEntry(std::uint32_t node, int j, int level) = 0;
    virtual IDNodeGlobal_t getNodeBoundOfLevel(int level);
    virtual IDNodeGlobal_t getNodeBound() = 0;
    virtual IDLinkGlobal_t getLinkBound() = 0;
    /// E_FAIL when the node has no record.
    virtual HRESULT getNodePosition(std::uint32_t node, std::int32_t* x, std::int32_t* y, int level) = 0;
    virtual bool isLevelAttached(int level);
    virtual int getLinkLevel(std::uint32_t link);
    virtual int getNodeLevel(std::uint32_t node);
    virtual bool isEntryWithinLevel(std::uint32_t node, int j, int nodeLevel, int maxLevel);

    /// The volume byte of every id the decoder builds.
    int getVolume() const { return m_volume; }
    /// This graph when it keeps all of its nodes and links in one file, so that its records can be read in place.
    virtual CPSingleFileGraph* asSingleFile() { return nullptr; }

protected:
    /// Entry j of a node record whose count byte lies at countsOffset.
    static std::optional<std::uint32_t> readEntry(base::ByteView record, std::size_t countsOffset, int j);
    static int countsOf(base::ByteView record, std::size_t countsOffset);
    /// First index of the reference's run in the list, or nothing.
    static std::optional<std::uint32_t> findObjectRun(base::ByteView list, std::uint32_t reference);
    /// Two-level lookup of a road object in the object link index.
    std::uint32_t lookupObjectLink(base::ByteView index, IDObject_t road) const;

    int m_volume = 0;
};

/// The tables of a single-file graph as the search's neighbour reading takes
/// them, found once when the file is attached, so that each neighbour costs a
/// few loads: the node index, the link array and the external threshold.
/// Every read is checked against its table as `findNodeRecord`,
/// `findLinkRecord` and the decoder's `getNodePosition` check it, and fails
/// where they fail.
///
/// The node index is checked whole when the tables are taken: when every
/// node it counts has a record that holds its count byte, all the entries
/// that byte counts and, where positions are plain, its position, the reads
/// of a record need no check but the node's number. An index that fails
/// that is read with every check, as before.
class SPInPlaceTables {
public:
    SPInPlaceTables() = default;
    /// countsOffset: where a node record's count byte lies.
    SPInPlaceTables(CPSingleFileGraph& file, std::size_t countsOffset);

    std::uint32_t threshold() const { return m_threshold; }
    int volume() const { return m_volume; }

    /// The 12 bytes of link number n; null when they do not lie in the array.
    const std::uint8_t* linkRecord(std::uint32_t n) const {
        if (n == 0 || n < m_linkBase || n - m_linkBase >= m_linkCount) return nullptr;
        return m_links + 4 + kLinkRecordSize * static_cast<std::size_t>(n - m_linkBase);
    }

    /// The node's record as the file's `nodeRecord` answers it: empty when it has none.
    inline base::ByteView nodeRecord(std::uint32_t n) const;
    /// The node's position as the file's `getNodePosition` answers it; false where that fails.
    inline bool position(std::uint32_t n, std::int32_t* x, std::int32_t* y) const;
    /// Whether every node of the index has its whole record (see above).
    bool recordsWhole() const { return m_recordsWhole; }
    /// With whole records: the start of the node's record, null for a number outside the index.
    const std::uint8_t* wholeRecord(std::uint32_t n) const {
        if (n < m_first || n - m_first >= m_count) return nullptr;
        const std::size_t field = 12 + 3 * static_cast<std::size_t>(n - m_first);
        return m_index + field + read24At(m_index + field);
    }

    /// An unsigned 24-bit value, low byte first; on a little-endian machine its low 16 bits are one load.
    static std::uint32_t read24At(const std::uint8_t* p) {
        if constexpr (std::endian::native == std::endian::little) {
            std::uint16_t low;
            std::memcpy(&low, p, 2);
            return low | (static_cast<std::uint32_t>(p[2]) << 16);
        } else {
            return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                   (static_cast<std::uint32_t>(p[2]) << 16);
        }
    }

private:
    bool checkRecords(std::size_t countsOffset) const;

    CPSingleFileGraph* m_file = nullptr;
    int m_volume = 0;
    std::uint32_t m_threshold = 0;
    bool m_plainPositions = false;
    const std::uint8_t* m_index = nullptr;
    std::size_t m_indexSize = 0;
    std::uint32_t m_first = 0;
    /// The nodes from m_first on whose offset field lies whole in the index; 0 without an index.
    std::uint32_t m_count = 0;
    const std::uint8_t* m_links = nullptr;
    std::uint32_t m_linkBase = 0;
    /// The records that lie whole in the array, from m_linkBase on; 0 without an array.
    std::uint32_t m_linkCount = 0;
    bool m_recordsWhole = false;
};

/// Regular and compact single-file graphs share everything but the header
/// positions and the node record layout.
class CPSingleFileGraph : public CPFileGraph {
public:
    int getLeadingLinkCount(std::uint32_t node) override;
    int getLinkCount(std::uint32_t node) override;
    HRESULT attach(base::ByteView buffer, std::size_t header, int level) override;
    std::uint32_t getObjectLinkNumber(IDObject_t road) override;
    base::ByteView getLinkArray(std::uint32_t) override { return m_linkArray; }
    std::uint32_t getExternalThreshold() override;
    base::ByteView getNodeIndex(std::uint32_t) override { return m_nodeIndex; }
    base::ByteView getExternalNodeArray() override;
    base::ByteView getObjectLinkList() override;
    IDNodeGlobal_t getNodeEntry(std::uint32_t node, int j, int level) override;
    IDNodeGlobal_t getNodeBound() override;
    IDLinkGlobal_t getLinkBound() override;

    CPSingleFileGraph* asSingleFile() override { return this; }

    /// The node's record, empty when it has none.
    base::ByteView nodeRecord(std::uint32_t node) const { return findNodeRecord(m_nodeIndex, node); }
    /// Offset of the count byte in a node record: its high four bits count
    /// the leading links, its low four the entries that follow it, 3 bytes each.
    std::size_t countsOffset() const { return m_layout.counts; }
    /// Whether a node record starts with the node's two 32-bit coordinates, x then y, as
    /// `getNodePosition` reads them; otherwise only `getNodePosition` knows how to decode them.
    bool hasPlainPositions() const { return m_plainPositions; }
    /// The tables as the neighbour reading takes them, found at attach.
    const SPInPlaceTables& inPlaceTables() const { return m_inPlace; }

    /// Header positions of the layout.
    struct Layout {
        std::size_t volume, threshold, linkArray, nodeIndex, objectIndex, objectList, externalNodes;
        /// Offset of the count byte in a node record.
        std::size_t counts;
    };

protected:
    CPSingleFileGraph(const Layout& layout, bool plainPositions) : m_layout(layout), m_plainPositions(plainPositions) {}

    const Layout& m_layout;
    const bool m_plainPositions;
    SPInPlaceTables m_inPlace;
    base::ByteView m_buffer;
    std::size_t m_headerOffset = 0;
    base::ByteView m_header;
    base::ByteView m_linkArray;
    base::ByteView m_nodeIndex;
    base::ByteView m_objectList;
};

base::ByteView SPInPlaceTables::nodeRecord(std::uint32_t n) const {
    if (n < m_first || n - m_first >= m_count) return {};
    const std::size_t field = 12 + 3 * static_cast<std::size_t>(n - m_first);
    const std::uint32_t offset = read24At(m_index + field);
    if (offset == 0) return {};
    const std::size_t record = field + offset;
    if (record >= m_indexSize) return {};
    return base::ByteView(m_index + record, m_indexSize - record);
}

bool SPInPlaceTables::position(std::uint32_t n, std::int32_t* x, std::int32_t* y) const {
    if (!m_plainPositions) return m_file && base::succeeded(m_file->getNodePosition(n, x, y, kAllLevels));
    if (m_recordsWhole) {
        const std::uint8_t* record = wholeRecord(n);
        if (!record) return false;
        std::memcpy(x, record, 4);
        std::memcpy(y, record + 4, 4);
        return true;
    }
    if (n < m_first || n - m_first >= m_count) return false;
    const std::size_t field = 12 + 3 * static_cast<std::size_t>(n - m_first);
    const std::uint32_t offset = read24At(m_index + field);
    if (offset == 0) return false;
    const std::size_t record = field + offset;
    if (record >= m_indexSize || m_indexSize - record < 8) return false;
    std::memcpy(x, m_index + record, 4);
    std::memcpy(y, m_index + record + 4, 4);
    return true;
}

class CPRegularGraph : public CPSingleFileGraph {
public:
    CPRegularGraph();
    HRESULT getNodePosition(std::uint32_t node, std::int32_t* x, std::int32_t* y, int level) override;
};

class CPPDAGraph : public CPSingleFileGraph {
public:
    CPPDAGraph();
    /// The grid rule: origin + cell x cell size + offset.
    HRESULT getNodePosition(std::uint32_t node, std::int32_t* x, std::int32_t* y, int level) override;
};

class CPSplittedFileGraph : public CPFileGraph {
public:
    int getLeadingLinkCount(std::uint32_t node) override;
    int getLinkCount(std::uint32_t node) override;
    HRESULT attach(base::ByteView buffer, std::size_t header, int level) override;
    std::uint32_t getObjectLinkNumber(IDObject_t road) override;
    base::ByteView getLinkArrayOfLevel(int level) override;
    base::ByteView getLinkArray(std::uint32_t link) override;
    std::uint32_t getExternalThreshold() override;
    base::ByteView getNodeIndexOfLevel(int level) override;
    base::ByteView getNodeIndex(std::uint32_t node) override;
    base::ByteView getExternalNodeArray() override;
    base::ByteView getObjectLinkList() override;
    IDNodeGlobal_t getNodeEntry(std::uint32_t node, int j, int level) override;
    IDNodeGlobal_t getNodeBoundOfLevel(int level) override;
    IDNodeGlobal_t getNodeBound() override;
    IDLinkGlobal_t getLinkBound() override;
    HRESULT getNodePosition(std::uint32_t node, std::int32_t* x, std::int32_t* y, int level) override;
    bool isLevelAttached(int level) override;
    int getLinkLevel(std::uint32_t link) override;
    int getNodeLevel(std::uint32_t node) override;
    bool isEntryWithinLevel(std::uint32_t node, int j, int nodeLevel, int maxLevel) override;
    /// Takes a level file's payload as the nodes and links of that level.
    virtual HRESULT attachLevel(base::ByteView buffer, std::size_t header, int level);

    /// Link bound Lk and node bound Nk (k = 0 to 7) of the main header.
    std::uint32_t linkBound(int k) const;
    std::uint32_t nodeBound(int k) const;

private:
    /// The level of a number by the eight bounds at offset of the main header.
    int levelOf(std::uint32_t number, std::size_t bounds) const;
    base::ByteView recordAt(std::uint32_t node, int level) const;

    base::ByteView m_header;
    base::ByteView m_levelHeaders[kGraphLevelCount];
    base::ByteView m_nodeIndexes[kGraphLevelCount];
    base::ByteView m_linkArrays[kGraphLevelCount];
    base::ByteView m_objectList;
};

}  // namespace data
