/*
 * Finds points of the chosen categories around the vehicle or along the route ahead and keeps the
 * list of those to warn of. search() fetches candidates into m_found, one list per chosen
 * category, and updateWarnings() filters them by range, speed and earlier announcements into
 * m_warnings as the vehicle moves on. m_chosen and m_found run in step, and a point's
 * categoryIndex refers to that shared position. Announced points stay in m_announced across
 * searches, so their counts survive until the vehicle is far away. Construction builds the
 * available categories from the metadata, then loads the chosen ones.
 */
#include "device/search/poi_searcher.h"

#include "config/settings_loader.h"
#include "geometry/polyline_corridor.h"
#include "geometry/primitives/measure.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace device {

using namespace metadata;
using base::CPString;
using base::SPDPoint;
using base::SPDRect;

namespace {

constexpr char16_t kSettingsKey[] = u"Wendar\\POISearcher";
constexpr std::uint16_t kTypePOI = 369;
constexpr std::uint16_t kTypeUserPoint = 1537;
// The category groups of the catalogue, in the order they are read: warnings
// of one code (type 0), single-code categories (type 1), shown-only (type 2).
constexpr struct {
    std::uint16_t group;
    std::uint32_t type;
} kGroups[] = {{3, 0}, {4, 1}, {2, 2}};
constexpr std::size_t kMaxNameLength = 256;
constexpr float kBackwardsTolerance = 20.0f;
constexpr float kMinAheadDistance = 10.0f;
constexpr char16_t kSoundPrefix[] = u"sound://";

IPPOIEnvironment*& registeredEnvironment() {
    static IPPOIEnvironment* environment = nullptr;
    return environment;
}

// Brings an angle into -180 to 180 by at most one turn, which suffices for inputs from -540 to
// 540. A heading of 10 minus one of 350 gives -340 and is folded to 20.
float foldDegrees(float angle) {
    if (angle > 180.0f) angle -= 360.0f;
    if (angle < -180.0f) angle += 360.0f;
    return angle;
}

bool hasCode(const std::vector<std::uint16_t>& codes, std::uint16_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Categories with these codes are left out of the stored keys by saveSettings and passed over by
// loadSettings; the SearchBars value brings them in instead.
bool isNamedBesideRoad(const std::vector<std::uint16_t>& codes) {
    return hasCode(codes, kCodeNamedBesideRoadA) || hasCode(codes, kCodeNamedBesideRoadB);
}

CPString cutName(const CPString& text) {
    return text.getLength() > static_cast<int>(kMaxNameLength) ? text.left(static_cast<int>(kMaxNameLength)) : text;
}

CPString categoryKey(std::size_t number) {
    CPString key;
    key.format(u"%s\\Category%d", kSettingsKey, static_cast<int>(number));
    return key;
}

// Floats are stored as text. A missing value, or one that does not start with a number, leaves the
// caller's default in place.
void readFloatText(kernel::CPSettingsLoader& loader, float& value, const char16_t* name) {
    CPString text;
    if (base::failed(loader.readString(text, name))) return;
    std::string narrow(static_cast<std::size_t>(text.getLength()), ' ');
    for (int i = 0; i < text.getLength(); ++i) narrow[static_cast<std::size_t>(i)] = static_cast<char>(text[i]);
    float read = 0.0f;
    if (std::sscanf(narrow.c_str(), "%f", &read) == 1) value = read;
}

void writeFloatText(kernel::CPSettingsLoader& loader, float value, const char16_t* name) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    (void)loader.writeString(CPString(buffer), name);  // see saveSettings
}

}  // namespace

CPString joinFeatureCodes(const std::vector<std::uint16_t>& codes) {
    CPString text;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        CPString piece;
        piece.format(i ? u",%d" : u"%d", static_cast<int>(codes[i]));
        text += piece;
    }
    return text;
}

// Reads what joinFeatureCodes writes and drops pieces that are empty or outside 1 to 65535: "12,
// 34,,70000" gives 12 and 34.
std::vector<std::uint16_t> parseFeatureCodes(const CPString& text) {
    base::CPArray<CPString> pieces;
    text.split(u',', pieces);
    std::vector<std::uint16_t> codes;
    for (std::uint32_t i = 0; i < pieces.getSize(); ++i) {
        CPString piece = pieces[i];
        piece.trim();
        if (piece.isEmpty()) continue;
        const std::int32_t value = piece.scan(u"%d");
        if (value > 0 && value <= 0xFFFF) codes.push_back(static_cast<std::uint16_t>(value));
    }
    return codes;
}

