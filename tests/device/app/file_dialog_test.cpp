// The file dialog as its callers use it: a request, a modal visit of the page, a result path; always inside the
// device's storage.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app_flow.h"
#include "device/app/pages/file_dialog_page.h"
#include "device/ui/list_items.h"

namespace {

using namespace device;

// Checks the file dialog page against real files in a temporary program folder that the device
// sees as \Wendar. The fixture fills a Routes folder, and a test sets the request on the page. It
// then calls run, which installs a modal hook, shows the page in a mode and lets the test's lambda
// act as the user. What the user chose comes back as the page's result path, empty after a cancel.
// Messages and questions that the dialog raised are read from the base fixture's asked list.
std::string textOf(const base::CPString& text) { return platform::toUtf8(text.getTextPtr()); }

TEST(FileDialogSizes, SizesAreShownInTheLargestUnitUnder1024) {
    // Sizes are cut, not rounded: 5000000 / 1024 / 1024 is 4.77 and shows as 4 MB, and 0xFFFFFFFF
    // lies one byte short of 4 GB, so it shows as 3 GB.
    const struct {
        std::uint32_t size;
        const char* text;
    } cases[] = {{0, "0 B"}, {1023, "1023 B"}, {1024, "1 kB"}, {5000000, "4 MB"}, {0xFFFFFFFFu, "3 GB"}};
    for (const auto& c : cases) EXPECT_EQ(textOf(CPFileDialogPg::sizeText(c.size)), c.text) << c.size;
}

TEST(FileDialogSizes, OnlyFoldersOfTheStorageAreShown) {
    // A folder must begin with a backslash and hold no ".." step, even where the path would still
    // end inside the storage, as \Routes\.. does. Two dots within a name, as in a..b, are no step
    // and are allowed.
    const struct {
        const char16_t* folder;
        bool inside;
    } cases[] = {{u"\\", true},
                 {u"\\Routes\\", true},
                 {u"\\Routes\\..\\..\\", false},
                 {u"\\Routes\\..", false},
                 {u"C:\\etc\\", false},
                 {u"Routes\\", false},
                 {u"", false},
                 {u"\\a..b\\", true}};
    for (const auto& c : cases)
        EXPECT_EQ(CPFileDialogPg::isStorageFolder(c.folder), c.inside) << platform::toUtf8(c.folder);
}

class FileDialog : public apptest::AppFlow {
protected:
    void SetUp() override {
        // The base comes first, because the device folder and the view used below are its own.
        apptest::AppFlow::SetUp();
        std::filesystem::create_directories(device.program() / "Routes" / "old");
        // Names that differ in case alone, a.qv and A.QV, need a host file system that tells case
        // apart; on another they would be one file and the expected rows would change.
        for (const char* name : {"b.wyc", "a.qv", "A.QV", "Trasa.qv", "notes.txt"})
            std::ofstream(device.program() / "Routes" / name) << "x";
        page = dynamic_cast<CPFileDialogPg*>(view()->getPage(kFileDialogPageId));
    }
    void TearDown() override {
        // The hook is set on the class, not on one page, so it would outlive this test and call
        // into a lambda that is gone.
        CPQVPage::setModalHook({});
        apptest::AppFlow::TearDown();
    }
    /// Shows the dialog in a mode; the user's part runs while it waits.
    std::string run(int mode, const std::function<void()>& user) {
        // The hook must be in place before showPage, as the user's part is what closes the dialog.
        // It holds the lambda by reference, which is valid while this call runs.
        CPQVPage::setModalHook([&](CPQVPage&) { user(); });
        view()->showPage(kFileDialogPageId, mode, nullptr, 0);
        pump();
        return textOf(page->getResultPath());
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < page->files().getCount(); ++i)
            out.push_back(textOf(page->files().getItemAt(i)->getText()));
        return out;
    }
    // Extensions are given without a dot. With browse set to 1 the list also offers the folder
    // above and the subfolders; the trace test sets it to 0 and gets files alone.
    void requestRoutes() {
        page->setFolder(u"\\Wendar\\Routes");
        page->extension = u"qv";
        page->extraExtensions = {u"wyc"};
        page->browse = 1;
    }
    CPFileDialogPg* page = nullptr;
};

TEST_F(FileDialog, OpeningARouteListsRoutesAndTripsAndTakesTheFirst) {
    requestRoutes();
    const std::string chosen = run(CPFileDialogPg::kOpenRoute, [&] {
        // Rows hide the extension, so a.qv and A.QV appear as "a" and "A", capitals first. The
        // text file matches neither extension and is left out.
        EXPECT_EQ(rows(), (std::vector<std::string>{"Folder wyżej", "A", "Trasa", "a", "b", "old"}));
        // Row 0 is the way up, so the first file is row 1.
        EXPECT_EQ(page->files().getSelected(), 1) << "the first route found is highlighted";
        EXPECT_EQ(textOf(page->fileNameField().getText()), "A");
        shoot("file_dialog_open_route");
        tapToolbar((800 - 96) / 2);  // Open
    });
    // The path carries the file's real extension in its own case, not the "qv" of the request.
    EXPECT_EQ(chosen, "\\Wendar\\Routes\\A.QV");
    EXPECT_NE(currentPage(), kFileDialogPageId);
}

