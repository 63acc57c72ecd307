/*
 * Lists the user's own points by category and adds, edits, removes, imports and exports them. New
 * and edited points all pass through storeUserPoint, and changes to the cache are bracketed by
 * CPUserDataChange. Editing goes through the edition page, which returns control once its modal
 * loop has ended. collectUserPoints gathers points into objects_ as a passing store for the list
 * or an export, while the rows themselves keep only object ids. The list is not told of changes,
 * so code that alters points has to call refreshList afterwards.
 */
#include "device/app/pages/user_points_page.h"

#include <cmath>
#include <memory>

#include "base/file_path.h"
#include "base/io/disk_file.h"
#include "base/text/code_page.h"
#include "config/settings_loader.h"
#include "config/translation.h"
#include "data/object_cache.h"
#include "data/rw_cache.h"
#include "device/app/app_pages.h"
#include "device/app/menu_search_page.h"
#include "device/app/pages/file_dialog_page.h"
#include "device/app/pages/map_page.h"
#include "device/app/pages/user_points_edition_page.h"
#include "device/app/qv_app.h"
#include "device/app/user_point_file.h"
#include "device/search/search_categories.h"
#include "device/search/search_page.h"
#include "device/services/app_message_hooks.h"
#include "device/services/gps_manager.h"
#include "device/ui/page_view.h"
#include "features/anty_geocoder.h"
#include "features/feature_flavour.h"
#include "features/poi.h"
#include "features/road.h"
#include "features/road_search.h"
#include "geometry/point_geometry.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"
#include "platform/os/clock.h"
#include "platform/window/messages.h"

