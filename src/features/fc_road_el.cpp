/*
 * Pairs a routing-level road with an element index and answers name, number, class and polyline
 * queries by asking the road. The source is set directly or fetched through the object cache, and
 * the text and attribute getters test the pair before use, so an unset or out-of-range element
 * gives empty answers. The polyline is copied on first request and dropped whenever the source
 * changes. The free search function turns a found reference into such a handle.
 */
#include "features/fc_road_el.h"

#include "data/object_cache.h"
#include "features/road_search.h"

#include <algorithm>
#include <string_view>

namespace features {

using base::E_FAIL;
using base::S_OK;

namespace {

constexpr std::u16string_view kNumberedRoad = u"Droga Nr ";
constexpr std::u16string_view kUnnamedRoad = u"Droga bez nazwy";

/// Copies as much of text as fits before the terminator.
void copyCut(char16_t* buffer, unsigned size, std::u16string_view text) {
    // A zero size has to leave here, because size - 1 below would wrap to the largest unsigned
    // value.
    if (buffer == nullptr || size == 0) return;
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
}

}  // namespace

CPFCRoadEl::~CPFCRoadEl() = default;

void CPFCRoadEl::setSource(CPFCRoad* road, std::uint16_t index) {
    m_source = road;
    m_index = road != nullptr ? index : kNoRoadElement;
    // m_geometry shares the storage of m_points, so it is emptied before the vector is cleared.
    // The zero point count also makes getGeometry read the points again.
    m_geometry.setPoints(0, nullptr, 1);
    m_points.clear();
}

HRESULT CPFCRoadEl::setSourceById(const kernel::SPObjectRef& reference) {
    // Unsetting first means that every failing exit below leaves the element unset.
    setSource(nullptr, kNoRoadElement);
    data::CPObjectCache* cache = nullptr;
    base::CPSmartPtr<data::CPObject> object;
    data::IDObject_t id = reference.id.value;
    if (reference.isNull() || base::failed(data::getObjectCache(&cache)) || cache == nullptr ||
        base::failed(cache->getObject(&id, &object))) {
        return E_FAIL;
    }
    CPFCRoad* road = asFCRoad(object.get());
    if (road == nullptr) return E_FAIL;
    // The index is not compared with the road's element count here, so S_OK does not promise a
    // valid element; isSet checks the range at each use.
    setSource(road, static_cast<std::uint16_t>(reference.index));
    return S_OK;
}

HRESULT CPFCRoadEl::getDetailRoad(base::CPSmartPtr<data::CPObject>* out) const {
    if (out == nullptr) return base::E_POINTER;
    *out = nullptr;
    if (!m_source) return E_FAIL;
    *out = static_cast<data::CPObject*>(m_source.get());
    return S_OK;
}

bool CPFCRoadEl::isSet() const { return m_source && m_index < m_source->getElementCount(); }

kernel::SPObjectRef CPFCRoadEl::getObjectRef() const {
    // Only the road is required, so an index beyond the element count is still handed back in the
    // reference.
    if (!m_source) return {};
    data::IDObject_t id = 0;
    m_source->getId(&id);
    return {base::IDObject_t(id), m_index};
}

base::SPTextId CPFCRoadEl::getNameId() const {
    if (!isSet()) return {};
    // Only the low 24 bits are the index, and 0 means no name. A reference of 0x03000010 on a road
    // with id 0x1205 gives index 0x10 and file byte 0x05.
    const std::uint32_t index = m_source->getElementNameRef(m_index) & 0xFFFFFFu;
    if (index == 0) return {};
    data::IDObject_t id = 0;
    m_source->getId(&id);
    return base::SPTextId(static_cast<std::uint8_t>(id & 0xFFu), index);
}

int CPFCRoadEl::getRoadNumberCount() const {
    // A stored count of 5 is reported as 3 and a negative one as 0. getNumberId and getNumber take
    // this result as their upper bound.
    return isSet() ? std::clamp(m_source->getElementNumberCount(m_index), 0, 3) : 0;
}

base::SPTextId CPFCRoadEl::getNumberId(int n) const {
    if (n < 0 || n >= getRoadNumberCount()) return {};
    const std::uint32_t index = m_source->getElementNumberRef(m_index, n) & 0xFFFFFFu;
    if (index == 0) return {};
    data::IDObject_t id = 0;
    m_source->getId(&id);
    return base::SPTextId(static_cast<std::uint8_t>(id & 0xFFu), index);
}

int CPFCRoadEl::getSourceValue() const { return isSet() ? (m_source->getElementKind(m_index) & 7) : 0; }

int CPFCRoadEl::getRoadClass() const { return isSet() ? (m_source->getElementKind(m_index) & 7) : 0; }

HRESULT CPFCRoadEl::getName(char16_t* buffer, unsigned size) const {
    // A non-zero name id also proves that the element is set, so m_source can be used below
    // without another test.
    if (getNameId() == base::SPTextId()) return E_FAIL;
    return m_source->getElementName(m_index, buffer, size);
}

HRESULT CPFCRoadEl::getNumber(char16_t* buffer, unsigned size, int n) const {
    if (n < 0 || n >= getRoadNumberCount()) return E_FAIL;
    return m_source->getElementNumber(m_index, n, buffer, size);
}

HRESULT CPFCRoadEl::getDisplayName(char16_t* buffer, unsigned size) const {
    if (getNameId() != base::SPTextId()) return getName(buffer, size);
    if (buffer == nullptr || size == 0) return S_OK;
    char16_t number[64] = {};
    if (getRoadNumberCount() > 0 && base::succeeded(getNumber(number, 64, 0)) && number[0] != 0) {
        copyCut(buffer, size, kNumberedRoad);
        // This is the same cut copyCut made, so the number starts on the prefix's terminator. With
        // size 12 the prefix takes 9 places and 3 remain, enough for two characters of the number;
        // with size 5 only "Drog" fits and the second call just writes the terminator.
        const std::size_t used = std::min<std::size_t>(kNumberedRoad.size(), size - 1);
        copyCut(buffer + used, size - static_cast<unsigned>(used), number);
        return S_OK;
    }
    copyCut(buffer, size, kUnnamedRoad);
    return S_OK;
}

geometry::CPPolylineGeometry* CPFCRoadEl::getGeometry() {
    if (!isSet()) return nullptr;
    if (m_geometry.getPointCount() == 0) {
        geometry::CPPolylineGeometry view;
        if (base::failed(m_source->getElementPolyline(m_index, &view))) return nullptr;
        // The points are copied because the view is local to this block. An element with no points
        // leaves the count at zero and is read again on the next call.
        m_points.assign(view.getPoints(), view.getPoints() + view.getPointCount());
        m_geometry.setPoints(static_cast<std::uint32_t>(m_points.size()), m_points.data(), 1);
    }
    return &m_geometry;
}

HRESULT findNearestRoadElement(int x, int y, CPFCRoadEl* out, geometry::CPPOINT* point, int filter) {
    if (out == nullptr) return base::E_POINTER;
    // The output is unset before the search, so a failed search cannot leave the previous element
    // in it.
    out->setSource(nullptr, kNoRoadElement);
    kernel::SPObjectRef found;
    if (base::failed(findNearestRoadElement(x, y, &found, point, filter))) return E_FAIL;
    return out->setSourceById(found);
}

}  // namespace features
