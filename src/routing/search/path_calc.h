#pragma once

// The cheapest path in time between two nodes of the road graph for one leg
// of a route: a one-directional A* search over graph nodes. Far from both
// ends of the leg only the higher road levels are expanded; a link's travel
// time is multiplied by penalties for roads the options forbid, links the
// vehicle may not use, avoided links and links of the route being
// recalculated; nodes where the way of arrival matters get copies, one per
// way of arrival. Costs are seconds; no path above 1e8 s is taken.

#include "base/containers/flat_heap.h"
#include "base/containers/hash_set.h"
#include "base/containers/id_page_table.h"
#include "base/containers/ref_count.h"
#include "base/memory/chunk_pool.h"
#include "routing/search/graph_knowledge.h"
#include "routing/stops/stop.h"

#include <array>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <vector>

namespace routing {

/// Flags of `prepare`.
inline constexpr int kPathGoalSet = 1 << 0;
inline constexpr int kPathStartOnClosedRoad = 1 << 1;
inline constexpr int kPathTargetOnClosedRoad = 1 << 2;
inline constexpr int kPathSplice = 1 << 3;

/// No path may cost more than this many seconds.
inline constexpr float kMaxPathCost = 100000000.0f;

// A node's fields lie in three 16-byte groups, and nodes stand at multiples of 16 bytes, so that no group
// straddles two cache lines. The first holds what the search's tables and its heap read and write on every
// visit: the id and its hash that a probe compares and places by, the cost it compares, the place in the heap
// that every sift step writes. The second holds how the node was reached, the third what its expansion reads.
struct alignas(16) CPPathNode {
    IDNodeGlobal_t node = data::kNullNode;
    /// The hash of the node id, by which the search's tables find it; set with the id.
    std::uint32_t idHash = 0;
    float g = 0.0f;
    /// Position in the open heap, 0 when not in it.
    std::uint32_t heapIndex = 0;

    IDLink_t arrivalLink = data::kNullLink;
    /// Bit 0: the arrival link is closed to the vehicle; bit 1: within the near-target radius; bit 2: a state of
    /// its own for its arrival link, apart from the node's other arrivals (see `reachOwn`); bit 3: expanded, it
    /// held back a way on, and other arrivals get states of their own.
    std::uint32_t flags = 0;
    CPPathNode* parent = nullptr;

    /// The node's coordinates (map units), kept so that its expansion need not read them again.
    float x = 0.0f;
    float y = 0.0f;
    float h = 0.0f;
    /// For a state of its own: the node that the arrival it grew out of held back, while that node is not
    /// expanded; 0 otherwise.
    IDNodeGlobal_t heldBack = data::kNullNode;

    void setNode(IDNodeGlobal_t id, std::uint32_t hash) {
        node = id;
        idHash = hash;
    }

    float key() const { return g + h; }
    bool closedArrival() const { return (flags & 1u) != 0; }
    bool nearTarget() const { return (flags & 2u) != 0; }
    bool ownArrival() const { return (flags & 4u) != 0; }
};
static_assert(sizeof(CPPathNode) == 48, "three groups of 16 bytes");

/// Where the device's search nodes come from: one chunk of memory serves a whole search and goes back to the
/// system in one piece when its last node is released.
base::CPChunkPool& pathNodePool();

class CPPathCalc : public base::CPRefCount {
public:
    CPPathCalc();
    ~CPPathCalc() override;
    CPPathCalc(const CPPathCalc&) = delete;
    CPPathCalc& operator=(const CPPathCalc&) = delete;

