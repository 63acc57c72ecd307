/*
 * Carries the behaviour the search pages share: the result list, the country choice, the switch
 * between input and results, and the course of a search. The search command runs startSearch,
 * which has the derived page check and store its input before the search is made; fillResultList
 * then measures and sorts the hits, and showResultsMode brings them up. centreCode_ ties these
 * steps together and is reset only after the list is filled. Dialogs, GPS and map go through a
 * host that may be null, so its users test for that.
 */
#include "device/search/search_page.h"

#include "base/file_path.h"
#include "base/io/disk_file.h"
#include "config/translation.h"
#include "data/country_table.h"
#include "data/object_cache.h"
#include "device/search/search_categories.h"
#include "device/search/search_module.h"
#include "device/search/search_neighbourhoods.h"
#include "device/ui/page_view.h"
#include "device/ui/skin.h"
#include "device/ui/skin_access.h"
#include "device/ui/skin_manager.h"
#include "search/qsi_address_searchers.h"
#include "search/qsi_files.h"
#include "search/qsi_levels.h"

#include <algorithm>
#include <cmath>

namespace device {

using base::CPSmartPtr;
using base::CPString;
using base::E_FAIL;
using base::S_OK;

namespace {

CPString message(const char16_t* key) { return CPString(kernel::translate(key)); }

constexpr char16_t kTooGeneral[] = u"APP_SEARCH_TOO_GENERAL";
constexpr char16_t kSoundMark[] = u"sound://";
constexpr char16_t kPhoneMark[] = u"callto://";
constexpr char16_t kAddingRoutePoint[] = u"APP_ADDING_ROUTE_POINT";
constexpr char16_t kSearching[] = u"APP_SEARCHING";
constexpr char16_t kResultsCount[] = u"APP_RESULTS_%D";
constexpr char16_t kNoResults[] = u"APP_NO_SEARCH_RESULTS";
// Serves both as the name of the page that lists the last found objects and as the skin page the
// input pages borrow their look from.
constexpr char16_t kLastFoundSkin[] = u"Search";
constexpr std::uint32_t kDefaultCountry = 1;
constexpr int kMaxObjectName = 1024;

// The host is only pointed to, never deleted here. It stays null until setSearchPageHost is
// called.
IPSearchPageHost*& pageHost() {
    static IPSearchPageHost* host = nullptr;
    return host;
}

// Counts the pages alive: the first one brings the search module up and the last one releases it.
int g_livingPages = 0;

CPString busyText(const char16_t* key) { return kernel::isTranslationLoaded() ? message(key) : CPString(); }

int showMessage(const CPString& key, int type) {
    IPSearchPageHost* host = pageHost();
    return host ? host->messageBox(key, type) : 0;
}

CPString textAfter(const CPString& text, const char16_t* mark) {
    const int at = text.find(mark);
    if (at < 0) return {};
    CPString rest = text.mid(at + static_cast<int>(std::char_traits<char16_t>::length(mark)));
    const int end = rest.find(u"//");
    return end >= 0 ? rest.left(end) : rest;
}

}  // namespace

void setSearchPageHost(IPSearchPageHost* host) { pageHost() = host; }
IPSearchPageHost* getSearchPageHost() { return pageHost(); }

CPListItemObject::CPListItemObject(const CPString& text, data::IDObject_t id, const CPString& sound,
                                   const CPString& phoneNumber)
    : soundName(sound) {
    setText(text);
    setData(static_cast<std::int32_t>(id));
    phone = phoneNumber;
}

// The row holds just the id, and the object is looked up at each call. The result can be null,
// which callers have to check.
CPSmartPtr<data::CPObject> CPListItemObject::getObject() const {
    CPGUIDKey key;
    key.id = getObjectId();
    return key.getObject();
}

CPSearchPage::CPSearchPage() {
    setSkinPageName(kLastFoundSkin);
    if (g_livingPages++ == 0) CPSearchModule::getInstance();
}

CPSearchPage::~CPSearchPage() {
    clearEventHandlers();
    removeOwnControls();
    // Comes last, so the controls and handlers are gone before the module may be released.
    if (--g_livingPages == 0) CPSearchModule::releaseInstance();
}

// The name, together with the control's type, is what the skin lookup in updateSkin goes by. A
// label and its edit or choice can therefore share one name.
void CPSearchPage::add(CPControl& control, const char16_t* name) {
    control.setName(name);
    addControl(&control);
}

// Fails, leaving value untouched, when no row is selected or the list is empty.
bool SPSearchChoice::selectedValue(std::int32_t& value) const {
    const std::int32_t index = choice.getValue();
    if (index < 0 || index >= choice.getCount()) return false;
    value = choice.getItemData(index);
    return true;
}

void CPSearchPage::addField(SPSearchField& field, const char16_t* name, std::int32_t mode, const char16_t* prompt) {
    add(field.label, name);
    add(field.edit, name);
    field.edit.setKeyboardMode(mode, kernel::translate(prompt));
    CPEdit* edit = &field.edit;
    // The handler captures this and the edit's address, so both must outlive it. The destructors
    // clear the handlers before the controls go.
    eventHandlers().connect(edit, kEventStylusUp, [this, edit](const SPControlEvent&) { onEditActivated(edit); });
}

void CPSearchPage::addChoice(SPSearchChoice& choice, const char16_t* name) {
    add(choice.label, name);
    add(choice.choice, name);
}

// Input controls are visible exactly when the results are not. Derived pages call this after the
// base showResultsMode, so the controls are hidden and shown again with the new flags and the
// focus is set anew.
void CPSearchPage::showInput(int show, std::initializer_list<CPControl*> controls) {
    for (CPControl* control : controls) control->setVisible(!show);
    hideControls();
    showControls();
    refreshFocus();
}

void CPSearchPage::createControls() {
    add(title_, u"Title");
    title_.setReadOnly(true);
    add(resultsLabel_, u"Results");
    add(resultsImage_, u"Results");
    add(list_, u"ResultsList");
    add(up_, u"Up");
    add(down_, u"Down");
    add(country_, u"Country");
    CPEventHandlers& events = eventHandlers();
    events.connect(&list_, kEventStylusUp, [this](const SPControlEvent&) { selectedRow_ = list_.getSelected(); });
    events.connect(&list_, kEventDoubleTap, [this](const SPControlEvent&) { onResultChosen(); });
    events.connect(&up_, kEventStylusUp, [this](const SPControlEvent&) { scrollRow(false); });
    events.connect(&down_, kEventStylusUp, [this](const SPControlEvent&) { scrollRow(true); });
    // Forced, because the choice has just been added and has to be filled whatever it holds.
    fillCountryList(1);
    CPString help;
    CPString name = getSkinPageName();
    name.makeUpper();
    // The help key is built from the page name: "SearchNeighbour" gives
    // "SHL_SEARCHNEIGHBOUR_HELP".
    help.format(u"SHL_%s_HELP", name.getTextPtr());
    s_helpTopic = kernel::translate(help);
}

void CPSearchPage::deleteControls() {
    clearEventHandlers();
    removeOwnControls();
}

void CPSearchPage::scrollRow(bool down) {
    if (down) {
        // Stops when the last row is in view: with 12 items and 5 rows, a top of 7 gives 12 < 12
        // and the list stays put.
        if (list_.getTop() + list_.getRows() < list_.getCount()) list_.scrollLineDown();
    } else if (list_.getTop() > 0) {
        list_.scrollLineUp();
    }
    invalidateDirtyControls();
}

void CPSearchPage::updateSkin(CPPageStackEntry* entry) {
    // The input pages take the look of the result page, and their own page where it names a control.
    CPQVPage::updateSkin(entry);
    if (getSkinPageName() == kLastFoundSkin) return;
    SPSkin* skin = currentSkin();
    const SPSkinPage* shared = skin ? skin->findPage(kLastFoundSkin) : nullptr;
    if (!shared) return;
    // Only controls the page's own skin left without an entry take the shared look, so a page's
    // own settings win. Controls of type "TB" are passed over.
    for (CPControl* control : getControls())
        if (control && !control->getSkinEntry() && control->getType() != u"TB")
            control->applySkin(shared->findControl(control->getType(), control->getName()));
}

CPString CPSearchPage::skinTitleText() const {
    const SPSkinControl* entry = title_.getSkinEntry();
    const SPSkinText* text = entry ? entry->getText() : nullptr;
    return text ? CPString(kernel::translate(text->value)) : CPString();
}

// The state is kept in three places that have to agree: the page's member, the base class and the
// page stack. The stack entry is changed only if this page is the current one, as otherwise the
// entry belongs to another page.
void CPSearchPage::setPageState(int state) {
    pageState_ = state;
    setState(state);
    layoutToolbar();
    if (CQVView* view = CQVView::s_pView)
        if (CPPageStackEntry* entry = view->getCurrentEntry(); entry && entry->page == this) entry->state = state;
}

// Switches the controls shared by the pages between input and results. A show with an empty list
// takes a third form, with a label and an image in place of the list and its arrows.
void CPSearchPage::showResultsMode(int show) {
    const bool any = list_.getCount() > 0;
    if (show) setPageState(any ? kStateResults : kStateNoResults);
    if (show && any) {
        CPString text;
        text.format(kernel::translate(kResultsCount), list_.getCount());
        title_.setText(text);
        // The list and selectedRow_ are set together, because getSelectedObject goes by
        // selectedRow_ and not by the list.
        list_.setSelected(0);
        selectedRow_ = 0;
    } else if (show) {
        title_.setText(kernel::translate(kNoResults));
        list_.setSelected(-1);
        selectedRow_ = -1;
    }
    country_.setVisible(!show);
    title_.setVisible(show != 0);
    resultsLabel_.setVisible(show && !any);
    resultsImage_.setVisible(show && !any);
    for (CPControl* c :
         {static_cast<CPControl*>(&list_), static_cast<CPControl*>(&up_), static_cast<CPControl*>(&down_)})
        c->setVisible(show && any);
    if (!show) {
        setPageState(kStateInput);
        // The results title has overwritten the text, so the skin's own title is put back. A page
        // whose skin has none hides the control.
        const CPString own = skinTitleText();
        title_.setText(own);
        title_.setVisible(!own.isEmpty());
    }
    hideControls();
    showControls();
    invalidateAllControls();
}

void CPSearchPage::fillCountryList(int force) {
    IPSearchPageHost* host = pageHost();
    std::uint32_t remembered = host ? host->getLastCountry() : 0;
    if (remembered == 0) remembered = kDefaultCountry;
    // Unless forced, a list that already has the remembered country selected is left alone.
    if (!force && country_.getCount() > 0 &&
        static_cast<std::uint32_t>(country_.getItemData(country_.getValue())) == remembered)
        return;
    std::vector<std::uint32_t> codes;
    CPQSIFiles::load();
    for (int i = 0; i < kQsiFileCount; ++i) {
        const SPQSIFileEntry& entry = CPQSIFiles::getEntry(i);
        if (!entry.registered) continue;
        for (int id : entry.countryIds) {
            const auto code = static_cast<std::uint32_t>(id);
            // Several files can cover one country, so a code is taken once, and only if the
            // country table has a name for it.
            if (std::find(codes.begin(), codes.end(), code) == codes.end() && *data::getCountryName(code))
                codes.push_back(code);
        }
    }
    auto first = std::find(codes.begin(), codes.end(), remembered);
    // The remembered country changes places with the first: 3, 1, 7 with 7 remembered becomes 7,
    // 1, 3. The sort below starts at the second entry, so 7 stays in front and setValue(0) selects
    // it.
    if (first != codes.end()) std::iter_swap(codes.begin(), first);
    struct SPCountry {
        CPString text;
        std::uint32_t code;
    };
    std::vector<SPCountry> countries;
    for (std::uint32_t code : codes)
        countries.push_back({kernel::translate(countryNameKey(data::getCountryName(code))), code});
    if (countries.size() > 1)
        std::sort(countries.begin() + 1, countries.end(), [](const SPCountry& a, const SPCountry& b) {
            // Compares the translated names by character code, not by the rules of a language.
            return std::u16string_view(a.text.getTextPtr()) < std::u16string_view(b.text.getTextPtr());
        });
    country_.removeAllItems();
    for (const SPCountry& c : countries) {
        const std::int32_t index = country_.addItem(c.text);
        country_.setItemData(index, static_cast<std::int32_t>(c.code));
    }
    country_.setValue(0);
}

// "KVD_" and the name, blanks as '_', Polish letters as their base.
CPString CPSearchPage::countryNameKey(const CPString& name) {
    CPString key = CPString(u"KVD_") + name;
    // Lowering the case first lets the table below list small letters only; the key is raised
    // again at the end. "Włochy" gives "KVD_WLOCHY".
    key.makeLower();
    static constexpr struct {
        char16_t from, to;
    } kFolds[] = {{u'ą', u'a'}, {u'ć', u'c'}, {u'ę', u'e'}, {u'ł', u'l'}, {u'ó', u'o'},
                  {u'ś', u's'}, {u'ź', u'z'}, {u'ż', u'z'}, {u' ', u'_'}};
    for (const auto& f : kFolds) key.replace(f.from, f.to);
    key.makeUpper();
    return key;
}

CPString CPSearchPage::getSelectedCountryName() const {
    if (country_.getCount() == 0) return {};
    // The name comes from the country table by code, not from the item text, which is translated.
    return data::getCountryName(static_cast<std::uint32_t>(country_.getItemData(country_.getValue())));
}

// A code that is not in the list changes nothing, and the host is not told.
void CPSearchPage::selectCountry(std::uint32_t code) {
    for (std::int32_t i = 0; i < country_.getCount(); ++i) {
        if (static_cast<std::uint32_t>(country_.getItemData(i)) != code) continue;
        country_.setValue(i);
        if (IPSearchPageHost* host = pageHost()) host->setLastCountry(code, false);
        return;
    }
}

// Writes the displayed names, one a line in list order, next to the application. Success is
// reported only after the close has succeeded too; a write that fails midway leaves the earlier
// lines in the file.
bool CPSearchPage::writeCountryList() const {
    CPString folder;
    base::CPFilePath(base::getApplicationPath()).getDirWithoutSeparator(folder);
    const base::CPFilePath path(folder.getTextPtr(), u"countries.txt");
    base::CPDiskFile file;
    if (base::failed(file.open(path.getPath().getTextPtr(), base::kFileWrite | base::kFileCreate))) return false;
    for (std::int32_t i = 0; i < country_.getCount(); ++i) {
        const CPString line = country_.getItemText(i) + CPString(u"\r\n");
        std::uint32_t written = 0;
        if (base::failed(file.writeText(line.getTextPtr(), static_cast<std::uint32_t>(line.getLength()), &written)))
            return false;
    }
    return base::succeeded(file.close());
}

void CPSearchPage::refuseSearch(const char16_t* key) {
    showMessage(key, kMessageExclamation);
    // Tells startSearch that the user already has a reason, so that it does not add the general
    // message.
    refusalTold_ = true;
}

bool CPSearchPage::startSearch() {
    CPSearchModule::getInstance();
    // Has to come before canSearch and storeInput, which would otherwise add to the values of the
    // previous search.
    clearSearchParams();
    clearCategorySelection();
    SPSearchParams& p = getSearchParams();
    refusalTold_ = false;
    if (!canSearch()) {
        if (!refusalTold_) showMessage(kTooGeneral, kMessageExclamation);
        return false;
    }
    p.country.empty();
    p.poiName.empty();
    // storeInput comes after the clearing above, so the country and name it sets reach the search.
    // It also sets centreCode_ and centreDistance_, which the lines below read.
    if (!storeInput()) return false;
    p.city = town_;
    p.postcode = postcode_;
    p.street = street_;
    p.houseNumber = houseNumber_;
    p.crossStreet = street2_;
    // Each centre code has its own flag and its own slot for the distance. A search from the
    // route's start, 0x3000, sets useRouteStart and slot 3; a code of -1 matches no row.
    const struct {
        std::int32_t code;
        int* flag;
        int centre;
    } centres[] = {{0x2000, &p.useChosenPoint, 0},
                   {0, &p.useGPS, 1},
                   {0x1000, &p.useRoute, 2},
                   {0x3000, &p.useRouteStart, 3},
                   {0x5000, &p.useRouteEnd, 5}};
    for (const auto& c : centres)
        if (centreCode_ == c.code) {
            *c.flag = 1;
            p.centreDistances[static_cast<std::size_t>(c.centre)] = centreDistance_;
        }
    if (centreCode_ > 0 && (centreCode_ & 0x4000)) {
        p.useRouteMiddle = 1;
        p.centreDistances[4] = centreDistance_;
    }
    IPSearchPageHost* host = pageHost();
    if (host) host->beginWait(busyText(kSearching));
    CPString text;
    const base::HRESULT hr = search(text);
    // The wait ends before the message is shown, so the box does not appear under the busy
    // display.
    if (host) host->endWait();
    if (!text.isEmpty()) showMessage(text, 0);
    // Only S_OK leads to the result list. Another success code, such as S_FALSE, leaves the user
    // on the input page.
    return hr == S_OK;
}

void CPSearchPage::collectResults(const base::SPDPoint* reference) {
    results_.clear();
    const SPSearchParams& p = getSearchParams();
    if (!p.resultSet) return;
    IPSearchPageHost* host = pageHost();
    // Around the route the distance is measured along it: from the reference's place on the route to the
    // object's, plus the object's distance from the route.
    const bool aroundRoute = getSkinPageName() == u"SearchNeighbour" || getSkinPageName() == u"SearchRouteNeighbour";
    const geometry::CPPolylineGeometry* line = aroundRoute && reference ? getRouteLine() : nullptr;
    // findReference answers (0, 0) when the centre is the route itself. Distances are then
    // measured straight to the line, with no starting place along it.
    const bool fromOrigin = reference && reference->x == 0.0 && reference->y == 0.0;
    float referenceAlong = 0.0f;
    base::SPDPoint foot;
    if (line && !fromOrigin) line->projectPoint(reference, &foot, &referenceAlong, nullptr, nullptr, nullptr);
    p.resultSet->forEach([&](std::uint16_t, std::uint32_t key, const CPGUIDKey& record) {
        // The distance starts as the key of the result set and is replaced only for an object with
        // a position, measured against a reference.
        SPResult result{record, static_cast<float>(key)};
        base::SPDPoint at;
        CPSmartPtr<data::CPObject> object = record.getObject();
        const bool placed = object && host && host->getObjectPosition(*object, at);
        if (placed && line) {
            float along = 0.0f;
            const float across = std::sqrt(line->projectPoint(&at, &foot, &along, nullptr, nullptr, nullptr));
            // With the reference at 2000 along the line and an object at 3500, lying 300 to the
            // side, the distance is 3500 + 300 - 2000 = 1800.
            result.distance = fromOrigin ? across : std::fabs(along + across - referenceAlong);
        } else if (placed && reference) {
            result.distance = static_cast<float>(std::hypot(at.x - reference->x, at.y - reference->y));
        }
        results_.push_back(result);
    });
    // Nearest first with a reference; without one the best score first, then the higher priority, then the name.
    if (reference)
        std::stable_sort(results_.begin(), results_.end(),
                         [](const SPResult& a, const SPResult& b) { return a.distance < b.distance; });
    else
        std::stable_sort(results_.begin(), results_.end(),
                         [](const SPResult& a, const SPResult& b) { return compareResultsByScore(&a, &b) < 0; });
}

bool CPSearchPage::findReference(base::SPDPoint& reference) const {
    // Covers both the GPS code 0 and -1, the value left when no centre is set.
    if (centreCode_ < 1) {
        IPSearchPageHost* host = pageHost();
        return host && host->getGPSPosition(reference);
    }
    if (centreCode_ == 0x1000) {
        // A marker and not a place: collectResults recognises it and measures from the route line.
        reference = base::SPDPoint(0.0, 0.0);
        return true;
    }
    const std::vector<SPSearchStop> stops = getRouteStops();
    int index = -1;
    if (centreCode_ == 0x3000 && !stops.empty())
        index = 0;
    else if (centreCode_ == 0x5000 && stops.size() >= 2)
        index = static_cast<int>(stops.size()) - 1;
    else if (centreCode_ & 0x4000)
        index = centreCode_ & ~0x4000;
    // Guards the index taken from the code. The end code 0x5000 with fewer than two stops falls
    // through to the mask and gives 4096, which is refused here. A code naming no stop, such as
    // 0x2000, leaves -1.
    if (index < 0 || index >= static_cast<int>(stops.size())) return false;
    reference = stops[static_cast<std::size_t>(index)].position;
    return true;
}

void CPSearchPage::fillResultList() {
    const SPSearchParams& p = getSearchParams();
    base::SPDPoint reference;
    bool haveReference = false;
    IPSearchPageHost* host = pageHost();
    // Without a neighbourhood search there is no reference, so the rows carry no distance and are
    // sorted by score.
    if (p.neighbourhoodSet) haveReference = findReference(reference);
    list_.removeAllItems();
    collectResults(haveReference ? &reference : nullptr);
    for (const SPResult& r : results_) {
        CPString text = r.key.name;
        if (!r.key.postcode.isEmpty()) text.format(u"%s (%s)", r.key.name.getTextPtr(), r.key.postcode.getTextPtr());
        if (haveReference) {
            CPString distance;
            // Metres times 0.001 are kilometres, shown with one decimal: 1840 m gives "#1.8 km#".
            distance.format(u"#%.1f km#", mapUnitsToMetres(r.distance) * 0.001);
            text += distance;
        }
        CPString sound;
        if (!r.key.text.isEmpty()) {
            sound = textAfter(r.key.text, kSoundMark);
            // A sound is kept only if the host finds its file; without a host the row has none.
            if (!sound.isEmpty() && !(host && host->findAnnouncementFile(sound))) sound.empty();
        }
        list_.addItem(new CPListItemObject(text, r.key.id, sound, textAfter(r.key.text, kPhoneMark)));
    }
    list_.setSelected(list_.getCount() > 0 ? 0 : -1);
    selectedRow_ = list_.getSelected();
}

void CPSearchPage::showLastFound() {
    list_.removeAllItems();
    results_.clear();
    for (data::IDObject_t id : CPSearchModule::getInstance().getLastFound()) {
        CPGUIDKey key;
        key.id = id;
        CPSmartPtr<data::CPObject> object = key.getObject();
        // An id can outlast its object, so entries that no longer resolve, or have no name to
        // show, are left out.
        if (!object) continue;
        const CPString name = objectName(*object, kMaxObjectName);
        if (name.isEmpty()) continue;
        list_.addItem(new CPListItemObject(name, id, {}, {}));
    }
}

CPSmartPtr<data::CPObject> CPSearchPage::getSelectedObject() const {
    // selectedRow_ can be older than the list's present contents, so it is checked against the
    // count first.
    if (selectedRow_ < 0 || selectedRow_ >= list_.getCount()) return {};
    const auto* row = dynamic_cast<const CPListItemObject*>(list_.getItemAt(selectedRow_));
    return row ? row->getObject() : CPSmartPtr<data::CPObject>();
}

void CPSearchPage::resetOutcome() {
    selectedRow_ = -1;
    outcome_ = -1;
    pageState_ = kStateInput;
    restoreMode_ = 0;
}

void CPSearchPage::onResultChosen() {
    selectedRow_ = list_.getSelected();
    CPSmartPtr<data::CPObject> object = getSelectedObject();
    if (!object) return;
    // Set before the map is shown, so that activate brings the results back when the user returns
    // to this page.
    restoreMode_ = 1;
    if (IPSearchPageHost* host = pageHost()) host->showObjectOnMap(*object);
}

int CPSearchPage::onCommand(std::int32_t command) {
    switch (command) {
    case kCmdBackPage:
        // From the results of an input page, back leads to the input first. On the page of last
        // found objects pendingState_ is kStateResults, so the command is passed on by returning
        // 0.
        if (pendingState_ == kStateInput && pageState_ != kStateInput && !restoreMode_) {
            showResultsMode(0);
            return 1;
        }
        return 0;
    case kCmdSearch:
        if (startSearch()) {
            fillResultList();
            showResultsMode(1);
        }
        // Has to follow fillResultList, whose findReference still reads the code. It is reset
        // after a refused search too, so the next one does not inherit a centre.
        centreCode_ = -1;
        return 1;
    case kCmdChoose: {
        IPSearchPageHost* host = pageHost();
        if (host) host->beginWait(busyText(kAddingRoutePoint));
        outcome_ = kCmdChoose;
        // The object is recorded while the row is still selected; leaving the page comes last.
        if (CPSmartPtr<data::CPObject> object = getSelectedObject())
            CPSearchModule::getInstance().addLastFound(*object);
        if (host) host->endWait();
        if (CQVView* view = CQVView::s_pView) view->back(0);
        return 1;
    }
    default:
        if (!list_.scrollByPage(command)) return 0;
        invalidateDirtyControls();
        return 1;
    }
}

int CPSearchPage::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    IPSearchPageHost* host = pageHost();
    if (forward) {
        // Going forward, the list is brought in line with the host's last country. Coming back,
        // the page's own selection is passed to the host if it differs.
        fillCountryList(0);
    } else if (host && country_.getCount() > 0) {
        const auto code = static_cast<std::uint32_t>(country_.getItemData(country_.getValue()));
        if (code != host->getLastCountry()) host->setLastCountry(code, true);
    }
    if (country_.getCount() > 0) getSearchParams().country = getSelectedCountryName();
    if (getSkinPageName() == kLastFoundSkin) {
        outcome_ = kCmdSearch;
        pendingState_ = kStateResults;
        showLastFound();
        showResultsMode(1);
    } else if (restoreMode_) {
        // Used once: the flag set by onResultChosen brings the results back and is then cleared,
        // so later visits go by pageState_.
        showResultsMode(restoreMode_);
        restoreMode_ = 0;
    } else if (pageState_ == kStateInput) {
        pendingState_ = kStateInput;
        showResultsMode(0);
    } else {
        showResultsMode(1);
    }
    // Comes after the branches above because showResultsMode selects the first row.
    if (forward) list_.setSelected(-1);
    return result;
}

}  // namespace device