// ---- categories and points

bool CPPOISearcherCategoryInfo::hasCode(std::uint16_t code) const { return device::hasCode(featureCodes, code); }

bool CPPOISearcherCategoryInfo::hasSameCodes(const std::vector<std::uint16_t>& codes) const {
    return codes.size() == featureCodes.size() &&
           std::all_of(codes.begin(), codes.end(), [this](std::uint16_t code) { return hasCode(code); });
}

void CPPOISearcherCategoryInfo::mergeCodes(const std::vector<std::uint16_t>& codes) {
    for (std::uint16_t code : codes)
        if (!hasCode(code)) featureCodes.push_back(code);
}

CPPOISearcherCategory CPPOISearcherCategoryInfo::makeCategory() const {
    CPPOISearcherCategory source;
    source.featureCodes = featureCodes;
    source.name = name;
    source.categoryType = categoryType;
    source.categoryOrigin = categoryOrigin;
    CPPOISearcherCategory category;
    category = source;  // the assignment applies the type's defaults
    return category;
}

// Orders by category first and by distance inside it: a point 900 m away in category 0 comes
// before one 50 m away in category 1. Two entries with the same id count as equal.
bool CPFoundPOI::operator<(const CPFoundPOI& other) const {
    if (id == other.id) return false;
    if (categoryIndex != other.categoryIndex) return categoryIndex < other.categoryIndex;
    return distance < other.distance;
}

namespace {
void sortPoints(std::vector<CPFoundPOIPtr>& points) {
    std::stable_sort(points.begin(), points.end(),
                     [](const CPFoundPOIPtr& a, const CPFoundPOIPtr& b) { return *a < *b; });
}
}  // namespace

// ---- the searcher

namespace {
std::unique_ptr<CPPOISearcher>& processSearcher() {
    static std::unique_ptr<CPPOISearcher> searcher;
    return searcher;
}
}  // namespace

// Makes the searcher on first use and refreshes its environment pointer on each call. The
// reference is valid until destroyInstance; a later call makes a new searcher that loads the
// stored settings again.
CPPOISearcher& CPPOISearcher::getInstance() {
    std::unique_ptr<CPPOISearcher>& searcher = processSearcher();
    if (!searcher)
        searcher = std::make_unique<CPPOISearcher>(registeredEnvironment(), metadata::getObjMetadataManager());
    // The environment may be registered after the first caller made the searcher.
    searcher->m_environment = registeredEnvironment();
    return *searcher;
}

void CPPOISearcher::destroyInstance() { processSearcher().reset(); }

// The pointer is stored, not owned, so the environment has to outlive its use. A searcher that
// already exists takes it over at the next getInstance.
void CPPOISearcher::setEnvironment(IPPOIEnvironment* environment) { registeredEnvironment() = environment; }

CPPOISearcher::CPPOISearcher(IPPOIEnvironment* environment, const metadata::CPObjMetadataManager* metadata)
    : m_environment(environment) {
    // The available categories come first, because loadSettings picks its defaults from them.
    if (metadata) buildAvailableCategories(*metadata);
    loadSettings();
}

// Divides by the metres in one map unit: at 0.5 metres per unit, 100 metres are 200 units. With no
// environment, or a factor that is not positive, metres and units count as equal, and toMetres
// follows the same rule.
double CPPOISearcher::toUnits(double metres) const {
    const double perUnit = m_environment ? m_environment->metresPerUnit() : 1.0;
    return perUnit > 0.0 ? metres / perUnit : metres;
}

double CPPOISearcher::toMetres(double units) const {
    const double perUnit = m_environment ? m_environment->metresPerUnit() : 1.0;
    return perUnit > 0.0 ? units * perUnit : units;
}

// Starting from a fresh state keeps nothing of the last reading when there is no environment. With
// no route the mode is forced to free, so code that finds freeMode false can count on a route.
void CPPOISearcher::refreshState() {
    m_state = SPPOITrackState{};
    if (m_environment) m_environment->readState(m_state);
    if (!m_state.routeExists) m_state.freeMode = true;
}

