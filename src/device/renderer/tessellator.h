#pragma once

// The polygon tessellator that fills map areas: outlines go in as contours of 16.16 points, triangles come back
// through callbacks as fans, strips and lists. Contours may cross themselves and each other, touch or repeat
// points; a winding rule decides which parts of the plane are inside. Every record comes from the named pools,
// so only one polygon may be tessellated at a time, on one thread.

#include "device/renderer/fixed.h"

namespace device {

struct SPTessellator;
struct SPTessMesh;

// Callback kinds.
inline constexpr int TESS_BEGIN = 100100;
inline constexpr int TESS_VERTEX = 100101;
inline constexpr int TESS_END = 100102;
inline constexpr int TESS_ERROR = 100103;
inline constexpr int TESS_EDGE_FLAG = 100104;
inline constexpr int TESS_COMBINE = 100105;
inline constexpr int TESS_BEGIN_DATA = 100106;
inline constexpr int TESS_VERTEX_DATA = 100107;
inline constexpr int TESS_END_DATA = 100108;
inline constexpr int TESS_ERROR_DATA = 100109;
inline constexpr int TESS_EDGE_FLAG_DATA = 100110;
inline constexpr int TESS_COMBINE_DATA = 100111;
inline constexpr int TESS_MESH = 100112;

// Contour types; tessNextContour accepts and ignores them.
inline constexpr int TESS_CW = 100120;
inline constexpr int TESS_CCW = 100121;
inline constexpr int TESS_INTERIOR = 100122;
inline constexpr int TESS_EXTERIOR = 100123;
inline constexpr int TESS_UNKNOWN = 100124;

// Properties.
inline constexpr int TESS_WINDING_RULE = 100140;
inline constexpr int TESS_BOUNDARY_ONLY = 100141;
inline constexpr int TESS_TOLERANCE = 100142;

// Winding rules.
inline constexpr int TESS_WINDING_ODD = 100130;
inline constexpr int TESS_WINDING_NONZERO = 100131;
inline constexpr int TESS_WINDING_POSITIVE = 100132;
inline constexpr int TESS_WINDING_NEGATIVE = 100133;
inline constexpr int TESS_WINDING_ABS_GEQ_TWO = 100134;

// Primitive types handed to the begin callbacks.
inline constexpr int TESS_LINE_LOOP = 2;
inline constexpr int TESS_TRIANGLES = 4;
inline constexpr int TESS_TRIANGLE_STRIP = 5;
inline constexpr int TESS_TRIANGLE_FAN = 6;

// Error codes.
inline constexpr int TESS_ERROR_MISSING_BEGIN_POLYGON = 100151;
inline constexpr int TESS_ERROR_MISSING_BEGIN_CONTOUR = 100152;
inline constexpr int TESS_ERROR_MISSING_END_POLYGON = 100153;
inline constexpr int TESS_ERROR_MISSING_END_CONTOUR = 100154;
inline constexpr int TESS_ERROR_COORD_TOO_LARGE = 100155;
inline constexpr int TESS_ERROR_NEED_COMBINE_CALLBACK = 100156;
inline constexpr int TESS_ERROR_INVALID_ENUM = 100900;
inline constexpr int TESS_ERROR_INVALID_VALUE = 100901;
inline constexpr int TESS_ERROR_OUT_OF_MEMORY = 100902;

/// Largest coordinate magnitude taken; larger ones are clamped (and reported).
inline constexpr CPFixed TESS_MAX_COORD{0x0FA00000};  // 4000.0
/// Vertices of a first contour kept before a mesh is built.
inline constexpr int TESS_MAX_CACHE = 100;

/// Any callback, stored under its kind; cast the typed function below to it.
using TessFunction = void (*)();
using TessBeginFn = void (*)(int type);
using TessBeginDataFn = void (*)(int type, void* polygonData);
using TessVertexFn = void (*)(void* vertexData);
using TessVertexDataFn = void (*)(void* vertexData, void* polygonData);
using TessEndFn = void (*)();
using TessEndDataFn = void (*)(void* polygonData);
using TessErrorFn = void (*)(int code);
using TessErrorDataFn = void (*)(int code, void* polygonData);
using TessEdgeFlagFn = void (*)(int boundary);
using TessEdgeFlagDataFn = void (*)(int boundary, void* polygonData);
using TessCombineFn = void (*)(const CPFixed coords[3], void* data[4], const CPFixed weights[4], void** outData);
using TessCombineDataFn = void (*)(const CPFixed coords[3], void* data[4], const CPFixed weights[4], void** outData,
                                   void* polygonData);
/// Receives the finished mesh (inside faces only) and owns it from then on; free it with tessMeshDelete.
using TessMeshFn = void (*)(SPTessMesh* mesh);

template <class F>
TessFunction tessFunction(F function) {
    return reinterpret_cast<TessFunction>(function);
}

/// A new tessellator (odd rule, no callbacks), or null when the pool gives none.
SPTessellator* tessNew();
/// Ends any polygon in progress (reporting it) and returns the object to its pool.
void tessDelete(SPTessellator* tess);

void tessBeginPolygon(SPTessellator* tess, void* polygonData);
void tessBeginContour(SPTessellator* tess);
/// Three coordinates (x, y, z); data is handed back to the vertex callbacks.
void tessVertex(SPTessellator* tess, const CPFixed coords[3], void* data);
void tessEndContour(SPTessellator* tess);
/// Tessellates and reports the output; the object is dormant afterwards.
void tessEndPolygon(SPTessellator* tess);
void tessOpenPolygon(SPTessellator* tess);
void tessNextContour(SPTessellator* tess, int type);
void tessClosePolygon(SPTessellator* tess);

/// Installs fn under the kind which; null restores the empty default. An unknown kind is reported.
void tessCallback(SPTessellator* tess, int which, TessFunction fn);
/// The winding rule is given either as the raw word (CPFixed(TESS_WINDING_NONZERO)) or as the integer part of the
/// value; a code that is neither is refused. Tolerance takes 0 to 1.0; boundary only any non-zero value.
void tessProperty(SPTessellator* tess, int which, CPFixed value);
void tessGetProperty(SPTessellator* tess, int which, CPFixed* value);
/// The polygon's normal for the next polygon; all zero lets the tessellator compute it.
void tessNormal(SPTessellator* tess, CPFixed x, CPFixed y, CPFixed z);

/// The text of an error code, or null.
const char* tessErrorString(int code);

/// Gives a mesh received by the mesh callback back to the pools.
void tessMeshDelete(SPTessMesh* mesh);

/// Frees the sorting arrays of the event queue (between polygons only); the named pools' release calls it.
void releaseQueueBuffers();
/// Resets every tessellator pool and frees the queue arrays; no polygon may be in progress.
void releaseTessellatorMemory();

}  // namespace device
