#pragma once

// The concrete graphic database and the document of every map window on the
// PC: the table of which graphic class wraps which kernel class, the sample
// and graphic objects made from it, the profile of its class, the reactions
// to the data-set manager's notifications and to profile changes, the
// selection with its Escape action, the hit tests and rectangle searches of
// the map commands, the tooltip text and a step-by-step drawing of a layer.

#include "mapview/gdb/action_with_escape.h"
#include "mapview/gdb/graphic_database.h"
#include "mapview/gdb/graphic_object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mapview {

/// A step-by-step drawing of one layer into an off-screen surface with a progress bar.
struct SPStepJob;

/// The document kind of the generic database, by which the manager finds the database that draws the route.
inline constexpr std::int32_t kGenericDocumentKind = 1;

class CPGenericGraphicDatabase : public CPGraphicDatabase, public CPActionWithEscape {
public:
    class CPGenericGraphicDatabaseClass : public CPGDBClass {
    public:
        int getClassId() const override { return kClassGenericGraphicDatabase; }
        HRESULT createInstance(CPGraphicDatabase** out) const override;
        bool isKindOf(const CPGDBClass* other) const override {
            return other == this || other == &CPGDBClass::instance();
        }
        static CPGenericGraphicDatabaseClass& instance();
    };

    CPGenericGraphicDatabase();
    ~CPGenericGraphicDatabase() override;

    // ---- the base's operations
    const CPGDBClass* getStaticClass() const override { return &CPGenericGraphicDatabaseClass::instance(); }
    HRESULT createSample(std::uint16_t featureCode, std::uint16_t objectType, CPGraphicObject** out) override;
    void attachProfile(std::uint16_t profileId) override;
    HRESULT registerObjectClass(const mapview::CPGraphicObjectClass* descriptor) override;
    HRESULT createGraphicObject(const base::CPSmartPtr<data::CPObject>& object, CPGraphicObject** out) override;
    void attachDefaultProfile() override;
    base::CPSmartPtr<styling::CPProfile> getProfile() override;
    std::uint16_t getClassId() const override { return kClassGenericGraphicDatabase; }

    // ---- the document's operations
    /// kRefreshDeferred inside an update batch of the data-set manager.
    HRESULT refreshWindows() override;
    std::int32_t getDocumentKind() const override { return kGenericDocumentKind; }
    HRESULT getExtent(SPDRect& out) override;
    HRESULT getTooltipText(CPGP* view, styling::CPDC* dc, const SPDPoint& point, std::int32_t scale,
                           std::u16string& out) override;
    std::intptr_t beginGeometrySteps(platform::WindowHandle window, std::int32_t width, std::int32_t height, CPGP* view,
                                     styling::CPDC* dc, const SPDRect& rect, std::int32_t scale,
                                     std::int32_t spare) override;
    bool stepGeometry(std::intptr_t job) override { return stepDraw(0, job); }
    bool endGeometrySteps(std::intptr_t job) override { return endStepDraw(0, job); }
    styling::CPDC* getStepDC(std::intptr_t job) override;
    std::intptr_t beginLabelSteps(platform::WindowHandle window, std::int32_t width, std::int32_t height, CPGP* view,
                                  styling::CPDC* dc, const SPDRect& rect, std::int32_t scale,
                                  std::int32_t spare) override;
    bool stepLabels(std::intptr_t job) override { return stepDraw(1, job); }
    bool endLabelSteps(std::intptr_t job) override { return endStepDraw(1, job); }

    // ---- notifications
    void profileChanged() override;
    int beginUpdate() override;
    int endUpdate() override;
    int objectModified(const base::CPSmartPtr<data::CPObject>& object,
                       const base::CPSmartPtr<data::CPObjectCollection>& region, std::uint16_t oldCode) override;
    int objectChanged(const base::CPSmartPtr<data::CPObject>& object,
                      const base::CPSmartPtr<data::CPObjectCollection>& region) override;
    int objectAdded(const base::CPSmartPtr<data::CPObject>& object,
                    const base::CPSmartPtr<data::CPObjectCollection>& region) override;
    int objectRemoved(const base::CPSmartPtr<data::CPObject>& object,
                      const base::CPSmartPtr<data::CPObjectCollection>& region) override;
    int collectionRemoved(const base::CPSmartPtr<data::CPObjectCollection>& region) override;
    int collectionAdded(const base::CPSmartPtr<data::CPObjectCollection>& region) override;
    int cacheAdded(data::CPCache* cache) override;
    int cacheRemoved(data::CPCache* cache) override;
    bool escapeAction() override;

