/*
 * Builds the widgets shared by pages that run a worker thread, and drives the derived page's
 * poll() from a timer. A pass goes from start() through repeated polls to finished(), or to stop()
 * when it is cut short. Both endings join the thread, and until then canClose() refuses.
 */
#include "manager/app/main/worker_page.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace manager {

namespace {
constexpr int kPollMs = 10;
}  // namespace

CPWorkerPage::CPWorkerPage(int id, CPManagerWizard& sheet)
    : CPManagerPage(id), sheet_(sheet), page_(std::make_unique<QWidget>()) {
    auto* layout = new QVBoxLayout(page_.get());
    group_ = new QGroupBox(page_.get());
    groupLayout_ = new QVBoxLayout(group_);
    layout->addWidget(group_, 1);
    layout->addWidget(status_ = new QLabel(page_.get()));
    // A long status wraps rather than widening the wizard.
    status_->setWordWrap(true);
    layout->addWidget(bar_ = new QProgressBar(page_.get()));
    timer_ = new QTimer(page_.get());
    timer_->setInterval(kPollMs);
    QObject::connect(timer_, &QTimer::timeout, [this] { poll(); });
}

// The pages stop their workers in their own destructors, while they can still be asked.
CPWorkerPage::~CPWorkerPage() { worker_.join(); }

QWidget* CPWorkerPage::widget() { return page_.get(); }

void CPWorkerPage::start(std::function<void()> work) {
    timer_->start();
    worker_.start(std::move(work));
    // 16 is Cancel alone, so Back, Next and Finish are not offered while the work runs.
    sheet_.setWizardButtons(16);
}

void CPWorkerPage::stop() {
    // The request must precede the join, which would otherwise wait for the whole work.
    cancelWorker();
    worker_.join();
    timer_->stop();
}

bool CPWorkerPage::finished() {
    if (running()) return false;
    worker_.join();
    timer_->stop();
    return true;
}

void CPWorkerPage::stopTimer() { timer_->stop(); }

}  // namespace manager
