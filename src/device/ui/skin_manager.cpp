/*
 * Holds the loaded skins and picks one by building a name such as "Skin240x320" from the current
 * client size. Loading and lookup share the same name builder, so a turned screen finds its skin
 * in the list without reading a file again. createInstance() and a successful load must come
 * before currentSkin() can answer one, and the manager keeps ownership: the pointer ends with
 * removeAll() or destroyInstance().
 */
#include "device/ui/skin_manager.h"

#include <cstdio>
#include <string>

namespace device {
namespace {

// Folder paths longer than this leave no room for the file names.
constexpr std::size_t kFolderCopyLimit = 259;
constexpr std::size_t kFolderLimit = 228;

CPSkinManager* g_manager = nullptr;

std::u16string skinName(std::int32_t width, std::int32_t height) {
    // The longest name takes 28 characters: "Skin", "x", two numbers of up to 11 and the
    // terminator.
    char name[32];
    std::snprintf(name, sizeof name, "Skin%dx%d", static_cast<int>(width), static_cast<int>(height));
    return std::u16string(name, name + std::char_traits<char>::length(name));
}

}  // namespace

CPSkinManager* CPSkinManager::createInstance() {
    if (!g_manager) g_manager = new CPSkinManager();
    return g_manager;
}

CPSkinManager* CPSkinManager::getInstance() { return g_manager; }

void CPSkinManager::destroyInstance() {
    if (!g_manager) return;
    g_manager->removeAll();
    delete g_manager;
    g_manager = nullptr;
}

bool CPSkinManager::loadSkins(const char16_t* folder, std::int32_t width, std::int32_t height) {
    std::u16string path(folder ? folder : u"");
    // A path cut here still has at least 258 characters after the next step, so the limit below
    // refuses it instead of opening a different folder.
    if (path.size() > kFolderCopyLimit) path.resize(kFolderCopyLimit);
    if (!path.empty() && path.back() == u'\\') path.pop_back();
    if (path.size() > kFolderLimit) return false;
    for (const auto& [w, h] : {std::pair{width, height}, std::pair{height, width}}) {
        const std::u16string name = skinName(w, h);
        // One orientation may fail without failing the call; the result only asks whether the list
        // holds any skin, even one loaded earlier.
        loadSkinFile((path + u'\\' + name + u".xml").c_str(), name.c_str(), w, h);
    }
    return getCurrentSkin() != nullptr;
}

bool CPSkinManager::loadSkinFile(const char16_t* path, const char16_t* name, std::int32_t width, std::int32_t height) {
    auto skin = std::make_unique<SPSkin>(name);
    if (!skin->load(path, width, height)) return false;
    skins_.push_back(std::move(skin));
    return true;
}

SPSkin* CPSkinManager::getCurrentSkin() const {
    if (skins_.empty()) return nullptr;
    const platform::Size screen = screenClientSize();
    const std::u16string wanted = skinName(screen.cx, screen.cy);
    for (const auto& skin : skins_)
        if (skin->getName() == wanted.c_str()) return skin.get();
    return skins_.front().get();
}

SPSkin* currentSkin() {
    CPSkinManager* manager = CPSkinManager::getInstance();
    return manager ? manager->getCurrentSkin() : nullptr;
}

}  // namespace device
