// mapviewer: starts the PC program's map kernel on a data folder (by default the demo device's maps) and shows
// the map in a map window over the generic graphic database. With --png it draws one frame off-screen into a
// PNG file and ends, so that the map can be looked at without a display.
//
//   mapviewer [--config FILE.reg] [DATA_FOLDER] [--png FILE [--width W] [--height H] [--scale N] [--center X,Y]
//             [--click X,Y]] [--night] [--route FROM_LAT,FROM_LON TO_LAT,TO_LON | --load-route FILE]
//             [--nmea FILE | --gps-port PORT[,BAUD]]
//
// --night shows the map with the night profile on the night background.
//
// The window comes back where it was left and in the colours it was left in: its placement and the night mode
// are kept in the user's auto-save settings. F7 switches between the day and the night map.
// --route calculates the quickest route between the two positions, --load-route the route of a route file, and
// the map shows it with its stops; without --center and --scale the view frames the route.
// --click clicks the picture's pixel with the pan command before drawing and prints what it selected.
// --nmea replays a receiver's NMEA file, for whoever has no receiver at hand: the window takes its fixes at the
// pace they were recorded, a picture shows where the file ends. --gps-port reads a receiver on a serial port that
// the device's settings name. The position marker stands where the fix is, pulled onto the route when one is near;
// without --center the view follows it.
//
// DATA_FOLDER is any folder that the map builder wrote (by default the demo device's maps). The kernel takes its
// settings from the PC program's settings store (WENDAR_REGISTRY, else the user's); --config first stores those of
// a registry export text there, as the installer does. When the store holds none, the map is drawn with the styling
// files of this tree.
//
// In the window the pan command is current: dragging moves the map, a click selects the object under the cursor
// (its name is printed), and holding the button near an edge pans. F2 and F3 choose the window's command: F2 pan,
// F3 objects (a drag draws a rectangle that a click inside zooms to). F4 zoom in, F5 zoom out and F6 distance measure
// take the window over until Escape, or the choice of another command, hands it back. The window's messages go to
// the applications of the kernel's modules (`*.app` in the settings' application folder) first. Arrow
// keys pan, + and - step through the scale list, Backspace and Enter go back and forward in the view history;
// the slider at the right edge sets the scale.

#include "attach/resources.h"
#include "attach/route_files.h"
#include "base/coords/coord_converter.h"
#include "config/auto_save_config.h"
#include "config/kernel_config.h"
#include "config/message_box.h"
#include "data/object_cache.h"
#include "features/fc_road.h"
#include "gps_feed.h"
#include "kernel/kernel.h"
#include "kernel/map_view_hooks.h"
#include "kernel/routing_module.h"
#include "mapview/commands/distance_measure.h"
#include "mapview/commands/object_pick.h"
#include "mapview/commands/objects_command.h"
#include "mapview/commands/pan_command.h"
#include "mapview/commands/zoom_commands.h"
#include "mapview/gdb/generic_graphic_database.h"
#include "mapview/gdb/graphic_database.h"
#include "mapview/gdb/graphic_database_manager.h"
#include "mapview/view/gp_doc.h"
#include "mapview/window/gp_wnd.h"
#include "mapview/window/graphics_module.h"
#include "mapview/window/layers.h"
#include "output_path.h"
#include "platform/gfx/device_context.h"
#include "platform/gfx/qt_bridge.h"
#include "platform/os/device.h"
#include "platform/os/path.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"
#include "routing/calculator/route_calculator.h"
#include "shipped_styling.h"
#include "styling/pdc.h"
#include "viewer_options.h"

#include <QImage>
#include <QInputDialog>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

WENDAR_MODULE_VERSION(2, 1, 0, 0, "2.1");

