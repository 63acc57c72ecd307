// Keyboard settings, small shared records and the rows of the file dialog and
// search result lists.

#include "device/ui/keyboard_config.h"
#include "device/ui/list_box.h"
#include "device/ui/list_items.h"
#include "device/ui/shared_records.h"
#include "device/ui/skin_access.h"

#include "config/flavour.h"
#include "config/settings_loader.h"
#include "platform/gfx/device_context.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <map>

namespace device {
namespace {

using platform::rgb;

TEST(KeyboardConfig, LoadsWhatIsStoredAndSavesBoth) {
    // Declared first and so destroyed last: the registry and settings scopes below end while their
    // folder still exists.
    testsupport::TempFolder folder;
    kernel::ScopedFlavour flavour{kernel::FlavourKind::pc};
    const testsupport::ScopedRegistryFile registryFile(folder / "registry");
    const testsupport::ScopedSettingsFolder settingsFolder(folder.path());
    {
        // Stores the zoom alone, in a scope of its own, so that the load below finds one value
        // present and the other absent.
        CPKeyboardConfig config;
        kernel::CPSettingsLoader loader;
        ASSERT_EQ(config.openUserKey(loader, config.getKeyPath()), base::S_OK);
        EXPECT_EQ(loader.writeDWord(2, u"KeyboardZoom"), base::S_OK);
        EXPECT_EQ(loader.closeSettings(true), base::S_OK);
    }
    CPKeyboardConfig config;
    // A value that is stored nowhere: if load reset absent settings, the 7 would be lost.
    config.keyboardABC = 7;
    EXPECT_EQ(config.load(), base::S_OK);
    EXPECT_EQ(config.keyboardABC, 7u);  // absent: kept
    EXPECT_EQ(config.keyboardZoom, 2u);
    config.keyboardABC = 1;
    EXPECT_EQ(config.save(), base::S_OK);
    // A fresh object has nothing in memory from the save, so both values must come from the store.
    // The zoom of 2 was loaded and then written back unchanged.
    CPKeyboardConfig again;
    EXPECT_EQ(again.load(), base::S_OK);
    EXPECT_EQ(again.keyboardABC, 1u);
    EXPECT_EQ(again.keyboardZoom, 2u);
    // The open settings are shared through static state, so they are closed before the local
    // folder and scopes go away.
    kernel::CPSettingsLoader::closeAll();
}

TEST(SharedRecords, RectanglesThatOnlyTouchHaveNoCommonPart) {
    const CPGPRect a{0, 10, 0, 10};  // top, bottom, left, right
    CPGPRect out;
    // The second rectangle begins at column 10, where the first ends. The answer is false, yet out
    // is still filled in, with the greater of the two left edges.
    EXPECT_FALSE(intersectRects(a, {0, 10, 10, 20}, out));
    EXPECT_FLOAT_EQ(out.left, 10);
    EXPECT_TRUE(intersectRects(a, {5, 15, 5, 15}, out));
    EXPECT_FLOAT_EQ(out.right - out.left, 5);
    EXPECT_TRUE(intersectRects(a, {20, 30, 20, 30}, out));  // apart: a negative extent still answers true
    EXPECT_TRUE(nearlyEqual(1.0f, 1.0f));
    // A difference of 0.0001 already counts as unequal.
    EXPECT_FALSE(nearlyEqual(1.0f, 1.0001f));
}

TEST(SharedRecords, GuidsAndViewStatesStartAtZero) {
    // Starts with non-zero values everywhere, so a field that initGuid skipped would show.
    SPGuid guid{0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    initGuid(guid);
    EXPECT_EQ(guid.data1, 0u);
    EXPECT_EQ(guid.data4[7], 0);
    SPViewStateBlock state;
    // Any byte that clearViewState left alone would still read 0xAB.
    state.fill(0xAB);
    clearViewState(state);
    for (std::uint8_t byte : state) EXPECT_EQ(byte, 0);
}

/// An icon strip whose frames have colours of their own.
class Strip : public CPImageSource {
public:
    // Makes itself the image source shared by all controls, and the destructor takes it out again.
    // A test must therefore keep its strip alive while it draws.
    explicit Strip(int frames) {
        bitmap = platform::Bitmap::make(frames * 10, 10);
        for (int f = 0; f < frames; ++f)
            for (int x = 0; x < 10; ++x)
                for (int y = 0; y < 10; ++y) bitmap->setPixel(f * 10 + x, y, colour(f));
        setImageSource(this);
    }
    ~Strip() override { setImageSource(nullptr); }
    // Frame 0 gets red 40, so no frame is black like the canvas. Frame 5 gets 240; a seventh frame
    // would need 280, which does not fit in a byte.
    static platform::Color colour(int frame) { return rgb(static_cast<std::uint8_t>(40 * (frame + 1)), 0, 0); }
    platform::BitmapRef acquireImage(const char16_t*) override { return bitmap; }
    void releaseImage(const char16_t*) override {}
    platform::BitmapRef bitmap;
};

// The canvas is black, so a pixel that still reads black shows that no icon was drawn there.
std::unique_ptr<platform::DeviceContext> canvas() {
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 300, 40));
    dc->fillSolidRect({0, 0, 300, 40}, rgb(0, 0, 0));
    return dc;
}

TEST(ListRows, FileRowsShowTheIconOfTheirKindAndTheSelectedFrames) {
    Strip strip(6);
    CPFileListBox list;
    list.setIconNames(u"files.bmp");
    const struct {
        CPFileListItem::Kind kind;
        bool selected;
        // The six frames are the three kinds followed by the same three selected: a folder is
        // frame 1, and selected 1 + 3 = 4.
        int frame;
    } cases[] = {{CPFileListItem::kFile, false, 0},
                 {CPFileListItem::kFolder, false, 1},
                 {CPFileListItem::kUp, false, 2},
                 {CPFileListItem::kFolder, true, 4}};
    for (const auto& c : cases) {
        auto dc = canvas();
        CPFileListItem item;
        item.kind = c.kind;
        // Row 0 is the one drawn, so index 0 selects it and -1 selects none.
        list.setSelected(c.selected ? 0 : -1);
        list.drawItem(dc.get(), nullptr, {0, 0, 300, 40}, &item, 0);
        EXPECT_EQ(dc->getPixel(5, 20), Strip::colour(c.frame)) << c.frame;
    }
}

TEST(ListRows, ResultRowsShowAnIconOnlyWhenTheItemNamesOne) {
    Strip strip(2);
    CPResultListBox list;
    list.setIconNames(u"result.bmp");
    CPResultListItem item;
    item.setText(u"Kraków#Małopolska");
    auto dc = canvas();
    list.drawItem(dc.get(), nullptr, {0, 0, 300, 40}, &item, 0);
    // Icon names are set on the list, but the item has no icon text, so the background stays
    // black.
    EXPECT_EQ(dc->getPixel(5, 20), rgb(0, 0, 0));
    item.iconText = u"poi";
    // This strip has two frames, plain and selected, so the selected row takes frame 1.
    list.setSelected(0);
    list.drawItem(dc.get(), nullptr, {0, 0, 300, 40}, &item, 0);
    EXPECT_EQ(dc->getPixel(5, 20), Strip::colour(1));
}

}  // namespace
}  // namespace device
