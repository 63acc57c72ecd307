#include "manager/app/settlement_source.h"

#include "attach/data_attachment.h"
#include "data/object_cache.h"
#include "features/admin_unit_alike.h"

namespace manager {

namespace {

/// Units above a settlement are few; a longer chain is a loop in bad data.
constexpr int kMaxUnits = 16;
constexpr unsigned kNameCapacity = 256;

std::u16string nameOf(features::CPAdminUnitAlike& unit) {
    char16_t text[kNameCapacity + 1] = {};
    if (base::failed(unit.getUnitName(text, kNameCapacity))) return {};
    return text;
}

}  // namespace

bool CPKernelSettlementSource::attach(const std::u16string& folder) {
    return base::succeeded(kernel::attachProgramData(folder.c_str()));
}

bool CPKernelSettlementSource::getSettlement(std::uint32_t id, SPPostcodeSettlement& out) {
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    if (!cache) return false;
    const data::IDObject_t objectId = id;
    base::CPSmartPtr<data::CPObject> object;
    if (base::failed(cache->getObject(&objectId, &object))) return false;
    features::CPAdminUnitAlike* settlement = features::asAdminUnitAlike(object.get());
    if (!settlement) return false;
    out = {};
    out.name = nameOf(*settlement);
    out.level = settlement->getLevel();
    out.excluded = settlement->getFlag() != 0;
    base::CPSmartPtr<data::CPObject> current = object;
    for (int depth = 0; depth < kMaxUnits; ++depth) {
        features::CPAdminUnitAlike* unit = features::asAdminUnitAlike(current.get());
        base::CPSmartPtr<data::CPObject> parent;
        if (!unit || base::failed(unit->getParent(&parent)) || !parent) break;
        features::CPAdminUnitAlike* above = features::asAdminUnitAlike(parent.get());
        if (!above) break;
        data::IDObject_t parentId = 0;
        parent->getId(&parentId);
        out.units.push_back({above->getLevel(), static_cast<std::uint32_t>(parentId), nameOf(*above)});
        current = parent;
    }
    return true;
}

void CPKernelSettlementSource::detach() {
    base::ignoreResult(kernel::freeDataCaches(), "freeing the caches only closes files, and answers S_OK");
}

void installSettlementSource() {
    static CPKernelSettlementSource source;
    setSettlementSource(&source);
}

}  // namespace manager
