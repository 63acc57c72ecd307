/*
 * Finds the libraries behind favourite addresses and checks addresses typed for an import. For
 * each favourite, the index is downloaded to a temporary file, read for its description and
 * picture link, then deleted. An entry is listed only once its picture has been fetched too, and
 * that file then passes to the caller.
 */
#include "manager/app/import_library.h"

#include <tinyxml.h>

#include <string>

#include "base/io/xml_text.h"
#include "manager/app/device_storage.h"
#include "manager/app/http_client.h"
#include "manager/app/manager_text.h"

namespace manager {
namespace {

using base::CPString;

constexpr char16_t kLibraryIndex[] = u"wendar.xml";
constexpr std::size_t kLibraryButtons = 3;

bool endsWith(const CPString& text, char16_t unit) {
    return text.getLength() > 0 && text[text.getLength() - 1] == unit;
}

// Reads a library index: `about` and `icon` of its metadata; false for any other document.
bool readIndex(const CPString& file, CPString& about, CPString& icon) {
    std::string text;
    if (!readWholeFile(file, text)) return false;
    TiXmlDocument document;
    document.Parse(base::paddedXmlText(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
    // A declaration before the root leaves the index what it is.
    const TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    if (!root || root->ValueStr() != "wendar") return false;
    const TiXmlElement* metadata = root->FirstChildElement();
    if (!metadata || metadata->ValueStr() != "metadata") return false;
    // Clearing both first means a missing attribute leaves an empty text; an empty icon later
    // fails the caller's ".jp" test.
    about.empty();
    icon.empty();
    if (const char* value = metadata->Attribute("about")) utf8ToString(value, about);
    if (const char* value = metadata->Attribute("icon")) utf8ToString(value, icon);
    return true;
}

}  // namespace

CPString libraryIndexAddress(const CPString& address) {
    if (address.find(kLibraryIndex) >= 0) return address;
    // Both "maps" and "maps/" become "maps/wendar.xml".
    return address + CPString(endsWith(address, u'/') ? kLibraryIndex : u"/wendar.xml");
}

std::vector<SPLibraryEntry> readPOILibraryIndex(const std::vector<CPString>& favourites) {
    std::vector<SPLibraryEntry> entries;
    CPLogicalDisk disk;
    CPHttpInternet http;
    // The limit counts addresses tried, not libraries found: a failed favourite is not made up for
    // by the fourth.
    for (std::size_t i = 0; i < favourites.size() && i < kLibraryButtons; ++i) {
        const CPString index = makeTempFileName();
        if (index.isEmpty()) continue;
        SPLibraryEntry entry;
        CPString icon;
        if (downloadToFile(nullptr, http, libraryIndexAddress(favourites[i]), index, nullptr, nullptr) &&
            readIndex(index, entry.about, icon) && icon.find(u".jp") >= 0) {
            entry.picture = makeTempFileName();
            // Skipped favourites make this differ from the entry's position: if only favourites 0
            // and 2 succeed, the second entry holds 2.
            entry.favourite = i;
            // A failed download may leave a partial file, which no entry would hand to the caller,
            // so it is deleted here.
            if (downloadToFile(nullptr, http, icon, entry.picture, nullptr, nullptr))
                entries.push_back(entry);
            else
                disk.deleteFile(entry.picture, 1);
        }
        disk.deleteFile(index, 1);
    }
    return entries;
}

bool isValidImportAddress(const CPString& address) {
    if (address.isEmpty()) return false;
    if (checkTextUrl(address)) return true;
    // An address that already names the index has failed its one check; nothing is appended to it.
    if (address.find(kLibraryIndex) >= 0) return false;
    const bool separator = endsWith(address, u'/') || endsWith(address, u'\\');
    return checkTextUrl(address + CPString(separator ? kLibraryIndex : u"/wendar.xml")) != 0;
}

}  // namespace manager