    /// Runs one search; S_OK with the result set, E_FAIL when there is no path
    /// or a node could not be had. goalSet (ids sorted ascending) is read in
    /// goal-set mode only; nearTargetRadius is a squared distance in map units.
    HRESULT prepare(IDNodeGlobal_t startNodeId, IDNodeGlobal_t targetNodeId, IGraphKnowledge* graphKnowledge,
                    int routeType, int flags, const SPStopProfile* startProfile, const SPStopProfile* targetProfile,
                    const std::vector<IDNodeGlobal_t>* goalSet, float nearTargetRadius);
    /// The main loop of a prepared search.
    HRESULT GeneratePath(int flags, const std::vector<IDNodeGlobal_t>* goalSet);
    /// The goal node; the path runs back along the parents. Its g is the cost.
    const CPPathNode* getResult() const { return m_result; }
    /// Frees the search; with kPathSplice the kept path stays.
    void reset(int flags);
    /// Between calculations: frees every node, and the tables and node blocks
    /// that a large search grew, keeping tables of the first size and the
    /// first blocks for the next search.
    void releaseNodes();

    /// Nodes expanded by the last search (for measurements).
    std::size_t getExpandedCount() const { return m_expanded; }

private:
    /// Node-id keyed: the nodes whose way of arrival matters. The hash of the id is kept in the node.
    struct NodeIdKey {
        IDNodeGlobal_t operator()(const CPPathNode& n) const { return n.node; }
        std::uint32_t hashOf(const CPPathNode& n) const { return n.idHash; }
        /// Every link relaxed hashes the id of its far node, so the hash is one multiplication (by 2^32 over
        /// the golden ratio): it spreads the ids of one graph file, which lie close together, over the prime
        /// tables of the sets.
        static std::uint32_t hashKey(IDNodeGlobal_t id) { return id * 0x9E3779B1u; }
    };
    /// Link keyed: a node's arrival link and id.
    struct TwinKey {
        IDLink_t link;
        IDNodeGlobal_t node;
        bool operator==(const TwinKey&) const = default;
    };
    struct TwinKeyOf {
        TwinKey operator()(const CPPathNode& n) const { return {n.arrivalLink, n.node}; }
        /// The two ids, each spread by one multiplication.
        static std::uint32_t hashKey(const TwinKey& key) { return key.link * 0x9E3779B1u ^ key.node * 0x85EBCA77u; }
    };
    using NodeSet = base::CPHashSet<CPPathNode, NodeIdKey>;
    using TwinSet = base::CPHashSet<CPPathNode, TwinKeyOf>;
    static std::uint32_t idHash(IDNodeGlobal_t id) { return NodeSet::hashOfKey(id); }

    /// The search's state of each node id, null when there is none: in the open list while it stands in the
    /// heap, else expanded (the closed set). An id is in only one of them at a time. The states kept apart by
    /// their arrival link are not held here.
    using StateTable = base::CPIdPageTable<CPPathNode*>;
    static bool isOpen(const CPPathNode* node) { return node->heapIndex != 0; }
    /// The expanded state of a node id, or null.
    CPPathNode* closedOf(IDNodeGlobal_t id) const {
        CPPathNode* const* state = m_states.find(id);
        return state && *state && !isOpen(*state) ? *state : nullptr;
    }
    /// Takes node out of the table if it is the state held there; true when it was.
    bool leaveClosed(CPPathNode* node) {
        CPPathNode** state = m_states.slot(node->node);
        if (!state || *state != node) return false;
        *state = nullptr;
        return true;
    }

    struct SpecialArea {
        float minX, minY, maxX, maxY;
        int level;
    };
    enum class Relax { accepted, rejected, outOfMemory };

    // Open set: a binary heap by estimated total cost.
    void push(CPPathNode* node) { m_heap.push({node->key(), node}); }
    CPPathNode* pop() { return m_heap.isEmpty() ? nullptr : m_heap.pop().node; }
    /// Lets a node of the open set rise after its cost fell.
    void restore(CPPathNode* node) { m_heap.reprioritize({node->key(), node}); }
    /// Puts node into the open list as its id's state; false when no room could be had for the id.
    [[nodiscard]] bool openNode(CPPathNode* node);

