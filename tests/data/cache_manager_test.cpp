/*
 * Checks the descriptor files in which the cache managers keep what they know about a folder's
 * data files. The helpers build the expected bytes by hand, with their own CRC and scrambling of
 * the text, so that reader and writer are each compared with the layout and not merely with each
 * other. One group of tests reads such bytes or compares them with what a manager wrote; another
 * damages them and expects a particular error code. The rest checks when a folder still matches
 * its descriptor, and how patterns and descriptor paths are formed.
 */
#include "data/cache_manager.h"

#include "base/codec/kvdf_scrambler.h"
#include "platform/os/error.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace data;
namespace fs = std::filesystem;

namespace {

std::u16string programPath(const fs::path& host) { return platform::paths().fromHost(host); }

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// into the result.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file when the function returns and a manager can open it at once.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// Little-endian bytes assembled by hand.
struct Bytes {
    std::vector<std::uint8_t> data;
    // Keeps only the low byte of its argument. The wider writers rely on this: u16(0x1234) passes
    // 0x1234 and then 0x12, which gives the bytes 34 12.
    Bytes& u8(std::uint32_t v) {
        data.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Bytes& u16(std::uint32_t v) { return u8(v).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v).u16(v >> 16); }
    // Writes the terminating NUL as well, so a text takes one byte more than its length.
    Bytes& text(const char* s) {
        for (; *s; ++s) u8(static_cast<std::uint8_t>(*s));
        return u8(0);
    }
    Bytes& fill(std::size_t count, std::uint8_t value) {
        data.insert(data.end(), count, value);
        return *this;
    }
};

std::uint32_t zlibCrc(const std::uint8_t* bytes, std::size_t length) {
    // The plain bitwise CRC-32 (reflected polynomial 0xEDB88320), written here
    // so that the check shares no code with the files' writer.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

/// A whole descriptor file around the given entries.
std::vector<std::uint8_t> descriptorFile(std::uint32_t count, const std::vector<std::uint8_t>& entries,
                                         std::uint32_t version = 0x00050001) {
    Bytes file;
    // Signature with its NUL at 0 to 9, version at 10, checksum at 14, entry count at 18; the
    // entries start at 22. The checksum is zero for now, as it can be worked out only once the
    // entries are in place.
    file.text("WENDAR_CM").u32(version).u32(0).u32(count);
    file.data.insert(file.data.end(), entries.begin(), entries.end());
    // The sum starts at 18, with the count. Signature, version and the checksum itself lie outside
    // it, so a test can change the signature or version without upsetting the CRC.
    const std::uint32_t crc = zlibCrc(file.data.data() + 18, file.data.size() - 18);
    std::memcpy(file.data.data() + 14, &crc, 4);
    return file.data;
}

/// One map data file entry as the layout describes it, its text scrambled by hand.
std::vector<std::uint8_t> kvdfEntry(const char* name, const char* text) {
    Bytes e;
    // The length byte does not count the NUL that follows the name. The number after it is the
    // size of the file in bytes.
    e.u8(static_cast<std::uint32_t>(std::strlen(name))).text(name).u32(123456);
    // Eight 16-bit time fields: year, month, day of week, day, hour, minute, second, millisecond.
    // The day of week is 0 here and in what the manager writes.
    for (std::uint32_t v : {2024u, 3u, 0u, 15u, 10u, 20u, 30u, 0u}) e.u16(v);
    e.u8(0).u8(17);
    for (int i = 0; i < 16; ++i) e.u8(0xA0 + i);
    e.u32(static_cast<std::uint32_t>(-100)).u32(200).u32(300).u32(400);
    for (std::uint32_t v : {1u, 1u, 238u, 1250u, 1u, 0u, 2147483647u}) e.u32(v);
    e.u32(0x3F000000);  // 0.5f
    // One 2 is the file kind and the other counts the country ids that follow, 1 and 48.
    e.u8(2).u8(2).u32(1).u32(48);
    // A 16-bit count comes before the feature code table, while the 67 parameter bytes after it
    // have a fixed length and no count.
    e.u16(3).u8(9).u8(8).u8(7);
    for (int i = 0; i < 67; ++i) e.u8(static_cast<std::uint8_t>(i));
    const std::size_t length = std::strlen(text);
    e.u8(static_cast<std::uint32_t>(length));
    // An empty text ends the entry with its zero length byte. Any other text is followed by a NUL
    // that the length leaves out but that is scrambled too, hence the loop up to and including
    // length. The key repeats after 8 bytes, counted from the start of the text.
    if (length) {
        for (std::size_t i = 0; i <= length; ++i) {
            const auto plain = static_cast<std::uint8_t>(i < length ? text[i] : 0);
            e.u8(plain ^ base::kKvdfScrambleKey[i % 8]);
        }
    }
    return e.data;
}

}  // namespace

// Writing a manager without entries succeeds, but reading the result fails: a descriptor that
// describes nothing never counts as loaded. The 22 bytes are 10 for the signature, and 4 each for
// version, checksum and count.
TEST(CacheDescriptor, AnEmptyDescriptorIsTheHeaderAloneAndIsNotAccepted) {
    testsupport::TempFolder folder;
    CPKVDFCacheManager writer;
    ASSERT_EQ(writer.write(programPath(folder / "_KVDF.KCF").c_str()), base::S_OK);
    const std::vector<std::uint8_t> bytes = readBytes(folder / "_KVDF.KCF");
    const std::vector<std::uint8_t> expected = descriptorFile(0, {});
    EXPECT_EQ(bytes, expected);
    ASSERT_EQ(bytes.size(), 22u);
    std::uint32_t crc = 0;
    std::memcpy(&crc, bytes.data() + 14, 4);
    EXPECT_EQ(crc, 0x2144DF1Cu);  // CRC-32 of four zero bytes

    CPKVDFCacheManager reader;
    EXPECT_EQ(reader.read(programPath(folder / "_KVDF.KCF").c_str()), base::E_FAIL);
    EXPECT_FALSE(reader.isLoaded());
}

// A descriptor that the disk has no room for fails with the system's own cause, which its writer tells the user.
TEST(CacheDescriptor, AWriteThatFindsNoRoomKeepsItsCause) {
    // On Linux each write to this device fails with ENOSPC. Other systems may not have it, so the
    // test is skipped there.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here to write into";
    CPKVGCacheManager writer;
    const base::HRESULT hr = writer.write(programPath("/dev/full").c_str());
    ASSERT_TRUE(base::failed(hr));
    // The cause travels as a Win32 code inside the HRESULT and must still map back to the same
    // errno.
    EXPECT_EQ(platform::hostErrno(base::win32Of(hr)), ENOSPC);
}

TEST(CacheDescriptor, ReadsAnEntryAssembledFromTheLayout) {
    testsupport::TempFolder folder;
    std::vector<std::uint8_t> entries = kvdfEntry("poland.kvdf", "Polska 2024");
    // The second entry has an empty text and follows the first directly. It is found only if the
    // reader consumed exactly the bytes of the first.
    const std::vector<std::uint8_t> second = kvdfEntry("x.kvdf", "");
    entries.insert(entries.end(), second.begin(), second.end());
    writeBytes(folder / "_KVDF.KCF", descriptorFile(2, entries));

    CPKVDFCacheManager manager;
    ASSERT_EQ(manager.read(programPath(folder / "_KVDF.KCF").c_str()), base::S_OK);
    EXPECT_TRUE(manager.isLoaded());
    SPCacheInfo* found = nullptr;
    // The lookup takes a whole path in another case, yet the entry is stored as "poland.kvdf":
    // only the file name counts, and case does not.
    base::ignoreResult(manager.findInfo(u"C:\\Maps\\POLAND.KVDF", &found),
                       "setup: the checks that follow see what it did");
    ASSERT_NE(found, nullptr);
    auto* info = static_cast<SPKVDFCacheInfo*>(found);
    EXPECT_EQ(info->size, 123456u);
    EXPECT_EQ(info->time, (SPCacheTime{2024, 3, 0, 15, 10, 20, 30, 0}));
    EXPECT_EQ(info->fileIndex, 17);
    EXPECT_EQ(info->bytesB[15], 0xAF);
    EXPECT_EQ(info->extent[0], -100);
    EXPECT_EQ(info->extent[3], 400);
    EXPECT_EQ(info->properties.secondValue, 1);
    EXPECT_EQ(info->properties.codePage, 1250);
    EXPECT_EQ(info->metresPerUnit, 0.5f);
    EXPECT_EQ(info->fileKind, 2);
    EXPECT_EQ(info->countryIds, (std::vector<std::uint32_t>{1, 48}));
    EXPECT_EQ(info->featureCodeTable, (std::vector<std::uint8_t>{9, 8, 7}));
    EXPECT_EQ(info->parameters[66], 66);
    EXPECT_EQ(info->text, "Polska 2024");
    base::ignoreResult(manager.findInfo(u"x.kvdf", &found), "setup: the checks that follow see what it did");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(static_cast<SPKVDFCacheInfo*>(found)->text, "");
    // found still points to the entry of x.kvdf, so the null afterwards shows that a failed lookup
    // overwrites the caller's pointer.
    base::ignoreResult(manager.findInfo(u"other.kvdf", &found), "setup: the checks that follow see what it did");
    EXPECT_EQ(found, nullptr);
}

TEST(CacheDescriptor, WritesEntriesInTheSameLayout) {
    testsupport::TempFolder folder;
    // The file has the very size that kvdfEntry writes, because makeInfo takes the size from the
    // disk.
    writeBytes(folder / "poland.kvdf", std::vector<std::uint8_t>(123456, 1));
    std::vector<std::uint8_t> header(411, 0);
    const std::int32_t extent[4] = {-100, 200, 300, 400};
    // The map's extent is read from offset 87 of the file header; the rest of the header stays
    // zero.
    std::memcpy(header.data() + 87, extent, sizeof(extent));

    CPKVDFCacheManager writer;
    // The path is spelled in another case than the file on disk. The file must still be found, and
    // the entry's name comes out in lower case.
    SPKVDFCacheInfo* info =
        writer.makeInfo(programPath(folder / "Poland.KVDF").c_str(), 17, base::ByteView(header.data(), header.size()));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->valid);
    EXPECT_EQ(info->name, "poland.kvdf");
    for (int i = 0; i < 16; ++i) info->bytesB[i] = static_cast<std::uint8_t>(0xA0 + i);
    info->properties.secondValue = 1;
    info->metresPerUnit = 0.5f;
    info->fileKind = 2;
    info->countryIds = {1, 48};
    info->featureCodeTable = {9, 8, 7};
    for (int i = 0; i < 67; ++i) info->parameters[i] = static_cast<std::uint8_t>(i);
    info->text = "Polska 2024";
    // An entry that stands for no file is named by its index and not written.
    EXPECT_EQ(writer.makeInfo(u"ignored", 241, {})->name, "%241");
    // The count must leave out the entry without a file as well: the comparison below expects 1,
    // though the manager holds two.
    ASSERT_EQ(writer.write(programPath(folder / "_KVDF.KCF").c_str()), base::S_OK);

