/*
 * Builds a search index in memory from the names of a data file and writes it out as one block.
 * The data file's header is read first, because its code page governs how every later text is
 * narrowed and split. Strings are then registered by id, and the collecting methods look them up
 * to fill sorted tables from word to object ids. Last, writeQsiFile lays the tables one after
 * another behind a blank header, notes where each starts, and fills in the header once all
 * positions are known.
 */
#include "manager/writers/qsi_exporter.h"

#include "base/codec/compress.h"
#include "base/codec/kvdf_scrambler.h"
#include "base/text/code_page.h"
#include "data/search_text.h"
#include "data/street_type_words.h"
#include "manager/writers/parcel_writers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

constexpr std::uint32_t kNoStringId = 0xFFFFFFFFu;
// Set in the top bit of a table's count, which leaves the lower 31 bits for the number of entries.
constexpr std::uint32_t kCompressedFlag = 0x80000000u;
constexpr std::uint32_t kDefaultRank = 10;
constexpr int kMinWordLength = 2;

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Numbers go out byte by byte, lowest first, so the file is the same whatever the byte order of
// the machine.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes reserved earlier. Callers work out the address from an index just before
// the call, since any growth of the vector can move its data.
void patch32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t read32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
}

/// The count slot of a key: 1 for digits (and for keys written as "0"), 2
/// to 27 for "a" to "z".
int firstCharacterSlot(const std::string& key) {
    // Only lower case letters get slots of their own, so keys must be lowered beforehand. "s7"
    // gives 2 + 18 = 20, while "7" and an empty key give 1. Slot 0 is never returned.
    const char c = key.empty() ? '0' : key[0];
    if (c >= 'a' && c <= 'z') return 2 + (c - 'a');
    return 1;
}

/// Appends a block packed with zlib: its raw length, its packed length, the bytes.
HRESULT appendCompressed(std::vector<std::uint8_t>& out, const std::uint8_t* data, std::uint32_t length) {
    // Leaves room for data that zlib cannot shrink and that comes out slightly longer: 5000 bytes
    // get a buffer of 5069. Nothing is added to the output until packing has succeeded.
    std::vector<std::uint8_t> packed(length + length / 1000 + 64);
    std::uint32_t packedLength = static_cast<std::uint32_t>(packed.size());
    base::CPZLib zlib;
    if (zlib.compress(packed.data(), packedLength, data, length) != 0) return E_FAIL;
    put32(out, length);
    put32(out, packedLength);
    out.insert(out.end(), packed.begin(), packed.begin() + packedLength);
    return S_OK;
}

}  // namespace

std::vector<std::uint8_t> relatedVolumesOfHeader(const std::uint8_t* header) {
    // A count byte at 103, the ids from 104; they end before the offset block's field at 407.
    constexpr std::size_t kCount = 103, kIds = 104, kEnd = 407;
    // The header must be readable up to byte 104 plus the count. A count byte of 255 would end the
    // ids at 359.
    const std::size_t count = std::min<std::size_t>(header[kCount], kEnd - kIds);
    return std::vector<std::uint8_t>(header + kIds, header + kIds + count);
}

// Keeps the list ascending and free of duplicates. Ids that arrive in rising order are simply
// appended; a late one is put in its place, so 5 added to {3, 7} gives {3, 5, 7}, and adding 5
// again changes nothing.
void addToIdList(CPQSIIdList& list, std::uint32_t id) {
    if (list.empty() || id > list.back()) {
        list.push_back(id);
        return;
    }
    // The search cannot reach the end here, because the id is not above the last element, so the
    // result may be dereferenced.
    const auto at = std::lower_bound(list.begin(), list.end(), id);
    if (*at != id) list.insert(at, id);
}

// ---- collecting ------------------------------------------------------------

CPQSIExporter::CPQSIExporter() {
    // String id 0 stands for the empty text, so a lookup of it succeeds without anyone registering
    // it.
    dictionary[0] = std::string();
    data::initStreetTypeWords(data::kStreetWordsAll);
}

void CPQSIExporter::setStreetWordMode(int mode) {
    streetWordMode = mode;
    data::initStreetTypeWords(mode);
}

