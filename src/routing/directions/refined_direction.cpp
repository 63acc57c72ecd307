/*
 * Builds one itinerary line out of raw direction items and words it in Polish. The constructor
 * copies the first raw item and keeps it; merge adds further ones, summing their cost, distance
 * and time and joining their lines. getText picks a wording by manoeuvre code and pulls the
 * phrase, road name, road label or settlement through the other getters. The road name and label
 * are cached once read, so the stop manager and stop number must be set before the first text is
 * asked for. Side, roundabout number and area kind share the bits of m_dwRefinedFlags.
 */
#include "routing/directions/refined_direction.h"

#include "base/coords/spatial_reference.h"
#include "base/io/archive.h"
#include "base/text/code_page.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "data/region_usage.h"
#include "data/road_graph.h"
#include "features/fc_road_el.h"
#include "features/settlement.h"
#include "geometry/geometry_collection.h"
#include "geometry/point_geometry.h"
#include "routing/directions/polyline_join.h"
#include "routing/directions/road_piece.h"
#include "routing/stops/stop_mgr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace directions {

namespace {
/// Raw directions a refined one is made with room for.
constexpr std::size_t kExpectedRawDirections = 4;
}  // namespace

using base::E_FAIL;
using base::S_OK;

namespace {

constexpr int kTextCapacity = 2000;
constexpr int kAnsiCodePage = 1250;
// Stands in when a direction has no road element, graph or link. It is an ordinary number that
// takes part in rampText's comparison, so two directions without a level compare as equal.
constexpr int kMissingLevel = 10;
constexpr const char16_t* kNoName = u"- bez nazwy";

// One wording of the table. A null second part means the first is the whole phrase; a null first
// part is allowed only where getManoeuvrePhrase supplies the beginning itself.
struct Phrase {
    const char16_t* first;
    const char16_t* second;  // joined to the first with a space
};

/// The phrases of codes 1 to 28; code 4 picks its side at run time.
const Phrase kPhrases[29] = {
    {nullptr, nullptr},
    {u"jazda prosto", nullptr},
    {u"skręć w ", u"lewo"},
    {u"skręć w ", u"prawo"},
    {nullptr, u"dojazd do"},
    {u"dojazd do", nullptr},
    {u"Punkt początkowy", nullptr},
    {u"Punkt przelotowy", nullptr},
    {u"Punkt końcowy", nullptr},
    {u"wjazd do miasta ", nullptr},
    {u"wyjazd z miasta ", nullptr},
    {u"przejazd przez: ", nullptr},
    {u"Śniadanie", nullptr},
    {u"Obiad", nullptr},
    {u"Kolacja", nullptr},
    {u"Odpoczynek", nullptr},
    {u"Koniec dnia", nullptr},
    {u"Odpoczynek i posiłek", nullptr},
    {u"Przejazd przez rondo", nullptr},
    {u"wjazd na", nullptr},
    {u"zjazd z", nullptr},
    {u"zawrót na", nullptr},
    {u"łagodnie skręć w ", u"lewo"},
    {u"łagodnie skręć w ", u"prawo"},
    {u"ostry zakręt w ", u"lewo"},
    {u"ostry zakręt w ", u"prawo"},
    {u"trzymaj się lewej", nullptr},
    {u"trzymaj się prawej", nullptr},
    {u"trzymaj się środka", nullptr},
};

// Cuts the text to fit and always ends it: a text of 30 characters into a buffer of 20 leaves 19
// and the terminator. With a length of 1 only the terminator is written, and a null buffer or a
// length of 0 is left alone.
void copyOut(const std::u16string& text, char16_t* buffer, int length) {
    if (!buffer || length <= 0) return;
    const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(length - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
    buffer[n] = 0;
}

// Turns a getter that fills a buffer into one that answers a string. The getter is called through
// a member pointer, so a virtual one still reaches its override. The buffer starts as zeros, so a
// getter that fails without writing gives an empty string; callers that must tell failure from an
// empty text pass hr.
std::u16string read(CPDirection& d, HRESULT (CPDirection::*get)(char16_t*, int), int capacity, HRESULT* hr) {
    std::u16string text(static_cast<std::size_t>(capacity), u'\0');
    const HRESULT r = (d.*get)(text.data(), capacity);
    if (hr) *hr = r;
    // Cuts the string at the first terminator; without this it would keep its full capacity of
    // zeros and never test as empty.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

/// The road level of the first graph link on a direction's road element.
int levelOf(CPDirection* d) {
    if (!d) return kMissingLevel;
    kernel::SPObjectRef element;
    if (base::failed(d->getRoadElement(&element))) return kMissingLevel;
    data::IDLinkGlobal_t links[8];
    data::CPRoadGraph* graph = nullptr;
    base::ignoreResult(data::getRoadGraph(&graph), "a miss leaves the output empty, which the lines below test");
    if (getRoadElementGraphLinks(graph, element, links, 8) == 0 || !graph) return kMissingLevel;
    return graph->getLinkLevel(links[0]);
}

}  // namespace

// Starts with no road, line or raw items. merge accepts the empty kind and makes the line when the
// first item arrives.
CPRefinedDirection::CPRefinedDirection() : CPDirection(kKindEmpty) {}

// The base part is copied from the raw item before the pointer is moved into the list, so raw must
// not be null. Without a road element the constructor stops early: the area kind stays 1, traffic
// counts as right-hand and no line is fetched.
CPRefinedDirection::CPRefinedDirection(std::unique_ptr<CPDirection> raw) : CPDirection(*raw) {
    // Most directions gather a few links before the next manoeuvre: room for them at once.
    m_rawDirections.reserve(kExpectedRawDirections);
    m_rawDirections.push_back(std::move(raw));
    if (m_roadElement.isNull()) return;
    data::registerCachedRegion(static_cast<int>(m_roadElement.id.getSource()),
                               static_cast<int>(m_roadElement.id.getRegion()));
    readRoadElement();
    // An item may come without a line of its own, and then the road's geometry is used. When that
    // cannot be read either, m_pLine stays null, which the geometry methods below test for.
    if (!isPointDirection() && !m_pLine) {
        auto line = std::make_unique<geometry::CPPolylineGeometry>();
        if (base::succeeded(getRoadElementLine(m_roadElement, line.get()))) m_pLine = std::move(line);
    }
    m_bLeftHandTraffic = drivesOnTheLeft(static_cast<int>(m_roadElement.id.getSource())) ? 1 : 0;
}

// Derives the area kind in two steps: the road's flag gives 3, anything else starts as 1 and falls
// to 2 unless a big settlement is found. A population of 10,000 keeps 1, while 9,999 or a road
// with no settlement behind it gives 2. When the element cannot be opened, nothing changes and the
// initial kind of 1 remains.
void CPRefinedDirection::readRoadElement() {
    features::CPFCRoadEl element;
    if (base::failed(element.setSourceById(m_roadElement))) return;
    features::CPFCRoad* road = element.getSource();
    int areaKind = road->isElementFlag6(element.getIndex()) ? 3 : 1;
    if (const data::CPObjectClass* kind = road->getClass())
        m_wRoadClassId = static_cast<std::uint16_t>(kind->getClassId());
    base::CPSmartPtr<data::CPObject> mapRoad;
    bool bigSettlement = false;
    if (base::succeeded(element.getDetailRoad(&mapRoad)) && mapRoad) {
        void* face = nullptr;
        // Reset first, because the detail object may not be a settlement, and the size must then
        // read 0.
        m_nSettlementSize = 0;
        if (base::succeeded(mapRoad->queryInterface(features::kClassSettlement, &face)) && face)
            m_nSettlementSize = static_cast<features::CPSettlement*>(face)->getPopulation();
        bigSettlement = face && m_nSettlementSize >= 10000;
    }
    if ((areaKind == 1 || areaKind == 7) && !bigSettlement) areaKind = 2;
    setAreaKind(areaKind);
}

// A data file may cover several countries, and one that is not on the list is enough to answer
// false: ids 5 and 21 give true, 5 and 7 give false.
bool CPRefinedDirection::drivesOnTheLeft(int fileIndex) {
    const data::CPKVDFCache* file = data::CPKVDFCache::fromFileIndex(fileIndex);
    if (!file) return false;
    std::uint32_t ids[256] = {};
    // The first call, without a buffer, only asks for the count, so that a file with more ids than
    // the array holds is refused before anything is written to it.
    const int count = file->getCountryIds(nullptr);
    // A file with no countries has to be turned away here, since all_of answers true for an empty
    // range.
    if (count <= 0 || count > 256) return false;
    file->getCountryIds(ids);
    constexpr std::uint32_t kLeftHandCountries[] = {5, 21, 51};  // Great Britain, Ireland, Malta
    return std::all_of(ids, ids + count, [&](std::uint32_t id) {
        return std::find(std::begin(kLeftHandCountries), std::end(kLeftHandCountries), id) !=
               std::end(kLeftHandCountries);
    });
}

CPRefinedDirection::~CPRefinedDirection() = default;

// Adds up distances until the first item off the ring after one on it. Items of 120 (approach), 40
// and 30 (ring) and 80 (exit) give 190. When the last item is still on the ring the answer is the
// whole length. An item whose road element cannot be read counts as off the ring.
float CPRefinedDirection::getRingEnd() const {
    float along = 0.0f;
    bool onRing = false;
    for (const auto& raw : m_rawDirections) {
        kernel::SPObjectRef element;
        const bool ring =
            base::succeeded(raw->getRoadElement(&element)) && getRoadElementWayKind(element) == kWayKindRoundaboutRing;
        if (onRing && !ring) return along;
        onRing = onRing || ring;
        along += raw->getDistance();
    }
    return onRing ? along : 0.0f;
}

// The sums come before the test for a point direction, so they grow even when the answer is
// E_FAIL. The item is passed by value, so in that case it is destroyed on return and does not join
// the raw list.
HRESULT CPRefinedDirection::merge(std::unique_ptr<CPDirection> raw, bool atFront) {
    if (!raw) return E_FAIL;
    m_fCost += raw->getCost();
    m_fDistance += raw->getDistance();
    m_fTime += raw->getTime();
    if (isPointDirection()) return E_FAIL;
    if (!m_pLine) m_pLine = std::make_unique<geometry::CPPolylineGeometry>();
    if (geometry::CPPolylineGeometry* line = raw->getLineGeometry()) {
        if (atFront) {
            base::ignoreResult(appendPolyline(*m_pLine, *line, 1),
                               "fails only for a missing point or when memory runs out");
        } else {
            base::ignoreResult(joinPolylines(*m_pLine, *line, nullptr, nullptr, 0),
                               "fails only for an empty line, which adds nothing");
        }
    } else if (getKind() == kKindLink || getKind() == kKindEmpty) {
        // An item without a road adds no line, but it still belongs to the direction.
        kernel::SPObjectRef element;
        geometry::CPPolylineGeometry road;
        if (base::succeeded(raw->getRoadElement(&element)) && base::succeeded(getRoadElementLine(element, &road)))
            base::ignoreResult(joinPolylines(*m_pLine, road, nullptr, nullptr, 0),
                               "fails only for an empty line, which adds nothing");
    }
    if (atFront) {
        // The direction now begins with the new item, so it takes over that item's node. The node
        // must be read before the item is moved into the list on the next step.
        m_idNode = raw->getNodeId();
        m_rawDirections.insert(m_rawDirections.begin(), std::move(raw));
    } else {
        m_rawDirections.push_back(std::move(raw));
    }
    return S_OK;
}

// Empties the buffer before looking at the code, so a caller that ignores the answer still finds a
// valid, empty text. The code must be checked before it is used as an index into the table.
HRESULT CPRefinedDirection::getManoeuvrePhrase(char16_t* buffer, int length) {
    if (!buffer || length <= 0) return E_FAIL;
    buffer[0] = 0;
    const int code = getCode();
    if (code < 1 || code > 28) return E_FAIL;
    const Phrase& p = kPhrases[code];
    std::u16string text;
    if (code == kCodeArrive) {
        // Side 0 gives the left wording and any other value the right one. If no side was ever
        // set, the stored bits are 0 and the text says left.
        int side = 0;
        base::ignoreResult(
            getSide(nullptr, &side),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        text = side == 0 ? u"na lewo " : u"na prawo ";
    } else {
        // Assigning a null pointer to a string is not allowed, so each code from 1 to 28 that
        // reaches this branch needs a first part in the table.
        text = p.first;
    }
    if (p.second) {
        text += u' ';
        text += p.second;
    }
    copyOut(text, buffer, length);
    return S_OK;
}

std::u16string CPRefinedDirection::plainText(const std::u16string& phrase, const std::u16string& name) const {
    return name.empty() ? phrase + u" " : phrase + u": " + name;
}

// Reads the phrase and the road name up front, then composes them by code. It is not a pure query:
// reading the name fills the cache, and the ramp codes may change the stored code through
// rampText. The answer is S_OK in every case, even when the text had to be cut.
HRESULT CPRefinedDirection::getText(char16_t* buffer, int length, int* written) {
    const int code = getCode();
    const std::u16string phrase = read(*this, &CPDirection::getManoeuvrePhrase, kTextCapacity, nullptr);
    HRESULT named = S_OK;
    const std::u16string name = read(*this, &CPDirection::getRoadName, kTextCapacity, &named);
    const bool hasName = base::succeeded(named) && !name.empty();
    std::u16string text;
    switch (code) {
    case 0:
    case 1:
        // Code 0 has no entry in the phrase table, so its phrase is empty here and only the name
        // part remains.
        text = plainText(phrase, hasName ? name : u"");
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
        text = hasName ? phrase + u": " + name : phrase + kNoName;
        break;
    case 6:
    case 7:
    case 8:
        text = !name.empty() ? phrase + u": " + name : phrase + kNoName;
        break;
    case kCodeEnterTown:
        text = settlementText(false, phrase, hasName ? name : u"");
        break;
    case kCodeLeaveTown:
    case 11:
        text = settlementText(true, phrase, hasName ? name : u"");
        break;
    case kCodeRoundabout:
        // Joins the roundabout's own name with the exit text. In the device form, with the name
        // Rynek and exit 2, the result is "Przejazd przez rondo: Rynek - 2. zjazd z ronda".
        text = (hasName ? phrase + u": " + name : phrase + u" ") + u" - " +
               read(*this, &CPDirection::getRoundaboutExitText, kTextCapacity, nullptr);
        break;
    case kCodeRampOn:
    case kCodeRampOff:
        text = rampText(hasName ? name : u"");
        break;
    case kCodeUTurn: {
        text = phrase;
        CPRefinedDirection* next = m_pList ? m_pList->getNextDirection(*this) : nullptr;
        // The name can itself be the placeholder for a nameless road, which would tell the reader
        // nothing. Then the label of the next direction's road is used instead, and if that is
        // empty too, the phrase stands alone.
        if (hasName && name != u"bez nazwy") {
            text += u": " + name;
        } else if (next) {
            const std::u16string label = read(*next, &CPDirection::getRoadLabel, kTextCapacity, nullptr);
            if (!label.empty()) text += u": " + label;
        } else {
            text += u" ";
        }
        break;
    }
    default: {
        char narrow[64];
        int n = 0;
        base::ignoreResult(CPDirection::getText(narrow, &n),
                           "a miss leaves the output empty, which the lines below test");
        std::u16string wide(static_cast<std::size_t>(n) + 1, u'\0');
        // The length from the base class is taken to include the terminator, so an n of 6 converts
        // 5 characters. An n of 0 or 1 means there is no text, and the conversion is skipped.
        const int converted = n > 1 ? base::platformToWide(kAnsiCodePage, wide.data(), n, narrow, n - 1) : 0;
        wide.resize(static_cast<std::size_t>(std::max(converted, 0)));
        text = wide;
        break;
    }
    }
    copyOut(text, buffer, length);
    // Mirrors the cut made by copyOut: 30 characters into a length of 20 report 19. A length of 0
    // or less reports 0.
    if (written) *written = static_cast<int>(std::min<std::size_t>(text.size(), length > 0 ? length - 1 : 0));
    return S_OK;
}

// The settlement comes first, then a dash and the phrase with the road name. An unknown settlement
// is replaced by a single space, so the dash is still there.
std::u16string CPRefinedDirection::settlementText(bool second, const std::u16string& phrase,
                                                  const std::u16string& name) {
    const std::u16string settlement =
        read(*this, second ? &CPDirection::getSecondSettlementName : &CPDirection::getSettlementName, kTextCapacity,
             nullptr);
    return (settlement.empty() ? u" " : settlement) + u" - " + plainText(phrase, name);
}

// Chooses between entering and leaving a road by comparing the levels of the neighbouring
// directions, and stores the choice as the direction's code. With next at level 1 and previous at
// 3 the text names the next road as entered; with 3 and 1 it names the previous road as left.
// Without a list or any neighbour it falls back to entering, with the direction's own road name.
std::u16string CPRefinedDirection::rampText(const std::u16string& name) {
    CPRefinedDirection* next = m_pList ? m_pList->getNextDirection(*this) : nullptr;
    CPRefinedDirection* previous = m_pList ? m_pList->getPreviousDirection(*this) : nullptr;
    auto label = [](CPRefinedDirection* d) { return read(*d, &CPDirection::getRoadLabel, 1024, nullptr); };
    const std::u16string on = kPhrases[kCodeRampOn].first, off = kPhrases[kCodeRampOff].first;
    if (next && previous) {
        const int nextLevel = levelOf(next), previousLevel = levelOf(previous);
        // Equal levels do not settle which it is, so both roads are named and the code is left as
        // it was. Two directions whose level is missing end up here too.
        if (nextLevel == previousLevel) return off + u": " + label(previous) + u", " + on + u": " + label(next);
        if (nextLevel < previousLevel) {
            base::ignoreResult(setCode(kCodeRampOn), "a setter of a plain value, which cannot fail");
            return on + u": " + label(next);
        }
        base::ignoreResult(setCode(kCodeRampOff), "a setter of a plain value, which cannot fail");
        return off + u": " + label(previous);
    }
    if (next) {
        base::ignoreResult(setCode(kCodeRampOn), "a setter of a plain value, which cannot fail");
        return on + u": " + label(next);
    }
    if (previous) {
        base::ignoreResult(setCode(kCodeRampOff), "a setter of a plain value, which cannot fail");
        return off + u": " + label(previous);
    }
    base::ignoreResult(setCode(kCodeRampOn), "a setter of a plain value, which cannot fail");
    return plainText(on, name);
}

void CPRefinedDirection::setSecondSettlement(const base::CPSmartPtr<data::CPObject>& object) {
    if (!object) return;
    data::IDObject_t id = 0;
    m_idSecondSettlement = *object->getId(&id);
}

// Fills the cache that getRoadName answers from, so this name wins over the direction's own road
// and over a stop's name. If the element gives an empty text, the cache counts as unfilled and
// getRoadName looks the name up again.
void CPRefinedDirection::setRoadNameFrom(const kernel::SPObjectRef& element) {
    if (element.isNull()) return;
    char16_t name[256] = {};
    base::ignoreResult(getRoadElementDisplayName(element, name, 256),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    m_strRoadName = name;
}

// An empty cache means "not read yet", so a nameless road is looked up again on each call, while a
// name once found stays. A stop direction asked before its stop manager or number is set can
// therefore keep the road's name for good. The answer is S_OK even without a name, so callers have
// to test the text.
HRESULT CPRefinedDirection::getRoadName(char16_t* buffer, int length) {
    if (!buffer || length <= 0) return E_FAIL;
    if (m_strRoadName.empty()) {
        char16_t name[256] = {};
        if (!m_roadElement.isNull())
            base::ignoreResult(getRoadElementDisplayName(m_roadElement, name, 256),
                               "a text that cannot be read is left empty, and the empty text is the answer");
        m_strRoadName = name;
        if (isStopDirection() && m_pStops) {
            routing::CPStopList& stops = m_pStops->getStopList();
            for (int i = 0; i < stops.getStopCount(); ++i) {
                const routing::CPStop* stop = stops.getStop(i);
                // Only the first stop with the matching number is considered.
                if (stop->getSequenceNumber() != m_nStopNumber) continue;
                // A stop without a name of its own is named by its road.
                const char16_t* own = stop->getName().getTextPtr();
                if (own && own[0]) m_strRoadName = own;
                break;
            }
        }
    }
    copyOut(m_strRoadName, buffer, length);
    return S_OK;
}

// Cached in the same way as the road name, but separately: useRouteNumber empties this text alone,
// so that the next call builds it afresh.
HRESULT CPRefinedDirection::getRoadLabel(char16_t* buffer, int length) {
    if (!buffer || length <= 0) return E_FAIL;
    if (m_strRoadLabel.empty() && !m_roadElement.isNull()) {
        char16_t label[256] = {};
        // A street without a name is labelled by its route number.
        if (base::failed(getRoadElementName(m_roadElement, label, 256)))
            base::ignoreResult(getRoadElementDisplayName(m_roadElement, label, 256),
                               "a text that cannot be read is left empty, and the empty text is the answer");
        m_strRoadLabel = label;
    }
    copyOut(m_strRoadLabel, buffer, length);
    return S_OK;
}

// Names the road of the first raw item that is not itself a roundabout item, and looks no further
// even if that road has no name. It fails when there is no such item, for example after
// takeRawDirections has emptied the list.
HRESULT CPRefinedDirection::exitRoadText(char16_t* buffer, int length) {
    std::u16string text = u"zjazd na: ";
    for (const auto& raw : m_rawDirections) {
        if (raw->getCode() == kCodeRoundabout) continue;
        char16_t name[500] = {};
        if (base::succeeded(raw->getRoadName(name, 500)) && name[0]) {
            text += name;
        } else {
            text += u" bez nazwy";
        }
        copyOut(text, buffer, length);
        return S_OK;
    }
    return E_FAIL;
}

// The device form gives a numbered exit, such as "3. zjazd z ronda" for number 3. The other form
// names the road taken and falls back to the bare phrase when no raw item follows the roundabout.
HRESULT CPRefinedDirection::getRoundaboutExitText(char16_t* buffer, int length) {
    if (!buffer || length <= 0) return E_FAIL;
    buffer[0] = 0;
    if (getCode() != kCodeRoundabout) return E_FAIL;
    if (m_textForm == DirectionTextForm::device) {
        char text[64];
        std::snprintf(text, sizeof text, "%d. zjazd z ronda", getRoundaboutEntryNumber());
        std::u16string wide;
        // Widening byte by byte is correct only because the format holds nothing but ASCII; a
        // Polish letter in it would need a real conversion.
        for (const char* c = text; *c; ++c) wide += static_cast<char16_t>(static_cast<unsigned char>(*c));
        copyOut(wide, buffer, length);
        return S_OK;
    }
    if (base::failed(exitRoadText(buffer, length))) copyOut(u"zjazd z ronda", buffer, length);
    return S_OK;
}

// The side lives in the lowest two bits of the flags. Only 0 and 1 are stored; with any other
// value the distance is still updated and the former side stays.
HRESULT CPRefinedDirection::setSide(float distance, int side) {
    m_fSideDistance = distance;
    if (side == 1) m_dwRefinedFlags = (m_dwRefinedFlags & ~3u) | 1u;
    if (side == 0) m_dwRefinedFlags &= ~3u;
    return S_OK;
}

// Reads the two bits as a signed number: 0 and 1 stand for themselves, 2 becomes -2 and 3 becomes
// -1. A side of -1 that was loaded from an archive as 3 thus comes back as -1.
HRESULT CPRefinedDirection::getSide(float* distance, int* side) const {
    if (distance) *distance = m_fSideDistance;
    if (side) {
        const int raw = static_cast<int>(m_dwRefinedFlags & 3u);
        *side = raw >= 2 ? raw - 4 : raw;
    }
    return S_OK;
}

// Kept in bits 4 to 7, between the slip road flag in bit 3 and the area kind in bits 12 to 15. The
// mask protects those neighbours and limits the range to 0 to 15, so 17 would be stored as 1.
void CPRefinedDirection::setRoundaboutEntryNumber(int number) {
    m_dwRefinedFlags = (m_dwRefinedFlags & ~(0x0Fu << 4)) | ((static_cast<std::uint32_t>(number) & 0x0F) << 4);
}

bool CPRefinedDirection::isStopDirection() const {
    const int code = getStoredCode();
    return code == kCodeStart || code == kCodeWaypoint || code == kCodeEnd;
}

// Reaches past the phrase table: codes 29 to 32 count as turns, yet getManoeuvrePhrase answers
// E_FAIL for them.
bool CPRefinedDirection::isTurnCode() const {
    const int code = getStoredCode();
    return (code >= 1 && code <= 3) || (code >= 18 && code <= 32);
}

// A point direction starts and ends at its manoeuvre point. For the others an absent line and a
// line without points are both failures, and out is then left untouched.
HRESULT CPRefinedDirection::getStartPoint(SPDirectionPoint* out) const {
    if (isPointDirection()) {
        *out = m_manoeuvrePoint;
        return S_OK;
    }
    if (!m_pLine || m_pLine->getPointCount() == 0) return E_FAIL;
    *out = {static_cast<double>(m_pLine->getPoints()[0].x), static_cast<double>(m_pLine->getPoints()[0].y)};
    return S_OK;
}

HRESULT CPRefinedDirection::getEndPoint(SPDirectionPoint* out) const {
    if (isPointDirection()) {
        *out = m_manoeuvrePoint;
        return S_OK;
    }
    if (!m_pLine || m_pLine->getPointCount() == 0) return E_FAIL;
    const base::CPPOINT& p = m_pLine->getPoints()[m_pLine->getPointCount() - 1];
    *out = {static_cast<double>(p.x), static_cast<double>(p.y)};
    return S_OK;
}

// With reverse this changes the raw items' own lines, so a second such call turns them back. A
// line direction whose raw list is empty answers 1, because no item lacks a line.
int CPRefinedDirection::hasRawLines(bool reverse) {
    if (isPointDirection()) return 0;
    for (const auto& raw : m_rawDirections) {
        geometry::CPPolylineGeometry* line = raw->getLineGeometry();
        if (!line) return 0;
        if (reverse) base::ignoreResult(line->reverse(), "a line of fewer than two points reads the same both ways");
    }
    return 1;
}

// Members other than polylines are passed over. The pieces are copied or joined into a new line,
// so the collection can be freed afterwards. The old line is replaced even if no polyline was
// found, which is why other methods test the point count as well as the pointer.
void CPRefinedDirection::setGeometryFromCollection(geometry::CPGeometryCollection& collection) {
    auto line = std::make_unique<geometry::CPPolylineGeometry>();
    geometry::CPGeometry* member = nullptr;
    for (HRESULT hr = collection.first(&member); base::succeeded(hr) && member; hr = collection.next(&member)) {
        if (member->getClassId() != geometry::kClassPolyline) continue;
        auto& piece = *static_cast<geometry::CPPolylineGeometry*>(member);
        // Until a piece with points has arrived there is nothing to join to, so the piece is
        // copied whole.
        if (line->getPointCount() == 0)
            line->assign(piece);
        else
            base::ignoreResult(joinPolylines(*line, piece, nullptr, nullptr, 0),
                               "fails only for an empty line, which adds nothing");
    }
    setLine(std::move(line));
}

// A direction without a usable line gets a box of zero size, with min and max at the same point. A
// stop prefers its own point over the manoeuvre point when it has one.
HRESULT CPRefinedDirection::getBoundingBox(SPDirectionPoint* min, SPDirectionPoint* max) const {
    if (!min || !max) return E_FAIL;
    if (!isPointDirection() && m_pLine && m_pLine->getPointCount() > 0) {
        base::CPPOINT lo, hi;
        if (base::failed(m_pLine->getBoundingBox(&lo, &hi))) return E_FAIL;
        *min = {static_cast<double>(lo.x), static_cast<double>(lo.y)};
        *max = {static_cast<double>(hi.x), static_cast<double>(hi.y)};
        return S_OK;
    }
    const SPDirectionPoint at = isStopDirection() && getPoint() ? *getPoint() : m_manoeuvrePoint;
    *min = at;
    *max = at;
    return S_OK;
}

// Points are compared exactly, without tolerance, so the coordinates must come from the same
// source unrounded. A stop without a point of its own answers 0 for every position.
int CPRefinedDirection::isOnDirection(double x, double y) const {
    if (isPointDirection()) {
        const SPDirectionPoint* own = getPoint();
        if (isStopDirection()) return own && own->x == x && own->y == y ? 1 : 0;
        return m_manoeuvrePoint.x == x && m_manoeuvrePoint.y == y ? 1 : 0;
    }
    return containsPoint(x, y);
}

// Each output may be null. A direction without a usable line is treated as a single point, with a
// position along it of 0. From a point at (0, 0), the position (3, 4) gives a distance of 5 and
// the answer 0, since only distances up to 1 count as a hit.
int CPRefinedDirection::projectPoint(double x, double y, SPDirectionPoint* nearest, float* distance,
                                     float* along) const {
    float d = 0.0f;
    if (!isPointDirection() && m_pLine && m_pLine->getPointCount() > 0) {
        const base::SPDPoint p(x, y);
        base::SPDPoint foot;
        float position = 0.0f;
        // The geometry answers the squared distance, hence the root.
        d = std::sqrt(m_pLine->projectPoint(&p, &foot, &position, nullptr, nullptr, nullptr));
        if (nearest) *nearest = {foot.x, foot.y};
        if (along) *along = position;
    } else {
        const SPDirectionPoint at = isStopDirection() && getPoint() ? *getPoint() : m_manoeuvrePoint;
        const float dx = static_cast<float>(x - at.x), dy = static_cast<float>(y - at.y);
        d = std::sqrt(dx * dx + dy * dy);
        if (nearest) *nearest = at;
        if (along) *along = 0.0f;
    }
    if (distance) *distance = d;
    return d <= 1.0f ? 1 : 0;
}

bool CPRefinedDirection::useRouteNumber(const kernel::SPObjectRef& element) {
    if (!CPDirection::useRouteNumber(element)) return false;
    m_strRoadLabel.clear();
    return true;
}

std::unique_ptr<geometry::CPGeometryCollection> CPRefinedDirection::getGeometryCollection() const {
    auto collection = std::make_unique<geometry::CPGeometryCollection>();
    if (const geometry::CPPolylineGeometry* line = getLineGeometry())
        base::ignoreResult(collection->appendGeometry(line), "fails only for a missing point or when memory runs out");
    return collection;
}

// Distances are compared in map units and only the result is converted to metres. On a tie the
// earlier item wins, because a later one must be strictly nearer. The item answered still belongs
// to this direction, so the caller must not delete it.
HRESULT CPRefinedDirection::findNearestRawDirection(double x, double y, CPDirection** raw, float* metres) const {
    if (isPointDirection()) {
        if (m_rawDirections.empty()) return E_FAIL;
        if (raw) *raw = m_rawDirections.front().get();
        const double dx = x - m_manoeuvrePoint.x, dy = y - m_manoeuvrePoint.y;
        if (metres) *metres = static_cast<float>(unitsToMetres(std::sqrt(dx * dx + dy * dy)));
        return S_OK;
    }
    const base::SPDPoint p(x, y);
    float nearest = 3.4028235e38f;
    CPDirection* found = nullptr;
    for (const auto& item : m_rawDirections) {
        const geometry::CPPolylineGeometry* line = item->getLineGeometry();
        if (!line || line->getPointCount() == 0) continue;
        base::SPDPoint foot;
        const float d = std::sqrt(line->projectPoint(&p, &foot, nullptr, nullptr, nullptr, nullptr));
        if (d < nearest) {
            nearest = d;
            found = item.get();
        }
    }
    if (!found) return E_FAIL;
    if (raw) *raw = found;
    if (metres) *metres = static_cast<float>(unitsToMetres(nearest));
    return S_OK;
}

void CPRefinedDirection::setRoadLabelFrom(const base::CPSmartPtr<data::CPObject>& object) {
    if (!object) return;
    char16_t text[256] = {};
    base::ignoreResult(object->getName(text, 256),
                       "a text that cannot be read is left empty, and the empty text is the answer");
    // Makes sure the text ends within the buffer before a string is built from it.
    text[255] = 0;
    m_strRoadLabel = text;
    // The class follows the object the label came from; an object without a class leaves the
    // former class id in place.
    if (const data::CPObjectClass* kind = object->getClass())
        m_wRoadClassId = static_cast<std::uint16_t>(kind->getClassId());
}

namespace {

void writeText(base::CPArchive& archive, const std::u16string& text) { archive << base::CPString(text.c_str()); }

// The length comes from the archive's string rather than from a search for the terminator, and a
// null text pointer is read as an empty text.
std::u16string readText(base::CPArchive& archive) {
    base::CPString text;
    archive >> text;
    return std::u16string(text.getTextPtr() ? text.getTextPtr() : u"", static_cast<std::size_t>(text.getLength()));
}

}  // namespace

// Storing and loading must keep the same order: base part, point twice, spatial reference, side
// distance and side, line collection, a spare number, four texts. A field added to one branch only
// would shift all that follow it. The roundabout number, slip road flag and area kind are not
// written in this method.
HRESULT CPRefinedDirection::serialize(base::CPArchive& archive) {
    const HRESULT hr = CPDirection::serialize(archive);
    if (base::failed(hr)) return hr;
    data::CPObjectCache* cache = nullptr;
    base::ignoreResult(data::getObjectCache(&cache), "the cache manager is made on first use and always answered");
    base::CPSmartPtr<base::CPSpatialReferenceSystem> current = cache ? cache->getSpatialReferenceSystem() : nullptr;
    if (archive.isStoring()) {
        // The point is stored in whole map units: the cast drops the fraction, so 12.7 becomes 12.
        geometry::CPPointGeometry point(static_cast<std::int32_t>(m_manoeuvrePoint.x),
                                        static_cast<std::int32_t>(m_manoeuvrePoint.y));
        if (const base::HRESULT step = point.serialize(archive); base::failed(step)) return step;
        if (const base::HRESULT step = point.serialize(archive); base::failed(step)) return step;
        if (current) {
            archive << *current;
        } else {
            // Without a current system a substitute is written, so that the loading branch finds
            // an object at this place in either case.
            archive << base::CPSpatialReferenceSystem(1.0, nullptr, false);
        }
        int side = 0;
        base::ignoreResult(
            getSide(nullptr, &side),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        archive << static_cast<double>(m_fSideDistance) << static_cast<std::int32_t>(side);
        const std::unique_ptr<geometry::CPGeometryCollection> collection = getGeometryCollection();
        archive << static_cast<base::CPSerializableObject*>(collection.get());
        archive << 0.0;
        for (const std::u16string* text :
             {&m_strSettlementName, &m_strSecondSettlementName, &m_strRoadLabel, &m_strRoadName})
            writeText(archive, *text);
        return S_OK;
    }
    geometry::CPPointGeometry point;
    if (const base::HRESULT step = point.serialize(archive); base::failed(step)) return step;
    // The second copy overwrites the first, but it has to be read to reach the fields behind it.
    if (const base::HRESULT step = point.serialize(archive); base::failed(step)) return step;
    base::CPSmartPtr<base::CPSpatialReferenceSystem> stored;
    archive >> stored;
    double sideDistance = 0.0, reserved = 0.0;
    std::int32_t side = 0;
    archive >> sideDistance >> side;
    base::CPSerializableObject* object = nullptr;
    archive >> object;
    // Takes over the object the archive made, so it is freed on return whatever its class turns
    // out to be.
    const std::unique_ptr<base::CPSerializableObject> owned(object);
    archive >> reserved;
    m_strSettlementName = readText(archive);
    m_strSecondSettlementName = readText(archive);
    m_strRoadLabel = readText(archive);
    m_strRoadName = readText(archive);
    m_fSideDistance = static_cast<float>(sideDistance);
    // Replaces only the two side bits and keeps the other flags. A stored side of -1 becomes 3
    // here, which getSide reads as -1 again.
    m_dwRefinedFlags = (m_dwRefinedFlags & ~3u) | (static_cast<std::uint32_t>(side) & 3u);
    m_manoeuvrePoint = {static_cast<double>(point.getPoint()->x), static_cast<double>(point.getPoint()->y)};
    if (object && object->getClassId() == geometry::kClassCollection)
        setGeometryFromCollection(*static_cast<geometry::CPGeometryCollection*>(object));
    // Runs after the point and the line are in place, since both are converted where they stand.
    // Equal unit sizes, or a missing current system, leave the coordinates as they were stored.
    if (stored && current && stored->getUnitSize() != current->getUnitSize()) {
        if (const auto converter = base::createScaleOnlyConverter(stored, current)) {
            // A point the converter cannot take stays in the stored units, as the line does then.
            (void)converter->convert(m_manoeuvrePoint.x, m_manoeuvrePoint.y, m_manoeuvrePoint.x, m_manoeuvrePoint.y);
            if (m_pLine) (void)m_pLine->transform(converter);  // fails only without a converter
        }
    }
    return S_OK;
}

}  // namespace directions
