#include "manager/app/install_worker.h"

#include <string>
#include <vector>

#include "config/translation.h"
#include "manager/app/device_storage.h"
#include "manager/app/manager.h"
#include "platform/os/file.h"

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

bool isDotName(const CPString& name) { return name.isEmpty() || name == u"." || name == u".."; }

// Paths that an install leaves where they are although they lie inside what it
// deletes: the parts that data sets exclude, such as the points that the user
// imported into a map's folder. They are full storage paths, lower-cased and
// without a trailing backslash; a pattern in the last part of an excluded path
// stands for the entries it matches when the install looks.
class KeptPaths {
public:
    void add(CPDevice& storage, const CPString& path) {
        const int slash = path.reverseFind(u'\\');
        const CPString name = path.mid(slash + 1);
        if (name.find(u'*') < 0 && name.find(u'?') < 0) {
            push(path);
            return;
        }
        const CPString folder = path.left(slash + 1);
        SPFindData data;
        const SearchHandle search = storage.findFirstFile(path, data);
        if (search == invalidSearch()) return;
        do {
            if (!isDotName(data.name)) push(folder + data.name);
        } while (storage.findNextFile(search, data));
        storage.findClose(search);
    }
    bool empty() const { return paths_.empty(); }
    // The path is kept itself or lies inside a kept folder.
    bool keeps(const CPString& path) const {
        const std::u16string p = normal(path);
        for (const auto& kept : paths_)
            if (p == kept || inside(p, kept)) return true;
        return false;
    }
    // Something kept lies inside the folder, which must then stay.
    bool holds(const CPString& folder) const {
        const std::u16string f = normal(folder);
        for (const auto& kept : paths_)
            if (inside(kept, f)) return true;
        return false;
    }

private:
    static std::u16string normal(const CPString& path) {
        CPString lower = path;
        lower.makeLower();
        std::u16string text(lower.getTextPtr());
        while (!text.empty() && text.back() == u'\\') text.pop_back();
        return text;
    }
    static bool inside(const std::u16string& path, const std::u16string& folder) {
        return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
               path[folder.size()] == u'\\';
    }
    void push(const CPString& path) { paths_.push_back(normal(path)); }

    std::vector<std::u16string> paths_;
};

// The storage's own tree deletion, except that kept paths and the folders on
// their way stay.
void deleteTreeKeeping(CPDevice& storage, const CPString& folder, const CPString& pattern, const KeptPaths& kept) {
    if (kept.empty()) {
        storage.deleteDirectoryTree(folder, pattern);
        return;
    }
    if (kept.keeps(folder)) return;
    const bool separated = !folder.isEmpty() && folder[folder.getLength() - 1] == u'\\';
    SPFindData data;
    const SearchHandle search = storage.findFirstFile(folder + pattern, data);
    if (search != invalidSearch()) {
        do {
            if (isDotName(data.name)) continue;
            const CPString entry = folder + (separated ? CPString() : CPString(u"\\")) + data.name;
            if (kept.keeps(entry)) continue;
            if (data.attributes & platform::FILE_ATTRIBUTE_DIRECTORY)
                deleteTreeKeeping(storage, entry + CPString(u"\\"), CPString(u"*.*"), kept);
            else
                storage.deleteFile(entry, 1);
        } while (storage.findNextFile(search, data));
        storage.findClose(search);
    }
    if (pattern == u"*.*" && !kept.holds(folder)) storage.removeDirectory(folder);
}

// What a data set excludes is not part of it: deleting the data set leaves it.
void deleteDataSet(SPInstallBlock& block, const SPDataSetEntry& entry) {
    const CPString root = rootWithSeparator(*block.storage);
    const CPString path = root + entry.path;
    block.setStatus(statusText(u"APP_INSTALLDIALOG_DELETE_STATUS", entry.path));
    CPString folder, pattern;
    splitDeletePath(path, folder, pattern);
    KeptPaths kept;
    for (const auto& excluded : entry.excludedPaths) kept.add(*block.storage, root + excluded);
    deleteTreeKeeping(*block.storage, folder, pattern, kept);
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

// A data component's destination is emptied first, of what its source names,
// but for what any data set excludes: a map's update keeps what lies beside it.
void clearDestination(CPDevice& storage, const CPManager& manager, const CPUpdateComponent& component) {
    const CPString root = rootWithSeparator(storage);
    const CPString folder = root + component.destination;
    const int slash = component.sourceFolder.reverseFind(u'\\');
    const int star = component.sourceFolder.find(u'*');
    const CPString pattern = star > slash ? component.sourceFolder.mid(slash + 1) : CPString(u"*.*");
    KeptPaths kept;
    for (const auto& entry : manager.dataSets)
        for (const auto& excluded : entry.excludedPaths) kept.add(storage, root + excluded);
    deleteTreeKeeping(storage, folder, pattern, kept);
}

bool copyComponent(SPInstallBlock& block, const CPUpdateComponent& component) {
    CPDevice& storage = *block.storage;
    const CPString root = rootWithSeparator(storage);
    deleteReplacedDataSets(block, component);
    if (component.type == kComponentData) clearDestination(storage, *block.manager, component);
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
        entry.toBeDeleted = 0;
        for (const auto& excluded : entry.excludedPaths) {
            if (!entry.size || !running) break;
            const std::uint64_t part = storage->getDirectorySize(root + excluded, true);
            if (part <= entry.size) entry.size -= part;
        }
        // A folder that holds only what the data set excludes does not hold the data set.
        entry.present = entry.size != 0;
    }
}

}  // namespace manager
