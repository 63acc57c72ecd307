/*
 * Feeds small texts to the CSV reader through real files and compares the rows it splits them
 * into. readAll writes a file, reads rows until the count is no longer positive and collects the
 * fields as UTF-8. A missing file shows up as no rows, not as an error from the constructor.
 */
#include <gtest/gtest.h>

#include "base/io/csv_reader.h"
#include "platform/os/text.h"
#include "support/host_files.h"
#include "support/test_data.h"

namespace {

using base::CPCSVReader;

std::vector<std::vector<std::string>> readAll(const std::string& content, char separator) {
    testsupport::TempFolder folder;
    testsupport::writeBytes(folder / "rows.csv", content);
    CPCSVReader reader(testsupport::programPath(folder / "rows.csv").c_str());
    reader.setSeparator(separator);
    std::vector<std::vector<std::string>> rows;
    for (int n; (n = reader.readRow()) > 0;) {
        auto& row = rows.emplace_back();
        for (int i = 0; i < n; ++i) {
            const char16_t* field = reader.getField(i);
            // Empty fields come back as null pointers, so they are given a visible name that the
            // expected rows can use.
            row.push_back(field ? platform::toUtf8(field) : "<null>");
        }
        // An index one past the last field must give null as well.
        EXPECT_EQ(reader.getField(n), nullptr);
        // Keeps the test finite if the reader stops advancing; no case here has more than two
        // rows.
        if (rows.size() > 100) break;
    }
    return rows;
}

using Rows = std::vector<std::vector<std::string>>;

TEST(CsvReader, SplitsRowsAsTheyAreWritten) {
    struct Case {
        const char* what;
        std::string content;
        Rows rows;
    };
    const Case cases[] = {
        {"quoted separators and doubled quotes", "a;\"b;c\";\"d\"\"e\"\n", {{"a", "b;c", "d\"e"}}},
        {"CR LF and LF rows alike", "a;b\r\nc;d\n", {{"a", "b"}, {"c", "d"}}},
        {"a lone CR stays in its field", "a\rb;c\n", {{"a\rb", "c"}}},
        {"empty fields are null", "a;;b\n;x\n", {{"a", "<null>", "b"}, {"<null>", "x"}}},
        {"spaces trimmed outside quotes only", "  a  ;\" b \"\n", {{"a", " b "}}},
        {"last row without a line end", "a;b\nc", {{"a", "b"}, {"c"}}},
        {"text after a closing quote is skipped", "\"ab\"cd;e\n", {{"ab", "e"}}},
        {"a quote left open runs to the end", "a;\"b\nc", {{"a", "b\nc"}}},
        {"8-bit text in the ANSI code page", "\xA3\xF3\x64\x9F\n", {{"Łódź"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(readAll(c.content, ';'), c.rows) << c.what;
}

TEST(CsvReader, MissingOrEmptyFilesGiveNoRows) {
    EXPECT_TRUE(readAll("", ',').empty());
    CPCSVReader reader(u"C:\\no\\such\\file.csv");
    EXPECT_EQ(reader.readRow(), 0);
    EXPECT_EQ(reader.getField(0), nullptr);
}

}  // namespace
