#pragma once

// The on-screen keyboard. Every editable text field of the program is typed
// here: the page framework hands the field's text, caption and input mode to
// this page and shows it; the page runs its own loop until the user is done,
// so that the framework's call returns with the typed text.
//
// The keys are not built in: the skin's texts "LayoutQWE", "LayoutABC" and
// "Layout123" describe rows separated by ';' and keys separated by ',', each
// key "label", "#kind%width%label" or a part of that; the keys are placed
// from the size of the template key "Key" and the gap "Margin". While a town
// or a street is typed, four prompt buttons offer whole names from the search
// index. A precision zoom (setting "KeyboardZoom") enlarges the keyboard
// twice around a tap near a key's edge instead of typing.

#include "base/text/cp_string.h"
#include "device/ui/button.h"
#include "device/ui/keyboard_config.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace device {

inline constexpr int kKeyboardPage = 41;
inline constexpr int kKeyboardKeyCount = 36;
inline constexpr int kKeyboardPromptCount = 4;

/// Input modes of a text field.
enum EKeyboardMode : std::int32_t {
    kKeyboardLetters = 1,
    kKeyboardDigits = 2,
    kKeyboardTown = 3,
    kKeyboardStreet = 4,
    kKeyboardCrossStreet = 5,
};

/// Key kinds, carried in a key button's id.
enum EKeyKind : char16_t {
    kKeyCharacter = u'a',
    kKeyBackspace = u'b',
    kKeyShift = u'c',
    kKeyBack = u'e',
    kKeyGap = u'f',
    kKeyLettersQWE = u'q',
    kKeyEnter = u'r',
    kKeySpace = u's',
    kKeyLettersABC = u'z',
    kKeyDigits = u'1',
};

/// One key of a layout text.
struct SPKeySpec {
    char16_t kind = kKeyCharacter;
    double width = 1.0;  // in key widths
    base::CPString label;

    /// "label", "#k%w%label" and their parts: the kind after the first '#', the width after the first '%',
    /// the label after the last of them.
    static SPKeySpec parse(const base::CPString& text);
    /// The rows of a layout text.
    static std::vector<std::vector<SPKeySpec>> parseLayout(const base::CPString& text);
};

/// The keyboard's own field: typed characters follow the shift state, and the page hears of each.
class CPKeyboardEdit : public CPEdit {
public:
    void onChar(char16_t ch) override;
    bool shift = false;
};

class CPKeyboardPg : public CPQVPage, public CPKeyboardPage {
public:
    /// The diagnostics switches typed on the digit layout.
    static constexpr char16_t kDiagnosticsOn[] = u"413052";
    static constexpr char16_t kDiagnosticsOff[] = u"250314";

    CPKeyboardPg();
    ~CPKeyboardPg() override;

    void createControls() override;
    void deleteControls() override;
    void updateSkin(CPPageStackEntry* entry) override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override;

    // ---- what the framework hands over
    void setKeyboardText(const base::CPString& text) override { result_ = text; }
    const base::CPString& getKeyboardText() const override { return result_; }
    void setKeyboardTitle(const base::CPString& title) override { caption_ = title; }
    void setMode(std::int32_t mode) override;
    void setTargetEdit(CPControl* edit) override { target_ = dynamic_cast<CPEdit*>(edit); }

    void layoutKeys();
    void updatePrompts();
    /// A tap at a window position on a key button, "Back" or "Enter".
    void onKeyTap(CPButton& key, std::int32_t x, std::int32_t y);
    void onPromptTap(int index);
    void onBackgroundTap(std::int32_t x, std::int32_t y);
    void close();

    /// Runs until the keyboard closes; the default pumps the thread's messages. Tests type through it.
    using ModalLoop = std::function<void(CPKeyboardPg& page)>;
    static void setModalLoop(ModalLoop loop);

    static bool isDiagnosticsMode();
    static void setDiagnosticsMode(bool on);

    CPKeyboardEdit& getTextField() { return text_; }
    CPButton& getKey(int index) { return keys_[static_cast<std::size_t>(index)]; }
    CPButton& getPrompt(int index) { return prompts_[static_cast<std::size_t>(index)]; }
    CPButton& getBackButton() { return back_; }
    CPButton& getEnterButton() { return enter_; }
    /// The visible key of a kind and label (case ignored); null when none.
    CPButton* findKey(char16_t kind, const base::CPString& label);
    const base::CPString& getRememberedTown() const { return town_; }
    void setRememberedTown(const base::CPString& town) { town_ = town; }
    bool isZoomed() const { return zoomed_; }
    bool isZoomEnabled() const { return zoomEnabled_; }
    void setZoomEnabled(bool enabled) { zoomEnabled_ = enabled; }
    bool isClosed() const { return closed_; }

private:
    void add(CPControl& control, const char16_t* name);
    void bindTap(CPControl& control, std::function<void(const SPControlEvent&)> handler);
    base::CPString layoutText() const;
    void applyShift();
    void zoomAround(std::int32_t x, std::int32_t y, bool zoomIn);
    bool promptsFor(const base::CPString& text, std::vector<base::CPString>& names);
    void checkDiagnosticsCodes();

    CPStatic captionLabel_;
    CPKeyboardEdit text_;
    CPButton back_, enter_;
    CPButton key_, specialKey_, keyBig_, specialKeyBig_, background_;
    CPStatic layoutQWE_, layoutABC_, layout123_, margin_;
    std::array<CPButton, kKeyboardPromptCount> prompts_;
    std::array<CPButton, kKeyboardKeyCount> keys_;
    CPKeyboardConfig config_;

    base::CPString caption_;
    base::CPString result_;
    base::CPString placeholder_;
    base::CPString town_;
    std::int32_t mode_ = kKeyboardLetters;
    bool letters_ = true;
    bool qwe_ = true;
    bool shift_ = false;
    bool zoomEnabled_ = false;
    bool zoomed_ = false;
    std::int32_t zoomX_ = 0, zoomY_ = 0;
    bool closed_ = true;
    CPEdit* target_ = nullptr;
};

}  // namespace device