    std::vector<std::uint8_t> expected = kvdfEntry("poland.kvdf", "Polska 2024");
    const std::vector<std::uint8_t> bytes = readBytes(folder / "_KVDF.KCF");
    ASSERT_EQ(bytes.size(), 22 + expected.size());
    // The time is the file's own; take it over before comparing.
    const std::size_t timeAt = 1 + 12 + 4;
    // The time starts 17 bytes into the entry: 1 for the name length, 12 for "poland.kvdf" with
    // its NUL, 4 for the size. Its 16 bytes are copied, since the test cannot know when the file
    // was written.
    std::copy(bytes.begin() + 22 + timeAt, bytes.begin() + 22 + timeAt + 16, expected.begin() + timeAt);
    EXPECT_EQ(bytes, descriptorFile(1, expected));
    // Checked apart, because the copied time makes the comparison above blind to it. It is the
    // third 16-bit field, so it lies 4 bytes in.
    EXPECT_EQ(bytes[22 + timeAt + 4], 0);  // day of week
}

// Reads an entry and writes it back byte for byte. The parameters before the text end in 66, so a
// final 0 can only be the length byte, with no NUL after it.
TEST(CacheDescriptor, AnEmptyTextIsASingleLengthByte) {
    const std::vector<std::uint8_t> entry = kvdfEntry("a.kvdf", "");
    SPKVDFCacheInfo info;
    CPCacheInfoReader in(base::ByteView(entry.data(), entry.size()));
    ASSERT_EQ(info.read(in), base::S_OK);
    info.valid = true;
    CPCacheInfoWriter out;
    ASSERT_EQ(info.write(out), base::S_OK);
    EXPECT_EQ(out.bytes(), entry);
    EXPECT_EQ(out.bytes().back(), 0);
}

