#include "platform/os/path.h"

#include <optional>
#include <system_error>
#include <vector>

#include "platform/os/text.h"

namespace platform {
namespace {

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

std::vector<std::u16string_view> splitComponents(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            if (i > start) parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// The host spelling of one component below a folder: the existing entry that
// matches without regard to case, else the component as it is written.
std::string hostComponent(const std::filesystem::path& folder, std::u16string_view component, bool& exists) {
    std::string spelled = toUtf8(component);
    if (!exists) return spelled;
    std::error_code ec;
    if (std::filesystem::exists(folder / spelled, ec)) return spelled;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (equalsNoCase(fromUtf8(name), component)) return name;
    }
    exists = false;
    return spelled;
}

PathMap& currentMap() {
    static PathMap map = PathMap::host();
    return map;
}

}  // namespace

char16_t foldCase(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 0x20);
    if (c == 0x178) return 0xFF;
    // Latin Extended-A pairs upper and lower case in neighbouring units; the
    // pairing starts on an even unit in two runs and on an odd one in two.
    const bool evenUpper = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (evenUpper && c % 2 == 0) return char16_t(c + 1);
    if (oddUpper && c % 2 == 1) return char16_t(c + 1);
    return c;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    return true;
}

bool matchesWildcard(std::u16string_view pattern, std::u16string_view name) {
    if (pattern == u"*.*") return true;
    // Greedy matching with one back-track point: the last '*' seen.
    size_t p = 0, n = 0, star = std::u16string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || foldCase(pattern[p]) == foldCase(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = n;
        } else if (star != std::u16string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

PathMap PathMap::device(std::filesystem::path storage) { return PathMap(std::move(storage), true); }

PathMap PathMap::host() { return PathMap("/", false); }

Error PathMap::toHost(std::u16string_view path, std::filesystem::path& out) const {
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) return ERROR_INVALID_NAME;
    std::filesystem::path base = root_;
    bool fromRoot = isSeparator(path[0]);
    if (path.size() >= 2 && path[1] == u':') {
        // Only the PC has a drive, and only C: stands for the host's root.
        if (device_ || foldCase(path[0]) != u'c') return ERROR_INVALID_NAME;
        path.remove_prefix(2);
        fromRoot = true;
    }
    if (!device_ && !fromRoot) {
        std::error_code ec;
        base = std::filesystem::current_path(ec);
        if (ec) return ERROR_PATH_NOT_FOUND;
    }

    // Dots are settled on the program's own path, before anything is looked
    // up, so that ".." can never reach above the root.
    std::vector<std::u16string_view> kept;
    for (const auto part : splitComponents(path)) {
        if (part == u".") continue;
        if (part == u"..") {
            if (!kept.empty()) {
                kept.pop_back();
            } else if (device_ || fromRoot) {
                if (device_) return ERROR_ACCESS_DENIED;
            } else {
                base = base.parent_path();
            }
            continue;
        }
        kept.push_back(part);
    }

    bool exists = true;
    std::filesystem::path result = base;
    for (const auto part : kept) result /= hostComponent(result, part, exists);
    if (device_ && leavesRoot(result)) return ERROR_ACCESS_DENIED;
    out = std::move(result);
    return ERROR_SUCCESS;
}

// A symbolic link inside the device's storage may lead anywhere on the host;
// the storage is left as surely through one as through "..".
bool PathMap::leavesRoot(const std::filesystem::path& host) const {
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::weakly_canonical(root_, ec);
    if (ec) return false;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(host, ec);
    if (ec) return true;
    const std::filesystem::path relative = resolved.lexically_relative(root);
    return relative.empty() || *relative.begin() == "..";
}

std::u16string PathMap::fromHost(const std::filesystem::path& host) const {
    const std::filesystem::path normal = host.lexically_normal();
    const std::filesystem::path relative = normal.lexically_relative(root_);
    if (relative.empty() || *relative.begin() == "..") return {};
    std::u16string out = device_ ? u"" : u"C:";
    for (const auto& part : relative) {
        if (part == ".") continue;
        out += u'\\';
        out += fromUtf8(part.string());
    }
    if (out.empty() || out == u"C:") out += u'\\';
    return out;
}

const PathMap& paths() { return currentMap(); }

void setPaths(PathMap map) { currentMap() = std::move(map); }

std::u16string parentFolder(std::u16string_view path) {
    const size_t last = path.find_last_of(u"\\/");
    if (last == std::u16string_view::npos) return {};
    return std::u16string(path.substr(0, last));
}

}  // namespace platform
