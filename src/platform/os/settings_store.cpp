#include "platform/os/settings_store.h"

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/os/path.h"
#include "platform/os/text.h"

namespace platform {

struct SettingsStore::Node {
    struct Value {
        std::u16string name;
        ValueType type;
        std::vector<std::uint8_t> data;
    };
    std::u16string name;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<Value> values;

    Node* child(std::u16string_view wanted) {
        for (auto& c : children)
            if (equalsNoCase(c->name, wanted)) return c.get();
        return nullptr;
    }
    Value* value(std::u16string_view wanted) {
        for (auto& v : values)
            if (equalsNoCase(v.name, wanted)) return &v;
        return nullptr;
    }
};

namespace {

constexpr const char16_t* kRootNames[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE",
                                          u"HKEY_USERS"};

std::vector<std::u16string_view> splitKeyPath(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i)
        if (i == path.size() || path[i] == u'\\') {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

std::string escape(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool edge = (i == 0 || i + 1 == text.size()) && (c == ' ' || c == '\t');
        if (c < 0x20 || c == '%' || c == '=' || c == '[' || c == ']' || c == '\\' || c == 0x7F || edge) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += char(high * 16 + low);
        i += 2;
    }
    return true;
}

void writeNode(std::ostream& out, const SettingsStore::Node& node, const std::string& path) {
    if (!path.empty()) {
        out << '[' << path << "]\n";
        for (const auto& v : node.values) {
            out << escape(toUtf8(v.name)) << '=' << std::uint32_t(v.type) << ':';
            static const char digits[] = "0123456789abcdef";
            for (const std::uint8_t b : v.data) out << digits[b >> 4] << digits[b & 15];
            out << '\n';
        }
    }
    for (const auto& c : node.children) {
        // Key names are written whole; a backslash inside one cannot occur.
        std::string name;
        for (const char ch : toUtf8(c->name))
            name += (ch == ']' || ch == '%' || ch == '\n') ? escape(std::string(1, ch)) : std::string(1, ch);
        writeNode(out, *c, path.empty() ? name : path + "\\" + name);
    }
}

std::filesystem::path userStoreFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::filesystem::path folder;
    if (config && *config == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::filesystem::path(home && *home ? home : "/tmp") / ".config";
    }
    return folder / "Wendar" / "registry";
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)), root_(std::make_unique<Node>()) {}

SettingsStore::~SettingsStore() = default;

SettingsStore& SettingsStore::user() {
    static SettingsStore store(userStoreFile());
    return store;
}

Error SettingsStore::load() {
    if (loaded_) return loadError_;
    loaded_ = true;
    std::ifstream in(file_, std::ios::binary);
    if (!in) return loadError_ = ERROR_SUCCESS;  // a store not yet written is empty
    std::string line;
    Node* key = nullptr;
    auto fresh = std::make_unique<Node>();
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line.front() == '[') {
            if (line.back() != ']') return loadError_ = ERROR_BADDB;
            std::string path;
            if (!unescape(std::string_view(line).substr(1, line.size() - 2), path)) return loadError_ = ERROR_BADDB;
            key = fresh.get();
            const std::u16string keyPath = fromUtf8(path);
            for (const auto part : splitKeyPath(keyPath)) {
                Node* next = key->child(part);
                if (!next) {
                    key->children.push_back(std::make_unique<Node>());
                    next = key->children.back().get();
                    next->name = std::u16string(part);
                }
                key = next;
            }
            continue;
        }
        const auto equals = line.find('=');
        const auto colon = line.find(':', equals == std::string::npos ? 0 : equals);
        if (!key || equals == std::string::npos || colon == std::string::npos) return loadError_ = ERROR_BADDB;
        std::string name;
        if (!unescape(std::string_view(line).substr(0, equals), name)) return loadError_ = ERROR_BADDB;
        Node::Value value{fromUtf8(name), ValueType(std::strtoul(line.c_str() + equals + 1, nullptr, 10)), {}};
        const std::string_view hex = std::string_view(line).substr(colon + 1);
        if (hex.size() % 2) return loadError_ = ERROR_BADDB;
        for (size_t i = 0; i < hex.size(); i += 2) {
            const int high = hexDigit(hex[i]), low = hexDigit(hex[i + 1]);
            if (high < 0 || low < 0) return loadError_ = ERROR_BADDB;
            value.data.push_back(std::uint8_t(high * 16 + low));
        }
        if (Node::Value* existing = key->value(value.name)) {
            *existing = std::move(value);
        } else {
            key->values.push_back(std::move(value));
        }
    }
    root_ = std::move(fresh);
    return loadError_ = ERROR_SUCCESS;
}

Error SettingsStore::save() {
    if (const Error error = load()) return error;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    const auto temporary = file_.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return ERROR_ACCESS_DENIED;
        out << "; Wendar settings\n";
        writeNode(out, *root_, "");
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, ec);
            return ERROR_DISK_FULL;
        }
    }
    if (std::rename(temporary.c_str(), file_.c_str()) != 0) {
        const Error error = fromErrno(errno);
        std::filesystem::remove(temporary, ec);
        return error;
    }
    return ERROR_SUCCESS;
}

Error SettingsStore::find(std::u16string_view path, bool create, Node*& out, bool* created) {
    if (created) *created = false;
    if (const Error error = load()) return error;
    Node* key = root_.get();
    for (const auto part : splitKeyPath(path)) {
        Node* next = key->child(part);
        if (!next) {
            if (!create) return ERROR_FILE_NOT_FOUND;
            key->children.push_back(std::make_unique<Node>());
            next = key->children.back().get();
            next->name = std::u16string(part);
            if (created) *created = true;
        }
        key = next;
    }
    out = key;
    return ERROR_SUCCESS;
}

