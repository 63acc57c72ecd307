#pragma once

// The manager's wizard: one sheet that shows a sequence of pages with Back,
// Next, Finish and Cancel. The start page is its only fixed page; it puts
// the sequence of the chosen task behind itself. The window system's types
// stay inside the pages' sources: a page hands the sheet its widget.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/cp_string.h"

class QCheckBox;
class QListWidgetItem;
class QPixmap;
class QPushButton;
class QString;
class QWidget;

namespace manager {

class CPManagerWizard;

/// The pages, by the numbers of their dialogs.
inline constexpr int kPageInstall = 129;
inline constexpr int kPageMain = 131;
inline constexpr int kPageConnection = 132;
inline constexpr int kPageUpdate = 138;
inline constexpr int kPageImportSource = 153;
inline constexpr int kPageImportDetails = 154;
inline constexpr int kPageImportProcess = 155;

/// Results of a pass of the wizard, and the ids of the sheet's buttons.
inline constexpr int kIdCancel = 2;
inline constexpr int kIdHelp = 9;
inline constexpr int kIdWizBack = 12323;
inline constexpr int kIdWizNext = 12324;
inline constexpr int kIdWizFinish = 12325;

/// Flags of the sheet's header and of a page's header. The sheet shows its Help button only while its header has
/// the Help flag, and enables it only on a page whose header has it too.
inline constexpr std::uint32_t kPshHasHelp = 0x200;
inline constexpr std::uint32_t kPshWizard = 0x20;
inline constexpr std::uint32_t kPspHasHelp = 0x20;

/// The program's pictures, by the numbers of their resources, and the files of its Pictures folder that hold them.
inline constexpr int kIconManager = 127;
inline constexpr int kIconWendar = 128;
inline constexpr int kIconVorn = 150;
inline constexpr int kPictureWendar = 143;
inline constexpr int kPictureVorn = 149;
inline constexpr int kFlagPolish = 144;
inline constexpr int kFlagEnglish = 145;
inline constexpr int kMarkPictures = 157;
inline constexpr int kMarkPicturesAndSound = 158;
inline constexpr int kMarkSound = 159;

/// The edition that a caption names, without regard to case: its icon, and its picture on the start page (0 for
/// none).
struct Edition {
    int icon;
    int picture;
};
Edition editionOf(const base::CPString& caption);
/// A picture of the program's folder by its resource number; a null picture when it cannot be read.
QPixmap loadPicture(int resource);

/// A Next handler's answer that keeps the page.
inline constexpr int kStay = -1;

/// Tasks of the start page.
inline constexpr std::int32_t kTaskNone = -1;
inline constexpr std::int32_t kTaskInstall = 0;
inline constexpr std::int32_t kTaskImport = 2;

class CPWizardPage {
public:
    explicit CPWizardPage(int id) : id_(id) {}
    virtual ~CPWizardPage() = default;
    int id() const { return id_; }

    virtual QWidget* widget() = 0;
    /// Before the page is shown; false refuses it.
    virtual bool OnSetActive() { return true; }
    /// kStay keeps the page; anything else moves on.
    virtual int OnWizardNext() { return 0; }
    /// kStay keeps the page; anything else goes back.
    virtual int OnWizardBack() { return 0; }
    virtual void OnCancel() {}
    /// Whether the page may be left now (a worker that runs keeps it).
    virtual bool canClose() const { return true; }
    /// A device folder has been connected or removed while the page shows.
    virtual void onDeviceChange() {}

    bool firstActivation() const { return firstActivation_; }
    void activated() { firstActivation_ = false; }

    /// The page's header flags: a page is made offering help, until its owner takes that away.
    std::uint32_t headerFlags = kPspHasHelp;

protected:
    bool firstActivation_ = true;

private:
    int id_;
};

/// The base of the start page and the import pages, which the wizard can
/// tell to start afresh.
class CPManagerPage : public CPWizardPage {
public:
    using CPWizardPage::CPWizardPage;
    /// The next activation behaves as the first one.
    virtual void invalidate() { firstActivation_ = true; }
};

class CPManagerWizard {
public:
    explicit CPManagerWizard(const base::CPString& caption);
    ~CPManagerWizard();

