#pragma once

// The document behind one or more map windows: it knows the windows that show
// it, batches their repainting, tells a window whether to keep drawing,
// converts map units to metres and owns the list of scale denominators the
// user steps through. The graphic database derives from it and supplies the
// drawing passes.

#include "base/containers/hash_map.h"
#include "base/coords/d_point.h"
#include "base/result.h"
#include "platform/gfx/drawing_types.h"
#include "platform/window/messages.h"

#include <cstdint>
#include <string>
#include <vector>

namespace styling {
class CPDC;
}

namespace mapview {

using base::HRESULT;
using base::SPDPoint;
using base::SPDRect;

class CPGP;
class CPGPWnd;

/// A refresh asked for inside an update batch; it happens at the batch's end (a success code).
inline constexpr HRESULT kRefreshDeferred = base::resultCode(0x00042204u);

/// The scale list file in the program folder.
inline constexpr const char16_t* kScaleListFile = u"\\WENDAR.XML";
/// The POI zoom scale of the built-in list.
inline constexpr std::int32_t kDefaultPOIZoomScale = 12500;

class CPGPDoc {
public:
    using WindowMap = base::CPHashMap<platform::WindowHandle, CPGPWnd*>;

    CPGPDoc();
    virtual ~CPGPDoc();
    CPGPDoc(const CPGPDoc&) = delete;
    CPGPDoc& operator=(const CPGPDoc&) = delete;

    /// Opens an update batch; a refresh asked for before it is dropped.
    virtual int beginUpdate();
    /// Closes a batch; the outermost end refreshes the windows when a refresh is pending.
    virtual int endUpdate();
    virtual WindowMap& getWindows() { return m_windows; }

    // ---- the drawing passes (view, layer context, map rectangle, scale denominator)
    /// The map pass.
    virtual HRESULT drawObjects(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t scale,
                                std::int32_t spare) = 0;
    /// The label pass; E_NOTIMPL here.
    virtual HRESULT drawLabels(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t scale,
                               std::int32_t spare);
    /// The overlay pass; nothing here.
    virtual HRESULT drawOverlay(CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t scale);

    // ---- step-by-step drawing of a layer (a job handle, or -1 when none was started)
    virtual std::intptr_t beginGeometrySteps(platform::WindowHandle window, std::int32_t width, std::int32_t height,
                                             CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t scale,
                                             std::int32_t spare);
    virtual bool stepGeometry(std::intptr_t job);
    virtual bool endGeometrySteps(std::intptr_t job);
    /// The off-screen context of a job, null without one.
    virtual styling::CPDC* getStepDC(std::intptr_t job);
    virtual std::intptr_t beginLabelSteps(platform::WindowHandle window, std::int32_t width, std::int32_t height,
                                          CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t scale,
                                          std::int32_t spare);
    virtual bool stepLabels(std::intptr_t job);
    virtual bool endLabelSteps(std::intptr_t job);

    /// False when a left button press is queued for the window or the left button is held down.
    virtual bool continueDrawing(platform::WindowHandle window);
    /// Adds a window once; E_POINTER for a window without a handle.
    virtual HRESULT addWindow(CPGPWnd* window);
    virtual HRESULT removeWindow(CPGPWnd* window);
    virtual HRESULT removeAllWindows();
    /// Invalidates every window, or waits for the end of the open update batch.
    virtual HRESULT refreshWindows();
    virtual void setModified(bool modified) { m_modified = modified; }
    virtual bool isModified() const { return m_modified; }
    /// 0 for a plain document.
    virtual std::int32_t getDocumentKind() const { return 0; }
    /// The extent of the document's data.
    virtual HRESULT getExtent(SPDRect& out) = 0;

    // ---- scales
    /// The scale list from the scale file (else the built-in list): with a null buffer the count, with a buffer
    /// the entries copied into it. The POI zoom scale is reported when asked.
    virtual std::int32_t getScales(std::int32_t* buffer, std::int32_t* poiZoomScale, const platform::Rect* screen);
    /// The built-in scale list, cut to the data's extent on the screen rectangle.
    virtual std::int32_t getDefaultScales(std::int32_t* buffer, std::int32_t* poiZoomScale,
                                          const platform::Rect* screen);
    /// Forgets the list; the next request builds it again.
    virtual void clearScales();
    virtual double unitsToMetres(double units) { return units / 200.0; }
    virtual double metresToUnits(double metres) { return metres * 200.0; }
    /// "skala: 1:%d (x=%lf,y=%lf)" for a denominator and a map point.
    virtual std::u16string formatScaleText(const SPDPoint& point, std::int32_t denominator);
    /// The text shown under the mouse at a map point; the scale text here.
    virtual HRESULT getTooltipText(CPGP* view, styling::CPDC* dc, const SPDPoint& point, std::int32_t scale,
                                   std::u16string& out);

    /// The denominator at which the whole extent fits a pixel rectangle (one metre of screen as the base); 0 when
    /// the extent cannot be read.
    std::int32_t wholeExtentDenominator(const platform::Rect& pixels);
    /// Screen metrics used by the built-in list (the whole screen, caption and menu heights); tests set them.
    struct SPScreenMetrics {
        std::int32_t width = 1024;
        std::int32_t height = 768;
        std::int32_t captionHeight = 19;
        std::int32_t menuHeight = 19;
    };
    static void setScreenMetrics(const SPScreenMetrics& metrics);

protected:
    /// Reads the scale file into entries and the POI zoom scale; false when it cannot be read.
    bool readScaleFile(std::vector<std::int32_t>& entries, std::int32_t& poiZoom, bool& parsed);
    std::int32_t answerScales(std::int32_t* buffer, std::int32_t* poiZoomScale) const;

    bool m_modified = true;
    bool m_refreshPending = false;
    std::int32_t m_updateDepth = 0;
    WindowMap m_windows;
    bool m_scalesBuilt = false;
    std::vector<std::int32_t> m_scales;
    std::int32_t m_poiZoomScale = 0;
};

}  // namespace mapview
