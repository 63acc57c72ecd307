/*
 * Runs the tessellator once over a set of contours and keeps what its callbacks report, so that
 * tests can examine the result afterwards. A TessRun travels through the tessellator as the
 * polygon data; each callback that records something casts it back and appends to it. Vertices are
 * handled by address throughout: input points and combined points live in the run, and the
 * primitives refer to them by pointer. A run is therefore to be moved, not copied, since the
 * pointers in a copy would still lead into the original.
 */
#pragma once

// A small harness around the tessellator for tests: feeds contours given in doubles, records every primitive,
// combine and error, and expands fans, strips and lists into triangles over the caller's points.

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "device/renderer/tessellator.h"

namespace tesstest {

struct Point {
    device::CPFixed coords[3];
    double x() const { return coords[0].word / 65536.0; }
    double y() const { return coords[1].word / 65536.0; }
};

using Contour = std::vector<std::array<double, 2>>;

struct Primitive {
    int type;
    std::vector<const Point*> vertices;
    std::vector<int> edgeFlags;  // flag in force before each vertex (triangle lists with edge flags only)
};

struct TessRun {
    std::vector<Primitive> primitives;
    std::vector<int> errors;
    // Both point stores are deques because appending to one leaves its existing elements where
    // they are; a vector could reallocate and leave the tessellator and the primitives with
    // dangling pointers.
    std::deque<Point> inputs;
    std::deque<Point> combined;
    int combineCalls = 0;
    std::vector<int64_t> weightSums;  // in words, one a combine
    // Stays -1 until the edge flag callback first reports, so vertices recorded without one can be
    // told from those flagged 0 or 1.
    int currentFlag = -1;

    // Primitives of other types, such as outlines, add no triangles.
    std::vector<std::array<const Point*, 3>> triangles() const {
        std::vector<std::array<const Point*, 3>> out;
        for (const Primitive& p : primitives) {
            const auto& v = p.vertices;
            if (p.type == device::TESS_TRIANGLES) {
                // Written as i + 2 < size rather than i < size - 2, which would wrap round for
                // fewer than two vertices.
                for (size_t i = 0; i + 2 < v.size(); i += 3) out.push_back({v[i], v[i + 1], v[i + 2]});
            } else if (p.type == device::TESS_TRIANGLE_FAN) {
                for (size_t i = 1; i + 1 < v.size(); ++i) out.push_back({v[0], v[i], v[i + 1]});
            } else if (p.type == device::TESS_TRIANGLE_STRIP) {
                for (size_t i = 0; i + 2 < v.size(); ++i) {
                    if (i % 2 == 0) {
                        out.push_back({v[i], v[i + 1], v[i + 2]});
                    } else {
                        // Every second triangle of a strip runs the other way, so its first two
                        // vertices are swapped to keep one orientation: a, b, c, d give (a, b, c)
                        // and (c, b, d).
                        out.push_back({v[i + 1], v[i], v[i + 2]});
                    }
                }
            }
        }
        return out;
    }
    int count(int code) const {
        int n = 0;
        for (int e : errors) n += e == code;
        return n;
    }
    // Compares addresses, not coordinates, so an equal point stored elsewhere is not known.
    bool knows(const Point* p) const {
        for (const Point& q : inputs)
            if (&q == p) return true;
        for (const Point& q : combined)
            if (&q == p) return true;
        return false;
    }
};

struct Options {
    int windingRule = device::TESS_WINDING_ODD;
    bool combine = true;
    bool edgeFlag = false;
    bool boundaryOnly = false;
    bool normal = false;
    double normalZ = 1.0;
};

inline TessRun* current(void* polygonData) { return static_cast<TessRun*>(polygonData); }

inline void onBegin(int type, void* d) { current(d)->primitives.push_back({type, {}, {}}); }
// Relies on onBegin having run first, as back() needs a primitive to append to.
inline void onVertex(void* v, void* d) {
    TessRun* run = current(d);
    run->primitives.back().vertices.push_back(static_cast<const Point*>(v));
    run->primitives.back().edgeFlags.push_back(run->currentFlag);
}
inline void onEnd(void*) {}
inline void onError(int code, void* d) {
    if (d != nullptr) current(d)->errors.push_back(code);
}
inline void onEdgeFlag(int flag, void* d) { current(d)->currentFlag = flag; }
inline void onCombine(const device::CPFixed coords[3], void* [4], const device::CPFixed weights[4], void** out,
                      void* d) {
    TessRun* run = current(d);
    ++run->combineCalls;
    // The first weight is widened to 64 bits so that the whole sum is taken there and cannot
    // overflow.
    run->weightSums.push_back(int64_t{weights[0].word} + weights[1].word + weights[2].word + weights[3].word);
    run->combined.push_back(Point{{coords[0], coords[1], coords[2]}});
    *out = &run->combined.back();
}

// Rounds to the nearest word, so 0.1 becomes 6554; the value must lie within the 16.16 range,
// below 32768 in size.
inline device::CPFixed fx(double v) { return device::CPFixed(static_cast<int32_t>(std::llround(v * 65536.0))); }

/// Tessellates the contours with a fresh tessellator and gives what came out.
inline TessRun tessellate(const std::vector<Contour>& contours, const Options& options = {}) {
    using namespace device;
    TessRun run;
    SPTessellator* tess = tessNew();
    if (tess == nullptr) {
        run.errors.push_back(TESS_ERROR_OUT_OF_MEMORY);
        return run;
    }
    tessCallback(tess, TESS_BEGIN_DATA, tessFunction(&onBegin));
    tessCallback(tess, TESS_VERTEX_DATA, tessFunction(&onVertex));
    tessCallback(tess, TESS_END_DATA, tessFunction(&onEnd));
    tessCallback(tess, TESS_ERROR_DATA, tessFunction(&onError));
    if (options.combine) tessCallback(tess, TESS_COMBINE_DATA, tessFunction(&onCombine));
    if (options.edgeFlag) tessCallback(tess, TESS_EDGE_FLAG_DATA, tessFunction(&onEdgeFlag));
    // The rule's number goes in as the raw word, not scaled to 16.16 as fx would do.
    tessProperty(tess, TESS_WINDING_RULE, CPFixed(options.windingRule));
    if (options.boundaryOnly) tessProperty(tess, TESS_BOUNDARY_ONLY, FIXED_ONE);
    if (options.normal) tessNormal(tess, FIXED_ZERO, FIXED_ZERO, fx(options.normalZ));
    tessBeginPolygon(tess, &run);
    for (size_t c = 0; c < contours.size(); ++c) {
        if (c == 0) {
            tessBeginContour(tess);
        } else {
            tessNextContour(tess, TESS_UNKNOWN);
        }
        for (const auto& p : contours[c]) {
            // The point is stored before the call because its address serves as the vertex data
            // that onVertex later gets back.
            run.inputs.push_back(Point{{fx(p[0]), fx(p[1]), FIXED_ZERO}});
            tessVertex(tess, run.inputs.back().coords, &run.inputs.back());
        }
    }
    tessEndContour(tess);
    tessEndPolygon(tess);
    tessDelete(tess);
    return run;
}

// Positive for counter-clockwise triangles: (0, 0), (2, 0), (0, 2) gives 2.
inline double signedArea(const std::array<const Point*, 3>& t) {
    return 0.5 *
           ((t[1]->x() - t[0]->x()) * (t[2]->y() - t[0]->y()) - (t[2]->x() - t[0]->x()) * (t[1]->y() - t[0]->y()));
}

}  // namespace tesstest
