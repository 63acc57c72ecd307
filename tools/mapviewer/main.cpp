// mapviewer: starts the PC program's map kernel on a data folder (by default the demo device's maps) and shows
// the map in a map window over the generic graphic database. With --png it draws one frame off-screen into a
// PNG file and ends, so that the map can be looked at without a display.
//
//   mapviewer [--config FILE.reg] [DATA_FOLDER] [--png FILE [--width W] [--height H] [--scale N] [--center X,Y]
//             [--click X,Y]] [--night] [--route FROM_LAT,FROM_LON TO_LAT,TO_LON | --load-route FILE]
//
// --night shows the map with the night profile on the night background.
//
// The window comes back where it was left and in the colours it was left in: its placement and the night mode
// are kept in the user's auto-save settings. F7 switches between the day and the night map.
// --route calculates the quickest route between the two positions, --load-route the route of a route file, and
// the map shows it with its stops; without --center and --scale the view frames the route.
// --click clicks the picture's pixel with the pan command before drawing and prints what it selected.
//
// DATA_FOLDER is any folder that the map builder wrote (by default the demo device's maps). The kernel takes its
// settings from the PC program's settings store (WENDAR_REGISTRY, else the user's); --config first stores those of
// a registry export text there, as the installer does. When the store holds none, the map is drawn with the styling
// files of this tree.
//
// In the window the pan command is current: dragging moves the map, a click selects the object under the cursor
// (its name is printed), and holding the button near an edge pans. F2 to F6 choose the command: F2 pan, F3 objects
// (a drag draws a rectangle that a click inside zooms to), F4 zoom in, F5 zoom out, F6 distance measure. Arrow
// keys pan, + and - step through the scale list, Backspace and Enter go back and forward in the view history;
// the slider at the right edge sets the scale.

#include "attach/resources.h"
#include "attach/route_files.h"
#include "base/coords/coord_converter.h"
#include "config/auto_save_config.h"
#include "config/kernel_config.h"
#include "config/message_box.h"
#include "data/object_cache.h"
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

#include <QImage>
#include <QInputDialog>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

WENDAR_MODULE_VERSION(2, 1, 0, 0, "2.1");

