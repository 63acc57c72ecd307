#pragma once

// The working state of one scene build, shared by the engine, the presentations and the style set: the view
// rectangles, the current drawing pass, the generalisation thresholds of the scale, reusable scratch arrays, the
// registry of names already labelled in this build and the identity of the object being built.

#include "base/coords/d_point.h"
#include "data/object.h"
#include "data/object_id.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace device {

class CPGLRenderContext;
class CPPresentationResolverBase3D;

/// A map rectangle in single precision, stored bottom, top, left, right (top the larger y).
struct SPSceneRect {
    float bottom = 0.0f;
    float top = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    friend bool operator==(const SPSceneRect&, const SPSceneRect&) = default;
};

/// How strongly the scene is generalised, from "\generalization.ini" in the program folder.
class CPGeneralizationSettings {
public:
    static constexpr int kMaxSpecial = 50;

    /// Reads the settings file once per process; a missing file, section or value keeps the defaults.
    void load();
    /// The settings file: "\generalization.ini" in the program folder.
    static std::u16string filePath();
    /// Reads one settings file now (the step behind `load`).
    void readFile(const char16_t* path);
    /// Whether the feature code is listed for the finer simplification.
    bool isSpecial(std::uint16_t code) const;

    std::int32_t m_nMainRatio = 4;
    std::int32_t m_nSpecialRatio = 1;
    std::int32_t m_nSpecialCount = 0;
    std::int32_t m_aSpecialList[kMaxSpecial] = {};
};

class CPSceneContext3D {
public:
    static constexpr int kPointArrays = 5;
    static constexpr int kIntegerArrays = 5;
    static constexpr std::size_t kLabelBuckets = 9973;

    /// Reads the generalisation settings (once per process).
    CPSceneContext3D();
    ~CPSceneContext3D();
    CPSceneContext3D(const CPSceneContext3D&) = delete;
    CPSceneContext3D& operator=(const CPSceneContext3D&) = delete;

    /// Prepares a build: stores its inputs, clears the pass, elevation and class, computes the thresholds of the
    /// scale and empties the label registry. `fScaleFactor` is the scale × 0.001.
    void beginFrame(CPPresentationResolverBase3D* resolver, std::int32_t scale, std::int32_t viewMeasure,
                    float fScaleFactor, CPGLRenderContext* renderContext);

    /// A scratch block of at least n points (index 0 to 4) or integers (index 0 to 4). The contents are not kept
    /// when it grows; null (with the capacity recorded) when no memory could be had.
    base::CPPOINT* reservePoints(int index, std::uint32_t n);
    std::int32_t* reserveIntegers(int index, std::uint32_t n);

    /// The label registry: whether a name or route number was labelled in this build, and marking it.
    bool isLabelled(data::IDObject_t id) const { return m_mapLabels.count(id) != 0; }
    void markLabelled(data::IDObject_t id, data::CPObject* carrier) { m_mapLabels[id] = carrier; }
    std::size_t labelCount() const { return m_mapLabels.size(); }

    struct SPScratch {
        void* block = nullptr;
        std::uint32_t capacity = 0;
    };

    SPScratch m_aScratch[kPointArrays + kIntegerArrays];
    CPGLRenderContext* m_pRenderContext = nullptr;
    std::int32_t m_bExtrudeAreas = 1;
    std::int32_t m_nPass = 0;
    std::int32_t m_nElevation = 0;
    SPSceneRect m_rcView;
    SPSceneRect m_rcClip;
    SPSceneRect m_rcLabel;
    std::unordered_map<data::IDObject_t, data::CPObject*> m_mapLabels;
    CPPresentationResolverBase3D* m_pResolver = nullptr;
    std::int32_t m_nScale = 0;
    std::int32_t m_nViewMeasure = 0;
    std::int32_t m_nClassId = 0;
    data::IDObject_t m_idObject = 0;
    float m_fLoadExtent = 0.0f;
    float m_fTolerance = 0.0f;
    float m_fTolerance2 = 0.0f;
    float m_fAreaTolerance = 0.0f;
    float m_fAreaTolerance4 = 0.0f;
    float m_fMinExtent = 0.0f;
    float m_fMinLabelExtent = 0.0f;
    float m_fMinAreaExtent = 0.0f;
    CPGeneralizationSettings m_settings;

private:
    void* reserve(int slot, std::uint32_t n, std::size_t elementSize);
    void computeThresholds(std::int32_t scale, float fScaleFactor);
};

}  // namespace device
