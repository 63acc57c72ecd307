/*
 * Turns settlements, points of interest and ghosts into the bytes of their records. The steps
 * share state and depend on order: resolveReferences replaces text ids and references in place,
 * encodeGeometry packs a settlement's point and outline relative to its current box, checkGeometry
 * decodes those bits again, and internalSerialize writes the result. Settlements and points of
 * interest first add a text index entry, then hand their fields to a coder, which works out the
 * length codes and flags and writes the record in a single call.
 */
#include "manager/writers/objects_w.h"

#include "base/codec/bit_field.h"
#include "data/kvdf_packed_point.h"
#include "data/packed_coords.h"
#include "manager/writers/packed_area_w.h"
#include "manager/writers/text_index_files.h"

#include <cstring>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

// Appends the low `code` bytes of a value, little-endian.
void putValue(std::vector<std::uint8_t>& out, std::uint32_t value, std::uint8_t code) {
    // Value 0x012345 with code 3 gives 45 23 01. A code of 0 appends nothing, so an absent field
    // takes no room.
    for (std::uint8_t i = 0; i < code; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Drops the low 8 bits of the id and stores the other 24: 0x00012300 becomes 23 01 00.
void putReference(std::vector<std::uint8_t>& out, std::uint32_t finalObjectId) { putValue(out, finalObjectId >> 8, 3); }

// Rounds up to whole bytes, so 13 bits take 2, and `bytes` must hold at least that many. The bit
// count itself is not written.
void putBits(std::vector<std::uint8_t>& out, const SPBitString* bits) {
    if (!bits || bits->bitCount == 0) return;
    const std::size_t n = (bits->bitCount + 7) / 8;
    out.insert(out.end(), bits->bytes.begin(), bits->bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

HRESULT writeRecord(base::CPFile& file, const std::vector<std::uint8_t>& record) {
    return file.writeExact(record.data(), static_cast<std::uint32_t>(record.size()));
}

// Offsets and references keep their low 24 bits in the records.
constexpr std::uint32_t low24(std::uint32_t v) { return v & 0xFFFFFFu; }

// Id 0 means no text and succeeds without a lookup; any other id is overwritten in place by the
// lookup.
HRESULT resolveText(const CPIdTranslation& translation, std::uint32_t& text) {
    if (text == 0) return S_OK;
    return translation.findString(text, text);
}

}  // namespace

// ---- ghosts

CPGhostW::CPGhostW(CPSpatialObjectW& target) : CPSpatialObjectW(target.id, target.featureCode), target_(&target) {}

// Copies the target's final id as it is now, so the target must have received it before its ghost
// is resolved.
HRESULT CPGhostW::resolveReferences(const CPIdTranslation&) {
    targetId = target_->getFinalId();
    return S_OK;
}

// The whole record is three bytes, taken from targetId and not from the target itself, so
// resolveReferences has to run first.
HRESULT CPGhostW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    std::vector<std::uint8_t> record;
    putReference(record, targetId);
    return writeRecord(file, record);
}

// ---- settlements

HRESULT CPSettlementW::offsetIds(std::int32_t delta) {
    base::ignoreResult(CPObjectW::offsetIds(delta), "moving an id only adds to it, and answers S_OK");
    const std::uint32_t v = reference.getObjectId();
    // Only references from 5000000 up move along with the id; lower ones stay. A negative delta
    // works through unsigned wraparound: 5000010 with -10 gives 5000000.
    if (v >= 5000000)
        reference = CPId(reference.getKind(), v + static_cast<std::uint32_t>(delta), reference.getSource(),
                         reference.getValue());
    return S_OK;
}

// A text or reference that cannot be translated fails the settlement, whereas CPPOIW keeps an
// unmatched reference as none. Fields change one by one, so a failure can leave nameId already
// translated.
HRESULT CPSettlementW::resolveReferences(const CPIdTranslation& translation) {
    if (failed(resolveText(translation, nameId))) return E_FAIL;
    if (failed(resolveText(translation, secondTextId))) return E_FAIL;
    if (isNullReference(reference)) {
        reference = finalId(0);
        return S_OK;
    }
    std::uint32_t target = 0;
    // The second family is searched only when the settlement family has no match.
    if (failed(translation.find(kFamilySettlement, reference, target)) &&
        failed(translation.find(kFamilyRoadElementAlt, reference, target)))
        return E_FAIL;
    reference = finalId(target);
    return S_OK;
}

// Computed afresh on each call, so it follows a change of position or outline at once. The packed
// bits are offsets from its minimum corner and no longer match once that corner moves.
SPBoxW CPSettlementW::getBoundingBox() const {
    SPBoxW box = position.getBoundingBox();
    for (const auto& ring : outline_)
        for (const base::SPIntPoint& p : ring) box.widen(p.x, p.y);
    return box;
}

// With an outline only boxes are compared, so a rectangle in a corner of the box that the rings
// never reach still counts.
bool CPSettlementW::intersects(const SPBoxW& rect) const {
    return outline_.empty() ? position.isInside(rect) : getBoundingBox().intersects(rect);
}

// Leaves pointBits and areaBits as they were, so encodeGeometry must run after the last scaling.
HRESULT CPSettlementW::scale(std::int32_t numerator, std::int32_t denominator) {
    position.scale(numerator, denominator);
    for (auto& ring : outline_)
        for (base::SPIntPoint& p : ring) {
            p.x = scaleCoordinate(p.x, numerator, denominator);
            p.y = scaleCoordinate(p.y, numerator, denominator);
        }
    return S_OK;
}

// An empty list of rings is refused too, so this cannot clear an outline. Rings that pass have at
// least one point, which the modulo in outlineReadsBack relies on.
HRESULT CPSettlementW::setOutline(std::vector<std::vector<base::SPIntPoint>> rings) {
    if (!fitsPackedArea(rings)) return E_FAIL;
    outline_ = std::move(rings);
    return S_OK;
}

namespace {

// Whether the packed outline reads back as the rings, each closed on its first point.
bool outlineReadsBack(const SPBitString& bits, const data::CPRECT& rect, int widthX, int widthY,
                      const std::vector<std::vector<base::SPIntPoint>>& rings) {
    data::SPDecodedShape shape;
    if (!data::decodePackedArea(base::ByteView(bits.bytes.data(), bits.bytes.size()), rect, widthX, widthY, shape) ||
        shape.ringCounts.size() != rings.size())
        return false;
    std::size_t at = 0;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        const auto& ring = rings[r];
        // The count and the remaining length are checked before any point of the ring is indexed.
        if (shape.ringCounts[r] != static_cast<int>(ring.size() + 1) || at + ring.size() + 1 > shape.points.size())
            return false;
        for (std::size_t i = 0; i <= ring.size(); ++i) {
            // The modulo returns to the first point at the end: a ring of 3 is compared with 4
            // decoded points, as 0, 1, 2, 0.
            const base::SPIntPoint& p = ring[i % ring.size()];
            if (shape.points[at + i].x != p.x || shape.points[at + i].y != p.y) return false;
        }
        at += ring.size() + 1;
    }
    // Decoded points left over after the last ring also count as a mismatch.
    return at == shape.points.size();
}

}  // namespace

HRESULT CPSettlementW::encodeGeometry(const SPFileGeometryConfig&, const SPRegionGeometryConfig& region) {
    const SPBoxW box = getBoundingBox();
    base::CPBitWriter writer(region.bw + region.bh);
    // Stored relative to the box: with an outline from x 100 to 180 and the position at 130, the
    // field holds 30. The unsigned subtraction avoids signed overflow.
    writer.write(region.bw, static_cast<std::uint32_t>(position.x) - static_cast<std::uint32_t>(box.minX));
    writer.write(region.bh, static_cast<std::uint32_t>(position.y) - static_cast<std::uint32_t>(box.minY));
    pointBits.bitCount = static_cast<std::uint32_t>(writer.getBitCount());
    const std::size_t n = (pointBits.bitCount + 7) / 8;
    pointBits.bytes.assign(writer.getBuffer(), writer.getBuffer() + n);
    // Cleared first, so bits of an earlier encoding cannot survive and a settlement without an
    // outline gets no area flag in its record.
    areaBits = SPBitString();
    if (outline_.empty()) return S_OK;
    return encodePackedArea(outline_, box.minX, box.minY, box.maxX, box.maxY, region.bw, region.bh, areaBits) ? S_OK
                                                                                                              : E_FAIL;
}

// Decodes with the box and region widths that encodeGeometry used, so both calls need the same
// region and an unchanged shape between them.
HRESULT CPSettlementW::checkGeometry(const SPFileGeometryConfig&, const SPRegionGeometryConfig& region) const {
    const SPBoxW box = getBoundingBox();
    base::SPIntPoint decoded;
    const base::SPIntRect rect(box.minX, box.minY, box.maxX, box.maxY);
    if (failed(data::decodeKvdfPackedPoint(base::ByteView(pointBits.bytes.data(), pointBits.bytes.size()),
                                           pointBits.bitCount, rect, region.bw, region.bh, decoded)))
        return E_FAIL;
    if (decoded != base::SPIntPoint(position.x, position.y)) return E_FAIL;
    if (outline_.empty()) return S_OK;
    const data::CPRECT stored{box.minX, box.minY, box.maxX, box.maxY};
    return outlineReadsBack(areaBits, stored, region.bw, region.bh, outline_) ? S_OK : E_FAIL;
}

HRESULT CPSettlementW::internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) {
    HRESULT hr = writeTextIndexSettlement(getFinalId(), nameId, getRank());
    if (failed(hr)) return hr;
    if (nameId == 0) return E_FAIL;  // every stored settlement has a name
    CPSettlementCoder coder;
    coder.flags = flags;
    coder.nameOffset = nameId;
    coder.secondTextOffset = secondTextId;
    coder.value = value;
    // The coder takes the reference already shifted, and only borrows the two bit strings, which
    // stay owned by this settlement.
    coder.reference = reference.getObjectId() >> 8;
    coder.pointBits = &pointBits;
    coder.areaBits = &areaBits;
    return coder.internalSerialize(file, queue);
}