namespace {

struct SPGeoPosition {
    double lat = 0, lon = 0;
};

/// LAT,LON in degrees, else nothing.
std::optional<SPGeoPosition> position(const char* text) {
    double lat = 0, lon = 0;
    char rest = 0;
    if (!text || std::sscanf(text, "%lf,%lf%c", &lat, &lon, &rest) != 2 || std::fabs(lat) > 90 || std::fabs(lon) > 180)
        return std::nullopt;
    return SPGeoPosition{lat, lon};
}

/// The profile of the night map.
constexpr std::uint16_t kNightProfile = 227;

struct Options {
    std::string config;
    std::string dataFolder;
    std::string png;
    int width = 800;
    int height = 480;
    std::uint32_t scale = 0;
    std::optional<base::SPDPoint> centre;
    std::optional<platform::Point> click;
    bool night = false;
    std::optional<std::pair<SPGeoPosition, SPGeoPosition>> route;
    std::string routeFile;
    bool help = false;
};

void printMessage(const char16_t* text, const char16_t* caption, std::uint32_t) {
    std::fprintf(stderr, "[%s] %s\n", platform::toUtf8(caption ? caption : u"").c_str(),
                 platform::toUtf8(text ? text : u"").c_str());
}

constexpr const char* kUsage =
    "usage: mapviewer [--config FILE.reg] [DATA_FOLDER] [options]\n"
    "  DATA_FOLDER          a folder that mapbuild wrote (default: the demo device's maps)\n"
    "  --config FILE.reg    stores the kernel settings of a registry export text first (default: the stored\n"
    "                       settings, else the styling of this tree)\n"
    "  --png FILE           draws one frame into the PNG file and ends, without a window\n"
    "  --width W --height H the frame's size in pixels, up to 8000 (default 800 x 480)\n"
    "  --scale N            the scale 1 : N (default: the whole map, or the route)\n"
    "  --center X,Y         the frame's centre in map units, as the frame's own line prints it\n"
    "  --click X,Y          clicks the frame's pixel X,Y and prints what it selected\n"
    "  --night              the night colours\n"
    "  --route FROM_LAT,FROM_LON TO_LAT,TO_LON\n"
    "                       the quickest route between two positions in degrees\n"
    "  --load-route FILE    the route of a route file\n";

int usage(std::FILE* to = stderr) {
    std::fputs(kUsage, to);
    return to == stderr ? 2 : 0;
}

/// A positive decimal number of the whole text, else nothing.
std::optional<long> number(const char* text) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != 0 || value <= 0) return std::nullopt;
    return value;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        auto take = [&]() -> const char* {
            ++i;
            return next;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
            return true;
        } else if (a == "--config" && next) {
            o.config = take();
        } else if (a == "--png" && next) {
            o.png = take();
        } else if ((a == "--width" || a == "--height" || a == "--scale") && next) {
            const std::optional<long> v = number(take());
            if (!v || *v > 20000000) {
                std::fprintf(stderr, "mapviewer: %s needs a positive number\n", a.c_str());
                return false;
            }
            if (a == "--width") o.width = static_cast<int>(*v);
            if (a == "--height") o.height = static_cast<int>(*v);
            if (a == "--scale") o.scale = static_cast<std::uint32_t>(*v);
        } else if (a == "--center" && next) {
            double x = 0, y = 0;
            char rest = 0;
            if (std::sscanf(take(), "%lf,%lf%c", &x, &y, &rest) != 2) {
                std::fprintf(stderr, "mapviewer: --center needs X,Y in map units\n");
                return false;
            }
            o.centre = base::SPDPoint(x, y);
        } else if (a == "--route" && next && i + 2 < argc) {
            const auto from = position(take()), to = position(argv[++i]);
            if (!from || !to) {
                std::fprintf(stderr, "mapviewer: --route needs two positions LAT,LON in degrees\n");
                return false;
            }
            o.route = std::pair(*from, *to);
        } else if (a == "--load-route" && next) {
            o.routeFile = take();
        } else if (a == "--night") {
            o.night = true;
        } else if (a == "--click" && next) {
            int x = 0, y = 0;
            char rest = 0;
            if (std::sscanf(take(), "%d,%d%c", &x, &y, &rest) != 2 || x < 0 || y < 0) {
                std::fprintf(stderr, "mapviewer: --click needs X,Y in pixels of the picture\n");
                return false;
            }
            o.click = platform::Point{x, y};
        } else if (!a.empty() && a[0] != '-' && o.dataFolder.empty()) {
            o.dataFolder = a;
        } else {
            if (a[0] == '-' && !next && a != "--night")
                std::fprintf(stderr, "mapviewer: %s needs a value\n", a.c_str());
            else
                std::fprintf(stderr, "mapviewer: unknown argument %s\n", a.c_str());
            return false;
        }
    }
    if (o.route && !o.routeFile.empty()) {
        std::fprintf(stderr, "mapviewer: --route and --load-route exclude each other\n");
        return false;
    }
    if (o.width > 8000 || o.height > 8000) {
        std::fprintf(stderr, "mapviewer: the picture may be at most 8000 pixels wide and high\n");
        return false;
    }
    return true;
}

