/*
 * Wraps the kernel objects of one feature code in graphic objects on the first draw, then draws
 * them pass after pass. Questions about the code as a whole go to the database's sample object, so
 * they can be answered before anything is loaded. Both draw methods load first, skip objects
 * outside the drawing rectangle, and use the context's map of drawn ids to settle which collection
 * draws an object that several hold. The collection owns its graphic objects and frees them on
 * removal or destruction.
 */
#include "mapview/gdb/graphic_object_collection.h"

#include "data/region_usage.h"
#include "mapview/gdb/draw_context.h"
#include "mapview/gdb/graphic_database.h"
#include "mapview/gdb/graphic_object.h"
#include "styling/draw_result.h"

namespace mapview {

using base::CPSmartPtr;
using base::E_FAIL;
using base::S_OK;

CPGraphicObjectCollection::CPGraphicObjectCollection(std::uint16_t featureCode,
                                                     const CPSmartPtr<data::CPObjectCollection>& objects,
                                                     CPGraphicDatabase*, std::uint32_t regionKey)
    : m_objects(objects), m_featureCode(featureCode), m_regionKey(regionKey) {}

CPGraphicObjectCollection::~CPGraphicObjectCollection() {
    // The list holds raw pointers owned here, so a caller of getGraphicObjects must not delete
    // them.
    for (CPGraphicObject* g : m_graphicObjects) delete g;
}

HRESULT CPGraphicObjectCollection::getPriorities(CPGraphicDatabase* database, std::uint32_t scale,
                                                 base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                 styling::CPPresentationCache* cache) {
    CPGraphicObject* sample = database ? database->getSample(m_featureCode) : nullptr;
    if (!sample) return E_FAIL;
    return sample->getPriorities(database, scale, out, count, cache, m_featureCode);
}

HRESULT CPGraphicObjectCollection::getLabelPriorities(CPGraphicDatabase* database, std::uint32_t scale,
                                                      base::CPArray<std::int32_t>* out, std::int32_t* count,
                                                      styling::CPPresentationCache* cache) {
    CPGraphicObject* sample = database ? database->getSample(m_featureCode) : nullptr;
    if (!sample) return E_FAIL;
    return sample->getLabelPriorities(database, scale, out, count, cache, m_featureCode);
}

HRESULT CPGraphicObjectCollection::isVisible(CPGraphicDatabase* database, std::uint32_t scale,
                                             styling::CPPresentationCache* cache) {
    CPGraphicObject* sample = database ? database->getSample(m_featureCode) : nullptr;
    if (!sample) return E_FAIL;
    // Both answers are success codes, so a caller has to compare the value; a plain success test
    // would take a hidden code for a visible one.
    return sample->isVisible(database, m_featureCode, scale, cache) ? 1 : 0;
}

HRESULT CPGraphicObjectCollection::isOverlay(CPGraphicDatabase* database) {
    CPGraphicObject* sample = database ? database->getSample(m_featureCode) : nullptr;
    if (!sample) return E_FAIL;
    return sample->isOverlay(m_featureCode) ? 1 : 0;
}

std::int32_t CPGraphicObjectCollection::getOverlayOrder(CPGraphicDatabase* database) {
    CPGraphicObject* sample = database ? database->getSample(m_featureCode) : nullptr;
    return sample ? sample->getOverlayOrder() : 0;
}

SPDRect CPGraphicObjectCollection::getExtent(bool* valid) const {
    SPDRect out;
    data::CPRECT r;
    bool ok = false;
    if (m_objects && base::succeeded(m_objects->getExtent(&r, &ok)) && ok) {
        out.bottom = r.minY;
        out.top = r.maxY;
        out.left = r.minX;
        out.right = r.maxX;
    } else {
        // Reached without a collection, after a failed call or for an invalid extent; clearing the
        // flag keeps a value set by a failed call from reaching the caller.
        ok = false;
    }
    if (valid) *valid = ok;
    return out;
}

void CPGraphicObjectCollection::loadObjects(CPGraphicDatabase* database) {
    // A non-empty list counts as loaded, so later passes return here at once. A collection with no
    // objects of the code is searched again on each call.
    if (!m_graphicObjects.empty() || !m_objects) return;
    data::SPCollectionPos it;
    if (base::failed(m_objects->findFirstOfFeatureCode(&it, m_featureCode))) return;
    while (it.position != 0) {
        CPSmartPtr<data::CPObject> object;
        const std::int32_t before = it.position;
        if (base::failed(m_objects->getNextOfFeatureCode(&it, &object))) break;
        if (object) addObject(object, database);
        // A call that leaves the position unchanged would repeat forever, so the walk ends; the
        // object it returned has already been wrapped.
        if (it.position == before) break;
    }
}

CPGraphicObject* CPGraphicObjectCollection::addObject(const CPSmartPtr<data::CPObject>& object,
                                                      CPGraphicDatabase* database) {
    if (!object || !database || object->getFeatureCode() != m_featureCode) return nullptr;
    CPGraphicObject* graphic = nullptr;
    if (base::failed(database->createGraphicObject(object, &graphic)) || !graphic) {
        // Frees an object handed out together with a failure code; deleting null does nothing.
        delete graphic;
        return nullptr;
    }
    m_graphicObjects.push_back(graphic);
    return graphic;
}

namespace {
// Gives 0 for a null object, the same value getObjectId gives for a graphic object that wraps
// nothing.
std::uint32_t idOf(const CPSmartPtr<data::CPObject>& object) {
    data::IDObject_t id = 0;
    if (object) object->getId(&id);
    return id;
}
}  // namespace

HRESULT CPGraphicObjectCollection::removeObject(const CPSmartPtr<data::CPObject>& object) {
    const std::uint32_t id = idOf(object);
    for (auto it = m_graphicObjects.begin(); it != m_graphicObjects.end(); ++it) {
        if ((*it)->getObjectId() != id) continue;
        delete *it;
        // Erasing invalidates the iterator, so the method returns right after the first match.
        m_graphicObjects.erase(it);
        return S_OK;
    }
    return E_FAIL;
}

// Needed after an object's shape changes: the draw methods cull by the graphic object's extent,
// and a cached one would still describe the old shape.
HRESULT CPGraphicObjectCollection::resetObjectExtent(const CPSmartPtr<data::CPObject>& object) {
    const std::uint32_t id = idOf(object);
    for (CPGraphicObject* g : m_graphicObjects) {
        if (g->getObjectId() != id) continue;
        g->resetExtent();
        return S_OK;
    }
    return E_FAIL;
}

bool CPGraphicObjectCollection::holdsSelection(CPGraphicDatabase* database, CPSmartPtr<data::CPObject>* out) {
    CPSelectionInfo* selection = database ? database->getSelectionInfo() : nullptr;
    if (!selection || !selection->object || !selection->object->peekObject()) return false;
    CPGraphicObject* selected = selection->object;
    const std::uint32_t id = selected->getObjectId();
    // The region is read from the id: its low 8 bits must equal the key divided by 32768, its top
    // 15 bits the remainder. Key 98309 is 3 * 32768 + 5, so it matches id 655363, which is (5 <<
    // 17) + 3. Bits 8 to 16 are not compared.
    if ((id & 0xFFu) != m_regionKey / 32768u) return false;
    if ((id >> 17) != m_regionKey % 32768u) return false;
    if (selected->peekObject()->getFeatureCode() != m_featureCode) return false;
    if (out) *out = CPSmartPtr<data::CPObject>(selected->peekObject());
    return true;
}

bool CPGraphicObjectCollection::registerRegion(CPGraphicDatabase*) {
    // The key is split into the same two parts as in holdsSelection, so key 98309 is recorded as
    // (3, 5). Keys from 7864320 (240 * 32768) up are skipped.
    if (m_regionKey < kFirstMemoryRegionKey)
        data::registerCachedRegion(static_cast<int>(m_regionKey / 32768u), static_cast<int>(m_regionKey % 32768u));
    return true;
}

HRESULT CPGraphicObjectCollection::drawGeometry(SPDrawContext* context) {
    loadObjects(context->database);
    bool valid = false;
    const SPDRect extent = getExtent(&valid);
    // When the whole collection lies inside the rectangle, the test of each object is saved. An
    // unknown extent also turns the test off, so every object is offered for drawing rather than
    // lost.
    const bool whollyInside = !valid || isInside(extent, context->rect);
    for (CPGraphicObject* g : m_graphicObjects) {
        data::CPObject* object = g->peekObject();
        // Only objects with a non-zero query flag are tracked by id; the others are drawn on every
        // pass that reaches them.
        const bool once = object && object->queryFlag() != 0;
        const std::uint32_t id = g->getObjectId();
        void* drawnBy = nullptr;
        const bool found = once && context->drawn && context->drawn->lookup(id, drawnBy);
        if (!found) {
            if (!whollyInside) {
                const SPDRect* e = g->getExtent();
                // Skipping before the map is written leaves the id unclaimed, so another
                // collection can still draw the object.
                if (!e || !e->intersects(context->rect)) continue;
            }
            const HRESULT r = g->drawGeometry(context);
            // Storing this collection claims the object for its later passes. The finished mark
            // equals no collection, so once a partly visible collection gets a non-zero result,
            // the object is not drawn again while the entry stands.
            if (once && context->drawn)
                (*context->drawn)[id] = (!whollyInside && r != 0) ? kDrawnFinished : static_cast<void*>(this);
        } else if (drawnBy == this) {
            // The extent was tested when the object was claimed, so later passes draw without
            // testing again.
            base::ignoreResult(g->drawGeometry(context), styling::kRedrawnNextFrame);
        }
    }
    return S_OK;
}

HRESULT CPGraphicObjectCollection::drawLabels(SPDrawContext* context) {
    loadObjects(context->database);
    bool valid = false;
    const SPDRect extent = getExtent(&valid);
    const bool whollyInside = isInside(extent, context->rect);
    for (CPGraphicObject* g : m_graphicObjects) {
        if (!whollyInside) {
            const SPDRect* e = g->getExtent();
            if (!e || !e->intersects(context->rect)) continue;
        }
        const std::uint32_t id = g->getObjectId();
        void* drawnBy = nullptr;
        // Unlike in drawGeometry, the query flag plays no part: every label is tracked by id, and
        // without a map every object counts as new.
        const bool found = context->drawn && context->drawn->lookup(id, drawnBy);
        if (!found) {
            base::ignoreResult(g->drawLabels(context), styling::kRedrawnNextFrame);
            // Claimed whatever drawLabels returned, so other collections leave this id alone while
            // this one labels it again on later passes.
            if (context->drawn) (*context->drawn)[id] = this;
        } else if (drawnBy == this) {
            base::ignoreResult(g->drawLabels(context), styling::kRedrawnNextFrame);
        }
    }
    return S_OK;
}

}  // namespace mapview
