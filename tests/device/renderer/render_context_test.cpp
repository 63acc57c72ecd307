// The render context's style table and dispatch, without drawing.

#include "config/flavour.h"
#include "config/settings_loader.h"
#include "device/renderer/area_builder.h"
#include "device/renderer/gles_api.h"
#include "device/renderer/line_builder.h"
#include "platform/os/path.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace device {
namespace {

// Checks the render context as a style table and dispatcher, with no frame drawn. Styles are
// registered under an id; buildObject() looks up the style a request names and passes the request
// to the builder for its kind, with null as the answer when either is missing. The fixture gives
// the scene list its arena before the context gets the list. Two small helpers are tested as well:
// the integer vector length and the reading of a user setting with a default.
class RenderContext : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(list_.setupArena(4096), 1);
        context_.setSceneList(&list_);
    }
    // The tests never delete these styles: they hand them to registerStyle(), and
    // releaseResources() empties the table.
    SPGLStyle* style(std::int32_t kind) {
        auto* s = new SPGLStyle;
        s->m_nKind = kind;
        s->m_nWidth = 2;
        return s;
    }
    SPGLTileTransform transform_;
    CPGLRenderContextImpl context_{&transform_};
    CPGLSceneListImpl list_;
};

TEST_F(RenderContext, RequestsGoToTheBuilderOfTheirKind) {
    context_.registerStyle(1, style(1));
    // Id 5 holds a style of kind 1: the id of a style and the kind of a request are separate
    // numbers.
    context_.registerStyle(5, style(1));
    const base::CPPOINT points[2] = {{0, 0}, {10, 0}};
    SPGLDrawRequest r;
    r.m_nPoints = 2;
    r.m_pPoints = points;
    std::int32_t more = 0;
    r.m_nStyleId = 9;
    r.m_nKind = 1;
    EXPECT_EQ(context_.buildObject(r, more), nullptr) << "a style never registered";
    r.m_nStyleId = 1;
    CPGLSceneObject* line = context_.buildObject(r, more);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getKind(), 1);
    r.m_nKind = 5;
    EXPECT_EQ(context_.buildObject(r, more), nullptr) << "no builder of kind 5";
    r.m_nKind = 4;
    // Set to 1 beforehand so that the 0 below proves the call writes it even when it builds
    // nothing.
    more = 1;
    EXPECT_EQ(context_.buildObject(r, more), nullptr) << "no icon set in this core";
    EXPECT_EQ(more, 0);
    EXPECT_EQ(context_.m_nCurrentStyle, 0);

    list_.add(line);
    // The list does not look for duplicates, so the same object counts twice.
    list_.add(line);
    EXPECT_EQ(list_.m_nLines, 2);
    EXPECT_EQ(list_.m_nTotal, 2);
    EXPECT_EQ(list_.m_world.getSize(), 2u);
    // Also winds the arena back to its start, so objects built in it must not be used after this.
    list_.empty();
    EXPECT_EQ(list_.m_nTotal, 0);
    EXPECT_EQ(list_.m_arena.m_nUsed, 0u);
}

