/*
 * Turns polygons, given as contours of vertices, into output delivered through callbacks. Calls
 * nest as begin polygon, begin contour, vertices, end contour, end polygon, and a call made at the
 * wrong level is reported and the levels are stepped to fit. Vertices collect in a small cache and
 * move to a half-edge mesh when a second contour gets a vertex or the cache overflows. Ending the
 * polygon either draws straight from the cache or projects, sweeps and renders the mesh, or hands
 * the mesh itself to the caller. Running out of memory in that work arrives as an exception, which
 * becomes an error report after the polygon is dropped.
 */
#include "device/renderer/tessellator.h"

#include "device/renderer/tess_internal.h"

namespace device {
namespace {

// The values are nesting depths, and requireState compares them with less-than, so their order
// matters.
enum State : int32_t { kDormant = 0, kInPolygon = 1, kInContour = 2 };

// The empty defaults that stand in every callback slot nobody filled.
void noBegin(int) {}
// The stubs' addresses also mark a slot as unfilled: the code compares against them instead of
// testing for null, so a slot can be called without a check.
void noBeginData(int, void*) {}
void noVertex(void*) {}
void noVertexData(void*, void*) {}
void noEnd() {}
void noEndData(void*) {}
void noError(int) {}
void noErrorData(int, void*) {}
void noEdgeFlag(int) {}
void noEdgeFlagData(int, void*) {}
void noCombine(const CPFixed*, void**, const CPFixed*, void**) {}
void noCombineData(const CPFixed*, void**, const CPFixed*, void**, void*) {}
void noMesh(SPTessMesh*) {}

// Drops an unfinished polygon without tessellating it, so no output callback sees it. Cached
// vertices need no clearing here because tessBeginPolygon resets the count.
void makeDormant(SPTessellator* tess) {
    if (tess->mesh != nullptr) meshDelete(tess->mesh);
    tess->state = kDormant;
    tess->lastEdge = nullptr;
    tess->mesh = nullptr;
}

// Moves the object one level at a time to the state an operation needs, reporting each step.
void requireState(SPTessellator* tess, int32_t wanted) {
    // Each pass changes the state by one level, so the loop ends. Ending a contour on a dormant
    // object goes 0 to 1 to 2, with a missing-begin-polygon and then a missing-begin-contour
    // report. Deleting the object inside an open contour goes 2 to 1 to 0 with the two missing-end
    // reports.
    while (tess->state != wanted) {
        if (tess->state < wanted) {
            if (tess->state == kDormant) {
                tessReportError(tess, TESS_ERROR_MISSING_BEGIN_POLYGON);
                // The nested call asks for the dormant state, which already holds, so the
                // recursion stops there. A polygon opened this way has null polygon data.
                tessBeginPolygon(tess, nullptr);
            } else {
                tessReportError(tess, TESS_ERROR_MISSING_BEGIN_CONTOUR);
                tessBeginContour(tess);
            }
        } else {
            if (tess->state == kInContour) {
                tessReportError(tess, TESS_ERROR_MISSING_END_CONTOUR);
                tessEndContour(tess);
            } else {
                tessReportError(tess, TESS_ERROR_MISSING_END_POLYGON);
                makeDormant(tess);
            }
        }
    }
}

// Adds a vertex after the last one of the open contour. Each ring edge winds +1 on its left. Without memory the
// mesh stays as it was and the vertex is not taken.
bool addVertex(SPTessellator* tess, const CPFixed coords[3], void* data) {
    SPTessHalfEdge* e = tess->lastEdge;
    if (e == nullptr) {
        e = meshMakeEdge(tess->mesh);
        if (e == nullptr) return false;
        // Splicing the lone edge with its twin closes it into a loop on one vertex, so the contour
        // is a closed ring from its first vertex on.
        if (!meshSplice(e, e->twin)) {
            meshDeleteEdge(e);  // a lone edge goes without taking anything
            return false;
        }
    } else {
        // Splitting the closing edge puts the new vertex between the last and the first. For A, B,
        // C the ring is A-A, then A-B-A, then A-B-C-A, and lastEdge is each time the edge leaving
        // the newest vertex back to the first.
        if (meshSplitEdge(e) == nullptr) return false;
        e = e->leftNext;
    }
    e->origin->data = data;
    for (int k = 0; k < 3; ++k) e->origin->coords[k] = coords[k];
    // The twin carries the opposite sign, so crossing the edge one way undoes the change made by
    // crossing it the other way.
    e->winding = 1;
    e->twin->winding = -1;
    tess->lastEdge = e;
    return true;
}

// Moves the cached vertices into a new mesh. On failure the partial mesh is given back and the cache kept.
bool moveCacheToMesh(SPTessellator* tess) {
    tess->mesh = meshNew();
    if (tess->mesh == nullptr) return false;
    // The cache holds a single contour, so starting from null builds one ring. On success lastEdge
    // stays at the last cached vertex, which lets the caller extend that same ring.
    tess->lastEdge = nullptr;
    for (int i = 0; i < tess->cacheCount; ++i) {
        if (!addVertex(tess, tess->cache[i].coords, tess->cache[i].data)) {
            meshDelete(tess->mesh);
            tess->mesh = nullptr;
            tess->lastEdge = nullptr;
            return false;
        }
    }
    // Cleared only after every vertex has moved, so a failed attempt can be repeated from the full
    // cache by the next vertex or by the end of the polygon.
    tess->cacheCount = 0;
    tess->flushCache = false;
    return true;
}

// True when at least one begin, end, vertex or edge flag slot, plain or data, holds something
// other than its stub. Error, combine and mesh callbacks do not count, since they take no rendered
// primitives.
bool outputInstalled(const SPTessellator* tess) {
    return tess->beginCallback != &noBegin || tess->beginDataCallback != &noBeginData || tess->endCallback != &noEnd ||
           tess->endDataCallback != &noEndData || tess->vertexCallback != &noVertex ||
           tess->vertexDataCallback != &noVertexData || tess->edgeFlagCallback != &noEdgeFlag ||
           tess->edgeFlagDataCallback != &noEdgeFlagData;
}

// What the work of a polygon leaves when memory runs out: the sweep's dictionary and queue and the mesh all go
// back to their pools, so nothing of the abandoned polygon stays allocated.
void abandonPolygon(SPTessellator* tess) {
    sweepDiscard(tess);
    // The mesh may be null already, because moveCacheToMesh deletes its own partial mesh before it
    // reports failure.
    if (tess->mesh != nullptr) meshDelete(tess->mesh);
    tess->mesh = nullptr;
    tess->lastEdge = nullptr;
}

// Runs the whole polygon and throws TessOutOfMemory when a step lacks memory, leaving the cleanup
// to tessEndPolygon. On normal return the object owns no mesh and its polygon data is cleared.
void tessellate(SPTessellator* tess) {
    // No mesh means that whatever vertices were taken are still in the cache. Drawing directly
    // from it is tried only when neither edge flags nor a mesh are wanted; if renderCache
    // declines, the ordinary mesh path takes over.
    if (tess->mesh == nullptr) {
        if (!tess->edgeFlags && tess->meshCallback == &noMesh && renderCache(tess)) {
            tess->polygonData = nullptr;
            return;
        }
        if (!moveCacheToMesh(tess)) throw TessOutOfMemory{};
    }
    projectPolygon(tess);
    if (!sweepPolygon(tess)) throw TessOutOfMemory{};
    // When a combine has failed, rendering and the mesh callback are skipped and the mesh is just
    // deleted.
    if (!tess->combineFailed) {
        const bool ok = tess->boundaryOnly ? keepBoundary(tess->mesh, 1, true) : triangulateInterior(tess->mesh);
        if (!ok) throw TessOutOfMemory{};
        if (outputInstalled(tess)) {
            if (tess->boundaryOnly) {
                renderBoundary(tess, tess->mesh);
            } else {
                renderMesh(tess, tess->mesh);
            }
        }
        if (tess->meshCallback != &noMesh) {
            discardExterior(tess->mesh);
            SPTessMesh* mesh = tess->mesh;
            // Ownership passes to the callback, which can give the mesh back through
            // tessMeshDelete. The object lets go of it before the call and is not touched
            // afterwards, so nothing here frees the mesh a second time.
            tess->mesh = nullptr;
            tess->polygonData = nullptr;
            tess->meshCallback(mesh);
            return;
        }
    }
    meshDelete(tess->mesh);
    tess->mesh = nullptr;
    tess->polygonData = nullptr;
}

}  // namespace

TessPools& tessPools() {
    static TessPools pools;
    // The initializer of a local static runs once, so the hook is registered on the first call
    // only; the comma expression just gives that call a value to store.
    static const bool hooked = (base::CPNamedPool::setReleaseHook(&releaseQueueBuffers), true);
    (void)hooked;
    return pools;
}

void tessReportError(SPTessellator* tess, int code) {
    // Exactly one of the two callbacks runs. The data version wins when both are installed, and
    // the other tessCall functions choose the same way.
    if (tess->errorDataCallback != &noErrorData) {
        tess->errorDataCallback(code, tess->polygonData);
    } else {
        tess->errorCallback(code);
    }
}

// With neither combine callback installed the stub writes nothing, so *outData keeps whatever the
// caller put there beforehand.
void tessCallCombine(SPTessellator* tess, const CPFixed coords[3], void* data[4], const CPFixed weights[4],
                     void** outData) {
    if (tess->combineDataCallback != &noCombineData) {
        tess->combineDataCallback(coords, data, weights, outData, tess->polygonData);
    } else {
        tess->combineCallback(coords, data, weights, outData);
    }
}

void tessCallBegin(SPTessellator* tess, int type) {
    if (tess->beginDataCallback != &noBeginData) {
        tess->beginDataCallback(type, tess->polygonData);
    } else {
        tess->beginCallback(type);
    }
}

void tessCallVertex(SPTessellator* tess, void* data) {
    if (tess->vertexDataCallback != &noVertexData) {
        tess->vertexDataCallback(data, tess->polygonData);
    } else {
        tess->vertexCallback(data);
    }
}

void tessCallEnd(SPTessellator* tess) {
    if (tess->endDataCallback != &noEndData) {
        tess->endDataCallback(tess->polygonData);
    } else {
        tess->endCallback();
    }
}

void tessCallEdgeFlag(SPTessellator* tess, int flag) {
    if (tess->edgeFlagDataCallback != &noEdgeFlagData) {
        tess->edgeFlagDataCallback(flag, tess->polygonData);
    } else {
        tess->edgeFlagCallback(flag);
    }
}

// Returns null when the pool has no memory. Every callback slot must receive its stub here,
// because the slots are called and compared without null checks.
SPTessellator* tessNew() {
    auto* tess = poolNew<SPTessellator>(tessPools().tessellator);
    if (tess == nullptr) return nullptr;
    tess->state = kDormant;
    tess->lastEdge = nullptr;
    tess->mesh = nullptr;
    tess->normal[0] = tess->normal[1] = tess->normal[2] = FIXED_ZERO;
    for (int k = 0; k < 3; ++k) tess->sAxis[k] = tess->tAxis[k] = FIXED_ZERO;
    tess->tolerance = FIXED_ZERO;
    tess->windingRule = TESS_WINDING_ODD;
    tess->combineFailed = false;
    tess->degenerateEdges = true;
    tess->dictionary = nullptr;
    tess->queue = nullptr;
    tess->currentEvent = nullptr;
    tess->edgeFlags = false;
    tess->boundaryOnly = false;
    tess->singleTriangles = nullptr;
    tess->errorCallback = &noError;
    tess->combineCallback = &noCombine;
    tess->beginCallback = &noBegin;
    tess->edgeFlagCallback = &noEdgeFlag;
    tess->vertexCallback = &noVertex;
    tess->endCallback = &noEnd;
    tess->meshCallback = &noMesh;
    tess->beginDataCallback = &noBeginData;
    tess->edgeFlagDataCallback = &noEdgeFlagData;
    tess->vertexDataCallback = &noVertexData;
    tess->endDataCallback = &noEndData;
    tess->errorDataCallback = &noErrorData;
    tess->combineDataCallback = &noCombineData;
    tess->flushCache = false;
    tess->cacheCount = 0;
    tess->polygonData = nullptr;
    return tess;
}

void tessDelete(SPTessellator* tess) {
    if (tess == nullptr) return;
    // Deleting in the middle of a polygon reports the missing ends and frees the open mesh before
    // the object goes back to its pool.
    requireState(tess, kDormant);
    tessPools().tessellator.release(tess);
}

// Starting a polygon while another is open reports the missing ends and discards the earlier one
// without output.
void tessBeginPolygon(SPTessellator* tess, void* polygonData) {
    requireState(tess, kDormant);
    tess->state = kInPolygon;
    tess->cacheCount = 0;
    tess->flushCache = false;
    // Nothing leaks here: on the way to the dormant state the previous mesh was deleted or handed
    // to the mesh callback.
    tess->mesh = nullptr;
    tess->polygonData = polygonData;
}

void tessBeginContour(SPTessellator* tess) {
    requireState(tess, kInPolygon);
    tess->state = kInContour;
    tess->lastEdge = nullptr;
    // The cache can hold only one contour, so its content must move out before the next contour
    // adds a vertex. The move waits for that vertex, so a trailing empty contour still leaves the
    // direct cache path open.
    if (tess->cacheCount > 0) tess->flushCache = true;
}

// Coordinates are copied, but data is kept as a bare pointer, so what it points to must stay valid
// until the polygon ends. A vertex that finds no memory is reported and left out, and the polygon
// stays open.
void tessVertex(SPTessellator* tess, const CPFixed coords[3], void* data) {
    requireState(tess, kInContour);
    if (tess->flushCache) {
        if (!moveCacheToMesh(tess)) {
            tessReportError(tess, TESS_ERROR_OUT_OF_MEMORY);
            return;
        }
        // The move left lastEdge on the previous contour's ring. Without this reset the new vertex
        // would be inserted into that ring instead of starting its own.
        tess->lastEdge = nullptr;
    }
    CPFixed clamped[3];
    bool tooLarge = false;
    for (int k = 0; k < 3; ++k) {
        CPFixed c = coords[k];
        // A coordinate outside the range is pulled to the nearest limit and the vertex is still
        // used. The error is reported once per vertex, even if all three coordinates were out of
        // range.
        if (c < -TESS_MAX_COORD) c = -TESS_MAX_COORD, tooLarge = true;
        if (c > TESS_MAX_COORD) c = TESS_MAX_COORD, tooLarge = true;
        clamped[k] = c;
    }
    if (tooLarge) tessReportError(tess, TESS_ERROR_COORD_TOO_LARGE);

    if (tess->mesh == nullptr) {
        if (tess->cacheCount < TESS_MAX_CACHE) {
            TessCachedVertex& slot = tess->cache[tess->cacheCount++];
            for (int k = 0; k < 3; ++k) slot.coords[k] = clamped[k];
            slot.data = data;
            return;
        }
        // The cache is full in the middle of a contour. Here lastEdge is kept, unlike after the
        // flush above, so the current vertex continues the ring just built.
        if (!moveCacheToMesh(tess)) {
            tessReportError(tess, TESS_ERROR_OUT_OF_MEMORY);
            return;
        }
    }
    if (!addVertex(tess, clamped, data)) tessReportError(tess, TESS_ERROR_OUT_OF_MEMORY);
}

void tessEndContour(SPTessellator* tess) {
    requireState(tess, kInContour);
    tess->state = kInPolygon;
}

void tessEndPolygon(SPTessellator* tess) {
    requireState(tess, kInPolygon);
    // Set before the work starts, so the object is dormant and ready for a new polygon whether
    // tessellate finishes or throws.
    tess->state = kDormant;
    try {
        tessellate(tess);
    } catch (const TessOutOfMemory&) {
        // The memory goes back to the pools before the error callback runs. The polygon data is
        // left in place, so the data version of that callback still receives it.
        abandonPolygon(tess);
        tessReportError(tess, TESS_ERROR_OUT_OF_MEMORY);
    }
}

// Shorthand for a polygon with null data and its first contour already open; tessNextContour and
// tessClosePolygon carry it on and finish it.
void tessOpenPolygon(SPTessellator* tess) {
    tessBeginPolygon(tess, nullptr);
    tessBeginContour(tess);
}

// The unnamed integer is ignored, so every kind of contour is treated alike.
void tessNextContour(SPTessellator* tess, int) {
    tessEndContour(tess);
    tessBeginContour(tess);
}

void tessClosePolygon(SPTessellator* tess) {
    tessEndContour(tess);
    tessEndPolygon(tess);
}

// A null function puts the stub back, which keeps the unfilled tests working. The function must
// really have the signature that belongs to which, since the cast cannot check it and calling
// through a wrong type is undefined.
void tessCallback(SPTessellator* tess, int which, TessFunction fn) {
    switch (which) {
    case TESS_BEGIN:
        tess->beginCallback = fn ? reinterpret_cast<TessBeginFn>(fn) : &noBegin;
        return;
    case TESS_BEGIN_DATA:
        tess->beginDataCallback = fn ? reinterpret_cast<TessBeginDataFn>(fn) : &noBeginData;
        return;
    case TESS_VERTEX:
        tess->vertexCallback = fn ? reinterpret_cast<TessVertexFn>(fn) : &noVertex;
        return;
    case TESS_VERTEX_DATA:
        tess->vertexDataCallback = fn ? reinterpret_cast<TessVertexDataFn>(fn) : &noVertexData;
        return;
    case TESS_END:
        tess->endCallback = fn ? reinterpret_cast<TessEndFn>(fn) : &noEnd;
        return;
    case TESS_END_DATA:
        tess->endDataCallback = fn ? reinterpret_cast<TessEndDataFn>(fn) : &noEndData;
        return;
    case TESS_ERROR:
        tess->errorCallback = fn ? reinterpret_cast<TessErrorFn>(fn) : &noError;
        return;
    case TESS_ERROR_DATA:
        tess->errorDataCallback = fn ? reinterpret_cast<TessErrorDataFn>(fn) : &noErrorData;
        return;
    case TESS_EDGE_FLAG:
        tess->edgeFlagCallback = fn ? reinterpret_cast<TessEdgeFlagFn>(fn) : &noEdgeFlag;
        tess->edgeFlags = fn != nullptr;
        return;
    case TESS_EDGE_FLAG_DATA:
        tess->edgeFlagDataCallback = fn ? reinterpret_cast<TessEdgeFlagDataFn>(fn) : &noEdgeFlagData;
        tess->edgeFlags = fn != nullptr;
        return;
    case TESS_COMBINE:
        tess->combineCallback = fn ? reinterpret_cast<TessCombineFn>(fn) : &noCombine;
        return;
    case TESS_COMBINE_DATA:
        tess->combineDataCallback = fn ? reinterpret_cast<TessCombineDataFn>(fn) : &noCombineData;
        return;
    case TESS_MESH:
        tess->meshCallback = fn ? reinterpret_cast<TessMeshFn>(fn) : &noMesh;
        return;
    default:
        tessReportError(tess, TESS_ERROR_INVALID_ENUM);
        return;
    }
}

// A rejected value or an unknown property is reported and leaves the earlier setting as it was.
void tessProperty(SPTessellator* tess, int which, CPFixed value) {
    switch (which) {
    case TESS_TOLERANCE:
        // Both ends are allowed: 0 and 1 are accepted, anything below or above is not.
        if (value < FIXED_ZERO || value > FIXED_ONE) {
            tessReportError(tess, TESS_ERROR_INVALID_VALUE);
            return;
        }
        tess->tolerance = value;
        return;
    case TESS_BOUNDARY_ONLY:
        tess->boundaryOnly = value != FIXED_ZERO;
        return;
    case TESS_WINDING_RULE: {
        auto isRule = [](int32_t code) { return code >= TESS_WINDING_ODD && code <= TESS_WINDING_ABS_GEQ_TWO; };
        // The rule may come as a bare integer in the raw word or as a fixed-point number whose
        // integer part is the upper 16 bits; a word of 0x00030000, for example, gives 3. The raw
        // word is tried first.
        const int32_t integerPart = value.word >> 16;
        if (isRule(value.word)) {
            tess->windingRule = value.word;
        } else if (isRule(integerPart)) {
            tess->windingRule = integerPart;
        } else {
            tessReportError(tess, TESS_ERROR_INVALID_VALUE);
        }
        return;
    }
    default:
        tessReportError(tess, TESS_ERROR_INVALID_ENUM);
        return;
    }
}

// An unknown property stores zero before it reports the error, so *value is set on every path.
void tessGetProperty(SPTessellator* tess, int which, CPFixed* value) {
    switch (which) {
    case TESS_TOLERANCE:
        *value = tess->tolerance;
        return;
    case TESS_WINDING_RULE:
        *value = CPFixed(static_cast<int32_t>(static_cast<uint32_t>(tess->windingRule) << 16));
        return;
    case TESS_BOUNDARY_ONLY:
        *value = tess->boundaryOnly ? FIXED_ONE : FIXED_ZERO;
        return;
    default:
        *value = FIXED_ZERO;
        tessReportError(tess, TESS_ERROR_INVALID_ENUM);
        return;
    }
}

// Stored as given, without scaling to unit length. The object starts with all three components
// zero.
void tessNormal(SPTessellator* tess, CPFixed x, CPFixed y, CPFixed z) {
    tess->normal[0] = x;
    tess->normal[1] = y;
    tess->normal[2] = z;
}

void tessMeshDelete(SPTessMesh* mesh) {
    if (mesh != nullptr) meshDelete(mesh);
}

void releaseTessellatorMemory() {
    // Called for its side effect: the pools exist and the release hook is registered before
    // everything is freed, even if no tessellator was ever made. Tessellators and meshes taken
    // from the pools must not be used afterwards.
    tessPools();
    base::CPNamedPool::freeAllPools();
}

namespace {

/// The texts of the curve and surface errors, which number up from 100251.
const char* const kCurveErrors[] = {
    "spline order un-supported",
    "too few knots",
    "valid knot range is empty",
    "decreasing knot sequence knot",
    "knot multiplicity greater than order of spline",
    "endCurve() must follow beginCurve()",
    "beginCurve() must precede endCurve()",
    "missing or extra geometric data",
    "can't draw piecewise linear trimming curves",
    "missing or extra domain data",
    "missing or extra domain data",
    "endTrim() must precede endSurface()",
    "beginSurface() must precede endSurface()",
    "curve of improper type passed as trim curve",
    "beginSurface() must precede beginTrim()",
    "endTrim() must follow beginTrim()",
    "beginTrim() must precede endTrim()",
    "invalid or missing trim curve",
    "beginTrim() must precede pwlCurve()",
    "piecewise linear trimming curve referenced twice",
    "piecewise linear trimming curve and nurbs curve mixed",
    "improper usage of trim data type",
    "nurbs curve referenced twice",
    "nurbs curve and piecewise linear trimming curve mixed",
    "nurbs surface referenced twice",
    "invalid property",
    "endSurface() must follow beginSurface()",
    "intersecting or misoriented trim curves",
    "intersecting trim curves",
    "UNUSED",
    "unconnected trim curves",
    "unknown knot error",
    "negative vertex count encountered",
    "negative byte-stride encounteed",
    "unknown type descriptor",
    "null control point reference",
    "duplicate point on piecewise linear trimming curve",
};

/// The text of a curve or surface error, or null when the code is none of them.
const char* curveErrorString(int code) {
    // A text's place in the table is its code, so entries may only be added at the end, and the
    // "UNUSED" entry has to stay to keep later ones in place. The 37 entries cover 100251 to
    // 100287; code 100253 gives index 2, "valid knot range is empty".
    constexpr int kFirstCurveError = 100251;
    constexpr int kCurveErrorCount = static_cast<int>(sizeof kCurveErrors / sizeof kCurveErrors[0]);
    if (code >= kFirstCurveError && code < kFirstCurveError + kCurveErrorCount)
        return kCurveErrors[code - kFirstCurveError];
    return nullptr;
}

}  // namespace

// Returns a string literal that the caller must not free, or null for a code that neither the
// switch nor the curve table knows.
const char* tessErrorString(int code) {
    switch (code) {
    case 0:
        return "no error";
    case 1280:
        return "invalid enumerant";
    case 1281:
        return "invalid value";
    case 1282:
        return "invalid operation";
    case 1283:
        return "stack overflow";
    case 1284:
        return "stack underflow";
    case 1285:
        return "out of memory";
    case TESS_ERROR_INVALID_ENUM:
        return "invalid enumerant";
    case TESS_ERROR_INVALID_VALUE:
        return "invalid value";
    case TESS_ERROR_OUT_OF_MEMORY:
        return "out of memory";
    case 100903:
        return "incompatible gl version";
    case TESS_ERROR_MISSING_BEGIN_POLYGON:
        return "tessBeginPolygon() must precede a tessEndPolygon()";
    case TESS_ERROR_MISSING_BEGIN_CONTOUR:
        return "tessBeginContour() must precede a tessEndContour()";
    case TESS_ERROR_MISSING_END_POLYGON:
        return "tessEndPolygon() must follow a tessBeginPolygon()";
    case TESS_ERROR_MISSING_END_CONTOUR:
        return "tessEndContour() must follow a tessBeginContour()";
    case TESS_ERROR_COORD_TOO_LARGE:
        return "a coordinate is too large";
    case TESS_ERROR_NEED_COMBINE_CALLBACK:
        return "need combine callback";
    default:
        break;
    }
    return curveErrorString(code);
}

}  // namespace device
