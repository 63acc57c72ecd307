/*
 * Writes small files to a temporary folder, opens them with the reader and checks the lines,
 * fields, view sizes and error codes that come back. The reader works in steps: open maps the
 * file, readLine moves to the next line, and readField then hands out that line's tab-separated
 * fields. Errors arrive as thrown exception pointers, which a helper turns into plain codes.
 */
#include "manager/writers/text_file_reader.h"

#include "base/io/disk_file.h"
#include "support/host_files.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

using manager::CPTextFileReader;

using testsupport::programPath;

namespace {

/// Runs the step and gives the code it raised, 0 when it raised nothing.
template <class F>
base::HRESULT raised(F&& step) {
    try {
        step();
    } catch (base::CPException* e) {
        const base::HRESULT code = e->getCode();
        delete e;
        return code;
    }
    return 0;
}

struct TextFile {
    explicit TextFile(const std::string& bytes) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the reader opens the file.
        std::ofstream(folder / "t.ti1", std::ios::binary) << bytes;
        path = programPath(folder / "t.ti1");
        // A size of 0 maps the whole file.
        reader.open(path.c_str(), base::kFileRead, 0);
    }
    testsupport::TempFolder folder;
    std::u16string path;
    CPTextFileReader reader;
};

}  // namespace

TEST(TextFileReader, SplitsLinesAndFields) {
    // The literal is split after \xf3 because a hex escape takes in every hex digit that follows,
    // and the d would become part of it.
    TextFile file(
        "a\t\tb\r\nL\xf3"
        "d\tx\r\n\nlast\tline");
    auto& r = file.reader;
    EXPECT_FALSE(r.isAtEnd());
    r.readLine();
    EXPECT_EQ(r.readField(), u"a");
    EXPECT_EQ(r.readField(), u"");
    EXPECT_EQ(r.readField(), u"b");  // the CR is not part of it
    // Reading once more after the last field gives an empty string, not an error.
    EXPECT_EQ(r.readField(), u"");
    r.readLine();
    EXPECT_EQ(r.readField(), u"L\u00f3d");  // code page 1250
    EXPECT_EQ(r.readField(), u"x");
    r.readLine();
    EXPECT_EQ(raised([&] { r.readField(); }), manager::kErrReaderShortLine);  // an empty line
    r.readLine();
    EXPECT_EQ(r.readField(), u"last");
    EXPECT_EQ(r.readField(), u"line");  // no line end: the line ends at the last byte
    EXPECT_TRUE(r.isAtEnd());
    EXPECT_EQ(r.getLineCount(), 4);
    EXPECT_EQ(raised([&] { r.readLine(); }), manager::kErrReaderAtEnd);
}

TEST(TextFileReader, RaisesItsCodes) {
    CPTextFileReader closed;
    EXPECT_EQ(raised([&] { closed.readLine(); }), manager::kErrReaderNotOpen);
    EXPECT_EQ(raised([&] { closed.readField(); }), manager::kErrReaderNotOpen);

    TextFile file("ab\n");
    EXPECT_EQ(raised([&] { file.reader.readField(); }), manager::kErrReaderNoLine);
    EXPECT_EQ(raised([&] { file.reader.open(file.path.c_str(), base::kFileWrite, 0); }), manager::kErrMapWriteOnly);

    CPTextFileReader missing;
    const std::u16string none = programPath(file.folder / "none.ti1");
    EXPECT_NE(raised([&] { missing.open(none.c_str(), base::kFileRead, 0); }), 0);
}

TEST(TextFileReader, ViewCoversTheAskedPartAndRemaps) {
    TextFile file("0123456789");
    CPTextFileReader& r = file.reader;
    EXPECT_EQ(r.getViewSize(), 10u);
    r.Close();
    r.open(file.path.c_str(), base::kFileRead, 4);
    EXPECT_EQ(r.getViewSize(), 4u);
    r.readLine();
    EXPECT_EQ(r.readField(), u"0123");
    // Offset 8 of a 10-byte file leaves 2 bytes, so the 100 asked for are cut to 2.
    const std::uint8_t* tail = r.remap(8, 100);
    EXPECT_EQ(r.getViewSize(), 2u);
    EXPECT_EQ(tail[0], '8');
}