    /// Shows the sheet until Finish or Cancel; kIdWizFinish or kIdCancel.
    int DoModal();

    void setStartPage(CPWizardPage* page);
    /// The pages after the start page, replaced as a whole.
    void setSequence(std::vector<CPWizardPage*> pages);
    /// Back 1, Next 2, Finish 4, Cancel 16.
    void setWizardButtons(std::uint32_t flags);
    /// Moves on to the next page of the sequence, or back to the one before.
    void pressNext();
    void pressBack();
    /// Ends the pass as Finish does.
    void finish();
    bool isLastPage(const CPWizardPage& page) const;
    /// The caption of a button, by its id: Cancel, Help, Back, Next or Finish.
    void setButtonText(int id, const base::CPString& text);
    const base::CPString& caption() const { return caption_; }
    QWidget* window();

    /// Tells the page on show that the device has changed.
    void deviceChanged();

    std::int32_t task = kTaskNone;
    /// The sheet's header flags: a sheet is made offering help, until the program takes that away.
    std::uint32_t headerFlags = kPshHasHelp;

private:
    struct Window;
    /// The button of that id; null for another id.
    QPushButton* button(int id);
    bool show(std::size_t index);
    void goNext();
    void goBack();

    base::CPString caption_;
    std::unique_ptr<Window> window_;
    std::vector<CPWizardPage*> pages_;
    std::size_t current_ = 0;
};

/// What an import process page does when it is shown.
inline constexpr std::int32_t kProcessNone = -1;
inline constexpr std::int32_t kProcessLoad = 0;      // fetches and reads the source
inline constexpr std::int32_t kProcessGenerate = 1;  // generates the data and installs it
inline constexpr std::int32_t kProcessSearch = 3;    // measures the installed data sets

/// The pages of both tasks; the start page owns them.
std::unique_ptr<CPWizardPage> createConnectionDialog(CPManagerWizard& sheet);
std::unique_ptr<CPWizardPage> createUpdateDialog(CPManagerWizard& sheet);
std::unique_ptr<CPWizardPage> createInstallDialog(CPManagerWizard& sheet);
std::unique_ptr<CPManagerPage> createImportPOIDialog(CPManagerWizard& sheet);
std::unique_ptr<CPManagerPage> createImportPOIDetailsDialog(CPManagerWizard& sheet);
std::unique_ptr<CPManagerPage> createImportPOIProcessDialog(CPManagerWizard& sheet);
void setProcessMode(CPManagerPage& process, std::int32_t mode);
/// The start page, which builds the sequence of the chosen task.
std::unique_ptr<CPManagerPage> createMainDialog(CPManagerWizard& sheet);
/// Tells the connection page whether the task needs the device application.
void setApplicationRequired(CPWizardPage& connection, bool required);

/// Switches the language (0 Polish, 1 English); 1 when it changed.
int applyLanguage(int language);

/// The system's texts in the window system's form: a text, and a message key's translation.
QString qt(const char16_t* text);
QString qt(const base::CPString& text);
QString tr16(const char16_t* key);
/// A tick of the system's (kTickOff, kTickOn or kTickMixed) on a three-state box of the window system.
void showTick(QCheckBox& box, int tick);
void showTick(QListWidgetItem& item, int tick);

/// Messages and questions of the pages, in the sheet's window.
void showMessage(const char16_t* text);
bool askYesNo(const char16_t* text);
/// The answers of a failed step that may be tried again or skipped.
enum class Answer { Abort, Retry, Ignore };
Answer askAbortRetryIgnore(const char16_t* text);

/// Starts the window system for the program.
void startWindowSystem(int& argc, char** argv);
/// Ends it, once every window has gone.
void stopWindowSystem();
/// The toolkit's own texts (its file dialog's among them) in the program's language: Polish (0) or English (1).
/// Where the machine has no Polish translation of the toolkit they stay in English.
void setWindowSystemLanguage(int language);
/// Lets the window system deliver what is waiting (the connection monitor's
/// events among them) and watches the monitor's descriptor from then on.
void watchDescriptor(int descriptor, void (*ready)());

}  // namespace manager
