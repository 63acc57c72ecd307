// The kernel's map windows and their commands: default commands filed per
// window, suspended and resumed as windows take turns, and a temporary
// command that takes the active window over and hands it back.

#include "kernel/kernel.h"
#include "mapview/commands/command.h"
#include "mapview/window/gp_wnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using mapview::CPGPRect;

/// A command that writes what happens to it into a shared log, "name:event".
class LoggingCommand : public mapview::CPCommand {
public:
    // The last two arguments are what activate() and deactivate() will answer, where 0 is success;
    // a test passes E_FAIL to play a command that refuses. The log is kept by reference and
    // written even by the destructor, so it must outlive the command.
    LoggingCommand(std::string name, std::vector<std::string>& log, std::intptr_t activation = 0,
                   std::intptr_t deactivation = 0)
        : name_(std::move(name)), log_(log), activation_(activation), deactivation_(deactivation) {}
    ~LoggingCommand() override { log_.push_back(name_ + ":deleted"); }
    std::intptr_t suspend() override { return note("suspend", 0); }
    std::intptr_t resume() override { return note("resume", 0); }
    /// Becomes the window's receiver of messages, as the map commands do.
    std::intptr_t activate(mapview::CPGPWnd* window) override {
        // The window is told first and the event noted last, so the log entry marks a finished
        // takeover even when the answer is a failure.
        if (window) base::ignoreResult(window->setCommand(this), "setup: the checks that follow see what it did");
        base::ignoreResult(setWindow(window), "setup: the checks that follow see what it did");
        return note("activate", activation_);
    }
    std::intptr_t deactivate() override {
        // A command set to refuse stays the window's receiver; one that agrees gives the window up
        // before it answers.
        if (m_pWindow && deactivation_ == 0)
            base::ignoreResult(m_pWindow->releaseCommand(this), "setup: the checks that follow see what it did");
        return note("deactivate", deactivation_);
    }
    std::intptr_t switchMode() override { return 0; }

private:
    std::intptr_t note(const char* event, std::intptr_t answer) {
        log_.push_back(name_ + ":" + event);
        return answer;
    }
    std::string name_;
    std::vector<std::string>& log_;
    std::intptr_t activation_, deactivation_;
};

class WindowCommands : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& w : windows) ASSERT_EQ(w.create(nullptr, CPGPRect(0, 0, 64, 48), false), base::S_OK);
        kernel = kernel::CPKernel::getInstance();
    }
    void TearDown() override {
        // Commands go first, while the windows they point to and the log they write to still
        // exist. With none left, clearing the active window has nothing to suspend, and the kernel
        // can then be deleted.
        base::ignoreResult(kernel->releaseAllCommands(), "setup: the checks that follow see what it did");
        kernel->setActiveWindow(0);
        // The kernel made here is of this program's flavour; a later test that starts one of its own makes it anew.
        kernel::CPKernel::deleteInstance();
    }
    // Returns a bare pointer meant to be passed straight to the kernel, which deletes the command
    // in the end, even when it refuses to take it.
    LoggingCommand* command(const std::string& name, std::intptr_t activation = 0, std::intptr_t deactivation = 0) {
        return new LoggingCommand(name, log, activation, deactivation);
    }
    platform::WindowHandle handle(int i) const { return windows[i].getHwnd(); }
    // Hands over the events so far and empties the log, so each check sees just what happened
    // since the previous one.
    std::vector<std::string> taken() { return std::exchange(log, {}); }

    mapview::CPGPWnd windows[2];
    kernel::CPKernel* kernel = nullptr;
    std::vector<std::string> log;
};

TEST_F(WindowCommands, EachWindowKeepsItsDefaultCommandWhileTheOtherIsActive) {
    EXPECT_EQ(kernel->setCommand(command("a")), base::E_FAIL) << "no map window is active";
    // The refused command is already deleted, so a caller must not touch it after a failed
    // setCommand().
    EXPECT_EQ(taken(), (std::vector<std::string>{"a:deleted"}));
    kernel->setActiveWindow(handle(0));
    EXPECT_EQ(kernel->getActiveMapWindow(), &windows[0]);
    ASSERT_EQ(kernel->setCommand(command("a")), base::S_OK);
    kernel->setActiveWindow(handle(1));
    ASSERT_EQ(kernel->setCommand(command("b")), base::S_OK);
    kernel->setActiveWindow(handle(0));
    // Changing windows suspends and resumes but does not activate again: a is activated once,
    // suspended when window 1 is chosen, and resumed on the return, after b has been suspended.
    EXPECT_EQ(taken(), (std::vector<std::string>{"a:activate", "a:suspend", "b:activate", "b:suspend", "a:resume"}));
    // A second command on the same window takes the first one's place, which goes.
    ASSERT_EQ(kernel->setCommand(command("c")), base::S_OK);
    // The old command is deactivated and deleted before the new one is activated, so the two do
    // not hold the window together.
    EXPECT_EQ(taken(), (std::vector<std::string>{"a:deactivate", "a:deleted", "c:activate"}));
    kernel->setActiveWindow(handle(1));
    EXPECT_EQ(taken(), (std::vector<std::string>{"c:suspend", "b:resume"}));
}

