#pragma once

// An owning list of geometries: the ring store of polygons and the output of
// the pairwise geometry operations. The collection deletes every member it
// holds. Attach operations take over the caller's geometry; append, prepend
// and insert store a clone; detach hands a member back with its ownership.
//
// The list keeps a cursor that iteration, appends and inserts move; code that
// iterates must not append during the iteration. Appends walk from the cursor
// to the tail, so consecutive appends take one step each.

#include "geometry/point_geometry.h"

namespace geometry {

struct SPGeometryNode {
    CPGeometry* geometry = nullptr;
    SPGeometryNode* next = nullptr;
    SPGeometryNode* prev = nullptr;
};

/// Why a walk may drop its answer: the visit answers S_OK for every item, so
/// the walk reaches them all and cannot fail.
inline constexpr const char* kVisitNeverFails = "the visit answers S_OK for every item, so the walk cannot fail";

class CPGeometryCollection : public CPGeometry {
public:
    CPGeometryCollection() = default;
    CPGeometryCollection(const CPGeometryCollection&) = delete;
    CPGeometryCollection& operator=(const CPGeometryCollection&) = delete;
    ~CPGeometryCollection() override;

    HRESULT serialize(base::CPArchive& archive) override;
    [[nodiscard]] HRESULT writeCompact(base::CPArchive& archive, int withTag) const override;
    uint16_t getClassId() const override { return kClassCollection; }
    HRESULT clone(CPGeometry** out) const override;
    HRESULT createEmpty(CPGeometry** out) const override;
    HRESULT isValid(int* out) const override;
    HRESULT getNearestPoint(const CPPointGeometry* p, CPPointGeometry* out) const override;
    HRESULT getBounds(CPPointGeometry* min, CPPointGeometry* max) const override;
    int getGeometryType() const override { return kClassCollection; }
    using CPGeometry::getGeometryType;
    HRESULT rotate(const CPPointGeometry* centre, const double* angle) override;
    HRESULT scale(const CPPointGeometry* centre, const double* factor) override;
    HRESULT move(int dx, int dy) override;
    HRESULT transform(base::CPSmartPtr<base::CPSpatialConverter> converter) override;
    /// Not answered by a collection: returns 0 and leaves the flag alone.
    HRESULT contains(const CPPointGeometry* p, int* out) const override;
    int intersectsRect(const base::SPDRect* rect) const override;

    HRESULT getGeometry(CPGeometry** out, const int* index) const;
    HRESULT getLastGeometry(CPGeometry** out) const;
    HRESULT getFirstGeometry(CPGeometry** out) const;
    HRESULT first(CPGeometry** out);
    HRESULT next(CPGeometry** out);
    HRESULT previous(CPGeometry** out);
    HRESULT insertGeometry(const CPGeometry* g, const int* index);
    HRESULT attachGeometry(CPGeometry* g);
    HRESULT appendGeometry(const CPGeometry* g);
    HRESULT attachGeometryFirst(CPGeometry* g);
    HRESULT prependGeometry(const CPGeometry* g);
    HRESULT detachGeometry(CPGeometry** out, const int* index);
    HRESULT detachLastGeometry(CPGeometry** out);
    HRESULT detachFirstGeometry(CPGeometry** out);
    HRESULT deleteGeometry(const int* index);
    HRESULT deleteLastGeometry();
    HRESULT deleteFirstGeometry();
    HRESULT isEmpty(int* out) const;
    HRESULT getGeometryCount(int* out) const;
    HRESULT copyTo(CPGeometryCollection* target) const;
    HRESULT moveTo(CPGeometryCollection* target);
    HRESULT clear();
    CPGeometryCollection* assign(CPGeometryCollection* other);

    /// The number of members (walks the list).
    int count() const;
    bool empty() const { return m_pHead == nullptr; }
    /// Visits the members in order without moving the cursor; the first failure
    /// of a visit stops the walk and is its answer.
    template <class F>
    HRESULT forEach(F&& visit) const {
        for (SPGeometryNode* n = m_pHead; n; n = n->next) {
            const HRESULT hr = visit(n->geometry);
            if (base::failed(hr)) return hr;
        }
        return base::S_OK;
    }

private:
    SPGeometryNode* tail() const;
    SPGeometryNode* nodeAt(int index) const;
    CPGeometry* unlink(SPGeometryNode* node);
    HRESULT linkAtEnd(CPGeometry* g);
    HRESULT linkAtFront(CPGeometry* g);
    void boundsChanged() { m_bBoundsValid = false; }

    mutable CPPOINT m_ptMin;
    mutable CPPOINT m_ptMax;
    mutable bool m_bBoundsValid = false;
    SPGeometryNode* m_pHead = nullptr;
    mutable SPGeometryNode* m_pCursor = nullptr;
};

}  // namespace geometry
