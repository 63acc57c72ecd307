// Picking the object under the cursor over a hand-drawn source in the generic graphic database: what is kept,
// dropped, ordered and listed in the choice dialog, and what becomes the selection.
#include <gtest/gtest.h>

#include "features/run_time_classes.h"
#include "gdb_sketch.h"
#include "mapview/commands/distance_measure.h"
#include "mapview/commands/object_pick.h"
#include "mapview/commands/objects_command.h"
#include "mapview/commands/pan_command.h"
#include "mapview/gdb/graphic_object_classes.h"
#include "mapview/view/display_ic.h"
#include "mapview/window/gp_wnd.h"
#include "platform/window/input_state.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using base::CPSmartPtr;
using base::HRESULT;
using base::S_OK;
using base::SPDPoint;
using base::SPDRect;
using mapview::CPGPRect;
using mapview::CPGPWnd;

/// An interface class of a given id below the spatial objects.
class Kind : public data::CPDerivedObjectClass {
public:
    explicit Kind(int id)
        : CPDerivedObjectClass(
              static_cast<const data::CPObjectClass&>(data::CPSpatialObject::CPSpatialObjectClass::instance())),
          id_(id) {}
    int getClassId() const override { return id_; }

private:
    int id_;
};

/// A square object of a kind, with a name and the interface that makes it selectable (or none).
class Thing : public data::CPSpatialObject {
public:
    // The kind is kept by reference and must outlive the object. An answers value of 0 means that
    // no extra interface is offered.
    Thing(const Kind& kind, std::uint16_t code, data::IDObject_t id, int x, int y, int side, std::u16string name,
          std::uint16_t answers)
        : kind_(kind), code_(code), id_(id), x_(x), y_(y), side_(side), name_(std::move(name)), answers_(answers) {}
    const data::CPObjectClass* getClass() override { return &kind_; }
    std::uint16_t getFeatureCode() override { return code_; }
    data::IDObject_t* getId(data::IDObject_t* out) override {
        *out = id_;
        return out;
    }
    // The test for a nonzero answers_ comes first, so that an object without the extra interface
    // cannot match a request for class id 0. Other requests go to answerInterface, which is given
    // the spatial object class as the one to accept.
    HRESULT queryInterface(std::uint16_t classId, void** out) override {
        if (answers_ && classId == answers_) {
            *out = this;
            return S_OK;
        }
        return answerInterface(classId, out, {data::kClassSpatialObject});
    }
    // Cuts the name to fit and always ends it with a zero: with a capacity of 5, "Apteka" becomes
    // "Apte". The capacity must be at least 1, because it is unsigned and 0 - 1 would wrap to a
    // huge value.
    HRESULT getName(char16_t* text, unsigned capacity) override {
        const std::size_t n = std::min<std::size_t>(name_.size(), capacity - 1);
        std::copy_n(name_.begin(), n, text);
        text[n] = 0;
        return S_OK;
    }
    geometry::CPGeometry* getGeometry() override { return nullptr; }
    // The box runs from x, y to x + side, y + side. An object at 1000, 1000 with side 20 covers
    // 1000 to 1020, which is why the tests click at 1010.
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override {
        base::ignoreResult(min->setX(x_), "setup: the checks that follow see what it did");
        base::ignoreResult(min->setY(y_), "setup: the checks that follow see what it did");
        base::ignoreResult(max->setX(x_ + side_), "setup: the checks that follow see what it did");
        base::ignoreResult(max->setY(y_ + side_), "setup: the checks that follow see what it did");
        return S_OK;
    }

private:
    const Kind& kind_;
    std::uint16_t code_;
    data::IDObject_t id_;
    int x_, y_, side_;
    std::u16string name_;
    std::uint16_t answers_;
};

class ThingGraphicClass;