namespace {

using mapviewer::Options;
using mapviewer::SPGeoPosition;

/// The profile of the night map.
constexpr std::uint16_t kNightProfile = 227;

void printMessage(const char16_t* text, const char16_t* caption, std::uint32_t) {
    std::fprintf(stderr, "[%s] %s\n", platform::toUtf8(caption ? caption : u"").c_str(),
                 platform::toUtf8(text ? text : u"").c_str());
}

/// The demo device's map folder, as the programs name host folders.
std::u16string defaultDataFolder() {
    platform::Device device;
    std::string message;
    if (platform::Device::find(device, message)) {
        std::fprintf(stderr, "mapviewer: %s; give a data folder that mapbuild wrote, or set WENDAR_DEVICE\n",
                     message.c_str());
        return {};
    }
    return platform::paths().fromHost((device.storage() / "Wendar" / "Maps").string());
}

std::u16string programPath(const std::string& text) {
    if (!text.empty() && text[0] == '/') return platform::paths().fromHost(text);
    return platform::fromUtf8(text);
}

/// Stores the kernel settings of a registry export text in the PC program's settings store.
bool installSettings(const std::string& file) {
    kernel::CPKernelConfig config;
    config.setProductName(kernel::flavour().autoSaveProduct);
    config.setVersion(kernel::flavour().autoSaveVersion);
    const std::u16string path = programPath(file);
    if (base::failed(config.loadFromRegFile(path.c_str())) || base::failed(config.save())) {
        std::fprintf(stderr, "mapviewer: the kernel settings of %s could not be stored\n", file.c_str());
        return false;
    }
    return true;
}

/// Prints the selected object of the window's database when it changed.
void reportSelection(mapview::CPGPWnd& window, data::CPObject*& last) {
    auto* db = dynamic_cast<mapview::CPGenericGraphicDatabase*>(window.getDocument());
    if (!db) return;
    base::CPSmartPtr<data::CPObject> selected;
    base::ignoreResult(db->getSelectedObject(&selected), "a miss leaves the output empty, which the lines below test");
    if (selected.get() == last) return;
    last = selected.get();
    if (!selected) {
        std::printf("nothing selected\n");
    } else {
        char16_t name[256] = {};
        base::ignoreResult(selected->getDisplayName(name, 256),
                           "a text that cannot be read is left empty, and the empty text is the answer");
        // A routing-level road is named by the element the click picked, as the window's tooltip names the road
        // under the cursor: its street, else "Droga bez nazwy". Objects without a display name, such as the route,
        // still have a name of their own.
        int mode = 0, element = -1, sub = -1;
        features::CPFCRoad* road = name[0] == 0 ? features::asFCRoad(selected.get()) : nullptr;
        if (road && road->getSelection(&mode, &element, &sub))
            base::ignoreResult(road->getDisplayNameEx(name, 256, 0, element, -1),
                               "an unreadable street leaves the unnamed road's text, which is the answer");
        else if (name[0] == 0)
            base::ignoreResult(selected->getName(name, 256),
                               "a text that cannot be read is left empty, and the empty text is the answer");
        name[255] = 0;
        data::IDObject_t id = 0;
        selected->getId(&id);
        std::printf("selected: %s (id 0x%08X)\n", platform::toUtf8(name).c_str(), static_cast<unsigned>(id));
    }
    std::fflush(stdout);
}

/// The object choice of a pick as the toolkit's list dialog.
void chooseInDialog(mapview::CPObjectChoiceDialog& dialog) {
    QStringList items;
    for (const std::u16string& entry : dialog.getEntries()) items << QString::fromStdU16String(entry);
    QInputDialog box;
    box.setWindowTitle(QStringLiteral("Obiekty"));
    box.setLabelText(QStringLiteral("Wybierz obiekt:"));
    // The toolkit's own captions are English; the dialog speaks the viewer's language throughout.
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Anuluj"));
    box.setComboBoxItems(items);
    box.setOption(QInputDialog::UseListViewForComboBoxItems);
    QObject::connect(&box, &QInputDialog::textValueChanged, [&](const QString& text) {
        dialog.selectionChanged(static_cast<std::int32_t>(items.indexOf(text)));
    });
    if (box.exec() == QDialog::Accepted)
        dialog.choose(static_cast<std::int32_t>(items.indexOf(box.textValue())));
    else
        dialog.cancel();
}

/// The map window of the viewer: its own keys first (they choose the command and move the view), then the
/// current map command.
class CPViewerWindow : public mapview::CPGPWnd {
public:
    CPViewerWindow() = default;
    ~CPViewerWindow() override { releaseCommands(); }

    /// Shows the night (or the day) map with its background.
    void showNight(bool night) {
        night_ = night;
        if (auto* database = dynamic_cast<mapview::CPGraphicDatabase*>(getDocument())) {
            database->attachProfile(night ? kNightProfile : mapview::kClassGenericGraphicDatabase);
            // What was drawn in the other colours is drawn again.
            database->profileChanged();
        }
        setBackgroundScheme(night ? kNightProfile : mapview::kClassGenericGraphicDatabase);
    }
    bool isNight() const { return night_; }
    /// Called when F7 has switched the colours.
    std::function<void(bool)> nightChanged;

