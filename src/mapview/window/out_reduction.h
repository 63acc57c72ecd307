#pragma once

// The label collision registry of one view: the pixel boxes of the symbols
// and texts placed in the current drawing and the pixel polylines (with a
// width) of texts that follow lines. A new item is placed only when it meets
// nothing it competes with; a refused item is simply not drawn. The registry
// is emptied whenever the map layer is drawn anew and when the view is resized.

#include "mapview/view/gp_types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace styling {
class CPDC;
class CPGL;
}  // namespace styling

namespace mapview {

/// Label categories: what kind of item a label is. Settlement names compete only with settlement names and
/// uncategorised items; points of interest ignore road names.
inline constexpr std::int32_t kLabelNone = 0;
inline constexpr std::int32_t kLabelRoadName = 1;
inline constexpr std::int32_t kLabelRoadShield = 2;
inline constexpr std::int32_t kLabelSettlement = 3;
inline constexpr std::int32_t kLabelPOI = 4;
inline constexpr std::int32_t kLabelDrawingName = 5;

class CPGPOutReduction {
public:
    struct SPTextEntry {
        CPGPPoint point;
        CPGPSize size;
        CPGPRect rect;
        std::u16string text;
        std::int32_t category = 0;
    };
    struct SPLineEntry {
        std::vector<CPGPPoint> points;
        std::int32_t width = 0;
        std::u16string text;
        std::int32_t category = 0;
    };

    CPGPOutReduction();
    virtual ~CPGPOutReduction();
    CPGPOutReduction(const CPGPOutReduction&) = delete;
    CPGPOutReduction& operator=(const CPGPOutReduction&) = delete;

    virtual void clear();
    /// Places the box of `size` with its `anchor` corner (1 to 9) on the point and registers it; true.
    virtual bool addText(std::int32_t category, const CPGPPoint& point, const CPGPSize& size, std::int32_t anchor,
                         const char16_t* text);
    virtual bool addRect(std::int32_t category, const CPGPRect& rect, const char16_t* text);
    /// Registers a placed text as the line through the middle of its box, as wide as the text is high.
    virtual bool addTextAsLine(std::int32_t category, const CPGPPoint& point, const CPGPSize& size, std::int32_t anchor,
                               const char16_t* text);
    /// Ignores an empty point list; true.
    virtual bool addLine(std::int32_t category, const CPGPPoint* points, std::int32_t count, std::int32_t width,
                         const char16_t* text);
    virtual bool lineHitsTexts(std::int32_t category, const CPGPPoint* points, std::int32_t count,
                               std::int32_t width) const;
    virtual bool rectHitsTexts(std::int32_t category, const CPGPRect& rect) const;
    virtual bool lineHitsLines(std::int32_t category, const CPGPPoint* points, std::int32_t count,
                               std::int32_t width) const;
    virtual bool rectHitsLines(std::int32_t category, const CPGPRect& rect) const;
    /// The box of `size` whose `anchor` corner or edge middle lies on the point; false (out untouched) for an
    /// anchor outside 1 to 9.
    virtual bool placeRect(const CPGPPoint& point, const CPGPSize& size, std::int32_t anchor, CPGPRect& out) const;
    /// The union of the segments' boxes, each widened by width / 2 on every side.
    virtual bool segmentBox(const CPGPPoint* points, std::int32_t count, std::int32_t width, CPGPRect& out) const;
    /// Further tests of derived registries; false here.
    virtual bool extraRectTest(const CPGPRect& rect, std::int32_t category, const char16_t* text) const;
    virtual bool extraLineTest(const CPGPPoint* points, std::int32_t count, std::int32_t width, std::int32_t category,
                               const char16_t* text) const;
    /// True when an item of the new category does not compete with a stored one.
    virtual bool isExempt(std::int32_t newCategory, std::int32_t storedCategory) const;
    virtual int reset();
    /// Stores the view size and empties the registry.
    virtual int setViewSize(std::int32_t width, std::int32_t height);
    virtual bool canPlaceRect(std::int32_t category, styling::CPDC* dc, const CPGPPoint& point, const CPGPSize& size,
                              std::int32_t anchor, const char16_t* text) = 0;
    virtual bool canPlaceLine(std::int32_t category, styling::CPDC* dc, const CPGPPoint* points, std::int32_t count,
                              std::int32_t width, const char16_t* text) = 0;

    std::int32_t getViewWidth() const { return m_viewWidth; }
    std::int32_t getViewHeight() const { return m_viewHeight; }
    const std::vector<SPTextEntry>& getTexts() const { return m_texts; }
    const std::vector<SPLineEntry>& getLines() const { return m_lines; }

protected:
    std::int32_t m_viewWidth = 0;
    std::int32_t m_viewHeight = 0;
    styling::CPGL* m_pGL = nullptr;
    std::vector<SPTextEntry> m_texts;
    std::vector<SPLineEntry> m_lines;
};

/// The registry that drops a colliding item.
class CPGPOutReductionByDelete : public CPGPOutReduction {
public:
    bool canPlaceRect(std::int32_t category, styling::CPDC* dc, const CPGPPoint& point, const CPGPSize& size,
                      std::int32_t anchor, const char16_t* text) override;
    bool canPlaceLine(std::int32_t category, styling::CPDC* dc, const CPGPPoint* points, std::int32_t count,
                      std::int32_t width, const char16_t* text) override;
};

}  // namespace mapview
