#pragma once

// The fonts and styles of the 3D scene, through which the presentations hand their lines, areas, labels and
// symbols to the renderer. A presentation knows graphics-library ids and map geometry only; the style set turns
// the ids into renderer styles on first use, fills one of its four draw requests and hands it to the render
// context, whose scene objects go to the scene list being built. The engine owns one and gives it to every
// presentation.

#include "base/coords/d_point.h"
#include "device/renderer/scene.h"

#include <cstdint>
#include <vector>

namespace styling {
class CPGL;
}

namespace device {

class CPSceneContext3D;
class CPGLRenderContextImpl;

/// The drawing operations the presentations call. Every operation takes a caller value that is passed through
/// untouched and the scene context of the build; graphics-library ids are 16-bit; geometry is integer map points.
class IPStyleSet3D {
public:
    virtual ~IPStyleSet3D() = default;

    /// 1.
    virtual int drawLine(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t style,
                         const base::CPPOINT* points, std::int32_t count) = 0;
    /// A line with an optional casing and centre line (ids 0 when absent); 1.
    virtual int drawLineStyled(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t main,
                               std::uint16_t casing, std::uint16_t centre, const base::CPPOINT* points,
                               std::int32_t count) = 0;
    /// The outline of an area in a pass where its fill is not due; 1.
    virtual int drawAreaOutline(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t outline,
                                const base::CPPOINT* points, const std::int32_t* ringSizes, std::int32_t rings) = 0;
    /// A filled area whose rings lie one after the other in points, with an optional outline; 1.
    virtual int drawArea(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t outline, std::uint16_t fill,
                         const base::CPPOINT* points, const std::int32_t* ringSizes, std::int32_t rings) = 0;
    /// A text at a map point; 0 when the font is unknown.
    virtual int drawPointLabel(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t font,
                               std::int32_t codePage, float x, float y, const char16_t* text) = 0;
    /// A text laid along a line; 1 also for font 0 (nothing drawn), 0 when the font is unknown.
    virtual int drawLineLabel(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t font,
                              std::int32_t codePage, const base::CPPOINT* points, std::int32_t count,
                              const char16_t* text) = 0;
    /// A symbol at a map point (the text is the number of a route flag); 0 when the symbol is unknown.
    virtual int drawSymbol(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t symbol, float x, float y,
                           const char16_t* text) = 0;
    /// A symbol with its name anchored to it; the result of the symbol.
    virtual int drawSymbolWithLabel(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t symbol, float x,
                                    float y, std::uint16_t font, std::int32_t codePage, const char16_t* text) = 0;
    /// 0 with the text's size in the font; 1 with both sizes 0 when it cannot be measured.
    virtual int measureText(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t font,
                            const char16_t* text, float& width, float& height) = 0;
    /// A line at the top pass with an arrow head at its end, a black casing and a fixed width; 1.
    virtual int drawOverlayLine(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t style,
                                const base::CPPOINT* points, std::int32_t count, std::int32_t width) = 0;
};

class CPStyleSet3D : public IPStyleSet3D {
public:
    /// What a style registration learnt of the graphics-library objects.
    struct SPStyleInfo {
        std::int32_t id = 0;
        std::uint32_t color = 0;
        std::int32_t width = 0;
        std::int32_t prepared = 0;
        std::int32_t size = 0;
        std::int32_t fontValue = 0;
        std::int32_t upperCase = 0;
        std::int32_t isLabel = 0;
        std::int32_t labelFont = 0;
        std::uint32_t boxColor = 0;
        std::uint32_t borderColor = 0;
    };

    /// The graphics library the ids are looked up in; null uses the kernel's (`getGL`).
    explicit CPStyleSet3D(styling::CPGL* gl = nullptr);
    ~CPStyleSet3D() override = default;
    CPStyleSet3D(const CPStyleSet3D&) = delete;
    CPStyleSet3D& operator=(const CPStyleSet3D&) = delete;

