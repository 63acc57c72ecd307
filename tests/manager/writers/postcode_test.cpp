// The postcode table of the search index: a postcode list matched with the
// settlements of the data file through a settlement source.

#include "manager/writers/postcode_table.h"
#include "manager/writers/qsi_generator.h"
#include "manager/writers/text_index_files.h"
#include "platform/os/event.h"
#include "platform/os/path.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using manager::SPPostcodeSettlement;

namespace {

// A file that cannot be opened reads as an empty string.
std::string readHost(const std::filesystem::path& host) {
    std::ifstream in(host, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian: the loop starts at the highest byte, so the bytes 00 12 00 00 give 0x1200. The
// cast to an unsigned byte stops values from 0x80 up from being sign-extended. The caller must
// make sure that four bytes exist at i.
std::uint32_t at32(const std::string& v, std::size_t i) {
    std::uint32_t x = 0;
    for (int k = 3; k >= 0; --k) x = (x << 8) | static_cast<std::uint8_t>(v[i + k]);
    return x;
}

/// Settlements by id, with the folder it was attached to.
class CPFakeSettlements : public manager::IPSettlementSource {
public:
    bool attach(const std::u16string& folder) override {
        attached = folder;
        // Looked up at this moment because the generator removes its copy of the data file later.
        // The path is relative to the current folder, which SetUp moves to the temporary one.
        copyPresent = std::filesystem::exists(std::filesystem::current_path() / "gpx" / "gpx.kvdf");
        return true;
    }
    bool getSettlement(std::uint32_t id, SPPostcodeSettlement& out) override {
        const auto it = settlements.find(id);
        // An unknown id leaves out untouched and reports failure.
        if (it == settlements.end()) return false;
        out = it->second;
        return true;
    }
    void detach() override { ++detached; }

    std::map<std::uint32_t, SPPostcodeSettlement> settlements;
    std::u16string attached;
    bool copyPresent = false;
    int detached = 0;
};

SPPostcodeSettlement town(const char16_t* name, std::uint32_t commune, const char16_t* communeName,
                          std::uint32_t county, const char16_t* countyName, bool excluded = false) {
    SPPostcodeSettlement s;
    s.name = name;
    s.level = 8;
    s.excluded = excluded;
    // Units run from the commune up to the province, each as level, id and name; the province is
    // the same for these towns.
    s.units = {{4, commune, communeName}, {3, county, countyName}, {2, 1, u"Małopolskie"}};
    return s;
}

class Postcodes : public ::testing::Test {
protected:
    void SetUp() override {
        // The generator reads its configuration from the program's folder, which one test writes: the tests of
        // this fixture take turns across the test processes that run at once.
        ASSERT_EQ(configTurn.create(u"WendarPostcodeConfigTurn", false), 0u);
        // The wait is bounded, so a process that holds the turn too long makes the test fail
        // instead of hanging.
        ASSERT_NE(configTurn.wait(120000), platform::WAIT_TIMEOUT);
        before = std::filesystem::current_path();
        // The generator's working folder "gpx" is relative to the current folder, so this keeps
        // its files inside the temporary one.
        std::filesystem::current_path(folder.path());
        std::string header(411, '\0');
        header[20] = 5, header[22] = 6;
        std::ofstream(folder / "gpx.kvdf", std::ios::binary) << header;
        data = platform::paths().fromHost(folder / "gpx.kvdf");
        // The text index files have to be open before the strings and settlements are written, and
        // closed before a generator reads them.
        ASSERT_EQ(manager::openTextIndexFiles(data.c_str()), 0);
        EXPECT_EQ(manager::writeTextIndexString("Zakopane", 10), base::S_OK);
        EXPECT_EQ(manager::writeTextIndexString("Nowa Wie\x9C", 20), base::S_OK);  // "Wieś" in the ANSI code page
        EXPECT_EQ(manager::writeTextIndexString("Kolonia", 30), base::S_OK);
        EXPECT_EQ(manager::writeTextIndexString("Ukryta", 40), base::S_OK);
        EXPECT_EQ(manager::writeTextIndexSettlement(0x1200, 10, 4), base::S_OK);
        EXPECT_EQ(manager::writeTextIndexSettlement(0x1300, 20, 4), base::S_OK);
        // Names are linked by their offset: 0x1300 and 0x1400 both point to 20, so two settlements
        // are called Nowa Wieś and only commune and county tell them apart.
        EXPECT_EQ(manager::writeTextIndexSettlement(0x1400, 20, 4), base::S_OK);
        EXPECT_EQ(manager::writeTextIndexSettlement(0x1500, 30, 4), base::S_OK);
        EXPECT_EQ(manager::writeTextIndexSettlement(0x1600, 40, 4), base::S_OK);
        base::ignoreResult(manager::closeTextIndexFiles(), "setup: the checks that follow see what it did");
        source.settlements[0x1200] = town(u"Zakopane", 71, u"Zakopane", 81, u"tatrzański");
        source.settlements[0x1300] = town(u"Nowa Wieś", 72, u"Łapsze Niżne", 82, u"nowotarski");
        source.settlements[0x1400] = town(u"Nowa Wieś", 73, u"Kęty", 83, u"oświęcimski");
        source.settlements[0x1500] = town(u"Kolonia", 72, u"Łapsze Niżne", 82, u"nowotarski");
        // The one settlement marked as excluded, so a list line that fits it by name, commune and
        // county must still give it no postcode.
        source.settlements[0x1600] = town(u"Ukryta", 71, u"Zakopane", 81, u"tatrzański", true);
        manager::setSettlementSource(&source);
    }
    void TearDown() override {
        // The registered pointer refers to a member of this fixture, so it is cleared before the
        // fixture is destroyed.
        manager::setSettlementSource(nullptr);
        std::filesystem::current_path(before);
        // The turn is given up last, after the shared settings of this process are back in place.
        configTurn.release();
    }
    // Fields are separated by semicolons in the order of the heading, and callers pass the names
    // in the single-byte code page with their own line ends.
    void list(const std::string& lines) {
        std::ofstream(folder / "kody_pocztowe.csv", std::ios::binary) << "KOD;MIEJSCOWOSC;ULICA;NUMERY;GMINA;POWIAT\r\n"
                                                                      << lines;
    }
    std::string ti7Body() {
        const std::string ti7 = readHost(folder / "gpx.ti7");
        // The backslash and t in the third line are two literal characters in the file, not a tab.
        const std::string header =
            ";ti1v1.0.0\r\n;Text Index: Postcode table\r\n;POSTCODEID\\tSETTLEMENTIDs;\r\n"
            ";Czasowo, dop\xF3ki w KVDF nie ma kod\xF3w, zamiast POSTCODEID jest po prostu POSTCODE;\r\n";
        EXPECT_EQ(ti7.substr(0, header.size()), header);
        // The length is checked first because substr throws when it starts beyond the end.
        return ti7.size() >= header.size() ? ti7.substr(header.size()) : std::string();
    }

    platform::Mutex configTurn;
    testsupport::TempFolder folder;
    std::filesystem::path before;
    std::u16string data;
    CPFakeSettlements source;
};

}  // namespace

TEST(PostcodeTokens, DecodeToNumbers) {
    // A bare suffix borrows the prefix of the code before it: "30-001,005" gives 30001 and 30005.
    // A leading suffix has nothing to borrow from.
    const struct {
        const char* field;
        std::vector<std::uint32_t> codes;
        bool valid;
    } cases[] = {
        {"30-001...003,30-010", {30001, 30002, 30003, 30010}, true},
        {"30-001,005", {30001, 30005}, true},
        {"30-001,005...007", {30001, 30005, 30006, 30007}, true},
        {"005", {}, false},
        {"005...007,30-001", {30001}, true},  // a suffix range first is passed over
        {"34-500,abc", {34500}, false},
        {"100-001", {}, false},
        {"99-998...999,99-999...1001", {99998, 99999, 99999}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> codes;
        EXPECT_EQ(manager::decodePostcodes(c.field, codes), c.valid) << c.field;
        // Compared for invalid fields too, because codes decoded before the error stay in the
        // list. In the last case the second range adds 99999 and stops at the five-digit limit.
        EXPECT_EQ(codes, c.codes) << c.field;
    }
}

TEST_F(Postcodes, PlacesAreMatchedByNameCommuneAndCounty) {
    list(
        "34-500;Zakopane;;;Zakopane;tatrza\xF1ski\r\n"
        "34-442;Nowa Wie\x9C (Kolonia);;;\xA3\x61psze Ni\xBFne;nowotarski\r\n"
        "32-650;Nowa Wie\x9C;;;K\xEAty;o\x9Cwi\xEA\x63imski\r\n"
        "32-651;Nowa Wie\x9C;;;Inna;inny\r\n"
        "34-501;Ukryta;;;Zakopane;tatrza\xF1ski\r\n"
        "005;Zakopane;;;Zakopane;tatrza\xF1ski\r\n");
    ASSERT_EQ(manager::CPQSIGenerator(data).generate(2, 10, 30, 0, 100), 0);
    // Sorted by code, not in list order. The ids are decimal: 0x1200 is 4608, 0x1300 is 4864,
    // 0x1400 is 5120 and 0x1500 is 5376. The line "Nowa Wieś (Kolonia)" serves two settlements of
    // one commune, hence 4864 and 5376 together.
    EXPECT_EQ(ti7Body(), "32650\t5120\r\n34442\t4864;5376\r\n34500\t4608\r\n");
    const std::string qsi = readHost(folder / "gpx.qsi");
    ASSERT_GT(qsi.size(), 371u);
    EXPECT_NE(at32(qsi, 367), 0u);  // the index has its postcode section
    EXPECT_EQ(source.attached, u"gpx");
    EXPECT_TRUE(source.copyPresent);
    EXPECT_EQ(source.detached, 1);
    // The working folder keeps its side files, not the copy of the data file.
    const auto work = folder / "gpx";
    EXPECT_FALSE(std::filesystem::exists(work / "gpx.kvdf"));
    // The field "005" cannot be decoded, so its line is set aside unchanged.
    EXPECT_EQ(readHost(work / "generic.csv"), "005;Zakopane;;;Zakopane;tatrza\xF1ski\r\n");
    // Of the five settlements, four received a code and Ukryta is the one left.
    EXPECT_EQ(readHost(work / "not_decoded.txt"), "Total 5, Left 1 :\r\nUkryta,tatrza\xF1ski,Ma\xB3opolskie\r\n");
    const std::string decoded = readHost(work / "decoded.csv");
    EXPECT_NE(decoded.find("34-442;Nowa"), std::string::npos);
    // No settlement lies in the commune "Inna", so this line matched nothing despite its known
    // name.
    EXPECT_EQ(decoded.find("32-651"), std::string::npos);
    EXPECT_EQ(readHost(work / "city_doubled.csv"), "");
}

TEST_F(Postcodes, NothingIsMadeWithoutAListOrASource) {
    ASSERT_EQ(manager::CPQSIGenerator(data).generate(2, 10, 30, 0, 100), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "gpx.ti7"));
    EXPECT_EQ(at32(readHost(folder / "gpx.qsi"), 367), 0u);
    // Without a list the source is not even attached.
    EXPECT_TRUE(source.attached.empty());

    list("34-500;Zakopane;;;Zakopane;tatrza\xF1ski\r\n");
    // Now the list exists and the source is missing, which must lead to the same result: no
    // postcode table.
    manager::setSettlementSource(nullptr);
    ASSERT_EQ(manager::CPQSIGenerator(data).generate(2, 10, 30, 0, 100), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "gpx.ti7"));
}

TEST_F(Postcodes, TheDuplicateCheckOfTheConfigurationSendsRepeatsAside) {
    // The configuration lies in the program's folder.
    const auto config = std::filesystem::canonical("/proc/self/exe").parent_path() / "cconfig.txt";
    std::ofstream(config, std::ios::binary) << "1;1;0;4;5\r\nFALSE\r\n";
    list(
        "34-500;Zakopane;;;Zakopane;tatrza\xF1ski\r\n"
        "34-599;Zakopane;x;;Zakopane;tatrza\xF1ski\r\n");
    const base::HRESULT hr = manager::CPQSIGenerator(data).generate(2, 10, 30, 0, 100);
    // Removed before the result is checked: a failed ASSERT returns at once and would leave the
    // configuration behind for other tests.
    std::filesystem::remove(config);
    ASSERT_EQ(hr, 0);
    // Both lines name the same Zakopane, so the first keeps it and 34-599 goes to the file of
    // repeats, although its street field differs.
    EXPECT_EQ(ti7Body(), "34500\t4608\r\n");
    EXPECT_EQ(readHost(folder / "gpx" / "city_doubled.csv"), "34-599;Zakopane;x;;Zakopane;tatrza\xF1ski\r\n");
}
