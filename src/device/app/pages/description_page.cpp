/*
 * Shows a title and a text handed over by another page. The title is kept in a member besides its
 * control, because a skin update may overwrite the control and the given title then has to be put
 * back. The text is converted once, when it is set, to the line breaks the field understands.
 */
#include "device/app/pages/description_page.h"

#include <algorithm>
#include <string>

namespace device {

CPDescriptionPg::CPDescriptionPg() { setSkinPageName(u"Description"); }

// The controls are members and go before the page base, which must not reach them then.
CPDescriptionPg::~CPDescriptionPg() { removeOwnControls(); }

void CPDescriptionPg::createControls() {
    addMemberControl(&title_, u"stPageTitle");
    description_.setMultiLine(true);
    description_.setReadOnly(true);
    addMemberControl(&description_, u"edDescription");
}

void CPDescriptionPg::updateSkin(CPPageStackEntry* entry) {
    CPQVPage::updateSkin(entry);
    // Runs after the base has applied the skin, or the skin's title would win. An empty given
    // title leaves the skin's in place.
    if (!givenTitle_.isEmpty()) title_.setText(givenTitle_.getTextPtr());
}

int CPDescriptionPg::getStateText(char* buffer, int size) { return writeStateText(buffer, size, "CPDescriptionPg"); }

void CPDescriptionPg::setContents(const base::CPString& title, const base::CPString& text) {
    givenTitle_ = title;
    title_.setText(title.getTextPtr());
    // The text field breaks its lines at '|'.
    std::u16string lines(text.getTextPtr(), static_cast<std::size_t>(text.getLength()));
    // Only the '\r' of a pair is erased, so the search can go on from the same index: "a\r\nb"
    // becomes "a\nb" here and "a|b" below.
    for (std::size_t at = lines.find(u"\r\n"); at != std::u16string::npos; at = lines.find(u"\r\n", at))
        lines.erase(at, 1);
    std::replace(lines.begin(), lines.end(), u'\n', u'|');
    description_.setText(lines.c_str());
    description_.resetScroll();
    title_.invalidate();
    description_.invalidate();
}

int CPDescriptionPg::onToolbarCmd(std::int32_t command) { return description_.scrollByPage(command) ? 1 : 0; }

}  // namespace device
