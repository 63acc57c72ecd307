/*
 * Builds the table of voice prompts from its XML or archive form, writes the archive form, and
 * hands single prompts to a player. load tries the XML first, where loadXml turns each element
 * into a set through the FromXml helpers; failing that, loadSbf has the archive create the sets,
 * whose serialize methods read their sounds and parts. The process-wide methods share one state
 * object holding the table and paths cached when first asked for, so setVoiceFolder has to run
 * before the first file path is built. queue carries a prompt from findSound through createItem to
 * the player.
 */
#include "device/services/sound_config.h"

#include <cstdlib>
#include <string_view>

#include "base/error.h"
#include "base/io/disk_file.h"
#include "base/io/xml_parser.h"
#include "base/text/cp_string.h"
#include "device/services/sound_item.h"
#include "device/services/sound_player.h"
#include "kernel/kernel.h"
#include "platform/os/file.h"
#include "platform/os/text.h"

namespace device {

using base::CPArchive;
using base::CPString;
using base::E_FAIL;
using base::E_POINTER;
using base::failed;
using base::HRESULT;
using base::S_OK;

namespace {

constexpr char16_t kSoundsSubfolder[] = u"Sounds\\";
constexpr char16_t kXmlName[] = u"SoundConfig.xml";
constexpr char16_t kSbfName[] = u"SoundConfig.sbf";

/// The process-wide table and the texts built on first use.
struct SPSoundConfigState {
    std::unique_ptr<CPSoundConfig> table;
    // Kept apart from the pointer, because load creates the table before it knows whether reading
    // will succeed.
    bool loaded = false;
    std::u16string soundsFolder, xmlPath, sbfPath, voiceFolder;
    // An empty text can be a valid result, so flags and not the texts tell whether a path has been
    // built.
    bool soundsFolderBuilt = false, xmlPathBuilt = false, sbfPathBuilt = false;
};

SPSoundConfigState& state() {
    static SPSoundConfigState s;
    return s;
}

// Texts are archived in the form CPString gives them, so this operator and its reading twin must
// both go through that class.
CPArchive& operator<<(CPArchive& archive, const std::u16string& text) {
    return archive << CPString(text.c_str(), static_cast<int>(text.size()));
}

CPArchive& operator>>(CPArchive& archive, std::u16string& text) {
    CPString value;
    archive >> value;
    text.assign(value.getTextPtr(), static_cast<std::size_t>(value.getLength()));
    return archive;
}

// An empty text stays empty: these folders are simply joined to other path pieces, and a lone
// backslash would double the one before it.
std::u16string withTrailingBackslash(std::u16string text) {
    if (!text.empty() && text.back() != u'\\') text.push_back(u'\\');
    return text;
}

/// A number as "%i" reads it: decimal, "0x" hexadecimal or leading-zero octal, with an optional sign; 0 when none.
std::int32_t scanInteger(std::u16string_view text) {
    // Base 0 makes the prefix choose the radix, so an id written "010" becomes 8 and "0x1F"
    // becomes 31. Reading stops at the first character that does not fit: "12ab" gives 12.
    const std::string narrow = platform::toUtf8(text);
    return static_cast<std::int32_t>(std::strtol(narrow.c_str(), nullptr, 0));
}

/// The value of an attribute, or null.
const char16_t* attribute(const base::CPXMLTag& tag, std::u16string_view name) {
    // The name must match exactly, case included, and the first match decides.
    for (const base::CPXMLParam* param = tag.getFirstParam(); param; param = param->getNext()) {
        const char16_t* paramName = nullptr;
        param->getName(&paramName);
        if (paramName && name == paramName) {
            const char16_t* value = nullptr;
            param->getValue(&value);
            return value;
        }
    }
    return nullptr;
}

// A missing attribute and an empty one look the same to the caller.
std::u16string attributeText(const base::CPXMLTag& tag, std::u16string_view name) {
    const char16_t* value = attribute(tag, name);
    return value ? std::u16string(value) : std::u16string();
}

std::int32_t attributeNumber(const base::CPXMLTag& tag, std::u16string_view name) {
    const char16_t* value = attribute(tag, name);
    return value ? scanInteger(value) : 0;
}

std::unique_ptr<CPSoundPart> partFromXml(const base::CPXMLTag& tag) {
    auto part = std::make_unique<CPSoundPart>();
    part->fileName = attributeText(tag, u"name");
    // Cut to 16 bits, the width the archive form stores, so both forms yield the same range: 65537
    // becomes 1.
    part->format = static_cast<std::uint16_t>(attributeNumber(tag, u"format"));
    part->start = static_cast<std::uint32_t>(attributeNumber(tag, u"start"));
    part->end = static_cast<std::uint32_t>(attributeNumber(tag, u"end"));
    return part;
}

std::unique_ptr<CPSound> soundFromXml(const base::CPXMLTag& tag) {
    auto sound = std::make_unique<CPSound>();
    sound->name = attributeText(tag, u"name");
    sound->id = static_cast<std::uint16_t>(attributeNumber(tag, u"id"));
    // Child elements are taken as parts whatever their tag is called, and their order in the file
    // becomes the playing order.
    for (const base::CPXMLTag* child = tag.getFirstChild(); child; child = child->getNextSibling())
        sound->parts.push_back(partFromXml(*child));
    return sound;
}

std::unique_ptr<CPSoundSet> setFromXml(const base::CPXMLTag& tag) {
    auto set = std::make_unique<CPSoundSet>();
    set->name = attributeText(tag, u"name");
    set->id = static_cast<std::uint16_t>(attributeNumber(tag, u"id"));
    // The backslash is added here because getSetFolder and queue join folder and file name without
    // a separator.
    set->folder = withTrailingBackslash(attributeText(tag, u"dir"));
    for (const base::CPXMLTag* child = tag.getFirstChild(); child; child = child->getNextSibling())
        set->addSound(soundFromXml(*child));
    return set;
}

}  // namespace

// --- The records ----------------------------------------------------------------------------------------------------

HRESULT CPSoundPart::serialize(CPArchive& archive) {
    // Both branches must name the same fields in the same order and widths, since the archive form
    // carries no field names.
    if (archive.isStoring()) {
        archive << fileName << static_cast<std::uint16_t>(format) << start << end;
    } else {
        // The stored format has 16 bits and the member 32. Reading straight into the member would
        // pick the 32-bit transfer and shift all that follows.
        std::uint16_t format16 = 0;
        archive >> fileName >> format16 >> start >> end;
        format = format16;
    }
    return S_OK;
}

CPSoundPart* CPSound::getPart(std::uint32_t index) const { return index < parts.size() ? parts[index].get() : nullptr; }

// The id is left as it is; only the name and the parts go.
void CPSound::clear() {
    parts.clear();
    name.clear();
}

HRESULT CPSound::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        // The part count takes 16 bits here, whereas a set stores its sound count in 32. The
        // reading side below depends on that width.
        archive << name << id << static_cast<std::uint16_t>(parts.size());
        // The archive throws on a failed transfer; the parts answer nothing else.
        for (auto& part : parts) (void)part->serialize(archive);
        return S_OK;
    }
    std::uint16_t count = 0;
    archive >> name >> id >> count;
    parts.clear();
    for (std::uint16_t i = 0; i < count; ++i) {
        // The part enters the list only once it is complete, so a read that throws leaves no
        // half-filled part behind.
        auto part = std::make_unique<CPSoundPart>();
        (void)part->serialize(archive);  // as above
        parts.push_back(std::move(part));
    }
    return S_OK;
}

