/*
 * Builds the catalogue and the sample profile that the styling tests compare against, with helpers
 * that go from single presentations up to a whole profile. fillCatalogue replaces the global
 * catalogue and must run before feature codes are resolved; sampleProfile builds the matching
 * profile and needs no catalogue for that. The ids and glObjIDs are chosen so that each result
 * names the entry it came from, and glIdOf turns a resolved presentation back into that number.
 */
#pragma once

// A small catalogue and profile shared by the profile and cache tests.
//   roads (type 338): codes 0x0123, 0x0124, 0x0125
//   points of interest (type 369): code 0x0100
// The profile has an entry for roads only: default 1, attribute 5 -> 50,
// code 0x0123 -> 10 with attribute 6 -> 60, code 0x0124 with no presentation.

#include <initializer_list>

#include "metadata/obj_metadata_manager.h"
#include "styling/profile.h"

namespace stylingtest {

using base::CPSmartPtr;
using styling::WORD;

inline constexpr WORD kRoads = 338;

/// An object type of lines with its feature codes, added to the catalogue in use.
inline void addLineType(WORD id, std::initializer_list<WORD> codes) {
    using namespace styling;
    metadata::CPObjMetadataManager* catalogue = metadata::getObjMetadataManager();
    auto* type = new metadata::CPObjectTypeMetadata(metadata::kPresentationLine, id);
    for (WORD code : codes) {
        // The code has to be set before the entry is added, and the entries before the type is
        // mapped, because mapFeatureCodesOf works on the type as it stands at that moment.
        auto* entry = new metadata::CPFeatureCodeMetadata();
        entry->setFeatureCode(code);
        base::ignoreResult(type->addFeatureCode(entry, nullptr), "setup: the checks that follow see what it did");
    }
    base::ignoreResult(catalogue->addObjectType(id, type), "setup: the checks that follow see what it did");
    catalogue->mapFeatureCodesOf(*type);
}

inline void fillCatalogue() {
    // Starts from an empty catalogue, so types left by an earlier test do not mix with these two.
    // The next getObjMetadataManager call, in addLineType, then works on a new one.
    metadata::releaseObjMetadataManager();
    addLineType(kRoads, {0x0123, 0x0124, 0x0125});
    addLineType(metadata::kObjectTypePOI, {0x0100});
}

// Without an owner the presentation belongs to no profile yet. It gets one when the tree it is in
// is added to a profile: the tests change a presentation of sampleProfile and the profile's
// subscriber is told.
inline CPSmartPtr<styling::CPPresentation> glObject(int id, styling::CPProfile* owner = nullptr) {
    CPSmartPtr<styling::CPPresentation> p;
    base::ignoreResult(styling::CPOrdinaryPresentation::create(owner, &id, p),
                       "setup: the checks that follow see what it did");
    return p;
}

// The id given here is that of the entry itself. The caller passes it again as the key when adding
// the entry, and the two should agree.
inline CPSmartPtr<styling::CPAttributeTypePresentation> attributeEntry(WORD id, int glObjID) {
    CPSmartPtr<styling::CPAttributeTypePresentation> entry;
    base::ignoreResult(styling::CPAttributeTypePresentation::create(entry),
                       "setup: the checks that follow see what it did");
    entry->setID(id);
    entry->setPresentation(glObject(glObjID));
    return entry;
}

inline CPSmartPtr<styling::CPProfile> sampleProfile() {
    using namespace styling;
    // The tree is built from the bottom up: presentations go into entries, entries into the roads
    // type, and the type into the profile last. The glObjIDs are ten times the attribute ids (5
    // gives 50, 6 gives 60), while 1 is the default and 10 the code's own.
    CPSmartPtr<CPProfile> profile(new CPProfile());
    profile->setID(225);
    CPSmartPtr<CPObjectTypePresentation> roads(new CPObjectTypePresentation(nullptr, kRoads, glObject(1)));
    base::ignoreResult(roads->addAttributePresentation(5, attributeEntry(5, 50)),
                       "setup: the checks that follow see what it did");
    CPSmartPtr<CPFeatureCodePresentation> named;
    base::ignoreResult(CPFeatureCodePresentation::create(named), "setup: the checks that follow see what it did");
    named->setID(0x0123);
    named->setPresentation(glObject(10));
    const WORD six = 6;
    base::ignoreResult(named->addAttributePresentation(&six, attributeEntry(6, 60)),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(roads->addFeatureCodePresentation(0x0123, named),
                       "setup: the checks that follow see what it did");
    // This entry is left without a presentation on purpose. It is not the same as having no entry:
    // 0x0124 resolves to nothing, while 0x0125, which has none, takes the default 1.
    CPSmartPtr<CPFeatureCodePresentation> hidden;
    base::ignoreResult(CPFeatureCodePresentation::create(hidden), "setup: the checks that follow see what it did");
    hidden->setID(0x0124);
    base::ignoreResult(roads->addFeatureCodePresentation(0x0124, hidden),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(profile->addObjectTypePresentation(kRoads, roads),
                       "setup: the checks that follow see what it did");
    return profile;
}

/// The glObjID of a resolved presentation, 0 for none.
inline int glIdOf(const styling::CPPresentation* p) {
    // 0 stands for no presentation and -1 for one of another class, so a wrong class is not
    // mistaken for an empty result.
    if (!p) return 0;
    // castTo is not a const method, hence the const_cast; the result is only read.
    auto* o = static_cast<const styling::CPOrdinaryPresentation*>(
        const_cast<styling::CPPresentation*>(p)->castTo(styling::kClassOrdinaryPresentation));
    return o ? o->getGLObjID() : -1;
}

}  // namespace stylingtest
