/*
 * Supplies the answers of a source that lacks an optional ability, so that a derived cache
 * overrides just what it supports. Lookups by id and the object operations fail, the converter and
 * coordinate system come back empty, and the mapping calls return 0.
 */
#include "data/cache.h"

namespace data {

using base::CPSmartPtr;
using base::E_FAIL;

HRESULT CPCache::getObjectsInRectFiltered(const base::SPDRect& rect, CPCollectionArray& result, FeatureCodeFilter) {
    return getObjectsInRect(rect, result);
}

HRESULT CPCache::getObject(const IDObject_t*, CPSmartPtr<CPObject>*) { return E_FAIL; }
HRESULT CPCache::getObjectByReference(SPObjectReference) { return E_FAIL; }
HRESULT CPCache::objectOperationA(void*) { return E_FAIL; }
HRESULT CPCache::objectOperationB(void*) { return E_FAIL; }
int CPCache::notUsedForRequest() { return 0; }
// Nothing is written to the argument, so a caller must look at the result first.
HRESULT CPCache::getMetresPerUnit(double*) { return E_FAIL; }
base::CPCoordConverter* CPCache::getCoordConverter() { return nullptr; }
CPSmartPtr<base::CPSpatialReferenceSystem> CPCache::getSpatialReferenceSystem() { return {}; }
// As an HRESULT, 1 is not a failure code; callers have to compare the value itself.
HRESULT CPCache::extensionRequest(std::uint32_t, std::uint32_t) { return 1; }
int CPCache::reload() { return 0; }
int CPCache::remap(base::CPString*) { return 0; }
int CPCache::unmap(base::CPString*) { return 0; }
int CPCache::map(base::CPString*) { return 0; }

}  // namespace data