namespace device {

using base::CPString;
using base::HRESULT;

namespace {

constexpr std::uint16_t kUserPointClass = 370;
// Counted without the terminating zero; the readers below allocate one character more.
constexpr unsigned kRowTextLimit = 4096;
constexpr unsigned kFieldLimit = 1024;
constexpr unsigned kExportTextLimit = 4092;
constexpr char16_t kUserPointFolder[] = u"UserPOI\\";
constexpr char16_t kAddPoiFile[] = u"addpoi.txt";
constexpr std::size_t kAddPoiLineLimit = 128;
constexpr std::int32_t kMenuSearchPOIArgument = 2;
constexpr std::uint32_t kQuestionExclamation = platform::MB_YESNO | platform::MB_ICONWARNING;

CQVView* view() { return CQVView::s_pView; }

// Null when the cache cannot be had; the callers test for it.
data::CPObjectCache* objectCache() {
    data::CPObjectCache* cache = nullptr;
    return base::succeeded(data::getObjectCache(&cache)) ? cache : nullptr;
}

// Gives null both for a null object and for one that is not a point of interest, so callers need a
// single test. They hold their ObjectPtr for as long as they use the raw pointer.
features::CPPOI* poiOf(const ObjectPtr& object) {
    void* face = nullptr;
    if (!object || base::failed(object->queryInterface(features::kClassPOI, &face))) return nullptr;
    return static_cast<features::CPPOI*>(face);
}

// The member pointer lets name and comment share one piece of buffer handling. The extra character
// stays zero and ends the text even when the getter fills all 1024 places; a failed read gives an
// empty text.
CPString fieldOf(HRESULT (features::CPPOI::*read)(char16_t*, unsigned), features::CPPOI& poi) {
    std::u16string text(kFieldLimit + 1, u'\0');
    if (base::failed((poi.*read)(text.data(), kFieldLimit))) return {};
    return CPString(text.c_str());
}

CPString displayText(data::CPObject& object, unsigned limit) {
    std::u16string text(limit + 1, u'\0');
    if (base::failed(object.getDisplayName(text.data(), limit))) return {};
    return CPString(text.c_str());
}

/// The user-data cache's batch and the object cache's update notice around a change of the user data.
class CPUserDataChange {
public:
    // Works by scope: the destructor ends what was begun here, also on the early returns of a
    // function that holds one. A cache that is not available is remembered as null and skipped at
    // both ends.
    CPUserDataChange() {
        if (base::succeeded(data::getRWCache(&rw_)) && rw_) rw_->beginBatch();
        if ((cache_ = objectCache()))
            base::ignoreResult(cache_->notifyBeginUpdate(), "a notice to subscribers, whose handling is their own");
        if (CQVApp* app = CQVApp::getApp()) app->BeginWaitCursor();
    }
    ~CPUserDataChange() {
        // The update notice ends before the batch does, the reverse of the order in which they
        // began.
        if (cache_)
            base::ignoreResult(cache_->notifyEndUpdate(), "a notice to subscribers, whose handling is their own");
        if (rw_) rw_->endBatch();
        if (CQVApp* app = CQVApp::getApp()) app->EndWaitCursor();
    }
    // A copy would end the same batch and send the closing notice a second time.
    CPUserDataChange(const CPUserDataChange&) = delete;
    CPUserDataChange& operator=(const CPUserDataChange&) = delete;

private:
    data::CPRWCache* rw_ = nullptr;
    data::CPObjectCache* cache_ = nullptr;
};

/// Binds a point to the road nearest to it and to the place it lies in, as the program's roads are bound.
void bindToPlace(features::CPPOI& poi, int x, int y) {
    // The flavour decides what a point refers to: a whole road object or a single road element.
    // When no road is found the setter is not called.
    if (features::featureFlavour().bindsWholeRoads) {
        base::CPSmartPtr<features::CPRoad> road;
        if (base::succeeded(poi.getNearestRoadElement(&road)) && road)
            base::ignoreResult(poi.setRoadElement(*road), "a user point stores the road reference, and answers S_OK");
    } else {
        features::CPFCRoadEl element;
        if (base::succeeded(poi.getNearestRoadElement(&element)))
            base::ignoreResult(poi.setRoadElement(element), "a user point stores the road reference, and answers S_OK");
    }
    // The settlement is looked up by the coordinates passed in, not by the point's geometry, so
    // both must describe the same place.
    base::CPSmartPtr<data::CPObject> area;
    data::IDObject_t id = data::kNullObjectId;
    if (base::succeeded(features::findAreaAtPoint(x, y, &area, nullptr, nullptr)) && area)
        base::ignoreResult(poi.setSettlementId(*area->getId(&id)), "a setter of a plain value, which cannot fail");
}

/// "[date time]" with the GPS position in front while there is a fix.
CPString timeStamp() {
    const platform::SystemTime now = platform::localTime();
    const CPGPSInfo& gps = CPGPSManager::getInstance().getInfo();
    CPString text;
    if (gps.isFixValid()) {
        // Two decimals round the position: a latitude of 52.2297 is written as 52.23N.
        text.format(u"[%.2fN, %.2fE], [%4d-%2d-%2d %2d:%2d:%2d]", gps.getLatitude(), gps.getLongitude(), now.year,
                    now.month, now.day, now.hour, now.minute, now.second);
    } else {
        text.format(u"[%4d-%02d-%02d %02d:%02d:%02d]", now.year, now.month, now.day, now.hour, now.minute, now.second);
    }
    return text;
}

/// The address of a point appended to a description: the administrative units, the road and the number.
void appendAddress(CPString& description, const base::SPDPoint& point) {
    std::unique_ptr<features::IPAntyGeocoder> geocoder(features::newAntyGeocoder());
    if (!geocoder) return;
    // The finder works on whole map units, so fractions of the point are dropped.
    geocoder->geocode(static_cast<int>(point.x), static_cast<int>(point.y), 1, 0, 0);
    // Empty parts are skipped together with their separator. A country, no second unit and a town
    // give ", Country, Town" with no doubled comma.
    const auto append = [&](const char16_t* separator, const CPString& text) {
        if (text.isEmpty()) return;
        description += separator;
        description += text;
    };
    append(u", ", geocoder->getAdminName1());
    append(u", ", geocoder->getAdminName2());
    // The settlement's name stands in when there is no third administrative unit.
    append(u", ", geocoder->getAdminName3().isEmpty() ? geocoder->getSettlementName() : geocoder->getAdminName3());
    append(u", ", geocoder->getFoundStreet());
    // The house number follows the street after a space instead of a comma: ", Long Street"
    // becomes ", Long Street 12".
    if (description.getLength() > 3) append(u" ", geocoder->getFoundHouseNumber());
}

}  // namespace

CPUserPointsPg::CPUserPointsPg() {
    setSkinPageName(u"UserPoints");
    kernel::CPSettingsLoader loader(base::kHKeyLocalMachine, kProductName);
    std::uint32_t code = 0;
    // A missing, zero or too large setting leaves the member's initial value. Without the upper
    // bound 65536 would be cast to 0, the value that means all categories elsewhere in this class.
    if (base::succeeded(loader.readDWord(code, u"UserFC")) && code > 0 && code <= 0xFFFF)
        userFeatureCode_ = static_cast<std::uint16_t>(code);
}

// The controls are taken off here, while they still exist: members are destroyed only after the
// destructor's body has run.
CPUserPointsPg::~CPUserPointsPg() { removeOwnControls(); }

void CPUserPointsPg::createControls() {
    addMemberControls({{&title_, u"stTitle"},
                       {&category_, u"Category"},
                       {&add_, u"Add"},
                       {&remove_, u"Remove"},
                       {&up_, u"Up"},
                       {&down_, u"Down"},
                       {&list_, u"List"},
                       {&hint_, u"Hint"}});
    CPEventHandlers& events = eventHandlers();
    events.connect(&add_, kEventStylusUp, [this](const SPControlEvent&) { onAdd(); });
    events.connect(&remove_, kEventStylusUp, [this](const SPControlEvent&) { onRemove(); });
    events.connect(&up_, kEventStylusUp, [this](const SPControlEvent&) {
        // The test keeps the top row from going below 0.
        if (list_.getTop() >= 1) list_.setTop(list_.getTop() - 1);
        list_.invalidate();
    });
    events.connect(&down_, kEventStylusUp, [this](const SPControlEvent&) { list_.scrollLineDown(); });
    events.connect(&list_, kEventStylusUp, [this](const SPControlEvent&) { onListTap(); });
    events.connect(&list_, kEventLongPress, [this](const SPControlEvent&) { onListLongPress(); });
    events.connect(&list_, kEventDoubleTap, [this](const SPControlEvent&) { onListDoubleTap(); });
    // Read once, when the controls are made; a later change of the file has no effect on this page
    // until they are made again.
    readAddPoiFile();
}

// Takes the coordinate system for exports from the first line of a file in the application's
// folder. If the file is missing, cannot be read or starts otherwise, exportSystem_ keeps its
// value. Imports are not affected, as each record names its own system.
void CPUserPointsPg::readAddPoiFile() {
    base::CPFilePath path(u"", kAddPoiFile);
    path.resolveInAppDir();
    base::CPDiskFile file;
    if (base::failed(file.open(path.getPath().getTextPtr(), base::kFileRead))) return;
    char line[kAddPoiLineLimit + 1] = {};
    std::uint32_t length = 0;
    if (base::failed(file.readLineBytes(line, sizeof line, &length))) return;
    const std::string_view text(line, length);
    // A line shorter than four characters is no problem: the first substr returns what there is
    // and the comparison fails, so the second one runs only when at least four characters exist.
    if (text.substr(0, 4) == "[CS]") exportSystem_ = CPUserPointFile::parseCoordSystem(text.substr(4));
}

int CPUserPointsPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    // The categories are filled in once, so the user's choice survives later activations. The
    // refresh is not forced and leaves the rows alone when category and number of points are the
    // same.
    if (category_.getCount() == 0) fillCategoryChoice();
    refreshList(chosenCategory(), false);
    return result;
}

