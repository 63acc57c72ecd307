#pragma once

// A metafile: drawing recorded as a list of commands on a context and played
// back later onto any context, placed and scaled into a rectangle and
// optionally mirrored. The recording keeps the frame it was made for, so a
// picture keeps its proportions wherever it is drawn.

#include "platform/gfx/device_context.h"

#include <memory>
#include <vector>

namespace platform {

class Metafile {
public:
    /// The frame in pixels of the recording device.
    Size size() const { return frame_; }
    std::size_t commandCount() const { return commands_.size(); }

    /// Plays the commands into `target` (logical coordinates of dc), scaling the frame onto it;
    /// the context's state is as it was afterwards.
    bool play(DeviceContext& dc, const Rect& target) const;

    /// Mirrors the picture on playback: vertically (top to bottom) or horizontally.
    void setMirror(bool vertical, bool on) { (vertical ? flipVertical_ : flipHorizontal_) = on; }
    bool isMirrored(bool vertical) const { return vertical ? flipVertical_ : flipHorizontal_; }

private:
    friend class MetafileRecorder;
    Size frame_;
    std::vector<DeviceContext::Command> commands_;
    bool flipVertical_ = false;
    bool flipHorizontal_ = false;
};
using MetafileRef = std::shared_ptr<Metafile>;

/// Records a metafile: draw on `dc()` as on any context, then `close()`.
class MetafileRecorder {
public:
    /// A recording whose frame is `frame` pixels; metrics come from the reference context when given.
    explicit MetafileRecorder(Size frame, const DeviceContext* reference = nullptr);
    ~MetafileRecorder();
    MetafileRecorder(const MetafileRecorder&) = delete;
    MetafileRecorder& operator=(const MetafileRecorder&) = delete;

    DeviceContext& dc() { return *dc_; }
    /// Ends the recording; null when already closed or the frame is empty.
    MetafileRef close();

private:
    std::unique_ptr<DeviceContext> dc_;
    MetafileRef metafile_;
};

}  // namespace platform
