#pragma once

// The deferred text drawer: a queue of texts that have already passed the
// label collision test and are drawn together afterwards, either at a point
// (with an angle) or along a two-point segment. Prepare objects test a text
// against the view's collision registry and queue it. A graphic database
// makes one drawer for each drawing of its collections.

#include "base/containers/ref_count.h"
#include "base/coords/d_point.h"
#include "base/result.h"
#include "mapview/gdb/label_baseline.h"
#include "mapview/gdb/presentation_set.h"
#include "mapview/view/gp_types.h"
#include "platform/gfx/drawing_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace styling {
class CPDC;
}

namespace mapview {

using base::HRESULT;

class CPGP;
class CPGPOutReductionByDelete;
class CPGraphicObject;
class CPTextPrepare;
struct SPDrawContext;

/// A queued text.
class CPTextInfo {
public:
    enum Kind : std::int32_t { kPointText = 0, kSegmentText = 1 };

    virtual ~CPTextInfo() = default;
    virtual HRESULT draw(CPGP* view, styling::CPDC* dc) = 0;

    std::u16string text;
    /// Map position (map units).
    std::int32_t x = 0;
    std::int32_t y = 0;
    /// Whole degrees.
    std::int16_t angle = 0;
    std::int32_t kind = kPointText;
    /// Kept for the caller; drawing does not read it.
    std::int32_t tag = 0;
};

/// A queued text in a font, drawn at most once.
class CPBaseTextInfo : public CPTextInfo {
public:
    /// True the first time only.
    virtual bool takeOnce();

    bool drawn = false;
    std::int32_t fontId = 0;
    std::int32_t charset = 0;
};

/// A text at a screen point.
class CPPointAngleTextInfo : public CPBaseTextInfo {
public:
    HRESULT draw(CPGP* view, styling::CPDC* dc) override;

    base::SPDPoint anchor;
    platform::Color colour = 0;
    CPGPSize extent;
    CPGPSize box;
};

/// A text along two screen points.
class CPPointPointTextInfo : public CPBaseTextInfo {
public:
    HRESULT draw(CPGP* view, styling::CPDC* dc) override;

    CPGPPoint start;
    CPGPPoint end;
};

class CPTextDrawer {
public:
    /// Without a registry the drawer makes and owns one.
    CPTextDrawer(CPGP* view, styling::CPDC* dc, CPGPOutReductionByDelete* reduction);
    virtual ~CPTextDrawer();
    CPTextDrawer(const CPTextDrawer&) = delete;
    CPTextDrawer& operator=(const CPTextDrawer&) = delete;

    virtual HRESULT prepareText(CPTextPrepare* prepare);
    /// Prepares, then draws the queue; a non-zero answer of the preparation is passed on.
    virtual HRESULT drawText(CPTextPrepare* prepare);
    virtual void clear();

    /// Draws every queued text in order; the bitwise OR of their answers.
    HRESULT drawQueued();
    void addPointText(const char16_t* text, std::int32_t x, std::int32_t y, std::int16_t angle, std::int32_t tag,
                      std::int32_t fontId, std::int32_t charset, const base::SPDPoint& anchor, platform::Color colour,
                      const CPGPSize& extent, const CPGPSize& box);
    void addSegmentText(const char16_t* text, std::int32_t x, std::int32_t y, std::int16_t angle, std::int32_t tag,
                        std::int32_t fontId, std::int32_t charset, const CPGPPoint& start, const CPGPPoint& end);

    CPGP* getView() const { return m_pView; }
    styling::CPDC* getDC() const { return m_pDC; }
    CPGPOutReductionByDelete* getReduction() const { return m_pReduction; }
    std::size_t getQueuedCount() const { return m_queue.size(); }

private:
    CPGP* m_pView;
    styling::CPDC* m_pDC;
    bool m_bOwnsReduction = false;
    CPGPOutReductionByDelete* m_pReduction = nullptr;
    std::vector<std::unique_ptr<CPTextInfo>> m_queue;
};

/// Tests texts of one graphic object against the collision registry and queues them.
class CPTextPrepare : public base::CPRefCount {
public:
    CPTextPrepare(CPTextDrawer& drawer, CPGraphicObject& object, SPDrawContext& context);

    virtual HRESULT prepare() = 0;
    virtual void setState(std::int32_t value) { m_state = value; }
    std::int32_t getState() const { return m_state; }

    /// Queues a text at a map point when its box is free; kLabelRefused when it is not.
    HRESULT preparePointText(std::int32_t tag, std::int32_t fontId, std::int32_t charset, const base::CPPOINT& point,
                             platform::Color colour, bool registerText, const char16_t* text);
    /// Queues a text along the baseline (put in left-to-right order first) when it is free;
    /// E_FAIL when it is not.
    HRESULT prepareSegmentText(std::int32_t tag, std::int32_t fontId, std::int32_t charset, SPLabelBaseline& baseline,
                               bool registerText, const char16_t* text);

protected:
    std::int32_t m_state = 0;
    CPTextDrawer& m_drawer;
    CPGraphicObject& m_object;
    SPDrawContext& m_context;
    CPGPOutReductionByDelete* m_pReduction;
};

/// A prepare object of a line object: its id, feature code and presentations, taken at construction.
class CPLinearTextPrepare : public CPTextPrepare {
public:
    CPLinearTextPrepare(CPTextDrawer& drawer, CPGraphicObject& object, SPDrawContext& context);

protected:
    std::uint32_t m_objectId = 0;
    std::uint16_t m_featureCode = 0;
    CPPresentationSet m_presentations;
};

/// Whole degrees of a text angle: a fraction above one half rounds up, one half itself down.
std::int16_t roundTextAngle(double degrees);

}  // namespace mapview
