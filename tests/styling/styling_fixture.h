#pragma once

// A small catalogue and profile shared by the profile and cache tests.
//   roads (type 338): codes 0x0123, 0x0124, 0x0125
//   points of interest (type 369): code 0x0100
// The profile has an entry for roads only: default 1, attribute 5 -> 50,
// code 0x0123 -> 10 with attribute 6 -> 60, code 0x0124 with no presentation.

#include <initializer_list>

#include "styling/metadata/obj_metadata_manager.h"
#include "styling/profile.h"

namespace stylingtest {

using base::CPSmartPtr;
using styling::WORD;

inline constexpr WORD kRoads = 338;

/// An object type of lines with its feature codes, added to the catalogue in use.
inline void addLineType(WORD id, std::initializer_list<WORD> codes) {
    using namespace styling;
    CPObjMetadataManager* catalogue = getObjMetadataManager();
    auto* type = new CPObjectTypeMetadata(kPresentationLine, id);
    for (WORD code : codes) {
        auto* entry = new CPFeatureCodeMetadata();
        entry->setFeatureCode(code);
        type->addFeatureCode(entry, nullptr);
    }
    catalogue->addObjectType(id, type);
    catalogue->mapFeatureCodesOf(*type);
}

inline void fillCatalogue() {
    styling::releaseObjMetadataManager();
    addLineType(kRoads, {0x0123, 0x0124, 0x0125});
    addLineType(styling::kObjectTypePOI, {0x0100});
}

inline CPSmartPtr<styling::CPPresentation> glObject(int id, styling::CPProfile* owner = nullptr) {
    CPSmartPtr<styling::CPPresentation> p;
    styling::CPOrdinaryPresentation::create(owner, &id, p);
    return p;
}

inline CPSmartPtr<styling::CPAttributeTypePresentation> attributeEntry(WORD id, int glObjID) {
    CPSmartPtr<styling::CPAttributeTypePresentation> entry;
    styling::CPAttributeTypePresentation::create(entry);
    entry->setID(id);
    entry->setPresentation(glObject(glObjID));
    return entry;
}

inline CPSmartPtr<styling::CPProfile> sampleProfile() {
    using namespace styling;
    CPSmartPtr<CPProfile> profile(new CPProfile());
    profile->setID(225);
    CPSmartPtr<CPObjectTypePresentation> roads(new CPObjectTypePresentation(nullptr, kRoads, glObject(1)));
    roads->addAttributePresentation(5, attributeEntry(5, 50));
    CPSmartPtr<CPFeatureCodePresentation> named;
    CPFeatureCodePresentation::create(named);
    named->setID(0x0123);
    named->setPresentation(glObject(10));
    const WORD six = 6;
    named->addAttributePresentation(&six, attributeEntry(6, 60));
    roads->addFeatureCodePresentation(0x0123, named);
    CPSmartPtr<CPFeatureCodePresentation> hidden;
    CPFeatureCodePresentation::create(hidden);
    hidden->setID(0x0124);
    roads->addFeatureCodePresentation(0x0124, hidden);
    profile->addObjectTypePresentation(kRoads, roads);
    return profile;
}

/// The glObjID of a resolved presentation, 0 for none.
inline int glIdOf(const styling::CPPresentation* p) {
    if (!p) return 0;
    auto* o = static_cast<const styling::CPOrdinaryPresentation*>(
        const_cast<styling::CPPresentation*>(p)->castTo(styling::kClassOrdinaryPresentation));
    return o ? o->getGLObjID() : -1;
}

}  // namespace stylingtest
