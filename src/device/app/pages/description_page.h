#pragma once
// A title and a longer text that another page puts here before showing it: a route point's description, a point
// of interest's. The toolbar's Previous and Next scroll the text a page at a time.

#include <cstdint>

#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kDescriptionPageId = 21;

class CPDescriptionPg : public CPQVPage {
public:
    CPDescriptionPg();
    ~CPDescriptionPg() override;

    void createControls() override;
    /// The skin's title gives way to the one given.
    void updateSkin(CPPageStackEntry* entry) override;
    int onCommand(std::int32_t command) override { return onToolbarCmd(command); }
    int getStateText(char* buffer, int size) override;
    int onToolbarCmd(std::int32_t command);

    /// What the page shows next; the text starts at its top, and its line breaks are kept.
    void setContents(const base::CPString& title, const base::CPString& text);

    CPStatic& getTitle() { return title_; }
    CPEdit& getDescription() { return description_; }

private:
    CPStatic title_;
    CPEdit description_;
    base::CPString givenTitle_;
};

}  // namespace device
