/*
 * Holds the map's named layers and the one shared document that shows, hides and refreshes them.
 * Freezing opens an update batch on the base document and the matching unfreeze closes it, while
 * hidden layers turn refreshes into successful no-ops. The document is created on first request
 * and lasts until it is deleted explicitly or the program ends.
 */
#include "device/ui/map_document.h"

#include "data/object_cache.h"
#include "geometry/point_geometry.h"

#include <algorithm>
#include <memory>

namespace device {

using base::E_FAIL;
using base::E_POINTER;
using base::HRESULT;
using base::S_OK;

// ---- the layer set

HRESULT CPMapLayerSet::addLayer(const char16_t* name, IPMapLayer* layer) {
    if (!layer) return E_POINTER;
    const base::CPString key(name ? name : u"");
    for (SPEntry& entry : m_layers) {
        // Names are unique: adding one again swaps the layer but keeps its place in the order. A
        // null name counts as the empty name.
        if (entry.name == key) {
            entry.layer = layer;
            return S_OK;
        }
    }
    m_layers.push_back({key, layer});
    return S_OK;
}

HRESULT CPMapLayerSet::removeLayer(const char16_t* name) {
    const base::CPString key(name ? name : u"");
    const auto found = std::find_if(m_layers.begin(), m_layers.end(), [&](const SPEntry& e) { return e.name == key; });
    if (found == m_layers.end()) return E_FAIL;
    m_layers.erase(found);
    return S_OK;
}

// ---- the document

CPMapDocument::CPMapDocument() : m_pLayerSet(new CPMapLayerSet) {}

CPMapDocument::~CPMapDocument() = default;

void CPMapDocument::showAllLayers() {
    // Set before the loop, so a refresh asked for while layers are being switched already sees the
    // new state.
    m_bLayersHidden = false;
    for (const CPMapLayerSet::SPEntry& entry : m_pLayerSet->layers()) entry.layer->show(1);
}

void CPMapDocument::hideAllLayers() {
    m_bLayersHidden = true;
    for (const CPMapLayerSet::SPEntry& entry : m_pLayerSet->layers()) entry.layer->show(0);
}

void CPMapDocument::setObject(data::CPObject* object, int) { m_pObject = object; }

void CPMapDocument::freezeWindows() {
    // The batch's depth is the freeze count's business, not the caller's.
    if (m_nFrozen++ == 0) (void)beginUpdate();
}

void CPMapDocument::unfreezeWindows() {
    // A surplus unfreeze is ignored; otherwise the count would go negative and the next freeze
    // would open no batch.
    if (m_nFrozen == 0) return;
    // The outermost end of the freeze repaints what was asked for meanwhile.
    if (--m_nFrozen == 0) (void)endUpdate();
}

HRESULT CPMapDocument::refreshWindows() {
    if (m_bLayersHidden) return S_OK;
    return mapview::CPGPDoc::refreshWindows();
}

HRESULT CPMapDocument::getExtent(base::SPDRect& out) {
    out = base::SPDRect();
    data::CPObjectCache* cache = data::existingObjectCache();
    geometry::CPPointGeometry low, high;
    // Without a cache or an extent the answer is still S_OK, with out left as the default
    // rectangle.
    if (!cache || base::failed(cache->getExtent(&low, &high))) return S_OK;
    // The map window works in whole map units.
    out = base::SPDRect(base::SPDPoint(base::truncToInt(low.x()), base::truncToInt(low.y())),
                        base::SPDPoint(base::truncToInt(high.x()), base::truncToInt(high.y())));
    return S_OK;
}

HRESULT CPMapDocument::drawObjects(mapview::CPGP*, styling::CPDC*, const base::SPDRect&, std::int32_t, std::int32_t) {
    return S_OK;
}

namespace {

std::unique_ptr<CPMapDocument>& documentHolder() {
    // Built on the first call, so it doesn't depend on the start-up order of other globals.
    static std::unique_ptr<CPMapDocument> document;
    return document;
}

}  // namespace

CPMapDocument& getMapDocument() {
    std::unique_ptr<CPMapDocument>& holder = documentHolder();
    if (!holder) holder = std::make_unique<CPMapDocument>();
    return *holder;
}

// Null until getMapDocument has run, and again after deletion; asking here never creates a
// document.
CPMapDocument* existingMapDocument() { return documentHolder().get(); }

// References handed out earlier dangle after this; a later getMapDocument starts with a fresh
// document.
void deleteMapDocument() { documentHolder().reset(); }

}  // namespace device
