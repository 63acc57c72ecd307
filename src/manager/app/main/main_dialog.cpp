// The start page: the user picks a task, install or import, and the page
// puts that task's pages behind itself.

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include "config/translation.h"
#include "manager/app/import_config.h"
#include "manager/app/main/wizard_sheet.h"
#include "manager/app/manager.h"
#include "manager/app/manager_text.h"

namespace manager {
namespace {

using kernel::translate;

// Owns the pages of both tasks and uses the same objects on every pass through the wizard. The
// sheet gets plain pointers through setSequence() and deletes none of them, so this object must
// live as long as the sheet uses them. OnSetActive() decides which options can be picked, and
// OnWizardNext() turns the picked one into a sequence.
class CPMainDialog : public CPManagerPage {
public:
    explicit CPMainDialog(CPManagerWizard& sheet)
        : CPManagerPage(kPageMain),
          sheet_(sheet),
          connection_(createConnectionDialog(sheet)),
          install_(createInstallDialog(sheet)),
          update_(createUpdateDialog(sheet)),
          importSource_(createImportPOIDialog(sheet)),
          importDetails_(createImportPOIDetailsDialog(sheet)) {
        // Process page 0 runs in kProcessLoad, 1 in kProcessGenerate and 2 in kProcessSearch. The
        // import sequence holds two of them at once, so a single shared page would not do.
        for (auto& process : process_) process = createImportPOIProcessDialog(sheet);
        // None of the pages offers help.
        for (CPWizardPage* page : {connection_.get(), install_.get(), update_.get()}) page->headerFlags &= ~kPspHasHelp;
        // A second loop is needed because a braced list must hold one pointer type, and these
        // pages are held as CPManagerPage.
        for (CPManagerPage* page :
             {importSource_.get(), importDetails_.get(), process_[0].get(), process_[1].get(), process_[2].get()})
            page->headerFlags &= ~kPspHasHelp;
        auto* layout = new QVBoxLayout(&page_);
        layout->addWidget(info_ = new QLabel(&page_));
        info_->setWordWrap(true);
        group_ = new QGroupBox(&page_);
        options_ = new QVBoxLayout(group_);
        auto* options = options_;
        options->addWidget(installOption_ = new QRadioButton(group_));
        options->addWidget(description_ = new QLabel(group_));
        options->addWidget(importOption_ = new QRadioButton(group_));
        description_->setWordWrap(true);
        description_->setIndent(20);
        layout->addWidget(group_);
        layout->addStretch(1);
        layout->addWidget(picture_ = new QLabel(&page_), 0, Qt::AlignHCenter);
        layout->addStretch(1);
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(version_ = new QLabel(&page_));
        bottom->addStretch(1);
        bottom->addWidget(polish_ = flagButton(kFlagPolish, QStringLiteral("Polski")));
        bottom->addWidget(english_ = flagButton(kFlagEnglish, QStringLiteral("English")));
        layout->addLayout(bottom);
        version_->setText(QStringLiteral("v") + QString::fromUtf16(getProductVersion().getTextPtr()));
        showEdition();
        QObject::connect(polish_, &QPushButton::clicked, [this] { chooseLanguage(0); });
        QObject::connect(english_, &QPushButton::clicked, [this] { chooseLanguage(1); });
        // toggled fires for the button that goes off as well as for the one that goes on. Only the
        // latter may set the description, or the two would overwrite each other.
        QObject::connect(installOption_, &QRadioButton::toggled, [this](bool on) {
            if (on) describe(installOption_, u"APP_MAINDIALOG_INSTALL_DESCRIPTION");
        });
        QObject::connect(importOption_, &QRadioButton::toggled, [this](bool on) {
            if (on) describe(importOption_, u"APP_MAINDIALOG_IMPORTPOI_DESCRIPTION");
        });
    }

    QWidget* widget() override { return &page_; }

    // The buttons are set at each showing, the rest only when firstActivation() says so; otherwise
    // the option and the texts stay as the user left them. InitInstance() calls invalidate() after
    // each finished pass to have the page set up anew.
    bool OnSetActive() override {
        sheet_.setWizardButtons(2);
        if (!firstActivation()) return true;
        sheet_.window()->setWindowTitle(QString::fromUtf16(sheet_.caption().getTextPtr()));
        updateTexts();
        // Installing needs at least one component in the update description, importing at least
        // one category. With neither, both options are disabled and OnWizardNext() finds nothing
        // checked, so the wizard stays here.
        const bool components = !getManager().updateDescription.components().empty();
        installOption_->setEnabled(components);
        if (components) installOption_->setChecked(true);
        const bool importable = !getImportPOIConfig().categories.empty();
        importOption_->setEnabled(importable);
        if (!components) {
            // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is
            // lifted for the moment of the change. Without this, a disabled install option could
            // stay checked and be acted on by OnWizardNext().
            installOption_->setAutoExclusive(false);
            installOption_->setChecked(false);
            installOption_->setAutoExclusive(true);
        }
        if (!components && !importable) description_->clear();
        return true;
    }

