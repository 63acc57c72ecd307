/*
 * Keeps a tree of keys in memory, loads it from a text file on first use and writes the whole tree
 * back after a change. Calls that read or change the tree take mutex_ first and then use the
 * helpers ending in Locked, which rely on the lock being held and must not take it again. A handle
 * is looked up in nodeLocked, which loads the file if needed, and leads to a node shared by the
 * tree and the table of open handles. Once a load finds the file malformed, damaged_ stops both
 * lookups and saves until another file is chosen.
 */
#include "platform/os/registry_store.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/text.h"

namespace platform {

namespace {

// The first line of a file must equal this text exactly. Changing it makes files already written
// load as damaged.
constexpr char kHeader[] = "wendar-registry 1";
constexpr char kHexDigits[] = "0123456789abcdef";

// Folds each UTF-16 unit on its own, so the length stays the same. Names are compared through this
// form but stored and enumerated as they were first spelled.
std::u16string folded(std::u16string_view name) {
    std::u16string out(name);
    for (auto& c : out) c = foldCase(c);
    return out;
}

/// Names are written as UTF-8 with '%', tab and line ends escaped as %XX.
std::string escape(std::u16string_view text) {
    // Tabs separate fields and line ends separate records, so neither may appear raw in a name,
    // and '%' is escaped because it starts an escape. A tab (byte 0x09) becomes %09 and a percent
    // sign %25; bytes of multi-byte UTF-8 characters pass through unchanged.
    std::string out;
    for (unsigned char c : toUtf8(std::u16string(text))) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            static const char digits[] = "0123456789ABCDEF";
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Gives 0 to 15, or -1 for any other character. Both cases are taken because escapes are written
// with capitals and value data with small letters.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reverses escape(). The bytes are collected first and converted as a whole, since one UTF-8
// character can span several of them. On false, out is left as it was.
bool unescape(const std::string& text, std::u16string& out) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            bytes += text[i];
            continue;
        }
        // Both digits must be there: for the text "%2", i is 0 and i + 2 equals the size 2, so the
        // name is refused before anything past its end is read.
        if (i + 2 >= text.size()) return false;
        const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        bytes += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    out = fromUtf8(bytes);
    return true;
}

// Keeps empty fields, which the format needs: the record of a root, "key", tab, "HKCU", tab,
// splits into three fields with the last one empty. An empty line gives one empty field.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// A variable that is set but empty counts as unset. With none of the three usable, the file lies
// in the current working directory.
std::filesystem::path defaultFile() {
    if (const char* named = std::getenv("WENDAR_REGISTRY"); named && *named) return named;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "wendar" / "registry";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "wendar" / "registry";
    return std::filesystem::path("wendar-registry");
}

}  // namespace

// One key of the tree. Children and values are searched one after the other and keep their order,
// which is also the order of enumeration and of the file. Nodes are held by shared_ptr, so an open
// handle keeps its node alive after the key has left the tree.
struct RegistryStore::Node {
    struct Value {
        std::u16string name;
        std::uint32_t type = 0;
        std::vector<std::uint8_t> data;
    };
    struct Child {
        std::u16string name;
        std::shared_ptr<Node> node;
    };
    std::vector<Child> children;
    std::vector<Value> values;
    // Tells holders of an open handle that the key has left the tree; operations through that
    // handle then give ERROR_KEY_DELETED.
    bool deleted = false;

    // The pointer points into the vector, so it holds only until children is next changed. The
    // same goes for value() and values.
    Child* child(std::u16string_view name) {
        const auto key = folded(name);
        for (auto& c : children)
            if (folded(c.name) == key) return &c;
        return nullptr;
    }
    Value* value(std::u16string_view name) {
        const auto key = folded(name);
        for (auto& v : values)
            if (folded(v.name) == key) return &v;
        return nullptr;
    }
    void markDeleted() {
        deleted = true;
        for (auto& c : children) c.node->markDeleted();
    }
};

RegistryStore& RegistryStore::instance() {
    // Created at the first call, which C++ makes once even when threads race. No file is read
    // here; that waits until a handle is looked up.
    static RegistryStore store;
    return store;
}

void RegistryStore::useFile(const std::filesystem::path& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Handles from before are dropped and then give ERROR_INVALID_HANDLE. nextHandle_ is not set
    // back, so an old handle does not come to name a key of the new tree. An empty path makes
    // loadLocked choose the default file.
    for (auto& [handle, node] : open_) node->deleted = true;
    open_.clear();
    file_ = file;
    loaded_ = false;
    inMemory_ = false;
    loadLocked();
}

