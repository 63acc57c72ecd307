/*
 * Edits one user point inside a modal loop of its own. The caller hands over the starting values
 * with request; activate copies them into the controls and holds its caller in the loop until
 * onBack or onAccept ends it, after which the accepted flag and the fields hold the result. The
 * starting values also serve as the baseline that tells whether the user changed anything.
 */
#include "device/app/pages/user_points_edition_page.h"

#include "config/translation.h"
#include "device/app/pages/user_points_page.h"
#include "device/app/qv_app.h"
#include "device/search/keyboard_page.h"
#include "device/search/search_categories.h"
#include "device/ui/page_view.h"
#include "platform/window/messages.h"

namespace device {

using base::CPString;

CPUserPointsEditionPg::CPUserPointsEditionPg() { setSkinPageName(u"UserPointsEdition"); }

CPUserPointsEditionPg::~CPUserPointsEditionPg() { removeOwnControls(); }

void CPUserPointsEditionPg::createControls() {
    addMemberControls({{&title_, u"Title"},
                       {&categoryLabel_, u"Category"},
                       {&category_, u"Category"},
                       {&nameLabel_, u"Name"},
                       {&name_, u"Name"},
                       {&descriptionLabel_, u"Description"},
                       {&description_, u"Description"}});
    name_.setKeyboardMode(kKeyboardLetters, kernel::translate(u"APP_TELL_OBJECT_NAME"));
    description_.setKeyboardMode(kKeyboardLetters, kernel::translate(u"APP_TELL_OBJECT_DESCRIPTION"));
    description_.setMultiLine(true);
    // The captured pointer names a member of this page, not the loop's variable, so it stays good
    // after the loop has ended.
    for (CPEdit* edit : {&name_, &description_})
        eventHandlers().connect(edit, kEventStylusUp, [this, edit](const SPControlEvent&) { onEditActivated(edit); });
    fillCategoryChoice();
}

void CPUserPointsEditionPg::fillCategoryChoice() {
    // Clearing first keeps a second call from doubling the rows. Text and value go in as pairs, so
    // one row index finds both.
    category_.clear();
    for (const SPUserCategory& user : getUserCategories()) {
        category_.addText(user.name);
        category_.addValue(user.featureCode);
    }
}

// Only stores the values; the controls take them over at the next forward activation, so this has
// to be called before the page is shown.
void CPUserPointsEditionPg::request(const CPString& name, const CPString& description, std::uint16_t featureCode) {
    entryName_ = name;
    entryDescription_ = description;
    entryCode_ = featureCode;
}

void CPUserPointsEditionPg::selectCategory(std::uint16_t featureCode) {
    category_.selectItem(-1);
    for (std::int32_t i = 0; i < category_.getCount(); ++i) {
        const auto value = static_cast<std::uint16_t>(category_.getValue(i));
        // A provisional choice that an exact match replaces. With the default in row 2 and the
        // wanted code in row 5, row 2 is chosen first and row 5 ends the search; if the code is in
        // no row, row 2 stays.
        if (value == kDefaultUserPointCode) category_.selectItem(i);
        if (value == featureCode) {
            category_.selectItem(i);
            break;
        }
    }
}

std::uint16_t CPUserPointsEditionPg::getChosenCode() {
    const std::int32_t index = category_.getSelectedIndex();
    const std::int32_t value = index >= 0 ? category_.getValue(index) : 0;
    // The range check comes before the cast, which would otherwise cut 65537 down to 1.
    return value > 0 && value <= 0xFFFF ? static_cast<std::uint16_t>(value) : kDefaultUserPointCode;
}

int CPUserPointsEditionPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    if (forward) {
        changed_ = accepted_ = false;
        if (category_.getCount() == 0) fillCategoryChoice();
        name_.setText(entryName_.getTextPtr());
        description_.setText(entryDescription_.getTextPtr());
        selectCategory(entryCode_);
        // The baseline becomes the code the choice really shows. A request with code 0 that falls
        // back to the default category would otherwise count as a change made by the user.
        entryCode_ = getChosenCode();
    } else if (name_.getText().isEmpty()) {
        // Back from the keyboard without a name: the home and work categories name the point themselves.
        name_.setText(CPUserPointsPg::defaultName(getChosenCode()).getTextPtr());
    }
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    // The page is activated again on the way back from the keyboard while the loop still runs;
    // running_ prevents a second loop inside the first. done_ is cleared before the loop because
    // the previous run left it true.
    if (!running_) {
        running_ = true;
        done_ = false;
        runModalLoop(done_);
        running_ = false;
    }
    return result;
}

void CPUserPointsEditionPg::endModalLoop() { done_ = true; }

void CPUserPointsEditionPg::onBack() {
    accepted_ = false;
    // Without a category the point could not be accepted, so the page closes without asking about
    // changes.
    if (category_.getSelectedIndex() < 0) {
        endModalLoop();
        return;
    }
    if (name_.getText() != entryName_ || description_.getText() != entryDescription_ || getChosenCode() != entryCode_)
        changed_ = true;
    if (!changed_) {
        endModalLoop();
        return;
    }
    // Saving the changes is accepting them: the same checks hold, and a refused one keeps the page.
    if (askUser(u"APP_IF_SAVE_CHANGES", platform::MB_YESNO | platform::MB_ICONWARNING) == platform::IDYES) {
        onAccept();
        return;
    }
    endModalLoop();
}

void CPUserPointsEditionPg::onAccept() {
    if (category_.getSelectedIndex() < 0) {
        askUser(u"APP_CHOOSE_YOUR_PLACE_CATEGORY", platform::MB_ICONWARNING);
        return;
    }
    if (name_.getText().isEmpty()) {
        askUser(u"APP_TELL_YOUR_PLACE_NAME", platform::MB_ICONWARNING);
        return;
    }
    const std::uint16_t code = getChosenCode();
    CQVView* view = CQVView::s_pView;
    auto* points = dynamic_cast<CPUserPointsPg*>(view ? view->getPage(kUserPointsPageId) : nullptr);
    // A true answer means the user keeps the point already defined, or its removal failed, and the
    // page stays open. On false an earlier home or work point has normally been removed already.
    // An unchanged category is not asked about, so editing the home point does not offer to
    // replace it with itself.
    if (code != entryCode_ && points && points->confirmReplaceDefined(code)) return;
    accepted_ = true;
    endModalLoop();
}

int CPUserPointsEditionPg::onCommand(std::int32_t command) {
    switch (command) {
    case kCmdBack:
        onBack();
        return 1;
    case kCmdAccept:
        onAccept();
        return 1;
    default:
        return 0;
    }
}

int CPUserPointsEditionPg::getStateText(char* buffer, int size) {
    return writeStateText(buffer, size, "CPUserPointsEditionPg");
}

}  // namespace device