HRESULT CPSettlementCoder::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    const std::uint8_t nameCode = lengthCode(low24(nameOffset));
    const std::uint8_t secondCode = lengthCode(low24(secondTextOffset));
    // A value of 24 bits or more does not fit the record and is left out.
    const std::uint8_t valueCode = value > 0xFFFFFFu ? 0 : lengthCode(value);
    const bool hasReference = low24(reference) != 0;
    const bool hasArea = areaBits && areaBits->bitCount != 0;
    std::vector<std::uint8_t> record;
    // Bits 0-1, 2-3 and 4-5 hold the three lengths. A two-byte name, no second text, a one-byte
    // value and a reference without an area give 0x02 | 0x10 | 0x40 = 0x52.
    record.push_back(static_cast<std::uint8_t>(nameCode | (secondCode << 2) | (valueCode << 4) |
                                               (hasReference ? 0x40 : 0) | (hasArea ? 0x80 : 0)));
    record.push_back(flags);
    putValue(record, nameOffset, nameCode);
    putValue(record, secondTextOffset, secondCode);
    putValue(record, value, valueCode);
    // Already shifted by the caller; putReference would shift it a second time.
    if (hasReference) putValue(record, reference, 3);
    putBits(record, pointBits);
    if (hasArea) putBits(record, areaBits);
    return writeRecord(file, record);
}