    /// The kernel keeps the window's commands: the window becomes its active map window.
    void activateInKernel() {
        if (kernel::CPKernel* kernel = kernel::CPKernel::existingInstance()) kernel->setActiveWindow(handle());
    }
    /// Makes the command (owned by the kernel from here on) the window's default command.
    void useCommand(mapview::CPCommand* command) {
        kernel::CPKernel* kernel = kernel::CPKernel::existingInstance();
        if (!kernel || !command) {
            delete command;
            return;
        }
        activateInKernel();
        if (base::failed(kernel->setCommand(command))) std::fprintf(stderr, "mapviewer: the command did not start\n");
    }
    /// Runs the command (owned by the kernel from here on) in place of the default one until it ends; Escape or the
    /// choice of another command ends it.
    void useTemporaryCommand(mapview::CPCommand* command) {
        kernel::CPKernel* kernel = kernel::CPKernel::existingInstance();
        if (!kernel) {
            delete command;
            return;
        }
        activateInKernel();
        if (base::failed(kernel->startTemporaryCommand(command)))
            std::fprintf(stderr, "mapviewer: the command did not start\n");
    }
    /// The kernel lets the window's commands go, as when the window goes away.
    void releaseCommands() {
        kernel::CPKernel* kernel = kernel::CPKernel::existingInstance();
        if (!kernel || !handle()) return;
        // A command that would not let go stays the kernel's until it shuts down.
        if (base::failed(kernel->onWindowClosed(handle())))
            std::fprintf(stderr, "mapviewer: the window's command did not end\n");
    }

    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override {
        // The applications of the kernel's modules see the window's messages first.
        if (kernel::CPKernel* kernel = kernel::CPKernel::existingInstance()) {
            if (message == platform::WM_SETFOCUS) activateInKernel();
            if (kernel->routeMessage({handle(), message, wParam, lParam})) return 0;
            if (message == platform::WM_KEYDOWN && wParam == platform::VK_ESCAPE && kernel->getTemporaryCommand()) {
                base::ignoreResult(kernel->stopTemporaryCommand(), "stopping a running command always succeeds");
                return 0;
            }
        }
        if (message == platform::WM_KEYDOWN && onViewerKey(static_cast<std::uint32_t>(wParam))) return 0;
        if (message == platform::WM_CHAR && onViewerChar(static_cast<std::uint32_t>(wParam))) return 0;
        // Closing the window ends the viewer; the window stays until its placement has been kept.
        if (message == platform::WM_CLOSE) {
            platform::MessageLoop::postQuitMessage(0);
            return 0;
        }
        const platform::LResult result = mapview::CPGPWnd::windowProc(message, wParam, lParam);
        if (message == platform::WM_LBUTTONUP || message == platform::WM_RBUTTONDOWN) reportSelection(*this, shown_);
        return result;
    }

private:
    bool onViewerKey(std::uint32_t key) {
        const platform::Rect c = window_.clientRect();
        const int stepX = c.width() / 4, stepY = c.height() / 4;
        switch (key) {
        case platform::VK_LEFT:
            return pan(stepX, 0);
        case platform::VK_RIGHT:
            return pan(-stepX, 0);
        case platform::VK_UP:
            return pan(0, stepY);
        case platform::VK_DOWN:
            return pan(0, -stepY);
        case platform::VK_BACK:
            window_.goBack();
            return 1;
        case platform::VK_RETURN:
            window_.goForward();
            return 1;
        case kF2:
            useCommand(mapview::createPanCommand());
            return 1;
        case kF3:
            useCommand(mapview::createObjectsCommand());
            return 1;
        case kF4:
            useTemporaryCommand(mapview::createZoomInCommand());
            return 1;
        case kF5:
            useTemporaryCommand(mapview::createZoomOutCommand());
            return 1;
        case kF6:
            useTemporaryCommand(mapview::createDistanceMeasureCommand());
            return 1;
        case kF7:
            showNight(!night_);
            if (nightChanged) nightChanged(night_);
            base::ignoreResult(window_.getView()->getLayers()->setDirty(true, mapview::kAllLayers),
                               "a setter of a plain value, which cannot fail");
            base::ignoreResult(window_.updateWindow(true), "a repaint request; a missed one is caught by the next");
            return 1;
        default:
            return 0;
        }
    }
    bool onViewerChar(std::uint32_t ch) {
        if (ch == '+' || ch == '=') return stepScale(-1);
        if (ch == '-') return stepScale(1);
        return 0;
    }

private:
    /// Moves the picture by the pixels; the map moves with it.
    std::intptr_t pan(int dx, int dy) {
        base::SPDPoint a, b;
        base::ignoreResult(window_.screenPointToMap(platform::Point{0, 0}, a),
                           "a transform by the current view, which cannot fail");
        base::ignoreResult(window_.screenPointToMap(platform::Point{dx, dy}, b),
                           "a transform by the current view, which cannot fail");
        base::ignoreResult(window_.scrollView(base::SPDPoint(b.x - a.x, b.y - a.y), mapview::CPGPPoint(dx, dy)),
                           "a repaint request; a missed one is caught by the next");
        base::ignoreResult(window_.updateWindow(false), "a repaint request; a missed one is caught by the next");
        return 1;
    }
    std::intptr_t stepScale(int direction) {
        mapview::CPGPDoc* doc = window_.getDocument();
        if (!doc) return 0;
        std::vector<std::int32_t> scales(
            static_cast<std::size_t>(std::max(0, doc->getScales(nullptr, nullptr, nullptr))));
        if (scales.empty()) return 0;
        doc->getScales(scales.data(), nullptr, nullptr);
        const std::uint32_t now = window_.getCurrentScale(nullptr);
        std::uint32_t next = now;
        if (direction < 0) {
            for (auto it = scales.rbegin(); it != scales.rend(); ++it)
                if (static_cast<std::uint32_t>(*it) < now * 0.98) {
                    next = static_cast<std::uint32_t>(*it);
                    break;
                }
        } else {
            for (std::int32_t s : scales)
                if (static_cast<std::uint32_t>(s) > now * 1.02) {
                    next = static_cast<std::uint32_t>(s);
                    break;
                }
        }
        if (next != now)
            base::ignoreResult(window_.setScale(next, nullptr), "a setter of a plain value, which cannot fail");
        return 1;
    }

