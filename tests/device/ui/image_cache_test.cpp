// The image cache loads each picture once, from the program folder or else
// from the skin picture archive, and frees it when its last user lets go.

#include "device/ui/image_cache.h"

#include "platform/gfx/image_file.h"
#include "platform/os/path.h"
#include "platform/window/screen_host.h"
#include "support/mfs_archive.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace device {
namespace {

using platform::rgb;

using Entry = testsupport::MfsEntry;
using testsupport::buildMfsArchive;

/// A 24-bit BMP of one colour, padded with trailing bytes to `total` bytes when asked.
std::string bmp(int width, int height, platform::Color colour, std::size_t total = 0) {
    // The picture is built in memory and encoded at 24 bits, so the tests need no picture files on
    // disk.
    platform::BitmapRef bitmap = platform::Bitmap::make(width, height);
    bitmap->fill(colour);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(platform::encodeBmp(*bitmap, 24, bytes));
    std::string out(bytes.begin(), bytes.end());
    // Padding only ever lengthens the file, and a total at or below the encoded size changes
    // nothing. The zeros follow the pixel data, so a tiny picture can be brought to an exact file
    // size and still decode.
    if (total > out.size()) out.resize(total, '\0');
    return out;
}

// Gives each test its own temporary program folder and a fresh cache. Message boxes are recorded
// in boxes instead of being shown, so a test can check both their text and that none appeared.
class ImageCache : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder / "skins");
        cache.setProgramFolder(platform::paths().fromHost(folder.path()));
        // The handler is global and the lambda holds this fixture's address, so the earlier
        // handler is kept and put back in TearDown. Otherwise a later message box would write into
        // a destroyed fixture.
        previous = platform::setMessageBoxHandler(
            [this](const std::u16string& text, const std::u16string& caption, std::uint32_t) {
                boxes.push_back(caption + u": " + text);
                return platform::IDOK;
            });
    }
    void TearDown() override { platform::setMessageBoxHandler(previous); }

    void file(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the cache looks for them.
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // Tests write the archive before their first acquire, because the cache keeps it open between
    // lookups.
    void archive(const std::vector<Entry>& entries) { file("skins/graphics.mfs", buildMfsArchive(entries)); }
    platform::Color pixel(const SPImageEntry* entry) const {
        // A null entry and an entry without a bitmap both give kInvalidColor, so a failed load
        // shows up as a failed comparison and not as a crash.
        return entry && entry->bitmap ? entry->bitmap->pixel(0, 0) : platform::kInvalidColor;
    }

    testsupport::TempFolder folder;
    CPImageCache cache;
    std::vector<std::u16string> boxes;
    platform::MessageBoxHandler previous;
};

TEST_F(ImageCache, TheProgramFolderComesBeforeTheArchive) {
    file("both.bmp", bmp(4, 3, rgb(0, 200, 0)));
    // The same name is green in the folder and red in the archive, so the colour tells which
    // source was used. The blue picture exists only in the archive.
    archive({{1, "both.bmp", bmp(4, 3, rgb(200, 0, 0))}, {2, "only.bmp", bmp(2, 2, rgb(0, 0, 200))}});
    const SPImageEntry* both = cache.acquireImage(u"both.bmp");
    EXPECT_EQ(pixel(both), rgb(0, 200, 0));
    EXPECT_EQ(both->width, 4);
    EXPECT_EQ(both->height, 3);
    // The size is that of the bitmap in memory, three rows of one stride each, and not the length
    // of the file.
    EXPECT_EQ(both->size, 3 * both->bitmap->stride());
    // Archive names are looked up in lower case; the extension plays no part.
    EXPECT_EQ(pixel(cache.acquireImage(u"ONLY.bmp")), rgb(0, 0, 200));
    EXPECT_TRUE(cache.isArchiveOpen());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageCache, NamesWithAndWithoutTheAtAreTwoEntries) {
    file("a.bmp", bmp(1, 1, rgb(1, 2, 3)));
    const SPImageEntry* plain = cache.acquireImage(u"a.bmp");
    // The leading @ is dropped to find the file, yet it stays part of the cache key, so the same
    // picture is loaded twice and counted twice.
    const SPImageEntry* preloaded = cache.acquireImage(u"@a.bmp");
    EXPECT_NE(plain, preloaded);
    EXPECT_EQ(pixel(preloaded), rgb(1, 2, 3));
    EXPECT_EQ(cache.imageCount(), 2u);
}

TEST_F(ImageCache, CountsItsUsersAndFreesAtTheLast) {
    file("a.bmp", bmp(1, 1, rgb(1, 2, 3)));
    SPImageEntry* first = cache.acquireImage(u"a.bmp");
    EXPECT_EQ(cache.acquireImage(u"a.bmp"), first);
    EXPECT_EQ(first->references, 2);
    SPImageEntry seen;
    ASSERT_TRUE(cache.findImage(u"a.bmp", seen));
    EXPECT_EQ(seen.bitmap, first->bitmap);
    EXPECT_EQ(first->references, 2);  // finding takes no reference
    // The count falls from 2 to 1 and the picture stays. The next release brings it to 0 and drops
    // the entry, after which the pointer in first must not be used.
    cache.releaseImage(u"a.bmp");
    EXPECT_TRUE(cache.findImage(u"a.bmp", seen));
    cache.releaseImage(u"a.bmp");
    EXPECT_FALSE(cache.findImage(u"a.bmp", seen));

    cache.acquireImage(u"a.bmp");
    cache.acquireImage(u"a.bmp");
    cache.removeImage(u"a.bmp");  // whatever its count
    EXPECT_FALSE(cache.findImage(u"a.bmp", seen));
    // A holder that lets go after the removal must neither fail nor bring the entry back.
    cache.releaseImage(u"a.bmp");  // does nothing now
    EXPECT_EQ(cache.imageCount(), 0u);
}

