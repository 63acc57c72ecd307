/*
 * Resolves the references of roads, serves their geometry from raw or packed points, and writes
 * plain and brunnel records. A road is scaled first, then optionally packed, since packing empties
 * `points` and ends scaling. For writing, fillCoder hands the resolved values to CPRoadCoder,
 * which appends the variable parts behind a fixed header and stores each one's offset as it is
 * reached.
 */
#include "manager/writers/road_w.h"

#include "manager/writers/record_bytes.h"

#include <cstring>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

// ---- roads

HRESULT CPRoadW::resolveReferences(const CPIdTranslation& translation) {
    for (std::uint32_t& text : houseNumbers)
        if (text != 0 && failed(translation.findString(text, text))) return E_FAIL;
    // Leaves the reference final in each successful case: null becomes final id 0, a final one
    // stays as it is, and others are looked up. Repeating it on a resolved reference therefore
    // changes nothing.
    const auto resolve = [&](CPId& ref) {
        if (isNullReference(ref)) {
            ref = finalId(0);
            return S_OK;
        }
        if (ref.getKind() == kIdFinal) return S_OK;
        std::uint32_t target = 0;
        if (failed(translation.find(kFamilyRoadName, ref, target))) return E_FAIL;
        ref = finalId(target);
        return S_OK;
    };
    if (failed(resolve(name))) return E_FAIL;
    for (CPId& number : routeNumbers)
        if (failed(resolve(number))) return E_FAIL;
    return S_OK;
}

SPBoxW CPRoadW::getBoundingBox() const {
    // A packed shape keeps its box at its head, so this decodes no points.
    return packed_.isEmpty() ? CPLineW::getBoundingBox() : packed_.getBoundingBox();
}

bool CPRoadW::intersects(const SPBoxW& rect) const {
    if (packed_.isEmpty()) return CPLineW::intersects(rect);
    const SPBoxW box = packed_.getBoundingBox();
    // The box test comes first because getPoints decodes the whole shape into a new vector.
    return box.intersects(rect) && lineMeets(packed_.getPoints(), box, rect);
}

HRESULT CPRoadW::scale(std::int32_t numerator, std::int32_t denominator) {
    return packed_.isEmpty() ? CPLineW::scale(numerator, denominator) : E_FAIL;
}

void CPRoadW::packPoints(CPByteArena& store) {
    if (!packed_.isEmpty() || points.empty()) return;
    // The line is packed as a shape of one ring. The points are released only afterwards, as pack
    // reads them.
    packed_.pack(std::span(&points.get(), 1), store);
    points.release();
}

std::vector<base::SPIntPoint> CPRoadW::getPoints() const {
    return packed_.isEmpty() ? points.get() : packed_.getPoints();
}

void CPRoadW::fillCoder(CPRoadCoder& coder, std::vector<base::SPIntPoint>& unpacked) const {
    coder.attributes = attributes;
    coder.name = name.getKind() == kIdFinal ? name.getObjectId() : 0;
    for (const CPId& number : routeNumbers)
        if (number.getKind() == kIdFinal && number.getObjectId() != 0)
            coder.routeNumbers.push_back(number.getObjectId());
    coder.houseNumbers[0] = houseNumbers[0];
    coder.houseNumbers[1] = houseNumbers[1];
    if (!packed_.isEmpty()) unpacked = packed_.getPoints();
    // The coder only borrows the points, so both the road and `unpacked` must outlive its
    // internalSerialize; the callers keep `unpacked` beside the coder for that.
    coder.points = packed_.isEmpty() ? &points.get() : &unpacked;
}

HRESULT CPRoadW::internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) {
    CPRoadCoder coder;
    std::vector<base::SPIntPoint> unpacked;
    fillCoder(coder, unpacked);
    return coder.internalSerialize(file, queue);
}

// ---- bridges and tunnels

HRESULT CPRoadBrunnelW::scale(std::int32_t numerator, std::int32_t denominator) {
    // The road goes first: if it is packed this fails before any part is touched, so parts and
    // course keep the same scale.
    const HRESULT hr = CPRoadW::scale(numerator, denominator);
    if (failed(hr)) return hr;
    for (SPBrunnelPartW& part : parts)
        for (base::SPIntPoint& p : part.points) {
            p.x = scaleCoordinate(p.x, numerator, denominator);
            p.y = scaleCoordinate(p.y, numerator, denominator);
        }
    return S_OK;
}

