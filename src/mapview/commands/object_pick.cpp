/*
 * Finds the map objects under a point and makes one of them the database's selection.
 * pickObjectsAt builds a square around the point, asks the database for the graphics in it,
 * filters them, drops settlements that cover most of the view, orders the rest if needed and
 * reduces them to distinct objects. No object clears the selection and a single one is selected at
 * once; several go through the choice dialog, which lists them by name and reports an index into
 * the same object list. A replaceable runner drives the dialog, and without one the first entry is
 * taken.
 */
#include "mapview/commands/object_pick.h"

#include "base/text/text_routines.h"
#include "data/object.h"
#include "data/object_class.h"
#include "features/fc_road.h"
#include "features/fc_road_el.h"
#include "features/run_time_classes.h"
#include "geometry/point_geometry.h"
#include "geometry/polyline_geometry.h"
#include "mapview/commands/cursors.h"
#include "mapview/gdb/generic_graphic_database.h"
#include "mapview/gdb/graphic_object.h"
#include "mapview/view/display_ic.h"
#include "mapview/window/gp_wnd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

namespace mapview {

using base::CPSmartPtr;

namespace {

ObjectChoiceRunner& choiceRunner() {
    static ObjectChoiceRunner runner;
    return runner;
}

bool answersInterface(data::CPObject* object, std::uint16_t id) {
    void* out = nullptr;
    return object && base::succeeded(object->queryInterface(id, &out)) && out;
}

// The buffer starts zeroed and its last unit is forced to 0, so a null object gives an empty text
// and a full buffer still ends.
std::u16string nameOf(data::CPObject* object) {
    char16_t text[256] = {};
    if (object)
        base::ignoreResult(object->getName(text, 256),
                           "a text that cannot be read is left empty, and the empty text is the answer");
    text[255] = 0;
    return text;
}

/// Case-insensitive: `text` begins with `prefix`.
bool beginsWith(const std::u16string& text, const std::u16string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (base::toLowerUnit(text[i]) != base::toLowerUnit(prefix[i])) return false;
    return true;
}

/// The element of a road that holds the road's point nearest to the middle of its bounding box; -1 for none.
int middleElementOf(features::CPFCRoad& road) {
    geometry::CPPointGeometry low, high;
    if (base::failed(road.getBounds(&low, &high))) return -1;
    const double mx = (static_cast<double>(low.getPoint()->x) + high.getPoint()->x) / 2;
    const double my = (static_cast<double>(low.getPoint()->y) + high.getPoint()->y) / 2;
    geometry::CPPolylineGeometry* line = road.getPolyline();
    // Without points to compare, the first element stands in, or -1 when the road has none.
    if (!line || line->getPointCount() == 0) return road.getElementCount() > 0 ? 0 : -1;
    int nearest = 0;
    double best = std::numeric_limits<double>::max();
    for (std::uint32_t i = 0; i < line->getPointCount(); ++i) {
        const double dx = line->getPoints()[i].x - mx, dy = line->getPoints()[i].y - my;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            nearest = static_cast<int>(i);
        }
    }
    // Both ends of a range belong to the element, so a shared point goes to the lower index: with
    // ranges 0 to 4 and 4 to 9, point 4 gives element 0.
    for (int e = 0; e < road.getElementCount(); ++e) {
        int first = 0, last = 0;
        if (base::succeeded(road.getElementPointRange(e, &first, &last)) && nearest >= first && nearest <= last)
            return e;
    }
    return road.getElementCount() > 0 ? 0 : -1;
}

double areaOf(const SPDRect& r) { return std::abs(r.right - r.left) * std::abs(r.top - r.bottom); }

/// The object's bounding box as a map rectangle; false when it has none.
bool boundsOf(data::CPObject* object, SPDRect& out) {
    auto* spatial = dynamic_cast<data::CPSpatialObject*>(object);
    geometry::CPPointGeometry low, high;
    if (!spatial || base::failed(spatial->getBounds(&low, &high))) return false;
    out.left = low.getPoint()->x;
    out.bottom = low.getPoint()->y;
    out.right = high.getPoint()->x;
    out.top = high.getPoint()->y;
    return true;
}

/// Keeps the settlements whose box covers at most half of the visible map, when anything else is there.
void dropLargeSettlements(std::vector<CPGraphicObject*>& candidates, const SPDRect& visible) {
    const bool otherKind = std::any_of(candidates.begin(), candidates.end(), [](CPGraphicObject* g) {
        return classIdOf(g->peekObject()) != kPickSettlement;
    });
    if (!otherKind) return;
    const double visibleArea = areaOf(visible);
    std::erase_if(candidates, [&](CPGraphicObject* g) {
        if (classIdOf(g->peekObject()) != kPickSettlement) return false;
        SPDRect box;
        // A settlement without a box cannot be measured and stays in the list.
        if (!boundsOf(g->peekObject(), box)) return false;
        // Only the part of the box inside the view counts, and min and max allow for either order
        // of the visible edges. In a view of 100 by 100, a shared part of 80 by 70 is 5600, above
        // the limit of 5000, so the settlement is dropped; 50 by 100 is exactly 5000 and stays.
        const double left = std::max(box.left, std::min(visible.left, visible.right));
        const double right = std::min(box.right, std::max(visible.left, visible.right));
        const double bottom = std::max(box.bottom, std::min(visible.bottom, visible.top));
        const double top = std::min(box.top, std::max(visible.bottom, visible.top));
        // Boxes that do not meet could give two negative sides and so a positive product, hence
        // the test.
        const double shared = right > left && top > bottom ? (right - left) * (top - bottom) : 0.0;
        return shared > visibleArea / 2;
    });
}

}  // namespace