/// The demo device's map folder, as the programs name host folders.
std::u16string defaultDataFolder() {
    platform::Device device;
    std::string message;
    if (platform::Device::find(device, message)) {
        std::fprintf(stderr, "mapviewer: %s\n", message.c_str());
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
    db->getSelectedObject(&selected);
    if (selected.get() == last) return;
    last = selected.get();
    if (!selected) {
        std::printf("nothing selected\n");
    } else {
        char16_t name[256] = {};
        selected->getDisplayName(name, 256);
        // Objects without a display name, such as the route, still have a name of their own.
        if (name[0] == 0) selected->getName(name, 256);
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
    ~CPViewerWindow() override { useCommand(nullptr); }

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

    /// Makes the command current (null: none), deactivating the one before.
    void useCommand(mapview::CPCommand* command) {
        if (command_) command_->deactivate();
        command_.reset(command);
        if (command_) command_->activate(this);
    }

    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override {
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
            useCommand(mapview::createZoomInCommand());
            return 1;
        case kF5:
            useCommand(mapview::createZoomOutCommand());
            return 1;
        case kF6:
            useCommand(mapview::createDistanceMeasureCommand());
            return 1;
        case kF7:
            showNight(!night_);
            if (nightChanged) nightChanged(night_);
            window_.getView()->getLayers()->setDirty(true, mapview::kAllLayers);
            window_.updateWindow(true);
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
        window_.screenPointToMap(platform::Point{0, 0}, a);
        window_.screenPointToMap(platform::Point{dx, dy}, b);
        window_.scrollView(base::SPDPoint(b.x - a.x, b.y - a.y), mapview::CPGPPoint(dx, dy));
        window_.updateWindow(false);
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
        if (next != now) window_.setScale(next, nullptr);
        return 1;
    }

    static constexpr std::uint32_t kF2 = platform::VK_F1 + 1, kF3 = platform::VK_F1 + 2, kF4 = platform::VK_F1 + 3,
                                   kF5 = platform::VK_F1 + 4, kF6 = platform::VK_F1 + 5, kF7 = platform::VK_F1 + 6;
    mapview::CPGPWnd& window_ = *this;
    std::unique_ptr<mapview::CPCommand> command_;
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
    } else if (base::failed(kernel::loadRoute(programPath(o.routeFile).c_str()))) {
        return o.routeFile + " is no route file that this map can show";
    }
    if (base::failed(calculator->recalculateRoute(routing::kCalcFull)) || !calculator->isRouteValid())
        return "no route joins the stops";
    return {};
}

/// The view the options ask for: the scale about the centre, else the route, else the whole map.
void applyView(mapview::CPGPWnd& window, const Options& o) {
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
        window.getView()->setView(client, extent, 0.0, nullptr, &client);
    }
    // A window that is not shown has not taken the map's extent from its first size yet.
    if (!window.getView()->isViewSet()) window.getView()->setView(client, extent, 0.0, nullptr, &client);
    // Without a centre the frame is centred on the map's data, and without a scale it shows all of it.
    const base::SPDPoint centre =
        o.centre.value_or(base::SPDPoint((extent.left + extent.right) / 2, (extent.bottom + extent.top) / 2));
    const std::uint32_t scale = o.scale ? o.scale : window.getCurrentScale(nullptr);
    base::SPDRect rect;
    window.worldRectForScale(scale, centre, nullptr, rect);
    window.getView()->setView(client, rect, 0.0, nullptr, &client);
}

/// The kernel's drawing code from the start of the viewer to its end, with the kernel's resource texts.
struct SPGraphicsModule {
    SPGraphicsModule() { mapview::initGraphicsModule(&kernel::kernelResources()); }
    ~SPGraphicsModule() { mapview::exitGraphicsModule(); }
    SPGraphicsModule(const SPGraphicsModule&) = delete;
    SPGraphicsModule& operator=(const SPGraphicsModule&) = delete;
};

