/*
 * Runs a wizard as one modal dialog over a list of pages that others own. Index 0 is the start
 * page, and setSequence() replaces what stands behind it. A button press asks the current page
 * first, and only then does show() move on, with the new page free to refuse. The rest of the code
 * wraps the toolkit for the program: message boxes, pictures, translated texts, the application
 * object and the toolkit's own language.
 */
#include "manager/app/main/wizard_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QLibraryInfo>
#include <QListWidgetItem>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTranslator>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <utility>

#include "config/message_box.h"
#include "config/translation.h"
#include "manager/app/manager_settings.h"
#include "manager/app/update_choice.h"
#include "platform/os/path.h"

namespace manager {

// A null pointer counts as empty text, so callers may pass on a lookup's result untested.
QString qt(const char16_t* text) { return QString::fromUtf16(text ? text : u""); }
QString qt(const base::CPString& text) { return QString::fromUtf16(text.getTextPtr()); }
QString tr16(const char16_t* key) { return qt(kernel::translate(key)); }

namespace {
// Any value other than kTickOn and kTickMixed shows as unticked.
Qt::CheckState checkStateOf(int tick) {
    return tick == kTickOn ? Qt::Checked : tick == kTickMixed ? Qt::PartiallyChecked : Qt::Unchecked;
}
}  // namespace

void showTick(QCheckBox& box, int tick) { box.setCheckState(checkStateOf(tick)); }
void showTick(QListWidgetItem& item, int tick) { item.setCheckState(checkStateOf(tick)); }

namespace {

QWidget* activeWindow() { return QApplication::activeWindow(); }

// Serves message boxes raised through the kernel's hook, which startWindowSystem() sets and
// stopWindowSystem() takes away. The active window becomes the parent, so the box stays in front
// of it.
void messageBoxHook(const char16_t* text, const char16_t* caption, std::uint32_t style) {
    QMessageBox box(style & kernel::kMessageBoxIconError ? QMessageBox::Critical : QMessageBox::Information,
                    qt(caption), qt(text), QMessageBox::Ok, activeWindow());
    box.button(QMessageBox::Ok)->setText(tr16(u"APP_GLOBAL_BUTTON_OK"));
    box.exec();
}

}  // namespace

// Looks for the name anywhere in the caption, whatever its case. A caption with both names counts
// as Wendar, as that is tested first; one with neither gets the manager's icon and picture 0,
// which means none.
Edition editionOf(const base::CPString& caption) {
    const QString lower = qt(caption).toLower();
    if (lower.contains(QStringLiteral("wendar"))) return {kIconWendar, kPictureWendar};
    if (lower.contains(QStringLiteral("vorn"))) return {kIconVorn, kPictureVorn};
    return {kIconManager, 0};
}

// Gives a null pixmap for an unknown number, for a path that cannot be turned into a host path and
// for a file that cannot be read. Callers that need a substitute test isNull().
QPixmap loadPicture(int resource) {
    static constexpr std::pair<int, const char16_t*> kFiles[] = {{kIconManager, u"manager_icon.bmp"},
                                                                 {kIconWendar, u"wendar_icon.bmp"},
                                                                 {kIconVorn, u"vorn_icon.bmp"},
                                                                 {kPictureWendar, u"wendar.bmp"},
                                                                 {kPictureVorn, u"vorn.bmp"},
                                                                 {kFlagPolish, u"polish.bmp"},
                                                                 {kFlagEnglish, u"english.bmp"},
                                                                 {kMarkPictures, u"point_pictures.bmp"},
                                                                 {kMarkPicturesAndSound, u"point_pictures_sound.bmp"},
                                                                 {kMarkSound, u"point_sound.bmp"}};
    for (const auto& [id, name] : kFiles) {
        if (id != resource) continue;
        const base::CPString path =
            joinPath(joinPath(programFolder(), base::CPString(u"Pictures")), base::CPString(name));
        std::filesystem::path host;
        if (platform::paths().toHost(path.getTextPtr(), host) != 0) return {};
        return QPixmap(QString::fromStdString(host.string()));
    }
    return {};
}

// The sheet's window: a dialog whose close is the sheet's Cancel.
struct CPManagerWizard::Window : QDialog {
    explicit Window(CPManagerWizard& owner) : sheet(owner) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(stack = new QStackedWidget(this), 1);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        // Enter presses only the sheet's default button, never the one that has the focus.
        for (auto** button : {&back, &next, &finish, &cancel, &help}) {
            row->addWidget(*button = new QPushButton(this));
            (*button)->setAutoDefault(false);
        }
        layout->addLayout(row);
        next->setDefault(true);
        QObject::connect(back, &QPushButton::clicked, [this] { sheet.goBack(); });
        QObject::connect(next, &QPushButton::clicked, [this] { sheet.goNext(); });
        QObject::connect(finish, &QPushButton::clicked, [this] {
            // The page can hold back Finish through canClose(), for instance while its work is
            // still running.
            if (sheet.pages_[sheet.current_]->canClose()) done(kIdWizFinish);
        });
        QObject::connect(cancel, &QPushButton::clicked, [this] { reject(); });
        // The sheet keeps one size on every page, as a wizard does: a page that shows more lays it out inside.
        setFixedSize(640, 480);
    }
    // Enter presses the button that is the default now; nothing else ends the sheet.
    void accept() override {
        // The press goes through click(), so the page is asked just as it is after a mouse click.
        // When neither button can be pressed, nothing happens.
        if (finish->isVisible() && finish->isEnabled())
            finish->click();
        else if (next->isEnabled())
            next->click();
    }
    void reject() override {
        // Cancel, Escape and closing the window all arrive here. The page hears of the cancel
        // before it is asked whether it can close, so it may begin to stop its work and still
        // refuse for now. Ending with kIdCancel is what stops the loop in InitInstance().
        sheet.pages_[sheet.current_]->OnCancel();
        if (sheet.pages_[sheet.current_]->canClose()) done(kIdCancel);
    }

