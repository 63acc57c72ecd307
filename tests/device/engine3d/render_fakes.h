/*
 * Replaces the view, scene list, render context, renderer and GL context with subclasses that draw
 * nothing and append short texts to one shared journal, so a test can check which calls came and
 * in what order. Values that matter more than their order, such as the position symbol's point or
 * the night colour, are kept in public fields instead. Other public fields are set by the test and
 * steer what the fakes answer. Nothing here empties the journal, so its entries carry over until a
 * test clears them.
 */
#pragma once

// Stand-ins for the renderer's parts that record what the frame cycle and the map window ask of them.

#include "device/renderer/gl_context.h"
#include "device/renderer/gl_render_context.h"
#include "device/renderer/gl_renderer.h"
#include "device/renderer/gl_scene_list.h"
#include "device/renderer/view3d.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace scenetest {

using namespace device;

// What the fakes saw, in order.
struct Journal {
    std::vector<std::string> events;
    void note(std::string e) { events.push_back(std::move(e)); }
    // Compares whole texts, so "draw" does not find an entry "draw rebuilt".
    bool saw(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};
inline Journal journal;

/// A view that shows a fixed rectangle around its centre, as wide as the scale / 10 map units.
class FakeView : public CPView3D {
public:
    std::unique_ptr<CPView3D> clone() const override { return std::make_unique<FakeView>(*this); }
    void update(int full) override {
        // A clone copies the owner pointer but has another address, so updates of clones stay out
        // of the journal. With no owner set, nothing is noted.
        if (this == owner) journal.note(full ? "update full" : "update");
    }
    SPGLMapRect visibleMapRect() const override {
        // Half the width: a scale of 20000 gives 1000, so the rectangle is 2000 wide and, with
        // half of that up and down, 1000 high.
        const std::int32_t half = m_nScale / 20;
        return {cx - half, cy - half / 2, cx + half, cy + half / 2};
    }
    std::int32_t scaleStepAtLeast() const override { return 10000; }
    void setWorldMatrices() override {}
    void setTargetMapPoint(float x, float y, std::int32_t scale) override {
        tx = x;
        ty = y;
        // Scale 0 moves the target and keeps both scales. The visible rectangle does not follow
        // the target, as it depends on cx and cy.
        if (scale != 0) {
            m_nPreviousScale = m_nScale;
            m_nScale = std::min(scale, kLargestScale);
        }
    }
    void targetMapPoint(float* x, float* y) const override {
        *x = tx * 1000.0f;
        *y = ty * 1000.0f;
    }
    // Inverse of the rectangle's width: an extent of 2000 needs the scale 20000.
    std::int32_t scaleForExtent(double extent) const override { return static_cast<std::int32_t>(extent * 10.0); }
    // A flat view one scene unit a map unit: normalised = scene / 1000, the horizon at the top.
    device::CPFixedVector2 projectWorld(const device::CPFixedVector3& p) const override {
        return {device::CPFixed(p.x.word / 1000), device::CPFixed(p.y.word / 1000)};
    }
    // Undoes projectWorld for points on the ground; the height was dropped there and comes back as
    // 0.
    device::CPFixedVector3 groundPoint(const device::CPFixedVector2& n) const override {
        return {device::CPFixed(n.x.word * 1000), device::CPFixed(n.y.word * 1000), device::CPFixed(0)};
    }

    float tx = 0, ty = 0;

    std::int32_t cx = 100000, cy = 100000;
    const FakeView* owner = nullptr;
};

class FakeList : public CPGLSceneList {
public:
    void empty() override { journal.note("empty list"); }
};

class FakeRenderContext : public CPGLRenderContext {
public:
    void setResourceFolder(const char16_t*) override { journal.note("resources"); }
    void clearStyles() override { journal.note("clear styles"); }
    void setSceneList(CPGLSceneList*) override { journal.note("scene list"); }
    int loadIcons() override {
        journal.note("icons");
        return 1;
    }
};

class FakeRenderer : public CPGLRenderer {
public:
    int load(CPGLRenderContext*) override {
        journal.note("load");
        return 1;
    }
    void setNightColours(std::int32_t n, std::uint32_t colour) override {
        night = n;
        base = colour;
    }
    CPGLSceneList* sceneList() override { return &list; }
    void drawFrame(CPView3D&, CPCamera3D*, std::int32_t rebuilt) override {
        journal.note(rebuilt ? "draw rebuilt" : "draw");
    }
    // Writes the point even when it reports no change.
    bool positionSymbolChanged(double* x, double* y) override {
        *x = px;
        *y = py;
        return changed;
    }
    void setPositionHeading(std::int32_t h) override { heading = h; }
    void setPositionPoint(float x, float y) override {
        symbolX = x;
        symbolY = y;
    }
    void setPositionFix(std::int32_t f) override { fix = f; }
    void releaseResources() override { journal.note("release resources"); }

    std::int32_t heading = 0, fix = -1;
    float symbolX = 0, symbolY = 0;

    FakeList list;
    // Stays -1 until the night colours are set, which tells "never called" from a real 0.
    std::int32_t night = -1;
    std::uint32_t base = 0;
    bool changed = false;
    double px = 0, py = 0;
};

class FakeGL : public CPGLContext {
public:
    FakeGL() { setCurrent(this); }
    // Clears the current context whichever it is, so two of these must not overlap in time.
    ~FakeGL() override { setCurrent(nullptr); }
    bool makeCurrent() override {
        journal.note("current");
        return true;
    }
    void releaseCurrent() override { journal.note("released"); }
    void setMultisample(bool on) override { journal.note(on ? "msaa on" : "msaa off"); }
    bool init(std::uintptr_t, std::int32_t s) override {
        samples = s;
        // Noted before the result is returned, so a failing init appears in the journal too.
        journal.note("gl init");
        return initWorks;
    }
    void release() override { journal.note("gl release"); }

    bool initWorks = true;
    std::int32_t samples = -1;
};

}  // namespace scenetest
