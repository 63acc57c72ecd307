/*
 * Starts the kernel over a folder holding a real application module, then over an empty one, and
 * checks what the kernel does with the applications it finds. The module offers "Mapy" (command
 * 100), "Trasy" (200) and "Mapy" again (300), and the expected counts, menu entries and routed
 * commands follow from these. Settings go into values before start(), which reads them; everything
 * after that goes through the one kernel instance, so later steps build on earlier ones.
 */
#include <gtest/gtest.h>

#include "kernel_fixture.h"
#include "mapview/gdb/graphic_database_manager.h"

namespace kerneltest {
namespace {

using base::S_OK;
using kernel::CPKernel;
using kernel::FlavourKind;

// Counts its calls so that a test can tell which registered action Escape reached.
class Escape : public kernel::CPActionWithEscape {
public:
    base::HRESULT onEscape() override {
        ++calls;
        return S_OK;
    }
    int calls = 0;
};

class ApplicationModules : public KernelFixture {};

TEST_P(ApplicationModules, ModulesOfTheApplicationFolderAreLoadedListedAndAskedInOrder) {
    fs::create_directories(folder / "App");
    // The copy's file name matches neither application, so the names listed below must come from
    // the applications themselves.
    fs::copy_file(KERNEL_TEST_APP, folder / "App" / "planner.app");
    values.emplace_back(u"ApplicationDir_U", in("App") + u"\\");
    ASSERT_EQ(start(), S_OK);
    CPKernel* kernel = CPKernel::getInstance();

    // The later of two applications of one name stays.
    ASSERT_EQ(kernel->getApplicationCount(), 2u);
    ASSERT_EQ(kernel->getAppMenu().size(), 2u);
    EXPECT_EQ(kernel->getAppMenu()[0].name, u"Mapy");
    EXPECT_EQ(kernel->getAppMenu()[0].commandId, 0xD001u);
    EXPECT_EQ(kernel->getAppMenu()[1].name, u"Trasy");
    EXPECT_EQ(kernel->getAppMenu()[1].commandId, 0xD002u);
    // Command 300 belongs to the "Mapy" that stayed; 100 belonged to the one it replaced, so
    // nobody answers for it any more.
    EXPECT_EQ(kernel->queryCommandState(300), 1u);
    EXPECT_EQ(kernel->queryCommandState(100), kernel::kCommandStateUnknown);
    EXPECT_EQ(kernel->routeMessage({0, kernel::kMessageCommand, 200, 0}), 1);
    EXPECT_EQ(kernel->routeMessage({0, kernel::kMessageCommand, 999, 0}), 0);

    // Escape reaches the last registered action even when an application took the key.
    Escape first, last;
    // The actions live on this test's stack and are registered by address, so both must be
    // unregistered before the test ends.
    kernel->registerEscapeAction(&first);
    kernel->registerEscapeAction(&last);
    // The test module answers 1 to every key press, which gives the result here; the action must
    // run all the same.
    EXPECT_EQ(kernel->routeMessage({0, kernel::kMessageKeyDown, kernel::kKeyEscape, 0}), 1);
    EXPECT_EQ(last.calls, 1);
    // With the last action gone, the one registered before it becomes the last.
    kernel->unregisterEscapeAction(&last);
    base::ignoreResult(kernel->invokeLastEscapeAction(), "setup: the checks that follow see what it did");
    EXPECT_EQ(first.calls, 1);
    kernel->unregisterEscapeAction(&first);

    // The applications' own menus join a window's menu bar once.
    kernel::SPMenuBar bar;
    bar.popups.push_back({u"Plik", nullptr});
    // Only "Trasy" returns a menu, "Mapy" answers E_NOTIMPL, so one popup joins "Plik".
    EXPECT_EQ(kernel->installAppMenus(bar), S_OK);
    ASSERT_EQ(bar.popups.size(), 2u);
    EXPECT_EQ(bar.popups[1].title, u"Trasy");
    EXPECT_NE(bar.popups[1].menu, nullptr);
    EXPECT_EQ(kernel->installAppMenus(bar), S_OK);
    EXPECT_EQ(bar.popups.size(), 2u);

    // The module's graphic classes reach the graphic database manager; a pair without a class is not kept.
    mapview::CPGraphicDatabaseManager* manager = nullptr;
    ASSERT_EQ(mapview::getGraphicDatabaseManager(&manager), S_OK);
    const std::size_t pairs = manager->getObjectClasses().size();
    const auto* module = static_cast<const platform::Library*>(kernel->findApplication(u"Trasy")->getModule());
    // The module's single pair has a null class: loading succeeds, yet the number of classes stays
    // as it was.
    EXPECT_EQ(kernel->loadGDBLibrary(module), S_OK);
    EXPECT_EQ(manager->getObjectClasses().size(), pairs);
    EXPECT_EQ(kernel->loadGDBLibrary(nullptr), base::E_FAIL);
    mapview::destroyGraphicDatabaseManager();

    EXPECT_EQ(kernel->releaseApplicationByName(u"Trasy"), S_OK);
    // The name is no longer known after the first release, so the second one fails.
    EXPECT_EQ(kernel->releaseApplicationByName(u"Trasy"), base::E_FAIL);
    EXPECT_EQ(kernel->getApplicationCount(), 1u);
}

TEST_P(ApplicationModules, WithoutModulesNoApplicationAnswers) {
    fs::create_directories(folder / "App");
    values.emplace_back(u"ApplicationDir_U", in("App") + u"\\");
    ASSERT_EQ(start(), S_OK);
    CPKernel* kernel = CPKernel::getInstance();
    EXPECT_EQ(kernel->getApplicationCount(), 0u);
    EXPECT_TRUE(kernel->getAppMenu().empty());
    EXPECT_EQ(kernel->queryCommandState(1), kernel::kCommandStateUnknown);
    // A library without the object export is refused and unloaded; one that cannot be loaded is told.
    EXPECT_EQ(kernel->loadOLILibrary(programPath(KERNEL_TEST_APP).c_str()), base::fromWin32(11));
    EXPECT_EQ(kernel->loadOLILibrary(in("App/none.oli").c_str()), base::E_FAIL);
    EXPECT_EQ(g_messages.size(), 1u);
}

// The tests run for the pc flavour alone.
INSTANTIATE_TEST_SUITE_P(Pc, ApplicationModules, ::testing::Values(FlavourKind::pc), flavourName);

}  // namespace
}  // namespace kerneltest
