#pragma once
// The base of every screen of the device program. A page is a child window
// bound to one page of the current skin: it makes its controls from the
// skin's entries, keeps one record per state (the state's bottom toolbar and
// background, built on first use) and follows the page view's protocol of
// showing a page, covering it, leaving it for good and showing it again.

#include "base/text/cp_string.h"
#include "device/ui/control_owner.h"
#include "device/ui/toolbar.h"
#include "device/ui/toolbar_commands.h"
#include "platform/window/window.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace device {

class CPPageStackEntry;
class CQVView;

/// The toolbar and background of one state of a page.
class CPPageState {
public:
    /// Without a background the state gets black with white texts and a black edit background.
    CPPageState(std::unique_ptr<SPToolbarModel> model, std::unique_ptr<CPPageBackground> background);
    virtual ~CPPageState();
    CPPageState(const CPPageState&) = delete;
    CPPageState& operator=(const CPPageState&) = delete;

    virtual SPToolbarModel* getToolbarModel() { return model_.get(); }
    virtual CPPageBackground* getBackground() { return background_.get(); }
    /// Releases the background's brushes and keeps the record.
    virtual void releaseBackground();

    std::int32_t stateIndex = -1;

private:
    std::unique_ptr<SPToolbarModel> model_;
    std::unique_ptr<CPPageBackground> background_;
};

/// Handlers of control events, for owners that react to their controls.
class CPEventHandlers {
public:
    using Handler = std::function<void(const SPControlEvent&)>;

    /// Appends a handler of one event code of one control; duplicates are kept.
    void connect(CPControl* control, std::int32_t code, Handler handler);
    /// Removes every handler of the control.
    void disconnect(CPControl* control);
    void clear() { entries_.clear(); }
    /// Runs every handler of the event's sender and code, in order; answers how many ran.
    int dispatch(const SPControlEvent& event);

private:
    struct Entry {
        CPControl* control;
        std::int32_t code;
        Handler handler;
    };
    std::vector<Entry> entries_;
};

/// What a page asks of the on-screen keyboard page.
class CPKeyboardPage {
public:
    virtual ~CPKeyboardPage() = default;
    virtual void setKeyboardText(const base::CPString& text) = 0;
    virtual const base::CPString& getKeyboardText() const = 0;
    virtual void setKeyboardTitle(const base::CPString& title) = 0;
    virtual void setMode(std::int32_t mode) = 0;
    virtual void setTargetEdit(CPControl* edit) = 0;
};

class CPQVPage : public platform::Window, public CPControlOwner {
public:
    /// Window styles of `createPageWindow`.
    enum : std::uint32_t { kStyleChild = 0x40000000u, kStyleVisible = 0x10000000u, kStyleClipSiblings = 0x04000000u };
    static constexpr std::int32_t kPageWindowId = 1234;

    CPQVPage();
    ~CPQVPage() override;

