#pragma once

// The two one-click zoom commands: each left-button release doubles (zoom in)
// or halves (zoom out) the view's scale and puts the released map point in the
// middle of the window. They have no cursor and no overlay of their own, and no
// limit: repeated clicks go beyond the document's scale list.

#include "mapview/commands/command.h"

namespace mapview {

class CPCmdZoomInData : public CPCommandData {};
class CPCmdZoomOutData : public CPCommandData {};

/// The state of both zoom commands; `factor` is what a release multiplies the scale by.
class CPCmdZoomState : public CPCommandState {
public:
    explicit CPCmdZoomState(double factor) : m_factor(factor) {}
    /// The command is not kept: the release reaches it as an argument.
    std::intptr_t enter(CPCommand*) override { return 0; }
    std::intptr_t leave() override { return 0; }
    std::intptr_t onMouseMove(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) override { return 0; }
    /// The press is consumed; the zoom waits for the release.
    std::intptr_t onLButtonDown(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) override { return 1; }
    std::intptr_t onLButtonUp(std::uint32_t flags, const SPDPoint& map, const CPGPPoint& client,
                              CPCommand* command) override;
    std::intptr_t onRButtonUp(std::uint32_t, const SPDPoint&, const CPGPPoint&, CPCommand*) override { return 0; }

private:
    double m_factor;
};

class CPCmdZoomInState : public CPCmdZoomState {
public:
    CPCmdZoomInState() : CPCmdZoomState(2.0) {}
};

class CPCmdZoomOutState : public CPCmdZoomState {
public:
    CPCmdZoomOutState() : CPCmdZoomState(0.5) {}
};

/// What both commands share; `Data` and `State` are the command's companions.
template <class Data, class State, std::int32_t Id>
class CPCmdZoom : public CPCommand {
public:
    std::int32_t getCommandID() override { return Id; }
    std::intptr_t activate(CPGPWnd* window) override {
        bind(window, new Data, new State);
        return 0;
    }
    std::intptr_t deactivate() override;
    std::intptr_t suspend() override { return 1; }
    std::intptr_t resume() override { return 1; }
    std::intptr_t switchMode() override { return 1; }
    std::intptr_t onChangeView() override { return 1; }
    std::intptr_t reserved1(std::intptr_t, std::intptr_t, std::intptr_t) override { return 1; }
    std::intptr_t reserved2(std::intptr_t, std::intptr_t, std::intptr_t) override { return 1; }
};

class CPCmdZoomIn : public CPCmdZoom<CPCmdZoomInData, CPCmdZoomInState, kCmdZoomIn> {};
class CPCmdZoomOut : public CPCmdZoom<CPCmdZoomOutData, CPCmdZoomOutState, kCmdZoomOut> {};

/// New inactive commands; null when memory runs out.
CPCmdZoomIn* createZoomInCommand();
CPCmdZoomOut* createZoomOutCommand();

}  // namespace mapview