HRESULT CPRoadBrunnelW::internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) {
    CPRoadCoder coder;
    std::vector<base::SPIntPoint> unpacked;
    fillCoder(coder, unpacked);
    // Set even when there are no parts, because a non-null pointer selects the 12-byte header of
    // the brunnel layout.
    coder.parts = &parts;
    return coder.internalSerialize(file, queue);
}

// ---- the record

namespace {

// The parts list and the parts, appended to a brunnel record whose parts
// offset lies at `field`.
HRESULT appendParts(std::vector<std::uint8_t>& record, std::size_t field, const std::vector<SPBrunnelPartW>& parts) {
    if (parts.empty()) return S_OK;
    // The road's line block lies between the field and the list, so a long course uses up this
    // 16-bit reach at 8 bytes a point.
    if (parts.size() > 0xFFFF || record.size() - field > 0xFFFF) return E_FAIL;
    put<std::uint16_t>(record, field, static_cast<std::uint16_t>(record.size() - field));
    const std::size_t list = record.size();
    append<std::uint16_t>(record, static_cast<std::uint16_t>(parts.size()));
    // The offset slots are reserved as zeros first, since each part's place is known only once the
    // parts before it are appended.
    record.resize(record.size() + 2 * parts.size(), 0);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t slot = list + 2 + 2 * i;
        if (parts[i].points.size() < 2 || parts[i].points.size() > kMaxLinePoints || record.size() - slot > 0xFFFF)
            return E_FAIL;
        // With two parts, the first slot is at list + 2 and its part at list + 6, giving 4. If
        // that part has two points it takes 1 + 26 bytes, so the second slot, at list + 4, gets 33
        // - 4 = 29.
        put<std::uint16_t>(record, slot, static_cast<std::uint16_t>(record.size() - slot));
        record.push_back(static_cast<std::uint8_t>(parts[i].kind & 7));
        const HRESULT hr = appendLineBlock(record, parts[i].points);
        if (failed(hr)) return hr;
    }
    return S_OK;
}

}  // namespace

HRESULT CPRoadCoder::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    if (!points || points->size() < 2 || points->size() > kMaxLinePoints || routeNumbers.size() > 255) return E_FAIL;
    // A brunnel's record carries its parts offset behind the road's fields.
    const std::size_t kHeader = parts ? 12 : 10;
    std::vector<std::uint8_t> record(kHeader, 0);
    record[3] = attributes;
    // Three bytes, least significant first, without the id's low byte: 0x01234500 becomes 45 23
    // 01.
    for (int i = 0; i < 3; ++i) record[4 + i] = static_cast<std::uint8_t>((name >> 8) >> (8 * i));

    // The optional texts: a mask byte and the texts of the bits set.
    const std::uint8_t mask =
        static_cast<std::uint8_t>((houseNumbers[0] != 0 ? 1 : 0) | (houseNumbers[1] != 0 ? 2 : 0));
    if (mask != 0) {
        // The texts come directly behind the header, which keeps this offset within one byte: 10 -
        // 9 = 1 for a plain road, 12 - 9 = 3 for a brunnel.
        record[9] = static_cast<std::uint8_t>(record.size() - 9);
        record.push_back(mask);
        for (std::uint32_t text : houseNumbers)
            if (text != 0) append24(record, text);
    }
    if (!routeNumbers.empty()) {
        // Counted from byte 7: 3 for a plain road without texts, 10 when both texts (a mask and 6
        // bytes) come before the list.
        put<std::uint16_t>(record, 7, static_cast<std::uint16_t>(record.size() - 7));
        record.push_back(static_cast<std::uint8_t>(routeNumbers.size()));
        for (std::uint32_t number : routeNumbers) append24(record, number >> 8);
    }

    // The line block.
    put<std::uint16_t>(record, 1, static_cast<std::uint16_t>(record.size() - 1));
    // The offset at byte 1 was taken just before this append, so it points at the block: 10 - 1 =
    // 9 for a plain road without texts or numbers.
    HRESULT hr = appendLineBlock(record, *points);
    if (failed(hr)) return hr;
    if (parts && failed(hr = appendParts(record, 10, *parts))) return hr;
    return file.writeExact(record.data(), static_cast<std::uint32_t>(record.size()));
}

}  // namespace manager
