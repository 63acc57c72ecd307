#pragma once

// One item of the raw direction list of a calculated route: a stop, a
// connection between a stop and the road network, or one road-graph link of
// a leg, in driving order. Each item carries the road element it runs along,
// its geometry (a line, or a single point for stops), its length in metres,
// its driving time in seconds and its cost, and a packed state word: the
// item's kind, its manoeuvre code and what kind of road text it has.

#include "base/result.h"
#include "base/text/cp_string.h"
#include "config/small_types.h"
#include "data/file_graph.h"
#include "data/object.h"
#include "geometry/polyline_geometry.h"

#include <cstdint>
#include <memory>

namespace base {
class CPArchive;
}
namespace geometry {
class CPPointGeometry;
}
namespace routing {
class CPStop;
class IGraphKnowledge;
}  // namespace routing

namespace directions {

class CPRoadElementReader;

using base::HRESULT;

/// Item kinds.
inline constexpr int kKindEmpty = 0;
inline constexpr int kKindStop = 1;
inline constexpr int kKindLegEnd = 2;
inline constexpr int kKindLegBegin = 3;
inline constexpr int kKindLink = 4;
inline constexpr int kKindStopToStop = 5;
inline constexpr int kKindRoadToStop = 6;
inline constexpr int kKindStopToRoad = 7;

/// Manoeuvre codes of the one vocabulary of directions, itinerary and guidance.
inline constexpr int kCodeStraight = 1;
inline constexpr int kCodeLeft = 2;
inline constexpr int kCodeRight = 3;
inline constexpr int kCodeArrive = 4;
inline constexpr int kCodeReach = 5;
inline constexpr int kCodeStart = 6;
inline constexpr int kCodeWaypoint = 7;
inline constexpr int kCodeEnd = 8;
inline constexpr int kCodeEnterTown = 9;
inline constexpr int kCodeLeaveTown = 10;
inline constexpr int kCodeRoundabout = 18;
inline constexpr int kCodeRampOn = 19;
inline constexpr int kCodeRampOff = 20;
inline constexpr int kCodeUTurn = 21;
inline constexpr int kCodeThirdWayKind = 29;

/// Road text kinds: a street name, a route number, neither.
inline constexpr int kRoadTextName = 3;
inline constexpr int kRoadTextNumber = 4;
inline constexpr int kRoadTextNone = 6;

/// The class whose speed an off-road stop connection is driven at.
inline constexpr int kStopConnectionClass = 6;

/// A single-point geometry (map units).
struct SPDirectionPoint {
    double x = 0.0;
    double y = 0.0;
};

/// An item's own geometry as it holds it: its line, or the point record of a point item.
struct SPDirectionGeometry {
    const geometry::CPPolylineGeometry* line = nullptr;
    const SPDirectionPoint* point = nullptr;
};

class CPDirection {
public:
    /// An empty item of the given kind, code 1.
    explicit CPDirection(int kind = kKindEmpty);
    /// A stop item (kind 1) or a stop connection (kinds 2 and 3) for a stop.
    CPDirection(routing::IGraphKnowledge& calculator, const routing::CPStop& stop, int kind);
    CPDirection(const CPDirection& other);
    CPDirection& operator=(const CPDirection&) = delete;
    virtual ~CPDirection();

    /// Takes the element's preferred route number as the item's road text when it has one with a text; whether it did.
    virtual bool useRouteNumber(const kernel::SPObjectRef& element);
    virtual float getTime() const { return m_fTime; }
    virtual HRESULT setCost(float cost);
    virtual float getCost() const { return m_fCost; }
    virtual float getDistance() const { return m_fDistance; }
    virtual float getDistanceInUnits() const;
    virtual int containsPoint(const geometry::CPPointGeometry& point) const;
    virtual int containsPoint(double x, double y) const;
    virtual int isRestricted() const { return (m_dwFlags >> 18) & 1; }
    virtual HRESULT setRestricted(int restricted);
    /// The geometry the item holds, not a copy; both null without one.
    virtual SPDirectionGeometry getGeometryPtr() const { return {m_pLine.get(), m_pPoint.get()}; }
    /// The line, or null for a point item.
    virtual geometry::CPPolylineGeometry* getLineGeometry() const { return m_pLine.get(); }
    /// The narrow kind text in the 1250 code page, with its terminator; the
    /// length written counts the terminator. The buffer must hold 49 bytes.
    virtual HRESULT getText(char* buffer, int* length);
    virtual int getCode();
    /// 2 for stop connections (codes 4 and 5), else the restricted bit.
    virtual int getSegmentStyle();
    virtual HRESULT getManoeuvrePhrase(char16_t* buffer, int length);
    virtual HRESULT getRoundaboutExitText(char16_t* buffer, int length);
    /// The element's street name; the last character of the buffer is always 0.
    virtual HRESULT getRoadName(char16_t* buffer, int length);
    virtual HRESULT getRoadLabel(char16_t* buffer, int length);
    virtual HRESULT getSettlementName(char16_t* buffer, int length);
    virtual HRESULT getSecondSettlementName(char16_t* buffer, int length);
    virtual base::SPTextId getNameTextId() const { return m_nameTextId; }
    virtual data::IDObject_t getObjectId() const { return m_idObject; }
    virtual int getSettlementSize();
    /// E_FAIL when the item has no road element.
    virtual HRESULT getRoadElement(kernel::SPObjectRef* out) const;
    virtual HRESULT serialize(base::CPArchive& archive);
    virtual void setObjectId(data::IDObject_t id) { m_idObject = id; }
    virtual void setObject(const base::CPSmartPtr<data::CPObject>& object);

