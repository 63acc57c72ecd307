#include "devicelink/storage_card.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/os/file.h"
#include "platform/os/path.h"
#include "platform/os/storage.h"
#include "platform/os/text.h"

namespace devicelink {

namespace {

// Stores of the device's own memory that the file system shows like cards.
constexpr std::array<std::u16string_view, 2> kBuiltInStores = {u"iPAQ File Store", u"Built-in Storage"};

// The card's volume is its folder; what identifies it is the serial of the
// file system that holds it.
std::optional<VolumeIdentity> hostVolumeQuery(std::u16string_view volume, bool& queryFailed) {
    queryFailed = false;
    constexpr std::u16string_view kSuffix = u"\\Vol:";
    if (!volume.ends_with(kSuffix)) return std::nullopt;
    const std::u16string folder(volume.substr(0, volume.size() - kSuffix.size()));
    if (!platform::isStorageCard(folder) || !platform::directoryExists(folder)) return std::nullopt;
    std::filesystem::path host;
    if (platform::paths().toHost(folder, host) != 0) return std::nullopt;
    struct statvfs info {};
    if (::statvfs(host.c_str(), &info) != 0) {
        queryFailed = true;
        return VolumeIdentity{};
    }
    VolumeIdentity identity;
    const auto serial = static_cast<std::uint32_t>(info.f_fsid);
    identity.serialInvalid = serial == 0;
    char text[9] = {};
    std::snprintf(text, sizeof text, "%08X", serial);
    identity.serialNumber = text;
    return identity;
}

VolumeQuery& volumeQuery() {
    static VolumeQuery query = hostVolumeQuery;
    return query;
}

// "\name": a folder in the root.
std::u16string inRoot(std::u16string_view name) {
    std::u16string path(1, u'\\');
    path.append(name);
    return path;
}

std::optional<std::u16string> copyOf(const char16_t* text) {
    if (text == nullptr) return std::nullopt;
    return std::u16string(text);
}

}  // namespace

void StorageCard::setId(const char16_t* id) { id_ = copyOf(id); }
void StorageCard::setFolder(const char16_t* folder) { folder_ = copyOf(folder); }

int StorageCard::exists() const {
    if (!folder_) return 0;
    platform::FileFinder finder;
    platform::FileInfo info;
    return finder.first(inRoot(*folder_), info) == 0 ? 1 : 0;
}

void setVolumeQuery(VolumeQuery query) { volumeQuery() = query ? std::move(query) : VolumeQuery(hostVolumeQuery); }

int ReadStorageCardId(std::u16string_view folder, std::u16string& out, std::size_t maxLength) {
    out.clear();
    std::u16string volume = inRoot(folder);
    volume.append(u"\\Vol:");
    bool queryFailed = false;
    const auto identity = volumeQuery()(volume, queryFailed);
    if (!identity) return kCardVolumeUnavailable;
    if (queryFailed || identity->serialInvalid) return kCardIdInvalid;
    const std::string& serial = identity->serialNumber;
    const std::string narrow = serial.substr(0, std::min(serial.find('\0'), serial.size()));
    std::u16string wide;
    for (unsigned char c : narrow) wide += static_cast<char16_t>(c);
    out = wide.substr(0, maxLength);
    return out.size() == 8 ? kCardIdRead : kCardIdInvalid;
}

void StorageCardList::refresh(bool strict) {
    removeAll();
    platform::FileFinder finder;
    platform::FileInfo entry;
    for (platform::Error e = finder.first(u"\\*.*", entry); e == 0; e = finder.next(entry)) {
        if (!entry.directory || !platform::isStorageCard(inRoot(entry.name))) continue;
        if (std::find(kBuiltInStores.begin(), kBuiltInStores.end(), entry.name) != kBuiltInStores.end()) continue;
        std::u16string id;
        const int code = ReadStorageCardId(entry.name, id, 8);
        const bool keep = strict ? code == kCardIdRead : (code == kCardIdRead || code == kCardIdInvalid);
        if (!keep) continue;
        StorageCard card;
        card.setId(id.c_str());
        card.setFolder(entry.name.c_str());
        add(card);
    }
}

StorageCardList& storageCards() {
    // Lives as long as the library: the link that loads it may unload it again.
    static StorageCardList list;
    return list;
}

}  // namespace devicelink