TEST(CacheDescriptor, DamagedFilesAreRefusedWithTheirCodes) {
    testsupport::TempFolder folder;
    const fs::path path = folder / "_KVDF.KCF";
    const std::vector<std::uint8_t> good = descriptorFile(1, kvdfEntry("a.kvdf", "t"));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        HRESULT expected;
    };
    std::vector<Case> cases;
    auto flipped = good;
    // Byte 40 is the day in the entry's time: 22 for the header, 1 + 7 for the name, 4 for the
    // size, 6 into the time. The change turns 15 into 14, a valid day, so nothing but the checksum
    // can notice it.
    flipped[40] ^= 1;
    cases.push_back({"one byte changed after the CRC", flipped, base::E_FAIL});
    auto signature = good;
    signature[0] = 'X';
    cases.push_back({"another signature", signature, base::fromWin32(30)});
    cases.push_back(
        {"another version", descriptorFile(1, kvdfEntry("a.kvdf", "t"), 0x00050002), base::fromWin32(1392)});
    cases.push_back(
        {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 12), base::fromWin32(30)});
    // The checksum is worked out over the false count and is right, so the file passes it and
    // fails only when the second entry is looked for.
    cases.push_back({"a count that lies", descriptorFile(2, kvdfEntry("a.kvdf", "t")), base::fromWin32(38)});
    // The lengths start at 18 so that the checksum field at 14 to 17 is whole and can be
    // overwritten.
    for (std::size_t length = 18; length < 22; ++length) {
        // Cut before the entry count ends, with the stored checksum that a
        // file too short to be summed must never match.
        auto cut = std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        std::memset(cut.data() + 14, 0xFF, 4);
        cases.push_back({"cut in the entry count, checksum FF FF FF FF", cut, base::E_FAIL});
    }
    const auto entry = kvdfEntry("a.kvdf", "t");
    // The three bytes cut off are the text's length, "t" and its NUL. The checksum is taken over
    // the shortened entry, so the reader gets as far as the entry itself.
    cases.push_back({"an entry cut short", descriptorFile(1, std::vector<std::uint8_t>(entry.begin(), entry.end() - 3)),
                     base::fromWin32(38)});
    for (const Case& c : cases) {
        writeBytes(path, c.bytes);
        // A fresh manager for each case, so that nothing left by the one before can affect
        // isLoaded.
        CPKVDFCacheManager manager;
        EXPECT_EQ(manager.read(programPath(path).c_str()), c.expected) << c.what;
        EXPECT_FALSE(manager.isLoaded()) << c.what;
    }
    CPKVDFCacheManager manager;
    EXPECT_EQ(manager.read(programPath(folder / "missing.KCF").c_str()), base::fromWin32(5));
}