    /// A node made as init says, written once; null when none could be had.
    CPPathNode* newNode(const CPPathNode& init = CPPathNode());
    void freeNode(CPPathNode* node);
    int selectLevel(const CPPathNode& n, float x, float y);
    int searchLevel(const CPPathNode& n);
    bool expand(CPPathNode* n, int flags);
    bool expandAt(CPPathNode* n, int level, int flags);
    bool raiseLevelFloor(int flags);
    bool reofferInto(CPPathNode* n, const IDNodeGlobal_t* neighbours, int count, int flags);
    /// A node that n's adjacency held back as the way back although it is not the node n came from, and that is
    /// not yet expanded; 0 when there is none.
    IDNodeGlobal_t heldBackWayOn(const CPPathNode* n, int level) const;
    /// Whether every link of node leads to a point that a link of other leads to.
    bool leadsOnlyWhere(IDNodeGlobal_t node, IDNodeGlobal_t other, int level) const;
    /// a: the link's attributes, as the adjacency question answered them.
    Relax relax(CPPathNode* n, IDLink_t link, const SPLinkAttributes& a, IDNodeGlobal_t to, float x, float y,
                int flags);
    /// The cost of reaching the far end of a link from n; closed tells whether the link is closed to the route type.
    float arrivalCost(const CPPathNode* n, IDLink_t link, const SPLinkAttributes& a, int flags, bool& closed) const;
    /// Reaching a node already expanded: it opens again when the new way is cheaper; on a turn-sensitive node,
    /// arriving from another road reaches its twin instead.
    /// turnSensitive: whether done is one of the nodes whose way of arrival matters.
    Relax reachClosed(CPPathNode* n, CPPathNode* done, bool turnSensitive, IDLink_t link, float g, bool closed);
    Relax reachTwin(CPPathNode* n, CPPathNode* done, IDLink_t link, float g, bool closed);
    /// Reaching a node from one whose adjacency held back a way on other than its arrival link.
    Relax reachOwn(CPPathNode* n, IDNodeGlobal_t to, std::uint32_t hash, float x, float y, IDLink_t link, float g,
                   bool closed);
    /// Reaching a node for the first time; state is where the node's id is held.
    Relax reachNew(CPPathNode* n, IDNodeGlobal_t to, std::uint32_t hash, float x, float y, IDLink_t link, float g,
                   bool closed, CPPathNode** state);
    void update(CPPathNode* node, CPPathNode* parent, float g, IDLink_t link, bool closed);
    float accessMultiplier(const SPLinkAttributes& a, bool& closed) const;
    /// Takes from the knowledge what the cost and the estimate read for every link of a search.
    void takeSearchValues();
    /// The knowledge's estimate over a squared distance, from the values taken for the search.
    float estimate(float squaredDistance) const;
    void reportProgress(const CPPathNode& n);
    void spliceKeep(IDNodeGlobal_t start, IDNodeGlobal_t target, CPPathNode** oldEnd, CPPathNode** beyondTarget,
                    CPPathNode** beforeStart, float* oldTargetG, float* oldStartG);