void CPUserPointsPg::fillCategoryChoice() {
    category_.clear();
    // Row 0 carries the value 0, which collectUserPoints takes as no filter. The user categories
    // therefore start at row 1.
    category_.addText(kernel::translate(u"APP_ALL"));
    category_.addValue(0);
    for (const SPUserCategory& user : getUserCategories()) {
        category_.addText(user.name);
        category_.addValue(user.featureCode);
    }
    category_.selectItem(0);
}

// Gives a row of the category choice, not a feature code; categoryCodeAt turns one into the other.
int CPUserPointsPg::chosenCategory() { return category_.getSelectedIndex(); }

std::uint16_t CPUserPointsPg::categoryCodeAt(int index) {
    // No choice reads as 0 and so as all categories.
    if (index < 0) return 0;
    return static_cast<std::uint16_t>(category_.getValue(index));
}

// Fills objects_ with the points of one category, or of all for code 0, and returns their number.
// The store is emptied before anything can fail, so after -1 it holds nothing from an earlier
// call.
int CPUserPointsPg::collectUserPoints(std::uint16_t featureCode) {
    objects_.clear();
    data::CPRWCache* cache = nullptr;
    if (busy_ || base::failed(data::getRWCache(&cache)) || !cache) return -1;
    data::CPCollectionArray regions;
    base::SPDRect everywhere;
    // The query wants a rectangle, so one reaching 1e9 units in each direction serves as no limit.
    everywhere.set(-1e9, 1e9, 1e9, -1e9);
    if (base::failed(cache->getObjectsInRect(everywhere, regions))) return -1;
    for (std::uint32_t i = 0; i < regions.getSize(); ++i) {
        if (!regions[i]) continue;
        int position = regions[i]->getFirstPosition();
        ObjectPtr object;
        // A position of 0 marks the end of a collection. A failed step ends only that collection,
        // and the loop goes on with the next.
        while (position != 0 && base::succeeded(regions[i]->getNext(&position, &object)))
            if (object && (featureCode == 0 || object->getFeatureCode() == featureCode)) objects_.push_back(object);
    }
    return static_cast<int>(objects_.size());
}

