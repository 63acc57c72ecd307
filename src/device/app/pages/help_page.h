#pragma once
// The help page: the help topic of the page on which Help was pressed, cut out
// of the one help text of the language ("HLP_HELP", topics tagged
// "{TOPIC:<skin page name>}"). In the diagnostics mode the page lists the
// diagnostic commands instead.

#include <cstdint>

#include "base/text/cp_string.h"
#include "device/ui/list_box.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kHelpPageId = 16;

class CPHelpPg : public CPQVPage {
public:
    static constexpr std::int32_t kMaxSpeedMultiplier = 32;

    CPHelpPg();
    ~CPHelpPg() override;

    void createControls() override;
    int getStateText(char* buffer, int size) override;
    int onCommand(std::int32_t command) override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;

    /// The body of a topic in a help text: behind the topic's tag up to the next tag, its title line and the
    /// control characters after it left out. False when the text has no such topic.
    static bool findTopic(const base::CPString& help, const base::CPString& topic, base::CPString& body);
    /// Runs a row of the diagnostic commands.
    void runCommand(std::int32_t row);

    /// The screen memory logger drawn by the view's timer.
    /// The diagnostic memory overlay's switch, which the help page's first command turns.
    bool isScreenMemoryLogger() const { return screenMemoryLogger_; }

    CPEdit& helpText() { return help_; }
    CPListBox& commands() { return commands_; }

private:
    void loadTopic();
    void writeLocaleReport();

    CPEdit help_;
    CPStatic title_;
    CPTextListBox commands_;
    bool screenMemoryLogger_ = false;
};

}  // namespace device