/// Draws nothing; is hit wherever its box meets the rectangle.
class ThingGraphic : public mapview::CPGraphicSpatialObject {
public:
    explicit ThingGraphic(const mapview::CPGraphicObjectClass* descriptor) : descriptor_(descriptor) {}
    const mapview::CPGraphicObjectClass* getClass() const override { return descriptor_; }
    // Only the extent counts, so a large settlement is hit by a click anywhere inside its box,
    // however far from its middle.
    bool hitTest(const SPDRect& rect) override { return getExtent()->intersects(rect); }
    // Appends one priority at index *count and moves the count on, growing the array only when it
    // is too short. From an empty array and a count of 0 it leaves one entry and a count of 1.
    // Each object gets the same value, so priority cannot decide the order in these tests.
    HRESULT getPriorities(mapview::CPGraphicDatabase*, std::uint32_t, base::CPArray<std::int32_t>* out,
                          std::int32_t* count, styling::CPPresentationCache*, std::uint16_t) override {
        if (static_cast<std::uint32_t>(*count) >= out->getSize()) out->setSize(*count + 1);
        (*out)[static_cast<std::uint32_t>((*count)++)] = 1;
        return S_OK;
    }
    HRESULT drawGeometry(mapview::SPDrawContext*) override { return S_OK; }
    HRESULT drawLabels(mapview::SPDrawContext*) override { return S_OK; }
    HRESULT drawSample(mapview::CPGP*, styling::CPDC*, const SPDRect&, std::uint16_t, std::uint32_t) override {
        return S_OK;
    }
    bool isVisible(mapview::CPGraphicDatabase*, std::uint16_t, std::uint32_t, styling::CPPresentationCache*) override {
        return true;
    }
    bool isOverlay(std::uint16_t) override { return false; }

private:
    const mapview::CPGraphicObjectClass* descriptor_;
};

class ThingGraphicClass : public mapview::CPGraphicObjectClass {
public:
    explicit ThingGraphicClass(const Kind& kind)
        : CPGraphicObjectClass(&mapview::CPGraphicSpatialObject::CPGraphicSpatialObjectClass::instance()),
          kind_(kind) {}
    // Derives the graphic class id from the last two digits of the object class id: 3107 gives
    // 3307. Kinds registered together must therefore differ in those digits.
    int getClassId() const override { return 3300 + kind_.getClassId() % 100; }
    HRESULT createInstance(mapview::CPGraphicObject** out) const override {
        *out = new ThingGraphic(this);
        return S_OK;
    }
    // Ties the graphic class to its kind, so that the database can find the graphic for an object
    // of that class.
    const data::CPObjectClass* getObjectClass() const override { return &kind_; }

private:
    const Kind& kind_;
};

const Kind kSettlement(mapview::kPickSettlement), kPOI(mapview::kPickPOI), kDrawingName(mapview::kPickDrawingName),
    kOther(3107);
// These keep references to the kinds above, so they must be defined after them in this file.
const ThingGraphicClass kSettlementGraphic(kSettlement), kPOIGraphic(kPOI), kNameGraphic(kDrawingName),
    kOtherGraphic(kOther);
constexpr std::uint16_t kTownCode = 7101, kPOICode = 7102, kNameCode = 7103, kOtherCode = 7104;