// Returns -1 while a deletion is being asked about, 0 when the rows were left as they are and 1
// when they were rebuilt.
int CPUserPointsPg::refreshList(int categoryIndex, bool force) {
    if (busy_) return -1;
    const std::uint16_t code = categoryCodeAt(categoryIndex);
    const int count = collectUserPoints(code);
    // An unchanged category with an equal count passes for an unchanged list: 12 points found
    // against 12 rows returns 0. A renamed point is not noticed this way, so callers force the
    // rebuild or set the row's text themselves. A failed collection gives -1, which matches no row
    // count, and the list is rebuilt as empty.
    if (count == list_.getCount() && categoryIndex == lastCategory_ && !force) {
        objects_.clear();
        return 0;
    }
    list_.removeAllItems();
    for (const ObjectPtr& object : objects_) {
        const CPString text = displayText(*object, kRowTextLimit);
        if (text.isEmpty()) continue;
        data::IDObject_t id = data::kNullObjectId;
        object->getId(&id);
        // The row gets the object's id, so objects_ can be emptied once the rows are built.
        list_.addItem(new CPListItemObject(text, id, CPString(), CPString()));
    }
    // An empty list gives its place to the hint.
    hint_.setText(u"APP_ADD_YOUR_PLACE");
    hint_.setVisible(list_.getCount() == 0);
    list_.setVisible(list_.getCount() > 0);
    objects_.clear();
    list_.invalidate();
    hint_.invalidate();
    if (categoryIndex == lastCategory_) {
        // Within the same category the selected row number is kept but held inside the list: row 4
        // of a list that shrank to 4 rows becomes row 3, and an empty list gives -1. In another
        // category the old number would point to an unrelated place, so the selection is dropped.
        if (selected_ >= list_.getCount()) selected_ = list_.getCount() - 1;
    } else {
        lastCategory_ = categoryIndex;
        selected_ = -1;
    }
    list_.setSelected(selected_);
    return 1;
}

ObjectPtr CPUserPointsPg::rowObject(int row) const {
    // A negative row, a missing item and an item of another kind all end as a null object.
    const auto* item = dynamic_cast<const CPListItemObject*>(row >= 0 ? list_.getItemAt(row) : nullptr);
    return item ? item->getObject() : nullptr;
}

// Goes by selected_, which the tap handlers copy from the list, and not by the list's current
// selection.
ObjectPtr CPUserPointsPg::getSelectedPoint() const { return rowObject(selected_); }

// ---- the controls

void CPUserPointsPg::onAdd() {
    if (CQVView* v = view()) v->showPage(kMenuSearchPOIPageId, kMenuSearchPOIArgument, nullptr, 0);
}

void CPUserPointsPg::onRemove() {
    // While busy_ is set, refreshList and collectUserPoints return -1, so the rows cannot be
    // rebuilt under the open question and selected_ keeps naming the same point. It has to be
    // cleared on both ways out, and before the refresh at the end, which would otherwise do
    // nothing.
    busy_ = true;
    const ObjectPtr object = getSelectedPoint();
    if (!object) {
        busy_ = false;
        askUser(u"APP_CHOOSE_OBJECT_TO_DELETE", platform::MB_ICONWARNING);
        return;
    }
    CPString question;
    // A non-null object proves that the selected row exists, so its item can be used without a
    // test.
    question.format(kernel::translate(u"APP_IF_DELETE_%S"), list_.getItemAt(selected_)->getText().getTextPtr());
    const int answer = askUser(question.getTextPtr(), kQuestionExclamation);
    busy_ = false;
    if (answer != platform::IDYES) return;
    if (data::CPObjectCache* cache = objectCache()) {
        // The change ends with this block, so the batch is closed and the notice sent before the
        // list is read again.
        CPUserDataChange change;
        if (base::failed(cache->removeObject(object))) askUser(u"APP_OPERATION_FAILED");
    }
    refreshList(chosenCategory(), true);
    // The refresh would leave the selection on the point that moved into the deleted row, and a
    // second press would then offer that one.
    selected_ = -1;
    list_.setSelected(-1);
}

void CPUserPointsPg::onListTap() {
    lastTapTick_ = platform::tickCount();
    selected_ = list_.getSelected();
}

// Edits the pressed point in place. The name and code are passed empty, which makes editUserPoint
// read them from the object; the position is read here and stored again unchanged.
void CPUserPointsPg::onListLongPress() {
    selected_ = list_.getSelected();
    const ObjectPtr object = getSelectedPoint();
    features::CPPOI* poi = poiOf(object);
    geometry::CPPOINT at{};
    if (!poi || base::failed(poi->getPosition(&at))) return;
    CPString name, description;
    std::uint16_t code = 0;
    if (!editUserPoint(object, name, description, code)) return;
    if (base::failed(
            storeUserPoint(object, name, description, static_cast<float>(at.x), static_cast<float>(at.y), code, true)))
        return;
    // The row is remembered first because a rebuild may change selected_.
    const int row = selected_;
    // A result of 0 means the rows were not rebuilt, as after a mere change of name, so the new
    // text is put into the row directly. If the point left the shown category the count differs,
    // the list is rebuilt and this step is skipped.
    if (refreshList(chosenCategory(), false) == 0 && rowObject(row) == object) {
        list_.getItemAt(row)->setText(displayText(*object, kRowTextLimit).getTextPtr());
        list_.invalidate();
    }
}

