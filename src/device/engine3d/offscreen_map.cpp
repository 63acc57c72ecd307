/*
 * Runs the map engine without a window and draws into a surface that this object owns. openDevice
 * prepares the process, then start brings up the GL library, the surface, the engine and the map
 * window parts, in that order. After that, look places the camera and the vehicle, render draws a
 * frame and readFrame fetches its pixels. The data queries go to the shared object cache and not
 * to the view, so they depend on attached data only. The destructor takes everything down through
 * stop.
 */
#include "device/engine3d/offscreen_map.h"

#include "base/file_path.h"
#include "config/settings_loader.h"
#include "data/object_cache.h"
#include "device/engine3d/engine.h"
#include "device/engine3d/map_window_parts.h"
#include "device/renderer/gles_api.h"
#include "device/renderer/view3d_impl.h"
#include "geometry/point_geometry.h"
#include "kernel/kernel.h"
#include "platform/os/device.h"

#include <algorithm>
#include <cstdlib>

namespace device {

CPOffscreenMap::CPOffscreenMap() = default;

bool CPOffscreenMap::openDevice(const std::string& folder, std::string& message) {
    // The last argument lets this folder replace a value that the environment already holds.
    setenv("WENDAR_DEVICE", folder.c_str(), 1);
    platform::Device device;
    if (platform::Device::find(device, message)) return false;
    // The device must be in use before initProgram and the program folder below, which set the
    // kernel up on it.
    platform::useDevice(std::move(device));
    kernel::initProgram(kernel::FlavourKind::device);
    base::setApplicationPath(u"\\Wendar\\Wendar.exe");
    // The device program's settings lie in its folder on the device.
    kernel::CPSettingsLoader::useProgramFolder(u"\\Wendar");
    return true;
}

CPOffscreenMap::~CPOffscreenMap() { stop(); }

// Each early return leaves the view, context and camera unset. The drawing methods then do
// nothing, and stop releases only what was reached.
bool CPOffscreenMap::start(std::string& message) {
    if (loadGLESLibrary(1) != 1) {
        message = "OpenGL ES and EGL cannot be loaded";
        return false;
    }
    if (!m_gl.init(nullptr, nullptr, 0)) {
        message = "EGL gives no off-screen OpenGL ES context";
        return false;
    }
    std::string step;
    // The hook keeps the name of the latest start step, so a failure can say where it happened. It
    // refers to the local string and must therefore be removed before this function returns, on
    // success and on failure alike.
    kernel::setKernelTraceHook([&step](std::string_view name) { step = name; });
    const bool started = CP3DEngine::getInstance().init(nullptr) == 1;
    kernel::setKernelTraceHook(nullptr);
    if (!started) {
        // An empty step means that the start failed before any step was reported, and the message
        // then names the settings.
        message = "the map kernel did not start (at its " + (step.empty() ? std::string("settings") : step) + ")";
        return false;
    }
    m_bEngine = true;
    SPMapWindowParts parts = makeMapWindowParts(m_timers);
    // The plain pointer is taken before the view moves into the context, which owns it from then
    // on. The cast relies on makeMapWindowParts supplying a CPView3DImpl.
    m_pView = static_cast<CPView3DImpl*>(parts.view.get());
    // Frames go to this object's own surface.
    parts.glContext.reset();
    CPGLContext::setCurrent(&m_gl);
    m_pContext = std::make_unique<CPViewContext3D>(std::move(parts.view), std::move(parts.renderContext),
                                                   std::move(parts.renderer));
    m_pCamera = std::move(parts.camera);
    // Camera and context refer to each other: the camera gets its view first, then the context is
    // initialised with the camera. The size comes last, in fixed point, when both are connected.
    m_pCamera->setView(m_pContext.get());
    m_pContext->init(m_pCamera.get());
    m_pCamera->onSize({fixedFromInt(m_gl.surfaceWidth()), fixedFromInt(m_gl.surfaceHeight())});
    return true;
}

bool CPOffscreenMap::dataCentre(double& x, double& y) const {
    data::CPObjectCache* cache = data::objectCache();
    geometry::CPPointGeometry min, max;
    // A cache without an extent counts as no data, so x and y stay untouched. Otherwise corners at
    // 1000 and 5000 give a centre of 3000.
    if (!cache || base::failed(cache->getExtent(&min, &max)) || cache->hasNoExtent()) return false;
    x = (min.x() + max.x()) / 2.0;
    y = (min.y() + max.y()) / 2.0;
    return true;
}

bool CPOffscreenMap::dataExtent(double& left, double& bottom, double& right, double& top) const {
    data::CPObjectCache* cache = data::objectCache();
    geometry::CPPointGeometry min, max;
    if (!cache || base::failed(cache->getExtent(&min, &max)) || cache->hasNoExtent()) return false;
    // Sorting each axis keeps left and bottom the smaller values, whichever corner the cache
    // reports first.
    left = std::min(min.x(), max.x());
    right = std::max(min.x(), max.x());
    bottom = std::min(min.y(), max.y());
    top = std::max(min.y(), max.y());
    return true;
}

bool CPOffscreenMap::mapToGeographic(double x, double y, double& latitude, double& longitude) const {
    data::CPObjectCache* cache = data::objectCache();
    base::CPCoordConverter* converter = cache ? cache->getCoordConverter() : nullptr;
    if (!converter) return false;
    // The converter takes the northing before the easting, so y goes first. It works in metres,
    // hence the conversion from map units.
    converter->gridToGeo(cache->unitsToMeters(y), cache->unitsToMeters(x), latitude, longitude);
    return true;
}

bool CPOffscreenMap::geographicToMap(double latitude, double longitude, double& x, double& y) const {
    data::CPObjectCache* cache = data::objectCache();
    base::CPCoordConverter* converter = cache ? cache->getCoordConverter() : nullptr;
    if (!converter) return false;
    double northing = 0, easting = 0;
    converter->geoToGrid(latitude, longitude, northing, easting);
    x = cache->metersToUnits(easting);
    y = cache->metersToUnits(northing);
    return true;
}

double CPOffscreenMap::metresToMap(double metres) const {
    const data::CPObjectCache* cache = data::objectCache();
    return cache ? cache->metersToUnits(metres) : metres;
}

void CPOffscreenMap::look(double x, double y, std::int32_t scale, double heading, double tilt) {
    // start sets the view, the context and the camera with no failure exit between them, so this
    // one check covers all three.
    if (!m_pView) return;
    // The view takes thousandths of the map units that the renderer takes below: x = 254779 is
    // passed here as 254.779 and to setPositionPoint unchanged.
    m_pView->setTargetMapPoint(static_cast<float>(x * 0.001), static_cast<float>(y * 0.001), scale);
    // Current and target heading get the same value, which leaves no turn between them to play out
    // over later frames.
    m_pView->m_fxHeading = m_pView->m_fxHeadingTarget = fixedFromFloat(static_cast<float>(heading)).word;
    m_pCamera->setTiltAngle(static_cast<float>(tilt));
    m_pCamera->setMode(tilt > 0.0 ? 1 : CPCamera3D::kModeFollow, 0);
    // Written after the camera calls, so that the view ends up with exactly this tilt whatever
    // they did to it.
    m_pView->m_fxTilt = fixedFromFloat(static_cast<float>(tilt)).word;
    CPGLRenderer& renderer = *m_pContext->renderer();
    renderer.setPositionPoint(static_cast<float>(x), static_cast<float>(y));
    // The renderer's heading has the opposite sign: a view heading of 90 is passed as -90.
    renderer.setPositionHeading(fixedFromFloat(static_cast<float>(-heading)).word);
    renderer.setPositionFix(1);
}

void CPOffscreenMap::setNight(bool night) {
    if (m_pContext) m_pContext->setProfile(night ? kNightProfileA : kStartProfile);
}

void CPOffscreenMap::render(int type) {
    if (m_pContext) m_pContext->render(type, 1);
}

std::vector<std::uint32_t> CPOffscreenMap::readFrame(std::int32_t& width, std::int32_t& height) {
    // Reading pixels needs the context current on this thread. It is released again once the frame
    // has been copied out.
    m_gl.makeCurrent();
    std::vector<std::uint32_t> frame = m_gl.readFrame(width, height);
    m_gl.releaseCurrent();
    return frame;
}

// The order matters: GL objects can be deleted only while their context is current, so the
// renderer frees them before the context object and the surface go. The engine is shut down last,
// and only if start got it running.
void CPOffscreenMap::stop() {
    if (m_pContext) {
        m_gl.makeCurrent();
        m_pContext->renderer()->releaseResources();
    }
    m_pContext.reset();
    m_pCamera.reset();
    m_gl.release();
    if (m_bEngine) CP3DEngine::getInstance().shutdown();
    m_bEngine = false;
}

}  // namespace device
