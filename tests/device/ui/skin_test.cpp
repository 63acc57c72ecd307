// Skin files become pages, controls, states, toolbars and backgrounds; what
// is wrong in a file is skipped, noted with its file and line, and the rest
// is still read.

#include "device/ui/skin.h"

#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace device {
namespace {

using platform::rgb;

// Writes a skin text to a temporary file, loads it and keeps the result together with the problems
// noted on the way. The tests then look up pages, controls, toolbars, backgrounds and the menu by
// name or index and compare their values. One large skin covers the good cases and a table of
// small ones the bad lines, each with its own check. Many getters take a fallback, and the tests
// pass an unlikely one, such as -1 or 77, to tell a missing value from one that was read. Screen
// size and multiplier both enter into the results, so a test that calls setScreenSize changes what
// the same control answers afterwards.
class SkinFile {
public:
    /// Writes the text as the skin file and loads it for a screen of 240 x 320.
    explicit SkinFile(const std::string& xml, std::int32_t width = 240, std::int32_t height = 320) {
        // The temporary stream is closed at the semicolon, so load finds the whole text on disk.
        std::ofstream(folder / "Skin.xml") << xml;
        path = platform::paths().fromHost(folder / "Skin.xml");
        loaded = skin.load(path.c_str(), width, height);
    }
    /// The problems as one UTF-8 text, one a line.
    std::string problems() const {
        std::string all;
        for (const auto& line : skin.getProblems()) all += platform::toUtf8(line) + "\n";
        return all;
    }
    // The prefix of a problem, path and line number, built from the same path that load was given.
    std::string at(int line) const { return platform::toUtf8(path) + ":" + std::to_string(line) + ": "; }

    testsupport::TempFolder folder;
    std::u16string path;
    // The name is only a label here: it stays the same when a test loads for another size, such as
    // 481 x 272.
    SPSkin skin{u"Skin240x320"};
    bool loaded = false;
};

const char kScaledSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Skin multiplier="2" W="100" PX="5">
  <Toolbars>
    <Bar name="Main">
      <Size cx="120" cy="20"/>
      <Color r="1" g="2" b="3"/>
      <Controls>
        <Control class="Button" name="Back"><Position x="0" y="0"/><Size cx="30" cy="20"/></Control>
      </Controls>
    </Bar>
  </Toolbars>
  <Backgrounds>
    <Background name="Blue"><Color r="0" g="0" b="200"/></Background>
    <Background name="Tiles"><Image file="skins\tile.bmp"/></Background>
  </Backgrounds>
  <Menu rows="3" cols="2">
    <Position x="4" y="5"/>
    <Size cx="50" cy="40"/>
    <Margin left="3" top="3" right="1" bottom="2"/>
    <States>
      <State name="normal"><Image file="m_n.bmp"/></State>
      <State name="pressed"><Image file="m_p.bmp"/></State>
      <State name="disabled"><Image file="m_d.bmp"/></State>
    </States>
    <Image><Position x="6" y="7"/></Image>
    <Text><Position x="1" y="30"/></Text>
  </Menu>
  <Pages>
    <!-- the start page -->
    <Page name="Startup">
      <Controls>
        <Control class="Static" name="stTitle">
          <Position x="10" y="(PX-W)/2"/>
          <Size cx="PX-20" cy="-4"/>
          <Color r="300" g="20" b="30"/>
          <Text value="APP_TITLE"><Position x="2" y="3"/><Font name="Tahoma" weight="700" height="10"/></Text>
          <Align type="center"/>
          <Roundness diameter="6"/>
          <Items count="7"/>
          <Hint value="tip"/>
        </Control>
        <Control class="Button" name="btnGo">
          <ControlStates>
            <State name="normal"><Other/><Image/><Image file="go_n.bmp"/></State>
            <State name="pressed"><Image file="go_p.bmp"/></State>
            <State name="pushed"><Image file="go_s.bmp"/></State>
          </ControlStates>
          <Image file="go.bmp"><Position x="4" y="1"/><TransparentColor r="255" g="0" b="255"/></Image>
          <Border><Color r="9" g="8" b="7"/></Border>
          <ColorPressed r="1" g="1" b="1"/>
          <ColorReleased r="2" g="2" b="2"/>
        </Control>
        <Control name="noClass"/>
      </Controls>
      <States>
        <State name="first"><Toolbar name="Main"/><Background name="Blue"/></State>
        <State name="second"/>
      </States>
    </Page>
    <Page name="Startup"><Controls><Control class="Static" name="other"/></Controls></Page>
  </Pages>
</Skin>
)";

