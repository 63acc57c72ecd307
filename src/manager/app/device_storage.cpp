/*
 * Implements file work on two kinds of storage behind CPDevice: a drive of the PC through the
 * platform calls, and a folder of the connected device through the RAPI link. The base class
 * builds path creation, tree deletion, size counting and file location from the virtual search,
 * delete and create methods, so these serve both kinds. CPMobileStorage chooses the side per path
 * with isDevicePath, and CopyEnd does the same for each end of a copy. A search runs from
 * findFirstFile through findNextFile to findClose, and its handle must go back to the storage that
 * gave it.
 */
#include "manager/app/device_storage.h"

#include <charconv>
#include <chrono>
#include <memory>
#include <string>

#include "manager/app/manager_settings.h"
#include "manager/app/mobile_device.h"
#include "manager/app/rapi_binding.h"
#include "platform/os/file.h"
#include "platform/os/storage.h"
#include "platform/os/text.h"

namespace manager {
namespace {

using base::CPString;
namespace rapi = platform::rapi;

// The view borrows the string's buffer, so the string must outlive it and stay unchanged
// meanwhile.
std::u16string_view view(const CPString& text) {
    return {text.getTextPtr(), static_cast<std::size_t>(text.getLength())};
}

bool endsWith(const CPString& text, const char16_t* tail) {
    const std::u16string_view all = view(text), end = tail;
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return all.size() >= end.size() && all.substr(all.size() - end.size()) == end;
}

// Beside the destination until the copy is complete.
CPString partName(const CPString& destination) { return destination + CPString(u".part"); }

// Converts to Windows file time, which counts units of 100 ns from 1601. One second after the
// start of 1970 is 10000000 units, giving 116444736010000000. For a time before 1970 the negative
// count wraps in the unsigned sum and still gives the right, smaller value.
std::uint64_t fileTime(std::chrono::system_clock::time_point when) {
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
    const auto units = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count() / 100;
    return kUnixEpoch + static_cast<std::uint64_t>(units);
}

// The object behind a local SearchHandle. The folder is kept because an entry carries a bare name,
// while reading its attributes needs the full path.
struct LocalSearch {
    platform::FileFinder finder;
    std::u16string folder;
};

void fillLocal(const LocalSearch& search, const platform::FileInfo& info, SPFindData& data) {
    data = SPFindData{};
    // When the attributes cannot be read, the directory flag from the search still tells folders
    // from files, which the recursive walks depend on.
    if (platform::fileAttributes(search.folder + info.name, data.attributes) != 0)
        data.attributes = info.directory ? platform::FILE_ATTRIBUTE_DIRECTORY : platform::FILE_ATTRIBUTE_ARCHIVE;
    data.creationTime = data.lastAccessTime = data.lastWriteTime = fileTime(info.lastWrite);
    // A size of 5368709120 bytes (5 GiB) splits into high 1 and low 1073741824.
    data.sizeHigh = static_cast<std::uint32_t>(info.size >> 32);
    data.sizeLow = static_cast<std::uint32_t>(info.size);
    data.name = CPString(info.name.c_str());
}

void fillDevice(const rapi::FindData& found, SPFindData& data) {
    data.attributes = found.attributes;
    data.creationTime = found.creationTime;
    data.lastAccessTime = found.lastAccessTime;
    data.lastWriteTime = found.lastWriteTime;
    data.sizeHigh = found.sizeHigh;
    data.sizeLow = found.sizeLow;
    data.name = CPString(found.name);
}

// Keeps the closing separator so that a name can be appended directly: "C:\Maps\*.*" gives the
// folder part up to and including the second backslash. A pattern without a separator gives an
// empty text.
std::u16string folderOfPattern(std::u16string_view pattern) {
    const auto slash = pattern.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(pattern.substr(0, slash + 1));
}

// A decimal count of the extension's replies; 0 for what is not one.
std::uint64_t parseCount(const CPString& text) {
    const std::string digits = platform::toUtf8(view(text));
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing stops at the first character that is no digit, so "12 KB" does not reach the end and
    // counts as 0, as do an empty text and a number too large for 64 bits.
    return error == std::errc() && end == digits.data() + digits.size() ? value : 0;
}

// Walks must skip these two entries: following them would lead back into the same folder or out to
// its parent.
bool isDotEntry(const CPString& name) { return name == u"." || name == u".."; }

// One side of a copy: a file of the device, through the link, or of the PC.
class CopyEnd {
public:
    explicit CopyEnd(bool device) : device_(device) {}
    ~CopyEnd() { close(); }

