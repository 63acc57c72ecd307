// Every entry of every menu, in both languages, as the user taps it: each must lead to its page or do what it
// says (a question or notice, a switched check, a changed setting). The pictures of every menu and of every page
// the menus lead to are kept in the build.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "app_flow.h"
#include "device/app/pages/help_page.h"
#include "device/search/keyboard_page.h"

namespace {

using namespace device;

constexpr int kMenuPages[] = {42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 65, 70, 76, 78};
constexpr std::int32_t kCmdNext = 2023;

class MenuWalk : public apptest::AppFlow, public ::testing::WithParamInterface<const char*> {
protected:
    std::string language() const override { return GetParam(); }

    void SetUp() override {
        apptest::AppFlow::SetUp();
        // The walk answers every question with No, so that nothing ends the program; a page that waits for its
        // user (the keyboard, the file dialog, the disclaimer) is left as it opened.
        platform::setMessageBoxHandler([this](const std::u16string& text, const std::u16string&, std::uint32_t) {
            asked.push_back(platform::toUtf8(text));
            return platform::IDNO;
        });
        CPKeyboardPg::setModalLoop([](CPKeyboardPg&) {});
        CPQVPage::setModalHook([](CPQVPage&) {});
    }
    void TearDown() override {
        CPQVPage::setModalHook({});
        apptest::AppFlow::TearDown();
    }
    void openMenu(int id) {
        view()->clearStack();
        view()->resetToStartPage();
        view()->showPage(id, 0, nullptr, 0);
        pump();
    }
    /// Pictures of pages nobody has looked at are made once per language.
    void shootOnce(const std::string& what) {
        if (shot.insert(what).second) shoot(what + "_" + GetParam());
    }
    int depth() const {
        int n = 0;
        for (const CPPageStackEntry* e = view()->getCurrentEntry(); e; e = e->previous) ++n;
        return n;
    }
    std::set<std::string> shot;
};

TEST_P(MenuWalk, EveryEntryOfEveryMenuDoesSomething) {
    for (int id : kMenuPages) {
        auto* menu = dynamic_cast<CPMenuPg*>(view()->getPage(id));
        EXPECT_NE(menu, nullptr) << "menu page " << id << " has no menu";
        if (!menu) continue;
        openMenu(id);
        shootOnce("menu_" + std::to_string(id));
        const int screens = std::max(menu->getScreenCount(), 1);
        std::vector<std::int32_t> commands;
        for (const auto& button : menu->getMenuButtons()) commands.push_back(button->getId());
        for (std::int32_t command : commands) {
            openMenu(id);
            const CPMenuButton* button = menu->findMenuButton(command);
            for (int s = 0; s < screens && !button->isVisible(); ++s) menu->onCommand(kCmdNext);
            ASSERT_TRUE(button->isVisible()) << "menu " << id << " command " << command;
            if (!button->isEnabled()) continue;  // a switched-off entry says so by its look
            const auto where = [this] { return std::make_pair(currentPage(), depth()); };
            const auto before = where();
            const bool checked = button->isChecked();
            const std::string settings = device.read("user.ini");
            asked.clear();
            tap(*button);
            const bool moved = where() != before;
            // Tapping the choice in force of a set of radio buttons (a language, a voice) keeps it chosen.
            const bool keptChoice = button->isToggle() && checked && button->isChecked();
            const bool did = moved || !asked.empty() || button->isChecked() != checked || keptChoice ||
                             device.read("user.ini") != settings;
            EXPECT_TRUE(did) << "menu " << id << ": " << platform::toUtf8(button->getCaption().getTextPtr()) << " ("
                             << command << ") does nothing";
            if (moved && currentPage() >= 0) shootOnce("page_" + std::to_string(currentPage()));
            for (const std::string& question : asked)
                EXPECT_EQ(question.find('_'), std::string::npos) << "a raw message key: " << question;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, MenuWalk, ::testing::Values("polski", "english"));

}  // namespace
