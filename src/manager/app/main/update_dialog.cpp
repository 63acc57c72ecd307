// The update page: what the chosen storage holds, what the update
// description offers, and the user's choice of components to install and
// installed data sets to delete, kept against the space free.

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QWidget>

#include <set>

#include "config/translation.h"
#include "manager/app/device_storage.h"
#include "manager/app/main/wizard_sheet.h"
#include "manager/app/manager.h"
#include "manager/app/manager_text.h"
#include "manager/app/mobile_device.h"
#include "manager/app/update_choice.h"

namespace manager {
namespace {

using base::CPString;
using kernel::translate;

// The item data slot in which showChoice() leaves an entry's size in bytes for the delegate to
// paint.
constexpr int kSizeRole = Qt::UserRole + 1;

/// The tick list of the update page: each entry shows its size at its right edge.
class CPManagerListBox : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The base class draws the tick and the description first, and the size goes on top,
        // ending 4 pixels inside the right edge. The painter serves the other entries too, so the
        // pen is put back afterwards.
        QStyledItemDelegate::paint(painter, option, index);
        const auto size = index.data(kSizeRole).toULongLong();
        painter->save();
        painter->setPen(option.state & QStyle::State_Selected ? Qt::white : Qt::black);
        painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          qt(formatSize(size)));
        painter->restore();
    }
};

// choice_ holds the state and the widgets only display it. Each tick of the user goes into choice_
// first, and showChoice() then writes both lists, the sum, the message and the buttons from it, so
// a tick that changes other entries shows everywhere at once.
class CPUpdateDialog : public CPWizardPage {
public:
    explicit CPUpdateDialog(CPManagerWizard& sheet) : CPWizardPage(kPageUpdate), sheet_(sheet) {
        auto* grid = grid_ = new QGridLayout(&page_);
        grid->addWidget(updateTitle_ = new QLabel(&page_), 0, 0);
        grid->addWidget(installedTitle_ = new QLabel(&page_), 0, 1);
        grid->addWidget(available_ = new QListWidget(&page_), 1, 0);
        grid->addWidget(installed_ = new QListWidget(&page_), 1, 1);
        grid->addWidget(installAll_ = new QCheckBox(&page_), 2, 0);
        grid->addWidget(note_ = new QLabel(&page_), 2, 1);
        grid->addWidget(updateDetailsTitle_ = new QLabel(&page_), 3, 0);
        grid->addWidget(installedDetailsTitle_ = new QLabel(&page_), 3, 1);
        grid->addWidget(updateDetails_ = new QListWidget(&page_), 4, 0);
        grid->addWidget(installedDetails_ = new QListWidget(&page_), 4, 1);
        grid->addWidget(storageTitle_ = new QLabel(&page_), 5, 0);
        grid->addWidget(storageLine_ = new QLabel(&page_), 5, 1);
        grid->addWidget(storageSpace_ = new QLabel(&page_), 6, 0, 1, 2);
        grid->addWidget(requiredTitle_ = new QLabel(&page_), 7, 0);
        grid->addWidget(required_ = new QLabel(&page_), 7, 1);
        grid->addWidget(message_ = new QLabel(&page_), 8, 0, 1, 2);
        message_->setStyleSheet(QStringLiteral("color: #b00000"));
        // A view does not own its delegate, so each list is made the parent of its own one and
        // deletes it.
        for (QListWidget* list : {available_, installed_}) list->setItemDelegate(new CPManagerListBox(list));
        installAll_->setTristate(true);
        QObject::connect(available_, &QListWidget::itemChanged, [this](QListWidgetItem* item) {
            // Qt sends itemChanged for changes made by the program too. Without this check,
            // showChoice() would call itself again through its own updates.
            if (filling_) return;
            // The row serves as the index into choice_.available(), because showChoice() creates
            // the entries in that order and nothing sorts them.
            choice_.setAvailableTick(static_cast<std::size_t>(available_->row(item)),
                                     item->checkState() == Qt::Checked);
            showChoice();
        });
        QObject::connect(installed_, &QListWidget::itemChanged, [this](QListWidgetItem* item) {
            if (filling_) return;
            choice_.setInstalledTick(static_cast<std::size_t>(installed_->row(item)),
                                     item->checkState() == Qt::Checked);
            showChoice();
        });
        // clicked comes only from the user, so showTick() does not end up here. The next state is
        // worked out from choice_ and not from the box, which Qt has already moved on by itself
        // when this runs.
        QObject::connect(installAll_, &QCheckBox::clicked, [this] {
            choice_.installAll(nextTick(choice_.installAllState()));
            showChoice();
        });
    }

    QWidget* widget() override { return &page_; }

