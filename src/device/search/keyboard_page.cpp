/*
 * Runs an on-screen keyboard as a modal page: opening it lays out the keys from a skin text, then
 * pumps messages until a key, a prompt or a toolbar command closes it. Taps and hardware
 * characters both end in one edit field, whose text drives name prompts for towns and streets. A
 * fixed pool of buttons is reassigned whenever the layout, the zoom or the skin changes. The text
 * in result_ is both the initial entry and the answer, so leaving by Back or Escape hands back
 * what was there at the start.
 */
#include "device/search/keyboard_page.h"

#include "device/search/name_prefix_query.h"
#include "device/ui/page_view.h"
#include "device/ui/skin_access.h"
#include "platform/window/message_loop.h"

#include <cmath>

namespace device {

using base::CPString;

namespace {

constexpr std::int32_t kCmdBack = 2004;
constexpr std::int32_t kCmdAccept = 2014;
constexpr char16_t kCharEnter = 13;
constexpr char16_t kCharEscape = 27;
constexpr char16_t kCharBackspace = 8;
constexpr int kMaxPromptText = 254;
constexpr char16_t kBlankPrompt[] = u" ";

// While this holds no function, activate runs the platform's message loop; a function set here
// replaces that loop.
CPKeyboardPg::ModalLoop& modalLoop() {
    static CPKeyboardPg::ModalLoop loop;
    return loop;
}

bool& diagnosticsMode() {
    static bool on = false;
    return on;
}

/// A number after leading blanks, with '.' or ',' as the decimal separator; 1 when none reads.
double readWidth(const CPString& text) {
    std::string narrow;
    for (int i = 0; i < text.getLength(); ++i) {
        const char16_t c = text[i];
        // A character beyond ASCII becomes a question mark, which ends the number, so "1,5"
        // followed by such a character still reads as 1.5.
        narrow.push_back(c == u',' ? '.' : (c < 128 ? static_cast<char>(c) : '?'));
    }
    char* end = nullptr;
    const double value = std::strtod(narrow.c_str(), &end);
    return end == narrow.c_str() ? 1.0 : value;
}

CPString upper(const CPString& text) {
    CPString copy = text;
    copy.makeUpper();
    return copy;
}

CPString lower(const CPString& text) {
    CPString copy = text;
    copy.makeLower();
    return copy;
}

}  // namespace

// ---- layout texts

SPKeySpec SPKeySpec::parse(const CPString& text) {
    SPKeySpec spec;
    const int hash = text.find(u'#');
    const int percent = text.find(u'%');
    // A hash at the very end names no kind, so the default kind stays.
    if (hash >= 0 && hash + 1 < text.getLength()) spec.kind = text[hash + 1];
    if (percent >= 0) spec.width = readWidth(text.mid(percent + 1));
    const int lastHash = text.reverseFind(u'#');
    const int lastPercent = text.reverseFind(u'%');
    const int last = lastHash > lastPercent ? lastHash : lastPercent;
    // The label begins right after the last marker of either sort: "%1.5#x" gives width 1.5, kind
    // x and label "x", and a text without markers is all label.
    spec.label = last < 0 ? text : text.mid(last + 1);
    return spec;
}

std::vector<std::vector<SPKeySpec>> SPKeySpec::parseLayout(const CPString& text) {
    std::vector<std::vector<SPKeySpec>> rows;
    if (text.isEmpty()) return rows;
    base::CPArray<CPString> rowTexts;
    text.split(u';', rowTexts);
    for (std::uint32_t r = 0; r < rowTexts.getSize(); ++r) {
        base::CPArray<CPString> keyTexts;
        // The comma separates keys here, so a width inside a layout text has to use a point for
        // its fraction.
        rowTexts[r].split(u',', keyTexts);
        std::vector<SPKeySpec> row;
        for (std::uint32_t k = 0; k < keyTexts.getSize(); ++k)
            if (!keyTexts[k].isEmpty()) row.push_back(parse(keyTexts[k]));
        // A row without keys is kept, because layoutKeys derives the vertical position from the
        // row's index and so leaves its height blank.
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- the field

void CPKeyboardEdit::onChar(char16_t ch) {
    // Control characters such as Enter, Escape and Backspace pass unchanged. The case of the
    // others follows the page's shift state, for hardware keys too: a typed "A" becomes "a" while
    // shift is off.
    if (ch >= 32) {
        CPString one(&ch, 1);
        shift ? one.makeUpper() : one.makeLower();
        ch = one[0];
    }
    CPEdit::onChar(ch);
}

// ---- the page

CPKeyboardPg::CPKeyboardPg() {
    setSkinPageName(u"Keyboard");
    (void)config_.load();  // a configuration that cannot be read leaves the defaults
    zoomEnabled_ = config_.keyboardZoom != 0;
}

CPKeyboardPg::~CPKeyboardPg() {
    clearEventHandlers();
    // The keys are this page's own; the toolbar is the page base's, which deletes it.
    removeToolbar();
    removeAllControls();
}

void CPKeyboardPg::setModalLoop(ModalLoop loop) { modalLoop() = std::move(loop); }
bool CPKeyboardPg::isDiagnosticsMode() { return diagnosticsMode(); }
void CPKeyboardPg::setDiagnosticsMode(bool on) { diagnosticsMode() = on; }

void CPKeyboardPg::setMode(std::int32_t mode) {
    mode_ = mode;
    // Digit mode opens on the digit layout; the other modes open on letters. The user can still
    // switch by key.
    letters_ = mode != kKeyboardDigits;
}

void CPKeyboardPg::add(CPControl& control, const char16_t* name) {
    if (name) control.setName(name);
    addControl(&control);
}

void CPKeyboardPg::bindTap(CPControl& control, std::function<void(const SPControlEvent&)> handler) {
    eventHandlers().connect(&control, kEventStylusUp, std::move(handler));
}

void CPKeyboardPg::createControls() {
    add(captionLabel_, u"Caption");
    add(text_, u"Text");
    eventHandlers().connect(&text_, kEventKeyDown, [this](const SPControlEvent&) { updatePrompts(); });
    eventHandlers().connect(&text_, kEventChar, [this](const SPControlEvent& event) {
        if (event.key == kCharEnter) {
            result_ = text_.getText();
            close();
        } else if (event.key == kCharEscape) {
            // result_ is not touched, so the caller gets the initial text back.
            close();
        } else {
            // A key of a hardware keyboard is pressed before its character reaches the field: the prompts asked
            // at its key-down are those of the text before it, so they are asked again once it stands there.
            updatePrompts();
        }
    });
    add(background_, u"KeyboardBackground");
    background_.setEnabled(true);
    bindTap(background_, [this](const SPControlEvent& event) { onBackgroundTap(event.x, event.y); });
    // The ids are key kinds, so that these two fixed buttons run through the same switch in
    // onKeyTap as the keys of the layout.
    back_.setId(kKeyBack);
    enter_.setId(kKeyEnter);
    for (CPButton* button : {&back_, &enter_}) {
        add(*button, button == &back_ ? u"Back" : u"Enter");
        bindTap(*button, [this, button](const SPControlEvent& event) { onKeyTap(*button, event.x, event.y); });
    }
    const struct {
        CPControl* control;
        const char16_t* name;
    } hidden[] = {{&key_, u"Key"},
                  {&specialKey_, u"SpecialKey"},
                  {&keyBig_, u"KeyBig"},
                  {&specialKeyBig_, u"SpecialKeyBig"},
                  {&layoutQWE_, u"LayoutQWE"},
                  {&layoutABC_, u"LayoutABC"},
                  {&layout123_, u"Layout123"},
                  {&margin_, u"Margin"}};
    // These controls are never shown. They receive looks, sizes and layout texts from the skin,
    // and layoutKeys reads them as templates.
    for (const auto& h : hidden) {
        add(*h.control, h.name);
        h.control->setVisible(false);
    }
    for (int i = 0; i < kKeyboardPromptCount; ++i) {
        CPString name;
        name.format(u"Prompt%d", i);
        add(prompts_[static_cast<std::size_t>(i)], name);
        bindTap(prompts_[static_cast<std::size_t>(i)], [this, i](const SPControlEvent&) { onPromptTap(i); });
    }
    // The pool is created and bound once; layoutKeys later gives its buttons a kind, a label and a
    // place. A layout with more keys than the pool holds is cut short there.
    for (CPButton& key : keys_) {
        add(key, nullptr);
        key.setVisible(false);
        bindTap(key, [this, &key](const SPControlEvent& event) { onKeyTap(key, event.x, event.y); });
    }
}

void CPKeyboardPg::deleteControls() {
    clearEventHandlers();
    removeToolbar();
    removeAllControls();
}

void CPKeyboardPg::updateSkin(CPPageStackEntry* entry) {
    for (CPControl* t : {static_cast<CPControl*>(&key_), static_cast<CPControl*>(&specialKey_),
                         static_cast<CPControl*>(&keyBig_), static_cast<CPControl*>(&specialKeyBig_)}) {
        t->onHide();
        t->setVisible(false);
    }
    // The big templates start as copies of the normal ones and must do so before the base applies
    // the skin, so that the skin's own settings for them are not overwritten.
    keyBig_.copyAppearance(key_);
    specialKeyBig_.copyAppearance(specialKey_);
    CPQVPage::updateSkin(entry);
    for (CPControl* t : {static_cast<CPControl*>(&key_), static_cast<CPControl*>(&specialKey_),
                         static_cast<CPControl*>(&keyBig_), static_cast<CPControl*>(&specialKeyBig_),
                         static_cast<CPControl*>(&layoutQWE_), static_cast<CPControl*>(&layoutABC_),
                         static_cast<CPControl*>(&layout123_), static_cast<CPControl*>(&margin_)})
        t->setVisible(false);
    // Read after the skin is applied and before updatePrompts replaces the caption. It is shown
    // again when there is nothing to offer, and onPromptTap uses it to recognise an empty prompt.
    placeholder_ = prompts_[0].getText();
    layoutKeys();
    // The same picture on both means that the big key has none of its own.
    if (keyBig_.getImageName() == key_.getImageName()) {
        // Big keys drawn without a stretched picture.
        keyBig_.setImageName(u"");
        specialKeyBig_.setImageName(u"");
    }
    invalidateAllControls();
}

CPString CPKeyboardPg::layoutText() const {
    // Digits win over the letter choice, and qwe_ decides between the two letter layouts. Without
    // a skin text the result is empty, and layoutKeys then hides the whole pool.
    const CPStatic& layout = !letters_ ? layout123_ : (qwe_ ? layoutQWE_ : layoutABC_);
    const SPSkinControl* entry = layout.getSkinEntry();
    const SPSkinText* text = entry ? entry->getText() : nullptr;
    return text ? text->value : CPString();
}

void CPKeyboardPg::layoutKeys() {
    const auto rows = SPKeySpec::parseLayout(layoutText());
    const double x0 = key_.getX(), y0 = key_.getY();
    const double w = key_.getWidth(), h = key_.getHeight(), m = margin_.getWidth();
    // Doubles distances from the tapped point, which itself stays in place: with centre 100, an
    // edge at 110 moves to 120 and one at 90 to 80.
    auto zoom = [this](double v, std::int32_t centre) { return zoomed_ ? 2.0 * v - centre : v; };
    const bool big = zoomEnabled_ && zoomed_;
    std::size_t used = 0;
    for (std::size_t r = 0; r < rows.size() && used < keys_.size(); ++r) {
        double x = x0;
        const double top = y0 + static_cast<double>(r) * (h + m) + m;
        for (const SPKeySpec& spec : rows[r]) {
            if (used >= keys_.size()) break;
            // A wide key also covers the margins it spans. With w = 40 and m = 4, width 2 gives 4
            // + 80 = 84, exactly two keys and the gap between them.
            const double right = x + (spec.width - 1.0) * m + spec.width * w;
            const platform::Rect rect{static_cast<std::int32_t>(zoom(std::trunc(x), zoomX_)),
                                      static_cast<std::int32_t>(zoom(top, zoomY_)),
                                      static_cast<std::int32_t>(zoom(std::trunc(right), zoomX_)),
                                      static_cast<std::int32_t>(zoom(top + h, zoomY_))};
            // The running position keeps its fraction and only the rectangle is truncated, so
            // rounding does not add up along a row.
            x = right + m;
            // A gap moves the position on but uses up no button of the pool.
            if (spec.kind == kKeyGap) continue;
            CPButton& key = keys_[used++];
            const CPButton& look =
                spec.kind == kKeyCharacter ? (big ? keyBig_ : key_) : (big ? specialKeyBig_ : specialKey_);
            key.copyAppearance(look);
            key.setId(spec.kind);
            key.setCaption(spec.label);
            key.setRect(rect);
            key.setVisible(true);
            key.invalidate();
        }
    }
    // Buttons left over from a longer layout must go, or they would still be drawn and take taps.
    for (; used < keys_.size(); ++used) {
        keys_[used].onHide();
        keys_[used].setVisible(false);
    }
    // The labels were just set as the skin spells them, so the shift state has to be applied
    // again.
    applyShift();
}

void CPKeyboardPg::applyShift() {
    // The field changes the case of characters itself, so it must be told together with the
    // captions.
    text_.shift = shift_;
    for (CPButton& key : keys_) {
        if (!key.isVisible()) continue;
        const auto kind = static_cast<char16_t>(key.getId());
        if (kind == kKeyCharacter || kind == kKeyDigits || kind == kKeyLettersQWE || kind == kKeyLettersABC)
            key.setCaption(shift_ ? upper(key.getText()) : lower(key.getText()));
        else if (kind == kKeyShift)
            key.setCaption(shift_ ? lower(key.getText()) : upper(key.getText()));
    }
}

CPButton* CPKeyboardPg::findKey(char16_t kind, const CPString& label) {
    for (CPButton& key : keys_)
        if (key.isVisible() && key.getId() == kind && lower(key.getText()) == lower(label)) return &key;
    return nullptr;
}

void CPKeyboardPg::zoomAround(std::int32_t x, std::int32_t y, bool zoomIn) {
    // The state and the centre must be set before layoutKeys, which reads them for the rectangles;
    // zooming out ignores the centre.
    zoomed_ = zoomIn;
    zoomX_ = x;
    zoomY_ = y;
    layoutKeys();
    invalidateAllControls();
}

void CPKeyboardPg::onKeyTap(CPButton& key, std::int32_t x, std::int32_t y) {
    if (zoomEnabled_) {
        if (!zoomed_) {
            // With keys 40 wide the border is 8 pixels.
            const std::int32_t edge = key_.getWidth() / 5;
            if (!key.hitTest(x, y, edge)) {
                zoomAround(x, y, true);
                return;  // a tap near an edge only zooms
            }
        } else {
            // The second tap zooms back and then also types. The layout is rebuilt from the same
            // text in the same order, so the button still has the kind and label that were tapped.
            zoomAround(x, y, false);
        }
    }
    const auto kind = static_cast<char16_t>(key.getId());
    switch (kind) {
    case kKeyCharacter:
        if (!key.getText().isEmpty()) text_.onChar(key.getText()[0]);
        updatePrompts();
        break;
    case kKeyBackspace:
        text_.onChar(kCharBackspace);
        updatePrompts();
        break;
    case kKeySpace:
        text_.onChar(u' ');
        break;
    case kKeyShift:
        shift_ = !shift_;
        applyShift();
        break;
    case kKeyDigits:
        // qwe_ is left alone, so the choice of letter layout survives a visit to the digits.
        letters_ = false;
        layoutKeys();
        break;
    case kKeyLettersQWE:
        letters_ = qwe_ = true;
        layoutKeys();
        break;
    case kKeyLettersABC:
        letters_ = true;
        qwe_ = false;
        layoutKeys();
        break;
    case kKeyEnter:
        result_ = text_.getText();
        // The check compares result_, so it must follow the assignment and come before the page
        // closes.
        checkDiagnosticsCodes();
        close();
        break;
    case kKeyBack:
        close();
        break;
    default:
        break;
    }
    invalidateDirtyControls();
}

void CPKeyboardPg::checkDiagnosticsCodes() {
    // The codes count only while the digit layout shows; on a letter layout the same text is an
    // ordinary entry.
    if (letters_) return;
    if (result_ == kDiagnosticsOn) {
        diagnosticsMode() = true;
        result_.empty();
    } else if (result_ == kDiagnosticsOff) {
        diagnosticsMode() = false;
        result_.empty();
    }
}

void CPKeyboardPg::onBackgroundTap(std::int32_t x, std::int32_t y) {
    // A tap between the keys zooms in but never out; once zoomed, it takes a key to return to
    // normal size.
    if (zoomEnabled_ && !zoomed_) zoomAround(x, y, true);
}

bool CPKeyboardPg::promptsFor(const CPString& text, std::vector<CPString>& names) {
    CPNameList found;
    CPIdList ids;
    switch (mode_) {
    case kKeyboardTown:
        base::ignoreResult(predictSettlementNames(text, kKeyboardPromptCount, found, ids),
                           "a failed search offers as prompts what it found before failing, or nothing");
        break;
    case kKeyboardCrossStreet: {
        // Only while the other street of the crossing is still empty.
        const bool first = target_ && target_->getName() == u"Street1";
        CPControlOwner* owner = target_ ? target_->getOwner() : nullptr;
        if (owner)
            for (CPControl* control : owner->getControls())
                if (auto* other = dynamic_cast<CPEdit*>(control);
                    other && other != target_ && other->getName() == (first ? u"Street2" : u"Street1") &&
                    !other->getText().isEmpty())
                    return false;
        [[fallthrough]];
    }
    case kKeyboardStreet:
        // Streets are searched within a town, so without one there are no prompts.
        if (town_.isEmpty()) return false;
        base::ignoreResult(predictRoadNames(text, town_, kKeyboardPromptCount, found, ids),
                           "a failed search offers as prompts what it found before failing, or nothing");
        break;
    default:
        return false;
    }
    for (const CPString& name : found) names.push_back(name);
    return true;
}

void CPKeyboardPg::updatePrompts() {
    CPString text = text_.getText();
    if (text.getLength() > kMaxPromptText) text = text.left(kMaxPromptText);
    std::vector<CPString> names;
    // An empty field asks for no names, and the loop below then resets the prompts.
    if (!text.isEmpty()) promptsFor(text, names);
    for (int i = 0; i < kKeyboardPromptCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (index < names.size())
            prompts_[index].setCaption(names[index]);
        else
            prompts_[index].setCaption(i == 0 ? placeholder_ : CPString(kBlankPrompt));
    }
    invalidateDirtyControls();
}

void CPKeyboardPg::onPromptTap(int index) {
    const CPString& text = prompts_[static_cast<std::size_t>(index)].getText();
    if (text.isEmpty() || text == placeholder_ || text == kBlankPrompt) return;
    // The caption is copied into result_ before the page closes. It replaces the typed text as a
    // whole, so a prompt both completes and accepts the entry.
    result_ = text;
    close();
}

void CPKeyboardPg::close() {
    // Several events can ask for the end; the flag lets just the first step the view back. It also
    // stops the loop in activate.
    if (closed_) return;
    closed_ = true;
    if (CQVView* view = CQVView::s_pView) view->back(0);
}

int CPKeyboardPg::onCommand(std::int32_t command) {
    // The toolbar's Accept and Back end the keyboard as Enter and Back do.
    if (command == kCmdAccept) {
        result_ = text_.getText();
        checkDiagnosticsCodes();
        close();
        return 1;
    }
    if (command == kCmdBack) {
        close();
        return 1;
    }
    return 0;
}

int CPKeyboardPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    if (!forward) return result;  // only an opening types
    // Focus and caret are shared by all controls, so the previous values are kept and put back
    // once the loop has ended.
    CPControl* savedFocus = CPControl::s_pFocused;
    const bool savedCaret = CPControl::s_bCaretShown;
    CPControl::s_pFocused = &text_;
    CPControl::s_bCaretShown = true;
    captionLabel_.setText(caption_);
    // The entry starts from the text in result_, and the prompts asked below belong to it.
    text_.setText(result_);
    layoutKeys();
    updatePrompts();
    invalidateAllControls();
    // Until this point close does nothing, as the flag still stands from the last run; it must be
    // cleared before the loop tests it.
    closed_ = false;
    if (modalLoop()) {
        modalLoop()(*this);
    } else {
        platform::MessageLoop& loop = platform::MessageLoop::current();
        platform::Message message;
        while (!closed_) {
            if (!loop.getMessage(message)) {
                // The program ends: leave the loop and let the outer one see the quit too.
                platform::MessageLoop::postQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            loop.dispatchMessage(message);
        }
    }
    // A quit message or a replaced loop can end without close, so the flag is set here as well,
    // and a late close does not step the view back.
    closed_ = true;
    // The accepted town becomes the one in which a later street entry on this page searches.
    if (mode_ == kKeyboardTown) town_ = result_;
    CPControl::s_pFocused = savedFocus;
    CPControl::s_bCaretShown = savedCaret;
    return result;
}

}  // namespace device
