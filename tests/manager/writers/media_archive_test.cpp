/*
 * Checks the media archive writer from three sides: the raw bytes it puts on disk, what the
 * archive reader gets back from them, and what is left in the folder when a write fails. Tests set
 * up a temporary folder and a media list together, put source files there, list them, and then
 * write gpx.mfs beside them. Listing comes first because the writer works from the list and reads
 * the source files again at write time, so a file changed in between can make the write fail.
 */
#include "manager/writers/media_archive_w.h"

#include "base/io/mfs_file.h"
#include "support/failing_flush.h"
#include "support/host_files.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using manager::SPMediaList;

using testsupport::programPath;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Reads four bytes as a little-endian number by starting at the highest one, s[i + 3], and
// shifting down. The cast to an unsigned byte keeps a value such as 0x80 from being sign-extended
// into the upper bits. The caller must make sure that i + 3 lies inside the string.
std::uint32_t at32(const std::string& s, std::size_t i) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<std::uint8_t>(s[i + k]);
    return v;
}

struct Media {
    // The file must exist before it is listed, since listing a missing one fails. A failed ASSERT
    // here leaves only this helper, so the calling test would go on with a shorter list.
    void add(const std::string& file, const std::string& bytes, const char16_t* name) {
        writeBytes(folder / file, bytes);
        ASSERT_EQ(manager::addMediaFile(list, base::CPString(programPath(folder / file).c_str()), name), 0);
    }
    base::CPString archivePath() const { return base::CPString(programPath(folder / "gpx.mfs").c_str()); }
    testsupport::TempFolder folder;
    SPMediaList list;
};

}  // namespace

TEST(MediaArchive, OneEntryLaysOutByteForByte) {
    Media media;
    media.add("p.jpg", std::string(100, 'x'), u"PHOTO");
    ASSERT_EQ(manager::writeMfsArchive(media.archivePath(), media.list), 0);
    const std::string bytes = readBytes(media.folder / "gpx.mfs");

    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    std::string expected("MFS1\x01\x00\x00", 7);
    auto put = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) expected += static_cast<char>(v >> (8 * i));
    };
    // The total size, then the starts of the id directory, the name directory and the data. The
    // header's 7 + 16 = 23 bytes are padded to 32. The total comes from 80 + 100 = 180, rounded up
    // to the next multiple of 16.
    put(192), put(32), put(48), put(80);
    expected.resize(32, '\0');
    put(1), put(80), put(100), put(1);  // id directory
    expected.resize(48, '\0');
    // The record starts at 48 + 4 + 4 = 56, past the count and its own offset. Its 12 bytes of
    // numbers and 6 of name end at 74, so the data begins at 80.
    put(1), put(56);  // name directory and its one record
    put(80), put(100), put(1);
    expected += std::string("photo\0", 6);
    expected.resize(80, '\0');
    expected += std::string(100, 'x');
    expected.resize(192, '\0');
    EXPECT_EQ(bytes, expected);
    // Writing also fills in the list entry, with the same data offset that the directories hold.
    EXPECT_EQ(media.list.entries[0].dataOffset, 80u);
    EXPECT_FALSE(std::filesystem::exists(media.folder / "gpx.mfs.tmp"));
}