/// A 200 by 200 window over the map square 0..2000 (10 map units to the pixel) on the generic database.
class ObjectPick : public ::testing::Test {
protected:
    // The catalogue of feature codes and the source must be in place before the database is used,
    // and the window needs its document and size before the view is set. TearDown() undoes what
    // reaches beyond the fixture.
    void SetUp() override {
        gdbtest::catalogue({{mapview::kPickSettlement, {kTownCode}},
                            {mapview::kPickPOI, {kPOICode}},
                            {mapview::kPickDrawingName, {kNameCode}},
                            {3107, {kOtherCode}}});
        base::ignoreResult(data::getObjectCache(&objects), "setup: the checks that follow see what it did");
        ASSERT_EQ(objects->addCache(&source), S_OK);
        // The object cache is shared, so its old scale is kept here and put back in TearDown().
        storedUnits = objects->getStoredMetresPerUnit();
        objects->setStoredMetresPerUnit(0.005);
        db = std::make_unique<mapview::CPGenericGraphicDatabase>();
        for (const ThingGraphicClass* c : {&kSettlementGraphic, &kPOIGraphic, &kNameGraphic, &kOtherGraphic})
            base::ignoreResult(db->registerObjectClass(c), "setup: the checks that follow see what it did");
        ASSERT_EQ(window.create(nullptr, CPGPRect(0, 0, 200, 200), false), S_OK);
        base::ignoreResult(window.attachDocument(db.get()), "setup: the checks that follow see what it did");
        base::ignoreResult(window.getView()->resize(mapview::getDisplayIC(), 200, 200),
                           "setup: the checks that follow see what it did");
        const CPGPRect client(0, 0, 200, 200);
        SPDRect map;
        // Top is 2000 and bottom 0, because map y grows upwards while screen y grows downwards.
        map.set(0, 2000, 2000, 0);
        base::ignoreResult(window.getView()->setView(client, map, 0.0, nullptr, &client),
                           "setup: the checks that follow see what it did");
        // Setting a runner returns the one it replaces, which is kept so that TearDown() can
        // restore it. Tests that expect a choice install their own.
        previousRunner = mapview::setObjectChoiceRunner(nullptr);
    }
    // The window goes before the database attached to it. The source is a member of the fixture,
    // so the shared cache must drop its pointer before the fixture dies.
    void TearDown() override {
        mapview::setObjectChoiceRunner(previousRunner);
        window.destroy();
        db.reset();
        base::ignoreResult(objects->removeCache(&source), "setup: the checks that follow see what it did");
        objects->setStoredMetresPerUnit(storedUnits);
        metadata::releaseObjMetadataManager();
        // Registers the standard graphic classes again once the metadata manager has been
        // released, so that later tests do not run with what this fixture set up.
        mapview::registerGraphicObjectClasses();
    }

    /// Adds an object to a region; answers it.
    CPSmartPtr<data::CPObject> add(int region, const Kind& kind, std::uint16_t code, int x, int y, int side,
                                   std::u16string name, std::uint16_t answers = mapview::kInterfaceSelectable) {
        // The running number gives each object of a test its own id, whatever its region. Sharing
        // puts a reference in the source, so a caller may ignore the returned one.
        CPSmartPtr<data::CPObject> thing(
            new Thing(kind, code, gdbtest::idIn(region, next++), x, y, side, std::move(name), answers));
        source.region(region)->share(thing);
        return thing;
    }
    /// A left click at a map point through the pan command.
    void click(const SPDPoint& point) {
        // Each click uses a fresh pan command that is active only for that click. Press and
        // release are both sent, as a click is made of the two.
        platform::Point p;
        base::ignoreResult(window.mapPointToScreen(point, p), "setup: the checks that follow see what it did");
        std::unique_ptr<mapview::CPCmdPan> pan(mapview::createPanCommand());
        pan->activate(&window);
        for (const std::uint32_t m : {platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP}) {
            // The flags describe the buttons held after the event, so the release carries none.
            const platform::WParam flags = m == platform::WM_LBUTTONDOWN ? platform::WParam{platform::MK_LBUTTON} : 0;
            // The input state is updated before the message is delivered, so a handler that asks
            // for the current mouse state sees the same event.
            platform::noteMouseInput(window, m, flags, platform::makeLParam(p.x, p.y));
            window.windowProc(m, flags, platform::makeLParam(p.x, p.y));
        }
        pan->deactivate();
    }
    // The local reference ends on return, so the raw pointer is good for comparison while the
    // source or the test still holds the object.
    data::CPObject* selected() {
        CPSmartPtr<data::CPObject> out;
        base::ignoreResult(db->getSelectedObject(&out), "setup: the checks that follow see what it did");
        return out.get();
    }

