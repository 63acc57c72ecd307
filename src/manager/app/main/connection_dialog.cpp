// The connection page: the user chooses where to install, a storage of the
// connected device (its main memory or a card) or a removable disk of the PC.

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include "config/translation.h"
#include "manager/app/device_storage.h"
#include "manager/app/main/wizard_sheet.h"
#include "manager/app/manager.h"
#include "manager/app/manager_text.h"
#include "manager/app/mobile_device.h"

namespace manager {
namespace {

using base::CPString;
using kernel::translate;

// 75 * 1024 * 1024 bytes. It is compared with the main memory's total size, not its free space,
// and only for the install task; a memory of exactly this size is not offered.
constexpr std::uint64_t kSmallestInstallMemory = 78643200;  // 75 MB
// 50 * 1024 * 1024 bytes of free space that an import asks for. OnWizardNext refuses less than
// this and names the same figure in its message, so the two cannot drift apart.
constexpr std::uint64_t kImportSpace = 52428800;            // 50 MB
constexpr std::int32_t kConnectionDevice = 1;
constexpr std::int32_t kConnectionDisk = 3;

QString spaceText(const CPDevice& storage) {
    return qt(formatSize(storage.getFreeSpace())) + QStringLiteral("/") + qt(formatSize(storage.getTotalSpace()));
}

// Each list entry carries the address of its storage object, which belongs to the mobile device or
// to the logical disk list, never to this page. fillDeviceLists builds the entries and their space
// labels. OnWizardNext goes back from the shown text to a storage and leaves it in the manager for
// the later steps.
class CPConnectionDialog : public CPWizardPage {
public:
    // Both radio buttons have the group box as parent, which is what makes them exclude each
    // other. The texts wait for OnSetActive.
    explicit CPConnectionDialog(CPManagerWizard& sheet) : CPWizardPage(kPageConnection), sheet_(sheet) {
        auto* layout = new QVBoxLayout(&page_);
        group_ = new QGroupBox(&page_);
        auto* grid = new QGridLayout(group_);
        grid->addWidget(deviceOption_ = new QRadioButton(group_), 0, 0, 1, 2);
        grid->addWidget(deviceLine_ = new QLabel(group_), 1, 0, 1, 2);
        grid->addWidget(devices_ = new QComboBox(group_), 2, 0);
        grid->addWidget(deviceSpace_ = new QLabel(group_), 2, 1);
        grid->addWidget(diskOption_ = new QRadioButton(group_), 3, 0, 1, 2);
        grid->addWidget(disks_ = new QComboBox(group_), 4, 0);
        grid->addWidget(diskSpace_ = new QLabel(group_), 4, 1);
        layout->addWidget(group_);
        layout->addStretch(1);
        // The handlers ignore the index and ask the list itself, so they also serve when clear()
        // leaves no current entry: the label then goes empty.
        QObject::connect(devices_, &QComboBox::currentIndexChanged, [this](int) { showSpace(devices_, deviceSpace_); });
        QObject::connect(disks_, &QComboBox::currentIndexChanged, [this](int) { showSpace(disks_, diskSpace_); });
    }

    QWidget* widget() override { return &page_; }
    void setApplicationRequired(bool required) { applicationRequired_ = required; }

    // The button value set here is provisional: fillDeviceLists sets it again at its end, to 17
    // when there is neither a device nor a disk. The option is ticked after the lists are filled,
    // because filling may untick a disabled one.
    bool OnSetActive() override {
        sheet_.setWizardButtons(19);
        group_->setTitle(tr16(u"APP_CONNECTIONDIALOG_GROUP"));
        deviceOption_->setText(tr16(u"APP_CONNECTIONDIALOG_ACTIVESYNC"));
        diskOption_->setText(tr16(u"APP_CONNECTIONDIALOG_LOGICALDISK"));
        // The page opens on the first entry of each list: a storage picked in an earlier pass of the wizard is not
        // taken for this one's.
        fillDeviceLists(false);
        (deviceConnected() ? deviceOption_ : diskOption_)->setChecked(true);
        return true;
    }

