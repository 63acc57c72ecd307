#pragma once
// The language menu: one toggle button a language, the language named in the
// button's caption between parentheses ("Polski (polski)" stands for the
// folder "polski" of the language folder). Accepting applies the chosen
// language to every page and stores it in the settings.

#include <cstdint>
#include <vector>

#include "base/text/cp_string.h"
#include "device/app/menu_page.h"

namespace device {

inline constexpr int kLanguagePageId = 70;

class CPMenuLanguagePg : public CPMenuPg {
public:
    static constexpr std::int32_t kFirstLanguageCommand = 3606;
    static constexpr std::int32_t kLastLanguageCommand = 3615;

    /// The language folders of "LanguagePath" (all but "." and ".."), into the list when one is given; 0 when
    /// "LanguagePath" is missing or empty.
    static int listLanguages(std::vector<base::CPString>* names = nullptr);
    /// A named folder of "LanguagePath" that a button of the language page stands for.
    static bool isLanguageAvailable(const base::CPString& name);
    static base::CPString firstAvailableLanguage();
    /// '<LanguagePath>\<name>\lang.trn'; empty without "LanguagePath".
    static base::CPString languageFilePath(const base::CPString& name);
    /// Loads the language's texts (an unavailable or empty name falls back to the first available language) and
    /// rebuilds every page with them; the name becomes the one applied. 0 when nothing could be loaded.
    static int applyLanguage(base::CPString& name);

    /// The language a caption stands for: the text between its first '(' and first ')', in lower case.
    static base::CPString languageOfCaption(const base::CPString& caption);

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override;
    int executeCommand(const SPControlEvent& record) override;
    using CPMenuPg::executeCommand;

    /// Selects the button of a language (the first button's language for an empty name, the first available one
    /// when no button stands for it); unavailable languages' buttons are disabled.
    void selectLanguage(const base::CPString& name);
    /// The language of the selected button; empty when none is.
    base::CPString getSelectedLanguage() const;

private:
    void deselectAll();
    bool firstRun_ = false;
};

}  // namespace device