    data::CPObjectCache* objects = nullptr;
    double storedUnits = 0;
    gdbtest::Source source;
    std::unique_ptr<mapview::CPGenericGraphicDatabase> db;
    CPGPWnd window;
    mapview::ObjectChoiceRunner previousRunner;
    int next = 0;
};

TEST_F(ObjectPick, APointOfInterestInsideABigTownIsSelectedWithoutADialog) {
    // The town fills the whole window, so the click hits both objects. The town must drop out
    // because of its size beside the other hit, leaving one candidate and nothing to ask.
    add(1, kSettlement, kTownCode, 0, 0, 2000, u"Bursztynów");
    const auto poi = add(1, kPOI, kPOICode, 1000, 1000, 20, u"Apteka");
    int dialogs = 0;
    mapview::setObjectChoiceRunner([&](mapview::CPObjectChoiceDialog&) { ++dialogs; });
    click(SPDPoint(1010, 1010));
    EXPECT_EQ(selected(), poi.get());
    EXPECT_EQ(dialogs, 0);
    ASSERT_NE(db->getSelectedIds(), nullptr);
    ASSERT_EQ(db->getSelectedIds()->getSize(), 1u);
    data::IDObject_t id = 0;
    poi->getId(&id);
    EXPECT_EQ((*db->getSelectedIds())[0], id);
}

TEST_F(ObjectPick, ASettlementAloneIsSelectedWhateverItsSizeAndASmallOneStaysBesideOthers) {
    const auto town = add(1, kSettlement, kTownCode, 0, 0, 2000, u"Bursztynów");
    // Here the town is the only hit, so the size rule must not remove it.
    click(SPDPoint(500, 500));
    EXPECT_EQ(selected(), town.get());

    // The click at 1455 hits three objects: the town of side 2000, this village of side 200 and
    // the shop. Only the town is too large to stay, so two entries remain and the dialog is
    // needed.
    const auto village = add(2, kSettlement, kTownCode, 1400, 1400, 200, u"Wólka");
    add(2, kPOI, kPOICode, 1450, 1450, 20, u"Sklep");
    std::vector<std::u16string> listed;
    mapview::setObjectChoiceRunner([&](mapview::CPObjectChoiceDialog& d) {
        // The entries are copied out because the dialog is not used after the runner returns.
        // Choosing entry 0 stands in for the user.
        listed = d.getEntries();
        d.choose(0);
    });
    click(SPDPoint(1455, 1455));
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"Wólka", u"Sklep"})) << "settlements before points of interest";
    EXPECT_EQ(selected(), village.get());
}

TEST_F(ObjectPick, TheSameObjectFoundTwiceIsOneObject) {
    const auto poi = add(1, kPOI, kPOICode, 1000, 1000, 20, u"Apteka");
    // One object in two regions can be found once through each. The hits must merge before they
    // are counted, or a dialog would offer the same object twice.
    source.region(2)->share(poi);
    int dialogs = 0;
    mapview::setObjectChoiceRunner([&](mapview::CPObjectChoiceDialog&) { ++dialogs; });
    click(SPDPoint(1010, 1010));
    EXPECT_EQ(selected(), poi.get());
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(db->getSelectedIds()->getSize(), 1u);
}

TEST_F(ObjectPick, ObjectsThatCannotBeSelectedAreLeftOutAndAMissClearsTheSelection) {
    const auto poi = add(1, kPOI, kPOICode, 1000, 1000, 20, u"Apteka");
    // With answers 0 this object is hit but cannot be selected. The kind is not what rules it out:
    // another test selects objects of the same kind that offer the interface.
    add(1, kOther, kOtherCode, 300, 300, 20, u"Nic", 0);
    click(SPDPoint(1010, 1010));
    // Without a selection to begin with, the null after the second click would prove nothing.
    ASSERT_EQ(selected(), poi.get());
    click(SPDPoint(310, 310));
    EXPECT_EQ(selected(), nullptr);
}