TEST_F(RenderContext, AFaceWithoutAResourceEntryFallsBackToArial) {
    testsupport::TempFolder folder;
    std::filesystem::create_directories(folder / "VGA");
    // One letter is enough: registering a face asks for an entry of that name, not for a usable
    // font. Both resolution folders get one, so the result does not depend on the screen.
    std::ofstream(folder / "VGA" / "Tahoma") << "x";
    std::filesystem::create_directories(folder / "QVGA");
    std::ofstream(folder / "QVGA" / "Tahoma") << "x";
    context_.setResourceFolder((platform::paths().fromHost(folder.path()) + u"\\").c_str());
    // Sums each character times its index, so the first one adds nothing. For Arial that is 114 *
    // 1 + 105 * 2 + 97 * 3 + 108 * 4 = 1047.
    auto key = [](const char16_t* face) {
        std::int32_t k = 0;
        for (int i = 0; face[i]; ++i) k += i * face[i];
        return k;
    };
    SPGLStyle* tahoma = style(3);
    // Seven characters are the six letters and the closing zero.
    std::copy_n(u"Tahoma", 7, tahoma->m_szFaceName);
    SPGLStyle* missing = style(3);
    std::copy_n(u"Nowhere Sans", 13, missing->m_szFaceName);
    EXPECT_EQ(context_.registerStyle(1, tahoma), 1);
    EXPECT_EQ(context_.registerStyle(2, missing), 2);
    EXPECT_EQ(std::u16string(tahoma->m_szFaceName), u"Tahoma");
    EXPECT_EQ(tahoma->m_nFontId, key(u"Tahoma"));
    // The fallback overwrites the face name in the style itself, and the font id is made from the
    // new name.
    EXPECT_EQ(std::u16string(missing->m_szFaceName), u"Arial");
    EXPECT_EQ(missing->m_nFontId, key(u"Arial"));

    context_.registerStyle(3, style(1));
    context_.setKindFilter(3);
    int fonts = 0;
    while (SPGLStyle* s = context_.nextStyle()) fonts += s->m_nKind == 3;
    EXPECT_EQ(fonts, 2);
    // Filter 0 lets all kinds through, and the walk starts anew: two fonts and one line style make
    // three.
    context_.setKindFilter(0);
    int all = 0;
    while (context_.nextStyle()) ++all;
    EXPECT_EQ(all, 3);
    EXPECT_EQ(context_.releaseResources(), 0);
    EXPECT_EQ(context_.findStyle(1), nullptr);
}

TEST(VectorLength, TruncatesTheRoot) {
    EXPECT_EQ(vectorLength(3, 4), 5);
    EXPECT_EQ(vectorLength(1, 1), 1);
    // The squares add up to 2,500,000,000, more than a signed 32-bit integer holds, so the sum
    // needs a wider type.
    EXPECT_EQ(vectorLength(-30000, 40000), 50000);
}

TEST(UserSetting, AMissingValueReadsAsItsDefaultAndIsWrittenBack) {
    testsupport::TempFolder folder;
    kernel::ScopedFlavour flavour{kernel::FlavourKind::device};
    const testsupport::ScopedSettingsFolder settingsFolder(folder.path());
    std::uint32_t value = 0;
    EXPECT_EQ(readUserSettingDWord(u"Wendar\\Map\\ForceSoftwareRendering", value, 1, 1), 0) << "no key yet";
    value = 0;
    {
        // Writing an unrelated value creates the key, so the next read finds the key but not its
        // value.
        kernel::CPSettingsLoader settings(base::kHKeyCurrentUser, u"Wendar\\Map");
        EXPECT_EQ(settings.writeDWord(3, u"MSAA"), base::S_OK);
        EXPECT_EQ(settings.closeSettings(true), base::S_OK);
    }
    // A missing value still returns 0, but with 1 as the last argument the 0 held in value is
    // stored for the next reader.
    EXPECT_EQ(readUserSettingDWord(u"Wendar\\Map\\ForceSoftwareRendering", value, 1, 1), 0);
    EXPECT_EQ(value, 0u);
    // A number that was never stored, so the 0 read back must come from the settings.
    value = 7;
    EXPECT_EQ(readUserSettingDWord(u"Wendar\\Map\\ForceSoftwareRendering", value, 1, 0), 1) << "written before";
    EXPECT_EQ(value, 0u);
    {
        kernel::CPSettingsLoader settings(base::kHKeyCurrentUser, u"Wendar\\Map");
        EXPECT_EQ(settings.writeDWord(1, u"ForceSoftwareRendering"), base::S_OK);
        EXPECT_EQ(settings.closeSettings(true), base::S_OK);
    }
    EXPECT_EQ(readUserSettingDWord(u"Wendar\\Map\\ForceSoftwareRendering", value, 1, 0), 1);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(readUserSettingDWord(u"", value, 1, 0), 0);
    // Comes before the locals end, so no settings stay open when the temporary folder goes.
    kernel::CPSettingsLoader::closeAll();
}

}  // namespace
}  // namespace device