// The set keeps ownership; the pointer holds until the sound is replaced or the set is cleared or
// freed.
CPSound* CPSoundSet::findSound(std::uint16_t soundId) const {
    const auto found = sounds.find(soundId);
    return found == sounds.end() ? nullptr : found->second.get();
}

void CPSoundSet::addSound(std::unique_ptr<CPSound> sound) {
    // The key is the id at this moment, so changing a sound's id afterwards does not move its
    // entry. The pointer must not be null.
    const std::uint16_t soundId = sound->id;
    sounds.insert_or_assign(soundId, std::move(sound));
}

void CPSoundSet::clear() {
    sounds.clear();
    name.clear();
    folder.clear();
}

HRESULT CPSoundSet::serialize(CPArchive& archive) {
    if (archive.isStoring()) {
        // The map runs in ascending id order, so that is the order in the archive, not the order
        // of the XML elements. The keys are not written separately, because each sound writes its
        // own id.
        archive << name << folder << id << static_cast<std::uint32_t>(sounds.size());
        // The archive throws on a failed transfer; the sounds answer nothing else.
        for (auto& [soundId, sound] : sounds) (void)sound->serialize(archive);
        return S_OK;
    }
    std::uint32_t count = 0;
    archive >> name >> folder >> id >> count;
    sounds.clear();
    // Going through addSound rebuilds the keys from the ids read. A count of 3 with the ids 5, 7
    // and 5 leaves two sounds, the last 5 having replaced the first.
    for (std::uint32_t i = 0; i < count; ++i) {
        auto sound = std::make_unique<CPSound>();
        (void)sound->serialize(archive);  // as above
        addSound(std::move(sound));
    }
    return S_OK;
}

