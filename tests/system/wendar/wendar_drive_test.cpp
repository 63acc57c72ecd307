// A drive in the device program's window on Liechtenstein: a start typed as coordinates on the itinerary and a
// destination chosen on the map, the route menu's demonstration drive, the route calculation page, the route
// overview and the navigation that follows the car; then the demonstration ends and the device's own receiver (a
// pseudo terminal that the test feeds) drives on, leaves the route at a turn, comes back to it and arrives. What
// the voice says is read back from the WAV file that a device without a sound card plays into, and matched to the
// turns of the driven trace.

#include <fcntl.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <optional>

#include "platform/gfx/device_context.h"
#include "platform/gfx/drawing_objects.h"
#include "pseudo_receiver.h"
#include "support/nmea_trace.h"
#include "support/wave_file.h"
#include "wendar_window.h"

namespace {

using namespace wendarwindow;

/// A voice prompt that the build spoke: its number, its samples and where its sound begins after its silence.
struct SPPrompt {
    int number = 0;
    std::vector<std::int16_t> samples;
    std::size_t onset = 0;
};

std::vector<std::int16_t> samplesOf(const std::string& pcm) {
    std::vector<std::int16_t> samples(pcm.size() / 2);
    std::memcpy(samples.data(), pcm.data(), samples.size() * 2);
    return samples;
}

/// The index of the first sample that is not silent, from `from` on; the size when there is none.
std::size_t onsetOf(const std::vector<std::int16_t>& samples, std::size_t from = 0) {
    while (from < samples.size() && samples[from] == 0) ++from;
    return from;
}

std::vector<SPPrompt> voicePrompts() {
    std::vector<SPPrompt> prompts;
    const fs::path folder = fs::path(WENDAR_BUILD_ROOT) / "voices" / "Polski";
    if (!fs::exists(folder)) return prompts;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SPPrompt prompt{std::stoi(entry.path().stem().string().substr(1)),
                        samplesOf(testsupport::wavData(entry.path()))};
        prompt.onset = onsetOf(prompt.samples);
        if (prompt.onset < prompt.samples.size()) prompts.push_back(std::move(prompt));
    }
    return prompts;
}

/// How well the output at `start` is the prompt played at some volume: the rest left after the best volume, as a
/// share of the prompt's energy (0 is a perfect fit); above 1 when it does not fit at all.
double misfit(const std::vector<std::int16_t>& output, std::size_t start, const SPPrompt& prompt) {
    double both = 0.0, own = 0.0;
    for (std::size_t i = 0; i < prompt.samples.size(); ++i) {
        both += double(output[start + i]) * prompt.samples[i];
        own += double(prompt.samples[i]) * prompt.samples[i];
    }
    const double volume = both / own;
    if (volume < 0.05) return 2.0;
    double rest = 0.0;
    for (std::size_t i = 0; i < prompt.samples.size(); ++i) {
        const double d = output[start + i] - volume * prompt.samples[i];
        rest += d * d;
    }
    return rest / (own * volume * volume);
}

/// The prompts heard in the program's output, in order. The device's volume scales every sample, so a prompt is
/// found by its shape where the next sound begins; of prompts that fit alike the longest is the one said.
std::vector<int> heardIn(const std::string& pcm, const std::vector<SPPrompt>& prompts) {
    const std::vector<std::int16_t> output = samplesOf(pcm);
    std::vector<int> heard;
    for (std::size_t at = 0;;) {
        const std::size_t sound = onsetOf(output, at);
        if (sound >= output.size()) return heard;
        const SPPrompt* best = nullptr;
        for (const SPPrompt& prompt : prompts) {
            if (sound < at + prompt.onset || sound - prompt.onset + prompt.samples.size() > output.size()) continue;
            if ((!best || prompt.samples.size() > best->samples.size()) &&
                misfit(output, sound - prompt.onset, prompt) < 0.01)
                best = &prompt;
        }
        if (!best) {
            at = sound + 1;  // a sound that is no prompt (the output's end, cut off mid-prompt)
            continue;
        }
        heard.push_back(best->number);
        at = sound - best->onset + best->samples.size();
    }
}

/// Which way a prompt turns: -1 left, 1 right, 0 neither (the sounds of the program's sound set).
int turnOf(int sound) {
    switch (sound) {
    case 2:
    case 22:
    case 24:
        return -1;
    case 3:
    case 23:
    case 25:
        return 1;
    default:
        return 0;
    }
}

bool isManoeuvre(int sound) { return turnOf(sound) != 0 || sound == 1 || sound == 18 || (sound >= 60 && sound <= 69); }
bool isArrival(int sound) { return sound == 8 || sound == 91; }
constexpr int kRecalculating = 40;

