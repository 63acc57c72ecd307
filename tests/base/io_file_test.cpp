/*
 * Exercises the disk, memory and mapped files against real files in temporary folders. Much of it
 * concerns the gap between the position a caller sees and the one the host file has, since a file
 * opened for reading is read ahead in pieces. Other tests cover text with its line ends and
 * encodings, replacing a file's content as a whole, the process-wide count and limit of mappings,
 * and the growth of memory files. Failures are checked by their exact code where a caller can act
 * on it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/io/disk_file.h"
#include "base/io/mem_file.h"
#include "base/io/memory_mapped_file.h"
#include "support/failing_flush.h"
#include "support/host_files.h"
#include "support/test_data.h"

namespace {

using namespace base;
using testsupport::programPath;
using testsupport::readBytes;
using testsupport::writeBytes;

TEST(DiskFile, BadFlagsAreRefusedWithoutTouchingTheDisk) {
    testsupport::TempFolder folder;
    const auto path = programPath(folder / "never.txt");
    CPDiskFile file;
    EXPECT_EQ(file.open(path.c_str(), 0x1003), E_INVALIDARG);
    EXPECT_EQ(file.open(path.c_str(), 0x1050), E_INVALIDARG);
    EXPECT_FALSE(std::filesystem::exists(folder / "never.txt"));
    // Without kFileCreate a missing file is not made; the Windows error 2, file not found, comes
    // back as an HRESULT.
    EXPECT_EQ(file.open(path.c_str(), kFileRead), fromWin32(2));  // the file must exist
    std::uint8_t byte = 0;
    EXPECT_EQ(file.read(&byte, 1, nullptr), E_HANDLE);
    EXPECT_EQ(file.close(), E_HANDLE);
}

TEST(DiskFile, ReadsWritesAndSeeksWithinTheFile) {
    testsupport::TempFolder folder;
    const auto path = programPath(folder / "data.bin");
    CPDiskFile file;
    ASSERT_EQ(file.open(path.c_str(), kFileReadWrite | kFileCreate), 0);
    std::uint32_t n = 0;
    EXPECT_EQ(file.write("abcdef", 6, &n), 0);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(file.write("x", 0, &n), E_INVALIDARG);
    EXPECT_EQ(file.write(nullptr, 1, &n), E_POINTER);
    // The file has six bytes, so 0 to 6 are valid positions. A seek does not extend the file: 7 is
    // refused, and so are one past the end and -1.
    EXPECT_EQ(file.seek(7, kSeekBegin), E_POINTER);
    EXPECT_EQ(file.seek(1, kSeekEnd), E_POINTER);
    EXPECT_EQ(file.seek(-1, kSeekBegin), E_POINTER);
    ASSERT_EQ(file.seek(2, kSeekBegin), 0);
    EXPECT_EQ(file.seek(-3, kSeekCurrent), E_POINTER);  // before the start
    char buffer[8] = {};
    // The refused seek left the position at 2, so four bytes remain. readExact reports failure but
    // has already stored what it could read; the zeroed buffer ends the text.
    EXPECT_EQ(file.readExact(buffer, 5), E_FAIL);  // only four are left
    EXPECT_STREQ(buffer, "cdef");
    char16_t dir[512];
    file.getDirectory(dir, 512);
    EXPECT_EQ(std::u16string(dir) + u"\\data.bin", path);
    // The capacity includes the terminator, so 3 leaves room for two characters and the path is
    // cut to fit.
    file.getDirectory(dir, 3);
    EXPECT_EQ(std::u16string(dir), u"C:");
    ASSERT_EQ(file.close(), 0);
    file.getDirectory(dir, 512);
    EXPECT_EQ(dir[0], 0);
}

TEST(DiskFile, ReadingAheadKeepsEveryPositionOfRandomReadsAndSeeks) {
    testsupport::TempFolder folder;
    std::string content(300000, '\0');
    std::mt19937 rng(9);
    for (auto& c : content) c = static_cast<char>(rng());
    writeBytes(folder / "big.bin", content);
    CPDiskFile file;
    ASSERT_EQ(file.open(programPath(folder / "big.bin").c_str(), kFileShareRead), 0);
    // Kept by plain arithmetic beside the file, and compared with getPosition after each step.
    std::uint32_t at = 0;  // the oracle's position
    std::vector<char> buffer(100000);
    for (int step = 0; step < 2000; ++step) {
        // Two of the four operations seek and two read. Reads of up to 64 bytes mostly stay inside
        // a piece read ahead, while those of up to 100000 can run far past it.
        const auto op = rng() % 4;
        if (op == 0) {
            // The + 1 lets the offset equal the file size, so seeking exactly to the end is tried
            // too.
            const std::int32_t offset = static_cast<std::int32_t>(rng() % (content.size() + 1));
            ASSERT_EQ(file.seek(offset, kSeekBegin), 0);
            at = offset;
        } else if (op == 1) {
            const std::int32_t back = -static_cast<std::int32_t>(rng() % (at + 1));
            ASSERT_EQ(file.seek(back, kSeekCurrent), 0);
            // back is zero or negative, and the unsigned sum wraps to the right value: 10 plus -3
            // gives 7. It cannot drop below 0, because back was drawn from 0 to at.
            at += back;
        } else {
            const std::uint32_t want = op == 2 ? 1 + rng() % 64 : 1 + rng() % 100000;
            std::uint32_t got = 0;
            ASSERT_EQ(file.read(buffer.data(), want, &got), 0);
            // A read that meets the end delivers what is left, possibly nothing, and still
            // succeeds.
            const std::uint32_t expected = std::min<std::uint32_t>(want, content.size() - at);
            ASSERT_EQ(got, expected) << step;
            ASSERT_EQ(std::memcmp(buffer.data(), content.data() + at, got), 0) << step;
            at += got;
        }
        std::uint32_t position = 0;
        ASSERT_EQ(file.getPosition(position), 0);
        ASSERT_EQ(position, at) << step;
    }
    // What is handed on keeps the logical position, also when the last move
    // was a seek that has not reached the host file yet.
    ASSERT_EQ(file.seek(12345, kSeekBegin), 0);
    char one = 0;
    EXPECT_EQ(file.read(&one, 1, nullptr), base::S_OK);
    ASSERT_EQ(file.seek(290000, kSeekBegin), 0);
    ASSERT_EQ(file.seek(-10, kSeekCurrent), 0);
    // Detaching gives away the raw handle, so the pending seeks must be carried out on it first:
    // 290000 - 10 = 289990.
    platform::File handle = file.detach();
    std::uint64_t hostPosition = 0;
    handle.position(hostPosition);
    EXPECT_EQ(hostPosition, 289990u);
}

TEST(DiskFile, AFileReadAheadThatGrowsCanBeSoughtToItsNewEnd) {
    testsupport::TempFolder folder;
    writeBytes(folder / "log.txt", "0123456789");
    CPDiskFile file;
    ASSERT_EQ(file.open(programPath(folder / "log.txt").c_str(), kFileShareRead), 0);
    ASSERT_EQ(file.seek(10, kSeekBegin), 0);
    EXPECT_EQ(file.seek(11, kSeekBegin), E_POINTER);
    // The stream is a temporary, closed at the end of this statement, so the six new bytes are in
    // the file before the next seek.
    std::ofstream(folder / "log.txt", std::ios::binary | std::ios::app) << "abcdef";
    // The length seen earlier was 10. A seek beyond it has to look at the file's current length,
    // now 16, before it is refused; 17 is still too far.
    ASSERT_EQ(file.seek(14, kSeekBegin), 0);
    char tail[4] = {};
    std::uint32_t got = 0;
    ASSERT_EQ(file.read(tail, 4, &got), 0);
    EXPECT_EQ(std::string(tail, got), "ef");
    EXPECT_EQ(file.seek(17, kSeekBegin), E_POINTER);
}

TEST(DiskFile, UnicodeTextStartsWithTheMarkAndCountsCharacters) {
    testsupport::TempFolder folder;
    const auto path = programPath(folder / "wide.txt");
    CPDiskFile file;
    ASSERT_EQ(file.open(path.c_str(), kFileReadWrite | kFileCreate, kTextUnicode), 0);
    std::uint32_t n = 0;
    ASSERT_EQ(file.writeText(u"Łódź\r\n", 6, &n), 0);
    EXPECT_EQ(n, 6u);
    std::uint32_t length = 0, position = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    EXPECT_EQ(file.getPosition(position), base::S_OK);
    // Lengths and positions count characters and leave out the two-byte mark: six characters are
    // 12 bytes, and with the mark the file has the 14 checked below.
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(position, 6u);
    // Position 1 is the second character, which starts at byte 4 behind the mark.
    ASSERT_EQ(file.seek(1, kSeekBegin), 0);
    char16_t line[16];
    ASSERT_EQ(file.readLine(line, 16, &n), 0);
    EXPECT_EQ(std::u16string(line), u"ódź");
    base::ignoreResult(file.close(), "setup: the checks that follow see what it did");
    const std::string bytes = readBytes(folder / "wide.txt");
    ASSERT_EQ(bytes.size(), 14u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE\x41\x01", 4));
    // Read back through a file opened for reading only.
    ASSERT_EQ(file.open(path.c_str(), kFileShareRead, kTextUnicode), 0);
    ASSERT_EQ(file.readLine(line, 16, &n), 0);
    EXPECT_EQ(std::u16string(line), u"Łódź");
    EXPECT_EQ(file.getPosition(position), base::S_OK);
    EXPECT_EQ(position, 6u);
    EXPECT_EQ(file.readLine(line, 16, &n), E_FAIL);
}

TEST(DiskFile, AStrayByteAtTheEndOfAWideFileEndsTheText) {
    testsupport::TempFolder folder;
    const auto host = folder / "odd.txt";
    // The mark, four units, the unit 'c' and one stray byte: 2 + 8 + 2 + 1 = 13.
    testsupport::writeBytes(host, std::string("\xFF\xFE"
                                              "a\0b\0\r\0\n\0"
                                              "c\0"
                                              "d",
                                              13));
    CPDiskFile file;
    ASSERT_EQ(file.open(programPath(host).c_str(), kFileShareRead, kTextUnicode), 0);
    char16_t line[16];
    std::uint32_t n = 0;
    ASSERT_EQ(file.readLine(line, 16, &n), 0);
    EXPECT_EQ(std::u16string(line), u"ab");
    ASSERT_EQ(file.readLine(line, 16, &n), 0);
    EXPECT_EQ(std::u16string(line), u"c");
    // The odd byte left over ends the text instead of reading as an empty line for ever.
    EXPECT_EQ(file.readLine(line, 16, &n), E_FAIL);
    EXPECT_EQ(file.readLine(line, 16, &n), E_FAIL);
}

TEST(DiskFile, AnsiTextIsCodePage1250) {
    testsupport::TempFolder folder;
    const auto path = programPath(folder / "ansi.txt");
    CPDiskFile file;
    ASSERT_EQ(file.open(path.c_str(), kFileWrite | kFileCreate), 0);
    std::uint32_t n = 0;
    ASSERT_EQ(file.writeText(u"Żółw", 4, &n), 0);
    EXPECT_EQ(n, 4u);
    base::ignoreResult(file.close(), "setup: the checks that follow see what it did");
    // Each character becomes one byte, so the count of characters written is also the size of the
    // file.
    EXPECT_EQ(readBytes(folder / "ansi.txt"), "\xAF\xF3\xB3w");
}

// One line read after another, with what each call gives.
struct LineCase {
    const char* what;
    std::string content;
    // Counts the terminator too: a capacity of 4 holds three characters.
    std::uint32_t capacity;
    std::vector<std::pair<HRESULT, std::string>> lines;
};

TEST(DiskFile, LinesEndAtEachKindOfLineEnd) {
    // An LF directly after an LF or a CR is taken with it, but a CR after a CR starts an empty
    // line. With capacity 4, "abcdefgh" comes as "abc", "def" and "gh". The first two return 122,
    // a positive code that a test for negative results does not take for failure. A line that
    // exactly fills the buffer returns 0, and its line end must not show up as an empty line in
    // the next call.
    const LineCase cases[] = {
        {"CR LF and LF", "ab\r\ncd\nef", 16, {{0, "ab"}, {0, "cd"}, {0, "ef"}, {E_FAIL, ""}}},
        {"LF LF is one line end", "a\n\nb", 16, {{0, "a"}, {0, "b"}}},
        {"CR CR leaves an empty line", "a\r\rb", 16, {{0, "a"}, {0, ""}, {0, "b"}}},
        {"a final CR ends the file", "a\r", 16, {{0, "a"}, {E_FAIL, ""}}},
        {"CR at the end of a piece, LF in the next", "abc\r\nd", 4, {{0, "abc"}, {0, "d"}}},
        {"CR at the end of a piece, text next", "abc\rd", 4, {{0, "abc"}, {0, "d"}}},
        {"long lines come in pieces", "abcdefgh\nx", 4, {{122, "abc"}, {122, "def"}, {0, "gh"}, {0, "x"}}},
    };
    for (const auto& c : cases) {
        testsupport::TempFolder folder;
        writeBytes(folder / "lines.txt", c.content);
        const auto path = programPath(folder / "lines.txt");
        CPDiskFile file;
        ASSERT_EQ(file.open(path.c_str(), kFileShareRead), 0);
        for (const auto& [code, text] : c.lines) {
            char16_t line[16] = {};
            // A value that no case expects, so a call that leaves the length unset is noticed.
            std::uint32_t length = 99;
            EXPECT_EQ(file.readLine(line, c.capacity, &length), code) << c.what << " / " << text;
            if (code == E_FAIL) continue;
            EXPECT_EQ(platform::toUtf8(line), text) << c.what;
            EXPECT_EQ(length, text.size()) << c.what;
        }
    }
    // Byte lines report a cut line as success.
    testsupport::TempFolder folder;
    writeBytes(folder / "long.txt", "abcdefgh");
    CPDiskFile file;
    ASSERT_EQ(file.open(programPath(folder / "long.txt").c_str(), 0), 0);
    char bytes[4];
    std::uint32_t length = 0;
    EXPECT_EQ(file.readLineBytes(bytes, 4, &length), 0);
    EXPECT_STREQ(bytes, "abc");
    // One byte has room for the terminator alone, so no call could make progress.
    EXPECT_EQ(file.readLineBytes(bytes, 1, &length), E_INVALIDARG);
}

TEST(ReplaceFileContents, ANewContentReplacesTheOldOnlyOnceItIsWholeOnDisk) {
    testsupport::TempFolder folder;
    const auto path = programPath(folder / "points.txt");
    writeBytes(folder / "points.txt", "old");
    // The content is first written to a file named like the target with ".new" added, which then
    // takes the target's place; none may remain afterwards.
    ASSERT_EQ(replaceFileContents(path.c_str(), "new content", 11), 0);
    EXPECT_EQ(readBytes(folder / "points.txt"), "new content");
    EXPECT_FALSE(std::filesystem::exists(folder / "points.txt.new"));
    // A null pointer is accepted together with length 0 and leaves an empty file.
    ASSERT_EQ(replaceFileContents(path.c_str(), nullptr, 0), 0);
    EXPECT_EQ(readBytes(folder / "points.txt"), "");

    // A folder that cannot be written into keeps the file as it was, and no stray file beside it.
    writeBytes(folder / "kept.txt", "kept");
    // A folder of that name blocks the creation of the side file, so the replacement fails while
    // the target is still untouched.
    std::filesystem::create_directory(folder / "kept.txt.new");
    EXPECT_LT(replaceFileContents(programPath(folder / "kept.txt").c_str(), "lost", 4), 0);
    EXPECT_EQ(readBytes(folder / "kept.txt"), "kept");
    EXPECT_EQ(replaceFileContents(nullptr, "x", 1), E_POINTER);
}

TEST(ReplaceFileContents, AFileTheDiskCannotFlushIsNoReplacement) {
    testsupport::TempFolder folder;
    writeBytes(folder / "points.txt", "old");
    {
        // Flushing the side file is made to fail. The rename must not follow, because it would put
        // content in place that may not have reached the disk.
        const testsupport::FailingFlush failing(folder / "points.txt.new");
        EXPECT_LT(replaceFileContents(programPath(folder / "points.txt").c_str(), "new content", 11), 0);
        EXPECT_EQ(failing.refused(), 1);
    }
    EXPECT_EQ(readBytes(folder / "points.txt"), "old");
    EXPECT_FALSE(std::filesystem::exists(folder / "points.txt.new"));
    // A folder that cannot keep the rename is reported too.
    {
        // This time the flush of the containing folder fails. The test requires the error to be
        // reported and says nothing about which content the file then holds.
        const testsupport::FailingFlush failing(folder.path());
        EXPECT_LT(replaceFileContents(programPath(folder / "points.txt").c_str(), "new content", 11), 0);
        EXPECT_EQ(failing.refused(), 1);
    }
}

TEST(TempDiskFile, DisappearsWithItsObject) {
    std::filesystem::path host;
    {
        CPTempDiskFile file;
        ASSERT_EQ(file.create(u"wen"), 0);
        ASSERT_EQ(file.write("abc", 3, nullptr), 0);
        std::string utf8 = platform::toUtf8(file.getPath());
        ASSERT_EQ(utf8.substr(0, 2), "C:");
        for (auto& c : utf8)
            if (c == '\\') c = '/';
        // The program's drive C: stands for the host's root, so dropping the drive and turning the
        // slashes gives the host path. It is kept outside the block to be checked once the object
        // is gone.
        host = utf8.substr(2);
        EXPECT_TRUE(std::filesystem::exists(host));
    }
    EXPECT_FALSE(std::filesystem::exists(host));
}

TEST(MemoryMappedFile, ViewsPointAtTheOffsetAskedForAndCountMappings) {
    testsupport::TempFolder folder;
    std::string content(200000, '\0');
    // With i * 7 alone the bytes would repeat every 256, and a view wrong by 65536 bytes would
    // look right. The second term breaks this: byte 0 is 0, while byte 65536 is 5.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
    writeBytes(folder / "map.bin", content);
    const auto path = programPath(folder / "map.bin");
    // The count is shared by the whole process, so the test compares differences and not absolute
    // numbers.
    const int before = CPMemoryMappedFile::getOpenMappingCount();
    {
        CPMemoryMappedFile file;
        EXPECT_EQ(file.openMapped(path.c_str(), kFileWrite, 0), E_FAIL);
        ASSERT_EQ(file.open(path.c_str(), kFileShareRead), 0);
        EXPECT_TRUE(file.isMapped());
        EXPECT_EQ(file.getSize(), content.size());
        EXPECT_EQ(CPMemoryMappedFile::getOpenMappingCount(), before + 1);
        // Windows places views at multiples of 65536, so offsets next to those limits check that
        // the pointer is moved to the exact byte asked for. At 199999 one byte is left of the 16
        // requested, and the view is still given.
        for (std::uint32_t offset : {0u, 1u, 65535u, 65537u, 131071u, 199999u}) {
            const std::uint8_t* p = file.mapView(16, offset);
            ASSERT_TRUE(p) << offset;
            EXPECT_EQ(*p, static_cast<std::uint8_t>(content[offset])) << offset;
        }
        EXPECT_EQ(file.mapView(16, 200000), nullptr);
        // A length of 0 maps everything from the offset to the end of the file.
        const std::uint8_t* whole = file.mapView(0, 5);
        ASSERT_TRUE(whole);
        EXPECT_EQ(std::memcmp(whole, content.data() + 5, content.size() - 5), 0);
    }
    EXPECT_EQ(CPMemoryMappedFile::getOpenMappingCount(), before);
}

TEST(MemoryMappedFile, NoFurtherFileIsMappedBeyondTheLimit) {
    testsupport::TempFolder folder;
    writeBytes(folder / "a.bin", std::string(3u << 20, 'a'));
    writeBytes(folder / "b.bin", "b");
    const std::uint32_t before = CPMemoryMappedFile::getMappedMegabytes();
    CPMemoryMappedFile::setMappingLimit(before + 1);
    CPMemoryMappedFile a, b;
    // The limit is compared with what is mapped already, not with the size of the new file: this
    // one may pass it, and the next one is refused.
    ASSERT_EQ(a.open(programPath(folder / "a.bin").c_str(), kFileShareRead), 0);
    EXPECT_EQ(CPMemoryMappedFile::getMappedMegabytes(), before + 4);  // 3 MB count as 4
    EXPECT_EQ(b.open(programPath(folder / "b.bin").c_str(), kFileShareRead), E_FAIL);
    EXPECT_FALSE(b.isOpen());
    base::ignoreResult(a.close(), "setup: the checks that follow see what it did");
    EXPECT_EQ(b.open(programPath(folder / "b.bin").c_str(), kFileShareRead), 0);
    // The limit is static and outlives both files, so the tight value set above must not stay in
    // force for later tests.
    CPMemoryMappedFile::setMappingLimit(0);
}

TEST(DiskFile, AFullDiskIsReportedWithItsErrorNumber) {
    CPDiskFile file;
    // The path leads to the host's /dev/full, a Linux device that can be opened but fails writes
    // as a full disk does. Windows error 112 is the one for a full disk.
    ASSERT_EQ(file.open(u"C:\\dev\\full", kFileWrite), 0);
    std::uint32_t written = 99;
    EXPECT_EQ(file.write("abc", 3, &written), fromWin32(112));
    EXPECT_EQ(written, 0u);
}

TEST(DiskFile, CopiesTheRestOfAFileReadAheadFromWhereItsReaderStands) {
    testsupport::TempFolder folder;
    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
    writeBytes(folder / "tail.bin", bytes);
    CPDiskFile from, to;
    ASSERT_EQ(from.open(programPath(folder / "tail.bin").c_str(), kFileShareRead), 0);
    ASSERT_EQ(to.open(programPath(folder / "whole.bin").c_str(), kFileReadWrite | kFileCreate), 0);
    // The reader has read a few bytes, and the host file stands at the end of the piece read ahead.
    char head[7] = {};
    std::uint32_t got = 0;
    // Seven bytes are delivered, but more have been fetched. The copy must start at the reader's
    // position 7, not where the host file stands, or the bytes in between would be lost.
    ASSERT_EQ(from.read(head, 7, &got), 0);
    ASSERT_EQ(to.write("HEAD", 4, &got), 0);
    ASSERT_EQ(to.copyRestOf(from), 0);
    // The copy also has to move the target's own position, so that this write lands behind the
    // copied bytes.
    ASSERT_EQ(to.write("END", 3, &got), 0);
    ASSERT_EQ(to.close(), 0);
    EXPECT_EQ(readBytes(folder / "whole.bin"), "HEAD" + bytes.substr(7) + "END");
    // Nothing is left to copy once the reader stands at the end.
    ASSERT_EQ(to.open(programPath(folder / "whole.bin").c_str(), kFileReadWrite), 0);
    EXPECT_EQ(to.copyRestOf(from), 0);
}

TEST(DiskFile, ACopyOntoAFullDiskIsReportedWithItsErrorNumber) {
    testsupport::TempFolder folder;
    writeBytes(folder / "tail.bin", "some bytes");
    CPDiskFile from, full, closed;
    ASSERT_EQ(from.open(programPath(folder / "tail.bin").c_str(), kFileShareRead), 0);
    ASSERT_EQ(full.open(u"C:\\dev\\full", kFileWrite), 0);
    // The source can be read without trouble; the code reported is the one from writing the
    // target.
    EXPECT_EQ(full.copyRestOf(from), fromWin32(112));
    EXPECT_EQ(closed.copyRestOf(from), E_HANDLE);
}

TEST(MemFile, GrowsInStepsOrNotAtAll) {
    CPMemFile file(4);
    std::uint32_t n = 0;
    // Six bytes go into a file with a step of 4, so one write may need more room than a single
    // step gives.
    ASSERT_EQ(file.write("abcdef", 6, &n), 0);
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    EXPECT_EQ(length, 6u);
    ASSERT_EQ(file.seek(-2, kSeekEnd), 0);
    char buffer[8] = {};
    ASSERT_EQ(file.read(buffer, 8, &n), 0);
    EXPECT_EQ(n, 2u);
    EXPECT_STREQ(buffer, "ef");
    EXPECT_EQ(file.seek(7, kSeekBegin), E_POINTER);
    EXPECT_EQ(file.flush(), E_NOTIMPL);

    std::uint8_t fixed[4] = {'1', '2', '3', '4'};
    // The file works directly on the caller's array and counts its four bytes as content. With a
    // step of 0 it can overwrite them but not grow.
    CPMemFile over(fixed, 4, 0);
    EXPECT_EQ(over.seek(2, kSeekBegin), base::S_OK);
    EXPECT_EQ(over.write("xy", 2, &n), 0);
    EXPECT_EQ(over.write("z", 1, &n), E_FAIL);  // no grow step: the buffer is all there is
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed), 4), "12xy");
    EXPECT_EQ(over.attach(nullptr, 4, 0), E_POINTER);
    EXPECT_EQ(over.attach(fixed, 0, 0), E_INVALIDARG);
}

// Growing moves what the file holds, also when a write from inside it runs
// past its end: the bytes before the position stay, the new ones follow, and
// nothing of the room behind them becomes part of the file.
TEST(MemFile, AWriteFromInsideThatRunsPastTheEndKeepsWhatCameBefore) {
    CPMemFile file(8);
    ASSERT_EQ(file.write("0123456789", 10, nullptr), 0);
    ASSERT_EQ(file.seek(4, kSeekBegin), 0);
    const std::string big(3 << 20, 'x');
    ASSERT_EQ(file.write(big.data(), static_cast<std::uint32_t>(big.size()), nullptr), 0);
    std::uint32_t length = 0;
    ASSERT_EQ(file.getLength(length), 0);
    // The write starts at 4 and covers the old bytes 4 to 9, so the length is 4 + 3145728 and not
    // 10 + 3145728.
    ASSERT_EQ(length, 4 + big.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.getData()), 4), "0123");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.getData()) + 4, big.size()), big);
    EXPECT_EQ(file.seek(1, kSeekEnd), E_POINTER);

    std::uint8_t fixed[3] = {'a', 'b', 'c'};
    // With a grow step the file may leave the caller's array: appending moves the content to a
    // buffer of its own, and the array keeps its three bytes.
    CPMemFile over(fixed, 3, 4);
    ASSERT_EQ(over.seek(0, kSeekEnd), 0);
    ASSERT_EQ(over.write("d", 1, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(over.getData()), 4), "abcd");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fixed), 3), "abc");
}

// A body of megabytes written a few bytes at a time into a file with a small
// step must not be copied once a step: that made writing quadratic.
TEST(MemFile, AFileWrittenInSmallPiecesMovesItsDataOnlyAFewTimes) {
    CPMemFile file(16);
    const std::uint8_t* data = nullptr;
    int moves = 0;
    for (std::uint32_t i = 0; i < 1'000'000; ++i) {
        const std::uint8_t byte = static_cast<std::uint8_t>(i * 7);
        ASSERT_EQ(file.write(&byte, 1, nullptr), 0);
        // A changed address counts as a move, including the first allocation. The pointer must be
        // fetched again after writes, since growing can invalidate it.
        if (file.getData() != data) ++moves, data = file.getData();
    }
    // Growing by 16 bytes at a time would need about 62500 enlargements for a million bytes. A
    // bound of 40 holds only if the room grows in proportion to the size.
    EXPECT_LT(moves, 40);
    std::uint32_t length = 0;
    ASSERT_EQ(file.getLength(length), 0);
    ASSERT_EQ(length, 1'000'000u);
    // Samples about 244 positions across the file instead of checking a million bytes one by one.
    for (std::uint32_t i = 0; i < length; i += 4099) EXPECT_EQ(data[i], static_cast<std::uint8_t>(i * 7)) << i;
}

}  // namespace
