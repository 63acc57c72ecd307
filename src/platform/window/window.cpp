/*
 * Keeps a tree of windows in which each top-level window owns one bitmap that its children draw
 * into, and sends messages by calling windowProc directly. A window counts as created while its
 * handle is nonzero: create enters it in the process table, its parent's child list and its
 * thread's loop, and destroySilently takes it out of all three. Invalidation gathers a region per
 * window and passes it down to visible children; beginPaint turns it into a clipped drawing
 * context. Capture, focus, cursor clip and caret are process-wide and are read and changed under
 * WindowSystem's recursive mutex.
 */
#include "platform/window/window.h"

#include "platform/gfx/drawing_objects.h"
#include "platform/os/clock.h"
#include "platform/window/window_system.h"

#include <algorithm>
#include <utility>

namespace platform {

// ---- process-wide bookkeeping

WindowSystem& WindowSystem::get() {
    static WindowSystem system;
    return system;
}

// Handles count up and removal does not give them back, so an old handle does not come to mean a
// newer window.
WindowHandle WindowSystem::add(Window* window) {
    std::lock_guard lock(mutex);
    const WindowHandle h = nextHandle++;
    windows[h] = window;
    return h;
}

void WindowSystem::remove(WindowHandle handle) {
    std::lock_guard lock(mutex);
    const auto it = windows.find(handle);
    if (it == windows.end()) return;
    // These refer to the window by plain pointer or handle, so they are cleared together with the
    // table entry; otherwise they would outlive the window.
    if (capture == it->second) capture = nullptr;
    if (focus == it->second) focus = nullptr;
    if (caret.window == handle) caret = {};
    windows.erase(it);
}

Window* WindowSystem::find(WindowHandle handle) {
    std::lock_guard lock(mutex);
    const auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second;
}

namespace {

thread_local CreationHook creationHook;

MessageLoop::Impl& loopImpl(void* loop) { return *static_cast<MessageLoop::Impl*>(loop); }

// Disjoint rectangles come out inverted, for example left 20 and right 10 for 0..10 against
// 20..30; they are answered as a default Rect.
Rect intersect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.isEmpty()) return {};
    return r;
}

}  // namespace

CreationHook setCreationHook(CreationHook hook) { return std::exchange(creationHook, std::move(hook)); }

// ---- life

Window::Window() = default;

Window::~Window() {
    // No messages go out here: during base destruction a virtual windowProc call would no longer
    // reach the derived class.
    if (isCreated()) destroySilently();
}

// Refuses a window that already exists and a parent that does not. Handle, parent, loop and
// surface are set up before the first message, so the handlers of WM_NCCREATE and WM_CREATE can
// already draw, set timers or create children.
bool Window::create(Window* parent, const Rect& rect, std::u16string text, bool visible) {
    if (isCreated() || (parent && !parent->isCreated())) return false;
    MessageLoop& loop = MessageLoop::current();
    loop_ = &loop.impl();
    parent_ = parent;
    rect_ = rect;
    text_ = std::move(text);
    handle_ = WindowSystem::get().add(this);
    if (parent_) parent_->children_.push_back(this);
    loopImpl(loop_).windows.push_back(this);
    if (!parent_) resizeSurface();
    if (creationHook) creationHook(*this);
    if (windowProc(WM_NCCREATE, 0, 0) == 0 || windowProc(WM_CREATE, 0, 0) == -1) {
        destroy();
        return false;
    }
    if (visible) showWindow(SW_SHOW);
    return true;
}

void Window::destroy() {
    if (!isCreated()) return;
    windowProc(WM_DESTROY, 0, 0);
    // A copy is walked because each child removes itself from children_ as it goes.
    const std::vector<Window*> kids = children_;
    for (Window* child : kids) child->destroy();
    windowProc(WM_NCDESTROY, 0, 0);
    destroySilently();
}

