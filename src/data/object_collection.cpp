/*
 * Supplies the default behaviour of a collection on top of the walking operations that concrete
 * collections implement. Feature-code walks are passed on to those operations, and the object-type
 * test matches codes from the metadata against the collection's own code table. The releasing and
 * skipping defaults do nothing, so only a collection with something to release or skip has to
 * override them.
 */
#include "data/object_collection.h"

#include "geometry/point_geometry.h"
#include "metadata/obj_metadata_manager.h"

namespace data {

using base::CPSmartPtr;
using base::S_OK;

HRESULT CPObjectCollection::getNextOfFeatureCodeWithBounds(SPCollectionPos* iterator, CPSmartPtr<CPObject>* out,
                                                           CPRECT* bounds) {
    const HRESULT hr = getNextOfFeatureCode(iterator, out);
    // Without an object the walk's own result is returned and bounds stays untouched.
    if (!out->get()) return hr;
    void* spatial = nullptr;
    // An object that is not spatial is still handed out, but bounds keeps the caller's values; hr
    // reports on the walk alone and does not tell whether bounds was filled.
    if (base::succeeded(out->get()->queryInterface(kClassSpatialObject, &spatial)) && spatial) {
        geometry::CPPointGeometry min;
        geometry::CPPointGeometry max;
        base::ignoreResult(static_cast<CPSpatialObject*>(spatial)->getBounds(&min, &max),
                           "an object without a geometry reports the bounds of the unset points");
        base::ignoreResult(
            min.getX(&bounds->minX),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        base::ignoreResult(
            min.getY(&bounds->minY),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        base::ignoreResult(
            max.getX(&bounds->maxX),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        base::ignoreResult(
            max.getY(&bounds->maxY),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    }
    return hr;
}

SPCollectionPos CPObjectCollection::findFirstOfFeatureCode(std::uint16_t featureCode, const base::SPDRect*,
                                                           std::uint32_t) {
    SPCollectionPos iterator;
    base::ignoreResult(findFirstOfFeatureCode(&iterator, featureCode),
                       "a search that finds nothing leaves the iterator at its end, position 0");
    return iterator;
}

int CPObjectCollection::releaseUnused() { return 0; }

// The position stays put, so walkCollectedObjects goes on to fetch the object with getNext.
bool CPObjectCollection::skipByRect(int*, const std::function<bool(const CPRECT&)>&) { return false; }

int CPObjectCollection::releaseObjectsOfFeatureCode(std::uint16_t, CPSmartPtr<CPObject>*, int, int* keptCount) {
    // Set although nothing is released, so the caller can read the count regardless of the
    // collection; the keep array is not written.
    if (keptCount) *keptCount = 0;
    return 0;
}

bool CPObjectCollection::containsObjectType(int objectTypeId) {
    metadata::CPObjectTypeMetadata* type = nullptr;
    if (base::failed(metadata::getObjMetadataManager()->getObjectTypeMetadata(static_cast<std::uint16_t>(objectTypeId),
                                                                              &type)) ||
        !type) {
        return false;
    }
    unsigned count = 0;
    base::ignoreResult(
        type->getFeatureCodeCount(&count),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    // The collection's table is walked afresh for each code of the type: with type codes 10 and 12
    // and table 11, 12, the first pass finds nothing and the second stops at 12. A code whose
    // metadata cannot be fetched is skipped, not taken as the end.
    for (unsigned i = 0; i < count; ++i) {
        metadata::CPFeatureCodeMetadata* code = nullptr;
        if (base::failed(type->getFeatureCode(i, &code)) || !code) continue;
        const std::uint16_t wanted = code->getFeatureCode();
        int position = getFirstFeatureCodePosition();
        // Ends only because getNextFeatureCode advances the position and sets it to 0 after the
        // last code; an override must keep to that.
        while (position != 0) {
            if (getNextFeatureCode(&position) == wanted) return true;
        }
    }
    return false;
}

}  // namespace data
