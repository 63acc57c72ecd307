// The calculator as an object of the process: its archive form, its
// interfaces, its warnings and the messages of a cleared route.

#include "base/io/mem_file.h"
#include "config/flavour.h"
#include "config/settings_loader.h"
#include "platform/os/path.h"
#include "platform/os/registry_store.h"
#include "routing/calculator/route_calculator.h"
#include "support/scoped_registry_file.h"
#include "support/scoped_settings_folder.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using routing::CPMemoryRouteCalculatorImplementation;

// Checks the route calculator both as the one object shared by the process and as a plain local
// object. getRouteCalculator makes the shared one on demand and returns the same one until it is
// released or replaced, either by setRouteCalculator or by loading a calculator from an archive.
// Subscribers watch a calculator: views get window messages, change subscribers hear of new
// routes. Tests that use the shared calculator release it at the end, so that the next one starts
// without it.
TEST(RouteCalculatorObject, ReadingOneFromAnArchiveMakesItTheProcesssCalculator) {
    ASSERT_EQ(routing::registerRouteCalculatorClasses(), base::S_OK);
    base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> first;
    // Held to the end of the test, so its address cannot be given to another object and the
    // comparison below stays meaningful.
    ASSERT_EQ(routing::getRouteCalculator(&first), base::S_OK);
    base::CPMemFile file;
    {
        // The inner block ends the archive before the file's length and data are read.
        base::CPArchive out(&file, base::kArchiveStore);
        ASSERT_EQ(first->serialize(out), base::S_OK);
    }
    std::uint32_t length = 0;
    EXPECT_EQ(file.getLength(length), base::S_OK);
    // So small a record carries neither stops nor settings: a calculator read back brings only its
    // identity.
    ASSERT_EQ(length, 6u) << "the object id and its class code";
    std::vector<std::uint8_t> bytes(file.getData(), file.getData() + length);
    base::CPMemFile stored(bytes.data(), length);
    base::CPSerializableObject* made = nullptr;
    // Works by class code alone, which is why the classes are registered at the start of the test.
    ASSERT_EQ(base::createObjectByClassId(routing::kClassMemoryTripCalculator, &made), base::S_OK);
    EXPECT_EQ(made->getClassId(), routing::kClassMemoryTripCalculator);
    base::CPArchive in(&stored, base::kArchiveLoad);
    // Loading does more than fill the object: it also puts it in the place of the calculator the
    // process had.
    ASSERT_EQ(made->serialize(in), base::S_OK);
    base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> now;
    base::ignoreResult(routing::getRouteCalculator(&now), "setup: the checks that follow see what it did");
    // Both sides must be pointers to the same base for the comparison, hence the cast.
    EXPECT_EQ(static_cast<base::CPSerializableObject*>(now.get()), made);
    EXPECT_NE(now.get(), first.get());
    routing::releaseRouteCalculator();
}

TEST(RouteCalculatorObject, AnswersItsInterfacesNameAndWarnings) {
    // A local calculator; it does not become the one of the process.
    CPMemoryRouteCalculatorImplementation calc;
    void* face = nullptr;
    EXPECT_EQ(calc.queryInterface(146, &face), base::S_OK);
    EXPECT_EQ(face, static_cast<data::CPMemoryObjectImplementation*>(&calc));
    EXPECT_EQ(calc.queryInterface(442, &face), base::S_OK);
    // A refused interface also sets the pointer to null, so the one from the query before cannot
    // be used by mistake.
    EXPECT_EQ(calc.queryInterface(338, &face), base::E_FAIL);
    EXPECT_EQ(face, nullptr);
    char16_t name[64];
    ASSERT_EQ(calc.getName(name, 64), base::S_OK);
    EXPECT_EQ(std::u16string(name), u"punkt na trasie");
    // Six characters hold the five letters of "punkt" and the terminator.
    ASSERT_EQ(calc.getName(name, 6), base::S_OK);
    EXPECT_EQ(std::u16string(name), u"punkt") << "cut to the buffer";
    EXPECT_EQ(std::u16string(routing::getRouteWarningText(routing::kWarnNotOptimal)),
              u"Obliczona trasa z uwagi na unikane punkty nie jest optymalna");
    // An unknown warning yields an empty text and not null, so the result can be used as a string
    // without a check.
    EXPECT_EQ(std::u16string(routing::getRouteWarningText(99)), u"");
}

