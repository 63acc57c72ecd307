#pragma once
// The view that owns every page of the device program. It makes all pages
// once, keeps the history of shown pages as a stack (showing pushes, Back
// pops, Home returns to the root), hands toolbar commands to the current page
// first and handles the global ones itself, switches skins for all pages and
// runs a five-second timer for clock and diagnostic duties.

#include "device/ui/page.h"
#include "platform/window/window.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace device {

/// One shown page of the stack.
class CPPageStackEntry {
public:
    CPPageStackEntry(CPQVPage* page, int state, CPPageStackEntry* previous, CPQVPage* commandTarget);
    /// Hides the page and leaves it for good.
    virtual ~CPPageStackEntry();
    CPPageStackEntry(const CPPageStackEntry&) = delete;
    CPPageStackEntry& operator=(const CPPageStackEntry&) = delete;

    virtual int activate(int forward, int quiet);
    virtual SPToolbarModel* getToolbarModel();
    virtual CPPageBackground* getBackground();

    CPQVPage* page;
    int state;
    CPPageStackEntry* previous;
    CPQVPage* commandTarget;
};

/// The history of pages, from the current entry down to the root; it owns its entries.
class CPPageStack {
public:
    virtual ~CPPageStack() = default;
    virtual SPToolbarModel* getCurrentToolbarModel() { return current ? current->getToolbarModel() : nullptr; }

    CPPageStackEntry* root = nullptr;
    CPPageStackEntry* current = nullptr;
};

/// What the view asks of the application around it. Every answer has a
/// neutral default, so that the view works alone (tests, tools).
class CQVViewHost {
public:
    virtual ~CQVViewHost() = default;
    /// The frame window; the map page is its child.
    virtual platform::Window* getMainWindow() { return nullptr; }
    /// The kernel's map window held by the map page.
    virtual platform::Window* getMapWnd() { return nullptr; }
    /// Hands the map window to the kernel as its current one.
    virtual void setKernelMapWnd(platform::Window*) {}
    /// The configured language name; false when the application has no base configuration.
    virtual bool getConfiguredLanguage(std::u16string&) { return false; }
    /// Stores and saves the language name in the base configuration.
    virtual void setConfiguredLanguage(const std::u16string&) {}
    virtual int getLanguageCount() { return 0; }
    /// Selects a language by name; the name may become the one actually selected.
    virtual void selectLanguage(std::u16string&) {}
    virtual bool isDemoDriveRunning() { return false; }
    /// Stops the demonstration drive through the GPS set-up page.
    virtual void stopDemoDrive() {}
    /// Clears the calculator's stops and the drawn route.
    virtual void resetRoute() {}
    virtual int getRouteStopCount() { return 0; }
    /// Runs "CMD_DIRPANEL_NEW_NAV" on the navigation menu page.
    virtual void startNewNavigation() {}
    /// True while the GPS has a valid fix and the receiver reads live data.
    virtual bool hasLiveFix() { return false; }
    /// Creates the GPS clock and, when its day/night switching is on, runs the map page's check.
    virtual void checkDayNight() {}
    /// The diagnostic memory overlay; false while it is off. Figures in KB, mapped files in count and MB.
    struct MemoryFigures {
        std::int64_t totalVirtual = 0, availableVirtual = 0, totalPhysical = 0, availablePhysical = 0;
        std::int64_t mappedCount = 0, mappedMegabytes = 0;
    };
    virtual bool getMemoryOverlay(MemoryFigures&) { return false; }
    /// Ends the program (command 2000).
    virtual void closeMainWindow() {}
};

class CQVView : public platform::Window {
public:
    static constexpr int kPageCount = 80;
    static constexpr std::uint32_t kStartMessage = 1150;
    static constexpr std::uint32_t kReturnToMapMessage = 1151;
    static constexpr std::uintptr_t kTimerId = 1200;
    static constexpr std::uint32_t kTimerPeriodMs = 5000;

    /// Makes the page of an id; null lets the view make a plain skinned page.
    using PageFactory = std::function<std::unique_ptr<CPQVPage>(int id)>;

    explicit CQVView(CQVViewHost* host = nullptr, PageFactory factory = {});
    ~CQVView() override;

    /// The one view of the process, set by the constructor: the pages, the menus' commands and the message boxes
    /// reach the page stack through it, as the screen has one.
    static CQVView* s_pView;

    virtual CPQVPage* getPage(int id) const;
    /// The id of a page of the table; -1 for any other.
    int getPageId(const CPQVPage* page) const;
    virtual void reloadSkins();

    // ---- the page stack
    CPPageStackEntry* showPage(int id, int state, CPQVPage* commandTarget, int quiet);
    int showMapPage(int state, int quiet);
    int pushEntry(CPPageStackEntry* entry, int quiet);
    CPPageStackEntry* back(int quiet);
    CPPageStackEntry* home(int quiet);
    int setRootPage(CPPageStackEntry* entry);
    int clearStack();
    void resetToStartPage();
    CPPageStackEntry* getCurrentEntry() const { return stack_.current; }
    CPPageStackEntry* getRootEntry() const { return stack_.root; }
    CPQVPage* getCommandTargetPage() const { return stack_.current ? stack_.current->commandTarget : nullptr; }
    platform::Window* getMapWnd() const { return host_->getMapWnd(); }
    CPPageStack& getPageStack() { return stack_; }

    // ---- set-up and skins
    /// Makes every page, hands the map window to the kernel and posts the start message.
    void onInitialUpdate();
    void createPages();
    void chooseRootPage();
    void preloadSkinImages();
    void unloadSkinImages();
    void deletePages();
    /// The skin page name the view gives a page id, or null.
    static const char16_t* skinPageNameOf(int id);
    /// Receives the view's debug traces (none by default); process-wide, so that it is in place before a view is
    /// made.
    using TraceHook = std::function<void(const std::string& line)>;
    static void setTraceHook(TraceHook hook);

    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

private:
    void push(CPPageStackEntry* entry, int quiet);
    void onCommand(std::int32_t id);
    void onReturnToMap(int state);
    void onResize(std::int32_t width, std::int32_t height);
    void onTimer();
    void drawMemoryOverlay(const CQVViewHost::MemoryFigures& figures);
    template <typename Visit>
    void forEachSkinImage(Visit visit);

    CQVViewHost defaultHost_;
    CQVViewHost* host_;
    PageFactory factory_;
    std::uintptr_t timerId_ = 0;
    std::array<std::unique_ptr<CPQVPage>, kPageCount> pages_;
    CPPageStack stack_;
    int lastMinute_ = 61;
};

}  // namespace device