    /// A node of the open heap with its estimated total cost, so that sifting compares costs without visiting
    /// the nodes. The cost is taken when the node is pushed or restored, the only times it changes.
    struct SPHeapEntry {
        float key;
        CPPathNode* node;
        bool operator==(const SPHeapEntry& other) const { return node == other.node; }
    };
    /// The cheaper node leaves first; of two of equal cost, the heap's sift rules decide.
    struct HeapAfter {
        bool operator()(const SPHeapEntry& x, const SPHeapEntry& y) const { return y.key < x.key; }
    };
    /// Each node knows its place in the heap, 0 when it is not in it.
    struct HeapPlaces {
        void moved(const SPHeapEntry& e, std::int32_t i) const { e.node->heapIndex = static_cast<std::uint32_t>(i); }
        void left(const SPHeapEntry& e) const { e.node->heapIndex = 0; }
        std::int32_t indexOf(const SPHeapEntry& e) const { return static_cast<std::int32_t>(e.node->heapIndex); }
    };
    base::CPFlatBinaryHeap<SPHeapEntry, HeapAfter, HeapPlaces> m_heap;
    StateTable m_states;
    IDNodeGlobal_t m_target = data::kNullNode;
    float m_thresholds[7] = {};
    const SPStopProfile* m_startProfile = nullptr;
    const SPStopProfile* m_targetProfile = nullptr;
    SPStopProfile m_defaultProfile;
    CPPathNode* m_result = nullptr;
    IGraphKnowledge* m_knowledge = nullptr;
    TwinSet m_twins;
    /// Holds the very nodes, looked up by pointer.
    NodeSet m_turnSensitive;
    /// The states kept apart by their arrival link, keyed by (arrival link, node id); open ones are held by the
    /// heap, expanded ones by the released nodes.
    TwinSet m_ownArrivals;
    std::vector<CPPathNode*> m_released;
    std::vector<CPPathNode*> m_kept;
    float m_targetX = 0, m_targetY = 0, m_startX = 0, m_startY = 0;
    float m_farLimit = 0;
    float m_dStart = 0, m_dTarget = 0;
    float m_straight = 0;
    int m_startClass = 15, m_targetClass = 15;
    int m_routeType = 2;
    int m_expansionFlags = 0;
    /// Whether the arrival link of the node being expanded is a user link.
    bool m_arrivalIsUser = false;
    /// Whether the node being expanded has its neighbours' arrivals kept apart: its adjacency held back a way on
    /// other than its arrival link, or it is such a state itself.
    bool m_heldBackWayOn = false;
    /// The held-back node that the states so kept apart grew out of.
    IDNodeGlobal_t m_liveHeldBack = data::kNullNode;
    /// How many links from the held-back arrival the states reached now lie.
    int m_ownDepth = 1;
    std::uint32_t m_lastReport = 0;
    float m_progress = -1.0f;
    /// When the clock was last read, and after how many nodes it is read again.
    std::uint32_t m_lastClockRead = 0;
    int m_clockStride = 1;
    int m_clockCountdown = 1;
    float m_nearTargetRadius = 0;
    SpecialArea m_specialAreas[3] = {};
    /// The knowledge's values that every link reads, as they stand when a search is prepared: the class speeds
    /// (m/s) and flags, the estimate's terms, the flagged-link switch, the bicycle-path factor, and whether any
    /// link is preferred or avoided.
    std::array<float, kRoadClassCount> m_classSpeeds{};
    std::array<std::uint8_t, kRoadClassCount> m_classOff{};
    double m_estimateMetresPerUnit = 1.0;
    float m_estimateSpeed = 1.0f;
    float m_estimateFactor = 1.0f;
    float m_bicyclePathFactor = 1.0f;
    bool m_flaggedLinksAllowed = true;
    bool m_anyPreferred = false;
    bool m_anyAvoided = false;
    /// The least level a node is expanded at. It rises when the open set runs
    /// out while the hierarchy held links back, as on a map whose highest
    /// roads do not join the two ends.
    int m_levelFloor = 0;
    /// The nodes expanded at each level below 7, to offer them more links when the floor rises.
    std::vector<CPPathNode*> m_heldBack[7];
    std::size_t m_expanded = 0;
    /// Whether the nodes come from the device's chunk pool (the device flavour at construction), else from
    /// blocks of the search's own, released ones kept for the next node.
    bool m_pooledNodes;
    std::vector<CPPathNode*> m_spare;
    /// The positions and attributes of the links of the node being expanded, kept from one node to the next:
    /// made afresh, its arrays would set 32 attributes to their defaults for every node.
    SPNodePositions m_adjacent;
    /// Gives a block's room back to the large blocks.
    struct NodeBlockRelease {
        void operator()(CPPathNode* nodes) const;
    };
    std::vector<std::unique_ptr<CPPathNode, NodeBlockRelease>> m_blocks;
    /// Nodes are handed out of the blocks in order since they were last all given back: the next one at m_cursor,
    /// up to m_cursorEnd, the end of the block before m_nextBlock.
    std::size_t m_nextBlock = 0;
    CPPathNode* m_cursor = nullptr;
    CPPathNode* m_cursorEnd = nullptr;
    /// Hands the blocks out from the first again.
    void rewindBlocks() {
        m_nextBlock = 0;
        m_cursor = m_cursorEnd = nullptr;
    }
};

}  // namespace routing