    // The user's entries survive the refill, but a connected device takes the option even if the
    // disk was ticked before.
    void onDeviceChange() override {
        fillDeviceLists(true);
        if (deviceConnected()) deviceOption_->setChecked(true);
    }

    // Gives kStay, after a message, as long as something speaks against the choice, and 0
    // otherwise. When the device option is not ticked, the disk list is the one read.
    int OnWizardNext() override {
        const std::int32_t kind = deviceOption_->isChecked() ? kConnectionDevice : kConnectionDisk;
        const QString text = (kind == kConnectionDevice ? devices_ : disks_)->currentText();
        CPDevice* storage = nullptr;
        // An empty list has an empty text, which must not reach diskStorage: that reads the first
        // character.
        if (!text.isEmpty()) storage = kind == kConnectionDevice ? deviceStorage(text) : diskStorage(text);
        if (!storage) {
            showMessage(translate(u"APP_CONNECTIONDIALOG_DEVICE_CONNECTION_FAIL"));
            return kStay;
        }
        CPManager& manager = getManager();
        // Set before the two checks below, so it keeps this storage even when one of them holds
        // the user on the page.
        manager.chosenStorage = storage;
        if (applicationRequired_ && manager.findApplication(*storage) == 0) {
            showMessage(translate(u"APP_GLOBAL_FIND_APPLICATION_FAIL"));
            return kStay;
        }
        if (sheet_.task == kTaskImport && storage->getFreeSpace() < kImportSpace) {
            CPString message;
            message.format(u"%s %s.", translate(u"APP_IMPORTPOI_NOTENOUGH_MEMORY"),
                           formatSize(kImportSpace).getTextPtr());
            showMessage(message.getTextPtr());
            return kStay;
        }
        return 0;
    }

private:
    // An empty list has the current index -1 and gives null, which showSpace turns into an empty
    // label.
    static CPDevice* storageOf(QComboBox* list) {
        return list->currentIndex() < 0 ? nullptr : static_cast<CPDevice*>(list->currentData().value<void*>());
    }
    static void showSpace(QComboBox* list, QLabel* space) {
        const CPDevice* storage = storageOf(list);
        space->setText(storage ? spaceText(*storage) : QString());
    }