// Records number and last parameter of each message in order of arrival; the middle parameter is
// dropped.
struct WindowMessages : routing::CPViewRouteCalculatorSubscriber {
    void kernelWindowMessage(std::uint32_t m, std::uintptr_t, std::intptr_t l) override { sent.push_back({m, l}); }
    std::vector<std::pair<std::uint32_t, std::intptr_t>> sent;
};

TEST(RouteCalculatorObject, TellsTheKernelWindowOfWarningsAndOfAClearedRoute) {
    WindowMessages window;
    auto& sent = window.sent;
    CPMemoryRouteCalculatorImplementation calc;
    ASSERT_EQ(calc.addViewSubscriber(&window), base::S_OK);
    calc.sendCantCalcRouteMessage(routing::kWarnOutOfMemory, 7);
    // The second argument decides whether views are told: with 0 the reset is silent, with 1 it
    // sends message 1148. Together with the warning that makes two messages, as the reset after
    // the removal adds none.
    base::ignoreResult(calc.reset(1, 0), "setup: the checks that follow see what it did");
    base::ignoreResult(calc.reset(1, 1), "setup: the checks that follow see what it did");
    ASSERT_EQ(calc.removeViewSubscriber(&window), base::S_OK);
    base::ignoreResult(calc.reset(1, 1), "setup: the checks that follow see what it did");
    ASSERT_EQ(sent.size(), 2u) << "nothing reaches a window that has gone";
    EXPECT_EQ(sent[0].first, 1146u);
    // Compares addresses, not letters: the message carries a pointer to the warning text itself.
    EXPECT_EQ(reinterpret_cast<const char16_t*>(sent[0].second),
              routing::getRouteWarningText(routing::kWarnOutOfMemory));
    EXPECT_EQ(sent[1].first, 1148u);
}

TEST(RouteCalculatorObject, ACalculationWhileBusyOrWithOneStopDoesNothing) {
    CPMemoryRouteCalculatorImplementation calc;
    calc.getRunState().busy = 1;
    // While busy the call returns S_OK without calculating, so success alone does not prove that
    // there is a new route.
    EXPECT_EQ(calc.recalculateRoute(routing::kCalcFull), base::S_OK);
    calc.getRunState().busy = 0;
    // Now the call gets past the busy check and fails because there are too few stops. The mark
    // that the stops have changed is still set afterwards.
    EXPECT_EQ(calc.recalculateRoute(routing::kCalcFull), base::E_FAIL);
    EXPECT_TRUE(calc.getRunState().stopsChanged);
    EXPECT_EQ(calc.recalculateRoute(17), base::E_FAIL) << "an unknown calculation type";
}

}  // namespace

