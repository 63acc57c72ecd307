// The on-screen keyboard: its layouts from the skin, typing, zoom, prompts and the way back to the field.

#include "device/search/keyboard_page.h"

#include "config/flavour.h"
#include "device/ui/page_view.h"
#include "device/ui/skin_manager.h"
#include "platform/os/device.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace device {
namespace {

// A key's text is an optional "#" with a kind, an optional width between percent signs, and the
// label. Without "#" the kind is 'a', and without a width it is 1. The kind mark stays in the
// label when no width follows it, so "#1123" is kind '1' labelled "1123", while "#s%3%Spacja"
// loses its 's'. The width may have a decimal comma.
TEST(KeySpec, KindWidthAndLabelComeFromTheMarks) {
    const struct {
        const char16_t* text;
        char16_t kind;
        double width;
        const char16_t* label;
    } cases[] = {
        {u"Q", u'a', 1.0, u"Q"},      {u"#s%3%Spacja", u's', 3.0, u"Spacja"},
        {u"#f%0.5%", u'f', 0.5, u""}, {u"#b%1,5%<-", u'b', 1.5, u"<-"},
        {u"%2%Ą", u'a', 2.0, u"Ą"},   {u"#1123", u'1', 1.0, u"1123"},
        {u"#z", u'z', 1.0, u"z"},
    };
    for (const auto& c : cases) {
        const SPKeySpec spec = SPKeySpec::parse(c.text);
        EXPECT_EQ(spec.kind, c.kind) << platform::toUtf8(c.text);
        EXPECT_DOUBLE_EQ(spec.width, c.width) << platform::toUtf8(c.text);
        EXPECT_EQ(spec.label, base::CPString(c.label)) << platform::toUtf8(c.text);
    }
    EXPECT_TRUE(SPKeySpec::parseLayout(u"").empty());
    // A semicolon ends a row and commas separate the keys in it, so this is two rows, of two keys
    // and one.
    EXPECT_EQ(SPKeySpec::parseLayout(u"A,B;C").size(), 2u);
}

/// A page with one field that opens the keyboard.
class FieldPage : public CPQVPage {
public:
    FieldPage() { setSkinPageName(u"Field"); }
    void createControls() override {
        field.setName(u"Street1");
        other.setName(u"Street2");
        addControl(&field);
        addControl(&other);
    }
    // The fields are members and die before the base class, so the page must let go of them first.
    ~FieldPage() override { removeOwnControls(); }
    CPEdit field, other;
};

constexpr int kFieldPage = 12;  // a slot of the view's page table

/// A skin whose key is 20 x 30 at (0, 100) with a margin of 4, and a view with the keyboard and the field page.
class Keyboard : public ::testing::Test {
protected:
    // Builds a device in a temporary folder, with its screen size and skin file, then a view on it
    // showing the field page. The device must be in use before the skin is loaded, because the
    // skin's path is one on that device.
    void SetUp() override {
        previousFlavour_ = kernel::flavour().kind;
        // The flavour is global; the previous one is kept and put back in TearDown.
        kernel::setFlavour(kernel::FlavourKind::device);
        const auto program = folder / "storage" / "Wendar";
        std::filesystem::create_directories(program / "Skins");
        std::ofstream(folder / "device.ini") << "[Screen]\nWidth=800\nHeight=480\n[System]\nMemory="
                                                "67108864\nMemoryFree=16777216\nStore=33554432\nStoreFree=0\n";
        const char* state = "<States><State name=\"s0\"/></States>";
        // The stream is a temporary, closed at the end of this statement, so the skin is
        // completely written before it is loaded.
        std::ofstream(program / "Skins" / "Skin800x480.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Skin multiplier=\"1\"><Pages>\n"
               "<Page name=\"Keyboard\"><Controls>\n"
               "<Control class=\"Button\" name=\"Key\"><Position x=\"0\" y=\"100\"/><Size cx=\"20\" cy=\"30\"/>"
               "<Text value=\"\"/></Control>\n"
               "<Control class=\"Static\" name=\"Margin\"><Size cx=\"4\" cy=\"4\"/></Control>\n"
               "<Control class=\"Button\" name=\"Prompt0\"><Position x=\"0\" y=\"40\"/><Size cx=\"100\" cy=\"30\"/>"
               "<Text value=\"...\"/></Control>\n"
               "<Control class=\"Static\" name=\"LayoutQWE\"><Text "
               "value=\"Q,W,E;#f%0.5%,#s%3%Spacja,#z%1%abc,#1%1%123,#c%1%Up\"/></Control>\n"
               "<Control class=\"Static\" name=\"LayoutABC\"><Text value=\"Ą,B,#b%1%back,#q%1%qwe\"/></Control>\n"
               "<Control class=\"Static\" name=\"Layout123\"><Text value=\"4,1,3,0,5,2\"/></Control>\n"
               "</Controls>"
            << state << "</Page>\n<Page name=\"Field\"><Controls/>" << state << "</Page>\n</Pages></Skin>\n";
        platform::Device device;
        std::string message;
        platform::Device::load(folder.path(), device, message);
        platform::useDevice(device);
        ASSERT_TRUE(CPSkinManager::createInstance()->loadSkinFile(u"\\Wendar\\Skins\\Skin800x480.xml", u"Skin800x480",
                                                                  800, 480));
        ASSERT_TRUE(screen.create(nullptr, {0, 0, 800, 480}));
        // Only these two page numbers get a page; the view is handed null for every other slot.
        view = std::make_unique<CQVView>(nullptr, [](int id) -> std::unique_ptr<CPQVPage> {
            if (id == kKeyboardPage) return std::make_unique<CPKeyboardPg>();
            if (id == kFieldPage) return std::make_unique<FieldPage>();
            return nullptr;
        });
        ASSERT_TRUE(view->create(&screen, {0, 0, 800, 480}));
        view->createPages();
        view->resetToStartPage();
        view->showPage(kFieldPage, 0, nullptr, 0);
        page = dynamic_cast<FieldPage*>(view->getPage(kFieldPage));
        keyboard = dynamic_cast<CPKeyboardPg*>(view->getPage(kKeyboardPage));
        ASSERT_TRUE(page && keyboard);
        // Taps then type at once wherever they land on a key; the zoom test switches it on again.
        keyboard->setZoomEnabled(false);
    }
    void TearDown() override {
        // The loop is a static hook whose function captures locals of the test, so it must not
        // outlive it.
        CPKeyboardPg::setModalLoop({});
        // The view goes before the window it was created in, and the skin after both; pumping then
        // drains messages still queued before the device is forgotten.
        view->destroy();
        view.reset();
        screen.destroy();
        CPSkinManager::destroyInstance();
        platform::MessageLoop::current().pump();
        platform::forgetDevice();
        kernel::setFlavour(previousFlavour_);
    }
    /// Opens the keyboard on the field and runs `typing` inside its loop.
    void type(CPEdit& field, std::int32_t mode, std::function<void(CPKeyboardPg&)> typing) {
        // The mode decides which layout opens, so it is set before the field is activated.
        field.setKeyboardMode(mode, u"APP_TELL_STREET");
        CPKeyboardPg::setModalLoop(std::move(typing));
        // Comes back only after the typing function has run, so the caller can check the field
        // straight after type().
        page->onEditActivated(&field);
    }
    // Taps the middle of the key as it is placed now. A missing key fails the test but ends only
    // this helper; the taps after it still run.
    static void tap(CPKeyboardPg& k, CPButton* key) {
        ASSERT_NE(key, nullptr);
        const platform::Rect r = key->getRect();
        k.onKeyTap(*key, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    kernel::FlavourKind previousFlavour_ = kernel::FlavourKind::pc;
    std::string shownPage() const {
        return platform::toUtf8(view->getCurrentEntry()->page->getSkinName().getTextPtr());
    }

    // Declared ahead of the settings folder, the window and the view, so it is destroyed after
    // them.
    testsupport::TempFolder folder;
    /// The keyboard keeps its layout and zoom in the program folder of this test's device.
    testsupport::ScopedSettingsFolder settingsFolder{u"\\Wendar"};
    platform::Window screen;
    std::unique_ptr<CQVView> view;
    FieldPage* page = nullptr;
    CPKeyboardPg* keyboard = nullptr;
};

TEST_F(Keyboard, KeysArePlacedFromTheTemplateAndTheMargin) {
    type(page->field, kKeyboardLetters, [&](CPKeyboardPg& k) {
        EXPECT_EQ(shownPage(), "Keyboard");
        // The margin is added above the first row, 100 + 4 = 104, and between keys: the second one
        // starts at 20 + 4 = 24.
        EXPECT_EQ(k.getKey(0).getRect(), (platform::Rect{0, 104, 20, 134}));
        EXPECT_EQ(k.getKey(1).getRect(), (platform::Rect{24, 104, 44, 134}));
        EXPECT_EQ(k.getKey(2).getRect(), (platform::Rect{48, 104, 68, 134}));
        // Second row: a gap of 0.5 x 20 - 0.5 x 4 = 8 pixels plus the margin, then a space three keys wide.
        EXPECT_EQ(k.getKey(3).getRect(), (platform::Rect{12, 138, 80, 168}));
        // The gap before it takes up room but no index: Q, W and E are keys 0 to 2 and the space
        // is key 3. Its 68 pixels are three keys and the two margins between them, 3 x 20 + 2 x 4.
        EXPECT_EQ(k.getKey(3).getId(), u's');
        EXPECT_EQ(k.getKey(3).getText(), base::CPString(u"Spacja"));
        EXPECT_EQ(k.getKey(0).getText(), base::CPString(u"q"));   // without shift the labels are small
        EXPECT_EQ(k.getKey(6).getText(), base::CPString(u"UP"));  // and the shift key shows the other case
        // The layout has seven keys, 0 to 6; slots beyond them are hidden.
        EXPECT_FALSE(k.getKey(7).isVisible());
        k.close();
    });
    EXPECT_EQ(shownPage(), "Field");
}

// The keyboard edits its own copy of the text: it starts from what the field holds, the back
// button leaves the field untouched, and Enter writes the text back.
TEST_F(Keyboard, TypedTextReachesTheFieldOnlyThroughEnter) {
    page->field.setText(u"old");
    type(page->field, kKeyboardLetters, [&](CPKeyboardPg& k) {
        EXPECT_EQ(k.getTextField().getText(), base::CPString(u"old"));
        tap(k, k.findKey(u'a', u"w"));
        tap(k, k.findKey(u'c', u"up"));
        // The lookup does not depend on case: a small letter finds its key after shift as well,
        // and "spacja" finds the one labelled "Spacja".
        tap(k, k.findKey(u'a', u"e"));
        tap(k, k.findKey(u's', u"spacja"));
        tap(k, k.findKey(u'z', u"abc"));  // the Polish layout
        tap(k, k.findKey(u'a', u"ą"));
        // Removes the letter typed just before it, so only the second one is left in the expected
        // text.
        tap(k, k.findKey(u'b', u"back"));
        tap(k, k.findKey(u'a', u"ą"));
        EXPECT_EQ(k.getTextField().getText(), base::CPString(u"oldwE Ą"));
        tap(k, &k.getBackButton());
    });
    EXPECT_EQ(page->field.getText(), base::CPString(u"old"));
    type(page->field, kKeyboardLetters, [&](CPKeyboardPg& k) {
        EXPECT_NE(k.findKey(u'a', u"ą"), nullptr) << "the letter layout chosen last comes back";
        tap(k, k.findKey(u'a', u"b"));
        tap(k, &k.getEnterButton());
    });
    EXPECT_EQ(page->field.getText(), base::CPString(u"oldB"));
}

TEST_F(Keyboard, DigitFieldsOpenTheDigitLayoutAndItsCodesSwitchDiagnostics) {
    // The mode is static and survives from one test to the next, so it is put into a known state
    // first.
    CPKeyboardPg::setDiagnosticsMode(false);
    page->field.setText(u"");
    type(page->field, kKeyboardDigits, [&](CPKeyboardPg& k) {
        // The skin's digit layout holds just the keys this code needs. On Enter, 413052 switches
        // the mode on and is not passed to the field, which therefore stays empty; other digits,
        // such as the single 4 below, are passed on as usual.
        for (const char16_t* digit : {u"4", u"1", u"3", u"0", u"5", u"2"}) tap(k, k.findKey(u'a', digit));
        tap(k, &k.getEnterButton());
    });
    EXPECT_TRUE(CPKeyboardPg::isDiagnosticsMode());
    EXPECT_TRUE(page->field.getText().isEmpty());
    type(page->field, kKeyboardDigits, [&](CPKeyboardPg& k) {
        tap(k, k.findKey(u'a', u"4"));
        tap(k, &k.getEnterButton());
    });
    EXPECT_EQ(page->field.getText(), base::CPString(u"4"));
}

TEST_F(Keyboard, ATapNearAKeysEdgeZoomsAndTheNextTapTypesAndZoomsOut) {
    keyboard->setZoomEnabled(true);
    type(page->field, kKeyboardLetters, [&](CPKeyboardPg& k) {
        CPButton& q = k.getKey(0);  // 0..20 x 104..134; the edge is 20 / 5 = 4 pixels
        // Only 2 pixels from the left edge, less than the 4 allowed, so the tap might have been
        // meant for a neighbour: the keyboard zooms and types nothing.
        k.onKeyTap(q, 2, 118);
        EXPECT_TRUE(k.isZoomed());
        EXPECT_TRUE(k.getTextField().getText().isEmpty());
        // Zoomed twice around (2, 118): q now spans 2 x 0 - 2 .. 2 x 20 - 2.
        EXPECT_EQ(k.getKey(0).getRect(), (platform::Rect{-2, 90, 38, 150}));
        // In zoomed coordinates this is 12 pixels inside the key's left edge at -2, so it types,
        // and the zoom ends with it.
        k.onKeyTap(k.getKey(0), 10, 118);
        EXPECT_FALSE(k.isZoomed());
        EXPECT_EQ(k.getTextField().getText(), base::CPString(u"q"));
        // The second key spans 24 to 44 again, which shows that the zoom-out restored its place;
        // 34 is its middle.
        k.onKeyTap(k.getKey(1), 34, 118);  // well inside w: types at once
        EXPECT_EQ(k.getTextField().getText(), base::CPString(u"qw"));
        k.close();
    });
}

TEST_F(Keyboard, PromptsShowThePlaceholderWithoutNamesAndDoNothingWhenTapped) {
    page->field.setText(u"");
    type(page->field, kKeyboardTown, [&](CPKeyboardPg& k) {
        EXPECT_EQ(k.getPrompt(0).getText(), base::CPString(u"..."));
        for (int i = 1; i < kKeyboardPromptCount; ++i) EXPECT_EQ(k.getPrompt(i).getText(), base::CPString(u" "));
        // Tapping the placeholder or an empty prompt must neither type anything nor close the
        // keyboard.
        for (int i = 0; i < kKeyboardPromptCount; ++i) k.onPromptTap(i);
        EXPECT_FALSE(k.isClosed());
        tap(k, k.findKey(u'a', u"q"));  // no search index: still nothing to offer
        EXPECT_EQ(k.getPrompt(0).getText(), base::CPString(u"..."));
        tap(k, &k.getEnterButton());
    });
    // Read through the fixture's pointer after the keyboard has closed: the town is kept by the
    // page itself, apart from the text handed to the field.
    EXPECT_EQ(keyboard->getRememberedTown(), base::CPString(u"q")) << "a town field remembers what was typed";
}

}  // namespace
}  // namespace device
