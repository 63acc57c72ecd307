#pragma once

// Records and internal operations of the tessellator: the half-edge mesh, the sweep's regions and dictionary,
// the event queue and the tessellator object itself. Not part of the renderer's interface.

#include <cstdint>
#include <new>

#include "base/memory/named_pool.h"
#include "device/renderer/tessellator.h"

namespace device {

struct SPTessHalfEdge;
struct ActiveRegion;

struct SPTessVertex {
    SPTessVertex* next;
    SPTessVertex* prev;
    SPTessHalfEdge* edge;  // one half-edge leaving this vertex
    void* data;            // the caller's vertex data
    CPFixed coords[3];
    CPFixed s, t;  // sweep coordinates
    int32_t queueHandle;
};

struct SPTessFace {
    SPTessFace* next;
    SPTessFace* prev;
    SPTessHalfEdge* edge;  // one half-edge with this face on its left
    void* data;
    SPTessFace* listLink;  // the list of single triangles during output
    uint8_t visited;
    uint8_t inside;
    // The half-edges of its loop, as the mesh operations keep count: only a hint that lets joining two loops walk
    // the shorter without measuring both first. A wrong count costs time, never a different mesh.
    int32_t edgeCount;
};

struct SPTessHalfEdge {
    SPTessHalfEdge* next;  // edge list: primaries forward, twins backward
    SPTessHalfEdge* twin;
    SPTessHalfEdge* originNext;  // counter-clockwise around the origin
    SPTessHalfEdge* leftNext;    // counter-clockwise around the left face
    SPTessVertex* origin;
    SPTessFace* leftFace;
    ActiveRegion* region;  // the sweep region whose upper edge this is
    int32_t winding;       // change of winding number from the right face to the left one

