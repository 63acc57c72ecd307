#pragma once

// The map's scale bar: a row of alternately white and black segments, each
// standing for a round length in metres or kilometres, with ticks and numbers
// beneath, sized to fit a given rectangle. Lengths on the device are
// hundredths of a millimetre, so the bar has one physical size on a screen
// and on paper. Made on the stack for one drawing.

#include "base/result.h"
#include "mapview/view/gp_types.h"
#include "platform/gfx/drawing_objects.h"

#include <cstdint>

namespace styling {
class CPGL;
class CPDC;
}  // namespace styling

namespace mapview {

class CPGPScaleDraw {
public:
    explicit CPGPScaleDraw(styling::CPGL* gl) : m_pGL(gl) {}
    virtual ~CPGPScaleDraw() = default;

    /// Lays the bar out inside `rect` (device pixels) for the scale denominator
    /// and, unless `measureOnly`, draws it over the background brush; `size`
    /// receives the pixels used.
    virtual base::HRESULT drawBar(CPGPSize& size, styling::CPDC* dc, std::uint32_t scale, const CPGPRect& rect,
                                  std::int32_t reserved, const platform::BrushRef& background, bool measureOnly);
    virtual base::HRESULT drawOther(styling::CPDC*, std::uint32_t, std::int32_t) { return base::E_FAIL; }
    /// Draws the bar as a colour-keyed picture with its `alignment` point (1 to 9) at `position`;
    /// `maxSize` is in pixels.
    virtual base::HRESULT drawAt(styling::CPDC* dc, std::uint32_t scale, const CPGPPoint& position,
                                 const CPGPSize& maxSize, std::int32_t alignment, const platform::BrushRef& background);
    /// The pixels the bar needs within a maximum size in hundredths of a millimetre.
    virtual base::HRESULT getSize(styling::CPDC* dc, std::uint32_t scale, const CPGPSize& maxSize, CPGPSize& size);

private:
    styling::CPGL* m_pGL;
};

}  // namespace mapview