// Must run before any string or name is added: addString, searchWords and addSettlement use the
// code page as it stands at the time of their call, and texts already converted are not converted
// again.
void CPQSIExporter::readDataFileHeader(const std::uint8_t* header) {
    base::unmaskKvdfFileGuid(header, fileIdentifier.data());
    albumId = read32(header + 66);
    volumeId = read32(header + 70);
    codePage = static_cast<std::uint16_t>(header[74] | header[75] << 8);
    charset = static_cast<std::uint16_t>(header[76] | header[77] << 8);
    relatedVolumes = relatedVolumesOfHeader(header);
}

void CPQSIExporter::addString(std::uint32_t stringId, const std::u16string& wide) {
    // Four bytes are allowed for each UTF-16 unit, plus the terminating zero. The string is then
    // cut at its first zero byte, so the unused rest of the buffer does not become part of the
    // text.
    std::string narrow(wide.size() * 4 + 1, '\0');
    base::wideToCodePage(codePage, narrow.data(), wide.c_str(), static_cast<int>(narrow.size()));
    narrow.resize(std::strlen(narrow.c_str()));
    dictionary[stringId] = std::move(narrow);
}

// Null means the id was never registered. The collecting methods turn that into E_FAIL before they
// touch their tables.
const std::string* CPQSIExporter::text(std::uint32_t stringId) const {
    const auto it = dictionary.find(stringId);
    return it == dictionary.end() ? nullptr : &it->second;
}

std::vector<std::string> CPQSIExporter::searchWords(const std::string& value) const {
    std::vector<std::string> words;
    data::splitSearchWords(value, words, codePage, kMinWordLength, true);
    return words;
}

HRESULT CPQSIExporter::addWords(CPQSIWordTable& table, std::uint32_t stringId, std::uint32_t id) {
    const std::string* name = text(stringId);
    if (!name) return E_FAIL;
    // A word that occurs twice in one name still lists the id once, because addToIdList drops
    // repeats.
    for (const std::string& word : searchWords(*name)) addToIdList(table[word], id);
    return S_OK;
}

HRESULT CPQSIExporter::addSettlement(std::uint32_t stringId, std::uint32_t settlementId, std::uint32_t rank) {
    const std::string* name = text(stringId);
    if (!name) return E_FAIL;
    // Rank 0 counts as not given and becomes 10. The rank is stored before the names are compared,
    // and a second call for the same settlement replaces it.
    if (rank == 0) rank = kDefaultRank;
    settlementRanks[settlementId] = rank;
    std::string whole = data::normalizeSearchText(*name, codePage);
    while (!whole.empty() && whole.back() == ' ') whole.pop_back();
    const auto known = settlementNames.find(whole);
    // Each full name keeps one settlement, the one with the highest rank. The comparison is
    // strict, so among equal ranks the first one added stays: ranks 10, 20, 20 leave the second.
    // The word table below still receives all of them.
    if (known == settlementNames.end())
        settlementNames.emplace(whole, settlementId);
    else if (settlementRanks[known->second] < rank)
        known->second = settlementId;
    return addWords(settlementWords, stringId, settlementId);
}

HRESULT CPQSIExporter::addRoad(std::uint32_t stringId, std::uint32_t roadId, std::uint32_t settlementId) {
    static const std::string noName(kQsiNoName);
    const std::string* name = text(stringId);
    if (!name && stringId == kNoStringId) name = &noName;
    if (!name) return E_FAIL;
    for (const std::string& word : searchWords(*name)) {
        addToIdList(roadWords[word], roadId);
        // Settlement id 0 means the road belongs to none, so it is found only through the table of
        // all roads.
        if (settlementId) addToIdList(roadWordsBySettlement[settlementId][word], roadId);
    }
    return S_OK;
}

HRESULT CPQSIExporter::addRouteNumber(std::uint32_t stringId, std::uint32_t id) {
    const std::string* name = text(stringId);
    if (!name) return E_FAIL;
    // A route number is kept whole instead of being split into words. Only A to Z are lowered,
    // which also lets firstCharacterSlot place "S7" under its letter as "s7".
    std::string key = *name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    addToIdList(routeNumbers[key], id);
    return S_OK;
}