void CPUserPointsPg::onListDoubleTap() {
    selected_ = list_.getSelected();
    const ObjectPtr object = getSelectedPoint();
    CQVView* v = view();
    // A double tap leads to the map only in the managing and choosing states. In the managing
    // state the page also passes itself along to the map page.
    if (!object || !v || (getState() != kStateManage && getState() != kStateChoose)) return;
    v->showPage(kMapPageId, 0, getState() == kStateManage ? this : nullptr, 0);
    if (CPMapPg* map = CPMapPg::fromView()) map->showObject(object, true);
}

int CPUserPointsPg::onCommand(std::int32_t command) {
    CQVView* v = view();
    switch (command) {
    case kCmdBack:
        // Leaving by Back drops the selection, so getSelectedPoint gives null afterwards; leaving
        // by the choose command keeps it for whoever asks. Both then share the step back.
        selected_ = -1;
        list_.setSelected(-1);
        [[fallthrough]];
    case kCmdChoose:
        if (v) v->back(0);
        return 1;
    case kCmdManage:
        if (v) v->showPage(kMenuManageUserPointsPageId, 0, nullptr, 0);
        return 1;
    default:
        // What is not a command of this page is offered to the list as scrolling.
        return list_.scrollByPage(command) ? 1 : 0;
    }
}

int CPUserPointsPg::getStateText(char* buffer, int size) { return writeStateText(buffer, size, "CPUserPointsPg"); }

// ---- storing points

HRESULT CPUserPointsPg::storeUserPoint(ObjectPtr object, const CPString& name, const CPString& description, float x,
                                       float y, std::uint16_t featureCode, bool edit) {
    data::CPObjectCache* cache = objectCache();
    CPUserDataChange change;
    // Editing without an object counts as creating. An object passed without the edit flag is let
    // go and a new one made.
    const bool created = !edit || !object;
    if (created) {
        object = nullptr;
        if (!cache || base::failed(cache->createObject(kUserPointClass, &object, featureCode, nullptr)) || !object) {
            askUser(u"APP_OPERATION_FAILED");
            return base::E_FAIL;
        }
    }
    features::CPPOI* poi = poiOf(object);
    if (!poi) {
        askUser(u"APP_OPERATION_FAILED");
        return base::E_FAIL;
    }
    // The cast cuts towards zero: 123.9 becomes 123 and -123.9 becomes -123.
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    base::ignoreResult(poi->setFeatureCode(featureCode), "a user point takes any feature code, and answers S_OK");
    base::ignoreResult(poi->setName(name.getTextPtr()), "a setter of a plain value, which cannot fail");
    base::ignoreResult(poi->setComment(description.getTextPtr()), "a setter of a plain value, which cannot fail");
    base::ignoreResult(poi->setGeometry(new geometry::CPPointGeometry(px, py)),
                       "a user point takes any point given, and answers S_OK");
    // Must come after setGeometry, as the search for the nearest road is given no coordinates and
    // goes by the point itself.
    bindToPlace(*poi, px, py);
    // A new point joins the cache only once it is filled in and bound. The cache pointer was
    // tested when the point was created, so it is not null here.
    if (created && base::failed(cache->addObject(object))) {
        askUser(u"APP_OPERATION_FAILED");
        return base::E_FAIL;
    }
    refreshSubcategoryAvailability(featureCode);
    return base::S_OK;
}

bool CPUserPointsPg::addPoint(ObjectPtr object, const base::SPDPoint& point, const CPString* name,
                              const CPString* description, const std::uint16_t* featureCode, bool edit) {
    CPString text = timeStamp();
    // A zero in either coordinate is taken as no usable position, and the description then stays a
    // bare time stamp.
    if (point.x != 0.0 && point.y != 0.0) appendAddress(text, point);
    std::uint16_t code = featureCode ? *featureCode : kDefaultUserPointCode;
    // Only the home and work codes have a default name. For other codes the name starts empty, and
    // the edition page insists on one before it accepts.
    CPString pointName = name ? *name : defaultName(code);
    // A given description replaces the time stamp and address altogether.
    if (description) text = *description;
    const std::uint16_t chosenBefore = code;
    if (edit && !editUserPoint(object, pointName, text, code)) return false;
    // The edition page asks before a home or work point replaces the one defined only when the user chose that
    // category there; a point that comes with the code is asked about here.
    if (code == chosenBefore && confirmReplaceDefined(code)) return false;
    // The object is not passed on, so a new point is made in any case; it serves only to prefill
    // the edition page.
    if (base::failed(storeUserPoint(nullptr, pointName, text, static_cast<float>(point.x), static_cast<float>(point.y),
                                    code, false)))
        return false;
    refreshList(chosenCategory(), false);
    return true;
}

