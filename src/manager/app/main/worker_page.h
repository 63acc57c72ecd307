#pragma once

// A wizard page with a group, a status line and a progress bar, whose worker
// thread it polls every 10 ms. The worker ends before the page goes: a page
// whose worker runs cannot be closed, and its destructor waits for it.

#include <functional>
#include <memory>

#include "manager/app/main/wizard_sheet.h"
#include "manager/app/page_worker.h"

class QGroupBox;
class QLabel;
class QProgressBar;
class QTimer;
class QVBoxLayout;

namespace manager {

class CPWorkerPage : public CPManagerPage {
public:
    CPWorkerPage(int id, CPManagerWizard& sheet);
    ~CPWorkerPage() override;

    QWidget* widget() override;
    bool canClose() const override { return !worker_.joinable(); }
    void OnCancel() override { stop(); }

protected:
    /// Starts the timer and the worker; the caller has stopped any earlier
    /// worker and set the new one running.
    void start(std::function<void()> work);
    /// Tells the worker to stop, waits for it and stops the timer.
    void stop();
    /// True, with the worker joined and the timer stopped, once it has ended.
    bool finished();
    void stopTimer();

    virtual bool running() const = 0;
    virtual void cancelWorker() = 0;
    virtual void poll() = 0;

    CPManagerWizard& sheet_;
    std::unique_ptr<QWidget> page_;
    QGroupBox* group_ = nullptr;
    QVBoxLayout* groupLayout_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QTimer* timer_ = nullptr;
    CPPageWorker worker_;
};

}  // namespace manager