TEST(Skin, ReadsEveryPartAndScalesWhatTheMultiplierScales) {
    SkinFile file(kScaledSkin);
    ASSERT_TRUE(file.loaded) << file.problems();
    const SPSkin& skin = file.skin;
    EXPECT_EQ(skin.getMultiplier(), 2);
    EXPECT_EQ(skin.getConstants().at(u"W"), 100);   // constants are stored as written
    // PX="5" in the file is ignored, and the attempt is the one problem expected at the end.
    EXPECT_EQ(skin.getConstants().at(u"PX"), 240);  // the file cannot redefine the screen
    EXPECT_EQ(skin.getConstants().at(u"PY"), 320);

    const SPSkinPage* page = skin.findPage(u"Startup");
    ASSERT_NE(page, nullptr);
    // The control without a class is counted too; the second Startup page has one control and
    // would give 1.
    EXPECT_EQ(page->controls.size(), 3u);  // the first of two pages of one name
    const SPSkinControl* title = page->findControl(u"Static", u"stTitle");
    ASSERT_NE(title, nullptr);
    // "PX" is the page width in skin units once the skin knows its multiplier.
    file.skin.setScreenSize(480, 640);
    // 480 pixels are 240 skin units at multiplier 2. So y is (240 - 100) / 2 = 70 units, or 140
    // pixels, and x is 10 * 2 = 20. The skin reference sees the new size because it names the same
    // object as file.skin.
    EXPECT_EQ(title->getPosition(), (platform::Point{20, (240 - 100) / 2 * 2}));
    EXPECT_EQ(title->getSize(), (platform::Size{(240 - 20) * 2, 0}));  // a negative extent is 0
    // Only the low byte of a colour part is kept: 300 becomes 44.
    EXPECT_EQ(title->getColor(0), rgb(300 & 0xFF, 20, 30));            // colours are never doubled
    const SPSkinText* text = title->getText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->value, u"APP_TITLE");
    EXPECT_EQ(text->fontName, u"Tahoma");
    EXPECT_EQ(text->fontWeight, 700);
    // The font height is doubled from 10 to 20, while the weight 700 stays as written.
    EXPECT_EQ(text->fontHeight, 20);
    // This Text has no Color of its own, which leaves 0.
    EXPECT_EQ(text->colour, 0u);
    EXPECT_EQ(text->position, (platform::Point{4, 6}));
    // The arguments -1 would come back if the elements had not been read. Alignment code,
    // roundness and item count are not doubled.
    EXPECT_EQ(title->getAlign(-1), 1);
    EXPECT_EQ(title->getRoundness(-1), 6);
    EXPECT_EQ(title->getItemsCount(-1), 7);
    EXPECT_EQ(title->getHint(), u"tip");

    const SPSkinControl* go = page->findControl(u"Button", u"btnGo");
    ASSERT_NE(go, nullptr);
    // The normal state starts with an unknown element and an Image without a file; both are passed
    // over and the third child supplies the picture.
    EXPECT_EQ(std::u16string(go->getStateImage(u"normal")), u"go_n.bmp");
    EXPECT_EQ(std::u16string(go->getStateImage(u"pressed")), u"go_p.bmp");
    EXPECT_EQ(std::u16string(go->getStateImage(u"pushed")), u"go_s.bmp");
    EXPECT_EQ(std::u16string(go->getImageFile()), u"go.bmp");
    platform::Point imageAt;
    ASSERT_TRUE(go->getImagePosition(imageAt));
    // Picture offsets are doubled like positions: (4, 1) becomes (8, 2).
    EXPECT_EQ(imageAt, (platform::Point{8, 2}));
    EXPECT_TRUE(go->hasTransparentColour());
    EXPECT_EQ(go->getBorderColor(0), rgb(9, 8, 7));
    EXPECT_EQ(go->getPressedColor(0), rgb(1, 1, 1));
    EXPECT_EQ(go->getReleasedColor(0), rgb(2, 2, 2));
    EXPECT_EQ(go->getPosition(), (platform::Point{0, 0}));  // no Position
    // The control exists in the page, yet a search with an empty class does not find it.
    EXPECT_EQ(page->findControl(u"", u"noClass"), nullptr);
    // Index 3 is one past the last of three controls and answers null.
    EXPECT_EQ(page->getControl(3), nullptr);

    ASSERT_EQ(page->states.size(), 2u);
    // The state names its toolbar, and loading has turned the name into a pointer to the Main read
    // earlier.
    ASSERT_NE(page->states[0]->toolbar, nullptr);
    EXPECT_EQ(page->states[0]->toolbar->name, u"Main");
    // The toolbar width is already in pixels in its field: 120 * 2 = 240.
    EXPECT_EQ(page->states[0]->toolbar->cx, 240);
    EXPECT_EQ(page->states[0]->toolbar->colour, rgb(1, 2, 3));
    ASSERT_NE(page->states[0]->background, nullptr);
    EXPECT_EQ(page->states[0]->background->colour, rgb(0, 0, 200));
    // A state that names no toolbar has a null pointer, which users of a state must expect.
    EXPECT_EQ(page->states[1]->toolbar, nullptr);
    EXPECT_EQ(skin.findBackground(u"Tiles")->image, u"skins\\tile.bmp");

    const SPSkinMenu* menu = skin.getMenu();
    ASSERT_NE(menu, nullptr);
    // Rows and columns are counts and stay unscaled; the menu's positions, size and margins below
    // are doubled.
    EXPECT_EQ(menu->rows, 3);
    EXPECT_EQ(menu->cols, 2);
    EXPECT_EQ(menu->position, (platform::Point{8, 10}));
    EXPECT_EQ(menu->size, (platform::Size{100, 80}));
    EXPECT_EQ(menu->marginLeft, 6);
    EXPECT_EQ(menu->marginBottom, 4);
    EXPECT_EQ(menu->imagePosition, (platform::Point{12, 14}));
    EXPECT_EQ(menu->textPosition, (platform::Point{2, 60}));
    EXPECT_EQ(menu->disabledImage, u"m_d.bmp");
    // The texts are compared whole, so this also proves that the repeated page, the red of 300,
    // the unknown element and the missing class are passed over without a note.
    EXPECT_EQ(file.problems(), file.at(2) + "the constant PX is the screen's\n") << "the one doubtful line";
}