    int drawLine(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t style, const base::CPPOINT* points,
                 std::int32_t count) override;
    int drawLineStyled(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t main, std::uint16_t casing,
                       std::uint16_t centre, const base::CPPOINT* points, std::int32_t count) override;
    /// Draws nothing: an area's outline is drawn with its fill.
    int drawAreaOutline(std::int32_t, CPSceneContext3D&, std::uint16_t, const base::CPPOINT*, const std::int32_t*,
                        std::int32_t) override {
        return 1;
    }
    int drawArea(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t outline, std::uint16_t fill,
                 const base::CPPOINT* points, const std::int32_t* ringSizes, std::int32_t rings) override;
    int drawPointLabel(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t font, std::int32_t codePage,
                       float x, float y, const char16_t* text) override;
    int drawLineLabel(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t font, std::int32_t codePage,
                      const base::CPPOINT* points, std::int32_t count, const char16_t* text) override;
    int drawSymbol(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t symbol, float x, float y,
                   const char16_t* text) override;
    int drawSymbolWithLabel(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t symbol, float x, float y,
                            std::uint16_t font, std::int32_t codePage, const char16_t* text) override;
    int measureText(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t font, const char16_t* text,
                    float& width, float& height) override;
    int drawOverlayLine(std::int32_t passThrough, CPSceneContext3D& context, std::uint16_t style,
                        const base::CPPOINT* points, std::int32_t count, std::int32_t width) override;

    /// The style registrations: 1 when the style exists (registered now or before), 0 for an unknown id.
    int registerLineStyle(std::uint16_t main, std::uint16_t casing, std::uint16_t centre, CPSceneContext3D& context,
                          SPStyleInfo& info, std::int32_t arrows, std::int32_t width);
    int registerAreaStyle(std::uint16_t fill, std::uint16_t outline, CPSceneContext3D& context, SPStyleInfo& info);
    int registerFontStyle(std::int32_t id, CPSceneContext3D& context, SPStyleInfo& info);
    int registerSymbolStyle(std::uint16_t id, CPSceneContext3D& context, SPStyleInfo& info);
    /// An upper-cased copy of the text in `m_szUpper`, cut to 255 characters.
    const char16_t* makeUpperCase(const char16_t* text);

    /// The ids of the three route flags (start, intermediate, end).
    static constexpr std::uint16_t kFlagStart = 32788;
    static constexpr std::uint16_t kFlagEnd = 32790;
    /// The border colour of a labelled symbol that means "no border".
    static constexpr std::uint32_t kNoBorder = 0x2ff00ff;

    CPGLSceneObject* m_pLastSymbol = nullptr;
    std::int32_t m_bInSymbolLabel = 0;
    styling::CPGL* m_pGL = nullptr;
    /// An open ring with its first point repeated, for its outline.
    std::vector<base::CPPOINT> m_closedRing;
    SPGLDrawRequest m_textRequest;
    SPGLDrawRequest m_symbolRequest;
    SPGLDrawRequest m_lineRequest;
    SPGLDrawRequest m_areaRequest;
    char16_t m_szUpper[256] = {};

private:
    /// Clears the request and writes the style id, kind, object id and level of the build.
    static void fillRequest(SPGLDrawRequest& request, std::int32_t styleId, std::int32_t kind,
                            const CPSceneContext3D& context);
    /// Builds the request's scene objects into the current scene list; the last object built (may be null).
    static CPGLSceneObject* submit(CPGLRenderContextImpl& renderer, SPGLDrawRequest& request);
    int submitLine(CPSceneContext3D& context, std::int32_t styleId, const base::CPPOINT* points, std::int32_t count,
                   std::int32_t level, std::int32_t elevation);
    int drawFlagNumber(CPGLRenderContextImpl& renderer, CPSceneContext3D& context, float x, float y,
                       const char16_t* text);
};

}  // namespace device