void RegistryStore::keepChangesInMemory() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the saving is switched off. The tree still loads and changes as usual, and saveLocked
    // reports success without writing.
    inMemory_ = true;
}

void RegistryStore::loadLocked() {
    if (loaded_) return;
    // Set before reading, so a missing or damaged file is not tried again at each lookup; only
    // useFile clears it.
    loaded_ = true;
    if (file_.empty()) file_ = defaultFile();
    currentUser_ = std::make_shared<Node>();
    localMachine_ = std::make_shared<Node>();
    damaged_ = false;
    std::ifstream in(file_, std::ios::binary);
    std::string line;
    if (!in) return;  // a store not yet written is empty
    // A file that cannot be read whole is left as it is: writing the part
    // that could be read over it would lose the rest.
    if (!std::getline(in, line)) return;  // empty
    if (line != kHeader) {
        damaged_ = true;
        return;
    }
    // Values belong to the latest key record above them. While there is none, a value record fails
    // the isValue test and marks the file damaged.
    Node* current = nullptr;
    while (std::getline(in, line)) {
        const auto fields = splitTabs(line);
        const bool isKey = fields.size() == 3 && fields[0] == "key";
        const bool isValue = fields.size() == 4 && fields[0] == "value" && current;
        if (!isKey && !isValue && !line.empty()) {
            damaged_ = true;
            return;
        }
        if (fields.size() == 3 && fields[0] == "key") {
            Node* node = fields[1] == "HKCU" ? currentUser_.get() : fields[1] == "HKLM" ? localMachine_.get() : nullptr;
            std::u16string path;
            if (!node || !unescape(fields[2], path)) {
                damaged_ = true;
                return;
            }
            // Walks the path from the root, making keys that are not there yet. For Software\App
            // it visits "Software" and then "App"; empty parts, as from doubled separators, are
            // skipped. An empty path leaves node at the root, which is how the values of a root
            // itself are read.
            std::size_t start = 0;
            while (start < path.size()) {
                auto cut = path.find(u'\\', start);
                if (cut == std::u16string::npos) cut = path.size();
                const auto part = path.substr(start, cut - start);
                if (!part.empty()) {
                    Node::Child* child = node->child(part);
                    if (!child) {
                        node->children.push_back({part, std::make_shared<Node>()});
                        // Taken again from the vector, because push_back may have moved its
                        // elements.
                        child = &node->children.back();
                    }
                    node = child->node.get();
                }
                start = cut + 1;
            }
            current = node;
        } else if (fields.size() == 4 && fields[0] == "value" && current) {
            Node::Value value;
            if (!unescape(fields[1], value.name)) {
                damaged_ = true;
                return;
            }
            value.type = static_cast<std::uint32_t>(std::strtoul(fields[2].c_str(), nullptr, 10));
            const auto& hex = fields[3];
            // Data is two hex digits per byte, so an odd count is malformed: "1f0a" gives the
            // bytes 0x1F and 0x0A. An empty field is a valid value with no data.
            bool good = hex.size() % 2 == 0;
            for (std::size_t i = 0; good && i < hex.size(); i += 2) {
                const int hi = hexDigit(hex[i]), lo = hexDigit(hex[i + 1]);
                good = hi >= 0 && lo >= 0;
                if (good) value.data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
            }
            if (!good) {
                damaged_ = true;
                return;
            }
            // When a name comes twice under one key, ignoring case, the first record stays and
            // later ones are dropped.
            if (!current->value(value.name)) current->values.push_back(std::move(value));
        }
    }
}

Error RegistryStore::saveLocked() {
    // Tested before the in-memory flag, so a damaged store gives ERROR_BADDB in that mode too.
    if (damaged_) return ERROR_BADDB;
    if (inMemory_) return ERROR_SUCCESS;
    std::ostringstream out;
    out << kHeader << '\n';
    // Writes a key, its values and then its sub-keys, each with its full path, so loading needs no
    // nesting marks. The lambda gets itself as self because it cannot name itself to recurse.
    auto writeNode = [&](auto& self, const char* root, const Node& node, const std::u16string& path) -> void {
        out << "key\t" << root << '\t' << escape(path) << '\n';
        for (const auto& v : node.values) {
            out << "value\t" << escape(v.name) << '\t' << v.type << '\t';
            for (auto b : v.data) out << kHexDigits[b >> 4] << kHexDigits[b & 15];
            out << '\n';
        }
        for (const auto& c : node.children) self(self, root, *c.node, path.empty() ? c.name : path + u"\\" + c.name);
    };
    // Both roots are written even when empty.
    writeNode(writeNode, "HKCU", *currentUser_, u"");
    writeNode(writeNode, "HKLM", *localMachine_, u"");

    // With an error_code, a folder that cannot be made does not throw; the result returned is that
    // of the file write.
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    const std::string text = out.str();
    return writeFileDurably(file_, text.data(), text.size());
}

