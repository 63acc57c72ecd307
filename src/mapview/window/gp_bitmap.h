#pragma once

// The off-screen layer bitmap of a map window and its scroll geometry. When
// the picture of a layer is shifted or the bitmap grows, the geometry works
// out the part that stays and the (at most two) strips that must be drawn
// anew; the bitmap scrolls its picture and fills the uncovered strips grey.

#include "base/result.h"
#include "mapview/view/gp_types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/drawing_objects.h"

#include <memory>

namespace styling {
class CPDC;
}

namespace mapview {

using base::HRESULT;

class CPGPCleverRectMove {
public:
    virtual ~CPGPCleverRectMove() = default;

    virtual void start(const CPGPRect& area);
    /// Works out the kept and copy rectangles and the strips for a shift of the content; returns the kept one.
    virtual CPGPRect scroll(CPGPRect& kept, const CPGPPoint& shift);
    virtual bool isStarted() const { return m_started; }
    virtual void reset();
    /// The area takes the new size; the strips are the grown parts. Returns the new area.
    virtual CPGPRect grow(CPGPRect& area, const CPGPSize& size);
    virtual bool hasStrips() const { return m_hasStrips; }
    virtual bool getKeptRect(CPGPRect& out) const;
    virtual bool getCopyRect(CPGPRect& out) const;
    virtual bool getStrip(CPGPRect& out, bool first) const;

    const CPGPRect& getArea() const { return m_area; }

private:
    CPGPRect m_area;
    CPGPRect m_kept;
    CPGPRect m_copy;
    CPGPRect m_firstStrip;
    CPGPRect m_secondStrip;
    bool m_started = false;
    bool m_hasStrips = false;
};

struct SPGPBitmap {
    SPGPBitmap();
    virtual ~SPGPBitmap();
    SPGPBitmap(const SPGPBitmap&) = delete;
    SPGPBitmap& operator=(const SPGPBitmap&) = delete;

    /// A bitmap compatible with the context; a zero size leaves none. E_FAIL when it cannot be made.
    virtual HRESULT create(styling::CPDC* dc, const CPGPSize& size);
    /// Shifts the picture by the delta and fills the uncovered strips light grey: 1 for a zero delta, 0 when done
    /// or when the shift keeps nothing (the bitmap is then untouched), E_FAIL without a bitmap.
    virtual HRESULT scroll(styling::CPDC* dc, const CPGPPoint& delta);
    virtual HRESULT resize(styling::CPDC* dc, const CPGPSize& size);
    virtual bool isScrolling() const { return m_tracker.isStarted(); }
    virtual bool hasGrown() const { return m_tracker.hasStrips(); }
    virtual bool getStrip(CPGPRect& out, bool first) const { return m_tracker.getStrip(out, first); }
    virtual void endScroll();
    virtual void endGrow();
    /// Forgets the bitmap and the context and asks for a full redraw.
    virtual void clear();
    /// Deletes the bitmap, keeping the memory context.
    virtual void free();

    /// A new memory context compatible with the reference.
    bool attachDC(styling::CPDC* reference);
    void selectBitmap();
    void deselectBitmap();
    bool releaseDC();
    int setBkMode(int mode);
    bool fillRect(const platform::Rect& rect, const platform::BrushRef& brush);
    bool bitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const styling::CPDC* source,
                std::int32_t sourceX, std::int32_t sourceY, std::uint32_t rop);

    std::int32_t width() const { return m_bitmap ? m_bitmap->width() : 0; }
    std::int32_t height() const { return m_bitmap ? m_bitmap->height() : 0; }
    const platform::BitmapRef& bitmap() const { return m_bitmap; }
    styling::CPDC* dc() const { return m_dc.get(); }
    CPGPCleverRectMove& tracker() { return m_tracker; }

    platform::BitmapRef m_bitmap;
    /// Set at construction and when a resize found no bitmap.
    bool m_needsFullRedraw = true;
    CPGPCleverRectMove m_tracker;
    std::unique_ptr<styling::CPDC> m_dc;
    /// The bitmap that was selected in the memory context before ours (our bitmap is selected while set).
    platform::BitmapRef m_previous;
    bool m_selected = false;
};

}  // namespace mapview
