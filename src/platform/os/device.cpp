/*
 * Turns the text of a device.ini into a Device and keeps the one the program runs on. find and
 * findAbove settle on a folder, load reads its file, and fromText fills a local Device through
 * parse and parsePowerValue; the caller's object is written only once the whole text has been
 * accepted. Errors travel as a return value plus a message, to which the outer methods add the
 * line and the file. The current device is a single static, and useDevice and forgetDevice change
 * it together with the path mapping, so the two must stay in step.
 */
#include "platform/os/device.h"

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "platform/os/path.h"
#include "platform/os/text.h"

namespace platform {
namespace {

// Changes ASCII letters only, by adding 32 ('A' 65 becomes 'a' 97), so the bytes of UTF-8
// characters beyond ASCII pass through unchanged.
std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

bool parseNumber(const std::string& text, std::uint64_t& out) {
    const auto number = parseWhole<std::uint64_t>(text);
    if (number) out = *number;
    return number.has_value();
}

// "COM3:" or "com3" becomes "COM3:"; anything else is not a port name.
std::optional<std::u16string> portName(std::u16string_view name) {
    if (!name.empty() && name.back() == u':') name.remove_suffix(1);
    // Checked after the colon is gone: "COM:" shrinks to three units and fails, since a name needs
    // at least one digit. Digits are kept as written, so COM01 and COM1 are different ports.
    if (name.size() < 4 || !equalsNoCase(name.substr(0, 3), u"COM")) return std::nullopt;
    for (const char16_t c : name.substr(3))
        if (c < u'0' || c > u'9') return std::nullopt;
    return u"COM" + std::u16string(name.substr(3)) + u":";
}

std::unique_ptr<Device>& current() {
    static std::unique_ptr<Device> device;
    return device;
}

}  // namespace

Error Device::load(const std::filesystem::path& given, Device& out, std::string& message) {
    std::error_code ec;
    const auto folder = std::filesystem::absolute(given, ec).lexically_normal();
    const auto file = folder / "device.ini";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        message = "no device.ini in " + folder.string();
        return ERROR_FILE_NOT_FOUND;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (const Error error = fromText(text.str(), folder, out, message)) {
        message = file.string() + ": " + message;
        return error;
    }
    return ERROR_SUCCESS;
}

Error Device::fromText(const std::string& text, const std::filesystem::path& folder, Device& out,
                       std::string& message) {
    Device device;
    // Set before parse, which joins the sound file's name to it.
    device.folder_ = folder;
    if (const Error error = device.parse(text, message)) return error;
    out = std::move(device);
    return ERROR_SUCCESS;
}

Error Device::parse(const std::string& text, std::string& message) {
    std::istringstream lines(text);
    std::string line, section;
    int number = 0;
    auto fail = [&](const std::string& why) {
        message = "line " + std::to_string(number) + ": " + why;
        return ERROR_BAD_FORMAT;
    };
    while (std::getline(lines, line)) {
        ++number;
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == ';' || content[0] == '#') continue;
        if (content.front() == '[') {
            // A lone "[" ends here too, since its last character is not ']'; the size() - 2 below
            // therefore starts from at least 2.
            if (content.back() != ']') return fail("a section name must end with ']'");
            section = lower(trimmed(content.substr(1, content.size() - 2)));
            if (section != "screen" && section != "system" && section != "ports" && section != "cards" &&
                section != "power" && section != "sound")
                return fail("unknown section [" + content.substr(1, content.size() - 2) + "]");
            // The section's mere presence gives the device a power service, even with no keys. A
            // second [Power] keeps the values already read, and parsePowerValue relies on power_
            // being filled here.
            if (section == "power" && !power_) power_.emplace();
            continue;
        }
        // Splits at the first '=', so a value may hold more of them: a=b=c gives the key a and the
        // value b=c.
        const auto equals = content.find('=');
        if (equals == std::string::npos) return fail("expected key=value");
        const std::string key = trimmed(content.substr(0, equals));
        const std::string value = trimmed(content.substr(equals + 1));
        const std::string name = lower(key);
        if (section.empty()) return fail("a value before the first section");
        if (key.empty()) return fail("a value without a key");
        std::uint64_t n = 0;
        if (section == "screen") {
            if (name != "width" && name != "height") return fail("unknown screen key " + key);
            // The upper limit comes before the cast, so int(n) cannot overflow; zero is refused
            // because it marks a size that was not given in the check after the loop.
            if (!parseNumber(value, n) || n == 0 || n > 16384) return fail(key + " must be a size in pixels");
            (name == "width" ? screenWidth_ : screenHeight_) = int(n);
        } else if (section == "system") {
            if (name == "oem") {
                oem_ = fromUtf8(value);
            } else if (name == "platform") {
                platform_ = fromUtf8(value);
            } else if (name == "memory" || name == "memoryfree" || name == "store" || name == "storefree") {
                if (!parseNumber(value, n)) return fail(key + " must be a number of bytes");
                (name == "memory"       ? memory_
                 : name == "memoryfree" ? memoryFree_
                 : name == "store"      ? store_
                                        : storeFree_) = n;
            } else {
                return fail("unknown system key " + key);
            }
        } else if (section == "power") {
            if (const Error error = parsePowerValue(name, key, value, message)) {
                message = "line " + std::to_string(number) + ": " + message;
                return error;
            }
        } else if (section == "sound") {
            if (name != "output") return fail("unknown sound key " + key);
            // A file beside device.ini: the device's own, never a path elsewhere on the host.
            const std::filesystem::path file(value);
            // ".." has no parent path and is not absolute, so it has to be named by itself;
            // "sounds/a.wav" fails for its parent path.
            if (value.empty() || value == "." || value == ".." || file.is_absolute() || file.has_parent_path())
                return fail(key + " must name a file beside device.ini");
            soundOutput_ = folder_ / file;
        } else if (section == "ports") {
            const auto port = portName(fromUtf8(key));
            if (!port) return fail(key + " is not a port name such as COM1:");
            if (value.empty() || value[0] != '/') return fail("the port " + key + " needs an absolute host path");
            // A port named twice, say as com1 and COM1:, has one entry, and the later line wins.
            // Cards are appended instead, each line giving its own entry.
            ports_[*port] = value;
        } else {
            const std::u16string card = fromUtf8(key);
            if (card.find_first_of(u"\\/") != std::u16string::npos || key == "." || key == "..")
                return fail("a card is a folder directly below the storage: " + key);
            if (!parseNumber(value, n)) return fail("the size of card " + key + " must be a number of bytes");
            cards_.push_back({card, n});
        }
    }
    if (screenWidth_ == 0 || screenHeight_ == 0) {
        ++number;
        return fail("[Screen] needs Width and Height");
    }
    // Compared after the loop because the keys may come in either order, and only when both are
    // given; equal figures pass.
    if (memory_ && memoryFree_ && *memoryFree_ > *memory_) return fail("MemoryFree exceeds Memory");
    if (store_ && storeFree_ && *storeFree_ > *store_) return fail("StoreFree exceeds Store");
    return ERROR_SUCCESS;
}

