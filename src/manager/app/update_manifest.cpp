#include "manager/app/update_manifest.h"

#include "base/io/xml_text.h"

#include <tinyxml.h>

#include <cstring>
#include <string>

#include "manager/app/device_storage.h"
#include "manager/app/manager_settings.h"
#include "manager/app/manager_text.h"
#include "platform/os/file.h"

namespace manager {
namespace {

using base::CPString;

// The path buffers of the description's reader.
constexpr int kAttributeUnits = 256;
constexpr int kPathBytes = 260;

std::u16string_view view(const CPString& text) {
    return {text.getTextPtr(), static_cast<std::size_t>(text.getLength())};
}

// A UTF-8 attribute, empty when absent or longer than its buffer allows.
CPString utf8Attribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    char16_t buffer[kAttributeUnits] = {};
    if (!value || !utf8ToWideBuffer(value, buffer, kAttributeUnits)) return CPString();
    return CPString(buffer);
}

CPString ansiAttribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? CPString(value) : CPString();
}

bool isNamed(const TiXmlElement& element, const char* name) { return std::strcmp(element.Value(), name) == 0; }

const TiXmlElement* section(const TiXmlDocument& document, const char* name) {
    const TiXmlElement* root = document.FirstChildElement("WendarManager");
    return root ? root->FirstChildElement(name) : nullptr;
}

// The folder of a description and its title: "F\update.xml" gives "F\update\".
CPString baseFolder(const CPString& path) {
    const int dot = path.reverseFind(u'.');
    const int slash = std::max(path.reverseFind(u'\\'), path.reverseFind(u'/'));
    return (dot > slash ? path.left(dot) : path) + CPString(u"\\");
}

std::unique_ptr<CPUpdateComponent> readComponent(const TiXmlElement& update, const CPString& base, bool& safe) {
    const char* optional = update.Attribute("optional");
    const char* type = update.Attribute("type");
    auto component = std::make_unique<CPUpdateComponent>(
        utf8Attribute(update, "about"), type ? parseComponentType(type) : kComponentOther,
        utf8Attribute(update, "serial"), optional && std::strcmp(optional, "true") == 0);
    component->version = utf8Attribute(update, "version");
    const CPString source = utf8Attribute(update, "source");
    component->destination = utf8Attribute(update, "destination");
    safe = isContainedPath(source) && isContainedPath(component->destination);
    component->sourceFolder = base + source;
    if (!safe) return component;
    component->addFiles(component->sourceFolder, component->destination);
    for (const TiXmlElement* child = update.FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (isNamed(*child, "Exclude") && child->Attribute("path")) {
            component->addExclude(ansiAttribute(*child, "path"));
        } else if (isNamed(*child, "Include") && child->Attribute("source") && child->Attribute("destination")) {
            const CPString includeSource = ansiAttribute(*child, "source");
            const CPString includeDestination = ansiAttribute(*child, "destination");
            if (!isContainedPath(includeSource) || !isContainedPath(includeDestination)) {
                safe = false;
                return component;
            }
            component->addFiles(base + includeSource, includeDestination);
        }
    }
    return component;
}

}  // namespace

std::int32_t parseComponentType(const char* text) {
    if (!text) return kComponentOther;
    if (std::strcmp(text, "application") == 0) return kComponentApplication;
    if (std::strcmp(text, "data") == 0) return kComponentData;
    if (std::strcmp(text, "poi") == 0) return kComponentPoi;
    return kComponentOther;
}

CPUpdateComponent::CPUpdateComponent(const CPString& description_, std::int32_t type_, const CPString& identifier_,
                                     bool optional_)
    : description(description_), identifier(identifier_), optional(optional_ ? 1 : 0), type(type_) {}

bool CPUpdateComponent::addFiles(const CPString& source, const CPString& destinationFolder) {
    const bool folder = !source.isEmpty() && source[source.getLength() - 1] == u'\\';
    const CPString pattern = folder ? source + CPString(u"*.*") : source;
    const CPString prefix = pattern.left(pattern.reverseFind(u'\\') + 1);
    platform::FileFinder finder;
    platform::FileInfo info;
    if (finder.first(view(pattern), info) != 0) return false;
    do {
        const CPString name(info.name.c_str());
        if (info.directory) {
            addFiles(prefix + name + CPString(u"\\"), destinationFolder + name + CPString(u"\\"));
        } else {
            files.push_back({prefix + name, destinationFolder + name, info.size});
            size += info.size;
        }
    } while (finder.next(info) == 0);
    return true;
}

void CPUpdateComponent::addExclude(const CPString& path) {
    excludedPaths.push_back(path);
    std::erase_if(files, [&](const SPUpdateFile& file) {
        if (file.source.find(path.getTextPtr()) < 0) return false;
        size -= file.size;
        return true;
    });
}

bool readDescriptionFile(const CPString& path, std::string& out) {
    platform::File file;
    if (file.open(view(path), platform::FileAccess::Read, platform::FileDisposition::OpenExisting) != 0) return false;
    std::uint64_t size = 0;
    if (file.size(size) != 0 || size > (64u << 20)) return false;
    out.assign(size, '\0');
    std::uint32_t done = 0;
    return file.read(out.data(), static_cast<std::uint32_t>(size), done) == 0 && done == size;
}

int CPUpdateManifest::load(const CPString& path) {
    clear();
    char narrow[kPathBytes];
    if (!wideToCp1250(path.getTextPtr(), narrow, kPathBytes)) return 0;
    std::string text;
    if (!readDescriptionFile(path, text)) return 0;
    return loadText(text, path);
}

int CPUpdateManifest::loadText(std::string_view text, const CPString& path) {
    clear();
    TiXmlDocument document;
    document.Parse(base::paddedXmlText(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return 0;
    path_ = path;
    const CPString base = baseFolder(path);
    const TiXmlElement* update = section(document, "WendarUpdate");
    if (!update) return 0;
    int result = 1;
    for (const TiXmlElement* child = update->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (!isNamed(*child, "Update")) continue;
        bool safe = true;
        auto component = readComponent(*child, base, safe);
        if (!safe) {
            writeLog(u"Refused component %s: its paths leave their folders.", component->description.getTextPtr());
            result = 0;
            continue;
        }
        components_.push_back(std::move(component));
    }
    return result;
}

void readDataSets(std::string_view text, std::vector<SPDataSetEntry>& out) {
    TiXmlDocument document;
    document.Parse(base::paddedXmlText(text).c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) return;
    const TiXmlElement* sets = section(document, "WendarDataSets");
    if (!sets) return;
    for (const TiXmlElement* set = sets->FirstChildElement(); set; set = set->NextSiblingElement()) {
        SPDataSetEntry entry;
        utf8ToString(set->Attribute("about"), entry.description);
        utf8ToString(set->Attribute("path"), entry.path);
        if (const char* removable = set->Attribute("removeable"))
            entry.removable = std::strcmp(removable, "false") == 0 ? 0 : 1;
        if (entry.description.isEmpty() || entry.path.isEmpty()) continue;
        if (!isContainedPath(entry.path)) {
            writeLog(u"Refused data set %s: its path leaves the storage.", entry.description.getTextPtr());
            continue;
        }
        for (const TiXmlElement* child = set->FirstChildElement("Exclude"); child;
             child = child->NextSiblingElement("Exclude"))
            if (child->Attribute("path")) entry.excludedPaths.push_back(ansiAttribute(*child, "path"));
        out.push_back(std::move(entry));
    }
}

}  // namespace manager
