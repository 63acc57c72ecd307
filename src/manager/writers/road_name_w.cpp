/*
 * Resolves a street's temporary references and writes its road-name record. resolveReferences has
 * to run before internalSerialize, which takes the text ids as string offsets and leaves out
 * references that are not final. The values then pass through CPRoadNameCoder, which lays out the
 * bytes and writes them in one call.
 */
#include "manager/writers/road_name_w.h"

#include "manager/writers/record_bytes.h"
#include "manager/writers/text_index_files.h"

#include <cstring>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

base::SPIntPoint CPStreetObjectW::getCenter() const { return boxCenter(box); }

HRESULT CPStreetObjectW::scale(std::int32_t numerator, std::int32_t denominator) {
    box = scaleBox(box, numerator, denominator);
    return S_OK;
}

HRESULT CPStreetObjectW::resolveReferences(const CPIdTranslation& translation) {
    // Unlike a CPId, a text id carries no mark of being resolved: a second run would look up an
    // offset as if it were a temporary id.
    for (std::uint32_t* text : {&nameId, &secondTextId})
        if (*text != 0 && failed(translation.findString(*text, *text))) return E_FAIL;
    if (isNullReference(adminUnit)) {
        adminUnit = finalId(0);
    } else if (adminUnit.getKind() != kIdFinal) {
        std::uint32_t target = 0;
        // The settlement family is asked first, so it wins when both families know the id.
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

HRESULT CPRoadNameW::internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) {
    const std::uint32_t unit = adminUnit.getKind() == kIdFinal ? adminUnit.getObjectId() : 0;
    // The name enters the text index before the record is built; if that fails, nothing goes to
    // the file.
    if (const HRESULT listed = writeTextIndexRoad(getFinalId(), nameId, unit); failed(listed)) return listed;
    CPRoadNameCoder coder;
    for (const CPId& component : components)
        if (component.getKind() == kIdFinal && component.getObjectId() != 0)
            coder.components.push_back(component.getObjectId());
    coder.name = nameId;
    coder.secondText = secondTextId;
    coder.adminUnit = adminUnit.getKind() == kIdFinal ? adminUnit.getObjectId() : 0;
    coder.box = box;
    return coder.internalSerialize(file, queue);
}

HRESULT CPRoadNameCoder::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    if (box.isEmpty() || components.size() > 0xFFFF) return E_FAIL;
    std::vector<std::uint8_t> record;
    record.push_back(0);
    // The offset counts from its own place at byte 1, so 1 + 28 = 29, and the head is 1 + 2 + 3 +
    // 3 + 3 + 16 + 1 bytes. A new head field changes this number.
    append<std::uint16_t>(record, 28);  // the component list follows the 29-byte head
    append24(record, name);
    append24(record, secondText);
    // References drop the low byte of the id: 0x01234500 is stored as 0x012345.
    append24(record, adminUnit >> 8);
    for (std::int32_t v : {box.minX, box.minY, box.maxX, box.maxY}) append<std::int32_t>(record, v);
    record.push_back(0);  // no listed objects
    append<std::uint16_t>(record, static_cast<std::uint16_t>(components.size()));
    for (std::uint32_t component : components) append24(record, component >> 8);
    return file.writeExact(record.data(), static_cast<std::uint32_t>(record.size()));
}

}  // namespace manager
