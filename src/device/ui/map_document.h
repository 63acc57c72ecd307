#pragma once
// The document that the map page's map window shows. The 3D engine draws the map itself, so the document carries
// what the pages ask of the next paint (reload the scene, draw a quick frame), the object that the map page shows,
// and the switchable layers over the map; while those layers are hidden the document does not refresh its windows.

#include "base/containers/ref_count.h"
#include "base/text/cp_string.h"
#include "data/object.h"
#include "mapview/view/gp_doc.h"

#include <cstdint>
#include <vector>

namespace device {

/// A layer of the map that can be shown or hidden as a whole.
class IPMapLayer {
public:
    virtual ~IPMapLayer() = default;
    /// 1 shows the layer, 0 hides it.
    virtual void show(int on) = 0;
};

/// The document's layers, each filed under its name; the layers are their owners', not the set's.
class CPMapLayerSet : public base::CPRefCount {
public:
    struct SPEntry {
        base::CPString name;
        IPMapLayer* layer = nullptr;
    };
    /// Files a layer under its name, replacing one of the same name; E_POINTER for no layer.
    base::HRESULT addLayer(const char16_t* name, IPMapLayer* layer);
    /// E_FAIL when no layer has the name.
    base::HRESULT removeLayer(const char16_t* name);
    const std::vector<SPEntry>& layers() const { return m_layers; }

private:
    std::vector<SPEntry> m_layers;
};

class CPMapDocument : public mapview::CPGPDoc {
public:
    CPMapDocument();
    ~CPMapDocument() override;

    /// Shows every layer; the document refreshes its windows again.
    void showAllLayers();
    /// Hides every layer; refreshes are held back until the layers are shown again.
    void hideAllLayers();
    bool layersHidden() const { return m_bLayersHidden; }
    /// A new counted reference to the document's layers.
    base::CPSmartPtr<CPMapLayerSet> getLayerSet() const { return m_pLayerSet; }

    /// The object that the map page shows (null: none). The second argument is kept for callers that pass it.
    void setObject(data::CPObject* object, int flags);
    data::CPObject* getObject() const { return m_pObject.get(); }
    /// Empties the selection: no object is shown any more.
    void clearSelection() { m_pObject = nullptr; }
    /// The next paint of the document's windows redraws the map and its overlays; the paint clears it.
    void setUpdateNeeded(bool on) { m_bUpdateNeeded = on; }
    bool isUpdateNeeded() const { return m_bUpdateNeeded; }
    /// The next paint draws a quick frame.
    void setQuickFrame(bool on) { m_bQuickFrame = on; }
    bool isQuickFrame() const { return m_bQuickFrame; }
    /// Set while a route is being calculated.
    void setCalculating(bool on) { m_bCalculating = on; }
    bool isCalculating() const { return m_bCalculating; }
    /// Stop and resume drawing in every window of the document; freezes nest.
    void freezeWindows();
    void unfreezeWindows();
    bool windowsFrozen() const { return m_nFrozen > 0; }

    // The document's slots.
    /// The base's refresh, only while the layers are shown.
    base::HRESULT refreshWindows() override;
    /// The extent of every attached data set, in whole map units; answers 0 (an empty rectangle without data).
    base::HRESULT getExtent(base::SPDRect& out) override;
    /// The 3D engine draws the map: the document's own passes draw nothing.
    base::HRESULT drawObjects(mapview::CPGP* view, styling::CPDC* dc, const base::SPDRect& rect, std::int32_t scale,
                              std::int32_t spare) override;

private:
    base::CPSmartPtr<CPMapLayerSet> m_pLayerSet;
    bool m_bLayersHidden = false;
    base::CPSmartPtr<data::CPObject> m_pObject;
    bool m_bUpdateNeeded = false;
    bool m_bQuickFrame = false;
    bool m_bCalculating = false;
    std::int32_t m_nFrozen = 0;
};

/// The process-wide map document, made on the first call.
CPMapDocument& getMapDocument();
/// The document when it was made, else null.
CPMapDocument* existingMapDocument();
/// Deletes the document at the program's end; the next `getMapDocument` makes a new one.
void deleteMapDocument();

}  // namespace device
