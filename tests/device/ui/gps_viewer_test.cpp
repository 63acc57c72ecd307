// The sky plot places satellites by elevation and azimuth and gives the used
// ones a signal bar of their strength.

#include "device/ui/gps_viewer.h"
#include "device/ui/skin_access.h"
#include "pictures.h"

#include "platform/gfx/device_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace device {
namespace {

using platform::rgb;

/// The split image "sats": three 16 x 16 frames, used (red), no signal (yellow), received (blue).
struct SatellitePictures : Pictures {
    SatellitePictures() { bitmaps[u"sats"] = strip(16, 16, {rgb(255, 0, 0), rgb(255, 255, 0), rgb(0, 0, 255)}); }
};

struct ViewerSkin : SPSkinControl {
    platform::Point getPosition() const override { return {0, 0}; }
    platform::Size getSize() const override { return {120, 120}; }
    const char16_t* getImageFile() const override { return image; }
    const char16_t* image = u"sky;sats";
};

TEST(SatelliteView, SatellitesSitByElevationAndAzimuth) {
    CPGPSViewer view;
    ViewerSkin skin;
    view.applySkin(&skin);
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 120, 120));
    view.draw(dc.get(), nullptr);
    EXPECT_EQ(view.getCentre(), (platform::Point{60, 60}));
    EXPECT_EQ(view.getRadius(), 50);
    EXPECT_EQ(view.skyPoint({90, 123, 1, 0, 0}), (platform::Point{60, 60}));
    // The angle is turned into radians in single precision, so the sine of 90 degrees falls a
    // hair short of 1 and the truncated offset is one pixel inside the circle.
    EXPECT_EQ(view.skyPoint({0, 90, 1, 0, 0}), (platform::Point{109, 60}));
    EXPECT_EQ(view.skyPoint({0, 180, 1, 0, 0}), (platform::Point{60, 109}));
}

TEST(SatelliteView, DetailedIconsAndSignalBars) {
    SatellitePictures pictures;
    setHighResolution(true);
    CPGPSViewer view;
    ViewerSkin skin;
    view.applySkin(&skin);
    view.setDetailed(true);
    std::vector<SPSkySatellite> sats(40);
    sats[0] = {90, 0, 1, 50, 1};   // used, at the centre
    sats[1] = {0, 90, 1, 0, 0};    // no signal, on the right edge
    sats[2] = {0, 270, 1, 30, 0};  // received, on the left edge
    sats[3] = {0, 180, 0, 30, 1};  // not received: not drawn
    view.setSatellites(sats.data(), static_cast<int>(sats.size()));
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 120, 120));
    view.draw(dc.get(), nullptr);
    setHighResolution(false);
    EXPECT_EQ(dc->getPixel(60, 60), rgb(255, 0, 0));
    EXPECT_EQ(dc->getPixel(109, 60), rgb(255, 255, 0));
    EXPECT_EQ(dc->getPixel(10, 60), rgb(0, 0, 255));
    EXPECT_EQ(dc->getPixel(60, 110), rgb(0, 0, 0));
    // The bar of SNR 50 on a 16-pixel icon: 8 high, from y 60 to 68, x 68 to 76, green inside.
    EXPECT_EQ(dc->getPixel(70, 64), rgb(0, 220, 0));
    EXPECT_EQ(dc->getPixel(70, 60), rgb(255, 255, 255));
    EXPECT_EQ(dc->getPixel(75, 64), rgb(0, 0, 0));
    EXPECT_NE(dc->getPixel(70, 59), rgb(0, 220, 0));
    EXPECT_EQ(pictures.held, 0);
}

TEST(SatelliteView, WithoutASplitImageOnlyTheBlackSquareIsDrawn) {
    SatellitePictures pictures;
    CPGPSViewer view;
    ViewerSkin skin;
    skin.image = u"sats";
    view.applySkin(&skin);
    view.setDetailed(true);
    const SPSkySatellite used{90, 0, 1, 50, 1};
    view.setSatellites(&used, 1);
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 120, 120));
    dc->fillSolidRect({0, 0, 120, 120}, rgb(9, 9, 9));
    view.draw(dc.get(), nullptr);
    EXPECT_EQ(dc->getPixel(60, 60), rgb(0, 0, 0));  // no icon
    // The bar beside the default 10-pixel icon, 4 wide on a small screen: x 65..69, y 60..65.
    EXPECT_EQ(dc->getPixel(65, 60), rgb(255, 255, 255));
    EXPECT_EQ(dc->getPixel(66, 62), rgb(0, 220, 0));
    EXPECT_EQ(dc->getPixel(70, 62), rgb(0, 0, 0));
    EXPECT_EQ(view.getRadius(), 50);
}

}  // namespace
}  // namespace device