/// The courses (degrees) of the RMC sentences of an NMEA trace.
std::vector<double> coursesOf(const fs::path& trace) {
    std::vector<double> courses;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("$GPRMC", 0) != 0) continue;
        std::size_t at = 0;
        for (int field = 0; field < 8 && at != std::string::npos; ++field) at = line.find(',', at + 1);
        if (at != std::string::npos) courses.push_back(std::atof(line.c_str() + at + 1));
    }
    return courses;
}

/// The turns of a trace in driving order: -1 left, 1 right, where the course swings by more than 45 degrees within
/// a few seconds.
std::vector<int> turnsOf(const std::vector<double>& courses) {
    const auto swing = [](double from, double to) { return std::remainder(to - from, 360.0); };
    std::vector<int> turns;
    for (std::size_t i = 0; i + 5 < courses.size();) {
        const double change = swing(courses[i], courses[i + 5]);
        if (std::fabs(change) > 45.0) {
            turns.push_back(change < 0 ? -1 : 1);
            i += 5;
        } else {
            ++i;
        }
    }
    return turns;
}

/// How many of the progress bar's pixels are filled: those brighter than the bar's empty track.
int filledIn(const platform::Bitmap& screen) {
    int count = 0;
    for (int y = 430; y < 438; ++y)
        for (int x = 610; x < 790; ++x) {
            const Rgb c = at(screen, x, y);
            count += c.r + c.g + c.b > 400;
        }
    return count;
}

/// How many pixels of the map area differ between two pictures of the screen.
int changed(const platform::Bitmap& before, const platform::Bitmap& after) {
    int count = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 800; ++x) {
            const Rgb a = at(before, x, y), b = at(after, x, y);
            count += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
        }
    return count;
}

/// The dashboard's street line at the top left of the map page, and how it draws its text: the skin's font and
/// colour, left-aligned and centred in the line's height.
constexpr platform::Rect kStreetLine{0, 0, 512, 48};
constexpr platform::Color kStreetLineBackground = platform::rgb(38, 52, 78);  // the skin's dark background

/// The street line as the dashboard draws `text` over the line's dark blue.
platform::BitmapRef streetLineOf(std::u16string_view text) {
    platform::LogFont description;
    description.faceName = u"Liberation Sans";
    description.weight = 700;
    description.height = 24;
    description.quality = 5;
    auto line = platform::DeviceContext::createCompatibleBitmap(nullptr, kStreetLine.right, kStreetLine.bottom);
    auto dc = platform::DeviceContext::createCompatible(nullptr);
    dc->selectObject(line);
    dc->fillRect(kStreetLine, platform::createSolidBrush(kStreetLineBackground));
    dc->selectObject(platform::createFontIndirect(description));
    dc->setBkMode(platform::TRANSPARENT);
    dc->setTextColor(platform::rgb(240, 244, 250));
    platform::Rect area = kStreetLine;
    dc->drawText(text, area,
                 platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE | platform::DT_NOPREFIX);
    dc->selectObject(platform::DeviceContext::createCompatibleBitmap(nullptr, 1, 1));  // the drawing ends
    return line;
}

bool lit(const Rgb& c) { return c.r > 160 && c.g > 160 && c.b > 160; }

/// How far the street line on the screen is from a line drawn by `streetLineOf`: the pixels lit in one of them and
/// not in the other, as a share of those that the drawn line lights (1 when it lights none).
double streetLineMisfit(const platform::Bitmap& screen, const platform::Bitmap& drawn) {
    int own = 0, differing = 0;
    for (int y = kStreetLine.top; y < kStreetLine.bottom; ++y)
        for (int x = kStreetLine.left; x < kStreetLine.right; ++x) {
            const bool expected = lit(at(drawn, x, y));
            own += expected;
            differing += expected != lit(at(screen, x, y));
        }
    return own > 0 ? double(differing) / own : 1.0;
}
/// Drawn over the same background in the same font, the line and the text differ in no pixel; a name that differs
/// by one letter at its end already leaves more than this share unlit or lit.
constexpr double kFits = 0.02;

class WendarDrive : public WendarWindow {
protected:
    // A device without a sound card, whose voice goes into a WAV file; the owner asked to see how long a route
    // takes to calculate, so that the route calculation page stays under its message.
    // Its receiver is on the first serial port.
    std::string userSettings() const override {
        return std::string(
                   "[Wendar\\Voice]\nWaveOutputFile=\\Wendar\\said.wav\n[Wendar\\Route]\nShowCalculateTime=1\n") +
               kReceiverSettings;
    }
    void prepareDevice() override {
        ASSERT_FALSE(receiver.port().empty()) << "no pseudo terminal for the receiver";
        connectReceiver(folder.path() / "device", receiver);
    }
    fs::path saidFile() const { return programFolder() / "said.wav"; }