void registerSoundClasses() {
    // The initializer of a local static runs once, even when several threads arrive together.
    // loadSbf needs the factories in place before it asks the archive for a set.
    static const bool registered = [] {
        base::registerClassCreator(kClassSoundPart,
                                   [](void*) -> base::CPSerializableObject* { return new CPSoundPart; });
        base::registerClassCreator(kClassSound, [](void*) -> base::CPSerializableObject* { return new CPSound; });
        base::registerClassCreator(kClassSoundSet, [](void*) -> base::CPSerializableObject* { return new CPSoundSet; });
        return true;
    }();
    (void)registered;
}

// --- The process-wide table -----------------------------------------------------------------------------------------

const char16_t* CPSoundConfig::getSoundsFolder() {
    auto& s = state();
    if (!s.soundsFolderBuilt) {
        // Asked for once and then cached, so a later change of the application folder shows only
        // after destroyInstance. A null folder leaves the relative path "Sounds\".
        const char16_t* application = kernel::CPKernel::getInstance()->getConfig().getApplicationDir();
        // The application folder is followed directly by the subfolder: no separator is put between them.
        s.soundsFolder = std::u16string(application ? application : u"") + kSoundsSubfolder;
        s.soundsFolderBuilt = true;
    }
    return s.soundsFolder.c_str();
}

const char16_t* CPSoundConfig::getXmlPath() {
    auto& s = state();
    if (!s.xmlPathBuilt) {
        // The voice folder is read only at this moment. With "Voice1\" set, the path ends in
        // "Sounds\Voice1\SoundConfig.xml"; with none, in "Sounds\SoundConfig.xml".
        s.xmlPath = std::u16string(getSoundsFolder()) + s.voiceFolder + kXmlName;
        s.xmlPathBuilt = true;
    }
    return s.xmlPath.c_str();
}

const char16_t* CPSoundConfig::getSbfPath() {
    auto& s = state();
    if (!s.sbfPathBuilt) {
        s.sbfPath = std::u16string(getSoundsFolder()) + s.voiceFolder + kSbfName;
        s.sbfPathBuilt = true;
    }
    return s.sbfPath.c_str();
}

void CPSoundConfig::setVoiceFolder(const char16_t* folder) {
    auto& s = state();
    // Paths already cached are not touched: a new voice folder reaches them only if it is set
    // before they are first built, or after destroyInstance.
    s.voiceFolder.clear();
    if (!folder || !*folder) return;
    std::u16string text(folder);
    // "\Voice1" ends up as "Voice1\", and a lone "\" becomes empty and stays so.
    if (text.front() == u'\\') text.erase(0, 1);
    s.voiceFolder = withTrailingBackslash(std::move(text));
}

