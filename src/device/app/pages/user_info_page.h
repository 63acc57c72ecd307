#pragma once
// The owner of the device as the settings name them: name, company and phone
// numbers, shown and not to be changed here.

#include <cstdint>

#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kUserInfoPageId = 33;

class CPUserInfoPg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdAccept = 2014;

    CPUserInfoPg();
    ~CPUserInfoPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override;
    int getStateText(char* buffer, int size) override;
    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

    /// Fills the fields from the owner's settings; a value that is missing leaves its field as it is.
    void fillFields();

    CPEdit& getNameField() { return name_; }
    CPEdit& getCompanyField() { return company_; }
    CPEdit& getPhoneField() { return phone_; }
    CPEdit& getSOSField() { return sos_; }

private:
    CPStatic title_, nameLabel_, companyLabel_, phoneLabel_, sosLabel_;
    CPEdit name_, company_, phone_, sos_;
};

}  // namespace device