// Takes the window and its descendants out of the lists that point at them, children first,
// without sending messages. The destructor uses it alone; destroy ends with it.
void Window::destroySilently() {
    const std::vector<Window*> kids = children_;
    for (Window* child : kids) child->destroySilently();
    if (parent_) {
        auto& siblings = parent_->children_;
        // The window leaves the sibling list before the parent is invalidated, so the invalidation
        // is not passed back down to it.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent_->invalidateRect(&rect_, true);
    }
    if (loop_) {
        auto& impl = loopImpl(loop_);
        impl.windows.erase(std::remove(impl.windows.begin(), impl.windows.end(), this), impl.windows.end());
        std::lock_guard lock(impl.mutex);
        impl.timers.erase(
            std::remove_if(impl.timers.begin(), impl.timers.end(), [&](const Timer& t) { return t.window == handle_; }),
            impl.timers.end());
    }
    WindowSystem::get().remove(handle_);
    handle_ = 0;
    parent_ = nullptr;
    children_.clear();
    surface_.reset();
    visible_ = false;
}

Window* Window::fromHandle(WindowHandle handle) { return WindowSystem::get().find(handle); }

Window* Window::topLevel() {
    Window* w = this;
    while (w->parent_) w = w->parent_;
    return w;
}

// ---- the default procedure

LResult Window::windowProc(std::uint32_t message, WParam wParam, LParam lParam) {
    return defWindowProc(message, wParam, lParam);
}

// The answers matter to the callers: create takes 0 from WM_NCCREATE as a refusal, and beginPaint
// takes 1 from WM_ERASEBKGND as background done. WM_CREATE falls to the default 0, which create
// accepts.
LResult Window::defWindowProc(std::uint32_t message, WParam, LParam) {
    switch (message) {
    case WM_NCCREATE:
        return 1;
    case WM_PAINT: {
        PaintStruct ps;
        beginPaint(ps);
        endPaint(ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        auto dc = getDC();
        const Rect r = updateRect();
        dc->fillSolidRect(r, background_);
        return 1;
    }
    case WM_CLOSE:
        destroy();
        return 0;
    default:
        return 0;
    }
}

// ---- place and visibility

bool Window::showWindow(int command) {
    if (!isCreated()) return false;
    const bool was = visible_;
    const bool show = command != SW_HIDE;
    if (was == show) return was;
    visible_ = show;
    windowProc(WM_SHOWWINDOW, show ? 1 : 0, 0);
    // A hidden child's pixels stay on the shared surface until the parent paints over them, so
    // hiding invalidates the parent instead of the window.
    if (show)
        invalidateRect(nullptr, true);
    else if (parent_)
        parent_->invalidateRect(&rect_, true);
    return was;
}

bool Window::moveWindow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool repaint) {
    if (!isCreated() || width < 0 || height < 0) return false;
    const Rect old = rect_;
    // The new place is stored before the messages go out, so handlers that ask for windowRect or
    // clientRect see it. WM_MOVE and WM_SIZE are each sent only when that part changed.
    rect_ = {x, y, x + width, y + height};
    if (!parent_) resizeSurface();
    if (old.left != x || old.top != y) windowProc(WM_MOVE, 0, makeLParam(x, y));
    if (old.width() != width || old.height() != height) windowProc(WM_SIZE, SIZE_RESTORED, makeLParam(width, height));
    if (repaint) {
        if (parent_) parent_->invalidateRect(&old, true);
        invalidateRect(nullptr, true);
    }
    return true;
}

// Adds up the offsets of the window and its ancestors: point (1, 2) in a child at (10, 20) of a
// top-level window at (100, 50) becomes (111, 72).
Point Window::clientToScreen(Point p) const {
    for (const Window* w = this; w; w = w->parent_) {
        p.x += w->rect_.left;
        p.y += w->rect_.top;
    }
    return p;
}

Point Window::screenToClient(Point p) const {
    const Point origin = clientToScreen({0, 0});
    return {p.x - origin.x, p.y - origin.y};
}

void Window::setZOrder(ZOrder where) {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    siblings.insert(where == ZOrder::top ? siblings.end() : siblings.begin(), this);
    if (visible_) parent_->invalidateRect(&rect_, true);
}

// The point is shifted into the child's coordinates at each step: (15, 25) over a child at (10,
// 20) is passed on as (5, 5).
Window* Window::childFromPoint(Point p) {
    // Later children lie on top of earlier ones.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        Window* child = *it;
        if (child->visible_ && child->rect_.contains(p) &&
            child->shapeContains({p.x - child->rect_.left, p.y - child->rect_.top}))
            return child->childFromPoint({p.x - child->rect_.left, p.y - child->rect_.top});
    }
    return this;
}

// ---- surfaces and painting

