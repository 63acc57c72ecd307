// Itinerary texts read into the stop list: stop lines and their
// descriptions, the region of a file they lie in, and every error named by
// its line and column.

#include "routing/stops/stop_mgr.h"

#include "config/flavour.h"
#include "data/object_cache.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

/// A stop manager that places stops where they are said to be: the straight
/// line needs no road.
struct StraightStops : routing::CPStopMgr {
    StraightStops() { setRouteType(routing::kRouteTypeStraightLine); }
    void optionsChanged() override {}
};

class Itinerary : public ::testing::Test {
protected:
    // The data set's grid: 2.5 m to a map unit.
    void SetUp() override {
        data::CPObjectCache* cache = nullptr;
        base::ignoreResult(data::getObjectCache(&cache), "setup: the checks that follow see what it did");
        cache->setStoredMetresPerUnit(kMetresPerUnit);
    }
    void TearDown() override {
        base::ignoreResult(data::destroyObjectCache(), "setup: the checks that follow see what it did");
    }
    static constexpr double kMetresPerUnit = 2.5;

    /// Imports the text (8-bit, code page 1250) from a file; `length` -1 for the whole file.
    base::HRESULT import(const std::string& text, int create = 1, std::uint32_t start = 0, int length = -1) {
        const auto path = folder / "route.txt";
        std::ofstream(path, std::ios::binary) << text;
        base::CPDiskFile file;
        EXPECT_EQ(file.open(platform::paths().fromHost(path).c_str(), base::kFileRead, base::kTextAnsi), base::S_OK);
        std::uint32_t all = 0;
        EXPECT_EQ(file.getLength(all), base::S_OK);
        const base::HRESULT hr =
            stops.importItinerary(file, start, length < 0 ? all : static_cast<std::uint32_t>(length), &errors, create);
        return hr;
    }
    std::string errorText() const { return platform::toUtf8(errors.getTextPtr() ? errors.getTextPtr() : u""); }
    std::string shortName(int i) { return platform::toUtf8(stops.getStop(i)->getShortName().getTextPtr()); }
    std::string name(int i) { return platform::toUtf8(stops.getStop(i)->getName().getTextPtr()); }
    std::string description(int i) { return platform::toUtf8(stops.getStop(i)->getDescription().getTextPtr()); }

    testsupport::TempFolder folder;
    StraightStops stops;
    base::CPString errors;
};

}  // namespace

TEST_F(Itinerary, StopLinesMakeStopsWithTheirNamesTypesAndDescriptions) {
    ASSERT_EQ(import("Trasa przez miasto\r\n"
                     "{STOP1} 1000 2000 {Start} {Dworzec} 1 {Odjazd\r\n"
                     " o 8:00} dropped\r\n"
                     "i dalej}\r\n"
                     "{STOP2} 1500 2500 {Meta} {Plac Zamkowy} PUNKT PODSTAWOWY i reszta {Koniec}\r\n"
                     "{STOP2} 1200 2200 {Po drodze} {Most} punkt {}\r\n"),
              base::S_OK)
        << errorText();
    ASSERT_EQ(stops.getStopCount(), 3);
    EXPECT_EQ(shortName(0), "Start");
    EXPECT_EQ(name(0), "Dworzec");
    EXPECT_EQ(description(0), "Odjazd o 8:00i dalej");
    EXPECT_TRUE(stops.getStop(0)->isBasicPoint());
    // The second stop line numbered 2 is inserted in front of the first.
    EXPECT_EQ(shortName(1), "Po drodze");
    EXPECT_FALSE(stops.getStop(1)->isBasicPoint());
    EXPECT_EQ(shortName(2), "Meta");
    EXPECT_TRUE(stops.getStop(2)->isBasicPoint());
    EXPECT_EQ(description(2), "Koniec");
    // Metres of the grid become map units, truncated.
    EXPECT_EQ(stops.getStop(0)->getPosition().x, 400);
    EXPECT_EQ(stops.getStop(0)->getPosition().y, 800);
    EXPECT_EQ(stops.getStop(1)->getPosition().x, 480);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Itinerary, AnnotatingGivesTheStopsThatExistTheirShortNamesOnly) {
    ASSERT_EQ(import("{STOP1} 10 20 {A} {Alfa} 0 {pierwszy}\r\n{STOP2} 30 40 {B} {Beta} 0 {drugi}\r\n"), base::S_OK);
    ASSERT_EQ(import("{STOP2} 99 99 {b} {zmieniona} 1 {nowy}\r\n", 0), base::S_OK) << errorText();
    ASSERT_EQ(stops.getStopCount(), 2);
    EXPECT_EQ(shortName(1), "b");
    EXPECT_EQ(name(1), "Beta");
    EXPECT_EQ(description(1), "nowy");
    EXPECT_TRUE(stops.getStop(1)->isBasicPoint());
    EXPECT_EQ(stops.getStop(1)->getPosition().x, 12);
    // One above the count is refused once the names were read.
    EXPECT_EQ(import("{STOP3} 1 2 {C} {Gamma} 0 {}\r\n", 0), base::E_FAIL);
    EXPECT_EQ(errorText(), "Linia 1, kolumna 28: Zły numer punktu trasy");
}