    bool OnSetActive() override {
        setTexts();
        installedDetails_->clear();
        // showChoice() sets a description only when it creates an entry, so the tick lists must be
        // emptied here or old descriptions would stay beside new sizes.
        installed_->clear();
        updateDetails_->clear();
        available_->clear();
        CPManager& manager = getManager();
        if (!manager.chosenStorage) return true;
        // applications[0] may be read only when the search found something, hence the count is
        // tested first.
        const bool found = manager.findApplication(*manager.chosenStorage) > 0;
        if (found) fillInstalledDetails(manager.applications[0]);
        choice_.fill(manager, found);
        fillUpdateDetails(manager);
        // Must run before showChoice(), which hands the free megabytes stored here to
        // choice_.buttons().
        showStorage(*manager.chosenStorage);
        showChoice();
        const bool empty = installedDetails_->count() == 0;
        installedTitle_->setVisible(!choice_.installed().empty());
        // The width below is chosen with isVisibleTo() and not isVisible(), because the sheet
        // brings the page to the front only after OnSetActive() has returned; until then
        // isVisible() can be false for every widget on it.
        installed_->setVisible(!choice_.installed().empty());
        installedDetailsTitle_->setVisible(!empty);
        installedDetails_->setVisible(!empty);
        note_->setVisible(!empty);
        // A list with nothing beside it reaches across the page.
        widen(available_, 1, !installed_->isVisibleTo(&page_));
        widen(updateDetails_, 4, empty);
        installAll_->setEnabled(!choice_.available().empty());
        return true;
    }

    // Asks before anything is deleted. With 2 components selected and 1 deletion the install
    // question appears, with 0 and 1 the delete question; with 2 and 0 nothing is asked. Answering
    // no keeps the user on the page.
    int OnWizardNext() override {
        CPManager& manager = getManager();
        if (choice_.selectionCount() && choice_.deletionCount() &&
            !askYesNo(translate(u"APP_UPDATEDIALOG_MESSAGE_INSTALL")))
            return kStay;
        if (!choice_.selectionCount() && choice_.deletionCount()) {
            if (!askYesNo(translate(u"APP_UPDATEDIALOG_MESSAGE_DELETE"))) return kStay;
            manager.deletionOnly = 1;
        }
        return 0;
    }

private:
    void widen(QWidget* list, int row, bool wide) {
        // A grid fixes a widget's span when the widget is added, so changing it means taking the
        // list out and adding it again, over columns 0 and 1 or over column 0 alone.
        grid_->removeWidget(list);
        grid_->addWidget(list, row, 0, 1, wide ? 2 : 1);
    }

    // Called at each showing, since the user may have gone back to the start page and changed the
    // language.
    void setTexts() {
        updateTitle_->setText(tr16(u"APP_UPDATEDIALOG_UPDATE_TITLE"));
        installedTitle_->setText(tr16(u"APP_UPDATEDIALOG_INSTALLED_TITLE"));
        updateDetailsTitle_->setText(tr16(u"APP_UPDATEDIALOG_UPDATE_DETAILS_TITLE"));
        installedDetailsTitle_->setText(tr16(u"APP_UPDATEDIALOG_INSTALLED_DETAILS_TITLE"));
        installAll_->setText(tr16(u"APP_UPDATEDIALOG_INSTALLALLCHECK"));
        requiredTitle_->setText(tr16(u"APP_UPDATEDIALOG_UPDATEMEMORY_TITLE"));
        storageTitle_->setText(tr16(u"APP_UPDATEDIALOG_DEVICENAME_TITLE"));
        note_->setText(tr16(u"APP_UPDATEDIALOG_UPDATE_INFO"));
        note_->hide();
    }

    // A name from the web service: its description, else its name, else the fallback.
    CPString lookUp(const CPString& key, const CPString& fallback, CPString& date) {
        CPString name, description;
        date.empty();
        getManager().webService.getNameWWW(name, key, description, date);
        if (!description.isEmpty()) return description;
        return name.isEmpty() ? fallback : name;
    }

    // "Kind: name [date, identifier]"; what the web service did not tell is left out rather than shown empty.
    static CPString detailLine(const char16_t* kind, const CPString& name, const CPString& date, const CPString& id) {
        // For kind Data and identifier A1, nothing known gives "Data: A1", the name Roads alone
        // gives "Data: Roads [A1]", and the name with a date D gives "Data: Roads [D, A1]".
        CPString line;
        if (name.isEmpty() && date.isEmpty())
            line.format(u"%s: %s", kind, id.getTextPtr());
        else if (date.isEmpty())
            line.format(u"%s: %s [%s]", kind, name.getTextPtr(), id.getTextPtr());
        else
            line.format(u"%s: %s [%s, %s]", kind, name.getTextPtr(), date.getTextPtr(), id.getTextPtr());
        return line;
    }

    void fillInstalledDetails(const CPWendarApplication& application) {
        CPString line;
        if (application.version.isEmpty())
            line = CPString(translate(u"APP_GLOBAL_UNRECOGNIZEDAPPLICATION"));
        else
            line.format(u"%s: %s", translate(u"APP_GLOBAL_APPLICATION"), application.version.getTextPtr());
        installedDetails_->addItem(qt(line));
        for (const auto& id : application.dataSetIds) {
            CPString date;
            // With an empty fallback, a data set the web service does not know is listed by its
            // identifier alone.
            const CPString name = lookUp(id, CPString(), date);
            installedDetails_->addItem(qt(detailLine(translate(u"APP_GLOBAL_DATA"), name, date, id)));
        }
    }