TEST_F(ObjectPick, ANameThatBeginsAnEntryIsNotListedAgain) {
    struct Case {
        std::vector<std::u16string> names;
        std::vector<std::u16string> listed;
        bool dialogShown;
    };
    // A name is skipped when an entry already listed begins with it, ignoring case. "Main Street"
    // does not begin "Main", so the first case keeps both. In the second, "main" begins "Main
    // Street" and is dropped, which leaves one entry and no dialog to show.
    for (const Case& c : {Case{{u"Main", u"Main Street"}, {u"Main", u"Main Street"}, true},
                          Case{{u"Main Street", u"main"}, {u"Main Street"}, false}}) {
        mapview::CPObjectList objects;
        for (const std::u16string& name : c.names)
            objects.emplace_back(new Thing(kOther, kOtherCode, 1, 0, 0, 1, name, 0));
        mapview::CPObjectChoiceDialog dialog(objects, &window, SPDRect());
        EXPECT_EQ(dialog.initialize(), c.dialogShown);
        EXPECT_EQ(dialog.getEntries(), c.listed);
        if (!c.dialogShown) {
            EXPECT_EQ(dialog.getChosenIndex(), 0) << "the one entry is taken at once";
        }
    }
}

TEST_F(ObjectPick, TheDialogPreviewsTheEntryItMovesToAndACancelClearsTheSelection) {
    const auto a = add(1, kOther, kOtherCode, 1000, 1000, 20, u"Alfa");
    // The boxes overlap, so both clicks hit both objects. They are of one kind and keep the order
    // they were added in, which makes Alfa entry 0 and Beta entry 1.
    const auto b = add(1, kOther, kOtherCode, 1005, 1005, 20, u"Beta");
    data::CPObject* previewed = nullptr;
    bool cancel = false;
    mapview::setObjectChoiceRunner([&](mapview::CPObjectChoiceDialog& d) {
        EXPECT_EQ(d.getSelectedEntry(), 0);
        // Moving to an entry selects its object at once, before anything is chosen. The selection
        // is read here, inside the runner, to catch that state.
        d.selectionChanged(1);
        previewed = selected();
        if (cancel)
            d.cancel();
        else
            d.choose(d.getSelectedEntry());
    });
    click(SPDPoint(1012, 1012));
    EXPECT_EQ(previewed, b.get());
    EXPECT_EQ(selected(), b.get());
    EXPECT_TRUE(window.isEnabled()) << "the pan command leaves the window enabled";

    // The runner captured this flag by reference, so the runner already installed now cancels.
    // Beta was selected before the second click, and the cancel must clear the selection, not
    // bring Beta back.
    cancel = true;
    click(SPDPoint(1008, 1008));
    EXPECT_EQ(selected(), nullptr);
    (void)a;
}

TEST_F(ObjectPick, TheObjectCommandPicksOnARightPressAndLetsTheWindowHaveItToo) {
    const auto poi = add(1, kPOI, kPOICode, 1000, 1000, 20, u"Apteka");
    std::unique_ptr<mapview::CPCmdObjects> objects(mapview::createObjectsCommand());
    objects->activate(&window);
    platform::Point p;
    base::ignoreResult(window.mapPointToScreen(SPDPoint(1010, 1010), p),
                       "setup: the checks that follow see what it did");
    platform::noteMouseInput(window, platform::WM_RBUTTONDOWN, platform::MK_RBUTTON, platform::makeLParam(p.x, p.y));
    // The handler is called directly, so its own answer can be checked: 0 leaves the press for the
    // window to handle as well.
    EXPECT_EQ(objects->onRButtonDown(platform::MK_RBUTTON, SPDPoint(1010, 1010), mapview::CPGPPoint(p)), 0);
    EXPECT_EQ(selected(), poi.get());
    objects->deactivate();
}