bool CPUserPointsPg::addGPSPosition(std::uint16_t featureCode, bool edit) {
    const CPGPSInfo& gps = CPGPSManager::getInstance().getInfo();
    data::CPObjectCache* cache = objectCache();
    if (!gps.isFixValid()) {
        askUser(u"APP_NO_GPS_SIGNAL", platform::MB_ICONWARNING);
        return false;
    }
    float x = 0, y = 0;
    gps.getMapPosition(x, y);
    // The receiver's own position is the fallback. With a converter both values are overwritten
    // from the map position, with y passed first as the northing.
    double latitude = gps.getLatitude(), longitude = gps.getLongitude();
    if (base::CPCoordConverter* converter = cache ? cache->getCoordConverter() : nullptr)
        converter->gridToGeo(cache->unitsToMeters(y), cache->unitsToMeters(x), latitude, longitude);
    const platform::SystemTime now = platform::localTime();
    CPString name, description;
    // The 7th day of month 3 at 9:05 gives GPS0307_0905. Two points stored within the same minute
    // get the same name.
    name.format(u"GPS%02d%02d_%02d%02d", now.month, now.day, now.hour, now.minute);
    description.format(u"%02d.%02d.%02d, x=%f, y=%f", now.day, now.month, now.year, longitude, latitude);
    // The texts made above replace the defaults of addPoint, including its time stamp and address.
    return addPoint(nullptr, {x, y}, &name, &description, &featureCode, edit);
}

bool CPUserPointsPg::editUserPoint(ObjectPtr object, CPString& name, CPString& description,
                                   std::uint16_t& featureCode) {
    // When the name or the code is missing, all three values come from the object, and a
    // description that was passed in is replaced as well. These overwrite the caller's variables
    // even if the user then backs out.
    if ((name.isEmpty() || featureCode == 0) && object) {
        if (features::CPPOI* poi = poiOf(object)) {
            name = fieldOf(&features::CPPOI::getName, *poi);
            description = fieldOf(&features::CPPOI::getComment, *poi);
            featureCode = object->getFeatureCode();
        }
    }
    CQVView* v = view();
    auto* edition = dynamic_cast<CPUserPointsEditionPg*>(v ? v->getPage(kUserPointsEditionPageId) : nullptr);
    if (!edition) return false;
    // The request has to be in place before the page is shown, because its activation copies the
    // values into the fields. The page runs its own modal loop, so the answer is final when
    // showPage returns.
    edition->request(name, description, featureCode);
    v->showPage(kUserPointsEditionPageId, 1, nullptr, 0);
    const bool accepted = edition->isAccepted();
    if (accepted) {
        // The results are read while the edition page is still the current one; the step back
        // follows for both outcomes.
        name = edition->getName();
        description = edition->getDescription();
        featureCode = edition->getChosenCode();
    }
    v->back(0);
    return accepted;
}

// True tells the caller to stop, false to go on. Without a defined point, and for any code other
// than home and work, the answer is false without a question. If the user declines, or the removal
// fails, it is true.
bool CPUserPointsPg::confirmReplaceDefined(std::uint16_t featureCode) {
    ObjectPtr defined;
    if (featureCode == kHomePointCode) defined = getHomePoint();
    if (featureCode == kWorkPointCode) defined = getWorkPoint();
    if (!defined) return false;
    if (askUser(u"APP_IF_REPLACE_DEFINED_PLACE", kQuestionExclamation) != platform::IDYES) return true;
    if (data::CPObjectCache* cache = objectCache()) {
        // This scope ends the change before the availability of the category is worked out anew.
        CPUserDataChange change;
        // The defined point that stays must not get a twin of the same category.
        if (base::failed(cache->removeObject(defined))) {
            askUser(u"APP_OPERATION_FAILED");
            return true;
        }
    }
    refreshSubcategoryAvailability(featureCode);
    return false;
}

ObjectPtr CPUserPointsPg::getHomePoint() {
    CPNavigationController* controller = CPNavigationController::peekInstance();
    // No controller reads as no home point, so no replacement is asked about.
    return controller ? controller->findUserPoint(kHomePointCode) : nullptr;
}

ObjectPtr CPUserPointsPg::getWorkPoint() {
    CPNavigationController* controller = CPNavigationController::peekInstance();
    return controller ? controller->findUserPoint(kWorkPointCode) : nullptr;
}

CPString CPUserPointsPg::defaultName(std::uint16_t featureCode) {
    // Other categories have no name of their own to give and return an empty text, which callers
    // treat as not yet named.
    if (featureCode != kHomePointCode && featureCode != kWorkPointCode) return {};
    const metadata::CPObjMetadataManager* metadata = metadata::getObjMetadataManager();
    metadata::CPFeatureCodeMetadata* entry = nullptr;
    if (!metadata || base::failed(metadata->getFeatureCodeMetadata(featureCode, &entry)) || !entry || !entry->getName())
        return {};
    return kernel::translate(entry->getName());
}