// Answers 0 for a null object or one without a class, so callers can compare the result without
// testing first.
std::uint16_t classIdOf(data::CPObject* object) {
    const data::CPObjectClass* c = object ? object->getClass() : nullptr;
    return c ? static_cast<std::uint16_t>(c->getClassId()) : 0;
}

// One of the three interfaces is enough. kPickRoad, compared with class ids elsewhere in this
// code, serves here as an interface id.
bool CPObjFilter::accept(CPGraphicObject* graphic) {
    if (!graphic) return false;
    const CPSmartPtr<data::CPObject> object = graphic->getObject();
    return answersInterface(object.get(), kInterfaceRoadInfo) || answersInterface(object.get(), kInterfaceSelectable) ||
           answersInterface(object.get(), kPickRoad);
}

// A square of `tolerance` pixels is mapped to find its width in map units, which then extends from
// the point to each side. At 2 map units per pixel a tolerance of 5 gives w = 10 and a square 20
// units wide.
void computePickRect(CPGPWnd* window, std::int32_t tolerance, const SPDPoint& point, SPDRect* out) {
    if (!window || !out) return;
    SPDRect r;
    base::ignoreResult(window->screenRectToMap(CPGPRect(0, 0, tolerance, tolerance), r),
                       "a transform by the current view, which cannot fail");
    const double w = std::abs(r.right - r.left);
    out->left = point.x - w;
    out->right = point.x + w;
    out->bottom = point.y - w;
    out->top = point.y + w;
}

// Lower groups come first, and the stable sort keeps the database's order within a group. The
// order matters later: collectUniqueObjects keeps an object's first place, and the dialog starts
// on its first entry.
void orderPickCandidates(std::vector<CPGraphicObject*>& candidates) {
    auto group = [](CPGraphicObject* g) {
        switch (classIdOf(g->peekObject())) {
        case features::kClassRouteCalculator:
            return 0;
        case kPickRoad:
        case kPickRoadBridge:
        case kPickRoadClass342:
        case kPickRoadClass347:
            return 1;
        case kPickSettlement:
            return 2;
        case kPickMultiPOI:
        case kPickPOI:
            return 3;
        case kPickDrawingName:
            return 5;
        default:
            return 4;
        }
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](CPGraphicObject* a, CPGraphicObject* b) { return group(a) < group(b); });
}