    /// The drive of the demonstration's trace from shortly before its last turn, where it goes straight on for
    /// twenty seconds before it comes back to where the route went on, to its end, where the car stays.
    static std::vector<std::vector<std::string>> departureFrom(const fs::path& demo) {
        const auto epochs = testsupport::nmeaEpochs(demo);
        std::size_t turn = 0;
        for (std::size_t i = 1; i + 1 < epochs.size(); ++i) {
            const double change =
                std::remainder(testsupport::nmeaCourse(epochs[i + 1]) - testsupport::nmeaCourse(epochs[i]), 360.0);
            if (std::fabs(change) > 45.0) turn = i;
        }
        std::vector<std::vector<std::string>> drive(epochs.begin() + static_cast<long>(turn > 30 ? turn - 30 : 0),
                                                    epochs.begin() + static_cast<long>(turn + 1));
        std::string rmc;
        for (const std::string& line : epochs[turn])
            if (line.rfind("$GPRMC", 0) == 0) rmc = line;
        const double course = testsupport::nmeaCourse(epochs[turn]);
        for (int second = 1; second <= 20; ++second)
            drive.push_back({testsupport::nmeaMovedOn(rmc, course, 14.0 * second)});
        drive.insert(drive.end(), epochs.begin() + static_cast<long>(turn + 1), epochs.end());
        // Then the car stands at the destination, the receiver still telling where it is.
        std::string last;
        for (const std::string& line : epochs.back())
            if (line.rfind("$GPRMC", 0) == 0) last = line;
        std::vector<std::string> parked = testsupport::nmeaFields(last);
        parked[7] = "0.0";
        for (int second = 0; second < 30; ++second) drive.push_back({testsupport::nmeaSentence(parked)});
        return drive;
    }

    /// From the map in navigation: its menu, whose demonstration button ends the demonstration, and back to the
    /// map, where the receiver gives the position again.
    void endDemonstration() {
        tap(30, 450);
        waitFor("departure_overlay", mapOverlayShown);
        tapAt(kMapOverlayMenu);
        auto menu =
            waitFor("departure_menu", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 800, 480) == 0; });
        ASSERT_EQ(greenIn(*menu, 0, 48, 800, 480), 0) << "the navigation menu";
        tap(676, 232);  // Demonstracja, which ends the running one
        tap(56, 443);   // Back
        auto back = waitFor("departure_navigation", [](const platform::Bitmap& s) {
            return whiteIn(s, 600, 248, 800, 292) > 30 && greenIn(s, 0, 100, 600, 480) > 3000;
        });
        ASSERT_GT(whiteIn(*back, 600, 248, 800, 292), 30) << "back in the navigation";
    }

    PseudoReceiver receiver;

    /// Adds a stop on the itinerary page through its + button, the search menu and the coordinates page.
    void addStop(const std::string& latitude, const std::string& longitude, const std::string& name) {
        tap(744, 272);
        ASSERT_TRUE(destinationMenu(*waitFor(name + "_menu", destinationMenu))) << "the search menu for " << name;
        tap(148, 343);
        enterCoordinates(latitude, longitude);
    }
};

