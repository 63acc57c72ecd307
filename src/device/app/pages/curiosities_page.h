#pragma once
// The curiosities that the guidance collected along the route: points of interest with a multimedia description.
// Accept plays the chosen one in the background sound player, or stops the player while it plays; a double tap
// shows the point on the map.

#include <cstdint>
#include <list>

#include "base/text/cp_string.h"
#include "device/app/announcement_events.h"
#include "device/ui/list_box.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kCuriositiesPageId = 66;

/// A row of the list: the point and what the player needs to play its description.
class CPCuriosityItem : public CPListItem {
public:
    std::uint32_t objectId = 0;
    std::uint32_t featureCode = 0;
    base::CPString name;
    base::CPString soundName;
    bool played = false;
    /// Straight from the GPS position; negative when unknown.
    double distance = -1.0;

    /// The name, and how far the point lies when that is known.
    base::CPString getText() const override;
};

class CPCuriositiesPg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdAccept = 2014;

    CPCuriositiesPg();
    ~CPCuriositiesPg() override;

    void createControls() override;
    int onCommand(std::int32_t command) override { return onToolbarCmd(command); }
    int getStateText(char* buffer, int size) override;
    int onToolbarCmd(std::int32_t command);
    void onItemDoubleTap();

    /// One row per curiosity, its distance measured from the GPS position when there is one (map units).
    void setCuriosities(const std::list<SPCuriosity>& curiosities, const base::SPDPoint* gps);

    CPListBox& getList() { return list_; }
    CPCuriosityItem* getSelectedItem() const;

private:
    void onAccept();

    CPTextListBox list_;
    CPStatic title_;
};

}  // namespace device
