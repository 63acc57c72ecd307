/*
 * Builds small MFS archives in memory, writes them to a temporary folder and opens them through
 * both readers: CPMFSFile, which fills a buffer supplied by the caller, and CPMFSMappedFile, which
 * hands back a pointer to the data. Intact archives are searched by id and by name. Damaged ones
 * are made by altering a good image in one place, and both readers must refuse them in open,
 * before an entry is asked for.
 */
#include <gtest/gtest.h>

#include "base/io/mfs_file.h"
#include "support/host_files.h"
#include "support/mfs_archive.h"
#include "support/test_data.h"

namespace {

using base::CPMFSFile;
using base::CPMFSMappedFile;

// Stores v with its lowest byte first, whatever the host's byte order: 1000 (0x3E8) becomes E8 03
// 00 00. The string must already reach at + 4 bytes, as nothing is appended.
void put32At(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
}

using Entry = testsupport::MfsEntry;
using testsupport::buildMfsArchive;

// The ids ascend with a gap at 3 and 4, while the names are not in alphabetical order, so a lookup
// by name cannot lean on the order of the ids.
const std::vector<Entry> kEntries = {
    {1, "beep.ogg", "sound bytes"}, {2, "arrow.bmp", "BM picture"}, {5, "zebra.wav", "RIFF...."}};

struct ArchiveOnDisk {
    explicit ArchiveOnDisk(const std::string& bytes) {
        testsupport::writeBytes(folder / "media.mfs", bytes);
        path = testsupport::programPath(folder / "media.mfs");
    }
    testsupport::TempFolder folder;
    std::u16string path;
};

TEST(MfsFile, OneEntryLaysOutAsTheFormatSays) {
    const std::string bytes = buildMfsArchive({{1, "a.txt", "x"}});
    EXPECT_EQ(bytes.size(), 96u);  // id index at 32, names at 48, data at 80
    ArchiveOnDisk disk(bytes);
    CPMFSFile archive;
    ASSERT_EQ(archive.open(disk.path.c_str(), 0), 0);
    EXPECT_EQ(archive.getCount(), 1u);
    EXPECT_STREQ(archive.getEntryName(0), "a.txt");
    EXPECT_EQ(archive.getEntryId(0), 1u);
    EXPECT_EQ(archive.getEntryName(1), nullptr);
}

TEST(MfsFile, FindsEntriesByIdAndByName) {
    ArchiveOnDisk disk(buildMfsArchive(kEntries));
    CPMFSFile archive;
    ASSERT_EQ(archive.open(disk.path.c_str(), 0), 0);
    std::uint8_t storage[64];
    for (const auto& e : kEntries) {
        // Both arguments are read and written: size goes in as the capacity and comes back as the
        // entry's length, 11 for beep.ogg. They are therefore set again before each read;
        // otherwise the second would see the first one's length as its capacity.
        std::uint8_t* buffer = storage;
        std::uint32_t size = sizeof storage;
        ASSERT_EQ(archive.readById(e.id, &buffer, &size), 0) << e.id;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), size), e.data);
        buffer = storage;
        size = sizeof storage;
        ASSERT_EQ(archive.readByName(e.name.c_str(), &buffer, &size), 0) << e.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(storage), size), e.data);
        EXPECT_TRUE(archive.hasName(e.name.c_str()));
    }
    std::uint8_t* buffer = storage;
    std::uint32_t size = sizeof storage;
    EXPECT_EQ(archive.readById(3, &buffer, &size), base::E_FAIL);  // between two stored ids
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(archive.hasName("BEEP.OGG"));  // names are stored in lower case
    EXPECT_FALSE(archive.hasName("beep"));

    buffer = storage;
    size = 10;  // one byte short of "sound bytes"
    // Unlike an unknown id, which gives size 0, a buffer that is too small reports the 11 bytes
    // needed. The pointer is cleared too, so a retry has to set it again.
    EXPECT_EQ(archive.readById(1, &buffer, &size), base::E_FAIL);
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(buffer, nullptr);

    base::ignoreResult(archive.close(), "setup: the checks that follow see what it did");
    buffer = storage;
    size = sizeof storage;
    EXPECT_EQ(archive.readById(1, &buffer, &size), base::E_FAIL);
    EXPECT_EQ(archive.getCount(), 0u);
}

TEST(MfsFile, DamagedArchivesAreRefusedAtOpening) {
    const std::string good = buildMfsArchive(kEntries);
    // Works on a copy of good, so the damage of one case never carries over into the next.
    auto with = [&](std::size_t at, std::uint32_t value) {
        std::string bytes = good;
        put32At(bytes, at, value);
        return bytes;
    };
    auto withByte = [&](std::size_t at, char value) {
        std::string bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The offsets belong to the image built from kEntries; check them again when the entries or
    // the layout change. The total size is tried one off in both directions because it must match
    // exactly.
    const Case cases[] = {
        {"six bytes", good.substr(0, 6)},
        {"wrong version", withByte(4, 2)},
        {"total size one too large", with(7, good.size() + 1)},
        {"total size one too small", with(7, good.size() - 1)},
        {"name index past the end", with(15, good.size() + 64)},
        {"id count past its index", with(32, 1000)},
        {"entry data past the end", with(36, good.size() - 4)},
        {"name offset outside the name index", with(84, 4)},
        {"cut file", good.substr(0, good.size() - 16)},
    };
    for (const auto& c : cases) {
        // Declared before the readers so that they are destroyed first, while the file and its
        // folder still exist.
        ArchiveOnDisk disk(c.bytes);
        CPMFSFile archive;
        EXPECT_EQ(archive.open(disk.path.c_str(), 0), base::E_FAIL) << c.what;
        EXPECT_FALSE(archive.isOpen()) << c.what;
        CPMFSMappedFile mapped;
        EXPECT_EQ(mapped.open(disk.path.c_str(), 0), base::E_FAIL) << c.what;
    }
    CPMFSFile archive;
    EXPECT_LT(archive.open(u"C:\\no\\such.mfs", 0), 0);
}

TEST(MfsMappedFile, HandsOutEntriesInPlace) {
    ArchiveOnDisk disk(buildMfsArchive(kEntries));
    CPMFSMappedFile archive;
    ASSERT_EQ(archive.open(disk.path.c_str(), 0), 0);
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    ASSERT_EQ(archive.readByName("zebra.wav", &data, &size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "RIFF....");
    // A miss overwrites the results of the successful read before it, so no stale pointer to
    // zebra.wav is left in data.
    EXPECT_EQ(archive.readByName("nothing", &data, &size), base::E_FAIL);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

}  // namespace
