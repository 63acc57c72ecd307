/*
 * Records drawing calls as commands and replays them scaled into a rectangle. The recorder hooks a
 * callback into its context that appends to the metafile; close() unhooks it and hands the
 * metafile over, and play() runs the list under a temporary transform.
 */
#include "platform/gfx/metafile.h"

namespace platform {

MetafileRecorder::MetafileRecorder(Size frame, const DeviceContext* reference)
    : dc_(DeviceContext::createCompatible(reference)), metafile_(std::make_shared<Metafile>()) {
    metafile_->frame_ = frame;
    // The callback holds a plain pointer, so close() must unhook it before ownership moves to the
    // caller.
    Metafile* target = metafile_.get();
    dc_->setRecorder([target](DeviceContext::Command command) { target->commands_.push_back(std::move(command)); });
}

MetafileRecorder::~MetafileRecorder() = default;

MetafileRef MetafileRecorder::close() {
    if (!metafile_) return nullptr;
    dc_->setRecorder(nullptr);
    MetafileRef out = std::move(metafile_);
    if (out->frame_.cx <= 0 || out->frame_.cy <= 0) return nullptr;
    return out;
}

bool Metafile::play(DeviceContext& dc, const Rect& target) const {
    if (frame_.cx <= 0 || frame_.cy <= 0 || target.isEmpty()) return false;
    double sx = static_cast<double>(target.width()) / frame_.cx;
    double sy = static_cast<double>(target.height()) / frame_.cy;
    double ox = target.left;
    double oy = target.top;
    // Mirroring starts at the far edge and scales negatively: a frame 100 wide played into 10..60
    // gets sx -0.5 and ox 60.
    if (flipHorizontal_) {
        ox = target.right;
        sx = -sx;
    }
    if (flipVertical_) {
        oy = target.bottom;
        sy = -sy;
    }
    // The target is logical: the context's viewport origin still applies on top.
    const int saved = dc.saveDC();
    dc.setPlaybackTransform(sx, sy, ox, oy);
    for (const auto& command : commands_) command(dc);
    dc.setPlaybackTransform(1, 1, 0, 0);
    dc.restoreDC(saved);
    return true;
}

}  // namespace platform