    CPManagerWizard& sheet;
    QStackedWidget* stack = nullptr;
    QPushButton *back = nullptr, *next = nullptr, *finish = nullptr, *cancel = nullptr, *help = nullptr;
};

CPManagerWizard::CPManagerWizard(const base::CPString& caption)
    : caption_(caption), window_(std::make_unique<Window>(*this)) {
    window_->setWindowTitle(qt(caption));
    // The sheet's big and small icon: that of the edition its caption names.
    window_->setWindowIcon(QIcon(loadPicture(editionOf(caption).icon)));
    // These Polish texts stand until the start page is first shown and puts the chosen language's
    // texts in their place.
    setButtonText(kIdWizBack, base::CPString(u"< Wstecz"));
    setButtonText(kIdWizNext, base::CPString(u"Dalej >"));
    setButtonText(kIdWizFinish, base::CPString(u"Zakończ"));
    setButtonText(kIdCancel, base::CPString(u"Anuluj"));
    setButtonText(kIdHelp, base::CPString(u"Pomoc"));
}

// Defined here because Window is a complete type only in this file, and the unique_ptr needs that
// to delete it.
CPManagerWizard::~CPManagerWizard() = default;

QWidget* CPManagerWizard::window() { return window_.get(); }

// Must be called before DoModal(), which shows index 0 without checking that it exists.
void CPManagerWizard::setStartPage(CPWizardPage* page) {
    pages_.assign(1, page);
    window_->stack->addWidget(page->widget());
}

void CPManagerWizard::setSequence(std::vector<CPWizardPage*> pages) {
    // Only the start page survives, so an install sequence of 4 followed by an import sequence of
    // 5 leaves 6 pages, not 10. Call it while the start page is current, since current_ is not
    // adjusted.
    pages_.resize(1);
    for (CPWizardPage* page : pages) {
        // Pages come back on later passes; the test keeps a widget from being added to the stack
        // twice.
        if (window_->stack->indexOf(page->widget()) < 0) window_->stack->addWidget(page->widget());
        pages_.push_back(page);
    }
}

