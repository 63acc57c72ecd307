#pragma once

// The device program's 3D map drawn off screen: the map kernel started on the current device's program folder,
// the 3D engine, a map window's parts (view, render context, frame renderer, camera) over an off-screen EGL surface
// of the device's screen size, and frames read back as pixels. The tools and benchmarks that make pictures of the
// map use it; the program's own windows use the parts directly.

#include "device/engine3d/view_context.h"
#include "device/renderer/camera3d.h"
#include "device/renderer/gl_context_impl.h"

#include <memory>
#include <string>
#include <vector>

namespace device {

class CPView3DImpl;

class CPOffscreenMap {
public:
    CPOffscreenMap();
    ~CPOffscreenMap();
    CPOffscreenMap(const CPOffscreenMap&) = delete;
    CPOffscreenMap& operator=(const CPOffscreenMap&) = delete;

    /// Makes the device folder (device.ini beside storage/) the process's device and readies the device program's
    /// kernel on it, once per process before `start`; false with a message for the user.
    static bool openDevice(const std::string& folder, std::string& message);
    /// Loads OpenGL ES, makes the surface and starts the kernel and the engine; false with a message for the user.
    bool start(std::string& message);
    /// The middle of the attached map data (map units); false without data.
    bool dataCentre(double& x, double& y) const;
    /// The rectangle of the attached map data (map units, left < right, bottom < top); false without data.
    bool dataExtent(double& left, double& bottom, double& right, double& top) const;
    /// A geographic position in map units; false without a coordinate converter.
    bool geographicToMap(double latitude, double longitude, double& x, double& y) const;
    /// A point in map units as a geographic position; false without a coordinate converter.
    bool mapToGeographic(double x, double y, double& latitude, double& longitude) const;
    /// A length in metres as map units of the attached data (1 : 1 without data).
    double metresToMap(double metres) const;
    /// Looks at a map point: the scale denominator, the heading that points up and the tilt (degrees). A tilted view
    /// is the driving view (the vehicle below the centre, rotating); a flat one is browsing. The vehicle stands at
    /// the point, heading where the view looks.
    void look(double x, double y, std::int32_t scale, double heading, double tilt);
    void setNight(bool night);
    /// One frame of the frame cycle (kFrameNormal, kFrameRebuild or kFrameQuick).
    void render(int type);
    /// The last frame as 0xAABBGGRR words, top row first.
    std::vector<std::uint32_t> readFrame(std::int32_t& width, std::int32_t& height);

    CPView3DImpl* view() const { return m_pView; }
    CPViewContext3D* viewContext() const { return m_pContext.get(); }
    CPCamera3D* camera() const { return m_pCamera.get(); }

private:
    struct Timers : IPTimerHost {
        std::uintptr_t setTimer(std::uintptr_t id, std::uint32_t, int) override { return id; }
        void killTimer(std::uintptr_t) override {}
    };

    void stop();

    Timers m_timers;
    CPGLContextImpl m_gl;
    std::unique_ptr<CPViewContext3D> m_pContext;
    std::unique_ptr<CPCamera3D> m_pCamera;
    CPView3DImpl* m_pView = nullptr;
    bool m_bEngine = false;
};

}  // namespace device