// ---- points of interest

CPPOIW::CPPOIW(const CPId& sourceId, std::uint16_t code) : CPPointW(sourceId, code) {}

HRESULT CPPOIW::resolveReferences(const CPIdTranslation& translation) {
    for (int i = 0; i <= kPOIMedia; ++i)
        if (failed(resolveText(translation, texts[i]))) return E_FAIL;
    // References that name no object of the file are kept as none.
    const auto resolve = [&](int slot, std::initializer_list<int> families) {
        CPId& ref = references[slot];
        // An empty slot is left untouched. For the others the families are tried in the order
        // listed and the first match wins, so that order decides when several could match.
        if (ref.isEmpty()) return;
        std::uint32_t target = 0;
        for (int family : families)
            if (base::succeeded(translation.find(family, ref, target))) break;
        ref = finalId(target);
    };
    resolve(kPOISettlement, {kFamilyRoadElementAlt, kFamilySettlement});
    resolve(1, {kFamilyPOIReference});
    resolve(2, {kFamilyRoadElement});
    return S_OK;
}

HRESULT CPPOIW::internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) {
    const std::uint32_t settlement = references.getAt(kPOISettlement).getObjectId();
    // The index receives the translated texts and the full settlement id, so resolveReferences
    // must have run; the record later drops that id's low 8 bits.
    HRESULT hr = writeTextIndexPOI(getFinalId(), texts.getAt(kPOIName), texts.getAt(kPOIStreet), settlement);
    if (failed(hr)) return hr;
    CPPOICoder coder;
    coder.name = texts.getAt(kPOIName);
    coder.street = texts.getAt(kPOIStreet);
    coder.text3 = texts.getAt(kPOIText3);
    coder.text4 = texts.getAt(kPOIText4);
    coder.media = texts.getAt(kPOIMedia);
    for (int i = 0; i < 3; ++i) coder.references[i] = references.getAt(i).getObjectId();
    return coder.internalSerialize(file, queue);
}

HRESULT CPPOICoder::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    const std::uint32_t values[5] = {low24(name), low24(street), low24(text3), low24(text4), low24(media)};
    std::uint8_t codes[5];
    for (int i = 0; i < 5; ++i) codes[i] = lengthCode(values[i]);
    // The first byte is filled by four text lengths, so the media length goes into bits 0-1 here
    // and the reference flags into bits 2-4. A two-byte media offset with references 0 and 2 gives
    // 0x02 | 0x04 | 0x10 = 0x16.
    std::uint8_t second = codes[4];
    for (int i = 0; i < 3; ++i)
        if ((references[i] >> 8) != 0) second = static_cast<std::uint8_t>(second | (0x04 << i));
    std::vector<std::uint8_t> record;
    record.push_back(static_cast<std::uint8_t>(codes[0] | (codes[1] << 2) | (codes[2] << 4) | (codes[3] << 6)));
    record.push_back(second);
    for (int i = 0; i < 5; ++i) putValue(record, values[i], codes[i]);
    // Uses the same test as the flags above; the two must agree, or the record would not match its
    // own header.
    for (int i = 0; i < 3; ++i)
        if ((references[i] >> 8) != 0) putReference(record, references[i]);
    return writeRecord(file, record);
}

}  // namespace manager
