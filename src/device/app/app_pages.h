#pragma once
// The device program's pages in the view's page table, and what the view asks
// of the application around it.

#include <memory>

#include "base/text/cp_string.h"
#include "device/app/pages/gps_status_page.h"
#include "device/search/search_address_page.h"
#include "device/ui/page_view.h"

namespace device {

class CQVApp;

/// Page ids of the program's pages.
inline constexpr int kStartupPageId = 6;
inline constexpr int kMenuNavigationPageId = 43;
inline constexpr int kMenuSearchTargetPageId = 46;
inline constexpr int kMenuOptionsPageId = 49;
inline constexpr int kMenuRouteOptionsPageId = 51;

/// The page of an id that the program has its own class for; null lets the view make a plain skinned page.
std::unique_ptr<CPQVPage> createAppPage(int id);

/// What the view and the search pages ask of the program.
class CPAppViewHost : public CQVViewHost, public IPSearchPageHost {
public:
    explicit CPAppViewHost(CQVApp& app) : app_(app) {}

    platform::Window* getMainWindow() override;
    /// The map page's map window; null while there is none.
    platform::Window* getMapWnd() override;
    void setKernelMapWnd(platform::Window* window) override;
    bool hasLiveFix() override;
    void checkDayNight() override;
    bool getConfiguredLanguage(std::u16string& name) override;
    void setConfiguredLanguage(const std::u16string& name) override;
    int getLanguageCount() override;
    bool getMemoryOverlay(MemoryFigures& figures) override;
    void selectLanguage(std::u16string& name) override;
    void startNewNavigation() override;
    void closeMainWindow() override;
    bool isDemoDriveRunning() override;
    void stopDemoDrive() override;
    void resetRoute() override;
    int getRouteStopCount() override;

    // ---- the search pages
    int messageBox(const base::CPString& key, int type) override;
    std::uint32_t getLastCountry() override;
    void setLastCountry(std::uint32_t code, bool save) override;
    bool getGPSPosition(base::SPDPoint& position) override;
    void showObjectOnMap(data::CPObject& object) override;
    void beginWait(const base::CPString& busyText) override;
    void endWait() override;
    bool getObjectPosition(data::CPObject& object, base::SPDPoint& position) override;
    bool findAnnouncementFile(const base::CPString& name) override;

private:
    CQVApp& app_;
    /// The clock's settings are read at the first check of the run.
    bool clockSettingsLoaded_ = false;
};

}  // namespace device
