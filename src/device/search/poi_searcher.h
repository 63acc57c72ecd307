#pragma once

// Points of interest of the chosen warning categories near the vehicle:
// ahead along the calculated route, or, without a route, inside a cone in
// the direction of travel. The searcher keeps every found point with its
// current distance, builds the sorted warning list that the announcements
// speak from, remembers which points were announced and holds the category
// configuration that the POI warning pages edit, stored under
// "Wendar\POISearcher" of the user settings.
//
// It knows nothing of the application: the position, the route and the map
// objects come from an environment that the program registers at start.
// Without one the searcher stays in free mode without a fix and finds nothing.
//
// Distances are metres, positions map units, angles degrees, speed km/h.

#include "base/coords/d_point.h"
#include "base/text/cp_string.h"
#include "data/object_id.h"
#include "device/ui/shared_records.h"
#include "geometry/polyline_geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace geometry {
class CPPolylineCorridor;
}
namespace metadata {
class CPObjMetadataManager;
}

namespace device {

inline constexpr std::uint16_t kCodeHomePoint = 14301;
inline constexpr std::uint16_t kCodeWorkPoint = 14302;
inline constexpr std::uint16_t kCodeUserPoint = 14303;
inline constexpr std::uint16_t kCodeTouringAnnouncements = CPPOISearcherCategory::kCodeSpeedCamera;
inline constexpr std::uint16_t kCodeNamedBesideRoadA = CPPOISearcherCategory::kCodeDangerA;
inline constexpr std::uint16_t kCodeNamedBesideRoadB = CPPOISearcherCategory::kCodeDangerB;

/// The codes in decimal joined by ",", as the settings and poi.ini store them.
base::CPString joinFeatureCodes(const std::vector<std::uint16_t>& codes);
/// The codes of such a text; pieces that are no feature code are left out.
std::vector<std::uint16_t> parseFeatureCodes(const base::CPString& text);

/// One category that the map data offers (an entry of the catalogue).
struct CPPOISearcherCategoryInfo {
    std::vector<std::uint16_t> featureCodes;
    base::CPString name;
    std::uint32_t categoryType = 1;    // 0, 1 or 2
    std::uint32_t categoryOrigin = 0;  // 1 for categories of user points
    std::uint32_t hasData = 0;         // 1 when its points can exist on this device
    std::uint32_t visible = 1;         // drawn on the map; owned by the POI display page

    bool hasCode(std::uint16_t code) const;
    /// As many codes as the list, each of the list among them.
    bool hasSameCodes(const std::vector<std::uint16_t>& codes) const;
    /// Appends the codes of the other list that this one lacks.
    void mergeCodes(const std::vector<std::uint16_t>& codes);
    /// A chosen category of this kind, with the type's defaults.
    CPPOISearcherCategory makeCategory() const;
};

/// One found point; shared by the found lists, the warning list, the announced map and readers.
struct CPFoundPOI {
    data::IDObject_t id = data::kNullObjectId;
    double x = 0.0, y = 0.0;  // map units
    base::CPString name;
    base::CPString soundName;
    float distance = 0.0f;        // current distance
    float searchDistance = 0.0f;  // along the route at the time of the search
    std::uint16_t featureCode = 0;
    std::uint8_t categoryIndex = 0;
    std::uint8_t announcementCount = 0;  // 0 to 7
    bool awaitingClose = false;

    /// Equal ids are equal; else the smaller category index, then the smaller distance, first.
    bool operator<(const CPFoundPOI& other) const;
};
using CPFoundPOIPtr = std::shared_ptr<CPFoundPOI>;

/// What the searcher reads of the vehicle before every operation.
struct SPPOITrackState {
    bool fixValid = false;
    double x = 0.0, y = 0.0;  // map units
    float heading = 0.0f;     // degrees clockwise from north
    float speed = 0.0f;       // km/h
    bool routeExists = false;
    float routeDistance = 0.0f;  // travelled along the current route, m
    /// No route, or a route calculated with optimisation type 7.
    bool freeMode = true;
};

/// A map object of a wanted feature code, as the environment hands it out.
struct SPPOICandidate {
    data::IDObject_t id = data::kNullObjectId;
    bool isPOI = false;       // offers the point-of-interest interface
    double x = 0.0, y = 0.0;  // map units
    base::CPString name;
    base::CPString description;
};

/// What the searcher needs of the program around it.
class IPPOIEnvironment {
public:
    virtual ~IPPOIEnvironment() = default;
    virtual void readState(SPPOITrackState& state) = 0;
    /// The route ahead of the position, `length` map units long; false without a route.
    virtual bool getRouteAhead(double length, geometry::CPPolylineGeometry& out) = 0;
    virtual double metresPerUnit() const = 0;
    /// A search of the area begins: the environment may gather the data that meet it once for all its codes,
    /// until the search ends.
    virtual void beginSearch(const base::SPDRect& area) { (void)area; }
    virtual void endSearch() {}
    /// Calls `visit` for every object of the code in the data sets that meet the area.
    virtual void forEachObject(const base::SPDRect& area, std::uint16_t code,
                               const std::function<void(const SPPOICandidate&)>& visit) = 0;
    /// Whether an attached data set holds objects of the code.
    virtual bool hasFeatureCode(std::uint16_t code) = 0;
    /// Sets how the map draws the symbol of a code: 2, 0, or -1 for its normal look.
    virtual void setSymbolDisplayMode(std::uint16_t code, int mode) = 0;
};

class CPPOISearcher {
public:
    static constexpr float kPurgeDistance = 10000.0f;
    static constexpr float kSearchStep = 1000.0f;
    static constexpr float kHeadingChange = 10.0f;
    static constexpr float kUpdateMove = 50.0f;
    static constexpr float kCloseDistance = 150.0f;