Error RegistryKey::open(RegistryRoot root, std::u16string_view path, bool create, bool* created) {
    return open(SettingsStore::user(), root, path, create, created);
}

Error RegistryKey::open(SettingsStore& store, RegistryRoot root, std::u16string_view path, bool create, bool* created) {
    std::u16string full = kRootNames[int(root)];
    if (!path.empty()) {
        full += u'\\';
        full += path;
    }
    SettingsStore::Node* found = nullptr;
    bool made = false;
    if (const Error error = store.find(full, create, found, &made)) return error;
    if (made)
        if (const Error error = store.save()) return error;
    if (created) *created = made;
    store_ = &store;
    path_ = std::move(full);
    return ERROR_SUCCESS;
}

Error RegistryKey::open(const RegistryKey& parent, std::u16string_view path, bool create, bool* created) {
    if (!parent.store_) return ERROR_INVALID_HANDLE;
    SettingsStore& store = *parent.store_;
    std::u16string full = parent.path_;
    if (!path.empty()) {
        full += u'\\';
        full += path;
    }
    SettingsStore::Node* found = nullptr;
    bool made = false;
    if (const Error error = store.find(full, create, found, &made)) return error;
    if (made)
        if (const Error error = store.save()) return error;
    if (created) *created = made;
    store_ = &store;
    path_ = std::move(full);
    return ERROR_SUCCESS;
}

Error RegistryKey::node(SettingsStore::Node*& out) const {
    if (!store_) return ERROR_INVALID_HANDLE;
    return store_->find(path_, false, out);
}

Error RegistryKey::queryValue(std::u16string_view name, ValueType& type, std::vector<std::uint8_t>& data) const {
    SettingsStore::Node* key = nullptr;
    if (const Error error = node(key)) return error;
    const auto* value = key->value(name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    type = value->type;
    data = value->data;
    return ERROR_SUCCESS;
}

Error RegistryKey::queryValue(std::u16string_view name, ValueType* type, void* buffer, std::uint32_t& size) const {
    SettingsStore::Node* key = nullptr;
    if (const Error error = node(key)) return error;
    const auto* value = key->value(name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (type) *type = value->type;
    const auto needed = std::uint32_t(value->data.size());
    if (buffer && size < needed) {
        size = needed;
        return ERROR_MORE_DATA;
    }
    if (buffer) std::copy(value->data.begin(), value->data.end(), static_cast<std::uint8_t*>(buffer));
    size = needed;
    return ERROR_SUCCESS;
}

Error RegistryKey::setValue(std::u16string_view name, ValueType type, std::span<const std::uint8_t> data) {
    SettingsStore::Node* key = nullptr;
    if (const Error error = node(key)) return error;
    if (auto* value = key->value(name)) {
        value->type = type;
        value->data.assign(data.begin(), data.end());
    } else {
        key->values.push_back({std::u16string(name), type, {data.begin(), data.end()}});
    }
    return store_->save();
}

Error RegistryKey::setString(std::u16string_view name, std::u16string_view text, ValueType type) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t c : text) {
        bytes.push_back(std::uint8_t(c & 0xFF));
        bytes.push_back(std::uint8_t(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return setValue(name, type, bytes);
}

Error RegistryKey::setDWord(std::u16string_view name, std::uint32_t value) {
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 24)};
    return setValue(name, ValueType::DWord, bytes);
}

Error RegistryKey::deleteValue(std::u16string_view name) {
    SettingsStore::Node* key = nullptr;
    if (const Error error = node(key)) return error;
    const auto found =
        std::find_if(key->values.begin(), key->values.end(), [&](const auto& v) { return equalsNoCase(v.name, name); });
    if (found == key->values.end()) return ERROR_FILE_NOT_FOUND;
    key->values.erase(found);
    return store_->save();
}

Error RegistryKey::enumSubKey(std::uint32_t index, std::u16string& name) const {
    SettingsStore::Node* key = nullptr;
    if (const Error error = node(key)) return error;
    if (index >= key->children.size()) return ERROR_NO_MORE_ITEMS;
    name = key->children[index]->name;
    return ERROR_SUCCESS;
}

Error RegistryKey::enumValue(std::uint32_t index, std::u16string& name, ValueType* type) const {
    SettingsStore::Node* key = nullptr;
    if (const Error error = node(key)) return error;
    if (index >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    name = key->values[index].name;
    if (type) *type = key->values[index].type;
    return ERROR_SUCCESS;
}

Error RegistryKey::queryInfo(std::uint32_t& subKeys, std::uint32_t& longestSubKey, std::uint32_t& values,
                             std::uint32_t& longestValueName) const {
    SettingsStore::Node* key = nullptr;
    if (const Error error = node(key)) return error;
    subKeys = std::uint32_t(key->children.size());
    values = std::uint32_t(key->values.size());
    longestSubKey = longestValueName = 0;
    for (const auto& c : key->children) longestSubKey = std::max(longestSubKey, std::uint32_t(c->name.size()));
    for (const auto& v : key->values) longestValueName = std::max(longestValueName, std::uint32_t(v.name.size()));
    return ERROR_SUCCESS;
}

Error RegistryKey::deleteSubKey(std::u16string_view name) {
    SettingsStore::Node* key = nullptr;
    if (const Error error = node(key)) return error;
    const auto found = std::find_if(key->children.begin(), key->children.end(),
                                    [&](const auto& c) { return equalsNoCase(c->name, name); });
    if (found == key->children.end()) return ERROR_FILE_NOT_FOUND;
    if (!(*found)->children.empty()) return ERROR_ACCESS_DENIED;
    key->children.erase(found);
    return store_->save();
}

}  // namespace platform
