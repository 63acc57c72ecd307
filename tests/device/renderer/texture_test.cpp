// The texture manager's slots, loading and binding over a real GL context, and the GL binding and context
// themselves.

#include "device/renderer/gl_image.h"
#include "device/renderer/texture_manager.h"
#include "gl_fixture.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/test_data.h"

#include <cstdio>
#include <string>

namespace device::test {
namespace {

// Gives each test a fresh texture manager over the GL context of GlTest and a temporary folder for
// its pictures. The manager is shared by the whole process, and its slot counter survives
// clearAll(), so it is destroyed both before and after a test; otherwise the slot numbers expected
// below would depend on which tests ran earlier.
class Textures : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp() returns only from that function, so it has to be checked here
        // too. manager_ then stays null, which TearDown() allows for.
        if (IsSkipped()) return;
        destroyTextureManager();
        manager_ = getTextureManager();
        ASSERT_NE(manager_, nullptr);
        // The trailing backslash lets image() form a path by plain appending.
        dir_ = platform::paths().fromHost(folder_.path()) + u"\\";
        manager_->setResourceFolder(dir_.c_str());
    }
    void TearDown() override {
        if (manager_) manager_->clearAll();
        destroyTextureManager();
    }
    void image(const std::u16string& name, int w, int h) {
        CPGLImage picture(w, h, 1, kImageRgba, 1);
        // Byte i is channel i % 4 of pixel i / 4, so bytes 3, 7, 11 and so on are alpha at 255 and
        // the rest are 40: an opaque, uniform picture.
        for (int i = 0; i < w * h * 4; ++i) picture.m_pPixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : 40);
        CPGLBmpCodec codec;
        ASSERT_EQ(codec.write((dir_ + name).c_str(), &picture), 1);
    }

    testsupport::TempFolder folder_;
    std::u16string dir_;
    CPGLTextureManager* manager_ = nullptr;
};

TEST_F(Textures, SlotsAreGivenOnceAndRunOutAtTheHundredth) {
    const std::int32_t first = manager_->registerTexture(u"a.bmp");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(manager_->registerTexture(u"a.bmp"), first);
    // With a.bmp in slot 1, these 98 names take slots 2 to 99 and fill the table.
    for (int i = 2; i <= 99; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "t%d.bmp", i);
        EXPECT_EQ(manager_->registerTexture(platform::fromUtf8(name).c_str()), i);
    }
    EXPECT_EQ(manager_->registerTexture(u"more.bmp"), 0);
    EXPECT_EQ(manager_->registerTexture(u"a.bmp"), 0) << "a full table answers 0 even for known names";
    manager_->clearAll();
    EXPECT_EQ(manager_->registerTexture(u"a.bmp"), 0) << "the counter keeps its value";
}

TEST_F(Textures, LoadsOnFirstUseBindsOnlyPowersOfTwoAndRetriesMissingFiles) {
    image(u"pot.bmp", 32, 64);
    image(u"odd.bmp", 24, 24);
    const std::int32_t pot = manager_->registerTexture(u"pot.bmp");
    const std::int32_t odd = manager_->registerTexture(u"odd.bmp");
    const std::int32_t missing = manager_->registerTexture(u"missing.bmp");

    // The sides differ, 32 by 64, so a swap of width and height in the rectangle would show.
    CPGLTexture* texture = manager_->acquireTexture(pot);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->m_nName, 0u);
    EXPECT_EQ(texture->getRect()[1], 32);
    EXPECT_EQ(texture->getRect()[3], 64);
    EXPECT_EQ(manager_->bindTextureSlot(pot, 0, 1), 1);
    // Asks GL itself, since the context's own fields could be right while the wrong texture is
    // bound.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), texture->m_nName);
    EXPECT_EQ(context_->m_bTexturing, 1u);
    EXPECT_EQ(manager_->acquireAndUnbind(pot), 1);
    EXPECT_EQ(context_->m_bTexturing, 0u);
    EXPECT_EQ(context_->m_bTexCoordArray, 0u);

    EXPECT_NE(manager_->acquireTexture(odd), nullptr);
    EXPECT_EQ(manager_->bindTextureSlot(odd, 0, 0), 0) << "24 x 24 is loaded but not bound";

    EXPECT_EQ(manager_->acquireTexture(missing), nullptr);
    // The slot is the one that has just failed; only the file is new, so a failed load must not be
    // remembered.
    image(u"missing.bmp", 4, 4);
    EXPECT_NE(manager_->acquireTexture(missing), nullptr) << "tried again at every acquisition";
    EXPECT_EQ(manager_->acquireTexture(0), nullptr);
    CPGLTexture dot;
    dot.m_rect[1] = dot.m_rect[3] = 1;
    EXPECT_EQ(dot.isPowerOfTwo(), 1) << "1 x 1 counts as a power of two";
    // Only slots 1 to 3 were handed out here, so 98 is in range but has no name.
    EXPECT_EQ(manager_->acquireTexture(98), nullptr);
}

