/*
 * Sits between a presentation and the real style set, so that a test can compare what was asked
 * for while the drawing still happens. Each override first appends an entry to a public list and
 * then passes the same arguments to the base class, whose result it returns. The base may call
 * other overrides of this class while it draws a symbol with a label, and those inner calls are
 * kept out of the list.
 */
#pragma once

// A style set that notes every drawing call (name, ids, geometry, text, position) before drawing it as the real
// one does.

#include "device/engine3d/scene_context.h"
#include "device/engine3d/style_set.h"

#include <string>
#include <vector>

namespace scenetest {

class RecordingStyleSet : public device::CPStyleSet3D {
public:
    // One entry serves all operations, so fields that an operation does not use keep their empty
    // or zero values. The ids stand in the order in which the call takes them, for example main,
    // casing and centre for a styled line.
    struct Call {
        std::string op;
        std::vector<int> ids;
        std::vector<base::CPPOINT> points;
        std::vector<std::int32_t> rings;
        std::u16string text;
        float x = 0, y = 0;
        int pass = 0;
        int elevation = 0;
        int width = 0;
    };

    using CPStyleSet3D::CPStyleSet3D;

    std::vector<std::string> ops() const {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.op);
        return out;
    }

    int drawLine(std::int32_t t, device::CPSceneContext3D& c, std::uint16_t style, const base::CPPOINT* p,
                 std::int32_t n) override {
        note("line", c, {style}, p, n);
        return CPStyleSet3D::drawLine(t, c, style, p, n);
    }
    int drawLineStyled(std::int32_t t, device::CPSceneContext3D& c, std::uint16_t main, std::uint16_t casing,
                       std::uint16_t centre, const base::CPPOINT* p, std::int32_t n) override {
        note("styled", c, {main, casing, centre}, p, n);
        return CPStyleSet3D::drawLineStyled(t, c, main, casing, centre, p, n);
    }
    int drawAreaOutline(std::int32_t t, device::CPSceneContext3D& c, std::uint16_t outline, const base::CPPOINT* p,
                        const std::int32_t* sizes, std::int32_t rings) override {
        noteRings("outline", c, {outline}, p, sizes, rings);
        return CPStyleSet3D::drawAreaOutline(t, c, outline, p, sizes, rings);
    }
    int drawArea(std::int32_t t, device::CPSceneContext3D& c, std::uint16_t outline, std::uint16_t fill,
                 const base::CPPOINT* p, const std::int32_t* sizes, std::int32_t rings) override {
        noteRings("area", c, {outline, fill}, p, sizes, rings);
        return CPStyleSet3D::drawArea(t, c, outline, fill, p, sizes, rings);
    }
    int drawPointLabel(std::int32_t t, device::CPSceneContext3D& c, std::uint16_t font, std::int32_t codePage, float x,
                       float y, const char16_t* text) override {
        Call& call = note("pointLabel", c, {font}, nullptr, 0);
        // A null text is noted as an empty one, since a string cannot be built from a null
        // pointer. The base still receives the null.
        call.text = text ? text : u"";
        call.x = x;
        call.y = y;
        return CPStyleSet3D::drawPointLabel(t, c, font, codePage, x, y, text);
    }
    int drawLineLabel(std::int32_t t, device::CPSceneContext3D& c, std::uint16_t font, std::int32_t codePage,
                      const base::CPPOINT* p, std::int32_t n, const char16_t* text) override {
        note("lineLabel", c, {font}, p, n).text = text ? text : u"";
        return CPStyleSet3D::drawLineLabel(t, c, font, codePage, p, n, text);
    }
    int drawSymbol(std::int32_t t, device::CPSceneContext3D& c, std::uint16_t symbol, float x, float y,
                   const char16_t* text) override {
        // While a symbol with a label is being drawn, the base reaches this override for the
        // symbol part. The outer call has already been noted, so this one is drawn without an
        // entry.
        if (!m_inSymbolLabel) {
            Call& call = note("symbol", c, {symbol}, nullptr, 0);
            call.x = x;
            call.y = y;
            call.text = text ? text : u"";
        }
        return CPStyleSet3D::drawSymbol(t, c, symbol, x, y, text);
    }
    int drawSymbolWithLabel(std::int32_t t, device::CPSceneContext3D& c, std::uint16_t symbol, float x, float y,
                            std::uint16_t font, std::int32_t codePage, const char16_t* text) override {
        // The reference points into the vector and must be used up before the base runs: a nested
        // label call adds an entry, which can move the storage.
        Call& call = note("symbolLabel", c, {symbol, font}, nullptr, 0);
        call.text = text ? text : u"";
        call.x = x;
        call.y = y;
        // The flag silences the nested symbol call, while a nested label call is noted and removed
        // again afterwards. If the base draws no label, the last entry is still the symbolLabel
        // one and stays.
        m_inSymbolLabel = true;
        const int result = CPStyleSet3D::drawSymbolWithLabel(t, c, symbol, x, y, font, codePage, text);
        m_inSymbolLabel = false;
        // The inner label call is the base's own step, not one of the presentation's.
        if (!calls.empty() && calls.back().op == "pointLabel") calls.pop_back();
        return result;
    }

    int drawOverlayLine(std::int32_t t, device::CPSceneContext3D& c, std::uint16_t style, const base::CPPOINT* p,
                        std::int32_t n, std::int32_t width) override {
        note("overlay", c, {style}, p, n).width = width;
        return CPStyleSet3D::drawOverlayLine(t, c, style, p, n, width);
    }

    std::vector<Call> calls;

private:
    // Returns the new entry so that the caller can add text, position or width. The reference
    // holds until the next entry is appended.
    Call& note(const char* op, const device::CPSceneContext3D& c, std::vector<int> ids, const base::CPPOINT* p,
               std::int32_t n) {
        Call& call = calls.emplace_back();
        call.op = op;
        call.ids = std::move(ids);
        // Symbols and point labels pass a null pointer and 0, which leaves the points empty.
        // Otherwise the points are copied, so the entry does not depend on the caller's buffer.
        if (p && n > 0) call.points.assign(p, p + n);
        call.pass = c.m_nPass;
        call.elevation = c.m_nElevation;
        return call;
    }
    void noteRings(const char* op, const device::CPSceneContext3D& c, std::vector<int> ids, const base::CPPOINT* p,
                   const std::int32_t* sizes, std::int32_t rings) {
        // The rings lie one after another in a single point array, so their sizes add up to the
        // number of points: sizes 4 and 3 give 7 points. The sizes are kept as well, so that the
        // rings can be told apart again.
        std::int32_t total = 0;
        for (std::int32_t r = 0; r < rings; ++r) total += sizes[r];
        note(op, c, std::move(ids), p, total).rings.assign(sizes, sizes + rings);
    }
    bool m_inSymbolLabel = false;
};

}  // namespace scenetest