TEST(Skin, AlignNamesCompareWithoutCaseExceptJustify) {
    // The code -1 is the fallback handed to getAlign, so it marks a name that was not accepted.
    // "Justify" needs its capital letter, while "center" and "RIGHT" match in any case.
    const struct {
        const char* type;
        std::int32_t code;
    } cases[] = {{"Left", 0},        {"center", 1},   {"RIGHT", 2},      {"topleft", 3},
                 {"TopCenter", 4},   {"TopRight", 5}, {"BottomLeft", 6}, {"bottomcenter", 7},
                 {"BottomRight", 8}, {"Justify", 9},  {"justify", -1},   {"Middle", -1}};
    for (const auto& c : cases) {
        // The page element is called P here, not Page: a child of Pages is read as a page whatever
        // its tag.
        SkinFile file(
            std::string("<Skin><Pages><P name=\"A\"><Controls><Control class=\"S\" name=\"s\"><Align type=\"") +
            c.type + "\"/></Control></Controls></P></Pages></Skin>");
        ASSERT_TRUE(file.loaded);
        EXPECT_EQ(file.skin.findPage(u"A")->getControl(0)->getAlign(-1), c.code) << c.type;
    }
}

// One bad line among good ones: the problem names the file and the line, the
// good neighbours are read and the bad value keeps its default.
struct BadLine {
    // Names the case in failure messages; the text "multiplier 0" also makes the test below choose
    // another root tag.
    const char* what;
    const char* xml;  // inside <Skin>, starting on line 2
    int line;
    // The text expected right after the path and line number.
    const char* problem;
    // A plain function pointer, which works because the lambdas in the table capture nothing.
    void (*check)(const SPSkin&);
};

