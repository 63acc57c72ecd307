#include "manager/app/install_worker.h"

#include "kernel/config/translation.h"
#include "manager/app/device_storage.h"
#include "manager/app/manager.h"

namespace manager {
namespace {

using base::CPString;

CPString rootWithSeparator(const CPDevice& storage) {
    CPString root = storage.getRootPath();
    if (root.isEmpty() || root[root.getLength() - 1] != u'\\') root += CPString(u"\\");
    return root;
}

CPString statusText(const char16_t* key, const CPString& what) {
    CPString text;
    text.format(u"%s: %s", kernel::translate(key), what.getTextPtr());
    return text;
}

// Whether a selected component of the same name takes the data set's place.
bool replacedBySelected(const CPManager& manager, const SPDataSetEntry& entry) {
    for (const auto& component : manager.updateDescription.components())
        if (component->selected && component->description == entry.description) return true;
    return false;
}

void deleteDataSet(SPInstallBlock& block, const SPDataSetEntry& entry) {
    const CPString path = rootWithSeparator(*block.storage) + entry.path;
    block.setStatus(statusText(u"APP_INSTALLDIALOG_DELETE_STATUS", entry.path));
    CPString folder, pattern;
    splitDeletePath(path, folder, pattern);
    block.storage->deleteDirectoryTree(folder, pattern);
    ++block.progress;
}

// A data set that a selected component replaces waits for that component: a
// copy that fails earlier, on a full card or a device that went away, leaves
// it where it was.
void deleteChosenDataSets(SPInstallBlock& block) {
    for (const auto& entry : block.manager->dataSets) {
        if (!block.running) return;
        if (!entry.toBeDeleted || !entry.removable || replacedBySelected(*block.manager, entry)) continue;
        deleteDataSet(block, entry);
    }
}

void deleteReplacedDataSets(SPInstallBlock& block, const CPUpdateComponent& component) {
    for (const auto& entry : block.manager->dataSets)
        if (block.running && entry.toBeDeleted && entry.removable && entry.description == component.description)
            deleteDataSet(block, entry);
}

// A data component's destination is emptied first, of what its source names.
void clearDestination(CPDevice& storage, const CPUpdateComponent& component) {
    const CPString folder = rootWithSeparator(storage) + component.destination;
    const int slash = component.sourceFolder.reverseFind(u'\\');
    const int star = component.sourceFolder.find(u'*');
    const CPString pattern = star > slash ? component.sourceFolder.mid(slash + 1) : CPString(u"*.*");
    storage.deleteDirectoryTree(folder, pattern);
}

bool copyComponent(SPInstallBlock& block, const CPUpdateComponent& component) {
    CPDevice& storage = *block.storage;
    const CPString root = rootWithSeparator(storage);
    deleteReplacedDataSets(block, component);
    if (component.type == kComponentData) clearDestination(storage, component);
    for (const auto& file : component.files) {
        if (!block.running) return true;
        block.setStatus(statusText(u"APP_INSTALLDIALOG_COPY_STATUS", file.destination));
        const CPString target = root + file.destination;
        const int copied = storage.copyFile(file.source, target, nullptr);
        ++block.progress;
        if (!copied) return false;
    }
    return true;
}

}  // namespace

void splitDeletePath(const CPString& path, CPString& folder, CPString& pattern) {
    const int slash = path.reverseFind(u'\\');
    const int star = path.find(u'*');
    if (star >= 0 && star > slash && slash >= 0) {
        folder = path.left(slash);
        pattern = path.mid(slash);
    } else {
        folder = path;
        pattern = CPString(u"*.*");
    }
}

std::uint32_t countInstallSteps(const CPManager& manager) {
    std::uint32_t total = 0;
    for (const auto& component : manager.updateDescription.components())
        if (component->selected) total += static_cast<std::uint32_t>(component->files.size());
    for (const auto& entry : manager.dataSets)
        if (entry.toBeDeleted && entry.removable && entry.present) ++total;
    return total;
}

// Each target is copied beside itself and renamed over it (see copyFile), so
// the old version is replaced only by a complete new one.
int installThread(SPInstallBlock& block) {
    if (!block.manager || !block.storage) {
        block.running = 0;
        return 0;
    }
    deleteChosenDataSets(block);
    const auto& components = block.manager->updateDescription.components();
    for (std::size_t i = 0; i < components.size() && block.running; ++i) {
        if (!components[i]->selected) continue;
        // A component whose copy failed is not shown as done.
        if (!copyComponent(block, *components[i])) break;
        block.lastFinished = static_cast<std::int32_t>(i);
    }
    block.running = 0;
    return 0;
}

void searchInstalledComponents(CPManager& manager, const std::atomic<std::uint32_t>& running,
                               std::atomic<std::uint32_t>* progress, std::atomic<std::uint32_t>* total) {
    CPDevice* storage = manager.chosenStorage;
    if (total) *total = static_cast<std::uint32_t>(manager.dataSets.size());
    if (!storage) return;
    const CPString root = rootWithSeparator(*storage);
    std::uint32_t number = 0;
    for (auto& entry : manager.dataSets) {
        if (!running) return;
        if (progress) *progress = ++number;
        entry.size = storage->getDirectorySize(root + entry.path, true);
        entry.present = entry.size != 0;
        entry.toBeDeleted = 0;
        for (const auto& excluded : entry.excludedPaths) {
            if (!entry.size || !running) break;
            const std::uint64_t part = storage->getDirectorySize(root + excluded, true);
            if (part <= entry.size) entry.size -= part;
        }
    }
}

}  // namespace manager
