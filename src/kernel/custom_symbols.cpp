/*
 * Turns the entries of a custom symbols file into feature codes that the map can draw. load reads
 * the file element by element, entryOf makes a record of each FC tag, and addSymbol takes the
 * record through its stages: image file, graphics library, metadata, and then addPresentations for
 * the profiles. The order counts, since the symbol id that the graphics library gives out ends up
 * in the presentations. The class keeps no state of its own; the results live in the shared
 * graphics library, metadata manager and profile manager, which have to be loaded first.
 */
#include "kernel/custom_symbols.h"

#include <filesystem>
#include <vector>

#include "base/io/xml_parser.h"
#include "base/io/xml_tag.h"
#include "base/text/text_routines.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"
#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "styling/gl.h"
#include "styling/gl_symbol.h"
#include "styling/presentation.h"
#include "styling/profile.h"
#include "styling/profile_manager.h"

namespace kernel {

using base::E_FAIL;
using base::failed;
using base::HRESULT;
using base::S_OK;
using base::succeeded;

namespace {
/// Profiles of this graphic database class take no presentation of the user's symbols.
constexpr std::uint16_t kSkippedProfileClass = 226;
/// The attribute presentation of the label.
constexpr std::uint16_t kLabelAttribute = 1;
}  // namespace

namespace {

std::int32_t integerOf(const std::u16string& text) {
    // Decimal digits after an optional sign; anything else ends the number (0 for no digits).
    std::size_t i = 0;
    bool negative = false;
    // Reading the sign also steps past it, and a plus leaves negative false. The text "-12x" gives
    // -12, as the loop ends at the x.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 0x7FFFFFFF; ++i)
        value = value * 10 + (text[i] - u'0');
    return static_cast<std::int32_t>(negative ? -value : value);
}

bool endsWithBmp(const std::u16string& name) {
    return name.size() >= 4 && platform::equalsNoCase(std::u16string_view(name).substr(name.size() - 4), u".bmp");
}

SPCustomSymbol entryOf(const base::CPXMLTag& tag, std::int32_t index) {
    SPCustomSymbol entry;
    entry.index = index;
    std::vector<std::u16string> values;
    // The order is feature code, name, image, symbol minimum and maximum scale, width, height,
    // label minimum and maximum scale. Attribute names are not looked at, and attributes past the
    // ninth are not read.
    for (const base::CPXMLParam* param = tag.getFirstParam(); param && values.size() < 9; param = param->getNext()) {
        const char16_t* value = nullptr;
        param->getValue(&value);
        values.emplace_back(value ? value : u"");
    }
    // Attributes count by position; those that are missing stay 0 or empty.
    auto at = [&](std::size_t i) -> const std::u16string* { return i < values.size() ? &values[i] : nullptr; };
    if (auto v = at(0)) entry.featureCode = static_cast<std::uint16_t>(integerOf(*v));
    if (auto v = at(1)) entry.name = *v;
    if (auto v = at(2)) entry.image = *v;
    std::int32_t* numbers[] = {&entry.symbolMinScale, &entry.symbolMaxScale, &entry.width,
                               &entry.height,         &entry.labelMinScale,  &entry.labelMaxScale};
    for (std::size_t i = 0; i < 6; ++i)
        if (auto v = at(3 + i)) *numbers[i] = integerOf(*v);
    return entry;
}

}  // namespace

CPCustom& getCustomSymbols() {
    static CPCustom* instance = new CPCustom();
    return *instance;
}

std::u16string CPCustom::symbolFolderOf(const char16_t* symbolFolder) {
    std::u16string folder = symbolFolder ? symbolFolder : u"";
    if (folder.empty() || folder.back() != u'\\') folder += u'\\';
    return folder;
}

// The first "\lib" decides, in upper or lower case. For "C:\map\Lib\sym" the match is at position
// 6, so the six characters before it are kept and the result is "C:\map\custom\".
std::u16string CPCustom::customFolderOf(const char16_t* symbolFolder) {
    const std::u16string folder = symbolFolderOf(symbolFolder);
    for (std::size_t i = 0; i + 4 <= folder.size(); ++i)
        if (platform::equalsNoCase(std::u16string_view(folder).substr(i, 4), u"\\lib"))
            return folder.substr(0, i) + u"\\custom\\";
    return {};
}

// The name depends on the code alone, so installing the same code again writes to the same file.
// Code 1200 gives "custom_1200.bmp", whatever the type of the source image.
std::u16string CPCustom::installedImageOf(const char16_t* symbolFolder, std::uint16_t featureCode) {
    return symbolFolderOf(symbolFolder) + u"custom_" + platform::fromUtf8(std::to_string(featureCode)) + u".bmp";
}

// The result tells only whether the parser found a first element. A later parse error or a null
// tag ends the loop, and the entries read up to then stay added.
HRESULT CPCustom::load(base::CPFile* file, const char16_t* symbolFolder) {
    base::CPXMLParser parser(file);
    const HRESULT start = parser.seekFirstElement();
    if (failed(start)) return start;
    // Counts FC elements only, including those that addSymbol then refuses, so it stays the
    // position in the file.
    std::int32_t index = 0;
    base::CPXMLTag* tag = nullptr;
    while (!failed(parser.parseNextElement(&tag)) && tag) {
        const char16_t* name = nullptr;
        tag->getName(&name);
        if (!name || std::u16string_view(name) != u"FC") continue;
        // A failing entry keeps what it changed and does not stop the others.
        base::ignoreResult(addSymbol(entryOf(*tag, index++), symbolFolder),
                           "a failing entry keeps what it changed and does not stop the others");
    }
    return start;
}

HRESULT CPCustom::addSymbol(const SPCustomSymbol& entry, const char16_t* symbolFolder) {
    // The checks of the entry and of the custom folder come before anything is changed. Code 0 is
    // also what integerOf makes of text without digits, so such an entry is refused here.
    if (entry.featureCode == 0 || entry.name.empty()) return E_FAIL;
    const std::u16string custom = customFolderOf(symbolFolder);
    if (custom.empty()) return E_FAIL;

    const std::u16string installed = installedImageOf(symbolFolder, entry.featureCode);
    std::filesystem::path host;
    if (platform::fileExists(installed) && platform::paths().toHost(installed, host) == 0) {
        // A read-only image left by an earlier install is replaced all the same.
        std::error_code ignored;
        std::filesystem::permissions(host, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                     ignored);
    }
    if (platform::copyFile(custom + entry.image, installed, false) != 0) return E_FAIL;

    styling::CPGL* gl = styling::getGL();
    std::int32_t symbolId = 0;
    // Symbols name their pictures relative to the symbol folder, where the image has just been installed.
    const std::u16string installedName = installed.substr(symbolFolderOf(symbolFolder).size());
    // The installed name ends in .bmp for every entry, so whether the image is a bitmap is taken
    // from the name in the entry. The symbolId that comes back from this call is what the
    // presentations will draw with.
    HRESULT hr = gl->addUserSymbol(true, installedName.c_str(), endsWithBmp(entry.image), symbolId);
    if (failed(hr)) return hr;
    // A size is set only when both sides are positive; 0, which is also what a missing attribute
    // gives, leaves the symbol's size alone.
    if (entry.width > 0 && entry.height > 0) {
        styling::CPGLObject* object = nullptr;
        if (!failed(gl->getObject(symbolId, object)))
            if (auto* symbol = dynamic_cast<styling::CPGLSymbol*>(object)) symbol->setSize({entry.width, entry.height});
    }

    metadata::CPObjMetadataManager* metadata = metadata::getObjMetadataManager();
    base::ignoreResult(
        metadata->removeFeatureCode(entry.featureCode),
        "a code that was not listed is not removed, which is all that is wanted before it is listed again");
    base::ignoreResult(
        metadata->unmapFeatureCode(entry.featureCode),
        "a code that was not mapped is not unmapped, which is all that is wanted before it is mapped again");
    // The code has been removed and unmapped above, so loading the same entry again replaces its
    // listing instead of meeting its own earlier one.
    hr = metadata->mapFeatureCode(kUserCategoryType, entry.featureCode);
    if (failed(hr)) return hr;
    metadata::CPFeatureCodeMetadata* code = nullptr;
    hr = metadata::CPFeatureCodeMetadata::create(&code);
    if (failed(hr) || !code) return failed(hr) ? hr : E_FAIL;
    code->setFeatureCode(entry.featureCode);
    code->setName(entry.name.c_str());
    code->setShowState(1);
    code->setUserDefined(1);
    hr = metadata->addFeatureCode(code, entry.featureCode);
    // A code object that the manager did not accept is still owned here and has to be deleted; an
    // accepted one is left to the manager.
    if (failed(hr)) {
        delete code;
        return hr;
    }
    for (std::uint16_t groupId : {1, 2}) {
        metadata::CPCatGroupMetadata* group = nullptr;
        if (failed(metadata->getCategoryGroup(groupId, &group)) || !group) return E_FAIL;
        unsigned count = 0;
        base::ignoreResult(
            group->getCategoryCount(&count),
            "an answer of a shape or table that is valid here; the output keeps its initial value otherwise");
        for (unsigned i = 0; i < count; ++i) {
            metadata::CPCategoryMetadata* category = nullptr;
            if (failed(group->getCategory(i, &category)) || !category) continue;
            if (category->getObjTypeID() != kUserCategoryType) continue;
            base::CPArray<std::uint16_t>* codes = nullptr;
            base::ignoreResult(category->getFeatureCodes(&codes),
                               "a miss leaves the output empty, which the lines below test");
            bool present = false;
            for (std::uint32_t c = 0; codes && c < codes->getSize(); ++c)
                present = present || (*codes)[c] == entry.featureCode;
            // The entry's position in the file is passed as the place, and a code that the
            // category already holds is not inserted a second time.
            if (!present) hr = category->insertFeatureCode(entry.index, entry.featureCode);
        }
    }
    if (failed(hr)) return hr;
    return addPresentations(entry, symbolId);
}

namespace {

/// Gives every scale range of a presentation the bounds, and, with a symbol, points each range at it.
void retarget(styling::CPPresentation* presentation, std::int32_t from, std::int32_t to, std::int32_t symbolId) {
    // The type is found at run time. A scale-dependent presentation gets the bounds on every range
    // and the symbol inside the ranges; an ordinary one has no ranges, so it takes the symbol and
    // the bounds go unused. A presentation of another type is left as it is.
    if (auto* ranges = dynamic_cast<styling::CPScaleDependantPresentation*>(presentation)) {
        base::CPArray<styling::CPPresentationScale*> scales;
        base::ignoreResult(
            ranges->getScales(scales),
            "a list that cannot be read stays empty or short, and what follows works with what it holds");
        for (std::uint32_t i = 0; i < scales.getSize(); ++i) {
            scales[i]->setScaleFrom(static_cast<std::uint32_t>(from));
            scales[i]->setScaleTo(static_cast<std::uint32_t>(to));
            base::CPSmartPtr<styling::CPPresentation> inner;
            base::ignoreResult(scales[i]->getPresentation(inner),
                               "a miss leaves the output empty, which the lines below test");
            // The bounds are already set at this point, so a symbolId of 0 changes the scales
            // only. Labels are handled that way.
            if (symbolId == 0) continue;
            if (auto* ordinary = dynamic_cast<styling::CPOrdinaryPresentation*>(inner.get()))
                ordinary->setGLObjID(symbolId);
        }
    } else if (auto* ordinary = dynamic_cast<styling::CPOrdinaryPresentation*>(presentation)) {
        if (symbolId != 0) ordinary->setGLObjID(symbolId);
    }
}

}  // namespace

HRESULT CPCustom::addPresentations(const SPCustomSymbol& entry, std::int32_t symbolId) {
    base::CPArray<base::CPSmartPtr<styling::CPProfile>> profiles;
    base::ignoreResult(styling::getProfileManager()->getProfiles(profiles),
                       "a list that cannot be read stays empty or short, and what follows works with what it holds");
    // S_OK stands when no profile presents the user category. The loop below compares i + 1 with
    // the size, because size - 1 would wrap to a huge unsigned number for an empty list.
    HRESULT hr = S_OK;
    // The last profile of the list is left as it is.
    for (std::uint32_t i = 0; i + 1 < profiles.getSize(); ++i) {
        styling::CPProfile* profile = profiles[i].get();
        if (!profile || profile->getID() == kSkippedProfileClass) continue;
        base::CPSmartPtr<styling::CPObjectTypePresentation> type;
        if (failed(profile->findObjectTypePresentation(kUserCategoryType, type)) || !type) continue;
        const std::uint16_t code = entry.featureCode;
        base::ignoreResult(type->removeFeatureCodePresentation(&code),
                           "a code that the type did not present is not removed, and its new presentation is added "
                           "below all the same");

        base::CPSmartPtr<styling::CPFeatureCodePresentation> own;
        hr = styling::CPFeatureCodePresentation::create(own);
        if (failed(hr) || !own) return failed(hr) ? hr : E_FAIL;
        own->setID(code);
        base::CPSmartPtr<styling::CPPresentation> typePresentation, presentation;
        // The changes go into a clone, because the user category's own presentation is the pattern
        // from which the next entries are copied too.
        if (succeeded(type->getPresentation(typePresentation)) && typePresentation &&
            succeeded(typePresentation->clone(presentation)) && presentation) {
            retarget(presentation.get(), entry.symbolMinScale, entry.symbolMaxScale, symbolId);
            own->setPresentation(presentation);
        }
        base::CPPosition position;
        base::CPSmartPtr<styling::CPAttributeTypePresentation> attribute;
        for (HRESULT more = type->getFirstAttributePresentation(position, attribute); succeeded(more) && attribute;
             more = type->getNextAttributePresentation(position, attribute)) {
            base::CPSmartPtr<styling::CPAttributeTypePresentation> copy;
            if (failed(attribute->clone(copy)) || !copy) continue;
            const std::uint16_t id = copy->getID();
            // Only the label gets the label scales; the other attributes are copied as they are.
            // The 0 keeps the label from being pointed at the new symbol.
            if (id == kLabelAttribute && copy->presentation())
                retarget(copy->presentation(), entry.labelMinScale, entry.labelMaxScale, 0);
            base::ignoreResult(own->addAttributePresentation(&id, copy),
                               "an attribute listed twice keeps its first copy");
            attribute = nullptr;
            if (position.isNull()) break;
        }
        own->setProfile(profile);
        hr = type->addFeatureCodePresentation(code, own);
        if (failed(hr)) return hr;
        // The twin is cloned only after the first presentation has its content, attributes and
        // profile, and then gets its own id. Code 1200 (0x04B0) has its twin under 33968 (0x84B0).
        base::CPSmartPtr<styling::CPFeatureCodePresentation> twin;
        hr = own->clone(twin);
        if (failed(hr) || !twin) return failed(hr) ? hr : E_FAIL;
        twin->setID(static_cast<std::uint16_t>(code | 0x8000));
        hr = type->addFeatureCodePresentation(static_cast<std::uint16_t>(code | 0x8000), twin);
        if (failed(hr)) return hr;
    }
    return hr;
}

}  // namespace kernel
