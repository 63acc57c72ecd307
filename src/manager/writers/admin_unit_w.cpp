/*
 * Resolves, scales and writes administrative units. resolveReferences must come before
 * internalSerialize, which takes the name as a text offset and writes a parent that is not final
 * as 0. The record is a zeroed head of fixed size, filled in by byte position, with the outline
 * block appended behind it.
 */
#include "manager/writers/admin_unit_w.h"

#include "manager/writers/record_bytes.h"

#include <cstring>
#include <vector>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

constexpr std::size_t kMemberListField = 20;
constexpr std::size_t kOutlineField = 22;
constexpr std::size_t kHeadSize = 24;

}  // namespace

// The label is scaled here because it is a point of its own, apart from the rings of the area.
HRESULT CPAdminUnitW::scale(std::int32_t numerator, std::int32_t denominator) {
    label = {scaleCoordinate(label.x, numerator, denominator), scaleCoordinate(label.y, numerator, denominator)};
    return CPAreaW::scale(numerator, denominator);
}

HRESULT CPAdminUnitW::resolveReferences(const CPIdTranslation& translation) {
    if (nameId != 0 && failed(translation.findString(nameId, nameId))) return E_FAIL;
    if (isNullReference(parent)) {
        parent = finalId(0);
    } else if (parent.getKind() != kIdFinal) {
        std::uint32_t target = 0;
        if (failed(translation.find(kFamilySettlement, parent, target))) return E_FAIL;
        parent = finalId(target);
    }
    return S_OK;
}

HRESULT CPAdminUnitW::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    std::vector<std::uint8_t> record(kHeadSize, 0);
    put<std::int32_t>(record, 1, label.x);
    put<std::int32_t>(record, 5, label.y);
    for (int i = 0; i < 3; ++i) record[9 + i] = static_cast<std::uint8_t>(nameId >> (8 * i));
    // Level 4 with kind 1 gives 0x14; a kind above 15 would lose its upper bits.
    record[15] = static_cast<std::uint8_t>((level & 0x0F) | (kind << 4));
    record[16] = flag;
    const std::uint32_t parentId = parent.getKind() == kIdFinal ? parent.getObjectId() >> 8 : 0;
    for (int i = 0; i < 3; ++i) record[17 + i] = static_cast<std::uint8_t>(parentId >> (8 * i));
    put<std::uint16_t>(record, kMemberListField, 0);
    // The offset counts from its own field: 24 - 22 = 2, so the block must start right at the end
    // of the head.
    put<std::uint16_t>(record, kOutlineField, static_cast<std::uint16_t>(kHeadSize - kOutlineField));
    const HRESULT hr = appendAreaBlock(record, rings);
    if (failed(hr)) return hr;
    return file.writeExact(record.data(), static_cast<std::uint32_t>(record.size()));
}

}  // namespace manager