HRESULT CPQSIExporter::addAddressPoint(std::uint32_t stringId, std::uint32_t id) {
    return addWords(addressPointWords, stringId, id);
}
HRESULT CPQSIExporter::addPoiName(std::uint32_t stringId, std::uint32_t id) {
    return addWords(poiNameWords, stringId, id);
}
HRESULT CPQSIExporter::addPoiStreet(std::uint32_t stringId, std::uint32_t id) {
    return addWords(poiStreetWords, stringId, id);
}
HRESULT CPQSIExporter::addPoiSettlement(std::uint32_t stringId, std::uint32_t id) {
    return addWords(poiSettlementWords, stringId, id);
}

void CPQSIExporter::formatPostcode(std::uint32_t postcode, std::uint32_t settlementId) {
    char key[32];
    // Splits the number back into prefix and suffix with leading zeros: 30001 becomes "30-001" and
    // 5012 becomes "05-012".
    std::snprintf(key, sizeof key, "%02u-%03u", postcode / 1000, postcode % 1000);
    addToIdList(postcodes[key], settlementId);
}

std::uint32_t CPQSIExporter::rankedSettlement(std::uint32_t settlementId) const {
    const auto rank = settlementRanks.find(settlementId);
    if (rank == settlementRanks.end()) return settlementId;
    // The rank takes the place of the id's lowest byte: id 0x12300 with rank 10 is written as
    // 0x1230A. Only the low 8 bits of the rank fit, and a settlement without a recorded rank keeps
    // its id unchanged.
    return (settlementId & ~0xFFu) | (rank->second & 0xFFu);
}

// ---- writing ---------------------------------------------------------------

HRESULT writeNameTable(std::vector<std::uint8_t>& out, const CPQSIWordTable& table, const CPQSIExporter& exporter,
                       bool rankIds, bool compress) {
    // The layout is 28 running totals (112 bytes), the key count with its flag, one offset per
    // key, then the records. Totals and offsets are reserved as zeros and patched later, through
    // positions instead of pointers because the vector grows meanwhile.
    const std::size_t head = out.size();
    out.resize(head + 112, 0);
    const auto count = static_cast<std::uint32_t>(table.size());
    put32(out, count | (compress ? kCompressedFlag : 0));
    const std::size_t offsets = out.size();
    out.resize(offsets + 4 * std::size_t{count}, 0);

    std::array<std::uint32_t, 28> counts{};
    std::vector<std::uint8_t> block;
    std::uint32_t storedBefore = 0;  // bytes of the earlier blocks as stored
    std::uint32_t i = 0;
    auto flush = [&]() -> HRESULT {
        if (block.empty()) return S_OK;
        const std::size_t before = out.size();
        if (compress) {
            if (failed(appendCompressed(out, block.data(), static_cast<std::uint32_t>(block.size())))) return E_FAIL;
        } else {
            out.insert(out.end(), block.begin(), block.end());
        }
        // Measures what was really appended, so for packed blocks the two length fields are
        // included.
        storedBefore += static_cast<std::uint32_t>(out.size() - before);
        block.clear();
        return S_OK;
    };
    // A block size of 0 means 100 keys, so 250 keys make blocks of 100, 100 and 50. Without
    // compression the grouping leaves no trace in the output.
    const std::uint32_t perBlock = exporter.blockSize ? exporter.blockSize : 100;
    for (const auto& [key, ids] : table) {
        ++counts[firstCharacterSlot(key)];
        // Each offset counts from its own field. With 3 keys and a first record of 11 bytes ("ab",
        // its zero, a count and one id), entry 0 holds 12 and entry 1 holds 8 + 11 = 19. With
        // compression, earlier blocks count at their packed size and the current one by its
        // unpacked position.
        patch32(out.data() + offsets + 4 * std::size_t{i},
                4 * (count - i) + storedBefore + static_cast<std::uint32_t>(block.size()));
        // A key that starts with neither a digit nor a to z is written as "0", in line with the
        // slot it was counted in.
        const std::string stored =
            firstCharacterSlot(key) == 1 && (key.empty() || key[0] < '0' || key[0] > '9') ? std::string("0") : key;
        block.insert(block.end(), stored.begin(), stored.end());
        block.push_back(0);
        put32(block, static_cast<std::uint32_t>(ids.size()));
        for (std::uint32_t id : ids) put32(block, rankIds ? exporter.rankedSettlement(id) : id);
        ++i;
        if (i % perBlock == 0 && failed(flush())) return E_FAIL;
    }
    // Writes the last, partly filled block; does nothing when the key count was a multiple of the
    // block size.
    if (failed(flush())) return E_FAIL;
    std::uint32_t sum = 0;
    for (int k = 0; k < 28; ++k) {
        // Each field holds the number of keys in its slot and all slots before it: 3 keys with
        // digits and 2 with "a" give 0, 3, 5, and the last field equals the key count.
        sum += counts[k];
        patch32(out.data() + head + 4 * k, sum);
    }
    return S_OK;
}

