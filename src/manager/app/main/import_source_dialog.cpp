// The first page of the import: where the points come from. A GPX file on
// the PC, an address (a GPX file or a library on a web server), or one of up
// to three libraries that the favourite addresses serve, each on a button
// with its picture and description.

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include "config/translation.h"
#include "manager/app/device_storage.h"
#include "manager/app/import_config.h"
#include "manager/app/import_library.h"
#include "manager/app/main/wendar_manager_app.h"
#include "manager/app/main/wizard_sheet.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

namespace manager {
namespace {

using base::CPString;
using kernel::translate;

// Lets the user pick one source for the import and hands it on through the application's
// importSource. Activation clears the previous choice, fills the address list on the first visit
// and selects the last accepted source again. The choose methods then keep one source active,
// disabling the fields of the others and setting the sheet's buttons. Next turns the active choice
// into either a file or an address, and clears the shared import configuration before the sheet
// moves on. A library is passed on as the favourite address it came from.
CPString cp(const QString& text) { return CPString(reinterpret_cast<const char16_t*>(text.utf16())); }

constexpr int kPictureSide = 50;
// The picture covers columns 0 to 49, so text starting at 55 keeps a small gap from it.
constexpr int kTextAfterPicture = 55;
constexpr std::size_t kLibraries = 3;

/// A push button with a picture from a JPEG file at its left, cut (not
/// scaled) to its top-left 50 by 50 pixels.
class CPImageButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    /// Replaces the picture; a file that is no JPEG picture leaves none.
    void loadImage(const CPString& path) {
        // Cleared before anything can fail, so each early exit below leaves the button without a
        // picture and not with the previous one.
        picture_ = QImage();
        // Only queues a repaint; it runs once control is back in the event loop and so draws
        // whatever picture_ holds by then.
        update();
        std::filesystem::path host;
        if (platform::paths().toHost(path.getTextPtr(), host) != 0) return;
        QImage image;
        // Only what the picture has is kept: a smaller one leaves the rest of the square to the button's face,
        // where a cut reaching past its edges would draw black.
        if (image.load(QString::fromStdString(host.string()), "JPEG"))
            picture_ = image.copy(QRect(0, 0, kPictureSide, kPictureSide).intersected(image.rect()));
    }
    void setLabel(const QString& label) {
        // Kept apart from the button's own text, which the base class would draw itself, centred
        // and without regard to the picture.
        label_ = label;
        // The picture is drawn unscaled, so a lower button would cut off its bottom.
        setMinimumHeight(kPictureSide);
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        // The base class has to paint first: it fills the button's face and would cover a picture
        // or label drawn earlier.
        QPushButton::paintEvent(event);
        QPainter painter(this);
        QRect text = rect().adjusted(6, 0, 0, 0);
        if (!picture_.isNull()) {
            painter.drawImage(QPoint(0, 0), picture_);
            // Moves only the left edge and keeps the right one: on a button 300 pixels wide the
            // text area shrinks from 6..299 to 55..299.
            text.setLeft(kTextAfterPicture);
        }
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label_);
    }

private:
    QImage picture_;
    QString label_;
};

// Values of source_, which records the source last accepted by Next and decides what OnSetActive
// selects again.
constexpr int kSourceFile = 0;
constexpr int kSourceAddress = 1;
constexpr int kSourceLibrary = 2;

