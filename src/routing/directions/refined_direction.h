#pragma once

// One line of the itinerary the user reads: a run of raw direction items
// merged into one manoeuvre, with its texts. The texts are fixed Polish
// phrases composed with the road's name, route number or the settlement's
// name; names are fetched from the map once and kept.

#include "routing/directions/direction.h"

#include <memory>
#include <vector>

namespace geometry {
class CPGeometryCollection;
}
namespace routing {
class CPStopMgr;
}

namespace directions {

class CPRefinedDirection;

/// The directions around one in the itinerary; the schedule answers it.
class IPRefinedDirectionList {
public:
    virtual ~IPRefinedDirectionList() = default;
    virtual CPRefinedDirection* getPreviousDirection(const CPRefinedDirection& direction) = 0;
    virtual CPRefinedDirection* getNextDirection(const CPRefinedDirection& direction) = 0;
};

/// Whether the display texts follow the device program's form.
enum class DirectionTextForm { pc, device };

/// Why a merge may drop its answer: the sums are added whatever it answers, and
/// its one failure, a point direction, has no line to join.
inline constexpr const char* kMergeKeepsSums =
    "the sums are added either way, and a point direction, the one that fails, has no line to join";

class CPRefinedDirection : public CPDirection {
public:
    CPRefinedDirection();
    /// Starts from a raw item, which the refined direction takes.
    explicit CPRefinedDirection(std::unique_ptr<CPDirection> raw);
    ~CPRefinedDirection() override;

    /// As an item's; a route number taken also empties the road label, which is made again from it.
    bool useRouteNumber(const kernel::SPObjectRef& element) override;
    /// The item's form followed by the manoeuvre point, side, line and the four cached texts; loading converts
    /// the line and the point from the stored map units to the current ones.
    HRESULT serialize(base::CPArchive& archive) override;
    /// A new collection holding a copy of the line (empty for a point direction); the caller owns it.
    std::unique_ptr<geometry::CPGeometryCollection> getGeometryCollection() const;
    /// The raw item whose line runs nearest to the point and that distance in metres; for a point direction the
    /// first raw item and the distance from the manoeuvre point. E_FAIL when no raw item has a line.
    HRESULT findNearestRawDirection(double x, double y, CPDirection** raw, float* metres) const;
    /// The display text into a wide buffer; the length written, without the terminator.
    HRESULT getText(char16_t* buffer, int length, int* written);
    HRESULT getText(char* buffer, int* length) override { return CPDirection::getText(buffer, length); }
    /// The phrase of the code; E_FAIL and an empty text outside codes 1 to 28.
    HRESULT getManoeuvrePhrase(char16_t* buffer, int length) override;
    HRESULT getRoundaboutExitText(char16_t* buffer, int length) override;
    /// The road's display name, or for a stop direction the stop's name.
    HRESULT getRoadName(char16_t* buffer, int length) override;
    HRESULT getRoadLabel(char16_t* buffer, int length) override;

    /// Adds a raw item's cost, distance and time and joins its line; the
    /// direction takes the item. A point direction answers E_FAIL after the sums.
    HRESULT merge(std::unique_ptr<CPDirection> raw, bool atFront);
    const std::vector<std::unique_ptr<CPDirection>>& getRawDirections() const { return m_rawDirections; }
    int getRawCount() const { return static_cast<int>(m_rawDirections.size()); }
    /// Hands the raw items over to another direction; this one keeps its sums and line.
    std::vector<std::unique_ptr<CPDirection>> takeRawDirections() { return std::move(m_rawDirections); }
    /// 1 when the direction is a line and every raw item has a line, else 0; with `reverse` each raw line
    /// is turned round on the way, for a direction whose own line was taken reversed.
    int hasRawLines(bool reverse = false);
    /// The direction's line becomes the lines of the collection joined end to end.
    void setGeometryFromCollection(geometry::CPGeometryCollection& collection);
    /// The box of the line, or of the manoeuvre point of a point direction.
    HRESULT getBoundingBox(SPDirectionPoint* min, SPDirectionPoint* max) const;
    /// Traffic keeps to the left in the road's data file: turns of that side are the easy ones.
    bool isLeftHandTraffic() const { return m_bLeftHandTraffic != 0; }
    /// 3 on an element that carries its road's flag 6, else 2 outside a settlement of 10,000 or more, else 1;
    /// 1 also for a direction made without a routing-level road.
    int getAreaKind() const { return static_cast<int>((m_dwRefinedFlags >> 12) & 0x0F); }
    void setAreaKind(int kind) {
        m_dwRefinedFlags = (m_dwRefinedFlags & ~(0x0Fu << 12)) | ((static_cast<std::uint32_t>(kind) & 0x0F) << 12);
    }

    HRESULT setSide(float distance, int side);
    HRESULT getSide(float* distance, int* side) const;
    void setManoeuvrePoint(const SPDirectionPoint& point) { m_manoeuvrePoint = point; }
    SPDirectionPoint getManoeuvrePoint() const { return m_manoeuvrePoint; }
    HRESULT getStartPoint(SPDirectionPoint* out) const;
    HRESULT getEndPoint(SPDirectionPoint* out) const;
    /// Whether a point lies on the direction (exactly on a stop's point).
    int isOnDirection(double x, double y) const;
    /// The nearest point of the direction, its distance and its position along
    /// the line (map units); 1 when within 1 map unit, else 0.
    int projectPoint(double x, double y, SPDirectionPoint* nearest, float* distance, float* along) const;

