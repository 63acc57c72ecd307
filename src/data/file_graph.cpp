/*
 * Decodes road-graph volumes directly from the bytes of their files. Attaching resolves the
 * header's relative offsets to table views, and the queries then find a node's record or a link
 * number in those views, so a graph has to be attached before it is asked anything. The base class
 * supplies the entry decoding, the searches from road to link and the answers for graphs without
 * levels; one subclass family reads single-file graphs in two layouts, another a graph split into
 * levels. Reads are checked against the views, and data that is absent shows up as a null id,
 * zero, an empty view or E_FAIL.
 */
#include "data/file_graph.h"

#include <algorithm>

namespace data {

using base::E_FAIL;
using base::E_INVALIDARG;
using base::S_OK;

using base::ByteView;

namespace graph_bytes {

// Offsets are signed and counted from the field that holds them: a field at 28 with the value 100
// leads to 128, with -20 to 8. The result is a position in the same view and lies strictly inside
// it.
std::optional<std::size_t> follow32(ByteView bytes, std::size_t field) {
    const auto value = bytes.read<std::int32_t>(field);
    // This bit pattern marks an offset that leads nowhere.
    if (!value || static_cast<std::uint32_t>(*value) == 0x80000000u) return std::nullopt;
    // Added in 64 bits, so that a negative or huge offset is caught by the range check instead of
    // wrapping.
    const std::int64_t target = static_cast<std::int64_t>(field) + *value;
    if (target < 0 || static_cast<std::uint64_t>(target) >= bytes.size()) return std::nullopt;
    return static_cast<std::size_t>(target);
}

// The view runs from the table's start to the end of the bytes, not to the end of the table, so
// readers have to limit themselves by the counts stored inside.
ByteView table32(ByteView bytes, std::size_t field) {
    const auto target = follow32(bytes, field);
    if (!target) return {};
    // Dereferencing is sound because follow32 returns positions inside the bytes.
    return *bytes.from(*target);
}

}  // namespace graph_bytes

using graph_bytes::read24;

// ---------------------------------------------------------------- base

IDNodeGlobal_t CPFileGraph::makeNodeId(std::uint32_t number) { return makeGraphId(m_volume, number); }
// Node and link ids are packed alike, so the same number in one volume gives the same value for
// both; which of the two is meant has to be known from the context.
IDLinkGlobal_t CPFileGraph::makeLinkId(std::uint32_t number) { return makeNodeId(number); }

// References to other volumes are numbered downwards from kExternalReferenceBase: the entry one
// below the base gives 1, two below gives 2. An entry equal to the threshold is still internal,
// and 0 stands for internal.
std::uint32_t CPFileGraph::getExternalNumber(std::uint32_t entry) {
    return entry > getExternalThreshold() ? kExternalReferenceBase - entry : 0;
}

// These defaults serve graphs without levels: the level argument is ignored and the whole table
// answers for any level. The split graph overrides them.
ByteView CPFileGraph::getLinkArrayOfLevel(int) { return getLinkArray(0); }
ByteView CPFileGraph::getNodeIndexOfLevel(int) { return getNodeIndex(0); }
IDNodeGlobal_t CPFileGraph::getNodeBoundOfLevel(int) { return getNodeBound(); }
bool CPFileGraph::isLevelAttached(int) { return true; }
int CPFileGraph::getLinkLevel(std::uint32_t) { return kAllLevels; }
int CPFileGraph::getNodeLevel(std::uint32_t) { return kAllLevels; }
bool CPFileGraph::isEntryWithinLevel(std::uint32_t, int, int, int) { return true; }

// The entries follow the count byte at three bytes apiece: with the count byte at 8, entry 2
// starts at 8 + 1 + 6 = 15.
std::optional<std::uint32_t> CPFileGraph::readEntry(ByteView record, std::size_t countsOffset, int j) {
    // Testing j first also keeps a negative index from turning into a huge offset in the cast
    // below.
    if (j < 0 || j >= countsOf(record, countsOffset)) return std::nullopt;
    return read24(record, countsOffset + 1 + 3 * static_cast<std::size_t>(j));
}

// The low four bits count the entries, 15 at most; the high four bits are the separate count that
// getLeadingLinkCount returns. The byte 0x25 means 5 entries and a leading count of 2.
int CPFileGraph::countsOf(ByteView record, std::size_t countsOffset) {
    const auto counts = record.read<std::uint8_t>(countsOffset);
    return counts ? (*counts & 0x0F) : 0;
}

// The list is a 4-byte count followed by 6-byte entries, a 3-byte road reference and a 3-byte link
// number, sorted by reference. A binary search finds some entry with the reference and then steps
// back to the first of its run. With the references 5, 7, 7, 7, 9, a search for 7 hits index 2 and
// returns 1.
std::optional<std::uint32_t> CPFileGraph::findObjectRun(ByteView list, std::uint32_t reference) {
    const auto stored = list.read<std::uint32_t>(0);
    if (!stored || *stored == 0) return std::nullopt;
    // A count that claims more entries than the buffer holds is cut to what is there.
    const std::uint32_t count = static_cast<std::uint32_t>(std::min<std::size_t>(*stored, (list.size() - 4) / 6));
    if (count == 0) return std::nullopt;
    // Reading without a check relies on the count having been cut to the entries that the view
    // holds.
    const auto referenceAt = [&](std::uint32_t i) { return *read24(list, 4 + 6 * static_cast<std::size_t>(i)); };
    if (reference < referenceAt(0) || reference > referenceAt(count - 1)) return std::nullopt;
    // Index 0 has to be tested apart, because the loop looks at the middle between lo and hi and
    // never at lo = 0 itself.
    if (referenceAt(0) == reference) return 0u;
    std::uint32_t lo = 0;
    std::uint32_t hi = count;
    // The reference at lo is smaller than the one sought; the one at hi is greater, or hi is the
    // count. When the two are neighbours, nothing can lie between them.
    while (hi - lo > 1) {
        std::uint32_t mid = (lo + hi) / 2;
        const std::uint32_t at = referenceAt(mid);
        if (at > reference) {
            hi = mid;
        } else if (at < reference) {
            lo = mid;
        } else {
            while (mid > 0 && referenceAt(mid - 1) == reference) --mid;
            return mid;
        }
    }
    return std::nullopt;
}

// Returns the link number of entry k in the road's run, or 0 when the run has no such entry.
// Callers can count k up from 0, with countObjectLinkEntries giving the length of the run.
std::uint32_t CPFileGraph::getObjectLinkAt(std::uint32_t reference, int k) {
    const ByteView list = getObjectLinkList();
    const auto first = findObjectRun(list, reference);
    if (!first || k < 0) return 0;
    // With a run that starts at index 1 and k = 2, the entry is at 4 + 6 * 3 = 22 and its link
    // number at 25.
    const std::size_t entry = 4 + 6 * (static_cast<std::size_t>(*first) + static_cast<std::size_t>(k));
    const auto count = list.read<std::uint32_t>(0);
    // Added in 64 bits so that the sum cannot wrap. The stored count may exceed what the view
    // holds; the checked read below covers that case.
    if (*first + static_cast<std::uint64_t>(k) >= *count) return 0;
    const auto at = read24(list, entry);
    // Another reference here means that k has run past the end of this road's run.
    if (!at || *at != reference) return 0;
    return read24(list, entry + 3).value_or(0);
}

int CPFileGraph::countObjectLinkEntries(std::uint32_t reference) {
    const ByteView list = getObjectLinkList();
    const auto first = findObjectRun(list, reference);
    if (!first) return 0;
    // The count is known to be readable, since findObjectRun has just read it.
    const std::uint32_t count = *list.read<std::uint32_t>(0);
    int run = 0;
    for (std::uint32_t i = *first; i < count; ++i) {
        const auto at = read24(list, 4 + 6 * static_cast<std::size_t>(i));
        if (!at || *at != reference) break;
        ++run;
    }
    return run;
}

// Takes the road id apart and goes through two tables of the same shape: the first number covered
// at 0, the count at 8 and 3-byte fields from 12 on. The first table leads from the region to a
// block of slots, the second holds the link number itself. The road id 0x60503 means volume 3,
// slot 5 and region 3.
std::uint32_t CPFileGraph::lookupObjectLink(ByteView index, IDObject_t road) const {
    if (static_cast<int>(road & 0xFF) != m_volume) return 0;
    const std::uint32_t region = road >> 17;
    const std::uint32_t slot = (road >> 8) & 0x1FF;
    const auto firstRegion = index.read<std::uint32_t>(0);
    const auto regionCount = index.read<std::uint32_t>(8);
    // The first number is subtracted once the region is known not to lie below it, and the
    // difference is compared with the count, so neither step can wrap.
    if (!firstRegion || !regionCount || region < *firstRegion || region - *firstRegion >= *regionCount) return 0;
    const auto block = graph_bytes::follow24(index, 12 + 3 * static_cast<std::size_t>(region - *firstRegion));
    if (!block) return 0;
    const ByteView slots = *index.from(*block);
    const auto firstSlot = slots.read<std::uint32_t>(0);
    const auto slotCount = slots.read<std::uint32_t>(8);
    if (!firstSlot || !slotCount || slot < *firstSlot || slot - *firstSlot >= *slotCount) return 0;
    return read24(slots, 12 + 3 * static_cast<std::size_t>(slot - *firstSlot)).value_or(0);
}

// ---------------------------------------------------------------- single-file graphs

namespace {
// Two 4-byte coordinates come before the count byte.
constexpr std::size_t kRegularCounts = 8;
// One cell byte and two 2-byte offsets come before the count byte.
constexpr std::size_t kCompactCounts = 5;
}  // namespace

// Returns S_OK even when the header lies outside the buffer; the views are then empty and the
// queries give their null answers. The level is ignored. The views refer to the buffer, which has
// to outlive them.
HRESULT CPSingleFileGraph::attach(ByteView buffer, std::size_t header, int) {
    m_header = buffer.from(header).value_or(ByteView());
    // The 4-byte offsets are counted from their field, which may lie before
    // the tables, so they are followed inside the whole buffer.
    const auto table = [&](std::size_t field) { return graph_bytes::table32(buffer, header + field); };
    m_volume = m_header.read<std::uint8_t>(m_layout.volume).value_or(0);
    m_linkArray = table(m_layout.linkArray);
    m_nodeIndex = table(m_layout.nodeIndex);
    m_objectList = table(m_layout.objectList);
    m_buffer = buffer;
    m_headerOffset = header;
    // Has to come last, because the constructor reads the volume, the threshold and the tables
    // back through this object's getters.
    m_inPlace = SPInPlaceTables(*this, m_layout.counts);
    return S_OK;
}

// Takes the table pointers, sizes and counts once, so that later reads need not go through the
// views. The pointers lead into the attached buffer, so this value has to be rebuilt when the
// graph is attached again.
SPInPlaceTables::SPInPlaceTables(CPSingleFileGraph& file, std::size_t countsOffset)
    : m_file(&file),
      m_volume(file.getVolume()),
      m_threshold(file.getExternalThreshold()),
      m_plainPositions(file.hasPlainPositions()) {
    const ByteView index = file.getNodeIndex(0);
    const auto first = index.read<std::uint32_t>(0);
    const auto count = index.read<std::uint32_t>(4);
    if (first && count) {
        m_index = index.at(0, index.size());
        m_indexSize = index.size();
        m_first = *first;
        // A node whose offset field does not lie whole in the index has no position.
        const std::size_t fields = index.size() >= 12 ? (index.size() - 12) / 3 : 0;
        // An index of 30 bytes has room for (30 - 12) / 3 = 6 fields, so a stored count of 10
        // becomes 6.
        m_count = static_cast<std::uint32_t>(std::min<std::size_t>(*count, fields));
    }
    const ByteView links = file.getLinkArray(0);
    if (const auto base = links.read<std::uint32_t>(4)) {
        m_links = links.at(0, links.size());
        m_linkBase = *base;
        // Record k lies at 4 + 12 k and must end within the array.
        const std::size_t records = links.size() >= 4 ? (links.size() - 4) / kLinkRecordSize : 0;
        m_linkCount = m_links ? static_cast<std::uint32_t>(std::min<std::size_t>(records, 0xFFFFFFFFu)) : 0;
    }
    // Uses the index pointer, size, first number and count, so it follows their assignment.
    m_recordsWhole = checkRecords(countsOffset);
}

// A node's record holds its position (8 bytes, where positions are plain), its count byte and the 3-byte
// entries that the byte's low four bits count. Numbers past 2^32 would wrap the number check of the reads.
bool SPInPlaceTables::checkRecords(std::size_t countsOffset) const {
    if (!m_index || m_count == 0 || std::uint64_t{m_first} + m_count > std::uint64_t{0xFFFFFFFFu}) return false;
    // The smallest record that can be read at all: 9 bytes with the count byte at 8, 6 bytes with
    // it at 5.
    const std::size_t least = std::max<std::size_t>(countsOffset + 1, m_plainPositions ? 8 : 0);
    for (std::uint32_t k = 0; k < m_count; ++k) {
        const std::size_t field = 12 + 3 * static_cast<std::size_t>(k);
        // Read without a bounds check, which the cutting of m_count to whole fields allows.
        const std::uint32_t offset = read24At(m_index + field);
        // An offset of 0 means that the node has no record. The result speaks for the volume as a
        // whole, so one such node is enough for false.
        if (offset == 0) return false;
        const std::size_t record = field + offset;
        // The position is tested before the subtraction, which would otherwise wrap for a record
        // behind the end.
        if (record >= m_indexSize || m_indexSize - record < least) return false;
        const std::size_t entries = m_index[record + countsOffset] & 0x0Fu;
        // With the count byte at 8 and 5 entries, a record needs 8 + 1 + 15 = 24 bytes.
        if (m_indexSize - record < countsOffset + 1 + 3 * entries) return false;
    }
    return true;
}

int CPSingleFileGraph::getLeadingLinkCount(std::uint32_t node) {
    const auto counts = nodeRecord(node).read<std::uint8_t>(m_layout.counts);
    return counts ? (*counts >> 4) : 0;
}

int CPSingleFileGraph::getLinkCount(std::uint32_t node) { return countsOf(nodeRecord(node), m_layout.counts); }

std::uint32_t CPSingleFileGraph::getObjectLinkNumber(IDObject_t road) {
    return lookupObjectLink(graph_bytes::table32(m_buffer, m_headerOffset + m_layout.objectIndex), road);
}

std::uint32_t CPSingleFileGraph::getExternalThreshold() {
    // The fallback is the largest 3-byte number, so no entry can exceed it and none is taken for
    // external.
    return m_header.read<std::uint32_t>(m_layout.threshold).value_or(0xFFFFFFu);
}

ByteView CPSingleFileGraph::getExternalNodeArray() {
    return graph_bytes::table32(m_buffer, m_headerOffset + m_layout.externalNodes);
}

ByteView CPSingleFileGraph::getObjectLinkList() {
    return graph_bytes::table32(m_buffer, m_headerOffset + m_layout.objectList);
}

// Gives the null node when j is outside the record's entries or the node has no readable record.
// The level has no effect here.
IDNodeGlobal_t CPSingleFileGraph::getNodeEntry(std::uint32_t node, int j, int) {
    const auto entry = readEntry(nodeRecord(node), m_layout.counts, j);
    return entry ? makeNodeId(*entry) : kNullNode;
}

// A count is taken as far as the table behind it holds entries: the walks over
// every node or link of a volume end where the file does.
IDNodeGlobal_t CPSingleFileGraph::getNodeBound() {
    const auto count = m_nodeIndex.read<std::uint32_t>(4);
    if (!count) return kNullNode;
    const std::size_t held = m_nodeIndex.size() >= 12 ? (m_nodeIndex.size() - 12) / 3 : 0;
    // The bound is one more than the count: with 20 stored but room for 10 offsets, it is 11.
    return makeNodeId(static_cast<std::uint32_t>(std::min<std::size_t>(*count, held)) + 1);
}

IDLinkGlobal_t CPSingleFileGraph::getLinkBound() {
    // The array's count V includes the unused record B in front of the first
    // link, so the records cover the numbers B to B + V - 1 and B + V is the
    // bound. Taking V + 1 would name a link behind the last record.
    const auto count = m_linkArray.read<std::uint32_t>(0);
    const auto base = m_linkArray.read<std::uint32_t>(4);
    // A readable base also proves that the array has at least 8 bytes, so the subtraction below
    // cannot wrap.
    if (!count || !base) return kNullLink;
    const std::size_t held = (m_linkArray.size() - 4) / 12;
    return makeLinkId(*base + static_cast<std::uint32_t>(std::min<std::size_t>(*count, held)));
}

namespace {
constexpr CPSingleFileGraph::Layout kRegularLayout{3, 4, 8, 12, 16, 20, 24, kRegularCounts};
// The table fields begin at 19 because the grid's origin and cell size, four 4-byte numbers read
// by getNodePosition, fill bytes 3 to 18.
constexpr CPSingleFileGraph::Layout kCompactLayout{19, 20, 24, 28, 32, 40, 36, kCompactCounts};
}  // namespace

CPRegularGraph::CPRegularGraph() : CPSingleFileGraph(kRegularLayout, true) {}

HRESULT CPRegularGraph::getNodePosition(std::uint32_t node, std::int32_t* x, std::int32_t* y, int) {
    const ByteView record = nodeRecord(node);
    const auto rx = record.read<std::int32_t>(0);
    const auto ry = record.read<std::int32_t>(4);
    // Tested before anything is written, so a failure leaves the caller's x and y as they were.
    if (!rx || !ry) return E_FAIL;
    *x = *rx;
    *y = *ry;
    return S_OK;
}

CPPDAGraph::CPPDAGraph() : CPSingleFileGraph(kCompactLayout, false) {}

// A position is the grid origin plus whole cells plus a signed offset. The low four bits of the
// cell byte are the column, the high four the row. With the cell 0x32, the origin x 1000, the
// width 500 and the offset -20, the column is 2 and x = 1000 + 1000 - 20 = 1980.
HRESULT CPPDAGraph::getNodePosition(std::uint32_t node, std::int32_t* x, std::int32_t* y, int) {
    const ByteView record = nodeRecord(node);
    const auto cell = record.read<std::uint8_t>(0);
    const auto dx = record.read<std::int16_t>(1);
    const auto dy = record.read<std::int16_t>(3);
    const auto originX = m_header.read<std::int32_t>(3);
    const auto originY = m_header.read<std::int32_t>(7);
    const auto cellWidth = m_header.read<std::int32_t>(11);
    const auto cellHeight = m_header.read<std::int32_t>(15);
    if (!cell || !dx || !dy || !originX || !originY || !cellWidth || !cellHeight) return E_FAIL;
    // Computed in unsigned arithmetic so that a damaged grid wraps instead of overflowing.
    const auto column = static_cast<std::uint32_t>(*cell & 0x0F);
    const auto row = static_cast<std::uint32_t>(*cell >> 4);
    *x = static_cast<std::int32_t>(static_cast<std::uint32_t>(*originX) +
                                   column * static_cast<std::uint32_t>(*cellWidth) + static_cast<std::uint32_t>(*dx));
    *y = static_cast<std::int32_t>(static_cast<std::uint32_t>(*originY) +
                                   row * static_cast<std::uint32_t>(*cellHeight) + static_cast<std::uint32_t>(*dy));
    return S_OK;
}

// ---------------------------------------------------------------- split graph

namespace {
constexpr std::size_t kSplitVolume = 3;
constexpr std::size_t kSplitThreshold = 4;
// Eight 4-byte bounds, with the indices 0 to 7, fill bytes 9 to 40; the node bounds follow
// directly at 41 in the same form.
constexpr std::size_t kSplitLinkBounds = 9;
constexpr std::size_t kSplitNodeBounds = 41;
constexpr std::size_t kSplitObjectIndex = 97;
constexpr std::size_t kSplitObjectList = 101;
constexpr std::size_t kSplitExternalNodes = 105;
constexpr std::size_t kLevelLinkArray = 27;
constexpr std::size_t kLevelNodeIndex = 31;
}  // namespace

// Serves two kinds of input: a level inside the range attaches that level's tables, any other
// value attaches the main header. The main header holds the bounds from which levels are derived,
// so both are needed before a node can be found by its number alone.
HRESULT CPSplittedFileGraph::attach(ByteView buffer, std::size_t header, int level) {
    if (level >= 0 && level < kGraphLevelCount) return attachLevel(buffer, header, level);
    m_header = buffer.from(header).value_or(ByteView());
    m_volume = m_header.read<std::uint8_t>(kSplitVolume).value_or(0);
    // Followed inside the view that starts at the header, unlike the tables of a level, which are
    // followed inside the whole buffer.
    m_objectList = graph_bytes::table32(m_header, kSplitObjectList);
    return S_OK;
}

HRESULT CPSplittedFileGraph::attachLevel(ByteView buffer, std::size_t header, int level) {
    if (level < 0 || level >= kGraphLevelCount) return E_INVALIDARG;
    m_levelHeaders[level] = buffer.from(header).value_or(ByteView());
    m_linkArrays[level] = graph_bytes::table32(buffer, header + kLevelLinkArray);
    m_nodeIndexes[level] = graph_bytes::table32(buffer, header + kLevelNodeIndex);
    return S_OK;
}

// Bound k is the first link number of level k, and bound k + 1 the first one behind it. An
// unreadable bound counts as 0.
std::uint32_t CPSplittedFileGraph::linkBound(int k) const {
    return m_header.read<std::uint32_t>(kSplitLinkBounds + 4 * static_cast<std::size_t>(k)).value_or(0);
}

std::uint32_t CPSplittedFileGraph::nodeBound(int k) const {
    return m_header.read<std::uint32_t>(kSplitNodeBounds + 4 * static_cast<std::size_t>(k)).value_or(0);
}

// Finds the level whose number range holds b with three comparisons. With the bounds 1 to 3 at
// 100, 250 and 400, the number 300 is below 400 but not below 250, so its level is 2. Numbers in
// front of the first range give 0 and numbers behind the last give 6, so the result can always
// index the level arrays.
int CPSplittedFileGraph::levelOf(std::uint32_t b, std::size_t bounds) const {
    const auto at = [&](int k) {
        return m_header.read<std::uint32_t>(bounds + 4 * static_cast<std::size_t>(k)).value_or(0);
    };
    if (b < at(3)) {
        if (b < at(1)) return 0;
        return b < at(2) ? 1 : 2;
    }
    if (b < at(5)) return b < at(4) ? 3 : 4;
    return b < at(6) ? 5 : 6;
}

int CPSplittedFileGraph::getLinkLevel(std::uint32_t link) { return levelOf(link, kSplitLinkBounds); }
int CPSplittedFileGraph::getNodeLevel(std::uint32_t node) { return levelOf(node, kSplitNodeBounds); }

// A level outside the range means that it is derived from the node's number. A valid level is
// taken at its word, and the node is looked up in that level's index alone.
ByteView CPSplittedFileGraph::recordAt(std::uint32_t node, int level) const {
    if (level < 0 || level >= kGraphLevelCount) level = levelOf(node, kSplitNodeBounds);
    return findNodeRecord(m_nodeIndexes[level], node);
}

int CPSplittedFileGraph::getLeadingLinkCount(std::uint32_t node) {
    const auto counts = recordAt(node, kAllLevels).read<std::uint8_t>(kRegularCounts);
    return counts ? (*counts >> 4) : 0;
}

int CPSplittedFileGraph::getLinkCount(std::uint32_t node) {
    return countsOf(recordAt(node, kAllLevels), kRegularCounts);
}

std::uint32_t CPSplittedFileGraph::getObjectLinkNumber(IDObject_t road) {
    return lookupObjectLink(graph_bytes::table32(m_header, kSplitObjectIndex), road);
}

ByteView CPSplittedFileGraph::getLinkArrayOfLevel(int level) {
    return level >= 0 && level < kGraphLevelCount ? m_linkArrays[level] : ByteView();
}

// The array of the level that the link number falls into; it is empty while that level is not
// attached.
ByteView CPSplittedFileGraph::getLinkArray(std::uint32_t link) { return m_linkArrays[getLinkLevel(link)]; }

std::uint32_t CPSplittedFileGraph::getExternalThreshold() {
    return m_header.read<std::uint32_t>(kSplitThreshold).value_or(0xFFFFFFu);
}

ByteView CPSplittedFileGraph::getNodeIndexOfLevel(int level) {
    return level >= 0 && level < kGraphLevelCount ? m_nodeIndexes[level] : ByteView();
}

ByteView CPSplittedFileGraph::getNodeIndex(std::uint32_t node) { return m_nodeIndexes[getNodeLevel(node)]; }

ByteView CPSplittedFileGraph::getExternalNodeArray() { return graph_bytes::table32(m_header, kSplitExternalNodes); }
ByteView CPSplittedFileGraph::getObjectLinkList() { return graph_bytes::table32(m_header, kSplitObjectList); }

IDNodeGlobal_t CPSplittedFileGraph::getNodeEntry(std::uint32_t node, int j, int level) {
    const auto entry = readEntry(recordAt(node, level), kRegularCounts, j);
    return entry ? makeNodeId(*entry) : kNullNode;
}

IDNodeGlobal_t CPSplittedFileGraph::getNodeBoundOfLevel(int level) {
    // Clamped so that k + 1 stays within bounds 1 to 7. Level 2 gives bound 3, the first node
    // number behind that level.
    const int k = level > 6 ? 6 : (level < 0 ? 0 : level);
    return makeNodeId(nodeBound(k + 1));
}

IDNodeGlobal_t CPSplittedFileGraph::getNodeBound() { return makeNodeId(nodeBound(7)); }
IDLinkGlobal_t CPSplittedFileGraph::getLinkBound() { return makeLinkId(linkBound(7)); }

HRESULT CPSplittedFileGraph::getNodePosition(std::uint32_t node, std::int32_t* x, std::int32_t* y, int level) {
    const ByteView record = recordAt(node, level);
    const auto rx = record.read<std::int32_t>(0);
    const auto ry = record.read<std::int32_t>(4);
    if (!rx || !ry) return E_FAIL;
    *x = *rx;
    *y = *ry;
    return S_OK;
}

bool CPSplittedFileGraph::isLevelAttached(int level) {
    // A level whose node index could not be resolved counts as not attached, even after
    // attachLevel returned S_OK for it.
    return level >= 0 && level < kGraphLevelCount && !m_nodeIndexes[level].empty();
}

// Tells whether entry j of a node may be used when links above maxLevel are left out. With bound 3
// at 400 and bound 7 at 900, a maxLevel of 2 admits 350 and refuses 600.
bool CPSplittedFileGraph::isEntryWithinLevel(std::uint32_t node, int j, int nodeLevel, int maxLevel) {
    // Level 6 is the highest, so nothing is left out and the entry is not even read.
    if (maxLevel >= 6) return true;
    const auto entry = readEntry(recordAt(node, nodeLevel), kRegularCounts, j);
    if (!entry) return false;
    // Numbers beyond bound 7 belong to no level of this volume and are admitted whatever maxLevel
    // is.
    return *entry < linkBound(maxLevel + 1) || *entry > linkBound(7);
}

}  // namespace data