CPObjectList collectUniqueObjects(const std::vector<CPGraphicObject*>& candidates) {
    CPObjectList unique;
    std::set<data::IDObject_t> seen;
    for (CPGraphicObject* g : candidates) {
        CPSmartPtr<data::CPObject> object = g->getObject();
        if (!object) continue;
        data::IDObject_t id = 0;
        object->getId(&id);
        if (seen.insert(id).second) unique.push_back(object);
    }
    return unique;
}

void pickObjectsAt(const SPDPoint& point, CPCommand* command, std::int32_t tolerance, CPFilter& filter,
                   const SPPickVariant& variant) {
    CPGPWnd* window = command ? command->getWindow() : nullptr;
    auto* db = window ? dynamic_cast<CPGenericGraphicDatabase*>(window->getDocument()) : nullptr;
    // The wait cursor is set only after this test, so the paths that go on all reach the restore
    // at the end.
    if (!db) return;
    const std::intptr_t savedCursor = window->setCursor(loadCommandCursor(kCursorWait));
    SPDRect pickRect;
    computePickRect(window, tolerance, point, &pickRect);
    // The database answers new graphic objects, except the selected one when the square is the selection's own.
    std::vector<CPGraphicObject*> candidates;
    CPGraphicObject* const shownSelection = db->getSelectedGraphic();
    base::ignoreResult(db->selectObjectsInRect(pickRect, candidates, window->getCurrentScale(getDisplayIC()), 0),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    // Ownership is taken before the filter runs, so rejected graphics are freed too. The graphic
    // that is the current selection was not made for this call and must not be deleted here.
    std::vector<std::unique_ptr<CPGraphicObject>> owned;
    for (CPGraphicObject* g : candidates)
        if (g != shownSelection) owned.emplace_back(g);

    std::erase_if(candidates, [&](CPGraphicObject* g) { return !filter.accept(g); });
    SPDRect visible;
    base::ignoreResult(window->getVisibleWorldRect(visible),
                       "the view's corners are transforms by the current view, which cannot fail");
    dropLargeSettlements(candidates, visible);
    const auto named = std::count_if(candidates.begin(), candidates.end(),
                                     [](CPGraphicObject* g) { return !nameOf(g->peekObject()).empty(); });
    // With orderWhenNamed set, three candidates of which one has a name keep the database's order;
    // without it, two candidates are enough to sort.
    if (variant.orderWhenNamed ? named > 1 : candidates.size() > 1) orderPickCandidates(candidates);
    const CPObjectList unique = collectUniqueObjects(candidates);

    if (unique.size() > 1) {
        CPObjectChoiceDialog dialog(unique, window, pickRect);
        if (variant.disableWindow) window->enableWindow(false);
        window->setCursor(savedCursor);
        if (dialog.initialize()) {
            if (choiceRunner())
                choiceRunner()(dialog);
            else
                dialog.choose(dialog.getSelectedEntry());
            // A runner that returns without a decision counts as a cancel.
            if (dialog.isOpen()) dialog.cancel();
        }
        window->setCursor(loadCommandCursor(kCursorWait));
        if (variant.disableWindow) {
            window->enableWindow(true);
            window->setFocus();
        }
        // The dialog has already turned its entry number into an index into `unique`. With -1 the
        // selection is cleared, including one that selectionChanged made while the user was
        // browsing.
        const std::int32_t chosen = dialog.getChosenIndex();
        if (chosen < 0)
            base::ignoreResult(db->selectGraphic(nullptr, &pickRect), "clearing the selection always answers success");
        else
            base::ignoreResult(db->selectObject(unique[static_cast<std::size_t>(chosen)], &pickRect),
                               "an object that cannot be wrapped leaves nothing selected");
    } else if (unique.size() == 1) {
        base::ignoreResult(db->selectObject(unique.front(), &pickRect),
                           "an object that cannot be wrapped leaves nothing selected");
        if (base::CPArray<std::uint32_t>* ids = db->getSelectedIds()) {
            ids->setSize(0);
            for (const CPSmartPtr<data::CPObject>& object : unique) {
                data::IDObject_t id = 0;
                object->getId(&id);
                ids->add(id);
            }
        }
    } else {
        base::ignoreResult(db->selectGraphic(nullptr, &pickRect), "clearing the selection always answers success");
    }
    window->setCursor(savedCursor);
}

// ---- the choice dialog

CPObjectChoiceDialog::CPObjectChoiceDialog(const CPObjectList& objects, CPGPWnd* window, const SPDRect& pickRect)
    : m_objects(objects), m_pWindow(window), m_pickRect(pickRect) {}

// A road is listed by the display name of its middle element, read through a temporary element
// object bound to the road. Other objects, and roads for which no element is found, go by their
// own name.
std::u16string CPObjectChoiceDialog::entryText(data::CPObject* object) {
    if (classIdOf(object) == kPickRoad) {
        if (auto* road = dynamic_cast<features::CPFCRoad*>(object)) {
            const int element = middleElementOf(*road);
            if (element >= 0) {
                CPSmartPtr<features::CPFCRoadEl> el(new features::CPFCRoadEl);
                el->setSource(road, static_cast<std::uint16_t>(element));
                char16_t text[256] = {};
                base::ignoreResult(el->getDisplayName(text, 256),
                                   "a text that cannot be read is left empty, and the empty text is the answer");
                text[255] = 0;
                return text;
            }
        }
    }
    return nameOf(object);
}

bool CPObjectChoiceDialog::initialize() {
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const std::u16string text = entryText(m_objects[i].get());
        if (text.empty()) continue;
        // A text is skipped when a listed entry begins with it, ignoring case, which covers equal
        // names too: after "Main Street 5", "main street" adds nothing.
        if (std::any_of(m_entries.begin(), m_entries.end(),
                        [&](const std::u16string& entry) { return beginsWith(entry, text); }))
            continue;
        m_entries.push_back(text);
        // Grows in step with m_entries. If object 1 of three is skipped, the list is {0, 2} and
        // choose(1) reports object 2.
        m_entryObjects.push_back(static_cast<std::int32_t>(i));
    }
    // No entry cancels and a single one is chosen at once. Both close the dialog, so the result is
    // true only when two or more entries are left to choose from.
    m_selected = m_entries.empty() ? -1 : 0;
    if (m_entries.empty())
        cancel();
    else if (m_entries.size() == 1)
        choose(0);
    return m_open;
}

