#include "base/io/ini_file.h"

#include <algorithm>

#include "base/io/disk_file.h"
#include "platform/os/file.h"

namespace base {

namespace {

constexpr std::uint32_t kLineCapacity = 1024;
constexpr std::uint32_t kOpenForReading = kFileRead;
constexpr std::uint32_t kCreateForWriting = kFileCreate | kFileWrite;

std::u16string keyOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

// --- CPIniSection ---------------------------------------------------------------------------------------------

bool CPIniSection::getValue(const char16_t* key, CPString& value) const {
    const auto found = values_.find(keyOf(key));
    if (found == values_.end()) return false;
    value = found->second;
    return true;
}

bool CPIniSection::setValue(const char16_t* key, const CPString& value) {
    auto name = keyOf(key);
    const auto found = values_.find(name);
    if (found == values_.end()) {
        values_.emplace(name, value);
        order_.push_back(std::move(name));
        modified_ = true;
    } else if (found->second != value) {
        found->second = value;
        modified_ = true;
    }
    return true;
}

void CPIniSection::getKeys(CPArray<CPString>& keys) const {
    for (const auto& name : order_) keys.add(CPString(name.c_str()));
}

bool CPIniSection::hasKey(const char16_t* key) const { return values_.count(keyOf(key)) != 0; }

bool CPIniSection::removeKey(const char16_t* key) {
    const auto name = keyOf(key);
    if (values_.erase(name) == 0) return false;
    order_.erase(std::find(order_.begin(), order_.end(), name));
    modified_ = true;
    return true;
}

namespace {

/// A value is written in quotes exactly when it would not read back as it is without them: with blanks at its ends
/// (the reader trims them), beginning with a quote (the reader takes it off), or empty behind a one-letter key (the
/// line would be too short to count).
bool needsQuotes(const std::u16string& key, const CPString& value) {
    if (value.isEmpty()) return key.size() < 2;
    CPString trimmed = value;
    trimmed.trim();
    return !(trimmed == value) || value[0] == u'"';
}

}  // namespace

void CPIniSection::appendText(CPString& text) const {
    text += CPString(u"[") + name_ + CPString(u"]\r\n");
    for (const auto& name : order_) {
        const CPString& value = values_.at(name);
        const CPString written = needsQuotes(name, value) ? CPString(u"\"") + value + CPString(u"\"") : value;
        text += CPString(name.c_str()) + CPString(u"=") + written + CPString(u"\r\n");
    }
}

// --- CPIniFile: the file ----------------------------------------------------------------------------------------

CPIniFile::~CPIniFile() {
    // A destructor has no one to tell; owners that must know whether the changes reached the disk save first.
    if (modified_) (void)save(false);
}

void CPIniFile::clear() {
    sections_.clear();
    byName_.clear();
    selected_ = nullptr;
    path_.empty();
    modified_ = false;
}

CPIniSection* CPIniFile::findSection(const char16_t* name) const {
    const auto found = byName_.find(keyOf(name));
    return found == byName_.end() ? nullptr : found->second;
}

CPIniSection* CPIniFile::addSection(const CPString& name) {
    sections_.push_back(std::make_unique<CPIniSection>(name));
    CPIniSection* section = sections_.back().get();
    byName_.emplace(keyOf(name), section);
    return section;
}

void CPIniFile::takeLine(CPString line, CPIniSection*& current) {
    line.trim();
    const int length = line.getLength();
    if (length == 0 || line[0] == u';' || line[0] == u'#') return;
    if (line[0] == u'[') {
        if (line[length - 1] != u']') return;
        CPString name = line.mid(1, length - 2);
        name.trim();
        current = findSection(name);
        if (!current) current = addSection(name);
        return;
    }
    if (!current || length < 3) return;
    const int equals = line.find(u'=');
    if (equals <= 0) return;
    CPString key = line.left(equals);
    CPString value = line.mid(equals + 1);
    key.trim();
    value.trim();
    if (value.getLength() > 0 && value[0] == u'"') {
        if (value.getLength() < 2 || value[value.getLength() - 1] != u'"') return;
        value = value.mid(1, value.getLength() - 2);
    }
    current->setValue(key, value);
}

HRESULT CPIniFile::load(const char16_t* path) {
    if (!path || !*path) return E_FAIL;
    clear();
    path_ = path;

    CPDiskFile file;
    const HRESULT opened = file.open(path, kOpenForReading, textMode_);
    if (failed(opened)) return opened;

    char16_t buffer[kLineCapacity];
    CPString line;
    CPIniSection* current = nullptr;
    for (;;) {
        std::uint32_t count = 0;
        const HRESULT hr = file.readLine(buffer, kLineCapacity, &count);
        if (hr != S_OK && hr != kLineContinues) break;
        line += CPString(buffer, static_cast<int>(count));
        // Only an overlong read continues the line: a line of exactly the buffer's length less one is complete.
        if (hr == kLineContinues) continue;
        takeLine(line, current);
        line.empty();
    }
    if (!line.isEmpty()) takeLine(line, current);

    for (auto& section : sections_) section->setModified(false);
    modified_ = false;
    selected_ = nullptr;
    base::ignoreResult(file.close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    return S_OK;
}

CPString CPIniFile::buildText() {
    CPString text;
    bool first = true;
    for (auto& section : sections_) {
        if (!first) text += CPString(u"\r\n");
        first = false;
        section->appendText(text);
        section->setModified(false);
    }
    return text;
}

HRESULT CPIniFile::save(bool clearAfter) {
    if (!modified_ || sections_.empty() || path_.isEmpty()) {
        if (clearAfter) clear();
        return S_OK;
    }
    // Written beside the file and renamed over it: a full disk or a failed write leaves the old file in place.
    const CPString beside = path_ + CPString(u".new");
    const CPString text = buildText();
    HRESULT hr;
    {
        CPDiskFile file;
        hr = file.open(beside, kCreateForWriting, textMode_);
        if (failed(hr)) return hr;
        std::uint32_t written = 0;
        hr = text.isEmpty() ? S_OK : file.writeText(text, static_cast<std::uint32_t>(text.getLength()), &written);
        if (succeeded(hr) && written != static_cast<std::uint32_t>(text.getLength())) hr = E_FAIL;
        if (succeeded(hr)) hr = file.flush();
        const HRESULT closed = file.close();
        if (succeeded(hr)) hr = closed;
    }
    // The new text keeps the access rights of the file it replaces: a settings file kept from other users stays so.
    if (succeeded(hr) && platform::fileExists(path_.getTextPtr())) {
        const auto kept = platform::copyAccessRights(path_.getTextPtr(), beside.getTextPtr());
        if (kept != platform::ERROR_SUCCESS) hr = fromWin32(kept);
    }
    if (succeeded(hr)) hr = fromWin32(platform::replaceDurably(beside.getTextPtr(), path_.getTextPtr()));
    if (failed(hr)) {
        platform::deleteFile(beside.getTextPtr());
        return hr;
    }
    modified_ = false;
    if (clearAfter) clear();
    return S_OK;
}

bool CPIniFile::attach(const char16_t* path) {
    clear();
    if (path && *path && platform::fileExists(path)) {
        if (failed(load(path))) {
            clear();
            return false;
        }
    }
    path_ = path;
    return true;
}

HRESULT CPIniFile::open(const char16_t* path, const char16_t* section) {
    modified_ = false;
    if (!path || !section) return E_FAIL;
    const HRESULT hr = load(path);
    if (failed(hr)) return hr;
    if (!selectSection(section)) {
        clear();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CPIniFile::openSection(const char16_t* path, const char16_t* section) {
    const bool otherFile = path_ != path;
    if (otherFile && !attach(path)) {
        clear();
        return E_FAIL;
    }
    if (!section || !createSection(section)) {
        if (otherFile) clear();
        return E_FAIL;
    }
    return S_OK;
}

bool CPIniFile::createSection(const char16_t* name) {
    if (!name) return false;
    if (selectSection(name)) return true;
    selected_ = addSection(CPString(name));
    modified_ = true;
    return true;
}

bool CPIniFile::selectSection(const char16_t* name) {
    CPIniSection* section = findSection(name);
    if (!section) return false;
    selected_ = section;
    return true;
}

bool CPIniFile::hasSection(const char16_t* name) const { return findSection(name) != nullptr; }

// --- CPIniFile: the settings store -------------------------------------------------------------------------------

HRESULT CPIniFile::readString(CPString& value, const char16_t* key) {
    if (!selected_ || !selected_->getValue(key, value)) return E_FAIL;
    return S_OK;
}

HRESULT CPIniFile::readStringToBuffer(char16_t* buffer, const char16_t* key, std::uint32_t size, std::uint32_t* type) {
    CPString value;
    if (!buffer || failed(readString(value, key))) return E_FAIL;
    if (static_cast<std::uint32_t>(value.getLength()) >= size) return E_FAIL;
    std::copy(value.getTextPtr(), value.getTextPtr() + value.getLength() + 1, buffer);
    if (type) *type = kRegString;
    return S_OK;
}

HRESULT CPIniFile::readBinary(std::uint8_t* buffer, const char16_t* key, std::uint32_t size) {
    CPString value;
    if (failed(readString(value, key))) return E_FAIL;
    CPArray<CPString> items;
    value.split(u',', items);
    while (!items.isEmpty() && items[items.getSize() - 1].isEmpty()) items.removeAt(items.getSize() - 1);
    if (size < items.getSize()) return E_FAIL;
    if (!buffer) return items.isEmpty() ? S_OK : E_FAIL;
    HRESULT hr = S_OK;
    for (std::uint32_t i = 0; i < items.getSize(); ++i) {
        const std::int32_t number = items[i].scan(u"%d");
        buffer[i] = static_cast<std::uint8_t>(number & 0xFF);
        if (number < 0 || number > 255) hr = E_FAIL;
    }
    return hr;
}

HRESULT CPIniFile::readDWord(std::uint32_t& value, const char16_t* key) {
    CPString text;
    if (failed(readString(text, key))) return E_FAIL;
    value = static_cast<std::uint32_t>(text.scan(u"%d"));
    return S_OK;
}

HRESULT CPIniFile::storeValue(const char16_t* key, const CPString& value) {
    if (!selected_ || !key) return E_FAIL;
    selected_->setValue(key, value);
    if (selected_->isModified()) modified_ = true;
    return S_OK;
}

HRESULT CPIniFile::writeString(const char16_t* text, const char16_t* key, std::uint32_t) {
    return storeValue(key, CPString(text));
}

HRESULT CPIniFile::writeBinary(const std::uint8_t* bytes, const char16_t* key, std::uint32_t count) {
    CPString text;
    for (std::uint32_t i = 0; i < count; ++i) {
        CPString item;
        item.format(i == 0 ? u"%d" : u",%d", static_cast<int>(bytes[i]));
        text += item;
    }
    return storeValue(key, text);
}

HRESULT CPIniFile::writeDWord(std::uint32_t value, const char16_t* key) {
    CPString text;
    text.format(u"%d", static_cast<std::int32_t>(value));
    return storeValue(key, text);
}

HRESULT CPIniFile::getValueInfo(const char16_t*, std::uint32_t*, std::uint32_t*) { return E_NOTIMPL; }

HRESULT CPIniFile::enumSections(CPArray<CPString>& names) {
    for (const auto& section : sections_) names.add(section->getName());
    return names.isEmpty() ? E_FAIL : S_OK;
}

HRESULT CPIniFile::enumSectionsRaw(CPArray<char16_t*>&) { return E_FAIL; }

HRESULT CPIniFile::enumKeys(CPArray<CPString>& names) {
    names.removeAll();
    if (selected_) selected_->getKeys(names);
    return names.isEmpty() ? E_FAIL : S_OK;
}

HRESULT CPIniFile::enumKeysRaw(CPArray<char16_t*>&) { return E_FAIL; }

HRESULT CPIniFile::deleteSection(const char16_t* name) {
    CPIniSection* section = findSection(name);
    if (!section) return E_FAIL;
    if (selected_ == section) selected_ = nullptr;
    byName_.erase(keyOf(name));
    sections_.erase(std::find_if(sections_.begin(), sections_.end(),
                                 [section](const auto& owned) { return owned.get() == section; }));
    modified_ = true;
    return S_OK;
}

HRESULT CPIniFile::deleteKey(const char16_t* key) {
    // A removal is a change like any other: without the file's flag a later save would bring the key back.
    if (selected_ && selected_->removeKey(key)) modified_ = true;
    return S_OK;
}

}  // namespace base