    /// Sets the node, takes a (0, 0) point from a real node and prices the item.
    HRESULT attachToNode(routing::IGraphKnowledge& calculator, data::IDNodeGlobal_t node);
    /// Fills an empty item for the link of leg `leg` from node `from` to node
    /// `to`; E_FAIL when it cannot be built (the caller drops it).
    HRESULT buildManoeuvres(routing::IGraphKnowledge& calculator, data::IDNodeGlobal_t from, data::IDNodeGlobal_t to,
                            data::IDLinkGlobal_t link, int leg);
    /// The same with the reader that the items of one leg share, so that the
    /// links of one road fetch their road once.
    HRESULT buildManoeuvres(routing::IGraphKnowledge& calculator, data::IDNodeGlobal_t from, data::IDNodeGlobal_t to,
                            data::IDLinkGlobal_t link, int leg, CPRoadElementReader& road);
    /// Name text id and road text kind from a road element.
    void setRoadText(const kernel::SPObjectRef& element);
    void setRoadText(CPRoadElementReader& element);

    HRESULT setCode(int code);
    HRESULT setDistance(float metres);
    HRESULT setTime(float seconds);
    bool isPointDirection() const { return ((m_dwFlags >> 17) & 1) != 0; }
    int getKind() const;
    int getStoredCode() const;
    int getRoadTextKind() const { return static_cast<int>((m_dwFlags >> 12) & 0x1F); }
    data::IDNodeGlobal_t getNodeId() const { return m_idNode; }
    data::IDLinkGlobal_t getLinkId() const { return m_idLink; }
    const SPDirectionPoint* getPoint() const { return m_pPoint.get(); }
    /// Replaces the geometry by a line (which the item takes) or a point.
    void setLine(std::unique_ptr<geometry::CPPolylineGeometry> line);
    void setPoint(double x, double y);
    /// The registered road element of an item.
    void setRoadElementRef(const kernel::SPObjectRef& element);

protected:
    void setKind(int kind);
    void setRoadTextKind(int kind);
    void setPointFlag(bool point);
    /// Length in metres of the line, 0 without one.
    float lineMetres() const;
    /// The three kinds of item `buildManoeuvres` fills: between two stops on one road (along it where the stops
    /// are bound to it, else straight), between a stop and the end of its road at a node, and along a link.
    void buildStopToStop(routing::IGraphKnowledge& calculator, data::IDNodeGlobal_t from, data::IDNodeGlobal_t to,
                         data::IDLinkGlobal_t link, int roadClass);
    HRESULT buildStopToRoad(routing::IGraphKnowledge& calculator, data::IDNodeGlobal_t from, data::IDNodeGlobal_t to,
                            bool fromStop);
    HRESULT buildLink(routing::IGraphKnowledge& calculator, data::IDLinkGlobal_t link, int mode, int roadClass,
                      CPRoadElementReader& road);

    data::IDObject_t m_idObject = 0;
    kernel::SPObjectRef m_roadElement;
    base::SPTextId m_nameTextId;
    data::IDNodeGlobal_t m_idNode = data::kNullNode;
    data::IDLinkGlobal_t m_idLink = data::kNullLink;
    std::uint32_t m_dwFlags = 0;
    std::unique_ptr<geometry::CPPolylineGeometry> m_pLine;
    std::unique_ptr<SPDirectionPoint> m_pPoint;
    float m_fDistance = 0.0f;
    float m_fTime = 0.0f;
    float m_fCost = 0.0f;
};

/// The road element's region stays loaded while an item refers to it.
void registerObjectRegion(data::IDObject_t id);

/// The part of a direction's line between two points that lie on it (each taken at its projection), in the line's
/// own order; E_INVALIDARG for a line of fewer than two points or a null output.
HRESULT getLinePiece(const geometry::CPPolylineGeometry& line, const base::CPPOINT& from, const base::CPPOINT& to,
                     geometry::CPPolylineGeometry* out);

}  // namespace directions
