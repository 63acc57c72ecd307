/*
 * Turns pointer, wheel and timer events into changes of the view and asks for the frames that show
 * them. A press takes one of two paths: on a button, action runs at once, on each timer tick and
 * on release; on the map, it becomes a drag, a tap or a long press. The handlers share tick
 * counts: the press tick tells a hold from a short press, the last event tick measures rotation
 * and tilt, and the last step tick spaces out zoom steps. View and renderer come from the context
 * given to setView and may be null, so they are tested before use.
 */
#include "device/engine3d/camera3d_impl.h"

#include "config/translation.h"
#include "device/engine3d/engine.h"
#include "device/engine3d/view_context.h"
#include "device/renderer/scene.h"
#include "features/anty_geocoder.h"
#include "platform/os/clock.h"

namespace device {

namespace {

/// Heading words per millisecond of a held rotate button: 0.05 degrees (50 degrees a second).
constexpr float kRotateWordsPerMs = 3276.8f;
/// The held compass tilts by this many words per millisecond (about 0.02 degrees).
constexpr std::int32_t kTiltWordsPerMs = 1310;
/// A short press on the compass tilts a view that is at most this tilted; a more tilted one goes flat.
constexpr std::int32_t kFlatTilt = 15 << 16;

}  // namespace

CPCamera3DImpl::CPCamera3DImpl(IPTimerHost* timers) : m_pTimers(timers) {}

CPCamera3D* CPCamera3DImpl::setView(CPViewContext3D* viewContext) {
    m_pView = viewContext;
    return this;
}

CPView3D* CPCamera3DImpl::view() const { return m_pView ? m_pView->view() : nullptr; }
CPGLRenderer* CPCamera3DImpl::renderer() const { return m_pView ? m_pView->renderer() : nullptr; }

void CPCamera3DImpl::frame(std::int32_t type, std::int32_t flag) {
    if (m_pView) m_pView->render(type, flag);
}

// Flips y with the height from the last onSize: in a window 480 high, y 100 is kept as 380.
void CPCamera3DImpl::setTouchPoint(const CPFixedVector2& position) {
    m_vPointer = {position.x, m_vSize.y - position.y};
}

// Dividing by half the size gives 0 to 2, and taking off one gives -1 to 1: x 600 in a width of
// 800 becomes 600 / 400 - 1 = 0.5.
CPFixedVector2 CPCamera3DImpl::getTouchPointNormalised() const {
    return m_vPointer.divideComponents(m_vSize / FIXED_TWO) - CPFixedVector2{FIXED_ONE, FIXED_ONE};
}

CPFixedVector2 CPCamera3DImpl::getTouchPoint() const { return {m_vPointer.x, m_vSize.y - m_vPointer.y}; }

// The inverse of toNormalised, with the y flip included: at height 480, y 0.5 becomes 480 - 1.5 *
// 240 = 120, and 120 goes back to 0.5.
CPFixedVector2 CPCamera3DImpl::toPixels(const CPFixedVector2& n) const {
    const CPFixedVector2 half = m_vSize / FIXED_TWO;
    return {(n.x + FIXED_ONE) * half.x, m_vSize.y - (n.y + FIXED_ONE) * half.y};
}

CPFixedVector2 CPCamera3DImpl::toNormalised(const CPFixedVector2& p) const {
    const CPFixedVector2 half = m_vSize / FIXED_TWO;
    return {p.x / half.x - FIXED_ONE, (m_vSize.y - p.y) / half.y - FIXED_ONE};
}

// The shift drops the fraction, so 15.9 pixels count as 15 and are still below kDragPixels.
std::int32_t CPCamera3DImpl::distanceFromPress() const {
    return fixedVectorLength(m_vPressPos - m_vPointer).word >> 16;
}

int CPCamera3DImpl::onPointerDown(const CPFixedVector2& position, std::uint32_t) {
    setTouchPoint(position);
    m_bPressed = 1;
    m_vPressPos = m_vPointer;
    m_nButton = renderer() ? renderer()->buttonAt(getTouchPoint()) : kNone;
    if (m_pTimers) m_nPressTimer = m_pTimers->setTimer(kRepeatTimer, kRepeatMs, 0);
    const std::uint32_t now = platform::tickCount();
    // All three ticks start at the press, so the first repeat measures its time from here and not
    // from an earlier gesture.
    m_nPressTick = m_nLastEventTick = m_nLastStepTick = now;
    m_bPicked = 0;
    // The press timer keeps running without a button, because onTimer needs it to notice a long
    // press on the map.
    if (m_nButton == kNone) return 0;
    // Stops the settle frame of an earlier button release from arriving during this hold.
    if (m_pTimers) m_pTimers->killTimer(m_nReleaseTimer);
    if (action(m_nButton, now, kPress)) frame(kFrameQuick);
    return 1;
}

int CPCamera3DImpl::onPointerMove(const CPFixedVector2& position, std::uint32_t) {
    // Taken before the pointer is overwritten, since the drag needs both its old and its new
    // place.
    const CPFixedVector2 before = getTouchPointNormalised();
    setTouchPoint(position);
    if (!m_bPressed || m_nButton != kNone) return 1;
    if (CPView3D* v = view()) v->drag(before, getTouchPointNormalised());
    // Small moves change the view without drawing, so that a tap does not shake the map.
    if (distanceFromPress() >= kDragPixels) {
        frame(kFrameQuick);
        m_nLastManipulationTick = m_nLastPanTick = platform::tickCount();
    }
    return 1;
}

int CPCamera3DImpl::onPointerUp(const CPFixedVector2& position, std::uint32_t) {
    setTouchPoint(position);
    if (m_pTimers) m_pTimers->killTimer(m_nPressTimer);
    m_bPressed = 0;
    if (m_nButton != kNone) {
        // The release itself draws at most a quick frame; the normal one follows from onTimer
        // after kSettleMs.
        if (m_pTimers) m_nReleaseTimer = m_pTimers->setTimer(kSettleTimer, kSettleMs, 0);
        if (action(m_nButton, platform::tickCount(), kRelease)) frame(kFrameQuick);
        m_nButton = kNone;
        return 0;
    }
    // Only the places of press and release are compared, not the path between them.
    if (distanceFromPress() >= kDragPixels) {
        frame(kFrameNormal);
        m_nLastManipulationTick = m_nLastPanTick = platform::tickCount();
        return 0;
    }
    if (m_nMode != kModeFollow) return 1;
    // A tap: the tapped point glides to the centre in four quick frames.
    CPView3D* v = view();
    if (!v) return 0;
    CPFixedVector2 p = getTouchPointNormalised();
    // From (0.8, -0.4) the step is (0.2, -0.1), so x goes 0.8, 0.6, 0.4, 0.2, 0. Each drag starts
    // where the last one ended.
    const CPFixedVector2 q = p / fixedFromInt(4);
    for (int i = 0; i < 4; ++i) {
        v->drag(p, p - q);
        frame(kFrameQuick);
        p = p - q;
    }
    frame(kFrameNormal);
    return 0;
}

int CPCamera3DImpl::onDoubleClick(const CPFixedVector2&, std::uint32_t) {
    m_bPressed = 1;
    m_nButton = renderer() ? renderer()->buttonAt(getTouchPoint()) : kNone;
    return 1;
}

int CPCamera3DImpl::onTimer(std::uintptr_t id) {
    const std::uint32_t now = platform::tickCount();
    // The settle timer serves once, so it is killed on its first tick.
    if (id == m_nReleaseTimer) {
        if (m_pTimers) m_pTimers->killTimer(m_nReleaseTimer);
        frame(kFrameNormal);
        return 1;
    }
    if (id != m_nPressTimer) return 0;
    if (m_nButton != kNone) {
        if (action(m_nButton, now, kRepeat)) frame(kFrameQuick);
    } else if (m_nMode == kModeFollow && now - m_nPressTick > kLongPressMs) {
        // The timer stops once the time is up, whether or not a lookup follows, so a pointer that
        // had strayed too far is not looked up later in the same press.
        if (m_pTimers) m_pTimers->killTimer(m_nPressTimer);
        if (!m_bPicked && distanceFromPress() <= kPickPixels) {
            m_bPicked = pickPoint(getTouchPointNormalised());
            if (m_bPicked) frame(kFrameQuick, 1);
        }
    }
    // Moved on only after the action has run, because rotate and compass take the time since the
    // previous tick from it.
    m_nLastEventTick = now;
    return 1;
}

int CPCamera3DImpl::onWheel(const CPFixedVector2&, std::int32_t notches) {
    const std::uint32_t now = platform::tickCount();
    CPView3D* v = view();
    if (notches == 0 || !v) {
        m_nLastManipulationTick = now;
        return 1;
    }
    // The ground under the pointer goes to the centre, the scale steps, and the same ground comes back.
    const CPFixedVector2 centre{FIXED_ZERO, FIXED_ZERO};
    v->drag(getTouchPointNormalised(), centre);
    v->update(1);
    if (notches > 0)
        v->zoomIn();
    else
        v->zoomOut();
    v->update(1);
    v->drag(centre, getTouchPointNormalised());
    v->update(1);
    frame(kFrameNormal);
    m_nLastManipulationTick = now;
    return 1;
}

bool CPCamera3DImpl::zoomStep(std::int32_t button, std::uint32_t tick, Kind kind) {
    const std::uint32_t now = platform::tickCount();
    m_nLastManipulationTick = now;
    if (kind == kRelease) return true;
    // With a tick every 20 ms the button steps at the press and next at 160 ms, the first tick
    // beyond 150. Skipped ticks leave the last step tick alone, so the wait keeps adding up.
    if (kind == kRepeat && tick - m_nLastStepTick <= kZoomRepeatMs) return false;
    if (CPView3D* v = view()) button == kZoomIn ? v->zoomIn() : v->zoomOut();
    m_nLastStepTick = tick;
    return true;
}

bool CPCamera3DImpl::rotate(std::int32_t button, std::uint32_t tick) {
    const float dt = static_cast<float>(tick - m_nLastEventTick);
    // A tick of 20 ms gives 65536 words, which is one degree. At the press the elapsed time is
    // zero, so the view does not turn until the first repeat; the release adds what has passed
    // since the last tick.
    std::int32_t change = static_cast<std::int32_t>(dt * kRotateWordsPerMs);
    if (button == kRotateLeft) change = -change;
    if (CPView3D* v = view()) {
        // Target and current heading move by the same amount, so the gap between them stays as it
        // was.
        v->m_fxHeadingTarget += change;
        v->m_fxHeading += change;
    }
    m_nLastManipulationTick = m_nLastPanTick = platform::tickCount();
    return true;
}

// Held, the compass swings the tilt between flat and 65 degrees; a short press switches between the two.
bool CPCamera3DImpl::compass(std::uint32_t tick, Kind kind) {
    CPView3D* v = view();
    if (!v || kind == kPress) return false;
    const bool held = tick - m_nPressTick >= kLongPressMs;
    if (kind == kRelease) {
        // A release that ends a hold changes nothing more, or the tilt just reached would be
        // switched away.
        if (held || !m_bTiltToggle) return false;
        // From 10 degrees the view goes to 65, from 40 it goes to 0.
        v->m_fxTilt = v->m_fxTilt <= kFlatTilt ? kCompassTilt : 0;
        return true;
    }
    if (!held) return false;
    // A 20 ms tick changes the tilt by 26200 words, about 0.4 degrees, so the full swing takes a
    // little over three seconds.
    const std::int32_t change = static_cast<std::int32_t>(tick - m_nLastEventTick) * kTiltWordsPerMs;
    // The direction is kept between presses and turns only at the ends, where the tilt is also
    // clamped. A new hold therefore goes on the way the last one went.
    if (m_bTiltDown) {
        v->m_fxTilt -= change;
        if (v->m_fxTilt <= 0) {
            v->m_fxTilt = 0;
            m_bTiltDown = 0;
        }
    } else {
        v->m_fxTilt += change;
        if (v->m_fxTilt >= kCompassTilt) {
            v->m_fxTilt = kCompassTilt;
            m_bTiltDown = 1;
        }
    }
    return true;
}

bool CPCamera3DImpl::action(std::int32_t button, std::uint32_t tick, Kind kind) {
    switch (button) {
    case kZoomIn:
    case kZoomOut:
        return zoomStep(button, tick, kind);
    case kRotateRight:
    case kRotateLeft:
        return rotate(button, tick);
    case kCommunity:
        return true;
    case kCompass:
        return compass(tick, kind);
    default:
        return false;
    }
}

int CPCamera3DImpl::pickPoint(const CPFixedVector2& ndc) {
    CPView3D* v = view();
    if (!v || ndc.y.word > v->m_fxHorizonY) return 0;  // the sky of a tilted view
    const CPFixedVector3 g = v->groundPoint(ndc);
    const std::int32_t x = sceneToMapX(v->m_transform, g.x), y = sceneToMapY(v->m_transform, g.y);
    CPGLRenderer* r = renderer();
    if (r) r->showInfo(kernel::translate(u"MAP_SEARCHING"), true, x, y);
    // Shows the searching text before the lookup starts, as the next call to showInfo comes only
    // after it.
    frame(kFrameQuick);
    // The handler is stored as a bare pointer and the cast checks nothing, so setLongPressHandler
    // must be given an IPAntyGeocoder.
    auto* geocoder = static_cast<features::IPAntyGeocoder*>(m_pSelection);
    if (!geocoder) return 0;
    geocoder->describe(x, y, v->nearestScaleStep());
    const base::CPString& description = geocoder->getDescriptionText();
    const char16_t* text = description.isEmpty() ? nullptr : description.getTextPtr();
    if (r)
        r->showInfo(text ? text : kernel::translate(u"MAP_POINT_FROM_MAP"), true, geocoder->m_pointX,
                    geocoder->m_pointY);
    return 1;
}

int CPCamera3DImpl::setMode(std::int32_t mode, std::int32_t flag) {
    m_nMode = mode;
    CPView3D* v = view();
    CPGLRenderer* r = renderer();
    // Cleared for every mode, so that a value outside 1 to 3 also leaves the navigation view.
    if (v) v->m_bNavigationView = 0;
    if (mode >= 1 && mode <= 3) {
        const bool rotating = mode != 2;
        if (r) {
            r->arrangeButtons(mode, flag, true, rotating, mode == 2);
            r->m_bScaleLabel = rotating ? 1 : 0;
            r->layoutButtons(m_vSize.x.word >> 16, m_vSize.y.word >> 16);
            r->m_bPositionSymbol = 1;
        }
        if (v) {
            // Follow mode lies flat without touching the preferred tilt, which the other two modes
            // then bring back.
            v->m_fxTilt = mode == kModeFollow ? 0 : m_fxPreferredTilt.word;
            v->m_bNavigationView = mode == 2 ? 1 : 0;
            v->m_bLookAhead = mode == 1 ? 1 : 0;
        }
    }
    if (r) {
        r->setPositionScheme(0);
        r->clearInfo();
    }
    return 1;
}

int CPCamera3DImpl::onSize(const CPFixedVector2& size) {
    // A size of zero or less becomes one pixel, since the conversions above divide by half the
    // size.
    m_vSize = {size.x.word > 0 ? size.x : FIXED_ONE, size.y.word > 0 ? size.y : FIXED_ONE};
    if (CPView3D* v = view()) v->setViewport(m_vSize);
    if (CPGLRenderer* r = renderer()) r->layoutButtons(m_vSize.x.word >> 16, m_vSize.y.word >> 16);
    return 1;
}

int CPCamera3DImpl::onPaint(std::int32_t type, std::int32_t flag) {
    // During a press the requested type and flag give way to a quick frame.
    if (m_bPressed)
        frame(kFrameQuick, 0);
    else
        frame(type, flag);
    return 1;
}

int CPCamera3DImpl::resetInteraction(std::int32_t) {
    CP3DEngine::getInstance().flushCaches();
    m_nLastManipulationTick = m_nLastPanTick = 0;
    return 1;
}

void CPCamera3DImpl::set3DView(std::int32_t on) {
    // Stored and applied at once, unlike setTiltAngle, whose value waits for the next setMode.
    m_fxPreferredTilt = fixedFromFloat(on ? 60.0f : 0.0f);
    if (CPView3D* v = view()) v->m_fxTilt = m_fxPreferredTilt.word;
}

void CPCamera3DImpl::flushCaches() {
    if (!m_pView || !m_pView->renderContext()) return;
    m_pView->renderContext()->clearStyles();
    m_pView->renderContext()->m_bRebuild = 1;
}

float CPCamera3DImpl::getTilt() const {
    const CPView3D* v = view();
    return v ? static_cast<float>(v->m_fxTilt) * (1.0f / 65536.0f) : 0.0f;
}

std::int32_t CPCamera3DImpl::is3DView() const {
    const CPView3D* v = view();
    // Uses the same limit as the short compass press: exactly 15 degrees still counts as flat.
    return v && v->m_fxTilt > kFlatTilt ? 1 : 0;
}

}  // namespace device