    // ---- operations pages override
    virtual void createControls() {}
    virtual void deleteControls();
    virtual base::CPString getSkinName() const { return getSkinPageName(); }
    /// Applies the current skin; the entry is for pages that override it.
    virtual void updateSkin(CPPageStackEntry* entry);
    /// Writes a short 8-bit description into the buffer; answers its length.
    virtual int getStateText(char* buffer, int size);
    /// The description most pages give: "<class> - stan: <state>", written only into a buffer of more than 40
    /// characters; answers its length (0 when not written).
    int writeStateText(char* buffer, int size, const char* className) const;
    /// Sizes the state table from the skin page (or `getStateCount`); answers the count.
    virtual int countStates();
    virtual void releaseStateToolbars();
    virtual int getStateCount() const { return stateCount_; }
    /// The record of a state, made on first request; null without a skin page or for a bad index.
    virtual CPPageState* getStateToolbar(int index);
    /// Nonzero when the page handled the command.
    virtual int onCommand(std::int32_t) { return 0; }
    virtual int setState(int index);
    virtual int getState() const { return state_; }
    virtual int onLeave(int final);
    virtual int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet);
    virtual bool onFinalLeave() { return true; }
    /// Creates the page window; 1 on success, 0 when the window cannot be made.
    virtual int createPageWindow(const char16_t* windowName, std::uint32_t style, const platform::Rect& rect,
                                 platform::Window* parent, std::int32_t id);
    virtual bool onWindowCreated();

    // ---- control owner
    platform::Window* getWindow() override { return this; }
    CPPageBackground* getBackground() override;
    void onControlEvent(const SPControlEvent& event) override;
    void clearEventHandlers() override { handlers_.clear(); }
    CPEventHandlers& eventHandlers() { return handlers_; }

    // ---- the rest of the page's work
    void applySkinToControls(const base::CPString& skinPageName);
    void layoutToolbar();
    CPToolbar* findToolbar() const;
    void ensureToolbar();
    void removeToolbar();
    /// Takes every control but the toolbar out of the list; a page whose controls are its members calls it
    /// before they go, and leaves the toolbar, which the page owns, to be deleted with it.
    void removeOwnControls();
    /// A control that is a member of the page, and the name of its entry on the skin page.
    struct SPNamedControl {
        CPControl* control;
        const char16_t* name;
    };
    /// Names a member control after its skin entry and adds it. A page that adds its controls so owns them as
    /// members: deleting its controls then only takes them out of the list and leaves the toolbar, and its own
    /// destructor must call `removeOwnControls` before they go.
    void addMemberControl(CPControl* control, const char16_t* name);
    void addMemberControls(std::initializer_list<SPNamedControl> controls);
    void deleteStateToolbars();
    void releaseStateTable();
    void setToolbarCommandEnabled(std::int32_t commandId, bool enable);
    void enableAllToolbarCommands();
    void refreshFocus();
    void setControlsVisible(bool visible);
    /// Runs the thread's messages until `done` is set or the program ends (the quit stays queued for the outer
    /// loop): the pages that answer their opener only once they are left. A modal hook, when set, runs instead.
    void runModalLoop(const bool& done);
    /// Process-wide, as the modal loops of every page run on the one main thread.
    using ModalHook = std::function<void(CPQVPage& page)>;
    static void setModalHook(ModalHook hook);
    /// Opens the keyboard page for a tapped edit control.
    void onEditActivated(CPControl* control);
    void playClickSound();

    bool needsSkin() const { return needsSkin_; }
    void setNeedsSkin() { needsSkin_ = true; }
    bool needsSizing() const { return needsSizing_; }
    void setNeedsSizing() { needsSizing_ = true; }
    bool isActive() const { return active_; }
    std::int32_t getControlId() const { return controlId_; }

    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

    /// The page activated last; null before the first activation. One for the process, as the screen shows one
    /// page at a time.
    static CPQVPage* s_pActivePage;
    /// The skin page name of the page on which Help was pressed; one for the process, as the help page is.
    static base::CPString s_helpTopic;
    /// Plays the click sound file (tests); the platform's background player when none is set. One for the process,
    /// as the click of every page is one sound.
    using SoundPlayer = std::function<void(const std::u16string& path)>;
    static void setClickSoundPlayer(SoundPlayer player);
    /// Forgets the click sound's path, so that the next click looks again.
    static void resetClickSound();

private:
    /// Resets, detaches and deletes what the page owns: the toolbar, the event handlers, the list of controls.
    void deleteAllControls();

    std::vector<std::unique_ptr<CPPageState>> states_;
    int stateCount_ = 0;
    int state_ = -1;
    bool needsSkin_ = true;
    bool needsSizing_ = true;
    bool active_ = false;
    bool memberControls_ = false;
    std::int32_t controlId_ = 0;
    CPEventHandlers handlers_;
};

/// The command id of a skin toolbar button's name; -1 for names without one.
std::int32_t toolbarCommandId(const base::CPString& name);

}  // namespace device
