/*
 * Writes route numbers as compact records whose header byte tells how long each following value
 * is. CPRouteNumberW lists the number in the text index, then passes its resolved values to
 * CPRouteNumberCoder; references that are not final are left out.
 */
#include "manager/writers/route_number_w.h"

#include "manager/writers/record_bytes.h"
#include "manager/writers/text_index_files.h"

namespace manager {

using base::E_FAIL;
using base::failed;

namespace {

/// The bytes a value takes: none for 0, else 1 to 3.
std::uint8_t lengthOf(std::uint32_t value) {
    if (value == 0) return 0;
    if (value < 0x100) return 1;
    if (value < 0x10000) return 2;
    // Holds only for values below 0x1000000, which the coder ensures by masking the offsets and
    // limiting the count.
    return 3;
}

}  // namespace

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
    // Tests the three bytes that would be stored, so the header bit and the reference agree.
    const bool hasUnit = (adminUnit >> 8) != 0;
    std::uint8_t header = hasUnit ? 1 : 0;
    // A two-byte name offset, no second text, one component and a unit give 1 + (2 << 1) + (1 <<
    // 5) = 37, and a record of 1 + 3 + 2 + 0 + 1 + 3 = 10 bytes.
    for (int i = 0; i < 3; ++i) header = static_cast<std::uint8_t>(header | (lengthOf(values[i]) << (1 + 2 * i)));
    std::vector<std::uint8_t> record{header};
    if (hasUnit) appendLittleEndian(record, adminUnit >> 8, 3);
    for (const std::uint32_t value : values) appendLittleEndian(record, value, lengthOf(value));
    for (const std::uint32_t component : components) appendLittleEndian(record, component >> 8, 3);
    return file.writeExact(record.data(), static_cast<std::uint32_t>(record.size()));
}

}  // namespace manager