    bool isStopDirection() const;
    bool isTurnCode() const;
    void setStopNumber(int number) { m_nStopNumber = number; }
    int getStopNumber() const { return m_nStopNumber; }
    void setRoundaboutEntryNumber(int number);
    /// The roads leaving the roundabout, counted on first request; 0 for any other code.
    int getRoundaboutExitsCount();
    /// The number of the exit the route takes, counted on first request; 0 for any other code.
    int getRoundaboutEntryNumber();
    /// Metres from the direction's start to where its road items leave the
    /// first roundabout ring they run on; 0 when none runs on a ring.
    float getRingEnd() const;
    /// Finds where the route enters and leaves the ring and counts its exits.
    HRESULT analyseJunction();
    /// Walks the ring from the start node round to the exit node, counting the side roads.
    HRESULT calculateRoundaboutExits(data::IDNodeGlobal_t start, data::IDNodeGlobal_t exit,
                                     const kernel::SPObjectRef& firstRoad);
    /// A roundabout direction that leaves by a slip road past the ring.
    void markSlipRoad() { m_dwRefinedFlags |= 1u << 3; }
    bool isSlipRoad() const { return (m_dwRefinedFlags & (1u << 3)) != 0; }
    int getRoundaboutEntryNumberField() const { return static_cast<int>((m_dwRefinedFlags >> 4) & 0x0F); }

    float getTotalDistance() const { return m_fTotalDistance; }
    void setTotalDistance(float d) { m_fTotalDistance = d; }
    float getTotalCost() const { return m_fTotalCost; }
    void setTotalCost(float c) { m_fTotalCost = c; }
    float getScheduleTime() const { return m_fScheduleTime; }
    void setScheduleTime(float t) { m_fScheduleTime = t; }
    /// The settlement the direction runs in and its size.
    void setSettlement(data::IDObject_t id, int size) {
        m_idObject = id;
        m_nSettlementSize = size;
    }
    int getSettlementSize() override {
        return m_nSettlementSize ? m_nSettlementSize : CPDirection::getSettlementSize();
    }
    data::IDObject_t getSecondSettlementId() const { return m_idSecondSettlement; }
    void setSecondSettlementId(data::IDObject_t id) { m_idSecondSettlement = id; }
    /// The object's id becomes the second settlement; nothing without an object.
    void setSecondSettlement(const base::CPSmartPtr<data::CPObject>& object);
    /// The road element's name (up to 256 characters) becomes the road name; nothing without an element.
    void setRoadNameFrom(const kernel::SPObjectRef& element);
    /// The object's text (up to 256 characters) becomes the road label and its class the road class; nothing
    /// without an object.
    void setRoadLabelFrom(const base::CPSmartPtr<data::CPObject>& object);
    std::uint16_t getRoadClassId() const { return m_wRoadClassId; }
    void setRoadClassId(std::uint16_t id) { m_wRoadClassId = id; }

    /// Where the neighbours of the direction are found (the ramp and U-turn texts read them).
    void setDirectionList(IPRefinedDirectionList* list) { m_pList = list; }
    /// Where the stop of a stop direction is found by its number.
    void setStopManager(routing::CPStopMgr* stops) { m_pStops = stops; }
    void setTextForm(DirectionTextForm form) { m_textForm = form; }

private:
    /// The road class, area kind and settlement size from the routing-level road the direction runs on.
    void readRoadElement();
    /// Every country of the data file keeps to the left.
    static bool drivesOnTheLeft(int fileIndex);
    void setRoundaboutExitsCount(int count);
    /// The exit number at the exit node, from the side roads there and the number so far.
    int exitNumberAt(const std::vector<kernel::SPObjectRef>& sideRoads, int counted, bool ownLine);
    /// The text of codes 0 and 1: the phrase, then ": " and the name, else a space.
    std::u16string plainText(const std::u16string& phrase, const std::u16string& name) const;
    std::u16string rampText(const std::u16string& name);
    std::u16string settlementText(bool second, const std::u16string& phrase, const std::u16string& name);
    HRESULT exitRoadText(char16_t* buffer, int length);

    int m_bLeftHandTraffic = 0;
    int m_nStopNumber = 0;
    data::IDObject_t m_idSecondSettlement = 0;
    float m_fTotalDistance = 0.0f;
    float m_fScheduleTime = 0.0f;
    float m_fTotalCost = 0.0f;
    std::vector<std::unique_ptr<CPDirection>> m_rawDirections;
    SPDirectionPoint m_manoeuvrePoint;
    float m_fSideDistance = 0.0f;
    std::uint32_t m_dwRefinedFlags = 1u << 12;
    std::uint16_t m_wRoadClassId = 0;
    std::u16string m_strSettlementName;
    std::u16string m_strSecondSettlementName;
    std::u16string m_strRoadLabel;
    std::u16string m_strRoadName;
    int m_nSettlementSize = 0;
    IPRefinedDirectionList* m_pList = nullptr;
    routing::CPStopMgr* m_pStops = nullptr;
    DirectionTextForm m_textForm = DirectionTextForm::pc;
};

}  // namespace directions