HRESULT writePrefixRanking(std::vector<std::uint8_t>& out, const CPQSIExporter& exporter) {
    // Every leading part of every settlement name, with the names' settlements
    // in name order.
    std::map<std::string, std::vector<std::uint32_t>> prefixes;
    for (const auto& [name, settlement] : exporter.settlementNames)
        for (std::size_t n = 1; n <= name.size(); ++n) prefixes[name.substr(0, n)].push_back(settlement);
    std::size_t longest = 0;
    for (const auto& [prefix, settlements] : prefixes)
        if (settlements.size() >= exporter.rankingThreshold) longest = std::max(longest, prefix.size());
    // Every record has the same width, one byte more than the longest prefix that qualifies, so
    // even that one ends in a zero. If none qualifies, the width is 1 and no records follow.
    const auto width = static_cast<std::uint32_t>(longest + 1);
    const std::uint32_t length = exporter.rankingLength;
    std::uint32_t records = 0;
    const std::size_t head = out.size();
    // The number of records is not known yet, so a zero holds its place until the loop has counted
    // them.
    put32(out, 0);
    put16(out, width);
    put16(out, length);
    auto rankOf = [&](std::uint32_t s) {
        const auto r = exporter.settlementRanks.find(s);
        return r == exporter.settlementRanks.end() ? 0u : r->second;
    };
    for (const auto& [prefix, settlements] : prefixes) {
        if (settlements.size() < exporter.rankingThreshold) continue;
        std::vector<std::uint32_t> best;
        for (std::uint32_t s : settlements) {
            // Keeps the best settlements by falling rank. A newcomer goes before the first lower
            // rank and so behind its equals, which leaves ties in name order. With room for 2,
            // ranks 10, 30, 10 end as the 30 and the first 10.
            auto lower = std::find_if(best.begin(), best.end(), [&](std::uint32_t b) { return rankOf(b) < rankOf(s); });
            if (lower != best.end()) {
                best.insert(lower, s);
                if (best.size() > length) best.pop_back();
            } else if (best.size() < length) {
                best.push_back(s);
            }
        }
        const std::size_t at = out.size();
        out.resize(at + width, 0);
        std::memcpy(out.data() + at, prefix.data(), prefix.size());
        // Short lists are filled up with zeros, so each record takes width plus 4 times length
        // bytes.
        for (std::uint32_t k = 0; k < length; ++k) put32(out, k < best.size() ? exporter.rankedSettlement(best[k]) : 0);
        ++records;
    }
    patch32(out.data() + head, records);
    return S_OK;
}

HRESULT writeSettlementRoadTables(std::vector<std::uint8_t>& out, const CPQSIExporter& exporter) {
    const bool compress = exporter.compression != 0;
    const auto count = static_cast<std::uint32_t>(exporter.roadWordsBySettlement.size());
    put32(out, count | (compress ? kCompressedFlag : 0));
    const std::size_t pairs = out.size();
    // One pair per settlement: its id, then the distance from that second field to its table. With
    // a single pair the table follows directly and the distance is 4.
    out.resize(pairs + 8 * std::size_t{count}, 0);
    std::size_t k = 0;
    for (const auto& [settlement, table] : exporter.roadWordsBySettlement) {
        const std::size_t pair = pairs + 8 * k++;
        patch32(out.data() + pair, settlement);
        patch32(out.data() + pair + 4, static_cast<std::uint32_t>(out.size() - (pair + 4)));
        if (!compress) {
            if (failed(writeNameTable(out, table, exporter, false, false))) return E_FAIL;
            continue;
        }
        // The settlement's table is built without inner compression and then packed as one block,
        // so its offsets hold only after the whole block is unpacked.
        std::vector<std::uint8_t> sub;
        if (failed(writeNameTable(sub, table, exporter, false, false))) return E_FAIL;
        if (failed(appendCompressed(out, sub.data(), static_cast<std::uint32_t>(sub.size())))) return E_FAIL;
    }
    return S_OK;
}

