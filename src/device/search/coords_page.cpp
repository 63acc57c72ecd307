/*
 * Turns two typed coordinates into a map point and, unless the route settings ask for no roads,
 * into the road element nearest to it. Confirming the page reads the fields, checks them in the
 * chosen notation, converts degrees to grid metres and then to map units, and closes the page on
 * success. A failure shows a message and leaves the page open for correction. The results are
 * meaningful while valid_ is set.
 */
#include "device/search/coords_page.h"

#include "config/translation.h"
#include "data/object_cache.h"
#include "device/search/keyboard_page.h"
#include "device/search/search_page.h"
#include "device/ui/page_view.h"
#include "device/ui/skin_access.h"
#include "features/road_search.h"
#include "routing/calculator/route_calculator.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace device {

using base::CPString;

namespace {

constexpr char16_t kFormatInvalid[] = u"APP_COORDS_FORMAT_INVALID";
constexpr char16_t kNoRoad[] = u"APP_FAILED_FIND_ROUTE_COORDS";
constexpr int kMessageError = 16;
constexpr int kAnyAccess = 0;

CPCoordsPg::OptimisationSource& optimisationSource() {
    static CPCoordsPg::OptimisationSource source;
    return source;
}

int optimisationType() {
    // An installed source wins over the calculator. When no calculator can be had the answer is 0,
    // which differs from kOptimisationNoRoads, so a road is still looked for.
    if (optimisationSource()) return optimisationSource()();
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calc;
    if (base::failed(routing::getRouteCalculator(&calc)) || !calc) return 0;
    return calc->getRouteSettings().m_optimizationType;
}

void tell(const char16_t* key, int type) {
    if (IPSearchPageHost* host = getSearchPageHost()) host->messageBox(key, type);
}

/// The text trimmed, with commas as points, in 8 bits; empty when a character is not allowed.
bool cleaned(const CPString& text, bool blanks, std::string& out) {
    CPString copy = text;
    copy.trim();
    out.clear();
    for (int i = 0; i < copy.getLength(); ++i) {
        const char16_t c = copy[i] == u',' ? u'.' : copy[i];
        // Blanks pass only in the notation with separate fields; a minus sign fails here, before a
        // number is parsed.
        if (!((c >= u'0' && c <= u'9') || c == u'.' || (blanks && c == u' '))) return false;
        out.push_back(static_cast<char>(c));
    }
    return !out.empty();
}

bool whole(double value) { return std::floor(value) == value; }

bool readAngle(const std::string& text, int notation, double limit, double& degrees) {
    if (notation == kCoordsDegreesMinutesSeconds) {
        float d = 0, m = 0, s = 0;
        // One field is enough, since the missing ones stay 0: "52 30" reads as 52.5 and "52 30 36"
        // as 52 + 0.5 + 0.01 = 52.51.
        if (std::sscanf(text.c_str(), "%f %f %f", &d, &m, &s) < 1) return false;
        // Degrees and minutes must be whole, while seconds may have a fraction: "52.5 10" is
        // refused and "52 10 7.5" is accepted.
        if (!whole(d) || !whole(m) || d < -limit || d > limit || m < 0 || m > 60 || s < 0 || s > 60) return false;
        degrees = static_cast<double>(s) / 3600.0 + static_cast<double>(m) / 60.0 + static_cast<double>(d);
        // Each field may be at its limit, but together they stay on the globe: 90 60 is no latitude.
        return degrees <= limit;
    }
    // Single precision, as the texts of the program are read.
    const float value = CPString(text.c_str()).toFloat();
    degrees = static_cast<double>(value);
    return degrees >= -limit && degrees <= limit;
}

}  // namespace

bool readCoordinates(const CPString& longitude, const CPString& latitude, int notation, double& longitudeDegrees,
                     double& latitudeDegrees) {
    const bool blanks = notation == kCoordsDegreesMinutesSeconds;
    std::string lon, lat;
    if (!cleaned(longitude, blanks, lon) || !cleaned(latitude, blanks, lat)) return false;
    return readAngle(lon, notation, 180.0, longitudeDegrees) && readAngle(lat, notation, 90.0, latitudeDegrees);
}