namespace {

TEST(RouteCalculatorObject, TheProcessRoutesViewsFollowItFromCalculatorToCalculator) {
    // An earlier test may have left a calculator; the waiting list below is used only while there
    // is none.
    routing::releaseRouteCalculator();
    WindowMessages window;
    ASSERT_EQ(routing::addRouteViewSubscriber(&window), base::S_OK);
    EXPECT_EQ(routing::addRouteViewSubscriber(&window), base::E_FAIL) << "listed once while it waits";
    EXPECT_EQ(routing::peekRouteCalculator(), nullptr) << "registering makes no calculator";
    base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> made;
    ASSERT_EQ(routing::getRouteCalculator(&made), base::S_OK);
    // The refusal is the proof: the view is already on the new calculator's list, though nobody
    // added it there directly.
    EXPECT_EQ(made->addViewSubscriber(&window), base::E_FAIL) << "the calculator made took the waiting view";
    // First message that counts.
    base::ignoreResult(made->reset(1, 1), "setup: the checks that follow see what it did");
    // A route read from a file replaces the calculator: the window hears the new one, not the old one.
    base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> read(new CPMemoryRouteCalculatorImplementation());
    // Moves the views along with the role: the next reset of the old calculator goes unheard, the
    // one of the new calculator is the second message.
    routing::setRouteCalculator(read);
    base::ignoreResult(made->reset(1, 1), "setup: the checks that follow see what it did");
    base::ignoreResult(read->reset(1, 1), "setup: the checks that follow see what it did");
    // After a release the next calculator made is heard.
    routing::releaseRouteCalculator();
    // The test still holds this calculator, but after the release it has lost its views, so the
    // reset adds nothing.
    base::ignoreResult(read->reset(1, 1), "setup: the checks that follow see what it did");
    base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> next;
    ASSERT_EQ(routing::getRouteCalculator(&next), base::S_OK);
    // Third message: the view went back to waiting at the release and was taken up by this
    // calculator.
    base::ignoreResult(next->reset(1, 1), "setup: the checks that follow see what it did");
    // One each from made, read and next while they were the process's calculator; the two resets
    // outside that time are missing from the count.
    EXPECT_EQ(window.sent.size(), 3u);
    ASSERT_EQ(routing::removeRouteViewSubscriber(&window), base::S_OK);
    // The removal reaches the calculator in use at once.
    base::ignoreResult(next->reset(1, 1), "setup: the checks that follow see what it did");
    routing::releaseRouteCalculator();
    // Made after the removal, so this shows that the view is gone from the waiting list too and
    // not just from the calculator before.
    base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> last;
    ASSERT_EQ(routing::getRouteCalculator(&last), base::S_OK);
    base::ignoreResult(last->reset(1, 1), "setup: the checks that follow see what it did");
    EXPECT_EQ(window.sent.size(), 3u) << "a window that has gone hears nothing more";
    routing::releaseRouteCalculator();
}

// Counts route changes only; tracking events are accepted and ignored.
struct Changes : routing::CPChangeRouteCalculatorSubscriber {
    base::HRESULT routeChanged(directions::CPSchedule*) override {
        ++count;
        return base::S_OK;
    }
    base::HRESULT trackingEvent(int, double, int) override { return base::S_OK; }
    int count = 0;
};

TEST(RouteCalculatorObject, StopChangesRebuildTheStopListOnlyWhileUpdatesAreOn) {
    routing::CPMemoryRouteCalculatorImplementation calc;
    Changes changes;
    base::ignoreResult(calc.addChangeSubscriber(&changes), "setup: the checks that follow see what it did");
    // The stops have no road object and are joined by straight lines, so the test needs no map
    // data.
    routing::CPStop a(nullptr, base::SPDPoint(10, 10), 0.0, routing::kRouteTypeStraightLine);
    routing::CPStop b(nullptr, base::SPDPoint(20, 10), 0.0, routing::kRouteTypeStraightLine);
    base::ignoreResult(calc.getStopList().insertStop(0, a), "setup: the checks that follow see what it did");
    base::ignoreResult(calc.getStopList().insertStop(1, b), "setup: the checks that follow see what it did");
    // With updates off, a flagged change neither tells the subscriber nor builds directions.
    calc.setUpdateOnChange(0);
    calc.flagStopsChanged();
    EXPECT_EQ(changes.count, 0);
    EXPECT_TRUE(calc.getDirections().empty());
    calc.setUpdateOnChange(1);
    // The count reaches 1 and not 2: the change flagged while updates were off is not reported
    // afterwards.
    calc.flagStopsChanged();
    EXPECT_EQ(changes.count, 1);
    // Fatal, because the lines below index both entries.
    ASSERT_EQ(calc.getDirections().size(), 2u);
    EXPECT_EQ(calc.getDirections()[0]->getCode(), directions::kCodeStart);
    EXPECT_EQ(calc.getDirections()[1]->getCode(), directions::kCodeEnd);
    EXPECT_TRUE(calc.getDirections()[0]->isPointDirection()) << "a stop without a road is a point";
    base::ignoreResult(calc.removeChangeSubscriber(&changes), "setup: the checks that follow see what it did");
    // The calculator goes on working without the subscriber, whose count must stay at 1.
    calc.flagStopsChanged();
    EXPECT_EQ(changes.count, 1);
}

}  // namespace

