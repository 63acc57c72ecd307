#pragma once

// The GPS positions on the map: the own position (the shared fix) as the
// rotated GPS symbol with an optional block of text lines, the same fix as a
// plain symbol at its unmatched position, and vehicle records as the rotated
// symbol with their label. All three are overlay objects: they are drawn in
// the overlay pass, after the map, and never in the map's priority passes.

#include "mapview/gdb/graphic_database.h"
#include "mapview/gdb/point_objects.h"

namespace routing {
class CPGPSData;
}

namespace mapview {

inline constexpr std::uint16_t kClassGraphicGPSDataObject = 467;
inline constexpr std::uint16_t kClassGraphicGPSCarDataObject = 468;
/// The graphic database the outline marker is entered for.
inline constexpr std::uint16_t kClassOutlineGraphicDatabase = 226;

class CPGraphicGPSDataObject : public CPGraphicPointObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicGPSDataObjectClass, kClassGraphicGPSDataObject);

    std::int32_t getOverlayOrder() override { return 10; }
    /// A point rectangle at the fix's unmatched position.
    const SPDRect* getExtent() override;
    /// The symbol at the matched position, turned by the heading and the
    /// view's rotation, then again with the switched-on text lines.
    HRESULT drawGeometry(SPDrawContext* context) override;
    HRESULT drawSample(CPGP*, styling::CPDC*, const SPDRect&, std::uint16_t, std::uint32_t) override {
        return base::S_OK;
    }
    HRESULT drawLabels(SPDrawContext*) override { return base::S_OK; }
    bool isVisible(CPGraphicDatabase*, std::uint16_t, std::uint32_t, styling::CPPresentationCache*) override {
        return false;
    }
    bool isOverlay(std::uint16_t) override { return true; }

    /// The symbol's look: 0 moving, 2 standing with a valid fix; 3 moving,
    /// 1 standing without one; 1 while the receiver delivers nothing.
    static int symbolState(routing::CPGPSData& fix);
    /// The text lines that the fix's display switches ask for, one a line.
    static std::u16string labelText(routing::CPGPSData& fix);

protected:
    SPDRect m_rect;
};

class CPGraphicGPSOutlineDataObject : public CPGraphicGPSDataObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicGPSOutlineDataObjectClass, kClassGraphicGPSDataObject);
    /// The plain symbol at the unmatched position while the outline is switched on.
    HRESULT drawGeometry(SPDrawContext* context) override;
};

class CPGraphicGPSCarDataObject : public CPGraphicPointObject {
public:
    MAPVIEW_GRAPHIC_CLASS(CPGraphicGPSCarDataObjectClass, kClassGraphicGPSCarDataObject);

    std::int32_t getOverlayOrder() override { return 0; }
    /// The rotated symbol at the car's position with its label.
    HRESULT drawGeometry(SPDrawContext* context) override;
    HRESULT drawSample(CPGP*, styling::CPDC*, const SPDRect&, std::uint16_t, std::uint32_t) override {
        return base::S_OK;
    }
    HRESULT drawLabels(SPDrawContext*) override { return base::S_OK; }
    bool isVisible(CPGraphicDatabase*, std::uint16_t, std::uint32_t, styling::CPPresentationCache*) override {
        return false;
    }
    bool isOverlay(std::uint16_t) override { return true; }
    /// Sets (creating it when empty) a point rectangle at the car's position.
    virtual void fillExtent(SPDRect** rect);
};

}  // namespace mapview

namespace mapview {
class CPGraphicDatabaseManager;
/// Enters the own-position and vehicle markers for the generic database and
/// the outline marker for the outline database.
HRESULT registerGPSMarkerClasses(CPGraphicDatabaseManager* manager);
}  // namespace mapview
