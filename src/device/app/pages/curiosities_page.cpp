/*
 * Turns the collected curiosities into list rows and lets the user play or locate the selected
 * one. The rows are built in one go, distances included, and the later actions work only from the
 * row selected in the list. Playing goes through the curiosity collector of the voice guidance,
 * showing goes through the object cache to the search page's host. Either action ends silently
 * when something it needs on that way is absent.
 */
#include "device/app/pages/curiosities_page.h"

#include <cmath>

#include "data/object_cache.h"
#include "device/app/navigation_controller.h"
#include "device/app/route_access.h"
#include "device/app/voice_guidance.h"
#include "device/search/search_page.h"
#include "device/services/humlet_control.h"

namespace device {

base::CPString CPCuriosityItem::getText() const {
    if (distance < 0) return name;
    base::CPString text;
    // The unit changes at 1000 m: 850.4 gives "850 m" and 1234 gives "1.2 km". Rounding comes
    // after the choice, so 999.7 still reads "1000 m".
    if (distance >= 1000.0)
        text.format(u"%s (%.1f km)", name.getTextPtr(), distance * 0.001);
    else
        text.format(u"%s (%.0f m)", name.getTextPtr(), distance);
    return text;
}

CPCuriositiesPg::CPCuriositiesPg() { setSkinPageName(u"Curiosities"); }

// The controls are members and go before the page base, which must not reach them then.
CPCuriositiesPg::~CPCuriositiesPg() { removeOwnControls(); }

void CPCuriositiesPg::createControls() {
    addMemberControl(&list_, u"listCuriosities");
    addMemberControl(&title_, u"stPageTitle");
    eventHandlers().connect(&list_, kEventDoubleTap, [this](const SPControlEvent&) { onItemDoubleTap(); });
}

int CPCuriositiesPg::getStateText(char* buffer, int size) { return writeStateText(buffer, size, "CPCuriositiesPg"); }

void CPCuriositiesPg::setCuriosities(const std::list<SPCuriosity>& curiosities, const base::SPDPoint* gps) {
    list_.removeAllItems();
    const double metresPerUnit = mapMetresPerUnit();
    for (const SPCuriosity& c : curiosities) {
        auto* item = new CPCuriosityItem;
        item->objectId = c.objectId;
        item->featureCode = c.featureCode;
        item->name = c.name;
        item->soundName = c.soundName;
        item->played = c.played;
        // Without a GPS position the row keeps its -1, which getText() takes as unknown and leaves
        // out.
        if (gps) item->distance = std::hypot(c.x - gps->x, c.y - gps->y) * metresPerUnit;
        list_.addItem(item);
    }
    // The rows are new, so an index kept from the previous list would stand for another curiosity.
    list_.setSelected(-1);
    list_.setTop(0);
    list_.invalidate();
}

CPCuriosityItem* CPCuriositiesPg::getSelectedItem() const {
    // Gives null when the list returns no item or one of another type; both users of the selection
    // test for that.
    return dynamic_cast<CPCuriosityItem*>(list_.getItemAt(list_.getSelected()));
}

void CPCuriositiesPg::onAccept() {
    CPNavigationController* controller = CPNavigationController::peekInstance();
    CPCuriosityEvent* collector = controller ? controller->getVoiceGuidance().getCuriosityEvent() : nullptr;
    if (!collector) return;
    // Stopping is tried before the selection is looked at, so playback can be ended with no row
    // selected.
    if (isHumletPlaying()) {
        stopHumlet();
        return;
    }
    CPCuriosityItem* item = getSelectedItem();
    if (!item) return;
    collector->playAnnouncement(item->soundName, item->objectId, item->featureCode);
    // Marks only this row's copy; the next setCuriosities() takes the flag from its input again.
    item->played = true;
    list_.invalidate();
    if (isCreated()) invalidateRect(nullptr, true);
}

void CPCuriositiesPg::onItemDoubleTap() {
    const CPCuriosityItem* item = getSelectedItem();
    data::CPObjectCache* objects = nullptr;
    IPSearchPageHost* host = getSearchPageHost();
    if (!item || !host || base::failed(data::getObjectCache(&objects)) || !objects) return;
    const data::IDObject_t id = item->objectId;
    // The smart pointer holds the object until the host has returned from showing it.
    base::CPSmartPtr<data::CPObject> object;
    if (base::failed(objects->getObject(&id, &object)) || !object) return;
    host->showObjectOnMap(*object);
}

int CPCuriositiesPg::onToolbarCmd(std::int32_t command) {
    switch (command) {
    case kCmdAccept:
        onAccept();
        return 1;
    default:
        return list_.scrollByPage(command) ? 1 : 0;
    }
}

}  // namespace device