    SPTessVertex* destination() const { return twin->origin; }
    SPTessFace* rightFace() const { return twin->leftFace; }
    SPTessHalfEdge* originPrev() const { return twin->leftNext; }
    SPTessHalfEdge* leftPrev() const { return originNext->twin; }
    SPTessHalfEdge* rightPrev() const { return twin->originNext; }
    SPTessHalfEdge* destinationPrev() const { return leftNext->twin; }
    SPTessHalfEdge* destinationNext() const { return rightPrev()->twin; }
};

/// The two halves of one edge, allocated together; the first is the primary half.
struct SPTessEdgePair {
    SPTessHalfEdge primary;
    SPTessHalfEdge twin;
};

struct SPTessMesh {
    SPTessVertex vertexHead;
    SPTessFace faceHead;
    SPTessEdgePair edgeHead;
};

struct DictNode {
    ActiveRegion* key;
    DictNode* next;  // above
    DictNode* prev;  // below
};

/// The sweep's edge dictionary: regions from bottom (head.next) to top (head.prev).
struct Dict {
    DictNode head;
    SPTessellator* owner;
    bool (*leq)(SPTessellator* owner, ActiveRegion* a, ActiveRegion* b);
};

struct ActiveRegion {
    SPTessHalfEdge* upperEdge;  // directed right to left
    DictNode* node;
    int32_t winding;
    uint8_t inside;
    uint8_t isSentinel;
    uint8_t dirty;
    uint8_t temporaryUpper;
};

struct PriorityQHandleRecord {
    SPTessVertex* key;
    int32_t position;  // heap position, or the next free handle while free
};

struct PriorityQ {
    int32_t* nodes;
    PriorityQHandleRecord* handles;
    int32_t size;
    int32_t max;
    int32_t freeList;
    bool initialized;
};

struct PriorityQSort {
    PriorityQ* heap;
    SPTessVertex** keys;    // in the order of insertion; a handle -(i + 1) names keys[i]
    SPTessVertex** sorted;  // from queueInit on: the keys in falling sweep order, null where one was removed
    int32_t* position;      // from queueInit on: where keys[i] stands in sorted
    int32_t size;
    int32_t max;
    bool initialized;
};

inline constexpr int32_t kQueueInvalidHandle = 0x7FFFFFFF;

struct TessCachedVertex {
    CPFixed coords[3];
    void* data;
};

struct SPTessellator {
    int32_t state;
    SPTessHalfEdge* lastEdge;
    SPTessMesh* mesh;
    TessErrorFn errorCallback;
    CPFixed normal[3];
    CPFixed sAxis[3];
    CPFixed tAxis[3];
    CPFixed tolerance;
    int32_t windingRule;
    bool combineFailed;
    bool degenerateEdges;  // the projection found edges that the sweep's clean-up must remove first
    Dict* dictionary;
    PriorityQSort* queue;
    SPTessVertex* currentEvent;
    TessCombineFn combineCallback;
    bool edgeFlags;
    bool boundaryOnly;
    SPTessFace* singleTriangles;
    TessBeginFn beginCallback;
    TessEdgeFlagFn edgeFlagCallback;
    TessVertexFn vertexCallback;
    TessEndFn endCallback;
    TessMeshFn meshCallback;
    bool flushCache;
    int32_t cacheCount;
    TessCachedVertex cache[TESS_MAX_CACHE];
    TessBeginDataFn beginDataCallback;
    TessEdgeFlagDataFn edgeFlagDataCallback;
    TessVertexDataFn vertexDataCallback;
    TessEndDataFn endDataCallback;
    TessErrorDataFn errorDataCallback;
    TessCombineDataFn combineDataCallback;
    void* polygonData;
};

/// Thrown where an allocation fails deep inside the work of tessEndPolygon; caught there.
struct TessOutOfMemory {};

/// The tessellator's pools, in registry order, created together on first use.
struct TessPools {
    base::CPNamedPool tessellator{sizeof(SPTessellator), 1, "SPTessellator"};
    base::CPNamedPool priorityQ{sizeof(PriorityQ), 1, "PriorityQ"};
    base::CPNamedPool priorityQSort{sizeof(PriorityQSort), 1, "PriorityQSort"};
    base::CPNamedPool vertex{sizeof(SPTessVertex), 32, "SPTessVertex"};
    base::CPNamedPool face{sizeof(SPTessFace), 32, "SPTessFace"};
    base::CPNamedPool mesh{sizeof(SPTessMesh), 2, "SPTessMesh"};
    base::CPNamedPool edgePair{sizeof(SPTessEdgePair), 32, "SPTessEdgePair"};
    base::CPNamedPool region{sizeof(ActiveRegion), 1, "ActiveRegion"};
    base::CPNamedPool dict{sizeof(Dict), 2, "Dict"};
    base::CPNamedPool dictNode{sizeof(DictNode), 2, "DictNode"};
};
TessPools& tessPools();

template <class T>
T* poolNew(base::CPNamedPool& pool) {
    void* memory = pool.allocate();
    return memory == nullptr ? nullptr : new (memory) T;
}

// Callbacks (the data form when installed).
void tessReportError(SPTessellator* tess, int code);
bool tessCombineInstalled(const SPTessellator* tess);
void tessCallCombine(SPTessellator* tess, const CPFixed coords[3], void* data[4], const CPFixed weights[4],
                     void** outData);
void tessCallBegin(SPTessellator* tess, int type);
void tessCallVertex(SPTessellator* tess, void* data);
void tessCallEnd(SPTessellator* tess);
void tessCallEdgeFlag(SPTessellator* tess, int flag);

// The mesh.
SPTessMesh* meshNew();
SPTessHalfEdge* meshMakeEdge(SPTessMesh* mesh);
bool meshSplice(SPTessHalfEdge* a, SPTessHalfEdge* b);
bool meshDeleteEdge(SPTessHalfEdge* e);
SPTessHalfEdge* meshAddEdgeVertex(SPTessHalfEdge* e);
SPTessHalfEdge* meshSplitEdge(SPTessHalfEdge* e);
SPTessHalfEdge* meshConnect(SPTessHalfEdge* a, SPTessHalfEdge* b);
void meshRemoveFace(SPTessFace* f);
SPTessMesh* meshUnion(SPTessMesh* a, SPTessMesh* b);
void meshDelete(SPTessMesh* mesh);

// Geometry of the sweep plane.
inline bool sweepLeq(const SPTessVertex* u, const SPTessVertex* v) {
    return u->s < v->s || (u->s == v->s && u->t <= v->t);
}
inline bool crossLeq(const SPTessVertex* u, const SPTessVertex* v) {
    return u->t < v->t || (u->t == v->t && u->s <= v->s);
}
inline bool vertexEq(const SPTessVertex* u, const SPTessVertex* v) { return u->s == v->s && u->t == v->t; }
inline bool edgeGoesLeft(const SPTessHalfEdge* e) { return sweepLeq(e->destination(), e->origin); }
inline bool edgeGoesRight(const SPTessHalfEdge* e) { return sweepLeq(e->origin, e->destination()); }
CPFixed l1Distance(const SPTessVertex* u, const SPTessVertex* v);
CPFixed edgeOffset(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w);
CPFixed edgeSide(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w);
/// The sign of edgeSide computed without rounding: -1, 0 or 1.
int edgeSign(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w);
/// edgeOffset(u1, v, w1) >= edgeOffset(u2, v, w2), decided without rounding.
bool edgeOffsetGeq(const SPTessVertex* u1, const SPTessVertex* w1, const SPTessVertex* u2, const SPTessVertex* w2,
                   const SPTessVertex* v);
CPFixed crossOffset(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w);
CPFixed crossSide(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w);
bool vertexCcw(const SPTessVertex* u, const SPTessVertex* v, const SPTessVertex* w);
void projectPolygon(SPTessellator* tess);
void intersectEdges(const SPTessVertex* o1, const SPTessVertex* d1, const SPTessVertex* o2, const SPTessVertex* d2,
                    SPTessVertex* out);
void intersectionWeights(SPTessVertex* isect, const SPTessVertex* org, const SPTessVertex* dst, CPFixed* weights);

// The event queue.
PriorityQSort* queueNew();
void queueDelete(PriorityQSort* q);
int32_t queueInsert(PriorityQSort* q, SPTessVertex* v);
bool queueInit(PriorityQSort* q);
SPTessVertex* queueExtractMin(PriorityQSort* q);
SPTessVertex* queueMinimum(PriorityQSort* q);
bool queueIsEmpty(const PriorityQSort* q);
void queueRemove(PriorityQSort* q, int32_t handle);
/// Entries allocated in the keys and order arrays (0 after releaseQueueBuffers).
int32_t queueBufferCapacity();

// The sweep, and what is left of it when a polygon is abandoned.
bool sweepPolygon(SPTessellator* tess);
void sweepDiscard(SPTessellator* tess);

// Triangulation and output.
bool triangulateInterior(SPTessMesh* mesh);
bool triangulateMonotone(SPTessFace* face);
bool keepBoundary(SPTessMesh* mesh, int32_t value, bool deleteOthers);
void discardExterior(SPTessMesh* mesh);
void renderMesh(SPTessellator* tess, SPTessMesh* mesh);
void renderBoundary(SPTessellator* tess, SPTessMesh* mesh);
bool renderCache(SPTessellator* tess);

}  // namespace device
