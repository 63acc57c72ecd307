// The diagnostic log: its file, the current log, and the area tessellation's errors that reach it.

#include "device/renderer/research_log.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace device {
namespace {

// Writes logs to a temporary folder and compares the whole file, read back as UTF-16 with the low
// byte first; an odd byte at the end is dropped. The trailer is written when the log is destroyed,
// so the file is read after the inner scope has closed. The current log is a separate shared
// pointer, set by makeCurrent().
std::u16string readUtf16(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text +=
            static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

TEST(ResearchLog, ANamedLogHoldsHeaderItemsAndTrailerAndLeavesTheCurrentLogAlone) {
    testsupport::TempFolder folder;
    ASSERT_EQ(CPResearchLog::current(), nullptr);
    {
        CPResearchLog log(platform::paths().fromHost(folder / "log.txt").c_str());
        ASSERT_TRUE(log.isOpen());
        // Opening a log does not make it the current one.
        EXPECT_EQ(CPResearchLog::current(), nullptr);
        log.writeInt(42);
        // In the expected text the 0 shows no digit, just blanks before the line break.
        log.writeIntLine(0);
        log.writeFloat(1.5f);
        log.writeText(u"Łódź");
        log.writeNarrowTextLine("odd");
    }
    EXPECT_EQ(readUtf16(folder / "log.txt"),
              u" Wendar3DResearch Version:0.1.1\n-------------------------------------------------------\n\n"
              u"   42      \n1.500000 Łódź odd\n"
              u"\n\n------------------------ KONIEC ------------------------\n");
}

TEST(ResearchLog, DestroyingTheCurrentLogClearsIt) {
    testsupport::TempFolder folder;
    auto log = std::make_unique<CPResearchLog>(platform::paths().fromHost(folder / "a.txt").c_str());
    log->makeCurrent();
    EXPECT_EQ(CPResearchLog::current(), log.get());
    log.reset();
    EXPECT_EQ(CPResearchLog::current(), nullptr);
    // A folder that does not exist leaves the log closed; the constructor reports this through
    // isOpen().
    CPResearchLog unopened(u"C:\\no\\such\\folder\\x.txt");
    EXPECT_FALSE(unopened.isOpen());
}

}  // namespace
}  // namespace device