    static constexpr std::uint32_t kF2 = platform::VK_F1 + 1, kF3 = platform::VK_F1 + 2, kF4 = platform::VK_F1 + 3,
                                   kF5 = platform::VK_F1 + 4, kF6 = platform::VK_F1 + 5, kF7 = platform::VK_F1 + 6;
    mapview::CPGPWnd& window_ = *this;
    data::CPObject* shown_ = nullptr;
    bool night_ = false;
};

/// The placement record as the settings keep it, and back.
kernel::SPWindowPlacementBlock toBlock(const platform::WindowPlacement& placement) {
    kernel::SPWindowPlacementBlock block{};
    std::memcpy(block.data(), &placement, block.size());
    return block;
}
platform::WindowPlacement fromBlock(const kernel::SPWindowPlacementBlock& block) {
    platform::WindowPlacement placement;
    std::memcpy(&placement, block.data(), block.size());
    return placement;
}

/// A position in the map's units; false outside the map's grid.
bool toMapUnits(const SPGeoPosition& at, base::SPDPoint& out) {
    data::CPObjectCache* cache = data::existingObjectCache();
    base::CPCoordConverter* converter = cache ? cache->getCoordConverter() : nullptr;
    if (!converter) return false;
    double northing = 0, easting = 0;
    converter->geoToGrid(at.lat, at.lon, northing, easting);
    out = base::SPDPoint(std::trunc(cache->metersToUnits(easting)), std::trunc(cache->metersToUnits(northing)));
    return std::fabs(out.x) < 2e9 && std::fabs(out.y) < 2e9;
}

/// A point in the map's units as a geographic position; false without the map's grid.
bool toGeographic(const base::SPDPoint& at, SPGeoPosition& out) {
    data::CPObjectCache* cache = data::existingObjectCache();
    base::CPCoordConverter* converter = cache ? cache->getCoordConverter() : nullptr;
    if (!converter) return false;
    converter->gridToGeo(cache->unitsToMeters(at.y), cache->unitsToMeters(at.x), out.lat, out.lon);
    return true;
}

/// A picture that shows none of the map data is still written, but the user is told where the data lies: a
/// receiver's file recorded elsewhere, or a centre far off, otherwise leaves a blank picture without a word.
void warnWhenNoDataShown(mapview::CPGPWnd& window, const Options& o, const base::SPDRect& shown) {
    base::SPDRect extent;
    if (base::failed(window.getDocument()->getExtent(extent))) return;
    const auto [left, right] = std::minmax(extent.left, extent.right);
    const auto [bottom, top] = std::minmax(extent.bottom, extent.top);
    const auto [shownLeft, shownRight] = std::minmax(shown.left, shown.right);
    const auto [shownBottom, shownTop] = std::minmax(shown.bottom, shown.top);
    if (shownRight >= left && shownLeft <= right && shownTop >= bottom && shownBottom <= top) return;
    SPGeoPosition southWest, northEast;
    if (!toGeographic(base::SPDPoint(left, bottom), southWest) || !toGeographic(base::SPDPoint(right, top), northEast))
        return;
    std::fprintf(stderr,
                 "mapviewer: the picture shows none of the map data, which lies between latitudes %.4f and %.4f and "
                 "longitudes %.4f and %.4f%s\n",
                 std::min(southWest.lat, northEast.lat), std::max(southWest.lat, northEast.lat),
                 std::min(southWest.lon, northEast.lon), std::max(southWest.lon, northEast.lon),
                 !o.nmea.empty() && !o.centre ? "; the receiver's positions lie outside it" : "");
}

/// Calculates the route the options ask for with the process's calculator; the text of what failed, else empty.
std::string calculateRoute(const Options& o) {
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
    if (base::failed(routing::getRouteCalculator(&calculator)) || !calculator) return "no route calculator";
    // The viewer says what failed itself; no kernel window is there to be told.
    calculator->setFailureReportSuppressed(1);
    if (o.route) {
        base::SPDPoint from, to;
        if (!toMapUnits(o.route->first, from) || !toMapUnits(o.route->second, to)) return "a position is off the map";
        if (base::failed(calculator->addStop(from, routing::kRouteTypeQuickest)) ||
            base::failed(calculator->addStop(to, routing::kRouteTypeQuickest)))
            return "no road is near a position of the route";
    } else if (std::error_code error;
               o.routeFile.find('\\') == std::string::npos && !std::filesystem::is_regular_file(o.routeFile, error)) {
        // A host path is checked here, so that its absence is told as such; program paths go to the kernel.
        return "no such route file: " + o.routeFile;
    } else if (base::failed(kernel::loadRoute(programPath(o.routeFile).c_str()))) {
        return o.routeFile + " is no route file that this map can show";
    }
    if (base::failed(calculator->recalculateRoute(routing::kCalcFull)) || !calculator->isRouteValid())
        return "no route joins the stops";
    return {};
}

/// The scale a followed position is shown at when none is asked for: the streets around it and their names.
constexpr std::uint32_t kFollowScale = 10000;

/// Where the fix stands on the map (matched to the route when one is near), or nothing before its first position.
std::optional<base::SPDPoint> fixPosition(const mapviewer::CPGPSFeed* feed) {
    if (!feed || !feed->fix()) return std::nullopt;
    base::SPDPoint at;
    feed->fix()->getTrackedPosition(&at, false);
    if (!feed->fix()->isUpdated() || (at.x == 0 && at.y == 0)) return std::nullopt;
    return at;
}

/// The view the options ask for: the scale about the centre, else the route, else the whole map. A followed
/// position takes the place of the centre that was not given.
void applyView(mapview::CPGPWnd& window, const Options& o, std::optional<base::SPDPoint> follow = std::nullopt) {
    const mapview::CPGPRect client(window.clientRect());
    base::SPDRect extent;
    if (base::failed(window.getDocument()->getExtent(extent))) return;
    const base::SPDRect* routeExtent = nullptr;
    if (auto calculator = routing::peekRouteCalculator();
        calculator && calculator->isRouteValid() && base::succeeded(calculator->getRouteExtent(&routeExtent))) {
        extent = *routeExtent;
        // A margin keeps the flags of the stops at the edges inside the picture.
        const double margin =
            0.15 * std::max(std::fabs(extent.right - extent.left), std::fabs(extent.top - extent.bottom));
        extent.inflate(margin, margin);
        base::ignoreResult(window.getView()->setView(client, extent, 0.0, nullptr, &client),
                           "setting the view always answers success");
    }
    // A window that is not shown has not taken the map's extent from its first size yet.
    if (!window.getView()->isViewSet())
        base::ignoreResult(window.getView()->setView(client, extent, 0.0, nullptr, &client),
                           "setting the view always answers success");
    // Without a centre the frame is centred on the map's data, and without a scale it shows all of it.
    if (follow && o.centre) follow.reset();
    const base::SPDPoint centre = follow.value_or(
        o.centre.value_or(base::SPDPoint((extent.left + extent.right) / 2, (extent.bottom + extent.top) / 2)));
    const std::uint32_t scale = o.scale ? o.scale : follow ? kFollowScale : window.getCurrentScale(nullptr);
    base::SPDRect rect;
    window.worldRectForScale(scale, centre, nullptr, rect);
    base::ignoreResult(window.getView()->setView(client, rect, 0.0, nullptr, &client),
                       "setting the view always answers success");
}

/// The kernel's drawing code from the start of the viewer to its end, with the kernel's resource texts.
struct SPGraphicsModule {
    SPGraphicsModule() {
        base::ignoreResult(mapview::initGraphicsModule(&kernel::kernelResources()),
                           "registering the map window's class always answers success");
    }
    ~SPGraphicsModule() {
        base::ignoreResult(mapview::exitGraphicsModule(), "teardown: nothing is left to undo when letting go fails");
    }
    SPGraphicsModule(const SPGraphicsModule&) = delete;
    SPGraphicsModule& operator=(const SPGraphicsModule&) = delete;
};

/// What the fix took from the receiver, for whoever reads the viewer's output.
void reportFix(const mapviewer::CPGPSFeed& feed) {
    routing::CPGPSData* fix = feed.fix();
    if (!fix) return;
    base::SPDPoint raw, matched;
    fix->getTrackedPosition(&raw, true);
    fix->getTrackedPosition(&matched, false);
    if (!fixPosition(&feed)) {
        std::printf("GPS: %d sentences, no position\n", feed.sentencesTaken());
        return;
    }
    std::printf("GPS: %d sentences, last fix %.6f,%.6f, at %.0f,%.0f, shown at %.0f,%.0f\n", feed.sentencesTaken(),
                fix->getLatitude(true), fix->getLongitude(true), raw.x, raw.y, matched.x, matched.y);
}

int drawToPng(CPViewerWindow& window, const Options& o, const mapviewer::CPGPSFeed* feed) {
    applyView(window, o, fixPosition(feed));
    if (o.click) {
        // The pick reads what the map shows, so the map is drawn once before the click.
        platform::BitmapRef scratch = platform::Bitmap::make(o.width, o.height);
        platform::DeviceContext scratchDevice;
        scratchDevice.selectObject(scratch);
        styling::CPDC scratchDc;
        scratchDc.attach(&scratchDevice);
        scratchDc.loadDeviceMetrics();
        window.drawTo(&scratchDc);
        scratchDc.detach();
        window.useCommand(mapview::createPanCommand());
        const platform::LParam at = platform::makeLParam(o.click->x, o.click->y);
        window.windowProc(platform::WM_LBUTTONDOWN, platform::MK_LBUTTON, at);
        window.windowProc(platform::WM_LBUTTONUP, 0, at);
        base::ignoreResult(window.getView()->getLayers()->setDirty(true, mapview::kAllLayers),
                           "a setter of a plain value, which cannot fail");
    }
    platform::BitmapRef bitmap = platform::Bitmap::make(o.width, o.height);
    platform::DeviceContext device;
    device.selectObject(bitmap);
    styling::CPDC dc;
    dc.attach(&device);
    dc.loadDeviceMetrics();
    window.drawTo(&dc);
    dc.detach();
    const QImage image = platform::wrapBitmapConst(*bitmap);
    if (!image.save(QString::fromStdString(o.png), "PNG")) {
        std::fprintf(stderr, "mapviewer: cannot write %s\n", o.png.c_str());
        return 1;
    }
    // The centre is printed in the units --center takes, so that the same frame can be drawn again.
    const base::SPDRect& shown = window.getView()->getVisibleRect();
    warnWhenNoDataShown(window, o, shown);
    std::printf("Wrote %s (%dx%d, scale 1:%u, centre %.0f,%.0f)\n", o.png.c_str(), o.width, o.height,
                window.getCurrentScale(&dc), (shown.left + shown.right) / 2, (shown.bottom + shown.top) / 2);
    return 0;
}

/// Why a serial port could not be opened: only the ports that the device's device.ini maps are opened.
std::string whyPortFails(const std::u16string& port) {
    const platform::Device* device = platform::currentDevice();
    if (!device) return "no device names its serial ports";
    if (const auto path = device->portPath(port))
        return "the device maps it to " + path->string() + ", which cannot be opened";
    std::string names;
    for (const auto& [name, path] : device->ports()) names += (names.empty() ? "" : ", ") + platform::toUtf8(name);
    return "the device's device.ini maps " + (names.empty() ? std::string("no port") : names) + ", not this one";
}

/// The receiver the options name, bound to the kernel's fix: a picture reads the whole NMEA file at once, a
/// window reads on in the background. Null, said why, when it cannot be read.
std::unique_ptr<mapviewer::CPGPSFeed> startGps(const Options& o, const std::u16string& source) {
    auto feed = std::make_unique<mapviewer::CPGPSFeed>();
    if (base::failed(feed->bind())) {
        std::fprintf(stderr, "mapviewer: the kernel has no GPS fix\n");
        return nullptr;
    }
    if (!o.png.empty()) {
        if (feed->replayAll(source) < 0) {
            std::fprintf(stderr, "mapviewer: cannot read the NMEA file %s\n", o.nmea.c_str());
            return nullptr;
        }
        return feed;
    }
    if (!o.nmea.empty() && !feed->startTrace(source)) {
        std::fprintf(stderr, "mapviewer: cannot read the NMEA file %s\n", o.nmea.c_str());
        return nullptr;
    }
    if (!o.gpsPort.empty()) {
        base::CPSerialPortSettings port;
        port.setPortName(source);
        port.setBaudRate(o.gpsBaud);
        if (!feed->startPort(port)) {
            std::fprintf(stderr, "mapviewer: cannot open the receiver's port %s: %s\n", o.gpsPort.c_str(),
                         whyPortFails(source).c_str());
            return nullptr;
        }
    }
    return feed;
}

/// The window's GPS: each tick looks for new sentences, tells the map that the fix moved and, while the view
/// follows it, keeps the position in the middle of the view.
constexpr std::uintptr_t kGpsTimer = 0x6750;
constexpr std::uint32_t kGpsTimerMs = 200;
mapviewer::CPGPSFeed* g_followedFeed = nullptr;
bool g_followView = false;
/// The scale the view takes at the first fix (0: the one it has); after that the user's zoom holds.
std::uint32_t g_firstFixScale = 0;

void onGpsTimer(mapview::CPGPWnd& window, std::uintptr_t) {
    if (!g_followedFeed || !g_followedFeed->takeNews()) return;
    if (data::CPObjectCache* objects = data::existingObjectCache()) {
        // The marker is drawn again wherever it is.
        base::ignoreResult(
            objects->notifyObjectChangedByObject(base::CPSmartPtr<data::CPObject>(g_followedFeed->fix())),
            "a fix the map does not hold has nothing to redraw");
    }
    if (const auto at = fixPosition(g_followedFeed); at && g_followView) {
        const mapview::CPGPRect client(window.clientRect());
        base::SPDRect rect;
        const std::uint32_t scale = g_firstFixScale ? g_firstFixScale : window.getCurrentScale(nullptr);
        g_firstFixScale = 0;
        window.worldRectForScale(scale, *at, nullptr, rect);
        if (base::succeeded(window.getView()->setView(client, rect, 0.0, nullptr, &client)))
            base::ignoreResult(window.getView()->getLayers()->setDirty(true, mapview::kAllLayers),
                               "a setter of a plain value, which cannot fail");
    }
    base::ignoreResult(window.updateWindow(false), "a repaint request; a missed one is caught by the next");
}

void followGps(mapview::CPGPWnd& window, mapviewer::CPGPSFeed& feed, const Options& o) {
    g_followedFeed = &feed;
    g_followView = !o.centre;
    g_firstFixScale = o.scale ? 0 : kFollowScale;
    if (!window.setTimerProc(kGpsTimer, kGpsTimerMs, &onGpsTimer))
        std::fprintf(stderr, "mapviewer: the window cannot follow the receiver\n");
}

void stopFollowing(mapview::CPGPWnd& window) {
    (void)window.killTimerProc(kGpsTimer);
    g_followedFeed = nullptr;
}

/// The kernel's start for the viewer: the PC flavour with its hooks, and the toolkit (off-screen for a picture).
void startProgram(const Options& o) {
    kernel::initProgram(kernel::FlavourKind::pc);
    kernel::setMessageBoxHook(&printMessage);
    kernel::registerMapViewHooks();
    kernel::registerRoutingModule();
    if (!o.png.empty()) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ensureGuiApplication();
}

/// Only the serial ports that the device's device.ini maps are opened: the viewer takes that map from the device the
/// programs find, and keeps the PC program's paths. False, said why, when there is no device.
bool useDevicePorts() {
    platform::Device device;
    std::string message;
    if (platform::Device::find(device, message)) {
        std::fprintf(stderr, "mapviewer: --gps-port reads a port that the device's device.ini maps: %s\n",
                     message.c_str());
        return false;
    }
    const platform::PathMap pcPaths = platform::paths();
    platform::useDevice(std::move(device));
    platform::setPaths(pcPaths);
    return true;
}

/// The folder the kernel is to attach, as the programs name folders; empty, said why, when there is none.
std::u16string dataFolderOf(const Options& o) {
    if (o.dataFolder.empty()) return defaultDataFolder();
    // A host path is checked here, so that its absence is told as such; program paths (C:\...) go to the kernel.
    if (o.dataFolder.find('\\') == std::string::npos) {
        if (!std::filesystem::is_directory(o.dataFolder)) {
            std::fprintf(stderr, "mapviewer: no such data folder: %s\n", o.dataFolder.c_str());
            return {};
        }
        if (!toolsupport::holdsMapData(o.dataFolder)) {
            std::fprintf(stderr, "mapviewer: %s holds no map data (no .kvdf file); give a folder that mapbuild wrote\n",
                         o.dataFolder.c_str());
            return {};
        }
    }
    return programPath(o.dataFolder);
}

/// Starts the map kernel on the folder, with the stored settings or, without any, the tree's own styling, and
/// makes the viewer's graphic database. Null, said why, when that fails; the kernel is gone then.
mapview::CPGraphicDatabase* attachMap(const Options& o, const std::u16string& folder) {
    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    if (o.config.empty() && base::failed(kernel->getConfig().load())) {
        const std::string missing = toolsupport::usePcStyling(kernel->getConfig(), folder);
        if (!missing.empty()) {
            std::fprintf(stderr, "mapviewer: no kernel settings are stored, and %s\n", missing.c_str());
            kernel::CPKernel::deleteInstance();
            return nullptr;
        }
    }
    // The kernel's trace names the step that was under way when the start failed.
    std::string step;
    kernel::setKernelTraceHook([&step](std::string_view name) { step = name; });
    const base::HRESULT started = kernel->initialize(folder.c_str());
    kernel::setKernelTraceHook(nullptr);
    if (base::failed(started)) {
        std::fprintf(stderr, "mapviewer: the map kernel did not start on %s: its %s failed (0x%08X)%s\n",
                     platform::toUtf8(folder).c_str(), step.c_str(), static_cast<unsigned>(started),
                     step == "data" ? "; the folder holds no map data that mapbuild wrote" : "");
        kernel::CPKernel::deleteInstance();
        return nullptr;
    }
    mapview::CPGraphicDatabase* database = nullptr;
    if (base::failed(
            mapview::graphicDatabaseManager()->createDatabase(mapview::kClassGenericGraphicDatabase, &database))) {
        std::fprintf(stderr, "mapviewer: no graphic database\n");
        kernel::CPKernel::deleteInstance();
        return nullptr;
    }
    return database;
}

/// F7's choice of colours is kept for the next start; a choice that could not be kept is told, and the window
/// goes on in the colours chosen.
void keepNightMode(kernel::CPAutoSaveConfig& autoSave, bool night) {
    if (base::failed(autoSave.setNightMode(night ? 1 : 0)))
        std::fprintf(stderr, "mapviewer: the night mode was not saved\n");
}

/// The window on the screen where it was left, until it is closed; its placement is kept then. The result is the
/// message loop's.
int runWindow(CPViewerWindow& window, const Options& o, kernel::CPAutoSaveConfig& autoSave,
              mapviewer::CPGPSFeed* feed) {
    applyView(window, o, fixPosition(feed));
    if (feed) followGps(window, *feed, o);
    mapview::setObjectChoiceRunner(&chooseInDialog);
    window.useCommand(mapview::createPanCommand());
    window.setFocus();
    window.nightChanged = [&autoSave](bool on) { keepNightMode(autoSave, on); };
    platform::ScreenHost host(window, u"Wendar map", true);
    kernel::SPWindowPlacementBlock kept{};
    if (base::succeeded(autoSave.loadWindowPlacement(kept))) host.setPlacement(fromBlock(kept));
    host.show();
    window.showScaleSlider(true);
    base::ignoreResult(window.updateWindow(true), "a repaint request; a missed one is caught by the next");
    const int result = platform::MessageLoop::current().run();
    if (base::failed(autoSave.saveWindowPlacement(toBlock(host.placement()))))
        std::fprintf(stderr, "mapviewer: the window's placement was not saved\n");
    window.nightChanged = nullptr;
    if (feed) {
        stopFollowing(window);
        feed->stop();
    }
    window.releaseCommands();
    mapview::setObjectChoiceRunner(nullptr);
    return result;
}

/// The map of the attached kernel in the viewer's window, with the route and the receiver the options ask for:
/// drawn into the picture, or shown on the screen until the window is closed. The receiver is handed out, to
/// outlive the window. The result is the program's exit code.
int showMap(const Options& o, mapview::CPGraphicDatabase* database, std::unique_ptr<mapviewer::CPGPSFeed>& feed) {
    CPViewerWindow window;
    // The map window answers 0 also when it made no window: only a window that stands can show or draw the map.
    const base::HRESULT created = window.create(nullptr, mapview::CPGPRect(0, 0, o.width, o.height), o.png.empty());
    if (base::failed(created) || !window.isCreated()) {
        std::fprintf(stderr, "mapviewer: the map window could not be made (0x%08X)\n", static_cast<unsigned>(created));
        return 1;
    }
    base::ignoreResult(window.attachDocument(database),
                       "fails only for a missing document, and the database was made just before");
    kernel::CPAutoSaveConfig& autoSave = kernel::CPKernel::getInstance()->getAutoSaveConfig();
    // A window takes the colours it was left in; a picture only those asked for.
    if (o.night || (o.png.empty() && autoSave.getNightMode() != 0)) window.showNight(true);
    window.windowProc(platform::WM_SIZE, 0, platform::makeLParam(o.width, o.height));
    window.setHistoryEnabled(true, true);
    if (o.route || !o.routeFile.empty()) {
        if (const std::string failure = calculateRoute(o); !failure.empty()) {
            std::fprintf(stderr, "mapviewer: %s\n", failure.c_str());
            return 1;
        }
    }
    const std::u16string gps = !o.nmea.empty() ? programPath(o.nmea) : platform::fromUtf8(o.gpsPort);
    if (!gps.empty() && !(feed = startGps(o, gps))) return 1;
    if (o.png.empty()) return runWindow(window, o, autoSave, feed.get());
    if (feed) reportFix(*feed);
    return drawToPng(window, o, feed.get());
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!mapviewer::parse(argc, argv, options)) return mapviewer::usage();
    if (options.help) return mapviewer::usage(stdout);
    startProgram(options);
    if (!options.gpsPort.empty() && !useDevicePorts()) return 1;
    const SPGraphicsModule graphicsModule;
    if (!options.config.empty() && !installSettings(options.config)) return 1;
    const std::u16string folder = dataFolderOf(options);
    if (folder.empty()) return 1;
    if (const std::string why = toolsupport::whyNotWritable(options.png); !options.png.empty() && !why.empty()) {
        std::fprintf(stderr, "mapviewer: cannot write %s: %s\n", options.png.c_str(), why.c_str());
        return 1;
    }
    mapview::CPGraphicDatabase* database = attachMap(options, folder);
    if (!database) return 1;
    std::unique_ptr<mapviewer::CPGPSFeed> feed;
    const int result = showMap(options, database, feed);
    // The receiver stops after the window that followed it, and before the kernel that holds its fix.
    feed.reset();
    kernel::CPKernel::deleteInstance();
    return result;
}