TEST_F(WendarDrive, DrivesTheDemonstrationOfATwoStopRouteAndGuidesTheReceiversDriveBackToTheRouteAndToItsEnd) {
    const std::vector<SPPrompt> prompts = voicePrompts();
    if (prompts.empty()) GTEST_SKIP() << "the build spoke no voice prompts (espeak-ng missing)";
    // With a receiver on its port the program asks nothing and opens at its start page. Trasa: with an empty route
    // the search menu for the route's first point. (A tap on the light start-up picture before the page may be lost.)
    ASSERT_TRUE(startPage(*waitFor("drive_start", startPage)));
    tap(520, 182);
    ASSERT_TRUE(destinationMenu(*waitFor("drive_first_menu", destinationMenu)));
    tap(148, 343);
    enterCoordinates("47.165", "9.509");  // the centre of Schaan
    if (HasFatalFailure()) return;
    // The itinerary lists the typed point, by the town and the road it lies on. Its rows are counted only on the
    // itinerary itself: each row in its colour down to the empty list, or -1 on any other screen (a map whose
    // pixels happen to be blue there counts no rows).
    const auto rows = [](const platform::Bitmap& s) {
        const auto isRow = [](const auto& p) { return p.r < 70 && p.g < 80 && p.b > 80 && p.b < 110; };
        const auto isEmptyList = [](const auto& p) { return p.r < 35 && p.g < 45 && p.b > 45 && p.b < 65; };
        int count = 0;
        int y = 94;
        for (; y < 400 && isRow(at(s, 300, y)); y += 68) ++count;
        return isEmptyList(at(s, 300, 390)) && (y >= 400 || isEmptyList(at(s, 300, y))) ? count : -1;
    };
    auto one = waitFor("drive_itinerary_one", [&](const platform::Bitmap& s) { return rows(s) == 1; });
    ASSERT_EQ(rows(*one), 1) << "the itinerary lists the first stop";
    addStop("47.1395", "9.5235", "drive_second");  // Vaduz, by the town hall
    if (HasFatalFailure()) return;
    auto two = waitFor("drive_itinerary_two", [&](const platform::Bitmap& s) { return rows(s) == 2; });
    ASSERT_EQ(rows(*two), 2) << "the itinerary lists the second stop";

    // The owner looks at the typed point on the map (a double tap on its row) and takes the place that lies there
    // instead: the row is deleted, and the itinerary's + leads through the search menu's "Z mapy" to the map, which
    // stays where it was, in its choose-a-point state; a long press shows the pin and Accept adds the place.
    doubleTap(300, 162);
    auto looked =
        waitFor("drive_stop_on_map", [](const platform::Bitmap& s) { return greenIn(s, 0, 0, 800, 400) > 5000; });
    ASSERT_GT(greenIn(*looked, 0, 0, 800, 400), 5000) << "the typed point on the map";
    // Back once the map has drawn itself whole, so that the tap does not meet a page still busy with its first
    // frames.
    platform::BitmapRef last = looked;
    looked = waitFor("drive_stop_on_map_settled", [&](const platform::Bitmap& s) {
        const bool settled = last && changedIn(*last, s, 0, 0, 800, 400) == 0;
        last = copyOfScreen(s);
        return settled;
    });
    tap(56, 443);  // Back
    auto back = waitFor("drive_itinerary_back", [&](const platform::Bitmap& s) { return rows(s) == 2; });
    ASSERT_EQ(rows(*back), 2) << "back on the itinerary from the map";
    tap(300, 162);  // the second row
    tap(744, 360);  // delete it
    auto deleted = waitFor("drive_itinerary_deleted", [&](const platform::Bitmap& s) { return rows(s) == 1; });
    ASSERT_EQ(rows(*deleted), 1) << "the typed point is deleted";
    tap(744, 272);
    ASSERT_TRUE(destinationMenu(*waitFor("drive_map_menu", destinationMenu)));
    tap(744, 443);  // the menu's next screen
    ASSERT_TRUE(destinationMenuNext(*waitFor("drive_map_menu_next", destinationMenuNext)));
    tap(676, 120);  // Z mapy
    auto choosing = waitFor("drive_choose_point", [&](const platform::Bitmap& s) {
        return greenIn(s, 0, 0, 800, 400) > 5000 && changedIn(*looked, s, 0, 0, 800, 400) < 4000;
    });
    ASSERT_LT(changedIn(*looked, *choosing, 0, 0, 800, 400), 4000) << "the map where the point was looked at";
    longPress(400, 204);
    auto pinned = waitFor("drive_point_pinned",
                          [&](const platform::Bitmap& s) { return changedIn(*choosing, s, 340, 120, 460, 210) > 200; });
    ASSERT_GT(changedIn(*choosing, *pinned, 340, 120, 460, 210), 200) << "the pin over the place pressed";
    tap(400, 443);  // Accept
    auto chosen = waitFor("drive_itinerary_from_map", [&](const platform::Bitmap& s) { return rows(s) == 2; });
    ASSERT_EQ(rows(*chosen), 2) << "the place chosen on the map is the route's destination";
    EXPECT_GT(whiteIn(*chosen, 30, 140, 680, 190), 50) << "its row names the place";

    // Its Route button leads to the route menu, whose demonstration button calculates the route on the route
    // calculation page; the calculation time is told in a box over the page's last stage.
    tap(400, 443);
    waitFor("drive_route_menu", [](const platform::Bitmap& s) { return whiteIn(s, 600, 214, 760, 254) > 50; });
    tap(676, 232);
    auto calculated =
        waitFor("drive_calculation", [](const platform::Bitmap& s) { return whiteIn(s, 200, 140, 600, 170) > 100; });
    EXPECT_GT(whiteIn(*calculated, 16, 15, 500, 45), 100) << "the page's title names the route type";
    tap(400, 307);  // OK

    // The route overview, while the demonstration trace replays; Navigate follows the car.
    auto overview =
        waitFor("drive_overview", [](const platform::Bitmap& s) { return greenIn(s, 0, 0, 800, 400) > 5000; });
    EXPECT_GT(greenIn(*overview, 0, 0, 800, 400), 5000);
    // The whole route lies between the buttons over the map, none of it in the strip along the top edge that the
    // zoom-in button stands in.
    EXPECT_GT(routeIn(*overview, 0, 0, 800, 408), 500) << "the route on its overview";
    EXPECT_EQ(routeIn(*overview, 0, 0, 800, 92), 0) << "the route reaches up between the buttons at the top";
    // The car symbol starts moving once the replay gives its first fix.
    auto moving =
        waitFor("drive_overview_moving", [&](const platform::Bitmap& s) { return changed(*overview, s) > 20; });
    ASSERT_GT(changed(*overview, *moving), 20) << "the demonstration car moves on the overview";
    tap(400, 443);
    auto navigation = waitFor("drive_navigation", [](const platform::Bitmap& s) {
        return whiteIn(s, 600, 248, 800, 292) > 30 && greenIn(s, 0, 100, 600, 480) > 3000;
    });
    const Rgb sky = at(*navigation, 300, 52);
    EXPECT_GT(sky.b, sky.r) << "the perspective view's sky over the horizon";
    // The replay speed selector under the panel: one step to the right, twice as fast.
    tap(776, 460);

    // The drive, watched every few seconds: for three quarters of a minute, then the owner switches to a recorded
    // drive of the same route that went straight on at its last turn, which is watched to its arrival.
    std::vector<int> heard, progress;
    // The most of the streets' and the town's grey seen on the map in one look, and that look.
    int streets = 0;
    platform::BitmapRef town;
    const auto watch = [&](const std::string& phase, int seconds, const std::function<bool()>& enough) {
        platform::BitmapRef last;
        for (int second = 3; second <= seconds && !enough(); second += 3) {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            last = readScreen();
            if (last) progress.push_back(filledIn(*last));
            if (last && lightGreyIn(*last, 0, 140, 600, 480) > streets) {
                streets = lightGreyIn(*last, 0, 140, 600, 480);
                town = last;
            }
            if (second % 30 == 0 && last)
                writePng(*last, kShots + "/" + phase + "_" + std::to_string(second) + "s.png");
            const std::size_t before = heard.size();
            heard = heardIn(testsupport::wavData(saidFile()), prompts);
            // What was said when, for a reader of a failed run's log.
            for (std::size_t i = before; i < heard.size(); ++i)
                std::cout << phase << " " << second << " s: " << heard[i] << "\n";
        }
        if (last) writePng(*last, kShots + "/" + phase + "_end.png");
    };
    const auto told = [&] {
        std::string text;
        for (int sound : heard) text += std::to_string(sound) + " ";
        return text;
    };
    watch("drive", 45, [] { return false; });
    // Guided through Vaduz at a street scale, the driver sees the streets and the town around them: where along
    // the route the car is after these seconds depends on the machine's pace, so the look that shows the most of
    // the town is checked.
    ASSERT_TRUE(town);
    writePng(*town, kShots + "/drive_town.png");
    EXPECT_GT(streets, 14000) << "the streets of Vaduz on the map";
    EXPECT_GT(whiteIn(*town, 600, 48, 800, 198), 300) << "the next manoeuvre's picture beside the map";
    ASSERT_GE(progress.size(), 2u);
    EXPECT_GT(progress.back(), progress.front() + 10) << "the route's progress grows as the remaining distance falls";
    EXPECT_EQ(std::find_if(heard.begin(), heard.end(), isArrival), heard.end()) << told();

    // The turns said, in their order, are turns of the driven trace.
    fs::path demo;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "device"))
        if (entry.path().filename() == "nGPSDemo.txt") demo = entry.path();
    ASSERT_FALSE(demo.empty()) << "the demonstration trace";
    std::vector<int> said;
    for (int sound : heard)
        if (turnOf(sound) != 0 && (said.empty() || said.back() != turnOf(sound))) said.push_back(turnOf(sound));
    std::size_t matched = 0;
    for (int turn : turnsOf(coursesOf(demo)))
        if (matched < said.size() && said[matched] == turn) ++matched;
    EXPECT_EQ(matched, said.size()) << told();

    receiver.drive(departureFrom(demo));
    endDemonstration();
    if (HasFatalFailure()) return;
    const std::size_t beforeDeparture = heard.size();
    watch("departure", 240, [&] { return std::find_if(heard.begin(), heard.end(), isArrival) != heard.end(); });

    EXPECT_GE(std::count_if(heard.begin(), heard.end(), isManoeuvre), 5) << told();
    const auto recalculated =
        std::find(heard.begin() + static_cast<long>(beforeDeparture), heard.end(), kRecalculating);
    ASSERT_NE(recalculated, heard.end()) << "leaving the route is recalculated: " << told();
    EXPECT_NE(std::find_if(recalculated, heard.end(), isManoeuvre), heard.end()) << "guidance goes on: " << told();
    const auto arrival = std::find_if(recalculated, heard.end(), isArrival);
    ASSERT_NE(arrival, heard.end()) << "the arrival: " << told();
    // The car stays at the destination while the receiver goes on telling its position: nothing more is said.
    const std::size_t arrivedAt = static_cast<std::size_t>(arrival - heard.begin());
    watch("parked", 24, [] { return false; });
    EXPECT_EQ(heard.size(), arrivedAt + 1) << "the arrival is the last thing said: " << told();
    RecordProperty("heard", told());
}

