#pragma once

// The reverse geocoder: turns a map position into a one-line description
// (the nearest house number with its street, else the nearest road by name
// or route number, completed by the settlement and the administrative
// units around it), and finds the points of interest nearest to a position.
// It reads the map only through the data-set manager.

#include "base/text/cp_string.h"
#include "data/file_graph.h"
#include "data/object_id.h"
#include "features/admin_unit_alike.h"

#include <cstdint>
#include <vector>

namespace data {
class CPRoadGraph;
}

namespace features {

class CPAddressPoint;
class CPRoad;

/// What `geocode` found.
inline constexpr int kGeocodeHouseNumber = 1;
inline constexpr int kGeocodeRoad = 2;
inline constexpr int kGeocodeNothing = 9;
/// The device program's further answers: nothing where exactness was asked
/// for, a settlement, a commune, a bare position.
inline constexpr int kGeocodeNone = 0;
inline constexpr int kGeocodeSettlement = 3;
inline constexpr int kGeocodeCommune = 4;
inline constexpr int kGeocodePosition = 8;

class IPAntyGeocoder {
public:
    virtual ~IPAntyGeocoder() = default;
    virtual void dumpRoadElement(int x, int y) = 0;
    virtual void dumpTrafficNames(int x, int y) = 0;
    virtual void dumpNode(int x, int y) = 0;
    /// Answers the question `m_mode` selects; returns the tick count at its end.
    virtual std::uint32_t describe(int x, int y, int scale) = 0;
    /// Returns 1 (house number), 2 (road) or 9 (neither).
    virtual int geocode(int x, int y, int exact, int reserved, int scale) = 0;
    /// Degrees of longitude and latitude.
    virtual int geocodeGeographic(double longitude, double latitude, int exact) = 0;
    virtual const base::CPString& getAdminName1() = 0;
    virtual const base::CPString& getAdminName2() = 0;
    virtual const base::CPString& getAdminName3() = 0;
    virtual const base::CPString& getAdminName4() = 0;
    virtual const base::CPString& getSettlementName() = 0;
    virtual const base::CPString& getFoundStreet() = 0;
    virtual const base::CPString& getFoundHouseNumber() = 0;
    virtual const base::CPString& getDescriptionText() = 0;
    virtual const base::CPString& getDetails() = 0;
    virtual double getDistanceMeters() = 0;
    virtual int getAnswerCodePage() = 0;
    virtual void getResultId(data::IDObject_t* out) = 0;

    /// The position the last answer refers to.
    int m_pointX = 0;
    int m_pointY = 0;
    /// Map units, for the scale of the last `geocode`.
    float m_stopRadius = 0.0f;
    /// 0 geocode, 1 road element, 2 node, 3 points of interest, 4 traffic names.
    int m_mode = 0;
    /// The mode that asks for the traffic names near the point.
    static constexpr int kTrafficNamesMode = 4;
};

class CPAntyGeocoder : public IPAntyGeocoder {
public:
    /// One entry of the stop-radius table: the radius (metres) of a query at the threshold scale.
    struct SPStopRadiusEntry {
        SPStopRadiusEntry(float radiusMetres, int thresholdScale) : radius(radiusMetres), threshold(thresholdScale) {}
        float radius;
        int threshold;
    };

    void dumpRoadElement(int x, int y) override;
    void dumpTrafficNames(int x, int y) override;
    void dumpNode(int x, int y) override;
    std::uint32_t describe(int x, int y, int scale) override;
    int geocode(int x, int y, int exact, int reserved, int scale) override;
    int geocodeGeographic(double longitude, double latitude, int exact) override;
    const base::CPString& getAdminName1() override { return m_adminName1; }
    const base::CPString& getAdminName2() override { return m_adminName2; }
    const base::CPString& getAdminName3() override { return m_adminName3; }
    const base::CPString& getAdminName4() override { return m_adminName4; }
    const base::CPString& getSettlementName() override { return m_settlementName; }
    const base::CPString& getFoundStreet() override { return m_streetName; }
    const base::CPString& getFoundHouseNumber() override { return m_houseNumber; }
    const base::CPString& getDescriptionText() override { return m_description; }
    const base::CPString& getDetails() override { return m_details; }
    double getDistanceMeters() override;
    int getAnswerCodePage() override { return m_answerCodePage; }
    void getResultId(data::IDObject_t* out) override { *out = m_resultId; }