void CPCoordsPg::setOptimisationSource(OptimisationSource source) { optimisationSource() = std::move(source); }

CPCoordsPg::CPCoordsPg() { setSkinPageName(u"Coords"); }

CPCoordsPg::~CPCoordsPg() {
    // The handlers point at this page and its edits, and the controls are members that die before
    // the base class, so both are detached first.
    clearEventHandlers();
    removeOwnControls();
}

void CPCoordsPg::add(CPControl& control, const char16_t* name) {
    control.setName(name);
    addControl(&control);
}

void CPCoordsPg::createControls() {
    add(title_, u"Title");
    title_.setReadOnly(true);
    add(notationLabel_, u"CoordsType");
    add(notation_, u"CoordsType");
    notation_.removeAllItems();
    // The order of the items matters: the button's value is passed to readCoordinates as the
    // notation, so degrees with minutes and seconds come first and decimal degrees second.
    notation_.addItem(u"APP_COORDS_LL");
    notation_.addItem(u"APP_COORDS_LLDEC");
    const struct {
        SPField* field;
        const char16_t* name;
        const char16_t* prompt;
    } fields[] = {{&latitude_, u"Latitude", u"APP_TELL_LATITUDE"}, {&longitude_, u"Longitude", u"APP_TELL_LONGITUDE"}};
    for (const auto& f : fields) {
        add(f.field->label, f.name);
        add(f.field->edit, f.name);
        f.field->edit.setKeyboardMode(kKeyboardDigits, kernel::translate(f.prompt));
        // The lambda copies this pointer, because the loop's own variables are gone by the time
        // the field is tapped.
        CPEdit* edit = &f.field->edit;
        eventHandlers().connect(edit, kEventStylusUp, [this, edit](const SPControlEvent&) { onEditActivated(edit); });
    }
}

void CPCoordsPg::updateSkin(CPPageStackEntry* entry) {
    CPQVPage::updateSkin(entry);
    const SPSkinControl* skin = title_.getSkinEntry();
    const SPSkinText* text = skin ? skin->getText() : nullptr;
    title_.setText(text && text->value ? kernel::translate(text->value) : u"");
}

int CPCoordsPg::onCommand(std::int32_t command) {
    // Cleared for each command, because the early failures of parseCoordinates leave the flag as
    // it was.
    valid_ = false;
    if (command != kCmdConfirm) return 0;
    if (parseCoordinates(longitude_.edit.getText(), latitude_.edit.getText()))
        if (CQVView* view = CQVView::s_pView) view->back(0);
    // A confirm counts as handled even when the input was refused; the user has then already seen
    // the message.
    return 1;
}

bool CPCoordsPg::parseCoordinates(const CPString& longitude, const CPString& latitude) {
    double lon = 0, lat = 0;
    if (!readCoordinates(longitude, latitude, notation_.getValue(), lon, lat)) {
        tell(kFormatInvalid, kMessageError);
        return false;
    }
    data::CPObjectCache* manager = nullptr;
    base::CPCoordConverter* converter = nullptr;
    if (base::succeeded(data::getObjectCache(&manager)) && manager) converter = manager->getCoordConverter();
    if (!converter) {
        tell(kFormatInvalid, kMessageError);
        return false;
    }
    double northing = 0, easting = 0;
    // Latitude goes in first and northing comes out first, while x_ takes the easting and y_ the
    // northing.
    converter->geoToGrid(lat, lon, northing, easting);
    x_ = static_cast<float>(manager->metersToUnits(easting));
    y_ = static_cast<float>(manager->metersToUnits(northing));
    // Dropped before the search, so that a point without a road does not keep the element of an
    // earlier entry.
    roadElement_ = data::kNullObjectId;
    valid_ = true;
    if (optimisationType() != kOptimisationNoRoads) {
        kernel::SPObjectRef element;
        if (base::failed(features::findNearestRoadElement(static_cast<int>(x_), static_cast<int>(y_), &element, nullptr,
                                                          kAnyAccess))) {
            // The point itself stays in x_ and y_; the flag alone tells the opener that it cannot
            // be used for routing.
            valid_ = false;
            tell(kNoRoad, kMessageExclamation);
            return false;
        }
        roadElement_ = element.id;
    }
    return true;
}

}  // namespace device
