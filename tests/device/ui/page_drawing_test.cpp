// A skinned page drawn off-screen: its background, controls and bottom bar
// land where the skin puts them. The picture is also written as a PNG file
// beside the test, for a person to look at.

#include "device/ui/button.h"
#include "device/ui/image_cache.h"
#include "device/ui/page_view.h"
#include "device/ui/skin_manager.h"
#include "device/ui/text_controls.h"

#include "platform/gfx/image_file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "support/test_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace device {
namespace {

using platform::rgb;

// ---- a small PNG writer (8-bit RGB, no filtering), enough to look at a test's picture

void putBig32(std::string& out, std::uint32_t v) {
    // The most significant byte goes first, as PNG wants its integers: 480 (0x1E0) comes out as 00
    // 00 01 E0.
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// Appends one PNG chunk. The type must hold at least four characters, since exactly four bytes of
// it are read.
void chunk(std::string& out, const char* type, const std::string& data) {
    putBig32(out, static_cast<std::uint32_t>(data.size()));
    // Type and data are joined because the checksum covers both, while the length written above
    // counts the data alone. IEND has no data and still gets a checksum over its four letters.
    const std::string body = std::string(type, 4) + data;
    out += body;
    putBig32(out, static_cast<std::uint32_t>(
                      crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Gathers the whole file in memory, packs the rows in one go and wraps them in three chunks. False
// means that zlib could not pack the rows; no file is opened then.
bool writePng(const platform::Bitmap& bitmap, const std::filesystem::path& path) {
    std::string raw;
    for (std::int32_t y = 0; y < bitmap.height(); ++y) {
        // Each row starts with its filter type, 0 for none, so it takes 1 + 3 * width bytes. A
        // 480x272 picture makes 272 * 1441 = 391952 bytes.
        raw += '\0';
        for (std::int32_t x = 0; x < bitmap.width(); ++x) {
            const platform::Color c = bitmap.pixel(x, y);
            raw += static_cast<char>(platform::redOf(c));
            raw += static_cast<char>(platform::greenOf(c));
            raw += static_cast<char>(platform::blueOf(c));
        }
    }
    // The worst-case size goes in and compress() writes the real size back, so the buffer has to
    // be cut to it before it becomes the IDAT data.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::string header;
    putBig32(header, static_cast<std::uint32_t>(bitmap.width()));
    putBig32(header, static_cast<std::uint32_t>(bitmap.height()));
    // The length is given because the literal holds zero bytes; read as a plain C string it would
    // end after two. The bytes mean 8 bits a channel, colour type 2 (RGB), standard compression
    // and filtering, no interlacing.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", "");
    // Binary mode matters on Windows, where a text stream would expand each 0x0A byte and so spoil
    // the chunk lengths and checksums.
    std::ofstream(path, std::ios::binary) << png;
    return true;
}

// ---- the fixture

const char kSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Skin BTN="120">
  <Toolbars>
    <Bar name="Bottom">
      <Size cx="300" cy="40"/>
      <Color r="40" g="40" b="120"/>
      <Controls>
        <Control class="Button" name="Back"><Position x="10" y="4"/><Size cx="32" cy="32"/>
          <ControlStates><State name="normal"><Image file="back.bmp"/></State></ControlStates></Control>
        <Control class="Button" name="Help"><Position x="258" y="4"/><Size cx="32" cy="32"/>
          <ControlStates><State name="normal"><Image file="help.bmp"/></State></ControlStates></Control>
      </Controls>
    </Bar>
  </Toolbars>
  <Backgrounds>
    <Background name="Paper"><Color r="230" g="220" b="180"/></Background>
  </Backgrounds>
  <Pages>
    <Page name="Startup">
      <Controls>
        <Control class="Static" name="stTitle">
          <Position x="10" y="10"/><Size cx="PX-20" cy="30"/>
          <Text value="Wendar"><Color r="255" g="255" b="255"/><Font name="Liberation Sans" weight="700" height="20"/></Text>
        </Control>
        <Control class="Button" name="btnGo">
          <Position x="(PX-BTN)/2" y="PY-40-70"/><Size cx="BTN" cy="60"/>
          <Image file="go.bmp"/>
          <Text value="Go"><Font name="Liberation Sans" weight="400" height="18"/></Text>
        </Control>
      </Controls>
      <States><State name="main"><Toolbar name="Bottom"/><Background name="Paper"/></State></States>
    </Page>
  </Pages>
</Skin>
)";

/// The start page with a title and one button.
class StartPage : public CPQVPage {
public:
    // The button's name is kept as a bare pointer, so the text must outlive the page, as the
    // string literals used here do.
    explicit StartPage(const char16_t* button = u"btnGo") : button_(button) { setSkinPageName(u"Startup"); }
    // The controls are members and are gone by the time the base class's destructor runs, so the
    // page has to let go of them here.
    ~StartPage() override { deleteControls(); }
    void createControls() override {
        // The names tie the controls to their entries in the skin page, so they are set before the
        // controls are added.
        title.setName(u"stTitle");
        go.setName(button_);
        addControl(&title);
        addControl(&go);
    }
    CPStatic title;
    CPButton go;

private:
    const char16_t* button_;
};

// Paints equal vertical bands, one for each colour, as a button's frames lie side by side. For
// go.bmp 240 / 2 gives bands of 120: x = 119 is still green, x = 120 is red. The width must be a
// multiple of the number of colours: 10 pixels for 3 colours would ask for a fourth.
void writeBmp(const std::filesystem::path& path, int width, int height, std::vector<platform::Color> frames) {
    platform::BitmapRef bitmap = platform::Bitmap::make(width, height);
    const int frame = width / static_cast<int>(frames.size());
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) bitmap->setPixel(x, y, frames[static_cast<std::size_t>(x / frame)]);
    std::vector<std::uint8_t> bytes;
    // A failed ASSERT leaves this helper and not the calling test, and it compiles only in a
    // function that returns void.
    ASSERT_TRUE(platform::encodeBmp(*bitmap, 24, bytes));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(PageDrawing, TheSkinPlacesBackgroundControlsAndToolbar) {
    testsupport::TempFolder folder;
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // skin is loaded. Its name carries the screen size passed to loadSkins() below.
    std::ofstream(folder / "Skin480x272.xml") << kSkin;
    writeBmp(folder / "go.bmp", 240, 60, {rgb(0, 160, 0), rgb(160, 0, 0)});
    writeBmp(folder / "back.bmp", 32, 32, {rgb(250, 140, 0)});
    writeBmp(folder / "help.bmp", 32, 32, {rgb(0, 200, 220)});
    const std::u16string programFolder = platform::paths().fromHost(folder.path());
    CPImageCache::instance().setProgramFolder(programFolder);
    setScreenClientSize(480, 272);
    CPSkinManager* manager = CPSkinManager::createInstance();
    ASSERT_TRUE(manager->loadSkins(programFolder.c_str(), 480, 272));
    const SPSkin& skin = *manager->getCurrentSkin();
    // A mistake in the skin text stops the test here, with a clearer cause than a wrong pixel
    // later on.
    ASSERT_TRUE(skin.getProblems().empty());

    platform::Window screen;
    ASSERT_TRUE(screen.create(nullptr, {0, 0, 480, 272}));
    // Set by the factory below. The view owns the page, so the pointer is good only while the view
    // lives.
    StartPage* start = nullptr;
    {
        // The inner block makes the view go away before the window it draws in and before the skin
        // and picture singletons are torn down.
        CQVView view(nullptr, [&start](int id) -> std::unique_ptr<CPQVPage> {
            if (id != 6) return nullptr;
            auto page = std::make_unique<StartPage>();
            start = page.get();
            return page;
        });
        ASSERT_TRUE(view.create(&screen, {0, 0, 480, 272}));
        view.createPages();
        ASSERT_NE(start, nullptr);
        view.resetToStartPage();
        view.reloadSkins();
        // The pending messages, painting among them, have to be worked off before the surface is
        // read.
        platform::MessageLoop::current().pump();
        const platform::BitmapRef shot = screen.surface();
        ASSERT_NE(shot, nullptr);
        EXPECT_TRUE(writePng(*shot, "page_drawing.png"));

        // Where the skin says things are, for the page's own size.
        const SPSkinPage& page = *skin.findPage(u"Startup");
        const SPSkinControl& title = *page.findControl(u"Static", u"stTitle");
        const SPSkinControl& go = *page.findControl(u"Button", u"btnGo");
        const platform::Point titleAt = title.getPosition();
        const platform::Size titleSize = title.getSize();
        const platform::Point goAt = go.getPosition();
        const platform::Size goSize = go.getSize();
        // The skin asks for PX-20, and the page is 480 wide.
        EXPECT_EQ(titleSize.cx, 460);
        // (PX-BTN)/2 is (480 - 120) / 2 = 180, and PY-40-70 is 272 - 110 = 162.
        EXPECT_EQ(goAt, (platform::Point{180, 162}));
        const SPSkinToolbar& bar = *page.states[0]->toolbar;
        const int barTop = 272 - bar.cy;
        // The bar is 300 wide on a 480-pixel page, so its buttons move right by 90. With a height
        // of 40 its top is at 232.
        const int shift = (480 - bar.cx) / 2;
        const platform::Point back = bar.controls[0]->getPosition();
        const platform::Point help = bar.controls[1]->getPosition();

        // This point lies below the title, which ends at y = 40, and above both the button at 162
        // and the bar at 232.
        EXPECT_EQ(shot->pixel(5, 100), rgb(230, 220, 180)) << "the state's background";
        int white = 0, whiteBelow = 0;
        // The scan stops at row 100, well above the button. Pure white alone is counted, so
        // blended pixels at the edges of letters don't matter; whiteBelow takes the white pixels
        // on any side of the box.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 480; ++x) {
                if (shot->pixel(x, y) != rgb(255, 255, 255)) continue;
                const bool inside =
                    x >= titleAt.x && x < titleAt.x + titleSize.cx && y >= titleAt.y && y < titleAt.y + titleSize.cy;
                (inside ? white : whiteBelow) += 1;
            }
        // The limit is low on purpose of the check: it asks for some text in the box and doesn't
        // depend on the exact shapes of the letters.
        EXPECT_GT(white, 50) << "the title's text, white, in its box";
        EXPECT_EQ(whiteBelow, 0) << "and nowhere else";
        EXPECT_EQ(shot->pixel(titleAt.x - 3, titleAt.y + 5), rgb(230, 220, 180)) << "nothing left of the title";
        // The point (296, 166) is near the button's top right corner, away from the caption in the
        // middle. Green is the first of the two 120-pixel frames.
        EXPECT_EQ(shot->pixel(goAt.x + goSize.cx - 4, goAt.y + 4), rgb(0, 160, 0)) << "the button's released frame";
        EXPECT_EQ(shot->pixel(goAt.x + goSize.cx + 3, goAt.y + 4), rgb(230, 220, 180)) << "the button ends";
        // x = 4 is left of where the shifted 300-pixel bar would begin (90), so this holds only if
        // the colour fills the full width.
        EXPECT_EQ(shot->pixel(4, barTop + 4), rgb(40, 40, 120)) << "the bar spans the page";
        EXPECT_EQ(shot->pixel(479, 271), rgb(40, 40, 120));
        EXPECT_EQ(shot->pixel(4, barTop - 2), rgb(230, 220, 180)) << "the bar's top edge";
        // The middle of Back: 10 + 90 + 16 = 116 across and 232 + 4 + 16 = 252 down.
        EXPECT_EQ(shot->pixel(back.x + shift + 16, barTop + back.y + 16), rgb(250, 140, 0))
            << "a 300-pixel bar's buttons move by half the extra width";
        EXPECT_EQ(shot->pixel(help.x + shift + 16, barTop + help.y + 16), rgb(0, 200, 220));
        // At the unshifted place, x = 26, there must be plain bar colour, so the button isn't
        // drawn twice.
        EXPECT_EQ(shot->pixel(back.x + 16, barTop + back.y + 16), rgb(40, 40, 120));

        // A tap presses the button: the pressed frame is drawn in its place.
        platform::sendMessage(start->handle(), platform::WM_LBUTTONDOWN, 0,
                              platform::makeLParam(goAt.x + 20, goAt.y + 20));
        platform::MessageLoop::current().pump();
        // The same point as for the released frame, now red from the second frame. The surface is
        // fetched again after the redraw.
        EXPECT_EQ(screen.surface()->pixel(goAt.x + goSize.cx - 4, goAt.y + 4), rgb(160, 0, 0));
        // The button is released at the point where it was pressed, so the press is over before
        // the view is destroyed.
        platform::sendMessage(start->handle(), platform::WM_LBUTTONUP, 0,
                              platform::makeLParam(goAt.x + 20, goAt.y + 20));
        view.destroy();
    }
    screen.destroy();
    // The manager, the picture cache and the screen size are shared by the whole process, so they
    // are reset for the tests that follow. The skin reference above is dead from here on.
    CPSkinManager::destroyInstance();
    CPImageCache::instance().clear();
    CPImageCache::instance().setProgramFolder({});
    setScreenClientSize(0, 0);
}

// The project's own skin for the demo device's screen, with the pictures the build draws.
TEST(ProjectSkin, CoversEveryPageAndNamesOnlyDrawnPictures) {
    const std::filesystem::path built(WENDAR_BUILT_SKINS);
    testsupport::TempFolder program;
    // The test works on a copy laid out like a program folder: the skin is loaded from its Skins
    // subfolder, while the picture cache is given the parent.
    std::filesystem::copy(built, program / "Skins", std::filesystem::copy_options::recursive);
    const std::u16string programFolder = platform::paths().fromHost(program.path());
    setScreenClientSize(800, 480);
    CPSkinManager* manager = CPSkinManager::createInstance();
    ASSERT_TRUE(manager->loadSkins((programFolder + u"\\Skins").c_str(), 800, 480));
    const SPSkin& skin = *manager->getCurrentSkin();
    // Each problem becomes a failure of its own and the test goes on, so one run lists them all.
    for (const auto& problem : skin.getProblems()) ADD_FAILURE() << platform::toUtf8(problem);
    std::vector<std::u16string> pictures;
    // A sky view names its sky and its satellite icons in one text, split at ';'.
    auto note = [&pictures](const char16_t* names) {
        // A null name counts as empty. For "a.bmp;@b.bmp" the first pass takes "a.bmp" and drops 6
        // characters; the second finds no ';' and takes the rest, stored as "b.bmp" without its
        // '@'.
        std::u16string_view rest = names ? names : u"";
        while (!rest.empty()) {
            const std::u16string_view name = rest.substr(0, rest.find(u';'));
            // The last name has no ';' behind it, so the cut is limited to what is left; removing
            // more than that from a string_view is undefined.
            rest.remove_prefix(std::min(rest.size(), name.size() + 1));
            if (!name.empty()) pictures.emplace_back(name.front() == u'@' ? name.substr(1) : name);
        }
    };
    for (int id = 0; id < CQVView::kPageCount; ++id) {
        const char16_t* name = CQVView::skinPageNameOf(id);
        // An id without a skin page name has nothing to check.
        if (!name) continue;
        const SPSkinPage* page = skin.findPage(name);
        ASSERT_NE(page, nullptr) << platform::toUtf8(name);
        EXPECT_FALSE(page->states.empty()) << platform::toUtf8(name);
        for (const auto& state : page->states) {
            // An EXPECT doesn't stop the test, hence the separate null check before the background
            // is used.
            EXPECT_NE(state->background, nullptr) << platform::toUtf8(name);
            if (state->background) note(state->background->image.c_str());
        }
    }
    for (const char16_t* name :
         {u"WaitCursor", u"MapButtonVolume", u"MapButtonLocalization", u"MapButton3DView", u"MapButtonMenu"})
        EXPECT_NE(skin.findPage(name), nullptr) << platform::toUtf8(name);
    for (const auto& page : skin.getPages())
        for (const auto& control : page->controls) {
            // Names are gathered first and loaded together further down. A picture used in several
            // places is listed, and checked, several times.
            note(control->getImageFile());
            // A check box shows its state, and lays out its caption, only through its two-frame picture.
            if (control->getClass() == u"CheckBox") {
                EXPECT_NE(*control->getImageFile(), u'\0') << platform::toUtf8(page->name.getTextPtr()) << " "
                                                           << platform::toUtf8(control->getName().getTextPtr());
            }
        }
    for (const auto& toolbar : skin.getToolbars()) {
        note(toolbar->image.c_str());
        for (const auto& control : toolbar->controls)
            for (const char16_t* state : {u"normal", u"pressed"}) note(control->getStateImage(state));
    }
    // A cache of its own, apart from the shared instance that the view draws from; it also
    // supplies the picture compared with the bar below.
    CPImageCache cache;
    cache.setProgramFolder(programFolder);
    for (const auto& name : pictures) {
        SPImageEntry* entry = cache.acquireImage(name.c_str());
        EXPECT_NE(entry->bitmap, nullptr) << platform::toUtf8(name);
    }

    // The start page as the demo device shows it, for a person to look at.
    CPImageCache::instance().setProgramFolder(programFolder);
    platform::Window screen;
    ASSERT_TRUE(screen.create(nullptr, {0, 0, 800, 480}));
    {
        CQVView view(nullptr, [](int id) -> std::unique_ptr<CPQVPage> {
            // The same page class serves here, with its button tied to btnNavigate in place of
            // btnGo.
            return id == 6 ? std::make_unique<StartPage>(u"btnNavigate") : nullptr;
        });
        ASSERT_TRUE(view.create(&screen, {0, 0, 800, 480}));
        view.createPages();
        view.resetToStartPage();
        view.reloadSkins();
        platform::MessageLoop::current().pump();
        EXPECT_TRUE(writePng(*screen.surface(), "project_skin_start.png"));
        const SPSkinToolbar& bar = *skin.findPage(u"Startup")->states[0]->toolbar;
        // Row 2 of the strip is compared with row 2 of the picture, at x = 400 and x = 0. This
        // relies on the picture having, in the column that lands on x = 400, the same colour as in
        // its first column.
        EXPECT_EQ(screen.surface()->pixel(400, 480 - bar.cy + 2),
                  cache.acquireImage(bar.image.c_str())->bitmap->pixel(0, 2))
            << "the bar's picture tiles the bottom strip";
        // The factory above makes nothing for id 49. This page is drawn for the eye alone; no
        // pixel of it is checked.
        view.showPage(49, 0, nullptr, 0);
        platform::MessageLoop::current().pump();
        EXPECT_TRUE(writePng(*screen.surface(), "project_skin_menu.png"));
        view.destroy();
    }
    screen.destroy();
    CPSkinManager::destroyInstance();
    CPImageCache::instance().clear();
    CPImageCache::instance().setProgramFolder({});
    setScreenClientSize(0, 0);
}

}  // namespace
}  // namespace device
