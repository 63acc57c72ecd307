#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/io/settings.h"

namespace base {

/// Text modes of an ini file, as the disk file takes them.
inline constexpr int kIniTextAnsi = 0;
inline constexpr int kIniTextUtf16 = 1;

/// One "[name]" block of an ini file: key names mapped to value texts. Names compare exactly, unit by unit.
class CPIniSection {
public:
    explicit CPIniSection(const CPString& name) : name_(name) {}

    const CPString& getName() const { return name_; }
    bool getValue(const char16_t* key, CPString& value) const;
    /// Adds or changes the key; the section counts as modified only when the key is new or the value differs.
    bool setValue(const char16_t* key, const CPString& value);
    /// Appends the key names in the order they were first stored.
    void getKeys(CPArray<CPString>& keys) const;
    bool hasKey(const char16_t* key) const;
    /// Removes the key; true when it was there.
    bool removeKey(const char16_t* key);
    std::size_t getKeyCount() const { return order_.size(); }

    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }

    /// The section in its written form: "[name]" and one "key=value" line per key, each ended by CR LF.
    void appendText(CPString& text) const;

private:
    CPString name_;
    std::unordered_map<std::u16string, CPString> values_;
    std::vector<std::u16string> order_;
    bool modified_ = false;
};

/// An ini file held wholly in memory: loaded at once, changed there, written back whole when it was modified.
/// Sections and keys keep the order in which they were read or added.
///
/// The text format: lines end in CR LF, LF or CR; lines are trimmed; ";" or "#" starts a comment; "[name]" starts
/// a section; "key=value" (at least 3 characters, "=" not first) belongs to the current section, key and value
/// trimmed, and a value in double quotes loses them (an opening quote without a closing one drops the line).
/// Anything else, and every line before the first section, is ignored.
///
/// Saving writes the whole text beside the file and renames it over the old one, so a failed write leaves the
/// file as it was.
class CPIniFile : public CPSettings {
public:
    explicit CPIniFile(int textMode = kIniTextAnsi) : textMode_(textMode) {}
    /// Saves when modified.
    ~CPIniFile() override;
    CPIniFile(const CPIniFile&) = delete;
    CPIniFile& operator=(const CPIniFile&) = delete;

    [[nodiscard]] HRESULT load(const char16_t* path);
    /// Writes the file when it is modified, holds a section and has a path. With `clearAfter` everything is
    /// cleared after a successful save.
    [[nodiscard]] HRESULT save(bool clearAfter = false);
    /// Clears, then loads the file at the path when one exists; the path is remembered either way.
    bool attach(const char16_t* path);
    /// Loads the file and selects an existing section.
    [[nodiscard]] HRESULT open(const char16_t* path, const char16_t* section);
    /// Switches to the file at the path when it is another one (unsaved changes are dropped), then selects the
    /// section, creating it when missing.
    [[nodiscard]] HRESULT openSection(const char16_t* path, const char16_t* section);
    /// Selects the section, creating an empty one when missing.
    bool createSection(const char16_t* name);
    bool selectSection(const char16_t* name);
    bool hasSection(const char16_t* name) const;
    void clear();

    bool isModified() const { return modified_; }
    const CPString& getPath() const { return path_; }
    int getTextMode() const { return textMode_; }
    /// The whole file in its written form.
    CPString buildText();

    HRESULT readString(CPString& value, const char16_t* key) override;
    HRESULT readStringToBuffer(char16_t* buffer, const char16_t* key, std::uint32_t size,
                               std::uint32_t* type = nullptr) override;
    HRESULT readBinary(std::uint8_t* buffer, const char16_t* key, std::uint32_t size) override;
    HRESULT readDWord(std::uint32_t& value, const char16_t* key) override;
    [[nodiscard]] HRESULT writeString(const char16_t* text, const char16_t* key,
                                      std::uint32_t type = kRegString) override;
    [[nodiscard]] HRESULT writeBinary(const std::uint8_t* bytes, const char16_t* key, std::uint32_t count) override;
    [[nodiscard]] HRESULT writeDWord(std::uint32_t value, const char16_t* key) override;
    HRESULT getValueInfo(const char16_t* key, std::uint32_t* type, std::uint32_t* size) override;
    HRESULT enumSections(CPArray<CPString>& names) override;
    HRESULT enumSectionsRaw(CPArray<char16_t*>& names) override;
    HRESULT enumKeys(CPArray<CPString>& names) override;
    HRESULT enumKeysRaw(CPArray<char16_t*>& names) override;
    [[nodiscard]] HRESULT deleteSection(const char16_t* name) override;
    [[nodiscard]] HRESULT deleteKey(const char16_t* key) override;

private:
    CPIniSection* findSection(const char16_t* name) const;
    CPIniSection* addSection(const CPString& name);
    void takeLine(CPString line, CPIniSection*& current);
    [[nodiscard]] HRESULT storeValue(const char16_t* key, const CPString& value);

    std::vector<std::unique_ptr<CPIniSection>> sections_;
    std::unordered_map<std::u16string, CPIniSection*> byName_;
    CPIniSection* selected_ = nullptr;
    int textMode_;
    CPString path_;
    bool modified_ = false;
};

}  // namespace base
