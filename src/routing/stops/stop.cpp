#include "routing/stops/stop.h"

#include "base/coords/spatial_reference.h"
#include "base/io/archive.h"
#include "base/text/code_page.h"
#include "data/object_cache.h"
#include "data/road_graph.h"
#include "features/road_search.h"
#include "routing/search/link_attributes.h"

#include <cmath>
#include <string>
#include <vector>

namespace routing {

using base::E_FAIL;
using base::S_OK;

namespace {

/// Every stop made draws the next number; the first stop gets 1.
std::int32_t g_stopSequence = 0;

constexpr int kAccessPedestrians = 1;
constexpr int kAccessBicycles = 2;
constexpr int kAccessCars = 3;
constexpr int kAccessMotorVehicles = 4;
constexpr unsigned kNameCapacity = 256;

constexpr int kAnsiCodePage = 1250;

std::string toAnsi(const base::CPString& text) {
    const char16_t* units = text.getTextPtr() ? text.getTextPtr() : u"";
    const int count = static_cast<int>(std::char_traits<char16_t>::length(units));
    if (count == 0) return {};
    const int size = base::platformToNarrow(kAnsiCodePage, nullptr, 0, units, count);
    if (size <= 0) return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    base::platformToNarrow(kAnsiCodePage, out.data(), size, units, count);
    return out;
}

std::u16string fromAnsi(const std::string& text) {
    const int count = static_cast<int>(text.size());
    const int size = base::platformToWide(kAnsiCodePage, nullptr, 0, text.data(), count);
    if (size <= 0) return {};
    std::u16string out(static_cast<std::size_t>(size), u'\0');
    base::platformToWide(kAnsiCodePage, out.data(), size, text.data(), count);
    return out;
}

std::int32_t truncated(double v) {
    if (!(v > -2147483648.0)) return INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

}  // namespace

int stopRouteTypeToAccessType(int routeType) {
    if (routeType == 6) return kAccessBicycles;
    if (routeType == 4) return kAccessPedestrians;
    return kAccessMotorVehicles;
}

CPStop::CPStop(const base::CPSmartPtr<data::CPObject>& object, const base::SPDPoint& position, double radius,
               int routeType)
    : m_position(position), m_routeType(routeType), m_id(++g_stopSequence) {
    const double r = radius >= 1.0 ? radius : 0.0;
    m_radius = static_cast<float>(r);
    m_stay = static_cast<float>(r * r);
    if (object) {
        data::IDObject_t id = data::kNullObjectId;
        object->getId(&id);
        m_object = id;
        m_objectValue = object->getFeatureCode();
        char16_t name[kNameCapacity] = {};
        if (base::succeeded(object->getDisplayName(name, kNameCapacity))) m_name = base::CPString(name);
    }
}

void CPStop::setMode(int type) {
    if (type == m_routeType) return;
    m_routeType = type;
    m_binding = SPStopBinding();
}

HRESULT CPStop::bindToRoad() {
    if (!m_binding.isEmpty()) return S_OK;
    const int access = stopRouteTypeToAccessType(m_routeType);
    kernel::SPObjectRef element;
    geometry::CPPOINT point{};
    if (base::failed(features::findNearestRoadElement(truncated(m_position.x), truncated(m_position.y), &element,
                                                      &point, access)) ||
        element.isNull()) {
        return kErrNoRoadNearStop;
    }
    SPStopBinding binding;
    binding.element = element;
    binding.projection = base::SPDPoint(point.x, point.y);
    data::CPRoadGraph* graph = nullptr;
    const data::IDLinkGlobal_t link = features::getRoadElementLink(element);
    std::uint8_t bytes[3];
    if (link != data::kNullLink && base::succeeded(data::getRoadGraph(&graph)) && graph &&
        graph->getLinkLengthBytes(link, bytes)) {
        const SPLinkAttributes attributes{bytes[0], bytes[1], bytes[2]};
        binding.profile.flags = static_cast<std::uint32_t>(attributes.getRoadClass()) << 2;
        if (access == kAccessMotorVehicles && !attributes.isOpenForCars()) binding.profile.flags |= 1u;
    }
    m_binding = binding;
    return S_OK;
}

HRESULT CPStop::serialize(base::CPArchive& archive) {
    data::CPObjectCache* cache = nullptr;
    data::getObjectCache(&cache);
    base::CPSmartPtr<base::CPSpatialReferenceSystem> current = cache ? cache->getSpatialReferenceSystem() : nullptr;
    if (archive.isStoring()) {
        if (current) {
            archive << *current;
        } else {
            archive << base::CPSpatialReferenceSystem(1.0, nullptr, false);
        }
        archive << static_cast<std::int32_t>(m_node) << m_legCalculated << m_position.x << m_position.y << m_routeType
                << m_kind << m_type << static_cast<std::int32_t>(m_objectValue);
        const std::string ansi = toAnsi(m_name);
        archive << static_cast<std::int32_t>(ansi.size());
        if (!ansi.empty()) archive.write(ansi.data(), static_cast<std::uint32_t>(ansi.size()));
        return S_OK;
    }
    base::CPSmartPtr<base::CPSpatialReferenceSystem> stored;
    archive >> stored;
    std::int32_t node = 0;
    std::int32_t legCalculated = 0;
    base::SPDPoint position;
    std::int32_t routeType = 0;
    std::int32_t kind = 0;
    std::int32_t type = 0;
    std::int32_t value = 0;
    std::int32_t length = 0;
    archive >> node >> legCalculated >> position.x >> position.y >> routeType >> kind >> type >> value >> length;
    // A name longer than the archive could hold is damage, not a name.
    constexpr std::int32_t kMaxStoredName = 1 << 20;
    if (length > kMaxStoredName) return E_FAIL;
    std::string ansi;
    if (length > 0) {
        ansi.resize(static_cast<std::size_t>(length));
        archive.read(ansi.data(), static_cast<std::uint32_t>(length));
    }
    if (stored && current && stored->getUnitSize() != current->getUnitSize()) {
        const auto converter = base::createScaleOnlyConverter(stored, current);
        if (converter) converter->convert(position.x, position.y, position.x, position.y);
    }
    // A stop that lies nowhere cannot be bound, drawn or compared.
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return E_FAIL;
    m_node = static_cast<data::IDNodeGlobal_t>(node);
    m_legCalculated = legCalculated;
    m_position = position;
    m_routeType = routeType;
    m_kind = kind;
    m_type = type;
    m_objectValue = static_cast<std::uint16_t>(value);
    if (length > 0) m_name = base::CPString(fromAnsi(ansi).c_str());
    return S_OK;
}

}  // namespace routing
