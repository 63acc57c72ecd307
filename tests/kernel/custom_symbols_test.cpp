/*
 * Checks how the kernel's start turns the entries of a custom symbol list into usable map symbols.
 * Each test writes pictures and an XML list into the fixture's folder, names the list in the
 * CustomPath setting and calls start(), which does the installing. The results are then read back
 * from the places an entry ends up in: the Symbols folder, the symbol count, the metadata and its
 * category groups, and the profiles. One test goes on to draw the installed symbols into a bitmap
 * and looks at the pixels. The files and the setting must be in place before start().
 */
#include <gtest/gtest.h>

#include "kernel/custom_symbols.h"
#include "kernel_fixture.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/device_context.h"
#include "styling/gl.h"
#include "styling/gl_symbol.h"
#include "styling/presentation.h"
#include "styling/profile.h"
#include "styling/profile_manager.h"
#include "support/emf_builder.h"

#include <fstream>

namespace kerneltest {
namespace {

using base::S_OK;
using kernel::CPCustom;
using kernel::CPKernel;
using kernel::FlavourKind;

// The path is cut at its "Lib" folder, whatever the letter case, and "custom\" takes the place of
// that folder and all below it. A path without "Lib" gives an empty result. The installed image's
// name is built from the code, and a separator is added only where the folder lacks one.
TEST(CustomFolders, TheCustomFolderReplacesLibAndWhatFollows) {
    EXPECT_EQ(CPCustom::customFolderOf(u"D:\\App\\Lib\\Symbols"), u"D:\\App\\custom\\");
    EXPECT_EQ(CPCustom::customFolderOf(u"D:\\App\\LIB\\"), u"D:\\App\\custom\\");
    EXPECT_EQ(CPCustom::customFolderOf(u"D:\\App\\Symbols"), u"");
    EXPECT_EQ(CPCustom::installedImageOf(u"D:\\App\\Lib\\Symbols", 7001), u"D:\\App\\Lib\\Symbols\\custom_7001.bmp");
    EXPECT_EQ(CPCustom::installedImageOf(u"D:\\App\\Lib\\Symbols\\", 7), u"D:\\App\\Lib\\Symbols\\custom_7.bmp");
}

class CustomSymbols : public KernelFixture {};

TEST_P(CustomSymbols, EachEntryBecomesAFeatureCodeOfTheUserTypeAndASymbol) {
    writeText(folder / "App" / "custom" / "dom.bmp", "BM image");
    writeText(folder / "App" / "custom" / "foto.JPG", "not a bitmap");
    writeText(folder / "App" / "Lib" / "Symbols" / "custom_7002.bmp", "old");
    // Leaves the old image with no write permission, so that the install cannot simply write over
    // it.
    fs::permissions(folder / "App" / "Lib" / "Symbols" / "custom_7002.bmp", fs::perms::owner_read);
    // Of the five entries two are valid, 7001 and 7002. The others each fail for one reason: code
    // 0, an element that is not FC, and an image that does not exist. 7002 also shows that an
    // image's content is not checked at this stage and that a height without a width is accepted.
    writeText(folder / "custom.xml", R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<symbols>
  <FC code="7001" name="Moje" image="dom.bmp" a="100" b="5000" w="16" h="16" c="200" d="3000"/>
  <FC code="0" name="Zero" image="dom.bmp"/>
  <other code="7003" name="Inne" image="dom.bmp"/>
  <FC code="7002" name="Foto" image="foto.JPG" a="1" b="2" w="0" h="30"/>
  <FC code="7004" name="Brak" image="none.bmp"/>
</symbols>)");
    values.emplace_back(u"CustomPath", in("custom.xml"));
    ASSERT_EQ(start(), S_OK);

    const fs::path symbols = folder / "App" / "Lib" / "Symbols";
    // The image is copied unchanged under its code's name. Even foto.JPG ends up as
    // custom_7002.bmp, with its text intact.
    EXPECT_EQ(readText(symbols / "custom_7001.bmp"), "BM image");
    // A read-only image of an earlier install is replaced.
    EXPECT_EQ(readText(symbols / "custom_7002.bmp"), "not a bitmap");
    EXPECT_FALSE(fs::exists(symbols / "custom_0.bmp"));
    EXPECT_FALSE(fs::exists(symbols / "custom_7003.bmp"));
    EXPECT_FALSE(fs::exists(symbols / "custom_7004.bmp"));

    std::int32_t userSymbols = 0;
    base::ignoreResult(styling::getGL()->getUserSymbolCount(userSymbols),
                       "setup: the checks that follow see what it did");
    // Just 7001 and 7002 count; the rejected entries leave no symbol behind.
    EXPECT_EQ(userSymbols, 2);

    metadata::CPObjMetadataManager* metadata = metadata::getObjMetadataManager();
    for (std::uint16_t code : {7001, 7002}) {
        std::uint16_t type = 0;
        EXPECT_EQ(metadata->getObjectTypeOfFeatureCode(code, &type), S_OK) << code;
        EXPECT_EQ(type, kernel::kUserCategoryType);
        metadata::CPFeatureCodeMetadata* entry = nullptr;
        ASSERT_EQ(metadata->getFeatureCodeMetadata(code, &entry), S_OK) << code;
        EXPECT_EQ(entry->getUserDefined(), 1);
        EXPECT_EQ(entry->getShowState(), 1);
    }
    std::uint16_t type = 0;
    // An entry whose image is missing is dropped as a whole: its code gets no object type either.
    EXPECT_NE(metadata->getObjectTypeOfFeatureCode(7004, &type), S_OK);

    // Every profile but the last and those of class 226 draws the codes, and their twins, with the new symbols.
    for (std::uint16_t profileClass : {225, 226, 224}) {
        base::CPSmartPtr<styling::CPProfile> profile;
        ASSERT_EQ(styling::getProfileManager()->getProfile(profileClass, profile), S_OK) << profileClass;
        base::CPSmartPtr<styling::CPObjectTypePresentation> users;
        ASSERT_EQ(profile->findObjectTypePresentation(369, users), S_OK);
        // The twin of a code is the same number with the top bit set: 7001 is 0x1B59 and its twin
        // 0x9B59. Both need a presentation of their own.
        for (std::uint16_t code : {7001, 0x8000 | 7001, 7002}) {
            base::CPSmartPtr<styling::CPFeatureCodePresentation> own;
            const bool found = base::succeeded(users->findFeatureCodePresentation(code, own)) && own;
            // Of the three classes only 225 is expected to know the codes. For the other two the
            // lookup must find nothing, and the loop moves on because there is no presentation to
            // inspect.
            EXPECT_EQ(found, profileClass == 225) << profileClass << " " << code;
            if (!found) continue;
            base::CPSmartPtr<styling::CPPresentation> presentation;
            base::ignoreResult(own->getPresentation(presentation), "setup: the checks that follow see what it did");
            auto* ordinary = dynamic_cast<styling::CPOrdinaryPresentation*>(presentation.get());
            ASSERT_NE(ordinary, nullptr);
            // Guards against a code that was added to the profile but not tied to the symbol made
            // for it.
            EXPECT_NE(ordinary->getGLObjID(), 1) << code;
        }
    }
    // Both groups must list the new codes in their first category, with 7001, the first valid
    // entry of the list, in front.
    for (std::uint16_t group : {1, 2}) {
        metadata::CPCatGroupMetadata* categories = nullptr;
        ASSERT_EQ(metadata->getCategoryGroup(group, &categories), S_OK);
        metadata::CPCategoryMetadata* category = nullptr;
        ASSERT_EQ(categories->getCategory(0, &category), S_OK);
        base::CPArray<std::uint16_t>* codes = nullptr;
        base::ignoreResult(category->getFeatureCodes(&codes), "setup: the checks that follow see what it did");
        ASSERT_NE(codes, nullptr);
        ASSERT_GE(codes->getSize(), 1u);
        EXPECT_EQ((*codes)[0], 7001);
    }
}

TEST_P(CustomSymbols, ACategoryPictureInAnEnhancedMetafileDrawsItsSymbol) {
    // A red disc on a transparent ground, and a damaged copy of it cut in half.
    testsupport::EmfBuilder pin(100, 100);
    // The disc covers 10 to 90 of a 100 by 100 picture. Without a pen it has no outline, and the
    // corners are left unpainted, which the check of the transparent ground relies on.
    pin.select(testsupport::EmfBuilder::kNullPen).solidBrush(1, 255, 0, 0).select(1).ellipse(10, 10, 90, 90);
    const std::vector<std::uint8_t> bytes = pin.build();
    fs::create_directories(folder / "App" / "custom");
    fs::create_directories(folder / "App" / "Lib" / "Symbols");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before start() reads it.
    std::ofstream(folder / "App" / "custom" / "pin.emf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(folder / "App" / "custom" / "cut.emf", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() / 2));
    writeText(folder / "custom.xml", R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<symbols>
  <FC code="7005" name="Pin" image="pin.emf" a="1" b="50000" w="500" h="500" c="1" d="50000"/>
  <FC code="7006" name="Cut" image="cut.emf" a="1" b="50000" w="500" h="500" c="1" d="50000"/>
</symbols>)");
    values.emplace_back(u"CustomPath", in("custom.xml"));
    ASSERT_EQ(start(), S_OK);

    base::CPSmartPtr<styling::CPProfile> profile;
    // Class 225 is used because its profile receives the custom codes.
    ASSERT_EQ(styling::getProfileManager()->getProfile(225, profile), S_OK);
    base::CPSmartPtr<styling::CPObjectTypePresentation> users;
    ASSERT_EQ(profile->findObjectTypePresentation(369, users), S_OK);
    // Follows a code from its presentation to the symbol object and draws that at (30, 30). A
    // failed ASSERT leaves this lambda alone, not the test, so the pixel checks after the call
    // still run; for the same reason the lambda must return nothing.
    const auto drawCategory = [&](std::uint16_t code, platform::Bitmap& target) {
        base::CPSmartPtr<styling::CPFeatureCodePresentation> own;
        ASSERT_TRUE(base::succeeded(users->findFeatureCodePresentation(code, own)) && own) << code;
        base::CPSmartPtr<styling::CPPresentation> presentation;
        base::ignoreResult(own->getPresentation(presentation), "setup: the checks that follow see what it did");
        auto* ordinary = dynamic_cast<styling::CPOrdinaryPresentation*>(presentation.get());
        ASSERT_NE(ordinary, nullptr);
        styling::CPGLObject* object = nullptr;
        ASSERT_EQ(styling::getGL()->getObject(ordinary->getGLObjID(), object), S_OK);
        auto* symbol = dynamic_cast<styling::CPGLSymbolVector*>(object);
        ASSERT_NE(symbol, nullptr) << "a picture that is no .bmp makes a vector symbol";
        platform::DeviceContext context;
        // The context wants shared ownership, but the bitmap belongs to the caller. The empty
        // deleter keeps it alive when the context goes, so its pixels can still be read.
        context.selectObject(std::shared_ptr<platform::Bitmap>(&target, [](platform::Bitmap*) {}));
        styling::CPDC dc;
        styling::SPDeviceMetrics metrics;
        // Fixed metrics make the symbol's size in pixels the same on every machine.
        metrics.dpiX = metrics.dpiY = 96;
        metrics.horzRes = target.width();
        metrics.vertRes = target.height();
        dc.attachWithMetrics(&context, metrics);
        // The cut picture was installed without complaint; the damage shows only here, when the
        // symbol is created.
        const base::HRESULT created = symbol->create(&dc);
        EXPECT_EQ(base::succeeded(created), code == 7005) << "a damaged picture is refused: " << created;
        // Drawing is called even after a failed create and must still report success, so that one
        // bad picture does not stop the drawing of a map.
        EXPECT_EQ(symbol->draw(&dc, 30, 30, styling::GL_POS_CENTER, false, false, nullptr), S_OK);
        // The context is local to this lambda, so it is detached before it goes out of scope.
        dc.detach();
    };
    const platform::Color white = platform::rgb(255, 255, 255), red = platform::rgb(255, 0, 0);

    // 500 hundredths of a millimetre at 96 dots an inch: a symbol of 19 pixels centred on (30, 30).
    platform::BitmapRef drawn = platform::Bitmap::make(60, 60);
    drawn->fill(white);
    drawCategory(7005, *drawn);
    EXPECT_EQ(drawn->pixel(30, 30), red) << "the disc's centre";
    // The box covers about 20.5 to 39.5, so (21, 21) is inside it, but it lies 12.7 from the
    // centre while the disc's radius is about 7.6. (5, 5) below is outside the box altogether.
    EXPECT_EQ(drawn->pixel(21, 21), white) << "the box's corner keeps the map beneath";
    EXPECT_EQ(drawn->pixel(5, 5), white);
    int reds = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) reds += drawn->pixel(x, y) == red;
    // The disc takes 80 of 100 units, so 0.8 * 19 is about 15 pixels across and some 180 in area.
    // The lower bound of 120 leaves room for edge pixels; the upper one is the full box, 19 * 19 =
    // 361.
    EXPECT_GT(reds, 120) << "a disc of some 15 pixels across";
    EXPECT_LT(reds, 361) << "no more than its box";

    platform::BitmapRef damaged = platform::Bitmap::make(60, 60);
    damaged->fill(white);
    // The same steps with the cut picture: any pixel that is not white means part of the damaged
    // picture was drawn.
    drawCategory(7006, *damaged);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(damaged->pixel(x, y), white) << "a damaged picture draws nothing";
}

TEST_P(CustomSymbols, WithoutASettingTheStepAddsNothing) {
    ASSERT_EQ(start(), S_OK);
    // Starts at -1 so that the 0 expected below has to come from the call, whose result is
    // ignored.
    std::int32_t userSymbols = -1;
    base::ignoreResult(styling::getGL()->getUserSymbolCount(userSymbols),
                       "setup: the checks that follow see what it did");
    EXPECT_EQ(userSymbols, 0);
}

// Installing custom symbols is expected to work alike in both flavours, so each test runs once for
// pc and once for device.
INSTANTIATE_TEST_SUITE_P(BothPrograms, CustomSymbols, ::testing::Values(FlavourKind::pc, FlavourKind::device),
                         flavourName);

}  // namespace
}  // namespace kerneltest