void CPManagerWizard::setWizardButtons(std::uint32_t flags) {
    // Bit 1 enables Back, 2 enables Next, 4 shows Finish in place of Next, and 16 enables Cancel.
    // So 19, which is 16 + 2 + 1, gives Back, Next and Cancel, while 2 gives Next alone.
    window_->back->setEnabled(flags & 1);
    window_->next->setVisible(!(flags & 4));
    window_->next->setEnabled(flags & 2);
    window_->finish->setVisible(flags & 4);
    window_->finish->setEnabled(flags & 4);
    // Cancel stays available on the start page, whose set has no Cancel: it ends the program.
    window_->cancel->setEnabled((flags & 16) || current_ == 0);
    (flags & 4 ? window_->finish : window_->next)->setDefault(true);
}

QPushButton* CPManagerWizard::button(int id) {
    switch (id) {
    case kIdCancel:
        return window_->cancel;
    case kIdHelp:
        return window_->help;
    case kIdWizBack:
        return window_->back;
    case kIdWizNext:
        return window_->next;
    case kIdWizFinish:
        return window_->finish;
    default:
        return nullptr;
    }
}

void CPManagerWizard::setButtonText(int id, const base::CPString& text) {
    // An identifier that belongs to no button is passed over.
    if (QPushButton* shown = button(id)) shown->setText(qt(text));
}

// False when the page refuses to be shown; the page before stays.
bool CPManagerWizard::show(std::size_t index) {
    CPWizardPage* page = pages_[index];
    // current_ moves before the page is asked, because setWizardButtons(), which the page may call
    // from OnSetActive(), decides about Cancel by it. A refusal puts the old index back.
    const std::size_t before = current_;
    current_ = index;
    // The usual button set is laid down first, so whatever the page sets in OnSetActive() wins.
    setWizardButtons(index == 0 ? 2 : 19);
    if (!page->OnSetActive()) {
        current_ = before;
        return false;
    }
    page->activated();
    window_->stack->setCurrentWidget(page->widget());
    // The sheet's flag decides whether Help is there at all, the page's flag whether it can be
    // pressed.
    window_->help->setVisible(headerFlags & kPshHasHelp);
    window_->help->setEnabled(page->headerFlags & kPspHasHelp);
    return true;
}

void CPManagerWizard::goNext() {
    if (!window_->next->isEnabled() || !window_->next->isVisible()) return;
    // OnWizardNext() may call setSequence(), as the start page does, so the number of pages is
    // read only after it has returned.
    if (pages_[current_]->OnWizardNext() == kStay) return;
    if (current_ + 1 < pages_.size()) show(current_ + 1);
}

// Moves on like goNext() but without looking at the Next button, so it works while that is
// disabled or hidden.
void CPManagerWizard::pressNext() {
    if (pages_[current_]->OnWizardNext() == kStay) return;
    if (current_ + 1 < pages_.size()) show(current_ + 1);
}

// Going back passes over the pages that refuse to be shown again.
void CPManagerWizard::pressBack() {
    if (pages_[current_]->OnWizardBack() == kStay) return;
    // From page 3 with page 2 refusing, show(2) fails, show(1) succeeds and the search ends. The
    // loop needs its own index, because each refusal sets current_ back to 3. If all refuse, page
    // 3 stays.
    for (std::size_t index = current_; index > 0;)
        if (show(--index)) return;
}

void CPManagerWizard::goBack() {
    if (window_->back->isEnabled()) pressBack();
}

// Ends the sheet at once, without the canClose() question that the Finish button asks.
void CPManagerWizard::finish() { window_->done(kIdWizFinish); }

bool CPManagerWizard::isLastPage(const CPWizardPage& page) const { return !pages_.empty() && pages_.back() == &page; }

// Each run begins at the start page; the sequence of the run before stays behind it until Next
// replaces it. The result is kIdWizFinish or kIdCancel, as the window passed it to done().
int CPManagerWizard::DoModal() {
    current_ = 0;
    show(0);
    return window_->exec();
}

