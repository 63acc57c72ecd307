#include "device/app/pages/description_page.h"

namespace device {

CPDescriptionPg::CPDescriptionPg() { setSkinPageName(u"Description"); }

void CPDescriptionPg::createControls() {
    title_.setName(u"stPageTitle");
    addControl(&title_);
    description_.setName(u"edDescription");
    description_.setMultiLine(true);
    description_.setReadOnly(true);
    addControl(&description_);
}

void CPDescriptionPg::deleteControls() {
    clearEventHandlers();
    removeOwnControls();
}

int CPDescriptionPg::getStateText(char* buffer, int size) { return formatStateText(buffer, size, "CPDescriptionPg"); }

void CPDescriptionPg::setContents(const base::CPString& title, const base::CPString& text) {
    title_.setText(title.getTextPtr());
    description_.setText(text.getTextPtr());
    description_.resetScroll();
    title_.invalidate();
    description_.invalidate();
}

int CPDescriptionPg::onToolbarCmd(std::int32_t command) {
    switch (command) {
    case kCmdPrevious:
        description_.pageUp();
        description_.invalidate();
        return 1;
    case kCmdNext:
        description_.pageDown();
        description_.invalidate();
        return 1;
    default:
        return 0;
    }
}

}  // namespace device