TEST(MediaArchive, ReadsBackByNameAndIdWithNamesInByteOrder) {
    Media media;
    media.add("1.bmp", "first", u"Cat.bmp");
    media.add("2.bmp", "second picture", u"cat.bmp");  // same name once lower-cased
    media.add("3.bmp", "third", u"ca");                // a prefix sorts first
    media.add("4.bmp", "", u"zero");
    ASSERT_EQ(manager::writeMfsArchive(media.archivePath(), media.list), 0);

    base::CPMFSFile archive;
    const std::u16string path = programPath(media.folder / "gpx.mfs");
    ASSERT_EQ(archive.open(path.c_str(), 0), 0);
    ASSERT_EQ(archive.getCount(), 4u);
    EXPECT_STREQ(archive.getEntryName(0), "ca");
    EXPECT_STREQ(archive.getEntryName(1), "cat.bmp");
    EXPECT_STREQ(archive.getEntryName(2), "cat.bmp");
    const std::pair<std::uint32_t, std::string> byId[] = {{1, "first"}, {2, "second picture"}, {3, "third"}};
    for (const auto& [id, data] : byId) {
        std::uint8_t storage[32];
        std::uint8_t* buffer = storage;
        // Goes in as the room in the buffer and comes back as the length of the entry, so it is
        // set anew for each read.
        std::uint32_t size = sizeof storage;
        ASSERT_EQ(archive.readById(id, &buffer, &size), 0) << id;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), data);
    }
    std::uint8_t storage[32];
    std::uint8_t* buffer = storage;
    std::uint32_t size = sizeof storage;
    ASSERT_EQ(archive.readByName("cat.bmp", &buffer, &size), 0);
    const std::string found(reinterpret_cast<char*>(buffer), size);
    // Two entries share this name after lower-casing, and the test does not fix which one a lookup
    // finds.
    EXPECT_TRUE(found == "first" || found == "second picture");
    base::ignoreResult(archive.close(), "setup: the checks that follow see what it did");

    const std::string bytes = readBytes(media.folder / "gpx.mfs");
    EXPECT_EQ(bytes.size() % 16, 0u);
    EXPECT_EQ(at32(bytes, 7), bytes.size());
    // The id directory starts at 32 with a 4-byte count, then has 12 bytes per entry with the id
    // in the last four: 44 for the first entry, 80 for the fourth.
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(at32(bytes, 36 + 12 * i + 8), i + 1);  // ids in list order
}

TEST(MediaArchive, RefusesWhatCannotBeWrittenAndKeepsTheOldArchive) {
    Media media;
    EXPECT_EQ(manager::writeMfsArchive(media.archivePath(), media.list), base::E_FAIL);  // empty list
    EXPECT_FALSE(std::filesystem::exists(media.folder / "gpx.mfs"));
    EXPECT_EQ(
        manager::addMediaFile(media.list, base::CPString(programPath(media.folder / "none.jpg").c_str()), u"none.jpg"),
        base::E_FAIL);
    // A refused file uses up no id, so the next one listed still gets 1.
    EXPECT_EQ(media.list.nextId, 1);

    writeBytes(media.folder / "gpx.mfs", "the old archive");
    media.add("a.jpg", "abc", u"a.jpg");
    media.add("b.jpg", "defg", u"b.jpg");
    // The list holds the 4 bytes of the first version, while the file now has 24.
    writeBytes(media.folder / "b.jpg", "grew since it was listed");
    EXPECT_EQ(manager::writeMfsArchive(media.archivePath(), media.list), base::E_FAIL);
    std::filesystem::remove(media.folder / "a.jpg");
    EXPECT_EQ(manager::writeMfsArchive(media.archivePath(), media.list), base::E_FAIL);
    EXPECT_EQ(readBytes(media.folder / "gpx.mfs"), "the old archive");
    EXPECT_FALSE(std::filesystem::exists(media.folder / "gpx.mfs.tmp"));
}

TEST(MediaArchive, AnArchiveTheDiskCannotKeepIsReported) {
    Media media;
    media.add("a.jpg", "abc", u"a.jpg");
    {
        // The archive is flushed before it is renamed; the folder's flush is what keeps the rename.
        const testsupport::FailingFlush failing(media.folder.path());
        EXPECT_EQ(manager::writeMfsArchive(media.archivePath(), media.list), base::E_FAIL);
        EXPECT_EQ(failing.refused(), 1);
    }
    EXPECT_FALSE(std::filesystem::exists(media.folder / "gpx.mfs.tmp"));
    // With the failing flush out of scope, the same list can be written again, so a failed write
    // does not spoil it.
    EXPECT_EQ(manager::writeMfsArchive(media.archivePath(), media.list), base::S_OK);
}