TEST_F(Itinerary, AnEmptyLineOrTheRegionsEndStopsTheReading) {
    ASSERT_EQ(import("{STOP1} 1 2 {A} {Alfa} 0 {opis\r\n\r\n{STOP2} 3 4 {B} {Beta} 0 {}\r\n"), base::S_OK);
    EXPECT_EQ(stops.getStopCount(), 1);
    EXPECT_EQ(description(0), "opis");
    // The region holds the first stop line only; the file stands where it stood.
    const std::string two = "{STOP1} 1 2 {C} {Gamma} 0 {}\r\n{STOP2} 3 4 {D} {Delta} 0 {}\r\n";
    EXPECT_EQ(import(two, 1, 0, 30), base::S_OK);
    EXPECT_EQ(stops.getStopCount(), 2);
    EXPECT_EQ(shortName(0), "C");
    EXPECT_EQ(import(two, 1, 0, 0), base::S_OK);
    EXPECT_EQ(stops.getStopCount(), 2);
}

TEST_F(Itinerary, ErrorsNameTheirLineAndColumn) {
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"{STOP1 1 2 A B 0", "Linia 2, kolumna 16: Brak ogranicznika \"}\" za numerem punktu trasy"},
        {"{STOP0} 1 2 {A} {B} 0 {}", "Linia 2, kolumna 24: Zły numer punktu trasy"},
        {"{STOP} 1 2 {A} {B} 0 {}", "Linia 2, kolumna 23: Zły numer punktu trasy"},
        {"{STOPx} 1 2 {A} {B} 0 {}", "Linia 2, kolumna 24: Zły numer punktu trasy"},
        {"{STOP3} 1 2 {A} {B} 0 {}", "Linia 2, kolumna 24: Zły numer punktu trasy"},
        {"{STOP-5551111111104} 1 2 {A} {B} 0 {}", "Linia 2, kolumna 37: Zły numer punktu trasy"},
        {"{STOP1}   ", "Linia 2, kolumna 10: Brak współrzędnej X"},
        {"{STOP1} 12  ", "Linia 2, kolumna 12: Brak współrzędnej Y"},
        {"{STOP1} 1 2 A B 0", "Linia 2, kolumna 17: Brak ogranicznika \"{\" przed nazwą skrótową punktu"},
        {"{STOP1} 1 2 {A", "Linia 2, kolumna 14: Brak ogranicznika \"}\" za nazwą skrótową punktu"},
        {"{STOP1} 1 2 {A} B 0", "Linia 2, kolumna 19: Brak ogranicznika \"{\" przed nazwą pełną punktu"},
        {"{STOP1} 1 2 {A} {B", "Linia 2, kolumna 18: Brak ogranicznika \"}\" za nazwą pełna punktu"},
        {"{STOP1} 1 2 {A} {B}  ", "Linia 2, kolumna 21: Nie znaleziono typu punktu trasy"},
        {"{STOP1} 1 2 {A} {B} 0 opis",
         "Linia 2, kolumna 21: Nie znaleziono ogranicznika \"{\" przed opisem punktu trasy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        base::ignoreResult(stops.clearStops(), "setup: the checks that follow see what it did");
        errors = base::CPString();
        EXPECT_EQ(import(std::string("{STOP1} 5 6 {Z} {Zet} 0 {}\r\n") + c.line + "\r\n"), base::E_FAIL);
        EXPECT_EQ(errorText(), c.error);
        // What came before the error stays.
        ASSERT_GE(stops.getStopCount(), 1);
    }
    // Without an error text the result is the same.
    base::CPDiskFile closed;
    EXPECT_EQ(stops.importItinerary(closed, 0, 10, nullptr, 1), base::E_FAIL);
}

TEST_F(Itinerary, ALongLineIsReadAsTwoAndAMissingFileAsNone) {
    const std::string longLine = "{STOP1} 1 2 {A} {B} 0 {" + std::string(1500 - 23, 'x');
    ASSERT_EQ(import(longLine + "\r\n{STOP1} 1 2 {A} {B} 0\r\n"), base::E_FAIL);
    // The long line counts as lines 1 and 2.
    EXPECT_EQ(errorText(), "Linia 3, kolumna 21: Nie znaleziono ogranicznika \"{\" przed opisem punktu trasy");
    EXPECT_EQ(description(1).size(), 1024u - 23 + 476u);
    EXPECT_EQ(stops.importItineraryFile(platform::paths().fromHost(folder / "none.txt").c_str(), &errors), base::S_OK);
}

TEST_F(Itinerary, TheDeviceInsertsAStopOnlyWhereARoadIsNear) {
    const kernel::ScopedFlavour device(kernel::FlavourKind::device);
    // No map is attached: no road lies anywhere.
    EXPECT_EQ(import("{STOP1} 1000 2000 {A} {Alfa} 0 {}\r\n"), base::E_FAIL);
    EXPECT_EQ(errorText(), "Linia 1, kolumna 33: Nie udało się znaleźć drogi w otoczeniu podanego punktu");
    EXPECT_EQ(stops.getStopCount(), 0);
}