void Window::resizeSurface() {
    const std::int32_t w = std::max(rect_.width(), 1), h = std::max(rect_.height(), 1);
    if (surface_ && surface_->width() == w && surface_->height() == h) return;
    BitmapRef fresh = Bitmap::make(w, h);
    // If no bitmap can be made, the old surface stays in use and surfaceChanged_ is not called.
    if (!fresh) return;
    fresh->fill(background_);
    if (surface_) {
        DeviceContext from, to;
        from.selectObject(surface_);
        to.selectObject(fresh);
        to.bitBlt(0, 0, std::min(w, surface_->width()), std::min(h, surface_->height()), &from, 0, 0, SRCCOPY);
    }
    surface_ = std::move(fresh);
    if (surfaceChanged_) surfaceChanged_();
}

const BitmapRef& Window::surface() { return topLevel()->surface_; }

// The loop stops at the top-level window without adding its offset, as that one is a place on the
// screen; this is the difference from clientToScreen.
Point Window::originOnSurface() const {
    Point p;
    for (const Window* w = this; w->parent_; w = w->parent_) {
        p.x += w->rect_.left;
        p.y += w->rect_.top;
    }
    return p;
}

Rect Window::visibleOnSurface() const {
    const Point origin = originOnSurface();
    Rect area{origin.x, origin.y, origin.x + rect_.width(), origin.y + rect_.height()};
    for (const Window* w = parent_; w; w = w->parent_) {
        const Point o = w->originOnSurface();
        // Each ancestor cuts the area further: a child 100 wide at x 80 in a parent 100 wide keeps
        // 80..100.
        area = intersect(area, {o.x, o.y, o.x + w->rect_.width(), o.y + w->rect_.height()});
    }
    return area;
}

// Collects what getDC must keep drawing out of: visible later siblings at each level whose window
// clips siblings, then this window's own visible children when it clips them, then the part of its
// rectangle outside its shape.
Region Window::coveredOnSurface() const {
    Region covered;
    for (const Window* w = this; w->parent_; w = w->parent_) {
        if (!w->clipSiblings_) continue;
        const auto& siblings = w->parent_->children_;
        auto above = std::find(siblings.begin(), siblings.end(), w);
        if (above == siblings.end()) continue;
        for (++above; above != siblings.end(); ++above) {
            const Window* sibling = *above;
            if (!sibling->visible_) continue;
            covered.combine(covered, sibling->shownOnSurface(), RGN_OR);
        }
    }
    if (clipChildren_)
        for (const Window* child : children_)
            if (child->visible_) covered.combine(covered, child->shownOnSurface(), RGN_OR);
    if (shape_) {
        Region outside = Region::rect(visibleOnSurface());
        outside.combine(outside, shownOnSurface(), RGN_DIFF);
        covered.combine(covered, outside, RGN_OR);
    }
    return covered;
}

Region Window::shownOnSurface() const {
    Region shown = Region::rect(visibleOnSurface());
    if (shape_) {
        Region shape = *shape_;
        const Point origin = originOnSurface();
        shape.offset(origin.x, origin.y);
        shown.combine(shown, shape, RGN_AND);
    }
    return shown;
}

void Window::setShape(const Region* shape) {
    if (shape)
        shape_ = *shape;
    else
        shape_.reset();
    if (!isCreated() || !visible_) return;
    // What the old shape hid or the new one uncovers belongs to the windows beneath.
    if (parent_) parent_->invalidateRect(&rect_, true);
    invalidateRect(nullptr, true);
}

void Window::invalidateRect(const Rect* rect, bool erase) {
    if (!isCreated()) return;
    const Rect r = rect ? intersect(*rect, clientRect()) : clientRect();
    if (r.isEmpty()) return;
    update_.combine(update_, Region::rect(r), RGN_OR);
    erasePending_ = erasePending_ || erase;
    // Children are painted over by their parent, so the part they overlap needs them again.
    for (Window* child : children_) {
        if (!child->visible_) continue;
        // For 0..50 and a child spanning 30..70 the common part is 30..50, which is 0..20 in the
        // child's own coordinates.
        Rect part = intersect(r, child->rect_);
        if (part.isEmpty()) continue;
        part = {part.left - child->rect_.left, part.top - child->rect_.top, part.right - child->rect_.left,
                part.bottom - child->rect_.top};
        child->invalidateRect(&part, erase);
    }
    if (loop_) loopImpl(loop_).notify();
}