void CPManagerWizard::deviceChanged() {
    // The test covers a change that comes before any page has been set.
    if (current_ < pages_.size()) pages_[current_]->onDeviceChange();
}

namespace {

// A message box whose buttons speak the program's language, not the toolkit's.
QMessageBox::StandardButton ask(QMessageBox::Icon icon, const char16_t* text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton preferred) {
    // Each button that a caller below asks for needs its entry here, or it would keep the
    // toolkit's text.
    static constexpr std::pair<QMessageBox::StandardButton, const char16_t*> kNames[] = {
        {QMessageBox::Ok, u"APP_GLOBAL_BUTTON_OK"},       {QMessageBox::Yes, u"APP_GLOBAL_BUTTON_YES"},
        {QMessageBox::No, u"APP_GLOBAL_BUTTON_NO"},       {QMessageBox::Abort, u"APP_GLOBAL_BUTTON_ABORT"},
        {QMessageBox::Retry, u"APP_GLOBAL_BUTTON_RETRY"}, {QMessageBox::Ignore, u"APP_GLOBAL_BUTTON_IGNORE"}};
    writeLog(u"Asked: %s", text ? text : u"");
    QMessageBox box(icon, QString(), qt(text), buttons, activeWindow());
    for (const auto& [button, key] : kNames)
        if (buttons & button) box.button(button)->setText(tr16(key));
    box.setDefaultButton(preferred);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void showMessage(const char16_t* text) { ask(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok); }

// Yes is the default, so Enter agrees; any other way out of the box counts as no.
bool askYesNo(const char16_t* text) {
    return ask(QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

Answer askAbortRetryIgnore(const char16_t* text) {
    const auto answer = ask(QMessageBox::Warning, text, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
                            QMessageBox::Retry);
    // Whatever is neither Retry nor Ignore becomes Abort, so an unexpected result stops the work.
    return answer == QMessageBox::Retry    ? Answer::Retry
           : answer == QMessageBox::Ignore ? Answer::Ignore
                                           : Answer::Abort;
}

namespace {
std::unique_ptr<QApplication>& application() {
    static std::unique_ptr<QApplication> instance;
    return instance;
}
}  // namespace

// QApplication keeps a reference to argc, so the caller's variable must live until
// stopWindowSystem().
void startWindowSystem(int& argc, char** argv) {
    if (!application()) application() = std::make_unique<QApplication>(argc, argv);
    kernel::setMessageBoxHook(messageBoxHook);
}

void stopWindowSystem() {
    kernel::setMessageBoxHook(nullptr);
    // English needs no translator, so this call removes and frees an installed one while the
    // application object still exists.
    setWindowSystemLanguage(1);
    application().reset();
}

namespace {
std::unique_ptr<QTranslator>& toolkitTexts() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}
}  // namespace

void setWindowSystemLanguage(int language) {
    if (!qApp) return;
    if (auto& installed = toolkitTexts()) {
        // The translator is taken out of the application before it is deleted, so the application
        // never holds a dead pointer.
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QLocale locale(language ? QLocale::English : QLocale::Polish,
                         language ? QLocale::UnitedKingdom : QLocale::Poland);
    QLocale::setDefault(locale);
    // The toolkit's built-in texts are English already. For Polish a translation file is loaded;
    // if that fails, number and date formats are Polish but the toolkit's texts stay English.
    if (language) return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    QCoreApplication::installTranslator(translator.get());
    // installTranslator() does not take ownership. Moving the pointer leaves the object at its
    // address and keeps it alive until the next change of language.
    toolkitTexts() = std::move(translator);
}

void watchDescriptor(int descriptor, void (*ready)()) {
    // A negative descriptor means there is nothing to watch. The notifier belongs to qApp, so
    // startWindowSystem() must have run; ready is then called from the event loop, not from
    // another thread.
    if (descriptor < 0) return;
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, [ready] { ready(); });
}

}  // namespace manager