TEST_F(WindowCommands, ATemporaryCommandTakesTheWindowOverAndHandsItBack) {
    kernel->setActiveWindow(handle(0));
    base::ignoreResult(kernel->setCommand(command("a")), "setup: the checks that follow see what it did");
    ASSERT_EQ(kernel->startTemporaryCommand(command("t")), base::S_OK);
    // Choosing the window that is active already changes nothing.
    kernel->setActiveWindow(handle(0));
    EXPECT_NE(kernel->getTemporaryCommand(), nullptr);
    ASSERT_EQ(kernel->stopTemporaryCommand(), base::S_OK);
    EXPECT_EQ(kernel->getTemporaryCommand(), nullptr);
    // The default command resumes after the temporary one has been deleted, not merely
    // deactivated. No extra pair of suspend and resume appears for choosing the active window
    // again.
    EXPECT_EQ(taken(), (std::vector<std::string>{"a:activate", "a:suspend", "t:activate", "t:deactivate", "t:deleted",
                                                 "a:resume"}));
    // One whose activation fails stops at once.
    EXPECT_EQ(kernel->startTemporaryCommand(command("f", base::E_FAIL)), base::E_FAIL);
    EXPECT_EQ(kernel->getTemporaryCommand(), nullptr);
    // A failed start is undone in full: f is deactivated and deleted although it did not activate,
    // and a gets its window back.
    EXPECT_EQ(taken(), (std::vector<std::string>{"a:suspend", "f:activate", "f:deactivate", "f:deleted", "a:resume"}));
    EXPECT_EQ(kernel->startTemporaryCommand(nullptr), base::E_POINTER);
}

TEST_F(WindowCommands, AClosedWindowReleasesItsCommandOnlyWhenItIsTheActiveOne) {
    kernel->setActiveWindow(handle(0));
    base::ignoreResult(kernel->setCommand(command("a")), "setup: the checks that follow see what it did");
    kernel->setActiveWindow(handle(1));
    base::ignoreResult(kernel->setCommand(command("b", 0, base::E_FAIL)),
                       "setup: the checks that follow see what it did");
    // Drops the events of the setup, so that the next check can ask for an empty log.
    taken();
    EXPECT_EQ(kernel->onWindowClosed(handle(0)), base::S_OK);
    EXPECT_TRUE(taken().empty()) << "an inactive window keeps its command";
    kernel->setActiveWindow(handle(0));
    EXPECT_EQ(kernel->onWindowClosed(handle(0)), base::S_OK);
    EXPECT_EQ(kernel->getCommand(), nullptr);
    // Window 0 has to become active before the close counts, hence the suspend and resume ahead of
    // the release of a.
    EXPECT_EQ(taken(), (std::vector<std::string>{"b:suspend", "a:resume", "a:deactivate", "a:deleted"}));
    // A command that refuses to deactivate is not deleted there; shut-down releases it.
    kernel->setActiveWindow(handle(1));
    EXPECT_EQ(kernel->onWindowClosed(handle(1)), base::E_FAIL);
    // Choosing window 1 resumes b, and closing the window asks it to deactivate. It answers
    // E_FAIL, which onWindowClosed() passes on while the command stays filed.
    EXPECT_EQ(taken(), (std::vector<std::string>{"b:resume", "b:deactivate"}));
    base::ignoreResult(kernel->releaseAllCommands(), "setup: the checks that follow see what it did");
    // The refused deactivation is not asked for a second time; the command is deleted straight
    // away.
    EXPECT_EQ(taken(), (std::vector<std::string>{"b:deleted"}));
}

TEST_F(WindowCommands, ShutDownDeactivatesAndDeletesEveryCommand) {
    kernel->setActiveWindow(handle(0));
    base::ignoreResult(kernel->setCommand(command("a")), "setup: the checks that follow see what it did");
    base::ignoreResult(kernel->startTemporaryCommand(command("t")), "setup: the checks that follow see what it did");
    kernel->setActiveWindow(handle(1));
    base::ignoreResult(kernel->setCommand(command("b")), "setup: the checks that follow see what it did");
    // Events up to here are discarded, as are those of starting u below. The final list does not
    // mention t, so t must have ended by then.
    taken();
    kernel->setActiveWindow(handle(0));
    base::ignoreResult(kernel->startTemporaryCommand(command("u")), "setup: the checks that follow see what it did");
    taken();
    EXPECT_EQ(kernel->releaseAllCommands(), base::S_OK);
    std::vector<std::string> events = taken();
    // Sorted because commands of different windows may be released in either order; the check is
    // about which events occur, not their sequence.
    std::sort(events.begin(), events.end());
    // There is no a:resume: when u goes at shut-down, the default command beneath it is released
    // without being woken first.
    EXPECT_EQ(events, (std::vector<std::string>{"a:deactivate", "a:deleted", "b:deactivate", "b:deleted",
                                                "u:deactivate", "u:deleted"}));
    EXPECT_EQ(kernel->getCommand(), nullptr);
}

}  // namespace