/// The car stands in Schaan, its receiver with a fix; the voice goes into a WAV file.
class WendarAddressDrive : public WendarWindow {
protected:
    std::string userSettings() const override {
        return std::string("[Wendar\\Voice]\nWaveOutputFile=\\Wendar\\said.wav\n") + kReceiverSettings;
    }
    void prepareDevice() override {
        ASSERT_FALSE(receiver.port().empty()) << "no pseudo terminal for the receiver";
        receiver.drive(std::vector<std::vector<std::string>>(1800, {nmeaStandingAt(47.165, 9.509)}));
        connectReceiver(folder.path() / "device", receiver);
    }
    fs::path saidFile() const { return programFolder() / "said.wav"; }

    PseudoReceiver receiver;
};

TEST_F(WendarAddressDrive, AStreetFoundByTheAddressSearchIsDrivenToFromThePositionAndTheDriveEndsThere) {
    const std::vector<SPPrompt> prompts = voicePrompts();
    if (prompts.empty()) GTEST_SKIP() << "the build spoke no voice prompts (espeak-ng missing)";
    ASSERT_TRUE(startPage(*waitFor("arrival_start", startPage)));
    tapAt(kStartAddress);
    ASSERT_TRUE(searchForm(*waitFor("arrival_form", searchForm)));
    typeInto({kFieldX, searchRowY(1)}, "vaduz", "arrival_town");
    typeInto({kFieldX, searchRowY(2)}, "stadtle", "arrival_street");
    if (HasFatalFailure()) return;
    tapAt(kToolbarMiddle);  // Search
    ASSERT_TRUE(resultList(*waitFor("arrival_results", resultList)));

    // The flag: the route from where the car stands to the street is calculated and guided.
    tapAt(kToolbarRight);
    const auto guided = [](const platform::Bitmap& s) {
        return routeIn(s, 0, 48, 600, 480) > 800 && whiteIn(s, 600, 248, 800, 292) > 30;
    };
    auto route = waitFor("arrival_route", guided);
    ASSERT_TRUE(guided(*route)) << "the route from the position, and the distance left to the street";

    // The navigation menu's Demonstracja drives the route; the route overview's Navigate follows the car, four
    // times as fast as the drive.
    tap(30, 450);
    waitFor("arrival_overlay", mapOverlayShown);
    tapAt(kMapOverlayMenu);
    ASSERT_EQ(
        greenIn(*waitFor("arrival_menu", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 800, 480) == 0; }), 0,
                48, 800, 480),
        0)
        << "the navigation menu";
    tap(676, 232);  // Demonstracja: the route has the position and the street
    auto overview =
        waitFor("arrival_overview", [](const platform::Bitmap& s) { return greenIn(s, 0, 0, 800, 400) > 5000; });
    ASSERT_GT(greenIn(*overview, 0, 0, 800, 400), 5000) << "the route overview";
    EXPECT_GT(routeIn(*overview, 0, 0, 800, 408), 500) << "the route on its overview";
    EXPECT_EQ(routeIn(*overview, 0, 0, 800, 92), 0) << "the route's start reaches up between the buttons at the top";
    // Navigate once the drive has given its first fix, which moves the car on the overview.
    auto moving =
        waitFor("arrival_overview_moving", [&](const platform::Bitmap& s) { return changed(*overview, s) > 20; });
    ASSERT_GT(changed(*overview, *moving), 20) << "the demonstration car moves on the overview";
    tap(400, 443);
    ASSERT_TRUE(navigationView(*waitFor("arrival_navigation", navigationView))) << "the navigation";
    tap(776, 460);
    tap(776, 460);

    // Watched until the voice tells the arrival. (The sound set says the arrival at a place found as an object
    // and at a bare position in the same words, so either counts.)
    std::vector<int> heard;
    const auto told = [&] {
        std::string text;
        for (int sound : heard) text += std::to_string(sound) + " ";
        return text;
    };
    const auto arrival = [&] { return std::find_if(heard.begin(), heard.end(), isArrival); };
    for (int second = 0; second < 300 && arrival() == heard.end(); second += 3) {
        std::this_thread::sleep_for(std::chrono::seconds(3));
        heard = heardIn(testsupport::wavData(saidFile()), prompts);
    }
    ASSERT_NE(arrival(), heard.end()) << told();
    EXPECT_GE(std::count_if(heard.begin(), heard.end(), isManoeuvre), 3) << "guided on the way: " << told();
    const auto said = static_cast<std::size_t>(arrival() - heard.begin()) + 1;

    // The last metres: the car comes to a stand, which the map shows as a picture that no longer changes.
    platform::BitmapRef arrived = readScreen();
    for (int look = 0; look < 30 && arrived; ++look) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        platform::BitmapRef now = readScreen();
        if (!now) break;
        const bool still = changedIn(*arrived, *now, 0, 48, 600, 400) == 0;
        arrived = now;
        if (still) break;
    }
    ASSERT_TRUE(arrived);
    writePng(*arrived, kShots + "/arrival_arrived.png");

    // The drive ends at the street: for half a minute of the drive's time the car stands there, still guided,
    // and nothing more is said.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    auto parked = readScreen();
    ASSERT_TRUE(parked);
    writePng(*parked, kShots + "/arrival_parked.png");
    EXPECT_LT(changedIn(*arrived, *parked, 0, 48, 600, 400), 500) << "the car stays at the destination";
    EXPECT_TRUE(navigationView(*parked)) << "still the navigation, not the position view";
    heard = heardIn(testsupport::wavData(saidFile()), prompts);
    EXPECT_EQ(heard.size(), said) << "the arrival is the last thing said: " << told();
}

