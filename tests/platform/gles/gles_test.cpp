// OpenGL ES bound by name draws fixed-point triangles that read back as drawn.

#include "platform/gles/gles_context.h"
#include "platform/gles/gles_library.h"

#include <gtest/gtest.h>

#include <array>

namespace platform {
namespace {

// Loads the OpenGL ES functions at run time, makes a context of a given size, draws with them and
// checks pixels of the frame read back. The order is fixed: the library must load before
// GlesContext::create can succeed, and drawing goes through the function table the context hands
// out. The other tests cover a load that fails and software rendering on request.
TEST(Gles, DrawsAFixedPointTriangleAndReadsItBack) {
    GlesLibrary library;
    const Status loaded = library.load(false);
    ASSERT_TRUE(loaded) << loaded.message;
    EXPECT_TRUE(library.isSystemLibrary());
    std::unique_ptr<GlesContext> context;
    const Status made = GlesContext::create(library, 80, 60, context);
    ASSERT_TRUE(made) << made.message;
    const GlesCore& gl = context->gl();

    gl.glClearColorx(0, 0, toFixed(1), toFixed(1));
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    // One unit is one pixel, y pointing down, as the map draws.
    gl.glOrthox(0, toFixed(80), toFixed(60), 0, toFixed(-1), toFixed(1));
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    // The left half of the frame: a right triangle with its corner at the top left.
    const std::array<GLfixed, 6> vertices = {0, 0, toFixed(40), 0, 0, toFixed(60)};
    const std::array<GLfixed, 12> colours = {toFixed(1), 0,          0,          toFixed(1), toFixed(1), 0,
                                             0,          toFixed(1), toFixed(1), 0,          0,          toFixed(1)};
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glEnableClientState(GL_COLOR_ARRAY);
    gl.glVertexPointer(2, GL_FIXED, 0, vertices.data());
    gl.glColorPointer(4, GL_FIXED, 0, colours.data());
    gl.glDrawArrays(GL_TRIANGLES, 0, 3);
    gl.glFinish();
    // GL keeps an error until it is asked for, so one check here covers the calls above.
    EXPECT_EQ(gl.glGetError(), GL_NO_ERROR);

    BitmapRef frame;
    ASSERT_TRUE(context->readFrame(frame));
    ASSERT_EQ(frame->size(), (Size{80, 60}));
    // This also fixes the row order: in a frame returned upside down, this point would come from
    // row 54, beyond the slanted side, and be blue.
    EXPECT_EQ(frame->pixel(5, 5), rgb(255, 0, 0)) << "inside, near the right angle";
    // A point is inside while x/40 + y/60 is below 1. Here that is 0.25 + 0.67 = 0.92; for (35,
    // 50) below it is 0.88 + 0.83 = 1.71.
    EXPECT_EQ(frame->pixel(10, 40), rgb(255, 0, 0));
    EXPECT_EQ(frame->pixel(35, 50), rgb(0, 0, 255)) << "beyond the slanted side";
    EXPECT_EQ(frame->pixel(70, 5), rgb(0, 0, 255));
    EXPECT_EQ(frame->pixel(79, 59), rgb(0, 0, 255));
}

// Fails the load at the first library, then at the second. Either way the message must name the
// file that was not found, and the object must count as not loaded.
TEST(Gles, AMissingLibraryIsNamedInTheError) {
    GlesLibrary library;
    const Status egl = library.load({u"libNoSuchEGL.so.1", u"libGLESv1_CM.so.1"});
    EXPECT_EQ(egl.error, ERROR_MOD_NOT_FOUND);
    EXPECT_NE(egl.message.find("libNoSuchEGL.so.1"), std::string::npos) << egl.message;
    EXPECT_FALSE(library.isLoaded());
    const Status gles = library.load({u"libEGL.so.1", u"C:\\nowhere\\libGLES_sw.so"});
    EXPECT_NE(gles.message.find("C:\\nowhere\\libGLES_sw.so"), std::string::npos) << gles.message;
    EXPECT_FALSE(library.isLoaded());
    std::unique_ptr<GlesContext> context;
    // Without a loaded library, creation ends in an error and leaves the pointer null.
    EXPECT_EQ(GlesContext::create(library, 10, 10, context).error, ERROR_INVALID_HANDLE);
    EXPECT_EQ(context, nullptr);
}

// Asking for software must not end up with the system library. A clear to yellow and a read back
// are enough to show that the rendering works.
TEST(Gles, ForcedSoftwareRenderingStillDraws) {
    GlesLibrary library;
    const Status loaded = library.load(true);
    ASSERT_TRUE(loaded) << loaded.message;
    EXPECT_FALSE(library.isSystemLibrary());
    std::unique_ptr<GlesContext> context;
    ASSERT_TRUE(GlesContext::create(library, 8, 8, context));
    context->gl().glClearColorx(toFixed(1), toFixed(1), 0, toFixed(1));
    context->gl().glClear(GL_COLOR_BUFFER_BIT);
    BitmapRef frame;
    ASSERT_TRUE(context->readFrame(frame));
    EXPECT_EQ(frame->pixel(3, 3), rgb(255, 255, 0));
}

}  // namespace
}  // namespace platform
