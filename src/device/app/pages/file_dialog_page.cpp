/*
 * Lets the user pick or name a file in a folder and hands the full path back to the opener.
 * Activation takes the mode from the page stack's entry, fills the list and then blocks in a modal
 * loop. Taps, double taps and toolbar commands act on the highlighted row or the typed name, and a
 * successful choice ends in one place that joins folder and file name. Closing wipes most of the
 * request but leaves the result to be read. The folder is kept with a trailing backslash, which
 * joining names and creating folders rely on.
 */
#include "device/app/pages/file_dialog_page.h"

#include <chrono>
#include <ctime>

#include "config/translation.h"
#include "device/app/qv_app.h"
#include "device/ui/list_items.h"
#include "device/ui/page_view.h"
#include "platform/os/error.h"
#include "platform/os/file.h"
#include "platform/window/screen_host.h"

namespace device {

namespace {

constexpr std::int32_t kCmdCancel = 2004;
constexpr std::int32_t kCmdSave = 2008;
constexpr std::int32_t kCmdExport = 2019;
constexpr std::int32_t kCmdOpen = 2016;
constexpr std::int32_t kCmdImport = 2020;
constexpr std::int32_t kKeyboardText = 1;
constexpr std::uint32_t kQuestion = 0x34;

// Returns the button pressed, which matters only to the callers that pass kQuestion and compare it
// with IDYES.
int ask(const char16_t* key, std::uint32_t type = 0) {
    CQVApp* app = CQVApp::getApp();
    return platform::messageBox(app ? app->getMainWindow() : nullptr, kernel::translate(key), kProductName, type);
}

const char16_t* titleKey(std::int32_t mode) {
    switch (mode) {
    case CPFileDialogPg::kOpenGPSTrace:
        return u"APP_FILEDIALOG_OPEN_GPS_TRACE";
    case CPFileDialogPg::kSaveRoute:
        return u"APP_FILEDIALOG_SAVE_ROUTE";
    case CPFileDialogPg::kExportCategory:
        return u"APP_FILEDIALOG_EXPORT_CATEGORY";
    case CPFileDialogPg::kImportCategory:
        return u"APP_FILEDIALOG_IMPORT_CATEGORY";
    default:
        return u"APP_FILEDIALOG_OPEN_ROUTE";
    }
}

base::CPString withBackslash(base::CPString path) {
    // An empty path becomes the root "\", and "\a" becomes "\a\", so a file name can be appended
    // directly.
    if (path.isEmpty() || path[path.getLength() - 1] != u'\\') path += u"\\";
    return path;
}

/// The name without its extension.
base::CPString baseNameOf(const base::CPString& fileName) {
    // Only the last dot counts: "a.b.ups" gives "a.b".
    const int dot = fileName.reverseFind(u'.');
    return dot < 0 ? fileName : fileName.left(dot);
}

/// "day-month-year, size" of a file's last write.
base::CPString detailOf(const platform::FileInfo& info) {
    const std::time_t when = std::chrono::system_clock::to_time_t(info.lastWrite);
    std::tm date{};
    // The date is in UTC. tm_mon counts from 0 and tm_year from 1900, so 4 March 2024 comes out as
    // "4-3-2024".
    gmtime_r(&when, &date);
    base::CPString detail;
    detail.format(u"%d-%d-%d, %s", date.tm_mday, date.tm_mon + 1, date.tm_year + 1900,
                  CPFileDialogPg::sizeText(static_cast<std::uint32_t>(info.size)).getTextPtr());
    return detail;
}

}  // namespace

CPFileDialogPg::CPFileDialogPg() { setSkinPageName(u"FileDialog"); }

CPFileDialogPg::~CPFileDialogPg() { removeOwnControls(); }

base::CPString CPFileDialogPg::sizeText(std::uint32_t size) {
    static constexpr const char16_t* kUnits[] = {u"B", u"kB", u"MB", u"GB"};
    int unit = 0;
    // The division drops the remainder: 1023 stays "1023 B" and 1536 becomes "1 kB". The bound on
    // unit keeps the index inside kUnits.
    while (size > 1023 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    base::CPString text;
    text.format(u"%d %s", static_cast<int>(size), kUnits[unit]);
    return text;
}

bool CPFileDialogPg::isStorageFolder(const base::CPString& folder) {
    if (folder.isEmpty() || folder[0] != u'\\' || folder.find(u':') >= 0) return false;
    // The added backslash closes the last component, so "\a\.." is caught like "\a\..\b", while a
    // name such as "a..b" passes.
    const std::u16string path = std::u16string(folder.getTextPtr()) + u"\\";
    return path.find(u"\\..\\") == std::u16string::npos && path.find(u"\\.\\") == std::u16string::npos;
}

void CPFileDialogPg::setFolder(const base::CPString& path) {
    base::CPString folder = path;
    folder.replace(u'/', u'\\');
    // Nothing outside the device's storage is offered: such a request opens the storage's root.
    folder_ = startFolder_ = isStorageFolder(folder) ? withBackslash(folder) : base::CPString(u"\\");
}

void CPFileDialogPg::setFileName(const base::CPString& pattern) {
    const int dot = pattern.reverseFind(u'.');
    // A pattern without a dot leaves the extension as the caller set it.
    if (dot >= 0) extension = pattern.mid(dot + 1);
    const int slash = pattern.reverseFind(u'\\');
    const base::CPString base = baseNameOf(pattern.mid(slash + 1));
    int wildcard = base.find(u'*');
    const int question = base.find(u'?');
    // The earlier wildcard ends the prefix: in "ab?c*" the '?' at 2 comes before the '*' at 4,
    // which gives "ab". For "*.ups" the prefix is empty and fits every name.
    if (wildcard < 0 || (question >= 0 && question < wildcard)) wildcard = question;
    namePrefix_ = wildcard < 0 ? base : base.left(wildcard);
}

void CPFileDialogPg::createControls() {
    files_.setName(u"lbFiles");
    delete_.setName(u"btnDelete");
    up_.setName(u"btnUp");
    down_.setName(u"btnDown");
    name_.setName(u"edFileName");
    name_.setKeyboardMode(kKeyboardText, kernel::translate(u"APP_TELL_FILENAME"));
    title_.setName(u"stPageTitle");
    for (CPControl* control :
         {static_cast<CPControl*>(&files_), static_cast<CPControl*>(&delete_), static_cast<CPControl*>(&up_),
          static_cast<CPControl*>(&down_), static_cast<CPControl*>(&name_), static_cast<CPControl*>(&title_)})
        addControl(control);
    eventHandlers().connect(&files_, kEventDoubleTap, [this](const SPControlEvent&) { openRow(); });
    eventHandlers().connect(&files_, kEventStylusUp, [this](const SPControlEvent&) { tapRow(); });
    eventHandlers().connect(&delete_, kEventStylusUp, [this](const SPControlEvent&) { deleteRow(); });
    eventHandlers().connect(&up_, kEventStylusUp, [this](const SPControlEvent&) {
        if (files_.getTop() >= 1) {
            files_.setTop(files_.getTop() - 1);
            files_.invalidate();
        }
    });
    eventHandlers().connect(&down_, kEventStylusUp, [this](const SPControlEvent&) { files_.scrollLineDown(); });
    eventHandlers().connect(&name_, kEventStylusUp, [this](const SPControlEvent&) {
        // activate() makes the field writable only for saving a route, so the other modes never
        // open the keyboard from here.
        if (!name_.isReadOnly()) onEditActivated(&name_);
    });
}

int CPFileDialogPg::activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) {
    // The opener's mode arrives as the state of the stack entry; if the current entry belongs to
    // another page, the previous mode stays.
    if (const CPPageStackEntry* entry = CQVView::s_pView ? CQVView::s_pView->getCurrentEntry() : nullptr)
        if (entry->page == this) mode_ = entry->state;
    if (folder_.isEmpty()) folder_ = startFolder_ = u"\\";
    if (forward) fillList();
    const int result = CPQVPage::activate(pageState, commandTarget, forward, quiet);
    name_.setReadOnly(mode_ != kSaveRoute);
    // kOpenRoute is left out because listFolder() may already have put the first match into the
    // field.
    if (mode_ == kSaveRoute || mode_ == kOpenGPSTrace || mode_ == kImportCategory) name_.setText(u"");
    title_.setText(titleKey(mode_));
    fileName_.empty();
    // Only confirm() fills the path again, so after a cancel the opener finds it empty.
    resultPath_.empty();
    if (mode_ == kExportCategory) proposeExportName();
    // running_ stops a repeated activation from nesting a second loop; close() sets closed_ to end
    // the one running.
    if (forward && !running_) {
        running_ = true;
        closed_ = false;
        runModalLoop(closed_);
        running_ = false;
        files_.setSelected(-1);
    }
    return result;
}

void CPFileDialogPg::fillList() {
    // While deleteRow() has a question open it still holds a pointer to its row, so the list must
    // not be emptied under it.
    if (asking_) return;
    files_.removeAllItems();
    if (makeFolder()) listFolder();
    files_.invalidate();
}

bool CPFileDialogPg::makeFolder() {
    if (folder_.isEmpty()) return false;
    folder_.replace(u'/', u'\\');
    if (folder_ == u"\\") return true;
    if (!isStorageFolder(folder_)) return false;
    // Each folder of the path from the root down; one that is there already is no error.
    for (int at = folder_.find(u'\\', 1); at >= 0; at = folder_.find(u'\\', at + 1)) {
        const platform::Error error = platform::createDirectory(folder_.left(at).getTextPtr());
        if (error == platform::ERROR_PATH_NOT_FOUND) {
            ask(u"APP_PATH_DOESNT_EXIST");
            return false;
        }
    }
    return true;
}

bool CPFileDialogPg::accepts(const base::CPString& fileName) const {
    const base::CPString base = baseNameOf(fileName);
    if (base.left(namePrefix_.getLength()) != namePrefix_) return false;
    if (extension.isEmpty()) return true;
    const int dot = fileName.reverseFind(u'.');
    base::CPString ext = dot < 0 ? base::CPString() : fileName.mid(dot + 1);
    // Only the file's own extension is lowered, so the requested ones have to be given in lower
    // case.
    ext.makeLower();
    if (ext == extension) return true;
    for (const base::CPString& extra : extraExtensions)
        if (ext == extra) return true;
    return false;
}

void CPFileDialogPg::listFolder() {
    if (mode_ == kOpenRoute) name_.setText(u"");
    if (browse && folder_ != u"\\") files_.addItem(CPFileListItem::makeUp());
    base::CPString pattern = folder_;
    pattern += u"*.*";
    platform::FileFinder finder;
    platform::FileInfo info;
    platform::Error error = finder.first(pattern.getTextPtr(), info);
    if (error != 0) return;  // a folder that cannot be searched lists nothing
    for (; error == 0; error = finder.next(info)) {
        const base::CPString name(info.name.c_str());
        if (info.directory && browse) {
            // Skipping names with a leading dot also drops the "." and ".." entries; the way up
            // has its own row.
            if (!name.isEmpty() && name[0] != u'.') files_.addItem(CPFileListItem::makeFolder(name, folder_));
            continue;
        }
        if (!accepts(name)) continue;
        files_.addItem(CPFileListItem::makeFile(baseNameOf(name), folder_, detailOf(info)));
        auto* added = static_cast<CPFileListItem*>(files_.getItemAt(files_.getCount() - 1));
        // The row was made with the bare name; the full one with its extension is kept here for
        // opening, deleting and the check before replacing.
        added->name = name;
        // Preselects a match only while nothing is selected, so later files do not displace it.
        if (mode_ == kOpenRoute && files_.getSelected() < 0) {
            files_.setSelected(files_.getCount() - 1);
            name_.setText(added->getText());
        }
    }
    // Running out of files is the normal end. Another error is reported, and the rows found so far
    // stay.
    if (error != platform::ERROR_NO_MORE_FILES) ask(u"APP_ERROR_DURING_FILE_SEARCH");
}

CPFileListItem* CPFileDialogPg::highlighted() const {
    const std::int32_t row = files_.getSelected();
    return row >= 0 && row < files_.getCount() ? dynamic_cast<CPFileListItem*>(files_.getItemAt(row)) : nullptr;
}

void CPFileDialogPg::tapRow() {
    const CPFileListItem* row = highlighted();
    // When exporting, the proposed name stays in the field whatever row is tapped.
    if (row && row->kind == CPFileListItem::kFile && mode_ != kExportCategory) name_.setText(row->getText());
}

void CPFileDialogPg::enterFolder(const base::CPString& folder) {
    folder_ = folder;
    fileName_.empty();
    resultPath_.empty();
    if (mode_ == kExportCategory) {
        // The proposal depends on the folder, since its number is chosen against the files there.
        proposeExportName();
    } else {
        name_.setText(u"");
    }
    files_.setSelected(-1);
    fillList();
}

void CPFileDialogPg::openRow() {
    const CPFileListItem* row = highlighted();
    if (!row) return;
    if (row->kind == CPFileListItem::kFolder) {
        // The new path is built in full before enterFolder() empties the list that row belongs to.
        enterFolder(folder_ + row->name + u"\\");
    } else if (row->kind == CPFileListItem::kUp) {
        // "\a\b\" is cut to "\a\b" and then to "\a\". From "\a\" the last backslash is at 0, which
        // leads to the root.
        base::CPString up = folder_.left(folder_.getLength() - 1);
        const int slash = up.reverseFind(u'\\');
        enterFolder(slash <= 0 ? base::CPString(u"\\") : up.left(slash + 1));
    } else {
        tapRow();
        // Takes the same way as the toolbar's command. For kImportCategory a double tap on a file
        // only fills in the name.
        if (mode_ == kOpenGPSTrace || mode_ == kOpenRoute || mode_ == kSaveRoute) onCommand(kCmdOpen);
    }
}

void CPFileDialogPg::proposeExportName() {
    base::CPString name = exportBaseName;
    // Counts up to the first free name: with "cat" and "cat(1)" taken, "cat(2)" is proposed.
    for (int n = 1; platform::fileExists((folder_ + name + u"." + extension).getTextPtr()); ++n)
        name.format(u"%s(%d)", exportBaseName.getTextPtr(), n);
    name_.setText(name.getTextPtr());
}

void CPFileDialogPg::openCheck() {
    const CPFileListItem* row = highlighted();
    if (!row) {
        ask(u"APP_SELECT_FILE_FROM_LIST");
        return;
    }
    // A folder or the way up is entered instead of being returned as a result.
    if (row->kind != CPFileListItem::kFile) {
        openRow();
        return;
    }
    // Name and folder are copied from the row before confirm(), which ends by emptying the list.
    fileName_ = row->name;
    folder_ = row->path;
    confirm();
}

void CPFileDialogPg::saveCheck() {
    if (name_.getText().isEmpty()) {
        ask(u"APP_TELL_FILENAME_OR_SELECT_FROM_LIST");
        return;
    }
    const base::CPString typed = name_.getText();
    // The typed name stays a name: a path in it would lead out of the folder shown.
    if (typed.find(u'\\') >= 0 || typed.find(u'/') >= 0 || typed.find(u':') >= 0 || typed == u"..") {
        ask(u"APP_TELL_FILENAME_OR_SELECT_FROM_LIST");
        return;
    }
    fileName_ = typed + u"." + extension;
    for (std::int32_t i = 0; i < files_.getCount(); ++i) {
        const auto* row = dynamic_cast<const CPFileListItem*>(files_.getItemAt(i));
        // Compares with the listed rows by full name, extension included. Anything but a yes
        // returns with the dialog still open and the typed name untouched.
        if (row && row->kind == CPFileListItem::kFile && row->name == fileName_) {
            if (ask(u"APP_FILE_EXISTS_IF_REPLACE", kQuestion) != platform::IDYES) return;
            break;
        }
    }
    if (!makeFolder()) return;
    confirm();
}

void CPFileDialogPg::confirm() {
    // Has to come before close(), which clears both parts.
    resultPath_ = folder_ + fileName_;
    close();
}

void CPFileDialogPg::close() {
    // Clears the request so that its filter does not carry over to the next caller; browse and
    // exportBaseName stay as they were set. With the folder empty, the next activation starts at
    // the root unless setFolder() is called first.
    fileName_.empty();
    folder_.empty();
    namePrefix_.empty();
    extension.empty();
    extraExtensions.clear();
    closed_ = true;
    if (CQVView* view = CQVView::s_pView) view->back(0);
    files_.removeAllItems();
}

void CPFileDialogPg::deleteRow() {
    // Set for the whole exchange, as the messages below may let other events through while row is
    // in use.
    asking_ = true;
    const CPFileListItem* row = highlighted();
    if (!row) {
        ask(u"APP_SELECT_FILE_FROM_LIST");
    } else if (row->kind == CPFileListItem::kFolder) {
        ask(u"APP_DIRECTORY_CANT_BE_DELETED");
    } else if (row->kind == CPFileListItem::kFile) {
        base::CPString question;
        question.format(kernel::translate(u"APP_IF_DELETE_%S"), row->getText().getTextPtr());
        if (ask(question.getTextPtr(), kQuestion) == platform::IDYES) {
            if (platform::deleteFile((folder_ + row->name).getTextPtr()) != 0) {
                ask(u"APP_FILE_CANT_BE_DELETED");
            } else {
                // Cleared before the refill, because fillList() returns at once while it is set.
                asking_ = false;
                files_.setSelected(-1);
                fillList();
            }
        }
    }
    asking_ = false;
}

int CPFileDialogPg::onCommand(std::int32_t command) {
    switch (command) {
    case kCmdCancel:
        fileName_.empty();
        close();
        return 1;
    case kCmdSave:
    case kCmdExport:
        saveCheck();
        return 1;
    case kCmdOpen:
    case kCmdImport:
        openCheck();
        return 1;
    default:
        // Other commands are offered to the list for paging, and 0 reports that it did not use
        // them.
        return files_.scrollByPage(command) ? 1 : 0;
    }
}

}  // namespace device