TEST_F(WendarAddressDrive, TheItinerarysNavigateArrowGuidesAlongARouteToStopsThatWereNeverCalculated) {
    // Two stops typed as coordinates on a fresh itinerary: Vaduz by its town hall, then Ruggell. Nothing has
    // calculated their route when the driver, standing in Schaan with a fix, taps the arrow to drive off.
    ASSERT_TRUE(startPage(*waitFor("accept_start", startPage)));
    tap(520, 182);  // Trasa: the search menu for the route's first point
    ASSERT_TRUE(destinationMenu(*waitFor("accept_first_menu", destinationMenu)));
    tap(148, 343);  // Współrzędne
    enterCoordinates("47.1395", "9.5235");
    if (HasFatalFailure()) return;
    const auto itinerary = [](const platform::Bitmap& s) { return whiteIn(s, 700, 250, 790, 295) > 20; };
    ASSERT_TRUE(itinerary(*waitFor("accept_itinerary_one", itinerary))) << "the itinerary with its + button";
    tap(744, 272);  // +
    ASSERT_TRUE(destinationMenu(*waitFor("accept_second_menu", destinationMenu)));
    tap(148, 343);
    enterCoordinates("47.2410", "9.5250");
    if (HasFatalFailure()) return;
    auto two = waitFor("accept_itinerary_two", [](const platform::Bitmap& s) {
        return whiteIn(s, 20, 130, 300, 190) > 100;  // the second row's name
    });
    ASSERT_GT(whiteIn(*two, 20, 130, 300, 190), 100) << "the itinerary lists both stops";

    tapAt(kToolbarRight);  // the arrow: navigate from the GPS position
    // Guided: the route on the map and the next manoeuvre's white arrow in place of the grey question mark.
    const auto manoeuvre = [](const platform::Bitmap& s) { return whiteIn(s, 640, 60, 760, 180); };
    const auto guided = [&](const platform::Bitmap& s) {
        return navigationView(s) && routeIn(s, 0, 48, 600, 480) > 800 && manoeuvre(s) > 200;
    };
    auto navigation = waitFor("accept_navigation", guided);
    EXPECT_TRUE(navigationView(*navigation)) << "the navigation follows the car";
    EXPECT_GT(routeIn(*navigation, 0, 48, 600, 480), 800) << "a route to follow from where the car stands";
    EXPECT_GT(manoeuvre(*navigation), 200) << "the next manoeuvre on the dashboard";
}

