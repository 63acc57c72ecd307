// mapframe: draws one frame of the device program's 3D map into a PNG file, through the 3D engine, the scene
// presentations and the OpenGL ES renderer on an off-screen surface, without a display.
//
//   mapframe DATA_FOLDER OUT.png [--lat L --lon L] [--scale STEP] [--heading DEG] [--tilt DEG] [--night]
//            [--route FROM TO]
//
// DATA_FOLDER is a device folder (device.ini beside storage/) or a folder inside one, such as its map folder; the
// device's kernel settings name the maps and the styling. The frame has the device's screen size (800 x 480 on
// the demo device). Without --lat and --lon the frame is centred on the middle of the map data; --scale is a scale
// denominator (1 : STEP, 10000 by default), --heading the direction of travel that points up, --tilt the angle away
// from looking straight down (0 to 65). --night draws with the night profile.

#include "base/file_path.h"
#include "data/object_cache.h"
#include "device/engine3d/camera3d_impl.h"
#include "device/engine3d/engine.h"
#include "device/engine3d/map_window_parts.h"
#include "device/engine3d/view_context.h"
#include "device/renderer/gl_context_impl.h"
#include "device/renderer/gles_api.h"
#include "device/renderer/view3d_impl.h"
#include "geometry/point_geometry.h"
#include "kernel/config/message_box.h"
#include "kernel/config/settings_loader.h"
#include "kernel/kernel.h"
#include "platform/os/device.h"
#include "platform/os/library.h"
#include "platform/os/text.h"

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

WENDAR_MODULE_VERSION(2, 1, 0, 0, "2.1");

namespace {

namespace fs = std::filesystem;

struct Options {
    fs::path data;
    std::string out;
    std::optional<double> lat, lon;
    std::int32_t scale = 10000;
    double heading = 0.0;
    double tilt = 0.0;
    bool night = false;
};

int usage() {
    std::fprintf(stderr,
                 "usage: mapframe DATA_FOLDER OUT.png [--lat L --lon L] [--scale STEP] [--heading DEG] "
                 "[--tilt DEG] [--night]\n");
    return 2;
}

/// A number of the whole text within the range, else nothing.
std::optional<double> number(const char* text, double low, double high) {
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (*end != 0 || !(v >= low && v <= high)) return std::nullopt;
    return v;
}

bool parse(int argc, char** argv, Options& o) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        auto value = [&](double low, double high) {
            ++i;
            const std::optional<double> v = number(next, low, high);
            if (!v) std::fprintf(stderr, "mapframe: %s needs a number from %g to %g\n", a.c_str(), low, high);
            return v;
        };
        if (a == "--night") {
            o.night = true;
        } else if (a == "--lat") {
            if (!(o.lat = value(-90, 90))) return false;
        } else if (a == "--lon") {
            if (!(o.lon = value(-180, 180))) return false;
        } else if (a == "--heading") {
            const auto v = value(-360, 360);
            if (!v) return false;
            o.heading = *v;
        } else if (a == "--tilt") {
            const auto v = value(0, 65);
            if (!v) return false;
            o.tilt = *v;
        } else if (a == "--scale") {
            const auto v = value(1000, device::CPView3D::kLargestScale);
            if (!v) return false;
            o.scale = static_cast<std::int32_t>(*v);
        } else if (!a.empty() && a[0] != '-') {
            positional.push_back(a);
        } else {
            std::fprintf(stderr, "mapframe: unknown argument %s\n", a.c_str());
            return false;
        }
    }
    if (positional.size() != 2) return false;
    if (o.lat.has_value() != o.lon.has_value()) {
        std::fprintf(stderr, "mapframe: --lat and --lon go together\n");
        return false;
    }
    o.data = positional[0];
    o.out = positional[1];
    return true;
}

/// The device folder at or above the folder.
std::optional<fs::path> deviceFolder(fs::path folder) {
    std::error_code error;
    folder = fs::weakly_canonical(folder, error);
    for (; !folder.empty(); folder = folder.parent_path()) {
        if (fs::exists(folder / "device.ini")) return folder;
        if (folder == folder.root_path()) break;
    }
    return std::nullopt;
}

/// The map point to centre on: the given place, else the middle of the data.
std::optional<std::pair<double, double>> centreOf(const Options& o) {
    data::CPObjectCache* cache = data::objectCache();
    if (!cache) return std::nullopt;
    if (o.lat) {
        base::CPCoordConverter* converter = cache->getCoordConverter();
        if (!converter) return std::nullopt;
        double northing = 0, easting = 0;
        converter->geoToGrid(*o.lat, *o.lon, northing, easting);
        return std::pair{cache->metersToUnits(easting), cache->metersToUnits(northing)};
    }
    geometry::CPPointGeometry min, max;
    if (base::failed(cache->getExtent(&min, &max)) || cache->hasNoExtent()) return std::nullopt;
    return std::pair{(min.x() + max.x()) / 2.0, (min.y() + max.y()) / 2.0};
}