// Needs power_ to be filled, which parse does on meeting the section. Messages carry no line
// number here; parse puts it in front.
Error Device::parsePowerValue(const std::string& name, const std::string& key, const std::string& value,
                              std::string& message) {
    DevicePower& power = *power_;
    std::uint64_t n = 0;
    auto flag = [&](bool& out) {
        if (value != "0" && value != "1") {
            message = key + " must be 0 or 1";
            return ERROR_BAD_FORMAT;
        }
        out = value == "1";
        return ERROR_SUCCESS;
    };
    if (name == "battery") {
        if (!parseNumber(value, n) || n > 100) {
            message = "Battery must be a percentage from 0 to 100";
            return ERROR_BAD_FORMAT;
        }
        power.battery = int(n);
        return ERROR_SUCCESS;
    }
    if (name == "mains") return flag(power.mains);
    if (name == "charging") return flag(power.charging);
    if (name == "host") return flag(power.host);
    if (name == "supplies") {
        if (value.empty() || value[0] != '/') {
            message = "Supplies needs an absolute host path";
            return ERROR_BAD_FORMAT;
        }
        power.supplies = value;
        return ERROR_SUCCESS;
    }
    message = "unknown power key " + key;
    return ERROR_BAD_FORMAT;
}

Error Device::find(Device& out, std::string& message) {
    // A folder that is named but unusable is an error; the search above the executable does not
    // step in. An empty variable counts as unset.
    if (const char* named = std::getenv("WENDAR_DEVICE"); named && *named) return load(named, out, message);
    if (findAbove(executableFolder(), out, message) == ERROR_SUCCESS) return ERROR_SUCCESS;
    message = "no device: WENDAR_DEVICE is not set and " + message;
    return ERROR_PATH_NOT_FOUND;
}

Error Device::findAbove(const std::filesystem::path& start, Device& out, std::string& message) {
    std::error_code ec;
    for (auto folder = start; !folder.empty(); folder = folder.parent_path()) {
        // The first file found decides: if it is malformed, the search ends with its error rather
        // than going on to a folder further up.
        if (std::filesystem::exists(folder / "device.ini", ec)) return load(folder, out, message);
        // The root is its own parent, so without this the loop would not end; a relative start
        // runs out to an empty path instead.
        if (folder == folder.parent_path()) break;
    }
    message = "no folder above " + start.string() + " holds a device.ini";
    return ERROR_PATH_NOT_FOUND;
}

std::optional<std::filesystem::path> Device::portPath(std::u16string_view name) const {
    // Goes through the same normalising as the keys in parse, so com1 and COM1: both find the key
    // COM1:.
    const auto port = portName(name);
    if (!port) return std::nullopt;
    const auto found = ports_.find(*port);
    if (found == ports_.end()) return std::nullopt;
    return found->second;
}

// The pointer stays valid until the next useDevice or forgetDevice, which destroy the Device
// behind it.
const Device* currentDevice() { return current().get(); }

void useDevice(Device device) {
    // Must come before the move below, which empties device.
    setPaths(PathMap::device(device.storage()));
    current() = std::make_unique<Device>(std::move(device));
}

void forgetDevice() {
    setPaths(PathMap::host());
    current().reset();
}

std::filesystem::path executableFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : self.parent_path();
}

}  // namespace platform
