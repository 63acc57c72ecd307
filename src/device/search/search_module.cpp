/*
 * Sets up the shared state that searches need and keeps the list of objects last found. The
 * constructor prepares the search parameters, loads the categories, creates the neighbourhoods and
 * reads the stored list; the destructor releases these and the result set. addLastFound changes
 * the list and saves it at once, so the settings follow each choice. Stored ids are grouped by
 * data file, with fileIdentifierText giving the value name for both reading and writing.
 */
#include "device/search/search_module.h"

#include "config/settings_loader.h"
#include "data/kvdf_cache.h"
#include "data/object_cache.h"
#include "device/search/search_categories.h"
#include "device/search/search_neighbourhoods.h"
#include "device/search/search_page.h"

#include <algorithm>
#include <map>

namespace device {

using base::CPString;

namespace {

constexpr int kDataFileSlots = 239;
constexpr std::uint32_t kValueCapacity = 8192;
constexpr char16_t kProductWord[] = u"Wendar";

CPSearchModule* g_module = nullptr;

// Reads leading digits and stops at the first other character: "12a" gives 12. Empty text and
// numbers above 32 bits give 0, which loadLastFound takes as the end of a list.
std::uint32_t parseId(const CPString& piece) {
    std::uint64_t value = 0;
    for (int i = 0; i < piece.getLength(); ++i) {
        const char16_t c = piece[i];
        if (c < u'0' || c > u'9') break;
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
        // Checking after each digit keeps the value within 32 bits before the next multiplication,
        // so the 64-bit sum cannot overflow.
        if (value > 0xFFFFFFFFu) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

CPSearchModule& CPSearchModule::getInstance() {
    if (!g_module) g_module = new CPSearchModule();
    return *g_module;
}

bool CPSearchModule::exists() { return g_module != nullptr; }

void CPSearchModule::releaseInstance() {
    delete g_module;
    g_module = nullptr;
}

CPSearchModule::CPSearchModule() {
    initSearchParams();
    (void)loadSearchCategories();  // without metadata the module searches with no categories
    SPSearchParams& params = getSearchParams();
    params.categories = &getSearchCategorySelection();
    // A neighbourhood that cannot be made stays null, and the searches leave it out.
    params.pointNeighbourhood = CPSearchArea::createPoint();
    params.gpsNeighbourhood = CPSearchArea::createPoint();
    params.routeNeighbourhood = CPSearchArea::createRoute();
    clearSearchParams();
    clearCategorySelection();
    // The path must be set before loadLastFound, which opens the settings key by it.
    m_keyPath.format(u"%s\\LastFound", kProductWord);
    loadLastFound();
}

CPSearchModule::~CPSearchModule() {
    freeSearchCategories();
    getSearchParams().categories = nullptr;
    releaseSearchNeighbourhoods();
    releaseResultSet();
}

CPString CPSearchModule::fileIdentifierText(int fileIndex) {
    data::CPKVDFCache* file = data::CPKVDFCache::fromFileIndex(fileIndex);
    if (!file) return CPString();
    std::uint8_t id[16] = {};
    file->getFileIdentifier(id);
    // Puts the bytes together with the lowest first, whatever the machine's byte order: 78 56 34
    // 12 becomes 0x12345678. The last eight bytes of the identifier are printed singly, in stored
    // order.
    const auto word = [&](int at, int bytes) {
        unsigned value = 0;
        for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | id[at + i];
        return value;
    };
    CPString text;
    text.format(u"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", word(0, 4), word(4, 2), word(6, 2), id[8], id[9],
                id[10], id[11], id[12], id[13], id[14], id[15]);
    return text;
}

void CPSearchModule::loadLastFound() {
    m_lastFound.clear();
    data::CPObjectCache* manager = nullptr;
    if (base::failed(data::getObjectCache(&manager)) || !manager) return;
    kernel::CPSettingsLoader settings;
    if (base::failed(settings.openSettings(base::kHKeyCurrentUser, m_keyPath.getTextPtr(), base::kKeyAllAccess)))
        return;
    for (int slot = 0; slot < kDataFileSlots; ++slot) {
        // Only attached files are read; their ids are appended slot by slot, each file's own order
        // being kept.
        if (!manager->getCache(slot)) continue;
        const CPString name = fileIdentifierText(slot);
        if (name.isEmpty()) continue;
        // A saved list fits easily: at most 100 ids of up to ten digits and a comma make 1100
        // characters.
        std::vector<char16_t> value(kValueCapacity + 1, u'\0');
        if (base::failed(settings.readStringToBuffer(value.data(), name.getTextPtr(), kValueCapacity + 1))) continue;
        base::CPArray<CPString> pieces;
        CPString(value.data()).split(u',', pieces);
        for (std::uint32_t i = 0; i < pieces.getSize(); ++i) {
            const std::uint32_t id = parseId(pieces[i]);
            // Each saved id is followed by a comma, so an empty piece after the last one parses to
            // 0 and ends the list.
            if (id == 0) break;
            m_lastFound.push_back(id);
        }
    }
    base::ignoreResult(settings.closeSettings(), "nothing was written, so closing loses nothing");
}

void CPSearchModule::saveLastFound() {
    kernel::CPSettingsLoader settings;
    if (base::failed(settings.createKey(base::kHKeyCurrentUser, m_keyPath.getTextPtr()))) return;
    std::map<std::u16string, CPString> texts;
    const std::size_t count = std::min<std::size_t>(m_lastFound.size(), kLastFoundLimit);
    for (std::size_t i = 0; i < count && m_lastFound[i] != 0; ++i) {
        // The low byte of an id is the index of its data file: 0x00000503 belongs to file 3. Ids
        // whose file is not attached are left out, though they count towards the limit.
        const CPString name = fileIdentifierText(static_cast<int>(m_lastFound[i] & 0xFF));
        if (name.isEmpty()) continue;
        CPString piece;
        // Unsigned, so that ids of the upper regions read back.
        piece.format(u"%u,", m_lastFound[i]);
        texts[name.getTextPtr()] += piece;
    }
    // The list is a convenience of the next search: one that cannot be stored starts empty next time.
    for (const auto& [name, text] : texts) (void)settings.writeString(text.getTextPtr(), name.c_str());
    base::ignoreResult(
        settings.closeSettings(true),
        "the list is a convenience of the next search: one that cannot be stored starts empty next time");
}

void CPSearchModule::addLastFound(data::CPObject& object) {
    data::IDObject_t id = 0;
    object.getId(&id);
    const auto it = std::find(m_lastFound.begin(), m_lastFound.end(), id);
    // Removing the old entry first keeps the id unique: adding 9 to 7, 4, 9 gives 9, 7, 4.
    if (it != m_lastFound.end()) m_lastFound.erase(it);
    m_lastFound.insert(m_lastFound.begin(), id);
    saveLastFound();
}

}  // namespace device
