// The document's scale list: the built-in denominators and those of the scale file, both cut at the denominator
// that shows the whole data, worked out here from the display's metre and the fit of the extent.
#include <gtest/gtest.h>

#include "base/file_path.h"
#include "mapview/view/display_ic.h"
#include "mapview/view/gp_doc.h"
#include "styling/pdc.h"
#include "support/test_data.h"

#include <cmath>
#include <fstream>
#include <vector>

namespace {

using base::HRESULT;
using mapview::CPGPDoc;

/// A document of a square extent of the given side, in map units.
class SquareDocument : public CPGPDoc {
public:
    explicit SquareDocument(double side) : m_side(side) {}
    HRESULT drawObjects(mapview::CPGP*, styling::CPDC*, const base::SPDRect&, std::int32_t, std::int32_t) override {
        return base::S_OK;
    }
    HRESULT getExtent(base::SPDRect& out) override {
        if (m_side <= 0) return base::E_FAIL;
        out.set(0, m_side, m_side, 0);
        return base::S_OK;
    }

private:
    double m_side;
};

/// The screen the built-in list is cut on: 1000 by 800 with 20-pixel caption and menu bars, of which three
/// quarters of the width and the height less both bars and 84 pixels are left: 750 by 676.
const CPGPDoc::SPScreenMetrics kScreen{1000, 800, 20, 20};

/// One metre of screen in pixels.
double metrePixels() { return mapview::getDisplayIC()->himetricToPixels(100000); }

/// The side of a square extent whose whole view on a window of the given height is 1 : whole (a document counts
/// 200 map units to the metre).
double sideFor(double whole, double windowHeight) { return whole * 200.0 * windowHeight / metrePixels(); }

/// The whole-view denominator the document must find for that side.
std::int32_t wholeFor(double side, double windowHeight) {
    return static_cast<std::int32_t>(metrePixels() / (windowHeight / side) / 200.0);
}

std::vector<std::int32_t> scalesOf(CPGPDoc& doc, bool builtIn) {
    const std::int32_t n =
        builtIn ? doc.getDefaultScales(nullptr, nullptr, nullptr) : doc.getScales(nullptr, nullptr, nullptr);
    std::vector<std::int32_t> out(static_cast<std::size_t>(std::max(n, 0)) + 4, -1);
    const std::int32_t copied =
        builtIn ? doc.getDefaultScales(out.data(), nullptr, nullptr) : doc.getScales(out.data(), nullptr, nullptr);
    EXPECT_EQ(copied, n) << "the copy answers the same count";
    EXPECT_EQ(out[static_cast<std::size_t>(n)], -1) << "nothing is written past the list";
    out.resize(static_cast<std::size_t>(n));
    return out;
}

class ScaleList : public ::testing::Test {
protected:
    void SetUp() override {
        CPGPDoc::setScreenMetrics(kScreen);
        // The scale file is looked for beside the program: here, in a folder of the test.
        std::string program = "C:" + (folder / "app.exe").string();
        for (char& c : program)
            if (c == '/') c = '\\';
        base::setApplicationPath(std::u16string(program.begin(), program.end()).c_str());
    }
    void TearDown() override { base::setApplicationPath(nullptr); }
    void writeScaleFile(const std::string& text) { std::ofstream(folder / "WENDAR.XML") << text; }

    testsupport::TempFolder folder;
};

TEST_F(ScaleList, TheBuiltInListEndsAtTheWholeViewWhenThatIsSmallerThanItsLargestEntry) {
    SquareDocument doc(sideFor(60000, 676));
    const std::int32_t whole = wholeFor(sideFor(60000, 676), 676);
    ASSERT_NEAR(whole, 60000, 2);
    EXPECT_EQ(scalesOf(doc, true), (std::vector<std::int32_t>{7500, 10000, 12500, 15000, 20000, 25000, 50000, whole}));
    std::int32_t poi = 0;
    doc.getDefaultScales(nullptr, &poi, nullptr);
    EXPECT_EQ(poi, 12500);
}

TEST_F(ScaleList, AWholeViewBeyondTheBuiltInListKeepsAllFifteen) {
    SquareDocument doc(sideFor(10000000, 676));
    EXPECT_EQ(scalesOf(doc, true).size(), 15u);
    EXPECT_EQ(scalesOf(doc, true).back(), 5000000);
}

TEST_F(ScaleList, WithoutAFileTheScaleListIsTheBuiltInOneAndAnUnreadableExtentBuildsNothing) {
    SquareDocument doc(sideFor(30000, 676));
    EXPECT_EQ(scalesOf(doc, false).size(), 7u);
    SquareDocument broken(0);
    EXPECT_EQ(broken.getScales(nullptr, nullptr, nullptr), 0);
}

TEST_F(ScaleList, TheFileListIsCutAfterItsFirstEntryAboveTheWholeView) {
    writeScaleFile(
        "<config><scales><s tick=\"5000\"/><s tick=\"10000\"/><s tick=\"25000\"/><s tick=\"100000\"/>"
        "<scale_poi_zoom tick=\"7000\"/></scales></config>");
    struct Case {
        double whole;
        std::vector<std::int32_t> expected;
    };
    // The file's list is cut on an 800 by 600 window.
    for (const Case& c : {Case{30000, {5000, 10000, 25000, 100000}}, Case{200000, {5000, 10000, 25000, 100000}},
                          Case{8000, {5000, 10000}}}) {
        SquareDocument doc(sideFor(c.whole, 600));
        EXPECT_EQ(scalesOf(doc, false), c.expected) << c.whole;
        std::int32_t poi = 0;
        doc.getScales(nullptr, &poi, nullptr);
        EXPECT_EQ(poi, 7000);
    }
}

TEST_F(ScaleList, OnlyAFirstAttributeNamedTickCountsAndAZoomScaleBesideTheListIsNotRead) {
    writeScaleFile(
        "<config><scales><s tick=\"5000\"/><s other=\"1\" tick=\"6000\"/><s tick=\"0x2710\"/></scales>"
        "<scale_poi_zoom tick=\"7000\"/></config>");
    SquareDocument doc(sideFor(1000000, 600));
    EXPECT_EQ(scalesOf(doc, false), (std::vector<std::int32_t>{5000, 10000}));
    std::int32_t poi = -1;
    doc.getScales(nullptr, &poi, nullptr);
    EXPECT_EQ(poi, 0);
}

TEST_F(ScaleList, TheScaleTextNamesTheDenominatorAndThePoint) {
    SquareDocument doc(100);
    EXPECT_EQ(doc.formatScaleText(base::SPDPoint(1.5, -2.25), 12500), u"skala: 1:12500 (x=1.500000,y=-2.250000)");
}

}  // namespace
