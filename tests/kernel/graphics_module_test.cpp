#include <gtest/gtest.h>

#include "attach/resources.h"
#include "base/error.h"
#include "features/user_poi.h"
#include "geometry/point_geometry.h"
#include "mapview/window/gp_wnd.h"
#include "mapview/window/graphics_module.h"
#include "styling/gl_color.h"

#include <string>

namespace {

using base::CPSmartPtr;

/// The information text of a point, and whether it was written whole.
std::pair<std::u16string, bool> description(features::CPPOI& poi) {
    std::u16string text(512, u'#');
    const bool whole = base::succeeded(poi.getDescription(text.data(), 512));
    return {text.c_str(), whole};
}

// From the start of the drawing code to its end the kernel's texts give a
// flagged point its line; the end frees the colours added on the way and
// takes the texts and the map window class away again.
TEST(GraphicsModule, TheStartHandsOverTheKernelTextsAndTheEndFreesWhatTheProgramAdded) {
    CPSmartPtr<data::CPObject> held;
    auto* point = new features::CPRWRegularPOIImplementation();
    base::ignoreResult(point->getInterface(&held), "setup: the checks that follow see what it did");
    point->init((3u << 17) | (7u << 8) | 241u, 14303);
    base::ignoreResult(point->setGeometry(new geometry::CPPointGeometry(10, 20)),
                       "setup: the checks that follow see what it did");
    base::ignoreResult(point->setName(u"Muzeum"), "setup: the checks that follow see what it did");
    base::ignoreResult(point->setStreet(u"Städtle"), "setup: the checks that follow see what it did");
    base::ignoreResult(point->setStreetNumber(u"12"), "setup: the checks that follow see what it did");
    base::ignoreResult(point->setFlag(), "setup: the checks that follow see what it did");

    ASSERT_EQ(mapview::initGraphicsModule(&kernel::kernelResources()), base::S_OK);
    EXPECT_EQ(mapview::getResourceModule(), &kernel::kernelResources());
    EXPECT_EQ(base::getErrorTextModule(), &kernel::kernelResources());
    EXPECT_TRUE(mapview::isMapWindowClassRegistered());
    EXPECT_EQ(description(*point), std::pair(std::u16string(u"Muzeum\r\nStädtle 12\r\nOznaczony"), true));

    styling::buildColourTable();
    styling::CPGLColor::fromValue(0x02010203u);
    EXPECT_GT(styling::runTimeColourCount(), 0u);

    ASSERT_EQ(mapview::exitGraphicsModule(), base::S_OK);
    EXPECT_EQ(styling::runTimeColourCount(), 0u);
    EXPECT_FALSE(mapview::isMapWindowClassRegistered());
    EXPECT_EQ(mapview::getResourceModule(), nullptr);
    EXPECT_EQ(base::getErrorTextModule(), nullptr);
    // Without the texts the description stops where it needs one, keeping what it wrote.
    EXPECT_EQ(description(*point), std::pair(std::u16string(u"Muzeum\r\nStädtle 12"), false));
}

}  // namespace
