// The page that runs the long steps of both tasks on a worker: reading the
// import's source, generating and installing its data, or measuring which
// data sets the chosen storage holds. The generating worker waits at each
// report until the page has shown it, and the page puts its failures to the
// user.

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "config/translation.h"
#include "manager/app/import_config.h"
#include "manager/app/import_progress.h"
#include "manager/app/import_worker.h"
#include "manager/app/main/wendar_manager_app.h"
#include "manager/app/main/worker_page.h"
#include "manager/app/manager.h"
#include "platform/os/event.h"

namespace manager {
namespace {

using base::CPString;
using kernel::translate;

class CPImportPOIProcessDialog : public CPWorkerPage {
public:
    explicit CPImportPOIProcessDialog(CPManagerWizard& sheet) : CPWorkerPage(kPageImportProcess, sheet) {
        event_.create(false, false);
    }
    ~CPImportPOIProcessDialog() override { stop(); }

    void setMode(std::int32_t mode) { mode_ = mode; }

    bool OnSetActive() override {
        group_->setTitle(tr16(u"APP_IMPORTPOIPROCESSDIALOG_GROUP"));
        status_->setText(QStringLiteral("..."));
        if (!firstActivation()) {
            // Coming back from the page after: start afresh, and let the sheet go on to the one before.
            invalidate();
            bar_->setRange(0, 0);
            bar_->setValue(0);
            return false;
        }
        if (mode_ == kProcessNone) return true;
        stop();
        block_.running = 1;
        block_.ok = 1;
        block_.waiting = 0;
        block_.progress = 0;
        block_.total = 0;
        block_.setStatus(CPString());
        block_.setErrorText(CPString());
        block_.event = &event_;
        // A report is shown as soon as it waits: a point a tick would make a long import wait for the timer. The
        // event loop owns the queued call and frees it once made; the static analysis cannot follow it into the
        // library and would take it for a leak.
        block_.wake = [this] {
#ifndef __clang_analyzer__
            QMetaObject::invokeMethod(
                timer_,
                [this] {
                    if (timer_->isActive()) poll();
                },
                Qt::QueuedConnection);
#endif
        };
        getImportPOIConfig().workerRunning = 1;
        bar_->setRange(0, 100);
        bar_->setValue(0);
        if (mode_ == kProcessSearch) group_->setTitle(tr16(u"APP_EXPLORE_PROCESS"));
        start(work());
        return true;
    }

    int OnWizardNext() override {
        if (sheet_.isLastPage(*this)) {
            sheet_.finish();
            return kStay;
        }
        return 0;
    }

    // A worker that does not stop within the wait is left to end at its next check; the sheet closes
    // meanwhile, and the page joins the worker before it goes or starts another.
    void OnCancel() override {
        if (block_.running) {
            stopTimer();
            cancelImportWorker(block_, worker_, mode_ == kProcessSearch ? kSearchCancelWaitMs : kImportCancelWaitMs);
        }
        CPManagerPage::OnCancel();
    }
    bool canClose() const override { return block_.running == 0; }

private:
    std::function<void()> work() {
        switch (mode_) {
        case kProcessLoad:
            return [this] { importLoadThread(block_, theApp()->importSource); };
        case kProcessGenerate:
            return [this] { importProcessThread(&block_); };
        default:
            return [this] { searchInstalledComponentsThread(block_); };
        }
    }

    bool running() const override { return block_.running != 0; }
    void cancelWorker() override {
        block_.running = 0;
        event_.set();
    }

    void poll() override {
        if (!finished()) {
            mode_ == kProcessGenerate ? showReport() : showPercent();
            return;
        }
        bar_->setValue(bar_->maximum());
        if (block_.ok) return decide();
        status_->setText(qt(block_.getStatus()));
        const CPString error = block_.getErrorText();
        showMessage(error.isEmpty() ? block_.getStatus() : error);
        sheet_.finish();
    }

    // Reading and searching: the share done, in per cent.
    void showPercent() {
        const std::uint32_t total = block_.total;
        const int percent = total ? static_cast<int>(double(block_.progress) * 100.0 / total) : 0;
        bar_->setRange(0, 100);
        bar_->setValue(percent);
        CPString line;
        line.format(u"%s %d%%", block_.getStatus().getTextPtr(), percent);
        if (status_->text() != qt(line)) status_->setText(qt(line));
    }

    // Generating: each report is shown, and a failure answered, before the worker goes on.
    void showReport() {
        bar_->setRange(0, static_cast<int>(std::min<std::uint32_t>(block_.total, 0xFFFF)));
        bar_->setValue(static_cast<int>(std::min<std::uint32_t>(block_.progress, 0xFFFF)));
        if (!block_.waiting) return;
        block_.waiting = 0;
        if (!block_.ok) answerFailure();
        if (status_->text() != qt(block_.getStatus())) status_->setText(qt(block_.getStatus()));
        event_.set();
    }

    void answerFailure() {
        const CPString error = block_.getErrorText();
        CPString text;
        text.format(u"%s: %s", translate(u"APP_GLOBAL_AN_ERROR_OCCURED"),
                    (error.isEmpty() ? block_.getStatus() : error).getTextPtr());
        if (!error.isEmpty()) {
            showMessage(text);
            block_.running = 0;
            return;
        }
        switch (askAbortRetryIgnore(text)) {
        case Answer::Abort:
            block_.running = 0;
            break;
        case Answer::Retry:
            block_.running = 1;
            break;
        case Answer::Ignore:
            block_.ok = 1;
            break;
        }
    }

    // The run ended without a failure put to the user: on to the next page, or back with the reason.
    void decide() {
        const char16_t* failure = nullptr;
        if (mode_ == kProcessLoad && getImportPOIConfig().pois.empty()) {
            failure = u"APP_IMPORTPOI_LOAD_FAILED";
            theApp()->importSource.address.empty();
        } else if (mode_ == kProcessGenerate && getImportPOIConfig().generatedDataFile.isEmpty()) {
            failure = u"APP_IMPORTPOI_FAILED";
        }
        sheet_.setWizardButtons(19);
        if (!failure) return sheet_.pressNext();
        sheet_.pressBack();
        invalidate();
        CPString message(translate(failure));
        if (const CPString why = block_.getErrorText(); !why.isEmpty()) message += CPString(u"\n") + why;
        showMessage(message.getTextPtr());
    }

    std::int32_t mode_ = kProcessNone;
    platform::Event event_;
    SPImportProgress block_;
};

}  // namespace

std::unique_ptr<CPManagerPage> createImportPOIProcessDialog(CPManagerWizard& sheet) {
    return std::make_unique<CPImportPOIProcessDialog>(sheet);
}

void setProcessMode(CPManagerPage& process, std::int32_t mode) {
    static_cast<CPImportPOIProcessDialog&>(process).setMode(mode);
}

}  // namespace manager
