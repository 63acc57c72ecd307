/*
 * Draws and drives a small window over the map with two halves: the left shows a nearby route stop
 * or a warning, the right the curiosities around the car. Route tracking events start the work:
 * each one refreshes the curiosity state, settles what the left half shows, and ends in an update
 * that sizes, shows or hides the window. Painting then reads that shared state and loads the
 * symbol picture only when it is needed, while a tap uses the same state to decide which half was
 * hit. Events arrive only once the button is enabled with a calculator present, and nothing
 * appears until the image names are set and the window is created.
 */
#include "device/app/pages/poi_button.h"

#include <cmath>
#include <cstdio>

#include "device/app/announcement_events.h"
#include "device/app/navigation_controller.h"
#include "device/app/pages/curiosities_page.h"
#include "device/app/pages/description_page.h"
#include "device/app/qv_app.h"
#include "device/app/route_access.h"
#include "device/app/voice_guidance.h"
#include "device/engine3d/engine.h"
#include "device/search/poi_searcher.h"
#include "device/services/gps_manager.h"
#include "device/services/humlet_control.h"
#include "device/ui/image_cache.h"
#include "device/ui/page_view.h"
#include "platform/gfx/device_context.h"
#include "routing/calculator/route_calculator.h"
#include "routing/directions/direction.h"
#include "styling/gl.h"
#include "styling/gl_symbol.h"
#include "styling/presentation.h"
#include "styling/profile.h"

