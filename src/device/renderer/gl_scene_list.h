#pragma once

// The scene objects of one rebuild, in a frame arena that is reclaimed all at once when the list is emptied.

namespace device {

class CPGLSceneList {
public:
    virtual ~CPGLSceneList() = default;
    /// Drops every scene object, zeroes the counters and the background and resets the arena.
    virtual void empty() = 0;
};

}  // namespace device
