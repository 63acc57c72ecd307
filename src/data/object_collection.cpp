#include "data/object_collection.h"

#include "geometry/point_geometry.h"
#include "styling/metadata/obj_metadata_manager.h"

namespace data {

using base::CPSmartPtr;
using base::S_OK;

HRESULT CPObjectCollection::getNextOfFeatureCodeWithBounds(SPCollectionPos* iterator, CPSmartPtr<CPObject>* out,
                                                           CPRECT* bounds) {
    const HRESULT hr = getNextOfFeatureCode(iterator, out);
    if (!out->get()) return hr;
    void* spatial = nullptr;
    if (base::succeeded(out->get()->queryInterface(kClassSpatialObject, &spatial)) && spatial) {
        geometry::CPPointGeometry min;
        geometry::CPPointGeometry max;
        static_cast<CPSpatialObject*>(spatial)->getBounds(&min, &max);
        min.getX(&bounds->minX);
        min.getY(&bounds->minY);
        max.getX(&bounds->maxX);
        max.getY(&bounds->maxY);
    }
    return hr;
}

SPCollectionPos CPObjectCollection::findFirstOfFeatureCode(std::uint16_t featureCode, const base::SPDRect*,
                                                           std::uint32_t) {
    SPCollectionPos iterator;
    findFirstOfFeatureCode(&iterator, featureCode);
    return iterator;
}

int CPObjectCollection::releaseUnused() { return 0; }

bool CPObjectCollection::skipByRect(int*, const std::function<bool(const CPRECT&)>&) { return false; }

int CPObjectCollection::releaseObjectsOfFeatureCode(std::uint16_t, CPSmartPtr<CPObject>*, int, int* keptCount) {
    if (keptCount) *keptCount = 0;
    return 0;
}

bool CPObjectCollection::containsObjectType(int objectTypeId) {
    styling::CPObjectTypeMetadata* type = nullptr;
    if (base::failed(
            styling::getObjMetadataManager()->getObjectTypeMetadata(static_cast<std::uint16_t>(objectTypeId), &type)) ||
        !type) {
        return false;
    }
    unsigned count = 0;
    type->getFeatureCodeCount(&count);
    for (unsigned i = 0; i < count; ++i) {
        styling::CPFeatureCodeMetadata* code = nullptr;
        if (base::failed(type->getFeatureCode(i, &code)) || !code) continue;
        const std::uint16_t wanted = code->getFeatureCode();
        int position = getFirstFeatureCodePosition();
        while (position != 0) {
            if (getNextFeatureCode(&position) == wanted) return true;
        }
    }
    return false;
}

}  // namespace data