/// The kernel's messages go to the error output, as the tool has no window to show them in.
void printMessage(const char16_t* text, const char16_t* caption, std::uint32_t) {
    std::fprintf(stderr, "mapframe: [%s] %s\n", platform::toUtf8(caption ? caption : u"").c_str(),
                 platform::toUtf8(text ? text : u"").c_str());
}

/// Timers of a frame that is drawn once: nothing repeats.
struct NoTimers : device::CPTimerService {
    std::uintptr_t setTimer(std::uintptr_t id, std::uint32_t, int) override { return id; }
    void killTimer(std::uintptr_t) override {}
};

bool writePng(const std::vector<std::uint32_t>& frame, int width, int height, const std::string& path) {
    // 0xAABBGGRR words are the bytes R, G, B, A in memory.
    QImage image(reinterpret_cast<const uchar*>(frame.data()), width, height, width * 4, QImage::Format_RGBA8888);
    return image.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(path), "PNG");
}

int drawFrame(const Options& o) {
    using namespace device;
    if (loadGLESLibrary(1) != 1) {
        std::fprintf(stderr, "mapframe: OpenGL ES and EGL cannot be loaded\n");
        return 1;
    }
    CPGLContextImpl gl;
    if (!gl.init(nullptr, nullptr, 0)) {
        std::fprintf(stderr, "mapframe: EGL gives no off-screen OpenGL ES context\n");
        return 1;
    }
    kernel::setMessageBoxHook(&printMessage);
    std::string step;
    kernel::setKernelTraceHook([&step](std::string_view name) { step = name; });
    CP3DEngine& engine = CP3DEngine::getInstance();
    if (engine.init(nullptr) != 1) {
        std::fprintf(stderr, "mapframe: the map kernel did not start on %s (at its %s)\n", o.data.string().c_str(),
                     step.empty() ? "settings" : step.c_str());
        return 1;
    }
    const auto centre = centreOf(o);
    if (!centre) {
        std::fprintf(stderr, "mapframe: no map data is attached, or it has no place for %s\n",
                     o.lat ? "--lat and --lon" : "its middle");
        engine.shutdown();
        return 1;
    }

    NoTimers timers;
    SPMapWindowParts parts = makeMapWindowParts(timers);
    auto* view = static_cast<CPView3DImpl*>(parts.view.get());
    // The frame draws into the tool's own surface.
    parts.glContext.reset();
    CPGLContext::setCurrent(&gl);
    CPViewContext3D context(std::move(parts.view), std::move(parts.renderContext), std::move(parts.renderer));
    parts.camera->setView(&context);
    context.init(parts.camera.get());
    const std::int32_t width = gl.surfaceWidth(), height = gl.surfaceHeight();
    parts.camera->onSize({fixedFromInt(width), fixedFromInt(height)});
    if (o.night) context.setProfile(kNightProfileA);
    view->setTargetMapPoint(static_cast<float>(centre->first * 0.001), static_cast<float>(centre->second * 0.001),
                            o.scale);
    view->m_fxHeading = view->m_fxHeadingTarget = fixedFromFloat(static_cast<float>(o.heading)).word;
    view->m_fxTilt = fixedFromFloat(static_cast<float>(o.tilt)).word;
    context.render(kFrameRebuild, 1);

    std::int32_t w = 0, h = 0;
    gl.makeCurrent();
    const std::vector<std::uint32_t> frame = gl.readFrame(w, h);
    gl.releaseCurrent();
    int result = 0;
    if (frame.empty() || !writePng(frame, w, h, o.out)) {
        std::fprintf(stderr, "mapframe: cannot write %s\n", o.out.c_str());
        result = 1;
    } else {
        const SPGLMapRect shown = view->visibleMapRect();
        std::printf("Wrote %s (%dx%d, 1 : %d, centre %.0f %.0f, shown %d %d to %d %d)\n", o.out.c_str(), w, h,
                    view->m_nScale, centre->first, centre->second, shown.left, shown.top, shown.right, shown.bottom);
    }
    gl.makeCurrent();
    context.renderer()->releaseResources();
    gl.release();
    engine.shutdown();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage();
    const std::optional<fs::path> folder = deviceFolder(options.data);
    if (!folder) {
        std::fprintf(stderr, "mapframe: %s lies in no device folder (device.ini beside storage/)\n",
                     options.data.string().c_str());
        return 1;
    }
    setenv("WENDAR_DEVICE", folder->c_str(), 1);
    platform::Device device;
    std::string message;
    if (platform::Device::find(device, message)) {
        std::fprintf(stderr, "mapframe: %s\n", message.c_str());
        return 1;
    }
    platform::useDevice(std::move(device));
    kernel::initProgram(kernel::FlavourKind::device);
    base::setApplicationPath(u"\\Wendar\\Wendar.exe");
    // The device program's settings lie in its folder on the device.
    kernel::CPSettingsLoader::useProgramFolder(u"\\Wendar");
    return drawFrame(options);
}