TEST_F(ObjectPick, PlacingAMeasuredPointOrFinishingClearsTheSelection) {
    const auto poi = add(1, kPOI, kPOICode, 1000, 1000, 20, u"Apteka");
    for (const std::uint32_t button : {platform::WM_LBUTTONDOWN, platform::WM_RBUTTONDOWN}) {
        click(SPDPoint(1010, 1010));
        ASSERT_EQ(selected(), poi.get());
        mapview::CPCmdDistanceMeasure measure;
        measure.activate(&window);
        const platform::WParam flags = button == platform::WM_LBUTTONDOWN ? platform::WParam{platform::MK_LBUTTON}
                                                                          : platform::WParam{platform::MK_RBUTTON};
        // Pixel 100, 100 is map point 1000, 1000, at the corner of the selected object. The
        // selection must go even though the press lands on it.
        platform::noteMouseInput(window, button, flags, platform::makeLParam(100, 100));
        // Here the result is 1, so the measuring command keeps the press to itself, unlike the
        // object command.
        EXPECT_EQ(window.windowProc(button, flags, platform::makeLParam(100, 100)), 1);
        EXPECT_EQ(selected(), nullptr) << button;
        measure.deactivate();
        // No release message is sent, so the recorded button would otherwise still be down in the
        // next round.
        platform::setMouseButtons(0);
    }
}

TEST_F(ObjectPick, ThePickSquareIsFourteenPixelsWideAtEveryScale) {
    for (const double zoom : {0.1, 0.37, 2.0}) {
        base::ignoreResult(window.setZoom(zoom, true), "setup: the checks that follow see what it did");
        SPDRect r;
        mapview::computePickRect(&window, mapview::kDefaultPickTolerance, SPDPoint(500, 500), &r);
        // The square is fixed in pixels and so shrinks on the map as the zoom grows: 14 pixels are
        // 140 map units at zoom 0.1 and 7 at zoom 2.0.
        EXPECT_NEAR((r.right - r.left) * zoom, 14.0, 1e-9) << zoom;
        EXPECT_NEAR((r.top - r.bottom) * zoom, 14.0, 1e-9);
        EXPECT_NEAR((r.left + r.right) / 2, 500.0, 1e-9);
    }
}

TEST_F(ObjectPick, CandidatesAreGroupedByKindKeepingTheirOrderInsideAGroup) {
    const Kind road(mapview::kPickRoad), route(features::kClassRouteCalculator), multi(mapview::kPickMultiPOI);
    // Ids are given by position from 1, so the expected list can be read against this one: route
    // 6, road 5, settlement 4, point of interest 3, multi 7, the two others 1 and 8, and the
    // drawing name 2 last.
    const std::vector<const Kind*> kinds = {&kOther, &kDrawingName, &kPOI,  &kSettlement,
                                            &road,   &route,        &multi, &kOther};
    std::vector<std::unique_ptr<ThingGraphic>> graphics;
    std::vector<mapview::CPGraphicObject*> list;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // Each graphic gets the same graphic class, so the grouping can only come from the class
        // of the attached object.
        graphics.push_back(std::make_unique<ThingGraphic>(&kOtherGraphic));
        base::ignoreResult(
            graphics.back()->attach(CPSmartPtr<data::CPObject>(new Thing(
                                        *kinds[i], kOtherCode, static_cast<data::IDObject_t>(i + 1), 0, 0, 1, u"", 0)),
                                    nullptr),
            "setup: the checks that follow see what it did");
        // The list only borrows the graphics. Growth of the owning vector moves the unique
        // pointers but not the graphics, so these raw pointers stay valid.
        list.push_back(graphics.back().get());
    }
    mapview::orderPickCandidates(list);
    std::vector<std::uint32_t> ids;
    for (mapview::CPGraphicObject* g : list) ids.push_back(g->getObjectId());
    // That 1 still comes before 8 shows that the sort keeps the order of equal kinds.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{6, 5, 4, 3, 7, 1, 8, 2}));
}

}  // namespace
