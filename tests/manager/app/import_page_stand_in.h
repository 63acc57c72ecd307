#pragma once

#include <string>
#include <thread>
#include <vector>

#include "manager/app/import_progress.h"
#include "platform/os/event.h"

namespace testsupport {

// The page's side of the rendezvous: shows every report, answers a failure
// with Ignore (a step that may be skipped) or OK (one that ends the run),
// and cancels the run when it shows the status `stopAt`.
class PageStandIn {
public:
    explicit PageStandIn(manager::SPImportProgress& block) : block_(block) {
        event_.create(false, false);
        block_.event = &event_;
        block_.running = 1;
        thread_ = std::thread([this] {
            while (block_.running) {
                if (!block_.waiting) {
                    std::this_thread::yield();
                    continue;
                }
                block_.waiting = 0;
                if (!stopAt.empty() && block_.getStatus() == stopAt.c_str()) {
                    block_.running = 0;  // the user cancels here
                    event_.set();
                    break;
                }
                if (!block_.ok) {
                    failures.push_back(block_.getErrorText().isEmpty() ? block_.getStatus() : block_.getErrorText());
                    if (block_.getErrorText().isEmpty())
                        block_.ok = 1;  // Ignore
                    else
                        block_.running = 0;  // OK
                }
                event_.set();
            }
        });
    }
    ~PageStandIn() {
        block_.running = 0;
        event_.set();
        thread_.join();
    }
    std::vector<base::CPString> failures;
    std::u16string stopAt;

private:
    manager::SPImportProgress& block_;
    platform::Event event_;
    std::thread thread_;
};

}  // namespace testsupport