HRESULT CPSoundConfig::load() {
    registerSoundClasses();
    auto& s = state();
    const std::u16string folder = getSoundsFolder();
    if (!s.table) s.table = std::make_unique<CPSoundConfig>();

    // Starts as a failure so that an XML file that cannot be opened leads to the archive form just
    // as a faulty one does.
    HRESULT hr = E_FAIL;
    {
        base::CPDiskFile file;
        if (!failed(file.open(getXmlPath(), base::kFileRead | base::kFileShareRead)))
            hr = s.table->loadXml(folder.c_str(), &file);
    }
    // loadSbf empties the table first, so sets from an XML file that broke off midway do not mix
    // with those of the archive.
    if (failed(hr)) {
        base::CPDiskFile file;
        hr = file.open(getSbfPath(), base::kFileRead | base::kFileShareRead);
        if (!failed(hr)) hr = s.table->loadSbf(folder.c_str(), &file);
    }
    if (!failed(hr)) s.loaded = true;
    return hr;
}

CPSoundConfig* CPSoundConfig::getInstance() {
    auto& s = state();
    if (s.loaded) return s.table.get();
    if (!failed(load())) return s.table.get();
    if (s.table) return s.table.get();
    s.table = std::make_unique<CPSoundConfig>();
    s.loaded = true;
    return s.table.get();
}

HRESULT CPSoundConfig::destroyInstance() {
    // Assigning a fresh state also resets the built flags, so paths are composed anew on next use.
    // Table, set and path pointers handed out earlier no longer hold after this.
    state() = SPSoundConfigState{};
    return S_OK;
}

// --- One table ------------------------------------------------------------------------------------------------------

void CPSoundConfig::clear() {
    for (auto& set : sets_) set.reset();
    baseFolder_.clear();
}

// Gives the lowest empty slot, or -1 when all ten are taken.
int CPSoundConfig::firstFreeSlot() const {
    for (int i = 0; i < kMaxSoundSets; ++i)
        if (!sets_[i]) return i;
    return -1;
}

HRESULT CPSoundConfig::loadXml(const char16_t* baseFolder, base::CPFile* file) {
    if (!baseFolder || !file) return E_FAIL;
    // Unlike loadSbf, this does not empty the table; sets already present keep their slots and the
    // new ones go into the free ones.
    baseFolder_ = baseFolder;
    base::CPXMLParser parser(file);
    HRESULT hr = parser.seekFirstElement();
    if (failed(hr)) return hr;
    for (;;) {
        // The slot is sought before the next element is parsed, so with twelve elements and an
        // empty table the first ten are kept, the rest stay unread and the result is still
        // success.
        const int slot = firstFreeSlot();
        if (slot < 0) return S_OK;
        base::CPXMLTag* tag = nullptr;
        hr = parser.parseNextElement(&tag);
        // Running out of elements is the normal end, so it is tested before the general check for
        // failure.
        if (hr == base::kErrXmlNoMoreElements) return S_OK;
        if (failed(hr)) return hr;
        if (!tag) return S_OK;
        sets_[slot] = setFromXml(*tag);
    }
}

HRESULT CPSoundConfig::loadSbf(const char16_t* baseFolder, base::CPFile* file) {
    if (!file) return E_POINTER;
    registerSoundClasses();
    // Comes before the base folder is set because clear empties that too; with a null base folder
    // it stays empty.
    clear();
    if (baseFolder) baseFolder_ = baseFolder;
    CPArchive archive(file, base::kArchiveLoad);
    // A read that comes short ends the loading; the sets completed before it stay.
    return base::resultOfRaising([&] {
        std::int32_t count = 0;
        archive >> count;
        // The stored count is not relied on alone: a negative one reads nothing, and one above ten
        // stops at the last slot.
        for (std::int32_t i = 0; i < count && i < kMaxSoundSets; ++i) {
            std::unique_ptr<CPSoundSet> set = base::readObjectAs<CPSoundSet>(archive);
            if (!set) break;
            sets_[i] = std::move(set);
        }
    });
}