    /// Reads the stop-radius table from the user's settings; a value that
    /// cannot be read is replaced by the defaults, which are written back.
    /// Where the settings moved to another key, a table that only the former
    /// key holds is taken from there and written under the new one.
    void loadSettings();
    void saveSettings();
    /// The stop radius for a scale denominator, in map units.
    double getStopRadius(int scale) const;
    void setQueryPoint(int x, int y) {
        m_pointX = x;
        m_pointY = y;
    }
    virtual void geocodeAt(int x, int y, int scale);
    /// Stores the names of the unit and its parents by their levels.
    void fillAdminNames(CPAdminUnitAlike* unit);
    void findPOIs(int x, int y, int extra);

    const std::vector<SPStopRadiusEntry>& getStopRadiusTable() const { return m_stopRadiusTable; }
    /// Replaces the table by the entries of a settings value ("100@10000,...");
    /// pieces without exactly one at sign are skipped, and of two entries for
    /// one scale the first stays.
    void parseStopRadii(const char16_t* value);

    /// The user's settings key of the geocoder ("<product>\\Geocoder").
    const char16_t* getSettingsKey() const { return m_settingsKey; }

protected:
    void resetAnswer();
    /// Half the side of the square that `findPOIs` searches, in metres.
    virtual double poiHalfSizeMetres(int extra) const;

    const char16_t* m_settingsKey = u"Wendar Professional\\Geocoder";
    /// Where earlier versions kept the settings; null when they never moved.
    const char16_t* m_formerSettingsKey = nullptr;
    std::vector<SPStopRadiusEntry> m_stopRadiusTable;
    base::CPString m_description;
    base::CPString m_details;
    base::CPString m_adminName1;
    base::CPString m_adminName2;
    base::CPString m_adminName3;
    base::CPString m_adminName4;
    base::CPString m_settlementName;
    base::CPString m_streetName;
    base::CPString m_houseNumber;
    double m_distance = 0.0;
    int m_answerCodePage = 0;
    data::IDObject_t m_resultId = data::kNullObjectId;
};

/// The device program's geocoder: it binds to whole roads, answers from the
/// nearest address point, road, settlement or commune in that order, and
/// has no traffic-name question.
class CPDeviceAntyGeocoder : public CPAntyGeocoder {
public:
    /// Its settings lie under the device program's product word.
    CPDeviceAntyGeocoder();
    /// Modes 0 to 3 as on the PC; mode 4 changes nothing.
    std::uint32_t describe(int x, int y, int scale) override;
    /// 1 address point, 2 road (or, with fullSearch, a road and a unit), 3
    /// settlement, 4 commune, 8 a bare position kept as an XY fake object,
    /// 0 nothing where exact was asked for or no object could be made, 9 a
    /// scale whose stop radius is above 0. Leaves the description as it was.
    int geocode(int x, int y, int exact, int fullSearch, int scale) override;
    /// `geocode`, then the description from the settlement, the street and
    /// the house number.
    void geocodeAt(int x, int y, int scale) override;
    void dumpRoadElement(int x, int y) override;
    void dumpNode(int x, int y) override;

protected:
    double poiHalfSizeMetres(int extra) const override;

private:
    /// Stores the names of the unit's parents up to the level.
    void fillParentNames(CPAdminUnitAlike& unit, int highestLevel);
    /// The answer's id, code page and distance, from the object found.
    void answerFrom(data::CPObject& object, double distance);
    /// The street and number of the address point and the units of the road it lies on.
    void answerAddressPoint(data::CPObject& object, CPAddressPoint& address);
    /// The road's name and the units around it; false when the road has no unit.
    bool answerRoad(CPRoad& road);
    /// The unit's name into `name` and its parents' names up to the level.
    void answerUnit(CPAdminUnitAlike& unit, base::CPString& name, int highestLevel);
    /// Keeps the position as an XY fake object of the memory cache, whose id
    /// becomes the answer; false when none can be made.
    bool keepPosition(int x, int y);
};

/// A new geocoder of the program's flavour, owned by the caller.
IPAntyGeocoder* newAntyGeocoder();

/// The end of the road-graph link nearer to (x, y), the end node on a tie,
/// with its position in (atX, atY); fills `nodes` with the nodes at that
/// place (at most `capacity`) and returns how many it holds.
int nodesAtNearerLinkEnd(data::CPRoadGraph& graph, data::IDLinkGlobal_t link, int x, int y, data::IDNodeGlobal_t* nodes,
                         int capacity, int* atX, int* atY);

}  // namespace features
