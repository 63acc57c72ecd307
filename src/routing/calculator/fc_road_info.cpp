/*
 * Collects a road, its end points and its texts in one step in of(), and answers comparisons from
 * that record alone, so a lookup that failed shows up later as no match and not as an error.
 */
#include "routing/calculator/fc_road_info.h"

#include "routing/directions/road_piece.h"

#include <algorithm>

namespace routing {

CPFCRoadInfo CPFCRoadInfo::of(const kernel::SPObjectRef& element) {
    CPFCRoadInfo info;
    if (base::failed(directions::getRoadElementMapRoad(element, &info.m_road))) info.m_road = nullptr;
    info.m_hasEnds = base::succeeded(directions::getRoadEnds(element, &info.m_first, &info.m_last));
    for (const std::u16string& name : directions::getRoadTexts(element)) info.addName(name);
    return info;
}

void CPFCRoadInfo::addName(const std::u16string& name) {
    if (!name.empty() && std::find(m_names.begin(), m_names.end(), name) == m_names.end()) m_names.push_back(name);
}

bool CPFCRoadInfo::sharesNameWith(const CPFCRoadInfo& other) const {
    return std::any_of(m_names.begin(), m_names.end(), [&](const std::u16string& name) {
        return std::find(other.m_names.begin(), other.m_names.end(), name) != other.m_names.end();
    });
}

bool CPFCRoadInfo::isEnd(std::int32_t x, std::int32_t y) const {
    // Without known ends no point matches, so the default values of m_first and m_last are never
    // compared.
    return m_hasEnds && ((m_first.x == x && m_first.y == y) || (m_last.x == x && m_last.y == y));
}

}  // namespace routing