HRESULT CPSoundConfig::saveSbf(base::CPFile* file) {
    if (!file) return E_POINTER;
    // Filled slots 0, 1 and 3 give a count of 2, and the set in slot 3 is not written. loadSbf
    // fills slots from 0 without gaps.
    std::int32_t count = 0;
    while (count < kMaxSoundSets && sets_[count]) ++count;
    CPArchive archive(file, base::kArchiveStore);
    return base::resultOfRaising([&] {
        archive << count;
        // The cast picks the archive's transfer for whole objects, the counterpart of readObjectAs
        // in loadSbf; sounds and parts go through serialize directly.
        for (std::int32_t i = 0; i < count; ++i) archive << static_cast<base::CPSerializableObject*>(sets_[i].get());
    });
}

CPSoundSet* CPSoundConfig::findSet(std::uint16_t setId) const {
    // When two sets share an id, the one in the lower slot is found, whereas among the sounds of a
    // set the later one wins.
    for (const auto& set : sets_)
        if (set && set->id == setId) return set.get();
    return nullptr;
}

CPSound* CPSoundConfig::findSound(std::uint16_t setId, std::uint16_t soundId) const {
    const CPSoundSet* set = findSet(setId);
    return set ? set->findSound(soundId) : nullptr;
}

HRESULT CPSoundConfig::getSetFolder(std::uint16_t setId, std::u16string& folder) const {
    const CPSoundSet* set = findSet(setId);
    if (!set) return E_FAIL;
    // Written only on success, so a caller's text is unchanged when the set is unknown. "Sounds\"
    // and "Voice1\" give "Sounds\Voice1\".
    folder = baseFolder_ + set->folder;
    return S_OK;
}

bool CPSoundConfig::setFolderExists(std::uint16_t setId) const {
    std::u16string folder;
    if (failed(getSetFolder(setId, folder))) return false;
    return platform::directoryExists(folder);
}

CPSoundItem* CPSoundConfig::createItem(const CPSoundPart& part, const std::u16string& path) {
    if (part.format != kSoundFormatWave) return nullptr;
    return new CPWaveItem(path.c_str());
}

HRESULT CPSoundConfig::queueSound(std::uint16_t setId, std::uint16_t soundId, CPSoundPlayer* player,
                                  std::uint32_t* partCount) const {
    return queue(setId, soundId, player, partCount, true);
}

HRESULT CPSoundConfig::appendSound(std::uint16_t setId, std::uint16_t soundId, CPSoundPlayer* player,
                                   std::uint32_t* partCount) const {
    return queue(setId, soundId, player, partCount, false);
}

HRESULT CPSoundConfig::queue(std::uint16_t setId, std::uint16_t soundId, CPSoundPlayer* player,
                             std::uint32_t* partCount, bool replace) const {
    if (!player) return E_FAIL;
    // Zeroed before the lookups, so the failures below report no parts; with a null player the
    // caller's value is not touched.
    if (partCount) *partCount = 0;
    const CPSound* sound = findSound(setId, soundId);
    if (!sound) return E_FAIL;
    std::u16string folder;
    if (failed(getSetFolder(setId, folder))) return E_FAIL;
    // These checks all come before the player is cleared, so an unknown or empty sound leaves its
    // current list alone.
    if (sound->parts.empty()) return E_FAIL;
    // The player refuses only while it cannot be stopped; what it holds then plays as it is.
    if (replace) (void)player->clear();
    for (const auto& part : sound->parts) {
        // A part in another format gives no item and is skipped, yet it still counts: three parts,
        // one of them not WAV, add two items and report 3.
        CPSoundItem* item = createItem(*part, folder + part->fileName);
        if (item) (void)player->add(item);
    }
    if (partCount) *partCount = sound->getPartCount();
    return S_OK;
}

}  // namespace device
