#pragma once

// A board of up to five rows of text that hangs from the top-left corner of the map, each row a blue strip (the
// selected one yellow) with its text. It is sized in normalised screen units from pixels, so that it keeps its
// size on every screen. The overlay holds it hidden; a row is chosen by touching it.

#include "device/renderer/fixed_vector.h"
#include "device/renderer/gl_context_impl.h"
#include "device/renderer/scene.h"

#include <cstdint>

namespace device {

class CPGLBitmapFont;
class CPGLFontSet;

class CPGLSignBoard {
public:
    static constexpr std::int32_t kRows = 5;
    static constexpr std::int32_t kTextCapacity = 32;

    CPGLSignBoard();

    /// The first font of the list; 1 when there is one (the board is then changed).
    int setFont(const CPGLFontSet* fonts);
    /// 1 to 5; other counts are ignored.
    void setRowCount(std::int32_t rows);
    /// Row 1 to 5 takes at most 31 characters; other rows are refused with 0.
    int setText(std::int32_t row, const char16_t* text);
    /// Switched off, no row stays selected.
    void toggleShown();
    /// Selects the row under a pixel (y down) of a viewport of `width` x `height` pixels; 1 when one was hit.
    int hitTest(const CPFixedVector2& pixel, CPFixed width, CPFixed height);
    /// Draws the shown board for a viewport of `width` x `height` pixels, in normalised screen coordinates; the
    /// text is laid out in the frame's arena.
    void draw(CPFixed width, CPFixed height, CPGLFrameArena& arena);

    std::int32_t getRowCount() const { return m_nRows; }
    std::int32_t isShown() const { return m_bShown; }
    /// 1 to 5, 0 for none.
    std::int32_t getSelectedRow() const { return m_nSelected; }
    std::int32_t isChanged() const { return m_bChanged; }
    void clearFont() { m_pFont = nullptr; }
    void clearShown() { m_bShown = 0; }
    void clearSelectedRow() { m_nSelected = 0; }
    void clearChanged() { m_bChanged = 0; }

    /// Two triangles a row, stacked downward from (0, 0): 0.78 wide and 0.12 high before scaling.
    CPFixedVector3 m_aTemplate[6 * kRows] = {};
    CPFixedVector3 m_aScaled[6 * kRows] = {};
    CPGLBitmapFont* m_pFont = nullptr;
    std::int32_t m_nRows = kRows;
    std::int32_t m_bShown = 0;
    std::int32_t m_nSelected = 0;
    std::int32_t m_bChanged = 0;
    /// Normalised units per template unit across and down.
    CPFixed m_fxWidthScale = FIXED_ONE;
    CPFixed m_fxHeightScale = FIXED_ONE;
    char16_t m_aTexts[kRows][kTextCapacity] = {};

private:
    /// The scale for the viewport, and the template scaled and hung from the top-left corner.
    void scaleTo(CPFixed width, CPFixed height);
};

}  // namespace device
