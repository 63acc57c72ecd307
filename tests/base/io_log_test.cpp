/*
 * Compares the exact bytes a log leaves on disk with the expected text, including counted
 * messages, the summary, sizes and dates. Each test writes through the Log fixture, which opens a
 * file in its own temporary folder and flushes it before reading it back from the host side.
 * Polish letters are expected as single Windows-1250 bytes.
 */
#include <gtest/gtest.h>

#include "base/io/log_file.h"
#include "base/text/text_module.h"
#include "platform/os/clock.h"
#include "support/host_files.h"
#include "support/test_data.h"

namespace {

using namespace base;

struct Log {
    Log() : host(folder / "import_log.txt") {
        EXPECT_EQ(file.open(testsupport::programPath(host).c_str(), kFileWrite | kFileCreate), 0);
    }
    std::string text() {
        EXPECT_EQ(file.flush(), base::S_OK);
        return testsupport::readBytes(host);
    }
    // Declared first because host is built from it, and because members are destroyed in reverse
    // order, so file goes before its folder.
    testsupport::TempFolder folder;
    std::filesystem::path host;
    CPLogFile file;
};

TEST(LogFile, TextsAndCountedMessagesEndInASummary) {
    CPTextModule messages;
    messages.setString(7, u"Zła linia %d\r\n");
    Log log;
    EXPECT_EQ(log.file.writeLine(nullptr), 0);
    EXPECT_EQ(log.file.printf(u"ok: %s\r\n", u"Łódź"), 0);
    EXPECT_EQ(log.file.writeFirstKindMessage(&messages, 7, 12), base::S_OK);
    EXPECT_EQ(log.file.writeFirstKindMessage(&messages, 7, 13), base::S_OK);
    EXPECT_EQ(log.file.writeSecondKindText(u"uwaga\r\n", 3), base::S_OK);
    EXPECT_EQ(log.file.writeFirstKindMessage(&messages, 99), base::S_OK);  // no text: counted, nothing written
    EXPECT_EQ(log.file.getFirstKindCount(), 3);
    ASSERT_EQ(log.file.writeDetailedSummary(), 0);
    // A hex escape swallows any hex digit after it, so the d of Łódź has to be spelled \x64.
    // Message 7 counts twice and 99 once, giving the total of 3.
    EXPECT_EQ(log.text(),
              "ok: \xA3\xF3\x64\x9F\r\nZ\xB3\x61 linia 12\r\nZ\xB3\x61 linia 13\r\nuwaga\r\n"
              "Podsumowanie:\r\nOstrze\xBF\x65nie 3: 1 razy\r\nB\xB3\xB9\x64 7: 2 razy\r\nB\xB3\xB9\x64 99: 1 razy\r\n"
              "Liczba ostrze\xBF\x65\xF1: 1\r\nLiczba b\xB3\xEA\x64\xF3w: 3\r\n");
}

TEST(LogFile, SizesInReadableUnitsAndTheDateOfTheClock) {
    platform::ManualClock clock(1709294400000);  // 2024-03-01 12:00 UTC
    platform::setClock(&clock);
    platform::TimeZone utc;
    platform::setTimeZone(utc);
    Log log;
    EXPECT_EQ(log.file.writeSize(1023), base::S_OK);
    EXPECT_EQ(log.file.writeSize(1536), base::S_OK);
    EXPECT_EQ(log.file.writeSize(3u << 20), base::S_OK);
    // This is 5368709120, too large for 32 bits, hence the ull.
    EXPECT_EQ(log.file.writeSize(5ull << 30), base::S_OK);
    EXPECT_EQ(log.file.writeDate(false), base::S_OK);
    EXPECT_EQ(log.file.writeTimedSecondKind(u"koniec\r\n"), base::S_OK);
    EXPECT_EQ(log.text(), "1023 B\r\n1.50 KB\r\n3.00 MB\r\n5.00 GB\r\n01.03.2024\r\n01.03.2024 12:00:00\r\nkoniec\r\n");
    EXPECT_EQ(log.file.getSecondKindCount(), 1);
    // clock is a local object, so the pointer given to setClock must be dropped before the test
    // returns.
    platform::setClock(nullptr);
    platform::resetTimeSettings();
}

}  // namespace
