/*
 * Exercises reading, editing and saving INI files through real files in a temporary folder, with
 * raw byte helpers on one side and the object under test on the other. A path is bound by attach,
 * load, open or openSection; keys are then read and written in whichever section is selected, so
 * selecting or creating a section has to come first. Edits stay in memory until save or the
 * destructor writes them out, and the modified flag decides whether there is anything to write.
 * The failure tests block one step of a save and check that neither the old file nor the pending
 * edits are lost.
 */
#include "base/io/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/os/path.h"
#include "support/failing_flush.h"
#include "support/test_data.h"

namespace {

using base::CPArray;
using base::CPIniFile;
using base::CPString;
using base::E_FAIL;
using base::S_OK;

std::u16string programPath(const std::filesystem::path& host) { return platform::paths().fromHost(host); }

// Binary mode keeps the line ends as the test spells them; a text stream on Windows would change
// them. The stream closes on return, so the bytes are in the file before the next load.
void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies by the reported length rather than up to the terminator, so a wrong length makes the
// comparison fail.
std::u16string text(const CPString& s) { return std::u16string(s.getTextPtr(), s.getLength()); }

// Looks a key up and turns both kinds of failure into marker texts, which keeps a missing key
// apart from one whose value is empty. The section stays selected afterwards, so later reads and
// writes on the same object go to it.
std::u16string value(CPIniFile& ini, const char16_t* section, const char16_t* key) {
    CPString out(u"<none>");
    if (!ini.selectSection(section)) return u"<no section>";
    if (ini.readString(out, key) != S_OK) return u"<none>";
    return text(out);
}

// Gives each test its own folder and one INI path in two forms: the host path for the byte helpers
// and the program's path for the class under test. Members are initialised in the order they are
// declared, and each one uses the one before, so they must not be reordered.
class IniFile : public ::testing::Test {
protected:
    testsupport::TempFolder folder;
    std::filesystem::path file = folder / "settings.ini";
    std::u16string path = programPath(file);
};

TEST_F(IniFile, ReadsTheTextFormat) {
    // Hand-written, as the manager and the device images have them: mixed line ends and every kind of line.
    writeBytes(file,
               "ignored=before any section\r\n"
               "  [ Map ]  \r\n"
               "Scale = 5000\n"
               "; Comment=not a key\r"
               "# Hash=neither\r\n"
               "Quoted=\"  two spaces  \"\r\n"
               "Open=\"no end\r\n"
               "=starts with equals\r\n"
               "ab\r\n"
               "Next=after the odd lines\r\n"
               "[Broken\r\n"
               "Empty=\r\n"
               "[GPS]\r\n"
               "Port=COM2:\r\n"
               "[Map]\r\n"
               "Scale=10000\r\n"
               "Night=1");
    CPIniFile ini;
    ASSERT_EQ(ini.load(path.c_str()), S_OK);
    EXPECT_FALSE(ini.isModified());
    EXPECT_EQ(value(ini, u"Map", u"Scale"), u"10000");  // the repeated section continues, the last value holds
    EXPECT_EQ(value(ini, u"Map", u"Quoted"), u"  two spaces  ");
    // A value whose opening quote is never closed makes the whole line void, yet the reader goes
    // on: the next check finds a key from further down.
    EXPECT_EQ(value(ini, u"Map", u"Open"), u"<none>");
    EXPECT_EQ(value(ini, u"Map", u"Next"), u"after the odd lines");
    // The comment line contains an equals sign, so the reader must look at its first character
    // before it looks for a key.
    EXPECT_EQ(value(ini, u"Map", u"; Comment"), u"<none>");
    // This key stands after the unclosed header "[Broken" and is still found in Map, so a bad
    // header does not end the current section. An empty value counts as present.
    EXPECT_EQ(value(ini, u"Map", u"Empty"), u"");
    EXPECT_EQ(value(ini, u"Map", u"Night"), u"1");
    EXPECT_EQ(value(ini, u"GPS", u"Port"), u"COM2:");
    EXPECT_EQ(value(ini, u"map", u"Scale"), u"<no section>");  // names are case-sensitive
    EXPECT_FALSE(ini.hasSection(u"Broken"));
    // The line before the first header is dropped; it must not end up in a section without a name.
    EXPECT_FALSE(ini.hasSection(u""));

    CPArray<CPString> sections;
    EXPECT_EQ(ini.enumSections(sections), S_OK);
    // Map has two headers in the file but is listed once, at the place where it first appeared.
    ASSERT_EQ(sections.getSize(), 2u);
    EXPECT_EQ(text(sections[0]), u"Map");
    EXPECT_EQ(text(sections[1]), u"GPS");
}

TEST_F(IniFile, ReadsUtf16FilesAndLongLines) {
    // Far longer than the 1023 characters the reader takes at a time, so the value has to be put
    // together from several reads.
    const std::u16string longValue(3000, u'ż');
    std::u16string content = u"\uFEFF[Teksty]\r\nDługi=" + longValue + u"\r\nKrótki=źdźbło\r\n";
    std::string bytes;
    for (char16_t c : content) {
        // Low byte first, which makes the file little-endian whatever machine runs the test. For
        // example ż, U+017C, becomes 7C 01, and the leading U+FEFF becomes FF FE.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    writeBytes(file, bytes);
    CPIniFile ini(base::kIniTextUtf16);
    ASSERT_EQ(ini.load(path.c_str()), S_OK);
    EXPECT_EQ(value(ini, u"Teksty", u"Długi"), longValue);
    EXPECT_EQ(value(ini, u"Teksty", u"Krótki"), u"źdźbło");
}

TEST_F(IniFile, ALineOfExactlyTheReadBufferIsNotJoinedToTheNext) {
    // 1023 characters fill the reader's buffer exactly; the line after it must stay a line of its own.
    const std::string key = "K=" + std::string(1021, 'v');
    writeBytes(file, "[S]\r\n" + key + "\r\nNext=1\r\n");
    CPIniFile ini;
    ASSERT_EQ(ini.load(path.c_str()), S_OK);
    // If a full buffer were taken for an unfinished line, this line would be glued to the value of
    // K and the key Next would not exist.
    EXPECT_EQ(value(ini, u"S", u"Next"), u"1");
    // The line is 2 characters of "K=" and 1021 of value, 1023 together. The exact size shows that
    // nothing was cut off and that no line end or following text was added.
    EXPECT_EQ(value(ini, u"S", u"K").size(), 1021u);
}

// Values are kept as text whatever type they are written with, so the checks look at the stored
// text as well as at what the typed readers make of it.
TEST_F(IniFile, TypedValuesAndTheirTexts) {
    CPIniFile ini;
    // No section is selected in a new object, so there is nowhere to put the key and the write is
    // refused.
    EXPECT_EQ(ini.writeDWord(1, u"NoSection"), E_FAIL);
    ASSERT_TRUE(ini.createSection(u"S"));
    const std::uint8_t bytes[] = {1, 2, 255};
    EXPECT_EQ(ini.writeBinary(bytes, u"Bytes", 3), S_OK);
    // The number is written as signed decimal: the unsigned value 4294967291 becomes "-5", and
    // reading it gives the same 32 bits back.
    EXPECT_EQ(ini.writeDWord(static_cast<std::uint32_t>(-5), u"Signed"), S_OK);
    EXPECT_EQ(value(ini, u"S", u"Bytes"), u"1,2,255");
    EXPECT_EQ(value(ini, u"S", u"Signed"), u"-5");

    std::uint32_t number = 7;
    EXPECT_EQ(ini.readDWord(number, u"Signed"), S_OK);
    EXPECT_EQ(static_cast<std::int32_t>(number), -5);
    EXPECT_EQ(ini.readDWord(number, u"Missing"), E_FAIL);
    EXPECT_EQ(ini.writeString(u"abc", u"Word"), base::S_OK);
    // Text that is not a number reads as 0 with a success code. Callers cannot take S_OK as proof
    // that a number was stored; only a missing key is reported.
    EXPECT_EQ(ini.readDWord(number, u"Word"), S_OK);
    EXPECT_EQ(number, 0u);

    struct Case {
        const char16_t* stored;
        std::uint32_t size;
        base::HRESULT result;
        std::uint8_t first, second;
    };
    // The middle case keeps the low eight bits of an item that does not fit a byte: 300 - 256 =
    // 44.
    const Case cases[] = {
        {u"1,2,,", 2, S_OK, 1, 2},     // trailing empty items do not count
        {u"1,300", 2, E_FAIL, 1, 44},  // out of range: stored anyway, reported
        {u"1,2,3", 2, E_FAIL, 0, 0},   // too many for the buffer: nothing stored
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.writeString(c.stored, u"List"), base::S_OK);
        // Made afresh for each case, so the zeros expected in the last one show that the reader
        // left the buffer alone.
        std::uint8_t buffer[2] = {0, 0};
        // The message shows the first three characters of the stored text; a shorter text in the
        // table would be read past its end.
        EXPECT_EQ(ini.readBinary(buffer, u"List", c.size), c.result) << std::string(c.stored, c.stored + 3);
        EXPECT_EQ(buffer[0], c.first);
        EXPECT_EQ(buffer[1], c.second);
    }

    char16_t small[4];
    EXPECT_EQ(ini.writeString(u"abc", u"Three"), base::S_OK);
    // The size counts the terminator: "abc" needs four units, so 4 is just enough and 3 fails.
    EXPECT_EQ(ini.readStringToBuffer(small, u"Three", 4), S_OK);
    EXPECT_EQ(std::u16string(small), u"abc");
    EXPECT_EQ(ini.readStringToBuffer(small, u"Three", 3), E_FAIL);
    // The key exists, so the code says that INI values carry no type information, not that the
    // lookup failed.
    EXPECT_EQ(ini.getValueInfo(u"Three", nullptr, nullptr), base::E_NOTIMPL);
}

TEST_F(IniFile, SavesWhatChangedBesideTheFileAndReadsItBack) {
    {
        CPIniFile ini;
        // Attaching succeeds before the file exists; it ties the object to the path, and the file
        // appears only with the save.
        ASSERT_TRUE(ini.attach(path.c_str()));
        ASSERT_TRUE(ini.createSection(u"First"));
        EXPECT_EQ(ini.writeString(u"a b", u"Text"), base::S_OK);
        EXPECT_EQ(ini.writeDWord(42, u"Number"), base::S_OK);
        ASSERT_TRUE(ini.createSection(u"Second"));
        EXPECT_EQ(ini.writeString(u"x", u"K"), base::S_OK);
        ASSERT_EQ(ini.save(), S_OK);
        EXPECT_FALSE(ini.isModified());
    }
    // Sections and keys come out in the order they were made, with one blank line between sections
    // and none after the last.
    EXPECT_EQ(readBytes(file), "[First]\r\nText=a b\r\nNumber=42\r\n\r\n[Second]\r\nK=x\r\n");
    // The save goes through a file with ".new" added to the name, which must be gone once it has
    // taken the place of the real one.
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.ini.new"));

    CPIniFile again;
    ASSERT_EQ(again.load(path.c_str()), S_OK);
    EXPECT_EQ(value(again, u"First", u"Text"), u"a b");
    EXPECT_EQ(value(again, u"Second", u"K"), u"x");
}

TEST_F(IniFile, ValuesThatTheReaderWouldChangeAreSavedInQuotes) {
    {
        CPIniFile ini;
        ASSERT_TRUE(ini.attach(path.c_str()));
        ASSERT_TRUE(ini.createSection(u"S"));
        EXPECT_EQ(ini.writeString(u"  padded ", u"Padded"), base::S_OK);
        EXPECT_EQ(ini.writeString(u"\"quoted\"", u"Quoted"), base::S_OK);
        // Both this value and the next are empty, but only this one is saved in quotes: "E=" would
        // be a line of just two characters, while "Empty=" has six.
        EXPECT_EQ(ini.writeString(u"", u"E"), base::S_OK);
        EXPECT_EQ(ini.writeString(u"", u"Empty"), base::S_OK);
        EXPECT_EQ(ini.writeString(u"plain text", u"Plain"), base::S_OK);
        ASSERT_EQ(ini.save(), S_OK);
    }
    EXPECT_EQ(readBytes(file),
              "[S]\r\nPadded=\"  padded \"\r\nQuoted=\"\"quoted\"\"\r\nE=\"\"\r\nEmpty=\r\nPlain=plain text\r\n");
    CPIniFile again;
    ASSERT_EQ(again.load(path.c_str()), S_OK);
    EXPECT_EQ(value(again, u"S", u"Padded"), u"  padded ");
    // Inner quotes are not escaped. The file holds two quotes at either end, and the reader takes
    // off one outer pair, which leaves the value with its own quotes.
    EXPECT_EQ(value(again, u"S", u"Quoted"), u"\"quoted\"");
    EXPECT_EQ(value(again, u"S", u"E"), u"");
    EXPECT_EQ(value(again, u"S", u"Empty"), u"");
}

TEST_F(IniFile, AnUnchangedFileIsNotWritten) {
    writeBytes(file, "[S]\nK=1\n");
    CPIniFile ini;
    ASSERT_EQ(ini.open(path.c_str(), u"S"), S_OK);
    // A write marks the object as modified only when the text differs from what is stored.
    EXPECT_EQ(ini.writeString(u"1", u"K"), base::S_OK);  // the same value
    EXPECT_FALSE(ini.isModified());
    // Removing the file makes a needless write visible, because a save that wrote anything would
    // bring the file back.
    std::filesystem::remove(file);
    EXPECT_EQ(ini.save(), S_OK);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(IniFile, DeletionsReachTheFile) {
    writeBytes(file, "[S]\nK=1\nL=2\n[T]\nM=3\n");
    {
        CPIniFile ini;
        ASSERT_EQ(ini.open(path.c_str(), u"S"), S_OK);
        EXPECT_EQ(ini.deleteKey(u"K"), S_OK);
        // Deleting a key that is not there succeeds, while deleting a missing section, two lines
        // down, is an error.
        EXPECT_EQ(ini.deleteKey(u"Absent"), S_OK);
        EXPECT_EQ(ini.deleteSection(u"T"), S_OK);
        EXPECT_EQ(ini.deleteSection(u"T"), E_FAIL);
        EXPECT_TRUE(ini.isModified());
    }  // saved by the destructor
    // Read after the block so that the destructor has run. The whole file is written anew, which
    // is why the bare line feeds of the input have become CR LF.
    EXPECT_EQ(readBytes(file), "[S]\r\nL=2\r\n");
}

TEST_F(IniFile, DeletingTheSelectedSectionLeavesNoneSelected) {
    CPIniFile ini;
    ini.createSection(u"S");
    EXPECT_EQ(ini.writeString(u"v", u"K"), base::S_OK);
    EXPECT_EQ(ini.deleteSection(u"S"), S_OK);
    CPString out;
    // Once its section is gone the object has no selection, so reads and writes both fail until a
    // section is selected or created.
    EXPECT_EQ(ini.readString(out, u"K"), E_FAIL);
    EXPECT_EQ(ini.writeString(u"v", u"K"), E_FAIL);
}

TEST_F(IniFile, AFailedSaveKeepsTheOldFileAndTheChanges) {
    writeBytes(file, "[S]\r\nK=old\r\n");
    CPIniFile ini;
    ASSERT_EQ(ini.open(path.c_str(), u"S"), S_OK);
    EXPECT_EQ(ini.writeString(u"new", u"K"), base::S_OK);
    // The file beside cannot be made: a folder stands in its place.
    std::filesystem::create_directory(folder / "settings.ini.new");
    EXPECT_TRUE(base::failed(ini.save()));
    // The flag must survive the failure. Were it cleared, the next save would find nothing to do
    // and the new value would never reach the disk.
    EXPECT_TRUE(ini.isModified());
    EXPECT_EQ(readBytes(file), "[S]\r\nK=old\r\n");
    EXPECT_EQ(value(ini, u"S", u"K"), u"new");
    std::filesystem::remove(folder / "settings.ini.new");
    // Only the obstacle has been removed; nothing was written again in between, so the value saved
    // here is the one kept from the failed attempt.
    EXPECT_EQ(ini.save(), S_OK);
    EXPECT_EQ(readBytes(file), "[S]\r\nK=new\r\n");
}

TEST_F(IniFile, ASaveThatTheDiskCannotFlushKeepsTheOldFileAndTheChanges) {
    writeBytes(file, "[S]\r\nK=old\r\n");
    CPIniFile ini;
    ASSERT_EQ(ini.open(path.c_str(), u"S"), S_OK);
    EXPECT_EQ(ini.writeString(u"new", u"K"), base::S_OK);
    {
        // Refuses the flush of this one path for as long as the block lasts. The count of refusals
        // shows that the save failed at the flush and not somewhere earlier.
        const testsupport::FailingFlush failing(folder / "settings.ini.new");
        EXPECT_TRUE(base::failed(ini.save()));
        EXPECT_EQ(failing.refused(), 1);
    }
    EXPECT_TRUE(ini.isModified());
    EXPECT_EQ(readBytes(file), "[S]\r\nK=old\r\n");
    // After a refused flush the half-made file is cleaned up, so it cannot get in the way of the
    // next save.
    EXPECT_FALSE(std::filesystem::exists(folder / "settings.ini.new"));
    EXPECT_EQ(ini.save(), S_OK);
    EXPECT_EQ(readBytes(file), "[S]\r\nK=new\r\n");
    // A folder that cannot keep the rename is reported, and the changes are saved again at the next save.
    EXPECT_EQ(ini.writeString(u"newer", u"K"), base::S_OK);
    {
        // This time the flush of the folder itself is refused. A save therefore has to flush two
        // things: the new file's contents and the folder entry that the rename changes.
        const testsupport::FailingFlush failing(folder.path());
        EXPECT_TRUE(base::failed(ini.save()));
        EXPECT_EQ(failing.refused(), 1);
    }
    EXPECT_TRUE(ini.isModified());
}

TEST_F(IniFile, OpeningAndSwitchingFiles) {
    CPIniFile ini;
    EXPECT_EQ(ini.load(nullptr), E_FAIL);
    EXPECT_EQ(ini.open(nullptr, u"S"), E_FAIL);
    EXPECT_TRUE(base::failed(ini.open(path.c_str(), u"S")));  // no file yet
    writeBytes(file, "[S]\nK=1\n");
    // The file itself loads, but open wants the section to be there already; it does not create
    // one.
    EXPECT_EQ(ini.open(path.c_str(), u"Other"), E_FAIL);
    EXPECT_FALSE(ini.hasSection(u"S"));  // cleared after a missing section

    // openSection on a file that does not exist keeps an empty one in memory.
    const auto otherPath = programPath(folder / "other.ini");
    // Unlike open, openSection accepts a missing file and makes the section itself, which is why
    // the object counts as modified at once.
    ASSERT_EQ(ini.openSection(otherPath.c_str(), u"New"), S_OK);
    EXPECT_TRUE(ini.isModified());
    EXPECT_EQ(ini.writeString(u"v", u"K"), base::S_OK);
    // Switching to another file drops the unsaved changes.
    ASSERT_EQ(ini.openSection(path.c_str(), u"S"), S_OK);
    // The other file's K was "v"; reading "1" shows that its contents were replaced and not
    // merged.
    EXPECT_EQ(value(ini, u"S", u"K"), u"1");
    EXPECT_FALSE(std::filesystem::exists(folder / "other.ini"));
}

TEST_F(IniFile, WritesUtf16WithItsMark) {
    {
        // There is no call to save in this block; the destructor writes the file.
        CPIniFile ini(base::kIniTextUtf16);
        ASSERT_TRUE(ini.attach(path.c_str()));
        ini.createSection(u"Ł");
        EXPECT_EQ(ini.writeString(u"ó", u"k"), base::S_OK);
    }
    const std::string bytes = readBytes(file);
    // Guards the two reads by index below, since a failed save would leave the string empty.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    CPIniFile again(base::kIniTextUtf16);
    ASSERT_EQ(again.load(path.c_str()), S_OK);
    EXPECT_EQ(value(again, u"Ł", u"k"), u"ó");
}

}  // namespace

namespace {

TEST(Settings, DeleteAllKeysEmptiesTheSelectedSectionOnly) {
    base::CPIniFile ini;
    // Creating a section also selects it, so X and Y go to A, and Z goes to B.
    ini.createSection(u"A");
    EXPECT_EQ(ini.writeString(u"1", u"X"), base::S_OK);
    EXPECT_EQ(ini.writeString(u"2", u"Y"), base::S_OK);
    ini.createSection(u"B");
    EXPECT_EQ(ini.writeString(u"3", u"Z"), base::S_OK);
    ini.selectSection(u"A");
    EXPECT_EQ(ini.deleteAllKeys(), base::S_OK);
    base::CPArray<base::CPString> keys;
    // An empty section makes the enumeration fail rather than return an empty list.
    EXPECT_EQ(ini.enumKeys(keys), base::E_FAIL);  // none left
    EXPECT_EQ(ini.deleteAllKeys(), base::E_FAIL);
    ini.selectSection(u"B");
    EXPECT_EQ(ini.enumKeys(keys), base::S_OK);
    EXPECT_EQ(keys.getSize(), 1u);
}

}  // namespace