namespace device {

namespace {

constexpr char16_t kWindowTitle[] = u"POIButton";
constexpr char16_t kFontFace[] = u"Tahoma";
constexpr std::int32_t kFontWeight = 700;
constexpr std::uint8_t kFontQuality = 5;
/// The skin's folder in the program folder; the big symbol pictures lie in its "VGA" or "QVGA" subfolder.
constexpr char16_t kSkinFolder[] = u"Skins\\";
/// The scale whose presentation of a feature code gives the symbol that the button shows.
constexpr styling::UINT kSymbolScale = 2000;
constexpr std::size_t kMaxPictureName = 260;
/// Route item kinds (as the tracking reports them) after which the left half looks for what lies ahead.
constexpr int kTrackNormal = 0;

// Null while there is no navigation controller, so every caller has to test the result.
CPCuriosityEvent* curiosityEvent() {
    CPNavigationController* controller = CPNavigationController::peekInstance();
    return controller ? controller->getVoiceGuidance().getCuriosityEvent() : nullptr;
}

// The last fix in map units, with the fractions cut off rather than rounded.
platform::Point gpsPosition() {
    float x = 0.0f, y = 0.0f;
    CPGPSManager::getInstance().getInfo().getMapPosition(x, y);
    return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

/// The route's items as the stop walk reads them.
std::vector<CPPOIButton::SPRouteStep> routeSteps(routing::CPMemoryRouteCalculatorImplementation& calc,
                                                 std::vector<int>& stopOfStep) {
    // stopOfStep grows in step with the result: the running number of the stop for a stop item, -1
    // for the rest. Items road, stop, road, stop give -1, 0, -1, 1.
    std::vector<CPPOIButton::SPRouteStep> steps;
    int stop = 0;
    for (const auto& item : calc.getDirections()) {
        CPPOIButton::SPRouteStep step;
        step.metres = item->getDistance();
        step.stop = item->getKind() == directions::kKindStop;
        stopOfStep.push_back(step.stop ? stop : -1);
        if (step.stop) {
            // Relies on the stop items lying in the directions in the same order as the stops in
            // the calculator; the counter moves on even when no stop comes back.
            const routing::CPStop* made = calc.getStop(stop++);
            step.fromObject = made && made->getObjectClassId() != 0;
        }
        steps.push_back(step);
    }
    return steps;
}

/// The picture file of the bitmap symbol that the map's profile draws the feature code with at 1:2000; empty when
/// the code has no such symbol.
base::CPString symbolBitmapName(std::uint16_t code) {
    // Goes from the feature code to its presentation, from there to the presentation at the symbol
    // scale, then to the drawing object. A failure at one of these steps gives the empty name,
    // which callers take as "no picture".
    styling::CPProfile* profile = CP3DEngine::getInstance().getProfile();
    styling::CPGL* gl = styling::getGL();
    if (!profile || !gl) return {};
    const styling::WORD featureCode = code, attribute = 0;
    base::CPSmartPtr<styling::CPPresentation> presentation, atScale;
    if (base::failed(profile->getPresentation(&featureCode, &attribute, presentation)) || !presentation) return {};
    const styling::UINT scale = kSymbolScale;
    if (base::failed(presentation->getPresentationAtScale(&scale, atScale, 0)) || !atScale) return {};
    const auto* ordinary = dynamic_cast<const styling::CPOrdinaryPresentation*>(atScale.get());
    styling::CPGLObject* object = nullptr;
    if (!ordinary || base::failed(gl->getObject(ordinary->getGLObjID(), object))) return {};
    const auto* symbol = dynamic_cast<const styling::CPGLSymbol*>(object);
    // Only a raster symbol with a file name will do, since the name becomes part of the big
    // picture's file name.
    if (!symbol || !symbol->isRaster() || !symbol->getFileName() || !*symbol->getFileName()) return {};
    return symbol->getFileName();
}

}  // namespace

// Puts the prefix "big_" before the symbol's own file name: a symbol fuel.bmp on a large screen
// gives Skins\VGA\big_fuel.bmp.
base::CPString CPPOIButton::bigPictureName(std::uint16_t code, bool largeScreen) {
    const base::CPString symbol = symbolBitmapName(code);
    if (symbol.isEmpty()) return {};
    base::CPString folder(kSkinFolder);
    folder += largeScreen ? u"VGA" : u"QVGA";
    base::CPString name;
    name.format(u"%s\\big_%s", folder.getTextPtr(), symbol.getTextPtr());
    // A name of 259 characters is the longest let through; a longer one counts as no picture.
    if (static_cast<std::size_t>(name.getLength()) >= kMaxPictureName) return {};
    return name;
}

CPPOIButton::CPPOIButton() = default;

// The subscription goes first, so that the calculator keeps no pointer to a dying button; the
// bitmaps go back to the cache before the window is destroyed.
CPPOIButton::~CPPOIButton() {
    enable(false);
    releaseImages();
    destroy();
}

// The window starts as a single pixel, because its real size is known only once update has the
// background bitmap.
bool CPPOIButton::create(platform::Window* parent) {
    platform::LogFont description;
    description.faceName = kFontFace;
    description.weight = kFontWeight;
    description.quality = kFontQuality;
    {
        // The text height follows the system font of the device. Should no device context be had,
        // the description keeps its default height.
        auto measure = platform::DeviceContext::createCompatible(nullptr);
        if (measure) {
            measure->selectObject(platform::stockFont(platform::SYSTEM_FONT));
            description.height = measure->getTextMetrics().height;
        }
    }
    CQVApp* app = CQVApp::getApp();
    // A system font 16 pixels high gives 32 here on a large screen.
    if (app && app->isLargeScreen()) description.height *= 2;
    font_ = platform::createFontIndirect(description);
    if (!Window::create(parent, {0, 0, 1, 1}, kWindowTitle, false)) return false;
    setClipSiblings(true);
    return true;
}

// Takes "background;strip", the second part being optional: with back.bmp;strip.bmp the split is
// at 8, so the strip name starts at 9. The new bitmaps are fetched by the next update.
void CPPOIButton::setImageNames(const base::CPString& names) {
    // Must come before the names change, because the cache gets its bitmaps back by the old names.
    releaseImages();
    const int split = names.find(u';');
    backgroundName_ = split < 0 ? names : names.left(split);
    curiosityName_ = split < 0 ? base::CPString() : names.mid(split + 1);
}

// The flag changes even when there is no calculator to register with; in that case enable has to
// be called again once one exists. The window itself is shown or hidden only by the next update.
void CPPOIButton::enable(bool on) {
    enabled_ = on;
    // Letting go never makes a calculator: at shut-down the program's one is gone before the map page.
    CalculatorPtr calc = on ? currentCalculator() : routing::peekRouteCalculator();
    if (!calc) return;
    if (on)
        base::ignoreResult(calc->addChangeSubscriber(this),
                           "a subscriber registered already is refused and hears the calculator once all the same");
    else
        base::ignoreResult(calc->removeChangeSubscriber(this),
                           "teardown: nothing is left to undo when letting go fails");
}

// ---- showing and hiding

void CPPOIButton::acquireImages() {
    // Bitmaps already held are skipped, so repeated updates do not take them from the cache again.
    CPImageCache& cache = CPImageCache::instance();
    if (!background_ && !backgroundName_.isEmpty())
        if (const SPImageEntry* entry = cache.acquireImage(backgroundName_)) background_ = entry->bitmap;
    if (!curiosityStrip_ && !curiosityName_.isEmpty())
        if (const SPImageEntry* entry = cache.acquireImage(curiosityName_)) curiosityStrip_ = entry->bitmap;
}

// Called while painting, so a change of picture code costs nothing until the left half is really
// drawn.
void CPPOIButton::acquireSymbol() {
    if (symbolCode_ == pictureCode_) return;
    releaseSymbol();
    // Noted before the lookup, so that a code without a picture is not looked up again at each
    // paint.
    symbolCode_ = pictureCode_;
    CQVApp* app = CQVApp::getApp();
    symbolName_ = bigPictureName(pictureCode_, app && app->isLargeScreen());
    if (symbolName_.isEmpty()) return;
    // A picture that is missing or cannot be decoded comes back without a bitmap, and nothing is drawn of it.
    if (const SPImageEntry* entry = CPImageCache::instance().acquireImage(symbolName_)) symbol_ = entry->bitmap;
    // releaseSymbol gives back only a name that has a bitmap, so a name that yielded none is
    // handed back here.
    if (!symbol_) CPImageCache::instance().releaseImage(symbolName_);
}

// The name is needed for the release and is cleared after it. Resetting the code makes the next
// acquireSymbol look the picture up afresh.
void CPPOIButton::releaseSymbol() {
    if (symbol_) CPImageCache::instance().releaseImage(symbolName_);
    symbol_ = nullptr;
    symbolName_ = base::CPString();
    symbolCode_ = kNoSymbol;
}

// The background and strip names stay, so that a later update can fetch the same bitmaps again.
void CPPOIButton::releaseImages() {
    releaseSymbol();
    CPImageCache& cache = CPImageCache::instance();
    if (background_) cache.releaseImage(backgroundName_);
    if (curiosityStrip_) cache.releaseImage(curiosityName_);
    background_ = nullptr;
    curiosityStrip_ = nullptr;
}

// Brings the window in line with the state of the halves. While suppressed it changes nothing, not
// even a window that is already visible.
void CPPOIButton::update(bool show) {
    if (suppressed_) return;
    if (!enabled_ || !show || (!leftShown_ && !curiosityShown_)) {
        if (isCreated() && isVisible()) showWindow(platform::SW_HIDE);
        // A hidden button holds no bitmaps; they are fetched again when it next appears.
        releaseImages();
        return;
    }
    acquireImages();
    if (!background_ || !isCreated()) return;
    // The background picture holds both halves side by side. One 160 pixels wide gives halves of
    // 80, and the window is 160 wide with both shown or 80 with one.
    halfWidth_ = background_->width() / 2;
    height_ = background_->height();
    const std::int32_t width = leftShown_ && curiosityShown_ ? 2 * halfWidth_ : halfWidth_;
    moveWindow(origin_.x, origin_.y, width, height_);
    // Raised at each update, so that it stays above sibling windows such as the map.
    setZOrder(ZOrder::top);
    showWindow(platform::SW_SHOW);
    invalidateRect(nullptr, false);
}

void CPPOIButton::setDistance(float metres) {
    if (metres == distance_) return;
    distance_ = metres;
    text_ = distanceText(metres);
    if (isVisible()) invalidateRect(nullptr, false);
}

void CPPOIButton::setText(const base::CPString& text) {
    if (text == text_) return;
    text_ = text;
    if (isVisible()) invalidateRect(nullptr, false);
}

// Only notes the code; the picture that belongs to it is exchanged in the next paint.
void CPPOIButton::setPictureCode(std::uint16_t code) {
    if (code == pictureCode_) return;
    pictureCode_ = code;
    if (isVisible()) invalidateRect(nullptr, false);
}

// From 1000 m on in kilometres with one decimal, below that in tens of metres, and up to 10 m in
// single metres. So 1234 gives "1.2km" and 347 gives "350m"; short numbers are padded with spaces
// to three places.
base::CPString CPPOIButton::distanceText(float metres) {
    base::CPString text;
    if (metres >= 1000.0f) {
        text.format(u"%.1fkm", metres * 0.001);
        return text;
    }
    double shown = metres;
    if (shown > 10.0) shown = std::round(shown / 10.0) * 10.0;
    text.format(u"%3.0fm", shown);
    return text;
}

// ---- what the left half shows

int CPPOIButton::findStopNear(const std::vector<SPRouteStep>& steps, int current, float travelled, float range) {
    // Returns an index into steps, or -1. The first stop met decides: when it does not stand for
    // an object, the search ends there instead of going on to a farther one.
    const int count = static_cast<int>(steps.size());
    if (current < 0 || current >= count) return -1;
    /*  The car stands in the current item, `travelled` metres into it:

          ... [i-2][i-1][ current ][i+1][i+2] ...
                          ^car
          <- behind: from the car back      ahead: from the car on to each item's end ->

        Ahead, a stop counts however far it lies until a manoeuvre item ends beyond the range; behind, until the
        items passed add up to more than the range.  */
    float along = 0.0f;
    for (int i = current; i < count; ++i) {
        along += steps[i].metres;
        const float ahead = along - travelled;
        // Tested before the range, which is why a stop at the end of a long item still counts.
        // With items of 300 m, 500 m and then a stop, 100 m travelled and a range of 250, the
        // second item ends 700 m ahead and ends the walk; with a range of 700 the stop is reached.
        if (steps[i].stop) return steps[i].fromObject ? i : -1;
        if (ahead > range) break;
    }
    // Going back, the distance is measured to the end of the item under test, and its own length
    // is added only after the test. With 40 m travelled, a range of 50 and a passed item of 30 m,
    // that item is still looked at, but at 70 m the one before it is not.
    float behind = travelled;
    for (int i = current - 1; i >= 0; --i) {
        if (behind > range) return -1;
        if (steps[i].stop) return steps[i].fromObject ? i : -1;
        behind += steps[i].metres;
    }
    return -1;
}

// When the stop cannot be had, the texts stay as they were.
void CPPOIButton::takeStopTexts(int stopIndex) {
    CalculatorPtr calc = currentCalculator();
    const routing::CPStop* stop = calc ? calc->getStop(stopIndex) : nullptr;
    if (!stop) return;
    stopDescription_ = stop->getDescription();
    stopTitle_ = stop->getShortName();
    stopName_ = stop->getName();
}

// Shows the texts that takeStopTexts stored, so that call has to come first. The mode makes a tap
// on the left half open the description page.
void CPPOIButton::showStop() {
    mode_ = kStop;
    setText(stopDescription_);
    setPictureCode(kStopPictureCode);
    leftShown_ = true;
}

// Finds a stop near the car on the route and stores its texts; on false the texts are untouched. A
// negative or too large element simply finds nothing.
bool CPPOIButton::lookForStop(int element) {
    CalculatorPtr calc = currentCalculator();
    if (!calc || element < 0) return false;
    const auto& items = calc->getDirections();
    if (element >= static_cast<int>(items.size())) return false;
    // Stays 0 when the remaining distance cannot be worked out, as if the car had just entered the
    // item. Otherwise an item of 500 m with 120 m remaining gives 380.
    float travelled = 0.0f;
    const platform::Point at = gpsPosition();
    float remaining = 0.0f;
    if (base::succeeded(
            remainingInElement(*items[element], static_cast<float>(at.x), static_cast<float>(at.y), &remaining)))
        travelled = items[element]->getDistance() - remaining;
    std::vector<int> stopOfStep;
    const std::vector<SPRouteStep> steps = routeSteps(*calc, stopOfStep);
    // The range depends on what the left half shows from the previous event, be it a stop or a
    // warning, so leftShown_ must not be cleared before this search.
    const int found = findStopNear(steps, element, travelled, leftShown_ ? kStopRangeShown : kStopRange);
    if (found < 0) return false;
    // The found index counts route items, not stops; stopOfStep turns it into the calculator's
    // stop number, which is not -1 because only stop items are found.
    takeStopTexts(stopOfStep[found]);
    return true;
}

// The fallback when no stop is near. It takes the first warning in the searcher's order whose
// category type is 0, which need not be the nearest, and leaves the left half hidden when there is
// none.
void CPPOIButton::lookForWarning() {
    mode_ = kWarning;
    // Drops the texts of the stop shown before, which no longer belong to the left half.
    stopTitle_ = stopName_ = stopDescription_ = base::CPString();
    leftShown_ = false;
    CPPOISearcher& searcher = CPPOISearcher::getInstance();
    for (const CPFoundPOIPtr& warning : searcher.getWarnings()) {
        const CPPOISearcherCategory* category = warning ? searcher.getCategoryOfWarning(*warning) : nullptr;
        if (!category || category->categoryType != 0) continue;
        setDistance(searcher.getCurrentDistance(*warning));
        setPictureCode(warning->featureCode);
        leftShown_ = true;
        return;
    }
}

// Works out whether the right half is shown and with which frame, but does not redraw; callers
// follow it with update.
void CPPOIButton::updateCuriosity() {
    curiosityShown_ = false;
    curiosityCount_ = 0;
    CPCuriosityEvent* curiosities = curiosityEvent();
    if (!CPPOISearcher::getInstance().getChosenCategory(kCuriosityCode)) {
        // Once the category is no longer chosen, its playback ends too.
        if (isHumletPlaying()) stopHumlet();
        return;
    }
    const bool playing = isHumletPlaying();
    if (curiosities) {
        // The square's half side is given in metres and turned into map units: 500 m at 0.5 m per
        // unit would be 1000 units to each side of the car.
        const double half = kCuriosityHalfSide / mapMetresPerUnit();
        const platform::Point at = gpsPosition();
        const auto side = static_cast<std::int32_t>(half);
        bool firstPlayed = false;
        curiosityCount_ =
            curiosities->countCuriosities({at.x - side, at.y - side, at.x + side, at.y + side}, &firstPlayed);
        // During playback the half stays even when the car has left the curiosities behind, so
        // that a tap can still stop it.
        if (curiosityCount_ > 0 || playing) {
            curiosityShown_ = true;
            // Playback comes first; a single curiosity not yet played offers to play it, while
            // several, or one already played, offer the list. onTap makes the same choice.
            curiosityFrame_ = playing ? kPlaying : (curiosityCount_ == 1 && !firstPlayed ? kPlayOne : kOpenList);
        }
    } else if (playing) {
        curiosityShown_ = true;
        curiosityFrame_ = kPlaying;
    }
}

base::HRESULT CPPOIButton::trackingEvent(int element, double distance, int kind) {
    onTracking(element, distance, kind);
    return base::S_OK;
}

// The curiosities are refreshed on every event. The left half changes only for the kinds tested
// below; with others it keeps what it showed.
void CPPOIButton::onTracking(int element, double, int kind) {
    updateCuriosity();
    if (kind == kTrackNormal || kind == routing::kTrackNoRoute) {
        // A stop takes precedence over a warning. lookForStop reads leftShown_ from the last
        // event, so it has to run before lookForWarning clears it.
        if (lookForStop(element))
            showStop();
        else
            lookForWarning();
    } else if (kind == routing::kTrackDestinationReached) {
        // At the arrival: the destination's stop, when the car stands by it.
        CalculatorPtr calc = currentCalculator();
        const routing::CPStop* last =
            calc && calc->getStopCount() > 0 ? calc->getStop(calc->getStopCount() - 1) : nullptr;
        const platform::Point at = gpsPosition();
        // Cleared first, so that the left half goes away unless the destination qualifies below.
        leftShown_ = false;
        if (last) {
            const double dx = last->getPosition().x - at.x, dy = last->getPosition().y - at.y;
            // Compares squares in map units, which saves the root: with a range of 50, a stop 30
            // and 40 units away just counts, as 900 + 1600 = 2500. A destination that stands for
            // no object is not shown.
            if (dx * dx + dy * dy <= kArrivalRange * kArrivalRange && last->getObjectClassId() != 0) {
                takeStopTexts(calc->getStopCount() - 1);
                showStop();
            }
        }
    }
    update(leftShown_ || curiosityShown_);
}

// ---- taps

void CPPOIButton::onTap(std::int32_t x) {
    CQVView* view = CQVView::s_pView;
    // With the left half hidden the curiosity half starts at x = 0, so the whole window belongs to
    // it.
    const bool leftHalf = leftShown_ && x < halfWidth_;
    if (mode_ == kStop && leftHalf) {
        auto* description = dynamic_cast<CPDescriptionPg*>(view ? view->getPage(kDescriptionPageId) : nullptr);
        if (!description) return;
        base::CPString text = stopDescription_;
        text += u". ";
        text += stopName_;
        description->setContents(stopTitle_, text);
        view->showPage(kDescriptionPageId, 0, nullptr, 0);
        return;
    }
    // A tap on a warning does nothing.
    if (leftHalf) return;
    if (isHumletPlaying()) {
        stopHumlet();
    } else if (CPCuriosityEvent* curiosities = curiosityEvent(); curiosities && curiosityCount_ > 0) {
        const auto& list = curiosities->getCuriosities();
        // Plays at once only where the button offered it; otherwise the list page opens with the
        // position of the car.
        if (curiosityCount_ == 1 && !list.empty() && !list.front().played) {
            curiosities->playFirstCuriosity();
        } else if (auto* page = dynamic_cast<CPCuriositiesPg*>(view ? view->getPage(kCuriositiesPageId) : nullptr)) {
            float gx = 0.0f, gy = 0.0f;
            CPGPSManager::getInstance().getInfo().getMapPosition(gx, gy);
            const base::SPDPoint gps(gx, gy);
            page->setCuriosities(list, &gps);
            view->showPage(kCuriositiesPageId, 0, nullptr, 0);
        }
    }
    // Shows the outcome of the tap at once instead of at the next tracking event; update still
    // hides the window when neither half is left.
    updateCuriosity();
    update(true);
}

// ---- painting

void CPPOIButton::paint() {
    platform::PaintStruct ps;
    if (!beginPaint(ps)) return;
    // Without a background there is nothing to compose, yet the paint has to be ended as on the
    // normal path.
    if (!background_ || !ps.dc) {
        endPaint(ps);
        return;
    }
    const platform::Rect area = clientRect();
    // Composed off screen and copied at once, so that the halves never flicker.
    auto canvas = platform::DeviceContext::createCompatibleBitmap(ps.dc.get(), area.width(), area.height());
    auto work = platform::DeviceContext::createCompatible(ps.dc.get());
    auto source = platform::DeviceContext::createCompatible(ps.dc.get());
    work->selectObject(canvas);
    source->selectObject(background_);
    std::int32_t right = 0;
    if (leftShown_) {
        work->bitBlt(0, 0, halfWidth_, height_, source.get(), 0, 0, platform::SRCCOPY);
        // May replace the picture, so symbol_ is read only after this call. Without a picture the
        // text is left out as well.
        acquireSymbol();
        if (symbol_) {
            // The symbol in the middle of the half; the distance along its lower edge.
            const std::int32_t width = symbol_->width(), height = symbol_->height();
            // A symbol 48 pixels wide in a half of 80 starts at 16.
            const std::int32_t left = (halfWidth_ - width) / 2, top = (height_ - height) / 2;
            source->selectObject(symbol_);
            // Magenta pixels of the picture are left out, so the background shows through there.
            work->transparentBlt(left, top, width, height, source.get(), 0, 0, width, height, platform::kKeyMagenta);
            platform::Rect under{0, 0, halfWidth_, top + height};
            if (font_) work->selectObject(font_);
            work->setBkMode(platform::TRANSPARENT);
            work->setTextColor(kTextColour);
            work->drawText(std::u16string_view(text_.getTextPtr()), under,
                           platform::DT_CENTER | platform::DT_BOTTOM | platform::DT_SINGLELINE);
            // The curiosity half copies from the same source context and needs the background in
            // it again.
            source->selectObject(background_);
        }
        right = halfWidth_;
    }
    if (curiosityShown_) {
        // Takes the right half of the background picture even when it is drawn at the window's
        // left edge because the left half is hidden.
        work->bitBlt(right, 0, halfWidth_, height_, source.get(), halfWidth_, 0, platform::SRCCOPY);
        if (curiosityStrip_) {
            // The strip holds its frames side by side, and curiosityFrame_ is the index of one:
            // with frames 40 pixels wide, frame 2 starts at x = 80.
            const std::int32_t frameWidth = curiosityStrip_->width() / kCuriosityFrames;
            const std::int32_t frameHeight = curiosityStrip_->height();
            source->selectObject(curiosityStrip_);
            work->bitBlt(right + (halfWidth_ - frameWidth) / 2, (height_ - frameHeight) / 2, frameWidth, frameHeight,
                         source.get(), curiosityFrame_ * frameWidth, 0, platform::SRCCOPY);
        }
    }
    ps.dc->bitBlt(0, 0, area.width(), area.height(), work.get(), 0, 0, platform::SRCCOPY);
    endPaint(ps);
}

platform::LResult CPPOIButton::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    switch (message) {
    case platform::WM_PAINT:
        paint();
        return 0;
    case platform::WM_ERASEBKGND:
    // Reports the background as erased, since paint fills the window itself, and uses up the
    // press; the tap acts on release.
    case platform::WM_LBUTTONDOWN:
        return 1;
    case platform::WM_LBUTTONUP:
        onTap(platform::lParamX(lParam));
        return 0;
    default:
        return Window::windowProc(message, wParam, lParam);
    }
}

}  // namespace device
