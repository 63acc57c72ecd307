/*
 * Puts together the objects a scene build needs and keeps the results where a test can read them.
 * The constructor makes the style library and swaps in the recording builders; SetUp then joins
 * scene list, render context and scene context and sets the view, pass and object id. Tests add
 * styles by id, run a build, and look at the outcome through line and label.
 */
#pragma once

// A scene build without a screen: a graphics library with hand-made styles, the renderer's render context with
// its real line and area builders, text and symbol builders that keep what they are asked for, a scene list and
// a scene context over a 10 000 unit view.

#include "device/engine3d/scene_context.h"
#include "device/engine3d/style_set.h"
#include "device/renderer/area_builder.h"
#include "device/renderer/line_builder.h"
#include "device/renderer/render_context_impl.h"
#include "styling/gl.h"
#include "styling/gl_color.h"
#include "styling/gl_domain.h"
#include "styling/gl_font.h"
#include "styling/gl_label.h"
#include "styling/gl_line_style.h"
#include "styling/gl_symbol.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

namespace scenetest {

/// Builds texts (kind 3) or symbols (kind 4) as plain records of the request and style they were built from.
class KeepingBuilder : public device::CPGLBuilder {
public:
    struct Built : device::CPGLSceneObject {
        std::int32_t kind = 0;
        device::SPGLDrawRequest request;
        device::SPGLStyle style;
        std::u16string text;
        std::int32_t getKind() const override { return kind; }
        std::int32_t draw(device::SPGLDrawContext&) override { return 0; }
    };

    explicit KeepingBuilder(std::int32_t kind) : m_kind(kind) {}
    device::CPGLSceneObject* build(device::SPGLDrawRequest& request, device::SPGLStyle& style,
                                   std::int32_t& more) override {
        Built& b = built.emplace_back();
        b.kind = m_kind;
        b.request = request;
        b.style = style;
        // The copied request still points at the caller's string, which may be gone when a test
        // looks; the characters are copied as well.
        if (request.m_pText) b.text = request.m_pText;
        more = 0;
        return &b;
    }
    base::HRESULT prepareStyle(device::SPGLStyle&, std::int32_t) override { return 0; }
    /// Ten pixels a character, twelve high.
    int measure(device::SPGLDrawRequest& request, device::SPGLStyle&, std::int32_t& width,
                std::int32_t& height) override {
        // A null text is measured as an empty one, 0 by 12; a name of five characters is 50 by 12.
        const std::u16string text = request.m_pText ? request.m_pText : u"";
        width = 10 * static_cast<std::int32_t>(text.size());
        height = 12;
        return 1;
    }

    // A deque keeps its elements in place as it grows at the end, so the pointers that build has
    // returned stay valid; a vector would move them.
    std::deque<Built> built;

private:
    std::int32_t m_kind;
};

class SceneTest : public ::testing::Test {
protected:
    static constexpr std::uint16_t kColour = 10;

    SceneTest() {
        transform_.unitMetres = 1000;
        styling::buildColourTable();
        styling::registerGLClasses();
        gl_ = std::make_unique<styling::CPGL>();
        base::ignoreResult(gl_->init(), "setup: the checks that follow see what it did");
        domain_ = new styling::CPGLDomain(gl_.get(), 2, u"styles");
        base::ignoreResult(gl_->addDomain(domain_), "setup: the checks that follow see what it did");
        styles_ = std::make_unique<device::CPStyleSet3D>(gl_.get());
        fonts_ = new KeepingBuilder(3);
        icons_ = new KeepingBuilder(4);
        // The recording builders stand in for the render context's own font and icon sets.
        delete render_.m_pFontSet;
        delete render_.m_pIconSet;
        // fonts_ and icons_ point at the same builders, so tests can read what was built; the
        // fixture does not delete them itself.
        render_.m_pFontSet = fonts_;
        render_.m_pIconSet = icons_;
    }

    void SetUp() override {
        // Done here and not in the constructor because ASSERT_EQ needs a function that returns
        // void.
        ASSERT_EQ(list_.setupArena(1 << 20), 1);
        render_.setSceneList(&list_);
        context_.m_pRenderContext = &render_;
        setView(0, 0, 10000, 10000);
        context_.m_nPass = 20;
        context_.m_idObject = 77;
    }

    /// View, clip and label rectangles all the same.
    void setView(float left, float bottom, float right, float top) {
        // The initialiser runs bottom, top, left, right, unlike the parameters.
        context_.m_rcView = {bottom, top, left, right};
        context_.m_rcClip = context_.m_rcView;
        context_.m_rcLabel = context_.m_rcView;
    }

    styling::CPGLLSStroke* addLine(std::int32_t id, std::int32_t width, std::uint16_t colour = kColour) {
        auto* s = new styling::CPGLLSStroke(gl_.get(), id, u"line", u"", colour);
        s->setWidth(width);
        base::ignoreResult(domain_->cache().addObject(s), "setup: the checks that follow see what it did");
        return s;
    }
    styling::CPGLFont* addFont(std::int32_t id, bool upper = false) {
        auto* f = new styling::CPGLFont(gl_.get(), id, u"font", u"", kColour);
        f->setUppercase(upper);
        base::ignoreResult(domain_->cache().addObject(f), "setup: the checks that follow see what it did");
        return f;
    }
    styling::CPGLSymbol* addSymbol(std::int32_t id) {
        auto* s = new styling::CPGLSymbol(gl_.get(), id, u"symbol", u"", kColour);
        base::ignoreResult(domain_->cache().addObject(s), "setup: the checks that follow see what it did");
        return s;
    }

    // The cast is unchecked, so entry i has to be a line object.
    const device::CPGLLineObject* line(std::uint32_t i) {
        return static_cast<const device::CPGLLineObject*>(list_.m_world[i]);
    }
    // Works for texts and symbols alike, since both sets are a KeepingBuilder here.
    const KeepingBuilder::Built& label(std::uint32_t i) {
        return *static_cast<const KeepingBuilder::Built*>(list_.m_labels[i]);
    }

    // Members are destroyed in reverse order of declaration, so styles_ and render_ go before the
    // gl_ and transform_ whose addresses they were given.
    std::unique_ptr<styling::CPGL> gl_;
    styling::CPGLDomain* domain_ = nullptr;
    device::SPGLTileTransform transform_;
    device::CPGLRenderContextImpl render_{&transform_};
    device::CPGLSceneListImpl list_;
    KeepingBuilder* fonts_ = nullptr;
    KeepingBuilder* icons_ = nullptr;
    device::CPSceneContext3D context_;
    std::unique_ptr<device::CPStyleSet3D> styles_;
};

}  // namespace scenetest