// Returns null both for an unknown handle and for a damaged store. walkLocked and deleteKey look
// at damaged_ first to tell the two apart, and it is current only after this call has loaded the
// file.
std::shared_ptr<RegistryStore::Node> RegistryStore::nodeLocked(RegistryHandle key) {
    loadLocked();
    if (damaged_) return nullptr;
    if (key == kRegistryCurrentUser) return currentUser_;
    if (key == kRegistryLocalMachine) return localMachine_;
    const auto found = open_.find(key);
    return found == open_.end() ? nullptr : found->second;
}

// Shared by openKey and createKey. The file is written only if a key was really made, and key is
// set only on success. An empty path gives a further handle to the parent itself.
Error RegistryStore::walkLocked(RegistryHandle parent, std::u16string_view path, bool create, RegistryHandle& key,
                                bool* created) {
    auto node = nodeLocked(parent);
    if (damaged_) return ERROR_BADDB;
    if (!node) return ERROR_INVALID_HANDLE;
    if (node->deleted) return ERROR_KEY_DELETED;
    bool made = false;
    std::size_t start = 0;
    while (start < path.size()) {
        auto cut = path.find(u'\\', start);
        if (cut == std::u16string_view::npos) cut = path.size();
        const auto part = path.substr(start, cut - start);
        if (!part.empty()) {
            Node::Child* child = node->child(part);
            if (!child) {
                if (!create) return ERROR_FILE_NOT_FOUND;
                node->children.push_back({std::u16string(part), std::make_shared<Node>()});
                child = &node->children.back();
                made = true;
            }
            node = child->node;
        }
        start = cut + 1;
    }
    if (made) {
        const Error saved = saveLocked();
        if (saved != ERROR_SUCCESS) return saved;
    }
    // Each opening gets a new number, even for a key that is already open: the first is 0x1000,
    // the next 0x1001. Such handles share one node but are closed one by one.
    key = nextHandle_++;
    open_.emplace(key, node);
    if (created) *created = made;
    return ERROR_SUCCESS;
}

Error RegistryStore::openKey(RegistryHandle parent, std::u16string_view path, RegistryHandle& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    return walkLocked(parent, path, false, key, nullptr);
}

Error RegistryStore::createKey(RegistryHandle parent, std::u16string_view path, RegistryHandle& key, bool& created) {
    std::lock_guard<std::mutex> lock(mutex_);
    return walkLocked(parent, path, true, key, &created);
}

Error RegistryStore::closeKey(RegistryHandle key) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The roots are not in open_, so closing them succeeds and does nothing.
    if (key == kRegistryCurrentUser || key == kRegistryLocalMachine) return ERROR_SUCCESS;
    return open_.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

Error RegistryStore::queryValue(RegistryHandle key, std::u16string_view name, std::uint32_t& type,
                                std::vector<std::uint8_t>& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto node = nodeLocked(key);
    if (!node) return ERROR_INVALID_HANDLE;
    if (node->deleted) return ERROR_KEY_DELETED;
    const Node::Value* value = node->value(name);
    if (!value) return ERROR_FILE_NOT_FOUND;
    type = value->type;
    data = value->data;
    return ERROR_SUCCESS;
}

Error RegistryStore::setValue(RegistryHandle key, std::u16string_view name, std::uint32_t type, const void* data,
                              std::uint32_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto node = nodeLocked(key);
    if (!node) return ERROR_INVALID_HANDLE;
    if (node->deleted) return ERROR_KEY_DELETED;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // A null data pointer stores an empty value whatever size says.
    Node::Value fresh{std::u16string(name), type, std::vector<std::uint8_t>(bytes, bytes + (data ? size : 0))};
    Node::Value* value = node->value(name);
    Node::Value previous;
    const bool existed = value != nullptr;
    if (existed) {
        // Kept so that a failed save can be undone. Only type and data are replaced; the name
        // keeps its first spelling.
        previous = *value;
        value->type = fresh.type;
        value->data = fresh.data;
    } else {
        node->values.push_back(fresh);
    }
    const Error saved = saveLocked();
    if (saved != ERROR_SUCCESS) {
        // Keep memory and file in step: the value that could not be stored is not there.
        if (existed) {
            *node->value(name) = previous;
        } else {
            // The new value was appended and the lock is still held, so the last element is the
            // one to remove.
            node->values.pop_back();
        }
    }
    return saved;
}