TEST_F(ImageCache, OnlyBmpAndJpegNamesLoadFromTheFolder) {
    const std::string picture = bmp(1, 1, rgb(9, 9, 9));
    // All four files hold the same valid BMP bytes, so only the name decides. Extensions in all
    // capitals pass, while the mixed case of b.Bmp does not.
    for (const char* name : {"a.BMP", "b.Bmp", "c.png", "d.bmp.txt"}) file(name, picture);
    EXPECT_EQ(pixel(cache.acquireImage(u"a.BMP")), rgb(9, 9, 9));
    EXPECT_EQ(cache.acquireImage(u"b.Bmp")->bitmap, nullptr);
    EXPECT_EQ(cache.acquireImage(u"c.png")->bitmap, nullptr);
    // A name that contains ".bmp" anywhere is taken as a BMP.
    EXPECT_EQ(pixel(cache.acquireImage(u"d.bmp.txt")), rgb(9, 9, 9));
    // A failed load stays cached, empty, while it is held.
    EXPECT_EQ(cache.acquireImage(u"missing.bmp")->bitmap, nullptr);
    // The second request finds the empty entry and counts on it, so a failed load has to be
    // released as often as a good one.
    EXPECT_EQ(cache.acquireImage(u"missing.bmp")->references, 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ImageCache, AnArchivedPictureMayFillTheScratchBlockButNotOverflowIt) {
    // The limit is inclusive: a file of exactly kScratchSize bytes loads, and one byte more is
    // refused. Both pictures are 8 x 8, so only the padding makes the difference.
    const std::size_t limit = CPImageCache::kScratchSize;
    archive(
        {{1, "fits.bmp", bmp(8, 8, rgb(0, 0, 255), limit)}, {2, "large.bmp", bmp(8, 8, rgb(0, 0, 255), limit + 1)}});
    EXPECT_EQ(pixel(cache.acquireImage(u"fits.bmp")), rgb(0, 0, 255));
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(cache.acquireImage(u"large.bmp")->bitmap, nullptr);
    // One refusal raises two boxes with the same text under different captions.
    ASSERT_EQ(boxes.size(), 2u);
    // Without a language file a key stands for itself, in lower case and without its prefix.
    EXPECT_EQ(boxes[0], u"graphic_error: graphics_too_large_large.bmp_384");
    EXPECT_EQ(boxes[1], u"WENDAR: graphics_too_large_large.bmp_384");
}

TEST_F(ImageCache, DamagedArchiveEntriesSayWhichPictureFailed) {
    // The entry exists and its name is accepted, but the bytes cannot be decoded. That is
    // reported, unlike a name that is found nowhere.
    archive({{1, "broken.jpg", "not a picture"}});
    EXPECT_EQ(cache.acquireImage(u"@broken.jpg")->bitmap, nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], u"WENDAR: cant_load_graphic_resource");
    // The second box names the picture as it stands in the archive, without the @ of the request.
    EXPECT_EQ(boxes[1], u"WENDAR: broken.jpg");
    EXPECT_EQ(cache.acquireImage(u"absent.bmp")->bitmap, nullptr);  // no entry: no message
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(ImageCache, TheArchiveReopensAfterBeingClosed) {
    archive({{1, "x.bmp", bmp(1, 1, rgb(5, 5, 5))}, {2, "y.bmp", bmp(1, 1, rgb(6, 6, 6))}});
    cache.acquireImage(u"x.bmp");
    cache.closeImageArchive();
    EXPECT_FALSE(cache.isArchiveOpen());
    // This picture has not been loaded before, so only a reopened archive can supply it.
    EXPECT_EQ(pixel(cache.acquireImage(u"y.bmp")), rgb(6, 6, 6));
    EXPECT_TRUE(cache.isArchiveOpen());
}

TEST_F(ImageCache, FontsAreSharedByFaceWeightAndHeight) {
    SPFontEntry* a = cache.acquireFont(u"Liberation Sans", 400, 12);
    EXPECT_EQ(cache.acquireFont(u"Liberation Sans", 400, 12), a);
    EXPECT_EQ(a->references, 2);
    EXPECT_NE(a->font, nullptr);
    EXPECT_NE(cache.acquireFont(u"Liberation Sans", 700, 12), a);
    // An empty face still yields an entry, with a null font inside, so callers must check the font
    // and not just the entry.
    EXPECT_EQ(cache.acquireFont(u"", 400, 12)->font, nullptr);
    cache.releaseFont(u"Liberation Sans", 400, 12);
    EXPECT_EQ(a->references, 1);
    cache.releaseFont(u"Liberation Sans", 400, 12);
    // Two acquires and two releases have freed the entry, so this one starts a new count. A
    // leftover reference would make it 2.
    EXPECT_NE(cache.acquireFont(u"Liberation Sans", 400, 12)->references, 2);
}

TEST_F(ImageCache, AppFilePathsLieInTheProgramFolder) {
    const std::u16string folderPath = platform::paths().fromHost(folder.path());
    EXPECT_EQ(cache.getAppFilePath(u"Btn.wav"), folderPath + u"\\Btn.wav");
    // An empty name gives an empty path and not the bare folder with a trailing backslash.
    EXPECT_EQ(cache.getAppFilePath(u""), u"");
}

}  // namespace
}  // namespace device
