// Wendar: the navigation program of the device. It runs on the device that
// WENDAR_DEVICE names (or the nearest one above the executable) and ends when
// its window is closed or the process is asked to terminate.
//
// WENDAR_SCREENSHOT, when set, names a PNG file into which the first shown
// page is written, for runs without a display; the program then prints
// "Wrote FILE (page NAME)" with the skin page name of the page shown.

#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/file_path.h"
#include "device/app/main_frame.h"
#include "device/app/qv_app.h"
#include "device/ui/page_view.h"
#include "kernel/kernel.h"
#include "platform/gfx/qt_bridge.h"
#include "platform/os/device.h"
#include "platform/os/process.h"
#include "platform/os/text.h"
#include "platform/window/message_loop.h"
#include "platform/window/screen_host.h"
#include "screenshot.h"

WENDAR_MODULE_VERSION(2, 1, 0, 0, "2.1");

namespace {

/// The program's folder on the device, when the executable lies outside the device's storage.
constexpr char16_t kDeviceProgram[] = u"\\Wendar\\Wendar.exe";

/// Where a termination request goes: to the main frame once it is up; before that the start is ended.
struct Termination {
    std::atomic<platform::WindowHandle> frame{0};
    std::atomic<bool> requested{false};
};

/// Turns SIGTERM and SIGINT into a close request to the main frame that does not ask the user. While the program
/// still starts, every box it shows is closed with the answer that does nothing, so that the start ends and the
/// program with it.
void watchTermination(sigset_t signals, Termination& termination) {
    std::thread([signals, &termination] {
        int received = 0;
        if (sigwait(&signals, &received) != 0) return;
        termination.requested.store(true);
        platform::cancelMessageBoxes();
        if (const platform::WindowHandle frame = termination.frame.load())
            platform::postMessage(frame, platform::WM_CLOSE, device::kCloseWithoutAsking);
    }).detach();
}

/// Paints a window and every window below it that waits for painting.
void paintAll(platform::Window& window) {
    window.updateWindow();
    for (platform::Window* child : window.children())
        if (child->isVisible()) paintAll(*child);
}

/// The skin page name of the page shown now; empty when none.
std::string shownPage(const device::CQVApp& app) {
    const device::CQVView* view = app.getView();
    const device::CPPageStackEntry* entry = view ? view->getCurrentEntry() : nullptr;
    return entry && entry->page ? platform::toUtf8(entry->page->getSkinName().getTextPtr()) : std::string();
}

/// Shows the main frame over the whole screen and runs the program until it ends.
void runOnScreen(device::CQVApp& app, device::CMainFrame& frame) {
    platform::ScreenHost host(frame, device::kFrameTitle, false);
    // A navigator's window covers its whole screen, task bar included, until the program ends.
    host.showOnWholeScreen();
    if (const char* shot = std::getenv("WENDAR_SCREENSHOT")) {
        platform::MessageLoop::current().pump();
        paintAll(frame);
        platform::MessageLoop::current().pump();
        const platform::BitmapRef picture = host.grab();
        if (!picture || !writePng(*picture, shot)) {
            std::fprintf(stderr, "Wendar: cannot write %s\n", shot);
        } else {
            std::printf("Wrote %s (page %s)\n", shot, shownPage(app).c_str());
            std::fflush(stdout);
        }
    }
    app.run();
}

}  // namespace

int main(int argc, char** argv) {
    // Blocked before any thread starts, so that only the watcher takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    platform::Device device;
    std::string message;
    if (const platform::Error error = platform::Device::find(device, message)) {
        std::fprintf(stderr, "Wendar: %s (error %u)\n", message.c_str(), error);
        return 1;
    }
    platform::useDevice(std::move(device));
    kernel::initProgram(kernel::FlavourKind::device);
    if (base::getApplicationPath().getLength() == 0 || base::getApplicationPath()[0] != u'\\')
        base::setApplicationPath(kDeviceProgram);
    platform::ensureGuiApplication();

    // Lives to the process's end: the watcher may still read it while the program ends.
    static Termination termination;
    watchTermination(signals, termination);
    int exitCode = 0;
    {
        device::CQVApp app;
        if (app.InitInstance(platform::commandLine(argc, argv))) {
            device::CMainFrame* frame = app.getMainFrame();
            // Either the watcher sees the frame, or this start sees the request and puts no screen up.
            termination.frame.store(frame->handle());
            if (!termination.requested.load()) runOnScreen(app, *frame);
        }
        exitCode = app.ExitInstance();
    }
    kernel::CPKernel::deleteInstance();
    return exitCode;
}
