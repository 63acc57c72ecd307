#include "routing/search/path_calc.h"

#include "config/flavour.h"
#include "data/object_cache.h"
#include "geometry/numeric.h"
#include "platform/os/clock.h"
#include "platform/os/large_blocks.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>
#include <utility>

namespace routing {

using base::E_FAIL;
using base::S_OK;

namespace {

constexpr std::uint32_t kSmallRequest = 200;
/// Pages of node states kept between calculations: those of about 700 000 node ids, a country's search. A
/// search that touched more gives the rest back.
constexpr std::size_t kKeptStatePages = 180;
/// Room kept in the open heap between calculations (16 bytes an entry): more than a country's search holds open.
constexpr std::size_t kKeptHeapEntries = std::size_t{1} << 16;
/// Nodes of one block of the search's own: just under 4 MB, which the large
/// blocks serve in large pages, so that the search's scattered visits to its
/// nodes miss the address cache less. A node is made only when it is handed
/// out, so a short search touches only the start of its block.
constexpr std::size_t kNodeBlock = (std::size_t{4} << 20) / sizeof(CPPathNode);
static_assert(std::is_trivially_destructible_v<CPPathNode>, "blocks go back without their nodes being destroyed");
/// Blocks kept between calculations: one holds the nodes of a route across a
/// country, whose search would otherwise fault in fresh memory every time.
constexpr std::size_t kKeptBlocks = 1;

/// The distances (metres) beyond which levels 0 to 6 stop being expanded near an end.
constexpr double kLevelDistances[7] = {25000, 17000, 12000, 8000, 5000, 3000, 2000};
/// Beyond this (metres, added to the leg) from both ends nothing is expanded.
constexpr double kFarLimit = 100000.0;
/// Legs of this length (metres) or more use the plain level distances.
constexpr double kLongLeg = 1000000.0;

/// Areas (metres) whose junctions are expanded at a fixed level: centre x, centre y, half side, level.
struct SpecialAreaMetres {
    double x, y, half;
    int level;
};
constexpr SpecialAreaMetres kSpecialAreas[3] = {
    {302350, 504200, 1200, 1}, {188600, 681000, 200, 4}, {468000, 742700, 500, 4}};

constexpr int kLevelOutside = 8;
constexpr int kLevelAll = 7;
constexpr std::uint32_t kProgressIntervalMs = 40;
/// The most nodes expanded between two readings of the clock.
constexpr int kMaxClockStride = 64;
constexpr float kProgressStep = 0.01f;
constexpr float kForbiddenFactor = 1000.0f;
constexpr float kMinorPathFactor = 10.0f;

constexpr std::uint32_t kClosedArrivalBit = 1u;
constexpr std::uint32_t kNearTargetBit = 2u;
constexpr std::uint32_t kOwnArrivalBit = 4u;
/// The node's ordinary state was found, on expansion, to hold back a way on.
constexpr std::uint32_t kHeldBackBit = 8u;
/// Bits 8-15 of a state kept apart: how many links it lies from the arrival that held a way on back.
constexpr int kOwnDepthShift = 8;
constexpr int kMaxOwnDepth = 8;
int ownDepth(const CPPathNode& n) { return static_cast<int>((n.flags >> kOwnDepthShift) & 0xFFu); }

constexpr int kNearEndBit = 1;
constexpr int kRestrictionRadiusBit = 2;
constexpr int kClassRadiusBit = 4;

bool expandsAllLevels(int routeType) {
    return routeType == kRouteType4x4 || routeType == kRouteTypePedestrian || routeType == kRouteTypeBicycle;
}

float squared(float dx, float dy) { return dx * dx + dy * dy; }

/// A node reached from parent over link, as it is first stored: every field in one go.
CPPathNode made(CPPathNode* parent, IDNodeGlobal_t to, std::uint32_t hash, float x, float y, IDLink_t link, float g,
                float h, std::uint32_t flags) {
    CPPathNode node;
    node.arrivalLink = link;
    node.node = to;
    node.parent = parent;
    node.flags = flags;
    node.g = g;
    node.h = h;
    node.x = x;
    node.y = y;
    node.idHash = hash;
    return node;
}

}  // namespace

// The pool hands out raw memory and never runs destructors.
static_assert(std::is_trivially_destructible_v<CPPathNode>);

base::CPChunkPool& pathNodePool() {
    static base::CPChunkPool pool("CPPathNode", sizeof(CPPathNode));
    return pool;
}

CPPathCalc::CPPathCalc()
    : m_twins(kSmallRequest),
      m_turnSensitive(kSmallRequest),
      m_ownArrivals(kSmallRequest),
      m_pooledNodes(kernel::flavour().kind == kernel::FlavourKind::device) {
    m_kept.reserve(kSmallRequest);
    data::CPObjectCache* cache = nullptr;
    double metresPerUnit = 0.0;
    if (base::succeeded(data::getObjectCache(&cache)) && cache) {
        metresPerUnit = cache->getStoredMetresPerUnit();
        if (metresPerUnit <= 0.0) metresPerUnit = cache->updateMetresPerUnit();
    }
    if (metresPerUnit <= 0.0) metresPerUnit = 1.0;
    for (int i = 0; i < 3; ++i) {
        const SpecialAreaMetres& a = kSpecialAreas[i];
        m_specialAreas[i] = {static_cast<float>((a.x - a.half) / metresPerUnit),
                             static_cast<float>((a.y - a.half) / metresPerUnit),
                             static_cast<float>((a.x + a.half) / metresPerUnit),
                             static_cast<float>((a.y + a.half) / metresPerUnit), a.level};
    }
}

CPPathCalc::~CPPathCalc() { reset(0); }

void CPPathCalc::NodeBlockRelease::operator()(CPPathNode* nodes) const {
    platform::largeBlocks()->deallocate(nodes, kNodeBlock * sizeof(CPPathNode), alignof(CPPathNode));
}

CPPathNode* CPPathCalc::newNode(const CPPathNode& init) {
    if (m_pooledNodes) {
        void* memory = pathNodePool().allocate();
        return memory ? new (memory) CPPathNode(init) : nullptr;
    }
    if (!m_spare.empty()) {
        CPPathNode* node = m_spare.back();
        m_spare.pop_back();
        *node = init;
        return node;
    }
    if (m_cursor == m_cursorEnd) {
        if (m_nextBlock == m_blocks.size()) {
            try {
                m_blocks.reserve(m_blocks.size() + 1);
                m_blocks.emplace_back(static_cast<CPPathNode*>(
                    platform::largeBlocks()->allocate(kNodeBlock * sizeof(CPPathNode), alignof(CPPathNode))));
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        }
        m_cursor = m_blocks[m_nextBlock].get();
        m_cursorEnd = m_cursor + kNodeBlock;
        ++m_nextBlock;
    }
    return new (m_cursor++) CPPathNode(init);
}

void CPPathCalc::freeNode(CPPathNode* node) {
    if (m_pooledNodes)
        pathNodePool().release(node);
    else
        m_spare.push_back(node);
}

void CPPathCalc::reset(int flags) {
    // Every node lies in the open heap or the closed set, the released list or
    // the kept array. When all of them go, the search's own blocks are simply
    // handed out again from the start; the device's pool counts each node back.
    const bool all = !(flags & kPathSplice);
    const bool oneByOne = m_pooledNodes || !all;
    if (oneByOne) {
        // The table names the heap's nodes too: they go after it, whose test reads them.
        m_states.forEachTouched([&](CPPathNode* state) {
            if (state && !isOpen(state)) freeNode(state);
        });
        for (std::int32_t i = 0; i < m_heap.getSize(); ++i) freeNode(m_heap.getAt(i).node);
    }
    m_states.clear();
    m_heap.clear();
    m_twins.reset();
    m_turnSensitive.reset();
    m_ownArrivals.reset();
    for (std::vector<CPPathNode*>& nodes : m_heldBack) nodes.clear();
    m_levelFloor = 0;
    if (all) {
        if (oneByOne) {
            for (CPPathNode* node : m_released) freeNode(node);
            for (CPPathNode* node : m_kept) freeNode(node);
        } else {
            m_spare.clear();
            rewindBlocks();
        }
        m_released.clear();
        m_kept.clear();
    }
    m_result = nullptr;
}

void CPPathCalc::releaseNodes() {
    reset(0);
    m_spare.clear();
    m_spare.shrink_to_fit();
    if (m_blocks.size() > kKeptBlocks) m_blocks.resize(kKeptBlocks);
    rewindBlocks();
    for (std::vector<CPPathNode*>& nodes : m_heldBack) nodes.shrink_to_fit();
    m_states.release(kKeptStatePages);
    m_heap.release(kKeptHeapEntries);
}

// ------------------------------------------------------------------- open set

bool CPPathCalc::openNode(CPPathNode* node) {
    CPPathNode** state = m_states.slot(node->node);
    if (!state) return false;
    push(node);
    *state = node;
    return true;
}

// ----------------------------------------------------------------- the search

HRESULT CPPathCalc::prepare(IDNodeGlobal_t startNodeId, IDNodeGlobal_t targetNodeId, IGraphKnowledge* graphKnowledge,
                            int routeType, int flags, const SPStopProfile* startProfile,
                            const SPStopProfile* targetProfile, const std::vector<IDNodeGlobal_t>* goalSet,
                            float nearTargetRadius) {
    if (!graphKnowledge) return E_FAIL;
    m_routeType = routeType;
    m_knowledge = graphKnowledge;
    takeSearchValues();
    m_target = targetNodeId;
    m_startProfile = startProfile ? startProfile : &m_defaultProfile;
    m_targetProfile = targetProfile ? targetProfile : &m_defaultProfile;
    const CPRoadGraphMgr& graph = m_knowledge->getRoadGraphMgr();
    base::ignoreResult(
        graph.getNodeCoordinates(targetNodeId, &m_targetX, &m_targetY),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    base::ignoreResult(
        graph.getNodeCoordinates(startNodeId, &m_startX, &m_startY),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    m_startClass = m_startProfile->getRoadClass();
    m_targetClass = m_targetProfile->getRoadClass();
    m_nearTargetRadius = nearTargetRadius;

    double metresPerUnit = m_knowledge->getMetresPerUnit();
    if (metresPerUnit <= 0.0) metresPerUnit = 1.0;
    m_straight = squared(m_startX - m_targetX, m_startY - m_targetY);
    const double farUnits = kFarLimit / metresPerUnit;
    m_farLimit = static_cast<float>(farUnits * farUnits + m_straight);
    const double legMetres = std::sqrt(static_cast<double>(m_straight)) * metresPerUnit;
    const double precision = m_knowledge->getRouteSettings().m_optimizationPrecision;
    const double scale = std::clamp(precision * (kLongLeg - legMetres) / kLongLeg, 0.0, 1.0);
    for (int i = 0; i < 7; ++i) {
        const double units = kLevelDistances[i] / metresPerUnit * (1.0 + 8.0 * scale);
        m_thresholds[i] = static_cast<float>(units * units);
    }

    CPPathNode* oldEnd = nullptr;
    CPPathNode* beyondTarget = nullptr;
    CPPathNode* beforeStart = nullptr;
    float oldTargetG = 0.0f;
    float oldStartG = 0.0f;
    if (flags & kPathSplice) {
        spliceKeep(startNodeId, targetNodeId, &oldEnd, &beyondTarget, &beforeStart, &oldTargetG, &oldStartG);
    }
    reset(flags);

    CPPathNode* start = newNode();
    if (!start) return E_FAIL;
    start->setNode(startNodeId, idHash(startNodeId));
    start->flags = m_startProfile->isOnClosedRoad() ? kClosedArrivalBit : 0;
    start->g = 0.0f;
    start->x = m_startX;
    start->y = m_startY;
    start->h = estimate(m_straight);
    if (m_straight < m_nearTargetRadius) start->flags |= kNearTargetBit;
    if (!openNode(start)) {
        freeNode(start);
        return E_FAIL;
    }

    const HRESULT r = GeneratePath(flags, goalSet);
    if ((flags & kPathSplice) && base::succeeded(r)) {
        // The kept ends cost what they cost on the old path, from the old
        // start to the new start and from the new target to the old end.
        float cost = m_result->g;
        if (beyondTarget) {
            cost += oldEnd->g - oldTargetG;
            beyondTarget->parent = m_result;
            m_result = oldEnd;
        }
        if (beforeStart) {
            cost += oldStartG;
            start->parent = beforeStart;
        }
        m_result->g = cost;
    }
    return r;
}

void CPPathCalc::spliceKeep(IDNodeGlobal_t start, IDNodeGlobal_t target, CPPathNode** oldEnd, CPPathNode** beyondTarget,
                            CPPathNode** beforeStart, float* oldTargetG, float* oldStartG) {
    // The open list's states join the closed set as they stand. A state kept apart by its arrival link joins it
    // where its id has no state, else the released list (as it does where no room could be had for the id).
    for (std::int32_t i = 0; i < m_heap.getSize(); ++i) m_heap.getAt(i).node->heapIndex = 0;
    for (std::int32_t i = 0; i < m_heap.getSize(); ++i) {
        CPPathNode* node = m_heap.getAt(i).node;
        CPPathNode** state = m_states.slot(node->node);
        if (state && *state == node) continue;
        if (state && !*state) {
            *state = node;
        } else {
            m_released.push_back(node);
        }
    }
    m_heap.clear();
    // A node of the old path leaves whichever owner holds it for the kept list.
    const auto keep = [&](CPPathNode* node) {
        if (!leaveClosed(node)) {
            const auto it = std::find(m_released.begin(), m_released.end(), node);
            if (it != m_released.end()) m_released.erase(it);
        }
        m_kept.push_back(node);
    };
    CPPathNode* node = m_result;
    CPPathNode* last = nullptr;
    while (node && node->node != target) {
        CPPathNode* parent = node->parent;
        if (!*oldEnd) *oldEnd = node;
        keep(node);
        last = node;
        node = parent;
    }
    if (!node) return;  // the old path never met the new target
    *beyondTarget = last;
    *oldTargetG = node->g;
    while (node && node->node != start) node = node->parent;
    if (!node) return;
    *beforeStart = node->parent;
    *oldStartG = node->g;
    for (CPPathNode* kept = node->parent; kept; kept = kept->parent) keep(kept);
}

HRESULT CPPathCalc::GeneratePath(int flags, const std::vector<IDNodeGlobal_t>* goalSet) {
    m_progress = -1.0f;
    m_lastReport = 0;
    m_lastClockRead = 0;
    m_clockStride = 1;
    m_clockCountdown = 1;
    m_expanded = 0;
    const bool goalSetMode = (flags & kPathGoalSet) && goalSet;
    for (;;) {
        CPPathNode* n = pop();
        if (!n) {
            if (!raiseLevelFloor(flags)) return E_FAIL;
            continue;
        }
        if (n->ownArrival()) {
            // Kept apart from the node's other states: the closed set and the open lookup never see it.
            m_released.push_back(n);
        } else {
            // Out of the heap, the id's open state is its closed one.
            CPPathNode** state = m_states.slot(n->node);
            if (!state) return E_FAIL;
            if (*state && *state != n) m_released.push_back(*state);
            *state = n;
        }
        const bool goal = goalSetMode ? std::binary_search(goalSet->begin(), goalSet->end(), n->node)
                                      : (n->nearTarget() || n->node == m_target);
        if (goal) {
            m_result = n;
            return S_OK;
        }
        ++m_expanded;
        if (!expand(n, flags)) return E_FAIL;
        reportProgress(*n);
    }
}

// Reading the clock costs more than expanding a node, so it is read every
// m_clockStride nodes: the stride doubles while reads come within the same
// millisecond and halves when they come more than two apart, which keeps a
// report from coming more than a few milliseconds late.
void CPPathCalc::reportProgress(const CPPathNode& n) {
    if (--m_clockCountdown > 0) return;
    const std::uint32_t now = platform::tickCount();
    const std::uint32_t sinceRead = now - m_lastClockRead;
    if (sinceRead == 0) {
        m_clockStride = std::min(m_clockStride * 2, kMaxClockStride);
    } else if (sinceRead > 2) {
        m_clockStride = std::max(m_clockStride / 2, 1);
    }
    m_lastClockRead = now;
    m_clockCountdown = m_clockStride;
    if (now - m_lastReport <= kProgressIntervalMs) return;
    const float whole = n.g + 2.0f * n.h;
    const float fraction = whole > 0.0f ? n.g / whole : 1.0f;
    if (fraction > m_progress + kProgressStep) m_progress = fraction;
    m_knowledge->notifySearchProgress(m_progress);
    m_lastReport = now;
}

int CPPathCalc::selectLevel(const CPPathNode&, float x, float y) {
    m_dTarget = squared(x - m_targetX, y - m_targetY);
    m_dStart = squared(x - m_startX, y - m_startY);
    const bool startNearer = m_dStart < m_dTarget;
    const SPStopProfile& profile = startNearer ? *m_startProfile : *m_targetProfile;
    const float d = startNearer ? m_dStart : m_dTarget;
    int level = kLevelAll;
    for (int i = 0; i < 7; ++i) {
        if (d > m_thresholds[i] && m_dStart > m_startProfile->p[i + 1] && m_dTarget > m_targetProfile->p[i + 1]) {
            level = i;
            break;
        }
    }
    m_expansionFlags = 0;
    if (d < profile.p[9]) m_expansionFlags |= kClassRadiusBit;
    if (d < profile.p[8]) m_expansionFlags |= kRestrictionRadiusBit;
    if (m_dStart < m_startProfile->p[0] || m_dTarget < m_targetProfile->p[0]) m_expansionFlags |= kNearEndBit;
    for (const SpecialArea& area : m_specialAreas) {
        if (x > area.minX && x < area.maxX && y > area.minY && y < area.maxY) {
            level = area.level;
            break;
        }
    }
    if (m_farLimit < m_dTarget && m_farLimit < m_dStart) level = kLevelOutside;
    return level;
}

int CPPathCalc::searchLevel(const CPPathNode& n) {
    const int level = selectLevel(n, n.x, n.y);
    if (expandsAllLevels(m_routeType)) return kLevelAll;
    return level == kLevelOutside ? level : std::max(level, m_levelFloor);
}

bool CPPathCalc::expand(CPPathNode* n, int flags) {
    const int level = searchLevel(*n);
    if (level == kLevelOutside) return true;
    if (level < kLevelAll) m_heldBack[level].push_back(n);
    return expandAt(n, level, flags);
}

// The hierarchy assumes that the highest roads reach from one end to the
// other. Where they do not, the search runs out of nodes with a path still
// to be had: each rise of the floor offers the nodes expanded below it the
// links of the next level, until every level is offered. False when no node
// is left to expand, or one could not be had.
bool CPPathCalc::raiseLevelFloor(int flags) {
    while (m_levelFloor < kLevelAll) {
        std::vector<CPPathNode*> nodes = std::move(m_heldBack[m_levelFloor]);
        m_heldBack[m_levelFloor].clear();
        ++m_levelFloor;
        for (CPPathNode* n : nodes) {
            if (n->heapIndex != 0) continue;  // reopened: it is expanded afresh
            searchLevel(*n);                  // the distances and flags the relaxation reads
            if (!expandAt(n, m_levelFloor, flags)) return false;
            if (m_levelFloor < kLevelAll) m_heldBack[m_levelFloor].push_back(n);
        }
        if (!m_heap.isEmpty()) return true;
    }
    return false;
}

bool CPPathCalc::expandAt(CPPathNode* n, int level, int flags) {
    const CPRoadGraphMgr& graph = m_knowledge->getRoadGraphMgr();
    IDLink_t links[kMaxAdjacentLinks];
    IDNodeGlobal_t nodes[kMaxAdjacentLinks];
    SPNodePositions& at = m_adjacent;
    int count = 0;
    bool turn = false;
    if (m_routeType == kRouteTypePedestrian) {
        graph.getPedestrianAdjacentLinks(n->node, links, nodes, &count, n->arrivalLink, &at);
    } else {
        turn = graph.getAdjacentLinks(n->node, links, nodes, &count, n->arrivalLink, level, &at);
    }
    m_arrivalIsUser = graph.isUserLink(n->arrivalLink);
    m_liveHeldBack = turn ? heldBackWayOn(n, level) : data::kNullNode;
    m_ownDepth = 1;
    if (m_liveHeldBack == data::kNullNode && n->ownArrival() && n->heldBack != data::kNullNode &&
        ownDepth(*n) < kMaxOwnDepth && !closedOf(n->heldBack)) {
        m_liveHeldBack = n->heldBack;
        m_ownDepth = ownDepth(*n) + 1;
    }
    m_heldBackWayOn = m_liveHeldBack != data::kNullNode;
    const bool heldBackHere = turn && m_heldBackWayOn && m_liveHeldBack != n->heldBack;
    if ((turn || m_arrivalIsUser) && !m_turnSensitive.contains(n)) m_turnSensitive.insert(n);
    for (int i = 0; i < count; ++i) {
        const Relax r = relax(n, links[i], at.attributes[i], nodes[i], static_cast<float>(at.x[i]),
                              static_cast<float>(at.y[i]), flags);
        if (r == Relax::outOfMemory) return false;
    }
    if (heldBackHere && !n->ownArrival() && !(n->flags & kHeldBackBit)) {
        n->flags |= kHeldBackBit;
        if (!reofferInto(n, nodes, count, flags)) return false;
    }
    return true;
}

IDNodeGlobal_t CPPathCalc::heldBackWayOn(const CPPathNode* n, int level) const {
    if (!n->parent) return data::kNullNode;
    const CPRoadGraphMgr& graph = m_knowledge->getRoadGraphMgr();
    IDLink_t links[kMaxAdjacentLinks];
    IDNodeGlobal_t nodes[kMaxAdjacentLinks];
    SPNodePositions at;
    int count = 0;
    graph.getAdjacentLinks(n->node, links, nodes, &count, data::kNullLink, level, &at);
    for (int i = 0; i < count; ++i) {
        if (static_cast<float>(at.x[i]) != n->parent->x || static_cast<float>(at.y[i]) != n->parent->y) continue;
        if (nodes[i] == n->parent->node || closedOf(nodes[i])) continue;
        if (!leadsOnlyWhere(nodes[i], n->parent->node, level)) return nodes[i];
    }
    return data::kNullNode;
}

// A node at the same point as the one just left, whose links lead nowhere that
// node's do not (a copy of a junction that leaves out a banned turn), adds no
// way on: the search went on from the node just left already.
bool CPPathCalc::leadsOnlyWhere(IDNodeGlobal_t node, IDNodeGlobal_t other, int level) const {
    const CPRoadGraphMgr& graph = m_knowledge->getRoadGraphMgr();
    IDLink_t links[kMaxAdjacentLinks];
    IDNodeGlobal_t nodes[kMaxAdjacentLinks];
    SPNodePositions at;
    SPNodePositions otherAt;
    int count = 0;
    int otherCount = 0;
    graph.getAdjacentLinks(node, links, nodes, &count, data::kNullLink, level, &at);
    graph.getAdjacentLinks(other, links, nodes, &otherCount, data::kNullLink, level, &otherAt);
    for (int i = 0; i < count; ++i) {
        bool shared = false;
        for (int j = 0; j < otherCount && !shared; ++j) shared = at.x[i] == otherAt.x[j] && at.y[i] == otherAt.y[j];
        if (!shared) return false;
    }
    return true;
}

// The ordinary state of n turned out to hold back a way on, and it may have
// replaced, or kept out, a dearer arrival that would not. Each neighbour
// already expanded offers its link into n again, as an arrival of its own;
// neighbours expanded later reach n so by themselves (see `relax`).
bool CPPathCalc::reofferInto(CPPathNode* n, const IDNodeGlobal_t* neighbours, int count, int flags) {
    const CPRoadGraphMgr& graph = m_knowledge->getRoadGraphMgr();
    for (int i = 0; i < count; ++i) {
        CPPathNode* q = closedOf(neighbours[i]);
        if (!q || q == n->parent || q->node == n->node) continue;
        const int level = searchLevel(*q);
        if (level == kLevelOutside) continue;
        IDLink_t links[kMaxAdjacentLinks];
        IDNodeGlobal_t nodes[kMaxAdjacentLinks];
        SPNodePositions at;
        int found = 0;
        graph.getAdjacentLinks(q->node, links, nodes, &found, q->arrivalLink, level, &at);
        m_arrivalIsUser = graph.isUserLink(q->arrivalLink);
        for (int j = 0; j < found; ++j) {
            if (nodes[j] != n->node) continue;
            bool closed = false;
            const float g = arrivalCost(q, links[j], at.attributes[j], flags, closed);
            if (g > kMaxPathCost) continue;
            if (reachOwn(q, n->node, n->idHash, n->x, n->y, links[j], g, closed) == Relax::outOfMemory) return false;
        }
    }
    return true;
}

void CPPathCalc::takeSearchValues() {
    for (int c = 0; c < kRoadClassCount; ++c) {
        m_classSpeeds[static_cast<std::size_t>(c)] = m_knowledge->getEffectiveClassSpeed(c);
        m_classOff[static_cast<std::size_t>(c)] = m_knowledge->getEffectiveClassFlag(c) == 0 ? 1 : 0;
    }
    m_estimateMetresPerUnit = m_knowledge->getMetresPerUnit();
    m_estimateSpeed = m_knowledge->getMaxEffectiveSpeed();
    m_estimateFactor = m_knowledge->getHeuristicFactor();
    m_bicyclePathFactor = 1.0f - m_knowledge->getRouteSettings().m_bicyclePathPreferenceFactor;
    m_flaggedLinksAllowed = m_knowledge->areFlaggedLinksAllowed() != 0;
    m_anyPreferred = !m_knowledge->getPreferredLinks().empty();
    m_anyAvoided = !m_knowledge->getAvoidedLinks().empty();
}

// The same sums as IGraphKnowledge::heuristic, in the same order, so that the estimate is the same to the bit.
inline float CPPathCalc::estimate(float squaredDistance) const {
    if (squaredDistance <= 0.0f) return 0.0f;
    const float metres = static_cast<float>(geometry::fastSqrt(squaredDistance) * m_estimateMetresPerUnit);
    return metres / m_estimateSpeed * m_estimateFactor;
}

inline float CPPathCalc::accessMultiplier(const SPLinkAttributes& a, bool& closed) const {
    if (m_routeType == kRouteTypePedestrian) {
        closed = !a.isOpenForPedestrians();
    } else if (m_routeType == kRouteTypeBicycle) {
        closed = !a.isOpenForBicycles();
    } else {
        closed = !a.isOpenForCars();
    }
    float m = 1.0f;
    if (a.hasRestrictionFlag() && !m_flaggedLinksAllowed && !(m_expansionFlags & kRestrictionRadiusBit)) {
        m = kForbiddenFactor;
    }
    const int roadClass = a.getRoadClass();
    if (m_classOff[static_cast<std::size_t>(roadClass)]) {
        const int endClass = m_dStart > m_dTarget ? m_targetClass : m_startClass;
        const bool sameGroup = (isLinkClassMotorway(endClass) && isLinkClassMotorway(roadClass)) ||
                               (isLinkClass7or14(endClass) && isLinkClass7or14(roadClass));
        if (!((m_expansionFlags & kClassRadiusBit) && sameGroup))
            m = isLinkClass7or14(roadClass) ? kMinorPathFactor : kForbiddenFactor;
    }
    return m;
}

inline void CPPathCalc::update(CPPathNode* node, CPPathNode* parent, float g, IDLink_t link, bool closed) {
    node->parent = parent;
    node->g = g;
    node->arrivalLink = link;
    node->flags = (node->flags & ~kClosedArrivalBit) | (closed ? kClosedArrivalBit : 0u);
}

inline CPPathCalc::Relax CPPathCalc::relax(CPPathNode* n, IDLink_t link, const SPLinkAttributes& a, IDNodeGlobal_t to,
                                           float x, float y, int flags) {
    bool closed = false;
    // Both tables hash the id alike.
    const std::uint32_t hash = idHash(to);
    if (m_heldBackWayOn) {
        const float g = arrivalCost(n, link, a, flags, closed);
        if (g > kMaxPathCost) return Relax::rejected;
        return reachOwn(n, to, hash, x, y, link, g, closed);
    }
    // No link costs less than nothing, so a state that costs no more than n already is never bettered by a way
    // through n: its cost need not be worked out.
    CPPathNode** state = m_states.slot(to);
    if (!state) return Relax::outOfMemory;
    CPPathNode* const held = *state;
    if (held && isOpen(held)) {
        CPPathNode* open = held;
        if (!(n->g < open->g)) return Relax::rejected;
        const float g = arrivalCost(n, link, a, flags, closed);
        if (g > kMaxPathCost || !(g < open->g)) return Relax::rejected;
        const bool twin = m_twins.remove(open, false);
        update(open, n, g, link, closed);
        restore(open);
        if (twin) m_twins.insert(open);
        return Relax::accepted;
    }
    if (CPPathNode* done = held) {
        const bool own = (done->flags & kHeldBackBit) != 0;
        const bool sensitive = !own && m_turnSensitive.contains(done);
        if (!own && !sensitive && !(n->g < done->g)) return Relax::rejected;
        const float g = arrivalCost(n, link, a, flags, closed);
        if (g > kMaxPathCost) return Relax::rejected;
        if (own) return reachOwn(n, to, hash, x, y, link, g, closed);
        return reachClosed(n, done, sensitive, link, g, closed);
    }
    const float g = arrivalCost(n, link, a, flags, closed);
    if (g > kMaxPathCost) return Relax::rejected;
    return reachNew(n, to, hash, x, y, link, g, closed, state);
}

inline float CPPathCalc::arrivalCost(const CPPathNode* n, IDLink_t link, const SPLinkAttributes& a, int flags,
                                     bool& closed) const {
    const CPRoadGraphMgr& graph = m_knowledge->getRoadGraphMgr();
    const bool exempt = ((flags & kPathTargetOnClosedRoad) && (m_expansionFlags & kNearEndBit)) ||
                        ((flags & kPathStartOnClosedRoad) && n->closedArrival());
    float m = accessMultiplier(a, closed);
    if (closed && !exempt) m *= kForbiddenFactor;
    if (m_routeType == kRouteTypeBicycle &&
        (a.getAccessCode() == kAccessPedestrianAndBike || a.getAccessCode() == kAccessBike)) {
        m *= m_bicyclePathFactor;
    }
    float turn = 0.0f;
    if (m_arrivalIsUser && graph.getLinkRoadElement(link) == graph.getLinkRoadElement(n->arrivalLink))
        turn = m_knowledge->turnaroundCost(a);
    float cost = IGraphKnowledge::travelTimeAt(a, m_classSpeeds[static_cast<std::size_t>(a.getRoadClass())]) * m;
    if (m_anyPreferred && m_knowledge->isPreferredLink(link)) cost *= m_knowledge->preferredLinkMultiplier(m_dTarget);
    if (m_anyAvoided && m_knowledge->isAvoidedLink(link)) cost *= m_knowledge->avoidedLinkFactor();
    return n->g + cost + turn;
}

CPPathCalc::Relax CPPathCalc::reachClosed(CPPathNode* n, CPPathNode* done, bool turnSensitive, IDLink_t link, float g,
                                          bool closed) {
    const CPRoadGraphMgr& graph = m_knowledge->getRoadGraphMgr();
    if (turnSensitive && graph.getLinkRoadElement(link) != graph.getLinkRoadElement(done->arrivalLink))
        return reachTwin(n, done, link, g, closed);
    if (!(g < done->g)) return Relax::rejected;
    const bool twin = m_twins.remove(done, false);
    update(done, n, g, link, closed);
    push(done);  // the id's state, now open again
    if (twin) m_twins.insert(done);
    return Relax::accepted;
}

CPPathCalc::Relax CPPathCalc::reachTwin(CPPathNode* n, CPPathNode* done, IDLink_t link, float g, bool closed) {
    CPPathNode* twin = m_twins.find(TwinKey{done->arrivalLink, done->node});
    if (!twin) {
        CPPathNode* copy = newNode();
        if (!copy) return Relax::outOfMemory;
        copy->setNode(done->node, done->idHash);
        copy->x = done->x;
        copy->y = done->y;
        copy->h = done->h;
        copy->flags = done->flags & kNearTargetBit;
        update(copy, n, g, link, closed);
        if (!openNode(copy)) {
            freeNode(copy);
            return Relax::outOfMemory;
        }
        m_twins.insert(copy);
        m_released.push_back(done);  // the copy took its place as the id's state
        return Relax::accepted;
    }
    if (!(g < twin->g)) return Relax::rejected;
    m_twins.remove(twin, false);
    update(twin, n, g, link, closed);
    CPPathNode** state = m_states.slot(twin->node);
    if (!state) return Relax::outOfMemory;
    if (*state && !isOpen(*state)) {
        if (*state != twin) m_released.push_back(*state);
        *state = nullptr;
    }
    if (isOpen(twin)) {
        restore(twin);
    } else if (!*state) {
        push(twin);
        *state = twin;
    }
    m_twins.insert(twin);
    return Relax::accepted;
}

// A node's adjacency leaves out every link that leads back to where its
// arrival link came from. Mostly that is the way just driven, and going
// back there is never cheaper than having stayed. But where two graph nodes
// share one position (a junction and its copy for a banned turn, or two
// roads meeting at one point), the way held back can be a way on:
//
//             Q-------X
//                     |
//     S---G/A---B-----C     G and A lie at one point; the target is beyond A.
//           |               B reached from G may not go to A (back to G's
//           T               point); C reached from B may not go back to B,
//                           nor X reached from C back to C.
//
// B's cheapest state, from G, cannot go on to A. The way to A is
// S-Q-X-C-B-A: the dearer arrival at X from Q may go to C, C reached from X
// may go back to B, and B reached from C may go on to A. If the cheaper
// arrivals that grew out of B-from-G replaced those, or hid them as one
// state a node, that route would never be generated.
//
// So when a node's adjacency held back a way on other than its arrival link,
// each neighbour reached from it gets a state of its own, keyed by the link
// of that arrival, and so does every node reached from such a state: what
// grows out of the held-back arrival is searched by (node, arrival link),
// beside the node's one ordinary state, which it neither replaces nor hides.
// Nodes reached otherwise keep one state each, and their routes are what
// they were.
//
// The junction itself: once its ordinary state is seen to hold back a way
// on, its neighbours' arrivals into it become states of their own too,
// those already expanded offering theirs again (a dearer one may have been
// replaced before the cheaper one was expanded).
//
// What is kept apart stays small: a way held back counts only while its
// node is not expanded and leads somewhere the node just left does not (the
// copy of a junction for a banned turn leads nowhere new), and the states
// kept apart stop growing kMaxOwnDepth links from the arrival that held it
// back, which is enough to come round a block to the junction.
CPPathCalc::Relax CPPathCalc::reachOwn(CPPathNode* n, IDNodeGlobal_t to, std::uint32_t hash, float x, float y,
                                       IDLink_t link, float g, bool closed) {
    CPPathNode* held = m_ownArrivals.find(TwinKey{link, to});
    if (held && !(g < held->g)) return Relax::rejected;
    if (held && held->heapIndex != 0) {
        update(held, n, g, link, closed);
        restore(held);
        return Relax::accepted;
    }
    // A state already expanded stays as the parent of what it reached; the cheaper way gets a fresh one.
    const float d = squared(x - m_targetX, y - m_targetY);
    const std::uint32_t flags = kOwnArrivalBit | (d < m_nearTargetRadius ? kNearTargetBit : 0u) |
                                (static_cast<std::uint32_t>(m_ownDepth) << kOwnDepthShift) |
                                (closed ? kClosedArrivalBit : 0u);
    CPPathNode init = made(n, to, hash, x, y, link, g, estimate(d), flags);
    init.heldBack = m_liveHeldBack;
    CPPathNode* node = newNode(init);
    if (!node) return Relax::outOfMemory;
    if (held) m_ownArrivals.remove(held, false);
    m_ownArrivals.insert(node);
    push(node);
    return Relax::accepted;
}

inline CPPathCalc::Relax CPPathCalc::reachNew(CPPathNode* n, IDNodeGlobal_t to, std::uint32_t hash, float x, float y,
                                              IDLink_t link, float g, bool closed, CPPathNode** state) {
    const float d = squared(x - m_targetX, y - m_targetY);
    const std::uint32_t flags = (d < m_nearTargetRadius ? kNearTargetBit : 0u) | (closed ? kClosedArrivalBit : 0u);
    CPPathNode* node = newNode(made(n, to, hash, x, y, link, g, estimate(d), flags));
    if (!node) return Relax::outOfMemory;
    push(node);
    *state = node;
    return Relax::accepted;
}

}  // namespace routing
