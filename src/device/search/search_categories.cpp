/*
 * Builds the process-wide list of searchable categories from the map metadata and tells a search
 * which feature codes to cover. loadSearchCategories fills the list and marks the subcategories
 * that have objects; the select functions then set flags in that same list, and
 * CPCategorySelection reads the flags back. The choice functions translate between a spin button
 * and the point-of-interest part of the list. Loading again frees the old entries, so it drops the
 * selection and ends the life of pointers handed out before.
 */
#include "device/search/search_categories.h"

#include "config/translation.h"
#include "data/object_cache.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"
#include "styling/gl.h"
#include "styling/gl_object.h"
#include "styling/presentation.h"
#include "styling/profile.h"
#include "styling/profile_manager.h"

#include <algorithm>

namespace device {

using base::CPString;
using base::HRESULT;

namespace {

constexpr styling::WORD kSearchCategoryGroup = 2;
constexpr styling::WORD kSymbolProfile = 225;

// Categories and subcategories are held by unique_ptr, so their addresses stay the same while the
// vectors grow. Pointers from findCategory and findSubcategory hold until the list is freed or
// reloaded.
std::vector<std::unique_ptr<SPSearchCategory>>& categories() {
    static std::vector<std::unique_ptr<SPSearchCategory>> list;
    return list;
}

// With bit 0 this asks about the codes as they stand, with kUserDataCodeBit about their user-data
// variants: 0x0171 becomes 0x8171. One used code is enough, and without an object cache the answer
// is false.
bool anyUsed(const std::vector<std::uint16_t>& codes, std::uint16_t bit) {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || !cache) return false;
    return std::any_of(codes.begin(), codes.end(),
                       [&](std::uint16_t code) { return cache->isFeatureCodeUsed(code | bit); });
}

// Visits in list order and cannot stop early, so a visitor that wants the first match must
// remember that it has one, as findSubcategory does.
template <typename Visit>
void forEachSubcategory(Visit visit) {
    for (auto& category : categories())
        for (auto& sub : category->subcategories) visit(*category, *sub);
}

std::vector<std::uint16_t> codesOf(metadata::CPFeatureCodeAggregateMetadata& aggregate) {
    std::vector<std::uint16_t> out;
    base::CPArray<styling::WORD>* codes = nullptr;
    if (base::failed(aggregate.getFeatureCodes(&codes)) || !codes) return out;
    for (std::uint32_t i = 0; i < codes->getSize(); ++i) out.push_back((*codes)[i]);
    return out;
}

/// A subcategory of the aggregate; null when it has no codes or its first code is not shown.
std::unique_ptr<SPSearchSubcategory> makeSubcategory(const metadata::CPObjMetadataManager& metadata,
                                                     metadata::CPFeatureCodeAggregateMetadata& aggregate) {
    std::vector<std::uint16_t> codes = codesOf(aggregate);
    if (codes.empty()) return nullptr;
    metadata::CPFeatureCodeMetadata* first = nullptr;
    // The first code speaks for the whole aggregate: its show state decides whether the
    // subcategory exists, and its symbol and user-defined flag are taken over below.
    if (base::failed(metadata.getFeatureCodeMetadata(codes.front(), &first)) || !first || first->getShowState() == 0)
        return nullptr;
    auto sub = std::make_unique<SPSearchSubcategory>();
    const char16_t* name = nullptr;
    if (aggregate.getName(&name) == base::S_OK && name) sub->name = name;
    sub->userDataPresent = anyUsed(codes, kUserDataCodeBit);
    // User objects alone make a subcategory available, so userDataPresent has to be worked out
    // first.
    sub->available = anyUsed(codes, 0) || sub->userDataPresent;
    base::ignoreResult(getCategorySymbolName(codes.front(), sub->symbolName),
                       "a code without a symbol leaves the name empty, and the list shows no symbol for it");
    sub->userDefined = first->getUserDefined() != 0;
    sub->featureCodes = std::move(codes);
    return sub;
}

// Object type 0 stands here for the types other than points of interest and drawing names. The
// class keeps no state: its answers are computed from the list's flags at the time of the call.
class CPCategorySelection : public IPSearchCategories {
public:
    bool isTypeSelected(int objectType) override {
        return std::any_of(categories().begin(), categories().end(), [&](const auto& c) {
            return c->selected && (objectType != 0 ? c->objectType == objectType : isOtherType(c->objectType));
        });
    }
    std::vector<std::uint16_t> getSelectedFeatureCodes(int objectType) override {
        std::vector<std::uint16_t> out;
        forEachSubcategory([&](SPSearchCategory& c, SPSearchSubcategory& s) {
            // For a given type only the subcategory's flag counts and the category's own flag is
            // not looked at; for type 0 the category must be selected as well.
            const bool type = objectType != 0 ? c.objectType == objectType : c.selected && isOtherType(c.objectType);
            if (type && s.selected) out.insert(out.end(), s.featureCodes.begin(), s.featureCodes.end());
        });
        return out;
    }
    std::vector<std::uint16_t> getFavouriteFeatureCodes() override {
        std::vector<std::uint16_t> out;
        forEachSubcategory([&](SPSearchCategory&, SPSearchSubcategory& s) {
            // The category's type and flag play no part here. The codes are returned as stored,
            // without adding kUserDataCodeBit.
            if (s.userDataPresent && s.favouritesSelected)
                out.insert(out.end(), s.featureCodes.begin(), s.featureCodes.end());
        });
        return out;
    }

private:
    static bool isOtherType(std::uint16_t type) { return type != kCategoryTypePOI && type != kCategoryTypeDrawingName; }
};

}  // namespace

