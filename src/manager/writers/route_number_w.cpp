#include "manager/writers/route_number_w.h"

#include "manager/writers/text_index_files.h"

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

/// The bytes a value takes: none for 0, else 1 to 3.
std::uint8_t lengthOf(std::uint32_t value) {
    if (value == 0) return 0;
    if (value < 0x100) return 1;
    if (value < 0x10000) return 2;
    return 3;
}

void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

base::SPIntPoint CPRouteNumberW::getCenter() const {
    if (box.isEmpty()) return {};
    return {static_cast<std::int32_t>((static_cast<std::int64_t>(box.minX) + box.maxX) / 2),
            static_cast<std::int32_t>((static_cast<std::int64_t>(box.minY) + box.maxY) / 2)};
}

HRESULT CPRouteNumberW::scale(std::int32_t numerator, std::int32_t denominator) {
    if (box.isEmpty()) return S_OK;
    box = SPBoxW(scaleCoordinate(box.minX, numerator, denominator), scaleCoordinate(box.minY, numerator, denominator),
                 scaleCoordinate(box.maxX, numerator, denominator), scaleCoordinate(box.maxY, numerator, denominator));
    return S_OK;
}

HRESULT CPRouteNumberW::resolveReferences(const CPIdTranslation& translation) {
    for (std::uint32_t* text : {&nameId, &secondTextId})
        if (*text != 0 && failed(translation.findString(*text, *text))) return E_FAIL;
    if (isNullReference(adminUnit)) {
        adminUnit = finalId(0);
    } else if (adminUnit.getKind() != kIdFinal) {
        std::uint32_t target = 0;
        if (failed(translation.find(kFamilySettlement, adminUnit, target)) &&
            failed(translation.find(kFamilyRoadElementAlt, adminUnit, target)))
            return E_FAIL;
        adminUnit = finalId(target);
    }
    for (CPId& component : components) {
        if (component.getKind() == kIdFinal) continue;
        std::uint32_t target = 0;
        if (failed(translation.find(kFamilyRoadNameAggregate, component, target))) return E_FAIL;
        component = finalId(target);
    }
    return S_OK;
}

HRESULT CPRouteNumberW::internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) {
    if (const HRESULT listed = writeTextIndexRouteNumber(getFinalId(), nameId); failed(listed)) return listed;
    CPRouteNumberCoder coder;
    coder.name = nameId;
    coder.secondText = secondTextId;
    coder.adminUnit = adminUnit.getKind() == kIdFinal ? adminUnit.getObjectId() : 0;
    for (const CPId& component : components)
        if (component.getKind() == kIdFinal && component.getObjectId() != 0)
            coder.components.push_back(component.getObjectId());
    return coder.internalSerialize(file, queue);
}

HRESULT CPRouteNumberCoder::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    if (components.size() > 0xFFFFFF) return E_FAIL;
    const std::uint32_t values[3] = {name & 0xFFFFFFu, secondText & 0xFFFFFFu,
                                     static_cast<std::uint32_t>(components.size())};
    const bool hasUnit = (adminUnit >> 8) != 0;
    std::uint8_t header = hasUnit ? 1 : 0;
    for (int i = 0; i < 3; ++i) header = static_cast<std::uint8_t>(header | (lengthOf(values[i]) << (1 + 2 * i)));
    std::vector<std::uint8_t> record{header};
    if (hasUnit) appendLittleEndian(record, adminUnit >> 8, 3);
    for (const std::uint32_t value : values) appendLittleEndian(record, value, lengthOf(value));
    for (const std::uint32_t component : components) appendLittleEndian(record, component >> 8, 3);
    return file.writeExact(record.data(), static_cast<std::uint32_t>(record.size()));
}

}  // namespace manager