    /// Fills both lists; with keepChoice, an entry the user chose stays chosen while it is still offered.
    void fillDeviceLists(bool keepChoice) {
        const bool connected = deviceConnected() != 0;
        deviceOption_->setEnabled(connected);
        devices_->setEnabled(connected);
        deviceSpace_->clear();
        diskSpace_->clear();
        // Read before the lists are cleared, which would lose them. Without keepChoice both stay
        // empty and match no entry further down.
        const QString chosenDevice = keepChoice ? devices_->currentText() : QString();
        const QString chosenDisk = keepChoice ? disks_->currentText() : QString();
        devices_->clear();
        deviceLine_->clear();
        CPMobileDevice& device = getMobileDevice();
        if (connected) {
            CPString line;
            line.format(u"%s %s", translate(u"APP_GLOBAL_DEVICE"), device.kindText().getTextPtr());
            if (!device.info().deviceName.isEmpty()) line += CPString(u": ") + device.info().deviceName;
            deviceLine_->setText(qt(line));
            // The space is measured afresh: the card may have been filled or emptied since the last look.
            CPMobileStorage& main = device.mainStorage();
            main.refreshSpace();
            // Only an install sets a lower limit for the main memory; other tasks list it at any
            // size. The cards below have no such limit.
            if (sheet_.task != kTaskInstall || main.getTotalSpace() > kSmallestInstallMemory)
                devices_->addItem(qt(main.getRootPath()), QVariant::fromValue<void*>(&main));
            // A card whose space cannot be measured is left out.
            for (const auto& name : device.cardNames())
                if (CPMobileStorage* card = device.cardStorage(name); card && card->refreshSpace())
                    devices_->addItem(qt(card->getRootPath()), QVariant::fromValue<void*>(card));
            // findText gives -1 for a name that is no longer offered, and max turns that into row
            // 0. A card found again at row 2 stays chosen at row 2; once it is pulled out, the
            // first entry takes over.
            if (devices_->count() > 0) devices_->setCurrentIndex(std::max(0, devices_->findText(chosenDevice)));
            // Called outright, since choosing the row that is already current sends no signal.
            showSpace(devices_, deviceSpace_);
        }
        // The entries point at elements of the disk list, so they go before refresh() changes it.
        disks_->clear();
        CPLogicalDiskList& list = getLogicalDiskList();
        list.refresh(static_cast<std::int32_t>(kDriveRemovable));
        // The loop takes each disk by reference: the address stored in the entry must be that of
        // the list's own element, not of a copy that ends with the loop.
        for (auto& disk : list.disks())
            if (disk.driveType() == kDriveRemovable && disk.valid())
                disks_->addItem(qt(disk.getRootPath()), QVariant::fromValue<void*>(&disk));
        const bool disks = disks_->count() > 0;
        diskOption_->setEnabled(disks);
        disks_->setEnabled(disks);
        if (disks) disks_->setCurrentIndex(std::max(0, disks_->findText(chosenDisk)));
        if (disks) showSpace(disks_, diskSpace_);
        // An option that has just been disabled must not stay ticked, or OnWizardNext would read
        // its list.
        for (QRadioButton* option : {deviceOption_, diskOption_})
            if (!option->isEnabled() && option->isChecked()) {
                // Qt ignores setChecked(false) on the ticked button of an exclusive group, so the
                // exclusiveness is lifted for that one call.
                option->setAutoExclusive(false);
                option->setChecked(false);
                option->setAutoExclusive(true);
            }
        sheet_.setWizardButtons(connected || disks ? 19 : 17);
    }

    // The first card whose name the chosen text holds, else the main storage.
    CPDevice* deviceStorage(const QString& text) {
        // The cards are asked first because the test is "contains": a main path such as "\" is
        // also part of "\Storage Card", and the main storage would win if it were tried first.
        CPMobileDevice& device = getMobileDevice();
        for (const auto& name : device.cardNames())
            if (text.contains(qt(name)))
                if (CPMobileStorage* card = device.cardStorage(name); card && card->available()) return card;
        if (text.contains(qt(device.mainStorage().getRootPath()))) return &device.mainStorage();
        return nullptr;
    }

    // A disk is known by its drive letter, the first character of the entry's text. The text must
    // not be empty.
    CPDevice* diskStorage(const QString& text) {
        for (auto& disk : getLogicalDiskList().disks())
            if (QChar(disk.letter()) == text.front()) return &disk;
        return nullptr;
    }

    CPManagerWizard& sheet_;
    // Parent of the page's widgets, which Qt deletes together with it; the plain pointers below
    // own nothing.
    QWidget page_;
    QGroupBox* group_ = nullptr;
    QRadioButton* deviceOption_ = nullptr;
    QRadioButton* diskOption_ = nullptr;
    QLabel* deviceLine_ = nullptr;
    QComboBox* devices_ = nullptr;
    QComboBox* disks_ = nullptr;
    QLabel* deviceSpace_ = nullptr;
    QLabel* diskSpace_ = nullptr;
    // Set from outside through the free function at the end. While true, OnWizardNext insists on
    // findApplication finding something on the storage.
    bool applicationRequired_ = false;
};

}  // namespace

std::unique_ptr<CPWizardPage> createConnectionDialog(CPManagerWizard& sheet) {
    return std::make_unique<CPConnectionDialog>(sheet);
}

// The cast is unchecked: the page must come from createConnectionDialog, as any other page here is
// undefined behaviour.
void setApplicationRequired(CPWizardPage& connection, bool required) {
    static_cast<CPConnectionDialog&>(connection).setApplicationRequired(required);
}

}  // namespace manager