    // ---- own operations
    static const std::vector<const mapview::CPGraphicObjectClass*>& getObjectClassTable();
    HRESULT getSelectedObject(base::CPSmartPtr<data::CPObject>* out);
    CPGraphicObject* getSelectedGraphic() const { return m_selection.object; }
    const base::CPArray<std::uint32_t>* getSelectedParts() const;
    /// The id list kept with the selection, for the pick to fill; null without a selection.
    base::CPArray<std::uint32_t>* getSelectedIds() {
        return m_selection.object ? &m_selection.object->getSelectedParts() : nullptr;
    }
    std::int32_t getSelectedPartCount() const;
    std::uint32_t getSelectedPart(std::uint32_t* out, std::int32_t index) const;
    HRESULT selectObject(const base::CPSmartPtr<data::CPObject>& object, const SPDRect* rect);
    /// The rectangle is required with a graphic.
    HRESULT selectGraphic(CPGraphicObject* graphic, const SPDRect* rect);
    /// As `selectObject` without the hit flag; a settlement's callout sits on its own point.
    HRESULT selectObjectAt(const base::CPSmartPtr<data::CPObject>& object, const SPDRect* rect);
    /// New graphic objects (owned by the caller) of what is shown in the rectangle at the scale.
    HRESULT selectObjectsInRect(const SPDRect& rect, std::vector<CPGraphicObject*>& out, std::uint32_t scale,
                                std::int32_t spare);
    /// New graphic objects of everything in the rectangle visible at the scale through the profile.
    HRESULT findObjectsInRect(const SPDRect& rect, std::vector<CPGraphicObject*>& out, std::uint32_t scale,
                              const base::CPSmartPtr<styling::CPProfile>& profile, std::int32_t spare);
    /// The database's own graphics that the rectangle hits.
    HRESULT hitTestShown(const SPDRect& rect, std::vector<CPGraphicObject*>& out);
    /// Builds the collections of every region meeting the rectangle.
    HRESULT buildRegions(const SPDRect& rect);
    HRESULT createSampleForCode(std::uint16_t featureCode, CPGraphicObject** out);

    std::intptr_t beginStepDraw(int layer, platform::WindowHandle window, std::int32_t width, std::int32_t height,
                                CPGP* view, styling::CPDC* dc, const SPDRect& rect, std::int32_t scale,
                                std::int32_t spare);
    bool stepDraw(int layer, std::intptr_t job);
    bool endStepDraw(int layer, std::intptr_t job);

    bool isSelectionHit() const { return m_bSelectionHit; }
    std::int32_t getUpdateDepth() const { return m_nUpdateDepth; }

private:
    CPGraphicObjectCollection* collectionOf(std::uint16_t code, const data::CPObjectCollection* region);
    bool isOverlayCode(CPGraphicObjectCollection* collection);
    void flagModified(CPGraphicObjectCollection* collection);
    void clearSelectionOf(const base::CPSmartPtr<data::CPObject>& object, bool* cleared);
    void deleteCollectionsOf(const data::CPObjectCollection* region, bool allCodes);
    bool hits(CPGraphicObject* graphic, const SPDRect& rect);
    bool passesRegionTest(CPGraphicObjectCollection* collection, const SPDRect& rect);
    bool passesSizeRule(CPGraphicObject* graphic);
    void deleteStepJob(SPStepJob* job);

    std::int32_t m_nUpdateDepth = 0;
    bool m_bSelectionHit = false;
    std::unique_ptr<CPGraphicObject> m_pSelectedObjectGraphic;
    std::vector<SPStepJob*> m_jobs;
};

}  // namespace mapview
