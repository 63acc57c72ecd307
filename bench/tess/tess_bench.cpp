// Figures of the tessellator and of the fixed-point matrices.

#include <cmath>
#include <vector>

#include "device/renderer/fixed_matrix.h"
#include "device/renderer/tessellator.h"
#include "support/figures.h"

namespace {

using device::CPFixed;

CPFixed fx(double v) { return CPFixed(static_cast<int32_t>(std::lround(v * 65536.0))); }

struct Polygon {
    std::vector<std::vector<device::CPFixedVector3>> rings;
    size_t vertices = 0;
};

// A wavy outer ring and holes of ten vertices on a grid inside it; a hundredth of the vertices form holes.
Polygon polygonWithHoles(size_t total) {
    Polygon p;
    const size_t holes = total / 100;
    const size_t outer = total - holes * 10;
    const double radius = 3000;
    std::vector<device::CPFixedVector3> ring;
    for (size_t i = 0; i < outer; ++i) {
        const double a = 2 * M_PI * static_cast<double>(i) / static_cast<double>(outer);
        const double r = radius + 200 * std::sin(37 * a);
        ring.push_back({fx(r * std::cos(a)), fx(r * std::sin(a)), device::FIXED_ZERO});
    }
    p.rings.push_back(ring);
    const size_t side = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(holes))));
    const double span = 3600.0, cell = span / static_cast<double>(side);
    for (size_t h = 0; h < holes; ++h) {
        const double cx = -span / 2 + cell * (static_cast<double>(h % side) + 0.5);
        const double cy = -span / 2 + cell * (static_cast<double>(h / side) + 0.5);
        std::vector<device::CPFixedVector3> hole;
        for (int i = 0; i < 10; ++i) {
            const double a = -2 * M_PI * i / 10;  // clockwise
            hole.push_back({fx(cx + 0.3 * cell * std::cos(a)), fx(cy + 0.3 * cell * std::sin(a)), device::FIXED_ZERO});
        }
        p.rings.push_back(hole);
    }
    for (const auto& r : p.rings) p.vertices += r.size();
    return p;
}

long g_emitted = 0;
void countVertex(void*, void*) { ++g_emitted; }
void combine(const CPFixed*, void* data[4], const CPFixed*, void** out, void*) { *out = data[0]; }

void tessellate(Polygon& polygon) {
    using namespace device;
    SPTessellator* tess = tessNew();
    tessCallback(tess, TESS_VERTEX_DATA, tessFunction(&countVertex));
    tessCallback(tess, TESS_COMBINE_DATA, tessFunction(&combine));
    tessBeginPolygon(tess, nullptr);
    for (size_t r = 0; r < polygon.rings.size(); ++r) {
        if (r == 0) {
            tessBeginContour(tess);
        } else {
            tessNextContour(tess, TESS_UNKNOWN);
        }
        for (auto& v : polygon.rings[r]) tessVertex(tess, &v.x, &v);
    }
    tessEndContour(tess);
    tessEndPolygon(tess);
    tessDelete(tess);
}

}  // namespace

// Time per vertex of a polygon of 100,000 vertices over that of one of 1,000. The two are timed in alternation,
// one large polygon against a hundred small ones, each keeping its best round: timed one after the other, a
// machine busy for part of the run decided the ratio more than the tessellator did. Both are tessellated once
// first, so that the rounds find the pools grown and their pages touched.
WENDAR_FIGURE(tess_polygon, "tess.us_per_vertex", "tess.growth") {
    constexpr int kRounds = 15;
    constexpr int kSmallPerRound = 100;
    Polygon large = polygonWithHoles(100000);
    Polygon small = polygonWithHoles(1000);
    tessellate(large);
    tessellate(small);
    const auto oneLarge = [&] { tessellate(large); };
    const auto hundredSmall = [&] {
        for (int i = 0; i < kSmallPerRound; ++i) tessellate(small);
    };
    const auto [largeSeconds, smallSeconds] = bench::alternatingSeconds(oneLarge, hundredSmall, kRounds);
    const double largePerVertex = largeSeconds / static_cast<double>(large.vertices);
    const double smallPerVertex = smallSeconds / kSmallPerRound / static_cast<double>(small.vertices);
    bench::report("tess.us_per_vertex", largePerVertex * 1e6);
    bench::report("tess.growth", largePerVertex / smallPerVertex);
    bench::keep(g_emitted);
}

namespace {

struct FloatMatrix {
    float m[16];  // column-major, like the fixed one
};

struct FloatVector {
    float x, y, z, w;
};

FloatVector transform(const FloatMatrix& a, const FloatVector& v) {
    const float* m = a.m;
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

}  // namespace

WENDAR_FIGURE(fixed_matrix) {
    constexpr int kProducts = 1000000;
    constexpr int kInputs = 1024;
    device::CPFixedMatrix4 fixedMatrix;
    fixedMatrix.rotation({fx(0.3), fx(0.5), fx(0.8)}, fx(0.7));
    fixedMatrix *= [] {
        device::CPFixedMatrix4 t;
        t.translation(fx(3), fx(-2), fx(5));
        return t;
    }();
    FloatMatrix floatMatrix;
    for (int k = 0; k < 16; ++k) floatMatrix.m[k] = device::fixedToFloat(fixedMatrix.word(k));
    std::vector<device::CPFixedVector4> fixedInputs;
    std::vector<FloatVector> floatInputs;
    for (int i = 0; i < kInputs; ++i) {
        const double a = i * 0.37;
        fixedInputs.push_back({fx(10 * std::sin(a)), fx(10 * std::cos(a)), fx(a / 100), device::FIXED_ONE});
        floatInputs.push_back({static_cast<float>(10 * std::sin(a)), static_cast<float>(10 * std::cos(a)),
                               static_cast<float>(a / 100), 1.0f});
    }
    // Both loops do the same: full products of one matrix held in a local copy, 16-byte vectors in and out of
    // arrays of the same size, and a checksum over every component afterwards. Neither loop can skip a row.
    std::vector<device::CPFixedVector4> fixedOutputs(kInputs);
    std::vector<FloatVector> floatOutputs(kInputs);
    const double fixedSeconds = bench::seconds(
        [&] {
            const device::CPFixedMatrix4 m = fixedMatrix;
            for (int i = 0; i < kProducts; ++i) {
                const size_t k = static_cast<size_t>(i & (kInputs - 1));
                fixedOutputs[k] = m.transform(fixedInputs[k]);
            }
            int32_t sum = 0;
            for (const auto& r : fixedOutputs) sum += r.x.word ^ r.y.word ^ r.z.word ^ r.w.word;
            bench::keep(sum);
        },
        7);
    const double floatSeconds = bench::seconds(
        [&] {
            const FloatMatrix m = floatMatrix;
            for (int i = 0; i < kProducts; ++i) {
                const size_t k = static_cast<size_t>(i & (kInputs - 1));
                floatOutputs[k] = transform(m, floatInputs[k]);
            }
            float sum = 0;
            for (const auto& r : floatOutputs) sum += r.x + r.y + r.z + r.w;
            bench::keep(sum);
        },
        7);
    bench::report("fixed.matrix_vs_float", fixedSeconds / floatSeconds);
}
