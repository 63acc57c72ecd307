#pragma once

// A file path kept as three strings that always agree: the full path, its
// folder (ending in a backslash when not empty) and its file name. Setting a
// part recomposes the full path; setting the full path splits it again.

#include "base/text/cp_string.h"

namespace base {

class CPFilePath {
public:
    CPFilePath() = default;
    CPFilePath(const char16_t* path);
    CPFilePath(const char16_t* dir, const char16_t* name);
    CPFilePath(const char16_t* dir, const char16_t* title, const char16_t* extension);
    CPFilePath(const CPFilePath& other) = default;
    CPFilePath& operator=(const CPFilePath& other);

    const CPString& getPath() const { return path_; }
    operator CPString&() { return path_; }
    operator const CPString&() const { return path_; }
    const CPString& getDir() const { return directory_; }
    void getDirWithoutSeparator(CPString& out) const;
    const CPString& getName() const { return name_; }
    void getTitle(CPString& out) const;
    /// The extension with its dot; empty when there is none.
    void getExtension(CPString& out) const;
    void getPathWithoutExtension(CPString& out) const;

    void setPath(const char16_t* path);
    void setDir(const char16_t* dir);
    void setName(const char16_t* name);
    void setDirAndName(const char16_t* dir, const char16_t* name);
    void set(const char16_t* dir, const char16_t* title, const char16_t* extension);
    void setTitle(const char16_t* title);
    /// The extension with or without its dot.
    void setExtension(const char16_t* extension);
    /// The folder gets the name and a backslash.
    void appendDir(const char16_t* folder);
    /// Puts the base in front of the folder; an empty base changes nothing.
    void prependDir(const CPString& base);
    /// Puts the folder of the program in front of the folder.
    void resolveInAppDir();
    /// Creates every folder level of the path; 0 when a level's parent does not exist.
    int createDirectories() const;

private:
    void split();
    void compose();

    CPString path_;
    CPString directory_;
    CPString name_;
};

/// The program's own path, from which `resolveInAppDir` takes its folder;
/// the running program's file when none was set.
void setApplicationPath(const char16_t* path);
const CPString& getApplicationPath();

/// The text without its last extension (one that lies after the last
/// backslash or slash).
void removeExtension(CPString& out, const char16_t* text);
/// The text's last extension with its dot, or empty.
void getExtensionOf(CPString& out, const char16_t* text);
/// Joins a folder, a name and an extension, adding a backslash and a dot
/// only where neither side has one. Any part may be null.
void makePath(CPString& out, const char16_t* folder, const char16_t* name, const char16_t* extension);

}  // namespace base
