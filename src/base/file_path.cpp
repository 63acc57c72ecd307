/*
 * Holds a path in three strings, the whole, the directory and the name, and keeps them in
 * agreement. setPath cuts the whole into its parts with split; the other setters change a part and
 * rebuild the whole with compose. Both leave a nonempty directory ending in a backslash, and the
 * remaining methods count on that. The free functions at the end do the joining and the extension
 * work, and hold the application path that resolveInAppDir uses.
 */
#include "base/file_path.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/os/path.h"

namespace base {
namespace {

constexpr char16_t kBackslash = u'\\';
constexpr char16_t kSlash = u'/';

/// Index of the dot that starts the last extension, or -1.
int extensionDot(const char16_t* text, int length) {
    // Searching from the end finds the last dot, and stopping at a separator keeps a folder's dot
    // out of it: "a.b\file" has no extension. In ".cfg" the dot at 0 counts, so the title is
    // empty.
    for (int i = length - 1; i >= 0; --i) {
        if (text[i] == kBackslash || text[i] == kSlash) return -1;
        if (text[i] == u'.') return i;
    }
    return -1;
}

CPString& applicationPath() {
    static CPString path;
    return path;
}

CPString runningProgramPath() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // The link may be unreadable. The folder is then still taken from the platform layer, and
    // "program" only stands in for the name, which resolveInAppDir ignores.
    if (error) exe = platform::executableFolder() / "program";
    const std::u16string path = platform::paths().fromHost(exe);
    return CPString(path.c_str());
}

}  // namespace

CPFilePath::CPFilePath(const char16_t* path) { setPath(path); }
CPFilePath::CPFilePath(const char16_t* dir, const char16_t* name) { setDirAndName(dir, name); }
CPFilePath::CPFilePath(const char16_t* dir, const char16_t* title, const char16_t* extension) {
    set(dir, title, extension);
}

CPFilePath& CPFilePath::operator=(const CPFilePath& other) {
    if (this == &other) return *this;
    path_ = other.path_;
    directory_ = other.directory_;
    name_ = other.name_;
    return *this;
}

void CPFilePath::split() {
    // Only a backslash divides here, so "maps/a.img" is all name. The directory keeps its
    // backslash: "C:\maps\a.img" gives "C:\maps\" and "a.img".
    const int slash = path_.reverseFind(kBackslash);
    if (slash < 0) {
        directory_.empty();
        name_ = path_;
        return;
    }
    directory_ = path_.left(slash + 1);
    name_ = path_.mid(slash + 1);
}

void CPFilePath::compose() {
    if (directory_.isEmpty()) {
        path_ = name_;
        return;
    }
    // Callers may give a directory with or without the final backslash; adding it to directory_
    // itself, not just to the path, restores the rule for the other methods.
    if (directory_[directory_.getLength() - 1] != kBackslash) directory_ += CPString(u"\\");
    path_ = directory_ + name_;
}

void CPFilePath::getDirWithoutSeparator(CPString& out) const {
    // The last unit can be dropped unseen because it is the backslash: "C:\maps\" gives "C:\maps",
    // and the lone root "\" gives an empty text.
    out = directory_.isEmpty() ? CPString() : directory_.left(directory_.getLength() - 1);
}

void CPFilePath::getTitle(CPString& out) const { removeExtension(out, name_); }
void CPFilePath::getExtension(CPString& out) const { getExtensionOf(out, name_); }
void CPFilePath::getPathWithoutExtension(CPString& out) const { removeExtension(out, path_); }

void CPFilePath::setPath(const char16_t* path) {
    path_ = path;
    split();
}

void CPFilePath::setDir(const char16_t* dir) {
    directory_ = dir;
    compose();
}

void CPFilePath::setName(const char16_t* name) {
    name_ = name;
    compose();
}

void CPFilePath::setDirAndName(const char16_t* dir, const char16_t* name) {
    directory_ = dir;
    name_ = name;
    compose();
}

void CPFilePath::set(const char16_t* dir, const char16_t* title, const char16_t* extension) {
    directory_ = dir;
    makePath(name_, title, nullptr, extension);
    compose();
}

