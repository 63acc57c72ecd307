#pragma once
// The application object of the device program. `InitInstance` brings the
// program up in one fixed order (single instance, background sound player,
// splash, settings store, graphics binding, fonts, skins, settings, language,
// kernel configuration, the first document with the frame, the view and the
// kernel, the memory check, the busy window) and `ExitInstance` takes it all
// down again. It also owns the process-wide services that pages and the frame
// call: the wait cursor and busy window, memory release, the backlight and the
// external navigation requests. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/text/cp_string.h"
#include "platform/os/event.h"
#include "platform/window/window.h"

namespace device {

class CMainFrame;
class CPAppViewHost;
class CPBacklight;
class CPBaseConfiguration;
class CPSplashWnd;
class CPWaitThread;
class CPMapDocument;
class CQVDoc;
class CQVView;

inline constexpr char16_t kInstanceMutexName[] = u"WENDAR_MUTEX";
inline constexpr char16_t kProductName[] = u"Wendar";
inline constexpr char16_t kProductVersion[] = u"2.1";
inline constexpr char16_t kStartCaption[] = u"WENDAR";
inline constexpr std::uint64_t kMinimumFreeMemory = 7000000;
inline constexpr std::uint32_t kLocalePolish = 1045;
inline constexpr std::uint32_t kLocaleEnglish = 1033;
/// Show command that brings the running instance forward.
inline constexpr int kShowRunningInstance = 11;
inline constexpr std::uint32_t kMessageBoxWarning = 0x30;
/// Where the voice prompts go on a machine without a sound card: a program path of a WAV file.
inline constexpr char16_t kVoiceOutputKey[] = u"Wendar\\Voice";
inline constexpr char16_t kVoiceOutputValue[] = u"WaveOutputFile";

/// The device's screen in pixels (device.ini; 800 x 480 without a device).
platform::Size screenSize();

/// Tells or asks the user in the program's message box over the main window: the translation of the key (or a
/// text that has none), with the framework's type word; answers the button chosen.
int askUser(const char16_t* key, std::uint32_t type = 0);

class CQVApp {
public:
    CQVApp();
    ~CQVApp();
    CQVApp(const CQVApp&) = delete;
    CQVApp& operator=(const CQVApp&) = delete;

    /// The one application object; null when none exists. It is reached from anywhere because the wait cursor and
    /// the platform's callbacks (message boxes, power and memory events) carry no application of their own.
    static CQVApp* getApp();

    /// Brings the program up; false ends it (see `getExitCode`). The command line is the text after the program.
    bool InitInstance(const std::u16string& commandLine);
    /// Takes the program down; answers the exit code. Also run after a failed start.
    int ExitInstance();
    /// The message loop of the main thread, until WM_QUIT; answers its code.
    int run();
    /// The code the process ends with after a refused start: 0 for a start that had nothing to do, 1 for a failure.
    int getExitCode() const { return exitCode_; }

    // ---- accessors
    /// The splash window's handle while a splash exists (0 when it has no window), else the frame's, else 0.
    platform::WindowHandle getMainHwnd() const;
    platform::Window* getMainWindow() const;
    CMainFrame* getMainFrame() const { return frame_.get(); }
    CQVDoc* getDocument() const { return document_.get(); }
    /// The map document that the map page's window shows, kept from the kernel's start to the program's end.
    CPMapDocument* mapDocument() const { return mapDocument_; }
    CQVView* getView() const { return view_.get(); }
    CPBaseConfiguration* getBaseConfiguration() const { return configuration_.get(); }
    /// The kernel's map window held by the map page; null while there is none.
    platform::Window* getMapWnd() const;
    /// True when the shorter side of the screen has at least 480 pixels; decided once.
    bool isLargeScreen();

