// The install page: its worker deletes the chosen data sets and copies the
// selected components while the page shows its progress.

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

#include "config/translation.h"
#include "manager/app/device_storage.h"
#include "manager/app/install_worker.h"
#include "manager/app/main/worker_page.h"
#include "manager/app/manager.h"

namespace manager {
namespace {

using base::CPString;
using kernel::translate;

// Runs the installation on a worker and mirrors its progress in a bar, a status line and a list of
// components. Activation copies the chosen storage into block_, lists the selected components and
// starts the run. The worker and the page share block_: the worker is handed it by reference, and
// poll reads its counters to move the bar, tick finished components and, at the end, choose the
// closing message. Next starts another run and stays on the page.
class CPInstallDialog : public CPWorkerPage {
public:
    explicit CPInstallDialog(CPManagerWizard& sheet) : CPWorkerPage(kPageInstall, sheet) {
        groupLayout_->addWidget(components_ = new QListWidget(group_));
    }
    // Stopped here and not left to the base class: by then block_, which the worker uses, and this
    // class's running and cancelWorker would be gone.
    ~CPInstallDialog() override { stop(); }

    bool OnSetActive() override {
        group_->setTitle(tr16(u"APP_INSTALLDIALOG_GROUP"));
        CPManager& manager = getManager();
        if (!manager.chosenStorage) {
            showMessage(translate(u"APP_INSTALLDIALOG_ERROR"));
            return false;
        }
        block_.storage = manager.chosenStorage;
        components_->clear();
        rows_.clear();
        const auto& all = manager.updateDescription.components();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (!all[i]->selected) continue;
            auto* item = new QListWidgetItem(qt(all[i]->description), components_);
            // Without the user-checkable flag the boxes cannot be ticked by hand; only poll ticks
            // them.
            item->setFlags(Qt::ItemIsEnabled);
            item->setCheckState(Qt::Unchecked);
            // Links a list row to its index among all components: if only components 1 and 4 are
            // selected, rows_ is {1, 4}.
            rows_.push_back(static_cast<std::int32_t>(i));
        }
        // With no component selected, as when data sets are only deleted, the empty list is
        // hidden.
        components_->setVisible(!rows_.empty());
        status_->setText(tr16(u"APP_INSTALLDIALOG_STATUS"));
        sheet_.setWizardButtons(17);
        startInstall();
        return true;
    }

    int OnWizardNext() override {
        startInstall();
        return kStay;
    }

private:
    void startInstall() {
        CPManager& manager = getManager();
        if (!block_.storage || !block_.storage->refreshSpace()) {
            showMessage(translate(u"APP_INSTALLDIALOG_ERROR"));
            return;
        }
        // An earlier worker has to end before the fields of block_, which it shares, are set anew.
        stop();
        const std::uint32_t total = countInstallSteps(manager);
        if (total == 0) return;
        bar_->setRange(0, static_cast<int>(std::min<std::uint32_t>(total, 0xFFFF)));
        bar_->setValue(0);
        block_.manager = &manager;
        // The block is filled before start, so the new worker cannot see values from the run
        // before.
        block_.running = 1;
        block_.progress = 0;
        block_.total = total;
        // Component indexes begin at 0, so -1 leaves every row unticked until one is finished.
        block_.lastFinished = -1;
        start([this] { installThread(block_); });
    }

    bool running() const override { return block_.running != 0; }
    // Only lowers the flag; unlike the import page there is no event to set, as this page never
    // holds its worker waiting.
    void cancelWorker() override { block_.running = 0; }

    void poll() override {
        // Asked before the counters are read: if the worker has ended, the values below are final.
        // Asked afterwards, it could end in between and leave its last component unticked.
        const bool done = finished();
        bar_->setValue(static_cast<int>(block_.progress.load()));
        // Components up to lastFinished count as done: with rows_ {1, 4} and lastFinished 3, the
        // first row is ticked and the second is not.
        for (std::size_t row = 0; row < rows_.size(); ++row)
            if (rows_[row] <= block_.lastFinished) components_->item(static_cast<int>(row))->setCheckState(Qt::Checked);
        if (!done) {
            status_->setText(qt(block_.status()));
            return;
        }
        sheet_.setWizardButtons(20);
        // Success is judged by the count alone: a run that ends at 11 of 12 steps, cancelled or
        // failed, gets the failure text.
        if (block_.progress == block_.total)
            status_->setText(tr16(u"APP_INSTALLDIALOG_INSTALL_SUCCESS"));
        else
            status_->setText(tr16(getManager().deletionOnly ? u"APP_INSTALLDIALOG_UNINSTALL_FAIL"
                                                            : u"APP_INSTALLDIALOG_INSTALL_FAIL"));
    }

    QListWidget* components_ = nullptr;
    std::vector<std::int32_t> rows_;
    SPInstallBlock block_;
};

}  // namespace

std::unique_ptr<CPWizardPage> createInstallDialog(CPManagerWizard& sheet) {
    return std::make_unique<CPInstallDialog>(sheet);
}

}  // namespace manager
