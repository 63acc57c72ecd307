// The skin manager loads the skins of both orientations and answers the one
// that fits the screen as it is turned now.

#include "device/ui/skin_manager.h"

#include "platform/os/device.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace device {
namespace {

// Writes empty skin files named after their screen sizes into a temporary folder and has the
// manager load them from there. Each test gets a new manager from SetUp, while the screen size set
// by setScreenClientSize is shared by the whole process. The current skin follows that size at the
// moment of the question, so the tests set it before they ask. The ScreenClass tests at the end
// use no manager and check where that size comes from.
class SkinManager : public ::testing::Test {
protected:
    void SetUp() override { manager = CPSkinManager::createInstance(); }
    // The screen size outlives the manager and is put back to 0 x 0, or the next test would start
    // with this one's.
    void TearDown() override {
        CPSkinManager::destroyInstance();
        setScreenClientSize(0, 0);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before
    // loadSkins reads it.
    void write(const char* name) { std::ofstream(folder / name) << "<Skin/>"; }
    std::u16string programFolder() const { return platform::paths().fromHost(folder.path()); }

    testsupport::TempFolder folder;
    CPSkinManager* manager = nullptr;
};

TEST_F(SkinManager, ChoosesTheSkinOfTheScreensOrientation) {
    write("Skin240x320.xml");
    write("Skin320x240.xml");
    setScreenClientSize(240, 320);
    ASSERT_TRUE(manager->loadSkins(programFolder().c_str(), 240, 320));
    // One call loads both files: the size asked for and the same size with its sides swapped.
    EXPECT_EQ(manager->getSkins().size(), 2u);
    EXPECT_EQ(manager->getCurrentSkin()->getName(), u"Skin240x320");
    EXPECT_EQ(manager->getCurrentSkin()->getConstants().at(u"PX"), 240);
    // Turning the screen needs no second load; the next question gets the other skin.
    setScreenClientSize(320, 240);
    EXPECT_EQ(currentSkin()->getName(), u"Skin320x240");
    EXPECT_EQ(currentSkin()->getWidth(), 320);
}

TEST_F(SkinManager, OneOrientationServesBoth) {
    write("Skin320x240.xml");
    setScreenClientSize(240, 320);
    ASSERT_TRUE(manager->loadSkins((programFolder() + u"\\").c_str(), 240, 320));  // a trailing backslash is dropped
    // Only the landscape file exists, so it also answers for the portrait screen.
    EXPECT_EQ(manager->getCurrentSkin()->getName(), u"Skin320x240");
    setScreenClientSize(320, 240);
    EXPECT_EQ(manager->getCurrentSkin()->getName(), u"Skin320x240");
}

TEST_F(SkinManager, NoFileOrAnOverlongFolderLoadsNothing) {
    EXPECT_FALSE(manager->loadSkins(programFolder().c_str(), 240, 320));
    EXPECT_EQ(manager->getCurrentSkin(), nullptr);
    write("Skin240x320.xml");
    // The good file lies one level up, and the failed load must leave the list empty all the same.
    const std::u16string deep = programFolder() + u"\\" + std::u16string(240, u'a');
    EXPECT_FALSE(manager->loadSkins(deep.c_str(), 240, 320));
    EXPECT_TRUE(manager->getSkins().empty());
}

TEST_F(SkinManager, ASquareScreenLoadsItsFileTwice) {
    write("Skin480x480.xml");
    ASSERT_TRUE(manager->loadSkins(programFolder().c_str(), 480, 480));
    // Swapping equal sides gives the same file name, and the two entries are not merged.
    EXPECT_EQ(manager->getSkins().size(), 2u);
}

TEST_F(SkinManager, LivesFromCreationToDestruction) {
    // A second creation returns the existing manager instead of replacing it.
    EXPECT_EQ(CPSkinManager::createInstance(), manager);
    EXPECT_EQ(CPSkinManager::getInstance(), manager);
    // TearDown destroys once more after this, so destroying without an instance has to be
    // harmless.
    CPSkinManager::destroyInstance();
    EXPECT_EQ(CPSkinManager::getInstance(), nullptr);
    EXPECT_EQ(currentSkin(), nullptr);
}

TEST(ScreenClass, HighResolutionStartsAt480PixelsOnTheLongerSide) {
    // The longer side alone decides: 480 is just enough, whatever the 272 beside it.
    EXPECT_TRUE(isHighResolutionSize({480, 272}));
    EXPECT_TRUE(isHighResolutionSize({480, 640}));
    EXPECT_FALSE(isHighResolutionSize({240, 320}));
    EXPECT_FALSE(isHighResolutionSize({320, 240}));
}

TEST(ScreenClass, TheScreenOfTheDeviceCountsUntilTheMainFrameGivesItsClientSize) {
    // An 800 x 480 device is a high-resolution one from the start, before any window is made.
    testsupport::TempFolder folder;
    platform::Device device;
    std::string message;
    // fromText answers 0 on success; otherwise the message tells what went wrong.
    ASSERT_EQ(platform::Device::fromText("[Screen]\nWidth=800\nHeight=480\n", folder.path(), device, message), 0u)
        << message;
    platform::useDevice(device);
    // A client size of 0 x 0 means that none was given, so the 800 x 480 of the device is used.
    setScreenClientSize(0, 0);
    EXPECT_EQ(screenClientSize(), (platform::Size{800, 480}));
    EXPECT_TRUE(isHighResolutionSize(screenClientSize()));
    setScreenClientSize(320, 240);
    EXPECT_EQ(screenClientSize(), (platform::Size{320, 240}));
    // Both sources are cleared, since either one left behind would change the screen size for
    // later tests.
    setScreenClientSize(0, 0);
    platform::forgetDevice();
    EXPECT_EQ(screenClientSize(), (platform::Size{0, 0}));
}

}  // namespace
}  // namespace device