// Reads the groups in the order of kGroups, which matters: shown-only entries (type 2) come last,
// so that they can join entries of the same name made before them.
void CPPOISearcher::buildAvailableCategories(const metadata::CPObjMetadataManager& metadata) {
    for (const auto& kind : kGroups) {
        CPCatGroupMetadata* group = nullptr;
        if (base::failed(metadata.getCategoryGroup(kind.group, &group)) || !group) continue;
        UINT count = 0;
        base::ignoreResult(
            group->getCategoryCount(&count),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        for (UINT c = 0; c < count; ++c) {
            CPCategoryMetadata* category = nullptr;
            if (base::failed(group->getCategory(c, &category)) || !category) continue;
            if (category->getObjTypeID() != kTypePOI && category->getObjTypeID() != kTypeUserPoint) continue;
            const std::uint32_t origin = category->getObjTypeID() == kTypeUserPoint ? 1 : 0;
            base::CPArray<CPFeatureCodeAggregateMetadata*>* aggregates = nullptr;
            if (base::failed(category->getAggregates(&aggregates)) || !aggregates) continue;
            CPPOISearcherCategoryInfo info;
            info.categoryType = kind.type;
            info.categoryOrigin = origin;
            for (std::uint32_t a = 0; a < aggregates->getSize(); ++a) {
                CPFeatureCodeAggregateMetadata* aggregate = (*aggregates)[a];
                const char16_t* name = nullptr;
                if (!aggregate || aggregate->getName(&name) != base::S_OK || !name) continue;
                base::CPArray<WORD>* codes = nullptr;
                if (base::failed(aggregate->getFeatureCodes(&codes)) || !codes) continue;
                for (std::uint32_t k = 0; k < codes->getSize(); ++k) {
                    info.featureCodes.push_back((*codes)[k]);
                    // User points count as having data without asking; for others one code in use
                    // by the attached data is enough.
                    if (origin == 1 || (m_environment && m_environment->hasFeatureCode((*codes)[k]))) info.hasData = 1;
                }
                // A category of type 0 becomes one entry with the codes of its aggregates
                // together, while type 1 gives an entry per aggregate: aggregates {10, 11} and
                // {12} yield {10, 11, 12} for type 0 but two entries for type 1.
                if (kind.type == 0 || info.featureCodes.empty()) continue;
                info.name = name;
                auto same = std::find_if(m_available.begin(), m_available.end(),
                                         [&](const CPPOISearcherCategoryInfo& i) { return i.name == info.name; });
                if (kind.type == 2 && same != m_available.end()) {
                    same->mergeCodes(info.featureCodes);
                } else {
                    m_available.push_back(info);
                }
                info.featureCodes.clear();
                info.hasData = 0;
            }
            if (kind.type == 0 && !info.featureCodes.empty()) {
                info.name = category->getName() ? category->getName() : u"";
                m_available.push_back(info);
            }
        }
    }
}

// ---- settings

void CPPOISearcher::addDefaultCategory(std::uint16_t code) {
    // A category that is already chosen is not added twice, and a code that no available category
    // holds adds nothing.
    if (findChosenIndex(code) >= 0) return;
    const CPPOISearcherCategoryInfo* info = getAvailableCategory(code);
    if (!info) return;
    CPPOISearcherCategory category = info->makeCategory();
    // A difference of 0 asks for no merging: mergeCloseWarnings drops a point only when its gap to
    // the last kept one is below this value.
    category.minDistanceDifference = 0.0f;
    addCategory(category);
}

void CPPOISearcher::loadSettings() {
    kernel::CPSettingsLoader loader;
    // When the key cannot be opened, defaults are chosen and written at once, so that the next
    // start can find them.
    if (base::failed(loader.openSettings(base::kHKeyCurrentUser, kSettingsKey, base::kKeyRead))) {
        removeAllCategories();
        // Chosen by default are user points, warnings of type 0, the touring announcements and the
        // codes named beside the road; other categories are skipped.
        for (const CPPOISearcherCategoryInfo& info : m_available) {
            if (info.categoryOrigin != 1 && info.categoryType != 0 && !info.hasCode(kCodeTouringAnnouncements) &&
                !isNamedBesideRoad(info.featureCodes))
                continue;
            CPPOISearcherCategory category = info.makeCategory();
            category.minDistanceDifference = 0.0f;
            addCategory(category);
        }
        saveSettings();
        return;
    }
    std::uint32_t count = 0, searchBars = 1;
    base::ignoreResult(loader.readDWord(count, u"CategoriesCnt"), "a value that is missing keeps its default");
    base::ignoreResult(loader.readDWord(searchBars, u"SearchBars", true), "a value that is missing keeps its default");
    base::ignoreResult(loader.closeSettings(true), "nothing was written, so closing loses nothing");
    removeAllCategories();
    // CategoriesCnt is the highest number that is looked for, not the count of keys: saveSettings
    // can leave gaps, so a missing number is skipped and the loop goes on.
    for (std::uint32_t n = 1; n <= count; ++n) {
        kernel::CPSettingsLoader key;
        if (!key.keyExists(base::kHKeyCurrentUser, categoryKey(n)) ||
            base::failed(key.openSettings(base::kHKeyCurrentUser, categoryKey(n), base::kKeyRead)))
            continue;
        CPString codesText;
        base::ignoreResult(key.readString(codesText, u"FeatureCodes"), "a value that is missing keeps its default");
        CPPOISearcherCategory category;
        category.featureCodes = parseFeatureCodes(codesText);
        if (category.featureCodes.empty()) continue;
        std::uint32_t value = 0;
        if (base::succeeded(key.readDWord(value, u"CategoryType"))) category.categoryType = value & 7u;
        if (base::succeeded(key.readDWord(value, u"CategoryOrigin"))) category.categoryOrigin = value & 3u;
        if (base::succeeded(key.readDWord(value, u"Repeat"))) category.repeat = value & 3u;
        base::ignoreResult(key.readString(category.name, u"Name"), "a value that is missing keeps its default");
        readFloatText(key, category.maxDistance, u"MaxDist");
        readFloatText(key, category.left, u"Left");
        readFloatText(key, category.right, u"Right");
        readFloatText(key, category.angle, u"Angle");
        readFloatText(key, category.radius, u"Radius");
        readFloatText(key, category.minDistanceDifference, u"MinDistDiff");
        readFloatText(key, category.minSpeed, u"MinSpeed");
        base::ignoreResult(key.closeSettings(false), "nothing was written, so closing loses nothing");
        if (!isNamedBesideRoad(category.featureCodes)) addCategory(category);
    }
    if (searchBars) {
        addDefaultCategory(kCodeNamedBesideRoadB);
        addDefaultCategory(kCodeNamedBesideRoadA);
    }
}

void CPPOISearcher::saveSettings() {
    kernel::CPSettingsLoader loader;
    if (base::failed(loader.createKey(base::kHKeyCurrentUser, kSettingsKey))) return;
    // The searcher has no one to report a failed save to: the categories in use are the ones held here, and a value
    // that could not be stored is back to its default at the next start.
    (void)loader.writeDWord(static_cast<std::uint32_t>(m_chosen.size()), u"CategoriesCnt");
    std::uint32_t searchBars = 1;
    base::ignoreResult(loader.readDWord(searchBars, u"SearchBars", true), "a value that is missing keeps its default");
    // The category keys there now: the PC's registry lists them (asking for a key by name there would create
    // it); the device's settings file answers by name.
    base::CPArray<CPString> names;
    const bool listed = base::succeeded(loader.enumKeyNames(names));
    auto exists = [&](std::size_t number) {
        if (!listed) return loader.keyExists(base::kHKeyCurrentUser, categoryKey(number));
        CPString name;
        name.format(u"Category%d", static_cast<int>(number));
        for (std::uint32_t k = 0; k < names.getSize(); ++k)
            if (names[k] == name) return true;
        return false;
    };
    // The registry deletes below the open key, the settings file by the whole name.
    auto remove = [&](std::size_t number) {
        CPString name;
        name.format(u"Category%d", static_cast<int>(number));
        loader.deleteKey(listed ? name : categoryKey(number));
    };
    // The category at position i is stored under number i + 1. With three chosen and the second
    // named beside the road, Category1 and Category3 are written and CategoriesCnt is 3, which
    // loadSettings reads with a gap.
    for (std::size_t i = 0; i < m_chosen.size(); ++i) {
        const CPPOISearcherCategory& category = m_chosen[i];
        if (category.featureCodes.empty() || isNamedBesideRoad(category.featureCodes)) {
            // The number stays free, but a key left there by an earlier save would bring back a removed category.
            if (exists(i + 1)) remove(i + 1);
            continue;
        }
        kernel::CPSettingsLoader key;
        if (base::failed(key.createKey(base::kHKeyCurrentUser, categoryKey(i + 1)))) continue;
        (void)key.writeString(joinFeatureCodes(category.featureCodes), u"FeatureCodes");
        (void)key.writeString(category.name, u"Name");
        (void)key.writeDWord(category.categoryType, u"CategoryType");
        (void)key.writeDWord(category.categoryOrigin, u"CategoryOrigin");
        (void)key.writeDWord(category.repeat, u"Repeat");
        writeFloatText(key, category.maxDistance, u"MaxDist");
        writeFloatText(key, category.left, u"Left");
        writeFloatText(key, category.right, u"Right");
        writeFloatText(key, category.angle, u"Angle");
        writeFloatText(key, category.radius, u"Radius");
        writeFloatText(key, category.minDistanceDifference, u"MinDistDiff");
        writeFloatText(key, category.minSpeed, u"MinSpeed");
        base::ignoreResult(key.closeSettings(true),
                           "the categories stay chosen for this run; a failed save only loses them for the next start");
    }
    // Keys of categories removed since the last save, up to the first number that is not there.
    for (std::size_t n = m_chosen.size() + 1; exists(n); ++n) remove(n);
    base::ignoreResult(loader.closeSettings(true),
                       "the categories stay chosen for this run; a failed save only loses them for the next start");
}

// ---- the chosen categories

void CPPOISearcher::setDisplayModes(const CPPOISearcherCategory& category, int mode) {
    if (!m_environment) return;
    for (std::uint16_t code : category.featureCodes) m_environment->setSymbolDisplayMode(code, mode);
}

// Adds the category and its empty result list together; searchCategory and updateWarnings index
// both with the same number. There is no test for a category that is chosen already, and the
// result is 1 in each case.
int CPPOISearcher::addCategory(const CPPOISearcherCategory& category) {
    CPPOISearcherCategory copy;
    copy.copyFrom(category);
    m_chosen.push_back(copy);
    m_found.emplace_back();
    if (category.categoryType == 1) setDisplayModes(category, 2);
    if (category.categoryType == 0) setDisplayModes(category, 0);
    return 1;
}

// One code is enough to name the category: the first chosen one holding it goes, with its other
// codes too. The display modes are reset before the erase, while the category can still be read.
bool CPPOISearcher::removeCategory(std::uint16_t code) {
    const int index = findChosenIndex(code);
    if (index < 0) return false;
    setDisplayModes(m_chosen[static_cast<std::size_t>(index)], -1);
    m_chosen.erase(m_chosen.begin() + index);
    m_found.erase(m_found.begin() + index);
    return true;
}

void CPPOISearcher::removeAllCategories() {
    for (const CPPOISearcherCategory& category : m_chosen) setDisplayModes(category, -1);
    m_chosen.clear();
    m_found.clear();
}

int CPPOISearcher::findChosenIndex(std::uint16_t code) const {
    for (std::size_t i = 0; i < m_chosen.size(); ++i)
        if (hasCode(m_chosen[i].featureCodes, code)) return static_cast<int>(i);
    return -1;
}

int CPPOISearcher::findAvailableIndex(std::uint16_t code) const {
    for (std::size_t i = 0; i < m_available.size(); ++i)
        if (m_available[i].hasCode(code)) return static_cast<int>(i);
    return -1;
}

// The pointer leads into m_chosen, so adding or removing a category can make it invalid.
const CPPOISearcherCategory* CPPOISearcher::getChosenCategory(std::uint16_t code) const {
    const int index = findChosenIndex(code);
    return index < 0 ? nullptr : &m_chosen[static_cast<std::size_t>(index)];
}

const CPPOISearcherCategoryInfo* CPPOISearcher::getAvailableCategory(std::uint16_t code) const {
    const int index = findAvailableIndex(code);
    return index < 0 ? nullptr : &m_available[static_cast<std::size_t>(index)];
}

// A point can outlast its category, so the index is checked: with three categories chosen, index 3
// gives null.
const CPPOISearcherCategory* CPPOISearcher::getCategoryOfWarning(const CPFoundPOI& point) const {
    return point.categoryIndex < m_chosen.size() ? &m_chosen[point.categoryIndex] : nullptr;
}

// ---- search

bool CPPOISearcher::searchIsDue() {
    if (m_state.freeMode) {
        if (!m_state.fixValid) return false;
        const double moved =
            toMetres(std::hypot(m_state.x - m_lastSearchPosition.x, m_state.y - m_lastSearchPosition.y));
        return moved > kSearchStep;
    }
    if (!m_state.routeExists) return false;
    // The tolerance absorbs small steps back. After a search at 500 m a reading of 485 m starts
    // nothing, as 505 is not below 500, while 470 m gives 490 and searches at once.
    if (m_state.routeDistance + kBackwardsTolerance < m_lastSearchRouteDistance) {
        // Back along the route, or a new route: search from here at once.
        m_lastSearchRouteDistance = m_state.routeDistance;
        return true;
    }
    return m_state.routeDistance - m_lastSearchRouteDistance >= kSearchStep;
}

// Forgets announced points beyond kPurgeDistance, so a point the vehicle returns to later starts
// with a new count. Squares are compared, which saves a root per point.
void CPPOISearcher::purgeAnnounced() {
    const double limit = toUnits(kPurgeDistance);
    for (auto it = m_announced.begin(); it != m_announced.end();) {
        const double dx = it->second->x - m_state.x, dy = it->second->y - m_state.y;
        it = dx * dx + dy * dy > limit * limit ? m_announced.erase(it) : std::next(it);
    }
}

// Refreshes the state, then returns unless a search is due or forced. One area is made from the
// widest limits of all chosen categories, and searchCategory applies each category's own limits to
// what it holds.
void CPPOISearcher::search(bool force) {
    refreshState();
    if (!force && !searchIsDue()) return;
    float radius = 0.0f, maxDistance = 0.0f, side = 0.0f;
    for (const CPPOISearcherCategory& c : m_chosen) {
        radius = std::max(radius, c.radius);
        maxDistance = std::max(maxDistance, c.maxDistance);
        side = std::max({side, c.left, c.right});
    }
    SPDRect area;
    geometry::CPPolylineGeometry route;
    bool haveRoute = false;
    if (m_state.freeMode) {
        m_lastSearchPosition = SPDPoint(m_state.x, m_state.y);
        // Unless forced, the next search comes only after a move of more than kSearchStep, so the
        // area reaches that much further and already holds points that come into range before
        // then.
        const double half = toUnits(radius + kSearchStep);
        area = SPDRect(SPDPoint(m_state.x - half, m_state.y - half), SPDPoint(m_state.x + half, m_state.y + half));
    } else {
        m_lastSearchRouteDistance = m_state.routeDistance;
        haveRoute = m_environment && m_environment->getRouteAhead(toUnits(maxDistance + kSearchStep), route) &&
                    route.getPointCount() > 0;
        if (haveRoute) {
            base::CPPOINT low{}, high{};
            base::ignoreResult(
                route.getBoundingBox(&low, &high),
                "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
            const double widen = toUnits(side);
            area = SPDRect(SPDPoint(low.x - widen, low.y - widen), SPDPoint(high.x + widen, high.y + widen));
        }
    }
    for (auto& found : m_found) found.clear();
    purgeAnnounced();
    // Most points in the box of a long route lie far from it: the grid turns them away, and projects the others
    // onto the few segments near them.
    const geometry::CPPolylineCorridor corridor(route, toUnits(side));
    if (m_environment && (m_state.freeMode || haveRoute)) {
        m_environment->beginSearch(area);
        for (std::size_t i = 0; i < m_chosen.size(); ++i)
            searchCategory(i, area, haveRoute ? &route : nullptr, corridor);
        m_environment->endSearch();
    }
    // Forced, because the lists were rebuilt and, on a route, the starting point of the distances
    // moved; the old warnings no longer fit them.
    updateWarnings(true);
}

void CPPOISearcher::searchCategory(std::size_t index, const SPDRect& area, const geometry::CPPolylineGeometry* route,
                                   const geometry::CPPolylineCorridor& corridor) {
    const CPPOISearcherCategory& category = m_chosen[index];
    for (std::uint16_t code : category.featureCodes) {
        m_environment->forEachObject(area, code, [&](const SPPOICandidate& object) {
            auto known = m_announced.find(object.id);
            // For type 1 a remembered point is passed over when the category does not repeat, or
            // once its count is above 1.
            if (known != m_announced.end() && category.categoryType == 1 &&
                (category.repeat == 0 || known->second->announcementCount > 1))
                return;
            if (!object.isPOI) return;
            float distance = 0.0f;
            if (!route) {
                distance = static_cast<float>(toMetres(std::hypot(object.x - m_state.x, object.y - m_state.y)));
                if (!(distance < category.radius + kSearchStep)) return;
            } else {
                float squared = 0.0f, along = 0.0f;
                int left = 0;
                if (!corridor.projectPoint(SPDPoint(object.x, object.y), &squared, &along, &left)) return;
                const float across = static_cast<float>(toMetres(std::sqrt(static_cast<double>(squared))));
                along = static_cast<float>(toMetres(along));
                const bool beside = left ? across < category.left : across < category.right;
                // Points closer than kMinAheadDistance along the route are dropped, and those past
                // maxDistance + kSearchStep are left to a later search.
                if (!beside || !(along < category.maxDistance + kSearchStep) || !(along > kMinAheadDistance)) return;
                distance = along;
            }
            CPFoundPOIPtr point;
            if (known != m_announced.end()) {
                // Sharing the remembered object carries its announcement count over into this
                // search. On a route its distances are set anew, since they count from the route
                // distance of this search.
                point = known->second;
                if (route) point->distance = point->searchDistance = distance;
            } else {
                point = std::make_shared<CPFoundPOI>();
                point->featureCode = code;
                point->id = object.id;
                point->x = object.x;
                point->y = object.y;
                point->distance = point->searchDistance = distance;
                point->name = cutName(object.name);
                point->soundName = getSoundName(cutName(object.description));
                point->categoryIndex = static_cast<std::uint8_t>(index);
            }
            if (route) point->categoryIndex = static_cast<std::uint8_t>(index);
            m_found[index].push_back(point);
        });
    }
}

// ---- warnings

bool CPPOISearcher::updateIsDue() {
    if (m_state.freeMode) {
        if (!m_state.fixValid) return false;
        const double moved =
            toMetres(std::hypot(m_state.x - m_lastUpdatePosition.x, m_state.y - m_lastUpdatePosition.y));
        if (moved > kUpdateMove) return true;
        return std::fabs(foldDegrees(m_state.heading - m_lastUpdateHeading)) > kHeadingChange;
    }
    return m_state.routeExists && m_state.routeDistance - m_lastUpdateRouteDistance > kUpdateMove;
}

// Types other than 1 stay eligible however often they were announced. In type 1 a category without
// repeat allows one announcement, and one with repeat allows a second.
bool CPPOISearcher::isEligible(const CPPOISearcherCategory& category, const CPFoundPOI& point) const {
    if (category.categoryType != 1) return true;
    return category.repeat == 0 ? point.announcementCount == 0 : point.announcementCount <= 1;
}

void CPPOISearcher::updateWarnings(bool force) {
    refreshState();
    if (!force && !updateIsDue()) return;
    m_lastUpdatePosition = SPDPoint(m_state.x, m_state.y);
    m_lastUpdateHeading = m_state.heading;
    m_lastUpdateRouteDistance = m_state.routeDistance;
    m_warnings.clear();
    m_inRange.clear();
    // Search distances count from the last search: for a point 800 m ahead when the search ran at
    // 1000, a vehicle now at 1300 has travelled 300 and has 500 m left.
    const float travelled = m_state.routeDistance - m_lastSearchRouteDistance;
    for (std::size_t i = 0; i < m_chosen.size(); ++i) {
        const CPPOISearcherCategory& category = m_chosen[i];
        if (category.minSpeed > m_state.speed) continue;
        std::vector<CPFoundPOIPtr> list;
        for (const CPFoundPOIPtr& point : m_found[i]) {
            bool inRange = false;
            if (m_state.freeMode) {
                const int bearing = geometry::vectorAngleDegInt(static_cast<int>(point->x - m_state.x),
                                                                static_cast<int>(point->y - m_state.y), 0, 1);
                const float turn = foldDegrees(static_cast<float>(bearing) - m_state.heading);
                const float distance =
                    static_cast<float>(toMetres(std::hypot(point->x - m_state.x, point->y - m_state.y)));
                // The angle is split evenly around the heading: 90 degrees accepts turns of less
                // than 45 to either side.
                inRange = std::fabs(turn) < category.angle / 2.0f && distance < category.radius;
                if (inRange) point->distance = distance;
            } else {
                inRange = point->searchDistance > travelled && point->searchDistance - travelled < category.maxDistance;
                if (inRange) point->distance = point->searchDistance - travelled;
            }
            if (!inRange) continue;
            if (point->awaitingClose && point->announcementCount == 1 && point->distance < kCloseDistance)
                point->awaitingClose = false;
            // Entered before the eligibility test, so m_inRange also holds points that were
            // announced already and are missing from m_warnings.
            m_inRange.insert(point->id);
            if (isEligible(category, *point)) list.push_back(point);
        }
        if (category.categoryType == 1) mergeCloseWarnings(list, category.minDistanceDifference);
        m_warnings.insert(m_warnings.end(), list.begin(), list.end());
    }
    sortPoints(m_warnings);
}

// Thins a category's points from nearest to farthest. With a minimum of 200 and distances 100, 250
// and 350, 250 goes, being 150 behind the first, and 350 stays, since it is compared with the last
// kept point at 100.
void CPPOISearcher::mergeCloseWarnings(std::vector<CPFoundPOIPtr>& list, float minDistanceDifference) {
    sortPoints(list);
    // Starting one minimum below zero keeps the first point, even at distance 0.
    float previous = -minDistanceDifference;
    for (auto it = list.begin(); it != list.end();) {
        CPFoundPOI& point = **it;
        if (point.distance - previous < minDistanceDifference && point.soundName.isEmpty()) {
            // Too close behind a warned point: it counts as announced with it.
            point.announcementCount = 1;
            recordAnnouncement(*it);
            it = list.erase(it);
        } else {
            previous = point.distance;
            ++it;
        }
    }
}

// Counts the announcement and remembers the point by id. The object is shared with m_found and
// m_warnings, so they see the new count at once. Three bits are kept: 7 is followed by 0.
void CPPOISearcher::recordAnnouncement(const CPFoundPOIPtr& point) {
    if (!point) return;
    point->announcementCount = static_cast<std::uint8_t>((point->announcementCount + 1) & 7u);
    m_announced[point->id] = point;
    point->awaitingClose = true;
}

// Refreshes the state itself, so the answer can be newer than point.distance from the last update.
// On a route a point already passed gives 0 instead of a negative number.
float CPPOISearcher::getCurrentDistance(const CPFoundPOI& point) {
    refreshState();
    if (m_state.freeMode) return static_cast<float>(toMetres(std::hypot(point.x - m_state.x, point.y - m_state.y)));
    const float left = point.searchDistance - (m_state.routeDistance - m_lastSearchRouteDistance);
    return left > 0.0f ? left : 0.0f;
}

CPString CPPOISearcher::getWarningName() const {
    std::vector<CPFoundPOIPtr> named;
    for (const CPFoundPOIPtr& point : m_warnings) {
        if (point->featureCode != kCodeNamedBesideRoadA && point->featureCode != kCodeNamedBesideRoadB) continue;
        // The sort works on copies with one common categoryIndex, so distance alone decides and
        // the shared points keep their real index.
        auto copy = std::make_shared<CPFoundPOI>(*point);
        copy->categoryIndex = 1;
        named.push_back(copy);
    }
    if (named.empty()) return {};
    sortPoints(named);
    CPString name = named.front()->name;
    name.trim();
    return name;
}

CPString CPPOISearcher::getSoundName(const CPString& description) {
    const int start = description.find(kSoundPrefix);
    if (start < 0) return {};
    CPString name = description.mid(start + static_cast<int>(std::char_traits<char16_t>::length(kSoundPrefix)));
    const int end = name.find(u"//");
    return end >= 0 ? name.left(end) : name;
}

}  // namespace device