Error RegistryStore::deleteValue(RegistryHandle key, std::u16string_view name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto node = nodeLocked(key);
    if (!node) return ERROR_INVALID_HANDLE;
    if (node->deleted) return ERROR_KEY_DELETED;
    // Folded once here rather than for each value compared.
    const auto want = folded(name);
    for (auto it = node->values.begin(); it != node->values.end(); ++it) {
        if (folded(it->name) != want) continue;
        node->values.erase(it);
        return saveLocked();
    }
    return ERROR_FILE_NOT_FOUND;
}

// Indexes follow the present list. Once the key at index 0 is deleted, the one that was at 1
// answers to 0, so a caller deleting while it counts upwards skips entries.
Error RegistryStore::enumKey(RegistryHandle key, std::uint32_t index, std::u16string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto node = nodeLocked(key);
    if (!node) return ERROR_INVALID_HANDLE;
    if (node->deleted) return ERROR_KEY_DELETED;
    if (index >= node->children.size()) return ERROR_NO_MORE_ITEMS;
    name = node->children[index].name;
    return ERROR_SUCCESS;
}

Error RegistryStore::enumValue(RegistryHandle key, std::uint32_t index, std::u16string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto node = nodeLocked(key);
    if (!node) return ERROR_INVALID_HANDLE;
    if (node->deleted) return ERROR_KEY_DELETED;
    if (index >= node->values.size()) return ERROR_NO_MORE_ITEMS;
    name = node->values[index].name;
    return ERROR_SUCCESS;
}

// The length is in UTF-16 units with no terminator counted, and is 0 when there are no sub-keys.
Error RegistryStore::keyInfo(RegistryHandle key, std::uint32_t& subKeys, std::uint32_t& longestName) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto node = nodeLocked(key);
    if (!node) return ERROR_INVALID_HANDLE;
    if (node->deleted) return ERROR_KEY_DELETED;
    subKeys = static_cast<std::uint32_t>(node->children.size());
    longestName = 0;
    for (const auto& c : node->children)
        longestName = std::max<std::uint32_t>(longestName, static_cast<std::uint32_t>(c.name.size()));
    return ERROR_SUCCESS;
}

Error RegistryStore::deleteKey(RegistryHandle parent, std::u16string_view path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto node = nodeLocked(parent);
    if (damaged_) return ERROR_BADDB;
    if (!node) return ERROR_INVALID_HANDLE;
    if (node->deleted) return ERROR_KEY_DELETED;
    // A path names the key to delete through the keys above it.
    std::u16string_view name = path;
    // Splits at the last separator: for A\B\C, cut is 3, name is C, and the loop goes down through
    // A and B so that node is the key holding C. Without a separator the name is looked up
    // directly under parent.
    if (const auto cut = path.rfind(u'\\'); cut != std::u16string_view::npos) {
        name = path.substr(cut + 1);
        std::size_t start = 0;
        while (start < cut) {
            auto end = path.find(u'\\', start);
            if (end == std::u16string_view::npos || end > cut) end = cut;
            const auto part = path.substr(start, end - start);
            if (!part.empty()) {
                Node::Child* child = node->child(part);
                if (!child) return ERROR_FILE_NOT_FOUND;
                node = child->node;
            }
            start = end + 1;
        }
    }
    const auto want = folded(name);
    for (auto it = node->children.begin(); it != node->children.end(); ++it) {
        if (folded(it->name) != want) continue;
        // Values do not stand in the way of a deletion; only sub-keys do.
        if (!it->node->children.empty()) return ERROR_ACCESS_DENIED;
        // This copy keeps the node alive after the erase, both to put it back when the save fails
        // and to mark it afterwards.
        auto removed = *it;
        node->children.erase(it);
        const Error saved = saveLocked();
        if (saved != ERROR_SUCCESS) {
            node->children.push_back(removed);
            return saved;
        }
        // Marked only after the save succeeded, so that open handles to the key stay usable when
        // the deletion is undone.
        removed.node->markDeleted();
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

}  // namespace platform