TEST_F(WendarAddressDrive, TheStreetLineNamesTheStreetTheCarStandsOnAndInNavigationTheStreetItTurnsInto) {
    // The car stands on Landstrasse in Schaan, by its number 37; the route to Städtle in Vaduz turns right into
    // Steckergass ten metres on.
    const platform::BitmapRef onStreet = streetLineOf(u"Landstrasse 37, Schaan");
    const platform::BitmapRef intoStreet = streetLineOf(u"Steckergass");
    const auto shows = [](const platform::BitmapRef& line) {
        return [line](const platform::Bitmap& s) { return streetLineMisfit(s, *line) < kFits; };
    };
    ASSERT_TRUE(startPage(*waitFor("street_start", startPage)));

    // Mapa: the position view names the street and the house that the car stands by, and the town.
    tap(280, 182);
    auto position = waitFor("street_position", shows(onStreet));
    EXPECT_LT(streetLineMisfit(*position, *onStreet), kFits) << "the street the car is on";

    // Home, the address search, and the flag: the route from the car to the street found. In navigation the line
    // names the street of the next manoeuvre, where the car turns, and no longer the one it stands on.
    tap(30, 450);
    waitFor("street_overlay", mapOverlayShown);
    tapAt(kMapOverlayMenu);
    waitFor("street_menu", [](const platform::Bitmap& s) { return greenIn(s, 0, 48, 800, 480) == 0; });
    tapAt(kToolbarMiddle);  // Home
    ASSERT_TRUE(startPage(*waitFor("street_home", startPage)));
    tapAt(kStartAddress);
    ASSERT_TRUE(searchForm(*waitFor("street_form", searchForm)));
    typeInto({kFieldX, searchRowY(1)}, "vaduz", "street_town");
    typeInto({kFieldX, searchRowY(2)}, "stadtle", "street_street");
    if (HasFatalFailure()) return;
    tapAt(kToolbarMiddle);  // Search
    ASSERT_TRUE(resultList(*waitFor("street_results", resultList)));
    tapAt(kToolbarRight);
    const auto guided = [&](const platform::Bitmap& s) {
        return routeIn(s, 0, 48, 600, 480) > 800 && whiteIn(s, 600, 248, 800, 292) > 30 && shows(intoStreet)(s);
    };
    auto navigation = waitFor("street_navigation", guided);
    ASSERT_TRUE(navigationView(*navigation)) << "the navigation";
    EXPECT_LT(streetLineMisfit(*navigation, *intoStreet), kFits) << "the street that the car turns into";
    EXPECT_GT(streetLineMisfit(*navigation, *onStreet), 0.5) << "not the street the car is on";
    RecordProperty("misfit", std::to_string(streetLineMisfit(*position, *onStreet)) + " " +
                                 std::to_string(streetLineMisfit(*navigation, *intoStreet)) + " " +
                                 std::to_string(streetLineMisfit(*navigation, *onStreet)));
}