    // Opening for writing creates the file or empties an existing one; opening for reading needs a
    // file that exists.
    bool open(const CPString& path, bool write) {
        if (device_) {
            handle_ = rapiCreateFile(path, write ? rapi::kGenericWrite : rapi::kGenericRead,
                                     write ? rapi::kCreateAlways : rapi::kOpenExisting);
            return handle_ != kInvalidHandle;
        }
        lastError_ =
            file_.open(view(path), write ? platform::FileAccess::Write : platform::FileAccess::Read,
                       write ? platform::FileDisposition::CreateAlways : platform::FileDisposition::OpenExisting);
        return lastError_ == 0;
    }
    std::uint64_t size() {
        if (device_) {
            std::uint32_t high = 0;
            const std::uint32_t low = rapiBinding().CeGetFileSize(handle_, &high);
            // 0xFFFFFFFF is both the failure mark and a possible low half of a real size, so the
            // error code decides. High 1 and low 0 join to 4294967296.
            return low == 0xFFFFFFFFu && rapiErrorCode() != 0 ? 0 : (std::uint64_t(high) << 32) | low;
        }
        std::uint64_t out = 0;
        file_.size(out);
        return out;
    }
    // A device is read and written only while it is still connected.
    bool read(void* buffer, std::uint32_t count, std::uint32_t& done) {
        done = 0;
        if (!device_) return (lastError_ = file_.read(buffer, count, done)) == 0;
        if (!deviceConnected() || !rapiBinding().isLoaded()) return false;
        return rapiBinding().CeReadFile(handle_, buffer, count, &done, nullptr) != 0;
    }
    bool write(const void* buffer, std::uint32_t count) {
        std::uint32_t done = 0;
        // A short write counts as a failure, because the callers do not send the remaining bytes
        // again.
        if (!device_) return (lastError_ = file_.write(buffer, count, done)) == 0 && done == count;
        if (!deviceConnected() || !rapiBinding().isLoaded()) return false;
        return rapiBinding().CeWriteFile(handle_, buffer, count, &done, nullptr) != 0 && done == count;
    }
    void close() {
        if (device_ && handle_ != kInvalidHandle) rapiCloseHandle(handle_);
        // Marking the handle invalid lets the destructor run after an explicit close without
        // closing the device handle twice.
        handle_ = kInvalidHandle;
        file_.close();
    }
    std::uint32_t lastError() const { return device_ ? rapiErrorCode() : lastError_; }

private:
    bool device_;
    Handle handle_ = kInvalidHandle;
    platform::File file_;
    std::uint32_t lastError_ = 0;
};

}  // namespace

// Equals the link's own invalid handle, so CPMobileStorage can pass its search handles on
// unchanged.
SearchHandle invalidSearch() { return kInvalidHandle; }

CPString joinStoragePath(const CPString& root, const CPString& relative) {
    // The separator is added only where it is missing: "\" and "Maps" give "\Maps", "\Card" and
    // "Maps" give "\Card\Maps". An empty root leaves the relative path as it is.
    if (root.isEmpty() || endsWith(root, u"\\")) return root + relative;
    return root + CPString(u"\\") + relative;
}

bool isContainedPath(const CPString& path) {
    const std::u16string_view text = view(path);
    if (!text.empty() && (text.front() == u'\\' || text.front() == u'/')) return false;
    if (text.find(u':') != std::u16string_view::npos) return false;
    // Tests the path step by step, splitting at either kind of slash. "Maps\..\x" gives "Maps",
    // then start is 5 and the step ".." is refused, while a name such as "a..b" passes because the
    // whole step must match. An empty path is accepted.
    for (std::size_t start = 0; start <= text.size();) {
        // Without a further slash the search gives npos, which min cuts to the text's size; start
        // then passes the size and the loop ends.
        const auto end = std::min(text.find_first_of(u"\\/", start), text.size());
        if (text.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}

// ---- shared operations ----------------------------------------------------

int CPDevice::createPath(const CPString& folder) {
    // Works from the parent down by recursion. For "C:\Maps\EU" the last separator is at 7, so
    // "C:\Maps" is created first; there the parent is "C:\", a drive root, and the recursion
    // stops. A closing backslash is skipped when looking for the parent.
    int last = folder.reverseFind(u'\\');
    if (last >= 0 && last == folder.getLength() - 1) last = folder.left(last).reverseFind(u'\\');
    // A path without a parent separator has no chain to build and counts as present; no folder is
    // created.
    if (last < 0) return 1;
    const CPString parent = folder.left(last + 1);
    const bool driveRoot = parent.getLength() == 3 && parent[1] == u':';
    if (parent != root_ && !driveRoot && last > 0 && !createPath(folder.left(last))) return 0;
    if (createDirectory(folder, nullptr)) return 1;
    // The error must be read directly after the failed call. A folder that already exists is a
    // success, which lets the recursion pass over the parts of the chain that are there.
    const std::uint32_t error = getLastError();
    return error == 0 || error == platform::ERROR_ALREADY_EXISTS ? 1 : 0;
}

int CPDevice::deleteDirectoryTree(const CPString& folder, const CPString& pattern) {
    SPFindData data;
    int result = 0;
    // The pattern is appended directly, so the folder has to end with a backslash here.
    const SearchHandle search = findFirstFile(folder + pattern, data);
    if (search != invalidSearch()) {
        do {
            // In a do-while loop, continue still runs the condition, so the search moves on to the
            // next entry.
            if (isDotEntry(data.name) || data.name.isEmpty()) continue;
            const CPString entry = folder + (endsWith(folder, u"\\") ? CPString() : CPString(u"\\")) + data.name;
            if (data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY)
                result = deleteDirectoryTree(entry + CPString(u"\\"), CPString(u"*.*"));
            else
                result = deleteFile(entry, 1);
        } while (findNextFile(search, data));
        findClose(search);
    }
    // Only "*.*" means that the folder itself should go; a narrower pattern may leave files
    // behind. The search is closed first because an open one can keep Windows from removing the
    // folder.
    if (pattern == u"*.*") removeDirectory(folder);
    return result;
}

std::uint64_t CPDevice::getDirectorySize(const CPString& path, bool recursive) {
    // A path without a star must name its folder with a closing backslash: "\Maps\" becomes
    // "\Maps\*.*". A path with a star is used as the pattern itself.
    const CPString pattern = path.find(u'*') < 0 ? path + CPString(u"*.*") : path;
    const CPString folder(folderOfPattern(view(pattern)).c_str());
    std::uint64_t total = 0;
    SPFindData data;
    const SearchHandle search = findFirstFile(pattern, data);
    if (search == invalidSearch()) return 0;
    do {
        if (isDotEntry(data.name)) continue;
        if (data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) {
            // Subfolders are found with the same pattern, so "*.map" descends only into folders
            // whose names match it, and then counts all that is in them.
            if (recursive) total += getDirectorySize(folder + data.name + CPString(u"\\"), true);
        } else {
            total += (std::uint64_t(data.sizeHigh) << 32) | data.sizeLow;
        }
    } while (findNextFile(search, data));
    findClose(search);
    return total;
}

CPString& CPDevice::locateFile(CPString& out, const CPString& name) {
    // A name that contains the root is taken as a full path and looked up directly; another name
    // is searched for from the root down. A one-character root such as "\" occurs in almost every
    // path and proves nothing, so it leads to the search.
    if (root_.getLength() < 2 || name.find(root_.getTextPtr()) < 0) {
        const CPString pattern = root_ + (endsWith(root_, u"\\") ? CPString() : CPString(u"\\")) + CPString(u"*.*");
        out = locateStep(pattern, name);
    } else {
        out = locateStep(name, name);
    }
    return out;
}

// Searches depth first, and the first hit wins. For "a.map" below "\" it probes "\a.map", then for
// a subfolder Maps it calls itself with "\Maps\*.*" and probes "\Maps\a.map". An empty result
// means that nothing was found.
CPString CPDevice::locateStep(const CPString& pattern, const CPString& name) {
    const CPString folder(folderOfPattern(view(pattern)).c_str());
    SPFindData data;
    if (endsWith(pattern, u"*.*")) {
        const CPString candidate = folder + name;
        const SearchHandle probe = findFirstFile(candidate, data);
        if (probe != invalidSearch()) {
            findClose(probe);
            return candidate;
        }
    }
    const SearchHandle search = findFirstFile(pattern, data);
    if (search == invalidSearch()) return CPString();
    // This is the end of a direct lookup: the pattern is the full path itself, and the search has
    // just shown that it exists.
    if (pattern.find(name.getTextPtr()) >= 0) {
        findClose(search);
        return pattern;
    }
    CPString answer;
    do {
        if (!(data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) || isDotEntry(data.name) || data.name.isEmpty())
            continue;
        answer = locateStep(folder + data.name + CPString(u"\\*.*"), name);
        // An answer ends the walk only when its attributes can be read; otherwise the next
        // subfolder is tried.
        if (!answer.isEmpty() && getFileAttributes(answer) != kBadAttributes) break;
    } while (findNextFile(search, data));
    findClose(search);
    return answer;
}

// ---- the PC's disks --------------------------------------------------------

std::uint32_t logicalDrives() { return 1u << (u'C' - u'A'); }

// Matches logicalDrives, whose mask has just the bit of C set: 1 << 2 = 4.
std::uint32_t driveType(char16_t letter) { return letter == u'C' ? kDriveFixed : 1; }

// The namespace is spelled out because the member driveType() hides the free function of the same
// name.
CPLogicalDisk::CPLogicalDisk(char16_t letter) : letter_(letter), driveType_(manager::driveType(letter)) {
    driveName_.format(u"%c:", letter);
    root_.format(u"%c:\\", letter);
}

int CPLogicalDisk::refreshSpace() {
    platform::DiskSpace space;
    // A disk made by the default constructor has no root and fails here. After any failure the
    // totals keep their earlier values, so valid() must be asked before they are used.
    lastError_ = root_.isEmpty() ? platform::ERROR_INVALID_NAME : platform::diskFreeSpace(view(root_), space);
    valid_ = lastError_ == 0;
    if (valid_) {
        total_ = space.total;
        free_ = space.totalFree;
    }
    return valid_;
}

int CPLogicalDisk::createDirectory(const CPString& path, void*) {
    lastError_ = platform::createDirectory(view(path));
    return lastError_ == 0;
}

int CPLogicalDisk::copyFile(const CPString& source, const CPString& destination, float* progress) {
    const int last = destination.reverseFind(u'\\');
    // Missing parent folders are created first, except for a file that lies directly in the root.
    if (last > 0 && destination.left(last + 1) != root_ && !createPath(destination.left(last))) return 0;
    const CPString part = partName(destination);
    lastError_ = platform::copyFile(view(source), view(part), false);
    // The rename runs only after a full copy, so a failed copy does not touch the destination. The
    // clean-up's own result is not stored, which leaves lastError_ naming the step that failed.
    if (lastError_ == 0) lastError_ = platform::replaceDurably(view(part), view(destination));
    if (lastError_ != 0) platform::deleteFile(view(part));
    // There are no steps in between: progress jumps to 1 on success and is left alone on failure.
    if (progress && lastError_ == 0) *progress = 1.0f;
    return lastError_ == 0;
}

int CPLogicalDisk::copyDirectory(const CPString& source, const CPString& destination) {
    if (!createDirectory(destination, nullptr)) return 0;
    int result = 1;
    SPFindData data;
    const SearchHandle search = findFirstFile(source + CPString(u"\\*.*"), data);
    // The destination folder exists by now, so a source without entries to list counts as copied.
    if (search == invalidSearch()) return result;
    do {
        // Skips every name that starts with a dot: the folder's own two entries, but also files
        // such as ".cache".
        if (data.name.isEmpty() || data.name[0] == u'.') continue;
        const CPString from = source + CPString(u"\\") + data.name, to = destination + CPString(u"\\") + data.name;
        result = (data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) ? copyDirectory(from, to)
                                                                        : copyFile(from, to, nullptr);
    } while (findNextFile(search, data));
    findClose(search);
    return result;
}

int CPLogicalDisk::deleteFile(const CPString& path, int force) {
    lastError_ = platform::deleteWritableFile(view(path));
    // Only a refusal of access, and only with force, is worth another try, since the read-only
    // mark may be its cause.
    if (lastError_ == 0 || !force || lastError_ != platform::ERROR_ACCESS_DENIED) return lastError_ == 0;
    const std::uint32_t attributes = getFileAttributes(path);
    if (attributes == kBadAttributes || !(attributes & platform::FILE_ATTRIBUTE_READONLY)) return 0;
    setFileAttributes(path, attributes & ~platform::FILE_ATTRIBUTE_READONLY);
    // Passing 0 for force limits this to one retry.
    return deleteFile(path, 0);
}

std::uint32_t CPLogicalDisk::getFileAttributes(const CPString& path) {
    std::uint32_t attributes = 0;
    // An empty path returns before the platform is asked, so lastError_ keeps its former value.
    if (path.isEmpty()) return kBadAttributes;
    lastError_ = platform::fileAttributes(view(path), attributes);
    return lastError_ ? kBadAttributes : attributes;
}

int CPLogicalDisk::setFileAttributes(const CPString& path, std::uint32_t attributes) {
    lastError_ = platform::setFileAttributes(view(path), attributes);
    return lastError_ == 0;
}

int CPLogicalDisk::removeDirectory(const CPString& path) {
    lastError_ = platform::removeDirectory(view(path));
    return lastError_ == 0;
}

SearchHandle CPLogicalDisk::findFirstFile(const CPString& pattern, SPFindData& data) {
    if (pattern.isEmpty()) return invalidSearch();
    auto search = std::make_unique<LocalSearch>();
    search->folder = folderOfPattern(view(pattern));
    platform::FileInfo info;
    lastError_ = search->finder.first(view(pattern), info);
    // An early return frees the search object through its unique_ptr; data is then left unchanged.
    if (lastError_) return invalidSearch();
    fillLocal(*search, info, data);
    // Ownership passes to the caller, who must give the handle to findClose even after
    // findNextFile has answered 0.
    return search.release();
}

int CPLogicalDisk::findNextFile(SearchHandle handle, SPFindData& data) {
    if (handle == invalidSearch() || !handle) return 0;
    auto* search = static_cast<LocalSearch*>(handle);
    platform::FileInfo info;
    lastError_ = search->finder.next(info);
    // The end of the entries and a real error both answer 0; lastError_ holds the code.
    if (lastError_) return 0;
    fillLocal(*search, info, data);
    return 1;
}

int CPLogicalDisk::findClose(SearchHandle handle) {
    if (handle == invalidSearch() || !handle) return 0;
    // Deleting the object ends the search, so the handle must not be used again.
    delete static_cast<LocalSearch*>(handle);
    return 1;
}

int CPLogicalDiskList::refresh(std::int32_t typeFilter) {
    const std::uint32_t mask = logicalDrives();
    // Space is refreshed before the masks are compared, so known disks are up to date even when
    // the answer is 0.
    for (auto& disk : disks_) disk.refreshSpace();
    // lastMask_ starts at 0, so the first call with mask 4 goes on to list C and answers 1; the
    // next one finds the same mask and answers 0.
    if (mask == lastMask_) return 0;
    lastMask_ = mask;
    if (mask == 0) return 1;
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        if (!(mask & (1u << (letter - u'A')))) continue;
        bool listed = false;
        for (const auto& disk : disks_) listed = listed || disk.letter() == letter;
        // A drive already in the list keeps its entry, so a changed mask adds no duplicates. A
        // filter of -1 admits every type.
        if (listed) continue;
        CPLogicalDisk disk(letter);
        if (typeFilter != -1 && static_cast<std::uint32_t>(typeFilter) != disk.driveType()) continue;
        disk.refreshSpace();
        disks_.push_back(disk);
    }
    return 1;
}

namespace {
// The holder is a function-local static, made at first use; it lets the list be deleted and built
// anew later.
std::unique_ptr<CPLogicalDiskList>& diskList() {
    static std::unique_ptr<CPLogicalDiskList> list;
    return list;
}
}  // namespace

std::uint32_t readFileStart(CPDevice& storage, const CPString& path, void* buffer, std::uint32_t count) {
    const auto* mobile = dynamic_cast<const CPMobileStorage*>(&storage);
    // The link is used only when the storage is a device folder and the path starts with its root;
    // otherwise the file is read from the PC.
    CopyEnd file(mobile && mobile->isDevicePath(path));
    if (path.isEmpty() || !buffer || !file.open(path, false)) return 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::uint32_t total = 0;
    // One read may deliver less than was asked for, so the loop goes on until the buffer is full
    // or a read gives 0 bytes, the end of the file. For a count of 100 and a file of 60 bytes it
    // returns 60. A failed read gives 0 even when earlier ones succeeded.
    while (total < count) {
        std::uint32_t read = 0;
        if (!file.read(bytes + total, count - total, read)) return 0;
        if (read == 0) break;
        total += read;
    }
    return total;
}

CPLogicalDiskList& getLogicalDiskList() {
    if (!diskList()) diskList() = std::make_unique<CPLogicalDiskList>();
    return *diskList();
}

// References from getLogicalDiskList are invalid after this; the next call there builds a fresh
// list.
void deleteLogicalDiskList() { diskList().reset(); }

// ---- the device's folders --------------------------------------------------

CPMobileStorage::CPMobileStorage(const CPString& folder) {
    root_ = folder;
    // The command is built once because the folder does not change: "\Card" gives
    // "IsSDCardAvailable20;\Card".
    availabilityCommand_ = CPString(u"IsSDCardAvailable20;") + folder;
}

bool CPMobileStorage::isDevicePath(const CPString& path) const {
    // A plain prefix comparison that respects case. With the root "\" the path "\Maps\a.map"
    // belongs to the device and "C:\a.map" to the PC.
    return path.getLength() >= root_.getLength() && view(path).substr(0, root_.getLength()) == view(root_);
}

std::uint32_t CPMobileStorage::getLastError() const { return rapiErrorCode(); }

int CPMobileStorage::refreshSpace() {
    CPString reply;
    // Three sources are asked in turn, and the first that answers wins: the extension's card
    // query, its memory query, then the device's own free-space call. A reply "id;100;400" gives
    // the card id "id", 100 bytes free and 400 in total; fields that are missing count as 0.
    if (invokeExtension(availabilityCommand_, reply) && !reply.isEmpty()) {
        available_ = 1;
        std::vector<CPString> fields;
        for (int start = 0;;) {
            const int next = reply.find(u';', start);
            // The text after the last semicolon is stored before the loop ends, so even a reply
            // without one gives a first field.
            fields.push_back(next < 0 ? reply.mid(start) : reply.mid(start, next - start));
            if (next < 0) break;
            start = next + 1;
        }
        cardId_ = fields[0];
        free_ = fields.size() > 1 ? parseCount(fields[1]) : 0;
        total_ = fields.size() > 2 ? parseCount(fields[2]) : 0;
        return available_;
    }
    if (invokeExtension(CPString(u"GetStorageMemory;") + root_, reply) && !reply.isEmpty()) {
        available_ = 1;
        const int split = reply.find(u';');
        // Exactly two counts are expected: "100;400" gives 100 free and 400 in total. A reply with
        // one or three fields sets both to 0, yet the storage still counts as available.
        const bool two = split >= 0 && reply.find(u';', split + 1) < 0;
        free_ = two ? parseCount(reply.left(split)) : 0;
        total_ = two ? parseCount(reply.mid(split + 1)) : 0;
        return available_;
    }
    // Reached only when the extension gave no usable reply. If the last call fails too, the
    // storage is unavailable while the old space figures remain, so available() must be checked
    // first.
    available_ = 0;
    auto& rapi = rapiBinding();
    if (rapi.isLoaded()) {
        std::uint64_t free = 0, total = 0, totalFree = 0;
        if (rapi.CeGetDiskFreeSpaceEx(root_.getTextPtr(), &free, &total, &totalFree)) {
            free_ = free;
            total_ = total;
            available_ = 1;
        }
    }
    return available_;
}

int CPMobileStorage::createDirectory(const CPString& path, void*) {
    if (!isDevicePath(path)) return platform::createDirectory(view(path)) == 0;
    if (rapiCreateDirectory(path)) return 1;
    // A refused creation still succeeds when a folder of that name is there already; a file of
    // that name does not count.
    const std::uint32_t attributes = rapiGetFileAttributes(path);
    return attributes != kBadAttributes && (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int CPMobileStorage::copyFile(const CPString& source, const CPString& destination, float* progress) {
    if (progress) *progress = 0.0f;
    // Each end is judged separately, so the same code copies to the device, from it, or within it.
    const bool fromDevice = isDevicePath(source), toDevice = isDevicePath(destination);
    const int last = destination.reverseFind(u'\\');
    if (last < 0) {
        writeLog(u"Failed to find path (%s) separator!", destination.getTextPtr());
        return 0;
    }
    // The result is not needed: if the folder is missing, opening the part file below fails and is
    // logged.
    if (last > 0) createPath(destination.left(last));
    CopyEnd from(fromDevice), to(toDevice);
    if (!from.open(source, false)) {
        writeLog(u"Failed (%d|%d) to get handle to an existing file (%s)!", int(from.lastError()), int(rapiErrorCode()),
                 source.getTextPtr());
        return 0;
    }
    const std::uint64_t size = from.size();
    const CPString part = partName(destination);
    if (!to.open(part, true)) {
        writeLog(u"Failed (%d|%d) to get handle to the new file (%s)!", int(to.lastError()), int(rapiErrorCode()),
                 part.getTextPtr());
        return 0;
    }
    bool copied = true;
    // For an empty source there is nothing to transfer; opening the part file for writing has
    // already made the empty copy.
    if (size != 0) {
        std::vector<std::uint8_t> buffer(kCopyBlockSize);
        std::uint64_t written = 0;
        for (;;) {
            std::uint32_t read = 0;
            if (!from.read(buffer.data(), kCopyBlockSize, read)) {
                copied = false;
                break;
            }
            if (read == 0) break;
            if (!to.write(buffer.data(), read)) {
                copied = false;
                break;
            }
            written += read;
            // With blocks of 524288 bytes, a file of 1048576 shows 0.5 and then 1.0; the third
            // read gives 0 bytes and ends the loop.
            if (progress) *progress = static_cast<float>(double(written) / double(size));
        }
    }
    // Both files are closed before the rename or the clean-up, since an open part file could not
    // be moved or deleted reliably.
    from.close();
    to.close();
    // Only a complete copy takes the destination's place.
    if (copied && getFileAttributes(destination) != kBadAttributes) {
        const std::uint32_t attributes = getFileAttributes(destination);
        // A read-only destination could refuse to be replaced. The mark is cleared only after a
        // complete copy, so a failed transfer leaves the old file's attributes alone.
        if (attributes & platform::FILE_ATTRIBUTE_READONLY)
            setFileAttributes(destination, attributes & ~platform::FILE_ATTRIBUTE_READONLY);
    }
    if (copied)
        copied = toDevice ? rapiMoveFile(part, destination) != 0
                          : platform::replaceDurably(view(part), view(destination)) == 0;
    if (!copied) {
        writeLog(u"Failed (%d|%d) to copy %s -> %s!", int(to.lastError()), int(rapiErrorCode()), source.getTextPtr(),
                 destination.getTextPtr());
        deleteFile(part, 1);
    }
    // From here progress reads 1 after a failure as well; the return value alone tells whether the
    // copy worked. The early returns above leave it at 0.
    if (progress) *progress = 1.0f;
    return copied ? 1 : 0;
}

int CPMobileStorage::deleteFile(const CPString& path, int force) {
    const bool device = isDevicePath(path);
    std::uint32_t error = 0;
    int result = 0;
    if (device) {
        result = rapiDeleteFile(path);
        // Each side reports errors in its own way, so the code is taken from the link or from the
        // platform before the shared read-only check.
        error = result ? 0 : rapiErrorCode();
    } else {
        error = platform::deleteWritableFile(view(path));
        result = error == 0;
    }
    if (result || !force || error != platform::ERROR_ACCESS_DENIED) return result;
    const std::uint32_t attributes = getFileAttributes(path);
    if (attributes == kBadAttributes || !(attributes & platform::FILE_ATTRIBUTE_READONLY)) return result;
    setFileAttributes(path, attributes & ~platform::FILE_ATTRIBUTE_READONLY);
    // Force is 0 in this second call, so a file that is still refused ends the attempt.
    return deleteFile(path, 0);
}

std::uint32_t CPMobileStorage::getFileAttributes(const CPString& path) {
    if (isDevicePath(path)) return rapiGetFileAttributes(path);
    std::uint32_t attributes = 0;
    return platform::fileAttributes(view(path), attributes) == 0 ? attributes : kBadAttributes;
}

int CPMobileStorage::setFileAttributes(const CPString& path, std::uint32_t attributes) {
    if (isDevicePath(path)) return rapiSetFileAttributes(path, attributes);
    return platform::setFileAttributes(view(path), attributes) == 0;
}

int CPMobileStorage::removeDirectory(const CPString& path) {
    if (isDevicePath(path)) return rapiRemoveDirectory(path);
    return platform::removeDirectory(view(path)) == 0;
}

SearchHandle CPMobileStorage::findFirstFile(const CPString& pattern, SPFindData& data) {
    rapi::FindData found;
    // Searches go through the link whatever the path is; there is no PC branch as in the other
    // methods. When nothing is found, data stays unchanged.
    const Handle handle = rapiFindFirstFile(pattern, &found);
    if (handle != kInvalidHandle) fillDevice(found, data);
    return handle;
}

int CPMobileStorage::findNextFile(SearchHandle handle, SPFindData& data) {
    // The call goes straight to the link's function table, so the library must still be loaded.
    if (handle == invalidSearch() || !rapiBinding().isLoaded()) return 0;
    rapi::FindData found;
    if (!rapiBinding().CeFindNextFile(handle, &found)) return 0;
    fillDevice(found, data);
    return 1;
}

int CPMobileStorage::findClose(SearchHandle handle) {
    if (handle == invalidSearch() || !rapiBinding().isLoaded()) return 0;
    // The handle belongs to the link. CPLogicalDisk::findClose would delete it as a LocalSearch,
    // so handles must not cross between storages.
    return rapiBinding().CeFindClose(handle);
}

}  // namespace manager