bool SPSearchSubcategory::holds(std::uint16_t code) const {
    return std::find(featureCodes.begin(), featureCodes.end(), code) != featureCodes.end();
}

const std::vector<std::unique_ptr<SPSearchCategory>>& getSearchCategories() { return categories(); }

HRESULT loadSearchCategories() {
    // Freed before anything can fail, so an error leaves an empty list and not a stale one.
    freeSearchCategories();
    const metadata::CPObjMetadataManager* metadata = metadata::getObjMetadataManager();
    metadata::CPCatGroupMetadata* group = nullptr;
    if (!metadata) return base::E_FAIL;
    if (const HRESULT hr = metadata->getCategoryGroup(kSearchCategoryGroup, &group); base::failed(hr) || !group)
        return base::failed(hr) ? hr : base::E_FAIL;
    styling::UINT count = 0;
    base::ignoreResult(
        group->getCategoryCount(&count),
        "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
    for (styling::UINT i = 0; i < count; ++i) {
        metadata::CPCategoryMetadata* entry = nullptr;
        // An entry that cannot be read is skipped, so the result may be lower than the metadata's
        // count: five entries with one unreadable give 4. A category whose aggregates all drop out
        // still enters the list, without subcategories.
        if (base::failed(group->getCategory(i, &entry)) || !entry) continue;
        auto category = std::make_unique<SPSearchCategory>();
        category->name = entry->getName() ? entry->getName() : u"";
        category->objectType = entry->getObjTypeID();
        base::CPArray<metadata::CPFeatureCodeAggregateMetadata*>* aggregates = nullptr;
        if (base::succeeded(entry->getAggregates(&aggregates)) && aggregates)
            for (std::uint32_t a = 0; a < aggregates->getSize(); ++a)
                if ((*aggregates)[a])
                    if (auto sub = makeSubcategory(*metadata, *(*aggregates)[a]))
                        category->subcategories.push_back(std::move(sub));
        categories().push_back(std::move(category));
    }
    // The count travels as a success code, so callers must test it with failed or succeeded;
    // comparing it with S_OK would match only an empty list.
    return static_cast<HRESULT>(categories().size());
}

void freeSearchCategories() { categories().clear(); }

void clearCategorySelection() {
    for (auto& category : categories()) category->selected = false;
    forEachSubcategory([](SPSearchCategory&, SPSearchSubcategory& s) { s.selected = s.favouritesSelected = false; });
}

SPSearchCategory* findCategory(std::uint16_t objectType) {
    for (auto& category : categories())
        if (category->objectType == objectType) return category.get();
    return nullptr;
}

SPSearchSubcategory* findSubcategory(std::uint16_t code) {
    SPSearchSubcategory* found = nullptr;
    forEachSubcategory([&](SPSearchCategory&, SPSearchSubcategory& s) {
        if (!found && s.holds(code)) found = &s;
    });
    return found;
}

// Marks each subcategory that holds the code, not just the first, and its category too, because
// isTypeSelected looks at the category's flag. Nothing is cleared, so calls add up until
// clearCategorySelection.
void selectFeatureCode(std::uint16_t code) {
    forEachSubcategory([&](SPSearchCategory& c, SPSearchSubcategory& s) {
        if (s.holds(code)) s.selected = c.selected = true;
    });
}

void selectFavouriteFeatureCode(std::uint16_t code) {
    forEachSubcategory([&](SPSearchCategory& c, SPSearchSubcategory& s) {
        if (s.holds(code)) s.favouritesSelected = c.selected = true;
    });
}

bool refreshSubcategoryAvailability(std::uint16_t code) {
    // The user-data bit is stripped before the lookup, so 0x8171 and 0x0171 reach the same
    // subcategory.
    SPSearchSubcategory* sub = findSubcategory(static_cast<std::uint16_t>(code & ~kUserDataCodeBit));
    if (!sub) return false;
    sub->userDataPresent = anyUsed(sub->featureCodes, kUserDataCodeBit);
    sub->available = anyUsed(sub->featureCodes, 0) || sub->userDataPresent;
    // A selection whose objects are gone is dropped, so that a later search does not ask for them.
    // The category's own flag stays as it was.
    if (!sub->available) sub->selected = false;
    if (!sub->userDataPresent) sub->favouritesSelected = false;
    return sub->available;
}

// Follows the code through the symbol profile to its presentation, from there to the default
// presentation and on to the GL object, whose name is the result. A step that succeeds but yields
// null is reported as E_FAIL, since its own code would read as success. An object without a name
// gives S_OK and an empty name.
HRESULT getCategorySymbolName(std::uint16_t code, CPString& name) {
    name.empty();
    styling::CPProfileManager* profiles = styling::getProfileManager();
    if (!profiles) return base::E_FAIL;
    base::CPSmartPtr<styling::CPProfile> profile;
    if (const HRESULT hr = profiles->getProfile(kSymbolProfile, profile); base::failed(hr) || !profile)
        return base::failed(hr) ? hr : base::E_FAIL;
    base::CPSmartPtr<styling::CPFeatureCodePresentation> byCode;
    const styling::WORD wanted = code;
    if (const HRESULT hr = profile->getFeatureCodePresentation(&wanted, byCode); base::failed(hr) || !byCode)
        return base::failed(hr) ? hr : base::E_FAIL;
    base::CPSmartPtr<styling::CPPresentation> presentation, plain;
    if (const HRESULT hr = byCode->getPresentation(presentation); base::failed(hr) || !presentation)
        return base::failed(hr) ? hr : base::E_FAIL;
    if (const HRESULT hr = presentation->getDefaultPresentation(plain); base::failed(hr) || !plain)
        return base::failed(hr) ? hr : base::E_FAIL;
    auto* ordinary = static_cast<styling::CPOrdinaryPresentation*>(plain->castTo(styling::kClassOrdinaryPresentation));
    styling::CPGL* gl = styling::getGL();
    styling::CPGLObject* object = nullptr;
    if (!ordinary || !gl) return base::E_FAIL;
    if (const HRESULT hr = gl->getObject(ordinary->getGLObjID(), object); base::failed(hr) || !object)
        return base::failed(hr) ? hr : base::E_FAIL;
    if (object->getName()) name = object->getName();
    return base::S_OK;
}

namespace {

/// The subcategories of every point-of-interest category, in list order: the metadata may split them over
/// several categories of that object type.
std::vector<SPSearchSubcategory*> poiSubcategories() {
    std::vector<SPSearchSubcategory*> out;
    forEachSubcategory([&](SPSearchCategory& c, SPSearchSubcategory& s) {
        if (c.objectType == kCategoryTypePOI) out.push_back(&s);
    });
    return out;
}

}  // namespace

std::vector<SPUserCategory> getUserCategories() {
    // Without metadata the list stays empty, and so do the user's categories.
    if (categories().empty()) (void)loadSearchCategories();
    std::vector<SPUserCategory> out;
    forEachSubcategory([&](SPSearchCategory&, SPSearchSubcategory& s) {
        // front() needs at least one code, which makeSubcategory ensures by rejecting aggregates
        // without any.
        if (s.userDefined) out.push_back({s.name, s.featureCodes.front()});
    });
    return out;
}

void fillCategoryChoice(CPSpinButton& choice) {
    choice.removeAllItems();
    choice.setItemData(choice.addItem(kernel::translate(u"APP_ALL")), 0);
    const std::vector<SPSearchSubcategory*> subs = poiSubcategories();
    // Places are counted over unavailable subcategories too. With three subcategories and the
    // second unavailable, the items carry 0, 1 and 3, and getChosenSubcategory turns 3 back into
    // subs[2]. Both functions must therefore walk the same list in the same order.
    for (std::size_t i = 0; i < subs.size(); ++i)
        if (subs[i]->available) choice.setItemData(choice.addItem(subs[i]->name), static_cast<std::int32_t>(i + 1));
    choice.setValue(0);
}

SPSearchSubcategory* getChosenSubcategory(const CPSpinButton& choice) {
    const std::int32_t index = choice.getValue();
    if (index < 0 || index >= choice.getCount()) return nullptr;
    const std::vector<SPSearchSubcategory*> subs = poiSubcategories();
    const std::int32_t value = choice.getItemData(index);
    // The choice may have been filled from an earlier, longer list, so the value is checked
    // against the present size. The null given then is the same answer as for "APP_ALL".
    return value > 0 && value <= static_cast<std::int32_t>(subs.size()) ? subs[static_cast<std::size_t>(value - 1)]
                                                                        : nullptr;
}

void selectCategoryChoice(const CPSpinButton& choice) {
    const std::int32_t index = choice.getValue();
    const bool any = index >= 0 && index < choice.getCount();
    SPSearchSubcategory* chosen = any ? getChosenSubcategory(choice) : nullptr;
    for (auto& category : categories()) {
        if (category->objectType != kCategoryTypePOI) continue;
        if (!chosen) category->selected = true;
        for (auto& sub : category->subcategories) {
            // Without a chosen subcategory all those of the point-of-interest categories are
            // selected, including ones that are not available. With one, only it and the category
            // holding it are marked, and flags set earlier stay set.
            if (any && (!chosen || sub.get() == chosen)) sub->selected = true;
            if (sub.get() == chosen) category->selected = true;
        }
    }
}

IPSearchCategories& getSearchCategorySelection() {
    static CPCategorySelection selection;
    return selection;
}

}  // namespace device