int drawToPng(CPViewerWindow& window, const Options& o) {
    applyView(window, o);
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
        window.getView()->getLayers()->setDirty(true, mapview::kAllLayers);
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
    std::printf("Wrote %s (%dx%d, scale 1:%u, centre %.0f,%.0f)\n", o.png.c_str(), o.width, o.height,
                window.getCurrentScale(&dc), (shown.left + shown.right) / 2, (shown.bottom + shown.top) / 2);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();
    if (options.help) return usage(stdout);
    kernel::initProgram(kernel::FlavourKind::pc);
    kernel::setMessageBoxHook(&printMessage);
    kernel::registerMapViewHooks();
    kernel::registerRoutingModule();
    if (!options.png.empty()) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    platform::ensureGuiApplication();
    const SPGraphicsModule graphicsModule;

    if (!options.config.empty() && !installSettings(options.config)) return 1;
    std::u16string folder;
    if (!options.dataFolder.empty()) {
        // A host path is checked here, so that its absence is told as such; program paths (C:\...) go to the kernel.
        if (options.dataFolder.find('\\') == std::string::npos) {
            if (!std::filesystem::is_directory(options.dataFolder)) {
                std::fprintf(stderr, "mapviewer: no such data folder: %s\n", options.dataFolder.c_str());
                return 1;
            }
            if (!toolsupport::holdsMapData(options.dataFolder)) {
                std::fprintf(stderr,
                             "mapviewer: %s holds no map data (no .kvdf file); give a folder that mapbuild wrote\n",
                             options.dataFolder.c_str());
                return 1;
            }
        }
        folder = programPath(options.dataFolder);
    } else {
        folder = defaultDataFolder();
        if (folder.empty()) return 1;
    }

    kernel::CPKernel* kernel = kernel::CPKernel::getInstance();
    // Without stored settings the tree's own styling draws the folder.
    if (options.config.empty() && base::failed(kernel->getConfig().load())) {
        const std::string missing = toolsupport::usePcStyling(kernel->getConfig(), folder);
        if (!missing.empty()) {
            std::fprintf(stderr, "mapviewer: no kernel settings are stored, and %s\n", missing.c_str());
            kernel::CPKernel::deleteInstance();
            return 1;
        }
    }
    std::string step;
    kernel::setKernelTraceHook([&step](std::string_view name) { step = name; });
    const base::HRESULT started = kernel->initialize(folder.c_str());
    kernel::setKernelTraceHook(nullptr);
    if (base::failed(started)) {
        std::fprintf(stderr, "mapviewer: the map kernel did not start on %s: its %s failed (0x%08X)%s\n",
                     platform::toUtf8(folder).c_str(), step.c_str(), static_cast<unsigned>(started),
                     step == "data" ? "; the folder holds no map data that mapbuild wrote" : "");
        kernel::CPKernel::deleteInstance();
        return 1;
    }
    mapview::CPGraphicDatabase* database = nullptr;
    if (base::failed(
            mapview::graphicDatabaseManager()->createDatabase(mapview::kClassGenericGraphicDatabase, &database))) {
        std::fprintf(stderr, "mapviewer: no graphic database\n");
        kernel::CPKernel::deleteInstance();
        return 1;
    }

    int result = 0;
    {
        CPViewerWindow window;
        window.create(nullptr, mapview::CPGPRect(0, 0, options.width, options.height), options.png.empty());
        window.attachDocument(database);
        kernel::CPAutoSaveConfig& autoSave = kernel->getAutoSaveConfig();
        // A window takes the colours it was left in; a picture only those asked for.
        const bool night = options.night || (options.png.empty() && autoSave.getNightMode() != 0);
        if (night) window.showNight(true);
        window.windowProc(platform::WM_SIZE, 0, platform::makeLParam(options.width, options.height));
        window.setHistoryEnabled(true, true);
        const std::string failure = options.route || !options.routeFile.empty() ? calculateRoute(options) : "";
        if (!failure.empty()) {
            std::fprintf(stderr, "mapviewer: %s\n", failure.c_str());
            result = 1;
        } else if (!options.png.empty()) {
            result = drawToPng(window, options);
        } else {
            applyView(window, options);
            mapview::setObjectChoiceRunner(&chooseInDialog);
            window.useCommand(mapview::createPanCommand());
            window.setFocus();
            window.nightChanged = [&autoSave](bool on) { (void)autoSave.setNightMode(on ? 1 : 0); };
            platform::ScreenHost host(window, u"Wendar map", true);
            kernel::SPWindowPlacementBlock kept{};
            if (base::succeeded(autoSave.loadWindowPlacement(kept))) host.setPlacement(fromBlock(kept));
            host.show();
            window.showScaleSlider(true);
            window.updateWindow(true);
            result = platform::MessageLoop::current().run();
            if (base::failed(autoSave.saveWindowPlacement(toBlock(host.placement()))))
                std::fprintf(stderr, "mapviewer: the window's placement was not saved\n");
            window.nightChanged = nullptr;
            window.useCommand(nullptr);
            mapview::setObjectChoiceRunner(nullptr);
        }
    }
    kernel::CPKernel::deleteInstance();
    return result;
}