CPString CPUserPointsPg::categoryName(std::uint16_t featureCode) {
    for (const SPUserCategory& user : getUserCategories())
        if (user.featureCode == featureCode) return user.name;
    // The empty result doubles as a test: importRecords uses it to reject codes outside the user
    // categories.
    return {};
}

// ---- files

bool CPUserPointsPg::toMapPoint(const SPUserPointRecord& record, base::SPDPoint& point) const {
    data::CPObjectCache* cache = objectCache();
    double x = 0, y = 0;
    if (!cache || !CPUserPointFile::readValues(record, x, y)) return false;
    double easting = x, northing = y;
    if (record.coordSystem != CPUserPointFile::kS92) {
        base::CPCoordConverter* converter = cache->getCoordConverter();
        if (!converter) return false;
        // Records in any other system hold longitude in x and latitude in y, while the converter
        // takes latitude first and gives northing first.
        converter->geoToGrid(y, x, northing, easting);
        // Converted positions are cut to whole metres before they become map units: 637812.7
        // counts as 637812.
        easting = std::trunc(easting);
        northing = std::trunc(northing);
    }
    point = base::SPDPoint(std::trunc(cache->metersToUnits(easting)), std::trunc(cache->metersToUnits(northing)));
    return true;
}

// Stores the usable records and returns how many were stored; valid carries the reader's verdict
// on the format separately, so a count of 0 can still belong to a valid file.
int CPUserPointsPg::importRecords(const std::string& bytes, bool& valid) {
    std::vector<SPUserPointRecord> records;
    valid = CPUserPointFile::read(bytes, records);
    int stored = 0;
    for (const SPUserPointRecord& record : records) {
        // Tested before the cast, as 65906 would otherwise turn into 370 and pass for another
        // code.
        if (record.featureCode <= 0 || record.featureCode > 0xFFFF) continue;
        const auto code = static_cast<std::uint16_t>(record.featureCode);
        const CPString category = categoryName(code);
        base::SPDPoint point;
        // Records of an unknown category or without a usable position are passed over without a
        // message and are missing from the count.
        if (category.isEmpty() || !toMapPoint(record, point)) continue;
        CPString name(base::fromAnsi(record.name).c_str());
        // A record without a name takes that of its category, so that its row in the list has a
        // text.
        if (name.isEmpty()) name = category;
        const CPString description(base::fromAnsi(record.description).c_str());
        if (base::succeeded(storeUserPoint(nullptr, name, description, static_cast<float>(point.x),
                                           static_cast<float>(point.y), code, false)))
            ++stored;
    }
    return stored;
}

void CPUserPointsPg::importFile() {
    CQVView* v = view();
    auto* dialog = dynamic_cast<CPFileDialogPg*>(v ? v->getPage(kFileDialogPageId) : nullptr);
    if (!dialog) return;
    base::CPFilePath folder(kUserPointFolder, u"");
    folder.resolveInAppDir();
    dialog->setFolder(folder.getDir());
    dialog->setFileName(u"*.ups");
    dialog->browse = 0;
    v->showPage(kFileDialogPageId, CPFileDialogPg::kImportCategory, nullptr, 0);
    // An empty path means that no file was chosen; only the refresh at the end then remains.
    const CPString path = dialog->getResultPath();
    std::string bytes;
    base::CPDiskFile file;
    if (!path.isEmpty() && base::succeeded(file.open(path.getTextPtr(), base::kFileRead | base::kFileShareRead))) {
        // A length that cannot be read stays 0: the file reads as empty, as one whose read fails below.
        std::uint32_t length = 0;
        (void)file.getLength(length);
        bytes.resize(length);
        std::uint32_t read = 0;
        // After a short read only the bytes that arrived are kept: 600 of 1000 leave 600. A failed
        // read that delivers none leaves an empty text.
        if (length && (base::failed(file.read(bytes.data(), length, &read)) || read != length)) bytes.resize(read);
        base::ignoreResult(file.close(),
                           "closing a file that was only read, or whose writes were checked, loses nothing");
        CQVApp* app = CQVApp::getApp();
        if (app) app->BeginWaitCursor();
        bool valid = true;
        const int stored = importRecords(bytes, valid);
        // The wait cursor is taken back before the result is shown and waits for an answer.
        if (app) app->EndWaitCursor();
        if (!valid) {
            askUser(u"APP_INVALID_FILE_FORMAT");
        } else {
            CPString message;
            message.format(kernel::translate(u"APP_OBJECTS_IMPORTED_%D"), stored);
            askUser(message.getTextPtr());
        }
    }
    // Forced, so the rows are rebuilt whatever the import did to the count.
    refreshList(chosenCategory(), true);
}

