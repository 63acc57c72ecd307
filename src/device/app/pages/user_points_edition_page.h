#pragma once
// The edition of one user point: its category, name and description. The user
// points page fills the request, shows the page and reads the result once the
// page's own modal loop has ended; the page itself does not leave the stack.

#include <cstdint>

#include "base/text/cp_string.h"
#include "device/app/pages/list_page.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

class CPUserPointsEditionPg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdBack = 2004;
    static constexpr std::int32_t kCmdAccept = 2014;

    CPUserPointsEditionPg();
    ~CPUserPointsEditionPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override;
    int getStateText(char* buffer, int size) override;

    // ---- the request
    void request(const base::CPString& name, const base::CPString& description, std::uint16_t featureCode);
    /// Chooses the category of the code; without one the default user point's, without that none.
    void selectCategory(std::uint16_t featureCode);

    // ---- the result
    bool isAccepted() const { return accepted_; }
    const base::CPString& getName() const { return name_.getText(); }
    const base::CPString& getDescription() const { return description_.getText(); }
    /// The value of the chosen category; the default user point's code without a choice.
    std::uint16_t getChosenCode();

    CPChoiceButton& getCategoryChoice() { return category_; }
    CPEdit& getNameField() { return name_; }
    CPEdit& getDescriptionField() { return description_; }
    bool isModalLoopRunning() const { return running_; }

private:
    void fillCategoryChoice();
    void onBack();
    void onAccept();
    void endModalLoop();

    CPStatic title_, categoryLabel_, nameLabel_, descriptionLabel_;
    CPChoiceButton category_;
    CPEdit name_, description_;
    bool changed_ = false;
    bool accepted_ = false;
    bool running_ = false;
    bool done_ = true;
    base::CPString entryName_, entryDescription_;
    std::uint16_t entryCode_ = 0;
};

}  // namespace device
