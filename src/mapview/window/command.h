#pragma once

// What the map window talks to while a map command (zoom, pan, select,
// measure) is current: the window hands it the input it receives, with the
// pointer already in map coordinates, and lets it draw its feedback after the
// document. An answer of 1 consumes a message. The commands themselves build
// on this interface in mapview/commands.

#include "base/coords/d_point.h"
#include "mapview/view/gp_types.h"
#include "platform/window/messages.h"

#include <cstdint>

namespace styling {
class CPDC;
}

namespace mapview {

class CPGP;

class CPCommandSubscriber {
public:
    virtual ~CPCommandSubscriber() = default;

    virtual std::intptr_t onCommand(platform::WParam, platform::LParam) { return 0; }
    /// The answer is not looked at: the window always handles a move itself as well.
    virtual std::intptr_t onMouseMove(std::uint32_t, const base::SPDPoint&, const CPGPPoint&) { return 0; }
    /// Two operations kept free for later messages.
    virtual std::intptr_t reserved1(std::intptr_t, std::intptr_t, std::intptr_t) { return 0; }
    virtual std::intptr_t reserved2(std::intptr_t, std::intptr_t, std::intptr_t) { return 0; }
    virtual std::intptr_t onLButtonDown(std::uint32_t, const base::SPDPoint&, const CPGPPoint&) { return 0; }
    virtual std::intptr_t onLButtonUp(std::uint32_t, const base::SPDPoint&, const CPGPPoint&) { return 0; }
    virtual std::intptr_t onLButtonDblClk(std::uint32_t, const base::SPDPoint&, const CPGPPoint&) { return 0; }
    /// The right and the middle button.
    virtual std::intptr_t onRButtonDown(std::uint32_t, const base::SPDPoint&, const CPGPPoint&) { return 0; }
    virtual std::intptr_t onRButtonUp(std::uint32_t, const base::SPDPoint&, const CPGPPoint&) { return 0; }
    virtual std::intptr_t onRButtonDblClk(std::uint32_t, const base::SPDPoint&, const CPGPPoint&) { return 0; }
    /// Key, repeat count (low word of lParam) and the flags of the high word.
    virtual std::intptr_t onKeyDown(std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
    virtual std::intptr_t onSysKeyDown(std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
    virtual std::intptr_t onChar(std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
    virtual std::intptr_t onDestroy() { return 0; }
    /// Draws the command's feedback into the screen layer; 1 when nothing was drawn.
    virtual std::intptr_t draw(CPGP*, styling::CPDC*, const base::SPDRect&, std::int32_t) { return 1; }
    /// The command's identifier; 0 for none.
    virtual std::int32_t getCommandID() { return 0; }
    /// Told that the view changed under the command.
    virtual std::intptr_t onChangeView() { return 1; }
};

/// Told of view changes of a map window.
class CPViewListener {
public:
    virtual ~CPViewListener() = default;
    /// Before the map layer is drawn anew.
    virtual void onBeforeRedraw() {}
    /// After every view change: the four client corners in map coordinates.
    virtual void onViewChanged(const base::SPDPoint (&polygon)[4]) { (void)polygon; }
    /// Called by the pan command after each pan step.
    virtual void onViewMoved() {}
    virtual void onOverlaysSuspended(bool suspended) { (void)suspended; }
};

/// Told of every new scale denominator of a map window.
class CPScaleListener {
public:
    virtual ~CPScaleListener() = default;
    virtual void onScaleChanged(std::uint32_t scale) = 0;
};

/// Told of mouse moves over a map window.
class CPMouseListener {
public:
    virtual ~CPMouseListener() = default;
    virtual void onMouseMove(std::uint32_t flags, const base::SPDPoint& point) = 0;
    virtual void onMouseLeave() {}
};

}  // namespace mapview
