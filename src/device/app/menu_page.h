#pragma once
// A menu page: its buttons come from the skin. Every control of the page's
// skin page named by a menu command becomes a menu button carrying that
// command; the buttons fill the skin's grid of columns and rows, screen by
// screen, and the toolbar's Previous and Next page through the screens. A
// completed tap runs the page's command executor, which the start-up page and
// the frame's external requests also call by number.

#include <cstdint>
#include <memory>
#include <vector>

#include "device/app/menu_commands.h"
#include "device/ui/button.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr char16_t kMenuButtonName[] = u"_PrzyciskMenu_";
inline constexpr std::int32_t kCmdAccept = 2014;

class CPMenuPg : public CPQVPage {
public:
    CPMenuPg();
    ~CPMenuPg() override;

    void createControls() override;
    void deleteControls() override;
    void updateSkin(CPPageStackEntry* entry) override;
    int onCommand(std::int32_t command) override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onLeave(int final) override;

    /// The command of a control name; false (and -1) for any other name.
    static bool getCommandId(const char16_t* name, std::int32_t& number);
    /// Runs a command: the record's id is the command number (a control's event, or a record with only the number).
    virtual int executeCommand(const SPControlEvent& record);
    int executeCommand(std::int32_t number);

    CPMenuButton* findMenuButton(std::int32_t number) const;
    void setButtonEnabled(std::int32_t number, bool enabled);
    /// Sets the check of a button of this or another menu page; nothing when either is missing.
    static void setButtonChecked(int pageId, std::int32_t number, bool checked);

    int getCurrentScreen() const { return currentScreen_; }
    int getScreenCount() const { return screenCount_; }
    std::int32_t getLastCommand() const { return lastCommand_; }
    const std::vector<std::unique_ptr<CPMenuButton>>& getMenuButtons() const { return buttons_; }

protected:
    void layoutGrid();
    void showScreen();

private:
    void runMapDisplayMode(std::int32_t tapped);
    /// The map's on/off options (buildings, 3D view, automatic zoom and backlight), shown and kept as `checked`.
    void runMapToggle(std::int32_t command, bool checked);
    void runDefaultSettings();
    /// The user point commands: the GPS position kept, the points saved to or loaded from a file.
    void runUserPointCommand(std::int32_t command);
    /// Skips the route ahead by the command's distance and goes back past the skip menu.
    void skipAhead(std::int32_t command);
    void checkMapOptions();
    void removeMenuButtons();

    struct SPBinding {
        CPMenuButton* button;
        SPSkinControl* entry;
    };
    std::vector<std::unique_ptr<CPMenuButton>> buttons_;
    std::unique_ptr<CPStatic> title_;
    std::vector<SPBinding> bindings_;
    int currentScreen_ = 0;
    int shownScreen_ = -1;
    int screenCount_ = 0;
    std::int32_t lastCommand_ = -1;
};

}  // namespace device