void fillQsiHeader(std::uint8_t* header, const CPQSIExporter& e, const std::array<std::uint32_t, 12>& sections) {
    std::memset(header, 0, kQsiHeaderSize);
    std::memcpy(header, "QSI", 3);
    patch32(header + 3, e.formatNumber);
    std::memcpy(header + 7, e.fileIdentifier.data(), 16);
    patch32(header + 23, e.albumId);
    patch32(header + 27, e.volumeId);
    // The count has one byte, and 255 ids from byte 32 end exactly where the code page begins at
    // 287.
    const std::size_t related = std::min<std::size_t>(e.relatedVolumes.size(), 255);
    header[31] = static_cast<std::uint8_t>(related);
    if (related) std::memcpy(header + 32, e.relatedVolumes.data(), related);
    header[287] = static_cast<std::uint8_t>(e.codePage);
    header[288] = static_cast<std::uint8_t>(e.codePage >> 8);
    header[289] = static_cast<std::uint8_t>(e.charset);
    header[290] = static_cast<std::uint8_t>(e.charset >> 8);
    header[291] = e.compression;
    header[292] = static_cast<std::uint8_t>(e.blockSize);
    header[293] = static_cast<std::uint8_t>(e.blockSize >> 8);
    header[326] = static_cast<std::uint8_t>(e.streetWordMode);
    // Positions are stored in another order than the sections are written: the first field, at
    // 327, takes section 10, and section 1 lands at 363. Numbers start at 1, so entry 0 of the
    // array is not used.
    const int order[] = {10, 9, 8, 5, 6, 7, 3, 4, 2, 1, 11};
    for (int i = 0; i < 11; ++i) patch32(header + 327 + 4 * i, sections[order[i]]);
}

HRESULT writeQsiFile(base::CPFile& output, const CPQSIExporter& e) {
    // The file is written from its first byte, where the header goes.
    const std::uint32_t start = 0;
    HRESULT hr = S_OK;
    // Reserving the header first makes every position in this buffer equal to the position in the
    // file.
    std::vector<std::uint8_t> out(kQsiHeaderSize, 0);
    std::array<std::uint32_t, 12> sections{};
    const bool compress = e.compression != 0;
    const CPQSIWordTable* tables[] = {&e.settlementWords, &e.roadWords,      &e.routeNumbers,      &e.addressPointWords,
                                      &e.poiNameWords,    &e.poiStreetWords, &e.poiSettlementWords};
    for (int s = 1; s <= 7; ++s) {
        sections[s] = start + static_cast<std::uint32_t>(out.size());
        // Only the settlement table, section 1, has ranks put into its ids here; the other six
        // keep theirs as collected.
        if (failed(hr = writeNameTable(out, *tables[s - 1], e, s == 1, compress))) return hr;
    }
    sections[8] = start + static_cast<std::uint32_t>(out.size());
    if (failed(hr = writePrefixRanking(out, e))) return hr;
    sections[9] = start + static_cast<std::uint32_t>(out.size());
    if (failed(hr = writeSettlementRoadTables(out, e))) return hr;
    sections[10] = start + static_cast<std::uint32_t>(out.size());
    CPQSIWordTable names;
    for (const auto& [name, settlement] : e.settlementNames) names[name].push_back(settlement);
    if (failed(hr = writeNameTable(out, names, e, true, compress))) return hr;
    // Without postcodes the section is left out and its header field stays 0. When present, the
    // table is written uncompressed whatever the setting.
    if (!e.postcodes.empty()) {
        sections[11] = start + static_cast<std::uint32_t>(out.size());
        if (failed(hr = writeNameTable(out, e.postcodes, e, true, false))) return hr;
    }
    fillQsiHeader(out.data(), e, sections);
    // Positions are 32-bit, so a larger index is refused here, before a single byte has gone to
    // the output.
    if (out.size() > 0xFFFFFFF0u) return E_FAIL;
    if (failed(hr = output.writeExact(out.data(), static_cast<std::uint32_t>(out.size())))) return hr;
    std::uint32_t filler = 0;
    return writeAlignmentFiller(output, filler);
}

}  // namespace manager