TEST_F(Textures, ReleasingTheLastUseDeletesTheGlTextureAndReloadRenamesIt) {
    image(u"pot.bmp", 16, 16);
    const std::int32_t slot = manager_->registerTexture(u"pot.bmp");
    CPGLTexture* texture = manager_->acquireTexture(slot);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(manager_->acquireTexture(slot), nullptr);
    // Two acquisitions need two releases: the first answers 0 and keeps the GL name, the second
    // answers 1 and zeroes it. The texture object itself outlives the last release, which is why
    // its name can still be read.
    EXPECT_EQ(manager_->releaseTexture(slot), 0);
    EXPECT_NE(texture->m_nName, 0u);
    EXPECT_EQ(manager_->releaseTexture(slot), 1);
    EXPECT_EQ(texture->m_nName, 0u);
    CPGLTexture* again = manager_->acquireTexture(slot);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->m_nName, 0u) << "loaded again";
    EXPECT_EQ(manager_->reloadAll(), 1);
    // GL may hand out a deleted name again, so the test asks for a nonzero name and not for a
    // different one.
    EXPECT_NE(again->m_nName, 0u);
    EXPECT_EQ(again->getRect()[1], 16);
}

TEST_F(GlTest, TheContextAsksForEightBitChannelsAndMultisamplingOnlyWhenSet) {
    const std::vector<EGLint>& plain = context_->configAttributes();
    // Reads the list as name and value pairs. Stepping by two keeps a value from being taken for a
    // name, and the bound leaves out the closing EGL_NONE: of three entries only index 0 is looked
    // at.
    auto has = [](const std::vector<EGLint>& list, EGLint name, EGLint value) {
        for (std::size_t i = 0; i + 1 < list.size(); i += 2)
            if (list[i] == name) return list[i + 1] == value;
        return false;
    };
    EXPECT_TRUE(has(plain, EGL_RED_SIZE, 8));
    EXPECT_TRUE(has(plain, EGL_DEPTH_SIZE, 16));
    EXPECT_FALSE(has(plain, EGL_SAMPLES, 4));
    EXPECT_EQ(plain.back(), EGL_NONE);
    EXPECT_EQ(context_->m_nSurfaceType, EGL_PIXMAP_BIT);
    context_->release();
    EXPECT_EQ(context_->m_display, nullptr);
    context_->release();
    EXPECT_EQ(context_->m_display, nullptr) << "twice does nothing";

    CPGLContextImpl samples;
    samples.init(nullptr, nullptr, 4);
    EXPECT_TRUE(has(samples.configAttributes(), EGL_SAMPLE_BUFFERS, 1));
    EXPECT_TRUE(has(samples.configAttributes(), EGL_SAMPLES, 4));
    // init() alone has made this context current, before makeCurrent() is called.
    EXPECT_EQ(CPGLContextImpl::current(), &samples);
    EXPECT_TRUE(samples.makeCurrent());
    samples.releaseCurrent();
}

TEST_F(GlTest, TheStateCacheCallsGlOnlyOnChange) {
    context_->enableBlending();
    EXPECT_EQ(context_->m_bBlending, 1u);
    GLboolean on = 0;
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
    glDisable(GL_BLEND);  // behind the cache's back
    // The cache still holds 1 from the first call, so this one never reaches GL and blending stays
    // off.
    context_->enableBlending();
    GLint value = 0;
    glGetIntegerv(GL_BLEND, &value);
    EXPECT_EQ(value, 0) << "the cache believed blending was on";
    (void)on;
    // Disabling sets the cached state to off, so the next enable is a real change and is passed on
    // to GL.
    context_->disableBlending();
    context_->enableBlending();
    glGetIntegerv(GL_BLEND, &value);
    EXPECT_EQ(value, 1);
}

TEST(GlesBinding, LoadsTwiceUnloadsSafelyAndBindsEveryName) {
    if (!glesLoaded()) GTEST_SKIP() << "OpenGL ES and EGL cannot be loaded on this machine";
    EXPECT_EQ(loadGLESLibrary(0), 1);
    EXPECT_EQ(isSystemGLESLibrary(), 1);
    EXPECT_EQ(missingGLESEntryPoints(), 0);
    EXPECT_NE(g_gles.glDrawElements, nullptr);
    EXPECT_NE(g_gles.eglCopyBuffers, nullptr);
    EXPECT_EQ(unloadGLESLibrary(), 1);
    EXPECT_EQ(unloadGLESLibrary(), 1);
    EXPECT_EQ(isSystemGLESLibrary(), 0);
    // The function table is global, so leaving it unloaded would break later GL tests in the same
    // process.
    EXPECT_EQ(loadGLESLibrary(0), 1) << "loaded again for the other tests";
}

}  // namespace
}  // namespace device::test
