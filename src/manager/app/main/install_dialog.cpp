// The install task's working pages: the search for the data sets that the
// chosen storage holds, and the install page, whose worker deletes the
// chosen data sets and copies the selected components while the page shows
// its progress. Each worker runs on its own thread, polled every 10 ms, and
// ends before its page goes.

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <thread>

#include "kernel/config/translation.h"
#include "manager/app/device_storage.h"
#include "manager/app/install_worker.h"
#include "manager/app/manager.h"
#include "manager/app/main/wizard_sheet.h"

namespace manager {
namespace {

using base::CPString;
using kernel::translate;

constexpr int kPollMs = 10;

QString qt(const CPString& text) { return QString::fromUtf16(text.getTextPtr()); }
QString tr16(const char16_t* key) { return QString::fromUtf16(translate(key)); }

// A page with a group, a status line and a progress bar, whose worker thread
// it polls.
class CPWorkerPage : public CPWizardPage {
public:
    CPWorkerPage(int id, CPManagerWizard& sheet) : CPWizardPage(id), sheet_(sheet) {
        auto* layout = new QVBoxLayout(&page_);
        group_ = new QGroupBox(&page_);
        groupLayout_ = new QVBoxLayout(group_);
        layout->addWidget(group_, 1);
        layout->addWidget(status_ = new QLabel(&page_));
        layout->addWidget(bar_ = new QProgressBar(&page_));
        timer_.setInterval(kPollMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    }
    // The pages stop their workers in their own destructors, while they can still be asked.
    ~CPWorkerPage() override {
        if (worker_.joinable()) worker_.join();
    }

    QWidget* widget() override { return &page_; }
    bool canClose() const override { return !worker_.joinable(); }
    void OnCancel() override { stop(); }

protected:
    // The caller has stopped any earlier worker and set the new one running.
    void start(std::function<void()> work) {
        timer_.start();
        worker_ = std::thread(std::move(work));
        sheet_.setWizardButtons(16);
    }
    void stop() {
        cancelWorker();
        if (worker_.joinable()) worker_.join();
        timer_.stop();
    }
    bool finished() {
        if (running()) return false;
        if (worker_.joinable()) worker_.join();
        timer_.stop();
        return true;
    }
    virtual bool running() const = 0;
    virtual void cancelWorker() = 0;
    virtual void poll() = 0;

    CPManagerWizard& sheet_;
    QWidget page_;
    QGroupBox* group_ = nullptr;
    QVBoxLayout* groupLayout_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QTimer timer_;
    std::thread worker_;
};

class CPSearchDialog : public CPWorkerPage {
public:
    explicit CPSearchDialog(CPManagerWizard& sheet) : CPWorkerPage(kPageSearch, sheet) {}
    ~CPSearchDialog() override { stop(); }

    bool OnSetActive() override {
        group_->setTitle(tr16(u"APP_EXPLORE_PROCESS"));
        if (!firstActivation()) return true;
        status_->setText(tr16(u"APP_SEARCHING_INSTALLED_COMPONENTS"));
        bar_->setRange(0, 0);
        stop();
        running_ = 1;
        start([this] {
            searchInstalledComponents(getManager(), running_);
            running_ = 0;
        });
        return true;
    }

private:
    bool running() const override { return running_ != 0; }
    void cancelWorker() override { running_ = 0; }
    void poll() override {
        if (!finished()) return;
        bar_->setRange(0, 1);
        bar_->setValue(1);
        sheet_.setWizardButtons(19);
        // The search has nothing to ask: the update page follows at once.
        sheet_.pressNext();
    }

    std::atomic<std::int32_t> running_{0};
};

class CPInstallDialog : public CPWorkerPage {
public:
    explicit CPInstallDialog(CPManagerWizard& sheet) : CPWorkerPage(kPageInstall, sheet) {
        groupLayout_->addWidget(components_ = new QListWidget(group_));
    }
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
            item->setFlags(Qt::ItemIsEnabled);
            item->setCheckState(Qt::Unchecked);
            rows_.push_back(static_cast<std::int32_t>(i));
        }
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
        stop();
        const std::uint32_t total = countInstallSteps(manager);
        if (total == 0) return;
        bar_->setRange(0, static_cast<int>(std::min<std::uint32_t>(total, 0xFFFF)));
        bar_->setValue(0);
        block_.manager = &manager;
        block_.running = 1;
        block_.progress = 0;
        block_.total = total;
        block_.lastFinished = -1;
        start([this] { installThread(block_); });
    }

    bool running() const override { return block_.running != 0; }
    void cancelWorker() override { block_.running = 0; }

    void poll() override {
        const bool done = finished();
        bar_->setValue(static_cast<int>(block_.progress.load()));
        for (std::size_t row = 0; row < rows_.size(); ++row)
            if (rows_[row] <= block_.lastFinished) components_->item(static_cast<int>(row))->setCheckState(Qt::Checked);
        if (!done) {
            status_->setText(qt(block_.status()));
            return;
        }
        sheet_.setWizardButtons(20);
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

std::unique_ptr<CPWizardPage> createSearchDialog(CPManagerWizard& sheet) {
    return std::make_unique<CPSearchDialog>(sheet);
}

std::unique_ptr<CPWizardPage> createInstallDialog(CPManagerWizard& sheet) {
    return std::make_unique<CPInstallDialog>(sheet);
}

}  // namespace manager