    int OnWizardNext() override {
        // The update page sets this flag to 1 when the user only deletes; each start from here
        // begins with it cleared.
        getManager().deletionOnly = 0;
        if (installOption_->isChecked()) {
            if (getManager().updateDescription.components().empty()) {
                showMessage(translate(u"APP_GLOBAL_UPDATE_LOAD_FAIL"));
                return kStay;
            }
            sheet_.setSequence({connection_.get(), process(2, kProcessSearch), update_.get(), install_.get()});
            sheet_.task = task_ = kTaskInstall;
            // Both tasks share the one connection page, so each must set this flag, or the value
            // left by the other task would remain.
            setApplicationRequired(*connection_, false);
            return 0;
        }
        if (importOption_->isChecked()) {
            importSource_->invalidate();
            importDetails_->invalidate();
            sheet_.setSequence({importSource_.get(), process(0, kProcessLoad), importDetails_.get(), connection_.get(),
                                process(1, kProcessGenerate)});
            sheet_.task = task_ = kTaskImport;
            setApplicationRequired(*connection_, true);
            return 0;
        }
        return kStay;
    }

    std::int32_t task() const { return task_; }

private:
    // A language button shows its flag; should the picture be missing, the language's name stands in for it.
    QPushButton* flagButton(int flag, const QString& language) {
        auto* button = new QPushButton(&page_);
        button->setAccessibleName(language);
        const QPixmap picture = loadPicture(flag);
        if (picture.isNull()) {
            button->setText(language);
            return button;
        }
        button->setIcon(QIcon(picture));
        button->setIconSize(picture.size());
        button->setMinimumWidth(picture.width() + 40);
        return button;
    }

    // The edition that the sheet's caption names gives the page its icon and its picture; a caption that names
    // none shows no picture.
    void showEdition() {
        const Edition edition = editionOf(sheet_.caption());
        page_.setWindowIcon(QIcon(loadPicture(edition.icon)));
        // A picture number of 0 means the edition has none, and a missing file gives a null
        // pixmap; both end with the label hidden.
        const QPixmap picture = edition.picture ? loadPicture(edition.picture) : QPixmap();
        picture_->setPixmap(picture);
        picture_->setVisible(!picture.isNull());
    }

    // A process page in its mode, starting afresh.
    CPManagerPage* process(std::size_t which, std::int32_t mode) {
        setProcessMode(*process_[which], mode);
        process_[which]->invalidate();
        return process_[which].get();
    }

    // The description of the chosen option stands right below it.
    void describe(QRadioButton* option, const char16_t* key) {
        // The description must leave the layout before the option's place is asked for. From
        // install, description, import it becomes install, import; import is then at 1 and the
        // description goes in at 2. For install, at 0, it goes in at 1.
        options_->removeWidget(description_);
        options_->insertWidget(options_->indexOf(option) + 1, description_);
        description_->setText(tr16(key));
        description_->setVisible(!description_->text().isEmpty());
    }

    void chooseLanguage(int language) {
        // applyLanguage() gives 0 when the language asked for is already in use, and then the
        // texts need no rewriting.
        if (applyLanguage(language)) updateTexts();
    }

    void updateTexts() {
        info_->setText(tr16(u"APP_MAINDIALOG_INFO"));
        group_->setTitle(tr16(u"APP_MAINDIALOG_GROUP"));
        installOption_->setText(tr16(u"APP_MAINDIALOG_GROUP_INSTALL"));
        importOption_->setText(tr16(u"APP_MAINDIALOG_GROUP_IMPORTPOI"));
        // The checked option has not changed, so toggled will not fire; its description must be
        // fetched again here in the new language.
        if (installOption_->isChecked())
            describe(installOption_, u"APP_MAINDIALOG_INSTALL_DESCRIPTION");
        else if (importOption_->isChecked())
            describe(importOption_, u"APP_MAINDIALOG_IMPORTPOI_DESCRIPTION");
        else
            description_->clear();
        // These replace the Polish captions that the sheet's constructor puts on its buttons.
        sheet_.setButtonText(kIdCancel, translate(u"APP_MAINDIALOG_CANCEL"));
        sheet_.setButtonText(kIdHelp, translate(u"APP_MAINDIALOG_HELP"));
        sheet_.setButtonText(kIdWizNext, translate(u"APP_MAINDIALOG_NEXT"));
        sheet_.setButtonText(kIdWizBack, translate(u"APP_MAINDIALOG_BACK"));
        sheet_.setButtonText(kIdWizFinish, translate(u"APP_MAINDIALOG_FINISH"));
    }

    CPManagerWizard& sheet_;
    QWidget page_;
    QLabel* info_ = nullptr;
    QGroupBox* group_ = nullptr;
    QVBoxLayout* options_ = nullptr;
    QRadioButton* installOption_ = nullptr;
    QRadioButton* importOption_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* picture_ = nullptr;
    QPushButton* polish_ = nullptr;
    QPushButton* english_ = nullptr;
    std::int32_t task_ = kTaskNone;
    std::unique_ptr<CPWizardPage> connection_, install_, update_;
    std::unique_ptr<CPManagerPage> importSource_, importDetails_;
    std::unique_ptr<CPManagerPage> process_[3];
};

}  // namespace

std::unique_ptr<CPManagerPage> createMainDialog(CPManagerWizard& sheet) {
    return std::make_unique<CPMainDialog>(sheet);
}

}  // namespace manager