class CPImportPOIDialog : public CPManagerPage {
public:
    explicit CPImportPOIDialog(CPManagerWizard& sheet) : CPManagerPage(kPageImportSource), sheet_(sheet) {
        // Every widget made here descends from page_ and is deleted with it, so the raw pointers
        // kept as members need no delete.
        auto* layout = new QVBoxLayout(&page_);
        group_ = new QGroupBox(&page_);
        auto* grid = new QGridLayout(group_);
        grid->addWidget(fileOption_ = new QRadioButton(group_), 0, 0, 1, 2);
        grid->addWidget(file_ = new QLineEdit(group_), 1, 0);
        grid->addWidget(browse_ = new QPushButton(QStringLiteral("..."), group_), 1, 1);
        grid->addWidget(addressOption_ = new QRadioButton(group_), 2, 0, 1, 2);
        grid->addWidget(address_ = new QComboBox(group_), 3, 0, 1, 2);
        address_->setEditable(true);
        for (std::size_t i = 0; i < kLibraries; ++i) {
            libraries_[i] = new CPImageButton(group_);
            libraries_[i]->setCheckable(true);
            libraries_[i]->setAutoExclusive(false);
            // Rows 0 to 3 hold the file and address controls, so the libraries take rows 4, 5 and
            // 6.
            grid->addWidget(libraries_[i], int(4 + i), 0, 1, 2);
            QObject::connect(libraries_[i], &QPushButton::clicked, [this, i] { chooseLibrary(i); });
        }
        layout->addWidget(group_);
        layout->addStretch(1);
        QObject::connect(fileOption_, &QRadioButton::clicked, [this] { chooseFile(); });
        QObject::connect(addressOption_, &QRadioButton::clicked, [this] { chooseAddress(); });
        // textChanged also fires for text set by the program, so a file picked with the browse
        // button updates the sheet's buttons as typing does.
        QObject::connect(file_, &QLineEdit::textChanged, [this] { postButtons(file_->text()); });
        QObject::connect(address_, &QComboBox::editTextChanged, [this] { postButtons(address_->currentText()); });
        QObject::connect(browse_, &QPushButton::clicked, [this] {
            const QString chosen =
                QFileDialog::getOpenFileName(&page_, QString(), QString(), QStringLiteral("Pliki GPX (*.gpx)"));
            // A cancelled file dialog returns an empty string; the path already in the field is
            // then kept.
            if (!chosen.isEmpty())
                file_->setText(QString::fromStdU16String(platform::paths().fromHost(chosen.toStdString())));
        });
    }

    QWidget* widget() override { return &page_; }

    bool OnSetActive() override {
        group_->setTitle(tr16(u"APP_IMPORTPOIDIALOG_SOURCE"));
        fileOption_->setText(tr16(u"APP_IMPORTPOIDIALOG_LOCALFILE_OPTION"));
        addressOption_->setText(tr16(u"APP_IMPORTPOIDIALOG_EXTERNALSOURCE_OPTION"));
        // Next fills in only the file or the address, so a value left from an earlier visit would
        // otherwise travel along with the new choice.
        theApp()->importSource = SPImportSource();
        sheet_.setWizardButtons(file_->text().isEmpty() && address_->currentText().isEmpty() ? 19 : 17);
        // Done once, so addresses accepted later are still in the list when the user comes back to
        // this page.
        if (firstActivation()) {
            address_->clear();
            favourites_ = theApp()->settings.favourites;
            for (const CPString& favourite : favourites_) address_->addItem(qt(favourite));
            // Needs favourites_ filled first, as the library index is read from those addresses.
            readLibraries();
        }
        // setChecked does not emit clicked, so the matching choose method is called by hand. After
        // a library was accepted neither branch runs, and its button stays checked as the user
        // left it.
        if (source_ == kSourceFile) {
            fileOption_->setChecked(true);
            chooseFile();
        } else if (source_ == kSourceAddress) {
            addressOption_->setChecked(true);
            chooseAddress();
        }
        return true;
    }

    int OnWizardNext() override {
        SPImportSource& source = theApp()->importSource;
        if (fileOption_->isChecked()) {
            source_ = kSourceFile;
            source.file = cp(file_->text().trimmed());
        } else if (addressOption_->isChecked()) {
            source_ = kSourceAddress;
            const CPString address = cp(address_->currentText().trimmed());
            if (!isValidImportAddress(address)) {
                source.address.empty();
                showMessage(u"Nieprawidłowe źródło!");
                return kStay;
            }
            // An address already known is not listed twice. A new one goes at the end of both
            // lists, where chooseAddress picks it up on the next visit.
            if (std::find(favourites_.begin(), favourites_.end(), address) == favourites_.end()) {
                favourites_.push_back(address);
                address_->addItem(qt(address));
            }
            source.address = address;
        } else {
            // With neither option checked the choice must be a library. Its position among the
            // buttons leads through libraryButtons to an address: if button 0 maps to 2,
            // favourites_[2] is the source. With no button checked the page simply stays.
            const auto chosen = std::find_if(libraries_.begin(), libraries_.end(),
                                             [](const CPImageButton* b) { return b->isVisible() && b->isChecked(); });
            const auto mapped = chosen == libraries_.end()
                                    ? libraryButtons.end()
                                    : libraryButtons.find(std::size_t(chosen - libraries_.begin()));
            if (mapped == libraryButtons.end() || mapped->second >= favourites_.size()) return kStay;
            source_ = kSourceLibrary;
            source.address = favourites_[mapped->second];
        }
        CPImportPOIConfig& config = getImportPOIConfig();
        // The process page takes an empty point list after loading as a failed load, so points
        // left from an earlier import could pass for a success.
        config.pois.clear();
        config.pictureLinks = 0;
        config.pointsWithSound = 0;
        config.sourceMediaArchive.empty();
        return 0;
    }

private:
    // Trims as OnWizardNext does, so a field holding only spaces counts as empty here too.
    void postButtons(const QString& text) { sheet_.setWizardButtons(text.trimmed().isEmpty() ? 17 : 19); }

