#include "device/ui/skin_access.h"

#include <atomic>

namespace device {
namespace {
std::atomic<CPImageSource*> g_images{nullptr};
std::atomic<bool> g_highResolution{false};
}  // namespace

CPImageSource* imageSource() { return g_images.load(); }
void setImageSource(CPImageSource* source) { g_images.store(source); }

bool isHighResolution() { return g_highResolution.load(); }
void setHighResolution(bool high) { g_highResolution.store(high); }

std::recursive_mutex& uiDrawingLock() {
    static std::recursive_mutex lock;
    return lock;
}

}  // namespace device
