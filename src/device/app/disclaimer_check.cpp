#include "device/app/disclaimer_check.h"

#include <chrono>
#include <cstdint>

#include "data/object_cache.h"
#include "device/app/base_configuration.h"
#include "device/app/pages/disclaimer_page.h"
#include "device/app/qv_app.h"
#include "device/ui/page_view.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/path.h"

namespace device {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kFirstSetClockYear = 2010;

std::int64_t secondsOf(const platform::SystemTime& time) {
    std::int64_t ms = 0;
    return platform::toUnixMs(time, ms) ? ms / 1000 : 0;
}

/// The date packed as year x 65536 + month x 256 + day.
std::uint32_t packDate(const platform::SystemTime& time) {
    return (static_cast<std::uint32_t>(time.year) << 16) | (static_cast<std::uint32_t>(time.month) << 8) | time.day;
}

/// The midnight that starts a packed date, in seconds.
std::int64_t secondsOfPackedDate(std::uint32_t packed) {
    platform::SystemTime date;
    date.year = static_cast<std::uint16_t>(packed >> 16);
    date.month = static_cast<std::uint16_t>((packed >> 8) & 0xFF);
    date.day = static_cast<std::uint16_t>(packed & 0xFF);
    return secondsOf(date);
}

/// The last write of the first data file of the Polish data set, in seconds; false without one.
bool polishDataTime(std::int64_t& seconds) {
    data::CPObjectCache* cache = nullptr;
    if (base::failed(data::getObjectCache(&cache)) || !cache || !cache->getDataRoot()) return false;
    data::SPDataSetFolder* slots = nullptr;
    cache->getDataSetFolders(&slots);
    for (int slot = 0; slots && slot < data::kDeviceDataSetFolderCount; ++slot) {
        if (!slots[slot].found || !platform::equalsNoCase(slots[slot].folder, u"PL")) continue;
        std::u16string pattern = cache->getDataRoot();
        pattern += u"\\" + slots[slot].folder + u"\\*.kvdf";
        platform::FileFinder finder;
        platform::FileInfo info;
        if (finder.first(pattern, info) != 0) return false;
        seconds = std::chrono::duration_cast<std::chrono::seconds>(info.lastWrite.time_since_epoch()).count();
        return true;
    }
    return false;
}

/// Whether the data-age notice is due now; records the first finding and every notice in the settings.
bool dataAlertDue(CPBaseConfiguration& config) {
    const platform::SystemTime now = platform::systemTime();
    if (now.year < kFirstSetClockYear) return false;
    std::int64_t fileTime = 0;
    if (!polishDataTime(fileTime)) return false;
    const std::int64_t nowSeconds = secondsOf(now);
    if (config.spanToDataAlert == 0 || nowSeconds <= fileTime + config.spanToDataAlert * kSecondsPerDay) return false;
    const bool due = config.lastDataAlertStamp != 0 && nowSeconds > secondsOfPackedDate(config.lastDataAlertStamp) +
                                                                        config.spanBetweenDataAlerts * kSecondsPerDay;
    if (config.lastDataAlertStamp == 0 || due) {
        config.lastDataAlertStamp = packDate(now);
        (void)config.save();  // a stamp not kept only brings the notice again at the next start
    }
    return due;
}

}  // namespace

int showDisclaimerIfDue(int mode) {
    CQVApp* app = CQVApp::getApp();
    CPBaseConfiguration* config = app ? app->getBaseConfiguration() : nullptr;
    CQVView* view = CQVView::s_pView;
    auto* page = dynamic_cast<CPDisclaimerPg*>(view ? view->getPage(kDisclaimerPageId) : nullptr);
    if (!config || !page) return 0;
    page->mode = mode;
    const bool due = mode == CPDisclaimerPg::kModeDisclaimer      ? config->doNotShowDisclaimer == 0
                     : mode == CPDisclaimerPg::kModeDataNotActual ? dataAlertDue(*config)
                                                                  : false;
    if (!due) return 0;
    view->showPage(kDisclaimerPageId, 0, nullptr, 0);
    return 1;
}

}  // namespace device