    void chooseFile() {
        uncheckLibraries();
        file_->setEnabled(true);
        browse_->setEnabled(true);
        address_->setEnabled(false);
        // Filling the address list also fires postButtons with the address text; this last call
        // makes the buttons follow the file field again.
        postButtons(file_->text());
    }

    void chooseAddress() {
        uncheckLibraries();
        file_->setEnabled(false);
        browse_->setEnabled(false);
        address_->setEnabled(true);
        // Puts the last entry in the field, replacing the text there: with three addresses, index
        // 2 is selected.
        if (address_->count()) address_->setCurrentIndex(address_->count() - 1);
        postButtons(address_->currentText());
    }

    void chooseLibrary(std::size_t which) {
        for (QRadioButton* option : {fileOption_, addressOption_}) {
            // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is
            // lifted while both options are cleared and then restored for later clicks.
            option->setAutoExclusive(false);
            option->setChecked(false);
            option->setAutoExclusive(true);
        }
        // A click toggles a checkable button, so clicking the chosen library again would uncheck
        // it; this sets it back and clears the others.
        for (std::size_t i = 0; i < kLibraries; ++i) libraries_[i]->setChecked(i == which);
        file_->setEnabled(false);
        browse_->setEnabled(false);
        address_->setEnabled(false);
        // A library needs no typed text, so the buttons go straight to the state postButtons gives
        // a filled field.
        sheet_.setWizardButtons(19);
    }

    void uncheckLibraries() {
        for (CPImageButton* button : libraries_) button->setChecked(false);
    }

    void readLibraries() {
        libraryButtons.clear();
        // All are hidden first, so only buttons that receive an entry below are shown, and
        // OnWizardNext ignores hidden ones.
        for (CPImageButton* button : libraries_) button->hide();
        const auto entries = readPOILibraryIndex(favourites_);
        CPLogicalDisk disk;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            libraries_[k]->loadImage(entries[k].picture);
            libraries_[k]->setLabel(qt(entries[k].about));
            libraries_[k]->show();
            libraryButtons[k] = entries[k].favourite;
            // loadImage has already copied the pixels into memory, so the picture file is no
            // longer needed.
            disk.deleteFile(entries[k].picture, 1);
        }
    }

    // Held by reference, so the sheet must outlive the page.
    CPManagerWizard& sheet_;
    QWidget page_;
    QGroupBox* group_ = nullptr;
    QRadioButton *fileOption_ = nullptr, *addressOption_ = nullptr;
    QLineEdit* file_ = nullptr;
    QPushButton* browse_ = nullptr;
    QComboBox* address_ = nullptr;
    std::array<CPImageButton*, kLibraries> libraries_{};
    std::map<std::size_t, std::size_t> libraryButtons;  // button -> favourite
    // Only appended to once the libraries are read; removing or reordering entries would make the
    // indexes in libraryButtons point at other addresses.
    std::vector<CPString> favourites_;
    int source_ = kSourceFile;
};

}  // namespace

std::unique_ptr<CPManagerPage> createImportPOIDialog(CPManagerWizard& sheet) {
    return std::make_unique<CPImportPOIDialog>(sheet);
}

}  // namespace manager
