#pragma once

// What the drawing of the styles may use in this process's flavour. The PC
// draws smoothly and with alpha; the device draws with plain pens and brushes,
// blends semi-transparent shapes in software, carries a smaller set of
// built-in objects and gives its built-in fonts the system's faces.

namespace styling {

struct SPDrawingTraits {
    /// Antialiased and semi-transparent drawing is at hand (lines, fills, texts, halos).
    bool smoothDrawing;
    /// The route flags and the print-legend font are built in.
    bool flagsAndLegendBuiltIn;
    /// Symbol pictures are always bitmaps: stored names get the ".bmp" extension.
    bool bitmapSymbolsOnly;
    /// The built-in fonts take the system font, or the face of the font selected in
    /// the context they are made for, instead of their fixed faces.
    bool systemFontFaces;
};

/// The traits of the current flavour.
const SPDrawingTraits& drawingTraits();

}  // namespace styling
