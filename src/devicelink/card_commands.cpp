#include "devicelink/card_commands.h"

#include <algorithm>
#include <string>

#include "devicelink/storage_card.h"
#include "platform/os/device.h"
#include "platform/os/file.h"
#include "platform/os/storage.h"
#include "platform/os/text.h"

namespace devicelink {

namespace {

thread_local platform::Error tlsLastError = 0;

std::u16string decimal(std::uint64_t value) { return platform::fromUtf8(std::to_string(value)); }

// "free;total", the way every space figure is answered.
std::u16string spacePair(const platform::DiskSpace& space) {
    std::u16string text = decimal(space.freeToCaller);
    text.push_back(u';');
    text.append(decimal(space.total));
    return text;
}

// Writes at most capacity - 1 units and the terminator.
void putReply(std::u16string_view text, char16_t* reply, std::size_t capacity) {
    if (capacity == 0) return;
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), n, reply);
    reply[n] = 0;
}

// Free bytes for the caller and total bytes; both 0 when the query fails.
std::u16string spaceText(std::u16string_view folder) {
    platform::DiskSpace space;
    if (platform::diskFreeSpace(folder, space) != 0) space = {};
    return spacePair(space);
}

std::u16string cardPath(std::u16string_view folder) {
    std::u16string path(1, u'\\');
    path.append(folder);
    return path;
}

// The folder of the first card of the strict list, when it exists and fits.
bool firstCardFolder(std::u16string& out, std::size_t capacity) {
    StorageCardList& cards = storageCards();
    cards.refresh(true);
    if (cards.getCount() == 0) return false;
    const StorageCard& first = cards[0];
    if (!first.exists() || first.folder()->size() >= capacity) return false;
    out = *first.folder();
    return true;
}

}  // namespace

platform::Error lastError() { return tlsLastError; }
void setLastError(platform::Error error) { tlsLastError = error; }

int isSDCardAvailable(char16_t*, std::size_t) {
    StorageCardList& cards = storageCards();
    cards.refresh(true);
    return cards.getCount() > 0 ? 1 : 0;
}

int isSDCardAvailable20(std::u16string_view folder, char16_t* reply, std::size_t capacity) {
    StorageCardList& cards = storageCards();
    cards.refresh(true);
    for (std::uint32_t i = 0; i < cards.getCount(); ++i) {
        const StorageCard& card = cards[i];
        if (!card.exists() || *card.folder() != folder) continue;
        std::u16string text = card.id().value_or(u"");
        text.push_back(u';');
        text.append(spaceText(cardPath(folder)));
        putReply(text, reply, capacity);
        return 1;
    }
    return 0;
}

int getStorageMemory(std::u16string_view folder, char16_t* reply, std::size_t capacity) {
    platform::DiskSpace space;
    // A folder that is not there has no volume to ask about.
    if (!platform::directoryExists(folder)) {
        setLastError(platform::ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (const platform::Error e = platform::diskFreeSpace(folder, space); e != 0) {
        setLastError(e);
        return 0;
    }
    putReply(spacePair(space), reply, capacity);
    return 1;
}

int getSDCards(char16_t* reply, std::size_t capacity) {
    std::fill_n(reply, capacity, u'\0');
    StorageCardList& cards = storageCards();
    cards.refresh(false);
    std::u16string text;
    for (std::uint32_t i = 0; i < cards.getCount(); ++i) {
        const StorageCard& card = cards[i];
        if (!card.exists()) continue;
        const std::u16string& folder = *card.folder();
        if (i == 0) {
            if (folder.size() >= capacity) break;
            text = folder;
        } else {
            if (text.size() + folder.size() + 1 >= capacity) continue;
            if (!text.empty()) text += u';';
            text += folder;
        }
    }
    putReply(text, reply, capacity);
    return 1;
}

int getSDCardPath(char16_t* reply, std::size_t capacity) {
    std::u16string folder;
    if (!firstCardFolder(folder, capacity)) return 0;
    putReply(folder, reply, capacity);
    return 1;
}

int getSDCardMemory(char16_t* reply, std::size_t capacity) {
    std::fill_n(reply, capacity, u'\0');
    std::u16string folder;
    if (!firstCardFolder(folder, 260)) return 0;
    putReply(spaceText(cardPath(folder)), reply, capacity);
    return 1;
}

int getDeviceName(char16_t* reply, std::size_t capacity) {
    // Read once per library load, as the system's text does not change.
    static const std::u16string oem = [] {
        const platform::Device* device = platform::currentDevice();
        return device && device->oemInfo() ? *device->oemInfo() : std::u16string(u"Unknown");
    }();
    putReply(oem, reply, capacity);
    return 1;
}

int getDevicePlatform(char16_t* reply, std::size_t capacity) {
    const platform::Device* device = platform::currentDevice();
    if (device == nullptr || !device->platformType()) {
        setLastError(platform::ERROR_NOT_SUPPORTED);
        return 0;
    }
    if (device->platformType()->size() >= capacity) {
        setLastError(platform::ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    putReply(*device->platformType(), reply, capacity);
    return 1;
}

}  // namespace devicelink