void Window::validateRect(const Rect* rect) {
    if (!rect) {
        update_ = Region();
        erasePending_ = false;
        return;
    }
    // A partial validation leaves erasePending_ as it is, since what remains may still need the
    // erase.
    update_.combine(update_, Region::rect(*rect), RGN_DIFF);
}

Rect Window::updateRect() const {
    Rect r;
    update_.box(r);
    return r;
}

void Window::updateWindow() {
    // Calls the procedure straight away, not through the loop. A hidden window keeps its update
    // region for later.
    if (hasUpdate() && visible_) windowProc(WM_PAINT, 0, 0);
}

// The answer is never null, but without a surface or a created window the context has no bitmap
// selected; beginPaint reports that through its result.
std::unique_ptr<DeviceContext> Window::getDC() {
    auto dc = std::make_unique<DeviceContext>();
    const BitmapRef& s = surface();
    if (!s || !isCreated()) return dc;
    dc->selectObject(s);
    const Rect visible = visibleOnSurface();
    const Region covered = coveredOnSurface();
    dc->setSurface(originOnSurface(), &visible, &covered);
    return dc;
}

bool Window::beginPaint(PaintStruct& paint) {
    // Box, context and clip are taken first, because the update region is emptied before the
    // caller draws. What is invalidated after beginPaint returns therefore stays for the next
    // paint.
    paint.paint = updateRect();
    paint.dc = getDC();
    const Region region = update_;
    paint.dc->selectClipRgn(&region);
    const bool erase = erasePending_;
    update_ = Region();
    erasePending_ = false;
    paint.erase = false;
    if (erase) {
        // The erase sees the update region still in place.
        const Region saved = region;
        update_ = saved;
        // The handler gets the context through wParam; an answer of 0 leaves paint.erase true,
        // which tells the painter that the background is still to be filled.
        paint.erase = windowProc(WM_ERASEBKGND, reinterpret_cast<WParam>(paint.dc.get()), 0) == 0;
        update_ = Region();
    }
    return static_cast<bool>(paint.dc->currentBitmap());
}

void Window::endPaint(PaintStruct& paint) {
    paint.dc.reset();
    surfaceDrawn();
}

void Window::surfaceDrawn() {
    if (Window* top = topLevel(); top->surfaceChanged_) top->surfaceChanged_();
}

// ---- timers

std::uintptr_t Window::setTimer(std::uintptr_t id, std::uint32_t elapseMs) {
    if (!isCreated() || id == 0) return 0;
    auto& impl = loopImpl(loop_);
    const std::uint64_t due = clock().monotonicMs() + std::max<std::uint32_t>(elapseMs, 1);
    {
        std::lock_guard lock(impl.mutex);
        // A timer is known by window and id together; setting it again changes its entry in place
        // instead of adding a second one.
        for (Timer& t : impl.timers) {
            if (t.window == handle_ && t.id == id) {
                t.interval = elapseMs;
                t.due = due;
                return id;
            }
        }
        impl.timers.push_back({handle_, id, elapseMs, due});
    }
    impl.notify();
    return id;
}

bool Window::killTimer(std::uintptr_t id) {
    if (!isCreated()) return false;
    auto& impl = loopImpl(loop_);
    std::lock_guard lock(impl.mutex);
    const auto before = impl.timers.size();
    impl.timers.erase(std::remove_if(impl.timers.begin(), impl.timers.end(),
                                     [&](const Timer& t) { return t.window == handle_ && t.id == id; }),
                      impl.timers.end());
    return impl.timers.size() != before;
}

// ---- properties

bool Window::setProp(const std::u16string& name, std::intptr_t value) {
    if (!isCreated() || name.empty()) return false;
    props_[name] = value;
    return true;
}

std::intptr_t Window::getProp(const std::u16string& name) const {
    const auto it = props_.find(name);
    return it == props_.end() ? 0 : it->second;
}

std::intptr_t Window::removeProp(const std::u16string& name) {
    const auto it = props_.find(name);
    if (it == props_.end()) return 0;
    const std::intptr_t value = it->second;
    props_.erase(it);
    return value;
}

// ---- capture and focus

Window* Window::setCapture() {
    auto& system = WindowSystem::get();
    Window* old = nullptr;
    {
        std::lock_guard lock(system.mutex);
        // Only the swap is under the lock. The message goes out after it, so the handler does not
        // hold up other threads, and the new capture is already in place when it runs.
        old = std::exchange(system.capture, this);
    }
    if (old && old != this) old->windowProc(WM_CAPTURECHANGED, 0, static_cast<LParam>(handle_));
    return old;
}