    // ---- services
    /// Sets the program's user locale; false when the locale is not offered.
    bool setLocale(std::uint32_t lcid);
    void restoreLocale();
    std::uint32_t getLocale() const;
    /// Called when the document opens: starts the kernel on the path. 0 or E_FAIL.
    base::HRESULT initKernel(const char16_t* path);
    /// Whether at least `minimum` bytes of store and memory are free; else a warning over the parent.
    bool checkFreeMemory(platform::Window* parent, std::uint64_t minimum, const char16_t* text);
    /// Releases the unreferenced map regions and the unused mapped files. 0.
    int freeMemory();
    /// +1 or -1: the busy window (wait modes 1 and 2) at the outermost step.
    void DoWaitCursor(int step);
    void BeginWaitCursor() { DoWaitCursor(1); }
    void EndWaitCursor() { DoWaitCursor(-1); }
    int getWaitCursorDepth() const { return waitDepth_; }
    std::uint32_t getWaitMode() const { return waitMode_; }
    /// Sets the backlight for day or night; unless forced only with "AutoBacklight". Answers 1.
    int applyDisplaySettings(bool day, bool force);
    void restoreBacklight();
    /// Keeps the device from falling idle while the map is in use, unless "KeepBacklight" is off.
    void keepDeviceAwake();
    /// In wait mode 2 the busy text becomes the translation of the key (empty without a language file).
    void setBusyTextFor(const char16_t* key);
    /// Set by the default-settings command: the user settings file is deleted at exit.
    void setDeleteUserSettings(bool on) { deleteUserSettings_ = on; }
    /// Shows the closing splash unless a splash exists (the quit confirmation).
    void showClosingSplash();
    /// Takes the start-up picture down: at the end of the start, or before it when the program's own screen must
    /// come up first (a question to the driver), which the picture would otherwise hide.
    void endSplash();
    CPSplashWnd* getSplash() const { return splash_.get(); }

    // ---- external requests
    void requestAddressSearch(const base::CPString& city, const base::CPString& street, const base::CPString& house);
    void requestRouteType(const base::CPString& name);

    // ---- for tests and tools
    /// Loads the graphics binding (forced software rendering or not); true on success.
    using GraphicsLoader = std::function<bool(bool forceSoftware)>;
    /// Replaces the system's OpenGL ES loader (empty restores it). Process-wide, like the library it loads, and set
    /// before the application object is made.
    static void setGraphicsLoader(GraphicsLoader loader);
    /// Receives the name of every start and stop step as it runs; process-wide, so that it is in place before the
    /// application object exists and after it has gone.
    using TraceHook = std::function<void(std::string_view step)>;
    static void setTraceHook(TraceHook hook);

private:
    bool start(const std::u16string& commandLine);
    bool takeAlternativeFolder(const std::u16string& commandLine);
    bool takeSingleInstance();
    void startSoundPlayer();
    bool initSettingsStore();
    bool loadGraphics();
    void addFonts(bool add);
    bool copyManagerIni();
    bool loadSkins();
    void loadSettings();
    /// The voice prompts' output: the sound card, else the WAV file the voice settings name.
    void chooseVoiceOutput();
    void loadLanguage();
    void closeOtherPrograms();
    void setMappingLimits();
    bool loadKernelConfiguration();
    bool checkInstallation();
    void takeDataPath(const std::u16string& commandLine);
    bool openFirstDocument(const char16_t* path);
    /// Reads the data files that have a preload list into memory and keeps them mapped for the run.
    void preloadDataFiles();
    void startBusyWindow();
    void trace(std::string_view step) const;
    void fail(const char16_t* text, const char16_t* caption, std::uint32_t type, platform::Window* parent);

    std::int32_t waitDepth_ = 0;
    std::int32_t waitEffectiveMode_ = 0;
    bool waitModeChosen_ = false;
    std::uint32_t waitMode_ = 0;
    std::unique_ptr<CPWaitThread> waitThread_;
    std::unique_ptr<CPBaseConfiguration> configuration_;
    /// The program's own locale; the host's is never changed.
    std::uint32_t userLocale_ = kLocaleEnglish;
    std::uint32_t savedLocale_ = kLocaleEnglish;
    platform::Mutex instanceMutex_;
    bool deleteUserSettings_ = false;
    bool graphicsLoaded_ = false;
    int exitCode_ = 1;
    std::unique_ptr<CPSplashWnd> splash_;
    std::unique_ptr<CPAppViewHost> viewHost_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CQVView> view_;
    std::unique_ptr<CQVDoc> document_;
    CPMapDocument* mapDocument_ = nullptr;
    std::vector<std::u16string> fonts_;
};

/// The backlight controller of the process: made at process start, before the application starts.
CPBacklight* backlightController();

/// The application's wait cursor for as long as the object lives.
class CPWaitCursor {
public:
    CPWaitCursor() : app_(CQVApp::getApp()) {
        if (app_) app_->BeginWaitCursor();
    }
    ~CPWaitCursor() {
        if (app_) app_->EndWaitCursor();
    }
    CPWaitCursor(const CPWaitCursor&) = delete;
    CPWaitCursor& operator=(const CPWaitCursor&) = delete;

private:
    CQVApp* app_;
};

}  // namespace device
