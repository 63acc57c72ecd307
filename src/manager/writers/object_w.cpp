#include "manager/writers/object_w.h"

#include "manager/writers/objects_w.h"

#include <algorithm>

namespace manager {

using base::E_FAIL;
using base::failed;
using base::S_OK;

namespace {
// Ids of this size and above are moved by `offsetIds`; smaller ones name
// objects whose ids are fixed elsewhere.
constexpr std::uint32_t kOffsetIdThreshold = 5000000;
}  // namespace

HRESULT CPIdTranslation::add(int family, const CPId& id, std::uint32_t finalValue) {
    if (family < 0 || family >= kTranslationFamilies) return base::E_INVALIDARG;
    if (noting_) {
        noted_.push_back({family, id, finalValue});
        return S_OK;
    }
    return maps_[family].try_emplace(id, finalValue) ? S_OK : base::kErrKeyExists;
}

HRESULT CPIdTranslation::addNotedTo(CPIdTranslation& target) {
    HRESULT hr = S_OK;
    for (const SPNotedId& n : noted_)
        if (failed(hr = target.add(n.family, n.id, n.finalValue))) break;
    std::vector<SPNotedId>().swap(noted_);
    return hr;
}

HRESULT CPIdTranslation::addString(std::uint32_t temporaryId, std::uint32_t offset) {
    if (offset == 0) return base::E_INVALIDARG;  // offset 0 is the table's leading byte, never a text
    if (temporaryId >= strings_.size()) strings_.resize(std::max<std::size_t>(temporaryId + 1, strings_.size() * 2), 0);
    if (strings_[temporaryId] != 0) return base::kErrKeyExists;
    strings_[temporaryId] = offset;
    return S_OK;
}

HRESULT CPIdTranslation::find(int family, const CPId& id, std::uint32_t& out) const {
    if (family < 0 || family >= kTranslationFamilies) return base::E_INVALIDARG;
    const std::uint32_t* value = maps_[family].find(id);
    if (!value) return E_FAIL;
    out = *value;
    return S_OK;
}

HRESULT CPIdTranslation::findString(std::uint32_t temporaryId, std::uint32_t& out) const {
    if (temporaryId >= strings_.size() || strings_[temporaryId] == 0) return E_FAIL;
    out = strings_[temporaryId];
    return S_OK;
}

void CPIdTranslation::reserve(int family, std::size_t n) { maps_.at(static_cast<std::size_t>(family)).reserve(n); }

void CPIdTranslation::clear() {
    for (auto& map : maps_) map.clear();
    strings_.clear();
}

void CPIdTranslation::keepOnly(int family) {
    for (std::size_t f = 0; f < maps_.size(); ++f)
        if (f != static_cast<std::size_t>(family)) maps_[f] = CPIdNumberMap();
    std::vector<std::uint32_t>().swap(strings_);
}

HRESULT CPObjectW::queryInterface(std::uint16_t classId, CPObjectW** out) {
    if (!answers(classId)) return E_FAIL;
    if (out) *out = this;
    return S_OK;
}

HRESULT CPObjectW::offsetIds(std::int32_t delta) {
    const std::uint32_t value = id.getObjectId();
    if (value >= kOffsetIdThreshold)
        id = CPId(id.getKind(), value + static_cast<std::uint32_t>(delta), id.getSource(), id.getValue());
    return S_OK;
}

HRESULT CPObjectW::setFinalId(std::uint32_t newId, CPIdTranslation& translation) {
    const int family = getFamily();
    if (family >= 0) {
        const HRESULT hr = translation.add(family, id, newId);
        if (failed(hr)) return hr;
    }
    id = finalId(newId);
    return S_OK;
}

std::unique_ptr<CPGhostW> CPSpatialObjectW::createGhost() { return std::make_unique<CPGhostW>(*this); }

HRESULT CPSpatialObjectW::prepareGeometry(const SPPrepareParams& p) {
    HRESULT hr = scale(p.scaleNumerator, p.scaleDenominator);
    if (failed(hr)) return hr;
    hr = p.tolerance != 0 ? simplify(p.tolerance) : simplifyDefault();
    if (failed(hr)) return hr;
    if (p.smallPartTolerance != 0 && failed(hr = dropSmallParts(p.smallPartTolerance))) return hr;
    if (p.optionFlag != 0 && failed(hr = setGeometryOption(p.optionValue, p.optionFlag))) return hr;
    return finishGeometry();
}

}  // namespace manager