    void fillUpdateDetails(CPManager& manager) {
        std::set<std::u16string> asked;
        for (const auto& component : manager.updateDescription.components()) {
            // Components can share an identifier; the set lets the web service be asked, and the
            // line be added, once for each. Identifiers A, A, B give two lines, and a component
            // without an identifier gives none.
            if (component->identifier.isEmpty() || !asked.insert(component->identifier.getTextPtr()).second) continue;
            CPString date;
            const CPString name = lookUp(component->identifier, component->description, date);
            // An application shows its version in the place where a data set shows its date.
            if (component->type == kComponentApplication) date = component->version;
            const char16_t* kind =
                translate(component->type == kComponentApplication ? u"APP_GLOBAL_APPLICATION" : u"APP_GLOBAL_DATA");
            updateDetails_->addItem(qt(detailLine(kind, name, date, component->identifier)));
        }
    }

    void showStorage(CPDevice& storage) {
        CPString line;
        if (storage.getKind() == kStorageKindDevice) {
            // The kind and the name come from the linked device itself, not from the storage entry
            // passed in.
            const CPMobileDevice& device = getMobileDevice();
            line.format(u"%s %s", translate(u"APP_GLOBAL_DEVICE"), device.kindText().getTextPtr());
            if (!device.info().deviceName.isEmpty()) line += CPString(u": ") + device.info().deviceName;
        } else {
            line = CPString(translate(storage.getKind() == kStorageKindLocalDisk ? u"APP_GLOBAL_REMOVEABLEDISK"
                                                                                 : u"APP_GLOBAL_UNRECOGNIZEDDEVICE"));
        }
        line.replace(u'_', u' ');
        storageLine_->setText(qt(line));
        CPString space;
        space.format(u"%s [%s/%s]", storage.getRootPath().getTextPtr(), formatSize(storage.getFreeSpace()).getTextPtr(),
                     formatSize(storage.getTotalSpace()).getTextPtr());
        storageSpace_->setText(qt(space));
        // Whole megabytes, rounded down: 3000000 bytes free count as 2. The space is thus never
        // taken for more than it is.
        freeMegabytes_ = static_cast<std::uint32_t>(storage.getFreeSpace() / 1048576);
    }

    // The lists, the sums and the buttons as the choice now stands.
    void showChoice() {
        // The three setters below can each send itemChanged; the flag makes the handlers ignore
        // them until both lists are written.
        filling_ = true;
        const auto show = [](QListWidget* list, int row, const CPString& text, std::uint64_t size, bool ticked,
                             bool changeable) {
            QListWidgetItem* item = list->item(row);
            // A new entry goes to the end of its list. As the rows are visited from 0 upwards, the
            // entry lands on exactly the row asked for, and later calls find it there.
            if (!item) item = new QListWidgetItem(qt(text), list);
            item->setData(kSizeRole, QVariant::fromValue<qulonglong>(size));
            // An entry that cannot be changed is shown disabled, yet still gets its tick from
            // choice_ below.
            item->setFlags(changeable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable
                                      : Qt::ItemIsSelectable);
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        };
        for (std::size_t i = 0; i < choice_.available().size(); ++i) {
            const auto& item = choice_.available()[i];
            show(available_, int(i), item.component->description, item.component->size, item.ticked, item.changeable);
        }
        for (std::size_t i = 0; i < choice_.installed().size(); ++i) {
            const auto& item = choice_.installed()[i];
            show(installed_, int(i), item.entry->description, item.entry->size, item.ticked, item.changeable);
        }
        filling_ = false;
        updateSummary();
    }

    // The space the choice needs, whether Next may go on, and the install-all box.
    void updateSummary() {
        required_->setText(qt(formatSize(choice_.requiredBytes())));
        const char16_t* message = nullptr;
        // Replaces the button set that show() gave the page before OnSetActive(). buttons() must
        // also point message at a text, an empty one when there is nothing to say, because the
        // next line reads through the pointer without testing it.
        sheet_.setWizardButtons(choice_.buttons(freeMegabytes_, message));
        message_->setText(*message ? tr16(message) : QString());
        showTick(*installAll_, choice_.installAllState());
    }

    CPManagerWizard& sheet_;
    QWidget page_;
    QLabel *updateTitle_, *installedTitle_, *updateDetailsTitle_, *installedDetailsTitle_, *note_;
    QLabel *storageTitle_, *storageLine_, *storageSpace_, *requiredTitle_, *required_, *message_;
    QListWidget *available_, *installed_, *updateDetails_, *installedDetails_;
    QGridLayout* grid_ = nullptr;
    QCheckBox* installAll_ = nullptr;
    CPUpdateChoice choice_;
    std::uint32_t freeMegabytes_ = 0;
    bool filling_ = false;
};

}  // namespace

std::unique_ptr<CPWizardPage> createUpdateDialog(CPManagerWizard& sheet) {
    return std::make_unique<CPUpdateDialog>(sheet);
}

}  // namespace manager