// The reverse of toMapPoint: map units become metres and then, unless the export is in kS92,
// longitude and latitude. A point that cannot be converted gives false and is left out of the
// file.
bool CPUserPointsPg::toRecord(const ObjectPtr& object, SPUserPointRecord& record) const {
    features::CPPOI* poi = poiOf(object);
    data::CPObjectCache* cache = objectCache();
    geometry::CPPOINT at{};
    if (!poi || !cache || base::failed(poi->getPosition(&at))) return false;
    record.featureCode = object->getFeatureCode();
    record.coordSystem = exportSystem_;
    const double easting = cache->unitsToMeters(at.x), northing = cache->unitsToMeters(at.y);
    if (exportSystem_ == CPUserPointFile::kS92) {
        record.x = CPUserPointFile::formatValue(exportSystem_, easting);
        record.y = CPUserPointFile::formatValue(exportSystem_, northing);
    } else {
        base::CPCoordConverter* converter = cache->getCoordConverter();
        if (!converter) return false;
        double latitude = 0, longitude = 0;
        // Northing goes in first and latitude comes out first, while the record keeps longitude in
        // x and latitude in y, the order in which toMapPoint reads them.
        converter->gridToGeo(northing, easting, latitude, longitude);
        record.x = CPUserPointFile::formatValue(exportSystem_, longitude);
        record.y = CPUserPointFile::formatValue(exportSystem_, latitude);
    }
    // The limit counts UTF-16 units before the conversion, so it does not bound the bytes of a
    // multi-byte code page.
    const auto limited = [](const CPString& text) {
        return base::toAnsi(std::u16string_view(text.getTextPtr(), static_cast<std::size_t>(text.getLength()))
                                .substr(0, kExportTextLimit));
    };
    record.name = limited(fieldOf(&features::CPPOI::getName, *poi));
    record.description = limited(fieldOf(&features::CPPOI::getComment, *poi));
    return true;
}

void CPUserPointsPg::exportFile() {
    CQVView* v = view();
    auto* dialog = dynamic_cast<CPFileDialogPg*>(v ? v->getPage(kFileDialogPageId) : nullptr);
    // Collects without a filter; the chosen category is applied to each object when the records
    // are written.
    collectUserPoints(0);
    // Without a choice the first row, all categories, is selected, so the index is valid for the
    // lookups below.
    if (category_.getSelectedIndex() < 0) category_.selectItem(0);
    const int index = chosenCategory();
    const std::uint16_t code = categoryCodeAt(index);
    if (!dialog) {
        // objects_ holds references to the points and is emptied on each way out.
        objects_.clear();
        return;
    }
    base::CPFilePath folder(kUserPointFolder, u"");
    folder.resolveInAppDir();
    dialog->setFolder(folder.getDir());
    dialog->setFileName(u"*.ups");
    dialog->browse = 0;
    const base::CPString* chosenName = category_.getText(index);
    // The dialog is given the category's name as the base of the file name.
    dialog->exportBaseName = chosenName ? *chosenName : CPString(kernel::translate(u"APP_ALL"));
    v->showPage(kFileDialogPageId, CPFileDialogPg::kExportCategory, nullptr, 0);
    const CPString path = dialog->getResultPath();
    if (!path.isEmpty()) {
        CQVApp* app = CQVApp::getApp();
        if (app) app->BeginWaitCursor();
        std::string bytes;
        int records = 0;
        // The whole content is put together in memory first, so the target is touched only when
        // there is at least one record to write.
        for (const ObjectPtr& object : objects_) {
            SPUserPointRecord record;
            if ((code != 0 && object->getFeatureCode() != code) || !toRecord(object, record)) continue;
            // The last argument is true when a single category is exported and false for all of
            // them.
            CPUserPointFile::append(bytes, record, code != 0);
            ++records;
        }
        // A category without points writes no empty file; a file that cannot be written is said to be so.
        if (records == 0) {
            askUser(u"APP_NO_OBJECTS_TO_EXPORT");
        } else if (base::succeeded(base::replaceFileContents(path.getTextPtr(), bytes.data(),
                                                             static_cast<std::uint32_t>(bytes.size())))) {
            // The message names the file by a short path: friends.ups is shown as
            // \UserPOI\friends.ups.
            const CPString shown = CPString(u"\\") + kUserPointFolder + base::CPFilePath(path.getTextPtr()).getName();
            CPString message;
            message.format(kernel::translate(u"APP_EXPORTED_TO_FILE_%S"), shown.getTextPtr());
            askUser(message.getTextPtr());
        } else {
            askUser(u"APP_OPERATION_FAILED");
        }
        if (app) app->EndWaitCursor();
    }
    objects_.clear();
}

}  // namespace device