void CPFilePath::setTitle(const char16_t* title) {
    CPString extension;
    // The extension has to be read before makePath overwrites name_. It comes with its dot, and
    // makePath adds no second one.
    getExtension(extension);
    makePath(name_, title, nullptr, extension);
    compose();
}

void CPFilePath::setExtension(const char16_t* extension) {
    CPString title;
    getTitle(title);
    makePath(name_, title, nullptr, extension);
    compose();
}

void CPFilePath::appendDir(const char16_t* folder) {
    CPString level;
    level.format(u"%s\\", folder ? folder : u"");
    directory_ += level;
    compose();
}

void CPFilePath::prependDir(const CPString& base) {
    if (base.isEmpty()) return;
    if (directory_.isEmpty()) {
        directory_ = base;
    } else {
        CPString joined = base;
        if (joined[joined.getLength() - 1] != kBackslash) joined += CPString(u"\\");
        // Exactly one backslash ends up at the joint: "C:\app" before "\maps\" gives
        // "C:\app\maps\". The directory is expected to be relative, as a drive in it would land in
        // the middle.
        joined += directory_[0] == kBackslash ? directory_.mid(1) : directory_;
        directory_ = joined;
    }
    compose();
}

void CPFilePath::resolveInAppDir() {
    const CPFilePath app(getApplicationPath());
    prependDir(app.getDir());
}

int CPFilePath::createDirectories() const {
    if (path_.getLength() <= 1) return 1;
    CPString copy = path_;
    copy.replace(kSlash, kBackslash);
    // Makes one folder for each backslash, outermost first, since a folder needs its parent. For
    // "C:\a\b\x.img" the levels are "C:", "C:\a" and "C:\a\b"; what follows the last backslash
    // counts as a file name and is not created.
    for (int at = copy.find(kBackslash); at >= 0; at = copy.find(kBackslash, at + 1)) {
        if (at == 0) continue;
        const CPString level = copy.left(at);
        const platform::Error error =
            platform::createDirectory(std::u16string_view(level.getTextPtr(), static_cast<size_t>(level.getLength())));
        // Only a missing parent gives 0, so a result of 1 does not prove that the folders exist.
        if (error == platform::ERROR_PATH_NOT_FOUND) return 0;
        // Any other failure (the folder exists, a drive such as "C:") is passed over.
    }
    return 1;
}

void setApplicationPath(const char16_t* path) { applicationPath() = path; }

const CPString& getApplicationPath() {
    CPString& path = applicationPath();
    // Worked out at the first request and then kept. Setting an empty path makes the next call
    // work it out again.
    if (path.isEmpty()) path = runningProgramPath();
    return path;
}

void removeExtension(CPString& out, const char16_t* text) {
    const CPString whole(text);
    const int dot = extensionDot(whole, whole.getLength());
    out = dot < 0 ? whole : whole.left(dot);
}

void getExtensionOf(CPString& out, const char16_t* text) {
    const CPString whole(text);
    const int dot = extensionDot(whole, whole.getLength());
    out = dot < 0 ? CPString() : whole.mid(dot);
}

void makePath(CPString& out, const char16_t* folder, const char16_t* name, const char16_t* extension) {
    CPString result(folder);
    auto endsWith = [&](char16_t unit) { return !result.isEmpty() && result[result.getLength() - 1] == unit; };
    if (name) {
        // A separator goes in only between two nonempty parts when neither brings its own, and the
        // dot below follows the same rule: "maps", "a" and "img" give "maps\a.img", while an empty
        // extension adds no dot.
        if (!result.isEmpty() && !endsWith(kBackslash) && name[0] != 0 && name[0] != kBackslash)
            result += CPString(u"\\");
        result += CPString(name);
    }
    if (extension) {
        if (!result.isEmpty() && !endsWith(u'.') && extension[0] != 0 && extension[0] != u'.') result += CPString(u".");
        result += CPString(extension);
    }
    // out changes only now, after every input has been read, so an input may point into the string
    // being replaced.
    out = result;
}

}  // namespace base
