#pragma once

// The three off-screen layers of a map view, each a bitmap of the client size
// with its own memory context: layer 1 holds the map, layer 2 the map with its
// labels and layer 0 the composed screen image. The layers are bound to the
// context being painted anew for every draw (begin, attach, select, ...,
// deselect, release, end); the bitmaps survive between draws.

#include "base/coords/d_point.h"
#include "base/result.h"
#include "mapview/view/gp_types.h"
#include "mapview/window/gp_bitmap.h"

#include <array>
#include <cstdint>

namespace styling {
class CPDC;
}

namespace mapview {

using base::HRESULT;

/// The index meaning all three layers (flag and fill operations) or layer 0 (copies).
inline constexpr std::uint32_t kAllLayers = 0xFFFF;
inline constexpr std::uint32_t kScreenLayer = 0;
inline constexpr std::uint32_t kMapLayer = 1;
inline constexpr std::uint32_t kLabelLayer = 2;

class CPGPLayers {
public:
    CPGPLayers();
    virtual ~CPGPLayers();
    CPGPLayers(const CPGPLayers&) = delete;
    CPGPLayers& operator=(const CPGPLayers&) = delete;

    virtual HRESULT getRect(CPGPRect* out) const;
    virtual HRESULT setRect(const CPGPRect& rect, const base::SPDRect& worldRect);
    /// The new size takes effect at the next `attach`; during a draw the layers are ended first.
    virtual HRESULT setSize(styling::CPDC* dc, std::int32_t width, std::int32_t height);
    virtual styling::CPDC* getDC(std::uint32_t index) const;
    /// E_FAIL when already begun.
    virtual HRESULT begin(bool invert);
    /// New memory contexts compatible with the context; after a size change new bitmaps (all dirty).
    virtual HRESULT attach(styling::CPDC* dc);
    virtual HRESULT selectPalette(bool forceBackground);
    virtual HRESULT realizePalette();
    virtual HRESULT selectBitmaps();
    virtual SPGPBitmap& getBitmap(std::uint32_t index);
    virtual HRESULT fill(const platform::Rect& rect, const platform::BrushRef& brush, std::uint32_t index);
    virtual HRESULT setBkMode(int mode);
    /// E_NOTIMPL from both hooks here.
    [[nodiscard]] virtual HRESULT commit();
    /// 0 when begun, else E_FAIL.
    virtual HRESULT isBegun() const;
    virtual HRESULT copyLayer(std::uint32_t dst, std::uint32_t src);
    virtual HRESULT copyIn(std::uint32_t index, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                           styling::CPDC* source);
    virtual HRESULT copyOut(styling::CPDC* target, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                            std::uint32_t index);
    virtual HRESULT stretchOut(styling::CPDC* target, std::int32_t dx, std::int32_t dy, std::int32_t dw,
                               std::int32_t dh, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                               std::uint32_t index);
    /// Copies a part of the layer to the same place leaving out the key colour.
    virtual HRESULT copyOutTransparent(styling::CPDC* target, std::int32_t x, std::int32_t y, std::int32_t w,
                                       std::int32_t h, std::uint32_t keyColour, std::uint32_t index);
    virtual HRESULT deselectBitmaps();
    virtual HRESULT restorePalettes();
    virtual HRESULT releaseDCs();
    virtual HRESULT end();
    virtual HRESULT forceEnd();
    virtual HRESULT setDirty(bool dirty, std::uint32_t index);
    virtual bool isDirty(std::uint32_t index) const;
    /// Scrolls the picture of the map layer; its uncovered strips stay known until `resetScrolled`.
    virtual HRESULT scrollMapLayer(styling::CPDC* dc, const CPGPPoint& delta);
    virtual bool isGrown(std::uint32_t index) const;
    virtual bool isScrolled(std::uint32_t index) const;
    virtual void resetScrolled();
    virtual void resetGrown(std::uint32_t index);
    /// The uncovered strip of the map layer (first or second); false when there is none.
    virtual bool getExposedStrip(CPGPRect& out, bool first) const;
    /// New bitmaps of the layers' size; 1 when the layers have no size.
    virtual HRESULT recreate(styling::CPDC* dc);
    [[nodiscard]] virtual HRESULT commitHook1() { return base::E_NOTIMPL; }
    [[nodiscard]] virtual HRESULT commitHook2() { return base::E_NOTIMPL; }

    const base::SPDRect& getWorldRect() const { return m_worldRect; }

private:
    std::uint32_t copyRop(std::uint32_t index) const;

    bool m_bSizeChanged = false;
    CPGPRect m_rect;
    base::SPDRect m_worldRect;
    std::array<SPGPBitmap, 3> m_bitmaps;
    std::array<bool, 3> m_dirty{true, true, true};
    bool m_bBegun = false;
    bool m_bInvert = false;
};

}  // namespace mapview
