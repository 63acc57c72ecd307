/*
 * Shows the owner's name, company and phone numbers as the current user's settings hold them. The
 * fields are filled anew at each activation and each time the window receives the focus, so values
 * stored elsewhere appear without the page being rebuilt. The accept command only brings up a
 * notice that changes are not allowed, and nothing goes back to the settings.
 */
#include "device/app/pages/user_info_page.h"

#include "config/settings_loader.h"
#include "device/app/qv_app.h"
#include "platform/window/messages.h"

namespace device {

using base::CPString;

namespace {

/// The owner's values under the user settings.
constexpr char16_t kUserKey[] = u"Wendar\\User";
constexpr std::uint32_t kValueLimit = 260;

/// A value of the open key; false when it is missing.
bool readValue(kernel::CPSettingsLoader& loader, const char16_t* name, CPString& text) {
    char16_t buffer[kValueLimit] = {};
    // The text is assigned only after a successful read, so on false the caller's string keeps its
    // earlier content.
    if (base::failed(loader.readStringToBuffer(buffer, name, kValueLimit))) return false;
    text = buffer;
    return true;
}

}  // namespace

CPUserInfoPg::CPUserInfoPg() { setSkinPageName(u"UserInfo"); }

CPUserInfoPg::~CPUserInfoPg() { removeOwnControls(); }

void CPUserInfoPg::createControls() {
    addMemberControls({{&title_, u"PageTitle"},
                       {&nameLabel_, u"stUserName"},
                       {&companyLabel_, u"stUserCompany"},
                       {&phoneLabel_, u"stUserPhone"},
                       {&sosLabel_, u"stUserSOS"},
                       {&name_, u"UserName"},
                       {&company_, u"UserCompany"},
                       {&phone_, u"UserPhone"},
                       {&sos_, u"UserSOS"}});
    for (CPEdit* field : {&company_, &phone_, &sos_}) field->setReadOnly(true);
}

int CPUserInfoPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    // The base class activates first and its result is returned; a failure to read the settings
    // does not change it.
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    fillFields();
    return result;
}

platform::LResult CPUserInfoPg::windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) {
    const platform::LResult result = CPQVPage::windowProc(message, wParam, lParam);
    if (message == platform::WM_SETFOCUS) fillFields();
    return result;
}

void CPUserInfoPg::fillFields() {
    kernel::CPSettingsLoader loader;
    // Without the key the fields keep what they show.
    if (base::failed(loader.openSettings(base::kHKeyCurrentUser, kUserKey))) return;
    CPString first, last, value;
    CPString shown;
    // "Anna" and "Nowak" give "Anna Nowak"; a surname alone stands without a leading space. Unlike
    // the fields below, the name is set even when both values are missing, which empties it.
    if (readValue(loader, u"Name", first)) shown = first + u" ";
    if (readValue(loader, u"Surname", last)) shown += last;
    name_.setText(shown.getTextPtr());
    const struct {
        const char16_t* name;
        CPEdit* field;
    } fields[] = {{u"Organisation", &company_}, {u"PhoneNumber", &phone_}, {u"SOSPhoneNumber", &sos_}};
    for (const auto& f : fields)
        if (readValue(loader, f.name, value)) f.field->setText(value.getTextPtr());
    base::ignoreResult(loader.closeSettings(true), "nothing was written, so closing loses nothing");
    invalidateRect(nullptr, true);
}

int CPUserInfoPg::onCommand(std::int32_t command) {
    // Other commands return 0 as not handled here.
    if (command != kCmdAccept) return 0;
    askUser(u"APP_USER_MODIFICATION_NOT_ALLOWED");
    return 1;
}

int CPUserInfoPg::getStateText(char* buffer, int size) { return writeStateText(buffer, size, "CPUserInfoPg"); }

}  // namespace device
