/*
 * Runs the manager's installation against folders that stand for a PC and for a device with one
 * card, then compares the files on the card. A test offers an update description, and the helper
 * then takes the steps in the order they depend on: search what is installed, fill the choice,
 * change it, count the steps and run the worker. The manager object is the shared state, carrying
 * the components found and the choices made from one step to the next. The later tests cover a
 * data set whose folder also holds the user's imported points, which must survive both updating
 * and deleting.
 */
#include <gtest/gtest.h>

#include "manager/app/device_fixture.h"
#include "manager/app/install_worker.h"
#include "manager/app/manager.h"
#include "manager/app/update_choice.h"

namespace {

using base::CPString;
using testsupport::slurp;

// Creates missing folders first, since opening a file does not. Binary mode keeps the size equal
// to the text's length, which the size checks below rely on.
void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The install sequence on a device with one card, as the pages run it.
class InstallRun : public testsupport::DeviceLink {
protected:
    void offer(const std::string& description) {
        write(pc_ / "update.xml", description);
        // A failed assertion leaves only this helper, not the test, so the card would then not be
        // chosen.
        ASSERT_EQ(manager_.loadUpdateFile(hostPath(pc_ / "update.xml")), 1);
        manager_.chosenStorage = &card();
    }
    // Search, choose, install; the steps done.
    std::uint32_t install(const std::function<void(manager::CPUpdateChoice&)>& choose) {
        std::atomic<std::uint32_t> running{1};
        // Must come before the choice is filled, which offers for deletion what this search found.
        manager::searchInstalledComponents(manager_, running);
        manager::CPUpdateChoice choice;
        choice.fill(manager_, manager_.findApplication(card()) == 1);
        choose(choice);
        manager::SPInstallBlock block;
        block.manager = &manager_;
        block.storage = &card();
        // Counted after the choice was changed, because the ticks decide how many steps there are.
        block.total = manager::countInstallSteps(manager_);
        block.running = 1;
        manager::installThread(block);
        // The worker clears the flag itself when it ends, whether it finished or gave up.
        EXPECT_EQ(block.running, 0);
        lastFinished = block.lastFinished;
        // Zero stands for a run that stopped early, so a test can compare one number for both
        // completeness and the count of steps.
        return block.progress == block.total ? block.progress.load() : 0;
    }
    std::filesystem::path app() { return folder_ / "storage" / "SD Card" / "Wendar"; }
    manager::CPManager manager_;
    std::int32_t lastFinished = -1;
};

// An installation source beside a device with one card: the program, two
// data sets and a point file that the user made on the device.
class Install : public InstallRun {
protected:
    void SetUp() override {
        DeviceLink::SetUp();
        write(pc_ / "update" / "App" / "Wendar", "program 2");
        write(pc_ / "update" / "Maps" / "Town" / "town.kvdf", "town 2");
        write(pc_ / "update" / "Maps" / "Town" / "town.qsi", "index 2");
        const auto app = folder_ / "storage" / "SD Card" / "Wendar";
        write(app / "wendar.ini", "[Wendar]\nVersion=1\n[KVDF]\nTown=1\n");
        write(app / "Wendar", "program 1");
        write(app / "Maps" / "Town" / "town.kvdf", "town 1");
        // Has no counterpart in the update, so it shows whether the old version is cleared away or
        // merely copied over.
        write(app / "Maps" / "Town" / "old.kvdf", "gone");
        write(app / "Maps" / "Village" / "village.kvdf", "village");
        write(app / "Points" / "mine.gpx", "my points");
        // The raw string keeps the backslashes single. The positions matter: tests address the
        // program and the town as updates 0 and 1, and the town, the village and the points as
        // installed sets 0, 1 and 2.
        offer(R"(<WendarManager><WendarUpdate>
  <Update about="Wendar" source="App\" destination="Wendar\" type="application" version="2"/>
  <Update about="Town" source="Maps\Town\" destination="Wendar\Maps\Town\" type="data" optional="true"/>
</WendarUpdate><WendarDataSets>
  <Set about="Town" path="Wendar\Maps\Town\"/>
  <Set about="Village" path="Wendar\Maps\Village\"/>
  <Set about="Points" path="Wendar\Points\" removeable="false"/>
</WendarDataSets></WendarManager>)");
    }
};

TEST_F(Install, FindsInstalledDataSetsAndChoosesTheirUpdates) {
    std::atomic<std::uint32_t> running{1};
    manager::searchInstalledComponents(manager_, running);
    // "town 1" has 6 bytes and "gone" has 4.
    EXPECT_EQ(manager_.dataSets[0].size, 10u);
    EXPECT_EQ(manager_.dataSets[1].present, 1);
    manager::CPUpdateChoice choice;
    choice.fill(manager_, true);
    ASSERT_EQ(choice.installed().size(), 3u);
    EXPECT_FALSE(choice.installed()[2].changeable) << "the user's points cannot be removed";
    EXPECT_TRUE(choice.available()[1].ticked) << "the installed town is updated";
    EXPECT_TRUE(choice.installed()[0].ticked) << "and its old version deleted";
    // A ticked update must still be one that the user can clear.
    EXPECT_FALSE(choice.available()[1].ticked && !choice.available()[1].changeable);

    choice.setAvailableTick(1, false);
    EXPECT_FALSE(choice.installed()[0].ticked) << "clearing the update keeps the installed town";
    const char16_t* message = nullptr;
    EXPECT_EQ(choice.buttons(100, message), manager::kButtonsBackNextCancel);
    // With nothing to install and nothing to delete, Next disappears and the message says why.
    choice.installAll(manager::kTickOff);
    EXPECT_EQ(choice.buttons(100, message), manager::kButtonsBackCancel);
    EXPECT_EQ(std::u16string(message), u"APP_UPDATEDIALOG_MESSAGE_NOSELECTED_ITEMS");
    choice.installAll(manager::kTickOn);
    EXPECT_EQ(choice.installAllState(), manager::kTickOn);
    EXPECT_EQ(choice.buttons(0, message), manager::kButtonsBackNextCancel) << "under a megabyte needed";

    // Filled as if no application had been found: the data sets seen by the search are then not
    // offered for deletion, and only the required program is ticked.
    manager::CPUpdateChoice fresh;
    fresh.fill(manager_, false);
    EXPECT_TRUE(fresh.installed().empty());
    EXPECT_TRUE(fresh.available()[0].ticked);
    EXPECT_FALSE(fresh.available()[1].ticked) << "an optional component waits to be chosen";
}

// Clicks on the install-all box, as the page turns each into the box's next state. With the optional town
// installed the default choice is everything, so the click after the ticked box clears it; without an application
// the default leaves the town out and the box runs through all three states.
TEST_F(Install, EveryThirdClickOnTheInstallAllBoxOrSoonerClearsIt) {
    std::atomic<std::uint32_t> running{1};
    manager::searchInstalledComponents(manager_, running);
    // The first state is the one after filling, the others follow one click each.
    const struct {
        bool applicationFound;
        std::vector<int> states;
    } cases[] = {
        {true, {manager::kTickOn, manager::kTickOff, manager::kTickOn, manager::kTickOff}},
        {false, {manager::kTickMixed, manager::kTickOff, manager::kTickOn, manager::kTickMixed, manager::kTickOff}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.applicationFound);
        manager::CPUpdateChoice choice;
        choice.fill(manager_, c.applicationFound);
        EXPECT_EQ(choice.installAllState(), c.states[0]);
        for (std::size_t i = 1; i < c.states.size(); ++i) {
            // From the ticked state nextTick gives the same request in both cases. It is
            // installAll that settles it: where the default choice is already everything, the box
            // goes to clear, otherwise to mixed. That is why the state is read back after each
            // click.
            choice.installAll(manager::nextTick(choice.installAllState()));
            EXPECT_EQ(choice.installAllState(), c.states[i]) << "click " << i;
            if (c.states[i] != manager::kTickOff) continue;
            EXPECT_EQ(choice.selectionCount(), 0u);
            EXPECT_EQ(choice.deletionCount(), 0u) << "nothing installed is deleted either";
        }
    }
}

TEST_F(Install, ReplacesOneDataSetDeletesAnotherAndKeepsTheUsersPoints) {
    // The five steps add up to two deletions, the old town and the village, and three copied
    // files: the program, the town's map and its index.
    EXPECT_EQ(install([](manager::CPUpdateChoice& choice) { choice.setInstalledTick(1, true); }), 5u);
    EXPECT_EQ(slurp(app() / "Wendar"), "program 2");
    EXPECT_EQ(slurp(app() / "Maps" / "Town" / "town.kvdf"), "town 2");
    EXPECT_FALSE(std::filesystem::exists(app() / "Maps" / "Town" / "old.kvdf"));
    EXPECT_FALSE(std::filesystem::exists(app() / "Maps" / "Village"));
    EXPECT_EQ(slurp(app() / "Points" / "mine.gpx"), "my points");
}

TEST_F(Install, AFullCardEndsTheInstallAndKeepsTheProgramAndTheMapThatWereThere) {
    // More than the card can take. The program comes first in the description, so its failure
    // shows what happens to everything after it.
    write(pc_ / "update" / "App" / "Wendar", std::string(3100000, 'p'));
    ASSERT_EQ(manager_.loadUpdateFile(hostPath(pc_ / "update.xml")), 1);
    EXPECT_EQ(install([](manager::CPUpdateChoice&) {}), 0u);
    EXPECT_EQ(slurp(app() / "Wendar"), "program 1");
    // The old town is deleted only when its own update's turn comes, not at the start of the run;
    // otherwise this failure would have cost the user the map.
    EXPECT_EQ(slurp(app() / "Maps" / "Town" / "town.kvdf"), "town 1") << "the town's update never began";
    EXPECT_EQ(lastFinished, -1) << "the program is not shown as installed";
}

// A copy that the device cut off by going away left the old file whole and the new one's first part beside it, which
// the manager could not remove from a device no longer there: the next install takes that place over.
TEST_F(Install, TheNextInstallTakesOverWhatACopyCutOffByTheDeviceLeftBeside) {
    // The leftovers are shorter than the new files and hold other text, so anything kept from them
    // would show in the contents.
    write(app() / "Wendar.part", "prog");
    write(app() / "Maps" / "Town" / "town.kvdf.part", "to");
    // Still five steps: leftovers are replaced within the copy and are not counted as work of
    // their own.
    EXPECT_EQ(install([](manager::CPUpdateChoice& choice) { choice.setInstalledTick(1, true); }), 5u);
    EXPECT_EQ(slurp(app() / "Wendar"), "program 2");
    EXPECT_EQ(slurp(app() / "Maps" / "Town" / "town.kvdf"), "town 2");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(app()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

// The sample map's layout: its data set is the folder into which the user's
// points are imported, and it excludes them.
class InstallBesidePoints : public InstallRun {
protected:
    void SetUp() override {
        DeviceLink::SetUp();
        write(pc_ / "update" / "App" / "Wendar", "program 2");
        write(pc_ / "update" / "Sample" / "sample.kvdf", "sample 2");
        write(app() / "wendar.ini", "[Wendar]\nVersion=1\n");
        write(app() / "Wendar", "program 1");
        // The archive's name is in capitals while the exclusion is written "gpx.*", so the match
        // has to ignore case for this file to survive.
        for (const char* name : {"gpx.kvdf", "gpx.qsi", "GPX.mfs"}) write(sample() / name, std::string("mine ") + name);
        offer(R"(<WendarManager><WendarUpdate>
  <Update about="Wendar" source="App\" destination="Wendar\" type="application" version="2"/>
  <Update about="Sample" source="Sample\" destination="Wendar\Sample\" type="data" optional="true"/>
</WendarUpdate><WendarDataSets>
  <Set about="Sample" path="Wendar\Sample\"><Exclude path="Wendar\Sample\gpx.*"/></Set>
</WendarDataSets></WendarManager>)");
    }
    std::filesystem::path sample() { return app() / "Sample"; }
    // Compares contents, as a file that was deleted and made again would pass a check for
    // existence.
    void expectPointsKept() {
        for (const char* name : {"gpx.kvdf", "gpx.qsi", "GPX.mfs"})
            EXPECT_EQ(slurp(sample() / name), std::string("mine ") + name) << name;
    }
};

TEST_F(InstallBesidePoints, AFolderOfImportedPointsAloneIsNoInstalledMapAndTheMapInstallsBesideThem) {
    std::atomic<std::uint32_t> running{1};
    manager::searchInstalledComponents(manager_, running);
    // The folder exists, but everything in it is excluded, so the set counts as absent with size
    // 0.
    EXPECT_EQ(manager_.dataSets[0].present, 0);
    EXPECT_EQ(manager_.dataSets[0].size, 0u);
    manager::CPUpdateChoice choice;
    choice.fill(manager_, true);
    EXPECT_TRUE(choice.installed().empty()) << "nothing is offered for deletion";

    // The map is optional and not installed, so it has to be ticked by hand. Two steps are the two
    // copied files, with no deletion.
    EXPECT_EQ(install([](manager::CPUpdateChoice& choice) { choice.setAvailableTick(1, true); }), 2u);
    EXPECT_EQ(slurp(sample() / "sample.kvdf"), "sample 2");
    expectPointsKept();
}

TEST_F(InstallBesidePoints, UpdatingOrDeletingTheMapKeepsThePointsBesideIt) {
    write(sample() / "sample.kvdf", "sample 1");
    write(sample() / "Old" / "old.kvdf", "gone");
    std::atomic<std::uint32_t> running{1};
    manager::searchInstalledComponents(manager_, running);
    // "sample 1" has 8 bytes and "gone" in the subfolder has 4; the three point files are left out
    // of the sum.
    EXPECT_EQ(manager_.dataSets[0].size, 12u) << "the map's own files";

    // Three steps: the old map's deletion, the program and the new map file. The deletion clears
    // the subfolder, but must pass over the excluded files and so leaves the set's own folder
    // standing.
    EXPECT_EQ(install([](manager::CPUpdateChoice& choice) { choice.setAvailableTick(1, true); }), 3u);
    EXPECT_EQ(slurp(sample() / "sample.kvdf"), "sample 2");
    EXPECT_FALSE(std::filesystem::exists(sample() / "Old"));
    expectPointsKept();

    // The order matters: clearing the install-all box also clears the deletions, so the map is
    // ticked for deletion afterwards. That one deletion is the only step.
    EXPECT_EQ(install([](manager::CPUpdateChoice& choice) {
                  choice.installAll(manager::kTickOff);
                  choice.setInstalledTick(0, true);
              }),
              1u);
    EXPECT_FALSE(std::filesystem::exists(sample() / "sample.kvdf")) << "the map is deleted";
    expectPointsKept();
}

// The two results always join to a full search path: a pattern keeps its leading backslash when
// the folder ends without one, and a path that ends in a backslash keeps it in the folder and gets
// "*.*", meaning every file.
TEST(DeletePath, SplitsAFilePatternFromItsFolder) {
    CPString folder, pattern;
    manager::splitDeletePath(CPString(u"SD Card\\Maps\\*.kvdf"), folder, pattern);
    EXPECT_EQ(folder, u"SD Card\\Maps");
    EXPECT_EQ(pattern, u"\\*.kvdf");
    manager::splitDeletePath(CPString(u"SD Card\\Maps\\"), folder, pattern);
    EXPECT_EQ(folder, u"SD Card\\Maps\\");
    EXPECT_EQ(pattern, u"*.*");
}

}  // namespace
