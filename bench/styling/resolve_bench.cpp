// Presentation resolution through the cache, as the map view asks for it:
// every drawn object asks for the presentations of its feature code (with
// ten attributes) at the frame's scale, and the scale changes now and then.

#include <filesystem>
#include <random>
#include <vector>

#include "base/io/disk_file.h"
#include "metadata/obj_metadata_manager.h"
#include "platform/os/text.h"
#include "styling/presentation_cache.h"
#include "styling/profile_manager.h"
#include "support/figures.h"

using base::CPSmartPtr;
using namespace styling;

namespace {

// The sources of the styles, named by the build: a path made from the compiled file's own name goes wrong when a
// compiler cache rewrites it.
const std::filesystem::path kAssets = std::filesystem::path(WENDAR_ASSETS_DIR) / "styling";

std::unique_ptr<base::CPDiskFile> openAsset(const char* name) {
    std::u16string path = u"C:" + platform::fromUtf8((kAssets / name).lexically_normal().string());
    for (auto& c : path)
        if (c == u'/') c = u'\\';
    auto file = std::make_unique<base::CPDiskFile>();
    if (base::failed(file->open(path.c_str(), base::kFileRead | base::kFileShareRead))) return nullptr;
    return file;
}

std::vector<WORD> catalogueCodes() {
    std::vector<WORD> codes;
    metadata::CPObjMetadataManager* catalogue = metadata::getObjMetadataManager();
    for (auto pos = catalogue->getFirstObjectType(); !pos.isNull();) {
        metadata::CPObjectTypeMetadata* type = nullptr;
        base::ignoreResult(catalogue->getNextObjectType(pos, &type), "setup: the checks that follow see what it did");
        UINT count = 0;
        base::ignoreResult(type->getFeatureCodeCount(&count), "setup: the checks that follow see what it did");
        for (UINT i = 0; i < count; ++i) {
            metadata::CPFeatureCodeMetadata* code = nullptr;
            base::ignoreResult(type->getFeatureCode(i, &code), "setup: the checks that follow see what it did");
            codes.push_back(code->getFeatureCode());
        }
    }
    return codes;
}

}  // namespace

WENDAR_FIGURE(styling_resolve) {
    registerPresentationClasses();
    auto meta = openAsset("metadata.xml");
    auto file = openAsset("profiles.xml");
    CPProfileManager manager;
    if (!meta || !file || base::failed(metadata::getObjMetadataManager()->loadXML(meta.get())) ||
        base::failed(manager.loadXML(file.get())))
        return;
    CPSmartPtr<CPProfile> profile;
    base::ignoreResult(manager.getProfile(225, profile), "setup: the checks that follow see what it did");
    CPPresentationCache cache(profile);

    // The objects of one frame: codes drawn at random from the catalogue.
    const std::vector<WORD> codes = catalogueCodes();
    std::mt19937 random(7);
    std::vector<WORD> frame(10000);
    for (auto& code : frame) code = codes[random() % codes.size()];

    constexpr int kFrames = 100;
    constexpr UINT kScales[] = {5000, 20000, 100000, 500000};
    std::size_t drawn = 0;
    const double hits = bench::seconds([&] {
        for (int f = 0; f < kFrames; ++f) {
            const UINT scale = kScales[(f / 10) % 4];  // the user zooms every tenth frame
            for (WORD code : frame) {
                base::CPArray<CPSmartPtr<CPPresentation>>* list = nullptr;
                base::ignoreResult(cache.getPresentations(code, 10, scale, &list),
                                   "setup: the checks that follow see what it did");
                drawn += (*list)[0] ? 1 : 0;
            }
        }
    });
    bench::keep(drawn);
    bench::report("styling.resolve_ns", hits * 1e9 / (kFrames * frame.size()));

    // Every lookup resolved through the profile: the scale differs from the
    // previous lookup's, as it does for every code in the first frame after a zoom.
    const double misses = bench::seconds([&] {
        UINT scale = 20000;
        for (int f = 0; f < 10; ++f) {
            for (WORD code : frame) {
                base::CPArray<CPSmartPtr<CPPresentation>>* list = nullptr;
                ++scale;
                base::ignoreResult(cache.getPresentations(code, 10, scale, &list),
                                   "setup: the checks that follow see what it did");
                drawn += (*list)[0] ? 1 : 0;
            }
        }
    });
    bench::keep(drawn);
    bench::report("styling.resolve_uncached_ns", misses * 1e9 / (10 * frame.size()));
}