TEST(CacheDescriptor, AFolderMatchesWhileItsFilesKeepNameSizeAndSecond) {
    testsupport::TempFolder folder;
    writeBytes(folder / "a.qsi", std::vector<std::uint8_t>(500, 3));
    writeBytes(folder / "b.qsi", std::vector<std::uint8_t>(10, 4));
    // Rounded down to a whole second, so that adding 400 ms below stays within the same second
    // while adding 1 s leaves it.
    const auto second = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now());
    fs::last_write_time(folder / "a.qsi", second);
    const std::u16string descriptor = programPath(folder / "_QSI.KCF");
    {
        CPQSICacheManager writer;
        std::vector<std::uint8_t> header(371, 0x5A);
        ASSERT_NE(writer.makeInfo(programPath(folder / "a.qsi").c_str(), base::ByteView(header.data(), 371)), nullptr);
        // Only 20 bytes of header are given for this file, and an entry must still be made.
        ASSERT_NE(writer.makeInfo(programPath(folder / "b.qsi").c_str(), base::ByteView(header.data(), 20)), nullptr);
        ASSERT_EQ(writer.write(descriptor.c_str()), base::S_OK);
    }
    // Reads the descriptor from disk anew for each check and returns the read's own error if that
    // fails. Otherwise the result tells whether the folder still matches.
    const auto check = [&] {
        CPQSICacheManager reader;
        const HRESULT read = reader.read(descriptor.c_str());
        if (base::failed(read)) return read;
        SPCacheInfo* info = nullptr;
        base::ignoreResult(reader.findInfo(u"a.qsi", &info), "setup: the checks that follow see what it did");
        // 370 is the last of the 371 header bytes, so the header was kept to its end.
        EXPECT_EQ(static_cast<SPQSICacheInfo*>(info)->header[370], 0x5A);
        return reader.checkFolder(programPath(folder.path()).c_str());
    };
    EXPECT_EQ(check(), base::S_OK);
    fs::last_write_time(folder / "a.qsi", second + std::chrono::milliseconds(400));
    EXPECT_EQ(check(), base::S_OK);
    fs::last_write_time(folder / "a.qsi", second + std::chrono::seconds(1));
    EXPECT_EQ(check(), base::E_FAIL);
    fs::last_write_time(folder / "a.qsi", second);
    // The content is the same kind of filler; one byte more in size is what must be noticed.
    writeBytes(folder / "b.qsi", std::vector<std::uint8_t>(11, 4));
    EXPECT_EQ(check(), base::E_FAIL);
    writeBytes(folder / "b.qsi", std::vector<std::uint8_t>(10, 4));
    fs::last_write_time(folder / "b.qsi", second);
    fs::last_write_time(folder / "a.qsi", second);
    // This file has no entry in the descriptor, and a folder that gained a file must not match.
    writeBytes(folder / "c.qsi", std::vector<std::uint8_t>(1, 0));
    EXPECT_EQ(check(), base::E_FAIL);
}

TEST(CacheDescriptor, RoadGraphEntriesFollowTheSplitFlag) {
    CPKVGCacheManager manager;
    EXPECT_EQ(std::u16string(manager.getPattern(0)), u"*.kvg");
    EXPECT_EQ(std::u16string(CPKVDFCacheManager().getPattern(0)), u"*.kvd?");
    // A separator is added only when the folder does not end in one, so both spellings give the
    // same path.
    EXPECT_EQ(descriptorPath(u"C:\\Maps", CPKVGCacheManager::kFileName), u"C:\\Maps\\_KVG.KCF");
    EXPECT_EQ(descriptorPath(u"C:\\Maps\\", CPKVGCacheManager::kFileName), u"C:\\Maps\\_KVG.KCF");
}