// Selects the highlighted entry in the database while the dialog stays open; nothing is decided
// yet. An entry outside the list is ignored.
void CPObjectChoiceDialog::selectionChanged(std::int32_t entry) {
    if (entry < 0 || static_cast<std::size_t>(entry) >= m_entries.size()) return;
    m_selected = entry;
    auto* db = m_pWindow ? dynamic_cast<CPGenericGraphicDatabase*>(m_pWindow->getDocument()) : nullptr;
    if (db)
        base::ignoreResult(
            db->selectObject(m_objects[static_cast<std::size_t>(m_entryObjects[static_cast<std::size_t>(entry)])],
                             &m_pickRect),
            "an object that cannot be wrapped leaves nothing selected");
}

// The first decision stands: once the dialog is closed, later calls to choose or cancel change
// nothing. An entry out of range closes it with -1, the same result as a cancel.
void CPObjectChoiceDialog::choose(std::int32_t entry) {
    if (!m_open) return;
    m_open = false;
    m_chosen = entry >= 0 && static_cast<std::size_t>(entry) < m_entries.size()
                   ? m_entryObjects[static_cast<std::size_t>(entry)]
                   : -1;
}

void CPObjectChoiceDialog::cancel() {
    if (!m_open) return;
    m_open = false;
    m_chosen = -1;
}

// Returns the runner that was set before, so a caller can put it back later.
ObjectChoiceRunner setObjectChoiceRunner(ObjectChoiceRunner runner) {
    return std::exchange(choiceRunner(), std::move(runner));
}

}  // namespace mapview