void Window::releaseCapture() {
    auto& system = WindowSystem::get();
    Window* old = nullptr;
    {
        std::lock_guard lock(system.mutex);
        old = std::exchange(system.capture, nullptr);
    }
    if (old) old->windowProc(WM_CAPTURECHANGED, 0, 0);
}

Window* Window::getCapture() {
    std::lock_guard lock(WindowSystem::get().mutex);
    return WindowSystem::get().capture;
}

Window* Window::setFocus() {
    auto& system = WindowSystem::get();
    Window* old = nullptr;
    {
        std::lock_guard lock(system.mutex);
        old = std::exchange(system.focus, this);
    }
    if (old == this) return old;
    // The old window hears first, then the new one, each with the other's handle; the focus has
    // already been swapped by then.
    if (old) old->windowProc(WM_KILLFOCUS, handle_, 0);
    windowProc(WM_SETFOCUS, old ? old->handle_ : 0, 0);
    return old;
}

Window* Window::getFocus() {
    std::lock_guard lock(WindowSystem::get().mutex);
    return WindowSystem::get().focus;
}

void Window::clipCursor(const Rect* screenRect) {
    std::lock_guard lock(WindowSystem::get().mutex);
    if (screenRect && !screenRect->isEmpty())
        WindowSystem::get().cursorClip = *screenRect;
    else
        WindowSystem::get().cursorClip.reset();
}

std::optional<Rect> Window::cursorClip() {
    std::lock_guard lock(WindowSystem::get().mutex);
    return WindowSystem::get().cursorClip;
}

// ---- the caret

namespace {

// Asks for a repaint of the caret's rectangle without an erase. It reads the state anew, so the
// rectangle used is the one stored at the moment of the call.
void caretChanged(WindowHandle window) {
    if (Window* w = Window::fromHandle(window)) {
        const CaretState c = caretState();
        w->invalidateRect(&c.rect, false);
    }
}

}  // namespace

bool createCaret(Window& window, std::int32_t width, std::int32_t height) {
    if (!window.isCreated()) return false;
    // An earlier caret goes first, whichever window it is in. The new one starts hidden at (0, 0)
    // and is at least 1 by 1.
    destroyCaret();
    {
        std::lock_guard lock(WindowSystem::get().mutex);
        WindowSystem::get().caret = {window.handle(), {0, 0, std::max(width, 1), std::max(height, 1)}, false};
    }
    return true;
}

bool destroyCaret() {
    CaretState old;
    {
        std::lock_guard lock(WindowSystem::get().mutex);
        old = std::exchange(WindowSystem::get().caret, CaretState{});
    }
    if (old.window && old.visible) caretChanged(old.window);
    return old.window != 0;
}

bool setCaretPos(std::int32_t x, std::int32_t y) {
    WindowHandle window = 0;
    {
        std::lock_guard lock(WindowSystem::get().mutex);
        CaretState& c = WindowSystem::get().caret;
        if (!c.window) return false;
        // Must come before the new rect is stored, so that the old place is repainted; the call
        // after the block does the new one. caretChanged locks again, which works because the
        // mutex is recursive.
        if (c.visible) caretChanged(c.window);
        c.rect = {x, y, x + c.rect.width(), y + c.rect.height()};
        window = c.visible ? c.window : 0;
    }
    if (window) caretChanged(window);
    return true;
}

bool showCaret() {
    WindowHandle window = 0;
    {
        std::lock_guard lock(WindowSystem::get().mutex);
        CaretState& c = WindowSystem::get().caret;
        if (!c.window) return false;
        // A flag, not a counter: one showCaret undoes any number of hideCaret calls.
        c.visible = true;
        window = c.window;
    }
    caretChanged(window);
    return true;
}

bool hideCaret() {
    WindowHandle window = 0;
    {
        std::lock_guard lock(WindowSystem::get().mutex);
        CaretState& c = WindowSystem::get().caret;
        if (!c.window) return false;
        c.visible = false;
        window = c.window;
    }
    caretChanged(window);
    return true;
}

CaretState caretState() {
    std::lock_guard lock(WindowSystem::get().mutex);
    return WindowSystem::get().caret;
}

}  // namespace platform
