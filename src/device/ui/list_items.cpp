/*
 * Builds and orders the rows for lists that need more than plain text. The make functions return
 * new heap items that belong to the caller until addItem hands them to a list, whose sort then
 * calls their compare.
 */
#include "device/ui/list_items.h"

#include "config/translation.h"

#include <cwctype>
#include <string_view>

namespace device {

namespace {
int compareNoCase(std::u16string_view x, std::u16string_view y) {
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const auto a = std::towlower(static_cast<wint_t>(x[i]));
        const auto b = std::towlower(static_cast<wint_t>(y[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : x.size() < y.size() ? -1 : 1;
}
}  // namespace

// The key is looked up once and not kept, so getText and sorting work with the translation.
void CPTranslatedListItem::setText(const char16_t* key) { CPListItem::setText(kernel::translate(key ? key : u"")); }

CPFileListItem* CPFileListItem::makeUp() {
    auto* item = new CPFileListItem;
    item->kind = kUp;
    item->setText(kernel::translate(u"APP_DIRECTORY_UP"));
    item->name = u"\\";
    item->path = u"\\";
    return item;
}

CPFileListItem* CPFileListItem::makeFolder(const char16_t* name, const char16_t* path) {
    auto* item = new CPFileListItem;
    item->kind = kFolder;
    // Text and name start out equal here, but compare reads name, so changing the shown text later
    // doesn't move the entry.
    item->setText(name);
    item->name = name ? name : u"";
    item->path = path ? path : u"";
    item->description = kernel::translate(u"APP_DIRECTORY");
    return item;
}

CPFileListItem* CPFileListItem::makeFile(const char16_t* name, const char16_t* path, const char16_t* description) {
    auto* item = new CPFileListItem;
    item->kind = kFile;
    item->setText(name);
    item->name = name ? name : u"";
    item->path = path ? path : u"";
    item->description = description ? description : u"";
    return item;
}

int CPFileListItem::compare(const CPListItem& other) const {
    const auto* file = dynamic_cast<const CPFileListItem*>(&other);
    if (!file) return CPListItem::compare(other);
    // The larger kind wins: up is 2, folder 1, file 0, so a folder "z" still precedes a file "a".
    if (kind != file->kind) return kind > file->kind ? -1 : 1;
    return compareNoCase(static_cast<const char16_t*>(name), static_cast<const char16_t*>(file->name));
}

CPCategoryListItem* addCategoryItem(CPListBox& list) {
    auto* item = new CPCategoryListItem;
    // From here the list owns the item; the returned pointer is for filling in its fields and ends
    // with the row.
    list.addItem(item);
    return item;
}

}  // namespace device
