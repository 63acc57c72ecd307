#include "device/services/tool_help.h"

#include <cstdlib>

#include "config/message_box.h"
#include "config/translation.h"
#include "platform/os/clock.h"
#include "platform/os/path.h"
#include "platform/os/process.h"

namespace device {

using base::CPArray;
using base::CPString;

namespace {

std::u16string_view fileNamePart(std::u16string_view path) {
    const auto cut = path.rfind(u'\\');
    return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

bool isRunning(std::uint32_t id) {
    for (const auto& process : platform::listProductProcesses())
        if (process.id == id) return true;
    return false;
}

struct SPProgramLists {
    CPArray<CPString> alwaysClose;
    CPArray<CPString> canClose;
    bool read = false;
    void (*exitProgram)(int) = nullptr;
};

SPProgramLists& lists() {
    static SPProgramLists l;
    return l;
}

void splitList(const char16_t* text, CPArray<CPString>& list) {
    list.removeAll();
    CPString(text).split(u',', list);
}

}  // namespace

CPToolHelp& CPToolHelp::getInstance() {
    static CPToolHelp toolHelp;
    return toolHelp;
}

bool CPToolHelp::takeSnapshot() {
    if (hasSnapshot_) return true;
    snapshot_.clear();
    for (const auto& process : platform::listProductProcesses()) snapshot_.push_back({process.id, process.name});
    hasSnapshot_ = true;
    return true;
}

bool CPToolHelp::findProcess(const char16_t* name, std::uint32_t& processId) {
    hasSnapshot_ = false;
    if (!name || !takeSnapshot()) return false;
    for (const auto& entry : snapshot_) {
        if (platform::equalsNoCase(fileNamePart(entry.name), name)) {
            processId = entry.id;
            return true;
        }
    }
    return false;
}

bool CPToolHelp::closeProgram(const char16_t* name) {
    std::uint32_t id = 0;
    if (!findProcess(name, id)) return false;
    // The product's programs keep their windows to themselves: a program that does not end by itself within the
    // wait is ended.
    const std::uint64_t start = platform::clock().monotonicMs();
    while (isRunning(id)) {
        if (platform::clock().monotonicMs() - start >= kCloseWaitMs) return platform::terminateProductProcess(id) == 0;
        platform::sleepMs(10);
    }
    return true;
}

// --- The lists ------------------------------------------------------------------------------------------------------

bool readProgramLists(const char16_t* alwaysCloseList, const char16_t* canCloseList) {
    auto& l = lists();
    if (l.read || !alwaysCloseList || !canCloseList) return false;
    splitList(alwaysCloseList, l.alwaysClose);
    splitList(canCloseList, l.canClose);
    l.read = true;
    return true;
}

const CPArray<CPString>& getAlwaysCloseList() { return lists().alwaysClose; }
const CPArray<CPString>& getCanCloseList() { return lists().canClose; }

void resetProgramLists() {
    auto& l = lists();
    l.alwaysClose.removeAll();
    l.canClose.removeAll();
    l.read = false;
}

void setLowMemoryExit(void (*exitProgram)(int code)) { lists().exitProgram = exitProgram; }

bool closeListedPrograms() {
    bool closed = false;
    auto& always = lists().alwaysClose;
    for (std::uint32_t i = 0; i < always.getSize(); ++i)
        if (CPToolHelp::getInstance().closeProgram(always[i].getTextPtr())) closed = true;
    return closed;
}

int closeNextLowMemoryProgram(int startIndex) {
    auto& canClose = lists().canClose;
    for (std::uint32_t i = startIndex < 0 ? 0 : std::uint32_t(startIndex); i < canClose.getSize(); ++i) {
        if (CPToolHelp::getInstance().closeProgram(canClose[i].getTextPtr())) {
            platform::sleepMs(1);
            return static_cast<int>(i + 1);
        }
    }
    kernel::showMessageBox(kernel::translate(kLowMemoryMessage), kLowMemoryCaption,
                           kernel::kMessageBoxOk | kernel::kMessageBoxIconError);
    platform::sleepMs(kLowMemoryExitDelayMs);
    if (lists().exitProgram)
        lists().exitProgram(1);
    else
        std::exit(1);
    return 0;
}

}  // namespace device
