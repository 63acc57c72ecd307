/*
 * Implements the settings interface on the platform's registry store, one open key per object.
 * Opening, creating and reopening meet in openOrCreate, which closes the previous key before it
 * takes the new one. Reads fetch the whole value into a temporary vector and check its size before
 * copying, and store errors are turned into result codes on the way out. Deleting a section
 * recurses through deleteKeyTree, which makes a fresh object for each level. The free functions at
 * the end use short-lived objects whose destructors close their keys.
 */
#include "base/io/registry.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/registry_store.h"

namespace base {

using platform::RegistryStore;

namespace {

constexpr std::uint32_t kNameBufferUnits = 260;
constexpr char16_t kBrowserKey[] = u"Software\\Microsoft\\Internet Explorer";
constexpr char16_t kBrowserVersionValue[] = u"Version";
constexpr std::uint32_t kBrowserVersionBytes = 32;

HRESULT codeOf(platform::Error error) { return error == platform::ERROR_SUCCESS ? S_OK : fromWin32(error); }

// A string_view must not be built from a null pointer, so null becomes an empty name here.
std::u16string_view nameOf(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

RegistryStore& store() { return RegistryStore::instance(); }

// The extra unit is zeroed by the empty parentheses and serves as the terminator. The array comes
// from new[], so whoever receives it must release it with delete[].
char16_t* copyOf(const std::u16string& name) {
    auto* copy = new char16_t[name.size() + 1]();
    std::copy(name.begin(), name.end(), copy);
    return copy;
}

}  // namespace

// Without a path only the root is kept, and parentKey() then answers with that root until a key is
// opened.
CPRegistryEx::CPRegistryEx(RegistryKey root, const char16_t* subKey, std::uint32_t access) : root_(root) {
    if (!subKey) return;
    // isOpen() tells the owner whether the key could be had either way.
    if (failed(open(root, subKey, access))) (void)create(root, subKey, nullptr, 0, access, nullptr, nullptr);
}

CPRegistryEx::~CPRegistryEx() {
    base::ignoreResult(close(), "closing a file that was only read, or whose writes were checked, loses nothing");
}

HRESULT CPRegistryEx::openOrCreate(RegistryKey root, const char16_t* subKey, bool create, std::uint32_t* disposition) {
    base::ignoreResult(close(), "closing a file that was only read, or whose writes were checked, loses nothing");
    // The root is remembered even when the opening fails below, so later section calls work from
    // the new root.
    root_ = root;
    if (!subKey) return fromWin32(platform::ERROR_BADKEY);
    platform::RegistryHandle key = 0;
    bool created = false;
    const platform::Error error =
        create ? store().createKey(root, subKey, key, created) : store().openKey(root, subKey, key);
    open_ = error == platform::ERROR_SUCCESS ? 1 : 0;
    if (!open_) return codeOf(error);
    key_ = key;
    name_ = subKey;
    // The flag stays false for a plain open, which therefore reports an existing key.
    if (disposition) *disposition = created ? kKeyCreatedNew : kKeyOpenedExisting;
    return S_OK;
}

HRESULT CPRegistryEx::open(RegistryKey root, const char16_t* subKey, std::uint32_t) {
    return openOrCreate(root, subKey, false, nullptr);
}

HRESULT CPRegistryEx::create(RegistryKey root, const char16_t* subKey, const char16_t*, std::uint32_t, std::uint32_t,
                             const void*, std::uint32_t* disposition) {
    return openOrCreate(root, subKey, true, disposition);
}

HRESULT CPRegistryEx::reopen() {
    // The copy is needed because openOrCreate closes first, and close() empties name_ while the
    // path is still wanted. If the opening then fails, the remembered path is gone.
    const CPString path = name_;
    return openOrCreate(root_, path.isEmpty() ? nullptr : path.getTextPtr(), true, nullptr);
}

// The handle is forgotten whatever the store answers, so a second call does nothing and returns
// S_OK. The root stays for parentKey().
HRESULT CPRegistryEx::close() {
    HRESULT hr = S_OK;
    if (key_) hr = codeOf(store().closeKey(key_));
    key_ = 0;
    open_ = 0;
    name_.empty();
    return hr;
}

HRESULT CPRegistryEx::readString(CPString& value, const char16_t* key) {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    const HRESULT hr = codeOf(store().queryValue(key_, nameOf(key), type, data));
    if (failed(hr)) return hr;
    // Whole 16-bit units only: a value of 5 bytes gives 2 characters and its last byte is dropped.
    std::u16string text(data.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), data.data(), text.size() * 2);
    value = CPString(text.c_str(), static_cast<int>(text.size()));
    return S_OK;
}

HRESULT CPRegistryEx::readStringToBuffer(char16_t* buffer, const char16_t* key, std::uint32_t size,
                                         std::uint32_t* type) {
    std::uint32_t valueType = 0;
    std::vector<std::uint8_t> data;
    const HRESULT hr = codeOf(store().queryValue(key_, nameOf(key), valueType, data));
    if (failed(hr)) return hr;
    // Set before the size test, so a caller whose buffer is too small still learns the type.
    if (type) *type = valueType;
    if (!buffer || data.size() > static_cast<std::size_t>(size) * 2) return fromWin32(platform::ERROR_MORE_DATA);
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    // A value stored without its terminator still reads as a text when there is room for one.
    if (data.size() / 2 < size) buffer[data.size() / 2] = 0;
    return S_OK;
}

HRESULT CPRegistryEx::readBinary(std::uint8_t* buffer, const char16_t* key, std::uint32_t size) {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    const HRESULT hr = codeOf(store().queryValue(key_, nameOf(key), type, data));
    if (failed(hr)) return hr;
    if (data.size() > size) return fromWin32(platform::ERROR_MORE_DATA);
    // Tested before the buffer, so an empty value can be read with a null buffer. The number of
    // bytes copied is not reported; getValueInfo gives it.
    if (data.empty()) return S_OK;
    if (!buffer) return fromWin32(platform::ERROR_MORE_DATA);
    std::memcpy(buffer, data.data(), data.size());
    return S_OK;
}

// The stored type is not compared, only the size. Shorter values are extended with zeros: the
// bytes 34 12 (hex) give 0x1234, and an empty value gives 0.
HRESULT CPRegistryEx::readDWord(std::uint32_t& value, const char16_t* key) {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    const HRESULT hr = codeOf(store().queryValue(key_, nameOf(key), type, data));
    if (failed(hr)) return hr;
    if (data.size() > 4) return fromWin32(platform::ERROR_MORE_DATA);
    std::uint32_t read = 0;
    for (std::size_t i = 0; i < data.size(); ++i) read |= static_cast<std::uint32_t>(data[i]) << (8 * i);
    value = read;
    return S_OK;
}

HRESULT CPRegistryEx::writeString(const char16_t* text, const char16_t* key, std::uint32_t type) {
    const std::u16string_view view = nameOf(text);
    // The size counts bytes and includes the terminator: "ab" takes 6 and an empty text 2. A null
    // text stores no bytes at all, which keeps it distinct from an empty one.
    const std::uint32_t bytes = text ? static_cast<std::uint32_t>((view.size() + 1) * 2) : 0;
    std::vector<std::uint8_t> data(bytes, 0);
    if (!view.empty()) std::memcpy(data.data(), view.data(), view.size() * 2);
    return codeOf(store().setValue(key_, nameOf(key), type, data.data(), bytes));
}

HRESULT CPRegistryEx::writeBinary(const std::uint8_t* bytes, const char16_t* key, std::uint32_t count) {
    // A null pointer forces the count to 0, so the store is never told to read bytes that are not
    // there.
    return codeOf(store().setValue(key_, nameOf(key), kRegBinary, bytes, bytes ? count : 0));
}

HRESULT CPRegistryEx::writeDWord(std::uint32_t value, const char16_t* key) {
    // Least significant byte first whatever the host's byte order, matching how readDWord puts the
    // value together.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    return codeOf(store().setValue(key_, nameOf(key), kRegDWord, bytes, 4));
}

// Reads the complete value just to measure it, so the cost grows with its size. The size is in
// bytes, and either output may be null.
HRESULT CPRegistryEx::getValueInfo(const char16_t* key, std::uint32_t* type, std::uint32_t* size) {
    std::uint32_t valueType = 0;
    std::vector<std::uint8_t> data;
    const HRESULT hr = codeOf(store().queryValue(key_, nameOf(key), valueType, data));
    if (failed(hr)) return hr;
    if (type) *type = valueType;
    if (size) *size = static_cast<std::uint32_t>(data.size());
    return S_OK;
}

HRESULT CPRegistryEx::enumSections(CPArray<CPString>& names) {
    for (std::uint32_t i = 0;; ++i) {
        std::u16string name;
        const platform::Error error = store().enumKey(key_, i, name);
        if (error == platform::ERROR_NO_MORE_ITEMS) return S_OK;
        if (error != platform::ERROR_SUCCESS) return codeOf(error);
        // The limit leaves room for a terminator, so 259 characters pass and 260 do not. Names
        // added before an error stay in the array.
        if (name.size() >= kNameBufferUnits) return fromWin32(platform::ERROR_MORE_DATA);
        names.add(CPString(name.c_str(), static_cast<int>(name.size())));
    }
}

// The caller owns the strings, including those already added when an error is returned.
HRESULT CPRegistryEx::enumSectionsRaw(CPArray<char16_t*>& names) {
    std::uint32_t count = 0, longest = 0;
    HRESULT hr = codeOf(store().keyInfo(key_, count, longest));
    if (failed(hr)) return hr;
    std::uint32_t added = 0;
    for (std::uint32_t i = 0;; ++i) {
        std::u16string name;
        const platform::Error error = store().enumKey(key_, i, name);
        if (error == platform::ERROR_NO_MORE_ITEMS) break;
        if (error != platform::ERROR_SUCCESS) return codeOf(error);
        names.add(copyOf(name));
        ++added;
    }
    // A difference means that the number of sub-keys found does not match the one reported at the
    // start, for instance because another process changed the key meanwhile.
    return added == count ? S_OK : E_FAIL;
}

HRESULT CPRegistryEx::enumKeys(CPArray<CPString>& names) {
    for (std::uint32_t i = 0;; ++i) {
        std::u16string name;
        const platform::Error error = store().enumValue(key_, i, name);
        if (error == platform::ERROR_NO_MORE_ITEMS) return S_OK;
        if (error != platform::ERROR_SUCCESS) return codeOf(error);
        if (name.size() >= kNameBufferUnits) return fromWin32(platform::ERROR_MORE_DATA);
        names.add(CPString(name.c_str(), static_cast<int>(name.size())));
    }
}

// Same ownership as enumSectionsRaw, but over the values of the key and without comparing a count.
HRESULT CPRegistryEx::enumKeysRaw(CPArray<char16_t*>& names) {
    for (std::uint32_t i = 0;; ++i) {
        std::u16string name;
        const platform::Error error = store().enumValue(key_, i, name);
        if (error == platform::ERROR_NO_MORE_ITEMS) return S_OK;
        if (error != platform::ERROR_SUCCESS) return codeOf(error);
        names.add(copyOf(name));
    }
}

// Works depth first. If A holds B and B holds C, deleting A removes C, then B, then A. The name is
// relative to the open key, or to the root when none is open.
HRESULT CPRegistryEx::deleteSection(const char16_t* name) {
    if (!name) return fromWin32(platform::ERROR_BADKEY);
    if (open_ && name_ == name) return fromWin32(platform::ERROR_ACCESS_DENIED);
    const RegistryKey parent = parentKey();
    // Every sub-key is tried; the first that could not be deleted is the answer.
    HRESULT below = S_OK;
    {
        // The inner block ends the child's life, and with it its open handle, before the key
        // itself is deleted below. Because the child is created when missing, a name that does not
        // exist is made and then removed.
        CPRegistryEx child(parent);
        const HRESULT hr = child.create(parent, name, nullptr, 0, kKeyAllAccess, nullptr, nullptr);
        if (failed(hr)) return hr;
        CPArray<CPString> names;
        // A key whose sub-keys cannot be listed has none to delete first; deleting it then reports the rest.
        (void)child.enumSections(names);
        // The names were all collected beforehand, as deleting during an enumeration by index
        // would shift the remaining keys and skip some.
        for (const auto& sub : names) {
            const HRESULT gone = deleteKeyTree(child.getKey(), sub);
            if (failed(gone) && succeeded(below)) below = gone;
        }
    }
    const HRESULT hr = codeOf(store().deleteKey(parent, name));
    return failed(below) ? below : hr;
}

HRESULT CPRegistryEx::deleteKey(const char16_t* key) { return codeOf(store().deleteValue(key_, nameOf(key))); }

HRESULT deleteKeyTree(RegistryKey root, const char16_t* subKey) {
    // Nothing is opened here, so parentKey() yields the given root and the refusal to delete the
    // object's own key does not apply.
    CPRegistryEx parent(root);
    return parent.deleteSection(subKey);
}

bool registryKeyExists(RegistryKey root, const char16_t* subKey) {
    CPRegistryEx key(root, subKey, kKeyRead);
    return key.isOpen();
}

bool getInternetExplorerVersion(std::uint16_t& major, std::uint16_t& minor, std::uint16_t& build,
                                std::uint16_t& subBuild, char16_t* text, std::uint32_t textSize) {
    CPRegistryEx key(kHKeyLocalMachine);
    if (failed(key.open(kHKeyLocalMachine, kBrowserKey, kKeyRead))) return false;
    char16_t version[kBrowserVersionBytes / 2] = {};
    if (failed(key.readStringToBuffer(version, kBrowserVersionValue, kBrowserVersionBytes / 2))) return false;
    // A value that fills all 16 units leaves no terminator, and both loops below stop only at a
    // zero or at their own limits.
    version[kBrowserVersionBytes / 2 - 1] = 0;
    std::uint32_t parts[4] = {0, 0, 0, 0};
    int part = 0;
    // "9.11.19041.0" gives 9, 11, 19041 and 0. Missing parts stay 0, and the first character that
    // is neither digit nor dot ends the parse, so "8.0b" gives 8 and 0.
    for (const char16_t* c = version; *c && part < 4; ++c) {
        if (*c >= u'0' && *c <= u'9') {
            parts[part] = parts[part] * 10 + static_cast<std::uint32_t>(*c - u'0');
        } else if (*c == u'.') {
            ++part;
        } else {
            break;
        }
    }
    major = static_cast<std::uint16_t>(parts[0]);
    minor = static_cast<std::uint16_t>(parts[1]);
    build = static_cast<std::uint16_t>(parts[2]);
    subBuild = static_cast<std::uint16_t>(parts[3]);
    if (text && textSize) {
        std::uint32_t i = 0;
        // Stops one short of textSize to keep room for the terminator: with a size of 4, "9.11" is
        // cut to "9.1".
        for (; i + 1 < textSize && version[i]; ++i) text[i] = version[i];
        text[i] = 0;
    }
    return major != 0;
}

}  // namespace base