// Null when page P is missing or the index is past its end. The table's skins must therefore call
// their page P if their check uses this.
const SPSkinControl* control(const SPSkin& skin, int index) {
    const SPSkinPage* page = skin.findPage(u"P");
    return page ? page->getControl(index) : nullptr;
}

const BadLine kBadLines[] = {
    {"colour without b",
     "<Pages><Page name=\"P\"><Controls>\n<Control class=\"S\" name=\"s\">\n<Color r=\"1\" g=\"2\"/>\n"
     "<ColorPressed r=\"1\" g=\"2\" b=\"3\"/></Control></Controls></Page></Pages>",
     4, "the colour lacks one of r, g and b",
     [](const SPSkin& skin) {
         // The fallback 77 comes back, so no part of the incomplete colour was stored.
         EXPECT_EQ(control(skin, 0)->getColor(77), 77u);
         EXPECT_EQ(control(skin, 0)->getPressedColor(0), rgb(1, 2, 3));
     }},
    {"page without a name", "<Pages>\n<Page name=\"P\"/>\n<Page/>\n<Page name=\"Q\"/></Pages>", 4,
     "a page without a name",
     [](const SPSkin& skin) {
         // P and Q remain; the nameless page between them is dropped and reading goes on.
         EXPECT_EQ(skin.getPages().size(), 2u);
         EXPECT_NE(skin.findPage(u"Q"), nullptr);
     }},
    {"background of nothing",
     "<Backgrounds>\n<Background name=\"A\"><Color r=\"1\" g=\"1\" b=\"1\"/></Background>\n<Background name=\"B\"/>\n"
     "<Background name=\"C\"><Image file=\"c.bmp\"/></Background></Backgrounds>",
     4, "a background that is neither a colour nor a picture",
     [](const SPSkin& skin) {
         // A has a colour and C a picture; B has neither and is left out entirely.
         EXPECT_EQ(skin.getBackgrounds().size(), 2u);
         EXPECT_EQ(skin.findBackground(u"B"), nullptr);
     }},
    {"toolbar defined after the pages",
     "<Pages><Page name=\"P\"><States>\n<State name=\"s\">\n<Toolbar name=\"Late\"/></State></States></Page></Pages>\n"
     "<Toolbars><T name=\"Late\"><Size cx=\"10\" cy=\"10\"/></T></Toolbars>",
     4, "no toolbar Late",
     [](const SPSkin& skin) {
         // Names are resolved while the pages are read, so a toolbar defined later is not linked,
         // although it can be found afterwards. Toolbars have to precede the pages that use them.
         EXPECT_EQ(skin.findPage(u"P")->states.at(0)->toolbar, nullptr);
         EXPECT_NE(skin.findToolbar(u"Late"), nullptr);
     }},
    {"position without y",
     "<Pages><Page name=\"P\"><Controls><Control class=\"S\" name=\"s\">\n\n<Position x=\"5\"/>\n"
     "<Size cx=\"8\" cy=\"9\"/></Control></Controls></Page></Pages>",
     4, "the Position element lacks y",
     [](const SPSkin& skin) {
         // The x of 5 is dropped along with the missing y: a position is taken whole or not at
         // all.
         EXPECT_EQ(control(skin, 0)->getPosition(), (platform::Point{0, 0}));
         EXPECT_EQ(control(skin, 0)->getSize(), (platform::Size{8, 9}));
     }},
    {"name too long",
     "<Pages>\n<Page name=\"P\"><Controls><Control class=\"S\" name=\"s\"/>\n"
     "<Control class=\"S\" "
     "name=\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"/></Controls></Page></Pages>",
     4, "the name text is too long",
     [](const SPSkin& skin) {
         // The control itself stays at index 1 and only its name is lost, so the indexes of later
         // controls do not shift.
         ASSERT_NE(control(skin, 1), nullptr);
         EXPECT_TRUE(control(skin, 1)->getName().isEmpty());
     }},
    {"unknown alignment",
     "<Pages><Page name=\"P\"><Controls><Control class=\"S\" name=\"s\">\n\n<Align type=\"Middle\"/>\n"
     "</Control></Controls></Page></Pages>",
     4, "the alignment Middle is unknown", [](const SPSkin& skin) { EXPECT_EQ(control(skin, 0)->getAlign(3), 3); }},
    {"text without value",
     "<Pages><Page name=\"P\"><Controls><Control class=\"S\" name=\"s\">\n<Text value=\"A\"/>\n<Text/>\n"
     "</Control></Controls></Page></Pages>",
     4, "a Text without a value", [](const SPSkin& skin) { EXPECT_EQ(control(skin, 0)->getText()->value, u"A"); }},
    {"multiplier 0",
     "<Pages>\n<Page name=\"P\"><Controls><Control class=\"S\" name=\"s\"><Position x=\"3\" y=\"PX\"/></Control>"
     "</Controls></Page></Pages>",
     1, "a multiplier below 1 is taken as 1",
     [](const SPSkin& skin) {
         // With the multiplier taken as 1, PX is the full 240 and x stays 3.
         EXPECT_EQ(control(skin, 0)->getPosition(), (platform::Point{3, 240}));
     }},
};