TEST_F(FileDialog, SavingAsksBeforeReplacingAndCancelGivesNothing) {
    requestRoutes();
    page->extraExtensions.clear();
    const std::string saved = run(CPFileDialogPg::kSaveRoute, [&] {
        page->fileNameField().setText(u"Trasa");
        tapToolbar((800 - 96) / 2);  // Save
    });
    // The name was typed without an extension, so the dialog added the requested one. That made it
    // an existing file and led to the question checked below.
    EXPECT_EQ(saved, "\\Wendar\\Routes\\Trasa.qv");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "Plik już istnieje. Czy go zastąpić?");

    requestRoutes();
    EXPECT_EQ(run(CPFileDialogPg::kSaveRoute, [&] { tapToolbar(8); }), "") << "Back cancels";

    requestRoutes();
    // Emptied here so that the last check sees the message about the refused name and not the
    // earlier question about replacing.
    asked.clear();
    const std::string outside = run(CPFileDialogPg::kSaveRoute, [&] {
        page->fileNameField().setText(u"..\\..\\escape");
        tapToolbar((800 - 96) / 2);
        EXPECT_EQ(currentPage(), kFileDialogPageId) << "a path typed as the name is refused";
        tapToolbar(8);
    });
    EXPECT_EQ(outside, "");
    EXPECT_FALSE(asked.empty());
}

TEST_F(FileDialog, BrowsingStaysInsideTheStorage) {
    // A folder that fails the storage check is not kept or shortened: the dialog falls back to the
    // root.
    page->setFolder(u"\\Wendar\\..\\..\\..\\");
    EXPECT_EQ(textOf(page->getFolder()), "\\");
    page->setFolder(u"C:\\etc");
    EXPECT_EQ(textOf(page->getFolder()), "\\");
    requestRoutes();
    run(CPFileDialogPg::kOpenRoute, [&] {
        page->files().setSelected(0);  // up
        page->openRow();
        EXPECT_EQ(textOf(page->getFolder()), "\\Wendar\\");
        page->files().setSelected(0);
        page->openRow();
        EXPECT_EQ(textOf(page->getFolder()), "\\");
        // The test for an empty list comes first, since front() must not be called on an empty
        // vector.
        EXPECT_TRUE(rows().empty() || rows().front() != "Folder wyżej") << "no way up from the storage's root";
        tapToolbar(8);
    });
}

TEST_F(FileDialog, ExportProposesTheFirstFreeNameAndDeleteAsksFirst) {
    for (const char* name : {"Cat.ups", "Cat(1).ups"}) std::ofstream(device.program() / "Routes" / name) << "x";
    page->setFolder(u"\\Wendar\\Routes\\");
    page->setFileName(u"*.ups");
    page->exportBaseName = u"Cat";
    run(CPFileDialogPg::kExportCategory, [&] {
        // Cat and Cat(1) are taken, so the number goes up to the first that is free, 2.
        EXPECT_EQ(textOf(page->fileNameField().getText()), "Cat(2)");
        const auto listed = rows();
        // The row is looked up by name, so the test doesn't depend on the order of the list.
        page->files().setSelected(
            static_cast<std::int32_t>(std::find(listed.begin(), listed.end(), "Cat") - listed.begin()));
        page->deleteRow();
        EXPECT_EQ(rows(), (std::vector<std::string>{"Cat(1)"})) << "the list is filled anew";
        tapToolbar(8);
    });
    EXPECT_NE(std::find(asked.begin(), asked.end(), "Czy usunąć Cat?"), asked.end());
    EXPECT_FALSE(std::filesystem::exists(device.program() / "Routes" / "Cat.ups"));
}

// The list of GPS traces: each row shows its kind's icon at the row's left edge and the name to the right of it.
TEST_F(FileDialog, TheTraceListShowsAnIconBeforeEachName) {
    std::filesystem::create_directories(device.program() / "Traces");
    for (const char* name : {"morning.txt", "evening.txt"}) std::ofstream(device.program() / "Traces" / name) << "x";
    page->setFolder(u"\\Wendar\\Traces");
    page->setFileName(u"*.txt");
    page->browse = 0;
    run(CPFileDialogPg::kOpenGPSTrace, [&] {
        ASSERT_EQ(rows(), (std::vector<std::string>{"evening", "morning"}));
        // Without a selection the first row is drawn in its plain colour, which the pixel checks
        // below take as background.
        page->files().setSelected(-1);
        page->files().invalidate();
        shoot("file_dialog_traces");
        const platform::BitmapRef picture = host->grab();
        ASSERT_TRUE(picture);
        auto dc = platform::DeviceContext::createCompatible(nullptr);
        dc->selectObject(picture);
        const platform::Rect list = page->files().getRect();
        const platform::Point corner = page->clientToScreen({list.left, list.top});
        // The sample is taken near the row's top right corner, clear of the icon and of these
        // short names. The mask drops the top byte, so that just the colour is compared.
        const platform::Color row = dc->getPixel(corner.x + list.width() - 3, corner.y + 3) & 0xFFFFFF;
        // Ink in the columns from x0 to x1 of the first row, between two heights within it.
        const auto inkIn = [&](int x0, int x1, int y0, int y1) {
            for (int x = x0; x < x1; ++x)
                for (int y = y0; y < y1; ++y)
                    if ((dc->getPixel(corner.x + x, corner.y + y) & 0xFFFFFF) != row) return true;
            return false;
        };
        // With 48, the three checks cover columns 2 to 48, 49 to 108 and 13 to 36, the upper
        // bounds being exclusive. The icon is looked for at heights 30 to 44, below the band where
        // the first check expects no ink.
        constexpr int kIcon = 48;
        // Above the icon's picture the name's line holds no ink until the icon's right edge; further right it does.
        EXPECT_FALSE(inkIn(2, 1 + kIcon, 5, 20)) << "the name starts right of the icon, clear of the row's edge";
        EXPECT_TRUE(inkIn(1 + kIcon, 1 + kIcon + 60, 5, 30)) << "the name";
        EXPECT_TRUE(inkIn(1 + kIcon / 4, 1 + kIcon * 3 / 4, 30, 45)) << "the file's icon";
        tapToolbar(8);
    });
}

}  // namespace
