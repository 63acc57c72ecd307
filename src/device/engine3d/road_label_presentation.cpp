/*
 * Draws the names and route numbers of a road, each in the pass that equals the priority of its
 * presentation entry. buildLabels sends a name either to the middle of its extent or along the
 * joined elements that bear it, and then handles the route numbers on their own. Both kinds check
 * and mark ids in the context, which keeps roads sharing a name from labelling it again. The text
 * buffers, m_runs and m_record are scratch members overwritten from one label to the next, so
 * nothing in them may be relied on across calls.
 */
#include "device/engine3d/road_label_presentation.h"

#include "device/engine3d/presentation_resolver.h"
#include "device/engine3d/scene_geometry.h"
#include "device/engine3d/style_set.h"
#include "features/road.h"
#include "geometry/primitives/clip.h"
#include "geometry/primitives/measure.h"
#include "geometry/primitives/simplify.h"

#include <algorithm>
#include <cmath>

namespace device {

using base::CPPOINT;
using base::CPSmartPtr;

namespace {

// Capacity of the text buffers in char16_t units, terminator included, so a text has at most 255
// units.
constexpr unsigned kTextLength = 256;
constexpr int kNameFont = 1;
constexpr int kRouteNumbers = 6;
// The same number as kNameFont but looked up elsewhere: in the record resolved for a route
// number's own feature code, not in the road's record.
constexpr int kShieldSymbol = 1;
/// Road forms labelled once at the middle of their name: roundabouts and squares.
constexpr int kCentreFormA = 2;
constexpr int kCentreFormB = 3;
/// How much of the view a route number keeps clear of each edge.
constexpr float kShieldMargin = 0.02f;

data::IDObject_t idOf(data::CPObject& object) {
    data::IDObject_t id = 0;
    object.getId(&id);
    return id;
}

/// The points of a road element, in the context's point array 1; null when it has fewer than two.
const CPPOINT* elementPoints(data::CPObject& element, CPSceneContext3D& context, int& count) {
    auto* line = dynamic_cast<data::CPLine*>(&element);
    count = 0;
    if (!line || base::failed(line->getPointCount(&count)) || count < 2) return nullptr;
    // The array belongs to the context and is filled anew for each element, so a caller that needs
    // the points of several elements must copy them before the next call.
    CPPOINT* points = context.reservePoints(1, static_cast<std::uint32_t>(count));
    if (!points) return nullptr;
    // Passed in as the capacity and read back as the number of points copied; a result outside 2
    // to count is refused.
    int read = count;
    if (base::failed(line->copyPoints(points, &read, false)) || read < 2 || read > count) return nullptr;
    count = read;
    return points;
}

}  // namespace

SPSceneRect CPRoadLabelPresentation3D::getBounds(data::CPObject* object) {
    SPSceneRect r;
    objectBounds(object, r);
    return r;
}

// Holds if either entry matches, since name and route numbers may have different priorities;
// buildLabels then tests each entry separately.
bool CPRoadLabelPresentation3D::isLabelInPass(const SPObjectSet3D&, const IPPresentation& record, CPSceneContext3D&,
                                              int pass) {
    const SPPresentationEntry* font = record.findEntry(kNameFont);
    const SPPresentationEntry* numbers = record.findEntry(kRouteNumbers);
    return (font && font->priority == pass) || (numbers && numbers->priority == pass);
}

// Falls back to the second text when the first is empty, and returns false when both are. The
// buffer must hold kTextLength units, because the last one is set to zero after each read whatever
// was written.
bool CPRoadLabelPresentation3D::readName(features::CPRoadName& name, char16_t* out) {
    out[0] = 0;
    base::ignoreResult(name.getName(out, kTextLength),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    out[kTextLength - 1] = 0;
    if (out[0] == 0) {
        base::ignoreResult(name.getSecondText(out, kTextLength),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        out[kTextLength - 1] = 0;
    }
    return out[0] != 0;
}

int CPRoadLabelPresentation3D::buildLabels(CPSmartPtr<data::CPObject> object, const IPPresentation& record,
                                           CPSceneContext3D& context, std::int32_t passThrough) {
    features::CPRoad* road = features::asRoad(object.get());
    // Entry 0 must exist for anything to be drawn, although its contents are not used here.
    if (!road || !record.findEntry(0)) return 0;
    const SPPresentationEntry* font = record.findEntry(kNameFont);
    const int codePage = road->getCodePage();
    // Suppression affects the name only; route numbers are still tested below. With a font
    // priority of 3 and a number priority of 5, pass 3 draws the name and pass 5 the numbers.
    if (font && font->priority == context.m_nPass && !road->isLabelSuppressed()) {
        // Only the low four bits hold the form, so a segment type of 0x12 counts as form 2 and is
        // labelled at its centre.
        const int form = road->getSegmentType() & 0x0F;
        if (form == kCentreFormA || form == kCentreFormB) {
            if (!labelAtCentre(*road, font->glObjId, codePage, context, passThrough)) return 0;
        } else {
            labelAlong(*road, font->glObjId, codePage, context, passThrough);
        }
    }
    const SPPresentationEntry* numbers = record.findEntry(kRouteNumbers);
    if (numbers && numbers->priority == context.m_nPass) labelRouteNumbers(*road, context, passThrough);
    return 0;
}

// Uses the first name of the road only. The result is false just when that name yields no text,
// and buildLabels then stops before the route numbers; a missing, already labelled or too wide
// name still gives true.
bool CPRoadLabelPresentation3D::labelAtCentre(features::CPRoad& road, std::uint16_t font, int codePage,
                                              CPSceneContext3D& context, std::int32_t passThrough) {
    features::CPObjectArray names;
    base::ignoreResult(road.getRoadNames(names),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    features::CPRoadName* name = names.getSize() ? features::asRoadName(names[0].get()) : nullptr;
    if (!name) return true;
    const data::IDObject_t id = idOf(*name);
    if (context.isLabelled(id)) return true;
    // Marked before the text is read or measured, so the id counts as labelled even if nothing is
    // drawn.
    context.markLabelled(id, &road);
    const SPSceneRect extent = getBounds(name);
    // The sum is taken in 64 bits because two large coordinates can exceed 32: 2,000,000,000 and
    // 2,100,000,000 add up to 4,100,000,000 and give 2,050,000,000.
    const float x =
        static_cast<float>((static_cast<std::int64_t>(extent.left) + static_cast<std::int64_t>(extent.right)) / 2);
    const float y =
        static_cast<float>((static_cast<std::int64_t>(extent.bottom) + static_cast<std::int64_t>(extent.top)) / 2);
    if (!readName(*name, m_szName)) return false;
    for (const char16_t* text : {static_cast<const char16_t*>(m_szName), static_cast<const char16_t*>(m_szName2)}) {
        if (text == m_szName2 && !readName(*name, m_szName2)) break;
        float w = 0.0f, h = 0.0f;
        m_pStyleSet->measureText(passThrough, context, font, text, w, h);
        // The text must be strictly narrower than the extent; its height plays no part.
        if (extent.right - extent.left > w) {
            m_pStyleSet->drawPointLabel(passThrough, context, font, codePage, x, y, text);
            break;
        }
    }
    return true;
}

// Walks all names of the road, and one that is labelled already or has no text is passed over
// without ending the rest.
void CPRoadLabelPresentation3D::labelAlong(features::CPRoad& road, std::uint16_t font, int codePage,
                                           CPSceneContext3D& context, std::int32_t passThrough) {
    features::CPObjectArray names;
    base::ignoreResult(road.getRoadNames(names),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    for (std::uint32_t i = 0; i < names.getSize(); ++i) {
        features::CPRoadName* name = features::asRoadName(names[i].get());
        if (!name) continue;
        const data::IDObject_t id = idOf(*name);
        if (context.isLabelled(id)) continue;
        context.markLabelled(id, &road);
        if (!readName(*name, m_szName)) continue;
        m_szName2[0] = 0;
        base::ignoreResult(name->getName(m_szName2, kTextLength),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        m_szName2[kTextLength - 1] = 0;
        if (placeAlong(*name, m_szName, font, codePage, context, passThrough)) continue;
        if (m_szName2[0]) placeAlong(*name, m_szName2, font, codePage, context, passThrough);
    }
}

// The map stores a road as pieces from junction to junction, each its own element without split vertices. A name
// is measured and laid along the runs those pieces form where one ends at an end of another, so that a long street
// crossed by many side streets is as long as it looks and not a row of stubs shorter than its name:
//
//      side streets:   |      |      |
//      elements:   ====+======+======+====     four elements, one run
//
// A run starts with the first element not yet used and keeps its direction; the runs keep the order of their first
// elements, so the text still goes along the first of them that the view shows.
void CPRoadLabelPresentation3D::joinElements(features::CPRoadName& name, CPSceneContext3D& context) {
    m_runs.clear();
    features::CPObjectArray elements;
    base::ignoreResult(name.getRoads(elements),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    for (std::uint32_t e = 0; e < elements.getSize(); ++e) {
        if (!elements[e]) continue;
        int count = 0;
        const CPPOINT* points = elementPoints(*elements[e], context, count);
        // Copied out of the context's array, which the next element overwrites. Every run has at
        // least two points, so the front, back and one-point offsets used below are valid.
        if (points) m_runs.emplace_back(points, points + count);
    }
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        // Scans again after each join, because the new end may meet a piece already passed. With
        // run A-B and pieces C-D and B-C, the first scan skips C-D and takes B-C; the second then
        // takes C-D, giving A-B-C-D.
        for (bool grew = true; grew;) {
            grew = false;
            // Runs before i need no second look: each was left only when no remaining piece
            // touched its ends.
            for (std::size_t j = i + 1; j < m_runs.size(); ++j) {
                std::vector<CPPOINT>& run = m_runs[i];
                std::vector<CPPOINT>& piece = m_runs[j];
                // The four cases pair either end of the piece with either end of the run, trying
                // the run's back first. The shared point is left out of the inserted part so that
                // it does not appear twice.
                if (piece.front() == run.back()) {
                    run.insert(run.end(), piece.begin() + 1, piece.end());
                } else if (piece.back() == run.back()) {
                    // The piece runs the other way and is added reversed: run P-Q with piece R-S-Q
                    // becomes P-Q-S-R.
                    run.insert(run.end(), piece.rbegin() + 1, piece.rend());
                } else if (piece.back() == run.front()) {
                    run.insert(run.begin(), piece.begin(), piece.end() - 1);
                } else if (piece.front() == run.front()) {
                    // Both begin at the same point, so the piece goes in front reversed: run P-Q
                    // with piece P-S becomes S-P-Q.
                    run.insert(run.begin(), piece.rbegin(), piece.rend() - 1);
                } else {
                    continue;
                }
                // Erasing shifts the later runs down, and the reference to the piece no longer
                // names it, so the scan has to break off here.
                m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(j));
                grew = true;
                break;
            }
        }
    }
}

// Returns 1 once the text is drawn on a run and 0 when no run is both large enough and in view.
// The runs are rebuilt on each call, as m_runs may still hold those of another name.
int CPRoadLabelPresentation3D::placeAlong(features::CPRoadName& name, const char16_t* text, std::uint16_t font,
                                          int codePage, CPSceneContext3D& context, std::int32_t passThrough) {
    joinElements(name, context);
    float w = 0.0f, h = 0.0f;
    m_pStyleSet->measureText(passThrough, context, font, text, w, h);
    for (const std::vector<CPPOINT>& run : m_runs) {
        const auto [minX, maxX] =
            std::minmax_element(run.begin(), run.end(), [](auto& a, auto& b) { return a.x < b.x; });
        const auto [minY, maxY] =
            std::minmax_element(run.begin(), run.end(), [](auto& a, auto& b) { return a.y < b.y; });
        const double dx = double(maxX->x) - minX->x, dy = double(maxY->y) - minY->y;
        // The diagonal of the bounding box stands in for the length. A run spanning 300 by 400
        // gives 500, so a text 500 wide passes and one of 501 does not. The diagonal is never more
        // than the run's real length, so a winding run may be passed over.
        if (std::sqrt(dx * dx + dy * dy) < w) continue;
        const CPPOINT* piece = nullptr;
        // The whole run was measured above, but only its visible piece is handed to the drawing
        // call.
        const int k = firstVisiblePiece(context, run.data(), static_cast<int>(run.size()), context.m_rcView, piece);
        if (k < 2) continue;
        m_pStyleSet->drawLineLabel(passThrough, context, font, codePage, piece, k, text);
        return 1;
    }
    return 0;
}

void CPRoadLabelPresentation3D::labelRouteNumbers(features::CPRoad& road, CPSceneContext3D& context,
                                                  std::int32_t passThrough) {
    features::CPObjectArray numbers;
    base::ignoreResult(road.getRouteNumbers(numbers),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    const SPSceneRect inner = shrunkBy(context.m_rcView, kShieldMargin);
    for (std::uint32_t i = 0; i < numbers.getSize(); ++i) {
        features::CPRoadName* number = features::asRoadName(numbers[i].get());
        if (!number || !readName(*number, m_szName)) continue;
        // Here the text is read before the id is checked, so a number without text is never
        // marked, unlike a name.
        const data::IDObject_t id = idOf(*number);
        if (context.isLabelled(id)) continue;
        context.markLabelled(id, &road);
        m_record.clear();
        // The symbol is chosen by the number's own feature code at the context's scale. m_record
        // is reused between numbers and is therefore cleared first.
        const std::uint16_t code = number->getFeatureCode();
        int maxPriority = 0;
        if (!context.m_pResolver ||
            context.m_pResolver->resolveCodes(1, &code, nullptr, context.m_nScale, &m_record, &maxPriority) < 1)
            return;
        const SPPresentationEntry* shield = m_record.findEntry(kShieldSymbol);
        if (!shield) return;
        features::CPObjectArray elements;
        base::ignoreResult(
            number->getRoads(elements),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
        // Elements are taken singly, not joined into runs, since a symbol needs only a point. The
        // first element with a piece inside the inner rectangle ends the search, so a number gets
        // at most one symbol per call.
        for (std::uint32_t e = 0; e < elements.getSize(); ++e) {
            if (!elements[e]) continue;
            int count = 0;
            const CPPOINT* points = elementPoints(*elements[e], context, count);
            if (!points) continue;
            const CPPOINT* piece = nullptr;
            const int k = firstVisiblePiece(context, points, count, inner, piece);
            if (k < 2) continue;
            float x = 0.0f, y = 0.0f;
            // The middle of the visible piece is used, not that of the whole element, which may
            // lie out of view.
            if (midpointOfPolyline(piece, k, x, y))
                m_pStyleSet->drawSymbol(passThrough, context, shield->glObjId, x, y, m_szName);
            break;
        }
    }
}

}  // namespace device
