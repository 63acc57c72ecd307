/*
 * Turns a chain of roads into its stored record in two stages. The aggregate collects final member
 * ids, name references, the joined point count and the box, then hands them to a coder that lays
 * out the bytes in memory and writes them in one call. Names must be resolved and member roads
 * numbered before serializing, since the coder takes only final values.
 */
#include "manager/writers/road_aggregate_w.h"

#include "manager/writers/record_bytes.h"

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {

constexpr std::size_t kMaxMemberListOffset = 0xFF;

void append16(std::vector<std::uint8_t>& out, std::uint32_t value) { appendLittleEndian(out, value, 2); }
void append32(std::vector<std::uint8_t>& out, std::int32_t value) {
    appendLittleEndian(out, static_cast<std::uint32_t>(value), 4);
}

}  // namespace

SPBoxW CPRoadAggregateW::membersBox() const {
    SPBoxW box;
    for (const SPMember& member : members)
        if (member.road != nullptr) box.widen(member.road->getBoundingBox());
    return box;
}

base::SPIntPoint CPRoadAggregateW::getCenter() const { return boxCenter(getBoundingBox()); }

std::uint32_t CPRoadAggregateW::getPointCount() const {
    std::uint64_t count = 0;
    for (const SPMember& member : members) {
        const std::size_t points = member.road != nullptr ? member.road->getPointCount() : 0;
        // Skipped before the subtraction below, which would wrap for a road without points. Roads
        // of 5, 0 and 4 points give 5 + 3 = 8.
        if (points == 0) continue;
        // Every member after the first shares its first point with the one before.
        count += points - (count == 0 ? 0 : 1);
    }
    // Capped rather than cut to 32 bits, so that the coder's 24-bit check refuses a huge count
    // instead of accepting a small remainder.
    return count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count);
}

HRESULT CPRoadAggregateW::resolveReferences(const CPIdTranslation& translation) {
    for (SPName& entry : names) {
        // Names already final are left alone, so a repeated call does not translate them twice.
        if (entry.name.getKind() == kIdFinal) continue;
        std::uint32_t target = 0;
        if (failed(translation.find(kFamilyRoadName, entry.name, target))) return E_FAIL;
        entry.name = finalId(target);
    }
    return S_OK;
}

HRESULT CPRoadAggregateW::internalSerialize(base::CPFile& file, base::CPCommitQueue& queue) {
    CPRoadAggregateCoder coder;
    coder.byName = byName_;
    coder.pointCount = getPointCount();
    coder.box = getBoundingBox();
    for (const SPMember& member : members) {
        const std::uint32_t id = member.road != nullptr ? member.road->getFinalId() : 0;
        // Zero covers both a missing road and one without a number; nothing has been written yet.
        if (id == 0) return E_FAIL;
        coder.members.emplace_back(id, member.reversed);
    }
    if (byName_)
        for (const SPName& entry : names) coder.names.emplace_back(entry.pointIndex, entry.name.getObjectId());
    return coder.internalSerialize(file, queue);
}

HRESULT CPRoadAggregateCoder::internalSerialize(base::CPFile& file, base::CPCommitQueue&) {
    if (pointCount > 0xFFFFFF || members.size() > 0xFFFF || names.size() > 0xFFFF || box.isEmpty()) return E_FAIL;
    std::vector<std::uint8_t> record;
    record.push_back(0);  // the member list's offset, set below
    append24(record, pointCount);
    for (std::int32_t v : {box.minX, box.minY, box.maxX, box.maxY}) append32(record, v);
    append16(record, 0);  // no generalisation table
    if (byName) {
        append16(record, static_cast<std::uint32_t>(names.size()));
        for (const auto& [index, name] : names) {
            if (index > 0xFFFFFF) return E_FAIL;
            append24(record, index);
            // The low byte of the id is dropped: 0x12345600 is stored as 56 34 12.
            append24(record, name >> 8);
        }
    }
    if (!members.empty()) {
        // The name table pushes the list back: 24 bytes plus 6 per name, so 38 names (252) fit and
        // 39 (258) do not.
        if (record.size() > kMaxMemberListOffset) return E_FAIL;
        record[0] = static_cast<std::uint8_t>(record.size());
        append16(record, static_cast<std::uint32_t>(members.size()));
        for (const auto& [id, reversed] : members) {
            append24(record, id >> 8);
            record.push_back(reversed ? 1 : 0);
        }
    }
    return file.writeExact(record.data(), static_cast<std::uint32_t>(record.size()));
}

}  // namespace manager