    /// The process's searcher, made on first use (catalogue from the kernel's metadata, then the settings).
    static CPPOISearcher& getInstance();
    /// Forgets the process's searcher; the next use builds it again from the kernel's metadata and the settings.
    static void destroyInstance();
    /// The environment of the process's searcher (and of those made later); the caller keeps it.
    static void setEnvironment(IPPOIEnvironment* environment);

    /// A searcher of its own: catalogue from the metadata (none: empty), then the settings.
    CPPOISearcher(IPPOIEnvironment* environment, const metadata::CPObjMetadataManager* metadata);
    CPPOISearcher(const CPPOISearcher&) = delete;
    CPPOISearcher& operator=(const CPPOISearcher&) = delete;

    void search(bool force);
    void updateWarnings(bool force);
    void forgetAnnounced() { m_announced.clear(); }
    void recordAnnouncement(const CPFoundPOIPtr& point);

    const std::vector<CPFoundPOIPtr>& getWarnings() const { return m_warnings; }
    /// The chosen category that found the point; null when its index is out of the list.
    const CPPOISearcherCategory* getCategoryOfWarning(const CPFoundPOI& point) const;
    /// Straight in free mode; along the route otherwise (0 once passed).
    float getCurrentDistance(const CPFoundPOI& point);
    bool isInRange(data::IDObject_t id) const { return m_inRange.count(id) != 0; }
    /// The trimmed name of the nearest warned point of code 14442 or 14444; empty when none.
    base::CPString getWarningName() const;
    /// The name after the first "sound://" of a description, up to a following "//".
    static base::CPString getSoundName(const base::CPString& description);

    const std::vector<CPPOISearcherCategory>& getChosenCategories() const { return m_chosen; }
    const std::vector<CPPOISearcherCategoryInfo>& getAvailableCategories() const { return m_available; }
    std::vector<CPPOISearcherCategoryInfo>& getAvailableCategories() { return m_available; }
    int addCategory(const CPPOISearcherCategory& category);
    bool removeCategory(std::uint16_t code);
    void removeAllCategories();
    int findChosenIndex(std::uint16_t code) const;
    int findAvailableIndex(std::uint16_t code) const;
    const CPPOISearcherCategory* getChosenCategory(std::uint16_t code) const;
    const CPPOISearcherCategoryInfo* getAvailableCategory(std::uint16_t code) const;

    void loadSettings();
    void saveSettings();

    /// The points each chosen category found at the last search.
    const std::vector<CPFoundPOIPtr>& getFound(std::size_t categoryIndex) const { return m_found.at(categoryIndex); }
    const SPPOITrackState& getState() const { return m_state; }

private:
    void refreshState();
    void buildAvailableCategories(const metadata::CPObjMetadataManager& metadata);
    bool searchIsDue();
    void purgeAnnounced();
    void searchCategory(std::size_t index, const base::SPDRect& area, const geometry::CPPolylineGeometry* route,
                        const geometry::CPPolylineCorridor& corridor);
    bool updateIsDue();
    bool isEligible(const CPPOISearcherCategory& category, const CPFoundPOI& point) const;
    void mergeCloseWarnings(std::vector<CPFoundPOIPtr>& list, float minDistanceDifference);
    void setDisplayModes(const CPPOISearcherCategory& category, int mode);
    void addDefaultCategory(std::uint16_t code);
    double toUnits(double metres) const;
    double toMetres(double units) const;

    IPPOIEnvironment* m_environment;
    std::vector<CPPOISearcherCategory> m_chosen;
    std::vector<std::vector<CPFoundPOIPtr>> m_found;  // parallel to m_chosen
    std::vector<CPPOISearcherCategoryInfo> m_available;
    std::vector<CPFoundPOIPtr> m_warnings;
    std::unordered_set<data::IDObject_t> m_inRange;
    std::unordered_map<data::IDObject_t, CPFoundPOIPtr> m_announced;
    SPPOITrackState m_state;
    base::SPDPoint m_lastSearchPosition;
    float m_lastSearchRouteDistance = 0.0f;
    base::SPDPoint m_lastUpdatePosition;
    float m_lastUpdateHeading = 0.0f;
    float m_lastUpdateRouteDistance = 0.0f;
};

}  // namespace device
