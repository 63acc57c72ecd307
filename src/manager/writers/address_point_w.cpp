/*
 * Turns address points, and the names that list them, into byte records. resolveReferences has to
 * run first: it swaps temporary string ids for text offsets and source ids for final ones, in
 * place. internalSerialize then builds the record in memory and writes it with one call, the point
 * by way of a coder that holds plain final values. A name gathers its box and list through
 * addPoint and finds its points by the family they register in.
 */
#include "manager/writers/address_point_w.h"

#include "manager/writers/record_bytes.h"
#include "manager/writers/text_index_files.h"

#include <cstring>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

HRESULT resolveText(const CPIdTranslation& translation, std::uint32_t& text) {
    return text == 0 ? S_OK : translation.findString(text, text);
}

}  // namespace

// ---- address points

HRESULT CPAddressPointW::resolveReferences(const CPIdTranslation& translation) {
    // Run this once: a text carries no mark that it is resolved, so a second run would look up an
    // offset as if it were a temporary id. The road's kind does tell.
    for (std::uint32_t* text : {&houseNumberId, &extraTextId, &streetId})
        if (failed(resolveText(translation, *text))) return E_FAIL;
    if (isNullReference(road)) {
        road = finalId(0);
        return S_OK;
    }
    if (road.getKind() == kIdFinal) return S_OK;
    std::uint32_t target = 0;
    if (failed(translation.find(kFamilyRoadElement, road, target))) return E_FAIL;
    road = finalId(target);
    return S_OK;
}

HRESULT CPAddressPointW::internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) {
    CPAddressPointCoder coder;
    coder.x = position.x;
    coder.y = position.y;
    coder.road = road.getKind() == kIdFinal ? road.getObjectId() : 0;
    coder.houseNumber = houseNumberId;
    coder.extraText = extraTextId;
    coder.street = streetId;
    return coder.internalSerialize(file, queue);
}

HRESULT CPAddressPointCoder::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    std::vector<std::uint8_t> record;
    record.push_back(0);
    append<std::int32_t>(record, x);
    append<std::int32_t>(record, y);
    // The low 8 bits of the object id are dropped to fit 24 bits: 0x00012300 is stored as
    // 0x000123.
    append24(record, road >> 8);
    append24(record, houseNumber);
    // With a street but no extra text the mask is 2 and one offset follows. The record is 16 to 22
    // bytes long.
    record.push_back(static_cast<std::uint8_t>((extraText != 0 ? 1 : 0) | (street != 0 ? 2 : 0)));
    if (extraText != 0) append24(record, extraText);
    if (street != 0) append24(record, street);
    return file.writeExact(record.data(), static_cast<std::uint32_t>(record.size()));
}

// ---- address point names

base::SPIntPoint CPAddressPointNameW::getCenter() const { return boxCenter(box); }

HRESULT CPAddressPointNameW::scale(std::int32_t numerator, std::int32_t denominator) {
    box = scaleBox(box, numerator, denominator);
    return S_OK;
}

void CPAddressPointNameW::addPoint(const CPAddressPointW& point) {
    points.push_back(point.id);
    box.widen(point.getBoundingBox());
}

HRESULT CPAddressPointNameW::resolveReferences(const CPIdTranslation& translation) {
    if (failed(resolveText(translation, nameId))) return E_FAIL;
    for (CPId& point : points) {
        if (point.getKind() == kIdFinal) continue;
        std::uint32_t target = 0;
        if (failed(translation.find(kFamilyAddressPoint, point, target))) return E_FAIL;
        point = finalId(target);
    }
    return S_OK;
}

HRESULT CPAddressPointNameW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    if (const HRESULT listed = writeTextIndexAddressPointName(getFinalId(), nameId); failed(listed)) return listed;
    if (points.size() > kMaxPointsOfAName) return E_FAIL;
    std::vector<std::uint8_t> record;
    record.push_back(0);
    // Counted from this field at byte 1: 1 + 5 = 6, where the point count stands after the 3-byte
    // name.
    append<std::uint16_t>(record, 5);  // the list follows the 6-byte head
    append24(record, nameId);
    append<std::uint16_t>(record, static_cast<std::uint16_t>(points.size()));
    for (const CPId& point : points) append24(record, point.getKind() == kIdFinal ? point.getObjectId() >> 8 : 0);
    return file.writeExact(record.data(), static_cast<std::uint32_t>(record.size()));
}

}  // namespace manager