/// The car stands in Schaan, its receiver without a fix until the test gives it one.
class WendarLateFix : public WendarWindow {
protected:
    std::string userSettings() const override { return kReceiverSettings; }
    void prepareDevice() override {
        ASSERT_FALSE(receiver.port().empty()) << "no pseudo terminal for the receiver";
        connectReceiver(folder.path() / "device", receiver);
    }
    PseudoReceiver receiver;
};

TEST_F(WendarLateFix, NavigationAskedForBeforeTheFirstFixGetsItsRouteWhenTheFixComes) {
    ASSERT_TRUE(startPage(*waitFor("latefix_start", startPage)));
    tapAt(kStartAddress);
    ASSERT_TRUE(searchForm(*waitFor("latefix_form", searchForm)));
    for (const auto& [row, text] : {std::pair{1, "vaduz"}, std::pair{2, "stadtle"}}) {
        tapAt({kFieldX, searchRowY(row)});
        ASSERT_TRUE(keyboardPage(*waitFor("latefix_keyboard", keyboardPage))) << "the keyboard page for " << text;
        typeOnKeyboard(text);
        waitFor("latefix_typed", [](const platform::Bitmap& s) { return darkIn(s, 22, 55, 200, 85) > 50; });
        tapAt(kKeyboardOK);
        ASSERT_TRUE(searchForm(*waitFor("latefix_form_back", searchForm))) << "back on the form";
    }
    tapAt(kToolbarMiddle);  // Search
    ASSERT_TRUE(resultList(*waitFor("latefix_results", resultList)));

    // The flag, with no fix yet: the map in navigation, waiting for the signal, with no route to follow.
    tapAt(kToolbarRight);
    const auto waiting = [](const platform::Bitmap& s) {
        return navigationView(s) && routeIn(s, 0, 48, 600, 480) == 0;
    };
    auto before = waitFor("latefix_waiting", waiting);
    ASSERT_TRUE(waiting(*before)) << "navigation without a route";

    // The first fix: the route is calculated from where the car stands and guided.
    receiver.drive(std::vector<std::vector<std::string>>(600, {nmeaStandingAt(47.165, 9.509)}));
    const auto guided = [](const platform::Bitmap& s) {
        return navigationView(s) && routeIn(s, 0, 48, 600, 480) > 800 && whiteIn(s, 640, 60, 760, 180) > 200;
    };
    auto route = waitFor("latefix_route", guided);
    EXPECT_TRUE(navigationView(*route)) << "still the navigation";
    EXPECT_GT(routeIn(*route, 0, 48, 600, 480), 800) << "the route from the position";
    EXPECT_GT(whiteIn(*route, 640, 60, 760, 180), 200) << "the next manoeuvre on the dashboard";
}

}  // namespace