namespace {

/// A settings store of its own in a temporary folder, for one flavour.
class CalculatorSettings : public ::testing::TestWithParam<kernel::FlavourKind> {
protected:
    // The shared calculator goes first, then the stores, and the temporary folder last with the
    // members. Without the release, the run for the next flavour would get this calculator with
    // its old settings.
    void TearDown() override {
        routing::releaseRouteCalculator();
        kernel::CPSettingsLoader::closeAll();
    }

    // First member, since both stores below are placed inside it.
    testsupport::TempFolder folder;
    kernel::ScopedFlavour flavour{GetParam()};
    // The stored settings are this test's own: later calculators read the stores found at entry.
    testsupport::ScopedRegistryFile registryFile{folder / "registry"};
    testsupport::ScopedSettingsFolder settingsFolder{folder.path()};
};

TEST_P(CalculatorSettings, ANewCalculatorTakesTheStoredSettings) {
    {
        // Loaded before it is changed, so the save writes sensible values for the fields that this
        // test does not set.
        routing::CPRouteCalculatorAppConfig stored;
        (void)stored.load();  // on the PC the warning texts are missing: "not found", the rest read
        stored.m_optimizationType = routing::kRouteTypePedestrian;
        stored.m_speeds[3] = 70;
        stored.m_classFlags[5] = 0;
        stored.m_turnaroundPenalty = 200.0f;
        stored.m_maxFastRecalcCount = 9;
        ASSERT_EQ(stored.save(), base::S_OK);
    }
    base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> calc;
    // Must come after the save: the stored settings are taken over when the calculator is made.
    ASSERT_EQ(routing::getRouteCalculator(&calc), base::S_OK);
    double speed = 0;
    base::ignoreResult(calc->getOptions().getClassSpeed(3, &speed), "setup: the checks that follow see what it did");
    EXPECT_EQ(speed, 70.0);
    // Closed by the stored flag. The classes below were not set in the store by this test; their
    // flags follow from the pedestrian type.
    EXPECT_EQ(calc->getOptionClassFlag(5), 0);
    // On foot the motorways and main roads are closed and paths open.
    for (const auto& [roadClass, flag] : {std::pair{1, 0}, {2, 0}, {8, 0}, {7, 1}, {14, 1}})
        EXPECT_EQ(calc->getOptionClassFlag(roadClass), flag) << "class " << roadClass;
    EXPECT_EQ(calc->getTurnaroundPenalty(), 200.0f);
    EXPECT_EQ(calc->getFastRecalcMaxCount(), 9);
    EXPECT_EQ(calc->getRouteType(), routing::kRouteTypePedestrian);
    EXPECT_EQ(calc->getUpdateOnChange(), 1);
    base::CPSmartPtr<CPMemoryRouteCalculatorImplementation> again;
    base::ignoreResult(routing::getRouteCalculator(&again), "setup: the checks that follow see what it did");
    // A second request makes no new calculator but returns the one in use.
    EXPECT_EQ(again.get(), calc.get());
}

INSTANTIATE_TEST_SUITE_P(Flavours, CalculatorSettings,
                         ::testing::Values(kernel::FlavourKind::pc, kernel::FlavourKind::device),
                         [](const auto& info) { return info.param == kernel::FlavourKind::pc ? "Pc" : "Device"; });

TEST(RouteCalculatorObject, ItsSearchersAlongTheRouteStartAsSet) {
    CPMemoryRouteCalculatorImplementation calc;
    EXPECT_EQ(calc.getPoiSearcher().getSearchDistance(), 50.0f);
    EXPECT_EQ(calc.getPoiSearcher().getLookAhead(), 1500.0f);
    // The second searcher starts with both distances at 0, unlike the first with its 50 and 1500.
    EXPECT_EQ(calc.getSecondPoiSearcher().getSearchDistance(), 0.0f);
    EXPECT_EQ(calc.getSecondPoiSearcher().getLookAhead(), 0.0f);
    // Cleared beforehand, so that the answer below can be put down to the change of the class
    // speed.
    calc.getPoiSearcher().setRefreshFlag(0);
    base::ignoreResult(calc.changeClassSpeed(3, 60.0), "setup: the checks that follow see what it did");
    EXPECT_EQ(calc.getPoiSearcher().isUpToDate(), 0) << "a new class speed makes its results stale";
}

}  // namespace