TEST(Skin, BadLinesAreNotedWithFileAndLineAndTheirDefaultsKept) {
    for (const BadLine& c : kBadLines) {
        const bool zero = std::string(c.what) == "multiplier 0";
        SkinFile file(std::string(zero ? "<Skin multiplier=\"0\">\n" : "<Skin>\n") + c.xml + "\n</Skin>\n");
        ASSERT_TRUE(file.loaded) << c.what;
        // Searches for the problem instead of comparing the whole text, so further notes would not
        // fail the case.
        EXPECT_NE(file.problems().find(file.at(c.line) + c.problem), std::string::npos) << c.what << "\n"
                                                                                        << file.problems();
        c.check(file.skin);
    }
}

TEST(Skin, FilesThatAreNoSkinFailTheLoad) {
    SkinFile broken("<Skin>\n<Pages>\n<Page name=\"P\">\n</Pages></Skin>");
    EXPECT_FALSE(broken.loaded);
    EXPECT_NE(broken.problems().find(broken.at(4) + "not well-formed XML"), std::string::npos) << broken.problems();

    // The XML is well-formed but its root is not Skin, which fails the load as well.
    SkinFile other("<Theme><Pages/></Theme>");
    EXPECT_FALSE(other.loaded);
    EXPECT_NE(other.problems().find("has no Skin element"), std::string::npos);

    SPSkin missing(u"Skin1x1");
    EXPECT_FALSE(missing.load(u"C:\\no\\such\\Skin1x1.xml", 1, 1));
    // A file that cannot be opened leaves exactly one problem, not a series of them.
    EXPECT_EQ(missing.getProblems().size(), 1u);
}

TEST(Skin, ScreenSizeInSkinUnitsKeepsTheRemainder) {
    SkinFile file("<Skin multiplier=\"2\"/>", 481, 272);
    ASSERT_TRUE(file.loaded);
    file.skin.setScreenSize(481, 273);
    // Quotient and remainder are added: 481 = 2 * 240 + 1 gives 241, and 273 = 2 * 136 + 1 gives
    // 137.
    EXPECT_EQ(file.skin.getConstants().at(u"PX"), 240 + 1);
    EXPECT_EQ(file.skin.getConstants().at(u"PY"), 136 + 1);
}

TEST(Skin, MenuCompletionSetsPlainValues) {
    SkinFile file(
        "<Skin multiplier=\"2\"><Pages><P name=\"M\"><Controls><Control class=\"Button\" name=\"b\"/>"
        "</Controls></P></Pages></Skin>");
    ASSERT_TRUE(file.loaded);
    SPSkinControl* button = file.skin.findPage(u"M")->getControl(0);
    // The size is given in skin units, so the 50 and 40 set here are read back as 100 and 80
    // pixels.
    button->setSize(50, 40);
    button->setDisabledImage(u"d.bmp");
    EXPECT_EQ(button->getSize(), (platform::Size{100, 80}));  // control sizes are multiplied at every read
    // The picture set by its own setter is found under the state name "disabled", just like one
    // read from a file.
    EXPECT_EQ(std::u16string(button->getStateImage(u"disabled")), u"d.bmp");
}

}  // namespace
}  // namespace device
